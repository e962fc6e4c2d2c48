// An opening's box, its place on its owner's faces, the outlines it gives the owner and the
// view, its selection and palette record, and copies.
#include "VLOpening.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "BoxLayout.h"
#include "CShadowCaster.h"
#include "DETException.h"
#include "GeometryKernel.h"
#include "Memory.h"
#include "ObjectInfoRecord.h"
#include "ObjectList.h"
#include "QuickDraw.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLOpeningOwner.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "ViewDrawingFlags.h"

namespace {

constexpr SInt16 kBoxVertices = 8;
constexpr SInt16 kBoxEdges = 12;
constexpr SInt16 kBoxSides = 4;
// Imported box records give their points in this order: vertex i takes point kImportedOrder[i].
constexpr int kImportedOrder[kBoxVertices] = {1, 0, 4, 5, 2, 3, 7, 6};
// The starting value for a search for a maximum: the negative of the value the minimum searches
// start from.
constexpr double kUnsetMaximum = -kGeomSearchStart;

// A copy of an outline record with a loop block of its own.
void CopyOutline(const FaceRecord& from, FaceRecord* to) {
  PortFreeHandle(to->loop);
  *to = from;
  // The record copy also copied the source's loop handle. It is cleared before anything is
  // allocated, so that a failed allocation leaves no two records owning one block.
  to->loop = nullptr;
  to->loopCount = 0;
  if (const SInt16* entries = LoopEntries(from)) {
    // The entries are taken out first, because the new block's allocation may move the block they
    // are read from.
    std::vector<SInt16> indices(entries, entries + from.loopCount);
    to->loop = boxlayout::NewLoopBlock(indices.data(), SInt16(indices.size()));
    to->loopCount = from.loopCount;
  }
}

// Reverses the loop in place, which turns the outline's winding: 0 1 2 3 becomes 3 2 1 0. With an
// odd count the middle entry stays, and without a loop nothing happens.
void ReverseLoop(FaceRecord* record) {
  SInt16* loop = record->loop ? reinterpret_cast<SInt16*>(*record->loop) : nullptr;
  const SInt16 n = loop ? record->loopCount : 0;
  for (SInt16 i = 0; i < n / 2; ++i) std::swap(loop[i], loop[n - 1 - i]);
}

// Grows (or makes, when null) a block of items of the given size to count items; raises
// kDEErrorNotEnoughMemory.
Handle GrowBlock(Handle block, long count, Size itemSize) {
  const Size size = Size(count) * itemSize;
  if (!block) {
    block = PortAllocHandle(size);
    if (!block) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    return block;
  }
  // The resize reports failure only through the memory error, so the check has to follow it
  // directly.
  PortResizeHandle(block, size);
  ThrowIfMemError(kDEErrorNotEnoughMemory);
  return block;
}

bool PanePoint(const Vector3d& projected, Point* out) { return PanePointFromProjected(&projected, out); }

}  // namespace

VLOpening::VLOpening() { typeCode = kObjectTypeOpening; }

// The outline loops are blocks of their own outside storage, so they are freed here.
VLOpening::~VLOpening() {
  FreeOutline(&frontOutline);
  FreeOutline(&backOutline);
}

// ---- Helpers ----

bool VLOpening::OutlineRange(SInt16 face, SInt16* first) const {
  // Front corners fill the first half of the vertex array and back corners the second, in matching
  // order. For a box the front starts at 0 and the back at 4; a face that is neither gives false
  // and leaves first alone.
  if (face == frontFace) {
    *first = 0;
    return true;
  }
  if (face == backFace) {
    *first = SideCount();
    return true;
  }
  return false;
}

void VLOpening::TakeOwnerLook() {
  color = owner->color;
  // Each channel is halved for drawing: 65535 becomes 32767.
  drawColor = RGBColor{UInt16(color.red >> 1), UInt16(color.green >> 1), UInt16(color.blue >> 1)};
  phase = owner->phase;
}

// Calls the base method by name, so that putting vertices back does not notify the palette as this
// class's SetVertices can.
void VLOpening::RestoreVertices(Handle copy) {
  VLUser3DObject::SetVertices(copy);
  CalcFacePlanes();
}

// Needs an owner. A front face seen exactly edge-on (product 0) counts as facing the view.
SInt16 VLOpening::FaceTowardView(VLViewTransform* view) {
  Vector3d normal;
  owner->GetFaceNormal(frontFace, &normal);
  return VectorDot(&view->planeNormal, &normal) >= 0.0 ? frontFace : backFace;
}

