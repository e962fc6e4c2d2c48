// The program's own textures, loaded from pictures into the little-endian pixmaps of 16 and 32
// bits that materials make, written as PixelTexture nodes with the picture's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "AppResources.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "PictureTools.h"
#include "TempFolder.h"
#include "VRMLNodeNames.h"
#include "VRMLPixelTexture.h"
#include "VRMLTestSupport.h"
#include "VRMLWriterState.h"

using namespace vrmltest;

namespace {

// Takes a generated picture through GraphicsMagick, a material list and a texture shader to
// PixelTexture text, then compares the pixels parsed from that text with values computed from the
// same source picture. Shader() covers the way in and PixelValues() the way back.
class VRMLMaterialTextures : public q3test::Library {
 protected:
  void SetUp() override {
    q3test::Library::SetUp();
    vlres::InstallApplicationResources();
    // The config home is redirected before the list opens its preference file, so the order of
    // these steps matters.
    folder_.UseAsConfigHome();
    gQuickDraw3DCheck = []() -> Boolean { return true; };
    list_ = std::make_unique<D3TMaterialList>();
    list_->OpenPrefFile();
    VRMLNodeNames::Empty();
  }
  void TearDown() override {
    // The list goes while the 3D library is still up, because its materials deal in library
    // objects.
    list_.reset();
    gQuickDraw3DCheck = nullptr;
    q3test::Library::TearDown();
  }

  // The material's texture shader, its picture made from the block picture by GraphicsMagick.
  Obj Shader(const std::string& leaf, const std::string& options, unsigned width, unsigned height) {
    const std::string ppm = folder_.Path("source.ppm");
    const std::string picture = D3TMaterialList::TexturesFolderPath() + "/" + leaf;
    EXPECT_TRUE(vltest::WritePpm(ppm, vltest::BlockPicture(width, height)));
    EXPECT_TRUE(vltest::GmConvert(ppm, options, picture));
    const SInt32 id = list_->NewMaterialId();
    list_->AddMaterial(id, new D3TMaterial(list_.get(), D3TMaterial::kTiledTexture, Str255(leaf)));
    D3TMaterial* material = nullptr;
    list_->GetMaterial(id, &material);
    Obj shader;
    // If no material was found, the check fails without dereferencing null, and the caller's
    // assertion stops on the empty shader.
    EXPECT_TRUE(material && material->GetTexture(shader.out()));
    return shader;
  }

  vltest::TempFolder folder_;
  vltest::AlertAnswers answers_;
  std::unique_ptr<D3TMaterialList> list_;
};

// The pixel values of a PixelTexture's text, in the order written (bottom row first).
std::vector<std::uint32_t> PixelValues(const std::string& text) {
  std::vector<std::uint32_t> values;
  // Each value is "0x" and eight hex digits, so "0x0580ff00" becomes the number 0x0580ff00.
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    values.push_back(std::uint32_t(std::strtoul(text.substr(at + 2, 8).c_str(), nullptr, 16)));
  return values;
}

}  // namespace

TEST_F(VRMLMaterialTextures, AMaterialsPictureIsWrittenInItsOwnColours) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  const struct {
    const char* leaf;
    const char* options;
    unsigned width;
    bool sixteen;
  } cases[] = {{"colour.bmp", "-type TrueColor", 9, false}, {"palette.bmp", "-type Palette", 7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    const unsigned height = 10;
    Obj shader = Shader(c.leaf, c.options, c.width, height);
    ASSERT_NE(shader.get(), nullptr);
    VRMLNodeNames::Empty();
    // The table is emptied and the shader added before writing, so the texture is NODE1 in both
    // cases.
    VRMLNodeNames::Add(shader);
    std::unique_ptr<VRMLPixelTexture> texture = VRMLPixelTexture::FromShader(shader);
    ASSERT_NE(texture, nullptr);
    VRMLWriterState state;
    const std::string text = Written(*texture, state);
    EXPECT_EQ(text.find(" DEF NODE1 PixelTexture {\n\timage " + std::to_string(c.width) + " 10 4\n"), 0u) << text;
    const vltest::RgbPicture source = vltest::BlockPicture(c.width, height);
    std::vector<std::uint32_t> expected;
    // Rows run from the last to the first, 9 down to 0, to match the written order. Testing before
    // the decrement keeps the unsigned counter from being used after it wraps.
    for (unsigned y = height; y-- > 0;)
      for (unsigned x = 0; x < c.width; ++x) {
        std::uint32_t pixel = 0xFF;  // opaque
        for (int k = 0; k < 3; ++k) {
          // In the 16-bit case a channel of 200 becomes 25, then (25 * 255 + 15) / 31 = 206;
          // adding 15 rounds to the nearest value.
          std::uint32_t channel = source.rgb[(y * c.width + x) * 3 + k];
          // Five bits a channel at 16 bits, widened again.
          if (c.sixteen) channel = ((channel >> 3) * 255 + 15) / 31;
          // The shifts are 24, 16 and 8 for red, green and blue, which leaves the low byte for the
          // opaque 0xFF: pure red is 0xff0000ff.
          pixel |= channel << (24 - 8 * k);
        }
        expected.push_back(pixel);
      }
    EXPECT_EQ(PixelValues(text), expected);
    EXPECT_PEER_READS("Shape { appearance Appearance { texture" + text + "\n} }\n");
  }
}
