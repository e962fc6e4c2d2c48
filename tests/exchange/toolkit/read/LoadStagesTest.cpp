// Whole loads through a scripted slot table: the order of the stages and their progress, what a
// failing stage leaves, the defaults the table stages add, and how entities are stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTestSupport.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "EntityLoader.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "ObjectMap.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "Refusal.h"
#include "RegionWriter.h"
#include "ScriptedReader.h"
#include "TableLoadStages.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::ScriptedReader;

namespace {

using toolkittest::TableNames;

// Heads of the three kinds of file the tests load.
constexpr const char* kR12Dxf = "  0\nSECTION\n  1\nAC1009\n  0\nEOF\n";
// The stage-failure test compares a case's head with this constant by address, not by text, so a
// case must use the constant itself and not a copy of its string.
constexpr const char* kR13Dxf = "  0\nSECTION\n  1\nAC1012\n  0\nEOF\n";
// Here the version opens the file, which makes it a DWG; in the two DXF heads it stands further
// in, as a group's value.
constexpr const char* kR12Dwg = "AC1009 SECTION and more";

// The progress callback is a plain function and cannot carry a list of its own, so the percentages
// go into this global. It keeps its contents between tests, and a test that reads it clears it
// first.
std::vector<i16> gProgress;
void Record(i16 percent) { gProgress.push_back(percent); }

// A file whose head makes it a DXF (or DWG) file of the version given; its contents are served
// by the script.
std::string HeadFile(const std::string& head) {
  // The process number keeps test processes running side by side apart. Within one process the
  // path is the same for each Load, so two of them must not exist at once. The ending is .dxf even
  // for a DWG head, because the kind is taken from the contents.
  const std::string path = (std::filesystem::temp_directory_path() / ("vl_load_" + std::to_string(::getpid()) + ".dxf")).string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the load opens the file.
  std::ofstream(path, std::ios::binary) << head;
  return path;
}

// One load from its input file to its cleanup. The order of the members matters: the toolkit is
// made first and destroyed last, so the destructor can still close the drawing. The context keeps
// pointers into the script, so a Load must stay where it was built; a test that has to hand one on
// holds it by pointer.
struct Load {
  toolkittest::StartedToolkit toolkit;
  ScriptedReader script;
  std::string path;
  Drawing* drawing = nullptr;
  // The number of live toolkit blocks just before the file is opened. After a failed load the
  // count has to be back at this value.
  long liveBefore = 0;

  explicit Load(const std::string& head = kR12Dxf) : path(HeadFile(head)) {
    // Both readers are the same scripted table. The head still decides which path the loader
    // takes, but the records come from the script either way.
    gToolkitContext->dxfReader = &script.table;
    gToolkitContext->dwgReader = &script.table;
    ResetContextNames();
  }
  ~Load() {
    if (drawing) CloseDrawing(drawing);
    std::filesystem::remove(path);
  }
  // The script has to be filled before this call. Run it once per Load: a second call would
  // overwrite the drawing that the destructor is to close.
  Drawing* Run() {
    liveBefore = ToolkitLiveBlocks();
    drawing = OpenDrawing(path.c_str(), 1);
    return drawing;
  }
  // Announces counts once the header is read.
  void Announce(AnnouncedCount kind, i32 count) {
    // The hook set so far is wrapped, not replaced, so calls add up and the latest count for a
    // kind wins. A test that assigns onHeader directly has to call the previous hook itself or it
    // loses the counts announced before.
    auto previous = script.onHeader;
    script.onHeader = [previous, kind, count](Drawing* d) {
      if (previous) previous(d);
      d->announced[kind] = count;
    };
  }
};

// Records of files of R13 and later carry their Handles.
std::uint64_t gNextHandle = 0x10000;

// Makes a zeroed record with a name, cut to the field's size if need be, and a Handle of its own.
// The counter is raised before use, so the first Handle is 0x10001, and it is not reset between
// tests.
template <typename Record>
Record Named(const char* name) {
  Record record{};
  std::snprintf(record.name, sizeof record.name, "%s", name);
  record.handle = HandleFromValue(++gNextHandle);
  return record;
}

// The header starts from the toolkit's template and the data is zeroed, so a test sets just the
// fields it is about.
ScriptedReader::Entity MakeEntity(i16 type) {
  ScriptedReader::Entity entity{};
  entity.header = EntityHeaderTemplate();
  entity.header.type = type;
  return entity;
}

// A DXF file of R13 and later: no layout entities, then the BLOCK and ENDBLK of both layouts.
void LayoutBlocksOnly(ScriptedReader& script) {
  for (int i = 0; i < 2; ++i) {
    script.entities.push_back(MakeEntity(kEntityBlock));
    script.entities.push_back(MakeEntity(kEntityEndBlock));
  }
  // The first entity read answers 0 without an error number, which the loader takes as the end of
  // the layout entities. The refused read uses up nothing, so the next one gets the first BLOCK.
  script.FailAt(ScriptedReader::kReadEntity, 1);
}

ScriptedReader::Entity Polyline(i16 flags, double startWidth = 0, double endWidth = 0) {
  ScriptedReader::Entity entity = MakeEntity(kEntityPolyline);
  entity.data.polyline.flags = flags;
  entity.data.polyline.startWidth = startWidth;
  entity.data.polyline.endWidth = endWidth;
  return entity;
}

// The marks for given widths stay 0, so such a vertex leaves the widths to its polyline.
ScriptedReader::Entity Vertex(double x, double y, double bulge = 0) {
  ScriptedReader::Entity entity = MakeEntity(kEntityVertex);
  entity.data.vertex.location[0] = x;
  entity.data.vertex.location[1] = y;
  entity.data.vertex.bulge = bulge;
  return entity;
}

// Collects the types of a whole list in order. The list is rewound first but left at its end, so a
// caller that wants to read the entities has to rewind it again.
std::vector<i16> Types(StorageList* list) {
  std::vector<i16> types;
  EntityHeader header{};
  static EntityData data;
  RewindEntityList(list);
  while (GetNextEntity(list, &header, &data)) types.push_back(header.type);
  return types;
}

TEST(LoadStages, ProgressRunsThroughTheStagesInOrder) {
  Load load;
  load.Announce(kCountBlockHeaders, 1);
  BlockHeader block{};
  std::snprintf(block.name, sizeof block.name, "DOOR");
  load.script.blockHeaders.push_back(block);
  load.script.entities.push_back(MakeEntity(kEntityLine));
  // The block's entities follow its start slot: its BLOCK and ENDBLK.
  gProgress.clear();
  // After the entities the percentages follow the blocks, with fractions dropped: 71 + 25 / 3 is
  // 79, 71 + 50 / 3 is 87 and 71 + 75 / 3 is 96.
  gToolkitContext->loadProgress = Record;
  ASSERT_NE(load.Run(), nullptr) << gToolkitContext->error;
  load.script.entities.clear();
  // One ordinary block and the two layout blocks: 71 + 25 i / 3.
  EXPECT_EQ(gProgress, (std::vector<i16>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 46, 79, 87, 96, 96, 100}));
  EXPECT_EQ(gToolkitContext->error, 0);
  EXPECT_EQ(load.drawing->loading, 0);
  // The line was served before any block was started, so it belongs to model space and is the one
  // entity there.
  EXPECT_EQ(Types(load.drawing->modelSpace), (std::vector<i16>{kEntityLine}));
}

