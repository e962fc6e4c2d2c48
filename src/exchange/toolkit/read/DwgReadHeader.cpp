/*
 * Checks a DWG file's structure, takes its version from the six-character stamp and fills the
 * header record and the drawing's state from it. Files later than AC1009 go to the section reader.
 * For the others the first 879 bytes give section offsets and five table locators, and unpacking
 * the rest of the header block gives five more. Each locator passes one check against the file
 * length before it reaches the drawing, where the table slots later find record sizes and starts.
 * The parse works on the shared input buffer, which must be filled first.
 */
#include "DwgReadHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFileChecks.h"
#include "DwgFormat.h"
#include "DwgR12FileLayout.h"
#include "DwgR12HeaderLayout.h"
#include "DwgR12HeaderUnpack.h"
#include "DwgR13FileSections.h"
#include "FileHead.h"
#include "HeaderRecord.h"
#include "RawReaders.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Drops the top two bits of a stored section size, so the result fits an i32 and is not negative.
constexpr u32 kLowBits30 = 0x3FFFFFFF;
constexpr i16 kAc1006LeastExtent = 160;
constexpr i16 kDefaultTreeDepth = 3020;
constexpr u16 kOffsetExtent = 0x11;
constexpr u16 kOffsetSections = 0x14;
constexpr u16 kOffsetLocators = 0x2C;
constexpr u16 kOffsetVariables = 0x5E;
constexpr u16 kOffsetPsltscale = 0x156;
constexpr u16 kOffsetTreedepth = 0x158;

vlcore::ByteReader& Record() { return gToolkitContext->rawRecord; }

// The five tables the file header locates, in the order of their locators.
constexpr int kFirstLocated[5] = {kR12Block, kR12Layer, kR12Style, kR12Linetype, kR12View};
// Runs parallel to kFirstLocated: an index must name the same table in both arrays, or a count
// would be noted for the wrong table.
constexpr int kFirstAnnounced[5] = {kCountBlockHeaders, kCountLayers, kCountTextStyles, kCountLinetypes, kCountViews};
// The tables the rest of the header block locates, as R12LocatedTable orders them.
constexpr int kLaterLocated[kLocatedTables] = {kR12Ucs, kR12Vport, kR12AppId, kR12DimStyle, kR12Vx};
constexpr int kLaterAnnounced[kLocatedTables] = {kCountUcss, kCountVports, kCountAppIds, kCountDimStyles,
                                                 kCountViewportEntities};

// A table's records must lie inside the file: a count and record size from the header are
// trusted only that far.
bool TableFits(i16 size, i32 count, i32 start, u32 fileLength) {
  // An empty table passes whatever its size and start hold, so an unused locator does not refuse
  // the file.
  if (count == 0) return true;
  if (size <= 0 || count < 0 || start < 0) return false;
  // Summed in 64 bits so that large values cannot wrap below the file length: 100 records of 50
  // bytes from offset 1000 need a file of at least 6000 bytes.
  return u64(u32(start)) + u64(u32(size)) * u64(u32(count)) <= fileLength;
}

i16 Locate(Drawing* drawing, int table, int announced, i16 size, i32 count, i32 start, u32 fileLength) {
  if (!TableFits(size, count, start, fileLength))
    return Fail(kErrR13Sections, "a table's records lie beyond the end of the file");
  // Stored only after the check has passed.
  drawing->r12RecordSizes[table] = size;
  drawing->r12.tableStarts[table] = start;
  drawing->r12.tableCounts[table] = count;
  drawing->announced[announced] = count;
  return 1;
}

i16 Refuse(i32 number, const char* reason) { return Fail(number, reason); }

}  // namespace

