/*
 * Finds the model point under the mouse by intersecting a pick ray with a plane or a selected
 * face, and rebuilds the crosshair's line ends and pane projections from it. Locate picks the path
 * by locateMode: modes 0 and 2 share PointOnPlane and end in Relocate, while mode 1 does its own
 * Shift, snapping and line work in LocateOnFace. The drawn crosshair is erased before its stored
 * lines change, because the erase is a second inverting draw of those same lines. PlacePoint has
 * to run before UpdateCrosshair, which overwrites one component per line end and, in mode 2,
 * converts the ends to model coordinates in place. SetPosition and MoveTo put the crosshair on a
 * given point without any ray.
 */
#include "pane/CCrosshairLocator.h"

#include <cmath>

#include "DrawingPlane.h"
#include "Events.h"
#include "Memory.h"
#include "Selection.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "adornments/CWorkingPlaneTool.h"
#include "pane/ShownRays.h"
#include "pane/VLViewPane.h"

UInt8 gTypedLock = 0;
UInt8 gTypedLockX = 0;
UInt8 gTypedLockY = 0;
UInt8 gTypedLockZ = 0;
// While this is set, ApplyShift and LocateOnFace start from the anchor as it stands instead of
// taking the previous point.
UInt8 gAnchorHeld = 0;

namespace {

// Means no point only when x, y and z all hold it; (-999, 4, 0) is an ordinary position.
constexpr double kNoPosition = -999.0;
// Mode 2 takes a point as unchanged within this of the old one in the plane's frame.
constexpr double kFrameTolerance = 1e-5;
// The ray parameter a face hit must come nearer than.
constexpr double kFarthestHit = 99999.0;
// How far past the point the seeds of the face lines lie.
constexpr double kFaceSeedReach = 30.0;

bool SamePoint(const Vector3d& a, const Vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool ModifierDown(UInt16 key) { return (vlui::CurrentModifiers() & key) != 0; }

}  // namespace

// With spacing 0.5, 1.3 has remainder 0.3, above 0.25, and becomes 1.5; -1.25 has remainder -0.25,
// exactly half, and becomes -1.0.
bool RoundToGrid(Vector3d* p, double spacing, unsigned mask) {
  // The negated comparison also turns away a NaN spacing.
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return false;
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    if (!(mask & (1u << i))) continue;
    double& c = VectorComponent(*p, i);
    const double r = std::fmod(c, spacing);
    // fmod gives NaN for an infinite or NaN coordinate, which is then left alone and not counted
    // as changed.
    if (r == 0.0 || std::isnan(r)) continue;
    changed = true;
    // Nearest multiple; an exact half goes toward zero.
    if (r > 0.0)
      c = c - r + (r > spacing / 2.0 ? spacing : 0.0);
    else
      c = c - r - (r < -spacing / 2.0 ? spacing : 0.0);
  }
  return changed;
}

// The callers here ignore the answer and read only the point, so an override has to round in
// place.
Boolean CCrosshairLocator::SnapToGrid(Vector3d*) { return true; }

// ---- Locating ----

Vector3d CCrosshairLocator::UnitViewDirection() const {
  // A zero normal yields a zero vector; PointOnPlane then finds a zero denominator in its default
  // case and leaves the height as it was.
  const Vector3d& n = viewTransform->planeNormal;
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return length > 0.0 ? Vector3d{n.x / length, n.y / length, n.z / length} : Vector3d{};
}

