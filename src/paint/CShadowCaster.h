// The shadow caster: the shadow mode of a view pane. When the mode is switched on, Compute brings
// every face turned toward the sun into the sun frame (z toward the sun), orders the faces by their
// height toward the sun, lets every face nearer the sun take away the part of the faces behind it
// that it covers, and hands what is left of each face to its object as lit patches. Draw then
// paints the pane: the ground shadows of the lit patches, and the objects through the depth sorter
// with its shadow pass raised, so that faces are dark but for their lit patches.
//
// Implemented in CShadowCaster.cpp (records, the list, Compute, Draw), CShadowCasterPass.cpp (the
// pass over the list) and ShadowTriangulation.cpp (Triangulate); the polygon geometry is in
// ShadowGeometry.h.
#pragma once

#include "CCollaborator.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "MacTypes.h"
#include "Matrix4d.h"
#include "QuickDraw.h"
#include "Vector3d.h"

class CShadowCaster;
class VLArray;
class VLUser3DObject;
class VLViewTransform;

// One face, or one triangle of a face with holes, in the sun frame (z grows toward the sun), in
// a relocatable block of its own.
struct ShadowPolygon {
  SInt32 id = 0;
  double maxX = 0, minX = 0, maxY = 0, minY = 0;
  double maxZ = 0;  // the point nearest the sun: the sort key
  double minZ = 0;
  double shade = 0;  // (n.z + 1) / 2 of the face normal n in the sun frame
  RGBColor colour;
  SInt16 pointCount = 0;
  Handle points = nullptr;  // pointCount Vector3d
  Vector3d normal;
  double planeD = 0;
  VLUser3DObject* owner = nullptr;
  SInt16 faceIndex = 0;
  SInt16 cutCount = 0;
  Handle cutBy = nullptr;  // cutCount SInt32: ids of the polygons whose plane has split this piece
  Handle next = nullptr;   // the next ShadowPolygon block
  // Seen from the sun, items of three Vector3d; null when empty. Made on first use
  // (ShadowTriangles): most pieces of the pass are replaced before anything asks for them.
  VLArray* triangles = nullptr;
  Boolean triangulated = false;
  // A triangle of a face with openings as its object handed it: cleaning keeps it however thin,
  // for a face cut into triangles round a finely drawn opening is mostly slivers, and each holds
  // its share of the face.
  Boolean faceTriangle = false;
};
using ShadowPolygonHandle = ShadowPolygon**;

// A zero-filled polygon block, or null with the memory error set.
ShadowPolygonHandle NewShadowPolygon();
// Frees the block with its points, cut list and triangles; while spares are kept, the block and
// its points block are kept among them instead.
void DisposeShadowPolygon(ShadowPolygonHandle polygon);
// From here to EndShadowSpares, records freed are kept with their points blocks (in the vector
// given) for TakeSpareShadowPolygon: the pass makes and frees tens of thousands of pieces.
void BeginShadowSpares(std::vector<ShadowPolygonHandle>* spares);
// Frees the spares kept and frees records as ever from here on.
void EndShadowSpares();
// A kept record, zero-filled as a new one, holding a points block for count points; null when none
// is kept, and also (the record given back) when its points block cannot grow.
ShadowPolygonHandle TakeSpareShadowPolygon(SInt16 count);

// One loop of a face outline with holes: a relocatable block holding the next loop (or none),
// the point count and the points (ShadowLoopPoints).
struct ShadowLoop {
  Handle next = nullptr;
  SInt16 count = 0;
};
// A loop block for count points (points zero), or null with the memory error set.
Handle NewShadowLoop(SInt16 count);
inline ShadowLoop* ShadowLoopHeader(Handle loop) { return reinterpret_cast<ShadowLoop*>(*loop); }
inline Vector3d* ShadowLoopPoints(Handle loop) { return reinterpret_cast<Vector3d*>(*loop + sizeof(ShadowLoop)); }
// Frees a loop and every loop after it.
void DisposeShadowLoops(Handle loop);

// What the caster needs of the pane and the document it serves, which lie above it: the objects
// of the document's list (positions 1 to ObjectCount), the sun of the pane and its drawing.
class ShadowCasterHost {
 public:
  virtual ~ShadowCasterHost() = default;
  virtual long ObjectCount() = 0;
  virtual Boolean IsVisible(long position) = 0;
  virtual void FreeLitPatches(long position) = 0;
  // The object's faces turned toward the sun, through the matrix, to the caster's AddPolygon.
  virtual void TransformToView(long position, const Matrix4d* matrix, CShadowCaster* caster) = 0;
  // Gives the owner the lit patch to keep.
  virtual void InsertLitPatch(VLUser3DObject* owner, Handle patch) = 0;
  // The unit direction toward the sun of the pane.
  virtual Vector3d SunDirection() = 0;
  // Makes the pane's port current for drawing.
  virtual void PreparePane() = 0;
  // The object's count for the progress dialog when its screen bounds meet the rectangle, else 0.
  virtual long CountObjectsIn(long position, const Rect* area) = 0;
  // The pane's background picture, the document's ground grid and the horizon line.
  virtual void DrawBackground(VLViewTransform* view, const Rect* area) = 0;
  // The ground colour of the pane's sun and whether the ground is shown.
  virtual void GroundColour(RGBColor* colour, Boolean* showGround) = 0;
  virtual Boolean GroundPlaneOn() = 0;
  virtual void DrawGroundShadows(long position, VLViewTransform* view) = 0;
  virtual void DrawObject(long position, VLViewTransform* view, const Rect* area) = 0;
};

