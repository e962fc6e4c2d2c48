// A text file read whole: the bound, the zero byte and what is no file, each refused with its
// own answer and nothing kept; files of the system whose size says nothing are refused too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FilePaths.h"
#include "NonRegularFiles.h"
#include "TempFolder.h"
#include "WholeText.h"

using namespace vlfiles;

namespace {

TEST(WholeText, AFileIsReadWholeWithinItsBoundAndRefusedOtherwise) {
  vltest::TempFolder folder;
  const std::string piece(std::size_t(1) << 20, 'a');
  folder.Write("text.txt", "Block 1 2 3\nOpening\n");
  folder.Write("zero-later.txt", piece + std::string("b\0c", 3));
  folder.Write("at-the-bound.txt", std::string(1000, 'x'));
  std::filesystem::create_directory(folder.Path("folder.txt"));
  ASSERT_TRUE(vltest::MakeNamedPipe(folder.Path("pipe.txt")));
  // A file past the bound by its size alone, without a byte on the disk.
  ASSERT_EQ(truncate(folder.Write("sparse.txt", "").c_str(), 1001), 0);
  const struct {
    const char* what;
    std::string path;
    std::size_t limit;
    OSErr answer;
    std::size_t size;
  } cases[] = {
      {"a text file", folder.Path("text.txt"), kLargestTextFile, noErr, 20},
      {"a file of the bound", folder.Path("at-the-bound.txt"), 1000, noErr, 1000},
      {"a file past it by its size", folder.Path("sparse.txt"), 1000, kTextTooLargeErr, 0},
      {"a file of the system that grows past it", "/proc/self/environ", 4, kTextTooLargeErr, 0},
      {"a zero byte after the first piece", folder.Path("zero-later.txt"), kLargestTextFile, kZeroByteErr, 0},
      {"a file of the system of zeros", "/proc/self/pagemap", kLargestTextFile, kZeroByteErr, 0},
      {"a file of the system that cannot be read", "/proc/self/mem", kLargestTextFile, ioErr, 0},
      {"a folder", folder.Path("folder.txt"), kLargestTextFile, notAFileErr, 0},
      {"a named pipe nobody writes to", folder.Path("pipe.txt"), kLargestTextFile, notAFileErr, 0},
      {"no file", folder.Path("gone.txt"), kLargestTextFile, fnfErr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "left from before";
    EXPECT_EQ(ReadTextFile(c.path, c.limit, &text), c.answer);
    EXPECT_EQ(text.size(), c.size);
  }
}

// The text is read into the room made for the file's size: never grown to twice the file for
// its last piece, whether its size is a whole number of pieces or not.
TEST(WholeText, AFileIsReadIntoRoomOfItsOwnSize) {
  vltest::TempFolder folder;
  for (const std::size_t size : {std::size_t(3) << 20, (std::size_t(3) << 20) + 10, std::size_t(1000)}) {
    SCOPED_TRACE(size);
    const std::string path = folder.Write("text.txt", std::string(size, 'x'));
    std::string text;
    ASSERT_EQ(ReadTextFile(path, kLargestTextFile, &text), noErr);
    EXPECT_EQ(text.size(), size);
    EXPECT_LT(text.capacity(), size + size / 8 + 64);
  }
}

// A regular file that grows while it is read (a line appended after each piece) is refused once
// what was read passes the bound, though its size was within it when reading began; one that
// stops growing within the bound is read whole, its new lines with it.
TEST(WholeText, AFileThatGrowsWhileItIsReadIsBoundedByWhatWasRead) {
  vltest::TempFolder folder;
  const std::string line(999, 'a');
  const struct {
    const char* what;
    int lines;  // appended, one after each piece, while there are any left
    OSErr answer;
    std::size_t size;
  } cases[] = {
      {"growing past the bound", 20, kTextTooLargeErr, 0},
      {"growing within it", 2, noErr, 3000 + 2 * 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("grows.txt", std::string(3000, 'x'));
    int left = c.lines;
    SetAfterPieceForTest([&] {
      if (left-- <= 0) return;
      std::ofstream(path, std::ios::app) << line << '\n';
    });
    std::string text;
    const OSErr answer = ReadTextFile(path, 10000, &text);
    SetAfterPieceForTest({});
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(text.size(), c.size);
  }
}

}  // namespace
