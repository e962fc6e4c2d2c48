// The scene's navigation: gestures dispatched by the navigation tool or the command they carry,
// and the one-shot view commands on the current camera.
#include <cmath>

#include "Q3.h"
#include "camera/D3Gesture.h"
#include "camera/D3VectorOps.h"
#include "render/D3Scene.h"

// Changes the view in answer to gestures and one-shot commands. HandleGesture picks an action by
// tool number, and the camera actions run as a lambda inside MoveCamera or directly inside
// Notifying. MoveCamera fetches the current camera, and only a lambda that returns true sets
// changed_ and has the model record a walk-through frame. GroundPointUnder moves nothing: it
// builds a ray from the scene's own preferences and meets it with a plane.
template <class F>
void D3Scene::MoveCamera(F&& move) {
  Notifying([&] {
    D3Camera camera = ViewCamera();
    if (!camera.Get() || !move(camera)) return;
    changed_ = true;
    if (model_) model_->RecordWalkThroughFrame(camera.Get());
  });
}

void D3Scene::HandleGesture(D3Gesture& gesture) {
  std::int32_t kind = 0;
  // A non-zero kind carried by the gesture overrides the tool; a kind of 0, or none, leaves the
  // choice to the tool preference.
  const bool forced = gesture.GetKind(&kind) && kind != 0;
  std::int32_t kept = 0;
  if (forced) {
    // The preference holds the gesture's kind while the gesture is handled, so code that is passed
    // this scene and asks for the tool gets the same number as the switch.
    GetPref(kD3PrefTypeLong, kD3PrefTool, &kept);
    SetPref(kD3PrefTypeLong, kD3PrefTool, &kind);
  }
  const std::int32_t tool = forced ? kind : D3AskPref<std::int32_t>(*this, kD3PrefTypeLong, kD3PrefTool);
  float pair[2] = {0, 0};
  float triple[3] = {0, 0, 0};
  switch (tool) {
    case 1:
      // Tool 1 moves the model itself, so it bypasses MoveCamera and leaves changed_ alone here.
      if (model_ && gesture.GetTriple(D3Gesture::kKindLengths, triple, *this))
        model_->Translate(TQ3Vector3D{triple[0], triple[1], triple[2]});
      break;
    case 2: case 3: case 4: case 5: case 6:
      Navigate(gesture);
      break;
    case 7:
      if (gesture.GetRawPair(pair)) SetCentreFraction(TQ3Point2D{pair[0], pair[1]});
      break;
    case 8: case 9:
      if (gesture.GetTriple(D3Gesture::kKindPan, triple, *this)) PanAndZoom(triple[0], triple[1], triple[2]);
      break;
    case 10:
      if (gesture.GetPair(D3Gesture::kKindViewFractions, pair, *this)) Pan(pair[0], pair[1]);
      break;
    case 12: FitToModel(); break;
    case 13: CentreOnModel(); break;
    case 14: CentreAtOrigin(); break;
    case 15: ZoomToFit(); break;
    default: break;
  }
  // Puts the user's tool back; a case that returned instead of breaking would leave the forced
  // tool in place.
  if (forced) SetPref(kD3PrefTypeLong, kD3PrefTool, &kept);
}

void D3Scene::Navigate(D3Gesture& gesture) {
  const D3Camera current = ViewCamera();
  // The plan and the elevations are never moved: navigation goes on from a copy of them.
  if (current.Get() && current.IsFixedView()) StoreCamera(kD3CameraAxonometric);
  // MoveCamera fetches the camera again, so the store above has to come first; current still
  // refers to the camera from before it.
  MoveCamera([&](D3Camera& camera) { return camera.Navigate(gesture, *this); });
}

void D3Scene::SetCentreFraction(const TQ3Point2D& fraction) {
  // The lambda dereferences model_, so the test has to come before MoveCamera.
  if (!model_) return;
  MoveCamera([&](D3Camera& camera) {
    camera.SetCentreFraction(fraction, *model_);
    return true;
  });
}

void D3Scene::PanAndZoom(float x, float y, float z) {
  // One Notifying spans both parts, but each non-zero part records its own walk-through frame: (3,
  // 0, 1) records one after the offset and another after the zoom.
  Notifying([&] {
    D3Camera camera = ViewCamera();
    if (!camera.Get()) return;
    if (x != 0.0f || y != 0.0f) {
      camera.Offset(TQ3Vector2D{x, y});
      changed_ = true;
      if (model_) model_->RecordWalkThroughFrame(camera.Get());
    }
    if (z != 0.0f) {
      // z is a power of two, so 1 passes a factor of 2, -1 passes 0.5, and equal steps up and down
      // cancel out.
      camera.Zoom(std::exp2(z));
      changed_ = true;
      if (model_) model_->RecordWalkThroughFrame(camera.Get());
    }
  });
}

void D3Scene::Pan(float x, float y) {
  // A pan of nothing returns before Notifying and records no frame.
  if (x == 0.0f && y == 0.0f) return;
  MoveCamera([&](D3Camera& camera) {
    camera.Offset(TQ3Vector2D{x, y});
    return true;
  });
}

