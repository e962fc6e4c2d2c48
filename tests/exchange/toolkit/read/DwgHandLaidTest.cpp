// DWG files laid out here byte by byte from the documented layout of the format, without the
// toolkit's writer, so that a fault the writer and the readers share cannot hide: an AC1009 file
// with its header block, three tables, four entities, an empty blocks section and its trailer,
// every check value stamped. Read whole by the loader (its structure checks included), and kept
// as a seed of the R12-family fuzz entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Crc16.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR12FileLayout.h"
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
      {kLayer,
       41,
       {TableRecord(kLayer, Bytes().U8(0).Fixed("0", 32).U16(0).U16(7).U16(0), 41),
        TableRecord(kLayer, Bytes().U8(0).Fixed("WALLS", 32).U16(0).U16(1).U16(0), 41)}},
      {kLinetype,
       191,
       {TableRecord(kLinetype,
                    Bytes().U8(0).Fixed("CONTINUOUS", 32).U16(0).Fixed("Solid line", 48).U8('A').U8(0).F64(0), 191)}},
      {kStyle,
       198,
       {TableRecord(kStyle,
                    Bytes()
                        .U8(0)
                        .Fixed("STANDARD", 32)
                        .U16(0)
                        .F64(0)
                        .F64(1)
                        .F64(0)
                        .U8(0)
                        .F64(0.2)
                        .Fixed("txt", 64)
                        .Fixed("", 64),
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

// Opens a hand-laid file as the program does. VL_WRITE_FUZZ_SEEDS=1 keeps it as a seed of the
// fuzz entry of its family and of the `dwg` entry.
Drawing* OpenHandLaid(vltest::TempFolder& folder, const std::string& bytes, const std::string& family,
                      const std::string& name) {
  if (std::getenv("VL_WRITE_FUZZ_SEEDS"))
    for (const std::string& entry : {family, std::string("dwg")})
      std::ofstream(std::string(VL_SOURCE_DIR) + "/tests/fuzz/seeds/" + entry + "/" + name, std::ios::binary) << bytes;
  vlcore::ClearRefusal();
  return OpenDrawing(folder.Write(name, bytes).c_str(), 1);
}

// What both hand-laid drawings hold: layers "0" (colour 7) and WALLS (colour 1), a LINE and a
// CIRCLE on WALLS; the types of model space's entities in order, each also given to `more`.
std::vector<i16> CheckLaidDrawing(Drawing* drawing,
                                  const std::function<void(const EntityHeader&, const EntityData&)>& more) {
  std::vector<std::string> layers;
  std::vector<i16> colours;
  for (ListNode* node = ListFirst(drawing->lists[kListLayer]); node; node = node->next) {
    layers.push_back(RecordOf<LayerRecord>(node)->name);
    colours.push_back(RecordOf<LayerRecord>(node)->colour);
  }
  EXPECT_EQ(layers, (std::vector<std::string>{"0", "WALLS"}));
  EXPECT_EQ(colours, (std::vector<i16>{7, 1}));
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
    more(header, data);
  }
  return types;
}

TEST(DwgHandLaid, AnAc1009FileOfTheDocumentedLayoutIsReadWhole) {
  toolkittest::StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  Drawing* drawing = OpenHandLaid(folder, HandLaidAc1009(), "dwg_r12", "hand-laid-ac1009.dwg");
  ASSERT_NE(drawing, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
  const std::vector<i16> types = CheckLaidDrawing(drawing, [](const EntityHeader& header, const EntityData& data) {
    if (header.type == kEntityArc) EXPECT_DOUBLE_EQ(data.arc.endAngle, 1.5707963267948966);
    if (header.type == kEntityText) EXPECT_STREQ(data.text.text, "Hall");
  });
  EXPECT_EQ(types, (std::vector<i16>{kEntityLine, kEntityCircle, kEntityArc, kEntityText}));
  CloseDrawing(drawing);
}

// ---- AC1014 ----

// LaidBits, most significant first, in the codes of R13/R14 files.
class LaidBits {
 public:
  LaidBits& B(int v) {
    if (bit_ == 0) bytes_.push_back(0);
    if (v) bytes_.back() = char(u8(bytes_.back()) | (0x80 >> bit_));
    bit_ = (bit_ + 1) & 7;
    return *this;
  }
  LaidBits& BB(int v) { return B((v >> 1) & 1).B(v & 1); }
  LaidBits& RC(int v) {
    for (int i = 7; i >= 0; --i) B((v >> i) & 1);
    return *this;
  }
  LaidBits& RS(int v) { return RC(v & 0xFF).RC((v >> 8) & 0xFF); }
  LaidBits& RL(std::uint32_t v) { return RS(int(v & 0xFFFF)).RS(int(v >> 16)); }
  LaidBits& RD(double v) {
    unsigned char raw[8];
    std::memcpy(raw, &v, 8);
    for (unsigned char c : raw) RC(c);
    return *this;
  }
  LaidBits& BS(int v) {
    if (v == 0) return BB(2);
    if (v == 256) return BB(3);
    if (v > 0 && v < 256) return BB(1).RC(v);
    return BB(0).RS(v);
  }
  LaidBits& BL(std::uint32_t v) {
    if (v == 0) return BB(2);
    if (v < 256) return BB(1).RC(int(v));
    return BB(0).RL(v);
  }
  LaidBits& BD(double v) {
    if (v == 0.0) return BB(2);
    if (v == 1.0) return BB(1);
    return BB(0).RD(v);
  }
  LaidBits& P3(double x, double y, double z) { return BD(x).BD(y).BD(z); }
  LaidBits& P2(double x, double y) { return RD(x).RD(y); }
  LaidBits& TV(const std::string& text) {
    BS(int(text.size()));
    for (char c : text) RC(u8(c));
    return *this;
  }
  // A handle reference: its code, its value's significant bytes, most significant first.
  LaidBits& H(int code, std::uint64_t value) {
    int n = 0;
    for (std::uint64_t v = value; v; v >>= 8) ++n;
    RC(code << 4 | n);
    for (int i = n - 1; i >= 0; --i) RC(int(value >> (8 * i)) & 0xFF);
    return *this;
  }
  std::size_t BitCount() const { return bytes_.size() * 8 - (bit_ ? 8 - bit_ : 0); }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
  int bit_ = 0;
};

// The handles of the drawing laid out below.
enum : std::uint64_t {
  hBlockControl = 1,
  hLayerControl,
  hStyleControl,
  hLinetypeControl,
  hViewControl,
  hUcsControl,
  hVportControl,
  hAppIdControl,
  hDimStyleControl,
  hVxControl,
  hNamedObjects,
  hGroups,
  hMlineStyles,
  hMlineStyle,
  hLayer0,
  hLayerWalls,
  hStyle,
  hByLayer,
  hByBlock,
  hContinuous,
  hAppIdAcad,
  hModelSpace,
  hPaperSpace,
  hModelBlock,
  hModelEnd,
  hPaperBlock,
  hPaperEnd,
  hLine,
  hCircle,
  hDoor,
  hDoorBlock,
  hDoorLine,
  hDoorEnd,
  hInsert,
  hSeed
};

constexpr int kLaidHard = 3, kLaidSoft = 4, kLaidHardPointer = 5, kLaidSoftOwner = 2;

// An object: its size (modular short), its bits, and its CRC from 0xC0C1 over both.
std::string LaidFramed(const LaidBits& data) {
  std::string object = Bytes().U16(int(data.str().size())).str() + data.str();
  return object + Bytes().U16(Crc16(kObjectCrcSeed, object.data(), u32(object.size()))).str();
}

// A non-graphical object: the head, the object's own fields, then after the data size in bits
// its handles (owner, no reactors, no extended dictionary, then the object's own).
std::string HandLaidObject(int type, std::uint64_t handle, const std::function<void(LaidBits&)>& fields,
                           std::uint64_t owner, const std::function<void(LaidBits&)>& handles) {
  // The bit size is the position of the first handle; the head is laid out twice to learn it.
  const auto lay = [&](std::uint32_t bitSize) {
    LaidBits b;
    b.BS(type).H(0, handle).BS(0).RL(bitSize).BL(0);
    fields(b);
    const std::uint32_t handlesAt = std::uint32_t(b.BitCount());
    b.H(kLaidSoft, owner).H(kLaidHard, 0);
    handles(b);
    return std::pair<LaidBits, std::uint32_t>(b, handlesAt);
  };
  return LaidFramed(lay(lay(0).second).first);
}

// An entity: mode (2 model space, 1 paper space, 0 owned by a block), the common data, the
// type's own fields, then its handles: owner for mode 0, layer, previous and next entity.
std::string HandLaidEntity(
    int type, std::uint64_t handle, int mode, std::uint64_t owner, std::uint64_t layer, std::uint64_t previous,
    std::uint64_t next, const std::function<void(LaidBits&)>& fields,
    const std::function<void(LaidBits&)>& handles = [](LaidBits&) {}) {
  const auto lay = [&](std::uint32_t bitSize) {
    LaidBits b;
    b.BS(type).H(0, handle).BS(0).B(0).RL(bitSize);
    b.BB(mode).BL(0).B(1).B(0).BS(256).BD(1.0).BS(0);  // by-layer linetype, links given, colour BYLAYER
    fields(b);
    const std::uint32_t handlesAt = std::uint32_t(b.BitCount());
    if (mode == 0) b.H(kLaidSoft, owner);
    b.H(kLaidHard, 0).H(kLaidHardPointer, layer).H(kLaidSoft, previous).H(kLaidSoft, next);
    handles(b);
    return std::pair<LaidBits, std::uint32_t>(b, handlesAt);
  };
  return LaidFramed(lay(lay(0).second).first);
}

// A table entry's common start: name, not referenced, no external reference.
void LaidEntryStart(LaidBits& b, const std::string& name) { b.TV(name).B(0).BS(0).B(0); }

// A control object with its entries (and, for BLOCK and LTYPE, the two entries kept apart).
std::string LaidControl(int type, std::uint64_t handle, const std::vector<std::uint64_t>& entries,
                        const std::vector<std::uint64_t>& apart = {}) {
  return HandLaidObject(
      type, handle, [&](LaidBits& b) { b.BL(u32(entries.size())); }, 0,
      [&](LaidBits& b) {
        for (std::uint64_t entry : entries) b.H(kLaidSoftOwner, entry);
        for (std::uint64_t entry : apart) b.H(kLaidHard, entry);
      });
}

std::string LaidDictionary(std::uint64_t handle, std::uint64_t owner,
                           const std::vector<std::pair<std::string, std::uint64_t>>& items) {
  return HandLaidObject(
      42, handle,
      [&](LaidBits& b) {
        b.BL(u32(items.size())).RC(0);  // AC1014: one byte after the count
        for (const auto& item : items) b.TV(item.first);
      },
      owner,
      [&](LaidBits& b) {
        for (const auto& item : items) b.H(kLaidSoftOwner, item.second);
      });
}

std::string LaidLinetype(std::uint64_t handle, const std::string& name, const std::string& description) {
  return HandLaidObject(
      57, handle,
      [&](LaidBits& b) {
        LaidEntryStart(b, name);
        b.TV(description).BD(0).RC('A').RC(0);
        for (int i = 0; i < 256; ++i) b.RC(0);  // the dash texts
      },
      hLinetypeControl, [](LaidBits& b) { b.H(kLaidHardPointer, 0); });
}

std::string LaidLayer(std::uint64_t handle, const std::string& name, int colour) {
  return HandLaidObject(
      51, handle,
      [&](LaidBits& b) {
        LaidEntryStart(b, name);
        b.B(0).B(0).B(0).B(0).BS(colour);  // thawed, on (the bit is set for a layer that is off), unlocked
      },
      hLayerControl, [](LaidBits& b) { b.H(kLaidHardPointer, 0).H(kLaidHardPointer, hContinuous); });
}

std::string LaidBlockRecord(std::uint64_t handle, const std::string& name, std::uint64_t block, std::uint64_t first,
                            std::uint64_t last, std::uint64_t end) {
  return HandLaidObject(
      49, handle,
      [&](LaidBits& b) {
        LaidEntryStart(b, name);
        b.B(0).B(0).B(0).B(0).P3(0, 0, 0).TV("");  // not anonymous, no attributes, no reference
      },
      hBlockControl,
      [&](LaidBits& b) {
        b.H(kLaidHardPointer, 0).H(kLaidHard, block).H(kLaidSoft, first).H(kLaidSoft, last).H(kLaidHard, end);
      });
}

// The sentinels of the R13/R14 sections, bytes in file order.
const char kFileHeaderEnd[] = "\x95\xA0\x4E\x28\x99\x82\x1A\xE5\x5E\x41\xE0\x5F\x9D\x3A\x4D\x00";
const char kVariablesBegin[] = "\xCF\x7B\x1F\x23\xFD\xDE\x38\xA9\x5F\x7C\x68\xB8\x4E\x6D\x33\x5F";
const char kVariablesEnd[] = "\x30\x84\xE0\xDC\x02\x21\xC7\x56\xA0\x83\x97\x47\xB1\x92\xCC\xA0";
const char kClassesBegin[] = "\x8D\xA1\xC4\xB8\xC4\xA9\xF8\xC5\xC0\xDC\xF4\x5F\xE7\xCF\xB6\x8A";
const char kClassesEnd[] = "\x72\x5E\x3B\x47\x3B\x56\x07\x3A\x3F\x23\x0B\xA0\x18\x30\x49\x75";

// A section framed by its sentinels: the size, the data and their CRC from 0xC0C1.
std::string LaidSection(const char* begin, const char* end, const std::string& data) {
  std::string body = Bytes().U32(u32(data.size())).str() + data;
  body += Bytes().U16(Crc16(kObjectCrcSeed, body.data(), u32(body.size()))).str();
  return std::string(begin, 16) + body + std::string(end, 16);
}

// The header variables in their order, the tables' control objects and the dictionaries at the end.
std::string HeaderVariables() {
  LaidBits b;
  b.BD(412148564080.0).BD(1).BD(1).BD(1).TV("").TV("").TV("").TV("").BL(24).BL(0).BS(0);
  b.H(kLaidHardPointer, 0);                                                 // first viewport-entity header
  b.B(1).B(1).B(0).B(0).B(0).B(1).B(1).B(0);                                // DIMASO .. QTEXTMODE
  b.B(1).B(0).B(0).B(1).B(0).B(0).B(0).B(1);                                // PSLTSCALE .. ATTREQ
  b.B(0).B(0).B(1).B(0).B(1).B(0).B(0).B(1);                                // ATTDIA .. DELOBJ
  b.B(0).B(0);                                                              // DISPSILH, PELLIPSE
  for (int v : {1, 2, 3020, 2, 4, 0, 0, 0, 1, 1, 0, 1}) b.BS(v);            // PROXYGRAPHICS .. PICKSTYLE
  for (int i = 0; i < 5; ++i) b.BS(0);                                      // USERI1-5
  for (int v : {8, 6, 6, 6, 6, 6, 6, 3, 70, 0, 16, 4, 0, 50}) b.BS(v);      // SPLINESEGS .. TEXTQLTY
  for (double v : {1.0, 0.2, 0.05, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0}) b.BD(v);  // LTSCALE .. PLINEWID
  for (int i = 0; i < 5; ++i) b.BD(0);                                      // USERR1-5
  for (double v : {0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0}) b.BD(v);             // CHAMFERA .. CELTSCALE
  b.TV("acad");
  for (std::uint32_t v : {2461000u, 0u, 2461000u, 0u, 0u, 0u, 0u, 0u}) b.BL(v);  // TDCREATE .. TDUSRTIMER
  b.BS(256);
  b.H(0, hSeed)
      .H(kLaidHardPointer, hLayer0)
      .H(kLaidHardPointer, hStyle)
      .H(kLaidHardPointer, hByLayer)
      .H(kLaidHardPointer, 0)
      .H(kLaidHardPointer, hMlineStyle);
  for (int space = 0; space < 2; ++space) {  // paper space, then model space
    b.P3(0, 0, 0).P3(0, 0, 0).P3(10, 10, 0).P2(0, 0).P2(12, 9).BD(0).P3(0, 0, 0).P3(1, 0, 0).P3(0, 1, 0);
    b.H(kLaidHardPointer, 0);
  }
  for (int i = 0; i < 11; ++i) b.B(0);  // DIMTOL .. DIMSOXD
  b.RC(2).RC(0).B(0).B(0).RC(1).RC(0).RC(3).B(0).RC(0).RC(0).RC(0).RC(0);
  for (int v : {2, 0, 4, 4, 2, 2}) b.BS(v);  // DIMUNIT .. DIMALTTD
  b.H(kLaidHardPointer, hStyle);             // DIMTXSTY
  for (double v : {1.0, 0.18, 0.0625, 0.38, 0.18, 0.0, 0.0, 0.0, 0.0, 0.18, 0.09, 0.0, 25.4, 1.0, 0.0, 1.0, 0.09})
    b.BD(v);
  b.TV("").TV("").TV("").TV("").TV("").BS(0).BS(0).BS(0);
  for (std::uint64_t control : {hBlockControl, hLayerControl, hStyleControl, hLinetypeControl, hViewControl,
                                hUcsControl, hVportControl, hAppIdControl, hDimStyleControl, hVxControl})
    b.H(kLaidHard, control);
  b.H(kLaidHardPointer, hGroups)
      .H(kLaidHardPointer, hMlineStyles)
      .H(kLaidHard, hNamedObjects)
      .H(kLaidHardPointer, hPaperSpace)
      .H(kLaidHardPointer, hModelSpace)
      .H(kLaidHardPointer, hByLayer)
      .H(kLaidHardPointer, hByBlock)
      .H(kLaidHardPointer, hContinuous);
  return b.str();
}

// An AC1014 drawing laid out from the format's documented layout: layers "0" and "WALLS", the
// linetypes BYLAYER, BYBLOCK and CONTINUOUS, the text style STANDARD, a block "DOOR" of one
// LINE; in model space a LINE, a CIRCLE on WALLS and an INSERT of DOOR.
std::string HandLaidAc1014() {
  constexpr std::size_t kLaidLocators = 5, kFileHeader = 25 + 9 * kLaidLocators + 2 + 16;
  std::string file(kFileHeader, '\0');
  std::memcpy(file.data(), "AC1014", 6);
  file[0x0C] = 1;
  Put16(file, 0x13, 30);  // code page
  Put32(file, 0x15, kLaidLocators);
  std::memcpy(file.data() + kFileHeader - 16, kFileHeaderEnd, 16);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> locators;  // offset, size
  const auto place = [&](const std::string& section) {
    locators.emplace_back(u32(file.size()), u32(section.size()));
    file += section;
  };
  place(LaidSection(kVariablesBegin, kVariablesEnd, HeaderVariables()));
  place(LaidSection(kClassesBegin, kClassesEnd, ""));
  // The objects, each where the map says.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> map;
  const auto object = [&](std::uint64_t handle, const std::string& bytes) {
    map.emplace_back(handle, u32(file.size()));
    file += bytes;
  };
  const auto none = [](LaidBits&) {};
  object(hBlockControl, LaidControl(48, hBlockControl, {hDoor}, {hModelSpace, hPaperSpace}));
  object(hLayerControl, LaidControl(50, hLayerControl, {hLayer0, hLayerWalls}));
  object(hStyleControl, LaidControl(52, hStyleControl, {hStyle}));
  object(hLinetypeControl, LaidControl(56, hLinetypeControl, {hContinuous}, {hByBlock, hByLayer}));
  object(hViewControl, LaidControl(60, hViewControl, {}));
  object(hUcsControl, LaidControl(62, hUcsControl, {}));
  object(hVportControl, LaidControl(64, hVportControl, {}));
  object(hAppIdControl, LaidControl(66, hAppIdControl, {hAppIdAcad}));
  object(hDimStyleControl, LaidControl(68, hDimStyleControl, {}));
  object(hVxControl, LaidControl(70, hVxControl, {}));
  object(hNamedObjects, LaidDictionary(hNamedObjects, 0, {{"ACAD_GROUP", hGroups}, {"ACAD_MLINESTYLE", hMlineStyles}}));
  object(hGroups, LaidDictionary(hGroups, hNamedObjects, {}));
  object(hMlineStyles, LaidDictionary(hMlineStyles, hNamedObjects, {{"STANDARD", hMlineStyle}}));
  object(hMlineStyle, HandLaidObject(
                          73, hMlineStyle,
                          [](LaidBits& b) {
                            b.TV("STANDARD").TV("").BS(0).BS(256).BD(1.5707963267948966).BD(1.5707963267948966).RC(2);
                            b.BD(0.5).BS(256).BS(0).BD(-0.5).BS(256).BS(0);
                          },
                          hMlineStyles, none));
  object(hLayer0, LaidLayer(hLayer0, "0", 7));
  object(hLayerWalls, LaidLayer(hLayerWalls, "WALLS", 1));
  object(hStyle, HandLaidObject(
                     53, hStyle,
                     [](LaidBits& b) {
                       LaidEntryStart(b, "STANDARD");
                       b.B(0).B(0).BD(0).BD(1).BD(0).RC(0).BD(0.2).TV("txt").TV("");
                     },
                     hStyleControl, [](LaidBits& b) { b.H(kLaidHardPointer, 0); }));
  object(hByLayer, LaidLinetype(hByLayer, "BYLAYER", ""));
  object(hByBlock, LaidLinetype(hByBlock, "BYBLOCK", ""));
  object(hContinuous, LaidLinetype(hContinuous, "CONTINUOUS", "Solid line"));
  object(hAppIdAcad, HandLaidObject(
                         67, hAppIdAcad,
                         [](LaidBits& b) {
                           LaidEntryStart(b, "ACAD");
                           b.RC(0);
                         },
                         hAppIdControl, [](LaidBits& b) { b.H(kLaidHardPointer, 0); }));
  object(hModelSpace, LaidBlockRecord(hModelSpace, "*MODEL_SPACE", hModelBlock, hLine, hInsert, hModelEnd));
  object(hPaperSpace, LaidBlockRecord(hPaperSpace, "*PAPER_SPACE", hPaperBlock, 0, 0, hPaperEnd));
  object(hModelBlock,
         HandLaidEntity(4, hModelBlock, 0, hModelSpace, hLayer0, 0, 0, [](LaidBits& b) { b.TV("*MODEL_SPACE"); }));
  object(hModelEnd, HandLaidEntity(5, hModelEnd, 0, hModelSpace, hLayer0, 0, 0, none));
  object(hPaperBlock,
         HandLaidEntity(4, hPaperBlock, 0, hPaperSpace, hLayer0, 0, 0, [](LaidBits& b) { b.TV("*PAPER_SPACE"); }));
  object(hPaperEnd, HandLaidEntity(5, hPaperEnd, 0, hPaperSpace, hLayer0, 0, 0, none));
  object(hLine, HandLaidEntity(19, hLine, 2, 0, hLayer0, 0, hCircle,
                               [](LaidBits& b) { b.P3(1.5, 2.25, 0).P3(-4, 5.125, 0).BD(0).P3(0, 0, 1); }));
  object(hCircle, HandLaidEntity(18, hCircle, 2, 0, hLayerWalls, hLine, hInsert,
                                 [](LaidBits& b) { b.P3(5, 5, 0).BD(2.5).BD(0).P3(0, 0, 1); }));
  object(hDoor, LaidBlockRecord(hDoor, "DOOR", hDoorBlock, hDoorLine, hDoorLine, hDoorEnd));
  object(hDoorBlock, HandLaidEntity(4, hDoorBlock, 0, hDoor, hLayer0, 0, 0, [](LaidBits& b) { b.TV("DOOR"); }));
  object(hDoorLine, HandLaidEntity(19, hDoorLine, 0, hDoor, hLayer0, 0, 0,
                                   [](LaidBits& b) { b.P3(0, 0, 0).P3(0.9, 0, 0).BD(0).P3(0, 0, 1); }));
  object(hDoorEnd, HandLaidEntity(5, hDoorEnd, 0, hDoor, hLayer0, 0, 0, none));
  object(hInsert, HandLaidEntity(
                      7, hInsert, 2, 0, hLayer0, hCircle, 0,
                      [](LaidBits& b) { b.P3(3, 4, 0).BD(1).BD(1).BD(1).BD(0).P3(0, 0, 1).B(0); },
                      [](LaidBits& b) { b.H(kLaidHardPointer, hDoor); }));
  // The object map: (handle, offset) steps from the previous entry, in sections with their size
  // and CRC most significant byte first, ended by an empty section.
  const auto modular = [](std::uint64_t v, bool signed_) {
    std::string out;
    const bool negative = signed_ && std::int64_t(v) < 0;
    if (negative) v = std::uint64_t(-std::int64_t(v));
    while (true) {
      const int last = signed_ ? 0x3F : 0x7F;
      if (v <= std::uint64_t(last)) {
        out += char(v | (negative ? 0x40 : 0));
        return out;
      }
      out += char((v & 0x7F) | 0x80);
      v >>= 7;
    }
  };
  std::string body;
  std::uint64_t handle = 0;
  std::int64_t offset = 0;
  for (const auto& [h, at] : map) {
    body += modular(h - handle, false) + modular(std::uint64_t(std::int64_t(at) - offset), true);
    handle = h;
    offset = at;
  }
  const auto mapSection = [](const std::string& entries) {
    std::string section;
    section += char((entries.size() + 2) >> 8);
    section += char((entries.size() + 2) & 0xFF);
    section += entries;
    const u16 crc = Crc16(kObjectCrcSeed, section.data(), u32(section.size()));
    section += char(crc >> 8);
    section += char(crc & 0xFF);
    return section;
  };
  place(mapSection(body) + mapSection(""));
  place(std::string(53, '\0'));        // locator 3: a section no reader looks into
  place(Bytes().U16(0).U16(0).str());  // locator 4: MEASUREMENT 0 (imperial) in its third byte
  for (std::size_t i = 0; i < kLaidLocators; ++i) {
    file[25 + 9 * i] = char(i);
    Put32(file, 26 + 9 * i, locators[i].first);
    Put32(file, 30 + 9 * i, locators[i].second);
  }
  const std::size_t covered = 25 + 9 * kLaidLocators;
  Put16(file, covered, Crc16(0, file.data(), u32(covered)) ^ 0x3CC4);
  return file;
}

TEST(DwgHandLaid, AnAc1014FileOfTheDocumentedLayoutIsReadWhole) {
  toolkittest::StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  Drawing* drawing = OpenHandLaid(folder, HandLaidAc1014(), "dwg_r13", "hand-laid-ac1014.dwg");
  ASSERT_NE(drawing, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
  const std::vector<i16> types = CheckLaidDrawing(drawing, [](const EntityHeader& header, const EntityData& data) {
    if (header.type == kEntityInsert) EXPECT_EQ(data.insert.block, HandleFromValue(hDoor));
  });
  EXPECT_EQ(types, (std::vector<i16>{kEntityLine, kEntityCircle, kEntityInsert}));
  // The block DOOR with its LINE, besides the two layout blocks.
  std::vector<std::string> blocks;
  EntityHeader header{};
  static EntityData data;
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next) {
    const StoredBlockHeader& block = *BlockHeaderOf(node);
    blocks.push_back(block.header.name);
    if (std::strcmp(block.header.name, "DOOR") == 0) {
      EXPECT_EQ(block.header.handle, HandleFromValue(hDoor));
      std::vector<i16> inside;
      RewindEntityList(block.extra.entities);
      while (GetNextEntity(block.extra.entities, &header, &data)) inside.push_back(header.type);
      EXPECT_EQ(inside, (std::vector<i16>{kEntityBlock, kEntityLine, kEntityEndBlock}));
    }
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"DOOR", "*MODEL_SPACE", "*PAPER_SPACE"}));
  CloseDrawing(drawing);
}

}  // namespace
