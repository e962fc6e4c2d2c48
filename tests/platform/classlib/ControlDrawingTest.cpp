// Controls in windows on the virtual screen: what the window layer draws at once (a value, a
// title, a pressed part, a scroll bar while it is held) lands where the next update draws the
// control, whatever pane or port was current before, and leaves the window's port drawing as it
// did; a control shows when its window does, and one that is really hidden (itself or an
// enclosure) is not drawn.
#include <functional>
#include <vector>

#include "CButton.h"
#include "CCheckBox.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CPanorama.h"
#include "CScrollBar.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "Golden.h"
#include "ScreenTestSupport.h"

namespace {

class ControlDrawingTest : public ScreenFixture {
 protected:
  // A window with content (100, 100)-(400, 300) global: a palette (which its showing does not
  // activate) or a document window. Hidden until shown.
  CWindow* MakeWindow(bool floating) {
    if (!app) MakeApp();
    auto* director = new CDirector;
    director->Init(app);
    auto* window = new CWindow;
    Rect bounds{100, 100, 300, 400};
    window->InitFromParameters(&bounds, floating ? SInt16(kFloatProc) : SInt16(documentProc), false,
                               Str255("Controls"), floating, gDesktop, director);
    return window;
  }
  static CCheckBox* MakeCheckBox(CView* enclosure, SInt16 h, SInt16 v) {
    auto* box = new CCheckBox;
    box->Init(enclosure, nullptr, 100, 20, h, v, sizFIXEDLEFT, sizFIXEDTOP, Str255("Check"));
    return box;
  }
  static CPane* MakePane(CView* enclosure, SInt16 width, SInt16 height, SInt16 h, SInt16 v) {
    auto* pane = new CPane;
    pane->Init(enclosure, nullptr, width, height, h, v, sizFIXEDLEFT, sizFIXEDTOP);
    return pane;
  }
  // What the window's content shows now.
  static std::vector<UInt32> Content(const CWindow* window) {
    Rect content;
    window->GetContentRect(&content);
    return vlui::PictureOf(*vlui::ScreenPixMap(), content).pixels;
  }
  // Whether anything but the window's white background shows in the control's rectangle.
  static bool Shows(const CControl* control) {
    Rect bounds;
    PortGetControlBounds(control->GetMacControl(), &bounds);
    Rect content;
    control->GetWindow()->GetContentRect(&content);
    PortOffsetRect(&bounds, content.left, content.top);
    for (UInt32 pixel : vlui::PictureOf(*vlui::ScreenPixMap(), bounds).pixels)
      if (pixel != 0xFFFFFFu) return true;
    return false;
  }
};

// ---- Drawn at once ----

TEST_F(ControlDrawingTest, WhatIsDrawnAtOnceIsWhatTheNextUpdateDraws) {
  const struct {
    const char* name;
    std::function<void(CCheckBox*)> call;
  } cases[] = {
      {"value", [](CCheckBox* box) { box->SetValue(1); }},
      {"title", [](CCheckBox* box) { box->SetTitle(Str255("Another title")); }},
      {"pressed", [](CCheckBox* box) { box->Hilite(kControlCheckBoxPart); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWindow* window = MakeWindow(false);
    CCheckBox* box = MakeCheckBox(window, 10, 10);
    // A pane whose origin and clip would put the box inside it, at (110, 70).
    CPane* other = MakePane(window, 150, 100, 100, 60);
    window->Reveal();
    Pump();
    const std::vector<UInt32> before = Content(window);
    other->Prepare();
    const Point otherOrigin{PortCurrentPort()->portRect.top, PortCurrentPort()->portRect.left};
    c.call(box);
    const std::vector<UInt32> atOnce = Content(window);
    // The port is left to the pane that was prepared.
    EXPECT_EQ(PortCurrentPort(), window->GetMacWindow());
    EXPECT_EQ((Point{PortCurrentPort()->portRect.top, PortCurrentPort()->portRect.left}), otherOrigin);
    Pump();
    EXPECT_NE(atOnce, before);
    EXPECT_EQ(atOnce, Content(window));
    window->GetDirector()->Close(false);
  }
}

TEST_F(ControlDrawingTest, AHeldScrollBarArrowScrollsOnEveryPollAndIsDrawnInPlace) {
  CWindow* window = MakeWindow(false);
  auto* scroller = new CScrollPane;
  scroller->IScrollPane(window, nullptr, 116, 100, 20, 20, sizFIXEDLEFT, sizFIXEDTOP, false, true, false);
  auto* panorama = new CPanorama;
  panorama->IPanorama(scroller, nullptr, 100, 100, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
  LongRect bounds{0, 0, 400, 100};
  panorama->SetBounds(&bounds);
  scroller->InstallPanorama(panorama);
  scroller->SetSteps(10, 10);
  window->Reveal();
  Pump();
  CScrollBar* bar = scroller->GetVScrollBar();
  ASSERT_NE(bar, nullptr);
  // The down arrow held for three polls: each scrolls the panorama (drawn with its own origin and
  // clip) and sets the bar's value. The window layer reads the mouse and draws the arrow pressed
  // on each poll, and let go at the end, in the port as the action left it.
  // The bar lies at (100, 0) of the scroll pane, its down arrow in its last 16 points.
  const Point arrow{SInt16(100 + 20 + 92), SInt16(100 + 20 + 100 + 8)};
  input.Drag(arrow, arrow, 3);
  app->ProcessOneEvent();
  EXPECT_EQ(bar->GetValue(), 40);
  const std::vector<UInt32> atOnce = Content(window);
  Pump();
  EXPECT_EQ(atOnce, Content(window));
  window->GetDirector()->Close(false);
}

TEST_F(ControlDrawingTest, AControlDrawnWhileAnotherPortIsCurrentLeavesItsWindowsColoursAsTheyWere) {
  CWindow* window = MakeWindow(false);
  auto* button = new CButton;
  button->Init(window, nullptr, 100, 20, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, Str255("Button"));
  window->Reveal();
  Pump();
  // Dimmed, the button is drawn in grey; the window's port must go on drawing in black.
  button->Deactivate();
  PortSetPort(vlui::ScreenPort());
  button->SetTitle(Str255("Another title"));
  EXPECT_EQ(PortCurrentPort(), vlui::ScreenPort());
  PortSetPort(window->GetMacWindow());
  RGBColor fore;
  PortGetForeColor(&fore);
  EXPECT_EQ(fore.red, 0);
  EXPECT_EQ(fore.green, 0);
  EXPECT_EQ(fore.blue, 0);
  window->GetDirector()->Close(false);
}

// ---- Shown with the window ----

TEST_F(ControlDrawingTest, AControlShowsWithItsWindowUnlessItIsReallyHidden) {
  enum class While { kMade, kHidden };
  const struct {
    const char* name;
    While synced;  // the control made while the window is hidden, or changed while it is
    bool hideControl, hideEnclosure;
    bool shows;
  } cases[] = {
      {"made in the hidden window", While::kMade, false, false, true},
      {"changed while the window was hidden", While::kHidden, false, false, true},
      {"hidden itself", While::kMade, true, false, false},
      {"in a hidden enclosure", While::kMade, false, true, false},
      {"in an enclosure hidden with the window", While::kHidden, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWindow* window = MakeWindow(true);
    CPane* enclosure = MakePane(window, 200, 100, 0, 0);
    if (c.synced == While::kHidden) window->Show();
    CCheckBox* box = MakeCheckBox(enclosure, 10, 10);
    if (c.synced == While::kHidden) {
      Pump();
      ASSERT_TRUE(Shows(box));
      window->Hide();
      Pump();
    }
    if (c.hideControl) box->Hide();
    if (c.hideEnclosure) enclosure->Hide();
    box->SetValue(1);
    box->Deactivate();
    box->Activate();
    window->Show();
    Pump();
    EXPECT_EQ(Shows(box), c.shows);
    window->GetDirector()->Close(false);
  }
}

TEST_F(ControlDrawingTest, AControlInAHiddenEnclosureIsNotDrawnAtOnce) {
  CWindow* window = MakeWindow(true);
  window->Show();
  CPane* enclosure = MakePane(window, 200, 100, 0, 0);
  CCheckBox* box = MakeCheckBox(enclosure, 10, 10);
  Pump();
  ASSERT_TRUE(Shows(box));
  enclosure->Hide();
  Pump();
  ASSERT_FALSE(Shows(box));
  box->SetValue(1);
  box->SetTitle(Str255("Another title"));
  EXPECT_FALSE(Shows(box));
  window->GetDirector()->Close(false);
}

}  // namespace
