// The loader's shared services: progress and the current multiline style.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgR13ReadSupport.h"
#include "DxfTestSupport.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "TempFolder.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

// Tests helpers used during a load first, on drawings filled by hand, and then whole files opened
// through OpenDrawing. The helper tests place names and pending streams where a load would leave
// them and check what the loader makes of them. The file tests expect a refusal: they note the
// number of live toolkit blocks beforehand, open a faulty file or refuse one allocation, and
// require an error number and the same block count afterwards. Both file readers must be installed
// before a file is opened. This list collects the percentages reported to the callback.
std::vector<i16> gProgress;
void Record(i16 percent) { gProgress.push_back(percent); }

struct NewOne {
  Drawing* drawing = NewDrawing(nullptr);
  ~NewOne() {
    // Guarded so that a drawing that could not be made is not closed.
    if (drawing) CloseDrawing(drawing);
  }
};

TEST(DrawingLoader, ProgressReachesOnlyAnInstalledCallback) {
  toolkittest::StartedToolkit toolkit;
  NewOne made;
  gProgress.clear();
  ReportLoadProgress(made.drawing, 4);  // no callback: nothing happens
  gToolkitContext->loadProgress = Record;
  ReportLoadProgress(made.drawing, 8);
  ReportLoadProgress(made.drawing, 100);
  // The 4 was reported before the callback was set and is not delivered later.
  EXPECT_EQ(gProgress, (std::vector<i16>{8, 100}));
}

TEST(DrawingLoader, TheCurrentMultilineStyleByName) {
  toolkittest::StartedToolkit toolkit;
  NewOne made;
  ASSERT_NE(made.drawing, nullptr);
  // The new drawing's own multiline style.
  toolkit::Handle standard{};
  ObjectHeader header{};
  ObjectData data{};
  // Finds the expected handle by walking the objects, independently of the lookup under test.
  RewindObjects(made.drawing);
  while (GetNextObject(made.drawing, &header, &data))
    if (header.type == kObjectMlineStyle) standard = header.handle;
  ASSERT_NE(standard, toolkit::Handle{});
  struct Case {
    const char* name;
    i16 found;
  } cases[] = {{"STANDARD", 1}, {"Standard", 1}, {"", 0}, {"OTHER", 0}};  // the header's name in any case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name to find is not an argument: the function takes it from the header names held in the
    // toolkit context.
    std::strcpy(gToolkitContext->headerNames[kNameCMlStyle], c.name);
    // A marker value, which must still be there when no style matches, so a caller can set its
    // fallback beforehand.
    toolkit::Handle destination = HandleFromValue(0x77);
    EXPECT_EQ(FindStandardMlineStyle(made.drawing, &destination), c.found);
    EXPECT_EQ(destination, c.found ? standard : HandleFromValue(0x77));
  }
}

