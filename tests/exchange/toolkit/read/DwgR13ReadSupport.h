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
#include "Drawing.h"
#include "DwgCheckValues.h"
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
