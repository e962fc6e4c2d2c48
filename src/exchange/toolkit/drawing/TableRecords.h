// The records of a drawing's tables: the symbol tables (linetypes, layers, text styles, views,
// viewports, registered applications, user coordinate systems, dimension styles), the block
// headers, the block records of R13 and later, the viewport-entity records and the class
// declarations. Each is a fixed-size plain record; the drawing keeps them in lists (Drawing.h).
// A name holds at most 32 characters and is upper-cased on reading; extended data is a
// TempStream in the extended-data stream form; reactors are a count and a TempStream of that
// many eight-byte handles. Most records begin with two fields only the R12-family DWG readers
// set: a byte, 1 for an entry the file marks as deleted, and a word from the file (-1 when the
// file has none).
#pragma once

#include <cstddef>

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct StorageList;
struct TempStream;

inline constexpr int kNameSize = 33;

// The table kinds, with the DXF names their records carry in group 0.
enum TableKind : i16 {
  kTableLinetype = 0,
  kTableLayer = 1,
  kTableStyle = 2,
  kTableView = 3,
  kTableVport = 4,
  kTableAppId = 5,
  kTableDimStyle = 6,
  kTableUcs = 7,
  kTableBlock = 8,
  kTableBlockRecord = 9,
  kTableMlineStyle = 10,
  kTableClass = 11,
};
inline constexpr int kTableKindCount = 12;
// "LTYPE", "LAYER", ... "CLASS"; null outside the kinds.
const char* TableKindName(int kind);

inline constexpr int kLinetypeDashes = 15;
inline constexpr int kLinetypeTextAreaSize = 256;

struct LinetypeDash {
  double length;      // 49: opens the next dash
  i16 shape;          // 75: shape number or text flags
  double scale;       // 46
  double rotation;    // 50, radians
  double xOffset;     // 44
  double yOffset;     // 45
  Handle style;       // 340
  i16 complexType;    // 74
  i16 textOffset;     // 9: where the dash's string starts in the text area
};

struct LinetypeRecord {
  u8 deleted;
  i16 dwgWord;
  char name[kNameSize];        // 2
  char description[512];       // 3
  u8 alignment;                // 72: 'A'
  u8 flags;                    // 70
  i16 dashCount;               // 73
  double patternLength;        // 40
  LinetypeDash dashes[kLinetypeDashes];
  Handle handle;               // 5
  Handle xdict;                // 360
  char textArea[kLinetypeTextAreaSize];  // 9: the dashes' strings, each NUL-terminated
  TempStream* xdata;
  i32 reactorCount;
  TempStream* reactors;
};

struct LayerRecord {
  u8 deleted;
  i16 dwgWord;
  i16 colour;                  // 62, default 7, kept with its sign
  u8 flags;                    // 70
  char name[kNameSize];        // 2
  Handle linetype;             // 6, by name
  Handle handle;               // 5
  Handle xdict;                // 360
  TempStream* xdata;
  u32 cleared[2];
  Drawing* drawing;            // the drawing the record belongs to
  i32 reactorCount;
  TempStream* reactors;
  u32 clearedAfter[2];
};

struct TextStyleRecord {
  char bigFontFile[256];       // 4
  u8 deleted;
  i16 dwgWord;
  u8 generationFlags;          // 71
  u8 flags;                    // 70; 1: a shape file
  char name[kNameSize];        // 2
  char fontFile[256];          // 3
  double obliqueAngle;         // 50, radians
  double fixedHeight;          // 40
  double widthFactor;          // 41, default 1.0
  double lastHeight;           // 42
  Handle handle;               // 5
  Handle xdict;                // 360
  TempStream* xdata;
  i32 reactorCount;
  TempStream* reactors;
};

