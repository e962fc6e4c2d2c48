/*
 * Registers a fixed table of custom attributes with the scene library and supplies the methods
 * that read, write, copy and delete their data. Each table entry has one of three data kinds, and
 * the kind decides which methods its handler answers. Registration fills in the class and type of
 * each entry; the readers and the lookup functions at the end use those, so it has to come first.
 * Unregistering clears the classes again.
 */
#include "elements/D4CustomAttributes.h"

#include <array>
#include <utility>

#include "DEErrors.h"
#include "DETException.h"
#include "PString.h"
#include "elements/D3Element.h"

namespace {

enum class D4DataKind { kUns32, kFloat64, kObject };

// The name and kind are fixed; cls and type stay null and 0 until registration fills them in.
struct D4Entry {
  const char* name;
  D4DataKind kind;
  TQ3XObjectClass cls;
  TQ3ElementType type;
};

// Indexed by D4Attribute, so the entries must keep the order of that enum. A swapped pair would
// register and read each other's data under the wrong name.
D4Entry gD4Attributes[kD4AttributeCount] = {
    {"Orrindel:Element:ObjectType", D4DataKind::kUns32, nullptr, 0},
    {"Orrindel:Element:MaterialShader", D4DataKind::kObject, nullptr, 0},
    {"Orrindel:Element:MaterialType", D4DataKind::kUns32, nullptr, 0},
    {"Orrindel:Element:Material", D4DataKind::kObject, nullptr, 0},
    {"Orrindel:Element:Light", D4DataKind::kObject, nullptr, 0},
    {"Orrindel:Element:MaterialName", D4DataKind::kObject, nullptr, 0},
    {"Orrindel:Element:CollectionName", D4DataKind::kObject, nullptr, 0},
    {"Orrindel:Element:TextureName", D4DataKind::kObject, nullptr, 0},
    {"ScaleAttribute", D4DataKind::kFloat64, nullptr, 0},
    {"NameAttribute", D4DataKind::kObject, nullptr, 0},
    {"Orrindel:Element:IsEndCap", D4DataKind::kUns32, nullptr, 0},
};

// A read method is not told which element it reads for, so the index is built into a separate
// function for each entry.
template <int I>
TQ3Status D4ReadUns32(TQ3Object set, TQ3FileObject file) {
  TQ3Uns32 value = 0;
  if (Q3Uns32_Read(&value, file) != kQ3Success) return kQ3Failure;
  // The type is looked up at the time of the call, because it is still 0 when the handlers are put
  // together.
  return Q3Set_Add(set, gD4Attributes[I].type, &value);
}

template <int I>
TQ3Status D4ReadFloat64(TQ3Object set, TQ3FileObject file) {
  return D4ReadScaleAttribute(set, file, gD4Attributes[I].type);
}

template <int I>
TQ3Status D4ReadObject(TQ3Object set, TQ3FileObject file) {
  return D4ReadObjectAttribute(set, file, gD4Attributes[I].type);
}

TQ3Status D4WriteUns32(const void* data, TQ3FileObject file) {
  return Q3Uns32_Write(*static_cast<const TQ3Uns32*>(data), file);
}

TQ3Status D4WriteFloat64(const void* data, TQ3FileObject file) {
  return Q3Float64_Write(*static_cast<const TQ3Float64*>(data), file);
}

// A null object, or none, is not written at all.
TQ3Status D4TraverseObject(TQ3Object, void* data, TQ3ViewObject view) {
  if (!data || !*static_cast<TQ3Object*>(data)) return kQ3Success;
  // Writes the element itself with an empty body. The object submitted next is what
  // D4ReadObjectAttribute finds when it reads an object from the file.
  if (Q3XView_SubmitWriteData(view, 0, nullptr, nullptr) != kQ3Success) return kQ3Failure;
  return Q3Object_Submit(*static_cast<TQ3Object*>(data), view);
}

// Answers by the entry's kind; null tells the library that there is no special method and leaves
// its default in force.
template <int I>
TQ3XFunctionPointer D4MetaHandler(TQ3XMethodType methodType) {
  switch (gD4Attributes[I].kind) {
    // Numbers answer no copy or delete method, since a plain copy of their bytes is enough.
    case D4DataKind::kUns32:
      if (methodType == kQ3XMethodTypeObjectReadData) return D3AsMethod(&D4ReadUns32<I>);
      if (methodType == kQ3XMethodTypeObjectTraverse) return D3AsMethod(&D3TraverseSized<D3SizeOf<TQ3Uns32>>);
      if (methodType == kQ3XMethodTypeObjectWrite) return D3AsMethod(&D4WriteUns32);
      return nullptr;
    case D4DataKind::kFloat64:
      if (methodType == kQ3XMethodTypeObjectReadData) return D3AsMethod(&D4ReadFloat64<I>);
      if (methodType == kQ3XMethodTypeObjectTraverse) return D3AsMethod(&D3TraverseSized<D3SizeOf<TQ3Float64>>);
      if (methodType == kQ3XMethodTypeObjectWrite) return D3AsMethod(&D4WriteFloat64);
      return nullptr;
    case D4DataKind::kObject:
      switch (methodType) {
        case kQ3XMethodTypeObjectReadData: return D3AsMethod(&D4ReadObject<I>);
        case kQ3XMethodTypeObjectTraverse: return D3AsMethod(&D4TraverseObject);
        case kQ3XMethodTypeElementCopyAdd:
        case kQ3XMethodTypeElementCopyGet:
        // Duplicating uses the same function as adding, whereas D3ElementData<TQ3Object> has a
        // separate one for it.
        case kQ3XMethodTypeElementCopyDuplicate: return D3AsMethod(&D3ShareObjectReference);
        case kQ3XMethodTypeElementCopyReplace: return D3AsMethod(&D3ReplaceObjectReference);
        case kQ3XMethodTypeElementDelete: return D3AsMethod(&D3DisposeObjectReference);
        default: return nullptr;
      }
  }
  return nullptr;
}

template <std::size_t... I>
constexpr auto MakeD4MetaHandlers(std::index_sequence<I...>) {
  // The pack expands to 0, 1, 2 and so on, so the handler at position i is the one compiled for
  // table entry i.
  return std::array<TQ3XMetaHandler, sizeof...(I)>{D4MetaHandler<int(I)>...};
}

constexpr auto gD4MetaHandlers = MakeD4MetaHandlers(std::make_index_sequence<kD4AttributeCount>());

// The size of one element's data in the set. For an object that is the reference alone, however
// large the object is.
TQ3Uns32 D4DataSize(D4DataKind kind) {
  switch (kind) {
    case D4DataKind::kUns32: return sizeof(TQ3Uns32);
    case D4DataKind::kFloat64: return sizeof(TQ3Float64);
    case D4DataKind::kObject: return sizeof(TQ3Object);
  }
  return 0;
}

}  // namespace

