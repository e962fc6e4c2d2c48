/*
 * Turns native faces and vertices into library meshes, and native vertex runs into polylines. For
 * a mesh, Build creates the empty object with its sets; InitFromObject then writes the type code,
 * fills in the vertices and faces, adds openings, and applies colour and material, with a surface
 * parameterization for objects that are not lights. The fill works by index: the vertex and face
 * tables run parallel to the native arrays, so a native index finds its library handle. Scratch
 * lists are thread-local, which reuses their storage without sharing it between threads.
 */
#include "D4TMeshObject.h"

#include "D3TMaterialList.h"
#include "D4TTranslationContext.h"
#include "DETException.h"
#include "Q3.h"
#include "VLPolyline.h"
#include "elements/D4CustomAttributes.h"
#include "geometry/D3GeometryWork.h"
#include "geometry/D3SharedRef.h"

namespace {

// The entries of a face's loop that name one of the vertices, in loop order.
template <class Visit>
void ForEachLoopVertex(const FaceRecord& face, SInt32 vertexTotal, Visit visit) {
  // With 8 vertices, a loop of 0, 1, 9, 2 is visited as 0, 1, 2. A face without loop entries
  // visits nothing.
  const SInt16* entries = LoopEntries(face);
  for (SInt16 k = 0; entries && k < face.loopCount; ++k)
    if (entries[k] >= 0 && entries[k] < vertexTotal) visit(entries[k]);
}

}  // namespace

// Only the storage is worth keeping: handles left in it belong to an earlier mesh, so FillMesh
// clears the table after taking it.
std::vector<TQ3MeshFace>& D4TSpareFaceTable() {
  thread_local std::vector<TQ3MeshFace> spare;
  return spare;
}

bool D4TNativeFaceNormal(const VLUser3DObject& object, SInt32 face, TQ3Vector3D* normal) {
  if (!object.faces || !object.vertices || face < 0 || face >= object.faceCount) return false;
  thread_local std::vector<TQ3Point3D> points;
  points.clear();
  // The points are exchanged before the normal is taken, because swapping two axes mirrors the
  // shape. Natively x cross y is z, which exchanges to (0, 1, 0); the cross product of the
  // exchanged x and y is (0, -1, 0).
  ForEachLoopVertex(object.faces[face], object.vertexCount,
                    [&](SInt16 v) { points.push_back(D4TExchangeAxes(object.vertices[v])); });
  return D3ContourNormal(points, normal);
}

void D4TMeshObject::CreateInternalObject() {
  static const Str255 kMessage("D4TMeshObject::CreateInternalObject");
  object_.Replace(Q3Mesh_New());
  ThrowIfNilWithMessage(object_.Get(), kMessage);
  // Plain references: the sets' handle classes are never asked for.
  const D3SharedRef set(Q3Set_New());
  ThrowIfNilWithMessage(set.Get(), kMessage);
  Q3Shape_SetSet(object_.Get(), set.Get());
  const D3SharedRef attributes(Q3AttributeSet_New());
  ThrowIfNilWithMessage(attributes.Get(), kMessage);
  Q3Geometry_SetAttributeSet(object_.Get(), attributes.Get());
}

void D4TMeshObject::Build(VLUser3DObject* object, D4TTranslationContext* context) {
  CreateInternalObject();
  InitFromObject(object, context);
}

void D4TMeshObject::InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) {
  // Comes early because IsLightObject below reads the stored code.
  SetObjectType();
  // Sets up the faces and vertices pointers that the next lines test and read.
  object->SetArrayPointers();
  // FillMesh takes its totals from these two members, so they are set before it runs; a missing
  // array counts as zero.
  faceCount = object->faces ? object->faceCount : 0;
  vertexCount = object->vertices ? object->vertexCount : 0;
  InitWithVL1Data(object->faces, object->vertices);
  AddOpenings(object, context);
  // The colour goes in before the material: a plain material then overrides it, and a textured one
  // leaves it in place.
  SetColor(object->color);
  D3TMaterial* material = nullptr;
  if (object->materialId <= 0 || !context || !context->materials ||
      !context->materials->GetMaterial(object->materialId, &material) || !material)
    return;
  ApplyMaterialInContext(material, object->materialId, context);
  if (IsLightObject()) return;
  // The fallback for an object without a frame is the native axes themselves.
  Vector3d u{1.0, 0.0, 0.0}, v{0.0, 1.0, 0.0}, w{0.0, 0.0, 1.0};
  if (object->frame) object->frame->GetAxes(&u, &v, &w);
  CreateSurfaceParameterization(material, D4TExchangeAxesVector(u), D4TExchangeAxesVector(v),
                                D4TExchangeAxesVector(w));
}

void D4TMeshObject::InitWithVL1Data(const FaceRecord* faces, const Vector3d* vertices) {
  FillMesh(faces, vertices, false);
}

void D4TExtrusionMeshObject::InitWithVL1Data(const FaceRecord* faces, const Vector3d* vertices) {
  FillMesh(faces, vertices, true);
}

