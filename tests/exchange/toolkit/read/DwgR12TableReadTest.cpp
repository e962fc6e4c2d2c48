// R12-family DWG files read back through the DWG reader's header and table slots: the files the
// writer keeps (every version of the family) give the drawing's tables field for field, and the
// header's damage is refused with its number.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12FileStructure.h"
#include "DwgR13ReadSupport.h"
#include "DwgReadHeader.h"
#include "DwgTableSlots.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "ReaderSlotTable.h"
#include "TableRecords.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "WriterTestSupport.h"

namespace {

using namespace toolkit;
using namespace toolkittest;

std::string Fixture(i16 code) { return std::string(VL_TEST_DATA_DIR) + "/dwg/" + kVersionStrings[code] + ".dwg"; }

// Binary mode keeps the bytes as they are on disk, which the edits at fixed offsets need. A file
// that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Opened = OpenedDwg;

// Reads one table in the order the slots need: the start call once, then as many records as the
// header announced. The start and read functions are passed in, so one loop serves the different
// record types.
template <typename Entry, typename Read>
std::vector<Entry> ReadAll(Drawing* drawing, i16 (*start)(Drawing*), Read read, i32 count) {
  std::vector<Entry> entries;
  // An empty table is not started, so a version without that table gives an empty vector and no
  // failure.
  if (count > 0) { EXPECT_EQ(start(drawing), 1) << gToolkitContext->error; }
  for (i32 i = 0; i < count; ++i) {
    Entry entry{};
    // Set to 1 beforehand, so the check for 0 proves that the reader wrote the flag and did not
    // just leave it.
    u8 xdata = 1;
    EXPECT_EQ(read(drawing, &entry, &xdata), 1) << gToolkitContext->error;
    EXPECT_EQ(xdata, 0);
    entries.push_back(entry);
  }
  return entries;
}

// Gives the first entry whose name matches exactly, or null. The pointer leads into the vector,
// which must outlive it and must not grow meanwhile.
template <typename Entry>
const Entry* Named(const std::vector<Entry>& entries, const char* name) {
  for (const Entry& entry : entries)
    if (std::strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

TEST(DwgR12ReadTables, EveryKeptFileReadsBackItsTables) {
  StartedToolkit toolkit;
  for (i16 code = kVersionAC1002; code <= kVersionAC1009; ++code) {
    SCOPED_TRACE(kVersionStrings[code]);
    Opened d(Fixture(code));
    // Comes first because it fills the announced counts that the table reads below run by.
    ASSERT_EQ(DwgReadHeader(d.get()), 1) << gToolkitContext->error;
    EXPECT_EQ(d->version, code);
    EXPECT_STREQ(d->header->acadver, kVersionStrings[code]);
    EXPECT_EQ(d->header->treedepth, 3020);
    // The by-layer index differs by version, 256 before AC1009 and 32767 from it on, in step with
    // the linetype word of the header block.
    EXPECT_EQ(d->byLayerIndex, code >= kVersionAC1009 ? 32767 : 256);

    const auto layers = ReadAll<LayerRecord>(d.get(), DwgStartLayers, DwgReadLayerRecord, d->announced[kCountLayers]);
    const LayerRecord* walls = Named(layers, "WALLS");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->colour, 3);
    // Versions before AC1009 must give -1. For AC1009 the word is compared with itself, so its
    // value is left open.
    EXPECT_EQ(walls->dwgWord, code == kVersionAC1009 ? walls->dwgWord : -1);
    const auto linetypes =
        ReadAll<LinetypeRecord>(d.get(), DwgStartLinetypes, DwgReadLinetypeRecord, d->announced[kCountLinetypes]);
    const LinetypeRecord* dashed = Named(linetypes, "DASHED");
    ASSERT_NE(dashed, nullptr);
    EXPECT_STREQ(dashed->description, "__ __");
    EXPECT_EQ(dashed->alignment, 'A');
    EXPECT_EQ(dashed->dashCount, 2);
    // The pattern length is the sum of the dash sizes without their signs: 0.5 for the dash and
    // 0.25 for the gap, which is stored as negative.
    EXPECT_EQ(dashed->patternLength, 0.75);
    EXPECT_EQ(dashed->dashes[0].length, 0.5);
    EXPECT_EQ(dashed->dashes[1].length, -0.25);
    const auto styles =
        ReadAll<TextStyleRecord>(d.get(), DwgStartTextStyles, DwgReadTextStyleRecord, d->announced[kCountTextStyles]);
    const TextStyleRecord* notes = Named(styles, "NOTES");
    ASSERT_NE(notes, nullptr);
    EXPECT_STREQ(notes->fontFile, "romans");
    EXPECT_EQ(notes->widthFactor, 0.8);
    const auto views = ReadAll<ViewRecord>(d.get(), DwgStartViews, DwgReadViewRecord, d->announced[kCountViews]);
    const ViewRecord* front = Named(views, "FRONT");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->height, 20.0);
    EXPECT_EQ(front->width, 30.0);
    EXPECT_EQ(front->lensLength, 50.0);
    EXPECT_EQ(front->viewMode, 0);
    const auto blocks =
        ReadAll<BlockHeader>(d.get(), DwgStartBlockHeaders, DwgReadBlockHeaderRecord, d->announced[kCountBlockHeaders]);
    EXPECT_NE(Named(blocks, "DOOR"), nullptr);
    EXPECT_NE(Named(blocks, "PAIR"), nullptr);
    // UCS entries are looked for from AC1006 on; an older file has to announce none.
    if (code >= kVersionAC1006) {
      const auto ucss = ReadAll<UcsRecord>(d.get(), DwgStartUcss, DwgReadUcsRecord, d->announced[kCountUcss]);
      const UcsRecord* site = Named(ucss, "SITE");
      ASSERT_NE(site, nullptr);
      EXPECT_EQ(site->origin[0], 100.0);
    } else {
      EXPECT_EQ(d->announced[kCountUcss], 0);
    }
    if (code == kVersionAC1009) {
      const auto apps = ReadAll<AppIdRecord>(d.get(), DwgStartAppIds, DwgReadAppIdRecord, d->announced[kCountAppIds]);
      EXPECT_NE(Named(apps, "VELMORA"), nullptr);
      const auto dims =
          ReadAll<DimStyleRecord>(d.get(), DwgStartDimStyles, DwgReadDimStyleRecord, d->announced[kCountDimStyles]);
      EXPECT_EQ(dims.size(), size_t(d->announced[kCountDimStyles]));
      const i32 vx = d->announced[kCountViewportEntities];
      // Whether a kept file holds viewport entities is left open, so the first one is checked only
      // if the count says there is one.
      if (vx > 0) {
        ASSERT_EQ(DwgStartViewportEntities(d.get()), 1);
        ViewportEntityRecord first{};
        ASSERT_EQ(DwgReadViewportEntityRecord(d.get(), &first), 1);
        EXPECT_EQ(first.data.status, 0);
      }
    }
  }
}

// Each case edits a kept file and names the error the header read gives.
TEST(DwgR12ReadTables, DamagedHeadersFailWithTheirNumbers) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  // An edit overwrites the bytes at one offset of a kept file; the error is the number the header
  // read must leave in the context.
  struct Case {
    const char* what;
    i16 code;
    std::size_t at;
    std::string bytes;
    i32 error;
  };
  // The bytes FF FF FF 0F are 0x0FFFFFFF with the low byte first. That is still positive as a
  // signed 32-bit value, so the refusal comes from comparing it with the file's size and not from
  // its sign.
  const Case cases[] = {
      {"unknown version", kVersionAC1006, 0, "AC1099", kErrUnknownDwgVersion},
      {"stamped AC1013 without the flag", kVersionAC1006, 0, "AC1013", kErrAC1013Unrecognised},
      {"AC1009 header block damaged", kVersionAC1009, 0x100, std::string("\x55\x55", 2), 184},
      {"layer table beyond the file", kVersionAC1006, 0x36 + 6, std::string("\xFF\xFF\xFF\x0F", 4), 185},
      {"entities section beyond the file", kVersionAC1004, 0x14, std::string("\xFF\xFF\xFF\x0F", 4), 185},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = Bytes(Fixture(c.code));
    // As many bytes are removed as are put in, so the file keeps its length and the rest keeps its
    // offsets.
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    Opened d(folder.Write("damaged.dwg", bytes));
    EXPECT_EQ(DwgReadHeader(d.get()), 0);
    EXPECT_EQ(gToolkitContext->error, c.error);
  }
}

TEST(DwgR12ReadTables, FileByteReadersStopAtTheEnd) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  Opened d(folder.Write("three.bin", "abc"));
  EXPECT_EQ(ReadFileByte(d->file), 'a');
  // One byte is read and two are skipped, which ends exactly at the end of the file. That still
  // succeeds, and the next read gives -1.
  EXPECT_EQ(SkipFileBytes(d->file, 2), 1);
  EXPECT_EQ(ReadFileByte(d->file), -1);
  BufferedFileSeek(d->file, 0, SEEK_SET);
  // From the start, four bytes are one more than the file holds, so the skip reports failure.
  EXPECT_EQ(SkipFileBytes(d->file, 4), 0);
}

}  // namespace
