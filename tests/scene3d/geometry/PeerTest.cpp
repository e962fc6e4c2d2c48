// Independent checks of what the triangulator and the conversions make: shapely and mapbox's
// ear cutter on the areas of random polygons with holes, admesh on closed meshes written as STL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "D3HandleClasses.h"
#include "GeometryTestSupport.h"
#include "PeerTools.h"
#include "TempFolder.h"
#include "../elements/ElementTestSupport.h"
#include "geometry/D3Triangulation.h"

using namespace vlgeometry;
using namespace geomtest;

namespace {

// Feeds generated shapes through the triangulator and the mesh conversion, then compares what
// outside tools measure on the results with the expected figures. One test packs each random
// polygon and its triangles into a text line, sends all lines to a single Python run and reads
// back three numbers per line. The other builds two closed solids as meshes, lets the handle turn
// them into triangle meshes, writes those as STL and picks figures out of admesh's text report.
// Both skip when their tool is missing, so the availability checks come before any other work.
bool HaveEarcut() { return std::system("/usr/bin/python3 -c 'import mapbox_earcut' >/dev/null 2>&1") == 0; }

// Star-shaped outer contours with square holes inside their inner radius, holes against them.
std::vector<std::vector<std::pair<double, double>>> RandomPolygon(std::mt19937& rng) {
  std::uniform_real_distribution<double> radius(60, 100), size(2, 6);
  std::uniform_int_distribution<int> count(3, 60), holes(0, 4);
  const int n = count(rng);
  std::vector<std::vector<std::pair<double, double>>> rings(1);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, r = radius(rng);
    // Rounding to float here, while storing doubles, keeps the later cast for the pool lossless:
    // the triangulator and the Python script see the same coordinates.
    rings[0].push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  const int h = holes(rng);
  for (int k = 0; k < h; ++k) {
    const double a = 2 * M_PI * k / std::max(h, 1) + 0.3, s = size(rng);
    // Holes cannot meet each other: with four of them neighbouring centres are about 42 apart, and
    // a square of half-width 6 reaches only about 8.5 from its centre.
    const double cx = 30 * std::cos(a), cy = 30 * std::sin(a);
    // Corners go up, right, then down, so a hole runs clockwise against the counter-clockwise
    // outer ring.
    rings.push_back({{float(cx - s), float(cy - s)}, {float(cx - s), float(cy + s)}, {float(cx + s), float(cy + s)},
                     {float(cx + s), float(cy - s)}});
  }
  return rings;
}

TEST(TriangulationPeers, TrianglesCoverThePolygonAsShapelyAndEarcutMeasureIt) {
  if (!vltest::HaveShapely() || !HaveEarcut()) GTEST_SKIP() << "python3-shapely or python3-mapbox-earcut missing";
  // The fixed seed repeats the same polygons on each run, so a failing index can be reproduced.
  std::mt19937 rng(9801);
  std::vector<std::string> lines;
  for (int c = 0; c < 60; ++c) {
    const auto rings = RandomPolygon(rng);
    ContourPool pool;
    ContourPolygon outer;
    outer.orientation = 1;
    std::vector<ContourPolygon> holes;
    std::vector<std::pair<double, double>> points;
    for (std::size_t r = 0; r < rings.size(); ++r) {
      ContourPolygon ring;
      for (auto [x, y] : rings[r]) {
        // The index is taken before the point is pushed and counts on through all rings, so a
        // node's point number leads straight back into points, whichever ring it came from.
        pool.Append(r == 0 ? outer : ring, float(x), float(y), std::uint32_t(points.size()));
        points.push_back({x, y});
      }
      if (r > 0) holes.push_back(ring);
    }
    std::vector<ContourPolygon> triangles;
    ASSERT_TRUE(Triangulate(pool, outer, triangles, holes));
    std::ostringstream line;
    // Seventeen significant digits bring a double back unchanged from text.
    line.precision(17);
    // The line holds the ring count, each ring's size and coordinates, the triangle count, then
    // six numbers per triangle. A lone square cut in two gives 1 + 1 + 8 + 1 + 12 = 23 numbers;
    // the script reads them in this order.
    line << rings.size();
    for (const auto& ring : rings) {
      line << ' ' << ring.size();
      for (auto [x, y] : ring) line << ' ' << x << ' ' << y;
    }
    line << ' ' << triangles.size();
    for (const ContourPolygon& t : triangles)
      for (std::uint32_t node : pool.NodesOf(t)) line << ' ' << points[pool.Node(node).point].first << ' '
                                                      << points[pool.Node(node).point].second;
    lines.push_back(line.str());
  }
  // Each answer is the relative area error of our triangles, an inside flag, and the ear cutter's
  // relative area error. The polygon is grown by a millionth of its boundary length before the
  // containment check, so rounding on a shared border does not count as outside; triangles of zero
  // area skip that check.
  const auto answers = vltest::RunPythonOnLines(
      "import sys\n"
      "import numpy as np\n"
      "import mapbox_earcut as earcut\n"
      "from shapely.geometry import Polygon\n"
      "out = open(sys.argv[2], 'w')\n"
      "for text in open(sys.argv[1]):\n"
      "    v = [float(x) for x in text.split()]\n"
      "    k = int(v[0]); i = 1; rings = []\n"
      "    for _ in range(k):\n"
      "        n = int(v[i]); i += 1\n"
      "        rings.append([(v[i + 2 * j], v[i + 2 * j + 1]) for j in range(n)]); i += 2 * n\n"
      "    poly = Polygon(rings[0], rings[1:])\n"
      "    t = int(v[i]); i += 1\n"
      "    total = 0.0; inside = 1\n"
      "    grown = poly.buffer(1e-6 * poly.length)\n"
      "    for _ in range(t):\n"
      "        tri = Polygon([(v[i], v[i + 1]), (v[i + 2], v[i + 3]), (v[i + 4], v[i + 5])]); i += 6\n"
      "        total += tri.area\n"
      "        if tri.area > 0 and not grown.contains(tri): inside = 0\n"
      "    flat = np.array([p for r in rings for p in r], dtype=np.float64)\n"
      "    ends = np.cumsum([len(r) for r in rings]).astype(np.uint32)\n"
      "    idx = earcut.triangulate_float64(flat, ends)\n"
      "    ear = 0.0\n"
      "    for j in range(0, len(idx), 3):\n"
      "        a, b, c = flat[idx[j]], flat[idx[j + 1]], flat[idx[j + 2]]\n"
      "        ear += abs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2\n"
      "    out.write('%r %d %r\\n' % (abs(total - poly.area) / poly.area, inside, abs(ear - poly.area) / poly.area))\n",
      lines);
  ASSERT_EQ(answers.size(), lines.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(answers[i].size(), 3u);
    // The area sum alone would miss a triangle sticking out by as much as is left uncovered
    // inside; the flag catches that.
    EXPECT_LT(answers[i][0], 1e-6);  // our triangles' areas add up to the polygon's
    EXPECT_EQ(answers[i][1], 1);     // and each lies inside it
    EXPECT_LT(answers[i][2], 1e-6);  // as the ear cutter's do
  }
}

using ConversionPeers = elementtest::Elements;

// Writes the triangle mesh as binary STL.
void WriteStl(TQ3GeometryObject triMesh, const std::string& path) {
  // Binary STL is an 80-byte header, a 4-byte count and 50 bytes per triangle: 12 for the normal,
  // 36 for three points, 2 for the attribute. Numbers go out in the host's byte order, which must
  // be little-endian for the format.
  TriMeshData t(triMesh);
  std::ofstream out(path, std::ios::binary);
  const char header[80] = {};
  out.write(header, 80);
  const TQ3Uns32 count = t.d.numTriangles;
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (TQ3Uns32 i = 0; i < count; ++i) {
    const float normal[3] = {0, 0, 0};
    out.write(reinterpret_cast<const char*>(normal), 12);
    for (TQ3Uns32 p : t.d.triangles[i].pointIndices) out.write(reinterpret_cast<const char*>(&t.d.points[p]), 12);
    const char attribute[2] = {};
    out.write(attribute, 2);
  }
}

// The first number after "label :" in admesh's report (its "Original" column), -1 when absent.
double Figure(const std::string& report, const std::string& label) {
  std::smatch match;
  // The label goes into the pattern unescaped, so it must hold no regex characters. No figure
  // expected below is -1, so a missing label fails its check.
  if (!std::regex_search(report, match, std::regex(label + R"(\s*:\s*([-0-9.]+))"))) return -1;
  return std::stod(match[1].str());
}

TEST_F(ConversionPeers, ClosedMeshesConvertToTriMeshesAdmeshFindsClosedWithTheSameVolume) {
  if (!vltest::HavePeer("admesh")) GTEST_SKIP() << "admesh is not installed";
  // An L-shaped prism (concave caps, 7 square units by 2 high) and a box with a window hole
  // through its front and back faces' planes left closed by the hole's own side faces.
  MeshSpec prism;
  prism.points = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0},
                  {0, 0, 2}, {4, 0, 2}, {4, 1, 2}, {1, 1, 2}, {1, 4, 2}, {0, 4, 2}};
  // The bottom cap is listed backwards to face down. It runs 1 to 0 where the first side runs 0 to
  // 1, the opposite directions a closed surface needs on a shared edge.
  prism.faces = {{{5, 4, 3, 2, 1, 0}}, {{6, 7, 8, 9, 10, 11}}};
  for (TQ3Uns32 i = 0; i < 6; ++i) prism.faces.push_back({{i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i}});
  MeshSpec frame;  // a square frame 4 x 4 with a 2 x 2 opening, 1 deep: volume 12
  frame.points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0},
                  {0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {1, 1, 1}, {3, 1, 1}, {3, 3, 1}, {1, 3, 1}};
  frame.faces = {{{3, 2, 1, 0}, {4, 5, 6, 7}}, {{8, 9, 10, 11}, {15, 14, 13, 12}}};
  for (TQ3Uns32 i = 0; i < 4; ++i) {
    frame.faces.push_back({{i, (i + 1) % 4, 8 + (i + 1) % 4, 8 + i}});
    // Sides of the opening start from the far corner, as in 5, 4, 12, 13 for the first, so they
    // face into the opening and away from the material.
    frame.faces.push_back({{4 + (i + 1) % 4, 4 + i, 12 + i, 12 + (i + 1) % 4}});
  }
  vltest::TempFolder dir;
  for (const auto& [spec, volume] : {std::pair{prism, 14.0}, std::pair{frame, 12.0}}) {
    SCOPED_TRACE(volume);
    D3Geometry handle(NewMesh(spec));
    ASSERT_NE(handle.Get(), nullptr);
    // Asking for the type is what converts the mesh; WriteStl then reads the handle as a triangle
    // mesh.
    ASSERT_TRUE(handle.IsType(kQ3GeometryTypeTriMesh));
    const std::string path = dir.Path("solid.stl");
    // The stream closes when WriteStl returns, so admesh reads a complete file; the second solid
    // overwrites the first.
    WriteStl(handle.Get(), path);
    int status = 0;
    const std::string report = vltest::RunPeer("admesh '" + path + "'", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(Figure(report, "Total disconnected facets"), 0) << report;
    EXPECT_EQ(Figure(report, "Number of parts"), 1) << report;
    EXPECT_EQ(Figure(report, "Facets reversed"), 0) << report;
    EXPECT_EQ(Figure(report, "Backwards edges"), 0) << report;
    EXPECT_NEAR(Figure(report, "Volume"), volume, volume * 1e-6) << report;
  }
}

}  // namespace
