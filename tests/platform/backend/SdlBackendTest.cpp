// The SDL2 backend on SDL's offscreen video driver: native input becomes the program's events,
// the window shows the screen's pixels and opens where it is asked to, and dropped files reach
// the program; and on an X display of its own, the screen shared with the X server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#if VL_HAVE_SDL

#include <EGL/egl.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Alerts.h"
#include "Events.h"
#include "Golden.h"
#include "Pictures.h"
#include "QuickDraw.h"
#include "RepeatUntil.h"
#include "Screen.h"
#include "TempFolder.h"
#include "Ticks.h"
#include "sdl/SdlBackend.h"

// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#if VL_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace {

// A press or release of the left button at the point, as SDL reports one.
void PushButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No display is needed: SDL draws into memory.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Start(640, 480);
  }
  // The window of that size, the program's input taken from it.
  void Start(int width, int height) {
    vlclock::UseVirtualClock(false);
    vlui::ResetEvents();
    vlsdl::Options options;
    options.width = width;
    options.height = height;
    options.dropFiles = [this](const std::vector<std::string>& paths) { drops.push_back(paths); };
    Open(options);
    vlui::SetEventSource(&backend);
  }
  void Open(const vlsdl::Options& options) {
    std::string error;
    opened = backend.Open(options, &error);
    if (!opened) GTEST_SKIP() << error;
  }
  void TearDown() override {
    vlui::SetEventSource(nullptr);
    vlui::ShutdownScreen();
    if (opened) backend.Close();
    vlui::ResetEvents();
    vlclock::UseVirtualClock(true);
  }
  std::vector<EventRecord> Drain() {
    std::vector<EventRecord> events;
    EventRecord e;
    while (PortGetNextEvent(everyEvent & ~(activMask | updateMask), &e)) events.push_back(e);
    return events;
  }
  vlsdl::SdlBackend backend;
  bool opened = false;
  std::vector<std::vector<std::string>> drops;
};

TEST_F(SdlBackendTest, MouseKeysAndTextBecomeEvents) {
  EXPECT_EQ(vlui::ScreenWidth(), 640);
  PushButton(SDL_MOUSEBUTTONDOWN, 30, 40);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&e);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "\xC3\xA9");  // é
  SDL_PushEvent(&text);
  std::vector<EventRecord> events = Drain();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].what, mouseDown);
  EXPECT_EQ(events[0].where, (Point{40, 30}));
  EXPECT_TRUE(PortButton());
  EXPECT_EQ(events[1].what, keyDown);
  EXPECT_EQ(events[1].message, PortKeyMessage(13));
  EXPECT_EQ(events[2].what, keyDown);
  EXPECT_EQ(events[2].message & charCodeMask, 0x8Eu);  // é in Mac Roman
  EXPECT_EQ(events[3].what, keyUp);
}

// Keys and clicks that come in one pump carry the modifiers held when each happened, not those
// held once the pump is over: Ctrl+A whose Ctrl was let go before the program got to it is still
// Ctrl+A (a field's text selected, not typed into), and a click after Shift was let go is plain.
TEST_F(SdlBackendTest, EachEventCarriesTheModifiersOfItsOwnMoment) {
  auto key = [](Uint32 type, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  auto press = [](Uint32 type) { PushButton(type, 10, 10); };
  key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL);
  key(SDL_KEYUP, SDLK_a, KMOD_LCTRL);
  key(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE);
  key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT);
  press(SDL_MOUSEBUTTONDOWN);
  press(SDL_MOUSEBUTTONUP);
  key(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE);
  press(SDL_MOUSEBUTTONDOWN);
  press(SDL_MOUSEBUTTONUP);
  std::vector<EventRecord> events = Drain();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].what, keyDown);
  EXPECT_EQ(events[0].message & charCodeMask, UInt32('a'));
  EXPECT_EQ(events[0].modifiers & cmdKey, cmdKey);
  EXPECT_EQ(events[1].what, keyUp);
  EXPECT_EQ(events[2].what, mouseDown);
  EXPECT_EQ(events[2].modifiers & (shiftKey | cmdKey), shiftKey);
  EXPECT_EQ(events[4].what, mouseDown);
  EXPECT_EQ(events[4].modifiers & (shiftKey | cmdKey), 0);
}

