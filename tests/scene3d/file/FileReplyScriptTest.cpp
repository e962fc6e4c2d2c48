// The scene layer's save questions driven by headless scripts as a user answers them: a small
// program whose commands ask with each reply and write what the answer asked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppResources.h"
#include "CApplication.h"
#include "FileTypes.h"
#include "Q3.h"
#include "RepeatUntil.h"
#include "Resources.h"
#include "ShellStartup.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "file/D3ModelFile.h"
#include "file/DMExportPICTReply.h"
#include "file/DMSave3DMFReply.h"
#include "file/DUMetaFile.h"
#include "headless/HeadlessBackend.h"

namespace fs = std::filesystem;

namespace {

// Commands of the test program.
constexpr long kSaveScene = 7000;
constexpr long kExportImage = 7001;
constexpr long kExportAt24Bits = 7002;

class ReplyApp : public CApplication {
 public:
  void CreateDocument() override {}
  void DoCommand(long command) override {
    if (command == kSaveScene) return SaveScene();
    if (command == kExportImage) return ExportImage(32);
    if (command == kExportAt24Bits) return ExportImage(24);
    CApplication::DoCommand(command);
  }

 private:
  // Saves an empty model in the form the reply settled on.
  static void SaveScene() {
    DMSave3DMFReply reply(kQ3FileModeNormal);
    reply.AskFile(6000, Str255("Save the scene as:"), Str255("Scene.3dmf"));
    if (!reply.IsGood()) return;
    reply.TakeFileType();
    D3Model model(nullptr, nullptr, nullptr);
    DUMetaFile file;
    file.SpecifyFromReply(&reply.GetReply());
    if (!file.ExistsOnDisk()) file.CreateNew(FourCC("VLMR"), reply.GetFileType());
    file.SetFileMode(reply.GetFileMode());
    file.OpenWrite();
    D3ModelFile::WriteModel(model, file.FileObject(), nullptr);
    file.Close(true);
  }
  // Notes the size and depth the export dialog settled on, and the file's type and name.
  static void ExportImage(SInt16 depth) {
    DMExportPICTReply reply(400, 300, 0, FourCC("VLMR"), depth);
    reply.AskFile(6012, Str255("Export the image as:"), Str255("View.bmp"));
    std::ofstream out("export.txt", std::ios::app);
    out << (reply.IsGood() ? "good" : "cancelled") << " scale " << reply.GetScale() << " depth " << reply.GetDepth()
        << " choice " << reply.GetSizeChoice();
    if (reply.IsGood())
      out << " type '" << vlfiles::TypeToText(reply.GetFileType()) << "' " << PStrToStd(reply.GetFile().name);
    out << "\n";
  }
};

class FileReplyScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    PortSetFileTypes(gFileTypeTable, nullptr);
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    D4RegisterAllCustomAttributes();
    D3RegisterAllCustomElements();
    D3MovieSequenceClass::Register();
    previous = fs::current_path();
    // A folder of a fixed name, which the dialog shows.
    const fs::path folder = work.Path("Scenes");
    fs::create_directories(folder);
    fs::current_path(folder);
    vlui::SetDialogFolder(folder.string());
  }
  void TearDown() override {
    fs::current_path(previous);
    D3MovieSequenceClass::Unregister();
    D3UnregisterAllCustomElements();
    D4UnregisterAllCustomAttributes();
    vltest::RepeatUntil([] { return !Q3IsInitialized(); }, [] { Q3Exit(); }, 100, "the scene library closed");
    vlres::ResetResourceChain();
  }

  static int Run(const std::string& script) {
    const std::string path = std::string(VL_SOURCE_DIR) + "/tests/scene3d/file/" + script;
    return vlheadless::RunScript(path, [] {
      auto* app = new ReplyApp;
      app->IApplication(150, 45000, 40000, 20000);
      return static_cast<CApplication*>(app);
    });
  }
  // What the test program noted of each image export.
  static std::string ExportNotes() {
    std::ifstream in("export.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Head(const std::string& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), std::streamsize(count));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
  }

  vltest::TempFolder work;
  fs::path previous;
};

TEST_F(FileReplyScripts, TheTypeOrTheTextRadioChoosesTextAndTheBinaryRadioBinary) {
  ASSERT_EQ(Run("save_3dmf.vls"), 0);
  // '3DTX' chosen in the pop-up while the binary radio is on: text.
  EXPECT_EQ(Head("typed.3dmf", 10), "3DMetafile");
  // The text radio on '3DMF': text.
  EXPECT_EQ(Head("radio.3dmf", 10), "3DMetafile");
  // Left as it was: binary.
  EXPECT_EQ(Head("plain.3dmf", 4), "3DMF");
}

TEST_F(FileReplyScripts, ExportFieldsFollowEachOtherAndRefuseLettersAndOversizedScales) {
  ASSERT_EQ(Run("export_image.vls"), 0);
  // 32767 / 400 pixels at most; the width field was the last one typed in.
  EXPECT_EQ(ExportNotes(),
            "good scale 81.9175 depth 8 choice 16 type ' BMP' view.bmp\n"
            // A depth the pop-up does not offer becomes its last entry's.
            "cancelled scale 1 depth 32 choice 13\n");
}

TEST_F(FileReplyScripts, TheImageFilesNameAndTypeAgree) {
  ASSERT_EQ(Run("export_image_names.vls"), 0);
  EXPECT_EQ(ExportNotes(),
            // A name typed with another offered type's extension takes that type.
            "good scale 1 depth 32 choice 13 type ' PNG' scene.png\n"
            "good scale 1 depth 32 choice 13 type 'JPEG' scene.jpg\n"
            // A type chosen in the pop-up gives the name its extension.
            "good scale 1 depth 32 choice 13 type ' PNG' View.png\n"
            "good scale 1 depth 32 choice 13 type 'TIFF' View.tif\n");
}

}  // namespace
