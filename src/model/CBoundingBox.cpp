// The handle box: its box, corner drags, edge handles with their hinge, and drawing.
#include "CBoundingBox.h"

#include <cmath>

#include "BoxLayout.h"
#include "DrawingPlane.h"
#include "GeometryKernel.h"
#include "QuickDraw.h"
#include "Selection.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

// A grab hits an edge handle within this on every axis.
constexpr double kGrabReach = 1.0;
// An edge handle is hit less than this many pixels from its midpoint, both ways, and within
// the model reach on each axis when the model point counts.
constexpr double kPaneReach = 3.0;
constexpr double kModelReach = 5.0;

Vector3d Midpoint(const Vector3d& a, const Vector3d& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
SInt16 Trunc(double v) { return SInt16(std::trunc(v)); }

// A 5 by 5 square around a pane point, as handles are drawn.
Rect HandleSquare(const Vector3d& p) {
  // The order is top, left, bottom, right, and the far sides are exclusive: the point (10, 20)
  // gives 18, 8, 23, 13, which covers columns 8 to 12 and rows 18 to 22.
  return Rect{Trunc(p.y - 2), Trunc(p.x - 2), Trunc(p.y + 3), Trunc(p.x + 3)};
}

}  // namespace

// ---- The box ----

void CBoundingBox::IBoundingBox(const double extent[6]) {
  typeCode = kObjectTypeBoundingBox;
  // The old loop blocks go first, because BuildBox gives each face a new block and overwrites the
  // face records that held the old ones.
  ReleaseFaceLoops(0, faceCount);
  faceCount = 0;
  boxlayout::BuildBox(this);
  SetBox(extent);
  needsRedraw = 1;
  edgeHandlesShown = 0;
  // No faces carry edge handles until ChooseHandleFaces has picked a pair.
  faceA = faceB = -1;
  activeFace = -1;
  referenceVertex = 0;
}

// The extent is the three minima followed by the three maxima, in drawing plane coordinates; the
// corners are turned into world coordinates in place. Only vertices are written here, not the face
// planes.
void CBoundingBox::SetBox(const double extent[6]) {
  SetArrayPointers();
  if (vertexCount < boxlayout::kCorners) return;
  boxlayout::CornersOfExtent({extent[0], extent[1], extent[2]}, {extent[3], extent[4], extent[5]}, vertices);
  for (SInt16 i = 0; i < boxlayout::kCorners; ++i) DrawingPlaneToWorld(&vertices[i], &vertices[i]);
}

// Here the extent is measured in the transformer's frame. With no frame the corners stay as given,
// which makes the extent a world one. The planes are computed after the corners have reached world
// coordinates, since they depend on them.
void CBoundingBox::SetBoxWithTransformer(const double extent[6], CObjectTransformer* transformer) {
  SetFrame(transformer);
  SetArrayPointers();
  if (vertexCount < boxlayout::kCorners) return;
  boxlayout::CornersOfExtent({extent[0], extent[1], extent[2]}, {extent[3], extent[4], extent[5]}, vertices);
  if (frame)
    for (SInt16 i = 0; i < boxlayout::kCorners; ++i) frame->ToWorld(&vertices[i], &vertices[i]);
  CalcFacePlanes();
  OrientFaces();
}

SInt16 CBoundingBox::OppositeCorner(SInt16 corner) { return boxlayout::OppositeCorner(corner); }

// ---- Edge handles ----

void CBoundingBox::ChooseHandleFaces(const Vector3d* directionA, const Vector3d* directionB) {
  SetArrayPointers();
  // Picks the face whose normal points most nearly along the direction. The comparison is strict,
  // so on a tie the lower face number wins; skip keeps the second search from returning the first
  // face again.
  const auto best = [&](const Vector3d& direction, SInt16 skip) {
    SInt16 chosen = -1;
    double most = -1.0;
    for (SInt16 f = 0; f < faceCount; ++f) {
      if (f == skip) continue;
      const Vector3d n{faces[f].a, faces[f].b, faces[f].c};
      const double along = VectorDot(&n, &direction);
      if (along > most) most = along, chosen = f;
    }
    return chosen;
  };
  faceA = best(*directionA, -1);
  faceB = best(*directionB, faceA);
  // Handles need two opposite faces. On an upright box with outward normals, directions (0, 0, 1)
  // and (0, 0, -1) pick faces 5 and 0, which qualify; two neighbouring faces leave the flag as it
  // was.
  if (faceA >= 0 && boxlayout::OppositeFace(faceA) == faceB) edgeHandlesShown = 1;
}

