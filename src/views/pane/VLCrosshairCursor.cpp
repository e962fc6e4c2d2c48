/*
 * Drives a pane's 3D crosshair: the base class locates a point under the mouse and leaves its
 * lines in projected, and DrawCrosshair inverts those lines in the pane's port. Each drawing flips
 * shown, so a second one over unchanged segments takes the lines off. SetLocateMode chooses the
 * frame points are located in, and BroadcastPoint and SetAnchor convert model points to match.
 * Face mode relies on two lists of matrix blocks that run in step with the current selection,
 * which this cursor owns and frees. A change of mode or frames sets forceLocate to force the next
 * locate.
 */
#include "pane/VLCrosshairCursor.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "DETException.h"
#include "DrawingPlane.h"
#include "Events.h"
#include "Memory.h"
#include "Selection.h"
#include "VLUser3DObject.h"
#include "ViewConventions.h"
#include "adornments/CWorkingPlaneTool.h"

namespace {

PixPatHandle NewColourPattern(UInt16 r, UInt16 g, UInt16 b) {
  PixPatHandle pattern = PortNewPixPat();
  RGBColor colour{r, g, b};
  if (pattern) PortMakeRGBPat(pattern, &colour);
  return pattern;
}

// A copy of the block of the cursor's own; null for null or when memory runs out.
Handle Duplicate(Handle block) {
  if (!block) return nullptr;
  // The call replaces the handle it is given, so a handle still equal to the source means that no
  // copy was made.
  Handle copy = block;
  PortDuplicateHandle(&copy);
  return copy == block ? nullptr : copy;
}

// A segment between projected points, as pane values. ProjectSegment hands over only shown
// segments, their ends finite and within the pane's limit, so the conversion only truncates them.
void DrawSegment(const Vector3d& a, const Vector3d& b) {
  SInt16 ah, av, bh, bv;
  if (!PaneCoordinate(a.x, &ah) || !PaneCoordinate(a.y, &av) || !PaneCoordinate(b.x, &bh) || !PaneCoordinate(b.y, &bv))
    return;
  PortPenMove(ah, av);
  PortPenLine(bh, bv);
}

}  // namespace

void VLCrosshairCursor::IVLCrosshairCursor(VLViewTransform* v, VLGWorldOS* w, const Rect* rect, GrafPtr p,
                                           CView* owner) {
  viewTransform = v;
  offscreenWorld = w;
  if (rect) paneRect = *rect;
  panePort = p;
  pane = owner;
  point = {};
  SetCrosshairExtent(25.0);
  snapSpacing = 0.5;
  locateMode = 0;
  forceLocate = forceLocateByPane = anchorSet = shiftSuspended = 0;
  crosshairPattern = NewColourPattern(0, 30000, 65000);
  normalPattern = NewColourPattern(50000, 20000, 50000);
  // Without memory for its colours the cursor is not made: its owner disposes of what it has.
  ThrowIfNil(crosshairPattern);
  ThrowIfNil(normalPattern);
}

void VLCrosshairCursor::Dispose() {
  // Either pattern can be null here, when initialisation stopped for want of memory. Both are
  // cleared afterwards so that a second call does not free them again.
  if (crosshairPattern) PortDisposePixPat(crosshairPattern);
  if (normalPattern) PortDisposePixPat(normalPattern);
  crosshairPattern = normalPattern = nullptr;
  ReleaseFaceFrames();
  CCrosshairLocator::Dispose();
}

Boolean VLCrosshairCursor::SnapToGrid(Vector3d* p) {
  // The mask has one bit per axis: 7 rounds x, y and z, while with Option down a normal role of 2
  // gives 1 << 2 = 4, the third axis alone.
  const unsigned mask = (vlui::CurrentModifiers() & optionKey) ? 1u << AxisRole(gAxisZ) : 7u;
  return RoundToGrid(p, snapSpacing, mask);
}

void VLCrosshairCursor::SetCrosshairExtent(double v) {
  // Clamping comes before the cast, so the value and its negative both fit SInt16. The height is
  // doubled before truncation: 12.7 gives 12 across but 25 up, and 20000 gives 20000 across but
  // 32000 up.
  const SInt16 h = SInt16(std::fmax(-32000.0, std::fmin(32000.0, v)));
  const SInt16 up = SInt16(std::fmax(-32000.0, std::fmin(32000.0, 2.0 * v)));
  const SInt16 limits[6] = {SInt16(-h), SInt16(-h), 0, h, h, up};
  for (int i = 0; i < 6; ++i) extent[i] = limits[i];
}

