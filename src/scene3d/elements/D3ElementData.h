// The methods of the element classes by data type (included by D3Element.h). Each Method<E>
// answers the method of a table index for the element class E, or null.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

// Drops the method's signature so that methods of different shapes can be answered through one
// return type. The compiler no longer checks them, so each index must be paired with a method of
// exactly the parameters its caller uses.
template <class T>
TQ3XFunctionPointer D3AsMethod(T method) {
  return reinterpret_cast<TQ3XFunctionPointer>(method);
}

// Traverse of data held by value: null data submits nothing; otherwise the data's file size.
template <TQ3Size (*Size)(const void*)>
TQ3Status D3TraverseSized(TQ3Object, void* data, TQ3ViewObject view) {
  // Success rather than failure, so that one element without data does not stop the traversal of
  // its set.
  if (!data) return kQ3Success;
  // The size goes out ahead of the data, so Size must agree with the bytes the matching write
  // method produces. The last argument is the delete method; null leaves the data in the set's
  // ownership.
  return Q3XView_SubmitWriteData(view, Size(data), data, nullptr);
}

TQ3Status D3DeleteHeldValue(void* data);

// Read a value, then add it to the parent set.
template <class T, TQ3Status (*ReadValue)(T*, TQ3FileObject), class E>
TQ3Status D3ReadThenAdd(TQ3Object set, TQ3FileObject file) {
  // Value-initialised, so a plain number or vector starts at zero and not at whatever the stack
  // held.
  T value{};
  if (ReadValue(&value, file) != kQ3Success) return kQ3Failure;
  // The add is given the address of a local that ends with this call, so it must have taken its
  // copy before returning.
  return D3AddIfConsumed(set, E::Type(), &value, file);
}

// Values copied byte for byte: vectors, numbers, versions, the preferences' model pointer.
template <class T, TQ3Status (*ReadValue)(T*, TQ3FileObject), TQ3Status (*WriteValue)(const T*, TQ3FileObject),
          TQ3Size (*Size)(const void*)>
struct D3PlainData {
  template <class E>
  static TQ3Status Read(TQ3Object set, TQ3FileObject file) {
    return D3ReadThenAdd<T, ReadValue, E>(set, file);
  }
  static TQ3Status Write(const void* data, TQ3FileObject file) { return WriteValue(static_cast<const T*>(data), file); }
  static TQ3Status Copy(const void* from, void* to) {
    // Either pointer being null is a failure here, unlike in the traversal, where null data counts
    // as nothing to do.
    if (!from || !to) return kQ3Failure;
    // No constructor or destructor runs, so T must be trivially copyable. A type that owns storage
    // would end up with two owners of it and belongs in D3ArrayData.
    std::memcpy(to, from, sizeof(T));
    return kQ3Success;
  }
  // Only Read depends on E, because it has to name the element type it adds. The other methods are
  // the same functions for each element class with this data.
  template <class E>
  static TQ3XFunctionPointer Method(int index) {
    switch (index) {
      case kD3MethodReadData: return D3AsMethod(&Read<E>);
      case kD3MethodTraverse: return D3AsMethod(&D3TraverseSized<Size>);
      case kD3MethodWrite: return D3AsMethod(&Write);
      // One function serves all five copies because overwriting an old value of such a type leaves
      // nothing to release, so raw and occupied targets need no distinction.
      case kD3MethodCopyAdd:
      case kD3MethodCopyReplace:
      case kD3MethodCopyGet:
      case kD3MethodCopyDuplicate:
      case kD3MethodCopyInherit: return D3AsMethod(&Copy);
      case kD3MethodDelete: return D3AsMethod(&D3DeleteHeldValue);
      default: return nullptr;
    }
  }
};

// Uses the size in memory as the size in the file. That holds only where both forms have the same
// bytes: a TQ3Vector3D is three 4-byte floats, 12 bytes either way.
template <class T>
constexpr TQ3Size D3SizeOf(const void*) {
  return sizeof(T);
}

TQ3Status D3ReadVector(TQ3Vector3D* value, TQ3FileObject file);
TQ3Status D3WriteVector(const TQ3Vector3D* value, TQ3FileObject file);
TQ3Status D3ReadInt32(std::int32_t* value, TQ3FileObject file);
TQ3Status D3WriteInt32(const std::int32_t* value, TQ3FileObject file);
TQ3Status D3ReadVersion(D3Version* value, TQ3FileObject file);
TQ3Status D3WriteVersion(const D3Version* value, TQ3FileObject file);

