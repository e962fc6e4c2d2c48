// The translation of native objects into scene-library objects: the class each object takes,
// what its mesh or polyline holds, groups and the errors of members without a translation.
#include <gtest/gtest.h>

#include "translate/D4TLightObject.h"
#include "translate/D4TMeshObject.h"
#include "translate/D4TTranslator.h"
#include "DETException.h"
#include "TranslateTestSupport.h"
#include "elements/D4CustomAttributes.h"

namespace translatetest {
namespace {

// Whether the mesh face's attribute set holds the end-cap element.
bool IsEndCap(TQ3GeometryObject mesh, TQ3MeshFace face) {
  // A face without an attribute set counts as no end cap, and the test for null comes first so
  // that the set is queried only when there is one.
  D3Object set;
  Q3Mesh_GetFaceAttributeSet(mesh, face, set.Receive());
  return set.Get() && Q3Set_Contains(set.Get(), D4AttributeType(kD4IsEndCap)) == kQ3True;
}

// Copies the points out, so the result stays valid after the library's data is released. The data
// starts zeroed: should the read fail, the count stays zero and the result is empty.
std::vector<TQ3Point3D> PolylinePoints(TQ3GeometryObject polyline) {
  TQ3PolyLineData data{};
  EXPECT_EQ(Q3PolyLine_GetData(polyline, &data), kQ3Success);
  std::vector<TQ3Point3D> points;
  for (TQ3Uns32 i = 0; i < data.numVertices; ++i) points.push_back(data.vertices[i].point);
  // Frees what Q3PolyLine_GetData allocated, which is why the points are copied before it.
  Q3PolyLine_EmptyData(&data);
  return points;
}

void ExpectPoint(const TQ3Point3D& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

using TranslationTest = Translation;

// The exchange is checked on a single point first, then through a whole translation.
TEST_F(TranslationTest, NativePointsHaveTheirSecondAndThirdAxesExchanged) {
  ExpectPoint(D4TExchangeAxes(Vector3d{1, 2, 3}), 1, 3, 2);
  ObjectPtr block = Block({1, 2, 3}, {2, 4, 6});
  auto translated = Translate(block.get());
  ASSERT_TRUE(translated);
  EXPECT_EQ(translated->GetObjectType(), SInt32(kD4TCubeMesh));
  D3Object mesh(translated->GetGeometry());
  const TQ3BoundingBox box = MeshBox(mesh.Get());
  // The block's sides are 1, 2 and 3 long, so no two axes can be confused: the native corner (2,
  // 4, 6) must come out as (2, 6, 4).
  ExpectPoint(box.min, 1, 3, 2);
  ExpectPoint(box.max, 2, 6, 4);
  EXPECT_EQ(FaceContours(mesh.Get()).size(), 6u);
  // Diffuse colour from the native colour.
  TQ3ColorRGB colour{};
  EXPECT_TRUE(translated->GetAttribute(kQ3AttributeTypeDiffuseColor, &colour));
}

TEST_F(TranslationTest, PolylinesBecomePolylinesOrFaceMeshes) {
  // The face loops decide the class: without any the object becomes a polyline, with one or more a
  // mesh. All three objects here are open, so being closed is not what makes a face.
  ObjectPtr open = Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}, false);
  auto line = Translate(open.get());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetObjectType(), SInt32(kD4TPolyline));
  EXPECT_TRUE(Q3Object_IsType(line->GetObject(), kQ3GeometryTypePolyLine));
  EXPECT_EQ(PolylinePoints(line->GetObject()).size(), 3u);

  ObjectPtr oneFace = Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}, false);
  auto face = Translate(oneFace.get());
  ASSERT_TRUE(face);
  EXPECT_EQ(face->GetObjectType(), SInt32(kD4TFace));
  D3Object mesh(face->GetGeometry());
  const auto faces = Faces(mesh.Get());
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_FALSE(IsEndCap(mesh.Get(), faces[0])) << "one face is no end cap";

  // The second loop runs round the same three vertices the other way, giving the sheet a front and
  // a back. These two faces are the last two of the mesh, and both are marked.
  ObjectPtr twoFaces = Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 0}}, false);
  auto sheet = Translate(twoFaces.get());
  D3Object sheetMesh(sheet->GetGeometry());
  for (TQ3MeshFace f : Faces(sheetMesh.Get())) EXPECT_TRUE(IsEndCap(sheetMesh.Get(), f));
}

