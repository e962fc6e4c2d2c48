// Drawings made by an independent DXF library (python3-ezdxf), imported here: every model vertex
// must be where that library's own object coordinate systems, bulge arcs and block references
// put the drawing's points (model y is drawing y negated, both times the import scale).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "IndependentDxfReader.h"
#include "ImportTestSupport.h"

namespace {

// Makes the drawing (sys.argv[1]) and reports, for each model-space entity in order, "OBJ" and
// the points of its objects' vertices in drawing coordinates, faceted as the import facets (40
// to the circle, a quarter's share for each quarter an arc begins).
constexpr const char* kMakeAndReport = R"(
import math
from ezdxf.math import OCS, Vec3, bulge_to_arc
doc = ezdxf.new('R2000')
msp = doc.modelspace()
tilt = Vec3(0.3, 0.2, 0.9).normalize()
steep = Vec3(0.01, 0.005, 1).normalize()
facets = 40
def segments(sweep):
    quarters = 1 if sweep <= math.pi / 2 + 1e-9 else 2 if sweep <= math.pi + 2e-9 else 3 if sweep <= 1.5 * math.pi + 3e-9 else 4
    return quarters * (facets // 4)
def report(points):
    out.write('OBJ\n')
    for p in points:
        out.write('%r %r %r\n' % (p[0], p[1], p[2]))
def circle_points(center, r, ocs):
    return [ocs.to_wcs((center[0] + r * math.cos(k * 2 * math.pi / facets), center[1] + r * math.sin(k * 2 * math.pi / facets), center[2])) for k in range(facets)]

line = msp.add_line((1, 2, 3), (7, -4, 5), dxfattribs={'thickness': 2.5, 'extrusion': tilt})
report([line.dxf.start, line.dxf.end, Vec3(line.dxf.end) + tilt * 2.5, Vec3(line.dxf.start) + tilt * 2.5])

for n in (tilt, steep):
    c = msp.add_circle((2, 3, 1.5), 4, dxfattribs={'extrusion': n})
    report(circle_points(c.dxf.center, c.dxf.radius, c.ocs()))

arc = msp.add_arc((1, -2, 0.5), 3, 30, 200, dxfattribs={'extrusion': tilt})
start = math.radians(arc.dxf.start_angle)
sweep = math.radians(arc.dxf.end_angle) - start
s = segments(sweep)
report([arc.ocs().to_wcs((1 + 3 * math.cos(start + k * sweep / s), -2 + 3 * math.sin(start + k * sweep / s), 0.5)) for k in range(s + 1)])

vertices = [(0, 0, 0.5), (10, 0, 0), (10, 5, -0.3), (4, 8, 0)]
lw = msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in vertices], format='xyseb', dxfattribs={'extrusion': tilt, 'elevation': 1.25})
ocs = lw.ocs()
points = []
for i, (x, y, b) in enumerate(vertices):
    p = Vec3(x, y, 0)
    if b != 0 and i + 1 < len(vertices):
        q = Vec3(vertices[i + 1][0], vertices[i + 1][1], 0)
        centre, a_start, a_end, r = bulge_to_arc(p, q, b)
        theta = 4 * math.atan(abs(b))
        n = segments(theta)
        step = (theta if b > 0 else -theta) / n
        a0 = math.atan2(p.y - centre[1], p.x - centre[0])
        for k in range(n):
            points.append((centre[0] + r * math.cos(a0 + k * step), centre[1] + r * math.sin(a0 + k * step)))
    else:
        points.append((x, y))
report([ocs.to_wcs((x, y, 1.25)) for x, y in points])

mesh = msp.add_polymesh((3, 3))
for m in range(3):
    for n in range(3):
        mesh.set_mesh_vertex((m, n), (m, n * 1.5, m * n * 0.25))
report([v.dxf.location for v in mesh.vertices])

face = msp.add_polyface()
face.append_face([(0, 0, 0), (2, 0, 1), (2, 2, 0), (0, 2, 1)])
report([v.dxf.location for v in face.vertices if v.is_poly_face_mesh_vertex])

