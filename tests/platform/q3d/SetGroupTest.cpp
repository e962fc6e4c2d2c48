// Sets, attribute sets, shapes' sets, C strings and groups.
#include <cstring>

#include "Q3TestSupport.h"
#include "TestClasses.h"

using namespace q3test;

class Sets : public Library {};

// Each value is added from a table, then read back by walking the set, so the table's order is
// also the order the walk must give.
TEST_F(Sets, EveryBuiltInAttributeKeepsItsValue) {
  struct Case {
    TQ3AttributeType type;
    TQ3Uns32 size;
    float value[6];
  };
  // Sizes are in bytes: two floats for a UV, three for a colour or normal, six for the tangent's
  // two vectors. Floats not listed are zero and lie beyond the size compared.
  const Case cases[] = {
      {kQ3AttributeTypeSurfaceUV, 8, {0.25f, 0.75f}},
      {kQ3AttributeTypeShadingUV, 8, {1, 2}},
      {kQ3AttributeTypeNormal, 12, {0, 0, 1}},
      {kQ3AttributeTypeAmbientCoefficient, 4, {0.5f}},
      {kQ3AttributeTypeDiffuseColor, 12, {1, 0.5f, 0}},
      {kQ3AttributeTypeSpecularColor, 12, {0.2f, 0.2f, 0.2f}},
      {kQ3AttributeTypeSpecularControl, 4, {8}},
      {kQ3AttributeTypeTransparencyColor, 12, {0.5f, 0.5f, 0.5f}},
      {kQ3AttributeTypeSurfaceTangent, 24, {1, 0, 0, 0, 1, 0}},
      {kQ3AttributeTypeEmissiveColor, 12, {0, 0, 1}},
  };
  Obj set(Q3AttributeSet_New());
  for (const Case& c : cases) {
    TQ3Uns32 size = 0;
    ASSERT_EQ(Q3XElementType_GetElementSize(c.type, &size), kQ3Success);
    EXPECT_EQ(size, c.size) << c.type;
    ASSERT_EQ(Q3AttributeSet_Add(set, c.type, c.value), kQ3Success) << c.type;
  }
  // None asks for the first type. Each call then replaces type with the one after it, and None
  // comes back at the end.
  TQ3AttributeType type = kQ3AttributeTypeNone;
  size_t i = 0;
  while (Q3AttributeSet_GetNextAttributeType(set, &type) == kQ3Success && type != kQ3AttributeTypeNone) {
    // Stops the test before it reads past the table if the set reports more types than were added.
    ASSERT_LT(i, std::size(cases));
    EXPECT_EQ(type, cases[i].type);  // in the order they were added
    float got[6] = {};
    ASSERT_EQ(Q3AttributeSet_Get(set, type, got), kQ3Success);
    EXPECT_EQ(std::memcmp(got, cases[i].value, cases[i].size), 0) << type;
    ++i;
  }
  // Catches a walk that ends too early, which the checks inside the loop cannot see.
  EXPECT_EQ(i, std::size(cases));

  EXPECT_EQ(Q3AttributeSet_Clear(set, kQ3AttributeTypeNormal), kQ3Success);
  EXPECT_EQ(Q3AttributeSet_Contains(set, kQ3AttributeTypeNormal), kQ3False);
  float none[3];
  EXPECT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeNormal, none), kQ3Failure);  // absent: a failure, no error
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNone);
  EXPECT_EQ(Q3AttributeSet_Empty(set), kQ3Success);
  EXPECT_EQ(Q3AttributeSet_Contains(set, kQ3AttributeTypeDiffuseColor), kQ3False);
}

TEST_F(Sets, SurfaceShaderAttributeHoldsAReference) {
  Obj shader(Q3TextureShader_New(nullptr));
  Obj set(Q3AttributeSet_New());
  // The attribute's value is the object pointer itself, so Add takes the address of a variable
  // that holds it; Get fills such a variable in the same way.
  TQ3Object s = shader.get();
  ASSERT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &s), kQ3Success);
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 2u);
  TQ3Object got = nullptr;
  ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeSurfaceShader, &got), kQ3Success);
  EXPECT_EQ(got, shader.get());
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 3u);  // the caller's own reference
  Q3Object_Dispose(got);
  Obj copy(Q3Object_Duplicate(set));
  // Disposing of got brought the count back to 2. The duplicate set then took a reference to the
  // same shader instead of copying it, which makes 3 again.
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 3u);
  copy.reset();
  set.reset();
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 1u);
}

