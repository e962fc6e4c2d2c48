// What a drawing import tells besides its objects, and what it refuses: entities left out by
// kind and reason, values that are no numbers, points beyond what a model holds, a drawing laid
// out in paper space, imports past the bounds of one import (which add nothing), and a stop
// asked for inside one entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DXFImporter.h"
#include "ImportNotice.h"
#include "ImportTestSupport.h"
#include "PhaseRecord.h"
#include "Refusal.h"
#include "VLIndexedCluster.h"

namespace {

using exchangetest::Block;
using exchangetest::DrawingFile;
using exchangetest::Dxf;
using exchangetest::ImportDrawing;
using exchangetest::Imported;
using exchangetest::Insert;

// A LINE whose start x is the text given, as a file would hold it.
Dxf LineWithX(const std::string& x) {
  Dxf line;
  line.E("LINE").G(10, x).R(20, 0).R(30, 0).P(11, 1, 1);
  return line;
}

TEST(ImportNotice, ValuesThatAreNoNumbersOrPointsTooFarOutLeaveTheirEntityOut) {
  struct Case {
    const char* what;
    Dxf entity;
  };
  Dxf bulge;
  bulge.E("POLYLINE").I(66, 1).I(70, 0).E("VERTEX").P(10, 0, 0).G(42, "nan").E("VERTEX").P(10, 1, 0).E("SEQEND");
  const std::vector<Case> cases = {
      {"nan", LineWithX("nan")},
      {"an infinity", LineWithX("-inf")},
      {"beyond the largest double", LineWithX("1e400")},
      {"a hexadecimal float", LineWithX("0x1p1023")},
      {"an exponent without digits", LineWithX("1e")},
      {"two signs", LineWithX("--1")},
      {"nothing", LineWithX("")},
      {"a point beyond what a model holds", Dxf().E("LINE").P(10, 1e300, -1e300, 1e300).P(11, 0, 0)},
      {"a circle of radius nan", Dxf().E("CIRCLE").P(10, 0, 0).G(40, "nan")},
      {"a bulge of nan", bulge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    // A good line after the bad entity comes in as usual.
    const Imported imported = ImportDrawing(folder, DrawingFile(Dxf().Add(c.entity).E("LINE").P(10, 0, 0).P(11, 2, 0)));
    EXPECT_FALSE(imported.readError) << imported.reason;
    ASSERT_EQ(imported.objects.size(), 1u);
    EXPECT_NEAR(Imported::Points(imported.objects[0].get())[1].x, 2.0, 1e-12);
    EXPECT_EQ(imported.notice.LeftOutCount(), 1);
    // A plain 2D POLYLINE is read as a lightweight one.
    const std::string kind = std::strcmp(c.what, "a circle of radius nan") == 0 ? "CIRCLE"
                             : std::strcmp(c.what, "a bulge of nan") == 0     ? "LWPOLYLINE"
                                                                              : "LINE";
    EXPECT_EQ(imported.notice.Count(LeftOutReason::kNumber, kind), 1);
  }
  // Small numbers are numbers: 1e-400 is read as 0.
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  const Imported tiny = ImportDrawing(folder, DrawingFile(LineWithX("1e-400")));
  EXPECT_EQ(tiny.objects.size(), 1u);
  EXPECT_EQ(tiny.notice.LeftOutCount(), 0);
}

TEST(ImportNotice, KindsTheImportDoesNotBringInAreCountedOnce) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  Dxf entities;
  entities.E("TEXT").P(10, 0, 0).R(40, 1).G(1, "a").E("TEXT").P(10, 0, 0).R(40, 1).G(1, "b");
  entities.E("POINT").P(10, 0, 0).E("SOLID").P(10, 0, 0).P(11, 1, 0).P(12, 0, 1).P(13, 1, 1);
  entities.E("LINE").P(10, 0, 0).P(11, 1, 0);
  const Imported imported = ImportDrawing(folder, DrawingFile(entities));
  EXPECT_EQ(imported.objects.size(), 1u);
  EXPECT_EQ(imported.notice.Count(LeftOutReason::kKind, "TEXT"), 2);
  EXPECT_EQ(imported.notice.Count(LeftOutReason::kKind, "POINT"), 1);
  EXPECT_EQ(imported.notice.Count(LeftOutReason::kKind, "SOLID"), 1);
  EXPECT_EQ(imported.notice.LeftOutCount(), 4);
  const auto [first, second] = imported.notice.Texts("/some/folder/plan.dxf");
  EXPECT_EQ(first, "\xD2plan.dxf\xD3 was imported. 4 entities were left out:");
  EXPECT_EQ(second, "1 POINT, 1 SOLID, 2 TEXT (not brought in by the import).");
}

TEST(ImportNotice, ADrawingLaidOutInPaperSpaceIsToldSo) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  Dxf paper;
  paper.E("LINE").I(67, 1).P(10, 0, 0).P(11, 1, 0).E("CIRCLE").I(67, 1).P(10, 0, 0).R(40, 1);
  const Imported imported = ImportDrawing(folder, DrawingFile(paper));
  EXPECT_TRUE(imported.objects.empty());
  const std::string first = imported.notice.Texts("plan.dxf").first;
  EXPECT_EQ(first, "\xD2plan.dxf\xD3 brought nothing into the model: its 2 entities are in paper space, which is not "
                   "imported.");
}

