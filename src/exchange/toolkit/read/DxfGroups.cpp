#include "DxfGroups.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "BitReader.h"
#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "ExactDecimal.h"
#include "Handles.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943334;

char* Text() { return reinterpret_cast<char*>(gToolkitContext->inputBuffer); }

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// Zeros, denormals, infinities and NaNs are +0.0, as in the binary forms.
double Cleaned(double value) { return std::isnormal(value) ? value : 0.0; }

// The digits at p, up to eight and not past `end`, read from one word: their number, and their
// value in *value. Eight bytes at p must be readable: the texts lie in the input buffer, which
// has room past the longest.
static_assert(kInputBufferSize >= kDxfMaxTextLength + 1 + 8, "digits are read a word at a time");
u32 TakeDigits(const char* p, const char* end, std::uint64_t* value) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap64(word);
  // A byte is a digit when its high half is 3 and stays 3 with 6 added (a carry out of a byte
  // comes only from a byte that is no digit, and touches only bytes after it).
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kThrees = 0x3030303030303030ULL;
  const std::uint64_t other = ((word & kHigh) ^ kThrees) | (((word + 0x0606060606060606ULL) & kHigh) ^ kThrees);
  u32 n = other ? u32(std::countr_zero(other)) / 8 : 8;
  if (std::ptrdiff_t(n) > end - p) n = u32(end - p);
  if (n == 0) {
    *value = 0;
    return 0;
  }
  // The n digits' values at the top of the word, zeros (leading zeros) below them; then the
  // eight bytes combined in pairs, fours and the eight at once.
  std::uint64_t digits = word - kThrees;
  if (n < 8) digits = (digits & ((std::uint64_t(1) << (8 * n)) - 1)) << (8 * (8 - n));
  digits = digits * 10 + (digits >> 8);
  constexpr std::uint64_t kPairs = 0x000000FF000000FFULL;
  digits =
      (((digits & kPairs) * (100 + (1000000ULL << 32))) + (((digits >> 16) & kPairs) * (1 + (10000ULL << 32)))) >> 32;
  *value = u32(digits);
  return n;
}

// The plain decimals most files hold ("-1234.567890"), read exactly without std::from_chars as
// vlcore::TakeExactDecimal reads them, but eight digits at a time. False for any other text (an
// exponent, too many digits), which std::from_chars then reads.
bool PlainDecimal(const char* p, const char* end, double* value) {
  static constexpr std::uint64_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  u32 count = 0, fraction = 0;
  // Runs of digits eight at a time; past 19 digits the text is not read here.
  const auto run = [&](u32* taken) {
    for (;;) {
      std::uint64_t part = 0;
      const u32 n = TakeDigits(p, end, &part);
      digits = digits * kScales[n] + part;
      p += n;
      *taken += n;
      if (n < 8 || *taken > 19) return;
    }
  };
  run(&count);
  if (p < end && *p == '.' && count <= 19) {
    ++p;
    run(&fraction);
    count += fraction;
  }
  double magnitude = 0.0;
  if (!vlcore::ExactDecimalValue(digits, int(count), int(fraction), &magnitude)) return false;
  if (p < end && (*p == 'e' || *p == 'E')) return false;
  // Anything after the number but blanks is for the general reading to tell.
  if (SkipBlanks(p, end) != end) return false;
  *value = negative ? -magnitude : magnitude;
  return true;
}

// The number the text begins with as std::from_chars reads it, cleaned (0.0 for none); false
// when the text is not wholly a number a double can keep: no number, something after it but
// blanks, NaN, an infinity or a magnitude beyond the largest double. A magnitude below the
// smallest is 0.0, a number all the same.
bool ParseReal(const char* text, const char* end, double* out) {
  const char* p = SkipBlanks(text, end);
  if (p < end && *p == '+') ++p;
  double value = 0.0;
  *out = 0.0;
  if (PlainDecimal(p, end, &value)) {
    *out = Cleaned(value);
    return true;
  }
  const std::from_chars_result result = std::from_chars(p, end, value);
  const bool whole = SkipBlanks(result.ptr, end) == end;
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small: only the too small is a number (zero).
    const std::string digits(p, result.ptr);
    return whole && !std::isinf(std::strtod(digits.c_str(), nullptr));
  }
  if (result.ec != std::errc()) return false;
  *out = Cleaned(value);
  return whole && std::isfinite(value);
}

// An integer as the C library's conversion reads one: blanks, a sign and digits; 0 when there
// are no digits or too many.
std::int64_t ParseInteger(const char* text, const char* end) {
  const char* p = SkipBlanks(text, end);
  if (p < end && *p == '+') ++p;
  std::int64_t value = 0;
  const std::from_chars_result result = std::from_chars(p, end, value);
  return result.ec == std::errc() ? value : 0;
}

// A double given to an integer field: truncated, 0 when it does not fit.
std::int64_t Truncated(double value) {
  return value > -9.2e18 && value < 9.2e18 ? std::int64_t(value) : 0;
}

void ClearValues(DxfGroup& group) {
  group.shortValue = 0;
  group.longValue = 0;
  group.doubleValue = 0.0;
  group.handleValue = Handle{};
  group.binaryLength = 0;
}

