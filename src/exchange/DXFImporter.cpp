// ---- Sections: construction, reading, dispatch, phases, matrices, making and completing objects ----
#include "DXFImporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>

#include "CGroup.h"
#include "CPolyhedron.h"
#include "DETException.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "EdgeSet.h"
#include "EntityLists.h"
#include "ImportCompletion.h"
#include "ObjectList.h"
#include "Objects.h"
#include "PhaseRecord.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "Selection.h"
#include "TextLines.h"
#include "ToolkitContext.h"
#include "Unwinding.h"
#include "VLIndexedCluster.h"
#include "VLPolyline.h"

ImportProgressProc gImportProgress = nullptr;

namespace {

constexpr long kMaxCapacity = 32767;
// The largest phase number an object holds.
constexpr std::int32_t kLastPhaseKey = 32767;

constexpr const char* kObjectLimitReason = "the drawing makes more objects than one import may";
constexpr const char* kVertexLimitReason = "the drawing makes more vertices than one import may";
constexpr const char* kBlockEntityLimitReason = "the drawing's blocks are read more often than one import may";

bool gLoadStopped = false;

// The load's progress, reported by the toolkit, to the import's progress function: a stop ends
// the load.
void LoadProgress(toolkit::i16 percent) {
  if (gLoadStopped || !gImportProgress || !toolkit::gToolkitContext) return;
  if (gImportProgress(float(percent) / 100.0f) == 0) {
    toolkit::gToolkitContext->continueLoading = 0;
    gLoadStopped = true;
  }
}

// Kinds whose entities belong to another (a polyline's vertices, a block's frame): never counted
// as left out on their own.
bool IsPartOfAnother(int type) {
  return type == toolkit::kEntityBlock || type == toolkit::kEntityEndBlock || type == toolkit::kEntitySeqEnd ||
         type == toolkit::kEntityVertex;
}

// A list grown by many slots at a time while it lives, its own step back afterwards (a
// cluster's keys grow with its items).
template <class List>
struct GrowthStep {
  List* list;
  SInt16 saved;
  GrowthStep(List* grown, std::uint32_t by) : list(grown), saved(grown ? grown->GetBlockSize() : 0) {
    if (list) list->SetBlockSize(SInt16(std::clamp<std::uint32_t>(by, std::uint32_t(std::max<SInt16>(saved, 1)), 32767)));
  }
  ~GrowthStep() {
    if (list) list->SetBlockSize(saved);
  }
  GrowthStep(const GrowthStep&) = delete;
  GrowthStep& operator=(const GrowthStep&) = delete;
};

}  // namespace

// ---- Construction ----

