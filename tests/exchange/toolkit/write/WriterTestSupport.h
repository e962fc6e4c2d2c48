// What the tests of the toolkit's output share: a started toolkit with a write context over a
// file of the test's own, and the bits a bit writer holds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "BitWriter.h"
#include "Drawing.h"
#include "OutputFile.h"
#include "TempFolder.h"
#include "ToolkitTestSupport.h"

namespace toolkittest {

class WriteSession {
 public:
  explicit WriteSession(toolkit::i16 code = 6, toolkit::u8 kind = 0) {
    path_ = folder_.Path("out.dwg");
    context_ = toolkit::OpenOutputFile(path_.c_str(), code, kind);
    EXPECT_NE(context_, nullptr);
    if (context_) context_->outputVersion = code;
  }
  ~WriteSession() { toolkit::FreeWriteContext(context_); }
  WriteSession(const WriteSession&) = delete;
  WriteSession& operator=(const WriteSession&) = delete;

  toolkit::Drawing* context() const { return context_; }
  const std::string& path() const { return path_; }
  // The file's bytes once the output is closed.
  std::string Closed() {
    toolkit::CloseOutputFile(context_);
    return FileBytes(path_);
  }
  vltest::TempFolder& folder() { return folder_; }

 private:
  StartedToolkit toolkit_;
  vltest::TempFolder folder_;
  std::string path_;
  toolkit::Drawing* context_ = nullptr;
};

// The bits in the writer's buffer, first to last, as '0' and '1'.
inline std::string Bits(const toolkit::BitWriterState& state) {
  const std::size_t whole = std::size_t(state.cursor - state.buffer);
  const int tail = toolkit::BitsUsed(state.mask);
  std::string bits;
  for (std::size_t i = 0; i <= whole; ++i) {
    const int count = i < whole ? 8 : tail;
    for (int b = 0; b < count; ++b) bits += (state.buffer[i] >> (7 - b)) & 1 ? '1' : '0';
  }
  return bits;
}

// Bytes as a bit string.
inline std::string BitsOf(std::initializer_list<int> bytes) {
  std::string bits;
  for (int byte : bytes)
    for (int b = 7; b >= 0; --b) bits += (byte >> b) & 1 ? '1' : '0';
  return bits;
}

}  // namespace toolkittest
