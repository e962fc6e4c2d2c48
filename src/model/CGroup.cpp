// Groups: membership, the box around the members, drawing, corner drags, flips and copies.
#include "CGroup.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BoxLayout.h"
#include "CProgressDialog.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "ExtentSearch.h"
#include "GeometryKernel.h"
#include "ObjectInfoRecord.h"
#include "PhaseRecord.h"
#include "QuickDraw.h"
#include "Refusal.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

// Frames are the same when every axis component agrees within this.
constexpr double kSameFrameTolerance = 1e-5;
// The group's pane rectangle reaches this far beyond its members'.
constexpr SInt16 kMemberBoundsMargin = 3;

VLArray* NewMemberList() {
  auto* list = new (std::nothrow) VLArray(VLArray::kPointerSize);
  if (!list) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  return list;
}

// Whether the drawing job was stopped through the progress dialog.
bool DrawingStopped() { return (!gShadedMode && !gHiddenLineMode) ? !gWireframeContinue : !gProgressContinue; }

}  // namespace

// The members go before the list that names them. The pointer is cleared before ForceDeselect, so
// that a walk of the members from there finds none instead of a deleted list.
CGroup::~CGroup() {
  for (VLUser3DObject* member : Members()) member->Dispose();
  delete members;
  members = nullptr;
  if (selected) ForceDeselect();
}

std::vector<VLUser3DObject*> CGroup::MemberList() const {
  const MemberRange all = Members();
  return std::vector<VLUser3DObject*>(all.begin(), all.end());
}

// ---- Membership and the box ----

void CGroup::IGroup() {
  typeCode = kObjectTypeGroup;
  memberCount = 0;
  currentOpening = -1;
  delete members;
  // Cleared before the new list is made: if NewMemberList raises, the destructor must not find the
  // deleted one.
  members = nullptr;
  members = NewMemberList();
  ReleaseFaceLoops(0, faceCount);
  faceCount = 0;
  boxlayout::BuildBox(this);
  phase = gCurrentPhase;
  // The minimum starts high and the maximum low, so that the first vertex AddMember compares
  // replaces both, whatever its coordinates.
  VectorSet(&boxMinimum, kGeomSearchStart, kGeomSearchStart, kGeomSearchStart);
  VectorSet(&boxMaximum, -kGeomSearchStart, -kGeomSearchStart, -kGeomSearchStart);
  SetBoxVertices();
  boundsFromMembers = 1;
  hidden = 0;
  needsRedraw = 1;
  referenceVertex = 0;
  hasOwnedParts = 1;
  colourTaken = 0;
  nestingDepth = 1;
}

void CGroup::SetBoxVertices() {
  SetArrayPointers();
  // Without room for all eight corners nothing is written.
  if (vertexCount < boxlayout::kCorners) return;
  boxlayout::CornersOfExtent(boxMinimum, boxMaximum, vertices);
}

// Each member's axes are compared with the first member's. The first member without a frame, or
// with one axis component too far off (0.7071 against 0.7072), ends the work before anything is
// made, so a frame the group already has stays. An empty group returns at once.
void CGroup::SyncAttachedTransformer() {
  const std::vector<VLUser3DObject*> all = MemberList();
  if (all.empty()) return;
  Vector3d first[3];
  for (std::size_t i = 0; i < all.size(); ++i) {
    CObjectTransformer* memberFrame = nullptr;
    all[i]->GetFrame(&memberFrame);
    if (!memberFrame) return;
    Vector3d axes[3];
    memberFrame->GetAxes(&axes[0], &axes[1], &axes[2]);
    if (i == 0) {
      for (int k = 0; k < 3; ++k) first[k] = axes[k];
      continue;
    }
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c)
        if (std::fabs(VectorComponent(axes[k], c) - VectorComponent(first[k], c)) > kSameFrameTolerance) return;
  }
  auto* made = new (std::nothrow) CObjectTransformer;
  ThrowIfNoMemory(made);
  made->SetAxes(&first[0], &first[1], &first[2]);
  all[0]->SetArrayPointers();
  Vector3d origin;
  // Without a valid reference vertex in the first member the origin keeps its default value.
  if (referenceVertex >= 0 && referenceVertex < all[0]->vertexCount) origin = all[0]->vertices[referenceVertex];
  made->UpdateMatrices(&origin);
  SetFrame(made);
}

