// The X display's clipboard with xclip as the other program, both ways, with data large enough
// to go in INCR steps, and a bound on what reading takes. These cases run on a virtual display of their own (the ctest
// entry platform_backend_x11 sets VELMORA_OWN_DISPLAY), never on the user's clipboard.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "TempFolder.h"
#include "sdl/X11Clipboard.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  Bytes bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VELMORA_OWN_DISPLAY"))
      GTEST_SKIP() << "runs on a virtual display of its own: ctest -R platform_backend_x11";
    if (std::system("command -v xclip > /dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is missing";
    ASSERT_TRUE(clipboard.Open(nullptr)) << "the display cannot be opened";
  }
  void TearDown() override {
    for (pid_t pid : background) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    clipboard.Close();
  }

  // Runs xclip with the arguments, its output into the file (none: /dev/null), answering the
  // clipboard's requests until it ends; its exit status, or -1 when it did not end in time.
  int Xclip(const std::vector<std::string>& arguments, const std::string& output = "/dev/null") {
    const pid_t pid = Start(arguments, output);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      clipboard.Pump();
      usleep(2000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  // xclip left to serve the clipboard it takes (-quiet keeps it in the foreground).
  void XclipServes(const std::vector<std::string>& arguments) {
    std::vector<std::string> quiet = arguments;
    quiet.push_back("-quiet");
    background.push_back(Start(quiet, "/dev/null"));
  }
  pid_t Start(const std::vector<std::string>& arguments, const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (!freopen(output.c_str(), "wb", stdout)) _exit(126);
      std::vector<char*> argv{const_cast<char*>("xclip"), const_cast<char*>("-selection"),
                              const_cast<char*>("clipboard")};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp("xclip", argv.data());
      _exit(127);
    }
    return pid;
  }
  // Pumps until another program took the clipboard (the count grew), up to ten seconds.
  bool TakenOver(UInt32 before) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      clipboard.Pump();
      if (clipboard.ChangeCount() != before) return true;
      usleep(5000);
    }
    return false;
  }

  vltest::TempFolder temp;
  vlsdl::X11Clipboard clipboard;
  std::vector<pid_t> background;
};

TEST_F(X11ClipboardTest, AnotherProgramPastesItsTextAndItemsLargeOnesInSteps) {
  const std::string text = "caf\xC3\xA9 au lait";
  const Bytes small{'P', 'N', 'G', 0, 1, 2};
  const Bytes large = RandomBytes(5 * vlsdl::X11Clipboard::kIncrStep + 123);
  const UInt32 before = clipboard.ChangeCount();
  ASSERT_TRUE(clipboard.SetContents(&text, {{"image/png", small}, {"image/bmp", large}, {"Mac-PICT", small}}));
  EXPECT_TRUE(clipboard.Owns());

  const std::string targets = temp.Path("targets");
  ASSERT_EQ(Xclip({"-o", "-t", "TARGETS"}, targets), 0);
  const std::string names = vltest::TempFolder::Read(targets);
  for (const char* target : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "image/png", "image/bmp", "Mac-PICT"})
    EXPECT_NE(names.find(target), std::string::npos) << target << " in\n" << names;

  const struct {
    const char* target;
    Bytes expected;
  } cases[] = {{"UTF8_STRING", Bytes(text.begin(), text.end())}, {"image/png", small}, {"image/bmp", large}};
  for (const auto& c : cases) {
    const std::string out = temp.Path(std::string("out-") + (c.target[0] == 'U' ? "text" : c.target + 6));
    ASSERT_EQ(Xclip({"-o", "-t", c.target}, out), 0) << c.target;
    const std::string pasted = vltest::TempFolder::Read(out);
    EXPECT_EQ(Bytes(pasted.begin(), pasted.end()), c.expected) << c.target;
  }
  // Its own taking of the clipboard is no change from outside.
  EXPECT_EQ(clipboard.ChangeCount(), before);
}

