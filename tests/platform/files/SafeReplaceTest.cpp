#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "FileTypes.h"
#include "TemporaryFile.h"
#include "SafeReplace.h"
#include "FilesTestSupport.h"
#include "KilledSaves.h"

using namespace vlfiles;

class SafeReplaceTest : public TempFolderTest {
 protected:
  // A writer that writes the text in small pieces, as a document's writer does.
  static OSErr WritePieces(std::FILE* f, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); i += 7)
      if (std::fputs(text.substr(i, 7).c_str(), f) < 0) return ioErr;
    return noErr;
  }
};

TEST_F(SafeReplaceTest, AWriteErrorMidFileLeavesTheOriginalUntouched) {
  const std::string original = "Version 1\nobjects: 3\n";
  const std::string replacement(20000, 'n');  // larger than the stream's buffer
  for (std::size_t failAfter : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(19999)}) {
    SCOPED_TRACE(failAfter);
    Write(Path("doc.vl"), original);
    FailNextReplaceAfter(failAfter);
    EXPECT_EQ(ReplaceFile(Path("doc.vl"), [&](std::FILE* f) { return WritePieces(f, replacement); }), dskFulErr);
    EXPECT_EQ(Read(Path("doc.vl")), original);
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "doc.vl"}));  // no temporary left
  }
  // The hook is spent: the next replacement goes through.
  ASSERT_EQ(ReplaceFileBytes(Path("doc.vl"), replacement), noErr);
  EXPECT_EQ(Read(Path("doc.vl")), replacement);
}

TEST_F(SafeReplaceTest, WriterFailuresAndExceptionsAbandonTheReplacement) {
  Write(Path("doc.vl"), "kept");
  EXPECT_EQ(ReplaceFile(Path("doc.vl"), [](std::FILE* f) {
              std::fputs("half", f);
              return OSErr(-9987);
            }),
            -9987);
  EXPECT_THROW(ReplaceFile(Path("doc.vl"),
                           [](std::FILE* f) -> OSErr {
                             std::fputs("half", f);
                             throw std::runtime_error("writer failed");
                           }),
               std::runtime_error);
  EXPECT_EQ(Read(Path("doc.vl")), "kept");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "doc.vl"}));

  EXPECT_EQ(ReplaceFileBytes(Path("missing/doc.vl"), "x"), dirNFErr);
  EXPECT_EQ(ReplaceFileBytes(Path("data"), "x"), notAFileErr);
}

