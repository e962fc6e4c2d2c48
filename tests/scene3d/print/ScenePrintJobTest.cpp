// Printing a scene view on one page: the fit on the page, the page itself (the PDF turned back
// into pixels by poppler's pdftoppm, skipped without it) against the scene's rendering and the
// scene's own colours, a printer that cannot stretch, and a cancelled print dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../model/ModelTestSupport.h"
#include "AlertAnswers.h"
#include "AppResources.h"
#include "D3Prefs.h"
#include "Golden.h"
#include "RenameSteps.h"
#include "RenderSupport.h"
#include "Screen.h"
#include "TempFolder.h"
#include "UmaskScope.h"
#include "Windows.h"
#include "print/ScenePrintJob.h"
#include "render/D3Scene.h"

namespace modeltest {
namespace {

class ScenePrintTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    q3test::UseFewDrawingThreads();
    vlui::InitScreen(640, 480);
    const Rect bounds{40, 40, 340, 440};  // 400 by 300
    window = PortNewWindow(nullptr, &bounds, Str255("Scene"), false, documentProc, nullptr, true, 0);
    ASSERT_NE(window, nullptr);
    scene = std::make_unique<D3Scene>(&NewModel(), 400.0f / 300.0f, 2);
    PortPrSetOutputPath(temp.Path("page.pdf"));
    // A tall page: Letter, portrait, 72 dots an inch.
    PortPrintDefault(PrintJob::Record());
  }
  void TearDown() override {
    scene.reset();
    if (window) PortDisposeWindow(window);
    PortPrSetOutputPath("");
    ModelFixture::TearDown();
  }

  // The job's PDF page turned back into pixels at 72 dots an inch by poppler's pdftoppm.
  bool PrintedPage(vlui::Picture* page) {
    const std::string image = temp.Path("page");
    if (std::system(("pdftoppm -r 72 -png -singlefile '" + temp.Path("page.pdf") + "' '" + image + "'").c_str()) != 0)
      return false;
    std::string error;
    return vlui::ReadPngPicture(image + ".png", page, &error);
  }

  vltest::TempFolder temp;
  WindowPtr window = nullptr;
  std::unique_ptr<D3Scene> scene;
};

UInt32 At(const vlui::Picture& picture, int x, int y) { return picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFF; }

UInt32 BitmapPixel(const vlimage::DeviceBitmap& bitmap, UInt32 x, UInt32 y) {
  const UInt8* pixel = bitmap.RowFromTop(y) + 3 * x;
  return UInt32(pixel[2]) << 16 | UInt32(pixel[1]) << 8 | pixel[0];
}

// The pages go into a file beside the chosen one, private while it is written, which takes its
// place (and its mode) when the job ends: a job that fails leaves the chosen file as it was, and
// neither leaves anything beside it.
TEST_F(ScenePrintTest, AJobReplacesTheChosenFileOnlyWhenItEnds) {
  temp.Write("page.pdf", "the pages printed before");
  const vltest::UmaskScope anyone(0);
  ASSERT_EQ(chmod(temp.Path("page.pdf").c_str(), 0640), 0);
  const auto job = [&](OSErr failure) {
    PortPrOpen();
    GrafPtr port = PortPrOpenDoc(PrintJob::Record());
    if (!port) return false;
    PortPrOpenPage(port);
    PortPrClosePage(port);
    for (const std::string& name : vltest::TempFolder::Names(temp.Root().string()))
      if (name != "page.pdf") EXPECT_EQ(std::filesystem::status(temp.Path(name)).permissions(), std::filesystem::perms(0600));
    if (failure != noErr) PortPrSetError(failure);
    PortPrCloseDoc(port);
    return true;
  };
  ASSERT_TRUE(job(ioErr));
  EXPECT_EQ(vltest::TempFolder::Read(temp.Path("page.pdf")), "the pages printed before");
  EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), std::vector<std::string>{"page.pdf"});
  ASSERT_TRUE(job(noErr));
  EXPECT_EQ(PortPrError(), noErr);
  EXPECT_EQ(vltest::TempFolder::Read(temp.Path("page.pdf")).rfind("%PDF", 0), 0u);
  EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), std::vector<std::string>{"page.pdf"});
  EXPECT_EQ(std::filesystem::status(temp.Path("page.pdf")).permissions(), std::filesystem::perms(0640));
}

