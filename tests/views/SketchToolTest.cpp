// The sketch tools on a real view pane's overlay, driven as the pane's tracking drives them: the
// pencil's dot, strokes and Shift segments, the eraser, the swept pen shape against an
// independent convex hull, the backups that undo them and a backup that cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "CAbstractText.h"
#include "CBitMap.h"
#include "CTask.h"
#include "DETException.h"
#include "Events.h"
#include "PaneDocumentFixture.h"
#include "Unwinding.h"
#include "VLProgramSettings.h"
#include "pane/VLViewPane.h"
#include "pane/internal/SketchOverlay.h"
#include "tasks/VL2DEraseAllTask.h"
#include "tools/CToolEraser.h"
#include "tools/CToolPencil.h"
#include "tools/CToolText.h"

namespace {

// The Shift bit of the event modifiers, 512, which MoveTo and Release hand to vlui::SetModifiers.
constexpr UInt16 kShift = 1 << 9;

// The set bits of a bit map: how many, and the box holding them (left, top, right, bottom).
struct Marks {
  long count = 0;
  // Stays all zero while count is 0, so two empty pictures compare equal.
  LongRect box{};
  friend bool operator==(const Marks&, const Marks&) = default;
};

// googletest prints Marks through this when a comparison fails. It gives left before top, whereas
// LongRect is filled top first.
std::ostream& operator<<(std::ostream& out, const Marks& m) {
  return out << m.count << " in (" << m.box.left << ", " << m.box.top << ")-(" << m.box.right << ", " << m.box.bottom
             << ")";
}

// The marks of the rows top to bottom (excluded) only.
Marks MarksInRows(const CBitMap* bits, SInt32 top, SInt32 bottom) {
  Marks m;
  LongRect all;
  bits->GetBounds(&all);
  // The rows are clamped to the bit map, so a caller may pass a band reaching past it. A band that
  // is empty or wholly outside gives zero marks.
  for (SInt32 v = std::max(top, all.top); v < std::min(bottom, all.bottom); ++v)
    for (SInt32 h = all.left; h < all.right; ++h) {
      if (!bits->IsSet(h, v)) continue;
      // The first mark replaces the zero box, because taking the minimum with it would hold top
      // and left at 0. A mark at row 40, column 30 gives {40, 30, 41, 31}, and one at row 41,
      // column 31 widens that to {40, 30, 42, 32}.
      m.box = m.count++ ? LongRect{std::min(m.box.top, v), std::min(m.box.left, h), std::max(m.box.bottom, v + 1),
                                   std::max(m.box.right, h + 1)}
                        : LongRect{v, h, v + 1, h + 1};
    }
  return m;
}

Marks MarksOf(const CBitMap* bits) {
  LongRect all;
  bits->GetBounds(&all);
  return MarksInRows(bits, all.top, all.bottom);
}

// Flattens the picture row by row so that two can be compared exactly. The vector carries no
// width, so only bit maps of the same bounds should be compared this way.
std::vector<bool> BitsOf(const CBitMap* bits) {
  LongRect all;
  bits->GetBounds(&all);
  std::vector<bool> out;
  for (SInt32 v = all.top; v < all.bottom; ++v)
    for (SInt32 h = all.left; h < all.right; ++h) out.push_back(bits->IsSet(h, v));
  return out;
}

// Drives the tools without the event loop. A stroke is Press, any number of MoveTo calls, then
// Release, and the field last carries the previous point from one call to the next. Points are
// LongPt, row first and column second, while IsSet takes the column first.
class SketchTools : public PaneDocumentFixture {
 protected:
  void SetUp() override {
    PaneDocumentFixture::SetUp();
    overlay = pane->MakeSketchOverlay();
    ASSERT_NE(overlay, nullptr);
    // The program's block for the last text, as the application allocates it at start.
    savedText = gLastToolText;
    savedTextLength = gLastToolTextLength;
    textBlock = std::make_unique<char[]>(kLastToolTextSize);
    // Copies the 15 characters without a terminating zero. The text's end is known only from
    // gLastToolTextLength, so the two globals must change together.
    std::memcpy(textBlock.get(), "Type text here.", 15);
    gLastToolText = textBlock.get();
    gLastToolTextLength = 15;
  }
  void TearDown() override {
    // The modifiers and the replaced globals outlive a test, so they are put back here. The text
    // pointer must also leave textBlock before the fixture frees it.
    vlui::SetModifiers(0);
    vlviews::gNewSketchBitMap = savedMaker;
    gNewSketchTextRecord = savedRecordMaker;
    gLastToolText = savedText;
    gLastToolTextLength = savedTextLength;
    PaneDocumentFixture::TearDown();
  }

