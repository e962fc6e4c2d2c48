// Watching drawing into a block of pixels, as the ui layer watches its screen: every drawing
// through a port over those pixels, whatever the port's bounds, reports a rectangle of the watched
// map's coordinates that holds every pixel it changed; other pixels are not watched.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DrawingWatch.h"
#include "PString.h"
#include "QdTestUtil.h"

namespace {

// Reported rectangles in call order, in the world's coordinates. The list is global because Note
// is a plain function with no fixture to reach; drawing done as preparation has to be cleared out
// before the drawing under test.
std::vector<Rect> gNoted;
void Note(const Rect& r) { gNoted.push_back(r); }

// The watched pixels: a 64 x 48 world; and a port over them placed as a window is, its local
// (0, 0) on the world's pixel (20, 10).
class DrawingWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    gNoted.clear();
    PortWatchDrawing(&world.pixels(), Note);
    PixMap shifted = world.pixels();
    // The size stays 48 by 64 and the pixel memory is shared; just the coordinates move. A local
    // point gains 20 in h and 10 in v on its way to the world, so local {2, 2, 10, 10} is reported
    // as {12, 22, 20, 30}.
    shifted.bounds = Rect{-10, -20, 38, 44};
    PortOpenPort(&window);
    PortSetPortPixMap(&window, &shifted);
  }
  void TearDown() override {
    // The watch ends while the world's pixels still exist, and the world's port is made current so
    // that the window's port is not the current one when it closes.
    PortWatchDrawing(nullptr, nullptr);
    PortSetPort(world.get());
    PortClosePort(&window);
  }
  // The smallest rectangle of the world holding every pixel that differs between two snapshots
  // (empty when none does).
  Rect Changed(const std::string& before, const std::string& after) const {
    const PixMap& pm = world.pixels();
    // The limits start inside out, so the first differing pixel sets all four. Right and bottom
    // are one past the pixel: a lone change at h 23, v 14 gives {14, 23, 15, 24}.
    Rect r{32767, 32767, -32768, -32768};
    for (int v = 0; v < 48; ++v)
      for (int h = 0; h < 64; ++h) {
        // The offset steps by rowBytes for each row and 4 bytes for each pixel, so this works for
        // 32-bit worlds only.
        const std::size_t at = std::size_t(v) * std::size_t(pm.rowBytes) + std::size_t(h) * 4;
        if (before.compare(at, 4, after, at, 4) == 0) continue;
        r.left = std::min<SInt16>(r.left, SInt16(h));
        r.top = std::min<SInt16>(r.top, SInt16(v));
        r.right = std::max<SInt16>(r.right, SInt16(h + 1));
        r.bottom = std::max<SInt16>(r.bottom, SInt16(v + 1));
      }
    return r.left < r.right ? r : Rect{};
  }
  static Rect Holding(const std::vector<Rect>& rects) {
    // Needs at least one rectangle, as front() of an empty vector is undefined; the caller asserts
    // that before calling.
    Rect all = rects.front();
    for (const Rect& r : rects) PortUnionRect(&all, &r, &all);
    return all;
  }

  World world{32, Rect{0, 0, 48, 64}};
  GrafPort window{};
};

