#include "CoincidenceGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any model: coordinates past it share the outermost cells, where the tolerance test
// still tells the points apart.
constexpr double kFarthestCell = 4.0e18;

std::int64_t CellOf(double value, double cell) {
  return std::int64_t(std::clamp(std::floor(value / cell), -kFarthestCell, kFarthestCell));
}

}  // namespace

bool CoincidenceGrid::KeyOf(const Vector3d& point, Key* key) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
  *key = Key{CellOf(point.x, cell_), CellOf(point.y, cell_), CellOf(point.z, cell_)};
  return true;
}

void CoincidenceGrid::Add(const Vector3d& point, long id) {
  Key key;
  if (KeyOf(point, &key)) cells_[key].push_back(Entry{point, id});
}

long CoincidenceGrid::FirstNear(const Vector3d& point) const {
  long first = -1;
  ForEachNear(point, [&](long id) {
    if (first < 0 || id < first) first = id;
  });
  return first;
}
