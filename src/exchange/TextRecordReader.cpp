/*
 * Parses text records into blocks and openings in one forward pass over a view the reader does not
 * own. Walk takes a word, picks the record by it and passes eight corners to one of two callbacks,
 * so ReadAll and Count share the parsing and differ in what they do with the corners. Position,
 * scale and record fields live in the reader and are not reset, so a second pass would find
 * nothing left.
 */
#include "TextRecordReader.h"

#include <charconv>
#include <cmath>

#include "DETException.h"
#include "QuickDraw.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLCube.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsFinite(const Vector3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// One number at the start of the text as the formatted input converts it: a sign, then the
// number. The characters it takes, or 0 when there is no number; *parsed tells whether the value
// fits (a number out of range is taken but sets nothing).
template <class T>
std::size_t ParseNumber(std::string_view text, T* value, bool* parsed) {
  std::size_t skip = 0;
  // The conversion takes a leading plus that from_chars does not.
  if (!text.empty() && text[0] == '+') {
    // A second sign is refused here, because from_chars alone would take the "-5" of "+-5".
    if (text.size() < 2 || text[1] == '-' || text[1] == '+') return 0;
    skip = 1;
  }
  const char* first = text.data() + skip;
  const char* last = text.data() + text.size();
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>)
    result = std::from_chars(first, last, *value, std::chars_format::general);
  else
    result = std::from_chars(first, last, *value);
  if (result.ptr == first) return 0;
  *parsed = result.ec == std::errc();
  return std::size_t(result.ptr - text.data());
}

}  // namespace

void TextRecordReader::SkipBlanks() {
  while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
}

std::string_view TextRecordReader::NextWord(std::size_t room) {
  SkipBlanks();
  const std::size_t start = at_;
  while (at_ < text_.size() && !IsBlank(text_[at_])) ++at_;
  return text_.substr(start, std::min(at_ - start, room));
}

void TextRecordReader::SkipLine() {
  while (at_ < text_.size()) {
    const char c = text_[at_++];
    // For CR LF this stops after the CR; the LF left over is a blank to the next read.
    if (c == '\n' || c == '\r') return;
  }
}

bool TextRecordReader::ReadDouble(double* field) {
  SkipBlanks();
  double value = 0.0;
  bool parsed = false;
  const std::size_t taken = ParseNumber(text_.substr(at_), &value, &parsed);
  // Infinities and NaNs are no coordinates: refused as words that are not numbers.
  if (taken == 0 || (parsed && !std::isfinite(value))) return false;
  at_ += taken;
  // A number out of range, such as 1e999, is consumed but leaves the field alone and returns
  // false.
  if (parsed) *field = value;
  return parsed;
}

// Stops at the first character that is no digit: "12.5" gives 12 and leaves ".5" for the next
// read.
bool TextRecordReader::ReadInteger(int* field) {
  SkipBlanks();
  int value = 0;
  bool parsed = false;
  const std::size_t taken = ParseNumber(text_.substr(at_), &value, &parsed);
  if (taken == 0) return false;
  at_ += taken;
  if (parsed) *field = value;
  return parsed;
}

void TextRecordReader::ReadHeader() {
  switch (headerCount_) {
    case 0:
      // Two numbers and two words, none of them used.
      if (ReadDouble(&headerNumbers_[0]) && !NextWord(kFirstHeaderWordRooms[0]).empty() &&
          ReadDouble(&headerNumbers_[1]))
        NextWord(kFirstHeaderWordRooms[1]);
      break;
    case 1:
      ReadDouble(&headerNumbers_[2]);
      // A number of 2.0 gives a scale of 6.0; an unreadable one leaves 0, which puts later corners
      // at the origin.
      scale_ = 3.0 * headerNumbers_[2];
      break;
    case 2:
      ReadDouble(&headerNumbers_[3]);
      break;
    case 3:
      if (ReadInteger(&headerIntegers_[0])) ReadInteger(&headerIntegers_[1]);
      break;
    // From the fifth header on nothing is consumed here, so Walk reads what follows as ordinary
    // words.
    default:
      break;
  }
  ++headerCount_;
}

bool TextRecordReader::ReadCorners(Vector3d corners[8]) {
  // One conversion list: the first number that fails ends it, the rest keep their values.
  [&] {
    for (int group = 0; group < 2; ++group) {
      if (!ReadInteger(&groupIntegers_[group])) return;
      for (int row = 2 * group; row < 2 * group + 2; ++row)
        for (double& value : rows_[row])
          if (!ReadDouble(&value)) return;
    }
  }();
  for (int row = 0; row < 4; ++row) {
    // At scale 6 the row "1 2 0 3" gives (-6, 12, 0) and (-6, 12, 18). After a failed number,
    // values from an earlier record are used.
    const double x = -rows_[row][0] * scale_, y = rows_[row][1] * scale_;
    corners[row] = {x, y, rows_[row][2] * scale_};
    corners[row + 4] = {x, y, rows_[row][3] * scale_};
  }
  // The fields are finite, but their products with the scale can still overflow.
  for (int i = 0; i < 8; ++i)
    if (!IsFinite(corners[i])) return false;
  return true;
}

void TextRecordReader::MakeBlock(VLArray* objects, const Vector3d corners[8]) {
  auto* made = new (std::nothrow) VLCube;
  ThrowIfNil(made);
  // Owned here until the list has it, so a failure before release() does not leak the block.
  Owned<VLCube> block(made);
  if (!block->SetCorners(corners)) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  RGBColor colour;
  PortIndexToColor(blockIntegers_[2], &colour);
  block->SetColor(&colour);
  objects->AppendPointer(block.get());
  block.release();
  ++blocksMade_;
}

template <class Block, class Opening>
void TextRecordReader::Walk(Block block, Opening opening) {
  Vector3d corners[8];
  for (;;) {
    const std::string_view word = NextWord(kWordRoom);
    if (word.empty()) break;
    if (word == "Layer") {
      SkipLine();
    } else if (word == "0") {
      ReadHeader();
    } else if (word == "Block") {
      // When an integer fails, the colour index stays that of the block before.
      if (ReadInteger(&blockIntegers_[0]) && ReadInteger(&blockIntegers_[1])) ReadInteger(&blockIntegers_[2]);
      SkipLine();
      if (ReadCorners(corners)) block(corners);
    } else if (word == "Opening") {
      if (ReadCorners(corners)) opening(corners);
    }
  }
}

void TextRecordReader::ReadAll(VLArray* objects) {
  Walk([&](const Vector3d* corners) { MakeBlock(objects, corners); },
       [&](const Vector3d* corners) {
         const long count = objects->GetNumItems();
         // The index counts from 1, so count names the last object; with an empty list the opening
         // is dropped.
         if (count > 0) static_cast<VLUser3DObject*>(objects->PointerAt(count))->CreateOpening(corners);
       });
}

TextRecordReader::Counts TextRecordReader::Count() {
  Counts counts;
  Walk([&](const Vector3d*) { ++counts.blocks; }, [&](const Vector3d*) { ++counts.openings; });
  return counts;
}
