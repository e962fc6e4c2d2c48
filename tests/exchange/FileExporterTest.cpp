// The document's DWG/DXF exports: the dialog's answer, the objects from list position 3 written,
// a failed save told as a failure to write the file, and the view export's marking and refresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CFileExporter.h"
#include "DETException.h"
#include "ModelTestSupport.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Unwinding.h"

namespace {

using modeltest::ObjectPtr;

class FileExporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& request,
                                           vlui::StandardDialogAnswer* answer) {
      requests.push_back(request.defaultName);
      answer->chosen = !chosenPath.empty();
      answer->path = chosenPath;
      return true;
    });
  }
  void TearDown() override { vlui::SetStandardDialogAnswerer(nullptr); }

  // Runs one operation of a new exporter, disposed of afterwards as the document does.
  template <class Operation>
  void Run(Operation operation) {
    Owned<CFileExporter> exporter(new CFileExporter);
    operation(exporter.get());
  }

  vltest::TempFolder folder;
  std::string chosenPath;
  std::vector<std::string> requests;
};

TEST_F(FileExporterTest, APictureFileChoiceKeepsTheReplyOnlyWhenChosen) {
  Owned<CFileExporter> exporter(new CFileExporter);
  exporter->lastReply.fName[0] = 0;
  EXPECT_FALSE(exporter->ExportPICT());
  EXPECT_EQ(exporter->lastReply.fName[0], 0);
  chosenPath = folder.Path("front.pict");
  EXPECT_TRUE(exporter->ExportPICT());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(exporter->lastReply.fName + 1), exporter->lastReply.fName[0]),
            "front.pict");
  EXPECT_EQ(requests, (std::vector<std::string>{"Untitled.PICT", "Untitled.PICT"}));
}

TEST_F(FileExporterTest, TheModelExportWritesTheObjectsAfterThePlanesOrNothingWhenCancelled) {
  modeltest::ShownPhase phase("Ground floor");
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), block = modeltest::NewObject();
  modeltest::MakeBlock(plane1.get());
  modeltest::MakeBlock(plane2.get());
  modeltest::MakeBlock(block.get());
  for (VLUser3DObject* o : {plane1.get(), plane2.get(), block.get()}) o->SetPhase(1);
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), block.get()});

  Run([](CFileExporter* e) { e->ExportModelDXF(); });
  EXPECT_EQ(requests, std::vector<std::string>{"Untitled.DXF"});
  EXPECT_TRUE(vltest::TempFolder::Names(folder.Root().string()).empty());

  chosenPath = folder.Path("plan.dxf");
  Run([](CFileExporter* e) { e->ExportModelDXF(); });
  const std::string dxf = vltest::TempFolder::Read(chosenPath);
  ASSERT_FALSE(dxf.empty());
  // The block's six faces, once: the planes at positions 1 and 2 are not written.
  std::size_t faces = 0;
  for (std::size_t at = dxf.find("3DFACE"); at != std::string::npos; at = dxf.find("3DFACE", at + 1)) ++faces;
  EXPECT_EQ(faces, 6u);
  EXPECT_NE(dxf.find("GROUND_FLOOR"), std::string::npos);
}

TEST_F(FileExporterTest, AFailedSaveIsAFailureToWriteTheFileAndTheViewIsStillRefreshed) {
  modeltest::ShownPhase phase("Ground floor");
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), block = modeltest::NewObject();
  modeltest::MakeBlock(block.get());
  block->SetPhase(1);
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), block.get()});
  // A folder where the file is to be: the save cannot put its file in place.
  chosenPath = folder.Path("taken.dxf");
  ASSERT_TRUE(std::filesystem::create_directory(chosenPath));
  int refreshes = 0;
  std::int32_t code = 0;
  block->changed = 0;
  try {
    Run([&](CFileExporter* e) {
      e->refreshView = [&] { ++refreshes; };
      e->ExportViewDXF();
    });
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingFile);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(block->changed);
}

}  // namespace
