// Reading a DWG file's header: the structure check, the version stamp and, for the R12 family,
// the file header (section offsets, the five first table locators, the first header variables)
// and the rest of the header block; for R13/R14 the file's sections (DwgR13FileSections.h). The byte readers of the file beside it.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct BufferedFile;
struct Drawing;
struct HeaderRecord;
struct TempStream;

// The first 879 bytes of an R12-family file.
inline constexpr u32 kR12FileHeaderSize = 879;

// Reader slot 10 of DWG files: 1, or 0 with the error number and its reason in the context.
// R13/R14 files go on to DwgR13ReadFileSections.
i16 DwgReadHeader(Drawing* drawing);
// Parses the file header held in the input buffer (kR12FileHeaderSize bytes) into the drawing
// and the header record: 1, or 0 when a table locator or section lies outside the file.
i16 DwgR12ReadFileHeader(Drawing* drawing, HeaderRecord* header);

// The next byte of the file (0 to 255), or -1 at its end.
int ReadFileByte(BufferedFile* file);
// Passes over n bytes: 1, or 0 when the file ends before them.
i16 SkipFileBytes(BufferedFile* file, u32 n);
// Appends size bytes of the drawing's file from offset to the stream: 1, or 0 (with the error
// number) when they are not all in the file or the stream cannot take them.
i16 CopyFileToStream(Drawing* drawing, TempStream* stream, u32 offset, u32 size);

}  // namespace toolkit
