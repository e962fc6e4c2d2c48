// The view's background image, chosen in the get-file dialog as a user chooses it (the script
// answers the dialog): where it goes in perspective and parallel views, that its pixels are the
// file's, and that files it cannot read, a cancelled dialog and switching it off do what they
// should. Pictures are made by independent tools (GraphicsMagick, netpbm's ppmtopict); the test
// skips itself without them.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "CurrentWorld.h"
#include "ImageFileReader.h"
#include "ImageModule.h"
#include "PaneScriptSupport.h"
#include "PictureTools.h"
#include "QuickDraw.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "pane/VLViewPane.h"

namespace {

std::vector<std::string> gLog;
vltest::RgbPicture gSmall;  // the 200 by 100 picture the small files hold
vltest::RgbPicture gJpeg;   // the JPEG of it as GraphicsMagick decodes it

std::string RectText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// How many pixels of the picture, played at its own size, differ from the expected ones.
long DifferingPixels(PicHandle picture, const vltest::RgbPicture& expected) {
  const Rect frame = PortPictureFrame(picture);
  const Rect bounds{0, 0, SInt16(frame.bottom - frame.top), SInt16(frame.right - frame.left)};
  if (bounds.right != SInt16(expected.width) || bounds.bottom != SInt16(expected.height)) return -1;
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  GWorldPtr world = nullptr;
  if (PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return -1;
  PortSetPort(world);
  PortDrawPicture(picture, &bounds);
  const PixMap* map = *PortOffscreenPixMap(world);
  long differing = 0;
  for (unsigned y = 0; y < expected.height; ++y) {
    const auto* row = reinterpret_cast<const UInt32*>(map->baseAddr + std::size_t(y) * std::size_t(map->rowBytes));
    for (unsigned x = 0; x < expected.width; ++x) {
      const unsigned char* rgb = &expected.rgb[(std::size_t(y) * expected.width + x) * 3];
      const UInt32 want = (UInt32(rgb[0]) << 16) | (UInt32(rgb[1]) << 8) | UInt32(rgb[2]);
      if ((row[x] & 0xFFFFFF) != want) ++differing;
    }
  }
  PortSetPort(saved);
  PortFreeOffscreen(world);
  return differing;
}

// "most" when at least 80% of the rectangle's pixels are the small picture's, else the share.
std::string WindowMatch(VLViewPane* pane) {
  if (!pane->offscreen || !pane->offscreen->GetWorld()) return "none";
  pane->PlaceBackgroundImageInPane();
  const Rect r = pane->BackgroundImageRect();
  if (r.right - r.left != SInt16(gSmall.width) || r.bottom - r.top != SInt16(gSmall.height))
    return "placed " + RectText(r);
  const PixMap& map = pane->offscreen->GetWorld()->portPixMap;
  long same = 0;
  for (unsigned y = 0; y < gSmall.height; ++y)
    for (unsigned x = 0; x < gSmall.width; ++x) {
      const long row = long(r.top) + long(y) - map.bounds.top;
      const long column = long(r.left) + long(x) - map.bounds.left;
      if (row < 0 || column < 0 || row >= map.bounds.bottom - map.bounds.top ||
          column >= map.bounds.right - map.bounds.left)
        continue;
      const UInt32 got = reinterpret_cast<const UInt32*>(map.baseAddr + row * long(map.rowBytes))[column] & 0xFFFFFF;
      const unsigned char* rgb = &gSmall.rgb[(std::size_t(y) * gSmall.width + x) * 3];
      if (got == ((UInt32(rgb[0]) << 16) | (UInt32(rgb[1]) << 8) | UInt32(rgb[2]))) ++same;
    }
  const long share = same * 100 / long(gSmall.width * gSmall.height);
  return share >= 80 ? "most" : std::to_string(share) + "%";
}

// The image library's own allocator (it allocates with malloc, not operator new): failing every
// allocation, or the plain one.
void PlainFree(void* memory) { std::free(memory); }
void* PlainMalloc(size_t size) { return std::malloc(size); }
void* PlainRealloc(void* memory, size_t size) { return std::realloc(memory, size); }
void* NoMalloc(size_t) { return nullptr; }
void* NoRealloc(void*, size_t) { return nullptr; }
void FailImageLibraryAllocations(bool fail) {
  if (fail)
    MagickLib::MagickAllocFunctions(PlainFree, NoMalloc, NoRealloc);
  else
    MagickLib::MagickAllocFunctions(PlainFree, PlainMalloc, PlainRealloc);
}

class BackgroundDocument : public VLDocument {
 public:
  void DoCommand(long command) override {
    VLViewPane* pane = GetViews() ? GetViews()->GetViewPane() : nullptr;
    switch (command) {
      case 97001:  // the pane asked for a picture while it shows one (the menu offers only
                   // discarding then)
        pane->ShowBackgroundImage(true);
        pane->Refresh();
        return;
      case 97100:
        Note(pane);
        return;
      case 97101:  // whether the background's pixels are the small picture's
        if (pane->BackgroundPicture())
          gLog.push_back("differing pixels " + std::to_string(DifferingPixels(pane->BackgroundPicture(), gSmall)));
        return;
      case 97103:  // the JPEG's pixels against the independent decoder's
        if (pane->BackgroundPicture())
          gLog.push_back("jpeg differing pixels " + std::to_string(DifferingPixels(pane->BackgroundPicture(), gJpeg)));
        return;
      case 97104: {  // printed on a 2,400 by 1,800 page: placed for the page
        const Rect page{0, 0, 1800, 2400};
        CurrentWorld world(page.right, page.bottom);
        gPrintingView = 1;
        pane->DrawForPrinting(&page);
        gPrintingView = 0;
        gLog.push_back("page at " + RectText(pane->BackgroundImageRect()));
        return;
      }
      case 97105: {  // a picture of the view at scale 2: placed for twice the pane
        PicHandle picture = nullptr;
        pane->DrawPicture(&picture, false, 2.0f);
        if (!picture) return;
        const Rect frame = PortPictureFrame(picture);
        PortKillPicture(picture);
        gLog.push_back("picture " + RectText(frame) + " at " + RectText(pane->BackgroundImageRect()));
        return;
      }
      case 97106:  // every allocation of the image library fails from now on
        FailImageLibraryAllocations(true);
        return;
      case 97107:  // and succeeds again
        FailImageLibraryAllocations(false);
        return;
      case 97102:  // how much of the background's rectangle in the pane's drawing is the small
                   // picture (the grid and the horizon draw over the rest)
        gLog.push_back("window " + WindowMatch(pane));
        return;
      default:
        VLDocument::DoCommand(command);
    }
  }

 private:
  // The background's frame and where it goes in a 400 by 300 drawing; in a parallel view, also
  // the model units it covers and whether it is centred on where the origin shows.
  void Note(VLViewPane* pane) {
    PicHandle picture = pane->BackgroundPicture();
    if (!picture) {
      gLog.push_back("none");
      return;
    }
    const Rect frame = PortPictureFrame(picture);
    pane->PlaceBackgroundImage(400, 300);
    const Rect r = pane->BackgroundImageRect();
    std::string text = std::to_string(frame.right - frame.left) + "x" + std::to_string(frame.bottom - frame.top) +
                       " at " + RectText(r);
    VLViewTransform* view = pane->viewTransform;
    if (!view->perspective) {
      const double k = 400.0 / ((view->umax - view->umin) * (view->x1 - view->x0));
      const Vector3d origin{0, 0, 0};
      Vector3d at;
      view->ProjectPoint(&origin, &at);
      char units[96];
      std::snprintf(
          units, sizeof units, " units %.0f x %.0f centred %s", (r.right - r.left) / k, (r.bottom - r.top) / k,
          std::fabs((r.left + r.right) / 2.0 - at.x) <= 1.0 && std::fabs((r.top + r.bottom) / 2.0 - at.y) <= 1.0
              ? "yes"
              : "no");
      text += units;
    }
    gLog.push_back(text);
  }
};

VLAbstractDocument* MakeBackgroundDocument() { return new (std::nothrow) BackgroundDocument; }

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class BackgroundImageScripts : public PaneScriptFixture {
 protected:
  BackgroundImageScripts() : PaneScriptFixture(MakeBackgroundDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gLog.clear();
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(temp.Root());
  }
  void TearDown() override {
    std::filesystem::current_path(previousFolder_);
    PaneScriptFixture::TearDown();
  }
  std::filesystem::path previousFolder_;
};

}  // namespace

TEST_F(BackgroundImageScripts, ChosenPicturesArePlacedDrawnReplacedAndDropped) {
  if (!vltest::HaveTool("gm") || !vltest::HaveTool("ppmtopict")) GTEST_SKIP() << "gm or ppmtopict is missing";
  gSmall = vltest::BlockPicture(200, 100);
  ASSERT_TRUE(vltest::WritePpm(temp.Path("small.ppm"), gSmall));
  ASSERT_TRUE(vltest::WritePpm(temp.Path("wide.ppm"), vltest::BlockPicture(800, 300)));
  for (const char* format : {"png", "bmp", "gif", "pcx", "tif"})
    ASSERT_TRUE(vltest::GmConvert(temp.Path("small.ppm"), "", temp.Path(std::string("small.") + format))) << format;
  ASSERT_TRUE(vltest::GmConvert(temp.Path("wide.ppm"), "", temp.Path("wide.png")));
  ASSERT_TRUE(vltest::GmConvert(temp.Path("small.ppm"), "-quality 75", temp.Path("small.jpg")));
  ASSERT_TRUE(vltest::GmConvert(temp.Path("small.jpg"), "", temp.Path("small-jpeg.ppm")));
  ASSERT_TRUE(vltest::ReadPpm(temp.Path("small-jpeg.ppm"), &gJpeg));
  // Wider than the 2,400 by 1,800 page: the page's placement shrinks it.
  ASSERT_TRUE(vltest::WritePpm(temp.Path("long.ppm"), vltest::BlockPicture(4800, 300)));
  ASSERT_TRUE(vltest::GmConvert(temp.Path("long.ppm"), "", temp.Path("long.png")));
  ASSERT_TRUE(vltest::PpmToPict(temp.Path("small.ppm"), temp.Path("small.pict")));
  // Files it cannot read: a PNG of other bytes, a PICT that ends inside its frame, and one whose
  // frame has no width.
  WriteBytes(temp.Path("damaged.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3});
  std::vector<unsigned char> pict(512 + 6, 0);
  WriteBytes(temp.Path("short.pict"), pict);
  pict.assign(512 + 64, 0);
  const unsigned char head[] = {0, 64, 0, 0, 0, 0, 0, 100, 0, 0};  // size, frame 0,0 to 100,0
  std::copy(std::begin(head), std::end(head), pict.begin() + 512);
  WriteBytes(temp.Path("flat.pict"), pict);

  // The INI file's image settings reach the image library's reading calls: the last picture read
  // is a PNG, read at 8 bits with dithering in the library's mode 1. (A JPEG scale would shrink
  // the JPEG compared below; the bridge's tests check the scale.)
  std::filesystem::create_directories(configHome + "/velmora");
  std::ofstream(configHome + "/velmora/vl.ini")
      << "[IMAGE]\nResolution=RES8BIT\nTIFFCompression=LZW\nGIFCompression=FALSE\nJPEGScale=NORMAL\nQuality=80\n"
         "Smooth=10\nDither=TRUE\nPGNInterlace=TRUE\nImageSize=640,480\n";

  EXPECT_EQ(Run("background_image.vls"), 0);
  EXPECT_EQ(vlimage::LastImageCall().name, "rdpngfiledib");
  EXPECT_EQ(vlimage::LastImageCall().arguments, (std::vector<long>{8, 1, 0, 0, 1}));
  const std::string small = "200x100 at 100,100,300,200";
  const std::vector<std::string> expected{
      "none",
      // Perspective: shrunk by half to fit 400 by 300; the small one kept and centred.
      "800x300 at 0,75,400,225",
      small,
      "differing pixels 0",
      "window most",
      // Cancelled; a damaged PNG, a short PICT, a PICT without width: the small one stays.
      small,
      small,
      small,
      small,
      // The other formats and the PICT: each the same pixels.
      "differing pixels 0",
      "differing pixels 0",
      "differing pixels 0",
      "differing pixels 0",
      "differing pixels 0",
      // The JPEG as the independent decoder decodes it.
      "jpeg differing pixels 0",
      // Printed on a 2,400 by 1,800 page: shrunk to half and centred on the page; in a picture at
      // scale 2 of the 670 by 533 pane, placed for 1,340 by 1,066 (shrunk to 1,340 by 84).
      "page at 0,825,2400,975",
      "picture 0,0,1340,1066 at 0,491,1340,575",
      // Plan: 10 by 5 model units (to the pixel) centred on where the origin shows.
      "200x100 at 315,256,355,277 units 10 x 5 centred yes",
      // Switched off.
      "none",
  };
  EXPECT_EQ(gLog, expected);
}

// The image library runs out of memory while it reads the chosen picture: the alert says so in
// words, no background is shown, and the program goes on to load the picture once memory is back.
TEST_F(BackgroundImageScripts, ALibraryOutOfMemoryIsRefusedInWordsAndTheProgramGoesOn) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  gSmall = vltest::BlockPicture(200, 100);
  ASSERT_TRUE(vltest::WritePpm(temp.Path("small.ppm"), gSmall));
  ASSERT_TRUE(vltest::GmConvert(temp.Path("small.ppm"), "", temp.Path("small.png")));
  vlalert::ClearLog();
  EXPECT_EQ(Run("background_image_memory.vls"), 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"none", "200x100 at 100,100,300,200"}));
  std::string told;
  for (const vlalert::Record& record : vlalert::Log())
    if (record.id == 4020)
      for (const std::string& text : record.texts) told += text;
  EXPECT_NE(told.find("small.png\xE2\x80\x9D: The image library ran out of memory."), std::string::npos) << told;
}
