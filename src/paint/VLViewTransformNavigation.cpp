// What changes a view: its views for a box and the memories of each view kind, moving the eye
// and the look point, the window and the sub-window, picking rays and the Radiance view options.
#include <cmath>
#include <cstdlib>
#include <new>

#include "CViewInfo.h"
#include "DETException.h"
#include "GeometryKernel.h"
#include "VLViewTransform.h"
#include "internal/ViewMath.h"

namespace {

using namespace vlviews;

// Used both as a distance between points and as a difference between unit directions, so it is not
// a relative tolerance.
constexpr double kFitTolerance = 0.0001;
constexpr double kWalkTolerance = 1e-5;
constexpr double kDefaultElevation = 27.5;
constexpr double kDefaultAzimuth = 60.0;
// With `nearer` set, the default eye stands at this share of the fitted distance: a fit at 100
// gives an eye at 70.
constexpr double kDefaultDistanceShare = 0.7;
// PanePointToViewPlane takes a pane coordinate above this as the pane's right or bottom edge.
constexpr SInt16 kFarPanePoint = 9998;

const Vector3d kGroundNormal{0.0, 0.0, 1.0};

// The plane through p with that normal: its offset.
double PlaneOffsetThrough(const Vector3d& normal, const Vector3d& p) { return -Dot(normal, p); }

// The best eye for a box over one pass of corners: each corner asks for the eye far enough along
// the view line for the corner's distance from the plane to fit half the window's span. A
// candidate replaces the best unless it coincides with it or lies nearer along the VPN.
void FitPass(const Vector3d corners[8], const Vector3d feet[8], const Vector3d& normal, double offset, double span,
             double eyeDistance, const Vector3d& vpn, bool* haveBest, Vector3d* best) {
  for (int k = 0; k < 8; ++k) {
    // By similar triangles: with the eye 5 from a window 2 wide, a corner 3 off the plane asks for
    // 3 * 2 * 5 / 2 = 15 along the view line, where the half window of 1 has spread to 3.
    const double reach = PointPlaneDistance(&corners[k], &normal, offset) * 2 * eyeDistance / span;
    const Vector3d candidate = Plus(feet[k], Scaled(vpn, reach));
    // haveBest and best outlive one pass: FitBox hands the same pair to both, so the height pass
    // competes with the result of the width pass.
    if (!*haveBest) {
      *best = candidate;
      *haveBest = true;
      continue;
    }
    if (PointsEqualWithin(best, &candidate, kFitTolerance)) continue;
    const Vector3d towards = Unit(Minus(*best, candidate));
    // Here the best so far already lies farther out along the VPN than the candidate, and the
    // farther eye also takes in what the nearer one does.
    if (PointsEqualWithin(&towards, &vpn, kFitTolerance)) continue;
    *best = candidate;
  }
}

// The first axis along which the VPN has a part: the walk tests the eye's side of the look point
// along it.
int LeadingAxis(const Vector3d& vpn) {
  // This takes the first axis that is large enough, not the largest: (0.1, 0.9, 0.4) gives 0. The
  // result is -1 if no component passes the tolerance, and callers must test for that before using
  // it as an index.
  for (int k = 0; k < 3; ++k)
    if (std::fabs(At(vpn, k)) > kWalkTolerance) return k;
  return -1;
}

// Exact comparison works because SetWholeSubWindow stores exactly 0 and 1. A sub-window that
// differs from these by mere rounding counts as a partial one.
bool WholeSubWindow(double x0, double x1, double y0, double y1) {
  return x0 == 0.0 && x1 == 1.0 && y0 == 0.0 && y1 == 1.0;
}

// The point on the ground at that distance from `from` (which lies below that height), along
// the horizontal part of the direction (or against it, for a negative sign). The horizontal part
// is made unit so that the distance holds; a vertical direction gives the point below `from`.
Vector3d OnGroundAt(const Vector3d& from, const Vector3d& direction, double distance, double sign) {
  const Vector3d across = Unit({direction.x, direction.y, 0.0});
  // The distance is the slope and from.z the height of a right triangle: height 3 and distance 5
  // give 4 across. The fmax keeps rounding from putting a negative number under the root.
  const double r = sign * std::sqrt(std::fmax(0.0, distance * distance - from.z * from.z));
  return {from.x + r * across.x, from.y + r * across.y, 0.0};
}

// The clamp must come before the cast, since converting a double outside the range of SInt16 is
// undefined.
SInt16 PaneEdge(double value) { return SInt16(ClampPaneCoordinate(value)); }

// fprintf reports failure by a negative count, so writing stops at the first item that fails.
void CheckPrinted(int result) {
  if (result < 0) throw DETException(kDEErrorErrorWritingFile, ioErr);
}

// A coordinate as written, with a negative zero written as 0.
long double Written(double value) { return (long double)(value + 0.0); }

}  // namespace

