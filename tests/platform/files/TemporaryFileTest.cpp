// The temporary file every writer uses: its name tells this machine and process, it is held
// locked until its name is gone, it takes the target's place or goes with its resources, and the
// scene document's form fits an FSSpec and is swept in its folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "FilePaths.h"
#include "FileTypes.h"
#include "FilesTestSupport.h"
#include "KilledSaves.h"
#include "Refusal.h"
#include "RenameSteps.h"
#include "SafeReplace.h"
#include "TemporaryFile.h"
#include "TemporaryFileAccess.h"

using namespace vlfiles;
using vltest::PathOf;
using vltest::WriteInto;

class TemporaryFileTest : public TempFolderTest {
 protected:
  // Whether another process's look for stale files could take the file's lock now.
  static bool Lockable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  }
};

TEST_F(TemporaryFileTest, ItsNameTellsThisMachineAndProcessAndItIsHeldLocked) {
  // The tag is the host name and the machine id as the system keeps them.
  const std::string tag = MachineTag();
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string name = std::string(host).substr(0, 64);
  if (!name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") ==
                           std::string::npos) {
    EXPECT_EQ(tag.rfind(name + "-", 0), 0u) << tag;
  }
  std::string id;
  if (std::getline(std::ifstream("/etc/machine-id"), id) && id.size() == 32) {
    EXPECT_EQ(tag.substr(tag.size() - 32), id) << tag;
  }
  EXPECT_EQ(tag.size() - tag.rfind('-'), 33u) << "a machine id of 32 digits: " << tag;

  Write(Path("doc.vl"), "old");
  TemporaryFile a, b;
  ASSERT_EQ(a.Make(Path("doc.vl")), noErr);
  ASSERT_EQ(b.Make(Path("doc.vl")), noErr);
  const std::string stem = root_ + "/.doc.vl.tmp-" + tag + "-" + std::to_string(getpid()) + "-";
  EXPECT_EQ(PathOf(a).rfind(stem, 0), 0u) << PathOf(a);
  EXPECT_NE(PathOf(a), PathOf(b));
  EXPECT_FALSE(Lockable(PathOf(a)));
  EXPECT_EQ(a.Make(Path("doc.vl")), paramErr) << "made once";

  // The scene document's form fits an FSSpec, whatever the host name's length.
  TemporaryFile scene;
  ASSERT_EQ(scene.Make(Path("house.3dmf"), TemporaryName::kSceneFile), noErr);
  const std::string leaf = LeafName(PathOf(scene));
  EXPECT_EQ(leaf.rfind("VL Temp ", 0), 0u) << leaf;
  EXPECT_NE(leaf.find(tag.substr(tag.size() - 33) + "-" + std::to_string(getpid()) + "-"), std::string::npos) << leaf;
  FSSpec spec;
  EXPECT_TRUE(SpecFromPath(PathOf(scene), &spec)) << leaf;

  // A target's very long name still gives a name the file system takes.
  TemporaryFile longer;
  ASSERT_EQ(longer.Make(Path(std::string(250, 'x'))), noErr);
  ASSERT_TRUE(WriteInto(longer.Duplicate(), "ok"));
  EXPECT_EQ(Read(PathOf(longer)), "ok");
}

