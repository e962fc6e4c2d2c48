#include "ReaderSlotTable.h"

#include "Drawing.h"
#include "DxfBlockRecordNames.h"
#include "DxfEntityReader.h"
#include "DxfObjects.h"
#include "DxfReader.h"
#include "ToolkitContext.h"

namespace toolkit {

namespace {

ReaderSlotTable gDwgTable;
ReaderSlotTable gDxfTable;

// The drawing's routine in that slot; null, with the failure noted, when there is none.
template <typename Routine>
Routine Slot(Drawing* drawing, Routine ReaderSlotTable::*slot, const char* role) {
  Routine routine = drawing->reader ? drawing->reader->*slot : nullptr;
  if (!routine) Fail(kErrReaderSlotMissing, role);
  return routine;
}

}  // namespace

void InstallDwgReader() { gToolkitContext->dwgReader = &gDwgTable; }
void InstallDxfReader() {
  ReaderSlotTable& t = gDxfTable;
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

u16 ReaderNextObjectKind(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::nextObjectKind, "no reader routine: NextObjectKind");
  return slot ? slot(drawing) : u16(0);
}

i16 ReaderReadDictionary(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readDictionary, "no reader routine: ReadDictionary");
  return slot ? slot(drawing, head, data, xdata) : i16(0);
}

i16 ReaderReadObject(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readObject, "no reader routine: ReadObject");
  return slot ? slot(drawing, head, data, xdata) : i16(0);
}

i16 ReaderReadBlockHeader(Drawing* drawing, BlockHeader* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readBlockHeader, "no reader routine: ReadBlockHeader");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadClass(Drawing* drawing, ClassRecord* record) {
  auto slot = Slot(drawing, &ReaderSlotTable::readClass, "no reader routine: ReadClass");
  return slot ? slot(drawing, record) : i16(0);
}

i16 ReaderReadDimStyle(Drawing* drawing, DimStyleRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readDimStyle, "no reader routine: ReadDimStyle");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readEntity, "no reader routine: ReadEntity");
  return slot ? slot(drawing, header, data, xdata) : i16(0);
}

i16 ReaderReadGroup(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readGroup, "no reader routine: ReadGroup");
  return slot ? slot(drawing, head, data, xdata) : i16(0);
}

i16 ReaderReadHeader(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::readHeader, "no reader routine: ReadHeader");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderReadLayer(Drawing* drawing, LayerRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readLayer, "no reader routine: ReadLayer");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadLinetype(Drawing* drawing, LinetypeRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readLinetype, "no reader routine: ReadLinetype");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadMlineStyle(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readMlineStyle, "no reader routine: ReadMlineStyle");
  return slot ? slot(drawing, head, data, xdata) : i16(0);
}

i16 ReaderReadAppId(Drawing* drawing, AppIdRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readAppId, "no reader routine: ReadAppId");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadTextStyle(Drawing* drawing, TextStyleRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readTextStyle, "no reader routine: ReadTextStyle");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadUcs(Drawing* drawing, UcsRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readUcs, "no reader routine: ReadUcs");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadView(Drawing* drawing, ViewRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readView, "no reader routine: ReadView");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadVport(Drawing* drawing, VportRecord* record, u8* xdata) {
  auto slot = Slot(drawing, &ReaderSlotTable::readVport, "no reader routine: ReadVport");
  return slot ? slot(drawing, record, xdata) : i16(0);
}

i16 ReaderReadViewportEntity(Drawing* drawing, ViewportEntityRef* record) {
  auto slot = Slot(drawing, &ReaderSlotTable::readViewportEntity, "no reader routine: ReadViewportEntity");
  return slot ? slot(drawing, record) : i16(0);
}

i16 ReaderStartBlockEntities(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startBlockEntities, "no reader routine: StartBlockEntities");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartBlockHeaders(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startBlockHeaders, "no reader routine: StartBlockHeaders");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartClasses(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startClasses, "no reader routine: StartClasses");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartDimStyles(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startDimStyles, "no reader routine: StartDimStyles");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartLayoutEntities(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startLayoutEntities, "no reader routine: StartLayoutEntities");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartLayers(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startLayers, "no reader routine: StartLayers");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartLinetypes(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startLinetypes, "no reader routine: StartLinetypes");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartObjects(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startObjects, "no reader routine: StartObjects");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartAppIds(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startAppIds, "no reader routine: StartAppIds");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartTextStyles(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startTextStyles, "no reader routine: StartTextStyles");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartUcss(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startUcss, "no reader routine: StartUcss");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartViews(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startViews, "no reader routine: StartViews");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartViewportEntities(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startViewportEntities, "no reader routine: StartViewportEntities");
  return slot ? slot(drawing) : i16(0);
}

i16 ReaderStartVports(Drawing* drawing) {
  auto slot = Slot(drawing, &ReaderSlotTable::startVports, "no reader routine: StartVports");
  return slot ? slot(drawing) : i16(0);
}

}  // namespace toolkit
