// The application's run loop, start-up, error reports and quitting.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "CDocument.h"
#include "CMenuManager.h"
#include "ClassLibTestSupport.h"
#include "Commands.h"
#include "StandardFile.h"
#include "TempFolder.h"

namespace {

// Runs the application's command loop with known failures built in. Commands 7001 to 7004 each
// throw a different kind of exception, while other commands are recorded and passed on to the
// class library. Tests feed it through CommandSource, call Run, then compare handled, opened and
// newDocuments with the alert log. The throwing commands never reach handled, so a missing entry
// there is matched by an alert or by a silent error.
class LoopApp : public CApplication {
 public:
  std::vector<long> handled;
  std::vector<std::string> opened;
  int newDocuments = 0;
  void DoCommand(long command) override {
    switch (command) {
      case 1:  // quit goes to the class library
        CApplication::DoCommand(command);
        return;
      case 7001:
        throw CException(-43, 0);
      case 7002:
        throw std::bad_alloc();
      case 7003:
        throw CException(1, 0);  // silent
      case 7004:
        throw std::runtime_error("not a class-library exception");
      default:
        // Recorded before the base class acts, so a command stays in the list even if the class
        // library then throws. Quit takes the case above and is not recorded.
        handled.push_back(command);
        CApplication::DoCommand(command);
    }
  }
  void CreateDocument() override { ++newDocuments; }
  // The name "bad" fails before it is recorded, so opened lists just the files that got through. A
  // good file also leaves a real document with the application, as opening one would.
  void OpenDocument(SFReply* reply) override {
    std::string name = reply->fName.Std();
    if (name == "bad") Failure(-39, 0);
    opened.push_back(name);
    auto* document = new CDocument;
    document->IDocument(this, false);
  }
};

// Feeds one command per request for the next event, then quits.
class CommandSource : public vlui::EventSource {
 public:
  explicit CommandSource(std::vector<long> commands) : commands(std::move(commands)) {}
  // Posts one command per call, so the loop finishes or fails one step before it gets the next.
  // With {7001, 500} the calls post 7001, 500 and cmdQuit; a fourth call means the loop ignored
  // the quit, and exits with 99 instead of letting the test hang.
  void Refill() override {
    ++refills;
    if (next < commands.size())
      vlui::PostCommand(commands[next++]);
    else if (!quit) {
      quit = true;
      vlui::PostCommand(cmdQuit);
    } else {
      PortExitToShell(99);  // the program did not quit
    }
  }
  std::vector<long> commands;
  std::size_t next = 0;
  bool quit = false;
  int refills = 0;
};

using ApplicationTest = AppFixture;

TEST_F(ApplicationTest, FailureInOneStepIsReportedAndTheLoopGoesOn) {
  auto* a = MakeApp<LoopApp>();
  CommandSource source({7001, 500, 7002, 7003, 7004, 501});
  vlui::SetEventSource(&source);
  a->Run();
  // The source is a local of this test, so it is taken out of the event system before it goes out
  // of scope.
  vlui::SetEventSource(nullptr);
  EXPECT_EQ(a->GetRunState(), 2);
  EXPECT_FALSE(a->IsRunning());
  // Every command after a failing one still ran; the first pass made a new document.
  EXPECT_EQ(a->handled, (std::vector<long>{cmdNew, 500, 501}));
  EXPECT_EQ(a->newDocuments, 1);
  // -43 and out of memory and the foreign failure are reported; error 1 is silent.
  ASSERT_EQ(vlalert::Log().size(), 3u);
  for (const auto& r : vlalert::Log()) {
    EXPECT_EQ(r.kind, "alert");
    EXPECT_EQ(r.id, kErrorAlert);
  }
  // The first text of the alert is the error number. A CException keeps its own, bad_alloc is
  // turned into memFullErr, and an exception of a foreign type becomes kUnknownFailure.
  EXPECT_EQ(vlalert::Log()[0].texts[0], "-43");
  EXPECT_EQ(vlalert::Log()[1].texts[0], std::to_string(memFullErr));
  EXPECT_EQ(vlalert::Log()[2].texts[0], std::to_string(kUnknownFailure));
}

TEST_F(ApplicationTest, ErrorsOnlyBeepInTheBackground) {
  auto* a = MakeApp<LoopApp>();
  a->BecomeInactive();
  long beeps = vlui::BeepCount();
  // The failure is handed over as an exception pointer, so the report can be tried without
  // throwing inside a running loop.
  a->ReportFailure(std::make_exception_ptr(CException(-36, 0)));
  EXPECT_EQ(vlui::BeepCount(), beeps + 1);
  EXPECT_TRUE(vlalert::Log().empty());
  a->BecomeActive();
  EXPECT_FALSE(gAlertsSuppressed);
}

TEST_F(ApplicationTest, ExitToShellLeavesTheLoop) {
  auto* a = MakeApp<LoopApp>();
  // The exit travels as an exception through the same loop that reports a runtime_error and goes
  // on. It has to be let through with its status, or the program could not be ended from inside a
  // step.
  struct Exit : vlui::EventSource {
    void Refill() override { PortExitToShell(7); }
  } source;
  vlui::SetEventSource(&source);
  try {
    a->Run();
    FAIL() << "the run loop caught the exit";
  } catch (const vlui::ExitToShellSignal& exit) {
    EXPECT_EQ(exit.status, 7);
  }
  vlui::SetEventSource(nullptr);
}

// The failing file stands between two good ones, which shows that its error ends neither the
// opening of the later file nor the run. An opened file also does away with the empty new
// document.
TEST_F(ApplicationTest, LaunchFilesAreOpenedInOrderInsteadOfNew) {
  auto* a = MakeApp<LoopApp>();
  std::vector<SFReply> files(3);
  files[0].fName = Str63("one");
  files[1].fName = Str63("bad");
  files[2].fName = Str63("two");
  a->SetLaunchFiles(files);
  CommandSource source({});
  vlui::SetEventSource(&source);
  a->Run();
  vlui::SetEventSource(nullptr);
  EXPECT_EQ(a->opened, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(a->newDocuments, 0);
  EXPECT_EQ(AlertIds(), (std::vector<int>{kErrorAlert}));  // the bad one, reported
}

// The new document depends on what was really opened, not on whether launch files were given: two
// files that both fail still leave one new document.
TEST_F(ApplicationTest, LaunchFilesThatAllFailLeaveANewDocument) {
  auto* a = MakeApp<LoopApp>();
  std::vector<SFReply> files(2);
  files[0].fName = Str63("bad");
  files[1].fName = Str63("bad");
  a->SetLaunchFiles(files);
  CommandSource source({});
  vlui::SetEventSource(&source);
  a->Run();
  vlui::SetEventSource(nullptr);
  EXPECT_TRUE(a->opened.empty());
  EXPECT_EQ(a->newDocuments, 1);
}

// A document that counts its saves, and notes whether the application was quitting at the last.
class SavingDocument : public CDocument {
 public:
  // The counter belongs to the test, not to the document, so it can still be read after the
  // document has closed.
  int* saves;
  bool saveWorks = true;
  bool savedWhileQuitting = false;
  explicit SavingDocument(int* saves) : saves(saves) {}
  // The count and the quitting flag are noted before the possible failure, so a failed save counts
  // too. The changed flag is cleared only past that point, so a failed save leaves the document
  // dirty.
  Boolean DoSave() override {
    ++*saves;
    savedWhileQuitting = gApplication->IsQuitting();
    if (!saveWorks) Failure(-34, 0);
    dirty = false;
    return true;
  }
};

TEST_F(ApplicationTest, QuitAsksChangedDocumentsAndARefusalStopsIt) {
  auto* a = MakeApp<LoopApp>();
  int saves = 0;
  auto* clean = new SavingDocument(&saves);
  clean->IDocument(a, false);
  auto* changed = new SavingDocument(&saves);
  changed->IDocument(a, false);
  changed->SetName(Str255("Plan"));
  changed->dirty = true;

  EXPECT_FALSE(a->IsQuitting());
  // Answers are the item numbers of the save-changes alert: 1 saves, 2 closes without saving, 3
  // cancels.
  answers = {3};  // Cancel
  EXPECT_FALSE(a->RequestQuit());
  EXPECT_TRUE(a->IsRunning());
  EXPECT_FALSE(a->IsQuitting());
  // The unchanged document is still open as well: the newest document is asked first, and Cancel
  // ends the round before the older one is reached. A failed save, tried next, does not end the
  // round.
  EXPECT_EQ(a->CountDirectors(), 2);
  ASSERT_EQ(AlertIds(), (std::vector<int>{kSaveChangesAlert}));
  EXPECT_EQ(vlui::AlertText(0), "Plan");

  changed->saveWorks = false;  // Save, and the save fails: told, and nothing is lost
  answers = {1};
  EXPECT_FALSE(a->RequestQuit());
  // The log is not emptied between rounds: the first entry is from the cancelled quit, the other
  // two are this round's question and the report of the failed save.
  EXPECT_EQ(AlertIds(), (std::vector<int>{kSaveChangesAlert, kSaveChangesAlert, kErrorAlert}));
  // The unchanged document still closes; the one that could not be saved stays, changed.
  ASSERT_EQ(a->CountDirectors(), 1);
  EXPECT_EQ(a->GetDirector(1), changed);
  // Quitting while the documents answered, and no more once the quit failed.
  EXPECT_TRUE(changed->savedWhileQuitting);
  EXPECT_FALSE(a->IsQuitting());

  changed->saveWorks = true;
  answers = {1};
  EXPECT_TRUE(a->RequestQuit());
  // One failed and one successful save. Cancel saved nothing, and the unchanged document closed
  // without a save.
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(a->CountDirectors(), 0);
  EXPECT_FALSE(a->IsRunning());
  EXPECT_TRUE(a->IsQuitting());
}

TEST_F(ApplicationTest, AFailedCloseIsToldAndTheQuitStillAsksAboutEveryOtherDocument) {
  auto* a = MakeApp<LoopApp>();
  int saves = 0;
  auto* first = new SavingDocument(&saves);
  first->IDocument(a, false);
  first->SetName(Str255("First"));
  first->dirty = true;
  auto* failing = new SavingDocument(&saves);  // the most recent: asked first
  failing->IDocument(a, false);
  failing->SetName(Str255("Failing"));
  failing->dirty = true;
  failing->saveWorks = false;

  // One answer for each document, used in the order of asking: the first for Failing, the second
  // for First.
  answers = {1, 1};
  EXPECT_FALSE(a->RequestQuit());
  // Each text is the alert's number followed by its first parameter, so the list shows both the
  // order and the document or error meant. The error comes before the question about First, so the
  // failure is told at once and the round then goes on.
  EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
            (std::vector<std::string>{std::to_string(kSaveChangesAlert) + " Failing", std::to_string(kErrorAlert) + " -34",
                                      std::to_string(kSaveChangesAlert) + " First"}));
  EXPECT_EQ(saves, 2);
  // The document that could not be saved is still open, its changes kept; the program runs.
  ASSERT_EQ(a->CountDirectors(), 1);
  EXPECT_EQ(a->GetDirector(1), failing);
  EXPECT_TRUE(failing->dirty);
  EXPECT_TRUE(a->IsRunning());
  EXPECT_FALSE(a->IsQuitting());
}

TEST_F(ApplicationTest, DontSaveClosesWithoutSaving) {
  auto* a = MakeApp<LoopApp>();
  int saves = 0;
  auto* doc = new SavingDocument(&saves);
  doc->IDocument(a, false);
  doc->dirty = true;
  answers = {2};
  // Once Close has succeeded the document is no longer touched; the checks read the test's own
  // counter and the application.
  EXPECT_TRUE(doc->Close(false));
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(a->CountDirectors(), 0);
}

TEST_F(ApplicationTest, SaveOptionDecidesWithoutAsking) {
  auto* a = MakeApp<LoopApp>();
  int saves = 0;
  // The same counter serves both rounds: kSaveNo adds nothing and kSaveYes adds one, which gives
  // the total of 1 below.
  for (OSType option : {kSaveNo, kSaveYes}) {
    gSaveOption = option;
    auto* doc = new SavingDocument(&saves);
    doc->IDocument(a, false);
    doc->dirty = true;
    EXPECT_TRUE(doc->Close(true));
  }
  // The option is a global, so it is set back to asking for whatever runs next.
  gSaveOption = kSaveAsk;
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(vlalert::Log().empty());
}

TEST_F(ApplicationTest, UndoItemTextNamesTheTask) {
  // String lists 128 and 130 of a small resource table.
  static const unsigned char list128[] = {0, 4, 1, 'q', 1, 'c', 5, 'U', 'n', 'd', 'o', ' ', 5, 'R', 'e', 'd', 'o', ' '};
  // A list is a two-byte count, high byte first, then strings that each start with their length.
  // Here 0, 2 means two strings: 4 bytes "Move" and 5 bytes "Scale". In list 128 the third and
  // fourth strings are "Undo " and "Redo ", with the trailing space that separates them from the
  // task's name.
  static const unsigned char list130[] = {0, 2, 4, 'M', 'o', 'v', 'e', 5, 'S', 'c', 'a', 'l', 'e'};
  static const vlres::CompiledResource table[] = {
      {FourCC("STR#"), 128, nullptr, list128, sizeof list128},
      {FourCC("STR#"), 130, nullptr, list130, sizeof list130},
  };
  vlres::InstallResourceTable(table, 2);
  auto* a = MakeApp<LoopApp>();
  gMenuManager->AddMenu(2);
  gMenuManager->AddCommandItem(cmdUndo, Str255("Undo"), 2, 0);
  Str255 text;
  a->UpdateAllMenus();
  gMenuManager->GetCommandText(cmdUndo, text);
  // With no task the text is the bare prefix from list 128, which replaces the item's own "Undo";
  // hence the trailing space.
  EXPECT_EQ(text.Std(), "Undo ");
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(cmdUndo));

