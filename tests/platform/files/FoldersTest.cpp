#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "FilesTestSupport.h"
#include "FolderOverrides.h"
#include "Folders.h"
#include "TemporaryFile.h"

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

// Folders no file can be made in, each as the disk refuses it whoever runs the test: a folder
// nobody may look into refuses root too, once root goes without the capabilities that let it in
// (vltest::WithoutFolderOverrides), as the whole-program runs of locked folders do.
struct UnusableFolder {
  const char* what;
  std::string folder;  // relative to the test's folder
  OSErr makeError;     // a temporary file's answer there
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
    return {
        {"a file", "plain", dirNFErr, FolderFault::kNotAFolder, "plain"},
        {"a path through a file", "plain/sub", dirNFErr, FolderFault::kNotAFolder, "plain"},
        {"a missing folder", "gone/sub", dirNFErr, FolderFault::kMissing, "gone"},
        {"symbolic links in a loop", "loop", ioErr, FolderFault::kLinkLoop, "loop"},
        {"a name longer than a file system's", tooLong, bdNamErr, FolderFault::kPathTooLong, tooLong},
        {"a folder nobody may look into", "locked", permErr, FolderFault::kNoSearch, "locked"},
        {"a folder inside it", "locked/inner", permErr, FolderFault::kNoSearch, "locked"},
    };
  }
  vltest::WithoutFolderOverrides asAUser_;
};

TEST_F(UnusableFoldersTest, ATemporaryFileThereEndsWithTheDisksAnswer) {
  for (const UnusableFolder& c : Cases()) {
    TemporaryFile temporary;
    EXPECT_EQ(temporary.Make(Path(c.folder) + "/doc.vl"), c.makeError) << c.what;
    EXPECT_FALSE(temporary.IsMade()) << c.what;
  }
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
