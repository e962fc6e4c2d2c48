// Table control objects and table entries of R13/R14 files, read back from the written objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BitReader.h"
#include "Crc16.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgR12FileStructure.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TableCursors.h"
#include "DwgR13Tables.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"

using namespace toolkit;
using toolkittest::H;
using toolkittest::NewDrawingFixture;
using toolkittest::ObjectBack;
using toolkittest::R13Session;
using toolkittest::ReadCodedHandle;

namespace {

using toolkit::Handle;

// Writes single table objects through a version 6 session and reads the bytes back. The source
// drawing supplies the records, the context receives the output, and the two must agree on control
// and block handles before a writer runs.
class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Drawing* context = session_.context();
    std::memcpy(context->controls, source_->controls, sizeof context->controls);
    // The handles of the two space blocks are copied along with the controls, so the context knows
    // the same model and paper space as the source.
    context->modelSpaceBlock = source_->modelSpaceBlock;
    context->paperSpaceBlock = source_->paperSpaceBlock;
    ASSERT_EQ(BeginObjectMap(context), 1);
  }
  Drawing* context() { return session_.context(); }
  // The control's count and its handles with their codes, after the owner and the dictionary.
  struct Control {
    u32 count;
    std::vector<std::pair<int, Handle>> handles;
  };
  // Reads the control object that starts at the given byte. The count comes from the data part;
  // ToHandles then moves to the handle part, where the owner and the dictionary precede the
  // table's own handles. The caller says how many of those to read because the stored count can be
  // smaller: the linetype control stores 1 but lists 3 handles.
  Control ReadControl(const std::vector<u8>& bytes, std::size_t at, int handleCount) {
    ObjectBack object(bytes, at);
    Control control{};
    ReadBitShort();
    control.count = ReadBitLong();
    object.ToHandles();
    Handle handle;
    EXPECT_EQ(ReadCodedHandle(&handle), 4);  // owner
    EXPECT_EQ(ReadCodedHandle(&handle), 3);  // extension dictionary
    for (int i = 0; i < handleCount; ++i) {
      const int code = ReadCodedHandle(&handle);
      control.handles.emplace_back(code, handle);
    }
    // Checked once after the last read, so it covers the data and all the handles asked for.
    EXPECT_FALSE(BitReaderFailed());
    return control;
  }
  R13Session session_{6};
  NewDrawingFixture source_;
};

TEST_F(TablesTest, LinetypeControlCountsAllButByLayerAndByBlock) {
  ASSERT_EQ(DwgR13WriteLinetypeControl(source_.get(), context()), 1);
  const std::vector<u8> bytes = session_.Bytes();
  ASSERT_EQ(CountLinetypes(source_.get()), 3);
  // Three linetypes exist and three handles are read, but the count is 1: the two special ones are
  // left out of it and come last, with code 3 instead of 2. ByLayer closes the list.
  const Control control = ReadControl(bytes, 0, 3);
  EXPECT_EQ(control.count, 1u);
  const int codes[] = {2, 3, 3};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(control.handles[i].first, codes[i]) << i;
  EXPECT_EQ(control.handles[2].second, source_->byLayerLinetype);
}

TEST_F(TablesTest, VportControlLeadsWithANullHandle) {
  ASSERT_EQ(DwgR13WriteVportControl(source_.get(), context()), 1);
  const std::vector<u8> bytes = session_.Bytes();
  const Control control = ReadControl(bytes, 0, 2);
  // The drawing's viewport entry follows a null handle that is counted too, so one real entry
  // shows as a count of 2.
  EXPECT_EQ(control.count, 2u);
  EXPECT_EQ(control.handles[0], std::make_pair(2, Handle{}));
  VportRecord active;
  // Reading goes through a cursor, so it is rewound first to make the next call return the first
  // entry.
  RewindVports(source_.get());
  ASSERT_EQ(GetNextVport(source_.get(), &active), 1);
  EXPECT_STREQ(active.name, "*ACTIVE");
  EXPECT_EQ(control.handles[1], std::make_pair(2, active.handle));
}

TEST_F(TablesTest, ADeletedLayerIsCountedAsANullHandle) {
  LayerRecord gone = toolkittest::Layer("GONE", 0x500);
  // The record stays in the list and is only marked. It still takes a slot in the control, so the
  // count is 2, but its handle 0x500 is replaced by null.
  gone.deleted = 1;
  ASSERT_EQ(AddLayerRecord(source_.get(), gone), 1);
  ASSERT_EQ(DwgR13WriteLayerControl(source_.get(), context()), 1);
  const std::vector<u8> bytes = session_.Bytes();
  const Control control = ReadControl(bytes, 0, 2);
  EXPECT_EQ(control.count, 2u);
  EXPECT_NE(control.handles[0].second, Handle{});
  EXPECT_EQ(control.handles[1], std::make_pair(2, Handle{}));
}

