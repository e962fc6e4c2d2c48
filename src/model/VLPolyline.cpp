// Polylines: drawing point by point, extruding into solids, flattening, and copies.
#include "VLPolyline.h"

#include <cmath>
#include <new>
#include <vector>

#include "BoxLayout.h"
#include "CBoundingBox.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "GeometryKernel.h"
#include "Memory.h"
#include "PhaseRecord.h"
#include "Unwinding.h"
#include "VLOpening.h"

// Builds an outline from clicked points or from a dragged shape, raises it into a solid, and can
// flatten it again. BuildGeometry and TrackDraggedShape supply vertices, BuildOutlineEdges joins
// them, and ExtrudeBy adds the second ring, the faces and their orientation. These steps share a
// fixed numbering for solids of n base points: base vertices 0 to n-1, raised ones n to 2n-1, side
// faces first, then the top cap, with the base cap last. Flatten and the orientation code depend
// on that order. Allocation may move the storage, so the array pointers are fetched again with
// SetArrayPointers after such calls.
UInt8 gVertexEditMode = 0;
// While this is null the closing reach in BuildGeometry is 0, and no click closes the outline.
PaneSnapDistance gPaneSnapDistance = nullptr;

namespace {

// A new outline's room, and what it grows by when full.
constexpr SInt16 kOutlineChunk = 10;
// A click this fraction of the snapping distance from the first point closes the outline.
constexpr double kCloseReach = 0.49;
// A click this near the last point adds nothing.
constexpr double kRepeatReach = 0.00001;

// Compares each axis separately, so the reach is a box and not a sphere. With a reach of 0 the
// strict form rejects even equal points, while the other form accepts them.
bool Within(const Vector3d& a, const Vector3d& b, double reach, bool strictly) {
  const auto near = [&](double d) { return strictly ? std::fabs(d) < reach : std::fabs(d) <= reach; };
  return near(a.x - b.x) && near(a.y - b.y) && near(a.z - b.z);
}

}  // namespace

VLPolyline::~VLPolyline() {
  // Deselecting comes first, while the box still exists.
  Deselect();
  DropBox();
}

void VLPolyline::DropBox() {
  // A box that is not owned is only forgotten. Clearing both fields makes a second call harmless.
  if (box && ownsBox) box->Dispose();
  box = nullptr;
  ownsBox = 0;
}

// ---- Outlines ----

void VLPolyline::InitStorage() {
  underConstruction = closed = extruded = 0;
  bottomCap = topCap = 0;
  DropBox();
  trackPoint = Vector3d{};
  hidden = 0;
  // The loops are blocks of their own, reached through the face records, so they are released
  // before the storage is laid out anew.
  ReleaseFaceLoops(0, faceCount);
  faceCount = 0;
  AllocateStorage(kOutlineChunk, kOutlineChunk, kOutlineChunk, 0);
  changed = 1;
  typeCode = kObjectTypePolyline;
  currentOpening = -1;
  SetColor(&gDefaultObjectColor);
  phase = gCurrentPhase;
  hasOwnedParts = 0;
  referenceVertex = 0;
}

void VLPolyline::SetTrackPoint(const Vector3d* point) { trackPoint = *point; }

void VLPolyline::PopVertex(Vector3d* point) {
  SetArrayPointers();
  // With no vertices the caller's point is left untouched, so it should hold a usable value
  // beforehand.
  if (vertexCount < 1) return;
  *point = vertices[--vertexCount];
}

void VLPolyline::GetLastVertex(Vector3d* point) {
  SetArrayPointers();
  if (vertexCount >= 1) *point = vertices[vertexCount - 1];
}

// Works out the shortfall of each array separately: 12 vertices wanted with room for 10 grows that
// array by 2, and an array that is large enough by 0. The screen points follow the vertex count. A
// failure to grow is caught and reported as false.
bool VLPolyline::EnsureCapacity(SInt16 v, SInt16 e, SInt16 f) {
  const SInt16 dv = SInt16(std::max(0, v - vertexCapacity)), dp = SInt16(std::max(0, v - screenPointCapacity));
  const SInt16 de = SInt16(std::max(0, e - edgeCapacity)), df = SInt16(std::max(0, f - faceCapacity));
  if (dv == 0 && dp == 0 && de == 0 && df == 0) return true;
  return CatchFailures([&] { GrowStorage(dv, dp, de, df); }, [](std::exception_ptr) {});
}

