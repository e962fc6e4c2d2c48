// Object regions of R13/R14 files: heads, parts, the object map, control objects, and damaged
// maps and objects.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BitWriter.h"
#include "BufferedFile.h"
#include "ObjectFrames.h"
#include "Drawing.h"
#include "ObjectHeads.h"
#include "ObjectMap.h"
#include "RegionWriter.h"
#include "TableSeek.h"
#include "TempStream.h"
#include "WriterTestSupport.h"
#include "XDataStream.h"

using namespace toolkit;
using toolkittest::RegionObject;
using toolkittest::WriteSession;

namespace {

using toolkit::Handle;

// Reasons passed to Record, oldest first. The vector is global, so it outlives a single test and
// has to be cleared before reasons are compared.
std::vector<i16> gReasons;
i16 Record(i16 reason) {
  gReasons.push_back(reason);
  return 0;
}

// A drawing reading a region file.
class RegionReader {
 public:
  // Takes the map offset from the caller, since no file header is read here. The map itself is not
  // loaded: a test that seeks by handle calls BuildObjectMap first, while DwgR13ReadObjectHead
  // works from the file's current position.
  RegionReader(const std::string& path, u32 mapOffset) {
    drawing_.file = BufferedFileOpen(path.c_str());
    EXPECT_NE(drawing_.file, nullptr);
    drawing_.objectMap.mapOffset = mapOffset;
    drawing_.noFile = 0;
  }
  // Frees the map entries hanging off the drawing, then closes the file. A test that never built a
  // map comes through here as well.
  ~RegionReader() {
    FreeObjectMap(&drawing_);
    BufferedFileClose(drawing_.file);
  }
  Drawing* get() { return &drawing_; }