  // A tool's press at the point, as the pane's tracking begins it.
  template <class Tool>
  Owned<Tool> Press(LongPt at) {
    Owned<Tool> tool(new Tool);
    if constexpr (std::is_same_v<Tool, CToolPencil>)
      tool->IToolPencil(pane, overlay);
    else
      tool->IToolEraser(pane, overlay);
    pane->Prepare();
    tool->BeginTracking(&at);
    // The first MoveTo or Release after a press continues from the pressed point.
    last = at;
    return tool;
  }
  // A poll at the point, pinned into the frame as the pane's tracking pins it.
  void MoveTo(VL2DDrawingTools* tool, LongPt to, UInt16 modifiers = 0) {
    vlui::SetModifiers(modifiers);
    LongRect frame;
    pane->GetFrame(&frame);
    // Pinning comes before last is updated, so the next poll starts from the pinned point and not
    // from where the mouse really was.
    PinInLongRect(&frame, &to);
    // The start passed on is the previous poll's point, not the point of the press. A Shift
    // segment's anchor therefore has to be remembered by the tool itself.
    LongPt start = last;
    pane->Prepare();
    tool->KeepTracking(&to, &last, &start);
    last = to;
  }
  void Release(VL2DDrawingTools* tool, UInt16 modifiers = 0) {
    vlui::SetModifiers(modifiers);
    // The release happens where the last poll was. To end a stroke elsewhere, call MoveTo first.
    LongPt at = last, start = last;
    pane->Prepare();
    tool->EndTracking(&at, &last, &start);
  }
  // The text tool's click at the point, its dialog answered by the input queued before.
  Owned<CToolText> PlaceText(LongPt at) {
    Owned<CToolText> tool(new CToolText);
    tool->IToolText(pane, overlay);
    pane->Prepare();
    // There is no previous point for a click, hence the null. The dialog runs inside this call, so
    // input queued after it would come too late.
    tool->DrawSegment(&at, nullptr);
    return tool;
  }
  std::string LastText() const { return std::string(gLastToolText, std::size_t(gLastToolTextLength)); }
  void Fill() {
    overlay->BeginDrawing();
    LongRect all;
    overlay->GetBounds(&all);
    Rect r;
    // The port's drawing calls take 16-bit rectangles, so the overlay's long bounds are converted
    // first.
    LongToQDRect(&all, &r);
    PortPaintRect(&r);
    overlay->EndDrawing();
  }

  // The overlay made in SetUp, not owned here. Tests that undo read pane->sketchLayer instead and
  // then bring this field back in line with it.
  CBitMap* overlay = nullptr;
  LongPt last;
  // Read when the fixture is constructed, before a test can put its failing maker in place.
  CBitMap* (*savedMaker)() = vlviews::gNewSketchBitMap;
  TEHandle (*savedRecordMaker)(const Rect*, const Rect*) = gNewSketchTextRecord;
  Ptr savedText = nullptr;
  SInt16 savedTextLength = 0;
  // Holds the bytes gLastToolText points at during a test, so it must live until TearDown has
  // restored that pointer.
  std::unique_ptr<char[]> textBlock;
};

}  // namespace

