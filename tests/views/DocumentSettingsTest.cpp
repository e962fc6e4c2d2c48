// What a document's windows share: a setting of the document changed in one window shows at once
// in that window, in any display, and in every other window of it when that window comes to the
// front, and what one window draws (its shadow display above all) never shows in another's
// picture. Three windows of one document: the document's own in an axonometric view, a second in
// plan (wireframe, then sorted polygons) where the settings change, a third in the south
// elevation, shaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CBureaucrat.h"
#include "CTask.h"
#include "CWindow.h"
#include "Commands.h"
#include "ObjectInfoComboBox.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "PhaseRecord.h"
#include "PhasesWindowLink.h"
#include "QuickDraw.h"
#include "Screen.h"
#include "Selection.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "ViewDrawingFlags.h"
#include "palettes/CObjectInfoBox.h"
#include "palettes/CPhasesWindow.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

namespace {

class DocumentSettings : public PaneDocumentFixture {
 protected:
  void SetUp() override {
    PaneDocumentFixture::SetUp();
    // Two boxes, the first selected, and the view fitted to them and to the grid.
    // White, so that each face shows its light.
    const RGBColor white{65535, 65535, 65535};
    box = AppendBox(document->GetObjectList(), Vector3d{-8, -6, 0}, Vector3d{2, 4, 9});
    box->SetColor(&white);
    // The first box in a phase of its own, which Hide All in the phases window hides.
    PhaseRecord site;
    const Str255 siteName("Site");
    std::memcpy(site.name, siteName, std::size_t(siteName[0]) + 1);
    document->GetPhases()->Append(&site, kSitePhase);
    box->phase = kSitePhase;
    other = AppendBox(document->GetObjectList(), Vector3d{6, 2, 0}, Vector3d{12, 9, 4});
    other->SetColor(&white);
    document->DoCommand(6004);  // Views > Axonometric
    Pump();
    document->DoCommand(8000);  // Windows > New View Window
    Pump();
    second = gCurrentViewPane;
    document->DoCommand(6000);  // Views > Plan
    Pump();
    document->DoCommand(8000);
    Pump();
    third = gCurrentViewPane;
    document->DoCommand(6101);  // Views > South Elevation
    document->DoCommand(6013);  // Views > Shaded
    Pump();
    ASSERT_NE(second, pane);
    ASSERT_NE(third, second);
  }
  void InFront(VLViewPane* which) {
    which->GetWindow()->Select();
    Pump();
  }
  // The window's picture as it came to the front must be the one it draws afresh, everything
  // projected again.
  void ExpectUpToDate(VLViewPane* which, const char* name) {
    InFront(which);
    const std::vector<UInt8> shown = OffscreenBytes(which);
    const std::vector<UInt8> screen = ScreenBytes();
    which->MarkObjectsChanged();
    which->Refresh();
    Pump();
    EXPECT_TRUE(OffscreenBytes(which) == shown) << name << " shows what it draws afresh";
    // What the window shows over its picture (the selection, the planes' axes) too.
    EXPECT_TRUE(ScreenBytes() == screen) << name << " shows on the screen what it draws afresh";
  }
  static std::vector<UInt8> ScreenBytes() {
    const PixMap& map = *vlui::ScreenPixMap();
    const auto rows = std::size_t(map.bounds.bottom - map.bounds.top);
    return std::vector<UInt8>(map.baseAddr, map.baseAddr + rows * std::size_t(map.rowBytes));
  }

  static constexpr SInt16 kSitePhase = 2;
  VLUser3DObject* box = nullptr;
  VLUser3DObject* other = nullptr;
  VLViewPane* second = nullptr;
  VLViewPane* third = nullptr;
};

}  // namespace

