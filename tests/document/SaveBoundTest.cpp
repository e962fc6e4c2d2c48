// Whatever a save writes, the program reads back: a document or material preference file that
// would pass the bound its reader takes is not written, the refusal names the file and says why,
// and the file on the disk stays byte for byte; one right at the bound is written and read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "D3TMaterialPrefFile.h"
#include "DETException.h"
#include "DocumentTestSupport.h"
#include "FilePaths.h"
#include "VLCube.h"
#include "StandardFile.h"

namespace {

class SaveBoundTest : public DocumentFixture {
 protected:
  void TearDown() override {
    VLDocument::SetLargestFileForTest(0);
    D3TMaterialPrefFile::SetLargestFileForTest(0);
    DocumentFixture::TearDown();
  }
  // The code a call raised (0 when none) and its message, in UTF-8.
  template <class Call>
  std::int32_t Raised(Call call, std::string* message) {
    try {
      call();
    } catch (DETException& e) {
      *message = MacRomanToUtf8(PStrToStd(gErrorMessage));
      return e.GetCode();
    }
    return 0;
  }
  // A block of 4 by 0.5 by 3 feet at x.
  static VLCube* Block(double x) {
    auto* cube = new VLCube;
    cube->InitStorage();
    Vector3d corners[8];
    for (int i = 0; i < 8; ++i)
      corners[i] = {x + ((i == 1 || i == 2 || i == 5 || i == 6) ? 4.0 : 0.0), (i % 4 >= 2) ? 0.5 : 0.0,
                    i >= 4 ? 3.0 : 0.0};
    cube->SetCorners(corners);
    return cube;
  }
};

}  // namespace

TEST_F(SaveBoundTest, ADocumentSaveThatWouldPassTheReadersBoundKeepsTheFileAndSaysWhy) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  Pump();
  AppendMoved(document, Block(0.0), 1.0, 1);
  const std::string path = temp.Path("plan.vl");
  StandardFileReply reply;
  reply.sfGood = true;
  ASSERT_TRUE(vlfiles::SpecFromPath(path, &reply.sfFile));
  ASSERT_TRUE(document->DoSaveAs(&reply));
  const std::string before = vltest::TempFolder::Read(path);

  // Right at the bound the file is written again, and read.
  VLDocument::SetLargestFileForTest(before.size());
  document->SetChanged(true);
  std::string message;
  EXPECT_EQ(Raised([&] { document->DoSave(); }, &message), 0) << message;
  EXPECT_EQ(vltest::TempFolder::Read(path), before);

  // One block more passes it: nothing replaced, the document still changed.
  AppendMoved(document, Block(5.0), 1.0, 1);
  document->SetChanged(true);
  EXPECT_EQ(Raised([&] { document->DoSave(); }, &message), kDEErrorErrorWritingModelFile);
  EXPECT_EQ(message, "\u201cplan.vl\u201d: It would be larger than " + std::to_string(before.size()) +
                         " bytes, more than Velmora reads back: the writing stopped before it replaced anything, "
                         "and the file is as it was.");
  EXPECT_EQ(vltest::TempFolder::Read(path), before);
  EXPECT_EQ(vltest::TempFolder::Names(temp.Path("")), std::vector<std::string>{"plan.vl"}) << "no temporary file left";
  EXPECT_TRUE(document->IsChanged());
  // Save As to a new name makes no file there.
  ASSERT_TRUE(vlfiles::SpecFromPath(temp.Path("other.vl"), &reply.sfFile));
  EXPECT_EQ(Raised([&] { document->DoSaveAs(&reply); }, &message), kDEErrorErrorWritingModelFile);
  EXPECT_EQ(vltest::TempFolder::Names(temp.Path("")), std::vector<std::string>{"plan.vl"});
  document->SetChanged(false);
  document->Close(false);

  // What was saved at the bound opens.
  SFReply open;
  ASSERT_TRUE(vlui::FillOpenReply(path, &open));
  open.fType = FourCC("TEXT");
  vlalert::ClearLog();
  app->OpenDocument(&open);
  EXPECT_EQ(vltest::AlertAnswers::Texts("alert"), std::vector<std::string>{});
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_EQ(ModelObjects(Documents().back()).size(), 1u);
  Documents().back()->Close(false);
}

TEST_F(SaveBoundTest, DefaultMaterialsThatWouldPassTheirFilesBoundAreNotWritten) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  Pump();
  const std::string prefs = (config.Root() / "velmora" / "Textures" / "VL Material Prefs").string();
  D3TMaterialList* materials = document->GetMaterialList();
  // The file as the list writes it now, and a bound just above it (the header's time may gain a
  // digit between two writings).
  std::string message;
  ASSERT_EQ(Raised([&] { materials->WritePrefFile(); }, &message), 0) << message;
  const std::size_t bound = vltest::TempFolder::Read(prefs).size() + 2;
  D3TMaterialPrefFile::SetLargestFileForTest(bound);
  ASSERT_EQ(Raised([&] { materials->WritePrefFile(); }, &message), 0) << message;
  const std::string kept = vltest::TempFolder::Read(prefs);

  // One material more passes it.
  materials->AddOrReplace(new D3TMaterial(materials, D3TMaterial::kProperties, Str255("One Too Many")), true);
  EXPECT_EQ(Raised([&] { materials->WritePrefFile(); }, &message), kDEErrorErrorWritingMaterialPrefFile);
  EXPECT_EQ(message, "\u201cVL Material Prefs\u201d: It would be larger than " + std::to_string(bound) +
                         " bytes, more than Velmora reads back: the writing stopped before it replaced anything, "
                         "and the file is as it was.");
  EXPECT_EQ(vltest::TempFolder::Read(prefs), kept);

  // The file kept is what the next document starts with.
  vlalert::ClearLog();
  VLDocument* next = NewDocument();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(AlertIds().empty());
  EXPECT_EQ(next->GetMaterialList()->GetCount(), materials->GetCount() - 1);
}