TEST_F(Sets, InheritTakesTheChildOverTheParent) {
  // Types() is used only between registering and unregistering, and the sets are released before
  // the classes go.
  RegisterTestClasses();
  Obj parent(Q3AttributeSet_New()), child(Q3AttributeSet_New()), result(Q3AttributeSet_New());
  TQ3ColorRGB red{1, 0, 0}, blue{0, 0, 1};
  float shine = 20;
  Q3AttributeSet_Add(parent, kQ3AttributeTypeDiffuseColor, &red);
  Q3AttributeSet_Add(parent, kQ3AttributeTypeSpecularControl, &shine);
  TQ3Int32 n = 4;
  Q3Set_Add(parent, Types().number, &n);  // a registered class without an inherit method stays behind
  Q3AttributeSet_Add(child, kQ3AttributeTypeDiffuseColor, &blue);
  ASSERT_EQ(Q3AttributeSet_Inherit(parent, child, result), kQ3Success);
  TQ3ColorRGB c{};
  Q3AttributeSet_Get(result, kQ3AttributeTypeDiffuseColor, &c);
  // Blue is 1 only if the child's colour won; the parent's red would leave 0 here.
  EXPECT_EQ(c.b, 1);
  float got = 0;
  Q3AttributeSet_Get(result, kQ3AttributeTypeSpecularControl, &got);
  EXPECT_EQ(got, 20);
  EXPECT_EQ(Q3AttributeSet_Contains(result, Types().number), kQ3False);
  // The result may be one of the two.
  ASSERT_EQ(Q3AttributeSet_Inherit(parent, child, child), kQ3Success);
  // The child had no specular control of its own, so finding one shows that the parent's value
  // reached it in place.
  EXPECT_EQ(Q3AttributeSet_Contains(child, kQ3AttributeTypeSpecularControl), kQ3True);
  parent.reset();
  child.reset();
  result.reset();
  UnregisterTestClasses();
}

// Small values are kept in the set's own list and move when it grows or loses an element; larger
// ones (the tangent) and values owning storage or references must come through the same.
TEST_F(Sets, ValuesKeepWhileTheSetGrowsAndLosesElements) {
  RegisterTestClasses();
  Obj caption(Q3CString_New("east"));
  Obj set(Q3Set_New());
  const TQ3Int32 number = 7;
  const TQ3Tangent2D tangent{{1, 2, 3}, {4, 5, 6}};
  const TQ3Vector3D vector{0, 0, 1};
  TQ3Object c = caption.get();
  std::vector<TQ3Uns8> flags{1, 1, 0};
  // The element's value is a pointer to the vector, so Add and Get are handed the address of that
  // pointer, not of the vector.
  FlagArray in = &flags;
  ASSERT_EQ(Q3Set_Add(set, Types().number, &number), kQ3Success);
  ASSERT_EQ(Q3Set_Add(set, kQ3AttributeTypeSurfaceTangent, &tangent), kQ3Success);
  ASSERT_EQ(Q3Set_Add(set, Types().vector, &vector), kQ3Success);
  ASSERT_EQ(Q3Set_Add(set, Types().caption, &c), kQ3Success);
  ASSERT_EQ(Q3Set_Add(set, Types().flags, &in), kQ3Success);
  // This element carries no data; being in the set is all it says, so there is no value to pass.
  ASSERT_EQ(Q3Set_Add(set, Types().presence, nullptr), kQ3Success);
  // The vector goes from the middle: the number and the tangent stand before it, while the
  // caption, flags and presence after it must survive its removal.
  ASSERT_EQ(Q3Set_Clear(set, Types().vector), kQ3Success);
  // Copied only after the removal, so that the loop below can hold the set and its duplicate to
  // the same expectations.
  Obj copy(Q3Object_Duplicate(set));

  for (TQ3Object s : {set.get(), copy.get()}) {
    std::vector<TQ3ElementType> order;
    // None is zero, so the condition on type ends the walk once the last element has been passed.
    for (TQ3ElementType type = kQ3ElementTypeNone; Q3Set_GetNextElementType(s, &type) == kQ3Success && type;)
      order.push_back(type);
    EXPECT_EQ(order, (std::vector<TQ3ElementType>{Types().number, kQ3AttributeTypeSurfaceTangent, Types().caption,
                                                  Types().flags, Types().presence}));
    TQ3Int32 n = 0;
    ASSERT_EQ(Q3Set_Get(s, Types().number, &n), kQ3Success);
    EXPECT_EQ(n, 7);
    TQ3Tangent2D t{};
    ASSERT_EQ(Q3Set_Get(s, kQ3AttributeTypeSurfaceTangent, &t), kQ3Success);
    EXPECT_EQ(std::memcmp(&t, &tangent, sizeof t), 0);
    std::vector<TQ3Uns8> got;
    FlagArray out = &got;
    ASSERT_EQ(Q3Set_Get(s, Types().flags, &out), kQ3Success);
    EXPECT_EQ(got, flags);
    // The caption comes back with a reference of the caller's own and the string as a separate
    // buffer, so each is released in its own way below.
    TQ3Object text = nullptr;
    ASSERT_EQ(Q3Set_Get(s, Types().caption, &text), kQ3Success);
    char* string = nullptr;
    ASSERT_EQ(Q3CString_GetString(text, &string), kQ3Success);
    EXPECT_STREQ(string, "east");
    Q3CString_EmptyData(&string);
    Q3Object_Dispose(text);
  }
  set.reset();
  copy.reset();
  // The set and its duplicate each held the caption; with both gone only the test's reference is
  // left.
  EXPECT_EQ(Q3Shared_GetReferenceCount(caption), 1u);
  caption.reset();
  UnregisterTestClasses();
}