// A failure of the input itself: the callback hears of it, the group reader answers 0.
i16 Refuse(i32 number, const char* reason) {
  gToolkitContext->group.refused = 1;
  ReportToCallback(kReasonInconsistentData);
  return Fail(number, reason);
}

// Converts the text in the input buffer by the group's kind (ASCII DXF).
void ConvertText(DxfGroup& group) {
  const char* text = Text();
  const char* end = text + group.textLength;
  switch (group.kind) {
    case kDxfDouble:
      if (!ParseReal(text, end, &group.doubleValue) && group.code < 1000) ++group.unreadableCount;
      break;
    case kDxfShort: group.shortValue = i16(u16(ParseInteger(text, end))); break;
    case kDxfLong: group.longValue = i32(u32(ParseInteger(text, end))); break;
    case kDxfHandle: HexToHandle(SkipBlanks(text, end), &group.handleValue); break;
    default: break;
  }
}

i16 ReadLine(Drawing* drawing, bool keep);

// The kinds of the codes 0 to 1071 in an ASCII file, looked up rather than worked out per group.
struct AsciiKinds {
  u8 kinds[1072];
  AsciiKinds() {
    for (int code = 0; code < 1072; ++code) kinds[code] = DxfGroupKind(i16(code), false);
  }
};
const AsciiKinds gAsciiKinds;

DxfValueKind AsciiKind(i16 code) {
  return code >= 0 && code < 1072 ? DxfValueKind(gAsciiKinds.kinds[code]) : DxfGroupKind(code, false);
}

#if defined(__SSE2__)
// A bit for each byte below 0x20 other than TAB among the 16 at p.
u32 ControlMask16(const u8* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i limit = _mm_set1_epi8(0x1F);
  const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(bytes, limit), limit);
  const __m128i tab = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
  return u32(_mm_movemask_epi8(_mm_andnot_si128(tab, low)));
}
#endif

// The index of the first byte below 0x20 other than TAB among the n bytes, or n: sixteen bytes
// at a time where the processor compares them at once, else eight at a time, a byte below 0x20
// found by the borrow of subtracting 0x20 from each.
u32 FindControl(const u8* p, u32 n) {
  u32 i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16)
    if (const u32 mask = ControlMask16(p + i)) return i + u32(std::countr_zero(mask));
#endif
  for (;;) {
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
      for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // Only bytes after a true find can be false finds, so the lowest one is exact.
        const std::uint64_t found = (word - kOnes * 0x20) & ~word & kHigh;
        if (found) {
          i += u32(std::countr_zero(found) >> 3);
          break;
        }
      }
    }
    while (i < n && (p[i] >= 0x20 || p[i] == '\t')) ++i;
    if (i >= n || p[i] != '\t') return i < n ? i : n;
    ++i;
  }
}

// After a line end at p[at]: where the next line begins (a CR LF or LF CR pair is one line end),
// or 0 when that cannot be told within the n bytes.
u32 AfterLineEnd(const u8* p, u32 n, u32 at) {
  if (at + 1 >= n) return 0;
  const u8 partner = p[at] == '\r' ? '\n' : '\r';
  return at + 1 + (p[at + 1] == partner ? 1 : 0);
}

// The code of a code line of `at` bytes (its line end excluded): blanks, an optional minus, up
// to six digits and blanks; false for any other line or a code beyond 16 bits.
bool CodeLine(const u8* p, u32 at, int* code) {
  u32 i = 0;
  while (i < at && p[i] == ' ') ++i;
  const bool negative = i < at && p[i] == '-';
  if (negative) ++i;
  const u32 digits = i;
  int n = 0;
  while (i < at && i - digits < 6 && u8(p[i] - '0') < 10) n = n * 10 + (p[i++] - '0');
  if (i == digits) return false;
  while (i < at && p[i] == ' ') ++i;
  if (i != at) return false;
  *code = negative ? -n : n;
  return *code >= -32768 && *code <= 32767;
}

// CodeLine, with the codes of one or two plain digits, most of a file's, read at once.
[[gnu::always_inline]] inline bool ReadCode(const u8* p, u32 at, int* code) {
  if (at == 1 && u8(p[0] - '0') < 10) {
    *code = p[0] - '0';
    return true;
  }
  if (at == 2 && u8(p[0] - '0') < 10 && u8(p[1] - '0') < 10) {
    *code = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
  }
  return CodeLine(p, at, code);
}