inner = doc.blocks.new('INNER', base_point=(0.5, 0, 0))
inner.add_line((0, 0, 0), (1, 0, 0))
inner.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
outer = doc.blocks.new('OUTER')
outer.add_blockref('INNER', (2, 1), dxfattribs={'rotation': 90, 'xscale': 2, 'yscale': 0.5, 'zscale': 3})
outer.add_line((0, 0, 0), (0, 3, 0))
def leaf_points(insert):
    points = []
    for e in insert.virtual_entities():
        if e.dxftype() == 'INSERT':
            points += leaf_points(e)
        elif e.dxftype() == 'LINE':
            points += [e.dxf.start, e.dxf.end]
        elif e.dxftype() == '3DFACE':
            points += [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
    return points
for attributes in ({'rotation': 30, 'xscale': 1.5, 'yscale': 1.5}, {'rotation': -45, 'extrusion': tilt}):
    ref = msp.add_blockref('OUTER', (10, 5, 2), dxfattribs=attributes)
    report(leaf_points(ref))
doc.saveas(sys.argv[1])
)";

// The points of each "OBJ" of the report.
std::vector<std::vector<Vector3d>> ReportedObjects(const std::string& report) {
  std::vector<std::vector<Vector3d>> objects;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line == "OBJ") {
      // An entity that reports no points still gets its own empty list here, so index k goes on
      // meaning the k-th entity of the script.
      objects.emplace_back();
      continue;
    }
    std::istringstream fields(line);
    Vector3d p;
    // The script writes coordinates with %r, which gives enough digits to read back the same
    // double, so the text adds no error to the later 1e-9 comparison.
    fields >> p.x >> p.y >> p.z;
    // Points ahead of the first "OBJ" are dropped, because back() on an empty vector is undefined.
    if (!objects.empty()) objects.back().push_back(p);
  }
  return objects;
}

// The vertices of an object and of every member of its groups, in order.
void LeafVertices(VLUser3DObject* object, std::vector<Vector3d>* out) {
  // MembersOf gives an empty list for an object that is not a CGroup, so it can be called before
  // the type is known.
  const std::vector<VLUser3DObject*> members = exchangetest::MembersOf(object);
  // The type code decides, not whether there are members: an empty group adds nothing instead of
  // falling through to its own vertices. The walk goes depth first in member order, as leaf_points
  // in the script does with nested INSERTs, so both flat lists can be compared index by index.
  if (object->typeCode == kObjectTypeGroup) {
    for (VLUser3DObject* member : members) LeafVertices(member, out);
    return;
  }
  for (const Vector3d& p : modeltest::Vertices(object)) out->push_back(p);
}

// The script both saves the drawing to the path and reports where its points are. The drawing is
// then imported and compared with the report entity by entity and vertex by vertex, so the order
// of vertices is tested as well as their places.
TEST(ImportPeer, VerticesAreWhereTheIndependentLibraryPutsThem) {
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  vltest::TempFolder folder;
  const std::string path = folder.Path("peer.dxf");
  std::string report;
  ASSERT_TRUE(vltest::RunIndependentDxfScript(path, kMakeAndReport, &report, false));
  const std::vector<std::vector<Vector3d>> expected = ReportedObjects(report);
  // One line, two circles, an arc, a lightweight polyline, a polymesh, a polyface and two block
  // references make nine. A new entity in the script needs its own report call and a change to
  // this number.
  ASSERT_EQ(expected.size(), 9u);

  // Declared ahead of the imported objects, so that it is destroyed after them: locals go in
  // reverse order.
  modeltest::ShownPhase phase("0");
  exchangetest::ImportSettings settings;
  // A scale other than 1 makes a forgotten or doubled factor visible. The line's start (1, 2, 3)
  // in the drawing is expected at (0.5, -1, 1.5) in the model.
  settings.scale = 0.5;
  // ImportDrawing takes the drawing's text and writes it again as drawing.dxf in the same folder;
  // peer.dxf itself is not what the importer opens.
  const exchangetest::Imported imported =
      exchangetest::ImportDrawing(folder, vltest::TempFolder::Read(path), settings);
  ASSERT_FALSE(imported.readError) << imported.reason;
  // A block reference counts as one object however deeply its blocks nest, since its parts are
  // expected inside one group. The equal sizes also make the indexing below valid.
  ASSERT_EQ(imported.objects.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // The number counts from 0 in the script's order: 0 is the line, 1 and 2 the circles, 3 the
    // arc, 4 the lightweight polyline, 5 the polymesh, 6 the polyface, 7 and 8 the block
    // references.
    SCOPED_TRACE("entity " + std::to_string(k));
    std::vector<Vector3d> ours;
    LeafVertices(imported.objects[k].get(), &ours);
    // This tests the faceting too. The arc sweeps 170 degrees, which begins two quarters, so 2 *
    // 10 segments give 21 points. The polyline's bulge 0.5 sweeps about 106 degrees (20 points)
    // and -0.3 about 67 (10 points); with the two straight corners that makes 32.
    ASSERT_EQ(ours.size(), expected[k].size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      // The tolerance leaves room for rounding in the two separate computations of sines, cosines
      // and axes. EXPECT lets the loop go on, so a failure lists the wrong vertices together.
      EXPECT_NEAR(ours[i].x, expected[k][i].x * 0.5, 1e-9) << "vertex " << i;
      EXPECT_NEAR(ours[i].y, -expected[k][i].y * 0.5, 1e-9) << "vertex " << i;
      EXPECT_NEAR(ours[i].z, expected[k][i].z * 0.5, 1e-9) << "vertex " << i;
    }
  }
}

