// A writing onto a disk mounted read-only names the folder and says so, whatever error the
// system gave for it and however deep the folder lies on that disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppResources.h"
#include "FilePaths.h"
#include "FileRefusals.h"
#include "Folders.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "SmallDisk.h"
#include "TempFolder.h"

TEST(ReadOnlyDisk, AWritingThereNamesTheFolderAsOnADiskMountedReadOnly) {
  vlres::ResetResourceChain();
  vlres::InstallApplicationResources();
  struct Chain {
    ~Chain() { vlres::ResetResourceChain(); }
  } chain;
  vltest::TempFolder temp;
  const std::string disk = temp.Path("ro");
  std::filesystem::create_directory(disk);
  vltest::SmallDisk mounted(disk, vltest::SmallDisk::State::kReadOnly, [&] {
    std::filesystem::create_directory(disk + "/sub");
    temp.Write("ro/sub/plan.vl", "the old plan");
  });
  if (!mounted.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  const auto sentence = [](const std::string& folder) {
    return "The folder \xD2" + folder + "\xD3 is on a disk mounted read-only: nothing can be written there.";
  };
  for (const std::string& folder : {disk, disk + "/sub"}) {
    SCOPED_TRACE(folder);
    std::string at;
    EXPECT_EQ(vlfiles::CheckFolder(folder, &at), vlfiles::FolderFault::kReadOnly);
    EXPECT_EQ(at, folder);
    for (const char* name : {"new.vl", "plan.vl"}) {
      const std::string path = folder + "/" + name;
      const OSErr err = vlfiles::ReplaceFileBytes(path, "the new plan");
      EXPECT_NE(err, noErr) << name;
      EXPECT_EQ(WriteFailureSentence(err, path), sentence(folder)) << name;
    }
    // An error that does not say read-only (a failed flush or rename) is told by the folder too.
    for (const OSErr err : {OSErr(ioErr), OSErr(permErr)}) EXPECT_EQ(WriteFailureSentence(err, folder + "/plan.vl"), sentence(folder));
  }
  EXPECT_EQ(vltest::TempFolder::Read(disk + "/sub/plan.vl"), "the old plan");
}
