// The exporter's side of a drawing: layers, the entities model faces and polylines become, the
// scale and y flip of model points, flat export, scene meshes and the save.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DXFExporter.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "IndependentDxfReader.h"
#include "ModelTestSupport.h"
#include "Q3Core.h"
#include "Q3Geometry.h"
#include "Q3Group.h"
#include "TempFolder.h"

namespace {

using modeltest::ObjectPtr;

// One entity as read back from the drawing. header.type tells which part of data applies:
// polyline, vertex, face or line.
struct Entity {
  toolkit::EntityHeader header;
  toolkit::EntityData data;
};

// Reads the model-space entities in the order they were written. The list keeps its own reading
// position, so it is rewound first; without that, a second call would go on from where the last
// one stopped.
std::vector<Entity> Entities(DXFExporter& exporter) {
  std::vector<Entity> entities;
  toolkit::RewindEntityList(exporter.modelSpace);
  Entity e{};
  while (toolkit::GetNextEntity(exporter.modelSpace, &e.header, &e.data)) entities.push_back(e);
  return entities;
}

// Rewinds and reads the layer table in the same way. The tests rely on its order: layers added
// later come after those already there, so layers[before] is the first new one.
std::vector<toolkit::LayerRecord> Layers(DXFExporter& exporter) {
  std::vector<toolkit::LayerRecord> layers;
  toolkit::RewindLayers(exporter.drawing);
  toolkit::LayerRecord record{};
  while (toolkit::GetNextLayer(exporter.drawing, &record)) layers.push_back(record);
  return layers;
}

// Puts the sequence of entity types into one string, so a single comparison checks number, kind
// and order. In these tests 1 is a LINE, 19 opens a polyline, 20 is one of its vertices or face
// records, 17 ends it and 22 is a 3DFACE. The space after the last number belongs to the expected
// strings.
std::string Types(const std::vector<Entity>& entities) {
  std::string types;
  for (const Entity& e : entities) types += std::to_string(e.header.type) + " ";
  return types;
}

// Reversing the sign of a zero y can give -0.0, which EXPECT_DOUBLE_EQ takes as equal to 0.
void ExpectPoint(const double* actual, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(actual[0], x);
  EXPECT_DOUBLE_EQ(actual[1], y);
  EXPECT_DOUBLE_EQ(actual[2], z);
}

// The faces are lists of zero-based indices into the vertices. The array pointers are set after
// the geometry, and the tests then pass the object's vertices, faces and faceCount straight to
// WriteFaces.
ObjectPtr ObjectOf(const std::vector<Vector3d>& vertices, const std::vector<std::vector<SInt16>>& faces) {
  ObjectPtr object = modeltest::NewObject();
  modeltest::SetGeometry(object.get(), vertices, faces);
  object->SetArrayPointers();
  return object;
}

TEST(ModelExport, SelectingALayerAddsEachNameOnceWithColourSevenAndTheFirstLinetype) {
  DXFExporter exporter;
  const toolkit::Handle firstLinetype = exporter.linetype;
  // Counting from what a new drawing already holds keeps the test independent of the number of
  // layers it starts with.
  const std::size_t before = Layers(exporter).size();
  exporter.SelectLayer("GROUND");
  const toolkit::Handle ground = exporter.currentLayer;
  // ROOF becomes current in between, so the next GROUND has to be looked up in the table and
  // cannot pass merely by still being selected.
  exporter.SelectLayer("ROOF");
  exporter.SelectLayer("GROUND");  // found in the table, not added again
  EXPECT_EQ(exporter.currentLayer, ground);
  // This time GROUND is already current; selecting it again must not add it either.
  exporter.SelectLayer("GROUND");
  const std::vector<toolkit::LayerRecord> layers = Layers(exporter);
  ASSERT_EQ(layers.size(), before + 2);
  EXPECT_STREQ(layers[before].name, "GROUND");
  EXPECT_EQ(layers[before].colour, 7);
  EXPECT_EQ(layers[before].linetype, firstLinetype);

  // Null and empty both mean "0", the layer every drawing has.
  toolkit::Handle zero{};
  ASSERT_TRUE(toolkit::FindLayerByName(exporter.drawing, "0", &zero));
  exporter.SelectLayer(nullptr);
  EXPECT_EQ(exporter.currentLayer, zero);
  // Moves away from "0" first. Otherwise the empty name could do nothing at all and the check
  // would still pass, thanks to the null call before it.
  exporter.SelectLayer("ROOF");
  exporter.SelectLayer("");
  EXPECT_EQ(exporter.currentLayer, zero);
  EXPECT_EQ(Layers(exporter).size(), before + 2);
}

// The name must be cut in the same way for the lookup as for the new record. If the full 200
// characters were looked up, the cut name would not match and the second selection would add
// another layer.
TEST(ModelExport, ALongLayerNameIsCutOnceAndFoundAgain) {
  DXFExporter exporter;
  const std::size_t before = Layers(exporter).size();
  const std::string longName(200, 'L');
  exporter.SelectLayer(longName.c_str());
  // Leaves the long name, so that selecting it again needs a search of the table.
  exporter.SelectLayer("0");
  exporter.SelectLayer(longName.c_str());
  const std::vector<toolkit::LayerRecord> layers = Layers(exporter);
  ASSERT_EQ(layers.size(), before + 1);
  // One place of kNameSize is kept for the terminating null.
  EXPECT_EQ(std::string(layers[before].name), longName.substr(0, toolkit::kNameSize - 1));
}

TEST(ModelExport, FacesBecomeFacesOrClosedPolylinesScaledWithYReversed) {
  DXFExporter exporter;
  exporter.SelectLayer("WALLS");
  // The first four points are a unit square at height 3, and the fifth belongs to the
  // five-cornered face alone. No scale is set, so the factor 12 expected below is the exporter's
  // default.
  const std::vector<Vector3d> points = {{1, 2, 3}, {2, 2, 3}, {2, 3, 3}, {1, 3, 3}, {0.5, 2.5, 3}};
  ObjectPtr object = ObjectOf(points, {{0, 1, 2, 3, 4}, {0, 1, 2, 3}, {0, 1, 2}});
  exporter.WriteFaces(object->vertices, object->faces, object->faceCount);
  const std::vector<Entity> e = Entities(exporter);
  // Five vertices: a closed 3D polyline; four: one 3DFACE; three: a 3DFACE repeating corner 3.
  ASSERT_EQ(Types(e), "19 20 20 20 20 20 17 22 22 ");
  // 9 is 1 (closed) plus 8 (3D polyline), and the 32 below marks a vertex of a 3D polyline.
  EXPECT_EQ(e[0].data.polyline.flags, 9);
  EXPECT_EQ(e[0].header.layer, exporter.currentLayer);
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(e[1 + v].data.vertex.flags, 32);
    ExpectPoint(e[1 + v].data.vertex.location, points[v].x * 12, points[v].y * -12, points[v].z * 12);
  }
  // The same first vertex in plain numbers: (1, 2, 3) becomes (1 * 12, 2 * -12, 3 * 12).
  ExpectPoint(e[1].data.vertex.location, 12, -24, 36);
  // Entities 0 to 6 are the polyline, its five vertices and its end, so 7 is the square and 8 the
  // triangle. The square's last corner is the point (1, 3, 3).
  ExpectPoint(e[7].data.face.corners[3], 12, -36, 36);
  EXPECT_EQ(e[7].data.face.invisibleEdges, 0);
  EXPECT_EQ(e[7].header.layer, exporter.currentLayer);
  ExpectPoint(e[8].data.face.corners[2], 24, -36, 36);
  ExpectPoint(e[8].data.face.corners[3], 24, -36, 36);
}

