// Points sorted into cells several coincidence tolerances wide, so that every point within the
// tolerance of a given one (on each axis, as PointsEqualWithin tests) lies in its cell or, when it
// is that near the cell's side, in the neighbour beyond: finding the points that coincide with one
// costs a lookup or two whatever the number of points, and most lookups touch one cell only, which
// matters once the table no longer fits the cache. Points with a coordinate that is not finite
// coincide with nothing. Cells live in one open-addressed table and points in one array, so a
// lookup touches a line or two of memory rather than a node per cell.
#pragma once

#include <cstdint>
#include <vector>

#include "GeometryKernel.h"
#include "Vector3d.h"

class CoincidenceGrid {
 public:
  explicit CoincidenceGrid(double tolerance = kGeomCoincidence)
      : tolerance_(tolerance), cell_(kCellTolerances * tolerance) {}

  // Makes room for this many more points, so that filing them moves nothing; raises std::bad_alloc
  // when memory runs out.
  void Reserve(std::size_t points);
  // Files the point under the id; raises std::bad_alloc when memory runs out.
  void Add(const Vector3d& point, long id);
  // Each id filed with a point within the tolerance of this one on every axis, in no order.
  template <class Visit>
  void ForEachNear(const Vector3d& point, Visit visit) const {
    Key at;
    if (slots_.empty() || !KeyOf(point, &at)) return;
    std::int64_t from[3], to[3];
    const double coordinates[3] = {point.x, point.y, point.z};
    const std::int64_t cells[3] = {at.x, at.y, at.z};
    constexpr double kReach = 1.0 / kCellTolerances + kSideBand;
    for (int axis = 0; axis < 3; ++axis) {
      const double within = coordinates[axis] / cell_ - double(cells[axis]);
      from[axis] = within < kReach ? cells[axis] - 1 : cells[axis];
      to[axis] = within > 1.0 - kReach ? cells[axis] + 1 : cells[axis];
    }
    for (std::int64_t x = from[0]; x <= to[0]; ++x)
      for (std::int64_t y = from[1]; y <= to[1]; ++y)
        for (std::int64_t z = from[2]; z <= to[2]; ++z)
          for (long e = FirstEntry(Key{x, y, z}); e >= 0; e = entries_[std::size_t(e)].next) {
            const Entry& entry = entries_[std::size_t(e)];
            if (PointsEqualWithin(&entry.point, &point, tolerance_)) visit(entry.id);
          }
  }
  // The smallest id filed with a point within the tolerance; -1 when there is none.
  long FirstNear(const Vector3d& point) const;

 private:
  struct Key {
    std::int64_t x, y, z;
    bool operator==(const Key& other) const { return x == other.x && y == other.y && z == other.z; }
  };
  // A cell's slot is small, so that more of the table stays in the cache: the key is that of its
  // entries' points, told apart by the hash's high bits first.
  struct Slot {
    std::int32_t first;  // the cell's newest entry; -1 for an empty slot
    std::uint32_t tag;   // the high half of the key's hash
  };
  struct Entry {
    Vector3d point;
    long id;
    long next;  // the cell's next entry, -1 at the end
  };
  // A cell's width in tolerances.
  static constexpr double kCellTolerances = 16.0;
  // How much nearer than the tolerance to a cell's side (in cells) a point is taken to be near the
  // neighbour there, far above the rounding of a division; the outermost cells clamp far from
  // every point.
  static constexpr double kSideBand = 1e-6;

  // The cell of a point; false for a coordinate that is not finite.
  bool KeyOf(const Vector3d& point, Key* key) const;
  static std::uint64_t HashOf(const Key& key);
  // The slot holding the key, or the empty slot where it would go.
  std::size_t SlotOf(const Key& key) const;
  // The key of a filed entry's point.
  Key KeyOfEntry(long entry) const;
  long FirstEntry(const Key& key) const { return slots_[SlotOf(key)].first; }
  void Grow();

  double tolerance_;
  double cell_;
  std::vector<Slot> slots_;  // a power of two long, at most half full
  std::size_t used_ = 0;
  std::vector<Entry> entries_;
};
