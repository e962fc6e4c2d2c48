// The headless backend: parsing scripts and running programs on them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "AlertSink.h"
#include "Alerts.h"
#include "CApplication.h"
#include "Events.h"
#include "Resources.h"
#include "TempFolder.h"
#include "headless/HeadlessBackend.h"

namespace {

using vlheadless::ScriptLine;

// A script of nine source lines in which a comment, an empty line, leading blanks and a "\r\n"
// ending must all be taken in stride.
TEST(HeadlessScriptTest, LinesOfEveryKind) {
  vlheadless::Script script;
  std::string error;
  ASSERT_TRUE(vlheadless::ParseScript("# a comment\n\n  command 2001\r\nkey z cmd shift\nkey return option\n"
                                      "answer alert 4003 2\nexpect alert -5\nwait 30\nkey \xC3\xA9\n",
                                      "s", &script, &error))
      << error;
  // Nine source lines give seven entries: the comment and the empty line leave none.
  ASSERT_EQ(script.lines.size(), 7u);
  EXPECT_EQ(script.lines[0].kind, ScriptLine::kCommand);
  EXPECT_EQ(script.lines[0].command, 2001);
  EXPECT_EQ(script.lines[0].line, 3);
  EXPECT_EQ(script.lines[1].key, 'z');
  EXPECT_EQ(script.lines[1].modifiers, cmdKey | shiftKey);
  // A key can be given by name: "return" stands for the character code 13.
  EXPECT_EQ(script.lines[2].key, 13);
  EXPECT_EQ(script.lines[2].modifiers, optionKey);
  EXPECT_EQ(script.lines[3].alertId, 4003);
  EXPECT_EQ(script.lines[3].item, 2);
  EXPECT_EQ(script.lines[4].alertId, -5);
  EXPECT_EQ(script.lines[5].ticks, 30u);
  // The two UTF-8 bytes C3 A9 become one Mac Roman byte. The key must be held without a sign: a
  // signed char would give -114 and not equal 0x8E.
  EXPECT_EQ(script.lines[6].key, 0x8E);  // é in Mac Roman
}

// The part of an item is kept as a sign: "top" is -1, "bottom" is 1 and no word is 0. Modifiers
// may follow the part.
TEST(HeadlessScriptTest, ItemLinesNameTheItemAndWhereOrWhatToChoose) {
  vlheadless::Script script;
  std::string error;
  ASSERT_TRUE(vlheadless::ParseScript("click item 9 top\nclick item 9 bottom shift\nclick item 2\n"
                                      "choose item 3 \"Roof Tiles\"\n",
                                      "s", &script, &error))
      << error;
  ASSERT_EQ(script.lines.size(), 4u);
  EXPECT_EQ(script.lines[0].itemPart, -1);
  EXPECT_EQ(script.lines[1].itemPart, 1);
  EXPECT_EQ(script.lines[1].modifiers, shiftKey);
  EXPECT_EQ(script.lines[2].itemPart, 0);
  EXPECT_EQ(script.lines[3].kind, ScriptLine::kChooseItem);
  EXPECT_EQ(script.lines[3].item, 3);
  // The quotes are taken off and the blank inside them stays, so the two words remain one name.
  EXPECT_EQ(script.lines[3].names, std::vector<std::string>{"Roof Tiles"});
}

// Each bad line is parsed behind a good one, so that "s:2:" shows the line being counted and not
// just a constant. Messages are compared whole: new wording in the parser needs the same change in
// this table.
TEST(HeadlessScriptTest, BadLinesAreReportedWithTheirLineNumber) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Number cases sit just past a limit where they can: item 0 below 1, channel 256 above 255,
  // 100.5% above 100%. The part of "click item" is optional, so a word that is neither "top" nor
  // "bottom" is read as a modifier, which is why "middle" is reported as one.
  const Case cases[] = {
      {"jump 3", "s:2: unknown action: jump"},
      {"command", "s:2: expected: command N"},
      {"command 12x", "s:2: the command is not a 32-bit number: 12x"},
      {"command 99999999999", "s:2: the command is not a 32-bit number: 99999999999"},
      {"key", "s:2: expected: key C [cmd] [shift] [option]"},
      {"key ab", "s:2: not one character or key name: ab"},
      {"key a control", "s:2: unknown modifier: control"},
      {"answer alert 5", "s:2: expected: answer alert ID N"},
      {"answer alert 5 0", "s:2: the item is not a number from 1 to 255: 0"},
      {"answer alert 70000 1", "s:2: the alert id is not a 16-bit number: 70000"},
      {"expect nothing 5",
       "s:2: expected: expect alert ID, expect dialog ID, expect command N, expect window \"Title\", expect no "
       "window \"Title\", expect front \"Title\", expect item N \"text\", expect clipboard \"text\" or expect "
       "beeps N"},
      {"expect beeps -1", "s:2: the beeps are not a number from 0: -1"},
      {"choose item 3", "s:2: expected: choose item N \"Text\" or choose X Y \"Text\""},
      {"choose item 0 \"none\"", "s:2: the item is not a number from 1 to 32767: 0"},
      {"click item 9 middle", "s:2: unknown modifier: middle"},
      {"wait -1", "s:2: the ticks are not a number from 0 to 2147483647: -1"},
      {"compare window a.png",
       "s:2: expected: compare screen FILE.png, compare window \"Title\" FILE.png, compare dialog FILE.png, compare "
       "clipboard TYPE FILE.png or compare scrap FILE.png, then [channel N] [pixels P%]"},
      {"copy a.png image/png", "s:2: expected: copy FILE as TYPE"},
      {"cut a.vl before \"x\"", "s:2: expected: cut FILE N or cut FILE after \"TEXT\""},
      {"cut a.vl 1k", "s:2: the length is not a number: 1k"},
      {"compare screen a.png channel 256", "s:2: the channel is not a number from 0 to 255: 256"},
      {"compare screen a.png pixels 5", "s:2: the pixels are not a share from 0% to 100%: 5"},
      {"compare dialog a.png pixels 100.5%", "s:2: the pixels are not a share from 0% to 100%: 100.5%"},
  };
  for (const Case& c : cases) {
    vlheadless::Script script;
    std::string error;
    // Script and error are made anew for each case, so an earlier message cannot pass for the
    // present one. The line is printed on failure, since the loop would otherwise not show which
    // case it was.
    EXPECT_FALSE(vlheadless::ParseScript(std::string("wait 1\n") + c.line + "\n", "s", &script, &error)) << c.line;
    EXPECT_EQ(error, c.message);
  }
  std::string error;
  vlheadless::Script script;
  EXPECT_FALSE(vlheadless::LoadScript("/nonexistent/script.vls", &script, &error));
  // A script that cannot be read has no line to blame: the message has the path alone.
  EXPECT_EQ(error, "/nonexistent/script.vls: cannot be read");
}

