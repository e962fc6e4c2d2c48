// Sections: signals; choosing the video driver; the window; the beep; showing the screen; input;
// running a program in the window.
#include "SdlBackend.h"

#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "Alerts.h"
#include "CApplication.h"
#include "Cursors.h"
#include "Menus.h"
#include "PString.h"
#include "Pictures.h"
#include "Screen.h"
#include "SdlBackendImpl.h"
#include "Shell.h"
#include "Ticks.h"

namespace vlsdl {

namespace {

// The screen's pixels (Screen.h): 32 bits, 0x00RRGGBB.
constexpr Uint32 kScreenFormat = SDL_PIXELFORMAT_RGB888;

UInt16 ModifiersOf(Uint16 mod) {
  UInt16 m = 0;
  if (mod & KMOD_CTRL) m |= cmdKey;
  if (mod & KMOD_SHIFT) m |= shiftKey;
  if (mod & KMOD_ALT) m |= optionKey;
  if (mod & KMOD_CAPS) m |= alphaLock;
  return m;
}

// The character of a key that is not text; 0 for keys that come as text input.
unsigned char SpecialKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN: return kReturnChar;
    case SDLK_KP_ENTER: return kEnterChar;
    case SDLK_TAB: return kTabChar;
    case SDLK_ESCAPE: return kEscapeChar;
    case SDLK_BACKSPACE: return kBackspaceChar;
    case SDLK_DELETE: return kDeleteChar;
    case SDLK_LEFT: return kLeftArrowChar;
    case SDLK_RIGHT: return kRightArrowChar;
    case SDLK_UP: return kUpArrowChar;
    case SDLK_DOWN: return kDownArrowChar;
    case SDLK_HOME: return kHomeChar;
    case SDLK_END: return kEndChar;
    case SDLK_PAGEUP: return kPageUpChar;
    case SDLK_PAGEDOWN: return kPageDownChar;
    default: return 0;
  }
}

// The beep's tone: a short high note, faded in and out so that it does not click.
constexpr int kToneRate = 22050;
constexpr double kToneHz = 880.0;
constexpr int kToneMs = 150;
constexpr int kToneFadeMs = 10;
constexpr double kToneLevel = 8000.0;
// How long the menu bar stays inverted for a beep that cannot be heard.
constexpr Uint32 kFlashMs = 100;

std::vector<Sint16> ToneSamples() {
  const int count = kToneRate * kToneMs / 1000;
  const int fade = kToneRate * kToneFadeMs / 1000;
  std::vector<Sint16> samples(std::size_t(count), 0);
  for (int i = 0; i < count; ++i) {
    double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
    samples[std::size_t(i)] = Sint16(kToneLevel * envelope * std::sin(2.0 * M_PI * kToneHz * i / kToneRate));
  }
  return samples;
}

// How long a new window waits for the window manager to tell its borders (none come where no
// window manager runs).
constexpr Uint32 kBorderWaitMs = 300;

// SDL falls back to a video driver that shows nothing when it reaches no display (a shell
// without X, a cron job): the program would run unseen for ever, holding the one-instance lock.
// Such a driver is taken only when SDL_VIDEODRIVER names it.
bool ShowsNothing(const char* driver) {
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// While one lives, standard error goes nowhere: the sound libraries below SDL print their
// complaints there (eight lines where there is no sound card), which are no message of the
// program's; a missing device is the program's to handle (the menu bar flashes instead).
struct QuietStandardError {
  QuietStandardError() {
    std::fflush(stderr);
    kept = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) close(nowhere);
  }
  ~QuietStandardError() {
    if (kept < 0) return;
    dup2(kept, STDERR_FILENO);
    close(kept);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;
  int kept = -1;
};

// ---- Signals ----
// SIGINT and SIGTERM are noted here and acted on where the program takes its input (Pump): a
// handler may do little more than note them.

volatile std::sig_atomic_t gSignal = 0;
struct sigaction gPreviousInterrupt, gPreviousTerminate;
bool gSignalsInstalled = false;
// A byte is written into the pipe for each signal, so that a wait for input that watches its
// reading end ends even when the signal came just before the wait began.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int number) {
  if (gSignal != 0) {
    // The program did not get to the first: this one ends it where it stands.
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  gSignal = number;
  const int saved = errno;
  if (gSignalPipe[1] >= 0 && write(gSignalPipe[1], "s", 1) < 0) {
    // A full pipe holds a byte already: the wait ends anyway.
  }
  errno = saved;
}

}  // namespace

