// Polylines: the handle box, handle editing, the info palette, pick rays and cuts across the
// height of an extrusion.
#include <cmath>
#include <functional>
#include <new>
#include <vector>

#include "CBoundingBox.h"
#include "CTrimmer.h"
#include "DrawingPlane.h"
#include "ExtentSearch.h"
#include "GeometryKernel.h"
#include "ObjectInfoRecord.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLOpening.h"
#include "VLPolyline.h"
#include "VLViewTransform.h"

namespace {

// The anchor corner of the box-corner drag running now.
SInt16 gPolylineAnchorCorner = 0;

// With no selection list at all the answer is false, so vertex editing never overrides a box
// unless exactly one object is selected.
bool LoneSelection() { return gCurrentSelection && gCurrentSelection->GetNumItems() == 1; }

// The box rule: which objects show a handle box.
bool Qualifies(const VLPolyline& p) {
  // An extrusion has two faces more than its base ring has vertices, so 7 faces means a ring of
  // five. A four-sided block has 6 and keeps its own handles.
  if (p.extruded) return p.faceCount >= 7;
  return p.closed ? p.vertexCount >= 5 : p.vertexCount >= 4;
}

Vector3d Minus(const Vector3d& a, const Vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The extent of the vertices in the box's coordinates: min x, y, z, then max x, y, z.
void BoxExtent(const VLPolyline& p, const std::function<void(const Vector3d*, Vector3d*)>& toBox, double extent[6]) {
  StartExtent(extent, 3);
  for (SInt16 i = 0; i < p.vertexCount; ++i) {
    Vector3d q;
    toBox(&p.vertices[i], &q);
    for (int k = 0; k < 3; ++k) {
      extent[k] = std::min(extent[k], VectorComponent(q, k));
      extent[3 + k] = std::max(extent[3 + k], VectorComponent(q, k));
    }
  }
  EndExtent(extent, 3);
}

// A new box of the extent for an object that has none; false, and no box, when none can be made.
bool MakeBoxIfNone(VLPolyline& p, const double extent[6]) {
  // An existing box is returned as it stands, with the extent ignored, so callers must give it the
  // new extent themselves.
  if (p.box) return true;
  auto* made = new (std::nothrow) CBoundingBox;
  if (!made) return false;
  // The box stays with this holder until it has been set up, so a failure in IBoundingBox disposes
  // of it and leaves the object without a box. Only a finished box is released into the object,
  // which then owns it.
  Owned<CBoundingBox> held(made);
  if (!CatchFailures([&] { made->IBoundingBox(extent); }, [](std::exception_ptr) {})) return false;
  made->phase = p.phase;
  p.box = held.release();
  p.ownsBox = 1;
  return true;
}

// The box's handle faces stand for the caps of an extrusion whose caps face apart.
void ChooseCapHandles(VLPolyline& p) {
  const SInt16 n = p.faceCount;
  // Relies on the caps being the last two faces, as extruding lays them out: with five sides and 7
  // faces, face 5 is the top cap and face 6 the bottom. Unequal loops mean that the last two faces
  // are not a matching pair; the cap numbers then keep their earlier values.
  if (p.typeCode != kObjectTypeExtrusion || n < 2 || p.faces[n - 1].loopCount != p.faces[n - 2].loopCount) return;
  const Vector3d last{p.faces[n - 1].a, p.faces[n - 1].b, p.faces[n - 1].c};
  const Vector3d before{p.faces[n - 2].a, p.faces[n - 2].b, p.faces[n - 2].c};
  // A negative product means that the normals point more than 90 degrees apart. The face planes
  // must therefore be up to date before the box is refitted, since they decide whether the handles
  // are assigned.
  if (VectorDot(&last, &before) >= 0) return;
  // The bottom cap is passed first and the top second; DragCapFace depends on this order when it
  // reads active face 0 as the bottom cap.
  p.box->ChooseHandleFaces(&last, &before);
  p.bottomCap = SInt16(n - 1);
  p.topCap = SInt16(n - 2);
}

}  // namespace

bool VLPolyline::BoxEditing() const { return box && !faceMode && !(gVertexEditMode && LoneSelection()); }

// ---- Box maintenance ----

void VLPolyline::UpdateBoundingBox() {
  if (!Qualifies(*this)) {
    if (box) {
      // The box's frame goes back to the object before the box is dropped, and the box's pointer
      // is cleared so that one frame does not have two holders. A box the object does not own is
      // let go without being disposed of.
      if (box->frame) {
        SetFrame(box->frame);
        box->frame = nullptr;
      }
      if (ownsBox) box->Dispose();
      box = nullptr;
      ownsBox = 0;
    }
    return;
  }
  // A box that has a frame is refitted along the same axes; measuring it along the drawing plane
  // instead would lose its orientation.
  if (box && box->frame) {
    Vector3d u, v, w;
    box->frame->GetAxes(&u, &v, &w);
    UpdateBoundingBoxInFrame(&u, &v, &w);
    return;
  }
  SetArrayPointers();
  double extent[6];
  BoxExtent(*this, [](const Vector3d* world, Vector3d* q) { WorldToDrawingPlane(world, q); }, extent);
  const bool hadBox = box != nullptr;
  if (!MakeBoxIfNone(*this, extent)) return;
  // A new box was made from this extent already; only one that was there before still has the old
  // size.
  if (hadBox) box->SetBox(extent);
  box->CalcFacePlanes();
  SetArrayPointers();
  ChooseCapHandles(*this);
  box->needsRedraw = 1;
  if (gCurrentViewTransform) box->ProjectEdges(gCurrentViewTransform, false);
}

// Measures the vertices in a new transformer built on the given axes and placed at the reference
// vertex when that index is valid. The transformer is held here until the box takes it over, so a
// failure to make the box disposes of it.
void VLPolyline::UpdateBoundingBoxInFrame(const Vector3d* u, const Vector3d* v, const Vector3d* w) {
  auto* made = new (std::nothrow) CObjectTransformer;
  if (!made) return;
  Owned<CObjectTransformer> transformer(made);
  made->SetAxes(u, v, w);
  SetArrayPointers();
  Vector3d origin;
  if (referenceVertex >= 0 && referenceVertex < vertexCount) origin = vertices[referenceVertex];
  made->UpdateMatrices(&origin);
  double extent[6];
  SetArrayPointers();
  BoxExtent(*this, [&](const Vector3d* world, Vector3d* q) { made->ToLocal(world, q); }, extent);
  // A box made here first gets the local extent without a frame; the call below gives new and old
  // boxes alike both the extent and the transformer that explains it.
  if (!MakeBoxIfNone(*this, extent)) return;
  box->SetBoxWithTransformer(extent, transformer.release());
  box->CalcFacePlanes();
  SetArrayPointers();
  ChooseCapHandles(*this);
  box->needsRedraw = 1;
}

// ---- Caps ----

Boolean VLPolyline::PickCapHandle(const Vector3d* point) {
  return typeCode == kObjectTypeExtrusion && box && box->GrabEdgeHandle(point);
}

// The box supplies the new plane (n, d) and a line direction m. Each vertex of the chosen cap
// slides along m until it meets the plane, so the cap tilts while the other cap keeps its
// vertices. False means that no vertex was moved.
Boolean VLPolyline::DragCapFace(SInt16 edge, const Vector3d* direction) {
  if (typeCode != kObjectTypeExtrusion || !box) return false;
  SInt16 active = -1;
  Vector3d n, m;
  double d = 0;
  if (!box->EdgeDragPlane(edge, direction, &active, &n, &d, &m)) return false;
  // Active face 0 is the bottom cap here, while FindCapPartner takes 0 for the top cap.
  const SInt16 cap = active == 0 ? bottomCap : topCap;
  SetArrayPointers();
  if (cap < 0 || cap >= faceCount) return false;
  for (SInt16 v : DistinctLoopVertices(faces[cap], vertexCount)) {
    Vector3d moved;
    // A vertex whose line runs along the new plane keeps its place.
    if (IntersectLinePlane(&vertices[v], &m, &n, d, &moved)) vertices[v] = moved;
  }
  MarkChanged();
  return true;
}

// Looks through the edges for one that leads from the vertex into the cap. On a five-sided solid,
// base vertex 2 has edges to 1, 3 and 7, and only 7 lies in the top cap. The vertex must belong to
// the other cap, or a neighbour on its own ring would be found.
void VLPolyline::FindCapPartner(SInt16 which, SInt16 vertex, SInt16* out) {
  SetArrayPointers();
  const SInt16 cap = which == 0 ? topCap : bottomCap;
  if (cap < 0 || cap >= faceCount) return;
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    const SInt16 other = edge.a == vertex ? edge.b : edge.b == vertex ? edge.a : SInt16(-1);
    if (other >= 0 && FaceHasVertex(cap, other)) {
      *out = other;
      return;
    }
  }
}

