// Offscreen worlds of the views: depth, resizing, drawing into them, copies and the shared saved
// image of the view panes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "PString.h"
#include "VLGWorld.h"

namespace {

// Disposes a world at the end of the test (which also releases the shared one for VLGWorldOS).
template <class World>
struct Owned {
  Owned() : world(new World) {}
  ~Owned() { world->Dispose(); }
  // Two owners of one world would each call Dispose on it, so copying is ruled out.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  World* operator->() const { return world; }
  World* world;
};

// Reads one pixel through the port calls, which work on the current port: w is made current for
// the read and the caller's port is put back afterwards. The column comes before the row, the
// reverse of the order in a Rect.
bool IsWhite(GWorldPtr w, int h, int v) {
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  PortSetPort(w);
  RGBColor c;
  PortGetCPixel(SInt16(h), SInt16(v), &c);
  PortSetPort(saved);
  return c.red == 65535 && c.green == 65535 && c.blue == 65535;
}

// Leaves out the erase, so only the paint itself changes the pixels, and it stays within the draw
// rectangle if one is set. The world must already be set up, because its portRect is read through
// GetWorld.
void PaintAll(VLGWorld* world) {
  world->BeginDrawingNoErase();
  PortPaintRect(&world->GetWorld()->portRect);
  world->EndDrawing();
}

TEST(OffscreenWorld, DepthFollowsTheSetUpAndSurvivesAResize) {
  Owned<VLGWorld> world;
  const Rect bounds{0, 0, 20, 30};
  ASSERT_EQ(world->IVLGWorld(&bounds), noErr);
  EXPECT_EQ(world->ActualDepth(), 1);
  EXPECT_EQ(world->GetPixelDepth(), 1);
  ASSERT_EQ(world->UseScreenDepth(), noErr);
  EXPECT_EQ(world->ActualDepth(), 32);
  // The depth asked for and the depth in use part here: GetPixelDepth gives 0 for a world that
  // follows the screen, while ActualDepth gives the 32 bits its pixels have.
  EXPECT_EQ(world->GetPixelDepth(), 0);
  EXPECT_EQ(world->UsesScreenDepth(), 1);
  const Rect larger{0, 0, 40, 50};
  ASSERT_EQ(world->Resize(&larger), noErr);
  EXPECT_EQ(world->ActualDepth(), 32);
  EXPECT_EQ(world->GetBounds(), larger);
  // Column 45, row 35 lies outside the old 30 by 20 world and inside the new 50 by 40 one, so it
  // is a pixel that the resize added.
  EXPECT_TRUE(IsWhite(world->GetWorld(), 45, 35)) << "a resized world starts cleared";
  ASSERT_EQ(world->SetDepth(16), noErr);
  EXPECT_EQ(world->ActualDepth(), 16);
}

TEST(OffscreenWorld, AFailedResizeKeepsTheOldWorld) {
  Owned<VLGWorld> world;
  const Rect bounds{0, 0, 20, 30};
  ASSERT_EQ(world->IVLGWorld(&bounds), noErr);
  ASSERT_EQ(world->UseScreenDepth(), noErr);
  // Blackening the world first lets the last check tell the kept picture from a newly made world,
  // which would be white.
  PaintAll(world.world);
  GWorldPtr before = world->GetWorld();
  // Four gigabytes of 32-bit pixels: more than the drawing layer hands out.
  const Rect huge{0, 0, 32000, 32000};
  EXPECT_EQ(world->Resize(&huge), memFullErr);
  EXPECT_EQ(world->GetWorld(), before);
  EXPECT_EQ(world->GetBounds(), bounds);
  EXPECT_FALSE(IsWhite(world->GetWorld(), 5, 5)) << "the picture is kept";
}

TEST(OffscreenWorld, WithoutAWorldNothingIsDrawnOrCopied) {
  Owned<VLGWorld> world;  // never set up
  ASSERT_EQ(world->GetWorld(), nullptr);

  GWorldPtr target = nullptr;
  const Rect small{0, 0, 10, 10};
  ASSERT_EQ(PortNewOffscreen(&target, 32, &small, nullptr, nullptr, 0), noErr);
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  PortSetPort(target);
  // Even with no world this must lead drawing away from target, or the paint below would blacken
  // it. EndDrawing then has to bring back the port that was current here.
  world->BeginDrawing();
  PortPaintRect(&small);  // goes to the empty port
  world->EndDrawing();
  EXPECT_EQ(PortCurrentPort(), target);
  world->CopyToCurrentPort(0, nullptr);
  // One white pixel settles both questions: neither the paint between BeginDrawing and EndDrawing
  // nor the copy reached target.
  EXPECT_TRUE(IsWhite(target, 5, 5));
  // The port is switched back before target is freed, so that the current port never points at a
  // released world.
  PortSetPort(saved);
  PortFreeOffscreen(target);
}

TEST(OffscreenWorld, BeginDrawingErasesOnlyTheDrawRectangle) {
  Owned<VLGWorld> world;
  const Rect bounds{0, 0, 20, 20};
  ASSERT_EQ(world->IVLGWorld(&bounds), noErr);
  ASSERT_EQ(world->SetDepth(32), noErr);
  // All pixels start black, so every white one found later was erased after this.
  PaintAll(world.world);
  const Rect part{5, 5, 10, 10};
  world->SetDrawRect(&part, 1);
  world->BeginDrawing();
  PortPaintRect(&bounds);  // clipped to the draw rectangle: paints it black again
  PortEraseRect(&bounds);
  world->EndDrawing();
  // Column and row 7 lie within the rectangle's 5 to 10 and end white. The pixels at 2 and 12 lie
  // on either side of it and keep the black from PaintAll, so neither BeginDrawing nor the larger
  // erase got past the clip.
  EXPECT_TRUE(IsWhite(world->GetWorld(), 7, 7));
  EXPECT_FALSE(IsWhite(world->GetWorld(), 2, 2));
  EXPECT_FALSE(IsWhite(world->GetWorld(), 12, 12));
  // With the draw rectangle taken away, BeginDrawing erases the whole world again, which the pixel
  // at 2, 2 shows by turning white.
  world->SetDrawRect(nullptr, 0);
  world->BeginDrawing();
  world->EndDrawing();
  EXPECT_TRUE(IsWhite(world->GetWorld(), 2, 2));
}

TEST(OffscreenWorld, CopiesReachTheCurrentPortAndABitMap) {
  Owned<VLGWorld> world;
  const Rect bounds{0, 0, 10, 10};
  ASSERT_EQ(world->IVLGWorld(&bounds), noErr);
  world->BeginDrawing();
  const Rect square{2, 2, 6, 6};
  PortPaintRect(&square);
  world->EndDrawing();

  GWorldPtr screen = nullptr;
  ASSERT_EQ(PortNewOffscreen(&screen, 32, &bounds, nullptr, nullptr, 0), noErr);
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  PortSetPort(screen);
  // The world still has the 1-bit depth of its set-up and the target has 32 bits, so this copy
  // also converts between depths.
  world->CopyToCurrentPort(0, nullptr);
  EXPECT_FALSE(IsWhite(screen, 3, 3));
  EXPECT_TRUE(IsWhite(screen, 8, 8));
  PortSetPort(saved);

  GWorldPtr other = nullptr;
  ASSERT_EQ(PortNewOffscreen(&other, 32, &bounds, nullptr, nullptr, 0), noErr);
  // The destination is passed in here, and the current port is no longer one of the test's worlds,
  // so the copy can't lean on the port.
  world->CopyToBitMap(other->portPixMap);
  EXPECT_FALSE(IsWhite(other, 3, 3));
  EXPECT_TRUE(IsWhite(other, 7, 7));
  PortFreeOffscreen(other);
  PortFreeOffscreen(screen);
}

// The pixels of a 32-bit world, row by row.
std::vector<UInt32> PixelsOf(GWorldPtr w) {
  // Works for 32-bit pixels only, as each is read as a UInt32. Rows are found by rowBytes, which
  // may be more than the width needs, and just the visible width is taken, so pixel (h, v) ends up
  // at v * width + h.
  const PixMap& pm = w->portPixMap;
  std::vector<UInt32> out;
  for (int v = 0; v < pm.bounds.bottom - pm.bounds.top; ++v) {
    const auto* row = reinterpret_cast<const UInt32*>(pm.baseAddr + std::ptrdiff_t(v) * pm.rowBytes);
    out.insert(out.end(), row, row + (pm.bounds.right - pm.bounds.left));
  }
  return out;
}

// Two windows get the same pictures, whole by a full copy each time and shown by copying changes
// after the first. The last picture is empty, so its copy has to whiten what the third one drew.
TEST(OffscreenWorld, AFollowedPictureCopiesOnOnlyWhatChangedAndShowsTheSame) {
  Owned<VLGWorld> world;
  const Rect bounds{0, 0, 40, 60};
  ASSERT_EQ(world->IVLGWorld(&bounds), noErr);
  ASSERT_EQ(world->UseScreenDepth(), noErr);
  // Following is turned on before the first BeginDrawing, whose whole erase is where a known reach
  // starts.
  world->FollowReach(true);
  GWorldPtr shown = nullptr, whole = nullptr;
  ASSERT_EQ(PortNewOffscreen(&shown, 32, &bounds, nullptr, nullptr, 0), noErr);
  ASSERT_EQ(PortNewOffscreen(&whole, 32, &bounds, nullptr, nullptr, 0), noErr);
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  // Each picture after the first is copied on over the one before and must come out as a whole
  // copy of it does; a pixel left on the window outside both pictures' drawings stays.
  const std::vector<std::function<void()>> pictures = {
      [] { PortPenMove(2, 3); PortPenLine(30, 20); },
      [] { PortPenMove(5, 30); PortPenLine(50, 2); const Rect r{10, 40, 14, 44}; PortPaintRect(&r); },
      [] { PortPenMove(0, 39); PortPenLine(40, 10); PortPenMove(20, 20); PortDrawString(Str255("Hi")); },
      [] {},
  };
  VLGWorld::Reach before;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    world->BeginDrawing();
    pictures[i]();
    world->EndDrawing();
    ASSERT_NE(world->KnownReach(), nullptr);
    PortSetPort(whole);
    world->CopyToCurrentPort(0, nullptr);
    PortSetPort(shown);
    const RGBColor red{65535, 0, 0};
    // Column 59, row 39 is the bottom right pixel, the last of 60 * 40 = 2400. The full copy of
    // the first round covers the red, while the later copies must leave it, hence the change to
    // expected.back().
    PortSetCPixel(59, 39, &red);
    if (i == 0) world->CopyToCurrentPort(0, nullptr);
    else world->CopyChangesToCurrentPort(before);
    std::vector<UInt32> expected = PixelsOf(whole);
    if (i > 0) expected.back() = 0xFF0000;
    EXPECT_EQ(PixelsOf(shown), expected);
    // Kept for the next round, because by then the world's own reach describes the new picture and
    // the copy also needs that of the picture still on shown.
    before = *world->KnownReach();
  }
  PortSetPort(saved);
  PortFreeOffscreen(whole);
  PortFreeOffscreen(shown);
}

