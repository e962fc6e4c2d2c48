#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "CannedInstance.h"
#include "CApplication.h"
#include "CDocument.h"
#include "Commands.h"
#include "Events.h"
#include "InstanceChannel.h"
#include "Profile.h"
#include "Resources.h"
#include "Screen.h"
#include "ShellMain.h"
#include "TempFolder.h"
#include "Windows.h"

namespace fs = std::filesystem;

namespace {

constexpr Rect kModalBounds{100, 100, 200, 300};

struct QuitSource : vlui::EventSource {
  QuitSource(CApplication* app, std::vector<std::string>* documents) : app(app), documents(documents) {}
  void Refill() override {
    if (quitting) return;
    quitting = true;
    if (first) first();
    for (long i = 1; i <= app->CountDirectors(); ++i) {
      if (auto* document = dynamic_cast<CDocument*>(app->GetDirector(i))) {
        Str255 name;
        document->GetName(name);
        documents->push_back(name.Std());
      }
    }
    vlui::PostCommand(1);
  }
  CApplication* app;
  std::vector<std::string>* documents;
  bool quitting = false;
  std::function<void()> first;  // at the first wait for input, before the documents are noted
};

// A backend stand-in: the frame is a screen of the placement's size (or 640 by 480), the run
// opens the launch documents and quits at once.
class FakeHost : public ShellHost {
 public:
  ScreenMetrics Metrics() override {
    ScreenMetrics m;
    PortSetRect(&m.area, 0, 0, 1000, 800);
    m.fullScreenWidth = 1000;
    m.fullScreenHeight = 780;
    m.captionHeight = 20;
    return m;
  }
  int Run(const std::string& runTitle, const FramePlacement& runPlacement, int showCommand,
          const std::function<CApplication*()>& makeApp) override {
    ++runs;
    title = runTitle;
    placement = runPlacement;
    show = showCommand;
    if (placement.stored)
      vlui::InitScreen(placement.bounds.right - placement.bounds.left, placement.bounds.bottom - placement.bounds.top);
    else
      vlui::InitScreen(640, 480);
    if (resizeTo.h) vlui::ResizeScreen(resizeTo.h, resizeTo.v);
    CApplication* app = makeApp();
    if (!app) return 4;
    // The first time the program asks for input: note its documents, then quit.
    QuitSource source(app, &documents);
    if (duringRun) source.first = [this] { duringRun(requests); };
    vlui::EventSource* previous = vlui::SetEventSource(&source);
    app->Run();
    vlui::SetEventSource(previous);
    delete app;
    vlui::ShutdownScreen();
    return 0;
  }
  bool CurrentFrame(Rect* frame, Boolean* zoomed) override {
    if (!vlui::ScreenReady()) return false;
    PortSetRect(frame, 0, 0, vlui::ScreenWidth(), vlui::ScreenHeight());
    *zoomed = false;
    return true;
  }

  void TakeOpenRequests(OpenRequests given) override { requests = std::move(given); }
  bool CheckDisplay(std::string* name, std::string* reason) override {
    *name = display;
    *reason = displayRefusal;
    return displayRefusal.empty();
  }

  // Called the first time the program waits for input, with the requests the shell gave.
  std::function<void(const OpenRequests&)> duringRun;
  OpenRequests requests;
  int runs = 0;
  std::string title;
  FramePlacement placement;
  int show = 0;
  Point resizeTo;  // (h = width, v = height) when set
  std::string display;         // the display the frame shows on
  std::string displayRefusal;  // when set, the display does not answer, for this reason
  std::vector<std::string> documents;
};

class ShellMainFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlalert::ClearLog();
    vlui::ResetEvents();
  }
  void TearDown() override {
    vlres::ResetResourceChain();
    vlalert::ClearLog();
  }
  std::string File(const std::string& name) { return work.Write(name, "x"); }
  int Ini(const char* key, int fallback) {
    return int(GetPrivateProfileIntA("FRAME", key, fallback, gIniFilePath));
  }

  vltest::TempFolder work;
  const std::string home = work.UseAsConfigHome();
  const fs::path& folder = work.Root();
};

}  // namespace

