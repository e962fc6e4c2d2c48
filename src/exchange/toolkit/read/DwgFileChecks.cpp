/*
 * Looks for damage in a DWG file by testing its section addresses against the file's length and
 * computing its stored check values afresh. CheckDwgFile picks CheckR12File or CheckR13File by the
 * version text, and each stops at the first fault: its number goes to the context's error, a finer
 * detail to checkDetail, and its reason is noted by Result. Mode 2 ends both after the header
 * part. The helpers that compute check values read from the file's current position into the
 * context's shared input buffer, so seek before them and keep nothing in that buffer.
 */
#include "DwgFileChecks.h"

#include <cstring>

#include "BufferedFile.h"
#include "Crc16.h"
#include "DwgFormat.h"
#include "DwgR12FileLayout.h"
#include "DwgR12HeaderLayout.h"
#include "FileHead.h"
#include "ObjectMap.h"
#include "Refusal.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

constexpr u32 kHeadSize = 24;
constexpr u32 kEntitiesSentinelSize = 16;
constexpr i32 kLatestEntitiesStart = 2048;
constexpr u32 kTrailerFromEnd = 154;
// The remainder drops the top two bits of a stored size: 0x80000200 gives 0x200.
constexpr u32 kSizeFlagModulus = 0x40000000;
constexpr i32 kEntityLargest = 18432;
constexpr u8 kEntityTypeWithHeadCrc = 18;
constexpr u32 kObjectPart = 32768;


struct Descriptor {
  i32 size, count, start;
};

// The AC1009 file's sections, the sizes taken modulo the flag bit; ends are summed wide, as
// both parts come from the file.
struct Sections {
  u32 length;
  i32 entitiesStart, entitiesEnd;
  i32 blocksStart;
  i64 blocksEnd;
  i64 extrasStart, extrasEnd;
  Descriptor tables[kR12RecordKinds];
};

bool ReadAt(BufferedFile* file, u32 offset, void* into, u32 count) {
  BufferedFileSeek(file, i32(offset), 0);
  return BufferedFileRead(into, 1, count, file) == count;
}

// The bytes start as zeros and the result of the read is not looked at, so bytes past the end of
// the file count as 0. The low byte comes first: 10 02 00 00 gives 0x210.
i32 LongAt(BufferedFile* file, u32 offset) {
  u8 bytes[4] = {};
  ReadAt(file, offset, bytes, 4);
  return i32(u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24);
}

i16 ShortAt(BufferedFile* file, u32 offset) {
  u8 bytes[2] = {};
  ReadAt(file, offset, bytes, 2);
  return i16(bytes[0] | bytes[1] << 8);
}

// The length itself is out of range: with 100 bytes, 99 is the last good offset.
bool OffsetOutOfRange(i64 offset, u32 length) { return offset < 0 || offset >= i64(length); }

Sections ReadSections(BufferedFile* file) {
  Sections s{};
  s.length = BufferedFileLength(file);
  s.entitiesStart = LongAt(file, 20);
  s.entitiesEnd = LongAt(file, 24);
  s.blocksStart = LongAt(file, 28);
  s.blocksEnd = i64(s.blocksStart) + u32(LongAt(file, 32)) % kSizeFlagModulus;
  s.extrasStart = LongAt(file, 36);
  // A start of 0 means the place is not stored and follows from the blocks: blocks at 5000 with
  // size 0x80000200 end at 5512, so the extras start at 5544.
  if (s.extrasStart == 0) s.extrasStart = s.blocksEnd + 32;
  s.extrasEnd = s.extrasStart + u32(LongAt(file, 40)) % kSizeFlagModulus;
  // A descriptor is ten bytes: a two-byte record size, then a four-byte count at 2 and a four-byte
  // start at 6.
  for (int t = 0; t < kR12RecordKinds; ++t)
    s.tables[t] = {ShortAt(file, kR12DescriptorOffsets[t]), LongAt(file, kR12DescriptorOffsets[t] + 2),
                   LongAt(file, kR12DescriptorOffsets[t] + 6)};
  return s;
}

// Sets the detail on success too, which clears that of an earlier check. The reason is used only
// with a result other than 0, so null will do for 0.
i16 Result(i16 result, const char* reason, i16 detail = 0) {
  gToolkitContext->checkDetail = detail;
  if (result) vlcore::NoteRefusal(reason);
  return result;
}

