// The model geometry extraction over scene models built by hand, and the regulation area table it
// fills.
#include <gtest/gtest.h>

#include "D3Object.h"
#include "ShadowTestSupport.h"
#include "UmbExtractGeometry.h"
#include "UmbRegulationAreas.h"

namespace {

using shadowlib::UmbGeometry;
using shadowlib::UmbPoint2;

// A test adds objects to the model and then calls Extract, which hands over all the output members
// at once, so one run can be checked for polygons, site outline and areas together. Model heights
// run along y, while expected values are in site coordinates.
class ExtractGeometryTest : public shadowtest::ShadowTest {
 protected:
  void Extract() { UmbExtractGeometry(*model, arrays, geometry, site, table); }

  // geometry.facePolygons points into the storage held here, so arrays has to live as long as
  // geometry is read.
  UmbModelArrays arrays;
  UmbGeometry geometry;
  std::vector<UmbPoint2> site;
  UmbRegulationAreas table;
};

TEST_F(ExtractGeometryTest, ABoxOnTheGroundGivesItsTopToListA) {
  Add(Box(0, 0, 0, 2, 3, 4), "UMB_Building");
  Extract();
  // A box standing at height 0 yields just its top quad in list A. List B stays empty, and its
  // vertex pointer stays null.
  ASSERT_EQ(geometry.facePolygonCount, 1u);
  EXPECT_EQ(geometry.faceVertexCount, 4u);
  EXPECT_EQ(geometry.wallPolygonCount, 0u);
  EXPECT_EQ(geometry.wallVertices, nullptr);
  const shadowlib::UmbPolygonRec& top = geometry.facePolygons[0];
  EXPECT_EQ(top.vertexCount, 4u);
  EXPECT_EQ(top.firstVertex, 0u);
  // Site coordinates (-z, -x, y).
  EXPECT_EQ(top.minX, -4.0);
  // The box's z from 0 to 4 becomes x from -4 to 0, and its x from 0 to 2 becomes y from -2 to 0.
  EXPECT_EQ(top.maxX, 0.0);
  EXPECT_EQ(top.minY, -2.0);
  EXPECT_EQ(top.maxY, 0.0);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(geometry.faceVertices[i].z, 3.0);
  EXPECT_EQ(geometry.facePolygons, arrays.faces.get());
}

TEST_F(ExtractGeometryTest, ALiftedBoxGivesListBWithTheBottomBelowEachVertex) {
  Add(Box(0, 3, 0, 2, 7, 4), "UMB_Building");
  // This box starts at height 0 and goes to list A, so one model fills both lists and each count
  // must stay at 1.
  Add(Box(10, 0, 0, 11, 1, 1), "UMB_Building");
  Extract();
  EXPECT_EQ(geometry.facePolygonCount, 1u);
  ASSERT_EQ(geometry.wallPolygonCount, 1u);
  ASSERT_EQ(geometry.wallVertexCount, 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(geometry.wallVertices[i].zLow, 3.0);
    EXPECT_EQ(geometry.wallVertices[i].zHigh, 7.0);
  }
}

TEST_F(ExtractGeometryTest, BuildingsWithoutExactlyOneDownwardFaceAreSkipped) {
  // Two separate bottoms under one roof, and an upward sheet without any bottom.
  const TQ3Point3D a{0, 0, 0}, b{1, 0, 0}, c{1, 0, 1}, d{0, 0, 1}, e{2, 0, 0}, f{3, 0, 0}, g{3, 0, 1}, h{2, 0, 1};
  // Winding decides which way a face looks: a, b, c, d has the normal (1,0,0) x (0,0,1) = (0,-1,0)
  // and looks down, while the roof's order gives (0,3,0) and looks up. This mesh has two downward
  // faces, the next one none.
  Add(Mesh({{a, b, c, d}, {e, f, g, h}, {{0, 2, 0}, {0, 2, 1}, {3, 2, 1}, {3, 2, 0}}}), "UMB_Building");
  Add(Mesh({{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}}), "UMB_Building");
  Add(Box(0, 0, 0, 1, 1, 1));                // no material
  Add(Box(0, 0, 0, 1, 1, 1), "UMB_Ignore");  // passed over
  Extract();
  EXPECT_EQ(geometry.facePolygonCount + geometry.wallPolygonCount, 0u);
  EXPECT_EQ(geometry.facePolygons, nullptr);
  EXPECT_EQ(geometry.faceVertices, nullptr);
}

TEST_F(ExtractGeometryTest, SitePolylinesDropTheClosingRepeat) {
  Add(Polyline({{1, 2, 3}, {5, 0, 3}, {5, 0, 9}, {1, 0, 9}, {1, 2, 3}}), "UMB_Site");
  Extract();
  ASSERT_EQ(site.size(), 4u);
  EXPECT_EQ(site[0].x, -3.0);
  EXPECT_EQ(site[0].y, -1.0);

  model->ClearObjects();
  // The last point differs from the first in height alone, 0 against 2, which is enough to make it
  // no repeat, so five points stay. A size of 5 also shows that a second extraction replaces the
  // earlier four points instead of adding to them.
  Add(Polyline({{1, 2, 3}, {5, 0, 3}, {5, 0, 9}, {1, 0, 9}, {1, 0, 3}}), "UMB_Site");
  Extract();
  EXPECT_EQ(site.size(), 5u);

  TQ3Point3D p{1, 2, 3};
  // Source and result are the same point, so this also covers a transform done in place.
  Q3Point3D_Transform(&p, &UmbSiteMatrix(), &p);
  EXPECT_EQ(p.x, -3.0f);
  EXPECT_EQ(p.y, -1.0f);
  EXPECT_EQ(p.z, 2.0f);
}

TEST_F(ExtractGeometryTest, AreaNumbersPickSlotsOneToFourteen) {
  struct Case {
    const char* material;
    int slot;  // -1: ignored
  };
  // The slot is the area number minus 1. Names with a number outside 1 to 14, a sign, a letter or
  // no number at all enter nothing.
  const Case cases[] = {{"UMB_Area3", 2},   {"UMB_Area1", 0}, {"UMB_Area14", 13}, {"UMB_Area0", -1},
                        {"UMB_Area15", -1}, {"UMB_Area", -1}, {"UMB_Area-2", -1}, {"UMB_AreaX", -1}};
  for (const Case& c : cases) {
    UmbRegulationAreas fresh;
    D3Object line(Named(Polyline({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}), c.material));
    UmbModelObject object(line.Get());
    UmbExtractObject(object, UmbSiteMatrix(), geometry, site, fresh, 1);
    EXPECT_EQ(fresh.count, c.slot < 0 ? 0 : 1) << c.material;
    // A slot of -1 equals no index, so for an ignored name each slot must be unused.
    for (int i = 0; i < UmbRegulationAreas::kSlotCount; ++i) EXPECT_EQ(fresh.used[i], i == c.slot) << c.material;
  }
  // Areas are entered in the filling pass only.
  UmbRegulationAreas fresh;
  D3Object line(Named(Polyline({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}), "UMB_Area2"));
  UmbModelObject object(line.Get());
  UmbExtractObject(object, UmbSiteMatrix(), geometry, site, fresh, 0);
  EXPECT_EQ(fresh.count, 0);
}

TEST_F(ExtractGeometryTest, NestedGroupsAreWalkedAndTheirOwnMaterialIgnored) {
  TQ3GroupObject inner = Group(
      {Named(Box(0, 0, 0, 1, 1, 1), "UMB_Building"), Named(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}), "UMB_Area2")});
  Name(inner, "UMB_Site");
  // The outer group has no material and the inner one is named like a site outline, yet both are
  // entered. The site size of 3 comes from this polyline alone, its fourth point being the closing
  // repeat.
  Add(Group({inner, Named(Polyline({{0, 0, 0}, {9, 0, 0}, {9, 0, 9}, {0, 0, 0}}), "UMB_Site")}));
  Extract();
  EXPECT_EQ(geometry.facePolygonCount, 1u);
  EXPECT_EQ(site.size(), 3u);
  EXPECT_EQ(table.count, 1);
  EXPECT_STREQ(table.names[0], "UMB_Area2");
}