TEST(LoadStages, WithoutACallbackNoProgress) {
  Load quiet;
  gProgress.clear();
  // The loader has to test the callback before each report. If it did not, the load would crash
  // here rather than fail an expectation.
  gToolkitContext->loadProgress = nullptr;
  ASSERT_NE(quiet.Run(), nullptr);
  EXPECT_TRUE(gProgress.empty());
}

TEST(LoadStages, AFailingStageFreesEverything) {
  using S = ScriptedReader;
  // A null head means the R12 DXF. When a slot fails without a number the loader reports the
  // number of its stage; a number that the slot set itself, such as 777, has to survive.
  struct Case {
    const char* name;
    const char* head;
    S::Slot slot;
    i32 error;     // set by the slot; 0 for none
    i32 expected;
  } cases[] = {
      {"linetypes", nullptr, S::kStartLinetypes, 0, kStageLinetypes},
      {"linetype record, precise number", nullptr, S::kReadLinetype, 777, 777},
      {"layers", nullptr, S::kReadLayer, 0, kStageLayers},
      {"classes", kR13Dxf, S::kStartClasses, 0, kStageClasses},
      {"viewports", nullptr, S::kReadVport, 0, kStageViewports},
      {"ucs", nullptr, S::kReadUcs, 0, kStageUcs},
      {"appids", nullptr, S::kReadAppId, 0, kStageAppIds},
      {"views", nullptr, S::kStartViews, 0, kStageViews},
      {"text styles", nullptr, S::kReadTextStyle, 0, kStageTextStyles},
      {"dimension styles", nullptr, S::kReadDimStyle, 0, kStageDimStyles},
      {"block headers", nullptr, S::kReadBlockHeader, 0, kStageBlockHeaders},
      {"layout entities", nullptr, S::kStartLayoutEntities, 0, kStageEntities},
      {"block entities", nullptr, S::kStartBlockEntities, 0, kStageBlockEntities},
      {"objects", kR13Dxf, S::kStartObjects, 0, kStageObjects},
      {"viewport entities (DWG)", kR12Dwg, S::kStartViewportEntities, 0, kStageViewportEntities},
      // A DXF file of R13 names a multiline style that no object has.
      {"multiline style", kR13Dxf, S::kSlotCount, 0, kStageMlineStyleReference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load load(c.head ? c.head : kR12Dxf);
    // Each table is announced with two records, matching the two queued below, so that the stages
    // reach their read slots and the earlier stages have stored something to free.
    for (AnnouncedCount kind : {kCountLinetypes, kCountLayers, kCountVports, kCountUcss, kCountAppIds, kCountViews,
                                kCountTextStyles, kCountDimStyles, kCountBlockHeaders, kCountViewportEntities})
      load.Announce(kind, 2);
    for (int i = 0; i < 2; ++i) {
      load.script.linetypes.push_back(Named<LinetypeRecord>(i ? "DASHED" : "DOT"));
      load.script.layers.push_back(Named<LayerRecord>(i ? "WALLS" : "DOORS"));
      load.script.vports.push_back(Named<VportRecord>("*ACTIVE"));
      load.script.ucss.push_back(Named<UcsRecord>(i ? "U1" : "U2"));
      load.script.appIds.push_back(Named<AppIdRecord>(i ? "APP1" : "APP2"));
      load.script.views.push_back(Named<ViewRecord>(i ? "V1" : "V2"));
      load.script.textStyles.push_back(Named<TextStyleRecord>(i ? "S1" : "S2"));
      load.script.dimStyles.push_back(Named<DimStyleRecord>(i ? "D1" : "D2"));
      BlockHeader block{};
      std::snprintf(block.name, sizeof block.name, i ? "B1" : "B2");
      block.handle = HandleFromValue(++gNextHandle);
      // The R13 DXF case gets no ordinary blocks; its script holds just the BLOCK and ENDBLK pairs
      // of the two layouts.
      if (c.head != kR13Dxf) load.script.blockHeaders.push_back(block);
      load.script.viewportEntities.push_back(ViewportEntityRecord{});
    }
    if (c.head == kR13Dxf) {
      // Hooks run in the order they were added, so this 0 is written over the 2 announced above.
      load.Announce(kCountBlockHeaders, 0);
      LayoutBlocksOnly(load.script);
    } else {
      for (int i = 0; i < 3; ++i) load.script.entities.push_back(MakeEntity(kEntityCircle));
    }
    // Entities of a DWG file without HANDLING get their Handles from the loader.
    load.script.onHeader = [prev = load.script.onHeader](Drawing* d) {
      // The earlier hook can be called without a test because the announcements above have set
      // one. Dropping the call would lose the counts.
      prev(d);
      d->header->handling = 0;
    };
    // kSlotCount is no slot but marks the case in which nothing is made to fail. That load breaks
    // down by itself, on the style name it cannot find.
    if (c.slot != S::kSlotCount) load.script.FailAt(c.slot, 1, c.error);
    EXPECT_EQ(load.Run(), nullptr);
    EXPECT_EQ(gToolkitContext->error, c.expected);
    // A failed load hands back no drawing, so nobody else could free its parts. An equal count
    // shows that the records, the lists and the drawing itself were given back.
    EXPECT_EQ(ToolkitLiveBlocks(), load.liveBefore);
  }
}

// The header references (0x82) and the default objects (0x84) failing for want of memory: every
// allocation after the last entity is refused. The load fails and gives back all it took.
TEST(LoadStages, TheLastStagesFailingFreeEverything) {
  struct Case {
    const char* name;
    const char* head;
    const char* reason;
  } cases[] = {
      // A DXF header whose current layer the LAYER table lacks: the layer is made at 0x82.
      {"header references", kR12Dxf, "the header's current records could not be resolved"},
      // An R12-family DWG file is given its dictionaries and objects at 0x84.
      {"default objects", kR12Dwg, "the default objects could not be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load load(c.head);
    // With a single entity queued, the first entity read serves it and the second finds the end.
    // The hook below relies on that number.
    load.script.entities = {MakeEntity(kEntityCircle)};
    load.script.onHeader = [prev = load.script.onHeader](Drawing* d) {
      // Nothing has been announced in this test, so there may be no earlier hook, and calling an
      // empty one would throw.
      if (prev) prev(d);
      std::strcpy(gToolkitContext->headerNames[kNameCLayer], "PLAN");
    };
    // The entity slot's last call (the end of the entities) is the last read of the load.
    int entityReads = 0;
    i32 stageAtFailure = 0;
    load.script.onRead = [&](Drawing*, ScriptedReader::Slot slot) {
      // Refusal starts at the second entity read, when the tables and the circle are already
      // stored. The allocations that fail are therefore those of the steps after the entities.
      if (slot == ScriptedReader::kReadEntity && ++entityReads == 2) FailToolkitAllocAfter(0, true);
    };
    gToolkitContext->loadProgress = nullptr;
    EXPECT_EQ(load.Run(), nullptr);
    // Allocation is allowed again before anything else uses the toolkit, the Load's own cleanup
    // included.
    FailToolkitAllocAfter(-1);
    stageAtFailure = gToolkitContext->error;
    EXPECT_NE(stageAtFailure, 0);
    // The same shortage sets off both cases, so a nonzero error would not tell them apart. The
    // text of the refusal shows which step gave up.
    EXPECT_STREQ(vlcore::LastRefusal(), c.reason);
    EXPECT_EQ(ToolkitLiveBlocks(), load.liveBefore);
  }
}

TEST(LoadStages, TooManyViewportRecordsAreRefusedUnread) {
  Load load;
  // One record more than the limit. The count alone has to fail the stage, which is why neither
  // the start slot nor the read slot may have been called.
  load.Announce(kCountVports, kMaxVportRecords + 1);
  EXPECT_EQ(load.Run(), nullptr);
  EXPECT_EQ(gToolkitContext->error, kStageViewports);
  EXPECT_EQ(load.script.calls[ScriptedReader::kStartVports], 0);
  EXPECT_EQ(load.script.calls[ScriptedReader::kReadVport], 0);
}

TEST(LoadStages, AHeaderRecordThatCannotBeMadeIs180) {
  Load load;
  // The drawing and its twelve lists, then the header record.
  FailToolkitAllocAfter(13);
  // The first 1 + 12 = 13 allocations succeed and the fourteenth is refused. If a drawing gains or
  // loses a list, the number has to change with it.
  EXPECT_EQ(load.Run(), nullptr);
  FailToolkitAllocAfter(-1);
  EXPECT_EQ(gToolkitContext->error, kErrNoMemoryNewDrawing);
  EXPECT_EQ(ToolkitLiveBlocks(), load.liveBefore);
}

// An R13 DWG file of the test's own: a head, and an object map after it that lists the two
// layout block records (where they lie does not matter: the script reads them).
struct R13DwgLoad : Load {
  // The Handles of the model-space and paper-space block records. The object map and the drawing's
  // two references both use them and have to agree.
  static constexpr std::uint64_t kModel = 0x1F, kPaper = 0x1B;
  static std::string File() {
    std::string file = "AC1012";
    // The padding brings the file to 2100 bytes, so the object map begins at offset 2100, the
    // value the header hook sets as mapOffset. Both record positions, 2010 and 2050, lie inside
    // the padding.
    file.resize(2100, '\0');
    return file + toolkittest::ObjectMapBytes({{kPaper, 2010}, {kModel, 2050}});
  }
  std::vector<i32> blockRecordPositions;

  R13DwgLoad() : Load(File()) {
    script.onHeader = [](Drawing* d) {
      d->objectMap.mapOffset = 2100;
      // The map is built here because the script stands in for the header reading. If building
      // fails, the assertion leaves the hook and the Handles below stay unset.
      ASSERT_EQ(BuildObjectMap(d), 1);
      d->modelSpaceBlock = HandleFromValue(kModel);
      d->paperSpaceBlock = HandleFromValue(kPaper);
      // The seed lies above the Handles set up here: the block records' 0x1F and 0x1B, and the
      // BLOCK Handles, of which the larger is 0x100 + 2050 = 0x902.
      d->header->handseed = HandleFromValue(0x1000);
    };
    // The block reader leaves the record's BLOCK Handle in the drawing: 0x100 + its place.
    script.onRead = [this](Drawing* d, ScriptedReader::Slot slot) {
      if (slot != ScriptedReader::kReadBlockHeader) return;
      // The position is the loader's doing, not the script's: it shows where the loader moved the
      // file before it asked for the record.
      const i32 at = BufferedFileTell(d->file);
      blockRecordPositions.push_back(at);
      d->readingBlockHandles[0] = HandleFromValue(std::uint64_t(0x100 + at));
      BlockHeader layout{};
      std::snprintf(layout.name, sizeof layout.name, "*LAYOUT");
      // The record is queued during the very read that asks for it, so the hook has to run before
      // the script serves the slot.
      script.blockHeaders.push_back(layout);
    };
  }
};

TEST(LoadStages, TableDefaults) {
  {
    // DXF: layer "0", the first of two linetypes of one name, "ACAD" without APPIDs, and a
    // dimension style "STANDARD" on the first text style.
    Load load;
    load.Announce(kCountLayers, 1);
    load.Announce(kCountLinetypes, 2);
    load.Announce(kCountTextStyles, 1);
    load.script.layers.push_back(Named<LayerRecord>("WALLS"));
    // Two records of one name, told apart by their pattern lengths of 1 and 2, show which of them
    // the table keeps.
    LinetypeRecord first = Named<LinetypeRecord>("DASHED"), second = first;
    first.patternLength = 1;
    second.patternLength = 2;
    load.script.linetypes = {first, second};
    load.script.textStyles.push_back(Named<TextStyleRecord>("NOTES"));
    std::strcpy(gToolkitContext->headerNames[kNameDimStyle], "*UNNAMED");
    load.script.onHeader = [prev = load.script.onHeader](Drawing* d) {
      prev(d);
      std::strcpy(gToolkitContext->headerNames[kNameDimStyle], "*UNNAMED");
      // The LAYER table has no layer of this name, so the load has to make one for the header to
      // refer to.
      std::strcpy(gToolkitContext->headerNames[kNameCLayer], "PLAN");
    };
    Drawing* drawing = load.Run();
    ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
    // "0" is put in front of the layers read. "PLAN" comes last because it is made when the
    // header's references are resolved, after the table was read.
    EXPECT_EQ(TableNames<LayerRecord>(drawing, kListLayer), (std::vector<std::string>{"0", "WALLS", "PLAN"}));
    std::vector<std::string> linetypes = TableNames<LinetypeRecord>(drawing, kListLinetype);
    // The name is counted instead of comparing the whole list, so other linetypes in the table do
    // not matter.
    EXPECT_EQ(std::count(linetypes.begin(), linetypes.end(), "DASHED"), 1);
    toolkit::Handle dashed{};
    ASSERT_EQ(FindLinetypeByName(drawing, "DASHED", &dashed), 1);
    LinetypeRecord stored{};
    FindLinetypeByHandle(drawing, dashed, &stored);
    EXPECT_EQ(stored.patternLength, 1);
    EXPECT_EQ(TableNames<AppIdRecord>(drawing, kListAppId), (std::vector<std::string>{"ACAD"}));
    EXPECT_EQ(TableNames<DimStyleRecord>(drawing, kListDimStyle), (std::vector<std::string>{"STANDARD"}));
    DimStyleRecord standard = *RecordOf<DimStyleRecord>(ListFirst(drawing->lists[kListDimStyle]));
    // The style made by the load has to point at a real text style, here "NOTES", the first one in
    // the list.
    EXPECT_EQ(standard.dimtxsty, RecordOf<TextStyleRecord>(ListFirst(drawing->lists[kListStyle]))->handle);
    // "*UNNAMED" matches no dimension style, so the header's reference is null. It does not fall
    // back to the "STANDARD" just made.
    EXPECT_EQ(drawing->header->current.dimStyle, toolkit::Handle{});
    toolkit::Handle plan{};
    ASSERT_EQ(FindLayerByName(drawing, "PLAN", &plan), 1);
    EXPECT_EQ(drawing->header->current.layer, plan);
    // R12 family: the default classes, none read.
    EXPECT_EQ(load.script.calls[ScriptedReader::kReadClass], 0);
    EXPECT_GT(ClassListCount(drawing), 0);
  }
  {
    // DWG: no layer "0" is added.
    Load load(kR12Dwg);
    load.Announce(kCountLayers, 1);
    load.script.layers.push_back(Named<LayerRecord>("WALLS"));
    Drawing* drawing = load.Run();
    ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
    EXPECT_EQ(TableNames<LayerRecord>(drawing, kListLayer), (std::vector<std::string>{"WALLS"}));
  }
  // DWG: "ACAD" when the file announces no APPID entries, of the R12 family and of R13; a file
  // that announces others keeps them alone (only DXF adds "ACAD" beside them).
  for (int announced : {0, 1}) {
    SCOPED_TRACE(announced);
    // Takes the Load by reference, so the same steps serve the plain R12 file and the R13 one
    // derived from it.
    const auto appIds = [announced](Load& load) {
      load.Announce(kCountAppIds, announced);
      if (announced) load.script.appIds.push_back(Named<AppIdRecord>("VELMORA"));
      Drawing* drawing = load.Run();
      // An ASSERT returns without a value, which a function with a result cannot do, so a failed
      // load is noted here and answered with an empty list.
      EXPECT_NE(drawing, nullptr) << gToolkitContext->error;
      return drawing ? TableNames<AppIdRecord>(drawing, kListAppId) : std::vector<std::string>{};
    };
    const std::vector<std::string> expected{announced ? "VELMORA" : "ACAD"};
    {
      // The inner block ends this Load before the R13 one is built. Both write the same temporary
      // path, and the later destructor would otherwise work on the other's file.
      Load r12(kR12Dwg);
      EXPECT_EQ(appIds(r12), expected);
    }
    R13DwgLoad r13;
    EXPECT_EQ(appIds(r13), expected);
  }
}

TEST(LoadStages, DxfClassesAreNumberedInReadingOrder) {
  Load load(kR13Dxf);
  // The second and third names are the ones by which the load finds its proxy classes. Their
  // places in this list decide the numbers expected below.
  const char* names[] = {"ACDBDICTIONARYWDFLT", "DxfZombieEntity", "DxfZombieObject"};
  for (const char* name : names) {
    ClassRecord record{};
    std::snprintf(record.recordName, sizeof record.recordName, "%s", name);
    load.script.classes.push_back(record);
  }
  LayoutBlocksOnly(load.script);
  // The multiline style the header names.
  ScriptedReader::Object style{};
  style.kind = kObjectKindMlineStyle;
  style.head.type = kObjectMlineStyle;
  style.head.handle = HandleFromValue(0x4000);
  std::snprintf(style.data.mlineStyle.name, sizeof style.data.mlineStyle.name, "STANDARD");
  load.script.objects.push_back(style);
  // The hook is simply assigned, because no counts have been announced in this test that it could
  // drop.
  load.script.onHeader = [](Drawing*) { std::strcpy(gToolkitContext->headerNames[kNameCMlStyle], "STANDARD"); };
  Drawing* drawing = load.Run();
  ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
  std::vector<i16> numbers;
  ClassRecord record{};
  // Only the first three classes are collected, so others that the list may hold after them do not
  // disturb the comparison.
  ClassListRewind(drawing);
  while (ClassListNext(drawing, &record) && numbers.size() < 3) numbers.push_back(record.number);
  EXPECT_EQ(numbers, (std::vector<i16>{500, 501, 502}));
  // Numbering starts at 500, so the second class read is 501 and the third 502. The drawing has to
  // remember the numbers given to these names.
  EXPECT_EQ(drawing->proxyEntityClass, 501);
  EXPECT_EQ(drawing->proxyObjectClass, 502);
  EXPECT_EQ(drawing->header->current.mlineStyle, HandleFromValue(0x4000));
}

TEST(LoadStages, AnObjectThatCannotBeReadEndsTheObjects) {
  Load load(kR13Dxf);
  ScriptedReader::Object style{};
  style.kind = kObjectKindMlineStyle;
  style.head.type = kObjectMlineStyle;
  style.head.handle = HandleFromValue(0x4000);
  std::snprintf(style.data.mlineStyle.name, sizeof style.data.mlineStyle.name, "STANDARD");
  ScriptedReader::Object dictionary{};
  dictionary.kind = kObjectKindDictionary;
  dictionary.head.type = kObjectDictionary;
  dictionary.head.handle = HandleFromValue(0x4001);
  // The style stands first because the header refers to it by name and the load would fail without
  // it. The first dictionary is then refused, and the second must not be tried.
  load.script.objects = {style, dictionary, dictionary};
  LayoutBlocksOnly(load.script);
  load.script.FailAt(ScriptedReader::kReadDictionary, 1);
  load.script.onHeader = [](Drawing*) { std::strcpy(gToolkitContext->headerNames[kNameCMlStyle], "STANDARD"); };
  Drawing* drawing = load.Run();
  ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
  // The load succeeds with the one object stored before the refusal. The single dictionary call
  // shows that reading stopped there and did not go on to the next object.
  EXPECT_EQ(CountObjects(drawing), 1);
  EXPECT_EQ(load.script.calls[ScriptedReader::kReadDictionary], 1);
}

TEST(LoadStages, EntitiesAsStored) {
  // Owns the latest Load, so a drawing handed out through the lambda stays valid until the next
  // call. After that the pointer is dead.
  std::unique_ptr<Load> keep;
  auto layoutTypes = [&keep](std::vector<ScriptedReader::Entity> entities, Drawing** out = nullptr) {
    // The old Load goes before the new one is made, since they share the temporary path and the
    // toolkit's context.
    keep.reset();
    auto load = std::make_unique<Load>();
    for (auto& e : entities) load->script.entities.push_back(e);
    Drawing* drawing = load->Run();
    EXPECT_NE(drawing, nullptr) << gToolkitContext->error;
    std::vector<i16> types = drawing ? Types(drawing->modelSpace) : std::vector<i16>{};
    if (out) *out = drawing;
    keep = std::move(load);
    return types;
  };
  const i16 seqEnd = kEntitySeqEnd;
  {
    Drawing* drawing = nullptr;
    const auto types = layoutTypes({Polyline(0), Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), MakeEntity(seqEnd)}, &drawing);
    ASSERT_EQ(types.size(), 1u);
    // A lightweight polyline is known by a class number of the drawing and not by a fixed entity
    // type, so the expected value has to be looked up.
    EXPECT_EQ(types[0], LwPolylineClassNumber(drawing));
    EntityHeader header{};
    static EntityData data;
    RewindEntityList(drawing->modelSpace);
    GetNextEntity(drawing->modelSpace, &header, &data);
    EXPECT_EQ(data.lwpolyline.vertexCount, 3);
    EXPECT_EQ(data.lwpolyline.flags, 0);
    // Without bulges or widths a vertex takes 16 bytes, its x and y as two doubles, so three
    // vertices take 48.
    EXPECT_EQ(TempStreamLength(data.lwpolyline.vertices), 3 * 16);
  }
  // The last two vertices lie at the same point, and that alone keeps the polyline in its old
  // form: the case above differs from it just in the last vertex.
  EXPECT_EQ(layoutTypes({Polyline(0), Vertex(0, 0), Vertex(1, 0), Vertex(1, 0), MakeEntity(seqEnd)}),
            (std::vector<i16>{kEntityPolyline, kEntityVertex, kEntityVertex, kEntityVertex, seqEnd}));
  // Flag 8 marks a 3D polyline in DXF. It keeps its separate vertices and SEQEND.
  EXPECT_EQ(layoutTypes({Polyline(8), Vertex(0, 0), Vertex(1, 0), MakeEntity(seqEnd)}),
            (std::vector<i16>{kEntityPolyline, kEntityVertex, kEntityVertex, seqEnd}));
  // Entities that end inside a polyline keep its records.
  EXPECT_EQ(layoutTypes({Polyline(0), Vertex(0, 0), Vertex(1, 0)}),
            (std::vector<i16>{kEntityPolyline, kEntityVertex, kEntityVertex}));

  struct FlagCase {
    const char* name;
    ScriptedReader::Entity polyline;
    double bulge;
    double vertexWidth;  // < 0: not given
    u16 flags;
  } flagCases[] = {
      {"constant width", Polyline(0, 0.5, 0.5), 0, -1, kLwConstantWidth},
      {"varying widths", Polyline(0, 0.5, 0.5), 0, 0.25, kLwWidths},
      {"bulge", Polyline(0), 0.5, -1, kLwBulges},
      {"closed", Polyline(1), 0, -1, kLwClosed},
      {"linetype generation", Polyline(128), 0, -1, kLwLinetypeGeneration},
  };
  for (const FlagCase& c : flagCases) {
    SCOPED_TRACE(c.name);
    // The bulge or width is put on the last vertex, so the conversion has to look at the whole
    // chain and not just at its first vertex.
    ScriptedReader::Entity last = Vertex(2, 2, c.bulge);
    if (c.vertexWidth >= 0) {
      last.data.vertex.startWidth = c.vertexWidth;
      // The width is marked as given. In the first case no vertex has such a mark, and the
      // polyline's own 0.5 becomes the constant width.
      last.data.vertex.startWidthGiven = 1;
    }
    Drawing* drawing = nullptr;
    layoutTypes({c.polyline, Vertex(0, 0), last, MakeEntity(seqEnd)}, &drawing);
    ASSERT_NE(drawing, nullptr);
    EntityHeader header{};
    static EntityData data;
    RewindEntityList(drawing->modelSpace);
    ASSERT_TRUE(GetNextEntity(drawing->modelSpace, &header, &data));
    // The flags must match exactly. With a vertex of width 0.25, for instance, kLwWidths has to
    // replace kLwConstantWidth and not join it.
    EXPECT_EQ(data.lwpolyline.flags, c.flags);
    if (c.flags == kLwConstantWidth) {
      EXPECT_EQ(data.lwpolyline.constantWidth, 0.5);
    }
  }

  // References by name.
  {
    ScriptedReader::Entity text = MakeEntity(kEntityText);
    text.layer = "NEW";
    text.textStyle = "MISSING";
    // A Handle planted to show that it does not survive: the style name matches nothing, so the
    // stored reference has to be null. The unknown layer "NEW" is treated differently and is made.
    text.data.text.options.style = HandleFromValue(0x99);
    ScriptedReader::Entity dimension = MakeEntity(kEntityDimension);
    // This dimension gives no style name at all, only a planted Handle, and it has to end up null
    // as well.
    dimension.data.dimension.dimStyle = HandleFromValue(0x98);
    Drawing* drawing = nullptr;
    layoutTypes({text, dimension}, &drawing);
    ASSERT_NE(drawing, nullptr);
    toolkit::Handle layer{};
    EXPECT_EQ(FindLayerByName(drawing, "NEW", &layer), 1);
    EntityHeader header{};
    static EntityData data;
    RewindEntityList(drawing->modelSpace);
    ASSERT_TRUE(GetNextEntity(drawing->modelSpace, &header, &data));
    EXPECT_EQ(header.layer, layer);
    EXPECT_EQ(data.text.options.style, toolkit::Handle{});
    ASSERT_TRUE(GetNextEntity(drawing->modelSpace, &header, &data));
    EXPECT_EQ(data.dimension.dimStyle, toolkit::Handle{});
  }
  // The Loads below are made directly and write the same temporary file, so the one still held has
  // to go first.
  keep.reset();
  // A paper-space VIEWPORT without extended data fails the load with 286.
  {
    Load load;
    ScriptedReader::Entity viewport = MakeEntity(kEntityViewport);
    // MakeEntity leaves the entity without extended data, which is the condition under test.
    // PaperViewport further down sets xdata for the loads that are to succeed.
    viewport.header.flags = kEntityPaperSpace;
    load.script.entities.push_back(viewport);
    EXPECT_EQ(load.Run(), nullptr);
    EXPECT_EQ(gToolkitContext->error, kErrViewportWithoutXData);
    EXPECT_EQ(ToolkitLiveBlocks(), load.liveBefore);
  }
  // A refused entity read fails the load rather than ending the entities.
  {
    Load load;
    load.script.entities = {MakeEntity(kEntityLine), MakeEntity(kEntityLine)};
    // The 555 is what makes this a failure. The same refusal without a number ends the layout
    // entities in other tests.
    load.script.FailAt(ScriptedReader::kReadEntity, 2, 555);
    EXPECT_EQ(load.Run(), nullptr);
    EXPECT_EQ(gToolkitContext->error, 555);
  }
}

TEST(LoadStages, BlockEntitiesAndHandles) {
  // R12 without HANDLING: every entity gets the next Handle; block mode clears paper space and
  // stops after ENDBLK.
  Load load;
  load.Announce(kCountBlockHeaders, 2);
  for (const char* name : {"A", "B"}) {
    BlockHeader block{};
    std::snprintf(block.name, sizeof block.name, "%s", name);
    load.script.blockHeaders.push_back(block);
  }
  ScriptedReader::Entity line = MakeEntity(kEntityLine);
  ScriptedReader::Entity paperLine = line;
  // The line inside block A claims paper space. The stored copy is checked at the end for having
  // lost the flag.
  paperLine.header.flags = kEntityPaperSpace;
  load.script.entities = {MakeEntity(kEntityCircle),  // model space
                          MakeEntity(kEntityBlock), paperLine, MakeEntity(kEntityEndBlock),
                          MakeEntity(kEntityBlock), line, line, MakeEntity(kEntityEndBlock)};
  // The layout entities end where the script's first block starts: the layout stage reads one.
  load.script.FailAt(ScriptedReader::kReadEntity, 2);
  Drawing* drawing = nullptr;
  {
    // The entity slot answers 0 without a new number once: the end of the layout entities.
    drawing = load.Run();
  }
  ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
  EXPECT_EQ(Types(drawing->modelSpace), (std::vector<i16>{kEntityCircle}));
  StorageList* a = ListFirst(drawing->lists[kListBlock]) ? BlockHeaderOf(ListFirst(drawing->lists[kListBlock]))->extra.entities : nullptr;
  StorageList* b = BlockHeaderOf(ListFirst(drawing->lists[kListBlock])->next)->extra.entities;
  // If reading did not stop at ENDBLK, block A would also take in the entities of B.
  EXPECT_EQ(Types(a), (std::vector<i16>{kEntityBlock, kEntityLine, kEntityEndBlock}));
  EXPECT_EQ(Types(b), (std::vector<i16>{kEntityBlock, kEntityLine, kEntityLine, kEntityEndBlock}));
  // One start for each of the two ordinary blocks; the layout blocks do not go through this slot
  // here.
  EXPECT_EQ(load.script.calls[ScriptedReader::kStartBlockEntities], 2);
  EntityHeader header{};
  static EntityData data;
  RewindEntityList(a);
  GetNextEntity(a, &header, &data);
  // The second read steps past the BLOCK entity to the line that was flagged as paper space.
  GetNextEntity(a, &header, &data);
  EXPECT_EQ(header.flags & kEntityPaperSpace, 0);
  EXPECT_NE(header.handle, toolkit::Handle{});
}

TEST(LoadStages, EntityProgressFollowsTheReadingPosition) {
  // 100 entities over a file of 1000 bytes, each read 10 bytes further on.
  std::string head = kR12Dxf;
  // The padding sets the file's size to 1000 bytes, so the position after each ten entities is
  // another ten percent.
  head.resize(1000, ' ');
  Load load(head);
  for (int i = 0; i < 100; ++i) load.script.entities.push_back(MakeEntity(kEntityLine));
  int served = 0;
  load.script.onRead = [&served](Drawing* d, ScriptedReader::Slot slot) {
    // The script reads nothing from the file, so the hook moves the position itself. Entity 10
    // puts it at 100, which is 10 percent, and entity 100 at the end.
    if (slot == ScriptedReader::kReadEntity) BufferedFileSeek(d->file, 10 * ++served, 0);
  };
  gProgress.clear();
  gToolkitContext->loadProgress = Record;
  ASSERT_NE(load.Run(), nullptr) << gToolkitContext->error;
  // Ten percent gives 46 + 10 / 4 = 48, thirty gives 53 and a hundred gives 71, with fractions
  // dropped. The two layout blocks then give 71 + 25 / 2 = 83 and 71 + 50 / 2 = 96.
  gToolkitContext->loadProgress = nullptr;
  // 46 + p / 4 for p = 10, 20, ... 100 percent read; then the two layout blocks.
  EXPECT_EQ(gProgress, (std::vector<i16>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 46, 48, 51, 53, 56, 58, 61, 63,
                                         66, 68, 71, 83, 96, 96, 100}));
}