DXFImporter::DXFImporter(const char* path) : path_(path ? path : "") {
  gLoadStopped = false;
  OpenToolkit();
  toolkit::InstallDwgReader();
  toolkit::InstallDxfReader();
  toolkit::gToolkitContext->loadProgress = LoadProgress;
  toolkit::gToolkitContext->dxfHeaderProgress = LoadProgress;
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

bool DXFImporter::LoadWasStopped() { return gLoadStopped; }

// ---- Reading ----

std::int16_t DXFImporter::ReadEntities(VLArray* objects) {
  // Drawing y runs north; the model's y runs south in plan.
  const DXMatrix top = DXFromRows({1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
  workingScale = importScale;
  if (entityCount == 0 || !modelSpace || !objects) {
    NoteWhatTheLoadLeft(0);
    return 0;
  }
  currentList_ = modelSpace;
  blockStack_.assign(1, modelSpaceBlock_);
  // The list grows by the entities announced while they are read, and the phases by the layers,
  // not by their usual few slots at a time, which would copy them over and over; their own steps
  // are back afterwards.
  const GrowthStep<VLArray> growth(objects, entityCount);
  const toolkit::i32 layers = std::max<toolkit::i32>(toolkit::CountLayers(drawing), 0);
  const GrowthStep<VLIndexedCluster> phaseGrowth(gCurrentPhases, std::uint32_t(layers));
  layerPhases_.reserve(std::size_t(layers));
  const long before = objects->GetNumItems();
  // The phases the layers make are appended after these.
  const long phasesBefore = gCurrentPhases ? gCurrentPhases->GetNumItems() : 0;
  // A refused import adds nothing: what it made goes again, never having been selected, and
  // the phases its layers made.
  const auto takeBack = [&] {
    DisposeObjectsAfter(objects, before);
    if (VLIndexedCluster* phases = gCurrentPhases)
      for (long i = phases->GetNumItems(); i > phasesBefore; --i) phases->DeleteItem(i);
  };
  CatchFailures(
      [&] {
        while (NextEntity(currentList_)) {
          Owned<VLUser3DObject> made(ImportEntitySafely(top));
          // The document holds it from here on; it is selected once the import is through.
          if (made) objects->AppendPointer(made.release());
          entitiesDone += 1.0f;
        }
        // Room to select them all, so that the import completes once read.
        if (gCurrentSelection)
          gCurrentSelection->KeepRoomFor(gCurrentSelection->GetNumItems() + objects->GetNumItems() - before);
      },
      [&](std::exception_ptr failure) {
        takeBack();
        std::rethrow_exception(failure);
      });
  if (readError_) {
    takeBack();
    std::string why;
    if (readError_ == kObjectLimitReason || readError_ == kVertexLimitReason) {
      ImportBudget budget{objectLimit, vertexLimit, objectsMade_, readError_ == kVertexLimitReason ? vertexLimit : 0};
      why = budget.Refusal("drawing");
    } else {
      why = "Its blocks hold more than " + GroupedNumber(blockEntityLimit) +
            " entities over all their insertions, the most one import reads. Nothing was imported.";
    }
    RefuseImport(path_, why);
  }
  for (long i = before + 1; i <= objects->GetNumItems(); ++i)
    static_cast<VLUser3DObject*>(objects->PointerAt(i))->Select();
  if (gCurrentSelection) gCurrentSelection->KeepRoomFor(0);
  const long added = objects->GetNumItems() - before;
  if (stoppedByUser_) {
    notice.Stopped(added);
    DropUnusedPhases(objects, before, phasesBefore);
  }
  if (layersOnFirstPhase_ > 0) NoteLayersOnFirstPhase();
  NoteWhatTheLoadLeft(added);
  return 0;
}

namespace {

// The phases of the object and, for a group, of its members.
void CollectPhases(VLUser3DObject* object, std::unordered_set<std::int32_t>* phases) {
  phases->insert(object->phase);
  if (auto* group = dynamic_cast<CGroup*>(object))
    for (VLUser3DObject* member : group->Members()) CollectPhases(member, phases);
}

}  // namespace

void DXFImporter::DropUnusedPhases(VLArray* objects, long objectsBefore, long phasesBefore) {
  VLIndexedCluster* phases = gCurrentPhases;
  if (!phases) return;
  std::unordered_set<std::int32_t> used;
  for (long i = objectsBefore + 1; i <= objects->GetNumItems(); ++i)
    CollectPhases(static_cast<VLUser3DObject*>(objects->PointerAt(i)), &used);
  for (long i = phases->GetNumItems(); i > phasesBefore; --i)
    if (!used.count(phases->KeyAt(i))) phases->DeleteItem(i);
}

void DXFImporter::NoteLayersOnFirstPhase() {
  std::string name;
  if (VLIndexedCluster* phases = gCurrentPhases; phases && phases->GetNumItems() > 0) {
    PhaseRecord phase;
    phases->GetItem(&phase, 1);
    name.assign(reinterpret_cast<const char*>(phase.name + 1), phase.name[0]);
  }
  notice.LayersOnFirstPhase(layersOnFirstPhase_, name, kLastPhaseKey);
}

bool DXFImporter::StillGoing() {
  if (stop_) return false;
  // A 2D polyline counts twice, so the fraction is held at 1.
  const float fraction = entityCount > 0 ? std::min(1.0f, entitiesDone / float(entityCount)) : 1.0f;
  if (gImportProgress && gImportProgress(fraction) == 0) {
    stop_ = stoppedByUser_ = true;
    return false;
  }
  return true;
}

VLUser3DObject* DXFImporter::ImportEntitySafely(const DXMatrix& transform) {
  const int type = header->type;
  Attempt attempt;
  struct Nested {
    Attempt*& current;
    Attempt* outer;
    ~Nested() { current = outer; }
  } nested{attempt_, attempt_};
  attempt_ = &attempt;
  VLUser3DObject* made = nullptr;
  // An entity that cannot be read is left out and told; memory that runs out is no fault of
  // the entity's and ends the import.
  const bool finished = CatchFailures(
      [&] {
        try {
          made = ImportEntity(transform);
        } catch (const PointRefused&) {
          attempt.number = true;
        }
      },
      [](std::exception_ptr failure) {
        if (IsOutOfMemory(failure)) std::rethrow_exception(failure);
      });
  if (finished && made) return made;
  // An entity broken off by a stop is not left out: the user stopped it.
  if (stoppedByUser_) return nullptr;
  const std::string kind = KindName(type);
  if (attempt.number) notice.Leave(LeftOutReason::kNumber, kind);
  else if (attempt.size) notice.Leave(LeftOutReason::kSize, kind);
  else if (attempt.block) notice.Leave(LeftOutReason::kBlock, kind);
  else if (attempt.damaged) notice.Leave(LeftOutReason::kDamaged, kind);
  return nullptr;
}

void DXFImporter::NoteReadError(const char* reason) {
  vlcore::NoteRefusal(reason);
  if (!readError_) readError_ = reason;
}

std::string DXFImporter::KindName(int type) const {
  if (type == toolkit::kProxyEntity) return "ACAD_PROXY_ENTITY";
  if (toolkit::IsClassCode(type)) {
    // Class entities are numbered from 500 in the order of the drawing's classes.
    toolkit::ListNode* node = drawing ? toolkit::ListFirst(drawing->lists[toolkit::kListClass]) : nullptr;
    for (int n = toolkit::kFirstClassNumber; node && n < type; ++n) node = node->next;
    if (node) return toolkit::RecordOf<toolkit::ClassRecord>(node)->recordName;
    return "entity of class " + std::to_string(type);
  }
  const char* name = toolkit::EntityTypeName(type);
  return name && *name ? name : "entity of type " + std::to_string(type);
}

void DXFImporter::NoteWhatTheLoadLeft(long objectsAdded) {
  if (!drawing) return;
  for (const toolkit::Drawing::PassedOverKind& kind : drawing->passedOver)
    if (kind.count > 0) notice.Leave(LeftOutReason::kUnread, kind.name, kind.count);
  if (drawing->passedOverOthers > 0) notice.Leave(LeftOutReason::kUnread, "others", drawing->passedOverOthers);
  if (objectsAdded > 0 || stoppedByUser_ || entityCount > 0) return;
  // Nothing in model space: a drawing laid out in paper space only is told so.
  toolkit::Handle paper{};
  if (!toolkit::FindBlockHeaderByName(drawing, "*PAPER_SPACE", &paper)) return;
  const toolkit::i32 count = toolkit::CountBlockEntities(drawing, paper);
  if (count > 0) notice.OnlyPaperSpace(count);
}

VLUser3DObject* DXFImporter::ImportEntity(const DXMatrix& transform) {
  // A value of the file that is no number was read as 0: the entity is not what the file meant.
  if (header->flags & toolkit::kEntityUnreadableNumber) throw PointRefused{};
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
      if (!IsPartOfAnother(header->type)) notice.Leave(LeftOutReason::kKind, KindName(header->type));
      return nullptr;
    }
  }
}

// ---- Phases ----

std::int16_t DXFImporter::FindPhaseForLayer(const toolkit::Handle& layer) {
  VLIndexedCluster* phases = gCurrentPhases;
  if (!phases) return gCurrentPhase;
  const std::uint64_t value = toolkit::HandleValue(layer);
  if (const auto known = layerPhases_.find(value); known != layerPhases_.end()) return known->second;
  const std::int16_t firstKey = phases->GetNumItems() > 0 ? std::int16_t(phases->KeyAt(1)) : gCurrentPhase;
  toolkit::LayerRecord record{};
  if (!toolkit::FindLayerByHandle(drawing, layer, &record)) return firstKey;
  record.name[sizeof record.name - 1] = 0;
  // The document's phases by name, made once: a drawing of many layers would otherwise walk
  // every phase for each layer. The first phase of a name is the one found.
  if (!phaseKeysMade_) {
    PhaseRecord phase;
    for (long i = phases->GetNumItems(); i >= 1; --i) {
      phases->GetItem(&phase, i);
      phaseKeys_[std::string(reinterpret_cast<const char*>(phase.name + 1), phase.name[0])] =
          std::int16_t(phases->KeyAt(i));
    }
    phaseKeysMade_ = true;
  }
  std::int16_t key = firstKey;
  // The keys given here run on from the largest, as NewKey gives them, without its walk.
  if (nextPhaseKey_ == 0) nextPhaseKey_ = phases->NewKey();
  if (const auto named = phaseKeys_.find(record.name); named != phaseKeys_.end()) {
    key = named->second;
  } else if (const std::int32_t made = nextPhaseKey_; made > kLastPhaseKey) {
    // Objects carry 16-bit phase numbers: past them a layer's objects go to the first phase, and
    // the notice says how many layers did.
    ++layersOnFirstPhase_;
  } else {
    ++nextPhaseKey_;
    PhaseRecord phase;
    phase.visible = phase.selectable = 1;
    const std::size_t length = std::strlen(record.name);
    phase.name[0] = static_cast<unsigned char>(length);
    std::memcpy(phase.name + 1, record.name, length);
    phases->Append(&phase, made);
    key = std::int16_t(made);
    phaseKeys_.emplace(record.name, key);
  }
  layerPhases_.emplace(value, key);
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
  // What the native reader takes is what the model may hold: a coordinate that is not finite or
  // lies beyond its bound makes the entity's object none.
  if (vltext::RefuseCoordinates(out)) throw PointRefused{};
}

bool DXFImporter::NextEntity(toolkit::StorageList* list) {
  if (stop_) return false;
  if (list != modelSpace && ++blockEntitiesRead_ > blockEntityLimit) {
    NoteReadError(kBlockEntityLimitReason);
    stop_ = true;
    return false;
  }
  if (toolkit::GetNextEntity(list, header, data) == 0) return false;
  // Inside an entity too (a block's many entities, a polyline's many vertices) a stop is seen.
  // It is looked for once a record was read, so that a stop that comes when everything has been
  // read (while the last object is made) is not told as an import cut short.
  return StillGoing();
}

// ---- Making objects ----

bool DXFImporter::Admit(long vertices, long edges, long faces) {
  if (stop_) return false;
  if (vertices > kMaxCapacity || edges > kMaxCapacity || faces > kMaxCapacity || vertices < 0 || edges < 0 ||
      faces < 0) {
    vlcore::NoteRefusal("an entity needs more than 32767 vertices, edges or faces");
    if (attempt_) attempt_->size = true;
    return false;
  }
  if (objectsMade_ >= objectLimit || verticesMade_ + vertices > vertexLimit) {
    NoteReadError(objectsMade_ >= objectLimit ? kObjectLimitReason : kVertexLimitReason);
    stop_ = true;
    return false;
  }
  ++objectsMade_;
  verticesMade_ += vertices;
  return true;
}

// Once admitted, an object that cannot be made is memory that ran out, never an entity left out.
VLPolyline* DXFImporter::NewPolyline(long vertices, long edges, long faces) {
  if (!Admit(vertices, edges, faces)) return nullptr;
  VLPolyline* made = MakePolyline(SInt16(vertices), SInt16(vertices), SInt16(edges), SInt16(faces));
  ThrowIfNoMemory(made);
  return made;
}

CPolyhedron* DXFImporter::NewSolid(long vertices, long edges, long faces) {
  if (!Admit(vertices, edges, faces)) return nullptr;
  CPolyhedron* made = NewPolyhedron(SInt16(vertices), SInt16(vertices), SInt16(edges), SInt16(faces));
  ThrowIfNoMemory(made);
  return made;
}

CGroup* DXFImporter::NewGroup() {
  if (!Admit(0, 0, 0)) return nullptr;
  auto* made = new (std::nothrow) CGroup;
  ThrowIfNoMemory(made);
  return made;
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