// Drawings of versions later than AC1014, binary and ASCII, with a paper-space layout and its
// viewport: read as far as the reader knows them, what is not brought in is counted by kind.
constexpr const char* kLaterVersions = R"(
import os
for version, binary in (('R2000', False), ('R2010', False), ('R2018', True)):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0))
    msp.add_lwpolyline([(0, 0), (5, 0), (5, 5)])
    msp.add_text('hall')
    msp.add_mtext('one two')
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)])
    if version != 'R2000':
        mesh = msp.add_mesh()
        with mesh.edit_data() as data:
            data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
            data.faces = [(0, 1, 2)]
    layout = doc.layouts.get('Layout1')
    layout.add_viewport(center=(5, 5), size=(8, 6), view_center_point=(5, 0), view_height=10)
    layout.add_line((0, 0), (3, 3))
    doc.saveas(os.path.join(sys.argv[1], version + '.dxf'), fmt='bin' if binary else 'asc')
)";

// One script run saves three drawings, and each is imported by itself. The line in Layout1 lies in
// paper space: were it brought in, there would be three objects instead of two.
TEST(ImportPeer, DrawingsOfLaterVersionsAreReadAsFarAsTheReaderKnowsThem) {
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  vltest::TempFolder folder;
  std::string ignored;
  // Here the script's argument is the folder, not a file: it joins its own names, such as
  // R2010.dxf, to it. It writes nothing to its report.
  ASSERT_TRUE(vltest::RunIndependentDxfScript(folder.Path(""), kLaterVersions, &ignored, false));
  for (const char* version : {"R2000", "R2010", "R2018"}) {
    SCOPED_TRACE(version);
    // Made anew in each round, so one version's import does not start from the phase left by
    // another.
    modeltest::ShownPhase phase("0");
    // R2018 is the binary drawing. It goes through the same std::string, which can hold zero
    // bytes.
    const exchangetest::Imported imported =
        exchangetest::ImportDrawing(folder, vltest::TempFolder::Read(folder.Path(std::string(version) + ".dxf")));
    ASSERT_FALSE(imported.readError) << imported.reason;
    // The line and the lightweight polyline; the texts and the hatch are counted.
    EXPECT_EQ(imported.objects.size(), 2u);
    // Model space has one entity of each of these kinds, so a count of 2 would mean one was noted
    // twice, and 0 that it was dropped without notice.
    for (const char* kind : {"TEXT", "MTEXT", "HATCH"})
      EXPECT_EQ(imported.notice.Count(LeftOutReason::kKind, kind), 1) << kind;
    // The script adds a MESH to the two later versions and not to R2000. It is expected under
    // kUnread, a different reason from the kKind of the texts and the hatch. Wrapping version in
    // std::string compares the characters, not the pointers.
    if (std::string(version) != "R2000") {
      EXPECT_EQ(imported.notice.Count(LeftOutReason::kUnread, "MESH"), 1);
    }
  }
}

}  // namespace
