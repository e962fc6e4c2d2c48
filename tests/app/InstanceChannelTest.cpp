// The socket a later start hands its files through: requests taken whole and in order, answered
// only when taken; a stale socket, a silent listener and requests that break the rules; what is
// not the user's own socket at its name; the start's display and the program's quit.
#include "InstanceChannel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CannedInstance.h"
#include "NonRegularFiles.h"
#include "TempFolder.h"
#include "UnixSockets.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Sent = InstanceChannel::Sent;

// Takes requests until one came or about ten seconds passed.
bool TakeOne(InstanceChannel& channel, std::vector<std::string>* paths) {
  for (int i = 0; i < 1000; ++i) {
    if (channel.Take(paths)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A connection of its own to the socket in folder, which writes bytes and answers what came back;
// the listener's Take (quitting as given) appends what it took to *taken.
std::string RawRequest(const std::string& folder, const std::string& bytes, InstanceChannel& channel,
                       std::vector<std::string>* taken, bool quitting = false) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string why;
  if (!vltest::ConnectUnixSocket(fd, folder + "/velmora.socket", &why)) {
    ::close(fd);
    return "no connection: " + why;
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put > 0) {
      at += std::size_t(put);
    } else {
      channel.Take(taken, quitting);  // the listener reads while the sender writes
      if (put < 0 && errno != EAGAIN) break;
    }
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  for (int i = 0; i < 500; ++i) {
    channel.Take(taken, quitting);
    char buffer[64];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) answer.append(buffer, std::size_t(got));
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
    std::this_thread::sleep_for(10ms);
  }
  ::close(fd);
  return answer;
}

// What a start on display made of handing the paths to the channel's program, which takes its
// requests (quitting as given) until the start has its answer.
struct Exchanged {
  Sent sent;
  std::string reason;
  std::vector<std::string> taken;
  bool came = false;  // Take answered that a request was taken
};
Exchanged Exchange(InstanceChannel& channel, const std::string& folder, const std::vector<std::string>& paths,
                   const std::string& display, bool quitting = false) {
  Exchanged result;
  auto sender = std::async(std::launch::async, [&] {
    std::string reason;
    const Sent sent = InstanceChannel::Send(paths, display, 10s, &reason, folder);
    return std::make_pair(sent, reason);
  });
  while (sender.wait_for(10ms) != std::future_status::ready)
    result.came = channel.Take(&result.taken, quitting) || result.came;
  std::tie(result.sent, result.reason) = sender.get();
  return result;
}

std::string Nul() { return std::string(1, '\0'); }

// A channel listening in a folder of the test's own.
class ListeningChannel : public ::testing::Test {
 protected:
  void Listen(const std::string& display) {
    std::string error;
    ASSERT_TRUE(channel.Listen(&error, display, folder)) << error;
  }
  vltest::TempFolder work;
  const std::string folder = work.Root().string();
  InstanceChannel channel;
};

}  // namespace

