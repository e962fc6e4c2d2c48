/*
 * Builds a drawing in the toolkit's memory from model polylines, model faces and QuickDraw 3D
 * triangle meshes, then saves it. Points pass through one of two coordinate mappings, both scaled
 * by workingScale, into small builders that fill the shared header and data records and append
 * them to modelSpace. Since those records are shared, one entity must be finished before the next
 * begins, and a polyline's header, vertices and end marker must be added in that order with
 * nothing in between. A successful Save closes the drawing, so it has to come last.
 */
#include "DXFExporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "DETException.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "Q3Core.h"
#include "Q3Geometry.h"
#include "Q3Group.h"
#include "SaveDrawing.h"
#include "SceneObjectOwner.h"
#include "ToolkitContext.h"
#include "VLViewTransform.h"

namespace {

// Bits of a polyline's flags, combined with or: a closed 3D polyline carries 8 | 1 = 9.
constexpr std::int16_t kPolylineClosed = 1;
constexpr std::int16_t kPolyline3d = 8;
constexpr std::int16_t kPolylinePolyface = 64;
constexpr std::int16_t kVertexPolyfacePoint = toolkit::kVertexMesh | toolkit::kVertexPolyface;  // 192
constexpr std::int16_t kFaceEdgeAlwaysInvisible = 8;

// The scene layer registers these elements; until it does, the lookups fail and the layer is "0".
constexpr const char* kMaterialElement = "Orrindel:Element:Material";
constexpr const char* kMaterialNameElement = "Orrindel:Element:MaterialName";

void Copy3(double out[3], const double in[3]) { std::memcpy(out, in, 3 * sizeof(double)); }

// Beyond any drawing's coordinates: the extents of a drawing that holds nothing.
constexpr double kNoExtent = 1e20;

// A trimesh's data copied out of it, emptied however the writing ends.
struct TriMeshCopy {
  // Must stay declared before held: members are initialised in declaration order, and held's
  // initialiser fills data.
  TQ3TriMeshData data{};
  const bool held;
  explicit TriMeshCopy(TQ3Object mesh) : held(Q3TriMesh_GetData(mesh, &data) == kQ3Success) {}
  ~TriMeshCopy() {
    if (held) Q3TriMesh_EmptyData(&data);
  }
  // A copy would empty the same mesh data a second time.
  TriMeshCopy(const TriMeshCopy&) = delete;
  TriMeshCopy& operator=(const TriMeshCopy&) = delete;
};

}  // namespace

DXFExporter::DXFExporter() {
  OpenToolkit();
  drawing = toolkit::NewDrawing(nullptr);
  if (!drawing) FailConstruction();
  toolkit::LinetypeRecord firstLinetype{};
  toolkit::RewindLinetypes(drawing);
  // Without any linetype in the new drawing the handle keeps its zero value, and layers added
  // later take that.
  if (toolkit::GetNextLinetype(drawing, &firstLinetype)) linetype = firstLinetype.handle;
  toolkit::Handle block{};
  if (toolkit::FindBlockHeaderByName(drawing, "*MODEL_SPACE", &block)) {
    modelSpace = toolkit::GetBlockEntityList(drawing, block);
    const toolkit::i32 count = toolkit::CountBlockEntities(drawing, block);
    // A negative count becomes 0, as the cast to unsigned would turn it into a huge number.
    entityCount = count > 0 ? std::uint32_t(count) : 0;
  }
  // Reached with null both when the block is not found and when it has no entity list; no entity
  // could be added in either case.
  if (!modelSpace) FailConstruction();
  toolkit::RewindLayers(drawing);
  // layerRecord serves only as a read buffer here. currentLayerName stays empty, so the first
  // SelectLayer looks its name up in the table, even for "0".
  if (toolkit::GetNextLayer(drawing, layerRecord)) currentLayer = layerRecord->handle;
}

// ---- Layers ----

