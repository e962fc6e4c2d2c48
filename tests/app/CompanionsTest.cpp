/*
 * Checks how windows, scroll bars, a default button and the clipboard behave inside a running
 * application. Apart from the decorator size test, which needs only a screen, each test calls
 * MakeApp() first, because the globals it relies on, such as gDesktop, gDecorator and gClipboard,
 * belong to the application. Windows hang under a WindowOwner director, and disposing of the owner
 * closes its window. The clipboard test instead follows logged objects through to the
 * application's teardown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDecorator.h"
#include "CDesktop.h"
#include "CPanorama.h"
#include "CPaneBorder.h"
#include "CScrollBar.h"
#include "CWindow.h"
#include "Memory.h"
#include "Menus.h"
#include "ShellAppTestSupport.h"
#include "VLArray.h"
#include "VLClipboard.h"
#include "VLDecorator.h"
#include "VLScrollPane.h"
#include "VLSmallDefaultButton.h"
#include "VLWindow.h"

namespace {

// A window of the program made the way documents make theirs, owned by a director.
struct WindowOwner : CDirector {
  VLWindow* window = nullptr;
  void Make(CDirectorOwner* owner) {
    // The director is initialized first, since the window is then given it as its supervisor.
    Init(owner);
    window = new VLWindow;
    window->Init(500, false, gDesktop, this);
  }
};

// A model object stand-in that logs its disposal.
struct LoggedObject : CCollaborator {
  // The log is a borrowed pointer, so the vector must outlive every object that writes to it.
  LoggedObject(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void Dispose() override {
    // Logged before the base class disposes of the object, while its name can still be read.
    log->push_back(name);
    CCollaborator::Dispose();
  }
  std::vector<std::string>* log;
  std::string name;
};

// The array holds the pointers themselves in the order given, the first at position 1.
VLArray* ArrayOf(std::initializer_list<CCollaborator*> objects) {
  auto* array = new VLArray(VLArray::kPointerSize);
  for (CCollaborator* o : objects) array->AppendPointer(o);
  return array;
}

// A Point has its vertical part first, so the expected places below read as {top, left}.
Point ContentTopLeft(CWindow* window) {
  Rect r;
  window->GetContentRect(&r);
  return Point{r.top, r.left};
}

}  // namespace

TEST_F(ShellAppFixture, DecoratorStaggersFivePlacesAndStartsAgain) {
  MakeApp();
  auto* decorator = dynamic_cast<VLDecorator*>(gDecorator);
  ASSERT_NE(decorator, nullptr);
  EXPECT_EQ(decorator->defaultWidth, 687);
  EXPECT_EQ(decorator->defaultHeight, 550);
  std::vector<WindowOwner*> owners;
  std::vector<Point> places;
  // Six windows for five places: the sixth shows the return to the first place.
  for (int i = 0; i < 6; ++i) {
    auto* owner = new WindowOwner;
    owner->Make(app);
    decorator->PlaceNewWindow(owner->window, true);
    places.push_back(ContentTopLeft(owner->window));
    owners.push_back(owner);
  }
  SInt16 top = SInt16(PortMenuBarHeight() + 22);
  // Each place is 16 lower and 8 further right, so the fifth is at top + 4 * 16 and 64 + 4 * 8 =
  // 96.
  const std::vector<Point> expected = {{top, 64},
                                       {SInt16(top + 16), 72},
                                       {SInt16(top + 32), 80},
                                       {SInt16(top + 48), 88},
                                       {SInt16(top + 64), 96},
                                       {top, 64}};
  EXPECT_EQ(places, expected);
  EXPECT_EQ(owners[0]->window->GetWidth(), 687);
  EXPECT_EQ(owners[0]->window->GetHeight(), 550);
  // A window that would pass the client area is cut to it.
  Rect client = vlui::ClientRect();
  // The fifth window starts at top + 64 and gets the smaller of 550 and the room left. With a top
  // of 40 and a client bottom of 600, that is 600 - 104 = 496.
  EXPECT_EQ(owners[4]->window->GetHeight(), client.bottom - (top + 64) < 550 ? client.bottom - (top + 64) : 550);

  // Closing every window starts the series again.
  EXPECT_EQ(decorator->nextLeft, 72);
  for (WindowOwner* owner : owners) owner->Dispose();
  EXPECT_EQ(decorator->openWindows, 0);
  EXPECT_EQ(decorator->nextLeft, 64);
  EXPECT_EQ(decorator->nextTop, top);
  EXPECT_EQ(decorator->staggerStep, 1);
}

TEST_F(ShellAppFixture, DecoratorSizeOnSmallScreens) {
  struct Case {
    int width, height;
    SInt16 defaultWidth, defaultHeight;
  } cases[] = {{800, 600, 687, 550}, {640, 480, 544, 480 - 42 - 6}};
  for (const Case& c : cases) {
    // The screen must be set before IVLDecorator(), which derives its default size from it. At 640
    // by 480 the height comes to 480 - 42 - 6 = 432.
    vlui::InitScreen(c.width, c.height);
    VLDecorator decorator;
    decorator.IVLDecorator();
    EXPECT_EQ(decorator.defaultWidth, c.defaultWidth) << c.width;
    EXPECT_EQ(decorator.defaultHeight, c.defaultHeight) << c.width;
  }
}

TEST_F(ShellAppFixture, WindowSizeKeepsGrowthLimits) {
  MakeApp();
  auto* owner = new WindowOwner;
  owner->Make(app);
  owner->window->SetSize(300, 200);
  Rect limits;
  owner->window->GetSizeRect(&limits);
  Rect client = vlui::ClientRect();
  // The size rectangle holds the least height and width, then the greatest height and width. At
  // first the greatest is the client area.
  EXPECT_EQ(limits, (Rect{100, 100, client.bottom, client.right}));
  EXPECT_EQ(owner->window->GetWidth(), 300);
  owner->window->SetSize(3000, 2000);
  owner->window->GetSizeRect(&limits);
  // A size set beyond the client area raises the upper limits to that size, so the window stays
  // within its own limits.
  EXPECT_EQ(limits, (Rect{100, 100, 2000, 3000}));
  owner->Dispose();
}

TEST_F(ShellAppFixture, WindowActivationHighlightsAndTellsTheDirectorOnce) {
  MakeApp();
  auto* owner = new WindowOwner;
  owner->Make(app);
  owner->window->Show();
  owner->window->Activate();
  EXPECT_TRUE(PortIsWindowHilited(owner->window->GetMacWindow()));
  EXPECT_TRUE(owner->IsActive());
  owner->window->Activate();  // already active: nothing more
  owner->window->Deactivate();
  EXPECT_FALSE(PortIsWindowHilited(owner->window->GetMacWindow()));
  // The owner's state is checked beside the window's highlight because the window passes
  // activation and deactivation on to its director.
  EXPECT_FALSE(owner->IsActive());
  owner->Dispose();
}

TEST_F(ShellAppFixture, ScrollBarsAreInactiveWhileThePanoramaFits) {
  MakeApp();
  auto* owner = new WindowOwner;
  owner->Make(app);
  owner->window->Show();
  owner->window->Activate();
  auto* pane = new VLScrollPane;
  pane->IScrollPane(owner->window, owner, 300, 200, 0, 0, sizFIXEDLEFT, sizFIXEDTOP, true, true, true);
  auto* panorama = new CPanorama;
  panorama->IPanorama(pane, owner, 100, 100, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
  pane->InstallPanorama(panorama);
  LongRect small{0, 0, 50, 80};
  panorama->SetBounds(&small);
  pane->AdjustScrollMax();
  EXPECT_FALSE(pane->GetHScrollBar()->IsActive());
  EXPECT_FALSE(pane->GetVScrollBar()->IsActive());
  // Once the panorama is larger one way, the bars are active again.
  LongRect large{0, 0, 50, 1000};
  panorama->SetBounds(&large);
  pane->AdjustScrollMax();
  EXPECT_TRUE(pane->GetHScrollBar()->IsActive());
  EXPECT_TRUE(pane->GetVScrollBar()->IsActive());
  // Bars dimmed while the panorama fitted stay dimmed through the window's activation; a
  // panorama that outgrows the pane afterwards, whether the window is active then or only later,
  // still brings them back (they drew blank before).
  for (bool activeWhenItGrows : {true, false}) {
    // The loop makes no AdjustScrollMax call, so SetBounds and the window's activation must bring
    // the bars up to date themselves.
    panorama->SetBounds(&small);
    owner->window->Deactivate();
    owner->window->Activate();
    ASSERT_FALSE(pane->GetHScrollBar()->IsControlActive());
    if (!activeWhenItGrows) owner->window->Deactivate();
    panorama->SetBounds(&large);
    if (!activeWhenItGrows) owner->window->Activate();
    EXPECT_TRUE(pane->GetHScrollBar()->IsControlActive()) << activeWhenItGrows;
    EXPECT_TRUE(pane->GetVScrollBar()->IsControlActive()) << activeWhenItGrows;
    ControlHandle bar = pane->GetHScrollBar()->GetMacControl();
    ASSERT_NE(bar, nullptr);
    // A Control Manager hilite of 0 means an enabled control, so the control itself is checked as
    // well as the bar object's own answer.
    EXPECT_EQ((*bar)->hilite, 0) << activeWhenItGrows;
  }
  owner->Dispose();
}

TEST_F(ShellAppFixture, SmallDefaultButtonShowsItsDefaultAsABorder) {
  MakeApp();
  auto* owner = new WindowOwner;
  owner->Make(app);
  auto* button = new VLSmallDefaultButton;
  button->IButton(owner->window, owner, 60, 20, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, Str255("OK"));
  button->SetDefault(true);
  ASSERT_TRUE(button->HasDefaultBorder());
  CPaneBorder* border = button->GetBorder();
  EXPECT_EQ(border->GetPenWidth(), 2);
  EXPECT_EQ(border->GetBorderFlags(), kBorderFrame);
  button->SetDefault(true);
  // Setting the default twice must keep the same border object, not put a second one around the
  // button.
  EXPECT_EQ(button->GetBorder(), border);
  button->SetDefault(false);
  EXPECT_FALSE(button->HasDefaultBorder());
  owner->Dispose();
}

TEST_F(ShellAppFixture, ClipboardHoldsCopiedObjectsAndDisposesTheOldOnes) {
  MakeApp();
  auto* clipboard = dynamic_cast<VLClipboard*>(gClipboard);
  ASSERT_NE(clipboard, nullptr);
  std::vector<std::string> disposed;
  EXPECT_EQ(clipboard->DataSize(VLClipboard::kObjectsType), 0);
  void* result = nullptr;
  EXPECT_FALSE(clipboard->GetData(VLClipboard::kObjectsType, &result));

  auto* a = new LoggedObject(&disposed, "a");
  auto* b = new LoggedObject(&disposed, "b");
  clipboard->PutData(VLClipboard::kObjectsType, ArrayOf({a, b}));
  // The size is 1 although two objects are held: it does not count the objects.
  EXPECT_EQ(clipboard->DataSize(VLClipboard::kObjectsType), 1);
  // Pasting twice gives the same objects twice, in order; the arrays are the caller's.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(clipboard->GetData(VLClipboard::kObjectsType, &result));
    auto* got = static_cast<VLArray*>(result);
    ASSERT_EQ(got->GetNumItems(), 2);
    EXPECT_EQ(got->PointerAt(1), a);
    EXPECT_EQ(got->PointerAt(2), b);
    // This disposes of the array alone. The objects stay with the clipboard, as the empty log
    // checked after the next PutData confirms.
    got->Dispose();
  }
  // Putting the held array again keeps it; a new copy disposes the first set, last first.
  clipboard->PutData(VLClipboard::kObjectsType, const_cast<VLArray*>(clipboard->HeldObjects()));
  EXPECT_TRUE(disposed.empty());
  auto* c = new LoggedObject(&disposed, "c");
  clipboard->PutData(VLClipboard::kObjectsType, ArrayOf({c}));
  EXPECT_EQ(disposed, (std::vector<std::string>{"b", "a"}));
  // Other types are the class library's; tearing down disposes what is held.
  Handle text = PortHandleFromBytes("abc", 3);
  clipboard->PutData(FourCC("TEXT"), text);
  PortFreeHandle(text);
  // The handle is already freed here, so a size of 3 shows that the clipboard does not depend on
  // the caller's handle.
  EXPECT_EQ(clipboard->DataSize(FourCC("TEXT")), 3);
  // Torn down inside the test body because the log is a local variable, and "c" writes to it when
  // disposed of.
  app->TearDown();
  EXPECT_EQ(disposed, (std::vector<std::string>{"b", "a", "c"}));
}
