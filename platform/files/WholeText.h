// A text file read whole, as the program's readers of text (the text-record import, the material
// preference file) take one: up to a bound, and never a file that holds a zero byte, which no
// text they read does (a binary file, or a file of the system's such as /proc/self/pagemap, whose
// size says nothing of what it holds, is refused at its first piece rather than read for ever).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "MacTypes.h"

namespace vlfiles {

// The most bytes such a file may hold, as for a document.
constexpr std::size_t kLargestTextFile = std::size_t(256) << 20;
// The answers for a file past the bound and one that holds a zero byte.
enum : OSErr { kTextTooLargeErr = -8510, kZeroByteErr = -8511 };

// The whole of the regular file at path (opened as OpenRegularFile opens it, never waited on)
// into *text, a megabyte at a time: kTextTooLargeErr for one of more than limit bytes (before a
// byte is read when its size says so, else once it grows past the bound), kZeroByteErr at the
// piece that holds a zero byte (each noted as a refusal), ioErr when reading fails (errno kept);
// else as OpenRegularFile. *text is empty after a failure. The text is read into room made once
// for the size the file gives (and one byte more), grown only for a file that grew.
OSErr ReadTextFile(const std::string& path, std::size_t limit, std::string* text);
// For tests: a function run after each piece that a reader of a whole text file takes from the
// disk (ReadTextFile, the document's reader), so that a test can make a regular file grow while
// it is read. None when empty (as it is unless a test sets one).
void SetAfterPieceForTest(std::function<void()> hook);
void AfterPieceForTest();
// Why ReadTextFile refused a file for those two answers, for a sentence ("it holds a zero byte,
// ..."; the bound named is kLargestTextFile's); "" for any other.
const char* TextFileReason(OSErr err);

}  // namespace vlfiles