// One group read in place from the n bytes at p, when both its lines lie whole among them, with
// one pass over each line: the bytes it takes, its code, kind and kept text in the group (no
// value converted); or 0, with nothing changed, for every other group (a line running on past
// the n bytes, a code line other than blanks, an optional minus and up to six digits, a control
// character inside a line, a value line too long), which the line reader then reads, or
// refuses, as it stands. full: the value's text kept; otherwise only a group 0's.
[[gnu::always_inline]] inline u32 GroupInPage(const u8* p, u32 count, DxfGroup& group, bool full) {
  // The line ends of both lines, most often among the first 32 bytes.
  u32 ends = 0;
#if defined(__SSE2__)
  if (count >= 32) ends = ControlMask16(p) | ControlMask16(p + 16) << 16;
#endif
  const u32 codeEnd = ends ? u32(std::countr_zero(ends)) : FindControl(p, count);
  if (codeEnd >= count || (p[codeEnd] != '\n' && p[codeEnd] != '\r')) return 0;
  int code = 0;
  if (!ReadCode(p, codeEnd, &code)) return 0;
  const u32 value = AfterLineEnd(p, count, codeEnd);
  if (value == 0) return 0;
  const u32 later = value < 32 ? ends >> value : 0;
  const u32 end = later ? value + u32(std::countr_zero(later)) : value + FindControl(p + value, count - value);
  if (end >= count || (p[end] != '\n' && p[end] != '\r')) return 0;
  const u32 length = end - value;
  if (length > kDxfMaxTextLength) return 0;
  const u32 after = AfterLineEnd(p, count, end);
  if (after == 0) return 0;
  group.code = i16(code);
  group.kind = AsciiKind(group.code);
  ClearValues(group);
  char* text = Text();
  if (full || code == 0) {
    // Most values are short: sixteen bytes copied at once where the page has them.
    if (length <= 16 && count - value >= 16)
      std::memcpy(text, p + value, 16);
    else
      std::memcpy(text, p + value, length);
    text[length] = 0;
    group.textLength = u16(length);
  } else {
    text[0] = 0;
    group.textLength = 0;
  }
  return after;
}

// The bit of each control byte (below 0x20, TAB excepted) among the 64 bytes at p.
std::uint64_t ControlMask64(const u8* p) {
#if defined(__SSE2__)
  return std::uint64_t(ControlMask16(p)) | std::uint64_t(ControlMask16(p + 16)) << 16 |
         std::uint64_t(ControlMask16(p + 32)) << 32 | std::uint64_t(ControlMask16(p + 48)) << 48;
#else
  std::uint64_t mask = 0;
  for (u32 i = 0; i < 64; ++i)
    if (p[i] < 0x20 && p[i] != '\t') mask |= std::uint64_t(1) << i;
  return mask;
#endif
}

// The bit of each LF among the 64 bytes at p.
std::uint64_t LineFeedMask64(const u8* p) {
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    mask |= std::uint64_t(u32(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)))) << (16 * i);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (u32 i = 0; i < 64; ++i)
    if (p[i] == '\n') mask |= std::uint64_t(1) << i;
  return mask;
#endif
}

// True when the text of `length` bytes at p is one of the names (a null list holds every text).
bool IsStop(const u8* p, u32 length, const char* const* stops) {
  if (!stops) return true;
  for (; *stops; ++stops)
    if (length > 0 && (*stops)[0] == char(p[0]) && std::strlen(*stops) == length && std::memcmp(*stops, p, length) == 0)
      return true;
  return false;
}

// The groups a skim takes in place from the n bytes at p, as GroupInPage would take them one by
// one, the line ends found through one control mask per 64 bytes; only lines whose ends lie in
// whole 64-byte words are taken, and a comment, or any group GroupInPage would not take, ends the
// run before it. Up to `limit` groups; a group 0 named in `stops` ends the run after it
// (*stopped). The bytes taken; *groups their number, *last where the last of them begins.
u32 SkimInPage(const u8* p, u32 n, u32 limit, const char* const* stops, u32* groups, u32* last, bool* stopped) {
  // Kept in locals: the page's bytes may alias anything written through a pointer.
  const u32 whole = n & ~63u;
  u32 at = 0, taken = 0, lastAt = 0;
  bool stop = false;
  // First the words whose only control bytes are LFs, each LF a line end, taken a word at a
  // time; anything else ends this part before the group it lies in, which the line-by-line part
  // below then reads (a CR, another control byte, a code it does not take, a long line, or an
  // LF ending a word whose next byte is a CR or cannot be seen).
  u32 lineStart = 0, valueStart = 0;
  int lastCode = 0;
  bool codeLine = true, going = true;
  for (u32 base = 0; going && !stop && taken < limit && base < whole; base += 64) {
    // (The line being read began in an earlier word, or at this one's start.)
    const std::uint64_t feeds = LineFeedMask64(p + base);
    if (ControlMask64(p + base) & ~feeds) break;
    for (std::uint64_t ends = feeds; ends; ends &= ends - 1) {
      const u32 e = base + u32(std::countr_zero(ends));
      if ((e & 63) == 63 && (e + 1 >= n || p[e + 1] == '\r')) {
        going = false;
        break;
      }
      if (codeLine) {
        if (!ReadCode(p + lineStart, e - lineStart, &lastCode) || lastCode == 999) {
          going = false;
          break;
        }
        valueStart = e + 1;
        codeLine = false;
      } else {
        if (e - valueStart > kDxfMaxTextLength) {
          going = false;
          break;
        }
        lastAt = at;
        at = e + 1;
        ++taken;
        codeLine = true;
        if (lastCode == 0 && IsStop(p + valueStart, e - valueStart, stops)) {
          stop = true;
          break;
        }
        if (taken == limit) break;
      }
      lineStart = e + 1;
    }
  }
  u32 wordAt = 0;
  std::uint64_t word = whole ? ControlMask64(p) : 0;
  // The first control byte from q on within the whole words, or `whole`.
  const auto control = [p, whole, &wordAt, &word](u32 q) {
    while (q < whole) {
      if (q - wordAt >= 64) {
        wordAt = q & ~63u;
        word = ControlMask64(p + wordAt);
      }
      const std::uint64_t rest = word >> (q - wordAt);
      if (rest) return q + u32(std::countr_zero(rest));
      q = wordAt + 64;
    }
    return whole;
  };
  while (!stop && taken < limit) {
    const u32 codeEnd = control(at);
    if (codeEnd >= whole || (p[codeEnd] != '\n' && p[codeEnd] != '\r')) break;
    int code = 0;
    if (!ReadCode(p + at, codeEnd - at, &code) || code == 999) break;
    const u32 value = AfterLineEnd(p, n, codeEnd);
    if (value == 0) break;
    const u32 end = control(value);
    if (end >= whole || (p[end] != '\n' && p[end] != '\r') || end - value > kDxfMaxTextLength) break;
    const u32 after = AfterLineEnd(p, n, end);
    if (after == 0) break;
    lastAt = at;
    at = after;
    ++taken;
    if (code == 0 && IsStop(p + value, end - value, stops)) {
      stop = true;
      break;
    }
  }
  *groups = taken;
  *last = lastAt;
  *stopped = stop;
  return at;
}