TEST_F(TablesTest, LayerEntryWithANegativeColourIsOff) {
  LayerRecord layer = toolkittest::Layer("OFF", 0x501);
  // The sign carries the off state: -7 is written as an off bit of 1 and a colour of 7, while the
  // frozen bit stays 0.
  layer.colour = -7;
  layer.linetype = source_->byLayerLinetype;
  ASSERT_EQ(DwgR13WriteLayerEntry(context(), layer), 1);
  const std::vector<u8> bytes = session_.Bytes();
  ObjectBack object(bytes, 0);
  EXPECT_EQ(object.type, kR13Layer);
  EXPECT_EQ(object.handle, H(0x501));
  EXPECT_EQ(ReadBitLong(), 0u);
  char name[64];
  ReadBitText(name, sizeof name);
  EXPECT_STREQ(name, "OFF");
  // Values that are not checked are still read, since each field begins where the one before it
  // ended.
  ReadBit();
  ReadBitShort();
  ReadBit();
  EXPECT_EQ(ReadBit(), 0);  // frozen
  EXPECT_EQ(ReadBit(), 1);  // off
  ReadBit();
  ReadBit();
  EXPECT_EQ(ReadBitShort(), 7);
  object.ToHandles();
  Handle handle;
  ReadCodedHandle(&handle);                // owner
  ReadCodedHandle(&handle);                // extension dictionary
  ReadCodedHandle(&handle);                // external reference
  EXPECT_EQ(ReadCodedHandle(&handle), 5);  // linetype
  EXPECT_EQ(handle, source_->byLayerLinetype);
  // The object's CRC covers its size and bytes.
  const u16 size = u16(bytes[0] | bytes[1] << 8);
  // With a size of 50, the CRC runs over bytes 0 to 51, the two size bytes included, and is stored
  // in bytes 52 and 53. Here the low byte comes first, unlike in the object map's sections, where
  // the high byte leads.
  EXPECT_EQ(u16(bytes[2 + size] | bytes[3 + size] << 8), Crc16(0xC0C1, bytes.data(), 2 + size));
}

TEST_F(TablesTest, AnAppIdEntryHoldsOneByteThenItsOwnerAndDictionary) {
  AppIdRecord application{};
  std::strcpy(application.name, "ACAD");
  application.handle = H(0x16);
  application.dwgWord = -1;
  ASSERT_EQ(DwgR13WriteAppIdEntry(context(), application), 1);
  const std::vector<u8> bytes = session_.Bytes();
  ObjectBack object(bytes, 0);
  EXPECT_EQ(object.type, kR13AppId);
  EXPECT_EQ(ReadBitLong(), 0u);
  char name[64];
  ReadBitText(name, sizeof name);
  EXPECT_STREQ(name, "ACAD");
  ReadBit();
  ReadBitShort();
  ReadBit();
  // This byte is the last of the entry's data. Leaving it out of the written object, or adding to
  // it, would move the handles away from where a sequential reader looks for them.
  EXPECT_EQ(ReadBitRawChar(), 0);
  // Read in order, as other readers read it, the handles begin right after that byte.
  EXPECT_EQ(object.Used(), object.bitSize);
  // There is no ToHandles call here on purpose: the owner and the dictionary must be readable
  // straight after the data.
  Handle handle;
  EXPECT_EQ(ReadCodedHandle(&handle), 4);
  EXPECT_EQ(handle, source_->controls[kControlAppId]);
  EXPECT_EQ(ReadCodedHandle(&handle), 3);
  EXPECT_EQ(handle, Handle{});
  EXPECT_FALSE(BitReaderFailed());
}

TEST_F(TablesTest, TheR12BlockAndLinetypeWritersHandLaterCodesToTheseWriters) {
  LinetypeRecord continuous{};
  RewindLinetypes(source_.get());
  ASSERT_EQ(GetNextLinetype(source_.get(), &continuous), 1);
  // The context belongs to a version 6 session, so the R12 function must produce an R13 linetype
  // object instead of an R12 record. The block writer below is held to the same rule.
  ASSERT_EQ(DwgR12WriteLinetypeRecord(context(), continuous), 1);
  BlockHeader model{};
  ASSERT_EQ(FindBlockHeaderByHandle(source_.get(), source_->modelSpaceBlock, &model), 1);
  ASSERT_EQ(DwgR12WriteBlockRecord(source_.get(), context(), model, 0), 1);
  const std::vector<u8> bytes = session_.Bytes();
  ObjectBack linetype(bytes, 0);
  EXPECT_EQ(linetype.type, kR13Linetype);
  EXPECT_EQ(linetype.handle, continuous.handle);
  // The block record must start exactly where the linetype object ends, so neither call may write
  // anything extra in between.
  ObjectBack block(bytes, linetype.end);
  EXPECT_EQ(block.type, kR13BlockRecord);
  EXPECT_EQ(block.handle, source_->modelSpaceBlock);
}

