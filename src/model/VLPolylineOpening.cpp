/*
 * Makes, edits and stores an opening shaped as a prism between two faces of its owner.
 * PlaceOutline, for clicked points, and ReadOpening, for a file record, both get their store from
 * InitOutlineStorage and then fill in the vertices; BuildTopology derives edges and loops from the
 * counts alone, and the planes are computed once loops and vertices are both there. The corner
 * rectangles are derived from the outlines. DrawSelected projects them and keeps the pane
 * positions that FindHandle later compares with the mouse, so drawing has to come before finding.
 * gVertexEditMode switches the handles from rectangle corners to outline vertices.
 */
#include "VLPolylineOpening.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "BoxLayout.h"
#include "DETException.h"
#include "GeometryKernel.h"
#include "Memory.h"
#include "ObjectList.h"
#include "QuickDraw.h"
#include "TextLines.h"
#include "VLOpeningOwner.h"
#include "VLPolyline.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"

namespace {

constexpr double kOpeningZero = 0.00001;
// Starting values of the extremes in the face's frame.
constexpr double kFarLow = -999999.0;
constexpr double kFarHigh = 999999.0;
// 3n edges must fit the 16-bit counts.
constexpr SInt16 kMostOutlinePoints = 32767 / 3;
constexpr SInt16 kLeastOutlinePoints = 3;

// The loop names consecutive vertices: first 5 and count 5 give 5, 6, 7, 8, 9. A negative count is
// treated as zero.
Handle NewRunLoop(SInt16 first, SInt16 count) {
  std::vector<SInt16> run(std::size_t(std::max<SInt16>(count, 0)));
  for (std::size_t i = 0; i < run.size(); ++i) run[i] = SInt16(first + SInt16(i));
  return boxlayout::NewLoopBlock(run.data(), SInt16(run.size()));
}

// The extremes of points in a face frame, as the outline routines keep them.
struct FrameExtent {
  // The lows start high and the highs start low, so the first point taken sets all four. This
  // holds for coordinates inside the starting values; with no point taken the extent stays
  // inverted.
  double xLow = kFarHigh, xHigh = kFarLow, yLow = kFarHigh, yHigh = kFarLow;
  void Take(const Vector3d& q) {
    xLow = std::min(xLow, q.x);
    xHigh = std::max(xHigh, q.x);
    yLow = std::min(yLow, q.y);
    yHigh = std::max(yHigh, q.y);
  }
  // The rectangle's corners at depth z, back in model coordinates.
  void Corners(Matrix4d frame, double z, Vector3d* rect) const {
    // The corners go round the rectangle, so neighbours in the array share a side; DrawSelected
    // relies on this when it joins corner k to k + 1. The frame is passed by value because it is
    // transposed here, which inverts a rotation, and the caller's matrix must stay as it was.
    const Vector3d corners[4] = {{xLow, yLow, z}, {xLow, yHigh, z}, {xHigh, yHigh, z}, {xHigh, yLow, z}};
    TransposeMatrix4x4(&frame);
    for (int k = 0; k < 4; ++k) TransformPoint3x4(&frame, &corners[k], &rect[k]);
  }
};

bool PaneSpot(double value, SInt16* out) { return PaneCoordinate(value + 0.5, out); }

// The square is five pixels wide: x = 10 gives left 8 and right 13, and QuickDraw leaves out the
// right and bottom edges. If one side does not fit a pane coordinate, the whole handle is dropped.
void PaintHandleAt(const Vector3d& p) {
  SInt16 top, left, bottom, right;
  if (!PaneCoordinate(p.y - 2, &top) || !PaneCoordinate(p.x - 2, &left) || !PaneCoordinate(p.y + 3, &bottom) ||
      !PaneCoordinate(p.x + 3, &right))
    return;
  const Rect handle{top, left, bottom, right};
  PortPaintRect(&handle);
}

}  // namespace

