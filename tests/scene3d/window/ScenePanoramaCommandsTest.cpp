// The scene pane's commands and menus: the renderer and engine menus built once, the marks that
// follow the renderer, the camera and the styles, saving views under a name, the order of the
// command ranges; and the image export's rendering and files, read back by GraphicsMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "AlertAnswers.h"
#include "CMenuManager.h"
#include "GoldenTest.h"
#include "MenuPicture.h"
#include "Alerts.h"
#include "ImageLibrary.h"
#include "ImageSaveOptions.h"
#include "ImageSizeDialog.h"
#include "StandardFile.h"
#include "file/DMExportPICTReply.h"
#include "PictureTools.h"
#include "SafeReplace.h"
#include "SceneWindowFixture.h"
#include "TempFolder.h"
#include "window/DUScenePanoramaExport.h"

namespace {

class PaneCommandsTest : public SceneWindowFixture {
 protected:
  void SetUp() override {
    SceneWindowFixture::SetUp();
    ResetScenePaneMenusForTesting();
    document = NewScene();
    ASSERT_NE(document, nullptr);
    pane = Pane(document);
    ASSERT_NE(pane, nullptr);
  }
  void UpdateMenus(DUScenePanorama* target) {
    gMenuManager->PrepareUpdate();
    target->UpdateMenus();
    gMenuManager->FinishUpdate();
  }
  std::string Text(long command) {
    Str255 text;
    gMenuManager->GetCommandText(command, text);
    return PStrToStd(text);
  }
  static bool Enabled(long command) { return gMenuManager->IsCommandEnabled(command); }
  static bool Checked(long command) { return gMenuManager->IsCommandChecked(command); }
  std::int16_t ViewCount() {
    std::int16_t id = 0;
    std::int16_t count = 0;
    while (count < 1000 && document->GetModel().GetViewHintsInfoAt(count, &id, nullptr, nullptr)) ++count;
    EXPECT_LT(count, 1000) << "the saved views never end";
    return count;
  }