Boolean VLCrosshairCursor::SetSnapSpacing(double spacing) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too.
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return false;
  snapSpacing = spacing;
  return true;
}

void VLCrosshairCursor::BroadcastPoint(const Vector3d* p, Boolean now) {
  Vector3d start = *p;
  if (locateMode == 1) {
    // With no matrix for this object and face, start keeps the model point copied above, and that
    // is what is sent.
    if (const Matrix4d* toFace = FaceFrame(worldToFaceFrames, faceObjectIndex, faceIndex))
      TransformPoint4x4(p, toFace, &start);
  } else if (locateMode == 2 && planeObject) {
    planeObject->WorldToPlane(p, &start);
  }
  NotifyDependents(now ? kStartPointNow : kStartPoint, &start);
}

void VLCrosshairCursor::DrawCrosshair() {
  if (!panePort) return;
  GrafPtr saved;
  PortGetPort(&saved);
  PortSetPort(panePort);
  PortPenNormal();
  if (outlineShown) {
    // The outline stays put, so it is drawn in copy mode.
    for (int e = 0; e < 4; ++e)
      if (outlineEdgeShown[e]) DrawSegment(projected[10 + e], projected[14 + e]);
  }
  if (crosshairPattern) PortPenPixPat(crosshairPattern);
  PortPenMode(patXor);
  // The line along the normal axis: kXLine for x, kYLine for y, kZLine for z.
  static constexpr int kLineAlong[3] = {kXLine, kYLine, kZLine};
  // In face mode the line along the face's y (kept as the x line) takes the second colour.
  const int normalLine = locateMode == 1 ? int(kXLine) : kLineAlong[AxisRole(gAxisZ)];
  for (int line : {kYLine, kXLine, kZLine}) {
    if (!lineShown[line]) continue;
    // The second colour is set for this one line and put back straight after, so the remaining
    // lines and the ground arms keep the first.
    if (line == normalLine && normalPattern) PortPenPixPat(normalPattern);
    // Line i runs from projected[i] to projected[i + 3]. Ground arms use the pairs 6-7 and 8-9,
    // and outline edge e runs from 10 + e to 14 + e.
    DrawSegment(projected[line], projected[line + 3]);
    if (line == normalLine && crosshairPattern) PortPenPixPat(crosshairPattern);
  }
  if (groundCrossShown)
    for (int arm = 0; arm < 2; ++arm)
      if (groundArmShown[arm]) DrawSegment(projected[6 + 2 * arm], projected[7 + 2 * arm]);
  // The pen is reset while the pane's port is still current, or the inverting mode and pattern
  // would stay behind in it.
  PortPenNormal();
  PortSetPort(saved);
  // Inverting twice takes the lines off again.
  shown = shown ? 0 : 1;
}

Boolean VLCrosshairCursor::SetLocateMode(SInt16 mode, VLUser3DObject* object, Boolean redraw, Vector3d* p) {
  // In face mode a different object counts as a change, so its frames are built again.
  if (mode == locateMode && (mode != 1 || object == faceObject)) return false;
  locateMode = mode;
  if (mode == 0) {
    faceObject = nullptr;
    ReleaseFaceFrames();
  }
  if (mode == 1) BuildFaceFrames(object);
  // An object that is not a working-plane tool becomes null here, and points then stay in model
  // coordinates.
  if (mode == 2) SetPlaneObject(dynamic_cast<CWorkingPlaneTool*>(object));
  // The mode has already changed by now, so false here does not mean that nothing happened.
  if (!redraw || !panePort) return false;
  GrafPtr saved;
  PortGetPort(&saved);
  // PortGetMouse answers in the coordinates of the current port, so the pane's port must be set
  // first.
  PortSetPort(panePort);
  EraseCrosshair();
  // Modes 1 and 2 have already set this in their helpers; mode 0 has not.
  forceLocate = 1;
  Point mouse;
  PortGetMouse(&mouse);
  PortSetPort(saved);
  if (!Locate(mouse, p)) return false;
  DrawCrosshair();
  return true;
}

void VLCrosshairCursor::ReleaseFaceFrames() {
  for (Handle block : worldToFaceFrames) PortFreeHandle(block);
  for (Handle block : faceToWorldFrames) PortFreeHandle(block);
  worldToFaceFrames.clear();
  faceToWorldFrames.clear();
}