// The turn is judged at the point with the greatest y in the face's frame. An extreme corner of an
// outline is convex even if the outline has notches elsewhere, so the sign of the cross product
// there gives the direction of the whole loop.
void OrientOutline(SInt16 n, Vector3d* points, Vector3d* normal, Vector3d* rect) {
  Matrix4d frame;
  MatrixFromNormal(normal, &frame);
  if (n < 1) return;
  auto* inFrame = reinterpret_cast<Vector3d*>(PortAllocBlock(Size(n) * Size(sizeof(Vector3d))));
  // An outline left in the order it was clicked could face into its owner: no scratch, no outline.
  if (!inFrame) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  FrameExtent extent;
  double top = kFarLow;
  SInt16 t = 0;
  for (SInt16 i = 0; i < n; ++i) {
    TransformPoint3x4(&frame, &points[i], &inFrame[i]);
    // The comparison is strict, so of several points at the same height the first one is used.
    if (inFrame[i].y > top) {
      top = inFrame[i].y;
      t = i;
    }
    extent.Take(inFrame[i]);
  }
  Vector3d a, b, c;
  // Adding n before the remainder keeps the index from going negative: t = 0 with n = 4 gives 3,
  // the last point.
  VectorSubtract(&inFrame[(t + n - 1) % n], &inFrame[t], &a);
  VectorSubtract(&inFrame[(t + 1) % n], &inFrame[t], &b);
  VectorDivide(&a, VectorLength(&a), &a);
  VectorDivide(&b, VectorLength(&b), &b);
  VectorCross(&a, &b, &c);
  // The depth is read before the scratch block is freed; the corners below still need it.
  const double z = inFrame[0].z;
  PortFreeBlock(reinterpret_cast<Ptr>(inFrame));
  if (c.z > 0.0) std::reverse(points, points + n);
  if (rect) extent.Corners(frame, z, rect);
}

// The face must be one the owner has: GetFaceNormal writes nothing for an index out of range, and
// the frame would then be built from an unset normal.
void OutlineBoundsOnFace(SInt16 n, const Vector3d* points, SInt16 face, VLUser3DObject* owner, Vector3d* rect) {
  owner->SetArrayPointers();
  Vector3d normal;
  owner->GetFaceNormal(face, &normal);
  Matrix4d frame;
  MatrixFromNormal(&normal, &frame);
  FrameExtent extent;
  double z = 0.0;
  for (SInt16 i = 0; i < n; ++i) {
    Vector3d q;
    TransformPoint3x4(&frame, &points[i], &q);
    extent.Take(q);
    z = q.z;
  }
  extent.Corners(frame, z, rect);
}

// ---- The box ----

Boolean VLPolylineOpening::InitOutlineStorage(SInt16 n) {
  // The largest n, 10922, gives 32766 edges and 21844 vertices. One more point would need 32769
  // edges, past what a 16-bit count holds.
  if (n < kLeastOutlinePoints || n > kMostOutlinePoints) return false;
  return MakeSideStorage(n, [](VLOpening* opening) { static_cast<VLPolylineOpening*>(opening)->BuildTopology(); });
}

void VLPolylineOpening::BuildTopology() {
  SetArrayPointers();
  typeCode = kObjectTypeOpening;
  // Both m and h equal the number of outline points, one taken from the edges and one from the
  // vertices.
  const SInt16 m = SInt16(edgeCount / 3), h = SInt16(vertexCount / 2);
  for (SInt16 i = 0; i < edgeCount && m > 0; ++i) {
    // With four outline points, edge 3 joins 3 to 0, edge 7 joins 7 to 4, and edge 9 joins 1 to 5.
    // The remainder closes each ring.
    if (i < m)
      edges[i] = EdgeRecord{i, SInt16((i + 1) % m)};
    else if (i < 2 * m)
      edges[i] = EdgeRecord{SInt16(h + (i - m)), SInt16(h + (i - m + 1) % m)};
    else
      edges[i] = EdgeRecord{SInt16(i - 2 * m), SInt16(i - m)};
  }
  FreeOutline(&frontOutline);
  FreeOutline(&backOutline);
  frontOutline.loop = NewRunLoop(0, h);
  frontOutline.loopCount = h;
  frontOutline.degenerate = 0;
  backOutline.loop = NewRunLoop(h, h);
  backOutline.loopCount = h;
  backOutline.degenerate = 0;
  // Releasing up to the capacity also sets the loops to null, so if a new block cannot be had
  // below, the remaining faces hold no freed handles.
  ReleaseFaceLoops(0, faceCapacity);
  for (SInt16 f = 0; f < faceCount; ++f) {
    // With h = 4, face 0 is 3, 0, 4, 7 and face 1 is 0, 1, 5, 4. Face 0 needs its own case because
    // f - 1 would be negative.
    const SInt16 side[4] = {f == 0 ? SInt16(h - 1) : SInt16(f - 1), f, SInt16(h + f),
                            f == 0 ? SInt16(2 * h - 1) : SInt16(h + f - 1)};
    Handle loop = boxlayout::NewLoopBlock(side, 4);
    // The block is made first and the pointers are taken after it, because an allocation can move
    // the store that faces points into.
    SetArrayPointers();
    faces[f].loop = loop;
    faces[f].loopCount = 4;
    faces[f].degenerate = 0;
  }
}

