// The stroke font and the text groups built from it: the glyphs' cells and point counts, where
// each character's polyline lands under scale, rotation and size, the group's attributes, what a
// failure leaves behind, and what the wireframe renderer draws of it.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "DEErrors.h"
#include "DETException.h"
#include "FailingAllocations.h"
#include "GoldenTest.h"
#include "RenderSupport.h"
#include "elements/D4CustomAttributes.h"
#include "text/Make3DTextGroup.h"
#include "text/StrokeGlyphTable.h"

using q3test::Obj;

namespace {

constexpr float kTextEpsilon = 1e-4f;
const TQ3ColorRGB kTextInk{0.1f, 0.2f, 0.6f};

// The model attributes registered around each test; a test that leaves a library object alive
// fails when the library closes.
class StrokeText : public q3test::Library {
 protected:
  void SetUp() override {
    q3test::Library::SetUp();
    D4RegisterAllCustomAttributes();
  }
  void TearDown() override {
    D4UnregisterAllCustomAttributes();
    q3test::Log().warnings.clear();
    Q3Exit();
    for (TQ3Warning warning : q3test::Log().warnings) EXPECT_NE(warning, kQ3WarningPossibleMemoryLeak);
    Q3Error_Register(nullptr, 0);
    Q3Warning_Register(nullptr, 0);
  }
};

D3TextObject BuildText(const char* text, TQ3Vector3D scale = {1, 1, 1}, TQ3Vector3D rotation = {0, 0, 0},
                       float size = 1, TQ3Point3D origin = {0, 0, 0}) {
  return Make3DTextGroup(gStrokeGlyphTable, text, origin, scale, rotation, kTextInk, size);
}

std::vector<TQ3Point3D> PointsOf(TQ3Object polyline) {
  TQ3PolyLineData data{};
  std::vector<TQ3Point3D> points;
  if (Q3PolyLine_GetData(polyline, &data) != kQ3Success) return points;
  for (TQ3Uns32 i = 0; i < data.numVertices; ++i) points.push_back(data.vertices[i].point);
  EXPECT_EQ(data.segmentAttributeSet, nullptr);
  EXPECT_EQ(data.polyLineAttributeSet, nullptr);
  Q3PolyLine_EmptyData(&data);
  return points;
}

std::string ShowPoint(const TQ3Point3D& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

bool NearPoint(const TQ3Point3D& a, const TQ3Point3D& b) {
  return std::fabs(a.x - b.x) < kTextEpsilon && std::fabs(a.y - b.y) < kTextEpsilon &&
         std::fabs(a.z - b.z) < kTextEpsilon;
}

// ---- The glyph table ----

TEST(StrokeGlyphs, EveryGlyphInItsCellWithItsPointCount) {
  // Index order, the empty glyph last.
  const char kOrder[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789().+-*/a";
  const std::uint32_t kCounts[kStrokeGlyphCount] = {5, 12, 10, 7,  7,  6,  12, 6, 2, 6, 6, 3, 5, 4, 9,
                                                    7, 13, 10, 14, 4,  6,  3,  5, 7, 5, 4, 9, 3, 9, 15,
                                                    4, 11, 13, 3,  17, 13, 4,  4, 2, 7, 2, 7, 2, 0};
  EXPECT_EQ(gStrokeGlyphTable.GetGlyphHeight(), 2.0f);
  EXPECT_EQ(StrokeGlyphTable::GetMaxPointCount(), 18u);
  for (std::uint32_t g = 0; g < kStrokeGlyphCount; ++g) {
    const StrokeGlyph glyph = gStrokeGlyphTable.GetGlyph(kOrder[g]);
    SCOPED_TRACE(std::string(1, kOrder[g]));
    EXPECT_EQ(glyph.pointCount, kCounts[g]);
    EXPECT_LE(glyph.pointCount, 18u);
    EXPECT_EQ(StrokeGlyphTable::IndexOf(kOrder[g]), g);
    for (std::uint32_t i = 0; i < glyph.pointCount; ++i) {
      const TQ3Point3D& p = glyph.points[i].point;
      EXPECT_TRUE(p.x >= 0 && p.x <= 2.128f && p.y == 0 && p.z >= 0 && p.z <= 2.0f) << ShowPoint(p);
      EXPECT_EQ(glyph.points[i].attributeSet, nullptr);
      // A polyline goes somewhere: no point repeats the one before.
      if (i > 0) EXPECT_FALSE(NearPoint(p, glyph.points[i - 1].point)) << "point " << i;
    }
  }
}

TEST(StrokeGlyphs, CharactersOutsideTheFontGiveTheEmptyGlyph) {
  for (char c : {'a', 'z', ' ', '\0', '!', ',', '\x80', '\xff', '[', '@', ':'}) {
    EXPECT_EQ(StrokeGlyphTable::IndexOf(c), kStrokeGlyphEmpty) << int(c);
    EXPECT_EQ(gStrokeGlyphTable.GetGlyph(c).pointCount, 0u) << int(c);
  }
}

TEST(StrokeGlyphs, TheGivenShapesStandAsDrawn) {
  struct Case {
    char c;
    std::vector<std::pair<float, float>> xz;
  } cases[] = {
      {'A', {{0, 0}, {0.853f, 2.0f}, {1.557f, 0}, {1.344f, 0.607f}, {0.262f, 0.607f}}},
      {'0',
       {{0, 1.758f},
        {0.242f, 2.0f},
        {0.682f, 2.0f},
        {0.924f, 1.758f},
        {0.924f, 0.242f},
        {0.682f, 0},
        {0.242f, 0},
        {0, 0.242f},
        {0, 1.758f}}},
      {'-', {{0, 1.0f}, {0.918f, 1.0f}}},
      {'.', {{0, 0}, {0.131f, 0}}},
  };
  for (const Case& c : cases) {
    const StrokeGlyph glyph = gStrokeGlyphTable.GetGlyph(c.c);
    ASSERT_EQ(glyph.pointCount, c.xz.size()) << c.c;
    for (std::size_t i = 0; i < c.xz.size(); ++i)
      EXPECT_TRUE(NearPoint(glyph.points[i].point, {c.xz[i].first, 0, c.xz[i].second})) << c.c << " point " << i;
  }
}

// ---- Text groups ----

struct Placed {
  char c;
  TQ3Vector3D at;  // where the glyph's own origin lands
};

struct PlacementCase {
  const char* name;
  const char* text;
  TQ3Vector3D scale;
  TQ3Vector3D rotation;
  float size;
  TQ3Point3D origin;
  // A glyph point relative to its character's place.
  TQ3Point3D (*shape)(const TQ3Point3D&);
  std::vector<Placed> expected;
};

TQ3Point3D GlyphUnchanged(const TQ3Point3D& p) { return p; }
TQ3Point3D GlyphScaled(const TQ3Point3D& p) { return {2 * p.x, p.y, 3 * p.z}; }
// +90 degrees about x takes +z to -y.
TQ3Point3D GlyphTurnedAboutX(const TQ3Point3D& p) { return {p.x, -p.z, 0}; }
TQ3Point3D GlyphTurnedAboutZ(const TQ3Point3D& p) { return {0, p.x, p.z}; }
TQ3Point3D GlyphWideTurned(const TQ3Point3D& p) { return {0, 2 * p.x, p.z}; }

constexpr TQ3Vector3D kUnscaled{1, 1, 1}, kUnturned{0, 0, 0};
constexpr TQ3Point3D kAtZero{0, 0, 0};

TEST_F(StrokeText, EachCharacterAtItsPlace) {
  // Lower case letters and spaces keep their places ("gaps"); the size spaces the characters and
  // leaves the glyphs ("size"); the scale applies to both; a turn about x keeps the advance on its
  // axis, one about z turns it; the scale comes before the turn.
  const PlacementCase cases[] = {
      {"AB", "AB", kUnscaled, kUnturned, 1, kAtZero, GlyphUnchanged, {{'A', {0, 0, 0}}, {'B', {2, 0, 0}}}},
      {"moved", "AB", kUnscaled, kUnturned, 1, {5, -1, 3}, GlyphUnchanged, {{'A', {5, -1, 3}}, {'B', {7, -1, 3}}}},
      {"gaps", "A b C", kUnscaled, kUnturned, 1, kAtZero, GlyphUnchanged, {{'A', {0, 0, 0}}, {'C', {8, 0, 0}}}},
      {"size", "AB", kUnscaled, kUnturned, 0.5f, kAtZero, GlyphUnchanged, {{'A', {0, 0, 0}}, {'B', {1, 0, 0}}}},
      {"scale", "-1", {2, 1, 3}, kUnturned, 1, kAtZero, GlyphScaled, {{'-', {0, 0, 0}}, {'1', {4, 0, 0}}}},
      {"turn x", "AB", kUnscaled, {90, 0, 0}, 1, kAtZero, GlyphTurnedAboutX, {{'A', {0, 0, 0}}, {'B', {2, 0, 0}}}},
      {"turn z", "AB", kUnscaled, {0, 0, 90}, 1, kAtZero, GlyphTurnedAboutZ, {{'A', {0, 0, 0}}, {'B', {0, 2, 0}}}},
      {"scale, turn", "AB", {2, 1, 1}, {0, 0, 90}, 1, kAtZero, GlyphWideTurned, {{'A', {0, 0, 0}}, {'B', {0, 4, 0}}}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const D3TextObject text = BuildText(c.text, c.scale, c.rotation, c.size, c.origin);
    EXPECT_TRUE(NearPoint(text.GetOrigin(), c.origin));
    ASSERT_EQ(q3test::CountOf(text.GetGroup()), 1 + c.expected.size());
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      Obj polyline = q3test::MemberAt(text.GetGroup(), TQ3Uns32(k + 1));
      ASSERT_EQ(Q3Object_GetLeafType(polyline), kQ3GeometryTypePolyLine);
      const std::vector<TQ3Point3D> points = PointsOf(polyline);
      const StrokeGlyph glyph = gStrokeGlyphTable.GetGlyph(c.expected[k].c);
      ASSERT_EQ(points.size(), glyph.pointCount) << c.expected[k].c;
      for (std::size_t i = 0; i < points.size(); ++i) {
        const TQ3Point3D shaped = c.shape(glyph.points[i].point);
        const TQ3Vector3D& at = c.expected[k].at;
        const TQ3Point3D want{shaped.x + at.x, shaped.y + at.y, shaped.z + at.z};
        EXPECT_TRUE(NearPoint(points[i], want))
            << c.expected[k].c << " point " << i << ": " << ShowPoint(points[i]) << " wanted " << ShowPoint(want);
      }
    }
  }
}

TEST_F(StrokeText, AnEmptyTextIsTheAttributeSetAlone) {
  for (const char* empty : {"", "   ", "abc xyz"}) {
    const D3TextObject text = BuildText(empty);
    ASSERT_EQ(q3test::CountOf(text.GetGroup()), 1u) << '"' << empty << '"';
    Obj first = q3test::MemberAt(text.GetGroup(), 0);
    EXPECT_EQ(Q3Object_GetLeafType(first), kQ3SetTypeAttribute);
  }
}

TEST_F(StrokeText, TheGroupIsAPlainDisplayGroupMarkedAsText) {
  const TQ3ColorRGB colour{0.25f, 0.5f, 0.75f};
  const D3TextObject text = Make3DTextGroup(gStrokeGlyphTable, "A", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, colour, 1);
  EXPECT_EQ(Q3Object_GetLeafType(text.GetGroup()), kQ3GroupTypeDisplay);
  // The text object holds the group's only reference, the group its set's (besides ours here).
  EXPECT_EQ(Q3Shared_GetReferenceCount(text.GetGroup()), 1u);
  Obj set = q3test::MemberAt(text.GetGroup(), 0);
  ASSERT_EQ(Q3Object_GetLeafType(set), kQ3SetTypeAttribute);
  EXPECT_EQ(Q3Shared_GetReferenceCount(set), 2u);
  TQ3ColorRGB diffuse{};
  float specular = 0;
  TQ3Uns32 kind = 0;
  ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, &diffuse), kQ3Success);
  EXPECT_EQ(diffuse.r, colour.r);
  EXPECT_EQ(diffuse.g, colour.g);
  EXPECT_EQ(diffuse.b, colour.b);
  ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeSpecularControl, &specular), kQ3Success);
  EXPECT_EQ(specular, 1.0f);
  ASSERT_EQ(Q3AttributeSet_Get(set, D4AttributeType(kD4ObjectType), &kind), kQ3Success);
  EXPECT_EQ(kind, 13u);
  // Nothing else: no string object under the ObjectType, no further attribute.
  std::vector<TQ3AttributeType> types;
  TQ3AttributeType type = kQ3AttributeTypeNone;
  while (types.size() < 100 && Q3AttributeSet_GetNextAttributeType(set, &type) == kQ3Success &&
         type != kQ3AttributeTypeNone)
    types.push_back(type);
  EXPECT_EQ(types.size(), 3u);
}