TEST_F(TranslationTest, AnExtrusionMarksItsLastTwoFacesAsEndCaps) {
  ObjectPtr extrusion = LExtrusion();
  auto translated = Translate(extrusion.get());
  ASSERT_TRUE(translated);
  EXPECT_EQ(translated->GetObjectType(), SInt32(kD4TExtrusionMesh));
  D3Object mesh(translated->GetGeometry());
  const auto faces = Faces(mesh.Get());
  ASSERT_EQ(faces.size(), 8u);
  // The L has six sides, faces 0 to 5, followed by its two caps, 6 and 7.
  for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(IsEndCap(mesh.Get(), faces[i]), i >= 6) << "face " << i;
  // The L of area 3 and height 1, closed.
  const Triangles triangles = TrianglesOf(mesh.Get());
  // Only the size of the volume is compared, whichever way the triangles face.
  EXPECT_NEAR(std::abs(Volume(triangles)), 3.0, 1e-5);
  EXPECT_EQ(OpenEdges(triangles), 0);
}

TEST_F(TranslationTest, PolylineVertexCounts) {
  // A single point becomes a line of two points, both at the origin and not at the native (5, 6,
  // 7).
  ObjectPtr single = Polyline({{5, 6, 7}}, {}, false);
  auto placeholder = Translate(single.get());
  const auto held = PolylinePoints(placeholder->GetObject());
  ASSERT_EQ(held.size(), 2u);
  ExpectPoint(held[0], 0, 0, 0);
  ExpectPoint(held[1], 0, 0, 0);

  // Closing repeats the first point at the end, so four native points give five. The last native
  // point has a height of its own, to show the exchange of axes: (0, 1, 2) becomes (0, 2, 1).
  ObjectPtr closed = Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2}}, {}, true);
  auto ring = Translate(closed.get());
  const auto points = PolylinePoints(ring->GetObject());
  ASSERT_EQ(points.size(), 5u);
  ExpectPoint(points[4], points[0].x, points[0].y, points[0].z);
  ExpectPoint(points[3], 0, 2, 1);
}

TEST_F(TranslationTest, LightMaterialsChooseTheLightClassesExceptForGroups) {
  // The record's second line is the id, 9, by which the objects below name the material. It must
  // be in the list before they are translated.
  AddMaterial(" Bulb\n9\nMaterialType: Point_Light\nColor: 1 0.5 0.25\nBrightness: 1\n"
              "Attentuation: kQ3AttenuationTypeNone\n");
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  block->materialId = 9;
  auto light = Translate(block.get());
  ASSERT_TRUE(light);
  EXPECT_NE(dynamic_cast<D4TLightCube*>(light.get()), nullptr);
  EXPECT_EQ(light->GetObjectType(), SInt32(kD4TLightCube));
  EXPECT_TRUE(light->IsLightObject());

  // The same light material on a group leaves it an ordinary group. GroupOf takes its members
  // over, hence the release().
  ObjectPtr group = GroupOf({Block({0, 0, 0}, {1, 1, 1}).release()});
  group->materialId = 9;
  auto translatedGroup = Translate(group.get());
  ASSERT_TRUE(translatedGroup);
  EXPECT_NE(dynamic_cast<D4TGroupObject*>(translatedGroup.get()), nullptr);
  EXPECT_EQ(translatedGroup->GetObjectType(), SInt32(kD4TGroup));
  EXPECT_FALSE(translatedGroup->IsLightObject());
}

TEST_F(TranslationTest, ObjectsWithoutATranslation) {
  // An object with one of these type codes translates to null without an exception when it stands
  // alone. As a member of a group the same object makes the whole translation throw.
  for (SInt16 code : {1, 3, 4, 8, -1, 99}) {
    SCOPED_TRACE(code);
    ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
    block->typeCode = code;
    EXPECT_EQ(Translate(block.get()), nullptr);
    ObjectPtr odd = Block({0, 0, 0}, {1, 1, 1});
    odd->typeCode = code;
    // The other member is an ordinary block, so a single member without a translation is enough to
    // fail the group.
    ObjectPtr group = GroupOf({Block({2, 0, 0}, {3, 1, 1}).release(), odd.release()});
    try {
      Translate(group.get());
      ADD_FAILURE() << "a member without a translation was accepted";
    } catch (const DETException& e) {
      // The exception carries the code, while the place that raised it is read from the global
      // message.
      EXPECT_EQ(e.GetCode(), kDEErrorNilPointer);
      EXPECT_EQ(gErrorMessage.Std(), "D4TGroupObject::D4TGroupObject");
    }
  }
}