// ---- Views for a box ----

void VLViewTransform::InitViewsForBox(const Vector3d* min, const Vector3d* max, Boolean nearer) {
  // The box is fitted in the set-up's square window and seen upright, whatever view came before
  // (the plan's up is -y), so that the same box always gives the same views.
  umin = vmin = -kSetUpHalfSize;
  umax = vmax = kSetUpHalfSize;
  // The up vector must stand before SetDefaultView, because FitBox builds both of its fitting
  // planes from it.
  upVector = {0.0, 0.0, 1.0};
  perspective = 1;
  principalView = 0;
  viewKind = kPerspectiveView;
  SetDefaultView(min, max, kDefaultElevation, kDefaultAzimuth, nearer);
  // CreateViewMemories measures the axonometric window along screenRight, so the axes have to
  // belong to the new camera by then.
  UpdateScreenAxes();
  CreateViewMemories(min, max);
  // Shown in the pane's proportions, as every later return to the perspective view shows it, so
  // that the first picture is not drawn stretched.
  SetWindowHalfSize(kSetUpHalfSize);
  // The matrix made inside SetDefaultView belonged to the square window. The line above has since
  // changed the window, so it is built again.
  BuildPerspectiveMatrix(&viewMatrix);
}

Boolean VLViewTransform::SetDefaultView(const Vector3d* min, const Vector3d* max, double elevation, double azimuth,
                                        Boolean nearer) {
  // This look point only fixes the view line for the fit. FitBox may move it along that line, to
  // the ground if need be.
  lookPoint = {(min->x + max->x) / 2, (min->y + max->y) / 2, defaultLookHeight};
  const double e = elevation * kDegreesToRadians;
  const double a = azimuth * kDegreesToRadians;
  // The normal points from the look point towards the eye, and the azimuth turns from +x towards
  // +y, so azimuth 0 puts the eye on the box's +x side.
  planeNormal = Unit({std::cos(a), std::sin(a), std::sin(e)});
  FitBox(min, max);
  Vector3d eye;
  // The distance is measured after the fit, from whatever look point FitBox left. With a fit at
  // 100, an eye distance of 5 and `nearer` set, the eye goes to 70 and the reference point to 65
  // from the look point.
  const double distance = (nearer ? kDefaultDistanceShare : 1.0) * EyeAndDistance(&eye);
  referencePoint = Plus(lookPoint, Scaled(planeNormal, distance - EyeDistance()));
  return RebuildMatrix();
}

// Finds the eye on the view line through the look point from which the corners fit the window in
// width and height, puts the view plane in front of it, then mends the look point so that it lies
// beyond the plane and not under the ground. The direction in planeNormal is left as the caller
// set it.
Boolean VLViewTransform::FitBox(const Vector3d* min, const Vector3d* max) {
  const double d = EyeDistance();
  const Vector3d corners[8] = {*min,
                               {min->x, max->y, min->z},
                               {max->x, max->y, min->z},
                               {max->x, min->y, min->z},
                               {max->x, min->y, max->z},
                               {min->x, min->y, max->z},
                               {min->x, max->y, max->z},
                               *max};
  // Planes A (across the screen's width) and B (across its height) meet in the view line.
  const Vector3d normalA = Unit(Cross(upVector, planeNormal));
  // This is the part of the up vector at right angles to the view line, so plane B holds the view
  // line even when the view is tilted.
  const Vector3d normalB = Cross(Cross(planeNormal, upVector), planeNormal);
  const double offsetA = PlaneOffsetThrough(normalA, lookPoint);
  const double offsetB = PlaneOffsetThrough(normalB, lookPoint);
  Vector3d feet[8];
  // Each corner is dropped to plane B and then to plane A, along the planes' own normals. As the
  // normals are perpendicular, the second drop does not leave plane B, and the foot ends on the
  // view line.
  for (int k = 0; k < 8; ++k) {
    Vector3d onB = corners[k];
    IntersectLinePlane(&corners[k], &normalB, &normalB, offsetB, &onB);
    feet[k] = onB;
    IntersectLinePlane(&onB, &normalA, &normalA, offsetA, &feet[k]);
  }
  bool haveBest = false;
  Vector3d best;
  FitPass(corners, feet, normalA, offsetA, umax - umin, d, planeNormal, &haveBest, &best);
  FitPass(corners, feet, normalB, offsetB, vmax - vmin, d, planeNormal, &haveBest, &best);
  referencePoint = Minus(best, Scaled(planeNormal, d));

  // A look point at least d behind the view plane is kept. If the reference point turns out to lie
  // on the wrong side of it, the look point is set d beyond the plane instead.
  if (Distance(referencePoint, lookPoint) >= d) {
    const Vector3d side = Unit(Minus(referencePoint, lookPoint));
    if (!PointsEqualWithin(&side, &planeNormal, kFitTolerance))
      lookPoint = Minus(referencePoint, Scaled(planeNormal, d));
  } else {
    // Too close to the plane, the look point goes a fixed 5 units beyond it, whatever the eye
    // distance is.
    lookPoint = Minus(referencePoint, Scaled(planeNormal, 5.0));
  }
  Vector3d ground;
  if (lookPoint.z < 0.0 && IntersectLinePlane(&lookPoint, &planeNormal, &kGroundNormal, 0.0, &ground)) {
    // The whole camera slides along the view line by one shift, so direction and spacing hold
    // while the look point comes to rest at height 0.
    referencePoint = Plus(referencePoint, Minus(ground, lookPoint));
    lookPoint = ground;
  }
  return RebuildMatrix();
}

