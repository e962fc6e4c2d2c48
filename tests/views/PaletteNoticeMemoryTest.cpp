// Memory that runs out while Object Info is told of a command: a Paste of walls with windows, the
// Undo of a Scale, Select All of nested groups and File > Close, with the palette open and a
// second document changed beside it. Each allocation from the palette's notice to the step's end
// fails in turn, once, as memory that comes back does (the steps before the notice change the
// model: the tables of the edits fail those). Whatever the step did, the palette shows no object
// outside the model, and the quit then asks about both documents and saves both; a pointer left
// into the frame of a notice that ended by the failure is reported where it is written.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "CApplication.h"
#include "Commands.h"
#include "FailingAllocations.h"
#include "FilePaths.h"
#include "Memory.h"
#include "MenuCommands.h"
#include "NestedBlockText.h"
#include "OpeningTestSupport.h"
#include "PaneDocumentFixture.h"
#include "Selection.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "palettes/CObjectInfoBox.h"
#include "tasks/CScaleTask.h"

namespace palettenotice {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Hears the document after the palette does: how many allocations the step had made once the
// palette was told that the document went.
class DisposalWitness : public CCollaborator {
 public:
  void ProviderChanged(CCollaborator*, long reason, void*) override {
    if (reason == VLDocument::kDocumentDisposed) made = LONG_MAX - PortAllocationsLeft();
  }
  long made = -1;
};

class PaletteNoticeMemory : public PaneDocumentFixture {
 protected:
  // The program is started once for each allocation of a step: on a small screen its windows'
  // pixels cost less to make and paint.
  PaletteNoticeMemory() {
    screenWidth = 400;
    screenHeight = 300;
  }
  struct Case {
    const char* what;
    int depth;                                 // the first document's block in so many groups
    bool changed;                              // the first document changed before the step
    std::function<void(VLDocument*)> prepare;  // with the palette open, before the step
    std::function<void(VLDocument*)> step;     // given with the allocations failing
  };

  VLDocument* Open(const std::string& path) {
    VLDocument* opened = OpenTextFile(path);
    Pump();
    return opened;
  }

  // A fresh program: the second document changed (its block duplicated), the first in front with
  // the palette open and the case prepared.
  VLDocument* Start(const Case& c) {
    // No untitled document first: its window would be made only to be closed again.
    DocumentFixture::TearDown();
    DocumentFixture::SetUp();
    InstallPaneDocumentViews();
    document = nullptr;
    VLDocument* second = Open(temp.Write("second.vl", NestedBlockText(0)));
    if (!second) return nullptr;
    second->DoCommand(cmdSelectAll);
    second->DoCommand(cmdDuplicate);
    VLDocument* first = Open(temp.Write("first.vl", NestedBlockText(c.depth)));
    if (!first) return nullptr;
    first->DoCommand(VLDocument::cmdObjectInfo);
    Pump();
    c.prepare(first);
    Pump();
    first->SetChanged(c.changed);
    return first;
  }

  // The palette shows nothing, or an object of the first document's model.
  static void ExpectShownInModel(VLDocument* first, const std::string& where) {
    auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox);
    ASSERT_NE(palette, nullptr) << where;
    VLUser3DObject* shown = palette->GetShownObject();
    if (!shown || !first || !first->GetObjectList()) return;
    bool inModel = first->GetObjectList()->IndexOfPointer(shown) > 0;
    for (VLUser3DObject* object : ModelObjects(first))
      if (auto* owner = dynamic_cast<VLOpeningOwner*>(object))
        for (VLOpening* opening : owner->Openings()) inModel = inModel || opening == shown;
    EXPECT_TRUE(inModel) << where << ": the palette shows an object outside the model";
  }

  vltest::TempFolder temp;
};

// Walls 10 long with a window each, appended to the document's model.
void AddWallsWithWindows(VLDocument* document, int count) {
  for (int i = 0; i < count; ++i) {
    openingtest::OwnerPtr wall = openingtest::Wall();
    const Vector3d along{0, 3.0 * (i + 1), 0};
    wall->Move(&along);
    ASSERT_NE(openingtest::Window(wall.get(), 2, 1, 4, 2.5), nullptr);
    wall->phase = 1;
    wall->currentOpening = -1;
    document->GetObjectList()->AppendPointer(wall.release());
  }
}

