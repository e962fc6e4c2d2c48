// The sketch tools pressed in the view through the program's own event loop, undone from the
// Edit menu, and the window closed while a sketch step is the one to undo. The test document
// chooses the tools and notes the overlay's marks, the tool and the Undo item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "CBitMap.h"
#include "CMenuManager.h"
#include "Commands.h"
#include "PaneScriptSupport.h"
#include "VLDocument.h"
#include "VLViewTransform.h"
#include "pane/VLViewPane.h"

namespace {

std::vector<std::string> gNotes;

class SketchDocument : public VLDocument {
 public:
  void DoCommand(long command) override {
    auto* pane = static_cast<VLViewPane*>(GetViews() ? GetViews()->GetViewPane() : nullptr);
    switch (command) {
      case 92700: {  // a block -2..2 by -1..1 in plan
        RemoveModelObjects(GetObjectList());
        AppendBox(GetObjectList(), {-2, -1, 0}, {2, 1, 2});
        const Vector3d min{-10, -10, 0}, max{10, 10, 5};
        pane->viewTransform->InitViewsForBox(&min, &max);
        pane->SetPlanView();
        pane->MarkObjectsChanged();
        pane->Refresh();
        break;
      }
      case 92701:
        gNotes.push_back(State(pane));
        break;
      case 92702:  // the whole pane drawn again
        pane->MarkObjectsChanged();
        pane->Refresh();
        break;
      case 92708:  // the text tool
      case 92709:  // the pencil
      case 92710:  // the eraser
        pane->SetToolGroup(1);
        pane->SelectDrawingTool(SInt16(command - 92701));
        break;
      default:
        VLDocument::DoCommand(command);
    }
  }

 private:
  // "group G tool T", the overlay's marks (how many, and their box) and the Undo item.
  std::string State(VLViewPane* pane) {
    const SInt16 group = GetToolGroup();
    std::string text = "group " + std::to_string(group) + " tool " + std::to_string(GetGroupTool(group));
    if (CBitMap* overlay = pane->sketchLayer) {
      LongRect all, box{};
      overlay->GetBounds(&all);
      long count = 0;
      for (SInt32 v = all.top; v < all.bottom; ++v)
        for (SInt32 h = all.left; h < all.right; ++h) {
          if (!overlay->IsSet(h, v)) continue;
          box = count++ ? LongRect{std::min(box.top, v), std::min(box.left, h), std::max(box.bottom, v + 1),
                                   std::max(box.right, h + 1)}
                        : LongRect{v, h, v + 1, h + 1};
        }
      char marks[100];
      std::snprintf(marks, sizeof marks, " marks %ld in %d %d %d %d", count, box.left, box.top, box.right, box.bottom);
      text += marks;
    } else {
      text += " no overlay";
    }
    gApplication->UpdateMenus();
    Str255 undo;
    gMenuManager->GetCommandText(cmdUndo, undo);
    return text + " | " + undo.Std();
  }
};

VLAbstractDocument* MakeSketchDocument() { return new (std::nothrow) SketchDocument; }

class SketchScript : public PaneScriptFixture {
 protected:
  SketchScript() : PaneScriptFixture(MakeSketchDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gNotes.clear();
  }
};

}  // namespace

TEST_F(SketchScript, ThePencilAndTheEraserDrawOnTheOverlayAreUndoneAndAClosedWindowLeavesNothingToUndo) {
  ASSERT_EQ(Run("sketch_tools.vls"), 0);
  // The pane's frame starts at screen (65, 43): the click at (300, 300) is pane point (235, 257).
  const std::string dot = " marks 4 in 235 257 237 259", stroke = " marks 188 in 235 257 297 309";
  EXPECT_EQ(gNotes, (std::vector<std::string>{
                        "group 1 tool 8" + dot + " | Undo Sketch",
                        "group 1 tool 8" + stroke + " | Undo Sketch",
                        "group 1 tool 8" + dot + " | Redo Sketch",
                        "group 1 tool 8" + stroke + " | Undo Sketch",
                        "group 1 tool 8" + dot + " | Redo Sketch",
                        // The eraser's 16 by 16 square at (265, 287) takes what of the stroke lies there.
                        "group 1 tool 9 marks 140 in 235 257 297 309 | Undo Erase",
                    }));
}

TEST_F(SketchScript, TheTextToolPlacesTheDialogsTextByJustificationAndTheShadowViewShowsIt) {
  ASSERT_EQ(Run("sketch_text.vls"), 0);
  // The pane's frame starts at screen (65, 43): the clicks are pane points (235, 257) and (235, 337).
  const std::string left = " marks 206 in 236 248 291 272";
  EXPECT_EQ(gNotes, (std::vector<std::string>{
                        "group 1 tool 7 marks 0 in 0 0 0 0 | Undo ",
                        "group 1 tool 7" + left + " | Undo Sketch",
                        // The same text again, ending at 235.
                        "group 1 tool 7 marks 412 in 179 248 291 352 | Undo Sketch",
                        "group 1 tool 7" + left + " | Redo Sketch",
                    }));
}
