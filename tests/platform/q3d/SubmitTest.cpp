// What submitting does: attributes handed down groups, the display group states, ordered and IO
// proxy groups, the light a surface gets, fill styles, markers, registered classes that draw
// themselves, and a window's part of the virtual screen as a draw context.
#include <cmath>

#include "GoldenTest.h"
#include "PString.h"
#include "RenderSupport.h"
#include "Screen.h"
#include "Windows.h"
#include "internal/Pass.h"

using namespace q3test;

namespace {

class Submitting : public Library {
 protected:
  void SetUp() override {
    UseFewDrawingThreads();
    Library::SetUp();
  }
  // The colour at the middle of an 8 x 8 picture of the objects, seen from above.
  std::uint32_t Middle(const std::vector<TQ3Object>& objects, TQ3Object lights = nullptr) {
    Canvas canvas(8, 8);
    Obj camera = OrthographicCamera(1);
    Obj view = View(kQ3RendererTypeInteractive, camera, lights, canvas);
    EXPECT_EQ(Render(view, objects), kQ3ViewStatusDone);
    return canvas.At(4, 4);
  }
};

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// A square without colours of its own.
Obj Plain() {
  TQ3Vertex3D v[4] = {{{-1, -1, 0}, nullptr}, {{1, -1, 0}, nullptr}, {{1, 1, 0}, nullptr}, {{-1, 1, 0}, nullptr}};
  TQ3PolygonData d{4, v, nullptr};
  return Obj(Q3Polygon_New(&d));
}

Obj Group(TQ3ObjectType type, std::initializer_list<TQ3Object> members) {
  Obj g(type == kQ3DisplayGroupTypeOrdered   ? Q3OrderedDisplayGroup_New()
        : type == kQ3DisplayGroupTypeIOProxy ? Q3IOProxyDisplayGroup_New()
        : type == kQ3GroupTypeDisplay        ? Q3DisplayGroup_New()
                                             : Q3Group_New());
  for (TQ3Object m : members) Q3Group_AddObject(g, m);
  return g;
}

TEST_F(Submitting, AttributesComeDownGroupsAndTheNearestWins) {
  Obj red = ColorSet({1, 0, 0}), green = ColorSet({0, 1, 0});
  Obj square = Plain();
  EXPECT_EQ(Middle({square}), kWhite);  // the default diffuse colour
  Obj outer = Group(kQ3GroupTypeDisplay, {red, square});
  EXPECT_EQ(Middle({outer}), kRed);
  Obj inner = Group(kQ3GroupTypeDisplay, {green, square});
  Obj nested = Group(kQ3GroupTypeDisplay, {red, inner});
  EXPECT_EQ(Middle({nested}), kGreen);
  // The geometry's own set wins over the state, a vertex's over the geometry's.
  Obj blue = ColorSet({0, 0, 1});
  Q3Geometry_SetAttributeSet(square, blue);
  EXPECT_EQ(Middle({outer}), kBlue);
  TQ3Vertex3D v[3] = {{{-1, -1, 0}, red}, {{3, -1, 0}, red}, {{-1, 3, 0}, red}};
  TQ3TriangleData t{{v[0], v[1], v[2]}, blue};
  Obj triangle(Q3Triangle_New(&t));
  EXPECT_EQ(Middle({triangle}), kRed);
  // What a group sets does not leave it.
  EXPECT_EQ(Middle({outer, Plain()}), kWhite);
}

TEST_F(Submitting, DisplayGroupStatesOrderedGroupsAndProxies) {
  Obj red = ColorSet({1, 0, 0});
  Obj square = Plain();
  // Not drawn: passed over.
  Obj hidden = Group(kQ3GroupTypeDisplay, {red, square});
  TQ3DisplayGroupState state = 0;
  Q3DisplayGroup_GetState(hidden, &state);
  Q3DisplayGroup_SetState(hidden, state & ~TQ3Uns32(kQ3DisplayGroupStateMaskIsDrawn));
  EXPECT_EQ(Middle({hidden}), kWhite);
  // Inline: what it sets stays for what follows.
  Obj inlined = Group(kQ3GroupTypeDisplay, {red});
  Q3DisplayGroup_SetState(inlined, state | kQ3DisplayGroupStateMaskIsInline);
  EXPECT_EQ(Middle({inlined, square}), kRed);
  // Ordered: the attribute set goes before the geometry, whatever order they were added in.
  Obj ordered = Group(kQ3DisplayGroupTypeOrdered, {square, red});
  EXPECT_EQ(Middle({ordered}), kRed);
  // An IO proxy draws its first member: the others stand for the same thing.
  Obj green = ColorSet({0, 1, 0});
  Obj greenSquare = Group(kQ3GroupTypeDisplay, {green, square});
  Obj redSquare = Group(kQ3GroupTypeDisplay, {red, square});
  EXPECT_EQ(Middle({Group(kQ3DisplayGroupTypeIOProxy, {greenSquare, redSquare})}), kGreen);
}

// Lambert light: diffuse colour x (ambient + brightness x cos of the angle to the light).
TEST_F(Submitting, ASurfaceGetsTheLightOfItsAngle) {
  const float angle = 1.0f;  // radians from the normal
  Obj lights = LightGroup(0.2f, {std::sin(angle), 0, -std::cos(angle)}, 0.7f);
  Obj lambert(Q3LambertIllumination_New());
  Obj grey = ColorSet({0.8f, 0.6f, 0.4f});
  Obj square = Plain();
  std::uint32_t c = Middle({lambert, grey, square}, lights);
  const float light = 0.2f + 0.7f * std::cos(angle);
  EXPECT_NEAR(int(c >> 16), 0.8f * light * 255, 2);
  EXPECT_NEAR(int((c >> 8) & 255), 0.6f * light * 255, 2);
  EXPECT_NEAR(int(c & 255), 0.4f * light * 255, 2);
  // A mirroring transform keeps the front of a surface its front: it stays lit and is not
  // removed as a back face.
  TQ3Matrix4x4 mirror;
  Q3Matrix4x4_SetScale(&mirror, -1, 1, 1);
  Obj flip(Q3MatrixTransform_New(&mirror));
  Obj remove(Q3BackfacingStyle_New(kQ3BackfacingStyleRemove));
  TQ3Vector3D straight{0, 0, -1};
  Obj above = LightGroup(0, straight, 1);
  EXPECT_EQ(Middle({lambert, remove, flip, square}, above), kWhite);
}

TEST_F(Submitting, FillStylesDrawEdgesOrPointsOnly) {
  Obj red = ColorSet({1, 0, 0});
  Obj square = Plain();
  for (TQ3FillStyle fill : {kQ3FillStyleEdges, kQ3FillStylePoints}) {
    Obj style(Q3FillStyle_New(fill));
    EXPECT_EQ(Middle({red, style, square}), kWhite) << fill;
  }
  Obj filled(Q3FillStyle_New(kQ3FillStyleFilled));
  EXPECT_EQ(Middle({red, filled, square}), kRed);
}

// A pass that keeps what it is handed.
class Keeping : public q3d::Pass {
 public:
  Keeping() : Pass(nullptr, nullptr) {}
  bool Draws() const override { return true; }
  void Draw(q3d::Primitives& p) override { kept.push_back(p); }
  std::vector<q3d::Primitives> kept;
};

// The base's own values add no column until a vertex brings others; from then on every vertex,
// the base's too, has its value in the column, in the order the vertices came.
TEST(PrimitiveBuilder, ColumnsBeginAtTheFirstValueOfItsOwnAndHoldEveryVertexAfter) {
  Keeping pass;
  q3d::PrimitiveBuilder b(pass, nullptr);
  const TQ3Vector3D up{0, 0, 1};
  EXPECT_EQ(b.Vertex({0, 0, 0}, up, b.Base(), nullptr), 0u);
  q3d::Surface red = b.Base();
  red.diffuse = {1, 0, 0};
  EXPECT_EQ(b.Vertex({1, 0, 0}, up, red, nullptr), 1u);
  EXPECT_EQ(b.Vertex({0, 1, 0}, up, b.Base(), nullptr), 2u);
  const TQ3Param2D uv{0.5f, 0.25f};
  EXPECT_EQ(b.Vertex({1, 1, 0}, up, b.Base(), &uv), 3u);
  EXPECT_EQ(b.Vertex({2, 1, 0}, up, b.Base(), nullptr), 4u);
  b.Out().dots = {0, 1, 2, 3, 4};
  b.Finish();
  ASSERT_EQ(pass.kept.size(), 1u);
  const q3d::Primitives& p = pass.kept[0];
  ASSERT_EQ(p.points.size(), 5u);
  ASSERT_EQ(p.normals.size(), 5u);
  ASSERT_EQ(p.diffuse.size(), 5u);
  const TQ3ColorRGB white = p.base.diffuse;
  const TQ3ColorRGB expected[5] = {white, {1, 0, 0}, white, white, white};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(q3d::Surface::SameColor(p.diffuse[i], expected[i])) << i;
  ASSERT_EQ(p.uvs.size(), 5u);
  EXPECT_EQ(p.uvs[3].u, 0.5f);
  EXPECT_EQ(p.uvs[4].u, 0.0f);
  EXPECT_TRUE(p.specular.empty() && p.transparency.empty() && p.emissive.empty() && p.ambient.empty());
}

// An ellipse runs from uMin up to uMax in the default ten segments; one whose uMax comes before its
// uMin runs on through the seam (u = 1) to uMax of the next turn. Equal ends, or a turn or more
// between them, give the whole ring.
TEST(Ellipse, AnArcRunsFromItsStartThroughTheSeamToItsEnd) {
  const struct {
    float uMin, uMax;
    float from, span;  // the points expected: from + span k / 10 of a turn
    bool ring;
  } cases[] = {
      {0.25f, 0.75f, 0.25f, 0.5f, false},  // the left half
      {0.75f, 0.25f, 0.75f, 0.5f, false},  // the right half, through the seam
      {0.9f, 0.1f, 0.9f, 0.2f, false},     // a fifth about the seam
      {1.0f, 0.25f, 1.0f, 0.25f, false},   // from the seam itself
      {0.5f, 0.5f, 0.5f, 1.0f, true},
      {0.0f, 1.0f, 0.0f, 1.0f, true},
      {0.2f, 1.7f, 0.2f, 1.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uMin << " to " << c.uMax);
    Keeping pass;
    q3d::SubmitEllipse(pass, nullptr, TQ3EllipseData{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, c.uMin, c.uMax, nullptr});
    ASSERT_EQ(pass.kept.size(), 1u);
    const q3d::Primitives& p = pass.kept[0];
    ASSERT_EQ(p.lines.size(), 20u);
    size_t wrong = 0;
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const size_t k = i / 2 + i % 2;  // segment i / 2 goes from point k to point k + 1
      const double angle = 2 * 3.14159265358979 * (c.from + c.span * double(k) / 10);
      const TQ3Point3D& got = p.points[p.lines[i]];
      if (std::hypot(got.x - 2 * std::cos(angle), got.y - std::sin(angle)) < 1e-4) continue;
      if (wrong++ == 0)
        ADD_FAILURE() << "point " << k << " is (" << got.x << ", " << got.y << "), not (" << 2 * std::cos(angle)
                      << ", " << std::sin(angle) << ")";
    }
    EXPECT_EQ(wrong, 0u) << "segment ends off the arc";
    // A ring's last segment ends where its first begins; an arc's ends lie apart.
    const TQ3Point3D &first = p.points[p.lines.front()], &last = p.points[p.lines.back()];
    EXPECT_EQ(std::hypot(first.x - last.x, first.y - last.y) < 1e-4, c.ring);
  }
}