// Nothing empties the pipe: a signal noted ends the program.
int SignalReader() { return gSignalPipe[0]; }

namespace {

void InstallSignalHandlers() {
  gSignal = 0;
  if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) gSignalPipe[0] = gSignalPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gPreviousInterrupt);
  sigaction(SIGTERM, &action, &gPreviousTerminate);
  gSignalsInstalled = true;
}

void RemoveSignalHandlers() {
  if (!gSignalsInstalled) return;
  sigaction(SIGINT, &gPreviousInterrupt, nullptr);
  sigaction(SIGTERM, &gPreviousTerminate, nullptr);
  gSignalsInstalled = false;
  for (int& end : gSignalPipe) {
    if (end >= 0) close(end);
    end = -1;
  }
}

bool AskedFor(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!asked) return false;
  std::string list = asked;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t comma = list.find(',', from);
    std::string name = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return false;
}

// The window manager's borders around the window; zeros where there are none or SDL cannot tell.
void Borders(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
  if (SDL_GetWindowBordersSize(window, top, left, bottom, right) != 0) *top = *left = *bottom = *right = 0;
}

bool IsLeftButton(const SDL_Event& e) {
  return (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_LEFT;
}

void SetMouseFrom(int x, int y) {
  vlui::SetMouse(Point{SInt16(y), SInt16(x)});
  vlui::NoteMouseMoved();
}

}  // namespace

// ---- Choosing the video driver ----

DriverChoice ChooseDriver(const char* driver, bool askedFor, bool displayNamed) {
  if (!ShowsNothing(driver) || askedFor) return DriverChoice::kShow;
  return displayNamed ? DriverChoice::kRetryX11 : DriverChoice::kNoDisplay;
}

bool RunsUnseen(const char* driver, bool askedFor, bool displayNamed) {
  // A driver SDL fell back to where a display is named is Open's to judge: it starts the X11
  // driver again, which may show the window.
  return ShowsNothing(driver) && ChooseDriver(driver, askedFor, displayNamed) != DriverChoice::kRetryX11;
}

bool RestartX11(const X11Restart& restart, const std::string& display, std::string* error) {
  std::string reason;
  bool answered = false;
  for (int attempt = 0; attempt < restart.attempts; ++attempt) {
    if (attempt > 0) restart.wait(restart.pauseMs);
    if (!restart.displayAnswers()) continue;
    answered = true;
    if (restart.start(&reason)) return true;
  }
  // SDL's word even where the display never answered: it may know why.
  if (!answered && restart.start(&reason)) return true;
  if (reason.empty()) reason = "it gave no reason";
  if (error)
    *error = answered ? "SDL's X11 video driver does not start on the display \"" + display + "\": " + reason
                      : "the display \"" + display + "\" does not answer (SDL's X11 video driver: " + reason + ")";
  return false;
}

namespace {

X11Restart SdlX11Restart(const char* display) {
  X11Restart restart;
  const std::string name = display ? display : "";
  restart.displayAnswers = [name] { return XDisplayAnswers(name); };
  restart.start = [](std::string* reason) {
    SDL_VideoQuit();
    if (SDL_VideoInit("x11") == 0) return true;
    *reason = SDL_GetError();
    return false;
  };
  restart.wait = [](unsigned ms) { SDL_Delay(ms); };
  return restart;
}

// The reason Open refuses the video driver SDL took (SDL's video is up); "" when it takes it.
std::string DriverRefusal() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* display = SDL_getenv("DISPLAY");
  std::string refusal;
  switch (ChooseDriver(driver, AskedFor(driver), display && *display)) {
    case DriverChoice::kShow:
      break;
    case DriverChoice::kRetryX11:
      RestartX11(SdlX11Restart(display), display, &refusal);
      break;
    case DriverChoice::kNoDisplay:
      refusal = std::string("no display can be reached (SDL fell back to its \"") + driver +
                "\" video driver, which shows nothing); set SDL_VIDEODRIVER=" + driver + " to run so on purpose";
      break;
  }
  return refusal;
}