// ---- The box takes part ----

Boolean VLPolyline::GetScreenBounds(Rect* out) {
  return box ? box->GetScreenBounds(out) : VLOpeningOwner::GetScreenBounds(out);
}

void VLPolyline::CalcScreenBounds() {
  if (box) {
    box->CalcScreenBounds();
    // The object keeps a copy of the box's bounds, so code that reads its screenBounds field gets
    // the same rectangle as the box.
    screenBounds = box->screenBounds;
  } else {
    VLOpeningOwner::CalcScreenBounds();
  }
}

void VLPolyline::ScaleAbout(const Vector3d* centre, const Vector3d* factors) {
  VLOpeningOwner::ScaleAbout(centre, factors);
  if (box) box->ScaleAbout(centre, factors);
}

void VLPolyline::Rotate(double angle, const Vector3d* centre) {
  VLOpeningOwner::Rotate(angle, centre);
  if (box) box->Rotate(angle, centre);
}

void VLPolyline::TransformVertices(const Matrix4d* matrix) {
  VLOpeningOwner::TransformVertices(matrix);
  if (box) box->TransformVertices(matrix);
}

// The object and its box are stretched separately with the same arguments. The object's own frame
// is put back before the box's turn, so the loan lasts only for the object's stretch.
void VLPolyline::Stretch(Vector3d* anchor, Vector3d* factors, Vector3d* handle) {
  if (!box) {
    VLOpeningOwner::Stretch(anchor, factors, handle);
    return;
  }
  // The box's frame is lent to the object while it stretches.
  CObjectTransformer* own = frame;
  frame = box->frame;
  VLOpeningOwner::Stretch(anchor, factors, handle);
  frame = own;
  box->Stretch(anchor, factors, handle);
}