TEST_F(Sets, ShapeSetsAndStrings) {
  RegisterTestClasses();
  Obj mesh(Q3Mesh_New());
  EXPECT_EQ(Q3Shape_ContainsElement(mesh, Types().presence), kQ3False);
  TQ3SetObject set = nullptr;
  ASSERT_EQ(Q3Shape_GetSet(mesh, &set), kQ3Success);
  EXPECT_EQ(set, nullptr);  // asking makes no set
  // The first element added makes the set that the mesh lacked until now.
  ASSERT_EQ(Q3Shape_AddElement(mesh, Types().presence, nullptr), kQ3Success);
  EXPECT_EQ(Q3Shape_ContainsElement(mesh, Types().presence), kQ3True);
  ASSERT_EQ(Q3Shape_GetSet(mesh, &set), kQ3Success);
  EXPECT_EQ(Q3Set_Contains(set, Types().presence), kQ3True);
  Obj other(Q3Mesh_New());
  // The second mesh takes its own hold on the set, so the reference from GetSet can be disposed of
  // and both meshes still have it.
  ASSERT_EQ(Q3Shape_SetSet(other, set), kQ3Success);  // one set, shared
  Q3Object_Dispose(set);
  EXPECT_EQ(Q3Shape_ContainsElement(other, Types().presence), kQ3True);

  Obj text(Q3CString_New("Caf\x8E"));  // Mac Roman bytes are kept as they are
  char* s = nullptr;
  ASSERT_EQ(Q3CString_GetString(text, &s), kQ3Success);
  EXPECT_STREQ(s, "Caf\x8E");
  Q3CString_EmptyData(&s);
  // EmptyData also clears the caller's pointer, so no stale address is left in s.
  EXPECT_EQ(s, nullptr);
  Q3CString_SetString(text, "longer text");
  TQ3Uns32 length = 0;
  Q3CString_GetLength(text, &length);
  // The length counts the characters of the new string without the terminating zero.
  EXPECT_EQ(length, 11u);
  // The meshes hold an element of a registered class, so they are released before the classes are
  // unregistered.
  mesh.reset();
  other.reset();
  UnregisterTestClasses();
}

class Groups : public Library {};

