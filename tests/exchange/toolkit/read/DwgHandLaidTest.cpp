// DWG files laid out here byte by byte from the documented layout of the format, without the
// toolkit's writer, so that a fault the writer and the readers share cannot hide: an AC1009 file
// with its header block, three tables, four entities, an empty blocks section and its trailer,
// every check value stamped. Read whole by the loader (its structure checks included), and kept
// as a seed of the R12-family fuzz entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Crc16.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR12FileStructure.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;

// Little-endian bytes.
class Bytes {
 public:
  Bytes& U8(int v) {
    b_.push_back(char(v));
    return *this;
  }
  Bytes& U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Bytes& U32(std::uint32_t v) { return U16(int(v & 0xFFFF)).U16(int(v >> 16)); }
  Bytes& F64(double v) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    b_.append(raw, 8);
    return *this;
  }
  Bytes& Fixed(const std::string& text, std::size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    b_ += field;
    return *this;
  }
  Bytes& Counted(const std::string& text) {
    U16(int(text.size()));
    b_ += text;
    return *this;
  }
  const std::string& str() const { return b_; }
  std::size_t size() const { return b_.size(); }

 private:
  std::string b_;
};

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
void Put16(std::string& b, std::size_t at, int v) {
  b[at] = char(v);
  b[at + 1] = char(v >> 8);
}

// An entity record: type, entity flags, length, layer index, option word, the fields, and the
// CRC-16 from 0xC0C1 over everything before it.
std::string Entity(int type, int flags, const Bytes& fields) {
  std::string record;
  record += char(type);
  record += char(flags);
  record += std::string(2, '\0');
  record += Bytes().U16(0).U16(0).str();  // layer 0, no options
  record += fields.str();
  Put16(record, 2, int(record.size() + 2));
  return record + Bytes().U16(Crc16(kObjectCrcSeed, record.data(), u32(record.size()))).str();
}

// A table record of `size` bytes (the CRC in its last two, from the table's seed).
std::string TableRecord(int table, const Bytes& fields, std::size_t size) {
  std::string record = fields.str();
  record.resize(size, '\0');
  StoreBlockCrc(reinterpret_cast<u8*>(record.data()), u32(size), kR12TableSeeds[table]);
  return record;
}

constexpr std::size_t kHeaderBlock = 0x6BF;  // AC1009: the CRC in its last two bytes
constexpr int kLayer = 1, kStyle = 2, kLinetype = 3;