// A press and release that come in one pump, while the program polls the button (waiting for a
// click, as the about box does): the press is seen once, then the release.
TEST_F(SdlBackendTest, AQuickClickIsSeenByAProgramPollingTheButton) {
  auto push = [](Uint32 type) { PushButton(type, 10, 10); };
  EXPECT_FALSE(PortButton());
  push(SDL_MOUSEBUTTONDOWN);
  push(SDL_MOUSEBUTTONUP);
  EXPECT_TRUE(PortButton());
  EXPECT_FALSE(PortButton());
  EXPECT_EQ(Drain().size(), 2u);
  // A press the program never polled is over when it asks for its next event.
  push(SDL_MOUSEBUTTONDOWN);
  push(SDL_MOUSEBUTTONUP);
  std::vector<EventRecord> events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, mouseDown);
  EXPECT_EQ(events[1].what, mouseUp);
  EventRecord none;
  PortGetNextEvent(everyEvent, &none);
  EXPECT_FALSE(PortButton());
}

// Input that came while the program was busy comes in one pump: a press on a menu, the mouse
// moved onto an item, the release there, and the mouse moved on. The program sees each in its
// turn: the press where it was made, the button held while the mouse reaches the item, and the
// mouse where the button went up until it has taken the release in (a menu's choice, the end of
// a drag); then where it went. A second click that came with them is a press of its own, after
// the button was seen up.
TEST_F(SdlBackendTest, AReleaseIsSeenWhereItHappenedWhateverCameAfterIt) {
  auto move = [](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  };
  auto mouse = [] {
    Point p;
    PortGetMouse(&p);
    return p;
  };
  const Point title{5, 100}, item{60, 120}, away{400, 600};
  PushButton(SDL_MOUSEBUTTONDOWN, title.h, title.v);
  move(item.h, item.v);
  PushButton(SDL_MOUSEBUTTONUP, item.h, item.v);
  move(away.h, away.v);
  PushButton(SDL_MOUSEBUTTONDOWN, away.h, away.v);
  PushButton(SDL_MOUSEBUTTONUP, away.h, away.v);
  EventRecord e;
  ASSERT_TRUE(PortGetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(e.where, title);
  // A menu's tracking: the button polled, the mouse read, until the button is up.
  std::vector<Point> seen;
  while (PortButton()) seen.push_back(mouse());
  EXPECT_EQ(seen, (std::vector<Point>{item}));
  EXPECT_EQ(mouse(), item);
  EXPECT_EQ(mouse(), item);
  ASSERT_TRUE(PortGetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseUp);
  EXPECT_EQ(e.where, item);
  // The second click, seen as one, where it was made.
  ASSERT_TRUE(PortGetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(e.where, away);
  EXPECT_TRUE(PortButton());
  EXPECT_FALSE(PortButton());
  EXPECT_EQ(mouse(), away);
}

// Without a sound device the beep is seen: the menu bar flashes and is put back as it was.
TEST_F(SdlBackendTest, ABeepWithoutSoundFlashesTheMenuBar) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const PixMap* pm = vlui::ScreenPixMap();
  const std::size_t bytes = std::size_t(pm->rowBytes) * std::size_t(vlui::ScreenHeight());
  std::vector<char> before(pm->baseAddr, pm->baseAddr + bytes);
  long beeps = vlui::BeepCount();
  PortBeep(1);
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(backend.FlashCount(), 1);
  EXPECT_EQ(vlui::BeepCount(), beeps + 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pm->baseAddr));
}

