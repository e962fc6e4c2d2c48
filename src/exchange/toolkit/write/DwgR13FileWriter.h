// The R13/R14 DWG file writer: the whole file of VersionCode 5 (AC1012) or 6 (AC1014), in the
// order file header, header variables, classes, object data (table controls, blocks with their
// entities, tables, viewport-entity headers, non-entity objects), object map, the 53-byte
// section, the second file header and the preview section. The file is assembled in memory, so
// that the section addresses and check values are patched into its start before it goes to the
// output at the end.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct SaveWork;
struct TempStream;

// Writes the file; 1 with the error number 0, or 0 with the error number of the step that
// failed: kErrWriteHeader (the header section), kErrR13Sections (the classes pass the bit
// buffer), kErrR13LayerRewind / kErrR13NoLayer (no layer for a layout block), kErrR13File-
// Writer202 (the object map), kErrR13FileWriterPages, kErrR13FileWriterNoMemory, kErrNoMemoryList,
// or the writers'. The source drawing's HANDSEED moves past the viewport-entity headers' handles.
i16 WriteDwgR13(Drawing* source, Drawing* context, SaveWork* work);
// The second file header after the 53-byte section; 1 or 0.
i16 DwgR13WriteSecondHeader(Drawing* source, Drawing* context, const Handle& handSeed, const Handle& groupDictionary,
                            const Handle& mlineStyleDictionary);
// One handle record of the second header in the bit writer: its significant byte count, the
// record number and those bytes, most significant first; 1 or -1.
i16 DwgR13WriteHandleRecord(const Handle& handle, u8 record);
// The preview section; its start goes into the file header. Its 80-byte header entry (zeros),
// then the BMP and the WMF preview that the drawing kept from an R13/R14 file, each when there
// is one. 1 or 0.
i16 DwgR13WriteImageData(Drawing* source, Drawing* context);
// n bytes of the stream into the file, 8192 at a time; 1, or 0 when the stream holds fewer
// (kErrNoStreamToRead) or a write fails.
i16 CopyStreamToFile(TempStream* stream, Drawing* context, u32 n);

}  // namespace toolkit