  std::vector<std::string> log;
  auto* task = new RecordingTask(&log, "t");
  // Index 2 counts from one and picks "Scale" from list 130.
  task->Init(2);
  a->Notify(task);
  a->UpdateAllMenus();
  gMenuManager->GetCommandText(cmdUndo, text);
  EXPECT_EQ(text.Std(), "Undo Scale");
  EXPECT_TRUE(gMenuManager->IsCommandEnabled(cmdUndo));
  // Undoing keeps the task, so the same item now offers to redo it.
  EXPECT_TRUE(a->DispatchCommand(cmdUndo));
  a->UpdateAllMenus();
  gMenuManager->GetCommandText(cmdUndo, text);
  EXPECT_EQ(text.Std(), "Redo Scale");
  a->BecomeInactive();
  a->UpdateAllMenus();
  gMenuManager->GetCommandText(cmdUndo, text);
  EXPECT_EQ(text.Std(), "Undo ");
  a->BecomeActive();
  a->Notify(nullptr);  // the task goes while its log exists
}

}  // namespace

namespace {

TEST_F(ApplicationTest, UntitledDocumentSavesThroughSaveAsAndTakesTheFile) {
  auto* a = MakeApp<LoopApp>();
  auto* doc = new CDocument;
  doc->IDocument(a, true);
  doc->SetName(Str255("Untitled 2"));
  EXPECT_FALSE(doc->HasFile());
  EXPECT_FALSE(doc->DoSave());  // no file: the save-as path, whose dialog nobody answers here
  Str255 name;
  doc->GetName(name);
  EXPECT_EQ(name.Std(), "Untitled 2");
  StandardFileReply reply;
  reply.sfGood = true;
  PStrFromStd("plan.vl", reply.sfFile.name, 63);
  // A reply filled in by hand takes the place of the dialog: the document takes over both the file
  // and its name.
  doc->DoSaveAs(&reply);
  EXPECT_TRUE(doc->HasFile());
  doc->GetName(name);
  EXPECT_EQ(name.Std(), "plan.vl");
  doc->SetFileSpec(nullptr);
  EXPECT_FALSE(doc->HasFile());
  // Save is offered only while the document has changes.
  gMenuManager->AddMenu(3);
  gMenuManager->AddCommandItem(cmdSave, Str255("Save"), 3, 0);
  // The menu update asks the current command target, so the document must be the target before its
  // Save item can be enabled.
  doc->BecomeCommandTarget(true);
  a->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(cmdSave));
  doc->SetChanged(true);
  a->UpdateAllMenus();
  EXPECT_TRUE(gMenuManager->IsCommandEnabled(cmdSave));
  doc->RevertChanged();
  EXPECT_FALSE(doc->IsChanged());
}

