// Texture pictures: loaded once per material through the image layer or as PICT files, their
// pixels handed to the pixmap, failures counted and told once, and damaged or foreign pictures
// refused without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "AppResources.h"
#include "CurrentWorld.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "D3TTextureFile.h"
#include "DETException.h"
#include "FileOps.h"
#include "Memory.h"
#include "PictureTools.h"
#include "Q3Core.h"
#include "Q3Renderer.h"
#include "Q3Scene.h"
#include "Q3Storage.h"
#include "QuickDraw.h"
#include "Refusal.h"
#include "TempFolder.h"

namespace {

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty string rather than an error.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a texture shader hands to the renderer: its pixmap and the pixmap's bytes.
struct Pixels {
  // Zeroed at the start, so a null image tells that nothing was fetched. Once PixelsOf has
  // returned, the image reference has been given up: read only the sizes and formats here, and
  // take the pixels from the copied bytes.
  TQ3StoragePixmap pixmap{};
  std::vector<UInt8> bytes;

  // Rows begin at multiples of rowBytes, not of the width, and x and y are not checked against the
  // picture. The copy avoids an unaligned read and takes the value in the host's byte order, so on
  // a little-endian host the bytes 00 00 FF FF read as 0xFFFF0000, opaque red.
  UInt32 Pixel32(unsigned x, unsigned y) const {
    UInt32 value = 0;
    std::memcpy(&value, bytes.data() + std::size_t(y) * pixmap.rowBytes + 4 * x, 4);
    return value;
  }
  // Joins the two bytes low one first, whatever the host's order: the bytes 00 7C give 0x7C00,
  // which is full red.
  UInt16 Pixel16(unsigned x, unsigned y) const {
    return UInt16(bytes[std::size_t(y) * pixmap.rowBytes + 2 * x] | bytes[std::size_t(y) * pixmap.rowBytes + 2 * x + 1] << 8);
  }
  // The pixels as 8-bit red, green, blue; at 16 bits each channel's five bits in the top of its
  // byte.
  std::vector<UInt8> Rgb() const {
    std::vector<UInt8> rgb;
    // Walks the width and not the row's length, so padding bytes at the end of a row do not reach
    // the result.
    for (unsigned y = 0; y < pixmap.height; ++y)
      for (unsigned x = 0; x < pixmap.width; ++x) {
        if (pixmap.pixelSize == 32) {
          const UInt32 p = Pixel32(x, y);
          rgb.insert(rgb.end(), {UInt8(p >> 16), UInt8(p >> 8), UInt8(p)});
        } else {
          // Any depth other than 32 is taken as five bits a channel, with the top bit ignored. For
          // 0x7C00 red is 31, shifted up to 248, while green and blue are 0.
          const UInt16 p = Pixel16(x, y);
          rgb.insert(rgb.end(), {UInt8((p >> 10 & 31) << 3), UInt8((p >> 5 & 31) << 3), UInt8((p & 31) << 3)});
        }
      }
    return rgb;
  }
};

// Copies the pixels out of the shader's texture and gives back both references it was handed, the
// texture's and the image's, so that a test's reference counts stay as they were. A step that
// fails is recorded as a test failure and leaves the bytes empty; it does not end the calling
// test.
Pixels PixelsOf(TQ3ShaderObject shader) {
  Pixels out;
  TQ3TextureObject texture = nullptr;
  EXPECT_EQ(Q3TextureShader_GetTexture(shader, &texture), kQ3Success);
  if (!texture) return out;
  EXPECT_EQ(Q3PixmapTexture_GetPixmap(texture, &out.pixmap), kQ3Success);
  unsigned char* buffer = nullptr;
  TQ3Uns32 valid = 0, size = 0;
  // The buffer belongs to the storage object, so its bytes must be copied before the image is
  // disposed of below.
  if (out.pixmap.image && Q3MemoryStorage_GetBuffer(out.pixmap.image, &buffer, &valid, &size) == kQ3Success)
    out.bytes.assign(buffer, buffer + valid);
  if (out.pixmap.image) Q3Object_Dispose(out.pixmap.image);
  Q3Object_Dispose(texture);
  return out;
}

// 8-bit channels quantised to five bits, as a 16-bit pixel keeps them.
std::vector<UInt8> Quantised(std::vector<UInt8> rgb) {
  // Clearing the low three bits gives the same value that Rgb makes from a five-bit channel: 255
  // becomes 248, which is 31 shifted up by three.
  for (UInt8& c : rgb) c = UInt8(c & 0xF8);
  return rgb;
}

// Each test starts Quesa afresh with an empty temporary folder as its config home and its own
// material list. The helpers write pictures into that list's textures folder and add materials
// that name them, and the tests then ask those materials for shaders.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlres::InstallApplicationResources();
    // The config home is moved before the list opens its preferences file and before the textures
    // folder is asked for, so that both calls find the temporary folder in place.
    folder_.UseAsConfigHome();
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    // This is a global hook, so it outlives the test unless TearDown sets it back to null.
    gQuickDraw3DCheck = []() -> Boolean { return true; };
    list_ = std::make_unique<D3TMaterialList>();
    list_->OpenPrefFile();
    textures_ = D3TMaterialList::TexturesFolderPath();
    // The helpers write straight into this folder and do not create it, so a test cannot go on
    // without it.
    ASSERT_TRUE(std::filesystem::is_directory(textures_));
  }
  void TearDown() override {
    // Materials keep the shaders they have loaded, so the list has to go while the 3D library is
    // still running; Q3Exit comes last.
    list_.reset();
    gQuickDraw3DCheck = nullptr;
    Q3Exit();
  }

  // A material of the list naming a picture file (the kind constructor names it after itself).
  D3TMaterial* AddMaterial(const std::string& name, UInt32 kind = D3TMaterial::kTiledTexture) {
    // A fresh id for every call lets several materials name the same picture. The list holds the
    // material from here on: the pointer returned is borrowed, must not be deleted by the test,
    // and is of no use after the list is reset.
    const SInt32 id = list_->NewMaterialId();
    list_->AddMaterial(id, new D3TMaterial(list_.get(), kind, Str255(name)));
    D3TMaterial* material = nullptr;
    list_->GetMaterial(id, &material);
    return material;
  }
  std::string Texture(const std::string& leaf) const { return textures_ + "/" + leaf; }

  // The block picture as a file of the "Textures" folder, converted by GraphicsMagick.
  bool MakePicture(const std::string& leaf, const std::string& options, unsigned width = 64, unsigned height = 32) {
    // The intermediate file is overwritten at each call and lies outside the textures folder under
    // its own name, so it cannot be taken for a texture. A step that fails stops the chain and the
    // answer is false.
    const std::string ppm = folder_.Path("source.ppm");
    return vltest::WritePpm(ppm, vltest::BlockPicture(width, height)) && vltest::GmConvert(ppm, options, Texture(leaf));
  }
  bool MakePict(const std::string& leaf) {
    const std::string ppm = folder_.Path("source.ppm");
    return vltest::WritePpm(ppm, vltest::BlockPicture(64, 32)) && vltest::PpmToPict(ppm, Texture(leaf));
  }
  // A PICT recorded here: a frame of 30 by 20 pixels of which only a red square is painted.
  void MakePartlyPaintedPict(const std::string& leaf) {
    // The world gives the drawing calls below a port of the picture's size to work in.
    CurrentWorld world(30, 20);
    // A Rect lists top, left, bottom, right, so this is 20 high and 30 wide.
    const Rect frame{0, 0, 20, 30};
    // The drawing calls from here to PortClosePicture are recorded in the picture, so the picture
    // must be closed before it is written out.
    PicHandle picture = PortOpenPicture(&frame);
    const RGBColor red{0xFFFF, 0, 0};
    PortRGBForeColor(&red);
    // The right and bottom edges are exclusive: pixels 5 to 14 are painted both ways. That puts
    // (10, 10) inside, and (2, 2) and (29, 19) outside.
    const Rect square{5, 5, 15, 15};
    PortPaintRect(&square);
    PortClosePicture();
    // A failure here leaves only this helper; the calling test carries on and then fails at its
    // own request for the texture.
    ASSERT_EQ(PortWritePictFile(picture, Texture(leaf)), noErr);
    PortKillPicture(picture);
  }

  // Members are destroyed in reverse order, so the folder is declared first to outlast the list
  // that works in it.
  vltest::TempFolder folder_;
  vltest::AlertAnswers answers_;
  std::unique_ptr<D3TMaterialList> list_;
  std::string textures_;
};

