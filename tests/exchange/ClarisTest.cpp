// Claris CAD drawings: the file the translator writes for a model seen along a view (every byte
// it sets, its resources, its frame and line records), that file read back, drawings built by hand
// for each record kind the reader converts or leaves, and damaged files refused before anything
// is made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "CGroup.h"
#include "CImportExportClaris.h"
#include "ClarisFormat.h"
#include "DETException.h"
#include "FileRefusals.h"
#include "FileTypes.h"
#include "Memory.h"
#include "ModelTestSupport.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "Refusal.h"
#include "RenameSteps.h"
#include "Resources.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "VLPolyline.h"
#include "VLViewTransform.h"

namespace {

using modeltest::ObjectPtr;
constexpr SInt32 K = 18 * 65536;

// Little-endian values of a byte string.
SInt32 Long(const std::string& bytes, std::size_t at) {
  UInt32 v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= UInt32(UInt8(bytes.at(at + i))) << (8 * i);
  return SInt32(v);
}
UInt16 Word(const std::string& bytes, std::size_t at) {
  return UInt16(UInt8(bytes.at(at)) | UInt8(bytes.at(at + 1)) << 8);
}

// The resources of a file's sidecar, by type, id 256.
std::string ResourceOf(const std::string& path, ResType type) {
  const SInt16 ref = PortOpenResFilePath(path.c_str(), kResPermRead);
  if (ref == -1) return {};
  Handle h = PortGetResourceHere(type, 256);
  std::string bytes = h ? std::string(reinterpret_cast<const char*>(*h), std::size_t(PortHandleSize(h))) : std::string();
  PortCloseResFile(ref);
  return bytes;
}

// An object of the phase shown, with the vertices and one edge chain through them.
ObjectPtr Chain(const std::vector<Vector3d>& points) {
  ObjectPtr object = modeltest::NewObject();
  const SInt16 n = SInt16(points.size());
  object->AllocateStorage(n, n, SInt16(n - 1), 0);
  for (SInt16 i = 0; i < n; ++i) object->vertices[i] = points[std::size_t(i)];
  object->vertexCount = n;
  for (SInt16 i = 0; i + 1 < n; ++i) object->edges[i] = EdgeRecord{i, SInt16(i + 1)};
  object->edgeCount = SInt16(n - 1);
  object->SetPhase(1);
  return object;
}

class ClarisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlres::InstallApplicationResources();
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& request,
                                           vlui::StandardDialogAnswer* answer) {
      kinds.push_back(request.kind);
      answer->chosen = !chosenPath.empty();
      answer->path = chosenPath;
      return true;
    });
    // The plan: x to the right, y down, as the pane shows it.
    view.planeNormal = Vector3d{0, 0, 1};
    view.upVector = Vector3d{0, -1, 0};
    view.viewKind = 1;
    // New objects go into the shown phase.
    gCurrentPhase = 1;
  }
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    gCurrentPhase = savedPhase;
  }

  // Writes the objects (the first two as the section and working planes) to the chosen file.
  void Write(std::initializer_list<VLUser3DObject*> objects, std::size_t largestFile = claris::kMaxFileSize) {
    modeltest::ObjectListStandIn list(objects);
    Owned<CImportExportClaris> translator(new CImportExportClaris);
    translator->Init();
    translator->largestFile = largestFile;
    translator->viewTransform = &view;
    translator->refreshView = [this] { ++refreshes; };
    translator->WriteFile();
  }
  // Reads the chosen file into an empty object list; the objects made, owned by the test.
  std::vector<ObjectPtr> Read(std::int32_t* code = nullptr, long vertexLimit = kImportVertexLimit,
                              std::size_t largestFile = claris::kMaxFileSize) {
    VLArray list(VLArray::kPointerSize);
    VLArray* saved = gCurrentObjectList;
    gCurrentObjectList = &list;
    try {
      Owned<CImportExportClaris> translator(new CImportExportClaris);
      translator->Init();
      translator->vertexLimit = vertexLimit;
      translator->largestFile = largestFile;
      translator->Import();
    } catch (const DETException& failure) {
      if (!code) throw;
      *code = failure.GetCode();
    }
    gCurrentObjectList = saved;
    std::vector<ObjectPtr> made;
    for (long i = 1; i <= list.GetNumItems(); ++i) made.emplace_back(static_cast<VLUser3DObject*>(list.PointerAt(i)));
    return made;
  }

  modeltest::ShownPhase phase;
  modeltest::SelectionList selection;
  vltest::TempFolder folder;
  VLViewTransform view;
  std::string chosenPath;
  std::vector<std::string> kinds;
  int refreshes = 0;
  SInt16 savedPhase = gCurrentPhase;
};