// Works by axis role: i and j span the plane, k is its normal. On false the option branch may
// already have written a non-finite value into p, so callers pass a copy of the point and drop it
// on failure.
bool CCrosshairLocator::PointOnPlane(const Vector3d& q, const Vector3d& o, const Vector3d& r, const Vector3d& u,
                                     SInt16 kind, bool perspective, bool option, Vector3d* p) {
  const int i = AxisRole(gAxisX), j = AxisRole(gAxisY), k = AxisRole(gAxisZ);
  if (option) {
    // Only the normal component follows the mouse.
    double& pk = VectorComponent(*p, k);
    // In the four principal views the mouse's offset from the point within the plane becomes the
    // normal component itself; it is not added to the old one. In the plan, a point at 3 along j
    // with the mouse at 1 gets height 2.
    switch (kind) {
      case kPlanView:
      case kWestElevationView: pk = VectorComponent(*p, j) - VectorComponent(q, j); break;
      case kNorthElevationView: pk = VectorComponent(*p, i) - VectorComponent(q, i); break;
      case kSouthElevationView: pk = VectorComponent(q, i) - VectorComponent(*p, i); break;
      case kEastElevationView: pk = VectorComponent(q, j) - VectorComponent(*p, j); break;
      default: {
        // Finds where the ray crosses the upright plane that passes through the point and faces
        // the view, using only the i and j parts. With u = (1, 0), o at 0, r of 2 and the point at
        // 6 along i, t is 3; an eye height of 10 and a normal step of -1 then give height 7.
        const double ui = VectorComponent(u, i), uj = VectorComponent(u, j);
        const double denominator = VectorComponent(r, i) * ui + VectorComponent(r, j) * uj;
        // Looking straight along the normal leaves the height where it is.
        if (denominator == 0.0) break;
        const double t = ((VectorComponent(*p, i) - VectorComponent(o, i)) * ui +
                          (VectorComponent(*p, j) - VectorComponent(o, j)) * uj) /
                         denominator;
        pk = VectorComponent(o, k) + t * VectorComponent(r, k);
      }
    }
    return std::isfinite(pk);
  }
  const double rk = VectorComponent(r, k), ok = VectorComponent(o, k), pk = VectorComponent(*p, k);
  // In perspective the plane must lie ahead of the eye.
  if (rk == 0.0 || (perspective && !((rk > 0.0 && ok < pk) || (rk < 0.0 && ok > pk)))) return false;
  // An eye at height 10 with a normal step of -2 reaches the plane at height 0 with t = 5.
  const double t = (pk - ok) / rk;
  const double pi = VectorComponent(o, i) + t * VectorComponent(r, i);
  const double pj = VectorComponent(o, j) + t * VectorComponent(r, j);
  // Both results are checked before either is stored, so a failure here leaves p as it came in.
  if (!std::isfinite(pi) || !std::isfinite(pj)) return false;
  VectorComponent(*p, i) = pi;
  VectorComponent(*p, j) = pj;
  return true;
}

// Works in whatever frame p and old are in, which is the plane object's in mode 2. The anchor is
// taken once, when Shift is first seen down, and stays put for the following points so that the
// constraint does not drift.
void CCrosshairLocator::ApplyShift(Vector3d* p, const Vector3d& old) {
  if (!ModifierDown(shiftKey) || shiftSuspended) {
    anchorSet = 0;
    return;
  }
  if (!anchorSet) {
    anchorSet = 1;
    if (!gAnchorHeld) anchor = old;
  }
  const int i = AxisRole(gAxisX), j = AxisRole(gAxisY);
  const double di = std::fabs(VectorComponent(*p, i) - VectorComponent(anchor, i));
  const double dj = std::fabs(VectorComponent(*p, j) - VectorComponent(anchor, j));
  // The coordinate that moved less is held: with the anchor at (0, 0), a point at (5, 2) becomes
  // (5, 0). On a tie the i coordinate is held.
  const int kept = di <= dj ? i : j;
  VectorComponent(*p, kept) = VectorComponent(anchor, kept);
}

Boolean CCrosshairLocator::Locate(Point panePoint, Vector3d* point) {
  if (panePoint.h == lastPanePoint.h && panePoint.v == lastPanePoint.v && !forceLocate && !forceLocateByPane)
    return false;
  // The force flags are used up here, so they serve one call even if that call locates nothing.
  forceLocate = forceLocateByPane = 0;
  if (!viewTransform) return false;
  if (locateMode == 1) {
    const Boolean hit = LocateOnFace(panePoint, point);
    // Recorded on a miss too, so a mouse at rest does not search the faces again.
    lastPanePoint = panePoint;
    return hit;
  }
  if (locateMode == 2) return LocateOnPlaneObject(panePoint, point);
  const Vector3d old = *point;
  Vector3d q;
  viewTransform->PanePointToViewPlane(&q, &panePoint);
  viewTransform->GetPickRay(&rayOrigin, &rayVector, panePoint);
  Vector3d p = old;
  // On failure lastPanePoint stays as it was, so the same pane point is tried again at the next
  // call.
  if (!PointOnPlane(q, rayOrigin, rayVector, UnitViewDirection(), viewTransform->viewKind, viewTransform->perspective,
                    ModifierDown(optionKey), &p))
    return false;
  // Snapping comes before the comparison, so mouse moves that round to the same grid point count
  // as no change. It also comes before Shift and the typed locks in Relocate, so a coordinate they
  // hold keeps its value even off the grid.
  if (gSnapToGrid) SnapToGrid(&p);
  // Exact equality works here because the previous point is compared without passing through
  // another frame.
  if (SamePoint(p, old)) {
    lastPanePoint = panePoint;
    return false;
  }
  Relocate(panePoint, &p, old);
  *point = p;
  return true;
}