// A document that counts its reverts; a revert clears its changes.
class RevertingDocument : public CDocument {
 public:
  int reverts = 0;
  Boolean Revert() override {
    ++reverts;
    SetChanged(false);
    return true;
  }
};

TEST_F(ApplicationTest, RevertToSavedIsOfferedForAChangedDocumentWithAFileAndAsksNothing) {
  auto* a = MakeApp<LoopApp>();
  gMenuManager->AddMenu(3);
  gMenuManager->AddCommandItem(cmdRevert, Str255("Revert to Saved"), 3, 0);
  auto* doc = new RevertingDocument;
  doc->IDocument(a, false);
  doc->BecomeCommandTarget(true);
  FSSpec spec{};
  PStrFromStd("plan.vl", spec.name, 63);
  struct Case {
    bool file, changed, offered;
  };
  // The case that is offered comes last, because its revert clears the changed flag. Dispatching
  // must agree with the menu: the command is refused in the first two cases, so the revert count
  // ends at 1.
  for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    doc->SetFileSpec(c.file ? &spec : nullptr);
    doc->dirty = c.changed;
    a->UpdateAllMenus();
    EXPECT_EQ(gMenuManager->IsCommandEnabled(cmdRevert), c.offered) << c.file << c.changed;
    EXPECT_EQ(a->DispatchCommand(cmdRevert), c.offered) << c.file << c.changed;
  }
  EXPECT_EQ(doc->reverts, 1);
  EXPECT_FALSE(doc->IsChanged());
  EXPECT_TRUE(vlalert::Log().empty());
  // A kind of document that has nothing to read again reverts nothing.
  CDocument plain;
  EXPECT_FALSE(plain.Revert());
}

}  // namespace

