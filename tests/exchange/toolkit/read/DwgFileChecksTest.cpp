// The DWG structure checks over a small AC1009 file assembled here byte by byte as the R12
// writer lays it out: the header block, one entity in the entities section, one LAYER record,
// one entity in the blocks section and the trailer. Each check is shown failing on the one byte
// or address that it guards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DwgR13ReadSupport.h"
#include "Crc16.h"
#include "DwgFileChecks.h"
#include "EntityRecords.h"
#include "ObjectMap.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;

// Byte strings go from a builder through a damaging step to a temporary file, and the verdict is
// read back from the return value and from gToolkitContext, so a StartedToolkit comes first in
// each test. SmallAc1009 returns a sound file and reports in a Layout where its parts landed;
// Checked puts such bytes on disk and runs CheckDwgFile on them. The last test goes through
// OpenDrawing instead, with real and freshly saved drawings, and needs InstallDwgReader before it.
constexpr std::size_t kHeaderLength = 1727;

void PutLong(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}
void PutShort(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = char(value);
  bytes[at + 1] = char(value >> 8);
}
// The size includes the two CRC bytes at the end of the span, so callers pass the whole block and
// not just its data.
void StampCrc(std::string& bytes, std::size_t at, std::size_t size, std::uint16_t seed) {
  StoreBlockCrc(reinterpret_cast<u8*>(bytes.data() + at), u32(size), seed);
}
// An entity record: type, flag, length, filler, CRC from 0xC0C1 over the rest.
std::string Entity(int type, std::size_t length) {
  // The length counts the CRC too: a record of 42 bytes stores 42 at offset 2, sums its first 40
  // bytes and keeps the CRC at offset 40.
  std::string record(length, '\x11');
  record[0] = char(type);
  record[1] = 0;
  PutShort(record, 2, std::uint16_t(length));
  const u16 crc = Crc16(0xC0C1, record.data(), u32(length - 2));
  PutShort(record, length - 2, crc);
  return record;
}

struct Layout {
  std::size_t layerRecord, trailer, blocksEntity;
};

// Appends the parts in file order, noting each start from the current size, and fills in the
// header once all addresses are known. The entities start at 1727 + 16 = 1743 and end at 1785, the
// LAYER record is at 1817, the blocks run from 1890 to 1920, and the trailer is at 1984 in a file
// of 2138 bytes. A change of any length moves everything after it.
std::string SmallAc1009(Layout* where) {
  std::string file(kHeaderLength, '\0');
  std::memcpy(file.data(), "AC1009", 6);
  file[0x0C] = 1;
  file[0x11] = char(0xCD);
  file += std::string(16, '\x5A');  // entities sentinel
  const std::size_t entitiesStart = file.size();
  file += Entity(1, 42);
  const std::size_t entitiesEnd = file.size();
  file += std::string(32, '\x3B');  // LAYER sentinel
  const std::size_t layerStart = file.size();
  where->layerRecord = layerStart;
  std::string layer(41, '\0');
  layer[0] = 0;
  std::memcpy(layer.data() + 1, "WALLS", 5);
  // The colour, after the flag byte, the 32-byte name and a 16-bit field: 1 + 32 + 2 = 35. The CRC
  // takes bytes 39 and 40.
  PutShort(layer, 35, 7);
  StampCrc(layer, 0, 41, 0xC6AD);
  file += layer;
  file += std::string(32, '\x1F');  // blocks sentinel
  const std::size_t blocksStart = file.size();
  where->blocksEntity = blocksStart;
  file += Entity(12, 30);
  const std::size_t blocksEnd = file.size();
  file += std::string(64, '\x8D');
  // The empty extras section lies in the middle of the 64 filler bytes, 32 after the blocks end
  // and 32 before the trailer.
  const std::size_t extrasStart = blocksEnd + 32;
  where->trailer = file.size();
  std::string trailer(138, '\0');
  PutShort(trailer, 0, 16);
  PutShort(trailer, 2, 138);
  StampCrc(trailer, 0, 138, 0xA904);
  file += trailer;
  file += std::string(16, '\xD6');

  PutLong(file, 20, std::uint32_t(entitiesStart));
  PutLong(file, 24, std::uint32_t(entitiesEnd));
  PutLong(file, 28, std::uint32_t(blocksStart));
  // The size is in the low 30 bits, here 30, with a flag bit above it; the extras size below
  // likewise has only a high bit set and so counts as 0.
  PutLong(file, 32, std::uint32_t(blocksEnd - blocksStart) | 0x40000000u);
  PutLong(file, 36, std::uint32_t(extrasStart));
  PutLong(file, 40, 0x80000000u);
  // The LAYER descriptor; the other tables are empty.
  PutShort(file, 54, 41);
  // The descriptor at 54 is a 16-bit record size, then a 32-bit count at 56 and a 32-bit start at
  // 60.
  PutLong(file, 56, 1);
  PutLong(file, 60, std::uint32_t(layerStart));
  // Stamped last, because the CRC covers the addresses and the descriptor written just above.
  StampCrc(file, 0, kHeaderLength, 0x6718);
  return file;
}

