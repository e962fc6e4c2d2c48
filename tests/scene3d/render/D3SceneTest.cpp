/*
 * Drives D3Scene through its public calls and checks cameras, saved views, lights, renderers,
 * preferences and the drawing pass. The fixture builds scenes on the test's first model and points
 * their views at one small canvas. A test then compares the scene's state, its change count and
 * the notifications an attached watcher has received, all measured from a starting point taken
 * just before the calls of interest. The renderer types and the timing switch are globals that
 * outlive a scene, so the fixture resets them after each test.
 */
#include "render/D3Scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "D3TApplication.h"
#include "DCObserver.h"
#include "RAVE.h"
#include "RenderSupport.h"
#include "TempFolder.h"

namespace modeltest {
namespace {

// Counts the notifications of one scene.
class Watcher : public DCObserver {
 public:
  // Counting starts here, so whatever happened to the scene while it was being built or prepared
  // is not in the count.
  explicit Watcher(D3Scene& scene) { Observe(&scene); }
  void Update(DCSubject*) override { ++count; }
  int count = 0;
};

// Empty fields between two tabs are kept, but an empty field after a last tab is not: "a\t\tb"
// gives three fields, "a\t" gives one and an empty line gives none. Tests that check the number of
// fields depend on this.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  return fields;
}

TQ3ColorARGB ClearColor(TQ3DrawContextObject context) {
  TQ3ColorARGB colour{};
  Q3DrawContext_GetClearImageColor(context, &colour);
  return colour;
}

// Owns the canvas and the scenes that draw into it. The scenes are held by pointer, so a reference
// from NewScene stays good when a later call makes the vector grow.
class SceneTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    q3test::UseFewDrawingThreads();
    // Disposed here as well as in TearDown, so that a test does not start with an engine list left
    // over from earlier code.
    D3DisposeRAVEEngines();
    canvas = std::make_unique<q3test::Canvas>(48, 32);
  }
  void TearDown() override {
    gD3HiddenLineRendererType = 0;
    gD3ShadowCastingRendererType = 0;
    gLogTimings = false;
    D3DisposeRAVEEngines();
    // The scenes go before the canvas because their views draw into its context, and both go
    // before the base fixture is torn down. Left to the member destructors, they would outlive
    // that teardown.
    owned.clear();
    canvas.reset();
    ModelFixture::TearDown();
  }
  // A scene drawing into a small pixmap.
  D3Scene& NewScene(std::int16_t viewNumber = 2) {
    // A second scene in the same test shares the first one's model, and with it the saved views. A
    // test that needs a prepared model calls NewModel before its first NewScene.
    D3Model& model = models.empty() ? NewModel() : *models.front();
    owned.push_back(std::make_unique<D3Scene>(&model, 1.5f, viewNumber));
    Q3View_SetDrawContext(owned.back()->View(), canvas->context);
    return *owned.back();
  }
  // -7 is none of the view numbers the tests expect (-1, 0 and 1), so a preference left unanswered
  // cannot pass for a real number.
  std::int16_t ViewNumber(D3Scene& scene) { return D3AskPref<std::int16_t>(scene, kD3PrefTypeShort, kD3PrefCurrentViewNumber, -7); }
  // Needs a model, so call it only after NewScene or NewModel; front() on an empty list is
  // undefined.
  TQ3Uns32 ViewCount() { return q3test::CountOf(models.front()->ViewHintsGroup()); }

  std::unique_ptr<q3test::Canvas> canvas;
  std::vector<std::unique_ptr<D3Scene>> owned;
};

