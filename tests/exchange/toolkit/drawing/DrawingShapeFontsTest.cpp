// The shape look-ups over a drawing's own text styles and shape cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingShapeFonts.h"
#include "DrawingTestSupport.h"
#include "ShapeFontFixture.h"
#include "TempFolder.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::H;

namespace {

using toolkit::Handle;

// Checks the look-ups from a shape's name to its style and number, and from a style and number
// back to the name. The fixture writes a font of twelve shapes, S1 to S12, and gives a new drawing
// three text styles: an ordinary font, the shape font, and a shape style whose font does not
// exist. The tests then watch the drawing's shape cache, which both look-ups fill but treat
// differently once it holds ten names.
class DrawingShapeFontsTest : public ::testing::Test {
 protected:
  DrawingShapeFontsTest() {
    std::vector<toolkittest::Shape> shapes;
    for (int i = 1; i <= 12; ++i) shapes.push_back(toolkittest::Named(u16(i), "S" + std::to_string(i)));
    const std::string font = folder_.Write("shapes.shx", toolkittest::ShapeFontFile(shapes));
    toolkittest::AddTextStyle(drawing_.get(), "STANDARD", 0x11, "txt", 0);
    // The font path is stored without its last four characters, ".shx", so the look-ups have to
    // find the file from the bare path.
    toolkittest::AddTextStyle(drawing_.get(), "SHAPES", 0x12, font.substr(0, font.size() - 4), kStyleIsShapeFile);
    toolkittest::AddTextStyle(drawing_.get(), "LOST", 0x13, folder_.Path("missing"), kStyleIsShapeFile);
  }

  toolkittest::StartedToolkit toolkit_;
  vltest::TempFolder folder_;
  toolkittest::TestDrawing drawing_;
};

TEST_F(DrawingShapeFontsTest, TheEleventhNameEmptiesTheCache) {
  Handle style{};
  u8 number = 0;
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(FindShapeByName(drawing_.get(), ("S" + std::to_string(i)).c_str(), &style, &number), 1);
  EXPECT_EQ(drawing_->shapeCache.count, 10);
  EXPECT_EQ(style, H(0x12));
  EXPECT_EQ(number, 10);
  // Ten names fill the cache. S11 is not among them, so the cache is emptied before S11 goes into
  // entry 0, and the count drops from 10 to 1.
  ASSERT_EQ(FindShapeByName(drawing_.get(), "S11", &style, &number), 1);
  EXPECT_EQ(drawing_->shapeCache.count, 1);
  EXPECT_STREQ(drawing_->shapeCache.entries[0].name, "S11");
  EXPECT_EQ(drawing_->shapeCache.entries[0].number, 11);
  // A name in the cache is answered from it, even with the font gone.
  folder_.Write("shapes.shx", "");
  ASSERT_EQ(FindShapeByName(drawing_.get(), "S11", &style, &number), 1);
  EXPECT_EQ(number, 11);
}

TEST_F(DrawingShapeFontsTest, GetShapeNameStopsAddingAfterTen) {
  char name[kShapeNameSize];
  for (int i = 1; i <= 12; ++i) {
    ASSERT_EQ(GetShapeName(drawing_.get(), H(0x12), u8(i), name), 1);
    EXPECT_EQ(std::string(name), "S" + std::to_string(i));
  }
  // Here a full cache is left alone: S11 and S12 are still answered, but entry 9 stays S10.
  EXPECT_EQ(drawing_->shapeCache.count, 10);
  EXPECT_STREQ(drawing_->shapeCache.entries[9].name, "S10");
}

TEST_F(DrawingShapeFontsTest, WhatIsMissingFailsQuietly) {
  char name[kShapeNameSize];
  Handle style{};
  u8 number = 0;
  gToolkitContext->error = 0;
  EXPECT_EQ(GetShapeName(drawing_.get(), H(0x99), 1, name), 0);   // no such style
  EXPECT_EQ(GetShapeName(drawing_.get(), H(0x13), 1, name), 0);   // its font is missing
  EXPECT_EQ(GetShapeName(drawing_.get(), H(0x12), 13, name), 0);  // no such shape
  EXPECT_EQ(FindShapeByName(drawing_.get(), "S13", &style, &number), 0);
  EXPECT_EQ(gToolkitContext->error, 0);
  EXPECT_EQ(drawing_->shapeCache.count, 0);
  // The walk leaves the text-style cursor where it was.
  RewindTextStyles(drawing_.get());
  TextStyleRecord record{};
  GetNextTextStyle(drawing_.get(), &record);
  // The cursor stands after STANDARD. Finding S2 has to reach the SHAPES style, yet the next read
  // must still give SHAPES.
  FindShapeByName(drawing_.get(), "S2", &style, &number);
  ASSERT_EQ(GetNextTextStyle(drawing_.get(), &record), 1);
  EXPECT_STREQ(record.name, "SHAPES");
}

}  // namespace
