// The numbers of the DWG formats, written once here for the writers and the readers that use
// them: version layouts of the R12 family, CRC seeds, bit-code prefixes, handle reference codes,
// object frame sizes and the limits of the toolkit's buffers.
#pragma once

#include <utility>

#include "ToolkitTypes.h"

namespace toolkit {

// ---- Versions ----
enum : i16 {
  kVersionAC1002 = 0,
  kVersionAC1003 = 1,
  kVersionAC1004 = 2,
  kVersionAC1006 = 3,
  kVersionAC1009 = 4,
  kVersionAC1012 = 5,
  kVersionAC1014 = 6,
};
inline constexpr int kVersionCount = 7;
// The version strings ($ACADVER) of the versions, by VersionCode.
inline constexpr char kVersionStrings[kVersionCount][7] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                                           "AC1009", "AC1012", "AC1014"};
inline constexpr int kR12RecordKinds = 10;

// One R12-family version: its string and the byte size of one record of each table section
// (BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE, VX; 0: no such table).
struct R12Layout {
  char version[7];
  i16 sizes[kR12RecordKinds];
};
inline constexpr R12Layout kR12Layouts[5] = {
    {"AC1002", {38, 38, 194, 188, 92, 0, 0, 0, 0, 0}},
    {"AC1003", {38, 38, 194, 188, 92, 0, 0, 0, 0, 0}},
    {"AC1004", {37, 37, 194, 187, 91, 0, 0, 0, 0, 0}},
    {"AC1006", {37, 37, 194, 187, 149, 105, 249, 0, 0, 0}},
    {"AC1009", {45, 41, 198, 191, 153, 109, 253, 37, 324, 43}},
};
// The linetype indexes of BYLAYER and BYBLOCK up to AC1006, and from AC1009 on.
inline constexpr i16 kByLayerOld = 256, kByBlockOld = 255;
inline constexpr i16 kByLayerNew = 32767, kByBlockNew = 32766;

// ---- Checks ----
inline constexpr u16 kObjectCrcSeed = 0xC0C1;   // R12 records, R13/R14 sections, objects and map

// ---- Bit codes ----
// The two prefix bits of bit-coded shorts, longs and doubles.
enum : u8 {
  kBitCodeFull = 0,     // the value follows in full
  kBitCodeByte = 1,     // short, long: one byte follows; double: 1.0
  kBitCodeZero = 2,     // 0 (and 0.0)
  kBitCode256 = 3,      // short: 256; long and double: 0
};

// Handle reference codes (the high nibble of a handle's code byte).
enum : u8 {
  kHandleCodeSoftOwner = 2,
  kHandleCodeHardOwner = 3,
  kHandleCodeSoftPointer = 4,   // also an absolute handle
  kHandleCodeHardPointer = 5,
  kHandleCodeNext = 6,          // the object's handle + 1
  kHandleCodePrevious = 8,      // the object's handle - 1
  kHandleCodePlus = 10,         // the object's handle + the value
  kHandleCodeMinus = 12,        // the object's handle - the value
};

// ---- Objects ----
inline constexpr u32 kObjectPartSize = 32768;    // an object's size words count in these
inline constexpr u16 kTwoWordSizeFlag = 0x8000;
inline constexpr int kObjectCrcSize = 2;

// A multiline style's flags as a DWG file holds them: the bit pairs 1 and 2, 32 and 64, 0x200 and
// 0x400 the other way round, 0x10 and 0x100 as they are, no other bit. Its own inverse.
inline constexpr u16 ExchangeMlineStyleFlags(u16 flags) {
  u16 exchanged = u16(flags & 0x0110);
  for (const auto& [low, high] : {std::pair<u16, u16>{0x0001, 0x0002}, {0x0020, 0x0040}, {0x0200, 0x0400}}) {
    if (flags & low) exchanged |= high;
    if (flags & high) exchanged |= low;
  }
  return exchanged;
}

// ---- Buffers ----
inline constexpr u32 kRecordBlockSize = 65520;   // the R12 record block; the bit reader's window
inline constexpr u32 kStreamWindowSize = 65504;  // a window loaded from a stream
inline constexpr u32 kXDataBlockSize = 16384;    // the extended data of one object
inline constexpr u32 kGraphicsPiece = 512;       // graphics copied into a stream a piece at a time
inline constexpr i16 kStreamTextLimit = 32767;

}  // namespace toolkit