// A bitmap marker's set bits in its diffuse colour, from its location moved by its offsets.
TEST_F(Submitting, MarkersDrawTheirImagesAtTheirLocation) {
  TQ3Uns8 bits[2] = {0xC0, 0x40};  // two rows: ##.. and .#..
  Obj red = ColorSet({1, 0, 0});
  TQ3MarkerData d{{0, 0, 0}, -1, -1, {bits, 4, 2, 1, kQ3EndianBig}, red};
  Obj marker(Q3Marker_New(&d));
  Canvas canvas(8, 8);
  Obj camera = OrthographicCamera(1);
  Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
  ASSERT_EQ(Render(view, {marker}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(3, 3), kRed);
  EXPECT_EQ(canvas.At(4, 3), kRed);
  EXPECT_EQ(canvas.At(5, 3), kWhite);
  EXPECT_EQ(canvas.At(3, 4), kWhite);
  EXPECT_EQ(canvas.At(4, 4), kRed);
}

TQ3Status SubmitAsRedSquare(TQ3ViewObject view, TQ3ObjectType, TQ3Object, const void*) {
  Obj red = ColorSet({1, 0, 0});
  Obj square = Plain();
  Q3AttributeSet_Submit(red, view);
  return Q3Object_Submit(square, view);
}

TQ3XFunctionPointer DrawingClassMethods(TQ3XMethodType method) {
  return method == kQ3XMethodTypeObjectSubmitRender ? reinterpret_cast<TQ3XFunctionPointer>(SubmitAsRedSquare)
                                                    : nullptr;
}

TEST_F(Submitting, RegisteredClassesDrawThroughTheirSubmitMethodAndOthersAreRefused) {
  TQ3ObjectType type = 0;
  TQ3XObjectClass cls = Q3XObjectHierarchy_RegisterClass(kQ3ShapeTypeGroup, &type, "Test:Group:DrawsRed",
                                                         DrawingClassMethods, nullptr, 0, 0);
  ASSERT_NE(cls, nullptr);
  {
    Obj drawing(Q3XObjectHierarchy_NewObject(cls, nullptr));
    EXPECT_EQ(Q3Object_IsDrawable(drawing), kQ3True);
    EXPECT_EQ(Middle({drawing}), kRed);
    Obj camera = OrthographicCamera(1);
    Canvas canvas(8, 8);
    Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
    ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
    EXPECT_EQ(Q3Object_Submit(camera, view), kQ3Failure);
    EXPECT_EQ(Log().errors.back(), kQ3ErrorInvalidObjectType);
    EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusDone);
  }
  EXPECT_EQ(Q3XObjectHierarchy_UnregisterClass(cls), kQ3Success);
}