struct ViewRecord {
  u8 deleted;
  i16 dwgWord;
  double backClip;             // 44
  double centre[2];            // 10, 20
  double direction[3];         // 11, 21, 31
  u8 flags;                    // 70
  double frontClip;            // 43
  double height;               // 40
  double lensLength;           // 42
  char name[kNameSize];        // 2
  double target[3];            // 12, 22, 32
  double twist;                // 50
  i16 viewMode;                // 71
  double width;                // 41
  Handle handle;               // 5
  Handle xdict;                // 360
  TempStream* xdata;
  i32 reactorCount;
  TempStream* reactors;
};

struct VportRecord {
  u8 deleted;
  i16 dwgWord;
  u8 flags;                    // 70
  char name[kNameSize];        // 2
  double lowerLeft[2];         // 10, 20
  double upperRight[2];        // 11, 21
  double snapBase[2];          // 13, 23
  double snapSpacing[2];       // 14, 24
  double gridSpacing[2];       // 15, 25
  double viewCentre[2];        // 12, 22
  double viewDirection[3];     // 16, 26, 36
  double viewTarget[3];        // 17, 27, 37
  double viewTwist;            // 51
  double viewHeight;           // 40
  i16 viewMode;                // 71
  i16 circleZoom;              // 72
  i16 fastZoom;                // 73
  i16 ucsIcon;                 // 74
  double aspectRatio;          // 41
  double backClip;             // 44
  double frontClip;            // 43
  i16 gridOn;                  // 76
  double lensLength;           // 42
  i16 snapIsoPair;             // 78
  i16 snapOn;                  // 75
  double snapRotation;         // 50
  i16 snapStyle;               // 77
  Handle handle;               // 5
  Handle xdict;                // 360
  TempStream* xdata;
  i32 reactorCount;
  TempStream* reactors;
};

struct AppIdRecord {
  i16 dwgWord;
  u8 deleted;
  u8 flags;                    // 70
  char name[kNameSize];        // 2
  Handle handle;               // 5
  Handle xdict;                // 360
  TempStream* xdata;
  i32 reactorCount;
  TempStream* reactors;
};

struct UcsRecord {
  u8 deleted;
  i16 dwgWord;
  u8 flags;                    // 70
  char name[kNameSize];        // 2
  double origin[3];            // 10, 20, 30
  double xAxis[3];             // 11, 21, 31
  double yAxis[3];             // 12, 22, 32
  Handle handle;               // 5
  Handle xdict;                // 360
  TempStream* xdata;
  i32 reactorCount;
  TempStream* reactors;
};

// The dimension variables in their record order, each as the header variable of its name.
struct DimStyleRecord {
  i16 dwgWord;
  u8 flags;                    // 70
  char name[kNameSize];        // 2
  u8 dimalt;                   // 170
  u8 dimaltd;                  // 171
  double dimaltf;              // 143
  char dimapost[16];           // 4
  double dimasz;               // 41
  char dimblk[kNameSize];      // 5
  char dimblk1[kNameSize];     // 6
  char dimblk2[kNameSize];     // 7
  double dimcen;               // 141
  i16 dimclrd;                 // 176
  i16 dimclre;                 // 177
  i16 dimclrt;                 // 178
  double dimdle;               // 46
  double dimdli;               // 43
  double dimexe;               // 44
  double dimexo;               // 42
  double dimgap;               // 147
  double dimlfac;              // 144
  u8 dimlim;                   // 72
  char dimpost[16];            // 3
  double dimrnd;               // 45
  u8 dimsah;                   // 173
  double dimscale;             // 40
  u8 dimse1;                   // 75
  u8 dimse2;                   // 76
  double dimtfac;              // 146
  u8 dimtih;                   // 73
  double dimtm;                // 48
  u8 dimtoh;                   // 74
  u8 dimtofl;                  // 172
  u8 dimtol;                   // 71
  double dimtp;                // 47
  double dimtsz;               // 142
  double dimtxt;               // 140
  double dimtvp;               // 145
  u8 dimsoxd;                  // 175
  u8 dimtad;                   // 77
  u8 dimtix;                   // 174
  u8 dimzin;                   // 78
  i16 dimalttd;                // 274
  u8 dimalttz;                 // 286
  i16 dimaltu;                 // 273
  u8 dimaltz;                  // 285
  i16 dimaunit;                // 275
  i16 dimdec;                  // 271
  u8 dimfit;                   // 287
  u8 dimjust;                  // 280
  u8 dimsd1;                   // 281
  u8 dimsd2;                   // 282
  i16 dimtdec;                 // 272
  u8 dimtolj;                  // 283
  u8 dimtzin;                  // 284
  i16 dimunit;                 // 270
  u8 dimupt;                   // 288
  Handle handle;               // 105
  Handle dimtxsty;             // 340
  Handle xdict;                // 360
  TempStream* xdata;
  i32 reactorCount;
  TempStream* reactors;
};

