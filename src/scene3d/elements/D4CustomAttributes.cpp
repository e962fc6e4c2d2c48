#include "elements/D4CustomAttributes.h"

#include <array>
#include <utility>

#include "DEErrors.h"
#include "DETException.h"
#include "PString.h"
#include "elements/D3Element.h"

namespace {

enum class Kind { kUns32, kFloat64, kObject };

struct Attribute {
  const char* name;
  Kind kind;
  TQ3XObjectClass cls;
  TQ3ElementType type;
};

Attribute gAttributes[kD4AttributeCount] = {
    {"Orrindel:Element:ObjectType", Kind::kUns32, nullptr, 0},
    {"Orrindel:Element:MaterialShader", Kind::kObject, nullptr, 0},
    {"Orrindel:Element:MaterialType", Kind::kUns32, nullptr, 0},
    {"Orrindel:Element:Material", Kind::kObject, nullptr, 0},
    {"Orrindel:Element:Light", Kind::kObject, nullptr, 0},
    {"Orrindel:Element:MaterialName", Kind::kObject, nullptr, 0},
    {"Orrindel:Element:CollectionName", Kind::kObject, nullptr, 0},
    {"Orrindel:Element:TextureName", Kind::kObject, nullptr, 0},
    {"ScaleAttribute", Kind::kFloat64, nullptr, 0},
    {"NameAttribute", Kind::kObject, nullptr, 0},
    {"Orrindel:Element:IsEndCap", Kind::kUns32, nullptr, 0},
};

template <int I>
TQ3Status ReadUns32(TQ3Object set, TQ3FileObject file) {
  TQ3Uns32 value = 0;
  if (Q3Uns32_Read(&value, file) != kQ3Success) return kQ3Failure;
  return Q3Set_Add(set, gAttributes[I].type, &value);
}

template <int I>
TQ3Status ReadFloat64(TQ3Object set, TQ3FileObject file) {
  return D4ReadScaleAttribute(set, file, gAttributes[I].type);
}

template <int I>
TQ3Status ReadObject(TQ3Object set, TQ3FileObject file) {
  return D4ReadObjectAttribute(set, file, gAttributes[I].type);
}

TQ3Status WriteUns32(const void* data, TQ3FileObject file) {
  return Q3Uns32_Write(*static_cast<const TQ3Uns32*>(data), file);
}

TQ3Status WriteFloat64(const void* data, TQ3FileObject file) {
  return Q3Float64_Write(*static_cast<const TQ3Float64*>(data), file);
}

// A null object, or none, is not written at all.
TQ3Status TraverseObject(TQ3Object, void* data, TQ3ViewObject view) {
  if (!data || !*static_cast<TQ3Object*>(data)) return kQ3Success;
  if (Q3XView_SubmitWriteData(view, 0, nullptr, nullptr) != kQ3Success) return kQ3Failure;
  return Q3Object_Submit(*static_cast<TQ3Object*>(data), view);
}

template <int I>
TQ3XFunctionPointer MetaHandler(TQ3XMethodType methodType) {
  switch (gAttributes[I].kind) {
    case Kind::kUns32:
      if (methodType == kQ3XMethodTypeObjectReadData) return D3AsMethod(&ReadUns32<I>);
      if (methodType == kQ3XMethodTypeObjectTraverse) return D3AsMethod(&D3TraverseSized<D3SizeOf<TQ3Uns32>>);
      if (methodType == kQ3XMethodTypeObjectWrite) return D3AsMethod(&WriteUns32);
      return nullptr;
    case Kind::kFloat64:
      if (methodType == kQ3XMethodTypeObjectReadData) return D3AsMethod(&ReadFloat64<I>);
      if (methodType == kQ3XMethodTypeObjectTraverse) return D3AsMethod(&D3TraverseSized<D3SizeOf<TQ3Float64>>);
      if (methodType == kQ3XMethodTypeObjectWrite) return D3AsMethod(&WriteFloat64);
      return nullptr;
    case Kind::kObject:
      switch (methodType) {
        case kQ3XMethodTypeObjectReadData: return D3AsMethod(&ReadObject<I>);
        case kQ3XMethodTypeObjectTraverse: return D3AsMethod(&TraverseObject);
        case kQ3XMethodTypeElementCopyAdd:
        case kQ3XMethodTypeElementCopyGet:
        case kQ3XMethodTypeElementCopyDuplicate: return D3AsMethod(&D3ShareObjectReference);
        case kQ3XMethodTypeElementCopyReplace: return D3AsMethod(&D3ReplaceObjectReference);
        case kQ3XMethodTypeElementDelete: return D3AsMethod(&D3DisposeObjectReference);
        default: return nullptr;
      }
  }
  return nullptr;
}

template <std::size_t... I>
constexpr auto MakeMetaHandlers(std::index_sequence<I...>) {
  return std::array<TQ3XMetaHandler, sizeof...(I)>{MetaHandler<int(I)>...};
}

constexpr auto gMetaHandlers = MakeMetaHandlers(std::make_index_sequence<kD4AttributeCount>());

TQ3Uns32 DataSize(Kind kind) {
  switch (kind) {
    case Kind::kUns32: return sizeof(TQ3Uns32);
    case Kind::kFloat64: return sizeof(TQ3Float64);
    case Kind::kObject: return sizeof(TQ3Object);
  }
  return 0;
}

}  // namespace

TQ3Status D4ReadObjectAttribute(TQ3Object set, TQ3FileObject file, TQ3ElementType type) {
  TQ3Object object = Q3File_ReadObject(file);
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
    Attribute& a = gAttributes[i];
    a.cls = Q3XElementClass_Register(&a.type, a.name, DataSize(a.kind), gMetaHandlers[std::size_t(i)]);
    if (!a.cls) ThrowError(kDEErrorQD3DInitializationFailed, Str255("D4RegisterAllCustomAttributes"));
  }
}

void D4UnregisterAllCustomAttributes() {
  static constexpr D4Attribute kOrder[] = {kD4ScaleAttribute, kD4NameAttribute, kD4ObjectType,   kD4MaterialShader,
                                           kD4MaterialType,   kD4Material,      kD4Light,        kD4MaterialName,
                                           kD4TextureName,    kD4CollectionName, kD4IsEndCap};
  // A class that went is cleared, so that unregistering again touches nothing.
  for (D4Attribute which : kOrder) {
    Attribute& a = gAttributes[which];
    if (a.cls && Q3XObjectHierarchy_UnregisterClass(a.cls) == kQ3Success) a.cls = nullptr;
  }
}

const char* D4AttributeName(D4Attribute which) { return gAttributes[which].name; }
TQ3ElementType D4AttributeType(D4Attribute which) { return gAttributes[which].type; }
TQ3XObjectClass D4AttributeClass(D4Attribute which) { return gAttributes[which].cls; }
