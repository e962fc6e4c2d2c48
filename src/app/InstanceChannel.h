// How a later start reaches the Velmora that runs: a Unix-domain socket beside the instance lock
// ("velmora.socket" in the settings folder), on which only the holder of the lock listens. A start
// that finds the lock taken sends its files there; the running program opens them as it opens
// files dropped on it and comes to the front.
//
// A request is the line kRequestHead, then each file's absolute path ended by a NUL byte (none:
// only come to the front); the sender then ends its side. It is at most kMaxRequestBytes long,
// each path at most kMaxPathBytes. The running program answers kAnswerTaken once it has the whole
// request and kAnswerRefused to one that breaks these rules; a request from another user, one of
// more than kMaxOpenRequests at once, or one not whole in time is closed without an answer, as
// are those the program had not read when it stopped listening. It reads its requests without
// waiting (Take), in its event loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class InstanceChannel {
 public:
  static inline constexpr char kRequestHead[] = "velmora open 1\n";
  static inline constexpr char kAnswerTaken[] = "ok\n";
  static inline constexpr char kAnswerRefused[] = "refused\n";
  static inline constexpr std::size_t kMaxRequestBytes = std::size_t(1) << 20;
  static inline constexpr std::size_t kMaxPathBytes = 4096;
  // Requests being read at once; more are closed unanswered.
  static inline constexpr std::size_t kMaxOpenRequests = 8;
  // A request not whole within this time is closed unanswered.
  static inline constexpr std::chrono::milliseconds kRequestTime{10000};

  InstanceChannel() = default;
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;
  ~InstanceChannel();

  // The socket's path in the settings folder; empty when there is no settings folder.
  static std::string SocketPath();

  // ---- The running program's side ----
  // Listens on the socket in folder (the settings folder by default), replacing one left by a
  // program that ended: only the holder of the instance lock may call it. False with *error when
  // it cannot.
  bool Listen(std::string* error, const std::string& folder = {});
  // Stops listening and removes the socket; requests not yet whole go unanswered.
  void Close();
  // Takes the requests that came since the last call, without waiting: each whole one is answered
  // and its paths appended to *paths, in the order sent. True when a whole request was taken (its
  // program is to come to the front), even one without paths.
  bool Take(std::vector<std::string>* paths);
  // What the program's wait for input watches for Take: the descriptors (the listening socket, the
  // requests being read), appended, and the time by which Take closes the oldest request still
  // being read, when it is before *due.
  void Wakes(std::vector<int>* descriptors, std::chrono::steady_clock::time_point* due) const;

  // The paths of a whole request; false, its reason noted (vlcore::NoteRefusal), when it breaks
  // the rules.
  static bool ReadRequest(const std::string& bytes, std::vector<std::string>* paths);

  // ---- A later start's side ----
  enum class Sent {
    kTaken,       // the running program answered: it opens the files
    kNoListener,  // nothing listens on the socket (not yet, or no more), or it closed the
                  // request unanswered: nothing was taken
    kUnanswered,  // sent, and no answer came in time, or the request was refused
    kFailed,      // the request could not be made or sent (too long, the socket unusable)
  };
  // Sends the paths (each absolute) to the program listening in folder (the settings folder by
  // default) and waits up to `wait` for its answer; *reason says why when it is not taken.
  static Sent Send(const std::vector<std::string>& paths, std::chrono::milliseconds wait, std::string* reason,
                   const std::string& folder = {});

 private:
  struct Request {
    int fd = -1;
    std::string bytes;
    std::chrono::steady_clock::time_point since;
  };
  int listener_ = -1;
  std::string path_;
  std::vector<Request> requests_;
};
