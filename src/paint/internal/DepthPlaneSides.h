// The depth sorter's in-front and behind tests, made with one branch or two instead of one a
// point, for the ordering's inner loops. Each answers exactly as VLDepthBuffer::IsInFrontOf and
// VLDepthBuffer::IsBehind do.
//
// A point passes the behind test when its side s of the plane (a x + b y + c z + d) is below 0 or
// its offset from the plane, (s / |n|^2) n, is within the slack on every axis; that offset grows
// with s, so every point passes exactly when the one of largest s does. The sides are worked out
// without a branch and the test is made on the largest alone, with the plane tests' own
// arithmetic, to the bit. A side that is not a number has no order: then the plane tests
// themselves decide. In front likewise, with the smallest s.
#pragma once

#include <algorithm>
#include <cmath>

#include "VLDepthBuffer.h"

namespace vlpaint {

inline constexpr double kPlaneSlack = 0.01;  // a point this close to a plane on each axis lies on it

// The point's offset from the plane, (s / |n|^2) n, is within the slack on every axis. The
// rounded |k a|, |k b|, |k c| grow with |a|, |b|, |c|, so the largest component alone decides
// (a normal with a part that is not a number has no finite length: false, as on every axis).
inline bool WithinSlack(double lengthSquared, double largest, double s) {
  if (lengthSquared == 0.0) return true;  // no plane: everything lies on it
  return std::fabs(s / lengthSquared * largest) <= kPlaneSlack;
}

inline bool WithinSlack(const Vector3d& n, double s) {
  return WithinSlack(n.x * n.x + n.y * n.y + n.z * n.z, std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)}), s);
}

// VLDepthBuffer::IsInFrontOf.
inline bool InFrontOfPlane(const Vector3d* p, SInt16 count, const Vector3d& n, double d) {
  if (!p || count <= 0) return true;
  double worst = HUGE_VAL;
  bool unordered = false;
  for (SInt16 i = 0; i < count; ++i) {
    const double s = n.x * p[i].x + n.y * p[i].y + n.z * p[i].z + d;
    unordered |= s != s;
    worst = s < worst ? s : worst;
  }
  if (unordered) return VLDepthBuffer::IsInFrontOf(p, count, n, d);
  return worst > 0.0 || WithinSlack(n, worst);
}

// The points of one record, each distinct one once and by axis, for testing them against many
// planes: the head's points against the plane of each of its candidates. Points equal as numbers
// lie on the same side of any plane.
class PlanePoints {
 public:
  // Keeps the points, which must stay in place while Behind is called.
  void Load(const Vector3d* p, SInt16 count) {
    source_ = p;
    sourceCount_ = count;
    count_ = 0;
    if (!p || count <= 0 || count > kMost) return;  // tested as they are
    for (SInt16 i = 0; i < count; ++i) {
      bool seen = false;
      for (int k = 0; k < count_ && !seen; ++k) seen = x_[k] == p[i].x && y_[k] == p[i].y && z_[k] == p[i].z;
      if (seen) continue;
      x_[count_] = p[i].x;
      y_[count_] = p[i].y;
      z_[count_] = p[i].z;
      ++count_;
    }
    // An even number, for the two sides worked out at a time.
    if (count_ % 2 != 0) {
      x_[count_] = x_[0];
      y_[count_] = y_[0];
      z_[count_] = z_[0];
      ++count_;
    }
  }

  // VLDepthBuffer::IsBehind of the loaded points.
  bool Behind(const Vector3d& n, double d) const {
    if (count_ == 0) return VLDepthBuffer::IsBehind(source_, sourceCount_, n, d);
    double worst0 = -HUGE_VAL, worst1 = -HUGE_VAL;
    bool unordered = false;
    for (int i = 0; i < count_; i += 2) {
      const double s0 = n.x * x_[i] + n.y * y_[i] + n.z * z_[i] + d;
      const double s1 = n.x * x_[i + 1] + n.y * y_[i + 1] + n.z * z_[i + 1] + d;
      unordered |= (s0 != s0) | (s1 != s1);
      worst0 = s0 > worst0 ? s0 : worst0;
      worst1 = s1 > worst1 ? s1 : worst1;
    }
    if (unordered) return VLDepthBuffer::IsBehind(source_, sourceCount_, n, d);
    const double worst = worst1 > worst0 ? worst1 : worst0;
    return worst < 0.0 || WithinSlack(n, worst);
  }

 private:
  static constexpr int kMost = 31;
  const Vector3d* source_ = nullptr;
  SInt16 sourceCount_ = 0;
  int count_ = 0;  // 0: the source is tested as it is
  double x_[kMost + 1], y_[kMost + 1], z_[kMost + 1];
};

}  // namespace vlpaint