// Holds the reference that GetTexture hands to its caller and gives it back at the end of the
// scope, also when an ASSERT leaves the test early. It must not be copied, since both copies would
// dispose of the shader, and a second request into the same owner is right only while its shader
// is still null.
struct ShaderOwner {
  TQ3ShaderObject shader = nullptr;
  ~ShaderOwner() {
    if (shader) Q3Object_Dispose(shader);
  }
};

}  // namespace

// ---- The image layer's path ----

TEST_F(TextureTest, BitmapsBecomeSixteenOrThirtyTwoBitPixelsOfTheSourceColours) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  // Rows are rounded up to whole groups of four bytes. At 64 pixels of 16 bits, (1024 + 31) / 32 *
  // 4 is 128; at 7 pixels, (112 + 31) / 32 * 4 is 16, two bytes more than the pixels need.
  struct Case {
    const char* leaf;
    const char* options;
    unsigned width;
    unsigned pixelSize;
    TQ3PixelType type;
    unsigned rowBytes;
  } cases[] = {
      {"palette.bmp", "-type Palette", 64, 16, kQ3PixelTypeRGB16, 128},
      {"colour.bmp", "-type TrueColor", 64, 32, kQ3PixelTypeRGB32, 256},
      {"odd.bmp", "-type Palette", 7, 16, kQ3PixelTypeRGB16, 16},  // (16 * 7 + 31) / 32 * 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    ASSERT_TRUE(MakePicture(c.leaf, c.options, c.width, 32));
    D3TMaterial* material = AddMaterial(c.leaf);
    ShaderOwner owner;
    ASSERT_TRUE(material->GetTexture(&owner.shader));
    const Pixels pixels = PixelsOf(owner.shader);
    EXPECT_EQ(pixels.pixmap.width, c.width);
    EXPECT_EQ(pixels.pixmap.height, 32u);
    EXPECT_EQ(pixels.pixmap.pixelSize, c.pixelSize);
    EXPECT_EQ(pixels.pixmap.pixelType, c.type);
    EXPECT_EQ(pixels.pixmap.rowBytes, c.rowBytes);
    // Pixel16 puts the low byte first, so the colours compared below mean something only if this
    // order holds.
    EXPECT_EQ(pixels.pixmap.bitOrder, kQ3EndianLittle);
    EXPECT_EQ(pixels.pixmap.byteOrder, kQ3EndianLittle);
    // Fatal on purpose: Rgb indexes the bytes without checking, and a shorter buffer would be read
    // past its end.
    ASSERT_EQ(pixels.bytes.size(), std::size_t(c.rowBytes) * 32);
    // The expected colours are generated again from the same size instead of being read back from
    // the file, so the converter's output and the loader are both held to them.
    const std::vector<UInt8> source = vltest::BlockPicture(c.width, 32).rgb;
    EXPECT_EQ(pixels.Rgb(), c.pixelSize == 16 ? Quantised(source) : source);
    if (c.width == 7) {
      // Seven 16-bit pixels fill bytes 0 to 13, so byte 14 is the first one past the pixels of the
      // top row.
      EXPECT_EQ(pixels.bytes[14], 0);  // each row's padding
    }
  }
}