void CGroup::MakeFromObjects(VLArray* objects) {
  IGroup();
  // The list counts from 1. Null entries are passed over, and a null list leaves an empty group.
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i))) AddMember(object);
  // The frame has to be settled before RecalcBox, which measures the members along the frame's
  // axes when there is one. The pane bounds and face planes then follow from the finished box.
  SyncAttachedTransformer();
  RecalcBox();
  CalcScreenBounds();
  CalcFacePlanes();
  OrientFaces();
}

void CGroup::TakeMembers(VLArray** out) {
  if (memberCount == 0 || !members) {
    *out = nullptr;
    return;
  }
  *out = members;
  // From here the caller owns both the list and the objects in it; with the pointer cleared, the
  // destructor has nothing to dispose of. The box keeps its last extent.
  members = nullptr;
  memberCount = 0;
  nestingDepth = 1;
}

// Works in two coordinate systems. With a frame, the extremes are gathered and kept in frame
// coordinates, while the box's corners end up in world coordinates like any other vertices. So a 4
// by 2 member turned 30 degrees, in a frame turned the same way, gets a 4 by 2 box and not the
// larger one along the world axes.
void CGroup::RecalcBox() {
  double box[6];
  StartExtent(box, 3);
  const bool inFrame = frame && frame->HasMatrices();
  for (VLUser3DObject* member : Members()) {
    member->SetArrayPointers();
    for (SInt16 i = 0; i < member->vertexCount; ++i) {
      Vector3d p = member->vertices[i];
      if (inFrame) frame->ToLocal(&p, &p);
      for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], VectorComponent(p, k));
        box[3 + k] = std::max(box[3 + k], VectorComponent(p, k));
      }
    }
  }
  EndExtent(box, 3);
  VectorSet(&boxMinimum, box[0], box[1], box[2]);
  VectorSet(&boxMaximum, box[3], box[4], box[5]);
  SetBoxVertices();
  // SetBoxVertices has just written the corners from the frame's extremes, so they still have to
  // be carried out to the world. The extremes stay as they are.
  if (inFrame) {
    SetArrayPointers();
    for (SInt16 i = 0; i < vertexCount; ++i) frame->ToWorld(&vertices[i], &vertices[i]);
  }
}

void CGroup::AddMember(VLUser3DObject* object) {
  if (!members) members = NewMemberList();
  members->AppendPointer(object);
  ++memberCount;
  // The depth only grows here: adding a group of depth 2 to a group of plain objects makes it 3,
  // and adding a plain object leaves it alone.
  nestingDepth = std::max(nestingDepth, NestingOf(object) + 1);
  object->SetArrayPointers();
  for (SInt16 i = 0; i < object->vertexCount; ++i) {
    // The extremes are widened in world coordinates even when the group has a frame, which is why
    // they hold only until the box is rebuilt.
    const Vector3d& p = object->vertices[i];
    for (int k = 0; k < 3; ++k) {
      VectorComponent(boxMinimum, k) = std::min(VectorComponent(boxMinimum, k), VectorComponent(p, k));
      VectorComponent(boxMaximum, k) = std::max(VectorComponent(boxMaximum, k), VectorComponent(p, k));
    }
  }
  object->ForceDeselect();
}

void CGroup::AddObject(VLUser3DObject* object) { AddMember(object); }

Boolean CGroup::RemoveLastMember(VLUser3DObject** out) {
  if (memberCount == 0 || !members || members->GetNumItems() == 0) return false;
  const long last = members->GetNumItems();
  *out = static_cast<VLUser3DObject*>(members->PointerAt(last));
  members->Remove(*out);
  --memberCount;
  // A maximum cannot be counted down, so the depth is worked out again from the members left: with
  // a plain object and a group of depth 2 it was 3, and taking the group away gives 1. The box and
  // the pane bounds are not touched.
  nestingDepth = 1;
  for (VLUser3DObject* member : Members()) nestingDepth = std::max(nestingDepth, NestingOf(member) + 1);
  return true;
}

const char* CGroup::NestingRefusal() { return vlcore::NestingRefusal("groups", kMaxNesting); }

SInt32 CGroup::NestingOf(const VLUser3DObject* object) {
  // The cast answers null for a plain object and for a null pointer alike, so both count as depth
  // 0.
  const auto* group = dynamic_cast<const CGroup*>(object);
  return group ? group->nestingDepth : 0;
}