// Looking for a sound device that is not there says nothing on standard error: the sound
// libraries' complaints are no message of the program's.
TEST_F(SdlBackendTest, ABeepWithoutASoundCardIsQuiet) {
  vltest::TempFolder temp;
  const std::string said = temp.Path("stderr.txt");
  std::fflush(stderr);
  const int kept = dup(2);
  const int file = open(said.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  // The sound drivers SDL tries by itself, without a sound card to find.
  setenv("ALSA_CONFIG_PATH", temp.Write("alsa.conf", "").c_str(), 1);
  PortBeep(1);
  std::fflush(stderr);
  dup2(kept, 2);
  close(kept);
  unsetenv("ALSA_CONFIG_PATH");
  EXPECT_EQ(vltest::TempFolder::Read(said), "");
}

// With a sound device the beep is heard: SDL's disk driver writes what the device plays.
TEST_F(SdlBackendTest, ABeepWithSoundPlaysATone) {
  vltest::TempFolder temp;
  const std::string played = temp.Path("beep.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
  PortBeep(1);
  SDL_Delay(400);
  backend.Close();
  opened = false;
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::error_code ec;
  if (!std::filesystem::exists(played, ec)) GTEST_SKIP() << "SDL has no disk audio driver";
  std::ifstream in(played, std::ios::binary);
  std::vector<char> samples((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(backend.FlashCount(), 0);
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](char c) { return c != 0; }));
}

// The window shows the screen through its surface and holds no OpenGL context: a context of the
// window's, current on this thread, would keep the scene library from making its own current. The
// snapshot, taken once the program waits for input, is what the window's surface shows.
TEST_F(SdlBackendTest, TheWindowShowsTheScreenWithoutAnOpenGLContext) {
  vltest::TempFolder temp;
  backend.Close();
  vlsdl::Options options;
  options.width = 320;
  options.height = 240;
  options.snapshotAfterTicks = 0;
  options.snapshotPath = temp.Path("shown.png");
  Open(options);
  const PixMap* pm = vlui::ScreenPixMap();
  ASSERT_NE(pm, nullptr);
  for (int y = 100; y < 140; ++y)
    for (int x = 50; x < 90; ++x)
      reinterpret_cast<UInt32*>(pm->baseAddr + std::ptrdiff_t(y) * pm->rowBytes)[x] = 0x00C08040u;
  backend.Present(true);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  backend.Refill();
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  vlui::Picture shown;
  std::string error;
  ASSERT_TRUE(vlui::ReadPngPicture(options.snapshotPath, &shown, &error)) << error;
  const vlui::Picture screen = vlui::ScreenPicture();
  ASSERT_EQ(shown.width, 320);
  ASSERT_EQ(shown.height, 240);
  EXPECT_EQ(shown.pixels[std::size_t(120 * 320 + 70)], 0x00C08040u);
  EXPECT_TRUE(shown.pixels == screen.pixels);
  std::vector<EventRecord> events = Drain();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().what, commandEvt);  // the snapshot asks the program to quit
}

// The window shows what the program drew when it next takes its input, only the rectangles that
// changed, and nothing while nothing changes: pixels written behind the drawing layer's back stay
// unshown until the whole screen is presented.
TEST_F(SdlBackendTest, OnlyWhatWasDrawnIsPresentedAndAnIdleWindowPresentsNothing) {
  vltest::TempFolder temp;
  const std::string logPath = temp.Path("presents.log");
  backend.Close();
  setenv("VELMORA_PRESENT_LOG", logPath.c_str(), 1);
  vlsdl::Options options;
  options.width = 320;
  options.height = 240;
  Open(options);
  unsetenv("VELMORA_PRESENT_LOG");
  EXPECT_EQ(backend.PresentCount(), 1);  // the screen as it opened
  for (int i = 0; i < 5; ++i) backend.PollFor(vlui::PollKind::kEvents);
  backend.Refill();
  EXPECT_EQ(backend.PresentCount(), 1);
  // Drawn through the screen's port, and written straight into the pixels.
  const PixMap* pm = vlui::ScreenPixMap();
  GrafPtr saved = PortCurrentPort();
  PortSetPort(vlui::ScreenPort());
  const RGBColor blue{0, 0, 65535};
  PortRGBForeColor(&blue);
  const Rect drawn{100, 40, 120, 90};
  PortPaintRect(&drawn);
  PortSetPort(saved);
  reinterpret_cast<UInt32*>(pm->baseAddr + std::ptrdiff_t(200) * pm->rowBytes)[200] = 0x00FF0000u;
  backend.PollFor(vlui::PollKind::kButton);
  EXPECT_EQ(backend.PresentCount(), 2);
  backend.PollFor(vlui::PollKind::kButton);
  EXPECT_EQ(backend.PresentCount(), 2);
  auto shown = [&](int h, int v) {
    vlui::Picture picture;
    std::string error;
    EXPECT_TRUE(backend.ReadWindow(&picture, &error)) << error;
    return picture.pixels.empty() ? 0u : picture.pixels[std::size_t(v * picture.width + h)];
  };
  EXPECT_EQ(shown(60, 110), 0x0000FFu);
  EXPECT_NE(shown(200, 200), 0xFF0000u);
  backend.Present(true);
  EXPECT_EQ(shown(200, 200), 0xFF0000u);
  EXPECT_EQ(backend.PresentCount(), 3);
  backend.Close();
  opened = false;
  EXPECT_EQ(vltest::TempFolder::Read(logPath), "present 1 0 0 320 240\npresent 2 40 100 50 20\npresent 3 0 0 320 240\n");
}

