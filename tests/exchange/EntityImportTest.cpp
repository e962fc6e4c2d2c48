// Each kind of entity imported into model objects: one table of drawings and what they make,
// then the phases of layers and the blocks and meshes a damaged or hostile drawing may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CGroup.h"
#include "ImportTestSupport.h"
#include "PhaseRecord.h"
#include "VLIndexedCluster.h"

namespace {

using exchangetest::Block;
using exchangetest::DrawingFile;
using exchangetest::Dxf;
using exchangetest::ImportDrawing;
using exchangetest::Imported;
using exchangetest::Insert;
using exchangetest::MembersOf;

void ExpectAt(const Vector3d& p, double x, double y, double z, double tolerance = 1e-9) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

// Gives null for an object of another class, so the checks assert the result before they read
// through it.
VLPolyline* Polyline(VLUser3DObject* object) { return dynamic_cast<VLPolyline*>(object); }

// The normal is written as given, without being made a unit: (0.01, 0.01, 1) reaches the import
// slightly longer than 1.
Dxf Circle(double cx, double cy, double r, double thickness = 0, double nx = 0, double ny = 0, double nz = 1) {
  Dxf circle;
  circle.E("CIRCLE").R(39, thickness).P(10, cx, cy).R(40, r).R(210, nx).R(220, ny).R(230, nz);
  return circle;
}

// Angles are in degrees, as DXF has them, and the centre is the origin.
Dxf Arc(double r, double start, double end) {
  Dxf arc;
  arc.E("ARC").P(10, 0, 0).R(40, r).R(50, start).R(51, end);
  return arc;
}

// A polygon mesh of m x n vertices (i, j) at (i, j, i * j), closed as the flags say.
Dxf PolygonMesh(int m, int n, int flags, int vertices) {
  // The declared size and the number of vertices written are separate arguments, so a caller can
  // make a mesh whose counts disagree with its contents.
  Dxf mesh;
  // In group 70, 16 marks a polygon mesh, 1 closes it in the M direction and 32 in the N
  // direction.
  mesh.E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 16 | flags).I(71, m).I(72, n);
  // Vertices go row by row, N to a row: with n = 4, k = 6 is row 1, column 2, at (1, 2, 2). The
  // divisions need n above 0 whenever vertices are asked for.
  for (int k = 0; k < vertices; ++k) mesh.E("VERTEX").P(10, k / n, k % n, (k / n) * (k % n)).I(70, 64);
  mesh.E("SEQEND");
  return mesh;
}

// The check is run on the finished import. A failed ASSERT inside it leaves only the check, so the
// cases after it still run.
struct ImportCase {
  const char* name;
  Dxf entities;
  std::function<void(const Imported&)> check;
};