// ---- Viewport-entity records ----

ScriptedReader::Entity PaperViewport(i16 identifier, i32 filePosition, std::uint64_t handle) {
  // The R12 test pairs records with viewports by file position and the R13 test by Handle, so both
  // are set here. The extended data is marked present because a paper-space VIEWPORT without it
  // fails the load.
  ScriptedReader::Entity viewport = MakeEntity(kEntityViewport);
  viewport.header.flags = kEntityPaperSpace;
  viewport.header.handle = HandleFromValue(handle);
  viewport.data.viewport.identifier = identifier;
  viewport.xdata = 1;
  viewport.filePosition = filePosition;
  return viewport;
}

// The values on = 1 and word = -1 differ from the zeroes in a fresh viewport. Finding them in a
// stored entity shows that the record's data was copied over.
ViewportEntityRecord ViewportRecord(i16 status, i32 position, std::uint64_t handle, u8 deleted = 0) {
  ViewportEntityRecord record{};
  record.data.on = 1;
  record.data.status = status;
  record.data.word = -1;
  record.data.deleted = deleted;
  record.entityPosition = position;
  record.entity = HandleFromValue(handle);
  return record;
}

// The paper-space VIEWPORTs in the order of the viewport-entity list: Handle and status.
std::vector<std::pair<std::uint64_t, i16>> LinkedViewports(Drawing* drawing) {
  std::vector<std::pair<std::uint64_t, i16>> linked;
  for (ListNode* node = ListFirst(drawing->lists[kListViewportEntities]); node; node = node->next) {
    EntityHeader header{};
    static EntityData data;
    // The list's nodes refer to stored entities and do not hold the data themselves, so each one
    // is unpacked to see what the load left in it.
    UnpackEntity(reinterpret_cast<ViewportEntityRef*>(node)->entity, &header, &data, nullptr, nullptr);
    EXPECT_EQ(data.viewport.word, -1);
    EXPECT_EQ(data.viewport.on, 1);
    linked.emplace_back(HandleValue(header.handle), data.viewport.status);
  }
  return linked;
}