// What the reader is told of a damaged part of the file: the part, and what is wrong with it.
enum EntityRun { kRunEntities, kRunBlocks, kRunExtras };
// The row is the run and the column the detail less one, so the detail numbers must stay 1, 2 and
// 3 for type, length and check value. A detail outside them gets the text for length.
const char* EntityRecordReason(EntityRun run, i16 detail) {
  static constexpr const char* kReasons[3][3] = {
      {"an entity record of the ENTITIES section is damaged (its type is unknown)",
       "an entity record of the ENTITIES section is damaged (its length is wrong)",
       "an entity record of the ENTITIES section is damaged (its check value is wrong)"},
      {"an entity record of the BLOCKS section is damaged (its type is unknown)",
       "an entity record of the BLOCKS section is damaged (its length is wrong)",
       "an entity record of the BLOCKS section is damaged (its check value is wrong)"},
      {"an entity record of the extra entities is damaged (its type is unknown)",
       "an entity record of the extra entities is damaged (its length is wrong)",
       "an entity record of the extra entities is damaged (its check value is wrong)"}};
  return kReasons[run][detail >= kEntityBadType && detail <= kEntityBadCrc ? detail - 1 : kEntityBadLength - 1];
}
// The texts are picked by table index, so they must keep the order of kR12DescriptorOffsets and
// kR12TableSeeds.
const char* TableRecordReason(int table) {
  static constexpr const char* kReasons[kR12RecordKinds] = {
      "a record of the BLOCK table is damaged (its check value is wrong)",
      "a record of the LAYER table is damaged (its check value is wrong)",
      "a record of the STYLE table is damaged (its check value is wrong)",
      "a record of the LTYPE table is damaged (its check value is wrong)",
      "a record of the VIEW table is damaged (its check value is wrong)",
      "a record of the UCS table is damaged (its check value is wrong)",
      "a record of the VPORT table is damaged (its check value is wrong)",
      "a record of the APPID table is damaged (its check value is wrong)",
      "a record of the DIMSTYLE table is damaged (its check value is wrong)",
      "a record of the viewport-entity table is damaged (its check value is wrong)"};
  return kReasons[table];
}

// The value the file header's check value is exclusive-ored with, by the number of section
// locators (the files this toolkit writes: 4 for AC1012, 5 for AC1014); 0 for other numbers,
// which are not checked.
u16 FileHeaderCrcMask(u32 locators) { return locators == 4 ? 0x8101 : locators == 5 ? 0x3CC4 : 0; }

// Every entity record from start to end; the detail of the first bad one, or 0.
i16 CheckEntityRun(BufferedFile* file, i64 start, i64 end) {
  // A start equal to the file's length is let through, for an empty run at the end of the file.
  if (start < 0 || start > i64(BufferedFileLength(file))) return kEntityBadLength;
  BufferedFileSeek(file, i32(start), 0);
  while (i64(BufferedFileTell(file)) < end) {
    const i16 detail = CheckR12EntityRecord(file);
    if (detail) return detail;
  }
  // Records are stepped over by their own lengths and must land exactly on the end. A run from
  // 1000 to 1100 with two records of 60 bytes stops at 1120 and is reported as a wrong length, as
  // is a start beyond the end.
  return i64(BufferedFileTell(file)) == end ? 0 : kEntityBadLength;
}

// The CRC from crc on over count bytes read at the file's position.
u16 CrcOfFileBytes(BufferedFile* file, u16 crc, u32 count, bool* complete) {
  // The CRC is carried from piece to piece, so the pieces give what one pass would: 70000 bytes go
  // as 32768, 32768 and 4464. A count of 0 gives the starting value back. Failure is told by
  // *complete, since 0 can also be a real CRC.
  u8* buffer = gToolkitContext->inputBuffer;
  while (count) {
    const u32 piece = count < kObjectPart ? count : kObjectPart;
    if (BufferedFileRead(buffer, 1, piece, file) != piece) {
      *complete = false;
      return 0;
    }
    crc = Crc16(crc, buffer, piece);
    count -= piece;
  }
  *complete = true;
  return crc;
}