TEST(EntityImport, EachKindMakesItsObjects) {
  Dxf polyface;
  // Flag 64 marks a polyface mesh; groups 71 and 72 then declare its four vertices and two faces.
  polyface.E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 64).I(71, 4).I(72, 2);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}})
    polyface.E("VERTEX").P(10, x, y).I(70, 192);
  // Flag 128 without 64 marks a face record: its position is a dummy, and groups 71 to 73 name
  // vertices counted from 1. The corners above carry 192, which is both flags.
  polyface.E("VERTEX").P(10, 0, 0).I(70, 128).I(71, 1).I(72, 2).I(73, 3);
  // Only vertices 3 and 4 are named, too few to bound a face.
  polyface.E("VERTEX").P(10, 0, 0).I(70, 128).I(71, 3).I(72, 4);
  polyface.E("SEQEND");

  const std::vector<ImportCase> cases = {
      {"a line with thickness is a panel standing up from it",
       Dxf().E("LINE").R(39, 2).P(10, 1, 1).P(11, 5, 1),
       [](const Imported& imported) {
         VLPolyline* panel = Polyline(imported.objects[0].get());
         ASSERT_NE(panel, nullptr);
         ASSERT_EQ(panel->vertexCount, 4);
         EXPECT_TRUE(panel->closed);
         EXPECT_EQ(panel->faceCount, 2);
         const std::vector<Vector3d> p = Imported::Points(panel);
         // The drawing's y is turned over in the model, so y = 1 arrives as -1. The line's two
         // ends come first at the bottom, then the same two in reverse order, raised by the
         // thickness of 2.
         ExpectAt(p[0], 1, -1, 0);
         ExpectAt(p[1], 5, -1, 0);
         ExpectAt(p[2], 5, -1, 2);
         ExpectAt(p[3], 1, -1, 2);
       }},
      {"a 3D line with thickness stands along world z",
       Dxf().E("3DLINE").R(39, 2).P(10, 1, 1).P(11, 5, 1),
       [](const Imported& imported) {
         VLPolyline* panel = Polyline(imported.objects[0].get());
         ASSERT_NE(panel, nullptr);
         ASSERT_EQ(panel->vertexCount, 4);
         // Corner 2 is the line's end raised by the thickness, so it alone shows both the flipped
         // y and the direction of the rise.
         ExpectAt(Imported::Points(panel)[2], 5, -1, 2);
       }},
      {"a line without thickness is an open chain of two", Dxf().E("LINE").P(10, 0, 0).P(11, 3, 4),
       [](const Imported& imported) {
         VLPolyline* line = Polyline(imported.objects[0].get());
         ASSERT_NE(line, nullptr);
         EXPECT_EQ(line->vertexCount, 2);
         EXPECT_FALSE(line->closed);
         EXPECT_EQ(line->edgeCount, 1);
       }},
      {"a circle is 40 vertices from angle 0", Circle(1, 2, 3),
       [](const Imported& imported) {
         VLPolyline* circle = Polyline(imported.objects[0].get());
         ASSERT_NE(circle, nullptr);
         EXPECT_EQ(circle->vertexCount, 40);
         EXPECT_EQ(circle->faceCount, 2);
         // Angle 0 lies at (1 + 3, 2) in the drawing, which is (4, -2) in the model.
         ExpectAt(Imported::Points(circle)[0], 4, -2, 0);
       }},
      {"a circle with thickness is a cylinder", Circle(1, 2, 3, 5),
       [](const Imported& imported) {
         VLUser3DObject* cylinder = imported.objects[0].get();
         EXPECT_EQ(cylinder->typeCode, kObjectTypePolyhedron);
         EXPECT_EQ(cylinder->vertexCount, 82);
         // 42 faces are one side for each of the circle's 40 segments and the two ends.
         EXPECT_EQ(cylinder->faceCount, 42);
       }},
      {"an arc of a quarter is 11 vertices", Arc(2, 0, 90),
       [](const Imported& imported) { EXPECT_EQ(imported.objects[0]->vertexCount, 11); }},
      {"an arc just over a quarter is 21", Arc(2, 0, 90.5),
       [](const Imported& imported) { EXPECT_EQ(imported.objects[0]->vertexCount, 21); }},
      {"an extrusion near z takes its x axis from world y", Circle(0, 0, 1, 0, 0.01, 0.01, 1),
       [](const Imported& imported) {
         // DXF's bound for "near z" is 1/64, about 0.0156. Both 0.01 parts are below it, so x is
         // world y cross the normal, (0, 1, 0) x (0.01, 0.01, 1) = (1, 0, -0.01), made a unit. In
         // the next case 0.02 is above it, and (0, 0, 1) x (0.02, 0, 1) points along y, which is
         // -y in the model.
         const double length = std::sqrt(1 + 0.01 * 0.01);
         ExpectAt(Imported::Points(imported.objects[0].get())[0], 1 / length, 0, -0.01 / length);
       }},
      {"an extrusion farther from z takes it from world z", Circle(0, 0, 1, 0, 0.02, 0, 1),
       [](const Imported& imported) { ExpectAt(Imported::Points(imported.objects[0].get())[0], 0, -1, 0); }},
      {"a 3D face whose first corners meet is a triangle of the last three",
       Dxf().E("3DFACE").P(10, 0, 0).P(11, 0.000001, 0).P(12, 4, 0).P(13, 4, 3),
       [](const Imported& imported) {
         VLPolyline* face = Polyline(imported.objects[0].get());
         ASSERT_NE(face, nullptr);
         ASSERT_EQ(face->vertexCount, 3);
         // The second corner is the one kept. The tolerance of 1e-9 is fine enough to tell its
         // 0.000001 from the first corner's 0.
         ExpectAt(Imported::Points(face)[0], 0.000001, 0, 0);
         ExpectAt(Imported::Points(face)[2], 4, -3, 0);
         EXPECT_EQ(face->faceCount, 2);
       }},
      {"a mesh closed both ways has a face for every vertex", PolygonMesh(3, 4, 1 | 32, 12),
       [](const Imported& imported) {
         VLUser3DObject* mesh = imported.objects[0].get();
         EXPECT_EQ(mesh->vertexCount, 12);
         // Closing adds a row and a column of faces: 3 x 4 = 12, where the open mesh would have 2
         // x 3 = 6. The vertices are shared, so their number stays at 12.
         EXPECT_EQ(mesh->faceCount, 12);
       }},
      {"a polyface face of two indices makes no face and no edge", polyface,
       [](const Imported& imported) {
         VLUser3DObject* mesh = imported.objects[0].get();
         EXPECT_EQ(mesh->vertexCount, 4);
         EXPECT_EQ(mesh->faceCount, 1);
         // The edges are those of the triangle 1, 2, 3. Vertex 4 stays in the mesh though no face
         // uses it, and the pair 3-4 adds no edge.
         EXPECT_EQ(mesh->edgeCount, 3);
       }},
      {"an insert of x scale 0 keeps x scale 1, as a group named after its block",
       Insert("DOOR", 5, 5, 0, 2),
       [](const Imported& imported) {
         VLUser3DObject* group = imported.objects[0].get();
         ASSERT_EQ(group->typeCode, kObjectTypeGroup);
         EXPECT_STREQ(group->name, "DOOR");
         const std::vector<VLUser3DObject*> members = MembersOf(group);
         ASSERT_EQ(members.size(), 1u);
         ExpectAt(Imported::Points(members[0])[0], 5, -5, 0);
         // The block's line ends at (1, 1). Scaled by 1 and 2 and moved by (5, 5) it is at (6, 7),
         // which is (6, -7) in the model.
         ExpectAt(Imported::Points(members[0])[1], 6, -7, 0);
       }},
      {"points, texts and solids make nothing",
       Dxf().E("POINT").P(10, 1, 1).E("TEXT").P(10, 0, 0).R(40, 1).G(1, "Hall").E("SOLID").P(10, 0, 0).P(11, 1, 0).P(12, 0, 1).P(13, 1, 1),
       [](const Imported& imported) { EXPECT_TRUE(imported.objects.empty()); }},
  };
  // Every case's drawing holds this block, but only the DOOR case inserts it. The others thereby
  // also show that a block nobody inserts makes no object.
  const Dxf door = Block("DOOR", Dxf().E("LINE").P(10, 0, 0).P(11, 1, 1));
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    const Imported imported = ImportDrawing(folder, DrawingFile(c.entities, door));
    EXPECT_FALSE(imported.readError) << imported.reason;
    // The one case that expects no objects is known by its name, so the text here must change
    // together with the table's. The std::string makes this a comparison of text and not of
    // pointers.
    if (c.name == std::string("points, texts and solids make nothing")) {
      c.check(imported);
      continue;
    }
    // The checks read objects[0] without asking, so exactly one object must be there before they
    // are called.
    ASSERT_EQ(imported.objects.size(), 1u);
    c.check(imported);
  }
}

