#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "FailingAllocations.h"
#include "FileTypes.h"
#include "FilesTestSupport.h"
#include "ImmutableMark.h"
#include "KilledSaves.h"
#include "NonRegularFiles.h"
#include "RenameSteps.h"
#include "SafeReplace.h"
#include "SmallDisk.h"
#include "TemporaryFile.h"
#include "TemporaryFileAccess.h"
#include "UmaskScope.h"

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

// Memory that runs out at any step of a replacement, the steps after the rename included (the old
// file's mode given, the kept old file removed): the file is replaced whole, with the old one's
// mode and nothing beside it, and the answer is noErr; or it is not replaced at all, and the
// answer says so.
TEST_F(SafeReplaceTest, MemoryRunningOutAtAnyStepReplacesTheFileWholeOrNotAtAll) {
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 5000);
    const std::string where = "failing after " + std::to_string(allowed);
    Write(Path("big.vl"), "old");
    ASSERT_EQ(chmod(Path("big.vl").c_str(), 0644), 0);
    OSErr err = noErr;
    bool threw = false;
    {
      vltest::FailingAllocations failing(allowed);
      try {
        err = ReplaceFileBytes(Path("big.vl"), "new");
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    const bool replaced = !threw && err == noErr;
    struct stat st {};
    ASSERT_EQ(stat(Path("big.vl").c_str(), &st), 0) << where;
    EXPECT_EQ(st.st_mode & 0777, 0644u) << where;
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"big.vl", "config", "data"})) << where;
    EXPECT_EQ(Read(Path("big.vl")), replaced ? "new" : "old") << where << (threw ? ": threw" : "");
    if (replaced) break;
  }
}

// Codes given are set on the file written before it takes the name: the name may lead elsewhere
// once the file is in place. Without codes, or for a replaced file where they are for a new file
// only, the replaced file's own stay.
TEST_F(SafeReplaceTest, TheCodesGivenAreTheFileWrittensOwnBeforeItTakesTheName) {
  const FileCodes report{FourCC("TEXT"), FourCC("R*ch")};
  const FileCodes picture{FourCC("PICT"), FourCC("ttxt"), true};
  struct Case {
    const char* what;
    bool replacing;  // a file with codes of its own at the name
    std::optional<FileCodes> codes;
    OSType type, creator;  // the file's after the replacement
  };
  const Case cases[] = {
      {"a new file given codes", false, report, FourCC("TEXT"), FourCC("R*ch")},
      {"a replaced file given codes", true, report, FourCC("TEXT"), FourCC("R*ch")},
      {"a new file given codes for a new file", false, picture, FourCC("PICT"), FourCC("ttxt")},
      {"a replaced file given codes for a new file", true, picture, FourCC("3DTX"), FourCC("DRAW")},
      {"a replaced file given none", true, std::nullopt, FourCC("3DTX"), FourCC("DRAW")},
      {"a new file given none", false, std::nullopt, kUnknownType, kUnknownType},
  };
  auto codesOf = [](const std::string& path) {
    OSType type = 0, creator = 0;
    GetTypeAndCreator(path, &type, &creator);
    return std::pair(type, creator);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prepare = [&] {
      std::filesystem::remove(Path("doc"));
      if (!c.replacing) return;
      Write(Path("doc"), "old");
      SetTypeAndCreator(Path("doc"), FourCC("3DTX"), FourCC("DRAW"));
    };
    prepare();
    ASSERT_EQ(ReplaceFileBytes(Path("doc"), "new", c.codes), noErr);
    EXPECT_EQ(codesOf(Path("doc")), std::pair(c.type, c.creator));
    // The writer looks at the temporary file, and a user's link to a file elsewhere takes the
    // name meanwhile: the link is replaced and the file it led to gains no codes.
    prepare();
    Write(Path("elsewhere"), "private");
    std::pair<OSType, OSType> whileWritten{};
    ASSERT_EQ(ReplaceFile(
                  Path("doc"),
                  [&](std::FILE* f) {
                    for (const std::string& name : Names(root_))
                      if (name.find(".tmp-") != std::string::npos) whileWritten = codesOf(Path(name));
                    std::filesystem::remove(Path("doc"));
                    std::filesystem::create_symlink(Path("elsewhere"), Path("doc"));
                    return std::fputs("new", f) < 0 ? OSErr(ioErr) : OSErr(noErr);
                  },
                  c.codes),
              noErr);
    EXPECT_EQ(Read(Path("doc")), "new");
    EXPECT_EQ(codesOf(Path("doc")), std::pair(c.type, c.creator));
    EXPECT_EQ(whileWritten, std::pair(c.type, c.creator));
    EXPECT_EQ(codesOf(Path("elsewhere")), std::pair(kUnknownType, kUnknownType));
    std::filesystem::remove(Path("elsewhere"));
  }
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

// A replacement that fails leaves the old file with its old resources: the new resources,
// exchanged with the old ones before the file is renamed, are exchanged back, whether the failure
// shows before any rename or only at the file's own.
TEST_F(SafeReplaceTest, AFailedReplacementKeepsTheOldFileAndItsResources) {
  enum Fault { kGone, kImmutable, kRefusedRename, kImmutableAtRename };
  const struct {
    Fault fault;
    OSErr err;
    const char* what;
  } cases[] = {
      {kGone, kTemporaryReplacedErr, "the finished file gone"},
      {kImmutable, kFileImmutableErr, "the old file marked immutable"},
      {kRefusedRename, ioErr, "the file's rename refused by the disk, its resources already exchanged"},
      {kImmutableAtRename, kFileImmutableErr, "the old file marked immutable right before the file's rename"},
  };
  for (const bool flags : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (flags ? "" : ", on a disk without rename flags"));
      const vltest::WithoutRenameFlags without(!flags);
      Write(Path("plan.cad"), "old drawing");
      Write(Path("._plan.cad"), "old resources");
      TemporaryFile temporary;
      ASSERT_EQ(temporary.Make(Path("plan.cad")), noErr);
      std::string made;
      for (const std::string& name : Names(root_))
        if (name.starts_with(".plan.cad.tmp-")) made = name;
      ASSERT_FALSE(made.empty());
      const int resources = temporary.MakeSidecar();
      ASSERT_GE(resources, 0);
      ASSERT_EQ(write(resources, "new resources", 13), 13);
      close(resources);
      std::optional<vltest::ImmutableMark> mark;
      const auto markOld = [&] {
        mark.emplace(Path("plan.cad"));
        return mark->Marked();
      };
      std::optional<vltest::RenameSteps> steps;
      bool marked = true;
      if (c.fault == kGone) ASSERT_EQ(unlink(Path(made).c_str()), 0);
      if (c.fault == kImmutable) marked = markOld();
      if (c.fault == kRefusedRename) steps.emplace(vltest::RenameSteps::RefusedOnto("plan.cad"));
      // Marked only during the commit: whether marks can be taken here is asked first.
      if (c.fault == kImmutableAtRename) marked = vltest::ImmutableMark(Path("plan.cad")).Marked();
      if (c.fault == kImmutableAtRename)
        steps.emplace([&](const std::string&, const std::string& to) {
          if (vltest::RenameSteps::Leaf(to) == "plan.cad" && !mark) marked = markOld();
          return 0;
        });
      if (!marked) {
        std::printf("no immutable files here (as the administrator, on a file system that keeps the mark): skipped\n");
        continue;
      }
      EXPECT_EQ(temporary.Commit(), c.err);
      steps.reset();
      EXPECT_EQ(Read(Path("plan.cad")), "old drawing");
      EXPECT_EQ(Read(Path("._plan.cad")), "old resources");
      temporary.Abandon();
      mark.reset();
      // Marked once it had its second name, the old file cannot lose that name: it stays as kept.
      std::vector<std::string> names{"._plan.cad", "config", "data", "plan.cad"};
      if (c.fault == kImmutableAtRename) {
        names.push_back("plan.cad.old");
        EXPECT_EQ(Read(Path("plan.cad.old")), "old drawing");
      }
      EXPECT_EQ(Names(root_), names);
      std::filesystem::remove(Path("plan.cad.old"));
    }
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

// No program started while a file is written inherits a descriptor on it: neither the one that
// holds the lock nor the one the stream writes through.
TEST_F(SafeReplaceTest, NoDescriptorOnTheFileWrittenOutlivesAnExec) {
  std::vector<int> flags;
  ASSERT_EQ(ReplaceFile(Path("doc.vl"),
                        [&](std::FILE* f) {
                          for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
                            std::error_code ec;
                            const std::string file = std::filesystem::read_symlink(entry.path(), ec).filename();
                            if (file.starts_with(".doc.vl.tmp-"))
                              flags.push_back(fcntl(std::stoi(entry.path().filename()), F_GETFD));
                          }
                          return std::fputs("new", f) < 0 ? OSErr(ioErr) : OSErr(noErr);
                        }),
            noErr);
  ASSERT_EQ(flags.size(), 2u);
  for (int f : flags) EXPECT_NE(f & FD_CLOEXEC, 0);
  EXPECT_EQ(Read(Path("doc.vl")), "new");
}

