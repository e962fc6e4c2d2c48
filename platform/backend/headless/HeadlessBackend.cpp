/*
 * Plays a script of user input and checks to a program in place of a real window system. RunScript
 * loads the script, installs the backend as event source, dialog answerer and clipboard host, runs
 * the application and turns the outcome into a status. The program drives the pace: Refill
 * performs lines until one gives input, while PollFor moves the virtual clock, plays queued mouse
 * steps and takes lines for a program that just polls. The cursor next is shared by these paths,
 * and the queues motion, typing and answers hold what is not yet used up. Finish settles the
 * remaining lines and answers once the application is gone.
 */
#include "HeadlessBackend.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "Alerts.h"
#include "CApplication.h"
#include "ClipboardImages.h"
#include "Commands.h"
#include "Cursors.h"
#include "Dialogs.h"
#include "Golden.h"
#include "Memory.h"
#include "Menus.h"
#include "PString.h"
#include "Screen.h"
#include "Ticks.h"
#include "Windows.h"

namespace vlheadless {

namespace {

// The integer midpoint, v before h as Point has it: top 10, left 20, bottom 30, right 60 gives v
// 20, h 40.
Point Center(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

HeadlessBackend::HeadlessBackend(Script s, std::FILE* logStream) : script(std::move(s)), log(logStream) {}

// Uninstall does nothing when Install never ran, so the destructor can undo the installation on
// whatever path RunScript leaves by.
HeadlessBackend::~HeadlessBackend() { Uninstall(); }

// Keeps what was installed before in the previous members, for Uninstall to put back. A second
// call returns at once: it would otherwise save this backend as its own predecessor.
void HeadlessBackend::Install() {
  if (installed) return;
  vlclock::UseVirtualClock(true);
  vlalert::ClearLog();
  vlui::ResetEvents();
  vlui::ClearCommandLog();
  // The beep count may hold beeps from before this run; the first beep expectation counts from
  // here.
  beepsSeen = vlui::BeepCount();
  // A screen that is already there is used as it is; madeScreen makes Uninstall shut down just a
  // screen made here.
  if (!vlui::ScreenReady()) {
    vlui::InitScreen();
    madeScreen = true;
  }
  vlui::SetInteractive(false);
  // The clock may have run before (another run in the same process): idle time counts from here.
  inputTick = PortTickCount();
  previousSource = vlui::SetEventSource(this);
  previousAnswerer = vlalert::SetAnswerer([this](const vlalert::Record& r) { return Answer(r); });
  previousStandard = vlui::SetStandardDialogAnswerer(
      [this](const vlui::StandardDialogRequest& q, vlui::StandardDialogAnswer* a) { return AnswerStandard(q, a); });
  previousClipboard = vlui::SetClipboardHost(this);
  installed = true;
  // Answers at the top of the script wait for alerts and dialogs the program shows while it starts.
  while (next < script.lines.size() && IsAnswerLine(script.lines[next])) answers.push_back(script.lines[next++]);
}

void HeadlessBackend::Uninstall() {
  if (!installed) return;
  vlui::SetEventSource(previousSource);
  vlalert::SetAnswerer(std::move(previousAnswerer));
  vlui::SetStandardDialogAnswerer(std::move(previousStandard));
  vlui::SetClipboardHost(previousClipboard);
  if (madeScreen) vlui::ShutdownScreen();
  madeScreen = false;
  installed = false;
}

// Gives the program its next input: first the end of an unfinished gesture, then the rest of a
// long text, then script lines until Perform returns true. Checks and other lines without input
// run through in the same call, so an expectation sees the state the program reached after the
// input before it.
void HeadlessBackend::Refill() {
  inputTick = PortTickCount();
  idlePolls = 0;
  // A click or drag the program did not poll to its end ends now.
  if (FinishMotion()) return;
  vlui::SetModifiers(0);  // the keys of the previous line are no longer held
  if (!typing.empty()) {
    PostTyping();
    return;
  }
  // The quit command has already been posted at the end of the script, so a further request for
  // input means that the program is still running.
  if (quitPosted) GiveUp("the program did not quit at the end of the script");
  while (next < script.lines.size()) {
    const ScriptLine& line = script.lines[next++];
    // Stops here so that the program can handle this input before the next line is looked at.
    if (Perform(line)) return;
  }
  quitPosted = true;
  vlui::PostCommand(cmdQuit);
}

// A poll costs one tick of virtual time. A loop that waits for time to pass therefore gets on, and
// one that waits for input that never comes ends in GiveUp.
void HeadlessBackend::PollFor(vlui::PollKind kind) {
  vlclock::Advance(1);
  const UInt32 now = PortTickCount();
  // A clock set back (vlclock::SetTicks) starts the idle time again.
  if (now < inputTick) inputTick = now;
  // The difference is unsigned, which is why inputTick was lowered first: with now at 5 and
  // inputTick at 100 it would wrap to 4294967201 and end the run.
  if (now - inputTick > kIdleLimit) GiveUp("the program waits for input the script does not give");
  // A look at the pointer plays no step and takes no line; a loop that reads the pointer and the
  // button once a round thus gets one step of a drag a round, not two.
  if (kind == vlui::PollKind::kMouse) return;
  // One step a poll, so that a tracking loop sees the points between the ends of a drag. Playing a
  // step counts as input and starts the idle time again.
  if (!motion.empty()) {
    StepMotion();
    inputTick = PortTickCount();
    idlePolls = 0;
    return;
  }
  // Events still queued hold back the next line only for a program that looks at the queue; one
  // that waits for the button (an about box after its menu's mouse-up) is waiting for input.
  if (kind == vlui::PollKind::kEvents && vlui::PendingEventCount() > 0) {
    idlePolls = 0;
    return;
  }
  // A line is taken at the poll that makes kPollGrace idle ones in a row; a motion step, a queued
  // event seen by an event poll or a Refill sets the count back to 0.
  if (++idlePolls >= kPollGrace) {
    idlePolls = 0;
    TakeFromPoll();
  }
}

// Feeds a program that polls in a loop of its own instead of asking for events. The next line is
// looked at before the cursor moves, so a line held back here is still there for Refill.
void HeadlessBackend::TakeFromPoll() {
  if (!typing.empty()) {
    PostTyping();
    return;
  }
  while (next < script.lines.size()) {
    const ScriptLine& line = script.lines[next];
    // Passive lines give no mouse or key input: they are worked through and the loop goes on, up
    // to and including the first input line, or up to a line that must wait for Refill.
    bool passive = IsAnswerLine(line) || line.kind == ScriptLine::kWait || line.kind == ScriptLine::kClipboard ||
                   line.kind == ScriptLine::kCopy || line.kind == ScriptLine::kResize;
    // Expectations and snapshots wait for the next event request, and so does a command: a user
    // chooses one from the menus, which only the event loop offers, so it is not given while the
    // program is busy before that (opening the documents it was started with, for one).
    if (!passive && (!IsInputLine(line) || line.kind == ScriptLine::kCommand)) return;
    ++next;
    // Handled here and not by Perform, since the lines after a wait may still be taken in this
    // same poll; in Refill a wait ends the turn.
    if (line.kind == ScriptLine::kWait) {
      // The script's own time passing is not time the program waits.
      vlclock::Advance(line.ticks);
      inputTick = PortTickCount();
      continue;
    }
    Perform(line);
    if (!passive) {
      inputTick = PortTickCount();
      return;
    }
  }
}

// Sets the button's state and posts the event as well, for programs that poll the button and for
// those that read the queue. PostEvent is given no position, so the pointer is put in place first.
void HeadlessBackend::Press(Point where, UInt16 modifiers) {
  vlui::SetMouse(where);
  vlui::NoteMouseMoved();
  vlui::SetModifiers(modifiers);
  vlui::SetButton(true);
  vlui::PostEvent(mouseDown, 0, modifiers);
}

// Returns true when the program should have a turn before the next line, false when Refill may go
// straight on. A line that fails to find its dialog, item or menu returns false too: the failure
// is counted and the script continues.
bool HeadlessBackend::Perform(const ScriptLine& line) {
  switch (line.kind) {
    case ScriptLine::kAnswerAlert:
    case ScriptLine::kAnswerFile:
    case ScriptLine::kAnswerColor:
    case ScriptLine::kCancel:
      answers.push_back(line);
      return false;
    case ScriptLine::kExpectAlert:
    case ScriptLine::kExpectDialog:
    case ScriptLine::kExpectCommand:
    case ScriptLine::kExpectWindow:
    case ScriptLine::kExpectNoWindow:
    case ScriptLine::kExpectFront:
    case ScriptLine::kExpectItem:
    case ScriptLine::kExpectClipboard:
    case ScriptLine::kExpectBeeps:
    case ScriptLine::kExpectSameFiles:
      Check(line);
      return false;
    // Posts nothing, yet returns true: the program gets a turn with the time gone by before the
    // next line runs.
    case ScriptLine::kWait:
      vlclock::Advance(line.ticks);
      inputTick = PortTickCount();
      return true;
    case ScriptLine::kCommand:
      vlui::PostCommand(line.command);
      return true;
    case ScriptLine::kKey:
      vlui::SetModifiers(line.modifiers);
      vlui::PostEvent(keyDown, PortKeyMessage(line.key), line.modifiers);
      vlui::PostEvent(keyUp, PortKeyMessage(line.key), line.modifiers);
      return true;
    case ScriptLine::kType: {
      // Keys are sent as MacRoman bytes, so an accented letter that takes two bytes in UTF-8 is
      // typed as one key. The cast below keeps bytes above 127 from turning negative.
      std::string mac = Utf8ToMacRoman(line.text);
      for (char c : mac) typing.push_back(static_cast<unsigned char>(c));
      PostTyping();
      return true;
    }
    case ScriptLine::kMove:
      vlui::SetMouse(line.from);
      vlui::NoteMouseMoved();
      return true;
    // The mouse-up is queued right behind the press, so the release step pushed below has postUp
    // false: it lets the button's state go at a later poll without posting a second mouse-up.
    case ScriptLine::kClick:
      Press(line.from, line.modifiers);
      vlui::PostEvent(mouseUp, 0, line.modifiers);
      // A double click: both presses are queued at once, as a program waiting for the second
      // press of a double click looks at the queue.
      if (line.steps == 2) {
        vlui::PostEvent(mouseDown, 0, line.modifiers);
        vlui::PostEvent(mouseUp, 0, line.modifiers);
      }
      motion.push_back(Step{Step::kRelease, line.from, {}, false, line.line});
      return true;
    case ScriptLine::kClickItem:
    case ScriptLine::kChooseItem: {
      vlui::SetModifiers(0);
      DialogPtr dialog = vlui::FrontDialog();
      Rect r;
      if (!dialog || !vlui::DialogItemGlobalRect(dialog, line.item, &r)) {
        Fail(line.line, dialog ? "the front dialog has no item " + std::to_string(line.item) : "no dialog is shown");
        return false;
      }
      Point p = Center(r);
      // A negative part aims a quarter of the height below the top, a positive one a quarter above
      // the bottom; h stays centred. For an item from 100 to 140 these are 110 and 129, and part 0
      // keeps the middle, 120.
      if (line.itemPart != 0) p.v = SInt16(line.itemPart < 0 ? r.top + (r.bottom - r.top) / 4 : r.bottom - 1 - (r.bottom - r.top) / 4);
      if (line.kind == ScriptLine::kChooseItem) {
        // Held on the item while its menu is open, let go on the entry.
        Press(p, 0);
        motion.push_back(Step{Step::kMenuItem, p, line.names[0], true, line.line});
        motion.push_back(Step{Step::kRelease, p, {}, true, line.line});
        return true;
      }
      Press(p, line.modifiers);
      vlui::PostEvent(mouseUp, 0, line.modifiers);
      motion.push_back(Step{Step::kRelease, p, {}, false, line.line});
      return true;
    }
    case ScriptLine::kChooseAt:
      // Held at the point while the menu it opens is open, let go on the entry.
      vlui::SetModifiers(0);
      Press(line.from, 0);
      motion.push_back(Step{Step::kMenuItem, line.from, line.names[0], true, line.line});
      motion.push_back(Step{Step::kRelease, line.from, {}, true, line.line});
      return true;
    case ScriptLine::kDrag: {
      Press(line.from, line.modifiers);
      for (int i = 1; i <= line.steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end point: from 10
        // to 20 in 4 steps gives 12, 15, 17, 20. With 0 steps nothing is divided, and the button
        // is let go where it was pressed.
        Point p{SInt16(line.from.v + (long(line.to.v) - line.from.v) * i / line.steps),
                SInt16(line.from.h + (long(line.to.h) - line.from.h) * i / line.steps)};
        motion.push_back(Step{Step::kMoveTo, p, {}, true, line.line});
      }
      // Here the mouse-up is posted when the release is played, after the moves, so that the
      // program does not find it in the queue while the drag is still going on.
      motion.push_back(Step{Step::kRelease, line.to, {}, true, line.line});
      return true;
    }
    case ScriptLine::kMenu: {
      SInt16 menu = vlui::FindMenuByTitle(line.names[0]);
      Rect title;
      if (!menu || !vlui::MenuTitleRect(menu, &title)) {
        Fail(line.line, "the menu bar has no menu " + Quoted(line.names[0]));
        return false;
      }
      Point p = Center(title);
      Press(p, 0);
      // The first name is the menu's title, the others the entries to pass through. Their places
      // are looked up in StepMotion, since an entry has a rectangle only while its menu is open; p
      // is just a placeholder.
      for (std::size_t i = 1; i < line.names.size(); ++i)
        motion.push_back(Step{Step::kMenuItem, p, line.names[i], true, line.line});
      motion.push_back(Step{Step::kRelease, p, {}, true, line.line});
      return true;
    }
    case ScriptLine::kClipboard:
      clipboard = line.text;
      clipboardHolds = true;
      clipboardItems.clear();
      // The count goes up for copies made by the script, here and in CopyToClipboard, and not for
      // what is stored through SetText or SetContents.
      ++clipboardCount;
      return false;
    case ScriptLine::kCopy:
      CopyToClipboard(line);
      return false;
    case ScriptLine::kResize:
      vlui::ResizeScreen(line.to.h, line.to.v);
      return false;
    case ScriptLine::kSnapshot: {
      std::string error;
      if (!vlui::WriteScreenPng(line.text, &error)) Fail(line.line, error);
      return false;
    }
    case ScriptLine::kCompare:
      Compare(line);
      return false;
    case ScriptLine::kCut:
      CutFile(line);
      return false;
  }
  return false;
}

// Shortens a file to a given length, or to the end of the first place where a given text stands.
// The path is used as written, not taken from the script's folder as in CopyToClipboard.
void HeadlessBackend::CutFile(const ScriptLine& line) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(line.text, error);
  if (error) return Fail(line.line, "there is no file " + line.text + " to cut");
  std::uintmax_t kept = 0;
  if (!line.names.empty()) {
    std::string bytes, problem;
    if (!ReadWholeFile(line.text, &bytes, &problem)) return Fail(line.line, problem);
    const std::size_t at = bytes.find(line.names[0]);
    if (at == std::string::npos) return Fail(line.line, line.text + " does not hold " + Quoted(line.names[0]));
    // The text itself is kept: three bytes found at offset 10 leave a file of 13 bytes.
    kept = at + line.names[0].size();
  } else {
    const std::uintmax_t count = line.command >= 0 ? std::uintmax_t(line.command) : std::uintmax_t(-line.command);
    // Without this test resize_file would lengthen a file that is too short, filling it with
    // zeros.
    if (count > size) return Fail(line.line, line.text + " holds only " + std::to_string(size) + " bytes");
    // A count of 0 or more is the length to keep, a negative one the bytes to drop from the end:
    // of 100 bytes, 30 keeps 30 and -30 keeps 70.
    kept = line.command >= 0 ? count : size - count;
  }
  std::filesystem::resize_file(line.text, kept, error);
  if (error) Fail(line.line, line.text + " could not be cut: " + error.message());
}

void HeadlessBackend::StepMotion() {
  if (motion.empty()) return;
  // Copied, because pop_front destroys the queued step.
  Step step = motion.front();
  motion.pop_front();
  switch (step.kind) {
    case Step::kMoveTo:
      vlui::SetMouse(step.to);
      vlui::NoteMouseMoved();
      break;
    case Step::kMenuItem: {
      Rect r;
      if (vlui::OpenMenuItemRect(step.item, nullptr, nullptr, &r)) {
        vlui::SetMouse(Center(r));
      } else {
        Fail(step.line, "no open menu has the item " + Quoted(step.item));
        // The rest of this choice is dropped, and the button is let go off the screen: let go on
        // its title, the menu would stay open for the keys.
        while (!motion.empty() && motion.front().kind == Step::kMenuItem) motion.pop_front();
        vlui::SetMouse(Point{-1, -1});
      }
      break;
    }
    case Step::kRelease:
      vlui::SetButton(false);
      // The modifiers of the press are still set here, as Refill clears them only after
      // FinishMotion.
      if (step.postUp) vlui::PostEvent(mouseUp, 0, vlui::CurrentModifiers());
      break;
  }
}

// Plays what is left of a gesture at once. The result tells Refill whether a mouse-up was posted,
// which the program must handle first; after a plain click, whose mouse-up was queued with the
// press, it is false and Refill goes on.
bool HeadlessBackend::FinishMotion() {
  bool posted = false;
  while (!motion.empty()) {
    // Looked at before StepMotion, which takes the step off the queue.
    if (motion.front().kind == Step::kRelease && motion.front().postUp) posted = true;
    StepMotion();
  }
  return posted;
}

void HeadlessBackend::PostTyping() {
  // In batches, so that a long text never fills the event queue.
  for (int i = 0; i < 64 && !typing.empty(); ++i) {
    unsigned char c = typing.front();
    typing.pop_front();
    vlui::PostEvent(keyDown, PortKeyMessage(c), 0);
    vlui::PostEvent(keyUp, PortKeyMessage(c), 0);
  }
}

bool HeadlessBackend::GetText(std::string* utf8) {
  // Tells a clipboard without text from one that holds an empty text; in the first case the
  // caller's string is left alone.
  if (!clipboardHolds) return false;
  *utf8 = clipboard;
  return true;
}

void HeadlessBackend::SetText(const std::string& utf8) {
  clipboard = utf8;
  clipboardHolds = true;
  clipboardItems.clear();
}

std::vector<std::string> HeadlessBackend::DataTypes() { return vlui::TypesOf(clipboardItems); }

bool HeadlessBackend::GetData(const std::string& type, std::vector<unsigned char>* bytes) {
  const vlui::ClipboardItem* item = vlui::ItemOfType(clipboardItems, type);
  if (item) *bytes = item->bytes;
  return item != nullptr;
}

// A null utf8 means that there is no text. Text and data items can stand side by side here,
// whereas SetText drops the items.
void HeadlessBackend::SetContents(const std::string* utf8, const std::vector<vlui::ClipboardItem>& items) {
  clipboardHolds = utf8 != nullptr;
  clipboard = utf8 ? *utf8 : std::string();
  clipboardItems = items;
}

void HeadlessBackend::CopyToClipboard(const ScriptLine& line) {
  namespace fs = std::filesystem;
  // Relative to the script's folder; an absolute path in the line replaces that folder.
  const fs::path path = fs::path(script.name).parent_path() / line.text;
  std::error_code ignored;
  if (!fs::is_regular_file(path, ignored)) return Fail(line.line, "there is no file " + path.string());
  std::string bytes, error;
  if (!ReadWholeFile(path.string(), &bytes, &error)) return Fail(line.line, error);
  // The file has been read in full by now, so a failure above leaves the old contents in place.
  clipboard.clear();
  clipboardHolds = false;
  clipboardItems = {vlui::ClipboardItem{line.names[0], {bytes.begin(), bytes.end()}}};
  ++clipboardCount;
}

// Ends the whole run, unlike Fail, which counts and lets the script go on. The log is flushed
// before control leaves.
void HeadlessBackend::GiveUp(const char* why) {
  std::fprintf(log, "%s: %s\n", script.name.c_str(), why);
  std::fflush(log);
  PortExitToShell(kStatusNoQuit);
}

// Uses up the first waiting answer for this alert's id and passes over the others: with answers
// for 200 and 128 waiting, alert 128 takes the second and 200 stays. Without a match, or for a
// record that is no alert, the answer is item 1.
int HeadlessBackend::Answer(const vlalert::Record& record) {
  if (record.kind != "alert") return 1;
  for (auto it = answers.begin(); it != answers.end(); ++it) {
    if (it->kind != ScriptLine::kAnswerAlert || it->alertId != record.id) continue;
    // Read before the erase, which invalidates the iterator.
    int item = it->item;
    answers.erase(it);
    return item;
  }
  return 1;
}

// The first waiting answer that fits is used up, and a cancel fits whatever is asked: with a
// cancel ahead of a file answer, the first dialog is cancelled and the next one of that file kind
// gets the path. With none that fits, the result is false and the answer stays untouched.
bool HeadlessBackend::AnswerStandard(const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* answer) {
  for (auto it = answers.begin(); it != answers.end(); ++it) {
    bool cancel = it->kind == ScriptLine::kCancel;
    bool file = it->kind == ScriptLine::kAnswerFile && it->fileKind == request.kind;
    bool color = it->kind == ScriptLine::kAnswerColor && request.kind == "color";
    if (!cancel && !file && !color) continue;
    *answer = vlui::StandardDialogAnswer{};
    answer->chosen = !cancel;
    if (file) answer->path = it->text;
    if (color) answer->color = it->color;
    answers.erase(it);
    return true;
  }
  return false;
}

// Finds the picture that a compare line names; a word other than the four tested here means the
// window titled names[1]. On failure the reason is already logged, so Compare simply returns.
bool HeadlessBackend::ComparedPicture(const ScriptLine& line, vlui::Picture* picture) {
  const std::string& what = line.names[0];
  auto fail = [&](const std::string& message) {
    Fail(line.line, message);
    return false;
  };
  if (what == "screen") {
    *picture = vlui::ScreenPicture();
  } else if (what == "dialog") {
    DialogPtr dialog = vlui::FrontDialog();
    if (!dialog) return fail("no dialog is shown");
    *picture = vlui::WindowPicture(PortGetDialogWindow(dialog));
  } else if (what == "clipboard") {
    vlui::ClipboardItem item{line.names[1], {}};
    if (!GetData(item.type, &item.bytes)) return fail("the clipboard holds no " + item.type);
    if (!vlui::ClipboardImagePicture(item, picture))
      return fail("the clipboard's " + item.type + " is no picture that can be read");
  } else if (what == "scrap") {
    Handle pict = PortAllocHandle(0);
    SInt32 offset = 0;
    // Errors come as negative lengths, a failed allocation included, so the single test for 0 or
    // less below covers no memory, no picture and an empty one.
    const SInt32 length = pict ? PortGetScrap(pict, FourCC("PICT"), &offset) : SInt32(memFullErr);
    std::vector<unsigned char> bytes;
    // Copied out before the handle is freed; the handle is dereferenced only now, as its block may
    // have moved while it was filled.
    if (length > 0) bytes.assign(reinterpret_cast<unsigned char*>(*pict), reinterpret_cast<unsigned char*>(*pict) + length);
    if (pict) PortFreeHandle(pict);
    if (length <= 0) return fail("the program's clipboard holds no picture");
    if (!vlui::PictureOfScrapPicture(bytes, picture))
      return fail("the program's clipboard holds a picture that cannot be shown");
  } else {
    WindowPtr window = vlui::FindWindowByTitle(line.names[1]);
    if (!window) return fail("no window " + Quoted(line.names[1]) + " is shown");
    *picture = vlui::WindowPicture(window);
  }
  return true;
}

void HeadlessBackend::Compare(const ScriptLine& line) {
  vlui::Picture picture;
  if (!ComparedPicture(line, &picture)) return;
  // Goldens are kept beside the script; what a failure leaves goes to the working folder.
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(script.name).parent_path() / line.text;
  const char* output = std::getenv("VELMORA_GOLDEN_OUTPUT");
  std::error_code ignored;
  const vlui::GoldenOutcome outcome =
      vlui::CompareWithGolden(picture, golden.lexically_normal().string(),
                              output && *output ? output : fs::current_path(ignored).string(), line.tolerance);
  if (!outcome.matched) Fail(line.line, outcome.message);
}

// Logs in the form script:line: message and flushes at once, so that the message is kept if the
// program crashes later. One failure is enough for Finish to return kStatusExpectFailed.
void HeadlessBackend::Fail(int line, const std::string& message) {
  ++failures;
  std::fprintf(log, "%s:%d: %s\n", script.name.c_str(), line, message.c_str());
  std::fflush(log);
}

void HeadlessBackend::Check(const ScriptLine& line) {
  switch (line.kind) {
    case ScriptLine::kExpectAlert:
    case ScriptLine::kExpectDialog: {
      const char* kind = line.kind == ScriptLine::kExpectAlert ? "alert" : "dialog";
      // Alerts and dialogs share one cursor, and records of the other kind are passed over for
      // good: after dialog 5 and alert 9, expecting alert 9 succeeds, but expecting dialog 5 after
      // that finds nothing further.
      const auto& records = vlalert::Log();
      while (logCursor < records.size() && records[logCursor].kind != kind) ++logCursor;
      if (logCursor < records.size() && records[logCursor].id == line.alertId) {
        ++logCursor;
        return;
      }
      if (logCursor < records.size()) {
        Fail(line.line, std::string("expected ") + kind + " " + std::to_string(line.alertId) + ", but the next " + kind +
                            " was " + std::to_string(records[logCursor].id));
        // Moves past the wrong record too, so one unexpected alert fails one line and the next
        // expectation meets the next record.
        ++logCursor;
      } else {
        Fail(line.line, std::string("expected ") + kind + " " + std::to_string(line.alertId) + ", but no further " +
                            kind + " was shown");
      }
      return;
    }
    case ScriptLine::kExpectCommand: {
      const std::vector<long>& commands = vlui::CommandLog();
      // Other commands in between are skipped, but order counts: with 1, 2, 3 logged, expecting 3
      // and then 2 fails at 2. A failed search leaves the cursor where it was.
      for (std::size_t i = commandCursor; i < commands.size(); ++i) {
        if (commands[i] != line.command) continue;
        commandCursor = i + 1;
        return;
      }
      Fail(line.line, "expected command " + std::to_string(line.command) + ", but it was not given");
      return;
    }
    case ScriptLine::kExpectWindow:
      if (!vlui::FindWindowByTitle(line.text)) Fail(line.line, "expected a window " + Quoted(line.text) + ", but none is shown");
      return;
    case ScriptLine::kExpectNoWindow:
      if (vlui::FindWindowByTitle(line.text)) Fail(line.line, "expected no window " + Quoted(line.text) + ", but one is shown");
      return;
    case ScriptLine::kExpectFront: {
      WindowPtr front = PortFrontNonFloatingWindow();
      std::string title = front ? vlui::WindowTitleUtf8(front) : std::string();
      if (!front || title != line.text)
        Fail(line.line, "expected the front window " + Quoted(line.text) + ", but it is " +
                            (front ? Quoted(title) : std::string("none")));
      return;
    }
    case ScriptLine::kExpectItem: {
      DialogPtr dialog = vlui::FrontDialog();
      std::string text = dialog ? vlui::DialogItemTextUtf8(dialog, line.item) : std::string();
      if (!dialog)
        Fail(line.line, "expected item " + std::to_string(line.item) + " " + Quoted(line.text) + ", but no dialog is shown");
      else if (text != line.text)
        Fail(line.line, "expected item " + std::to_string(line.item) + " " + Quoted(line.text) + ", but it holds " +
                            Quoted(text));
      return;
    }
    case ScriptLine::kExpectSameFiles: {
      // The lines of both files, but for the one the line leaves out (0: none).
      auto lines = [&line](const std::string& path, bool* read) {
        // Binary, so that a carriage return stays in its line and counts as a difference. A
        // newline missing at the very end does not count, since getline yields the same lines.
        std::ifstream in(path, std::ios::binary);
        *read = bool(in);
        std::vector<std::string> kept;
        std::string text;
        for (int number = 1; std::getline(in, text); ++number)
          if (number != line.steps) kept.push_back(text);
        return kept;
      };
      bool read1 = false, read2 = false;
      const std::vector<std::string> first = lines(line.names[0], &read1), second = lines(line.names[1], &read2);
      if (!read1 || !read2)
        Fail(line.line, "expected the files " + line.names[0] + " and " + line.names[1] + ", but one cannot be read");
      else if (first != second)
        Fail(line.line, "expected " + line.names[0] + " and " + line.names[1] + " to hold the same lines");
      return;
    }
    case ScriptLine::kExpectBeeps: {
      const long count = vlui::BeepCount() - beepsSeen;
      // Set whether or not the count fits, so the next expectation counts just the beeps after
      // this one.
      beepsSeen = vlui::BeepCount();
      if (count != line.command)
        Fail(line.line, "expected " + std::to_string(line.command) + " beeps, but there were " + std::to_string(count));
      return;
    }
    case ScriptLine::kExpectClipboard: {
      std::string text = vlui::ScrapTextUtf8();
      if (text != line.text) Fail(line.line, "expected the clipboard " + Quoted(line.text) + ", but it holds " + Quoted(text));
      return;
    }
    default:
      return;
  }
}

// The remaining lines come first, since they can still add failures and answers. Answers nobody
// asked for are warnings and leave the status as it is.
int HeadlessBackend::Finish() {
  RunRestAfterQuit();
  for (const ScriptLine& a : answers) {
    std::string what = a.kind == ScriptLine::kAnswerAlert  ? "alert " + std::to_string(a.alertId)
                        : a.kind == ScriptLine::kAnswerFile ? "no " + a.fileKind + " dialog"
                        : a.kind == ScriptLine::kAnswerColor ? "no colour dialog"
                                                             : "no file or colour dialog";
    if (a.kind == ScriptLine::kAnswerAlert)
      std::fprintf(log, "%s:%d: warning: %s was never shown to take this answer\n", script.name.c_str(), a.line,
                   what.c_str());
    else
      std::fprintf(log, "%s:%d: warning: %s was shown to take this answer\n", script.name.c_str(), a.line, what.c_str());
  }
  answers.clear();
  std::fflush(log);
  return failures > 0 ? kStatusExpectFailed : kStatusOk;
}

// A program that quit by itself (a quit command, a fatal error) leaves the lines after it: those
// that look at what the run left (alerts and dialogs shown, commands given, beeps, files, the
// clipboard) are checked now, the answers kept for the warnings; any other line never runs, and
// the run fails, so that no expectation passes unchecked.
void HeadlessBackend::RunRestAfterQuit() {
  while (next < script.lines.size()) {
    const ScriptLine& line = script.lines[next++];
    if (IsAnswerLine(line)) {
      answers.push_back(line);
    } else if (LooksAtWhatTheRunLeft(line)) {
      Check(line);
    } else {
      // The cursor is already past this line: for the fourth of 10 lines it stands at 4, and the
      // message names 6 lines after it.
      Fail(line.line, "the program quit before this line: it and the " + std::to_string(script.lines.size() - next) +
                          " line(s) after it never ran");
      next = script.lines.size();
    }
  }
}

int RunScript(const std::string& scriptPath, const std::function<CApplication*()>& makeApp, std::FILE* log) {
  Script script;
  std::string error;
  if (!LoadScript(scriptPath, &script, &error)) {
    std::fprintf(log, "%s\n", error.c_str());
    return kStatusBadScript;
  }
  HeadlessBackend backend(std::move(script), log);
  backend.Install();
  int status = kStatusOk;
  // Declared after the backend, so an early return or an exception that passes through destroys
  // the application while the backend is still installed.
  std::unique_ptr<CApplication> app;
  try {
    app.reset(makeApp());
    if (!app) {
      std::fprintf(log, "%s: the application could not be made\n", scriptPath.c_str());
      return kStatusStartFailed;
    }
    app->Run();
  } catch (const vlui::ExitToShellSignal& exit) {
    status = exit.status;
  } catch (const CException& e) {
    std::fprintf(log, "%s: the application failed to start (error %d)\n", scriptPath.c_str(), e.GetError());
    status = kStatusStartFailed;
  } catch (const std::exception& e) {
    std::fprintf(log, "%s: the application failed to start (%s)\n", scriptPath.c_str(), e.what());
    status = kStatusStartFailed;
  }
  // Destroyed before Finish, so that what the application logs as it goes away is there for the
  // remaining checks.
  app.reset();
  int finished = backend.Finish();
  // A status from the run itself outranks failed expectations, which are then found in the log
  // alone.
  return status != kStatusOk ? status : finished;
}

}  // namespace vlheadless
