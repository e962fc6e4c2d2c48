// The document's commands about the view act on its window in front. With a second view window
// in plan in front of the document's axonometric window, the pictures (of the view, of the
// selection, at a scale), the pane size and the printed page are the plan's: the same as the
// document's own window gives once it shows the plan. And printing a document whose window is
// behind publishes nothing: the front document keeps its object lists, pane and view transform,
// which the commands, tools and walkthroughs act on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "CDecorator.h"
#include "CPrinter.h"
#include "CView.h"
#include "CWindow.h"
#include "Commands.h"
#include "CurrentWorld.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "FailingAllocations.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "PhaseRecord.h"
#include "Printing.h"
#include "ProjectionStore.h"
#include "QuickDraw.h"
#include "Selection.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "VLDocument.h"
#include "ViewDrawingFlags.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

namespace {

constexpr Rect kPrintedPage{0, 0, 240, 320};

// The page the document prints, drawn as its print job draws it.
std::vector<UInt32> PrintedPage(VLDocument* which) {
  if (!which->GetPrinter()) which->CreatePrinter();
  THPrint record = which->GetPrinter()->GetPrintRecord();
  EXPECT_NE(record, nullptr);
  if (!record) return {};
  (*record)->pageRect = kPrintedPage;
  CurrentWorld world(kPrintedPage.right, kPrintedPage.bottom);
  // The printer's port, as the job makes it current for each page.
  CView::printingPort = world.get();
  gPrintingView = 1;
  which->PrintPageOfDoc(1);
  gPrintingView = 0;
  CView::printingPort = nullptr;
  std::vector<UInt32> pixels;
  for (int v = 0; v < kPrintedPage.bottom; ++v)
    for (int h = 0; h < kPrintedPage.right; ++h) pixels.push_back(world.At(h, v));
  return pixels;
}

std::string PictureBytes(PicHandle picture) {
  if (!picture) return "no picture";
  std::string bytes(reinterpret_cast<const char*>(*picture), std::size_t(PortHandleSize(reinterpret_cast<Handle>(picture))));
  PortKillPicture(picture);
  return bytes;
}

// What the commands about the view take from the document's window in front.
struct ViewOutputs {
  std::string view, selection, scaled;
  SInt16 width = 0, height = 0;
  std::vector<UInt32> page;
};

class WindowInFront : public PaneDocumentFixture {
 protected:
  // A new view window of the document, in front, showing the plan: its pane.
  VLViewPane* SecondWindowInPlan() {
    document->DoCommand(8000);  // Windows: New View Window
    Pump();
    VLViewPane* second = gCurrentViewPane;
    document->DoCommand(6000);  // Views: Plan, in the new window
    Pump();
    return second;
  }
  ViewOutputs Outputs() {
    ViewOutputs out;
    VLDocumentViews* views = document->GetViews();
    out.view = PictureBytes(views->MakeViewPicture());
    out.selection = PictureBytes(views->MakeSelectionPicture());
    out.scaled = PictureBytes(views->MakeViewPictureAtScale(0.5f));
    EXPECT_TRUE(views->GetPaneSize(&out.width, &out.height));
    out.page = PrintedPage(document);
    return out;
  }
};

}  // namespace