// Keeps the bytes on disk and open for as long as the object lives. The destructor body closes the
// file before the members go, so the folder outlives the open handle.
class Checked {
 public:
  explicit Checked(const std::string& bytes) {
    path_ = folder_.Write("checked.dwg", bytes);
    file_ = BufferedFileOpen(path_.c_str());
    EXPECT_NE(file_, nullptr);
  }
  ~Checked() { BufferedFileClose(file_); }
  i16 Run(i16 mode = 0) { return CheckDwgFile(file_, mode); }

 private:
  vltest::TempFolder folder_;
  std::string path_;
  BufferedFile* file_ = nullptr;
};

TEST(DwgFileChecks, SoundFilePassesAndOlderVersionsAreNotChecked) {
  toolkittest::StartedToolkit toolkit;
  Layout where{};
  {
    Checked sound(SmallAc1009(&where));
    EXPECT_EQ(sound.Run(), 0);
    EXPECT_EQ(gToolkitContext->error, 0);
  }
  std::string older = SmallAc1009(&where);
  std::memcpy(older.data(), "AC1006", 6);
  // A stale error is planted so that the 0 expected below shows the check clearing it even when it
  // declines the version.
  gToolkitContext->error = 99;
  Checked notChecked(older);
  EXPECT_EQ(notChecked.Run(), -1);
  EXPECT_EQ(gToolkitContext->error, 0);
}

TEST(DwgFileChecks, EachDamageGivesItsResult) {
  toolkittest::StartedToolkit toolkit;
  // A result of 0 means the damage must go unnoticed in that mode; a detail of 0 means checkDetail
  // is not compared.
  struct Row {
    const char* what;
    void (*damage)(std::string&, const Layout&);
    i16 mode;
    i16 result;
    i16 detail;
  };
  // Rows that move a blocks, extras or table address stamp the header again, or its CRC would give
  // 184 first. The entities start row leaves the CRC stale and still expects 183, so that bound is
  // judged before the CRC. For entities the details 1, 2 and 3 stand for type, length and CRC, and
  // a bad type wins although the CRC no longer matches either.
  const Row rows[] = {
      {"a byte of the LAYER record", [](std::string& f, const Layout& w) { f[w.layerRecord + 3] ^= 0x20; }, 0, 188, 0},
      {"a byte of the trailer", [](std::string& f, const Layout& w) { f[w.trailer + 10] ^= 1; }, 0, 199, 0},
      {"entities start beyond 2048",
       [](std::string& f, const Layout&) { PutLong(f, 20, 2049); }, 0, 183, 0},
      {"a header byte", [](std::string& f, const Layout&) { f[0x200] ^= 1; }, 0, 184, 0},
      {"the blocks start beyond the file",
       [](std::string& f, const Layout&) {
         // The file size is the first offset past the last byte, so this is the smallest start
         // that lies outside the file.
         PutLong(f, 28, std::uint32_t(f.size()));
         StampCrc(f, 0, kHeaderLength, 0x6718);
       },
       0, 185, 3},
      {"a LAYER table beyond the file",
       [](std::string& f, const Layout&) {
         PutLong(f, 60, std::uint32_t(f.size() + 1));
         StampCrc(f, 0, kHeaderLength, 0x6718);
       },
       0, 185, 8},
      {"an entity's type", [](std::string& f, const Layout&) { f[kHeaderLength + 16] = 30; }, 0, 186, 1},
      {"an entity's length",
       [](std::string& f, const Layout&) { PutShort(f, kHeaderLength + 16 + 2, 20000); }, 0, 186, 2},
      {"an entity's bytes", [](std::string& f, const Layout&) { f[kHeaderLength + 16 + 9] ^= 1; }, 0, 186, 3},
      {"a block entity's bytes", [](std::string& f, const Layout& w) { f[w.blocksEntity + 9] ^= 1; }, 0, 197, 3},
      {"the trailer, under mode 2", [](std::string& f, const Layout& w) { f[w.trailer + 10] ^= 1; }, 2, 0, 0},
      // Addresses whose sums pass 2^31: computed wide, refused as out of range.
      {"the blocks near 2^31 with a size taking their end past it",
       [](std::string& f, const Layout&) {
         PutLong(f, 28, 0x7FFFFFF0u);
         PutLong(f, 32, 0x3FFFFFFFu);
         // With no extras start given, StampR12CheckValues derives it as the blocks end plus 32.
         // Here the blocks end is 0x7FFFFFF0 + 0x3FFFFFFF = 0xBFFFFFEF, and adding the extras size
         // to the derived start passes 2^32 as well.
         PutLong(f, 36, 0);
         PutLong(f, 40, 0x3FFFFFFFu);
         StampCrc(f, 0, kHeaderLength, 0x6718);
       },
       2, 185, 3},
      {"the extras near 2^31 with a size taking their end past it",
       [](std::string& f, const Layout&) {
         // The blocks addresses stay valid, so the detail must be 5 for the extras and not 3 for
         // the blocks.
         PutLong(f, 36, 0x7FFFFFF0u);
         PutLong(f, 40, 0x3FFFFFFFu);
         StampCrc(f, 0, kHeaderLength, 0x6718);
       },
       0, 185, 5},
  };
  // Each row damages a newly built file, so no row sees the change of another.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Layout where{};
    std::string file = SmallAc1009(&where);
    row.damage(file, where);
    Checked checked(file);
    EXPECT_EQ(checked.Run(row.mode), row.result ? 1 : 0);
    EXPECT_EQ(gToolkitContext->error, row.result);
    if (row.detail) { EXPECT_EQ(gToolkitContext->checkDetail, row.detail); }
  }
}

