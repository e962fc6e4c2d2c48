// Scene files written by hand, in either form from the same calls: a test states a file once and
// reads it as text and as binary. Binary: big-endian, the type and size before each object's
// data, padded to four bytes; text: class names and parentheses. Values are written as asked,
// however wrong, so that damaged files can be made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Q3.h"

namespace q3test {

class SceneFileWriter {
 public:
  explicit SceneFileWriter(bool text);
  bool IsText() const { return text_; }

  // An object, a container ("Container", 'cntr'), a group's start or end: its class name in text,
  // its type in binary. Its values and sub-objects follow until End.
  SceneFileWriter& Begin(std::string_view name, TQ3ObjectType type);
  SceneFileWriter& End();
  // The next object is the target of references with this number.
  SceneFileWriter& Target(TQ3Uns32 id);

  SceneFileWriter& U(TQ3Uns32 v);
  SceneFileWriter& I(TQ3Int32 v);
  SceneFileWriter& F(float v);
  SceneFileWriter& Point(float x, float y, float z) { return F(x).F(y).F(z); }
  // An index stored in width bytes in binary (its low bytes: all ones is none); a number in text.
  SceneFileWriter& Index(TQ3Uns32 v, unsigned width);
  // Bytes: padded to four in binary, hexadecimal in text.
  SceneFileWriter& Raw(const std::vector<TQ3Uns8>& bytes);

  // The table of contents of the targets, as the header names it. extraEntries counts entries
  // the table claims beyond those it holds; offsetsPastEnd puts every binary offset at the end of
  // the file.
  struct TableLayout {
    TQ3Uns32 entryType = 1;
    TQ3Uns32 entrySize = 16;
    TQ3Uns32 extraEntries = 0;
    bool offsetsPastEnd = false;
  };
  SceneFileWriter& TableOfContents(const TableLayout& layout);

  // The whole file.
  std::vector<TQ3Uns8> Bytes() const;

 private:
  void Put32(TQ3Uns32 v);
  void Word(const std::string& word);

  bool text_;
  std::vector<TQ3Uns8> b_;  // binary: header, then the body
  std::string t_;           // text: the body
  std::vector<size_t> open_;
  struct TargetEntry {
    TQ3Uns32 id;
    size_t offset;
    TQ3ObjectType type;
  };
  std::vector<TargetEntry> targets_;
  TQ3Uns32 pendingTarget_ = 0;
  size_t tocOffset_ = 0;
  bool toc_ = false;
};

// The width of an index into count items in a binary file: one byte up to 254 items, two up to
// 65534, else four (the all-ones value of each width means none).
unsigned IndexWidthFor(TQ3Uns32 count);

}  // namespace q3test