// The public part of a block header, as the block-header cursor hands it out.
struct BlockHeader {
  u8 flags;                    // 70: 0x04 external reference, 0x08 overlay
  char name[kNameSize];        // 2
  u8 notLoaded;                // set for a block whose entities were not loaded
  i16 word;                    // -1
  Handle handle;               // 5
  u8 overlay;
  u32 cleared[2];
  Handle xdict;                // the block's reference list, when it has one
  i32 reactorCount;
  TempStream* reactors;
};

// What the block-header list keeps for itself after the public part.
struct BlockHeaderExtra {
  StorageList* entities;       // the block's entity list
  TempStream* xdata;
  i32 entityPosition;          // where the block's entities start in the file
  i32 recordExtra;             // the loader's word for the layout blocks
  Handle blockEntities[4];     // BLOCK, ENDBLK, first and last entity (R13/R14)
};

struct StoredBlockHeader;

// One entry of the BLOCK_RECORD table of R13 and later.
struct BlockRecordEntry {
  char name[kNameSize];        // 2
  Handle handle;               // 5
  Handle xdict;                // 360
};

struct ClassRecord {
  i16 number;                  // the class's number in the drawing, 500 for the first
  char recordName[256];        // 1: the DXF name its entities or objects carry
  char className[256];         // 2
  char applicationName[256];   // 3
  i16 proxyFlags;              // 90
  i16 wasProxy;                // 280
  i16 itemClassId;             // 281: 498 an entity class, 499 an object class
};

// ---- Group descriptors ----
// How a DXF group fills a record field. The rows of each table kind are sorted by group code.
enum DescriptorKind : u8 {
  kValueByte,
  kValueShort,
  kValueDouble,
  kValueAngle,          // degrees in the file, radians in the record
  kValueText,
  kValueUpperText,      // upper-cased after copying
  kValueHandle,         // hexadecimal
  kValueLong,
  kValueNameReference,  // a handle the file gives by name, resolved by the loader
};

struct GroupDescriptor {
  i16 code;
  u16 offset;    // of the field in the record (for a dash field, in dash 0)
  u8 kind;
  i8 element;    // the coordinate of a point: 0 x, 1 y, 2 z
  u16 size;      // bytes of a text field (the copy is cut to fit)
};

// The rows of a table kind (the multiline style's fill MlineStyleData) and their number; null
// outside the kinds.
const GroupDescriptor* GroupDescriptors(int kind, int* count);
// The row of a code, by binary search; null when the kind does not take the code.
const GroupDescriptor* FindGroupDescriptor(int kind, i16 code);
// True for the linetype groups that fill a dash (49, which opens the next dash, 75, 46, 50, 44,
// 45, 340, 74 and 9): their rows give the field's offset in the first dash.
bool IsLinetypeDashCode(i16 code);

// The records a new VIEW and VPORT start from.
const ViewRecord& DefaultViewRecord();
const VportRecord& DefaultVportRecord();

}  // namespace toolkit