// The name of the display the driver shows on, as the system names it.
std::string DisplayNameOf(const char* driver) {
  const std::string name = driver ? driver : "";
  const char* variable = name == "x11" ? "DISPLAY" : name == "wayland" ? "WAYLAND_DISPLAY" : nullptr;
  const char* value = variable ? SDL_getenv(variable) : nullptr;
  if (value && *value) return value;
  return name == "wayland" ? "wayland-0" : name;
}

}  // namespace

// ---- The window ----

SdlBackend::SdlBackend() : impl(new Impl) {}

SdlBackend::~SdlBackend() {
  Close();
  delete impl;
}

bool SdlBackend::Open(const Options& options, std::string* error) {
  SystemAllocations system;
  impl->options = options;
  // The program's own handlers (below) see SIGINT and SIGTERM: SDL's would turn them into a quit
  // event, which a modal alert never takes and SDL sends only once.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("the display cannot be opened: ") + SDL_GetError();
    return false;
  }
  impl->initialised = true;
  if (const std::string refusal = DriverRefusal(); !refusal.empty()) {
    if (error) *error = refusal;
    Close();
    return false;
  }
  auto position = [](int at) { return at == Options::kUndefinedPosition ? int(SDL_WINDOWPOS_UNDEFINED) : at; };
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  if (options.minimized) flags |= SDL_WINDOW_MINIMIZED;
  // The window is shown through its surface, which SDL would otherwise back with a renderer of its
  // own: that renderer's OpenGL context, current on this thread, keeps the scene library from
  // making its own context current (a thread holds one at a time). The screen is drawn by the
  // processor anyway, so nothing is lost.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  impl->window = SDL_CreateWindow("Velmora", position(options.x), position(options.y), options.width, options.height,
                                  flags);
  if (!impl->window) {
    if (error) *error = std::string("the window cannot be made: ") + SDL_GetError();
    Close();
    return false;
  }
  // Below the screen's minimum the screen would be shown scaled down and the mouse would miss.
  SDL_SetWindowMinimumSize(impl->window, vlui::kMinScreenWidth, vlui::kMinScreenHeight);
  PlaceFrame(options);
  int w = options.width, h = options.height;
  SDL_GetWindowSize(impl->window, &w, &h);
  vlui::InitScreen(w, h);
  if (!ShareScreen() && !SDL_GetWindowSurface(impl->window)) {
    if (error) *error = std::string("the window cannot be made: ") + SDL_GetError();
    vlui::ShutdownScreen();
    Close();
    return false;
  }
  SDL_StartTextInput();
  impl->modifiers = ModifiersOf(SDL_GetModState());
  impl->previousBeep = vlui::SetBeepHandler([this](SInt16 duration) { Beep(duration); });
  impl->beepInstalled = true;
  impl->openedAt = PortTickCount();
  impl->presents = 0;
  if (const char* log = SDL_getenv("VELMORA_PRESENT_LOG"); log && *log) impl->presentLog = std::fopen(log, "a");
  impl->wakes = 0;
  if (const char* log = SDL_getenv("VELMORA_WAKE_LOG"); log && *log) impl->wakeLog = std::fopen(log, "a");
  InstallSignalHandlers();
  OpenClipboard();
  if (void* connection = XConnectionOf(impl->window)) {
    impl->onX = true;
    impl->input.Watch({connection, x11Clipboard.Connection()});
    // The server's word that it has taken a picture is for WaitShown, not the program's input.
    impl->input.Quiet(connection, X11SharedImage::CompletionType(connection));
  }
  Present(true);
  return true;
}

bool SdlBackend::DriverShowsNothing() {
  SystemAllocations system;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // No video at all: Open says why.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* display = SDL_getenv("DISPLAY");
  const bool nothing = RunsUnseen(driver, AskedFor(driver), display && *display);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return nothing;
}

bool SdlBackend::CheckDisplay(std::string* name, std::string* error) {
  SystemAllocations system;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("the display cannot be opened: ") + SDL_GetError();
    return false;
  }
  const std::string refusal = DriverRefusal();
  if (refusal.empty() && name) *name = DisplayNameOf(SDL_GetCurrentVideoDriver());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!refusal.empty() && error) *error = refusal;
  return refusal.empty();
}

