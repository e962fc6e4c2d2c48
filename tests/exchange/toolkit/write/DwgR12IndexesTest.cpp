// The table indexes R12-family records carry: linetypes counted without BYLAYER and BYBLOCK,
// the special values, the blocks without the layout pair, and each kind's failure.
#include <gtest/gtest.h>

#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DwgR12Indexes.h"
#include "NewDrawing.h"
#include "StorageList.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;
using toolkittest::H;

// Stores a linetype at the end of the list, wherever its name would put it.
void AppendLinetype(Drawing* drawing, const char* name, std::uint64_t handle) {
  StoredRecord<LinetypeRecord> stored{};
  stored.record = toolkittest::Linetype(name, handle);
  ASSERT_NE(StoreTableRecord(stored.record.handle, &drawing->index, &stored, sizeof stored,
                             drawing->lists[kListLinetype], kAtEnd, nullptr),
            nullptr);
}

TEST(DwgR12Indexes, LinetypesSkipByLayerAndByBlockWhereverTheyStand) {
  toolkittest::StartedToolkit toolkit;
  toolkittest::TestDrawing drawing;
  AppendLinetype(drawing.get(), "CONTINUOUS", 0x20);
  AppendLinetype(drawing.get(), "BYBLOCK", 0x21);
  AppendLinetype(drawing.get(), "BYLAYER", 0x22);
  AppendLinetype(drawing.get(), "DASHED", 0x23);
  drawing->byBlockLinetype = H(0x21);
  drawing->byLayerLinetype = H(0x22);
  ResetWriterState(drawing.get());
  FindSpecialLinetypes(drawing.get());
  struct Row {
    std::uint64_t handle;
    i16 index;
  };
  for (const Row& row : {Row{0x20, 0}, Row{0x23, 1}, Row{0x22, kByLayerNew}, Row{0x21, kByBlockNew}, Row{0x23, 1}}) {
    i16 index = -5;
    EXPECT_EQ(LinetypeIndexOfHandle(drawing.get(), H(row.handle), &index), 1);
    EXPECT_EQ(index, row.index) << std::hex << row.handle;
  }
  i16 index = 0;
  EXPECT_EQ(LinetypeIndexOfHandle(drawing.get(), H(0x99), &index), 0);
  EXPECT_EQ(gToolkitContext->error, kErrLinetypeNotFound);
}

TEST(DwgR12Indexes, LayersStylesDimStylesAndTheirFailures) {
  toolkittest::StartedToolkit toolkit;
  toolkittest::TestDrawing drawing;
  ASSERT_EQ(AddLayerRecord(drawing.get(), toolkittest::Layer("0", 0x10)), 1);
  ASSERT_EQ(AddLayerRecord(drawing.get(), toolkittest::Layer("WALLS", 0x11)), 1);
  ASSERT_NE(toolkittest::AddTextStyle(drawing.get(), "STANDARD", 0x30, "txt", 0), nullptr);
  ResetWriterState(drawing.get());
  i16 layer = -1;
  EXPECT_EQ(LayerIndexOfHandle(drawing.get(), H(0x11), &layer), 1);
  EXPECT_EQ(layer, 1);
  u8 style = 9;
  EXPECT_EQ(TextStyleIndexOfHandle(drawing.get(), H(0x30), &style), 1);
  EXPECT_EQ(style, 0);
  u16 dimStyle = 0;
  EXPECT_EQ(DimStyleIndexOfHandle(drawing.get(), toolkit::Handle{}, &dimStyle), 1);
  EXPECT_EQ(dimStyle, kNoDimStyleIndex);
  EXPECT_EQ(LayerIndexOfHandle(drawing.get(), H(0x77), &layer), 0);
  EXPECT_EQ(gToolkitContext->error, kErrLayerNotFound);
  EXPECT_EQ(TextStyleIndexOfHandle(drawing.get(), H(0x77), &style), 0);
  EXPECT_EQ(gToolkitContext->error, kErrTextStyleNotFound);
  EXPECT_EQ(DimStyleIndexOfHandle(drawing.get(), H(0x77), &dimStyle), 0);
  EXPECT_EQ(gToolkitContext->error, kErrDimStyleNotFound);
}