// Flat outlines ignore the call. StretchToHandle has to push flat outlines too, so it calls the
// VLUser3DObject method directly and passes this test by.
void VLPolyline::PushFace(const Vector3d* offset, SInt16* trackedVertex) {
  if (extruded) VLUser3DObject::PushFace(offset, trackedVertex);
}

void VLPolyline::Flip(SInt16 axisCode, double planeOffset, double shift) {
  if (box) {
    box->Flip(axisCode, planeOffset, shift);
    CBoundingBox* held = box;
    // The box has been flipped already. Hiding it keeps overrides such as TransformVertices and
    // ScaleAbout, should the base class call them, from changing it a second time.
    box = nullptr;
    VLOpeningOwner::Flip(axisCode, planeOffset, shift);
    box = held;
  } else {
    VLOpeningOwner::Flip(axisCode, planeOffset, shift);
  }
  NotifyInfoBox(kInfoChanged);
}

void VLPolyline::GeometryChanged() {
  UpdateBoundingBox();
  VLOpeningOwner::GeometryChanged();
}

void VLPolyline::Select() {
  if (selected || hidden || !IsSelectable()) return;
  VLOpeningOwner::Select();
  if (box) box->faceMode = 0;
}

void VLPolyline::SelectFace(SInt16 face) {
  if (hidden || !IsSelectable()) return;
  // Select does nothing when the object is already selected, so this also changes the face of a
  // selected object. It may clear the box's face mode, which is why both modes are set afterwards;
  // the test below covers a selection that did not take place.
  Select();
  if (!selected) return;
  faceMode = 1;
  if (box) box->faceMode = 1;
  currentFace = face;
}

void VLPolyline::Deselect() {
  if (!selected) return;
  VLOpeningOwner::Deselect();
  if (box) box->faceMode = 0;
}

void VLPolyline::CalcFacePlanes() {
  if (box) box->CalcFacePlanes();
  VLOpeningOwner::CalcFacePlanes();
}

void VLPolyline::SetPhase(SInt16 newPhase) {
  VLOpeningOwner::SetPhase(newPhase);
  if (box) box->SetPhase(newPhase);
}

// ---- Handles ----