template <>
struct D3ElementData<TQ3Vector3D>
    : D3PlainData<TQ3Vector3D, D3ReadVector, D3WriteVector, D3SizeOf<TQ3Vector3D>> {};
template <>
struct D3ElementData<std::int32_t> : D3PlainData<std::int32_t, D3ReadInt32, D3WriteInt32, D3SizeOf<std::int32_t>> {};
// Depends on D3WriteVersion writing exactly sizeof(D3Version) bytes; a member added to the struct
// must be written and read as well.
template <>
struct D3ElementData<D3Version> : D3PlainData<D3Version, D3ReadVersion, D3WriteVersion, D3SizeOf<D3Version>> {};

// The Preferences element: its data is the model the preferences belong to, and its file form
// is that model's preferences record (D3ModelPreferences.h).
TQ3Status D3ReadPreferencesElement(TQ3Object set, TQ3FileObject file, TQ3ElementType type);
TQ3Status D3TraversePreferencesElement(TQ3Object, void* data, TQ3ViewObject view);
TQ3Status D3WritePreferencesElement(const void* data, TQ3FileObject file);
TQ3Status D3CopyPointer(const void* from, void* to);
template <>
struct D3ElementData<D3ModelPreferences*> {
  template <class E>
  static TQ3Status Read(TQ3Object set, TQ3FileObject file) {
    // Does not go through D3ReadThenAdd: the record is read into the preferences gModelBeingRead
    // names, and only the pointer to them is added.
    return D3ReadPreferencesElement(set, file, E::Type());
  }
  template <class E>
  static TQ3XFunctionPointer Method(int index) {
    switch (index) {
      case kD3MethodReadData: return D3AsMethod(&Read<E>);
      // D3TraverseSized does not fit here, since the size depends on the format texts and may turn
      // out to be unobtainable, which has to fail the traversal.
      case kD3MethodTraverse: return D3AsMethod(&D3TraversePreferencesElement);
      case kD3MethodWrite: return D3AsMethod(&D3WritePreferencesElement);
      case kD3MethodCopyAdd:
      case kD3MethodCopyReplace:
      case kD3MethodCopyGet:
      case kD3MethodCopyDuplicate:
      case kD3MethodCopyInherit: return D3AsMethod(&D3CopyPointer);
      case kD3MethodDelete: return D3AsMethod(&D3DeleteHeldValue);
      default: return nullptr;
    }
  }
};

// Arrays own storage: copies construct into the set's raw element storage, deletion destroys.
template <class A, TQ3Status (*ReadArray)(A*, TQ3FileObject), TQ3Status (*WriteArray)(const A&, TQ3FileObject),
          TQ3Size (*Size)(const void*)>
struct D3ArrayData {
  template <class E>
  static TQ3Status Read(TQ3Object set, TQ3FileObject file) {
    return D3ReadThenAdd<A, ReadArray, E>(set, file);
  }
  // Needs non-null data. D3TraverseSized submits nothing for null, so a write that follows from it
  // has an array to refer to.
  static TQ3Status Write(const void* data, TQ3FileObject file) { return WriteArray(*static_cast<const A*>(data), file); }
  // For a target that is raw storage: nothing already there is destroyed, so used on a live array
  // it would leak that array's storage.
  static TQ3Status Construct(const void* from, void* to) {
    if (!from || !to) return kQ3Failure;
    try {
      new (to) A(*static_cast<const A*>(from));
    } catch (const std::bad_alloc&) {
      // The failed copy left no object behind. An empty array takes its place, so that a later
      // Delete or Assign still meets a constructed one.
      new (to) A();
      return kQ3Failure;
    }
    return kQ3Success;
  }
  // For a target that already holds a constructed array, whose own assignment deals with the old
  // storage. On raw memory it would work on garbage members.
  static TQ3Status Assign(const void* from, void* to) {
    if (!from || !to) return kQ3Failure;
    try {
      *static_cast<A*>(to) = *static_cast<const A*>(from);
    } catch (const std::bad_alloc&) {
      // Turned into a status, because the scene library calls these methods as plain callbacks and
      // expects no exception out of them.
      return kQ3Failure;
    }
    return kQ3Success;
  }
  static TQ3Status Delete(void* data) {
    if (!data) return kQ3Failure;
    A* array = static_cast<A*>(data);
    array->~A();
    // The slot is left with an empty array instead of a dead one, so a second deletion or a later
    // assignment still works on a live object.
    new (array) A();
    return kQ3Success;
  }
  template <class E>
  static TQ3XFunctionPointer Method(int index) {
    switch (index) {
      case kD3MethodReadData: return D3AsMethod(&Read<E>);
      case kD3MethodTraverse: return D3AsMethod(&D3TraverseSized<Size>);
      case kD3MethodWrite: return D3AsMethod(&Write);
      // These three fill element storage that holds no array yet, hence construction.
      case kD3MethodCopyAdd:
      case kD3MethodCopyDuplicate:
      case kD3MethodCopyInherit: return D3AsMethod(&Construct);
      // Replace lands on the element already in the set and get on the caller's own variable; both
      // are live arrays, hence assignment.
      case kD3MethodCopyReplace:
      case kD3MethodCopyGet: return D3AsMethod(&Assign);
      case kD3MethodDelete: return D3AsMethod(&Delete);
      default: return nullptr;
    }
  }
};

