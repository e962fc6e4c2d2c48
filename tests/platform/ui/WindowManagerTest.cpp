// The window manager: hit testing, layers and ordering, activation, update regions, dragging and
// growing, drawing through window ports.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Controls.h"
#include "FailingAllocations.h"
#include "Menus.h"
#include "PString.h"
#include "QuickDraw.h"
#include "RepeatUntil.h"
#include "Screen.h"
#include "UiTestSupport.h"
#include "Windows.h"

namespace {

using uitest::Pt;

class WindowManagerTest : public uitest::ScreenTest {
 protected:
  WindowPtr Make(const char* title, Rect content, SInt16 proc = zoomDocProc, bool visible = true) {
    return PortNewWindow(nullptr, &content, Str255(title), visible, proc, kFirstWindowOfClass, true, 0);
  }
  void TearDown() override {
    vltest::RepeatUntil([] { return PortGetWindowList() == nullptr; }, [] { PortDisposeWindow(PortGetWindowList()); }, 1000,
                        "every window disposed");
    ScreenTest::TearDown();
  }
};

// A document window with its content at h 100-300, v 100-250: the title bar from v 80 to 98, the
// close box at h 107-117, v 84-94, the zoom box at h 283-293.
TEST_F(WindowManagerTest, PointsFindTheirPartsOfTheScreen) {
  WindowPtr doc = Make("Doc", Rect{100, 100, 250, 300});
  WindowPtr palette = Make("Tools", Rect{150, 400, 250, 480}, kFloatProc);
  struct Case {
    int h, v;
    SInt16 part;
    WindowPtr window;
  };
  const Case cases[] = {
      {5, 5, inMenuBar, nullptr},      {600, 400, inDesk, nullptr},    {150, 90, inDrag, doc},
      {110, 88, inGoAway, doc},        {288, 88, inZoomOut, doc},      {150, 150, inContent, doc},
      {292, 242, inGrow, doc},
      {440, 143, inDrag, palette},     // the palette's thin title bar
      {440, 200, inContent, palette},  {99, 150, inDrag, doc},         // the frame's edge
  };
  for (const Case& c : cases) {
    WindowPtr found = reinterpret_cast<WindowPtr>(1);
    EXPECT_EQ(PortFindWindow(Pt(c.h, c.v), &found), c.part) << c.h << "," << c.v;
    EXPECT_EQ(found, c.window) << c.h << "," << c.v;
  }
  // An inactive window's boxes are only its title bar and content: a click first activates it.
  Make("Other", Rect{300, 350, 400, 450});
  WindowPtr found = nullptr;
  EXPECT_EQ(PortFindWindow(Pt(292, 242), &found), inContent);
  EXPECT_EQ(PortFindWindow(Pt(110, 88), &found), inDrag);
  PortSelectWindow(doc);
  PortZoomWindow(doc, inZoomOut, false);
  Rect zoom = vlui::ZoomBoxRect(doc);
  EXPECT_EQ(PortFindWindow(Pt(zoom.left + 2, zoom.top + 2), &found), inZoomIn);
}

TEST_F(WindowManagerTest, LayersKeepPalettesAboveDocumentsAndDialogsAboveAll) {
  WindowPtr a = Make("A", Rect{100, 100, 200, 200});
  WindowPtr palette = Make("P", Rect{100, 300, 200, 400}, kFloatProc);
  WindowPtr b = Make("B", Rect{120, 120, 220, 220});
  std::vector<WindowPtr> order;
  for (WindowPtr w = PortGetWindowList(); w; w = PortGetNextWindow(w)) order.push_back(w);
  EXPECT_EQ(order, (std::vector<WindowPtr>{palette, b, a}));
  PortSelectWindow(a);
  EXPECT_EQ(PortFrontWindow(), palette);
  EXPECT_EQ(PortFrontNonFloatingWindow(), a);
  EXPECT_EQ(PortActiveWindow(), a);
  WindowPtr modal = Make("M", Rect{150, 150, 250, 350}, dBoxProc);
  EXPECT_EQ(PortGetWindowList(), modal);
  EXPECT_EQ(PortActiveWindow(), modal);
  EXPECT_FALSE(a->hilited);
  EXPECT_FALSE(palette->hilited);  // palettes look inactive while a dialog is up
  PortDisposeWindow(modal);
  EXPECT_EQ(PortActiveWindow(), a);
  EXPECT_TRUE(palette->hilited);
  PortSendBehind(a, nullptr);
  EXPECT_EQ(PortFrontNonFloatingWindow(), b);
  PortHideWindow(b);
  EXPECT_EQ(PortActiveWindow(), a);
  EXPECT_EQ(vlui::FindWindowByTitle("B"), nullptr);
  EXPECT_FALSE(PortIsWindow(reinterpret_cast<WindowPtr>(&order)));
}

TEST_F(WindowManagerTest, ActivationChangesComeAsEventsBeforeUpdates) {
  WindowPtr a = Make("A", Rect{100, 100, 200, 200});
  EXPECT_EQ(Pending(), (std::vector<std::string>{"activate A", "update A"}));
  Make("B", Rect{150, 150, 250, 250});
  EXPECT_EQ(Pending(), (std::vector<std::string>{"deactivate A", "activate B", "update B"}));
  PortSelectWindow(a);
  // Only the part of A that B covered is updated.
  EXPECT_EQ(Pending(), (std::vector<std::string>{"deactivate B", "activate A", "update A"}));
  PortDisposeWindow(a);
  EXPECT_EQ(Pending(), (std::vector<std::string>{"activate B", "update B"}));
  Make("hidden", Rect{10, 10, 20, 20}, documentProc, false);
  EXPECT_TRUE(Pending().empty());
}

TEST_F(WindowManagerTest, UncoveringAddsExactlyTheUncoveredPartToTheUpdateRegion) {
  WindowPtr a = Make("A", Rect{100, 100, 200, 200});
  Pending();
  WindowPtr b = Make("B", Rect{150, 150, 300, 300});  // its structure covers (149,129)-(301,301) of A
  Pending();
  PortDisposeWindow(b);
  RgnHandle expected = PortNewRegion();
  Rect uncovered{129, 149, 200, 200};
  PortRectRegion(expected, &uncovered);
  EXPECT_TRUE(PortEqualRegion(a->updateRgn, expected));
  // Between BeginUpdate and EndUpdate the port draws only there (local coordinates).
  PortBeginUpdate(a);
  Rect local = uncovered;
  PortOffsetRect(&local, -100, -100);
  RgnHandle localRgn = PortNewRegion();
  PortRectRegion(localRgn, &local);
  EXPECT_TRUE(PortEqualRegion(a->visRgn, localRgn));
  EXPECT_TRUE(PortEmptyRegion(a->updateRgn));
  PortEndUpdate(a);
  Rect all{0, 0, 100, 100};
  PortRectRegion(localRgn, &all);
  EXPECT_TRUE(PortEqualRegion(a->visRgn, localRgn));
  // Invalidating and validating take local rectangles.
  Rect part{10, 10, 20, 30};
  PortInvalRect(a, &part);
  Rect global = part;
  PortOffsetRect(&global, 100, 100);
  PortRectRegion(expected, &global);
  EXPECT_TRUE(PortEqualRegion(a->updateRgn, expected));
  PortValidRect(a, &part);
  EXPECT_TRUE(PortEmptyRegion(a->updateRgn));
  PortFreeRegion(expected);
  PortFreeRegion(localRgn);
}

TEST_F(WindowManagerTest, AnUpdateTheProgramIgnoresIsNotHandedOutForEver) {
  Make("A", Rect{100, 100, 200, 200});
  EventRecord e;
  int updates = 0;
  for (int i = 0; i < 5; ++i)
    if (PortGetNextEvent(updateMask, &e)) ++updates;  // taken but never drawn
  EXPECT_EQ(updates, 1);
}

TEST_F(WindowManagerTest, DrawingThroughAWindowPortLandsOnlyWhereTheWindowShows) {
  WindowPtr a = Make("A", Rect{100, 100, 200, 200});
  Make("B", Rect{150, 150, 250, 250});
  Pending();
  PortSetPort(a);
  RGBColor red{65535, 0, 0};
  PortRGBForeColor(&red);
  Rect all = a->portRect;
  PortPaintRect(&all);
  EXPECT_EQ(PixelAt(110, 110), 0xFF0000u);  // A's own content
  EXPECT_NE(PixelAt(180, 180), 0xFF0000u);  // under B
  EXPECT_EQ(PixelAt(180, 180), 0xFFFFFFu);  // B's erased content
  EXPECT_NE(PixelAt(100, 99), 0xFF0000u);   // A's frame
  // A moved origin keeps the mapping of local to screen coordinates.
  PortSetOrigin(50, 50);
  Point p = Pt(60, 60);
  PortLocalToGlobal(&p);
  EXPECT_EQ(p, Pt(110, 110));
}

TEST_F(WindowManagerTest, DraggingMovesByTheMouseOffsetWithinTheLimit) {
  WindowPtr w = Make("A", Rect{100, 100, 200, 200});
  vlui::SetEventSource(&motion);
  motion.Press(Pt(150, 90), {Pt(160, 95), Pt(200, 130)});
  PortDragWindow(w, Pt(150, 90), nullptr);
  EXPECT_EQ(w->content, (Rect{140, 150, 240, 250}));
  // Past the limit the outline stops at its edge.
  Rect limit{20, 0, 300, 300};
  motion.Press(Pt(200, 130), {Pt(900, 900)});
  PortDragWindow(w, Pt(200, 130), &limit);
  EXPECT_EQ(w->content.left, 150 + 99);
  EXPECT_EQ(w->content.top, 140 + 169);
  // Into the menu bar: the title bar stays below it.
  motion.Press(Pt(260, 300), {Pt(260, 0)});
  PortDragWindow(w, Pt(260, 300), nullptr);
  EXPECT_EQ(w->content.top, kMenuBarHeight + kTitleBarHeight + 1);
}

TEST_F(WindowManagerTest, GrowingAnswersTheNewSizeWithinItsLimits) {
  WindowPtr w = Make("A", Rect{100, 100, 200, 200});
  vlui::SetEventSource(&motion);
  motion.Press(Pt(195, 195), {Pt(245, 215)});
  SInt32 size = PortGrowWindow(w, Pt(195, 195), nullptr);
  EXPECT_EQ(size & 0xFFFF, 150);
  EXPECT_EQ(size >> 16, 120);
  Rect limits{50, 60, 130, 140};  // widths 60-140, heights 50-130
  motion.Press(Pt(195, 195), {Pt(20, 20)});
  size = PortGrowWindow(w, Pt(195, 195), &limits);
  EXPECT_EQ(size & 0xFFFF, 60);
  EXPECT_EQ(size >> 16, 50);
  motion.Press(Pt(195, 195), {});
  EXPECT_EQ(PortGrowWindow(w, Pt(195, 195), nullptr), 0);  // not moved: no change
  PortSizeWindow(w, 150, 120, true);
  EXPECT_EQ(w->portRect, (Rect{0, 0, 120, 150}));
  EXPECT_EQ(w->content, (Rect{100, 100, 220, 250}));
}

TEST_F(WindowManagerTest, TheCloseBoxCountsOnlyWhenReleasedInsideIt) {
  WindowPtr w = Make("A", Rect{100, 100, 200, 200});
  Rect box = vlui::CloseBoxRect(w);
  Point inside = Pt(box.left + 3, box.top + 3);
  vlui::SetEventSource(&motion);
  motion.Press(inside, {Pt(box.left + 40, box.top + 3), inside});
  EXPECT_TRUE(PortTrackGoAway(w, inside));
  motion.Press(inside, {Pt(box.left + 40, box.top + 3)});
  EXPECT_FALSE(PortTrackGoAway(w, inside));
}

TEST_F(WindowManagerTest, WindowsComeFromWindowResources) {
  // 'WIND': bounds, procID, visible, goAway, refCon, title.
  std::vector<unsigned char> wind = {0, 50, 0, 60, 0, 150, 1, 44, 0x07, 0xC1, 1, 0, 1, 0, 0, 0, 0, 42, 5,
                                     'T', 'o', 'o', 'l', 's'};
  std::vector<vlres::CompiledResource> table = {{FourCC("WIND"), 131, nullptr, wind.data(), UInt32(wind.size())}};
  vlres::InstallResourceTable(table.data(), table.size());
  WindowPtr w = PortGetNewWindow(131, nullptr, kFirstWindowOfClass);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->layer, WindowLayer::kFloating);
  EXPECT_EQ(w->content, (Rect{50, 60, 150, 300}));
  EXPECT_EQ(PortGetWRefCon(w), 42);
  EXPECT_EQ(vlui::WindowTitleUtf8(w), "Tools");
  EXPECT_EQ(PortGetNewWindow(999, nullptr, nullptr), nullptr);
}