// The limits of a comparison are optional and may come in either order: here "pixels" stands
// before "channel", the reverse of the usage message.
TEST(HeadlessScriptTest, CompareLinesNameWhatTheyCompareAndHowClosely) {
  vlheadless::Script script;
  std::string error;
  ASSERT_TRUE(
      vlheadless::ParseScript("compare screen a.png\ncompare window \"Plan 2\" b.png pixels 0.5% channel 3\n"
                              "compare dialog golden/c.png\n",
                              "s", &script, &error))
      << error;
  ASSERT_EQ(script.lines.size(), 3u);
  // The first name is what is compared; a window adds its title as the second. The picture file is
  // kept apart, in text.
  EXPECT_EQ(script.lines[0].names, std::vector<std::string>{"screen"});
  EXPECT_EQ(script.lines[0].tolerance.channel, 0);
  // Without limits the comparison is exact: no channel may differ and no share of the pixels may.
  EXPECT_EQ(script.lines[0].tolerance.share, 0.0);
  EXPECT_EQ(script.lines[1].names, (std::vector<std::string>{"window", "Plan 2"}));
  EXPECT_EQ(script.lines[1].text, "b.png");
  EXPECT_EQ(script.lines[1].tolerance.channel, 3);
  // The percentage is stored as a fraction, 0.5% as 0.005. That has no exact binary form, hence
  // the comparison with a small allowance, where the 0.0 above can be compared exactly.
  EXPECT_DOUBLE_EQ(script.lines[1].tolerance.share, 0.005);
  EXPECT_EQ(script.lines[2].text, "golden/c.png");
}

