// The init data: the indexes and images of the two built-in shape fonts and the code-page
// tables, read by InitToolkit from the init data file (InitDataFormat.h) and kept in the context
// until TermToolkit. Nothing else in the program reads the fonts' images or the tables' content.
#pragma once

#include "InitDataFormat.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct BufferedFile;

// One entry of a shape font's index.
struct ShapeIndexEntry {
  u16 number;
  u32 value;
};

struct InitData {
  ShapeIndexEntry* fontAIndex;  // kFontAEntries
  u8* fontAImage;               // kFontAImageSize bytes
  ShapeIndexEntry* fontBIndex;  // kFontBEntries
  u8* fontBImage;               // kFontBImageSize bytes
  u16** singleByteTables;       // per code page kSingleByteEntries values
  u16** firstDoubleByteTables;  // per code page its pair count of values, or null
  u16** secondDoubleByteTables;
  i16 codePageCount;
  u16 pairCounts[kMaxCodePages];
  u16 codePageIds[kMaxCodePages];
};

// Reads the init data file at path (or, with useCallbacks, through the context's stream
// callbacks) into the context and sets its loaded flag; 1, or 0 with nothing of it left and the
// error number: kErrInitDataUnreadable (the file cannot be opened, its path named in the noted
// reason, or a font table cannot be
// allocated), kErrInitDataHeader (the header does not end in 'G', or more than kMaxCodePages code
// pages are announced) or kErrNoMemoryCodePages. A truncated file is not detected: the missing
// bytes read as zeros.
i16 ReadInitData(const char* path, i16 useCallbacks);
// Reads from the file, or through the context's callbacks; the buffer is cleared first, so
// bytes past the end read as zeros.
void ReadInitBytes(i16 useCallbacks, void* buffer, u16 count, BufferedFile* file);
int ReadInitChar(i16 useCallbacks, BufferedFile* file);
void ReadInitLong(i16 useCallbacks, BufferedFile* file, i32* out);
void ReadInitShort(i16 useCallbacks, BufferedFile* file, i16* out);
// Items 4 to 7 of the layout into the font tables allocated for them.
void ReadBuiltinFontData(i16 useCallbacks, BufferedFile* file);
// Frees the font tables and the code-page tables of the context's init data (what is not there
// is passed over) and clears its loaded flag.
void FreeInitData();

}  // namespace toolkit
