// The SDL2 backend: a resizable native window that shows the virtual screen, with the mouse,
// the keyboard and text input turned into the program's events, the system clipboard (text; on
// an X display pictures too) offered to the scrap, and the beep made heard (or, without sound,
// seen). The control key is the command key, alt the option key. A press in the window while its
// keys go elsewhere gives them to it, as a window manager does for a window clicked. The tick clock
// follows the wall clock. Files dropped on the window go to a callback the program sets, and so do files that
// other programs ask it to open.
//
// The window shows the screen through its surface, copied by the processor: the backend makes no
// OpenGL context, so the thread's one current context is the scene library's to make.
//
// Implemented in SdlBackend.cpp (the window, events, beep), SdlWaits.cpp (waiting for input) and
// SdlClipboard.cpp (the clipboard); SdlBackendImpl.h holds the state they share.
#pragma once

#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Events.h"
#include "Pictures.h"
#include "Scrap.h"
#include "X11Clipboard.h"
#include "X11SharedImage.h"

class CApplication;

namespace vlsdl {

struct Options {
  // Where the window's frame (its outer edge, title bar included) goes on the desktop:
  // kUndefinedPosition lets the window system choose.
  static constexpr int kUndefinedPosition = INT_MIN;
  int x = kUndefinedPosition;
  int y = kUndefinedPosition;
  // The size of the window's inside (the screen), or with sizeIsFrame of its frame; never
  // less than the screen's minimum (Screen.h).
  int width = 1024;
  int height = 768;
  bool sizeIsFrame = false;
  bool maximized = false;
  bool minimized = false;
  // When set: after this many ticks of running, the first time the program waits for input (so
  // that what it was drawing is complete), the window's pixels, read back from the window's
  // surface, are written to snapshotPath as PNG and the program is asked to quit.
  long snapshotAfterTicks = -1;
  std::string snapshotPath;
  // Called with the paths of the files dropped on the window, in the order dropped.
  std::function<void(const std::vector<std::string>&)> dropFiles;
  // Asked each time the program waits for input (Refill; never while it polls): true when the
  // window is to come to the front (restored and raised), with paths appended that are handed to
  // dropFiles as a drop's.
  std::function<bool(std::vector<std::string>* paths)> openRequests;
  // Asked with openRequests, before the program waits for its next event: the descriptors on which
  // those requests come, which the wait watches, and (when one is being read) the time by which
  // it is to be taken or given up, which ends the wait; *due is left alone when there is none.
  std::function<void(std::vector<int>* descriptors, std::chrono::steady_clock::time_point* due)> openRequestWakes;
};

// Where the window stands: its frame on the desktop (the inner area with the window manager's
// borders around it) and whether it is maximized.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
};

class SdlBackend : public vlui::EventSource, public vlui::ClipboardHost {
 public:
  SdlBackend();
  ~SdlBackend() override;

  // Opens the window and makes the screen at its size; false with *error when SDL cannot, or
  // when SDL has no display and falls back to a video driver that shows nothing ("offscreen",
  // "dummy"): such a driver is taken only when SDL_VIDEODRIVER names it. Where DISPLAY names an X
  // display such a fall-back is SDL's X11 driver failing to start there: it is started again
  // (RestartX11), and when it still fails the error says SDL's reason (ChooseDriver).
  //
  // While the window is open, SIGINT and SIGTERM end the program: the next time it asks for an
  // event or polls the input (in its run loop, an alert, a dialog, the progress dialog, a
  // redraw that looks for the user's stop), PortExitToShell(128 + the signal's number); a wait for
  // input ends for them. A second signal before that ends the process at once, as the signal would
  // without the window.
  bool Open(const Options& options, std::string* error);
  void Close();
  // The open window's placement; false when there is no window.
  bool CurrentPlacement(Placement* placement) const;

  // The program asks for its next event: the input that came, after a wait for some when none
  // has (WaitMs).
  void Refill() override;
  // The program polls the input: what came, without a wait, except where a poll of the button
  // finds none (WaitMs).
  void PollFor(vlui::PollKind kind) override;

  // The system clipboard (SdlClipboard.cpp): on an X display data of every type through a
  // connection of its own (X11Clipboard.h), elsewhere SDL's text alone.
  bool GetText(std::string* utf8) override;
  void SetText(const std::string& utf8) override;
  UInt32 ChangeCount() override;
  std::vector<std::string> DataTypes() override;
  bool GetData(const std::string& type, std::vector<unsigned char>* bytes) override;
  void SetContents(const std::string* utf8, const std::vector<vlui::ClipboardItem>& items) override;

  // Whether the video driver SDL takes shows nothing ("offscreen", "dummy"), named in
  // SDL_VIDEODRIVER or fallen back to where no display is named (Open refuses that one), or SDL
  // has no video at all: such a run is no session of the user's.
  static bool DriverShowsNothing();
  // Whether the display a window would show on answers, judged as Open judges it but without a
  // window: false with the reason Open would give. *name is that display's name as the system
  // names it: DISPLAY for X, WAYLAND_DISPLAY (or "wayland-0") for Wayland, else the driver's name.
  static bool CheckDisplay(std::string* name, std::string* error);