void SdlBackend::PlaceFrame(const Options& options) {
  bool placed = options.x != Options::kUndefinedPosition && options.y != Options::kUndefinedPosition;
  if ((!placed && !options.sizeIsFrame) || options.maximized || options.minimized) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  Uint32 until = SDL_GetTicks() + kBorderWaitMs;
  while (SDL_GetWindowBordersSize(impl->window, &top, &left, &bottom, &right) == 0 &&
         top + left + bottom + right == 0 && !SDL_TICKS_PASSED(SDL_GetTicks(), until)) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  Borders(impl->window, &top, &left, &bottom, &right);
  if (options.sizeIsFrame)
    SDL_SetWindowSize(impl->window, std::max(vlui::kMinScreenWidth, options.width - left - right),
                      std::max(vlui::kMinScreenHeight, options.height - top - bottom));
  // SDL places the window by its inside; the frame goes to the point asked.
  if (placed) SDL_SetWindowPosition(impl->window, options.x + left, options.y + top);
}

void SdlBackend::Close() {
  SystemAllocations system;
  sharedImage.WaitShown();
  vlui::WaitBeforeScreenWrites(nullptr);
  // The screen leaves the shared pixels before they go (or goes itself when it cannot).
  if (ScreenIsShared() && !vlui::UseScreenPixels(nullptr, 0)) vlui::ShutdownScreen();
  sharedImage.Close();
  x11Clipboard.Close();
  RemoveSignalHandlers();
  if (impl->beepInstalled) vlui::SetBeepHandler(std::move(impl->previousBeep));
  impl->beepInstalled = false;
  impl->previousBeep = nullptr;
  if (impl->audio) SDL_CloseAudioDevice(impl->audio);
  impl->audio = 0;
  impl->audioTried = false;
  impl->flashes = 0;
  if (impl->cursor) SDL_FreeCursor(impl->cursor);
  if (impl->window) SDL_DestroyWindow(impl->window);
  impl->cursor = nullptr;
  impl->window = nullptr;
  impl->onX = false;
  impl->input.Watch({});
  if (impl->initialised) SDL_Quit();
  impl->initialised = false;
  impl->dropped.clear();
  impl->inDrop = false;
  if (impl->presentLog) std::fclose(impl->presentLog);
  impl->presentLog = nullptr;
  if (impl->wakeLog) std::fclose(impl->wakeLog);
  impl->wakeLog = nullptr;
  impl->lateAsk = impl->quietPoll = false;
}

bool SdlBackend::CurrentPlacement(Placement* placement) const {
  if (!impl->window) return false;
  SDL_GetWindowPosition(impl->window, &placement->x, &placement->y);
  SDL_GetWindowSize(impl->window, &placement->width, &placement->height);
  int top = 0, left = 0, bottom = 0, right = 0;
  Borders(impl->window, &top, &left, &bottom, &right);
  placement->x -= left;
  placement->y -= top;
  placement->width += left + right;
  placement->height += top + bottom;
  placement->maximized = (SDL_GetWindowFlags(impl->window) & SDL_WINDOW_MAXIMIZED) != 0;
  return true;
}

// ---- The beep ----

void SdlBackend::Beep(SInt16) {
  if (PlayTone()) return;
  ++impl->flashes;
  vlui::InvertMenuBar();
  Present(true);
  SDL_Delay(kFlashMs);
  vlui::InvertMenuBar();
  Present(true);
}

int SdlBackend::FlashCount() const { return impl->flashes; }

bool SdlBackend::PlayTone() {
  SystemAllocations system;
  if (!impl->audioTried) {
    impl->audioTried = true;
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kToneRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 1024;
      impl->audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (impl->audio)
        SDL_PauseAudioDevice(impl->audio, 0);
      else
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!impl->audio) return false;
  // Beeps in a row while one still sounds are one beep.
  if (SDL_GetQueuedAudioSize(impl->audio) > 0) return true;
  static const std::vector<Sint16> tone = ToneSamples();
  return SDL_QueueAudio(impl->audio, tone.data(), Uint32(tone.size() * sizeof(Sint16))) == 0;
}

// ---- Showing the screen ----