void CGroup::SettleOwnFaces() {
  // The base class is named so that the group's own override is not reached. The planes are
  // computed again after orientation because loops that were turned would leave the first normals
  // out of date.
  VLObjectOwner::CalcFacePlanes();
  if (OrientFaceLoops() != Orientation::kUnsettled) VLObjectOwner::CalcFacePlanes();
}

SInt16 CGroup::CalcBoundsFromMembers() {
  const MemberRange all = Members();
  screenBounds = Rect{0, 0, 0, 0};
  if (all.empty()) return kMemberBoundsMargin;
  bool any = false;
  for (VLUser3DObject* member : all) {
    Rect bounds;
    if (!member->GetScreenBounds(&bounds)) continue;
    // The first rectangle is copied, not joined to the zero rectangle, which would draw the union
    // towards the pane's origin. Members that answer no bounds are left out. A single member at
    // (10, 20, 30, 40) gives (7, 17, 33, 43).
    if (!any)
      screenBounds = bounds;
    else
      PortUnionRect(&screenBounds, &bounds, &screenBounds);
    any = true;
  }
  screenBounds.top = SInt16(screenBounds.top - kMemberBoundsMargin);
  screenBounds.left = SInt16(screenBounds.left - kMemberBoundsMargin);
  screenBounds.bottom = SInt16(screenBounds.bottom + kMemberBoundsMargin);
  screenBounds.right = SInt16(screenBounds.right + kMemberBoundsMargin);
  return kMemberBoundsMargin;
}

SInt16 CGroup::OppositeCorner(SInt16 corner) { return boxlayout::OppositeCorner(corner); }

void CGroup::FlipIfInsideOut() {
  SetArrayPointers();
  bool insideOut = faceCount > 0;
  // One sound face settles the matter: the first face with nothing in front of it ends the search
  // and the box stays as it is. Degenerate faces are neither tested nor counted as being in front,
  // and a box without faces is never turned.
  for (SInt16 f = 0; f < faceCount && insideOut; ++f) {
    if (faces[f].degenerate) continue;
    bool inFront = false;
    for (SInt16 g = 0; g < faceCount && !inFront; ++g)
      if (g != f && !faces[g].degenerate && FacePlaneInFront(f, g, false)) inFront = true;
    insideOut = inFront;
  }
  if (!insideOut) return;
  for (SInt16 f = 0; f < faceCount; ++f) ReverseFace(f);
  // Reversing the loops turns the normals, so the stored planes must be made again.
  VLObjectOwner::CalcFacePlanes();
}

void CGroup::MarkUsedMaterials(D3TMaterialList* materials) {
  for (VLUser3DObject* member : Members()) {
    // A group's own material id is not marked, only those of the plain objects found below it.
    if (member->typeCode == kObjectTypeGroup)
      static_cast<CGroup*>(member)->MarkUsedMaterials(materials);
    else
      materials->MarkMaterial(member->materialId);
  }
}

// ---- Drawing and picking ----

