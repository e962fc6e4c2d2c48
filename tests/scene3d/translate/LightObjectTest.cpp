// Light fixtures: a solid of a light material draws as a mesh and lights the scene from its
// centre; a spot light shines out of its lowest largest face, drawn in the light's colour.
#include <gtest/gtest.h>

#include "TranslateTestSupport.h"
#include "elements/D4CustomAttributes.h"
#include "translate/D4TLightObject.h"

namespace translatetest {
namespace {

// The line after the name is the material id, 7 here. A test puts that number in an object's
// materialId to make the object use this record. Both angles are half angles in degrees.
constexpr const char* kSpot =
    " Lamp\n7\nMaterialType: Spot_Light\nColor: 1 0.5 0.25\nBrightness: 0.5\n"
    "Attentuation: kQ3AttenuationTypeInverseDistance\nInnerHalfAngle: 30\nFallOff: kQ3FallOffTypeCosine\n"
    "OuterHalfAngle: 45\n";
constexpr const char* kPoint =
    " Bulb\n9\nMaterialType: Point_Light\nColor: 0.25 0.5 1\nBrightness: 2\n"
    "Attentuation: kQ3AttenuationTypeNone\n";

// The lights of the run's light group.
std::vector<TQ3Object> Lights(TQ3GroupObject group, std::vector<D3Object>* keep) {
  std::vector<TQ3Object> lights;
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(group, &position); position; Q3Group_GetNextPosition(group, &position)) {
    // Each slot of keep receives one reference and the result gets only the raw handle, so keep
    // has to outlive the returned vector. The handles are copied by value, so they still hold when
    // keep grows.
    keep->emplace_back();
    Q3Group_GetPositionObject(group, position, keep->back().Receive());
    lights.push_back(keep->back().Get());
  }
  return lights;
}

// The diffuse colour of each face's own attribute set (red -1 when it has none).
std::vector<TQ3ColorRGB> FaceColours(TQ3GeometryObject mesh) {
  std::vector<TQ3ColorRGB> colours;
  // One colour is pushed for every face, with or without a set, so entry i belongs to entry i of
  // Faces() for the same mesh.
  for (TQ3MeshFace face : Faces(mesh)) {
    D3Object set;
    Q3Mesh_GetFaceAttributeSet(mesh, face, set.Receive());
    TQ3ColorRGB colour{-1, -1, -1};
    if (set.Get()) Q3AttributeSet_Get(set.Get(), kQ3AttributeTypeDiffuseColor, &colour);
    colours.push_back(colour);
  }
  return colours;
}

using LightObjectTest = Translation;

TEST_F(LightObjectTest, ASpotLightBlockShinesDownFromItsBottomFace) {
  AddMaterial(kSpot);
  // Native z becomes the library's y, so the block is 2 by 2 in plan and 1 high. Top and bottom
  // have area 4 against 2 for the sides, and the tie between the two goes to the lower one.
  ObjectPtr block = Block({0, 0, 0}, {2, 2, 1});
  block->materialId = 7;
  block->color = RGBColor{65535, 0, 0};
  auto translated = Translate(block.get());
  ASSERT_TRUE(translated);
  EXPECT_TRUE(Q3Object_IsType(translated->GetObject(), kQ3ShapeTypeGroup));
  EXPECT_TRUE(translated->HasCustomAttribute(D4AttributeType(kD4Light)));
  D3Object mesh(translated->GetGeometry());

  TQ3Vector3D normal{};
  TQ3MeshFace emitting = nullptr;
  ASSERT_TRUE(FindLightEmittingFace(mesh.Get(), &normal, &emitting));
  TQ3MeshIterator it;
  for (TQ3MeshVertex v = Q3Mesh_FirstFaceVertex(emitting, &it); v; v = Q3Mesh_NextFaceVertex(&it)) {
    TQ3Point3D p;
    Q3Mesh_GetVertexCoordinates(mesh.Get(), v, &p);
    // The normal alone would not tell the bottom from another face that looks down, so each
    // corner's height is checked as well.
    EXPECT_FLOAT_EQ(p.y, 0.0f) << "the bottom face emits";
  }
  EXPECT_NEAR(normal.y, -1.0f, 1e-5f);

  std::vector<D3Object> keep;
  const auto lights = Lights(context_->lightGroup.Get(), &keep);
  ASSERT_EQ(lights.size(), 1u);
  TQ3SpotLightData data{};
  ASSERT_EQ(Q3SpotLight_GetData(lights[0], &data), kQ3Success);
  EXPECT_NEAR(data.direction.y, -1.0f, 1e-5f);
  EXPECT_NEAR(data.location.x, 1.0f, 1e-5f);
  // The light sits at the centre of the solid, half of the height 1, and not on the emitting face
  // at y = 0.
  EXPECT_NEAR(data.location.y, 0.5f, 1e-5f);
  EXPECT_NEAR(data.location.z, 1.0f, 1e-5f);
  EXPECT_NEAR(data.hotAngle, 0.5236f, 1e-4f);
  // The record's degrees become radians: 30 gives 0.5236 and 45 gives 0.7854.
  EXPECT_NEAR(data.hotAngle, 30.0f * 0.017453292f, 1e-6f);
  EXPECT_NEAR(data.outerAngle, 45.0f * 0.017453292f, 1e-6f);
  EXPECT_FLOAT_EQ(data.lightData.brightness, 0.5f);

  // The emitting face in the light's colour times the brightness, the others in the object's.
  const auto faces = Faces(mesh.Get());
  const auto colours = FaceColours(mesh.Get());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i] == emitting) {
      // The record's colour 1, 0.5, 0.25 times its brightness 0.5 gives 0.5, 0.25, 0.125. The
      // other faces keep the block's red, where 65535 stands for 1.
      EXPECT_FLOAT_EQ(colours[i].r, 0.5f);
      EXPECT_FLOAT_EQ(colours[i].g, 0.25f);
      EXPECT_FLOAT_EQ(colours[i].b, 0.125f);
    } else {
      EXPECT_FLOAT_EQ(colours[i].r, 1.0f);
      EXPECT_FLOAT_EQ(colours[i].g, 0.0f);
    }
  }
}