// A job whose file cannot put the chosen one back tells where the old one is kept, for its
// refusal; the next job, failing for a reason of its own, tells nothing of it.
TEST_F(ScenePrintTest, AnOldFileThatCannotBePutBackIsToldWithItsJobOnly) {
  temp.Write("page.pdf", "the pages printed before");
  const auto job = [&](OSErr failure) {
    PortPrOpen();
    GrafPtr port = PortPrOpenDoc(PrintJob::Record());
    ASSERT_NE(port, nullptr);
    PortPrOpenPage(port);
    PortPrClosePage(port);
    if (failure != noErr) PortPrSetError(failure);
    PortPrCloseDoc(port);
  };
  {
    const vltest::RenameSteps readOnly(vltest::RenameSteps::PutBackRefused(temp.Path("page.pdf")));
    job(noErr);
  }
  EXPECT_NE(PortPrError(), noErr);
  ASSERT_EQ(PortPrNotPutBack().size(), 1u);
  EXPECT_EQ(PortPrNotPutBack()[0].name, "page.pdf");
  EXPECT_EQ(vltest::TempFolder::Read(temp.Path(PortPrNotPutBack()[0].keptAs)), "the pages printed before");
  job(ioErr);
  EXPECT_EQ(PortPrError(), ioErr);
  EXPECT_TRUE(PortPrNotPutBack().empty());
}

// A window wider than tall on a tall page fills the page's width and is centred up and down;
// the PDF page shows the rendering scaled, upright.
TEST_F(ScenePrintTest, AWideWindowFillsATallPagesWidthCentredAndUpright) {
  ScenePrintJob job(window);
  ASSERT_NE(job.CreateDrawContext(window).DrawContext(), nullptr);
  const vlimage::DeviceBitmap& bitmap = *job.Bitmap();
  EXPECT_EQ(bitmap.width, 400);
  EXPECT_EQ(bitmap.Rows(), 300u);
  EXPECT_EQ(bitmap.bitsPerPixel, 24);
  scene->RenderWithDrawContext(job.DrawContext());
  ASSERT_EQ(job.PrintPage(), noErr);
  const long width = job.PageWidth(), height = job.PageHeight();
  ASSERT_GT(height, width);
  const long printedHeight = long(300.0f * (float(width) / 400.0f));
  const Rect printed = job.PrintedRect();
  EXPECT_EQ(printed.left, 0);
  EXPECT_EQ(printed.right, width);
  EXPECT_EQ(printed.top, (height - printedHeight) / 2);
  EXPECT_EQ(printed.bottom - printed.top, printedHeight);

  if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  vlui::Picture page;
  ASSERT_TRUE(PrintedPage(&page));
  // The page's printable area starts a quarter inch in; each printed dot is the bitmap's pixel
  // it falls on, within a small difference for the PDF's conversion.
  const long margin = 18;
  long far = 0, checked = 0;
  for (long y = printed.top; y < printed.bottom; y += 7)
    for (long x = printed.left; x < printed.right; x += 7) {
      const UInt32 want = BitmapPixel(bitmap, UInt32(x * 400 / (printed.right - printed.left)),
                                      UInt32(std::min<long>(299, (y - printed.top) * 300 / printedHeight)));
      const UInt32 got = At(page, int(x + margin), int(y + margin));
      int worst = 0;
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
      far += worst > 24;
      ++checked;
    }
  EXPECT_LT(far * 100, checked * 2) << far << " of " << checked;
  // Upright and in the scene's own colours, which the job's bitmap may share a fault with: the
  // sky along the picture's top edge and the lit ground the camera looks down on along its
  // bottom edge, each the colour the scene gives it (the sky's red and blue differ by half their
  // range, so that no two of its channels can trade places unseen).
  const struct {
    const char* what;
    TD3Pref colour;
    long y;
  } regions[] = {{"sky", kD3PrefSkyColor, printed.top + 2}, {"ground", kD3PrefLitGroundColor, printed.bottom - 4}};
  for (const auto& r : regions) {
    TQ3ColorRGB colour{};
    scene->GetPref(kD3PrefTypeColor, r.colour, &colour);
    const UInt32 got = At(page, int(width / 2 + margin), int(r.y + margin));
    const float want[3] = {colour.r, colour.g, colour.b};
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_NEAR(int((got >> (16 - 8 * channel)) & 0xFF), int(std::lround(want[channel] * 255.0f)), 6)
          << r.what << " channel " << channel << " of " << std::hex << got;
  }
  EXPECT_EQ(At(page, int(width / 2 + margin), int(printed.top / 2 + margin)), 0xFFFFFFu);
}

