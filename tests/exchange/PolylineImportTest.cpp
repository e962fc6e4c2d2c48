// 2D polylines imported: runs of one width kind, bulges faceted, and the walls, strips and
// solids each run becomes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImportTestSupport.h"
#include "PolylineOutline.h"

namespace {

using exchangetest::DrawingFile;
using exchangetest::Dxf;
using exchangetest::ImportDrawing;
using exchangetest::Imported;
using exchangetest::MembersOf;

// Widths and bulge default to 0, so {x, y} alone is a corner of a thin, straight polyline.
struct Vertex {
  double x, y;
  double startWidth = 0, endWidth = 0, bulge = 0;
};

// A 2D POLYLINE of the vertices (widths and bulges on each VERTEX).
Dxf Polyline2d(const std::vector<Vertex>& vertices, bool closed = false, double thickness = 0) {
  Dxf polyline;
  // Group 39 is the thickness, 66 announces that VERTEX entities follow, and bit 1 of group 70
  // closes the polyline.
  polyline.E("POLYLINE").R(39, thickness).I(66, 1).P(10, 0, 0).I(70, closed ? 1 : 0);
  for (const Vertex& v : vertices)
    polyline.E("VERTEX").P(10, v.x, v.y).R(40, v.startWidth).R(41, v.endWidth).R(42, v.bulge);
  polyline.E("SEQEND");
  return polyline;
}

// Expects exactly one object, but cannot stop the test, because ASSERT works only in functions
// returning void. Callers therefore assert that the list is not empty before they index it.
Imported ImportOne(const Dxf& entities) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  Imported imported = ImportDrawing(folder, DrawingFile(entities));
  EXPECT_FALSE(imported.readError) << imported.reason;
  EXPECT_EQ(imported.objects.size(), 1u);
  return imported;
}

