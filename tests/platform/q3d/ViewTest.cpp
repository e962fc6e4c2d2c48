// Views: the state inside a pass, what is refused and reported, passes that fail or are
// cancelled, the renderers' own calls and the drawing engines.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "RAVE.h"
#include "Refusal.h"
#include "RenderSupport.h"
#include "Ticks.h"
#include "internal/GL.h"
#include "internal/Pass.h"

using namespace q3test;

namespace {

class Views : public Library {
 protected:
  void SetUp() override {
    UseFewDrawingThreads();
    Library::SetUp();
  }
  bool Reported(TQ3Error error) const {
    return std::find(Log().errors.begin(), Log().errors.end(), error) != Log().errors.end();
  }
};

// An 8 x 8 canvas seen from above by a view of the renderer, and a red square that fills it.
struct RedSquare {
  explicit RedSquare(TQ3ObjectType renderer = kQ3RendererTypeInteractive) : view(View(renderer, camera, nullptr, canvas)) {}
  Canvas canvas{8, 8};
  Obj camera = OrthographicCamera(1);
  Obj square = Square(1, 0, {1, 0, 0});
  Obj view;
};

bool Untouched(const Canvas& canvas) {
  return std::all_of(canvas.pixels.begin(), canvas.pixels.end(), [](TQ3Uns8 b) { return b == 0xAB; });
}

// ---- The state inside a pass ----

// A world point through world-to-frustum and frustum-to-window lands on the pixel the rendering
// puts it on, in the whole image and in a pane.
TEST_F(Views, MatrixStatesPutAWorldPointOnItsPixel) {
  Obj camera = PerspectiveCamera({1.3f, -0.7f, 2.5f}, {0.1f, 0.2f, 0}, {0, 1, 0.2f});
  const TQ3Point3D world{0.35f, 0.15f, -0.2f};
  TQ3PointData pd{world, nullptr};
  Obj point(Q3Point_New(&pd));
  Obj black = ColorSet({0, 0, 0});
  for (bool pane : {false, true}) {
    SCOPED_TRACE(pane ? "in a pane" : "in the whole image");
    Canvas canvas(48, 40);
    if (pane) {
      TQ3Area area{{10, 6}, {42, 34}};
      Q3DrawContext_SetPaneState(canvas.context, kQ3True);
      Q3DrawContext_SetPane(canvas.context, &area);
    }
    Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
    ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
    TQ3Matrix4x4 toFrustum, toWindow, both;
    ASSERT_EQ(Q3View_GetWorldToFrustumMatrixState(view, &toFrustum), kQ3Success);
    ASSERT_EQ(Q3View_GetFrustumToWindowMatrixState(view, &toWindow), kQ3Success);
    Q3Object_Submit(black, view);
    Q3Object_Submit(point, view);
    ASSERT_EQ(Q3View_EndRendering(view), kQ3ViewStatusDone);
    Q3Matrix4x4_Multiply(&toFrustum, &toWindow, &both);
    TQ3Point3D w;
    Q3Point3D_Transform(&world, &both, &w);
    int drawnX = -1, drawnY = -1;
    for (TQ3Uns32 y = 0; y < canvas.height; ++y)
      for (TQ3Uns32 x = 0; x < canvas.width; ++x)
        if (canvas.At(x, y) == 0) drawnX = int(x), drawnY = int(y);
    ASSERT_GE(drawnX, 0) << "the point was not drawn";
    EXPECT_NEAR(std::floor(w.x), drawnX, 1);
    EXPECT_NEAR(std::floor(w.y), drawnY, 1);
  }
}

TEST_F(Views, StatesExistOnlyInsideAPassAndFollowPushAndPop) {
  Obj view(Q3View_New());
  TQ3Matrix4x4 m;
  EXPECT_EQ(Q3View_GetLocalToWorldMatrixState(view, &m), kQ3Failure);
  EXPECT_TRUE(Reported(kQ3ErrorViewNotStarted));
  // Outside a pass the attribute state is the default attribute set's.
  float ambient = 0;
  ASSERT_EQ(Q3View_GetAttributeState(view, kQ3AttributeTypeAmbientCoefficient, &ambient), kQ3Success);
  EXPECT_EQ(ambient, 1.0f);

  ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
  const float dim = 0.3f;
  Obj set(Q3AttributeSet_New());
  Q3AttributeSet_Add(set, kQ3AttributeTypeAmbientCoefficient, &dim);
  Q3Push_Submit(view);
  Q3Object_Submit(set, view);
  Q3View_GetAttributeState(view, kQ3AttributeTypeAmbientCoefficient, &ambient);
  EXPECT_EQ(ambient, dim);
  TQ3ColorRGB diffuse{};
  ASSERT_EQ(Q3View_GetAttributeState(view, kQ3AttributeTypeDiffuseColor, &diffuse), kQ3Success);
  EXPECT_EQ(diffuse.g, 1.0f);  // the defaults stay under what was submitted
  Q3Pop_Submit(view);
  Q3View_GetAttributeState(view, kQ3AttributeTypeAmbientCoefficient, &ambient);
  EXPECT_EQ(ambient, 1.0f);
  TQ3BoundingBox box;
  EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
}

// ---- Refusals ----

TEST_F(Views, PixmapDrawContextsRefuseWhatTheyCannotHold) {
  TQ3Uns8 image[64];
  struct Case {
    const char* what;
    void* image;
    TQ3Uns32 width, height, rowBytes, pixelSize;
    TQ3PixelType type;
  } cases[] = {
      {"a null image", nullptr, 4, 4, 16, 32, kQ3PixelTypeRGB32},
      {"no width", image, 0, 4, 16, 32, kQ3PixelTypeRGB32},
      {"a negative height", image, 4, TQ3Uns32(-4), 16, 32, kQ3PixelTypeRGB32},
      {"a side above 16384", image, 16385, 1, 65540, 32, kQ3PixelTypeRGB32},
      {"rows shorter than their pixels", image, 4, 4, 15, 32, kQ3PixelTypeRGB32},
      {"an unsupported pixel size", image, 4, 4, 16, 8, kQ3PixelTypeRGB32},
      {"a pixel size not the type's", image, 4, 4, 16, 16, kQ3PixelTypeRGB32},
      {"an unknown pixel type", image, 4, 4, 16, 32, TQ3PixelType(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log() = Posted{};
    TQ3PixmapDrawContextData d = PixmapData(c.image, c.width, c.height, c.rowBytes, kQ3PixelTypeRGB32, kQ3EndianBig);
    d.pixmap.pixelSize = c.pixelSize;
    d.pixmap.pixelType = c.type;
    EXPECT_EQ(Q3PixmapDrawContext_New(&d), nullptr);
    EXPECT_TRUE(Reported(kQ3ErrorInvalidParameter));
  }
  TQ3PixmapDrawContextData masked = PixmapData(image, 4, 4, 16, kQ3PixelTypeRGB32, kQ3EndianBig);
  masked.drawContextData.maskState = kQ3True;
  EXPECT_EQ(Q3PixmapDrawContext_New(&masked), nullptr);
  EXPECT_TRUE(Reported(kQ3ErrorUnimplemented));
}

TEST_F(Views, RenderingNeedsACameraARendererAndADrawContext) {
  Canvas canvas(8, 8);
  Obj camera = OrthographicCamera(1);
  Obj square = Square(1, 0, {1, 0, 0});
  struct Case {
    const char* what;
    bool camera, renderer, context;
  } cases[] = {{"no camera", false, true, true},
               {"no renderer", true, false, true},
               {"no draw context", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log() = Posted{};
    Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
    if (!c.camera) Q3View_SetCamera(view, nullptr);
    if (!c.renderer) Q3View_SetRenderer(view, nullptr);
    if (!c.context) Q3View_SetDrawContext(view, nullptr);
    EXPECT_EQ(Q3View_StartRendering(view), kQ3Failure);
    EXPECT_EQ(std::string(vlcore::LastRefusal()), std::string("the view has ") + c.what);
    EXPECT_TRUE(Reported(kQ3ErrorInvalidParameter));
    EXPECT_EQ(Q3Object_Submit(square, view), kQ3Failure);  // no pass runs
    EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusError);
    EXPECT_TRUE(Untouched(canvas));
  }
}

TEST_F(Views, WhatAViewDrawsWithStaysWhileAPassRuns) {
  Canvas canvas(8, 8);
  Obj camera = OrthographicCamera(1);
  Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
  ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
  Obj other = OrthographicCamera(2);
  EXPECT_EQ(Q3View_SetCamera(view, other), kQ3Failure);
  EXPECT_TRUE(Reported(kQ3ErrorViewIsStarted));
  EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(3, 3), 0xFFFFFFu);  // cleared
}

// ---- Passes that fail or are cancelled ----

// An OpenGL error during a pass ends it with an error and leaves the picture alone; the next
// pass draws.
TEST_F(Views, AnOpenGLErrorEndsThePassAndTheViewStaysUsable) {
  RedSquare red;
  Canvas& canvas = red.canvas;
  TQ3Object square = red.square, view = red.view;
  ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
  glEnable(0x7FFF);  // no such capability
  Q3Object_Submit(square, view);
  EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusError);
  EXPECT_TRUE(Reported(kQ3ErrorNotSupported));
  EXPECT_TRUE(Untouched(canvas));
  EXPECT_EQ(Render(view, {square}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(4, 4), 0xFF0000u);
}

// The view's idle method: counts its calls, and answers failure once told to.
struct IdleLog {
  int calls = 0;
  bool stop = false;
};

TQ3Status CountIdle(TQ3ViewObject, const void* data) {
  auto* log = static_cast<IdleLog*>(const_cast<void*>(data));
  ++log->calls;
  return log->stop ? kQ3Failure : kQ3Success;
}

// The idle method is asked by the program's clock (a scene pane's copies a whole picture), not
// after every object: after the first object, then once an interval. Its failure cancels the pass
// at once, and nothing is drawn.
TEST_F(Views, TheIdleMethodIsAskedByTimeAndItsFailureCancelsThePass) {
  struct VirtualClock {
    VirtualClock() { vlclock::UseVirtualClock(true); }
    ~VirtualClock() { vlclock::UseVirtualClock(was); }
    bool was = vlclock::IsVirtual();
  } clock;
  RedSquare red;
  Canvas& canvas = red.canvas;
  TQ3Object square = red.square, view = red.view;
  IdleLog log;
  Q3View_SetIdleMethod(view, CountIdle, &log);
  ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Q3Object_Submit(square, view), kQ3Success);
  EXPECT_EQ(log.calls, 1);
  for (TQ3Uns32 tick = 1; tick <= 5 * q3d::kPassIdleTicks; ++tick) {
    vlclock::Advance(1);
    ASSERT_EQ(Q3Object_Submit(square, view), kQ3Success);
  }
  EXPECT_EQ(log.calls, 6);
  log.stop = true;
  EXPECT_EQ(Q3Object_Submit(square, view), kQ3Success);  // not asked yet
  vlclock::Advance(q3d::kPassIdleTicks);
  EXPECT_EQ(Q3Object_Submit(square, view), kQ3Failure);  // the idle method said stop
  EXPECT_EQ(Q3Object_Submit(square, view), kQ3Failure);
  EXPECT_EQ(log.calls, 7);
  EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusCancelled);
  EXPECT_TRUE(Untouched(canvas));
  Q3View_SetIdleMethod(view, nullptr, nullptr);
  EXPECT_EQ(Render(view, {square}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(4, 4), 0xFF0000u);
}

// Groups shared at every level stand for more objects than a pass takes: it stops with an error.
TEST_F(Views, APassStopsAfterTheMostObjectsItTakes) {
  q3d::SetPassObjectLimitForTest(1000);
  Obj group(Q3DisplayGroup_New());
  Obj square = Square(1, 0, {1, 0, 0});
  Q3Group_AddObject(group, square);
  for (int level = 0; level < 12; ++level) {
    Obj up(Q3DisplayGroup_New());
    Q3Group_AddObject(up, group);
    Q3Group_AddObject(up, group);
    group = std::move(up);
  }
  Canvas canvas(8, 8);
  Obj camera = OrthographicCamera(1);
  Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
  EXPECT_EQ(Render(view, {group}), kQ3ViewStatusError);
  EXPECT_TRUE(Reported(kQ3ErrorOutOfRange));
  q3d::SetPassObjectLimitForTest(0);
  EXPECT_EQ(Render(view, {group}), kQ3ViewStatusDone);
}

// Without OpenGL the renderer reports it once; passes end with an error and draw contexts are
// only cleared.
TEST_F(Views, WithoutOpenGLTheErrorIsReportedOnceAndPicturesStayEmpty) {
  q3d::gl::ResetForTest(0x7777);  // no such EGL platform
  RedSquare red;
  Canvas& canvas = red.canvas;
  TQ3Object square = red.square, view = red.view;
  EXPECT_EQ(Render(view, {square}), kQ3ViewStatusError);
  EXPECT_EQ(std::count(Log().errors.begin(), Log().errors.end(), kQ3ErrorNotSupported), 1);
  EXPECT_EQ(canvas.At(4, 4), 0xFFFFFFu);
  EXPECT_EQ(Render(view, {square}), kQ3ViewStatusError);
  EXPECT_EQ(std::count(Log().errors.begin(), Log().errors.end(), kQ3ErrorNotSupported), 1);
  EXPECT_EQ(QADeviceGetFirstEngine(nullptr), nullptr);
  q3d::gl::ResetForTest(0);
  EXPECT_EQ(Render(view, {square}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(4, 4), 0xFF0000u);
}

// A context that cannot be made current (EGL refuses it while another library's is current on the
// thread) is tried again by every pass: each failure is reported once, with its reason, and the
// picture is cleared; once a pass draws again, a later failure is reported again. A context taken
// away in the middle of a pass (by what the view's idle method runs) stops its drawing the same way.
TEST_F(Views, AContextThatCannotBeMadeCurrentIsTriedAgainAndEachFailureReportedOnce) {
  RedSquare red;
  auto notSupported = [] { return std::count(Log().errors.begin(), Log().errors.end(), kQ3ErrorNotSupported); };
  ASSERT_EQ(Render(red.view, {red.square}), kQ3ViewStatusDone);
  for (int failure = 1; failure <= 2; ++failure) {
    SCOPED_TRACE(failure);
    q3d::gl::RefuseCurrentForTest(true);
    EXPECT_EQ(Render(red.view, {red.square}), kQ3ViewStatusError);
    EXPECT_EQ(Render(red.view, {red.square}), kQ3ViewStatusError);
    EXPECT_EQ(notSupported(), failure);
    EXPECT_STREQ(vlcore::LastRefusal(), "OpenGL cannot be used: another OpenGL context is current on this thread");
    EXPECT_NE(std::string(Q3Error_GetReason()).find("(EGL error 0x3002): another OpenGL context is current"),
              std::string::npos)
        << Q3Error_GetReason();
    EXPECT_EQ(red.canvas.At(4, 4), 0xFFFFFFu);
    q3d::gl::RefuseCurrentForTest(false);
    EXPECT_EQ(Render(red.view, {red.square}), kQ3ViewStatusDone);
    EXPECT_EQ(red.canvas.At(4, 4), 0xFF0000u);
  }
  Obj second = Square(0.5f, 0, {0, 0, 1});
  auto takeContext = [](TQ3ViewObject, const void*) {
    q3d::gl::RefuseCurrentForTest(true);
    return kQ3Success;
  };
  Q3View_SetIdleMethod(red.view, takeContext, nullptr);
  EXPECT_EQ(Render(red.view, {red.square, second}), kQ3ViewStatusError);
  Q3View_SetIdleMethod(red.view, nullptr, nullptr);
  q3d::gl::RefuseCurrentForTest(false);
  EXPECT_EQ(notSupported(), 3);
  EXPECT_EQ(red.canvas.At(4, 4), 0xFFFFFFu);
}

// A pass asks EGL whether its context is still current only after the view's idle method may have
// changed that, not at every object: each asking is a system call, and a large scene has some
// 100,000 objects.
TEST_F(Views, APassAsksForItsContextOnlyAfterTheIdleMethod) {
  RedSquare red;
  std::vector<Obj> squares;
  std::vector<TQ3Object> objects;
  for (int i = 0; i < 40; ++i) {
    squares.push_back(Square(0.2f + 0.01f * float(i), 0, {0, 0, 1}));
    objects.push_back(squares.back());
  }
  // The idle method is asked after the first object, then not again for a long while.
  q3d::SetPassIdleTicksForTest(1000000);
  const std::uint64_t before = q3d::gl::CurrentAskedForTest();
  EXPECT_EQ(Render(red.view, objects), kQ3ViewStatusDone);
  const std::uint64_t asked = q3d::gl::CurrentAskedForTest() - before;
  q3d::SetPassIdleTicksForTest(q3d::kPassIdleTicks);
  EXPECT_LE(asked, 3u);
}

// A pass left unfinished (an error handler that threw out of it) is abandoned by the next one.
TEST_F(Views, AnUnfinishedPassIsAbandonedByTheNext) {
  RedSquare red;
  Canvas& canvas = red.canvas;
  TQ3Object square = red.square, view = red.view;
  ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
  Q3Object_Submit(square, view);
  EXPECT_EQ(Render(view, {}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(4, 4), 0xFFFFFFu);
}

// ---- Renderers, draw contexts and engines ----

TEST_F(Views, RenderersAndTheirSettings) {
  struct Case {
    TQ3ObjectType type;
    TQ3Boolean interactive;
    const char* nickName;
  } cases[] = {{kQ3RendererTypeGeneric, kQ3False, "Generic"},
               {kQ3RendererTypeWireFrame, kQ3True, "Wireframe"},
               {kQ3RendererTypeInteractive, kQ3True, "Interactive"}};
  for (const Case& c : cases) {
    Obj r(Q3Renderer_NewFromType(c.type));
    ASSERT_NE(r.get(), nullptr);
    EXPECT_EQ(Q3Renderer_GetType(r), c.type);
    EXPECT_EQ(Q3Renderer_IsInteractive(r), c.interactive);
    EXPECT_EQ(Q3Renderer_HasModalConfigure(r), kQ3False);
    TQ3Boolean canceled = kQ3False;
    EXPECT_EQ(Q3Renderer_ModalConfigure(r, TQ3DialogAnchor{nullptr}, &canceled), kQ3Failure);
    EXPECT_EQ(canceled, kQ3True);
    TQ3ObjectClassNameString name;
    ASSERT_EQ(Q3RendererClass_GetNickNameString(c.type, name), kQ3Success);
    EXPECT_STREQ(name, c.nickName);
  }
  TQ3ObjectClassNameString name = "Kept";
  EXPECT_EQ(Q3RendererClass_GetNickNameString(kQ3GeometryTypeBox, name), kQ3Failure);
  EXPECT_STREQ(name, "Kept");
  EXPECT_EQ(Q3Renderer_NewFromType(kQ3GeometryTypeBox), nullptr);
  EXPECT_EQ(Q3Renderer_NewFromType(kQ3SharedTypeRenderer), nullptr);

  Obj interactive(Q3Renderer_NewFromType(kQ3RendererTypeInteractive));
  TQ3Boolean bypass = kQ3True;
  TQ3Int32 vendor = 0, engine = 0;
  Q3InteractiveRenderer_GetDoubleBufferBypass(interactive, &bypass);
  Q3InteractiveRenderer_GetPreferences(interactive, &vendor, &engine);
  EXPECT_EQ(bypass, kQ3False);
  EXPECT_EQ(vendor, -1);
  EXPECT_EQ(engine, -1);
  Q3InteractiveRenderer_SetDoubleBufferBypass(interactive, kQ3True);
  Q3InteractiveRenderer_SetPreferences(interactive, kQAVendor_Velmora, kQAEngine_OpenGL);
  Obj copy(Q3Object_Duplicate(interactive));
  Q3InteractiveRenderer_GetDoubleBufferBypass(copy, &bypass);
  Q3InteractiveRenderer_GetPreferences(copy, &vendor, &engine);
  EXPECT_EQ(bypass, kQ3True);
  EXPECT_EQ(vendor, kQAVendor_Velmora);
  EXPECT_EQ(engine, kQAEngine_OpenGL);
  Obj wire(Q3Renderer_NewFromType(kQ3RendererTypeWireFrame));
  EXPECT_EQ(Q3InteractiveRenderer_SetDoubleBufferBypass(wire, kQ3True), kQ3Failure);
}

// A saved view's renderer goes into files as an object of its class and comes back as one.
TEST_F(Views, ARendererKeptInViewHintsIsWrittenAndReadBack) {
  for (TQ3FileMode mode : {kQ3FileModeNormal, kQ3FileModeText}) {
    Obj hints(Q3ViewHints_New(nullptr));
    Obj wire(Q3Renderer_NewFromType(kQ3RendererTypeWireFrame));
    Q3ViewHints_SetRenderer(hints, wire);
    std::vector<Obj> read;
    ASSERT_TRUE(ReadObjects(WriteObjects({hints}, mode), read));
    ASSERT_EQ(read.size(), 1u);
    Obj renderer;
    ASSERT_EQ(Q3ViewHints_GetRenderer(read[0], renderer.out()), kQ3Success);
    EXPECT_EQ(Q3Renderer_GetType(renderer), kQ3RendererTypeWireFrame);
  }
}

TEST_F(Views, TheGenericRendererDrawsNothing) {
  RedSquare red(kQ3RendererTypeGeneric);
  Canvas& canvas = red.canvas;
  TQ3Object square = red.square, view = red.view;
  EXPECT_EQ(Render(view, {square}), kQ3ViewStatusDone);
  EXPECT_TRUE(Untouched(canvas));
}

TEST_F(Views, DrawContextSettings) {
  Canvas canvas(8, 8);
  EXPECT_EQ(Q3DrawContext_GetType(canvas.context), kQ3DrawContextTypePixmap);
  TQ3ColorARGB color{0.5f, 0.25f, 0.5f, 0.75f}, got{};
  Q3DrawContext_SetClearImageColor(canvas.context, &color);
  Q3DrawContext_GetClearImageColor(canvas.context, &got);
  EXPECT_EQ(std::memcmp(&got, &color, sizeof color), 0);
  TQ3Boolean state = kQ3True;
  Q3DrawContext_GetPaneState(canvas.context, &state);
  EXPECT_EQ(state, kQ3False);
  TQ3Area pane{{1, 2}, {5, 6}}, gotPane{};
  Q3DrawContext_SetPane(canvas.context, &pane);
  Q3DrawContext_GetPane(canvas.context, &gotPane);
  EXPECT_EQ(gotPane.max.y, 6);
  Q3DrawContext_SetDoubleBufferState(canvas.context, kQ3True);
  Q3DrawContext_GetDoubleBufferState(canvas.context, &state);
  EXPECT_EQ(state, kQ3True);
  const float nan = std::nanf("");
  TQ3Area bad{{nan, 0}, {1, 1}};
  Q3DrawContext_SetPaneState(canvas.context, kQ3True);
  EXPECT_EQ(Q3DrawContext_SetPane(canvas.context, &bad), kQ3Failure);
  Q3DrawContext_GetPane(canvas.context, &gotPane);
  EXPECT_EQ(gotPane.min.x, 1);
}

// A pane draws only its rectangle of the image; without a clear method what was there stays
// under what is drawn.
TEST_F(Views, PanesAndDrawingOverWhatIsThere) {
  Canvas canvas(8, 8);
  Obj camera = OrthographicCamera(1);
  Obj dot = Square(0.5f, 0, {1, 0, 0});
  TQ3Area pane{{2, 2}, {6, 6}};
  Q3DrawContext_SetPaneState(canvas.context, kQ3True);
  Q3DrawContext_SetPane(canvas.context, &pane);
  Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
  ASSERT_EQ(Render(view, {dot}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(4, 4), 0xFF0000u);  // the middle of the pane
  EXPECT_EQ(canvas.At(2, 2), 0xFFFFFFu);  // cleared, inside the pane
  EXPECT_EQ(canvas.pixels[0], 0xAB);      // outside it
  EXPECT_EQ(canvas.pixels[canvas.pixels.size() - 1], 0xAB);

  Q3DrawContext_SetPaneState(canvas.context, kQ3False);
  TQ3PixmapDrawContextData keep = PixmapData(canvas.pixels.data(), 8, 8, 32, kQ3PixelTypeRGB32, kQ3EndianLittle);
  keep.drawContextData.clearImageMethod = kQ3ClearMethodNone;
  Obj over(Q3PixmapDrawContext_New(&keep));
  Q3View_SetDrawContext(view, over);
  const TQ3Vector3D corner{0.75f, 0.75f, 0};
  Obj small(Q3TranslateTransform_New(&corner));
  ASSERT_EQ(Render(view, {small, dot}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(4, 4), 0xFF0000u);  // drawn before, kept
  EXPECT_EQ(canvas.At(7, 0), 0xFF0000u);  // drawn now
  EXPECT_EQ(canvas.At(0, 0), 0xABABABu);  // what was there
}

TEST_F(Views, OneEngineNamedByTheOpenGLRenderer) {
  EXPECT_EQ(QAEngineEnable(0, -1), kQANoErr);
  TQAEngine* engine = QADeviceGetFirstEngine(nullptr);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(QADeviceGetNextEngine(nullptr, engine), nullptr);
  TQ3Int32 vendor = 0, id = 0, revision = 0, length = 0;
  EXPECT_EQ(QAEngineGestalt(engine, kQAGestalt_VendorID, &vendor), kQANoErr);
  EXPECT_EQ(QAEngineGestalt(engine, kQAGestalt_EngineID, &id), kQANoErr);
  EXPECT_EQ(QAEngineGestalt(engine, kQAGestalt_Revision, &revision), kQANoErr);
  EXPECT_EQ(QAEngineGestalt(engine, kQAGestalt_ASCIINameLength, &length), kQANoErr);
  EXPECT_EQ(vendor, kQAVendor_Velmora);
  EXPECT_EQ(id, kQAEngine_OpenGL);
  EXPECT_GE(revision, 1);
  std::vector<char> name(size_t(length) + 1, 'x');
  EXPECT_EQ(QAEngineGestalt(engine, kQAGestalt_ASCIIName, name.data()), kQANoErr);
  EXPECT_EQ(std::string(name.data()), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  EXPECT_EQ(QAEngineGestalt(engine, kQAGestalt_OptionalFeatures, &vendor), kQAParamErr);
  EXPECT_EQ(QAEngineGestalt(nullptr, kQAGestalt_VendorID, &vendor), kQAParamErr);
}

}  // namespace
