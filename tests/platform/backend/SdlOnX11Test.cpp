// The SDL backend's window on an X display: the screen lives in memory the X server reads, so that
// what the program draws is shown without being copied, and only when it is presented; the
// window's other sizes and its closing keep the picture. These cases run on a virtual display of
// their own (the ctest entry platform_backend_x11 sets VELMORA_OWN_DISPLAY).
#include <gtest/gtest.h>

#if VL_HAVE_SDL

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Pictures.h"
#include "QuickDraw.h"
#include "RepeatUntil.h"
#include "Screen.h"
#include "Ticks.h"
#include "sdl/SdlBackend.h"

namespace {

class SdlOnX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VELMORA_OWN_DISPLAY"))
      GTEST_SKIP() << "runs on a virtual display of its own: ctest -R platform_backend_x11";
    unsetenv("SDL_VIDEODRIVER");
    vlclock::UseVirtualClock(false);
    vlui::ResetEvents();
    vlsdl::Options options;
    options.width = 320;
    options.height = 240;
    std::string error;
    opened = backend.Open(options, &error);
    ASSERT_TRUE(opened) << error;
    vlui::SetEventSource(&backend);
  }
  void TearDown() override {
    vlui::SetEventSource(nullptr);
    vlui::ShutdownScreen();
    if (opened) backend.Close();
    vlui::ResetEvents();
    vlclock::UseVirtualClock(true);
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

  vlsdl::SdlBackend backend;
  bool opened = false;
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

// A new size gives the screen new shared memory at that size; closing the window leaves the
// screen its picture in memory of its own.
TEST_F(SdlOnX11Test, ANewSizeAndClosingKeepThePicture) {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 400, 300);
  vltest::RepeatUntil([] { return vlui::ScreenWidth() == 400 && vlui::ScreenHeight() == 300; },
                      [this] {
                        backend.PollFor(vlui::PollKind::kEvents);
                        SDL_Delay(20);
                      },
                      500, "the screen at the window's new size");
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

}  // namespace

#endif