// ---- Links at the save's name ----

// The system's protection of links as a save applies it itself, whatever the system's setting: in
// a sticky folder others may write in (as the temporary folder), a link of neither the user nor
// the folder's owner is not followed, so that nobody can make a save write over a file of the
// user's by planting a link at its name.
TEST_F(SafeReplaceTest, ALinkIsFollowedOnlyAsTheSystemsProtectionOfLinksWould) {
  if (!CanGiveToOthers()) GTEST_SKIP() << "links of other users are made as root";
  const uid_t me = geteuid(), other = kOtherUser, owner = kOtherOwner;
  const struct {
    mode_t mode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
    const char* what;
  } cases[] = {
      {01777, me, other, false, "another user's link in the user's shared sticky folder"},
      {01777, owner, other, false, "a link of neither the user nor the folder's owner"},
      {01777, owner, owner, true, "the folder owner's link"},
      {01777, owner, me, true, "the user's own link"},
      {00777, owner, other, true, "a folder without the sticky bit"},
      {01775, owner, other, true, "a sticky folder others may not write in"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = Path("shared" + std::to_string(++n)), link = folder + "/plan.vl";
    const std::string victim = Path("victim" + std::to_string(n) + ".txt");
    // The same judgement for a link on the way: a folder of the user's behind "proj".
    const std::string way = folder + "/proj", docs = Path("docs" + std::to_string(n));
    Write(victim, "victim");
    std::filesystem::create_directory(docs);
    Write(docs + "/plan.vl", "victim");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, gid_t(-1)), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    std::filesystem::create_symlink(victim, link);
    std::filesystem::create_symlink(docs, way);
    for (const std::string& planted : {link, way}) ASSERT_EQ(lchown(planted.c_str(), c.linkOwner, gid_t(-1)), 0);
    for (const std::string& saved : {link, way + "/plan.vl"}) {
      SCOPED_TRACE(saved);
      errno = 0;
      const OSErr err = ReplaceFileBytes(saved, "document");
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      EXPECT_TRUE(std::filesystem::is_symlink(way));
      if (c.followed) {
        EXPECT_EQ(err, noErr);
      } else {
        EXPECT_EQ(err, kLinkNotFollowedErr);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"plan.vl", "proj"}));  // no temporary file told of the save
      }
    }
    for (const std::string& written : {victim, docs + "/plan.vl"})
      EXPECT_EQ(Read(written), c.followed ? "document" : "victim") << written;
    EXPECT_EQ(Names(docs), std::vector<std::string>{"plan.vl"});
    // The refusal names the link on the way, not one at the name.
    EXPECT_EQ(LinkNotFollowed(way + "/plan.vl"),
              c.followed ? "" : std::filesystem::canonical(folder).string() + "/proj");
    EXPECT_EQ(LinkNotFollowed(link), "");
  }

  // Each link of a chain is judged in its own folder: the user's own link to such a link.
  std::filesystem::create_symlink(Path("shared1/plan.vl"), Path("mine.vl"));
  EXPECT_EQ(ReplaceFileBytes(Path("mine.vl"), "document"), kLinkNotFollowedErr);
  EXPECT_EQ(Read(Path("victim1.txt")), "victim");
  TemporaryFile temporary;
  EXPECT_EQ(temporary.Make(Path("mine.vl")), kLinkNotFollowedErr);
  EXPECT_FALSE(temporary.IsMade());
  // And on the way: the user's own link to a folder whose way holds such a link.
  std::filesystem::create_symlink(Path("shared1/proj"), Path("mydocs"));
  EXPECT_EQ(ReplaceFileBytes(Path("mydocs/plan.vl"), "document"), kLinkNotFollowedErr);
  EXPECT_EQ(Read(Path("docs1/plan.vl")), "victim");
}

// Links that go round, and more links than the system follows, are refused; a link of the user's
// to nothing yet names the new file.
TEST_F(SafeReplaceTest, LinksThatGoRoundAreRefusedAndALinkToNothingNamesTheNewFile) {
  std::filesystem::create_symlink(Path("b.vl"), Path("a.vl"));
  std::filesystem::create_symlink(Path("a.vl"), Path("b.vl"));
  errno = 0;
  EXPECT_EQ(ReplaceFileBytes(Path("a.vl"), "x"), ioErr);
  EXPECT_EQ(errno, ELOOP);
  for (int i = 0; i < 41; ++i)
    std::filesystem::create_symlink(Path("chain" + std::to_string(i + 1)), Path("chain" + std::to_string(i)));
  Write(Path("chain41"), "end");
  EXPECT_EQ(ReplaceFileBytes(Path("chain0"), "x"), ioErr);
  EXPECT_EQ(ReplaceFileBytes(Path("chain1"), "forty links"), noErr);
  EXPECT_EQ(Read(Path("chain41")), "forty links");

  std::filesystem::create_directory(Path("real"));
  std::filesystem::create_symlink("real/new.vl", Path("new.vl"));
  ASSERT_EQ(ReplaceFileBytes(Path("new.vl"), "new"), noErr);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("new.vl")));
  EXPECT_EQ(Read(Path("real/new.vl")), "new");
}