TEST_F(TemporaryFileTest, ItTakesTheTargetsPlaceOrGoesWithItsResources) {
  Write(Path("doc.vl"), "old");
  {
    TemporaryFile temporary;
    ASSERT_EQ(temporary.Make(Path("doc.vl")), noErr);
    ASSERT_TRUE(WriteInto(temporary.Duplicate(), "new"));
    ASSERT_EQ(temporary.Commit(), noErr);
    EXPECT_FALSE(temporary.IsMade());
  }
  EXPECT_EQ(Read(Path("doc.vl")), "new");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "doc.vl"}));

  // Abandoned, or forgotten: gone, resources and all; the target stays.
  for (bool abandon : {true, false}) {
    std::string left;
    {
      TemporaryFile temporary;
      ASSERT_EQ(temporary.Make(Path("doc.vl")), noErr);
      left = PathOf(temporary);
      ASSERT_TRUE(WriteInto(temporary.Duplicate(), "half"));
      ASSERT_TRUE(WriteInto(temporary.MakeSidecar(), "resources"));
      if (abandon) temporary.Abandon();
    }
    EXPECT_FALSE(std::filesystem::exists(left)) << abandon;
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "doc.vl"})) << abandon;
    EXPECT_EQ(Read(Path("doc.vl")), "new");
  }

  // Beside the file a symbolic link names, which it replaces.
  std::filesystem::create_directory(Path("real"));
  Write(Path("real/plan.vl"), "old plan");
  std::filesystem::create_symlink(Path("real/plan.vl"), Path("plan.vl"));
  TemporaryFile linked;
  ASSERT_EQ(linked.Make(Path("plan.vl")), noErr);
  EXPECT_EQ(ParentFolder(PathOf(linked)), Path("real"));
  ASSERT_TRUE(WriteInto(linked.Duplicate(), "new plan"));
  ASSERT_EQ(linked.Commit(), noErr);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("plan.vl")));
  EXPECT_EQ(Read(Path("real/plan.vl")), "new plan");
}

// The scene document's temporary files are named for no file: a later one in the folder removes
// those of this machine that a killed writing left, and only those.
TEST_F(TemporaryFileTest, TheSceneDocumentsFormIsSweptInItsFolder) {
  const std::string dead = std::to_string(vltest::EndedProcess());
  TemporaryFile probe;
  ASSERT_EQ(probe.Make(Path("probe.3dmf"), TemporaryName::kSceneFile), noErr);
  // "VL Temp HOST-MACHINE-" as this machine's names have it here, the host name cut to fit.
  const std::string leaf = LeafName(PathOf(probe));
  const std::string prefix = leaf.substr(0, leaf.rfind("-" + std::to_string(getpid()) + "-") + 1);
  probe.Abandon();
  const struct {
    std::string name;
    bool stays;
    const char* what;
  } cases[] = {
      {prefix + dead + "-7", false, "this machine's, its process gone"},
      {"VL Temp " + dead, true, "an earlier version's"},
      {"VL Temp other-0123456789abcdef0123456789abcdef-" + dead + "-8", true, "another machine's"},
      {".house.3dmf.tmp-" + MachineTag() + "-" + dead + "-9", true, "of another form"},
  };
  for (const auto& c : cases) {
    Write(Path(c.name), "half a scene");
    vltest::WrittenAgo(Path(c.name), std::chrono::minutes(5));
  }
  TemporaryFile next;
  ASSERT_EQ(next.Make(Path("other.3dmf"), TemporaryName::kSceneFile), noErr);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(Path(c.name)), c.stays) << c.what;
}

