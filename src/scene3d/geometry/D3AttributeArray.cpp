/*
 * Moves attributes between the sets of single elements and flat arrays, one block of values per
 * type. Towards arrays, CollectAttributeTypes builds the list of types and FillAttributeValues
 * then copies each set into its slots and marks the use flags. The list's length is the row width
 * of the flags, so it must not change between filling and reading. BuildAttributeSet follows the
 * same layout back to a set. IsEndCap has no array: it travels as a list of face indices.
 */
#include "geometry/D3AttributeArray.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "elements/D4CustomAttributes.h"

// The values start on the block's own alignment, so that shader references and floats are read
// where they are aligned; the count is kept beside the block rather than in front of it.
D3AttributeArray::D3AttributeArray(TQ3AttributeType type, TQ3Uns32 count) : count_(count) {
  record_.attributeType = type;
  // With size 0 no block is made, so Slot answers null and filling passes the type over, though it
  // stays in the list.
  if (Q3XElementType_GetElementSize(type, &size_) != kQ3Success) size_ = 0;
  if (count_ > 0 && size_ > 0) {
    // The count is widened before multiplying: 500,000,000 values of 12 bytes take 6,000,000,000
    // bytes, more than 32 bits hold.
    values_.reset(new unsigned char[std::size_t(count_) * size_]());
    record_.data = values_.get();
  }
}

D3AttributeArray::D3AttributeArray(D3AttributeArray&& other) noexcept
    : record_(other.record_), count_(other.count_), size_(other.size_), values_(std::move(other.values_)) {
  // The block keeps its address when the list moves its arrays, so the copied record stays valid;
  // the source, left without values, releases nothing.
  other.record_.data = nullptr;
  other.count_ = 0;
}

D3AttributeArray::~D3AttributeArray() {
  if (!values_) return;
  if (record_.attributeType == kQ3AttributeTypeSurfaceShader) {
    for (TQ3Uns32 i = 0; i < count_; ++i) {
      TQ3Object shader = nullptr;
      std::memcpy(&shader, values_.get() + std::size_t(i) * size_, sizeof shader);
      if (shader) Q3Object_Dispose(shader);
    }
    return;
  }
  // A slot never filled is zero, which the delete methods pass over as they do an empty element.
  const TQ3XObjectClass cls = Q3XObjectHierarchy_FindClassByType(record_.attributeType);
  const auto release =
      cls ? reinterpret_cast<TQ3XElementDeleteMethod>(Q3XObjectClass_GetMethod(cls, kQ3XMethodTypeElementDelete))
          : nullptr;
  if (release)
    for (TQ3Uns32 i = 0; i < count_; ++i) release(values_.get() + std::size_t(i) * size_);
}

void* D3AttributeArray::Slot(TQ3Uns32 index) {
  if (!values_ || index >= count_) return nullptr;
  return values_.get() + std::size_t(index) * size_;
}

namespace {

TQ3AttributeType IsEndCapType() { return D4AttributeType(kD4IsEndCap); }

template <class Visit>
void ForEachType(TQ3AttributeSet set, Visit visit) {
  TQ3AttributeType type = kQ3AttributeTypeNone;
  while (Q3AttributeSet_GetNextAttributeType(set, &type) == kQ3Success && type != kQ3AttributeTypeNone) visit(type);
}

}  // namespace

void CollectAttributeTypes(TQ3AttributeSet set, TQ3Uns32 count, D3AttributeArrayList& list, std::uint64_t* counter) {
  if (!set) return;
  ForEachType(set, [&](TQ3AttributeType type) {
    if (type == IsEndCapType()) return;
    // Repeats count too: two sets with the same type raise the counter by 2 but add one array.
    ++*counter;
    const bool listed = std::any_of(list.begin(), list.end(), [&](const D3AttributeArray& a) { return a.Type() == type; });
    if (!listed) list.emplace_back(type, count);
  });
}

void FillAttributeValues(TQ3AttributeSet set, TQ3Uns32 dataIndex, D3AttributeArrayList& list, TQ3Uns32 flagIndex,
                         D3FlagArray& useFlags, D3UnsignedArray* endCaps) {
  const std::size_t typeCount = list.size();
  for (std::size_t t = 0; t < typeCount; ++t) {
    void* slot = list[t].Slot(dataIndex);
    if (!slot || !set || !Q3AttributeSet_Contains(set, list[t].Type())) continue;  // slots start zeroed
    if (Q3AttributeSet_Get(set, list[t].Type(), slot) != kQ3Success) continue;
    // With 3 types, type 1 of element 2 has its flag at 2 * 3 + 1 = 7.
    const std::size_t flag = std::size_t(flagIndex) * typeCount + t;
    if (flag < useFlags.size()) useFlags[flag] = 1;
  }
  if (endCaps && set && IsEndCapType() != 0 && Q3AttributeSet_Contains(set, IsEndCapType()) &&
      std::find(endCaps->begin(), endCaps->end(), flagIndex) == endCaps->end())
    endCaps->push_back(flagIndex);
}

TQ3AttributeSet BuildAttributeSet(TQ3Uns32 dataIndex, const D3AttributeArrayView& list, TQ3Uns32 flagIndex,
                                  const D3FlagArray& useFlags, const D3UnsignedArray& endCaps) {
  TQ3AttributeSet set = nullptr;
  auto add = [&](TQ3AttributeType type, const void* value) {
    // The set is made with the first value, and the caller owns the reference returned.
    if (!set) set = Q3AttributeSet_New();
    if (set) Q3AttributeSet_Add(set, type, value);
  };
  const std::size_t typeCount = list.size();
  for (std::size_t t = 0; t < typeCount; ++t) {
    // Flags that are not empty must hold a full row for flagIndex.
    if (!useFlags.empty() && !useFlags[std::size_t(flagIndex) * typeCount + t]) continue;
    TQ3Uns32 size = 0;
    if (!list[t].data || Q3XElementType_GetElementSize(list[t].attributeType, &size) != kQ3Success || size == 0)
      continue;
    add(list[t].attributeType, static_cast<const unsigned char*>(list[t].data) + std::size_t(dataIndex) * size);
  }
  if (IsEndCapType() != 0 && std::find(endCaps.begin(), endCaps.end(), flagIndex) != endCaps.end()) {
    // Filling tests only whether the attribute is there, so the value 0 still marks an end cap.
    const TQ3Uns32 present = 0;
    add(IsEndCapType(), &present);
  }
  return set;
}
