// The plug-in menus: first commands in the plug-ins submenu, further commands in the menu of the
// plug-in's class, rebuilt from the current set at every build.
#include "ShellAppTestSupport.h"

#include <string>
#include <vector>

#include "DPPluginSystem.h"
#include "Golden.h"
#include "GoldenTest.h"
#include "MenuPicture.h"
#include "Menus.h"
#include "PluginTestSupport.h"
#include "Ticks.h"

namespace {

using namespace plugintest;

// Runs the shell application with the test plug-in classes installed, adds plug-ins to a plug-in
// system of its own, builds the menus and reads them back from gMenuManager as text. Contents are
// compared as whole lists, so names, command numbers, order and check marks are tested at once.
// The recorders' settings are statics that outlive a test, so TearDown puts them back.
class PluginMenuTest : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    InstallTestClasses();
    MakeApp();
    gCalls.clear();
  }
  void TearDown() override {
    // Reset here, not left to the fixture's destructor, so that the plug-in system goes while the
    // application still stands and the test classes are still installed.
    system.reset();
    ViewRecorder::checked.clear();
    ViewRecorder::unnamedFirst = false;
    DPPluginManager::SetExtraClassesForTest({});
    ShellAppFixture::TearDown();
  }
  DPPluginManager& Manager() { return system->Manager(); }
  void Build() { system->BuildPluginMenus(); }

  // "text=command" for each item of a menu, with "+" for a check mark.
  static std::vector<std::string> Items(SInt16 menuId) {
    std::vector<std::string> out;
    MenuRecord* menu = gMenuManager->GetMenu(menuId);
    // The marker keeps a missing menu apart from one that is there without items, which gives an
    // empty list.
    if (!menu) return {"(no menu)"};
    for (const MenuItemRecord& item : menu->items)
      out.push_back(item.text + "=" + std::to_string(item.command) + (item.checked ? "+" : ""));
    return out;
  }
  // False for a menu that is not there.
  static bool Enabled(SInt16 menuId) {
    const MenuRecord* menu = gMenuManager->GetMenu(menuId);
    return menu && menu->enabled;
  }

  std::unique_ptr<DPPluginSystem> system = std::make_unique<DPPluginSystem>();
};

