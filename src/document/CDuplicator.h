// The document's engine for copies of model objects: one duplicate moved by a fixed offset, a
// linear array of copies each moved from the one before, and a circular array of copies turned
// about a centre. It keeps the settings of these between uses (not in the native file), runs the
// array dialogs, and keeps the wall thickness of wallify. Every document makes one at set-up and
// disposes of it with itself.
//
// Lengths are in the model's length unit (feet), angles in degrees.
#pragma once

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
  // model bounds grow by every turned copy. With sweep set, the swept array is not made yet:
  // false, *copies null, nothing changed.
  virtual Boolean CircularArray(VLUser3DObject* object, Vector3d* centre, VLArray** copies);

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
  // Appends a copy to the out list and the model; takes it out of both again.
  void Place(VLUser3DObject* copy, VLArray* copies);
  void Withdraw(VLUser3DObject* copy);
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
