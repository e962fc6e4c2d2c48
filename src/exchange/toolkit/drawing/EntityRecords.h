// The records every entity travels in between the toolkit and its callers: an EntityHeader,
// what all entities share, and an EntityData, one area laid out by the entity's EntityTypeCode.
// The built-in types are 1 to 35; codes above 497 belong to classes: 498 proxy entities, 499
// proxy objects, 500 and up the drawing's class records in list order. LWPOLYLINE, HATCH, IMAGE
// and OLE2FRAME have layouts of their own; every other class entity the common one. Points are
// three doubles, angles radians; variable-length parts live in TempStreams the records point to,
// owned by the entity and null when empty. The field comments give the DXF groups.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct TempStream;

enum EntityTypeCode : i16 {
  kEntityLine = 1,
  kEntityPoint = 2,
  kEntityCircle = 3,
  kEntityShape = 4,
  kEntityEllipse = 5,
  kEntitySpline = 6,
  kEntityText = 7,
  kEntityArc = 8,
  kEntityTrace = 9,
  kEntityRegion = 10,
  kEntitySolid = 11,
  kEntityBlock = 12,
  kEntityEndBlock = 13,
  kEntityInsert = 14,
  kEntityAttdef = 15,
  kEntityAttrib = 16,
  kEntitySeqEnd = 17,
  kEntityPolyline = 19,
  kEntityVertex = 20,
  kEntity3dLine = 21,
  kEntity3dFace = 22,
  kEntityDimension = 23,
  kEntityViewport = 24,
  kEntity3dSolid = 25,
  kEntityRay = 26,
  kEntityXLine = 27,
  kEntityMText = 28,
  kEntityLeader = 29,
  kEntityTolerance = 30,
  kEntityMLine = 31,
  kEntityBody = 35,
  kProxyEntity = 498,
  kProxyObject = 499,
  kFirstClassNumber = 500,
};
inline constexpr int kEntityNameCount = 35;
// The DXF name of a built-in code ("" at 18 and 32 to 34), null outside 1 to 35.
const char* EntityTypeName(int code);
// True for the codes of classes (above 497).
inline bool IsClassCode(int code) { return code > 497; }

// Header flags.
enum : u8 {
  kEntityPaperSpace = 0x01,
  kEntityExtruded = 0x02,    // the extrusion differs from (0, 0, 1)
  kEntityInvisible = 0x04,
  kEntityUnreadableNumber = 0x08,  // a value of the file that is no number was read as 0.0
};

struct EntityHeader {
  i16 type;
  Handle handle;            // 5
  Handle layer;             // 8, by name
  Handle linetype;          // 6, by name
  Handle xdict;             // 360 in "{ACAD_XDICTIONARY"
  double thickness;         // 39
  i16 colour;               // 62; 256 by layer
  double extrusion[3];      // 210, 220, 230
  double linetypeScale;     // 48
  u8 flags;                 // 67, 60
  u32 cleared;
  TempStream* xdata;
  i32 reactorCount;         // 330 in "{ACAD_REACTORS"
  TempStream* reactors;
};
// All zero but colour 256, extrusion (0, 0, 1) and linetype scale 1.0: what every new entity is
// copied from.
const EntityHeader& EntityHeaderTemplate();

inline constexpr int kTextSize = 2048;
inline constexpr int kAttributeTextSize = 513;
inline constexpr int kAttributeValueSize = 2049;
inline constexpr int kDimensionTextSize = 1024;
inline constexpr int kMTextBufferSize = 256;
inline constexpr int kBlockPathSize = 512;