// ---- Failures ----

TEST_F(StrokeText, ANullTextIsRefused) {
  try {
    BuildText(nullptr);
    FAIL() << "no exception";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorNilPointer);
    EXPECT_EQ(PStrToStd(gErrorMessage), "Make3DTextGroup");
  }
}

TEST_F(StrokeText, WithoutTheModelAttributesNothingIsBuilt) {
  D4UnregisterAllCustomAttributes();
  EXPECT_THROW(BuildText("AB"), DETException);
  D4RegisterAllCustomAttributes();
}

// Memory running out at each object in turn: a library that posts its errors to be asked for
// later, and one whose error handler throws the program's exception at once (as the program's
// does). Either way the build raises the program's exception and releases all it made; the
// fixture's end finds no object left.
TEST_F(StrokeText, MemoryRunningOutAtEachObjectLeavesNothing) {
  const TQ3ErrorMethod kThrowing = [](TQ3Error first, TQ3Error last, TQ3Int32 reference) {
    DEErrorHandler(first, last, reference);
  };
  for (bool throwingHandler : {false, true}) {
    SCOPED_TRACE(throwingHandler ? "throwing handler" : "posted errors");
    if (throwingHandler) Q3Error_Register(kThrowing, 0);
    long failures = 0;
    for (long allowed = 0; allowed < 100; ++allowed) {
      try {
        vltest::FailingAllocations running(allowed);
        const D3TextObject text = BuildText("ABC-0.9");
        EXPECT_EQ(q3test::CountOf(text.GetGroup()), 8u);
        break;
      } catch (const DETException& e) {
        ++failures;
        if (throwingHandler) EXPECT_NE(dynamic_cast<const DETQ3Exception*>(&e), nullptr);
      } catch (const std::bad_alloc&) {
        ++failures;
      }
    }
    // The group, its attribute set and seven polylines at least, and the working memory of each.
    EXPECT_GE(failures, 9);
  }
}