// A named pipe or a socket at the save's name, or a link to one, is not written over: the save would
// take its place (a device node's too). Nothing is left behind.
TEST_F(SafeReplaceTest, WhatIsNoFileIsNotWrittenOver) {
  ASSERT_TRUE(vltest::MakeNamedPipe(Path("pipe.vl")));
  std::string why;
  ASSERT_TRUE(vltest::MakeSocketFile(Path("socket.vl"), &why)) << why;
  std::filesystem::create_symlink(Path("pipe.vl"), Path("link.vl"));
  for (const char* name : {"pipe.vl", "socket.vl", "link.vl"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(ReplaceFileBytes(Path(name), "x"), notAFileErr);
    EXPECT_EQ(errno, ENXIO);
  }
  EXPECT_EQ(std::filesystem::status(Path("pipe.vl")).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(std::filesystem::status(Path("socket.vl")).type(), std::filesystem::file_type::socket);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.vl")));
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "link.vl", "pipe.vl", "socket.vl"}));
}

// A link planted while the file is written is replaced by the file: the save's name was resolved
// when the writing started, and nothing is resolved again.
TEST_F(SafeReplaceTest, ALinkPlantedWhileTheFileIsWrittenIsReplacedNotFollowed) {
  Write(Path("victim.txt"), "victim");
  Write(Path("doc.vl"), "old");
  ASSERT_EQ(ReplaceFile(Path("doc.vl"),
                        [&](std::FILE* f) {
                          std::filesystem::remove(Path("doc.vl"));
                          std::filesystem::create_symlink(Path("victim.txt"), Path("doc.vl"));
                          return std::fputs("new", f) < 0 ? OSErr(ioErr) : OSErr(noErr);
                        }),
            noErr);
  EXPECT_FALSE(std::filesystem::is_symlink(Path("doc.vl")));
  EXPECT_EQ(Read(Path("doc.vl")), "new");
  EXPECT_EQ(Read(Path("victim.txt")), "victim");
}

// ---- Permissions ----

class PermissionsTest : public SafeReplaceTest {
 protected:
  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
  }
  // The modes of the temporary files (and their resources) in the folder now.
  std::vector<mode_t> TemporaryModes() const {
    std::vector<mode_t> modes;
    for (const std::string& name : Names(root_))
      if (name.find(".tmp-") != std::string::npos) modes.push_back(ModeOf(Path(name)));
    return modes;
  }
  // Nothing taken from 0666: a file made without care is anyone's.
  vltest::UmaskScope anyone_{0};
};

// Nobody else reads a file while it is written, nor what a killed writing left: a temporary
// file is private from its making, whatever the umask. At the rename it takes the replaced
// file's mode and group, and a new name the mode a file made there gets.
TEST_F(PermissionsTest, ATemporaryFileIsPrivateUntilItTakesTheReplacedFilesMode) {
  for (const mode_t replaced : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
    SCOPED_TRACE(replaced);
    Write(Path("doc.vl"), "old");
    ASSERT_EQ(chmod(Path("doc.vl").c_str(), replaced), 0);
    std::vector<mode_t> whileWritten;
    ASSERT_EQ(ReplaceFile(Path("doc.vl"),
                          [&](std::FILE* f) {
                            whileWritten = TemporaryModes();
                            return std::fputs("new", f) < 0 ? OSErr(ioErr) : OSErr(noErr);
                          }),
              noErr);
    EXPECT_EQ(whileWritten, std::vector<mode_t>{0600});
    EXPECT_EQ(ModeOf(Path("doc.vl")), replaced);
  }
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
    SCOPED_TRACE(mask);
    const vltest::UmaskScope scope(mask);
    TemporaryFile temporary;
    ASSERT_EQ(temporary.Make(Path("new" + std::to_string(mask) + ".vl")), noErr);
    EXPECT_EQ(ModeOf(vltest::PathOf(temporary)), 0600u);
    ASSERT_EQ(temporary.Commit(), noErr);
    EXPECT_EQ(ModeOf(Path("new" + std::to_string(mask) + ".vl")), 0666 & ~mask);
  }
}

