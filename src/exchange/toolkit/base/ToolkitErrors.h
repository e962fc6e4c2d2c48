// The toolkit's error numbers and the reasons it gives its error callback. A failing operation
// stores its number in the context (ToolkitContext.h) before it answers 0; a caller that fails
// because a callee failed leaves the callee's number in place. The load stages set their stage
// number before they run, and their callees may put a more precise one in its place.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

// Reasons the error callback receives.
enum : i16 {
  kReasonOutOfMemory = 2,
  kReasonOutputWriteFailed = 3,   // the callback's answer 2 gives the write up
  kReasonOutputGivenUp = 4,
  kReasonLengthOutOfRange = 5,    // a length read from a file
  kReasonInconsistentData = 6,    // data read from a file
};
// The answer to kReasonOutputWriteFailed that gives the write up.
inline constexpr i16 kAnswerGiveUp = 2;

enum : i32 {
  kErrNone = 0,
  kErrNoMemoryForDrawing = 1,             // also the output file's set-up
  kErrCannotOpenDrawing = 3,              // also an output file that cannot be created
  kErrDxfHasNoSection = 5,
  kErrUnknownDwgVersion = 8,
  kErrNoMemoryReadObjectBuffer = 9,
  kErrNoMemoryWriteObjectBuffer = 10,
  kErrNoMemoryInputBuffer = 11,           // also the head of the file being opened; entity writer
  kErrNoMemoryOutputBuffer = 12,          // also the output file's set-up
  kErrDxfHeaderScan = 14,                 // the DXF header pass is under way
  kErrHeaderUnreadable = 22,              // reader slot 10
  kErrOutputWriteFailed = 27,
  kErrDxfNoEof = 30,
  kErrDxfHeaderSection = 31,
  kErrDxfEntitiesSection = 32,
  kErrDxfTablesSection = 33,
  kErrDxfBlocksSection = 34,
  kErrDxfObjectsSection = 35,

  // Load stages (their numbers also name the stage that failed).
  kStageLinetypes = 0x2D,
  kStageLayers = 0x2E,
  kStageClasses = 0x2F,
  kStageViewports = 0x30,
  kStageUcs = 0x31,
  kStageAppIds = 0x32,
  kStageViews = 0x33,
  kStageTextStyles = 0x34,
  kStageDimStyles = 0x35,
  kStageBlockHeaders = 0x36,
  kStageEntities = 0x37,
  kStageObjects = 0x38,
  kStageViewportEntities = 0x46,
  kStageBlockEntities = 0x81,
  kStageHeaderReferences = 0x82,
  kStageMlineStyleReference = 0x83,
  kStageDefaultObjects = 0x84,

  // The save and its writers.
  kErrNoMemoryForSave = 57,
  kErrWriteHeader = 58,
  kErrHeaderLayer = 59,
  kErrHeaderLinetype = 60,
  kErrHeaderDimStyle = 61,
  kErrHeaderUcs = 62,
  kErrHeaderPaperUcs = 63,
  kErrHeaderTextStyle = 64,
  kErrHeaderDimTextStyle = 65,
  kErrLayerNotFound = 66,
  kErrLinetypeNotFound = 67,
  kErrTextStyleNotFound = 68,
  kErrDimStyleNotFound = 69,
  kErrAppIdNotFound = 71,
  kErrXDataLayerNotFound = 72,
  kErrBlockWithoutEntities = 73,          // storage: a block has no entity list
  kErrWriterBlockWithoutList = 74,
  kErrBlockNotFound = 75,
  kErrLinetypeTableEmpty = 76,
  kErrLinetypeMissing = 77,
  kErrBlockHeaderTableEmpty = 92,
  kErrBlockHeaderMissing = 93,
  kErrEntityNotUnlinked = 99,
  kErrHeaderMlineStyle = 127,
  kErrR13BlockWithoutEntity = 144,
  kErrR13SpillFailed = 145,
  kErrR13LayerRewind = 146,
  kErrR13NoLayer = 147,
  kErrR13EntityWriter = 148,
  kErrObjectMapDuplicate = 152,
  kErrDxfHeaderVariable = 154,
  kErrDxfDictionaryWriter = 157,
  kErrDxfObjectWriter = 160,
  kErrNoStreamToRead = 161,
  kErrNoStreamToWrite = 162,
  kErrObjects164 = 164,
  kErrObjects165 = 165,
  kErrObjectNotFound = 167,
  kErrR13EntityWriter170 = 170,
  kErrHandlePresent = 171,                // the error detail holds the Handle
  kErrHandleRefused = 172,
  kErrR13EntityWriter173 = 173,
  kErrNoMemoryNewDrawing = 180,
  kErrInitDataUnreadable = 181,
  kErrInitDataHeader = 182,               // also an init data file that is out of bounds
  kErrR13Sections = 185,
  kErrR13FileWriter202 = 202,
  kErrObjectTypeMismatch = 204,
  kErrR13FileWriterPages = 205,
  kErrNoMemoryCodePages = 206,
  kErrCustomClass207 = 207,
  kErrIndexNoMemoryDelete = 208,
  kErrNoMemoryStreamOpen = 209,
  kErrObjectMapNoMemory210 = 210,
  kErrObjectMapNoMemory211 = 211,
  kErrR13FileWriterNoMemory = 212,
  kErrIndexNoMemoryInsert = 213,
  kErrNoMemoryList = 217,                 // also a temporary list that cannot be made
  kErrNoMemoryLinetype = 219,
  kErrNoMemoryChunk = 221,
  kErrNoMemoryRecord = 222,
  kErrCustomClass223 = 223,
  kErrNullHandle = 230,
  kErrEntityPacking = 231,
  kErrEntityBeyondSection = 282,
  kErrNoMemoryContext = 283,              // through InitToolkit's out-parameter only
  kErrContextExists = 284,                // InitToolkit while a context exists (out-parameter only)
  kErrAC1013Unrecognised = 285,
  kErrViewportWithoutXData = 286,
  kErrEntityXDataUnreadable = 287,
  kErrEntityNotStored = 288,
  kErrViewportEntityNotStored = 290,
  kErrIndexDuplicate = 291,
  kErrBuiltinFonts = 292,
  kErrInitBuiltinFonts = 293,
  kErrNoInitSource = 294,                 // through InitToolkit's out-parameter only
  kErrDxfLineTooLong = 297,
  kErrDxfGroupCode = 298,
  kErrR13NullHandle = 299,
  kErrR12HeaderBlock = 300,
  kErrR12ViewportMissing = 301,
  kErrReaderSlotMissing = 320,            // no reader routine in the slot the loader calls
};

}  // namespace toolkit
