// R12-family files assembled from the header block, the table starts and records, the blocks
// start and the finish, then read by byte offset and through the structure checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BufferedFile.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFileChecks.h"
#include "DwgFormat.h"
#include "DwgR12FileLayout.h"
#include "DwgR12FileStructure.h"
#include "DwgR12HeaderBlock.h"
#include "TableRecords.h"
#include "ToolkitContext.h"
#include "WriterTestSupport.h"

namespace {

using namespace toolkit;
using toolkittest::WriteSession;

u32 LongAt(const std::string& bytes, std::size_t at) {
  u32 value = 0;
  for (int i = 0; i < 4; ++i) value |= u32(u8(bytes[at + i])) << (8 * i);
  return value;
}
u16 WordAt(const std::string& bytes, std::size_t at) { return u16(u8(bytes[at]) | u8(bytes[at + 1]) << 8); }

// A drawing's tables: a block, two layers (one deleted), a style, a linetype of 14 dashes, a
// UCS and an application.
// VX records of the statuses given, the first the file's blank one (-1: deleted).
std::string WriteSmallFile(WriteSession& session, i16 code, std::initializer_list<int> vx = {}) {
  Drawing* context = session.context();
  SetOutputVersion(context, code, context->header->acadver);
  EXPECT_EQ(DwgR12WriteHeaderBlock(context, context->header), 1);
  EXPECT_EQ(DwgR12StartEntities(context), 1);
  BlockHeader block{};
  std::strcpy(block.name, "*U3");
  block.flags = 0x30;
  LayerRecord layer{}, gone{};
  std::strcpy(layer.name, "WALLS");
  layer.colour = 5;
  std::strcpy(gone.name, "OLD");
  gone.flags = 0x04;
  gone.deleted = 1;
  TextStyleRecord style{};
  std::strcpy(style.name, "STANDARD");
  std::strcpy(style.fontFile, "txt");
  style.widthFactor = 1.0;
  LinetypeRecord linetype{};
  std::strcpy(linetype.name, "DOTS");
  linetype.alignment = 'A';
  linetype.dashCount = 14;
  for (int i = 0; i < 14; ++i) linetype.dashes[i].length = i + 1.0;
  UcsRecord ucs{};
  std::strcpy(ucs.name, "SITE");
  ucs.xAxis[0] = ucs.yAxis[1] = 1.0;
  ViewRecord view = DefaultViewRecord();
  std::strcpy(view.name, "FRONT");
  view.height = 12.5;
  VportRecord vport = DefaultVportRecord();
  std::strcpy(vport.name, "*ACTIVE");
  vport.snapRotation = 0.5;
  vport.viewTwist = 0.25;
  DimStyleRecord dimStyle{};
  std::strcpy(dimStyle.name, "STANDARD");
  dimStyle.dimscale = 2.0;
  dimStyle.dimgap = 0.09;
  std::strcpy(dimStyle.dimblk2, "ARROW");
  AppIdRecord app{};
  std::strcpy(app.name, "VELMORA");
  for (int t = kR12Block; t <= kR12Vx; ++t) {
    EXPECT_EQ(DwgR12StartTable(context, t), 1);
    if (t == kR12Block) { EXPECT_EQ(DwgR12WriteBlockRecord(nullptr, context, block, 0), 1); }
    if (t == kR12Layer) {
      EXPECT_EQ(DwgR12WriteLayerRecord(context, layer, 3), 1);
      EXPECT_EQ(DwgR12WriteLayerRecord(context, gone, 3), 1);
    }
    if (t == kR12Style) { EXPECT_EQ(DwgR12WriteStyleRecord(context, style), 1); }
    if (t == kR12Linetype) { EXPECT_EQ(DwgR12WriteLinetypeRecord(context, linetype), 1); }
    if (t == kR12View) { EXPECT_EQ(DwgR12WriteViewRecord(context, view), 1); }
    if (t == kR12Ucs) { EXPECT_EQ(DwgR12WriteUcsRecord(context, ucs), 1); }
    if (t == kR12Vport) { EXPECT_EQ(DwgR12WriteVportRecord(context, vport), 1); }
    if (t == kR12AppId) { EXPECT_EQ(DwgR12WriteAppIdRecord(context, app), 1); }
    if (t == kR12DimStyle) { EXPECT_EQ(DwgR12WriteDimStyleRecord(context, dimStyle), 1); }
    if (t == kR12Vx) {
      for (int status : vx)
        EXPECT_EQ(DwgR12WriteVxRecord(context, 0x01, "", u16(status < 0 ? 1 : status), status < 0, 5000 + status), 1);
    }
  }
  EXPECT_EQ(DwgR12StartBlocks(context), 1);
  EXPECT_EQ(DwgR12PatchBlockAddress(context, 0), 1);
  EXPECT_EQ(DwgR12FinishFile(context), 1);
  return session.Closed();
}

i16 Check(const std::string& path, i16 mode = 0) {
  BufferedFile* file = BufferedFileOpen(path.c_str());
  EXPECT_NE(file, nullptr);
  const i16 result = CheckDwgFile(file, mode);
  BufferedFileClose(file);
  return result;
}

TEST(DwgR12File, Ac1009PassesTheChecksAndLaysOutItsTables) {
  WriteSession session(kVersionAC1009);
  const std::string bytes = WriteSmallFile(session, kVersionAC1009);
  EXPECT_EQ(Check(session.path()), 0);
  EXPECT_EQ(gToolkitContext->error, 0);
  EXPECT_EQ(LongAt(bytes, 20), 1727u + 16);
  // The LAYER descriptor: size 41, two records.
  EXPECT_EQ(WordAt(bytes, 54), 41);
  EXPECT_EQ(LongAt(bytes, 56), 2u);
  const std::size_t layers = LongAt(bytes, 60);
  EXPECT_EQ(bytes.substr(layers + 1, 5), "WALLS");
  EXPECT_EQ(WordAt(bytes, layers + 37), 3);  // the linetype index
  // The deleted layer: only its flag byte and the CRC.
  const std::string gone = bytes.substr(layers + 41, 41);
  EXPECT_EQ(u8(gone[0]), 0x84);
  EXPECT_EQ(gone.substr(1, 38), std::string(38, '\0'));
  // The anonymous block keeps its xref bits in AC1009 and gains bit 0x01; its address is 0
  // with the flag bit.
  const std::size_t blocks = LongAt(bytes, 44 + 6);
  EXPECT_EQ(u8(bytes[blocks]), 0x31);
  EXPECT_EQ(LongAt(bytes, blocks + 35), 0x40000000u);
  // A linetype of 14 dashes keeps the 12 that fit and says 14.
  const std::size_t linetypes = LongAt(bytes, 74 + 6);
  EXPECT_EQ(u8(bytes[linetypes + 84]), 14);
  double last;
  std::memcpy(&last, bytes.data() + linetypes + 93 + 11 * 8, 8);
  EXPECT_EQ(last, 12.0);
  EXPECT_EQ(WordAt(bytes, 1589), 0);  // no VX participant
  // The viewport's twist before its height with the view, its snap angle after the eight
  // words with the snap.
  const std::size_t vports = LongAt(bytes, 1280 + 6);
  double snap, twist;
  std::memcpy(&twist, bytes.data() + vports + 35 + 80, 8);
  std::memcpy(&snap, bytes.data() + vports + 35 + 144 + 16, 8);
  EXPECT_EQ(snap, 0.5);
  EXPECT_EQ(twist, 0.25);
  // The dimension style's DIMBLK2 and DIMGAP, last before its CRC.
  const std::size_t dimStyles = LongAt(bytes, 1314 + 6);
  EXPECT_EQ(bytes.substr(dimStyles + 35 + 120 + 14 + 32 + 66, 5), "ARROW");
  double gap;
  std::memcpy(&gap, bytes.data() + dimStyles + 314, 8);
  EXPECT_EQ(gap, 0.09);
  double height;
  std::memcpy(&height, bytes.data() + LongAt(bytes, 84 + 6) + 35, 8);
  EXPECT_EQ(height, 12.5);
  // One flipped byte in the LAYER record and in the trailer.
  for (auto [at, result] : {std::pair{layers + 3, 188}, std::pair{bytes.size() - 100, 199}}) {
    std::string damaged = bytes;
    damaged[at] ^= 0x10;
    const std::string path = session.folder().Write("damaged.dwg", damaged);
    EXPECT_EQ(Check(path), 1);
    EXPECT_EQ(gToolkitContext->error, result);
  }
}

TEST(DwgR12File, VxRecordsAreLinkedInTheOrderOfTheirStatus) {
  WriteSession session(kVersionAC1009);
  const std::string bytes = WriteSmallFile(session, kVersionAC1009, {0, 2, 1, 3, -1});
  EXPECT_EQ(Check(session.path()), 0);
  const std::size_t vx = LongAt(bytes, 1695 + 6);
  EXPECT_EQ(LongAt(bytes, 1695 + 2), 5u);
  EXPECT_EQ(WordAt(bytes, 1589), 2);  // the record of status 1
  struct Expected {
    u8 flag;
    u32 address;
    u16 link;
  };
  const Expected expected[] = {{0x00, 0xFFFFFFFFu, 0}, {0x01, 5002, 3}, {0x01, 5001, 1}, {0x01, 5003, 0},
                               {0x81, 0xFFFFFFFFu, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::size_t at = vx + std::size_t(i) * 43;
    EXPECT_EQ(u8(bytes[at]), expected[i].flag);
    EXPECT_EQ(LongAt(bytes, at + 35), expected[i].address);
    EXPECT_EQ(WordAt(bytes, at + 39), expected[i].link);
  }
}

TEST(DwgR12File, Ac1006HasNoSentinelsNoCrcsAndItsDescriptors) {
  WriteSession session(kVersionAC1006);
  const std::string bytes = WriteSmallFile(session, kVersionAC1006);
  EXPECT_EQ(Check(session.path()), -1);
  EXPECT_EQ(gToolkitContext->error, 0);
  EXPECT_EQ(LongAt(bytes, 20), 1310u);  // no entities sentinel
  EXPECT_EQ(LongAt(bytes, 44 + 6), 1310u);  // nor a BLOCK sentinel
  EXPECT_EQ(WordAt(bytes, 1007), 105);  // UCS
  EXPECT_EQ(LongAt(bytes, 1007 + 2), 1u);
  EXPECT_EQ(WordAt(bytes, 1280), 249);  // VPORT
  EXPECT_EQ(LongAt(bytes, 1280 + 2), 1u);
  EXPECT_EQ(WordAt(bytes, 84), 149);  // VIEW
  EXPECT_EQ(LongAt(bytes, 1304), 0u);
  const std::size_t layers = LongAt(bytes, 60);
  EXPECT_EQ(LongAt(bytes, 64 + 6), layers + 2 * 37);  // two 37-byte records, no CRC
  // The block's address lies at record offset 33.
  EXPECT_EQ(LongAt(bytes, LongAt(bytes, 44 + 6) + 33), 0u);
  EXPECT_EQ(bytes.size(), std::size_t(LongAt(bytes, 36)));
}

TEST(DwgR12File, Ac1004BlocksLoseTheirXrefBits) {
  WriteSession session(kVersionAC1004);
  const std::string bytes = WriteSmallFile(session, kVersionAC1004);
  EXPECT_EQ(u8(bytes[LongAt(bytes, 44 + 6)]), 0x01);
}

TEST(DwgR12File, LaterCodesOutsideAnR13FileAreRefusedByTheBlockAndLinetypeWriters) {
  WriteSession session(kVersionAC1014);
  session.context()->outputVersion = kVersionAC1014;
  BlockHeader block{};
  LinetypeRecord linetype{};
  const long before = std::ftell(session.context()->output);
  EXPECT_EQ(DwgR12WriteBlockRecord(nullptr, session.context(), block, 0), 0);
  EXPECT_EQ(DwgR12WriteLinetypeRecord(session.context(), linetype), 0);
  EXPECT_EQ(gToolkitContext->error, kErrOutputWriteFailed);
  EXPECT_EQ(std::ftell(session.context()->output), before);
}

}  // namespace