struct LineData { double start[3], end[3]; };                                    // 10, 11
struct PointData { double location[3]; double xAxisAngle; };                     // 10, 50
struct CircleData { double centre[3]; double radius; };                          // 10, 40
struct ShapeData {
  double insertion[3];      // 10
  double size;              // 40
  u8 number;                // 2, by name
  double rotation;          // 50
  double xScale;            // 41
  double oblique;           // 51
  Handle style;
};
struct EllipseData { double centre[3], majorAxis[3]; double ratio, startParameter, endParameter; };
struct SplineData {
  i16 degree, flags, knotCount, controlCount, fitCount;   // 71, 70, 72, 73, 74
  double knotTolerance, controlTolerance, fitTolerance;  // 42, 43, 44
  double startTangent[3], endTangent[3];                 // 12, 13
  TempStream* geometry;     // knots, control points (and weights), fit points
};
// The options TEXT, ATTDEF and ATTRIB share.
struct TextOptions {
  double height;            // 40
  double rotation;          // 50
  double xScale;            // 41
  double oblique;           // 51
  u8 generationFlags;       // 71
  u8 horizontal;            // 72
  u8 vertical;              // 73 (74 for attributes)
  double alignment[2];      // 11, 21
  Handle style;             // 7, by name
};
struct TextData {
  double insertion[3];      // 10
  TextOptions options;
  char text[kTextSize];     // 1
};
struct ArcData { double centre[3]; double radius, startAngle, endAngle; };        // 10, 40, 50, 51
struct CornersData { double corners[4][3]; };                                    // TRACE, SOLID
struct ModelerData {        // REGION, 3DSOLID, BODY
  TempStream* modeler;      // 1, 3
  TempStream* second;
  u8 flag;
};
struct BlockData {
  double base[3];           // 10
  char name[33];            // 3
  char path[kBlockPathSize];  // 1
};
struct InsertData {
  i16 attributesFollow;     // 66
  double insertion[3];      // 10
  double scale[3];          // 41, 42, 43
  double rotation;          // 50
  double rowSpacing;        // 45
  double columnSpacing;     // 44
  i16 rows, columns;        // 71, 70
  Handle block;             // 2, by name
};
struct AttributeFront {
  double insertion[3];      // 10
  u8 flags;                 // 70
  i16 fieldLength;          // 73
  TextOptions options;
};
struct AttdefData {
  AttributeFront front;
  char prompt[kAttributeTextSize];   // 3
  char tag[kAttributeTextSize];      // 2
  char value[kAttributeTextSize];    // 1
};
struct AttribData {
  AttributeFront front;
  char tag[kAttributeTextSize];      // 2
  char value[kAttributeValueSize];   // 1
};
struct PolylineData {
  double elevation;                  // 30, 38
  double startWidth, endWidth;       // 40, 41
  i16 curveType;                     // 75
  i16 mDensity, nDensity;            // 73, 74
  i16 mCount, nCount;                // 71, 72
  i16 flags;                         // 70
};
enum : i16 { kVertex3d = 0x20, kVertexMesh = 0x40, kVertexPolyface = 0x80 };
struct VertexData {
  double location[3];                // 10
  i16 flags;                         // 70
  double startWidth, endWidth;       // 40, 41
  i16 startWidthGiven, endWidthGiven;
  double bulge;                      // 42
  double tangent;                    // 50
  i16 faceCount;
  i16 faces[4];                      // 71 to 74
};
struct FaceData { double corners[4][3]; i16 invisibleEdges; };                  // 3DFACE
struct DimensionData {
  i16 point12Given;
  double insertion[3];               // 12
  u8 type;                           // 70
  double point16[3], point13[3], point14[3], point15[3];
  double leaderLength;               // 40
  double rotation;                   // 50
  double textRotation;               // 53
  double extensionAngle;             // 52
  double textMid[3];                 // 11
  double definition[3];              // 10
  double horizontal;                 // 51
  Handle block;                      // 2, by name
  Handle dimStyle;                   // 3, by name
  double angle;                      // 54
  char text[kDimensionTextSize];     // 1
};
struct ViewportData {
  i16 on;
  i16 status;                        // 68
  double centre[3];                  // 10
  double width, height;              // 40, 41
  i16 identifier;                    // 69
  u8 deleted;
  i16 word;
  char name[33];
};
// What reader slot 19 gives for one paper-space VIEWPORT: the fields it shares with the entity,
// and what names the entity (R12 family: its file position, the top bit marking one relative to
// the entity section; R13/R14: its Handle, null for none).
struct ViewportEntityRecord {
  ViewportData data;
  i32 entityPosition;
  Handle entity;
};
struct RayData { double base[3], direction[3]; };                                // RAY, XLINE
struct MTextData {
  double insertion[3];               // 10
  double xAxis[3];                   // 11
  double height, width;              // 40, 41
  u8 attachment, direction;          // 71, 72
  double extents[2];
  Handle style;                      // 7, by name
  TempStream* text;                  // the text of several pieces, or of 256 bytes or more
  char buffer[kMTextBufferSize];     // the text of one shorter piece
};
struct LeaderData {
  i16 vertexCount;                   // 76
  u8 pathType, arrowhead, hookDirection, hookline;   // 72, 71, 74, 75
  i16 creation, colour;              // 73, 77
  double textHeight, textWidth;      // 40, 41
  double blockOffset[3];             // 213
  double horizontal[3];              // 211
  double annotationOffset[3];        // 212
  Handle annotation;                 // 340
  Handle dimStyle;                   // 3, by name
  TempStream* vertices;
};
struct ToleranceData {
  double insertion[3], xAxis[3];     // 10, 11
  Handle dimStyle;                   // 3, by name
  double dwgValue;
  char text[kDimensionTextSize];     // 1
};
struct MLineData {
  double scale;                      // 40
  i16 justification, flags, lines, vertexCount;  // 70, 71, 73, 72
  double start[3];                   // 10
  Handle style;                      // 340, or 2 by name
  TempStream* vertices;
};