TEST_F(WindowManagerTest, AResizedScreenKeepsEveryTitleBarReachable) {
  WindowPtr w = Make("A", Rect{400, 500, 450, 600});
  vlui::ResizeScreen(400, 300);
  EXPECT_LE(w->content.left, 400 - 48);
  EXPECT_LE(w->content.top, 300 - 8);
  EXPECT_EQ(vlui::ScreenWidth(), 400);
  vlui::ResizeScreen(10, 10);  // below the smallest screen
  EXPECT_EQ(vlui::ScreenWidth(), vlui::kMinScreenWidth);
}

// What drawing through a window changes on the screen is noted there by itself, in global
// coordinates, so that a backend shows only that: nothing for a hidden window or an offscreen world,
// changes that meet as one, and many apart as the one rectangle that holds them.
TEST_F(WindowManagerTest, DrawingThroughAWindowNotesWhatItChangedOnTheScreen) {
  WindowPtr doc = Make("Doc", Rect{100, 100, 250, 300});
  vlui::TakeScreenChanges();
  EXPECT_FALSE(vlui::ScreenChanged());
  PortSetPort(doc);
  const Rect a{10, 20, 30, 60}, b{30, 20, 40, 40};
  PortPaintRect(&a);
  EXPECT_EQ(vlui::TakeScreenChanges(), (std::vector<Rect>{Rect{110, 120, 130, 160}}));
  EXPECT_FALSE(vlui::ScreenChanged());
  PortPaintRect(&a);
  PortPaintRect(&b);  // meets a
  const Rect far{100, 150, 110, 160};
  PortPaintRect(&far);
  EXPECT_EQ(vlui::TakeScreenChanges(), (std::vector<Rect>{Rect{110, 120, 140, 160}, Rect{200, 250, 210, 260}}));
  const SInt16 dots = SInt16(vlui::kMaxScreenChanges + 1);
  for (SInt16 i = 0; i < dots; ++i) {
    const Rect dot{SInt16(2 * i), SInt16(3 * i), SInt16(2 * i + 1), SInt16(3 * i + 1)};
    PortPaintRect(&dot);
  }
  EXPECT_EQ(vlui::TakeScreenChanges(),
            (std::vector<Rect>{Rect{100, 100, SInt16(100 + 2 * dots - 1), SInt16(100 + 3 * dots - 2)}}));
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 20, 20};
  ASSERT_EQ(PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  PortSetPort(world);
  PortPaintRect(&bounds);
  PortFreeOffscreen(world);
  PortHideWindow(doc);
  vlui::TakeScreenChanges();
  PortSetPort(doc);
  PortPaintRect(&a);
  EXPECT_FALSE(vlui::ScreenChanged());
  vlui::NoteScreenChanged();
  EXPECT_EQ(vlui::TakeScreenChanges(), (std::vector<Rect>{vlui::ScreenBounds()}));
}