// Makes a memory on first demand. The kind is used as an index unchecked, so it must be from 0 to
// kViewKindCount - 1. The result is not null: a failed allocation leaves as a DETException, which
// CreateViewMemories relies on to undo its work.
CViewInfo* VLViewTransform::Memory(SInt16 kind) {
  if (!viewMemories[kind]) viewMemories[kind] = new (std::nothrow) CViewInfo;
  if (!viewMemories[kind]) throw DETException(kDEErrorNotEnoughMemory, memFullErr);
  return viewMemories[kind];
}

// Fills the memories of the view kinds from the current camera and the box. The window members
// serve as scratch space for the axonometric fit and are put back at the end.
void VLViewTransform::CreateViewMemories(const Vector3d* min, const Vector3d* max) {
  bool made[kViewKindCount] = {};
  try {
    for (SInt16 kind = 0; kind < kViewKindCount; ++kind) {
      // Noted before the allocation, so that the clean-up also covers the slot that fails. Its
      // pointer is still null then, which is why the clean-up tests it.
      made[kind] = !viewMemories[kind];
      Memory(kind);
    }
  } catch (DETException&) {
    // Only memories made by this call are given up, and their slots cleared so that they can be
    // made again. Those that existed before stay as they were.
    for (SInt16 kind = 0; kind < kViewKindCount; ++kind) {
      if (made[kind] && viewMemories[kind]) viewMemories[kind]->Dispose();
      if (made[kind]) viewMemories[kind] = nullptr;
    }
    throw;
  }
  const double d = EyeDistance();
  const double keptUmax = umax, keptVmax = vmax;
  // The perspective memory has to be written before the next line, which replaces the window that
  // CurrentHalfSize reads.
  SaveCamera(viewMemories[kPerspectiveView], kPerspectiveView, CurrentHalfSize());
  FitAxonometricWindow();
  const double half = umax;

  // The principal views look at the true middle of the box, unlike the default view, whose look
  // point starts at defaultLookHeight.
  const Vector3d c{(min->x + max->x) / 2, (min->y + max->y) / 2, (min->z + max->z) / 2};
  const Vector3d upright{0.0, 0.0, 1.0};
  struct Principal {
    SInt16 kind;
    Vector3d reference, up, normal;
  };
  // Each reference point lies d behind a face of the box, against the normal, so the eye lands on
  // that face: with max->z = 10 and d = 5 the plan's reference is at 5 and its eye at 10. North is
  // towards -y, in keeping with the plan's up vector.
  const Principal principals[] = {
      {kPlanView, {c.x, c.y, max->z - d}, {0.0, -1.0, 0.0}, {0.0, 0.0, 1.0}},
      {kNorthElevationView, {c.x, min->y + d, c.z}, upright, {0.0, -1.0, 0.0}},
      {kSouthElevationView, {c.x, max->y - d, c.z}, upright, {0.0, 1.0, 0.0}},
      {kEastElevationView, {max->x - d, c.y, c.z}, upright, {1.0, 0.0, 0.0}},
      {kWestElevationView, {min->x + d, c.y, c.z}, upright, {-1.0, 0.0, 0.0}},
  };
  for (const Principal& view : principals)
    viewMemories[view.kind]->Set(&c, &view.reference, &view.up, &projectionReference, &view.normal, view.kind, half);
  SaveCamera(viewMemories[kAxonometricView], kAxonometricView, half);

  umax = keptUmax;
  vmax = keptVmax;
  // The lower edges are rebuilt by negation, so this holds only for a window that was symmetrical
  // on entry, as the set-up's is.
  umin = -umax;
  vmin = -vmax;
}

// ---- Memories and switches between kinds ----