TEST_F(SceneTest, NewSceneShowsThePerspectiveCameraWithTheInteractiveRenderer) {
  D3Scene& scene = NewScene();
  EXPECT_EQ(scene.GetCameraKind(), kD3CameraPerspective);
  for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
    // Asserted rather than expected, because the next line goes on to use the slot.
    ASSERT_NE(scene.CameraSlot(kind).Get(), nullptr);
    EXPECT_EQ(scene.CameraSlot(kind).GetKind(), kind);
  }
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeInteractive);
  q3test::Obj renderer;
  Q3View_GetRenderer(scene.View(), renderer.out());
  TQ3Boolean bypass = kQ3False;
  Q3InteractiveRenderer_GetDoubleBufferBypass(renderer, &bypass);
  EXPECT_TRUE(bypass);
  EXPECT_EQ(D3AskPref<Boolean>(scene, kD3PrefTypeBoolean, kD3PrefIsPerspective), true);
  EXPECT_EQ(D3AskPref<Boolean>(scene, kD3PrefTypeBoolean, kD3PrefWantsDoubleBuffer), true);
  EXPECT_EQ(D3AskPref<Boolean>(scene, kD3PrefTypeBoolean, kD3PrefIsLineRenderer), false);
  // The scene built on the model recorded the plan view's size once.
  EXPECT_EQ(D3AskPref<Boolean>(*models.front(), kD3PrefTypeBoolean, kD3PrefRecordViewSize, true), false);
  // Only a lower bound, since the number of engines depends on the machine that runs the test.
  EXPECT_GE(D3GetRAVEEngineCount(), 1);
}

TEST_F(SceneTest, SavedViewOneIsStoredOnlyForNumberOne) {
  // Both scenes of this test stand on one model, so the count read after each shows which of them
  // added a saved view: none for number 2, one for number 1.
  NewScene(2);
  EXPECT_EQ(ViewCount(), 0u);
  D3Scene& scene = NewScene(1);
  ASSERT_EQ(ViewCount(), 1u);
  std::int16_t id = -1;
  // Starts out non-empty, so the zero length checked below shows that the call really wrote an
  // empty caption.
  Str255 caption("x");
  bool saved = true;
  ASSERT_TRUE(models.front()->GetViewHintsInfoAt(0, &id, caption, &saved));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(caption.Length(), 0);
  EXPECT_EQ(ViewNumber(scene), 1);
  // A non-null pointer goes in as the starting value, so the null that comes back must be the
  // scene's own answer.
  EXPECT_EQ(D3AskPref<StringPtr>(scene, kD3PrefTypeName, kD3PrefCurrentViewName, StringPtr(caption)), nullptr);
}

TEST_F(SceneTest, SelectingTheCurrentKindOrSavedViewChangesNothing) {
  D3Scene& scene = NewScene(1);
  Watcher watcher(scene);
  // A scene built with number 1 already shows the perspective camera and saved view 1, so neither
  // call has anything to change.
  scene.SelectCamera(kD3CameraPerspective);
  scene.ApplySavedView(1);
  EXPECT_EQ(watcher.count, 0);
  EXPECT_EQ(scene.ChangeCount(), 0u);
  scene.SelectCamera(kD3CameraPlan);
  EXPECT_EQ(scene.GetCameraKind(), kD3CameraPlan);
  EXPECT_EQ(watcher.count, 1);
  scene.SelectCamera(9);  // no such slot
  EXPECT_EQ(watcher.count, 1);
  // Back at saved view 1 through the model: the camera takes the slot of its kind.
  scene.ApplySavedView(1);
  EXPECT_EQ(watcher.count, 2);
  EXPECT_EQ(scene.GetCameraKind(), kD3CameraPerspective);
  EXPECT_EQ(ViewNumber(scene), 1);
  q3test::Obj current;
  Q3View_GetCamera(scene.View(), current.out());
  // Compares addresses: the view must hold the very camera object in the slot, not one that merely
  // looks the same.
  EXPECT_EQ(current.get(), scene.CameraSlot(kD3CameraPerspective).Get());
}