TEST_F(DocumentSettings, ASettingChangedInOneWindowShowsInEveryOtherWhenItComesToTheFront) {
  struct Change {
    const char* name;
    std::function<void()> make;
  };
  const auto command = [this](long number) {
    return [this, number] {
      // As the menus give it: to the window in front's pane, and up from there.
      gCommandTarget->DoCommand(number);
      Pump();
    };
  };
  const auto select = [this] {
    if (other->selected) other->Deselect();
    if (!box->selected) box->Select();
  };
  // Object Info's phase list choosing a phase (0: the current one) for the other box alone.
  const auto objectInfoPhase = [this, command](SInt16 phase) {
    return [this, command, phase] {
      if (!gObjectInfoBox) command(4002)();
      auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox);
      ASSERT_NE(palette, nullptr);
      if (box->selected) box->Deselect();
      if (!other->selected) other->Select();
      Pump();
      const SInt32 item = SInt32(document->GetPhases()->IndexOfKey(phase ? phase : gCurrentPhase));
      palette->ProviderChanged(palette->GetPhaseList(), ObjectInfoComboBox::kEntryChosen, const_cast<SInt32*>(&item));
      Pump();
    };
  };
  // The phases window's buttons, then Apply, as a user presses them.
  const auto phases = [this, command](long button) {
    return [this, command, button] {
      if (!gPhasesWindow) command(4013)();
      auto* window = dynamic_cast<CPhasesWindow*>(gPhasesWindow);
      ASSERT_NE(window, nullptr);
      for (long each : {button, long(CPhasesWindow::cmdApplyPhases)}) window->DoCommand(each);
      Pump();
    };
  };
  int unitsTimes = 0;
  const Change changes[] = {
      {"Settings > Show Grid on", command(4001)},
      {"Settings > Show Grid off", command(4001)},
      {"Settings > Show Grid on again", command(4001)},
      {"Views > Section Cut on", command(6001)},
      {"Views > Section Cut off", command(6001)},
      {"Settings > Working Plane", command(4200)},
      {"Settings > Working Plane onto Selection", [&] { select(); command(4204)(); }},
      {"Settings > Reset Working Plane", command(4203)},
      {"Objects > Show Edge Projections", [&] { select(); command(5012)(); }},
      {"Objects > Hide Edge Projections", [&] { select(); command(5013)(); }},
      {"Objects > Hide", [&] { select(); command(5009)(); }},
      {"Objects > Show All", command(5010)},
      {"the grid's size and spacing (Units and Grids)", [this, command, &unitsTimes] {
         // The dialog itself, its OK taking a new spacing and size: snap 1', grid 3', size 30'
         // one time and 4', 40' the next.
         const bool odd = unitsTimes++ % 2 == 0;
         input.Replace("1");
         input.Tab();
         input.Replace(odd ? "3" : "4");
         input.Tab();
         input.Replace(odd ? "30" : "40");
         input.Return();
         command(VLDocument::cmdUnitsAndGrids)();
         EXPECT_TRUE(input.Done());
       }},
      {"Settings > Phases, Hide All", phases(CPhasesWindow::cmdHideAllPhases)},
      {"Object Info: the other box into the hidden phase", objectInfoPhase(kSitePhase)},
      {"Object Info: the other box back into the current phase", objectInfoPhase(0)},
      {"Settings > Phases, Show All", phases(CPhasesWindow::cmdShowAllPhases)},
  };
  // The window the settings change in draws wireframe, then sorted polygons.
  for (long display : {6006L, 6007L}) {
    SCOPED_TRACE(display == 6006 ? "wireframe" : "sorted polygons");
    InFront(second);
    command(display)();
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name);
      InFront(second);
      change.make();
      ExpectUpToDate(second, "the window it was changed in, at once");
      ExpectUpToDate(pane, "the document's window");
      ExpectUpToDate(third, "the third window");
      ExpectUpToDate(second, "the window it was changed in");
    }
  }
  if (auto* window = dynamic_cast<CPhasesWindow*>(gPhasesWindow)) window->DoCommand(cmdClose);
  Pump();
}