// Comments of the form "# word: values" above the first action set up the run; the same form below
// it has no effect, as "late.vl" shows.
TEST(HeadlessScriptTest, SetUpLinesBeforeTheFirstActionPrepareARun) {
  vlheadless::Script script;
  std::string error;
  ASSERT_TRUE(
      vlheadless::ParseScript("# What it shows.\n# files: a.vl \"b c.vl\"\n\n# make: pic.pict\n# args: gone.vl\n"
                              "# folders: drawings\n# config: velmora/Textures\n"
                              "# exit status: 1\ncommand 2\n# files: late.vl\n",
                              "s", &script, &error))
      << error;
  EXPECT_EQ(script.setup.exitStatus, 1);
  // "files" feeds two lists, the files to make and the arguments, while "make" adds to the first
  // alone: pic.pict is made but not passed.
  EXPECT_EQ(script.setup.make, (std::vector<std::string>{"a.vl", "b c.vl", "pic.pict"}));
  // Arguments keep the order of the script's lines across "files", "args" and "folders". A file
  // given by "args" is passed without being made, so a script can name one that is missing.
  EXPECT_EQ(script.setup.arguments, (std::vector<std::string>{"a.vl", "b c.vl", "gone.vl", "drawings"}));
  EXPECT_EQ(script.setup.folders, std::vector<std::string>{"drawings"});
  EXPECT_EQ(script.setup.config, std::vector<std::string>{"velmora/Textures"});
  EXPECT_EQ(script.lines.size(), 1u);  // after an action they are comments

  // A status above 255, a missing value and a quote left open: a set-up line that is wrong fails
  // the script and is not taken for an ordinary comment.
  for (const char* bad : {"# exit status: 256\n", "# exit status:\n", "# files: \"open\n"}) {
    EXPECT_FALSE(vlheadless::ParseScript(bad, "s", &script, &error)) << bad;
    // Finding the text at position 0 means that the message begins with it. The place is fixed
    // here, the wording is left free.
    EXPECT_EQ(error.rfind("s:1: ", 0), 0u) << error;
  }
}

// An application whose commands show alerts, refuse to quit or wait for the mouse.
class ScriptedApp : public CApplication {
 public:
  // Static because the application is made inside RunScript: a test can set these before the run
  // and read them after it without holding the object.
  static inline std::vector<int> answers;
  static inline std::vector<UInt16> modifiers;
  static inline bool alertAtStart = false;
  // Polls made while starting, as a long task looking for a stop makes them, and the events
  // queued after them.
  static inline int pollsAtStart = 0;
  static inline std::size_t queuedAtStart = 0;
  // Set on the object by the fixture's Run, before the application is initialized.
  bool refuseQuit = false;
  void CreateDocument() override {
    if (alertAtStart) answers.push_back(PortAlert(2099));
    // Looking does not take events off the queue, so what arrives during these polls is still
    // there to be counted on the next line.
    for (int i = 0; i < pollsAtStart; ++i) PortEventAvail(everyEvent, nullptr);
    queuedAtStart = vlui::PendingEventCount();
  }
  void DoCommand(long command) override {
    // The command number doubles as the alert's id: command 2001 shows alert 2001 and notes the
    // answer it got.
    if (command >= 2000 && command < 2100) {
      answers.push_back(PortAlert(SInt16(command)));
      return;
    }
    // Ends on a mouse press and nothing else. A script without a click leaves the program here,
    // and it is up to the backend to end the run.
    if (command == 7100) {
      while (!PortButton()) {
      }
      return;
    }
    // Other commands keep their usual meaning; the tests use 1 to quit.
    CApplication::DoCommand(command);
  }
  // The whole modifier word is stored, so a test also sees a modifier that should not be there.
  void DoKeyDown(char c, UInt8, EventRecord* event) override { modifiers.push_back(event->modifiers); }
  Boolean RequestQuit() override { return refuseQuit ? false : CApplication::RequestQuit(); }
};