TEST(DrawingLoader, ExternalReferenceBlocksGetTheirInserts) {
  toolkittest::StartedToolkit toolkit;
  NewOne made;
  Drawing* drawing = made.drawing;
  ASSERT_NE(drawing, nullptr);
  toolkittest::AddBlock(drawing, "XREF-A", 0x600, 4);
  toolkittest::AddBlock(drawing, "XREF-B", 0x601, 4);
  // What the block-header stage and the entity storage record during a load.
  auto record = [&](int which, std::initializer_list<std::uint64_t> handles) {
    // A reference to the drawing's own pointer, so that a stream made here on first use is stored
    // in the drawing, where the loader looks for it.
    TempStream*& stream = drawing->pendingBlockReferences[which];
    if (!stream) {
      stream = TempStreamNew();
      drawing->pendingStreams[which] = TempStreamOpenWrite(stream);
    }
    for (std::uint64_t h : handles) TempStreamWriteHandle(drawing->pendingStreams[which], HandleFromValue(h));
  };
  // Stream 1 holds three handles for each external reference block: the block, its dictionary and
  // its ID buffer.
  record(1, {0x600, 0x610, 0x611});
  record(1, {0x601, 0x620, 0x621});
  // Stream 0 holds pairs, an insert and the block it refers to. The blocks are mixed on purpose:
  // 0x601 must collect 0x700 and 0x702 in this order, and 0x600 just 0x701.
  record(0, {0x700, 0x601});
  record(0, {0x701, 0x600});
  record(0, {0x702, 0x601});
  ASSERT_EQ(BuildXrefBlockReferences(drawing), 1);
  // Both streams are used up and their pointers cleared, so a later record call starts a new
  // stream.
  EXPECT_EQ(drawing->pendingBlockReferences[0], nullptr);
  EXPECT_EQ(drawing->pendingBlockReferences[1], nullptr);
  struct Expected {
    std::uint64_t block, dictionary, idBuffer;
    std::vector<std::uint64_t> inserts;
  } expected[] = {{0x600, 0x610, 0x611, {0x701}}, {0x601, 0x620, 0x621, {0x700, 0x702}}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.block);
    BlockHeader block{};
    ASSERT_EQ(FindBlockHeaderByHandle(drawing, HandleFromValue(e.block), &block), 1);
    // The dictionary's handle was set in the block by the build, from the second handle of its
    // triple.
    EXPECT_EQ(HandleValue(block.xdict), e.dictionary);
    ObjectHeader header{};
    ObjectData data{};
    ASSERT_EQ(FindObjectByHandle(drawing, HandleFromValue(e.idBuffer), &header, &data), 1);
    ASSERT_EQ(data.idBuffer.count, i32(e.inserts.size()));
    TempStream* reader = TempStreamOpenRead(data.idBuffer.handles);
    std::vector<std::uint64_t> inserts;
    toolkit::Handle insert{};
    while (TempStreamReadHandle(reader, &insert)) inserts.push_back(HandleValue(insert));
    TempStreamCloseRead(reader);
    EXPECT_EQ(inserts, e.inserts);
  }
  // A recorded block that is not in the drawing fails.
  record(1, {0x999, 0x630, 0x631});
  EXPECT_EQ(BuildXrefBlockReferences(drawing), 0);
  // The stream is given up on failure as well, so nothing is left over for another attempt.
  EXPECT_EQ(drawing->pendingBlockReferences[1], nullptr);
}

}  // namespace

// ---- Whole files refused ----

// A file opened as the program opens it: its error number, and whether every block the load
// took was given back.
struct Refused {
  i32 error = 0;
  bool allGivenBack = false;
};
// Writes the bytes to a temporary file and opens it. A drawing that does come back is a test
// failure, but is still closed so that the block count stays comparable.
Refused OpenRefused(const std::string& bytes) {
  vltest::TempFolder folder;
  InstallDwgReader();
  InstallDxfReader();
  // Counted after the readers are installed, so anything they keep is not taken for a leak of the
  // load.
  const long live = ToolkitLiveBlocks();
  Drawing* drawing = OpenDrawing(folder.Write("refused.dxf", bytes).c_str(), 1);
  Refused refused;
  // Copied at once, before a later toolkit call could change it.
  refused.error = gToolkitContext->error;
  if (drawing) {
    ADD_FAILURE() << "the file was read";
    CloseDrawing(drawing);
  }
  refused.allGivenBack = ToolkitLiveBlocks() == live;
  return refused;
}

TEST(DrawingLoader, AFileWithoutSectionsIsRefusedWithError5) {
  toolkittest::StartedToolkit toolkit;
  using toolkittest::Ascii;
  // The first file has an entity but no SECTION; the second is the binary signature with two zero
  // bytes after it. The length of 24 is given because a string made from the literal alone would
  // stop at its first zero byte.
  for (const std::string& bytes : {Ascii({{0, "LINE"}, {8, "0"}, {10, "1.0"}}) + Ascii({{0, "EOF"}}),
                                   std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24)}) {
    const Refused refused = OpenRefused(bytes);
    EXPECT_EQ(refused.error, kErrDxfHasNoSection);
    EXPECT_TRUE(refused.allGivenBack);
  }
}