Boolean VLPolyline::BuildGeometry(VLViewTransform*, SInt16 continuing, const Vector3d* point, SInt16, VLViewPane* pane) {
  changed = 1;
  SetArrayPointers();
  // A new start overwrites vertex 0 and resets the count to 1, dropping whatever outline was
  // there.
  if (!continuing || vertexCount == 0) {
    if (vertexCapacity < 1 && !EnsureCapacity(1, 0, 0)) return false;
    SetArrayPointers();
    underConstruction = 1;
    vertices[0] = *point;
    vertexCount = 1;
    trackPoint = *point;
    return true;
  }
  const double reach = (gPaneSnapDistance && pane ? gPaneSnapDistance(pane) : 0.0) * kCloseReach;
  // Closing needs three vertices and adds none: the flag alone makes BuildRingEdges join the last
  // point to the first. With a snapping distance of 2 the click must be within 0.98 on each axis.
  if (vertexCount >= 3 && Within(*point, vertices[0], reach, true)) {
    closed = 1;
    return true;
  }
  if (Within(*point, vertices[vertexCount - 1], kRepeatReach, false)) return true;
  // Vertices and edges grow together by a chunk, so 10 becomes 20. On failure the outline keeps
  // the points it had.
  if (vertexCount == vertexCapacity &&
      !EnsureCapacity(SInt16(vertexCapacity + kOutlineChunk), SInt16(edgeCapacity + kOutlineChunk), 0))
    return false;
  SetArrayPointers();
  vertices[vertexCount++] = *point;
  hasOwnedParts = 1;
  return true;
}

// Needs room for n edges. Four points give 0-1, 1-2 and 2-3, and a closed outline adds 3-0.
void VLPolyline::BuildRingEdges(SInt16 n) {
  SetArrayPointers();
  for (SInt16 i = 0; i + 1 < n; ++i) edges[i] = EdgeRecord{i, SInt16(i + 1)};
  if (closed && n > 1) edges[n - 1] = EdgeRecord{SInt16(n - 1), 0};
}

void VLPolyline::BuildOutlineEdges(Boolean select) {
  UpdateBoundingBox();
  const SInt16 n = vertexCount;
  if (!EnsureCapacity(n, n, 0)) return;
  // A closed ring has as many edges as points, an open one has one fewer. With one point or none
  // the method stops after this, and the outline still counts as under construction.
  edgeCount = SInt16(n <= 1 ? 0 : closed ? n : n - 1);
  if (n <= 1) return;
  BuildRingEdges(n);
  hasOwnedParts = 1;
  changed = 1;
  underConstruction = 0;
  if (select) Select();
  CalcFacePlanes();
  MarkChanged();
}

Boolean VLPolyline::TrackDraggedShape(SInt16 continuing, const Vector3d* point) {
  SetArrayPointers();
  changed = 1;
  Vector3d& anchor = stretchPoints[1];
  if (!continuing) {
    WorldToDrawingPlane(point, &anchor);
    SetArrayPointers();
    // The vertex count must already be set by whoever made the shape. The points all start at the
    // click, and later calls spread them out from the anchor, which is kept in drawing-plane
    // coordinates.
    for (SInt16 i = 0; i < vertexCount; ++i) vertices[i] = *point;
    closed = 1;
    hasOwnedParts = 1;
    BuildOutlineEdges(true);
    return true;
  }
  Vector3d p;
  WorldToDrawingPlane(point, &p);
  LayOutShape(anchor, p);
  SetArrayPointers();
  // Converts in place from the drawing plane to the world, so LayOutShape has to leave plane
  // coordinates in every vertex on each call.
  for (SInt16 i = 0; i < vertexCount; ++i) DrawingPlaneToWorld(&vertices[i], &vertices[i]);
  CalcFacePlanes();
  UpdateBoundingBox();
  return true;
}

void VLPolyline::LayOutShape(const Vector3d&, const Vector3d&) {}

// ---- Solids ----

