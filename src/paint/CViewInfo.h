// One saved view: a named camera of a 3D view (look point, reference point, up vector, view
// values and direction), its view kind and zoom, its place in the document's view list and the
// flags of the saved-views and walkthrough editors. The view transform keeps one per view kind
// as its memory of that kind; the document keeps its saved views as these, and writes and reads
// them as "View:" records of the native file.
//
// Implemented in CViewInfo.cpp (fields, copies, interpolation) and CViewInfoRecord.cpp (the text
// record of the native file and the 262-byte binary record).
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>

#include "CCollaborator.h"
#include "MacTypes.h"
#include "PString.h"
#include "Vector3d.h"

class CViewInfo : public CCollaborator {
  VL_REGISTERED_CLASS(CViewInfo, CCollaborator)

 public:
  // The vectors SetVector and GetVector name, in the order Get hands them out.
  enum : SInt16 { kLookPoint = 0, kCentre = 1, kUpVector = 2, kViewValues = 3, kDirection = 4 };
  // The bytes of a binary view record.
  static constexpr std::size_t kBinaryRecordSize = 262;
  // The viewing distance of a view read from a native file, whatever its eye and look points.
  static constexpr double kReadDistance = 5.0;

  // An empty view: kind 0, menu and view number 0, zoom 0, every flag clear; the vectors are
  // zero and the name empty.
  CViewInfo() = default;
  // Copies every field; the copy has no dependents or providers.
  CViewInfo(const CViewInfo& other);

  // A copy of every field (null when memory runs out).
  CViewInfo* Clone() const override;
  // A new view of the same camera, type, zoom, script flag and name, in no list yet: menu number
  // -1, view number, step and current flag 0, neither interpolated nor marked for removal. Null
  // when memory runs out.
  virtual CViewInfo* Duplicate() const;

  // Stores the camera, the type and the zoom at once; the menu number becomes -1, the script
  // flag 1, and the interpolated, marked-for-removal and current flags are cleared.
  void Set(const Vector3d* look, const Vector3d* centre, const Vector3d* up, const Vector3d* viewValues,
           const Vector3d* direction, SInt16 type, double zoom);
  // Hands out what Set stored.
  virtual void Get(Vector3d* look, Vector3d* centre, Vector3d* up, Vector3d* viewValues, Vector3d* direction,
                   SInt16* type, double* zoom) const;

  // A type outside 0 (perspective) to 6 (axonometric) is refused: the view keeps its type.
  virtual void SetViewType(SInt16 type);
  virtual SInt16 GetViewType() const { return viewType; }
  virtual void SetName(ConstStringPtr text) { name = Str255(text); }
  virtual void GetName(StringPtr out) const;
  virtual void SetZoom(double value) { zoom = value; }
  virtual double GetZoom() const { return zoom; }
  // Vector index (kLookPoint .. kDirection) from or into three doubles; another index does
  // nothing (GetVector then leaves the doubles as they were).
  virtual void SetVector(SInt16 index, double x, double y, double z);
  virtual void GetVector(SInt16 index, double* x, double* y, double* z) const;
  virtual void SetMenuNumber(SInt16 number) { menuNumber = number; }
  virtual SInt16 GetMenuNumber() const { return menuNumber; }
  virtual void SetViewNumber(SInt16 number) { viewNumber = number; }
  virtual SInt16 GetViewNumber() const { return viewNumber; }

  // The eye: the centre moved along the direction by the viewing distance (the view values' z).
  Vector3d GetEyePoint() const;

  // ---- The "View:" record of the native file (CViewInfoRecord.cpp) ----

  // Writes the record: "\nView: " and the name (control characters as blanks), the view number,
  // the type's name (a type outside the table as "Perspective", which reads back), the eye and
  // the look point (a coordinate below 1e-6 as 0, the rest times the factor, six significant
  // digits) and the script flag. Centre, up vector, view values, direction and zoom are not
  // written. A failed write raises kDEErrorErrorWritingModelFile with the I/O error; a point that
  // is not finite, or points farther apart than a double holds, raise it too, naming the view
  // (vltext::CheckFinite), before the point lines are written.
  virtual void Write(std::FILE* file, double factor) const;
  // Reads the record after its "View:" keyword, from the same line on: the name (the rest of
  // the line, at most 255 bytes cut on a whole UTF-8 character; it may be empty; one holding a
  // zero byte fails the stream), the view number, then the keys
  // "ViewType:", "EyePoint:", "LookPoint:" and "ScriptView:" until a word that is none of them,
  // which is left for the caller, or the end of the input. Type, zoom and script flag start at 0.
  // The camera is built from the points times the factor: up (0, -1, 0) for a plan and
  // (0, 0, 1) otherwise, view values (0, 0, 5), the direction from the look point to the eye,
  // the centre kReadDistance before the eye. Without both points the view looks down at the
  // origin from kReadDistance above it. Both points the same: the view looks down, both points
  // kept as read. Points so far apart (after the factor) that no double holds their distance
  // fail the stream at the record's start, with the reason.
  // A type name that is not one of the seven, as written, or a value that cannot be read fails
  // the stream at that value, with the reason noted; the view is then for the caller to discard.
  virtual void Read(std::istream& in, double factor, char delimiter);
  // Fills the view from a binary record of kBinaryRecordSize bytes (big-endian): fifteen 12-byte
  // extended numbers (look point and centre, both times the factor, then up vector, view values
  // and direction), the type at byte 180 (one outside the table reads as perspective), the zoom
  // at 182, a length-prefixed name in 64 bytes at 194 (at most 63 characters), the script flag at
  // 258 and the view number at 260. False, with the view unchanged and the reason noted
  // (vlcore::NoteRefusal), for fewer bytes or a number that is not finite as a double.
  virtual Boolean ReadBinaryRecord(const void* record, std::size_t size, double factor);

  // ---- Walkthroughs ----

  // This view (an interpolated one, its stepIndex set) placed stepIndex / (count + 1) of the way
  // from the from-view to the to-view: centre and look point interpolated, looking from the
  // centre's side of the look point along the way the two views look; up vector, view values,
  // script flag, type and zoom from the from-view; not marked for removal.
  virtual void Interpolate(const CViewInfo* from, const CViewInfo* to, double count);
  // Same name, and exactly the same centre, direction and look point.
  virtual Boolean Equals(const CViewInfo* other) const;

  // ---- Fields ----

  Vector3d lookPoint;
  Vector3d centre;      // the view reference point; the eye is centre + direction * viewValues.z
  Vector3d upVector;
  Vector3d viewValues;  // the projection reference point (u, v, viewing distance)
  Vector3d direction;   // unit, from the look point toward the eye
  SInt16 viewType = 0;
  SInt16 menuNumber = 0;  // position in the document's view list (its menu digit 0-9); -1 when in none
  SInt16 stepIndex = 0;   // an interpolated view's step within its run (1, 2, ...)
  double zoom = 0.0;      // half extent of the window's shorter side; 0 for a view read from a file
  Str255 name;
  UInt8 scriptView = 0;        // a key view of the walkthrough
  UInt8 interpolated = 0;      // inserted between key views; its camera comes from them
  UInt8 markedForRemoval = 0;  // taken out by the saved-views editor's Clear or Cut
  UInt8 announced = 0;
  UInt8 current = 0;  // the view the pane shows (or saved last)
  SInt16 viewNumber = 0;
};
