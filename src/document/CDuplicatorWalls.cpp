// Wallify: each side face of a block or an extrusion becomes a slab of the wall thickness,
// joined to its neighbours between the object's cap planes; and the dialog that asks for the
// thickness.
#include <algorithm>
#include <iterator>
#include <new>

#include "Alerts.h"
#include "CDuplicator.h"
#include "DETException.h"
#include "Format.h"
#include "NameToUnitTable.h"
#include "SettingsDialog.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "VLArray.h"
#include "VLCube.h"
#include "VLDocument.h"
#include "VLPolyline.h"
#include "VLUser3DObject.h"

namespace {

enum : SInt16 { kOKItem = 1, kCancelItem = 2, kThicknessItem = 3 };
// The slab's face laid on the side face, and the join face opposite it.
constexpr SInt16 kOnSide = 2, kJoin = 4;

struct WallPlan {
  SInt16 capP = 0, capQ = 0, firstSide = 0, lastSide = -1;
};

// Which faces are caps and which are sides; false for an object that makes no walls.
bool PlanWalls(VLUser3DObject* object, WallPlan* plan) {
  object->SetArrayPointers();
  const SInt16 n = object->faceCount;
  if (object->typeCode == kObjectTypeBlock) {
    if (n != 6) return false;
    for (SInt16 f = 0; f < n; ++f)
      if (object->faces[f].degenerate) return false;
    *plan = {0, 5, 1, 4};
    return true;
  }
  auto* extrusion = object->typeCode == kObjectTypeExtrusion ? dynamic_cast<VLPolyline*>(object) : nullptr;
  if (!extrusion || n <= 0) return false;
  const bool lastTwoCaps = (extrusion->topCap == n - 1 && extrusion->bottomCap == n - 2) ||
                           (extrusion->topCap == n - 2 && extrusion->bottomCap == n - 1);
  if (!lastTwoCaps && n != 4 && n != 5 && n != 6) return false;
  *plan = {SInt16(n - 1), SInt16(n - 2), 0, SInt16(n - 3)};
  return true;
}

struct Plane {
  Vector3d normal;
  double offset = 0.0;
};

Plane PlaneOf(VLUser3DObject* object, SInt16 face) {
  object->SetArrayPointers();
  const FaceRecord& f = object->faces[face];
  return {{f.a, f.b, f.c}, f.d};
}

// W joined to V at their join faces between the cap planes.
void Join(VLUser3DObject* v, UInt8* vMarks, VLUser3DObject* w, UInt8* wMarks, const Plane& p, const Plane& q) {
  v->IntersectFaces(kJoin, kJoin, vMarks, wMarks, w, q.offset, &q.normal, p.offset, &p.normal);
}

}  // namespace

Boolean CDuplicator::Wallify(VLUser3DObject* object, VLArray** walls) {
  *walls = nullptr;
  if (object->openings && object->openings->GetNumItems() > 0) {
    SettingsDialog frame(kOpeningsDialog, SettingsDialog::Placement::kThirdDown);
    if (!frame.Get()) return false;
    frame.Show();
    if (!frame.RunToOKOrCancel()) return false;
  }
  WallPlan plan;
  if (!PlanWalls(object, &plan)) return false;
  const Plane p = PlaneOf(object, plan.capP), q = PlaneOf(object, plan.capQ);
  RGBColor colour;
  object->GetColor(&colour);

  VLArray* made = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNoMemory(made);
  // However the walls end unfinished, those made so far leave the model again.
  Unfinished rollback{this, &made};

  UInt8 firstMarks[4] = {}, previousMarks[4] = {}, marks[4] = {};
  VLUser3DObject* first = nullptr;
  VLUser3DObject* previous = nullptr;
  for (SInt16 side = plan.firstSide; side <= plan.lastSide; ++side) {
    Vector3d points[4];
    object->SetArrayPointers();
    const FaceRecord& face = object->faces[side];
    const SInt16* loop = LoopEntries(face);
    if (!loop || face.loopCount < 4) continue;
    for (SInt16 i = 0; i < 4; ++i)
      points[i] = loop[i] >= 0 && loop[i] < object->vertexCount ? object->vertices[loop[i]] : Vector3d{};

    VLUser3DObject* wall = MakeSegment(4);
    Place(wall, made);
    wall->SetColor(&colour);
    wall->SetFaceVertices(kOnSide, points);
    wall->CalcFacePlanes();
    wall->OffsetFace(kOnSide, wall->OppositeFace(kOnSide), wallThickness);
    if (!first) {
      first = wall;
    } else {
      Join(previous, previous == first ? firstMarks : previousMarks, wall, marks, p, q);
      previous->OrientFaces();
      std::copy(std::begin(marks), std::end(marks), std::begin(previousMarks));
      std::fill(std::begin(marks), std::end(marks), UInt8(0));
    }
    previous = wall;
    document->ExtendModelBounds(wall);
    wall->Select();
  }
  if (!first) return false;
  Join(previous, previous == first ? firstMarks : previousMarks, first, firstMarks, p, q);
  previous->OrientFaces();
  first->OrientFaces();
  rollback.finished = true;
  *walls = made;
  return true;
}

Boolean CDuplicator::CanWallify(VLUser3DObject* object) const {
  WallPlan plan;
  return object && PlanWalls(object, &plan);
}

Boolean CDuplicator::RunThicknessDialog() {
  SettingsDialog frame(kThicknessDialog, SettingsDialog::Placement::kThirdDown);
  if (!frame.Get()) return false;
  frame.Show();
  frame.SetText(kThicknessItem, Str255(vltext::ShowMeasurement(wallThickness, gFeet, gLengthFormat)));
  frame.SelectText(kThicknessItem);
  for (;;) {
    const SInt16 hit = frame.Run();
    if (hit == kCancelItem) return false;
    if (hit != kOKItem) continue;
    Str255 typed;
    frame.GetText(kThicknessItem, &typed);
    double value = 0.0;
    // A thickness of 0 would make slabs without volume; a negative one (walls outside the
    // faces) is kept.
    if (vltext::ParseMeasurement(PStrToStd(typed), gLengthNameTable, gLengthEntryUnit, gFeet, &value) &&
        value != 0.0) {
      wallThickness = value;
      return true;
    }
    PortBeep(1);
    frame.SelectText(kThicknessItem);
  }
}
