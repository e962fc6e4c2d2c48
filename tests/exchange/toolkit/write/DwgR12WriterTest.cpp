// The R12-family DWG writer through SaveDrawing: whole files of every version, the table
// indexes that references become, the blocks with their placeholders and Handles, the VX table,
// and each failure with its number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFileChecks.h"
#include "DwgFormat.h"
#include "DwgR12DrawingBuilder.h"
#include "DwgR12FileLayout.h"
#include "DwgR12HeaderLayout.h"
#include "DwgR12HeaderUnpack.h"
#include "DwgR12Writer.h"
#include "SaveDrawing.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "WriterTestSupport.h"

namespace {

using namespace toolkit;
using namespace toolkittest;

u16 WordAt(const std::string& bytes, std::size_t at) { return u16(u8(bytes[at]) | u8(bytes[at + 1]) << 8); }
u32 LongAt(const std::string& bytes, std::size_t at) {
  return u32(WordAt(bytes, at)) | u32(WordAt(bytes, at + 2)) << 16;
}

struct Record {
  std::size_t at;
  int type;
  std::string bytes;
};

// The entity records from start to end.
std::vector<Record> EntityRecords(const std::string& file, std::size_t start, std::size_t end) {
  std::vector<Record> records;
  for (std::size_t at = start; at + 4 <= end;) {
    const u16 length = WordAt(file, at + 2);
    if (length < 4 || at + length > end) {
      ADD_FAILURE() << "a record of length " << length << " at " << at;
      break;
    }
    records.push_back({at, u8(file[at]) & 0x7F, file.substr(at, length)});
    at += length;
  }
  return records;
}

struct Saved {
  i16 result;
  std::string bytes;
};

Saved SaveDwg(Drawing* drawing, i16 version, vltest::TempFolder& folder, const char* name = "out.dwg") {
  const std::string path = folder.Path(name);
  const i16 result = SaveDrawing(drawing, path.c_str(), 0, version, 0, 6, 1, 1);
  return {result, result ? FileBytes(path) : std::string()};
}

i16 Check(const std::string& path, i16 mode = 0) {
  BufferedFile* file = BufferedFileOpen(path.c_str());
  EXPECT_NE(file, nullptr);
  const i16 result = CheckDwgFile(file, mode);
  BufferedFileClose(file);
  return result;
}

// The entities section of a saved file.
std::vector<Record> Entities(const std::string& file) {
  return EntityRecords(file, LongAt(file, 20), LongAt(file, 24));
}
std::vector<Record> BlockEntities(const std::string& file) {
  const u32 start = LongAt(file, 28);
  return EntityRecords(file, start, start + (LongAt(file, 32) & 0x3FFFFFFF));
}

// A table's records: (start, count, size) from its descriptor in the file header.
std::vector<std::string> TableRecords(const std::string& file, u32 descriptor) {
  const u16 size = WordAt(file, descriptor);
  const u32 count = LongAt(file, descriptor + 2), start = LongAt(file, descriptor + 6);
  std::vector<std::string> records;
  for (u32 i = 0; i < count; ++i) records.push_back(file.substr(start + i * size, size));
  return records;
}

std::string Name(const std::string& record) { return std::string(record.c_str() + 1); }

// Reads the written header block back as the DWG header reader would: the first part into the
// input buffer, the rest through DwgR12UnpackHeader.
struct HeaderReadBack {
  HeaderRecord header{};
  std::unique_ptr<Drawing> drawing = std::make_unique<Drawing>();
  i16 result = 0;
  HeaderReadBack(const std::string& path, const std::string& bytes, i16 code) {
    drawing->version = code;
    drawing->r12.headerLength = i16(WordAt(bytes, 0x11));
    std::memcpy(gToolkitContext->inputBuffer, bytes.data(), kR12HeaderRestStart);
    drawing->file = BufferedFileOpen(path.c_str());
    BufferedFileSeek(drawing->file, kR12HeaderRestStart, SEEK_SET);
    result = DwgR12UnpackHeader(drawing.get(), &header, LongAt(bytes, 20) - kR12HeaderRestStart);
    BufferedFileClose(drawing->file);
    drawing->file = nullptr;
  }
};

// The Handle a record carries (AC1009, handles on), after the common fields before it.
std::uint64_t HandleOf(const Record& r) {
  const u8 flags = u8(r.bytes[1]);
  std::size_t at = 8;
  if (flags & 0x40) {
    const u8 extra = u8(r.bytes[at++]);
    if (extra & 0x02) at += 2 + WordAt(r.bytes, at);
  }
  if (flags & 0x01) at += 1;
  if (flags & 0x02) at += 2;
  if (flags & 0x04) at += 8;
  if (flags & 0x08) at += 8;
  EXPECT_TRUE(flags & 0x20);
  std::uint64_t value = 0;
  const int count = u8(r.bytes[at]);
  for (int i = 0; i < count; ++i) value = value << 8 | u8(r.bytes[at + 1 + std::size_t(i)]);
  return value;
}

// The five whole files, kept in tests/fixtures/dwg as inputs of the readers' tests and seeds of
// the fuzz entry (written there when VL_WRITE_DWG_FIXTURES names the folder).
TEST(WriteDwgR12, WholeFilesOfEveryVersion) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const char* keep = std::getenv("VL_WRITE_DWG_FIXTURES");
  constexpr u32 kHeaderLengths[] = {929, 981, 1007, 1310, 1727};
  for (i16 code = kVersionAC1002; code <= kVersionAC1009; ++code) {
    SCOPED_TRACE(code);
    std::string twice[2];
    for (std::string& bytes : twice) {
      NewDrawingFixture source;
      BuildR12Drawing(source.get());
      const Saved saved = SaveDwg(source.get(), code, folder);
      ASSERT_EQ(saved.result, 1) << gToolkitContext->error;
      bytes = saved.bytes;
    }
    // Nothing in a file depends on more than the drawing.
    EXPECT_EQ(twice[0], twice[1]);
    const std::string& bytes = twice[0];
    const std::string path = folder.Write("whole.dwg", bytes);
    const std::string kept = std::string(kVersionStrings[code]) + ".dwg";
    if (keep) {
      std::ofstream(std::string(keep) + "/" + kept, std::ios::binary) << bytes;
    } else {
      // The kept files are what the writer writes: after a deliberate change, write them again
      // with VL_WRITE_DWG_FIXTURES=tests/fixtures/dwg (and the fuzz seeds from them).
      EXPECT_TRUE(FileBytes(std::string(VL_TEST_DATA_DIR) + "/dwg/" + kept) == bytes) << kept << " differs";
    }
    EXPECT_EQ(bytes.substr(0, 6), kVersionStrings[code]);
    const u32 sentinel = code == kVersionAC1009 ? 16 : 0;
    EXPECT_EQ(LongAt(bytes, 20), kHeaderLengths[code] + sentinel);
    EXPECT_EQ(Check(path), code == kVersionAC1009 ? 0 : -1);
    EXPECT_EQ(gToolkitContext->error, 0);

    // Paper space first: the two viewports (AC1009) and the note, then model space.
    const std::vector<Record> entities = Entities(bytes);
    ASSERT_FALSE(entities.empty());
    if (code == kVersionAC1009) {
      EXPECT_EQ(entities[0].type, kEntityViewport);
      EXPECT_EQ(entities[1].type, kEntityViewport);
      EXPECT_EQ(entities[2].type, kEntityText);
    } else {
      EXPECT_EQ(entities[0].type, kEntityText);
    }
    bool has3dFace = false, hasDimension = false;
    for (const Record& r : entities) {
      has3dFace = has3dFace || r.type == kEntity3dFace;
      hasDimension = hasDimension || r.type == kEntityDimension;
    }
    EXPECT_EQ(has3dFace, code >= kVersionAC1003);
    EXPECT_EQ(hasDimension, code >= kVersionAC1003);

    // The blocks: DOOR, the anonymous *D, the deleted GONE, PAIR; each address patched.
    const std::vector<std::string> blocks = TableRecords(bytes, 44);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(Name(blocks[0]), "DOOR");
    EXPECT_EQ(Name(blocks[1]), "*D");
    EXPECT_EQ(u8(blocks[1][0]) & 0x01, 0x01);
    EXPECT_EQ(u8(blocks[2][0]), 0x80);
    const std::vector<Record> blockEntities = BlockEntities(bytes);
    const std::size_t at = code == kVersionAC1009 ? 35 : 33;
    for (int i = 0; i < 4; ++i) {
      const u32 address = LongAt(blocks[std::size_t(i)], at) & 0x3FFFFFF;
      bool found = false;
      for (const Record& r : blockEntities)
        found = found || (r.at - LongAt(bytes, 28) == address && r.type == kEntityBlock);
      EXPECT_TRUE(found) << "block " << i;
    }

    const HeaderReadBack read(path, bytes, code);
    EXPECT_EQ(read.result, 1);
    if (code >= kVersionAC1006) {
      EXPECT_EQ(read.drawing->r12.located[kLocatedUcs].count, 1);
      EXPECT_EQ(read.drawing->r12.located[kLocatedVport].start, i32(LongAt(bytes, 1280 + 6)));
      EXPECT_EQ(read.header.handseed, read.drawing->handSeed);
    }
    if (code == kVersionAC1009) {
      EXPECT_EQ(read.drawing->r12.located[kLocatedVx].count, 3);
      EXPECT_EQ(read.drawing->r12.located[kLocatedAppId].count, 2);
    }
  }
}