// The peer check: what reaches the pixmap equals what GraphicsMagick's own tool reads from the
// same file, exactly at 32 bits, to five bits a channel at 16.
TEST_F(TextureTest, EveryFormatReachesThePixmapAsGraphicsMagickReadsIt) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  // JPEG is lossy, so its pixels need not equal the block picture's. This is why the loop compares
  // with what the other reader makes of the same file and not with the source.
  const char* const leaves[][2] = {{"picture.png", "-type TrueColor"}, {"picture.jpg", "-quality 90"},
                                   {"picture.gif", ""},                {"picture.pcx", "-type Palette"},
                                   {"picture.tif", "-compress None"},  {"palette.bmp", "-type Palette"},
                                   {"colour.bmp", "-type TrueColor"}};
  for (const auto& [leaf, options] : leaves) {
    SCOPED_TRACE(leaf);
    ASSERT_TRUE(MakePicture(leaf, options));
    ShaderOwner owner;
    ASSERT_TRUE(AddMaterial(leaf)->GetTexture(&owner.shader));
    const Pixels pixels = PixelsOf(owner.shader);
    EXPECT_EQ(pixels.pixmap.width, 64u);
    EXPECT_EQ(pixels.pixmap.height, 32u);
    vltest::RgbPicture peer;
    ASSERT_TRUE(vltest::GmRead(Texture(leaf), folder_.Root().string(), &peer));
    EXPECT_EQ(pixels.Rgb(), pixels.pixmap.pixelSize == 16 ? Quantised(peer.rgb) : peer.rgb);
  }
  // The PICT path's drawing too.
  if (!vltest::HaveTool("ppmtopict")) GTEST_SKIP() << "netpbm's ppmtopict is missing";
  // This half runs last because it needs a second tool; without that tool the formats above have
  // still been checked.
  ASSERT_TRUE(MakePict("picture.pict"));
  ShaderOwner owner;
  ASSERT_TRUE(AddMaterial("picture.pict")->GetTexture(&owner.shader));
  vltest::RgbPicture peer;
  ASSERT_TRUE(vltest::GmRead(Texture("picture.pict"), folder_.Root().string(), &peer));
  // Compared without quantising, since a PICT is expected as 32-bit pixels whatever its content.
  EXPECT_EQ(PixelsOf(owner.shader).Rgb(), peer.rgb);
}

// ---- The PICT path ----