Boolean VLPolyline::FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16* unused,
                               Boolean checkModel, VLViewTransform* view) {
  if (HasCurrentOpening()) return VLOpeningOwner::FindHandle(modelPoint, panePoint, handle, unused, checkModel, view);
  if (BoxEditing() && selected) {
    if (!box->FindHandle(modelPoint, panePoint, handle, unused, checkModel, view)) return false;
    // A hit with a negative handle is taken as one of the box's edge handles. It is grabbed now so
    // that the MoveEdge that follows has an active cap to tilt.
    if (*handle < 0) box->GrabEdgeHandle(modelPoint);
    return true;
  }
  *handle = FindVertexHandle(modelPoint, panePoint, checkModel);
  if (*handle >= 0) return true;
  // Vertices take precedence over edges. An edge hit returns true with *handle still negative and
  // the edge number in *unused, so callers must look at both.
  const SInt16 edge = FindEdgeHandle(modelPoint, panePoint, checkModel, view);
  if (unused) *unused = edge;
  return edge >= 0;
}

void VLPolyline::MoveVertex(SInt16 vertex, const Vector3d* position, long unused) {
  // With a box, single vertices move only during vertex editing of a lone selection. Unlike
  // BoxEditing, this test does not look at face mode.
  if (box && !(gVertexEditMode && LoneSelection())) return;
  changed = 1;
  VLOpeningOwner::MoveVertex(vertex, position, unused);
  UpdateBoundingBox();
  CalcFacePlanes();
}

void VLPolyline::MoveEdge(SInt16 edge, Vector3d* offset, long unused) {
  if (BoxEditing()) {
    // Here the edge number is one of the box's. The box edge moves first because DragCapFace takes
    // the cap's new plane from the box; the object's own edges are not touched directly.
    box->MoveEdge(edge, offset, unused);
    DragCapFace(edge, offset);
    return;
  }
  MarkChanged();
  VLOpeningOwner::MoveEdge(edge, offset, unused);
  UpdateBoundingBox();
  CalcFacePlanes();
}

// Moving a face changes the shape, so the box is measured again. Moving an opening leaves the
// outline alone, so the box stays. Moving the whole object shifts the box by the same offset, with
// no need to refit it.
void VLPolyline::Move(const Vector3d* offset) {
  if (HasCurrentFace()) {
    VLOpeningOwner::Move(offset);
    changed = 1;
    UpdateBoundingBox();
    return;
  }
  if (HasCurrentOpening()) {
    VLOpeningOwner::Move(offset);
    return;
  }
  if (box) box->Move(offset);
  VLOpeningOwner::Move(offset);
  changed = 1;
}