TEST(InstanceChannel, RequestsAreTakenWholeInOrderAndAnswered) {
  vltest::TempFolder work;
  // A folder whose socket path is longer than a socket address holds, and a short one.
  const std::string deep = work.Path(std::string(60, 'd') + "/" + std::string(60, 'e'));
  fs::create_directories(deep);
  for (const std::string& folder : {work.Root().string(), deep}) {
    SCOPED_TRACE(folder);
    InstanceChannel channel;
    std::string error;
    ASSERT_TRUE(channel.Listen(&error, "", folder)) << error;
    struct stat info{};
    ASSERT_EQ(::lstat((folder + "/velmora.socket").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);  // no other user may connect

    const std::vector<std::string> files = {"/b/second.vl", "/a/first one.vl", "/\xC3\xA9t\xC3\xA9.vl"};
    for (const auto& sent : {files, std::vector<std::string>{}}) {
      auto sender = std::async(std::launch::async, [&] {
        std::string reason;
        return std::make_pair(InstanceChannel::Send(sent, "", 10s, &reason, folder), reason);
      });
      std::vector<std::string> taken;
      EXPECT_TRUE(TakeOne(channel, &taken));
      EXPECT_EQ(taken, sent);
      const auto [result, reason] = sender.get();
      EXPECT_EQ(result, Sent::kTaken) << reason;
    }
    // A connection of the test's own reaches it at either depth.
    std::vector<std::string> taken;
    EXPECT_EQ(RawRequest(folder, std::string(InstanceChannel::kRequestHeadV1) + "/b.vl" + Nul(), channel, &taken),
              InstanceChannel::kAnswerTaken);
    EXPECT_EQ(taken, std::vector<std::string>{"/b.vl"});
    channel.Close();
    EXPECT_FALSE(fs::exists(folder + "/velmora.socket"));
  }
}

// The program's wait for input watches the listening socket, which has something to read as soon
// as a later start connects, and each request being read, until Take gives it up.
TEST(InstanceChannel, AWaitWatchesTheSocketAndTheRequestsBeingReadUntilTheirTime) {
  vltest::TempFolder work;
  const std::string folder = work.Root().string();
  InstanceChannel channel;
  std::string error;
  ASSERT_TRUE(channel.Listen(&error, "", folder)) << error;
  const auto never = std::chrono::steady_clock::time_point::max();
  std::vector<int> watched;
  auto due = never;
  channel.Wakes(&watched, &due);
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(due, never);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string why;
  ASSERT_TRUE(vltest::ConnectUnixSocket(fd, folder + "/velmora.socket", &why)) << why;
  pollfd listener{watched[0], POLLIN, 0};
  EXPECT_EQ(::poll(&listener, 1, 10000), 1);
  ASSERT_EQ(::send(fd, "velmora", 7, MSG_NOSIGNAL), 7);  // half a request
  const auto before = std::chrono::steady_clock::now();
  std::vector<std::string> taken;
  EXPECT_FALSE(channel.Take(&taken));
  watched.clear();
  channel.Wakes(&watched, &due);
  EXPECT_EQ(watched.size(), 2u);
  EXPECT_GE(due, before + InstanceChannel::kRequestTime);
  EXPECT_LE(due, std::chrono::steady_clock::now() + InstanceChannel::kRequestTime);
  ::close(fd);
  channel.Close();
  watched.clear();
  channel.Wakes(&watched, &due);
  EXPECT_TRUE(watched.empty());
}

TEST(InstanceChannel, NothingListeningIsNoListenerAndAStaleSocketIsReplaced) {
  vltest::TempFolder work;
  const std::string folder = work.Root().string();
  std::string reason;
  EXPECT_EQ(InstanceChannel::Send({"/x.vl"}, "", 1s, &reason, folder), Sent::kNoListener);
  EXPECT_NE(reason.find("nothing listens"), std::string::npos) << reason;

  // The socket of a program that ended: its file stays, nobody answers it.
  std::string made;
  ASSERT_TRUE(vltest::MakeSocketFile(folder + "/velmora.socket", &made)) << made;
  ASSERT_TRUE(fs::exists(folder + "/velmora.socket"));
  EXPECT_EQ(InstanceChannel::Send({"/x.vl"}, "", 1s, &reason, folder), Sent::kNoListener);

  InstanceChannel channel;
  std::string error;
  ASSERT_TRUE(channel.Listen(&error, "", folder)) << error;
  auto sender = std::async(std::launch::async, [&] { return InstanceChannel::Send({"/x.vl"}, "", 10s, nullptr, folder); });
  std::vector<std::string> taken;
  EXPECT_TRUE(TakeOne(channel, &taken));
  EXPECT_EQ(sender.get(), Sent::kTaken);

  // A listener that stops with a request unread closes it unanswered: nothing was taken, and the
  // sender may look again.
  auto late = std::async(std::launch::async, [&] {
    std::string why;
    return std::make_pair(InstanceChannel::Send({"/y.vl"}, "", 10s, &why, folder), why);
  });
  std::this_thread::sleep_for(200ms);
  channel.Close();
  const auto [result, why] = late.get();
  EXPECT_EQ(result, Sent::kNoListener) << why;
}

TEST(InstanceChannel, ASilentListenerIsUnansweredWithinTheWait) {
  vltest::TempFolder work;
  const std::string folder = work.Root().string();
  InstanceChannel channel;
  std::string error;
  ASSERT_TRUE(channel.Listen(&error, "", folder)) << error;
  std::string reason;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InstanceChannel::Send({"/x.vl"}, "", 300ms, &reason, folder), Sent::kUnanswered);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_NE(reason.find("did not answer"), std::string::npos) << reason;
  // The sender gave up: taking its request now opens nothing.
  std::vector<std::string> taken;
  EXPECT_FALSE(channel.Take(&taken));
  EXPECT_TRUE(taken.empty());
}

