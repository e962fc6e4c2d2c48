#include "internal/LiveTable.h"

#include <algorithm>
#include <bit>

namespace q3d {

std::size_t LiveTable::Find(const void* address) const {
  std::size_t i = Home(address);
  while (slots_[i] && slots_[i] != address) i = (i + 1) & Mask();
  return i;
}

bool LiveTable::Contains(const void* address) const {
  return address && !slots_.empty() && slots_[Find(address)] == address;
}

void LiveTable::Insert(const void* address) {
  if (!address) return;
  if (2 * (count_ + 1) > slots_.size()) Rehash(slots_.empty() ? kMinCapacity : 2 * slots_.size());
  const std::size_t i = Find(address);
  if (slots_[i]) return;
  slots_[i] = address;
  ++count_;
}

void LiveTable::Erase(const void* address) {
  if (!address || slots_.empty()) return;
  std::size_t gap = Find(address);
  if (!slots_[gap]) return;
  // Each later entry of the run moves into the gap unless its home lies cyclically after the gap
  // and at or before its own slot (it would then no longer be found from its home).
  for (std::size_t j = (gap + 1) & Mask(); slots_[j]; j = (j + 1) & Mask()) {
    const std::size_t home = Home(slots_[j]);
    const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
    if (stays) continue;
    slots_[gap] = slots_[j];
    gap = j;
  }
  slots_[gap] = nullptr;
  --count_;
  // Shrunk at a sixteenth full to a quarter full: a large scene disposed of object by object
  // rehashes a few times, not at every halving.
  if (slots_.size() > kMinCapacity && 16 * count_ < slots_.size())
    Rehash(std::max(kMinCapacity, std::bit_ceil(4 * count_)));
}

void LiveTable::Rehash(std::size_t capacity) {
  std::vector<const void*> old(capacity, nullptr);
  old.swap(slots_);
  shift_ = unsigned(64 - std::countr_zero(capacity));
  for (const void* address : old) {
    if (!address) continue;
    slots_[Find(address)] = address;
  }
}

}  // namespace q3d
