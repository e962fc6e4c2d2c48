// The export direction of the exchange: a new empty drawing whose model space receives the
// entities of model objects and scene groups, written on the drawing's first layer with its first
// linetype until a layer is selected, then saved in one step.
//
// Model points cross over as (x s, -(y s), z s) with s the export scale: the model's y grows
// towards the south of the plan, a drawing's towards the north. Scene points (y up) cross over
// as (x s, -(z s), y s).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DXFExchange.h"
#include "DrawingExporter.h"
#include "MacTypes.h"
#include "Q3Types.h"
#include "SaveTarget.h"

struct TQ3TriMeshData;
class VLViewTransform;

class DXFExporter : public DXFExchange, public DrawingExporter {
 public:
  // Starts the toolkit and makes the new drawing. Throws -1 (nothing left started) when the
  // toolkit cannot start or the drawing cannot be made.
  DXFExporter();

  // ---- What producers call ----

  // Makes the named layer current, adding it (colour 7, the first linetype) when the drawing
  // has none of that name; null or empty is "0". Names are cut to what a layer record holds,
  // so the table and the entities always agree.
  void SelectLayer(const char* layerName) override;
  // A 3D polyline through the model points (flags 8, plus 1 when closed); the last addition's
  // result.
  std::int16_t WritePolyline(const Vector3d* points, SInt16 count, bool closed) override;
  // Every unmarked face of three or more vertices: a 3DFACE up to four vertices, a closed 3D
  // polyline above; with flat export a closed 2D polyline at z 0.
  void WriteFaces(const Vector3d* vertices, const FaceRecord* faces, SInt16 faceCount) override;
  // The triangle meshes of a scene group and of its subgroups, each on the layer of its
  // material (of the nearest enclosing group's when it carries none itself; "0" without any),
  // as lines, faces or one polyface mesh by the scene geometry option.
  void WriteGroup(TQ3GroupObject group);
  // The material name a scene object carries, in the buffer (empty when it carries none).
  void LayerNameForObject(TQ3Object object, char* buffer, std::size_t size);
  // Writes the drawing to path in the output file kind and version; on success the drawing is
  // closed and no other call may use it. False leaves the drawing open (and the file as it was).
  // Before it writes, the header's extents become those of the entities the version holds, and
  // leftOut lists the entities it cannot hold (the file leaves them out). After a failure,
  // saveError is the file system's reason (no permission in the folder, a full disk), or ioErr
  // when the writer itself failed, and saveNotPutBack what the file's replacement could not put
  // back.
  bool Save(const char* path);
  OSErr saveError = noErr;
  vlfiles::Replacement::NotPutBackList saveNotPutBack;
  // What the last Save left out because the version cannot hold it: each entity type's DXF
  // name with its count, in the order first met.
  std::vector<std::pair<std::string, int>> leftOut;

  // ---- Coordinate mappings ----

  // A view export's view (null for the model export): model points are laid on the view's plane
  // at their true size, along its screen axes (right across, up as the pane shows it), before
  // they cross over; with flat export the drawing is the view's 2D picture at the export scale,
  // and the plan's is the model's own plan. A point that cannot be placed (not finite) fails the
  // export as a write error.
  const VLViewTransform* view = nullptr;

  void ModelToDrawing(const Vector3d& point, double out[3]) const;
  void SceneToDrawing(const TQ3Point3D& point, double out[3]) const;

  // ---- Builders: drawing points in, AddEntity's result out ----

  std::int16_t AddLine(const double start[3], const double end[3]);
  // A scene triangle: bit i of visibility clear makes edge i invisible; flag 8 always set.
  std::int16_t AddTriangleFace(const double a[3], const double b[3], const double c[3], int visibility);
  std::int16_t Add3dFace(const double a[3], const double b[3], const double c[3], const double d[3]);
  std::int16_t AddPolylineHeader(std::int16_t flags);
  std::int16_t Add3dVertex(const double point[3]);
  std::int16_t AddMeshVertex(const double point[3]);
  // A polyface face record of a triangle's vertex indices, counted from 0.
  std::int16_t AddFaceRecord(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  std::int16_t AddSeqEnd();

 private:
  void WriteGroupOnLayer(TQ3GroupObject group, const std::string& layer);
  // The layer of the object's own material, or the enclosing one.
  std::string SceneLayerName(TQ3Object object, const std::string& enclosing);
  void BeginEntity(std::int16_t type);
  std::int16_t FinishEntity(bool onCurrentLayer);
  void WriteMeshLines(const TQ3TriMeshData& mesh);
  void WriteMeshFaces(const TQ3TriMeshData& mesh);
  void WriteMeshPolyface(const TQ3TriMeshData& mesh);
  void WriteFacePolyline(const Vector3d* vertices, const SInt16* loop, SInt16 count, std::int16_t flags);
  // Fills leftOut and sets the header's extents for the version to be written.
  void NoteWhatTheVersionHolds();
};
