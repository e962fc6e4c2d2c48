// The scene document's file on the disk: opening with the read-only fallback and its question,
// writing and reading 3DMF through it, and failures that must leave nothing open.
#include "ShellAppTestSupport.h"

#include <sys/stat.h>

#include <filesystem>

#include "AlertSink.h"
#include "CException.h"
#include "DETException.h"
#include "Q3.h"
#include "RepeatUntil.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "file/D3ModelFile.h"
#include "file/DUMetaFile.h"

namespace {

// The descriptors the process holds: a file left open shows here.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class MetaFile : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    D4RegisterAllCustomAttributes();
    D3RegisterAllCustomElements();
    D3MovieSequenceClass::Register();
    MakeApp();
  }
  void TearDown() override {
    D3MovieSequenceClass::Unregister();
    D3UnregisterAllCustomElements();
    D4UnregisterAllCustomAttributes();
    ShellAppFixture::TearDown();
    vltest::RepeatUntil([] { return !Q3IsInitialized(); }, [] { Q3Exit(); }, 100, "the scene library closed");
  }

  // A file object naming the path.
  static void Name(DUMetaFile& file, const std::string& path) {
    FSSpec spec;
    ASSERT_TRUE(vlfiles::SpecFromPath(path, &spec));
    file.SpecifyFSSpec(&spec);
  }

  // Writes an empty model into the file in the mode and closes it with reports.
  static void WriteModelTo(const std::string& path, TQ3FileMode mode) {
    D3Model model(nullptr, nullptr, nullptr);
    DUMetaFile file;
    Name(file, path);
    file.SetFileMode(mode);
    file.OpenWrite();
    D3ModelFile::WriteModel(model, file.FileObject(), nullptr);
    file.Close(true);
  }
};

TEST_F(MetaFile, WritesAndReadsTheModelThroughTheOpenFileInEitherMode) {
  for (TQ3FileMode mode : {kQ3FileModeNormal, kQ3FileModeText}) {
    const std::string path = TestFile("scene.3dmf", "");
    const std::size_t before = OpenDescriptors();
    WriteModelTo(path, mode);
    DUMetaFile file;
    Name(file, path);
    file.OpenRead();
    EXPECT_EQ(file.GetFileMode(), mode) << "the mode found in the file";
    EXPECT_FALSE(file.IsReadOnly());
    D3Model model(nullptr, nullptr, nullptr);
    EXPECT_TRUE(D3ModelFile::ReadModel(model, file.FileObject()));
    file.Close(true);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(OpenDescriptors(), before);
  }
  EXPECT_TRUE(AlertIds().empty());
}

TEST_F(MetaFile, LockedFileAsksOnceForReadingAndDecliningLeavesNothingOpen) {
  const std::string path = TestFile("locked.3dmf", "");
  WriteModelTo(path, kQ3FileModeNormal);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::size_t before = OpenDescriptors();
  {
    answers = {2};  // declined
    DUMetaFile file;
    Name(file, path);
    try {
      file.Open();
      ADD_FAILURE() << "declining raises";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorNone) << "silent";
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(AlertIds(), std::vector<int>{131});
    // The question names the file and says what opening it means.
    ASSERT_FALSE(vlalert::Log().empty());
    EXPECT_EQ(vlalert::Log().back().texts.at(0),
              "“locked.3dmf” is locked or cannot be written. Open it read-only? It cannot be saved under its own name.");
  }
  {
    answers = {1};  // agreed
    DUMetaFile file;
    Name(file, path);
    file.OpenRead();
    EXPECT_TRUE(file.IsReadOnly());
    EXPECT_EQ(AlertIds(), (std::vector<int>{131, 131})) << "asked once for this opening";
    D3Model model(nullptr, nullptr, nullptr);
    EXPECT_TRUE(D3ModelFile::ReadModel(model, file.FileObject()));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(MetaFile, FailuresToOpenWriteOrCloseLeaveNoFileOpen) {
  const std::size_t before = OpenDescriptors();
  {
    // A file that is not there.
    DUMetaFile file;
    Name(file, temp.Path("missing.3dmf"));
    EXPECT_THROW(file.OpenRead(), CException);
    EXPECT_FALSE(file.IsOpen());
  }
  {
    // Not a 3DMF file.
    DUMetaFile file;
    Name(file, TestFile("plain.3dmf", "hello"));
    try {
      file.OpenRead();
      ADD_FAILURE() << "not a 3DMF file";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingModelFile);
    }
    EXPECT_FALSE(file.IsOpen());
  }
  // A write that cannot reach the disk (the file opened for reading only), closed with and
  // without reports; then a close whose file was closed beneath it.
  const std::string path = TestFile("scene.3dmf", "");
  for (bool report : {true, false}) {
    DUMetaFile file;
    Name(file, path);
    file.OpenWrite(fsRdPerm);
    D3Model model(nullptr, nullptr, nullptr);
    D3ModelFile::WriteModel(model, file.FileObject(), nullptr);
    if (report) {
      try {
        file.Close(true);
        ADD_FAILURE() << "a failed write is reported";
      } catch (const DETException& e) {
        EXPECT_EQ(e.GetCode(), kDEErrorFileSystemError);
      }
    } else {
      EXPECT_NO_THROW(file.Close(false));
    }
    EXPECT_FALSE(file.IsOpen());
  }
  {
    DUMetaFile file;
    Name(file, path);
    file.OpenWrite();
    ASSERT_EQ(PortFSClose(file.GetRefNum()), noErr);
    try {
      file.Close(true);
      ADD_FAILURE() << "a failed close is reported";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorFileSystemError);
    }
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(AlertIds().empty());
}

}  // namespace