TEST(ImportNotice, LayersPastTheLastPhaseNumberGoToTheFirstPhaseAndAreCounted) {
  vltest::TempFolder folder;
  // Phase numbers 1 and 32,765 taken: two layers find a number of their own, the other three go
  // to the first phase, as does the layer of its name (which is no layer past the numbers).
  VLIndexedCluster phases(long(sizeof(PhaseRecord)));
  for (const auto& [name, key] : {std::pair<std::string, std::int32_t>{"SITE", 1}, {"Late", 32765}}) {
    PhaseRecord record;
    record.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(record.name + 1, name.data(), name.size());
    phases.Append(&record, key);
  }
  VLIndexedCluster* saved = gCurrentPhases;
  gCurrentPhases = &phases;
  Dxf entities;
  const std::vector<std::string> layers{"A", "B", "C", "D", "E", "SITE"};
  for (const std::string& layer : layers) entities.E("LINE", layer).P(10, 0, 0).P(11, 1, 0);
  entities.E("LINE", "E").P(10, 0, 1).P(11, 1, 1);
  const Imported imported = ImportDrawing(folder, DrawingFile(entities, Dxf(), layers));
  gCurrentPhases = saved;
  ASSERT_EQ(imported.objects.size(), 7u);
  std::vector<std::int32_t> keys;
  for (const auto& object : imported.objects) keys.push_back(object->phase);
  EXPECT_EQ(keys, (std::vector<std::int32_t>{32766, 32767, 1, 1, 1, 1, 1}));
  EXPECT_EQ(phases.GetNumItems(), 4);
  EXPECT_EQ(imported.notice.LayersOnFirstPhaseCount(), 3);
  const auto [first, second] = imported.notice.Texts("plan.dxf");
  EXPECT_EQ(first, "\xD2plan.dxf\xD3 was imported. The entities of 3 layers went to the first phase, \xD2SITE\xD3: a "
                   "document has no more than 32,767 phases.");
  EXPECT_EQ(second, "");

  // A long phase name is cut, and the sentence comes before the kinds left out.
  ImportNotice notice;
  notice.LayersOnFirstPhase(7234, std::string(80, 'P'), 32767);
  notice.Leave(LeftOutReason::kKind, "TEXT", 2);
  EXPECT_EQ(notice.Texts("plan.dxf").first,
            "\xD2plan.dxf\xD3 was imported. The entities of 7,234 layers went to the first phase, \xD2" +
                std::string(31, 'P') + "\xC9\xD3: a document has no more than 32,767 phases. 2 entities were left out:");
}