// ---- The box ----

void VLOpening::FreeOutline(FaceRecord* record) {
  PortFreeHandle(record->loop);
  // Cleared so that a later call, such as the destructor's after DiscardStorage, cannot free the
  // same block again.
  record->loop = nullptr;
  record->loopCount = 0;
}

// Takes the opening back to having no box. The face loops go before storage, while the face
// records holding their handles can still be reached, and the last SetArrayPointers drops the
// pointers into the freed blocks.
void VLOpening::DiscardStorage() {
  SetArrayPointers();
  ReleaseFaceLoops(0, faceCapacity);
  faceCount = 0;
  FreeOutline(&frontOutline);
  FreeOutline(&backOutline);
  PortFreeHandle(storage);
  storage = nullptr;
  PortFreeHandle(viewStorage);
  viewStorage = nullptr;
  vertexCount = edgeCount = screenPointCount = 0;
  SetArrayPointers();
}

// Makes room for an opening of k sides: k front and k back corners, 3k edges (front, back and the
// joining ones) and k side faces. For k = 4 that is 8 vertices, 12 edges and 4 faces. The front
// and back are no faces of the opening; frontOutline and backOutline hold them.
Boolean VLOpening::MakeSideStorage(SInt16 k, void (*buildTopology)(VLOpening*)) {
  // Discards a half-made box when the allocation or the topology callback throws. Clearing its
  // pointer after the callback keeps the finished box.
  struct Unmade {
    VLOpening* opening;
    ~Unmade() {
      if (opening) opening->DiscardStorage();
    }
  } unmade{this};
  AllocateStorage(SInt16(2 * k), SInt16(2 * k), SInt16(3 * k), k);
  vertexCount = SInt16(2 * k);
  screenPointCount = SInt16(2 * k);
  edgeCount = SInt16(3 * k);
  faceCount = k;
  SetArrayPointers();
  buildTopology(this);
  unmade.opening = nullptr;
  if (!storage) return false;
  hasOwnedParts = 0;
  edgeHandlesShown = 0;
  referenceVertex = 0;
  return true;
}

Boolean VLOpening::InitBoxStorage() {
  static_assert(kBoxVertices == 2 * kBoxSides && kBoxEdges == 3 * kBoxSides, "a box is an opening of four sides");
  return MakeSideStorage(kBoxSides, [](VLOpening* opening) { opening->BuildBoxTopology(); });
}

// Fills in edges, outlines and side faces from the fixed box layout. The vertices should already
// be in place if the degenerate flags are to describe them, since the flags are worked out here
// from the current coordinates.
void VLOpening::BuildBoxTopology() {
  SetArrayPointers();
  edgeCount = kBoxEdges;
  faceCount = kBoxSides;
  typeCode = kObjectTypeOpening;
  for (SInt16 e = 0; e < kBoxEdges; ++e) edges[e] = boxlayout::kEdgeList[e];

  const SInt16 k = SideCount();
  // The vertex numbers of each outline: a box's on the stack, as every opening read makes them.
  SInt16 shortLoops[2][kBoxSides];
  std::vector<SInt16> longLoops;
  SInt16* front = shortLoops[0];
  SInt16* back = shortLoops[1];
  if (k > kBoxSides) {
    longLoops.resize(2 * std::size_t(k));
    front = longLoops.data();
    back = front + k;
  }
  // For a box the front outline becomes 0 1 2 3 and the back 4 5 6 7, so front corner i lies
  // opposite back corner k + i.
  for (SInt16 i = 0; i < k; ++i) {
    front[i] = i;
    back[i] = SInt16(k + i);
  }
  FreeOutline(&frontOutline);
  FreeOutline(&backOutline);
  frontOutline.loop = boxlayout::NewLoopBlock(front, k);
  frontOutline.loopCount = k;
  frontOutline.degenerate = 0;
  backOutline.loop = boxlayout::NewLoopBlock(back, k);
  backOutline.loopCount = k;
  backOutline.degenerate = 0;

  // The old loops are released before the loop below overwrites their handles, which would
  // otherwise leak.
  ReleaseFaceLoops(0, faceCapacity);
  // The sides are the box layout's faces 1 to 4.
  for (SInt16 f = 0; f < kBoxSides; ++f) {
    Handle loop = boxlayout::NewLoopBlock(boxlayout::kFaceLoops[f + 1], 4);
    // The allocation just made may have moved storage, so faces and vertices are fetched again
    // before use.
    SetArrayPointers();
    faces[f].loop = loop;
    faces[f].loopCount = 4;
    // A side without area: every vertex shares at least two coordinates with the first.
    const Vector3d& p0 = vertices[boxlayout::kFaceLoops[f + 1][0]];
    // The comparison is exact, with no tolerance. Against (0,0,0), a corner (0,0,3) shares x and y
    // and keeps the side flat; (2,0,3) shares only y and gives it area.
    bool flat = true;
    for (SInt16 v : boxlayout::kFaceLoops[f + 1]) {
      const Vector3d& p = vertices[v];
      flat = flat && (p.x == p0.x) + (p.y == p0.y) + (p.z == p0.z) >= 2;
    }
    faces[f].degenerate = flat ? 1 : 0;
  }
}