// The object at the file's position: its modular-short size, its bytes and its CRC.
bool CheckObjectCrc(BufferedFile* file, u32 end) {
  u8 words[4];
  if (BufferedFileRead(words, 1, 2, file) != 2) return false;
  // Each two-byte word gives 15 bits, and the high bit of its second byte says that another word
  // follows. The bytes 34 80 01 00 give 0x34 and 1 shifted by 15, together 0x8034.
  u32 size = u32(words[0] | (words[1] & 0x7F) << 8);
  u32 wordBytes = 2;
  if (words[1] & 0x80) {
    if (BufferedFileRead(words + 2, 1, 2, file) != 2) return false;
    size |= u32(words[2] | (words[3] & 0x7F) << 8) << 15;
    wordBytes = 4;
  }
  if (size > end - BufferedFileTell(file)) return false;
  bool complete = false;
  // The size words are part of the sum but not of the size, and the stored CRC is in neither: an
  // object takes wordBytes + size + 2 bytes of the file.
  const u16 crc = CrcOfFileBytes(file, Crc16(kObjectCrcSeed, words, wordBytes), size, &complete);
  u8 stored[2];
  if (BufferedFileRead(stored, 1, 2, file) != 2) return false;
  return complete && crc == u16(stored[0] | stored[1] << 8);
}

}  // namespace

i16 CheckR12Record(BufferedFile* file, u32 size, u16 seed) {
  u8* buffer = gToolkitContext->inputBuffer;
  // The size includes the two check bytes, so a smaller one cannot be a record and counts as
  // damaged, as does one too large for the buffer.
  if (size < 2 || size > kInputBufferSize) return 0;
  if (BufferedFileRead(buffer, 1, size, file) != size) return 0;
  const u16 stored = u16(buffer[size - 2] | buffer[size - 1] << 8);
  // The check bytes are set to zero and StoreBlockCrc fills them anew in the buffer; the record is
  // good when they come out as they were read. The file is left after the record, which lets a
  // caller check a table with one seek.
  buffer[size - 2] = buffer[size - 1] = 0;
  StoreBlockCrc(buffer, size, seed);
  return u16(buffer[size - 2] | buffer[size - 1] << 8) == stored;
}

i16 CheckR12EntityRecord(BufferedFile* file) {
  u8* buffer = gToolkitContext->inputBuffer;
  if (BufferedFileRead(buffer, 1, 4, file) != 4) return kEntityBadLength;
  // The high bit is left out of the type, so 0x81 is checked as type 1.
  const u8 type = buffer[0] & 0x7F;
  if (type < 1 || type > 24) return kEntityBadType;
  const i16 length = i16(buffer[2] | buffer[3] << 8);
  // The four bytes read first and a two-byte CRC make 6; type 18 has its CRC at bytes 8 and 9 and
  // so needs 10. The limit also keeps the subtraction of 4 below from wrapping, and a length of
  // 0x8000 or more is negative here and refused.
  const u32 least = type == kEntityTypeWithHeadCrc ? 10 : 6;
  if (length < i16(least) || length > kEntityLargest) return kEntityBadLength;
  if (BufferedFileRead(buffer + 4, 1, u32(length) - 4, file) != u32(length) - 4) return kEntityBadLength;
  // In a record of 60 bytes the CRC covers 58 and stands at 58. For type 18 it covers the first 8,
  // though the whole record is read to bring the file to the next one.
  const u32 covered = type == kEntityTypeWithHeadCrc ? 8 : u32(length) - 2;
  const u16 stored = u16(buffer[covered] | buffer[covered + 1] << 8);
  return Crc16(kObjectCrcSeed, buffer, covered) == stored ? 0 : kEntityBadCrc;
}

// The number returned tells which address is wrong: 1 and 2 the entities' start and end, 3 the
// blocks' start, 5 the extras' start, 7 + t table t. The ends of blocks and extras are not tested
// here; CheckEntityRun finds them when its records run out.
i16 CheckR12Sections(BufferedFile* file) {
  const Sections s = ReadSections(file);
  if (OffsetOutOfRange(s.entitiesStart, s.length)) return 1;
  if (OffsetOutOfRange(s.entitiesEnd, s.length)) return 2;
  if (OffsetOutOfRange(s.blocksStart, s.length)) return 3;
  if (OffsetOutOfRange(s.extrasStart, s.length)) return 5;
  for (int t = 0; t < kR12RecordKinds; ++t) {
    const Descriptor& d = s.tables[t];
    // A start equal to the file's length passes, which suits an empty table. Whether the records
    // fit shows when they are read.
    if (d.size < 0 || d.count < 0 || d.start < 0 || u32(d.start) > s.length) return i16(7 + t);
  }
  return 0;
}

