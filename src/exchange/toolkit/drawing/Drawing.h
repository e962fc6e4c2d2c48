// The Drawing: the toolkit's in-memory drawing database, one heap record holding a drawing's
// header record, its tables, its block and entity lists, its non-graphical objects, classes,
// handle index and handle counter, and, while a file is open, the file and the reading state.
// The same record serves as the write context of a save. The table records are in
// TableRecords.h, the table cursors in DrawingTables.h, the entity lists in EntityLists.h.
#pragma once

#include <cstdio>

#include "BitStreams.h"
#include "DwgR12HeaderState.h"
#include "DwgR13ReadState.h"
#include "HandleIndex.h"
#include "HeaderRecord.h"
#include "Handles.h"
#include "ShapeFonts.h"
#include "TableRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct BufferedFile;
struct DwgR13WriteState;
struct ReaderSlotTable;
struct StorageList;
struct TempStream;

// The twelve table lists, in the drawing's order.
enum DrawingTable : int {
  kListLayer,
  kListLinetype,
  kListUcs,
  kListView,
  kListVport,
  kListViewportEntities,
  kListDimStyle,
  kListAppId,
  kListBlock,
  kListStyle,
  kListClass,
  kListObjects,
  kDrawingListCount
};

// The classes whose numbers a drawing keeps (0 while the drawing has no such class).
enum KnownClass : int {
  kClassOle2Frame,
  kClassHatch,
  kClassLwPolyline,
  kClassImage,
  kClassXRecord,
  kClassIdBuffer,
  kClassDictionaryVar,
  kClassImageDef,
  kClassImageDefReactor,
  kClassRasterVariables,
  kClassSpatialFilter,
  kClassSortEntsTable,
  kClassLayerIndex,
  kClassSpatialIndex,
  kClassObjectPtr,
  kKnownClassCount
};

// The table-control handles, one per symbol table.
enum ControlHandle : int {
  kControlBlockRecord,
  kControlLayer,
  kControlStyle,
  kControlLinetype,
  kControlView,
  kControlUcs,
  kControlVport,
  kControlAppId,
  kControlDimStyle,
  kControlViewportEntity,
  kControlHandleCount
};

// The record counts the header reader announces for a file's tables.
enum AnnouncedCount : int {
  kCountLinetypes,
  kCountLayers,
  kCountVports,
  kCountUcss,
  kCountAppIds,
  kCountViews,
  kCountTextStyles,
  kCountDimStyles,
  kCountBlockHeaders,
  kCountViewportEntities,
  kAnnouncedCountKinds
};

// The references the entity loader last turned into Handles, one per kind: the R12-family
// index or the DXF name looked up, and the Handle it gave.
enum ReferenceKind : int { kRefLayer, kRefLinetype, kRefTextStyle, kRefBlock, kRefDimStyle, kReferenceKinds };
struct ReferenceCache {
  u8 valid;
  i16 index;
  char name[kNameSize];
  Handle handle;
};

// The entity loader's state over one load: the reference caches and the gathering of a plain
// 2D POLYLINE, its VERTEX records and SEQEND into one LWPOLYLINE.
struct LayerNameIndex;
struct EntityLoadState {
  // The layer table's names while a DXF file's entities load (EntityLoader.h); owned, freed as
  // the load ends.
  LayerNameIndex* layerNames;
  ReferenceCache caches[kReferenceKinds];
  ReferenceCache earlier[kReferenceKinds];  // by name: the one found before, as layers alternate
  u8 gathering;
  u8* held;                        // the records held back, header and data each
  u32 heldSize, heldCapacity;
  i32 vertexCount;
  double startWidth, endWidth;     // the POLYLINE's default widths
  double widthCandidate;
  double lastPoint[3];
  u8 notConvertible, widthsVary, bulges;
};