void CGroup::Draw(VLViewTransform* view, Rect* updateRect) {
  UseDrawingProjection();
  if (hidden || !IsVisible()) return;
  if (OutlinesShown()) {
    ProjectOutlines(view);
    DrawMarkedEdges(updateRect);
  }
  const bool dragging = gInteractiveDrawing || gTrackingDrawing;
  if (!dragging) {
    projectedVisible = 0;
    for (VLUser3DObject* member : Members()) {
      // A group that must be redrawn passes this on, since a member decides by its own flag.
      if (needsRedraw) member->needsRedraw = 1;
      member->Draw(view, updateRect);
      // Stopping leaves the group's needsRedraw and changed flags set, so that the next drawing
      // takes up the work again.
      if (DrawingStopped()) return;
      if (member->projectedVisible) projectedVisible = 1;
    }
  }
  // While dragging a group shows only its frame; otherwise it keeps its box projected. The box's
  // own projection below follows a change, which the frame's clears: a group selected when it
  // comes into a view (a window's first drawing of it, an undo or redo putting it back) is
  // picked by that box.
  const UInt8 boxChanged = changed;
  if (dragging || needsRedraw || changed || gViewScrolled) {
    PortPenPattern(&qd.dkGray);
    SetArrayPointers();
    for (SInt16 e = 0; e < edgeCount; ++e) {
      const EdgeRecord edge = edges[e];
      Vector3d p, q;
      UInt8 visible = 0, pSame = 0, qSame = 0;
      view->ProjectSegment(&vertices[edge.a], &vertices[edge.b], &p, &q, &visible, &pSame, &qSame);
      // The pointers are fetched again after the call, and the edge above is a copy, so the loop
      // does not count on the arrays staying in place during the projection.
      SetArrayPointers();
      if (dragging && visible) {
        PortPenMove(SInt16(std::trunc(p.x)), SInt16(std::trunc(p.y)));
        PortPenLine(SInt16(std::trunc(q.x)), SInt16(std::trunc(q.y)));
      }
    }
    changed = 0;
    PortPenPattern(&qd.black);
  }
  // ProjectEdges sets projectedVisible anew from the box's edges, so after a change or a scroll
  // the box, not the members, decides whether the group counts as visible.
  if (boxChanged || gViewScrolled) {
    ProjectEdges(view, true);
    changed = 0;
  }
  if (needsRedraw) {
    // Set by IGroup and cleared below, so a new group's first full drawing takes the union of the
    // rectangles its members hold already. Later drawings go through CalcScreenBounds, which has
    // each member compute its own again first.
    if (boundsFromMembers)
      CalcBoundsFromMembers();
    else
      CalcScreenBounds();
    needsRedraw = 0;
    boundsFromMembers = 0;
  }
}

void CGroup::CalcScreenBounds() {
  // The members come first because the union below reads their rectangles. A selected group takes
  // the base class's bounds of the box instead.
  for (VLUser3DObject* member : Members()) member->CalcScreenBounds();
  if (selected)
    VLObjectOwner::CalcScreenBounds();
  else
    CalcBoundsFromMembers();
}

void CGroup::ProjectEdges(VLViewTransform* view, Boolean) {
  if (!view) return;
  BuildViewCache();
  projectedVisible = 0;
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    Vector3d p, q;
    UInt8 visible = 0, pSame = 0, qSame = 0;
    view->ProjectSegment(&vertices[edge.a], &vertices[edge.b], &p, &q, &visible, &pSame, &qSame);
    SetArrayPointers();
    edgeVisible[e] = visible;
    // An edge out of view leaves its corners' screen points as they were. A visible edge writes
    // both ends, so a corner shared by several edges keeps the values of the last visible one.
    if (!visible) continue;
    projectedVisible = 1;
    screenPoints[edge.a] = p;
    screenPoints[edge.b] = q;
    vertexUnclipped[edge.a] = pSame;
    vertexUnclipped[edge.b] = qSame;
  }
}

void CGroup::DrawSelected(VLViewTransform* view) {
  if (!projectedVisible || !view) return;
  BuildViewCache();
  UInt8 behind = 0;
  // The corners are projected afresh for this view, but which edges are drawn still depends on
  // edgeVisible as ProjectEdges last left it.
  view->ProjectPolygon(vertices, vertexCount, screenPoints, &behind, viewPoints, 0);
  SetArrayPointers();
  for (SInt16 e = 0; e < edgeCount; ++e) {
    if (!edgeVisible[e]) continue;
    const Vector3d& p = screenPoints[edges[e].a];
    const Vector3d& q = screenPoints[edges[e].b];
    PortPenMove(SInt16(std::trunc(p.x)), SInt16(std::trunc(p.y)));
    PortPenLine(SInt16(std::trunc(q.x)), SInt16(std::trunc(q.y)));
  }
  VLObjectOwner::DrawSelected(view);
}

void CGroup::DrawHidden(VLViewTransform* view) {
  if (hidden || !IsVisible()) return;
  for (VLUser3DObject* member : Members()) member->DrawHidden(view);
}

void CGroup::DrawGroundShadows(VLViewTransform* view) {
  if (hidden || !IsVisible()) return;
  for (VLUser3DObject* member : Members()) member->DrawGroundShadows(view);
}

Rect* CGroup::GetProjectedBounds(Rect* out) {
  // Members without vertices answer the inverted box and widen nothing.
  *out = Rect{32767, 32767, -32767, -32767};
  for (VLUser3DObject* member : Members()) {
    Rect r;
    member->GetProjectedBounds(&r);
    *out = Rect{std::min(out->top, r.top), std::min(out->left, r.left), std::max(out->bottom, r.bottom),
                std::max(out->right, r.right)};
  }
  // A group without members hands back the inverted box itself, so an enclosing group's union is
  // not widened by it either.
  return out;
}