// ---- The regulation area table ----

TEST_F(ExtractGeometryTest, AreasMoveToTheFrontInNumberOrder) {
  // Area 5 is added before area 2, so the order checked below comes from the numbers and not from
  // the order in the model.
  Add(Polyline({{0, 0, 0}, {5, 0, 0}, {5, 0, 5}}), "UMB_Area5");
  Add(Polyline({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}), "UMB_Area2");
  Extract();
  EXPECT_EQ(table.count, 2);
  EXPECT_STREQ(table.names[0], "UMB_Area2");
  EXPECT_STREQ(table.names[1], "UMB_Area5");
  for (int i = 0; i < UmbRegulationAreas::kSlotCount; ++i) EXPECT_EQ(table.used[i], i < 2 ? 1 : 0);
  // Bounds of area 2 in site coordinates: x = -z in [-2, 0], y = -x in [-2, 0].
  EXPECT_EQ(table.levels[0].minX, -2.0);
  EXPECT_EQ(table.levels[0].maxY, 0.0);
  shadowlib::UmbPoint2 corners[4];
  table.GetBoundingCorners(corners);
  // The corners enclose both areas: the lowest x, -5, comes from area 5.
  EXPECT_EQ(corners[0].x, -5.0);
  EXPECT_EQ(corners[2].y, 0.0);
}

