#include "D4TMeshOpening.h"

#include <algorithm>

#include "D4TMeshObject.h"
#include "DETException.h"
#include "Q3.h"
#include "VLOpeningOwner.h"
#include "VLPolylineOpening.h"
#include "geometry/D3GeometryWork.h"
#include "geometry/D3MeshConversion.h"
#include "geometry/D3SharedRef.h"

namespace {

// The cutting order written into out, which has room for 2 * (count / 2) points; their number.
SInt32 CuttingOrderInto(const Vector3d* box, SInt32 count, Vector3d* out) {
  const SInt32 k = count / 2;
  for (SInt32 i = 0; i < k; ++i) out[i] = box[i];
  for (SInt32 i = 0; i < k; ++i) out[k + i] = box[2 * k - 1 - i];
  return 2 * k;
}

}  // namespace

std::vector<Vector3d> D4TCuttingOrder(const Vector3d* box, SInt32 count) {
  std::vector<Vector3d> points;
  if (!box || count < 2) return points;
  points.resize(std::size_t(count / 2) * 2);
  CuttingOrderInto(box, count, points.data());
  return points;
}

SInt32 D4TMeshOpening::GetFaceNumber(int which) const {
  ThrowIfFalse(which == 0 || which == 1, Str255("D4TMeshOpening::GetFaceNumber"));
  return which == 0 ? frontFace_ : backFace_;
}

bool D4TMeshOpening::GetVertices(std::vector<TQ3Vertex3D>* out, SInt32* count) const {
  const TQ3Point3D* points = Points();
  out->clear();
  out->reserve(std::size_t(count_));
  for (SInt32 i = 0; i < count_; ++i) out->push_back(TQ3Vertex3D{points[i], nullptr});
  *count = count_;
  return true;
}

void D4TMeshOpening::SetPoints(const Vector3d* points, SInt32 count) {
  count_ = std::max<SInt32>(count, 0);
  more_.clear();
  if (count_ > kKeptInPlace) more_.resize(std::size_t(count_));
  TQ3Point3D* out = count_ > kKeptInPlace ? more_.data() : inPlace_;
  for (SInt32 i = 0; i < count_; ++i) out[i] = D4TExchangeAxes(points[i]);
}

D4TRectangularMeshOpening::D4TRectangularMeshOpening(VLOpening* opening) {
  opening->SetArrayPointers();
  ThrowIfFalse(opening->vertices && opening->vertexCount == 8,
               Str255("D4TRectangularMeshOpening fatal error in InitWithData"));
  Vector3d ordered[8];
  SetPoints(ordered, CuttingOrderInto(opening->vertices, 8, ordered));
}

D4TPolylineMeshOpening::D4TPolylineMeshOpening(VLPolylineOpening* opening) {
  opening->SetArrayPointers();
  const SInt32 count = opening->vertices ? opening->vertexCount : 0;
  // The reordered points are only read on the way in: their list keeps its room for the next.
  thread_local std::vector<Vector3d> ordered;
  ordered.resize(count < 2 ? 0 : std::size_t(count / 2) * 2);
  if (!ordered.empty()) CuttingOrderInto(opening->vertices, count, ordered.data());
  InitWithData(ordered.empty() ? nullptr : ordered.data(), static_cast<SInt32>(ordered.size()));
}

void D4TPolylineMeshOpening::InitWithData(const Vector3d* points, SInt32 count) {
  ThrowIfFalse(points && count > 1, Str255("D4TPolylineMeshOpening::InitWithData"));
  SetPoints(points, count);
}

// ---- Cutting ----

void D4TMeshOpeningOwner::AddOpenings(VLUser3DObject* owner, D4TTranslationContext*) {
  TQ3GeometryObject mesh = OwnerMesh();
  std::vector<TQ3MeshFace>& table = FaceTable();
  // Only an opening owner ever makes the list, so the list alone tells one: no cast is asked of
  // each object.
  if (mesh && owner->openings) {
    Q3Mesh_DelayUpdates(mesh);
    VLArray* openings = owner->openings;
    for (long i = 1; i <= openings->GetNumItems(); ++i) {
      auto* opening = static_cast<VLOpening*>(openings->PointerAt(i));
      if (!opening) continue;
      if (opening->IsPolylineOpening()) {
        D4TPolylineMeshOpening cut(static_cast<VLPolylineOpening*>(opening));
        AddVL1Opening(&cut, opening->frontFace, opening->backFace, owner);
      } else {
        D4TRectangularMeshOpening cut(opening);
        AddVL1Opening(&cut, opening->frontFace, opening->backFace, owner);
      }
    }
    Q3Mesh_ResumeUpdates(mesh);
  }
  // The object keeps no room: the thread's spare takes it when it has none.
  table.clear();
  std::vector<TQ3MeshFace>& spare = D4TSpareFaceTable();
  if (spare.capacity() == 0)
    spare.swap(table);
  else
    table.shrink_to_fit();
}