TEST(EntityImport, LayersBecomePhasesOfTheSameName) {
  vltest::TempFolder folder;
  VLIndexedCluster phases(long(sizeof(PhaseRecord)));
  const auto addPhase = [&phases](const std::string& name, std::int32_t key) {
    PhaseRecord record;
    // The name is a Pascal string: its length in byte 0, the text from byte 1. One byte of length
    // is what limits a name to 255 characters.
    record.name[0] = static_cast<unsigned char>(name.size());
    std::copy(name.begin(), name.end(), record.name + 1);
    phases.Append(&record, key);
  };
  // A name of 255 characters, the longest a phase has, before the one the layer matches.
  addPhase(std::string(255, 'L'), 1);
  // The key 4 differs from the item's place, 2, so the objects' phase below shows that they hold
  // the key and not the position.
  addPhase("WALLS", 4);
  VLIndexedCluster* saved = gCurrentPhases;
  // The import finds and adds phases through this global, so the test's own list stands in for it
  // during the call.
  gCurrentPhases = &phases;
  Dxf entities;
  entities.E("LINE", "WALLS").P(10, 0, 0).P(11, 1, 0);
  entities.E("LINE", "WALLS").P(10, 0, 1).P(11, 1, 1);
  // Two lines share the unknown layer: the first has to add the phase and the second to find it
  // again, or the list would end up with four items.
  entities.E("LINE", "ROOF").P(10, 0, 2).P(11, 1, 2);
  entities.E("LINE", "ROOF").P(10, 0, 3).P(11, 1, 3);
  const Imported imported = ImportDrawing(folder, DrawingFile(entities, Dxf(), {"WALLS", "ROOF"}));
  // Put back before the first ASSERT, which may leave the test at once; the global would then
  // point to a list that is gone.
  gCurrentPhases = saved;
  ASSERT_EQ(imported.objects.size(), 4u);
  EXPECT_EQ(imported.objects[0]->phase, 4);
  EXPECT_EQ(imported.objects[1]->phase, 4);
  EXPECT_EQ(phases.GetNumItems(), 3);
  PhaseRecord added;
  // Items are numbered from 1, so the phase added after the two above is item 3.
  phases.GetItem(&added, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(added.name + 1), added.name[0]), "ROOF");
  // The new key is chosen during the import, so it is read from the list instead of being written
  // here as a number.
  EXPECT_EQ(imported.objects[2]->phase, phases.KeyAt(3));
  EXPECT_EQ(imported.objects[3]->phase, phases.KeyAt(3));
}

