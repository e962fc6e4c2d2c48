// The program's debug messages, kept for a test to look at. A header for the programs that link
// the ui layer, whose shell reports them.
#pragma once

#include <string>
#include <vector>

#include "Shell.h"

namespace vltest {

// Keeps every debug message from its making to its end, then puts back the watcher it found.
class DebugMessagesKept {
 public:
  DebugMessagesKept() : previous_(PortSetDebugMessageWatcher(Keep)) { Messages().clear(); }
  ~DebugMessagesKept() { PortSetDebugMessageWatcher(previous_); }
  DebugMessagesKept(const DebugMessagesKept&) = delete;
  DebugMessagesKept& operator=(const DebugMessagesKept&) = delete;

  // The messages kept so far, oldest first.
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
  }

 private:
  static void Keep(const char* text) { Messages().emplace_back(text); }

  PortDebugMessageWatcher previous_;
};

}  // namespace vltest