TEST(InstanceChannel, RequestsThatBreakTheRulesAreRefused) {
  vltest::TempFolder work;
  const std::string folder = work.Root().string();
  InstanceChannel channel;
  std::string error;
  ASSERT_TRUE(channel.Listen(&error, "", folder)) << error;
  const std::string head = std::string(InstanceChannel::kRequestHead) + "display :0\n";
  const std::string nul = Nul();
  const struct {
    std::string bytes;
    const char* answer;
  } cases[] = {
      {"hello\n", InstanceChannel::kAnswerRefused},
      {head + "relative.vl" + nul, InstanceChannel::kAnswerRefused},
      {head + "/no-end.vl", InstanceChannel::kAnswerRefused},
      {head + nul, InstanceChannel::kAnswerRefused},  // an empty path
      {head + "/" + std::string(InstanceChannel::kMaxPathBytes, 'p') + nul, InstanceChannel::kAnswerRefused},
      // A current start's request without its display line, or with one past its bound.
      {std::string(InstanceChannel::kRequestHead) + "/a.vl" + nul, InstanceChannel::kAnswerRefused},
      {std::string(InstanceChannel::kRequestHead) + "display :0", InstanceChannel::kAnswerRefused},
      {std::string(InstanceChannel::kRequestHead) + "display " + std::string(256, 'd') + "\n",
       InstanceChannel::kAnswerRefused},
      // An earlier start's request breaks the same rules.
      {std::string(InstanceChannel::kRequestHeadV1) + "relative.vl" + nul, InstanceChannel::kAnswerRefused},
      // Past the bound the request is closed unanswered before it is read to its end.
      {head + std::string(InstanceChannel::kMaxRequestBytes + 1, '/'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    std::vector<std::string> taken;
    EXPECT_EQ(RawRequest(folder, c.bytes, channel, &taken), c.answer);
    EXPECT_TRUE(taken.empty());
  }
  // A sender refuses what it cannot send before it connects.
  std::string reason;
  EXPECT_EQ(InstanceChannel::Send({"relative.vl"}, "", 1s, &reason, folder), Sent::kFailed);
  const std::vector<std::string> many(300, "/" + std::string(4000, 'n'));
  EXPECT_EQ(InstanceChannel::Send(many, "", 1s, &reason, folder), Sent::kFailed);
  EXPECT_NE(reason.find("1 MB"), std::string::npos) << reason;
}

// A path's bound holds to the byte on both sides: 4,096 bytes pass, 4,097 do not, in a current
// start's request and an earlier start's alike.
TEST_F(ListeningChannel, APathOfTheBoundPassesAndOneByteMoreDoesNot) {
  Listen(":0");
  constexpr std::size_t kBound = InstanceChannel::kMaxPathBytes;
  for (const std::size_t size : {kBound - 1, kBound, kBound + 1}) {
    SCOPED_TRACE(size);
    const std::string path = "/" + std::string(size - 1, 'p');
    const bool fits = size <= kBound;
    for (const std::string& head : {std::string(InstanceChannel::kRequestHead) + "display :0\n",
                                    std::string(InstanceChannel::kRequestHeadV1)}) {
      InstanceChannel::Request request;
      EXPECT_EQ(InstanceChannel::ReadRequest(head + path + Nul(), &request), fits);
      // (Compared whole, not printed: the paths are long.)
      if (fits) EXPECT_TRUE(request.paths == std::vector<std::string>{path});
    }
    const Exchanged sent = Exchange(channel, folder, {path}, ":0");
    EXPECT_EQ(sent.sent, fits ? Sent::kTaken : Sent::kFailed) << sent.reason.substr(0, 60);
    EXPECT_TRUE(sent.taken == (fits ? std::vector<std::string>{path} : std::vector<std::string>{}));
  }
}

// A start counts its files as taken only on the answer that says so; a refusal above all, and any
// answer it does not know, leave them untaken, each said for what it is.
TEST(InstanceChannel, OnlyTheTakenAnswerCountsAsTaken) {
  const struct {
    const char* answer;
    Sent sent;
    const char* reason;
  } cases[] = {
      {"ok\n", Sent::kTaken, ""},
      {"refused\n", Sent::kRefused, "refused"},
      {"quitting\n", Sent::kQuitting, "quitting"},
      {"another display :72\n", Sent::kElsewhere, ":72"},
      {"ok", Sent::kRefused, "does not know"},
      {"ok\nok\n", Sent::kRefused, "does not know"},
      {"refused", Sent::kRefused, "does not know"},
      {"another display :72", Sent::kRefused, "does not know"},
      {"", Sent::kNoListener, "unanswered"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    vltest::TempFolder work;
    const std::string folder = work.Root().string();
    CannedInstance running(folder + "/velmora.socket", c.answer);
    ASSERT_TRUE(running.Listening()) << running.Why();
    std::string reason;
    EXPECT_EQ(InstanceChannel::Send({"/a.vl"}, "unix:0", 10s, &reason, folder), c.sent);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(running.Request(), std::string(InstanceChannel::kRequestHead) + "display unix:0\n/a.vl" + Nul());
  }
}

// Only the user's own socket is used: a link at the socket's name (to another program's socket, or
// to nothing), a regular file, a folder, or a socket of another user is neither connected to nor
// replaced, and the caller is told what is there.
TEST(InstanceChannel, WhatIsNotTheUsersOwnSocketIsLeftAlone) {
  vltest::TempFolder work;
  const std::string folder = work.Path("settings");
  // Deeper than a socket's address holds.
  const std::string other = work.Path(std::string(60, 'o') + "/" + std::string(60, 'p'));
  fs::create_directories(folder);
  fs::create_directories(other);
  CannedInstance elsewhere(other + "/velmora.socket", "ok\n");
  ASSERT_TRUE(elsewhere.Listening()) << elsewhere.Why();
  const std::string socket = folder + "/velmora.socket";
  const struct {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"is a symbolic link", [&] { return ::symlink((other + "/velmora.socket").c_str(), socket.c_str()) == 0; }},
      {"is a symbolic link", [&] { return ::symlink((other + "/gone.socket").c_str(), socket.c_str()) == 0; }},
      {"is a regular file", [&] { return work.Write("settings/velmora.socket", "kept") == socket; }},
      {"is a folder", [&] { return fs::create_directory(socket); }},
      // Only root may give a file away.
      {"is the socket of another user",
       [&] {
         std::string why;
         return ::geteuid() == 0 && vltest::MakeSocketFile(socket, &why) && ::lchown(socket.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.make()) {
      EXPECT_NE(::geteuid(), 0u) << "could not be made";
      fs::remove(socket);
      continue;
    }
    struct stat before{};
    ASSERT_EQ(::lstat(socket.c_str(), &before), 0);
    std::string reason;
    EXPECT_EQ(InstanceChannel::Send({"/a.vl"}, "", 2s, &reason, folder), Sent::kFailed);
    EXPECT_EQ(reason, socket + " " + c.what + ", not Velmora's socket: it is left alone");
    InstanceChannel channel;
    std::string error;
    EXPECT_FALSE(channel.Listen(&error, "", folder));
    EXPECT_EQ(error, reason);
    struct stat after{};
    ASSERT_EQ(::lstat(socket.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    fs::remove(socket);
  }
  EXPECT_FALSE(elsewhere.Served());

  // The program's own socket, taken over by something else while it listens, stays when it stops.
  InstanceChannel channel;
  std::string error;
  ASSERT_TRUE(channel.Listen(&error, "", folder)) << error;
  fs::rename(socket, folder + "/moved.socket");
  work.Write("settings/velmora.socket", "another's");
  channel.Close();
  EXPECT_TRUE(fs::is_regular_file(socket));
}

// The running program opens only what a start on its own display hands it, however the display's
// name is written; a start elsewhere is told where it runs, and nothing opens or comes to the
// front. An earlier start's request, without its display, is taken as before.
TEST_F(ListeningChannel, AStartOnAnotherDisplayIsToldWhereTheProgramRuns) {
  Listen(":72");
  const struct {
    const char* display;
    bool same;
  } cases[] = {{":72.0", true}, {"unix:72.1", true}, {":99", false}, {"localhost:72", false}, {"wayland-0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    const Exchanged sent = Exchange(channel, folder, {"/a.vl"}, c.display);
    EXPECT_EQ(sent.sent, c.same ? Sent::kTaken : Sent::kElsewhere);
    EXPECT_EQ(sent.came, c.same);
    EXPECT_EQ(sent.taken, c.same ? std::vector<std::string>{"/a.vl"} : std::vector<std::string>{});
    if (!c.same) EXPECT_EQ(sent.reason, ":72");
  }
  std::vector<std::string> taken;
  EXPECT_EQ(RawRequest(folder, std::string(InstanceChannel::kRequestHeadV1) + "/b.vl" + Nul(), channel, &taken),
            InstanceChannel::kAnswerTaken);
  EXPECT_EQ(taken, std::vector<std::string>{"/b.vl"});
}

// While the program asks its quit questions nothing is taken: a start is told it is quitting, an
// earlier start (which knows no such answer) is refused. Once the quit is cancelled requests are
// taken again.
TEST_F(ListeningChannel, AQuittingProgramTakesNothing) {
  Listen(":0");
  Exchanged sent = Exchange(channel, folder, {"/a.vl"}, ":0", true);
  EXPECT_EQ(sent.sent, Sent::kQuitting) << sent.reason;
  EXPECT_FALSE(sent.came);
  EXPECT_TRUE(sent.taken.empty());
  std::vector<std::string> taken;
  EXPECT_EQ(RawRequest(folder, std::string(InstanceChannel::kRequestHeadV1) + "/b.vl" + Nul(), channel, &taken, true),
            InstanceChannel::kAnswerRefused);
  EXPECT_TRUE(taken.empty());
  sent = Exchange(channel, folder, {"/a.vl"}, ":0");
  EXPECT_EQ(sent.sent, Sent::kTaken) << sent.reason;
  EXPECT_EQ(sent.taken, std::vector<std::string>{"/a.vl"});
}

// Display names: one X display whatever its screen and however its local socket is named; the
// same host and number over another connection; other names by their text.
TEST(InstanceChannel, DisplayNamesNameOneDisplayWhateverTheirForm) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {":72", ":72", true},
      {":72", ":72.0", true},
      {":72", "unix:72", true},
      {"unix:72.1", ":72.0", true},
      {"unix/:72", ":72", true},
      {"local/unix:72", ":72", true},
      {":072", ":72", true},
      {"localhost:10.0", "LocalHost:10", true},
      {"tcp/host:3", "host:3.2", true},
      {":72", ":99", false},
      {":72", ":7", false},
      {":72", "localhost:72", false},  // TCP, which may reach another server
      {"host:0", "other:0", false},
      {"host:0", ":0", false},
      {":72", "wayland-0", false},
      {"wayland-0", "wayland-0", true},
      {"wayland-0", "wayland-1", false},
      {":72.x", ":72", false},  // no display name: compared as text
      {"", "", true},
      {"", ":0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstanceChannel::SameDisplay(c.a, c.b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
    EXPECT_EQ(InstanceChannel::SameDisplay(c.b, c.a), c.same) << '"' << c.b << "\" \"" << c.a << '"';
  }
}