TEST(DwgFileChecks, ModularChars) {
  toolkittest::StartedToolkit toolkit;
  vltest::TempFolder folder;
  // The high bit of a byte says that another follows, and 0x40 in the last byte is the sign. So 41
  // is -1, while C0 00 is 64 and FF 00 is 127: both need a second byte to keep that bit from being
  // read as a sign. The length is given because the text holds zero bytes.
  const std::string path = folder.Write("modular.bin", std::string("\x41\xC0\x00\xFF\x00", 5));
  BufferedFile* file = BufferedFileOpen(path.c_str());
  ASSERT_NE(file, nullptr);
  int count = 0;
  EXPECT_EQ(ReadFileModularChar(file, &count), -1);
  EXPECT_EQ(ReadFileModularChar(file, &count), 64);
  EXPECT_EQ(ReadFileModularChar(file, &count), 127);
  BufferedFileClose(file);
}

// Files opened as the program opens them are checked whole: a byte changed in any part refuses
// the file with the part named, before anything of it is read.
TEST(DwgFileChecks, OpeningRefusesADamagedPartByName) {
  toolkittest::StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  // Gives error 0 when the drawing opens, otherwise the context's error, along with the refusal
  // text. Clearing the refusal first keeps the reason of an earlier call out of the answer.
  const auto open = [&](const std::string& bytes) {
    vlcore::ClearRefusal();
    Drawing* drawing = OpenDrawing(folder.Write("damaged.dwg", bytes).c_str(), 1);
    if (drawing) CloseDrawing(drawing);
    return std::pair<i32, std::string>(drawing ? 0 : gToolkitContext->error, vlcore::LastRefusal());
  };
  const auto u32At = [](const std::string& b, std::size_t at) {
    u32 value = 0;
    for (int i = 0; i < 4; ++i) value |= u32(u8(b[at + i])) << (8 * i);
    return value;
  };
  // An AC1009 file: its first LINE, and its first LAYER record.
  const std::string r12 = toolkittest::FileBytes(std::string(VL_TEST_DATA_DIR) + "/dwg/AC1009.dwg");
  // The untouched file must open, so that a refusal further down can only come from the changed
  // byte.
  ASSERT_EQ(open(r12).first, 0);
  // Steps from record to record by the length at offset 2, starting at the entities address. The
  // file must hold a LINE, as nothing else ends the walk.
  std::size_t line = u32At(r12, 0x14);
  while (r12[line] != char(kEntityLine)) line += u8(r12[line + 2]) | u8(r12[line + 3]) << 8;
  const std::size_t lineLength = u8(r12[line + 2]) | u8(r12[line + 3]) << 8;
  // An AC1014 file of the all-types drawing.
  std::string r14;
  std::size_t object = 0;
  {
    toolkittest::NewDrawingFixture source;
    toolkittest::RichDrawing(source.get()).Build();
    const std::vector<u8> saved = toolkittest::SaveAs(source.get(), kVersionAC1014, folder.Path("rich.dwg"));
    r14.assign(saved.begin(), saved.end());
    // Four bytes on is past the object's size field and inside its data, so the change hits the
    // contents and not the length that leads to the next object.
    object = toolkittest::R13FirstObject(saved) + 4;
  }
  ASSERT_EQ(open(r14).first, 0);
  // Both skip the 16-byte sentinel, but only the variables also skip the 4-byte size; the class
  // row's offset of 6 therefore lands on the third data byte.
  const u32 variables = u32At(r14, 0x1A) + 16 + 4, classes = u32At(r14, 0x23) + 16;
  struct Row {
    const char* what;
    const std::string& file;
    std::size_t at;
    i32 error;
    const char* part;
  } rows[] = {
      {"a LINE's coordinate, its check value left", r12, line + lineLength - 3, 186, "ENTITIES section"},
      {"a LAYER record's name", r12, u32At(r12, 60) + 3, 188, "LAYER table"},
      {"the header block", r12, 0x200, 184, "header block"},
      {"the file header's check value", r14, 0x46, 184, "file header"},
      {"a header variable", r14, variables + 12, 184, "header variables"},
      {"a class", r14, classes + 6, 201, "classes section"},
      {"an object", r14, object, 200, "objects section"},
  };
  // No check value is stamped again here. Flipping one bit always changes the byte, so the stored
  // value and the contents must disagree.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string damaged = row.file;
    damaged[row.at] = char(damaged[row.at] ^ 0x10);
    const auto [error, reason] = open(damaged);
    EXPECT_EQ(error, row.error);
    EXPECT_NE(reason.find(row.part), std::string::npos) << reason;
  }
}

}  // namespace