class HeadlessRunTest : public ::testing::Test {
 protected:
  // The tests share one process, so the static members must be put back before each. queuedAtStart
  // can be left: CreateDocument writes it anew.
  void SetUp() override {
    vlres::ResetResourceChain();
    ScriptedApp::answers.clear();
    ScriptedApp::modifiers.clear();
    ScriptedApp::alertAtStart = false;
    ScriptedApp::pollsAtStart = 0;
    log = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(log);
    // The alert log outlives a run; without this, alerts of one test would still be in it for the
    // next.
    vlalert::ClearLog();
  }
  // Writes the text as a script file, runs it on a fresh application and returns the status.
  // Messages go to the fixture's log file.
  int Run(const std::string& text, bool refuseQuit = false) {
    // The stream is a temporary: it is closed at the end of this statement, so the text is in the
    // file before RunScript opens it.
    std::ofstream(path) << text;
    return vlheadless::RunScript(path.string(), [&] {
      auto* app = new ScriptedApp;
      app->refuseQuit = refuseQuit;
      app->IApplication(150, 45000, 40000, 20000);
      return app;
    }, log);
  }
  // Reads the messages from the start to the end of the file, which leaves the position at the
  // end: a later Run adds its messages after the older ones. Lines longer than the buffer come in
  // pieces and are joined again.
  std::string Log() {
    std::rewind(log);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, log)) text += buffer;
    return text;
  }
  // Must stay above path: members are initialized in the order of declaration, and path is made
  // from temp.
  vltest::TempFolder temp;
  std::filesystem::path path = temp.Path("script.vls");
  std::FILE* log = nullptr;
};

TEST_F(HeadlessRunTest, AnswersGoToTheirAlertsAndExpectationsFollowTheLog) {
  EXPECT_EQ(Run("answer alert 2002 3\nanswer alert 2001 2\ncommand 2001\ncommand 2001\ncommand 2002\n"
                "expect alert 2001\nexpect alert 2001\nexpect alert 2002\n"),
            vlheadless::kStatusOk)
      << Log();
  // An answer waits for its own alert, whatever the order of the answers: the first 2001 takes 2,
  // the second finds none left and gets 1, and 2002 takes 3 although its answer came first in the
  // script.
  EXPECT_EQ(ScriptedApp::answers, (std::vector<int>{2, 1, 3}));
  // An empty log also shows that no answer was left over, which would have given a warning.
  EXPECT_EQ(Log(), "");
}

TEST_F(HeadlessRunTest, AnswersAtTheTopReachAlertsShownWhileStarting) {
  ScriptedApp::alertAtStart = true;  // the first pass makes a new document, which shows 2099
  EXPECT_EQ(Run("answer alert 2099 2\nexpect alert 2099\n"), vlheadless::kStatusOk) << Log();
  EXPECT_EQ(ScriptedApp::answers, (std::vector<int>{2}));
}

TEST_F(HeadlessRunTest, ACommandWaitsForTheProgramToAskForAnEventAndAKeyDoesNot) {
  // Busy while starting (opening its documents), the program polls: a command is not given then,
  // as a user cannot choose one from the menus before the event loop runs, while a key is (the
  // stop a long task looks for).
  ScriptedApp::pollsAtStart = 40;
  EXPECT_EQ(Run("command 2001\nexpect alert 2001\n"), vlheadless::kStatusOk) << Log();
  // Forty polls went by and the command was still held back; the run's status shows that it was
  // given later.
  EXPECT_EQ(ScriptedApp::queuedAtStart, 0u);
  EXPECT_EQ(Run("key a\nexpect beeps 0\n"), vlheadless::kStatusOk) << Log();
  EXPECT_EQ(ScriptedApp::queuedAtStart, 2u);  // its key-down and key-up
}

TEST_F(HeadlessRunTest, FailedExpectationsAreReportedAndFailTheRun) {
  EXPECT_EQ(Run("command 2001\nexpect alert 2002\nexpect alert 2001\nanswer alert 2050 1\n"),
            vlheadless::kStatusExpectFailed);
  std::string text = Log();
  EXPECT_NE(text.find(":2: expected alert 2002, but the next alert was 2001"), std::string::npos) << text;
  EXPECT_NE(text.find(":3: expected alert 2001, but no further alert was shown"), std::string::npos) << text;
  EXPECT_NE(text.find(":4: warning: alert 2050 was never shown"), std::string::npos) << text;
}

