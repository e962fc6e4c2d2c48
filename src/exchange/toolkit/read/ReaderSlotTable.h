// The reader slot table: the routines through which the drawing loader reads a file, one table
// per format, so that the loader's stages are written once for DWG and DXF. Each slot positions
// the input at a table or reads its next record; the forwarders below call the slot of the table
// the drawing points to. Record readers return 1 for a record and 0 at the end or on failure
// (with the error number set), and set their extended-data flag when the record carries any.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct AppIdRecord;
struct BlockHeader;
struct BlockRecordEntry;
struct ClassRecord;
struct DimStyleRecord;
struct Drawing;
struct EntityData;
struct EntityHeader;
struct LayerRecord;
struct LinetypeRecord;
struct ObjectData;
struct ObjectHeader;
struct TextStyleRecord;
struct UcsRecord;
struct ViewRecord;
struct ViewportEntityRecord;
struct VportRecord;

// Object kinds the next-object slot gives besides class numbers.
enum : u16 {
  kObjectKindNone = 0,
  kObjectKindDictionary = 32,
  kObjectKindMlineStyle = 33,
  kObjectKindClass = 34,
  kObjectKindGroup = 36,
  kObjectKindProxy = 100,
};

using NextObjectKindSlot = u16 (*)(Drawing*);
using ObjectSlot = i16 (*)(Drawing*, ObjectHeader*, ObjectData*, u8* xdata);
using StartSlot = i16 (*)(Drawing*);
template <typename Record>
using RecordSlot = i16 (*)(Drawing*, Record*, u8* xdata);

// The slots, numbered as the loader's table has them (slot 29 is not used by either format).
struct ReaderSlotTable {
  NextObjectKindSlot nextObjectKind;                           // 1
  ObjectSlot readDictionary;                                   // 2
  ObjectSlot readObject;                                       // 3
  // 4; of an R13/R14 DWG file it also reads a layout's block record where the loader put the
  // input (SeekObjectByHandle), leaving the record's Handles in the drawing as for any block.
  RecordSlot<BlockHeader> readBlockHeader;
  i16 (*readBlockRecordName)(Drawing*, BlockRecordEntry*);     // 5 (DXF only)
  i16 (*readClass)(Drawing*, ClassRecord*);                    // 6
  RecordSlot<DimStyleRecord> readDimStyle;                     // 7
  i16 (*readEntity)(Drawing*, EntityHeader*, EntityData*, u8* xdata);  // 8
  ObjectSlot readGroup;                                        // 9
  StartSlot readHeader;                                        // 10
  RecordSlot<LayerRecord> readLayer;                           // 11
  RecordSlot<LinetypeRecord> readLinetype;                     // 12
  ObjectSlot readMlineStyle;                                   // 13
  RecordSlot<AppIdRecord> readAppId;                           // 14
  RecordSlot<TextStyleRecord> readTextStyle;                   // 15
  RecordSlot<UcsRecord> readUcs;                               // 16
  RecordSlot<ViewRecord> readView;                             // 17
  RecordSlot<VportRecord> readVport;                           // 18
  i16 (*readViewportEntity)(Drawing*, ViewportEntityRecord*);  // 19
  StartSlot startBlockEntities;                                // 20
  StartSlot startBlockHeaders;                                 // 21
  StartSlot startClasses;                                      // 22
  StartSlot startDimStyles;                                    // 23
  StartSlot startLayoutEntities;                               // 24
  StartSlot startLayers;                                       // 25
  StartSlot startLinetypes;                                    // 26
  StartSlot startMlineStyles;                                  // 27
  StartSlot startObjects;                                      // 28
  StartSlot unused29;                                          // 29
  StartSlot startAppIds;                                       // 30
  StartSlot startTextStyles;                                   // 31
  StartSlot startUcss;                                         // 32
  StartSlot startViews;                                        // 33
  StartSlot startViewportEntities;                             // 34
  StartSlot startVports;                                       // 35
};

// Point the context at the DWG and the DXF table. The format readers fill their slots; a slot
// that no reader fills refuses through its forwarder.
void InstallDwgReader();
void InstallDxfReader();
// The context's tables (null before the install).
ReaderSlotTable* DwgReaderTable();
ReaderSlotTable* DxfReaderTable();

// The forwarders: each calls its slot of the drawing's table. A drawing without a table, or a
// slot left empty, fails with kErrReaderSlotMissing (0; kObjectKindNone for the object kind).
u16 ReaderNextObjectKind(Drawing* drawing);
i16 ReaderReadDictionary(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);
i16 ReaderReadObject(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);
i16 ReaderReadBlockHeader(Drawing* drawing, BlockHeader* record, u8* xdata);
i16 ReaderReadClass(Drawing* drawing, ClassRecord* record);
i16 ReaderReadDimStyle(Drawing* drawing, DimStyleRecord* record, u8* xdata);
i16 ReaderReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata);
i16 ReaderReadGroup(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);
i16 ReaderReadHeader(Drawing* drawing);
i16 ReaderReadLayer(Drawing* drawing, LayerRecord* record, u8* xdata);
i16 ReaderReadLinetype(Drawing* drawing, LinetypeRecord* record, u8* xdata);
i16 ReaderReadMlineStyle(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);
i16 ReaderReadAppId(Drawing* drawing, AppIdRecord* record, u8* xdata);
i16 ReaderReadTextStyle(Drawing* drawing, TextStyleRecord* record, u8* xdata);
i16 ReaderReadUcs(Drawing* drawing, UcsRecord* record, u8* xdata);
i16 ReaderReadView(Drawing* drawing, ViewRecord* record, u8* xdata);
i16 ReaderReadVport(Drawing* drawing, VportRecord* record, u8* xdata);
i16 ReaderReadViewportEntity(Drawing* drawing, ViewportEntityRecord* record);
i16 ReaderStartBlockEntities(Drawing* drawing);
i16 ReaderStartBlockHeaders(Drawing* drawing);
i16 ReaderStartClasses(Drawing* drawing);
i16 ReaderStartDimStyles(Drawing* drawing);
i16 ReaderStartLayoutEntities(Drawing* drawing);
i16 ReaderStartLayers(Drawing* drawing);
i16 ReaderStartLinetypes(Drawing* drawing);
i16 ReaderStartObjects(Drawing* drawing);
i16 ReaderStartAppIds(Drawing* drawing);
i16 ReaderStartTextStyles(Drawing* drawing);
i16 ReaderStartUcss(Drawing* drawing);
i16 ReaderStartViews(Drawing* drawing);
i16 ReaderStartViewportEntities(Drawing* drawing);
i16 ReaderStartVports(Drawing* drawing);

}  // namespace toolkit