void SdlBackend::TakeOpenRequests() {
  if (!impl->options.openRequests || !impl->window) return;
  std::vector<std::string> paths;
  if (impl->options.openRequests(&paths)) {
    SystemAllocations system;
    const Uint32 flags = SDL_GetWindowFlags(impl->window);
    if (flags & SDL_WINDOW_HIDDEN) SDL_ShowWindow(impl->window);
    if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(impl->window);
    SDL_RaiseWindow(impl->window);
  }
  if (!paths.empty() && impl->options.dropFiles) impl->options.dropFiles(paths);
}

void SdlBackend::Present(bool force) {
  SystemAllocations system;
  ShowCursor();
  const PixMap* pm = vlui::ScreenPixMap();
  if (!impl->window || !pm) return;
  std::vector<Rect> changed = vlui::TakeScreenChanges();
  if (force) changed.assign(1, vlui::ScreenBounds());
  if (changed.empty()) return;
  std::vector<Rect> shown;
  if (ScreenIsShared()) {
    // The server reads the screen's own pixels: nothing is copied. It takes them while the program
    // goes on, which waits for it only before it next writes into them.
    sharedImage.Show(changed);
    vlui::WaitBeforeScreenWrites([this] { sharedImage.WaitShown(); });
    shown = changed;
  } else if (!ShowThroughSurface(changed, &shown)) {
    return;
  }
  std::vector<SDL_Rect> rects;
  for (const Rect& r : shown) rects.push_back(SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
  if (rects.empty()) return;
  ++impl->presents;
  impl->pictureBeforeAt = impl->pictureAt;
  impl->pictureAt = SDL_GetTicks();
  if (impl->presentLog) {
    std::fprintf(impl->presentLog, "present %ld", impl->presents);
    for (const SDL_Rect& r : rects) std::fprintf(impl->presentLog, " %d %d %d %d", r.x, r.y, r.w, r.h);
    std::fputc('\n', impl->presentLog);
    std::fflush(impl->presentLog);
  }
}

bool SdlBackend::ShowThroughSurface(const std::vector<Rect>& changed, std::vector<Rect>* shownRects) {
  const PixMap* pm = vlui::ScreenPixMap();
  // Taken anew each time: a resize replaces the surface, and some drivers move its pixels.
  SDL_Surface* surface = SDL_GetWindowSurface(impl->window);
  if (!surface || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)) {
    for (const Rect& r : changed) vlui::NoteScreenChanged(r);  // shown at the next present
    return false;
  }
  // Between a resize and the screen following it the two sizes differ: the common part is shown.
  const Rect shown{0, 0, SInt16(std::min(vlui::ScreenHeight(), surface->h)),
                   SInt16(std::min(vlui::ScreenWidth(), surface->w))};
  const int bytes = surface->format->BytesPerPixel;
  std::vector<SDL_Rect> rects;
  for (const Rect& c : changed) {
    Rect r;
    if (!PortSectRect(&c, &shown, &r)) continue;
    const Ptr from = pm->baseAddr + std::ptrdiff_t(r.top) * pm->rowBytes + std::ptrdiff_t(r.left) * 4;
    auto* to = static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(r.top) * surface->pitch +
               std::ptrdiff_t(r.left) * bytes;
    SDL_ConvertPixels(r.right - r.left, r.bottom - r.top, kScreenFormat, from, pm->rowBytes, surface->format->format,
                      to, surface->pitch);
    rects.push_back(SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    shownRects->push_back(r);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(impl->window, rects.data(), int(rects.size()));
  return true;
}

bool SdlBackend::ShareScreen() {
  SystemAllocations system;
  const PixMap* pm = vlui::ScreenPixMap();
  if (!pm || !impl->window) return false;
  const int width = vlui::ScreenWidth(), height = vlui::ScreenHeight();
  if (ScreenIsShared() && sharedImage.Width() == width && sharedImage.Height() == height) return true;
  // A screen of another size has pixels of its own by now (ResizeScreen), or takes them here.
  if (ScreenIsShared() && !vlui::UseScreenPixels(nullptr, 0)) return true;
  sharedImage.Close();
  if (!sharedImage.Open(impl->window, width, height)) return false;
  if (vlui::UseScreenPixels(sharedImage.Pixels(), sharedImage.RowBytes())) return true;
  sharedImage.Close();
  return false;
}

bool SdlBackend::ScreenIsShared() const {
  const PixMap* pm = vlui::ScreenPixMap();
  return sharedImage.IsOpen() && pm && pm->baseAddr == sharedImage.Pixels();
}

long SdlBackend::PresentCount() const { return impl->presents; }

void SdlBackend::ShowCursor() {
  if (!impl->window || vlui::CursorGeneration() == impl->shownCursor) return;
  impl->shownCursor = vlui::CursorGeneration();
  const Cursor& c = vlui::CurrentCursor();
  Uint8 data[32], mask[32];
  for (int i = 0; i < 16; ++i) {
    data[2 * i] = Uint8(c.data[i] >> 8);
    data[2 * i + 1] = Uint8(c.data[i]);
    mask[2 * i] = Uint8(c.mask[i] >> 8);
    mask[2 * i + 1] = Uint8(c.mask[i]);
  }
  SDL_Cursor* made = SDL_CreateCursor(data, mask, 16, 16, c.hotSpot.h, c.hotSpot.v);
  if (made) {
    SDL_SetCursor(made);
    if (impl->cursor) SDL_FreeCursor(impl->cursor);
    impl->cursor = made;
  }
  SDL_ShowCursor(vlui::CursorHidden() ? SDL_DISABLE : SDL_ENABLE);
}

// ---- Input ----

void SdlBackend::DeliverDrops() {
  if (impl->dropped.empty()) return;
  // Taken out first: opening the files runs the program, which may pump events again.
  std::vector<std::string> paths;
  paths.swap(impl->dropped);
  if (impl->options.dropFiles) impl->options.dropFiles(paths);
}

bool SdlBackend::Pump(Asker asker) {
  bool any = false;
  // A press or a release ends the pump: the program takes it in, with the button and the mouse as
  // they were then, before the input that came after it.
  bool button = false;
  SDL_Event e;
  auto handle = [&](const SDL_Event& ev) {
    any = true;
    switch (ev.type) {
      case SDL_QUIT:
        PortMenuCommand(0xFFFF);
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          vlui::ResizeScreen(ev.window.data1, ev.window.data2);
          ShareScreen();
          Present(true);
        } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
          Present(true);
        } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          // Keys pressed or let go while another window had the keyboard come as no events.
          impl->modifiers = ModifiersOf(SDL_GetModState());
        }
        break;
      case SDL_MOUSEMOTION:
        if (impl->mouseHeld) {
          impl->movedWhileHeld = true;
          impl->heldX = ev.motion.x;
          impl->heldY = ev.motion.y;
        } else {
          SetMouseFrom(ev.motion.x, ev.motion.y);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (ev.type == SDL_MOUSEBUTTONDOWN) TakeKeysOnPress();
        if (!IsLeftButton(ev)) break;
        button = true;
        impl->mouseHeld = false;
        SetMouseFrom(ev.button.x, ev.button.y);
        UInt16 mods = impl->modifiers;
        vlui::SetModifiers(mods);
        bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        if (down) {
          vlui::SetButton(true);
          impl->pressSeen = false;
          impl->releasePending = false;
        } else {
          if (impl->pressSeen)
            vlui::SetButton(false);
          else
            impl->releasePending = true;
          impl->mouseHeld = true;
          impl->upRead = false;
          impl->movedWhileHeld = false;
        }
        vlui::PostEvent(down ? mouseDown : mouseUp, 0, mods);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        impl->modifiers = ModifiersOf(ev.key.keysym.mod);
        UInt16 mods = impl->modifiers;
        vlui::SetModifiers(mods);
        unsigned char c = SpecialKey(ev.key.keysym.sym);
        // With the command (control) key held letters come as keys, not as text.
        if (!c && (mods & cmdKey) && ev.key.keysym.sym > 0 && ev.key.keysym.sym < 128) c = (unsigned char)ev.key.keysym.sym;
        if (!c) break;
        UInt16 what = ev.type == SDL_KEYUP ? keyUp : ev.key.repeat ? autoKey : keyDown;
        vlui::PostEvent(what, PortKeyMessage(c), mods);
        break;
      }
      case SDL_TEXTINPUT: {
        UInt16 mods = impl->modifiers;
        if (mods & cmdKey) break;  // taken as a key above
        std::string mac = Utf8ToMacRoman(ev.text.text);
        for (char ch : mac) {
          vlui::PostEvent(keyDown, PortKeyMessage((unsigned char)ch), mods);
          vlui::PostEvent(keyUp, PortKeyMessage((unsigned char)ch), mods);
        }
        break;
      }
      case SDL_CLIPBOARDUPDATE:
        ++clipboardCount;
        vlui::NoteChangeWithoutEvent();
        break;
      // A drop comes as its files between a begin and a complete; a file without them is a drop
      // of its own.
      case SDL_DROPBEGIN:
        impl->inDrop = true;
        SDL_free(ev.drop.file);
        break;
      case SDL_DROPFILE:
        if (ev.drop.file) impl->dropped.emplace_back(ev.drop.file);
        SDL_free(ev.drop.file);
        break;
      case SDL_DROPTEXT:
        SDL_free(ev.drop.file);
        break;
      case SDL_DROPCOMPLETE:
        impl->inDrop = false;
        SDL_free(ev.drop.file);
        DeliverDrops();
        break;
      default:
        any = false;
        break;
    }
  };
  // What the program drew since it last took input is shown before it waits for more.
  const long presentsBefore = impl->presents;
  Present(false);
  const Watched watched = WatchedFor(asker);
  unsigned ready = InputWaits(0, watched.descriptors);
  if (!ready && asker != Asker::kLook) {
    const int ms = WaitNow(asker, impl->presents != presentsBefore, watched);
    if (ms != 0) {
      ready = InputWaits(ms, watched.descriptors);
      NoteWake(ready != 0);
    }
  }
  // SDL and the clipboard are asked only when their own connections have something: asking reads
  // each connection, and finds nothing. A while after the program's input SDL is asked once more,
  // for what it gives out by itself a moment after that input.
  const Uint32 now = SDL_GetTicks();
  const bool late = impl->lateAsk && SDL_TICKS_PASSED(now, impl->lateAskAt);
  if (late) impl->lateAsk = false;
  {
    SystemAllocations system;
    if (((ready & kWindowInput) || late) && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0)
      SDL_PumpEvents();
  }
  // While the mouse is held where the button went up, the next press waits too: it would take the
  // release's place before the program had seen the button up.
  while (!button && SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (impl->mouseHeld && IsLeftButton(e)) break;
    SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    handle(e);
  }
  const bool asked = (ready & kClipboardInput) && PumpClipboard();
  if (any) {
    impl->lateAsk = true;
    impl->lateAskAt = SDL_GetTicks() + kLateEventsMs;
  }
  // A clipboard request or another program's copy changes no event but may change the menus.
  if (asked) vlui::NoteChangeWithoutEvent();
  if (gSignal != 0) PortExitToShell(128 + int(gSignal));
  if (!impl->inDrop) DeliverDrops();
  Present(false);
  // A poll of the button that found nothing come, with nothing come or drawn before the next. What
  // it showed itself was drawn before it: a loop that draws nothing more before its next poll has
  // nothing to do.
  const bool quiet = !any && !asked;
  if (asker == Asker::kButton)
    impl->quietPoll = quiet;
  else if (asker == Asker::kEvent || !quiet || impl->presents != presentsBefore)
    impl->quietPoll = false;
  return any;
}

