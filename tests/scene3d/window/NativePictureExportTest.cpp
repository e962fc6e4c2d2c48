// The native document's picture files (2203, 2207) through the scene layer's picture reply: the
// view written in each format the reply offers, read back by GraphicsMagick; a cancelled file
// dialog writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AlertAnswers.h"
#include "PictureTools.h"
#include "SceneWindowFixture.h"
#include "StandardFile.h"
#include "VLDocument.h"
#include "pane/VLPaneDocumentViews.h"

namespace {

class NativePictureTest : public SceneWindowFixture {
 protected:
  void SetUp() override {
    InstallNativeDocument();
    InstallPaneDocumentViews();
    SceneWindowFixture::SetUp();
  }
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    SceneWindowFixture::TearDown();
    gNativeDocumentMaker = nullptr;
  }
  VLDocument* OpenHouse() {
    std::ifstream in(std::string(VL_SOURCE_DIR) + "/tests/e2e/scenes/house.vl", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SFReply reply = ReplyFor(TestFile("house.vl", text.str()));
    app->OpenDocument(&reply);
    for (int i = 0; i < 10; ++i) app->ProcessOneEvent();
    for (long i = app->CountDirectors(); i >= 1; --i)
      if (auto* native = dynamic_cast<VLDocument*>(app->GetDirector(i))) return native;
    return nullptr;
  }
  // The next file dialog answers the path, or is cancelled (empty path); what it was asked.
  void Answer(const std::string& path) {
    vlui::SetStandardDialogAnswerer([this, path](const vlui::StandardDialogRequest& request,
                                                 vlui::StandardDialogAnswer* answer) {
      asked = request.defaultName;
      answer->chosen = !path.empty();
      answer->path = path;
      return true;
    });
  }
  std::string asked;
};

TEST_F(NativePictureTest, EachFormatOfTheReplyIsWrittenAndReadBack) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "no gm";
  VLDocument* native = OpenHouse();
  ASSERT_NE(native, nullptr);
  ASSERT_NE(VLDocument::pictureFileAsker, nullptr);
  vltest::AlertAnswers answers;
  Answer(temp.Path("view.pict"));
  EXPECT_TRUE(native->ExportPICT());
  EXPECT_EQ(asked, "house.vl.pict");
  vltest::RgbPicture pict;
  ASSERT_TRUE(vltest::GmRead(temp.Path("view.pict"), temp.Root().string(), &pict));
  EXPECT_GT(pict.width, 0u);
  // The lossless formats hold the same pixels: the view drawn on white.
  std::vector<unsigned char> lossless;
  for (const char* leaf : {"view.bmp", "view.png", "view.tif", "view.gif", "view.jpg", "view.pcx"}) {
    SCOPED_TRACE(leaf);
    Answer(temp.Path(leaf));
    EXPECT_TRUE(native->SavePicture());
    vltest::RgbPicture read;
    ASSERT_TRUE(vltest::GmRead(temp.Path(leaf), temp.Root().string(), &read));
    EXPECT_EQ(read.width, pict.width);
    EXPECT_EQ(read.height, pict.height);
    const std::string name = leaf;
    if (name == "view.gif" || name == "view.jpg") continue;
    if (lossless.empty()) lossless = read.rgb;
    EXPECT_EQ(read.rgb, lossless);
  }
  ASSERT_FALSE(lossless.empty());
  EXPECT_NE(std::count(lossless.begin(), lossless.end(), 0xFF), std::ptrdiff_t(lossless.size())) << "all white";
  EXPECT_TRUE(vltest::AlertAnswers::Ids("alert").empty());
  // Cancelled: nothing written.
  Answer("");
  EXPECT_FALSE(native->ExportPICT());
  EXPECT_FALSE(std::filesystem::exists(temp.Path("house.vl.pict")));
}

}  // namespace