// A BLOCK of an R13 DXF file that carries reactors but no handle is refused by the block
// stage: the reactors it read go with it.
TEST(DrawingLoader, ARefusedBlockRecordGivesBackItsReactors) {
  toolkittest::StartedToolkit toolkit;
  using toolkittest::Ascii;
  // The reactors 1F and 2A are read before the record is found to have no handle, so at the moment
  // of refusal there is something to give back.
  const std::string blocks = Ascii({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {102, "{ACAD_REACTORS"},
                                    {330, "1F"}, {330, "2A"}, {102, "}"}, {2, "DOOR"}, {70, "0"}, {0, "ENDBLK"},
                                    {0, "ENDSEC"}});
  const std::string header = Ascii({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1012"}, {0, "ENDSEC"}});
  toolkittest::BinaryDxf binary(true);
  // The same faulty block in binary form with one reactor, since the binary file goes through
  // different reading code before it reaches the block stage.
  binary.Text(0, "SECTION").Text(2, "HEADER").Text(9, "$ACADVER").Text(1, "AC1012").Text(0, "ENDSEC");
  binary.Text(0, "SECTION").Text(2, "BLOCKS").Text(0, "BLOCK").Text(102, "{ACAD_REACTORS").Text(330, "1F");
  binary.Text(102, "}").Text(2, "DOOR").Short(70, 0).Text(0, "ENDBLK").Text(0, "ENDSEC").Text(0, "EOF");
  // The binary signature is 22 bytes with its closing zero, and the groups must follow directly
  // after it.
  for (const std::string& bytes : {header + blocks + Ascii({{0, "EOF"}}),
                                   std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + binary.bytes()}) {
    const Refused refused = OpenRefused(bytes);
    EXPECT_EQ(refused.error, kErrNullHandle);
    EXPECT_TRUE(refused.allGivenBack);
  }
}

// Every allocation of a whole load refused in turn, for a file of each kind: the load fails with
// a number, and nothing it took stays.
TEST(DrawingLoader, EveryAllocationFailureOfALoadLeavesNothing) {
  toolkittest::StartedToolkit toolkit;
  InstallDwgReader();
  InstallDxfReader();
  vltest::TempFolder folder;
  using toolkittest::Ascii;
  // Small, but it touches many stages: a layer table, a block with a line, an entity and an insert
  // of that block. The header names the current layer PLAN, while the table defines just WALLS.
  const std::string dxf =
      Ascii({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {9, "$CLAYER"}, {8, "PLAN"},
             {0, "ENDSEC"}, {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"},
             {2, "WALLS"}, {70, "0"}, {62, "1"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"},
             {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "DOOR"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
             {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
             {0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "WALLS"},
             {10, "0"}, {20, "0"}, {30, "0"}, {11, "5"}, {21, "0"}, {31, "0"}, {0, "INSERT"}, {8, "0"},
             {2, "DOOR"}, {10, "1"}, {20, "1"}, {30, "0"}, {0, "ENDSEC"}, {0, "EOF"}});
  std::string r14;
  {
    // Lives in its own scope, so the source drawing is gone before live blocks are counted; just
    // the saved bytes are kept.
    toolkittest::NewDrawingFixture source;
    toolkittest::RichDrawing(source.get()).Build();
    const std::vector<u8> saved = toolkittest::SaveAs(source.get(), kVersionAC1014, folder.Path("rich.dwg"));
    r14.assign(saved.begin(), saved.end());
  }
  struct Row {
    const char* what;
    std::string path;
  } rows[] = {
      {"an R12 DXF file", folder.Write("current-layer-missing.dxf", dxf)},
      {"an AC1009 DWG file", std::string(VL_TEST_DATA_DIR) + "/dwg/AC1009.dwg"},
      {"an AC1014 DWG file", folder.Write("rich.dwg", r14)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const long live = ToolkitLiveBlocks();
    const long before = ToolkitAllocCount();
    // One undisturbed load proves that the file can be read and counts its allocations, which sets
    // how many rounds follow.
    Drawing* whole = OpenDrawing(row.path.c_str(), 1);
    ASSERT_NE(whole, nullptr) << gToolkitContext->error;
    const long allocations = ToolkitAllocCount() - before;
    CloseDrawing(whole);
    // Each round opens the file anew, lets k allocations succeed and refuses the next, so the
    // failure moves through the load from start to end.
    for (long k = 0; k < allocations; ++k) {
      FailToolkitAllocAfter(k, true);
      // Cleared in each round; otherwise the number left by the round before would satisfy the
      // check below.
      gToolkitContext->error = 0;
      Drawing* drawing = OpenDrawing(row.path.c_str(), 1);
      // Switched off before the drawing is tested, so that the reporting and closing below work
      // normally.
      FailToolkitAllocAfter(-1);
      if (drawing) {
        ADD_FAILURE() << "allocation " << k << " was refused unnoticed";
        CloseDrawing(drawing);
      }
      EXPECT_NE(gToolkitContext->error, 0) << k;
      // Stops the test at the first leak: the blocks left behind would make each later round fail
      // too and hide which allocation was at fault.
      ASSERT_EQ(ToolkitLiveBlocks(), live) << "allocation " << k << ", error " << gToolkitContext->error;
    }
  }
}
