// Non-entity objects, viewport-entity headers and class records of R13/R14 files, and the
// dictionary that owns each object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BitReader.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgR13DictionaryOwners.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13Objects.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13Tables.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityRecords.h"
#include "Objects.h"
#include "TempStream.h"

using namespace toolkit;
using toolkittest::H;
using toolkittest::NewDrawingFixture;
using toolkittest::ObjectBack;
using toolkittest::R13Session;
using toolkittest::ReadCodedHandle;

namespace {

using toolkit::Handle;

// Builds the entry stream a dictionary's data points to: a writer is opened on a new stream, the
// pairs go in one by one in list order, and the writer is closed before the stream is returned.
// Names are copied with strcpy, so each must fit the name field of DictionaryEntry. A test that
// gives the stream only to the object writer frees it itself.
TempStream* Entries(std::initializer_list<std::pair<const char*, u64>> items) {
  TempStream* stream = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(stream);
  for (const auto& [name, handle] : items) {
    // Zeroed for each pair, so nothing of a longer earlier name stays behind the terminator of a
    // shorter one.
    DictionaryEntry entry{};
    std::strcpy(entry.name, name);
    entry.handle = H(handle);
    WriteDictionaryEntry(writer, entry);
  }
  TempStreamCloseWrite(writer);
  return stream;
}

class ObjectsTest : public ::testing::TestWithParam<i16> {
 protected:
  void SetUp() override {
    // The write context takes over the source drawing's control handles, so both name the same
    // control objects, and the object map is begun before a test calls a writer.
    std::memcpy(session_.context()->controls, source_->controls, sizeof source_->controls);
    ASSERT_EQ(BeginObjectMap(session_.context()), 1);
  }
  Drawing* context() { return session_.context(); }
  R13Session session_{GetParam()};
  NewDrawingFixture source_;
};

TEST_P(ObjectsTest, DictionaryByVersionAndItsBlockRecordOwner) {
  // The extension dictionary of a block record, holding the block's reference list.
  ListNode* block = toolkittest::AddBlock(source_.get(), "DOOR", 0x900);
  BlockHeaderOf(block)->header.xdict = H(0x901);
  ObjectHeader header{};
  header.handle = H(0x901);
  header.type = kObjectDictionary;
  ObjectData data{};
  data.dictionary.count = 1;
  data.dictionary.entries = Entries({{"ACAD_BLKREFS", 0x902}});
  // The owner argument is null, yet 0x900 is read back as owner below: the writer finds it through
  // the block record whose xdict is this dictionary's handle.
  ASSERT_EQ(DwgR13WriteDictionary(source_.get(), context(), header, data, Handle{}), 1);
  TempStreamFree(data.dictionary.entries);
  const std::vector<u8> bytes = session_.Bytes();
  ObjectBack object(bytes, 0);
  EXPECT_EQ(object.type, kR13Dictionary);
  EXPECT_EQ(ReadBitLong(), 0u);  // reactors
  EXPECT_EQ(ReadBitLong(), 1u);
  // Version 6 puts one more byte between the entry count and the first name; version 5 goes
  // straight to the name.
  if (GetParam() == 6) {
    EXPECT_EQ(ReadBitRawChar(), 0);
  }
  char name[64];
  ReadBitText(name, sizeof name);
  EXPECT_STREQ(name, "ACAD_BLKREFS");
  // The data ends here: the handles follow at once.
  const std::uint64_t used = std::uint64_t(bytes[0] | bytes[1] << 8) * 8 - BitsRemaining();
  // The stored bit size must equal the bits read so far, which is why the handles can be read next
  // without a jump.
  EXPECT_EQ(object.bitSize, used);
  Handle handle;
  EXPECT_EQ(ReadCodedHandle(&handle), 3);
  EXPECT_EQ(handle, H(0x900));
  EXPECT_EQ(ReadCodedHandle(&handle), 3);  // no extension dictionary
  EXPECT_EQ(handle, Handle{});
  EXPECT_EQ(ReadCodedHandle(&handle), 2);
  EXPECT_EQ(handle, H(0x902));
}

TEST_P(ObjectsTest, SpatialFilterWithoutClipsHasNoClipDistances) {
  ObjectHeader header{};
  header.handle = H(0x910);
  // The type is a class number looked up in the source drawing, not a fixed code; zero would mean
  // that no such class was found.
  header.type = SpatialFilterClassNumber(source_.get());
  ASSERT_NE(header.type, 0);
  ObjectData data{};
  data.spatialFilter.extrusion[2] = 1;
  data.spatialFilter.display = 1;
  // The distances are set while their switches stay zero. A writer that stored 5 or 6 anyway would
  // shift all the values read after the switches.
  data.spatialFilter.front = 5;  // present but switched off
  data.spatialFilter.back = 6;
  ASSERT_EQ(DwgR13WriteCustomObject(source_.get(), context(), header, data, Handle{}), 1);
  const std::vector<u8> bytes = session_.Bytes();
  ObjectBack object(bytes, 0);
  EXPECT_EQ(object.type, u16(header.type));
  ReadBitLong();
  EXPECT_EQ(ReadBitShort(), 0);
  double point[3];
  // Both points go into one buffer because only their place in the bit stream matters here;
  // skipping a read would misplace the later ones.
  ReadBit3dPoint(point);
  ReadBit3dPoint(point);
  EXPECT_EQ(ReadBitShort(), 1);
  EXPECT_EQ(ReadBitShort(), 0);
  EXPECT_EQ(ReadBitShort(), 0);
  for (int i = 0; i < 24; ++i) {
    // Starting from -1 keeps a read that stores nothing from passing as a zero.
    double value = -1;
    ReadBitDouble(&value);
    EXPECT_EQ(value, 0.0);
  }
  // The first two bytes hold the object's size in bytes, low byte first. With a size of 40 and 100
  // bits remaining, 40 * 8 - 100 = 220 bits have been read.
  const std::uint64_t used = std::uint64_t(bytes[0] | bytes[1] << 8) * 8 - BitsRemaining();
  EXPECT_EQ(object.bitSize, used);
}

TEST_P(ObjectsTest, OnlyTheCurrentViewportsHeaderIsNamed) {
  // Each row pairs a viewport's handle with the handle its header object is written under:
  // viewport 0x20 gives object 0x41, and the null handle of the first call gives 0x40.
  Handle pairs[3][2] = {{Handle{}, H(0x40)}, {H(0x20), H(0x41)}, {H(0x21), H(0x42)}};
  session_.state().vxPairs = pairs;
  session_.state().vxCount = 3;
  // The current viewport is given by its header's handle, not by the viewport's own 0x21, so only
  // the third object gets the name "1".
  session_.state().currentViewport = H(0x42);
  ViewportData viewport{};
  viewport.on = 1;
  ASSERT_EQ(DwgR13WriteVxEntry(context(), Handle{}, viewport, Handle{}), 1);
  ASSERT_EQ(DwgR13WriteVxEntry(context(), H(0x20), viewport, H(0x42)), 1);
  ASSERT_EQ(DwgR13WriteVxEntry(context(), H(0x21), viewport, Handle{}), 1);
  // A viewport without a row makes the writer return 0. It must also leave no bytes behind, which
  // the closing check on the total size would show.
  EXPECT_EQ(DwgR13WriteVxEntry(context(), H(0x22), viewport, Handle{}), 0);  // no header
  // The session outlives this test body but the array does not, so the pointer is cleared before
  // the array goes out of scope.
  session_.state().vxPairs = nullptr;
  session_.state().vxCount = 0;
  const std::vector<u8> bytes = session_.Bytes();
  std::size_t at = 0;
  for (const auto& [handle, name] : std::vector<std::pair<u64, std::string>>{{0x40, ""}, {0x41, ""}, {0x42, "1"}}) {
    ObjectBack object(bytes, at);
    EXPECT_EQ(object.type, kR13VxEntry);
    EXPECT_EQ(object.handle, H(handle));
    ReadBitLong();
    char text[64];
    ReadBitText(text, sizeof text);
    EXPECT_EQ(std::string(text), name);
    // Objects lie one after another without gaps, so the end of one is the start of the next.
    at = object.end;
  }
  EXPECT_EQ(at, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Versions, ObjectsTest, ::testing::Values(i16(5), i16(6)));

TEST(DictionaryOwnersTest, TheFirstDictionaryListingAnObjectOwnsIt) {
  R13Session session(6);
  NewDrawingFixture source;
  ObjectHeader header{};
  ObjectData data{};
  header.type = kObjectDictionary;
  header.handle = H(0x950);
  data.dictionary.count = 2;
  data.dictionary.entries = Entries({{"ACAD_GROUP", 0x951}, {"MINE", 0x952}});
  ASSERT_EQ(AddObject(source.get(), header, data), 1);
  // Header and data are reused, so the type carries over while handle, count and entries are
  // replaced. 0x952 is now listed by both dictionaries, and the lookup must answer 0x950, the one
  // added first.
  header.handle = H(0x953);
  data.dictionary.count = 1;
  data.dictionary.entries = Entries({{"ALSO", 0x952}});
  ASSERT_EQ(AddObject(source.get(), header, data), 1);
  DictionaryOwnerTable table{};
  ASSERT_EQ(BuildDictionaryOwnerTable(source.get(), &table), 1);
  // The table also picks out the group dictionary, from the entry named ACAD_GROUP.
  EXPECT_EQ(table.groupDictionary, H(0x951));
  Handle owner;
  FindObjectOwner(H(0x952), table, &owner);
  EXPECT_EQ(owner, H(0x950));
  // The variable still holds 0x950 from the lookup before, so this also shows that an unlisted
  // object sets the owner to null rather than leaving it alone.
  FindObjectOwner(H(0x999), table, &owner);
  EXPECT_EQ(owner, Handle{});
  FreeDictionaryOwnerTable(&table);
}

}  // namespace
