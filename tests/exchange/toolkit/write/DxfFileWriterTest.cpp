// The DXF drivers: which tables and records a version gets and in which order, the layout blocks,
// anonymous blocks, LWPOLYLINE conversion, what is left out, and extended data of table entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfFormat.h"
#include "DxfTextSupport.h"
#include "EntityRecords.h"
#include "Objects.h"
#include "RichDrawing.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

using Handle = toolkit::Handle;

// With the default code 0 this lists the record types; code 2 lists the names of table entries.
std::vector<std::string> Names(const std::vector<DxfGroups>& records, int code = 0) {
  std::vector<std::string> names;
  for (const DxfGroups& record : records) names.push_back(Value(record, code));
  return names;
}

// The records of a table (its head first).
std::vector<DxfGroups> TableRecords(const DxfGroups& file, const std::string& table) {
  // The flag goes up at the TABLE record whose group 2 matches and down at ENDTAB. Both tests come
  // before the push, so the head is kept as element 0 and ENDTAB is not. Callers skip the head
  // with begin() + 1.
  std::vector<DxfGroups> out;
  bool inside = false;
  for (const DxfGroups& record : Records(Section(file, "TABLES"))) {
    if (Value(record, 0) == "TABLE") inside = Value(record, 2) == table;
    if (Value(record, 0) == "ENDTAB") inside = false;
    if (inside) out.push_back(record);
  }
  return out;
}

// An ACAD extended-data stream with one text.
TempStream* AcadText(Drawing* drawing, const char* text) {
  // The application entry has to come first, since extended data belongs to the application named
  // before it.
  return XDataStreamOf({XApplication(drawing, "ACAD"), XText(1000, text)});
}

// Saves one drawing in every version from AC1002 to AC1014 and compares the tables by name and
// order, then the heads and entries of VIEW and LTYPE. Since the source is shared by all rounds, a
// save that changed it would show up in a later round.
TEST(DxfFileWriter, TablesByVersion) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  ViewRecord view = DefaultViewRecord();
  std::strcpy(view.name, "FRONT");
  // The Handle must be drawn before the record is copied into its stored form, because the table
  // store is given the same Handle as the record carries.
  NextHandle(source.get(), &view.handle);
  StoredRecord<ViewRecord> stored{};
  stored.record = view;
  ASSERT_NE(
      StoreTableRecord(view.handle, &source->index, &stored, sizeof stored, source->lists[kListView], kAtEnd, nullptr),
      nullptr);
  // Every linetype but the two special ones carries extended data.
  for (ListNode* node = ListFirst(source->lists[kListLinetype]); node; node = node->next)
    RecordOf<LinetypeRecord>(node)->xdata = AcadText(source.get(), "dash");
  for (i16 version = kVersionAC1002; version <= kVersionAC1014; ++version) {
    SCOPED_TRACE(kVersionStrings[version]);
    const DxfGroups file = SavedGroups(source.get(), version);
    std::vector<std::string> tables;
    for (const DxfGroups& record : Records(Section(file, "TABLES")))
      if (Value(record, 0) == "TABLE") tables.push_back(Value(record, 2));
    // Built in file order, because the comparison is of sequences. AC1002 gets four tables, AC1006
    // adds VPORT in front and UCS behind for six, AC1009 has eight and AC1012 nine.
    std::vector<std::string> expected;
    if (version >= kVersionAC1006) expected.push_back("VPORT");
    for (const char* table : {"LTYPE", "LAYER", "STYLE", "VIEW"}) expected.push_back(table);
    if (version >= kVersionAC1006) expected.push_back("UCS");
    if (version >= kVersionAC1009) expected.insert(expected.end(), {"APPID", "DIMSTYLE"});
    if (version >= kVersionAC1012) expected.push_back("BLOCK_RECORD");
    EXPECT_EQ(tables, expected);
    const auto views = TableRecords(file, "VIEW");
    // The head and the one view, FRONT. The view is written in each version, but the count in its
    // head is 0 below AC1012 and 1 from there on.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(Value(views[0], 70), version >= kVersionAC1012 ? "     1" : "     0");
    const auto linetypes = TableRecords(file, "LTYPE");
    std::vector<std::string> names = Names(std::vector<DxfGroups>(linetypes.begin() + 1, linetypes.end()), 2);
    const bool later = version >= kVersionAC1012;
    // BYBLOCK and BYLAYER are entries of the table only from AC1012; the count in the head
    // follows, 3 against 1.
    const std::vector<std::string> expectedNames =
        later ? std::vector<std::string>{"BYBLOCK", "BYLAYER", "CONTINUOUS"} : std::vector<std::string>{"CONTINUOUS"};
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(Value(linetypes[0], 70), later ? "     3" : "     1");
    // Extended data only from R13, and never on the two special linetypes.
    for (std::size_t i = 1; i < linetypes.size(); ++i)
      EXPECT_EQ(Value(linetypes[i], 1000), later && Value(linetypes[i], 2) == "CONTINUOUS" ? "dash" : "");
  }
}

