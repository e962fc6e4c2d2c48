// Group handles asked for a type, IO proxy choices, counting by type and group editing.
#include <gtest/gtest.h>

#include <vector>

#include "D3HandleClasses.h"
#include "GeometryTestSupport.h"
#include "geometry/D3GroupEditing.h"

using namespace geomtest;

namespace {

using GroupTest = q3test::Library;


// Switched on, at full brightness and white, though the tests here look only at its type.
TQ3Object NewLight() {
  TQ3LightData data{kQ3True, 1, {1, 1, 1}};
  return Q3AmbientLight_New(&data);
}


TQ3Object NewShift() {
  const TQ3Vector3D shift{1, 2, 3};
  return Q3TranslateTransform_New(&shift);
}

// Both groups are made afresh for each type, so no answer can depend on an earlier question.
TEST_F(GroupTest, EmptyGroupsAndGroupsOfLightsAnswerFalseUnchanged) {
  for (TQ3ObjectType type : {kQ3GeometryTypeMesh, kQ3GeometryTypePolyhedron, kQ3GeometryTypeTriMesh, kQ3ShapeTypeLight}) {
    D3Group empty(Q3Group_New());
    EXPECT_FALSE(empty.IsType(type));
    D3IOProxyDisplayGroup proxy(Q3IOProxyDisplayGroup_New());
    // The cast makes the lookup of IsType start in D3Group rather than in the proxy's own class.
    EXPECT_FALSE(static_cast<D3Group&>(proxy).IsType(type));
  }
  D3Group lights(Q3Group_New());
  AddMember(lights.Get(), NewLight());
  AddMember(lights.Get(), NewLight());
  EXPECT_FALSE(lights.IsType(kQ3GeometryTypeTriMesh));
  // The refused question must leave both lights in the group, neither dropped nor replaced.
  EXPECT_EQ(MemberTypes(lights.Get()), (std::vector<TQ3ObjectType>{kQ3LightTypeAmbient, kQ3LightTypeAmbient}));
  // Asked for what its members are, it answers true.
  EXPECT_TRUE(lights.IsType(kQ3ShapeTypeLight));
}

TEST_F(GroupTest, IOProxyMovesAnExactMatchToTheFrontWithoutConverting) {
  D3Object proxy(Q3IOProxyDisplayGroup_New());
  // The checks below are about proxies, so the test stops here if the handle was put in another
  // class.
  ASSERT_EQ(proxy.HandleClass(), D3HandleClass::IOProxyDisplayGroup);
  // The polyhedron goes in first so that the mesh has to move from index 1 to index 0. The
  // polyhedron must then still be a polyhedron, which shows that nothing was converted.
  AddMember(proxy.Get(), NewSquarePolyhedron());
  AddMember(proxy.Get(), NewMesh(SquareMesh()));
  EXPECT_TRUE(D3HandleIsType(proxy, kQ3GeometryTypeMesh));
  EXPECT_EQ(MemberTypes(proxy.Get()), (std::vector<TQ3ObjectType>{kQ3GeometryTypeMesh, kQ3GeometryTypePolyhedron}));
  // A type no member has nor can become leaves it as it was.
  EXPECT_FALSE(D3HandleIsType(proxy, kQ3ShapeTypeLight));
  EXPECT_EQ(MemberTypes(proxy.Get()), (std::vector<TQ3ObjectType>{kQ3GeometryTypeMesh, kQ3GeometryTypePolyhedron}));
}

// The outer group holds a mesh, a polyhedron, a light and an inner group with another mesh and
// light. That makes six objects below the outer group, and the counts 2 + 1 + 1 + 2 add up to
// them: the group passed in is not counted itself.
TEST_F(GroupTest, CountsTakeTheFirstMatchingRowAndDescendIntoGroups) {
  Obj group(Q3Group_New());
  AddMember(group, NewMesh(SquareMesh()));
  AddMember(group, NewSquarePolyhedron());
  Obj inner(Q3Group_New());
  AddMember(inner, NewMesh(SquareMesh()));
  AddMember(inner, NewLight());
  // Added directly and not through AddMember, because inner still owns its reference and releases
  // it at the end of the test.
  ASSERT_NE(Q3Group_AddObject(group, inner), nullptr);
  AddMember(group, NewLight());
  // Row order decides the result. A mesh is also a geometry, so its row must stand before the
  // geometry row to get any count, and the type-0 row takes whatever reaches it, leaving nothing
  // for the lights row.
  D3TypeCount table[] = {{0, kQ3GeometryTypeMesh, "meshes", "mesh"},
                         {0, kQ3ShapeTypeGeometry, "geometries", "geometry"},
                         {0, kQ3ShapeTypeGroup, "groups", "group"},
                         {0, 0, "others", "other"},
                         {0, kQ3ShapeTypeLight, "lights", "light"}};
  CountObjectsByType(group, 5, table);
  EXPECT_EQ(table[0].count, 2u);  // meshes, the nested one included
  EXPECT_EQ(table[1].count, 1u);  // the polyhedron
  EXPECT_EQ(table[2].count, 1u);  // the nested group itself
  EXPECT_EQ(table[3].count, 2u);  // the lights meet the type-0 row first
  EXPECT_EQ(table[4].count, 0u);
  // Without a type-0 row within the rows given, unmatched members go uncounted.
  D3TypeCount two[] = {{0, kQ3ShapeTypeGeometry, "geometries", "geometry"}, {0, kQ3GeometryTypeMesh, "meshes", "mesh"}};
  // With the geometry row first, it takes both meshes and the polyhedron, which gives 3, and the
  // mesh row stays at 0. The inner group and the two lights match neither row.
  CountObjectsByType(group, 2, two);
  EXPECT_EQ(two[0].count, 3u);
  EXPECT_EQ(two[1].count, 0u);
}

// Nesting is measured without recursion, and a group that several others share once: a chain
// far deeper than a scene keeps groups, and 60 levels that each hold the next twice (2^60 ways
// down), are measured at once.
TEST_F(GroupTest, NestingCountsTheLevelsOfGroupsHoweverDeepOrShared) {
  EXPECT_EQ(D3GroupNesting(nullptr), 0u);
  Obj mesh(NewMesh(SquareMesh()));
  // An object that is not a group counts as no level, like null, while a group counts as one even
  // when empty.
  EXPECT_EQ(D3GroupNesting(mesh), 0u);
  Obj flat(Q3Group_New());
  EXPECT_EQ(D3GroupNesting(flat), 1u);
  Q3Group_AddObject(flat, mesh);
  Obj outer(Q3DisplayGroup_New());
  Obj light(Q3LightGroup_New());
  Q3Group_AddObject(outer, flat);
  Q3Group_AddObject(outer, light);
  Q3Group_AddObject(outer, mesh);
  // flat and light lie side by side on the second level, so they add one level together, and the
  // mesh adds none.
  EXPECT_EQ(D3GroupNesting(outer), 2u);

  // Going 100 past the library's limit shows that the measured value is not capped there. The
  // chain starts as one group and the loop adds deep - 1 wrappers, which makes deep levels.
  const TQ3Uns32 deep = kQ3GroupMaximumNesting + 100;
  Obj chain(Q3Group_New());
  for (TQ3Uns32 level = 1; level < deep; ++level) {
    Obj wrapper(Q3Group_New());
    Q3Group_AddObject(wrapper, chain);
    // The wrapper already holds the old chain as its member, so the handle can move on to the new
    // outermost group.
    chain = std::move(wrapper);
  }
  EXPECT_EQ(D3GroupNesting(chain), deep);

  Obj shared(Q3Group_New());
  Q3Group_AddObject(shared, mesh);
  // One group and 59 wrappers give 60 levels but only 60 distinct groups. A walk that followed
  // each membership separately would not finish in reasonable time.
  for (int level = 1; level < 60; ++level) {
    Obj twice(Q3Group_New());
    Q3Group_AddObject(twice, shared);
    Q3Group_AddObject(twice, shared);
    shared = std::move(twice);
  }
  EXPECT_EQ(D3GroupNesting(shared), 60u);
  // The whole text is compared, so a change to the limit or the wording has to be made here too.
  EXPECT_STREQ(D3GroupNestingRefusal(), "groups are nested more than 1024 levels deep");
}

// The group starts with a Lambert shader behind its mesh. Setting Phong must remove that one and
// put the new shader at index 3, after the translation, the style and the attribute set but ahead
// of the geometry it is to affect.
TEST_F(GroupTest, ShadersGoAfterLeadingTransformsStylesAndAttributeSets) {
  const TQ3Vector3D shift{1, 2, 3};
  Obj group(Q3Group_New());
  AddMember(group, Q3TranslateTransform_New(&shift));
  AddMember(group, Q3FillStyle_New(kQ3FillStyleEdges));
  AddMember(group, Q3AttributeSet_New());
  AddMember(group, NewMesh(SquareMesh()));
  AddMember(group, Q3LambertIllumination_New());
  Obj phong(Q3PhongIllumination_New());
  SetShader(group, phong);
  EXPECT_EQ(MemberTypes(group), (std::vector<TQ3ObjectType>{kQ3TransformTypeTranslate, kQ3StyleTypeFill,
                                                            kQ3SetTypeAttribute, kQ3IlluminationTypePhong,
                                                            kQ3GeometryTypeMesh}));
  // With nothing but transforms in the group, the leading run reaches the end and the shader
  // becomes the last member.
  Obj transforms(Q3Group_New());
  AddMember(transforms, Q3TranslateTransform_New(&shift));
  AddMember(transforms, Q3TranslateTransform_New(&shift));
  SetShader(transforms, phong);
  EXPECT_EQ(MemberTypes(transforms), (std::vector<TQ3ObjectType>{kQ3TransformTypeTranslate, kQ3TransformTypeTranslate,
                                                                 kQ3IlluminationTypePhong}));
}

TEST_F(GroupTest, StylesAreReplacedAfterTheTransformsAndFoundAmongTheLeadingStyles) {
  const TQ3Vector3D shift{1, 2, 3};
  Obj group(Q3Group_New());
  AddMember(group, Q3TranslateTransform_New(&shift));
  AddMember(group, Q3BackfacingStyle_New(kQ3BackfacingStyleBoth));
  AddMember(group, NewMesh(SquareMesh()));
  AddMember(group, Q3FillStyle_New(kQ3FillStylePoints));  // after the geometry: not the group's style
  // The fill style behind the mesh is not found, whereas the backfacing style is, although a
  // transform stands before it.
  EXPECT_FALSE(GetStyleOfType(group, kQ3StyleTypeFill));
  EXPECT_FALSE(GetStyleOfType(group, kQ3StyleTypeInterpolation));
  EXPECT_TRUE(GetStyleOfType(group, kQ3StyleTypeBackfacing));
  Obj fill(Q3FillStyle_New(kQ3FillStyleEdges));
  // The new fill style goes to index 1, straight after the transform and before the backfacing
  // style. The old one behind the mesh is gone as well, so replacing reaches further than
  // GetStyleOfType looks.
  SetStyle(group, fill);
  EXPECT_EQ(MemberTypes(group), (std::vector<TQ3ObjectType>{kQ3TransformTypeTranslate, kQ3StyleTypeFill,
                                                            kQ3StyleTypeBackfacing, kQ3GeometryTypeMesh}));
  // Comparing pointers proves that the group holds this very style and not an equal copy.
  EXPECT_EQ(GetStyleOfType(group, kQ3StyleTypeFill).Get(), fill.get());
  RemoveStylesOfType(group, kQ3StyleTypeFill);
  EXPECT_FALSE(GetStyleOfType(group, kQ3StyleTypeFill));
  // In an ordered group the group places the style itself and any member of the type is found.
  Obj ordered(Q3OrderedDisplayGroup_New());
  AddMember(ordered, NewMesh(SquareMesh()));
  SetStyle(ordered, fill);
  EXPECT_EQ(GetStyleOfType(ordered, kQ3StyleTypeFill).Get(), fill.get());
  EXPECT_FALSE(GetStyleOfType(ordered, kQ3StyleTypeBackfacing));
}

// The wrapper at index 1 holds nothing but the mesh, so the mesh takes over index 1, between the
// translation and the polyhedron.
TEST_F(GroupTest, SimplifyPutsTheOnlyMemberInItsWrappersPlaceAndClearsFaceSets) {
  Obj group(Q3DisplayGroup_New());
  AddMember(group, NewShift());
  Obj wrapper(Q3DisplayGroup_New());
  MeshSpec spec = SquareMesh();
  spec.faceSets = true;
  Obj mesh(NewMesh(spec));
  ASSERT_NE(Q3Group_AddObject(wrapper, mesh), nullptr);
  ASSERT_NE(Q3Group_AddObject(group, wrapper), nullptr);
  AddMember(group, NewSquarePolyhedron());
  SimplifyGroup(group);
  EXPECT_EQ(MemberTypes(group),
            (std::vector<TQ3ObjectType>{kQ3TransformTypeTranslate, kQ3GeometryTypeMesh, kQ3GeometryTypePolyhedron}));
  // The mesh must be moved and not copied, which also lets the loop below examine it through the
  // test's own handle.
  EXPECT_EQ(q3test::MemberAt(group, 1).get(), mesh.get());
  TQ3MeshIterator it;
  for (TQ3MeshFace face = Q3Mesh_FirstMeshFace(mesh, &it); face; face = Q3Mesh_NextMeshFace(&it)) {
    Obj set;
    // The square's single face was built with a set of red 0.0625, so a null here means that
    // simplifying took it away.
    Q3Mesh_GetFaceAttributeSet(mesh, face, set.out());
    EXPECT_EQ(set.get(), nullptr);
  }
}

// The set leaves the group and becomes the mesh's own attribute set, as the same object. The outer
// ordered group stays, now with one member.
TEST_F(GroupTest, SimplifyGivesAnOrderedPairsAttributeSetToItsMesh) {
  Obj ordered(Q3OrderedDisplayGroup_New());
  Obj set(Q3AttributeSet_New());
  ASSERT_NE(Q3Group_AddObject(ordered, set), nullptr);
  Obj mesh(NewMesh(SquareMesh()));
  ASSERT_NE(Q3Group_AddObject(ordered, mesh), nullptr);
  SimplifyGroup(ordered);
  EXPECT_EQ(MemberTypes(ordered), (std::vector<TQ3ObjectType>{kQ3GeometryTypeMesh}));
  Obj own;
  Q3Geometry_GetAttributeSet(mesh, own.out());
  EXPECT_EQ(own.get(), set.get());
}

TEST_F(GroupTest, SharedReferencesCountTheirReferences) {
  Obj set(Q3AttributeSet_New());
  // Counts are compared with this starting value, so the test does not depend on how many
  // references a new set has.
  const TQ3Uns32 base = Q3Shared_GetReferenceCount(set);
  {
    // a takes over the reference made here without adding another, and copying it to b adds one,
    // which gives base + 2.
    D3SharedRef a(Q3Shared_GetReference(set));
    D3SharedRef b(a);
    EXPECT_EQ(Q3Shared_GetReferenceCount(set), base + 2);
    D3SharedRef& same = b;
    // Self-assignment must leave the count alone, so b has to hold its reference throughout.
    b = same;
    // Assigning the empty reference lets go of the one a held, leaving only b's.
    a = gNoSharedRef;
    EXPECT_EQ(Q3Shared_GetReferenceCount(set), base + 1);
    // Release empties b at once, so the count is back at base before the scope ends.
    b.Release();
    EXPECT_FALSE(b);
    EXPECT_EQ(Q3Shared_GetReferenceCount(set), base);
  }
  // The shared empty value must still be empty after serving as the source of an assignment.
  EXPECT_FALSE(gNoSharedRef);
}

}  // namespace
