// Openings cut into translated meshes: a hole in each of the two faces and side faces joining
// them, so that the mesh stays closed around a real passage; face numbers and counts from
// documents that do not fit are never used to reach outside the mesh's faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DETException.h"
#include "GeometryStore.h"
#include "TranslateTestSupport.h"
#include "geometry/D3MeshConversion.h"
#include "translate/D4TMeshObject.h"
#include "translate/D4TMeshOpening.h"

namespace translatetest {
namespace {

// Length 4, thickness 0.2 and height 3 give 2.4, the volume of Wall() before anything is cut from
// it.
constexpr double kWallVolume = 4.0 * 0.2 * 3.0;

// A wall mesh with its face table kept, for cutting openings by hand.
class OpenWall : public D4TCubeMeshObject {
 public:
  // Does the build step by step and stops before the table is released, so openings can still be
  // added by face number. The array pointers must be set before faces and vertices are read, and
  // the counts are stored first because InitWithVL1Data is handed only the two arrays.
  OpenWall(VLUser3DObject* wall, D4TTranslationContext*) {
    CreateInternalObject();
    SetObjectType();
    wall->SetArrayPointers();
    faceCount = wall->faceCount;
    vertexCount = wall->vertexCount;
    InitWithVL1Data(wall->faces, wall->vertices);
  }
  std::size_t TableSize() { return FaceTable().size(); }
  const std::vector<TQ3MeshFace>& Table() { return FaceTable(); }
};

// A translated cube that tells how large its face table is after the build.
class TableProbe : public D4TCubeMeshObject {
 public:
  using D4TCubeMeshObject::D4TCubeMeshObject;
  std::size_t TableSize() { return FaceTable().size(); }
};

using OpeningMeshTest = Translation;

TEST_F(OpeningMeshTest, ARectangularOpeningMakesTwoHolesAndFourSides) {
  ObjectPtr wall = Wall();
  AddWindow(wall.get(), 1, 2, 1, 2);
  auto translated = Translate(wall.get());
  ASSERT_TRUE(translated);
  D3Object mesh(translated->GetGeometry());
  const auto contours = FaceContours(mesh.Get());
  // Six wall faces plus one side for each of the four outline edges. The sides come after the
  // wall's own faces, so faces 0 to 5 keep their numbers and the sides are 6 to 9.
  ASSERT_EQ(contours.size(), 10u);
  EXPECT_EQ(contours[0], (std::vector<TQ3Uns32>{4, 4}));
  EXPECT_EQ(contours[2], (std::vector<TQ3Uns32>{4, 4}));
  for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(contours[i], (std::vector<TQ3Uns32>{4})) << "side " << i;
  const Triangles triangles = TrianglesOf(mesh.Get());
  // A hole in only one face, or a side wound the wrong way, would leave edges without a partner
  // running in the opposite direction.
  EXPECT_EQ(OpenEdges(triangles), 0);
  EXPECT_NEAR(Volume(triangles), kWallVolume - 0.2, 1e-5);
}

TEST_F(OpeningMeshTest, APolylineOpeningOfTwoKVerticesMakesKSides) {
  ObjectPtr wall = Wall();
  // A pentagon of area 1.5 + 0.25.
  AddPolylineOpening(wall.get(), {{1, 1}, {2, 1}, {2, 2}, {1.5, 2.5}, {1, 2}});
  auto translated = Translate(wall.get());
  D3Object mesh(translated->GetGeometry());
  const auto contours = FaceContours(mesh.Get());
  // Six wall faces and five sides, one for each edge of the pentagon.
  ASSERT_EQ(contours.size(), 11u);
  EXPECT_EQ(contours[0], (std::vector<TQ3Uns32>{4, 5}));
  EXPECT_EQ(contours[2], (std::vector<TQ3Uns32>{4, 5}));
  const Triangles triangles = TrianglesOf(mesh.Get());
  EXPECT_EQ(OpenEdges(triangles), 0);
  // The square part of the outline has area 1 and the peak above it 0.25, so 1.25 times the
  // thickness 0.2 removes 0.25 and leaves 2.15.
  EXPECT_NEAR(Volume(triangles), kWallVolume - 1.25 * 0.2, 1e-5);
}

TEST_F(OpeningMeshTest, SideFacesJoinNeighboursOnBothOutlines) {
  // The cutting order: front 0..k-1, back reversed behind it.
  const std::vector<Vector3d> box = {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2},
                                     {1, 0.2, 1}, {2, 0.2, 1}, {2, 0.2, 2}, {1, 0.2, 2}};
  // The input lists the front outline and then the back one in the same direction; the result runs
  // back along the second half. So order[7] is box[4], right behind order[0], and the side on edge
  // i, i + 1 finds its other corners at n - 2 - i and n - 1 - i.
  const std::vector<Vector3d> order = D4TCuttingOrder(box.data(), 8);
  ASSERT_EQ(order.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i], box[i]);
    EXPECT_EQ(order[7 - i], box[4 + i]) << "point n - 1 - i lies behind point i";
  }
}