// What the DXF reader's scanning pass finds of a file: where each section and table lies, so
// that every load stage can go straight to its records.
inline constexpr int kDxfNotedTables = 10;  // by TableKind, BLOCK (8) unused
inline constexpr int kPassedOverKinds = 8;  // entity kinds a drawing keeps the names of
struct DxfFindings {
  u32 length, progressStep, nextProgress;
  i16 percent;
  i32 steps;
  u32 presence;                    // 0x1 HEADER, then 0x2 << TableKind (BLOCK_RECORD 0x200)
  u32 firstRecord[kDxfNotedTables];
  i32 recordCount[kDxfNotedTables];
  u32 classesStart;
  u32 blocksStart;
  i32 blockCount;
  TempStream* blockPositions;      // 32-bit file positions of the BLOCK entities
  TempStream* blockReader;
  u32 entitiesStart, entitiesEnd;  // entitiesEnd: where the section's ENDSEC group lies
  i32 viewportCount;
  TempStream* viewportPositions;   // of the VIEWPORT entities (AC1009 and later)
  TempStream* viewportReader;
  u32 mlineStyleStart;
  i32 mlineStyleCount;
  u8 entityMode;                   // 0 the ENTITIES section, 1 a block's entities
  u8 wideCodes;                    // binary DXF whose group codes take two bytes whatever its version
};

// What kind of file a drawing was read from.
enum : i8 { kFileKindDwg = 0, kFileKindAsciiDxf = 1, kFileKindBinaryDxf = 2 };

struct Drawing {
  char fileName[256];
  HeaderRecord* header;
  Handle controls[kControlHandleCount];
  Handle mlineStyleDictionary;
  Handle groupDictionary;
  Handle namedObjectDictionary;
  Handle modelSpaceBlock;
  Handle paperSpaceBlock;
  Handle byBlockLinetype;
  Handle byLayerLinetype;
  Handle layoutBlockEntities[4];   // BLOCK and ENDBLK of model space, then of paper space
  u8 loading;                      // 1 while a file is being loaded
  TempStream* pendingBlockReferences[2];
  TempStream* pendingStreams[2];   // their open writers
  i16 classNumbers[kKnownClassCount];
  TempStream* workStreams[3];
  HandleIndex index;
  u8 noFile;                       // 1 while no input file is open
  StorageList* modelSpace;
  StorageList* paperSpace;
  i8 fileKind;                     // 0 DWG, 1 ASCII DXF, 2 binary DXF
  i16 outputVersion;
  i16 version;                     // VersionCode of the loaded file or the new drawing
  ShapeCache shapeCache;
  ShapeFont* fonts;                // the drawing's own shape fonts
  StorageList* lists[kDrawingListCount];
  TempStream* moreWorkStreams[2];
  Handle currentObject;
  i32 blockRecordExtras[2];        // model space, paper space
  BufferedFile* file;              // valid while noFile is 0
  ReaderSlotTable* reader;
  Handle handSeed;                 // the next Handle to give out
  BitReaderState bits;             // the bit reader over this drawing's file or a stream
  ObjectMap objectMap;             // where the objects of an R13/R14 file lie
  DwgR13EntityWalk entityWalk;     // the entity reader's walk along an R13/R14 file's chains
  u32 dxfObjectsStart;             // where a DXF file's OBJECTS section begins; 0 without one
  u32 dxfBlockRecordStart;         // where its first BLOCK_RECORD entry begins; 0 without one
  // The extended-data references to patch once the tables are loaded (XDataFixups.h): the
  // stream, its open writer and its record count.
  TempStream* xdataFixups;
  TempStream* xdataFixupWriter;
  i32 xdataFixupCount;
  // Whether an entity read without a Handle gets the next one: of the layouts, of block
  // definitions (set from the version, the file kind and HANDLING once the header is read).
  u8 layoutEntityHandles;
  u8 blockEntityHandles;
  // ---- While a file loads ----
  i32 announced[kAnnouncedCountKinds];  // set by the header reader
  u8 closeAfterLoad;
  i16 visretain;                   // the header's VISRETAIN, for the layer stage
  i16 proxyEntityClass;            // the class numbers of "DxfZombieEntity" and "DxfZombieObject"
  i16 proxyObjectClass;
  i32 classCount;
  i16 entityError;                 // why the last LoadEntity failed; 0 while all goes well
  i16 loadProgress;                // the entity stage's reading progress, 0 to 100
  i16 stagePercent;                // the load's progress as the stage running began, 0 to 100
  i32 layoutEntityPositions[2];    // where the model-space and paper-space entities start
  i32 blockEntityPosition;         // where the entities of the block being read start
  Handle readingBlockHandles[4];  // of the block being read (R13/R14): BLOCK, ENDBLK, first, last
  EntityLoadState entityLoad;
  DxfFindings dxfScan;
  // What the reading passed over, for its caller to tell: the version stamp of a DXF file newer
  // than AC1014 (read as AC1014; empty for the versions the toolkit knows), and the entities of
  // kinds the DXF reader does not know, by name (the first kPassedOverKinds names; the others
  // counted together).
  char newerVersion[8];
  struct PassedOverKind {
    char name[32];
    i32 count;
  } passedOver[kPassedOverKinds];
  i32 passedOverOthers;