void SdlBackend::TakeKeysOnPress() {
  // Where no window manager runs, the keys go to the window that last asked for them, and once it
  // is gone to nobody: another program's window that took them and closed leaves this one deaf,
  // and nothing else would give them back.
  if (!impl->window || (SDL_GetWindowFlags(impl->window) & SDL_WINDOW_INPUT_FOCUS)) return;
  SDL_SetWindowInputFocus(impl->window);
}

void SdlBackend::EndMouseHold() {
  if (!impl->mouseHeld) return;
  impl->mouseHeld = false;
  if (impl->movedWhileHeld) SetMouseFrom(impl->heldX, impl->heldY);
  impl->movedWhileHeld = false;
}

bool SdlBackend::ReadWindow(vlui::Picture* picture, std::string* error) const {
  if (ScreenIsShared()) return sharedImage.ReadShown(picture, error);
  SDL_Surface* surface = impl->window ? SDL_GetWindowSurface(impl->window) : nullptr;
  if (!surface || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)) {
    if (error) *error = std::string("the window cannot be read back: ") + SDL_GetError();
    return false;
  }
  picture->width = surface->w;
  picture->height = surface->h;
  picture->pixels.assign(std::size_t(surface->w) * std::size_t(surface->h), 0);
  const int converted = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                          surface->pitch, kScreenFormat, picture->pixels.data(), surface->w * 4);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (converted != 0) {
    if (error) *error = std::string("the window cannot be read back: ") + SDL_GetError();
    return false;
  }
  for (UInt32& p : picture->pixels) p &= 0x00FFFFFF;
  return true;
}