// A full disk is told as one, not as the stream's bare error.
TEST_F(TemporaryFileTest, AWriteStreamKeepsTheFirstErrorOfTheSystem) {
  const struct {
    int err;
    OSErr expected;
  } cases[] = {{ENOSPC, dskFulErr}, {EIO, ioErr}, {EDQUOT, dskFulErr}};
  for (const auto& c : cases) {
    FailNextReplaceAfter(10, c.err);
    WriteStream stream(open(Path("out.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666));
    ASSERT_NE(stream.File(), nullptr);
    std::fputs(std::string(20000, 'x').c_str(), stream.File());
    EXPECT_EQ(stream.Error(), c.err);
    EXPECT_EQ(stream.Close(), c.expected) << c.err;
  }
  WriteStream whole(open(Path("out.txt").c_str(), O_TRUNC | O_WRONLY | O_CLOEXEC));
  std::fputs("whole", whole.File());
  EXPECT_EQ(whole.Close(), noErr);
  EXPECT_EQ(Read(Path("out.txt")), "whole");
  EXPECT_EQ(WriteStream(-1).Close(), memFullErr);
}

// Every name tried taken: the search ends, and says so in its own words (dirFulErr), not as a
// file that exists.
TEST_F(TemporaryFileTest, ASearchThatFindsEveryNameTakenEndsWithTheFolderFull) {
  TemporaryFile first;
  ASSERT_EQ(first.Make(Path("doc.vl")), noErr);
  // The names this process makes next: its numbers count on from the last, round after 99,999.
  const std::string path = PathOf(first);
  const std::string stem = path.substr(0, path.rfind('-') + 1);
  const long last = std::stol(path.substr(stem.size()));
  for (long i = 1; i <= 10000; ++i) Write(stem + std::to_string((last + i - 1) % 99999 + 1), "");
  TemporaryFile none;
  EXPECT_EQ(none.Make(Path("doc.vl")), dirFulErr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(none.IsMade());
}

// Between Make and Commit the folder's contents may change under the writer: a link planted at
// the name, the folder itself moved and another put in its place. The file goes where the target
// was resolved when the temporary file was made, and a link's target is never touched.
TEST_F(TemporaryFileTest, ItTakesTheNameInTheFolderResolvedWhenItWasMade) {
  Write(Path("victim.txt"), "victim");
  Write(Path("._victim.txt"), "the victim's resources");
  std::filesystem::create_directory(Path("work"));
  Write(Path("work/doc.vl"), "old");
  TemporaryFile temporary;
  ASSERT_EQ(temporary.Make(Path("work/doc.vl")), noErr);
  ASSERT_TRUE(WriteInto(temporary.Duplicate(), "new"));
  ASSERT_TRUE(WriteInto(temporary.MakeSidecar(), "resources"));
  std::filesystem::remove(Path("work/doc.vl"));
  std::filesystem::create_symlink(Path("victim.txt"), Path("work/doc.vl"));
  ASSERT_EQ(temporary.Commit(), noErr);
  EXPECT_FALSE(std::filesystem::is_symlink(Path("work/doc.vl")));
  EXPECT_EQ(Read(Path("work/doc.vl")), "new");
  EXPECT_EQ(Read(Path("work/._doc.vl")), "resources");
  EXPECT_EQ(Read(Path("victim.txt")), "victim");
  EXPECT_EQ(Read(Path("._victim.txt")), "the victim's resources");

  std::filesystem::create_directory(Path("elsewhere"));
  TemporaryFile moved;
  ASSERT_EQ(moved.Make(Path("work/plan.vl")), noErr);
  ASSERT_TRUE(WriteInto(moved.Duplicate(), "plan"));
  std::filesystem::rename(Path("work"), Path("moved"));
  std::filesystem::create_symlink(Path("elsewhere"), Path("work"));
  ASSERT_EQ(moved.Commit(), noErr);
  EXPECT_EQ(Read(Path("moved/plan.vl")), "plan");
  EXPECT_TRUE(Names(Path("elsewhere")).empty());
}

// The files of a set are made through their folder as it was resolved once: moved aside and a new
// folder made at its path, or swapped for a link to another folder, while they are written, the
// later files still go where the first went, and nothing into the folder now at the path. A name
// in the folder is taken as a save takes a path's last name.
TEST_F(TemporaryFileTest, EveryFileOfASetIsMadeInItsFolderAsResolvedOnce) {
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"moved aside, a new folder at its path", [&] { std::filesystem::create_directory(Path("work")); }},
      {"moved aside, a link to another folder at its path",
       [&] { std::filesystem::create_symlink(Path("elsewhere"), Path("work")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"work", "moved", "elsewhere"}) std::filesystem::remove_all(Path(folder));
    std::filesystem::create_directory(Path("work"));
    std::filesystem::create_directory(Path("elsewhere"));
    Write(Path("work/house.mat"), "old materials");
    SaveFolder set;
    ASSERT_EQ(set.Resolve(Path("work")), noErr);
    EXPECT_EQ(set.Path(), Path("work"));
    TemporaryFile scene, materials;
    ASSERT_EQ(scene.MakeIn(set, "house.rad"), noErr);
    EXPECT_EQ(scene.Target(), Path("work/house.rad"));
    std::filesystem::rename(Path("work"), Path("moved"));
    c.change();
    ASSERT_EQ(materials.MakeIn(set, "house.mat"), noErr);
    ASSERT_TRUE(WriteInto(scene.Duplicate(), "scene"));
    ASSERT_TRUE(WriteInto(materials.Duplicate(), "materials"));
    ASSERT_EQ(scene.Commit(), noErr);
    ASSERT_EQ(materials.Commit(), noErr);
    ASSERT_EQ(ReplaceFileBytes(set, "house.rif", "project"), noErr);
    EXPECT_EQ(Names(Path("moved")), (std::vector<std::string>{"house.mat", "house.rad", "house.rif"}));
    EXPECT_EQ(Read(Path("moved/house.mat")), "materials");
    EXPECT_EQ(Read(Path("moved/house.rif")), "project");
    EXPECT_TRUE(Names(Path("elsewhere")).empty());
    if (!std::filesystem::is_symlink(Path("work"))) EXPECT_TRUE(Names(Path("work")).empty());
  }

  // A link at a name is followed as at a path's; what no file can be is refused as there.
  std::filesystem::create_directory(Path("real"));
  std::filesystem::create_symlink(Path("real/plan.vl"), Path("moved/plan.vl"));
  std::filesystem::create_directory(Path("moved/sub"));
  SaveFolder set;
  ASSERT_EQ(set.Resolve(Path("moved")), noErr);
  TemporaryFile linked, folder, slashed, dots;
  ASSERT_EQ(linked.MakeIn(set, "plan.vl"), noErr);
  EXPECT_EQ(ParentFolder(PathOf(linked)), Path("real"));
  EXPECT_EQ(folder.MakeIn(set, "sub"), notAFileErr);
  EXPECT_EQ(dots.MakeIn(set, ".."), notAFileErr);
  EXPECT_EQ(slashed.MakeIn(set, "sub/plan.vl"), paramErr);
  SaveFolder none;
  EXPECT_EQ(slashed.MakeIn(none, "plan.vl"), paramErr);
}

TEST_F(TemporaryFileTest, AFolderOfASetIsResolvedAsASavesFolderIs) {
  Write(Path("file"), "");
  std::filesystem::create_symlink(Path("nowhere"), Path("dangling"));
  std::filesystem::create_symlink(Path("loop"), Path("loop"));
  const struct {
    std::string path;
    OSErr err;
  } cases[] = {
      {Path("missing"), dirNFErr},
      {Path("missing/deeper"), dirNFErr},
      {Path("file"), dirNFErr},
      {Path("dangling"), dirNFErr},
      {Path("loop"), ioErr},
      {"", paramErr},
      {std::string(PATH_MAX, 'x'), bdNamErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 80));
    SaveFolder folder;
    EXPECT_EQ(folder.Resolve(c.path), c.err);
    EXPECT_FALSE(folder.IsResolved());
    EXPECT_EQ(folder.Descriptor(), -1);
  }
  // A folder's own link is followed: the files go into the folder it leads to.
  std::filesystem::create_directory(Path("real"));
  std::filesystem::create_symlink(Path("real"), Path("shortcut"));
  SaveFolder folder;
  ASSERT_EQ(folder.Resolve(Path("shortcut")), noErr);
  EXPECT_EQ(ReplaceFileBytes(folder, "plan.vl", "plan"), noErr);
  EXPECT_EQ(Read(Path("real/plan.vl")), "plan");
  // Unless another user planted it in a shared sticky folder.
  if (!CanGiveToOthers()) return;
  std::filesystem::create_directory(Path("shared"));
  ASSERT_EQ(chmod(Path("shared").c_str(), 01777), 0);
  std::filesystem::create_symlink(Path("real"), Path("shared/planted"));
  ASSERT_EQ(lchown(Path("shared/planted").c_str(), kOtherUser, kOtherGroup), 0);
  EXPECT_EQ(folder.Resolve(Path("shared/planted")), kLinkNotFollowedErr);
  EXPECT_FALSE(folder.IsResolved());
}

// What a writer writes goes into the file made through its descriptor, and the rename takes that
// file's name: when the name (or its resources' name) is another file's by then, a link or a file
// put there, nothing takes the target's place, the refusal says why, and the names that are
// someone else's now stay.
TEST_F(TemporaryFileTest, ACommitIsRefusedWhenItsNameNoLongerNamesTheFileWritten) {
  const auto aside = [](const std::string& path) { std::filesystem::rename(path, path + ".aside"); };
  const struct {
    const char* what;
    bool resources;
    std::function<void(const std::string& name)> change;
  } cases[] = {
      {"a link to another file at its name", false,
       [&](const std::string& name) {
         aside(name);
         std::filesystem::create_symlink(Path("victim.txt"), name);
       }},
      {"another file at its name", false,
       [&](const std::string& name) {
         aside(name);
         Write(name, "planted");
       }},
      {"another file at its resources' name", true,
       [&](const std::string& name) {
         aside(SidecarPath(name));
         Write(SidecarPath(name), "planted");
       }},
      {"resources it did not make", false, [&](const std::string& name) { Write(SidecarPath(name), "planted"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Path("doc.vl"), "old");
    Write(Path("victim.txt"), "victim");
    TemporaryFile temporary;
    ASSERT_EQ(temporary.Make(Path("doc.vl")), noErr);
    ASSERT_TRUE(WriteInto(temporary.Duplicate(), "new"));
    if (c.resources) ASSERT_TRUE(WriteInto(temporary.MakeSidecar(), "resources"));
    const std::string name = PathOf(temporary);
    c.change(name);
    vlcore::ClearRefusal();
    EXPECT_EQ(temporary.Commit(), kTemporaryReplacedErr);
    EXPECT_EQ(errno, ESTALE);
    EXPECT_STRNE(vlcore::LastRefusal(), "");
    EXPECT_EQ(Read(Path("doc.vl")), "old");
    EXPECT_EQ(Read(Path("victim.txt")), "victim");
    EXPECT_FALSE(std::filesystem::exists(Path("._doc.vl")));
    temporary.Abandon();
    const std::string planted = c.resources || !std::filesystem::exists(name + ".aside") ? SidecarPath(name) : name;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(planted))) << planted;
    for (const std::string& leaf : Names(root_))
      if (leaf != "config" && leaf != "data") std::filesystem::remove(Path(leaf));
  }
}

// Another file put at the temporary file's name (or its resources') at the very rename, after
// every look before it: the name is looked at again right before each rename, and the target's
// right after it. Nothing of it stays in the target's place, what was moved is put back (the old
// file and resources at their names, the planted file at the temporary file's name), and the
// commit is refused saying why. One planted before the file's own rename never reaches the
// target's name at all.
TEST_F(TemporaryFileTest, ACommitIsRefusedWhenAnotherFileTakesItsNameAtTheRename) {
  enum At { kItsRename, kResourcesRename };
  const struct {
    const char* what;
    bool replacing;  // a file and resources at the target's name
    At at;           // the rename the file is planted at
    bool resources;  // planted at the resources' name, else at the file's
    bool link;       // a link to the victim planted, else a file
    bool reaches;    // renamed with the planted file, which stands at the target's name for a moment
  } cases[] = {
      {"a link at its name at its rename", true, kItsRename, false, true, true},
      {"another file at its name at its rename, a new name", false, kItsRename, false, false, true},
      {"another file at its name at its resources' rename", true, kResourcesRename, false, false, false},
      {"a link at its resources' name at their rename", true, kResourcesRename, true, true, true},
      {"another file at its resources' name at their rename, a new name", false, kResourcesRename, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Path("victim.txt"), "victim");
    if (c.replacing) {
      Write(Path("doc.vl"), "old");
      Write(Path("._doc.vl"), "old resources");
    }
    TemporaryFile temporary;
    ASSERT_EQ(temporary.Make(Path("doc.vl")), noErr);
    ASSERT_TRUE(WriteInto(temporary.Duplicate(), "new"));
    ASSERT_TRUE(WriteInto(temporary.MakeSidecar(), "new resources"));
    const std::string name = PathOf(temporary);
    const std::string planted = c.resources ? SidecarPath(name) : name;
    const std::string onto = c.at == kResourcesRename ? "._doc.vl" : "doc.vl";
    bool done = false, reached = false;
    const vltest::RenameSteps steps([&](const std::string&, const std::string& to) {
      // Each later change of name sees what the target's names hold by then.
      for (const char* target : {"doc.vl", "._doc.vl"})
        reached = reached || (done && (std::filesystem::is_symlink(Path(target)) || Read(Path(target)) == "planted"));
      if (done || vltest::RenameSteps::Leaf(to) != onto) return 0;
      done = true;
      std::filesystem::rename(planted, planted + ".aside");
      if (c.link)
        std::filesystem::create_symlink(Path("victim.txt"), planted);
      else
        Write(planted, "planted");
      return 0;
    });
    vlcore::ClearRefusal();
    EXPECT_EQ(temporary.Commit(), kTemporaryReplacedErr);
    EXPECT_TRUE(done);
    EXPECT_EQ(errno, ESTALE);
    if (!c.reaches) EXPECT_FALSE(reached);
    EXPECT_STRNE(vlcore::LastRefusal(), "");
    EXPECT_EQ(Read(Path("victim.txt")), "victim");
    if (c.replacing) {
      EXPECT_FALSE(std::filesystem::is_symlink(Path("doc.vl")));
      EXPECT_FALSE(std::filesystem::is_symlink(Path("._doc.vl")));
      EXPECT_EQ(Read(Path("doc.vl")), "old");
      EXPECT_EQ(Read(Path("._doc.vl")), "old resources");
    } else {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("doc.vl"))));
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("._doc.vl"))));
    }
    temporary.Abandon();
    // The planted file is someone else's: it stays at the name it was put at.
    EXPECT_EQ(std::filesystem::is_symlink(planted), c.link);
    if (!c.link) EXPECT_EQ(Read(planted), "planted");
    for (const std::string& leaf : Names(root_))
      if (leaf != "config" && leaf != "data") std::filesystem::remove(Path(leaf));
  }
}