TEST_F(HeadlessRunTest, ComparisonsThatCannotHoldFailTheRunAndLeaveTheActualPicture) {
  // Sends the pictures of failed comparisons into the test's own folder, where the last check
  // looks for them.
  temp.PointVariable("VELMORA_GOLDEN_OUTPUT", "output");
  EXPECT_EQ(Run("compare dialog d.png\ncompare window \"Plan\" w.png\ncompare screen golden/none.png\n"),
            vlheadless::kStatusExpectFailed);
  const std::string text = Log();
  EXPECT_NE(text.find(":1: no dialog is shown"), std::string::npos) << text;
  EXPECT_NE(text.find(":2: no window \"Plan\" is shown"), std::string::npos) << text;
  // The golden is looked for beside the script; the picture the screen showed is kept.
  EXPECT_NE(text.find(":3: " + temp.Path("golden/none.png")), std::string::npos) << text;
  EXPECT_NE(text.find("VELMORA_RECORD_GOLDENS=1 records it"), std::string::npos) << text;
  // The kept picture is named after the golden without its folder: golden/none.png gives
  // none.actual.png.
  EXPECT_TRUE(std::filesystem::exists(temp.Path("output/none.actual.png")));
}

TEST_F(HeadlessRunTest, KeysCarryTheirModifiersOnlyForTheirOwnLine) {
  EXPECT_EQ(Run("key a shift option\nkey b\n"), vlheadless::kStatusOk);
  // Each key line gives a key-down (and a key-up, not seen by DoKeyDown).
  EXPECT_EQ(ScriptedApp::modifiers, (std::vector<UInt16>{shiftKey | optionKey, 0}));
}

TEST_F(HeadlessRunTest, AProgramThatDoesNotQuitIsEnded) {
  // The application refuses the quit that the end of the script asks for; RunScript must still
  // return, with a status of its own.
  EXPECT_EQ(Run("command 2001\n", true), vlheadless::kStatusNoQuit);
  EXPECT_NE(Log().find("the program did not quit at the end of the script"), std::string::npos);
}

TEST_F(HeadlessRunTest, LinesAfterTheProgramQuitByItselfAreCheckedOrFailTheRun) {
  // The expectations after a quit look at what the run left: the alert shown before it holds, the
  // one never shown fails.
  EXPECT_EQ(Run("command 2001\ncommand 1\nexpect alert 2001\n"), vlheadless::kStatusOk) << Log();
  EXPECT_EQ(Run("command 2001\ncommand 1\nexpect alert 2001\nexpect alert 2002\n"),
            vlheadless::kStatusExpectFailed);
  EXPECT_NE(Log().find(":4: expected alert 2002, but no further alert was shown"), std::string::npos) << Log();
  // A line that needs the program never runs, and says so with the lines after it.
  std::rewind(log);
  // After the rewind this run writes from the start of the file, over the older messages. A rest
  // of them may follow, so the check looks for a part of the text.
  EXPECT_EQ(Run("command 1\ncommand 2001\nexpect alert 2001\n"), vlheadless::kStatusExpectFailed);
  EXPECT_NE(Log().find(":2: the program quit before this line: it and the 1 line(s) after it never ran"),
            std::string::npos)
      << Log();
}

TEST_F(HeadlessRunTest, AProgramWaitingForInputThatNeverComesIsEnded) {
  // The script has no click for the loop of command 7100, so the wait could last for ever; the run
  // is ended with the same status as a refused quit.
  EXPECT_EQ(Run("command 7100\n"), vlheadless::kStatusNoQuit);
  EXPECT_NE(Log().find("the program waits for input the script does not give"), std::string::npos);
}

TEST_F(HeadlessRunTest, AnUnreadableScriptDoesNotStartTheProgram) {
  bool made = false;
  int status = vlheadless::RunScript("/nonexistent/x.vls", [&]() -> CApplication* {
    made = true;
    return nullptr;
  }, log);
  EXPECT_EQ(status, vlheadless::kStatusBadScript);
  // The script is read before the application is made, so a bad one has no side effects from
  // starting the program.
  EXPECT_FALSE(made);
  // A good script this time, so that the failure can come from nothing but the null application.
  std::ofstream(path) << "command 1\n";
  EXPECT_EQ(vlheadless::RunScript(path.string(), [] { return static_cast<CApplication*>(nullptr); }, log),
            vlheadless::kStatusStartFailed);
}

}  // namespace