TEST(EntityImport, ImportedObjectsAreSelected) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  modeltest::SelectionList selection;
  const Imported imported = ImportDrawing(folder, DrawingFile(Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0)));
  ASSERT_EQ(imported.objects.size(), 1u);
  EXPECT_TRUE(imported.objects[0]->selected);
  EXPECT_EQ(selection.Objects().size(), 1u);
  // Deselected while they still exist: imported is declared after selection, so its objects are
  // destroyed before the selection is.
  for (const auto& object : imported.objects) object->Deselect();
}

TEST(EntityImport, ScaleAndOrientationKeepThePlanAsDrawn) {
  // An "F": its stem up the drawing's y, its bars pointing east. In the plan, north (model -y) is
  // at the top, so the model's (x, -y) read with y up is the drawing again, times the scale.
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  Dxf f;
  f.E("LINE").P(10, 0, 0).P(11, 0, 10);
  f.E("LINE").P(10, 0, 10).P(11, 6, 10);
  f.E("LINE").P(10, 0, 5).P(11, 4, 5);
  exchangetest::ImportSettings settings;
  settings.scale = 0.5;
  const Imported imported = ImportDrawing(folder, DrawingFile(f), settings);
  ASSERT_EQ(imported.objects.size(), 3u);
  // Each row is one line as drawn: x and y of its start, then x and y of its end.
  const double drawn[3][4] = {{0, 0, 0, 10}, {0, 10, 6, 10}, {0, 5, 4, 5}};
  for (int k = 0; k < 3; ++k) {
    const std::vector<Vector3d> p = Imported::Points(imported.objects[k].get());
    // Undoing the scale and the flip has to give the drawing back. The top bar's end (6, 10)
    // arrives as (3, -5): 3 / 0.5 = 6 and 5 / 0.5 = 10.
    EXPECT_NEAR(p[0].x / 0.5, drawn[k][0], 1e-12);
    EXPECT_NEAR(-p[0].y / 0.5, drawn[k][1], 1e-12);
    EXPECT_NEAR(p[1].x / 0.5, drawn[k][2], 1e-12);
    EXPECT_NEAR(-p[1].y / 0.5, drawn[k][3], 1e-12);
  }
  // The top bar lies north of the middle one, both to the east of the stem.
  EXPECT_LT(Imported::Points(imported.objects[1].get())[1].y, Imported::Points(imported.objects[2].get())[1].y);
}

