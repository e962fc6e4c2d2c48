// The DXF file's constants that the writers and the reader share: the binary sentinel, section,
// table and marker names, and the group codes the frame and the common groups use. Entity names
// are EntityTypeName's (EntityRecords.h), table names TableKindName's (TableRecords.h).
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

// A binary DXF file opens with these 22 bytes: the text, CR, LF, 0x1A and a zero byte.
inline constexpr char kDxfBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";
inline constexpr int kDxfBinarySentinelSize = 22;

// Every ASCII line ends so, on every host.
inline constexpr char kDxfLineEnd[] = "\r\n";
// The most decimals a DXF real is written with.
inline constexpr int kDxfMaxPrecision = 16;

// The group codes of the frame and of the parts every record shares.
enum DxfCode : i16 {
  kDxfCodeStart = 0,  // the name of what begins: SECTION, TABLE, an entity ...
  kDxfCodeText = 1,
  kDxfCodeName = 2,
  kDxfCodeHandle = 5,
  kDxfCodeLinetype = 6,
  kDxfCodeTextStyle = 7,
  kDxfCodeLayer = 8,
  kDxfCodeVariable = 9,  // a header variable's name
  kDxfCodeElevation = 38,
  kDxfCodeThickness = 39,
  kDxfCodeLinetypeScale = 48,
  kDxfCodeColour = 62,
  kDxfCodePaperSpace = 67,
  kDxfCodeInvisible = 60,
  kDxfCodeFlags = 70,
  kDxfCodeSubclass = 100,
  kDxfCodeGroupBrace = 102,  // "{ACAD_XDICTIONARY", "{ACAD_REACTORS", "}"
  kDxfCodeDimStyleHandle = 105,
  kDxfCodeExtrusion = 210,
  kDxfCodeReactor = 330,
  kDxfCodeTextStyleHandle = 340,
  kDxfCodeOwnerDictionary = 360,
  kDxfCodeComment = 999,
};

// Extended-data codes.
enum DxfXDataCode : i16 {
  kXDataString = 1000,
  kXDataApplication = 1001,
  kXDataControl = 1002,
  kXDataLayer = 1003,
  kXDataChunk = 1004,
  kXDataHandle = 1005,
  kXDataPoint = 1010,
  kXDataLastPoint = 1013,
  kXDataReal = 1040,
  kXDataLastReal = 1042,
  kXDataShort = 1070,
  kXDataLong = 1071,
};

inline constexpr char kDxfSection[] = "SECTION";
inline constexpr char kDxfEndSection[] = "ENDSEC";
inline constexpr char kDxfEndOfFile[] = "EOF";
inline constexpr char kDxfTable[] = "TABLE";
inline constexpr char kDxfEndTable[] = "ENDTAB";
inline constexpr char kDxfHeaderSection[] = "HEADER";
inline constexpr char kDxfClassesSection[] = "CLASSES";
inline constexpr char kDxfTablesSection[] = "TABLES";
inline constexpr char kDxfBlocksSection[] = "BLOCKS";
inline constexpr char kDxfEntitiesSection[] = "ENTITIES";
inline constexpr char kDxfObjectsSection[] = "OBJECTS";
inline constexpr char kDxfOpenXDictionary[] = "{ACAD_XDICTIONARY";
inline constexpr char kDxfOpenReactors[] = "{ACAD_REACTORS";
inline constexpr char kDxfCloseBrace[] = "}";
inline constexpr char kDxfByLayer[] = "BYLAYER";
inline constexpr char kDxfByBlock[] = "BYBLOCK";
inline constexpr char kDxfUnnamedDimStyle[] = "*UNNAMED";
inline constexpr char kDxfZombieEntity[] = "ACAD_ZOMBIE_ENTITY";
inline constexpr char kDxfProxyEntity[] = "ACAD_PROXY_ENTITY";

// Below this magnitude (radians, half a millionth of a degree) an angle counts as zero.
inline constexpr double kDxfAngleZero = 8.726646259971667e-09;
// Reals at or above this magnitude are written in exponent form.
inline constexpr double kDxfExponentFrom = 1e16;
inline constexpr double kDegreesPerRadian = 57.295779513082195;

}  // namespace toolkit

namespace toolkit {

// The notice given when the writer leaves an entity out of the file (its class or shape cannot
// be named).
inline constexpr i16 kDxfNoticeEntityLeftOut = 95;

}  // namespace toolkit