// A display that takes the screen's pixels after the present returned is waited for once, before
// the first drawing into them since: not for drawing elsewhere, nor again for the next drawing.
TEST_F(WindowManagerTest, TheWaitForAPresentRunsOnceBeforeTheScreenIsNextWritten) {
  WindowPtr doc = Make("Doc", Rect{100, 100, 250, 300});
  int waits = 0;
  auto present = [&] { vlui::WaitBeforeScreenWrites([&] { ++waits; }); };
  const Rect r{10, 20, 30, 60};
  GWorldPtr world = nullptr;
  ASSERT_EQ(PortNewOffscreen(&world, 32, &r, nullptr, nullptr, 0), noErr);
  present();
  PortSetPort(world);
  PortPaintRect(&r);
  EXPECT_EQ(waits, 0) << "an offscreen world is not the screen";
  PortSetPort(doc);
  PortPaintRect(&r);
  PortPaintRect(&r);
  EXPECT_EQ(waits, 1);
  // Every kind of drawing into the screen: text, a copy, a single pixel, the menu bar's flash.
  const RGBColor red{65535, 0, 0};
  const std::vector<std::function<void()>> writes{
      [] { PortDrawText("x", 0, 1); },
      [&] { PortCopyBits(&world->portPixMap, PortPortBits(doc), &r, &r, srcCopy, nullptr); },
      [&] { PortSetCPixel(5, 5, &red); },
      [] { vlui::InvertMenuBar(); },
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    present();
    PortSetPort(doc);
    writes[i]();
    EXPECT_EQ(waits, int(i) + 2) << "write " << i;
  }
  // Forgotten when set empty.
  present();
  vlui::WaitBeforeScreenWrites(nullptr);
  PortPaintRect(&r);
  EXPECT_EQ(waits, int(writes.size()) + 1);
  PortFreeOffscreen(world);
}

