// The toolkit's one process-wide state: the ToolkitContext, made by InitToolkit and ended by
// TermToolkit, reached through gToolkitContext. It holds the error number of the last failure
// (ToolkitErrors.h), the callbacks through which the toolkit reports to the program, the work
// buffers, the DXF number settings, the init data (InitData.h) and the two built-in shape fonts
// (ShapeFonts.h). No context exists before InitToolkit; every other operation but the platform
// layer's needs one. One thread uses it at a time; nothing is locked.
//
// The toolkit links nothing that shows an alert: it reports through the error number and the
// callbacks, and notes a short reason beside the number where it refuses input
// (vlcore::NoteRefusal), and the program's exchange layer turns them into messages.
#pragma once

#include "ByteReader.h"
#include "Handles.h"
#include "InitData.h"
#include "ToolkitErrors.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct BitReaderState;
struct BitWriterState;
struct Drawing;
struct ListNode;
struct ReaderSlotTable;
struct ShapeFont;
struct TempStream;
struct EntityHeader;
struct EntityData;

// Fills result (128 bytes) with the path to open for a support file (a shape font); value comes
// from the drawing (0 in every drawing). name may be changed in place.
using FindFileCallback = void (*)(char* name, char* result, i32 value);
// Called with a reason (kReasonOutOfMemory, ...); the answer matters only for
// kReasonOutputWriteFailed.
using ErrorCallback = i16 (*)(i16 reason);
using NoticeCallback = void (*)(i16 code);
using ProgressCallback = void (*)(i16 percent);
using EntityReadCallback = void (*)(EntityHeader* header, EntityData* data);

// The init data read through the program instead of from a file: open (0 = failure), the next
// character (0 at the end), bytes into a buffer, close.
struct InitStreamCallbacks {
  i16 (*open)();
  int (*nextChar)();
  void (*readBytes)(void* buffer, u16 count);
  void (*close)();
};

inline constexpr u32 kInputBufferSize = 65520;
inline constexpr u32 kOutputBufferSize = 65520;
inline constexpr u32 kObjectBufferSize = 16384;
inline constexpr i16 kOutputFileBufferSize = 4096;

// How the DXF writer formats numbers; rebuilt by the writer's precision setting
// (DxfBuildNumberFormats).
struct DxfNumberSettings {
  i16 mode;                     // nonzero: a negative real that rounds to zero is written "-0.0"
  i16 pointZ;                   // nonzero: points of AC1006 and later always carry their Z
  double realRounding;
  double angleRounding;
  i16 digits;
  char integerFormat[10];
  char realFormat[10];
  char exponentFormat[10];
  double scale;
};

// The DXF group read last: its code and its value as the code's kind has it (DxfGroups.h). The
// value's text lies in the input buffer; a binary chunk's bytes too (group 1004 of binary DXF).
struct DxfGroup {
  i16 code;
  u8 kind;              // DxfValueKind
  u8 refused;           // the last read was refused (not merely the end of the file)
  i16 shortValue;
  i32 longValue;
  double doubleValue;
  Handle handleValue;
  u16 binaryLength;
  u16 textLength;
  // Values of groups below 1000 kept as doubles whose text is no number (nothing, "--1", "1e",
  // "0x1p1023"), or whose number no double holds (NaN, an infinity, 1e400; binary NaNs and
  // infinities): counted over the whole read, each still read as 0.0. An entity reader looks at
  // the count to mark an entity that holds one (kEntityUnreadableNumber).
  u32 unreadableCount;
};

// What an entity reader leaves beside the entity's records for the loader: the references an
// R12-family DWG entity gives as table indexes and a DXF entity as names, and a flag for a
// record to be passed over; and the loader's own note of the open POLYLINE or INSERT whose
// VERTEX, ATTRIB and SEQEND records inherit from it.
struct EntityScratch {
  i16 layerIndex;
  i16 linetypeIndex;
  u8 textStyleIndex;
  i16 blockIndex;
  i16 dimStyleIndex;
  char layer[33];
  char linetype[33];
  char textStyle[33];
  char shape[33];
  char block[33];
  char dimStyle[33];
  char mlineStyle[33];
  u8 skip;
  i32 filePosition;             // of an R12-family entity
  u8 erased;                    // the R12-family entity read last is marked erased
  // The open POLYLINE (DXF).
  u8 polylineOpen;
  char polylineLayer[33];
  char polylineLinetype[33];
  i16 polylineColour;
  u8 polylinePaperSpace;
  u8 insertOpen;
  u8 insertPaperSpace;
};