TEST(ImportNotice, ABlockThatInsertsItselfLeavesThatInsertOutAndTheRestComesIn) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  const Dxf loop = Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0).Add(Insert("LOOP", 1, 1));
  const Imported imported = ImportDrawing(folder, DrawingFile(Insert("LOOP", 0, 0), Block("LOOP", loop)));
  EXPECT_FALSE(imported.readError);
  EXPECT_EQ(imported.objects.size(), 1u);
  EXPECT_EQ(imported.notice.Count(LeftOutReason::kBlock, "INSERT"), 1);
}

TEST(ImportNotice, APolyfaceFaceThatNamesAVertexTwiceMakesNoEdgeToItself) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  Dxf mesh;
  mesh.E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 64).I(71, 3).I(72, 1);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}})
    mesh.E("VERTEX").P(10, x, y).I(70, 192);
  // 1 2 2 3: a triangle written with a fourth index.
  mesh.E("VERTEX").P(10, 0, 0).I(70, 128).I(71, 1).I(72, 2).I(73, 2).I(74, 3);
  mesh.E("SEQEND");
  const Imported imported = ImportDrawing(folder, DrawingFile(mesh));
  ASSERT_EQ(imported.objects.size(), 1u);
  VLUser3DObject* solid = imported.objects[0].get();
  solid->SetArrayPointers();
  EXPECT_EQ(solid->faceCount, 1);
  EXPECT_EQ(solid->edgeCount, 3);
  for (SInt16 e = 0; e < solid->edgeCount; ++e) EXPECT_NE(solid->edges[e].a, solid->edges[e].b) << "edge " << e;
}

TEST(ImportNotice, AnImportPastItsBoundsAddsNothingAndSaysWhichBound) {
  struct Case {
    const char* what;
    exchangetest::ImportSettings settings;
    const char* message;
  };
  // Each level inserts the next twice: 2^16 lines asked of a small file.
  Dxf blocks;
  for (int level = 0; level < 16; ++level) {
    const std::string next = "L" + std::to_string(level + 1);
    blocks.Add(Block("L" + std::to_string(level), Dxf().Add(Insert(next, 0, 0)).Add(Insert(next, 1, 0))));
  }
  blocks.Add(Block("L16", Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0)));
  std::vector<Case> cases(3);
  cases[0] = {"objects", {}, "\xD2" "drawing.dxf\xD3: The drawing makes more than 2,000 objects, the most one import "
                             "makes. Nothing was imported."};
  cases[0].settings.objectLimit = 2000;
  cases[1] = {"vertices", {}, "\xD2" "drawing.dxf\xD3: The drawing makes more than 3,000 vertices, the most one import "
                              "makes. Nothing was imported."};
  cases[1].settings.vertexLimit = 3000;
  cases[2] = {"block entities", {}, "\xD2" "drawing.dxf\xD3: Its blocks hold more than 5,000 entities over all their "
                                    "insertions, the most one import reads. Nothing was imported."};
  cases[2].settings.blockEntityLimit = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    const long phases = gCurrentPhases->GetNumItems();
    const Dxf entities = Dxf().E("LINE", "NEW").P(10, 0, 0).P(11, 1, 0).Add(Insert("L0", 0, 0));
    const Imported imported = ImportDrawing(folder, DrawingFile(entities, blocks, {"NEW"}), c.settings);
    EXPECT_TRUE(imported.readError);
    // The line before the INSERT went again with everything else, and so did its layer's phase.
    EXPECT_TRUE(imported.objects.empty());
    EXPECT_EQ(gCurrentPhases->GetNumItems(), phases);
    EXPECT_EQ(imported.message, c.message);
  }
}

// ---- A stop inside one entity ----