TEST(WriteDwgR12, LinetypeIndexesLeaveTheSpecialLinetypesOut) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  NewDrawingFixture source;
  // A new drawing holds CONTINUOUS, BYBLOCK, BYLAYER; DASHED comes fourth.
  LinetypeRecord dashed{};
  std::strcpy(dashed.name, "DASHED");
  NextHandle(source.get(), &dashed.handle);
  ASSERT_EQ(AddLinetypeRecord(source.get(), dashed), 1);
  for (const toolkit::Handle& linetype : {dashed.handle, source->byLayerLinetype, source->byBlockLinetype})
    AddTo(source.get(), source->modelSpace, kEntityLine, [&](EntityHeader& h, EntityData&) { h.linetype = linetype; });
  const Saved saved = SaveDwg(source.get(), kVersionAC1009, folder);
  ASSERT_EQ(saved.result, 1);
  const std::vector<std::string> linetypes = TableRecords(saved.bytes, 74);
  ASSERT_EQ(linetypes.size(), 2u);
  EXPECT_EQ(Name(linetypes[0]), "CONTINUOUS");
  EXPECT_EQ(Name(linetypes[1]), "DASHED");
  const std::vector<Record> lines = Entities(saved.bytes);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(u8(lines[0].bytes[1]) & 0x02, 0x02);
  EXPECT_EQ(WordAt(lines[0].bytes, 8), 1);
  EXPECT_EQ(u8(lines[1].bytes[1]) & 0x02, 0);
  EXPECT_EQ(WordAt(lines[2].bytes, 8), kByBlockNew);
}

