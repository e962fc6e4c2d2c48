// Decoding the raw extended data of R12-family DWG, DXF and R13/R14 DWG records into groups.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DwgFormat.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"
#include "XDataDecoder.h"
#include "XDataStream.h"

using namespace toolkit;

namespace {

using Bytes = std::vector<u8>;

// Sized once and filled: an insert after an initializer list trips GCC 12's bounds warning.
Bytes Text(const std::string& text) {
  Bytes bytes(1 + text.size());
  // The length is a single byte, so a text may have at most 255 bytes here; 256 would wrap to a
  // length of 0.
  bytes[0] = u8(text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + 1);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Takes the value's bytes as they lie in memory: on a little-endian machine the i16 -3 becomes FD
// FF.
template <typename T>
Bytes Raw(T value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// A drawing of that kind and version whose last record carried these extended-data bytes.
class XDataDecoding {
 public:
  // The raw bytes and their length live in the global toolkit context, not in this object. A test
  // therefore needs a StartedToolkit first, and a second XDataDecoding replaces the input of the
  // one before. The length is kept in 16 bits, which bounds `raw` to 65535 bytes.
  XDataDecoding(i8 kind, i16 version, const Bytes& raw) : drawing_(std::make_unique<Drawing>()) {
    drawing_->fileKind = kind;
    drawing_->version = version;
    std::memcpy(gToolkitContext->readObjectBuffer, raw.data(), raw.size());
    gToolkitContext->xdataLength = u16(raw.size());
    BeginXDataRead(drawing_.get());
  }
  // Decodes until the decoder answers 0. The limit of 100 groups ends the loop even if the decoder
  // stops advancing, so such an error shows as a wrong count and not as a hang.
  std::vector<XDataGroup> All() {
    std::vector<XDataGroup> groups;
    // One group serves all the calls and is copied out after each, so a field the decoder leaves
    // alone still holds what an earlier group put there.
    XDataGroup group{};
    while (groups.size() < 100 && DecodeXDataGroup(drawing_.get(), &group)) groups.push_back(group);
    return groups;
  }

 private:
  std::unique_ptr<Drawing> drawing_;
};

// The length WriteXDataGroup gives the group in the stream.
u16 WrittenLength(XDataGroup group) {
  // The group is the function's own copy: the write stores the length in it, and the caller's
  // group keeps the length it was decoded with.
  TempStream* record = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(record);
  WriteXDataGroup(writer, &group);
  TempStreamCloseWrite(writer);
  TempStreamFree(record);
  return group.length;
}

// Each group starts with one byte holding its code less 1000: 1 stands for 1001, 70 for 1070, 10
// for 1010. Names and strings follow as a length byte and their characters, a chunk as a length
// byte and its bytes, and numbers in binary.
TEST(XDataDecoder, DxfGroupsAndTheirWrittenLengths) {
  toolkittest::StartedToolkit toolkit;
  // 200 is above 127, so a length byte taken as signed would come out as -56; the name and the
  // chunk both test this.
  const std::string longName(200, 'N');
  Bytes chunk(200);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = u8(i * 7);
  const Bytes raw = Join({{1}, Text(longName),               // 1001, a 200-byte name
                          {0}, Text(""),                     // 1000, empty
                          {2, 0}, {2, 1},                    // 1002 "{" and "}"
                          {4}, {200}, chunk,                 // 1004, 200 bytes
                          {3}, Text("WALLS"),                // 1003
                          {70}, Raw<i16>(-3), {40}, Raw(2.5), {10}, Raw(1.0), Raw(2.0), Raw(3.0)});
  XDataDecoding decoding(kFileKindAsciiDxf, kVersionAC1009, raw);
  const std::vector<XDataGroup> groups = decoding.All();
  ASSERT_EQ(groups.size(), 9u);
  EXPECT_EQ(groups[0].code, 1001);
  // Application and layer names are left in the context and not in the group. They can be checked
  // after All() because the data names just one of each.
  EXPECT_EQ(std::string(gToolkitContext->xdataApplicationName), longName);
  EXPECT_EQ(groups[1].code, 1000);
  EXPECT_STREQ(groups[1].value.text, "");
  // The written length covers the content alone, with no terminator: 0 for the empty string, 1 for
  // a brace, 200 for the chunk.
  EXPECT_EQ(WrittenLength(groups[1]), 0);
  EXPECT_STREQ(groups[2].value.text, "{");
  EXPECT_STREQ(groups[3].value.text, "}");
  EXPECT_EQ(WrittenLength(groups[2]), 1);
  EXPECT_EQ(groups[4].code, 1004);
  EXPECT_EQ(Bytes(groups[4].value.bytes, groups[4].value.bytes + groups[4].length), chunk);
  EXPECT_EQ(WrittenLength(groups[4]), 200);
  EXPECT_EQ(groups[5].code, 1003);
  EXPECT_STREQ(gToolkitContext->xdataLayerName, "WALLS");
  EXPECT_EQ(groups[6].value.word, -3);
  EXPECT_EQ(groups[7].value.real, 2.5);
  EXPECT_EQ(groups[8].code, 1010);
  EXPECT_EQ(groups[8].value.point[2], 3.0);
}

// In this family 1001 and 1003 carry a two-byte table index where DXF has a name. Decoding only
// records the index in the context, so the drawing needs no tables here.
TEST(XDataDecoder, R12FamilyReferencesAreIndexes) {
  toolkittest::StartedToolkit toolkit;
  XDataDecoding decoding(kFileKindDwg, kVersionAC1009, Join({{1}, Raw<i16>(4), {3}, Raw<i16>(9), {0}, Text("x")}));
  const std::vector<XDataGroup> groups = decoding.All();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].code, 1001);
  EXPECT_EQ(gToolkitContext->xdataApplicationIndex, 4);
  EXPECT_EQ(gToolkitContext->xdataLayerIndex, 9);
  EXPECT_STREQ(groups[2].value.text, "x");
}

TEST(XDataDecoder, R13ApplicationBlocks) {
  toolkittest::StartedToolkit toolkit;
  // A layer Handle takes a fixed 8 bytes, most significant first, so the closing 01 2A reads as
  // 0x12A.
  const Bytes layer = {0, 0, 0, 0, 0, 0, 0x01, 0x2A};
  // Groups of the first block: a 1003 Handle and a string with its code page.
  const Bytes groupsOfBlock = Join({{3}, layer, {0, 2, 0x1E, 0}, {'h', 'i'}});
  // A block opens with a 16-bit size and the application's Handle as a byte count and that many
  // bytes: 02 12 34 is 0x1234. The first size is that of the groups alone, 9 + 6 = 15 bytes,
  // without the Handle. The Handle comes out as a 1001 group of its own. After the size of 0 the
  // remaining bytes must not be decoded.
  const Bytes raw = Join({Raw<u16>(u16(groupsOfBlock.size())), {0x02, 0x12, 0x34}, groupsOfBlock,
                          Raw<u16>(2), {0x01, 0x07}, {70}, Raw<i16>(5),
                          Raw<u16>(0), {0, 'z', 'z'}});
  XDataDecoding decoding(kFileKindDwg, kVersionAC1014, raw);
  const std::vector<XDataGroup> groups = decoding.All();
  ASSERT_EQ(groups.size(), 5u);
  EXPECT_EQ(groups[0].code, 1001);
  EXPECT_EQ(HandleValue(groups[0].value.handle), 0x1234u);
  EXPECT_EQ(groups[1].code, 1003);
  EXPECT_EQ(HandleValue(groups[1].value.handle), 0x12Au);
  EXPECT_STREQ(groups[2].value.text, "hi");
  EXPECT_EQ(groups[3].code, 1001);
  EXPECT_EQ(HandleValue(groups[3].value.handle), 0x07u);
  EXPECT_EQ(groups[4].value.word, 5);

  // This overwrites the shared buffer, which is harmless as the first data's groups were already
  // copied out. The well-formed block start behind the zero size must not be reached.
  XDataDecoding empty(kFileKindDwg, kVersionAC1014, Join({Raw<u16>(0), Raw<u16>(2), {0x01, 0x07}}));
  EXPECT_TRUE(empty.All().empty());  // a size of 0 ends the data at once
}

TEST(XDataDecoder, GroupsRunningPastTheDataEndIt) {
  toolkittest::StartedToolkit toolkit;
  // `groups` counts what is decoded whole before the broken group. In the first case the 1070
  // counts and the chunk, which claims 200 bytes with 10 present, does not. Half a point has 8 of
  // its 24 bytes. In the last case the application's Handle already gives a 1001, and the string
  // then claims 9 bytes with none left in its block.
  struct Case {
    const char* name;
    i8 kind;
    i16 version;
    Bytes raw;
    std::size_t groups;
  } cases[] = {
      {"a chunk longer than the data", kFileKindAsciiDxf, kVersionAC1009, Join({{70}, Raw<i16>(1), {4, 200}, Bytes(10)}), 1},
      {"a name longer than the data", kFileKindAsciiDxf, kVersionAC1009, {1, 250, 'A'}, 0},
      {"half a point", kFileKindDwg, kVersionAC1009, Join({{10}, Raw(1.0)}), 0},
      {"a block Handle of more than 8 bytes", kFileKindDwg, kVersionAC1014, Join({Raw<u16>(12), {0x0C}, Bytes(12)}), 0},
      {"a string past its block's bytes", kFileKindDwg, kVersionAC1014, Join({Raw<u16>(4), {0x01, 0x05}, {0, 9, 0, 0}}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XDataDecoding decoding(c.kind, c.version, c.raw);
    EXPECT_EQ(decoding.All().size(), c.groups);
  }
}

}  // namespace