// At rest the program waits for input with no timeout: what it draws by itself (a caret blinking
// in a dialog) is shown and changes nothing of that, and a tick it asks for (the caret's next
// blink) ends the wait then. A while after input SDL is asked once more, for its late events.
TEST_F(SdlBackendTest, TheWaitAtRestEndsOnlyForInputOrWhatTheProgramAsked) {
  Drain();  // what the window's opening brought
  SDL_Delay(vlsdl::kLateEventsMs);
  backend.Refill();
  ASSERT_EQ(backend.InputWaitNow(), vlsdl::kNoTimeout);
  const long presents = backend.PresentCount();
  GrafPtr saved = PortCurrentPort();
  PortSetPort(vlui::ScreenPort());
  const Rect caret{10, 10, 22, 11};
  PortInvertRect(&caret);
  PortSetPort(saved);
  backend.Refill();
  EXPECT_EQ(backend.PresentCount(), presents + 1);
  EXPECT_EQ(backend.InputWaitNow(), vlsdl::kNoTimeout);
  vlui::WakeAt(PortTickCount() + 30);
  EXPECT_GT(backend.InputWaitNow(), 0);
  EXPECT_LE(backend.InputWaitNow(), 30 * 1000 / 60 + 1);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&key);
  backend.Refill();
  EXPECT_LE(backend.InputWaitNow(), int(vlsdl::kLateEventsMs));
  Drain();
}

// A tick the program asked for that has passed is for its next event, which has no wait; once it
// has had an event after the tick that was no idle moment (the wake-up still asked), its next
// waits at the display's pace: neither a frame late at first nor a spin after.
TEST_F(SdlBackendTest, AWakeUpWhoseTickHasPassedIsNotWaitedForOnceAndThenAtTheDisplaysPace) {
  Drain();
  SDL_Delay(vlsdl::kLateEventsMs);
  backend.Refill();
  ASSERT_EQ(backend.InputWaitNow(), vlsdl::kNoTimeout);
  vlui::WakeAt(PortTickCount());
  EXPECT_EQ(backend.InputWaitNow(), 0);
  backend.Refill();  // the program's next event, taken without an idle moment
  ASSERT_TRUE(vlui::NextWake(nullptr));
  EXPECT_EQ(backend.InputWaitNow(), int(vlsdl::kFrameMs));
  Drain();
}

