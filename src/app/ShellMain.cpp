#include "ShellMain.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ApplicationMain.h"
#include "ClipboardConversion.h"
#include "CApplication.h"
#include "FilePaths.h"
#include "Folders.h"
#include "InstanceChannel.h"
#include "MessageBox.h"
#include "PString.h"
#include "Profile.h"
#include "ProjectionStore.h"
#include "Q3Core.h"
#include "Shell.h"
#include "StandardFile.h"
#include "VLApplication.h"
#include "Windows.h"

std::string gStartFolder;

namespace {

constexpr std::size_t kTitleLength = 82;

constexpr int kReplyNameLength = 63;

// A reply for each path. A path no reply can name (a name too long, or without an exact Mac
// Roman form) gets a reply that is not good, holding what fits of its name, so that the
// application reports it rather than passing over it.
std::vector<SFReply> RepliesFor(const std::vector<std::string>& paths) {
  std::vector<SFReply> replies;
  for (const std::string& path : paths) {
    SFReply reply;
    if (vlui::FillOpenReply(path, &reply) && reply.fName.Length() > 0) {
      replies.push_back(reply);
      continue;
    }
    reply = SFReply{};
    std::string name = Utf8ToMacRoman(vlfiles::LeafName(path));
    if (name.empty()) name = Utf8ToMacRoman(path);
    if (name.size() > std::size_t(kReplyNameLength)) name = name.substr(0, kReplyNameLength - 1) + "\xC9";  // …
    PStrFromStd(name, reply.fName, kReplyNameLength);
    replies.push_back(reply);
  }
  return replies;
}

// The platform layer's start-up failure as the user sees it; false when it failed.
bool InitToolboxGlobals() {
  long code = PortInitToolbox(nullptr);
  if (code == 0) return PortToolboxReady() != 0;
  std::string title = LoadShellString(kInitErrorTitleString);
  std::string text = LoadShellString(InitializationErrorString(int(code)));
  MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_ICONHAND);
  return false;
}

// ---- One instance ----

// A start that finds another instance running hands it the files, as absolute paths, from its
// display. True when this start ends here, with *status; false when the other one ended meanwhile
// and this start now holds the lock.
bool HandOver(const ShellArguments& arguments, const std::string& display, InstanceLock& instance, int* status) {
  std::vector<std::string> paths;
  for (const std::string& file : arguments.files) {
    if (!file.empty() && file[0] == '/') {
      paths.push_back(file);
    } else if (!gStartFolder.empty()) {
      paths.push_back(gStartFolder + "/" + file);
    } else {
      std::fprintf(stderr, "velmora: another Velmora is running, and \"%s\" cannot be named for it: the current "
                   "folder has no name\n", file.c_str());
      *status = kShellUnreachable;
      return true;
    }
  }
  // The running program listens from just after it takes the lock until just before it lets it
  // go: a start in between looks again, and takes the lock once it is free.
  const auto listenBy = std::chrono::steady_clock::now() + arguments.listenWait;
  std::string reason;
  InstanceChannel::Sent sent;
  for (;;) {
    sent = InstanceChannel::Send(paths, display, arguments.answerWait, &reason);
    if (sent == InstanceChannel::Sent::kTaken) {
      *status = 0;
      return true;
    }
    if (sent != InstanceChannel::Sent::kNoListener || std::chrono::steady_clock::now() >= listenBy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (instance.Acquire()) return false;
  }
  const char* files = paths.empty() ? "" : paths.size() == 1 ? ": the file was not opened" : ": the files were not opened";
  switch (sent) {
    case InstanceChannel::Sent::kElsewhere:
      std::fprintf(stderr, "velmora: another Velmora is running on the display \"%s\", not on this start's \"%s\"%s\n",
                   reason.c_str(), display.c_str(), files);
      break;
    case InstanceChannel::Sent::kQuitting:
      std::fprintf(stderr, "velmora: another Velmora is running but quitting%s; start Velmora again once it has quit\n",
                   files);
      break;
    case InstanceChannel::Sent::kRefused:
      std::fprintf(stderr, "velmora: another Velmora is running but %s (is it of another version?)%s\n",
                   reason.c_str(), files);
      break;
    case InstanceChannel::Sent::kFailed:
      std::fprintf(stderr, "velmora: another Velmora is running, and the files cannot be handed to it: %s\n",
                   reason.c_str());
      break;
    default:
      std::fprintf(stderr, "velmora: another Velmora is running but cannot be reached: %s\n", reason.c_str());
  }
  *status = kShellUnreachable;
  return true;
}

bool ModalShowing() {
  for (WindowPtr w = PortGetWindowList(); w; w = PortGetNextWindow(w))
    if (w->visible && w->layer == WindowLayer::kModal) return true;
  return false;
}

// Later starts' requests as the host takes them: the files are handed on once no modal dialog or
// alert is up, where a document opened would come up behind it. While the application asks its
// quit questions a request is told so rather than taken: it would never be opened.
ShellHost::OpenRequests RequestsOf(InstanceChannel& channel, std::vector<std::string>& pending) {
  return [&channel, &pending](std::vector<std::string>* paths) {
    const bool quitting = gApplication && (gApplication->IsQuitting() || !gApplication->IsRunning());
    const bool came = channel.Take(&pending, quitting);
    if (!pending.empty() && !ModalShowing()) {
      paths->insert(paths->end(), pending.begin(), pending.end());
      pending.clear();
    }
    return came;
  };
}

// What the wait for input watches for them: the channel, and files held back while a modal dialog
// was up, which are due as soon as none is.
ShellHost::RequestWakes WakesOf(InstanceChannel& channel, std::vector<std::string>& pending) {
  return [&channel, &pending](std::vector<int>* descriptors, std::chrono::steady_clock::time_point* due) {
    channel.Wakes(descriptors, due);
    if (!pending.empty() && !ModalShowing()) *due = std::chrono::steady_clock::now();
  };
}

}  // namespace