  DUModelDocument* document = nullptr;
  DUScenePanorama* pane = nullptr;
};

// The first menu update lists the installed renderers by nick name; a second window finds the
// menu built and checks only its own renderer. The engine menu waits for the interactive renderer.
TEST_F(PaneCommandsTest, TheRendererMenuIsBuiltOnceAndTheEngineMenuWithTheInteractiveRenderer) {
  pane->GetScene().ChangeRenderer(kQ3RendererTypeWireFrame);
  UpdateMenus(pane);
  const std::int16_t count = D3GetRendererCount();
  ASSERT_GE(count, 2);
  std::vector<std::string> names;
  for (std::int16_t i = 0; i < count; ++i) {
    names.push_back(Text(16102 + i));
    EXPECT_TRUE(Enabled(16102 + i));
  }
  for (TQ3ObjectType type : {kQ3RendererTypeInteractive, kQ3RendererTypeWireFrame}) {
    const std::int16_t index = D3FindRendererIndex(type);
    ASSERT_LT(index, count);
    EXPECT_EQ(names[std::size_t(index)], D3GetRendererNickName(index));
  }
  const std::int16_t wireframe = D3FindRendererIndex(kQ3RendererTypeWireFrame);
  EXPECT_TRUE(Checked(16102 + wireframe));
  EXPECT_TRUE(Checked(6006));
  // The engine menu still holds its placeholder.
  EXPECT_EQ(Text(16202), "Engines");

  Director(document)->DoCommand(DUSceneDirector::cmdNewWindow);  // a second window on the scene
  DUScenePanorama* second = Pane(document, 2);
  ASSERT_NE(second, nullptr);
  second->GetScene().ChangeRenderer(kQ3RendererTypeInteractive);
  UpdateMenus(second);
  EXPECT_EQ(gMenuManager->CountItems(161), count);  // not built again
  EXPECT_TRUE(Checked(16102 + D3FindRendererIndex(kQ3RendererTypeInteractive)));
  EXPECT_FALSE(Checked(16102 + wireframe));
  EXPECT_TRUE(Checked(6013));
  // Now the engines: the best engine checked while none is chosen.
  EXPECT_FALSE(gMenuManager->HasCommand(16202) && Text(16202) == "Engines");
  EXPECT_TRUE(Enabled(16201));
  EXPECT_TRUE(Checked(16201));
  EXPECT_EQ(gMenuManager->CountItems(162), 1 + std::max<std::int16_t>(0, D3GetRAVEEngineCount()));
}

// The wireframe renderer shows no lights and draws lines: the light and interpolation commands
// stay off (the lights submenu itself stays on for the model's lamps, which the document offers
// with any renderer); the interactive renderer offers both, with the scene's styles checked.
TEST_F(PaneCommandsTest, MarksFollowTheRendererCameraAndStyles) {
  pane->GetScene().ChangeRenderer(kQ3RendererTypeWireFrame);
  UpdateMenus(pane);
  for (long command = 13501; command <= 13505; ++command) EXPECT_FALSE(Enabled(command)) << command;
  EXPECT_TRUE(Enabled(13500));
  EXPECT_TRUE(Enabled(13506));
  EXPECT_FALSE(Checked(13501));
  for (long command = 16300; command <= 16303; ++command) {
    EXPECT_FALSE(Enabled(command)) << command;
    EXPECT_FALSE(Checked(command)) << command;
  }
  EXPECT_TRUE(Checked(6003));  // the perspective camera
  EXPECT_TRUE(Enabled(6015));
  EXPECT_TRUE(Enabled(5016));  // the walk-through editor
  // The Scene menu as the user sees it: lights and interpolation dimmed, the renderers listed
  // with the wireframe renderer checked.
  EXPECT_TRUE(vltest::PictureMatches(vltest::OpenMenuPicture("Scene", {"Renderer"}), VL_GOLDEN("scene-menu-wireframe.png"),
                                     {.channel = 8, .share = 0.01}));

  pane->GetScene().ChangeRenderer(kQ3RendererTypeInteractive);
  pane->DoCommand(6000);
  UpdateMenus(pane);
  EXPECT_TRUE(Checked(6000));
  EXPECT_FALSE(Checked(6003));
  for (long command = 13501; command <= 13505; ++command) EXPECT_TRUE(Enabled(command)) << command;
  EXPECT_EQ(Checked(13501), pane->GetScene().AreLightsOn());
  EXPECT_TRUE(Checked(14602));   // back faces removed
  EXPECT_TRUE(Checked(16302));   // vertex interpolation
  EXPECT_TRUE(Checked(14201 + pane->GetScene().GetFitKind()));
}

// A style command replaces the style of its type in the scene's styles, counts one change and
// tells the pane, which draws again; 6015 does nothing.
TEST_F(PaneCommandsTest, StyleCommandsReplaceTheStyleWithOneChange) {
  D3Scene& scene = pane->GetScene();
  const struct {
    long command;
    std::int32_t backfacing, interpolation;
  } cases[] = {{14601, 0, 1}, {14603, 2, 1}, {14602, 1, 1}, {16301, 1, 0}, {16303, 1, 2}, {16302, 1, 1}};
  for (const auto& c : cases) {
    pane->DrawScene();
    ASSERT_TRUE(pane->StampIsCurrent());
    const std::uint32_t before = scene.ChangeCount();
    pane->DoCommand(c.command);
    EXPECT_EQ(scene.ChangeCount(), before + 1) << c.command;
    EXPECT_EQ(scene.GetBackfacingStyle(), c.backfacing) << c.command;
    EXPECT_EQ(scene.GetInterpolationStyle(), c.interpolation) << c.command;
    EXPECT_FALSE(pane->StampIsCurrent()) << c.command;  // the next update renders again
  }
  const std::uint32_t before = scene.ChangeCount();
  pane->DoCommand(6015);
  EXPECT_EQ(scene.ChangeCount(), before);
}

// Saving the view when every number is taken asks nothing and saves nothing (the dialogs of a
// save are a script's: tests/e2e/scenes/scene_save_view.vls).
TEST_F(PaneCommandsTest, SavingTheViewWithNoFreeNumberDoesNothing) {
  D3Scene& scene = pane->GetScene();
  for (std::int16_t number = 1; number <= 50; ++number)
    if (!document->GetModel().FindViewHints(number)) scene.SaveView(number, "full");
  const std::int16_t full = ViewCount();
  std::int16_t next = 0;
  scene.GetPref(kD3PrefTypeShort, kD3PrefNextViewNumber, &next);
  ASSERT_EQ(next, -1);
  vltest::AlertAnswers answers;
  pane->DoCommand(6010);
  EXPECT_TRUE(vltest::AlertAnswers::Ids().empty());
  EXPECT_EQ(ViewCount(), full);
}

// The ranges come after the single values: renderer indexes, engine indexes, saved views.
TEST_F(PaneCommandsTest, RangesChooseRenderersEnginesAndSavedViews) {
  D3Scene& scene = pane->GetScene();
  const std::int16_t wireframe = D3FindRendererIndex(kQ3RendererTypeWireFrame);
  pane->DoCommand(16102 + wireframe);
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeWireFrame);
  pane->DoCommand(16199);  // beyond the table: the scene keeps its renderer
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeWireFrame);
  pane->DoCommand(6013);
  pane->DoCommand(16202);
  EXPECT_EQ(scene.GetRAVEEngineIndex(), D3GetRAVEEngineCount() > 0 ? 0 : -1);
  pane->DoCommand(16201);
  EXPECT_EQ(scene.GetRAVEEngineIndex(), -1);
  scene.SaveView(7, "seven");
  pane->DoCommand(6000);
  pane->DoCommand(6507);
  std::int16_t current = -1;
  scene.GetPref(kD3PrefTypeShort, kD3PrefCurrentViewNumber, &current);
  EXPECT_EQ(current, 7);
  pane->DoCommand(14203);
  EXPECT_EQ(scene.GetFitKind(), 2);
  const bool fit = scene.GetFitToModelBounds();
  pane->DoCommand(10192);
  EXPECT_EQ(scene.GetFitToModelBounds(), !fit);
}

