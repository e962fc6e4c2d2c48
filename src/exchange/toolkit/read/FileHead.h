// What the first bytes of a drawing file say: DWG or DXF (ASCII or binary), its version, whether
// a DXF file has sections at all; and, once its header is read, whether entities without a Handle
// are given one.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// How much of a file's start is looked at.
inline constexpr u32 kFileHeadSize = 2000;
// What a binary DXF file begins with.
inline constexpr char kBinaryDxfSentinel[] = "AutoCAD Binary DXF";
inline constexpr u32 kBinaryDxfSentinelLength = 18;

// 1 when the text occurs in the head at one of the start positions 0 to length - k - 2 (k the
// text's length; none when length - k - 1 is 0 or less), else 0.
u8 FindTextInFileHead(const u8* head, u16 length, const char* text);

// The lowest VersionCode whose version string occurs in the head; else 6 for a head beginning
// with "AC1013" (setting the context's ac1013 flag, which is cleared otherwise); else -1.
i16 DetectVersion(const u8* head, u32 length);

// The VersionCode of an exact version string; -1 when it is none of the seven.
i16 VersionCodeFromString(const char* text);

// Whether the text is the version stamp of a drawing later than AC1014: "AC" and four digits
// making a number above 1014 ("AC1015" for R2000 up to "AC1032" for R2018 and on).
bool IsNewerVersion(const char* text);

// The file kind the head shows: DWG when it begins with "AC10", else binary DXF when it begins
// with the sentinel, else ASCII DXF.
i8 FileKindOfHead(const u8* head, u32 length);

// Sets the drawing's two entity-handle flags from its VersionCode, file kind and header's
// HANDLING.
void SetEntityHandlePolicy(Drawing* drawing);

}  // namespace toolkit
