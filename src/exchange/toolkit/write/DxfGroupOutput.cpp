/*
 * Writes single DXF groups, a code and its value, to the stream of the write context. The typed
 * writers branch on the context's file kind: binary output sends the code through WriteCodeBinary
 * and the value as raw bytes, while text output formats both lines in a stack buffer and hands
 * them to PutText. Text numbers depend on the settings in gToolkitContext->dxf, so
 * DxfBuildNumberFormats has to succeed before the first number goes out. The point writers are
 * built from the real writers, and two of them also consult gDxfEntityVersion, which must be set
 * before they are called.
 */
#include "DxfGroupOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfFormat.h"
#include "OutputFile.h"
#include "ToolkitContext.h"
#include "ToolkitFile.h"

namespace toolkit {

// Decides only whether a point gets its z. The width of a binary group code follows
// context->outputVersion instead, so changing this value does not affect how codes are encoded.
i16 gDxfEntityVersion = 0;

namespace {

inline constexpr int kPreciseDigits = 16;
// A code line and a number line: 4 digits, a sign and CR LF, then the longest number.
inline constexpr int kGroupTextSize = 16 + kDxfRealTextSize;

bool Binary(const Drawing* context) { return context->fileKind == kFileKindBinaryDxf; }

// Text output: one write of the bytes; a failed or closed stream answers 0 (no error number).
i16 PutText(Drawing* context, const char* text, std::size_t length) {
  if (context->outputClosed || !context->output) return 0;
  if (length == 0) return 1;
  // One save writes its stream from one thread: the stream's lock buys nothing per group.
  return fwrite_unlocked(text, 1, length, context->output) == length ? 1 : 0;
}

// The code line: "%3d" and CR LF.
int FormatCode(i16 code, char* text) {
  // Code 5 becomes "  5" and code 70 " 70"; a code of three or more characters gets no padding and
  // is never cut, so 1000 takes a four-character line.
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, int(code));
  const int length = int(result.ptr - digits);
  int at = 0;
  for (int pad = 3 - length; pad > 0; --pad) text[at++] = ' ';
  std::memcpy(text + at, digits, std::size_t(length));
  at += length;
  text[at++] = '\r';
  text[at++] = '\n';
  return at;
}

// An integer right-aligned in width columns, then CR LF.
int FormatAligned(long value, int width, char* text) {
  // The width is a minimum: 70 in 6 columns gets four spaces before it, and a number longer than
  // the width is written whole.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const int length = int(result.ptr - digits);
  int at = 0;
  for (int pad = width - length; pad > 0; --pad) text[at++] = ' ';
  std::memcpy(text + at, digits, std::size_t(length));
  at += length;
  text[at++] = '\r';
  text[at++] = '\n';
  return at;
}

// Writes the code line and a value line already formatted (without its line end) in one go.
i16 PutCodeAndLine(Drawing* context, i16 code, const char* value, int length) {
  // The longest code line (8 bytes), the longest real (47) and the line end (2) make 57 bytes,
  // within the 64 of the buffer.
  char text[kGroupTextSize];
  int at = FormatCode(code, text);
  std::memcpy(text + at, value, std::size_t(length));
  at += length;
  text[at++] = '\r';
  text[at++] = '\n';
  return PutText(context, text, std::size_t(at));
}

// Removes at most `most` trailing zeros, never the digit right after the point.
int TrimZeros(const char* text, int length, int most) {
  // "2.5000" with most 3 becomes "2.5", and "2.0000" stops at "2.0". Without a point, as at
  // precision 0, nothing is cut, since the zeros of "100" are part of the number.
  const char* point = static_cast<const char*>(std::memchr(text, '.', std::size_t(length)));
  if (!point) return length;
  const int firstDecimal = int(point - text) + 1;
  while (most > 0 && length > firstDecimal + 1 && text[length - 1] == '0') {
    --length;
    --most;
  }
  return length;
}

// The exponent form at `digits` decimals: "1.000000E+16", three exponent digits cut to two
// where the first is 0 (the host may give either).
int FormatExponent(double value, int digits, char* text) {
  const auto result = std::to_chars(text, text + kDxfRealTextSize - 1, value, std::chars_format::scientific, digits);
  int length = int(result.ptr - text);
  char* e = static_cast<char*>(std::memchr(text, 'e', std::size_t(length)));
  if (!e) return length;
  *e = 'E';
  char* first = e + 2;  // past the sign
  // Only an exponent of at least three digits is shortened: "+016" becomes "+16", while "+100"
  // keeps its three digits.
  if (first < text + length && *first == '0' && first + 2 < text + length) {
    std::memmove(first, first + 1, std::size_t(text + length - first - 1));
    --length;
  }
  return length;
}

// Zero and denormals (no exponent bits), infinities and NaN (which no reader takes) read +0.0.
double Cleaned(double value) {
  // Negative zero equals 0.0, so it loses its sign here as well.
  if (value == 0.0 || !std::isfinite(value) || std::fpclassify(value) == FP_SUBNORMAL) return 0.0;
  return value;
}

// From AC1012 a code takes two bytes. Before that code 70 is the single byte 70, while 1000 is
// written as 255, 0xE8, 0x03. Code 255 itself needs the long form because that byte is the escape
// mark.
i16 WriteCodeBinary(Drawing* context, i16 code) {
  if (context->outputVersion >= kVersionAC1012) return WriteShort(context, u16(code));
  if (code >= 0 && code < 255) {
    const u8 byte = u8(code);
    return WriteBytes(&byte, 1, context);
  }
  const u8 escape = 255;
  if (!WriteBytes(&escape, 1, context)) return 0;
  return WriteShort(context, u16(code));
}

}  // namespace