// Drags a corner of the box and makes the vertices follow. Corners are compared in drawing-plane
// coordinates. Between calls, stretchPoints holds the anchor and the corner's last offset from it,
// and gPolylineAnchorCorner the opposite corner, so a drag must begin with continuing false.
void VLPolyline::StretchToHandle(SInt16* corner, const Vector3d* point, VLViewTransform* view, Boolean continuing) {
  if (gVertexEditMode || !box) return;
  const SInt16 depth = AxisRole(gAxisZ);
  Vector3d mouse;
  WorldToDrawingPlane(point, &mouse);
  const auto boxCorner = [&](SInt16 c) {
    box->SetArrayPointers();
    Vector3d at;
    WorldToDrawingPlane(&box->vertices[c], &at);
    return at;
  };
  if (*corner < 0 || *corner >= 8) return;
  Vector3d c = boxCorner(*corner);
  // Pulling a flat outline off its plane makes it a solid.
  if (!extruded && VectorComponent(mouse, depth) != VectorComponent(c, depth)) {
    const bool beyond = VectorComponent(mouse, depth) > VectorComponent(c, depth);
    static constexpr SInt16 kUpZ[8] = {4, 5, 6, 7, 4, 5, 6, 7}, kDownZ[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    static constexpr SInt16 kUpY[8] = {3, 2, 2, 3, 7, 6, 6, 7}, kDownY[8] = {0, 1, 1, 0, 4, 5, 5, 4};
    static constexpr SInt16 kUpX[8] = {1, 1, 2, 2, 5, 5, 6, 6}, kDownX[8] = {0, 0, 3, 3, 4, 4, 7, 7};
    // The tables give the corner on the side of the box that the mouse is pulling towards. With z
    // as depth, corner 1 pulled up becomes 5, and corner 5 pulled down becomes 1.
    const SInt16* table = depth == 2 ? (beyond ? kUpZ : kDownZ) : depth == 1 ? (beyond ? kUpY : kDownY) : (beyond ? kUpX : kDownX);
    *corner = table[*corner];
    c = boxCorner(*corner);
    Extrude(VectorComponent(mouse, depth) - VectorComponent(c, depth));
    UpdateBoundingBox();
    // The solid may no longer qualify for a box: an open outline of four points is closed and
    // extruded to 6 faces, one short of the rule, so the drag ends here.
    if (!box) return;
  }
  Vector3d& anchor = stretchPoints[0];
  Vector3d& extent = stretchPoints[1];
  // The first call only records where the corner starts; it then goes on through the same
  // stretching steps as the later ones.
  if (!continuing) {
    gPolylineAnchorCorner = box->OppositeCorner(*corner);
    box->StretchToHandle(corner, point, view, false);
    anchor = box->anchor;
    c = boxCorner(*corner);
    extent = Minus(c, anchor);
  }
  box->StretchToHandle(corner, point, view, true);
  c = boxCorner(*corner);
  // Axes on which the box has collapsed are pushed out instead of scaled.
  const Vector3d fixed = boxCorner(gPolylineAnchorCorner);
  Vector3d delta;
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    // An axis counts as collapsed when the dragged corner and the opposite one share a coordinate
    // that the mouse does not. With both at 0 and the mouse at 12, the push on that axis is 12; no
    // factor could move it off 0.
    if (VectorComponent(fixed, k) == VectorComponent(c, k) && VectorComponent(mouse, k) != VectorComponent(c, k)) {
      VectorComponent(delta, k) = VectorComponent(mouse, k) - VectorComponent(c, k);
      any = true;
    }
  }
  if (any) {
    const Vector3d origin{};
    Vector3d worldDelta, worldOrigin;
    DrawingPlaneToWorld(&delta, &worldDelta);
    DrawingPlaneToWorld(&origin, &worldOrigin);
    // The conversion works on points, so it includes the plane's position. Subtracting the
    // converted origin leaves the pure displacement that PushFace needs.
    worldDelta = Minus(worldDelta, worldOrigin);
    box->PushFace(&worldDelta, corner);
    SInt16 none = -1;
    VLUser3DObject::PushFace(&worldDelta, &none);
    // The push is given the corner by pointer and may renumber it, so the opposite corner is
    // looked up again.
    gPolylineAnchorCorner = box->OppositeCorner(*corner);
  }
  // With the anchor at 10, a last offset of 40 and the mouse at 70, the factor is (70 - 10) / 40 =
  // 1.5, which takes a vertex at 50 to 70. An axis without extent keeps factor 1, which avoids a
  // division by zero.
  Vector3d factors{1, 1, 1};
  for (int k = 0; k < 3; ++k)
    if (VectorComponent(extent, k) != 0)
      VectorComponent(factors, k) = (VectorComponent(mouse, k) - VectorComponent(anchor, k)) / VectorComponent(extent, k);
  SetArrayPointers();
  // The factors apply along the drawing plane's axes, so the vertices are converted in place,
  // scaled and converted back. The base class's ScaleAbout is named outright because the override
  // would also scale the box, which has already been stretched.
  for (SInt16 i = 0; i < vertexCount; ++i) WorldToDrawingPlane(&vertices[i], &vertices[i]);
  VLOpeningOwner::ScaleAbout(&anchor, &factors);
  SetArrayPointers();
  for (SInt16 i = 0; i < vertexCount; ++i) DrawingPlaneToWorld(&vertices[i], &vertices[i]);
  VLOpeningOwner::CalcFacePlanes();
  // The vertices now include this step's scaling, so the next factor must start from the present
  // offset. Keeping the first one would apply the earlier scaling again.
  extent = Minus(c, anchor);
  changed = 1;
  // Dragging past the anchor gives a negative factor, and mirroring along one axis turns the faces
  // inside out.
  if (extruded) OrientExtrusion();
  MarkChanged();
}

// ---- Picking ----

