// ---- Sections: construction, reading, dispatch, phases, matrices, making and completing objects ----
#include "DXFImporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CGroup.h"
#include "CPolyhedron.h"
#include "DETException.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "EdgeSet.h"
#include "EntityLists.h"
#include "ImportCompletion.h"
#include "Objects.h"
#include "PhaseRecord.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "Unwinding.h"
#include "VLIndexedCluster.h"
#include "VLPolyline.h"

ImportProgressProc gImportProgress = nullptr;

namespace {

constexpr long kMaxCapacity = 32767;

}  // namespace

// ---- Construction ----

DXFImporter::DXFImporter(const char* path) {
  OpenToolkit();
  toolkit::InstallDwgReader();
  toolkit::InstallDxfReader();
  drawing = toolkit::OpenDrawing(path, 1);
  if (!drawing) FailConstruction();
  if (toolkit::FindBlockHeaderByName(drawing, "*MODEL_SPACE", &modelSpaceBlock_)) {
    modelSpace = toolkit::GetBlockEntityList(drawing, modelSpaceBlock_);
    toolkit::RewindEntityList(modelSpace);
    const toolkit::i32 count = toolkit::CountBlockEntities(drawing, modelSpaceBlock_);
    entityCount = count > 0 ? std::uint32_t(count) : 0;
  }
  // A drawing without a model space has nothing to import.
  if (!modelSpace) entityCount = 0;
}

// ---- Reading ----

