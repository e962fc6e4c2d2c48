// Pictures of a small translated building (walls with a window and a door, a roof, a textured
// terrace) as each camera kind shows it, with the interactive and the wireframe renderer, and
// after a scripted walk of the navigation tools.
#include <string>
#include <vector>

#include "../translate/TranslateTestSupport.h"
#include "camera/D3Gesture.h"
#include "model/D3MovieSequence.h"
#include "translate/D4TMeshObject.h"
#include "GoldenTest.h"
#include "RenderSupport.h"
#include "render/D3Scene.h"

namespace translatetest {
namespace {

// llvmpipe (Mesa 22.3) into 120 × 80 pixels: edges may differ on up to 2 % of the pixels.
const vlui::GoldenTolerance kSceneTolerance{8, 0.02};

// The model asks for its scenes through these two callbacks. With none reported, it has no scene
// to reach, and the tests drive their own directly.
std::int32_t NoScenes(void*) { return 0; }
D3ModelScene* NoScene(void*, std::int32_t) { return nullptr; }

// A 16 × 16 texture of 4 × 4 checks, brown and light grey.
D3Object Checker() {
  std::vector<TQ3Uns8> bytes;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      // Row 0, column 0 is dark; row 5, column 9 gives 1 + 2 = 3, which is odd, so light.
      const bool dark = (r / 4 + c / 4) % 2 == 0;
      // Byte order of a big-endian RGB32 pixel: one unused byte, then red, green and blue.
      const TQ3Uns8 px[4] = {0, TQ3Uns8(dark ? 140 : 220), TQ3Uns8(dark ? 90 : 220), TQ3Uns8(dark ? 40 : 210)};
      bytes.insert(bytes.end(), px, px + 4);
    }
  // Memory storage takes a copy of the bytes, so the local vector may go when this function
  // returns.
  D3Object storage(Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size())));
  TQ3StoragePixmap pixmap{storage.Get(), 16, 16, 64, 32, kQ3PixelTypeRGB32, kQ3EndianBig, kQ3EndianBig};
  D3Object texture(Q3PixmapTexture_New(&pixmap));
  return D3Object(Q3TextureShader_New(texture.Get()));
}

class SceneGoldenTest : public Translation {
 protected:
  void SetUp() override {
    Translation::SetUp();
    q3test::UseFewDrawingThreads();
    // The movie group class is registered before the model is made and unregistered after the
    // model is gone.
    D3MovieSequenceClass::Register();
    model = std::make_unique<D3Model>(NoScenes, NoScene, nullptr);
    // The front wall with a window and a door, three plain walls, a flat roof.
    ObjectPtr front = Wall();
    AddWindow(front.get(), 0.5, 1.5, 1.0, 2.0);
    // This opening starts at height 0, which makes it the door.
    AddWindow(front.get(), 2.4, 3.3, 0.0, 2.1);
    const RGBColor plaster{56000, 54000, 48000};
    Add(front.get(), plaster);
    // The back wall, then the two side walls. The sides stop at y = 3.8, where the back wall
    // begins, so the blocks touch without overlapping.
    for (const auto& [from, to] : std::vector<std::pair<Vector3d, Vector3d>>{
             {{0, 3.8, 0}, {4, 4, 3}}, {{0, 0.2, 0}, {0.2, 3.8, 3}}, {{3.8, 0.2, 0}, {4, 3.8, 3}}}) {
      ObjectPtr block = Block(from, to);
      Add(block.get(), plaster);
    }
    // Rests on the wall tops at z = 3 and overhangs the 4 by 4 plan by 0.3 on each side.
    ObjectPtr roof = Block({-0.3, -0.3, 3}, {4.3, 4.3, 3.3});
    Add(roof.get(), RGBColor{45000, 20000, 15000});
    // The terrace, textured.
    D3TMaterial* stone = AddMaterial(" Stone\n7\nMaterialType: Tiled_Texture\nPictureFile: stone.pict\nOpacity: 1\n"
                                     "SpecularReflectivity: 0\nSmoothnessExponent: 1\nTextureWidthAndHeight: 2, 2\n");
    ObjectPtr slab = Block({-2, -2, -0.2}, {6, 6, 0});
    D4TCubeMeshObject terrace(slab.get(), context_.get());
    D3Object shader = Checker();
    const TQ3Object held = shader.Get();
    terrace.AddAttribute(kQ3AttributeTypeSurfaceShader, &held);
    // The blocks are laid out with z as height, but these axes have y up: the slab's y direction
    // becomes -z and its z becomes y.
    terrace.CreateSurfaceParameterization(stone, TQ3Vector3D{1, 0, 0}, TQ3Vector3D{0, 0, -1}, TQ3Vector3D{0, 1, 0});
    // Detached last, once the shader and the texture mapping are on the mesh.
    model->AddObject(std::make_unique<D3Object>(terrace.DetachObject()));
    canvas = std::make_unique<q3test::Canvas>(120, 80);
    // 1.5 is the canvas's own 120 to 80, so the picture is not stretched.
    scene = std::make_unique<D3Scene>(model.get(), 1.5f, 2);
    scene->SetWindowDrawContext(canvas->context, {{0, 0}, {120, 80}}, {{0, 0}, {120, 80}});
  }
  void TearDown() override {
    // The scene draws the model into the canvas, so it goes before both.
    scene.reset();
    model.reset();
    canvas.reset();
    D3MovieSequenceClass::Unregister();
    Translation::TearDown();
  }
  void Add(VLUser3DObject* object, const RGBColor& colour) {
    // The colour has to be on the object before it is translated, since the mesh is made from the
    // object as it then stands.
    object->color = colour;
    std::unique_ptr<D4TGeometricObject> translated = Translate(object);
    ASSERT_NE(translated, nullptr);
    model->AddObject(std::make_unique<D3Object>(translated->DetachObject()));
  }
  void ExpectPicture(const std::string& name) {
    scene->Render(true);
    // Of the 120 × 80 = 9600 pixels, up to 192 may differ.
    EXPECT_TRUE(vltest::PictureMatches(canvas->Picture(), VL_GOLDEN(name), kSceneTolerance)) << name;
  }