 private:
  Drawing drawing_{};
};

class ObjectRegionTest : public ::testing::Test {
 protected:
  // session_ is a member, so it is already constructed when this body hooks the callback into
  // gToolkitContext. Clearing gReasons keeps reasons from an earlier test in the same process out
  // of this one.
  ObjectRegionTest() {
    gToolkitContext->errorCallback = Record;
    gReasons.clear();
  }
  WriteSession session_;
};

// Writes three objects and reads them back by position alone, without building the map. Each head
// read leaves the bit reader at the object's own data, so the body has to be read before the next
// seek.
TEST_F(ObjectRegionTest, HeadsExtendedDataGraphicsAndSteppedOverObjects) {
  TempStream* xdata = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(xdata);
  XDataGroup group{};
  group.code = 1001;
  group.value.handle = HandleFromValue(0x12);
  WriteXDataGroup(writer, &group);
  group.code = 1070;
  group.value.word = 5;
  WriteXDataGroup(writer, &group);
  TempStreamCloseWrite(writer);
  // Type 42 carries extended data, type 0 has no body and takes up a place to be skipped, and type
  // 19 is written with the flag that matches the graphics argument of the later read.
  const std::vector<RegionObject> objects = {
      {42, 0x20, [] { WriteBitText("first"); }, false, xdata},
      {0, 0x21, nullptr},  // unused
      {19, 0x22, [] { WriteBitDouble(2.5); }, true},
  };
  const toolkittest::Region region = toolkittest::WriteRegion(session_.context(), objects);
  TempStreamFree(xdata);
  // The writing side is finished before the reader opens the same path, so that the reader sees
  // the whole region.
  session_.Closed();
  RegionReader open(session_.path(), region.mapOffset);
  Drawing* drawing = open.get();
  BufferedFileSeek(drawing->file, i32(region.offsets[0]), 0);
  Handle handle{};
  u8 hasXData = 0;
  ASSERT_EQ(DwgR13ReadObjectHead(drawing, &handle, &hasXData, false, nullptr), 42);
  EXPECT_EQ(HandleValue(handle), 0x20u);
  EXPECT_EQ(hasXData, 1);
  // Its extended data: length 3, the handle's code byte and byte, the bytes, then 0.
  const u8* xdataBytes = gToolkitContext->readObjectBuffer;
  // The length 3 counts only the data bytes, not the handle. 0x51 is handle code 5 with one byte
  // following, 0x12. Then 0x46 is 70, group 1070 less 1000, and 5, 0 is the word, low byte first.
  // With the two closing zeros that makes 2 + 2 + 3 + 2 = 9 bytes.
  EXPECT_EQ(std::vector<u8>(xdataBytes, xdataBytes + 9), (std::vector<u8>{3, 0, 0x51, 0x12, 0x46, 5, 0, 0, 0}));
  EXPECT_EQ(gToolkitContext->xdataLength, 9);
  char text[16];
  ReadBitText(text, 15);
  EXPECT_STREQ(text, "first");
  // The unused object is stepped over.
  BufferedFileSeek(drawing->file, i32(region.offsets[1]), 0);
  TempStream* graphics = nullptr;
  // handle and hasXData still hold the first object's values, so the checks below also show that
  // the head read overwrites both, setting hasXData back from 1 to 0.
  ASSERT_EQ(DwgR13ReadObjectHead(drawing, &handle, &hasXData, true, &graphics), 19);
  EXPECT_EQ(HandleValue(handle), 0x22u);
  EXPECT_EQ(hasXData, 0);
  double d = 0;
  ReadBitDouble(&d);
  EXPECT_EQ(d, 2.5);
  // After the last object comes the map: the end.
  BufferedFileSeek(drawing->file, i32(region.mapOffset), 0);
  // The head read returns 0 at the end of the objects and on damage alike. BitReaderFailed tells
  // the two apart, and here it must stay false.
  EXPECT_EQ(DwgR13ReadObjectHead(drawing, &handle, &hasXData, false, nullptr), 0);
  EXPECT_FALSE(BitReaderFailed());
}

TEST_F(ObjectRegionTest, AnObjectInPartsKnowsWhereEachByteLies) {
  std::string bytes(70000, '\0');
  // i * 7 repeats every 256 bytes, so i / 300 is added to shift later cycles: byte 512 is 1 where
  // byte 0 is 0. A part joined at the wrong place then shows up in the final comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 300);
  const std::vector<RegionObject> objects = {{500, 0x30, [&] {
                                                // WriteBitBytes takes a 16-bit count, which 70000
                                                // does not fit, so the data goes out as 30000, 30000
                                                // and 10000 bytes.
                                                for (std::size_t at = 0; at < bytes.size(); at += 30000)
                                                  WriteBitBytes(bytes.data() + at, u16(std::min<std::size_t>(30000, bytes.size() - at)));
                                              }}};
  const toolkittest::Region region = toolkittest::WriteRegion(session_.context(), objects);
  session_.Closed();
  RegionReader open(session_.path(), region.mapOffset);
  Drawing* drawing = open.get();
  BufferedFileSeek(drawing->file, i32(region.offsets[0]), 0);
  Handle handle{};
  u8 hasXData = 0;
  ASSERT_EQ(DwgR13ReadObjectHead(drawing, &handle, &hasXData, false, nullptr), 500);
  // The rest of the test depends on there being two parts: the loop has to cross from one to the
  // other, and checks holds one counter for each partIndex.
  EXPECT_EQ(drawing->bits.partCount, 2);
  // The head ends at a bit offset; read the bytes one at a time, checking now and then, in each
  // part, that the reader's file position holds the byte under it.
  const std::string file = toolkittest::FileBytes(session_.path());
  std::string read(bytes.size(), '\0');
  int checks[2] = {0, 0};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The position is compared before the byte is read, while current still points at the byte the
    // next read starts in. A step of 997 gives 71 checks over the 70000 bytes.
    if (i % 997 == 0) {
      const u32 at = BitReaderFilePosition();
      // Stops the test before a wrong position is used as an index into the file's bytes.
      ASSERT_LT(at, file.size());
      EXPECT_EQ(u8(file[at]), *drawing->bits.current) << i;
      ++checks[drawing->bits.partIndex];
    }
    read[i] = char(ReadBitRawChar());
  }
  // Without these counts the position checks could all fall in one part and the test would still
  // pass.
  EXPECT_GT(checks[0], 10);
  EXPECT_GT(checks[1], 10);
  EXPECT_EQ(read, bytes);
  EXPECT_FALSE(BitReaderFailed());
}

