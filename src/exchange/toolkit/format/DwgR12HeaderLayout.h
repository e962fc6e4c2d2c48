// The layout of an R12-family DWG header block, one table for the writer and the reader: where
// each header variable lies, how it is stored and from which version on. Fields the table does
// not list (the constants, the current-record indexes, the table descriptors and the variables
// whose reading depends on the header length) are placed by the writer and the reader
// themselves at the offsets named here.
#pragma once

#include <cstddef>

#include "ToolkitTypes.h"

namespace toolkit {

// The block's length by VersionCode 0 to 4.
inline constexpr u16 kR12HeaderBlockLengths[5] = {929, 981, 1007, 1310, 1727};
inline constexpr u16 kR12HeaderCrcSeed = 0x6718;
// The writer zeroes this much of the record block before filling it.
inline constexpr u32 kR12HeaderZeroed = 2048;
// Where the reader's half starts, and where the rest of the block is read from the file.
inline constexpr u16 kR12HeaderUnpackStart = 0x1FC;
inline constexpr u16 kR12HeaderRestStart = 0x36F;

enum R12HeaderOffset : u16 {
  kR12OffsetCurrentLayer = 0x14A,
  kR12OffsetTextStyle = 0x18E,
  kR12OffsetMenuStart = 0x194,
  kR12OffsetMenuEnd = 0x1A2,
  kR12OffsetMenuRest = 0x1FC,
  kR12OffsetLinetype = 0x31D,
  kR12OffsetUseri = 0x36F,
  kR12OffsetUserr = 0x379,
  kR12OffsetMirrtext = 0x3ED,
  kR12OffsetUcsTable = 0x3EF,
  kR12OffsetCodePage = 0x3F9,
  kR12OffsetHandling = 0x4EC,
  kR12OffsetHandseed = 0x4EE,
  kR12OffsetVportTable = 0x500,
  kR12OffsetCurrentUcs = 0x510,
  kR12OffsetAppIdTable = 0x512,   // AC1009; before it the word 33, a long 0 and the long at 0x518
  kR12OffsetAc1006Field = 0x518,
  kR12OffsetWorldview = 0x51C,
  kR12OffsetDimStyleTable = 0x522,
  kR12OffsetDimStyle = 0x52C,
  kR12OffsetPaperUcs = 0x62F,
  kR12OffsetKeptWord = 0x635,
  kR12OffsetVxTable = 0x69F,
  kR12OffsetVisretain = 0x6BB,
  kR12OffsetCrc = 0x6BD,
};
inline constexpr u16 kR12MenuFirstPart = 14;
inline constexpr u16 kR12MenuRestPart = 45;

// How a field is stored in the block (and held in the HeaderRecord).
enum R12FieldKind : u8 {
  kR12Word,      // i16
  kR12Byte,      // u8
  kR12Double,
  kR12Point2,
  kR12Point3,
  kR12Date,      // two i32
  kR12Text,      // a fixed field of `length` bytes from a char array
};

struct R12HeaderField {
  u16 offset;
  u8 kind;
  u8 length;     // of a text field
  u16 member;    // the field's offset in the HeaderRecord
  i8 firstCode;
  i8 lastCode;
};

// The fields of the table, by offset.
const R12HeaderField* R12HeaderFields(int* count);
// The byte size of a field of the kind.
u32 R12FieldSize(const R12HeaderField& field);

}  // namespace toolkit