// A save whose file cannot take its place once its resources have taken theirs, in a folder made
// read-only right then (immutable: nothing can be renamed back), keeps the old resources under a
// name of their own and says so: left at the temporary's name, they were written long ago and the
// next writing into the folder would take them for a killed writing's and remove them.
TEST_F(TemporaryFileTest, ResourcesThatCannotBePutBackAreKeptUnderANameOfTheirOwnAndTold) {
  Write(Path("doc.vl"), "old");
  Write(Path("._doc.vl"), "old resources");
  for (const char* name : {"doc.vl", "._doc.vl"}) vltest::WrittenAgo(Path(name), std::chrono::minutes(10));
  TemporaryFile temporary;
  ASSERT_EQ(temporary.Make(Path("doc.vl")), noErr);
  ASSERT_TRUE(WriteInto(temporary.Duplicate(), "new"));
  ASSERT_TRUE(WriteInto(temporary.MakeSidecar(), "new resources"));
  {
    const vltest::RenameSteps readOnly(vltest::RenameSteps::RefusedFrom("doc.vl"));
    EXPECT_NE(temporary.Commit(), noErr);
  }
  temporary.Abandon();
  const std::vector<Replacement::Left>& left = temporary.NotPutBack();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "._doc.vl");
  EXPECT_EQ(left[0].keptAs, "._doc.vl.old");
  EXPECT_EQ(Read(Path("doc.vl")), "old");
  EXPECT_EQ(Read(Path("._doc.vl")), "new resources");
  // The next writing into the folder, its stale files swept, leaves them.
  TemporaryFile later;
  ASSERT_EQ(later.Make(Path("other.vl")), noErr);
  ASSERT_TRUE(WriteInto(later.Duplicate(), "other"));
  EXPECT_EQ(later.Commit(), noErr);
  EXPECT_TRUE(later.NotPutBack().empty());
  EXPECT_EQ(Read(Path("._doc.vl.old")), "old resources");
}

