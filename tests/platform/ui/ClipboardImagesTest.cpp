// The scrap's data other than text and the system clipboard's items: what an export's blocks
// put there, what an item another program put there gives the import, and the scrap's exchange
// with a host through the conversions the program installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClipboardImages.h"
#include "CurrentWorld.h"
#include "Memory.h"
#include "PackedBitmap.h"
#include "QuickDraw.h"
#include "Refusal.h"
#include "Scrap.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Three pixels wide, two high: red, green, blue over white, black, grey.
vlui::Picture SixColours() { return vlui::Picture{3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080}}; }

// The clipboard of another program: text, or items of types.
class FakeHost : public vlui::ClipboardHost {
 public:
  bool holdsText = false;
  std::string text;
  std::vector<vlui::ClipboardItem> items;
  UInt32 count = 0;
  int contentsSet = 0;
  bool GetText(std::string* utf8) override {
    if (holdsText) *utf8 = text;
    return holdsText;
  }
  void SetText(const std::string& utf8) override { SetContents(&utf8, {}); }
  UInt32 ChangeCount() override { return count; }
  std::vector<std::string> DataTypes() override { return vlui::TypesOf(items); }
  bool GetData(const std::string& type, Bytes* bytes) override {
    const vlui::ClipboardItem* item = vlui::ItemOfType(items, type);
    if (item) *bytes = item->bytes;
    return item != nullptr;
  }
  void SetContents(const std::string* utf8, const std::vector<vlui::ClipboardItem>& given) override {
    holdsText = utf8 != nullptr;
    text = utf8 ? *utf8 : std::string();
    items = given;
    ++contentsSet;
  }
  // Another program copies.
  void Copied(std::vector<vlui::ClipboardItem> given, const char* utf8 = nullptr) {
    items = std::move(given);
    holdsText = utf8 != nullptr;
    text = utf8 ? utf8 : "";
    ++count;
  }
};

// Conversions standing in for the program's: 'PICT' goes out as a packed bitmap of six colours
// and under the registered name "Test-PICT" as its bytes; a block comes in as its format's
// number followed by its bytes (a bitmap as its width and height).
std::vector<UInt32> gImported;

bool ExportTest(OSType type, const unsigned char* data, std::size_t size, std::vector<ClipboardBlock>* out) {
  if (type != FourCC("PICT")) return false;
  out->push_back({CF_DIB, packedbitmap::PackedOf(SixColours())});
  out->push_back({PortRegisterClipboardFormat("Test-PICT"), Bytes(data, data + size)});
  return true;
}

bool ImportTest(UInt32 format, const Bytes* bytes, const ClipboardBitmap* bitmap, OSType wanted, Bytes* scrap,
                long* result) {
  gImported.push_back(format);
  if (wanted != FourCC("PICT")) {
    *result = noTypeErr;
    return false;
  }
  std::string made = std::to_string(format) + ":";
  if (bitmap) made += std::to_string(bitmap->width) + "x" + std::to_string(bitmap->height);
  if (bytes) made += std::string(bytes->begin(), bytes->end());
  scrap->assign(made.begin(), made.end());
  *result = long(scrap->size());
  return true;
}

class ScrapExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gImported.clear();
    PortZeroScrap();
    previous = vlui::SetClipboardConversions({ExportTest, ImportTest});
    vlui::SetClipboardHost(&host);
  }
  void TearDown() override {
    vlui::SetClipboardHost(nullptr);
    vlui::SetClipboardConversions(previous);
    PortZeroScrap();
  }
  std::string Scrap(ResType type) {
    Handle h = PortAllocHandle(0);
    SInt32 offset = 0;
    const SInt32 length = PortGetScrap(h, type, &offset);
    std::string out = length >= 0 ? std::string(*h, std::size_t(length)) : "none";
    PortFreeHandle(h);
    return out;
  }
  FakeHost host;
  vlui::ClipboardConversions previous;
};