  std::unique_ptr<D3Model> model;
  std::unique_ptr<q3test::Canvas> canvas;
  std::unique_ptr<D3Scene> scene;
};

// Indexed by camera kind, so the names must keep the order of the kinds. A kind added without a
// name would leave a null pointer here.
const char* const kKindNames[kD3CameraKindCount] = {"eye-level", "axonometric", "plan", "east",
                                                    "west", "north", "south"};

TEST_F(SceneGoldenTest, EachCameraKindWithBothRenderers) {
  for (TQ3ObjectType renderer : {kQ3RendererTypeInteractive, kQ3RendererTypeWireFrame}) {
    scene->ChangeRenderer(renderer);
    // The plan camera, for example, is compared with building-plan.png and then
    // building-plan-wireframe.png.
    const std::string suffix = renderer == kQ3RendererTypeWireFrame ? "-wireframe.png" : ".png";
    for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
      scene->SelectCamera(kind);
      ExpectPicture(std::string("building-") + kKindNames[kind] + suffix);
    }
  }
}

TEST_F(SceneGoldenTest, AfterOrbitLookSlideTurnAndZoom) {
  struct Move {
    std::int32_t tool;
    float value;
    std::int32_t mask;
  };
  // The moves add up: each starts where the one before left the camera, so changing one value or
  // the order changes the final picture.
  for (const Move& move : {Move{2, 0.4f, D3Gesture::kDimH}, Move{2, 0.15f, D3Gesture::kDimV},
                           Move{3, -0.1f, D3Gesture::kDimH}, Move{4, 1.0f, D3Gesture::kDimH},
                           Move{5, 0.1f, D3Gesture::kDimH}, Move{5, 2.0f, D3Gesture::kDimV}}) {
    model->SetPref(kD3PrefTypeLong, kD3PrefTool, &move.tool);
    D3Gesture gesture(move.value, move.mask, D3Gesture::kD3GestureResolved);
    scene->HandleGesture(gesture);
  }
  // The zoom brings its own tool, 8, so the preference stays at the turn tool of the last move.
  D3Gesture zoom(8, 0.5f, D3Gesture::kDimOptionV, D3Gesture::kD3GestureResolved);
  scene->HandleGesture(zoom);
  ExpectPicture("building-navigated.png");
}

}  // namespace
}  // namespace translatetest