Boolean CCrosshairLocator::LocateOnPlaneObject(Point panePoint, Vector3d* point) {
  if (!planeObject) return false;
  Vector3d old, q, qFrame;
  planeObject->WorldToPlane(point, &old);
  viewTransform->PanePointToViewPlane(&q, &panePoint);
  Vector3d origin, direction;
  viewTransform->GetPickRay(&origin, &direction, panePoint);
  planeObject->WorldToPlane(&q, &qFrame);
  planeObject->WorldToPlane(&origin, &rayOrigin);
  // The direction runs between two points already in the plane's frame, so t = 1 falls on the
  // mouse's view-plane point.
  rayVector = {qFrame.x - rayOrigin.x, qFrame.y - rayOrigin.y, qFrame.z - rayOrigin.z};
  // In the plan and the elevations Option moves the height as in the plan, whatever the view.
  const SInt16 kind = viewTransform->principalView ? SInt16(kPlanView) : SInt16(kPerspectiveView);
  Vector3d p = old;
  if (!PointOnPlane(qFrame, rayOrigin, rayVector, UnitViewDirection(), kind, viewTransform->perspective,
                    ModifierDown(optionKey), &p))
    return false;
  if (gSnapToGrid) SnapToGrid(&p);
  // The previous point is kept in model coordinates and converted to the frame on each call;
  // rounding in that round trip would make an exact comparison report changes under a resting
  // mouse.
  if (std::fabs(p.x - old.x) <= kFrameTolerance && std::fabs(p.y - old.y) <= kFrameTolerance &&
      std::fabs(p.z - old.z) <= kFrameTolerance) {
    lastPanePoint = panePoint;
    return false;
  }
  Relocate(panePoint, &p, old);
  // The conversion waits until Relocate is done, since Shift and the typed locks work in the
  // plane's frame.
  planeObject->PlaneToWorld(&p, point);
  return true;
}

// Leaves the new crosshair computed but not drawn.
void CCrosshairLocator::Relocate(Point panePoint, Vector3d* p, const Vector3d& old) {
  EraseCrosshair();
  ApplyShift(p, old);
  if (gTypedLock) {
    // Typed locks follow Shift and so win over it. They go by plain x, y and z, not by axis role,
    // and in mode 2 these are the frame's coordinates.
    if (gTypedLockX) p->x = old.x;
    if (gTypedLockY) p->y = old.y;
    if (gTypedLockZ) p->z = old.z;
  }
  // Dependents get a pointer to a copy, so nothing they write through it reaches the point being
  // placed.
  Vector3d sent = *p;
  NotifyDependents(PortButton() ? kPointLocatedWhileDown : kPointLocated, &sent);
  lastPanePoint = panePoint;
  // In mode 2 the arms were left in model coordinates by the last update: both are placed anew.
  PlacePoint(p, locateMode == 2);
  UpdateCrosshair(p);
  UpdateOutline();
}

// ---- Faces of the selection ----

const Matrix4d* CCrosshairLocator::FaceFrame(const std::vector<Handle>& frames, long objectIndex, SInt16 face) const {
  if (objectIndex < 1 || objectIndex > long(frames.size()) || face < 0) return nullptr;
  Handle block = frames[std::size_t(objectIndex - 1)];
  // Faces count from 0, so face 2 needs a block of at least three matrices.
  if (!block || Size(face + 1) * Size(sizeof(Matrix4d)) > PortHandleSize(block)) return nullptr;
  return reinterpret_cast<const Matrix4d*>(*block) + face;
}