// ---- Writing ----

TEST_F(ClarisTest, AnEmptyModelGivesTheTwoUnitFrameAndTheWholeFixedLayout) {
  ObjectPtr section = Chain({{0, 0, 0}, {5, 0, 0}}), working = Chain({{0, 0, 0}, {0, 5, 0}});
  section->Hide();
  working->Hide();
  chosenPath = folder.Path("empty.cad");
  Write({section.get(), working.get()});
  const std::string data = vltest::TempFolder::Read(chosenPath);
  ASSERT_EQ(data.size(), 1468u);
  EXPECT_EQ(kinds, std::vector<std::string>{"putfile"});
  // The file header's type and the document header's frame, counts and sizes.
  EXPECT_EQ(UInt32(Long(data, 0)), FourCC("CAD2"));
  const std::size_t doc = 260;
  for (std::size_t at : {doc + 88, doc + 128}) {
    EXPECT_EQ(Long(data, at), 0);
    EXPECT_EQ(Long(data, at + 4), 0);
    EXPECT_EQ(Long(data, at + 8), 2 * K);
    EXPECT_EQ(Long(data, at + 12), 2 * K);
  }
  EXPECT_EQ(Word(data, doc + 2), 1);
  EXPECT_EQ(Long(data, doc + 208), 276);
  EXPECT_EQ(Long(data, doc + 220), 12);
  // The layer record: no objects.
  EXPECT_EQ(Long(data, 1032 + 8), 0);
  EXPECT_EQ(Long(data, 1032 + 120), 0);
  EXPECT_EQ(data.substr(1160, 8), std::string("\x07Layer#1"));

  // The resources, with W and H at their four places.
  const std::string rset = ResourceOf(chosenPath, FourCC("Rset"));
  ASSERT_EQ(rset.size(), 144u);
  for (std::size_t entry = 0; entry < 144; entry += 24) {
    EXPECT_EQ(Long(rset, entry), 0x4000);
    EXPECT_EQ(Long(rset, entry + 4), 0x10000);
    EXPECT_EQ(Word(rset, entry + 8), 0x0003);
    EXPECT_EQ(Word(rset, entry + 10), 0x0103);
    EXPECT_EQ(Word(rset, entry + 20), 8);
    EXPECT_EQ(Word(rset, entry + 22), 1);
  }
  EXPECT_EQ(ResourceOf(chosenPath, FourCC("Pset")).size(), 48u);
  const std::string dinf = ResourceOf(chosenPath, FourCC("Dinf"));
  ASSERT_EQ(dinf.size(), 92u);
  for (std::size_t at : {56u, 60u, 84u, 88u}) EXPECT_EQ(Long(dinf, at), 2 * K) << at;
  OSType type = 0, creator = 0;
  vlfiles::GetTypeAndCreator(chosenPath, &type, &creator);
  EXPECT_EQ(type, FourCC("CAD2"));
  EXPECT_EQ(creator, FourCC("CCAD"));

  // One model written twice gives the same bytes; only the file and its sidecar are left.
  Write({section.get(), working.get()});
  EXPECT_EQ(vltest::TempFolder::Read(chosenPath), data);
  EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), (std::vector<std::string>{"._empty.cad", "empty.cad"}));
  EXPECT_EQ(refreshes, 2);
}