TEST(OffscreenWorld, AReachIsKnownOnlyWhileEveryDrawingSinceTheWholeEraseWasFollowed) {
  Owned<VLGWorld> world, other;
  const Rect bounds{0, 0, 20, 30};
  ASSERT_EQ(world->IVLGWorld(&bounds), noErr);
  ASSERT_EQ(other->IVLGWorld(&bounds), noErr);
  EXPECT_EQ(world->KnownReach(), nullptr) << "not followed";
  world->FollowReach(true);
  other->FollowReach(true);
  world->BeginDrawing();
  world->EndDrawing();
  ASSERT_NE(world->KnownReach(), nullptr);
  // Each row has two entries, its left edge at 2 * row and its right edge after it. A left edge of
  // 32767 marks a row with nothing drawn.
  EXPECT_EQ(world->KnownReach()->runs[2 * 5], 32767) << "an erased row is empty";
  // Drawings after the end, and erases of a draw rectangle, widen it as any drawing does.
  world->BeginDrawingNoErase();
  // Covers row 5 from column 7 up to but not including 9, so runs[10] becomes 7 and runs[11]
  // becomes 9.
  const Rect dot{5, 7, 6, 9};
  PortPaintRect(&dot);
  world->EndDrawing();
  // Covers rows 10 and 11 from column 2. Row 11 therefore starts at 2, while row 12, the
  // rectangle's bottom, is outside it and stays empty.
  const Rect part{10, 2, 12, 4};
  world->SetDrawRect(&part, 1);
  world->BeginDrawing();
  world->EndDrawing();
  world->SetDrawRect(nullptr, 0);
  ASSERT_NE(world->KnownReach(), nullptr);
  EXPECT_EQ(world->KnownReach()->runs[2 * 5], 7);
  EXPECT_EQ(world->KnownReach()->runs[2 * 5 + 1], 9);
  EXPECT_EQ(world->KnownReach()->runs[2 * 11], 2);
  EXPECT_EQ(world->KnownReach()->runs[2 * 12], 32767);
  other->BeginDrawing();
  other->EndDrawing();
  EXPECT_EQ(world->KnownReach(), nullptr) << "another world followed since";
  EXPECT_NE(other->KnownReach(), nullptr);
  ASSERT_EQ(other->SetDepth(32), noErr);
  EXPECT_EQ(other->KnownReach(), nullptr) << "the world remade";
  // A whole erase is enough to win the reach back after it was lost to the other world.
  world->BeginDrawing();
  world->EndDrawing();
  ASSERT_NE(world->KnownReach(), nullptr);
  world->FollowReach(false);
  EXPECT_EQ(world->KnownReach(), nullptr);
}

