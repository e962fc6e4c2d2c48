/*
 * Drives a scene pane and its window through drawing, mouse tracking, printing, scrolling, window
 * numbering and activation, and checks the results by render counts, scene change counts,
 * preferences, alerts and window images. A drag is simulated by an event source that feeds the
 * program a new mouse position each time it polls the button, so the pane's own tracking loop runs
 * to its end inside one call. Render counts are compared as differences, with the pane usually
 * drawn beforehand so that earlier stale state is not counted. Tests for stored window sizes use a
 * separate fixture because they change a global flag before making the scene.
 */
#include "SceneWindowFixture.h"

#include <vector>

#include "AlertSink.h"
#include "CScrollBar.h"
#include "DCEventSink.h"
#include "EventBroker.h"
#include "GoldenTest.h"
#include <functional>
#include "Events.h"
#include "ShellStartup.h"
#include "camera/D3Gesture.h"

namespace {

// Holds the button down while the program polls it, moving the mouse along the points (global
// coordinates), one step for each poll, then lets go.
class DragSource : public vlui::EventSource {
 public:
  // `atLast` runs at the poll after the last point, before the button goes up.
  explicit DragSource(std::vector<Point> path, std::function<void()> atLast = {})
      : points(std::move(path)), last(std::move(atLast)) {
    // The button is down as soon as the source exists, so the first poll of a tracking loop
    // already finds a press in progress.
    vlui::SetButton(true);
    if (!points.empty()) vlui::SetMouse(points.front());
  }
  void Refill() override {}
  void PollFor(vlui::PollKind kind) override {
    // Polls of other kinds must not use up a point, or the number of mouse steps would depend on
    // what else the program asks for.
    if (kind != vlui::PollKind::kButton) return;
    if (next < points.size()) {
      // The first poll sets the front point again, since the constructor has already put the mouse
      // there. With three points, polls one to three move the mouse, poll four runs the callback
      // if there is one, and the next poll releases the button.
      vlui::SetMouse(points[next++]);
    } else if (last) {
      // The callback is taken out and the member emptied before it runs, so a button poll made
      // from inside it releases the button instead of running it again. The explicit nullptr is
      // needed because a moved-from std::function has an unspecified state.
      std::function<void()> run = std::move(last);
      last = nullptr;
      run();
    } else {
      vlui::SetButton(false);
    }
  }

 private:
  std::vector<Point> points;
  std::function<void()> last;
  std::size_t next = 0;
};

// Gives each test a new scene with one window. The pointers are plain references into the
// application's objects; closing the directors is left to the base fixture's TearDown.
class ScenePanoramaTest : public SceneWindowFixture {
 protected:
  void SetUp() override {
    SceneWindowFixture::SetUp();
    document = NewScene();
    ASSERT_NE(document, nullptr);
    pane = Pane(document);
    ASSERT_NE(pane, nullptr);
  }
  // The tool is a preference of the document's model, so it is set there and not on the pane.
  void SetTool(std::int32_t tool) { document->GetModel().SetPref(kD3PrefTypeLong, kD3PrefTool, &tool); }
  // A point of the pane in global coordinates.
  Point Global(SInt16 h, SInt16 v) {
    // Both point types are filled vertical first, although the parameters come as h, v. The pane's
    // frame coordinates go through the window's to the global ones.
    LongPt p{v, h};
    pane->FrameToWind(&p);
    Point global{SInt16(p.v), SInt16(p.h)};
    pane->GetWindow()->WindowToGlobal(&global);
    return global;
  }
  // Presses at the pane's point and drags through the others, all in the pane's coordinates.
  void Drag(std::vector<Point> path, SInt16 modifiers = 0, std::function<void()> atLast = {}) {
    // The path must not be empty, because its first point is the press. The global copy feeds the
    // mouse, while DoClick gets the same point in pane coordinates.
    std::vector<Point> global;
    for (Point p : path) global.push_back(Global(p.h, p.v));
    DragSource source(global, std::move(atLast));
    vlui::SetModifiers(UInt16(modifiers));
    // The source must be in place before DoClick, which polls it while tracking. It is a local
    // object, so the previous source has to be put back before this method returns.
    vlui::EventSource* previous = vlui::SetEventSource(&source);
    pane->Prepare();
    pane->DoClick(path.front(), modifiers, long(PortTickCount()));
    vlui::SetEventSource(previous);
    // A press that ends without tracking never polls the source to its release, so the button is
    // let go here in any case.
    vlui::SetButton(false);
    vlui::SetModifiers(0);
  }
  testing::AssertionResult WindowLooks(const char* golden) {
    return vltest::WindowMatches(pane->GetWindow()->GetMacWindow(), vltest::GoldenBeside(__FILE__, golden),
                                 {.channel = 8, .share = 0.01});
  }
  // The count belongs to the class and not to this pane, so renders by a second window's pane
  // count too. Take it before an action and compare the difference.
  long Renders() const { return DUScenePanorama::RenderCount(); }