std::int16_t DXFImporter::ReadEntities(VLArray* objects) {
  // Drawing y runs north; the model's y runs south in plan.
  const DXMatrix top = DXFromRows({1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
  workingScale = importScale;
  if (entityCount == 0 || !modelSpace || !objects) return 0;
  currentList_ = modelSpace;
  blockStack_.assign(1, modelSpaceBlock_);
  // The list grows by the entities announced while they are read, not by its usual few slots at
  // a time, which would copy it over and over; its own step is back afterwards.
  struct GrowthStep {
    VLArray* list;
    SInt16 saved;
    ~GrowthStep() { list->SetBlockSize(saved); }
  } growth{objects, objects->GetBlockSize()};
  objects->SetBlockSize(SInt16(std::clamp<std::uint32_t>(entityCount, std::uint32_t(std::max<SInt16>(growth.saved, 1)), 32767)));
  while (NextEntity(currentList_)) {
    Owned<VLUser3DObject> made(ImportEntitySafely(top));
    if (made) {
      // Placed first, so that an object in the selection is always one the document holds.
      objects->AppendPointer(made.get());
      made.release()->Select();
    }
    entitiesDone += 1.0f;
    // A 2D polyline counts twice, so the fraction is held at 1.
    if (gImportProgress && gImportProgress(std::min(1.0f, entitiesDone / float(entityCount))) == 0) break;
  }
  if (readError_) ThrowError(kDEErrorErrorReadingFile, Str255(readError_));
  return 0;
}

VLUser3DObject* DXFImporter::ImportEntitySafely(const DXMatrix& transform) {
  VLUser3DObject* made = nullptr;
  const bool finished = CatchFailures([&] { made = ImportEntity(transform); }, nullptr);
  return finished ? made : nullptr;
}

void DXFImporter::NoteReadError(const char* reason) {
  vlcore::NoteRefusal(reason);
  if (!readError_) readError_ = reason;
}

VLUser3DObject* DXFImporter::ImportEntity(const DXMatrix& transform) {
  switch (header->type) {
    case toolkit::kEntityLine:
    case toolkit::kEntity3dLine:
      return ImportLine(transform);
    case toolkit::kEntityCircle:
      return ImportCircle(transform);
    case toolkit::kEntityEllipse:
      return ImportEllipse(transform);
    case toolkit::kEntityArc:
      return ImportArc(transform);
    case toolkit::kEntityTrace:
      return ImportTrace(transform);
    case toolkit::kEntityInsert:
      return ImportInsert(transform);
    case toolkit::kEntityPolyline: {
      const toolkit::i16 flags = data->polyline.flags;
      if (flags & 8) return Import3dPolyline(transform);
      if (flags & 16) return ImportPolygonMesh(transform);
      if (flags & 64) return ImportPolyfaceMesh(transform);
      return ImportPolyline(transform);
    }
    case toolkit::kEntity3dFace:
      return Import3dFace(transform);
    default: {
      const toolkit::i16 lightweight = toolkit::LwPolylineClassNumber(drawing);
      if (lightweight != 0 && header->type == lightweight) return ImportLwPolyline(transform);
      // Points, texts, solids, dimensions and the other kinds make no model object.
      return nullptr;
    }
  }
}

// ---- Phases ----

std::int16_t DXFImporter::FindPhaseForLayer(const toolkit::Handle& layer) {
  VLIndexedCluster* phases = gCurrentPhases;
  if (!phases) return gCurrentPhase;
  const std::uint64_t value = toolkit::HandleValue(layer);
  for (const auto& [known, key] : layerPhases_)
    if (known == value) return key;
  const std::int16_t firstKey = phases->GetNumItems() > 0 ? std::int16_t(phases->KeyAt(1)) : gCurrentPhase;
  toolkit::LayerRecord record{};
  if (!toolkit::FindLayerByHandle(drawing, layer, &record)) return firstKey;
  record.name[sizeof record.name - 1] = 0;
  const auto search = [&]() -> long {
    PhaseRecord phase;
    for (long i = 1; i <= phases->GetNumItems(); ++i) {
      phases->GetItem(&phase, i);
      char name[256];
      std::memcpy(name, phase.name + 1, phase.name[0]);
      name[phase.name[0]] = 0;
      if (std::strcmp(name, record.name) == 0) return i;
    }
    return 0;
  };
  long found = search();
  if (found == 0) {
    const std::int32_t key = phases->NewKey();
    // Objects carry 16-bit phase numbers.
    if (key > 32767) return firstKey;
    PhaseRecord phase;
    phase.visible = phase.selectable = 1;
    const std::size_t length = std::strlen(record.name);
    phase.name[0] = static_cast<unsigned char>(length);
    std::memcpy(phase.name + 1, record.name, length);
    phases->Append(&phase, key);
    found = search();
  }
  const std::int16_t key = found ? std::int16_t(phases->KeyAt(found)) : firstKey;
  layerPhases_.emplace_back(value, key);
  return key;
}

// ---- Matrices ----

DXMatrix& DXFImporter::BuildOcsMatrix(DXMatrix& out) {
  const DXVector3 n{header->extrusion[0], header->extrusion[1], header->extrusion[2]};
  constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
  DXVector3 ax = std::fabs(n.x) < kArbitraryAxisLimit && std::fabs(n.y) < kArbitraryAxisLimit
                     ? DXCross(DXVector3{0, 1, 0}, n)
                     : DXCross(DXVector3{0, 0, 1}, n);
  DXNormalizeInPlace(&ax);
  const DXVector3 ay = DXCross(n, ax);
  out = DXFromAxes(ax, ay, n, DXVector3{});
  return out;
}

DXMatrix DXFImporter::InOwnPlane(const DXMatrix& transform) {
  DXMatrix ocs;
  return DXMultiply(BuildOcsMatrix(ocs), transform);
}

void DXFImporter::ToModelPoint(Vector3d* out, const DXVector3& point, const DXMatrix& matrix) {
  const DXVector3 image = DXTransformPoint(matrix, point);
  *out = Vector3d{image.x * workingScale, image.y * workingScale, image.z * workingScale};
}

bool DXFImporter::NextEntity(toolkit::StorageList* list) {
  if (stop_) return false;
  if (list != modelSpace && ++blockEntitiesRead_ > blockEntityLimit) {
    NoteReadError("the drawing's blocks are read more often than one import may");
    stop_ = true;
    return false;
  }
  return toolkit::GetNextEntity(list, header, data) != 0;
}

// ---- Making objects ----

bool DXFImporter::Admit(long vertices, long edges, long faces) {
  if (stop_) return false;
  if (vertices > kMaxCapacity || edges > kMaxCapacity || faces > kMaxCapacity || vertices < 0 || edges < 0 ||
      faces < 0) {
    vlcore::NoteRefusal("an entity needs more than 32767 vertices, edges or faces");
    return false;
  }
  if (objectsMade_ >= objectLimit) {
    NoteReadError("the drawing makes more objects than one import may");
    stop_ = true;
    return false;
  }
  ++objectsMade_;
  return true;
}

VLPolyline* DXFImporter::NewPolyline(long vertices, long edges, long faces) {
  if (!Admit(vertices, edges, faces)) return nullptr;
  return MakePolyline(SInt16(vertices), SInt16(vertices), SInt16(edges), SInt16(faces));
}

CPolyhedron* DXFImporter::NewSolid(long vertices, long edges, long faces) {
  if (!Admit(vertices, edges, faces)) return nullptr;
  return NewPolyhedron(SInt16(vertices), SInt16(vertices), SInt16(edges), SInt16(faces));
}

CGroup* DXFImporter::NewGroup() {
  if (!Admit(0, 0, 0)) return nullptr;
  return new (std::nothrow) CGroup;
}

VLUser3DObject* DXFImporter::MakeChain(const std::vector<Vector3d>& points, long capacity, bool closed,
                                       std::int16_t phase, bool withFaces) {
  // Room for the two faces from the start, rather than growing the store for them.
  Owned<VLPolyline> chain(NewPolyline(capacity, capacity, withFaces ? 2 : 0));
  if (!chain) return nullptr;
  FillVertices(chain.get(), points);
  chain->closed = closed;
  chain->phase = phase;
  BuildEdgeChain(chain.get());
  CompletePolyline(chain.get(), withFaces);
  return chain.release();
}

VLUser3DObject* DXFImporter::MakeFlatFace(const std::vector<Vector3d>& points, std::int16_t phase) {
  const long n = long(points.size());
  Owned<VLPolyline> face(NewPolyline(n, n, 2));
  if (!face) return nullptr;
  FillVertices(face.get(), points);
  face->closed = 1;
  face->phase = phase;
  BuildEdgeChain(face.get());
  CompleteFlatFace(face.get());
  return face.release();
}

VLUser3DObject* DXFImporter::MakeSolid(const std::vector<Vector3d>& points, const EdgeSet& edges,
                                       const std::vector<std::vector<SInt16>>& faces, std::int16_t phase,
                                       bool lenient) {
  Owned<CPolyhedron> solid(NewSolid(long(points.size()), edges.Count(), long(faces.size())));
  if (!solid) return nullptr;
  FillVertices(solid.get(), points);
  edges.WriteTo(solid.get());
  for (const std::vector<SInt16>& loop : faces) AppendFace(solid.get(), loop);
  solid->phase = phase;
  CompletePolyhedron(solid.get(), lenient);
  return solid.release();
}

void BuildEdgeChain(VLPolyline* polyline) {
  polyline->SetArrayPointers();
  const SInt16 n = polyline->vertexCount;
  SInt16 count = 0;
  for (SInt16 i = 0; i + 1 < n; ++i) polyline->edges[count++] = EdgeRecord{i, SInt16(i + 1)};
  if (polyline->closed && n > 1) polyline->edges[count++] = EdgeRecord{SInt16(n - 1), 0};
  polyline->edgeCount = count;
}

int DXFImporter::FacetCount() const { return std::max<int>(facetCount, 4); }

int DXFImporter::ArcSegments(double sweep) const {
  // Angles the drawing gives in degrees arrive a rounding above their quarter (90 degrees reads
  // as a hair over pi / 2); such a hair does not double the segments.
  constexpr double kRounding = 1e-9;
  const double quarter = M_PI / 2 + kRounding;
  const int quarters = sweep <= quarter ? 1 : sweep <= 2 * quarter ? 2 : sweep <= 3 * quarter ? 3 : 4;
  return quarters * (FacetCount() / 4);
}