// ---- The image export ----

double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return sum == 0.0 ? 1000.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

TEST(ImageExportName, TheNativeExtensionGivesWayToBmp) {
  EXPECT_EQ(ProposedImageName("house.vl"), "house.bmp");
  EXPECT_EQ(ProposedImageName("house"), "house.bmp");
  EXPECT_EQ(ProposedImageName("house.vlx"), "house.vlx.bmp");
  EXPECT_EQ(ProposedImageName(".vl"), ".bmp");
}

TEST(ImageExportSize, SizesTheBitmapCannotHoldAreRefusedFirst) {
  EXPECT_EQ(ImageSizeRefusal(640, 480), nullptr);
  EXPECT_EQ(ImageSizeRefusal(16384, 1), nullptr);
  for (const auto& [width, height] : {std::pair{0, 480}, {640, 0}, {-3, 5}, {16385, 10}, {10, 16385}, {16384, 16384}})
    EXPECT_NE(ImageSizeRefusal(width, height), nullptr) << width << " x " << height;
}

// The rendered pixels go into each file exactly (BMP, PNG, TIFF), closely (JPEG at quality 100);
// a GIF asked at 24 bits is written at 8.
TEST_F(PaneCommandsTest, ExportedFilesHoldTheRenderedPixels) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "no gm";
  vltest::TempFolder temp;
  vlimage::DeviceBitmap bitmap;
  ASSERT_TRUE(RenderSceneBitmap(pane->GetScene(), 640, 480, &bitmap));
  std::vector<UInt8> rendered;
  ASSERT_TRUE(vlimage::DeviceBitmapToRGB(bitmap, &rendered));
  ImageSaveOptions options;
  const struct {
    const char* format;
    const char* leaf;
    bool exact;
  } cases[] = {{"BMP ", "a.bmp", true}, {"PNG ", "a.png", true}, {"TIFF", "a.tif", true},
               {"JPEG", "a.jpg", false}, {"GIF ", "a.gif", false}, {"PICT", "a.pict", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    const OSType format = OSType(c.format[0]) << 24 | OSType(c.format[1]) << 16 | OSType(c.format[2]) << 8 | OSType(c.format[3]);
    ASSERT_EQ(WriteSceneImage(format, temp.Path(c.leaf), ExportDepth(24, options), bitmap, options), noErr);
    vltest::RgbPicture read;
    ASSERT_TRUE(vltest::GmRead(temp.Path(c.leaf), temp.Root().string(), &read));
    ASSERT_EQ(read.width, 640u);
    ASSERT_EQ(read.height, 480u);
    if (c.exact) EXPECT_EQ(read.rgb, rendered);
    if (std::string(c.leaf) == "a.jpg") EXPECT_GT(Psnr(read.rgb, rendered), 40.0);
  }
  EXPECT_EQ(vlimage::LastImageCall().name, "writegiffile");
  EXPECT_EQ(vlimage::LastImageCall().arguments.front(), 8);
  EXPECT_EQ(WriteSceneImage(FourCC("TEXT"), temp.Path("a.txt"), 24, bitmap, options), kExportFormatErr);
  EXPECT_FALSE(std::filesystem::exists(temp.Path("a.txt")));
  vlimage::DeviceBitmap none;
  EXPECT_FALSE(RenderSceneBitmap(pane->GetScene(), 0, 480, &none));
  EXPECT_FALSE(RenderSceneBitmap(pane->GetScene(), 20000, 10, &none));
  EXPECT_TRUE(none.bits.empty());
}

}  // namespace