TEST_F(SketchTools, TheOverlayIsAClearedBitMapOfThePaneLaidOverWithTransferModeOne) {
  LongRect bounds;
  overlay->GetBounds(&bounds);
  EXPECT_EQ(bounds.right - bounds.left, pane->paneRect.right - pane->paneRect.left);
  EXPECT_EQ(bounds.bottom - bounds.top, pane->paneRect.bottom - pane->paneRect.top);
  EXPECT_EQ(overlay->GetTransferMode(), srcOr);
  EXPECT_EQ(MarksOf(overlay).count, 0);
  EXPECT_TRUE(pane->sketchShown);
  EXPECT_EQ(pane->MakeSketchOverlay(), overlay) << "made once";
}

TEST_F(SketchTools, APencilClickLeavesATwoPixelDotAndAnEraserClickClearsSixteen) {
  auto pencil = Press<CToolPencil>({40, 30});
  Release(pencil.get());
  EXPECT_TRUE(pencil->HasChanged());
  // The pen hangs down and to the right of the click: rows 40 and 41 by columns 30 and 31 make 4
  // marks.
  EXPECT_EQ(MarksOf(overlay), (Marks{4, {40, 30, 42, 32}}));

  // The overlay is filled first because erasing on an empty one would show nothing. The click must
  // then clear exactly 16 * 16 = 256 marks.
  Fill();
  const long all = MarksOf(overlay).count;
  auto eraser = Press<CToolEraser>({50, 60});
  Release(eraser.get());
  EXPECT_EQ(MarksOf(overlay).count, all - 256);
  // The scan goes one pixel beyond the erased square on each side, so a square too large or
  // shifted by one is caught as well as one too small.
  for (SInt32 v = 49; v <= 66; ++v)
    for (SInt32 h = 59; h <= 76; ++h)
      EXPECT_EQ(overlay->IsSet(h, v), !(h >= 60 && h < 76 && v >= 50 && v < 66)) << h << ", " << v;
}

TEST_F(SketchTools, APencilDragFillsTheSweptPenWithoutGapsAndIsPinnedToTheFrame) {
  auto pencil = Press<CToolPencil>({10, 10});
  MoveTo(pencil.get(), {25, 40});
  Release(pencil.get());
  // From (10, 10) to (40, 25) in one poll: one hexagon joins the two pen squares.
  EXPECT_EQ(MarksOf(overlay).box, (LongRect{10, 10, 27, 42}));
  for (SInt32 h = 10; h <= 40; ++h) {
    // The drag falls 15 rows over 30 columns, one row for every two columns, so column 40 is
    // checked at row 25.
    const SInt32 v = 10 + (h - 10) / 2;
    EXPECT_TRUE(overlay->IsSet(h, v)) << "no gap at " << h;
  }

  // Out of the pane to the left and down along it: drawn along the frame's edge.
  LongRect frame;
  pane->GetFrame(&frame);
  auto again = Press<CToolPencil>({100, frame.left + 20});
  MoveTo(again.get(), {100, frame.left - 300});
  // Both points are pinned to the left edge, so this poll draws straight down the frame's first
  // column.
  MoveTo(again.get(), {200, frame.left - 300});
  Release(again.get());
  for (SInt32 v = 100; v <= 200; v += 10) EXPECT_TRUE(overlay->IsSet(frame.left, v)) << "on the edge at " << v;
}