TQ3Status D4ReadObjectAttribute(TQ3Object set, TQ3FileObject file, TQ3ElementType type) {
  TQ3Object object = Q3File_ReadObject(file);
  // Null covers both a failed read and an element with no object after it; either way nothing is
  // added.
  if (!object) return kQ3Failure;
  // The set holds a reference of its own once added; ours goes either way.
  const TQ3Status status = Q3Set_Add(set, type, &object);
  Q3Object_Dispose(object);
  return status;
}

TQ3Status D4ReadScaleAttribute(TQ3Object set, TQ3FileObject file, TQ3ElementType type) {
  TQ3Float64 value = 0;
  if (Q3Float64_Read(&value, file) != kQ3Success) return kQ3Failure;
  return Q3Set_Add(set, type, &value);
}

void D4RegisterAllCustomAttributes() {
  for (int i = 0; i < kD4AttributeCount; ++i) {
    D4Entry& a = gD4Attributes[i];
    // Writes the new element type straight into the entry, where the readers and D4AttributeType
    // pick it up. Handler and entry must share the index i.
    a.cls = Q3XElementClass_Register(&a.type, a.name, D4DataSize(a.kind), gD4MetaHandlers[std::size_t(i)]);
    // Entries registered before the failure keep their classes, so D4UnregisterAllCustomAttributes
    // can still remove them.
    if (!a.cls) ThrowError(kDEErrorQD3DInitializationFailed, Str255("D4RegisterAllCustomAttributes"));
  }
}

void D4UnregisterAllCustomAttributes() {
  // An order of its own: scale and name go first, and the texture name goes before the collection
  // name. The list is not derived from the table, so a new attribute must be entered here too or
  // its class stays registered.
  static constexpr D4Attribute kOrder[] = {kD4ScaleAttribute, kD4NameAttribute, kD4ObjectType,   kD4MaterialShader,
                                           kD4MaterialType,   kD4Material,      kD4Light,        kD4MaterialName,
                                           kD4TextureName,    kD4CollectionName, kD4IsEndCap};
  // A class that went is cleared, so that unregistering again touches nothing.
  for (D4Attribute which : kOrder) {
    D4Entry& a = gD4Attributes[which];
    // A class that fails to unregister keeps its pointer, so a later call tries it again. The type
    // is not cleared in either case.
    if (a.cls && Q3XObjectHierarchy_UnregisterClass(a.cls) == kQ3Success) a.cls = nullptr;
  }
}

const char* D4AttributeName(D4Attribute which) { return gD4Attributes[which].name; }
// 0 before registration, which D3ModelFile takes as a sign to leave the scale out of the settings
// it writes.
TQ3ElementType D4AttributeType(D4Attribute which) { return gD4Attributes[which].type; }
// Null before registration and again once the class has been unregistered.
TQ3XObjectClass D4AttributeClass(D4Attribute which) { return gD4Attributes[which].cls; }