// Deleted blocks: a deleted BLOCK record, a "FAKE" pair on layer 0 and BYLAYER, with Handles
// of their own below $HANDSEED and apart from the LWPOLYLINE conversions.
TEST(WriteDwgR12, DeletedBlocksGetPlaceholdersWithReservedHandles) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  NewDrawingFixture source;
  LayerRecord walls = Layer("WALLS", 0);
  ASSERT_EQ(FindLinetypeByName(source.get(), "CONTINUOUS", &walls.linetype), 1);
  NextHandle(source.get(), &walls.handle);
  ASSERT_EQ(AddLayerRecord(source.get(), walls), 1);
  for (const char* name : {"A", "B"}) BlockHeaderOf(AddBlockWith(source.get(), name))->header.notLoaded = 1;
  AddTo(source.get(), source->modelSpace, LwPolylineClassNumber(source.get()), [](EntityHeader&, EntityData& e) {
    e.lwpolyline.vertexCount = 2;
    e.lwpolyline.vertices = Doubles({0, 0, 1, 1});
  });
  // The record before the placeholders is on another layer and linetype.
  AddTo(source.get(), source->modelSpace, kEntityLine, [&](EntityHeader& h, EntityData&) {
    h.layer = walls.handle;
    h.linetype = source->byBlockLinetype;
  });
  const std::uint64_t seed = HandleValue(source->handSeed);
  const Saved saved = SaveDwg(source.get(), kVersionAC1009, folder);
  ASSERT_EQ(saved.result, 1) << gToolkitContext->error;
  EXPECT_EQ(Check(folder.Write("fake.dwg", saved.bytes)), 0);
  const std::uint64_t handseed = HandleValue(source->handSeed);
  // Six reserved, then the POLYLINE's two vertices and SEQEND: the seed after them.
  EXPECT_EQ(handseed, seed + 6 + 3 + 1);
  const std::vector<Record> blocks = BlockEntities(saved.bytes);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_NE(blocks[0].bytes.find("FAKE0"), std::string::npos);
  EXPECT_NE(blocks[2].bytes.find("FAKE1"), std::string::npos);
  std::vector<std::uint64_t> handles;
  for (const Record& r : blocks) {
    EXPECT_EQ(WordAt(r.bytes, 4), 0);  // layer "0"
    EXPECT_EQ(u8(r.bytes[1]) & 0x02, 0);  // BYLAYER
    handles.push_back(HandleOf(r));
  }
  EXPECT_EQ(handles, (std::vector<std::uint64_t>{seed, seed + 1, seed + 3, seed + 4}));
  const std::vector<Record> entities = Entities(saved.bytes);
  ASSERT_EQ(entities.size(), 5u);
  EXPECT_EQ(HandleOf(entities[1]), seed + 6);  // the first converted VERTEX
  EXPECT_EQ(HandleOf(entities[3]), seed + 8);
  EXPECT_LT(seed + 8, handseed);
  const std::vector<std::string> records = TableRecords(saved.bytes, 44);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(u8(records[0][0]), 0x80);
}