// A poll of the button waits for input only where the program has nothing else to do: not in a
// look at the button in the middle of its work, nor beyond the display's pace in a loop that draws
// by itself (an auto-scroll); in a loop that only polls a held button, until the next input or the
// tick the program asked for (the end of a press's click time). Counted in the waits that ended.
TEST_F(SdlBackendTest, APollOfTheButtonWaitsOnlyWhereTheProgramHasNothingToDo) {
  Drain();
  vlui::SetButton(true);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 40;
  motion.motion.y = 50;
  SDL_PushEvent(&motion);
  long wakes = backend.WakeCount();
  backend.PollFor(vlui::PollKind::kButton);  // the motion
  backend.PollFor(vlui::PollKind::kButton);  // a look with nothing new: no wait
  EXPECT_EQ(backend.WakeCount(), wakes);
  // Each pass draws: the poll after it waits a frame at most, for input that does not come.
  for (int pass = 0; pass < 5; ++pass) {
    GrafPtr saved = PortCurrentPort();
    PortSetPort(vlui::ScreenPort());
    const Rect scrolled{SInt16(10 + pass), 10, SInt16(20 + pass), 40};
    PortInvertRect(&scrolled);
    PortSetPort(saved);
    backend.PollFor(vlui::PollKind::kButton);
  }
  EXPECT_LE(backend.WakeCount(), wakes + 5);
  // SDL is asked again a while after the motion: once that is past, only the tick is due.
  SDL_Delay(vlsdl::kLateEventsMs);
  backend.PollFor(vlui::PollKind::kEvents);
  // Nothing drawn since the last picture: the poll waits, until the tick asked for.
  const UInt32 due = PortTickCount() + 3;
  vlui::WakeAt(due);
  wakes = backend.WakeCount();
  backend.PollFor(vlui::PollKind::kButton);
  EXPECT_EQ(backend.WakeCount(), wakes + 1);
  EXPECT_GE(std::int32_t(PortTickCount() - due), 0);
  vlui::SetButton(false);
  Drain();
}

TEST_F(SdlBackendTest, ClosingTheWindowAsksTheProgramToQuit) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  std::vector<EventRecord> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].what, commandEvt);
  EXPECT_EQ(events[0].message, 1u);
}

// The offscreen driver keeps the position and size it is given but has no window manager to
// maximize a window, so the maximized state is only checked as answered, not as kept.
TEST_F(SdlBackendTest, TheWindowOpensWhereItIsPlacedAndSaysWhereItIs) {
  vlsdl::Placement now;
  ASSERT_TRUE(backend.CurrentPlacement(&now));
  EXPECT_EQ(now.width, 640);
  EXPECT_EQ(now.height, 480);
  EXPECT_FALSE(now.maximized);
  backend.Close();
  EXPECT_FALSE(backend.CurrentPlacement(&now));

  vlsdl::Options options;
  options.x = 120;
  options.y = 45;
  options.width = 800;
  options.height = 500;
  Open(options);
  ASSERT_TRUE(backend.CurrentPlacement(&now));
  EXPECT_EQ(now.x, 120);
  EXPECT_EQ(now.y, 45);
  EXPECT_EQ(now.width, 800);
  EXPECT_EQ(now.height, 500);
  EXPECT_EQ(vlui::ScreenWidth(), 800);
}

TEST_F(SdlBackendTest, DroppedFilesReachTheProgramInOrderOneDropAtATime) {
  auto push = [](Uint32 type, const char* path) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = path ? SDL_strdup(path) : nullptr;  // the backend frees it, as SDL's own
    SDL_PushEvent(&e);
  };
  push(SDL_DROPBEGIN, nullptr);
  push(SDL_DROPFILE, "/tmp/b plan.vl");
  push(SDL_DROPFILE, "/tmp/a.vl");
  backend.PollFor(vlui::PollKind::kEvents);
  EXPECT_TRUE(drops.empty());  // the drop is not complete yet
  push(SDL_DROPCOMPLETE, nullptr);
  // A file that comes without a begin and a complete is a drop of its own.
  push(SDL_DROPFILE, "/tmp/c.vl");
  backend.PollFor(vlui::PollKind::kEvents);
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{"/tmp/b plan.vl", "/tmp/a.vl"}));
  EXPECT_EQ(drops[1], (std::vector<std::string>{"/tmp/c.vl"}));
  EXPECT_TRUE(Drain().empty());
}