void SdlBackend::TakeSnapshotWhenDue() {
  if (impl->options.snapshotAfterTicks < 0 || impl->snapshotTaken ||
      long(PortTickCount() - impl->openedAt) < impl->options.snapshotAfterTicks)
    return;
  impl->snapshotTaken = true;
  Present(true);
  vlui::Picture shot;
  std::string error;
  if (ReadWindow(&shot, &error)) vlui::WritePngPicture(shot, impl->options.snapshotPath, &error);
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  PortMenuCommand(0xFFFF);
}

void SdlBackend::ApplyPendingRelease() {
  if (!impl->releasePending) return;
  impl->releasePending = false;
  impl->pressSeen = true;
  vlui::SetButton(false);
}

void SdlBackend::Refill() {
  // The program asks for its next event: a press it never polled is over, and so is the release.
  ApplyPendingRelease();
  EndMouseHold();
  Pump(Asker::kEvent);
  // The tick the program asked for has come: the program has had its next event after it.
  if (UInt32 tick = 0; vlui::NextWake(&tick) && vlclock::MsUntil(tick) == 0) {
    impl->seenTick = true;
    impl->tickSeen = tick;
  }
  TakeOpenRequests();
  // The program waits for input: what the window shows now is complete.
  TakeSnapshotWhenDue();
}

