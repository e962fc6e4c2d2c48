// A text log the program appends lines to while the user asks for it (the timing logs): the file
// of that name in the configuration folder (Folders.h), never a name taken relative to the folder
// the program was started from. It is opened on its first line and kept open for the run, for
// appending only and close-on-exec, and only when it is a regular file (OpenRegularFile): a named
// pipe or a device put at its name is neither written to nor waited on. Each line goes whole to
// the file's end in one write, whoever else appends to it. A log that cannot be opened drops its
// lines without asking again, and a line that cannot be written is dropped: the log tells
// nothing and stops nothing. Where the configuration folder changes (a test pointing it
// elsewhere), the next line opens the log there.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vlfiles {

class AppendingLog {
 public:
  // The log's file name, without a folder.
  explicit AppendingLog(std::string name) : name_(std::move(name)) {}
  ~AppendingLog();
  AppendingLog(const AppendingLog&) = delete;
  AppendingLog& operator=(const AppendingLog&) = delete;

  // Appends the line and a line end; false when it was dropped.
  bool Append(std::string_view line);
  // The file the log is appended to: its name in the configuration folder; empty where there is
  // no configuration folder (no home folder), and then nothing is written.
  std::string Path() const;

 private:
  std::string name_;
  std::string tried_;  // the path last opened, or tried
  int fd_ = -1;
};

}  // namespace vlfiles
