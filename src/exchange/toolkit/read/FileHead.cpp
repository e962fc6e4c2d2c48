/*
 * Tells a drawing file's kind and version by comparing its first bytes with fixed texts, before
 * anything is parsed. DetectVersion also leaves a flag in the shared context.
 * SetEntityHandlePolicy comes later, since it needs the drawing's version, file kind and header
 * already filled in.
 */
#include "FileHead.h"

#include <cstring>

#include "Drawing.h"
#include "DwgFormat.h"
#include "HeaderRecord.h"
#include "ToolkitContext.h"

namespace toolkit {

u8 FindTextInFileHead(const u8* head, u16 length, const char* text) {
  const i32 k = i32(std::strlen(text));
  // The last start position tried leaves two bytes after the text, as the head was always read.
  const i32 last = i32(length) - k - 2;
  for (i32 at = 0; at <= last; ++at)
    if (std::memcmp(head + at, text, std::size_t(k)) == 0) return 1;
  return 0;
}

i16 DetectVersion(const u8* head, u32 length) {
  // Cleared first, so a flag left by an earlier file cannot survive into this one.
  gToolkitContext->ac1013 = 0;
  const u16 n = u16(length < kFileHeadSize ? length : kFileHeadSize);
  for (int code = 0; code < kVersionCount; ++code)
    if (FindTextInFileHead(head, n, kVersionStrings[code])) return i16(code);
  if (n >= 6 && std::memcmp(head, "AC1013", 6) == 0) {
    gToolkitContext->ac1013 = 1;
    return kVersionAC1014;
  }
  return -1;
}

bool IsNewerVersion(const char* text) {
  if (std::strncmp(text, "AC", 2) != 0) return false;
  int number = 0;
  for (int i = 2; i < 6; ++i) {
    // A text that is too short stops here at its terminating null, which is no digit, so text[6]
    // is read only after four digits.
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  return text[6] == 0 && number > 1014;
}

i16 VersionCodeFromString(const char* text) {
  for (int code = 0; code < kVersionCount; ++code)
    if (std::strcmp(text, kVersionStrings[code]) == 0) return i16(code);
  return -1;
}

i8 FileKindOfHead(const u8* head, u32 length) {
  if (length >= 4 && std::memcmp(head, "AC10", 4) == 0) return kFileKindDwg;
  if (length >= kBinaryDxfSentinelLength && std::memcmp(head, kBinaryDxfSentinel, kBinaryDxfSentinelLength) == 0)
    return kFileKindBinaryDxf;
  return kFileKindAsciiDxf;
}

void SetEntityHandlePolicy(Drawing* drawing) {
  const bool handling = drawing->header && drawing->header->handling != 0;
  u8 layout = 1, block = 1;
  switch (drawing->version) {
    case kVersionAC1012:
    case kVersionAC1014: layout = block = 0; break;
    // A flag of 1 means handles are given, so a file that carries its own (HANDLING on) gets 0. A
    // drawing without a header counts as HANDLING off.
    case kVersionAC1009: layout = block = handling ? 0 : 1; break;
    case kVersionAC1006:
      layout = handling ? 0 : 1;
      // A DXF file of this version carries no handles in its block definitions.
      block = handling && drawing->fileKind == kFileKindDwg ? 0 : 1;
      break;
    default: break;
  }
  drawing->layoutEntityHandles = layout;
  drawing->blockEntityHandles = block;
}

}  // namespace toolkit