TEST(DwgR12Indexes, BlocksLeaveTheLayoutPairOutAndTheCursorAlone) {
  toolkittest::StartedToolkit toolkit;
  toolkittest::TestDrawing drawing;
  toolkittest::AddBlock(drawing.get(), "DOOR", 0x40);
  toolkittest::AddBlock(drawing.get(), "WINDOW", 0x41);
  toolkittest::AddBlock(drawing.get(), "*MODEL_SPACE", 0x42);
  toolkittest::AddBlock(drawing.get(), "*PAPER_SPACE", 0x43);
  ResetWriterState(drawing.get());
  RewindBlockHeaders(drawing.get());
  BlockHeader header{};
  ASSERT_EQ(GetNextBlockHeader(drawing.get(), &header), 1);
  i16 index = -1;
  EXPECT_EQ(BlockIndexOfHandle(drawing.get(), H(0x41), &index), 1);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(GetNextBlockHeader(drawing.get(), &header), 1);
  EXPECT_STREQ(header.name, "WINDOW");
  EXPECT_EQ(BlockIndexOfHandle(drawing.get(), H(0x42), &index), 0);
  EXPECT_EQ(gToolkitContext->error, kErrBlockNotFound);
}

TEST(DwgR12Indexes, HeaderIndicesAndTheFailureOfEach) {
  toolkittest::StartedToolkit toolkit;
  toolkittest::TestDrawing drawing;
  toolkit::Drawing context{};
  ASSERT_EQ(AddLayerRecord(drawing.get(), toolkittest::Layer("0", 0x10)), 1);
  ASSERT_EQ(AddLayerRecord(drawing.get(), toolkittest::Layer("WALLS", 0x11)), 1);
  AppendLinetype(drawing.get(), "CONTINUOUS", 0x20);
  AppendLinetype(drawing.get(), "BYLAYER", 0x22);
  drawing->byLayerLinetype = H(0x22);
  ASSERT_NE(toolkittest::AddTextStyle(drawing.get(), "STANDARD", 0x30, "txt", 0), nullptr);
  FindSpecialLinetypes(drawing.get());
  HeaderRecord header{};
  header.current.layer = H(0x11);
  header.current.linetype = H(0x22);
  header.current.textStyle = H(0x30);
  ResetWriterState(drawing.get());
  ASSERT_EQ(ResolveHeaderIndices(drawing.get(), &context, header), 1);
  EXPECT_EQ(context.r12.currentLayer, 1);
  EXPECT_EQ(context.r12.currentLinetype, kByLayerNew);
  EXPECT_EQ(u16(context.r12.currentDimStyle), kNoDimStyleIndex);
  EXPECT_EQ(u16(context.r12.currentUcs), 65535);
  EXPECT_EQ(context.r12.currentTextStyle, 0);
  struct Row {
    toolkit::Handle CurrentRecordHandles::*field;
    i32 error;
  };
  for (const Row& row : {Row{&CurrentRecordHandles::layer, kErrHeaderLayer},
                         Row{&CurrentRecordHandles::linetype, kErrHeaderLinetype},
                         Row{&CurrentRecordHandles::dimStyle, kErrHeaderDimStyle},
                         Row{&CurrentRecordHandles::ucs, kErrHeaderUcs},
                         Row{&CurrentRecordHandles::paperUcs, kErrHeaderPaperUcs},
                         Row{&CurrentRecordHandles::textStyle, kErrHeaderTextStyle}}) {
    HeaderRecord broken = header;
    broken.current.*row.field = H(0x999);
    ResetWriterState(drawing.get());
    EXPECT_EQ(ResolveHeaderIndices(drawing.get(), &context, broken), 0);
    EXPECT_EQ(gToolkitContext->error, row.error);
  }
}

}  // namespace