TEST_F(SceneTest, EachLightCommandChangesTheLightsOnceAndTellsTheWindows) {
  struct Case {
    const char* what;
    void (*change)(D3Scene&);
    bool on;
    // Differences from the values read before the command, so the cases do not depend on the
    // brightness or sun share a new scene starts with. They are checked only where the lights stay
    // on.
    float brightness, sunShare;  // changes from before
  };
  const Case cases[] = {
      {"lights off", [](D3Scene& s) { s.ToggleLights(); }, false, 0.0f, 0.0f},
      {"brighter", [](D3Scene& s) { s.AdjustBrightness(0.1f); }, true, 0.1f, 0.0f},
      {"darker", [](D3Scene& s) { s.AdjustBrightness(-0.1f); }, true, -0.1f, 0.0f},
      {"more sun", [](D3Scene& s) { s.AdjustSunShare(0.1f); }, true, 0.0f, 0.1f},
      {"less sun", [](D3Scene& s) { s.AdjustSunShare(-0.1f); }, true, 0.0f, -0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, because every command here drops the view number to -1 and the
    // next case must start from 1 again.
    D3Scene& scene = NewScene(1);
    ASSERT_EQ(ViewNumber(scene), 1);
    q3test::Obj group;
    Q3View_GetLightGroup(scene.View(), group.out());
    // The light group gets a reference of its own, since the one in the Obj is released
    // separately. Both name the view's own group, so the readings after the command see its effect
    // only if it alters that group in place.
    D3LightGroup lights(Q3Shared_GetReference(group));
    ASSERT_TRUE(lights.IsOn());
    const float brightness = lights.GetBrightness(), sunShare = lights.GetSunShare();
    Watcher watcher(scene);
    const std::uint32_t changes = scene.ChangeCount();
    c.change(scene);
    // The windows of the scene hear of it once and draw it anew (their stamp holds the count).
    EXPECT_EQ(watcher.count, 1);
    EXPECT_EQ(scene.ChangeCount(), changes + 1);
    EXPECT_EQ(lights.IsOn(), c.on);
    if (c.on) {
      EXPECT_NEAR(lights.GetBrightness(), brightness + c.brightness, 1e-5f);
      EXPECT_NEAR(lights.GetSunShare(), sunShare + c.sunShare, 1e-5f);
    }
    EXPECT_EQ(ViewNumber(scene), -1) << "no longer the saved view's lights";
  }
}

TEST_F(SceneTest, AnAppliedCameraIsANewPictureWithoutAViewNumber) {
  D3Scene& scene = NewScene(1);
  EXPECT_EQ(ViewNumber(scene), 1);
  q3test::Obj camera = Camera(3);  // no saved-view element
  Watcher watcher(scene);
  const std::uint32_t changes = scene.ChangeCount();
  EXPECT_TRUE(scene.ApplyCamera(camera));
  // A new camera is a new picture: a pane's kept picture of the old one is out of date.
  EXPECT_EQ(watcher.count, 1);
  EXPECT_EQ(scene.ChangeCount(), changes + 1);
  EXPECT_EQ(ViewNumber(scene), -1);
  // The slot takes over the applied camera object itself, not a copy of it.
  EXPECT_EQ(scene.CameraSlot(kD3CameraPerspective).Get(), camera.get());
  // The camera was given the current view port.
  EXPECT_EQ(scene.GetCameraKind(), kD3CameraPerspective);
}

TEST_F(SceneTest, StoreCameraAndGoHome) {
  D3Scene& scene = NewScene(1);
  Watcher watcher(scene);
  scene.StoreCamera(kD3CameraAxonometric);
  EXPECT_EQ(scene.GetCameraKind(), kD3CameraAxonometric);
  EXPECT_EQ(scene.CameraSlot(kD3CameraAxonometric).GetViewNumber(), -1);
  scene.GoHome();
  // StoreCamera and GoHome together give a single notification, although each of them changes the
  // current kind.
  EXPECT_EQ(watcher.count, 1);
  EXPECT_EQ(scene.GetCameraKind(), kD3CameraPerspective);
  // Home has the number 0, distinct both from saved view 1, with which the scene began, and from
  // -1 for a camera that is no saved view.
  EXPECT_EQ(ViewNumber(scene), 0);
  scene.GoHome();  // already home
  EXPECT_EQ(watcher.count, 1);
}

TEST_F(SceneTest, ACopyHasItsOwnLightsButSharesTheModelLights) {
  D3Model& model = NewModel();
  q3test::Obj lamp = PointLight({1, 2, 3});
  q3test::Obj lamps = LightGroup({lamp.get()});
  model.AddLights(lamps);
  D3Scene& first = NewScene();
  // Renderer and camera are moved off their defaults before copying; otherwise a copy that had
  // simply started afresh would pass too.
  first.ChangeRenderer(kQ3RendererTypeWireFrame);
  first.SelectCamera(kD3CameraEast);
  D3Scene copy(first);
  EXPECT_EQ(copy.GetRendererType(), kQ3RendererTypeWireFrame);
  EXPECT_EQ(copy.GetCameraKind(), kD3CameraEast);
  for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
    const TQ3CameraPlacement a = first.CameraSlot(kind).GetPlacement(), b = copy.CameraSlot(kind).GetPlacement();
    EXPECT_NE(first.CameraSlot(kind).Get(), copy.CameraSlot(kind).Get());
    // A byte comparison works here because a placement consists only of floats, with no padding
    // between them.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << kind;
  }
  q3test::Obj firstLights, copyLights;
  Q3View_GetLightGroup(first.View(), firstLights.out());
  Q3View_GetLightGroup(copy.View(), copyLights.out());
  D3LightGroup a(Q3Shared_GetReference(firstLights)), b(Q3Shared_GetReference(copyLights));
  const float before = a.GetBrightness();
  copy.AdjustBrightness(0.5f);
  EXPECT_FLOAT_EQ(a.GetBrightness(), before);
  EXPECT_FLOAT_EQ(b.GetBrightness(), before + 0.5f);
  bool inFirst = false, inCopy = false;
  // Looks for the lamp by address, so finding it in both groups means that one light object is
  // shared while the groups themselves are separate.
  for (TQ3Uns32 i = 0; i < q3test::CountOf(firstLights); ++i) inFirst |= q3test::MemberAt(firstLights, i).get() == lamp.get();
  for (TQ3Uns32 i = 0; i < q3test::CountOf(copyLights); ++i) inCopy |= q3test::MemberAt(copyLights, i).get() == lamp.get();
  EXPECT_TRUE(inFirst);
  EXPECT_TRUE(inCopy);
}

