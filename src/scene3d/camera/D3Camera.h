// Scene cameras: the handle on a scene library camera with what the program knows about its seven
// kinds (perspective, axonometric, plan and four elevations): how each is placed from the model's
// preferences, made from a native saved view or view transform, how its view area (the part of
// its frame its view port selects) is read, panned, zoomed and fitted to the model, and how it is
// moved back to bring the whole model into sight.
//
// A camera's placement must be sound before anything divides by it: the location apart from the
// point of interest, the up vector not along the view direction, everything finite. Constructors
// given an unsound placement leave the handle empty; operations that would apply one (SetLocation,
// FrameModel, LookAtDefaultTarget) answer false and leave the camera as it was.
//
// Every operation that moves or re-frames the camera clears its saved-view number (-1).
#pragma once

#include <cstdint>

#include "D3Consultant.h"
#include "D3Object.h"
#include "model/D3Area.h"

class CViewInfo;
class D3Gesture;
class D3Model;
class VLViewTransform;

// Asks `consultant` the question and answers `value` as the consultant left it.
template <class T>
T D3AskPref(D3Consultant& consultant, TD3PrefType type, TD3Pref key, T value = T{}) {
  consultant.GetPref(type, key, &value);
  return value;
}

// The matrix that maps `from` onto `to` (translate, scale by the sizes, translate).
TQ3Matrix3x3 AreaToAreaMatrix(const D3Area& from, const D3Area& to);
// Grows the area in one dimension only until its width / height is `aspect`; the anchor bits of
// D3Area::Resize of that dimension say what stays (15: the centre).
void FitAreaToAspect(D3Area* area, float aspect, unsigned anchor);

// Camera kinds; the native view kinds 0-6 map to 0, 2, 5, 6, 3, 4, 1.
enum : std::int32_t {
  kD3CameraPerspective = 0,
  kD3CameraAxonometric = 1,
  kD3CameraPlan = 2,
  kD3CameraEast = 3,
  kD3CameraWest = 4,
  kD3CameraNorth = 5,
  kD3CameraSouth = 6,
  kD3CameraKindCount = 7,
};
// The camera kind of a native view kind; -1 for a kind outside 0-6.
std::int32_t D3CameraKindOfNativeView(std::int32_t nativeKind);

// Whether the camera can be looked through: finite, location apart from the point of interest,
// up vector not parallel to the view direction.
bool D3IsSoundPlacement(const TQ3CameraPlacement& placement);

class D3Camera : public D3Object {
 public:
  // The view classes the backdrop draws by.
  enum ViewClass : std::int32_t { kClassPerspective = 0, kClassElevation = 1, kClassDown = 2, kClassUp = 3 };
  // Fit kinds of GetFitRatio.
  enum FitKind : std::int32_t { kFitSmaller = 0, kFitLarger = 1, kFitWidth = 2, kFitHeight = 3, kFitDiagonal = 4 };

  D3Camera() : D3Object(nullptr, D3HandleClass::Camera) {}
  // Adopts the caller's reference of a camera (null allowed).
  explicit D3Camera(TQ3CameraObject camera) : D3Object(camera, D3HandleClass::Camera) {}
  D3Camera(D3Camera&&) noexcept = default;
  // Takes what `other` holds; the handle stays a camera handle.
  D3Camera& operator=(D3Camera&& other) noexcept;

  // A camera of the kind (0-6) placed from the model's preferences, its view area fitted to the
  // model at `aspect` and moved back to frame the model; a perspective camera then carries
  // saved-view number 0. Empty for another kind or an unsound placement.
  D3Camera(std::int32_t kind, D3Model& model, float aspect);
  // From a native saved view: kind from its view kind; location = centre + direction × viewing
  // distance, looking at the look point, with its up vector, all taken into the world by
  // kD3PrefDocumentToWorld; aspect 1; view area fitted to the model.
  D3Camera(const CViewInfo& view, D3Model& model);
  // From a native view transform: placed as from a saved view (with the transform's eye
  // distance); the view area is the transform's sub-window of its window, divided by the eye
  // distance for a perspective transform.
  D3Camera(const VLViewTransform& transform, D3Model& model);
  // The low-level camera: a view-plane camera for kind 0, orthographic for the others, with the
  // placement, the default range and view port for `aspect`, and the kind element. Empty when the
  // scene library fails or the placement is unsound.
  D3Camera(std::int32_t kind, const TQ3Point3D& location, const TQ3Point3D& target, const TQ3Vector3D& up,
           float aspect);

  // ---- Kind and class ----
  // The CameraKind element when it holds 0-6; otherwise from the camera type: orthographic 1,
  // view plane or view-angle-aspect 0, any other -1.
  std::int32_t GetKind() const;
  void SetKind(std::int32_t kind);
  bool IsPerspective() const { return GetKind() == kD3CameraPerspective; }
  bool IsPlan() const { return GetKind() == kD3CameraPlan; }
  bool IsElevation() const {
    const std::int32_t kind = GetKind();
    return kind >= kD3CameraEast && kind <= kD3CameraSouth;
  }
  bool IsFixedView() const { return IsPlan() || IsElevation(); }
  // 0 perspective, 1 elevation, 2 plan or axonometric looking level or down, 3 axonometric
  // looking up (its direction has a positive dot product with kD3PrefUp).
  ViewClass GetViewClass(D3Consultant& consultant) const;

