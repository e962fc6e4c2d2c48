/*
 * Renders a scene into offscreen worlds instead of its window, then resizes the window and maps
 * its points. The fixture ties the scene to a 400 by 300 canvas, and the rendering tests check
 * that the view is given that canvas's draw context back, even after an exception.
 * RenderIntoGWorld makes a world that the test must unlock and free; RenderIntoWorld draws into
 * one the test made itself. The resize tests compare the cameras' view areas with those held
 * before.
 */
#include <cstring>
#include <stdexcept>

#include "../model/ModelTestSupport.h"
#include "DEErrors.h"
#include "DETException.h"
#include "QuickDraw.h"
#include "RenderSupport.h"
#include "render/D3Scene.h"

namespace modeltest {
namespace {

class SceneOffscreenTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    q3test::UseFewDrawingThreads();
    canvas = std::make_unique<q3test::Canvas>(400, 300);
    scene = std::make_unique<D3Scene>(&NewModel(), 400.0f / 300.0f, 2);
    scene->SetWindowDrawContext(canvas->context, {{0, 0}, {400, 300}}, {{0, 0}, {400, 300}});
  }
  void TearDown() override {
    // The scene still refers to the canvas's draw context, so it goes first.
    scene.reset();
    canvas.reset();
    ModelFixture::TearDown();
  }
  TQ3DrawContextObject ViewContext() {
    q3test::Obj context;
    Q3View_GetDrawContext(scene->View(), context.out());
    return context.get();  // the canvas keeps its own reference
  }
  std::unique_ptr<q3test::Canvas> canvas;
  std::unique_ptr<D3Scene> scene;
};

// Rows are rowBytes apart, which can be more than the width needs. A 32-bit pixel loses its top
// byte and any other depth is read as 16 bits, so this does not suit one-bit worlds, and values
// from different depths cannot be compared.
UInt32 Pixel(GWorldPtr world, SInt32 x, SInt32 y) {
  const PixMap& map = **PortOffscreenPixMap(world);
  const UInt8* row = reinterpret_cast<const UInt8*>(map.baseAddr) + std::ptrdiff_t(y) * map.rowBytes;
  return map.pixelSize == 32 ? reinterpret_cast<const UInt32*>(row)[x] & 0xFFFFFF
                             : reinterpret_cast<const UInt16*>(row)[x];
}

TEST_F(SceneOffscreenTest, NewWorldHoldsThePictureInItsOwnPixelOrder) {
  const Rect bounds{0, 0, 30, 40};  // top, left, bottom, right
  GWorldPtr world = scene->RenderIntoGWorld(bounds, 32);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ((*PortOffscreenPixMap(world))->pixelSize, 32);
  // The perspective camera looks down onto the ground plane: green, not white, not blue-swapped.
  const UInt32 bottom = Pixel(world, 20, 28);
  // The point read is in the middle column of 40 and in row 28 of 30, close to the lower edge.
  EXPECT_NE(bottom, 0xFFFFFFu);
  EXPECT_GT((bottom >> 8) & 0xFF, (bottom >> 16) & 0xFF) << std::hex << bottom;  // green over red
  EXPECT_EQ(ViewContext(), canvas->context.get());
  PortUnlockPixels(PortOffscreenPixMap(world));
  PortFreeOffscreen(world);
}

TEST_F(SceneOffscreenTest, DepthsOtherThan16Or32Become16) {
  const Rect bounds{0, 0, 20, 20};
  for (SInt16 depth : {24, 8, 1, 0}) {
    GWorldPtr world = scene->RenderIntoGWorld(bounds, depth);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ((*PortOffscreenPixMap(world))->pixelSize, 16) << depth;
    PortUnlockPixels(PortOffscreenPixMap(world));
    PortFreeOffscreen(world);
  }
}

TEST_F(SceneOffscreenTest, NoWorldRaisesNotEnoughMemory) {
  // Bottom and right lie before top and left, so no world can be made with these bounds.
  const Rect inverted{10, 10, 0, 0};
  try {
    scene->RenderIntoGWorld(inverted, 32);
    FAIL() << "no exception";
  } catch (DETException& error) {
    EXPECT_EQ(error.GetCode(), kDEErrorNotEnoughMemory);
  }
  // The failure must not leave the view without its window's draw context.
  EXPECT_EQ(ViewContext(), canvas->context.get());
}