TEST_F(SceneTest, RenderersAreKeptOnePerTypeAndReused) {
  D3Scene& scene = NewScene();
  Watcher watcher(scene);
  scene.ChangeRenderer(kQ3RendererTypeWireFrame);
  // Holding this reference keeps the first wireframe renderer alive to the end of the test. If it
  // were freed, a new renderer could get the same address and the comparison below would prove
  // nothing.
  q3test::Obj firstWire;
  Q3View_GetRenderer(scene.View(), firstWire.out());
  scene.ChangeRenderer(kQ3RendererTypeInteractive);
  scene.ChangeRenderer(kQ3RendererTypeWireFrame);
  EXPECT_EQ(watcher.count, 3);
  // Three changes, but only two renderers: the second switch to wireframe found the one made by
  // the first.
  EXPECT_EQ(q3test::CountOf(scene.RendererGroup()), 2u);
  q3test::Obj wire;
  Q3View_GetRenderer(scene.View(), wire.out());
  EXPECT_EQ(wire.get(), firstWire.get());
  scene.ChangeRenderer(kQ3RendererTypeWireFrame);  // already current
  scene.ChangeRenderer(0);
  scene.SetRendererByIndex(-1);
  EXPECT_EQ(watcher.count, 3);
  scene.ChangeRenderer('none');  // no such class: the library reports it, the view keeps wrfr
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeWireFrame);
  EXPECT_EQ(watcher.count, 3);
  EXPECT_FALSE(scene.CanConfigureRenderer());
  TQ3ColorRGB clear{};
  scene.GetPref(kD3PrefTypeColor, kD3PrefClearColor, &clear);
  EXPECT_FLOAT_EQ(clear.r, 0.5f);
  EXPECT_EQ(D3AskPref<Boolean>(scene, kD3PrefTypeBoolean, kD3PrefIsLineRenderer), true);
}

TEST_F(SceneTest, RAVEEngineChoice) {
  D3Scene& scene = NewScene();
  const std::int16_t count = D3GetRAVEEngineCount();
  ASSERT_GE(count, 1);
  EXPECT_STREQ(D3GetRAVEEngineName(-1), "");
  EXPECT_STREQ(D3GetRAVEEngineName(count), "");
  EXPECT_STRNE(D3GetRAVEEngineName(0), "");
  Watcher watcher(scene);
  q3test::Obj renderer;
  Q3View_GetRenderer(scene.View(), renderer.out());
  // An index past the end is not ignored. With one engine this passes 4, and the scene falls back
  // to -1, sets both renderer preferences to -1 and sends a notification.
  scene.SetRAVEEngine(std::int16_t(count + 3));
  EXPECT_EQ(watcher.count, 1);
  EXPECT_EQ(scene.GetRAVEEngineIndex(), -1);
  TQ3Int32 vendor = 0, engine = 0;
  Q3InteractiveRenderer_GetPreferences(renderer, &vendor, &engine);
  EXPECT_EQ(vendor, -1);
  EXPECT_EQ(engine, -1);
  scene.SetRAVEEngine(0);
  EXPECT_EQ(watcher.count, 2);
  EXPECT_EQ(scene.GetRAVEEngineIndex(), 0);
  Q3InteractiveRenderer_GetPreferences(renderer, &vendor, &engine);
  EXPECT_EQ(vendor, kQAVendor_Velmora);
  EXPECT_EQ(engine, kQAEngine_OpenGL);
  scene.SetRAVEEngine(0);  // the current index
  EXPECT_EQ(watcher.count, 2);
}

