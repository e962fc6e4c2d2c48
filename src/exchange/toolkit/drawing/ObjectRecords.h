// The non-graphical objects of a drawing (R13 and later): each kept as an object header and an
// object data area laid out by its type, in the drawing's OBJECTS list (Objects.h). Type codes:
// 32 DICTIONARY, 33 MLINESTYLE, 36 GROUP; the drawing's class numbers for the eleven class-based
// kinds below; 499 an object of another declared class, re-encoded as a proxy; 100 a proxy or
// zombie object until its group 91 gives its class.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;

enum : i16 {
  kObjectDictionary = 32,
  kObjectMlineStyle = 33,
  kObjectClassKind = 34,   // "CLASS", as the DXF object reader names it
  kObjectGroup = 36,
  kObjectProxyRead = 100,
  kObjectDeclaredClass = 499,
};

struct ObjectHeader {
  Handle handle;           // 5
  i16 type;
  TempStream* xdata;       // 1000 and up
  TempStream* reactors;    // 330 in "{ACAD_REACTORS"
  i32 reactorCount;
};

inline constexpr int kEntryNameSize = 64;

// One dictionary entry as its entry stream holds it: 72 bytes.
struct DictionaryEntry {
  char name[kEntryNameSize];
  Handle handle;
};
static_assert(sizeof(DictionaryEntry) == 72);

struct DictionaryData {
  i32 count;
  TempStream* entries;     // DictionaryEntry each
};
struct GroupData {
  char description[kEntryNameSize];  // 300
  i32 count;
  i16 unnamed;             // 70
  i16 selectable;          // 71, default 1
  TempStream* handles;     // 340
};
// One element of a multiline style as its element stream holds it: 16 bytes.
struct MlineElement {
  i16 colour;              // 62
  i16 linetype;            // 6: 32767 BYLAYER, 32766 BYBLOCK, else the linetype's place
  u8 padding[4];
  double offset;           // 49
};
static_assert(sizeof(MlineElement) == 16);
struct MlineStyleData {
  char name[33];           // 2
  i16 flags;               // 70
  char description[256];   // 3
  i16 fillColour;          // 62, default 256
  double startAngle;       // 51, radians
  double endAngle;         // 52, radians
  u8 elementCount;         // 71, default 2
  TempStream* elements;    // MlineElement each
};
struct XRecordData {
  i32 dataSize;            // eight times the bytes of the stream
  TempStream* data;        // GroupItems in their stored form
};
struct IdBufferData {
  i32 count;
  TempStream* handles;     // 330
};
struct DictionaryVarData {
  i16 schema;              // the first group
  char value[256];         // the second group
};
struct ImageDefReactorData {
  i32 classVersion;        // 90
  TempStream* image;       // one Handle: 330
};
struct ImageDefData {
  i32 classVersion;        // 90
  char fileName[512];      // 1
  double size[2];          // 10, 20
  double pixel[2];         // 11, 21
  i16 loaded;              // 280
  i16 units;               // 281
};
struct RasterVariablesData {
  i32 classVersion;        // 90
  i16 frame, quality, units;  // 70, 71, 72
};
struct SpatialFilterData {
  i16 count;               // 70
  TempStream* boundary;    // 10 and 20 values in file order
  double extrusion[3];     // 210, default (0, 0, 1)
  double origin[3];        // 11
  i16 display;             // 71, default 1
  i16 frontClip, backClip; // 72, 73
  double front, back;
  double inverse[4][3];
  double clip[4][3];
};
struct SortEntsData {
  Handle owner;            // 330
  i32 count;
  TempStream* sortHandles; // 5 after each 331
  TempStream* entities;    // 331
};
struct LayerIndexData {
  i32 count;
  i32 stamp[2];            // 40: Julian day, milliseconds
  TempStream* entries;     // per entry its count (90) and the layer name (8)
  TempStream* indexes;     // 360
};
struct SpatialIndexData {
  i32 stamp[2];            // 40
  TempStream* bits;        // filled by the R13/R14 reader
  i32 bitCount;
};
struct ObjectPtrData {
  TempStream* bits;
  i32 bitCount;
};
struct ProxyObjectData {
  i32 dataSize;            // 93, in bits
  i32 identifierCount;
  TempStream* data;        // 310, or the re-encoded bit stream
  TempStream* identifiers; // 330 to 369
};

struct ObjectData {
  union {
    DictionaryData dictionary;
    GroupData group;
    MlineStyleData mlineStyle;
    XRecordData xrecord;
    IdBufferData idBuffer;
    DictionaryVarData dictionaryVar;
    ImageDefReactorData imageDefReactor;
    ImageDefData imageDef;
    RasterVariablesData rasterVariables;
    SpatialFilterData spatialFilter;
    SortEntsData sortEnts;
    LayerIndexData layerIndex;
    SpatialIndexData spatialIndex;
    ObjectPtrData objectPtr;
    ProxyObjectData proxy;
    u8 bytes[sizeof(ImageDefData)];
  };
};

// The layouts an object type may have.
enum ObjectLayout : int {
  kLayoutDictionary,
  kLayoutMlineStyle,
  kLayoutGroup,
  kLayoutXRecord,
  kLayoutIdBuffer,
  kLayoutDictionaryVar,
  kLayoutImageDef,
  kLayoutImageDefReactor,
  kLayoutLayerIndex,
  kLayoutObjectPtr,
  kLayoutRasterVariables,
  kLayoutSortEnts,
  kLayoutSpatialFilter,
  kLayoutSpatialIndex,
  kLayoutProxy,
};
// The layout of a type code: 32, 33 and 36, then the drawing's class numbers in the order
// XRECORD, IDBUFFER, DICTIONARYVAR, IMAGEDEF, IMAGEDEF_REACTOR, LAYER_INDEX, OBJECT_PTR,
// RASTERVARIABLES, SORTENTSTABLE, SPATIAL_FILTER, SPATIAL_INDEX; anything else a proxy.
ObjectLayout ObjectLayoutOf(const Drawing* drawing, i16 type);
// The bytes of data an object of that layout keeps.
u32 ObjectDataSize(ObjectLayout layout);

}  // namespace toolkit