  DUModelDocument* document = nullptr;
  DUScenePanorama* pane = nullptr;
};

TEST_F(ScenePanoramaTest, TwoUpdatesOfAnUnchangedSceneRenderOnceThenCopyTheCache) {
  pane->GetScene().PanAndZoom(0.0f, 0.0f, 0.5f);  // whatever was drawn before is stale now
  const long before = Renders();
  // This draw renders and fills the cache; the second one finds it current, which leaves the total
  // at one.
  pane->DrawNow();
  EXPECT_TRUE(pane->CacheIsCurrent());
  pane->DrawNow();
  EXPECT_EQ(Renders() - before, 1);
  // A change of the scene makes the next update render again.
  pane->GetScene().PanAndZoom(0.1f, 0.0f, 0.0f);
  EXPECT_FALSE(pane->CacheIsCurrent());
  pane->DrawNow();
  EXPECT_EQ(Renders() - before, 2);
}

TEST_F(ScenePanoramaTest, WithoutAnOffscreenWorldThePaneDrawsStraightIntoTheWindow) {
  pane->DrawNow();
  // The cache must exist first, otherwise its absence at the end would prove nothing.
  ASSERT_NE(pane->GetCache(), nullptr);
  // A frame too large for a world of its size in memory: the cache goes and the scene draws
  // straight into the window (what of it shows).
  pane->ResizeFrame(32000, 32000, false);
  pane->GetScene().PanAndZoom(0.1f, 0.0f, 0.0f);
  const long before = Renders();
  const Rect area{0, 0, 10, 10};
  pane->Prepare();
  EXPECT_NO_THROW(pane->Draw(&area));
  EXPECT_EQ(pane->GetCache(), nullptr);
  EXPECT_EQ(Renders(), before + 1);
}

TEST_F(ScenePanoramaTest, PicturesAtTheCacheScaleAndDepthReuseIt) {
  pane->DrawNow();
  ASSERT_TRUE(pane->CacheIsCurrent());
  // `renders` is the number of extra renders a picture may cost. At scale 1 both depths expect
  // none; the two other scales expect one each.
  struct Case {
    float scale;
    SInt16 depth;
    long renders;
  } cases[] = {{1.0f, 32, 0}, {1.0f, 16, 0}, {0.5f, 32, 1}, {2.0f, 16, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.depth);
    const long before = Renders();
    PicHandle picture = pane->MakePicture(c.scale, c.depth);
    ASSERT_NE(picture, nullptr);
    const Rect frame = PortPictureFrame(picture);
    // The frame size is rounded to the nearest pixel: a pane 401 wide at scale 0.5 gives 200.5 and
    // so 201.
    EXPECT_EQ(frame.right - frame.left, SInt16(std::lround(pane->GetWidth() * c.scale)));
    EXPECT_EQ(frame.bottom - frame.top, SInt16(std::lround(pane->GetHeight() * c.scale)));
    EXPECT_EQ(Renders() - before, c.renders);
    PortKillPicture(picture);
  }
  // The pictures at other scales were rendered without replacing or invalidating the pane's cache.
  EXPECT_TRUE(pane->CacheIsCurrent());
}

TEST_F(ScenePanoramaTest, EveryPressIsPostedToTheBrokerFirst) {
  struct ClickSink : DCEventSink {
    void HandleEvent(const BrokerRecord& record) override {
      // The cast relies on the sink being subscribed to SceneClickEvent alone. The event is copied
      // so that the checks can read it after the post is over.
      clicks.push_back(static_cast<const SceneClickEvent&>(record));
    }
    std::vector<SceneClickEvent> clicks;
  } sink;
  EventBroker::Current()->Subscribe(&sink, SceneClickEvent{});
  SetTool(1);  // no tool work after the post
  pane->DoClick(Point{40, 30}, SInt16(shiftKey), 77);
  ASSERT_EQ(sink.clicks.size(), 1u);
  const SceneClickEvent& click = sink.clicks.front();
  // The vertical part fills the upper 16 bits: 40 * 65536 + 30 = 2621470.
  EXPECT_EQ(click.word2, (40 << 16) | 30);  // vertical, horizontal
  EXPECT_EQ(click.value16, shiftKey);
  EXPECT_EQ(click.word4, 77);
  EXPECT_EQ(click.pane, pane);
  EXPECT_EQ(click.scene, &pane->GetScene());
  EXPECT_EQ(click.document, document);
}

TEST_F(ScenePanoramaTest, AFailureWhileDrawingIsReportedAndThePaneStaysUsable) {
  // A view without a camera cannot be rendered: the scene library's error reaches the update.
  D3Scene& scene = pane->GetScene();
  // Remembered before the camera is removed, since it selects the slot from which the camera is
  // restored below.
  const std::int32_t kind = scene.GetCameraKind();
  ASSERT_EQ(Q3View_SetCamera(scene.View(), nullptr), kQ3Success);
  // Makes the cache stale. With a current cache the update would only copy it and never reach the
  // failing render.
  scene.PanAndZoom(0.1f, 0.0f, 0.0f);
  vlalert::ClearLog();
  EXPECT_NO_THROW(pane->DrawNow());
  bool reported = false;
  // Both pieces must occur in the same alert text. The line number is matched literally, so the
  // test has to follow when the reported number changes.
  for (const vlalert::Record& record : vlalert::Log())
    for (const std::string& text : record.texts)
      reported = reported || (text.find("DUScenePanorama") != std::string::npos &&
                              text.find("Line: 1058") != std::string::npos);
  EXPECT_TRUE(reported);
  // With its camera again the pane draws as before.
  ASSERT_EQ(Q3View_SetCamera(scene.View(), scene.CameraSlot(kind).Get()), kQ3Success);
  pane->DrawNow();
  EXPECT_TRUE(pane->CacheIsCurrent());
}

TEST_F(ScenePanoramaTest, TheWalkToolStopsAtEveryPress) {
  SetTool(DUScenePanorama::kToolWalk);
  // A speed other than zero, so that the zero read back can only come from the press.
  const float moving = 3.0f;
  pane->GetScene().SetPref(kD3PrefTypeFloat, kD3PrefWalkSpeed, &moving);
  pane->DoClick(Point{20, 20}, 0, 0);
  // Starts at a value that would fail the check if GetPref wrote nothing.
  float speed = -1.0f;
  pane->GetScene().GetPref(kD3PrefTypeFloat, kD3PrefWalkSpeed, &speed);
  EXPECT_EQ(speed, 0.0f);
  EXPECT_FALSE(pane->IsTracking());
}

TEST_F(ScenePanoramaTest, ADragRendersAtMostOncePerMouseStep) {
  SetTool(2);
  // Brings the cache up to date, so that only renders caused by the drag are counted.
  pane->DrawNow();
  const long before = Renders();
  std::vector<Point> path;
  // 21 points, from 100, 100 to 120 down and 140 across, so the drag may render at most 21 times.
  for (SInt16 i = 0; i <= 20; ++i) path.push_back(Point{SInt16(100 + i), SInt16(100 + 2 * i)});
  const std::uint32_t changes = pane->GetScene().ChangeCount();
  Drag(path);
  EXPECT_GT(pane->GetScene().ChangeCount(), changes);
  EXPECT_GT(Renders() - before, 0);
  EXPECT_LE(Renders() - before, long(path.size()));
  EXPECT_FALSE(pane->IsTracking());
}

TEST_F(ScenePanoramaTest, AZoomClickZoomsInByTwoAndADraggedBoxSelectsTheMoveTool) {
  SetTool(DUScenePanorama::kToolZoomBox);
  // The press makes the pane the command target: the command goes up from it to the document.
  const float before = pane->GetScene().GetZoomRatio();
  Drag({Point{120, 150}, Point{122, 153}});  // within 4 pixels: a click
  EXPECT_TRUE(pane->IsCommandTarget());
  EXPECT_NEAR(pane->GetScene().GetZoomRatio() / before, 2.0f, 0.01f);
  EXPECT_EQ(document->GetCameraTool(), DUScenePanorama::kToolZoomBox);
  // This box is 100 high and 80 wide, well past the click limit. Unlike the click, which leaves
  // the tool as it was, it switches the tool to 1.
  Drag({Point{50, 60}, Point{70, 80}, Point{150, 140}});
  EXPECT_EQ(document->GetCameraTool(), 1);
}

TEST_F(ScenePanoramaTest, ANewSceneWindowAndTheZoomBoxWithTheOptionCross) {
  pane->GetWindow()->Update();
  EXPECT_TRUE(WindowLooks("new-scene-window.png"));
  SetTool(DUScenePanorama::kToolZoomBox);
  bool compared = false;
  // The comparison runs while the button is still down, because the box is part of the picture
  // only during tracking.
  Drag({Point{100, 120}, Point{140, 160}, Point{180, 200}}, optionKey, [&] {
    compared = true;
    EXPECT_TRUE(WindowLooks("zoom-box-option.png"));
  });
  // Without this check a drag that ended before the callback would pass with no image compared.
  EXPECT_TRUE(compared);
}

TEST_F(ScenePanoramaTest, TheProbeShowsThePointUnderTheMouse) {
  pane->GetWindow()->Update();
  SetTool(DUScenePanorama::kToolProbe);
  bool compared = false;
  Drag({Point{250, 200}, Point{260, 210}}, 0, [&] {
    compared = true;
    EXPECT_TRUE(WindowLooks("probe-text.png"));
  });
  EXPECT_TRUE(compared);
  EXPECT_EQ(PStrToStd(pane->LastProbeText()).front(), '(');
}

TEST_F(ScenePanoramaTest, TheProbeShowsTheGroundPointAsTextOrNothing) {
  Str255 text;
  FormatProbePoint(nullptr, text);
  EXPECT_EQ(PStrToStd(text), "");
  // The float nearest to -2.345 lies slightly beyond it, so two decimals give -2.35, while 0.004
  // rounds to 0.00.
  const TQ3Point3D point{1.0f, -2.345f, 0.004f};
  FormatProbePoint(&point, text);
  EXPECT_EQ(PStrToStd(text), "(1.00,-2.35,0.00)");
  // The default view looks down onto the ground: a press near the top still meets it.
  SetTool(DUScenePanorama::kToolProbe);
  pane->DoClick(Point{20, 20}, 0, 0);
  EXPECT_EQ(PStrToStd(pane->LastProbeText()).front(), '(');
}

TEST_F(ScenePanoramaTest, AnArrowKeyRunsOneGestureAndRedrawsThroughTheNotice) {
  // Leaves nothing stale, so the one render at the end belongs to the key.
  pane->DrawNow();
  const long before = Renders();
  const std::uint32_t changes = pane->GetScene().ChangeCount();
  EventRecord event{};
  event.what = keyDown;
  pane->DoKeyDown(0, 124, &event);
  EXPECT_EQ(pane->GetScene().ChangeCount(), changes + 1);
  EXPECT_EQ(Renders(), before);  // nothing drawn by the key itself
  EXPECT_FALSE(pane->CacheIsCurrent());
  pane->GetWindow()->Update();  // the refresh the notice asked for
  EXPECT_EQ(Renders(), before + 1);
}

TEST_F(ScenePanoramaTest, APrintedPageKeepsThePaneAspectCentredInHalfInchMargins) {
  const Rect paper{0, 0, 792, 612};  // letter at 72 dpi
  // The printable area starts only 18 units in, a quarter inch, so the half-inch margin of 36 is
  // the one that limits the picture.
  const Rect page{18, 18, 774, 594};
  const Rect printed = DUScenePanorama::PrintedRect(paper, 72, 72, page, 400, 300);
  // 540 by 720 available: the width decides, 540 by 405, centred vertically.
  EXPECT_EQ(printed.left, 36);
  EXPECT_EQ(printed.right, 576);
  EXPECT_EQ(printed.bottom - printed.top, 405);
  // The spare height is 315 and integer division makes the offset 157, so the top is 193 and the
  // bottom 598.
  EXPECT_EQ(printed.top, 36 + (720 - 405) / 2);
  // A tall pane: the height decides, centred horizontally.
  const Rect tall = DUScenePanorama::PrintedRect(paper, 72, 72, page, 100, 400);
  EXPECT_EQ(tall.bottom - tall.top, 720);
  // 720 * 100 / 400 = 180, which leaves 360 across and puts the left edge at 216.
  EXPECT_EQ(tall.right - tall.left, 180);
  EXPECT_EQ(tall.left, 36 + (540 - 180) / 2);
}

// ---- Director, window and scroll pane ----

TEST_F(ScenePanoramaTest, ASecondWindowNumbersBothAndClosingTheFirstRenumbersTheSecond) {
  DUSceneDirector* first = Director(document);
  EXPECT_EQ(TitleOf(first), "Scene - 3D");
  first->DoCommand(DUSceneDirector::cmdNewWindow);
  DUSceneDirector* second = Director(document, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TitleOf(first), "Scene - 3D - 1");
  EXPECT_EQ(TitleOf(second), "Scene - 3D - 2");
  EXPECT_EQ(second->GetPanorama()->GetWidth(), first->GetPanorama()->GetWidth());
  EXPECT_TRUE(first->Close(false));
  EXPECT_EQ(document->CountDirectors(), 1);
  EXPECT_EQ(second->GetWindowNumber(), 1);
  // Titled while the closing window still counted.
  EXPECT_EQ(TitleOf(second), "Scene - 3D - 1");
  // The number is dropped only when the title is built again with a single director left.
  second->UpdateTitle();
  EXPECT_EQ(TitleOf(second), "Scene - 3D");
}

TEST_F(ScenePanoramaTest, ACopiedPaneTakesTheValidCache) {
  pane->DrawNow();
  ASSERT_TRUE(pane->CacheIsCurrent());
  // The test never draws the new pane itself, so a current cache there has to come with the copy.
  Director(document)->DoCommand(DUSceneDirector::cmdNewWindow);
  DUScenePanorama* copy = Pane(document, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->CacheIsCurrent());
}

TEST_F(ScenePanoramaTest, TheBarsFollowTheViewCentre) {
  DUSceneScrollPane* scroll = Director(document)->GetScrollPane();
  struct Case {
    // The bars run from 0 to 10000 and the vertical one is reversed: a centre of 0.25 gives 2500
    // across and 10000 - 2500 = 7500 down. Centres outside 0 to 1 are held at the ends, as 1.2 and
    // -0.5 show.
    TQ3Point2D centre;
    SInt16 h, v;
  } cases[] = {{{1.2f, 1.2f}, 10000, 0}, {{0.25f, 0.25f}, 2500, 7500}, {{-0.5f, -0.5f}, 0, 10000}};
  for (const Case& c : cases) {
    pane->GetScene().SetCentreFraction(c.centre);
    scroll->Calibrate();
    EXPECT_EQ(scroll->GetHScrollBar()->GetValue(), c.h) << c.centre.x;
    EXPECT_EQ(scroll->GetVScrollBar()->GetValue(), c.v) << c.centre.y;
  }
}

TEST_F(ScenePanoramaTest, ADraggedThumbMovesTheViewCentre) {
  DUSceneScrollPane* scroll = Director(document)->GetScrollPane();
  pane->GetScene().SetCentreFraction({0.5f, 0.5f});
  // The expected centre follows the bar's value, 1 - 2500 / 10000 = 0.75. Moving the old centre by
  // the -5000 passed below would give 1.0 instead.
  scroll->GetVScrollBar()->SetValue(2500);
  scroll->DoThumbDragged(0, -5000);
  TQ3Point2D centre{};
  pane->GetPref(kD3PrefTypePoint2D, kD3PrefViewCentre, &centre);
  EXPECT_NEAR(centre.y, 0.75f, 1e-4f);
  EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
  // An arrow of the horizontal bar is one key step of the camera.
  const std::uint32_t changes = pane->GetScene().ChangeCount();
  scroll->DoHorizScroll(21);
  EXPECT_GT(pane->GetScene().ChangeCount(), changes);
}

TEST_F(ScenePanoramaTest, ActivationMakesTheDirectorTheActiveScene) {
  DUSceneDirector* director = Director(document);
  director->ActivateWindow();
  EXPECT_EQ(gActiveSceneDirector, director);
  director->DeactivateWindow();
  EXPECT_EQ(gActiveSceneDirector, nullptr);
  // Active again, so that the close itself has to clear the global; otherwise it would keep
  // pointing to a closed director.
  director->ActivateWindow();
  EXPECT_TRUE(director->Close(false));  // unchanged: no question
  EXPECT_EQ(gActiveSceneDirector, nullptr);
}

class StoredSizeTest : public SceneWindowFixture {
 protected:
  void TearDown() override {
    // The flags are global and outlive the test. Restoring them here also covers a test that an
    // ASSERT ended early.
    gShellFlags = kShellFlagsInitial;
    SceneWindowFixture::TearDown();
  }
};

TEST_F(StoredSizeTest, AStoredViewSizeGivesTheScrollPaneExactlyThatSizeOutsideTheFrame) {
  // Cleared before NewScene, so that the first window is already made without this flag.
  gShellFlags &= ~UInt32(kShellFlagMDI);
  DUModelDocument* document = NewScene();
  D3Model& model = document->GetModel();
  // The first window's scene stores its view with the window's size, then that size changes.
  model.StoreViewHints(Pane(document)->GetScene(), 1, "stored");
  D3ViewHints hints;
  ASSERT_NE(model.FindViewHints(1, &hints), nullptr);
  // The test relies on `hints` referring to the object the model holds, so that the new size
  // reaches the director made below.
  ASSERT_EQ(Q3ViewHints_SetDimensions(hints.Get(), 400, 300), kQ3Success);
  // The dimensions count only while their state is on, so setting 400 by 300 alone would not be
  // enough.
  ASSERT_EQ(Q3ViewHints_SetDimensionsState(hints.Get(), kQ3True), kQ3Success);
  DUSceneDirector* director = new DUSceneDirector(document, 2, &model, 1, true);
  EXPECT_EQ(director->GetScrollPane()->GetWidth(), 400);
  EXPECT_EQ(director->GetScrollPane()->GetHeight(), 300);
}

}  // namespace