TEST_F(DocumentSettings, AWindowsPictureDependsOnItsOwnDisplayModeNotOnAnotherWindowsShadows) {
  // The document's window in shadows; the sun set to 9:00 in the second window, as its sun
  // dialog's OK gives it to every window (and the shadows of the old sun are left).
  InFront(pane);
  document->DoCommand(6009);
  Pump();
  InFront(second);
  second->rayTracer->SetSunTime(3, 21, 9, 0, document->GetLatitude());
  const Vector3d& sun = second->rayTracer->sunDirection;
  second->viewTransform->SetLightDirection(sun.x, sun.y, sun.z);
  for (VLViewPane* each : static_cast<VLPaneDocumentViews*>(document->GetViews())->DocumentPanes()) {
    each->TakeSunSettings(second);
    if (each->shadowMode) each->EndShadowMode();
    each->MarkObjectsChanged();
  }
  second->PublishDisplayMode();
  InFront(third);
  third->MarkObjectsChanged();
  third->Refresh();
  Pump();
  const std::vector<UInt8> shaded = OffscreenBytes(third);
  // The document's window shows shadows, leaves them and shows them again: its lit faces are its
  // own display's, not the shaded light of the third window.
  InFront(pane);
  for (long mode : {6009L, 6006L, 6009L}) {
    document->DoCommand(mode);
    Pump();
  }
  ASSERT_EQ(pane->shadowMode, 1);
  ExpectUpToDate(third, "the third window");
  EXPECT_TRUE(OffscreenBytes(third) == shaded) << "the shaded third window as before the shadows";

  // Two windows in shadows: one leaving them leaves the other's lit faces as they were.
  InFront(third);
  document->DoCommand(6009);
  Pump();
  const std::vector<UInt8> shadows = OffscreenBytes(third);
  InFront(pane);
  document->DoCommand(6006);
  Pump();
  ExpectUpToDate(third, "the third window");
  EXPECT_TRUE(OffscreenBytes(third) == shadows) << "the third window's shadows as before";
}

namespace {

// An edit of the box by dx along x, as a tool's task gives it to the document.
class MoveBoxTask : public CTask {
 public:
  MoveBoxTask(VLUser3DObject* object, double dx) : object_(object), dx_(dx) {}
  void Do() override { Move(dx_); }
  void Undo() override { Move(-dx_); }

 private:
  void Move(double by) {
    const Vector3d offset{by, 0, 0};
    object_->Move(&offset);
    object_->MarkChanged();
  }
  VLUser3DObject* object_;
  double dx_;
};

}  // namespace

// The routes that act on every window, or on the one in front, each taken from the second window:
// none of them may go to the document's own window only.
TEST_F(DocumentSettings, TheViewFactorsOfAnyWindowAreEveryWindowsAndANewOnesToo) {
  InFront(second);
  // What Settings > View Factors…'s OK gives the views.
  document->GetViews()->SetViewFactors(35.0, 7.0);
  document->DoCommand(8000);
  Pump();
  VLViewPane* fourth = gCurrentViewPane;
  ASSERT_NE(fourth, third);
  for (VLViewPane* each : {pane, second, third, fourth}) {
    double rotate = 0.0, move = 0.0;
    each->GetNavigationFactors(&rotate, &move);
    EXPECT_EQ(rotate, 35.0);
    EXPECT_EQ(move, 7.0);
  }
}

TEST_F(DocumentSettings, AnEditRefusedAsOutOfRangeIsUndoneInEveryWindow) {
  std::vector<std::vector<UInt8>> before;
  for (VLViewPane* each : {pane, third}) {
    InFront(each);
    each->MarkObjectsChanged();
    each->Refresh();
    before.push_back(OffscreenBytes(each));
  }
  InFront(second);
  auto* task = new MoveBoxTask(box, 2e7);
  task->Do();
  document->Notify(task);
  Pump();
  EXPECT_EQ(box->vertices[0].x, -8.0) << "the edit was taken back";
  EXPECT_TRUE(OffscreenBytes(pane) == before[0]) << "the document's window still shows the refused edit";
  EXPECT_TRUE(OffscreenBytes(third) == before[1]) << "the third window still shows the refused edit";
}

TEST_F(DocumentSettings, TheEyesCentringAimsAtTheModelAsItStandsAfterAnObjectInfoChange) {
  InFront(second);
  // Object Info moves the box: the document's kept model box does not follow such a change.
  const Vector3d offset{100, 40, 0};
  box->Move(&offset);
  box->MarkChanged();
  double lo[3], hi[3];
  box->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
  double half = 0.0, spacing = 0.0;
  document->GetViews()->GetBackgroundGrid(&half, &spacing);
  second->LookAtModel();
  // The middle of the grid's square, the moved box and the one at (6, 2, 0)-(12, 9, 4).
  const Vector3d& look = second->viewTransform->lookPoint;
  EXPECT_DOUBLE_EQ(look.x, (std::min({lo[0], 6.0, -half}) + std::max({hi[0], 12.0, half})) / 2);
  EXPECT_DOUBLE_EQ(look.y, (std::min({lo[1], 2.0, -half}) + std::max({hi[1], 9.0, half})) / 2);
}