// The expected count is of top-level objects, so an inserted block is one however many members its
// group has.
struct DamagedCase {
  const char* name;
  Dxf entities;
  Dxf blocks;
  bool readError;
  std::size_t objects;
};

// Damage of these kinds costs only the part it is in: each case expects the import to go on
// without a read error.
TEST(EntityImport, DamagedMeshesAndBlocksAreRefused) {
  Dxf outside;
  outside.E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 64).I(71, 3).I(72, 2);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}})
    outside.E("VERTEX").P(10, x, y).I(70, 192);
  // The mesh has three vertices, so index 9 names none.
  outside.E("VERTEX").P(10, 0, 0).I(70, 128).I(71, 1).I(72, 2).I(73, 9);
  // A second, sound face gives the mesh something to keep; the case therefore expects one object
  // and not none.
  outside.E("VERTEX").P(10, 0, 0).I(70, 128).I(71, 1).I(72, 2).I(73, 3);
  outside.E("SEQEND");

  // Blocks nested 120 deep, each with a line and the next level.
  Dxf deep;
  for (int level = 0; level < 120; ++level)
    deep.Add(Block("D" + std::to_string(level),
                   Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0).Add(Insert("D" + std::to_string(level + 1), 1, 0))));
  // The last level has no further INSERT and exists only so that each name in the chain can be
  // found. That leaves the depth as the one reason to stop.
  deep.Add(Block("D120", Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0)));

  // 200 x 200 is 40000 vertices, above the 32767 that a signed 16-bit count holds. In the last
  // case the LINE both ends the unfinished polyline and is an entity of its own, hence two
  // objects.
  const std::vector<DamagedCase> cases = {
      {"a mesh of fewer vertices than M x N makes nothing", PolygonMesh(3, 4, 0, 11), Dxf(), false, 0},
      {"a mesh of more vertices than M x N makes nothing", PolygonMesh(2, 2, 0, 5), Dxf(), false, 0},
      {"a mesh above 32767 vertices makes nothing", PolygonMesh(200, 200, 0, 3), Dxf(), false, 0},
      {"a polyface face naming a missing vertex is left out", outside, Dxf(), false, 1},
      // The INSERT that closes the loop, or passes the depth, is left out; the rest comes in.
      {"a block inserting itself", Insert("LOOP", 0, 0),
       Block("LOOP", Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0).Add(Insert("LOOP", 1, 1))), false, 1},
      {"blocks inserting each other", Insert("A", 0, 0),
       Block("A", Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0).Add(Insert("B", 1, 1)))
           .Add(Block("B", Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0).Add(Insert("A", 1, 1)))),
       false, 1},
      {"blocks nested deeper than the import follows", Insert("D0", 0, 0), deep, false, 1},
      {"a polyline without SEQEND leaves the next entity alone",
       Dxf().E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 8).E("VERTEX").P(10, 0, 0).I(70, 32).E("VERTEX").P(10, 1, 1).I(70, 32)
           .E("LINE").P(10, 0, 0).P(11, 1, 0),
       Dxf(), false, 2},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    const Imported imported = ImportDrawing(folder, DrawingFile(c.entities, c.blocks));
    EXPECT_EQ(imported.readError, c.readError) << imported.reason;
    EXPECT_EQ(imported.objects.size(), c.objects);
  }
}