TEST_F(SketchTools, ShiftShowsAStraightSegmentOnTheScreenAndTheReleaseOrLettingGoKeepsIt) {
  // Shift pressed at (10, 40), released with Shift down: the segment goes in.
  auto pencil = Press<CToolPencil>({10, 10});
  MoveTo(pencil.get(), {10, 40});
  const Marks freehand = MarksOf(overlay);
  // The first poll with Shift fixes the anchor at the previous point, row 10, column 40. Later
  // polls move only the segment's far end.
  MoveTo(pencil.get(), {30, 80}, kShift);
  MoveTo(pencil.get(), {10, 120}, kShift);
  EXPECT_EQ(MarksOf(overlay), freehand) << "shown on the screen only";
  Release(pencil.get(), kShift);
  EXPECT_TRUE(overlay->IsSet(80, 10)) << "the segment from the anchor to the release";
  // Column 60, row 20 is the middle of the abandoned segment from (40, 10) to (80, 30), so a mark
  // here would mean it had been drawn into the overlay.
  EXPECT_FALSE(overlay->IsSet(60, 20)) << "not the segment the mouse left";
  // Only rows 10 and 11 are marked. The abandoned segment would have pushed the bottom to 32.
  EXPECT_EQ(MarksOf(overlay).box, (LongRect{10, 10, 12, 122}));

  // Shift let go first: the segment stays and the stroke goes on from its end.
  auto second = Press<CToolPencil>({10, 100});
  MoveTo(second.get(), {60, 100}, kShift);
  // This poll without Shift does two things: it puts the vertical segment into the overlay and
  // draws on from row 60 to column 140. The points checked below lie off the first stroke, which
  // covers only rows 10 and 11.
  MoveTo(second.get(), {60, 140});
  Release(second.get());
  EXPECT_TRUE(overlay->IsSet(100, 40)) << "the segment kept";
  EXPECT_TRUE(overlay->IsSet(120, 60)) << "freehand again from its end";
}

TEST_F(SketchTools, UndoAndRedoExchangeTheWholeOverlayWithItsBackup) {
  auto pencil = Press<CToolPencil>({10, 10});
  Release(pencil.get());
  const std::vector<bool> after = BitsOf(overlay);
  pencil->Undo();
  // Read through the pane, since an undo may leave a different bit map as its overlay than the one
  // the fixture noted.
  EXPECT_EQ(MarksOf(pane->sketchLayer).count, 0);
  pencil->Redo();
  EXPECT_EQ(BitsOf(pane->sketchLayer), after);
  // A second undo shows that the redo left a usable backup behind.
  pencil->Undo();
  EXPECT_EQ(MarksOf(pane->sketchLayer).count, 0);
  overlay = pane->sketchLayer;
}

TEST_F(SketchTools, AnEraseAllIsUndoneToThePictureBefore) {
  auto pencil = Press<CToolPencil>({10, 10});
  MoveTo(pencil.get(), {30, 30});
  Release(pencil.get());
  const std::vector<bool> before = BitsOf(overlay);
  Owned<VL2DEraseAllTask> eraseAll(new VL2DEraseAllTask);
  eraseAll->IVL2DEraseAllTask(pane, overlay);
  // The task is carried out directly and never given to the document, so this test keeps ownership
  // of it and calls Undo itself.
  eraseAll->Do();
  EXPECT_TRUE(eraseAll->HasChanged());
  EXPECT_EQ(MarksOf(pane->sketchLayer).count, 0);
  eraseAll->Undo();
  EXPECT_EQ(BitsOf(pane->sketchLayer), before);
  overlay = pane->sketchLayer;
}

TEST_F(SketchTools, ABackupReadsBackAsTheOverlayWhateverItHolds) {
  // The fixed seed gives the same pictures on every run, so a failing round can be repeated.
  std::mt19937 random(72);
  LongRect all;
  overlay->GetBounds(&all);
  for (int round = 0; round < 4; ++round) {
    overlay->BeginDrawing();
    PortEraseRect(&pane->paneRect);
    for (int k = 0; k < 200; ++k) {
      const auto h = SInt16(random() % SInt32(all.right)), v = SInt16(random() % SInt32(all.bottom));
      // Spots are 1 to 7 rows high and 1 to 13 columns wide at arbitrary columns, so their edges
      // fall at varied bit positions within a byte. Some run past the overlay's edge and are
      // clipped.
      const Rect dot{v, h, SInt16(v + 1 + random() % 7), SInt16(h + 1 + random() % 13)};
      PortPaintRect(&dot);
    }
    overlay->EndDrawing();
    // Even rounds use srcCopy and odd ones srcOr, because the copy must not depend on the mode the
    // overlay is laid over with.
    overlay->SetTransferMode(round % 2 ? srcOr : srcCopy);
    Owned<CBitMap> backup(vlviews::CopyOverlay(pane, overlay, &all));
    EXPECT_EQ(BitsOf(backup.get()), BitsOf(overlay)) << "round " << round;
  }
  overlay->SetTransferMode(srcOr);
}