TEST_F(TranslationTest, GroupMembersComeInReverseOrder) {
  // The two blocks differ in their place along x, which tells them apart where their type codes
  // are equal.
  ObjectPtr group =
      GroupOf({Block({0, 0, 0}, {1, 1, 1}).release(), LExtrusion().release(), Block({5, 0, 0}, {6, 1, 1}).release()});
  auto translated = Translate(group.get());
  ASSERT_TRUE(translated);
  auto* groupObject = dynamic_cast<D4TGroupObject*>(translated.get());
  ASSERT_NE(groupObject, nullptr);
  std::vector<SInt32> codes;
  for (const auto& member : groupObject->Members()) codes.push_back(member->GetObjectType());
  EXPECT_EQ(codes, (std::vector<SInt32>{kD4TCubeMesh, kD4TExtrusionMesh, kD4TCubeMesh}));
  // In the library's group too: after the group's attribute set, the last native member first.
  TQ3GroupPosition position = nullptr;
  // Asking for the first geometry steps over the attribute set that stands at the head of the
  // group.
  Q3Group_GetFirstPositionOfType(translated->GetObject(), kQ3ShapeTypeGeometry, &position);
  D3Object first;
  Q3Group_GetPositionObject(translated->GetObject(), position, first.Receive());
  EXPECT_FLOAT_EQ(MeshBox(first.Get()).min.x, 5.0f) << "the last native member comes first";
}

TEST_F(TranslationTest, ACollectionIsAnEmptyInlineGroup) {
  // A collection is made without a native object, and its members are handed to it afterwards.
  // Being inline, it does not save and restore the drawing state around them.
  D4TCollectionObject collection;
  EXPECT_EQ(collection.GetObjectType(), SInt32(kD4TCollection));
  TQ3DisplayGroupState state = 0;
  Q3DisplayGroup_GetState(collection.GetObject(), &state);
  EXPECT_TRUE(state & kQ3DisplayGroupStateMaskIsInline);
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  collection.AddMember(Translate(block.get()));
  EXPECT_EQ(collection.Members().size(), 1u);
}

TEST_F(TranslationTest, MaterialsGiveTheirAttributesAndElement) {
  AddMaterial(" Paint\n4\nMaterialType: Properties\nColor: 0.25 0.5 0.75\nOpacity: 0.5\n"
              "SpecularReflectivity: 0.25\nSmoothnessExponent: 3\n");
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  block->materialId = 4;
  auto translated = Translate(block.get());
  TQ3ColorRGB diffuse{}, transparency{};
  float specular = 0;
  // The attributes are asserted before their values are compared, since a missing one would leave
  // the zeros set above.
  ASSERT_TRUE(translated->GetAttribute(kQ3AttributeTypeDiffuseColor, &diffuse));
  // Green is 0.5 in the material's colour; the block's own colour is set first and then replaced.
  EXPECT_FLOAT_EQ(diffuse.g, 0.5f) << "the material colour follows the object colour";
  ASSERT_TRUE(translated->GetAttribute(kQ3AttributeTypeTransparencyColor, &transparency));
  EXPECT_FLOAT_EQ(transparency.r, 0.5f);
  ASSERT_TRUE(translated->GetAttribute(kQ3AttributeTypeSpecularControl, &specular));
  // The specular control comes from SmoothnessExponent, not from SpecularReflectivity, which is
  // 0.25.
  EXPECT_FLOAT_EQ(specular, 3.0f);
  EXPECT_TRUE(translated->HasCustomAttribute(D4AttributeType(kD4Material)));
  EXPECT_TRUE(context_->lastTextureOk);
}

TEST_F(TranslationTest, LoopEntriesNamingNoVertexAreLeftOut) {
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  block->SetArrayPointers();
  // The block's vertices are numbered 0 to 7. Entry 40 is left out, so face 1 keeps three of its
  // four corners and stays a face.
  LoopEntries(block->faces[1])[3] = 40;
  // Face 2 loses two entries, one negative and one just past the last vertex. The two that remain
  // span no face, so five of the six faces are made.
  LoopEntries(block->faces[2])[0] = -2;
  LoopEntries(block->faces[2])[1] = 8;
  auto translated = Translate(block.get());
  ASSERT_TRUE(translated);
  D3Object mesh(translated->GetGeometry());
  const auto contours = FaceContours(mesh.Get());
  ASSERT_EQ(contours.size(), 5u) << "a face left with two vertices has no mesh face";
  EXPECT_EQ(contours[1], (std::vector<TQ3Uns32>{3}));
}

TEST_F(TranslationTest, TheSharedReferenceCountIsTheLibrarys) {
  D3Object set(Q3Set_New());
  EXPECT_EQ(GetSharedObjectRefCount(set.Get()), 1u);
  // Q3Shared_GetReference returns the same object with its count raised by one, and that reference
  // has to be released in its turn.
  D3Object second(Q3Shared_GetReference(set.Get()));
  EXPECT_EQ(GetSharedObjectRefCount(set.Get()), 2u);
}

}  // namespace
}  // namespace translatetest