Boolean VLPolyline::PickFace(Point panePoint, const Vector3d* origin, const Vector3d* direction, double* distance,
                             SInt16* face) {
  if (hidden) return false;
  // An outline is picked on its edges (the pane's outline pick); one that an import gave faces
  // is shown filled by the shaded displays, so those faces pick too.
  if (!extruded) return faceCount > 0 && VLOpeningOwner::PickFace(panePoint, origin, direction, distance, face);
  if (box) {
    // The box serves as a quick rejection. It gets its own copy of the distance, so that a hit on
    // the box does not shorten the search for the object's own faces.
    double boxDistance = *distance;
    SInt16 boxFace = -1;
    if (!box->PickFace(panePoint, origin, direction, &boxDistance, &boxFace)) return false;
  }
  return VLOpeningOwner::PickFace(panePoint, origin, direction, distance, face);
}

Boolean VLPolyline::IntersectRay(SInt16* face, double* distance, const Vector3d* origin, const Vector3d* direction,
                                 Vector3d* normal) {
  if (box) {
    double boxDistance = *distance;
    SInt16 boxFace = -1;
    Vector3d boxNormal;
    if (!box->IntersectRay(&boxFace, &boxDistance, origin, direction, &boxNormal)) return false;
  }
  if (extruded) return VLOpeningOwner::IntersectRay(face, distance, origin, direction, normal);
  SetArrayPointers();
  Boolean hit = false;
  // Five vertices give 5 segments when closed and 4 when open, the modulo below joining the last
  // to the first. Without vertices the count is 0 or -1 and the loop does not run.
  const SInt16 segments = SInt16(closed ? vertexCount : vertexCount - 1);
  for (SInt16 i = 0; i < segments; ++i) {
    const Vector3d& a = vertices[i];
    const Vector3d& b = vertices[(i + 1) % vertexCount];
    const Vector3d U = Minus(b, a), W = Minus(a, *origin);
    const double uu = VectorDot(&U, &U), ud = VectorDot(&U, direction), uw = VectorDot(&U, &W);
    const double dd = VectorDot(direction, direction), dw = VectorDot(direction, &W);
    if (uu == 0) continue;
    const double denominator = dd - ud * ud / uu;
    if (denominator == 0) continue;  // along the ray
    // t and s are the parameters at which the ray and the segment's line come closest. For a
    // segment from (-1, 0, 5) to (1, 0, 5) and a ray from the origin along z, uu = 4, ud = 0, uw =
    // -2, dd = 1 and dw = 5, giving t = 5 and s = 0.5, the segment's middle.
    const double t = (dw - ud * uw / uu) / denominator;
    const double s = (t * ud - uw) / uu;
    // The nearest point must lie within the segment and ahead of the ray's start. Comparing with
    // *distance, which shrinks at each hit, leaves the nearest segment as the result. An outline
    // hit reports face -1 and does not write *normal.
    if (s < 0 || s > 1 || t <= 0.0001 || t >= *distance) continue;
    *distance = t;
    *face = -1;
    hit = true;
  }
  return hit;
}

// ---- The info palette ----

void VLPolyline::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  SetArrayPointers();
  const auto* typed = static_cast<const ObjectInfoRecord*>(info);
  if (reason == kInfoMoved && typed) {
    Vector3d at;
    if (box && ownsBox)
      box->GetReferencePoint(&at);
    else
      GetReferencePoint(&at);
    // The palette gives a position, not a shift: a reference point at x 20 and a typed 50 make an
    // offset of 30. The reference point is the box's when the object owns one.
    const Vector3d offset = Minus(typed->position, at);
    Move(&offset);
    if (ownsBox) UpdateBoundingBox();
    return;
  }
  if (reason == kInfoResized && typed && !extruded) {
    // A flat outline has no extent across its plane: a size typed there pulls it up.
    double lo[3], hi[3];
    GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
    for (int k = 0; k < 3 && !extruded; ++k) {
      // Only an axis with no extent and a typed size other than zero raises the outline: bounds of
      // 0 to 0 with a size of 25 extrude it by 25. The loop stops once the object is extruded, and
      // the base class then handles the same resize.
      if (hi[k] - lo[k] != 0 || VectorComponent(typed->size, k) == 0) continue;
      Extrude(VectorComponent(typed->size, k));
      UpdateBoundingBox();
      NotifyInfoBox(kInfoChanged);
    }
  }
  VLOpeningOwner::ProviderChanged(provider, reason, info);
  if ((reason == kInfoRotated || reason == kInfoResized) && ownsBox) UpdateBoundingBox();
}