TEST(SavedImage, MadeOnFirstSaveAtThePanesBounds) {
  // Holds only if the tests before this one disposed their panes, since the shared world is a
  // global.
  ASSERT_EQ(gSavedOffscreen, nullptr);
  Owned<VLGWorldOS> pane;
  const Rect bounds{0, 0, 30, 40};
  ASSERT_EQ(pane->IVLGWorld(&bounds), noErr);
  EXPECT_EQ(gSavedOffscreen, nullptr) << "set-up alone makes no shared world";
  ASSERT_EQ(pane->SaveImage(), noErr);
  ASSERT_NE(gSavedOffscreen, nullptr);
  EXPECT_EQ(gSavedOffscreen->portRect, bounds);
  // The first save held a cleared pane. Painting it black and saving again shows that a later save
  // refreshes the shared image.
  PaintAll(pane.world);
  ASSERT_EQ(pane->SaveImage(), noErr);
  EXPECT_FALSE(IsWhite(gSavedOffscreen, 20, 20));
}

TEST(SavedImage, FollowsThePaneSetUpOrResizedLast) {
  Owned<VLGWorldOS> first;
  const Rect a{0, 0, 30, 40};
  ASSERT_EQ(first->IVLGWorld(&a), noErr);
  ASSERT_EQ(first->UseScreenDepth(), noErr);
  // Set-up alone makes no shared world, so it is the change of depth that made this one.
  ASSERT_NE(gSavedOffscreen, nullptr);
  EXPECT_EQ(gSavedOffscreen->portRect, a);
  EXPECT_EQ(gSavedOffscreen->portPixMap.pixelSize, 32);
  {
    // The inner block disposes the second pane while the first lives on, so the shared world goes
    // although a pane still uses it.
    Owned<VLGWorldOS> second;
    const Rect b{0, 0, 50, 60};
    // Now that a shared world exists, a set-up remakes it at once, at the new pane's bounds and
    // its 1-bit depth.
    ASSERT_EQ(second->IVLGWorld(&b), noErr);
    EXPECT_EQ(gSavedOffscreen->portRect, b);
    EXPECT_EQ(gSavedOffscreen->portPixMap.pixelSize, 1);
    ASSERT_EQ(second->UseScreenDepth(), noErr);
    const Rect c{0, 0, 35, 45};
    ASSERT_EQ(first->Resize(&c), noErr);
    EXPECT_EQ(gSavedOffscreen->portRect, c);
    EXPECT_EQ(gSavedOffscreen->portPixMap.pixelSize, 32);
  }
  EXPECT_EQ(gSavedOffscreen, nullptr) << "disposing a pane releases the shared world";
  // The first pane still knows its own bounds, so saving makes the shared world anew at 35 by 45.
  ASSERT_EQ(first->SaveImage(), noErr);
  EXPECT_EQ(gSavedOffscreen->portRect, (Rect{0, 0, 35, 45}));
}

}  // namespace