Boolean CCrosshairLocator::LocateOnFace(Point panePoint, Vector3d* point) {
  VLArray* selection = gCurrentSelection;
  // In a parallel view the rays start ahead of the selected objects, so faces behind the view's
  // eye can be hit as well.
  const vlviews::ShownRays rays(viewTransform, selection);
  rays.Of(panePoint, &rayOrigin, &rayVector);
  double best = rays.Beyond(kFarthestHit);
  VLUser3DObject* hit = nullptr;
  for (long n = 1; selection && n <= selection->GetNumItems(); ++n) {
    auto* object = static_cast<VLUser3DObject*>(selection->PointerAt(n));
    SInt16 face = -1;
    // Each object decides through best whether its hit is the nearer one.
    if (object && object->PickFace(panePoint, &rayOrigin, &rayVector, &best, &face) && face != -1) {
      // These members are already changed when the face lock or the frame check below answers
      // false.
      faceIndex = face;
      faceObjectIndex = n;
      hit = object;
    }
  }
  if (!hit) return false;
  faceObject = hit;
  // Index and object are both compared, because face numbers repeat from one object to the next.
  if (stayOnFirstFace && firstFaceRecorded && (faceIndex != lockedFaceIndex || hit != lockedFaceObject)) return false;
  const Matrix4d* toFace = FaceFrame(worldToFaceFrames, faceObjectIndex, faceIndex);
  const Matrix4d* fromFace = FaceFrame(faceToWorldFrames, faceObjectIndex, faceIndex);
  // Frames built for another selection do not hold this face: nothing is located.
  if (!toFace || !fromFace) return false;
  // The pointers lead into handle blocks, which can move, so the matrices are copied before the
  // notices and port work that follow.
  const Matrix4d toFrame = *toFace, fromFrame = *fromFace;
  if (faceIndex != currentFaceIndex) {
    NotifyDependents(kPlaneEntered, nullptr);
    currentFaceIndex = faceIndex;
    PreparePane();
  }
  EraseCrosshair();
  const Vector3d hitPoint{rayOrigin.x + best * rayVector.x, rayOrigin.y + best * rayVector.y,
                          rayOrigin.z + best * rayVector.z};
  Vector3d facePoint;
  TransformPoint4x4(&hitPoint, &toFrame, &facePoint);
  Vector3d at = hitPoint;
  bool shifted = false;
  if (ModifierDown(shiftKey) && !shiftSuspended) {
    if (!anchorSet) {
      anchorSet = 1;
      // The base is in model coordinates and is converted once; the comparison below then runs in
      // the face's own x and y.
      const Vector3d base = gAnchorHeld ? anchor : *point;
      TransformPoint4x4(&base, &toFrame, &faceAnchor);
    }
    // With the anchor at (1, 1), a point at (1.5, 4) becomes (1, 4); a tie holds x.
    if (std::fabs(facePoint.x - faceAnchor.x) <= std::fabs(facePoint.y - faceAnchor.y))
      facePoint.x = faceAnchor.x;
    else
      facePoint.y = faceAnchor.y;
    shifted = true;
  } else {
    anchorSet = 0;
  }
  // Here snapping follows Shift, unlike in modes 0 and 2, so the held coordinate is rounded too.
  if (gSnapToGrid) SnapToGrid(&facePoint);
  // Without Shift or snapping, the lines keep the ray's own hit point and skip the trip through
  // the face frame.
  if (shifted || gSnapToGrid) TransformPoint4x4(&facePoint, &fromFrame, &at);
  Vector3d sent = facePoint;
  NotifyDependents(PortButton() ? kPointLocatedWhileDown : kPointLocated, &sent);
  PlaceFaceLines(facePoint, at, fromFrame);
  if (stayOnFirstFace) {
    if (!firstFaceRecorded) {
      lockedFaceIndex = faceIndex;
      lockedFaceObject = hit;
      firstFaceRecorded = 1;
      // The first hit fills all four corners, so the rectangle starts out as a single point.
      for (Vector3d& corner : faceOutline) corner = facePoint;
    } else {
      // Corner 0 stays at the first hit and the current point is the opposite one: from (1, 2) to
      // (4, 6) the corners are (1, 2), (4, 2), (4, 6) and (1, 6).
      const Vector3d first = faceOutline[0];
      faceOutline[1] = {facePoint.x, first.y, 0.0};
      faceOutline[2] = {facePoint.x, facePoint.y, 0.0};
      faceOutline[3] = {first.x, facePoint.y, 0.0};
    }
    for (int c = 0; c < 4; ++c) TransformPoint4x4(&faceOutline[c], &fromFrame, &faceOutlineInModel[c]);
  }
  TransformPoint4x4(&facePoint, &fromFrame, point);
  return true;
}