// ReadAsciiGroup for a group that lies whole in the current page: 1, or 0 with nothing read.
i16 ReadAsciiGroupInPage(Drawing* drawing, DxfGroup& group, bool full) {
  u32 count = 0;
  const u8* p = BufferedFilePeek(drawing->file, &count);
  const u32 used = count ? GroupInPage(p, count, group, full) : 0;
  if (used == 0) return 0;
  BufferedFileConsume(drawing->file, used);
  if (full) ConvertText(group);
  return 1;
}

// full: the value's text kept and converted; otherwise only a group 0 keeps its text, and no
// value is converted.
i16 ReadAsciiGroup(Drawing* drawing, DxfGroup& group, bool full) {
  if (ReadAsciiGroupInPage(drawing, group, full)) return 1;
  if (!DxfReadLine(drawing)) return 0;
  const char* line = Text();
  const char* end = line + group.textLength;
  for (const char* p = line; p < end; ++p)
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) return Refuse(kErrDxfGroupCode, "a DXF group code holds letters");
  const char* digits = SkipBlanks(line, end);
  if (digits < end && *digits == '+') ++digits;
  int code = 0;
  const std::from_chars_result result = std::from_chars(digits, end, code);
  if (result.ec != std::errc() || code < -32768 || code > 32767)
    return Refuse(kErrDxfGroupCode, "a DXF group code is not a number");
  if (!ReadLine(drawing, full || code == 0)) return 0;
  group.code = i16(code);
  group.kind = DxfGroupKind(group.code, false);
  ClearValues(group);
  if (full) ConvertText(group);
  return 1;
}

// Binary DXF: the value bytes straight from the file.
bool ReadBytes(Drawing* drawing, void* bytes, u32 count) {
  return count == 0 || BufferedFileRead(bytes, count, 1, drawing->file) == 1;
}

// A zero-terminated text into the input buffer.
i16 ReadZeroTerminated(Drawing* drawing, DxfGroup& group) {
  char* text = Text();
  u32 length = 0;
  for (;;) {
    const int byte = BufferedFileGetByte(drawing->file);
    if (BufferedFileAtEnd(drawing->file)) return Refuse(kErrDxfGroupCode, "a binary DXF text runs to the end of the file");
    if (byte == 0) break;
    if (length == kDxfMaxTextLength) return Refuse(kErrDxfLineTooLong, "a binary DXF text is too long");
    text[length++] = char(byte);
  }
  text[length] = 0;
  group.textLength = u16(length);
  return 1;
}

template <typename Number>
void GiveText(DxfGroup& group, Number value) {
  char* text = Text();
  const std::to_chars_result result = std::to_chars(text, text + 64, value);
  *result.ptr = 0;
  group.textLength = u16(result.ptr - text);
}