TEST_F(Groups, EachKindTakesItsOwnMembers) {
  TQ3LightData ld{kQ3True, 1, {1, 1, 1}};
  TQ3ViewPlaneCameraData cd{};
  Obj light(Q3AmbientLight_New(&ld)), camera(Q3ViewPlaneCamera_New(&cd)), mesh(Q3Mesh_New()),
      set(Q3Set_New()), attributes(Q3AttributeSet_New()), hints(Q3ViewHints_New(nullptr));
  // member is a bare pointer that owns nothing; the Obj variables above keep the objects alive
  // while the table is used.
  struct Case {
    TQ3GroupObject (*make)();
    TQ3Object member;
    bool accepted;
  };
  // A display group takes an attribute set but not a plain set, so being a set is not enough. The
  // ordered kind refuses a camera, which a plain group takes.
  const Case cases[] = {
      {Q3Group_New, mesh, true},         {Q3Group_New, hints, true},
      {Q3Group_New, camera, true},       {Q3DisplayGroup_New, mesh, true},
      {Q3DisplayGroup_New, attributes, true}, {Q3DisplayGroup_New, set, false},
      {Q3DisplayGroup_New, light, false},  {Q3DisplayGroup_New, hints, false},
      {Q3LightGroup_New, light, true},   {Q3LightGroup_New, mesh, false},
      {Q3IOProxyDisplayGroup_New, mesh, true}, {Q3OrderedDisplayGroup_New, camera, false},
  };
  for (const Case& c : cases) {
    // A fresh group for each case, so its count can only be 1 after an accepted member and 0 after
    // a refused one.
    Obj group(c.make());
    TQ3GroupPosition pos = Q3Group_AddObject(group, c.member);
    EXPECT_EQ(pos != nullptr, c.accepted) << Q3Object_GetLeafType(group) << " " << Q3Object_GetLeafType(c.member);
    EXPECT_EQ(CountOf(group), c.accepted ? 1u : 0u);
    if (!c.accepted) {
      EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidObjectForGroup);
    }
  }
  // Each group went at the end of its turn and gave back its hold on the mesh.
  EXPECT_EQ(Q3Shared_GetReferenceCount(mesh), 1u);
}

TEST_F(Groups, OrderedDisplayGroupSortsByKind) {
  TQ3Vector3D v{1, 2, 3};
  TQ3PointData pd{{0, 0, 0}, nullptr};
  Obj group(Q3OrderedDisplayGroup_New());
  Obj inner(Q3DisplayGroup_New()), point(Q3Point_New(&pd)), shader(Q3PhongIllumination_New()),
      attributes(Q3AttributeSet_New()), style(Q3FillStyle_New(kQ3FillStyleEdges)),
      transform(Q3TranslateTransform_New(&v)), point2(Q3Point_New(&pd));
  for (TQ3Object o : {inner.get(), point.get(), shader.get(), attributes.get(), style.get(), transform.get(),
                      point2.get()})
    ASSERT_NE(Q3Group_AddObject(group, o), nullptr);
  // Kinds come in a fixed order and members of one kind in the order they were added: point stays
  // before point2, while inner, added first, goes last.
  const TQ3Object expected[] = {transform, style, attributes, shader, point, point2, inner};
  for (TQ3Uns32 i = 0; i < 7; ++i) EXPECT_EQ(MemberAt(group, i).get(), expected[i]) << i;

  // A place given that breaks the order is not kept.
  TQ3GroupPosition first = nullptr;
  Q3Group_GetFirstPosition(group, &first);
  Obj point3(Q3Point_New(&pd));
  ASSERT_NE(Q3Group_AddObjectBefore(group, first, point3), nullptr);
  // The place asked for was before the transform, at 0. The new point goes to the end of the
  // points instead, after those at 4 and 5 and before the inner group, now at 7.
  EXPECT_EQ(MemberAt(group, 6).get(), point3.get());
}