TEST_F(SketchTools, ABackupThatCannotBeHadLeavesTheOverlayAndTheTaskUnchanged) {
  auto pencil = Press<CToolPencil>({10, 10});
  Release(pencil.get());
  const std::vector<bool> before = BitsOf(overlay);
  // Replaced only now, since the first pencil needed a real backup to leave its dot.
  vlviews::gNewSketchBitMap = []() -> CBitMap* { return nullptr; };
  Owned<CToolPencil> failing(new CToolPencil);
  failing->IToolPencil(pane, overlay);
  LongPt at{50, 50};
  pane->Prepare();
  try {
    failing->BeginTracking(&at);
    // Reached only when BeginTracking returns normally. The try block is used instead of
    // EXPECT_THROW so that the error code can be checked too.
    ADD_FAILURE() << "no failure passed on";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory);
  }
  EXPECT_FALSE(failing->HasChanged());
  EXPECT_EQ(failing->GetBackup(), nullptr);
  EXPECT_EQ(BitsOf(overlay), before);
}

TEST_F(SketchTools, DisposingTheLastSketchTaskClearsThePanesField) {
  auto pencil = Press<CToolPencil>({10, 10});
  Release(pencil.get());
  pane->lastSketchTask = pencil.get();
  // The task is destroyed while the pane still points at it, so its destruction has to clear the
  // field or the pane would keep a dangling pointer.
  pencil.reset();
  EXPECT_EQ(pane->lastSketchTask, nullptr);
}

// ---- The swept pen shape ----