TEST(LoadStages, R12ViewportRecordsUpdateTheirViewports) {
  struct Case {
    const char* name;
    ViewportEntityRecord unmatched;  // a fourth record
    i32 error;                       // 0: the load succeeds
  } cases[] = {
      {"a deleted record names nothing", ViewportRecord(9, 0x999, 0, 1), 0},
      {"a live record names nothing", ViewportRecord(9, 0x999, 0), kErrR12ViewportMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load load(kR12Dwg);
    load.Announce(kCountViewportEntities, 4);
    // The entity section starts at 0x180: a position with the top bit set counts from there.
    load.script.onHeader = [prev = load.script.onHeader](Drawing* d) {
      prev(d);
      d->r12.entitiesStart = 0x180;
    };
    load.script.entities = {PaperViewport(1, 0x100, 0x61), PaperViewport(2, 0x200, 0x62)};
    // The second record names position 0x100, the first viewport. The third has its top bit set
    // and an offset of 0x80, so it means 0x180 + 0x80 = 0x200, the second viewport. Position 0x999
    // belongs to neither.
    load.script.viewportEntities = {ViewportRecord(0, 0, 0), ViewportRecord(3, 0x100, 0),
                                    ViewportRecord(4, i32(0x80000000u | 0x80), 0), c.unmatched};
    Drawing* drawing = load.Run();
    if (c.error != 0) {
      EXPECT_EQ(drawing, nullptr);
      EXPECT_EQ(gToolkitContext->error, c.error);
      EXPECT_EQ(ToolkitLiveBlocks(), load.liveBefore);
      continue;
    }
    ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
    const auto linked = LinkedViewports(drawing);
    // Four records leave two links: the first is passed over and the deleted one adds nothing.
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0].second, 3);
    EXPECT_EQ(linked[1].second, 4);
  }
}

