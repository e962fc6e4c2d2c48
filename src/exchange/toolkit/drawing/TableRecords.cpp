/*
 * Describes, for each table kind, how the group codes of a DXF record map onto the fields of the
 * record in memory. A row gives the code, the byte offset of the field, the kind of value, the
 * element index within the field and the size in bytes. A lookup goes from FindGroupDescriptor
 * through GroupDescriptors to kTables and ends in a binary search, so the rows of every table must
 * stay in ascending order of code. The end of the file holds the shared default VIEW and VPORT
 * records, built on first use and handed out by constant reference.
 */
#include "TableRecords.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "ObjectRecords.h"

namespace toolkit {
namespace {

// Indexed by table kind, in the same order as kTables below; a new kind has to go into both at the
// same position. A name left out at the end would compile and read as a null pointer.
constexpr const char* kTableKindNames[kTableKindCount] = {"LTYPE", "LAYER", "STYLE",    "VIEW",         "VPORT",      "APPID",
                                                          "DIMSTYLE", "UCS", "BLOCK", "BLOCK_RECORD", "MLINESTYLE", "CLASS"};

// Offsets are kept in 16 bits, so a described field must start below byte 65536 of its record; the
// cast would cut a larger offset without a warning.
constexpr u16 Offset(std::size_t offset) { return u16(offset); }
#define VL_FIELD(Record, field) Offset(offsetof(Record, field))
// The offset is that of the field in the first dash. For dash n, counted from 0, the address lies
// n times sizeof(LinetypeDash) further on: the third dash's code 49 is at this offset plus two
// dash sizes. IsLinetypeDashCode tells which codes belong to the dashes.
#define VL_DASH(field) Offset(offsetof(LinetypeRecord, dashes) + offsetof(LinetypeDash, field))

using enum DescriptorKind;

// Codes 44 to 50, 74, 75 and 340 repeat once per dash and describe dashes[0], while 40 and 73 hold
// the pattern's total length and the number of dashes. Code 9 points at the text area, which
// belongs to the whole record and not to one dash.
constexpr GroupDescriptor kLinetype[] = {
    {2, VL_FIELD(LinetypeRecord, name), kValueUpperText, 0, kNameSize},
    {3, VL_FIELD(LinetypeRecord, description), kValueText, 0, 512},
    {5, VL_FIELD(LinetypeRecord, handle), kValueHandle, 0, 8},
    {9, VL_FIELD(LinetypeRecord, textArea), kValueText, 0, kLinetypeTextAreaSize},
    {40, VL_FIELD(LinetypeRecord, patternLength), kValueDouble, 0, 8},
    {44, VL_DASH(xOffset), kValueDouble, 0, 8},
    {45, VL_DASH(yOffset), kValueDouble, 0, 8},
    {46, VL_DASH(scale), kValueDouble, 0, 8},
    {49, VL_DASH(length), kValueDouble, 0, 8},
    {50, VL_DASH(rotation), kValueAngle, 0, 8},
    {70, VL_FIELD(LinetypeRecord, flags), kValueByte, 0, 1},
    {72, VL_FIELD(LinetypeRecord, alignment), kValueByte, 0, 1},
    {73, VL_FIELD(LinetypeRecord, dashCount), kValueShort, 0, 2},
    {74, VL_DASH(complexType), kValueShort, 0, 2},
    {75, VL_DASH(shape), kValueShort, 0, 2},
    {340, VL_DASH(style), kValueHandle, 0, 8},
    {360, VL_FIELD(LinetypeRecord, xdict), kValueHandle, 0, 8},
};

// Code 6 carries the linetype's name, but the field is a Handle of 8 bytes. The separate value
// kind marks that the name has to be resolved to a handle, unlike code 360, which is a handle
// already.
constexpr GroupDescriptor kLayer[] = {
    {2, VL_FIELD(LayerRecord, name), kValueUpperText, 0, kNameSize},
    {5, VL_FIELD(LayerRecord, handle), kValueHandle, 0, 8},
    {6, VL_FIELD(LayerRecord, linetype), kValueNameReference, 0, 8},
    {62, VL_FIELD(LayerRecord, colour), kValueShort, 0, 2},
    {70, VL_FIELD(LayerRecord, flags), kValueByte, 0, 1},
    {360, VL_FIELD(LayerRecord, xdict), kValueHandle, 0, 8},
};

// Code 50 has the angle kind although it fills 8 bytes like the doubles around it, which lets
// users of the table treat angles apart from plain numbers. The font file names are plain text and
// not the upper-case kind used for the style's name.
constexpr GroupDescriptor kStyle[] = {
    {2, VL_FIELD(TextStyleRecord, name), kValueUpperText, 0, kNameSize},
    {3, VL_FIELD(TextStyleRecord, fontFile), kValueText, 0, 256},
    {4, VL_FIELD(TextStyleRecord, bigFontFile), kValueText, 0, 256},
    {5, VL_FIELD(TextStyleRecord, handle), kValueHandle, 0, 8},
    {40, VL_FIELD(TextStyleRecord, fixedHeight), kValueDouble, 0, 8},
    {41, VL_FIELD(TextStyleRecord, widthFactor), kValueDouble, 0, 8},
    {42, VL_FIELD(TextStyleRecord, lastHeight), kValueDouble, 0, 8},
    {50, VL_FIELD(TextStyleRecord, obliqueAngle), kValueAngle, 0, 8},
    {70, VL_FIELD(TextStyleRecord, flags), kValueByte, 0, 1},
    {71, VL_FIELD(TextStyleRecord, generationFlags), kValueByte, 0, 1},
    {360, VL_FIELD(TextStyleRecord, xdict), kValueHandle, 0, 8},
};

// The coordinates of one point share an offset and differ in the element index: 11, 21 and 31 are
// elements 0, 1 and 2 of direction. The centre is a 2D point, so there is no code 30 between 22
// and 31.
constexpr GroupDescriptor kView[] = {
    {2, VL_FIELD(ViewRecord, name), kValueUpperText, 0, kNameSize},
    {5, VL_FIELD(ViewRecord, handle), kValueHandle, 0, 8},
    {10, VL_FIELD(ViewRecord, centre), kValueDouble, 0, 8},
    {11, VL_FIELD(ViewRecord, direction), kValueDouble, 0, 8},
    {12, VL_FIELD(ViewRecord, target), kValueDouble, 0, 8},
    {20, VL_FIELD(ViewRecord, centre), kValueDouble, 1, 8},
    {21, VL_FIELD(ViewRecord, direction), kValueDouble, 1, 8},
    {22, VL_FIELD(ViewRecord, target), kValueDouble, 1, 8},
    {31, VL_FIELD(ViewRecord, direction), kValueDouble, 2, 8},
    {32, VL_FIELD(ViewRecord, target), kValueDouble, 2, 8},
    {40, VL_FIELD(ViewRecord, height), kValueDouble, 0, 8},
    {41, VL_FIELD(ViewRecord, width), kValueDouble, 0, 8},
    {42, VL_FIELD(ViewRecord, lensLength), kValueDouble, 0, 8},
    {43, VL_FIELD(ViewRecord, frontClip), kValueDouble, 0, 8},
    {44, VL_FIELD(ViewRecord, backClip), kValueDouble, 0, 8},
    {50, VL_FIELD(ViewRecord, twist), kValueAngle, 0, 8},
    {70, VL_FIELD(ViewRecord, flags), kValueByte, 0, 1},
    {71, VL_FIELD(ViewRecord, viewMode), kValueShort, 0, 2},
    {360, VL_FIELD(ViewRecord, xdict), kValueHandle, 0, 8},
};

// Codes 10 to 15 with 20 to 25 are 2D points. Only the view direction (16, 26, 36) and the target
// (17, 27, 37) have a third coordinate, which is why the codes jump from 27 to 36.
constexpr GroupDescriptor kVport[] = {
    {2, VL_FIELD(VportRecord, name), kValueUpperText, 0, kNameSize},
    {5, VL_FIELD(VportRecord, handle), kValueHandle, 0, 8},
    {10, VL_FIELD(VportRecord, lowerLeft), kValueDouble, 0, 8},
    {11, VL_FIELD(VportRecord, upperRight), kValueDouble, 0, 8},
    {12, VL_FIELD(VportRecord, viewCentre), kValueDouble, 0, 8},
    {13, VL_FIELD(VportRecord, snapBase), kValueDouble, 0, 8},
    {14, VL_FIELD(VportRecord, snapSpacing), kValueDouble, 0, 8},
    {15, VL_FIELD(VportRecord, gridSpacing), kValueDouble, 0, 8},
    {16, VL_FIELD(VportRecord, viewDirection), kValueDouble, 0, 8},
    {17, VL_FIELD(VportRecord, viewTarget), kValueDouble, 0, 8},
    {20, VL_FIELD(VportRecord, lowerLeft), kValueDouble, 1, 8},
    {21, VL_FIELD(VportRecord, upperRight), kValueDouble, 1, 8},
    {22, VL_FIELD(VportRecord, viewCentre), kValueDouble, 1, 8},
    {23, VL_FIELD(VportRecord, snapBase), kValueDouble, 1, 8},
    {24, VL_FIELD(VportRecord, snapSpacing), kValueDouble, 1, 8},
    {25, VL_FIELD(VportRecord, gridSpacing), kValueDouble, 1, 8},
    {26, VL_FIELD(VportRecord, viewDirection), kValueDouble, 1, 8},
    {27, VL_FIELD(VportRecord, viewTarget), kValueDouble, 1, 8},
    {36, VL_FIELD(VportRecord, viewDirection), kValueDouble, 2, 8},
    {37, VL_FIELD(VportRecord, viewTarget), kValueDouble, 2, 8},
    {40, VL_FIELD(VportRecord, viewHeight), kValueDouble, 0, 8},
    {41, VL_FIELD(VportRecord, aspectRatio), kValueDouble, 0, 8},
    {42, VL_FIELD(VportRecord, lensLength), kValueDouble, 0, 8},
    {43, VL_FIELD(VportRecord, frontClip), kValueDouble, 0, 8},
    {44, VL_FIELD(VportRecord, backClip), kValueDouble, 0, 8},
    {50, VL_FIELD(VportRecord, snapRotation), kValueAngle, 0, 8},
    {51, VL_FIELD(VportRecord, viewTwist), kValueAngle, 0, 8},
    {70, VL_FIELD(VportRecord, flags), kValueByte, 0, 1},
    {71, VL_FIELD(VportRecord, viewMode), kValueShort, 0, 2},
    {72, VL_FIELD(VportRecord, circleZoom), kValueShort, 0, 2},
    {73, VL_FIELD(VportRecord, fastZoom), kValueShort, 0, 2},
    {74, VL_FIELD(VportRecord, ucsIcon), kValueShort, 0, 2},
    {75, VL_FIELD(VportRecord, snapOn), kValueShort, 0, 2},
    {76, VL_FIELD(VportRecord, gridOn), kValueShort, 0, 2},
    {77, VL_FIELD(VportRecord, snapStyle), kValueShort, 0, 2},
    {78, VL_FIELD(VportRecord, snapIsoPair), kValueShort, 0, 2},
    {360, VL_FIELD(VportRecord, xdict), kValueHandle, 0, 8},
};

// The name, handle, flags and extension dictionary are all that an APPID record takes from its
// groups.
constexpr GroupDescriptor kAppId[] = {
    {2, VL_FIELD(AppIdRecord, name), kValueUpperText, 0, kNameSize},
    {5, VL_FIELD(AppIdRecord, handle), kValueHandle, 0, 8},
    {70, VL_FIELD(AppIdRecord, flags), kValueByte, 0, 1},
    {360, VL_FIELD(AppIdRecord, xdict), kValueHandle, 0, 8},
};

// Takes the field first and the code second, and sets the element index to 0, as no dimension
// style group is part of a point.
#define VL_DIM(field, code, kind, size) {code, VL_FIELD(DimStyleRecord, field), kind, 0, size}
// The handle is under code 105 here, because code 5 is taken by the arrow block name dimblk. Sizes
// must agree with the fields of DimStyleRecord: most switches are single bytes, while the colours
// and the unit and precision values from 270 to 275 are 16-bit. A row with the wrong size would
// touch neighbouring fields or miss part of its own.
constexpr GroupDescriptor kDimStyle[] = {
    VL_DIM(name, 2, kValueUpperText, kNameSize),
    VL_DIM(dimpost, 3, kValueText, 16),
    VL_DIM(dimapost, 4, kValueText, 16),
    VL_DIM(dimblk, 5, kValueUpperText, kNameSize),
    VL_DIM(dimblk1, 6, kValueUpperText, kNameSize),
    VL_DIM(dimblk2, 7, kValueUpperText, kNameSize),
    VL_DIM(dimscale, 40, kValueDouble, 8),
    VL_DIM(dimasz, 41, kValueDouble, 8),
    VL_DIM(dimexo, 42, kValueDouble, 8),
    VL_DIM(dimdli, 43, kValueDouble, 8),
    VL_DIM(dimexe, 44, kValueDouble, 8),
    VL_DIM(dimrnd, 45, kValueDouble, 8),
    VL_DIM(dimdle, 46, kValueDouble, 8),
    VL_DIM(dimtp, 47, kValueDouble, 8),
    VL_DIM(dimtm, 48, kValueDouble, 8),
    VL_DIM(flags, 70, kValueByte, 1),
    VL_DIM(dimtol, 71, kValueByte, 1),
    VL_DIM(dimlim, 72, kValueByte, 1),
    VL_DIM(dimtih, 73, kValueByte, 1),
    VL_DIM(dimtoh, 74, kValueByte, 1),
    VL_DIM(dimse1, 75, kValueByte, 1),
    VL_DIM(dimse2, 76, kValueByte, 1),
    VL_DIM(dimtad, 77, kValueByte, 1),
    VL_DIM(dimzin, 78, kValueByte, 1),
    VL_DIM(handle, 105, kValueHandle, 8),
    VL_DIM(dimtxt, 140, kValueDouble, 8),
    VL_DIM(dimcen, 141, kValueDouble, 8),
    VL_DIM(dimtsz, 142, kValueDouble, 8),
    VL_DIM(dimaltf, 143, kValueDouble, 8),
    VL_DIM(dimlfac, 144, kValueDouble, 8),
    VL_DIM(dimtvp, 145, kValueDouble, 8),
    VL_DIM(dimtfac, 146, kValueDouble, 8),
    VL_DIM(dimgap, 147, kValueDouble, 8),
    VL_DIM(dimalt, 170, kValueByte, 1),
    VL_DIM(dimaltd, 171, kValueByte, 1),
    VL_DIM(dimtofl, 172, kValueByte, 1),
    VL_DIM(dimsah, 173, kValueByte, 1),
    VL_DIM(dimtix, 174, kValueByte, 1),
    VL_DIM(dimsoxd, 175, kValueByte, 1),
    VL_DIM(dimclrd, 176, kValueShort, 2),
    VL_DIM(dimclre, 177, kValueShort, 2),
    VL_DIM(dimclrt, 178, kValueShort, 2),
    VL_DIM(dimunit, 270, kValueShort, 2),
    VL_DIM(dimdec, 271, kValueShort, 2),
    VL_DIM(dimtdec, 272, kValueShort, 2),
    VL_DIM(dimaltu, 273, kValueShort, 2),
    VL_DIM(dimalttd, 274, kValueShort, 2),
    VL_DIM(dimaunit, 275, kValueShort, 2),
    VL_DIM(dimjust, 280, kValueByte, 1),
    VL_DIM(dimsd1, 281, kValueByte, 1),
    VL_DIM(dimsd2, 282, kValueByte, 1),
    VL_DIM(dimtolj, 283, kValueByte, 1),
    VL_DIM(dimtzin, 284, kValueByte, 1),
    VL_DIM(dimaltz, 285, kValueByte, 1),
    VL_DIM(dimalttz, 286, kValueByte, 1),
    VL_DIM(dimfit, 287, kValueByte, 1),
    VL_DIM(dimupt, 288, kValueByte, 1),
    VL_DIM(dimtxsty, 340, kValueHandle, 8),
    VL_DIM(xdict, 360, kValueHandle, 8),
};
#undef VL_DIM

// Origin, X axis and Y axis are full 3D points, so each of 10, 11 and 12 has its partners 10 and
// 20 higher. No Z axis is listed; it follows from the other two.
constexpr GroupDescriptor kUcs[] = {
    {2, VL_FIELD(UcsRecord, name), kValueUpperText, 0, kNameSize},
    {5, VL_FIELD(UcsRecord, handle), kValueHandle, 0, 8},
    {10, VL_FIELD(UcsRecord, origin), kValueDouble, 0, 8},
    {11, VL_FIELD(UcsRecord, xAxis), kValueDouble, 0, 8},
    {12, VL_FIELD(UcsRecord, yAxis), kValueDouble, 0, 8},
    {20, VL_FIELD(UcsRecord, origin), kValueDouble, 1, 8},
    {21, VL_FIELD(UcsRecord, xAxis), kValueDouble, 1, 8},
    {22, VL_FIELD(UcsRecord, yAxis), kValueDouble, 1, 8},
    {30, VL_FIELD(UcsRecord, origin), kValueDouble, 2, 8},
    {31, VL_FIELD(UcsRecord, xAxis), kValueDouble, 2, 8},
    {32, VL_FIELD(UcsRecord, yAxis), kValueDouble, 2, 8},
    {70, VL_FIELD(UcsRecord, flags), kValueByte, 0, 1},
    {360, VL_FIELD(UcsRecord, xdict), kValueHandle, 0, 8},
};

// These rows fill a BlockHeader, the start of a block definition; the BLOCK_RECORD table entry of
// the same block has its own rows below, with the extension dictionary and without flags.
constexpr GroupDescriptor kBlock[] = {
    {2, VL_FIELD(BlockHeader, name), kValueUpperText, 0, kNameSize},
    {5, VL_FIELD(BlockHeader, handle), kValueHandle, 0, 8},
    {70, VL_FIELD(BlockHeader, flags), kValueByte, 0, 1},
};

constexpr GroupDescriptor kBlockRecord[] = {
    {2, VL_FIELD(BlockRecordEntry, name), kValueUpperText, 0, kNameSize},
    {5, VL_FIELD(BlockRecordEntry, handle), kValueHandle, 0, 8},
    {360, VL_FIELD(BlockRecordEntry, xdict), kValueHandle, 0, 8},
};

// Classes have no handle row, and their names are plain text, so their case is kept, unlike the
// code 2 names of the other tables.
constexpr GroupDescriptor kClass[] = {
    {1, VL_FIELD(ClassRecord, recordName), kValueText, 0, 256},
    {2, VL_FIELD(ClassRecord, className), kValueText, 0, 256},
    {3, VL_FIELD(ClassRecord, applicationName), kValueText, 0, 256},
    {90, VL_FIELD(ClassRecord, proxyFlags), kValueShort, 0, 2},  // the class's 32-bit flags kept in 16 bits
    {280, VL_FIELD(ClassRecord, wasProxy), kValueShort, 0, 2},
    {281, VL_FIELD(ClassRecord, itemClassId), kValueShort, 0, 2},
};

// The multiline style is an object; its groups fill the object's data.
constexpr GroupDescriptor kMlineStyle[] = {
    {2, VL_FIELD(MlineStyleData, name), kValueUpperText, 0, 33},
    {3, VL_FIELD(MlineStyleData, description), kValueText, 0, 256},
    {51, VL_FIELD(MlineStyleData, startAngle), kValueAngle, 0, 8},
    {52, VL_FIELD(MlineStyleData, endAngle), kValueAngle, 0, 8},
    {62, VL_FIELD(MlineStyleData, fillColour), kValueShort, 0, 2},
    {70, VL_FIELD(MlineStyleData, flags), kValueShort, 0, 2},
    {71, VL_FIELD(MlineStyleData, elementCount), kValueByte, 0, 1},
};

#undef VL_FIELD
#undef VL_DASH

// Keeps the row count beside the pointer, since the tables differ in length and a bare pointer to
// the first row would lose it.
struct DescriptorTable {
  const GroupDescriptor* rows;
  int count;
};

// Takes the count from the array's type, so adding a row to a table needs no change elsewhere.
template <std::size_t N>
constexpr DescriptorTable Table(const GroupDescriptor (&rows)[N]) {
  return {rows, int(N)};
}

// By table kind.
constexpr DescriptorTable kTables[kTableKindCount] = {
    Table(kLinetype), Table(kLayer), Table(kStyle), Table(kView),        Table(kVport),      Table(kAppId),
    Table(kDimStyle), Table(kUcs),   Table(kBlock), Table(kBlockRecord), Table(kMlineStyle), Table(kClass)};

}  // namespace

// Null for a kind outside 0 to kTableKindCount - 1, so callers must check before using it as text.
const char* TableKindName(int kind) { return kind >= 0 && kind < kTableKindCount ? kTableKindNames[kind] : nullptr; }

// Always writes the count, which therefore must not be null: an unknown kind gives a null pointer
// and 0, so a loop over the rows simply does nothing.
const GroupDescriptor* GroupDescriptors(int kind, int* count) {
  const DescriptorTable table = kind >= 0 && kind < kTableKindCount ? kTables[kind] : DescriptorTable{nullptr, 0};
  *count = table.count;
  return table.rows;
}

// Gives the row of the code, or null for an unknown kind or a code the table does not describe.
const GroupDescriptor* FindGroupDescriptor(int kind, i16 code) {
  int count = 0;
  const GroupDescriptor* rows = GroupDescriptors(kind, &count);
  if (!rows) return nullptr;
  const GroupDescriptor* end = rows + count;
  // Finds the first row whose code is not below the one sought, which is right only while the rows
  // are sorted. In the VIEW table, code 30 lands on the row of 31.
  const GroupDescriptor* found =
      std::lower_bound(rows, end, code, [](const GroupDescriptor& row, i16 c) { return row.code < c; });
  // Past the last row there is nothing to read, so the end is tested first: code 400 in any table
  // stops there. The second test rejects a mere neighbour, such as 31 found for 30.
  return found != end && found->code == code ? found : nullptr;
}

// True for each code whose row is built with VL_DASH, and also for 9, whose text goes into the
// shared text area. A new dash row in kLinetype needs its code here too.
bool IsLinetypeDashCode(i16 code) {
  switch (code) {
    case 9: case 44: case 45: case 46: case 49: case 50: case 74: case 75: case 340:
      return true;
    default:
      return false;
  }
}

// The lambda runs once, on the first call; later calls return the same object. Callers who want to
// change values must copy it, as ViewRecordDefaults does.
const ViewRecord& DefaultViewRecord() {
  static const ViewRecord record = [] {
    ViewRecord r{};
    r.dwgWord = -1;
    // Looks straight down the Z axis, a plan view; the target stays at the origin.
    r.direction[2] = 1.0;
    r.height = 1.0;
    r.lensLength = 50.0;
    r.width = 1.0;
    return r;
  }();
  return record;
}

const VportRecord& DefaultVportRecord() {
  static const VportRecord record = [] {
    VportRecord r{};
    r.dwgWord = -1;
    // With the lower left corner at (0,0) the viewport covers the unit square, the whole display
    // in VPORT's fractional coordinates.
    r.upperRight[0] = r.upperRight[1] = 1.0;
    r.snapSpacing[0] = r.snapSpacing[1] = 1.0;
    // The centre, height and aspect ratio belong together. Half of the height 18.04 is 9.02, and
    // the width 18.04 * 0.688564 is about 12.42, whose half is about 6.21, so the lower left of
    // the view falls on the origin. Changing one of them alone shifts the view.
    r.viewCentre[0] = 6.21;
    r.viewCentre[1] = 9.02;
    r.viewDirection[2] = 1.0;
    r.viewHeight = 18.04;
    r.circleZoom = 100;
    r.fastZoom = 1;
    r.ucsIcon = 1;
    r.aspectRatio = 0.688564;
    r.lensLength = 50.0;
    return r;
  }();
  return record;
}

}  // namespace toolkit