void CGroup::TransformToView(const Matrix4d* matrix, CShadowCaster* caster) {
  if (hidden || !IsVisible()) return;
  for (VLUser3DObject* member : Members())
    if (member->IsVisible()) member->TransformToView(matrix, caster);
}

Boolean CGroup::FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16*, Boolean checkModel,
                           VLViewTransform*) {
  *handle = FindVertexHandle(modelPoint, panePoint, checkModel);
  // The handle is written on a miss too, as a negative number.
  return *handle >= 0;
}

Boolean CGroup::HitByRay(Point panePoint, const Vector3d* origin, const Vector3d* direction, double* distance,
                         RGBColor* colour, Vector3d* normal, UInt8 shadowRay) {
  // The box test gets copies of its own, so that it cannot disturb the caller's answer. If the box
  // at 8 wrote its distance into the caller's, a member met at 12 could be taken for one lying
  // behind it.
  double boxDistance = *distance;
  Vector3d boxNormal;
  RGBColor boxColour;
  if (!VLObjectOwner::HitByRay(panePoint, origin, direction, &boxDistance, &boxColour, &boxNormal, shadowRay))
    return false;
  Boolean hit = false;
  // The walk goes on after a hit: all members work on the same distance, colour and normal, so a
  // later one can still replace the answer.
  for (VLUser3DObject* member : Members())
    if (member->HitByRay(panePoint, origin, direction, distance, colour, normal, shadowRay)) hit = true;
  return hit;
}

Boolean CGroup::SnapToVertex(const Vector3d* point, Vector3d* position, double* bestDistance, Boolean* found,
                             double tolerance) {
  // The members share the caller's position, best distance and found flag, so each starts from
  // what the earlier ones left there. The first to answer true ends the search.
  for (VLUser3DObject* member : Members())
    if (member->SnapToVertex(point, position, bestDistance, found, tolerance)) return true;
  return false;
}

// ---- Corner drags and flips ----

void CGroup::StretchToHandle(SInt16* corner, const Vector3d* point, VLViewTransform*, Boolean continuing) {
  SetArrayPointers();
  const SInt16 d = *corner;
  if (d < 0 || d >= vertexCount) return;
  // The first step of a drag stores the opposite corner as the anchor and the box's extent from it
  // to the dragged corner. Later steps rely on both, so a drag must begin with continuing false.
  if (!continuing) {
    const SInt16 opposite = OppositeCorner(d);
    if (opposite < 0) return;
    DragAnchor() = vertices[opposite];
    VectorSubtract(&vertices[d], &DragAnchor(), &DragExtent());
  }
  Vector3d factors{1, 1, 1};
  const Vector3d anchor = DragAnchor();
  for (int k = 0; k < 3; ++k) {
    const double along = VectorComponent(*point, k) - VectorComponent(anchor, k);
    const double extent = VectorComponent(DragExtent(), k);
    if (extent == 0) {
      // A flat group has nothing to scale along this axis: its members are pushed out instead.
      if (along != 0) {
        Vector3d push;
        VectorComponent(push, k) = along;
        SInt16 none = -1;
        PushFace(&push, &none);
      }
    } else {
      // The factor is relative to the last step, not to the start of the drag: with an extent of
      // 4, a point 6 from the anchor gives 1.5, and with the extent then 6, a point at 9 gives 1.5
      // again. A point beyond the anchor gives a negative factor.
      VectorComponent(factors, k) = along / extent;
    }
  }
  ScaleAbout(&anchor, &factors);
  SetArrayPointers();
  // Measured from the corner's new place, so that the next step's factors start from the size just
  // reached. The array pointers are fetched again first because the scaling has run in between.
  VectorSubtract(&vertices[d], &anchor, &DragExtent());
  needsRedraw = 1;
}

// Only a signed distance goes on to Extrude, not the axis it came from: (0, 0, -5) extrudes by -5.
// The box is rebuilt afterwards because the members have changed under it.
void CGroup::PushFace(const Vector3d* offset, SInt16*) {
  double distance = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (VectorComponent(*offset, k) != 0) {
      distance = VectorComponent(*offset, k);
      break;
    }
  }
  Extrude(distance);
  RecalcBox();
}