// A temporary file's resources are as private as it is, and follow its mode into place.
TEST_F(PermissionsTest, TheResourcesOfATemporaryFileAreAsPrivateAsTheFile) {
  Write(Path("plan.cad"), "old");
  ASSERT_EQ(chmod(Path("plan.cad").c_str(), 0640), 0);
  TemporaryFile temporary;
  ASSERT_EQ(temporary.Make(Path("plan.cad")), noErr);
  // As the resource layer writes a file's resources: into the sidecar the temporary file makes.
  const int sidecar = temporary.MakeSidecar();
  struct stat made {};
  EXPECT_EQ(fstat(sidecar, &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0600u);
  ASSERT_TRUE(vltest::WriteInto(sidecar, "resources"));
  ASSERT_EQ(temporary.Commit(), noErr);
  EXPECT_EQ(ModeOf(Path("plan.cad")), 0640u);
  EXPECT_EQ(ModeOf(Path("._plan.cad")), 0640u);
  EXPECT_EQ(Read(Path("._plan.cad")), "resources");
}

// The replaced file's group stays where the user may give it; where not, the save goes on.
TEST_F(PermissionsTest, TheReplacedFilesGroupStaysWhereTheUserMayGiveIt) {
  if (!CanGiveToOthers()) GTEST_SKIP() << "any group is given as root";
  Write(Path("doc.vl"), "old");
  ASSERT_EQ(chown(Path("doc.vl").c_str(), uid_t(-1), kOtherGroup), 0);
  ASSERT_EQ(chmod(Path("doc.vl").c_str(), 0640), 0);
  ASSERT_EQ(ReplaceFileBytes(Path("doc.vl"), "new"), noErr);
  struct stat st;
  ASSERT_EQ(stat(Path("doc.vl").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A user who is not in the file's group saves all the same; the file takes the user's group.
  const uid_t user = kOtherUser;
  const gid_t group = kUsersGroup;
  ASSERT_EQ(chown(root_.c_str(), user, gid_t(-1)), 0);
  ASSERT_EQ(chown(Path("doc.vl").c_str(), user, kOtherGroup), 0);
  ASSERT_EQ(chmod(Path("doc.vl").c_str(), 0640), 0);
  EXPECT_EQ(AsUser(user, group, [&] { return ReplaceFileBytes(Path("doc.vl"), "theirs") == noErr ? 0 : 1; }), 0);
  ASSERT_EQ(stat(Path("doc.vl").c_str(), &st), 0);
  EXPECT_EQ(Read(Path("doc.vl")), "theirs");
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The replaced file gives only who may read and write it, and only when it is the user's own: no
// set-id, sticky or execute bit makes a document a program, and another user's file (whose mode
// and group that user chose) gives a new file's mode.
TEST_F(PermissionsTest, OnlyTheUsersOwnReplacedFileGivesItsReadAndWriteBits) {
  if (!CanGiveToOthers()) GTEST_SKIP() << "files of other users are made as root";
  const vltest::UmaskScope scope(022);
  const uid_t me = geteuid();
  const struct {
    uid_t owner;
    mode_t mode;
    mode_t taken;
    bool group;  // the replaced file's group taken
    const char* what;
  } cases[] = {
      {me, 0640, 0640, true, "the user's own file"},
      {me, 06755, 0644, true, "the user's own with set-id and execute bits"},
      {me, 01777, 0666, true, "the user's own with the sticky bit, anyone's to write"},
      {kOtherUser, 06777, 0644, false, "another user's, all bits set"},
      {kOtherUser, 0600, 0644, false, "another user's private file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Path("doc.vl"), "old");
    ASSERT_EQ(chown(Path("doc.vl").c_str(), c.owner, kOtherGroup), 0);
    ASSERT_EQ(chmod(Path("doc.vl").c_str(), c.mode), 0);
    ASSERT_EQ(ReplaceFileBytes(Path("doc.vl"), "new"), noErr);
    struct stat st;
    ASSERT_EQ(stat(Path("doc.vl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.taken);
    EXPECT_EQ(st.st_uid, me);
    EXPECT_EQ(st.st_gid == kOtherGroup, c.group);
  }
}

// A file that cannot take its place (another user's file in a shared sticky folder, which only
// its owner may replace) is refused saying so, and the finished file never took that file's mode:
// nobody else could read it meanwhile.
TEST_F(PermissionsTest, AFileStaysPrivateUntilItHasTakenItsPlace) {
  // A rename the disk refuses, once the mode to take is known: the file and its resources stay
  // as private as they were made.
  Write(Path("plan.cad"), "old");
  ASSERT_EQ(chmod(Path("plan.cad").c_str(), 0644), 0);
  {
    TemporaryFile temporary;
    ASSERT_EQ(temporary.Make(Path("plan.cad")), noErr);
    ASSERT_TRUE(vltest::WriteInto(temporary.MakeSidecar(), "resources"));
    const std::string made = vltest::PathOf(temporary);
    const vltest::RenameSteps refused(vltest::RenameSteps::RefusedOnto("plan.cad"));
    EXPECT_EQ(temporary.Commit(), ioErr);
    EXPECT_EQ(ModeOf(made), 0600u);
    EXPECT_EQ(ModeOf(SidecarPath(made)), 0600u);
  }
  EXPECT_EQ(Read(Path("plan.cad")), "old");

  if (!CanGiveToOthers()) GTEST_SKIP() << "files and processes of other users are made as root";
  const std::string shared = Path("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  Write(shared + "/doc.vl", "theirs");
  ASSERT_EQ(chown((shared + "/doc.vl").c_str(), kOtherOwner, gid_t(-1)), 0);
  ASSERT_EQ(chmod((shared + "/doc.vl").c_str(), 0666), 0);
  const int answer = AsUser(kOtherUser, kUsersGroup, [&] {
    const std::string finished = shared + "/.doc.vl.finished";
    Write(finished, "mine");
    chmod(finished.c_str(), 0600);
    int faults = 0;
    if (ReplaceWith(shared + "/doc.vl", finished) != kOthersFileErr) faults |= 1;
    if (ModeOf(finished) != 0600) faults |= 2;
    if (ReplaceFileBytes(shared + "/doc.vl", "mine") != kOthersFileErr) faults |= 4;
    return faults;
  });
  EXPECT_EQ(answer, 0) << "1: not refused as another user's file, 2: the finished file took its mode, 4: the "
                          "writing was not refused so";
  EXPECT_EQ(Read(shared + "/doc.vl"), "theirs");
}

// ---- Files that only their owner may replace ----

class StickyFolderTest : public PermissionsTest {
 protected:
  // Who meets the name: a member of the folder's group, the administrator's user id without the
  // capability to override the checks of a file's owner, or a member given that capability.
  enum class Judge { kMember, kRootWithoutOverride, kMemberWithOverride };

  // Raises or drops the capability to override the checks of a file's owner in this process.
  static bool SetOwnerOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    if (on)
      data[CAP_TO_INDEX(CAP_FOWNER)].effective |= CAP_TO_MASK(CAP_FOWNER);
    else
      data[CAP_TO_INDEX(CAP_FOWNER)].effective &= ~CAP_TO_MASK(CAP_FOWNER);
    return syscall(SYS_capset, &header, data) == 0;
  }
  // Runs fn in a child process as the judge (as root only): its answer, or -1 when the child could
  // not become the judge or ended otherwise.
  template <class F>
  static int AsJudge(Judge judge, F fn) {
    const pid_t child = fork();
    if (child == 0) {
      const bool member = judge != Judge::kRootWithoutOverride;
      if (judge == Judge::kMemberWithOverride && prctl(PR_SET_KEEPCAPS, 1) != 0) _exit(255);
      if (member && (setgroups(0, nullptr) != 0 || setgid(kUsersGroup) != 0 || setuid(kOtherUser) != 0)) _exit(255);
      if (judge != Judge::kMember && !SetOwnerOverride(judge == Judge::kMemberWithOverride)) _exit(255);
      _exit(fn());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
  }
  // A folder of the group, of that owner and mode.
  std::string SharedFolder(const std::string& name, uid_t owner, mode_t mode) const {
    const std::string folder = Path(name);
    std::filesystem::create_directory(folder);
    EXPECT_EQ(chown(folder.c_str(), owner, kUsersGroup), 0);
    EXPECT_EQ(chmod(folder.c_str(), mode), 0);
    return folder;
  }
  // A file of that owner in the group, anyone's to write.
  static void GroupFile(const std::string& path, const std::string& bytes, uid_t owner) {
    Write(path, bytes);
    EXPECT_EQ(chown(path.c_str(), owner, kUsersGroup), 0);
    EXPECT_EQ(chmod(path.c_str(), 0666), 0);
  }
};

// Whether a name in a folder may be replaced is told before trying as the system then answers
// the rename: in a sticky folder only the file's owner, the folder's, or a process that may
// override the checks of a file's owner may replace it, whoever else may write in the folder (a
// group's shared folder as well as one open to all), and the administrator's user id without that
// capability may not.
TEST_F(StickyFolderTest, ReplacingANameIsJudgedAsTheSystemJudgesTheRename) {
  if (!CanGiveToOthers()) GTEST_SKIP() << "files and processes of other users are made as root";
  const struct {
    mode_t folderMode;
    uid_t folderOwner, fileOwner;
    Judge judge;
    bool refused;
    const char* what;
  } cases[] = {
      {01770, 0, kOtherOwner, Judge::kMember, true, "another member's file in a sticky folder of the group"},
      {01777, 0, kOtherOwner, Judge::kMember, true, "another user's file in a sticky folder open to all"},
      {01770, 0, kOtherUser, Judge::kMember, false, "the member's own file"},
      {01770, kOtherUser, kOtherOwner, Judge::kMember, false, "another member's file in the member's own folder"},
      {00770, 0, kOtherOwner, Judge::kMember, false, "another member's file in a folder of the group, not sticky"},
      {01777, kOtherOwner, kOtherOwner, Judge::kRootWithoutOverride, true,
       "the administrator's user id without the capability"},
      {01777, 0, kOtherOwner, Judge::kMemberWithOverride, false, "a member given the capability"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = SharedFolder("shared-" + std::to_string(++n), c.folderOwner, c.folderMode);
    GroupFile(folder + "/doc.vl", "theirs", c.fileOwner);
    const int answer = AsJudge(c.judge, [&] {
      SaveTarget target;
      if (target.Resolve(folder + "/doc.vl") != noErr) return 4;
      const OSErr told = target.CheckReplaceable();
      if (told != noErr && told != kOthersFileErr) return 8;
      const std::string finished = folder + "/finished";
      Write(finished, "mine");
      const bool refused = rename(finished.c_str(), (folder + "/doc.vl").c_str()) != 0 && errno == EPERM;
      std::remove(finished.c_str());
      return (told == kOthersFileErr ? 1 : 0) | (refused ? 2 : 0);
    });
    EXPECT_EQ(answer, c.refused ? 3 : 0) << "1: told as another user's file, 2: the system refused the rename, "
                                            "4 or 8: not resolved or told otherwise, -1: the judge could not be made";
  }
}

// A file that brings its resources along is refused, naming them, where those at its name cannot
// be replaced (a folder, resources marked immutable, another user's in a sticky folder): the file
// and its resources stay as they were, and nothing the writing made is left.
TEST_F(StickyFolderTest, ResourcesThatCannotBeReplacedRefuseTheirFileNamingThem) {
  const bool others = CanGiveToOthers();
  const struct {
    const char* what;
    OSErr refused;
    bool asMember;  // by a member of the folder's group, the resources another member's
  } cases[] = {
      {"a folder", kResourcesAFolderErr, false},
      {"marked immutable", kResourcesImmutableErr, false},
      {"another member's in a sticky folder", kOthersResourcesErr, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = c.asMember && others ? SharedFolder("case-" + std::to_string(++n), 0, 01770)
                                                     : Path("case-" + std::to_string(++n));
    std::filesystem::create_directories(folder);
    const std::string drawing = folder + "/plan.cad", resources = folder + "/._plan.cad";
    Write(drawing, "old drawing");
    std::optional<vltest::ImmutableMark> mark;
    if (c.refused == kResourcesAFolderErr) {
      std::filesystem::create_directory(resources);
    } else {
      Write(resources, "old resources");
      if (c.refused == kResourcesImmutableErr) mark.emplace(resources);
    }
    if ((mark && !mark->Marked()) || (c.asMember && !others)) {
      std::printf("%s: not made here (as the administrator, on a file system that keeps the mark): skipped\n", c.what);
      continue;
    }
    if (c.asMember) {
      GroupFile(drawing, "old drawing", kOtherUser);
      GroupFile(resources, "old resources", kOtherOwner);
    }
    const auto commit = [&] {
      TemporaryFile temporary;
      if (temporary.Make(drawing) != noErr) return 4;
      const int sidecar = temporary.MakeSidecar();
      if (sidecar < 0 || write(sidecar, "new resources", 13) != 13) return 4;
      close(sidecar);
      return (temporary.Resolved().CheckResourcesReplaceable() == c.refused ? 0 : 1) |
             (temporary.Commit() == c.refused ? 0 : 2);
    };
    EXPECT_EQ(c.asMember ? AsJudge(Judge::kMember, commit) : commit(), 0)
        << "1: not told before trying, 2: the writing not refused so, 4: the writing could not be made";
    EXPECT_EQ(Read(drawing), "old drawing");
    if (c.refused != kResourcesAFolderErr) EXPECT_EQ(Read(resources), "old resources");
    EXPECT_TRUE(std::filesystem::is_directory(resources) == (c.refused == kResourcesAFolderErr));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"._plan.cad", "plan.cad"}));
  }
}

// ---- What a rename keeps, and what it leaves to others ----

class RenameTest : public SafeReplaceTest {
 protected:
  // A temporary file for doc.vl, "new" written into it (and "new resources" beside it).
  static void Made(TemporaryFile& temporary, const std::string& target, bool resources = false) {
    ASSERT_EQ(temporary.Make(target), noErr);
    ASSERT_TRUE(vltest::WriteInto(temporary.Duplicate(), "new"));
    if (resources) ASSERT_TRUE(vltest::WriteInto(temporary.MakeSidecar(), "new resources"));
  }
  // Whether a change of name is the giving of a second name to the file at `name`.
  static bool SecondName(const std::string& from, const std::string& to, const std::string& name) {
    return vltest::RenameSteps::Leaf(from) == name && vltest::RenameSteps::Leaf(to).starts_with(name + ".old");
  }
  void TearDown() override {
    for (const std::string& leaf : Names(root_))
      if (leaf != "config" && leaf != "data") std::filesystem::remove_all(Path(leaf));
    SafeReplaceTest::TearDown();
  }
};

// Something put at the name after the look at it and right before the rename (by another
// process) is neither replaced nor moved to the temporary file's name: it stays where it was
// put, the writing is refused saying so, and a file looked at and moved aside keeps its own.
TEST_F(RenameTest, WhatIsPutAtTheNameRightBeforeTheRenameStaysThere) {
  enum Planted { kFile, kFolder, kPipe };
  const struct {
    const char* what;
    bool existing;  // a file at the name when the writing looked
    bool kept;      // the replaced file kept aside for a set (a second name given first)
    Planted planted;
  } cases[] = {
      {"a file at a new name", false, false, kFile},
      {"a file at a new name of a set", false, true, kFile},
      {"a file in place of the file looked at", true, false, kFile},
      {"a file in place of a set's file given its second name", true, true, kFile},
      {"a folder in place of the file looked at", true, false, kFolder},
      {"a named pipe in place of the file looked at", true, false, kPipe},
  };
  for (const bool flags : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (flags ? "" : ", on a disk without rename flags"));
      const vltest::WithoutRenameFlags without(!flags);
      if (c.existing) Write(Path("doc.vl"), "old");
      TemporaryFile temporary;
      Made(temporary, Path("doc.vl"));
      bool planted = false;
      const vltest::RenameSteps steps([&](const std::string& from, const std::string& to) {
        if (planted || SecondName(from, to, "doc.vl") || vltest::RenameSteps::Leaf(to) != "doc.vl") return 0;
        planted = true;
        if (c.existing) std::filesystem::rename(Path("doc.vl"), Path("moved"));
        if (c.planted == kFile) Write(Path("doc.vl"), "theirs");
        if (c.planted == kFolder) std::filesystem::create_directory(Path("doc.vl"));
        if (c.planted == kPipe) mkfifo(Path("doc.vl").c_str(), 0600);
        return 0;
      });
      Replacement replacement;
      EXPECT_EQ(temporary.Commit(c.kept ? &replacement : nullptr), kNameTakenErr);
      EXPECT_TRUE(planted);
      EXPECT_EQ(errno, EEXIST);
      replacement.TakeBack();
      temporary.Abandon();
      const auto kind = std::filesystem::symlink_status(Path("doc.vl")).type();
      if (c.planted == kFile) EXPECT_EQ(Read(Path("doc.vl")), "theirs");
      if (c.planted == kFolder) EXPECT_EQ(kind, std::filesystem::file_type::directory);
      if (c.planted == kPipe) EXPECT_EQ(kind, std::filesystem::file_type::fifo);
      // The file looked at keeps the name it was moved to, and no other.
      std::vector<std::string> left{"config", "data", "doc.vl"};
      if (c.existing) left.push_back("moved");
      EXPECT_EQ(Names(root_), left);
      if (c.existing) EXPECT_EQ(Read(Path("moved")), "old");
      TearDown();
    }
}

// The file replaced and its resources are kept under one name while they may be put back: with
// the user's own "doc.vl.old" there, "doc.vl.old-2" and "._doc.vl.old-2", so that the kept
// resources are never taken for that file's.
TEST_F(RenameTest, AKeptFileAndItsKeptResourcesShareOneName) {
  // The user's own file at the first kept name of the file, or of its resources (a stray
  // "._doc.vl.old" whose file is gone).
  for (const std::string users : {"doc.vl.old", "._doc.vl.old"}) {
    SCOPED_TRACE(users);
    const std::string other = users == "doc.vl.old" ? "._doc.vl.old" : "doc.vl.old";
    Write(Path("doc.vl"), "old");
    Write(Path("._doc.vl"), "old resources");
    Write(Path(users), "the user's");
    TemporaryFile temporary;
    Made(temporary, Path("doc.vl"), true);
    Replacement replacement;
    ASSERT_EQ(temporary.Commit(&replacement), noErr);
    EXPECT_EQ(Read(Path("doc.vl.old-2")), "old");
    EXPECT_EQ(Read(Path("._doc.vl.old-2")), "old resources");
    EXPECT_FALSE(std::filesystem::exists(Path(other)));
    // Put back where the folder turned read-only: both are told under the one name.
    {
      const vltest::RenameSteps readOnly(vltest::RenameSteps::RefusedFrom("doc.vl"));
      EXPECT_FALSE(replacement.TakeBack());
    }
    ASSERT_EQ(replacement.NotPutBack().size(), 2u);
    EXPECT_EQ(replacement.NotPutBack()[0].keptAs, "._doc.vl.old-2");
    EXPECT_EQ(replacement.NotPutBack()[1].keptAs, "doc.vl.old-2");
    EXPECT_EQ(Read(Path(users)), "the user's");
    TearDown();
  }
}

// An old file that cannot be put back (the folder made read-only right then) is kept where the
// alert says and no later writing removes it: under a name of its own even where every
// "NAME.old" to "NAME.old-100" is taken (planted by another user of a shared folder) and the disk
// gives the file no second name. Where the folder turns read-only right after the new file took
// the name, the old one is at its kept name already: a single save stands, a set's put-back tells
// that name. So on every disk: one that keeps no extended attribute (a ramfs), one without rename
// flags, and for another user's file in a shared folder, which the writer may replace but neither
// give a second name nor mark. A later writing of the name, once the writing's process is gone,
// would take a file left at the temporary file's name for a killed writing's and remove it.
TEST_F(RenameTest, AnOldFileThatCannotBePutBackIsKeptWhereNoWritingRemovesIt) {
  if (MachineTag().back() == '-') GTEST_SKIP() << "no machine id: nothing is taken for stale";
  const auto noLinks = [](const std::string& from, const std::string& to) {
    return SecondName(from, to, "doc.vl") ? EPERM : 0;
  };
  // What the writing tells as kept; "stood" when it stood, "none" when it failed telling nothing.
  using Writing = std::function<std::string(TemporaryFile&, const std::string& folder)>;
  const Writing putBackRefused = [&](TemporaryFile& temporary, const std::string&) {
    Replacement replacement;
    {
      const vltest::RenameSteps steps(noLinks);
      if (temporary.Commit(&replacement) != noErr) return std::string("none");
    }
    const vltest::RenameSteps readOnly(vltest::RenameSteps::RefusedFrom("doc.vl"));
    return !replacement.TakeBack() && replacement.NotPutBack().size() == 1 ? replacement.NotPutBack()[0].keptAs
                                                                           : std::string("none");
  };
  // Every change of name refused from the first one after the new file took the name.
  const auto frozenOnceNew = [&](const std::string& folder) {
    return [&, folder, frozen = false](const std::string& from, const std::string& to) mutable {
      frozen = frozen || Read(folder + "/doc.vl") == "new";
      return frozen ? EPERM : noLinks(from, to);
    };
  };
  const Writing frozenSingle = [&](TemporaryFile& temporary, const std::string& folder) {
    const vltest::RenameSteps steps(frozenOnceNew(folder));
    if (temporary.Commit() == noErr) return std::string("stood");
    return temporary.NotPutBack().size() == 1 ? temporary.NotPutBack()[0].keptAs : std::string("none");
  };
  const Writing frozenSet = [&](TemporaryFile& temporary, const std::string& folder) {
    const vltest::RenameSteps steps(frozenOnceNew(folder));
    Replacement replacement;
    if (temporary.Commit(&replacement) != noErr)
      return replacement.NotPutBack().size() == 1 ? replacement.NotPutBack()[0].keptAs : std::string("none");
    return !replacement.TakeBack() && replacement.NotPutBack().size() == 1 ? replacement.NotPutBack()[0].keptAs
                                                                           : std::string("none");
  };
  const struct {
    const char* what;
    bool namesTaken;
    const Writing& write;
  } writings[] = {
      {"the kept names taken, the folder read-only at the put-back", true, putBackRefused},
      {"the folder read-only right after the new file took the name", false, frozenSingle},
      {"the folder read-only right after a set's file took the name, then put back", false, frozenSet},
  };
  enum Disk { kThisDisk, kWithoutFlags, kRamDisk, kOthersFile };
  for (const Disk disk : {kThisDisk, kWithoutFlags, kRamDisk, kOthersFile}) {
    SCOPED_TRACE("disk " + std::to_string(disk));
    const std::string folder = disk == kThisDisk || disk == kWithoutFlags ? root_ : Path("disk");
    const auto at = [&](const std::string& leaf) { return folder + "/" + leaf; };
    std::filesystem::create_directory(folder);
    std::optional<vltest::RamDisk> ram;
    if (disk == kRamDisk && !ram.emplace(folder).Mounted()) {
      std::printf("no ramfs can be mounted here (as the administrator): skipped\n");
      continue;
    }
    if (disk == kOthersFile && !CanGiveToOthers()) {
      std::printf("no files of other users here (as the administrator): skipped\n");
      continue;
    }
    // The writings run as kOtherUser there: the file is kOtherOwner's, in a folder all may write in.
    const uid_t writer = disk == kOthersFile ? kOtherUser : geteuid();
    const gid_t group = disk == kOthersFile ? kOtherGroup : getegid();
    if (disk == kOthersFile) chmod(folder.c_str(), 0777);
    const vltest::WithoutRenameFlags without(disk == kWithoutFlags);
    for (const auto& c : writings) {
      SCOPED_TRACE(c.what);
      Write(at("doc.vl"), "old");
      vltest::WrittenAgo(at("doc.vl"), std::chrono::minutes(10));
      if (disk == kOthersFile) {
        chown(at("doc.vl").c_str(), kOtherOwner, kOtherGroup);
        chmod(at("doc.vl").c_str(), 0644);
      }
      if (c.namesTaken)
        for (int n = 1; n <= 100; ++n) Write(at(KeptName("doc.vl", n)), "planted");
      // The writing runs in a process of its own, gone when the next one looks for stale files.
      int told[2];
      ASSERT_EQ(pipe(told), 0);
      const pid_t child = fork();
      if (child == 0) {
        close(told[0]);
        std::string kept = "none";
        if (Become(writer, group)) {
          TemporaryFile temporary;
          if (temporary.Make(at("doc.vl")) == noErr && vltest::WriteInto(temporary.Duplicate(), "new"))
            kept = c.write(temporary, folder);
          temporary.Abandon();
        }
        (void)!write(told[1], kept.data(), kept.size());
        _exit(0);
      }
      close(told[1]);
      std::string kept;
      char buffer[256];
      for (ssize_t n; (n = read(told[0], buffer, sizeof buffer)) > 0;) kept.append(buffer, std::size_t(n));
      close(told[0]);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_FALSE(kept.empty());
      ASSERT_NE(kept, "none");
      if (kept == "stood") {
        EXPECT_EQ(Read(at("doc.vl")), "new");
      } else {
        EXPECT_EQ(Read(at("doc.vl")), "new");
        EXPECT_EQ(Read(at(kept)), "old") << kept;
      }
      EXPECT_EQ(AsUser(writer, group, [&] { return ReplaceFileBytes(at("doc.vl"), "later") == noErr ? 0 : 1; }), 0);
      if (kept != "stood") EXPECT_EQ(Read(at(kept)), "old") << kept;
      if (c.namesTaken)
        for (int n = 1; n <= 100; ++n) EXPECT_EQ(Read(at(KeptName("doc.vl", n))), "planted");
      // Nothing is left at a hidden name.
      for (const std::string& name : Names(folder)) EXPECT_NE(name[0], '.') << name;
      for (const std::string& name : Names(folder))
        if (name != "config" && name != "data") std::filesystem::remove_all(at(name));
    }
  }
}

// On a disk without rename flags, as on one with them, the name holds a whole file, old or new,
// at every step of a save and after a kill at any of them, and nothing the writing leaves is
// hidden: the next writing of the name removes the killed one's temporary file, and what else it
// left is at a name the user sees. With and without second names, a single save and a set's.
TEST_F(RenameTest, TheNameHoldsAWholeFileAtEveryStepAndAfterAKillAtAny) {
  if (MachineTag().back() == '-') GTEST_SKIP() << "no machine id: nothing is taken for stale";
  const struct {
    const char* what;
    bool flags, links, set;
  } cases[] = {
      {"rename flags and second names", true, true, false},
      {"rename flags, no second names, a set", true, false, true},
      {"no rename flags", false, true, false},
      {"no rename flags, a set", false, true, true},
      {"no rename flags, no second names", false, false, false},
      {"no rename flags, no second names, a set", false, false, true},
  };
  // A child's answer: the writing stood, was killed, failed, or found the name without a whole file.
  enum Ended { kStood, kKilled, kFailed, kNotWhole };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int killedAt = 1;; ++killedAt) {
      SCOPED_TRACE("killed right before change " + std::to_string(killedAt));
      ASSERT_LE(killedAt, 20);
      // Each writing the first on the disk, which it does not yet know to take no exchange.
      const vltest::WithoutRenameFlags without(!c.flags);
      Write(Path("doc.vl"), "old");
      const pid_t child = fork();
      if (child == 0) {
        int changes = 0;
        bool whole = true;
        const vltest::RenameSteps steps([&](const std::string& from, const std::string& to) {
          const std::string now = Read(Path("doc.vl"));
          whole = whole && (now == "old" || now == "new");
          if (++changes == killedAt) _exit(whole ? kKilled : kNotWhole);
          return !c.links && SecondName(from, to, "doc.vl") ? EPERM : 0;
        });
        TemporaryFile temporary;
        const bool made = temporary.Make(Path("doc.vl")) == noErr && vltest::WriteInto(temporary.Duplicate(), "new");
        Replacement replacement;
        const bool stood = made && temporary.Commit(c.set ? &replacement : nullptr) == noErr;
        replacement.Keep();
        _exit(!whole ? kNotWhole : stood ? kStood : kFailed);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      const int ended = WEXITSTATUS(status);
      EXPECT_TRUE(ended == kStood || ended == kKilled) << ended;
      const std::string now = Read(Path("doc.vl"));
      EXPECT_TRUE(now == "old" || now == "new") << now;
      if (ended == kStood) EXPECT_EQ(now, "new");
      // The killed writing's temporary file, a minute old, goes with the next writing of the name.
      for (const std::string& name : Names(root_))
        if (name.starts_with(".doc.vl.tmp-")) vltest::WrittenAgo(Path(name), std::chrono::minutes(10));
      EXPECT_EQ(ReplaceFileBytes(Path("doc.vl"), "later"), noErr);
      EXPECT_EQ(Read(Path("doc.vl")), "later");
      for (const std::string& name : Names(root_)) EXPECT_NE(name[0], '.') << name;
      if (ended == kStood) EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "doc.vl"}));
      TearDown();
      if (ended != kKilled) break;
    }
  }
}

// On a disk without rename flags, a rename refused leaves the old file at its name and nothing
// else: whether the first change onto the name is refused (the exchange tried by the first
// writing on the disk; with no second name, the finished file waiting at the kept name goes back
// to its own) or the plain rename after it.
TEST_F(RenameTest, WithoutRenameFlagsARefusedRenameLeavesTheOldFileAndNothingElse) {
  for (const bool links : {true, false})
    for (const bool set : {false, true})
      for (const int refused : {1, 2}) {
        SCOPED_TRACE(std::string(links ? "second names" : "no second names") + (set ? ", a set" : "") +
                     ", change onto the name refused: " + std::to_string(refused));
        const vltest::WithoutRenameFlags without;
        Write(Path("doc.vl"), "old");
        TemporaryFile temporary;
        Made(temporary, Path("doc.vl"));
        const vltest::RenameSteps steps([&, onto = 0](const std::string& from, const std::string& to) mutable {
          if (!links && SecondName(from, to, "doc.vl")) return EPERM;
          return vltest::RenameSteps::Leaf(to) == "doc.vl" && ++onto == refused ? EIO : 0;
        });
        Replacement replacement;
        EXPECT_EQ(temporary.Commit(set ? &replacement : nullptr), ioErr);
        replacement.TakeBack();
        temporary.Abandon();
        EXPECT_EQ(Read(Path("doc.vl")), "old");
        EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "doc.vl"}));
        TearDown();
      }
}