// A triangle would normally become a 3DFACE, so a polyline here shows that the flat setting takes
// precedence over the number of corners.
TEST(ModelExport, FlatExportWritesEveryFaceAsAClosed2DPolylineAtZeroHeight) {
  DXFExporter exporter;
  exporter.flatExport = 1;
  exporter.exportScale = 2.0;
  ObjectPtr object = ObjectOf({{1, 2, 3}, {2, 2, 3}, {2, 3, 5}}, {{0, 1, 2}});
  exporter.WriteFaces(object->vertices, object->faces, object->faceCount);
  const std::vector<Entity> e = Entities(exporter);
  ASSERT_EQ(Types(e), "19 20 20 20 17 ");
  // Closed, but without the 8 of a 3D polyline.
  EXPECT_EQ(e[0].data.polyline.flags, 1);
  ExpectPoint(e[1].data.vertex.location, 2, -4, 0);
  // The third point (2, 3, 5) at scale 2 gives (4, -6), and its height 5 is dropped.
  ExpectPoint(e[3].data.vertex.location, 4, -6, 0);
}

// Closing is told by the flag alone: the closed polyline has the same two vertices as the open
// one, with no repeated first point. The second polyline starts at entity 4.
TEST(ModelExport, APolylineIsOpenOrClosedWithOneVertexPerPoint) {
  DXFExporter exporter;
  const Vector3d points[] = {{0, 0, 0}, {1, 2, 3}};
  exporter.WritePolyline(points, 2, false);
  exporter.WritePolyline(points, 2, true);
  const std::vector<Entity> e = Entities(exporter);
  ASSERT_EQ(Types(e), "19 20 20 17 19 20 20 17 ");
  EXPECT_EQ(e[0].data.polyline.flags, 8);
  EXPECT_EQ(e[4].data.polyline.flags, 9);
  ExpectPoint(e[2].data.vertex.location, 12, -24, 36);
}