namespace {

// The open and save dialogs answered as a user would: the request is kept, the answer given.
class FileDialogTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    std::ofstream(folder / "plan.vl") << "x";
    // An empty answerPath stands for Cancel. Returning true says the request was answered,
    // whichever way. The function holds the fixture's pointer, so TearDown removes it before the
    // fixture goes.
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& r, vlui::StandardDialogAnswer* a) {
      requests.push_back(r);
      a->chosen = !answerPath.empty();
      a->path = answerPath;
      return true;
    });
  }
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    AppFixture::TearDown();
  }
  vltest::TempFolder temp;
  // Initialized from temp, so it must stay declared after it.
  std::filesystem::path folder = temp.Root();
  std::string answerPath;
  std::vector<vlui::StandardDialogRequest> requests;
};

class SavingAsDocument : public CDocument {
 public:
  // Without a file the base class asks for one, and once a file is chosen the save comes back
  // here, now with HasFile true, and is counted. Nothing is written to disk.
  Boolean DoSave() override {
    if (!HasFile()) return CDocument::DoSave();
    ++saves;
    return true;
  }
  int saves = 0;
};

TEST_F(FileDialogTest, OpenAsksForTheApplicationsTypesAndTakesTheChosenFile) {
  auto* a = MakeApp();
  // Only the second type is set here; the first, "TEXT", is already in place, as the request
  // shows.
  a->sfNumTypes = 2;
  a->sfFileTypes[1] = FourCC("3DMF");
  answerPath = (folder / "plan.vl").string();
  SFReply reply;
  EXPECT_TRUE(a->AskFileToOpen(&reply));
  EXPECT_EQ(reply.fName.Std(), "plan.vl");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, "getfile");
  EXPECT_EQ(requests[0].types, (std::vector<OSType>{FourCC("TEXT"), FourCC("3DMF")}));
  answerPath.clear();
  EXPECT_FALSE(a->AskFileToOpen(&reply));
  // The same reply was filled by the successful call before, so a cancel has to clear its good
  // flag.
  EXPECT_FALSE(reply.good);
}

TEST_F(FileDialogTest, SaveAsProposesTheDocumentsNameAndSavesToTheChosenFile) {
  auto* a = MakeApp();
  auto* doc = new SavingAsDocument;
  doc->IDocument(a, false);
  doc->SetName(Str255("Untitled 1"));
  EXPECT_FALSE(doc->DoSave());  // cancelled
  EXPECT_FALSE(doc->HasFile());
  answerPath = (folder / "house.vl").string();
  EXPECT_TRUE(doc->DoSave());
  EXPECT_EQ(doc->saves, 1);
  Str255 name;
  doc->GetName(name);
  EXPECT_EQ(name.Std(), "house.vl");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].kind, "putfile");
  // The cancelled first dialog left the name alone, so the second one proposes it again; the name
  // changes only when a file is chosen.
  EXPECT_EQ(requests[1].defaultName, "Untitled 1");
}

}  // namespace