// Without clipping each edge counts as shown; with it, both ends must have come through the last
// projection unclipped.
bool CBoundingBox::EdgeShown(SInt16 a, SInt16 b) const {
  return !clippedEdges || (vertexUnclipped && vertexUnclipped[a] && vertexUnclipped[b]);
}

// Tests the midpoint of each shown edge of the face. The remainder in (i + 1) % n joins the last
// corner back to the first, and a face without a loop gives no hit. Callers set the array pointers
// beforehand.
bool CBoundingBox::GrabOnFace(SInt16 face, const Vector3d& point) {
  if (face < 0 || face >= faceCount) return false;
  const SInt16* loop = LoopEntries(faces[face]);
  const SInt16 n = faces[face].loopCount;
  for (SInt16 i = 0; loop && i < n; ++i) {
    const SInt16 a = loop[i], b = loop[(i + 1) % n];
    if (!EdgeShown(a, b)) continue;
    const Vector3d m = Midpoint(vertices[a], vertices[b]);
    if (std::fabs(m.x - point.x) <= kGrabReach && std::fabs(m.y - point.y) <= kGrabReach &&
        std::fabs(m.z - point.z) <= kGrabReach)
      return true;
  }
  return false;
}

Boolean CBoundingBox::GrabEdgeHandle(const Vector3d* modelPoint) {
  if (!edgeHandlesShown) return false;
  SetArrayPointers();
  // activeFace says which of the two handle faces was grabbed, 0 for faceA and 1 for faceB, not a
  // face number. It stays -1 after a miss, and faceA wins when both would match.
  activeFace = -1;
  if (GrabOnFace(faceA, *modelPoint))
    activeFace = 0;
  else if (GrabOnFace(faceB, *modelPoint))
    activeFace = 1;
  else
    return false;
  // The hinge: the active face's edge whose nearer end lies farthest from the grab.
  const SInt16 face = ActiveFaceNumber();
  // On a 10 by 10 face grabbed at (5, 0), the edge under the grab and both sides have a nearer end
  // at squared distance 25, while both ends of the far edge are at 125, so the far edge becomes
  // the hinge. Starting below zero lets the first edge of the face qualify at any distance.
  double farthest = -1.0;
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    if (!FaceHasVertex(face, edge.a) || !FaceHasVertex(face, edge.b)) continue;
    SetArrayPointers();
    const double da = VectorDistance(&vertices[edge.a], modelPoint), db = VectorDistance(&vertices[edge.b], modelPoint);
    const double nearer = std::min(da * da, db * db);
    if (nearer > farthest) {
      farthest = nearer;
      hingeStart = vertices[edge.a];
      hingeEnd = vertices[edge.b];
    }
  }
  return true;
}

// Gives the plane through the hinge and the midpoint of the edge, as a unit normal and an offset
// for which normal · x + offset is 0 on the plane. It relies on the hinge and active face left by
// GrabEdgeHandle, and the outputs are written only once all checks have passed.
Boolean CBoundingBox::EdgeDragPlane(SInt16 edge, const Vector3d* direction, SInt16* active, Vector3d* normal,
                                    double* offset, Vector3d* faceNormal) {
  const SInt16 face = ActiveFaceNumber();
  if (face < 0 || face >= faceCount) return false;
  SetArrayPointers();
  const Vector3d n{faces[face].a, faces[face].b, faces[face].c};
  // A direction lying in the face has no part along its normal, so there is nothing to drag along.
  if (VectorDot(direction, &n) == 0) return false;
  if (edge < 0 || edge >= edgeCount) return false;
  *active = activeFace;
  const Vector3d m = Midpoint(vertices[edges[edge].a], vertices[edges[edge].b]);
  Vector3d toStart, toEnd, across;
  VectorSubtract(&m, &hingeStart, &toStart);
  VectorSubtract(&m, &hingeEnd, &toEnd);
  VectorCross(&toStart, &toEnd, &across);
  VectorDivide(&across, VectorLength(&across), normal);
  *offset = -VectorDot(normal, &m);
  *faceNormal = n;
  return true;
}