// How long a wait for input lasts: for the program's next event until something is due; for a
// poll of the button by what the program does between its polls.
TEST(SdlInputWait, UntilSomethingIsDueOrAsThePollsGo) {
  using vlsdl::kNoTimeout;
  const int frame = int(vlsdl::kFrameMs), up = vlsdl::kButtonUpLookMs;
  const struct {
    const char* what;
    bool button, shown;
    unsigned sincePicture;
    bool quietBefore, held;
    int due, wait;
  } cases[] = {
      {"the next event at rest", false, false, 0, false, false, kNoTimeout, kNoTimeout},
      {"the next event, a blink due", false, false, 0, false, false, 40, 40},
      {"the next event, drawn", false, true, 0, true, true, kNoTimeout, kNoTimeout},
      {"a picture soon after the last", true, true, 4, false, true, kNoTimeout, frame - 4},
      {"a picture a frame after the last", true, true, unsigned(frame), true, true, kNoTimeout, 0},
      {"a picture, a tick due sooner", true, true, 4, false, true, 3, 3},
      {"a look in the middle of work", true, false, 0, false, true, kNoTimeout, 0},
      {"a held button, nothing to do", true, false, 0, true, true, kNoTimeout, kNoTimeout},
      {"a held button, a tick due", true, false, 0, true, true, 30, 30},
      {"a loop waiting for a press", true, false, 0, true, false, kNoTimeout, up},
      {"a loop waiting for a press, due", true, false, 0, true, false, 1, std::min(1, up)},
  };
  for (const auto& c : cases) {
    vlsdl::WaitCase w;
    w.buttonPoll = c.button;
    w.shown = c.shown;
    w.sincePictureMs = c.sincePicture;
    w.quietBefore = c.quietBefore;
    w.buttonHeld = c.held;
    w.dueMs = c.due;
    EXPECT_EQ(vlsdl::WaitMs(w), c.wait) << c.what;
  }
}

// Which video driver the window takes: one that shows nothing only when asked for; a fall-back
// from SDL's X11 driver where DISPLAY names a display is no proof that no display can be reached
// (under load the X server may refuse a connection for a moment): the X11 driver is tried again.
TEST(SdlVideoDriver, AFallBackWhereADisplayIsNamedTriesX11Again) {
  struct Case {
    const char* driver;
    bool asked, displayNamed;
    vlsdl::DriverChoice choice;
  };
  const Case cases[] = {
      {"x11", false, true, vlsdl::DriverChoice::kShow},
      {"wayland", false, false, vlsdl::DriverChoice::kShow},
      {"offscreen", true, true, vlsdl::DriverChoice::kShow},
      {"dummy", true, false, vlsdl::DriverChoice::kShow},
      {"offscreen", false, true, vlsdl::DriverChoice::kRetryX11},
      {"DUMMY", false, true, vlsdl::DriverChoice::kRetryX11},
      {"offscreen", false, false, vlsdl::DriverChoice::kNoDisplay},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vlsdl::ChooseDriver(c.driver, c.asked, c.displayNamed), c.choice)
        << c.driver << " asked " << c.asked << " display " << c.displayNamed;
}