class CShadowCaster : public CCollaborator {
  VL_REGISTERED_CLASS(CShadowCaster, CCollaborator)

 public:
  // The shadow colour without a shown ground.
  static constexpr UInt16 kShadowGrey = 38000;

  CShadowCaster() = default;
  // Prepares and cleans the polygon, which the caster now owns, and frees it when it is no longer
  // a polygon; otherwise links it in before the first polygon whose maxZ is smaller, after every
  // polygon of equal maxZ.
  virtual void AddPolygon(ShadowPolygonHandle polygon);
  // Cuts the outer loop, with the holes chained after it, into triangles seen along the normal,
  // appended to triangles (items of three Vector3d). Stops with the triangles found so far when it
  // finds neither an ear nor a clear bridge to a hole.
  virtual void Triangulate(Handle loops, const Vector3d* normal, VLArray* triangles);
  // Keeps the host, which the caster now owns; true.
  virtual Boolean IShadowCaster(std::unique_ptr<ShadowCasterHost> host);
  // Gives every object its lit patches for the host's sun, with the progress dialog shown; a stop
  // leaves every object without patches. On a failure (kDEErrorNotEnoughMemory) the list is freed
  // and the dialog hidden, the patches attached before it stay, and the exception goes on.
  virtual void Compute();
  // Paints the pane in shadow mode into the current port: background, ground shadows in the
  // shadow colour, the objects through the depth sorter's shadow pass. A stop empties the sorter.
  virtual void Draw(VLViewTransform* view, const Rect* area);
  // Frees the objects' lit patches and every polygon of the list, then the caster.
  void Dispose() override;

  // The frame whose z axis is the unit sun direction: identity when it points straight up.
  static void SunFrameMatrix(const Vector3d& sun, Matrix4d* m);
  // The shadow colour: the ground colour times 0.6 when the ground is shown, else grey.
  static RGBColor ShadowColour(const RGBColor& ground, Boolean showGround);

  // ---- The pass (CShadowCasterPass.cpp) ----
  // While the pass runs, the records are entries of `pass`, each with its bounds seen from the
  // sun, linked in list order and labelled with ascending order numbers; a grid over the sun's
  // view finds the entries whose bounds meet a record's, so that a record is compared only with
  // those after it that it may cover, in list order. The list is linked again from the entries
  // whenever the pass ends.
  static constexpr UInt32 kNoEntry = 0xFFFFFFFFu;
  struct PassEntry {
    double minX, maxX, minY, maxY;
    double minU, maxU, minV, maxV;          // bounds of the points in the grid's frame
    SInt32 id;
    SInt32 turn;                            // ConvexTurnXY of the record
    ShadowPolygonHandle polygon;            // null once the record is gone
    std::uint64_t order;                    // ascends along the list
    UInt32 previous, next;                  // the list, kNoEntry at its ends
    SInt32 cellX0, cellX1, cellY0, cellY1;  // the grid cells the entry is filed in
    UInt32 seen;                            // the last search that met it
  };

  // Numbers the list, cleans it and compares every pair that may overlap; false when the user
  // stopped (the list is then freed).
  Boolean CompareAll();
  // Gives each record the next id, cut count 0 and its plane constant; frees those that cleaning
  // refuses.
  void RenumberPolygons();
  // Replaces pass entry b by its pieces split by the plane of entry a, pieces that cleaning
  // refuses left out; answers the number of pieces put in its place.
  std::size_t SplitSecond(std::size_t a, std::size_t b);
  // Puts the chain of pieces in place of pass entry `at` (the first piece takes the entry, the
  // others follow it in the list) and frees its record unless it is a piece itself; answers
  // their number. An entry left without pieces leaves the list.
  std::size_t ReplaceFirst(std::size_t at, ShadowPolygonHandle pieces);
  // Turns every record into a lit patch (world coordinates through the transposed frame) for its
  // owner; the list is left empty.
  void AttachLitPatches(const Matrix4d* sunFrame);
  // Frees every record of the list.
  void FreePolygons();

  ShadowPolygonHandle polygons = nullptr;
  std::vector<PassEntry> pass;
  UInt32 passHead = kNoEntry;
  // The grid: cellsX by cellsY cells from (gridX, gridY), each cellSize wide, holding the entries
  // whose bounds meet it (gone entries are passed over). It lies in a frame turned by the angle of
  // (gridCos, gridSin) from the sun frame's x axis, along the edges that most of the outlines
  // follow, where their bounds hold them closely. No record reaches farther than `widest` in x
  // plus y, nor do its pieces.
  std::vector<std::vector<UInt32>> cells;
  SInt32 cellsX = 0, cellsY = 0;
  double gridX = 0, gridY = 0, cellSize = 1;
  double gridCos = 1, gridSin = 0, widest = 0;
  UInt32 searches = 0;
  // A search's scratch: the order number and index of each entry found.
  std::vector<std::pair<std::uint64_t, UInt32>> found;
  // The records freed during the pass, kept for the pieces it makes (BeginShadowSpares).
  std::vector<ShadowPolygonHandle> spares;
  // ReplaceFirst's scratch: the pieces taking an entry's place.
  std::vector<ShadowPolygonHandle> replaced;
  // The records of the list by descending maxZ (equal keys in list order), for AddPolygon's search.
  std::multimap<double, ShadowPolygonHandle, std::greater<double>> byHeight;
  std::unique_ptr<ShadowCasterHost> host;
  // The next id RenumberPolygons gives; 32-bit, so that ids never repeat within a pass.
  SInt32 nextId = 0;
};
