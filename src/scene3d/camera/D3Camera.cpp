// Scene cameras: construction and placement, the view area over the camera's frame, fitting to
// the model and moving back to frame it.
//
// Sections: area helpers; construction; kind and placement; frame and view area; fitting; moves.
#include "camera/D3Camera.h"

#include <algorithm>
#include <cmath>

#include "CViewInfo.h"
#include "VLViewTransform.h"
#include "camera/D3VectorOps.h"
#include "elements/D3CustomElements.h"
#include "model/D3Model.h"

namespace d3camera {

// Half the extent of the frame the perspective camera's centre fractions refer to: tan 65°.
constexpr float kPerspectiveFrameHalf = 2.1445069f;
// Within this angle (radians) an offset counts as parallel to the up vector.
constexpr float kParallelTolerance = 0.017453292f;
// What FrameModel takes off the perspective fit area, as a part of its larger side.
constexpr float kFrameMargin = 0.16666666666666663f;

TQ3Vector3D Minus(const TQ3Point3D& a, const TQ3Point3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TQ3Point3D Plus(const TQ3Point3D& p, const TQ3Vector3D& v, float times = 1.0f) {
  return {p.x + v.x * times, p.y + v.y * times, p.z + v.z * times};
}
bool Finite(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const TQ3Vector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

D3Area UnitSquare() { return D3Area(-1.0f, -1.0f, 1.0f, 1.0f); }

// Reads from the view when there is one, otherwise from the transform, so one of the two must be
// non-null. The result is usable only when this answers true: out is written before the check.
bool PlacementOf(const CViewInfo* view, const VLViewTransform* transform, D3Model& model, TQ3CameraPlacement* out) {
  Vector3d centre, direction, look, up;
  double distance;
  if (view) {
    centre = view->centre;
    direction = view->direction;
    distance = view->viewValues.z;
    look = view->lookPoint;
    up = view->upVector;
  } else {
    centre = transform->referencePoint;
    direction = transform->planeNormal;
    distance = transform->projectionReference.z;
    look = transform->lookPoint;
    up = transform->upVector;
  }
  const auto toWorld = D3AskPref<TQ3Matrix4x4>(model, kD3PrefTypeMatrix, kD3PrefDocumentToWorld);
  // The eye is worked out in double and narrowed to float only once the sum is done, which keeps
  // the precision of large document coordinates.
  const TQ3Point3D eye{float(centre.x + direction.x * distance), float(centre.y + direction.y * distance),
                       float(centre.z + direction.z * distance)};
  const TQ3Point3D target{float(look.x), float(look.y), float(look.z)};
  const TQ3Vector3D upVector{float(up.x), float(up.y), float(up.z)};
  Q3Point3D_Transform(&eye, &toWorld, &out->cameraLocation);
  Q3Point3D_Transform(&target, &toWorld, &out->pointOfInterest);
  // A vector takes the matrix's rotation and scale but not its translation, unlike the two points
  // above.
  Q3Vector3D_Transform(&upVector, &toWorld, &out->upVector);
  return D3IsSoundPlacement(*out);
}

}  // namespace d3camera

using namespace d3camera;

// ---- Area helpers ----

TQ3Matrix3x3 AreaToAreaMatrix(const D3Area& from, const D3Area& to) {
  // Works in row-vector order: move the source corner to zero, scale to a unit square, scale to
  // the target size, move to the target corner. From 0..4 to -1..1, x = 3 becomes 0.75, then 1.5,
  // then 0.5. The source needs width and height, because both are divisors.
  const TQ3Vector2D fromSize = from.Size();
  const TQ3Vector2D toSize = to.Size();
  TQ3Matrix3x3 a, b, result;
  Q3Matrix3x3_SetTranslate(&result, -from.min.x, -from.min.y);
  Q3Matrix3x3_SetScale(&a, 1.0f / fromSize.x, 1.0f / fromSize.y);
  Q3Matrix3x3_Multiply(&result, &a, &result);
  Q3Matrix3x3_SetScale(&a, toSize.x, toSize.y);
  Q3Matrix3x3_Multiply(&result, &a, &result);
  Q3Matrix3x3_SetTranslate(&b, to.min.x, to.min.y);
  Q3Matrix3x3_Multiply(&result, &b, &result);
  return result;
}

// Changes one side only: an area too narrow for the aspect is widened, one too wide is heightened.
// An area of 2 by 1 becomes 4 by 1 for aspect 4 and 2 by 2 for aspect 1. Only the anchor bits of
// the changed direction are passed on.
void FitAreaToAspect(D3Area* area, float aspect, unsigned anchor) {
  const TQ3Vector2D size = area->Size();
  // Written as a negated comparison so that a NaN aspect is refused too; the area then stays as it
  // was.
  if (!(aspect > 0.0f) || !std::isfinite(aspect) || size.x < 0.0f || size.y < 0.0f) return;
  if (size.y == 0.0f || size.x / size.y <= aspect)
    area->Resize(size.y * aspect, size.y, anchor & 3u);
  else
    area->Resize(size.x, size.x / aspect, anchor & 12u);
}

// The native kind is the index into the table. Outside 0 to 6 the answer is -1, which the
// placement constructor refuses, leaving an empty camera.
std::int32_t D3CameraKindOfNativeView(std::int32_t nativeKind) {
  static constexpr std::int32_t kKinds[] = {kD3CameraPerspective, kD3CameraPlan, kD3CameraNorth, kD3CameraSouth,
                                            kD3CameraEast,        kD3CameraWest, kD3CameraAxonometric};
  return nativeKind >= 0 && nativeKind < 7 ? kKinds[nativeKind] : -1;
}

bool D3IsSoundPlacement(const TQ3CameraPlacement& p) {
  if (!Finite(p.cameraLocation) || !Finite(p.pointOfInterest) || !Finite(p.upVector)) return false;
  const TQ3Vector3D direction = Minus(p.pointOfInterest, p.cameraLocation);
  const float length = std::sqrt(Dot(direction, direction));
  const float upLength = std::sqrt(Dot(p.upVector, p.upVector));
  // Finite coordinates can still overflow when squared, so the lengths are checked again.
  if (!(length > 0.0f) || !(upLength > 0.0f) || !std::isfinite(length) || !std::isfinite(upLength)) return false;
  // The up vector's part across the view direction must be there to build the view's axes.
  const TQ3Vector3D across = Cross(direction, p.upVector);
  // Both lengths are on the right-hand side, so the test is on the sine of the angle and does not
  // depend on the scene's scale.
  return std::sqrt(Dot(across, across)) > 1e-6f * length * upLength;
}

// ---- Construction ----

D3Camera::D3Camera(std::int32_t kind, const TQ3Point3D& location, const TQ3Point3D& target, const TQ3Vector3D& up,
                   float aspect)
    : D3Camera() {
  const TQ3CameraPlacement placement{location, target, up};
  // A bad kind or placement leaves the handle empty; callers test Get() to find out.
  if (kind < 0 || kind >= kD3CameraKindCount || !D3IsSoundPlacement(placement)) return;
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
  // The view port starts at the top left corner (-1, 1) and carries the aspect in its width. With
  // aspect 1.5 it spans x from -1 to 2 and y from -1 to 1, so GetViewArea answers an area of 3 by
  // 2.
  TQ3CameraData data{placement, {}, {{-1.0f, 1.0f}, 2.0f * aspect, 2.0f}};
  if (kind == kD3CameraPerspective) {
    data.range = {1.0f, 10000.0f};
    const TQ3ViewPlaneCameraData viewPlane{data, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    Replace(Q3ViewPlaneCamera_New(&viewPlane));
  } else {
    data.range = {-5000.0f, 5000.0f};
    const TQ3OrthographicCameraData orthographic{data, -1.0f, 1.0f, 1.0f, -1.0f};
    Replace(Q3OrthographicCamera_New(&orthographic));
  }
  // Must follow Replace, which sets the handle's class from the object.
  class_ = D3HandleClass::Camera;
  SetKind(kind);
}

D3Camera& D3Camera::operator=(D3Camera&& other) noexcept {
  // Replace re-types the handle from the object; a camera handle stays a camera handle.
  if (this != &other) Replace(other.Detach());
  class_ = D3HandleClass::Camera;
  return *this;
}

// Chooses a placement from the model's preferences, builds the camera, then fits its view area and
// its distance to the model. The camera stays empty when the kind or the placement is refused.
D3Camera::D3Camera(std::int32_t kind, D3Model& model, float aspect) : D3Camera() {
  if (kind < 0 || kind >= kD3CameraKindCount) return;
  const auto origin = D3AskPref<TQ3Point3D>(model, kD3PrefTypePoint, kD3PrefOrigin);
  const auto up = D3AskPref<TQ3Vector3D>(model, kD3PrefTypeVector, kD3PrefUp);
  TQ3Point3D location = origin;
  TQ3Point3D target = origin;
  TQ3Vector3D upVector = up;
  switch (kind) {
    case kD3CameraPerspective:
    case kD3CameraAxonometric:
      location = D3AskPref<TQ3Point3D>(model, kD3PrefTypePoint, kD3PrefDefaultEyePoint);
      target = D3AskPref<TQ3Point3D>(model, kD3PrefTypePoint, kD3PrefDefaultTarget);
      break;
    case kD3CameraPlan:
      location = Plus(origin, up);
      // A plan looks along the up direction, so up itself cannot serve as the up vector: the
      // placement would be refused as parallel. North takes its place.
      upVector = D3AskPref<TQ3Vector3D>(model, kD3PrefTypeVector, kD3PrefNorth);
      break;
    default: {
      // Indexed by the distance from kD3CameraEast, so the four side kinds must be numbered
      // consecutively in this order.
      static constexpr TD3Pref kSides[] = {kD3PrefEast, kD3PrefWest, kD3PrefNorth, kD3PrefSouth};
      location = Plus(origin, D3AskPref<TQ3Vector3D>(model, kD3PrefTypeVector, kSides[kind - kD3CameraEast]));
      break;
    }
  }
  D3Camera made(kind, location, target, upVector, aspect);
  if (!made.Get()) return;
  *this = std::move(made);
  // Fitting keeps the requested aspect, and FrameModel then reads that aspect from the view area
  // to work out the distance.
  FitToModel(model, true);
  FrameModel(model);
  // Has to come last: fitting and framing both clear the view number.
  if (kind == kD3CameraPerspective) SetViewNumber(0);
}

D3Camera::D3Camera(const CViewInfo& view, D3Model& model) : D3Camera() {
  TQ3CameraPlacement placement;
  if (!PlacementOf(&view, nullptr, model, &placement)) return;
  *this = D3Camera(D3CameraKindOfNativeView(view.viewType), placement.cameraLocation, placement.pointOfInterest,
                   placement.upVector, 1.0f);
  // The aspect of 1 given above is only a placeholder, since this fit replaces the whole view area
  // without keeping it.
  if (Get()) FitToModel(model, false);
}

D3Camera::D3Camera(const VLViewTransform& transform, D3Model& model) : D3Camera() {
  TQ3CameraPlacement placement;
  if (!PlacementOf(nullptr, &transform, model, &placement)) return;
  *this = D3Camera(D3CameraKindOfNativeView(transform.viewKind), placement.cameraLocation,
                   placement.pointOfInterest, placement.upVector, 1.0f);
  if (!Get()) return;
  // x0 and x1 are fractions of the window from its left edge, y0 and y1 from its top edge
  // downward. With u from -2 to 2 and x0 = 0.25 the left edge is -1; with v from -1 to 1 and y1 =
  // 0.5 the bottom edge is 0.
  const double width = transform.umax - transform.umin;
  const double height = transform.vmax - transform.vmin;
  double divisor = 1.0;
  // Perspective view areas are measured at distance 1 from the eye, as GetFrame gives them, so a
  // window edge at 20 seen from distance 10 becomes 2.
  if (transform.perspective) divisor = transform.projectionReference.z;  // the eye distance
  if (!(std::abs(divisor) > 0.0) || !std::isfinite(divisor)) divisor = 1.0;
  const D3Area area(float((transform.umin + width * transform.x0) / divisor),
                    float((transform.vmax - height * transform.y1) / divisor),
                    float((transform.umin + width * transform.x1) / divisor),
                    float((transform.vmax - height * transform.y0) / divisor));
  // A transform without a window leaves the camera's own view area.
  if (area.Size().x > 0.0f && area.Size().y > 0.0f) SetViewAreaAndClear(area);
}

// ---- Kind and placement ----

std::int32_t D3Camera::GetKind() const {
  std::int32_t kind = -1;
  // A kind read from a file may hold anything: only 0-6 count, the rest as if absent.
  if (Get() && D3CameraKindElement::Type() != 0 &&
      Q3Shape_GetElement(Get(), D3CameraKindElement::Type(), &kind) == kQ3Success && kind >= 0 &&
      kind < kD3CameraKindCount)
    return kind;
  // Without a usable kind element the camera's type decides, so an orthographic camera then counts
  // as axonometric, whichever way it looks.
  switch (Get() ? Q3Camera_GetType(Get()) : 0) {
    case kQ3CameraTypeOrthographic: return kD3CameraAxonometric;
    case kQ3CameraTypeViewAngleAspect:
    case kQ3CameraTypeViewPlane: return kD3CameraPerspective;
    default: return -1;
  }
}

// Does nothing for an empty camera or while the element has no type; GetKind then falls back on
// the camera's type.
void D3Camera::SetKind(std::int32_t kind) {
  if (Get() && D3CameraKindElement::Type() != 0) Q3Shape_AddElement(Get(), D3CameraKindElement::Type(), &kind);
}

D3Camera::ViewClass D3Camera::GetViewClass(D3Consultant& consultant) const {
  if (IsPerspective()) return kClassPerspective;
  if (IsElevation()) return kClassElevation;
  if (IsPlan()) return kClassDown;
  const TQ3CameraPlacement placement = GetPlacement();
  const auto up = D3AskPref<TQ3Vector3D>(consultant, kD3PrefTypeVector, kD3PrefUp);
  // Only the direction of view counts here. A target 5 above the camera gives a positive product
  // and the up class; a level view gives 0 and falls to the down class.
  return Dot(Minus(placement.pointOfInterest, placement.cameraLocation), up) > 0.0f ? kClassUp : kClassDown;
}

TQ3CameraPlacement D3Camera::GetPlacement() const {
  // Zeroed so that an empty camera answers a placement that D3IsSoundPlacement refuses, its eye
  // and target being the same point.
  TQ3CameraPlacement placement{};
  if (Get()) Q3Camera_GetPlacement(Get(), &placement);
  return placement;
}

// The caller must already have checked that the camera exists and the placement is sound.
void D3Camera::SetPlacementUnchecked(const TQ3CameraPlacement& placement) {
  Q3Camera_SetPlacement(Get(), &placement);
  ClearViewNumber();
}

bool D3Camera::SetPlacement(const TQ3CameraPlacement& placement) {
  if (!Get() || !D3IsSoundPlacement(placement)) return false;
  SetPlacementUnchecked(placement);
  return true;
}

// Keeps the target and up vector, so a location on the target, or in line with it along the up
// vector, is refused and the camera stays put.
bool D3Camera::SetLocation(const TQ3Point3D& location) {
  TQ3CameraPlacement placement = GetPlacement();
  placement.cameraLocation = location;
  return SetPlacement(placement);
}

std::int16_t D3Camera::GetViewNumber() const { return D3GetViewNumber(Get()); }

void D3Camera::SetViewNumber(std::int16_t number) { D3SetViewNumber(Get(), number); }

TQ3Matrix4x4 D3Camera::WorldToView() const {
  TQ3Matrix4x4 matrix;
  Q3Matrix4x4_SetIdentity(&matrix);
  if (Get()) Q3Camera_GetWorldToView(Get(), &matrix);
  return matrix;
}

// ---- Frame and view area ----

bool D3Camera::GetFrame(D3Area* frame) const {
  switch (Get() ? Q3Camera_GetType(Get()) : 0) {
    case kQ3CameraTypeOrthographic: {
      TQ3OrthographicCameraData data;
      if (Q3OrthographicCamera_GetData(Get(), &data) != kQ3Success) return false;
      *frame = D3Area(data.left, data.bottom, data.right, data.top);
      return true;
    }
    case kQ3CameraTypeViewAngleAspect: {
      TQ3ViewAngleAspectCameraData data;
      if (Q3ViewAngleAspectCamera_GetData(Get(), &data) != kQ3Success) return false;
      // As the renderer spans it: the field of view across the smaller dimension.
      const float t = std::tan(data.fov * 0.5f);
      const float aspect = data.aspectRatioXToY > 0.0f ? data.aspectRatioXToY : 1.0f;
      // The smaller dimension gets the tangent itself. With a field of view of 90 degrees, t is 1:
      // aspect 2 gives half sizes 2 by 1, aspect 0.5 gives 1 by 2.
      const float halfWidth = aspect >= 1.0f ? t * aspect : t;
      const float halfHeight = aspect >= 1.0f ? t : t / aspect;
      *frame = D3Area(-halfWidth, -halfHeight, halfWidth, halfHeight);
      return true;
    }
    case kQ3CameraTypeViewPlane: {
      TQ3ViewPlaneCameraData data;
      if (Q3ViewPlaneCamera_GetData(Get(), &data) != kQ3Success || data.viewPlane == 0.0f) return false;
      // Dividing by the plane's distance brings the frame to distance 1, so cameras with different
      // view planes can be compared. A centre of 1 and half width of 2 at distance 4 give -0.25 to
      // 0.75.
      const float d = data.viewPlane;
      *frame = D3Area((data.centerXOnViewPlane - data.halfWidthAtViewPlane) / d,
                      (data.centerYOnViewPlane - data.halfHeightAtViewPlane) / d,
                      (data.centerXOnViewPlane + data.halfWidthAtViewPlane) / d,
                      (data.centerYOnViewPlane + data.halfHeightAtViewPlane) / d);
      return true;
    }
    default: return false;
  }
}

D3Area D3Camera::GetViewArea() const {
  D3Area frame;
  TQ3CameraViewPort port;
  if (!GetFrame(&frame) || Q3Camera_GetViewPort(Get(), &port) != kQ3Success) return D3Area();
  // The port's origin is its top left corner, so the bottom edge is the origin less the height.
  D3Area area(port.origin.x, port.origin.y - port.height, port.origin.x + port.width, port.origin.y);
  area.Transform(AreaToAreaMatrix(UnitSquare(), frame));
  return area;
}

// The inverse of GetViewArea: maps the area from the frame to the unit square and stores it as the
// view port. An area larger than the frame is accepted and gives a port larger than 2. The view
// number is left alone.
void D3Camera::SetViewArea(const D3Area& area) {
  D3Area frame;
  if (!GetFrame(&frame) || !(frame.Size().x > 0.0f) || !(frame.Size().y > 0.0f)) return;
  D3Area unit = area;
  unit.Transform(AreaToAreaMatrix(frame, UnitSquare()));
  const TQ3CameraViewPort port{{unit.min.x, unit.max.y}, unit.max.x - unit.min.x, unit.max.y - unit.min.y};
  // An area without width or height would leave the renderer nothing to scale by.
  if (!(port.width > 0.0f) || !(port.height > 0.0f) || !std::isfinite(port.width) || !std::isfinite(port.height))
    return;
  Q3Camera_SetViewPort(Get(), &port);
}

// The number is cleared whether or not SetViewArea accepted the area.
void D3Camera::SetViewAreaAndClear(const D3Area& area) {
  SetViewArea(area);
  ClearViewNumber();
}

void D3Camera::Scale(float xFactor, float yFactor) {
  D3Area area = GetViewArea();
  area.Scale(xFactor, yFactor);
  SetViewAreaAndClear(area);
}

// One side grows about the centre, so nothing already in the picture is cut off.
void D3Camera::FitAspect(float aspect) {
  D3Area area = GetViewArea();
  FitAreaToAspect(&area, aspect, D3Area::kAnchorCentre);
  SetViewAreaAndClear(area);
}

// A factor of 2 halves the view area, which shows the model twice as large. Zero, negative, NaN
// and infinite factors are ignored.
void D3Camera::Zoom(float factor) {
  if (!(factor > 0.0f) || !std::isfinite(factor)) return;
  Scale(1.0f / factor, 1.0f / factor);
}

void D3Camera::Offset(const TQ3Vector2D& by) {
  D3Area area = GetViewArea();
  area.Offset(by);
  SetViewAreaAndClear(area);
}

void D3Camera::CentreAt(const TQ3Point2D& point) {
  D3Area area = GetViewArea();
  area.CentreOn(point);
  SetViewAreaAndClear(area);
}

void D3Camera::CentreOnModel(D3Model& model) { CentreAt(GetFitArea(model).Centre()); }

// ---- Fitting ----

TQ3BoundingBox D3Camera::GetModelViewBounds(D3Model& model) const {
  // Takes the model's box into view coordinates, where the camera sits at the origin looking along
  // negative z, so max.z is the side nearest the viewer. In an oblique view the result can be
  // larger than the model itself.
  const TQ3BoundingBox bounds = model.GetBounds();
  const auto modelToWorld = D3AskPref<TQ3Matrix4x4>(model, kD3PrefTypeMatrix, kD3PrefModelToWorld);
  const TQ3Matrix4x4 worldToView = WorldToView();
  TQ3Matrix4x4 toView;
  Q3Matrix4x4_Multiply(&modelToWorld, &worldToView, &toView);
  // The box's eight corners bound it under any affine map.
  TQ3Point3D corners[8];
  // The three bits of i choose max or min for x, y and z: i = 5 is max x, min y, max z.
  for (int i = 0; i < 8; ++i)
    corners[i] = {(i & 1) ? bounds.max.x : bounds.min.x, (i & 2) ? bounds.max.y : bounds.min.y,
                  (i & 4) ? bounds.max.z : bounds.min.z};
  Q3Point3D_To3DTransformArray(corners, &toView, corners, 8, sizeof(TQ3Point3D), sizeof(TQ3Point3D));
  TQ3BoundingBox box;
  Q3BoundingBox_SetFromPoints3D(&box, corners, 8, sizeof(TQ3Point3D));
  return box;
}

D3Area D3Camera::GetFitArea(D3Model& model) const {
  D3Area area;
  if (IsPerspective()) {
    const auto width = D3AskPref<float>(model, kD3PrefTypeFloat, kD3PrefPerspectiveViewWidth);
    const auto height = D3AskPref<float>(model, kD3PrefTypeFloat, kD3PrefPerspectiveViewHeight);
    area.SetSize(width, height, D3Area::kAnchorCentre);
    return area;
  }
  const TQ3BoundingBox box = GetModelViewBounds(model);
  area = D3Area::FromBoundingBox(box);
  TQ3Vector2D size = area.Size();
  // Every elevation is as wide as the model is deep, so that the four share one scale.
  const float depth = box.max.z - box.min.z;
  // For a model 20 wide and 12 deep seen from the north, the east view is 12 wide and 20 deep;
  // widening it to 20 gives both the same width.
  if (IsElevation() && size.x < depth) area.Resize(depth, size.y, D3Area::kAnchorHCentre);
  size = area.Size();
  // A tenth of the larger side is added to both, so 20 by 10 becomes 22 by 12 with an equal border
  // all round.
  const float margin = 0.1f * std::max(size.x, size.y);
  area.Resize(size.x + margin, size.y + margin, D3Area::kAnchorCentre);
  return area;
}

void D3Camera::FitToModel(D3Model& model, bool keepAspect) {
  D3Area fit = GetFitArea(model);
  if (keepAspect) {
    // An elevation grows upward from its bottom edge, so that the ground line stays.
    const unsigned anchor = IsElevation() ? D3Area::kAnchorHCentre | D3Area::kAnchorTop : D3Area::kAnchorCentre;
    // The current view area supplies the aspect, so it has to be read before the new area replaces
    // it below.
    FitAreaToAspect(&fit, GetViewArea().AspectRatio(), anchor);
  }
  SetViewAreaAndClear(fit);
}

// Answers the model's size over the view area's. A model of 10 by 5 in an area of 20 by 20 gives
// 0.5 for width and 0.25 for height. The answer 0 means that there is no usable ratio.
float D3Camera::GetFitRatio(bool useModelBounds, FitKind fitKind, D3Model& model) const {
  const TQ3Vector2D size = GetViewArea().Size();
  float mw = 0.0f;
  float mh = 0.0f;
  if (useModelBounds && !IsPerspective()) {
    const TQ3Vector2D extent = D3Area::FromBoundingBox(GetModelViewBounds(model)).Size();
    mw = extent.x;
    mh = extent.y;
  } else {
    model.GetCameraFraming(GetKind(), &mw, &mh);
  }
  const float w = size.x;
  const float h = size.y;
  float ratio = 0.0f;
  switch (fitKind) {
    case kFitSmaller: ratio = std::min(mw, mh) / std::min(w, h); break;
    case kFitLarger: ratio = std::max(mw, mh) / std::max(w, h); break;
    case kFitWidth: ratio = mw / w; break;
    case kFitHeight: ratio = mh / h; break;
    case kFitDiagonal: ratio = std::sqrt((mw * mw + mh * mh) / (w * w + h * h)); break;
  }
  // An area without size has no ratio to the model.
  return std::isfinite(ratio) ? ratio : 0.0f;
}

void D3Camera::ZoomToFit(float scale, bool useModelBounds, FitKind fitKind, D3Model& model) {
  const float ratio = GetFitRatio(useModelBounds, fitKind, model);
  // A ratio of 0.5 with scale 1 zooms by 2, so an area 20 wide shrinks to the model's 10. Without
  // a ratio the view stays as it is.
  if (ratio > 0.0f) Zoom(scale / ratio);
}

// The reference for the centre fractions: a fixed square for perspective, whatever the model's
// size, and the model's bounds in the view for the other kinds.
D3Area D3Camera::ModelFrame(D3Model& model) const {
  if (IsPerspective())
    return D3Area(-kPerspectiveFrameHalf, -kPerspectiveFrameHalf, kPerspectiveFrameHalf, kPerspectiveFrameHalf);
  return D3Area::FromBoundingBox(GetModelViewBounds(model));
}

TQ3Point2D D3Camera::GetCentreFraction(D3Model& model) const {
  const D3Area frame = ModelFrame(model);
  const TQ3Vector2D size = frame.Size();
  const TQ3Point2D centre = GetViewArea().Centre();
  // For a frame from -10 to 10 and a centre at 5 the fraction is 0.75. A frame without extent
  // answers the middle, which avoids dividing by zero.
  return {size.x > 0.0f ? (centre.x - frame.min.x) / size.x : 0.5f,
          size.y > 0.0f ? (centre.y - frame.min.y) / size.y : 0.5f};
}

void D3Camera::SetCentreFraction(const TQ3Point2D& fraction, D3Model& model) {
  const D3Area frame = ModelFrame(model);
  const TQ3Vector2D size = frame.Size();
  D3Area area = GetViewArea();
  // Undoes GetCentreFraction: -10 + 0.75 * 20 is 5 again. The area moves but keeps its size.
  area.CentreOn({frame.min.x + fraction.x * size.x, frame.min.y + fraction.y * size.y});
  SetViewAreaAndClear(area);
}

// ---- Moves ----

bool D3Camera::FrameModel(D3Model& model) {
  // Moves the camera along its own line of sight until the model fits, keeping the target, up
  // vector and view area. When it answers false, nothing has changed.
  const TQ3CameraPlacement placement = GetPlacement();
  if (!Get() || !D3IsSoundPlacement(placement)) return false;
  const TQ3Matrix4x4 worldToView = WorldToView();
  float retreat;
  if (IsPerspective()) {
    D3Area fit = GetFitArea(model);
    FitAreaToAspect(&fit, GetViewArea().AspectRatio(), D3Area::kAnchorCentre);
    TQ3Vector2D size = fit.Size();
    // Narrowing the sides leaves a border round the model: a fit of 3 by 3 loses 0.5 and gives fx
    // = fy = 1.25.
    const float margin = kFrameMargin * std::max(size.x, size.y);
    fit.Resize(size.x - margin, size.y - margin, D3Area::kAnchorCentre);
    const float fx = fit.max.x;
    const float fy = fit.max.y;
    if (!(fx > 0.0f) || !(fy > 0.0f)) return false;
    // Under (s·x / fx + z, s·y / fy + z, z) a view point lies inside the frustum's sides exactly
    // when both results are at most 0; their maximum is how far the camera must back off.
    retreat = -INFINITY;
    // The factor 1 tests the right and top sides, -1 the left and bottom. With fx = 1.25, a point
    // at x = 5, z = -2 gives 5 / 1.25 - 2 = 2: moved back by 2, the camera is 4 away, where the
    // half width is exactly 5.
    for (const float s : {1.0f, -1.0f}) {
      TQ3Matrix4x4 sides;
      Q3Matrix4x4_SetIdentity(&sides);
      sides.value[0][0] = s / fx;
      sides.value[1][1] = s / fy;
      sides.value[2][0] = 1.0f;
      sides.value[2][1] = 1.0f;
      TQ3Matrix4x4 matrix;
      Q3Matrix4x4_Multiply(&worldToView, &sides, &matrix);
      TQ3BoundingBox box;
      if (model.ComputeBounds(matrix, &box) != kQ3Success) return false;
      retreat = std::max(retreat, std::max(box.max.x, box.max.y));
    }
  } else {
    // Distance does not change the size in a parallel view, so the camera only has to stand level
    // with the model's nearest point.
    retreat = GetModelViewBounds(model).max.z;
  }
  TQ3Point3D target;
  Q3Point3D_Transform(&placement.pointOfInterest, &worldToView, &target);
  const auto minimum = D3AskPref<float>(model, kD3PrefTypeFloat, kD3PrefMinimumTargetDistance);
  // A negative retreat moves the camera forward, and this limits it. With the target at z = -10
  // and a minimum of 2, the camera may advance 8 at most.
  retreat = std::max(retreat, target.z + minimum);
  TQ3Matrix4x4 viewToWorld;
  Q3Matrix4x4_Invert(&worldToView, &viewToWorld);
  TQ3CameraPlacement moved = placement;
  // With x and y at 0, the new location stays on the line of sight.
  const TQ3Point3D back{0.0f, 0.0f, retreat};
  Q3Point3D_Transform(&back, &viewToWorld, &moved.cameraLocation);
  if (!D3IsSoundPlacement(moved)) return false;
  SetPlacementUnchecked(moved);
  return true;
}

// Turns the camera to the model's default target, moving it only when it stands too close or looks
// nearly straight up or down. Answers false when there was nothing to do or the new placement is
// refused.
bool D3Camera::LookAtDefaultTarget(D3Consultant& consultant) {
  if (!Get() || IsFixedView()) return false;
  const auto target = D3AskPref<TQ3Point3D>(consultant, kD3PrefTypePoint, kD3PrefDefaultTarget);
  TQ3CameraPlacement placement = GetPlacement();
  // A reference into placement, so the comparison has to be done before the target is overwritten
  // below.
  const TQ3Point3D& poi = placement.pointOfInterest;
  if (poi.x == target.x && poi.y == target.y && poi.z == target.z) return false;
  const auto up = D3AskPref<TQ3Vector3D>(consultant, kD3PrefTypeVector, kD3PrefUp);
  const auto minimum = D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefMinimumTargetDistance);
  const TQ3Vector3D offset = Minus(placement.cameraLocation, target);
  const float length2 = Dot(offset, offset);
  placement.pointOfInterest = target;
  placement.upVector = up;
  if (std::sqrt(length2) < minimum) {
    const auto direction = D3AskPref<TQ3Vector3D>(consultant, kD3PrefTypeVector, kD3PrefDefaultViewDirection);
    // Too close to the target, the old location gives no dependable direction, so the default view
    // direction is used instead.
    placement.cameraLocation = Plus(target, direction, minimum);
  } else {
    const TQ3Vector3D across = Cross(offset, up);
    const float up2 = Dot(up, up);
    // Compares squares, which saves the roots: the squared cross product is length2 * up2 times
    // the squared sine. An offset of (0.1, 0, 10) with up (0, 0, 1) gives 0.01 against about 0.03,
    // and counts as vertical.
    if (Dot(across, across) <= kParallelTolerance * kParallelTolerance * length2 * up2) {
      // Looking straight down or up: north becomes the top of the picture, and the camera stands
      // on the vertical through the target at m times its old height.
      placement.upVector = D3AskPref<TQ3Vector3D>(consultant, kD3PrefTypeVector, kD3PrefNorth);
      // The height is signed, in multiples of the up vector: negative below the target, so a
      // camera looking up stays underneath.
      const float height = up2 > 0.0f ? Dot(offset, up) / up2 : 0.0f;
      placement.cameraLocation = Plus(target, up, minimum * height);
    }
  }
  return SetPlacement(placement);
}
