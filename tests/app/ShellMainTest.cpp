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
#include "CApplication.h"
#include "CDocument.h"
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

  // Called the first time the program waits for input, with the requests the shell gave.
  std::function<void(const OpenRequests&)> duringRun;
  OpenRequests requests;
  int runs = 0;
  std::string title;
  FramePlacement placement;
  int show = 0;
  Point resizeTo;  // (h = width, v = height) when set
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
  ASSERT_TRUE(channel.Listen(&error)) << error;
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
      return InstanceChannel::Send({"/a.vl", "/b.vl"}, std::chrono::seconds(10), &reason);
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