void D3Scene::FitToModel() {
  if (!model_) return;
  MoveCamera([&](D3Camera& camera) {
    camera.FitToModel(*model_, true);
    return true;
  });
}

void D3Scene::CentreOnModel() {
  if (!model_) return;
  MoveCamera([&](D3Camera& camera) {
    camera.CentreOnModel(*model_);
    return true;
  });
}

void D3Scene::CentreAtOrigin() {
  MoveCamera([&](D3Camera& camera) {
    camera.CentreAtOrigin();
    return true;
  });
}

void D3Scene::ZoomToFit() {
  if (!model_) return;
  MoveCamera([&](D3Camera& camera) {
    camera.CentreOnModel(*model_);
    camera.ZoomToFit(1.0f, fitToModelBounds_, D3Camera::FitKind(fitKind_), *model_);
    return true;
  });
}

void D3Scene::ZoomToWindowRectangle(const TQ3Area& rectangle) {
  // Taken before the camera changes, because the rectangle was drawn over the view as it stands
  // now.
  const TQ3Matrix3x3 toView = GetWindowToViewArea();
  MoveCamera([&](D3Camera& camera) {
    TQ3Point2D a, b;
    Q3Point2D_Transform(&rectangle.min, &toView, &a);
    Q3Point2D_Transform(&rectangle.max, &toView, &b);
    // The mapping may flip an axis, so the corners are sorted: y values 5 and 2 become 2 to 5.
    // fmin and fmax pass over a NaN, so a corner with one gives equal sides and fails the size
    // test.
    const D3Area area(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y));
    // An empty or unmapped rectangle would leave nothing to see.
    if (!(area.Size().x > 0.0f) || !(area.Size().y > 0.0f) || !std::isfinite(area.Size().x + area.Size().y))
      return false;
    camera.SetViewAreaAndClear(area);
    return true;
  });
}

void D3Scene::CentreAtWindowPoint(const TQ3Point2D& point) {
  const TQ3Matrix3x3 toView = GetWindowToViewArea();
  MoveCamera([&](D3Camera& camera) {
    TQ3Point2D centre;
    Q3Point2D_Transform(&point, &toView, &centre);
    // Returning false leaves the camera, changed_ and the walk-through record untouched.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return false;
    camera.CentreAt(centre);
    return true;
  });
}

void D3Scene::FrameModel() {
  if (!model_) return;
  Notifying([&] {
    D3Camera camera = ViewCamera();
    // Sets changed_ only if the camera reports a change, and unlike MoveCamera records no
    // walk-through frame.
    if (camera.Get() && camera.FrameModel(*model_)) changed_ = true;
  });
}

void D3Scene::LookAtDefaultTarget() {
  Notifying([&] {
    D3Camera camera = ViewCamera();
    if (camera.Get() && camera.LookAtDefaultTarget(*this)) changed_ = true;
  });
}

float D3Scene::GetZoomRatio() const {
  const D3Camera camera = ViewCamera();
  // With no camera or no model there is nothing to compare, and the ratio is a neutral 1.
  if (!camera.Get() || !model_) return 1.0f;
  return camera.GetFitRatio(fitToModelBounds_, D3Camera::FitKind(fitKind_), *model_);
}

void D3Scene::RecordViewSize() {
  const D3Camera camera = ViewCamera();
  if (!camera.Get() || !model_) return;
  const TQ3Vector2D size = camera.GetViewArea().Size();
  model_->SetCameraFraming(camera.GetKind(), size.x, size.y);
}

bool D3Scene::GroundPointUnder(const TQ3Point2D& onWindow, float tolerance, TQ3Point3D* hit,
                               const TQ3Point3D* through) {
  // These defaults stand wherever GetPref writes nothing, as it does for the eye and the direction
  // when there is no camera.
  TQ3Vector3D up{0, 1, 0};
  TQ3Point3D origin{0, 0, 0}, eye{0, 0, 0};
  TQ3Matrix4x4 windowToWorld{};
  Q3Matrix4x4_SetIdentity(&windowToWorld);
  Boolean perspective = false;
  TQ3Vector3D direction{0, 0, -1};
  GetPref(kD3PrefTypeVector, kD3PrefUp, &up);
  GetPref(kD3PrefTypePoint, kD3PrefOrigin, &origin);
  GetPref(kD3PrefTypeMatrix, kD3PrefWindowToWorld, &windowToWorld);
  GetPref(kD3PrefTypeBoolean, kD3PrefIsPerspective, &perspective);
  GetPref(kD3PrefTypePoint, kD3PrefEyePoint, &eye);
  GetPref(kD3PrefTypeVector, kD3PrefViewDirection, &direction);
  TQ3Point3D onScreen{onWindow.x, onWindow.y, 0.0f}, onView;
  Q3Point3D_Transform(&onScreen, &windowToWorld, &onView);
  Ray3D ray;
  if (perspective) {
    // In perspective the ray runs from the eye through the point, with a direction that is not
    // normalised here; otherwise it starts at the point and takes the shared view direction.
    ray.origin = eye;
    Q3Point3D_Subtract(&onView, &eye, &ray.direction);
  } else {
    ray.origin = onView;
    ray.direction = direction;
  }
  return ray.IntersectPlane(Plane3D(through ? *through : origin, up), tolerance, hit);
}