TEST_F(WindowInFront, ASecondViewWindowGivesItsOwnViewsPicturesAndPrintedPage) {
  AppendBox(document->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  document->DoCommand(cmdSelectAll);
  document->DoCommand(6004);  // Views: Axonometric
  Pump();
  const ViewOutputs axonometric = Outputs();
  VLViewPane* second = SecondWindowInPlan();
  ASSERT_NE(second, pane);
  const ViewOutputs fromSecond = Outputs();
  EXPECT_EQ(fromSecond.width, second->GetWidth());
  EXPECT_EQ(fromSecond.height, second->GetHeight());

  document->GetWindow()->Select();
  Pump();
  ASSERT_EQ(gCurrentViewPane, pane);
  EXPECT_TRUE(Outputs().view == axonometric.view) << "the document's window keeps its own view";
  document->DoCommand(6000);
  Pump();
  const ViewOutputs plan = Outputs();
  ASSERT_FALSE(plan.view == axonometric.view);
  EXPECT_TRUE(fromSecond.view == plan.view) << "the view's picture";
  EXPECT_TRUE(fromSecond.selection == plan.selection) << "the selection's picture";
  EXPECT_TRUE(fromSecond.scaled == plan.scaled) << "the picture at a scale";
  EXPECT_TRUE(fromSecond.page == plan.page) << "the printed page";
  EXPECT_FALSE(fromSecond.page == axonometric.page) << "the printed page";
}

TEST_F(WindowInFront, WhatASecondViewWindowKeptIsGivenBackWhenItCloses) {
  for (int i = 0; i < 20; ++i)
    AppendBox(document->GetObjectList(), Vector3d{6.0 * i, 0, 0}, Vector3d{6.0 * i + 4, 2, 3});
  document->DoCommand(6004);  // Views: Axonometric
  Pump();
  const std::string before = PictureBytes(document->GetViews()->MakeViewPicture());
  VLViewPane* second = SecondWindowInPlan();
  ASSERT_NE(second, pane);
  // The document's window's projections wait aside.
  EXPECT_GT(vlmodel::ProjectionBlockBytes(), 0u);
  second->GetWindow()->Close(false);
  Pump();
  ASSERT_EQ(gCurrentViewPane, pane);
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u);
  EXPECT_TRUE(PictureBytes(document->GetViews()->MakeViewPicture()) == before);
}

TEST_F(WindowInFront, PrintingADocumentBehindLeavesTheFrontDocumentPublished) {
  VLDocument* back = document;
  AppendBox(back->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  OpenNewDocument();
  VLDocument* front = document;
  VLViewPane* frontPane = pane;
  AppendBox(front->GetObjectList(), Vector3d{0, 0, 0}, Vector3d{4, 2, 8});
  // The wire frames, and the sorted polygons through the depth buffer.
  for (long mode : {6006L, 6013L}) {
    SCOPED_TRACE(mode);
    front->DoCommand(mode);
    Pump();
    ASSERT_EQ(gCurrentViewPane, frontPane);
    VLViewTransform* const transform = gCurrentViewTransform;
    EXPECT_FALSE(PrintedPage(back).empty());
    EXPECT_EQ(gCurrentObjectList, front->GetObjectList());
    EXPECT_EQ(gCurrentSelection, front->GetSelectionList());
    EXPECT_EQ(gCurrentViewPane, frontPane);
    EXPECT_EQ(gCurrentViewTransform, transform);
  }
}

// A decorator that refuses to place a new window: the window fails while it is made, its pane
// built and published, right before it would be shown.
class RefusingDecorator : public CDecorator {
 public:
  RefusingDecorator() { IDecorator(); }
  void PlaceNewWindow(CWindow*, Boolean) override { ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory); }
};

// A further view window that fails while it is made goes, and the document's window in front
// publishes what it did before: its lists, selection, phases, pane, view transform and materials,
// which Select All then acts on.
TEST_F(WindowInFront, AViewWindowThatFailsWhileItIsMadeLeavesTheFrontDocumentPublished) {
  for (int i = 0; i < 3; ++i) AppendBox(document->GetObjectList(), Vector3d{6.0 * i, 0, 0}, Vector3d{6.0 * i + 4, 2, 3});
  const auto published = [] {
    return std::vector<const void*>{gCurrentObjectList, gCurrentSelection, gCurrentPhases,
                                    gCurrentViewPane,   gCurrentViewTransform, gCurrentMaterials};
  };
  const std::vector<const void*> before = published();
  ASSERT_EQ(before[3], pane);
  RefusingDecorator refusing;
  CDecorator* const decorator = gDecorator;
  gDecorator = &refusing;
  EXPECT_ANY_THROW(document->DoCommand(8000));  // Windows: New View Window
  gDecorator = decorator;
  Pump();
  EXPECT_EQ(document->GetSubWindowCount(), 0);
  EXPECT_EQ(published(), before);
  document->DoCommand(cmdSelectAll);
  EXPECT_EQ(document->GetSelectionList()->GetNumItems(), 3);
}

