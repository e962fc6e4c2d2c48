// Points sorted into cells twice the coincidence tolerance wide, so that every point within the
// tolerance of a given one (on each axis, as PointsEqualWithin tests) lies in its cell or one of
// the 26 around it: finding the points that coincide with one costs a few lookups whatever the
// number of points. Points with a coordinate that is not finite coincide with nothing.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "GeometryKernel.h"
#include "Vector3d.h"

class CoincidenceGrid {
 public:
  explicit CoincidenceGrid(double tolerance = kGeomCoincidence) : tolerance_(tolerance), cell_(2.0 * tolerance) {}

  // Files the point under the id.
  void Add(const Vector3d& point, long id);
  // Each id filed with a point within the tolerance of this one on every axis, in no order.
  template <class Visit>
  void ForEachNear(const Vector3d& point, Visit visit) const {
    Key at;
    if (!KeyOf(point, &at)) return;
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const auto found = cells_.find(Key{at.x + dx, at.y + dy, at.z + dz});
          if (found == cells_.end()) continue;
          for (const Entry& entry : found->second)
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
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::size_t(std::uint64_t(k.x) * 73856093u ^ std::uint64_t(k.y) * 19349663u ^
                         std::uint64_t(k.z) * 83492791u);
    }
  };
  struct Entry {
    Vector3d point;
    long id;
  };
  // The cell of a point; false for a coordinate that is not finite.
  bool KeyOf(const Vector3d& point, Key* key) const;

  double tolerance_;
  double cell_;
  std::unordered_map<Key, std::vector<Entry>, KeyHash> cells_;
};