i16 CheckR12File(const u8* head, BufferedFile* file, i16 mode) {
  // Files with other values in these two bytes are not checked, and 0 is returned for them without
  // a look at the rest.
  if (head[17] != 0xCD || head[18] != 0) return Result(0, nullptr);
  const i32 entitiesStart = LongAt(file, 20);
  if (entitiesStart < 0 || entitiesStart > kLatestEntitiesStart)
    return Result(kCheckEntitiesStart, "the entities start lies outside the file's head");
  // The header block ends where the entities sentinel begins.
  BufferedFileSeek(file, 0, 0);
  // The lower limit is tested first so that the unsigned subtraction cannot wrap. With the
  // entities at 1200, the block is the first 1184 bytes and its check value is the last two of
  // them.
  if (entitiesStart < i32(kEntitiesSentinelSize) ||
      !CheckR12Record(file, u32(entitiesStart) - kEntitiesSentinelSize, kR12HeaderCrcSeed))
    return Result(kCheckHeaderCrc, "the header block is damaged (its check value is wrong)");
  if (const i16 detail = CheckR12Sections(file))
    return Result(kCheckSectionRange, "a section address or table lies outside the file", detail);
  if (mode == 2) return Result(0, nullptr);

  const Sections s = ReadSections(file);
  if (const i16 detail = CheckEntityRun(file, s.entitiesStart, s.entitiesEnd))
    return Result(kCheckEntitiesRecord, EntityRecordReason(kRunEntities, detail), detail);
  for (int t = 0; t < kR12RecordKinds; ++t) {
    const Descriptor& d = s.tables[t];
    // One seek per table is enough, as each check leaves the file at the next record. The result
    // is kCheckTableRecord + t, so the numbers after it must stay reserved for the other tables.
    BufferedFileSeek(file, d.start, 0);
    for (i32 i = 0; i < d.count; ++i)
      if (!CheckR12Record(file, u32(d.size), kR12TableSeeds[t]))
        return Result(i16(kCheckTableRecord + t), TableRecordReason(t));
  }
  if (const i16 detail = CheckEntityRun(file, s.blocksStart, s.blocksEnd))
    return Result(kCheckBlocksRecord, EntityRecordReason(kRunBlocks, detail), detail);
  if (const i16 detail = CheckEntityRun(file, s.extrasStart, s.extrasEnd))
    return Result(kCheckExtrasRecord, EntityRecordReason(kRunExtras, detail), detail);
  // Tested before the subtraction, which would wrap in a shorter file. With 10000 bytes the
  // trailer is looked for at 9846.
  if (s.length < kTrailerFromEnd) return Result(kCheckTrailer, "the file ends before its trailer");
  BufferedFileSeek(file, i32(s.length - kTrailerFromEnd), 0);
  if (!CheckR12Record(file, kR12TrailerSize, kR12TrailerSeed))
    return Result(kCheckTrailer, "the file's trailer is damaged (its check value is wrong)");
  return Result(0, nullptr);
}