TEST_F(WindowManagerTest, AFollowedAreaOfTheScreenIsTouchedByAnyDrawingThatReachesIt) {
  WindowPtr doc = Make("Doc", Rect{100, 100, 250, 300});
  const Rect area{110, 120, 150, 200};
  int owner = 0, another = 0;
  vlui::FollowScreenArea(&owner, area);
  EXPECT_TRUE(vlui::ScreenAreaUntouched(&owner, area));
  EXPECT_FALSE(vlui::ScreenAreaUntouched(&another, area)) << "another's";
  EXPECT_FALSE(vlui::ScreenAreaUntouched(&owner, Rect{110, 120, 150, 201})) << "another area";
  PortSetPort(doc);
  const Rect beside{60, 10, 70, 20}, inside{30, 30, 31, 31};
  PortPaintRect(&beside);
  EXPECT_TRUE(vlui::ScreenAreaUntouched(&owner, area)) << "drawn elsewhere";
  PortPaintRect(&inside);
  EXPECT_FALSE(vlui::ScreenAreaUntouched(&owner, area));
  vlui::FollowScreenArea(&owner, area);
  vlui::NoteScreenChanged();
  EXPECT_FALSE(vlui::ScreenAreaUntouched(&owner, area)) << "the whole screen noted as changed";
  vlui::FollowScreenArea(&owner, area);
  vlui::FollowScreenArea(&another, area);
  EXPECT_FALSE(vlui::ScreenAreaUntouched(&owner, area)) << "another followed since";
  vlui::FollowScreenArea(&owner, area);
  vlui::ResizeScreen(vlui::ScreenWidth(), vlui::ScreenHeight() + 10);
  EXPECT_FALSE(vlui::ScreenAreaUntouched(&owner, area)) << "a new screen";
}