TEST_F(TextureTest, APictThatPaintsEveryPixelIsOpaqueAndOneThatLeavesSomeIsTransparentThere) {
  // The recorded picture needs no outside tool, so the transparent case is checked before the test
  // may be skipped.
  MakePartlyPaintedPict("partly.pict");
  ShaderOwner partly;
  ASSERT_TRUE(AddMaterial("partly.pict")->GetTexture(&partly.shader)) << vlcore::LastRefusal();
  const Pixels part = PixelsOf(partly.shader);
  EXPECT_EQ(part.pixmap.pixelType, kQ3PixelTypeARGB32);
  EXPECT_EQ(part.pixmap.rowBytes, 30u * 4);
  EXPECT_EQ(part.Pixel32(10, 10), 0xFFFF0000u);        // painted red, opaque
  // Only the alpha byte is compared for unpainted pixels; their colour is left open.
  EXPECT_EQ(part.Pixel32(2, 2) >> 24, 0u);            // left unpainted: transparent
  EXPECT_EQ(part.Pixel32(29, 19) >> 24, 0u);

  if (!vltest::HaveTool("ppmtopict")) GTEST_SKIP() << "netpbm's ppmtopict is missing";
  ASSERT_TRUE(MakePict("whole.pict"));
  ShaderOwner whole;
  ASSERT_TRUE(AddMaterial("whole.pict")->GetTexture(&whole.shader)) << vlcore::LastRefusal();
  const Pixels all = PixelsOf(whole.shader);
  // The pixel type tells the two cases apart: a fully painted picture is declared without alpha,
  // although its top byte is still expected to be 0xFF in every pixel.
  EXPECT_EQ(all.pixmap.pixelType, kQ3PixelTypeRGB32);
  EXPECT_EQ(all.pixmap.pixelSize, 32u);
  EXPECT_EQ(all.pixmap.rowBytes, 64u * 4);
  for (unsigned y = 0; y < 32; ++y)
    for (unsigned x = 0; x < 64; ++x) ASSERT_EQ(all.Pixel32(x, y) >> 24, 0xFFu) << x << "," << y;
  EXPECT_EQ(all.Rgb(), vltest::BlockPicture(64, 32).rgb);
}

// ---- Requests ----