TEST_F(ClarisTest, EveryShownEdgeBecomesALineRecordOfItsProjectedEnds) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {0, 3, 0}});
  section->Hide();
  // Drawn right to left at y 2; an edge standing on end; one left to right and downward.
  ObjectPtr back = Chain({{4, 2, 0}, {1, 2, 0}}), upright = Chain({{3, 3, 0}, {3, 3, 5}});
  ObjectPtr slope = Chain({{1, 4, 0}, {2, 1, 0}});
  chosenPath = folder.Path("lines.cad");
  Write({section.get(), working.get(), back.get(), upright.get(), slope.get()});
  const std::string data = vltest::TempFolder::Read(chosenPath);
  // Union of the projected bounds (1, 1)-(4, 4): dx = dy = 0; frame (0, 0, 5 K, 5 K).
  EXPECT_EQ(Long(data, 260 + 96), 5 * K);
  ASSERT_EQ(data.size(), 1468u + 3 * 32);
  EXPECT_EQ(Long(data, 1032 + 8), 3);
  EXPECT_EQ(Long(data, 1032 + 120), 96);
  const struct {
    SInt32 top, left, bottom, right;
    UInt16 flags;
  } expected[] = {
      {0, 0, 3 * K, 0, 2},          // the shown working plane, from (0, 0) down to (0, 3)
      {2 * K, K, 2 * K, 4 * K, 0x22},  // right to left: its ends exchanged
      {K, K, 4 * K, 2 * K, 0x42},      // upward on the page: y exchanged
  };
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t at = 1468 + 32 * k;
    EXPECT_EQ(Long(data, at), expected[k].top) << k;
    EXPECT_EQ(Long(data, at + 4), expected[k].left) << k;
    EXPECT_EQ(Long(data, at + 8), expected[k].bottom) << k;
    EXPECT_EQ(Long(data, at + 12), expected[k].right) << k;
    EXPECT_EQ(Word(data, at + 16), expected[k].flags) << k;
    EXPECT_EQ(Word(data, at + 20), 0x4002) << k;
  }
  // Every object was marked changed for the next drawing.
  EXPECT_TRUE(back->changed && upright->changed && working->changed);

  // Read back: one open two-point polyline a record, at the projected ends shifted by (dx, dy).
  const std::vector<ObjectPtr> made = Read();
  ASSERT_EQ(made.size(), 3u);
  const std::vector<std::vector<Vector3d>> lines = {
      {{0, 0, 0}, {0, 3, 0}}, {{4, 2, 0}, {1, 2, 0}}, {{1, 4, 0}, {2, 1, 0}}};
  for (std::size_t k = 0; k < 3; ++k) {
    auto* polyline = dynamic_cast<VLPolyline*>(made[k].get());
    ASSERT_NE(polyline, nullptr);
    EXPECT_FALSE(polyline->closed);
    EXPECT_EQ(polyline->edgeCount, 1);
    EXPECT_TRUE(polyline->selected);
    const std::vector<Vector3d> points = modeltest::Vertices(polyline);
    ASSERT_EQ(points.size(), 2u);
    for (int e = 0; e < 2; ++e) modeltest::ExpectNear(points[e], lines[k][e], 1e-9, "line " + std::to_string(k));
  }
}