// A refused precision returns before anything is stored, so the earlier settings stay in force.
i16 DxfBuildNumberFormats(i16 negativeZero, i16 precision, i16 zFlag) {
  if (precision < 0 || precision > kDxfMaxPrecision) return 0;
  DxfNumberSettings& dxf = gToolkitContext->dxf;
  dxf.mode = negativeZero;
  dxf.digits = precision;
  dxf.pointZ = zFlag;
  // Precision 6 gives "%6d", "%.6f" and "%.6lE", the first and last with CR LF attached.
  std::snprintf(dxf.integerFormat, sizeof dxf.integerFormat, "%%%-d%s", int(precision), "d\r\n");
  std::snprintf(dxf.realFormat, sizeof dxf.realFormat, "%%.%-df", int(precision));
  std::snprintf(dxf.exponentFormat, sizeof dxf.exponentFormat, "%%.%-d%s", int(precision), "lE\r\n");
  // Repeated multiplication, as the threshold has always been reached: not the nearest double
  // to the decimal literal.
  double threshold = 0.5;
  double scale = 1.0;
  // Precision 4 ends with a threshold of about 0.00005, half a unit of the last decimal written,
  // and a scale of 10000.
  for (int i = 0; i < precision; ++i) {
    threshold *= 0.1;
    scale *= 10.0;
  }
  dxf.realRounding = threshold;
  dxf.scale = scale;
  return 1;
}

// The returned length leaves out the terminating zero, which is stored as well.
int DxfFormatReal(double value, char* text) {
  const DxfNumberSettings& dxf = gToolkitContext->dxf;
  value = Cleaned(value);
  const double magnitude = std::fabs(value);
  if (magnitude <= dxf.realRounding) {
    // "-0.0" stands for a negative value too small for the precision: with the flag set and
    // precision 4, -0.00001 gives "-0.0". A true negative zero has already been turned into +0.0
    // by Cleaned.
    const bool negative = dxf.mode && value < 0.0;
    std::memcpy(text, negative ? "-0.0" : "0.0", negative ? 5 : 4);
    return negative ? 4 : 3;
  }
  if (magnitude < kDxfExponentFrom) {
    // Below 1e16 the longest text is a sign, 16 digits, the point and 16 decimals, 34 characters,
    // so the conversion cannot run out of room.
    const auto result = std::to_chars(text, text + kDxfRealTextSize - 1, value, std::chars_format::fixed, dxf.digits);
    const int length = TrimZeros(text, int(result.ptr - text), dxf.digits - 1);
    text[length] = 0;
    return length;
  }
  const int length = FormatExponent(value, dxf.digits, text);
  text[length] = 0;
  return length;
}

// With no threshold small values survive: 1e-10 gives "0.0000000001", where DxfFormatReal at
// precision 6 gives "0.0". The negative-zero flag is not consulted either, so -1e-17 rounds to
// "-0.0" whatever the flag says.
int DxfFormatPreciseReal(double value, char* text) {
  value = Cleaned(value);
  if (std::fabs(value) < kDxfExponentFrom) {
    const auto result =
        std::to_chars(text, text + kDxfRealTextSize - 1, value, std::chars_format::fixed, kPreciseDigits);
    const int length = TrimZeros(text, int(result.ptr - text), kPreciseDigits - 1);
    text[length] = 0;
    return length;
  }
  // The exponent form takes the context's precision, not the 16 decimals used below 1e16.
  const int length = FormatExponent(value, gToolkitContext->dxf.digits, text);
  text[length] = 0;
  return length;
}

