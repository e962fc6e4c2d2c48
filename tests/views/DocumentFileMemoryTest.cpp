// Memory that runs out and stays out (every allocation failing from one on, until the step is over)
// while File > Open, Revert to Saved, Save and Close run on one of two changed documents: the
// program goes on, every document is as it was (or the command is done whole), and the refusal is
// told once memory is back. And Object Info, opened by the first of two documents given at
// launch, hears the document in front only.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "Commands.h"
#include "FailingAllocations.h"
#include "PaneDocumentFixture.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "palettes/CObjectInfoBox.h"

namespace {

constexpr long kDuplicateCommand = 3000, kFlipCommand = 5002;

// What a document is: its objects, whether it is changed, and its file on disk.
struct DocumentState {
  std::size_t objects = 0;
  bool changed = false;
  std::string file;
  bool operator==(const DocumentState&) const = default;
};

class DocumentFileMemory : public PaneDocumentFixture {
 protected:
  void SetUp() override {
    PaneDocumentFixture::SetUp();
    // Only the two documents of the test.
    document->Close(false);
    Pump();
    const std::filesystem::path source(VL_SOURCE_DIR);
    std::filesystem::copy_file(source / "tests/e2e/exchange/model.vl", temp.Root() / "model.vl");
    std::filesystem::copy_file(source / "tests/e2e/scenes/house.vl", temp.Root() / "house.vl");
    std::filesystem::copy_file(source / "tests/e2e/scenes/house.vl", temp.Root() / "another.vl");
  }
  void TearDown() override {
    CloseAll();
    PaneDocumentFixture::TearDown();
  }
  void CloseAll() {
    for (VLDocument* each : Documents()) {
      each->SetChanged(false);
      each->Close(false);
    }
    Pump();
  }
  // model.vl with every object duplicated, then house.vl in front with every object flipped.
  void TwoChangedDocuments() {
    first = OpenTextFile((temp.Root() / "model.vl").string());
    ASSERT_NE(first, nullptr);
    Pump();
    first->DoCommand(cmdSelectAll);
    first->DoCommand(kDuplicateCommand);
    second = OpenTextFile((temp.Root() / "house.vl").string());
    ASSERT_NE(second, nullptr);
    Pump();
    second->DoCommand(cmdSelectAll);
    second->DoCommand(kFlipCommand);
    Pump();
  }
  DocumentState StateOf(VLDocument* which, const char* file) {
    return DocumentState{ModelObjects(which).size(), bool(which->IsChanged()),
                         vltest::TempFolder::Read((temp.Root() / file).string())};
  }

  vltest::TempFolder temp;
  VLDocument* first = nullptr;
  VLDocument* second = nullptr;
};

}  // namespace

