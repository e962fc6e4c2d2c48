// What the tests of the R13/R14 readers share: the all-types drawing saved as AC1012 or AC1014
// by the toolkit's writer, its bytes (damaged by a test where needed) written back, and a
// drawing opened on such a file as the loader opens it, for the DWG slots to read.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "BufferedFile.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfTextSupport.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "ReaderSlotTable.h"
#include "RichDrawing.h"
#include "SaveDrawing.h"
#include "TempStream.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkittest {

inline std::vector<toolkit::u8> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<toolkit::u8>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<toolkit::u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline toolkit::u32 U32At(const std::vector<toolkit::u8>& b, std::size_t at) {
  return toolkit::u32(b[at]) | toolkit::u32(b[at + 1]) << 8 | toolkit::u32(b[at + 2]) << 16 |
         toolkit::u32(b[at + 3]) << 24;
}
inline void PutU32(std::vector<toolkit::u8>& b, std::size_t at, toolkit::u32 v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = toolkit::u8(v >> (8 * i));
}

// The bytes a stream holds.
inline std::vector<toolkit::u8> StreamBytes(toolkit::TempStream* stream) {
  std::vector<toolkit::u8> bytes;
  toolkit::TempStream* reader = stream ? toolkit::TempStreamOpenRead(stream) : nullptr;
  toolkit::u8 byte = 0;
  while (reader && toolkit::TempStreamReadByte(reader, &byte)) bytes.push_back(byte);
  toolkit::TempStreamCloseRead(reader);
  return bytes;
}

// Where the objects of an R13/R14 file's bytes begin: the offset of the object map's first entry.
inline std::size_t R13FirstObject(const std::vector<toolkit::u8>& b) {
  std::size_t at = U32At(b, 0x2C) + 2;
  std::size_t first = 0;
  // The first entry: a modular handle, then the modular offset.
  for (int shift = 0, handle = 1; at < b.size(); ++at) {
    const toolkit::u8 byte = b[at];
    if (handle) {
      if (!(byte & 0x80)) handle = 0;
      continue;
    }
    first |= std::size_t(byte & (byte & 0x80 ? 0x7F : 0x3F)) << shift;
    shift += 7;
    if (!(byte & 0x80)) break;
  }
  return first;
}

// The check values of an R13/R14 file's bytes stamped again after a test changed them, as the
// writer stamps them: the file header's (for 4 or 5 locators), the header variables', the
// classes' and every object's up to the object map.
inline void StampR13CheckValues(std::vector<toolkit::u8>& b) {
  using namespace toolkit;
  auto put16 = [&](std::size_t at, u16 value) {
    b[at] = u8(value);
    b[at + 1] = u8(value >> 8);
  };
  const u32 locators = b[0x15];
  if (locators == 4 || locators == 5) {
    const std::size_t covered = 25 + 9 * std::size_t(locators);
    put16(covered, u16(Crc16(0, b.data(), u32(covered)) ^ (locators == 4 ? 0x8101 : 0x3CC4)));
  }
  const u32 header = U32At(b, 0x1A) + 16;
  const u32 headerSize = U32At(b, header);
  if (u64(header) + 4 + headerSize + 2 <= b.size())
    put16(header + 4 + headerSize, Crc16(kObjectCrcSeed, &b[header], 4 + headerSize));
  const u32 classes = U32At(b, 0x23), classesSize = U32At(b, 0x27);
  if (classesSize >= 34 && u64(classes) + classesSize <= b.size())
    put16(classes + 16 + classesSize - 34, Crc16(kObjectCrcSeed, &b[classes + 16], classesSize - 34));
  const u32 map = U32At(b, 0x2C);
  for (std::size_t object = R13FirstObject(b); object + 2 <= map;) {
    u32 size = u32(b[object] | (b[object + 1] & 0x7F) << 8);
    std::size_t words = 2;
    if (b[object + 1] & 0x80) {
      size |= u32(b[object + 2] | (b[object + 3] & 0x7F) << 8) << 15;
      words = 4;
    }
    if (object + words + size + 2 > map) break;
    put16(object + words + size, Crc16(kObjectCrcSeed, &b[object], u32(words + size)));
    object += words + size + 2;
  }
}

// Saves the drawing as the version into the path; its bytes.
inline std::vector<toolkit::u8> SaveAs(toolkit::Drawing* drawing, toolkit::i16 version, const std::string& path) {
  EXPECT_EQ(toolkit::SaveDrawing(drawing, path.c_str(), 0, version, 0, 6, 1, 1), 1) << toolkit::gToolkitContext->error;
  return ReadBytes(path);
}

// A drawing opened on a file as the loader opens it, read by the DWG slots.
class OpenedDwg {
 public:
  explicit OpenedDwg(const std::string& path) {
    using namespace toolkit;
    InstallDwgReader();
    drawing_ = AllocDrawing();
    drawing_->header = new (ToolkitAlloc(sizeof(HeaderRecord))) HeaderRecord{};
    HeaderRecordDefaults(drawing_->header);
    drawing_->file = BufferedFileOpen(path.c_str());
    EXPECT_NE(drawing_->file, nullptr) << path;
    drawing_->noFile = 0;
    drawing_->reader = gToolkitContext->dwgReader;
  }
  ~OpenedDwg() { toolkit::CloseDrawing(drawing_); }
  OpenedDwg(const OpenedDwg&) = delete;
  OpenedDwg& operator=(const OpenedDwg&) = delete;
  toolkit::Drawing* get() { return drawing_; }
  toolkit::Drawing* operator->() { return drawing_; }

 private:
  toolkit::Drawing* drawing_;
};

}  // namespace toolkittest
