// DXF input for the readers' tests: a new drawing reading bytes from a scratch file as ASCII or
// binary DXF, and builders of both forms.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "NewDrawing.h"

namespace toolkittest {

// A new drawing (its default records, classes and objects) whose input file holds the bytes.
class DxfInput {
 public:
  explicit DxfInput(const std::string& bytes, toolkit::i8 kind = toolkit::kFileKindAsciiDxf,
                    toolkit::i16 version = toolkit::kVersionAC1012) {
    char path[] = "/tmp/vl-dxf-test-XXXXXX";
    const int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    if (descriptor < 0) return;
    EXPECT_EQ(::write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(descriptor);
    path_ = path;
    drawing_ = toolkit::NewDrawing(nullptr);
    EXPECT_NE(drawing_, nullptr);
    if (!drawing_) return;
    drawing_->file = toolkit::BufferedFileOpen(path);
    EXPECT_NE(drawing_->file, nullptr);
    drawing_->noFile = drawing_->file ? 0 : 1;
    drawing_->fileKind = kind;
    drawing_->version = version;
  }
  ~DxfInput() {
    if (drawing_) toolkit::CloseDrawing(drawing_);
    if (!path_.empty()) std::remove(path_.c_str());
  }
  DxfInput(const DxfInput&) = delete;
  DxfInput& operator=(const DxfInput&) = delete;
  toolkit::Drawing* get() const { return drawing_; }
  toolkit::Drawing* operator->() const { return drawing_; }

 private:
  toolkit::Drawing* drawing_ = nullptr;
  std::string path_;
};

// ASCII DXF: each group its code line and value line.
inline std::string Ascii(std::initializer_list<std::pair<int, std::string>> groups) {
  std::string text;
  for (const auto& [code, value] : groups) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

// Binary DXF groups (without the sentinel): codes of one byte (255 and two bytes above 254)
// before AC1012, of two bytes from it.
class BinaryDxf {
 public:
  explicit BinaryDxf(bool wideCodes) : wide_(wideCodes) {}
  BinaryDxf& Code(int code) {
    if (!wide_ && code < 255) {
      bytes_ += char(code);
    } else {
      if (!wide_) bytes_ += char(255);
      Raw(&code, 2);
    }
    return *this;
  }
  BinaryDxf& Text(int code, const std::string& text) {
    Code(code);
    bytes_ += text;
    bytes_ += '\0';
    return *this;
  }
  BinaryDxf& Double(int code, double value) { return Code(code).Raw(&value, 8); }
  BinaryDxf& Short(int code, toolkit::i16 value) { return Code(code).Raw(&value, 2); }
  BinaryDxf& Long(int code, toolkit::i32 value) { return Code(code).Raw(&value, 4); }
  BinaryDxf& Chunk(int code, const std::string& bytes) {
    Code(code);
    bytes_ += char(bytes.size());
    bytes_ += bytes;
    return *this;
  }
  BinaryDxf& Raw(const void* data, std::size_t size) {
    bytes_.append(static_cast<const char*>(data), size);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  bool wide_;
  std::string bytes_;
};

}  // namespace toolkittest