TEST_F(ExtractGeometryTest, OneNumberTwiceCountsTwiceInOneSlot) {
  Add(Polyline({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}), "UMB_Area4");
  Add(Polyline({{0, 0, 0}, {7, 0, 0}, {7, 0, 7}, {0, 0, 7}}), "UMB_Area4");
  Extract();
  // The count goes up once for each object found, not for each slot filled, so it can exceed the
  // number of used slots.
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(table.used[0] + table.used[1] + table.used[2] + table.used[3], 1);
  EXPECT_EQ(table.levels[0].areaCount, 4u);  // the later polygon stands
}

TEST_F(ExtractGeometryTest, AnAreaThatIsNoPolylineKeepsItsSlotsPolygon) {
  // The polygon is set beforehand so that it can be seen to survive: the box marks slot 0 as used
  // and is counted, but has no points to replace these two.
  table.SetPolygon(0, {{1, 1}, {2, 2}});
  Add(Box(0, 0, 0, 1, 1, 1), "UMB_Area1");
  Extract();
  EXPECT_EQ(table.count, 1);
  EXPECT_EQ(table.used[0], 1);
  EXPECT_EQ(table.levels[0].areaCount, 2u);
  EXPECT_EQ(table.levels[0].minX, 9.9e100);  // bounds left empty
}

TEST_F(ExtractGeometryTest, TableOperations) {
  UmbRegulationAreas t;
  shadowlib::UmbPoint2 corners[4];
  t.GetBoundingCorners(corners);
  // With no areas the minimum stays at 999999 and the maximum at -999999. The corners run (min x,
  // min y), (max x, min y), (max x, max y), (min x, max y).
  EXPECT_EQ(corners[0].x, 999999.0);
  EXPECT_EQ(corners[0].y, 999999.0);
  EXPECT_EQ(corners[1].x, -999999.0);
  EXPECT_EQ(corners[1].y, 999999.0);
  EXPECT_EQ(corners[2].x, -999999.0);
  EXPECT_EQ(corners[2].y, -999999.0);
  EXPECT_EQ(corners[3].x, 999999.0);
  EXPECT_EQ(corners[3].y, -999999.0);

  // A merge by name: a match takes height and times; no match and slot 14 keep theirs.
  UmbRegulationAreas other;
  // Height and list length differ between the tables, 1 and 2 against 9 and 3, so each value shows
  // which table it came from.
  for (int i : {0, 1, 14}) {
    t.used[i] = other.used[i] = 1;
    t.levels[i].height = 1;
    other.levels[i].height = 9;
    t.NewTimeList(i, 2);
    other.NewTimeList(i, 3);
  }
  // UMB_Area1 sits in slot 0 here and in slot 1 of the other table, so only a search by name can
  // pair them.
  t.SetName(0, "UMB_Area1");
  other.SetName(1, "UMB_Area1");
  t.SetName(1, "UMB_Area2");
  other.SetName(0, "UMB_Area3");
  t.SetName(14, "UMB_Area15");
  other.SetName(14, "UMB_Area15");
  const shadowlib::UmbDms* before = t.timeLists[1].times;
  t.MergeSettings(other);
  EXPECT_EQ(t.levels[0].height, 9.0);
  EXPECT_EQ(t.timeLists[0].count, 3u);
  EXPECT_EQ(t.timeLists[0].times, other.timeLists[1].times);
  EXPECT_EQ(t.levels[1].height, 1.0);
  EXPECT_EQ(t.timeLists[1].times, before);
  EXPECT_EQ(t.levels[14].height, 1.0);
  EXPECT_EQ(t.timeLists[14].count, 2u);
  // The shared times outlive the table they came from.
  other = UmbRegulationAreas{};
  // Index 2 exists only in the list of three taken over in the merge, as this slot's own list had
  // two entries.
  t.timeLists[0].times[2].degrees = 7;
  EXPECT_EQ(t.timeLists[0].times[2].degrees, 7);
}

}  // namespace