  // ---- Placement ----
  TQ3CameraPlacement GetPlacement() const;
  TQ3Point3D GetLocation() const { return GetPlacement().cameraLocation; }
  TQ3Point3D GetPointOfInterest() const { return GetPlacement().pointOfInterest; }
  // False, nothing changed, when the placement would be unsound.
  bool SetPlacement(const TQ3CameraPlacement& placement);
  bool SetLocation(const TQ3Point3D& location);
  std::int16_t GetViewNumber() const;
  void SetViewNumber(std::int16_t number);
  void ClearViewNumber() { SetViewNumber(-1); }

  // ---- Frame and view area (view-plane units at distance 1) ----
  // The camera's full window; false (area untouched) for a camera type without one.
  bool GetFrame(D3Area* frame) const;
  // The part of the frame the view port selects, min <= max.
  D3Area GetViewArea() const;
  // Sets the view port to select `area` of the frame (the saved-view number is kept).
  void SetViewArea(const D3Area& area);
  void SetViewAreaAndClear(const D3Area& area);
  void Scale(float xFactor, float yFactor);
  void FitAspect(float aspect);
  // Scales the view area by 1 / factor about its centre.
  void Zoom(float factor);
  void Offset(const TQ3Vector2D& by);
  void CentreAt(const TQ3Point2D& point);
  void CentreAtOrigin() { CentreAt({0.0f, 0.0f}); }
  void CentreOnModel(D3Model& model);
  // The view area becomes the model's fit area, first grown to the current view area's aspect
  // when `keepAspect` (an elevation upward from its bottom edge, the others about the centre).
  void FitToModel(D3Model& model, bool keepAspect);
  // Perspective: the model's framing values about (0, 0); others: the x and y extent of the view
  // bounds, an elevation widened to the bounds' depth, then grown by a tenth of the larger side.
  D3Area GetFitArea(D3Model& model) const;
  // The model's bounds in the camera's view space.
  TQ3BoundingBox GetModelViewBounds(D3Model& model) const;
  float GetFitRatio(bool useModelBounds, FitKind fitKind, D3Model& model) const;
  void ZoomToFit(float scale, bool useModelBounds, FitKind fitKind, D3Model& model);
  // The view area's centre as a fraction of the model frame, and back.
  TQ3Point2D GetCentreFraction(D3Model& model) const;
  void SetCentreFraction(const TQ3Point2D& fraction, D3Model& model);

  // ---- Moves ----
  // Moves the camera along its viewing axis until the whole model is in sight, never nearer the
  // point of interest than kD3PrefMinimumTargetDistance; false (unchanged) when the placement is
  // unsound or the result would be.
  bool FrameModel(D3Model& model);
  // Points a perspective or axonometric camera at kD3PrefDefaultTarget; false when the camera is
  // fixed, already looks there, or the new placement would be unsound (then unchanged).
  bool LookAtDefaultTarget(D3Consultant& consultant);

  // ---- Navigation (D3CameraNavigate.cpp) ----
  // One gesture of the navigation tool kD3PrefTool (2 orbit, 3 look, 4 slide, 5 turn, 6 walk)
  // with its option kD3PrefToolOption; true when the camera moved (its saved-view number then
  // cleared). A camera on its target, or a move that would make an unsound placement, stays.
  bool Navigate(D3Gesture& gesture, D3Consultant& consultant);
  // Turns the point p and the vector w by `angle` about `axis` through `centre`, never turning w
  // more than 90 degrees from up, and with `groundLimit` never taking p below the minimum eye
  // height. False when the angle comes to 0.
  static bool RotateLimited(bool groundLimit, TQ3Point3D* p, TQ3Vector3D* w, const TQ3Point3D& centre,
                            const TQ3Vector3D& axis, float angle, D3Consultant& consultant);
  // Moves p along dir by dist, stopping at the minimum distance from q and the minimum eye
  // height; 1 when it moved, else 0.
  static float MoveAlongLimited(TQ3Point3D* p, const TQ3Point3D& q, const TQ3Vector3D& dir, float dist,
                                D3Consultant& consultant);
  // Moves both points along dir by dist, keeping the eye above the minimum height.
  static bool TranslateLimited(TQ3Point3D* location, TQ3Point3D* pointOfInterest, const TQ3Vector3D& dir, float dist,
                               D3Consultant& consultant);

 private:
  TQ3Matrix4x4 WorldToView() const;
  void SetPlacementUnchecked(const TQ3CameraPlacement& placement);
  D3Area ModelFrame(D3Model& model) const;
};