void DXFExporter::SelectLayer(const char* layerName) {
  // A layer record holds kNameSize - 1 characters: a longer name is cut here, or every selection
  // of it would miss the table and add the layer again.
  char name[toolkit::kNameSize] = {};
  // The array starts zeroed and the last byte is never written, so a cut name is still terminated.
  std::strncpy(name, layerName && *layerName ? layerName : "0", sizeof name - 1);
  // Producers may select a layer for each object; repeating the current name costs no table
  // search.
  if (std::strcmp(name, currentLayerName) == 0) return;
  std::strncpy(currentLayerName, name, sizeof currentLayerName - 1);
  toolkit::Handle found{};
  if (toolkit::FindLayerByName(drawing, name, &found)) {
    currentLayer = found;
    return;
  }
  // The defaults come first, because they would otherwise overwrite the name, colour and linetype
  // set below.
  toolkit::LayerRecordDefaults(drawing, layerRecord);
  std::memcpy(layerRecord->name, name, sizeof name);
  layerRecord->colour = std::int16_t(layerColour);
  layerRecord->linetype = linetype;
  // The handle is drawn before the record is added, so that the table entry and currentLayer carry
  // the same one.
  toolkit::NextHandle(drawing, &layerRecord->handle);
  toolkit::AddLayerRecord(drawing, *layerRecord);
  currentLayer = layerRecord->handle;
}

// ---- Model objects ----

void DXFExporter::ModelToDrawing(const Vector3d& modelPoint, double out[3]) const {
  // Relies on workingScale having been set by the caller. Without a view, at scale 12, the point
  // (2, 3, 1) becomes (24, -36, 12), or (24, -36, 0) with flat export.
  Vector3d point = modelPoint;
  if (view) {
    // The point on the view's plane at its true size, along the screen's axes: right, and down
    // as the model's y runs (so the plan's point is the model's own).
    const double right = VectorDot(&view->screenRight, &modelPoint);
    const double up = VectorDot(&view->screenUp, &modelPoint);
    if (!std::isfinite(right) || !std::isfinite(up)) ThrowIfOSErr(ioErr, kDEErrorErrorWritingFile);
    // The minus is undone by the one applied to y below, so a point 5 up the screen ends at +5
    // times the scale in the drawing.
    point = Vector3d{right, -up, 0.0};
  }
  out[0] = point.x * workingScale;
  out[1] = -(point.y * workingScale);
  out[2] = flatExport ? 0.0 : point.z * workingScale;
}

// A count of zero or less still writes the header and the end marker, giving a polyline without
// vertices.
std::int16_t DXFExporter::WritePolyline(const Vector3d* points, SInt16 count, bool closed) {
  workingScale = exportScale;
  AddPolylineHeader(std::int16_t(kPolyline3d | (closed ? kPolylineClosed : 0)));
  double at[3];
  for (std::int16_t i = 0; i < count; ++i) {
    ModelToDrawing(points[i], at);
    Add3dVertex(at);
  }
  return AddSeqEnd();
}

// The closed bit is added for every face, so the loop's first vertex is not repeated at the end.
// The caller sets workingScale and has checked the loop.
void DXFExporter::WriteFacePolyline(const Vector3d* vertices, const SInt16* loop, SInt16 count, std::int16_t flags) {
  AddPolylineHeader(std::int16_t(flags | kPolylineClosed));
  double at[3];
  for (SInt16 i = 0; i < count; ++i) {
    ModelToDrawing(vertices[loop[i]], at);
    Add3dVertex(at);
  }
  AddSeqEnd();
}

void DXFExporter::WriteFaces(const Vector3d* vertices, const FaceRecord* faces, SInt16 faceCount) {
  workingScale = exportScale;
  for (SInt16 f = 0; f < faceCount; ++f) {
    const FaceRecord& face = faces[f];
    const SInt16* loop = LoopEntries(face);
    // The model makes no face under three vertices; a 3DFACE of one would read past its loop.
    if (face.degenerate != 0 || !loop || face.loopCount < 3) continue;
    // Flat export is tested first, so that even triangles and quadrilaterals become polylines
    // rather than 3DFACEs.
    if (flatExport) {
      WriteFacePolyline(vertices, loop, face.loopCount, 0);
    } else if (face.loopCount >= 5) {
      WriteFacePolyline(vertices, loop, face.loopCount, kPolyline3d);
    } else {
      double corner[4][3];
      for (int i = 0; i < 3; ++i) ModelToDrawing(vertices[loop[i]], corner[i]);
      // A 3DFACE has four corners: a quadrilateral uses loop entry 3, while a triangle repeats
      // entry 2 as its fourth corner.
      ModelToDrawing(vertices[loop[face.loopCount == 4 ? 3 : 2]], corner[3]);
      Add3dFace(corner[0], corner[1], corner[2], corner[3]);
    }
  }
}

// ---- Scene groups ----

void DXFExporter::SceneToDrawing(const TQ3Point3D& point, double out[3]) const {
  // Scene height y becomes the drawing's z: at scale 12, (1, 2, 3) becomes (12, -36, 24). Unlike
  // ModelToDrawing, this consults neither the view nor flatExport.
  out[0] = point.x * workingScale;
  out[1] = -(point.z * workingScale);
  out[2] = point.y * workingScale;
}

