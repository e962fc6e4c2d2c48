// The groups of each entity type by version: one table of the cases that tell the versions and
// options apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfEntityTypes.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "RichDrawing.h"
#include "TempStream.h"
#include "ToolkitContext.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

// The codes of the groups the type writes, with the header and data the case fills.
struct Written {
  DxfGroups groups;
  std::vector<int> codes;
};

// Calls the type's writer directly, so the result holds what that writer puts out and its first
// group is the type's own. The defaults set here are what a case sees unless its fill changes
// them: colour 256, linetype scale 1, extrusion along Z, and the names STANDARD and DOOR in the
// toolkit context.
Written WriteType(i16 version, i16 type, const std::function<void(EntityHeader&, EntityData&)>& fill) {
  DxfSession session(version);
  NewDrawingFixture source;
  EntityHeader header{};
  static EntityData data;
  // The record is static, so values and pointers from the previous case would still be in it
  // without this clearing.
  std::memset(&data, 0, sizeof data);
  header.type = type;
  header.colour = 256;
  header.linetypeScale = 1;
  header.extrusion[2] = 1;
  std::strcpy(gToolkitContext->entity.textStyle, "STANDARD");
  std::strcpy(gToolkitContext->entity.dimStyle, "STANDARD");
  std::strcpy(gToolkitContext->entity.block, "DOOR");
  // Runs after the defaults so that a case can replace them, as the dimension cases do with the
  // style name in the context.
  fill(header, data);
  gDxfSource = source.get();
  const DxfTypeWriter writer = DxfTypeWriterOf(type);
  EXPECT_NE(writer, nullptr);
  EXPECT_EQ(writer(session.context(), version, &header, &data), 1);
  // Has to follow the writer call, because the writer reads the streams and coordinate arrays that
  // fill hung on the record.
  FreeEntityStreams(source.get(), &header, &data);
  Written written;
  written.groups = ParseGroups(session.Closed());
  written.codes = Codes(written.groups);
  return written;
}

bool Has(const Written& w, int code) { return std::count(w.codes.begin(), w.codes.end(), code) > 0; }
// Gives the index of the first group with this code and, when a value is passed, with that exact
// text; an empty value matches any text. With no match the answer is -1, so checks for presence
// compare with >= 0.
long Place(const Written& w, int code, const std::string& value = {}) {
  for (std::size_t i = 0; i < w.groups.size(); ++i)
    if (w.groups[i].first == code && (value.empty() || w.groups[i].second == value)) return long(i);
  return -1;
}

