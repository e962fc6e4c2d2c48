// How a later start reaches the Velmora that runs: a Unix-domain socket beside the instance lock
// ("velmora.socket" in the settings folder), on which only the holder of the lock listens. A start
// that finds the lock taken sends its files there; the running program opens them as it opens
// files dropped on it and comes to the front.
//
// The name is used only while it is the user's own socket: it is looked at without following a
// link (lstat), a start connects through the very file it looked at, and the running program
// replaces only a socket of the user's that a program which ended left there. A link, a file of
// another kind or another user's socket is left alone, and the caller is told what is there.
//
// A request is the line kRequestHead, the line "display NAME" naming the display the start shows on
// (at most kMaxDisplayBytes, no newline or NUL), then each file's absolute path ended by a NUL byte
// (none: only come to the front); the sender then ends its side. A request of an earlier start
// (kRequestHeadV1) has no display line and is taken as before. A request is at most
// kMaxRequestBytes long, each path at most kMaxPathBytes. The running program answers, once it has
// the whole request:
//   kAnswerTaken       it opens the files and comes to the front;
//   kAnswerElsewhere   it shows on another display than the start's (SameDisplay): the line goes
//                      on with the running program's display and ends with a newline; nothing opens;
//   kAnswerQuitting    it is quitting (asking its quit questions): nothing opens; an earlier
//                      start's request, which knows no such answer, is refused instead;
//   kAnswerRefused     the request breaks these rules.
// A request from another user, one of more than kMaxOpenRequests at once, or one not whole in time
// is closed without an answer, as are those the program had not read when it stopped listening.
// It reads its requests without waiting (Take), in its event loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class InstanceChannel {
 public:
  static inline constexpr char kRequestHead[] = "velmora open 2\n";
  static inline constexpr char kRequestHeadV1[] = "velmora open 1\n";
  static inline constexpr char kDisplayLine[] = "display ";
  static inline constexpr char kAnswerTaken[] = "ok\n";
  static inline constexpr char kAnswerRefused[] = "refused\n";
  static inline constexpr char kAnswerQuitting[] = "quitting\n";
  static inline constexpr char kAnswerElsewhere[] = "another display ";
  static inline constexpr std::size_t kMaxRequestBytes = std::size_t(1) << 20;
  static inline constexpr std::size_t kMaxPathBytes = 4096;
  static inline constexpr std::size_t kMaxDisplayBytes = 255;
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

  // Whether two display names name one display. X display names ([PROTOCOL/]HOST:NUMBER[.SCREEN])
  // are one display when they reach the same server: the same display number on the local socket
  // (no host, "unix", or the protocol "unix" or "local") or on the same host (letter case aside),
  // whatever the screen. "localhost:N" is a TCP connection, which need not reach the server of ":N"
  // (a display an ssh session forwards is localhost:10 while :10 may be a server of this machine).
  // Other names (a Wayland display, a driver's name) are one display when they are the same text.
  static bool SameDisplay(const std::string& a, const std::string& b);

  // ---- The running program's side ----
  // Listens on the socket in folder (the settings folder by default) for the program showing on
  // display, replacing the user's own socket left by a program that ended: only the holder of the
  // instance lock may call it. False with *error when it cannot, or when something else has the
  // socket's name (left alone; *error says what is there).
  bool Listen(std::string* error, const std::string& display, const std::string& folder = {});
  // Stops listening and removes the socket (when it is still the one it made); requests not yet
  // whole go unanswered.
  void Close();
  // Takes the requests that came since the last call, without waiting: each whole one is answered,
  // and the paths of those taken are appended to *paths, in the order sent. While quitting none is
  // taken. True when a whole request was taken (its program is to come to the front), even one
  // without paths.
  bool Take(std::vector<std::string>* paths, bool quitting = false);
  // What the program's wait for input watches for Take: the descriptors (the listening socket, the
  // requests being read), appended, and the time by which Take closes the oldest request still
  // being read, when it is before *due.
  void Wakes(std::vector<int>* descriptors, std::chrono::steady_clock::time_point* due) const;

  // A whole request as read.
  struct Request {
    bool hasDisplay = false;  // false for an earlier start's request
    std::string display;
    std::vector<std::string> paths;
  };
  // Reads a whole request; false, its reason noted (vlcore::NoteRefusal), when it breaks the rules.
  static bool ReadRequest(const std::string& bytes, Request* request);

  // ---- A later start's side ----
  enum class Sent {
    kTaken,       // the running program answered: it opens the files
    kNoListener,  // nothing listens on the socket (not yet, or no more), or it closed the
                  // request unanswered: nothing was taken
    kUnanswered,  // sent, and no answer came in time
    kRefused,     // it refused the request, or gave an answer this start does not know
    kQuitting,    // it is quitting: nothing was taken
    kElsewhere,   // it shows on another display: nothing was taken
    kFailed,      // the request could not be made or sent (too long, the socket's name not the
                  // user's own socket, the socket unusable)
  };
  // Sends the paths (each absolute) from a start showing on display to the program listening in
  // folder (the settings folder by default) and waits up to `wait` for its answer. When it is not
  // taken *reason says why; for kElsewhere it is the display the running program shows on.
  static Sent Send(const std::vector<std::string>& paths, const std::string& display, std::chrono::milliseconds wait,
                   std::string* reason, const std::string& folder = {});

 private:
  struct Connection {
    int fd = -1;
    std::string bytes;
    std::chrono::steady_clock::time_point since;
  };
  // The answer to a whole request; its paths in *request when it is taken.
  std::string AnswerTo(const std::string& bytes, bool quitting, Request* request) const;

  int listener_ = -1;
  int folder_ = -1;  // the folder the socket is in, resolved once
  std::string display_;
  // The socket this listener made, so that Close removes no other file.
  unsigned long long device_ = 0, inode_ = 0;
  std::vector<Connection> connections_;
};