TEST(EntityImport, EveryMeshLeftOutIsCountedInTheNotice) {
  // Counts are read in 16 bits: 65536 arrives as 0, 65537 as 1. The group text is written as the
  // file gives it, past what the builder's int would say of it.
  const auto mesh = [](const std::string& m, const std::string& n, int vertices) {
    Dxf made;
    made.E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 16).G(71, m).G(72, n);
    for (int k = 0; k < vertices; ++k) made.E("VERTEX").P(10, k, k % 2).I(70, 64);
    return made.E("SEQEND");
  };
  // The reason matters as well as the loss: 200 x 200 is reported for its size although only three
  // of its vertices follow, while counts that are wrapped, zero, negative or unmatched are
  // reported as damage.
  const struct {
    const char* name;
    Dxf entities;
    LeftOutReason reason;
  } cases[] = {
      {"65536 x 65536 vertices", mesh("65536", "65536", 4), LeftOutReason::kDamaged},
      {"65537 x 65537 vertices", mesh("65537", "65537", 4), LeftOutReason::kDamaged},
      {"no vertex count", mesh("0", "3", 3), LeftOutReason::kDamaged},
      {"a negative count", mesh("-2", "2", 4), LeftOutReason::kDamaged},
      {"fewer vertices than M x N", mesh("3", "4", 11), LeftOutReason::kDamaged},
      {"more than 32767 vertices", mesh("200", "200", 3), LeftOutReason::kSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    // A line after the mesh comes in: the mesh's vertices are passed over whole.
    const Imported imported = ImportDrawing(folder, DrawingFile(Dxf().Add(c.entities).E("LINE").P(10, 0, 0).P(11, 1, 0)));
    EXPECT_FALSE(imported.readError) << imported.reason;
    EXPECT_EQ(imported.objects.size(), 1u);
    // The total is compared along with the count for the reason, so a mesh counted twice, or once
    // more for each of its vertices, would fail here.
    EXPECT_EQ(imported.notice.LeftOutCount(), 1);
    EXPECT_EQ(imported.notice.Count(c.reason, "POLYLINE"), 1);
  }
}

TEST(EntityImport, PolyfaceKeepsTheFacesThatNameItsVertices) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  Dxf mesh;
  mesh.E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 64).I(71, 3).I(72, 2);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}})
    mesh.E("VERTEX").P(10, x, y).I(70, 192);
  // In DXF a negative index hides the edge that starts at that vertex; the vertex is its absolute
  // value. This face is dropped for the 9, not for the -2.
  mesh.E("VERTEX").P(10, 0, 0).I(70, 128).I(71, 1).I(72, -2).I(73, 9);
  mesh.E("VERTEX").P(10, 0, 0).I(70, 128).I(71, 1).I(72, -2).I(73, 3);
  mesh.E("SEQEND");
  const Imported imported = ImportDrawing(folder, DrawingFile(mesh));
  ASSERT_EQ(imported.objects.size(), 1u);
  EXPECT_EQ(imported.objects[0]->faceCount, 1);
  // All three edges are there, the one marked hidden included.
  EXPECT_EQ(imported.objects[0]->edgeCount, 3);
}

TEST(EntityImport, DoublingBlocksStopAtTheObjectBound) {
  // Each level inserts the next twice: 2^24 objects asked of a small file.
  Dxf blocks;
  // L0 to L23 each insert the next level at two places. The lines double with each level, so L24
  // is reached 2^24 = 16777216 times if nothing stops it.
  for (int level = 0; level < 24; ++level) {
    const std::string next = "L" + std::to_string(level + 1);
    blocks.Add(Block("L" + std::to_string(level), Dxf().Add(Insert(next, 0, 0)).Add(Insert(next, 1, 0))));
  }
  blocks.Add(Block("L24", Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0)));
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  exchangetest::ImportSettings settings;
  // Far below what the blocks ask for, so the bound is met early and the test stays quick.
  settings.objectLimit = 2000;
  const Imported imported = ImportDrawing(folder, DrawingFile(Insert("L0", 0, 0), blocks), settings);
  EXPECT_TRUE(imported.readError);
  // Counts what was made before the refusal, which shows that the bound holds while the blocks are
  // being expanded and not only at the end.
  EXPECT_LE(imported.made, 2000);
  // A refused import adds nothing.
  EXPECT_TRUE(imported.objects.empty());
  // The block entities read are bounded as well.
  settings.objectLimit = 250000;
  // The object limit is raised so that this one is met first: the objects here come from entities
  // read, and 5000 of those cannot yield 250000 objects.
  settings.blockEntityLimit = 5000;
  const Imported bounded = ImportDrawing(folder, DrawingFile(Insert("L0", 0, 0), blocks), settings);
  EXPECT_TRUE(bounded.readError);
}