TEST_F(TablesTest, BlockRecordNames) {
  struct Case {
    const char* name;
    const char* written;
  } cases[] = {{"*U12", "*U"}, {"*D7", "*D"}, {"DOOR", "DOOR"}};
  // Each pass takes two handles, one for the block and one for its entity: 0x600 and 0x601, then
  // 0x602 and 0x603, so none is used twice.
  u64 handle = 0x600;
  std::vector<u8> bytes;
  for (const Case& c : cases) {
    ListNode* node = toolkittest::AddBlock(source_.get(), c.name, handle++);
    StorageList* list = BlockHeaderOf(node)->extra.entities;
    EntityHeader header = EntityHeaderTemplate();
    EntityData data{};
    // The entity is there because the writer refuses a block whose entity list is empty.
    header.type = kEntityBlock;
    header.handle = H(handle++);
    ASSERT_EQ(AddEntity(source_.get(), list, header, data), 1);
    ASSERT_EQ(DwgR13WriteBlockRecordEntry(source_.get(), context(), BlockHeaderOf(node)->header,
                                          BlockHeaderOf(node)->extra),
              1);
  }
  // The model-space block keeps its name.
  BlockHeader model;
  ASSERT_EQ(FindBlockHeaderByHandle(source_.get(), source_->modelSpaceBlock, &model), 1);
  ListNode* modelNode = nullptr;
  // The lookup by handle gave only the header, but the writer also needs the block's extra part
  // with its entity list, so the list is walked to find the node itself.
  for (ListNode* node = ListFirst(source_->lists[kListBlock]); node; node = node->next)
    if (BlockHeaderOf(node)->header.handle == source_->modelSpaceBlock) modelNode = node;
  ASSERT_NE(modelNode, nullptr);
  ASSERT_EQ(DwgR13WriteBlockRecordEntry(source_.get(), context(), model, BlockHeaderOf(modelNode)->extra), 1);
  bytes = session_.Bytes();
  std::size_t at = 0;
  // The objects come back in the order written. "*U12" and "*D7" lose their numbers, while
  // "*MODEL_SPACE" is kept whole although it also starts with an asterisk.
  for (const char* expected : {"*U", "*D", "DOOR", "*MODEL_SPACE"}) {
    ObjectBack object(bytes, at);
    EXPECT_EQ(object.type, kR13BlockRecord);
    ReadBitLong();
    char name[64];
    ReadBitText(name, sizeof name);
    EXPECT_STREQ(name, expected);
    at = object.end;
  }
  EXPECT_EQ(at, bytes.size());
}

// Leaves a stack area full of non-zero bytes, as a deep call before the writer would.
[[gnu::noinline]] void DirtyStack() {
  // Volatile keeps the stores from being dropped as unused, and noinline on the function gives the
  // area a stack frame of its own, which later calls can reuse.
  volatile u8 area[8192];
  for (std::size_t i = 0; i < sizeof area; ++i) area[i] = u8(0xA5 ^ i);
}

TEST_F(TablesTest, BlockRecordNamesItsBlockFirstLastAndEndEntities) {
  ListNode* node = toolkittest::AddBlock(source_.get(), "DOOR", 0x800);
  StorageList* list = BlockHeaderOf(node)->extra.entities;
  for (const auto& [type, handle] :
       {std::pair{kEntityBlock, 0x801}, {kEntityLine, 0x802}, {kEntityLine, 0x803}, {kEntityEndBlock, 0x804}}) {
    EntityHeader header = EntityHeaderTemplate();
    EntityData data{};
    header.type = i16(type);
    header.handle = H(u64(handle));
    ASSERT_EQ(AddEntity(source_.get(), list, header, data), 1);
  }
  // Called right before the writer, so that a handle the writer left unset would likely hold this
  // pattern and fail the comparison, not pass by chance as zero.
  DirtyStack();
  ASSERT_EQ(
      DwgR13WriteBlockRecordEntry(source_.get(), context(), BlockHeaderOf(node)->header, BlockHeaderOf(node)->extra),
      1);
  const std::vector<u8> bytes = session_.Bytes();
  ObjectBack object(bytes, 0);
  object.ToHandles();
  Handle handle;
  ReadCodedHandle(&handle);  // owner
  ReadCodedHandle(&handle);  // extension dictionary
  ReadCodedHandle(&handle);  // external reference
  // The handles come in the order block, first, last and end entity. Two lines with different
  // handles are used so that first and last cannot be confused.
  for (u64 expected : {0x801, 0x802, 0x803, 0x804}) {
    ReadCodedHandle(&handle);
    EXPECT_EQ(handle, H(expected));
  }
}

TEST_F(TablesTest, BlockRecordWithoutEntitiesFails) {
  // AddBlock makes the block with its list but adds no entity, so the writer has no block entity
  // to name. It must return 0 and leave the reason in the toolkit's error code.
  ListNode* node = toolkittest::AddBlock(source_.get(), "EMPTY", 0x700);
  EXPECT_EQ(DwgR13WriteBlockRecordEntry(source_.get(), context(), BlockHeaderOf(node)->header,
                                        BlockHeaderOf(node)->extra),
            0);
  EXPECT_EQ(gToolkitContext->error, kErrR13BlockWithoutEntity);
}

}  // namespace