// A put-back that cannot put what came out of the exchange back at the name (another file, put
// there right before it, the folder then turned against renames onto the name) moves it on to a
// kept name: left at the temporary file's name, a later writing would remove it.
TEST_F(RenameTest, WhatAFailedPutBackCannotPutBackGoesOnToAKeptName) {
  Write(Path("doc.vl"), "old");
  TemporaryFile temporary;
  Made(temporary, Path("doc.vl"));
  const vltest::RenameSteps steps([&, onto = 0](const std::string&, const std::string& to) mutable {
    if (vltest::RenameSteps::Leaf(to) != "doc.vl") return 0;
    if (++onto > 1) return EPERM;
    std::filesystem::rename(Path("doc.vl"), Path("moved"));
    Write(Path("doc.vl"), "theirs");
    return 0;
  });
  EXPECT_EQ(temporary.Commit(), kNameTakenErr);
  temporary.Abandon();
  ASSERT_EQ(temporary.NotPutBack().size(), 1u);
  EXPECT_EQ(temporary.NotPutBack()[0].name, "doc.vl");
  EXPECT_EQ(temporary.NotPutBack()[0].keptAs, "doc.vl.old");
  EXPECT_EQ(Read(Path("doc.vl.old")), "theirs");
  EXPECT_EQ(Read(Path("moved")), "old");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "doc.vl", "doc.vl.old", "moved"}));
}

