// The program's own resources: the numbers, item counts and substitution texts callers rely on.
#include "AppResources.h"
#include "ResourceTestSupport.h"

using namespace restest;

namespace {

// Checks the resources built into the program against what its callers depend on. The fixture
// installs them after the base set-up, so the tests here find them by type and number through
// PortLoadResource and read them with the vlres parsers. The expected numbers, counts and texts
// are written out as literals, so a resource edit that breaks one of them fails here.
class ApplicationResources : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    vlres::InstallApplicationResources();
  }
};

// A list that cannot be read fails the test but does not end it; the caller still gets a vector,
// perhaps an empty one.
std::vector<std::string> List(SInt16 id) {
  std::vector<std::string> strings;
  EXPECT_TRUE(vlres::ReadStringList(PortLoadResource(FourCC("STR#"), id), &strings)) << "list " << id;
  return strings;
}

}  // namespace

TEST_F(ApplicationResources, AlertsHaveTheirItemsAndSubstitutionTexts) {
  struct Case {
    SInt16 id;
    int buttons;
    // Markers that must occur somewhere in the alert's static text. With no markers given, that
    // text goes unchecked.
    std::vector<const char*> texts;
  } cases[] = {
      {128, 1, {"^0"}},
      {129, 2, {}},
      {130, 2, {}},
      {131, 2, {"^0"}},
      {132, 1, {}},
      {134, 1, {}},
      {135, 2, {"^0"}},
      {136, 1, {}},
      {138, 1, {}},
      {139, 1, {}},
      {141, 1, {}},
      {142, 1, {"^0"}},
      {143, 1, {"^0"}},
      {151, 3, {"^0", "^1"}},
      {400, 1, {"^0", "^1", "^2", "^3"}},
      {501, 1, {}},
      {504, 1, {}},
      {1008, 1, {}},
      {1052, 1, {"^0"}},
      {2010, 1, {}},
      {4003, 1, {"^0", "^1", "^2"}},
      {4010, 1, {}},
      {4011, 3, {"^0", "^1"}},
      {4012, 1, {"^0", "^1"}},
      {4014, 1, {"^0", "^1"}},
      {4016, 1, {}},
      {4017, 2, {"^0"}},
      {4018, 1, {}},
      {4019, 1, {"^0"}},
  };
  for (const Case& c : cases) {
    vlres::AlertTemplate alert;
    ASSERT_TRUE(vlres::ParseAlert(PortLoadResource(FourCC("ALRT"), c.id), &alert)) << "alert " << c.id;
    std::vector<vlres::DialogItem> items;
    // The alert holds only the number of its item list, so the items come from a second load using
    // the number just parsed.
    ASSERT_TRUE(vlres::ParseItemList(PortLoadResource(FourCC("DITL"), alert.itemListId), &items))
        << "alert " << c.id;
    int buttons = 0;
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].kind == vlres::kButtonItem) {
        ++buttons;
        // Together with the count checked after the loop, this puts the buttons in exactly the
        // first places: for two buttons, indexes 0 and 1.
        EXPECT_LT(i, std::size_t(c.buttons)) << "alert " << c.id << ": buttons come first";
      }
      if (items[i].kind == vlres::kStaticTextItem) text += items[i].text;
    }
    EXPECT_EQ(buttons, c.buttons) << "alert " << c.id;
    for (const char* marker : c.texts)
      EXPECT_NE(text.find(marker), std::string::npos) << "alert " << c.id << " " << marker;
  }
}

TEST_F(ApplicationResources, StringListsHoldTheItemsTheProgramReads) {
  struct Case {
    SInt16 id;
    std::size_t atLeast;
  } cases[] = {{128, 8},  {130, 28},  {132, 64},  {135, 17}, {1300, 8}, {1800, 5},
               {1900, 5}, {2200, 10}, {2600, 12}, {2700, 8}, {5000, 2}};
  for (const Case& c : cases) EXPECT_GE(List(c.id).size(), c.atLeast) << "list " << c.id;

  // The vector counts from 0 while PortGetListString counts from 1, so common[4] is item 5 of the
  // list.
  std::vector<std::string> common = List(128);
  EXPECT_EQ(common[2], "Undo ");
  EXPECT_EQ(common[3], "Redo ");
  EXPECT_EQ(common[4], "Untitled");
  std::vector<std::string> phases = List(132);
  EXPECT_EQ(std::count(phases.begin(), phases.end(), "End of Phases"), 1);
  for (const std::string& s : List(2700)) EXPECT_FALSE(s.empty());
}

TEST_F(ApplicationResources, VersionAndStartupStrings) {
  vlres::VersionRecord version;
  ASSERT_TRUE(vlres::ParseVersion(PortLoadResource(FourCC("vers"), 1), &version));
  EXPECT_FALSE(version.shortVersion.empty());
  EXPECT_EQ(HandleText(PortLoadResource(FourCC("STR "), 2176)), "\x07Velmora");
  EXPECT_EQ(HandleText(PortLoadResource(FourCC("STR "), 2177)), "\x06vl.HLP");
  // The literal is split because E is a hex digit and would be read as part of the \x05 escape.
  // The 5 is the length byte of E&xit.
  EXPECT_EQ(HandleText(PortLoadResource(FourCC("STR "), 1283)),
            "\x05"
            "E&xit");
}

TEST_F(ApplicationResources, DefaultMaterialSetAndOneRecordPerKind) {
  // The tabs on both sides make the search match a whole field rather than part of a longer word.
  const std::pair<SInt16, const char*> records[] = {
      {256, "\tTiled_Texture\t"}, {257, "\tFull_Face_Texture\t"}, {258, "\tCentered_Texture\t"},
      {259, "\tPoint_Light\t"},   {260, "\tSpot_Light\t"},        {261, "\tProperties\t"}};
  for (const auto& [id, kind] : records) {
    std::string text = HandleText(PortLoadResource(FourCC("TEXT"), id));
    EXPECT_NE(text.find(kind), std::string::npos) << id;
    EXPECT_EQ(text.find('\n'), std::string::npos) << id << ": lines end in carriage returns";
  }
  std::string set = HandleText(PortLoadResource(FourCC("TEXT"), 255));
  EXPECT_EQ(set.substr(set.size() - 4), "EOF\r");
}
