#include "pane/ShownRays.h"

#include <algorithm>

#include "VLArray.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"

namespace vlviews {

ShownRays::ShownRays(const VLViewTransform* view, VLArray* objects) : view_(view) {
  if (view->perspective) return;
  Vector3d origin, d;
  view->GetPickRay(&origin, &d, Point{0, 0});
  const double length = VectorLength(&d);
  if (!(length > 0.0)) return;
  const Vector3d u{d.x / length, d.y / length, d.z / length};
  // Every point p of an object must lie ahead of the ray's start: (p - origin) . u > 0. The
  // starts of all pane points lie in one plane across u, so one distance back serves them all.
  double nearest = 0.0;
  const long count = objects ? objects->GetNumItems() : 0;
  for (long i = 1; i <= count; ++i) {
    auto* o = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    double lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};
    if (o) o->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
    if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]) continue;
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3d p{(corner & 1 ? hi : lo)[0], (corner & 2 ? hi : lo)[1], (corner & 4 ? hi : lo)[2]};
      nearest = std::min(nearest, (p.x - origin.x) * u.x + (p.y - origin.y) * u.y + (p.z - origin.z) * u.z);
    }
  }
  back_ = Vector3d{u.x * (1.0 - nearest), u.y * (1.0 - nearest), u.z * (1.0 - nearest)};
}

void ShownRays::Of(Point panePoint, Vector3d* origin, Vector3d* direction) const {
  view_->GetPickRay(origin, direction, panePoint);
  *origin = Vector3d{origin->x - back_.x, origin->y - back_.y, origin->z - back_.z};
}

}  // namespace vlviews