// Steps a rename takes that nothing else would show missing.
// Where the disk gives no second name, the replaced file goes on to a kept name only while that
// name is free: one taken by then ("doc.vl.old-2", chosen as free a moment before) is left and
// the next free one taken.
TEST_F(RenameTest, AFileMovedOnToAKeptNameReplacesNoneThere) {
  for (const bool flags : {true, false}) {
    SCOPED_TRACE(flags ? "rename flags" : "no rename flags: the name looked at right before a plain rename");
    const vltest::WithoutRenameFlags without(!flags);
    Write(Path("doc.vl"), "old");
    Write(Path("doc.vl.old"), "the user's");
    TemporaryFile temporary;
    Made(temporary, Path("doc.vl"));
    const vltest::RenameSteps steps([&](const std::string& from, const std::string& to) {
      if (SecondName(from, to, "doc.vl")) return EPERM;
      if (vltest::RenameSteps::Leaf(to) == "doc.vl.old-2" && !std::filesystem::exists(Path("doc.vl.old-2")))
        Write(Path("doc.vl.old-2"), "planted");
      return 0;
    });
    Replacement replacement;
    ASSERT_EQ(temporary.Commit(&replacement), noErr);
    EXPECT_EQ(Read(Path("doc.vl")), "new");
    EXPECT_EQ(Read(Path("doc.vl.old")), "the user's");
    EXPECT_EQ(Read(Path("doc.vl.old-2")), "planted");
    EXPECT_EQ(Read(Path("doc.vl.old-3")), "old");
    replacement.Keep();
    TearDown();
  }
}