// Sets up one block without entities, one anonymous block with an INSERT, one line in paper space
// and one block marked as not loaded, then checks where each of them ends up in three versions.
TEST(DxfFileWriter, BlocksRecordsAndEntitiesInTheirOrder) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  ASSERT_NE(AddBlock(source.get(), "DOOR", 0x900), nullptr);
  ListNode* anonymous = AddBlock(source.get(), "*U17", 0x901, 1);
  ASSERT_NE(anonymous, nullptr);
  // The anonymous block's own BLOCK and ENDBLK, and an INSERT of it.
  EntityHeader header{};
  static EntityData data;
  // Adds one entity to a list. The type must be set before SetEntityDefaults is called with the
  // header, and fill runs last so that its values stand over the defaults. The lambda returns
  // nothing, as ASSERT_EQ requires of the function it is used in.
  auto add = [&](i16 type, StorageList* list, auto fill) {
    std::memset(&data, 0, sizeof data);
    header.type = type;
    SetEntityDefaults(source.get(), &header, &data);
    NextHandle(source.get(), &header.handle);
    if (list == source->paperSpace) header.flags |= kEntityPaperSpace;
    fill(data);
    ASSERT_EQ(AddEntity(source.get(), list, header, data), 1);
  };
  StorageList* blockList = BlockHeaderOf(anonymous)->extra.entities;
  // A block's BLOCK and ENDBLK are entities in the block's own list, not in model space.
  add(kEntityBlock, blockList, [](EntityData& e) { std::strcpy(e.block.name, "*U17"); });
  add(kEntityEndBlock, blockList, [](EntityData&) {});
  add(kEntityInsert, source->modelSpace, [](EntityData& e) {
    // The INSERT refers to its block by Handle, 0x901, so the name in the file has to be looked up
    // from the block.
    e.insert.block = H(0x901);
    e.insert.scale[0] = e.insert.scale[1] = e.insert.scale[2] = 1;
    e.insert.rows = e.insert.columns = 1;
  });
  // Added after the INSERT yet expected before it in the file, which shows that the order comes
  // from the space and not from the time of adding.
  add(kEntityLine, source->paperSpace, [](EntityData&) {});
  // A deleted block record (its entities not loaded): R13 and R14 files leave it out.
  ListNode* gone = AddBlock(source.get(), "GONE", 0x902);
  ASSERT_NE(gone, nullptr);
  BlockHeaderOf(gone)->header.notLoaded = 1;
  for (i16 version : {kVersionAC1009, kVersionAC1012, kVersionAC1014}) {
    SCOPED_TRACE(kVersionStrings[version]);
    const DxfGroups file = SavedGroups(source.get(), version);
    const auto entities = Records(Section(file, "ENTITIES"));
    // Just the line and the INSERT: the entities of a block go to the BLOCKS section and must not
    // be repeated here.
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(Value(entities[0], 0), "LINE");  // paper space first
    EXPECT_EQ(Value(entities[0], 67), "     1");
    // The stored name is "*U17", but the file says "*U3". The INSERT, the BLOCK and the
    // BLOCK_RECORD must all carry the same new name, or the reference would no longer find its
    // block.
    EXPECT_EQ(Value(entities[1], 2), "*U3");
    const auto blocks = Records(Section(file, "BLOCKS"));
    std::vector<std::string> names;
    for (const DxfGroups& record : blocks)
      if (Value(record, 0) == "BLOCK") names.push_back(Value(record, 2));
    if (version >= kVersionAC1012) {
      // DOOR has no BLOCK here although it has an entry in BLOCK_RECORD below; GONE is in neither
      // list.
      EXPECT_EQ(names, (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE", "*U3"}));
      // Model space takes records 0 and 1, so paper space has 2 and 3. Joining both values checks
      // the two flags in one comparison; model space's BLOCK has no 67 and reads as empty.
      EXPECT_EQ(Value(blocks[2], 67) + Value(blocks[3], 67), "     1     1");  // paper space's BLOCK, ENDBLK
      EXPECT_EQ(Value(blocks[0], 67), "");
      const auto records = TableRecords(file, "BLOCK_RECORD");
      EXPECT_EQ(Names(std::vector<DxfGroups>(records.begin() + 1, records.end()), 2),
                (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE", "DOOR", "*U3"}));
      // The head says 2 while four entries follow, two of them the layout blocks.
      EXPECT_EQ(Value(records[0], 70), "     2");
    } else {
      // The DOOR block has no entities of its own here: only the anonymous one is written.
      EXPECT_EQ(names, (std::vector<std::string>{"*U3"}));
    }
  }
}

// One rich drawing is saved as R13, R14 and R12. R14 keeps both LWPOLYLINE and HATCH, R13 loses
// these but keeps ELLIPSE, and R12 has none of the newer types.
TEST(DxfFileWriter, LwPolylinesBelowR14AndWhatOlderVersionsLeaveOut) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  RichDrawing(source.get()).Build();
  const DxfGroups r13 = SavedGroups(source.get(), kVersionAC1012);
  const std::vector<std::string> r13Types = Names(Records(Section(r13, "ENTITIES")));
  EXPECT_EQ(std::count(r13Types.begin(), r13Types.end(), "LWPOLYLINE"), 0);
  EXPECT_EQ(std::count(r13Types.begin(), r13Types.end(), "HATCH"), 0);
  EXPECT_EQ(std::count(r13Types.begin(), r13Types.end(), "ELLIPSE"), 1);
  const DxfGroups r14 = SavedGroups(source.get(), kVersionAC1014);
  const std::vector<std::string> r14Types = Names(Records(Section(r14, "ENTITIES")));
  EXPECT_EQ(std::count(r14Types.begin(), r14Types.end(), "LWPOLYLINE"), 1);
  EXPECT_EQ(std::count(r14Types.begin(), r14Types.end(), "HATCH"), 1);
  const DxfGroups r12 = SavedGroups(source.get(), kVersionAC1009);
  const std::vector<std::string> r12Types = Names(Records(Section(r12, "ENTITIES")));
  for (const char* absent : {"ELLIPSE", "SPLINE", "MTEXT", "HATCH", "IMAGE", "LWPOLYLINE"})
    EXPECT_EQ(std::count(r12Types.begin(), r12Types.end(), absent), 0) << absent;
  // The converted POLYLINE keeps the LWPOLYLINE's Handle; its vertices and SEQEND follow it with
  // consecutive Handles.
  const auto entities = Records(Section(r13, "ENTITIES"));
  // Looks for the POLYLINE whose group 70 is 1, to tell the converted one from others in the
  // drawing. If there is none, the index ends at the size and the assertion below stops the test
  // before any access past the end.
  std::size_t at = 0;
  while (at < entities.size() && !(Value(entities[at], 0) == "POLYLINE" && Value(entities[at], 70) == "     1")) ++at;
  ASSERT_LT(at + 4, entities.size());
  // Handles are hexadecimal text, hence base 16. The four records after the POLYLINE must count up
  // from the first: i = 1 expects first, i = 4 expects first + 3, and that fourth one is the
  // SEQEND.
  const std::uint64_t first = std::stoull(Value(entities[at + 1], 5), nullptr, 16);
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(std::stoull(Value(entities[at + i], 5), nullptr, 16), first + i - 1);
  EXPECT_EQ(Value(entities[at + 4], 0), "SEQEND");
}

TEST(DxfFileWriter, ShapesThatCannotBeNamedAreLeftOut) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  // Static so that the callback can reach it without a capture. It also outlives the test, so it
  // is emptied first in case the test runs more than once in one process.
  static std::vector<i16> notices;
  notices.clear();
  gToolkitContext->notice = [](i16 code) { notices.push_back(code); };
  EntityHeader header{};
  static EntityData data;
  // Neither shape can be written, but they differ in what is reported: 255 gives a notice, 7 is
  // dropped without one.
  for (u8 number : {u8(255), u8(7)}) {
    std::memset(&data, 0, sizeof data);
    header.type = kEntityShape;
    SetEntityDefaults(source.get(), &header, &data);
    NextHandle(source.get(), &header.handle);
    data.shape.number = number;
    data.shape.style = source->header->current.textStyle;  // a style whose font has no shapes
    ASSERT_EQ(AddEntity(source.get(), source->modelSpace, header, data), 1);
  }
  const DxfGroups file = SavedGroups(source.get(), kVersionAC1014);
  // Detached as soon as the save is over, so that nothing later adds to the list before it is
  // compared.
  gToolkitContext->notice = nullptr;
  EXPECT_TRUE(Records(Section(file, "ENTITIES")).empty());
  EXPECT_EQ(notices, std::vector<i16>{kDxfNoticeEntityLeftOut});  // only the one stored with 255
}

}  // namespace
