// A fresh folder per test with the configuration and data folders (its subfolders "config" and
// "data") pointed into it, so that the files tests never touch the user's real ~/.config; the
// files layer forgets its open files and folder numbers afterwards. As root, files and processes
// of other users.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FileOps.h"
#include "FilePaths.h"
#include "TempFolder.h"

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.UseAsConfigHome("config");
    temp_.PointVariable("VELMORA_DATA_DIR", "data");
  }
  void TearDown() override {
    vlfiles::CloseAllFiles();
    vlfiles::ResetFolderTable();
  }

  std::string Path(const std::string& leaf) const { return temp_.Path(leaf); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) { return vltest::TempFolder::Read(path); }
  static std::vector<std::string> Names(const std::string& folder) { return vltest::TempFolder::Names(folder); }

  // The users and groups the tests make files and processes of, besides this one.
  static constexpr uid_t kOtherUser = 54321, kOtherOwner = 54322;
  static constexpr gid_t kOtherGroup = 54323, kUsersGroup = 54324;
  // Whether files can be given to other users here: as root, where the system maps those users
  // (a container of its own may not).
  bool CanGiveToOthers() const {
    const std::string probe = Path("probe");
    Write(probe, "");
    const bool given = geteuid() == 0 && chown(probe.c_str(), kOtherUser, kOtherGroup) == 0;
    std::remove(probe.c_str());
    return given;
  }
  // Makes this process the user and group: at once when it is them already (any user may run the
  // tests), otherwise as root only. False when it could not.
  static bool Become(uid_t user, gid_t group) {
    if (geteuid() == user && getegid() == group) return true;
    return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0;
  }
  // Runs fn in a child process of the user and group (another one as root only): its answer, or -1
  // when the child could not become that user or ended otherwise.
  template <class F>
  static int AsUser(uid_t user, gid_t group, F fn) {
    const pid_t child = fork();
    if (child == 0) {
      if (!Become(user, group)) _exit(255);
      _exit(fn());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
  }

  vltest::TempFolder temp_;
  const std::string root_ = temp_.Root().string();
};