TEST_F(Groups, PositionsWalkInsertAndRemove) {
  TQ3PointData pd{{0, 0, 0}, nullptr};
  Obj a(Q3Point_New(&pd)), b(Q3Point_New(&pd)), c(Q3Point_New(&pd)), mesh(Q3Mesh_New());
  Obj group(Q3DisplayGroup_New());
  // pa and pc stay valid while other members are put in around them; the checks below depend on
  // it.
  TQ3GroupPosition pa = Q3Group_AddObject(group, a);
  TQ3GroupPosition pc = Q3Group_AddObject(group, c);
  ASSERT_NE(Q3Group_AddObjectAfter(group, pa, b), nullptr);
  ASSERT_NE(Q3Group_AddObjectBefore(group, pa, mesh), nullptr);
  // mesh a b c
  EXPECT_EQ(MemberAt(group, 0).get(), mesh.get());
  EXPECT_EQ(MemberAt(group, 2).get(), b.get());
  // Stepping back from c must give b, though b was added after c.
  TQ3GroupPosition pos = pc;
  ASSERT_EQ(Q3Group_GetPreviousPosition(group, &pos), kQ3Success);
  Obj atPos;
  Q3Group_GetPositionObject(group, pos, atPos.out());
  EXPECT_EQ(atPos.get(), b.get());

  // The mesh at the front is passed over, so the first point is a.
  ASSERT_EQ(Q3Group_GetFirstPositionOfType(group, kQ3GeometryTypePoint, &pos), kQ3Success);
  EXPECT_EQ(pos, pa);
  ASSERT_EQ(Q3Group_GetNextPositionOfType(group, kQ3GeometryTypePoint, &pos), kQ3Success);
  // The search runs from the end, past all three points, to the mesh at the front.
  ASSERT_EQ(Q3Group_GetLastPositionOfType(group, kQ3GeometryTypeMesh, &pos), kQ3Success);
  Q3Group_GetPositionObject(group, pos, atPos.out());
  EXPECT_EQ(atPos.get(), mesh.get());
  TQ3Uns32 n = 0;
  Q3Group_CountObjectsOfType(group, kQ3GeometryTypePoint, &n);
  EXPECT_EQ(n, 3u);

  // The removed member comes back with the group's reference.
  TQ3Object removed = Q3Group_RemovePosition(group, pa);
  EXPECT_EQ(removed, a.get());
  // One reference is the test's own, the other was the group's and now belongs to removed.
  EXPECT_EQ(Q3Shared_GetReferenceCount(a), 2u);
  Q3Object_Dispose(removed);
  // A stale position is refused.
  EXPECT_EQ(Q3Group_RemovePosition(group, pa), nullptr);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidPositionForGroup);
  EXPECT_EQ(Q3Group_GetNextPosition(group, &pa), kQ3Failure);
  // Nor can an object be put back at it.
  EXPECT_EQ(Q3Group_SetPositionObject(group, pa, a), kQ3Failure);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidPositionForGroup);

  // Replacing the object keeps the position: pc now holds a, and the group has let go of c.
  ASSERT_EQ(Q3Group_SetPositionObject(group, pc, a), kQ3Success);
  EXPECT_EQ(Q3Shared_GetReferenceCount(c), 1u);
  ASSERT_EQ(Q3Group_GetFirstObjectPosition(group, a, &pos), kQ3Success);
  EXPECT_EQ(pos, pc);
  // The group is now mesh, b, a; taking out the points leaves only the mesh.
  ASSERT_EQ(Q3Group_EmptyObjectsOfType(group, kQ3GeometryTypePoint), kQ3Success);
  EXPECT_EQ(CountOf(group), 1u);
  ASSERT_EQ(Q3Group_EmptyObjects(group), kQ3Success);
  EXPECT_EQ(CountOf(group), 0u);
  Q3Group_GetFirstPosition(group, &pos);
  // pos still held pc before the call, so null shows that an empty group writes its answer.
  EXPECT_EQ(pos, nullptr);
}

TEST_F(Groups, NoGroupContainsItself) {
  Obj outer(Q3DisplayGroup_New()), inner(Q3DisplayGroup_New()), innermost(Q3Group_New());
  ASSERT_NE(Q3Group_AddObject(outer, inner), nullptr);
  ASSERT_NE(Q3Group_AddObject(inner, innermost), nullptr);
  // The shortest cycle, a group put straight into itself.
  EXPECT_EQ(Q3Group_AddObject(outer, outer), nullptr);
  // The longer cycle: outer already reaches innermost through inner, so this would close a ring of
  // three groups.
  EXPECT_EQ(Q3Group_AddObject(innermost, outer), nullptr);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidObjectForGroup);
  // The same member twice is fine.
  EXPECT_NE(Q3Group_AddObject(outer, innermost), nullptr);
  EXPECT_NE(Q3Group_AddObject(outer, innermost), nullptr);
}

