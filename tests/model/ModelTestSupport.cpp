/*
 * Builds small solid bodies for model tests and puts substitutes in place of the globals the model
 * code consults. A body comes about in two ways: vertices and face loops are stored straight into
 * an object, or a text record is composed and parsed by the object's own reader. Both derive the
 * edges from the face loops. The substitutes swap a global in their constructor and put the saved
 * value back, or clear it, in their destructor, so nested ones must end in reverse order. A test
 * listener also watches the projection store and reports its findings once the tests are over.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DrawingPlane.h"
#include "Memory.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "ProjectionStore.h"
#include "TempFolder.h"

namespace modeltest {

namespace {

// Edges from the face loops, each shared edge once.
std::vector<EdgeRecord> EdgesOf(const std::vector<std::vector<SInt16>>& faces) {
  std::vector<EdgeRecord> edges;
  for (const auto& loop : faces) {
    for (std::size_t k = 0; k < loop.size(); ++k) {
      // The modulo closes the loop: the last vertex is joined to the first.
      const SInt16 a = loop[k], b = loop[(k + 1) % loop.size()];
      bool known = false;
      // Both directions count as the same edge, because neighbouring faces may run along it in
      // opposite senses. The flat rectangle shows this: loop 3 2 1 0 gives four edges, and loop 0
      // 1 2 3 then adds none.
      for (const EdgeRecord& e : edges) known = known || (e.a == a && e.b == b) || (e.a == b && e.b == a);
      if (!known) edges.push_back(EdgeRecord{a, b});
    }
  }
  return edges;
}

}  // namespace

// Vertices, edges and loops are copied into the object's own storage. Counts and vertex indices
// are held as SInt16, so a body must stay within 32767 of each.
void SetGeometry(VLUser3DObject* object, const std::vector<Vector3d>& vertices,
                 const std::vector<std::vector<SInt16>>& faces, bool withEdges) {
  const std::vector<EdgeRecord> edges = withEdges ? EdgesOf(faces) : std::vector<EdgeRecord>{};
  object->AllocateStorage(SInt16(vertices.size()), SInt16(vertices.size()), SInt16(edges.size()),
                          SInt16(faces.size()));
  object->SetArrayPointers();
  for (std::size_t i = 0; i < vertices.size(); ++i) object->vertices[i] = vertices[i];
  for (std::size_t i = 0; i < edges.size(); ++i) object->edges[i] = edges[i];
  object->vertexCount = SInt16(vertices.size());
  object->edgeCount = SInt16(edges.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    Handle loop = PortAllocHandle(Size(faces[i].size() * sizeof(SInt16)));
    for (std::size_t k = 0; k < faces[i].size(); ++k) reinterpret_cast<SInt16*>(*loop)[k] = faces[i][k];
    // The array pointers are fetched again after the loop's handle is allocated and before faces
    // is written through, so the write doesn't rely on pointers taken before that allocation.
    object->SetArrayPointers();
    object->faces[i].loop = loop;
    object->faces[i].loopCount = SInt16(faces[i].size());
  }
  object->faceCount = SInt16(faces.size());
  // Comes last because the planes are computed from the finished body: vertices, loops and counts
  // must be in place.
  object->CalcFacePlanes();
}

// The outline must run counterclockwise seen from above, which makes the loops below clockwise
// from outside; its z values are ignored. Vertices 0 to n-1 form the bottom at z 0 and n to 2n-1
// the top at z 1. With n = 4, the last side (i = 3, j = 0) is 3 7 4 0.
void MakePrism(VLUser3DObject* object, const std::vector<Vector3d>& outline) {
  const SInt16 n = SInt16(outline.size());
  std::vector<Vector3d> vertices;
  for (const Vector3d& p : outline) vertices.push_back(Vector3d{p.x, p.y, 0});
  for (const Vector3d& p : outline) vertices.push_back(Vector3d{p.x, p.y, 1});
  std::vector<std::vector<SInt16>> faces;
  for (SInt16 i = 0; i < n; ++i) {
    const SInt16 j = SInt16((i + 1) % n);
    // Clockwise seen from outside the side: bottom i, top i, top j, bottom j.
    faces.push_back({i, SInt16(n + i), SInt16(n + j), j});
  }
  std::vector<SInt16> top, bottom;
  for (SInt16 i = n - 1; i >= 0; --i) top.push_back(SInt16(n + i));  // clockwise from above
  for (SInt16 i = 0; i < n; ++i) bottom.push_back(i);                 // clockwise from below
  faces.push_back(top);
  faces.push_back(bottom);
  SetGeometry(object, vertices, faces);
}

void MakeBlock(VLUser3DObject* object) {
  MakePrism(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
}

void MakeLExtrusion(VLUser3DObject* object) {
  MakePrism(object, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
}

// Two faces over the same four vertices, wound oppositely, give a sheet without thickness that has
// a face towards either side.
void MakeFlatRectangle(VLUser3DObject* object) {
  SetGeometry(object, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{3, 2, 1, 0}, {0, 1, 2, 3}});
}

std::vector<Vector3d> Vertices(VLUser3DObject* object) {
  object->SetArrayPointers();
  return std::vector<Vector3d>(object->vertices, object->vertices + object->vertexCount);
}

Vector3d VertexAt(VLUser3DObject* object, SInt16 vertex) {
  object->SetArrayPointers();
  return object->vertices[vertex];
}

void ExpectNear(const Vector3d& actual, const Vector3d& expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Gives screen points that can be worked out by hand, 100 units to one model unit with y not
// flipped: vertex (2, 1, z) lands on (200, 100, 0). They are written after BuildViewCache so that
// these values are the ones that stay.
void ProjectAsPlan(VLUser3DObject* object) {
  object->BuildViewCache();
  for (SInt16 i = 0; i < object->vertexCount; ++i)
    object->screenPoints[i] = Vector3d{object->vertices[i].x * 100, object->vertices[i].y * 100, 0};
}

std::vector<SInt16> Loop(VLUser3DObject* object, SInt16 face) {
  object->SetArrayPointers();
  const FaceRecord& record = object->faces[face];
  const SInt16* entries = LoopEntries(record);
  return std::vector<SInt16>(entries, entries + record.loopCount);
}

Vector3d Normal(VLUser3DObject* object, SInt16 face) {
  Vector3d n;
  object->GetFaceNormal(face, &n);
  return n;
}

}  // namespace modeltest

namespace modeltest {

std::string WriteBody(VLUser3DObject* object, double factor) {
  return WrittenText([&](std::FILE* file) { object->WriteText(file, factor); });
}

// The callback must leave the stream open, since it is read back here afterwards. An empty result
// also comes back when no temporary file could be opened.
std::string WrittenText(const std::function<void(std::FILE*)>& write) {
  FilePtr file(std::tmpfile());
  if (!file) return {};
  write(file.get());
  std::string text;
  // Rewinding flushes what was written and allows the switch from writing to reading on the same
  // stream.
  std::rewind(file.get());
  // The character is kept as an int so that a byte of 255 isn't mistaken for EOF.
  for (int c; (c = std::fgetc(file.get())) != EOF;) text.push_back(char(c));
  return text;
}

namespace {

// State behind a failing stream: the bytes it will still accept, and the caller's string that
// collects them. The string isn't owned and must outlive the stream.
struct FailingCookie {
  std::size_t room;
  std::string* taken;
};

ssize_t WriteUntilFull(void* cookie, const char* bytes, std::size_t size) {
  auto* sink = static_cast<FailingCookie*>(cookie);
  if (sink->room == 0) return -1;
  // A block larger than the remaining room is accepted in part: with room 5 and size 8, the first
  // 5 bytes are kept, 5 is returned and room falls to 0.
  const std::size_t taken = std::min(size, sink->room);
  sink->room -= taken;
  sink->taken->append(bytes, taken);
  return ssize_t(taken);
}

// The stream owns its cookie, so closing frees it. Closing itself reports success; the failure
// comes from writing alone.
int CloseFailing(void* cookie) {
  delete static_cast<FailingCookie*>(cookie);
  return 0;
}

}  // namespace

FilePtr FileFailingAfter(std::size_t room, std::string* taken) {
  cookie_io_functions_t io{};
  io.write = WriteUntilFull;
  io.close = CloseFailing;
  FilePtr file(fopencookie(new FailingCookie{room, taken}, "w", io));
  // Without buffering, bytes reach the callback during the write call itself, so the failure shows
  // up there rather than at a later flush or close.
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

FilePtr FileWithText(const std::string& text) {
  FilePtr file(std::tmpfile());
  if (!file) return file;
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::rewind(file.get());
  return file;
}

}  // namespace modeltest

namespace modeltest {

// Composes the text that ReadInto hands to the object's reader. The label numVerts occurs both for
// the whole body and again before each face's loop.
std::string BodyRecord(const std::vector<Vector3d>& vertices, const std::vector<std::vector<SInt16>>& faces) {
  std::ostringstream text;
  // Seventeen significant digits let a double survive the trip through text unchanged.
  text.precision(17);
  text << "Phase: 1\nMat: 0\nName:\nColor: 0 0 0\nnumVerts: " << vertices.size() << "\n";
  for (const Vector3d& p : vertices) text << p.x << " " << p.y << " " << p.z << " 1\n";
  const std::vector<EdgeRecord> edges = EdgesOf(faces);
  text << "numEdges: " << edges.size() << "\n";
  for (const EdgeRecord& e : edges) text << e.a << " " << e.b << "\n";
  text << "numFaces: " << faces.size() << "\n";
  for (const auto& loop : faces) {
    text << "numVerts: " << loop.size() << "\n";
    for (SInt16 v : loop) text << v << "\n";
  }
  return text.str();
}

// A failed read is recorded as a non-fatal failure, so the object is still returned and the test
// goes on.
ObjectPtr ReadObject(const std::string& record) {
  ObjectPtr object = NewObject();
  ReadInto(object.get(), record);
  return object;
}

void ReadInto(VLUser3DObject* object, const std::string& record) {
  std::istringstream in(record);
  object->ReadText(in, 1.0, '\n');
  EXPECT_FALSE(in.fail()) << record;
}

// Unlike MakePrism, this takes an outline running clockwise seen from above, as BoxRecord supplies
// it. With bottom below top, the loops then come out clockwise from outside.
std::string PrismRecord(const std::vector<Vector3d>& outline, double bottom, double top) {
  const SInt16 n = SInt16(outline.size());
  std::vector<Vector3d> vertices;
  for (const Vector3d& p : outline) vertices.push_back(Vector3d{p.x, p.y, bottom});
  for (const Vector3d& p : outline) vertices.push_back(Vector3d{p.x, p.y, top});
  std::vector<std::vector<SInt16>> faces;
  for (SInt16 i = 0; i < n; ++i) {
    const SInt16 j = SInt16((i + 1) % n);
    faces.push_back({i, j, SInt16(n + j), SInt16(n + i)});
  }
  std::vector<SInt16> cap, back;
  for (SInt16 k = 0; k < n; ++k) {
    cap.push_back(SInt16(n + k));
    // Walks the bottom backwards starting at vertex 1, so that it is clockwise from below. For n =
    // 4 the cap is 4 5 6 7 and the back is 1 0 3 2.
    back.push_back(SInt16((n + 1 - k) % n));
  }
  faces.push_back(cap);
  faces.push_back(back);
  return BodyRecord(vertices, faces);
}

std::string BoxRecord(Vector3d lo, Vector3d hi) {
  return PrismRecord({{lo.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}, {hi.x, lo.y, 0}}, lo.z, hi.z);
}

void NoticeRecorder::ProviderChanged(CCollaborator*, long reason, void* info) {
  Notice notice;
  notice.reason = reason;
  // The info pointer is read as an object record just for reasons from kInfoMoved to kInfoResized.
  // The record is copied, so a test can inspect it after the call.
  if (info && reason >= kInfoMoved && reason <= kInfoResized) {
    notice.hasRecord = true;
    notice.record = *static_cast<const ObjectInfoRecord*>(info);
  }
  heard.push_back(notice);
}

PaletteStandIn::PaletteStandIn() : saved_(gObjectInfoBox) { gObjectInfoBox = this; }

PaletteStandIn::~PaletteStandIn() { gObjectInfoBox = saved_; }

void PaletteStandIn::ShowMultipleSelection() {
  LetGoOfShownObject();
  ++multipleSelections;
}

// The deselection is entered directly among the heard notices, without a record, so tests find it
// in sequence with those that arrive through ProviderChanged.
void PaletteStandIn::ShowNothingSelected() {
  LetGoOfShownObject();
  Notice notice;
  notice.reason = kInfoDeselected;
  heard.push_back(notice);
}

void PaletteStandIn::LetGoOfShownObject() {
  // Counts calls, including those made while nothing is shown.
  ++lettingGo;
  // An object destroyed while shown took its links with it.
  if (shown_ && HasProvider(shown_)) {
    // The link is held at both ends, so both are undone.
    DetachFromProvider(shown_);
    shown_->DetachFromProvider(this);
  }
  shown_ = nullptr;
}

// Every notice is recorded first, and only kInfoShowMe changes what is shown. Showing A, then B,
// lets go of A; showing B again leaves its links and the lettingGo count alone.
void PaletteStandIn::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  NoticeRecorder::ProviderChanged(provider, reason, info);
  if (reason != kInfoShowMe) return;
  // As the palette: another object shown lets go of the one before.
  if (shown_ != provider) LetGoOfShownObject();
  shown_ = provider;
}

bool PaletteStandIn::LinkedWith(const VLUser3DObject* object) const {
  return HasProvider(object) && object->HasProvider(this);
}

ObjectListStandIn::ObjectListStandIn(std::initializer_list<VLUser3DObject*> objects)
    : list_(VLArray::kPointerSize), saved_(gCurrentObjectList) {
  for (VLUser3DObject* object : objects) list_.AppendPointer(object);
  gCurrentObjectList = &list_;
}

ObjectListStandIn::~ObjectListStandIn() { gCurrentObjectList = saved_; }

SelectionList::SelectionList() : list_(VLArray::kPointerSize), saved_(gCurrentSelection) { gCurrentSelection = &list_; }

SelectionList::~SelectionList() { gCurrentSelection = saved_; }

std::vector<VLUser3DObject*> SelectionList::Objects() const {
  std::vector<VLUser3DObject*> objects;
  // Items are numbered from 1, so the last index equals the count.
  for (long i = 1; i <= list_.GetNumItems(); ++i) objects.push_back(static_cast<VLUser3DObject*>(list_.PointerAt(i)));
  return objects;
}

ShownPhase::ShownPhase(const std::string& name) : phases_(long(sizeof(PhaseRecord))), saved_(gCurrentPhases) {
  PhaseRecord shown{1, 1, {}};
  // The name is stored with its length in the first byte and the characters after it, hence the
  // cut at 255. "Plan" becomes 4, P, l, a, n.
  shown.name[0] = static_cast<unsigned char>(std::min<std::size_t>(name.size(), 255));
  std::copy_n(name.begin(), shown.name[0], shown.name + 1);
  phases_.Append(&shown, 1);
  gCurrentPhases = &phases_;
}

ShownPhase::~ShownPhase() { gCurrentPhases = saved_; }

DrawingRoles::DrawingRoles(SInt16 x, SInt16 y, SInt16 z) : saved_{gAxisX, gAxisY, gAxisZ} {
  gAxisX = x;
  gAxisY = y;
  gAxisZ = z;
}

DrawingRoles::~DrawingRoles() {
  gAxisX = saved_[0];
  gAxisY = saved_[1];
  gAxisZ = saved_[2];
}

namespace {

// The conversion functions ignore the plane they are passed and find their matrices through this
// pointer, which must be set while they are installed.
WorkingPlaneStandIn* gStandIn = nullptr;

void StandInToPlane(CWorkingPlaneTool*, const Vector3d* in, Vector3d* out) {
  TransformPoint4x4(in, &gStandIn->toPlane, out);
}

void StandInToWorld(CWorkingPlaneTool*, const Vector3d* in, Vector3d* out) {
  TransformPoint4x4(in, &gStandIn->toWorld, out);
}

}  // namespace

// Only one may exist at a time: the destructor clears the plane globals instead of restoring
// earlier values.
WorkingPlaneStandIn::WorkingPlaneStandIn(Vector3d origin, Vector3d x, Vector3d y, Vector3d z) {
  FrameMatrices(&x, &y, &z, &origin, &toPlane, &toWorld);
  gStandIn = this;
  // The plane object itself is never looked at: the conversions stand in for it.
  gWorkingPlane = reinterpret_cast<CWorkingPlaneTool*>(this);
  gWorkingPlaneOn = 1;
  SetWorkingPlaneConversions(StandInToPlane, StandInToWorld);
}

WorkingPlaneStandIn::~WorkingPlaneStandIn() {
  SetWorkingPlaneConversions(nullptr, nullptr);
  gWorkingPlaneOn = 0;
  gWorkingPlane = nullptr;
  gStandIn = nullptr;
}

}  // namespace modeltest

namespace {

// Every program that builds models with these watches the store of kept projections through each
// of its tests: a block given back wrongly, or a pool left with nothing kept, fails the program
// with the names of the tests that did it.
struct ProjectionStoreWatch : testing::EmptyTestEventListener {
  // Findings are gathered as text under the test's full name, and the report turns them into a
  // failure later.
  void OnTestEnd(const testing::TestInfo& test) override {
    const std::size_t faults = vlmodel::TakeProjectionStoreFaults();
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    if (faults > 0) found += name + ": " + std::to_string(faults) + " block(s) given back wrongly\n";
    if (vlmodel::ProjectionBlockBytes() == 0 && vlmodel::ProjectionPoolCount() > 0)
      found += name + ": a pool stays with no projection kept\n";
  }
  std::string found;
};

struct ProjectionStoreReport : testing::Environment {
  explicit ProjectionStoreReport(const ProjectionStoreWatch* watch) : watch(watch) {}
  // Runs after the last test, when found is complete; an empty string means nothing was noted.
  void TearDown() override { EXPECT_EQ(watch->found, "") << "the store of kept projections"; }
  const ProjectionStoreWatch* watch;
};

// Both are owned by GoogleTest from here on.
[[maybe_unused]] const bool gProjectionStoreWatched = [] {
  auto* watch = new ProjectionStoreWatch;
  testing::UnitTest::GetInstance()->listeners().Append(watch);
  testing::AddGlobalTestEnvironment(new ProjectionStoreReport(watch));
  return true;
}();

}  // namespace
