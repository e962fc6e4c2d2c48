// Memory that runs out while a dialog closes, by OK and by Cancel, or while a window closes:
// taking a dialog, a control or a window away never fails, so every step ends with the dialog
// gone, the model as it was or the command done whole, and the screen drawn again.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "BoxLayout.h"
#include "CApplication.h"
#include "Commands.h"
#include "Dialogs.h"
#include "FailingAllocations.h"
#include "OpeningTestSupport.h"
#include "PaneDocumentFixture.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "VLOpening.h"
#include "pane/VLSubWindow.h"

namespace {

// Named apart: the test programs are built in unity batches.
enum ClosedBy : SInt16 { kClosedByOK = 1, kClosedByCancel = 2 };
constexpr long kScaleCommand = 3003, kLinearArrayCommand = 3001, kWallifyCommand = 3005;

class ClosingMemory : public PaneDocumentFixture {
 protected:
  // Every model object out of the document; then a block, or a wall with a window, selected.
  void MakeModel(bool wall) {
    gApplication->KeepTask(nullptr, nullptr);
    for (VLUser3DObject* object : ModelObjects(document)) {
      object->Deselect();
      document->GetObjectList()->Remove(object);
      object->Dispose();
    }
    if (wall) {
      VLOpeningOwner* owner = openingtest::Wall().release();
      document->GetObjectList()->AppendPointer(owner);
      ASSERT_NE(openingtest::Window(owner, 2, 1, 4, 2), nullptr);
      owner->Select();
      return;
    }
    auto* cube = new VLCube;
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent({0, 0, 0}, {2, 1, 3}, corners);
    ASSERT_TRUE(cube->SetCorners(corners));
    cube->phase = 1;
    document->GetObjectList()->AppendPointer(cube);
    cube->Select();
  }

  std::optional<vltest::FailingAllocations> failing;
};

}  // namespace

// Each allocation in turn fails from the click that closes the dialog on: the click's own
// handling, the dialog's disposal and what the command then does.
TEST_F(ClosingMemory, ADialogClosedByOKOrCancelWhileMemoryRunsOutGoesAndTheModelStaysWhole) {
  const struct {
    const char* what;
    long command;
    bool wall;
    std::vector<SInt16> before;  // clicks that lead to the dialog closed under the failure
  } cases[] = {
      {"scale", kScaleCommand, false, {}},
      {"linear array", kLinearArrayCommand, false, {}},
      {"wallify's question", kWallifyCommand, true, {kClosedByOK}},
  };
  for (const auto& c : cases) {
    for (const SInt16 answer : {kClosedByOK, kClosedByCancel}) {
      const std::string what = std::string(c.what) + (answer == kClosedByOK ? ", OK" : ", Cancel");
      // The steps from the click on, and what the command leaves without a failure.
      const auto run = [&](long allowed) {
        MakeModel(c.wall);
        for (SInt16 item : c.before) input.Click(item);
        input.Then([&, allowed] { failing.emplace(allowed); });
        input.Click(answer);
        CatchFailures([&] { document->DoCommand(c.command); });
        const long left = PortAllocationsLeft();
        failing.reset();
        EXPECT_TRUE(input.Done()) << what;
        return std::pair{ModelObjects(document).size(), left};
      };
      const std::size_t untouched = 1;
      const auto [done, left] = run(LONG_MAX);
      const long steps = LONG_MAX - left;
      ASSERT_GT(steps, 0) << what;
      for (long allowed = 0; allowed < steps; ++allowed) {
        const std::string where = what + " failing after " + std::to_string(allowed);
        const std::size_t objects = run(allowed).first;
        EXPECT_EQ(vlui::FrontDialog(), nullptr) << where;
        EXPECT_TRUE(objects == untouched || objects == done) << where << ": " << objects << " objects";
        // The screen is drawn again once memory is there.
        Pump();
      }
    }
  }
}

// A second view window of the document closed while each allocation in turn fails: it goes (its
// controls and its panes without a failure), or stays whole, and the screen is drawn again.
TEST_F(ClosingMemory, AViewWindowClosedWhileMemoryRunsOutGoesOrStaysWhole) {
  enum : long { kNewViewWindowCommand = 8000 };
  // The allocations the close made.
  const auto openAndClose = [&](long allowed) {
    document->DoCommand(kNewViewWindowCommand);
    Pump();
    EXPECT_EQ(document->GetSubWindowCount(), 1);
    auto* window = dynamic_cast<VLSubWindow*>(document->GetSubWindow(1));
    if (!window) return 0L;
    long left = 0;
    CatchFailures([&] {
      vltest::FailingAllocations failing(allowed);
      window->Close(false);
      left = PortAllocationsLeft();
    });
    Pump();
    // One that stayed goes now, memory being there.
    if (auto* left = dynamic_cast<VLSubWindow*>(document->GetSubWindow(1))) left->Close(false);
    Pump();
    EXPECT_EQ(document->GetSubWindowCount(), 0) << "failing after " << allowed;
    EXPECT_EQ(gCurrentViewPane, pane) << "failing after " << allowed;
    return LONG_MAX - left;
  };
  const long steps = openAndClose(LONG_MAX);
  ASSERT_GT(steps, 0);
  for (long allowed = 0; allowed < steps; ++allowed) openAndClose(allowed);
}