  // Shows what changed on the screen since it was last shown (Screen.h), only those rectangles;
  // nothing when nothing changed. With force the whole screen. The program's input is taken
  // through Present: what it drew is shown each time it looks at its input, before waiting.
  // Where the X server can share memory with the program the screen lives in that memory
  // (X11SharedImage.h) and a present sends no pixels; elsewhere they are copied into SDL's
  // window surface.
  //
  // When VELMORA_PRESENT_LOG names a file when the window opens, each present appends a line to
  // it: "present N" (N counts the presents from 1) and each rectangle shown as "X Y WIDTH HEIGHT".
  void Present(bool force = false);
  // The presents that showed something since the window opened.
  long PresentCount() const;
  // How long the program would wait for its next event now if no input came (WaitMs), in
  // milliseconds: kNoTimeout until input comes.
  int InputWaitNow() const;
  // The waits for input that ended since the window opened, for input or because something came
  // due. When VELMORA_WAKE_LOG names a file when the window opens, each appends a line to it:
  // "wake N input" or "wake N time" (N counts them from 1).
  long WakeCount() const;
  // Whether the screen lives in memory the X server reads, so that a present copies nothing.
  bool SharesScreen() const { return ScreenIsShared(); }
  // Whether the X server may still be reading what the last present showed of that memory: the
  // present does not wait for it; the program waits before it next writes into the screen.
  bool PresentPending() const { return sharedImage.Showing(); }
  // What the window shows (0x00RRGGBB): as the X server has it when the screen is shared with it,
  // else the pixels of SDL's window surface; false with *error when they cannot be read back.
  bool ReadWindow(vlui::Picture* picture, std::string* error) const;

  // The beep while the window is open (PortBeep): a short tone when a sound device can be
  // opened, otherwise a flash of the menu bar.
  void Beep(SInt16 duration);
  // Beeps shown as a flash of the menu bar since the window opened.
  int FlashCount() const;

 private:
  struct Impl;
  Impl* impl;
  UInt32 clipboardCount = 1;
  X11Clipboard x11Clipboard;
  X11SharedImage sharedImage;
  // Puts the screen into pixels shared with the X server, at its size, when it can and it is not
  // there yet; false when the screen keeps pixels of its own, which SDL's surface shows.
  bool ShareScreen();
  // Whether the screen lives in the shared pixels now.
  bool ScreenIsShared() const;
  // Copies the rectangles of the screen into SDL's window surface and shows them; the rectangles
  // shown go into *shown. False when the surface cannot be had (they are shown at the next present).
  bool ShowThroughSurface(const std::vector<Rect>& changed, std::vector<Rect>* shown);
  // The clipboard of the window's display, when SDL shows it on X; answering its requests.
  void OpenClipboard();
  // True when a request or a change came.
  bool PumpClipboard();
  // What asks for the input: the program's poll that only looks (the mouse, the events), its
  // poll of the button, or the program asking for its next event.
  enum class Asker { kLook, kButton, kEvent };
  // Takes the input that came (for a poll of the button or the next event waiting for some first,
  // as WaitMs says), shows what was drawn before and after; true when input came.
  bool Pump(Asker asker);
  // What a wait watches beside the X connections (the pipe a signal writes into; later starts'
  // requests when the program asks for its next event, which takes them) and when those requests
  // are due.
  struct Watched {
    std::vector<int> descriptors;
    std::chrono::steady_clock::time_point requestsDue = std::chrono::steady_clock::time_point::max();
  };
  Watched WatchedFor(Asker asker) const;
  // How long the asker would wait for input now, having shown something (shown) or not.
  int WaitNow(Asker asker, bool shown, const Watched& watched) const;
  // What input waits for the program, waiting up to ms for some (0: only looks; kNoTimeout: until
  // some comes): kWindowInput for events SDL holds or its X connection, kClipboardInput for the
  // clipboard's, XInputWatch::kOtherInput for a signal or the descriptors; 0 for none. Where SDL
  // does not show the window on X, SDL's own wait, at most kOtherDriverWaitMs at a time.
  static constexpr unsigned kWindowInput = 1u << 0, kClipboardInput = 1u << 1;
  unsigned InputWaits(int ms, const std::vector<int>& descriptors);
  // Counts a wait that ended, for input or not.
  void NoteWake(bool input);
  // The mouse held where the button went up moves to where it went since.
  void EndMouseHold();
  // A press in the window while its keys go elsewhere gives them to the window, as a window
  // manager gives the keys to a window clicked.
  void TakeKeysOnPress();
  void DeliverDrops();
  // Takes the openRequests of the options: comes to the front, opens the files.
  void TakeOpenRequests();
  // Queues the tone; false when there is no sound device.
  bool PlayTone();
  // Lets the button go for a release held back until the program had seen its press.
  void ApplyPendingRelease();
  // Gives the window the program's cursor when it changed.
  void ShowCursor();
  // Writes the snapshot the options ask for once its time has come, and asks the program to quit.
  void TakeSnapshotWhenDue();
  // Learns the window manager's borders (they come a little after the window is shown) and
  // puts the frame where and as the options ask.
  void PlaceFrame(const Options& options);
};