// ---- Pictures ----

// What the wireframe renderer draws of text groups, seen from -y with z up (the glyphs' own
// plane), at 16 pixels a unit. Recorded under llvmpipe (Mesa 22.3); lines are thin, so a picture
// holds only while at most 0.3 % of its pixels differ, by no more than 8 in any channel.
const vlui::GoldenTolerance kTextTolerance{8, 0.003};

vlui::Picture DrawTexts(const std::vector<TQ3Object>& groups, float left, float right, float bottom, float top) {
  q3test::Canvas canvas(TQ3Uns32(std::lround((right - left) * 16)), TQ3Uns32(std::lround((top - bottom) * 16)));
  TQ3OrthographicCameraData d{};
  d.cameraData.placement = {{0, -10, 0}, {0, 0, 0}, {0, 0, 1}};
  d.cameraData.range = {0.1f, 100.0f};
  d.cameraData.viewPort = {{-1, 1}, 2, 2};
  d.left = left;
  d.right = right;
  d.top = top;
  d.bottom = bottom;
  Obj camera(Q3OrthographicCamera_New(&d));
  Obj view = q3test::View(kQ3RendererTypeWireFrame, camera, nullptr, canvas);
  EXPECT_EQ(q3test::Render(view, groups), kQ3ViewStatusDone);
  return canvas.Picture();
}

TEST_F(StrokeText, WireframePictures) {
  q3test::UseFewDrawingThreads();
  {
    const D3TextObject text = BuildText("ABC-0.9");
    EXPECT_TRUE(vltest::PictureMatches(DrawTexts({text.GetGroup()}, -0.5f, 14.5f, -0.75f, 2.75f),
                                       VL_GOLDEN("text-abc.png"), kTextTolerance));
  }
  // Every glyph for review, eleven a row; the last row ends with the empty glyph.
  const char* rows[] = {"ABCDEFGHIJK", "LMNOPQRSTUV", "WXYZ0123456", "789().+-*/a"};
  std::vector<D3TextObject> texts;
  std::vector<TQ3Object> groups;
  for (int r = 0; r < 4; ++r) {
    texts.push_back(BuildText(rows[r], {1, 1, 1}, {0, 0, 0}, 1, {0, 0, float(3 - r) * 3}));
    groups.push_back(texts.back().GetGroup());
  }
  EXPECT_TRUE(vltest::PictureMatches(DrawTexts(groups, -0.5f, 21.5f, -0.75f, 11.25f), VL_GOLDEN("glyph-sheet.png"),
                                     kTextTolerance));
}

}  // namespace
