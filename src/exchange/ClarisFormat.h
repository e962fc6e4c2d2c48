// The numbers of a Claris CAD drawing as the translator reads and writes it (CImportExportClaris),
// written once. Every integer of the data part and of the resources is little-endian;
// coordinates are signed 16.16 fixed-point numbers in points (1/72 inch).
//
// The data part, in file order: the file header (260 bytes), the document header (244), four
// counted sections of 32-, 12-, 28- and 16-byte records, style records of 18 bytes, the layer
// records (128 each), the blocks whose sizes the document header gives (layer names, one block,
// the library arrays and names, the data block, one block, the undo data), then each layer's
// object records (32 each; ClarisLineRecord.h for the line records the objects write).
#pragma once

#include <cstddef>

#include "ClarisLineRecord.h"
#include "MacTypes.h"

namespace claris {

constexpr OSType kFileType = FourCC("CAD2");
constexpr OSType kCreator = FourCC("CCAD");

// The largest data part the import reads (a larger one is refused before it is read, naming the
// bound) and the export writes (a larger one is not written, the file left as it was).
constexpr std::size_t kMaxFileSize = std::size_t(256) << 20;

constexpr long kFileHeaderSize = 260;
constexpr long kDocHeaderSize = 244;
constexpr long kLayerRecordSize = 128;
constexpr long kObjectRecordSize = kClarisLineRecordSize;

// ---- The document header's fields (offsets) ----
constexpr long kLayerCount = 2;
constexpr long kCount32 = 4;  // records of 32 bytes
constexpr long kCount12 = 6;
constexpr long kStyleCount = 8;  // records of 18 bytes
constexpr long kCount16 = 10;
constexpr long kCount28 = 12;
constexpr long kLayerNamesSize = 204;
constexpr long kBlock208Size = 208;
constexpr long kLibArrSize = 212;
constexpr long kLibNmsSize = 216;
constexpr long kDataBlockSize = 220;
constexpr long kBlock224Size = 224;
constexpr long kUndDatSize = 228;
constexpr long kObjectTotal = 80;
constexpr long kFrame = 88;  // top, left, bottom, right
constexpr long kFrameCopy = 120;  // a copy of offsets 80 to 119

// ---- The layer record's fields ----
constexpr long kLayerObjectCount = 8;
constexpr long kLayerFrame = 56;
constexpr long kLayerFrame2 = 100;
constexpr long kLayerDataSize = 120;

// ---- The object record ----
constexpr long kObjTop = 0, kObjLeft = 4, kObjBottom = 8, kObjRight = 12, kObjFlags = 16, kObjPointEntry = 24;
constexpr UInt16 kTypeMask = 0x1F;
constexpr UInt16 kTypeLine = 2, kTypeRect = 3, kTypePolygon = 8;
constexpr UInt16 kFlagReversedX = 0x20;  // a line's x ends exchanged; a polygon closed
constexpr UInt16 kFlagReversedY = 0x40;
constexpr UInt16 kFlagSkipped = 0x200;
constexpr UInt16 kFlagPointData = 0x4000;
constexpr UInt16 kFlagLongHeader = 0x8000;

// ---- Polygon point records in the data block ----
constexpr long kPointRecordSizeField = 4;
constexpr long kShortHeaderPoints = 12, kShortHeaderOverhead = 20;
constexpr long kLongHeaderPoints = 40, kLongHeaderOverhead = 48;
constexpr long kPointSize = 8;  // vertical, horizontal

// ---- The scale resource 'Rset' 256 ----
constexpr ResType kScaleType = FourCC("Rset");
constexpr ResType kPsetType = FourCC("Pset");
constexpr ResType kDinfType = FourCC("Dinf");
constexpr SInt16 kResourceId = 256;
constexpr long kScaleRatioA = 0, kScaleRatioB = 4, kSubUnitWord = 8, kUnitWord = 10;
constexpr long kScaleFieldsSize = 12;
constexpr double kUnitFactors[16] = {0.08333333333333333, 1, 5280.0, 0.03, 3.2808333333333333, 3280.8333333333335,
                                     0.0032938076416337285, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr double kSubUnitFactors[16] = {1, 2.54, 25.4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr double kInchesPerPoint = 0.013888888888888888;  // 1/72

// ---- What the writer puts in ----
constexpr long kSectionRecords = 6;
constexpr long kFirstLayerOffset =
    kFileHeaderSize + kDocHeaderSize + kSectionRecords * (32 + 12 + 28 + 16);  // 1032
constexpr long kBlock276Size = 276;
constexpr long kSmallBlockSize = 12;
constexpr long kLayerNamesWritten = 8;
constexpr long kRsetEntrySize = 24, kPsetEntrySize = 8, kDinfSize = 92;

}  // namespace claris