double VLViewTransform::LoadCamera(const CViewInfo* memory) {
  // An empty memory leaves the camera and viewKind untouched, so callers may pass a slot that has
  // not been made.
  if (!memory) return CurrentHalfSize();
  double half = 0.0;
  // This overwrites viewKind too, but not the window: the half size is handed back, and the caller
  // has to apply it.
  memory->Get(&lookPoint, &referencePoint, &upVector, &projectionReference, &planeNormal, &viewKind, &half);
  // The window fits that follow a load work with the loaded camera's screen axes.
  UpdateScreenAxes();
  return half;
}

void VLViewTransform::SaveCamera(CViewInfo* memory, SInt16 kind, double halfSize) {
  // The kind stored is the one passed in, not viewKind. That lets the perspective camera be filed
  // as the axonometric one.
  memory->Set(&lookPoint, &referencePoint, &upVector, &projectionReference, &planeNormal, kind, halfSize);
}

// Principal views are not written back, so a zoom made in one is lost on leaving it, and its
// memory keeps the fit to the box.
void VLViewTransform::RememberCurrentView() {
  if (viewKind == kPerspectiveView || viewKind == kAxonometricView)
    SaveCamera(Memory(viewKind), viewKind, CurrentHalfSize());
}

// With restore == 1 the remembered perspective view returns. Otherwise, coming from the
// axonometric view, its camera is carried over with a window converted to match. From a principal
// view the remembered perspective is shown in either case.
void VLViewTransform::SwitchToPerspective(UInt8 restore) {
  // The loads below overwrite the camera members, so the view being left must be stored first.
  if (viewKind == kAxonometricView) SaveCamera(Memory(kAxonometricView), kAxonometricView, CurrentHalfSize());
  if (restore == 1) {
    LoadCamera(viewMemories[kPerspectiveView]);
  } else if (viewKind == kAxonometricView) {
    const double axonometric = LoadCamera(viewMemories[kAxonometricView]);
    SaveCamera(Memory(kPerspectiveView), kPerspectiveView, PerspectiveHalfSize(axonometric));
  }
  const double half = LoadCamera(viewMemories[kPerspectiveView]);
  // Set after the load, which may have brought another kind or, from an empty memory, none.
  viewKind = kPerspectiveView;
  SetWindowHalfSize(half);
  BuildPerspectiveMatrix(&viewMatrix);
  perspective = 1;
  principalView = 0;
}

void VLViewTransform::SwitchToAxonometric(UInt8 restore) {
  if (viewKind == kPerspectiveView) SaveCamera(Memory(kPerspectiveView), kPerspectiveView, CurrentHalfSize());
  double half;
  // Without restore, the axonometric view is derived afresh from the perspective camera and
  // replaces the one remembered earlier.
  if (restore != 1) {
    LoadCamera(viewMemories[kPerspectiveView]);
    FitAxonometricWindow();
    half = CurrentHalfSize();
    SaveCamera(Memory(kAxonometricView), kAxonometricView, half);
  } else {
    half = LoadCamera(viewMemories[kAxonometricView]);
  }
  viewKind = kAxonometricView;
  SetWindowHalfSize(half);
  BuildParallelMatrix(&viewMatrix);
  perspective = 0;
  principalView = 0;
}

// Sends rays from the eye through the middles of the window's left and right edges to the height
// of the look point, and takes the distance between the hits as the parallel window's width. The
// window comes out square, and its callers shape it to the pane afterwards or put the old one
// back.
void VLViewTransform::FitAxonometricWindow() {
  const Vector3d right = Unit(screenRight);
  Vector3d eye;
  GetEyePoint(&eye);
  const Vector3d left = Plus(referencePoint, Scaled(right, umin));
  const Vector3d rightEdge = Plus(referencePoint, Scaled(right, umax));
  const double rise = lookPoint.z - eye.z;
  const double leftDrop = left.z - eye.z, rightDrop = rightEdge.z - eye.z;
  double width = 0.0;
  if (leftDrop != 0.0 && rightDrop != 0.0) {
    // The factor stretches the ray to the look point's height: eye at 10, edge at 8 and look point
    // at 0 give -10 / -2 = 5 times the way to the edge.
    const Vector3d p1 = Plus(eye, Scaled(Minus(left, eye), rise / leftDrop));
    const Vector3d p2 = Plus(eye, Scaled(Minus(rightEdge, eye), rise / rightDrop));
    width = Distance(p1, p2);
  }
  // Level edge rays never reach the look point's height: take the window's width at the look
  // point's distance instead, which is what tilted rays tend to as they level out.
  if (!std::isfinite(width) || width <= 0.0) width = (umax - umin) * Distance(eye, lookPoint) / EyeDistance();
  umin = vmin = -width / 2;
  umax = vmax = width / 2;
}

