#include "VertexSideTree.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "GeometryKernel.h"

namespace {

constexpr long kLeafPoints = 8;

// Relative slack on a box's bound, far above the rounding of one dot product, so that a box is
// passed over only when none of its points can reach past the tolerance.
constexpr double kBoundSlack = 1e-9;

double Axis(const Vector3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

bool VertexSideTree::Build(const Vector3d* points, long count) {
  points_ = points;
  order_.clear();
  nodes_.clear();
  for (long i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) return false;
  try {
    order_.resize(std::size_t(count));
    for (long i = 0; i < count; ++i) order_[std::size_t(i)] = i;
    nodes_.reserve(std::size_t(2 * (count / kLeafPoints + 1)));
    if (count > 0) {
      nodes_.resize(1);
      BuildNode(0, 0, count);
    }
  } catch (const std::bad_alloc&) {
    order_.clear();
    nodes_.clear();
    return false;
  }
  return true;
}

void VertexSideTree::BuildNode(long at, long begin, long end) {
  Node node{points_[order_[std::size_t(begin)]], points_[order_[std::size_t(begin)]], begin, end, -1};
  for (long i = begin; i < end; ++i) {
    const Vector3d& p = points_[order_[std::size_t(i)]];
    node.low = Vector3d{std::min(node.low.x, p.x), std::min(node.low.y, p.y), std::min(node.low.z, p.z)};
    node.high = Vector3d{std::max(node.high.x, p.x), std::max(node.high.y, p.y), std::max(node.high.z, p.z)};
  }
  if (end - begin > kLeafPoints) node.first = long(nodes_.size());
  nodes_[std::size_t(at)] = node;
  if (node.first < 0) return;

  // Split at the median along the box's longest side; the two children sit side by side.
  const Vector3d size{node.high.x - node.low.x, node.high.y - node.low.y, node.high.z - node.low.z};
  const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
  const long middle = begin + (end - begin) / 2;
  std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                   [&](long a, long b) { return Axis(points_[a], axis) < Axis(points_[b], axis); });
  nodes_.resize(nodes_.size() + 2);
  BuildNode(node.first, begin, middle);
  BuildNode(node.first + 1, middle, end);
}

void VertexSideTree::Sides(const Vector3d& normal, double offset, double tolerance, bool* anyInFront,
                           bool* anyBehind) const {
  // Most faces have a vertex behind them among the first few: look there before the tree, which
  // then has only the front to search.
  bool front = false, behind = false;
  for (std::size_t i = 0; i < order_.size() && i < std::size_t(kLeafPoints) && !(front && behind); ++i) {
    const double e = PlaneEvaluate(&points_[i], &normal, offset);
    if (e > tolerance) front = true;
    if (e < -tolerance) behind = true;
  }
  long stack[128];
  int depth = 0;
  if (!nodes_.empty()) stack[depth++] = 0;
  while (depth > 0 && !(front && behind)) {
    const Node& node = nodes_[std::size_t(stack[--depth])];
    double low = offset, high = offset, scale = std::fabs(offset);
    for (int axis = 0; axis < 3; ++axis) {
      const double n = Axis(normal, axis);
      const double a = n * Axis(node.low, axis), b = n * Axis(node.high, axis);
      low += std::min(a, b);
      high += std::max(a, b);
      scale += std::max(std::fabs(a), std::fabs(b));
    }
    const double slack = kBoundSlack * (scale + 1.0);
    const bool mayFront = !front && high > tolerance - slack;
    const bool mayBehind = !behind && low < -tolerance + slack;
    if (!mayFront && !mayBehind) continue;
    if (node.first < 0) {
      for (long i = node.begin; i < node.end; ++i) {
        const double e = PlaneEvaluate(&points_[order_[std::size_t(i)]], &normal, offset);
        if (e > tolerance) front = true;
        if (e < -tolerance) behind = true;
      }
      continue;
    }
    stack[depth++] = node.first;
    stack[depth++] = node.first + 1;
  }
  *anyInFront = front;
  *anyBehind = behind;
}