i16 DwgR12ReadFileHeader(Drawing* drawing, HeaderRecord* header) {
  DwgR12HeaderState& state = drawing->r12;
  const i16 code = drawing->version;
  const u32 fileLength = BufferedFileLength(drawing->file);
  BeginRawRecord(kR12FileHeaderSize);
  Record().Seek(kOffsetExtent);
  state.headerLength = Record().S16();
  if (code == kVersionAC1006 && state.headerLength < kAc1006LeastExtent) state.headerLength = kAc1006LeastExtent;
  Record().Seek(kOffsetSections);
  state.entitiesStart = Record().S32();
  state.entitiesEnd = Record().S32();
  state.blocksStart = Record().S32();
  state.blocksSize = i32(Record().U32() & kLowBits30);
  state.extrasStart = Record().S32();
  state.extrasSize = i32(Record().U32() & kLowBits30);
  for (i32 offset : {state.entitiesStart, state.entitiesEnd, state.blocksStart})
    if (offset < 0 || u32(offset) > fileLength) return Refuse(kErrR13Sections, "a section starts beyond the end of the file");
  // The extras follow the blocks when the file names no start; the sum is taken wide, as the
  // blocks' size comes from the file.
  if (state.extrasStart == 0)
    state.extrasStart = i32(std::min<i64>(i64(state.blocksStart) + state.blocksSize, std::numeric_limits<i32>::max()));
  // DwgReadHeader subtracts the 879 bytes from this offset as unsigned to get the length still to
  // unpack; a smaller offset would wrap to a huge length.
  if (state.entitiesStart < i32(kR12FileHeaderSize) || state.entitiesEnd < state.entitiesStart)
    return Refuse(kErrR13Sections, "the entities section lies inside the header or ends before it starts");
  // Blocks that run past the end of the file do not refuse it; they are only noted here.
  state.cutShort = u64(u32(state.blocksStart)) + u64(u32(state.blocksSize)) > fileLength ? 1 : 0;

  for (int i = 0; i < 5; ++i) {
    // A locator takes ten bytes: a two-byte record size, a four-byte count and a four-byte start.
    // The third one (i = 2) is thus at 0x2C + 20 = 0x40.
    Record().Seek(u16(kOffsetLocators + 10 * i));
    const i16 size = Record().S16();
    i32 count = Record().S32();
    const i32 start = Record().S32();
    // Up to AC1003 only the low 16 bits count: 0x00010005 reads as 5.
    if (code <= kVersionAC1003) count &= 0xFFFF;
    if (!Locate(drawing, kFirstLocated[i], kFirstAnnounced[i], size, count, start, fileLength)) return 0;
  }

  DwgR12ReadHeaderFields(code, kOffsetVariables, kR12HeaderUnpackStart, header);
  Record().Seek(kR12OffsetMenuStart);
  const unsigned char* menu = Record().Take(kR12MenuFirstPart);
  if (menu) {
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // ended correctly.
    const std::size_t used = strnlen(reinterpret_cast<const char*>(menu), kR12MenuFirstPart);
    std::memcpy(header->menu, menu, used);
    header->menu[used] = 0;
  }
  Record().Seek(kR12OffsetCurrentLayer);
  state.currentLayer = Record().S16();
  Record().Seek(kR12OffsetTextStyle);
  state.currentTextStyle = Record().S16();
  Record().Seek(kOffsetPsltscale);
  // Widened with its sign: a byte of 0xFF becomes -1.
  header->psltscale = code == kVersionAC1009 ? i16(i8(Record().U8())) : 0;
  Record().Seek(kOffsetTreedepth);
  const i16 treedepth = Record().S16();
  header->treedepth = code == kVersionAC1009 && treedepth != 0 ? treedepth : kDefaultTreeDepth;
  // The fields above are read without checks of their own; this one test catches a read that ran
  // off the header.
  if (!RawRecordIntact()) return Refuse(kErrR12HeaderBlock, "the file header ends early");
  return 1;
}