TEST(WriteDwgR12, Ac1004HasNoLaterTablesAndClearsXrefBits) {
  WriteSession session(kVersionAC1004);
  NewDrawingFixture source;
  BuildR12Drawing(source.get());
  BlockHeaderOf(ListFirst(source->lists[kListBlock])->next->next)->header.flags |= 0x30;
  Drawing* context = session.context();
  *context->header = *source->header;
  SetOutputVersion(context, kVersionAC1004, context->header->acadver);
  for (int t = 0; t < 10; ++t) context->r12.tableStarts[t] = 99;
  EntityHeader header{};
  static EntityData data;
  LinetypeRecord record{};
  XDataGroup group{};
  SaveWork work{&header, &data, &record, &group};
  ASSERT_EQ(WriteDwgR12(source.get(), context, &work), 1);
  for (int t = kR12Ucs; t <= kR12Vx; ++t) {
    EXPECT_EQ(context->r12.tableStarts[t], 0) << t;
    EXPECT_EQ(context->r12.tableCounts[t], 0) << t;
  }
  const std::string bytes = FileBytes(session.path());
  for (const std::string& block : TableRecords(bytes, 44)) EXPECT_EQ(u8(block[0]) & 0x30, 0);
}

TEST(WriteDwgR12, ViewportsAreNumberedAndEnteredInTheVxTable) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  for (int count : {2, 200}) {
    SCOPED_TRACE(count);
    NewDrawingFixture source;
    for (int i = 0; i < count; ++i)
      AddTo(source.get(), source->paperSpace, kEntityViewport, [i](EntityHeader&, EntityData& e) {
        e.viewport.on = 1;
        e.viewport.status = i16(i + 1);
        e.viewport.identifier = i16(i + 1);
        e.viewport.width = 1;
      });
    const Saved saved = SaveDwg(source.get(), kVersionAC1009, folder);
    ASSERT_EQ(saved.result, 1);
    EXPECT_EQ(Check(folder.Write("vx.dwg", saved.bytes)), 0);
    const std::vector<Record> viewports = Entities(saved.bytes);
    ASSERT_EQ(viewports.size(), std::size_t(count));
    const std::vector<std::string> vx = TableRecords(saved.bytes, 1695);
    ASSERT_EQ(vx.size(), std::size_t(count + 1));
    EXPECT_EQ(Name(vx[0]), "");
    EXPECT_EQ(LongAt(vx[0], 35), 0xFFFFFFFFu);
    EXPECT_EQ(Name(vx[1]), "1");
    EXPECT_EQ(Name(vx[2]), "");
    for (int i = 0; i < count; ++i) {
      const Record& r = viewports[std::size_t(i)];
      EXPECT_EQ(WordAt(r.bytes, r.bytes.size() - 4), i + 1);  // the number, before the CRC
      EXPECT_EQ(LongAt(vx[std::size_t(i) + 1], 35), r.at);
    }
    // The viewport of status 1 is named by the header word; the chain follows the statuses.
    EXPECT_EQ(WordAt(saved.bytes, 1589), 1);
    EXPECT_EQ(WordAt(vx[1], 39), 2);
  }
}