TEST(EntityImport, LongBlockNamesAreCutForTheGroup) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  // 40 characters, eight more than the 32 allowed for the group's name below.
  const std::string name(40, 'B');
  const Imported imported =
      ImportDrawing(folder, DrawingFile(Insert(name, 0, 0), Block(name, Dxf().E("LINE").P(10, 0, 0).P(11, 1, 0))));
  for (const auto& object : imported.objects) {
    ASSERT_NE(object->name, nullptr);
    EXPECT_LE(std::strlen(object->name), 32u);
    // What is left must be the beginning of the block's name, whatever length up to 32 it was cut
    // to.
    EXPECT_EQ(name.compare(0, std::strlen(object->name), object->name), 0);
  }
}

}  // namespace

namespace {

// The number of the call that asks for a stop. The largest 16-bit value stands for no stop, as
// these small drawings never report that often.
std::int16_t gStopAfter = 32767;
std::vector<float> gFractions;
std::int16_t RecordProgress(float fraction) {
  gFractions.push_back(fraction);
  // Nonzero lets the import go on and 0 stops it. The call is recorded before it is counted, so
  // with gStopAfter at 3 the first two calls return 1 and the third returns 0.
  return std::int16_t(gFractions.size() < std::size_t(gStopAfter));
}

TEST(EntityImport, ProgressCanStopTheImport) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  Dxf entities;
  for (int k = 0; k < 4; ++k) entities.E("LINE").P(10, 0, k).P(11, 1, k);
  gImportProgress = RecordProgress;
  // The answer depends on how many fractions are stored, so the list must be empty before each
  // import.
  gFractions.clear();
  // The load's reports, then one as each entity is read: stopped as the third is.
  const Imported whole = ImportDrawing(folder, DrawingFile(entities));
  // The load makes reports of its own, so the number of calls is measured on a full run and the
  // stop is placed relative to it.
  const std::size_t calls = gFractions.size();
  // Nothing is asked once the last entity was read: a stop the user asks for while its object is
  // made (a large one takes a while) ends nothing, and the import is not told as cut short.
  ASSERT_GE(calls, 4u);
  // Each report gives the share read so far, so with four lines the last one comes at 3 / 4.
  EXPECT_FLOAT_EQ(gFractions.back(), 0.75f);
  EXPECT_FALSE(whole.notice.Any());
  // One call before the last is the report at 2 / 4, when two lines have been read and made into
  // objects.
  gStopAfter = std::int16_t(calls - 1);
  gFractions.clear();
  const Imported imported = ImportDrawing(folder, DrawingFile(entities));
  // The hook and its threshold are globals that outlive the test, so both are set back for
  // whatever runs next.
  gImportProgress = nullptr;
  gStopAfter = 32767;
  // The objects made before the stop stay, and the notice says how many.
  EXPECT_EQ(whole.objects.size(), 4u);
  EXPECT_EQ(imported.objects.size(), 2u);
  EXPECT_TRUE(imported.notice.WasStopped());
  EXPECT_NE(imported.notice.Texts("lines.dxf").first.find("2 objects read before the stop were kept"),
            std::string::npos);
  // The call that returned 0 was the last: the import does not ask again after a stop.
  ASSERT_EQ(gFractions.size(), calls - 1);
  // The last asked was the share of the entities read.
  EXPECT_FLOAT_EQ(gFractions.back(), 0.5f);
}