// Keeps two diagonal corners of each end: 0 and 2 in front, 4 and 6 behind. SetBoxFromCorners
// later rebuilds the box from the second of each pair.
Boolean VLOpening::SaveCorners() {
  SetArrayPointers();
  if (vertexCount >= kBoxVertices) {
    firstFrontCorner = vertices[0];
    oppositeFrontCorner = vertices[2];
    firstBackCorner = vertices[4];
    oppositeBackCorner = vertices[6];
  }
  return true;
}

// Stretches the box to the saved opposite corners while vertices 0 and 4 stay put. With vertex 0
// at (0,0,0), vertex 1 at height 0 and P = (4,0,3), vertex 1 becomes (4,0,0) and vertex 3 (0,0,3).
// The planes are not recomputed here.
void VLOpening::SetBoxFromCorners() {
  SetArrayPointers();
  if (vertexCount < kBoxVertices) return;
  const Vector3d& P = oppositeFrontCorner;
  const Vector3d& F = oppositeBackCorner;
  vertices[1] = Vector3d{P.x, P.y, vertices[1].z};
  vertices[2] = P;
  vertices[3] = Vector3d{vertices[3].x, vertices[3].y, P.z};
  vertices[5] = Vector3d{F.x, F.y, vertices[5].z};
  vertices[6] = F;
  vertices[7] = Vector3d{vertices[7].x, vertices[7].y, F.z};
}

Boolean VLOpening::IsPolylineOpening() { return false; }

// ---- Placing the opening on its owner ----

Boolean VLOpening::CreateOnFace(UInt8 mode, const Vector3d* points, SInt16 face, VLOpeningOwner* newOwner) {
  // Mode 0 starts the opening: the whole front sits on one point and the whole back on the point
  // found behind it. Any other mode gives that opening its size from four front points, so it
  // needs the owner and faces set by a mode 0 call.
  if (mode == 0) {
    if (!newOwner || !InitBoxStorage()) return false;
    owner = newOwner;
    TakeOwnerLook();
    frontFace = face;
    Vector3d behind = points[0];
    backFace = owner->FindOppositeFace(&points[0], frontFace, &behind);
    SetArrayPointers();
    const SInt16 k = SideCount();
    for (SInt16 i = 0; i < k; ++i) {
      vertices[i] = points[0];
      vertices[k + i] = behind;
    }
    // No face lies behind the point, so the opening is not put on the owner's list.
    if (backFace < 0) return false;
    owner->AddOpening(this);
    return true;
  }
  if (!owner || !storage) return false;
  // The back points are collected apart from the vertices, so that if one of the four meets a
  // different back face the box keeps its previous shape.
  Vector3d behind[kBoxSides];
  for (SInt16 i = 0; i < kBoxSides; ++i)
    if (owner->FindOppositeFace(&points[i], frontFace, &behind[i]) != backFace) return false;
  SetArrayPointers();
  for (SInt16 i = 0; i < kBoxSides; ++i) {
    vertices[i] = points[i];
    vertices[kBoxSides + i] = behind[i];
  }
  CalcFacePlanes();
  return true;
}

// Only the owner's list is asked to change. AttachToOwner does nothing unless owner is set.
void VLOpening::DetachFromOwner() {
  if (owner) owner->RemoveOpening(this);
}

void VLOpening::AttachToOwner() {
  if (owner) owner->AddOpening(this);
}

