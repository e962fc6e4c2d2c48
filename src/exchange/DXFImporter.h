// The import direction of the exchange: a DWG or DXF file opened into a drawing whose
// model-space entities become model objects of the current document. Curves are faceted (the
// facet count), thicknesses become solids, 2D polylines with widths become strips or solids,
// blocks become groups named after them, and each entity's layer becomes a document phase of
// the same name. Drawing (x, y, z) becomes model (x, -y, z) times the import scale, so a plan
// reads as the drawing does.
//
// Every converter reads the current entity from the work records and leaves the list it reads
// on the last record that belongs to the entity. Objects under construction are owned until
// placed, so a failure half-way leaves nothing behind.
//
// What an import leaves out it tells once, at its end (ImportNotice): entities of kinds it does
// not bring in (texts, dimensions, hatches, ...), entities holding a value that is no number or a
// point beyond what a model holds (vltext::kLargestCoordinate), objects of more than 32,767
// vertices, edges or faces, an INSERT of a block that inserts itself or lies more than 100
// blocks deep, and kinds the reader passed over; and how many layers went to the first phase
// because the phase numbers (which end at 32,767) ran out. Past the object limit or the
// block-entity limit the import is refused: it ends with the reading error and what it made is
// taken out again.
// A stop the user asks for (the progress function answering 0) is looked at after every record
// read, inside entities too (a polyline's vertices, a block's entities), and in the table stages
// of the load; the objects made before it stay. A stop that comes once the last record was read
// ends nothing: the import was whole.
//
// Implemented in DXFImporter.cpp (reading, dispatch, phases, matrices, object making and
// completion), DXFImporterEntities.cpp (the entity converters) and DXFImporterPolylines.cpp (2D
// polylines: outlines, strips, walls and solids).
#pragma once

#include <cstdint>
#include <vector>

#include <string>
#include <unordered_map>

#include "DXFExchange.h"
#include "DXMatrix.h"
#include "DXVector2.h"
#include "ImportNotice.h"
#include "MacTypes.h"
#include "PolylineOutline.h"
#include "Vector3d.h"

class CGroup;
class EdgeSet;
class CPolyhedron;
class VLArray;
class VLPolyline;
class VLUser3DObject;

// The import's progress: called with the fraction done (of the load, then of the entities) as
// the reading goes, as often as every record; 0 stops the import (the objects made so far stay).
// Null: no progress display. It looks for a stop only now and then itself (the progress
// dialog's UpdateWhenDue).
using ImportProgressProc = std::int16_t (*)(float fraction);
extern ImportProgressProc gImportProgress;

// The edges (i, i + 1) along the polyline's vertices and, when it is closed, (n - 1, 0).
void BuildEdgeChain(VLPolyline* polyline);

class DXFImporter : public DXFExchange {
 public:
  // Starts the toolkit with both readers and opens the file, the load's progress reported to
  // gImportProgress (a stop asked for ends the load); the model-space list is rewound and
  // counted. Throws -1, with the toolkit ended, when the toolkit cannot start, the file is
  // neither a readable DWG nor DXF file, or the load was stopped (LoadWasStopped tells).
  explicit DXFImporter(const char* path);
  // Whether the last construction's load ended because the user stopped it.
  static bool LoadWasStopped();

  // Imports every model-space entity: each object made is selected and appended to the list;
  // what was left out, a stop, or an empty model space beside a paper space that holds entities
  // goes to `notice`. 0. Past a limit (ReadError) it raises kDEErrorErrorReadingFile naming the
  // file and the limit, after taking out and disposing of every object it appended.
  std::int16_t ReadEntities(VLArray* objects);
  // The current entity's object under the transform; null when it makes none.
  VLUser3DObject* ImportEntity(const DXMatrix& transform);

