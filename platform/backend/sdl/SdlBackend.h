// The SDL2 backend: a resizable native window that shows the virtual screen, with the mouse,
// the keyboard and text input turned into the program's events, the system clipboard (text; on
// an X display pictures too) offered to the scrap, and the beep made heard (or, without sound,
// seen). The control key is the command key, alt the option key. The tick clock follows the wall
// clock. Files dropped on the window go to a callback the program sets, and so do files that
// other programs ask it to open.
//
// The window shows the screen through its surface, copied by the processor: the backend makes no
// OpenGL context, so the thread's one current context is the scene library's to make.
//
// Implemented in SdlBackend.cpp (the window, events, beep) and SdlClipboard.cpp (the clipboard).
#pragma once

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
  // redraw that looks for the user's stop), PortExitToShell(128 + the signal's number). A second
  // signal before that ends the process at once, as the signal would without the window.
  bool Open(const Options& options, std::string* error);
  void Close();
  // The open window's placement; false when there is no window.
  bool CurrentPlacement(Placement* placement) const;

  void Refill() override;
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
  // How long the program would wait for its next input now (InputWaitMs), idle time not wanted.
  int InputWaitNow() const;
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
  // Takes the input that came (waiting for some first, as long as the program waits at this
  // moment), shows what was drawn before and after; true when input came.
  bool Pump(bool wait);
  // Whether input waits for the program, waiting up to ms for some (0: only looks): events SDL
  // holds, or on the window's X connection or the clipboard's. Where SDL does not show the window
  // on X, SDL's own wait, and true when not waiting.
  bool InputWaits(int ms);
  // The mouse held where the button went up moves to where it went since.
  void EndMouseHold();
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

// How long the program waits for its next input, in milliseconds: briefly while it is busy (input
// or a clipboard request lately, a button held, idle time wanted), longer at rest, where a short
// wait would only wake it to find nothing. The wait ends as soon as input comes (on X, for the
// window's connection and the clipboard's alike); what the program draws by itself, a caret
// blinking, keeps it no busier.
constexpr int kBusyInputWaitMs = 15;
constexpr int kRestInputWaitMs = 100;
constexpr unsigned kRestAfterMs = 500;
// While busy, SDL and the clipboard are asked for input at least this often, whether or not their
// connections have something.
constexpr unsigned kBusyAskMs = 10;
int InputWaitMs(unsigned sinceActivityMs, bool buttonHeld, bool idleWanted);

// Runs a program in a window: opens it (status 4 when it cannot), makes and runs the
// application, and answers the status of PortExitToShell (0 when the program quits).
int RunInWindow(const Options& options, const std::function<CApplication*()>& makeApp, std::FILE* log = stderr);
// The same in a backend the caller keeps, so that it can ask for the window's placement while
// the program runs (until the application is gone; the window closes after it).
int RunInWindow(SdlBackend& backend, const Options& options, const std::function<CApplication*()>& makeApp,
                std::FILE* log = stderr);

}  // namespace vlsdl