// The way back from FitAxonometricWindow: the ends of the parallel window, laid through the look
// point, are seen from the eye and cut with the view plane, and their spacing there gives the
// perspective size.
double VLViewTransform::PerspectiveHalfSize(double axonometricHalfSize) {
  const Vector3d right = Unit(screenRight);
  const Vector3d left = Minus(lookPoint, Scaled(right, axonometricHalfSize));
  const Vector3d rightEdge = Plus(lookPoint, Scaled(right, axonometricHalfSize));
  Vector3d eye;
  GetEyePoint(&eye);
  const double offset = PlaneOffsetThrough(planeNormal, referencePoint);
  const auto onViewPlane = [&](const Vector3d& through) {
    const Vector3d direction = Minus(through, eye);
    Vector3d hit;
    double t;
    if (!IntersectLinePlaneParam(&eye, &direction, &planeNormal, offset, &hit, &t))
      hit = Plus(eye, Scaled(direction, -1.0));
    return hit;
  };
  return Distance(onViewPlane(left), onViewPlane(rightEdge)) * 0.5 / (double(paneWidth) / paneHeight);
}

// Declares the current camera axonometric and stores it. No matrix is built here, so viewMatrix
// stays that of the earlier view until a rebuild.
void VLViewTransform::SetAxonometric() {
  upVector = {0.0, 0.0, 1.0};
  perspective = 0;
  principalView = 0;
  viewKind = kAxonometricView;
  SaveCamera(Memory(kAxonometricView), kAxonometricView, CurrentHalfSize());
}

void VLViewTransform::ShowPrincipalView(SInt16 kind) {
  const double half = LoadCamera(viewMemories[kind]);
  viewKind = kind;
  perspective = 0;
  principalView = 1;
  SetWindowHalfSize(half);
  BuildParallelMatrix(&viewMatrix);
}

// In effect this switches to the plan view, after storing the perspective or axonometric view
// being left.
void VLViewTransform::UpdateForViewKind() {
  RememberCurrentView();
  ShowPrincipalView(kPlanView);
}

void VLViewTransform::SetElevationView(SInt16 command) {
  if (command < kCmdNorthElevation || command > kCmdWestElevation) return;
  RememberCurrentView();
  // The command's offset from north is added to the north kind, so the elevation commands and the
  // elevation kinds must be numbered in the same order.
  ShowPrincipalView(SInt16(kNorthElevationView + (command - kCmdNorthElevation)));
}

void VLViewTransform::SaveView(CViewInfo* record) {
  if (record) SaveCamera(record, viewKind, CurrentHalfSize());
}

void VLViewTransform::RestoreView(CViewInfo* record) {
  // A kind outside the table would leave a camera without a matching matrix.
  if (!record || record->GetViewType() < 0 || record->GetViewType() >= kViewKindCount) return;
  const double zoom = LoadCamera(record);
  // A view saved from a pane brings the zoom it was saved with; one read from a file has none
  // and takes the window of its kind's memory.
  const CViewInfo* sizeFrom = viewMemories[viewKind == kPerspectiveView ? kPerspectiveView : kPlanView];
  // Zero, negative, infinite and not-a-number zooms all count as having none.
  if (std::isfinite(zoom) && zoom > 0.0)
    SetWindowHalfSize(zoom);
  else
    SetWindowHalfSize(sizeFrom ? sizeFrom->GetZoom() : CurrentHalfSize());
  // Both flags follow from the viewKind that LoadCamera has just taken from the record.
  perspective = viewKind == kPerspectiveView;
  principalView = viewKind != kPerspectiveView && viewKind != kAxonometricView;
  RebuildMatrix();
}

// ---- Moving the camera ----

void VLViewTransform::FinishMove(const Vector3d* eye) {
  // Callers must have settled lookPoint and planeNormal, since the reference point is worked out
  // from the eye with them. The matrix and axes come after, once the camera is complete.
  SetReferenceFromEye(eye);
  RebuildMatrix();
  UpdateScreenAxes();
}

// Moves the eye and keeps the look point if it can. p is also an output: it comes back lifted to
// the ground or moved away where the limits demanded it.
void VLViewTransform::SetEyePoint(Vector3d* p) {
  const double d = EyeDistance();
  if (p->z < 0.0) p->z = 0.0;
  if (Distance(*p, lookPoint) < d) {
    // Too near, the look point gives way along the old view direction until it is d off.
    lookPoint = Minus(*p, Scaled(planeNormal, d));
    if (lookPoint.z < 0.0) lookPoint = OnGroundAt(*p, planeNormal, d, -1.0);
    // Looking straight down from height 3 with d = 5, the ground point is only 3 away, so the eye
    // is raised to 5 instead.
    if (Distance(*p, lookPoint) < d) *p = Plus(lookPoint, Scaled(planeNormal, d));
  }
  planeNormal = Unit(Minus(*p, lookPoint));
  FinishMove(p);
}

