/*
 * Builds the two built-in font records, frees font records, and translates between a shape's name
 * and its style and number. Both look-ups try the drawing's cache first, then walk the text styles
 * through the source's nextStyle callback, get a path from ShapeFontPath and read the font file.
 * The file helpers depend on the read position: ReadShapeCount leaves it at the first index entry,
 * and ReadIndexEntry advances it one entry at a time. Failures are noted as refusals, and only
 * BuildBuiltinFonts also sets an error number.
 */
#include "ShapeFonts.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "BufferedFile.h"
#include "ByteReader.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

using vlcore::ByteOrder;
using vlcore::ByteReader;

constexpr i32 kCountOffset = 28;
constexpr i32 kIndexOffset = 30;
// Font files use 4-byte index entries, unlike the 6-byte entries of the init data.
constexpr int kShapeIndexEntrySize = 4;
// FindShapeByName reads at most this many index entries of a font, and this much of each
// definition.
constexpr int kMaxSearchedShapes = 256;
constexpr u32 kDefinitionPiece = 512;
// This size bounds both the callback's answer and the path a style's font is opened by,
// terminating zero included.
constexpr u16 kFindFileResultSize = 128;

struct BuiltinFont {
  const char* fileName;
  u16 values[6];
};
constexpr BuiltinFont kBuiltinFonts[2] = {{"SIMPLEX.SHX", {21, 6, 0, 258, 100, 2}},
                                          {"GDT.SHX", {21, 6, 0, 258, 103, 2}}};

// Frees the record and its parts array only; the index and the parts' bytes have different owners
// for different kinds of font. Null is accepted because BuildBuiltinFonts may fail before its
// second record exists.
void FreeFontRecord(ShapeFont* font) {
  if (!font) return;
  ToolkitFree(font->parts);
  ToolkitFree(font);
}

// A shape index entry of a font file.
struct FileIndexEntry {
  u16 number;
  u16 length;
};

// Reads the next n bytes and decodes them through a bounded reader; false when the file ended
// before them.
bool ReadFileBytes(BufferedFile* file, u8* bytes, u32 n) {
  return BufferedFileRead(bytes, 1, n, file) == n && !BufferedFileAtEnd(file);
}

// The count c of the font's index; false when the file ends before it.
bool ReadShapeCount(BufferedFile* file, u16* count) {
  u8 bytes[2];
  // The two count bytes end at offset 30, where the index starts, so callers go straight on to
  // ReadIndexEntry without a seek.
  BufferedFileSeek(file, kCountOffset, 0);
  if (!ReadFileBytes(file, bytes, 2)) return vlcore::Refuse(false, "the shape font ends before its count");
  *count = ByteReader(bytes, 2, ByteOrder::kLittleEndian).U16();
  return true;
}

bool ReadIndexEntry(BufferedFile* file, FileIndexEntry* entry) {
  u8 bytes[kShapeIndexEntrySize];
  if (!ReadFileBytes(file, bytes, kShapeIndexEntrySize))
    return vlcore::Refuse(false, "the shape font ends inside its index");
  ByteReader reader(bytes, kShapeIndexEntrySize, ByteOrder::kLittleEndian);
  entry->number = reader.U16();
  entry->length = reader.U16();
  return true;
}

// The caller owns the returned file and holds it in a HeldBufferedFile; null means that the path
// did not fit or the file did not open.
BufferedFile* OpenStyleFont(const ShapeFontSource& source, const char* fontFileName) {
  char path[kFindFileResultSize];
  if (!ShapeFontPath(fontFileName, source.fontValue, path, sizeof path))
    return vlcore::Refuse<BufferedFile*>(nullptr, "the shape font's path is too long");
  return BufferedFileOpen(path);
}

// The text of the first bytes up to a 0 byte (or all n), as a bounded copy into name.
void CopyLeadingText(const u8* bytes, u32 n, char* name, u32 size) {
  u32 length = 0;
  while (length < n && bytes[length] != 0) ++length;
  // One byte is kept for the terminating zero.
  if (length >= size) length = size - 1;
  std::memcpy(name, bytes, length);
  name[length] = 0;
}

// Comparing lengths first keeps "BOX" from matching "BOXES". Text without a 0 byte counts as all n
// bytes.
bool LeadingTextEquals(const u8* bytes, u32 n, const char* text) {
  u32 length = 0;
  while (length < n && bytes[length] != 0) ++length;
  return std::strlen(text) == length && std::memcmp(bytes, text, length) == 0;
}

