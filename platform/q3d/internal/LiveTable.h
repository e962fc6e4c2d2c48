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
  // Adds the address (null is never held); adding one already held changes nothing.
  void Insert(const void* address);
  // Removes the address; one not held changes nothing.
  void Erase(const void* address);
  bool Contains(const void* address) const;
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }

 private:
  std::size_t Home(const void* address) const {
    // Fibonacci hashing: the multiplication spreads the address's bits into the top ones.
    return std::size_t((std::uint64_t(std::uintptr_t(address)) * 0x9E3779B97F4A7C15ull) >> shift_);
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
