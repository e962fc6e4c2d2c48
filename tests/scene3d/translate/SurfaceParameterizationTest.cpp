// Texture coordinates at the corners of translated meshes: tiled, full-face and centred textures
// in each face's frame, and none when the texture could not be loaded.
#include <gtest/gtest.h>

#include <algorithm>

#include "TranslateTestSupport.h"
#include "translate/D4TMeshObject.h"

namespace translatetest {
namespace {

// Coordinates belong to a corner, that is a vertex within one face, so a vertex shared by three
// faces can have a different uv in each.
struct Corner {
  TQ3Point3D point;
  TQ3Param2D uv;
};

// The corners of each face that carry coordinates, face by face.
std::vector<std::vector<Corner>> CornerCoordinates(TQ3GeometryObject mesh) {
  std::vector<std::vector<Corner>> result;
  for (TQ3MeshFace face : Faces(mesh)) {
    std::vector<Corner> corners;
    TQ3MeshIterator it;
    for (TQ3MeshVertex v = Q3Mesh_FirstFaceVertex(face, &it); v; v = Q3Mesh_NextFaceVertex(&it)) {
      D3Object set;
      Q3Mesh_GetCornerAttributeSet(mesh, v, face, set.Receive());
      Corner corner{};
      Q3Mesh_GetVertexCoordinates(mesh, v, &corner.point);
      // A corner without coordinates is left out, but its face still gets an entry. The result
      // thus has one list for each mesh face, and an empty list means a face without coordinates.
      if (set.Get() && Q3AttributeSet_Get(set.Get(), kQ3AttributeTypeSurfaceUV, &corner.uv) == kQ3Success)
        corners.push_back(corner);
    }
    result.push_back(corners);
  }
  return result;
}

// The face whose corners all have this coordinate on the axis (0 x, 1 y, 2 z).
const std::vector<Corner>& FaceAt(const std::vector<std::vector<Corner>>& faces, int axis, float value) {
  for (const auto& corners : faces) {
    // all_of is true for an empty range, so a face without coordinates would otherwise match any
    // plane.
    if (corners.empty()) continue;
    if (std::all_of(corners.begin(), corners.end(), [&](const Corner& c) {
          const float p[3] = {c.point.x, c.point.y, c.point.z};
          return std::abs(p[axis] - value) < 1e-5f;
        }))
      return corners;
  }
  // Static, so that the returned reference stays valid. In the normal case the reference points
  // into faces, which the caller must keep alive.
  static const std::vector<Corner> none;
  ADD_FAILURE() << "no face at " << value << " on axis " << axis;
  return none;
}

void ExpectRange(const std::vector<Corner>& corners, float uMax, float vMax) {
  // The limits start inverted so that the first corner replaces them. With no corners they stay as
  // they are and the checks fail, so an empty face cannot pass.
  float uMin = 1e9f, uTop = -1e9f, vMin = 1e9f, vTop = -1e9f;
  for (const Corner& c : corners) {
    uMin = std::min(uMin, c.uv.u);
    uTop = std::max(uTop, c.uv.u);
    vMin = std::min(vMin, c.uv.v);
    vTop = std::max(vTop, c.uv.v);
  }
  EXPECT_NEAR(uMin, 0.0f, 1e-5f);
  EXPECT_NEAR(vMin, 0.0f, 1e-5f);
  EXPECT_NEAR(uTop, uMax, 1e-5f);
  EXPECT_NEAR(vTop, vMax, 1e-5f);
}

class SurfaceParameterizationTest : public Translation {
 protected:
  // A block from (0, 0, 0) to (4, 1, 3) with a surface shader and coordinates for the material.
  std::vector<std::vector<Corner>> Parameterize(const char* kind, const char* size) {
    D3TMaterial* material = AddMaterial(std::string(" Brick\n5\nMaterialType: ") + kind +
                                        "\nPictureFile: brick.pict\nOpacity: 1\nSpecularReflectivity: 0\n"
                                        "SmoothnessExponent: 1\nTextureWidthAndHeight: " + size + "\n");
    ObjectPtr block = Block({0, 0, 0}, {4, 1, 3});
    // Built directly and not through Translate, so the test calls CreateSurfaceParameterization
    // itself with axes of its own choice.
    D4TCubeMeshObject cube(block.get(), context_.get());
    D3Object shader(Q3TextureShader_New(nullptr));
    // AddAttribute takes the address of the handle, so the handle needs a variable of its own.
    const TQ3Object held = shader.Get();
    cube.AddAttribute(kQ3AttributeTypeSurfaceShader, &held);
    cube.CreateSurfaceParameterization(material, TQ3Vector3D{1, 0, 0}, TQ3Vector3D{0, 0, 1}, TQ3Vector3D{0, 1, 0});
    D3Object mesh(cube.GetGeometry());
    return CornerCoordinates(mesh.Get());
  }
};

TEST_F(SurfaceParameterizationTest, ATiledTextureOfNoSizeTilesEveryTwoUnits) {
  // With the size given as 0, 0 a tile measures 2 by 2. The wall, 4 by 3, then spans 2 by 1.5
  // tiles and the top, 4 by 1, spans 2 by 0.5.
  const auto faces = Parameterize("Tiled_Texture", "0, 0");
  ASSERT_EQ(faces.size(), 6u);
  for (const auto& corners : faces) EXPECT_EQ(corners.size(), 4u);
  // The wall face at native y = 0 (the library's z = 0): T runs up the wall, u along R.
  const auto& wall = FaceAt(faces, 2, 0.0f);
  ExpectRange(wall, 2.0f, 1.5f);
  for (const Corner& c : wall) EXPECT_NEAR(c.uv.v, c.point.y / 2.0f, 1e-5f) << "v climbs with the height";
  // The top face: level, T from -V = (0, 0, -1), R = T x N = (1, 0, 0).
  const auto& top = FaceAt(faces, 1, 3.0f);
  ExpectRange(top, 2.0f, 0.5f);
  for (const Corner& c : top) {
    EXPECT_NEAR(c.uv.u, c.point.x / 2.0f, 1e-5f);
    // The edge at z = 1 has v = 0 and the edge at z = 0 has v = 0.5.
    EXPECT_NEAR(c.uv.v, (1.0f - c.point.z) / 2.0f, 1e-5f) << "v runs along -z";
  }
}

TEST_F(SurfaceParameterizationTest, AFullFaceTextureSpansEveryFaceOnce) {
  // The size 5, 7 must have no effect: each face runs from 0 to 1 both ways, whatever its own
  // measurements.
  const auto faces = Parameterize("Full_Face_Texture", "5, 7");
  ASSERT_EQ(faces.size(), 6u) << "a block has six faces";
  for (const auto& corners : faces) {
    ASSERT_EQ(corners.size(), 4u) << "every corner of every face has its coordinates";
    ExpectRange(corners, 1.0f, 1.0f);
  }
}

TEST_F(SurfaceParameterizationTest, ACentredTextureIsOneUnitAboutTheCentre) {
  const auto faces = Parameterize("Centered_Texture", "2, 2");
  const auto& wall = FaceAt(faces, 2, 0.0f);
  float uMin = 1e9f, uMax = -1e9f;
  for (const Corner& c : wall) {
    uMin = std::min(uMin, c.uv.u);
    uMax = std::max(uMax, c.uv.u);
  }
  // The wall is 4 wide and the texture 2, so u spans 2 units, one to each side of 0.5.
  EXPECT_NEAR(uMin, -0.5f, 1e-5f) << "a face two textures wide, centred on 0.5";
  EXPECT_NEAR(uMax, 1.5f, 1e-5f);
}

TEST_F(SurfaceParameterizationTest, ATextureThatFailedToLoadGivesNoCoordinates) {
  AddMaterial(" Missing\n6\nMaterialType: Tiled_Texture\nPictureFile: no such picture.pict\nOpacity: 1\n"
              "SpecularReflectivity: 0\nSmoothnessExponent: 1\nTextureWidthAndHeight: 2, 2\n");
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  // Matches the id in the record above, so the translator meets the material with the missing
  // picture.
  block->materialId = 6;
  auto translated = Translate(block.get());
  ASSERT_TRUE(translated);
  D3Object mesh(translated->GetGeometry());
  // The faces are still there, each with an empty list: a failed texture costs the coordinates and
  // not the mesh.
  for (const auto& corners : CornerCoordinates(mesh.Get())) EXPECT_TRUE(corners.empty());
  EXPECT_EQ(context_->lastTextureOk, 0);
  EXPECT_NE(context_->failedMaterial, nullptr);
}

}  // namespace
}  // namespace translatetest