TEST(ClipboardItems, APackedBitmapGoesOutAsPngAndBmpARegisteredFormatUnderItsName) {
  const UInt32 registered = PortRegisterClipboardFormat("Items-Test");
  EXPECT_EQ(PortRegisterClipboardFormat("Items-Test"), registered);
  EXPECT_GE(registered, kFirstRegisteredFormat);
  EXPECT_EQ(PortClipboardFormatName(registered), "Items-Test");
  EXPECT_EQ(PortFindClipboardFormat("Never-Registered"), 0u);
  const Bytes packed = packedbitmap::PackedOf(SixColours());
  const std::vector<vlui::ClipboardItem> items =
      vlui::ClipboardItemsOf({{CF_TEXT, Bytes{'a', 0}}, {registered, Bytes{1, 2, 3}}, {CF_DIB, packed}});
  ASSERT_EQ(vlui::TypesOf(items), (std::vector<std::string>{"image/png", "image/bmp", "Items-Test"}));
  EXPECT_EQ(items[2].bytes, (Bytes{1, 2, 3}));
  for (const auto& item : {items[0], items[1]}) {
    vlui::Picture shown;
    ASSERT_TRUE(vlui::ClipboardImagePicture(item, &shown)) << item.type;
    EXPECT_EQ(shown.width, 3);
    EXPECT_EQ(shown.pixels, SixColours().pixels) << item.type;
  }
  // The BMP file: "BM", its size, the pixels behind the 14-byte file header and the info header.
  const Bytes& bmp = items[1].bytes;
  ASSERT_EQ(bmp.size(), 14 + packed.size());
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[2] | bmp[3] << 8, int(bmp.size()));
  EXPECT_EQ(bmp[10], 54);
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), bmp.begin() + 14));

  // A bitmap whose pixels cannot be read (1 bit a pixel) goes as BMP alone.
  Bytes mono = packed;
  mono[14] = 1;
  mono[20] = mono[21] = mono[22] = mono[23] = 0;  // no image size: rows of 32-bit units
  mono.resize(40 + 8 + 2 * 4);
  EXPECT_EQ(vlui::TypesOf(vlui::ClipboardItemsOf({{CF_DIB, mono}})), std::vector<std::string>{"image/bmp"});
}

TEST(ClipboardItems, ItemsGiveTheImportBitmapsPackedBitmapsAndRegisteredBlocks) {
  std::vector<vlui::ClipboardItem> items = vlui::ClipboardItemsOf({{CF_DIB, packedbitmap::PackedOf(SixColours())}});
  ASSERT_EQ(items.size(), 2u);
  vlui::ImportBlock block;
  ASSERT_TRUE(vlui::ImportBlockOf(items[0], &block));
  EXPECT_EQ(block.format, UInt32(CF_DIB));
  EXPECT_EQ(block.bytes, packedbitmap::PackedOf(SixColours()));
  // Rows of a device-independent bitmap behind its header: bottom first, blue, green, red,
  // 4-byte multiples.
  ASSERT_EQ(block.bytes.size(), 40u + 2 * 12);
  EXPECT_EQ(Bytes(block.bytes.begin() + 40, block.bytes.begin() + 49), (Bytes{255, 255, 255, 0, 0, 0, 128, 128, 128}));
  EXPECT_EQ(Bytes(block.bytes.begin() + 52, block.bytes.begin() + 61), (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0}));
  ASSERT_TRUE(vlui::ImportBlockOf(items[1], &block));
  EXPECT_EQ(block.format, UInt32(CF_DIB));
  EXPECT_EQ(block.bytes, packedbitmap::PackedOf(SixColours()));
  const UInt32 registered = PortRegisterClipboardFormat("Import-Test");
  ASSERT_TRUE(vlui::ImportBlockOf({"Import-Test", Bytes{9}}, &block));
  EXPECT_EQ(block.format, registered);
  EXPECT_EQ(block.bytes, Bytes{9});

  // Best first; types it takes nothing of refused with a reason.
  EXPECT_LT(vlui::ImportRank("Import-Test"), vlui::ImportRank("image/png"));
  EXPECT_LT(vlui::ImportRank("image/png"), vlui::ImportRank("image/bmp"));
  EXPECT_EQ(vlui::ImportRank("image/x-MS-bmp"), vlui::ImportRank("image/bmp"));
  EXPECT_EQ(vlui::ImportRank("text/html"), -1);
  // A picture wider than any the reader takes, made by the writer.
  Bytes wide;
  ASSERT_TRUE(vlui::PngBytesOf(vlui::Picture{8193, 1, std::vector<UInt32>(8193, 0xFFFFFF)}, &wide));
  std::string error;
  vlui::Picture none;
  EXPECT_FALSE(vlui::ReadPngBytes(wide, &none, &error));
  EXPECT_EQ(error, "a PNG picture: larger than 8192 by 8192 pixels (8193 by 1)");
  const struct {
    vlui::ClipboardItem item;
    const char* reason;
  } refused[] = {{{"image/png", Bytes{0x89, 'P', 'N', 'G'}}, "a PNG picture cannot be read"},
                 {{"image/png", wide}, "a PNG picture is wider or higher than 8192 pixels"},
                 {{"image/bmp", Bytes{'X', 'Y', 0, 0}}, "a BMP picture does not begin with its file header"},
                 {{"image/jpeg", Bytes{1}}, "the clipboard's data is of a type the program does not take"}};
  for (const auto& r : refused) {
    vlcore::ClearRefusal();
    EXPECT_FALSE(vlui::ImportBlockOf(r.item, &block)) << r.item.type;
    EXPECT_STREQ(vlcore::LastRefusal(), r.reason);
  }
}