TEST_F(ClarisTest, AGroupOfMoreLinesThanSixteenBitsCountIsWrittenWhole) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {1, 0, 0}});
  section->Hide();
  working->Hide();
  // Two members of 16,500 lines each: 33,000 in the group.
  VLArray members(VLArray::kPointerSize);
  for (int m = 0; m < 2; ++m) {
    std::vector<Vector3d> zigzag;
    for (int i = 0; i <= 16500; ++i) zigzag.push_back({double(i % 2) + m, double(i) / 100.0, 0});
    members.AppendPointer(Chain(zigzag).release());
  }
  std::unique_ptr<CGroup, modeltest::ObjectDeleter> group(new CGroup);
  group->MakeFromObjects(&members);
  group->SetPhase(1);
  chosenPath = folder.Path("many.cad");
  Write({section.get(), working.get(), group.get()});
  const std::string data = vltest::TempFolder::Read(chosenPath);
  EXPECT_EQ(Long(data, 1032 + 8), 33000);
  EXPECT_EQ(Long(data, 1032 + 120), 33000 * 32);
  ASSERT_EQ(data.size(), 1468u + 33000u * 32u);
  // Its own import takes it back.
  std::int32_t code = 0;
  EXPECT_EQ(Read(&code).size(), 33000u);
  EXPECT_EQ(code, 0);
}

TEST_F(ClarisTest, ANewFileTakesItsPermissionsFromTheUmask) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {1, 0, 0}});
  struct Umask {
    mode_t saved = ::umask(022);
    ~Umask() { ::umask(saved); }
  } mask;
  chosenPath = folder.Path("shared.cad");
  Write({section.get(), working.get()});
  struct stat st {};
  ASSERT_EQ(::stat(chosenPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ClarisTest, AModelBeyondTheFixedPointRangeIsRefusedAndTheOldFileKept) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {1, 0, 0}});
  section->Hide();
  working->Hide();
  ObjectPtr wide = Chain({{0, 0, 0}, {1900, 0, 0}});
  chosenPath = folder.Path("wide.cad");
  folder.Write("wide.cad", "old contents");
  std::int32_t code = 0;
  try {
    Write({section.get(), working.get(), wide.get()});
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingClarisFile);
  EXPECT_EQ(vltest::TempFolder::Read(chosenPath), "old contents");
  EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), std::vector<std::string>{"wide.cad"});
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(wide->changed);
}

// An export whose file would be larger than the import reads is refused before it replaces
// anything, the old file kept byte for byte; one right at that bound is written and read back.
TEST_F(ClarisTest, AnExportLargerThanTheImportReadsIsRefusedAndTheOldFileKept) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {1, 0, 0}});
  section->Hide();
  working->Hide();
  ObjectPtr drawn = Chain({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  chosenPath = folder.Path("plan.cad");
  Write({section.get(), working.get(), drawn.get()});
  const std::string written = vltest::TempFolder::Read(chosenPath);
  ASSERT_FALSE(written.empty());
  Write({section.get(), working.get(), drawn.get()}, written.size());
  EXPECT_EQ(vltest::TempFolder::Read(chosenPath), written);
  std::int32_t code = 0;
  EXPECT_EQ(Read(&code, kImportVertexLimit, written.size()).size(), 2u);
  EXPECT_EQ(code, 0);
  // The same file one byte past the bound.
  try {
    Write({section.get(), working.get(), drawn.get()}, written.size() - 1);
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingClarisFile);
  EXPECT_EQ(vltest::TempFolder::Read(chosenPath), written);
  code = 0;

  ObjectPtr more = Chain({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  try {
    Write({section.get(), working.get(), more.get()}, written.size());
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingClarisFile);
  EXPECT_NE(gErrorMessage.Std().find("\xD2plan.cad\xD3: The file would be larger than 256 MB"), std::string::npos)
      << gErrorMessage.Std();
  EXPECT_EQ(vltest::TempFolder::Read(chosenPath), written);
  EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), (std::vector<std::string>{"._plan.cad", "plan.cad"}));
}

TEST_F(ClarisTest, AFileThatCannotTakeItsPlaceLeavesNothingBehind) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {1, 0, 0}});
  // A folder where the file is to go: the finished file cannot be renamed over it.
  chosenPath = folder.Path("taken.cad");
  ASSERT_TRUE(std::filesystem::create_directory(chosenPath));
  std::int32_t code = 0;
  try {
    Write({section.get(), working.get()});
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingClarisFile);
  EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), std::vector<std::string>{"taken.cad"});
  EXPECT_TRUE(std::filesystem::is_empty(chosenPath));
}

