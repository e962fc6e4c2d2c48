/*
 * Finds coinciding points by hashing the cell each one falls in. Add puts a point at the head of
 * its cell's chain: the slot names the newest entry, and each entry the one filed before it. A
 * slot holds no key, only a tag, so a probe whose tag matches rebuilds the key from the head
 * entry's point. Filed points must therefore stay unchanged, and growing the table moves slots but
 * leaves the chains as they are.
 */
#include "CoincidenceGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// Far beyond any model: coordinates past it share the outermost cells, where the tolerance test
// still tells the points apart.
constexpr double kFarthestCell = 4.0e18;

constexpr std::size_t kFirstSlots = 64;

std::int64_t CellOf(double value, double cell) {
  // Floor, not truncation, keeps the cells equally wide across zero: -0.1 goes to cell -1 and 0.1
  // to cell 0.
  return std::int64_t(std::clamp(std::floor(value / cell), -kFarthestCell, kFarthestCell));
}

}  // namespace

bool CoincidenceGrid::KeyOf(const Vector3d& point, Key* key) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
  *key = Key{CellOf(point.x, cell_), CellOf(point.y, cell_), CellOf(point.z, cell_)};
  return true;
}

std::uint64_t CoincidenceGrid::HashOf(const Key& key) {
  std::uint64_t h = std::uint64_t(key.x) * 0x9E3779B97F4A7C15ull;
  h ^= std::uint64_t(key.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
  h ^= std::uint64_t(key.z) * 0x165667B19E3779F9ull + (h >> 31);
  return h ^ (h >> 32);
}

CoincidenceGrid::Key CoincidenceGrid::KeyOfEntry(long entry) const {
  Key key{0, 0, 0};
  KeyOf(entries_[std::size_t(entry)].point, &key);
  return key;
}

std::size_t CoincidenceGrid::SlotOf(const Key& key) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t hash = HashOf(key);
  const auto tag = std::uint32_t(hash >> 32);
  // The mask needs a power-of-two table that is not empty; probing ends because at least half the
  // slots are free.
  std::size_t at = std::size_t(hash) & mask;
  while (slots_[at].first >= 0 && !(slots_[at].tag == tag && KeyOfEntry(slots_[at].first) == key)) at = (at + 1) & mask;
  return at;
}

// At least doubles the table, so that filing points one at a time stays linear.
void CoincidenceGrid::Grow() { Reserve(slots_.size()); }

void CoincidenceGrid::Reserve(std::size_t points) {
  // Entries are counted in 32 bits in the slots.
  if (entries_.size() + points > std::size_t(INT32_MAX)) throw std::bad_alloc();
  entries_.reserve(entries_.size() + points);
  std::size_t slots = std::max(kFirstSlots, slots_.size());
  while (slots < 2 * (points + used_)) slots *= 2;
  if (slots == slots_.size()) return;
  std::vector<Slot> old(slots, Slot{-1, 0});
  old.swap(slots_);
  for (const Slot& slot : old)
    if (slot.first >= 0) slots_[SlotOf(KeyOfEntry(slot.first))] = slot;
}

void CoincidenceGrid::Add(const Vector3d& point, long id) {
  Key key;
  if (!KeyOf(point, &key)) return;
  if (entries_.size() >= std::size_t(INT32_MAX)) throw std::bad_alloc();
  // With 64 slots the 33rd cell grows the table (66 > 64), and Reserve(64) settles on 256. This
  // has to come before the slot reference below, which growing would leave dangling.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  Slot& slot = slots_[SlotOf(key)];
  const long previous = slot.first;
  if (previous < 0) ++used_;
  entries_.push_back(Entry{point, id, previous});
  slot.first = std::int32_t(entries_.size() - 1);
  slot.tag = std::uint32_t(HashOf(key) >> 32);
}

long CoincidenceGrid::FirstNear(const Vector3d& point) const {
  long first = -1;
  ForEachNear(point, [&](long id) {
    // Chains run newest first, so the smallest id is known only after the last match.
    if (first < 0 || id < first) first = id;
  });
  return first;
}
