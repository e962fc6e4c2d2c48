// The variables of a DXF HEADER section read into a drawing's header record and the context's
// name buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfHeader.h"
#include "DxfTestSupport.h"
#include "HeaderRecord.h"
#include "Objects.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::Ascii;
using toolkittest::BinaryDxf;
using toolkittest::DxfInput;

namespace {

using Groups = std::vector<std::pair<int, std::string>>;

// Writes the pairs in order, starting right at the first variable, because the header reader is
// called behind the section's opening groups. Without `endsec` the text breaks off after the last
// pair, for the tests of a file that ends too soon.
std::string Section(const Groups& variables, bool endsec = true) {
  std::string text;
  for (const auto& [code, value] : variables) text += std::to_string(code) + "\n" + value + "\n";
  if (endsec) text += "0\nENDSEC\n";
  return text;
}

// The header as the section step hands it over: the default, ACADVER emptied, HANDLING 0.
struct HeaderRead {
  // The read runs in the constructor, so a test just builds the object and looks at `result`. The
  // context must exist by then, as the name buffers and the error number live there.
  explicit HeaderRead(const std::string& bytes, i8 kind = kFileKindAsciiDxf) : input(bytes, kind) {
    HeaderRecordDefaults(&header);
    header.acadver[0] = 0;
    header.handling = 0;
    result = DxfReadHeaderVariable(input.get(), &header);
  }
  DxfInput input;
  HeaderRecord header{};
  i16 result = -1;
};

TEST(DxfHeaderVariables, VersionsAndTheirCodes) {
  toolkittest::StartedToolkit toolkit;
  struct Case {
    const char* acadver;  // null: no $ACADVER
    const char* stored;
    i16 version;
  };
  // "AC1O15" has a letter O for the zero. A version that cannot be made out is treated like a
  // missing one, as AC1009.
  const Case cases[] = {
      // A later version keeps the layout of AC1014 files and is read as one.
      {"AC2.10", "AC1002", kVersionAC1002}, {"AC1015", "AC1014", kVersionAC1014},
      {"AC1014", "AC1014", kVersionAC1014}, {"AC1006", "AC1006", kVersionAC1006},
      {"AC1O15", "AC1009", kVersionAC1009}, {nullptr, "AC1009", kVersionAC1009},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acadver ? c.acadver : "none");
    Groups groups;
    if (c.acadver) groups = {{9, "$ACADVER"}, {1, c.acadver}};
    HeaderRead read(Section(groups));
    EXPECT_EQ(read.result, 1);
    EXPECT_STREQ(read.header.acadver, c.stored);
    // The version goes to two places, as a string in the header and as a number in the drawing.
    EXPECT_EQ(read.input->version, c.version);
    EXPECT_EQ(read.header.handling, 0);
  }
}

TEST(DxfHeaderVariables, ValuesByTheirKinds) {
  toolkittest::StartedToolkit toolkit;
  // A variable is a group 9 with its name, followed by its value groups. The unknown name and the
  // comment stand between known variables to show that their groups are passed over without
  // disturbing the next one.
  HeaderRead read(Section({{9, "$EXTMIN"},
                           {10, "1.5"},
                           {20, "2.5"},
                           {9, "$TDCREATE"},
                           {40, "2451545.25"},
                           {9, "$dwgcodepage"},
                           {3, "Ansi_1252"},
                           {9, "$UNKNOWNVARIABLE"},
                           {70, "12"},
                           {999, "a comment"},
                           {9, "$SAVEIMAGES"},
                           {280, "0"},
                           {9, "$PROXYGRAPHICS"},
                           {70, "7"},
                           {9, "$USERI3"},
                           {70, "-4"},
                           {9, "$USERR2"},
                           {40, "2.75"},
                           {9, "$HANDSEED"},
                           {5, "2B"},
                           {9, "$HANDLING"},
                           {70, "1"},
                           {9, "$CELTYPE"},
                           {6, "ByBlock"},
                           {9, "$DIMSTYLE"},
                           {2, std::string(32, 'D')},
                           {9, "$CLAYER"},
                           {8, std::string(40, 'L')},
                           {9, "$DIMPOST"},
                           {1, std::string(40, 'p')}}));
  ASSERT_EQ(read.result, 1);
  const HeaderRecord& h = read.header;
  EXPECT_EQ(h.extmin[0], 1.5);
  EXPECT_EQ(h.extmin[1], 2.5);
  EXPECT_EQ(h.extmin[2], 1e20);  // no group 30: the default z stays
  // A date is split into whole days and milliseconds: 2451545.25 gives 2451545 and 0.25 × 86400000
  // = 21600000.
  EXPECT_EQ(h.tdcreate[0], 2451545);
  EXPECT_EQ(h.tdcreate[1], 21600000);
  // "Ansi_1252" and the name "$dwgcodepage" match although their case differs.
  EXPECT_EQ(h.dwgcodepage, 30);
  // Both variables set this byte, so the later one counts: 0 first, then 7.
  EXPECT_EQ(h.proxygraphics, 7);  // $SAVEIMAGES and $PROXYGRAPHICS name one byte
  EXPECT_EQ(h.useri[2], -4);
  EXPECT_EQ(h.userr[1], 2.75);
  // The handle is stored with its lowest byte last.
  EXPECT_EQ(h.handseed.bytes[7], 0x2B);
  EXPECT_EQ(h.handseed.bytes[6], 0);
  EXPECT_EQ(h.handling, 1);
  // Long texts are cut to the field without an error: 40 characters to 15 here, and below 32 to 31
  // for the dimension style and 40 to 32 for the layer.
  EXPECT_EQ(std::strlen(h.dimpost), 15u);
  const ToolkitContext& context = *gToolkitContext;
  EXPECT_STREQ(context.headerNames[kNameCelType], "ByBlock");
  EXPECT_EQ(context.headerReferences[kNameCelType], kByBlockNew);
  EXPECT_EQ(std::string(context.headerNames[kNameDimStyle]), std::string(31, 'D'));
  EXPECT_EQ(std::string(context.headerNames[kNameCLayer]), std::string(32, 'L'));
}

