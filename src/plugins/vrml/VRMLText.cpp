/*
 * Writes indentation and numbers. Numbers are formatted in local buffers and written by length, so
 * the stream's flags and locale do not touch them.
 */
#include "VRMLText.h"

#include <charconv>

#include "VRMLWriterState.h"

namespace {

constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
// sizeof counts the closing null too, which must not reach the output.
constexpr std::uint32_t kTabRun = sizeof(kTabs) - 1;

}  // namespace

void WriteIndent(const VRMLWriterState& state, std::ostream& out) {
  // An indent of kTabRun + 4 takes two passes, a full run and then 4 tabs.
  for (std::uint32_t left = state.indent; left > 0;) {
    const std::uint32_t run = left < kTabRun ? left : kTabRun;
    out.write(kTabs, run);
    left -= run;
  }
  out.flush();
}

void WriteIndented(const VRMLWriterState& state, std::ostream& out, const char* text) {
  WriteIndent(state, out);
  out << text;
}

void WriteNumber(std::ostream& out, double value) {
  // to_chars in the general form with a precision is "%.6g" without the locale's cost.
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
  out.write(text, r.ptr - text);
}

void WriteInteger(std::ostream& out, std::int64_t value) {
  // A 64-bit integer needs at most 20 characters with its sign.
  char text[24];
  const std::to_chars_result r = std::to_chars(text, text + sizeof(text), value);
  out.write(text, r.ptr - text);
}

void WritePoint3(std::ostream& out, float x, float y, float z) {
  WriteNumber(out, x);
  out.put(' ');
  WriteNumber(out, y);
  out.put(' ');
  WriteNumber(out, z);
}

void WriteIndexTriple(std::ostream& out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  WriteInteger(out, a);
  out.put(' ');
  WriteInteger(out, b);
  out.put(' ');
  WriteInteger(out, c);
}
