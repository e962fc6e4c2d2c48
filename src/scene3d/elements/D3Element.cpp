/*
 * Registers element classes with the scene library and supplies the routines that read, write,
 * size, copy and free their values. Register fills the one shared method table, the metahandler
 * answers from it during the library's call, and the table is then emptied, so registrations must
 * run one after another. Readers of arrays bound the stored count by the bytes left before
 * allocating. The object reference routines keep the counts balanced: a held reference is taken on
 * copying and given up on replacing or disposal.
 */
#include "elements/D3Element.h"

#include <new>

D3ElementMethodTable gElementMethodTable;

namespace {

TQ3Boolean ElementInherits() { return kQ3True; }
TQ3Boolean ElementDoesNotInherit() { return kQ3False; }

// The bytes left in the file from the reading position: a count needing more cannot be meant.
bool ArrayBytesRemain(TQ3FileObject file, std::uint64_t bytes) {
  // The test of position against length guards the unsigned subtraction: position 10 with length 8
  // would otherwise give 4294967294 bytes left and let through almost any count.
  TQ3Uns32 position = 0;
  TQ3Uns32 length = 0;
  if (Q3File_GetPosition(file, &position, &length) != kQ3Success || position > length) return false;
  return bytes <= std::uint64_t(length - position);
}

}  // namespace

TQ3XFunctionPointer D3ElementMetaHandler(TQ3XMethodType methodType) {
  // The entries must stand in the order of D3ElementMethod, because the index found here selects
  // the slot in the method table. A method type not listed gets null.
  static constexpr TQ3XMethodType kTypes[kD3MethodCount] = {
      kQ3XMethodTypeObjectReadData,         kQ3XMethodTypeObjectTraverse,         kQ3XMethodTypeObjectWrite,
      kQ3XMethodTypeElementCopyAdd,         kQ3XMethodTypeElementCopyReplace,     kQ3XMethodTypeElementCopyGet,
      kQ3XMethodTypeElementCopyDuplicate,   kQ3XMethodTypeElementDelete,          kQ3XMethodTypeAttributeInherit,
      kQ3XMethodTypeAttributeCopyInherit};
  for (int i = 0; i < kD3MethodCount; ++i)
    if (kTypes[i] == methodType) return gElementMethodTable.methods[i];
  return nullptr;
}

TQ3XObjectClass D3AbstractElement::Register(const char* name, std::uint32_t flags, TQ3ObjectType objectType) {
  // The references lead to static words of the concrete element class, so a temporary element
  // object is enough to register or unregister it.
  TQ3XObjectClass& stored = GetClassRef();
  if (stored) return stored;
  GetNameRef() = name;
  GetObjectTypeRef() = objectType;
  // The scene library asks the metahandler for the methods during the registration call, so
  // one table serves every class.
  gElementMethodTable.registering = true;
  for (int i = 0; i < kD3MethodCount; ++i) gElementMethodTable.methods[i] = GetMethod(i);
  // The flags are applied after the table is filled, so they override what GetMethod offered. A
  // null slot makes the metahandler answer that the class lacks the method.
  if (flags & kD3ElementNoRead) gElementMethodTable.methods[kD3MethodReadData] = nullptr;
  if (flags & kD3ElementMemoryOnly) {
    gElementMethodTable.methods[kD3MethodTraverse] = nullptr;
    gElementMethodTable.methods[kD3MethodWrite] = nullptr;
  }
  gElementMethodTable.methods[kD3MethodInherit] =
      (flags & kD3ElementInherits) ? D3AsMethod(&ElementInherits) : D3AsMethod(&ElementDoesNotInherit);
  TQ3ElementType type = 0;
  // Registration happens only when the name has no type yet. For a name already known, the found
  // type is kept and the stored class stays null, which later keeps Unregister away from a class
  // registered elsewhere.
  if (Q3ObjectHierarchy_GetTypeFromString(name, &type) != kQ3Success || type == 0) {
    type = 0;
    stored = (flags & kD3ElementAttribute)
                 ? Q3XAttributeClass_Register(&type, name, GetDataSize(), D3ElementMetaHandler)
                 : Q3XElementClass_Register(&type, name, GetDataSize(), D3ElementMetaHandler);
  }
  gElementMethodTable = D3ElementMethodTable{};
  GetTypeRef() = type;
  return stored;
}

// If the library refuses, the stored class is kept, so the call can be repeated. After success
// Register can register the class anew. The type word is left as it was.
void D3AbstractElement::Unregister() {
  TQ3XObjectClass& stored = GetClassRef();
  if (stored && Q3XObjectHierarchy_UnregisterClass(stored) == kQ3Success) stored = nullptr;
}