// The screen in pixels a backend keeps (memory the display reads): the picture goes over, windows
// made before and after draw there and note what they changed; null, or a new size, gives the
// screen pixels of its own again with the picture, and the backend's are never touched after.
TEST_F(WindowManagerTest, TheScreenDrawsIntoPixelsABackendKeeps) {
  WindowPtr before = Make("Before", Rect{100, 100, 200, 200});
  Pending();
  const int width = vlui::ScreenWidth(), height = vlui::ScreenHeight();
  const long rowBytes = long(width) * 4 + 16;
  std::vector<UInt32> kept(std::size_t(rowBytes / 4) * std::size_t(height), 0u);
  auto keptAt = [&](int h, int v) { return kept[std::size_t(v) * std::size_t(rowBytes / 4) + std::size_t(h)]; };
  const UInt32 desktop = PixelAt(5, height - 5);
  EXPECT_FALSE(vlui::UseScreenPixels(reinterpret_cast<Ptr>(kept.data()), long(width) * 4 - 1));
  ASSERT_TRUE(vlui::UseScreenPixels(reinterpret_cast<Ptr>(kept.data()), rowBytes));
  EXPECT_EQ(keptAt(5, height - 5), desktop);
  EXPECT_EQ(keptAt(150, 150), 0xFFFFFFu);
  WindowPtr after = Make("After", Rect{300, 300, 350, 400});
  Pending();
  vlui::TakeScreenChanges();
  const RGBColor red{65535, 0, 0};
  const Rect spot{10, 10, 20, 20};
  for (WindowPtr w : {before, after}) {
    PortSetPort(w);
    PortRGBForeColor(&red);
    PortPaintRect(&spot);
  }
  EXPECT_EQ(keptAt(115, 115), 0xFF0000u);
  EXPECT_EQ(keptAt(315, 315), 0xFF0000u);
  EXPECT_EQ(vlui::TakeScreenChanges(), (std::vector<Rect>{Rect{110, 110, 120, 120}, Rect{310, 310, 320, 320}}));
  ASSERT_TRUE(vlui::UseScreenPixels(nullptr, 0));
  EXPECT_EQ(PixelAt(115, 115), 0xFF0000u);
  PortSetPort(before);
  const RGBColor blue{0, 0, 65535};
  PortRGBForeColor(&blue);
  PortPaintRect(&spot);
  EXPECT_EQ(PixelAt(115, 115), 0x0000FFu);
  EXPECT_EQ(keptAt(115, 115), 0xFF0000u);
  ASSERT_TRUE(vlui::UseScreenPixels(reinterpret_cast<Ptr>(kept.data()), rowBytes));
  vlui::ResizeScreen(width - 8, height);
  PortSetPort(before);
  PortRGBForeColor(&red);
  PortPaintRect(&spot);
  EXPECT_EQ(PixelAt(115, 115), 0xFF0000u);
  EXPECT_EQ(keptAt(115, 115), 0x0000FFu);
}

