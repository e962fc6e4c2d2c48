// The logs the program appends to: in the configuration folder, never the folder it was started
// from; held by no program it starts; written only into a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "AppendingLog.h"
#include "FilesTestSupport.h"

namespace {

namespace fs = std::filesystem;

class AppendingLogTest : public TempFolderTest {
 protected:
  // The descriptors of this process open on a path.
  static std::vector<int> DescriptorsOn(const std::string& path) {
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (fs::read_symlink(entry.path(), ec) == fs::path(path)) found.push_back(std::stoi(entry.path().filename()));
    }
    return found;
  }
};

TEST_F(AppendingLogTest, LinesGoToTheConfigurationFolderAfterWhatIsThere) {
  const std::string started = Path("started");
  fs::create_directory(started);
  {
    const vltest::WorkingFolder startedIn(started);
    vlfiles::AppendingLog log("Timing.log");
    const std::string first = Path("config/velmora/Timing.log");
    EXPECT_EQ(log.Path(), first);
    fs::create_directories(Path("config/velmora"));
    Write(first, "earlier\n");
    EXPECT_TRUE(log.Append("one"));
    EXPECT_TRUE(log.Append("two\tfields"));
    EXPECT_EQ(Read(first), "earlier\none\ntwo\tfields\n");
    // Held open for the run, and by no program it starts.
    const std::vector<int> held = DescriptorsOn(first);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NE(fcntl(held[0], F_GETFD) & FD_CLOEXEC, 0);

    // The configuration folder pointed elsewhere: the next line goes there, the folder made.
    temp_.PointVariable("XDG_CONFIG_HOME", "elsewhere");
    EXPECT_TRUE(log.Append("three"));
    EXPECT_EQ(Read(Path("elsewhere/velmora/Timing.log")), "three\n");
    EXPECT_TRUE(DescriptorsOn(first).empty());
  }
  EXPECT_TRUE(Names(started).empty());
}

// A folder or a named pipe at the log's name: the lines are dropped at once, nothing waited on.
TEST_F(AppendingLogTest, WhatIsNoRegularFileAtItsNameIsNotWrittenTo) {
  fs::create_directories(Path("config/velmora/Folder.log"));
  ASSERT_EQ(mkfifo(Path("config/velmora/Pipe.log").c_str(), 0600), 0);
  for (const char* name : {"Folder.log", "Pipe.log"}) {
    SCOPED_TRACE(name);
    vlfiles::AppendingLog log(name);
    EXPECT_FALSE(log.Append("line"));
    EXPECT_FALSE(log.Append("line"));
  }
  EXPECT_TRUE(fs::is_directory(Path("config/velmora/Folder.log")));
  EXPECT_TRUE(fs::is_fifo(Path("config/velmora/Pipe.log")));
}

}  // namespace