// Follows two levels of attribute sets: the object's set holds the material, itself a set, which
// holds the name as a string object. The buffer is emptied first, so each early return reads as
// "no name". The owners release the references obtained on the way, whichever return is taken.
void DXFExporter::LayerNameForObject(TQ3Object object, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = '\0';
  TQ3ObjectType materialType = kQ3ObjectTypeInvalid, nameType = kQ3ObjectTypeInvalid;
  if (Q3ObjectHierarchy_GetTypeFromString(kMaterialElement, &materialType) != kQ3Success ||
      Q3ObjectHierarchy_GetTypeFromString(kMaterialNameElement, &nameType) != kQ3Success)
    return;
  TQ3SetObject set = nullptr;
  if (Q3Shape_GetSet(object, &set) != kQ3Success || !set) return;
  const SceneObjectOwner heldSet(set);
  TQ3SetObject material = nullptr;
  if (Q3Set_Get(set, materialType, &material) != kQ3Success || !material) return;
  const SceneObjectOwner heldMaterial(material);
  TQ3StringObject name = nullptr;
  if (Q3Set_Get(material, nameType, &name) != kQ3Success || !name) return;
  const SceneObjectOwner heldName(name);
  char* text = nullptr;
  if (Q3CString_GetString(name, &text) == kQ3Success && text) {
    std::strncpy(buffer, text, size - 1);
    // strncpy writes no terminator when the name fills the space it was given.
    buffer[size - 1] = '\0';
    // The text was allocated by the 3D library and has to be given back through it.
    Q3CString_EmptyData(&text);
  }
}

// The empty name stands for "no material met yet"; SelectLayer turns it into "0".
void DXFExporter::WriteGroup(TQ3GroupObject group) { WriteGroupOnLayer(group, ""); }

// An empty result from LayerNameForObject means the object has no name of its own, and the
// enclosing layer is inherited. A material name is cut to 99 characters here, before SelectLayer
// applies its own limit.
std::string DXFExporter::SceneLayerName(TQ3Object object, const std::string& enclosing) {
  char material[100];
  LayerNameForObject(object, material, sizeof material);
  return material[0] ? std::string(material) : enclosing;
}

// Walks the group depth first. The layer travels down as an argument, so a subgroup's material
// affects its own members and not the siblings that follow it.
void DXFExporter::WriteGroupOnLayer(TQ3GroupObject group, const std::string& layer) {
  TQ3GroupPosition position = nullptr;
  if (Q3Group_GetFirstPosition(group, &position) != kQ3Success) return;
  // The advance sits in the loop header so that the continue below still moves on; the walk ends
  // when the position becomes null.
  for (; position; Q3Group_GetNextPosition(group, &position)) {
    TQ3Object object = nullptr;
    if (Q3Group_GetPositionObject(group, position, &object) != kQ3Success || !object) continue;
    // Held, as is the mesh's data, so that a failure to write them lets them go.
    const SceneObjectOwner held(object);
    if (Q3Object_IsType(object, kQ3GeometryTypeTriMesh)) {
      const TriMeshCopy mesh(object);
      if (mesh.held) {
        SelectLayer(SceneLayerName(object, layer).c_str());
        workingScale = exportScale;
        // The layer is already selected by now, so an option value other than 0, 1 or 2 can add a
        // layer but writes no entity.
        if (sceneGeometry == 0)
          WriteMeshLines(mesh.data);
        else if (sceneGeometry == 1)
          WriteMeshFaces(mesh.data);
        else if (sceneGeometry == 2)
          WriteMeshPolyface(mesh.data);
      }
    } else if (Q3Object_IsType(object, kQ3ShapeTypeGroup)) {
      // A translated object's material may sit on its group: its members take that layer.
      WriteGroupOnLayer(object, SceneLayerName(object, layer));
    }
  }
}

void DXFExporter::WriteMeshLines(const TQ3TriMeshData& mesh) {
  double a[3], b[3];
  // Indices outside the point list come from a broken mesh: the entity is left out.
  auto line = [&](TQ3Uns32 i, TQ3Uns32 j) {
    if (i >= mesh.numPoints || j >= mesh.numPoints) return;
    SceneToDrawing(mesh.points[i], a);
    SceneToDrawing(mesh.points[j], b);
    AddLine(a, b);
  };
  // The mesh's own edge list is preferred because it names each line directly. Going by triangles
  // draws a shared edge once per triangle: two triangles with a common edge give six lines.
  if (mesh.numEdges > 0 && mesh.edges) {
    for (TQ3Uns32 e = 0; e < mesh.numEdges; ++e) line(mesh.edges[e].pointIndices[0], mesh.edges[e].pointIndices[1]);
    return;
  }
  for (TQ3Uns32 t = 0; t < mesh.numTriangles; ++t) {
    const TQ3Uns32* p = mesh.triangles[t].pointIndices;
    line(p[0], p[1]);
    line(p[1], p[2]);
    line(p[2], p[0]);
  }
}