// True only when every front corner lies in the front face and every back corner in the back face.
// The first miss ends the test.
Boolean VLOpening::FitsOwnerFaces() {
  if (!owner) return false;
  SetArrayPointers();
  const SInt16 k = SideCount();
  for (SInt16 i = 0; i < k; ++i) {
    // Both corners are copied because the pointers into storage may not hold across the owner's
    // calls; they are fetched again after each pair.
    const Vector3d front = vertices[i], back = vertices[k + i];
    if (!owner->PointInFace(frontFace, &front, 0) || !owner->PointInFace(backFace, &back, 0)) return false;
    SetArrayPointers();
  }
  return true;
}

// Finds the opening's faces on a candidate from its corners alone. Nothing is changed until both
// faces are found, so a failed attempt keeps the old owner and face numbers.
Boolean VLOpening::AttachByGeometry(VLOpeningOwner* candidate) {
  if (!candidate) return false;
  SetArrayPointers();
  const SInt16 k = SideCount();
  const std::vector<Vector3d> points(vertices, vertices + 2 * k);
  // The first face holding every point of [first, first + k), other than the one to skip.
  const auto faceHolding = [&](SInt16 first, SInt16 skip) -> SInt16 {
    // The lowest-numbered face that holds all k points wins. For a box the back search tests
    // points 4 to 7 and skips the face already taken for the front.
    for (SInt16 f = 0; f < candidate->faceCount; ++f) {
      if (f == skip) continue;
      bool all = true;
      for (SInt16 i = 0; i < k && all; ++i) all = candidate->PointInFace(f, &points[std::size_t(first + i)], 0);
      if (all) return f;
    }
    return -1;
  };
  const SInt16 front = faceHolding(0, -1);
  if (front < 0) return false;
  const SInt16 back = faceHolding(k, front);
  if (back < 0) return false;
  owner = candidate;
  frontFace = front;
  backFace = back;
  TakeOwnerLook();
  owner->AddOpening(this);
  return true;
}

// Follows a change of one of the owner's faces. A face that is neither the front nor the back only
// has the planes recomputed. When a corner fails, those before it have already been moved.
Boolean VLOpening::RefitToFace(SInt16 face) {
  if (!owner) return false;
  const SInt16 k = SideCount();
  if (face == frontFace) {
    for (SInt16 i = 0; i < k; ++i) {
      SetArrayPointers();
      const Vector3d at = vertices[i];
      Vector3d foot;
      if (!owner->ProjectOntoFace(&at, frontFace, &foot)) return false;
      SetArrayPointers();
      vertices[i] = foot;
    }
  }
  // Back corners are not projected from their old places but found anew from the front ones, which
  // keeps corner k + i behind corner i. Meeting another face than backFace is a failure.
  if (face == backFace) {
    for (SInt16 i = 0; i < k; ++i) {
      SetArrayPointers();
      const Vector3d at = vertices[i];
      Vector3d behind;
      if (owner->FindOppositeFace(&at, frontFace, &behind) != backFace) return false;
      SetArrayPointers();
      vertices[k + i] = behind;
    }
  }
  CalcFacePlanes();
  return true;
}

// Builds the box from eight imported points, reordered so that vertex 0 takes point 1 and vertex 2
// takes point 4. The opening is not added to the owner's list here.
void VLOpening::SetOutline(const Vector3d* boxPoints, SInt16 newFrontFace, SInt32 ownerPosition) {
  auto* found = dynamic_cast<VLOpeningOwner*>(ObjectAtListPosition(ownerPosition));
  // Without an owner there the opening would be cut through nothing: it stays unmade.
  if (!found || !InitBoxStorage()) return;
  SetArrayPointers();
  for (int i = 0; i < kBoxVertices; ++i) vertices[i] = boxPoints[kImportedOrder[i]];
  owner = found;
  TakeOwnerLook();
  frontFace = newFrontFace;
  // Opposites are defined for the six box faces only; with any other front number backFace keeps
  // its value.
  if (newFrontFace >= 0 && newFrontFace < 6) backFace = boxlayout::OppositeFace(newFrontFace);
  SaveCorners();
  CalcFacePlanes();
}

// ---- Extent in the wall ----