// The name of the shape numbered `number` in the open font; false when its index holds no such
// shape or the file ends first. The walk stays inside the font's c index entries.
bool ReadShapeName(BufferedFile* file, u8 number, char* name) {
  u16 count = 0;
  if (!ReadShapeCount(file, &count)) return false;
  // Definitions carry no offsets of their own, so the position is summed from the lengths of the
  // entries before the match. With 3 entries the definitions start at 30 + 12 = 42; if the first
  // two are 20 and 15 bytes long, the third starts at 77.
  u32 offset = kIndexOffset + kShapeIndexEntrySize * u32(count);
  bool found = false;
  for (u32 i = 0; i < count && !found; ++i) {
    FileIndexEntry entry;
    if (!ReadIndexEntry(file, &entry)) return false;
    // The wanted number is 8 bits wide, so entries numbered above 255 never match.
    if (entry.number == number)
      found = true;
    else
      offset += entry.length;
  }
  if (!found) return vlcore::Refuse(false, "the shape font has no shape of that number");
  u8 bytes[kShapeNameSize - 1];
  BufferedFileSeek(file, i32(offset), 0);
  // A short read is accepted, since the font's last definition may have fewer bytes than the
  // buffer; only an empty one is refused.
  const u32 got = BufferedFileRead(bytes, 1, sizeof bytes, file);
  if (got == 0) return vlcore::Refuse(false, "the shape's definition lies beyond the end of its font");
  CopyLeadingText(bytes, got, name, kShapeNameSize);
  return true;
}

// The number of the shape named `name` among the first 256 shapes of the open font.
bool FindShapeInFont(BufferedFile* file, const char* name, u16* number) {
  u16 count = 0;
  if (!ReadShapeCount(file, &count)) return false;
  const int searched = count < kMaxSearchedShapes ? count : kMaxSearchedShapes;
  // The index is read in full up front, so that the definitions can then be read in one forward
  // pass.
  FileIndexEntry entries[kMaxSearchedShapes];
  for (int i = 0; i < searched; ++i)
    if (!ReadIndexEntry(file, &entries[i])) return false;
  // The seek uses the full count, not the searched one: with 300 shapes the definitions start at
  // 30 + 1200 = 1230, although only 256 entries were read.
  BufferedFileSeek(file, i32(kIndexOffset + kShapeIndexEntrySize * u32(count)), 0);
  u8 definition[kDefinitionPiece];
  for (int i = 0; i < searched; ++i) {
    const u32 length = entries[i].length;
    const u32 wanted = length < kDefinitionPiece ? length : kDefinitionPiece;
    const u32 got = BufferedFileRead(definition, 1, wanted, file);
    if (got < wanted) return vlcore::Refuse(false, "a shape's definition runs beyond the end of its font");
    if (LeadingTextEquals(definition, got, name)) {
      *number = entries[i].number;
      return true;
    }
    // Moves to the next definition: for one of 700 bytes, 512 have been read and 188 are skipped.
    if (length > wanted) BufferedFileSeek(file, i32(length - wanted), 1);
  }
  return vlcore::Refuse(false, "the shape font has no shape of that name");
}

}  // namespace

// Both records are allocated before either is filled or stored, so a failure leaves the context's
// font pointers untouched.
i16 BuildBuiltinFonts() {
  ToolkitContext& context = *gToolkitContext;
  ShapeFont* fonts[2] = {nullptr, nullptr};
  for (ShapeFont*& font : fonts) {
    font = static_cast<ShapeFont*>(ToolkitAlloc(sizeof(ShapeFont)));
    if (font) {
      // The allocation is raw memory; this clears every field, among them the next pointer and the
      // names not set below.
      new (font) ShapeFont{};
      font->parts = static_cast<ShapeFontPart*>(ToolkitAlloc(sizeof(ShapeFontPart)));
    }
    if (!font || !font->parts) {
      FreeFontRecord(fonts[0]);
      FreeFontRecord(fonts[1]);
      vlcore::NoteRefusal("no memory for the built-in shape fonts");
      return FailOutOfMemory(kErrBuiltinFonts);
    }
  }
  const InitData& data = context.initData;
  ShapeIndexEntry* indexes[2] = {data.fontAIndex, data.fontBIndex};
  u8* images[2] = {data.fontAImage, data.fontBImage};
  const u16 entries[2] = {kFontAEntries, kFontBEntries};
  const u16 sizes[2] = {kFontAImageSize, kFontBImageSize};
  for (int i = 0; i < 2; ++i) {
    ShapeFont& font = *fonts[i];
    std::snprintf(font.fileName, sizeof font.fileName, "%s", kBuiltinFonts[i].fileName);
    font.flags = kShapeFontBuiltin;
    std::memcpy(font.values, kBuiltinFonts[i].values, sizeof font.values);
    // The index and the image below are borrowed from the init data, which must therefore outlive
    // these records.
    font.index = indexes[i];
    font.indexCount = entries[i];
    font.partCount = 1;
    font.parts[0] = ShapeFontPart{0, sizes[i], images[i]};
    context.builtinFonts[i] = fonts[i];
  }
  return 1;
}

// The pointers are cleared, so a second call does nothing.
void FreeBuiltinFonts() {
  for (ShapeFont*& font : gToolkitContext->builtinFonts) {
    FreeFontRecord(font);
    font = nullptr;
  }
}

// Built-in records must never be on this list, as their index and image would be freed here
// although the init data owns them.
void FreeDrawingFonts(ShapeFont*& fonts) {
  while (fonts) {
    ShapeFont* font = fonts;
    // The link is taken before the record that holds it is freed.
    fonts = font->next;
    // For a font in a stream only the reader and the extra block are released; its index and part
    // bytes are not freed one by one.
    if (font->flags & kShapeFontInStream) {
      TempStreamCloseRead(font->streamReader);
      ToolkitFree(font->streamData);
    } else {
      ToolkitFree(font->index);
      for (u16 i = 0; font->parts && i < font->partCount; ++i) ToolkitFree(font->parts[i].bytes);
    }
    FreeFontRecord(font);
  }
}