// The export's resources take their place before the file: when the folder turns read-only
// right at the file's rename, the old resources cannot be put back. The refusal says which name
// is not as it was and where the old resources are kept.
TEST_F(ClarisTest, ResourcesThatCannotBePutBackAreToldWithWhereTheOldOnesAre) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {1, 0, 0}});
  chosenPath = folder.Path("plan.cad");
  folder.Write("plan.cad", "old plan");
  folder.Write("._plan.cad", "old resources");
  std::int32_t code = 0;
  {
    const vltest::RenameSteps readOnly(vltest::RenameSteps::RefusedFrom("plan.cad"));
    try {
      Write({section.get(), working.get()});
    } catch (const DETException& failure) {
      code = failure.GetCode();
    }
  }
  EXPECT_EQ(code, kDEErrorErrorWritingClarisFile);
  EXPECT_EQ(gErrorMessage.Std().rfind("\xD2plan.cad\xD3: \xD2._plan.cad\xD3 could not be put back as it was; the old one is "
                                      "kept as \xD2._plan.cad.old\xD3. ", 0),
            0u)
      << gErrorMessage.Std();
  EXPECT_EQ(vltest::TempFolder::Read(chosenPath), "old plan");
  EXPECT_EQ(vltest::TempFolder::Read(folder.Path("._plan.cad.old")), "old resources");

  // A later export of a file of that name elsewhere, refused for a reason of its own (its folder
  // gone), tells its own writing only.
  chosenPath = folder.Path("gone/plan.cad");
  code = 0;
  try {
    Write({section.get(), working.get()});
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingClarisFile);
  EXPECT_EQ(gErrorMessage.Std().find("put back"), std::string::npos) << gErrorMessage.Std();
  EXPECT_NE(gErrorMessage.Std().find("gone"), std::string::npos) << gErrorMessage.Std();
}

TEST_F(ClarisTest, CancellingEitherDialogWritesAndReadsNothing) {
  ObjectPtr section = Chain({{0, 0, 0}, {1, 0, 0}}), working = Chain({{0, 0, 0}, {1, 0, 0}});
  Write({section.get(), working.get()});
  EXPECT_TRUE(Read().empty());
  EXPECT_EQ(kinds, (std::vector<std::string>{"putfile", "getfile"}));
  EXPECT_TRUE(vltest::TempFolder::Names(folder.Root().string()).empty());
}

// ---- Reading drawings built by hand ----

// A drawing of one layer: its object records, a data block, and the scale resource.
struct Drawing {
  std::vector<std::string> records;
  std::string dataBlock;
  bool withResources = true;
  bool withScale = true;
  SInt32 scaleA = 0x4000, scaleB = 0x10000;
  UInt16 subUnitWord = 0x0003, unitWord = 0x0103;
  // Changes to the document header or the layer record after they are laid out.
  std::function<void(std::string& doc, std::string& layer)> damage;

  static std::string Record(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right, UInt16 flags, SInt32 entry = 0) {
    vlcore::ByteWriter out(vlcore::ByteOrder::kLittleEndian);
    for (SInt32 v : {top, left, bottom, right}) out.U32(UInt32(v));
    out.U16(flags);
    out.U16(1);
    out.U16(0x4002);
    out.U16(0);
    out.U32(UInt32(entry));
    out.U32(0);
    return std::string(out.bytes().begin(), out.bytes().end());
  }