TEST(DxfEntityTypes, GroupsByVersionAndOption) {
  // Only the flag is set: the extrusion itself stays the (0, 0, 1) that WriteType puts in the
  // header.
  auto extrudedArc = [](EntityHeader& h, EntityData& d) {
    h.flags = kEntityExtruded;
    d.arc.radius = 1;
  };
  // For AC1014 the extrusion belongs to the circle part, so 210 to 230 stand after the radius and
  // before the AcDbArc marker. For AC1009, which has no such markers, it comes after the end angle
  // in 51.
  const Written arc14 = WriteType(kVersionAC1014, kEntityArc, extrudedArc);
  EXPECT_LT(Place(arc14, 40), Place(arc14, 210));
  EXPECT_LT(Place(arc14, 230), Place(arc14, 100, "AcDbArc"));
  const Written arc9 = WriteType(kVersionAC1009, kEntityArc, extrudedArc);
  EXPECT_GT(Place(arc9, 210), Place(arc9, 51));

  // Returns a fill function for one horizontal alignment, so that the three texts below differ in
  // nothing but alignment and version.
  auto text = [](u8 horizontal) {
    return [horizontal](EntityHeader&, EntityData& d) {
      d.text.options.height = 1;
      d.text.options.xScale = 1;
      d.text.options.horizontal = horizontal;
    };
  };
  // Alignment 0 needs no second point, and the style STANDARD gets no group 7.
  const Written plain = WriteType(kVersionAC1009, kEntityText, text(0));
  EXPECT_FALSE(Has(plain, 11) || Has(plain, 21) || Has(plain, 31) || Has(plain, 7));
  const Written centred = WriteType(kVersionAC1009, kEntityText, text(1));
  EXPECT_TRUE(Has(centred, 11) && Has(centred, 21) && Has(centred, 31));
  // The same centred text for AC1004 keeps the second point's X but has no group 31; the point's Z
  // is zero here.
  const Written centredOld = WriteType(kVersionAC1004, kEntityText, text(1));
  EXPECT_TRUE(Has(centredOld, 11) && !Has(centredOld, 31));

  // The vertical alignment is nonzero, so a missing 74 can only come from the version: AC1009 has
  // the group, AC1006 does not.
  auto attrib = [](EntityHeader&, EntityData& d) {
    d.attrib.front.options.xScale = 1;
    d.attrib.front.options.vertical = 2;
  };
  EXPECT_TRUE(Has(WriteType(kVersionAC1009, kEntityAttrib, attrib), 74));
  EXPECT_FALSE(Has(WriteType(kVersionAC1006, kEntityAttrib, attrib), 74));

  // Two columns are enough to turn the insert into the multiple form. The column count goes out in
  // 70, while a row count of 1 is left out, hence no 71.
  const Written minsert = WriteType(kVersionAC1014, kEntityInsert, [](EntityHeader&, EntityData& d) {
    d.insert.scale[0] = d.insert.scale[1] = d.insert.scale[2] = 1;
    d.insert.columns = 2;
    d.insert.rows = 1;
  });
  EXPECT_EQ(minsert.groups.front(), (std::pair<int, std::string>{100, "AcDbMInsertBlock"}));
  EXPECT_EQ(Place(minsert, 70, "     2") >= 0, true);
  EXPECT_FALSE(Has(minsert, 71));

  // Both bits are set, giving 24, and the polygon mesh marker is the one expected.
  const Written mesh =
      WriteType(kVersionAC1014, kEntityPolyline, [](EntityHeader&, EntityData& d) { d.polyline.flags = 8 | 16; });
  EXPECT_EQ(mesh.groups.front(), (std::pair<int, std::string>{100, "AcDbPolygonMesh"}));

  // With a count of 3 exactly three index groups follow, 71 to 73, and no 74. The negative index
  // still takes its group like the others.
  const Written face = WriteType(kVersionAC1014, kEntityVertex, [](EntityHeader&, EntityData& d) {
    d.vertex.flags = 128;
    d.vertex.faceCount = 3;
    d.vertex.faces[0] = 1;
    d.vertex.faces[1] = 2;
    d.vertex.faces[2] = -3;
  });
  EXPECT_EQ(face.codes, (std::vector<int>{100, 10, 20, 30, 70, 71, 72, 73}));
  EXPECT_EQ(face.groups.front().second, "AcDbFaceRecord");

  // Comparing the whole list also proves what is absent for AC1006: no 100 marker and no Z in 30.
  const Written block = WriteType(kVersionAC1006, kEntityBlock, [](EntityHeader&, EntityData&) {});
  EXPECT_EQ(block.codes, (std::vector<int>{2, 70, 10, 20}));

  // The style name goes into the toolkit context rather than the record, and overrides the
  // STANDARD that WriteType has just copied there.
  auto dimension = [](u8 type, const char* style) {
    return [type, style](EntityHeader&, EntityData& d) {
      d.dimension.type = type;
      d.dimension.rotation = 0.5;
      std::strcpy(gToolkitContext->entity.dimStyle, style);
    };
  };
  // Type 0 is written in nested parts: the common marker first, then the aligned part with points
  // 13 and 14, then the angle in 50. The rotated marker closes the list with no group after it.
  const Written rotated = WriteType(kVersionAC1014, kEntityDimension, dimension(0, "STANDARD"));
  EXPECT_EQ(rotated.groups.front().second, "AcDbDimension");
  EXPECT_LT(Place(rotated, 100, "AcDbAlignedDimension"), Place(rotated, 13));
  EXPECT_LT(Place(rotated, 14), Place(rotated, 50));
  EXPECT_EQ(rotated.groups.back(), (std::pair<int, std::string>{100, "AcDbRotatedDimension"}));
  EXPECT_EQ(Place(rotated, 3, "STANDARD") >= 0, true);
  // Type 4 selects the radial part, whose marker precedes point 15. The style name "*UNNAMED" is
  // not written, so group 3 is missing here though the rotated case has it.
  const Written radial = WriteType(kVersionAC1014, kEntityDimension, dimension(4, "*UNNAMED"));
  EXPECT_LT(Place(radial, 100, "AcDbRadialDimension"), Place(radial, 15));
  EXPECT_TRUE(Has(radial, 40));
  EXPECT_FALSE(Has(radial, 3));

  // Unlike the arc above, this case leaves kEntityExtruded unset, and the extrusion is written all
  // the same.
  const Written ellipse =
      WriteType(kVersionAC1014, kEntityEllipse, [](EntityHeader&, EntityData& d) { d.ellipse.ratio = 0.5; });
  EXPECT_TRUE(Has(ellipse, 210) && Has(ellipse, 220) && Has(ellipse, 230));

  // Six doubles make two control points of three coordinates, so group 10 must appear twice. No
  // weights are given, so there is no 41.
  const Written spline = WriteType(kVersionAC1014, kEntitySpline, [](EntityHeader&, EntityData& d) {
    d.spline.degree = 1;
    d.spline.controlCount = 2;
    d.spline.geometry = Doubles({0, 0, 0, 1, 1, 0});
  });
  EXPECT_EQ(std::count(spline.codes.begin(), spline.codes.end(), 10), 2);
  EXPECT_FALSE(Has(spline, 41));
}