TEST_F(DocumentFileMemory, OpenRevertSaveAndCloseWithMemoryRunningOutForGoodLeaveEveryDocumentAndAreTold) {
  const auto command = [](long number) {
    return [number] { (gCommandTarget ? gCommandTarget : gApplication)->DoCommand(number); };
  };
  const struct {
    const char* what;
    std::function<void()> action;
  } cases[] = {
      {"revert", command(cmdRevert)},
      {"open",
       [this] {
         SFReply reply;
         ASSERT_TRUE(vlui::FillOpenReply((temp.Root() / "another.vl").string(), &reply));
         reply.fType = FourCC("TEXT");
         app->OpenDocument(&reply);
       }},
      {"save", command(cmdSave)},
      // Asked whether to save: Save.
      {"close", command(cmdClose)},
  };
  for (const auto& c : cases) {
    const auto run = [&](long allowed) {
      TwoChangedDocuments();
      const DocumentState firstBefore = StateOf(first, "model.vl");
      const DocumentState secondBefore = StateOf(second, "house.vl");
      const std::size_t documentsBefore = Documents().size();
      vltest::AlertAnswers answers;
      long left = 0;
      {
        vltest::FailingAllocations failing(allowed);
        // One step of the run loop: what it throws is reported.
        CatchFailures(c.action, [this](std::exception_ptr failure) { app->ReportFailure(failure); });
        left = PortAllocationsLeft();
      }
      Pump(3);
      const std::vector<int> told = vltest::AlertAnswers::Ids("alert");
      const std::string where = std::string(c.what) + " failing after " + std::to_string(allowed);
      std::vector<VLDocument*> now = Documents();
      EXPECT_TRUE(std::find(now.begin(), now.end(), first) != now.end()) << where;
      if (std::find(now.begin(), now.end(), first) != now.end())
        EXPECT_TRUE(StateOf(first, "model.vl") == firstBefore) << where;
      const bool secondThere = std::find(now.begin(), now.end(), second) != now.end();
      const bool refused = secondThere && now.size() == documentsBefore && StateOf(second, "house.vl") == secondBefore;
      if (allowed != LONG_MAX && refused) {
        EXPECT_FALSE(told.empty()) << where << ": refused without a word";
        // The next command acts on the document in front.
        EXPECT_EQ(gCurrentObjectList, second->GetObjectList()) << where;
        EXPECT_EQ(gCurrentViewPane, second->GetViews()->GetViewPane()) << where;
      }
      CloseAll();
      return LONG_MAX - left;
    };
    // Memory running out from a dozen points spread over the command (each failure lasts to
    // its end, so one point stands for every step after it).
    const long steps = run(LONG_MAX);
    ASSERT_GT(steps, 0) << c.what;
    for (long allowed = 0; allowed < steps; allowed += std::max(1L, steps / 10)) run(allowed);
  }
}

// Object Info opened by the first of two documents given at launch: a phase or material chosen
// there marks the document in front changed, and only it.
TEST_F(DocumentFileMemory, AChoiceInObjectInfoMarksOnlyTheDocumentInFront) {
  if (auto* open = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox)) open->Close(false);
  app->DocumentSetUpFlag() = false;
  std::vector<SFReply> files(2);
  ASSERT_TRUE(vlui::FillOpenReply((temp.Root() / "model.vl").string(), &files[0]));
  ASSERT_TRUE(vlui::FillOpenReply((temp.Root() / "house.vl").string(), &files[1]));
  for (SFReply& each : files) each.fType = FourCC("TEXT");
  app->OpenDocuments(files);
  Pump();
  const std::vector<VLDocument*> open = Documents();
  ASSERT_EQ(open.size(), 2u);
  ASSERT_NE(gObjectInfoBox, nullptr);
  CCollaborator* palette = gObjectInfoBox->PaletteCollaborator();
  EXPECT_FALSE(open[0]->HasProvider(palette)) << "the document behind hears the palette";
  EXPECT_TRUE(open[1]->HasProvider(palette));
  palette->NotifyDependents(CObjectInfoBox::kMarkDocumentChanged, nullptr);
  EXPECT_FALSE(open[0]->IsChanged());
  EXPECT_TRUE(open[1]->IsChanged());
}

TEST_F(DocumentFileMemory, ARefusalThatCouldNotBeToldIsToldBeforeTheQuitAsksAboutTheDocuments) {
  TwoChangedDocuments();
  vltest::AlertAnswers answers;  // every question answered Save
  {
    // Memory out from the first allocation through the Revert and its telling: nothing can be said.
    vltest::FailingAllocations failing(0);
    CatchFailures([] { (gCommandTarget ? gCommandTarget : gApplication)->DoCommand(cmdRevert); },
                  [this](std::exception_ptr failure) { app->ReportFailure(failure); });
  }
  ASSERT_TRUE(vltest::AlertAnswers::Ids("alert").empty()) << "told while memory was out";
  // Memory is back and the very next thing is the quit.
  ASSERT_TRUE(app->RequestQuit());
  const std::vector<std::string> told = vltest::AlertAnswers::Texts("alert");
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.front().rfind("151 ", 0), 0u) << "the quit asked first: " << told.front();
  EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const std::string& t) { return t.rfind("151 ", 0) == 0; }), 2)
      << "both changed documents asked about";
}
