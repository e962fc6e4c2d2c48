// The addresses of the library's live objects, asked on every call that names an object.
// Private to the library.
//
// An open table probed in line and kept at most half full: making and disposing of an object
// costs no allocation of its own, as a node of a hashed set would, and a look-up reads one or two
// neighbouring slots. A removal moves the entries after it back into the gap, so no marker of a
// removed entry lengthens later searches. The table shrinks when it is nearly empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace q3d {

class LiveTable {
 public:
  // Addresses held are at least this far apart (every object is at least this large); closer
  // ones are still held and found, only more slowly.
  static constexpr std::size_t kMinSpacing = 40;

  // Adds the address (null is never held); adding one already held changes nothing.
  void Insert(const void* address);
  // Removes the address; one not held changes nothing.
  void Erase(const void* address);
  bool Contains(const void* address) const;
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }

 private:
  std::size_t Home(const void* address) const {
    // Objects made one after another lie near one another, and so do their slots: making or
    // disposing of many objects in order walks the table in order instead of missing the cache
    // at every step. Live objects are at least kMinSpacing bytes apart, so they fill at most
    // two slots in five of a stretch of memory as long as the table covers; each stretch is
    // moved round the table by its own offset (Fibonacci hashing of the stretch's number), so
    // that stretches do not pile up on the same slots.
    const std::uint64_t unit = std::uint64_t(std::uintptr_t(address)) >> 4;
    const std::uint64_t stretch = unit >> (64 - shift_);
    return std::size_t(unit + ((stretch * 0x9E3779B97F4A7C15ull) >> shift_)) & Mask();
  }
  std::size_t Mask() const { return slots_.size() - 1; }
  // The slot holding the address, or the empty slot where its search ends.
  std::size_t Find(const void* address) const;
  void Rehash(std::size_t capacity);

  static constexpr std::size_t kMinCapacity = 1024;
  std::vector<const void*> slots_;
  std::size_t count_ = 0;
  unsigned shift_ = 64;
};

}  // namespace q3d