// Each window made and dropped in front of the document resets the drawing plane as it is made
// (the axis roles, the working plane in use). The document's window in front publishes its own
// again: what the tools draw on, and what the palette shows.
TEST_F(WindowInFront, AWindowMadeAndDroppedLeavesTheFrontDocumentsDrawingPlanePublished) {
  vltest::TempFolder temp;
  vltest::AlertAnswers answers;
  const struct {
    const char* name;
    std::function<void()> drop;
  } cases[] = {
      {"a zero-byte file opened",
       [this, &temp] {
         SFReply reply;
         ASSERT_TRUE(vlui::FillOpenReply(temp.Write("zero.vl", std::string("//\tzero.vl\n\0\n", 13)), &reply));
         reply.fType = FourCC("TEXT");
         app->OpenDocument(&reply);
       }},
      {"a view window refused as it is placed",
       [this] {
         RefusingDecorator refusing;
         CDecorator* const decorator = gDecorator;
         gDecorator = &refusing;
         EXPECT_ANY_THROW(document->DoCommand(8000));  // Windows: New View Window
         gDecorator = decorator;
       }},
  };
  const auto published = [] {
    return std::vector<long>{gAxisX, gAxisY, gAxisZ, gWorkingPlaneOn, reinterpret_cast<long>(gWorkingPlane)};
  };
  // The (y, z) plane on the working plane, and the (z, x) plane off it.
  for (SInt16 plane : {SInt16(4), SInt16(2)}) {
    for (const auto& each : cases) {
      SCOPED_TRACE(std::string(each.name) + ", plane " + std::to_string(plane));
      pane->SelectDrawingPlane(plane);
      const std::vector<long> before = published();
      ASSERT_EQ(before[0], plane == 4 ? 1 : 2);
      ASSERT_EQ(before[3], plane == 4 ? 1 : 0);
      each.drop();
      Pump();
      EXPECT_EQ(published(), before);
      EXPECT_EQ(gCurrentViewPane, pane);
    }
  }
}

// A decorator that places a new window as the one it stands in for does, and then lets memory
// run out no longer: a window shown and then failing would be closed by a disposal that asks
// for memory itself.
class PlacingDecorator : public CDecorator {
 public:
  PlacingDecorator(CDecorator* placing, std::optional<vltest::FailingAllocations>* failing)
      : placing(placing), failing(failing) {
    IDecorator();
  }
  void PlaceNewWindow(CWindow* window, Boolean centred) override {
    if (placing) placing->PlaceNewWindow(window, centred);
    failing->reset();
  }

 private:
  CDecorator* placing;
  std::optional<vltest::FailingAllocations>* failing;
};

