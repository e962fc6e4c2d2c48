// The pane's draw while a drag tracks the mouse, driven through the program's own event loop on
// scripts of tests/views/scripts: a test document (commands from 93000) sets up a shaded model and
// moves its selected block step by step as the select tool's drag does (the block moved, the pane
// redrawn with gTrackingDrawing set). After every step the window must show exactly the
// background (the model without the block, with filled faces) with the block's edges and handles
// composed over it afresh, and the rectangle put on the window must stay near the block.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "PaneScriptSupport.h"
#include "QuickDraw.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLGWorld.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

namespace {

std::vector<std::string> gFailures;
int gSteps = 0;

// An offscreen world of the pane's size; null when it cannot be had.
GWorldPtr NewPaneWorld(const Rect& paneRect) {
  GWorldPtr world = nullptr;
  if (PortNewOffscreen(&world, 32, &paneRect, nullptr, nullptr, 0) != noErr) return nullptr;
  return world;
}

UInt32 PixelAt(GWorldPtr world, int h, int v) {
  const PixMap& pm = world->portPixMap;
  return reinterpret_cast<const UInt32*>(pm.baseAddr + v * pm.rowBytes)[h];
}

// What the window shows under the pane.
void CopyWindow(VLViewPane* pane, GWorldPtr into) {
  pane->Prepare();
  PortCopyBits(PortPortBits(PortCurrentPort()), &into->portPixMap, &pane->paneRect, &pane->paneRect, srcCopy,
               nullptr);
}

// The oracle: the offscreen world's background with the selected objects' edges and handles drawn
// over it in one go.
void Compose(VLViewPane* pane, GWorldPtr into) {
  PortCopyBits(&pane->offscreen->GetWorld()->portPixMap, &into->portPixMap, &pane->paneRect, &pane->paneRect,
               srcCopy, nullptr);
  GrafPtr saved;
  PortGetPort(&saved);
  PortSetPort(into);
  gDirectDrawing = 1;
  VLArray* objects = pane->document->GetObjectList();
  for (long i = 1; i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    Rect scratch{0, VLViewPane::kEmptyUpdateEdge, 0, 0};
    if (object->selected) object->Draw(pane->viewTransform, &scratch);
  }
  for (long i = 1; i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    if (object->selected) object->DrawSelected(pane->viewTransform);
  }
  PortSetPort(saved);
}

long Differing(GWorldPtr a, GWorldPtr b, const Rect& r) {
  long n = 0;
  for (int v = r.top; v < r.bottom; ++v)
    for (int h = r.left; h < r.right; ++h) n += PixelAt(a, h, v) != PixelAt(b, h, v);
  return n;
}

class TrackingDocument : public VLDocument {
 public:
  void DoCommand(long command) override {
    auto* pane = static_cast<VLViewPane*>(GetViews() ? GetViews()->GetViewPane() : nullptr);
    switch (command) {
      case 93000: {  // a shaded perspective of a wall, a block before it and one behind it, selected
        RGBColor brick{52000, 30000, 20000}, blue{20000, 40000, 60000}, green{30000, 55000, 30000};
        AppendBox(GetObjectList(), {-6, -1, 0}, {6, 0, 3})->SetColor(&brick);
        AppendBox(GetObjectList(), {-4, 2, 0}, {-1, 5, 2})->SetColor(&blue);
        VLUser3DObject* block = AppendBox(GetObjectList(), {1, -5, 0}, {4, -3, 5});
        block->SetColor(&green);
        block->Select();
        const Vector3d min{-6, -5, 0}, max{6, 5, 5};
        pane->viewTransform->InitViewsForBox(&min, &max);
        pane->wireframe = 0;
        pane->hiddenLine = pane->shaded = 1;
        pane->PublishDisplayMode();
        pane->MarkObjectsChanged();
        pane->Refresh();
        break;
      }
      case 93001:  // the selected block dragged west in 12 steps, the window checked after each
        Drag(pane);
        break;
      default:
        VLDocument::DoCommand(command);
        return;
    }
  }

 private:
  void Drag(VLViewPane* pane) {
    GWorldPtr shown = NewPaneWorld(pane->paneRect), expected = NewPaneWorld(pane->paneRect);
    ASSERT_TRUE(shown && expected);
    auto* block = static_cast<VLUser3DObject*>(GetObjectList()->PointerAt(GetObjectList()->GetNumItems()));
    auto* wall = static_cast<VLUser3DObject*>(GetObjectList()->PointerAt(kFirstModelObject));
    const Rect& paneRect = pane->paneRect;
    const long paneArea = long(paneRect.right) * paneRect.bottom;
    const Vector3d step{-0.5, 0, 0};
    // The middle of the wall's front face near its foot, filled as the normal draw showed it.
    Rect wallBounds;
    wall->GetScreenBounds(&wallBounds);
    const int wallH = (wallBounds.left + wallBounds.right) / 2, wallV = (wallBounds.top + wallBounds.bottom) / 2;
    CopyWindow(pane, shown);
    const UInt32 wallFill = PixelAt(shown, wallH, wallV);
    const RGBColor& ground = pane->rayTracer->groundColor;
    EXPECT_NE(wallFill, UInt32((ground.red >> 8) << 16 | (ground.green >> 8) << 8 | ground.blue >> 8));
    EXPECT_NE(wallFill, 0u);    gTrackingDrawing = 1;
    for (int n = 0; n < 12; ++n, ++gSteps) {
      block->Move(&step);
      block->MarkChanged();
      pane->Refresh();
      CopyWindow(pane, shown);
      Compose(pane, expected);
      const std::string at = "step " + std::to_string(n) + ": ";
      if (const long d = Differing(shown, expected, paneRect); d != 0)
        gFailures.push_back(at + std::to_string(d) + " pixels differ from the background with the feedback");
      if (PixelAt(shown, wallH, wallV) != wallFill) gFailures.push_back(at + "the wall is not shown filled");
      // After the first step only the block's old and new places go to the window.
      Rect bounds, shownBounds, common;
      block->GetScreenBounds(&bounds);
      PortSectRect(&bounds, &paneRect, &shownBounds);
      bounds = shownBounds;
      const Rect& copy = pane->trackingCopy;
      const long area = long(copy.right - copy.left) * (copy.bottom - copy.top);
      if (n > 0 && (area * 4 > paneArea || !PortSectRect(&copy, &bounds, &common) || common.left != bounds.left ||
                    common.right != bounds.right || common.top != bounds.top || common.bottom != bounds.bottom))
        gFailures.push_back(at + "the window took a rectangle that is too large or misses the block");
      if (n == 0 && (copy.right - copy.left != paneRect.right || copy.bottom - copy.top != paneRect.bottom))
        gFailures.push_back(at + "the first step, which painted the background, did not show the whole pane");
    }
    gTrackingDrawing = 0;
    pane->Refresh();
    PortFreeOffscreen(shown);
    PortFreeOffscreen(expected);
  }
};

VLAbstractDocument* MakeTrackingDocument() { return new (std::nothrow) TrackingDocument; }

class TrackingDraw : public PaneScriptFixture {
 protected:
  TrackingDraw() : PaneScriptFixture(MakeTrackingDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gFailures.clear();
    gSteps = 0;
  }
};

}  // namespace

TEST_F(TrackingDraw, EachStepShowsTheFilledBackgroundWithTheFeedbackAndPutsOnlyItsRectangleOnTheWindow) {
  EXPECT_EQ(Run("tracking_draw.vls"), 0);
  EXPECT_EQ(gSteps, 12);
  EXPECT_EQ(gFailures, std::vector<std::string>{});
}