TEST(LoadStages, R13LayoutBlocksTakeTheBlockHandlesOfTheirRecords) {
  R13DwgLoad load;
  Drawing* drawing = load.Run();
  ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
  // The model-space record is read first, although the paper-space one is listed first in the map
  // and lies nearer the start of the file. The positions are those the map gives for the two
  // Handles.
  EXPECT_EQ(load.blockRecordPositions, (std::vector<i32>{2050, 2010}));
  // Entry 0 belongs to the model-space layout and entry 2 to the paper-space one. Each takes the
  // Handle that the hook made from its own record's position, so a mix-up would show.
  EXPECT_EQ(HandleValue(drawing->layoutBlockEntities[0]), 0x100u + 2050);
  EXPECT_EQ(HandleValue(drawing->layoutBlockEntities[2]), 0x100u + 2010);
}

TEST(LoadStages, R13LayoutBlockMissingFromTheObjectsFailsTheBlockStage) {
  R13DwgLoad load;
  load.script.onHeader = [prev = load.script.onHeader](Drawing* d) {
    prev(d);
    // The object map lists just 0x1B and 0x1F, so 0x77 cannot be found. The earlier hook runs
    // first because it sets this same field.
    d->paperSpaceBlock = HandleFromValue(0x77);
  };
  EXPECT_EQ(load.Run(), nullptr);
  EXPECT_EQ(gToolkitContext->error, kStageBlockHeaders);
  EXPECT_EQ(ToolkitLiveBlocks(), load.liveBefore);
}

