// Registering the element classes and attributes: once each, adopting names others registered,
// refusing to go on when an attribute cannot be registered, and the lower layers finding the
// material attributes by name.
#include <gtest/gtest.h>

#include "D3TMaterial.h"
#include "DEErrors.h"
#include "DETException.h"
#include "DXFExporter.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "ElementTestSupport.h"
#include "AppResources.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"

using namespace elementtest;

// The fixture has already registered all classes, so this starts from a registered state.
// Registering again, directly through Register or through the bulk call, must hand back the same
// class reference and leave the type number alone, since sets made earlier hold elements under
// that type.
TEST_F(Elements, RegisteringAgainKeepsTheOneRegistration) {
  const TQ3XObjectClass first = D3CameraKindElement().GetClassRef();
  ASSERT_NE(first, nullptr);
  const TQ3ElementType type = D3CameraKindElement::Type();
  EXPECT_EQ(D3CameraKindElement().Register("Orrindel:Element:CameraKind", 0), first);
  D3RegisterAllCustomElements();
  EXPECT_EQ(D3CameraKindElement().GetClassRef(), first);
  EXPECT_EQ(D3CameraKindElement::Type(), type);
  EXPECT_EQ(TypeOf("Orrindel:Element:CameraKind"), type);
  // One unregistration takes it away: there was only one.
  D3UnregisterAllCustomElements();
  // The stored class reference must be cleared along with the name. A stale one would be taken for
  // a live registration by the next register or unregister call.
  EXPECT_EQ(D3CameraKindElement().GetClassRef(), nullptr);
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:CameraKind"));
  // Every legacy class reference must be null afterwards, but the name check leaves out index 1,
  // because that name also belongs to a class this code did not register.
  for (int i = 0; i < kD3LegacyNameCount; ++i) {
    EXPECT_EQ(D3LegacyClass(i), nullptr);
    // "Scale" stays: it is the scene library's scale transform.
    if (i != 1) EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered(D3LegacyName(i))) << D3LegacyName(i);
  }
  // Unregistering again touches nothing.
  D3UnregisterAllCustomElements();
  // The attributes go twice as well, and the second call must find nothing left to do. Both kinds
  // are then registered again in the order SetUp uses, which shows that unregistering leaves the
  // tables reusable.
  D4UnregisterAllCustomAttributes();
  D4UnregisterAllCustomAttributes();
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("ScaleAttribute"));
  D4RegisterAllCustomAttributes();
  D3RegisterAllCustomElements();
  EXPECT_NE(D3CameraKindElement().GetClassRef(), nullptr);
}

// A plain TEST rather than the fixture: the other party's names have to be registered before ours,
// and the fixture would have registered ours first. The library is therefore started and stopped
// by hand here.
TEST(ElementRegistration, ANameRegisteredByAnotherPartyIsAdopted) {
  ASSERT_EQ(Q3Initialize(), kQ3Success);
  TQ3ElementType theirs = 0;
  TQ3XObjectClass their = Q3XElementClass_Register(&theirs, "Orrindel:Element:FrameDuration", 4, nullptr);
  TQ3ElementType theirName = 0;
  TQ3XObjectClass theirNameClass = Q3XElementClass_Register(&theirName, "Name", 0, nullptr);
  ASSERT_NE(their, nullptr);
  D4RegisterAllCustomAttributes();
  D3RegisterAllCustomElements();
  // Adoption shows as a null class reference together with a usable type. The type lets elements
  // be added and found under the other party's class, while the null reference tells unregistering
  // that there is nothing of ours to remove.
  EXPECT_EQ(D3FrameDurationElement().GetClassRef(), nullptr);
  EXPECT_EQ(D3FrameDurationElement::Type(), theirs);
  // "Name" is taken, so legacy entry 0 has no class of its own, yet entry 2 is still registered:
  // one adopted name does not stop the others.
  EXPECT_EQ(D3LegacyClass(0), nullptr);
  EXPECT_NE(D3LegacyClass(2), nullptr);
  // Ours leave theirs in place.
  D3UnregisterAllCustomElements();
  D4UnregisterAllCustomAttributes();
  EXPECT_TRUE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:FrameDuration"));
  EXPECT_TRUE(Q3ObjectHierarchy_IsNameRegistered("Name"));
  // The owners remove their classes through their own references. Until they do, registering again
  // would adopt the names once more instead of creating our class.
  EXPECT_EQ(Q3XObjectHierarchy_UnregisterClass(their), kQ3Success);
  EXPECT_EQ(Q3XObjectHierarchy_UnregisterClass(theirNameClass), kQ3Success);
  // Registered afresh, the class is ours again.
  D3RegisterAllCustomElements();
  EXPECT_NE(D3FrameDurationElement().GetClassRef(), nullptr);
  D3UnregisterAllCustomElements();
  Q3Exit();
}

