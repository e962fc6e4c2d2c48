// The BLOCK_RECORD entries of a DXF file read again by name.
#include <gtest/gtest.h>

#include "DxfBlockRecordNames.h"
#include "DxfGroups.h"
#include "DxfTestSupport.h"
#include "Handles.h"
#include "TableRecords.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::Ascii;
using toolkittest::DxfInput;

namespace {

// Reads the entries of one BLOCK_RECORD table from DXF text, twice over. The position after the
// table's name is noted in the drawing; DxfStartBlockRecordNames goes back to it, and
// DxfReadBlockRecordName then gives one entry a call until it returns 0. The second pass must give
// the same as the first.
TEST(DxfBlockRecordNames, EveryEntryOnceAndAgainAfterAStart) {
  toolkittest::StartedToolkit toolkit;
  DxfInput input(Ascii({{0, "TABLE"},
                        {2, "BLOCK_RECORD"},
                        {0, "BLOCK_RECORD"},
                        {5, "1F"},
                        {102, "{ACAD_REACTORS"},
                        {330, "1"},
                        {102, "}"},
                        {2, "*Model_Space"},
                        {360, "2A"},
                        {0, "BLOCK_RECORD"},
                        {5, "20"},
                        {2, "door-\xe9"},
                        {1001, "ACAD"},
                        {1000, "x"},
                        {0, "ENDTAB"}}));
  Drawing* drawing = input.get();
  BlockRecordEntry entry{};
  EXPECT_EQ(DxfReadBlockRecordName(drawing, &entry), 0);  // no table noted
  ASSERT_EQ(DxfReadGroup(drawing), 1);
  ASSERT_EQ(DxfReadGroup(drawing), 1);
  // Two groups are read by now, TABLE and its name, so the mark stands before the first entry.
  drawing->dxfBlockRecordStart = DxfMark(drawing);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(DxfStartBlockRecordNames(drawing), 1);
    ASSERT_EQ(DxfReadBlockRecordName(drawing, &entry), 1);
    EXPECT_STREQ(entry.name, "*MODEL_SPACE");
    EXPECT_EQ(HandleValue(entry.handle), 0x1Fu);
    // The dictionary comes from group 360; the 330 inside the reactors' braces is passed over.
    EXPECT_EQ(HandleValue(entry.xdict), 0x2Au);
    ASSERT_EQ(DxfReadBlockRecordName(drawing, &entry), 1);
    EXPECT_STREQ(entry.name, "DOOR-\xe9");  // letters a to z only
    EXPECT_EQ(HandleValue(entry.handle), 0x20u);
    // The record still held 2A from the first entry, so this shows that it is cleared for each
    // one.
    EXPECT_EQ(entry.xdict, toolkit::Handle{});
    EXPECT_EQ(DxfReadBlockRecordName(drawing, &entry), 0);
    // The group that ended the entries is read next.
    ASSERT_EQ(DxfReadGroup(drawing), 1);
    EXPECT_TRUE(DxfGroupIs(0, "ENDTAB"));
  }
}

}  // namespace