// The counterpart of SetEyePoint: here the look point is fixed and the eye gives way. Callers read
// the eye before they move the look point and pass it in.
void VLViewTransform::PlaceEyeFromLook(Vector3d eye) {
  const double d = EyeDistance();
  if (Distance(eye, lookPoint) < d) {
    eye = Plus(lookPoint, Scaled(planeNormal, d));
    // An eye pushed under the ground is put on it at distance d instead. That changes the
    // direction, so the normal is taken again, which a move along the normal does not need.
    if (eye.z < 0.0) {
      eye = OnGroundAt(lookPoint, planeNormal, d, 1.0);
      planeNormal = Unit(Minus(eye, lookPoint));
    }
  } else {
    planeNormal = Unit(Minus(eye, lookPoint));
  }
  FinishMove(&eye);
}

void VLViewTransform::SetLookPoint(Vector3d* p) {
  if (p->z < 0.0) p->z = 0.0;
  Vector3d eye;
  GetEyePoint(&eye);
  lookPoint = *p;
  PlaceEyeFromLook(eye);
}

void VLViewTransform::LookAtBox(const Vector3d* min, const Vector3d* max) {
  Vector3d eye;
  GetEyePoint(&eye);
  lookPoint = {(min->x + max->x) / 2, (min->y + max->y) / 2, (min->z + max->z) / 2};
  if (lookPoint.z < 0.0) lookPoint.z = 0.0;
  PlaceEyeFromLook(eye);
}

Boolean VLViewTransform::MoveEye(double s) {
  Vector3d eye;
  GetEyePoint(&eye);
  // Positive s moves away from the look point, negative s towards it. A step that would end below
  // the ground is refused before anything has changed.
  if (eye.z + s * planeNormal.z < 0.0) return false;
  eye = Plus(eye, Scaled(planeNormal, s));
  double distance = Distance(eye, lookPoint);
  const int k = LeadingAxis(planeNormal);
  // A distance has no sign, so overshooting shows only in the position. With normal (1, 0, 0), the
  // look point at 0 and the eye stepping from 3 by -5 to -2, the distance 2 predicts +2, and the
  // difference of 4 reveals it.
  if (k >= 0 && std::fabs(At(lookPoint, k) + At(planeNormal, k) * distance - At(eye, k)) > kWalkTolerance) {
    eye = lookPoint;  // walked past the look point
    distance = 0.0;
  }
  const double m = minimumEyeDistance;
  if (distance < m) {
    // Walking on at the minimum distance pushes the look point ahead of the eye, so the walk is
    // not stopped by it.
    lookPoint = Minus(eye, Scaled(planeNormal, m));
    if (lookPoint.z < 0.0) lookPoint = OnGroundAt(eye, planeNormal, m, -1.0);
  }
  planeNormal = Unit(Minus(eye, lookPoint));
  FinishMove(&eye);
  return true;
}

Boolean VLViewTransform::MoveLookPoint(double s) {
  Vector3d eye;
  GetEyePoint(&eye);
  // Here positive s brings the look point towards the eye. As in MoveEye, a step below the ground
  // changes nothing.
  if (lookPoint.z + s * planeNormal.z < 0.0) return false;
  lookPoint = Plus(lookPoint, Scaled(planeNormal, s));
  double distance = Distance(eye, lookPoint);
  const int k = LeadingAxis(planeNormal);
  // The same test as in MoveEye, seen from the eye: past it, the eye less the normal times the
  // distance no longer gives the look point.
  if (k >= 0 && std::fabs(At(eye, k) - At(planeNormal, k) * distance - At(lookPoint, k)) > kWalkTolerance) {
    lookPoint = eye;  // moved past the eye
    distance = 0.0;
  }
  const double m = minimumEyeDistance;
  if (distance < m) {
    eye = Plus(lookPoint, Scaled(planeNormal, m));
    if (eye.z < 0.0) {
      eye = OnGroundAt(lookPoint, planeNormal, m, 1.0);
      planeNormal = Unit(Minus(eye, lookPoint));
    }
  }
  FinishMove(&eye);
  return true;
}

double VLViewTransform::EyeAndDistance(Vector3d* eye) const {
  GetEyePoint(eye);
  return Distance(*eye, lookPoint);
}

// Angles are in radians, the polar one from straight up and the azimuth from +y towards +x: polar
// 0 is right above the look point. The distance is kept, and an eye below the ground is refused.
Boolean VLViewTransform::OrbitEye(double polar, double azimuth) {
  Vector3d eye;
  const double distance = EyeAndDistance(&eye);
  if (lookPoint.z + distance * std::cos(polar) < 0.0) return false;
  const Vector3d around{std::sin(azimuth) * std::sin(polar), std::cos(azimuth) * std::sin(polar), std::cos(polar)};
  eye = Plus(lookPoint, Scaled(around, distance));
  planeNormal = Unit(Minus(eye, lookPoint));
  FinishMove(&eye);
  return true;
}

