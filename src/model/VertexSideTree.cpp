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

// The eigenvectors of a symmetric 3 by 3 matrix (columns of vectors), by Jacobi rotations: the
// rotations keep them orthonormal to the rounding of a few products.
void SymmetricEigenvectors(double a[3][3], double vectors[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) vectors[i][j] = i == j ? 1.0 : 0.0;
  for (int sweep = 0; sweep < 16; ++sweep) {
    const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
    const double diagonal = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
    if (off <= 1e-15 * diagonal || off == 0.0) return;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double kp = a[k][p], kq = a[k][q];
          a[k][p] = c * kp - s * kq;
          a[k][q] = s * kp + c * kq;
        }
        for (int k = 0; k < 3; ++k) {
          const double pk = a[p][k], qk = a[q][k];
          a[p][k] = c * pk - s * qk;
          a[q][k] = s * pk + c * qk;
        }
        for (int k = 0; k < 3; ++k) {
          const double kp = vectors[k][p], kq = vectors[k][q];
          vectors[k][p] = c * kp - s * kq;
          vectors[k][q] = s * kp + c * kq;
        }
      }
  }
}

// The lowest and highest values of a linear form over a box whose sides have the given bounds
// along the form's axes, and the size of the terms (for the rounding slack).
void BoundOver(const double* coefficients, const double* low, const double* high, double* least,
               double* most, double* scale) {
  for (int k = 0; k < 3; ++k) {
    const double a = coefficients[k] * low[k], b = coefficients[k] * high[k];
    *least += std::min(a, b);
    *most += std::max(a, b);
    *scale += std::max(std::fabs(a), std::fabs(b));
  }
}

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
  Node node{};
  node.begin = begin;
  node.end = end;
  node.first = -1;
  Vector3d low = points_[order_[std::size_t(begin)]], high = low;
  for (long i = begin; i < end; ++i) {
    const Vector3d& p = points_[order_[std::size_t(i)]];
    low = Vector3d{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = Vector3d{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    node.reach = std::max(node.reach, std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
  }
  FitAxes(&node);
  if (end - begin > kLeafPoints) node.first = long(nodes_.size());
  nodes_[std::size_t(at)] = node;
  if (node.first < 0) return;

  // Split at the median along the box's longest side; the two children sit side by side.
  const Vector3d size{high.x - low.x, high.y - low.y, high.z - low.z};
  const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
  const long middle = begin + (end - begin) / 2;
  std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                   [&](long a, long b) { return Axis(points_[a], axis) < Axis(points_[b], axis); });
  nodes_.resize(nodes_.size() + 2);
  BuildNode(node.first, begin, middle);
  BuildNode(node.first + 1, middle, end);
}

void VertexSideTree::FitAxes(Node* node) const {
  const double count = double(node->end - node->begin);
  Vector3d mean{0, 0, 0};
  for (long i = node->begin; i < node->end; ++i) {
    const Vector3d& p = points_[order_[std::size_t(i)]];
    mean = Vector3d{mean.x + p.x / count, mean.y + p.y / count, mean.z + p.z / count};
  }
  double spread[3][3] = {};
  for (long i = node->begin; i < node->end; ++i) {
    const Vector3d& p = points_[order_[std::size_t(i)]];
    const double q[3] = {p.x - mean.x, p.y - mean.y, p.z - mean.z};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) spread[r][c] += q[r] * q[c];
  }
  double vectors[3][3];
  SymmetricEigenvectors(spread, vectors);
  // Points so far out that their spread overflows keep the model's axes.
  bool finite = true;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) finite = finite && std::isfinite(vectors[r][c]);
  for (int r = 0; r < 3 && !finite; ++r)
    for (int c = 0; c < 3; ++c) vectors[r][c] = r == c ? 1.0 : 0.0;
  for (int k = 0; k < 3; ++k) {
    node->axes[k] = Vector3d{vectors[0][k], vectors[1][k], vectors[2][k]};
    node->axisLow[k] = node->axisHigh[k] = VectorDot(&node->axes[k], &points_[order_[std::size_t(node->begin)]]);
  }
  for (long i = node->begin; i < node->end; ++i)
    for (int k = 0; k < 3; ++k) {
      const double along = VectorDot(&node->axes[k], &points_[order_[std::size_t(i)]]);
      node->axisLow[k] = std::min(node->axisLow[k], along);
      node->axisHigh[k] = std::max(node->axisHigh[k], along);
    }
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
    // A point's value is its coordinates along the node's axes weighed by the normal's; rounding
    // in the axes grows with the points' distance from the origin.
    double low = offset, high = offset, scale = std::fabs(offset) + node.reach;
    const double turned[3] = {VectorDot(&normal, &node.axes[0]), VectorDot(&normal, &node.axes[1]),
                              VectorDot(&normal, &node.axes[2])};
    BoundOver(turned, node.axisLow, node.axisHigh, &low, &high, &scale);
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