// The program waiting for input at rest wakes when another program pastes what it holds: the wait
// watches the clipboard's connection too, so the paste is answered at once, not when the wait
// runs out (here a minute, longer than the test may take).
TEST_F(X11ClipboardTest, AnotherProgramsPasteEndsAWaitForInput) {
  const std::string text = "awake";
  ASSERT_TRUE(clipboard.SetContents(&text, {}));
  vlsdl::XInputWatch input;
  input.Watch({nullptr, clipboard.Connection()});
  // What owning the clipboard brings back is taken first: then nothing comes.
  while (input.Wait(200)) clipboard.Pump();
  const std::string out = temp.Path("out");
  const pid_t xclip = Start({"-o"}, out);
  EXPECT_TRUE(input.Wait(60000));
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    input.Wait(10);
    clipboard.Pump();
    ended = waitpid(xclip, &status, WNOHANG) == xclip;
  }
  if (!ended) background.push_back(xclip);  // ended by the tear-down
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(vltest::TempFolder::Read(out), text);
}

TEST_F(X11ClipboardTest, AnotherProgramsPictureArrivesInStepsAndItsTakingCounts) {
  const Bytes picture = RandomBytes(3 * 1024 * 1024 + 17);
  const std::string file = temp.Write("picture.png", std::string(picture.begin(), picture.end()));
  const UInt32 before = clipboard.ChangeCount();
  XclipServes({"-i", "-t", "image/png", file});
  ASSERT_TRUE(TakenOver(before));
  EXPECT_FALSE(clipboard.Owns());

  const std::vector<std::string> types = clipboard.DataTypes();
  EXPECT_NE(std::find(types.begin(), types.end(), "image/png"), types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), "TARGETS"), types.end());
  Bytes got;
  ASSERT_TRUE(clipboard.GetData("image/png", &got));
  EXPECT_EQ(got, picture);
  std::string text;
  EXPECT_FALSE(clipboard.GetText(&text));
  EXPECT_FALSE(clipboard.GetData("image/bmp", &got));
  // Reading takes no more than its bound, however the owner sends it.
  clipboard.SetMaxTransfer(picture.size());
  ASSERT_TRUE(clipboard.GetData("image/png", &got));
  EXPECT_EQ(got, picture);
  clipboard.SetMaxTransfer(picture.size() - 1);
  EXPECT_FALSE(clipboard.GetData("image/png", &got));
  clipboard.SetMaxTransfer(vlsdl::X11Clipboard::kMaxTransfer);

  // Taking it back: the other program lets go.
  const std::string mine = "mine";
  ASSERT_TRUE(clipboard.SetContents(&mine, {}));
  ASSERT_TRUE(clipboard.GetText(&text));
  EXPECT_EQ(text, mine);
}

// Events of a quiet type (here a client message the test sends itself; the backend's are the
// server's word that it has taken a picture) are read and dropped as they come, and the wait
// goes on past them; other input behind them still ends it.
TEST(XInputWatchTest, QuietEventsAreReadAndDroppedAndTheWaitGoesOnPastThem) {
  if (!std::getenv("VELMORA_OWN_DISPLAY"))
    GTEST_SKIP() << "runs on a virtual display of its own: ctest -R platform_backend_x11";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  XSync(display, False);
  auto sendQuiet = [&] {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XA_STRING;
    event.xclient.format = 32;
    XSendEvent(display, window, False, NoEventMask, &event);
  };
  vlsdl::XInputWatch input;
  input.Watch({display});
  input.Quiet(display, ClientMessage);

  sendQuiet();
  const unsigned long sent = NextRequest(display) - 1;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(input.Wait(300), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300)) << "the wait ended early";
  EXPECT_EQ(XEventsQueued(display, QueuedAlready), 0) << "the quiet event was left in the queue";
  EXPECT_GE(LastKnownRequestProcessed(display), sent) << "what the event told was not noted";

  sendQuiet();
  XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>("x"), 1);
  EXPECT_EQ(input.Wait(10000), 1u);
  XEvent next;
  XNextEvent(display, &next);
  EXPECT_EQ(next.type, PropertyNotify);
  EXPECT_EQ(XEventsQueued(display, QueuedAlready), 0);

  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