// The polar angle counts from straight down here, so 0 looks at the ground and a quarter turn
// looks level.
Boolean VLViewTransform::TurnLook(double polar, double azimuth) {
  Vector3d eye;
  const double distance = EyeAndDistance(&eye);
  lookPoint = {eye.x + distance * std::sin(azimuth) * std::sin(polar),
               eye.y + distance * std::cos(azimuth) * std::sin(polar), eye.z - distance * std::cos(polar)};
  Vector3d toEye = Minus(eye, lookPoint);
  if (lookPoint.z < 0.0 && toEye.z != 0.0) {
    // The look point is drawn back along its ray to the ground: eye at 6 and look point at -4 give
    // t = 6 / 10, so it ends at 0.6 of the way and the distance shrinks.
    const double t = eye.z / toEye.z;
    lookPoint = {eye.x - t * toEye.x, eye.y - t * toEye.y, 0.0};
    toEye = Minus(eye, lookPoint);
  }
  planeNormal = Unit(toEye);
  FinishMove(&eye);
  return true;
}

// ---- Window and sub-window ----

void VLViewTransform::SetWindowHalfSize(double s) {
  // s is half the window's extent along the pane's shorter side, and the longer side shows more: a
  // pane of 800 by 400 with s = 1 gives v from -1 to 1 and u from -2 to 2.
  if (paneHeight >= paneWidth) {
    umin = -s;
    umax = s;
    vmax = s * paneHeight / paneWidth;
    vmin = -vmax;
  } else {
    vmin = -s;
    vmax = s;
    umax = s * paneWidth / paneHeight;
    umin = -umax;
  }
  UpdateScreenAxes();
}

Boolean VLViewTransform::ResizePane(SInt16 width, SInt16 height) {
  if (width < 1 || height < 1) return false;
  // The side that changed more is recomputed from the other, whose extent stays: 400 by 400 with a
  // window of ±1, widened to 800 by 400, gives u of ±2. The old pane size is needed here, so it is
  // replaced only afterwards.
  if (std::abs(width - paneWidth) >= std::abs(height - paneHeight)) {
    umin = vmin * width / height;
    umax = vmax * width / height;
  } else {
    vmin = umin * height / width;
    vmax = umax * height / width;
  }
  paneWidth = width;
  paneHeight = height;
  halfPaneWidth = width * 0.5;
  halfPaneHeight = height * 0.5;
  return RebuildMatrix();
}

Boolean VLViewTransform::ZoomToRect(Rect* rect) {
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return false;
  const double paneAspect = double(paneWidth) / paneHeight;
  // The rectangle is widened about its centre, in the caller's copy, to the pane's proportions: in
  // a pane of 800 by 400, one of 100 by 100 becomes 200 by 100. Without this the zoomed picture
  // would be stretched.
  if (double(w) / h < paneAspect) {
    const int centre = (rect->left + rect->right) / 2;
    const int half = int(h * paneAspect * 0.5);
    rect->left = PaneEdge(centre - half);
    rect->right = PaneEdge(centre + half);
  } else {
    const int centre = (rect->top + rect->bottom) / 2;
    const int half = int(w * (1.0 / paneAspect) * 0.5);
    rect->top = PaneEdge(centre - half);
    rect->bottom = PaneEdge(centre + half);
  }
  // The old corner and spans are kept because x0 and y0 are overwritten before x1 and y1 are
  // worked out. Zooms nest: within 0.5 to 1, the left half of the pane becomes 0.5 to 0.75.
  const double oldX0 = x0, oldY0 = y0;
  const double spanX = x1 - x0, spanY = y1 - y0;
  x0 = oldX0 + rect->left * spanX / paneWidth;
  x1 = oldX0 + rect->right * spanX / paneWidth;
  y0 = oldY0 + rect->top * spanY / paneHeight;
  y1 = oldY0 + rect->bottom * spanY / paneHeight;
  UpdateSubWindow();
  return true;
}

void VLViewTransform::ScrollSubWindow(SInt16 dh, SInt16 dv) {
  // Taking the spans first and rebuilding the far edges from them keeps the zoom unchanged by
  // scrolling.
  const double spanX = x1 - x0, spanY = y1 - y0;
  x0 += dh * spanX / paneWidth;
  x1 = x0 + spanX;
  y0 += dv * spanY / paneHeight;
  y1 = y0 + spanY;
  UpdateSubWindow();
}