i16 ReadBinaryGroup(Drawing* drawing, DxfGroup& group) {
  BufferedFile* file = drawing->file;
  i32 code = 0;
  if (drawing->version < kVersionAC1012 && !drawing->dxfScan.wideCodes) {
    code = BufferedFileGetByte(file);
    if (BufferedFileAtEnd(file)) return 0;
    if (code == 255) {
      u8 wide[2];
      if (!ReadBytes(drawing, wide, 2)) return Refuse(kErrDxfGroupCode, "a binary DXF group code is cut short");
      code = i16(u16(wide[0] | wide[1] << 8));
    }
  } else {
    u8 wide[2];
    const u32 read = u32(BufferedFileRead(wide, 1, 2, file));
    if (read == 0) return 0;
    if (read < 2) return Refuse(kErrDxfGroupCode, "a binary DXF group code is cut short");
    code = i16(u16(wide[0] | wide[1] << 8));
  }
  group.code = i16(code);
  group.kind = DxfGroupKind(group.code, true);
  ClearValues(group);
  u8 bytes[256];
  // Codes of R2000 and later whose binary values have a width of their own: a one-byte flag and
  // an eight-byte integer (kept as its low 32 bits).
  if ((code >= 290 && code <= 299) || (code >= 160 && code <= 169)) {
    const u32 width = code < 200 ? 8 : 1;
    if (!ReadBytes(drawing, bytes, width)) return Refuse(kErrDxfGroupCode, "a binary DXF value runs to the end of the file");
    if (width == 1) {
      group.kind = kDxfShort;
      group.shortValue = bytes[0];
      GiveText(group, group.shortValue);
    } else {
      group.kind = kDxfLong;
      group.longValue = i32(u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24);
      GiveText(group, group.longValue);
    }
    return 1;
  }
  switch (group.kind) {
    case kDxfDouble:
      if (!ReadBytes(drawing, bytes, 8)) break;
      group.doubleValue = CleanDouble(bytes);
      // An exponent of all ones is an infinity or a NaN.
      if ((bytes[7] & 0x7F) == 0x7F && bytes[6] >= 0xF0 && group.code < 1000) ++group.unreadableCount;
      GiveText(group, group.doubleValue);
      return 1;
    case kDxfShort:
      if (!ReadBytes(drawing, bytes, 2)) break;
      group.shortValue = i16(u16(bytes[0] | bytes[1] << 8));
      GiveText(group, group.shortValue);
      return 1;
    case kDxfLong:
      if (!ReadBytes(drawing, bytes, 4)) break;
      group.longValue = i32(u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24);
      GiveText(group, group.longValue);
      return 1;
    case kDxfHexChunk:
    case kDxfChunk: {
      u8 length = 0;
      if (!ReadBytes(drawing, &length, 1) || !ReadBytes(drawing, bytes, length)) break;
      group.binaryLength = length;
      if (group.kind == kDxfHexChunk) {
        FormatHandleBytes(bytes, length, Text());
        group.textLength = u16(2 * length);
      } else {
        std::memcpy(Text(), bytes, length);
        Text()[length] = 0;
        group.textLength = length;
      }
      return 1;
    }
    case kDxfHandle:
      if (!ReadZeroTerminated(drawing, group)) return 0;
      HexToHandle(Text(), &group.handleValue);
      return 1;
    case kDxfText:
      return ReadZeroTerminated(drawing, group);
  }
  return Refuse(kErrDxfGroupCode, "a binary DXF value runs to the end of the file");
}

}  // namespace

DxfValueKind DxfGroupKind(i16 code, bool binary) {
  if ((code >= 10 && code <= 59) || (code >= 140 && code <= 147) || (code >= 210 && code <= 239) ||
      (code >= 1010 && code <= 1059))
    return kDxfDouble;
  if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
      (code >= 1060 && code <= 1070))
    return kDxfShort;
  if ((code >= 90 && code <= 99) || code == 1071) return kDxfLong;
  if (code == 5 || code == 105 || (code >= 320 && code <= 369) || code == 1005) return kDxfHandle;
  if (binary) {
    // Codes of R2000 and later, typed only in binary files (ASCII ones read them as text).
    if ((code >= 420 && code <= 429) || (code >= 440 && code <= 459)) return kDxfLong;
    if ((code >= 370 && code <= 389) || (code >= 400 && code <= 409)) return kDxfShort;
    if (code >= 460 && code <= 469) return kDxfDouble;
    if (code >= 390 && code <= 399) return kDxfHandle;
    if (code >= 311 && code <= 319) return kDxfHexChunk;
  }
  if (binary && code == 310) return kDxfHexChunk;
  if (binary && code == 1004) return kDxfChunk;
  return kDxfText;
}

namespace {

// A line's end as the last byte of what was read, 0 for none.
bool IsLineEnd(u8 byte) { return byte == '\n' || byte == '\r'; }

// DxfReadLine, with the text kept only when asked; a line passed over leaves an empty text.
i16 ReadLine(Drawing* drawing, bool keep) {
  DxfGroup& group = gToolkitContext->group;
  char* line = Text();
  group.textLength = 0;
  line[0] = 0;
  u32 length = 0;
  u8 lineEnd = 0;
  if (keep) {
    const char* end = BufferedFileReadLine(line, kInputBufferSize, drawing->file);
    if (!end) return 0;
    length = u32(end - line);
    if (length > 0) lineEnd = IsLineEnd(u8(line[length - 1])) ? u8(line[length - 1]) : 0;
  } else {
    const i32 skipped = BufferedFileSkipLine(kInputBufferSize, drawing->file, &lineEnd);
    if (skipped < 0) return 0;
    length = u32(skipped);
  }
  if (length == 0) return 0;  // nothing was left to read
  if (lineEnd) --length;
  if (!lineEnd && !BufferedFileAtEnd(drawing->file)) {
    // Longer than the buffer: the rest of the line is passed over.
    for (;;) {
      const i32 rest = BufferedFileSkipLine(kInputBufferSize, drawing->file, &lineEnd);
      if (rest < 0 || lineEnd) break;
    }
    length = kInputBufferSize;
  }
  if (length > kDxfMaxTextLength) {
    line[0] = 0;
    return Refuse(kErrDxfLineTooLong, "a DXF line is longer than 2050 characters");
  }
  if (!keep) return 1;
  u32 cut = 0;
  while (cut < length && (u8(line[cut]) >= 0x20 || line[cut] == '\t')) ++cut;
  line[cut] = 0;
  group.textLength = u16(cut);
  return 1;
}

}  // namespace