// ---- Class-based entities ----
enum : u16 {
  kLwConstantWidth = 0x0004,
  kLwBulges = 0x0010,
  kLwWidths = 0x0020,
  kLwLinetypeGeneration = 0x0100,
  kLwClosed = 0x0200,
};
struct LwPolylineData {
  i32 vertexCount;                   // 90
  u16 flags;
  double elevation;                  // 38
  double constantWidth;              // 43
  TempStream* vertices;              // x, y, then bulge and widths when flagged
};
struct HatchData {
  double elevation[3];               // 10
  char pattern[33];                  // 2
  i16 associative, solid;            // 71, 70
  TempStream* boundary;
  i32 pathCount;                     // 91
  i16 style, patternType;            // 75, 76
  double patternAngle, patternScale; // 52, 41
  i16 doubled, patternLines;         // 77, 78
  TempStream* patternStream;
  TempStream* sources;               // 330
  double pixelSize;                  // 47
  TempStream* seeds;
  i32 seedCount;                     // 98
};
struct ImageData {
  u32 classVersion;
  double insertion[3];               // 10
  double size[2];                    // 13, 23
  double u[3], v[3];                 // 11, 12
  i16 clipping, brightness, contrast, fade;  // 280 to 283
  i16 boundaryType, display;         // 71, 70
  i32 clipCount;                     // 91
  double corners[4];
  TempStream* clipVertices;
  TempStream* data;                  // 92, 310
  Handle definition;                 // 340
  Handle reactor;                    // 360
  TempStream* cleared;
};
struct Ole2FrameData {
  i16 version;                       // 70
  i32 dataLength;
  double upperLeft[3], lowerRight[3];  // 10, 11
  TempStream* data;                  // 310
};
struct ClassEntityData {
  i16 proxyClass;                    // 90
  i16 classNumber;                   // 91
  i32 dataSize;                      // 93, in bits
  i32 identifierCount;
  TempStream* data;                  // 310 after 93
  TempStream* identifiers;           // 330 to 369
  TempStream* graphics;              // 310 after 92
};

struct EntityData {
  union {
    LineData line;                   // also 3DLINE
    PointData point;
    CircleData circle;
    ShapeData shape;
    EllipseData ellipse;
    SplineData spline;
    TextData text;
    ArcData arc;
    CornersData corners;             // TRACE, SOLID
    ModelerData modeler;             // REGION, 3DSOLID, BODY
    BlockData block;
    InsertData insert;
    AttdefData attdef;
    AttribData attrib;
    PolylineData polyline;
    VertexData vertex;
    FaceData face;
    DimensionData dimension;
    ViewportData viewport;
    RayData ray;                     // RAY, XLINE
    MTextData mtext;
    LeaderData leader;
    ToleranceData tolerance;
    MLineData mline;
    LwPolylineData lwpolyline;
    HatchData hatch;
    ImageData image;
    Ole2FrameData ole2frame;
    ClassEntityData classEntity;
    u8 bytes[sizeof(AttribData)];
  };
};

}  // namespace toolkit