// An AC1009 drawing: layer "0" and "WALLS", linetype "CONTINUOUS", text style "STANDARD"; in
// model space a LINE, a CIRCLE on WALLS, an ARC and a TEXT.
std::string HandLaidAc1009() {
  std::string file(kHeaderBlock, '\0');
  std::memcpy(file.data(), "AC1009", 6);
  file[0x0C] = 1;
  file[0x0D] = 3;
  file[0x0F] = 5;
  file[0x11] = char(0xCD);  // the AC1009 version byte (and header extent)
  const double one = 1.0;
  std::memcpy(file.data() + 0x132, &one, 8);  // LTSCALE
  std::memcpy(file.data() + 0x13A, &one, 8);  // TEXTSIZE
  Put16(file, 0x31D, 32767);                  // the current linetype: BYLAYER
  file += std::string(16, '\x5A');            // sentinel before the entities
  const std::size_t entitiesStart = file.size();
  file += Entity(1, 0, Bytes().F64(1.5).F64(2.25).F64(0).F64(-4).F64(5.125).F64(0));
  std::string circle = Entity(3, 0, Bytes().F64(5).F64(5).F64(2.5));
  circle[4] = 1;  // layer index 1: WALLS
  circle.resize(circle.size() - 2);
  file += circle + Bytes().U16(Crc16(kObjectCrcSeed, circle.data(), u32(circle.size()))).str();
  file += Entity(8, 0, Bytes().F64(0).F64(0).F64(3).F64(0).F64(1.5707963267948966));
  file += Entity(7, 0, Bytes().F64(1).F64(1).F64(0.5).Counted("Hall"));
  const std::size_t entitiesEnd = file.size();
  // The tables, each after a sentinel of its own.
  struct Table {
    int kind;
    std::size_t size;
    std::vector<std::string> records;
  };
  const std::vector<Table> tables = {
      {kLayer, 41,
       {TableRecord(kLayer, Bytes().U8(0).Fixed("0", 32).U16(0).U16(7).U16(0), 41),
        TableRecord(kLayer, Bytes().U8(0).Fixed("WALLS", 32).U16(0).U16(1).U16(0), 41)}},
      {kLinetype, 191,
       {TableRecord(kLinetype, Bytes().U8(0).Fixed("CONTINUOUS", 32).U16(0).Fixed("Solid line", 48).U8('A').U8(0).F64(0),
                    191)}},
      {kStyle, 198,
       {TableRecord(kStyle,
                    Bytes().U8(0).Fixed("STANDARD", 32).U16(0).F64(0).F64(1).F64(0).U8(0).F64(0.2).Fixed("txt", 64).Fixed("", 64),
                    198)}},
  };
  for (const Table& table : tables) {
    file += std::string(32, '\x3B');
    const std::size_t start = file.size();
    for (const std::string& record : table.records) file += record;
    const std::size_t locator = kR12DescriptorOffsets[table.kind];
    Put16(file, locator, int(table.size));
    Put32(file, locator + 2, u32(table.records.size()));
    Put32(file, locator + 6, u32(start));
  }
  // No blocks and no extra entities; then the trailer and its sentinel.
  const std::size_t blocksStart = file.size();
  std::string trailer(138, '\0');
  Put16(trailer, 0, 16);
  Put16(trailer, 2, 138);
  StoreBlockCrc(reinterpret_cast<u8*>(trailer.data()), 138, 0xA904);
  file += trailer + std::string(16, '\xD6');
  Put32(file, 0x14, u32(entitiesStart));
  Put32(file, 0x18, u32(entitiesEnd));
  Put32(file, 0x1C, u32(blocksStart));
  Put32(file, 0x20, 0x40000000u);  // size 0
  Put32(file, 0x24, u32(blocksStart));
  Put32(file, 0x28, 0x80000000u);
  StoreBlockCrc(reinterpret_cast<u8*>(file.data()), u32(kHeaderBlock), 0x6718);
  return file;
}

TEST(DwgHandLaid, AnAc1009FileOfTheDocumentedLayoutIsReadWhole) {
  toolkittest::StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  const std::string bytes = HandLaidAc1009();
  // VL_WRITE_FUZZ_SEEDS=1 keeps it as a seed of the R12-family fuzz entry.
  if (std::getenv("VL_WRITE_FUZZ_SEEDS"))
    std::ofstream(std::string(VL_SOURCE_DIR) + "/tests/fuzz/seeds/dwg_r12/hand-laid-ac1009.dwg", std::ios::binary)
        << bytes;
  Drawing* drawing = OpenDrawing(folder.Write("hand-laid.dwg", bytes).c_str(), 1);
  ASSERT_NE(drawing, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
  std::vector<std::string> layers;
  for (ListNode* node = ListFirst(drawing->lists[kListLayer]); node; node = node->next)
    layers.push_back(RecordOf<LayerRecord>(node)->name);
  EXPECT_EQ(layers, (std::vector<std::string>{"0", "WALLS"}));
  std::vector<i16> types;
  EntityHeader header{};
  static EntityData data;
  RewindEntityList(drawing->modelSpace);
  while (GetNextEntity(drawing->modelSpace, &header, &data)) {
    types.push_back(header.type);
    if (header.type == kEntityLine) {
      EXPECT_EQ(data.line.start[1], 2.25);
      EXPECT_EQ(data.line.end[0], -4.0);
    }
    if (header.type == kEntityCircle) {
      EXPECT_EQ(data.circle.radius, 2.5);
      EXPECT_EQ(header.layer, RecordOf<LayerRecord>(ListLast(drawing->lists[kListLayer]))->handle);
    }
    if (header.type == kEntityArc) {
      EXPECT_DOUBLE_EQ(data.arc.endAngle, 1.5707963267948966);
    }
    if (header.type == kEntityText) {
      EXPECT_STREQ(data.text.text, "Hall");
    }
  }
  EXPECT_EQ(types, (std::vector<i16>{kEntityLine, kEntityCircle, kEntityArc, kEntityText}));
  CloseDrawing(drawing);
}

}  // namespace