// A run is no session of the user's only on a driver that shows nothing, asked for or fallen back
// to where no display is named; a fall-back where one is named is the window's to try again.
TEST(SdlVideoDriver, OnlyADriverThatShowsNothingWhereNoDisplayIsNamedRunsUnseen) {
  const struct {
    const char* driver;
    bool asked, displayNamed, unseen;
  } cases[] = {
      {"x11", false, true, false},     {"wayland", false, false, false}, {"offscreen", true, true, true},
      {"dummy", true, false, true},    {"offscreen", false, false, true}, {"DUMMY", false, false, true},
      {"offscreen", false, true, false}, {"dummy", false, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vlsdl::RunsUnseen(c.driver, c.asked, c.displayNamed), c.unseen)
        << c.driver << " asked " << c.asked << " display " << c.displayNamed;
}

// SDL's X11 driver failing to start, simulated: started again by name while the display answers
// it comes up at the third attempt; failing every time, or with a display that never answers, the
// refusal names the display and SDL's own reason, never that no display can be reached.
TEST(SdlVideoDriver, X11IsStartedAgainAndItsFailureSaysSDLsReason) {
  int starts = 0, waits = 0, failures = 2;
  bool answers = true;
  vlsdl::X11Restart restart;
  restart.displayAnswers = [&] { return answers; };
  restart.start = [&](std::string* reason) {
    ++starts;
    if (failures-- > 0) {
      *reason = "x11 not available";
      return false;
    }
    return true;
  };
  restart.wait = [&](unsigned) { ++waits; };
  std::string error;
  EXPECT_TRUE(vlsdl::RestartX11(restart, ":7", &error));
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(error, "");

  starts = waits = 0;
  failures = 1000;
  EXPECT_FALSE(vlsdl::RestartX11(restart, ":7", &error));
  EXPECT_EQ(starts, restart.attempts);
  EXPECT_EQ(error, "SDL's X11 video driver does not start on the display \":7\": x11 not available");

  starts = 0;
  answers = false;
  EXPECT_FALSE(vlsdl::RestartX11(restart, ":7", &error));
  EXPECT_EQ(starts, 1);  // asked once, for its reason
  EXPECT_EQ(error, "the display \":7\" does not answer (SDL's X11 video driver: x11 not available)");
  EXPECT_EQ(error.find("no display"), std::string::npos);
}

// ---- The window on an X display ----
// The screen lives in memory the X server reads, so that what the program draws is shown without
// being copied, and only when it is presented; the window's other sizes and its closing keep the
// picture.

// These cases run on a virtual display of their own (the ctest entry platform_backend_x11 sets
// VELMORA_OWN_DISPLAY).
class SdlOnX11Test : public SdlBackendTest {
 protected:
  void SetUp() override {
    if (!std::getenv("VELMORA_OWN_DISPLAY"))
      GTEST_SKIP() << "runs on a virtual display of its own: ctest -R platform_backend_x11";
    unsetenv("SDL_VIDEODRIVER");
    Start(320, 240);
    if (!opened) FAIL() << "the window did not open on the X display";
  }
  // Takes the window manager's and the server's first events (the window shown, exposed) until
  // a while passes without a present.
  void Settle() {
    int quiet = 0;
    vltest::RepeatUntil([&] { return quiet >= 10; },
                        [&] {
                          const long before = backend.PresentCount();
                          backend.PollFor(vlui::PollKind::kEvents);
                          quiet = backend.PresentCount() == before ? quiet + 1 : 0;
                          SDL_Delay(10);
                        },
                        500, "a window at rest");
  }
  // The window SDL shows.
  static SDL_Window* ShownWindow() {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
    return window;
  }
  // Takes the input until done holds, polling tries times at most, a little apart.
  template <class Done>
  void PollUntil(Done done, long tries, const char* what) {
    vltest::RepeatUntil(done,
                        [this] {
                          backend.PollFor(vlui::PollKind::kEvents);
                          SDL_Delay(20);
                        },
                        tries, what);
  }
  // A pixel of the window as the X server shows it.
  UInt32 Shown(int h, int v) {
    vlui::Picture picture;
    std::string error;
    EXPECT_TRUE(backend.ReadWindow(&picture, &error)) << error;
    if (h >= picture.width || v >= picture.height) return 0xDEADu;
    return picture.pixels[std::size_t(v) * std::size_t(picture.width) + std::size_t(h)];
  }
  void Paint(const Rect& r, const RGBColor& colour) {
    GrafPtr saved = PortCurrentPort();
    PortSetPort(vlui::ScreenPort());
    PortRGBForeColor(&colour);
    PortPaintRect(&r);
    PortSetPort(saved);
  }
};

TEST_F(SdlOnX11Test, TheScreenIsSharedAndShownOnlyWhenPresented) {
  ASSERT_TRUE(backend.SharesScreen()) << "the X server did not take the screen's memory";
  Settle();
  const RGBColor blue{0, 0, 65535};
  Paint(Rect{100, 40, 120, 90}, blue);
  const PixMap* pm = vlui::ScreenPixMap();
  reinterpret_cast<UInt32*>(pm->baseAddr + std::ptrdiff_t(200) * pm->rowBytes)[200] = 0x00FF0000u;
  const long presents = backend.PresentCount();
  backend.PollFor(vlui::PollKind::kButton);
  EXPECT_EQ(backend.PresentCount(), presents + 1);
  EXPECT_EQ(Shown(60, 110), 0x0000FFu);
  EXPECT_NE(Shown(200, 200), 0xFF0000u) << "pixels written behind the drawing layer's back were shown";
  backend.Present(true);
  EXPECT_EQ(Shown(200, 200), 0xFF0000u);
}

// A present does not wait for the server to take the pixels: the program waits before it next
// writes into them, once, and what the server shows is what was presented.
TEST_F(SdlOnX11Test, TheServerIsWaitedForOnlyBeforeTheScreenIsWrittenAgain) {
  ASSERT_TRUE(backend.SharesScreen());
  Settle();
  const RGBColor blue{0, 0, 65535}, red{65535, 0, 0};
  Paint(Rect{100, 40, 120, 90}, blue);
  backend.PollFor(vlui::PollKind::kButton);
  EXPECT_TRUE(backend.PresentPending());
  backend.PollFor(vlui::PollKind::kEvents);  // nothing drawn: nothing shown, nothing waited for
  EXPECT_TRUE(backend.PresentPending());
  Paint(Rect{0, 0, 10, 10}, red);
  EXPECT_FALSE(backend.PresentPending()) << "drawing into the screen did not wait for the server";
  EXPECT_EQ(Shown(60, 110), 0x0000FFu);
  EXPECT_NE(Shown(5, 5), 0xFF0000u) << "not presented yet";
  backend.PollFor(vlui::PollKind::kButton);
  EXPECT_EQ(Shown(5, 5), 0xFF0000u);
  // Closing the window waits too, and leaves nothing to wait for.
  backend.Close();
  opened = false;
  Paint(Rect{0, 0, 2, 2}, blue);
}

// A new size gives the screen new shared memory at that size; closing the window leaves the
// screen its picture in memory of its own.
TEST_F(SdlOnX11Test, ANewSizeAndClosingKeepThePicture) {
  SDL_Window* window = ShownWindow();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 400, 300);
  PollUntil([] { return vlui::ScreenWidth() == 400 && vlui::ScreenHeight() == 300; }, 500,
            "the screen at the window's new size");
  EXPECT_TRUE(backend.SharesScreen());
  Settle();
  const RGBColor green{0, 65535, 0};
  Paint(Rect{280, 380, 290, 390}, green);
  backend.PollFor(vlui::PollKind::kButton);
  EXPECT_EQ(Shown(385, 285), 0x00FF00u);
  backend.Close();
  opened = false;
  const PixMap* pm = vlui::ScreenPixMap();
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(reinterpret_cast<const UInt32*>(pm->baseAddr + std::ptrdiff_t(285) * pm->rowBytes)[385], 0x00FF00u);
  const RGBColor red{65535, 0, 0};
  Paint(Rect{0, 0, 2, 2}, red);  // drawing into the screen still works
  EXPECT_EQ(reinterpret_cast<const UInt32*>(pm->baseAddr)[0], 0xFF0000u);
}