  // ---- As the write context of a save ----
  std::FILE* output;               // the output file
  u8 outputClosed;                 // the output was closed already (an abandoned write)
  u8 dxf;                          // 1 for either DXF kind
  u8* workBuffer;                  // the context's work-buffer size
  u32 tableCounts[10];             // BLOCK, LAYER, LTYPE, STYLE, VIEW, UCS, VPORT, DIMSTYLE, APPID, VX
  u32 readerWords[3];
  i16 byLayerIndex;                // the ByLayer and ByBlock linetype indexes
  i16 byBlockIndex;
  i16 r12RecordSizes[10];          // BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE, VX
  BitWriterState writer;           // the bit writer of R13/R14 output
  // DXF output: entities carry Handles (the header's HANDLING, copied with $HANDSEED, whose
  // value goes to handSeed), the BLOCKS section is being written, where ENTITIES starts and
  // the entities written in the current block and section.
  u8 dxfHandles;
  u8 dxfInBlock;
  long dxfEntitiesStart;
  i32 dxfBlockEntities;
  i32 dxfSectionEntities;
  char dxfBlockName[33];           // the block being written (DxfBeginBlock)
  u8 dxfBlockFlags;
  // The output stream is the caller's (a safe replacement's): closing the output only flushes it.
  u8 outputBorrowed;
  Handle conversionHandle;         // the next Handle of a VERTEX or SEQEND made from a LWPOLYLINE
  // The writers' per-file state (their handle cache).
  u8 writerBytes[10];
  Handle writerHandles[5];
  char writerNames[5][33];
  // The R12-family header block's indexes, table descriptors and reading notes.
  DwgR12HeaderState r12;
  // What the R13/R14 reader notes of the file's frame (DwgR13ReadState.h).
  DwgR13ReadState r13read;
  // The R13/R14 file writer's state while it writes (DwgR13WriteState.h); null otherwise.
  DwgR13WriteState* r13;
};

// A new drawing: its lists made, every class number 0, no file (noFile 1), an empty index; the
// error number 0. Null on failure: kErrNoMemoryForDrawing, or kErrNoMemoryList from a list.
Drawing* AllocDrawing();
// Makes the twelve lists (in the order LAYER, LTYPE, UCS, VIEW, VPORT, viewport-entity
// references, DIMSTYLE, APPID, BLOCK, CLASS, STYLE, OBJECTS); 0, with the ones made freed, when
// one cannot be.
i16 InitDrawingLists(Drawing* drawing);
i16 GetFileKind(const Drawing* drawing);
i16 GetVersionCode(const Drawing* drawing);
// The current records of a new drawing: text style and dimension text style the first text
// style, layer the first layer, linetype the first linetype, dimension style the first one, the
// two UCSs none; 1.
i16 SelectCurrentRecords(Drawing* drawing, CurrentRecordHandles* current);

// The drawing's handle counter (and the header's copy of it).
i16 NextHandle(Drawing* drawing, Handle* out);

}  // namespace toolkit