  std::string Save(const vltest::TempFolder& folder, const std::string& leaf) const {
    vlcore::ByteWriter doc(vlcore::ByteOrder::kLittleEndian);
    doc.Zeros(244);
    doc.Put16At(2, 1);
    doc.Put32At(220, UInt32(dataBlock.size()));
    vlcore::ByteWriter layer(vlcore::ByteOrder::kLittleEndian);
    layer.Zeros(128);
    layer.Put32At(8, UInt32(records.size()));
    layer.Put32At(120, UInt32(32 * records.size()));
    std::string docBytes(doc.bytes().begin(), doc.bytes().end()), layerBytes(layer.bytes().begin(), layer.bytes().end());
    if (damage) damage(docBytes, layerBytes);
    std::string data(260, '\0');
    data += docBytes + layerBytes + dataBlock;
    for (const std::string& r : records) data += r;
    const std::string path = folder.Write(leaf, data);
    if (withResources) {
      PortCreateResFilePath(path.c_str());
      const SInt16 ref = PortOpenResFilePath(path.c_str(), kResPermReadWrite);
      if (withScale) {
        vlcore::ByteWriter rset(vlcore::ByteOrder::kLittleEndian);
        rset.U32(UInt32(scaleA));
        rset.U32(UInt32(scaleB));
        rset.U16(subUnitWord);
        rset.U16(unitWord);
        PortAddResource(PortHandleFromBytes(rset.bytes().data(), Size(rset.size())), FourCC("Rset"), 256, nullptr);
      } else {
        PortAddResource(PortHandleFromBytes("x", 1), FourCC("Pset"), 256, nullptr);
      }
      PortCloseResFile(ref);
    }
    return path;
  }
};

// The data block of one polygon of n points at (10 + i, 20 + 2 i) points, with the long header
// or the short one: the area offset, the index entry, then the point record.
std::string PolygonBlock(int n, bool longHeader) {
  vlcore::ByteWriter out(vlcore::ByteOrder::kLittleEndian);
  out.U32(8);  // the point records start after the index
  out.U32(0);  // entry 0 (at offset 4): the record at the area's start
  const long overhead = longHeader ? 48 : 20, header = longHeader ? 40 : 12;
  out.U32(0);
  out.U32(UInt32(overhead + 8 * n));
  out.Zeros(std::size_t(header - 8));
  for (int i = 0; i < n; ++i) {
    out.U32(UInt32((20 + 2 * i) * 65536 + 0x8000));  // v, with a fraction that is dropped
    out.U32(UInt32((10 + i) * 65536));               // h
  }
  out.Zeros(8);
  return std::string(out.bytes().begin(), out.bytes().end());
}

TEST_F(ClarisTest, EachRecordKindMakesItsOutlineOrNothing) {
  // s = (1.0 / 0.25) / 72 = 1 / 18: 18 points a unit.
  const SInt32 P = 65536;
  Drawing drawing;
  drawing.dataBlock = PolygonBlock(11, false);
  drawing.records = {
      Drawing::Record(18 * P, 36 * P, 54 * P, 90 * P, 2 | 0x20),   // a line from (right, top) to (left, bottom)
      Drawing::Record(0, 0, 18 * P, 18 * P, 2 | 0x200),            // skipped
      Drawing::Record(0, 0, 18 * P, 36 * P, 3),                    // a rectangle
      Drawing::Record(0, 0, 18 * P, 18 * P, 5),                    // types 5, 6, 7, 1: nothing
      Drawing::Record(0, 0, 18 * P, 18 * P, 6),
      Drawing::Record(0, 0, 18 * P, 18 * P, 7),
      Drawing::Record(0, 0, 18 * P, 18 * P, 1),
      Drawing::Record(18 * P, 36 * P, 0, 0, 8 | 0x20),             // a polygon without point data
      Drawing::Record(18 * P, 36 * P, 0, 0, 8 | 0x4000 | 0x20, 4),  // closed, 11 points from the entry at 4
      Drawing::Record(0, 0, 0, 0, 8 | 0x4000, 400),                // an entry outside the block
  };
  chosenPath = drawing.Save(folder, "kinds.cad");
  const std::vector<ObjectPtr> made = Read();
  ASSERT_EQ(made.size(), 3u);
  const std::vector<Vector3d> line = modeltest::Vertices(made[0].get());
  ASSERT_EQ(line.size(), 2u);
  modeltest::ExpectNear(line[0], {5, 1, 0}, 1e-12);
  modeltest::ExpectNear(line[1], {2, 3, 0}, 1e-12);
  auto* rectangle = dynamic_cast<VLPolyline*>(made[1].get());
  ASSERT_NE(rectangle, nullptr);
  EXPECT_TRUE(rectangle->closed);
  EXPECT_EQ(rectangle->edgeCount, 4);
  modeltest::ExpectNear(modeltest::VertexAt(rectangle, 2), {2, 1, 0}, 1e-12);
  auto* polygon = dynamic_cast<VLPolyline*>(made[2].get());
  ASSERT_NE(polygon, nullptr);
  EXPECT_TRUE(polygon->closed);
  ASSERT_EQ(polygon->vertexCount, 11);
  EXPECT_GT(polygon->vertexCapacity, 10);
  // Origin (36, 18) points, each point's integer part added: point 10 at h 20, v 40.
  modeltest::ExpectNear(modeltest::VertexAt(polygon, 10), {(20.0 + 36) / 18, (40.0 + 18) / 18, 0}, 1e-12);
  for (const ObjectPtr& object : made) EXPECT_TRUE(object->selected);
}

