// The document's engine for copies of model objects: one duplicate moved by a fixed offset, a
// linear array of copies each moved from the one before, and a circular array of copies turned
// about a centre. It keeps the settings of these between uses (not in the native file), runs the
// array dialogs, and keeps the wall thickness of wallify. Every document makes one at set-up and
// disposes of it with itself.
//
// Lengths are in the model's length unit (feet), angles in degrees.
//
// Implemented in CDuplicator.cpp (settings, copies, arrays, the array dialog),
// CDuplicatorSweep.cpp (the swept circular array) and CDuplicatorWalls.cpp (wallify and its
// thickness dialog).
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "MacTypes.h"
#include "VLArray.h"
#include "Vector3d.h"

class VLDocument;
class VLUser3DObject;

class CDuplicator : public CCollaborator {
  VL_REGISTERED_CLASS(CDuplicator, CCollaborator)

 public:
  // The array dialogs: linear, circular, circular with sweep.
  static constexpr SInt16 kLinearDialog = 1005;
  static constexpr SInt16 kCircularDialog = 1006;
  static constexpr SInt16 kSweptDialog = 1007;
  // The wall thickness, and the question asked before an object with openings becomes walls.
  static constexpr SInt16 kThicknessDialog = 1030;
  static constexpr SInt16 kOpeningsDialog = 1051;

  CDuplicator() = default;

  // Sweep off, offsets (1, 1, 0), angle 0, rise 0, count 1, and the wall thickness of item 7 of
  // the defaults string list 2700 (0.5 foot when it gives none).
  virtual void IDuplicator(VLDocument* document);

  // While set, a circular array sweeps the object's cross-section instead of turning copies.
  virtual void SetSweep(Boolean sweep) { this->sweep = sweep; }
  virtual Boolean IsSweep() const { return sweep; }

  // A copy of the object moved by the duplicate offset, as the object makes it (selected; a
  // current opening's copy on the same owner): true with *copy. False with *copy null when the
  // object's class makes no copies. The copy is in no list. Raises as the object's copy does.
  virtual Boolean Duplicate(VLUser3DObject* object, VLUser3DObject** copy);
  // The duplicate offset's x and y become the distance; z stays.
  virtual void SetDuplicateOffset(double distance);

  // Count copies (one for a count below 1), the k-th moved by k times the linear offset from
  // the object, the first on it; each appended to *copies (a new list) and, unless it is an
  // opening (which sits on its owner), to the document's object list, selected. When a copy
  // cannot be made every copy appended is taken out of the model, deselected and disposed, and
  // *copies is disposed and null: false, or the failure raised again.
  virtual Boolean LinearArray(VLUser3DObject* object, VLArray** copies);
  // As the linear array, the k-th copy raised k times the rise and turned k times the angle
  // about the centre (in working-plane coordinates while the plane is on); a centre that is
  // unset (every coordinate -105600.0) becomes the plan centre of the second copy. The document's
  // model bounds grow by every turned copy. With sweep set it is SweepArray.
  virtual Boolean CircularArray(VLUser3DObject* object, Vector3d* centre, VLArray** copies);

  // ---- The swept array (CDuplicatorSweep.cpp) ----

  // The object cut by the vertical plane through the centre (a world point) across the x role,
  // or across the y role when that plane crosses it instead, and each cross-section in the cut
  // swept into a ring of count segments, each spanning the angle about the vertical through the
  // centre and standing the rise above the one before (about the working plane's normal, in its
  // coordinates, while it is on): a block for a section of four points, an extrusion for any
  // other, with the near outline in vertices 0 to k - 1 and the far outline in k to 2k - 1. Each
  // segment takes the object's phase, colour and material, joins the object list and
  // *segments, selected. False, *segments null, nothing changed: fewer than 4 faces, both
  // planes crossing the object or neither, fewer than 3 crossing points, a cut that fails or
  // leaves no face in the plane. The object is not changed. A failure raised part-way takes
  // every segment made out of the model again (disposed) before it passes on: -9994 while
  // counting, -9993 for a segment that cannot be made, or the cut's own.
  virtual Boolean SweepArray(VLUser3DObject* object, Vector3d* centre, VLArray** segments);
  // Whether the plane (normal, point; plane coordinates while the working plane is on) crosses
  // an edge of the object, an edge with an end on the plane not counting; *count the crossing
  // points that lie more than 1e-5 apart. The object's storage keeps its handle state on every
  // exit. Raises kDEErrorNotEnoughMemory when the points cannot be held.
  virtual Boolean CountPlaneCrossings(const Vector3d* normal, const Vector3d* point, VLUser3DObject* object,
                                      SInt16* count);
  // The rings of SweepArray from the section plane (normal and centre in plane coordinates):
  // true when a piece behind the plane has a face lying in it (within 0.0001 in offset and
  // normal, either sense).
  virtual Boolean SweepSections(const Vector3d* normal, const Vector3d* point, VLUser3DObject* object,
                                VLArray** segments);