Boolean VLOpening::GetWallExtent(VLViewTransform* view, double* height, double* width, double* depth,
                                 Vector3d* reference, Vector3d* normal) {
  if (!owner) return false;
  Vector3d eye, n, back;
  view->GetEyePoint(&eye);
  owner->GetFaceNormal(frontFace, &n);
  owner->GetFaceNormal(backFace, &back);
  // Becomes false when the front normal is turned round: the wall is not horizontal, its front
  // looks away from the eye and its back does not. The normal handed back is then the turned one.
  Boolean facing = true;
  // The eye is taken as a vector from the origin, as the wall's side is told everywhere.
  if (std::fabs(n.z) < 1.0 && VectorDot(&eye, &n) < 0.0 && !(VectorDot(&eye, &back) < 0.0)) {
    VectorScale(&n, -1.0, &n);
    facing = false;
  }
  *normal = n;

  // Into the wall's frame: n onto +x, the wall's length onto y, the vertical onto z.
  double a = 0.0;
  Matrix4d turn;
  SetIdentity4x4(&turn);
  // A horizontal face has no direction in plan, so turn stays the identity and a stays 0.
  // Otherwise a is the normal's heading and e its elevation. For n = (0,1,0), a is 90 degrees and
  // e is 0, and the point (2,5,1) becomes (5,-2,1): depth 5, position -2 along the wall, height 1.
  if (std::fabs(n.z) < 1.0) {
    a = std::atan2(n.y, n.x);
    const double e = std::asin(n.z);
    Matrix4d Y, Z;
    SetIdentity4x4(&Y);
    SetIdentity4x4(&Z);
    Y.at(0, 0) = std::cos(e);
    Y.at(0, 2) = std::sin(e);
    Y.at(2, 0) = -std::sin(e);
    Y.at(2, 2) = std::cos(e);
    Z.at(0, 0) = std::cos(a);
    Z.at(0, 1) = std::sin(a);
    Z.at(1, 0) = -std::sin(a);
    Z.at(1, 1) = std::cos(a);
    MatrixMultiply(&Z, &Y, MatrixShape{3, 3}, MatrixShape{3, 3}, &turn);
  }
  // Minimum and maximum start at opposite extremes, so the first vertex replaces both. fmin and
  // fmax pass over a coordinate that is not a number.
  double lo[3] = {kGeomSearchStart, kGeomSearchStart, kGeomSearchStart};
  double hi[3] = {kUnsetMaximum, kUnsetMaximum, kUnsetMaximum};
  SetArrayPointers();
  for (SInt16 i = 0; i < vertexCount; ++i) {
    Vector3d p;
    TransformPoint3x4(&turn, &vertices[i], &p);
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::fmin(lo[c], VectorComponent(p, c));
      hi[c] = std::fmax(hi[c], VectorComponent(p, c));
    }
  }
  // The middle of the bottom edge, turned back about z only.
  const double mx = (lo[0] + hi[0]) / 2, my = (lo[1] + hi[1]) / 2;
  *reference = Vector3d{std::cos(a) * mx - std::sin(a) * my, std::sin(a) * mx + std::cos(a) * my, lo[2]};
  *height = hi[2] - lo[2];
  *width = hi[1] - lo[1];
  *depth = hi[0] - lo[0];
  return facing;
}

// ---- Outlines for the owner and the view ----

Boolean VLOpening::AppendHoleOutline(SInt16 face, Handle* points) {
  // The points are the model vertices, not projected ones. A null block is made and an existing
  // one extended.
  SInt16 first = 0;
  if (!OutlineRange(face, &first)) return false;
  const SInt16 k = SideCount();
  const long had = *points ? long(PortHandleSize(*points) / Size(sizeof(Vector3d))) : 0;
  // Two slots more than the corners: one repeats the first corner to close the loop, and the last
  // is not written here. A box added to an empty block takes six slots, with corners in 0 to 3 and
  // the repeat in 4.
  const long count = had + k + 2;
  *points = GrowBlock(*points, count, Size(sizeof(Vector3d)));
  SetArrayPointers();
  auto* out = reinterpret_cast<Vector3d*>(**points);
  for (SInt16 i = 0; i < k; ++i) out[count - k - 2 + i] = vertices[first + i];
  out[count - 2] = vertices[first];
  return true;
}