void VLPolylineOpening::UpdateOutline() {
  BuildTopology();
  MarkChanged();
}

Boolean VLPolylineOpening::PlaceOutline(SInt16 n, Vector3d* points, SInt16 face, VLOpeningOwner* newOwner) {
  if (!newOwner || !InitOutlineStorage(n)) return false;
  owner = newOwner;
  TakeOwnerLook();
  frontFace = face;
  owner->SetArrayPointers();
  Vector3d normal;
  owner->GetFaceNormal(frontFace, &normal);
  // The points are put in order before any ray is cast, so that vertex i and vertex n + i come
  // from the same reordered point.
  OrientOutline(n, points, &normal, frontRect);
  Vector3d behind = points[0];
  // The first point's ray chooses the back face. The loop then asks again for every point, the
  // first included, since each call also gives the far point to store.
  backFace = owner->FindOppositeFace(&points[0], frontFace, &behind);
  for (SInt16 i = 0; i < n; ++i) {
    // One ray that leaves through another face, or through none, refuses the outline before
    // AddOpening is reached, so the owner does not list a half-filled opening.
    if (backFace < 0 || owner->FindOppositeFace(&points[i], frontFace, &behind) != backFace) return false;
    SetArrayPointers();
    vertices[i] = points[i];
    vertices[n + i] = behind;
  }
  for (int k = 0; k < 4; ++k) owner->FindOppositeFace(&frontRect[k], frontFace, &backRect[k]);
  CalcFacePlanes();
  owner->AddOpening(this);
  return true;
}

void VLPolylineOpening::CalcFacePlanes() {
  VLUser3DObject::CalcFacePlanes();
  CalcOutlinePlanes();
}

Boolean VLPolylineOpening::ValidateOutline(Boolean front, const Vector3d* point) {
  SetArrayPointers();
  if (faceCount < 1) return false;
  const FaceRecord first = faces[0];
  // PointInFace works on a face by index, so the outline's record borrows slot 0 for the test. The
  // record saved above goes back afterwards, with the pointers taken again in case the store
  // moved.
  faces[0] = front ? frontOutline : backOutline;
  const Boolean inside = PointInFace(0, point, 0);
  SetArrayPointers();
  faces[0] = first;
  return inside;
}

// ---- Handles ----

int VLPolylineOpening::SideFacingEye(VLViewTransform* view) {
  if (!owner) return -1;
  Vector3d eye, normal;
  view->GetEyePoint(&eye);
  owner->GetFaceNormal(frontFace, &normal);
  // The front is tested first and wins if both faces qualify. An eye at (0, 0, 10) gives 0 for a
  // front normal of (0, 0, 1); with a front normal of (0, 0, -1) and a back normal of (0, 0, 1) it
  // gives 1.
  if (VectorDot(&eye, &normal) >= 0.0) return 0;
  owner->GetFaceNormal(backFace, &normal);
  return VectorDot(&eye, &normal) >= 0.0 ? 1 : -1;
}

void VLPolylineOpening::SetCornerRectangles() {
  SetArrayPointers();
  const SInt16 h = SideCount();
  if (!owner || h < 1) return;
  // Both outlines are copied out so that the points stay valid through the two calls, wherever the
  // store lies.
  const std::vector<Vector3d> points(vertices, vertices + 2 * h);
  OutlineBoundsOnFace(h, points.data(), frontFace, owner, frontRect);
  OutlineBoundsOnFace(h, points.data() + h, backFace, owner, backRect);
}