TEST_F(ShellMainFixture, FirstStartWritesThePlacementTheNextStartReads) {
  FakeHost first;
  first.resizeTo = Point{500, 700};  // the user made the frame 700 by 500
  EXPECT_EQ(ShellMain({}, first), 0);
  EXPECT_EQ(first.title, "Velmora");
  // No [FRAME] section: the full screen below the caption.
  EXPECT_TRUE(first.placement.stored);
  EXPECT_EQ(first.placement.bounds, (Rect{0, 0, 800, 1000}));
  EXPECT_EQ(first.show, kShowNormal);
  // The run made one untitled document; the frame was written when it went.
  EXPECT_EQ(first.documents, std::vector<std::string>{"Untitled"});
  EXPECT_EQ(Ini("right", -1), 700);
  EXPECT_EQ(Ini("bottom", -1), 500);
  EXPECT_EQ(Ini("Maximized", -1), 0);

  FakeHost second;
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "Maximized", "1", gIniFilePath));
  EXPECT_EQ(ShellMain({}, second), 0);
  EXPECT_TRUE(second.placement.stored);
  EXPECT_EQ(second.placement.bounds, (Rect{0, 0, 500, 700}));
  EXPECT_EQ(second.show, kShowMaximized);
}

TEST_F(ShellMainFixture, APlacementOnePixelOutsideTheScreenIsIgnored) {
  FakeHost first;
  ShellMain({}, first);
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "right", "1001", gIniFilePath));
  FakeHost second;
  ShellMain({}, second);
  EXPECT_FALSE(second.placement.stored);
  // The window layer placed it (640 by 480 here), and that is what is written.
  EXPECT_EQ(Ini("right", -1), 640);
}

TEST_F(ShellMainFixture, CommandLineDocumentsOpenInOrder) {
  FakeHost host;
  ShellArguments arguments;
  arguments.files = {File("second.vl"), File("first.vl"), (folder / "not-a-name\xff.vl").string()};
  EXPECT_EQ(ShellMain(arguments, host), 0);
  EXPECT_EQ(host.documents, (std::vector<std::string>{"second.vl", "first.vl"}));
}