Handle VLOpening::OutlineOnFace(SInt16 face, UInt8 asHole, SInt16* pointCount, Handle points, UInt8* closeFlag,
                                SInt16* edgeCount, Handle* edgeBlock) {
  *closeFlag = 0;
  BuildViewCache();
  if (!asHole) {
    // The parameter edgeCount hides the member of that name, hence this->. When not asked for a
    // hole, the method draws the box's edges itself and returns the caller's block unchanged.
    for (SInt16 e = 0; e < this->edgeCount; ++e) {
      // The visibility flags are consulted only when the last projection clipped something.
      if (clippedEdges && !edgeVisible[e]) continue;
      Point a, b;
      if (!PanePoint(screenPoints[edges[e].a], &a) || !PanePoint(screenPoints[edges[e].b], &b)) continue;
      PortPenMove(a.h, a.v);
      PortPenLine(b.h, b.v);
    }
    return points;
  }
  SInt16 first = 0;
  if (!OutlineRange(face, &first)) return points;
  *closeFlag = 1;
  const SInt16 k = SideCount();
  const long count = long(*pointCount) + k + 2;
  // Point numbers and counts are kept in 16 bits, so a larger total is refused before anything is
  // grown.
  if (count > 32767) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  points = GrowBlock(points, count, Size(sizeof(Vector3d)));
  // The point count before this outline, and so the index of its first corner.
  const long start = count - k - 2;
  if (gHiddenLineMode) {
    const long pairs = long(*edgeCount) + k;
    if (pairs > 32767) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    *edgeBlock = GrowBlock(*edgeBlock, pairs, Size(sizeof(EdgeRecord)));
    auto* out = reinterpret_cast<EdgeRecord*>(**edgeBlock);
    // Pairs join neighbouring points, the last one reaching the repeated first corner. With 6
    // points already there and k = 4 the pairs run 6-7, 7-8, 8-9 and 9-10, where point 10 repeats
    // point 6.
    for (SInt16 i = 0; i < k; ++i) out[*edgeCount + i] = EdgeRecord{SInt16(start + i), SInt16(start + i + 1)};
    *edgeCount = SInt16(pairs);
  }
  // Growing the blocks may have moved storage, so screenPoints is fetched again before it is read.
  SetArrayPointers();
  auto* out = reinterpret_cast<Vector3d*>(*points);
  for (SInt16 i = 0; i < k; ++i) out[start + i] = screenPoints[first + i];
  out[count - 2] = screenPoints[first];
  *pointCount = SInt16(count);
  return points;
}

// Returns a new block of view-space corners that the caller takes over, or null when the face is
// neither the front nor the back.
Handle VLOpening::ViewOutlineOnFace(SInt16 face) {
  SInt16 first = 0;
  if (!OutlineRange(face, &first)) return nullptr;
  const SInt16 k = SideCount();
  BuildViewCache();
  Handle loop = NewShadowLoop(k);
  if (!loop) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  SetArrayPointers();
  std::copy_n(viewPoints + first, k, ShadowLoopPoints(loop));
  return loop;
}

// ---- Drawing ----

Boolean VLOpening::FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16*,
                              Boolean checkModel, VLViewTransform*) {
  *handle = FindVertexHandle(modelPoint, panePoint, checkModel);
  return *handle >= 0;
}

// With the flag set, the vertices are projected into screenPoints and nothing is drawn. Without
// it, each edge is projected and drawn at once and screenPoints is left alone.
void VLOpening::ProjectEdges(VLViewTransform* view, Boolean flag) {
  BuildViewCache();
  if (flag) {
    for (SInt16 i = 0; i < vertexCount; ++i) {
      const Vector3d p = vertices[i];
      Vector3d projected;
      view->ProjectPoint(&p, &projected);
      SetArrayPointers();
      screenPoints[i] = projected;
    }
    return;
  }
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const Vector3d from = vertices[edges[e].a], to = vertices[edges[e].b];
    Vector3d a, b;
    UInt8 visible = 0, aKept = 0, bKept = 0;
    view->ProjectSegment(&from, &to, &a, &b, &visible, &aKept, &bKept);
    Point pa, pb;
    // An edge is drawn only if it shows and both ends can be expressed as pane points.
    if (visible && PanePoint(a, &pa) && PanePoint(b, &pb)) {
      PortPenMove(pa.h, pa.v);
      PortPenLine(pb.h, pb.v);
    }
  }
}

