// Independent programs read what the translation makes: admesh finds each translated solid
// closed with the native solid's volume less its openings' passages, assimp reads the same
// meshes as OBJ with the counts we wrote, and shapely measures the polyline opening's hole.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "PeerTools.h"
#include "TempFolder.h"
#include "TranslateTestSupport.h"

namespace translatetest {
namespace {

// The first number after "label :" (or "label:") in a peer's report, -1 when absent.
double ReportFigure(const std::string& report, const std::string& label) {
  // The label goes into the pattern as it stands, so it must hold no character with a meaning of
  // its own in a regular expression. The figure is digits, points and minus signs only: an
  // exponent would be cut off. A label missing from the report gives -1, which matches none of the
  // counts or volumes expected below.
  std::smatch match;
  if (!std::regex_search(report, match, std::regex(label + R"(\s*:\s*([-0-9.]+))"))) return -1;
  return std::stod(match[1].str());
}

// OBJ counts its vertices from one, so the triangle (0, 1, 2) is written as "f 1 2 3".
std::string Obj(const Triangles& mesh) {
  std::ostringstream out;
  // Nine significant digits bring every float back unchanged, so points that were equal or
  // distinct in the mesh remain so for the reader.
  out.precision(9);
  for (const TQ3Point3D& p : mesh.points) out << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
  for (const auto& t : mesh.triangles) out << "f " << t[0] + 1 << ' ' << t[1] + 1 << ' ' << t[2] + 1 << '\n';
  return out.str();
}

// A native object with the volume its translation must enclose, worked out by hand rather than
// taken from the code under test. The object is owned here, so a Solid can be moved but not
// copied.
struct Solid {
  const char* name;
  ObjectPtr object;
  double volume;
};

class TranslationPeers : public Translation {
 protected:
  std::vector<Solid> Solids() {
    std::vector<Solid> solids;
    // The sides are 2, 3 and 2 long: 12.
    solids.push_back({"block", Block({1, 2, 0}, {3, 5, 2}), 12.0});
    solids.push_back({"L extrusion", LExtrusion(), 3.0});
    ObjectPtr prism(new VLPolyline);
    // The triangle has the area 2 and the prism the height 1, hence the volume 2.
    modeltest::MakePrism(prism.get(), {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    prism->typeCode = kObjectTypePolyhedron;
    solids.push_back({"polyhedron", std::move(prism), 2.0});
    ObjectPtr doors = Wall();
    AddWindow(doors.get(), 1, 2, 1, 2);
    AddWindow(doors.get(), 2.5, 3.5, 0.1, 2.2);
    // The wall is 4 x 0.2 x 3 = 2.4. The window takes 1 x 1 x 0.2 = 0.2 and the door 1 x 2.1 x 0.2
    // = 0.42, which leaves 1.78. The door starts at 0.1, so its outline stays inside the wall's
    // face.
    solids.push_back({"wall with a window and a door", std::move(doors), 2.4 - 0.2 - 0.42});
    ObjectPtr pentagon = Wall();
    AddPolylineOpening(pentagon.get(), {{1, 1}, {2, 1}, {2, 2}, {1.5, 2.5}, {1, 2}});
    // The outline is a unit square under a triangle 1 wide and 0.5 high: 1.25 in area, 0.25
    // through the wall.
    solids.push_back({"wall with a polyline opening", std::move(pentagon), 2.4 - 0.25});
    return solids;
  }
};

TEST_F(TranslationPeers, AdmeshFindsEveryTranslatedSolidClosedWithItsVolume) {
  if (!vltest::HavePeer("admesh")) GTEST_SKIP() << "admesh is not installed";
  vltest::TempFolder dir;
  for (Solid& solid : Solids()) {
    SCOPED_TRACE(solid.name);
    auto translated = Translate(solid.object.get());
    ASSERT_TRUE(translated);
    D3Object mesh(translated->GetGeometry());
    const std::string path = dir.Write("solid.stl", Stl(TrianglesOf(mesh.Get())));
    int status = 0;
    const std::string report = vltest::RunPeer("admesh '" + path + "'", &status);
    // A failed run ends the test here, before its report is searched for figures.
    ASSERT_EQ(status, 0) << report;
    // No disconnected facets means that no gap is left where an opening's passage meets the wall.
    // One part means that the passage belongs to the same surface, and no backwards edges that
    // neighbouring triangles wind alike.
    EXPECT_EQ(ReportFigure(report, "Total disconnected facets"), 0) << report;
    EXPECT_EQ(ReportFigure(report, "Number of parts"), 1) << report;
    EXPECT_EQ(ReportFigure(report, "Backwards edges"), 0) << report;
    // The tolerance grows with the solid: 0.00012 for the block of 12.
    EXPECT_NEAR(ReportFigure(report, "Volume"), solid.volume, solid.volume * 1e-5) << report;
  }
}

TEST_F(TranslationPeers, AssimpReadsTheMeshesAsObjWithOurCounts) {
  if (!vltest::HavePeer("assimp")) GTEST_SKIP() << "assimp-utils is not installed";
  vltest::TempFolder dir;
  for (Solid& solid : Solids()) {
    SCOPED_TRACE(solid.name);
    auto translated = Translate(solid.object.get());
    D3Object mesh(translated->GetGeometry());
    const Triangles triangles = TrianglesOf(mesh.Get());
    const std::string path = dir.Write("solid.obj", Obj(triangles));
    int status = 0;
    // The error output is joined to the report, so a failed run shows its reason in the message.
    const std::string report = vltest::RunPeer("assimp info '" + path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(ReportFigure(report, "Faces"), double(triangles.triangles.size())) << report;
    // Joined by position, the corners are the mesh's distinct points.
    std::set<std::tuple<float, float, float>> distinct;
    for (const TQ3Point3D& p : triangles.points) distinct.insert({p.x, p.y, p.z});
    EXPECT_EQ(ReportFigure(report, "Vertices"), double(distinct.size())) << report;
  }
}

TEST_F(TranslationPeers, ThePolylineOpeningsHoleHasTheAreaOfItsOutline) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const std::vector<std::pair<double, double>> outline = {{1, 1}, {2, 1}, {2.2, 2}, {1.5, 2.7}, {0.9, 2}};
  ObjectPtr wall = Wall();
  AddPolylineOpening(wall.get(), outline);
  auto translated = Translate(wall.get());
  D3Object mesh(translated->GetGeometry());
  // The hole contour of the front face (the library's z = 0): x and y.
  const TQ3MeshFace front = Faces(mesh.Get()).at(0);
  std::ostringstream hole, native;
  hole.precision(9);
  native.precision(9);
  TQ3MeshIterator contours;
  TQ3MeshContour contour = Q3Mesh_FirstFaceContour(front, &contours);
  // The first contour is the face's outer boundary; the second is the hole.
  contour = Q3Mesh_NextFaceContour(&contours);
  ASSERT_NE(contour, nullptr);
  TQ3MeshIterator around;
  for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(contour, &around); v; v = Q3Mesh_NextContourVertex(&around)) {
    TQ3Point3D p;
    Q3Mesh_GetVertexCoordinates(mesh.Get(), v, &p);
    // With every point in the plane z = 0, x and y alone give the true area.
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    hole << p.x << ' ' << p.y << ' ';
  }
  // The native x and z are the library's x and y, so both lines describe the outline in the same
  // plane.
  for (const auto& [x, z] : outline) native << x << ' ' << z << ' ';
  // Each input line holds one ring as alternating coordinates and gives one line with its area, so
  // areas[0] is the translated hole and areas[1] the native outline. Shapely's area has no sign:
  // the direction in which the hole runs does not matter here.
  const auto areas = vltest::RunPythonOnLines(
      "import sys\n"
      "from shapely.geometry import Polygon\n"
      "out = open(sys.argv[2], 'w')\n"
      "for text in open(sys.argv[1]):\n"
      "    v = [float(x) for x in text.split()]\n"
      "    out.write('%.12g\\n' % Polygon(list(zip(v[0::2], v[1::2]))).area)\n",
      {hole.str(), native.str()});
  ASSERT_EQ(areas.size(), 2u);
  ASSERT_FALSE(areas[0].empty());
  ASSERT_FALSE(areas[1].empty());
  // The outline's area is 1.605. A zero here would also make the tolerance below zero.
  EXPECT_GT(areas[1][0], 0.0);
  EXPECT_NEAR(areas[0][0], areas[1][0], areas[1][0] * 1e-5);
}

}  // namespace
}  // namespace translatetest