TEST_F(PluginMenuTest, BothPluginsFillThePluginsAnalysisAndExportMenus) {
  Manager().AddPlugin(Str255("Umbrascope"), -1);
  Manager().AddPlugin(Str255("VRML Export"), -1);
  // The command names as the plug-in files give them.
  SInt16 resFile = PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead);
  ASSERT_NE(resFile, -1);
  ASSERT_NE(PortOpenResFilePath(VL_PLUGIN_DIR "/VRML Export", kResPermRead), -1);
  Build();
  // Numbers run on from plug-in to plug-in in the order of adding: Umbrascope's six commands take
  // 100000 to 100005, so VRML Export starts at 100006. \xC9 is the ellipsis in Mac Roman; the "="
  // after it ends the hex escape, which would take in a following hex digit.
  EXPECT_EQ(Items(143), (std::vector<std::string>{"About Umbrascope\xC9=100000", "About VRML Export\xC9=100006"}));
  EXPECT_EQ(Items(144), (std::vector<std::string>{"Shadow Control Panel=100001", "Export Shadow Times\xC9=100002",
                                                  "Export ADX File\xC9=100003", "Export Shadow Ratio Report\xC9=100004",
                                                  "Shadow Settings\xC9=100005"}));
  EXPECT_EQ(Items(139), (std::vector<std::string>{"Export VRML 2.0\xC9=100007"}));
  EXPECT_TRUE(Enabled(143));
  EXPECT_TRUE(Enabled(144));
  // The submenus hang from their items: the application menu's third, the Views menu's sixteenth.
  SInt16 menu = 0, item = 0;
  ASSERT_TRUE(gMenuManager->FindMenuItem(29999, &menu, &item));
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(item, 3);
  ASSERT_TRUE(gMenuManager->FindMenuItem(29998, &menu, &item));
  EXPECT_EQ(menu, 6);
  EXPECT_EQ(item, 16);
  ASSERT_NE(gMenuManager->GetMenu(6), nullptr);
  ASSERT_GE(gMenuManager->GetMenu(6)->items.size(), 16u);
  // FindMenuItem counts items from 1, the vector from 0, so item 16 is items[15].
  EXPECT_EQ(gMenuManager->GetMenu(6)->items[15].text, "Analysis");
  // The screen's menus follow.
  gMenuManager->SyncMenus();
  ASSERT_NE(PortGetMenuHandle(144), nullptr);
  EXPECT_EQ(PortGetMenuHandle(144)->items.size(), 5u);
  EXPECT_TRUE(PortGetMenuHandle(144)->enabled);
  ASSERT_NE(PortGetMenuHandle(6), nullptr);
  ASSERT_GE(PortGetMenuHandle(6)->items.size(), 16u);
  EXPECT_EQ(PortGetMenuHandle(6)->items[15].submenuId, 144);
  EXPECT_TRUE(PortGetMenuHandle(6)->items[15].enabled);

  EXPECT_TRUE(vltest::PictureMatches(vltest::OpenMenuPicture("Velmora", {"Plug-ins"}), VL_GOLDEN("plugins_menu.png")));
  EXPECT_TRUE(vltest::PictureMatches(vltest::OpenMenuPicture("Views", {"Analysis"}), VL_GOLDEN("analysis_menu.png")));

  // Building again leaves one item per command.
  Build();
  // Three builds by now: if a build added to the old items, menu 144 would hold 15 instead of 5.
  Build();
  EXPECT_EQ(Items(143).size(), 2u);
  EXPECT_EQ(Items(144).size(), 5u);
  EXPECT_EQ(Items(139), (std::vector<std::string>{"Export VRML 2.0\xC9=100007"}));
}

TEST_F(PluginMenuTest, NoPluginsLeaveTheSubmenusEmptyAndDisabled) {
  Build();
  EXPECT_TRUE(Items(143).empty());
  EXPECT_TRUE(Items(144).empty());
  EXPECT_FALSE(Enabled(143));
  EXPECT_FALSE(Enabled(144));
  // The class menus 139 and 129 are not made until a plug-in needs them, unlike 143 and 144, which
  // are there but empty.
  EXPECT_EQ(gMenuManager->GetMenu(139), nullptr);
  EXPECT_EQ(gMenuManager->GetMenu(129), nullptr);
  // Their items stand dimmed in their menus and open nothing.
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(29999));
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(29998));
  EXPECT_TRUE(vltest::PictureMatches(vltest::OpenMenuPicture("Velmora", {"Plug-ins"}), VL_GOLDEN("plugins_menu_none.png")));
  EXPECT_TRUE(vltest::PictureMatches(vltest::OpenMenuPicture("Views", {"Analysis"}), VL_GOLDEN("analysis_menu_none.png")));
}

TEST_F(PluginMenuTest, ClassMenusKeepOneItemPerCommandOverManyBuilds) {
  Manager().AddPlugin(Str255("Exporter"), -1);  // three commands: 100000-100002
  Manager().AddPlugin(Str255("Importer"), -1);  // two: 100003-100004
  Manager().AddPlugin(Str255("Plain"), -1);     // no class menu: 100005-100006
  for (int i = 0; i < 5; ++i) Build();
  // E 0 is missing here because a plug-in's first command goes to menu 143; only the later ones go
  // to the menu of its class.
  EXPECT_EQ(Items(139), (std::vector<std::string>{"E 1=100001", "E 2=100002"}));
  EXPECT_EQ(Items(129), (std::vector<std::string>{"I 1=100004"}));
  EXPECT_EQ(Items(143), (std::vector<std::string>{"E 0=100000", "I 0=100003", "P 0=100005"}));
  // P 1 would be 100006. The class has no menu to take it, so the command is in no menu, yet it
  // keeps its number.
  EXPECT_FALSE(gMenuManager->HasCommand(100006));
  EXPECT_FALSE(Enabled(144));
}