TQ3Size D3PackedFlagsSize(const void* data);
TQ3Size D3UnsignedArraySize(const void* data);

template <>
struct D3ElementData<D3FlagArray> : D3ArrayData<D3FlagArray, D3ReadPackedFlags, D3WritePackedFlags, D3PackedFlagsSize> {};
template <>
struct D3ElementData<D3UnsignedArray>
    : D3ArrayData<D3UnsignedArray, D3ReadUnsignedArray, D3WriteUnsignedArray, D3UnsignedArraySize> {};

// Presence only.
TQ3Status D3TraverseNoData(TQ3Object, void* data, TQ3ViewObject view);
template <>
struct D3ElementData<D3NoData> {
  template <class E>
  static TQ3Status Read(TQ3Object set, TQ3FileObject file) {
    // Null stands for the data: that the element is in the set is all it says.
    return D3AddIfConsumed(set, E::Type(), nullptr, file);
  }
  template <class E>
  static TQ3XFunctionPointer Method(int index) {
    // With no data there is nothing to copy, write or delete, so those indexes answer null.
    if (index == kD3MethodReadData) return D3AsMethod(&Read<E>);
    if (index == kD3MethodTraverse) return D3AsMethod(&D3TraverseNoData);
    return nullptr;
  }
};

// An object held by reference, of the element's required object type when it has one.
TQ3Status D3ReadObjectReference(TQ3Object set, TQ3FileObject file, TQ3ElementType type, TQ3ObjectType required);
TQ3Status D3TraverseObjectReference(TQ3Object, void* data, TQ3ViewObject view);
TQ3Status D3ShareObjectReference(const void* from, void* to);
TQ3Status D3DuplicateObjectReference(const void* from, void* to);
TQ3Status D3ReplaceObjectReference(const void* from, void* onto);
TQ3Status D3DisposeObjectReference(void* data);
template <>
struct D3ElementData<TQ3Object> {
  template <class E>
  static TQ3Status Read(TQ3Object set, TQ3FileObject file) {
    // The required type comes from the element class, so one reader serves elements that hold
    // different kinds of object.
    return D3ReadObjectReference(set, file, E::Type(), E::ObjectType());
  }
  template <class E>
  static TQ3XFunctionPointer Method(int index) {
    // The write index falls through to null: the reference is no data of its own, so the held
    // object has to reach the file through the traversal.
    switch (index) {
      case kD3MethodReadData: return D3AsMethod(&Read<E>);
      case kD3MethodTraverse: return D3AsMethod(&D3TraverseObjectReference);
      case kD3MethodCopyAdd:
      case kD3MethodCopyGet:
      case kD3MethodCopyInherit: return D3AsMethod(&D3ShareObjectReference);
      case kD3MethodCopyDuplicate: return D3AsMethod(&D3DuplicateObjectReference);
      // Has a function of its own because the target already holds a reference, which would leak
      // if it were just overwritten.
      case kD3MethodCopyReplace: return D3AsMethod(&D3ReplaceObjectReference);
      case kD3MethodDelete: return D3AsMethod(&D3DisposeObjectReference);
      default: return nullptr;
    }
  }
};