int gCalls = 0;
int gStopAt = 0;
std::int16_t StopAtCall(float) { return std::int16_t(++gCalls < gStopAt); }
// Stops at the second report of the layer stage's share of the load (8 percent): a report from
// inside the stage.
std::int16_t StopInsideTheLayers(float fraction) {
  if (fraction == 0.08f) ++gCalls;
  return std::int16_t(gCalls < 2);
}

struct StopAfter {
  explicit StopAfter(int calls) {
    gCalls = 0;
    gStopAt = calls;
    gImportProgress = StopAtCall;
  }
  ~StopAfter() { gImportProgress = nullptr; }
};

TEST(ImportNotice, AStopIsSeenInsideOneEntity) {
  // A polyline of 20,000 vertices, and an INSERT expanding to 1,000 lines through nested blocks.
  Dxf polyline;
  polyline.E("POLYLINE").I(66, 1).I(70, 8);
  for (int k = 0; k < 20000; ++k) polyline.E("VERTEX").P(10, k, 0).I(70, 32);
  polyline.E("SEQEND");
  Dxf blocks;
  Dxf tens;
  for (int k = 0; k < 10; ++k) tens.E("LINE").P(10, k, 0).P(11, k, 1);
  blocks.Add(Block("B0", tens));
  for (int level = 1; level < 3; ++level) {
    Dxf inserts;
    for (int k = 0; k < 10; ++k) inserts.Add(Insert("B" + std::to_string(level - 1), k * 10, 0));
    blocks.Add(Block("B" + std::to_string(level), inserts));
  }
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a long polyline", DrawingFile(polyline)},
      {"a deep insert", DrawingFile(Insert("B2", 0, 0), blocks)},
  };
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    Imported imported;
    {
      // The load reports a few times; the stop comes while the one entity is read.
      const StopAfter stop(200);
      imported = ImportDrawing(folder, file);
    }
    EXPECT_EQ(gCalls, 200);
    EXPECT_TRUE(imported.objects.empty());
    EXPECT_TRUE(imported.notice.WasStopped());
    EXPECT_EQ(imported.notice.LeftOutCount(), 0);
  }
}

// A refused file's reason is the reader's noted refusal, else the caller's fallback, written as a
// sentence whichever it is.
TEST(ImportNotice, TheRefusalReasonIsOneSentence) {
  const struct {
    const char* noted;
    const char* fallback;
    const char* sentence;
  } kCases[] = {
      {"", "the file is not a drawing Velmora reads", "The file is not a drawing Velmora reads."},
      {"a count is larger than the file", "the file is not a drawing Velmora reads", "A count is larger than the file."},
      {"", "the disk is full.", "The disk is full."},  // a stop of its own is not doubled
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    vlcore::ClearRefusal();
    if (*c.noted) vlcore::NoteRefusal(c.noted);
    EXPECT_EQ(RefusalSentence(c.fallback), c.sentence) << c.noted << " / " << c.fallback;
  }
  vlcore::ClearRefusal();
}

TEST(ImportNotice, AStopWhileTheTablesLoadEndsTheLoad) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  std::vector<std::string> layers;
  for (int k = 0; k < 5000; ++k) layers.push_back("L" + std::to_string(k));
  const std::string path =
      folder.Write("layers.dxf", DrawingFile(Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0), Dxf(), layers));
  // The table stage reports every 1,024 records, at the stage's share of the load.
  bool thrown = false;
  {
    const StopAfter stop(0);
    gImportProgress = StopInsideTheLayers;
    try {
      DXFImporter importer(path.c_str());
    } catch (long) {
      thrown = true;
    }
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(gCalls, 2);
  EXPECT_TRUE(DXFImporter::LoadWasStopped());
  // Without a stop the same file loads.
  DXFImporter importer(path.c_str());
  EXPECT_FALSE(DXFImporter::LoadWasStopped());
}

}  // namespace