bool DxfAboveZero(double value) { return std::fabs(value) >= gToolkitContext->dxf.realRounding; }

// Compares with a threshold of its own, in radians, which DxfBuildNumberFormats does not set.
bool DxfAngleAboveZero(double radians) { return std::fabs(radians) >= gToolkitContext->dxf.angleRounding; }

i16 DxfWriteGroupCode(Drawing* context, i16 code) { return WriteCodeBinary(context, code); }

i16 DxfWriteStringGroup(Drawing* context, i16 code, const char* text) {
  const std::size_t length = std::strlen(text);
  if (Binary(context)) {
    if (!WriteCodeBinary(context, code)) return 0;
    // The text and its terminating zero; a text longer than one write takes several.
    std::size_t at = 0;
    // WriteBytes takes a 16-bit count, hence the pieces: a text of 70000 bytes plus its zero goes
    // out as 65535 and then 4466 bytes.
    while (length + 1 - at > 0xFFFF) {
      if (!WriteBytes(text + at, 0xFFFF, context)) return 0;
      at += 0xFFFF;
    }
    return WriteBytes(text + at, u16(length + 1 - at), context);
  }
  // Eight bytes hold the longest code line, "-32768" with CR LF. An empty text still produces its
  // own blank value line, which keeps codes and values paired.
  char head[8];
  const int headLength = FormatCode(code, head);
  return PutText(context, head, std::size_t(headLength)) && PutText(context, text, length) &&
         PutText(context, kDxfLineEnd, 2);
}

i16 DxfWriteEscapedStringGroup(Drawing* context, i16 code, const char* text) {
  // Escaping at most doubles the text; it is written in pieces of a fixed buffer.
  char piece[512];
  int used = 0;
  auto flush = [&]() -> i16 {
    const i16 done =
        Binary(context) ? WriteBytes(piece, u16(used), context) : PutText(context, piece, std::size_t(used));
    used = 0;
    return done;
  };
  if (Binary(context)) {
    if (!WriteCodeBinary(context, code)) return 0;
  } else {
    // In text output the code line shares the first piece with the value; in binary the code has
    // already gone out while the buffer was empty, so the order holds.
    used = FormatCode(code, piece);
  }
  for (int i = 0; text[i]; ++i) {
    // A step adds at most two bytes and the ending two more, so starting a step with no more than
    // 508 used keeps within the 512 bytes.
    if (used > int(sizeof piece) - 4 && !flush()) return 0;
    const u8 byte = u8(text[i]);
    if (byte < 32) {
      // A line feed (10) becomes "^J", so a control character cannot break the text's value line.
      piece[used++] = '^';
      piece[used++] = char(byte + 64);
    } else if (byte == '^' && !(i % 2 == 1 && (u8(text[i - 1]) & 0x80))) {
      // "A^B" becomes "A^ B"; the space tells a real caret from the start of an escape.
      piece[used++] = '^';
      piece[used++] = ' ';
    } else {
      piece[used++] = char(byte);
    }
  }
  if (Binary(context)) {
    piece[used++] = 0;
  } else {
    piece[used++] = '\r';
    piece[used++] = '\n';
  }
  return flush();
}

// The column width is the precision of the reals, so at precision 6 the value 1 gets five spaces
// before it.
i16 DxfWriteShortGroup(Drawing* context, i16 code, i16 value) {
  if (Binary(context)) return WriteCodeBinary(context, code) && WriteShort(context, u16(value));
  char text[kGroupTextSize];
  int at = FormatCode(code, text);
  at += FormatAligned(value, gToolkitContext->dxf.digits, text + at);
  return PutText(context, text, std::size_t(at));
}

i16 DxfWriteLongGroup(Drawing* context, i16 code, i32 value) {
  if (Binary(context)) return WriteCodeBinary(context, code) && WriteLong(context, u32(value));
  char text[kGroupTextSize];
  int at = FormatCode(code, text);
  at += FormatAligned(value, 9, text + at);
  return PutText(context, text, std::size_t(at));
}

i16 DxfWriteCharGroup(Drawing* context, i16 code, char value) {
  if (Binary(context))
    return WriteCodeBinary(context, code) && WriteShort(context, u16(i16(static_cast<signed char>(value))));
  return PutCodeAndLine(context, code, &value, 1);
}