namespace {

// The export as the pane runs it once the dialogs are answered: the save dialog's file and type,
// the size dialog's size (as given) and depth.
class PaneExportTest : public PaneCommandsTest {
 protected:
  bool Export(const std::string& path) {
    vlui::StandardDialogAnswerer previous = vlui::SetStandardDialogAnswerer(
        [path](const vlui::StandardDialogRequest&, vlui::StandardDialogAnswer* answer) {
          answer->chosen = true;
          answer->path = path;
          return true;
        });
    DMExportPICTReply reply(pane->GetWidth(), pane->GetHeight(), 0, FourCC("ttxt"), 32);
    reply.AskFile(6012, Str255("Save the view as:"), Str255("house.bmp"));
    vlui::SetStandardDialogAnswerer(previous);
    EXPECT_TRUE(reply.IsGood());
    ImageSizeDialog sizes(240, 320);
    return pane->ExportImage(reply, sizes);
  }
  vltest::TempFolder temp;
};

// The pane's rendering at the asked size goes into the file of the type the save dialog chose.
TEST_F(PaneExportTest, TheChosenFileHoldsTheRenderingAtTheAskedSize) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "no gm";
  vlimage::DeviceBitmap bitmap;
  ASSERT_TRUE(RenderSceneBitmap(pane->GetScene(), 320, 240, &bitmap));
  std::vector<UInt8> rendered;
  ASSERT_TRUE(vlimage::DeviceBitmapToRGB(bitmap, &rendered));
  vltest::AlertAnswers answers;
  ASSERT_TRUE(Export(temp.Path("view.png")));
  EXPECT_TRUE(vltest::AlertAnswers::Ids("alert").empty());
  vltest::RgbPicture read;
  ASSERT_TRUE(vltest::GmRead(temp.Path("view.png"), temp.Root().string(), &read));
  EXPECT_EQ(read.width, 320u);
  EXPECT_EQ(read.height, 240u);
  EXPECT_EQ(read.rgb, rendered);
}

// A folder that cannot be written, a full disk and no image library: false, the user told, no
// file (nor any left beside it).
TEST_F(PaneExportTest, AFailedWriteTellsTheUserAndAnswersFalse) {
  const std::string notFolder = temp.Write("plain", "a file");
  {
    vltest::AlertAnswers answers;
    EXPECT_FALSE(Export(notFolder + "/view.png"));
    EXPECT_EQ(vltest::AlertAnswers::Ids("alert"), (std::vector<int>{6020}));
  }
  {
    vltest::AlertAnswers answers;
    vlfiles::FailNextReplaceAfter(1000);  // the disk fills while the file is written
    EXPECT_FALSE(Export(temp.Path("full.bmp")));
    EXPECT_EQ(vltest::AlertAnswers::Ids("alert"), (std::vector<int>{6020}));
    EXPECT_NE(vlui::AlertText(0).find("disk is full"), std::string::npos) << vlui::AlertText(0);
    EXPECT_FALSE(std::filesystem::exists(temp.Path("full.bmp")));
  }
  ImageLibrary::ResetForTesting();
  vlimage::SetImageModuleMissingForTesting(true);
  {
    vltest::AlertAnswers answers;
    EXPECT_FALSE(Export(temp.Path("view.bmp")));
    EXPECT_EQ(vltest::AlertAnswers::Ids("alert"), (std::vector<int>{6020}));
    EXPECT_NE(vlui::AlertText(0).find("image library"), std::string::npos) << vlui::AlertText(0);
  }
  vlimage::SetImageModuleMissingForTesting(false);
  ImageLibrary::ResetForTesting();
  ImageSaveOptions reload;
  EXPECT_FALSE(std::filesystem::exists(temp.Path("view.bmp")));
  EXPECT_EQ(vltest::TempFolder::Read(notFolder), "a file");
  EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), std::vector<std::string>{"plain"});
}

}  // namespace