// The pixel types of the table give their depths; a printer that cannot stretch gets an empty
// page; without a bitmap nothing is printed.
TEST_F(ScenePrintTest, PixelTypesAndAPrinterThatCannotStretch) {
  ScenePrintJob job(window);
  const struct {
    TQ3PixelType type;
    UInt16 bits;
    UInt32 compression;
  } cases[] = {{kQ3PixelTypeRGB32, 32, vlimage::DeviceBitmap::kRGB},     {kQ3PixelTypeARGB32, 32, vlimage::DeviceBitmap::kRGB},
               {kQ3PixelTypeRGB16, 16, vlimage::DeviceBitmap::kRGB},     {kQ3PixelTypeARGB16, 16, vlimage::DeviceBitmap::kRGB},
               {kQ3PixelTypeRGB16_565, 16, vlimage::DeviceBitmap::kBitFields}, {kQ3PixelTypeRGB24, 24, vlimage::DeviceBitmap::kRGB},
               {TQ3PixelType(9), 16, vlimage::DeviceBitmap::kRGB}};
  for (const auto& c : cases) {
    job.SetPixelType(c.type);
    ASSERT_NE(job.CreateDrawContext(window).DrawContext(), nullptr) << c.type;
    EXPECT_EQ(job.Bitmap()->bitsPerPixel, c.bits) << c.type;
    EXPECT_EQ(job.Bitmap()->compression, c.compression) << c.type;
    EXPECT_EQ(job.Bitmap()->RowBytes(), (c.bits / 8 * 400 + 3) / 4 * 4);
    scene->RenderWithDrawContext(job.DrawContext());
  }
  job.SetRasterCapsForTesting(0);
  ASSERT_EQ(job.PrintPage(), noErr);
  job.Dispose();
  EXPECT_EQ(job.Bitmap(), nullptr);
  EXPECT_EQ(job.DrawContext(), nullptr);
  EXPECT_EQ(job.PrintPage(), paramErr);
  if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  vlui::Picture page;
  ASSERT_TRUE(PrintedPage(&page));
  for (int y = 0; y < page.height; y += 5)
    for (int x = 0; x < page.width; x += 5) ASSERT_EQ(At(page, x, y), 0xFFFFFFu) << x << "," << y;
}

// A cancelled print dialog prints nothing and leaves no bitmap.
TEST_F(ScenePrintTest, ACancelledPrintDialogLeavesNoPage) {
  vlres::InstallApplicationResources();
  vltest::AlertAnswers answers;
  answers.answers = {2};
  EXPECT_EQ(ScenePrintJob::PrintScene(*scene, window), iPrAbort);
  EXPECT_FALSE(std::filesystem::exists(temp.Path("page.pdf")));
  EXPECT_EQ(vltest::AlertAnswers::Ids("dialog"), (std::vector<int>{kPrintJobDialog}));
}

}  // namespace
}  // namespace modeltest