// An attribute does not adopt a taken name as an element class does. Here the light's name is
// occupied, so the material registers, the light raises, and the material name that comes after it
// is not reached.
TEST(ElementRegistration, AnAttributeThatCannotRegisterStopsTheRestWithTheStartUpError) {
  ASSERT_EQ(Q3Initialize(), kQ3Success);
  TQ3ElementType theirs = 0;
  TQ3XObjectClass their = Q3XElementClass_Register(&theirs, "Orrindel:Element:Light", 4, nullptr);
  try {
    D4RegisterAllCustomAttributes();
    ADD_FAILURE() << "no error";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorQD3DInitializationFailed);
    // The message carries the name of the function that raised, next to the code checked above.
    EXPECT_EQ(gErrorMessage.Std(), "D4RegisterAllCustomAttributes");
  }
  EXPECT_NE(D4AttributeClass(kD4Material), nullptr);
  EXPECT_EQ(D4AttributeClass(kD4Light), nullptr);
  EXPECT_EQ(D4AttributeClass(kD4MaterialName), nullptr);
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:MaterialName"));
  // Unregistering must cope with a half-finished registration: the material is removed and the
  // entries that are still null are passed over.
  D4UnregisterAllCustomAttributes();
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:Material"));
  Q3XObjectHierarchy_UnregisterClass(their);
  Q3Exit();
}

// The material code and the drawing exporter look the attributes up by name.
TEST_F(Elements, MaterialsAndTheDrawingExporterFindTheAttributesByName) {
  vlres::InstallApplicationResources();
  // The check is a global function pointer, so its old value is kept and put back at the end. The
  // inner block makes the material, the exporter and the scene objects go away while the
  // replacement is still in force.
  Boolean (*saved)() = gQuickDraw3DCheck;
  gQuickDraw3DCheck = []() -> Boolean { return true; };
  {
    D3TMaterial material(nullptr, D3TMaterial::kProperties, Str255("Brick"));
    TQ3AttributeSet materialSet = material.GetAttributeSet();
    ASSERT_NE(materialSet, nullptr);
    // Starts at a value other than kProperties, so a get that wrote nothing could not pass the
    // comparison below.
    TQ3Uns32 kind = 99;
    EXPECT_EQ(Q3Set_Get(materialSet, D4AttributeType(kD4MaterialType), &kind), kQ3Success);
    EXPECT_EQ(kind, UInt32(D3TMaterial::kProperties));

    TQ3Point3D points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    TQ3TriMeshTriangleData triangles[] = {{{0, 1, 2}}};
    TQ3TriMeshData data{};
    data.numTriangles = 1;
    data.triangles = triangles;
    data.numPoints = 3;
    data.points = points;
    data.bBox = {{0, 0, 0}, {1, 0, 1}, kQ3False};
    Obj mesh(Q3TriMesh_New(&data));
    Obj meshSet(Q3Set_New());
    TQ3Object m = materialSet;
    ASSERT_EQ(Q3Set_Add(meshSet, D4AttributeType(kD4Material), &m), kQ3Success);
    ASSERT_EQ(Q3Shape_SetSet(mesh, meshSet), kQ3Success);
    // Gives back the reference GetAttributeSet returned. This comes after the mesh's set has taken
    // the material, and m is not used again.
    Q3Object_Dispose(materialSet);
    DXFExporter exporter;
    char layer[64] = "unchanged";
    exporter.LayerNameForObject(mesh, layer, sizeof layer);
    EXPECT_STREQ(layer, "Brick");

    // A scene's group: the mesh's own material gives its layer; a mesh without one takes the
    // material of the group it is in (a translated object's material may sit there), and one in
    // no material's group layer "0".
    Obj oak(Q3Set_New()), oakName(Q3CString_New("Oak grain")), plain(Q3TriMesh_New(&data));
    const TQ3Object oakText = oakName.get(), oakValue = oak.get();
    ASSERT_EQ(Q3Set_Add(oak, D4AttributeType(kD4MaterialName), &oakText), kQ3Success);
    Obj inner(Q3Group_New()), outer(Q3Group_New()), innerSet(Q3Set_New());
    ASSERT_EQ(Q3Set_Add(innerSet, D4AttributeType(kD4Material), &oakValue), kQ3Success);
    ASSERT_EQ(Q3Shape_SetSet(inner, innerSet), kQ3Success);
    // The plain mesh goes into the inner group here and straight into the outer one below. The
    // same object is thus written twice, and its layer must follow from where it is met, not from
    // the object itself.
    for (TQ3Object member : {mesh.get(), plain.get()}) ASSERT_NE(Q3Group_AddObject(inner, member), nullptr);
    ASSERT_NE(Q3Group_AddObject(outer, inner), nullptr);
    ASSERT_NE(Q3Group_AddObject(outer, plain), nullptr);
    exporter.sceneGeometry = 1;
    exporter.WriteGroup(outer);
    std::vector<std::string> layers;
    toolkit::EntityHeader header{};
    toolkit::EntityData entity{};
    // The walk starts at the list's beginning. An entity header holds its layer as a handle, so
    // the name has to be looked up in the drawing. The expected order is the order of the walk:
    // mesh, plain inside the inner group, plain in the outer group.
    toolkit::RewindEntityList(exporter.modelSpace);
    while (toolkit::GetNextEntity(exporter.modelSpace, &header, &entity)) {
      toolkit::LayerRecord record{};
      ASSERT_TRUE(toolkit::FindLayerByHandle(exporter.drawing, header.layer, &record));
      layers.push_back(record.name);
    }
    // One 3DFACE for each mesh's triangle.
    EXPECT_EQ(layers, (std::vector<std::string>{"Brick", "Oak grain", "0"}));
  }
  gQuickDraw3DCheck = saved;
}