TEST_F(SceneOffscreenTest, ExistingWorldsOfEachDepth) {
  const Rect bounds{0, 0, 24, 32};
  // The 16-bit picture from the other call serves as the measure for the worlds below.
  GWorldPtr reference = scene->RenderIntoGWorld(bounds, 16);
  for (SInt16 depth : {16, 32, 1}) {
    GWorldPtr world = nullptr;
    ASSERT_EQ(PortNewOffscreen(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    scene->RenderIntoWorld(world);
    EXPECT_EQ(ViewContext(), canvas->context.get());
    // Compared at equal depth only, since a 32-bit pixel has another layout.
    if (depth == 16) EXPECT_EQ(Pixel(world, 10, 22), Pixel(reference, 10, 22));
    if (depth == 1) {
      // A one-bit world receives the 16-bit picture copied in.
      GWorldPtr expected = nullptr;
      ASSERT_EQ(PortNewOffscreen(&expected, 1, &bounds, nullptr, nullptr, 0), noErr);
      // The expected bits come from the same kind of copy, made here from the reference picture.
      PortCopyBits(*PortOffscreenPixMap(reference), *PortOffscreenPixMap(expected), &bounds, &bounds, srcCopy, nullptr);
      const PixMap& a = **PortOffscreenPixMap(world);
      const PixMap& b = **PortOffscreenPixMap(expected);
      // 24 is the height of the bounds, so whole rows are compared.
      EXPECT_EQ(std::memcmp(a.baseAddr, b.baseAddr, std::size_t(a.rowBytes) * 24), 0);
      PortFreeOffscreen(expected);
    }
    PortFreeOffscreen(world);
  }
  PortUnlockPixels(PortOffscreenPixMap(reference));
  PortFreeOffscreen(reference);
}

TEST_F(SceneOffscreenTest, WindowDrawContextIsBackAfterAThrowingRendering) {
  // Called during rendering, it throws out of the middle of it, when the offscreen context is in
  // place.
  const auto idle = [](TQ3ViewObject, const void*) -> TQ3Status { throw std::runtime_error("stop"); };
  const Rect bounds{0, 0, 8, 8};
  GWorldPtr world = nullptr;
  ASSERT_EQ(PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  EXPECT_THROW(scene->RenderIntoWorld(world, idle, nullptr), std::runtime_error);
  EXPECT_EQ(ViewContext(), canvas->context.get());
  // The call never returns its world, so the test has nothing to free for it.
  EXPECT_THROW(scene->RenderIntoGWorld(bounds, 32, idle, nullptr), std::runtime_error);
  EXPECT_EQ(ViewContext(), canvas->context.get());
  PortFreeOffscreen(world);
}

TEST_F(SceneOffscreenTest, RescalingResizeWidensEveryViewAreaAboutItsCentre) {
  D3Area before[kD3CameraKindCount];
  for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) before[kind] = scene->CameraSlot(kind).GetViewArea();
  // Same size and no rescaling: this is not a change, and the view areas stay equal to the byte.
  scene->Resize({{0, 0}, {400, 300}}, {{0, 0}, {400, 300}}, false);
  EXPECT_EQ(scene->ChangeCount(), 0u);
  for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
    const D3Area area = scene->CameraSlot(kind).GetViewArea();
    EXPECT_EQ(std::memcmp(&area, &before[kind], sizeof area), 0);
  }
  // The width goes from 400 to 600, a factor of 1.5. Each view area grows by that in x about its
  // centre, while y keeps its size because the height is still 300.
  scene->Resize({{0, 0}, {600, 300}}, {{0, 0}, {600, 300}}, true);
  EXPECT_EQ(scene->ChangeCount(), 1u);
  for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
    const D3Area area = scene->CameraSlot(kind).GetViewArea();
    EXPECT_NEAR(area.Size().x, before[kind].Size().x * 1.5f, 1e-4f * before[kind].Size().x) << kind;
    EXPECT_NEAR(area.Size().y, before[kind].Size().y, 1e-4f * before[kind].Size().y) << kind;
    EXPECT_NEAR(area.Centre().x, before[kind].Centre().x, 1e-4f * before[kind].Size().x) << kind;
    // A rescaled view no longer matches a saved one, so its number becomes -1.
    EXPECT_EQ(scene->CameraSlot(kind).GetViewNumber(), -1);
  }
  TQ3Area pane{};
  Q3DrawContext_GetPane(canvas->context, &pane);
  EXPECT_EQ(pane.max.x, 600);
  // A pane that had no width gives no factor.
  scene->Resize({{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, true);
  // Going from width 0 to 500 would mean dividing by 0, so the areas keep the 1.5 from the earlier
  // resize.
  scene->Resize({{0, 0}, {500, 300}}, {{0, 0}, {500, 300}}, true);
  const D3Area area = scene->CameraSlot(0).GetViewArea();
  EXPECT_NEAR(area.Size().x, before[0].Size().x * 1.5f, 1e-4f * before[0].Size().x);
}

TEST_F(SceneOffscreenTest, WindowPointsMapOntoTheViewArea) {
  const D3Area view = scene->CameraSlot(0).GetViewArea();
  const TQ3Matrix3x3 matrix = scene->GetWindowToViewArea();
  // Opposite corners of the window must land on min and max of the view area. Zero maps to min.y,
  // so y is not turned over on the way.
  const TQ3Point2D corners[2] = {{0, 0}, {400, 300}};
  TQ3Point2D mapped[2];
  for (int i = 0; i < 2; ++i) Q3Point2D_Transform(&corners[i], &matrix, &mapped[i]);
  EXPECT_NEAR(mapped[0].x, view.min.x, 1e-5f);
  EXPECT_NEAR(mapped[0].y, view.min.y, 1e-5f);
  EXPECT_NEAR(mapped[1].x, view.max.x, 1e-5f);
  EXPECT_NEAR(mapped[1].y, view.max.y, 1e-5f);
}

}  // namespace
}  // namespace modeltest
