// Shape fonts: the two built-in fonts made from the init data, the fonts a drawing holds, and
// the look-ups between a SHAPE entity's name (as DXF carries it) and its text style and shape
// number (as the toolkit keeps it). The look-ups read the ".shx" file of the text style's font
// and keep a small cache per drawing.
//
// A shape font file, as far as the look-ups read it: at offset 28 a 16-bit count c (low byte
// first); from offset 30, c index entries of a 16-bit shape number and a 16-bit byte length; the
// shape definitions from offset 30 + 4c in index order, each its byte length long and beginning
// with the shape's name as a 0-terminated text.
#pragma once

#include "Handles.h"
#include "InitData.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct TempStream;

enum : u8 {
  kShapeFontBuiltin = 4,
  kShapeFontInStream = 8,  // the font's data lie in a TempStream
};
inline constexpr int kShapeFontNameSize = 80;

struct ShapeFontPart {
  u32 start;
  u16 size;
  u8* bytes;
};

struct ShapeFont {
  ShapeFont* next;                 // the drawing's font list
  char fileName[kShapeFontNameSize];
  char secondName[kShapeFontNameSize];
  u8 flags;
  u16 values[6];
  ShapeIndexEntry* index;
  u16 indexCount;
  u16 partCount;
  ShapeFontPart* parts;
  TempStream* streamReader;        // a TempStream-held font: its open reader, and one more block
  void* streamData;
};

// Makes the context's two built-in fonts from its init data: "SIMPLEX.SHX" over font A and
// "GDT.SHX" over font B (flag kShapeFontBuiltin, one part each holding the font's image; the
// index and image stay the init data's). 1, or 0 with kErrBuiltinFonts and nothing left.
i16 BuildBuiltinFonts();
void FreeBuiltinFonts();
// Frees every font of a drawing's font list and empties it.
void FreeDrawingFonts(ShapeFont*& fonts);

// A drawing's shape cache: up to ten recent look-ups. Emptied when a drawing is loaded.
inline constexpr int kShapeCacheSize = 10;
inline constexpr int kShapeNameSize = 32;
struct ShapeCacheEntry {
  Handle style;
  u16 number;
  // The whole name looked up (a record's name holds 32 characters), never a cut one that
  // another name could match.
  char name[kShapeNameSize + 1];
};
struct ShapeCache {
  i16 count;
  ShapeCacheEntry entries[kShapeCacheSize];
};

// A text style as the look-ups see it.
inline constexpr u8 kStyleIsShapeFile = 1;
struct ShapeStyle {
  Handle handle;
  u8 flags;
  const char* fontFileName;
};
// What the look-ups need of a drawing: its text styles in table order, its shape cache and the
// value it hands the find-support-file callback. The drawing record gives one over its own
// text-style table.
struct ShapeFontSource {
  void* drawing;
  // The first text style (first set) or the one after the last given; 0 after the last.
  i16 (*nextStyle)(void* drawing, i16 first, ShapeStyle* style);
  ShapeCache* cache;
  i32 fontValue;
};

// The font file name of a style's font: the name as it is when it holds ".shx" or ".SHX" or
// its fourth character from the end is '.', else the name with ".shx" appended; the path to open
// comes from the context's find-support-file callback when there is one. False when the name
// does not fit the buffer.
bool ShapeFontPath(const char* fontFileName, i32 fontValue, char* path, u32 size);
// The name of shape `number` in the font of the text style `style`: 1 with the name, 0 when the
// style, its font file or the shape is missing (no error number).
i16 GetShapeName(const ShapeFontSource& source, const Handle& style, u8 number, char name[kShapeNameSize]);
// The text style and shape number of the shape named `name`, searched in the fonts of the styles
// flagged as shape files (the first 256 index entries of each): 1 when found, 0 (no error
// number) when no font has it.
i16 FindShapeByName(const ShapeFontSource& source, const char* name, Handle* style, u8* number);

}  // namespace toolkit
