/*
 * Lets one set of load stages read either format by calling through a table of function pointers.
 * An install routine fills its format's static table and publishes it in the global context; a
 * drawing finds its table through its own reader pointer, which is not set here. Each forwarder
 * hands a member pointer and a failure message to Call, which looks the slot up in that drawing's
 * table and passes the arguments on unchanged. The table stages call a start forwarder first, then
 * the matching read forwarder once per record.
 */
#include "ReaderSlotTable.h"

#include "Drawing.h"
#include "DwgEntitySlots.h"
#include "DwgR13FileSections.h"
#include "DwgR13ObjectReaders.h"
#include "DwgReadHeader.h"
#include "DwgTableSlots.h"
#include "DxfBlockRecordNames.h"
#include "DxfEntityReader.h"
#include "DxfObjects.h"
#include "DxfReader.h"
#include "ToolkitContext.h"

namespace toolkit {

namespace {

// Static storage starts both tables zeroed, so a slot that an install routine does not assign
// stays null, which is what Call tests for.
ReaderSlotTable gDwgTable;
ReaderSlotTable gDxfTable;

// The drawing's routine in that slot called with the arguments; zero, with the failure noted,
// when there is none.
template <typename Routine, typename... Args>
auto Call(Drawing* drawing, Routine ReaderSlotTable::*slot, const char* role, Args... args) {
  // A drawing without a table and a table with an empty slot both give a null routine, so the one
  // test below covers them. The drawing itself must not be null.
  const Routine routine = drawing->reader ? drawing->reader->*slot : nullptr;
  using Result = decltype(routine(drawing, args...));
  if (!routine) {
    Fail(kErrReaderSlotMissing, role);
    // Result is the slot's own return type: u16 for nextObjectKind, i16 for the other slots.
    return Result(0);
  }
  return routine(drawing, args...);
}

}  // namespace

// Leaves readBlockRecordName and unused29 null. The context must exist already, since the table's
// address is stored in it at the end; a second call writes the same pointers again.
void InstallDwgReader() {
  ReaderSlotTable& t = gDwgTable;
  t.readHeader = DwgReadHeader;
  t.readClass = DwgReadClassRecord;
  t.startClasses = DwgStartClasses;
  t.startObjects = DwgCollectObjectHandles;
  t.nextObjectKind = DwgNextObjectKind;
  t.startMlineStyles = DwgStartMlineStyles;
  t.readDictionary = DwgReadDictionary;
  t.readMlineStyle = DwgReadMlineStyle;
  t.readGroup = DwgReadGroup;
  // LoadObjects sends here every kind that is not a dictionary, multiline style or group, not just
  // the custom classes it lists.
  t.readObject = DwgReadCustomObject;
  t.readBlockHeader = DwgReadBlockHeaderRecord;
  t.readDimStyle = DwgReadDimStyleRecord;
  t.readLayer = DwgReadLayerRecord;
  t.readLinetype = DwgReadLinetypeRecord;
  t.readAppId = DwgReadAppIdRecord;
  t.readTextStyle = DwgReadTextStyleRecord;
  t.readUcs = DwgReadUcsRecord;
  t.readView = DwgReadViewRecord;
  t.readVport = DwgReadVportRecord;
  t.readViewportEntity = DwgReadViewportEntityRecord;
  t.readEntity = DwgReadEntity;
  t.startBlockEntities = DwgStartEntities;
  t.startLayoutEntities = DwgStartLayoutEntities;
  t.startBlockHeaders = DwgStartBlockHeaders;
  t.startDimStyles = DwgStartDimStyles;
  t.startLayers = DwgStartLayers;
  t.startLinetypes = DwgStartLinetypes;
  t.startAppIds = DwgStartAppIds;
  t.startTextStyles = DwgStartTextStyles;
  t.startUcss = DwgStartUcss;
  t.startViews = DwgStartViews;
  t.startViewportEntities = DwgStartViewportEntities;
  t.startVports = DwgStartVports;
  gToolkitContext->dwgReader = &gDwgTable;
}
// Leaves startMlineStyles and unused29 null; neither has a forwarder below, so Call is not asked
// for them.
void InstallDxfReader() {
  ReaderSlotTable& t = gDxfTable;
  // The slot needs a function returning u16. A lambda without captures converts to a plain
  // function pointer, so it can sit in the slot and convert the result.
  t.nextObjectKind = [](Drawing* drawing) { return u16(DxfNextObjectKind(drawing)); };
  t.readDictionary = DxfReadDictionary;
  t.readObject = DxfReadObject;
  t.readBlockHeader = DxfReadBlockHeaderRecord;
  t.readBlockRecordName = DxfReadBlockRecordName;
  t.readClass = DxfReadClassRecord;
  t.readDimStyle = DxfReadDimStyleRecord;
  t.readEntity = DxfReadEntity;
  t.readGroup = DxfReadGroupObject;
  t.readHeader = DxfReadHeader;
  t.readLayer = DxfReadLayerRecord;
  t.readLinetype = DxfReadLinetypeRecord;
  t.readMlineStyle = DxfReadMlineStyle;
  t.readAppId = DxfReadAppIdRecord;
  t.readTextStyle = DxfReadTextStyleRecord;
  t.readUcs = DxfReadUcsRecord;
  t.readView = DxfReadViewRecord;
  t.readVport = DxfReadVportRecord;
  t.readViewportEntity = DxfReadViewportEntityRecord;
  t.startBlockEntities = DxfStartEntities;
  t.startBlockHeaders = DxfStartBlockHeaders;
  t.startClasses = DxfStartClasses;
  t.startDimStyles = DxfStartDimStyles;
  t.startLayoutEntities = DxfStartLayoutEntities;
  t.startLayers = DxfStartLayers;
  t.startLinetypes = DxfStartLinetypes;
  t.startObjects = DxfStartObjects;
  t.startAppIds = DxfStartAppIds;
  t.startTextStyles = DxfStartTextStyles;
  t.startUcss = DxfStartUcss;
  t.startViews = DxfStartViews;
  t.startViewportEntities = DxfStartViewportEntities;
  t.startVports = DxfStartVports;
  gToolkitContext->dxfReader = &gDxfTable;
}
ReaderSlotTable* DwgReaderTable() { return gToolkitContext->dwgReader; }
ReaderSlotTable* DxfReaderTable() { return gToolkitContext->dxfReader; }

// LoadObjects leaves its loop at 0, so a missing slot stops it just as the end of the objects
// does.
u16 ReaderNextObjectKind(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::nextObjectKind, "no reader routine: NextObjectKind");
}