// Each object's body holds its own handle, so a seek that lands on the wrong object is caught by
// the data as well as by the head.
TEST_F(ObjectRegionTest, TheMapFindsEveryObjectAndReadsOnInOrder) {
  std::vector<RegionObject> objects;
  for (std::uint64_t handle = 1; handle <= 512; ++handle)
    objects.push_back({40, handle, [handle] { WriteBitLong(u32(handle)); }});
  const toolkittest::Region region = toolkittest::WriteRegion(session_.context(), objects);
  session_.Closed();
  RegionReader open(session_.path(), region.mapOffset);
  Drawing* drawing = open.get();
  ASSERT_EQ(BuildObjectMap(drawing), 1);
  const ObjectMap& map = drawing->objectMap;
  // With two entries to a slot, slot n starts at handle 2n + 1: slot 1 at 3, slot 255 at 511. The
  // 512 entries fill 256 slots. The checked slots from 256 on hold filler, with an all-ones handle
  // that keeps the slots in ascending order.
  EXPECT_EQ(map.slotCount, 512);
  EXPECT_EQ(HandleValue(map.slots[1].first), 3u) << "slots of two entries";
  EXPECT_EQ(HandleValue(map.slots[255].first), 511u);
  EXPECT_EQ(map.slots[256].position, 2000000000);
  EXPECT_EQ(HandleValue(map.slots[511].first), 0xFFFFFFFFFFFFFFFFu);
  // The counter is compared with its value here rather than with zero, so searches made before
  // this point do not matter.
  const long searches = ObjectMapSearchCount();
  for (std::uint64_t handle = 1; handle <= 512; ++handle) {
    ASSERT_EQ(SeekObjectByHandle(drawing, HandleFromValue(handle)), 1) << handle;
    EXPECT_EQ(BufferedFileTell(drawing->file), region.offsets[handle - 1]);
    EXPECT_EQ(HandleValue(drawing->currentObject), handle);
  }
  EXPECT_EQ(ObjectMapSearchCount(), searches) << "in ascending order nothing is searched";
  // Out of order, and what is not there.
  for (std::uint64_t handle : {300ull, 7ull, 512ull, 256ull}) {
    ASSERT_EQ(SeekObjectByHandle(drawing, HandleFromValue(handle)), 1);
    Handle own{};
    u8 hasXData = 0;
    ASSERT_EQ(DwgR13ReadObjectHead(drawing, &own, &hasXData, false, nullptr), 40);
    EXPECT_EQ(HandleValue(own), handle);
    EXPECT_EQ(ReadBitLong(), handle);
  }
  // A null handle and 513, one past the last entry, are both reported as not found. Finding 100
  // afterwards shows that a failed lookup leaves the map usable.
  EXPECT_EQ(SeekObjectByHandle(drawing, Handle{}), 0);
  EXPECT_EQ(SeekObjectByHandle(drawing, HandleFromValue(513)), 0);
  EXPECT_EQ(SeekObjectByHandle(drawing, HandleFromValue(100)), 1);
}

TEST_F(ObjectRegionTest, ControlObjectsCountTheirEntries) {
  const std::vector<RegionObject> objects = {{48, 0x1, [] {
                                                WriteBitLong(4);  // the entry count
                                                WriteBitHandle(Handle{}, 4);  // owner
                                                WriteBitHandle(Handle{}, 3);  // extension dictionary
                                                for (std::uint64_t entry : {0x10ull, 0ull, 0x12ull, 0ull})
                                                  WriteBitHandle(HandleFromValue(entry), 2);
                                              }}};
  const toolkittest::Region region = toolkittest::WriteRegion(session_.context(), objects);
  session_.Closed();
  RegionReader open(session_.path(), region.mapOffset);
  ASSERT_EQ(BuildObjectMap(open.get()), 1);
  // OpenControlObject reads past the entry count, the owner and the extension dictionary, so the
  // next handle read is the first entry.
  ASSERT_EQ(OpenControlObject(open.get(), HandleFromValue(1)), 1);
  Handle entry{};
  ReadBitHandle(&entry);
  EXPECT_EQ(HandleValue(entry), 0x10u);
  // Counting from the head again.
  SeekObjectByHandle(open.get(), HandleFromValue(1));
  Handle own{};
  u8 hasXData = 0;
  DwgR13ReadObjectHead(open.get(), &own, &hasXData, false, nullptr);
  i32 count = i32(ReadBitLong());
  // The count goes in as the number of entries stored and comes back as the number that are not
  // null: 4 in, two of them null, 2 out. The call has to follow directly on reading the count,
  // because it reads on from there.
  CountControlEntries(&count);
  EXPECT_EQ(count, 2);
}