void CCrosshairLocator::PlaceFaceLines(const Vector3d& facePoint, const Vector3d& at, const Matrix4d& fromFace) {
  // Seeds in the face plane on either side of the point along the face's x and y.
  const Vector3d seeds[4] = {{0.0, facePoint.y, 0.0},
                             {facePoint.x + kFaceSeedReach, facePoint.y, 0.0},
                             {facePoint.x, 0.0, 0.0},
                             {facePoint.x, facePoint.y + kFaceSeedReach, 0.0}};
  // The line along the face's x takes the y line's place, the one along its y the x line's.
  const int ends[4] = {kYLine, kYLine + 3, kXLine, kXLine + 3};
  for (int s = 0; s < 4; ++s) {
    Vector3d seed;
    TransformPoint4x4(&seeds[s], &fromFace, &seed);
    const Vector3d direction{seed.x - at.x, seed.y - at.y, seed.z - at.z};
    Vector3d& end = crosshairPoints[ends[s]];
    // When no edge is found the end falls back to the point itself, so that half of the line has
    // no length.
    if (!faceObject->RayToFaceEdge(&at, faceIndex, &direction, &end)) end = at;
  }
  UInt8 a, b;
  for (int line : {kYLine, kXLine})
    viewTransform->ProjectSegment(&crosshairPoints[line], &crosshairPoints[line + 3], &projected[line],
                                  &projected[line + 3], &lineShown[line], &a, &b);
  // A face shows two lines only; whatever modes 0 and 2 left switched on is turned off.
  lineShown[kZLine] = 0;
  groundCrossShown = 0;
  outlineShown = 0;
}

void CCrosshairLocator::PreparePane() {
  // A null pane, or one that is not a VLViewPane, is passed over.
  if (auto* viewPane = dynamic_cast<VLViewPane*>(pane)) viewPane->PrepareDrawingPort();
}

void CCrosshairLocator::FrameToModel(Vector3d* p) const {
  // Source and target are the same vector, so the plane object's conversions must allow that.
  if (locateMode == 2 && planeObject) planeObject->PlaneToWorld(p, p);
}

void CCrosshairLocator::ModelToFrame(Vector3d* p) const {
  if (locateMode == 2 && planeObject) planeObject->WorldToPlane(p, p);
}

// ---- The crosshair ----

void CCrosshairLocator::EraseCrosshair() {
  if (shown) DrawCrosshair();
}

void CCrosshairLocator::PlacePoint(const Vector3d* p, bool allArms) {
  // UpdateCrosshair later replaces one component of each line end; the other two must come from
  // the point set here.
  for (Vector3d& end : crosshairPoints) end = *p;
  // The ground arms lie at height 0 of the point's frame, below or above the point.
  for (int a = 6; a < 10; ++a) crosshairPoints[a].z = 0.0;
  const SInt16 k = AxisRole(gAxisZ);
  // The ground arms keep their place across the axis they do not run along.
  if (allArms || k == 2 || k == 0) {
    // With p.x = 3 and a spacing of 0.5 the arm runs from 2.5 to 3.5. An arm that is not spread
    // has both ends at the point's foot.
    crosshairPoints[6].x = p->x - snapSpacing;
    crosshairPoints[7].x = p->x + snapSpacing;
  }
  if (allArms || k == 2 || k == 1) {
    crosshairPoints[8].y = p->y - snapSpacing;
    crosshairPoints[9].y = p->y + snapSpacing;
  }
}