SInt16 CBoundingBox::FindEdgeHandle(const Vector3d* modelPoint, Point panePoint, Boolean checkModel,
                                    VLViewTransform* view) {
  if (!edgeHandlesShown || !view) return -1;
  SetArrayPointers();
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    // Once anything is clipped, an edge can be hit only if it is visible and both its ends are
    // unclipped, as ProjectEdges recorded them.
    if (clippedEdges && (!edgeVisible || !edgeVisible[e] || !vertexUnclipped[edge.a] || !vertexUnclipped[edge.b])) continue;
    const Vector3d m = Midpoint(vertices[edge.a], vertices[edge.b]);
    if (checkModel && (std::fabs(m.x - modelPoint->x) > kModelReach || std::fabs(m.y - modelPoint->y) > kModelReach ||
                       std::fabs(m.z - modelPoint->z) > kModelReach))
      continue;
    Vector3d pane;
    view->ProjectPoint(&m, &pane);
    SetArrayPointers();
    // The first edge in edge order wins where several midpoints fall close together in the pane.
    if (std::fabs(pane.x - panePoint.h) < kPaneReach && std::fabs(pane.y - panePoint.v) < kPaneReach) return e;
  }
  return -1;
}

// Corners take precedence over edges. For an edge hit the result is true while *handle stays
// negative, and the edge number comes back through unused; a corner hit leaves unused unwritten.
Boolean CBoundingBox::FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16* unused,
                                 Boolean checkModel, VLViewTransform* view) {
  *handle = FindVertexHandle(modelPoint, panePoint, checkModel);
  if (*handle >= 0) return true;
  const SInt16 edge = FindEdgeHandle(modelPoint, panePoint, checkModel, view);
  if (unused) *unused = edge;
  return edge >= 0;
}

// ---- Edits ----

void CBoundingBox::StretchToHandle(SInt16* corner, const Vector3d* point, VLViewTransform*, Boolean continuing) {
  SetArrayPointers();
  const SInt16 d = *corner;
  const SInt16 opposite = OppositeCorner(d);
  if (opposite < 0 || vertexCount < boxlayout::kCorners) return;
  // The first call of a drag moves nothing: it records the opposite corner as the fixed anchor and
  // the diagonal from it to the dragged corner, both in drawing plane coordinates.
  if (!continuing) {
    Vector3d dragged;
    WorldToDrawingPlane(&vertices[opposite], &anchor);
    WorldToDrawingPlane(&vertices[d], &dragged);
    VectorSubtract(&dragged, &anchor, &stretchPoints[0]);
    return;
  }
  Vector3d target;
  WorldToDrawingPlane(point, &target);
  // From here until the conversion back below, the vertices hold drawing plane coordinates, so
  // nothing that expects world positions may run in between.
  for (SInt16 i = 0; i < vertexCount; ++i) WorldToDrawingPlane(&vertices[i], &vertices[i]);
  Vector3d factors{1, 1, 1};
  for (int k = 0; k < 3; ++k) {
    const double extent = VectorComponent(stretchPoints[0], k);
    // With the anchor at 10, an extent of 20 and the target at 40, the factor is (40 - 10) / 20 =
    // 1.5. A flat axis keeps factor 1, which avoids dividing by zero.
    if (extent != 0) VectorComponent(factors, k) = (VectorComponent(target, k) - VectorComponent(anchor, k)) / extent;
  }
  VLObjectOwner::ScaleAbout(&anchor, &factors);
  SetArrayPointers();
  // The diagonal is measured again after scaling, because the next call scales the box as it now
  // stands; keeping the old 20 where the extent has become 30 would compound the growth.
  VectorSubtract(&vertices[d], &anchor, &stretchPoints[0]);
  needsRedraw = 1;
  for (SInt16 i = 0; i < vertexCount; ++i) DrawingPlaneToWorld(&vertices[i], &vertices[i]);
  CalcFacePlanes();
}

void CBoundingBox::MoveVertex(SInt16 vertex, const Vector3d* position, long unused) {
  changed = 1;
  VLObjectOwner::MoveVertex(vertex, position, unused);
  // The planes follow from the vertices, so they are computed after the move.
  CalcFacePlanes();
}

void CBoundingBox::MoveEdge(SInt16 edge, Vector3d* offset, long unused) {
  const SInt16 face = ActiveFaceNumber();
  if (face < 0 || face >= faceCount) return;
  SetArrayPointers();
  const Vector3d n{faces[face].a, faces[face].b, faces[face].c};
  const double along = VectorDot(offset, &n);
  if (along == 0) return;
  Vector3d reduced;
  // Only the part of the offset along the face normal is kept: for normal (0, 0, 1), an offset of
  // (3, 4, 5) becomes (0, 0, 5).
  VectorScale(&n, along, &reduced);
  VLObjectOwner::MoveEdge(edge, &reduced, unused);
}

// ---- Drawing ----