i16 ReaderReadDictionary(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readDictionary, "no reader routine: ReadDictionary", head, data, xdata);
}

// For a custom class LoadObjects sets head->type before this call; for other kinds it relies on
// the type found there afterwards.
i16 ReaderReadObject(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readObject, "no reader routine: ReadObject", head, data, xdata);
}

i16 ReaderReadBlockHeader(Drawing* drawing, BlockHeader* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readBlockHeader, "no reader routine: ReadBlockHeader", record, xdata);
}

// No announced count limits the class stage: LoadClasses calls this until it answers 0, then
// compares the context's error with its earlier value to tell the end from a failure.
i16 ReaderReadClass(Drawing* drawing, ClassRecord* record) {
  return Call(drawing, &ReaderSlotTable::readClass, "no reader routine: ReadClass", record);
}

// LoadDimStyles fills an empty dimtxsty with the first text style after this call, so the text
// styles have to be loaded before.
i16 ReaderReadDimStyle(Drawing* drawing, DimStyleRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readDimStyle, "no reader routine: ReadDimStyle", record, xdata);
}

i16 ReaderReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readEntity, "no reader routine: ReadEntity", header, data, xdata);
}

i16 ReaderReadGroup(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readGroup, "no reader routine: ReadGroup", head, data, xdata);
}

i16 ReaderReadHeader(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::readHeader, "no reader routine: ReadHeader");
}

// LoadLayers hands this to ReadTable as a function pointer, as other stages do with the linetype,
// view and text style readers, so the parameters have to stay drawing, record, flag. An answer of
// 0 makes ReadTable free the whole table, not skip one record.
i16 ReaderReadLayer(Drawing* drawing, LayerRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readLayer, "no reader routine: ReadLayer", record, xdata);
}

i16 ReaderReadLinetype(Drawing* drawing, LinetypeRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readLinetype, "no reader routine: ReadLinetype", record, xdata);
}

i16 ReaderReadMlineStyle(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readMlineStyle, "no reader routine: ReadMlineStyle", head, data, xdata);
}

i16 ReaderReadAppId(Drawing* drawing, AppIdRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readAppId, "no reader routine: ReadAppId", record, xdata);
}

i16 ReaderReadTextStyle(Drawing* drawing, TextStyleRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readTextStyle, "no reader routine: ReadTextStyle", record, xdata);
}

i16 ReaderReadUcs(Drawing* drawing, UcsRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readUcs, "no reader routine: ReadUcs", record, xdata);
}

i16 ReaderReadView(Drawing* drawing, ViewRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readView, "no reader routine: ReadView", record, xdata);
}

i16 ReaderReadVport(Drawing* drawing, VportRecord* record, u8* xdata) {
  return Call(drawing, &ReaderSlotTable::readVport, "no reader routine: ReadVport", record, xdata);
}

// Has no extended-data flag, so it fits neither the RecordSlot type nor ReadTable's read
// parameter.
i16 ReaderReadViewportEntity(Drawing* drawing, ViewportEntityRecord* record) {
  return Call(drawing, &ReaderSlotTable::readViewportEntity, "no reader routine: ReadViewportEntity", record);
}

i16 ReaderStartBlockEntities(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startBlockEntities, "no reader routine: StartBlockEntities");
}

i16 ReaderStartBlockHeaders(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startBlockHeaders, "no reader routine: StartBlockHeaders");
}

// LoadClasses calls this for R13 and later; an older file gets just the default classes.
i16 ReaderStartClasses(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startClasses, "no reader routine: StartClasses");
}

// Reached when the file announces at least one dimension style; otherwise LoadDimStyles makes
// STANDARD without reading.
i16 ReaderStartDimStyles(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startDimStyles, "no reader routine: StartDimStyles");
}

i16 ReaderStartLayoutEntities(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startLayoutEntities, "no reader routine: StartLayoutEntities");
}

i16 ReaderStartLayers(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startLayers, "no reader routine: StartLayers");
}

i16 ReaderStartLinetypes(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startLinetypes, "no reader routine: StartLinetypes");
}

i16 ReaderStartObjects(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startObjects, "no reader routine: StartObjects");
}

i16 ReaderStartAppIds(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startAppIds, "no reader routine: StartAppIds");
}

i16 ReaderStartTextStyles(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startTextStyles, "no reader routine: StartTextStyles");
}

i16 ReaderStartUcss(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startUcss, "no reader routine: StartUcss");
}

i16 ReaderStartViews(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startViews, "no reader routine: StartViews");
}

i16 ReaderStartViewportEntities(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startViewportEntities, "no reader routine: StartViewportEntities");
}

// LoadViewports checks the announced count against kMaxVportRecords first, so a refused count does
// not get as far as the format's routine.
i16 ReaderStartVports(Drawing* drawing) {
  return Call(drawing, &ReaderSlotTable::startVports, "no reader routine: StartVports");
}

}  // namespace toolkit