i16 DxfReadLine(Drawing* drawing) { return ReadLine(drawing, true); }

namespace {

// The last group 0 read from an ASCII file, so that reading it again after DxfPutBack costs a
// copy: the entity reader puts back the group 0 that ends every entity and reads it again first.
struct LastGroupZero {
  u32 file = 0;  // the BufferedFile's serial; 0 for none
  u32 start = 0, end = 0;
  bool full = false;
  bool armed = false;  // put back: the next read at start may take it
  DxfGroup group{};
  char text[64] = {};
};
LastGroupZero gLastZero;

void NoteGroupZero(const Drawing* drawing, const DxfGroup& group, u32 start, bool full) {
  if (group.code != 0 || group.textLength >= sizeof gLastZero.text) {
    gLastZero.file = 0;
    return;
  }
  gLastZero.file = drawing->file->serial;
  gLastZero.start = start;
  gLastZero.end = BufferedFileTell(drawing->file);
  gLastZero.full = full;
  gLastZero.group = group;
  std::memcpy(gLastZero.text, Text(), group.textLength + 1u);
}

bool TakeGroupZeroAgain(Drawing* drawing, DxfGroup& group, bool full) {
  gLastZero.armed = false;
  if (gLastZero.file != drawing->file->serial || gLastZero.full != full ||
      BufferedFileTell(drawing->file) != gLastZero.start)
    return false;
  group = gLastZero.group;
  std::memcpy(Text(), gLastZero.text, gLastZero.group.textLength + 1u);
  BufferedFileSeek(drawing->file, i32(gLastZero.end), 0);
  return true;
}

i16 ReadGroup(Drawing* drawing, bool full) {
  DxfGroup& group = gToolkitContext->group;
  group.refused = 0;
  // A drawing without an input file reads as one that has ended.
  if (!drawing->file) return 0;
  if (drawing->fileKind == kFileKindBinaryDxf) {
    for (;;) {
      if (!ReadBinaryGroup(drawing, group)) return 0;
      if (group.code != 999) return 1;
    }
  }
  if (gLastZero.armed && TakeGroupZeroAgain(drawing, group, full)) return 1;
  const u32 start = BufferedFileTell(drawing->file);
  for (;;) {
    if (!ReadAsciiGroup(drawing, group, full)) return 0;
    if (group.code != 999) break;
  }
  if (group.code == 0) NoteGroupZero(drawing, group, start, full);
  return 1;
}

}  // namespace

i16 DxfReadGroup(Drawing* drawing) { return ReadGroup(drawing, true); }

i16 DxfSkimGroup(Drawing* drawing) { return ReadGroup(drawing, false); }

i16 DxfSkimGroups(Drawing* drawing, u32 limit, u32* count, u32* mark, const char* const* stops) {
  DxfGroup& group = gToolkitContext->group;
  *count = 0;
  while (*count < limit) {
    if (drawing->file && drawing->fileKind == kFileKindAsciiDxf) {
      // The groups that lie whole in the page, in one run; a comment is left to DxfSkimGroup,
      // whose mark lies before it.
      u32 available = 0;
      const u8* p = BufferedFilePeek(drawing->file, &available);
      const u32 start = BufferedFileTell(drawing->file);
      u32 at = 0;
      bool stopped = false;
      if (available) {
        u32 groups = 0, last = 0;
        at = SkimInPage(p, available, limit - *count, stops, &groups, &last, &stopped);
        if (groups) {
          // The last group read again alone leaves the group as the reading one by one would.
          GroupInPage(p + last, available - last, group, false);
          *mark = start + last;
          *count += groups;
        }
      }
      while (!stopped && *count < limit && at < available) {
        const u32 used = GroupInPage(p + at, available - at, group, false);
        if (used == 0 || group.code == 999) break;
        *mark = start + at;
        at += used;
        ++*count;
        stopped = group.code == 0 && IsStop(reinterpret_cast<const u8*>(Text()), group.textLength, stops);
      }
      if (at) BufferedFileConsume(drawing->file, at);
      group.refused = 0;
      if (stopped || *count == limit) return 1;
    }
    *mark = drawing->file ? DxfMark(drawing) : 0;
    if (!DxfSkimGroup(drawing)) return 0;
    ++*count;
    if (group.code == 0 && IsStop(reinterpret_cast<const u8*>(Text()), group.textLength, stops)) return 1;
  }
  return 1;
}

const char* DxfGroupText() { return Text(); }