  VLUser3DObject* ImportLine(const DXMatrix& transform);
  VLUser3DObject* ImportCircle(const DXMatrix& transform);
  VLUser3DObject* ImportArc(const DXMatrix& transform);
  VLUser3DObject* ImportEllipse(const DXMatrix& transform);
  VLUser3DObject* ImportTrace(const DXMatrix& transform);
  VLUser3DObject* Import3dFace(const DXMatrix& transform);
  VLUser3DObject* ImportInsert(const DXMatrix& transform);
  VLUser3DObject* Import3dPolyline(const DXMatrix& transform);
  VLUser3DObject* ImportPolygonMesh(const DXMatrix& transform);
  VLUser3DObject* ImportPolyfaceMesh(const DXMatrix& transform);
  VLUser3DObject* ImportPolyline(const DXMatrix& transform);
  VLUser3DObject* ImportLwPolyline(const DXMatrix& transform);

  // Imports the entities of the block's list up to its ENDBLK into the group; whether any object
  // was added. The list is the current one meanwhile.
  bool ImportBlockEntities(CGroup* group, toolkit::StorageList* list, const DXMatrix& transform);

  // The key of the document phase named as the layer, appended when there is none; the first
  // phase's key for a layer the drawing does not have.
  std::int16_t FindPhaseForLayer(const toolkit::Handle& layer);
  // The current entity's object coordinate system from its extrusion direction.
  DXMatrix& BuildOcsMatrix(DXMatrix& out);
  // For an entity drawn in its own plane: its coordinate system composed with the transform.
  DXMatrix InOwnPlane(const DXMatrix& transform);
  // The model point of a drawing point under the matrix, times the working scale.
  void ToModelPoint(Vector3d* out, const DXVector3& point, const DXMatrix& matrix);

  // ---- 2D polylines ----

  VLUser3DObject* BuildPolylineObjects(const PolylineOutline& outline, const DXMatrix& matrix);
  VLUser3DObject* BuildThinPolyline(const PolylineOutline& outline, const PolylineRun& run, const DXMatrix& matrix,
                                    CGroup* group);
  VLUser3DObject* BuildWall(const PolylineOutline& outline, const PolylineRun& run, const DXMatrix& matrix,
                            CGroup* group);
  VLUser3DObject* BuildWideStrip(const PolylineOutline& outline, const PolylineRun& run, const DXMatrix& matrix,
                                 CGroup* group);
  VLUser3DObject* BuildWideSolid(const PolylineOutline& outline, const PolylineRun& run, const DXMatrix& matrix,
                                 CGroup* group);
  // The arc from p about the centre, as many segments as the facet count gives its sweep; the
  // widths go evenly from s to e along it. The arc's end is not appended.
  void AppendArcSegments(PolylineRun* run, const DXVector3& centre, const DXVector3& p, double bulge, double s,
                         double e);

  // ---- Bounds of one import ----

  // The most model objects (groups and their members included) one import makes.
  std::int32_t objectLimit = std::int32_t(kImportObjectLimit);
  // The most vertices over all the objects one import makes.
  std::int32_t vertexLimit = std::int32_t(kImportVertexLimit);
  // The most entities read inside block definitions, over every insertion.
  std::int32_t blockEntityLimit = 2500000;
  std::int32_t ObjectsMade() const { return objectsMade_; }
  // Why the import ended with the reading error; null while it has not.
  const char* ReadError() const { return readError_; }
  // What the import tells at its end.
  ImportNotice notice;

 private:
  // A 2D polyline vertex as the outline reads it.
  struct OutlineVertex {
    DXVector3 point;
    double startWidth = 0.0;
    double endWidth = 0.0;
    double bulge = 0.0;
  };
  // The corners of a wide run's vertex.
  struct Station {
    DXVector3 point;
    DXVector2 left, right;
  };