TEST(ClipboardItems, AScrapPictureShowsItsBitmapOrItsDrawing) {
  // A picture made of a bitmap: the 10-byte header, then the packed bitmap.
  Bytes made(10, 0);
  const Bytes packed = packedbitmap::PackedOf(SixColours());
  made.insert(made.end(), packed.begin(), packed.end());
  vlui::Picture shown;
  ASSERT_TRUE(vlui::PictureOfScrapPicture(made, &shown));
  EXPECT_EQ(shown.pixels, SixColours().pixels);

  // A QuickDraw picture: a black rectangle in a frame of 4 by 3.
  const Bytes recorded = PaintedRectPicture(Rect{0, 0, 3, 4}, Rect{1, 1, 2, 3});
  ASSERT_FALSE(recorded.empty());
  ASSERT_TRUE(vlui::PictureOfScrapPicture(recorded, &shown));
  const UInt32 w = 0xFFFFFF, b = 0;
  EXPECT_EQ(shown.pixels, (std::vector<UInt32>{w, w, w, w, w, b, b, w, w, w, w, w}));
  EXPECT_FALSE(vlui::PictureOfScrapPicture(Bytes{1, 2, 3}, &shown));
}

TEST_F(ScrapExchangeTest, APictureGoesOutBesideTheTextAndIsNotTakenBackAsAChange) {
  PortPutScrap(2, FourCC("TEXT"), "hi");
  EXPECT_EQ(host.contentsSet, 1);
  EXPECT_TRUE(host.items.empty());
  PortPutScrap(4, FourCC("PICT"), "pict");
  EXPECT_EQ(host.contentsSet, 2);
  EXPECT_EQ(host.text, "hi");
  EXPECT_EQ(vlui::TypesOf(host.items), (std::vector<std::string>{"image/png", "image/bmp", "Test-PICT"}));
  EXPECT_EQ(host.items[2].bytes, (Bytes{'p', 'i', 'c', 't'}));
  // A type the conversions do not export leaves the system clipboard as it is.
  PortPutScrap(1, FourCC("styl"), "s");
  EXPECT_EQ(host.contentsSet, 2);
  // The program's own data is what the scrap holds: nothing is imported.
  const SInt16 count = PortScrapCount();
  EXPECT_EQ(Scrap(FourCC("PICT")), "pict");
  EXPECT_EQ(PortScrapCount(), count);
  EXPECT_TRUE(gImported.empty());
}

TEST_F(ScrapExchangeTest, AnotherProgramsPictureComesInWhenAskedForTheBestFirst) {
  PortPutScrap(4, FourCC("PICT"), "mine");
  const SInt16 before = PortScrapCount();
  const UInt32 registered = PortRegisterClipboardFormat("Test-PICT");
  // The BMP shows another picture than the PNG, a single pixel.
  const Bytes six = packedbitmap::PackedOf(SixColours());
  std::vector<vlui::ClipboardItem> offered = vlui::ClipboardItemsOf({{CF_DIB, six}});
  offered[1] = vlui::ClipboardItemsOf({{CF_DIB, packedbitmap::PackedOf(vlui::Picture{1, 1, {0}})}})[1];
  offered.push_back({"text/html", Bytes{'<'}});
  host.Copied(offered, "caption");
  EXPECT_NE(PortScrapCount(), before);
  // The text at once; the picture once asked for, from the PNG (its pixels as a packed bitmap)
  // before the BMP.
  EXPECT_EQ(Scrap(FourCC("TEXT")), "caption");
  EXPECT_TRUE(gImported.empty());
  const std::string fromPng = "8:" + std::string(six.begin(), six.end());
  EXPECT_EQ(Scrap(FourCC("PICT")), fromPng);
  EXPECT_EQ(gImported, std::vector<UInt32>{CF_DIB});
  EXPECT_EQ(Scrap(FourCC("PICT")), fromPng);
  EXPECT_EQ(gImported.size(), 1u);
  // Another type the conversion makes nothing of is asked once.
  EXPECT_EQ(Scrap(FourCC("snd ")), "none");
  EXPECT_EQ(Scrap(FourCC("snd ")), "none");
  EXPECT_EQ(gImported.size(), 3u);

  // A registered format comes before the images; a damaged PNG passes to the next item.
  const Bytes bmpFile{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  host.Copied({{"image/png", Bytes{1, 2}}, {"image/bmp", bmpFile}, {"Test-PICT", Bytes{'q'}}});
  gImported.clear();
  EXPECT_EQ(Scrap(FourCC("PICT")), std::to_string(registered) + ":q");
  EXPECT_EQ(gImported, std::vector<UInt32>{registered});
  host.Copied({{"image/png", Bytes{1, 2}}, {"image/bmp", bmpFile}});
  gImported.clear();
  EXPECT_EQ(Scrap(FourCC("PICT")), "8:\x07");
  EXPECT_EQ(gImported, std::vector<UInt32>{CF_DIB});
  EXPECT_EQ(Scrap(FourCC("TEXT")), "none");

  // A clipboard of text alone that is the scrap's own text changes nothing.
  PortZeroScrap();
  PortPutScrap(3, FourCC("TEXT"), "abc");
  const SInt16 own = PortScrapCount();
  host.Copied({}, "abc");
  EXPECT_EQ(PortScrapCount(), own);
}

}  // namespace