// Each failure of the writer ends the save with its number and leaves no file.
TEST(WriteDwgR12, FailuresEndTheFileWithTheirNumbers) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const toolkit::Handle nowhere = HandleFromValue(0xBAD);
  struct Case {
    const char* name;
    i32 error;
    std::function<void(Drawing*)> spoil;
  };
  const std::vector<Case> cases = {
      {"entity layer", kErrLayerNotFound,
       [&](Drawing* d) { AddTo(d, d->modelSpace, kEntityLine, [&](EntityHeader& h, EntityData&) { h.layer = nowhere; }); }},
      {"entity linetype", kErrLinetypeNotFound,
       [&](Drawing* d) {
         AddTo(d, d->modelSpace, kEntityLine, [&](EntityHeader& h, EntityData&) { h.linetype = nowhere; });
       }},
      {"text style", kErrTextStyleNotFound,
       [&](Drawing* d) {
         AddTo(d, d->modelSpace, kEntityText, [&](EntityHeader&, EntityData& e) { e.text.options.style = nowhere; });
       }},
      {"dimension style", kErrDimStyleNotFound,
       [&](Drawing* d) {
         const toolkit::Handle block = BlockHeaderOf(AddBlockWith(d, "*D1"))->header.handle;
         AddTo(d, d->modelSpace, kEntityDimension, [&](EntityHeader&, EntityData& e) {
           e.dimension.block = block;
           e.dimension.dimStyle = nowhere;
         });
       }},
      {"application", kErrAppIdNotFound,
       [&](Drawing* d) {
         AddTo(d, d->modelSpace, kEntityLine, [&](EntityHeader& h, EntityData&) {
           XDataGroup app{};
           app.code = 1001;
           app.value.handle = nowhere;
           h.xdata = XDataStreamOf({app});
         });
       }},
      {"extended-data layer", kErrXDataLayerNotFound,
       [&](Drawing* d) {
         AddTo(d, d->modelSpace, kEntityLine, [&](EntityHeader& h, EntityData&) {
           XDataGroup layer{};
           layer.code = 1003;
           layer.value.handle = nowhere;
           h.xdata = XDataStreamOf({XApplication(d, "ACAD"), layer});
         });
       }},
      {"block without entities", kErrWriterBlockWithoutList,
       [&](Drawing* d) {
         ListNode* node = AddBlock(d, "EMPTY", 0x900);
         ListFree(BlockHeaderOf(node)->extra.entities);
         BlockHeaderOf(node)->extra.entities = nullptr;
       }},
      {"unknown block", kErrBlockNotFound,
       [&](Drawing* d) {
         AddTo(d, d->modelSpace, kEntityInsert, [&](EntityHeader&, EntityData& e) { e.insert.block = nowhere; });
       }},
      {"header layer", kErrHeaderLayer, [&](Drawing* d) { d->header->current.layer = nowhere; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDrawingFixture source;
    c.spoil(source.get());
    const Saved saved = SaveDwg(source.get(), kVersionAC1009, folder, "failed.dwg");
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(gToolkitContext->error, c.error);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("failed.dwg")));
  }
}

TEST(WriteDwgR12, AHeaderBlockThatCannotBeWrittenFailsWith58) {
  WriteSession session(kVersionAC1009);
  NewDrawingFixture source;
  Drawing* context = session.context();
  *context->header = *source->header;
  SetOutputVersion(context, kVersionAC1009, context->header->acadver);
  context->outputClosed = 1;
  EntityHeader header{};
  static EntityData data;
  LinetypeRecord record{};
  XDataGroup group{};
  SaveWork work{&header, &data, &record, &group};
  EXPECT_EQ(WriteDwgR12(source.get(), context, &work), 0);
  EXPECT_EQ(gToolkitContext->error, kErrWriteHeader);
  context->outputClosed = 0;
}

}  // namespace