TEST(LoadStages, R13ViewportRecordsAreNumberedAndViewportOneLeads) {
  struct Case {
    const char* name;
    std::uint64_t last;  // the Handle the last record names
    bool loads;
  } cases[] = {{"all named", 0x51, true}, {"one names no VIEWPORT", 0x99, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    R13DwgLoad load;
    load.Announce(kCountViewportEntities, 4);
    // The identifiers 5 and 6 are there to be replaced, and both file positions are 0, so the
    // records can be matched by Handle alone.
    load.script.entities = {PaperViewport(5, 0, 0x51), PaperViewport(6, 0, 0x52)};
    // The first record is passed over (no chain of headers holds it); one with a null Handle
    // names nothing.
    load.script.viewportEntities = {ViewportRecord(0, 0, 0x51), ViewportRecord(2, 0, 0x52), ViewportRecord(7, 0, 0),
                                    ViewportRecord(1, 0, c.last)};
    Drawing* drawing = load.Run();
    if (!c.loads) {
      EXPECT_EQ(drawing, nullptr);
      // A record that names no VIEWPORT gives the stage's number here, where the R12 load has an
      // error of its own.
      EXPECT_EQ(gToolkitContext->error, kStageViewportEntities);
      EXPECT_EQ(ToolkitLiveBlocks(), load.liveBefore);
      continue;
    }
    ASSERT_NE(drawing, nullptr) << gToolkitContext->error;
    // Each takes its record's status, and the viewport of status 1 leads; the identifiers count
    // the records linked: 0x52 was linked first.
    EXPECT_EQ(LinkedViewports(drawing), (std::vector<std::pair<std::uint64_t, i16>>{{0x51, 1}, {0x52, 2}}));
    // The list is read again for the numbers the load gave. 0x52 was linked first and got 1, 0x51
    // got 2, and moving 0x51 to the front did not renumber them, hence 2 before 1.
    std::vector<i16> identifiers;
    for (ListNode* node = ListFirst(drawing->lists[kListViewportEntities]); node; node = node->next) {
      EntityHeader header{};
      static EntityData data;
      UnpackEntity(reinterpret_cast<ViewportEntityRef*>(node)->entity, &header, &data, nullptr, nullptr);
      identifiers.push_back(data.viewport.identifier);
    }
    EXPECT_EQ(identifiers, (std::vector<i16>{2, 1}));
  }
}

}  // namespace