TEST_F(TextureTest, OnlyACenteredTextureClampsItsEdges) {
  MakePartlyPaintedPict("edge.pict");
  const struct {
    UInt32 kind;
    TQ3ShaderUVBoundary boundary;
  } cases[] = {{D3TMaterial::kTiledTexture, kQ3ShaderUVBoundaryWrap},
               {D3TMaterial::kFullFaceTexture, kQ3ShaderUVBoundaryWrap},
               {D3TMaterial::kCenteredTexture, kQ3ShaderUVBoundaryClamp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Built on the stack with the list as its owner argument but not added to it. It is declared
    // before the shader's owner, so the test's reference is given back before the material goes.
    D3TMaterial material(list_.get(), c.kind, Str255("edge.pict"));
    ShaderOwner owner;
    ASSERT_TRUE(material.GetTexture(&owner.shader));
    TQ3ShaderUVBoundary u = kQ3ShaderUVBoundaryWrap, v = kQ3ShaderUVBoundaryWrap;
    Q3Shader_GetUBoundary(owner.shader, &u);
    Q3Shader_GetVBoundary(owner.shader, &v);
    EXPECT_EQ(u, c.boundary);
    EXPECT_EQ(v, c.boundary);
  }
}

TEST_F(TextureTest, NoneAndPropertiesAreReadyWithoutAShaderAndOpenNoFile) {
  // A picture file of each name is there: neither may be opened.
  MakePartlyPaintedPict("None");
  MakePartlyPaintedPict("Brick");
  D3TMaterial* none = AddMaterial("None");
  D3TMaterial* brick = AddMaterial("Brick", D3TMaterial::kProperties);
  ShaderOwner a, b;
  // True here means that nothing is left to load, not that there is a shader. A caller must also
  // test the shader for null before using it.
  EXPECT_TRUE(none->GetTexture(&a.shader));
  EXPECT_EQ(a.shader, nullptr);
  D3TMaterial::TextureStatus status;
  EXPECT_TRUE(none->GetTextureWithStatus(&a.shader, &status));
  EXPECT_EQ(a.shader, nullptr);
  EXPECT_TRUE(status.ready);
  EXPECT_TRUE(brick->GetTextureWithStatus(&b.shader, &status));
  EXPECT_EQ(b.shader, nullptr);
  EXPECT_TRUE(status.ready);
  // A status that is ready names no failed material.
  EXPECT_EQ(status.failed, nullptr);
  EXPECT_EQ(none->GetTextureFailureCount() + brick->GetTextureFailureCount(), 0);
}

TEST_F(TextureTest, AMissingPictureIsTriedAtEveryRequestUntilItAppears) {
  D3TMaterial* material = AddMaterial("later.pict");
  for (int request = 1; request <= 3; ++request) {
    ShaderOwner owner;
    // The failure is not remembered as a final answer: every request tries again and adds one to
    // the count, and the shader stays null.
    EXPECT_FALSE(material->GetTexture(&owner.shader));
    EXPECT_EQ(owner.shader, nullptr);
    EXPECT_EQ(material->GetTextureFailureCount(), request);
  }
  D3TMaterial::TextureStatus status;
  ShaderOwner failed;
  // The fourth failing request, this time through the call that also names the material at fault.
  // The single alert expected below therefore stands for four failures.
  EXPECT_FALSE(material->GetTextureWithStatus(&failed.shader, &status));
  EXPECT_FALSE(status.ready);
  EXPECT_EQ(status.failed, material);
  // The user heard of the file once.
  EXPECT_EQ(vltest::AlertAnswers::Ids("alert"), std::vector<int>{D3TMaterial::kTextureUnreadableAlert});

  // Resetting through the list clears the material's count and its tried mark together, so the
  // load below starts as it would for a material not yet asked.
  list_->ResetTextureFailures();
  EXPECT_EQ(material->GetTextureFailureCount(), 0);
  EXPECT_FALSE(material->TextureTried());
  MakePartlyPaintedPict("later.pict");
  ShaderOwner loaded;
  EXPECT_TRUE(material->GetTexture(&loaded.shader));
  EXPECT_NE(loaded.shader, nullptr);
}

TEST_F(TextureTest, ALoadedTextureIsSharedWithoutReadingTheFileAgain) {
  MakePartlyPaintedPict("shared.pict");
  D3TMaterial* material = AddMaterial("shared.pict");
  ShaderOwner first, second;
  ASSERT_TRUE(material->GetTexture(&first.shader));
  // Taken after the first request, so it already includes the references held by then, the test's
  // own among them. Only the change from this number matters.
  const TQ3Uns32 references = Q3Shared_GetReferenceCount(first.shader);
  // With the file gone, only the kept shader can answer.
  std::filesystem::remove(Texture("shared.pict"));
  ASSERT_TRUE(material->GetTexture(&second.shader));
  EXPECT_EQ(second.shader, first.shader);
  // Exactly one more: the second request builds nothing and only gives its caller a reference of
  // its own, which that caller must dispose of.
  EXPECT_EQ(Q3Shared_GetReferenceCount(first.shader), references + 1);
  EXPECT_EQ(material->GetTextureFailureCount(), 0);
  // A copy shares it too.
  D3TMaterial copy(*material);
  // The file is still gone, so the copy can answer only with the shader it took over from the
  // original material.
  ShaderOwner third;
  ASSERT_TRUE(copy.GetTexture(&third.shader));
  EXPECT_EQ(third.shader, first.shader);
}

// ---- Large pictures, and pictures of several materials ----

// What is kept of a picture larger than the renderers draw is that size, its proportions kept,
// each pixel the average of those it stands for: the blocks of the picture, at half their size.
TEST_F(TextureTest, APictureLargerThanTheRenderersDrawIsKeptAtTheirSize) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  // Twice the bound in width makes the reduction exactly one half both ways, so the height is
  // expected to go from 256 to 128.
  const unsigned width = 2 * kQ3TextureMaximumSide, height = 256;
  ASSERT_TRUE(MakePicture("wide.png", "-type TrueColor", width, height));
  ShaderOwner owner;
  ASSERT_TRUE(AddMaterial("wide.png")->GetTexture(&owner.shader));
  const Pixels pixels = PixelsOf(owner.shader);
  EXPECT_EQ(pixels.pixmap.width, kQ3TextureMaximumSide);
  EXPECT_EQ(pixels.pixmap.height, height / 2);
  EXPECT_EQ(pixels.bytes.size(), std::size_t(pixels.pixmap.rowBytes) * pixels.pixmap.height);
  const std::vector<UInt8> source = vltest::BlockPicture(width, height).rgb;
  // Takes the top left pixel of each two by two group. That equals the group's average because the
  // blocks are larger than a group and line up with it. Pixel (2, 0) of the source, at byte 6,
  // becomes pixel (1, 0).
  std::vector<UInt8> halved;
  for (unsigned y = 0; y < height; y += 2)
    for (unsigned x = 0; x < width; x += 2)
      halved.insert(halved.end(), &source[(std::size_t(y) * width + x) * 3],
                    &source[(std::size_t(y) * width + x) * 3 + 3]);
  EXPECT_EQ(pixels.Rgb(), halved);

  // At the bound a picture is kept as it is; one pixel past it, it is reduced to 2,048.
  for (const unsigned side : {2048u, 2049u}) {
    // Each size gets a file name of its own, since materials naming one picture share what was
    // read first.
    const std::string name = "side-" + std::to_string(side) + ".png";
    ASSERT_TRUE(MakePicture(name, "-type TrueColor", side, 3));
    ShaderOwner bound;
    ASSERT_TRUE(AddMaterial(name)->GetTexture(&bound.shader));
    EXPECT_EQ(PixelsOf(bound.shader).pixmap.width, 2048u) << side;
  }

  // A PICT picture too: one twice the side, half painted, is kept at the side, half painted.
  {
    CurrentWorld world(2 * kQ3TextureMaximumSide, 4);
    // Rect fields are 16 bits wide, hence the cast; twice the side still fits.
    const Rect frame{0, 0, 4, SInt16(2 * kQ3TextureMaximumSide)};
    PicHandle picture = PortOpenPicture(&frame);
    const RGBColor red{0xFFFF, 0, 0};
    PortRGBForeColor(&red);
    // Paints the left half only. After halving, the red ends in the middle of the kept picture, so
    // its first column must be opaque red and its last transparent.
    const Rect left{0, 0, 4, SInt16(kQ3TextureMaximumSide)};
    PortPaintRect(&left);
    PortClosePicture();
    ASSERT_EQ(PortWritePictFile(picture, Texture("wide.pict")), noErr);
    PortKillPicture(picture);
  }
  ShaderOwner pict;
  ASSERT_TRUE(AddMaterial("wide.pict")->GetTexture(&pict.shader)) << vlcore::LastRefusal();
  const Pixels kept = PixelsOf(pict.shader);
  EXPECT_EQ(kept.pixmap.width, kQ3TextureMaximumSide);
  // Four rows become two, as the height shrinks by the same factor as the width.
  EXPECT_EQ(kept.pixmap.height, 2u);
  EXPECT_EQ(kept.pixmap.rowBytes, kQ3TextureMaximumSide * 4);
  EXPECT_EQ(kept.Pixel32(0, 1), 0xFFFF0000u);
  EXPECT_EQ(kept.Pixel32(kQ3TextureMaximumSide - 1, 0) >> 24, 0u);
}

