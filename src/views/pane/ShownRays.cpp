#include "pane/ShownRays.h"

#include <algorithm>
#include <cmath>

#include "VLArray.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"

namespace vlviews {

namespace {

// Calls corner with the eight corners of the extent of each object of the list, null entries and
// objects without vertices passed over.
template <typename Corner>
void ForEachCorner(VLArray* objects, Corner corner) {
  const long count = objects ? objects->GetNumItems() : 0;
  for (long i = 1; i <= count; ++i) {
    auto* o = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    double lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};
    if (o) o->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
    if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]) continue;
    for (int k = 0; k < 8; ++k) corner(Vector3d{(k & 1 ? hi : lo)[0], (k & 2 ? hi : lo)[1], (k & 4 ? hi : lo)[2]});
  }
}

double Dot(const Vector3d& a, const Vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

ShownRays::ShownRays(const VLViewTransform* view, VLArray* objects) : view_(view) {
  Vector3d origin, d;
  view->GetPickRay(&origin, &d, Point{0, 0});
  if (view->perspective) {
    // Every ray is at least as long as the eye's distance from the view plane: a point r from
    // the eye lies at most r / that distance along the ray that meets it.
    const double least = std::fabs(Dot(d, view->planeNormal));
    if (!(least > 0.0)) return;
    double farthest = 0.0;
    ForEachCorner(objects, [&](const Vector3d& p) {
      const Vector3d r{p.x - origin.x, p.y - origin.y, p.z - origin.z};
      farthest = std::max(farthest, std::sqrt(Dot(r, r)));
    });
    beyond_ = farthest / least + 1.0;
    return;
  }
  const double length = VectorLength(&d);
  if (!(length > 0.0)) return;
  const Vector3d u{d.x / length, d.y / length, d.z / length};
  // Every point p of an object must lie ahead of the ray's start: (p - origin) . u > 0. The
  // starts of all pane points lie in one plane across u, so one distance back serves them all.
  double nearest = 0.0, farthest = 0.0;
  ForEachCorner(objects, [&](const Vector3d& p) {
    const double along = Dot(Vector3d{p.x - origin.x, p.y - origin.y, p.z - origin.z}, u);
    nearest = std::min(nearest, along);
    farthest = std::max(farthest, along);
  });
  back_ = Vector3d{u.x * (1.0 - nearest), u.y * (1.0 - nearest), u.z * (1.0 - nearest)};
  beyond_ = (farthest + 1.0 - nearest) / length + 1.0;
}

void ShownRays::Of(Point panePoint, Vector3d* origin, Vector3d* direction) const {
  view_->GetPickRay(origin, direction, panePoint);
  *origin = Vector3d{origin->x - back_.x, origin->y - back_.y, origin->z - back_.z};
}

}  // namespace vlviews
