// The shape look-ups over a shape font file made here, through a stand-in of a drawing's text
// styles (the drawing record's own are checked with it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShapeFontFixture.h"
#include "ShapeFonts.h"
#include "TempFolder.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

// The toolkit's Handle, not the platform's memory handle.
using toolkit::Handle;

using toolkittest::Named;
using toolkittest::ShapeFontFile;

Handle H(u8 low) { return Handle{{0, 0, 0, 0, 0, 0, 0, low}}; }

// A drawing's text styles as the look-ups walk them.
struct Styles {
  std::vector<ShapeStyle> styles;
  std::vector<std::string> fonts;
  std::size_t at = 0;
  ShapeCache cache{};
  void Add(Handle handle, u8 flags, const std::string& font) {
    fonts.push_back(font);
    styles.push_back(ShapeStyle{handle, flags, nullptr});
  }
  static i16 Next(void* drawing, i16 first, ShapeStyle* style) {
    auto* self = static_cast<Styles*>(drawing);
    if (first) self->at = 0;
    if (self->at >= self->styles.size()) return 0;
    *style = self->styles[self->at];
    style->fontFileName = self->fonts[self->at].c_str();
    ++self->at;
    return 1;
  }
  ShapeFontSource Source() { return ShapeFontSource{this, Next, &cache, 0}; }
};

class ShapeFontsTest : public ::testing::Test {
 protected:
  toolkittest::StartedToolkit toolkit_;
  vltest::TempFolder folder_;
};

TEST_F(ShapeFontsTest, AStyleFontNameWithoutAnExtensionGetsShx) {
  struct Case {
    const char* font;
    const char* path;
  } cases[] = {
      {"romans", "romans.shx"},   {"ROMANS.SHX", "ROMANS.SHX"}, {"txt.shx", "txt.shx"},
      {"font.ttf", "font.ttf"},   {"a.b", "a.b.shx"},           {"fonts\\gdt", "fonts/gdt.shx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    char path[128];
    ASSERT_TRUE(ShapeFontPath(c.font, 0, path, sizeof path));
    EXPECT_STREQ(path, c.path);
  }
  char path[128];
  EXPECT_FALSE(ShapeFontPath(std::string(300, 'n').c_str(), 0, path, sizeof path));
}

TEST_F(ShapeFontsTest, AShapeIsFoundByNameAndNamedByNumber) {
  const std::string font = folder_.Write("shapes.shx", ShapeFontFile({Named(10, "FIRST"), Named(20, "SECOND", 700),
                                                                      Named(65, "THIRD"), Named(200, "FOURTH")}));
  Styles styles;
  styles.Add(H(0x20), 0, folder_.Path("text"));  // a text font, not a shape file
  styles.Add(H(0x21), kStyleIsShapeFile, font.substr(0, font.size() - 4));
  const ShapeFontSource source = styles.Source();

  Handle style{};
  u8 number = 0;
  ASSERT_EQ(FindShapeByName(source, "THIRD", &style, &number), 1);
  EXPECT_EQ(style, H(0x21));
  EXPECT_EQ(number, 65);
  char name[kShapeNameSize];
  styles.cache.count = 0;  // from the file, not from what the search just cached
  ASSERT_EQ(GetShapeName(source, H(0x21), 65, name), 1);
  EXPECT_STREQ(name, "THIRD");
  ASSERT_EQ(GetShapeName(source, H(0x21), 200, name), 1);  // after a definition longer than 512 bytes
  EXPECT_STREQ(name, "FOURTH");
  EXPECT_EQ(styles.cache.count, 2);

  EXPECT_EQ(FindShapeByName(source, "FIFTH", &style, &number), 0);
  EXPECT_EQ(style, Handle{});
  EXPECT_EQ(GetShapeName(source, H(0x21), 66, name), 0);  // no such shape
  EXPECT_EQ(GetShapeName(source, H(0x22), 65, name), 0);  // no such style
  EXPECT_EQ(GetShapeName(source, H(0x20), 65, name), 0);  // its font file is missing
  EXPECT_EQ(styles.cache.count, 2);
}

TEST_F(ShapeFontsTest, TheCacheKeepsWholeNames) {
  // Two shapes whose names differ only in their 32nd character: a look-up of the longer must not
  // make the shorter, its first 31 characters, answer the longer's number.
  const std::string shorter(31, 'S'), longer = shorter + "L";
  Styles styles;
  styles.Add(H(1), kStyleIsShapeFile, folder_.Write("long.shx", ShapeFontFile({Named(1, longer), Named(2, shorter)})));
  Handle style{};
  u8 number = 0;
  ASSERT_EQ(FindShapeByName(styles.Source(), longer.c_str(), &style, &number), 1);
  EXPECT_EQ(number, 1);
  ASSERT_EQ(FindShapeByName(styles.Source(), shorter.c_str(), &style, &number), 1);
  EXPECT_EQ(number, 2);
  ASSERT_EQ(FindShapeByName(styles.Source(), longer.c_str(), &style, &number), 1);
  EXPECT_EQ(number, 1);
  // The answer of a number look-up holds 31 characters: a cached 32-character name is not it.
  char name[kShapeNameSize];
  EXPECT_EQ(GetShapeName(styles.Source(), H(1), 2, name), 1);
  EXPECT_EQ(name, shorter);
}

TEST_F(ShapeFontsTest, TheLookUpsStayInsideTheFontsIndex) {
  // The count says two shapes; a third entry follows it in the file but is not the font's.
  Styles styles;
  styles.Add(H(1), kStyleIsShapeFile,
             folder_.Write("two.shx", ShapeFontFile({Named(1, "ONE"), Named(2, "TWO"), Named(3, "THREE")}, 2)));
  char name[kShapeNameSize];
  EXPECT_EQ(GetShapeName(styles.Source(), H(1), 2, name), 1);
  EXPECT_EQ(GetShapeName(styles.Source(), H(1), 3, name), 0);

  // Only the first 256 entries of an index are searched by name.
  std::vector<toolkittest::Shape> many;
  for (int i = 0; i < 300; ++i) many.push_back(Named(u16(i), "S" + std::to_string(i)));
  Styles large;
  large.Add(H(2), kStyleIsShapeFile, folder_.Write("many.shx", ShapeFontFile(many)));
  Handle style{};
  u8 number = 0;
  EXPECT_EQ(FindShapeByName(large.Source(), "S255", &style, &number), 1);
  EXPECT_EQ(number, 255);
  EXPECT_EQ(FindShapeByName(large.Source(), "S256", &style, &number), 0);

  // A file that ends inside its index finds nothing.
  Styles cut;
  cut.Add(H(3), kStyleIsShapeFile, folder_.Write("cut.shx", ShapeFontFile({Named(1, "ONE")}).substr(0, 32)));
  EXPECT_EQ(FindShapeByName(cut.Source(), "ONE", &style, &number), 0);
  EXPECT_EQ(GetShapeName(cut.Source(), H(3), 1, name), 0);
}

}  // namespace