i16 DwgReadHeader(Drawing* drawing) {
  ToolkitContext& context = *gToolkitContext;
  BufferedFile* file = drawing->file;
  // The whole structure is checked before anything is read: a damaged part is named at once.
  if (CheckDwgFile(file, 0) > 0) return 0;
  HeaderRecord* header = drawing->header;
  HeaderRecordDefaults(header);
  drawing->r12 = DwgR12HeaderState{};
  drawing->r12.currentLayer = drawing->r12.currentTextStyle = drawing->r12.currentLinetype = -1;
  for (i32& count : drawing->announced) count = 0;

  char stamp[7] = {};
  BufferedFileSeek(file, 0, SEEK_SET);
  if (BufferedFileRead(stamp, 1, 6, file) != 6) return Refuse(kErrUnknownDwgVersion, "the file ends inside its version stamp");
  // With this flag set the file's own stamp is replaced, so the file takes the path for versions
  // after AC1009.
  if (context.ac1013) {
    drawing->version = kVersionAC1014;
    std::memcpy(stamp, kVersionStrings[kVersionAC1014], 6);
  } else {
    const i16 code = VersionCodeFromString(stamp);
    if (code < 0) {
      if (std::strcmp(stamp, "AC1013") == 0) return Refuse(kErrAC1013Unrecognised, "the file is stamped AC1013");
      return Refuse(kErrUnknownDwgVersion, "the file's version stamp is not a known DWG version");
    }
    drawing->version = code;
  }
  // Seven bytes carry the terminator too: the stamp was zero-filled and only six bytes were read
  // into it.
  std::memcpy(header->acadver, stamp, 7);
  const bool late = drawing->version >= kVersionAC1009;
  // Set before the paths part, so that files of either family have them.
  drawing->byLayerIndex = late ? 32767 : 256;
  drawing->byBlockIndex = late ? 32766 : 255;
  if (drawing->version > kVersionAC1009) {
    if (!DwgR13ReadFileSections(drawing, header)) return 0;
    drawing->visretain = header->visretain;
    return 1;
  }

  BufferedFileSeek(file, 0, SEEK_SET);
  if (BufferedFileRead(context.inputBuffer, 1, kR12FileHeaderSize, file) != kR12FileHeaderSize)
    return Refuse(kErrR13Sections, "the file ends inside its header");
  if (!DwgR12ReadFileHeader(drawing, header)) return 0;
  const i32 entitiesStart = drawing->r12.entitiesStart;
  // With entities starting at 1200, 1200 - 879 = 321 bytes are left to unpack.
  if (!DwgR12UnpackHeader(drawing, header, u32(entitiesStart) - kR12FileHeaderSize)) return 0;
  DwgR12HeaderState& state = drawing->r12;
  for (int i = 0; i < kLocatedTables; ++i) {
    const R12TableDescriptor& d = state.located[i];
    // These locators are known only after the unpacking, and pass the same check as the first
    // five.
    if (!Locate(drawing, kLaterLocated[i], kLaterAnnounced[i], d.recordSize, d.count, d.start,
                BufferedFileLength(file)))
      return 0;
  }
  // DwgStartViewportEntities begins its chain walk at this index; a value outside 0 to the table's
  // count falls back to 1.
  if (state.keptWord < 0 || state.keptWord > state.located[kLocatedVx].count) state.keptWord = 1;
  drawing->visretain = header->visretain;
  return 1;
}

int ReadFileByte(BufferedFile* file) {
  const int byte = BufferedFileGetByte(file);
  return BufferedFileAtEnd(file) ? -1 : byte;
}

i16 SkipFileBytes(BufferedFile* file, u32 n) {
  const u32 at = BufferedFileTell(file);
  // A skip past the end leaves the position where it was; one that lands exactly on the end is
  // allowed.
  if (u64(at) + n > BufferedFileLength(file)) return 0;
  return BufferedFileSeek(file, i32(at + n), SEEK_SET) == 0 ? 1 : 0;
}

i16 CopyFileToStream(Drawing* drawing, TempStream* stream, u32 offset, u32 size) {
  BufferedFile* file = drawing->file;
  // The whole range is tested first, so a range outside the file adds nothing to the stream.
  if (u64(offset) + size > BufferedFileLength(file)) return Fail(kErrR13Sections, "data to copy lie beyond the end of the file");
  BufferedFileSeek(file, i32(offset), SEEK_SET);
  u8 chunk[4096];
  while (size > 0) {
    // 10000 bytes go as 4096, 4096 and 1808; a chunk must stay within the i16 length that the
    // stream write is given.
    const u32 n = size < sizeof chunk ? size : u32(sizeof chunk);
    if (BufferedFileRead(chunk, 1, n, file) != n) return Fail(kErrR13Sections, "the file ends inside data to copy");
    if (!TempStreamWrite(stream, chunk, i16(n))) return 0;
    size -= n;
  }
  return 1;
}

}  // namespace toolkit