// Leftover data or unread subobjects mean the element was not in the expected form; the set is
// then left unchanged.
TQ3Status D3AddIfConsumed(TQ3Object set, TQ3ElementType type, const void* value, TQ3FileObject file) {
  if (!Q3File_IsEndOfData(file) || !Q3File_IsEndOfContainer(file, nullptr)) return kQ3Failure;
  return Q3Set_Add(set, type, value);
}

TQ3Status D3DeleteHeldValue(void* data) { return data ? kQ3Success : kQ3Failure; }

// Copies the pointer itself, not what it points to, so both values then refer to the same thing.
TQ3Status D3CopyPointer(const void* from, void* to) {
  if (!from || !to) return kQ3Failure;
  std::memcpy(to, from, sizeof(void*));
  return kQ3Success;
}

TQ3Status D3ReadVector(TQ3Vector3D* value, TQ3FileObject file) { return Q3Vector3D_Read(value, file); }
TQ3Status D3WriteVector(const TQ3Vector3D* value, TQ3FileObject file) { return Q3Vector3D_Write(value, file); }
TQ3Status D3ReadInt32(std::int32_t* value, TQ3FileObject file) { return Q3Int32_Read(value, file); }
TQ3Status D3WriteInt32(const std::int32_t* value, TQ3FileObject file) { return Q3Int32_Write(*value, file); }

TQ3Status D3ReadVersion(D3Version* value, TQ3FileObject file) {
  if (Q3Int16_Read(&value->major, file) != kQ3Success) return kQ3Failure;
  return Q3Int16_Read(&value->minor, file);
}

TQ3Status D3WriteVersion(const D3Version* value, TQ3FileObject file) {
  if (Q3Int16_Write(value->major, file) != kQ3Success) return kQ3Failure;
  return Q3Int16_Write(value->minor, file);
}

// The size is a four-byte count plus the packed bits padded by Q3Size_Pad to a multiple of four.
// Nine flags need (9 + 7) / 8 = 2 bytes, padded to 4, so 8 in all.
TQ3Size D3PackedFlagsSize(const void* data) {
  const auto& flags = *static_cast<const D3FlagArray*>(data);
  return flags.empty() ? 0 : 4 + Q3Size_Pad(TQ3Size((flags.size() + 7) / 8));
}

TQ3Size D3UnsignedArraySize(const void* data) {
  const auto& values = *static_cast<const D3UnsignedArray*>(data);
  return values.empty() ? 0 : TQ3Size(4 + 4 * values.size());
}

