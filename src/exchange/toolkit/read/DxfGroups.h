// The DXF group reader, ASCII and binary, and the readers built on it that fill table records:
// the store of one group into a record by the table kind's descriptors, the reader of a whole
// table record with its reactors and extended data, and the appender that keeps extended-data
// groups in the raw form the loader turns into a record's extended-data stream.
//
// The group read last is the context's `group` (ToolkitContext.h); its text lies in the input
// buffer. Numbers are read from their text without the locale. Every double comes cleaned:
// zeros, denormals, infinities and NaNs read as +0.0.
#pragma once

#include <cstddef>
#include <cstring>

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;

// What a group's value is, by its code.
enum DxfValueKind : u8 {
  kDxfText,
  kDxfDouble,     // 10-59, 140-147, 210-239, 1010-1059
  kDxfShort,      // 60-79, 170-179, 270-289, 1060-1070
  kDxfLong,       // 90-99, 1071
  kDxfHandle,     // 5, 105, 320-369, 1005: hexadecimal text
  kDxfHexChunk,   // 310 of binary DXF: a length byte and bytes, kept as hexadecimal text
  kDxfChunk,      // 1004 of binary DXF: a length byte and bytes, kept as they are
};
// The kind of a code; ASCII files carry 310 and 1004 as text.
DxfValueKind DxfGroupKind(i16 code, bool binary);

// The longest value text a group may have.
inline constexpr u32 kDxfMaxTextLength = 2050;

// One line of an ASCII DXF into the input buffer, cut at its first control character other than
// TAB. 1; 0 at the end of the file, or for a line longer than kDxfMaxTextLength characters (the
// error callback given kReasonInconsistentData, kErrDxfLineTooLong; the rest of the line is
// passed over).
i16 DxfReadLine(Drawing* drawing);

// The next group into the context's group, skipping 999 comments. 1; 0 at the end of the file
// (no error number) or for a group that cannot be read (group.refused set, the error callback
// given kReasonInconsistentData): a code line with letters or without a number, kErrDxfGroupCode;
// a value line too long, kErrDxfLineTooLong; in binary DXF a value that runs to the end of the
// file, kErrDxfGroupCode, or a text longer than kDxfMaxTextLength, kErrDxfLineTooLong.
i16 DxfReadGroup(Drawing* drawing);

// DxfReadGroup for passes that look only at the names of group 0: in an ASCII DXF the lines are
// read and checked alike, but only a group 0 keeps its text, and no value is converted (numbers
// and Handle 0). A binary DXF's groups are read whole.
i16 DxfSkimGroup(Drawing* drawing);

// DxfSkimGroup over a run of groups: up to `limit` of them (999 comments not counted), stopping
// after the first group 0 whose text is one of `stops` (a null-terminated list; without one,
// after the first group 0). *count is the number read, *mark where the last of them began (the
// DxfMark taken before its DxfSkimGroup). 1; 0 as DxfSkimGroup gives it, *count the groups read
// before the one that failed.
i16 DxfSkimGroups(Drawing* drawing, u32 limit, u32* count, u32* mark, const char* const* stops = nullptr);

// The current group's text (in binary DXF, numbers are given their text as well).
const char* DxfGroupText();
// The current group's value as an integer or a double, whatever its kind (a text is read as a
// number; what is not one is 0).
i32 DxfGroupInteger();
double DxfGroupReal();
// Equal when the current group has the code and the text.
bool DxfGroupIs(i16 code, const char* text);
// Equal when the current group's text is the name: strcmp's answer from one comparison of the
// name's length, which the compiler knows for a literal (the text lies in a buffer longer than
// any name).
template <std::size_t n>
bool DxfGroupTextIs(const char (&name)[n]) {
  return std::memcmp(DxfGroupText(), name, std::strlen(name) + 1) == 0;
}

// Where the next group begins, and back there so that it is read again.
u32 DxfMark(const Drawing* drawing);
void DxfPutBack(Drawing* drawing, u32 mark);

// Stores the current group into the record by the table kind's descriptor of the code: 1, or 0
// for a code the kind does not take. The dash groups of a linetype fill the dash that the last
// group 49 opened (DxfReadTableRecord starts the count); dashes past the fifteenth and dash
// texts that do not fit the text area are dropped.
i16 DxfStoreGroupValue(i16 kind, i16 code, void* record);

// Empties the extended-data buffer (the read object buffer; its length the context's
// xdataLength).
void DxfClearXData();
// Appends the current group (code 1000 and up) to the extended-data buffer in its raw form: a
// type byte (code − 1000) and the value; a point takes the groups of its y and z. 1, or 0 for a
// code without a raw form, or a group the buffer has no room for (whole groups are kept).
i16 DxfReadXDataGroup(Drawing* drawing);

// Reads one table record of the kind (TableKind) into record, from the current group, which must
// be the group 0 naming the kind (0 otherwise), up to the next group 0, which is put back: group
// 102 "{ACAD_REACTORS" opens the reactor list (its handles appended to *reactors, made when
// null, and counted), LAYER's group 6 goes to the context as the layer's linetype name, a
// MLINESTYLE ends at its first group 49, codes from 1000 go to the extended-data buffer (setting
// *hasXData), other codes to DxfStoreGroupValue. 1, or 0: a group that cannot be read, the end of
// the file (kErrDxfNoEof), a reactor stream that cannot be written.
i16 DxfReadTableRecord(Drawing* drawing, i16 kind, void* record, u8* hasXData, i32* reactorCount,
                       TempStream** reactors);

}  // namespace toolkit