void VLCrosshairCursor::BuildFaceFrames(VLUser3DObject* object) {
  forceLocate = 1;
  locateMode = 1;
  currentFaceIndex = -1;
  ReleaseFaceFrames();
  faceObject = object;
  VLArray* selection = gCurrentSelection;
  // Selection items count from 1 and the lists from 0, so item n has its blocks at n - 1. An empty
  // item still adds a pair of nulls: if item 3 is null, item 4 stays at index 3.
  for (long n = 1; selection && n <= selection->GetNumItems(); ++n) {
    auto* selected = static_cast<VLUser3DObject*>(selection->PointerAt(n));
    Handle toFrames = nullptr, fromFrames = nullptr;
    if (selected) selected->BuildFaceFrames(viewTransform, &toFrames, &fromFrames);
    worldToFaceFrames.push_back(toFrames);
    faceToWorldFrames.push_back(fromFrames);
  }
}

void VLCrosshairCursor::SetPlaneObject(CWorkingPlaneTool* object) {
  planeObject = object;
  forceLocate = 1;
  locateMode = 2;
  // Sent last, so that dependents asking the cursor find the new plane and mode in place.
  NotifyDependents(kPlaneEntered, nullptr);
}

void VLCrosshairCursor::CopyStateTo(VLCrosshairCursor* other) const {
  // The other cursor must not be this one, since its frames are freed before the copying starts.
  other->ReleaseFaceFrames();
  // The view transform and the objects are shared pointers, not owned. The other cursor's port,
  // patterns and shown flag are left alone, as they describe its own pane.
  other->viewTransform = viewTransform;
  other->forceLocate = forceLocate;
  other->forceLocateByPane = forceLocateByPane;
  other->anchorSet = anchorSet;
  other->shiftSuspended = shiftSuspended;
  other->anchor = anchor;
  other->faceAnchor = faceAnchor;
  std::copy(std::begin(extent), std::end(extent), other->extent);
  other->snapSpacing = snapSpacing;
  other->nudgeDistance = nudgeDistance;
  other->locateMode = locateMode;
  other->faceObject = faceObject;
  other->lockedFaceObject = lockedFaceObject;
  other->planeObject = planeObject;
  other->faceIndex = faceIndex;
  other->currentFaceIndex = currentFaceIndex;
  other->lockedFaceIndex = lockedFaceIndex;
  other->faceObjectIndex = faceObjectIndex;
  std::copy(std::begin(crosshairPoints), std::end(crosshairPoints), other->crosshairPoints);
  std::copy(std::begin(outline), std::end(outline), other->outline);
  std::copy(std::begin(projected), std::end(projected), other->projected);
  std::copy(std::begin(lineShown), std::end(lineShown), other->lineShown);
  std::copy(std::begin(groundArmShown), std::end(groundArmShown), other->groundArmShown);
  std::copy(std::begin(outlineEdgeShown), std::end(outlineEdgeShown), other->outlineEdgeShown);
  other->groundCrossShown = groundCrossShown;
  other->outlineShown = outlineShown;
  other->rayOrigin = rayOrigin;
  other->rayVector = rayVector;
  other->lastPanePoint = lastPanePoint;
  other->point = point;
  for (std::size_t n = 0; n < worldToFaceFrames.size(); ++n) {
    Handle to = Duplicate(worldToFaceFrames[n]), from = Duplicate(faceToWorldFrames[n]);
    // Stored before the check, so that if only one of the two copies succeeded, ReleaseFaceFrames
    // still frees it.
    other->worldToFaceFrames.push_back(to);
    other->faceToWorldFrames.push_back(from);
    // A null source block copies as null and is no failure; only a block that exists but has no
    // copy is.
    if ((worldToFaceFrames[n] && !to) || (faceToWorldFrames[n] && !from)) {
      other->ReleaseFaceFrames();
      return;
    }
  }
}

SInt16 VLCrosshairCursor::GetFaceOutline(Vector3d corners[4]) const {
  for (int c = 0; c < 4; ++c) corners[c] = faceOutlineInModel[c];
  return lockedFaceIndex;
}

void VLCrosshairCursor::SetAnchor(const Vector3d* p) {
  anchor = *p;
  if (locateMode == 2 && planeObject) planeObject->WorldToPlane(p, &anchor);
}

Boolean VLCrosshairCursor::SetNudgeDistance(double distance) {
  // The finiteness test is needed for NaN, which would pass the comparison with 0.
  if (!std::isfinite(distance) || distance <= 0.0) return false;
  nudgeDistance = distance;
  return true;
}