// p is in the frame of the located point. The ground arms are converted in place, so a second call
// without PlacePoint would convert them twice in mode 2.
void CCrosshairLocator::UpdateCrosshair(const Vector3d* p) {
  VLViewTransform* view = viewTransform;
  if (!view) return;
  UInt8 a, b;
  // At height 0 the arms would lie on the crosshair's own x and y lines.
  groundCrossShown = p->z != 0.0;
  for (int end = 6; end < 10; ++end) FrameToModel(&crosshairPoints[end]);
  for (int arm = 0; arm < 2; ++arm)
    view->ProjectSegment(&crosshairPoints[6 + 2 * arm], &crosshairPoints[7 + 2 * arm], &projected[6 + 2 * arm],
                         &projected[7 + 2 * arm], &groundArmShown[arm], &a, &b);
  // Line kYLine runs along y (component 1), kXLine along x, kZLine along z.
  static constexpr int kAlong[kLineCount] = {1, 0, 2};
  for (int line = 0; line < kLineCount; ++line) {
    const int c = kAlong[line];
    // The line covers the extent and stretches to a point outside it: with limits -25 and 25 and x
    // = 40 it runs from -25 to 40.
    VectorComponent(crosshairPoints[line], c) = std::fmin(double(extent[c]), VectorComponent(*p, c));
    VectorComponent(crosshairPoints[line + 3], c) = std::fmax(double(extent[c + 3]), VectorComponent(*p, c));
    FrameToModel(&crosshairPoints[line]);
    FrameToModel(&crosshairPoints[line + 3]);
    view->ProjectSegment(&crosshairPoints[line], &crosshairPoints[line + 3], &projected[line], &projected[line + 3],
                         &lineShown[line], &a, &b);
  }
}

void CCrosshairLocator::UpdateOutline() {
  const SInt16 k = AxisRole(gAxisZ);
  outlineShown = 0;
  // A horizontal working plane and the principal views have no outline.
  if (k == 2 || !viewTransform || viewTransform->principalView) return;
  outlineShown = 1;
  // The x limits serve as the horizontal range for either upright plane.
  const double hMin = extent[0], hMax = extent[3], zMin = extent[2], zMax = extent[5];
  const double corners[4][2] = {{hMin, zMin}, {hMax, zMin}, {hMax, zMax}, {hMin, zMax}};
  for (int c = 0; c < 4; ++c) {
    // The outline stands where the normal component is 0, not at the located point.
    outline[c] = k == 0 ? Vector3d{0.0, corners[c][0], corners[c][1]} : Vector3d{corners[c][0], 0.0, corners[c][1]};
    FrameToModel(&outline[c]);
  }
  UInt8 a, b;
  // Edge e runs from corner e to the next, and edge 3 closes back to corner 0. Starts go to
  // projected 10 to 13, ends to 14 to 17.
  for (int e = 0; e < 4; ++e)
    viewTransform->ProjectSegment(&outline[e], &outline[(e + 1) % 4], &projected[10 + e], &projected[14 + e],
                                  &outlineEdgeShown[e], &a, &b);
}

void CCrosshairLocator::MoveTo(double x, double y, double z) {
  if (x == kNoPosition && y == kNoPosition && z == kNoPosition) return;
  Vector3d p{x, y, z};
  ModelToFrame(&p);
  // The point goes out in the frame the located points go out in (the plane's in mode 2).
  Vector3d sent = p;
  NotifyDependents(kPointLocated, &sent);
  // In mode 1 the lines come from a face hit, which a bare point does not provide, so only the
  // notice goes out.
  if (locateMode == 1) return;
  PlacePoint(&p, true);
  UpdateCrosshair(&p);
}

void CCrosshairLocator::SetPosition(double x, double y, double z) {
  if (x == kNoPosition && y == kNoPosition && z == kNoPosition) return;
  Vector3d p{x, y, z};
  Vector3d sent = p;
  ModelToFrame(&sent);
  NotifyDependents(kPointLocated, &sent);
  PreparePane();
  // The old lines must be erased before PlacePoint and UpdateCrosshair replace them. In mode 1
  // they are not replaced, and the same lines are drawn again.
  EraseCrosshair();
  if (locateMode != 1) {
    ModelToFrame(&p);
    PlacePoint(&p, true);
    UpdateCrosshair(&p);
  }
  DrawCrosshair();
}