TEST(EntityImport, AStopInsideABlockKeepsNeitherItsObjectsNorTheirPhases) {
  vltest::TempFolder folder;
  VLIndexedCluster phases(long(sizeof(PhaseRecord)));
  PhaseRecord record;
  // The list starts with a single phase named "0", one character long, under key 1.
  record.name[0] = 1;
  record.name[1] = '0';
  phases.Append(&record, 1);
  VLIndexedCluster* saved = gCurrentPhases;
  gCurrentPhases = &phases;
  // A line on its layer, then a block of three lines on layers of their own.
  Dxf block;
  // Each line has a layer no other entity uses, so a phase left behind by the broken block would
  // show up as an extra item.
  for (const char* layer : {"INNER1", "INNER2", "INNER3"}) block.E("LINE", layer).P(10, 0, 0).P(11, 1, 0);
  const std::string drawing =
      DrawingFile(Dxf().E("LINE", "OUTER").P(10, 0, 5).P(11, 1, 5).Add(Insert("B", 0, 0, 1, 1, 0, "OUTER")),
                  Block("B", block));
  gImportProgress = RecordProgress;
  gFractions.clear();
  const Imported whole = ImportDrawing(folder, drawing);
  EXPECT_EQ(phases.GetNumItems(), 5);  // "0", OUTER and the block's three
  // Takes the list back to "0" alone. Otherwise the second import would find the layers' phases
  // already there and have none to remove. Going from the end down keeps the numbers of the items
  // still to be deleted unchanged.
  for (long i = phases.GetNumItems(); i > 1; --i) phases.DeleteItem(i);
  // Read: the line, the INSERT, the BLOCK record, its three lines and ENDBLK. Stopped as the
  // block's third line is read, after two of its lines made objects on layers of their own.
  gStopAfter = std::int16_t(gFractions.size() - 1);
  gFractions.clear();
  const Imported stopped = ImportDrawing(folder, drawing);
  gImportProgress = nullptr;
  gStopAfter = 32767;
  gCurrentPhases = saved;
  // Two top-level objects: the line on OUTER and the group made by the INSERT.
  EXPECT_EQ(whole.objects.size(), 2u);
  // The group was not finished, so it goes as a whole, with the two lines already made for it.
  ASSERT_EQ(stopped.objects.size(), 1u);
  EXPECT_TRUE(stopped.notice.WasStopped());
  // The line's phase stays; those of the block's lines, broken off with it, go.
  ASSERT_EQ(phases.GetNumItems(), 2);
  phases.GetItem(&record, 2);
  EXPECT_EQ(PStrToStd(record.name), "OUTER");
  EXPECT_EQ(stopped.objects[0]->phase, phases.KeyAt(2));
}

TEST(EntityImport, EveryCompletionWithFacesGivesTwoFaces) {
  Dxf closed3d;
  // 8 marks a 3D polyline and 1 closes it; an open one is only a chain, without faces.
  closed3d.E("POLYLINE").I(66, 1).P(10, 0, 0).I(70, 8 | 1);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {2, 0}, {2, 2}})
    closed3d.E("VERTEX").P(10, x, y, 1).I(70, 32);
  closed3d.E("SEQEND");
  // The kinds give their corners differently. The trace's run in a zigzag, (0, 0), (2, 0), (0, 1),
  // (2, 1), while the 3D face's go round the outline; both have to end as one closed loop.
  const std::vector<std::pair<const char*, Dxf>> cases = {
      {"a trace", Dxf().E("TRACE").P(10, 0, 0).P(11, 2, 0).P(12, 0, 1).P(13, 2, 1)},
      {"a whole ellipse", Dxf().E("ELLIPSE").P(10, 0, 0).P(11, 3, 0).R(40, 0.5).R(41, 0).R(42, 2 * M_PI)},
      {"a closed 3D polyline", closed3d},
      {"a circle", Circle(0, 0, 1)},
      {"a line with thickness", Dxf().E("LINE").R(39, 1).P(10, 0, 0).P(11, 1, 0)},
      {"a 3D face", Dxf().E("3DFACE").P(10, 0, 0).P(11, 1, 0).P(12, 1, 1).P(13, 0, 1)},
  };
  for (const auto& [name, entities] : cases) {
    SCOPED_TRACE(name);
    vltest::TempFolder folder;
    modeltest::ShownPhase phase("0");
    const Imported imported = ImportDrawing(folder, DrawingFile(entities));
    ASSERT_EQ(imported.objects.size(), 1u);
    VLUser3DObject* object = imported.objects[0].get();
    // Loops 0 and 1 are read below, so both faces must exist first.
    ASSERT_EQ(object->faceCount, 2);
    // One face each way round the vertices.
    EXPECT_EQ(modeltest::Loop(object, 0).size(), std::size_t(object->vertexCount));
    std::vector<SInt16> back = modeltest::Loop(object, 1);
    std::reverse(back.begin(), back.end());
    std::vector<SInt16> front = modeltest::Loop(object, 0);
    EXPECT_TRUE(std::is_permutation(front.begin(), front.end(), back.begin()));
    // A closed outline has as many edges as vertices, and the two faces share them: a circle has
    // 40 of each, not 80 edges.
    EXPECT_EQ(object->edgeCount, object->vertexCount);
  }
}

}  // namespace
