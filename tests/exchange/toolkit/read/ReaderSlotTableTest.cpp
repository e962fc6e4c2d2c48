// The forwarders reach the slot of the drawing's table, and a missing slot refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Drawing.h"
#include "ReaderSlotTable.h"
#include "ScriptedReader.h"
#include "ToolkitContext.h"
#include "ToolkitErrors.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::ScriptedReader;

namespace {

// Every forwarder with the slot it must call.
struct Forwarding {
  // The index into ScriptedReader's call counts that must go up when call runs.
  ScriptedReader::Slot slot;
  // Calls the forwarder on the given drawing, with any records it needs already filled in, and
  // returns the forwarder's result.
  std::function<i16(Drawing*)> call;
};

// The records are static so that the lambdas can name them without capturing and they still exist
// after this function returns. All calls share them, so their contents carry over from one call to
// the next, and the tests here look only at return values, error codes and call counts.
std::vector<Forwarding> AllForwarders() {
  static BlockHeader blockHeader;
  static ClassRecord classRecord;
  static DimStyleRecord dimStyle;
  static EntityHeader entityHeader;
  static EntityData entityData;
  static LayerRecord layer;
  static LinetypeRecord linetype;
  static AppIdRecord appId;
  static TextStyleRecord textStyle;
  static UcsRecord ucs;
  static ViewRecord view;
  static VportRecord vport;
  static ViewportEntityRecord viewportEntity;
  static ObjectHeader head;
  static ObjectData data;
  static u8 xdata;
  using S = ScriptedReader;
  // The order of rows does not matter, since each one names its own slot. Forwarders that take
  // only a drawing and return i16 are listed directly, and the others are wrapped to supply their
  // records. A new row also needs the expected size in EachForwarderCallsItsOwnSlot raised.
  return {
      {S::kNextObjectKind, [](Drawing* d) { return i16(ReaderNextObjectKind(d)); }},
      {S::kReadDictionary, [](Drawing* d) { return ReaderReadDictionary(d, &head, &data, &xdata); }},
      {S::kReadObject, [](Drawing* d) { return ReaderReadObject(d, &head, &data, &xdata); }},
      {S::kReadBlockHeader, [](Drawing* d) { return ReaderReadBlockHeader(d, &blockHeader, &xdata); }},
      {S::kReadClass, [](Drawing* d) { return ReaderReadClass(d, &classRecord); }},
      {S::kReadDimStyle, [](Drawing* d) { return ReaderReadDimStyle(d, &dimStyle, &xdata); }},
      {S::kReadEntity, [](Drawing* d) { return ReaderReadEntity(d, &entityHeader, &entityData, &xdata); }},
      {S::kReadGroup, [](Drawing* d) { return ReaderReadGroup(d, &head, &data, &xdata); }},
      {S::kReadHeader, [](Drawing* d) { return ReaderReadHeader(d); }},
      {S::kReadLayer, [](Drawing* d) { return ReaderReadLayer(d, &layer, &xdata); }},
      {S::kReadLinetype, [](Drawing* d) { return ReaderReadLinetype(d, &linetype, &xdata); }},
      {S::kReadMlineStyle, [](Drawing* d) { return ReaderReadMlineStyle(d, &head, &data, &xdata); }},
      {S::kReadAppId, [](Drawing* d) { return ReaderReadAppId(d, &appId, &xdata); }},
      {S::kReadTextStyle, [](Drawing* d) { return ReaderReadTextStyle(d, &textStyle, &xdata); }},
      {S::kReadUcs, [](Drawing* d) { return ReaderReadUcs(d, &ucs, &xdata); }},
      {S::kReadView, [](Drawing* d) { return ReaderReadView(d, &view, &xdata); }},
      {S::kReadVport, [](Drawing* d) { return ReaderReadVport(d, &vport, &xdata); }},
      {S::kReadViewportEntity, [](Drawing* d) { return ReaderReadViewportEntity(d, &viewportEntity); }},
      {S::kStartBlockEntities, ReaderStartBlockEntities},
      {S::kStartBlockHeaders, ReaderStartBlockHeaders},
      {S::kStartClasses, ReaderStartClasses},
      {S::kStartDimStyles, ReaderStartDimStyles},
      {S::kStartLayoutEntities, ReaderStartLayoutEntities},
      {S::kStartLayers, ReaderStartLayers},
      {S::kStartLinetypes, ReaderStartLinetypes},
      {S::kStartObjects, ReaderStartObjects},
      {S::kStartAppIds, ReaderStartAppIds},
      {S::kStartTextStyles, ReaderStartTextStyles},
      {S::kStartUcss, ReaderStartUcss},
      {S::kStartViews, ReaderStartViews},
      {S::kStartViewportEntities, ReaderStartViewportEntities},
      {S::kStartVports, ReaderStartVports},
  };
}

TEST(ReaderSlotTable, EachForwarderCallsItsOwnSlot) {
  toolkittest::StartedToolkit toolkit;
  auto drawing = std::make_unique<Drawing>();
  ScriptedReader script;
  drawing->reader = &script.table;
  const std::vector<Forwarding> forwarders = AllForwarders();
  ASSERT_EQ(forwarders.size(), 32u);
  for (const Forwarding& f : forwarders) {
    SCOPED_TRACE(f.slot);
    // This has to be a copy of the counts. A reference would follow the call and compare the new
    // counts with themselves.
    const auto before = script.calls;
    f.call(drawing.get());
    // Looks at every counter, not just the expected one, so a forwarder wired to a neighbour's
    // slot fails twice: its own count stays put and the other goes up. Slot numbers start at 1.
    for (int slot = 1; slot < ScriptedReader::kSlotCount; ++slot)
      EXPECT_EQ(script.calls[slot], before[slot] + (slot == f.slot ? 1 : 0)) << "slot " << slot;
  }
}

// Four calls run through the script: WALLS, the requested failure, DOORS, the end. The failed call
// uses up no record, which is why DOORS still arrives on the third.
TEST(ReaderSlotTable, ScriptedSlotsServeRecordsAndFailOnRequest) {
  toolkittest::StartedToolkit toolkit;
  auto drawing = std::make_unique<Drawing>();
  ScriptedReader script;
  drawing->reader = &script.table;
  LayerRecord layer{};
  std::strcpy(layer.name, "WALLS");
  script.layers.push_back(layer);
  std::strcpy(layer.name, "DOORS");
  script.layers.push_back(layer);
  // The 2 counts calls to this slot, starting from 1, not records.
  script.FailAt(ScriptedReader::kReadLayer, 2, kErrReaderSlotMissing);

  LayerRecord read{};
  // Starts at a value other than 0, so that the check below proves the reader wrote to it.
  u8 xdata = 7;
  EXPECT_EQ(ReaderReadLayer(drawing.get(), &read, &xdata), 1);
  EXPECT_STREQ(read.name, "WALLS");
  EXPECT_EQ(xdata, 0);
  // A failure and the end of the records both return 0. Clearing the error first means that the
  // code seen after the next call was set by that call.
  gToolkitContext->error = 0;
  EXPECT_EQ(ReaderReadLayer(drawing.get(), &read, &xdata), 0);
  EXPECT_EQ(gToolkitContext->error, kErrReaderSlotMissing);
  EXPECT_EQ(ReaderReadLayer(drawing.get(), &read, &xdata), 1);
  EXPECT_STREQ(read.name, "DOORS");
  EXPECT_EQ(ReaderReadLayer(drawing.get(), &read, &xdata), 0);  // the end
  EXPECT_EQ(script.calls[ScriptedReader::kReadLayer], 4);
}

TEST(ReaderSlotTable, AMissingSlotOrTableRefuses) {
  toolkittest::StartedToolkit toolkit;
  auto drawing = std::make_unique<Drawing>();
  for (const Forwarding& f : AllForwarders()) {
    SCOPED_TRACE(f.slot);
    // Cleared for each forwarder, because otherwise the code left by the one before would satisfy
    // the check even if this one set nothing.
    gToolkitContext->error = 0;
    EXPECT_EQ(f.call(drawing.get()), 0);  // no table at all
    EXPECT_EQ(gToolkitContext->error, kErrReaderSlotMissing);
  }
  // Both tables are installed before either is asked for. They must be separate tables, since the
  // two formats fill different slots, as readBlockRecordName shows below.
  InstallDwgReader();
  InstallDxfReader();
  ASSERT_NE(DwgReaderTable(), nullptr);
  ASSERT_NE(DxfReaderTable(), nullptr);
  EXPECT_NE(DwgReaderTable(), DxfReaderTable());
  drawing->reader = DwgReaderTable();
  EXPECT_NE(DwgReaderTable()->readHeader, nullptr);
  EXPECT_EQ(DwgReaderTable()->readBlockRecordName, nullptr);  // a slot only DXF files fill
}

}  // namespace