TEST(ModelExport, PolyfaceFaceRecordsAndSceneTriangleEdges) {
  DXFExporter exporter;
  // The indices passed count from 0 and those stored count from 1, because DXF marks a hidden edge
  // by a negative index and 0 has no negative. So 0, 1, 2 are stored as 1, 2, -3.
  exporter.AddFaceRecord(0, 1, 2);
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  // The last argument has a bit for each visible edge, while the entity stores bits for hidden
  // ones. 7 shows the three edges and leaves just the fourth edge's 8; 2 also hides the first and
  // third, giving 8 + 1 + 4 = 13.
  exporter.AddTriangleFace(a, b, c, 7);
  exporter.AddTriangleFace(a, b, c, 2);  // only the second edge visible
  const std::vector<Entity> e = Entities(exporter);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].data.vertex.flags, 128);
  EXPECT_EQ(e[0].data.vertex.faces[0], 1);
  EXPECT_EQ(e[0].data.vertex.faces[1], 2);
  EXPECT_EQ(e[0].data.vertex.faces[2], -3);
  EXPECT_EQ(e[1].data.face.invisibleEdges, 8);
  EXPECT_EQ(e[2].data.face.invisibleEdges, 8 | 1 | 4);
  // The third corner is repeated as the fourth. It comes out as it went in: this method neither
  // scales nor reverses y.
  ExpectPoint(e[2].data.face.corners[3], 0, 1, 0);
}

// A scene group holding one two-triangle mesh without edges, inside a subgroup.
class SceneExport : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test's body, so no scene object is made
  // without the library.
  void SetUp() override { ASSERT_EQ(Q3Initialize(), kQ3Success); }
  void TearDown() override { Q3Exit(); }

  // The caller owns the returned group and must dispose of it. The square lies in the scene's
  // ground plane, cut along the diagonal from point 0 to point 2.
  static TQ3GroupObject SquareGroup() {
    TQ3Point3D points[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    TQ3TriMeshTriangleData triangles[] = {{{0, 1, 2}}, {{0, 2, 3}}};
    TQ3TriMeshData data{};
    data.numTriangles = 2;
    data.triangles = triangles;
    data.numPoints = 4;
    data.points = points;
    data.bBox = {{0, 0, 0}, {1, 0, 1}, kQ3False};
    TQ3GeometryObject mesh = Q3TriMesh_New(&data);
    TQ3GroupObject inner = Q3Group_New();
    Q3Group_AddObject(inner, mesh);
    // The group holds its own reference to what is added, so dropping the local one keeps the mesh
    // alive for as long as the group; the same goes for the inner group.
    Q3Object_Dispose(mesh);
    TQ3GroupObject outer = Q3Group_New();
    Q3Group_AddObject(outer, inner);
    Q3Object_Dispose(inner);
    return outer;
  }
};