void VLPolyline::BuildExtrusionTopology(SInt16 n) {
  SetArrayPointers();
  // For n = 4, edges 0-3 are the base ring, 4-7 the raised ring and 8-11 the uprights joining
  // vertex i to n + i.
  for (SInt16 i = 0; i < n; ++i) {
    const SInt16 next = SInt16((i + 1) % n);
    edges[i] = EdgeRecord{i, next};
    edges[n + i] = EdgeRecord{SInt16(n + i), SInt16(n + next)};
    edges[2 * n + i] = EdgeRecord{i, SInt16(n + i)};
  }
  ReleaseFaceLoops(0, faceCount);
  faceCount = 0;
  std::vector<SInt16> loop(4);
  for (SInt16 j = 0; j < n; ++j) {
    // Side 0 of a four-sided solid is {1, 0, 4, 5}. The last side must wrap to the ring's start,
    // giving {0, 3, 7, 4}; the general formula would run on into the raised ring.
    if (j < n - 1)
      loop = {SInt16(j + 1), j, SInt16(n + j), SInt16(n + j + 1)};
    else
      loop = {0, SInt16(n - 1), SInt16(2 * n - 1), n};
    Handle block = boxlayout::NewLoopBlock(loop.data(), 4);
    SetArrayPointers();
    faces[j] = FaceRecord{};
    faces[j].loop = block;
    faces[j].loopCount = 4;
    // The count rises only once the loop is stored, so if a later allocation raises, the counted
    // faces have real loops to release.
    faceCount = SInt16(j + 1);
  }
  std::vector<SInt16> top(static_cast<std::size_t>(n)), bottom(static_cast<std::size_t>(n));
  for (SInt16 i = 0; i < n; ++i) {
    // The top cap runs backwards (7, 6, 5, 4) and the base forwards (0, 1, 2, 3), so the two caps
    // face opposite ways.
    top[std::size_t(i)] = SInt16(2 * n - 1 - i);
    bottom[std::size_t(i)] = i;
  }
  for (const std::vector<SInt16>* cap : {&top, &bottom}) {
    Handle block = boxlayout::NewLoopBlock(cap->data(), n);
    SetArrayPointers();
    faces[faceCount] = FaceRecord{};
    faces[faceCount].loop = block;
    faces[faceCount].loopCount = n;
    ++faceCount;
  }
}

void VLPolyline::Extrude(double height) { ExtrudeBy(nullptr, height); }

void VLPolyline::ExtrudeAlong(const Vector3d* vector) { ExtrudeBy(vector, 0.0); }

void VLPolyline::ExtrudeBy(const Vector3d* vector, double height) {
  SetArrayPointers();
  const SInt16 n = vertexCount;
  // A solid stays as it is, and fewer than two points make no solid.
  if (typeCode == kObjectTypeExtrusion || typeCode == kObjectTypePolyhedron || n < 2) return;
  // An open line of two points becomes a panel with 4 edges and 2 faces; other outlines become a
  // capped solid, and an open one is closed on the way.
  const bool panel = !closed && n == 2;
  // Counted in 32 bits because edges run out first: 10922 points need 32766 edges and fit, 10923
  // need 32769 and are refused with the outline unchanged.
  const SInt32 wantedEdges = panel ? 4 : 3 * SInt32(n);
  if (wantedEdges > 32767 || !EnsureCapacity(SInt16(panel ? 4 : 2 * n), SInt16(wantedEdges), SInt16(panel ? 2 : n + 2)))
    return;
  SetArrayPointers();
  const SInt8 state = PortGetHandleState(storage);
  // The top ring: each base vertex raised.
  for (SInt16 i = 0; i < n; ++i) {
    Vector3d top;
    if (vector) {
      VectorAdd(&vertices[i], vector, &top);
    } else {
      // The height is added in drawing-plane coordinates, so the solid rises from the current
      // plane whichever way that plane is turned.
      WorldToDrawingPlane(&vertices[i], &top);
      VectorComponent(top, AxisRole(gAxisZ)) += height;
      DrawingPlaneToWorld(&top, &top);
    }
    vertices[n + i] = top;
  }
  vertexCount = screenPointCount = SInt16(2 * n);
  if (panel) {
    edges[0] = {0, 1};
    edges[1] = {2, 3};
    edges[2] = {0, 2};
    edges[3] = {1, 3};
    edgeCount = 4;
    ReleaseFaceLoops(0, faceCount);
    faceCount = 0;
    // The second loop is the first one reversed, so the panel has one face towards each side.
    const SInt16 loops[2][4] = {{0, 1, 3, 2}, {2, 3, 1, 0}};
    for (SInt16 f = 0; f < 2; ++f) {
      Handle block = boxlayout::NewLoopBlock(loops[f], 4);
      SetArrayPointers();
      faces[f] = FaceRecord{};
      faces[f].loop = block;
      faces[f].loopCount = 4;
      faceCount = SInt16(f + 1);
    }
  } else {
    closed = 1;
    edgeCount = SInt16(3 * n);
    BuildExtrusionTopology(n);
    OrientCapsAndSides();
  }
  PortSetHandleState(storage, state);
  extruded = 1;
  typeCode = kObjectTypeExtrusion;
  changed = 1;
  CalcFacePlanes();
  OrientFaces();
  CheckConvexity();
  // The flat outline's box goes before the bounds are computed again over both rings.
  DropBox();
  UpdateBoundingBox();
}