void VLOpening::DrawSelected(VLViewTransform* view) {
  SetArrayPointers();
  if (!owner || !storage || vertexCount <= 0) return;
  Vector3d eye, centre, normal;
  view->GetEyePoint(&eye);
  // The side of the opening the eye is on: seen from the box's middle.
  for (SInt16 i = 0; i < vertexCount; ++i) VectorAdd(&centre, &vertices[i], &centre);
  VectorDivide(&centre, double(vertexCount), &centre);
  Vector3d toEye;
  VectorSubtract(&eye, &centre, &toEye);
  owner->GetFaceNormal(frontFace, &normal);
  BuildViewCache();
  UInt8 clipped = 0;
  // One call fills the screen points, the view points and the clipping flag; if it fails, no
  // handles are drawn.
  if (!view->ProjectPolygon(vertices, vertexCount, screenPoints, &clipped, viewPoints, 1)) return;
  clippedEdges = clipped;
  const SInt16 k = SideCount();
  // Only the corners on the eye's side get handles: 0 to 3 of a box when the eye is in front, 4 to
  // 7 when it is behind. An eye level with the centre counts as in front.
  const SInt16 first = VectorDot(&toEye, &normal) >= 0.0 ? 0 : k;
  for (SInt16 i = first; i < first + k; ++i) {
    if (clipped && !vertexUnclipped[i]) continue;
    const Vector3d& p = screenPoints[i];
    SInt16 top, left, bottom, right;
    // The handle is a square of five pixels centred on the corner, because a rectangle's right and
    // bottom edges are excluded: a corner at (100, 50) gives 98 to 103 across and 48 to 53 down.
    // One that does not fit pane coordinates is skipped.
    if (!PaneCoordinate(p.y - 2, &top) || !PaneCoordinate(p.x - 2, &left) || !PaneCoordinate(p.y + 3, &bottom) ||
        !PaneCoordinate(p.x + 3, &right))
      continue;
    const Rect handle{top, left, bottom, right};
    PortPaintRect(&handle);
  }
}

// All four edges count as inside, unlike QuickDraw's own rectangle test, which leaves out the
// right and bottom.
Boolean VLOpening::PointInScreenBounds(Point panePoint) {
  return panePoint.v >= screenBounds.top && panePoint.v <= screenBounds.bottom && panePoint.h >= screenBounds.left &&
         panePoint.h <= screenBounds.right;
}

// ---- Selection and the palette ----

void VLOpening::Select() {
  if (!owner) return;
  // An opening is selected through its owner, which is told first which opening is meant.
  owner->RefreshOpenings(this);
  owner->Select();
}

void VLOpening::Deselect() {
  if (!gObjectInfoBox) return;
  // The owner's selection tells the palette what it shows next; the links go at once.
  DisconnectInfoBox();
  PaletteFellBehind();
}

void VLOpening::NotifyInfoBox(SInt32 reason) {
  if (!ListeningPalette()) return;
  TellPalette([this, reason] {
    ObjectInfoRecord info;
    FillInfoRecord(&info);
    // Where the opening sits in its wall.
    Vector3d ownerReference;
    if (owner) owner->GetReferencePoint(&ownerReference);
    // The palette gets the position relative to the owner's reference point: an opening at x = 7
    // in a wall whose reference is at x = 5 is reported at 2.
    VectorSubtract(&info.position, &ownerReference, &info.position);
    NotifyDependents(reason, &info);
  });
}

Boolean VLOpening::MarkChanged() {
  const Boolean visible = VLUser3DObject::MarkChanged();
  // The owner's faces show the opening: they are drawn again.
  if (owner) owner->changed = 1;
  return visible;
}

// With an owner the change is passed on and this method does not set the opening's own phase;
// TakeOwnerLook is where an opening copies the owner's.
void VLOpening::SetPhase(SInt16 newPhase) {
  if (owner)
    owner->SetPhase(newPhase);
  else
    VLUser3DObject::SetPhase(newPhase);
}

void VLOpening::SetVertices(Handle copy) {
  VLUser3DObject::SetVertices(copy);
  // The palette is told only when this is the owner's current opening.
  if (owner && owner->GetCurrentOpening() == this) NotifyInfoBox(kInfoChanged);
}

// Two face numbers beyond the real faces stand for the front and back outlines. Numbers below
// kFrontOutlineFace go to the base class, and any other number gives false.
Boolean VLOpening::FaceHasVertex(SInt16 face, SInt16 vertex) {
  if (face < kFrontOutlineFace) return VLUser3DObject::FaceHasVertex(face, vertex);
  const FaceRecord* outline = face == kFrontOutlineFace ? &frontOutline : face == kBackOutlineFace ? &backOutline : nullptr;
  const SInt16* loop = outline ? LoopEntries(*outline) : nullptr;
  for (SInt16 k = 0; loop && k < outline->loopCount; ++k)
    if (loop[k] == vertex) return true;
  return false;
}