TEST_F(PaletteNoticeMemory, AFailureWhileThePaletteIsToldLeavesTheQuitToSaveEveryDocument) {
  const Case cases[] = {
      {"paste of walls with windows", 0, true,
       [](VLDocument* first) {
         AddWallsWithWindows(first, 1);
         first->DoCommand(cmdSelectAll);
         first->DoCommand(cmdCopy);
         first->DoCommand(cmdSelectAll);
       },
       [](VLDocument* first) { first->DoCommand(cmdPaste); }},
      {"undo of scale", 0, true,
       [](VLDocument* first) {
         first->DoCommand(cmdSelectAll);
         auto* task = new CScaleTask;
         task->Init(CScaleTask::kScaleName);
         task->SetPoint(Vector3d{2, 1, 0.5});
         task->Do();
         first->Notify(task);
       },
       [](VLDocument* first) { first->DoCommand(cmdUndo); }},
      {"select all of nested groups", 3, true, [](VLDocument*) {},
       [](VLDocument* first) { first->DoCommand(cmdSelectAll); }},
      // Closed unchanged: the close itself writes nothing.
      {"close", 3, false, [](VLDocument* first) { first->DoCommand(cmdSelectAll); },
       [](VLDocument* first) { first->DoCommand(cmdClose); }},
  };
  for (const Case& c : cases) {
    long steps = 0, from = 0;
    {
      VLDocument* first = Start(c);
      ASSERT_NE(first, nullptr) << c.what;
      vltest::AlertAnswers answers;
      // A close goes on to dispose of the window once the palette was told: the steps up to then
      // are the palette's.
      auto* witness = new DisposalWitness;
      witness->AttachToProvider(first);
      // The palette's notice begins when the command's hold on it ends.
      steps = vltest::AllocationsOf([&] { c.step(first); }, [] { return ListeningPalette() != nullptr; }, &from);
      if (witness->made >= 0) steps = witness->made;
      if (from >= steps) from = 0;  // told nothing before it went: the steps up to then are the notice's
      witness->Dispose();
      ASSERT_TRUE(app->RequestQuit()) << c.what;
    }
    ASSERT_GT(steps, from) << c.what;
    for (long allowed = from; allowed < steps; ++allowed) {
      const std::string where = std::string(c.what) + " failing after " + std::to_string(allowed);
      VLDocument* first = Start(c);
      ASSERT_NE(first, nullptr) << where;
      vltest::AlertAnswers answers;  // every question answered Save
      const bool closing = std::string(c.what) == "close";
      const bool done = CatchFailures([&] {
        // The frames of the step stay watched once they return, through the quit that follows.
        vltest::ReturnedFramesWatched watched;
        vltest::FailingAllocations failing(allowed, vltest::Failing::kEveryAllocation, 1);
        c.step(first);
      });
      // Whatever the step left, the events after it are handled, then the quit comes.
      Pump();
      if (!closing || !done) ExpectShownInModel(first, where);
      ASSERT_TRUE(app->RequestQuit()) << where;
      // Each changed document asked about once, and saved.
      std::size_t askedFirst = 0, askedSecond = 0;
      for (const std::string& text : vltest::AlertAnswers::Texts("alert")) {
        if (text.rfind("151 ", 0) != 0) continue;
        askedFirst += text.find("first.vl") != std::string::npos ? 1 : 0;
        askedSecond += text.find("second.vl") != std::string::npos ? 1 : 0;
      }
      EXPECT_EQ(askedFirst, c.changed ? 1u : 0u) << where;
      EXPECT_EQ(askedSecond, 1u) << where;
      EXPECT_EQ(Count(vltest::TempFolder::Read(temp.Path("second.vl")), "\nCube:"), 2u) << where;
      EXPECT_GE(Count(vltest::TempFolder::Read(temp.Path("first.vl")), "\nCube:"), 1u) << where;
      if (HasFailure()) return;
    }
  }
}

}  // namespace palettenotice