// ---- Choosing the video driver (Open) ----
// What Open makes of the video driver SDL took.
enum class DriverChoice {
  kShow,       // a driver that shows the window, or one that shows nothing named in SDL_VIDEODRIVER
  kRetryX11,   // SDL fell back to a driver that shows nothing although DISPLAY names an X display:
               // its X11 driver did not start there, which under load can pass
  kNoDisplay,  // SDL fell back to a driver that shows nothing and no display is named
};
DriverChoice ChooseDriver(const char* driver, bool askedFor, bool displayNamed);
// Whether a run on the driver SDL took shows nothing, and so is no session of the user's
// (DriverShowsNothing): a driver that shows nothing, named in SDL_VIDEODRIVER or fallen back to
// where no display is named; not one fallen back to where a display is named (kRetryX11).
bool RunsUnseen(const char* driver, bool askedFor, bool displayNamed);

// Starting SDL's X11 driver again, by name: at each attempt, once the display answers. Open's
// steps are Xlib's and SDL's; tests give their own.
struct X11Restart {
  std::function<bool()> displayAnswers;
  std::function<bool(std::string* reason)> start;  // false with SDL's reason
  std::function<void(unsigned ms)> wait;
  int attempts = 10;
  unsigned pauseMs = 300;
};
// True once the driver started. Otherwise false with *error naming the display and SDL's own reason,
// and whether the display answered; never that no display can be reached.
bool RestartX11(const X11Restart& restart, const std::string& display, std::string* error);

// ---- Waiting for input ----
// A wait for input ends as soon as some comes (on X: on the window's connection or the clipboard's,
// or a signal; for the next event also later starts' requests) and otherwise when something is due
// that no input brings: a tick the program asked for (vlui::WakeAt: a caret's blink, the end of a
// press's click time, a walk-through's next frame), a request of a later start running out of
// time, the snapshot the options ask for, SDL's late events. With nothing due the program sleeps
// until input comes, however long.
constexpr int kNoTimeout = -1;
// SDL hands out some of its events a while after the input that brings them (a change of focus,
// 200 ms after the window manager's word): it is asked again this long after the program's input.
constexpr unsigned kLateEventsMs = 250;
// A loop that polls the button and draws by itself (an auto-scroll, a scroll arrow held, the walk
// tool of a scene) goes on without input at the display's pace: a poll that shows a picture waits
// for input until this long after the picture before.
constexpr unsigned kFrameMs = 16;
// A poll of the button with the button up, after one that found nothing: a loop that waits for a
// press (or two looks in a row, which must not wait for the next input) waits this long at most.
constexpr int kButtonUpLookMs = 2;
// Where SDL does not show the window on X its own wait watches nothing else: it ends this often to
// look at the rest.
constexpr int kOtherDriverWaitMs = 100;

// What the wait of a poll of the button, or of the program asking for its next event, depends on.
struct WaitCase {
  bool buttonPoll = false;
  // The poll showed a picture, the one before it having been shown sincePictureMs before.
  bool shown = false;
  unsigned sincePictureMs = 0;
  // The poll of the button before this one found nothing come, and nothing came or was drawn since.
  bool quietBefore = false;
  bool buttonHeld = false;
  // Until the earliest thing due; kNoTimeout when nothing is.
  int dueMs = kNoTimeout;
};
// How long to wait for input, in milliseconds (0: not at all; kNoTimeout: until some comes). The
// program asking for its next event waits until something is due. A poll of the button: after a
// picture, until kFrameMs after the picture before; otherwise not at all the first time it finds
// nothing (a look at the button in the middle of the program's work), and after that, with the
// button held, until something is due (a tracking loop with nothing to do until the mouse moves or
// the button goes up), with the button up kButtonUpLookMs.
int WaitMs(const WaitCase& c);

// Runs a program in a window: opens it (status 4 when it cannot), makes and runs the
// application, and answers the status of PortExitToShell (0 when the program quits).
int RunInWindow(const Options& options, const std::function<CApplication*()>& makeApp, std::FILE* log = stderr);
// The same in a backend the caller keeps, so that it can ask for the window's placement while
// the program runs (until the application is gone; the window closes after it).
int RunInWindow(SdlBackend& backend, const Options& options, const std::function<CApplication*()>& makeApp,
                std::FILE* log = stderr);

}  // namespace vlsdl