i32 DxfGroupInteger() {
  const DxfGroup& group = gToolkitContext->group;
  switch (group.kind) {
    case kDxfShort: return group.shortValue;
    case kDxfLong: return group.longValue;
    case kDxfDouble: return i32(u32(Truncated(group.doubleValue)));
    default: return i32(u32(ParseInteger(Text(), Text() + group.textLength)));
  }
}

double DxfGroupReal() {
  const DxfGroup& group = gToolkitContext->group;
  switch (group.kind) {
    case kDxfShort: return group.shortValue;
    case kDxfLong: return group.longValue;
    case kDxfDouble: return group.doubleValue;
    default: {
      double value = 0.0;
      ParseReal(Text(), Text() + group.textLength, &value);
      return value;
    }
  }
}

bool DxfGroupIs(i16 code, const char* text) { return gToolkitContext->group.code == code && std::strcmp(Text(), text) == 0; }

u32 DxfMark(const Drawing* drawing) { return BufferedFileTell(drawing->file); }

void DxfPutBack(Drawing* drawing, u32 mark) {
  gLastZero.armed = gLastZero.file != 0 && gLastZero.file == drawing->file->serial && mark == gLastZero.start &&
                    BufferedFileTell(drawing->file) == gLastZero.end;
  BufferedFileSeek(drawing->file, i32(mark), 0);
}

// ---- Records ----

namespace {

// Copies the current text into a field of `size` bytes, cut to fit.
void CopyText(char* field, u16 size) {
  if (size == 0) return;
  const std::size_t length = std::strlen(Text());
  const std::size_t n = length < size - 1u ? length : size - 1u;
  std::memcpy(field, Text(), n);
  field[n] = 0;
}

i16 StoreDashGroup(i16 code, LinetypeRecord* record, const GroupDescriptor& row) {
  ToolkitContext& context = *gToolkitContext;
  if (code == 49) {
    if (context.dashIndex < kLinetypeDashes) ++context.dashIndex;
  }
  if (context.dashIndex >= kLinetypeDashes) return 0;
  LinetypeDash& dash = record->dashes[context.dashIndex < 0 ? 0 : context.dashIndex];
  if (code == 9) {
    const u16 fill = context.dashTextFill;
    if (fill >= kLinetypeTextAreaSize) return 0;
    CopyText(record->textArea + fill, u16(kLinetypeTextAreaSize - fill));
    dash.textOffset = i16(fill);
    context.dashTextFill = u16(fill + std::strlen(record->textArea + fill) + 1);
    return 1;
  }
  u8* field = reinterpret_cast<u8*>(&dash) + (row.offset - offsetof(LinetypeRecord, dashes));
  switch (row.kind) {
    case kValueShort: {
      const i16 value = i16(DxfGroupInteger());
      std::memcpy(field, &value, sizeof value);
      return 1;
    }
    case kValueDouble:
    case kValueAngle: {
      const double value = DxfGroupReal() * (row.kind == kValueAngle ? kDegreesToRadians : 1.0);
      std::memcpy(field, &value, sizeof value);
      return 1;
    }
    case kValueHandle:
      std::memcpy(field, &context.group.handleValue, sizeof(Handle));
      return 1;
    default:
      return 0;
  }
}

}  // namespace

i16 DxfStoreGroupValue(i16 kind, i16 code, void* record) {
  const GroupDescriptor* row = FindGroupDescriptor(kind, code);
  if (!row) return 0;
  if (kind == kTableLinetype && IsLinetypeDashCode(code))
    return StoreDashGroup(code, static_cast<LinetypeRecord*>(record), *row);
  u8* field = static_cast<u8*>(record) + row->offset;
  switch (row->kind) {
    case kValueByte:
      *field = u8(DxfGroupInteger());
      return 1;
    case kValueShort: {
      const i16 value = i16(DxfGroupInteger());
      std::memcpy(field + 2 * row->element, &value, sizeof value);
      return 1;
    }
    case kValueLong: {
      const i32 value = DxfGroupInteger();
      std::memcpy(field, &value, sizeof value);
      return 1;
    }
    case kValueDouble:
    case kValueAngle: {
      const double value = DxfGroupReal() * (row->kind == kValueAngle ? kDegreesToRadians : 1.0);
      std::memcpy(field + 8 * row->element, &value, sizeof value);
      return 1;
    }
    case kValueText:
    case kValueUpperText:
      CopyText(reinterpret_cast<char*>(field), row->size);
      if (row->kind == kValueUpperText) UpperCaseName(reinterpret_cast<char*>(field));
      return 1;
    case kValueHandle:
      std::memcpy(field, &gToolkitContext->group.handleValue, sizeof(Handle));
      return 1;
    default:
      return 0;  // a name reference: the loader finds the record by its name
  }
}

void DxfClearXData() { gToolkitContext->xdataLength = 0; }

namespace {

// The y and z of an extended-data point: the next group when it has the code, else nothing read.
double FollowingCoordinate(Drawing* drawing, i16 code) {
  const u32 mark = DxfMark(drawing);
  if (DxfReadGroup(drawing) && gToolkitContext->group.code == code) return gToolkitContext->group.doubleValue;
  DxfPutBack(drawing, mark);
  return 0.0;
}

}  // namespace

