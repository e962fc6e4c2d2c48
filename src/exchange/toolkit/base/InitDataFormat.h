// The layout of the init data file, "adinit.dat" in the program's data folder: the numbers its
// reader (InitData.h) and its writer (InitDataWriter.h) share. All integers little-endian, no
// padding:
//   1. a text header: characters up to and including a 0 byte, the one before the 0 being 'G'
//   2, 3. two 32-bit values, not used
//   4. font A index: kFontAEntries entries of a 16-bit number and a 32-bit value
//   5. font A image: kFontAImageSize bytes
//   6. font B index: kFontBEntries entries
//   7. font B image: kFontBImageSize bytes
//   8. the code-page count N (16-bit, at most kMaxCodePages)
//   9. N heads: a 32-bit value (not used), the 16-bit code-page id, the 16-bit pair count n
//  10. N bodies in the same order: the single-byte table (256 16-bit values), then, when n is
//      not 0, the two double-byte tables of n 16-bit values each
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

inline constexpr const char* kInitDataFileName = "adinit.dat";
inline constexpr char kInitHeaderLastCharacter = 'G';
inline constexpr int kIndexEntrySize = 6;
inline constexpr int kFontAEntries = 100;
inline constexpr int kFontAImageSize = 4998;
inline constexpr int kFontBEntries = 103;
inline constexpr int kFontBImageSize = 4832;
inline constexpr int kMaxCodePages = 50;
inline constexpr int kCodePageHeadSize = 8;
inline constexpr int kSingleByteEntries = 256;
inline constexpr int kSingleByteTableSize = 2 * kSingleByteEntries;

}  // namespace toolkit