// Turns a cap that has the other cap in front of it, since a cap of a solid should look away from
// its opposite. Face planes are recomputed after each change because the next test reads them.
void VLPolyline::OrientCapsAndSides() {
  SetArrayPointers();
  if (faceCount < 3) return;
  CalcFacePlanes();
  const SInt16 T = SInt16(faceCount - 2), B = SInt16(faceCount - 1);
  for (const auto& [cap, other] : {std::pair{T, B}, std::pair{B, T}}) {
    if (!FacePlaneInFront(cap, other, true)) continue;
    ReverseFace(cap);
    CalcFacePlanes();
    SetArrayPointers();
    // If reversing was not enough, the loop's starting vertex is shifted, with and without
    // reversal, for at most loopCount - 1 rounds, so the search ends even when no start helps.
    const SInt16 turns = SInt16(faces[cap].loopCount - 1);
    for (SInt16 k = 0; k < turns && FacePlaneInFront(cap, other, true); ++k) {
      RotateFaceLoop(cap);
      CalcFacePlanes();
      if (!FacePlaneInFront(cap, other, true)) break;
      ReverseFace(cap);
      CalcFacePlanes();
    }
  }
  // The sides are all turned when every side has another side in front of it.
  SetArrayPointers();
  const SInt16 sides = SInt16(faceCount - 2);
  bool allInside = sides > 0;
  for (SInt16 f = 0; f < sides && allInside; ++f) {
    if (faces[f].degenerate) continue;
    bool found = false;
    for (SInt16 g = 0; g < sides && !found; ++g)
      if (g != f && !faces[g].degenerate && FacePlaneInFront(f, g, false)) found = true;
    allInside = found;
  }
  // One side with no other side in front of it is enough to leave them as they are. Otherwise they
  // are reversed together, which keeps their winding consistent with each other.
  if (!allInside) return;
  for (SInt16 f = 0; f < sides; ++f) ReverseFace(f);
  CalcFacePlanes();
}

// Moves the start by one and keeps the winding: {7, 6, 5, 4} becomes {6, 5, 4, 7}. The face's
// plane is not recomputed here.
void VLPolyline::RotateFaceLoop(SInt16 face) {
  SetArrayPointers();
  if (face < 0 || face >= faceCount) return;
  SInt16* loop = LoopEntries(faces[face]);
  const SInt16 n = faces[face].loopCount;
  if (!loop || n < 2) return;
  const SInt16 first = loop[0];
  for (SInt16 k = 0; k + 1 < n; ++k) loop[k] = loop[k + 1];
  loop[n - 1] = first;
}

void VLPolyline::OrientExtrusion() {
  SetArrayPointers();
  if (faceCount < 2) return;
  const FaceRecord& top = faces[faceCount - 2];
  double a = 0, b = 0, c = 0, d = 0;
  CalcFacePlane(SInt16(faceCount - 1), &a, &b, &c, &d);
  SetArrayPointers();
  const Vector3d N{top.a, top.b, top.c}, bottomNormal{a, b, c};
  const double facing = VectorDot(&N, &bottomNormal);
  if (facing >= 0) return;
  const SInt16* loop = LoopEntries(top);
  if (!loop || top.loopCount < 1) return;
  const Vector3d p = vertices[loop[0]];
  const double s = VectorDot(&bottomNormal, &p);
  if (s == 0) return;
  // Distance along the top's normal from a top vertex to the base plane. With the top at z = 10
  // facing down and the base at z = 0 facing up, s = 10, d = 0 and facing = -1 give t = 10: the
  // caps look at each other, so every face is reversed. Facing outwards, t is -10 and nothing
  // changes.
  const double t = -(s + d) / facing;
  if (t <= 0.00001) return;
  for (SInt16 f = 0; f < faceCount; ++f) ReverseFace(f);
  CalcFacePlanes();
}