void VLViewTransform::UpdateSubWindow() {
  // These are the offsets and divisors of the pane mapping. For x0 = 0.25 and x1 = 0.75, ox is 0.5
  // and kx is 1, so x/z = -0.5 maps to 0 and 0.5 to the full pane width.
  ox = 1 - 2 * x0;
  oy = 1 - 2 * y0;
  kx = 2 * (x1 - x0);
  ky = 2 * (y1 - y0);
  const double a = 2 * x0 - 1, b = 2 * x1 - 1, c = 2 * y0 - 1, e = 2 * y1 - 1;
  const Vector3d origin;
  // Each plane holds the eye, at the origin of view space, and one edge of the sub-window at depth
  // 1. The rows run left, right, bottom, top, as GetClipPlane indexes them, and the order of the
  // two points decides which side counts as inside.
  const Vector3d through[4][2] = {
      {{a, c, 1.0}, {a, e, 1.0}}, {{b, e, 1.0}, {b, c, 1.0}}, {{b, c, 1.0}, {a, c, 1.0}}, {{a, e, 1.0}, {b, e, 1.0}}};
  for (int plane = 0; plane < 4; ++plane)
    PlaneFromThreePoints(&origin, &through[plane][0], &through[plane][1], &subWindowPlanes[plane].normal,
                         &subWindowPlanes[plane].offset);
  // The flag is only cleared here; setting it is left to SetWholeSubWindow.
  if (!WholeSubWindow(x0, x1, y0, y1)) fullWindow = 0;
  ProjectionChanged();
}

Boolean VLViewTransform::ResetSubWindow() {
  if (WholeSubWindow(x0, x1, y0, y1)) return false;
  SetWholeSubWindow();
  return true;
}

void VLViewTransform::SetWholeSubWindow() {
  x0 = 0.0;
  x1 = 1.0;
  y0 = 0.0;
  y1 = 1.0;
  // The same values UpdateSubWindow's formulas give for 0 and 1. The stored planes need no
  // refresh, because GetClipPlane uses fixed ones while fullWindow is set.
  ox = 1.0;
  oy = 1.0;
  kx = 2.0;
  ky = 2.0;
  fullWindow = 1;
  ProjectionChanged();
}

// ---- Picking ----

void VLViewTransform::PanePointToViewPlane(Vector3d* out, Point* panePoint) const {
  if (panePoint->h > kFarPanePoint) panePoint->h = paneWidth;
  if (panePoint->v > kFarPanePoint) panePoint->v = paneHeight;
  const double w = paneWidth, h = paneHeight;
  const double spanU = umax - umin, spanV = vmax - vmin;
  double across, up;
  if (WholeSubWindow(x0, x1, y0, y1)) {
    across = (panePoint->h - w / 2) * spanU / w;
    up = (h / 2 - panePoint->v) * spanV / h;
  } else {
    // Pane positions are first placed within the sub-window's share: with x0 = 0.25, umin = -1 and
    // a span of 2, the pane's left edge lies at -0.5. For v the sign turns, as pane rows count
    // downwards.
    across = umin + x0 * spanU + panePoint->h * (x1 - x0) * spanU / w;
    up = vmax - y0 * spanV - panePoint->v * (y1 - y0) * spanV / h;
  }
  *out = Plus(referencePoint, Plus(Scaled(screenRight, across), Scaled(screenUp, up)));
}

void VLViewTransform::GetPickRay(Vector3d* origin, Vector3d* direction, Point panePoint) const {
  Vector3d onPlane;
  PanePointToViewPlane(&onPlane, &panePoint);
  // In perspective the rays fan out from the eye. In a parallel view each starts above its own
  // point, so they all run against the normal. The direction is not of unit length: it reaches the
  // view plane at parameter 1.
  if (perspective)
    GetEyePoint(origin);
  else
    *origin = Plus(onPlane, Scaled(planeNormal, EyeDistance()));
  *direction = Minus(onPlane, *origin);
}

// ---- Radiance ----

void VLViewTransform::WriteRadianceView(std::FILE* file) const {
  Vector3d eye;
  GetEyePoint(&eye);
  // Radiance's y runs the other way.
  const Vector3d toLook = Minus(lookPoint, eye);
  CheckPrinted(std::fprintf(file, "-vtv -vp %Lg %Lg %Lg ", Written(eye.x), Written(-eye.y), Written(eye.z)));
  CheckPrinted(std::fprintf(file, "-vd %Lg %Lg %Lg ", Written(toLook.x), Written(-toLook.y), Written(toLook.z)));
  CheckPrinted(std::fprintf(file, "-vu %Lg %Lg %Lg ", Written(upVector.x), Written(-upVector.y), Written(upVector.z)));
  // The view angles are fixed at 75 degrees, so the window, zoom and pane proportions do not reach
  // Radiance.
  CheckPrinted(std::fprintf(file, "-vh 75 -vv 75 -vs 0 -vl 0"));
  ThrowIfFileError(file, kDEErrorErrorWritingFile);
}
