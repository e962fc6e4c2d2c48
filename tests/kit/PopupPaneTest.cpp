// The labelled popup pane in a dialog: its size from its label and menu, its items changed at
// run time, the notice a choice sends, and what it shows.
#include <string>
#include <vector>

#include "CDLOGDialog.h"
#include "CDLOGDirector.h"
#include "GoldenTest.h"
#include "Menus.h"
#include "PString.h"
#include "QuickDraw.h"
#include "ScreenTestSupport.h"
#include "VLPopupPane.h"

namespace {

// Places a pane built from the menu below in a dialog that has only a button, then checks its
// measurements, its items, its notice and its picture. The menu's title serves as the pane's
// label. For the order of notice and redraw, the pane and its dependent write to one shared log.
// The dialog is made first, since the pane takes it as both enclosure and supervisor.
constexpr const char* kSource = R"(
resource 'MENU' 600 {
  title "Units:"
  item "Feet and Inches"
  item "Meters"
  item "Millimeters"
}
resource 'DLOG' 601 {
  bounds 100 100 200 400
  items {
    button 60 200 80 280 "OK"
  }
  proc 5 title "Popup"
}
)";

// A pane that logs its redraws into the log its dependent writes too.
class LoggingPopupPane : public VLPopupPane {
 public:
  explicit LoggingPopupPane(std::vector<std::string>* log) : log(log) {}
  // Logs first and then calls the inherited Refresh, so the pane still redraws as usual.
  void Refresh() override {
    log->push_back("refresh");
    VLPopupPane::Refresh();
  }
  // Not owned; the test's log has to outlast every redraw that is logged.
  std::vector<std::string>* log;
};

class ChoiceListener : public CCollaborator {
 public:
  explicit ChoiceListener(std::vector<std::string>* log) : log(log) {}
  void ProviderChanged(CCollaborator*, long reason, void* info) override {
    // This notice carries an SInt16, so info is read as one, and only once the reason matches.
    if (reason == kPopupPaneChoice) log->push_back("BUR2 " + std::to_string(*static_cast<SInt16*>(info)));
  }
  std::vector<std::string>* log;
};

class PopupPaneTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    InstallResources(kSource);
    MakeApp();
    director = new CDLOGDirector(601, app);
    dialog = director->GetDialog();
  }
  void TearDown() override {
    director->Dispose();
    ScreenFixture::TearDown();
  }
  // The extra arguments go to the pane's constructor, and the menu and dialog are set afterwards.
  // A width and height of 0 ask the pane to work out its own size.
  template <class Pane = VLPopupPane, class... Args>
  Pane* MakePane(SInt16 width, SInt16 height, Args... args) {
    auto* pane = new Pane(args...);
    pane->IVLPopupPaneFromMenu(600, dialog, dialog, width, height, 10, 10);
    return pane;
  }
  CDLOGDirector* director = nullptr;
  CDialog* dialog = nullptr;
};

TEST_F(PopupPaneTest, APaneWithoutASizeTakesItFromItsLabelAndMenu) {
  VLPopupPane* pane = MakePane(0, 0);
  // Makes the pane's port and font current, so that the font and string measurements below are
  // taken in the font the pane uses.
  pane->Prepare();
  FontInfo info;
  PortGetFontInfo(&info);
  const SInt16 label = PortStringWidth(Str255("Units:"));
  EXPECT_EQ(pane->GetLabelWidth(), label);
  EXPECT_EQ(pane->GetBaseline(), info.ascent + 1);
  // The label, a gap of 6 and the menu's own width, side by side; the popup box therefore starts
  // at label + 6.
  EXPECT_EQ(pane->GetWidth(), PortGetMenuWidth(pane->GetPopupMenu()->GetMacMenu()) + label + 6);
  // The height is one line of the font but at least 21: a line of 16 would give 21, a line of 24
  // would give 24.
  EXPECT_EQ(pane->GetHeight(), std::max(info.ascent + info.descent + info.leading, 21));
  Rect box;
  pane->GetPopupRect(&box);
  EXPECT_EQ(box.left, label + 6);
  EXPECT_EQ(box.top, 1);
  EXPECT_EQ(box.bottom, info.ascent + info.descent + info.leading + 1);
  // A size given is kept.
  VLPopupPane* sized = MakePane(150, 30);
  EXPECT_EQ(sized->GetWidth(), 150);
  EXPECT_EQ(sized->GetHeight(), 30);
}

TEST_F(PopupPaneTest, ItemsAreClearedAndAppendedAndTheCurrentOneCarriesABullet) {
  VLPopupPane* pane = MakePane(0, 0);
  CPopupMenu* menu = pane->GetPopupMenu();
  EXPECT_EQ(menu->CountItems(), 3);
  // The first item is current from the start, so it carries the mark before any value is set.
  EXPECT_EQ(PortGetItemMark(menu->GetMacMenu(), 1), kBulletMark);
  pane->DeleteAllItems();
  EXPECT_EQ(menu->CountItems(), 0);
  // Items count from one, so 0 stands for no current item once the menu is empty.
  EXPECT_EQ(pane->GetValue(), 0);
  for (const char* text : {"1/2", "1/4", "1/8"}) pane->AppendItem(Str255(text));
  EXPECT_EQ(menu->CountItems(), 3);
  Str255 text;
  menu->GetItemText(3, text);
  EXPECT_EQ(text.Std(), "1/8");
  pane->SetValue(2);
  EXPECT_EQ(PortGetItemMark(menu->GetMacMenu(), 2), kBulletMark);
  // The mark moves with the value instead of piling up on earlier items.
  EXPECT_EQ(PortGetItemMark(menu->GetMacMenu(), 1), 0);
}

TEST_F(PopupPaneTest, AChoiceReachesTheDependentsBeforeThePaneRedraws) {
  std::vector<std::string> log;
  auto* pane = MakePane<LoggingPopupPane>(0, 0, &log);
  ChoiceListener listener(&log);
  pane->AddDependent(&listener);
  // Calls the menu's handler directly, with no mouse or open menu involved.
  pane->GetPopupMenu()->ItemChosen(3);
  // The whole log is compared, so a redraw logged while the pane was being built, or a second one
  // after the choice, would also fail here.
  EXPECT_EQ(log, (std::vector<std::string>{"BUR2 3", "refresh"}));
  EXPECT_EQ(pane->GetValue(), 3);
  // The pane lives until TearDown but the listener ends with this test, so it has to be removed
  // here.
  pane->RemoveDependent(&listener);
}

TEST_F(PopupPaneTest, ShowsItsLabelAndTheCurrentItem) {
  VLPopupPane* pane = MakePane(0, 0);
  pane->SetValue(2);
  // The window has to be revealed and updated first, or the picture would be compared before the
  // pane had drawn.
  dialog->Reveal();
  dialog->Update();
  EXPECT_TRUE(vltest::WindowMatches(dialog->GetMacWindow(), VL_GOLDEN("popup-pane.png")));
}

}  // namespace