TEST_F(DrawingWatch, EachDrawingThroughAMovedPortNotesWhatItChanged) {
  GWorldPtr source = nullptr;
  const Rect sourceBounds{0, 0, 6, 9};
  ASSERT_EQ(PortNewOffscreen(&source, 32, &sourceBounds, nullptr, nullptr, 0), noErr);
  PortSetPort(source);
  // The source is painted black so that each copied pixel differs from the white window, which the
  // exact comparison relies on.
  PortPaintRect(&sourceBounds);
  struct Case {
    const char* name;
    std::function<void()> draw;
    bool exact;  // the note is the changed pixels' rectangle itself, not only one holding them
  };
  const Case cases[] = {
      {"a painted rectangle", [] { const Rect r{2, 3, 12, 20}; PortPaintRect(&r); }, true},
      {"a line", [] { PortPenMove(0, 0); PortPenLine(10, 5); }, true},
      {"text", [] { PortPenMove(5, 20); PortDrawString(Str255("Hi")); }, false},
      {"copied pixels",
       [&] {
         // The target has the source's 6 rows and 9 columns, so nothing is scaled. In the world it
         // is {11, 50, 17, 59}.
         const Rect to{1, 30, 7, 39};
         PortCopyBits(&source->portPixMap, PortPortBits(&window), &sourceBounds, &to, srcCopy, nullptr);
       },
       true},
      {"a painted region",
       [] {
         RgnHandle oval = PortNewRegion();
         PortBeginRegion();
         const Rect box{4, 4, 20, 24};
         PortFrameOval(&box);
         PortEndRegion(oval);
         PortPaintRegion(oval);
         PortFreeRegion(oval);
       },
       false},
      {"one pixel", [] { const RGBColor red{65535, 0, 0}; PortSetCPixel(3, 4, &red); }, true},
      {"a clipped rectangle",
       [] {
         const Rect clip{5, 5, 9, 9}, all{-100, -100, 100, 100};
         PortClipRect(&clip);
         PortPaintRect(&all);
         // Opens the clip again over the window's whole area, since the cases share one port and
         // PortPenNormal leaves the clip alone.
         PortClipRect(&all);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortSetPort(world.get());
    PortEraseRect(&world.pixels().bounds);
    PortSetPort(&window);
    PortPenNormal();
    // The erase above also draws into the watched pixels, so its notes have to go before the case
    // runs.
    gNoted.clear();
    const std::string before = world.Snapshot();
    c.draw();
    const Rect changed = Changed(before, world.Snapshot());
    ASSERT_FALSE(PortEmptyRect(&changed)) << "nothing was drawn";
    ASSERT_FALSE(gNoted.empty());
    for (const Rect& r : gNoted) {
      // A rectangle equals its intersection with the bounds only when it lies wholly inside them.
      Rect inside;
      EXPECT_TRUE(PortSectRect(&r, &world.pixels().bounds, &inside) && inside == r) << "a note outside the pixels";
    }
    const Rect noted = Holding(gNoted);
    Rect common;
    PortSectRect(&noted, &changed, &common);
    // The intersection equals the changed rectangle only when the notes cover all of it. Notes may
    // be larger, as for text, unless the case is marked exact.
    EXPECT_EQ(common, changed) << "changed pixels not noted";
    if (c.exact) EXPECT_EQ(noted, changed);
  }
  PortFreeOffscreen(source);
}

TEST_F(DrawingWatch, DrawingElsewhereOrUnwatchedOrOutsideTheBoundsNotesNothing) {
  // The new world's port becomes current, so the first paint goes to pixels nobody watches.
  World other(32, Rect{0, 0, 48, 64});
  const Rect r{2, 2, 10, 10};
  PortPaintRect(&r);  // another world's pixels
  PortSetPort(&window);
  const Rect away{100, 100, 120, 120};
  PortPaintRect(&away);  // beyond the pixels
  EXPECT_TRUE(gNoted.empty());
  PortPaintRect(&r);
  // A count of one shows both that this drawing was reported once and, after the watch has ended,
  // that the next one added nothing.
  EXPECT_EQ(gNoted.size(), 1u);
  PortWatchDrawing(nullptr, nullptr);
  PortPaintRect(&r);
  EXPECT_EQ(gNoted.size(), 1u);
  PortSetPort(other.get());
}

std::vector<Rect> gWorldNoted;
void NoteWorld(const Rect& r) { gWorldNoted.push_back(r); }

TEST_F(DrawingWatch, AWorldsWatchBesideTheFirstHearsOnlyItsOwnPixels) {
  World other(32, Rect{0, 0, 48, 64});
  gWorldNoted.clear();
  PortWatchWorldDrawing(&other.pixels(), NoteWorld);
  const Rect r{2, 2, 10, 10};
  PortPaintRect(&r);
  PortSetPort(&window);
  PortPaintRect(&r);
  EXPECT_EQ(gWorldNoted, (std::vector<Rect>{r}));
  // The same local rectangle gives two answers: the other world starts at (0, 0) and reports it
  // unchanged, while the window's placement adds 10 to the rows and 20 to the columns.
  EXPECT_EQ(gNoted, (std::vector<Rect>{Rect{12, 22, 20, 30}}));
  PortWatchDrawing(nullptr, nullptr);
  PortSetPort(other.get());
  PortPaintRect(&r);
  EXPECT_EQ(gWorldNoted.size(), 2u) << "ending the first watch keeps the second";
  // Ended before the other world is destroyed, as the watch refers to its pixels.
  PortWatchWorldDrawing(nullptr, nullptr);
  PortPaintRect(&r);
  EXPECT_EQ(gWorldNoted.size(), 2u);
}

TEST(RowRunsRegion, HoldsEachRowsRunAndNothingOfEmptyRows) {
  // Pairs of left and right, one per row from row 10. Rows 10 and 11 hold columns 2-4 and row 13
  // holds 0-7; row 12 (9 to 3) and row 14 (1 to 1) are empty.
  const SInt16 runs[] = {2, 5, 2, 5, 9, 3, 0, 8, 1, 1};
  RgnHandle region = PortNewRegion(), expected = PortNewRegion(), row = PortNewRegion();
  // Old contents that the call has to replace, not add to.
  PortSetRectRegion(region, 0, 0, 1, 1);
  PortRowRunsRegion(region, 10, runs, 5);
  PortSetRectRegion(expected, 2, 10, 5, 12);
  PortSetRectRegion(row, 0, 13, 8, 14);
  PortUnionRegion(expected, row, expected);
  EXPECT_TRUE(PortEqualRegion(region, expected));
  PortRowRunsRegion(region, 0, runs, 0);
  EXPECT_TRUE(PortEmptyRegion(region));
  PortFreeRegion(row);
  PortFreeRegion(expected);
  PortFreeRegion(region);
}

}  // namespace

namespace {

// Copying an offscreen world's row runs into the watched window's port: row by row where the
// clip is a rectangle, through the runs' region elsewhere; both copy the same pixels and report
// the same rectangle as the copy through the region does.
TEST_F(DrawingWatch, RowRunsCopyAsTheirRegionDoes) {
  World source(32, Rect{0, 0, 40, 50});
  const PixMap& pm = source.pixels();
  // Each pixel holds its own row and column, so a copy shifted by even one pixel shows: row 2,
  // column 7 is 0xFF000207.
  for (int v = 0; v < 40; ++v)
    for (int h = 0; h < 50; ++h)  // a top byte the copy clears
      reinterpret_cast<UInt32*>(pm.baseAddr + v * pm.rowBytes)[h] = 0xFF000000u | UInt32(v * 256 + h);
  // Eight rows that include a full one, a reversed one, an empty one and one running past both
  // sides of the source.
  const SInt16 runs[] = {0, 50, 3, 9, 9, 3, -5, 60, 20, 30, 0, 0, 45, 49, 1, 2};
  RgnHandle twoParts = PortNewRegion(), part = PortNewRegion();
  PortSetRectRegion(twoParts, -10, -20, 5, 20);
  PortSetRectRegion(part, 8, 0, 30, 40);
  // The union leaves columns 5-7 uncovered, so it is no rectangle: the full first run is cut to
  // columns 0-4 and 8-29.
  PortUnionRegion(twoParts, part, twoParts);
  // The top row and the runs are in source coordinates; the clips are in the window's. A
  // clipRegion, when present, is used instead of clip.
  struct Case {
    const char* what;
    Rect srcRect, dstRect;
    SInt16 top;
    Rect clip;
    RgnHandle clipRegion;
    RGBColor fore;
  } cases[] = {
      {"open clip", {0, 0, 40, 50}, {0, 0, 40, 50}, 2, {-32000, -32000, 32000, 32000}, nullptr, {0, 0, 0}},
      {"moved and cut by the pixels", {0, 0, 40, 50}, {-15, -25, 25, 25}, 10, {-32000, -32000, 32000, 32000},
       nullptr, {0, 0, 0}},
      {"clipped rectangle", {0, 0, 40, 50}, {0, 0, 40, 50}, 12, {14, 4, 18, 47}, nullptr, {0, 0, 0}},
      {"part of the world", {10, 5, 30, 45}, {0, 0, 20, 40}, 11, {-32000, -32000, 32000, 32000}, nullptr,
       {0, 0, 0}},
      {"clip of two parts", {0, 0, 40, 50}, {0, 0, 40, 50}, 0, {}, twoParts, {0, 0, 0}},
      {"coloured", {0, 0, 40, 50}, {0, 0, 40, 50}, 0, {-32000, -32000, 32000, 32000}, nullptr, {65535, 0, 0}},
  };
  const Rect all{-10, -20, 38, 44};
  for (const Case& c : cases) {
    std::string shown[2], blank;
    std::vector<Rect> noted[2];
    for (int way = 0; way < 2; ++way) {
      PortSetPort(&window);
      // The previous pass may have left a narrow clip and a red foreground. Without this reset the
      // erase would miss old pixels, and the two ways would not start from the same image.
      PortClipRect(&all);
      PortForeColor(blackColor);
      PortBackColor(whiteColor);
      PortEraseRect(&all);
      blank = world.Snapshot();
      if (c.clipRegion)
        PortSetClip(c.clipRegion);
      else
        PortClipRect(&c.clip);
      PortRGBForeColor(&c.fore);
      gNoted.clear();
      if (way == 0) {
        PortCopyRowRuns(&pm, &c.srcRect, &c.dstRect, c.top, runs, 8);
      } else {
        RgnHandle mask = PortNewRegion();
        PortRowRunsRegion(mask, c.top, runs, 8);
        // The mask is built in source coordinates but applied in the window's, so it moves by the
        // distance between the rectangles: -25 and -15 in the moved case, where columns left of
        // -20 then fall outside the pixels.
        PortOffsetRegion(mask, SInt16(c.dstRect.left - c.srcRect.left), SInt16(c.dstRect.top - c.srcRect.top));
        PortCopyBits(&pm, &window.portPixMap, &c.srcRect, &c.dstRect, srcCopy, mask);
        PortFreeRegion(mask);
      }
      shown[way] = world.Snapshot();
      noted[way] = gNoted;
    }
    EXPECT_TRUE(shown[0] == shown[1]) << c.what;
    // The lists must match in length and order too, so copying row by row can't report more
    // rectangles than the region copy does.
    EXPECT_EQ(noted[0], noted[1]) << c.what;
    // Two copies that both did nothing would agree, so the image also has to differ from the blank
    // one.
    EXPECT_FALSE(shown[0] == blank) << c.what << ": nothing was copied";
  }
  PortFreeRegion(part);
  PortFreeRegion(twoParts);
}

}  // namespace