  // Thrown for a point the model cannot hold, or a value of the entity that is no number; the
  // entity makes no object.
  struct PointRefused {};
  // Why the entity being imported made no object, for the notice.
  struct Attempt {
    bool number = false;  // a value that is no number, or a point out of bounds
    bool size = false;    // more than an object holds
    bool block = false;   // a block inserting itself, or nested too deep
    bool damaged = false; // parts that do not agree (a mesh's vertices not M x N)
  };
  // ImportEntity, a failure of the model (memory, a point that is not a number) giving no object;
  // an entity left out is counted in the notice by why.
  VLUser3DObject* ImportEntitySafely(const DXMatrix& transform);
  void NoteReadError(const char* reason);
  // After a stop: the phases this import added (those past phasesBefore) that no object it kept
  // (those past objectsBefore, group members included) is in go again, as the layers of entities
  // the stop broke off would otherwise stand as phases of nothing.
  void DropUnusedPhases(VLArray* objects, long objectsBefore, long phasesBefore);
  // The layers that found no phase number left, and the first phase they went to, to the notice.
  void NoteLayersOnFirstPhase();
  // The progress function asked: false, and reading stops, when the user stopped the import.
  bool StillGoing();
  // The DXF name of an entity kind (a class entity's record name).
  std::string KindName(int type) const;
  // After the reading: the entities the reader passed over and, when nothing came in, the
  // entities of paper space, to the notice.
  void NoteWhatTheLoadLeft(long objectsAdded);
  // New objects of the import, counted against the limit; null when a capacity passes 32767,
  // memory runs out or the limit is reached (reading then stops).
  VLPolyline* NewPolyline(long vertices, long edges, long faces);
  CPolyhedron* NewSolid(long vertices, long edges, long faces);
  CGroup* NewGroup();
  bool Admit(long vertices, long edges, long faces);
  // GetNextEntity on the list into the work records, counting what is read inside blocks against
  // the limit, then the progress function asked; false at the end, or once reading stops.
  bool NextEntity(toolkit::StorageList* list);
  // The VERTEX records after a POLYLINE up to its SEQEND (read past it), in the current list; a
  // record of another kind is left to be read next.
  std::vector<toolkit::VertexData> ReadVertices();
  // An empty outline of the current entity (its thickness, its layer's phase); *through takes the
  // entity's coordinate system composed with the transform.
  PolylineOutline BeginOutline(double elevation, bool closed, const DXMatrix& transform, DXMatrix* through);
  // The model points of the records flagged as mesh vertices, in order.
  std::vector<Vector3d> MeshVertices(const std::vector<toolkit::VertexData>& records, const DXMatrix& transform);
  // Segments and runs of a 2D polyline's vertices; lightweight polylines split wide runs where the
  // outline turns, and close with an arc from a bulge on the last vertex.
  void TraceOutline(const std::vector<OutlineVertex>& vertices, bool lightweight, bool firstRunWide,
                    PolylineOutline* outline);
  std::vector<Station> WideStations(const PolylineOutline& outline, const PolylineRun& run);
  Station StationAt(const PolylineOutline& outline, const PolylineRun& run, std::size_t i);
  // Completed objects of the points, counted and owned until returned; null when not made. A
  // chain is a polyline object (room for `capacity` vertices), closed or open, with or without
  // the two faces of its loop; a flat face is closed with its two faces; a solid has the edges
  // and face loops given (its orientation lenient for a polyface mesh).
  VLUser3DObject* MakeChain(const std::vector<Vector3d>& points, long capacity, bool closed, std::int16_t phase,
                            bool withFaces);
  VLUser3DObject* MakeFlatFace(const std::vector<Vector3d>& points, std::int16_t phase);
  VLUser3DObject* MakeSolid(const std::vector<Vector3d>& points, const EdgeSet& edges,
                            const std::vector<std::vector<SInt16>>& faces, std::int16_t phase, bool lenient);
  int FacetCount() const;
  int ArcSegments(double sweep) const;

  toolkit::StorageList* currentList_ = nullptr;
  toolkit::Handle modelSpaceBlock_{};
  std::vector<toolkit::Handle> blockStack_;  // the blocks being imported, outermost first
  std::int32_t objectsMade_ = 0;
  long verticesMade_ = 0;
  std::int32_t blockEntitiesRead_ = 0;
  bool stop_ = false;
  bool stoppedByUser_ = false;
  Attempt* attempt_ = nullptr;  // of the entity being imported, innermost
  const char* readError_ = nullptr;
  std::string path_;
  // Layer Handle value -> phase key, for the layers met in this import; phase name -> key, for
  // the document's phases (made at the first layer met).
  std::unordered_map<std::uint64_t, std::int16_t> layerPhases_;
  std::unordered_map<std::string, std::int16_t> phaseKeys_;
  bool phaseKeysMade_ = false;
  std::int32_t nextPhaseKey_ = 0;  // after the first phase this import appended
  long layersOnFirstPhase_ = 0;     // layers met past the last phase number
};
