// The program's own element classes: one class per element name, registered with the scene
// library through a single metahandler and a method table filled just before each registration.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "Q3.h"

// The flags of D3AbstractElement::Register.
enum : std::uint32_t {
  kD3ElementNoRead = 1,      // no read method
  kD3ElementMemoryOnly = 2,  // no traverse and no write method: never in a file
  kD3ElementAttribute = 4,   // registered as an attribute class
  kD3ElementInherits = 8,    // the inherit method answers true
};

// A version in a model file's settings set.
struct D3Version {
  std::int16_t major = 0;
  std::int16_t minor = 0;
};

// One byte per flag (0 or 1); in the file the flags are packed eight to a byte.
using D3FlagArray = std::vector<std::uint8_t>;
using D3UnsignedArray = std::vector<std::uint32_t>;

// An element that carries no data, only its presence.
struct D3NoData {};

// The model preferences an element of that kind refers to (the Preferences element).
struct D3ModelPreferences;

// The indexes of the method table, in the metahandler's order.
enum D3ElementMethod {
  kD3MethodReadData = 0,
  kD3MethodTraverse,
  kD3MethodWrite,
  kD3MethodCopyAdd,
  kD3MethodCopyReplace,
  kD3MethodCopyGet,
  kD3MethodCopyDuplicate,
  kD3MethodDelete,
  kD3MethodInherit,
  kD3MethodCopyInherit,
  kD3MethodCount
};

struct D3ElementMethodTable {
  TQ3XFunctionPointer methods[kD3MethodCount] = {};
  bool registering = false;
};
extern D3ElementMethodTable gElementMethodTable;

// Answers the scene library's method questions from gElementMethodTable.
TQ3XFunctionPointer D3ElementMetaHandler(TQ3XMethodType methodType);

class D3AbstractElement {
 public:
  D3AbstractElement() = default;
  D3AbstractElement(const D3AbstractElement&) = delete;
  D3AbstractElement& operator=(const D3AbstractElement&) = delete;
  virtual ~D3AbstractElement() = default;

  virtual const char*& GetNameRef() const = 0;
  virtual TQ3XObjectClass& GetClassRef() const = 0;
  virtual TQ3ElementType& GetTypeRef() const = 0;
  virtual TQ3ObjectType& GetObjectTypeRef() const = 0;
  virtual TQ3Uns32 GetDataSize() const = 0;
  virtual TQ3XFunctionPointer GetMethod(int index) const = 0;

  // Registers the class once; a name another party registered first is adopted (its type is
  // used, the stored class stays null). Returns the stored class.
  TQ3XObjectClass Register(const char* name, std::uint32_t flags, TQ3ObjectType objectType = 0);
  // Unregisters the class when this program registered it; clears the stored class on success.
  void Unregister();
};

// Reads, writes, copies and deletes values of one data type; E is the element class, whose
// static words give the element type and the required object type.
template <class T>
struct D3ElementData;

template <class T>
class D3GenericElement : public D3AbstractElement {
 public:
  TQ3Uns32 GetDataSize() const override { return std::is_same_v<T, D3NoData> ? 0 : TQ3Uns32(sizeof(T)); }
};

template <class T, int N>
class D3Element : public D3GenericElement<T> {
 public:
  using Data = T;
  const char*& GetNameRef() const override { return sName; }
  TQ3XObjectClass& GetClassRef() const override { return sClass; }
  TQ3ElementType& GetTypeRef() const override { return sType; }
  TQ3ObjectType& GetObjectTypeRef() const override { return sObjectType; }
  TQ3XFunctionPointer GetMethod(int index) const override {
    return D3ElementData<T>::template Method<D3Element>(index);
  }
  static TQ3ElementType Type() { return sType; }
  static TQ3ObjectType ObjectType() { return sObjectType; }

 private:
  static inline const char* sName = nullptr;
  static inline TQ3XObjectClass sClass = nullptr;
  static inline TQ3ElementType sType = 0;
  static inline TQ3ObjectType sObjectType = 0;
};

// Adds the value read to the set when the element's data and container were read exactly.
TQ3Status D3AddIfConsumed(TQ3Object set, TQ3ElementType type, const void* value, TQ3FileObject file);

// The packed flag array and the unsigned array in the file. The readers refuse a count whose
// bytes do not remain in the element, before making room for it.
TQ3Status D3ReadPackedFlags(D3FlagArray* flags, TQ3FileObject file);
TQ3Status D3WritePackedFlags(const D3FlagArray& flags, TQ3FileObject file);
TQ3Status D3ReadUnsignedArray(D3UnsignedArray* values, TQ3FileObject file);
TQ3Status D3WriteUnsignedArray(const D3UnsignedArray& values, TQ3FileObject file);

#include "elements/D3ElementData.h"