  // ---- Walls (CDuplicatorWalls.cpp) ----

  // Every side face of a block (sides 1 to 4 between caps 0 and 5) or of an extrusion (sides 0
  // to n - 3 between caps n - 1 and n - 2, when those are its caps or n is 4, 5 or 6) becomes a
  // block of the wall thickness with its face 2 on the side face and face 4 that far inside,
  // each joined to the one before, and the last to the first, between the cap planes. The walls
  // join the object list and *walls, selected; the object is not changed. An object with
  // openings asks first (dialog 1051). False, *walls null, nothing changed: the question
  // cancelled, a block with a degenerate face or not 6 faces, another extrusion, any other
  // object. A failure raised part-way takes the walls made out of the model before it passes on.
  virtual Boolean Wallify(VLUser3DObject* object, VLArray** walls);
  // Whether Wallify would make walls of the object (its openings' question aside): a block of 6
  // faces none degenerate, or an extrusion of the kind above.
  Boolean CanWallify(VLUser3DObject* object) const;
  // Dialog 1030: the wall thickness in item 3, in the document's length format. OK stores a
  // length that reads (a bare number in the length entry unit) and is not zero; any other text
  // beeps and the dialog stays. Cancel stores nothing. True when accepted.
  virtual Boolean RunThicknessDialog();

  // Dialog 1005 (linear), 1006 (circular) or 1007 (circular with sweep): the count, then the
  // linear offset's x, y and z, or the angle and the rise, shown in the document's formats. OK
  // stores them all once every item reads; an item that does not (a count that is not a number
  // or leaves -32768..32767, a measurement that does not parse) beeps once and the dialog stays.
  // Cancel stores nothing. True when accepted; false when cancelled or the dialog cannot be had.
  virtual Boolean RunArrayDialog(Boolean linear);

  // ---- The settings ----

  Vector3d GetDuplicateOffset() const { return duplicateOffset; }
  Vector3d GetLinearOffset() const { return linearOffset; }
  void SetLinearOffset(const Vector3d& offset) { linearOffset = offset; }
  double GetAngle() const { return angle; }
  void SetAngle(double degrees) { angle = degrees; }
  double GetRise() const { return rise; }
  void SetRise(double value) { rise = value; }
  SInt16 GetCount() const { return count; }
  void SetCount(SInt16 copies) { count = copies; }
  double GetWallThickness() const { return wallThickness; }
  void SetWallThickness(double thickness) { wallThickness = thickness; }

 private:
  // Appends a copy to the out list and the model.
  void Place(VLUser3DObject* copy, VLArray* copies);
  // What an operation has made so far, in the model and in *list: unless the operation finished,
  // every object leaves the model again and is disposed, and the list goes (*list null).
  struct Unfinished {
    CDuplicator* duplicator;
    VLArray** list;
    bool finished = false;
    ~Unfinished();
  };
  // One ring of the swept array from a section's points (plane coordinates).
  void BuildRing(VLUser3DObject* object, const RGBColor& colour, const std::vector<Vector3d>& section,
                 const Vector3d& n, const Vector3d& nNear, double dNear, const Vector3d& centre, double ca, double sa,
                 double ch, double sh, VLArray* made);
  // A new block (four points: a swept segment, a wall) or extrusion of k points, empty; raises
  // kDEErrorNilPointer without one, or the store's own failure.
  static VLUser3DObject* MakeSegment(SInt16 k);
  static void FinishSegment(VLUser3DObject* segment);
  // The array's copies made by step(k, previous), k from 1 to count - 1, after the first on the
  // object; every failure undoes the whole array.
  template <class Step>
  Boolean MakeArray(VLUser3DObject* object, VLArray** copies, Step step);

  Boolean sweep = 0;
  VLDocument* document = nullptr;
  Vector3d duplicateOffset;
  Vector3d linearOffset;
  double angle = 0.0;
  double wallThickness = 0.0;
  double rise = 0.0;
  SInt16 count = 0;
};