TEST_F(SceneTest, HiddenLinePassPutsTheClearColourBack) {
  gD3HiddenLineRendererType = kQ3RendererTypeGeneric;  // stands for the optional renderer
  D3Scene& scene = NewScene();
  scene.ChangeRenderer(kQ3RendererTypeGeneric);
  // The fields run alpha, red, green, blue, so this is opaque with red 0.2, green 0.3 and blue
  // 0.4, the values expected after the pass.
  const TQ3ColorARGB tinted{1, 0.2f, 0.3f, 0.4f};
  Q3DrawContext_SetClearImageColor(canvas->context, &tinted);
  // During the pass the picture is cleared to white.
  struct During {
    TQ3DrawContextObject context;
    TQ3ColorARGB seen{};
  } during{canvas->context};
  // The library calls this while the pass is running, the only time the temporary clear colour can
  // be seen. The cast undoes the const of the library's signature; the object behind it is a plain
  // local that may be written.
  const auto idle = [](TQ3ViewObject, const void* data) {
    auto* d = static_cast<During*>(const_cast<void*>(data));
    d->seen = ClearColor(d->context);
    return kQ3Success;
  };
  scene.Render(true, idle, &during);
  // No channel goes above 1, so a sum of 3 means all three are at full. If the idle method were
  // never called, the sum would stay 0.
  EXPECT_FLOAT_EQ(during.seen.r + during.seen.g + during.seen.b, 3.0f);
  const TQ3ColorARGB after = ClearColor(canvas->context);
  EXPECT_FLOAT_EQ(after.r, 0.2f);
  EXPECT_FLOAT_EQ(after.g, 0.3f);
  EXPECT_FLOAT_EQ(after.b, 0.4f);
  EXPECT_EQ(D3AskPref<Boolean>(scene, kD3PrefTypeBoolean, kD3PrefIsLineRenderer), true);
}

TEST_F(SceneTest, TimingLogLineOfAWireframePass) {
  vltest::TempFolder config;
  // The log folder is redirected before logging is switched on, so that the lines land in the
  // temporary folder.
  const std::filesystem::path path = std::filesystem::path(config.UseAsConfigHome()) / "velmora" / "Render.log";
  D3Scene::SetLogWindowName(Str255("Scene 1"));
  gLogTimings = true;
  D3Scene& scene = NewScene();
  scene.ChangeRenderer(kQ3RendererTypeWireFrame);
  scene.Render();
  scene.ChangeRenderer(kQ3RendererTypeInteractive);
  // Each of the two passes writes one line and the renderer changes write none, which is why the
  // second line read below belongs to this pass.
  scene.Render();
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  std::vector<std::string> fields = SplitTabs(line);
  ASSERT_EQ(fields.size(), 8u) << line;
  EXPECT_EQ(fields[0], "Scene 1");
  EXPECT_EQ(fields[1], "wrfr");
  EXPECT_EQ(fields[2], "0");
  EXPECT_EQ(fields[3], "0");
  EXPECT_EQ(fields[4], "0");
  EXPECT_EQ(fields[6], "1");  // the wireframe renderer wants double buffering
  ASSERT_TRUE(std::getline(in, line));
  fields = SplitTabs(line);
  ASSERT_EQ(fields.size(), 8u) << line;
  EXPECT_EQ(fields[1], "ctwn");
  EXPECT_EQ(fields[2], "-1");
  EXPECT_EQ(fields[4], "1");  // double-buffer bypass
}

