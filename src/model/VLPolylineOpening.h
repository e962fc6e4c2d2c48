// An opening of any outline: n points (n at least 3) clicked on one face of its owner and carried
// straight through the owner to the face on the far side. Its box has a fixed layout for n
// outline points:
//   vertices 0 .. n-1 the front outline, n + i where the ray from vertex i against the front
//   face's normal leaves the owner;
//   edges 0 .. n-1 around the front outline, n .. 2n-1 around the back one, 2n + i from i to n + i;
//   faces: n sides of four vertices, face 0 (n-1, 0, n, 2n-1), face f (f-1, f, n+f, n+f-1).
// The front outline is stored clockwise as seen from outside the owner's front face.
//
// Away from vertex editing its handles are the corners of the outlines' bounding rectangles in
// their faces: indices 0-3 the front rectangle's, 4-7 the back one's.
#pragma once

#include "Matrix4d.h"
#include "VLOpening.h"

class VLPolylineOpening : public VLOpening {
  VL_REGISTERED_CLASS(VLPolylineOpening, VLOpening)

 public:
  VLPolylineOpening() = default;

  // Makes the opening from n outline points on the owner's face (the array is reordered in place
  // to the stored order) and adds it to the owner: true. False when the store cannot be made, or
  // when the rays of the points do not all leave the owner through one face; the opening is then
  // not added and the caller disposes of it. Raises kDEErrorNotEnoughMemory.
  virtual Boolean PlaceOutline(SInt16 n, Vector3d* points, SInt16 face, VLOpeningOwner* newOwner);
  // A store for n outline points with its topology; false (no store) for n below 3 or above
  // what the 16-bit counts hold. Raises kDEErrorNotEnoughMemory having freed what it made.
  virtual Boolean InitOutlineStorage(SInt16 n);
  // The edges, the side faces and both outlines from the counts, each loop a new block; the
  // loop blocks of an earlier topology are released. Raises kDEErrorNotEnoughMemory.
  virtual void BuildTopology();
  // The topology again; the opening and its owner are drawn afresh.
  virtual void UpdateOutline();

  // The side faces' planes, then each outline's plane.
  void CalcFacePlanes() override;
  // Whether the point lies inside the front (or back) outline.
  Boolean ValidateOutline(Boolean front, const Vector3d* point) override;
  // Vertex editing: handles at the vertices of the outline on the side facing the eye. Otherwise
  // the corner rectangles of the sides facing the eye with their handles and dark-grey sides;
  // nothing when the projection was clipped.
  void DrawSelected(VLViewTransform* view) override;
  // Vertex editing: the vertex handle. Otherwise the corner of the side facing the eye within 3
  // pixels of where it was last drawn (and within 5.0 of the model point with checkModel); false
  // when the projection was clipped or no side faces the eye.
  Boolean FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16* unused, Boolean checkModel,
                     VLViewTransform* view) override;
  // Vertex editing: the base. Otherwise a vertex handle is the corner of that index; an edge
  // handle writes nothing.
  void GetHandlePoint(Vector3d* out, SInt16 index, Boolean isVertex) override;
  void Stretch(Vector3d* anchor, Vector3d* factors, Vector3d* handle) override;
  // A polyline opening with the corner rectangles (not their pane positions).
  VLUser3DObject* MakeCopy(VLUser3DObject* target) override;
  Boolean IsPolylineOpening() override;

  // "PolyOpening:", the owner's two faces and the vertices (zero below 1e-5).
  void WriteText(std::FILE* file, double factor) override;
  // The record after its keyword: false, the stream failed with the reason noted and the opening
  // without geometry, when a face is not the owner's, the vertex count is not an even number from
  // 6 on, or fewer vertex lines follow. The corner rectangles are set from the outlines.
  bool ReadOpening(std::istream& in, SInt32 ownerPosition, double factor) override;

  Vector3d frontRect[4];
  Vector3d backRect[4];
  Vector3d frontRectScreen[4];  // pane h, pane v and depth as last drawn
  Vector3d backRectScreen[4];

 private:
  // Sets both corner rectangles from the outlines as they lie.
  void SetCornerRectangles();
  // The side whose owner face the eye point (a vector from the origin) is not behind: 0 front,
  // 1 back, -1 neither.
  int SideFacingEye(VLViewTransform* view);
};

// Puts the n points (reordered in place) into the stored order about the normal (normalised in
// place): reversed when they run counter-clockwise about it. With rect, its four corners become
// the points' bounding rectangle in the plane through the first point. Raises
// kDEErrorNotEnoughMemory, nothing changed, when its scratch block cannot be had.
void OrientOutline(SInt16 n, Vector3d* points, Vector3d* normal, Vector3d* rect);
// The bounding rectangle of the n points in the frame of the owner's face, in the plane through
// the last point.
void OutlineBoundsOnFace(SInt16 n, const Vector3d* points, SInt16 face, VLUser3DObject* owner, Vector3d* rect);