TEST_F(SceneExport, MeshesBecomeLinesFacesOrOnePolyfaceOnLayerZero) {
  struct Case {
    std::int32_t geometry;
    const char* types;
  };
  const Case cases[] = {
      {0, "1 1 1 1 1 1 "},  // three LINEs per triangle, the shared edge twice
      {1, "22 22 "},
      {2, "19 20 20 20 20 20 20 17 "},
      {3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry);
    // A new exporter for each case starts with an empty entity list, so the expected types are
    // those of one mode alone.
    DXFExporter exporter;
    exporter.sceneGeometry = c.geometry;
    TQ3GroupObject group = SquareGroup();
    exporter.WriteGroup(group);
    Q3Object_Dispose(group);
    const std::vector<Entity> e = Entities(exporter);
    EXPECT_EQ(Types(e), c.types);
    toolkit::Handle zero{};
    ASSERT_TRUE(toolkit::FindLayerByName(exporter.drawing, "0", &zero));
    // Mode 3 writes nothing, so there is no first entity to look at.
    if (!e.empty()) {
      EXPECT_EQ(e[0].header.layer, zero);
    }
    // Scene y is up: (1, 0, 1) lands at (12, -12, 0).
    if (c.geometry == 0) ExpectPoint(e[0].data.line.end, 12, 0, 0);
    // The lines follow the first triangle 0, 1, 2: the first ends at point 1 and the second at
    // point 2. Scene z becomes the drawing's y, reversed.
    if (c.geometry == 0) ExpectPoint(e[1].data.line.end, 12, -12, 0);
    if (c.geometry == 2) {
      // 64 marks a polyface mesh, and 192 = 128 + 64 one of its position vertices. Four of those
      // come first, then a face record for each triangle; entity 6 is the second triangle 0, 2, 3,
      // stored as 1, 3, -4.
      EXPECT_EQ(e[0].data.polyline.flags, 64);
      EXPECT_EQ(e[3].data.vertex.flags, 192);
      ExpectPoint(e[3].data.vertex.location, 12, -12, 0);
      EXPECT_EQ(e[6].data.vertex.faces[2], -4);
    }
  }
}

TEST(ModelExport, SaveWritesTheDrawingAndAFailedSaveKeepsItOpen) {
  vltest::TempFolder folder;
  {
    // A model of only the two planes writes no entity.
    DXFExporter exporter;
    const std::string path = folder.Path("empty.dxf");
    ASSERT_TRUE(exporter.Save(path.c_str()));
    // A successful save gives up the drawing, so an exporter can save once; the failing case below
    // needs another exporter.
    EXPECT_EQ(exporter.drawing, nullptr);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string dxf = text.str();
    const std::size_t entities = dxf.find("ENTITIES");
    ASSERT_NE(entities, std::string::npos);
    // Cuts out the ENTITIES section up to its ENDSEC, so that type names elsewhere in the file do
    // not count.
    const std::string section = dxf.substr(entities, dxf.find("ENDSEC", entities) - entities);
    for (const char* type : {"LINE", "3DFACE", "POLYLINE", "VERTEX"}) EXPECT_EQ(section.find(type), std::string::npos);
  }
  DXFExporter exporter;
  EXPECT_FALSE(exporter.Save(folder.Path("no/such/folder/x.dxf").c_str()));
  EXPECT_NE(exporter.drawing, nullptr);
}