void OpenDroppedFiles(const std::vector<std::string>& paths) {
  if (paths.empty() || !gApplication) return;
  gApplication->BecomeActive();
  std::vector<SFReply> replies = RepliesFor(paths);
  gApplication->OpenDocuments(replies);
}

int ShellMain(const ShellArguments& arguments, ShellHost& host) {
  char folder[kShellPathSize] = {};
  if (::getcwd(folder, sizeof folder)) gStartFolder = folder;

  InstanceLock instance;
  const bool session = host.UserSession();
  // A start hands nothing over from a display it could not show on.
  std::string display;
  if (std::string reason; session && !host.CheckDisplay(&display, &reason)) {
    std::fprintf(stderr, "velmora: %s\n", reason.c_str());
    return kShellNoDisplay;
  }
  if (session && !instance.Acquire()) {
    int status = 0;
    if (HandOver(arguments, display, instance, &status)) return status;
  }
  // Later starts hand their files to this one.
  InstanceChannel channel;
  std::vector<std::string> pendingOpens;
  if (session && instance.Held()) {
    std::string error;
    if (channel.Listen(&error, display)) {
      host.TakeOpenRequests(RequestsOf(channel, pendingOpens));
      host.WatchOpenRequests(WakesOf(channel, pendingOpens));
    } else
      std::fprintf(stderr, "velmora: a later start cannot hand its files to this one: %s\n", error.c_str());
  }

  // What the platform layer needs: the file types, the menu keys and the frame's title.
  std::vector<MenuKeyRecord> menuKeys = LoadMenuKeyTable();
  PortSetFileTypes(gFileTypeTable, menuKeys.data());
  std::string title = LoadShellString(kFrameTitleString, kTitleLength);

  // The frame, placed from the INI file.
  SetUpShellPaths();
  // A settings file the profile refuses is left alone: the defaults stand, and the user is told.
  if (const char* refusal = vlwinshell::ProfileRefusal(gIniFilePath))
    std::fprintf(stderr, "velmora: %s (%s): its settings are not used\n", refusal,
                 vlwinshell::ProfilePath(gIniFilePath).c_str());
  gShellFlags = ReadShellFlags(gIniFilePath, gShellFlags);
  FramePlacement placement = session ? ReadFramePlacement(gIniFilePath, host.Metrics()) : FramePlacement{};
  PortStartup(nullptr);
  // The scrap's pictures go to the system clipboard and come from it through the shell.
  InstallClipboardConversions();
  PortSetHelpFile(gHelpFilePath, LoadShellString(kHelpFileString).c_str());
  PortCall154(1, 12, 5);
  PortCall154(1, 35, 1);
  int show = FrameShowCommand(arguments.showCommand, placement.maximized);

  // The frame's placement is taken while the application goes and written when the frame is gone.
  Rect lastFrame{};
  Boolean lastZoomed = false;
  bool framed = false;
  gApplicationEndHook = [&] { framed = host.CurrentFrame(&lastFrame, &lastZoomed); };

  CompanionProgram companion;
  bool sceneLibrary = false;
  int status = host.Run(title, placement, show, [&]() -> CApplication* {
    if (!InitToolboxGlobals()) return nullptr;
    // A start-up that fails from here still leaves the frame's placement to write.
    framed = host.CurrentFrame(&lastFrame, &lastZoomed);
    companion.Start(vlfiles::DataDir());
    sceneLibrary = Q3Initialize() == kQ3Success;
    VLApplication* app = StartApplication();
    if (app) app->SetLaunchFiles(RepliesFor(arguments.files));
    return app;
  });
  gApplicationEndHook = nullptr;
#ifndef NDEBUG
  // Debug builds end a run in which a kept projection was given back wrongly as failed, so that
  // the whole-program scripts see it.
  if (const std::size_t faults = vlmodel::TakeProjectionStoreFaults()) {
    std::fprintf(stderr, "velmora: %zu kept projection block(s) given back wrongly\n", faults);
    if (status == 0) status = 1;
  }
#endif
  // Nothing takes requests any more: a later start waits for the lock instead.
  channel.Close();
  for (const std::string& path : pendingOpens)
    std::fprintf(stderr, "velmora: \"%s\", handed over by a later start, was not opened: the program quit first\n",
                 path.c_str());
  FreeWorkBlocks();
  // The scene layer's application leaves the scene library when it quits; the shell does it only
  // when the application did not (the library was too old, or no application was made).
  if (sceneLibrary && Q3IsInitialized()) Q3Exit();
  companion.Close();

  if (framed && session) WriteFramePlacement(gIniFilePath, lastFrame, lastZoomed);
  return status;
}