#if VL_HAVE_X11
// Where no window manager runs, the keys go to the window that last asked for them and, once it
// is gone, to nobody: another program's window that took them and closed leaves this one deaf to
// every key. A press in the window takes the keys back, as a window manager gives them to a window
// clicked.
TEST_F(SdlOnX11Test, APressInTheWindowTakesBackTheKeysOtherWindowsLeftToNobody) {
  Settle();
  SDL_Window* window = ShownWindow();
  ASSERT_NE(window, nullptr);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  const Window shown = info.info.x11.window;
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  auto focus = [other] {
    Window at = None;
    int revert = 0;
    XGetInputFocus(other, &at, &revert);
    return at;
  };
  ASSERT_EQ(focus(), shown) << "the window did not have the keys when it opened";
  XSetInputFocus(other, None, RevertToNone, CurrentTime);
  XSync(other, False);
  PollUntil([window] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) == 0; }, 500,
            "the window without the keys");
  PushButton(SDL_MOUSEBUTTONDOWN, 30, 40);
  PushButton(SDL_MOUSEBUTTONUP, 30, 40);
  Drain();
  PollUntil([&focus, shown] { return focus() == shown; }, 100, "the keys back in the window after a press in it");
  EXPECT_EQ(focus(), shown);
  XCloseDisplay(other);
}
#endif

}  // namespace

#endif