void VLPolylineOpening::DrawSelected(VLViewTransform* view) {
  if (!projectedVisible || !owner || !storage || vertexCount <= 0) return;
  Vector3d eye;
  view->GetEyePoint(&eye);
  // The cache has to exist before projecting: without it screenPoints and viewPoints are null.
  BuildViewCache();
  UInt8 clipped = 0;
  if (!view->ProjectPolygon(vertices, vertexCount, screenPoints, &clipped, viewPoints, 1)) return;
  clippedEdges = clipped;
  const SInt16 n = faceCount;
  if (gVertexEditMode) {
    Vector3d normal;
    owner->GetFaceNormal(frontFace, &normal);
    // Only one outline gets handles. With four points, a front face turned away from the eye
    // starts the loop at 4 and paints vertices 4 to 7.
    const SInt16 first = VectorDot(&eye, &normal) < 0.0 ? n : 0;
    SetArrayPointers();
    for (SInt16 i = first; i < first + n; ++i)
      if (!(clippedEdges && !vertexUnclipped[i])) PaintHandleAt(screenPoints[i]);
    return;
  }
  if (clippedEdges) return;
  // The rectangles are worked out again at every such drawing, so they follow vertices that have
  // been moved since.
  SetCornerRectangles();
  for (int side = 0; side < 2; ++side) {
    Vector3d normal;
    owner->GetFaceNormal(side == 0 ? frontFace : backFace, &normal);
    if (VectorDot(&eye, &normal) < 0.0) continue;
    const Vector3d* rect = side == 0 ? frontRect : backRect;
    Vector3d* screen = side == 0 ? frontRectScreen : backRectScreen;
    for (int k = 0; k < 4; ++k) {
      // The projected corner is kept in the member array, where FindHandle looks for it.
      view->ProjectPoint(&rect[k], &screen[k]);
      PaintHandleAt(screen[k]);
    }
    PortPenPattern(&qd.dkGray);
    for (int k = 0; k < 4; ++k) {
      SInt16 h0, v0, h1, v1;
      // A side with an end outside the pane's coordinate range is left out; the others are still
      // drawn.
      if (!PaneSpot(screen[k].x, &h0) || !PaneSpot(screen[k].y, &v0) || !PaneSpot(screen[(k + 1) % 4].x, &h1) ||
          !PaneSpot(screen[(k + 1) % 4].y, &v1))
        continue;
      PortPenMove(h0, v0);
      PortPenLine(h1, v1);
    }
    PortPenPattern(&qd.black);
  }
}

Boolean VLPolylineOpening::FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16* unused,
                                      Boolean checkModel, VLViewTransform* view) {
  if (gVertexEditMode) return VLOpening::FindHandle(modelPoint, panePoint, handle, unused, checkModel, view);
  // A clipped projection drew no corners, and a side turned away shows none: no handle there.
  const int side = clippedEdges ? -1 : SideFacingEye(view);
  if (side < 0) return false;
  const Vector3d* rect = side == 0 ? frontRect : backRect;
  const Vector3d* screen = side == 0 ? frontRectScreen : backRectScreen;
  for (SInt16 k = 0; k < 4; ++k) {
    const Vector3d& c = rect[k];
    // The model test is a separate limit on each axis, so it accepts a cube around the corner and
    // not a sphere.
    if (checkModel && !(std::fabs(c.x - modelPoint->x) < 5.0 && std::fabs(c.y - modelPoint->y) < 5.0 &&
                        std::fabs(c.z - modelPoint->z) < 5.0))
      continue;
    // Corner 2 of the back rectangle is reported as handle 6, which GetHandlePoint turns back into
    // backRect[2].
    if (std::fabs(screen[k].x - panePoint.h) < 3.0 && std::fabs(screen[k].y - panePoint.v) < 3.0) {
      *handle = SInt16(side == 0 ? k : k + 4);
      return true;
    }
  }
  return false;
}

void VLPolylineOpening::GetHandlePoint(Vector3d* out, SInt16 index, Boolean isVertex) {
  if (gVertexEditMode) {
    VLOpening::GetHandlePoint(out, index, isVertex);
    return;
  }
  // An edge handle or an index outside 0 to 7 leaves the output as the caller had it.
  if (!isVertex || index < 0 || index > 7) return;
  *out = index < 4 ? frontRect[index] : backRect[index - 4];
}

void VLPolylineOpening::Stretch(Vector3d* anchor, Vector3d* factors, Vector3d* handle) {
  VLOpening::Stretch(anchor, factors, handle);
}

// ---- Copies ----

VLUser3DObject* VLPolylineOpening::MakeCopy(VLUser3DObject* target) {
  // The target is made here so that it has this class's rectangles; a target passed in must be a
  // VLPolylineOpening too, because the cast below is unchecked.
  if (!target) target = NewCopyTarget<VLPolylineOpening>();
  auto* copy = static_cast<VLPolylineOpening*>(VLOpening::MakeCopy(target));
  std::copy_n(frontRect, 4, copy->frontRect);
  std::copy_n(backRect, 4, copy->backRect);
  return copy;
}