TEST(DxfHeaderVariables, CodePagesAndTheLinetypeReference) {
  toolkittest::StartedToolkit toolkit;
  struct Case {
    const char* codePage;
    i16 index;
    const char* celtype;
    i16 reference;
  };
  // An unknown code page gives index 0. A linetype name that is neither of the two special ones
  // gives reference 0. The cases share one context, so the 0 of the second also shows that the
  // first case's kByLayerNew did not stay behind.
  const Case cases[] = {{"ANSI_1252", 30, "BYLAYER", kByLayerNew},
                        {"dos850", 12, "CONTINUOUS", 0},
                        {"klingon", 0, "bylayer", kByLayerNew}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    HeaderRead read(Section({{9, "$DWGCODEPAGE"}, {3, c.codePage}, {9, "$CELTYPE"}, {6, c.celtype}}));
    ASSERT_EQ(read.result, 1);
    EXPECT_EQ(read.header.dwgcodepage, c.index);
    EXPECT_EQ(gToolkitContext->headerReferences[kNameCelType], c.reference);
  }
}

TEST(DxfHeaderVariables, BinaryInput) {
  toolkittest::StartedToolkit toolkit;
  BinaryDxf dxf(true);
  // The same variables as typed binary values; a point still comes as three groups, one for each
  // coordinate.
  dxf.Text(9, "$ACADVER").Text(1, "AC1012").Text(9, "$INSBASE").Double(10, 1).Double(20, 2).Double(30, 3);
  dxf.Text(9, "$LTSCALE").Double(40, 2.5).Text(0, "ENDSEC");
  HeaderRead read(dxf.bytes(), kFileKindBinaryDxf);
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.input->version, kVersionAC1012);
  EXPECT_EQ(read.header.insbase[2], 3.0);
  EXPECT_EQ(read.header.ltscale, 2.5);
}

TEST(DxfHeaderVariables, TheFileEndingBeforeEndsec) {
  toolkittest::StartedToolkit toolkit;
  // The file ends behind a complete variable, behind a name without a value, and in the middle of
  // a point.
  const std::string cases[] = {
      Section({{9, "$ACADVER"}, {1, "AC1012"}}, false),
      Section({{9, "$ACADVER"}}, false),
      Section({{9, "$EXTMIN"}, {10, "1"}}, false),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    // The context outlives the cases, so its error number is cleared for each.
    gToolkitContext->error = 0;
    HeaderRead read(bytes);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(gToolkitContext->error, kErrDxfHeaderVariable);
  }
  // A group that cannot be read keeps the group reader's number.
  gToolkitContext->error = 0;
  // The code line "1O" has a letter in it, so the group reader fails first, and the header reader
  // must not replace that number with its own.
  HeaderRead refused(Section({{9, "$ACADVER"}}, false) + "1O\nx\n");
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(gToolkitContext->error, kErrDxfGroupCode);
}

}  // namespace