TEST_F(OpeningMeshTest, HolesAreTurnedAgainstTheirOwnerFace) {
  D3Object mesh(Q3Mesh_New());
  const TQ3Point3D square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  const TQ3Point3D inner[4] = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
  // Square and inner run the same way round. The first pass leaves them so and the cutter has to
  // turn the hole; the second reverses the hole beforehand and nothing is left to turn.
  for (bool sameWay : {true, false}) {
    SCOPED_TRACE(sameWay);
    std::vector<TQ3MeshVertex> outer, hole;
    for (const TQ3Point3D& p : square) {
      const TQ3Vertex3D v{p, nullptr};
      outer.push_back(Q3Mesh_VertexNew(mesh.Get(), &v));
    }
    for (const TQ3Point3D& p : inner) {
      const TQ3Vertex3D v{p, nullptr};
      hole.push_back(Q3Mesh_VertexNew(mesh.Get(), &v));
    }
    if (!sameWay) std::reverse(hole.begin(), hole.end());
    // Copied before the cut because CutHole reorders the caller's array in place. Its result tells
    // whether it did so.
    const std::vector<TQ3MeshVertex> made = hole;
    TQ3MeshFace owner = Q3Mesh_FaceNew(mesh.Get(), 4, outer.data(), nullptr);
    EXPECT_EQ(D4TMeshOpeningOwner::CutHole(mesh.Get(), owner, 4, hole.data()), sameWay);
    if (sameWay)
      EXPECT_EQ(hole, std::vector<TQ3MeshVertex>(made.rbegin(), made.rend())) << "the caller's handles turned";
    else
      EXPECT_EQ(hole, made);
    TQ3Uns32 count = 0;
    Q3Mesh_GetFaceNumContours(mesh.Get(), owner, &count);
    // The outline and the one hole.
    EXPECT_EQ(count, 2u);
  }
}

TEST_F(OpeningMeshTest, AnOwnerWithoutOpeningsHasNoHolesAndFreesItsTable) {
  ObjectPtr wall = Wall();
  TableProbe cube(wall.get(), context_.get());
  // The ordinary constructor ends with an empty table, whereas OpenWall still has its six entries
  // after the build.
  EXPECT_EQ(cube.TableSize(), 0u);
  D3Object mesh(cube.GetGeometry());
  for (const auto& contours : FaceContours(mesh.Get())) EXPECT_EQ(contours.size(), 1u);
}

TEST_F(OpeningMeshTest, OpeningsWhoseFacesAreNotTheOwnersAreLeftOut) {
  // The wall has faces 0 to 5. The pairs try a number far past the end, a negative one, the first
  // one past the end, and the same face for both sides. In each case the whole opening is dropped,
  // since a hole in the one valid face would leave the mesh open.
  for (auto faces : {std::pair<SInt16, SInt16>{17, 2}, {0, -1}, {0, 6}, {2, 2}}) {
    SCOPED_TRACE(testing::Message() << faces.first << " " << faces.second);
    ObjectPtr wall = Wall();
    AddWindow(wall.get(), 1, 2, 1, 2, faces.first, faces.second);
    auto translated = Translate(wall.get());
    ASSERT_TRUE(translated);
    D3Object mesh(translated->GetGeometry());
    EXPECT_EQ(FaceContours(mesh.Get()).size(), 6u);
    const Triangles triangles = TrianglesOf(mesh.Get());
    EXPECT_EQ(OpenEdges(triangles), 0);
    EXPECT_NEAR(Volume(triangles), kWallVolume, 1e-5);
  }
}

TEST_F(OpeningMeshTest, AnOddCountIsCutWithoutItsLastPoint) {
  ObjectPtr wall = Wall();
  OpenWall open(wall.get(), context_.get());
  ASSERT_EQ(open.TableSize(), 6u);
  const std::vector<Vector3d> box = {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0.2, 1}, {2, 0.2, 1}, {2, 0.2, 2}};
  std::vector<Vector3d> points = D4TCuttingOrder(box.data(), 6);
  // A seventh point far outside the wall. If it were used, the contour sizes or the volume would
  // show it.
  points.push_back(Vector3d{50, 50, 50});
  D4TPolylineMeshOpening opening;
  opening.InitWithData(points.data(), 7);
  open.AddVL1Opening(&opening, 0, 2);
  D3Object mesh(open.GetGeometry());
  const auto contours = FaceContours(mesh.Get());
  // Three of the six remaining points make each outline, so three sides join the six wall faces.
  // The triangle of area 0.5 takes 0.1 from the volume.
  ASSERT_EQ(contours.size(), 9u);
  EXPECT_EQ(contours[0], (std::vector<TQ3Uns32>{4, 3}));
  const Triangles triangles = TrianglesOf(mesh.Get());
  EXPECT_EQ(OpenEdges(triangles), 0);
  EXPECT_NEAR(Volume(triangles), kWallVolume - 0.5 * 0.2, 1e-5);
}