void DXFExporter::WriteMeshFaces(const TQ3TriMeshData& mesh) {
  double corner[3][3];
  for (TQ3Uns32 t = 0; t < mesh.numTriangles; ++t) {
    const TQ3Uns32* p = mesh.triangles[t].pointIndices;
    // One index outside the point list drops the whole triangle, while the rest of the mesh is
    // still written.
    if (p[0] >= mesh.numPoints || p[1] >= mesh.numPoints || p[2] >= mesh.numPoints) continue;
    for (int i = 0; i < 3; ++i) SceneToDrawing(mesh.points[p[i]], corner[i]);
    // 7 sets bits 0 to 2, so none of the three edge bits is marked invisible.
    AddTriangleFace(corner[0], corner[1], corner[2], 7);
  }
}

void DXFExporter::WriteMeshPolyface(const TQ3TriMeshData& mesh) {
  AddPolylineHeader(kPolylinePolyface);
  double at[3];
  // Every point is written, used or not, and in mesh order, since the face records below refer to
  // vertices by their position in this sequence.
  for (TQ3Uns32 i = 0; i < mesh.numPoints; ++i) {
    SceneToDrawing(mesh.points[i], at);
    AddMeshVertex(at);
  }
  for (TQ3Uns32 t = 0; t < mesh.numTriangles; ++t) {
    const TQ3Uns32* p = mesh.triangles[t].pointIndices;
    AddFaceRecord(p[0], p[1], p[2]);
  }
  AddSeqEnd();
}

// ---- Saving ----

void DXFExporter::NoteWhatTheVersionHolds() {
  // Starts afresh so that a second Save after a failed one does not count the same entities twice.
  leftOut.clear();
  // Only the target version of a write context matters to what fits.
  auto target = std::make_unique<toolkit::Drawing>();
  target->outputVersion = std::int16_t(versionCode);
  double low[3] = {kNoExtent, kNoExtent, kNoExtent}, high[3] = {-kNoExtent, -kNoExtent, -kNoExtent};
  auto extend = [&](const double point[3]) {
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], point[i]);
      high[i] = std::max(high[i], point[i]);
    }
  };
  toolkit::RewindEntityList(modelSpace);
  // Reads each entity back into the shared work records, so whatever the builders left there is
  // lost; it must not run while a polyline is being written.
  while (toolkit::GetNextEntity(modelSpace, header, data)) {
    if (!toolkit::EntityFitsVersion(header, data, drawing, target.get())) {
      const char* known = toolkit::EntityTypeName(header->type);
      const std::string name = known ? known : "";
      // A linear search keeps the kinds in the order first met; unnamed types are counted together
      // under an empty name.
      auto counted = std::find_if(leftOut.begin(), leftOut.end(), [&](const auto& kind) { return kind.first == name; });
      if (counted == leftOut.end())
        leftOut.emplace_back(name, 1);
      else
        ++counted->second;
      continue;
    }
    switch (header->type) {
      case toolkit::kEntityLine:
        extend(data->line.start);
        extend(data->line.end);
        break;
      case toolkit::kEntity3dFace:
        for (const double* corner : data->face.corners) extend(corner);
        break;
      case toolkit::kEntityVertex:
        // A polyface's face record names vertices; it has no place of its own.
        if (data->vertex.faceCount == 0) extend(data->vertex.location);
        break;
      default:
        break;
    }
  }
  // Each point is applied to all three axes, so x alone tells whether there was one: untouched,
  // low is 1e20 and high -1e20.
  if (low[0] > high[0]) return;  // nothing placed: the new drawing's empty extents stay
  std::copy(low, low + 3, drawing->header->extmin);
  std::copy(high, high + 3, drawing->header->extmax);
}

