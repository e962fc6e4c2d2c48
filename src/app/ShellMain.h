// The program's start and end around the application: one instance at a time (a later start hands
// its files to it through InstanceChannel), the file types and menu keys handed to the platform
// layer, the help and INI paths, the frame placed from the INI file and written back when it
// goes, the companion program, the scene library, and the documents given on the command line.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "MacTypes.h"
#include "ShellStartup.h"

class CApplication;

// What the shell needs of the backend that shows the frame (the native window holding the
// virtual screen).
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  // True for the user's own window: it takes part in the one-instance rule and its placement
  // is kept in the INI file. A run without a window the user sees (headless) does neither.
  virtual bool UserSession() const { return true; }
  // For a user session: whether the display the frame would show on answers, with its name in
  // *name (as the system names it: DISPLAY for X); false with the reason in *reason when it does
  // not, where opening the frame would fail the same way.
  virtual bool CheckDisplay(std::string* name, std::string* /*reason*/) {
    name->clear();
    return true;
  }
  // The screen area the frame may cover and the system's full-screen metrics.
  virtual ScreenMetrics Metrics() = 0;
  // Shows the frame (title, placement, show command) and runs the application makeApp makes
  // in it until the program ends; answers the program's exit status.
  virtual int Run(const std::string& title, const FramePlacement& placement, int showCommand,
                  const std::function<CApplication*()>& makeApp) = 0;
  // Where the frame is now (while it stands); false when there is none.
  virtual bool CurrentFrame(Rect* frame, Boolean* zoomed) = 0;
  // Later starts' requests, for a host whose frame can show them (set before Run): asked each
  // time the program waits for input, it answers true when the frame is to come to the front and
  // appends the files to open, which the host opens as files dropped on it (OpenDroppedFiles).
  using OpenRequests = std::function<bool(std::vector<std::string>* paths)>;
  virtual void TakeOpenRequests(OpenRequests) {}
  // What the program's wait for input watches for those requests (asked before it waits): their
  // descriptors, appended, and the time by which one being read is due, lowering *due to it.
  using RequestWakes = std::function<void(std::vector<int>* descriptors, std::chrono::steady_clock::time_point* due)>;
  virtual void WatchOpenRequests(RequestWakes) {}
};

struct ShellArguments {
  std::vector<std::string> files;  // documents to open at start, in order
  int showCommand = kShowNormal;
  // A start that finds another instance running: how long it looks for the other's socket while
  // the lock stays taken, and how long it waits for the other's answer.
  std::chrono::milliseconds listenWait{5000};
  std::chrono::milliseconds answerWait{10000};
};

// The start folder: the current folder when the program started.
extern std::string gStartFolder;

// Runs the program and answers the host's status. A user session first checks its display (the
// reason on stderr and kShellNoDisplay when it does not answer). One instance runs at a time: a
// start that finds another running hands it its files (as absolute paths, in order; none only
// brings it to the front) and answers 0 once it has taken them. It says why on stderr and answers
// kShellUnreachable when the other cannot be reached, refuses them, is quitting, or shows on
// another display than this start's (InstanceChannel::SameDisplay): nothing opens there. The
// running one opens them as files dropped on it, once no modal dialog or alert is up.
inline constexpr int kShellUnreachable = 1;
inline constexpr int kShellNoDisplay = 4;
int ShellMain(const ShellArguments& arguments, ShellHost& host);

// Files dropped on the program (or given at launch): the application comes to the front and
// opens each in turn, in the order given; a path no reply can name is skipped.
void OpenDroppedFiles(const std::vector<std::string>& paths);