// Windows > New View Window with memory running out at each step of making it in turn, up to
// placing the window: the window is made whole, or it is gone with all it had (the leak check
// at the end finds nothing), and the document's window in front publishes what it did before.
TEST_F(WindowInFront, AViewWindowMadeAsMemoryRunsOutIsWholeOrGone) {
  for (int i = 0; i < 3; ++i) AppendBox(document->GetObjectList(), Vector3d{6.0 * i, 0, 0}, Vector3d{6.0 * i + 4, 2, 3});
  const auto published = [] {
    return std::vector<const void*>{gCurrentObjectList, gCurrentSelection, gCurrentPhases,
                                    gCurrentViewPane,   gCurrentViewTransform, gCurrentMaterials};
  };
  const auto windows = [] {
    long count = 0;
    for (WindowPtr each = PortGetWindowList(); each; each = PortGetNextWindow(each)) ++count;
    return count;
  };
  const std::vector<const void*> before = published();
  const long windowsBefore = windows();
  std::optional<vltest::FailingAllocations> failing;
  CDecorator* const decorator = gDecorator;
  PlacingDecorator placing(decorator, &failing);
  bool made = false;
  long failures = 0;
  for (long allowed = 0; !made; ++allowed) {
    ASSERT_LT(allowed, 100000);
    SCOPED_TRACE("failing after " + std::to_string(allowed));
    gDecorator = &placing;
    try {
      failing.emplace(allowed);
      document->DoCommand(8000);  // Windows: New View Window
      made = true;
    } catch (...) {  // a class-library failure, or std::bad_alloc
      ++failures;
    }
    failing.reset();
    gDecorator = decorator;
    Pump();
    if (!made) {
      EXPECT_EQ(document->GetSubWindowCount(), 0);
      EXPECT_EQ(windows(), windowsBefore);
      EXPECT_EQ(published(), before);
      continue;
    }
    // Whole: in front, showing the document, its pane published.
    ASSERT_EQ(document->GetSubWindowCount(), 1);
    EXPECT_EQ(windows(), windowsBefore + 1);
    VLViewPane* second = gCurrentViewPane;
    ASSERT_NE(second, pane);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->document, document);
    EXPECT_EQ(gCurrentObjectList, document->GetObjectList());
    second->GetWindow()->Close(false);
    Pump();
    EXPECT_EQ(published(), before);
  }
  EXPECT_GT(failures, 10);
  document->DoCommand(cmdSelectAll);
  EXPECT_EQ(document->GetSelectionList()->GetNumItems(), 3);
}

TEST_F(WindowInFront, EveryWindowShowsTheDocumentsSkyAndGround) {
  // As the settings lines of an opened document give them.
  VLDocumentViews* views = document->GetViews();
  const RGBColor sky{0x1000, 0x2000, 0xF000}, ground{0x8000, 0x4000, 0x1000};
  views->SetSkyColor(sky);
  views->SetGroundColor(ground);
  views->SetGroundVisible(0);
  document->DoCommand(8000);  // Windows: New View Window
  Pump();
  VLViewPane* second = gCurrentViewPane;
  ASSERT_NE(second, pane);
  ASSERT_NE(second->rayTracer, nullptr);
  EXPECT_TRUE(second->rayTracer->skyColor == sky);
  EXPECT_TRUE(second->rayTracer->groundColor == ground);
  EXPECT_EQ(second->rayTracer->showGround, 0);
  const RGBColor other{0x0100, 0x0200, 0x0300};
  views->SetGroundColor(other);
  views->SetGroundVisible(1);
  for (VLViewPane* each : {pane, second}) {
    EXPECT_TRUE(each->rayTracer->groundColor == other);
    EXPECT_EQ(each->rayTracer->showGround, 1);
  }
  RGBColor savedGround{}, savedSky{};
  views->GetGroundAndSky(&savedGround, &savedSky);
  EXPECT_TRUE(savedGround == other);
  EXPECT_TRUE(savedSky == sky);
}

TEST_F(WindowInFront, APrintedPageAndAScaledPictureAreProjectedForThemselvesWhateverTheWindowDrewLast) {
  VLUser3DObject* box = AppendBox(document->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  VLDocumentViews* views = document->GetViews();
  struct Made {
    std::vector<UInt32> page;
    std::string picture;
  };
  // Right after the window drew the box (it holds the window's projection, unchanged), and with
  // the box marked changed, which projects it afresh for whoever draws it.
  const auto make = [&](bool afresh) {
    pane->MarkObjectsChanged();
    pane->Refresh();
    Made made;
    if (afresh) box->MarkChanged();
    made.page = PrintedPage(document);
    if (afresh) box->MarkChanged();
    made.picture = PictureBytes(views->MakeViewPictureAtScale(2.0f));
    return made;
  };
  const Made afterWindow = make(false);
  const Made afresh = make(true);
  EXPECT_TRUE(afterWindow.page == afresh.page) << "the page drawn from the window's projection";
  EXPECT_TRUE(afterWindow.picture == afresh.picture) << "the picture drawn from the window's projection";
}