TEST(DxfEntityTypes, LongTextsGoOutInPieces) {
  // The line has 300 characters and is cut at 255, leaving a piece of 45. The "abc" at offset 297
  // of the line is therefore at offset 297 - 255 = 42 of the second piece.
  const std::string line = std::string(297, 'x') + "abc";
  const Written modeler = WriteType(kVersionAC1014, kEntity3dSolid, [&](EntityHeader&, EntityData& d) {
    d.modeler.modeler = TempStreamNew();
    TempStream* w = TempStreamOpenWrite(d.modeler.modeler);
    TempStreamWrite(w, line.data(), i16(line.size()));
    // The first line break ends the long line, so "end" becomes a group of its own. Breaks
    // separate groups and are not encoded. Each other character c becomes 159 - c: e, n, d (101,
    // 110, 100) turn into 58, 49, 59, which is ":1;".
    TempStreamWrite(w, "\r\nend\r\n", 7);
    TempStreamCloseWrite(w);
  });
  // Code 3 marks a piece with more of the same line to come, code 1 the piece that ends a line.
  ASSERT_EQ(modeler.codes, (std::vector<int>{100, 70, 3, 1, 1}));
  EXPECT_EQ(modeler.groups[2].second.size(), 255u);
  EXPECT_EQ(modeler.groups[3].second.size(), 45u);
  EXPECT_EQ(modeler.groups[3].second.substr(42), ">=<");  // a, b, c encoded as 62, 61, 60
  EXPECT_EQ(modeler.groups[4].second, ":1;");

  // A line longer than the work buffer passes whole, in pieces.
  const std::string long_line(2000, 'q');
  const Written longModeler = WriteType(kVersionAC1014, kEntityRegion, [&](EntityHeader&, EntityData& d) {
    d.modeler.modeler = TempStreamNew();
    TempStream* w = TempStreamOpenWrite(d.modeler.modeler);
    TempStreamWrite(w, long_line.data(), i16(long_line.size()));
    TempStreamCloseWrite(w);
  });
  // Starts at 2 to skip the 100 marker and group 70. Joining the pieces makes the check
  // independent of where the cuts fall; 'q' is 113, so each character must read 159 - 113 = 46, a
  // full stop.
  std::string joined;
  for (std::size_t i = 2; i < longModeler.groups.size(); ++i) joined += longModeler.groups[i].second;
  EXPECT_EQ(joined, std::string(2000, char(159 - 'q')));
  EXPECT_EQ(longModeler.codes.back(), 1);

  // MTEXT is cut at 250 and not encoded: 600 characters give 250, 250 and 100, with code 3 for the
  // full pieces and 1 for the last.
  const std::string text(600, 'm');
  const Written mtext = WriteType(kVersionAC1014, kEntityMText, [&](EntityHeader&, EntityData& d) {
    d.mtext.xAxis[0] = 1;
    d.mtext.text = TempStreamNew();
    TempStream* w = TempStreamOpenWrite(d.mtext.text);
    TempStreamWrite(w, text.data(), i16(text.size()));
    TempStreamCloseWrite(w);
  });
  std::vector<std::size_t> pieces;
  for (const auto& group : mtext.groups)
    if (group.first == 3 || group.first == 1) pieces.push_back(group.second.size());
  EXPECT_EQ(pieces, (std::vector<std::size_t>{250, 250, 100}));
  EXPECT_LT(Place(mtext, 3), Place(mtext, 1));
}