void CBoundingBox::ProjectEdges(VLViewTransform* view, Boolean) {
  if (!view) return;
  BuildViewCache();
  // These gather results over all edges, so they are reset before the loop.
  projectedVisible = 0;
  clippedEdges = 0;
  clippedReach = kNoReach;
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    Vector3d p, q;
    UInt8 visible = 0, pSame = 0, qSame = 0;
    view->ProjectSegment(&vertices[edge.a], &vertices[edge.b], &p, &q, &visible, &pSame, &qSame);
    // The pointers are taken again after the projection call, before the arrays are read and
    // written below.
    SetArrayPointers();
    // What the box holds reaches wherever its edges do, past the window's sides too.
    Vector3d viewA, viewB;
    TransformPoint3x4(&view->viewMatrix, &vertices[edge.a], &viewA);
    TransformPoint3x4(&view->viewMatrix, &vertices[edge.b], &viewB);
    view->WidenBySegmentReach(&viewA, &viewB, &clippedReach);
    edgeVisible[e] = visible;
    vertexUnclipped[edge.a] = pSame;
    vertexUnclipped[edge.b] = qSame;
    if (visible) {
      screenPoints[edge.a] = p;
      screenPoints[edge.b] = q;
      edgeSegments[e] = EdgeSegment{Trunc(p.x), Trunc(p.y), Trunc(q.x), Trunc(q.y)};
      projectedVisible = 1;
    }
    // One clipped end is enough to turn on the vertex checks in EdgeShown, FindEdgeHandle and
    // DrawSelected.
    if (!pSame || !qSame) clippedEdges = 1;
  }
  // The bounds wait until the loop has stored the projected points, and are computed once for each
  // request.
  if (needsRedraw) {
    CalcScreenBounds();
    needsRedraw = 0;
  }
}

void CBoundingBox::Draw(VLViewTransform* view, Rect*) {
  PortPenPattern(&qd.dkGray);
  // Projecting first fills the visibility flags and pane segments that the loop below draws from.
  ProjectEdges(view, true);
  BuildViewCache();
  for (SInt16 e = 0; e < edgeCount; ++e) {
    if (!edgeVisible[e]) continue;
    PortPenMove(edgeSegments[e].h1, edgeSegments[e].v1);
    PortPenLine(edgeSegments[e].h2, edgeSegments[e].v2);
  }
  // The pen goes back to black so that the grey pattern does not carry over into later drawing.
  PortPenPattern(&qd.black);
  changed = 0;
}

void CBoundingBox::DrawHandles(VLViewTransform* view) {
  Draw(view, nullptr);
}

void CBoundingBox::DrawSelected(VLViewTransform* view) {
  // During interactive or tracked drawing the squares are left out and only the outline at the end
  // is drawn. Corners get filled squares, edge handles framed ones.
  if (!gInteractiveDrawing && !gTrackingDrawing && view) {
    BuildViewCache();
    UInt8 behind = 0;
    view->ProjectPolygon(vertices, vertexCount, screenPoints, &behind, viewPoints, clippedEdges);
    SetArrayPointers();
    for (SInt16 i = 0; i < vertexCount; ++i) {
      if (clippedEdges && !vertexUnclipped[i]) continue;
      const Rect square = HandleSquare(screenPoints[i]);
      PortPaintRect(&square);
    }
    // Edge handles appear only while a single object is selected.
    const bool oneSelected = gCurrentSelection && gCurrentSelection->GetNumItems() == 1;
    if (edgeHandlesShown && oneSelected) {
      // Opposite faces share no edge, so no midpoint is marked twice.
      for (SInt16 face : {faceA, faceB}) {
        if (face < 0 || face >= faceCount) continue;
        SetArrayPointers();
        const SInt16* loop = LoopEntries(faces[face]);
        const SInt16 n = faces[face].loopCount;
        for (SInt16 i = 0; loop && i < n; ++i) {
          const SInt16 a = loop[i], b = loop[(i + 1) % n];
          if (!EdgeShown(a, b)) continue;
          const Vector3d m = Midpoint(vertices[a], vertices[b]);
          Vector3d pane;
          view->ProjectPoint(&m, &pane);
          const Rect square = HandleSquare(pane);
          PortFrameRect(&square);
          // Both the array pointers and the loop pointer are renewed after the projection and
          // drawing calls, so the next round does not use ones taken before them.
          SetArrayPointers();
          loop = LoopEntries(faces[face]);
        }
      }
    }
  }
  DrawHandles(view);
}
