// The socket a later start hands its files through: requests taken whole and in order, answered
// only when taken; a stale socket, a silent listener and requests that break the rules.
#include "InstanceChannel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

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

// A connection of its own to the socket in folder, which writes bytes and answers what came back.
std::string RawRequest(const std::string& folder, const std::string& bytes, InstanceChannel& channel) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = folder + "/velmora.socket";
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "no connection";
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put > 0) {
      at += std::size_t(put);
    } else {
      std::vector<std::string> ignored;
      channel.Take(&ignored);  // the listener reads while the sender writes
      if (put < 0 && errno != EAGAIN) break;
    }
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  for (int i = 0; i < 500; ++i) {
    std::vector<std::string> taken;
    EXPECT_FALSE(channel.Take(&taken));
    char buffer[64];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) answer.append(buffer, std::size_t(got));
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
    std::this_thread::sleep_for(10ms);
  }
  ::close(fd);
  return answer;
}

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
    ASSERT_TRUE(channel.Listen(&error, folder)) << error;
    struct stat info{};
    ASSERT_EQ(::lstat((folder + "/velmora.socket").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);  // no other user may connect

    const std::vector<std::string> files = {"/b/second.vl", "/a/first one.vl", "/\xC3\xA9t\xC3\xA9.vl"};
    for (const auto& sent : {files, std::vector<std::string>{}}) {
      auto sender = std::async(std::launch::async, [&] {
        std::string reason;
        return std::make_pair(InstanceChannel::Send(sent, 10s, &reason, folder), reason);
      });
      std::vector<std::string> taken;
      EXPECT_TRUE(TakeOne(channel, &taken));
      EXPECT_EQ(taken, sent);
      const auto [result, reason] = sender.get();
      EXPECT_EQ(result, Sent::kTaken) << reason;
    }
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
  ASSERT_TRUE(channel.Listen(&error, folder)) << error;
  const auto never = std::chrono::steady_clock::time_point::max();
  std::vector<int> watched;
  auto due = never;
  channel.Wakes(&watched, &due);
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(due, never);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder + "/velmora.socket").c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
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
  EXPECT_EQ(InstanceChannel::Send({"/x.vl"}, 1s, &reason, folder), Sent::kNoListener);
  EXPECT_NE(reason.find("nothing listens"), std::string::npos) << reason;

  // The socket of a program that ended: its file stays, nobody answers it.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/velmora.socket", folder.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ASSERT_TRUE(fs::exists(folder + "/velmora.socket"));
  EXPECT_EQ(InstanceChannel::Send({"/x.vl"}, 1s, &reason, folder), Sent::kNoListener);

  InstanceChannel channel;
  std::string error;
  ASSERT_TRUE(channel.Listen(&error, folder)) << error;
  auto sender = std::async(std::launch::async, [&] { return InstanceChannel::Send({"/x.vl"}, 10s, nullptr, folder); });
  std::vector<std::string> taken;
  EXPECT_TRUE(TakeOne(channel, &taken));
  EXPECT_EQ(sender.get(), Sent::kTaken);

  // A listener that stops with a request unread closes it unanswered: nothing was taken, and the
  // sender may look again.
  auto late = std::async(std::launch::async, [&] {
    std::string why;
    return std::make_pair(InstanceChannel::Send({"/y.vl"}, 10s, &why, folder), why);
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
  ASSERT_TRUE(channel.Listen(&error, folder)) << error;
  std::string reason;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InstanceChannel::Send({"/x.vl"}, 300ms, &reason, folder), Sent::kUnanswered);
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
  ASSERT_TRUE(channel.Listen(&error, folder)) << error;
  const std::string head = InstanceChannel::kRequestHead;
  const struct {
    std::string bytes;
    const char* answer;
  } cases[] = {
      {"hello\n", InstanceChannel::kAnswerRefused},
      {head + "relative.vl" + std::string(1, '\0'), InstanceChannel::kAnswerRefused},
      {head + "/no-end.vl", InstanceChannel::kAnswerRefused},
      {head + std::string(1, '\0'), InstanceChannel::kAnswerRefused},  // an empty path
      {head + "/" + std::string(InstanceChannel::kMaxPathBytes, 'p') + std::string(1, '\0'),
       InstanceChannel::kAnswerRefused},
      // Past the bound the request is closed unanswered before it is read to its end.
      {head + std::string(InstanceChannel::kMaxRequestBytes + 1, '/'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    EXPECT_EQ(RawRequest(folder, c.bytes, channel), c.answer);
  }
  // A sender refuses what it cannot send before it connects.
  std::string reason;
  EXPECT_EQ(InstanceChannel::Send({"relative.vl"}, 1s, &reason, folder), Sent::kFailed);
  const std::vector<std::string> many(300, "/" + std::string(4000, 'n'));
  EXPECT_EQ(InstanceChannel::Send(many, 1s, &reason, folder), Sent::kFailed);
  EXPECT_NE(reason.find("1 MB"), std::string::npos) << reason;
}