i16 CheckR13File(BufferedFile* file, i16 mode) {
  const u32 length = BufferedFileLength(file);
  // The header section: locator record 0.
  const i32 headerAddress = LongAt(file, 26);
  const i32 headerSize = LongAt(file, 30);
  // The address is tested first, so the length less the address cannot wrap when the size is held
  // against it.
  if (OffsetOutOfRange(headerAddress, length) || headerSize < 0 || u32(headerSize) > length - u32(headerAddress))
    return Result(kCheckSectionRange, "the header section lies outside the file", 1);
  // The file header's check value: over the version, the fields and the locators, exclusive-ored
  // by the number of locators.
  const u32 locators = u8(ShortAt(file, 21));
  if (const u16 mask = FileHeaderCrcMask(locators)) {
    // The locators start at byte 25 and take nine bytes each: 4 of them put the check value at 61,
    // 5 at 70. It is this sum, started from 0, that the mask is applied to.
    const u32 covered = 25 + 9 * locators;
    BufferedFileSeek(file, 0, 0);
    bool complete = false;
    const u16 crc = CrcOfFileBytes(file, 0, covered, &complete);
    if (!complete || u16(ShortAt(file, covered)) != u16(crc ^ mask))
      return Result(kCheckHeaderCrc, "the file header is damaged (its check value is wrong)");
  }
  // The header variables: after their start sentinel, their size and data, then their check value.
  {
    const i32 size = LongAt(file, u32(headerAddress) + 16);
    // Summed in 64 bits, since address and size both come from the file and could wrap in 32: 16
    // bytes of sentinel, 4 of size, the data and 2 of check value must fit.
    if (size < 0 || u64(u32(headerAddress)) + 16 + 4 + u64(u32(size)) + 2 > length)
      return Result(kCheckSectionRange, "the header variables run past the end of the file", 1);
    BufferedFileSeek(file, headerAddress + 16, 0);
    bool complete = false;
    // The four size bytes are covered by the CRC together with the data, hence the seek to the
    // size and not past it.
    const u16 crc = CrcOfFileBytes(file, kObjectCrcSeed, 4 + u32(size), &complete);
    u8 stored[2] = {};
    if (!complete || BufferedFileRead(stored, 1, 2, file) != 2 || crc != u16(stored[0] | stored[1] << 8))
      return Result(kCheckHeaderCrc, "the header variables are damaged (their check value is wrong)");
  }
  if (mode == 2) return Result(0, nullptr);

  // The classes section: after its start sentinel, its data and their CRC.
  const i32 classesAddress = LongAt(file, 35);
  const i32 classesSize = LongAt(file, 39);
  // The 34 bytes are the 16 skipped at the start, the 2 of the CRC and 16 left unread after it; a
  // smaller size would wrap the count below. A section of 234 bytes has 200 bytes of data and its
  // CRC at address + 216.
  if (OffsetOutOfRange(classesAddress, length) || classesSize < 34 || u32(classesSize) > length - u32(classesAddress))
    return Result(kCheckSectionRange, "the classes section lies outside the file", 2);
  BufferedFileSeek(file, classesAddress + 16, 0);
  bool complete = false;
  const u16 crc = CrcOfFileBytes(file, kObjectCrcSeed, u32(classesSize) - 34, &complete);
  u8 stored[2] = {};
  if (!complete || BufferedFileRead(stored, 1, 2, file) != 2 || crc != u16(stored[0] | stored[1] << 8))
    return Result(kCheckClassesCrc, "the classes section is damaged (its check value is wrong)");

  // The objects, from the first the map names up to the map.
  const i32 mapAddress = LongAt(file, 44);
  if (OffsetOutOfRange(mapAddress, length)) return Result(kCheckSectionRange, "the object map lies outside the file", 3);
  BufferedFileSeek(file, mapAddress + 2, 0);
  int count = 0;
  // This value is read only to get past it; the next one is the place of the first object.
  ReadFileModularChar(file, &count);
  const i32 first = ReadFileModularChar(file, &count);
  if (first < 0 || first > mapAddress) return Result(kCheckObjectCrc, "the first object lies outside the file");
  BufferedFileSeek(file, first, 0);
  // The walk goes from object to object by their sizes, not by the map's entries, so the objects
  // must lie without gaps: bytes between two of them would be read as an object.
  while (BufferedFileTell(file) < u32(mapAddress))
    if (!CheckObjectCrc(file, u32(mapAddress)))
      return Result(kCheckObjectCrc, "an object of the objects section is damaged (its check value is wrong)");
  return Result(0, nullptr);
}

i16 CheckDwgFile(BufferedFile* file, i16 mode) {
  ToolkitContext& context = *gToolkitContext;
  u8 head[kHeadSize] = {};
  context.checkDetail = 0;
  ReadAt(file, 0, head, kHeadSize);
  char version[7] = {};
  std::memcpy(version, head, 6);
  const i16 code = VersionCodeFromString(version);
  i16 result = 0;
  if (code == kVersionAC1009) {
    result = CheckR12File(head, file, mode);
  } else if (code == kVersionAC1012 || code == kVersionAC1014) {
    result = CheckR13File(file, mode);
  } else {
    context.error = 0;
    return -1;
  }
  // The return value tells only damaged (1) or no fault found (0); which check failed is in the
  // context's error. A version without a check gave -1 above, with the error at 0.
  context.error = result;
  return result ? 1 : 0;
}

}  // namespace toolkit