TEST_F(PluginMenuTest, ViewPluginsShowTheirCheckMarksAtEachBuild) {
  Manager().AddPlugin(Str255("Viewer"), -1);
  // The view plug-in now gives no name for command 0, so that item is left out. The others keep
  // their numbers: V 1 is still 100001.
  ViewRecorder::unnamedFirst = true;
  ViewRecorder::checked = {2};
  Build();
  EXPECT_TRUE(Items(143).empty());
  EXPECT_FALSE(Enabled(143));
  EXPECT_EQ(Items(144), (std::vector<std::string>{"V 1=100001", "V 2=100002+"}));
  // Only the recorder's answer changes, not the set of plug-ins, so the mark can move only if the
  // build asks again.
  ViewRecorder::checked = {1};
  Build();
  EXPECT_EQ(Items(144), (std::vector<std::string>{"V 1=100001+", "V 2=100002"}));
}

TEST_F(PluginMenuTest, WithoutACurrentSetNoPluginItemIsAdded) {
  Manager().AddPlugin(Str255("Exporter"), -1);
  TestDocument document;
  Manager().HandleDocumentEvent(kPluginDocumentActivated, &document);
  Build();
  EXPECT_EQ(Items(139).size(), 2u);
  // Nothing takes the exporter out of the manager; only the document that made its set current
  // goes.
  Manager().HandleDocumentEvent(kPluginDocumentDeactivated, &document);
  Build();
  EXPECT_TRUE(Items(143).empty());
  // The menu from the first build is still there, emptied. A missing menu would give "(no menu)"
  // and fail here.
  EXPECT_TRUE(Items(139).empty());
}

}  // namespace

namespace {

using namespace plugintest;

TEST_F(PluginMenuTest, ResourceNamesFollowThePluginItems) {
  // A resource file offering named 'PLGN' and 'ADVN' resources.
  std::vector<vlres::ResourceData> resources(3);
  resources[0] = {FourCC("PLGN"), 128, "Plug-in Help", 0, {0}};
  resources[1] = {FourCC("ADVN"), 128, "Study Notes", 0, {0}};
  resources[2] = {FourCC("ADVN"), 129, "", 0, {0}};  // nameless: not listed
  std::vector<unsigned char> fork;
  ASSERT_EQ(vlres::WriteResourceFork(resources, &fork), noErr);
  // Made from an iterator pair because the fork holds zero bytes, at which a C string would end.
  const std::string path = temp.Write("names.rsrc", std::string(fork.begin(), fork.end()));
  ASSERT_NE(PortOpenResFilePath(path.c_str(), kResPermRead), -1);

  Build();
  // A resource name carries command 0, since no plug-in command stands behind it.
  EXPECT_EQ(Items(143), (std::vector<std::string>{"Plug-in Help=0"}));
  EXPECT_EQ(Items(144), (std::vector<std::string>{"Study Notes=0"}));
  // The name alone does not enable the menu; that takes a plug-in's command, as added below.
  EXPECT_FALSE(Enabled(143));

  Manager().AddPlugin(Str255("Viewer"), -1);
  Build();
  EXPECT_EQ(Items(143), (std::vector<std::string>{"V 0=100000", "Plug-in Help=0"}));
  // In menu 144 the order is the other way round: the resource name stands before the view
  // plug-in's commands.
  EXPECT_EQ(Items(144), (std::vector<std::string>{"Study Notes=0", "V 1=100001", "V 2=100002"}));
  EXPECT_TRUE(Enabled(143));
  EXPECT_TRUE(Enabled(144));
}

}  // namespace