// The descriptor's name leads to the file made when its folder was moved and another put in its
// place, as a library given that name opens it.
TEST_F(TemporaryFileTest, ItsDescriptorsNameLeadsToTheFileMadeWhereverItsFolderWent) {
  std::filesystem::create_directory(Path("work"));
  TemporaryFile temporary;
  ASSERT_EQ(temporary.Make(Path("work/plan.vl")), noErr);
  std::filesystem::rename(Path("work"), Path("moved"));
  std::filesystem::create_directory(Path("work"));
  std::FILE* file = std::fopen(temporary.DescriptorName().c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("plan", file);
  ASSERT_EQ(std::fclose(file), 0);
  ASSERT_TRUE(SetTypeAndCreator(temporary.Descriptor(), FourCC("TEXT"), FourCC("VOZ1")));
  ASSERT_EQ(temporary.Commit(), noErr);
  EXPECT_EQ(Read(Path("moved/plan.vl")), "plan");
  EXPECT_TRUE(Names(Path("work")).empty());
  OSType type = 0, creator = 0;
  GetTypeAndCreator(Path("moved/plan.vl"), &type, &creator);
  // A file system without extended attributes keeps neither.
  if (creator != kUnknownType) {
    EXPECT_EQ(creator, FourCC("VOZ1"));
    EXPECT_EQ(type, FourCC("TEXT"));
  }
}

// The lock says a writer is still at work: Abandon lets it go only once the name is gone, so that
// no other writer's look for stale files meets an unlocked file of a live writer. The folder's
// watch sees the order: the name's removal, then the last close of the file (which lets the lock
// go).
TEST_F(TemporaryFileTest, AbandonRemovesTheNameBeforeLettingTheLockGo) {
  TemporaryFile temporary;
  ASSERT_EQ(temporary.Make(Path("doc.vl")), noErr);
  const std::string name = LeafName(PathOf(temporary));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, root_.c_str(), IN_DELETE | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  temporary.Abandon();
  alignas(inotify_event) char buffer[4096];
  const ssize_t got = read(watch, buffer, sizeof buffer);
  close(watch);
  std::vector<std::string> seen;
  for (ssize_t at = 0; at < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    if (event->len > 0 && name == event->name) seen.push_back(event->mask & IN_DELETE ? "removed" : "closed");
    at += ssize_t(sizeof(inotify_event) + event->len);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "removed");
}

// A temporary file whose process runs under another user (this one may not signal it) is a live
// writer's: the look for stale files leaves it, as it leaves one that is locked.
TEST_F(TemporaryFileTest, AStaleLookLeavesTheFileOfAProcessItMayNotSignal) {
  if (!CanGiveToOthers()) GTEST_SKIP() << "a process of another user is made as root";
  Write(Path("doc.vl"), "old");
  const std::string stem = ".doc.vl.tmp-" + MachineTag() + "-";
  if (MachineTag().back() == '-') GTEST_SKIP() << "no machine id: nothing is taken for stale";
  const std::string running = stem + std::to_string(getpid()) + "-1";  // this process: root's
  const std::string ended = stem + std::to_string(vltest::EndedProcess()) + "-2";
  for (const std::string& name : {running, ended}) {
    Write(Path(name), "half");
    vltest::WrittenAgo(Path(name), std::chrono::minutes(10));
  }
  // The look runs as another user, who may remove files in the folder.
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  EXPECT_EQ(AsUser(kOtherUser, kOtherGroup, [&] { return RemoveStaleTemporaries(Path("doc.vl")); }), 1);
  EXPECT_TRUE(std::filesystem::exists(Path(running)));
  EXPECT_FALSE(std::filesystem::exists(Path(ended)));
}

// The system's own full disk, not the test hook's: the stream keeps the system's error.
TEST_F(TemporaryFileTest, AWriteStreamOnAFullDeviceSaysTheDiskIsFull) {
  WriteStream stream(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_NE(stream.File(), nullptr);
  for (int i = 0; i < 3; ++i) std::fputs(std::string(9000, 'x').c_str(), stream.File());
  EXPECT_EQ(stream.Error(), ENOSPC);
  EXPECT_EQ(StreamError(stream.File()), ENOSPC);
  EXPECT_EQ(stream.Close(), dskFulErr);
}