TEST_F(SafeReplaceTest, TheReplacedFileKeepsPermissionsTypeAndLinks) {
  // A new file is simply created.
  ASSERT_EQ(ReplaceFileBytes(Path("new.vl"), "first"), noErr);
  EXPECT_EQ(Read(Path("new.vl")), "first");

  Write(Path("doc.vl"), "old");
  chmod(Path("doc.vl").c_str(), 0640);
  SetTypeAndCreator(Path("doc.vl"), FourCC("3DTX"), FourCC("R*ch"));
  OSType typeBefore = 0, creatorBefore = 0;
  GetTypeAndCreator(Path("doc.vl"), &typeBefore, &creatorBefore);
  std::filesystem::create_symlink(Path("doc.vl"), Path("link.vl"));

  ASSERT_EQ(ReplaceFileBytes(Path("link.vl"), "new"), noErr);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.vl")));
  EXPECT_EQ(Read(Path("doc.vl")), "new");
  struct stat st;
  ASSERT_EQ(stat(Path("doc.vl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  OSType type = 0, creator = 0;
  GetTypeAndCreator(Path("doc.vl"), &type, &creator);
  EXPECT_EQ(type, typeBefore);
  EXPECT_EQ(creator, creatorBefore);
}

TEST_F(SafeReplaceTest, AFinishedTemporaryFileTakesTheTargetsPlace) {
  Write(Path("doc.vl"), "old");
  Write(Path("._doc.vl"), "resources");
  chmod(Path("doc.vl").c_str(), 0600);
  Write(Path("12345"), "new");
  ASSERT_EQ(ReplaceWith(Path("doc.vl"), Path("12345")), noErr);
  EXPECT_EQ(Read(Path("doc.vl")), "new");
  EXPECT_EQ(Read(Path("._doc.vl")), "resources");  // the document keeps its resources
  struct stat st;
  ASSERT_EQ(stat(Path("doc.vl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"._doc.vl", "config", "data", "doc.vl"}));

  // A finished file that brings resources of its own replaces them too.
  Write(Path("678"), "newer");
  Write(Path("._678"), "other resources");
  ASSERT_EQ(ReplaceWith(Path("doc.vl"), Path("678")), noErr);
  EXPECT_EQ(Read(Path("._doc.vl")), "other resources");

  // Nothing to move: the target stays.
  EXPECT_EQ(ReplaceWith(Path("doc.vl"), Path("gone")), fnfErr);
  EXPECT_EQ(ReplaceWith(Path("config"), Path("doc.vl")), notAFileErr);
  EXPECT_EQ(Read(Path("doc.vl")), "newer");

  // Resources that cannot take their place (a folder holds it) fail the replacement: the file
  // does not go without them, and everything stays where it was.
  Write(Path("plan.cad"), "old drawing");
  std::filesystem::create_directory(Path("._plan.cad"));
  Write(Path("._plan.cad/kept"), "");
  Write(Path("901"), "new drawing");
  Write(Path("._901"), "drawing resources");
  EXPECT_NE(ReplaceWith(Path("plan.cad"), Path("901")), noErr);
  EXPECT_EQ(Read(Path("plan.cad")), "old drawing");
  EXPECT_EQ(Read(Path("901")), "new drawing");
  EXPECT_EQ(Read(Path("._901")), "drawing resources");
}

// ---- Temporary files a killed save left ----

TEST_F(SafeReplaceTest, ASaveRemovesTheTemporaryFilesAKilledSaveOfThisMachineLeft) {
  using std::chrono::seconds;
  Write(Path("doc.vl"), "old");
  const std::string tag = MachineTag();  // "HOST-MACHINE"
  const std::string host = tag.substr(0, tag.rfind('-'));
  const std::string stem = ".doc.vl.tmp-" + tag + "-";
  const std::string dead = std::to_string(vltest::EndedProcess());
  const std::string running = std::to_string(getpid());
  const seconds grace(60), longAgo(600);  // a minute's grace, as the README says
  const struct {
    std::string name;
    seconds age;  // since it was last written
    bool stays;
    const char* what;
  } cases[] = {
      {stem + dead + "-17", longAgo, false, "this machine's, its process gone"},
      {stem + dead + "-18", grace, false, "another of them, as old as the grace"},
      {stem + dead + "-19", grace - seconds(1), true, "written a second within the grace"},
      {stem + dead + "-20", seconds(0), true, "written a moment ago"},
      {stem + running + "-21", longAgo, true, "its process still runs"},
      {stem + dead + "-22", longAgo, true, "held locked (a process of another namespace)"},
      {".doc.vl.tmp-" + host + "-0123456789abcdef0123456789abcdef-" + dead + "-23", longAgo, true,
       "of another machine of the same name"},
      {".doc.vl.tmp-" + host + "-" + dead + "-24", longAgo, true, "of this host name without a machine id: an earlier version's"},
      {".doc.vl.tmp-" + dead + "-25", longAgo, true, "of no known machine"},
      {"VL Temp " + dead, longAgo, true, "an earlier version's scene save"},
      {dead, longAgo, true, "an earlier version's export, or the user's own file"},
      {".plan.vl.tmp-" + tag + "-" + dead + "-26", longAgo, true, "of another document"},
      {stem + dead + "-27x", longAgo, true, "a name of another form"},
  };
  for (const auto& c : cases) {
    Write(Path(c.name), std::string(1000, 't'));
    vltest::WrittenAgo(Path(c.name), c.age);
  }
  // The resources of a stale one go with it.
  Write(Path("._" + cases[0].name), "resources");
  vltest::LockHolder holder(Path(cases[5].name));
  ASSERT_TRUE(holder.Holds());

  ASSERT_EQ(ReplaceFileBytes(Path("doc.vl"), "new"), noErr);
  EXPECT_EQ(Read(Path("doc.vl")), "new");
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(Path(c.name)), c.stays) << c.what;
  EXPECT_FALSE(std::filesystem::exists(Path("._" + cases[0].name)));
}

TEST_F(SafeReplaceTest, TheTemporaryFileIsHeldLockedWhileItIsWritten) {
  Write(Path("doc.vl"), "old");
  bool tried = false;
  ASSERT_EQ(ReplaceFile(Path("doc.vl"),
                        [&](std::FILE* f) {
                          for (const std::string& name : Names(root_)) {
                            if (!name.starts_with(".doc.vl.tmp-")) continue;
                            // Another save's look: the lock cannot be had.
                            const int fd = open(Path(name).c_str(), O_RDONLY);
                            EXPECT_GE(fd, 0);
                            EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << name;
                            close(fd);
                            tried = true;
                          }
                          return std::fputs("new", f) < 0 ? OSErr(ioErr) : OSErr(noErr);
                        }),
            noErr);
  EXPECT_TRUE(tried);
  EXPECT_EQ(Read(Path("doc.vl")), "new");
}
