// Attributes as a triangle mesh keeps them: one array of values per attribute type, and the
// moves between attribute sets and such arrays that the polyhedron and triangle-mesh conversions
// share. Use flags (one byte per element and type, element-major) record which element's own set
// had which type; an empty matrix means every element had every type. End caps list the faces
// whose sets carried the IsEndCap attribute.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Q3Core.h"
#include "Q3Geometry.h"
#include "elements/D3Element.h"

// Owns the values of one attribute type for count elements, zero-filled; the record handed to
// the library has no use array. Values that hold references (surface shaders, the program's own
// attributes that name objects: their classes have a delete method) are the array's own, taken
// when read from a set and given back through the class's delete method with the array.
class D3AttributeArray {
 public:
  // Throws std::bad_alloc when the values do not fit in memory.
  D3AttributeArray(TQ3AttributeType type, TQ3Uns32 count);
  D3AttributeArray(D3AttributeArray&& other) noexcept;
  D3AttributeArray& operator=(D3AttributeArray&&) = delete;
  ~D3AttributeArray();

  TQ3AttributeType Type() const { return record_.attributeType; }
  TQ3Uns32 Count() const { return count_; }
  // The value slot of an element, null past the end (or for a type of unknown size).
  void* Slot(TQ3Uns32 index);
  const TQ3TriMeshAttributeData& Record() const { return record_; }

 private:
  TQ3TriMeshAttributeData record_{};
  TQ3Uns32 count_ = 0;
  TQ3Uns32 size_ = 0;
  std::unique_ptr<unsigned char[]> values_;
};

using D3AttributeArrayList = std::vector<D3AttributeArray>;

// Counts each attribute type of the set but IsEndCap and adds an array for each type not listed
// yet, sized for count elements.
void CollectAttributeTypes(TQ3AttributeSet set, TQ3Uns32 count, D3AttributeArrayList& list, std::uint64_t* counter);

// Reads each listed type from the set into slot dataIndex (zeros where the set lacks it), marks
// the types the set had at flagIndex in the use flags when there are any, and lists flagIndex as
// an end cap when the set carries IsEndCap and endCaps is given.
void FillAttributeValues(TQ3AttributeSet set, TQ3Uns32 dataIndex, D3AttributeArrayList& list, TQ3Uns32 flagIndex,
                         D3FlagArray& useFlags, D3UnsignedArray* endCaps);

// Arrays read from a triangle mesh: the values of each type, not owned.
using D3AttributeArrayView = std::vector<TQ3TriMeshAttributeData>;

// A new set with the values at dataIndex of every type whose use flag is 1 (every type when the
// flags are empty), and IsEndCap when endCaps lists flagIndex; null when there is nothing to add.
TQ3AttributeSet BuildAttributeSet(TQ3Uns32 dataIndex, const D3AttributeArrayView& list, TQ3Uns32 flagIndex,
                                  const D3FlagArray& useFlags, const D3UnsignedArray& endCaps);
