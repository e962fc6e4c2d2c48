// How a DXF group looks in the file. ASCII DXF: the code right-aligned in three columns on one
// line, the value on the next, every line ended by CR LF on every host, numbers formatted one
// fixed way whatever the locale. Binary DXF: the code as one byte (255 and two bytes for a code
// above 254) before AC1012, two bytes from AC1012, then the value little-endian. The write
// context (OutputFile.h) gives the file kind (1 ASCII, 2 binary), the output version and the
// stream; the number formats are the context's (ToolkitContext::dxf), set by
// DxfBuildNumberFormats.
//
// Every operation answers 1, or 0 when a write failed: a text write leaves no error number, a
// binary one has set kErrOutputWriteFailed and asked the error callback (WriteBytes). Callers
// stop at the first 0.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// The version the entity being written is written for; each entity sets it (the point writers
// that depend on the version read it). One save at a time.
extern i16 gDxfEntityVersion;

// Stores the negative-zero flag, the precision p (0 to 16; others are refused with 0) and the
// Z flag, builds the short, fixed and exponent formats and the zero threshold 0.5 x 0.1^p and
// scale 10^p, each reached by repeated multiplication.
i16 DxfBuildNumberFormats(i16 negativeZero, i16 precision, i16 zFlag);

// The text of a real as DxfWriteRealGroup writes it in ASCII DXF (without its line end) into
// text, which holds at least kDxfRealTextSize bytes; its length.
inline constexpr int kDxfRealTextSize = 48;
int DxfFormatReal(double value, char* text);
// The same at 16 decimals with no zero threshold (DxfWritePreciseRealGroup).
int DxfFormatPreciseReal(double value, char* text);

// Binary DXF only: the code alone (the text forms write their code themselves).
i16 DxfWriteGroupCode(Drawing* context, i16 code);
// The text as it stands (a text of any length is written whole).
i16 DxfWriteStringGroup(Drawing* context, i16 code, const char* text);
// A byte below 32 as "^" and the byte + 64; "^" as "^ " unless it is the second byte of a
// double-byte character (odd position after a byte with its high bit set).
i16 DxfWriteEscapedStringGroup(Drawing* context, i16 code, const char* text);
// ASCII: right-aligned in p columns.
i16 DxfWriteShortGroup(Drawing* context, i16 code, i16 value);
// ASCII: right-aligned in 9 columns.
i16 DxfWriteLongGroup(Drawing* context, i16 code, i32 value);
// ASCII: the character; binary: the character sign-extended to 16 bits.
i16 DxfWriteCharGroup(Drawing* context, i16 code, char value);
// At precision p: zero within the threshold, fixed form below 1e16 with trailing zeros trimmed
// to one decimal, exponent form above. Binary: the 8 bytes of the double.
i16 DxfWriteRealGroup(Drawing* context, i16 code, const double* value);
i16 DxfWritePreciseRealGroup(Drawing* context, i16 code, const double* value);
// Radians in, degrees out (through DxfWriteRealGroup).
i16 DxfWriteAngleGroup(Drawing* context, i16 code, const double* radians);
// Upper-case hexadecimal without leading zeros.
i16 DxfWriteHandleGroup(Drawing* context, i16 code, const Handle* handle);
// Binary DXF: the code, a length byte and the bytes; ASCII: two upper-case hexadecimal digits a
// byte as a string group. More than kDxfChunkMax bytes are refused with 0.
inline constexpr u16 kDxfChunkMax = 255;
i16 DxfWriteChunkGroup(Drawing* context, i16 code, const u8* bytes, u16 count);

// Points: x at code c, y at c + 10, z at c + 20.
// z when the entity version is AC1006 or later and (the Z flag is set or z is not 0).
i16 DxfWritePoint(Drawing* context, const double* point, i16 code);
i16 DxfWritePoint2(Drawing* context, i16 code, const double* point);
i16 DxfWritePoint3(Drawing* context, i16 code, const double* point);
// z when it is not 0 or the entity version is AC1006 or later.
i16 DxfWritePointOldZ(Drawing* context, i16 code, const double* point);
// z when dimensions is above 2.
i16 DxfWritePointDims(Drawing* context, const double* point, i16 code, i16 dimensions);
i16 DxfWritePrecisePoint3(Drawing* context, i16 code, const double* point);
i16 DxfWritePrecisePoint2(Drawing* context, i16 code, const double* point);

// Short forms of the group writers above for the section and record writers, taking values.
inline i16 DxfText(Drawing* context, i16 code, const char* text) { return DxfWriteStringGroup(context, code, text); }
inline i16 DxfShort(Drawing* context, i16 code, i16 value) { return DxfWriteShortGroup(context, code, value); }
inline i16 DxfLong(Drawing* context, i16 code, i32 value) { return DxfWriteLongGroup(context, code, value); }
inline i16 DxfReal(Drawing* context, i16 code, double value) { return DxfWriteRealGroup(context, code, &value); }
inline i16 DxfPrecise(Drawing* context, i16 code, double value) {
  return DxfWritePreciseRealGroup(context, code, &value);
}
inline i16 DxfAngle(Drawing* context, i16 code, double radians) { return DxfWriteAngleGroup(context, code, &radians); }
inline i16 DxfSubclass(Drawing* context, const char* marker) { return DxfWriteStringGroup(context, 100, marker); }
// Whether a real or an angle is above the thresholds below which the writers count it as zero.
bool DxfAboveZero(double value);
bool DxfAngleAboveZero(double radians);

}  // namespace toolkit