// A put-back looks at the kept name before it exchanges it with the file put in place: a file
// put at the kept name since is someone else's and stays, and the name is told as not put back.
TEST_F(RenameTest, APutBackLooksAtTheKeptNameBeforeTheExchange) {
  Write(Path("doc.vl"), "old");
  TemporaryFile temporary;
  Made(temporary, Path("doc.vl"));
  Replacement replacement;
  ASSERT_EQ(temporary.Commit(&replacement), noErr);
  std::filesystem::rename(Path("doc.vl.old"), Path("moved"));
  Write(Path("doc.vl.old"), "theirs");
  EXPECT_FALSE(replacement.TakeBack());
  EXPECT_EQ(Read(Path("doc.vl")), "new");
  EXPECT_EQ(Read(Path("doc.vl.old")), "theirs");
  ASSERT_EQ(replacement.NotPutBack().size(), 1u);
  EXPECT_EQ(replacement.NotPutBack()[0].name, "doc.vl");
}

// The last look at the temporary file's name comes after the replaced file is given its second
// name, right before the rename: a file put at the temporary's name while the second name is
// given never comes near the target's name.
TEST_F(RenameTest, TheLastLookComesAfterTheSecondName) {
  Write(Path("doc.vl"), "old");
  TemporaryFile temporary;
  Made(temporary, Path("doc.vl"));
  const std::string name = vltest::PathOf(temporary);
  bool planted = false, reached = false;
  const vltest::RenameSteps steps([&](const std::string& from, const std::string& to) {
    reached = reached || (planted && vltest::RenameSteps::Leaf(to) == "doc.vl");
    if (planted || !SecondName(from, to, "doc.vl")) return 0;
    planted = true;
    std::filesystem::rename(name, name + ".aside");
    Write(name, "planted");
    return 0;
  });
  EXPECT_EQ(temporary.Commit(), kTemporaryReplacedErr);
  EXPECT_TRUE(planted);
  EXPECT_FALSE(reached);
  EXPECT_EQ(Read(Path("doc.vl")), "old");
  EXPECT_EQ(Read(name), "planted");
}