TEST_F(LightObjectTest, ALightExtrusionLosesItsEndCapMarks) {
  AddMaterial(kSpot);
  ObjectPtr extrusion = LExtrusion();
  extrusion->materialId = 7;
  auto translated = Translate(extrusion.get());
  ASSERT_TRUE(translated);
  EXPECT_EQ(translated->GetObjectType(), SInt32(kD4TLightExtrusion));
  D3Object mesh(translated->GetGeometry());
  for (TQ3MeshFace face : Faces(mesh.Get())) {
    D3Object set;
    Q3Mesh_GetFaceAttributeSet(mesh.Get(), face, set.Receive());
    // Stops the test at a face without a set, so that the mark is looked up in a real set and a
    // missing one cannot pass as unmarked.
    ASSERT_TRUE(set.Get());
    EXPECT_FALSE(Q3Set_Contains(set.Get(), D4AttributeType(kD4IsEndCap)));
  }
}

TEST_F(LightObjectTest, APointLightKeepsTheMaterialColourAndNoFaceColours) {
  AddMaterial(kPoint);
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  block->materialId = 9;
  // Set before the translation, because the expected kD4TLightPolyhedron follows from this code
  // and not from the VLCube class behind the block.
  block->typeCode = kObjectTypePolyhedron;
  auto translated = Translate(block.get());
  ASSERT_TRUE(translated);
  EXPECT_EQ(translated->GetObjectType(), SInt32(kD4TLightPolyhedron));
  TQ3ColorRGB diffuse{};
  // The colour is read from the translated object itself. The faces must have none of their own,
  // which FaceColours reports as -1, a value no real colour has.
  ASSERT_TRUE(translated->GetAttribute(kQ3AttributeTypeDiffuseColor, &diffuse));
  EXPECT_FLOAT_EQ(diffuse.r, 0.25f);
  EXPECT_FLOAT_EQ(diffuse.b, 1.0f);
  D3Object mesh(translated->GetGeometry());
  for (const TQ3ColorRGB& colour : FaceColours(mesh.Get())) EXPECT_EQ(colour.r, -1.0f);
  std::vector<D3Object> keep;
  const auto lights = Lights(context_->lightGroup.Get(), &keep);
  ASSERT_EQ(lights.size(), 1u);
  TQ3PointLightData data{};
  ASSERT_EQ(Q3PointLight_GetData(lights[0], &data), kQ3Success);
  EXPECT_NEAR(data.location.x, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(data.lightData.brightness, 2.0f);
  // The run's reset empties the light group.
  context_->Reset();
  // A second vector is used because keep still holds the first light, which therefore outlives its
  // removal from the group.
  std::vector<D3Object> none;
  EXPECT_TRUE(Lights(context_->lightGroup.Get(), &none).empty());
}

}  // namespace
}  // namespace translatetest