TEST_F(Groups, NoGroupContainsItselfBehindManyMembers) {
  // The walk meets more objects than it keeps on its stack, some of them twice, before the path
  // back to the group.
  Obj wide(Q3Group_New()), path(Q3Group_New()), repeated(Q3Group_New()), deep(Q3Group_New());
  ASSERT_NE(Q3Group_AddObject(wide, path), nullptr);
  // With path, wide ends up with 81 members, 40 of them the same group. The references in wide
  // keep each member alive after its Obj goes.
  for (int i = 0; i < 40; ++i) {
    Obj member(Q3Group_New());
    ASSERT_NE(Q3Group_AddObject(wide, member), nullptr);
    ASSERT_NE(Q3Group_AddObject(wide, repeated), nullptr);
  }
  // Only now does wide reach deep, through its first member; adding wide to deep would close the
  // ring.
  ASSERT_NE(Q3Group_AddObject(path, deep), nullptr);
  EXPECT_EQ(Q3Group_AddObject(deep, wide), nullptr);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidObjectForGroup);
  Obj apart(Q3Group_New());
  // Size and repeats are no reason to refuse: wide is accepted where no ring arises.
  EXPECT_NE(Q3Group_AddObject(apart, wide), nullptr);
}

TEST_F(Groups, DisplayState) {
  Obj group(Q3OrderedDisplayGroup_New());
  TQ3DisplayGroupState state = 0;
  ASSERT_EQ(Q3DisplayGroup_GetState(group, &state), kQ3Success);
  // A new group is drawn and not inline, so a caller who sets no state gets a group that shows and
  // keeps its state to itself.
  EXPECT_TRUE(state & kQ3DisplayGroupStateMaskIsDrawn);
  EXPECT_FALSE(state & kQ3DisplayGroupStateMaskIsInline);
  // The state is replaced as a whole, so the new bit is added to the bits just read to keep the
  // others.
  ASSERT_EQ(Q3DisplayGroup_SetState(group, state | kQ3DisplayGroupStateMaskIsInline), kQ3Success);
  Q3DisplayGroup_GetState(group, &state);
  EXPECT_TRUE(state & kQ3DisplayGroupStateMaskIsInline);
  Obj plain(Q3Group_New());
  // A plain group has no display state, so the call fails.
  EXPECT_EQ(Q3DisplayGroup_GetState(plain, &state), kQ3Failure);
}

TEST_F(Groups, DuplicatingKeepsSharedMembersShared) {
  // Every level holds the level below twice: 40 levels stand for 2^40 paths to the point.
  TQ3PointData pd{{0, 0, 0}, nullptr};
  Obj level(Q3Point_New(&pd));
  for (int i = 0; i < 40; ++i) {
    Obj group(Q3DisplayGroup_New());
    ASSERT_NE(Q3Group_AddObject(group, level), nullptr);
    ASSERT_NE(Q3Group_AddObject(group, level), nullptr);
    // The new group becomes the level for the next turn; the old one lives on through the two
    // references the group took.
    level = std::move(group);
  }
  // Done in reasonable time only if each shared member is copied once and the copy used again;
  // following each path would mean 2^40 points.
  Obj copy(Q3Object_Duplicate(level));
  ASSERT_NE(copy.get(), nullptr);
  EXPECT_NE(MemberAt(copy, 0).get(), MemberAt(level, 0).get());  // copies, not the originals
  Obj at = std::move(copy);
  for (int i = 0; i < 40; ++i) {
    // Both places must hold the same copy, as they do in the original. The test then goes down one
    // level, and after 40 steps it stands at the point.
    Obj first = MemberAt(at, 0), second = MemberAt(at, 1);
    ASSERT_EQ(first.get(), second.get()) << "level " << i;
    at = std::move(first);
  }
  EXPECT_EQ(Q3Object_GetLeafType(at), kQ3GeometryTypePoint);
}