// A window draw context draws into its window's part of the virtual screen, inside its pane and
// where no other window covers it; once the window is gone it is refused.
TEST_F(Submitting, AWindowDrawContextDrawsIntoTheWindowOnTheScreen) {
  vlui::InitScreen(320, 240);
  Rect bounds{60, 40, 160, 200}, cover{130, 150, 200, 300};
  WindowPtr window = PortNewCWindow(nullptr, &bounds, Str255("Scene"), true, documentProc, nullptr, true, 0);
  WindowPtr other = PortNewCWindow(nullptr, &cover, Str255("Other"), true, noGrowDocProc, kFirstWindowOfClass, false, 0);
  ASSERT_TRUE(window && other);
  TQ3Win32DCDrawContextData d{};
  d.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
  d.drawContextData.clearImageColor = {1, 0.75f, 0.75f, 0.75f};
  d.drawContextData.paneState = kQ3True;
  d.drawContextData.pane = {{10, 10}, {150, 90}};
  d.window = window;
  Obj context(Q3Win32DCDrawContext_New(&d));
  ASSERT_NE(context.get(), nullptr);
  EXPECT_EQ(Q3DrawContext_GetType(context), kQ3DrawContextTypeWin32DC);
  Obj camera = PerspectiveCamera({1.5f, 1.2f, 2.0f});
  const TQ3CameraViewPort wide{{-1.75f, 1}, 3.5f, 2};  // the pane's aspect, 140 by 80
  Q3Camera_SetViewPort(camera, &wide);
  Obj view(Q3View_New());
  Obj renderer(Q3Renderer_NewFromType(kQ3RendererTypeInteractive));
  Q3View_SetRenderer(view, renderer);
  Q3View_SetCamera(view, camera);
  Q3View_SetDrawContext(view, context);
  Obj cube = Cube({-0.5f, -0.5f, -0.5f}, 1, {0.2f, 0.4f, 0.9f});
  ASSERT_EQ(Render(view, {cube}), kQ3ViewStatusDone);
  EXPECT_TRUE(vltest::ScreenMatches(VL_GOLDEN("window-draw-context.png"), {8, 0.01}));
  PortDisposeWindow(window);
  EXPECT_EQ(Q3View_StartRendering(view), kQ3Failure);
  EXPECT_EQ(Log().errors.back(), kQ3ErrorInvalidParameter);
  PortDisposeWindow(other);
  vlui::ShutdownScreen();
}

}  // namespace
