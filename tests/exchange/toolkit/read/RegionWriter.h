// R13/R14 object regions made with the toolkit's own bit writer: objects framed one after
// another and an object map after them, in a file of the test's own. The fuzz entry of the
// object reader is seeded with one (tests/fuzz/seeds/dwg_objects).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BitWriter.h"
#include "ByteReader.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "ObjectFrames.h"
#include "OutputFile.h"
#include "ToolkitFile.h"

namespace toolkittest {

struct RegionObject {
  toolkit::u16 type;
  std::uint64_t handle;
  // Writes the object's own data after its head (the bit writer is current).
  std::function<void()> data;
  bool entity = false;
  toolkit::TempStream* xdata = nullptr;
};

struct Region {
  std::vector<toolkit::u32> offsets;  // of each object, in the file
  toolkit::u32 mapOffset = 0;
};

// The object map of (handle, offset) pairs, ascending, in sections of at most `perSection`
// entries, ended by an empty section.
inline std::string ObjectMapBytes(const std::vector<std::pair<std::uint64_t, toolkit::u32>>& entries,
                                  std::size_t perSection = 100) {
  std::string map;
  for (std::size_t first = 0; first < entries.size(); first += perSection) {
    std::string body;
    std::uint64_t handle = 0;
    toolkit::i32 offset = 0;
    for (std::size_t i = first; i < entries.size() && i < first + perSection; ++i) {
      toolkit::u8 bytes[10];
      int n = toolkit::EncodeModularHandle(bytes, toolkit::HandleFromValue(entries[i].first - handle));
      body.append(reinterpret_cast<char*>(bytes), std::size_t(n));
      n = toolkit::EncodeModularChar(bytes, toolkit::i32(entries[i].second) - offset);
      body.append(reinterpret_cast<char*>(bytes), std::size_t(n));
      handle = entries[i].first;
      offset = toolkit::i32(entries[i].second);
    }
    const std::size_t size = body.size() + 2;
    map += char(size >> 8);
    map += char(size & 0xFF);
    map += body;
    const toolkit::u16 crc = toolkit::Crc16(toolkit::kObjectCrcSeed, body.data(), toolkit::u32(body.size()));
    map += char(crc >> 8);
    map += char(crc & 0xFF);
  }
  map += std::string("\x00\x02\x00\x00", 4);
  return map;
}

// Writes `prefix` bytes of filler, the objects and the map through the context's output; the
// offsets. The context's output stays open.
inline Region WriteRegion(toolkit::Drawing* context, const std::vector<RegionObject>& objects, std::size_t prefix = 4) {
  using namespace toolkit;
  Region region;
  const std::string filler(prefix, '\0');
  WriteBytes(filler.data(), u16(filler.size()), context);
  std::vector<std::pair<std::uint64_t, u32>> entries;
  for (const RegionObject& object : objects) {
    const u32 offset = u32(ToolkitFileTell(context->output));
    region.offsets.push_back(offset);
    BeginObject(context, object.type, HandleFromValue(object.handle), 0, object.xdata, nullptr, object.entity);
    if (!object.entity) WriteBitLong(0);  // the reactor count of a non-graphical object
    if (object.data) object.data();
    MarkHandleStream(context);
    FlushObject(context);
    if (object.type != 0) entries.emplace_back(object.handle, offset);
  }
  region.mapOffset = u32(ToolkitFileTell(context->output));
  const std::string map = ObjectMapBytes(entries);
  WriteBytes(map.data(), u16(map.size()), context);
  return region;
}

}  // namespace toolkittest