// Materials that name one picture read it once and share its texture, each with its own shader
// (a centred texture clamps its edges, a tiled one not); each still counts its own failures and
// keeps their reason.
TEST_F(TextureTest, MaterialsOfOnePictureShareItsTextureAndCountTheirOwnFailures) {
  MakePartlyPaintedPict("one.pict");
  D3TMaterial* tiled = AddMaterial("one.pict");
  D3TMaterial* centred = AddMaterial("one.pict", D3TMaterial::kCenteredTexture);
  ShaderOwner first, second;
  ASSERT_TRUE(tiled->GetTexture(&first.shader));
  std::filesystem::remove(Texture("one.pict"));  // only what was read can answer now
  ASSERT_TRUE(centred->GetTexture(&second.shader));
  // The edge mode is set on the shader, so materials of different kinds cannot share one; the
  // texture beneath it carries no such mode and can be shared.
  EXPECT_NE(second.shader, first.shader);
  TQ3TextureObject a = nullptr, b = nullptr;
  ASSERT_EQ(Q3TextureShader_GetTexture(first.shader, &a), kQ3Success);
  ASSERT_EQ(Q3TextureShader_GetTexture(second.shader, &b), kQ3Success);
  EXPECT_EQ(a, b);
  // The calls above each returned a new reference to the same texture, so it is disposed of once
  // for each.
  Q3Object_Dispose(a);
  Q3Object_Dispose(b);
  // The variable holds the opposite value before each of the two checks, so a call that left it
  // untouched would be noticed.
  TQ3ShaderUVBoundary u = kQ3ShaderUVBoundaryWrap;
  Q3Shader_GetUBoundary(second.shader, &u);
  EXPECT_EQ(u, kQ3ShaderUVBoundaryClamp);
  Q3Shader_GetUBoundary(first.shader, &u);
  EXPECT_EQ(u, kQ3ShaderUVBoundaryWrap);

  D3TMaterial* missing = AddMaterial("gone.pict");
  D3TMaterial* alsoMissing = AddMaterial("gone.pict", D3TMaterial::kFullFaceTexture);
  // One material asks twice and the other once, so the counts 2 and 1 show that failures are not
  // pooled by picture.
  for (D3TMaterial* material : {missing, alsoMissing, missing}) {
    ShaderOwner none;
    EXPECT_FALSE(material->GetTexture(&none.shader));
  }
  EXPECT_EQ(missing->GetTextureFailureCount(), 2);
  EXPECT_EQ(alsoMissing->GetTextureFailureCount(), 1);
  EXPECT_STREQ(alsoMissing->GetTextureFailure(), "the file is not in the Textures folder");
  // A material that loaded gives a null reason, not an empty string, so callers must test before
  // printing it.
  EXPECT_EQ(tiled->GetTextureFailure(), nullptr);
}