namespace {

struct Pt {
  double x, y;
};

// Twice the signed area of the triangle o, a, b: its sign tells which way the path turns at a, and
// zero means the three lie on one line. For (0, 0), (1, 0), (0, 1) it is 1.
double Cross(const Pt& o, const Pt& a, const Pt& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of the points (monotone chain), counter-clockwise in x right, y down terms.
std::vector<Pt> Hull(std::vector<Pt> p) {
  // The chain needs the points ordered by x and then y. Duplicates may stay, as the passes below
  // drop them.
  std::sort(p.begin(), p.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Pt> h(2 * p.size());
  std::size_t k = 0;
  // The first pass builds one side from left to right. A point is removed when the next one makes
  // no strict turn, which also discards repeated and collinear points.
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The second pass builds the other side from right to left. It starts at the last point but one,
  // since the last is already in h, and t keeps it from removing points of the first side. The
  // list must not be empty, or the unsigned size minus one would wrap.
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The second pass ends on the starting point again, so that repeated last entry is cut off.
  h.resize(k - 1);
  return h;
}

// Whether the pixel is filled when the hull is scanned at pixel centres: on the row's centre
// line the hull spans [left, right), a centre on the left edge in and one on the right edge out.
bool Inside(const std::vector<Pt>& hull, SInt16 h, SInt16 v) {
  // Hull corners are whole numbers and centres lie at halves, so a row's centre line never passes
  // through a corner.
  const double y = v + 0.5, x = h + 0.5;
  // If no edge crosses the row, left stays above right and the pixel counts as outside.
  double left = 1e9, right = -1e9;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Pt& p = hull[i];
    const Pt& q = hull[(i + 1) % hull.size()];
    // Edges wholly above or below the line are skipped. Horizontal ones are among them, which
    // keeps the division below from dividing by zero.
    if ((p.y <= y) == (q.y <= y)) continue;
    // Take the first case, pen 2, at row 20, so y is 20.5. The edge from (10, 14) to (40, 32)
    // crosses at 10 + 6.5 * 30 / 18 = 20.83 and the one from (12, 12) to (42, 30) at 26.17. Pixels
    // 21 to 25 have their centres between the two and are filled.
    const double crossing = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
    left = std::min(left, crossing);
    right = std::max(right, crossing);
  }
  return left <= x && x < right;
}

// The excluded right and bottom serve as true corners, because a rectangle's pixels cover the area
// right up to those lines.
std::vector<Pt> Corners(const LongRect& r) {
  return {{double(r.left), double(r.top)},
          {double(r.right), double(r.top)},
          {double(r.right), double(r.bottom)},
          {double(r.left), double(r.bottom)}};
}

}  // namespace

TEST_F(SketchTools, TheSweptPenShapeIsTheConvexHullOfTheTwoSquaresPixelForPixel) {
  struct Case {
    const char* where;
    LongPt a, b;
    SInt16 pen;
  };
  const Case cases[] = {
      {"A right of and below B", {30, 40}, {12, 10}, 2}, {"A right of and above B", {10, 40}, {27, 12}, 16},
      {"A left of and below B", {33, 10}, {12, 45}, 16}, {"A left of and above B", {12, 10}, {30, 41}, 2},
      {"equal squares", {20, 20}, {20, 20}, 16},         {"straight down", {10, 20}, {40, 20}, 2},
  };
  RgnHandle region = PortNewRegion();
  for (const Case& c : cases) {
    Owned<CToolEraser> tool(new CToolEraser);
    tool->IToolEraser(pane, overlay);
    LongRect a, b;
    tool->PenRect(&c.a, &a);
    tool->PenRect(&c.b, &b);
    ASSERT_EQ(tool->GetPenSize(), 16);
    // The eraser's own pen is always 16, so the pencil's size is made by shrinking both rectangles
    // from their top left corners.
    if (c.pen == 2) {
      a.right = a.left + 2, a.bottom = a.top + 2;
      b.right = b.left + 2, b.bottom = b.top + 2;
    }
    pane->Prepare();
    // One region serves all the cases, so each call has to replace the shape left by the one
    // before.
    tool->SweptPenShape(&a, &b, region);
    std::vector<Pt> points = Corners(a);
    for (const Pt& p : Corners(b)) points.push_back(p);
    const std::vector<Pt> hull = Hull(points);
    long differ = 0;
    // 80 by 80 holds every case with room to spare: the farthest right edge is 45 + 16 = 61 and
    // the lowest bottom is 33 + 16 = 49.
    for (SInt16 v = 0; v < 80; ++v)
      for (SInt16 h = 0; h < 80; ++h) {
        const bool expected = Inside(hull, h, v);
        // Differences are counted rather than expected one by one, so a wrong shape gives one
        // message per case and not thousands.
        differ += PortPtInRegion(Point{v, h}, region) != expected;
      }
    EXPECT_EQ(differ, 0) << c.where;
  }
  PortFreeRegion(region);
}

// ---- Starting a tool, erasing all ----

TEST_F(SketchTools, StartingASketchToolDropsTheLastStepFirstEvenWhenItThenFails) {
  auto pencil = Press<CToolPencil>({10, 10});
  Release(pencil.get());
  // Ownership is let go because the step is handed over through Notify on the document. The Owned
  // pointer must not delete it as well.
  CToolPencil* kept = pencil.release();
  pane->lastSketchTask = kept;
  document->Notify(kept);
  ASSERT_EQ(app->GetLastTask(), kept);
  vlviews::gNewSketchBitMap = []() -> CBitMap* { return nullptr; };
  // Tool 9 is the eraser. Its backup fails, yet the earlier step must already be gone from both
  // the application and the pane.
  EXPECT_THROW(pane->SketchToolClick(Point{20, 20}, 9), DETException);
  EXPECT_EQ(app->GetLastTask(), nullptr);
  EXPECT_EQ(pane->lastSketchTask, nullptr);
}

TEST_F(SketchTools, ErasingAllIsOneStepAndWithoutAnOverlayNothing) {
  auto pencil = Press<CToolPencil>({10, 10});
  Release(pencil.get());
  ASSERT_TRUE(pane->EraseSketchOverlay());
  EXPECT_EQ(MarksOf(pane->sketchLayer).count, 0);
  ASSERT_NE(app->GetLastTask(), nullptr);
  EXPECT_EQ(app->GetLastTask(), pane->lastSketchTask);
  EXPECT_EQ(app->GetLastTask()->GetNameIndex(), VL2DEraseAllTask::kEraseName);

  // The overlay goes with the step that works on it; without one, another step stays.
  pane->DisposeSketchLayer();
  EXPECT_EQ(app->GetLastTask(), nullptr);
  auto* other = new CTask;
  other->Init(1);
  document->Notify(other);
  EXPECT_FALSE(pane->EraseSketchOverlay());
  EXPECT_EQ(app->GetLastTask(), other);
  EXPECT_EQ(pane->sketchLayer, nullptr);
  // The bit map was disposed with the layer, so the fixture must not keep pointing at it.
  overlay = nullptr;
}

// ---- The text tool ----

TEST_F(SketchTools, TheTextGoesOnTheFirstBaselineStartingEndingOrCentredAtTheClick) {
  const LongPt click{120, 200};
  // Must match the size measured below, or the expected rows would belong to another font size.
  app->textSizeIndex = 12;
  FontInfo info;
  {
    pane->Prepare();
    PortTextFont(app->textFontNumber);
    PortTextSize(12);
    PortTextFace(0);
    PortGetFontInfo(&info);
  }
  // The click is on the baseline, so the line's top lies one ascent above it. With an ascent of
  // 12, a descent of 3 and a leading of 1, the tops would be 120 - 12 = 108 and 108 + 16 = 124.
  const SInt32 firstLineTop = click.v - info.ascent,
               secondLineTop = firstLineTop + info.ascent + info.descent + info.leading;
  // Each line's marks lie within 2 pixels of where its justification puts it.
  for (SInt16 justification : {CToolText::kJustLeft, CToolText::kJustRight, CToolText::kJustCentre}) {
    SCOPED_TRACE(justification);
    overlay->BeginDrawing();
    LongRect all;
    overlay->GetBounds(&all);
    // Marks left from the previous justification would widen the boxes measured in this round.
    LongEraseRect(&all);
    overlay->EndDrawing();
    app->textJustification = justification;
    input.Replace("Wall");
    // Return starts a new line in the text, while the Enter key further down closes the dialog
    // with OK.
    input.Return();
    input.Type("North wing");
    input.Key(char(kEnterChar));
    auto tool = PlaceText(click);
    EXPECT_TRUE(tool->HasChanged());
    ASSERT_NE(tool->GetBackup(), nullptr);
    EXPECT_EQ(LastText(), "Wall\rNorth wing");
    const Marks first = MarksInRows(overlay, firstLineTop, secondLineTop);
    const Marks second = MarksInRows(overlay, secondLineTop, all.bottom);
    ASSERT_GT(first.count, 0);
    ASSERT_GT(second.count, 0);
    // Together the bands run from the first line's top to the overlay's bottom, so equal counts
    // mean nothing was drawn above the first line.
    EXPECT_EQ(MarksOf(overlay).count, first.count + second.count);
    // No descender in "Wall": its marks end on the baseline.
    EXPECT_NEAR(first.box.bottom, click.v, 1);
    for (const Marks& line : {first, second}) {
      switch (justification) {
        case CToolText::kJustLeft:
          EXPECT_NEAR(line.box.left, click.h, 2);
          break;
        case CToolText::kJustRight:
          EXPECT_NEAR(line.box.right, click.h, 2);
          break;
        default:
          // Left plus right is twice the centre, which avoids halving: a line from 180 to 220
          // gives 400 = 2 * 200. A tolerance of 3 here is 1.5 pixels at the centre.
          EXPECT_NEAR(line.box.left + line.box.right, 2 * click.h, 3);
          break;
      }
    }
  }
}

TEST_F(SketchTools, TheDialogOffersTheLastTextAndACancelChangesNothing) {
  std::string offered, offeredNext;
  // Queued ahead of Replace, so it reads the text the dialog opened with and not the new one.
  input.Capture(2, &offered);
  input.Replace("Porch");
  input.Key(char(kEnterChar));
  auto placed = PlaceText({60, 40});
  EXPECT_EQ(offered, "Type text here.");
  const std::vector<bool> before = BitsOf(overlay);

  input.Capture(2, &offeredNext);
  input.Replace("Not this");
  input.Escape();
  auto cancelled = PlaceText({90, 40});
  EXPECT_EQ(offeredNext, "Porch");
  EXPECT_FALSE(cancelled->HasChanged());
  // A cancelled dialog takes no backup, so there is nothing for an undo to put back.
  EXPECT_EQ(cancelled->GetBackup(), nullptr);
  EXPECT_EQ(BitsOf(overlay), before);
  EXPECT_EQ(LastText(), "Porch");
}

TEST_F(SketchTools, ATextLongerThanTheBlockIsPlacedAndTheBlockKeepsItsFirstBytes) {
  // 2,500 lines: a box higher than 16-bit coordinates reach, far past the pane.
  std::string longText;
  // Two bytes a line make 5,000 bytes in all.
  for (int i = 0; i < 2500; ++i) longText += (i % 2 ? "b\r" : "a\r");
  // What a dialog whose item takes that much holds when OK is pressed.
  input.Then([&] {
    // This runs when the queue reaches it, with the dialog open, so the command target is the
    // dialog's text item.
    auto* item = dynamic_cast<CAbstractText*>(gCommandTarget);
    ASSERT_NE(item, nullptr);
    item->SetTextPtr(longText.data(), long(longText.size()));
  });
  input.Key(char(kEnterChar));
  auto placed = PlaceText({40, 10});
  EXPECT_TRUE(placed->HasChanged());
  EXPECT_GT(MarksOf(overlay).count, 0);
  EXPECT_EQ(gLastToolTextLength, kLastToolTextSize);
  EXPECT_EQ(LastText(), longText.substr(0, kLastToolTextSize));

  std::string offered;
  input.Then([&] {
    auto* item = dynamic_cast<CAbstractText*>(gCommandTarget);
    ASSERT_NE(item, nullptr);
    // The characters are copied out now, because the item goes away with the dialog.
    offered.assign(*item->GetTextHandle(), std::size_t(item->GetLength()));
  });
  input.Escape();
  PlaceText({40, 10});
  EXPECT_EQ(offered, longText.substr(0, kLastToolTextSize));
}

TEST_F(SketchTools, ATextRecordThatCannotBeMadePassesTheFailureOnAndDrawsNothing) {
  gNewSketchTextRecord = [](const Rect*, const Rect*) -> TEHandle { return nullptr; };
  input.Replace("Stair");
  input.Key(char(kEnterChar));
  Owned<CToolText> tool(new CToolText);
  tool->IToolText(pane, overlay);
  LongPt at{50, 50};
  pane->Prepare();
  EXPECT_THROW(tool->DrawSegment(&at, nullptr), CException);
  // The failure comes after the backup and before any drawing or storing, so the overlay stays
  // empty and "Stair" does not become the last text.
  EXPECT_NE(tool->GetBackup(), nullptr) << "the backup was taken first";
  EXPECT_EQ(MarksOf(overlay).count, 0);
  EXPECT_EQ(LastText(), "Type text here.");
}