void D4TMeshObject::FillMesh(const FaceRecord* faces, const Vector3d* vertices, bool markEndCaps) {
  static const Str255 kMessage("D4TMeshObject::InitWithVL1Data");
  const SInt32 faceTotal = faces ? faceCount : 0;
  const SInt32 vertexTotal = vertices ? vertexCount : 0;
  // The table is taken from the thread's spare, where AddOpenings leaves it for the next object.
  // It and the lists below are appended to: filling them first went through a call of its own.
  if (faceTable_.capacity() == 0) faceTable_.swap(D4TSpareFaceTable());
  faceTable_.clear();
  // In a light object this is the mesh inside the group, so the same fill serves both.
  TQ3GeometryObject mesh = Geometry();
  ThrowIfNilWithMessage(mesh, kMessage);
  // Holds back the mesh's internal updates until Q3Mesh_ResumeUpdates, so they are not repeated
  // for every vertex and face added.
  Q3Mesh_DelayUpdates(mesh);
  // The vertex table and a face's loop keep their room from one object to the next.
  thread_local std::vector<TQ3MeshVertex> table, loop;
  table.clear();
  for (SInt32 i = 0; i < vertexTotal; ++i) {
    const TQ3Vertex3D vertex{D4TExchangeAxes(vertices[i]), nullptr};
    // One handle is appended per native vertex, so table[v] belongs to native vertex v.
    table.push_back(Q3Mesh_VertexNew(mesh, &vertex));
    ThrowIfNilWithMessage(table.back(), kMessage);
  }
  const TQ3ElementType endCapType = D4AttributeType(kD4IsEndCap);
  for (SInt32 f = 0; f < faceTotal; ++f) {
    // A loop entry that names no vertex (a damaged record) is left out.
    loop.clear();
    ForEachLoopVertex(faces[f], vertexTotal, [&](SInt16 v) { loop.push_back(table[v]); });
    if (loop.size() < 3) {
      // A face with fewer than three usable corners is not built, but its null entry keeps
      // faceTable_[f] matched to native face f.
      faceTable_.push_back(nullptr);
      continue;
    }
    // The end-cap set is made for the faces that get it: the others would only release it.
    const bool endCap = markEndCaps && faceTotal >= 2 && f >= faceTotal - 2;
    D3SharedRef faceSet;
    if (endCap) {
      faceSet = D3SharedRef(Q3AttributeSet_New());
      ThrowIfNilWithMessage(faceSet.Get(), kMessage);
      const TQ3Uns32 zero = 0;
      ThrowIfFalse(Q3Set_Add(faceSet.Get(), endCapType, &zero) == kQ3Success, kMessage);
    }
    // The other faces pass a null attribute set. The mesh takes its own reference to a cap's set,
    // so faceSet can release its own at the end of the pass.
    faceTable_.push_back(Q3Mesh_FaceNew(mesh, static_cast<TQ3Uns32>(loop.size()), loop.data(), faceSet.Get()));
    ThrowIfNilWithMessage(faceTable_.back(), kMessage);
  }
  Q3Mesh_ResumeUpdates(mesh);
}

// ---- Polylines ----

D4TPolylineObject::D4TPolylineObject(VLUser3DObject* object, D4TTranslationContext* context) {
  InitFromObject(object, context);
}

void D4TPolylineObject::CreateInternalObject() {
  static const Str255 kMessage("D4TGroupObject::D4TGroupObject");
  // A polyline cannot be created with fewer than two vertices, so two points at the origin stand
  // in until InitWithVL1Data replaces them.
  TQ3Vertex3D placeholder[2] = {};
  TQ3PolyLineData data{};
  data.numVertices = 2;
  data.vertices = placeholder;
  object_.Replace(Q3PolyLine_New(&data));
  ThrowIfNilWithMessage(object_.Get(), kMessage);
  D3Object set(Q3Set_New());
  ThrowIfNilWithMessage(set.Get(), kMessage);
  Q3Shape_SetSet(object_.Get(), set.Get());
}

void D4TPolylineObject::InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) {
  object->SetArrayPointers();
  CreateInternalObject();
  SetObjectType();
  // An object of another class counts as an open line.
  const auto* polyline = dynamic_cast<VLPolyline*>(object);
  vertexCount = object->vertices ? object->vertexCount : 0;
  faceCount = 0;
  InitWithVL1Data(object->vertices, vertexCount, polyline && polyline->closed);
  SetColor(object->color);
  D3TMaterial* material = nullptr;
  if (object->materialId > 0 && context && context->materials &&
      context->materials->GetMaterial(object->materialId, &material) && material)
    ApplyMaterialInContext(material, object->materialId, context);
}

void D4TPolylineObject::InitWithVL1Data(const Vector3d* vertices, SInt32 count, bool closed) {
  // With fewer than two points the placeholder line stays.
  if (!vertices || count < 2) return;
  std::vector<TQ3Vertex3D> points;
  points.reserve(static_cast<std::size_t>(count) + 1);
  for (SInt32 i = 0; i < count; ++i) points.push_back(TQ3Vertex3D{D4TExchangeAxes(vertices[i]), nullptr});
  // A closed line repeats its first point: 4 vertices become 5 points.
  if (closed) points.push_back(points.front());
  TQ3PolyLineData data{};
  data.numVertices = static_cast<TQ3Uns32>(points.size());
  data.vertices = points.data();
  // The library copies the points, so the local vector may go. The data carries no attribute set,
  // so InitFromObject applies colour and material after this call.
  ThrowIfFalse(Q3PolyLine_SetData(object_.Get(), &data) == kQ3Success, Str255("D4TPolylineObject::InitWithVL1Data"));
}