// A header variable's point: its 10, 20 and (when the version has it) 30 groups.
Vector3d HeaderPoint(const std::string& dxf, const std::string& name) {
  // The variable must be present: if find fails, substr throws out_of_range.
  std::istringstream in(dxf.substr(dxf.find(name)));
  std::string line, code, value;
  // Drops the rest of the name's own line, so that the loop starts on a code line and reads code
  // and value in step until code 9 opens the next variable. A missing 30 group leaves z at 0.
  std::getline(in, line);
  Vector3d point{};
  while (std::getline(in, code) && std::getline(in, value) && std::stoi(code) != 9) {
    const int group = std::stoi(code);
    (group == 10 ? point.x : group == 20 ? point.y : point.z) = std::stod(value);
  }
  return point;
}

// The object's faces written by the exporter in the version and saved to the path.
bool SaveFaces(DXFExporter* exporter, const VLUser3DObject& object, std::int32_t version, const std::string& path) {
  // The version is set before the faces are written, so that both writing and saving work under
  // it.
  exporter->versionCode = version;
  exporter->WriteFaces(object.vertices, object.faces, object.faceCount);
  return exporter->Save(path.c_str());
}

TEST(ModelExport, TheSavedExtentsAreThoseOfWhatTheVersionHolds) {
  vltest::TempFolder folder;
  // A raised five-corner face (a 3D polyline, every version holds it) and a square face far away
  // (a 3DFACE, which AC1002 cannot hold).
  ObjectPtr object = ObjectOf(
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0.5, 0, 3}, {0, 0, 2}, {9, 9, 0}, {10, 9, 0}, {10, 10, 0}, {9, 10, 0}},
      {{0, 1, 2, 3, 4}, {5, 6, 7, 8}});
  // Version 0 is AC1002, which leaves the square out; version 4 holds both faces.
  for (const std::int32_t version : {0, 4}) {
    SCOPED_TRACE(version);
    DXFExporter exporter;
    const std::string path = folder.Path("extents" + std::to_string(version) + ".dxf");
    ASSERT_TRUE(SaveFaces(&exporter, *object, version, path));
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const Vector3d low = HeaderPoint(text.str(), "$EXTMIN"), high = HeaderPoint(text.str(), "$EXTMAX");
    if (version == 0) {
      EXPECT_EQ(exporter.leftOut, (std::vector<std::pair<std::string, int>>{{"3DFACE", 1}}));
      // The plan's extents alone: AC1002 keeps no height in them.
      EXPECT_EQ(low.x, 0);
      // The five-cornered face reaches x = 1, which times 12 is 12. Were the omitted square still
      // counted, this would be 120.
      EXPECT_EQ(high.x, 12);
      EXPECT_EQ(high.y, 0);
    } else {
      EXPECT_TRUE(exporter.leftOut.empty());
      EXPECT_EQ(low.y, -120);  // the model's y reversed, times 12
      EXPECT_EQ(high.x, 120);
      // The top of the five-cornered face, 3 * 12, while the x and y limits come from the square:
      // the extents join both entities.
      EXPECT_EQ(high.z, 36);
    }
  }
}

TEST(ModelExport, HeightsOfPolylineVerticesReachOtherReadersInTheOldestVersions) {
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  vltest::TempFolder folder;
  // Five corners make the face a polyline, which these versions hold; a four-cornered one would
  // become a 3DFACE and be left out of version 0.
  ObjectPtr object = ObjectOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0.5, 0, 3}, {0, 0, 2}}, {{0, 1, 2, 3, 4}});
  for (const std::int32_t version : {0, 1, 2}) {
    SCOPED_TRACE(version);
    DXFExporter exporter;
    const std::string path = folder.Path("heights" + std::to_string(version) + ".dxf");
    ASSERT_TRUE(SaveFaces(&exporter, *object, version, path));
    std::string report;
    ASSERT_TRUE(vltest::RunIndependentDxfScript(path, R"(
for e in doc.modelspace():
    out.write(' '.join('%g' % v.dxf.location[2] for v in e.vertices) + '\n')
)",
                                                &report));
    // The heights 0, 0, 2, 3, 2 times 12, in the order of the corners. A reader that found no
    // heights would report zeros.
    EXPECT_EQ(report, "0 0 24 36 24\n");
  }
}

}  // namespace