// ---- Damaged and foreign pictures ----

TEST_F(TextureTest, UnreadablePicturesGiveNoShaderAFailureAndOneAlertEach) {
  MakePartlyPaintedPict("good.pict");
  const std::string good = Bytes(Texture("good.pict"));
  std::string noWidth = good;  // the frame's right edge on its left edge
  // After the header come two bytes of picture size and then the frame: top, left, bottom and
  // right, two bytes each with the high byte first. Left is thus at offsets 2 and 3 and right at 6
  // and 7; copying one onto the other makes the width zero.
  noWidth[D3TTextureFile::kHeaderSize + 2 + 6] = noWidth[D3TTextureFile::kHeaderSize + 2 + 2];
  noWidth[D3TTextureFile::kHeaderSize + 2 + 7] = noWidth[D3TTextureFile::kHeaderSize + 2 + 3];
  std::string huge = good;  // 20000 pixels wide
  // 20000 is 0x4E20, stored as 4E and then 20. The frame's left edge is 0, so this is also its
  // width.
  huge[D3TTextureFile::kHeaderSize + 2 + 6] = char(20000 >> 8);
  huge[D3TTextureFile::kHeaderSize + 2 + 7] = char(20000 & 0xFF);
  // The length and the frame stay as they were; only the last eight bytes are overwritten, so the
  // fault shows up in the drawing and not in the frame.
  std::string damaged = good.substr(0, good.size() - 8) + std::string(8, '\x7F');
  const struct {
    const char* leaf;
    std::string bytes;
  } cases[] = {
      {"short.pict", std::string(100, '\0')},
      {"header-only.pict", std::string(515, '\0')},
      {"no-width.pict", noWidth},
      {"too-wide.pict", huge},
      {"damaged.pict", damaged},
      {"text.pict", std::string(700, 'x')},
  };
  std::vector<int> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    // The unnamed stream is closed at the end of this statement, so the whole file is on disk
    // before the material reads it.
    std::ofstream(Texture(c.leaf), std::ios::binary) << c.bytes;
    D3TMaterial* material = AddMaterial(c.leaf);
    for (int request = 1; request <= 2; ++request) {
      ShaderOwner owner;
      EXPECT_FALSE(material->GetTexture(&owner.shader));
      EXPECT_EQ(owner.shader, nullptr);
    }
    EXPECT_EQ(material->GetTextureFailureCount(), 2);
    // One entry is added for each file although each is requested twice: the alert belongs to the
    // file and the failure count to the request.
    expected.push_back(D3TMaterial::kTextureUnreadableAlert);
    EXPECT_EQ(vltest::AlertAnswers::Ids("alert"), expected);
  }
}

TEST_F(TextureTest, ANameThatLeavesTheTexturesFolderIsNeverOpened) {
  MakePartlyPaintedPict("inside.pict");
  // A picture beside the "Textures" folder, and names that would reach it.
  std::filesystem::copy_file(Texture("inside.pict"), textures_ + "/../outside.pict");
  // The names climb out with dots or use a colon or a backslash as a separator. Each is refused
  // and still counted as an ordinary failure.
  for (const char* name : {"../outside.pict", "..", "Textures:inside.pict", "sub\\inside.pict"}) {
    SCOPED_TRACE(name);
    D3TMaterial* material = AddMaterial(name);
    ShaderOwner owner;
    EXPECT_FALSE(material->GetTexture(&owner.shader));
    EXPECT_EQ(material->GetTextureFailureCount(), 1);
  }
  // The picture at this full path does exist inside the folder, so a missing file cannot be the
  // reason for the refusal.
  D3TMaterial absolute(list_.get(), D3TMaterial::kTiledTexture, Str255(textures_ + "/inside.pict"));
  ShaderOwner owner;
  EXPECT_FALSE(absolute.GetTexture(&owner.shader));
}

// ---- Errors of the PICT reader ----