Boolean VLPolylineOpening::IsPolylineOpening() { return true; }

// ---- The native file ----

void VLPolylineOpening::WriteText(std::FILE* file, double factor) {
  vltext::CheckPrint(std::fputs("PolyOpening:\n", file), kDEErrorErrorWritingModelFile);
  vltext::CheckPrint(std::fprintf(file, "faces: %d %d\n", frontFace, backFace), kDEErrorErrorWritingModelFile);
  // The count covers both outlines, so a four-point opening writes 8; ReadOpening halves it again.
  vltext::CheckPrint(std::fprintf(file, "numVerts: %d\n", vertexCount), kDEErrorErrorWritingModelFile);
  SetArrayPointers();
  const vltext::RecordInWriting record("a polyline opening in it");
  for (SInt16 i = 0; i < vertexCount; ++i)
    vltext::WriteVertexLine(file, vertices[i], factor, kOpeningZero, kDEErrorErrorWritingModelFile);
  ThrowIfFileError(file, kDEErrorErrorWritingModelFile);
}

bool VLPolylineOpening::ReadOpening(std::istream& in, SInt32 ownerPosition, double factor) {
  // The cast gives null when the object at that position is not an opening owner, and the record
  // is refused before anything is read from it.
  auto* found = dynamic_cast<VLOpeningOwner*>(ObjectAtListPosition(ownerPosition));
  if (!found) {
    vltext::FailAt(in, vltext::Tell(in), "a polyline opening has no opening owner before it");
    return false;
  }
  // The position is noted before the word is taken, so the failure is reported where the word
  // should have been.
  std::streampos at = vltext::Tell(in);
  if (!vltext::TakeWord(in, "faces:")) {
    vltext::FailAt(in, at, "a polyline opening record does not go on with \"faces:\"");
    return false;
  }
  // Both faces must be faces of the owner: the opening lies on them.
  long front = 0, back = 0;
  if (!vltext::ReadInteger(in, 0, found->faceCount - 1, &front) ||
      !vltext::ReadInteger(in, 0, found->faceCount - 1, &back)) {
    vltext::FailAt(in, vltext::Tell(in), "a polyline opening names a face its owner does not have");
    return false;
  }
  at = vltext::Tell(in);
  if (!vltext::TakeWord(in, "numVerts:")) {
    vltext::FailAt(in, at, "a polyline opening record does not go on with \"numVerts:\"");
    return false;
  }
  long count = 0;
  if (!vltext::ReadInteger(in, 2 * kLeastOutlinePoints, 2 * kMostOutlinePoints, &count) || count % 2 != 0) {
    vltext::FailAt(in, at, "a polyline opening's vertex count is not an even number from 6 to 21844");
    return false;
  }
  // Every vertex is read before the store is made: a short record leaves no geometry.
  std::vector<Vector3d> points;
  // The count has already been limited to 21844, so a damaged file cannot ask for an excessive
  // reservation.
  points.reserve(std::size_t(count));
  for (long i = 0; i < count; ++i) {
    double x = 0, y = 0, z = 0, w = 0;
    at = vltext::Tell(in);
    if (!vltext::ReadDouble(in, &x) || !vltext::ReadDouble(in, &y) || !vltext::ReadDouble(in, &z) ||
        !vltext::ReadDouble(in, &w)) {
      vltext::FailVertexAt(in, at, "a polyline opening has fewer vertex lines than its count");
      return false;
    }
    // The fourth number on the line is read but not used. Scaling comes before the check, so the
    // limits apply to model coordinates.
    Vector3d point{x * factor, y * factor, z * factor};
    if (const char* refusal = vltext::RefuseCoordinates(&point)) {
      vltext::FailAt(in, at, refusal);
      return false;
    }
    points.push_back(point);
  }
  // The count was checked above, so a refusal here is treated as lack of memory.
  if (!InitOutlineStorage(SInt16(count / 2))) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  SetArrayPointers();
  std::copy(points.begin(), points.end(), vertices);
  frontFace = SInt16(front);
  backFace = SInt16(back);
  // The owner is set before the calls below, since SetCornerRectangles returns without doing
  // anything when there is none.
  owner = found;
  UpdateOutline();
  // The faces are oriented before the planes are computed, because a plane is derived from its
  // loop.
  OrientFaces();
  CalcFacePlanes();
  TakeOwnerLook();
  SetCornerRectangles();
  MarkChanged();
  return true;
}