TEST(DxfEntityTypes, ALeaderWithAHooklineGetsItsHookPoint) {
  const Written leader = WriteType(kVersionAC1014, kEntityLeader, [](EntityHeader&, EntityData& d) {
    d.leader.vertexCount = 3;
    d.leader.hookline = 1;
    d.leader.hookDirection = 1;
    d.leader.arrowhead = 1;
    d.leader.horizontal[0] = 1;
    d.leader.vertices = Doubles({0, 0, 0, 5, 5, 0, 10, 5, 0});
  });
  // The count in 76 includes the added hook point: three stored vertices and one more make 4.
  EXPECT_EQ(Place(leader, 76, "     4") >= 0, true);
  std::vector<std::string> xs;
  for (const auto& group : leader.groups)
    if (group.first == 10) xs.push_back(group.second);
  // The hook point comes before the last vertex, one arrow size (the default style's) along.
  ASSERT_EQ(xs.size(), 4u);
  EXPECT_EQ(xs[0], "0.0");
  EXPECT_EQ(xs[1], "5.0");
  EXPECT_NE(xs[2], "10.0");
  EXPECT_EQ(xs[3], "10.0");
}

}  // namespace

namespace {

// TOLERANCE texts have their line feeds doubled into "^J" in a fixed buffer: a text that would
// pass it is refused, never written past it.
TEST(DxfEntityTypes, ToleranceTextsAndTheirBuffer) {
  const Written tolerance = WriteType(kVersionAC1014, kEntityTolerance, [](EntityHeader&, EntityData& d) {
    d.tolerance.xAxis[0] = 1;
    std::strcpy(d.tolerance.text, "a\nb");
  });
  EXPECT_EQ(Place(tolerance, 1, "a^Jb") >= 0, true);
  // The writer is called directly because WriteType expects an answer of 1, and this case must get
  // 0.
  DxfSession session(kVersionAC1014);
  EntityHeader header{};
  static EntityData data;
  std::memset(&data, 0, sizeof data);
  header.type = kEntityTolerance;
  // Each line feed takes two characters once written as "^J", so these 500 would need 1000.
  std::memset(data.tolerance.text, '\n', 500);
  EXPECT_EQ(DxfWriteTolerance(session.context(), kVersionAC1014, &header, &data), 0);
  EXPECT_EQ(gToolkitContext->error, kErrEntityNotStored);
}

}  // namespace