void CGroup::Flip(SInt16 axisCode, double planeOffset, double shift) {
  for (VLUser3DObject* member : Members()) member->Flip(axisCode, planeOffset, shift);
  // Axis code 1 means x, 2 means z and any other value y.
  const SInt16 k = axisCode == 1 ? 0 : axisCode == 2 ? 2 : 1;
  SetArrayPointers();
  for (SInt16 i = 0; i < vertexCount; ++i) {
    double& c = VectorComponent(vertices[i], k);
    c = c - 2.0 * std::fabs(c - planeOffset) + shift;
  }
  if (frame) {
    Vector3d normal;
    VectorComponent(normal, k) = -1.0;
    Vector3d reference;
    GetReferencePoint(&reference);
    frame->MirrorAxes(&normal, planeOffset, &reference, shift, k);
    frame->UpdateMatrices(&reference);
  }
  // These base class calls deal with the box alone, as the members have already flipped
  // themselves. Mirroring turns the box's faces inside out, and FlipIfInsideOut needs the planes
  // just computed to see it.
  VLObjectOwner::MarkChanged();
  VLObjectOwner::CalcFacePlanes();
  FlipIfInsideOut();
  NotifyInfoBox(kInfoChanged);
}

// ---- Copies ----

VLUser3DObject* CGroup::MakeCopy(VLUser3DObject* target) {
  if (!target) {
    Owned<CGroup> fresh(NewCopyTarget<CGroup>());
    fresh->IGroup();
    target = fresh.release();
  }
  // The cast is not checked, so a target handed in must be a CGroup. It is held from here on, so
  // that a failure further down does not leave a half-made copy behind.
  Owned<CGroup> held(static_cast<CGroup*>(VLObjectOwner::MakeCopy(target)));
  CGroup* copy = held.get();
  if (!copy->members) copy->members = NewMemberList();
  for (VLUser3DObject* member : Members()) {
    VLUser3DObject* memberCopy = member->MakeCopy(nullptr);
    // The member's copy has an owner until the new group has taken it in; a raise while the list
    // grows would otherwise lose it.
    Owned<VLUser3DObject> heldMember(memberCopy);
    copy->AddMember(memberCopy);
    heldMember.release();
  }
  if (frame) {
    CObjectTransformer* clone = frame->Clone();
    if (!clone) RaiseCopyOutOfMemory();
    copy->SetFrame(clone);
  } else {
    // Without a frame to clone, the copy compares its own members' frames and gets one only if
    // they all agree.
    copy->SyncAttachedTransformer();
  }
  SetArrayPointers();
  copy->SetArrayPointers();
  // Adding the members has widened the copy's extremes in world coordinates. The corners and
  // extremes are therefore taken from this group afterwards; copied any earlier, they would be
  // changed again by AddMember.
  for (SInt16 i = 0; i < vertexCount && i < copy->vertexCount; ++i) copy->vertices[i] = vertices[i];
  copy->boxMinimum = boxMinimum;
  copy->boxMaximum = boxMaximum;
  copy->screenBounds = screenBounds;
  copy->color = color;
  copy->drawColor = drawColor;
  copy->typeCode = typeCode;
  copy->hasOwnedParts = hasOwnedParts;
  copy->phase = phase;
  // The copy shows and is drawn in full even when this group is hidden.
  copy->hidden = 0;
  copy->needsRedraw = 1;
  copy->VLObjectOwner::MarkChanged();
  copy->currentOpening = -1;
  if (faceCount > 0) copy->VLObjectOwner::CalcFacePlanes();
  return held.release();
}

void CGroup::DuplicateMoved(VLUser3DObject** copy, const Vector3d* offset) {
  // A copy that cannot be made is memory run out, not an object without a copy. The copy is
  // answered only when whole: a failure on the way disposes it, selected last so that it is
  // never disposed of while listed in the selection.
  Owned<VLUser3DObject> made(MakeCopy(nullptr));
  if (!made) ThrowError(kDEErrorNotEnoughMemory, Str255("CGroup::DuplicateMoved"));
  // Moved before it is selected, so that it enters the selection at its final place.
  made->Move(offset);
  made->Select();
  *copy = made.release();
}
