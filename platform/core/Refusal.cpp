/*
 * Keeps the latest refusal reason as a bare pointer and echoes it when a stream is set, so a
 * reason must outlive its use.
 */
#include "Refusal.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "AlertSink.h"

namespace vlcore {
namespace {
const char* gLast = nullptr;
}  // namespace

void NoteRefusal(const char* reason) {
  if (!reason) return;
  gLast = reason;
  if (std::FILE* echo = vlalert::Echo()) {
    std::fprintf(echo, "refused: %s\n", reason);
    std::fflush(echo);
  }
}

const char* LastRefusal() { return gLast ? gLast : ""; }
void ClearRefusal() { gLast = nullptr; }

// The text is built at run time, so the static map owns it; the lock covers both lookup and first
// creation.
const char* NestingRefusal(const char* things, long levels) {
  static std::mutex guard;
  static std::map<std::pair<std::string, long>, std::string> made;  // nodes stay where they are
  const std::lock_guard<std::mutex> lock(guard);
  std::string& reason = made[{things, levels}];
  if (reason.empty())
    reason = std::string(things) + " are nested more than " + std::to_string(levels) + " levels deep";
  return reason.c_str();
}

}  // namespace vlcore