void D4TMeshOpeningOwner::AddVL1Opening(D4TMeshOpening* opening, SInt32 frontFace, SInt32 backFace,
                                        const VLUser3DObject* native) {
  static const Str255 kMessage("D4TMeshOpeningOwner::AddVL1Opening");
  std::vector<TQ3MeshFace>& table = FaceTable();
  // Face numbers come from the document: one that names no mesh face leaves the opening out.
  const auto named = [&table](SInt32 face) {
    return face >= 0 && static_cast<std::size_t>(face) < table.size() && table[face] != nullptr;
  };
  if (!named(frontFace) || !named(backFace) || frontFace == backFace) return;
  TQ3GeometryObject mesh = OwnerMesh();
  ThrowIfNilWithMessage(mesh, kMessage);
  opening->SetFaces(frontFace, backFace);
  // The outline is read where the opening keeps it; the mesh vertices keep their room from one
  // opening to the next.
  thread_local std::vector<TQ3MeshVertex> handles;
  const TQ3Point3D* points = opening->Points();
  SInt32 n = opening->VertexCount();
  // An odd last point belongs to neither outline.
  n -= n % 2;
  const SInt32 m = n / 2;
  if (m < 3) return;
  const D3SharedRef sideSet(Q3AttributeSet_New());
  ThrowIfNilWithMessage(sideSet.Get(), kMessage);
  handles.clear();
  for (SInt32 i = 0; i < n; ++i) {
    const TQ3Vertex3D vertex{points[i], nullptr};
    handles.push_back(Q3Mesh_VertexNew(mesh, &vertex));
    ThrowIfNilWithMessage(handles.back(), kMessage);
  }
  for (int side = 0; side < 2; ++side) {
    const SInt32 face = side == 0 ? frontFace : backFace;
    TQ3MeshVertex* outline = handles.data() + side * m;
    TQ3Vector3D ownerNormal{};
    if (!native || !D4TNativeFaceNormal(*native, face, &ownerNormal)) MeshFaceNormal(mesh, table[face], &ownerNormal);
    CutHole(mesh, table[face], ownerNormal, points + side * m, static_cast<TQ3Uns32>(m), outline);
  }
  for (SInt32 i = 0; i < m; ++i) {
    const SInt32 j = (i - 1 + m) % m;
    const TQ3MeshVertex quad[4] = {handles[i], handles[j], handles[n - 1 - j], handles[n - 1 - i]};
    ThrowIfNilWithMessage(Q3Mesh_FaceNew(mesh, 4, quad, sideSet.Get()), kMessage);
  }
}

bool D4TMeshOpeningOwner::CutHole(TQ3GeometryObject mesh, TQ3MeshFace ownerFace, TQ3Uns32 count,
                                  TQ3MeshVertex* vertices) {
  thread_local std::vector<TQ3Point3D> outline;
  outline.assign(count, TQ3Point3D{});
  for (TQ3Uns32 i = 0; i < count; ++i) Q3Mesh_GetVertexCoordinates(mesh, vertices[i], &outline[i]);
  TQ3Vector3D ownerNormal{};
  MeshFaceNormal(mesh, ownerFace, &ownerNormal);
  return CutHole(mesh, ownerFace, ownerNormal, outline.data(), count, vertices);
}

bool D4TMeshOpeningOwner::CutHole(TQ3GeometryObject mesh, TQ3MeshFace ownerFace, const TQ3Vector3D& ownerNormal,
                                  const TQ3Point3D* points, TQ3Uns32 count, TQ3MeshVertex* vertices) {
  static const Str255 kMessage("D4TMeshOpeningOwner::CutHole");
  // The way the outline faces is known from its points: the hole face is made once, already
  // turned, rather than made, deleted and made again.
  TQ3Vector3D holeNormal{};
  D3ContourNormal(points, count, &holeNormal);
  const float dot = ownerNormal.x * holeNormal.x + ownerNormal.y * holeNormal.y + ownerNormal.z * holeNormal.z;
  const bool reversed = dot > 0.0f;
  if (reversed) std::reverse(vertices, vertices + count);
  TQ3MeshFace hole = Q3Mesh_FaceNew(mesh, count, vertices, nullptr);
  ThrowIfNilWithMessage(hole, kMessage);
  ThrowIfNilWithMessage(Q3Mesh_FaceToContour(mesh, ownerFace, hole), kMessage);
  return reversed;
}