TEST_F(SceneTest, SlowRendererIsReplacedDuringADragAndPutBackAfter) {
  D3Scene& scene = NewScene();
  scene.ChangeRenderer(kQ3RendererTypeGeneric);  // not interactive
  scene.Render();
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeGeneric);
  // Starting a drag does not swap the renderer by itself; the swap comes with the next pass.
  // Ending the drag puts the old one back at once, without a pass.
  scene.BeginInteraction();
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeGeneric);
  scene.Render();
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeInteractive);
  // A second pass in the same drag must keep the substitute and must not take it for the renderer
  // to go back to.
  scene.Render();
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeInteractive);
  scene.EndInteraction();
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeGeneric);
  // The hidden-line renderer gives way to the wireframe renderer.
  gD3HiddenLineRendererType = kQ3RendererTypeGeneric;
  scene.BeginInteraction();
  scene.Render();
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeWireFrame);
  scene.EndInteraction();
  EXPECT_EQ(scene.GetRendererType(), kQ3RendererTypeGeneric);
}

TEST_F(SceneTest, ExceptionInTheSubmittingLoopRemovesTheIdleMethod) {
  D3Scene& scene = NewScene();
  // The return type has to be spelled out: a body that only throws would be deduced as void and
  // would not fit the idle method's signature.
  const auto idle = [](TQ3ViewObject, const void*) -> TQ3Status { throw std::runtime_error("idle"); };
  EXPECT_THROW(scene.Render(false, idle, nullptr), std::runtime_error);
  scene.SelectCamera(kD3CameraPlan);  // the pass was ended: the view takes a camera again
  EXPECT_EQ(scene.GetCameraKind(), kD3CameraPlan);
  EXPECT_NO_THROW(scene.Render());  // the throwing idle method is gone
}

TEST_F(SceneTest, SceneWithoutCamerasAnswersMinusOne) {
  // Built without a model and kept as a local, since NewScene would always supply one.
  D3Scene scene(nullptr, 1.0f, 1);
  EXPECT_EQ(scene.GetCameraKind(), -1);
  scene.SelectCamera(kD3CameraPlan);
  scene.StoreCamera(kD3CameraPlan);
  scene.GoHome();
  scene.ApplySavedView(3);
  EXPECT_EQ(scene.GetCameraKind(), -1);
  EXPECT_EQ(scene.ChangeCount(), 0u);
  float speed = 2.5f;
  // Preferences that do not concern a camera are still stored and answered by such a scene.
  scene.SetPref(kD3PrefTypeFloat, kD3PrefWalkSpeed, &speed);
  EXPECT_EQ(D3AskPref<float>(scene, kD3PrefTypeFloat, kD3PrefWalkSpeed), 2.5f);
}

TEST_F(SceneTest, DerivedAnswersFollowTheCurrentCamera) {
  D3Scene& scene = NewScene();
  const TQ3CameraPlacement placement = scene.CameraSlot(kD3CameraPerspective).GetPlacement();
  const TQ3Point3D eye = D3AskPref<TQ3Point3D>(scene, kD3PrefTypePoint, kD3PrefEyePoint);
  // The eye point must match the camera's location bit for bit, whereas the view direction is
  // computed and is checked only for unit length, with a tolerance.
  EXPECT_EQ(std::memcmp(&eye, &placement.cameraLocation, sizeof eye), 0);
  const TQ3Vector3D direction = D3AskPref<TQ3Vector3D>(scene, kD3PrefTypeVector, kD3PrefViewDirection);
  EXPECT_NEAR(Q3Vector3D_Length(&direction), 1.0f, 1e-5f);
  // World to window and back is the identity.
  const TQ3Matrix4x4 toWindow = D3AskPref<TQ3Matrix4x4>(scene, kD3PrefTypeMatrix, kD3PrefWorldToWindow);
  const TQ3Matrix4x4 toWorld = D3AskPref<TQ3Matrix4x4>(scene, kD3PrefTypeMatrix, kD3PrefWindowToWorld);
  TQ3Matrix4x4 product;
  // The tolerance on the product is wide, 1e-3, because the rounding errors of both float matrices
  // add up in it.
  Q3Matrix4x4_Multiply(&toWindow, &toWorld, &product);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.value[r][c], r == c ? 1.0f : 0.0f, 1e-3f);
  EXPECT_GT(std::fabs(toWindow.value[0][0]), 1.0f);  // a real projection, not the identity
  const TQ3ColorRGB lit = D3AskPref<TQ3ColorRGB>(scene, kD3PrefTypeColor, kD3PrefLitGroundColor);
  EXPECT_GT(lit.g, 0.0f);
  EXPECT_LE(lit.g, 1.0f);
}

}  // namespace
}  // namespace modeltest