TEST_F(TextureTest, PictReadErrorsNameTheirStepAndLeaveTheFileClosed) {
  MakePartlyPaintedPict("steps.pict");
  FSSpec spec;
  ASSERT_TRUE(vlfiles::SpecFromPath(Texture("steps.pict"), &spec));
  struct Case {
    const char* what;
    D3TTextureFile::Step step;  // made to fail; kNone: the file is not open or not there
    std::int32_t code;
    const char* context;
  } cases[] = {
      {"not open", D3TTextureFile::Step::kNone, kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll.4"},
      {"no picture block", D3TTextureFile::Step::kPicture, kDEErrorNilPointer, "D3TTextureFile::ReadAll.3"},
      {"no world", D3TTextureFile::Step::kOffscreen, kDEErrorErrorReadingTextureFile, "D3TTextureFile::LoadMapPICT.1"},
      {"no buffer", D3TTextureFile::Step::kBuffer, kDEErrorNilPointer, "D3TTextureFile::LoadMapPICT.2"},
      {"no storage", D3TTextureFile::Step::kStorage, kDEErrorNilPointer, "D3TTextureFile::LoadMapPICT.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the file object exists, so that the check at the end covers whatever the failed
    // read allocated.
    const long handles = PortLiveHandleCount();
    D3TTextureFile file;
    file.SpecifyFSSpec(&spec);
    // The kNone case leaves the file specified but unopened, which makes ReadAll itself report the
    // error.
    if (c.step != D3TTextureFile::Step::kNone) {
      ASSERT_EQ(file.Open(fsRdPerm), noErr);
    }
    D3TTextureFile::FailNextStep(c.step);
    TQ3StoragePixmap pixmap{};
    try {
      file.ReadAll(&pixmap);
      // Reached only when ReadAll returns without throwing.
      ADD_FAILURE() << "read";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), c.code);
      EXPECT_EQ(PStrToStd(gErrorMessage), c.context);
    }
    EXPECT_FALSE(file.IsOpen());
    // After a failure the caller gets no image and so has nothing to dispose of.
    EXPECT_EQ(pixmap.image, nullptr);
    EXPECT_EQ(PortLiveHandleCount(), handles);  // the picture's block is gone
  }

  // Files too short to position past the header or to read the frame from.
  const struct {
    const char* leaf;
    std::size_t size;
    const char* context;
  } shortFiles[] = {{"header.pict", 100, "D3TTextureFile::ReadAll.2"}, {"frame.pict", 515, "D3TTextureFile::ReadAll.3"}};
  for (const auto& c : shortFiles) {
    SCOPED_TRACE(c.leaf);
    std::ofstream(Texture(c.leaf), std::ios::binary) << std::string(c.size, '\0');
    FSSpec shortSpec;
    ASSERT_TRUE(vlfiles::SpecFromPath(Texture(c.leaf), &shortSpec));
    D3TTextureFile file;
    file.SpecifyFSSpec(&shortSpec);
    ASSERT_EQ(file.Open(fsRdPerm), noErr);
    TQ3StoragePixmap pixmap{};
    try {
      file.ReadAll(&pixmap);
      ADD_FAILURE() << "read";
    } catch (const DETException& e) {
      // The second of these files shares its context with the case of the missing picture block
      // above; only the error code tells a short file from a failed allocation.
      EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingTextureFile);
      EXPECT_EQ(PStrToStd(gErrorMessage), c.context);
    }
    EXPECT_FALSE(file.IsOpen());
  }

  // The file's length cannot be taken once its reference is gone.
  D3TTextureFile file;
  file.SpecifyFSSpec(&spec);
  ASSERT_EQ(file.Open(fsRdPerm), noErr);
  // Closes the file behind the object's back: it still believes it has a reference, and the
  // length, the first thing ReadAll needs, can no longer be had.
  vlfiles::CloseAllFiles();
  TQ3StoragePixmap pixmap{};
  try {
    file.ReadAll(&pixmap);
    ADD_FAILURE() << "read";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingTextureFile);
    EXPECT_EQ(PStrToStd(gErrorMessage), "D3TTextureFile::ReadAll.1");
  }
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(TextureTest, RunningOutOfMemoryReachesTheCallerAndAReadErrorDoesNot) {
  MakePartlyPaintedPict("memory.pict");
  D3TMaterial* material = AddMaterial("memory.pict");
  ShaderOwner owner;
  // A failing buffer raises the nil pointer code, which GetTexture passes on to its caller instead
  // of turning it into a false answer.
  D3TTextureFile::FailNextStep(D3TTextureFile::Step::kBuffer);
  try {
    material->GetTexture(&owner.shader);
    ADD_FAILURE() << "no memory failure";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorNilPointer);
  }
  // A failing world raises the reading error code instead, and that one is absorbed: the request
  // just returns false. The failure applies to one step only, so the next request succeeds and
  // shows that neither failure spoiled the material.
  D3TTextureFile::FailNextStep(D3TTextureFile::Step::kOffscreen);
  EXPECT_FALSE(material->GetTexture(&owner.shader));
  EXPECT_TRUE(material->GetTexture(&owner.shader));
}