// Memory running out at each step of making a window, hidden or shown, then a control in it:
// what is made is whole, and what is not leaves nothing behind (the leak check at the end finds
// nothing): no window in the list, no control in the window.
TEST_F(WindowManagerTest, AWindowOrControlMadeAsMemoryRunsOutIsWholeOrGone) {
  const auto count = [](auto first, auto next) {
    long n = 0;
    for (auto each = first; each; each = next(each)) ++n;
    return n;
  };
  for (bool visible : {false, true}) {
    bool made = false;
    for (long allowed = 0; !made; ++allowed) {
      ASSERT_LT(allowed, 10000);
      SCOPED_TRACE(std::string(visible ? "shown" : "hidden") + ", failing after " + std::to_string(allowed));
      WindowPtr w = nullptr;
      {
        vltest::FailingAllocations failing(allowed);
        w = Make("Made", Rect{100, 100, 250, 300}, zoomDocProc, visible);
      }
      EXPECT_EQ(count(PortGetWindowList(), PortGetNextWindow), w ? 1 : 0);
      if (!w) continue;
      made = true;
      EXPECT_TRUE(PortIsWindow(w));
      EXPECT_EQ(PortIsWindowVisible(w), visible);
      PortDisposeWindow(w);
    }
  }
  WindowPtr w = Make("Controls", Rect{100, 100, 250, 300});
  ASSERT_NE(w, nullptr);
  const Rect box{10, 10, 26, 110};
  bool made = false;
  for (long allowed = 0; !made; ++allowed) {
    ASSERT_LT(allowed, 10000);
    SCOPED_TRACE("control failing after " + std::to_string(allowed));
    ControlHandle control = nullptr;
    try {
      vltest::FailingAllocations failing(allowed);
      control = PortNewControl(w, &box, Str255("Button"), true, 0, 0, 1, pushButProc, 0);
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(count(PortGetFirstControl(w), PortGetNextControl), control ? 1 : 0);
    made = control != nullptr;
  }
  PortDisposeWindow(w);
}

}  // namespace