// Binary output stores the double as given: cleaning, threshold and precision shape only the text
// form.
i16 DxfWriteRealGroup(Drawing* context, i16 code, const double* value) {
  if (Binary(context)) return WriteCodeBinary(context, code) && WriteDouble(context, *value);
  char text[kDxfRealTextSize];
  const int length = DxfFormatReal(*value, text);
  return PutCodeAndLine(context, code, text, length);
}

i16 DxfWritePreciseRealGroup(Drawing* context, i16 code, const double* value) {
  if (Binary(context)) return WriteCodeBinary(context, code) && WriteDouble(context, *value);
  char text[kDxfRealTextSize];
  const int length = DxfFormatPreciseReal(*value, text);
  return PutCodeAndLine(context, code, text, length);
}

// Converting comes first, so threshold and precision apply to the degrees: at precision 6 a
// quarter turn reads 90.0.
i16 DxfWriteAngleGroup(Drawing* context, i16 code, const double* radians) {
  const double degrees = *radians * kDegreesPerRadian;
  return DxfWriteRealGroup(context, code, &degrees);
}

// A handle is hexadecimal text in binary files too.
i16 DxfWriteHandleGroup(Drawing* context, i16 code, const Handle* handle) {
  char text[kHandleTextSize];
  HandleToHex(*handle, text);
  return DxfWriteStringGroup(context, code, text);
}

i16 DxfWriteChunkGroup(Drawing* context, i16 code, const u8* bytes, u16 count) {
  // The limit comes from the binary form, whose length must fit one byte; it also bounds the
  // hexadecimal buffer at 510 digits and a zero.
  if (count > kDxfChunkMax) return 0;
  if (Binary(context)) {
    const u8 length = u8(count);
    return WriteCodeBinary(context, code) && WriteBytes(&length, 1, context) && WriteBytes(bytes, count, context);
  }
  char hex[2 * kDxfChunkMax + 1];
  FormatHandleBytes(bytes, count, hex);
  return DxfWriteStringGroup(context, code, hex);
}

i16 DxfWritePoint(Drawing* context, const double* point, i16 code) {
  if (!DxfWriteRealGroup(context, code, &point[0]) || !DxfWriteRealGroup(context, i16(code + 10), &point[1])) return 0;
  // Before AC1006 z is dropped even when it is not 0. From AC1006 a zero z is written only with
  // the Z flag set.
  if (gDxfEntityVersion >= kVersionAC1006 && (gToolkitContext->dxf.pointZ || point[2] != 0.0))
    return DxfWriteRealGroup(context, i16(code + 20), &point[2]);
  return 1;
}

i16 DxfWritePoint2(Drawing* context, i16 code, const double* point) {
  return DxfWriteRealGroup(context, code, &point[0]) && DxfWriteRealGroup(context, i16(code + 10), &point[1]);
}

i16 DxfWritePoint3(Drawing* context, i16 code, const double* point) {
  return DxfWritePoint2(context, code, point) && DxfWriteRealGroup(context, i16(code + 20), &point[2]);
}

// Differs from DxfWritePoint on both sides of AC1006: a z that is not 0 is kept for older
// versions, and from AC1006 z is written even when 0, whatever the Z flag.
i16 DxfWritePointOldZ(Drawing* context, i16 code, const double* point) {
  if (!DxfWritePoint2(context, code, point)) return 0;
  if (point[2] != 0.0 || gDxfEntityVersion >= kVersionAC1006)
    return DxfWriteRealGroup(context, i16(code + 20), &point[2]);
  return 1;
}

i16 DxfWritePointDims(Drawing* context, const double* point, i16 code, i16 dimensions) {
  return dimensions > 2 ? DxfWritePoint3(context, code, point) : DxfWritePoint2(context, code, point);
}

// For points and directions whose small components must not be rounded to zero by the precision
// chosen for the file.
i16 DxfWritePrecisePoint3(Drawing* context, i16 code, const double* point) {
  return DxfWritePrecisePoint2(context, code, point) && DxfWritePreciseRealGroup(context, i16(code + 20), &point[2]);
}

i16 DxfWritePrecisePoint2(Drawing* context, i16 code, const double* point) {
  return DxfWritePreciseRealGroup(context, code, &point[0]) &&
         DxfWritePreciseRealGroup(context, i16(code + 10), &point[1]);
}

}  // namespace toolkit