// ---- Cuts ----

Boolean VLPolyline::TrimWith(CTrimmer* trimmer, VLArray* frontList, VLArray* backList) {
  Vector3d normal;
  double offset = 0;
  trimmer->GetPlane(&normal, &offset);
  // A false result means that nothing was added to either list, so the general cut can start
  // afresh with the same lists.
  if (SplitAcross(&normal, offset, frontList, backList)) return true;
  return VLOpeningOwner::TrimWith(trimmer, frontList, backList);
}

Boolean VLPolyline::SplitAcross(const Vector3d* normal, double offset, VLArray* frontList, VLArray* backList) {
  SetArrayPointers();
  // Cap number 0 means that no cap has been recorded: the fields start at 0, and face 0 of an
  // extrusion is a side.
  if (typeCode != kObjectTypeExtrusion || bottomCap == 0 || topCap == 0 || bottomCap >= faceCount || topCap >= faceCount)
    return false;
  // Each cap on one side, and the plane between them.
  const auto side = [&](SInt16 cap, bool* negative) {
    SetArrayPointers();
    const std::vector<SInt16> loop = DistinctLoopVertices(faces[cap], vertexCount);
    if (loop.empty()) return false;
    *negative = PlaneEvaluate(&vertices[loop[0]], normal, offset) < 0;
    for (SInt16 v : loop)
      if ((PlaneEvaluate(&vertices[v], normal, offset) < 0) != *negative) return false;
    return true;
  };
  bool bottomNegative = false, topNegative = false;
  if (!side(bottomCap, &bottomNegative) || !side(topCap, &topNegative) || bottomNegative == topNegative) return false;

  Owned<VLUser3DObject> madeA(MakeCopy(nullptr));
  if (!madeA) return false;
  Owned<VLUser3DObject> madeB(MakeCopy(nullptr));
  if (!madeB) return false;
  auto* a = static_cast<VLPolyline*>(madeA.get());
  auto* b = static_cast<VLPolyline*>(madeB.get());
  // Both copies carry the openings, so one set is discarded and the other is taken off B and held
  // here until the pieces have their final shape.
  a->DisposeOpenings();
  // B's copies of the openings go to whichever piece holds them.
  std::vector<VLOpening*> offered = b->Openings();
  for (VLOpening* opening : offered) b->RemoveOpening(opening);
  std::vector<Owned<VLOpening>> held;
  for (VLOpening* opening : offered) held.emplace_back(opening);

  SetArrayPointers();
  const std::vector<SInt16> bottom = DistinctLoopVertices(faces[bottomCap], vertexCount);
  for (SInt16 v : bottom) {
    SInt16 partner = -1;
    FindCapPartner(0, v, &partner);
    if (partner < 0) continue;
    SetArrayPointers();
    Vector3d h;
    IntersectSegmentPlane(&vertices[v], &vertices[partner], normal, offset, &h);
    // A always receives the negative side: it keeps the bottom when the bottom is negative and the
    // top otherwise. This is what puts the negative piece in the front list.
    VLPolyline* keepsBottom = bottomNegative ? a : b;
    VLPolyline* keepsTop = bottomNegative ? b : a;
    keepsBottom->SetArrayPointers();
    // Copies use the same vertex numbers as this object. With base vertex 2 at height 0, its
    // partner 7 at 30 and the plane at 10, vertex 7 of the bottom piece and vertex 2 of the top
    // piece both move to height 10.
    keepsBottom->vertices[partner] = h;
    keepsTop->SetArrayPointers();
    keepsTop->vertices[v] = h;
  }
  for (VLPolyline* piece : {a, b}) {
    piece->changed = 1;
    // The planes come before the box because ChooseCapHandles reads the cap normals. The base
    // class method is called so that the old box is not worked on before it is refitted.
    piece->VLOpeningOwner::CalcFacePlanes();
    piece->UpdateBoundingBox();
  }
  for (Owned<VLOpening>& opening : held) {
    // A piece that accepts an opening takes it over from the holder. Those that fit neither piece
    // stay in the list and are disposed of with it.
    if (opening->AttachByGeometry(a) || opening->AttachByGeometry(b)) opening.release();
  }
  frontList->AppendPointer(madeA.release());
  backList->AppendPointer(madeB.release());
  return true;
}