i16 DxfReadXDataGroup(Drawing* drawing) {
  ToolkitContext& context = *gToolkitContext;
  const DxfGroup& group = context.group;
  const i16 code = group.code;
  u8 item[2 + 255];
  u32 size = 1;
  item[0] = u8(code - 1000);
  auto put = [&](const void* value, u32 count) {
    std::memcpy(item + size, value, count);
    size += count;
  };
  switch (code) {
    case 1000:
    case 1001:
    case 1003: {
      const u8 length = u8(group.textLength < 255 ? group.textLength : 255);
      put(&length, 1);
      put(Text(), length);
      break;
    }
    case 1002:
      item[size++] = Text()[0] == '{' ? 0 : 1;
      break;
    case 1004: {
      u8 bytes[255];
      u16 count = 0;
      if (group.kind == kDxfChunk) {
        count = group.binaryLength;
        std::memcpy(bytes, Text(), count);
      } else {
        HexToBytes(SkipBlanks(Text(), Text() + group.textLength), bytes, &count, sizeof bytes);
      }
      const u8 length = u8(count);
      put(&length, 1);
      put(bytes, length);
      break;
    }
    case 1005:
      put(group.handleValue.bytes, 8);
      break;
    case 1010:
    case 1011:
    case 1012:
    case 1013: {
      const double x = group.doubleValue;
      const double y = FollowingCoordinate(drawing, i16(code + 10));
      const double z = FollowingCoordinate(drawing, i16(code + 20));
      put(&x, 8);
      put(&y, 8);
      put(&z, 8);
      break;
    }
    case 1040:
    case 1041:
    case 1042:
      put(&group.doubleValue, 8);
      break;
    case 1070:
      put(&group.shortValue, 2);
      break;
    case 1071:
      put(&group.longValue, 4);
      break;
    default:
      return 0;
  }
  if (u32(context.xdataLength) + size > kObjectBufferSize) return 0;
  std::memcpy(context.readObjectBuffer + context.xdataLength, item, size);
  context.xdataLength = u16(context.xdataLength + size);
  return 1;
}

namespace {

// The handles of a "{ACAD_REACTORS" list up to its closing group 102 (or a group 0, put back).
i16 ReadReactorList(Drawing* drawing, i32* count, TempStream** reactors) {
  if (!*reactors && !(*reactors = TempStreamNew())) return 0;
  HeldStream stream{TempStreamOpenAppend(*reactors)};
  if (!stream) return 0;
  i16 result = 1;
  for (;;) {
    const u32 mark = DxfMark(drawing);
    if (!DxfReadGroup(drawing)) {
      result = gToolkitContext->group.refused ? 0 : Fail(kErrDxfNoEof, "the file ends inside a reactor list");
      break;
    }
    const DxfGroup& group = gToolkitContext->group;
    if (group.code == 102) break;
    if (group.code == 0) {
      DxfPutBack(drawing, mark);
      break;
    }
    if (group.kind != kDxfHandle) continue;
    if (!TempStreamWriteHandle(stream.get(), group.handleValue)) {
      result = 0;
      break;
    }
    ++*count;
  }
  return TempStreamCloseAppend(stream.release()) ? result : 0;
}

}  // namespace

i16 DxfReadTableRecord(Drawing* drawing, i16 kind, void* record, u8* hasXData, i32* reactorCount,
                       TempStream** reactors) {
  ToolkitContext& context = *gToolkitContext;
  const char* name = TableKindName(kind);
  if (!name || !DxfGroupIs(0, name)) return 0;
  if (kind == kTableLinetype) {
    context.dashIndex = -1;
    context.dashTextFill = drawing->version == kVersionAC1012 ? 1 : 0;
  }
  if (kind == kTableLayer) context.layerLinetypeName[0] = 0;
  for (;;) {
    const u32 mark = DxfMark(drawing);
    if (!DxfReadGroup(drawing))
      return context.group.refused ? 0 : Fail(kErrDxfNoEof, "the file ends inside a table record");
    const i16 code = context.group.code;
    if (code == 0) {
      DxfPutBack(drawing, mark);
      break;
    }
    if (code == 102 && std::strcmp(Text(), "{ACAD_REACTORS") == 0) {
      if (!ReadReactorList(drawing, reactorCount, reactors)) return 0;
      continue;
    }
    if (kind == kTableMlineStyle && code == 49) break;
    if (kind == kTableLayer && code == 6) CopyText(context.layerLinetypeName, sizeof context.layerLinetypeName);
    if (code >= 1000) {
      if (DxfReadXDataGroup(drawing)) *hasXData = 1;
      continue;
    }
    DxfStoreGroupValue(kind, code, record);
  }
  if (kind == kTableLinetype) {
    // The record holds fifteen dashes, whatever the file announces.
    i16& count = static_cast<LinetypeRecord*>(record)->dashCount;
    count = count < 0 ? i16(0) : count > kLinetypeDashes ? i16(kLinetypeDashes) : count;
  }
  return 1;
}

}  // namespace toolkit
