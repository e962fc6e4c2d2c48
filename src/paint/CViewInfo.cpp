/*
 * Keeps the state of a saved camera: copying it in two ways, bulk and indexed access to its five
 * vectors, and placing a walkthrough step between two views. The methods work straight on the
 * public fields, and the eye is never stored but derived from the centre, the direction and the
 * view values. Interpolate reads this view's own stepIndex, so that must be set before the call;
 * the rest of the camera is then rebuilt from the two views passed in.
 */
#include "CViewInfo.h"

#include <cmath>
#include <new>

#include "ViewConventions.h"
#include "internal/ViewMath.h"

using namespace vlviews;

// The base is default-constructed rather than copied. A field added to the class must be added to
// this list as well, or clones silently lose it.
CViewInfo::CViewInfo(const CViewInfo& other)
    : CCollaborator(),
      lookPoint(other.lookPoint),
      centre(other.centre),
      upVector(other.upVector),
      viewValues(other.viewValues),
      direction(other.direction),
      viewType(other.viewType),
      menuNumber(other.menuNumber),
      stepIndex(other.stepIndex),
      zoom(other.zoom),
      name(other.name),
      scriptView(other.scriptView),
      interpolated(other.interpolated),
      markedForRemoval(other.markedForRemoval),
      announced(other.announced),
      current(other.current),
      viewNumber(other.viewNumber) {}

CViewInfo* CViewInfo::Clone() const { return new (std::nothrow) CViewInfo(*this); }

// Starts from an empty view, so a field not assigned here keeps its default instead of the
// source's value.
CViewInfo* CViewInfo::Duplicate() const {
  auto* copy = new (std::nothrow) CViewInfo;
  if (!copy) return nullptr;
  copy->lookPoint = lookPoint;
  copy->centre = centre;
  copy->upVector = upVector;
  copy->viewValues = viewValues;
  copy->direction = direction;
  copy->viewType = viewType;
  copy->zoom = zoom;
  copy->scriptView = scriptView;
  copy->name = name;
  copy->menuNumber = -1;
  return copy;
}

// Name, view number, step and announced flag are left alone, so a reused view keeps them. The
// pointers are not checked and must all be valid.
void CViewInfo::Set(const Vector3d* look, const Vector3d* reference, const Vector3d* up, const Vector3d* values,
                    const Vector3d* normal, SInt16 type, double halfSize) {
  lookPoint = *look;
  centre = *reference;
  upVector = *up;
  viewValues = *values;
  direction = *normal;
  viewType = type;
  zoom = halfSize;
  menuNumber = -1;
  scriptView = 1;
  interpolated = 0;
  markedForRemoval = 0;
  current = 0;
}

void CViewInfo::Get(Vector3d* look, Vector3d* reference, Vector3d* up, Vector3d* values, Vector3d* normal,
                    SInt16* type, double* halfSize) const {
  *look = lookPoint;
  *reference = centre;
  *up = upVector;
  *values = viewValues;
  *normal = direction;
  *type = viewType;
  *halfSize = zoom;
}

void CViewInfo::SetViewType(SInt16 type) {
  // A type outside the table would be written as no name, which no reader takes back.
  if (type >= 0 && type < kViewKindCount) viewType = type;
}

void CViewInfo::GetName(StringPtr out) const {
  // Element 0 is the length byte, hence the inclusive bound: a 3-character name copies 4 bytes,
  // and no terminator is added. The buffer must hold up to 256 bytes.
  for (int i = 0; i <= name.Length(); ++i) out[i] = name.s[i];
}

namespace {

Vector3d* VectorOf(CViewInfo& view, SInt16 index) {
  switch (index) {
    case CViewInfo::kLookPoint: return &view.lookPoint;
    case CViewInfo::kCentre: return &view.centre;
    case CViewInfo::kUpVector: return &view.upVector;
    case CViewInfo::kViewValues: return &view.viewValues;
    case CViewInfo::kDirection: return &view.direction;
    default: return nullptr;
  }
}

}  // namespace

void CViewInfo::SetVector(SInt16 index, double x, double y, double z) {
  if (Vector3d* v = VectorOf(*this, index)) *v = Vector3d{x, y, z};
}

void CViewInfo::GetVector(SInt16 index, double* x, double* y, double* z) const {
  // The cast lets one index switch serve both accessors; nothing is written through the pointer.
  const Vector3d* v = VectorOf(const_cast<CViewInfo&>(*this), index);
  if (!v) return;
  *x = v->x;
  *y = v->y;
  *z = v->z;
}

Vector3d CViewInfo::GetEyePoint() const { return Plus(centre, Scaled(direction, viewValues.z)); }

// ---- Walkthroughs ----

void CViewInfo::Interpolate(const CViewInfo* from, const CViewInfo* to, double count) {
  if (!from || !to) return;
  // With a count of 3, steps 1, 2 and 3 give 0.25, 0.5 and 0.75, so no step lands on either end
  // view.
  const double t = double(stepIndex) / (count + 1.0);
  centre = Plus(from->centre, Scaled(Minus(to->centre, from->centre), t));
  lookPoint = Plus(from->lookPoint, Scaled(Minus(to->lookPoint, from->lookPoint), t));
  // The eye lies on the line through the look point and the centre. A view whose eye is nearer
  // its look point than the viewing distance has its centre beyond the look point, so the line
  // alone would turn the camera round: it keeps looking the way the two views look.
  const Vector3d along = Plus(from->direction, Scaled(Minus(to->direction, from->direction), t));
  Vector3d line = Unit(Minus(centre, lookPoint));
  // When the interpolated centre and look point coincide there is no line to follow, so the
  // blended directions supply one.
  if (IsZero(line)) line = Unit(along);
  direction = Dot(line, along) < 0.0 ? Scaled(line, -1.0) : line;
  upVector = from->upVector;
  viewValues = from->viewValues;
  scriptView = from->scriptView;
  viewType = from->viewType;
  zoom = from->zoom;
  markedForRemoval = 0;
}

Boolean CViewInfo::Equals(const CViewInfo* other) const {
  // The comparison is exact, with no tolerance. Up vector, view values, type and zoom take no
  // part, so views differing only in those count as equal.
  return other && PStrEqual(name, other->name) && centre == other->centre && direction == other->direction &&
         lookPoint == other->lookPoint;
}
