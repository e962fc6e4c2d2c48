/*
 * Writes a metafile piece by piece in binary or text form, chosen once by the constructor, through
 * the same chain of calls. Binary values collect big-endian in b_, text in t_. Begin and End must
 * pair up, since open_ stacks the places of the sizes still to be filled in. Target marks the
 * object begun next, and TableOfContents lists the objects marked so far, so it comes after them.
 * Bytes then adds what the header needs to know about the table.
 */
#include "SceneFileWriter.h"

#include <cstdio>
#include <cstring>

namespace q3test {

// The all-ones value of a width is never a count it serves: 254 gives 1 byte, 255 gives 2, 65535
// gives 4.
unsigned IndexWidthFor(TQ3Uns32 count) { return count < 0xFF ? 1 : count < 0xFFFF ? 2 : 4; }

// The binary header goes in at once, so positions in b_ are file offsets. The text header waits
// for Bytes, as it depends on whether there is a table.
SceneFileWriter::SceneFileWriter(bool text) : text_(text) {
  if (!text_) {
    // "3DMF", the size of the rest of the header, version 1.6, flags, the table's offset (64 bits).
    for (TQ3Uns32 v : {TQ3Uns32(Q3FourCC("3DMF")), 16u, 0x00010006u, 0u, 0u, 0u}) Put32(v);
  }
}

void SceneFileWriter::Put32(TQ3Uns32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) b_.push_back(TQ3Uns8(v >> shift));
}

void SceneFileWriter::Word(const std::string& word) {
  t_ += word;
  t_ += ' ';
}

// 0 stands for no pending target, so ids start at 1.
SceneFileWriter& SceneFileWriter::Target(TQ3Uns32 id) {
  pendingTarget_ = id;
  return *this;
}

SceneFileWriter& SceneFileWriter::Begin(std::string_view name, TQ3ObjectType type) {
  if (pendingTarget_) {
    // Taken before the type is written, so the offset is that of the object's tag.
    targets_.push_back({pendingTarget_, text_ ? 0 : b_.size(), type});
    if (text_) t_ += "t" + std::to_string(pendingTarget_) + ": ";
    pendingTarget_ = 0;
  }
  if (text_) {
    t_ += std::string(name) + " ( ";
    return *this;
  }
  Put32(TQ3Uns32(type));
  // Remembers where the size stands; the 0 holds its place until End.
  open_.push_back(b_.size());
  Put32(0);
  return *this;
}

SceneFileWriter& SceneFileWriter::End() {
  if (text_) {
    t_ += ")\n";
    return *this;
  }
  while (b_.size() % 4) b_.push_back(0);
  // The size counts the padding but not its own field: a field at 28 in a buffer now 44 long gets
  // 44 - 28 - 4 = 12.
  const size_t at = open_.back();
  open_.pop_back();
  const TQ3Uns32 size = TQ3Uns32(b_.size() - at - 4);
  for (int i = 0; i < 4; ++i) b_[at + size_t(i)] = TQ3Uns8(size >> (24 - 8 * i));
  return *this;
}

SceneFileWriter& SceneFileWriter::U(TQ3Uns32 v) {
  if (text_)
    Word(std::to_string(v));
  else
    Put32(v);
  return *this;
}

SceneFileWriter& SceneFileWriter::I(TQ3Int32 v) {
  if (text_)
    Word(std::to_string(v));
  else
    Put32(TQ3Uns32(v));
  // Negative numbers go out as their two's complement bits: -1 becomes FF FF FF FF.
  return *this;
}

SceneFileWriter& SceneFileWriter::F(float v) {
  if (text_) {
    char s[32];
    // Nine significant digits bring back the same float when read.
    std::snprintf(s, sizeof s, "%.9g", double(v));
    Word(s);
  } else {
    TQ3Uns32 bits;
    std::memcpy(&bits, &v, 4);
    Put32(bits);
  }
  return *this;
}

SceneFileWriter& SceneFileWriter::Index(TQ3Uns32 v, unsigned width) {
  if (text_) return U(v);
  // Writes only the low bytes, without padding: 0x0102 at width 2 gives 01 02. End pads the
  // object.
  for (int shift = 8 * int(width) - 8; shift >= 0; shift -= 8) b_.push_back(TQ3Uns8(v >> shift));
  return *this;
}

SceneFileWriter& SceneFileWriter::Raw(const std::vector<TQ3Uns8>& bytes) {
  if (text_) {
    std::string hex = "0x";
    for (TQ3Uns8 c : bytes) {
      char s[3];
      std::snprintf(s, sizeof s, "%02X", c);
      hex += s;
    }
    Word(hex);
    return *this;
  }
  b_.insert(b_.end(), bytes.begin(), bytes.end());
  // Pads by the length of this run alone: 5 bytes get 3 zeros.
  for (size_t n = bytes.size(); n % 4; ++n) b_.push_back(0);
  return *this;
}

SceneFileWriter& SceneFileWriter::TableOfContents(const TableLayout& layout) {
  toc_ = true;
  // extraEntries raises the stated count only; no entries are written for it.
  const TQ3Uns32 n = TQ3Uns32(targets_.size()) + layout.extraEntries;
  if (text_) {
    t_ += "toc: TableOfContents ( NULL ";
    Word(std::to_string(targets_.size() + 1));
    Word("-1");
    U(layout.entryType).U(layout.entrySize).U(n);
    for (const TargetEntry& e : targets_) {
      U(e.id);
      Word("t" + std::to_string(e.id) + ">");
      if (layout.entryType) Word("Object");
    }
    t_ += ")\n";
    return *this;
  }
  tocOffset_ = b_.size();
  Begin("TableOfContents", Q3FourCC("toc "));
  Put32(0);
  Put32(0);  // no next table
  Put32(TQ3Uns32(targets_.size() + 1));
  Put32(0xFFFFFFFFu);
  Put32(layout.entryType);
  Put32(layout.entrySize);
  Put32(n);
  std::vector<size_t> offsets;
  for (const TargetEntry& e : targets_) {
    Put32(e.id);
    Put32(0);
    offsets.push_back(b_.size());
    Put32(TQ3Uns32(e.offset));
    if (layout.entryType) Put32(TQ3Uns32(e.type));
    // An entry already holds 16 bytes with a type or 12 without; a larger entrySize is filled with
    // zero words.
    for (TQ3Uns32 k = layout.entryType ? 16 : 12; k < layout.entrySize; k += 4) Put32(0);
  }
  End();
  // The file ends with the table: its length is known now.
  if (layout.offsetsPastEnd)
    for (size_t at : offsets)
      for (int k = 0; k < 4; ++k) b_[at + size_t(k)] = TQ3Uns8(TQ3Uns32(b_.size()) >> (24 - 8 * k));
  return *this;
}

std::vector<TQ3Uns8> SceneFileWriter::Bytes() const {
  if (text_) {
    const std::string all = std::string("3DMetafile ( 1 6 Normal ") + (toc_ ? "toc> )\n" : "NULL )\n") + t_;
    return std::vector<TQ3Uns8>(all.begin(), all.end());
  }
  std::vector<TQ3Uns8> bytes = b_;
  // Fills the low half of the header's 64-bit offset, in the copy, so the writer itself stays
  // unchanged.
  for (int k = 0; k < 4; ++k) bytes[20 + size_t(k)] = TQ3Uns8(TQ3Uns32(tocOffset_) >> (24 - 8 * k));
  return bytes;
}

}  // namespace q3test
