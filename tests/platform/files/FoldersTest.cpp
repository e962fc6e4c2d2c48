#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "Folders.h"
#include "FilesTestSupport.h"

using namespace vlfiles;

class DataFoldersTest : public TempFolderTest {};

TEST_F(DataFoldersTest, ConfigurationAndDataFolders) {
  EXPECT_EQ(ConfigDir(), Path("config/velmora"));
  EXPECT_FALSE(std::filesystem::exists(Path("config/velmora")));
  EXPECT_EQ(ConfigDir(true), Path("config/velmora"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("config/velmora")));

  // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", root_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(ConfigDir(), Path(".config/velmora"));
  setenv("HOME", home.c_str(), 1);

  EXPECT_EQ(DataDir(), Path("data"));
  EXPECT_EQ(ProgramPath().rfind(Path("data") + "/", 0), 0u);
  unsetenv("VELMORA_DATA_DIR");
  // Run from the build tree, the data folder is the build tree's.
  EXPECT_NE(DataDir().find("/share/velmora"), std::string::npos);
  EXPECT_FALSE(ExecutablePath().empty());
}

TEST_F(DataFoldersTest, TemporaryNamesAreNewInTheirFolder) {
  std::string a, b;
  const int first = CreateTemporaryBeside(Path("doc.vl"), &a);
  const int second = CreateTemporaryBeside(Path("doc.vl"), &b);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ(a.rfind(root_ + "/.", 0), 0u);
  EXPECT_NE(b, a);
  // A very long target name still gives a name the file system takes.
  std::string t;
  const int longer = CreateTemporaryBeside(Path(std::string(250, 'x')), &t);
  ASSERT_GE(longer, 0);
  Write(t, "ok");
  EXPECT_EQ(Read(t), "ok");
  for (int fd : {first, second, longer}) close(fd);
  // Beside a path whose folder is a file there is no name to find, and no endless search.
  Write(Path("plain"), "file");
  std::string none;
  EXPECT_EQ(CreateTemporaryBeside(Path("plain/doc.vl"), &none), -1);
  EXPECT_EQ(errno, ENOTDIR);

  SInt32 dir = FolderIdForPath(root_);
  UInt32 n = 0, m = 0;
  ASSERT_EQ(TemporaryNumber(kVolumeRef, dir, "VL Temp ", &n), noErr);
  EXPECT_FALSE(std::filesystem::exists(Path("VL Temp " + std::to_string(n))));
  ASSERT_EQ(TemporaryNumber(kVolumeRef, dir, {}, &m), noErr);
  EXPECT_NE(m, n);
}

// Folders no file can be made in, each as the disk refuses it whoever runs the test, and the
// same folder when the test may be refused a look into it (not as root).
struct UnusableFolder {
  const char* what;
  std::string folder;  // relative to the test's folder
  OSErr searchError;   // TemporaryNumber's answer
  FolderFault fault;
  std::string at;      // the name CheckFolder blames, relative to the test's folder
};

class UnusableFoldersTest : public DataFoldersTest {
 protected:
  void SetUp() override {
    DataFoldersTest::SetUp();
    Write(Path("plain"), "a file");
    std::filesystem::create_directory_symlink(Path("loop"), Path("loop"));
    std::filesystem::create_directories(Path("locked/inner"));
    chmod(Path("locked").c_str(), 0);
  }
  void TearDown() override {
    chmod(Path("locked").c_str(), 0700);
    DataFoldersTest::TearDown();
  }
  std::vector<UnusableFolder> Cases() const {
    const std::string tooLong(300, 'x');
    std::vector<UnusableFolder> cases = {
        {"a file", "plain", dirNFErr, FolderFault::kNotAFolder, "plain"},
        {"a path through a file", "plain/sub", dirNFErr, FolderFault::kNotAFolder, "plain"},
        {"a missing folder", "gone/sub", noErr, FolderFault::kMissing, "gone"},
        {"symbolic links in a loop", "loop", ioErr, FolderFault::kLinkLoop, "loop"},
        {"a name longer than a file system's", tooLong, bdNamErr, FolderFault::kPathTooLong, tooLong},
    };
    if (geteuid() != 0) {
      cases.push_back({"a folder nobody may look into", "locked", permErr, FolderFault::kNoSearch, "locked"});
      cases.push_back({"a folder inside it", "locked/inner", permErr, FolderFault::kNoSearch, "locked"});
    } else {
      std::printf("run as root, which may look into any folder: the unsearchable folders are not tried\n");
    }
    return cases;
  }
};

TEST_F(UnusableFoldersTest, TheSearchForATemporaryNameEndsWithTheDisksAnswer) {
  for (const UnusableFolder& c : Cases()) {
    UInt32 n = 0;
    // A missing folder answers "no such file" for every name: the number is good, the file's
    // creation then says why.
    EXPECT_EQ(TemporaryNumber(kVolumeRef, FolderIdForPath(Path(c.folder)), "VL Temp ", &n), c.searchError) << c.what;
  }
  UInt32 n = 0;
  EXPECT_EQ(TemporaryNumber(kVolumeRef, 9999, "VL Temp ", &n), dirNFErr) << "an unknown folder id";
  EXPECT_EQ(TemporaryNumber(kVolumeRef, FolderIdForPath(root_), "VL:Temp ", &n), bdNamErr) << "a name no file can have";
}

TEST_F(UnusableFoldersTest, AFoldersFaultIsFoundWhereItLies) {
  for (const UnusableFolder& c : Cases()) {
    std::string at;
    EXPECT_EQ(CheckFolder(Path(c.folder), &at), c.fault) << c.what;
    EXPECT_EQ(at, Path(c.at)) << c.what;
  }
  std::string at;
  EXPECT_EQ(CheckFolder(root_, &at), FolderFault::kNone);
  EXPECT_EQ(CheckFolder(Path("data"), nullptr), FolderFault::kNone);
}
