// The headless backend: runs the program on the virtual clock and the virtual screen in memory,
// with its input taken from a script (HeadlessScript.h, README.md). Script lines become events
// when the program asks for its next event; a click or drag goes on while the program polls the
// button (one step a poll); answers wait until their alert or dialog is shown; expectations are
// checked when they are reached. When the script runs out the backend posts the quit command; a
// program that then goes on asking for input, or that goes on polling for ten virtual minutes
// without being given input, is ended with kStatusNoQuit.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "Events.h"
#include "HeadlessScript.h"
#include "Scrap.h"
#include "StandardFile.h"

class CApplication;

namespace vlheadless {

// Exit statuses of a headless run.
enum : int {
  kStatusOk = 0,
  kStatusExpectFailed = 1,
  kStatusBadScript = 2,
  kStatusNoQuit = 3,
  kStatusStartFailed = 4,
};

// Virtual time a program may go on polling (button, pending events) without being given input
// before the backend decides it waits for input that will never come: ten minutes. Each poll lets
// one tick pass, so a program that does nothing but poll is ended after as many polls, while a
// long task that looks for a stop only now and then (the progress dialog looks by the wall
// clock, a few times a second) runs to its end.
constexpr UInt32 kIdleLimit = 60U * 60U * 10U;
// Polls without input after which a polling program (waiting for a click, a double click or a
// key while it works) is given the script's next input line.
constexpr long kPollGrace = 10;

class HeadlessBackend : public vlui::EventSource, public vlui::ClipboardHost {
 public:
  // Messages (failed expectations, warnings) go to log.
  explicit HeadlessBackend(Script script, std::FILE* log = stderr);
  ~HeadlessBackend() override;

  // Virtual clock, the virtual screen (when none is made), empty alert log, command log and
  // event queue, this backend as event source, answerer and clipboard.
  void Install();
  // Puts the previous source, answerers and clipboard back; frees the screen it made.
  void Uninstall();

  void Refill() override;
  void PollFor(vlui::PollKind kind) override;

  // The system clipboard: text, or data of other types (a copy line's file, or what the program
  // put there).
  bool GetText(std::string* utf8) override;
  void SetText(const std::string& utf8) override;
  UInt32 ChangeCount() override { return clipboardCount; }
  std::vector<std::string> DataTypes() override;
  bool GetData(const std::string& type, std::vector<unsigned char>* bytes) override;
  void SetContents(const std::string* utf8, const std::vector<vlui::ClipboardItem>& items) override;

  // After the run: checks the expectations left after a program that quit by itself and fails
  // the run when any other line was left; warns about answers no alert or dialog took; the status
  // of the run so far.
  int Finish();
  int FailedExpectations() const { return failures; }
  Boolean QuitPosted() const { return quitPosted; }

 private:
  struct PendingAnswer {
    ScriptLine line;
  };
  // One step of a click, drag or menu choice in progress.
  struct Step {
    enum Kind { kMoveTo, kMenuItem, kRelease };
    Kind kind;
    Point to;
    std::string item;  // kMenuItem
    bool postUp = true;  // kRelease
    int line = 0;
  };

  int Answer(const vlalert::Record& record);
  bool AnswerStandard(const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* answer);
  // Carries out one line; true when it gave the program input (events) to handle.
  bool Perform(const ScriptLine& line);
  void Check(const ScriptLine& line);
  void RunRestAfterQuit();
  // A compare line: the screen, a window, the front dialog, a picture of the system clipboard or
  // the scrap's picture against its golden image.
  void Compare(const ScriptLine& line);
  // The picture a compare line names; false, the run failed, when there is none.
  bool ComparedPicture(const ScriptLine& line, vlui::Picture* picture);
  // A copy line: the file's bytes (beside the script) become the system clipboard's only data.
  void CopyToClipboard(const ScriptLine& line);
  // A cut line: the file (in the working folder) made shorter, as a copy or a disk that stopped
  // would leave it.
  void CutFile(const ScriptLine& line);
  void Fail(int line, const std::string& message);
  void Press(Point where, UInt16 modifiers);
  void StepMotion();
  // Finishes a motion in progress at once; true when it posted a mouse-up.
  bool FinishMotion();
  // A poll may take the script's next input line (and the answer and wait lines before it).
  void TakeFromPoll();
  void PostTyping();
  [[noreturn]] void GiveUp(const char* why);

  Script script;
  std::FILE* log;
  std::size_t next = 0;
  std::size_t logCursor = 0;     // alerts and dialogs checked by expect lines
  std::size_t commandCursor = 0; // commands checked by expect lines
  std::vector<ScriptLine> answers;
  std::deque<Step> motion;
  std::deque<unsigned char> typing;  // characters of a type line still to post
  int failures = 0;
  Boolean quitPosted = false;
  UInt32 inputTick = 0;  // the virtual time input was last given
  long idlePolls = 0;
  Boolean installed = false;
  bool madeScreen = false;
  std::string clipboard;
  long beepsSeen = 0;  // the beep count at the last expect beeps (or the start)
  bool clipboardHolds = false;
  std::vector<vlui::ClipboardItem> clipboardItems;
  UInt32 clipboardCount = 1;
  vlui::EventSource* previousSource = nullptr;
  vlalert::Answerer previousAnswerer;
  vlui::StandardDialogAnswerer previousStandard;
  vlui::ClipboardHost* previousClipboard = nullptr;
};

// Runs a program on a script: loads the script (kStatusBadScript when it cannot), installs the
// backend, makes and initialises the application with makeApp (kStatusStartFailed when that
// fails), runs it, deletes it and answers the status.
int RunScript(const std::string& scriptPath, const std::function<CApplication*()>& makeApp,
              std::FILE* log = stderr);

}  // namespace vlheadless