// saveError starts as ioErr, which stands unless the toolkit reports a more exact file error. The
// extents are settled before the write because they belong to the header being saved.
bool DXFExporter::Save(const char* path) {
  saveError = ioErr;
  if (!drawing) return false;
  NoteWhatTheVersionHolds();
  if (toolkit::SaveDrawing(drawing, path, toolkit::u8(outputFileKind), std::int16_t(versionCode), 0, 6, 1, 1,
                          &saveNotPutBack) == 0) {
    if (toolkit::gToolkitContext && toolkit::gToolkitContext->fileError != noErr)
      saveError = toolkit::gToolkitContext->fileError;
    return false;
  }
  saveError = noErr;
  toolkit::CloseDrawing(drawing);
  // Cleared so that the destructor does not close the drawing again; the entity list goes with it,
  // as its storage belonged to the drawing.
  drawing = nullptr;
  modelSpace = nullptr;
  return true;
}

// ---- Builders ----

void DXFExporter::BeginEntity(std::int16_t type) {
  header->type = type;
  toolkit::SetEntityDefaults(drawing, header, data);
}

// Gives the entity its own handle and appends it to model space. With onCurrentLayer false, as for
// vertices and end markers, the layer already in the header is kept.
std::int16_t DXFExporter::FinishEntity(bool onCurrentLayer) {
  toolkit::NextHandle(drawing, &header->handle);
  if (onCurrentLayer) header->layer = currentLayer;
  return toolkit::AddEntity(drawing, modelSpace, *header, *data);
}

std::int16_t DXFExporter::AddLine(const double start[3], const double end[3]) {
  BeginEntity(toolkit::kEntityLine);
  Copy3(data->line.start, start);
  Copy3(data->line.end, end);
  return FinishEntity(true);
}

std::int16_t DXFExporter::AddTriangleFace(const double a[3], const double b[3], const double c[3], int visibility) {
  BeginEntity(toolkit::kEntity3dFace);
  Copy3(data->face.corners[0], a);
  Copy3(data->face.corners[1], b);
  Copy3(data->face.corners[2], c);
  // The third point is repeated to fill the fourth corner of the 3DFACE.
  Copy3(data->face.corners[3], c);
  // Turns visible bits into invisible ones: visibility 7 gives 8, and visibility 5, with bit 1
  // clear, gives 8 | 2 = 10.
  std::int16_t hidden = kFaceEdgeAlwaysInvisible;
  for (int edge = 0; edge < 3; ++edge)
    if ((visibility & (1 << edge)) == 0) hidden = std::int16_t(hidden | (1 << edge));
  data->face.invisibleEdges = hidden;
  return FinishEntity(true);
}

std::int16_t DXFExporter::Add3dFace(const double a[3], const double b[3], const double c[3], const double d[3]) {
  BeginEntity(toolkit::kEntity3dFace);
  Copy3(data->face.corners[0], a);
  Copy3(data->face.corners[1], b);
  Copy3(data->face.corners[2], c);
  Copy3(data->face.corners[3], d);
  return FinishEntity(true);
}

std::int16_t DXFExporter::AddPolylineHeader(std::int16_t flags) {
  BeginEntity(toolkit::kEntityPolyline);
  data->polyline.flags = flags;
  return FinishEntity(true);
}

std::int16_t DXFExporter::Add3dVertex(const double point[3]) {
  BeginEntity(toolkit::kEntityVertex);
  data->vertex.flags = toolkit::kVertex3d;
  Copy3(data->vertex.location, point);
  return FinishEntity(false);
}

std::int16_t DXFExporter::AddMeshVertex(const double point[3]) {
  BeginEntity(toolkit::kEntityVertex);
  data->vertex.flags = kVertexPolyfacePoint;
  Copy3(data->vertex.location, point);
  return FinishEntity(false);
}

std::int16_t DXFExporter::AddFaceRecord(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  BeginEntity(toolkit::kEntityVertex);
  data->vertex.flags = toolkit::kVertexPolyface;
  // A non-zero count is also how NoteWhatTheVersionHolds tells a face record from a placed vertex
  // and keeps it out of the extents.
  data->vertex.faceCount = 3;
  // Vertex numbers in a face record count from 1, leaving the sign free to mark a hidden edge: the
  // triangle 0, 1, 2 is stored as 1, 2, -3.
  data->vertex.faces[0] = std::int16_t((a + 1) & 0xFFFF);
  data->vertex.faces[1] = std::int16_t((b + 1) & 0xFFFF);
  // Negative: the edge from the third vertex back to the first is not drawn.
  data->vertex.faces[2] = std::int16_t(-std::int16_t((c + 1) & 0xFFFF));
  return FinishEntity(false);
}

std::int16_t DXFExporter::AddSeqEnd() {
  // Only the type and a handle: the rest is what the previous entity left in the records.
  header->type = toolkit::kEntitySeqEnd;
  return FinishEntity(false);
}