void SdlBackend::PollFor(vlui::PollKind kind) {
  const bool buttonPoll = kind == vlui::PollKind::kButton;
  // The latched press was read by the previous poll; this one sees the release. A loop that
  // polls the button again after reading it up, or looks at the events (for a second click), has
  // taken the release in.
  if (buttonPoll && impl->pressSeen) ApplyPendingRelease();
  if ((buttonPoll && impl->upRead) || kind == vlui::PollKind::kEvents) EndMouseHold();
  Pump(buttonPoll ? Asker::kButton : Asker::kLook);
  if (buttonPoll) {
    impl->pressSeen = true;
    if (impl->mouseHeld && !impl->releasePending) impl->upRead = true;
  }
}

// ---- Running a program in the window ----

int RunInWindow(const Options& options, const std::function<CApplication*()>& makeApp, std::FILE* log) {
  SdlBackend backend;
  return RunInWindow(backend, options, makeApp, log);
}

int RunInWindow(SdlBackend& backend, const Options& options, const std::function<CApplication*()>& makeApp,
                std::FILE* log) {
  vlclock::UseVirtualClock(false);
  std::string error;
  if (!backend.Open(options, &error)) {
    std::fprintf(log, "velmora: %s\n", error.c_str());
    return 4;
  }
  vlui::SetInteractive(true);
  vlui::EventSource* previousSource = vlui::SetEventSource(&backend);
  vlui::ClipboardHost* previousClipboard = vlui::SetClipboardHost(&backend);
  int status = 0;
  std::unique_ptr<CApplication> app;
  try {
    app.reset(makeApp());
    if (!app) {
      std::fprintf(log, "velmora: the application could not be made\n");
      status = 4;
    } else {
      app->Run();
    }
  } catch (const vlui::ExitToShellSignal& exit) {
    status = exit.status;
  } catch (const CException& e) {
    std::fprintf(log, "velmora: the application failed to start (error %d)\n", e.GetError());
    status = 4;
  } catch (const std::exception& e) {
    std::fprintf(log, "velmora: the application failed to start (%s)\n", e.what());
    status = 4;
  }
  app.reset();
  vlui::SetInteractive(false);
  vlui::SetEventSource(previousSource);
  vlui::SetClipboardHost(previousClipboard);
  vlui::ShutdownScreen();
  backend.Close();
  return status;
}

}  // namespace vlsdl