TEST_F(ClarisTest, APolygonOfTenPointsFitsTheNewOutlineAndTheLongHeaderIsFollowed) {
  for (const bool longHeader : {false, true}) {
    Drawing drawing;
    drawing.dataBlock = PolygonBlock(10, longHeader);
    drawing.records = {Drawing::Record(0, 0, 0, 0, UInt16(8 | 0x4000 | (longHeader ? 0x8000 : 0)), 4)};
    chosenPath = drawing.Save(folder, longHeader ? "long.cad" : "short.cad");
    const std::vector<ObjectPtr> made = Read();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->vertexCount, 10);
    EXPECT_EQ(made[0]->vertexCapacity, 10);
    EXPECT_FALSE(dynamic_cast<VLPolyline*>(made[0].get())->closed);
    modeltest::ExpectNear(modeltest::VertexAt(made[0].get(), 0), {10.0 / 18, 20.0 / 18, 0}, 1e-12);
  }
}

TEST_F(ClarisTest, TheUnitAndSubUnitCodesOfTheScaleResourceScaleEveryLength) {
  const struct {
    UInt16 subUnitWord, unitWord;
    double unitsPerInch;  // model units for 72 points at the ratio 4
  } cases[] = {
      {0x0003, 0x0103, 4.0},                       // the writer's: unit 1, sub-unit 0
      {0x0103, 0x0003, 4.0 * 0.08333333333333333 * 2.54},  // unit 0, sub-unit 1
      {0x0203, 0x0203, 4.0 * 5280.0 * 25.4},       // unit 2, sub-unit 2
      {0x0F03, 0x0F03, 4.0},                       // codes without a factor of their own
  };
  for (const auto& c : cases) {
    Drawing drawing;
    drawing.subUnitWord = c.subUnitWord;
    drawing.unitWord = c.unitWord;
    drawing.records = {Drawing::Record(0, 0, 0, 72 * 65536, 2)};
    chosenPath = drawing.Save(folder, "units-" + std::to_string(c.subUnitWord) + "-" + std::to_string(c.unitWord) + ".cad");
    const std::vector<ObjectPtr> made = Read();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(modeltest::VertexAt(made[0].get(), 1).x, c.unitsPerInch, 1e-9 * c.unitsPerInch) << c.unitWord;
  }
}