bool ShapeFontPath(const char* fontFileName, i32 fontValue, char* path, u32 size) {
  char name[256];
  const std::size_t length = std::strlen(fontFileName);
  // The two searches find the extension anywhere in the name, while the last test accepts any
  // three-letter one: "simplex" becomes "simplex.shx", but "a.Shx" stays as it is.
  const bool hasExtension = std::strstr(fontFileName, ".shx") || std::strstr(fontFileName, ".SHX") ||
                            (length >= 4 && fontFileName[length - 4] == '.');
  const int written = std::snprintf(name, sizeof name, "%s%s", fontFileName, hasExtension ? "" : ".shx");
  if (written < 0 || std::size_t(written) >= sizeof name) return false;
  if (const FindFileCallback find = gToolkitContext->findFile) {
    // Cleared first, so a callback that writes nothing yields an empty path, which the final test
    // refuses.
    char result[kFindFileResultSize] = {};
    find(name, result, fontValue);
    std::memcpy(name, result, sizeof result);
    // Ends the text even when the callback filled all 128 bytes.
    name[sizeof result - 1] = 0;
  }
  const int copied = std::snprintf(path, size, "%s", name);
  return name[0] != 0 && copied >= 0 && u32(copied) < size;
}

// The answer buffer is written only on success.
i16 GetShapeName(const ShapeFontSource& source, const Handle& style, u8 number, char name[kShapeNameSize]) {
  ShapeCache& cache = *source.cache;
  for (int i = 0; i < cache.count; ++i) {
    const ShapeCacheEntry& entry = cache.entries[i];
    // A name of 32 characters, cached by a look-up by name, does not fit the answer.
    if (entry.style == style && entry.number == number && std::strlen(entry.name) < kShapeNameSize) {
      // The length test above guarantees that the terminating zero lies within the 32 bytes
      // copied.
      std::memcpy(name, entry.name, kShapeNameSize);
      return 1;
    }
  }
  ShapeStyle found{};
  bool have = false;
  // `first` is 1 for the opening call only. The loop ends with the matching style still in
  // `found`, or with `have` false when the styles run out.
  for (i16 first = 1; !have && source.nextStyle(source.drawing, first, &found); first = 0) have = found.handle == style;
  if (!have) return vlcore::Refuse<i16>(0, "no text style has the shape's style handle");
  char text[kShapeNameSize];
  {
    const HeldBufferedFile file(OpenStyleFont(source, found.fontFileName));
    if (!file || !ReadShapeName(file.get(), number, text)) return 0;
  }
  std::memcpy(name, text, kShapeNameSize);
  // A full cache is left as it is here; only FindShapeByName starts it over.
  if (cache.count < kShapeCacheSize) {
    ShapeCacheEntry& entry = cache.entries[cache.count++];
    entry.style = style;
    entry.number = number;
    std::memcpy(entry.name, text, kShapeNameSize);
  }
  return 1;
}

i16 FindShapeByName(const ShapeFontSource& source, const char* name, Handle* style, u8* number) {
  ShapeCache& cache = *source.cache;
  // The name alone decides a hit, so the earliest entry with that name wins, whichever style it
  // belongs to.
  for (int i = 0; i < cache.count; ++i) {
    const ShapeCacheEntry& entry = cache.entries[i];
    if (std::strcmp(entry.name, name) == 0) {
      *style = entry.style;
      *number = u8(entry.number);
      return 1;
    }
  }
  *style = Handle{};
  *number = 0;
  ShapeStyle candidate{};
  u16 found = 0;
  bool have = false, searched = false;
  for (i16 first = 1; !have && source.nextStyle(source.drawing, first, &candidate); first = 0) {
    if (!(candidate.flags & kStyleIsShapeFile)) continue;
    searched = true;
    const HeldBufferedFile file(OpenStyleFont(source, candidate.fontFileName));
    // A font that cannot be opened does not end the search; the next shape-file style is tried.
    // The first style in table order whose font has the shape wins.
    if (!file) continue;
    have = FindShapeInFont(file.get(), name, &found);
  }
  // Each font that was searched noted why it had no such shape.
  if (!have) return vlcore::Refuse<i16>(0, searched ? nullptr : "no text style of the drawing is a shape file");
  *style = candidate.handle;
  *number = u8(found);
  // A name of 33 characters or more is still found, but not cached, because the field holds 32 and
  // the terminating zero.
  if (std::strlen(name) >= sizeof(ShapeCacheEntry::name)) return 1;
  // A full cache is emptied at once rather than entry by entry: the new look-up takes slot 0 and
  // the other nine no longer count.
  if (cache.count >= kShapeCacheSize) cache.count = 0;
  ShapeCacheEntry& entry = cache.entries[cache.count++];
  entry.style = candidate.handle;
  entry.number = u8(found);
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  return 1;
}

}  // namespace toolkit