TQ3Status D3WritePackedFlags(const D3FlagArray& flags, TQ3FileObject file) {
  const TQ3Uns32 count = TQ3Uns32(flags.size());
  if (Q3NewLine_Write(file) != kQ3Success || Q3Uns32_Write(count, file) != kQ3Success ||
      Q3Comment_Write("numBits", file) != kQ3Success)
    return kQ3Failure;
  if (count == 0) return kQ3Success;
  std::vector<unsigned char> bytes((count + 7) / 8, 0);
  // The lowest bit of each byte holds the earliest flag, and any nonzero flag counts as set. Ten
  // flags with 0, 3 and 9 set give the bytes 0x09 and 0x02.
  for (TQ3Uns32 i = 0; i < count; ++i)
    if (flags[i]) bytes[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
  return Q3RawData_Write(bytes.data(), TQ3Uns32(bytes.size()), file);
}

TQ3Status D3ReadPackedFlags(D3FlagArray* flags, TQ3FileObject file) {
  flags->clear();
  if (Q3File_IsEndOfData(file)) return kQ3Success;
  TQ3Uns32 count = 0;
  if (Q3Uns32_Read(&count, file) != kQ3Success) return kQ3Failure;
  if (count == 0) return kQ3Success;
  // The sum is made in 64 bits: in 32 bits a count of 4294967295 plus 7 would wrap to 6 and give
  // zero bytes, passing the check below.
  const std::uint64_t byteCount = (std::uint64_t(count) + 7) / 8;
  if (!ArrayBytesRemain(file, byteCount)) return kQ3Failure;
  std::vector<unsigned char> bytes(byteCount);
  if (Q3RawData_Read(bytes.data(), TQ3Uns32(byteCount), file) != kQ3Success) return kQ3Failure;
  flags->assign(count, 0);
  for (TQ3Uns32 i = 0; i < count; ++i)
    if (bytes[i / 8] & (1u << (i % 8))) (*flags)[i] = 1;
  return kQ3Success;
}

TQ3Status D3WriteUnsignedArray(const D3UnsignedArray& values, TQ3FileObject file) {
  if (Q3Uns32_Write(TQ3Uns32(values.size()), file) != kQ3Success) return kQ3Failure;
  for (std::uint32_t value : values)
    if (Q3Uns32_Write(value, file) != kQ3Success) return kQ3Failure;
  return kQ3Success;
}

// An element without data reads as an empty array. If a value fails to read, the array keeps its
// full new size with zeros from there on, so callers must heed the status.
TQ3Status D3ReadUnsignedArray(D3UnsignedArray* values, TQ3FileObject file) {
  values->clear();
  if (Q3File_IsEndOfData(file)) return kQ3Success;
  TQ3Uns32 count = 0;
  if (Q3Uns32_Read(&count, file) != kQ3Success) return kQ3Failure;
  if (!ArrayBytesRemain(file, 4 * std::uint64_t(count))) return kQ3Failure;
  values->resize(count);
  for (std::uint32_t& value : *values)
    if (Q3Uns32_Read(&value, file) != kQ3Success) return kQ3Failure;
  return kQ3Success;
}

// Submits a write of zero bytes, so the element is recorded by its presence alone.
TQ3Status D3TraverseNoData(TQ3Object, void*, TQ3ViewObject view) {
  return Q3XView_SubmitWriteData(view, 0, nullptr, nullptr);
}

// A required type of 0 accepts any object. When no object could be read, the type test is skipped
// and a null reference is offered to the set.
TQ3Status D3ReadObjectReference(TQ3Object set, TQ3FileObject file, TQ3ElementType type, TQ3ObjectType required) {
  TQ3Object object = Q3File_ReadObject(file);
  if (object && required && !Q3Object_IsType(object, required)) {
    Q3Object_Dispose(object);
    return kQ3Failure;
  }
  const TQ3Status status = D3AddIfConsumed(set, type, &object, file);
  // The reference obtained from reading is given up whether or not the add succeeded; the set must
  // hold its own.
  if (object) Q3Object_Dispose(object);
  return status;
}

TQ3Status D3TraverseObjectReference(TQ3Object, void* data, TQ3ViewObject view) {
  if (!data) return kQ3Failure;
  // The element's own empty data is submitted first, then the object it holds; a null reference
  // writes nothing more.
  if (Q3XView_SubmitWriteData(view, 0, nullptr, nullptr) != kQ3Success) return kQ3Failure;
  TQ3Object object = *static_cast<TQ3Object*>(data);
  return object ? Q3Object_Submit(object, view) : kQ3Success;
}

// The target's old content is overwritten without being disposed, so it must not hold a reference
// yet; D3ReplaceObjectReference handles one that does.
TQ3Status D3ShareObjectReference(const void* from, void* to) {
  if (!from || !to) return kQ3Failure;
  const TQ3Object object = *static_cast<const TQ3Object*>(from);
  *static_cast<TQ3Object*>(to) = object ? Q3Shared_GetReference(object) : nullptr;
  return kQ3Success;
}

TQ3Status D3DuplicateObjectReference(const void* from, void* to) {
  if (!from || !to) return kQ3Failure;
  const TQ3Object object = *static_cast<const TQ3Object*>(from);
  *static_cast<TQ3Object*>(to) = object ? Q3Object_Duplicate(object) : nullptr;
  // A null source copies as null and succeeds; a null result from a real object means the
  // duplication failed.
  return object && !*static_cast<TQ3Object*>(to) ? kQ3Failure : kQ3Success;
}

TQ3Status D3ReplaceObjectReference(const void* from, void* onto) {
  if (!from || !onto) return kQ3Failure;
  TQ3Object& held = *static_cast<TQ3Object*>(onto);
  const TQ3Object object = *static_cast<const TQ3Object*>(from);
  TQ3Object previous = held;
  // The new reference is taken before the old one is disposed. If both are the same object and
  // this is its last reference, the reverse order would destroy it first.
  held = object ? Q3Shared_GetReference(object) : nullptr;
  if (previous) Q3Object_Dispose(previous);
  return kQ3Success;
}

TQ3Status D3DisposeObjectReference(void* data) {
  if (!data) return kQ3Failure;
  TQ3Object& held = *static_cast<TQ3Object*>(data);
  if (held) Q3Object_Dispose(held);
  // Clearing the pointer makes a second call harmless, since it finds nothing to dispose.
  held = nullptr;
  return kQ3Success;
}
