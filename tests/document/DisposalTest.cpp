// Closing a document draws nothing of it: its pane is not redrawn while the document goes, in
// shadow display or not, and the display mode another document's pane published stays.
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "ModelTestSupport.h"
#include "ViewDrawingFlags.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"

namespace {

constexpr long kShadowsCommand = 6009;

// What the document's pane was like when the document let its views go: after its objects, just
// before its window.
struct AtViewsDisposal {
  long redraws = -1;
  bool caster = false;
};
AtViewsDisposal gAtDisposal;

struct WatchedViews : VLPaneDocumentViews {
  using VLPaneDocumentViews::VLPaneDocumentViews;
  void Dispose() override {
    gAtDisposal = {pane ? pane->fullRedraws : -1, pane && pane->shadowCaster};
    VLPaneDocumentViews::Dispose();
  }
};
VLDocumentViews* MakeWatchedViews(VLDocument* document) { return new WatchedViews(document); }

class Disposal : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    InstallPaneDocumentViews();
    gDocumentViewsMaker = MakeWatchedViews;
    gAtDisposal = {};
  }
  // A new document in front holding a block, drawn.
  VLDocument* DocumentWithABlock() {
    VLDocument* document = NewDocument();
    if (!document) return nullptr;
    auto* block = new VLUser3DObject;
    modeltest::MakeBlock(block);
    AppendMoved(document, block, 0.0, 1);
    Pump();
    PaneOf(document)->Refresh();
    return document;
  }
  static VLViewPane* PaneOf(VLDocument* document) { return document->GetViews()->GetViewPane(); }
};

TEST_F(Disposal, ClosingADocumentDrawsNothingOfIt) {
  VLDocument* document = DocumentWithABlock();
  ASSERT_NE(document, nullptr);
  const long redraws = PaneOf(document)->fullRedraws;
  ASSERT_GT(redraws, 0);
  ASSERT_TRUE(document->Close(false));
  EXPECT_EQ(gAtDisposal.redraws, redraws);
}

TEST_F(Disposal, ClosingInShadowDisplayEndsItBeforeTheObjectsGoWithoutDrawing) {
  VLDocument* document = DocumentWithABlock();
  ASSERT_NE(document, nullptr);
  document->DoCommand(kShadowsCommand);
  Pump();
  VLViewPane* pane = PaneOf(document);
  ASSERT_TRUE(pane->shadowMode);
  ASSERT_NE(pane->shadowCaster, nullptr);
  const long redraws = pane->fullRedraws;
  ASSERT_TRUE(document->Close(false));
  EXPECT_EQ(gAtDisposal.redraws, redraws);
  EXPECT_FALSE(gAtDisposal.caster);
}

TEST_F(Disposal, ClosingADocumentBehindLeavesTheDisplayModeOfTheOneInFront) {
  VLDocument* behind = DocumentWithABlock();
  VLDocument* front = DocumentWithABlock();
  ASSERT_NE(behind, nullptr);
  ASSERT_NE(front, nullptr);
  ASSERT_EQ(gCurrentViewPane, PaneOf(front));
  ASSERT_TRUE(gWireframeMode);
  ASSERT_TRUE(behind->Close(false));
  EXPECT_TRUE(gWireframeMode);
  EXPECT_FALSE(gShadedMode);
  EXPECT_FALSE(gHiddenLineMode);
  EXPECT_FALSE(gShadowMode);
  ASSERT_TRUE(front->Close(false));
}

}  // namespace