TEST_F(ObjectRegionTest, DamagedMapsEndWithAFailure) {
  // The strings are built with explicit lengths because they contain zero bytes, at which a plain
  // literal would end. A section size is two bytes, high byte first, and counts itself: 00 01 is
  // 1, too small for its own field, and 40 00 is 16384 with only two bytes behind it.
  struct Case {
    const char* name;
    std::string map;
  } cases[] = {
      {"a section smaller than its size field", std::string("\x00\x01", 2)},
      {"entries past their section", std::string("\x00\x04\x81\x81\x81\x00\x00\x00\x02", 9)},
      {"a section past the end of the file", std::string("\x40\x00\x01\x02", 4)},
      {"the file ends inside the size", std::string("\x00", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The four letters of "head" put the map at offset 4, the offset given to the reader below.
    const std::string path = session_.folder().Write(std::string("map-") + c.name, "head" + c.map);
    RegionReader open(path, 4);
    // A failed build leaves no partial map: entries is null, and a later seek reports not found
    // instead of using what was read.
    EXPECT_EQ(BuildObjectMap(open.get()), 0);
    EXPECT_EQ(open.get()->objectMap.entries, nullptr);
    EXPECT_EQ(SeekObjectByHandle(open.get(), HandleFromValue(1)), 0);
  }
}

TEST_F(ObjectRegionTest, ObjectsTooLargeForTheirBuffersAreRefusedBeforeAnythingIsCopied) {
  // A first window beyond the read buffer: the size words FFFF and 1.
  const std::string path = session_.folder().Write("large", std::string("\xFF\xFF\x01\x00", 4) + std::string(70000, 'x'));
  // The map offset lies far past the end of the file, so the 0 returned below cannot mean that the
  // objects ended at the map. The 70000 bytes after the size words leave enough data for the
  // window, so its size is what gets refused.
  RegionReader open(path, 1u << 30);
  Handle handle{};
  u8 hasXData = 0;
  EXPECT_EQ(DwgR13ReadObjectHead(open.get(), &handle, &hasXData, false, nullptr), 0);
  EXPECT_TRUE(BitReaderFailed());
  EXPECT_EQ(gReasons, std::vector<i16>{kReasonInconsistentData});

  // Extended data beyond its 16384-byte buffer: two applications of 9000 bytes each.
  gReasons.clear();
  const std::string big(9000, 'y');
  // This object is written by hand: type, handle, then the extended data blocks, each with a
  // length and an application handle, closed by a zero length. Each block of 9000 fits the buffer
  // by itself, and only the sum of 18000 passes 16384, so the limit has to hold for the running
  // total.
  StartObjectBits(session_.context());
  WriteBitShort(42);
  WriteBitHandle(HandleFromValue(1), 0);
  for (int application = 0; application < 2; ++application) {
    WriteBitShort(u16(big.size()));
    WriteBitHandle(HandleFromValue(0x12), 5);
    WriteBitBytes(big.data(), u16(big.size()));
  }
  WriteBitShort(0);
  ASSERT_EQ(FlushObject(session_.context()), 1);
  session_.Closed();
  RegionReader xdata(session_.path(), 1u << 30);
  // The buffer holds what earlier reads left in it: cleared, a copy shows.
  std::memset(gToolkitContext->readObjectBuffer, 0, kObjectBufferSize);
  EXPECT_EQ(DwgR13ReadObjectHead(xdata.get(), &handle, &hasXData, false, nullptr), 0);
  EXPECT_EQ(gReasons, std::vector<i16>{kReasonInconsistentData});
  // The first block takes two length bytes, two handle bytes and 9000 data bytes, indexes 0 to
  // 9003. Index 9006 lies just behind the second block's length, where a copy would have put the
  // nonzero handle code byte.
  EXPECT_EQ(gToolkitContext->readObjectBuffer[9003 + 3], 0) << "the second block was not copied";
}

}  // namespace

namespace {

// The region the object reader's fuzz entry starts from: its first four bytes the map's offset,
// then objects of each kind the head reads, then the map. VELMORA_RECORD_SEEDS=1 writes it.
TEST(ObjectRegionSeed, TheFuzzSeedIsARegionOfTheWriter) {
  WriteSession session;
  TempStream* xdata = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(xdata);
  XDataGroup group{};
  group.code = 1001;
  group.value.handle = HandleFromValue(0x12);
  WriteXDataGroup(writer, &group);
  group.code = 1000;
  std::strcpy(group.value.text, "seed");
  WriteXDataGroup(writer, &group);
  TempStreamCloseWrite(writer);
  const std::vector<RegionObject> objects = {
      {48, 0x1, [] {
         // The entries name the two objects written below, with a null one between them.
         WriteBitLong(3);
         WriteBitHandle(Handle{}, 4);
         WriteBitHandle(Handle{}, 3);
         for (std::uint64_t entry : {0x2ull, 0ull, 0x3ull}) WriteBitHandle(HandleFromValue(entry), 2);
       }},
      {42, 0x2, [] { WriteBitText("dictionary"); WriteBitLong(7); }, false, xdata},
      {0, 0x9, nullptr},
      {19, 0x3, [] { const double p[3] = {1, 2, 3}; WriteBit3dPoint(p); WriteBitDouble(0.5); }, true},
  };
  const toolkittest::Region region = toolkittest::WriteRegion(session.context(), objects);
  TempStreamFree(xdata);
  std::string bytes = session.Closed();
  // The offset is written low byte first over the existing bytes, not inserted before them, so
  // every position in the region, the map's own included, stays valid.
  for (int i = 0; i < 4; ++i) bytes[std::size_t(i)] = char(region.mapOffset >> (8 * i));
  const std::string seed = std::string(VL_SOURCE_DIR) + "/tests/fuzz/seeds/dwg_objects/region.dwgobjects";
  // The temporary stream is closed at the end of this statement, so the comparison below reads the
  // finished file. Without the variable the stored seed is only compared, and a change in the
  // writer's output fails here.
  if (std::getenv("VELMORA_RECORD_SEEDS")) std::ofstream(seed, std::ios::binary) << bytes;
  EXPECT_EQ(toolkittest::FileBytes(seed), bytes) << "re-record with VELMORA_RECORD_SEEDS=1";
}

}  // namespace

namespace {

TEST_F(ObjectRegionTest, TableSeekPassesOverNullEntries) {
  // The control object lists 0x10, 0x1234, 0x12, while the objects are written in ascending handle
  // order. The walk below must follow the table's order, not that of the file or the map.
  const std::vector<RegionObject> objects = {
      {48, 0x1, [] {
         WriteBitLong(5);
         WriteBitHandle(Handle{}, 4);
         WriteBitHandle(Handle{}, 3);
         for (std::uint64_t entry : {0x10ull, 0ull, 0x1234ull, 0ull, 0x12ull}) WriteBitHandle(HandleFromValue(entry), 2);
       }},
      {51, 0x10, [] { WriteBitText("A"); }},
      {51, 0x12, [] { WriteBitText("C"); }},
      {51, 0x1234, [] { WriteBitText("B"); }},
  };
  const toolkittest::Region region = toolkittest::WriteRegion(session_.context(), objects);
  session_.Closed();
  RegionReader open(session_.path(), region.mapOffset);
  // The version decides how DwgSeekTable finds a table: by control object here, by file position
  // for kVersionAC1009 at the end of the test.
  open.get()->version = kVersionAC1014;
  ASSERT_EQ(BuildObjectMap(open.get()), 1);
  // Three entries that are not null, the null ones among them passed over.
  ASSERT_EQ(DwgSeekTable(open.get(), 0, HandleFromValue(1), 3), 1);
  Handle entry{};
  for (std::uint64_t expected : {0x10ull, 0x1234ull, 0x12ull}) {
    // Each call hands back the next entry's handle and also moves the drawing to that object, as
    // currentObject shows.
    ASSERT_EQ(ReadHandleAndSeek(open.get(), &entry), 1);
    EXPECT_EQ(HandleValue(entry), expected);
    EXPECT_EQ(HandleValue(open.get()->currentObject), expected);
  }
  // After the third entry the walk reports its end with 0, and EndTableSeek then releases the
  // stream it was using.
  EXPECT_EQ(ReadHandleAndSeek(open.get(), &entry), 0);
  EndTableSeek(open.get());
  EXPECT_EQ(gToolkitContext->tableSeekStream, nullptr);
  // More entries asked for than the control object has.
  EXPECT_EQ(DwgSeekTable(open.get(), 0, HandleFromValue(1), 4), 0);
  EXPECT_EQ(gToolkitContext->tableSeekStream, nullptr);
  // With no table open, a read returns 0.
  EXPECT_EQ(ReadHandleAndSeek(open.get(), &entry), 0);
  // An R12-family table is a place in the file.
  open.get()->version = kVersionAC1009;
  // Here the second argument, 7, is the position to seek to, and the null handle plays no part.
  ASSERT_EQ(DwgSeekTable(open.get(), 7, Handle{}, 3), 1);
  EXPECT_EQ(BufferedFileTell(open.get()->file), 7u);
}

}  // namespace