// Gives the front outline a fixed winding relative to the owner's front face, then matches the
// sides to it. Without an owner or a complete front loop only the planes are computed.
void VLOpening::OrientFaces() {
  SetArrayPointers();
  const SInt16 k = SideCount();
  SInt16* loop = frontOutline.loop ? reinterpret_cast<SInt16*>(*frontOutline.loop) : nullptr;
  if (owner && loop && frontOutline.loopCount == k && k >= 3) {
    // The front outline turns as the owner's front face does, seen in that face's frame.
    Vector3d normal;
    owner->GetFaceNormal(frontFace, &normal);
    Matrix4d frame;
    MatrixFromNormal(&normal, &frame);
    // A box's outline on the stack, as every opening read turns it.
    Vector3d shortOutline[kBoxSides];
    std::vector<Vector3d> longOutline;
    Vector3d* inFrame = shortOutline;
    if (k > kBoxSides) {
      longOutline.resize(std::size_t(k));
      inFrame = longOutline.data();
    }
    SInt16 top = 0;
    double highest = kUnsetMaximum;
    // Finds the highest corner in the face's frame, the first one on a tie. An extreme corner
    // cannot be re-entrant, so the turn there tells the winding of a concave outline too.
    for (SInt16 i = 0; i < k; ++i) {
      TransformPoint3x4(&frame, &vertices[loop[i]], &inFrame[std::size_t(i)]);
      if (inFrame[std::size_t(i)].y > highest) {
        highest = inFrame[std::size_t(i)].y;
        top = i;
      }
    }
    Vector3d u, w;
    // The cross product of the edges to the previous and next corners decides. For the unit square
    // (0,0), (1,0), (1,1), (0,1) the top is (1,1), u = (0,-1), w = (-1,0) and the product is -1,
    // so this counterclockwise loop is reversed to clockwise.
    VectorSubtract(&inFrame[std::size_t((top + k - 1) % k)], &inFrame[std::size_t(top)], &u);
    VectorSubtract(&inFrame[std::size_t((top + 1) % k)], &inFrame[std::size_t(top)], &w);
    if (u.x * w.y - u.y * w.x < 0.0) ReverseLoop(&frontOutline);
    // The reveals turn with the front outline.
    for (SInt16 f = 0; f < faceCount; ++f) {
      SetArrayPointers();
      if (CompareFaceOrientation(&frontOutline, &faces[f]) == 1) ReverseFace(f);
    }
  }
  CalcFacePlanes();
}

// CalcFacePlane works on a face number, and the outlines have none, so each is lent the slot of
// face 0 and that face is then put back. Only records are swapped; the loop blocks stay where they
// are.
void VLOpening::CalcOutlinePlanes() {
  if (frontOutline.loopCount <= 0 || faceCount <= 0) return;
  // Each outline's plane, computed in the place of the first face.
  for (FaceRecord* outline : {&frontOutline, &backOutline}) {
    SetArrayPointers();
    const FaceRecord first = faces[0];
    faces[0] = *outline;
    // Seeded with the outline's present plane, so any value the calculation leaves untouched is
    // kept.
    double a = outline->a, b = outline->b, c = outline->c, d = outline->d;
    CalcFacePlane(0, &a, &b, &c, &d);
    SetArrayPointers();
    faces[0] = first;
    outline->a = a;
    outline->b = b;
    outline->c = c;
    outline->d = d;
  }
}

// ---- Copies ----

VLUser3DObject* VLOpening::MakeCopy(VLUser3DObject* target) {
  if (!target) target = NewCopyTarget<VLOpening>();
  // Copying onto itself has to stop here: CopyOutline frees the target's loop before it reads the
  // source's.
  if (target == this) return target;
  auto* copy = static_cast<VLOpening*>(VLUser3DObject::MakeCopy(target));
  // Holds the copy while the outlines are allocated, so that a failure there releases it,
  // including a target the caller passed in.
  Owned<VLOpening> held(copy);
  copy->firstFrontCorner = firstFrontCorner;
  copy->oppositeFrontCorner = oppositeFrontCorner;
  copy->firstBackCorner = firstBackCorner;
  copy->oppositeBackCorner = oppositeBackCorner;
  // The copy points to the same owner but is not on its list; AttachToOwner puts it there.
  copy->owner = owner;
  copy->frontFace = frontFace;
  copy->backFace = backFace;
  copy->backPlaneNormal = backPlaneNormal;
  copy->backPlaneOffset = backPlaneOffset;
  copy->backDistance = backDistance;
  CopyOutline(frontOutline, &copy->frontOutline);
  CopyOutline(backOutline, &copy->backOutline);
  // The owner is already set, so this marks the owner as changed as well as the copy.
  copy->MarkChanged();
  copy->currentOpening = -1;
  if (copy->faceCount > 0) copy->CalcFacePlanes();
  return held.release();
}
