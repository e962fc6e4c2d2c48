// Checks of a DWG file's structure before its reader trusts it: for AC1009 the header block
// CRC, the section addresses and table descriptors, the CRC of every entity and table record and
// the trailer; for AC1012/AC1014 the classes section's CRC and every object's CRC. The first
// problem found becomes the context's error number, with its reason noted beside it and, for
// addresses and entity records, a detail in the context's check detail. Every read is bounded by
// the file's length.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct BufferedFile;

enum DwgCheckResult : i16 {
  kCheckEntitiesStart = 183,
  kCheckHeaderCrc = 184,
  kCheckSectionRange = 185,
  kCheckEntitiesRecord = 186,
  kCheckTableRecord = 187,         // + the table: 0 BLOCK ... 9 VX
  kCheckBlocksRecord = 197,
  kCheckExtrasRecord = 198,
  kCheckTrailer = 199,
  kCheckObjectCrc = 200,
  kCheckClassesCrc = 201,
};

// The detail of an entity record check.
enum : i16 { kEntityBadType = 1, kEntityBadLength = 2, kEntityBadCrc = 3 };

// Mode 2 checks the header part only (up to the section addresses). -1 with error 0 for a file
// before AC1009 (not checked); else 1 when a check failed (its result the error number), 0 when
// all passed.
i16 CheckDwgFile(BufferedFile* file, i16 mode);
// The AC1009 check over the file's first 24 bytes; its result.
i16 CheckR12File(const u8* head, BufferedFile* file, i16 mode);
// The section addresses and the ten descriptors against the file's length; the detail code of
// the first one out of range (1 entities start, 2 entities end, 3 blocks start, 5 extras start,
// 7 + the table), or 0.
i16 CheckR12Sections(BufferedFile* file);
// Reads size bytes at the file's position; 1 when their last two hold their CRC with the seed.
i16 CheckR12Record(BufferedFile* file, u32 size, u16 seed);
// The entity record at the file's position: 0 when sound, else its detail.
i16 CheckR12EntityRecord(BufferedFile* file);
// The AC1012/AC1014 check; its result.
i16 CheckR13File(BufferedFile* file, i16 mode);

}  // namespace toolkit