void ExpectSame(const Vector3d& a, const Vector3d& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

TEST(PolylineImport, WidthsSplitTheOutlineIntoThinAndWideRuns) {
  // Each vertex's widths apply to the segment that leaves it, so segment 1 is thin and segments 2
  // and 3 are 1 wide.
  const Imported imported = ImportOne(Polyline2d({{0, 0, 0, 0}, {10, 0, 1, 1}, {10, 10, 1, 1}, {0, 10, 0, 0}}));
  ASSERT_FALSE(imported.objects.empty());
  const std::vector<VLUser3DObject*> members = MembersOf(imported.objects[0].get());
  // The thin run from the first vertex to the second, then a quadrilateral for each wide segment;
  // the thin run of the last vertex alone is dropped.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0]->vertexCount, 2);
  ExpectSame(Imported::Points(members[0])[1], {10, 0, 0});
  for (VLUser3DObject* quadrilateral : {members[1], members[2]}) {
    EXPECT_EQ(quadrilateral->vertexCount, 4);
    EXPECT_EQ(quadrilateral->faceCount, 2);
  }
  // The first quadrilateral starts square across the second vertex, half the width each side.
  const std::vector<Vector3d> first = Imported::Points(members[1]);
  // The segment runs along y from (10, 0), so half of its width of 1 goes to each side in x: 9.5
  // and 10.5.
  ExpectSame(first[0], {9.5, 0, 0});
  ExpectSame(first[3], {10.5, 0, 0});
}

TEST(PolylineImport, ThinPolylinesWithThicknessBecomeWalls) {
  const Imported closed =
      ImportOne(Polyline2d({{0, 0}, {4, 0}, {6, 3}, {3, 5}, {0, 3}}, true, 3));
  ASSERT_FALSE(closed.objects.empty());
  VLUser3DObject* prism = closed.objects[0].get();
  EXPECT_EQ(prism->typeCode, kObjectTypePolyhedron);
  // The five corners at the bottom and again at the top make 10 vertices; five walls and two ends
  // make 7 faces.
  EXPECT_EQ(prism->vertexCount, 10);
  EXPECT_EQ(prism->faceCount, 7);
  EXPECT_NEAR(Imported::Points(prism)[1].z, 3.0, 1e-12);

  const Imported open = ImportOne(Polyline2d({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false, 3));
  ASSERT_FALSE(open.objects.empty());
  const std::vector<VLUser3DObject*> panels = MembersOf(open.objects[0].get());
  // Four vertices left open have three segments, and no panel runs from the last back to the
  // first.
  ASSERT_EQ(panels.size(), 3u);
  for (VLUser3DObject* panel : panels) {
    EXPECT_EQ(panel->vertexCount, 4);
    EXPECT_EQ(panel->faceCount, 2);
  }
  // Panel 1 follows the segment from (4, 0) to (4, 4). Its corner 2 is the far end raised by the
  // thickness of 3, and the drawing's y = 4 becomes -4 in the model.
  ExpectSame(Imported::Points(panels[1])[2], {4, -4, 3});
}

TEST(PolylineImport, WidePolylinesBecomeMitredStripsOrSolids) {
  const std::vector<Vertex> vertices{{0, 0, 1, 1}, {10, 0, 1, 1}, {10, 10, 1, 1}};
  const Imported flat = ImportOne(Polyline2d(vertices));
  ASSERT_FALSE(flat.objects.empty());
  const std::vector<VLUser3DObject*> strip = MembersOf(flat.objects[0].get());
  ASSERT_EQ(strip.size(), 2u);
  const std::vector<Vector3d> a = Imported::Points(strip[0]), b = Imported::Points(strip[1]);
  // They share their corners at the bend: the mitre points (10.5, -0.5) and (9.5, 0.5) drawn.
  ExpectSame(a[1], b[0]);
  ExpectSame(a[2], b[3]);
  // The model's y is the drawing's with its sign turned. Both corners lie half the width, 0.5,
  // from the bend at (10, 0) in x and in y.
  ExpectSame(a[1], {9.5, -0.5, 0});
  ExpectSame(a[2], {10.5, 0.5, 0});

  const Imported thick = ImportOne(Polyline2d(vertices, false, 2));
  ASSERT_FALSE(thick.objects.empty());
  VLUser3DObject* solid = thick.objects[0].get();
  EXPECT_EQ(solid->typeCode, kObjectTypePolyhedron);
  // Three outline points, each with a left and a right side at two heights, make 12 vertices. Each
  // of the two segments has a top, a bottom and two sides, and the two ends close the solid: 10
  // faces.
  EXPECT_EQ(solid->vertexCount, 12);
  EXPECT_EQ(solid->faceCount, 10);
}

TEST(PolylineImport, BulgesAreArcsOfTheirSign) {
  // A bulge belongs to the segment that starts at its vertex, so only the first vertex carries
  // one. The two drawings differ in its sign alone.
  const Imported left = ImportOne(Polyline2d({{0, 0, 0, 0, 0.5}, {10, 0}}));
  const Imported right = ImportOne(Polyline2d({{0, 0, 0, 0, -0.5}, {10, 0}}));
  ASSERT_FALSE(left.objects.empty());
  ASSERT_FALSE(right.objects.empty());
  const std::vector<Vector3d> l = Imported::Points(left.objects[0].get());
  const std::vector<Vector3d> r = Imported::Points(right.objects[0].get());
  // 20 segments of the arc, then the end vertex.
  ASSERT_EQ(l.size(), 21u);
  ASSERT_EQ(r.size(), 21u);
  for (std::size_t k = 0; k < l.size(); ++k) {
    EXPECT_NEAR(l[k].x, r[k].x, 1e-9);
    // Turning the sign of the bulge mirrors the arc in its chord, which lies on the x axis.
    EXPECT_NEAR(l[k].y, -r[k].y, 1e-9);
  }
  // Counter-clockwise in the drawing: below the chord when it runs east, so model y > 0.
  EXPECT_GT(l[10].y, 0.0);
  // The height of the arc is the bulge times half the chord: 0.5 * 5 = 2.5. It is reached at point
  // 10, the middle of the 20 segments.
  const double sagitta = 0.5 * 5.0;
  EXPECT_NEAR(l[10].y, sagitta, 1e-9);
}

TEST(PolylineImport, WidthsRiseEvenlyAlongAnArc) {
  vltest::TempFolder folder;
  // The importer is built from a file, so it gets a drawing without entities; the arc is then
  // appended to the run directly.
  const std::string path = folder.Write("empty.dxf", DrawingFile(Dxf()));
  DXFImporter importer(path.c_str());
  PolylineRun run;
  importer.AppendArcSegments(&run, {5, 0, 0}, {0, 0, 0}, 1.0, 1.0, 3.0);
  ASSERT_EQ(run.segments.size(), 20u);
  for (std::size_t k = 0; k < run.segments.size(); ++k) {
    // The width grows from 1 to 3 in 20 equal steps of 0.1: segment 0 goes from 1.0 to 1.1,
    // segment 19 from 2.9 to 3.0. Each segment ends at the width where the next one starts.
    EXPECT_NEAR(run.segments[k].startWidth, 1.0 + 2.0 * double(k) / 20, 1e-12);
    EXPECT_NEAR(run.segments[k].endWidth, 1.0 + 2.0 * double(k + 1) / 20, 1e-12);
  }
}

TEST(PolylineImport, ConstantWidthLightweightPolylineIsAStrip) {
  Dxf lightweight;
  // Group 43 gives one width for the whole polyline, 90 the number of vertices, and each pair of
  // 10 and 20 is a vertex.
  lightweight.E("LWPOLYLINE").I(90, 3).I(70, 0).R(43, 0.5).R(10, 0).R(20, 0).R(10, 4).R(20, 0).R(10, 4).R(20, 4);
  const Imported imported = ImportOne(lightweight);
  ASSERT_FALSE(imported.objects.empty());
  const std::vector<VLUser3DObject*> strip = MembersOf(imported.objects[0].get());
  ASSERT_EQ(strip.size(), 2u);
  // Half the width of 0.5 to one side of the start at the origin.
  ExpectSame(Imported::Points(strip[0])[0], {0, -0.25, 0});
}

// With objects at 0 the vertices and closed fields are not looked at.
struct EndCase {
  const char* name;
  Dxf entities;
  std::size_t objects;
  int vertices;
  bool closed;
};

TEST(PolylineImport, BulgesWithNowhereToGoAreNotDrawn) {
  Dxf openLightweight;
  // The bulge sits on the last vertex, whose segment exists only when the polyline is closed. The
  // two drawings differ just in group 70.
  openLightweight.E("LWPOLYLINE").I(90, 3).I(70, 0);
  for (const Vertex& v : std::vector<Vertex>{{0, 0}, {4, 0}, {4, 4, 0, 0, 1}})
    openLightweight.R(10, v.x).R(20, v.y).R(42, v.bulge);
  Dxf closedLightweight;
  closedLightweight.E("LWPOLYLINE").I(90, 3).I(70, 1);
  for (const Vertex& v : std::vector<Vertex>{{0, 0}, {4, 0}, {4, 4, 0, 0, 1}})
    closedLightweight.R(10, v.x).R(20, v.y).R(42, v.bulge);
  const std::vector<EndCase> cases = {
      {"an open lightweight polyline stays open", openLightweight, 1, 3, false},
      {"a closed one closes with the arc", closedLightweight, 1, 2 + 20, true},
      {"a polyline of one vertex with a bulge makes nothing", Polyline2d({{0, 0, 0, 0, 0.5}}), 0, 0, false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    // Imported without ImportOne, which expects exactly one object, while the last case makes
    // none.
    const Imported imported = ImportDrawing(folder, DrawingFile(c.entities));
    ASSERT_EQ(imported.objects.size(), c.objects);
    if (c.objects == 0) continue;
    auto* polyline = dynamic_cast<VLPolyline*>(imported.objects[0].get());
    ASSERT_NE(polyline, nullptr);
    // In the closed case the first two vertices are followed by the starts of the arc's 20
    // segments. The arc ends at the first vertex, which is not repeated, so there are 22.
    EXPECT_EQ(polyline->vertexCount, c.vertices);
    EXPECT_EQ(bool(polyline->closed), c.closed);
  }
}

}  // namespace