TEST_F(ClarisTest, RecordsNamingOnePointListAreBoundedAndARefusedFileAddsNothing) {
  // Each polygon record names the same point list: many vertices from a few bytes.
  Drawing drawing;
  drawing.dataBlock = PolygonBlock(100, false);
  drawing.records.push_back(Drawing::Record(0, 0, 18 * 65536, 18 * 65536, 2));
  for (int k = 0; k < 30; ++k) drawing.records.push_back(Drawing::Record(0, 0, 0, 0, 8 | 0x4000, 4));
  chosenPath = drawing.Save(folder, "named.cad");
  EXPECT_EQ(Read(nullptr, 3002).size(), 31u);
  std::int32_t code = 0;
  EXPECT_TRUE(Read(&code, 2500).empty());
  EXPECT_EQ(code, kDEErrorErrorReadingClarisFile);
  EXPECT_EQ(gErrorMessage.Std(), "\xD2named.cad\xD3: The file makes more than 2,500 vertices, the most one import "
                                 "makes. Nothing was imported.");
}

// A file that cannot be read at all is told why, not for the resources it lacks.
TEST_F(ClarisTest, AFileThatCannotBeReadIsRefusedNamingItAndWhy) {
  std::filesystem::create_directory(folder.Path("folder.cad"));
  const struct {
    std::string path;
    const char* sentence;
  } cases[] = {
      {"/proc/self/mem", "\xD2mem\xD3: An input or output error occurred."},
      {folder.Path("folder.cad"), "\xD2" "folder.cad\xD3: It is a folder, not a file."},
      {"/proc/self/environ", "\xD2" "environ\xD3: The file has no resource part."},
  };
  for (const auto& c : cases) {
    chosenPath = c.path;
    std::int32_t code = 0;
    EXPECT_TRUE(Read(&code).empty()) << c.path;
    EXPECT_EQ(code, kDEErrorErrorReadingClarisFile) << c.path;
    EXPECT_EQ(gErrorMessage.Std(), c.sentence);
  }
}

TEST_F(ClarisTest, AFileWhoseResourcesOrSizesCannotBeRightIsRefusedWithNothingMade) {
  const SInt32 P = 65536;
  const struct {
    const char* what;
    std::function<void(Drawing&)> change;
  } cases[] = {
      {"no resource part", [](Drawing& d) { d.withResources = false; }},
      {"no scale resource", [](Drawing& d) { d.withScale = false; }},
      {"a zero scale ratio", [](Drawing& d) { d.scaleA = 0; }},
      {"more records than the layer data",
       [](Drawing& d) { d.damage = [](std::string&, std::string& layer) { layer[8] = 9; }; }},
      {"layer data past the end",
       [](Drawing& d) { d.damage = [](std::string&, std::string& layer) { layer[121] = 0x7F; }; }},
      {"a negative section count",
       [](Drawing& d) { d.damage = [](std::string& doc, std::string&) { doc[5] = char(0x80); }; }},
      {"sections past the end",
       [](Drawing& d) { d.damage = [](std::string& doc, std::string&) { doc[4] = 0x7F; }; }},
      {"layer records past the end",
       [](Drawing& d) { d.damage = [](std::string& doc, std::string&) { doc[3] = 0x40; }; }},
      {"a data block past the end",
       [](Drawing& d) { d.damage = [](std::string& doc, std::string&) { doc[222] = 0x10; }; }},
  };
  for (const auto& c : cases) {
    Drawing drawing;
    drawing.records = {Drawing::Record(0, 0, 18 * P, 18 * P, 2)};
    c.change(drawing);
    chosenPath = drawing.Save(folder, "damaged.cad");
    std::int32_t code = 0;
    vlcore::ClearRefusal();
    EXPECT_TRUE(Read(&code).empty()) << c.what;
    EXPECT_EQ(code, kDEErrorErrorReadingClarisFile) << c.what;
    EXPECT_STRNE(vlcore::LastRefusal(), "") << c.what;
    // Named, with the reason as a sentence of its own, as every refused file is told.
    const std::string reason = AsSentence(vlcore::LastRefusal());
    EXPECT_EQ(gErrorMessage.Std(), "\xD2" "damaged.cad\xD3: " + reason) << c.what;
    std::filesystem::remove(chosenPath);
    std::filesystem::remove(folder.Path("._damaged.cad"));
  }
}

}  // namespace