// Sets up counts, edges and faces for n base points but no vertex positions or planes. The fields
// above the size test are changed even when it returns false.
Boolean VLPolyline::InitExtrusion(SInt16 n) {
  closed = 1;
  hidden = 0;
  extruded = 1;
  typeCode = kObjectTypeExtrusion;
  changed = 1;
  DropBox();
  currentOpening = -1;
  SetColor(&gDefaultObjectColor);
  hasOwnedParts = 0;
  referenceVertex = 0;
  phase = gCurrentPhase;
  if (n < 2 || 3 * SInt32(n) > 32767) return false;
  return CatchFailures(
      [&] {
        ReleaseFaceLoops(0, faceCount);
        faceCount = 0;
        AllocateStorage(SInt16(2 * n), SInt16(2 * n), SInt16(3 * n), SInt16(n + 2));
        vertexCount = screenPointCount = SInt16(2 * n);
        edgeCount = SInt16(3 * n);
        BuildExtrusionTopology(n);
      },
      [](std::exception_ptr) {});
}

void VLPolyline::Flatten() {
  if (typeCode != kObjectTypeExtrusion) return;
  // The openings come off the faces that go, in order; the edit's record can give them back.
  while (openings && openings->GetNumItems() > 0) {
    auto* opening = static_cast<VLOpening*>(openings->PointerAt(1));
    if (!opening) {
      // A null entry is deleted directly; the loop looks at the first entry each time and would
      // otherwise not end.
      openings->DeleteItem(1);
      continue;
    }
    // Taken off the list before being recorded, because KeepRemoved disposes of the opening when
    // it raises, and the list must not still point at it.
    RemoveOpening(opening);
    KeepRemoved(opening);
  }
  openingCount = 0;
  typeCode = kObjectTypePolyline;
  extruded = 0;
  closed = 1;
  SetArrayPointers();
  // The last face is the base cap, so its loop length is the base ring's size: a box goes from 8
  // vertices to 4. This has to be read before the loops are released.
  vertexCount = faceCount >= 1 ? faces[faceCount - 1].loopCount : vertexCount;
  ReleaseFaceLoops(0, faceCount);
  faceCount = 0;
  edgeCount = vertexCount;
  bottomCap = topCap = 0;
  // The box's face numbers refer to faces that are gone.
  if (box) box->faceA = box->faceB = -1, box->edgeHandlesShown = 0;
  changed = 1;
  MarkChanged();
}

// ---- Copies ----

VLUser3DObject* VLPolyline::MakeCopy(VLUser3DObject* target) {
  if (!target) target = NewCopyTarget<VLPolyline>();
  auto* copy = static_cast<VLPolyline*>(VLOpeningOwner::MakeCopy(target));
  // The copy must not share this object's box, which would be disposed of twice if both owned it.
  // Its own bounds are built below, in the same axes when this box has a frame.
  copy->box = nullptr;
  copy->ownsBox = 0;
  copy->extruded = extruded;
  copy->closed = closed;
  copy->bottomCap = bottomCap;
  copy->topCap = topCap;
  copy->underConstruction = 0;
  if (box) {
    if (box->frame) {
      Vector3d u, v, w;
      box->frame->GetAxes(&u, &v, &w);
      copy->UpdateBoundingBoxInFrame(&u, &v, &w);
    } else {
      copy->UpdateBoundingBox();
    }
  }
  return copy;
}

void VLPolyline::SetVertices(Handle copy) {
  VLOpeningOwner::SetVertices(copy);
  // The bounds are derived from the vertices, so they are renewed once these have been replaced.
  UpdateBoundingBox();
}

// The arguments are capacities, not counts. Returns null when memory runs out, with the half-made
// object disposed of by its holder; on success the caller owns the result.
VLPolyline* MakePolyline(SInt16 vertices, SInt16 points, SInt16 edges, SInt16 faces) {
  auto* made = new (std::nothrow) VLPolyline;
  if (!made) return nullptr;
  Owned<VLPolyline> polyline(made);
  if (!CatchFailures([&] { made->AllocateStorage(vertices, points, edges, faces); }, [](std::exception_ptr) {}))
    return nullptr;
  made->SetArrayPointers();
  made->changed = 1;
  made->typeCode = kObjectTypePolyline;
  made->currentOpening = -1;
  made->SetColor(&gDefaultObjectColor);
  made->phase = gCurrentPhase;
  return polyline.release();
}