struct ToolkitContext {
  i16 ac1013;                   // the file being opened is stamped "AC1013"
  ShapeFont* builtinFonts[2];   // "SIMPLEX.SHX" and "GDT.SHX"
  u8 continueLoading;           // set at the start of every load
  i32 error;                    // the last failure's number; 0 after a good start or load
  i32 errorDetail[2];           // the halves of a Handle entered twice
  u32 memoryFailures;           // FailOutOfMemory calls so far: a caller tells lack of memory from damage
  i16 fileError;                // the file system's error (an OSErr) that failed the last save; 0 when none did
  FindFileCallback findFile;    // DefaultFindFile after InitToolkit
  NoticeCallback notice;
  ErrorCallback errorCallback;
  ProgressCallback dxfHeaderProgress;
  ProgressCallback loadProgress;
  ProgressCallback saveProgress;
  EntityReadCallback entityRead;
  InitStreamCallbacks initStream;
  u8 initDataLoaded;            // TermToolkit frees the init data
  InitData initData;
  Handle nullHandle;
  Handle handleOne;             // the first HANDSEED of a drawing whose header gives none
  Handle handleOneCopy;
  u8* readObjectBuffer;         // kObjectBufferSize bytes
  u8* writeObjectBuffer;        // kObjectBufferSize bytes
  u8* inputBuffer;              // kInputBufferSize bytes: the DXF line or R12 record being read
  u8* outputBuffer;             // kOutputBufferSize bytes: records being written
  i16 outputFileBufferSize;
  DxfNumberSettings dxf;
  i16 dxfHeaderMode;            // 0 the whole DXF HEADER; 1 and 2 shorter (DxfWriteHeaderSection)
  ListNode* blockHeaderNode;    // the node of the block header read last

  // Binary output: the record buffer (a cursor running in the output buffer, or in the
  // extended-data block while a group is encoded), the save's write context and bit writer.
  u8* recordStart;
  u8* recordCursor;
  u8* recordEnd;
  u8* xdataCursor;              // in the write object buffer, the extended-data block
  Drawing* writeContext;
  BitWriterState* bitWriter;
  // The extended-data references of the group being encoded: the application's and the layer's
  // indexes (R12-family DWG) and names (DXF); the decoder puts those it reads there too.
  i16 xdataApplicationIndex;
  i16 xdataLayerIndex;
  char xdataApplicationName[256];
  char xdataLayerName[256];

  // DWG bit reading: the active reader and the drawing whose file feeds it; the extended data of
  // the object read last lies in the read object buffer, this many bytes with its closing zero.
  BitReaderState* bitReader;
  Drawing* readingDrawing;
  u16 xdataLength;

  // DXF reading: the names the header gives of the current records (CELTYPE, CLAYER, CMLSTYLE,
  // DIMSTYLE, DIMTXSTY, PUCSNAME, TEXTSTYLE, UCSNAME) and their reference numbers, resolved by the
  // loader; the linetype name of the LAYER record being read.
  char headerNames[8][33];
  i16 headerReferences[8];
  char layerLinetypeName[33];
  i16 layerLinetypeIndex;       // of the R12-family DWG LAYER record being read
  EntityScratch entity;         // of the entity read last
  double entityElevation;       // the elevation a DXF reader carries for the entity being read

  // DXF reading: the current group; the dash a linetype record fills and where its next dash
  // text goes in the record's text area.
  DxfGroup group;
  i16 dashIndex;
  u16 dashTextFill;
  // R12-family records: the record in the input buffer, read by the raw readers.
  vlcore::ByteReader rawRecord;

  // The reader slot tables of the two formats (ReaderSlotTable.h), set by their install.
  ReaderSlotTable* dwgReader;
  ReaderSlotTable* dxfReader;

  // Decoding a record's extended data (XDataDecoder.h): where the next group starts in the read
  // object buffer; of R13/R14 DWG records, where the open application block starts and its
  // length (0 while none is open).
  u32 xdataReadCursor;
  u32 xdataBlockStart;
  u16 xdataBlockCount;

  // The entry Handles of the R13/R14 table being read (TableSeek.h), counted, and their reader.
  TempStream* tableSeekStream;
  TempStream* tableSeekReader;

  // The detail of the last DWG structure check that failed (DwgFileChecks.h).
  i16 checkDetail;
};

// The context; null before InitToolkit and after TermToolkit.
extern ToolkitContext* gToolkitContext;

// Stores the error callback for the next InitToolkit (a later call does not reach a context
// that exists).
void SetMemoryErrorCallback(ErrorCallback callback);
// Stores the four init-data stream callbacks for the next InitToolkit; null clears them.
void SetInitStreamCallbacks(const InitStreamCallbacks* callbacks);

// Makes the context and reads the init data from initPath, or through the stream callbacks when
// useStreamCallbacks is set. 1 with a complete context; 0 with no context and the reason in
// *errorOut: kErrNoInitSource (no path and no flag, or the flag without all four callbacks),
// kErrNoMemoryContext (no memory), kErrContextExists (a context exists already; it stays),
// kErrNoMemoryInputBuffer,
// kErrNoMemoryOutputBuffer, kErrNoMemoryReadObjectBuffer, kErrNoMemoryWriteObjectBuffer,
// kErrInitDataUnreadable, kErrInitDataHeader, kErrNoMemoryCodePages or kErrInitBuiltinFonts.
i16 InitToolkit(const char* initPath, i16 useStreamCallbacks, i16* errorOut);
// Frees everything InitToolkit made and clears gToolkitContext; ToolkitTrue's result.
i16 TermToolkit();

// For the toolkit's operations (a context must exist):
// stores the number with the reason noted beside it; 0, for `return Fail(...)`.
i16 Fail(i32 number, const char* reason);
// Out of memory: stores the number and calls the error callback, when there is one, with
// kReasonOutOfMemory; 0.
i16 FailOutOfMemory(i32 number);
// Calls the error callback with the reason; its answer, or 0 without a callback.
i16 ReportToCallback(i16 reason);
// Puts the Handle's first and last four bytes, as numbers, into the error detail.
void NoteHandleInErrorDetail(const Handle& handle);

}  // namespace toolkit