// The cutter takes the owner faces' normals from the native loops: they must be the mesh faces'
// own, bit for bit, whatever the loops hold, and the cut the same as one the mesh alone guides.
TEST_F(OpeningMeshTest, NativeFaceNormalsAreTheMeshFacesNormals) {
  struct Case {
    const char* what;
    ObjectPtr object;
  };
  // Valid entries are 0 to 4, so -1, 9 and -4 in the loops below name no vertex. The fifth point
  // lies off the square and no loop uses it.
  const std::vector<Vector3d> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}};
  Case cases[] = {
      {"wall", Wall()},
      {"L extrusion", LExtrusion()},
      {"entries naming no vertex", Polyline(square, {{0, -1, 1, 9, 2, 3}, {3, 2, 1, 0}}, true)},
      {"a repeated point", Polyline(square, {{0, 1, 1, 2, 3, 0}}, true)},
      {"a straight loop", Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}, true)},
      {"too few entries left", Polyline(square, {{0, 1, -4}, {0, 1, 2}}, true)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWall built(c.object.get(), context_.get());
    D3Object mesh(built.GetGeometry());
    const std::vector<TQ3MeshFace>& table = built.Table();
    for (std::size_t f = 0; f < table.size(); ++f) {
      SCOPED_TRACE(f);
      // Both start from the same values, which are no unit normal, so a call that reports success
      // without writing its result fails the comparison.
      TQ3Vector3D native{7, 7, 7}, fromMesh{7, 7, 7};
      const bool madeNative = D4TNativeFaceNormal(*c.object, SInt32(f), &native);
      // A table slot can be null where a loop gave no face. The native function must then refuse
      // too, so the two results are compared before any normal is.
      const bool madeFromMesh = table[f] && MeshFaceNormal(mesh.Get(), table[f], &fromMesh);
      EXPECT_EQ(madeNative, madeFromMesh);
      // Comparing bytes is stricter than comparing floats: it also tells 0 from -0, so both ways
      // must do the same arithmetic.
      if (madeFromMesh) EXPECT_EQ(std::memcmp(&native, &fromMesh, sizeof native), 0);
    }
    TQ3Vector3D unused{};
    EXPECT_FALSE(D4TNativeFaceNormal(*c.object, -1, &unused));
    // The table has one slot for each native face, so its size is the first number that must be
    // refused.
    EXPECT_FALSE(D4TNativeFaceNormal(*c.object, SInt32(table.size()), &unused));
  }
  // One opening cut into the front face either way, then into a back face turned round.
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned);
    std::vector<std::vector<TQ3Uns32>> corners[2];
    for (int way = 0; way < 2; ++way) {
      ObjectPtr wall = Wall();
      if (turned) {
        // The loop is reversed before OpenWall builds the mesh, so the mesh and the native data
        // both see the back face turned round.
        wall->SetArrayPointers();
        SInt16* loop = LoopEntries(wall->faces[2]);
        std::reverse(loop, loop + wall->faces[2].loopCount);
      }
      OpenWall open(wall.get(), context_.get());
      const std::vector<Vector3d> box = {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2},
                                         {1, 0.2, 1}, {2, 0.2, 1}, {2, 0.2, 2}, {1, 0.2, 2}};
      const std::vector<Vector3d> points = D4TCuttingOrder(box.data(), 8);
      D4TPolylineMeshOpening opening;
      opening.InitWithData(points.data(), 8);
      // The first way passes no native object and leaves the mesh to guide the cut; the second
      // passes the wall, whose loops supply the normals.
      open.AddVL1Opening(&opening, 0, 2, way == 0 ? nullptr : wall.get());
      D3Object mesh(open.GetGeometry());
      TQ3MeshParts parts;
      ASSERT_EQ(Q3Mesh_GetParts(mesh.Get(), &parts), kQ3Success);
      // contourCorners holds where each contour starts and, last, where the final one ends, so
      // contour c runs from entry c up to entry c + 1. Writing the test as c + 1 < size also copes
      // with an empty list, where size - 1 would wrap round.
      for (std::size_t c = 0; c + 1 < parts.contourCorners.size(); ++c)
        corners[way].emplace_back(parts.corners.begin() + parts.contourCorners[c],
                                  parts.corners.begin() + parts.contourCorners[c + 1]);
    }
    // Six outlines, two holes and four sides.
    EXPECT_EQ(corners[0].size(), 12u);
    EXPECT_EQ(corners[0], corners[1]);
  }
}

TEST_F(OpeningMeshTest, MeshOpeningCountsAndFaceNumbersAreChecked) {
  D4TPolylineMeshOpening opening;
  const Vector3d point{};
  EXPECT_THROW(opening.InitWithData(&point, 1), DETException);
  opening.SetFaces(3, 4);
  // Only 0 and 1 are valid here, for the two faces the opening joins.
  EXPECT_EQ(opening.GetFaceNumber(0), 3);
  EXPECT_EQ(opening.GetFaceNumber(1), 4);
  EXPECT_THROW(opening.GetFaceNumber(2), DETException);
}

}  // namespace
}  // namespace translatetest