// A second start makes no frame: it hands its files, as absolute paths in order, to the one that
// runs (stood in for by the lock and the socket held here) and ends with 0 once they are taken.
TEST_F(ShellMainFixture, ASecondStartHandsItsFilesToTheRunningOne) {
  InstanceLock running;
  ASSERT_TRUE(running.Acquire());
  InstanceChannel channel;
  std::string error;
  ASSERT_TRUE(channel.Listen(&error, "")) << error;
  const std::string cwd = fs::current_path().string();
  for (const auto& files : {std::vector<std::string>{"plan.vl", "/elsewhere/other.vl", "../up.vl"},
                            std::vector<std::string>{}}) {
    ShellArguments arguments;
    arguments.files = files;
    FakeHost host;
    auto second = std::async(std::launch::async, [&] { return ShellMain(arguments, host); });
    std::vector<std::string> taken;
    bool came = false;
    for (int i = 0; i < 1000 && !came; ++i) {
      came = channel.Take(&taken);
      if (!came) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(came);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(host.runs, 0);
    const std::vector<std::string> want =
        files.empty() ? std::vector<std::string>{}
                      : std::vector<std::string>{cwd + "/plan.vl", "/elsewhere/other.vl", cwd + "/../up.vl"};
    EXPECT_EQ(taken, want);
  }
}

// Where the running one cannot be reached (its lock taken, nothing listening: a stale socket or
// none) the start says so and fails, opening nothing; where it ends meanwhile and lets its lock go,
// the start runs as the one instance and opens the files itself.
TEST_F(ShellMainFixture, ARunningOneThatCannotBeReachedFailsTheStart) {
  InstanceLock running;
  ASSERT_TRUE(running.Acquire());
  ShellArguments arguments;
  arguments.files = {File("plan.vl")};
  arguments.listenWait = std::chrono::milliseconds(300);
  FakeHost host;
  EXPECT_EQ(ShellMain(arguments, host), kShellUnreachable);
  EXPECT_EQ(host.runs, 0);

  arguments.listenWait = std::chrono::seconds(20);
  auto second = std::async(std::launch::async, [&] { return ShellMain(arguments, host); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  running.Release();
  EXPECT_EQ(second.get(), 0);
  EXPECT_EQ(host.runs, 1);
  EXPECT_EQ(host.documents, std::vector<std::string>{"plan.vl"});
}

// The running one listens while it runs and takes requests while it waits for input; files that
// come while a modal dialog or alert is up wait until it is gone. It stops listening when its run
// ends.
TEST_F(ShellMainFixture, TheRunningOneTakesRequestsOutsideModalDialogs) {
  FakeHost host;
  std::vector<std::string> seen;
  bool cameWhileModal = false;
  host.duringRun = [&](const ShellHost::OpenRequests& requests) {
    ASSERT_TRUE(requests);
    auto sender = std::async(std::launch::async, [] {
      std::string reason;
      return InstanceChannel::Send({"/a.vl", "/b.vl"}, "", std::chrono::seconds(10), &reason);
    });
    WindowPtr modal = PortNewWindow(nullptr, &kModalBounds, Str255("modal"), true, dBoxProc, kFirstWindowOfClass,
                                    false, 0);
    PortSetWindowLayer(modal, WindowLayer::kModal);
    for (int i = 0; i < 1000 && !cameWhileModal; ++i) {
      cameWhileModal = requests(&seen);
      if (!cameWhileModal) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(sender.get(), InstanceChannel::Sent::kTaken);
    PortDisposeWindow(modal);
    EXPECT_FALSE(requests(&seen));
  };
  EXPECT_EQ(ShellMain({}, host), 0);
  EXPECT_TRUE(cameWhileModal);
  EXPECT_EQ(seen, (std::vector<std::string>{"/a.vl", "/b.vl"}));
  EXPECT_FALSE(fs::exists(InstanceChannel::SocketPath()));
}

// A start ends with 0 only when the running one took its files: a refusal, a quit in progress or
// another display ends it with 1, saying why, and makes no frame.
TEST_F(ShellMainFixture, ASecondStartFailsUnlessItsFilesWereTaken) {
  InstanceLock running;
  ASSERT_TRUE(running.Acquire());
  const struct {
    const char* answer;
    int status;
    const char* said;
  } cases[] = {
      {"ok\n", 0, ""},
      {"refused\n", kShellUnreachable, "refused the request"},
      {"quitting\n", kShellUnreachable, "quitting: the file was not opened"},
      {"another display :72\n", kShellUnreachable,
       "on the display \":72\", not on this start's \":99\": the file was not opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CannedInstance other(InstanceChannel::SocketPath(), c.answer);
    ASSERT_TRUE(other.Listening()) << other.Why();
    ShellArguments arguments;
    arguments.files = {"/plan.vl"};
    FakeHost host;
    host.display = ":99";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShellMain(arguments, host), c.status);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(host.runs, 0);
    EXPECT_EQ(other.Request(), std::string(InstanceChannel::kRequestHead) + "display :99\n/plan.vl" + std::string(1, '\0'));
    fs::remove(InstanceChannel::SocketPath());
  }
}

// A start whose own display does not answer hands nothing over, and runs nothing: it ends with 4
// and the reason, whether or not another one runs.
TEST_F(ShellMainFixture, AStartWhoseDisplayDoesNotAnswerHandsNothingOver) {
  for (const bool another : {true, false}) {
    SCOPED_TRACE(another);
    InstanceLock running;
    if (another) ASSERT_TRUE(running.Acquire());
    CannedInstance other(InstanceChannel::SocketPath(), "ok\n");
    ASSERT_TRUE(other.Listening()) << other.Why();
    ShellArguments arguments;
    arguments.files = {File("plan.vl")};
    FakeHost host;
    host.displayRefusal = "the display \":99\" does not answer";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShellMain(arguments, host), kShellNoDisplay);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velmora: the display \":99\" does not answer\n");
    EXPECT_EQ(host.runs, 0);
    EXPECT_FALSE(other.Served());
    fs::remove(InstanceChannel::SocketPath());
  }
}

// While the running one asks its quit questions a later start is told that it is quitting, and
// nothing is taken: the files would never be opened.
TEST_F(ShellMainFixture, ALaterStartDuringTheQuitQuestionsIsToldItQuits) {
  FakeHost host;
  host.duringRun = [](const ShellHost::OpenRequests&) {
    auto* document = dynamic_cast<CDocument*>(gApplication->GetDirector(1));
    ASSERT_NE(document, nullptr);
    document->dirty = true;  // the quit asks whether to save it
  };
  std::vector<int> asked;
  std::vector<std::string> seen;
  bool came = false;
  InstanceChannel::Sent sent = InstanceChannel::Sent::kFailed;
  vlalert::SetAnswerer([&](const vlalert::Record& record) {
    asked.push_back(record.id);
    auto sender = std::async(std::launch::async, [] {
      std::string reason;
      return InstanceChannel::Send({"/a.vl"}, "", std::chrono::seconds(10), &reason);
    });
    while (sender.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
      came = host.requests(&seen) || came;
    sent = sender.get();
    return 2;  // Don't Save
  });
  EXPECT_EQ(ShellMain({}, host), 0);
  vlalert::SetAnswerer(nullptr);
  EXPECT_EQ(asked, std::vector<int>{kSaveChangesAlert});
  EXPECT_EQ(sent, InstanceChannel::Sent::kQuitting);
  EXPECT_FALSE(came);
  EXPECT_TRUE(seen.empty());
}
