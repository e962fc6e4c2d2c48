// The document facade's named groups: collection objects of the scene model named by their
// NameAttribute, and "default" for the building.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DPDocument.h"
#include "PluginTestSupport.h"
#include "Q3.h"
#include "Q3TestSupport.h"
#include "elements/D4CustomAttributes.h"
#include "translate/D4TGeometricObject.h"

namespace {

using namespace plugintest;
using q3test::Obj;

// Drives a DPDocument facade over a test document and checks how collections are found, made,
// filled, copied and removed by name. A test lays out the model with AddCollection and
// AddBuildingPart, calls the facade, then reads the model back through Members and compares raw
// group pointers. The document's change count, shared by the tests' checks, shows whether a call
// reported a change. The Q3 library has to be up before the first group is made and stay up until
// the model has been released.
class DocumentFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    D4RegisterAllCustomAttributes();
  }
  void TearDown() override {
    // The model holds Q3 objects, and the document member outlives TearDown, so the model is
    // released here while the library still runs.
    document.model.reset();
    D4UnregisterAllCustomAttributes();
    Q3Exit();
  }

  // A collection object as the translation makes it: an ordered display group whose own set
  // gives object type 11 and, when named, the name. Answers its group.
  TQ3GroupObject AddCollection(const char* name, TQ3Uns32 type = 11) {
    D4TCollectionObject collection;
    // Type 11 is what the collection object already carries; another value is written over it,
    // giving a named group that is no collection.
    if (type != 11) collection.AddCustomAttribute(D4AttributeType(kD4ObjectType), &type);
    if (name) {
      Obj text(Q3CString_New(name));
      // The attribute's data is the string object itself, so the address of the handle is passed
      // and not the characters.
      TQ3Object value = text.get();
      collection.AddCustomAttribute(D4AttributeType(kD4NameAttribute), &value);
    }
    // The model receives this group inside a D3Object; the pointer handed back is for comparing
    // and adding checks, and callers do not dispose of it.
    TQ3GroupObject group = collection.DetachObject();
    document.PluginModel().AddObject(std::make_unique<D3Object>(group));
    return group;
  }
  // A part of the building (no name, no type).
  TQ3GroupObject AddBuildingPart() {
    TQ3GroupObject group = Q3OrderedDisplayGroup_New();
    document.PluginModel().AddObject(std::make_unique<D3Object>(group));
    return group;
  }
  // Lists the direct members in group order. The pointers carry no reference of their own, so they
  // are good for comparison while the group still holds the members.
  static std::vector<TQ3Object> Members(TQ3GroupObject group) {
    std::vector<TQ3Object> out;
    TQ3GroupPosition position = nullptr;
    for (Q3Group_GetFirstPosition(group, &position); position; Q3Group_GetNextPosition(group, &position)) {
      TQ3Object member = nullptr;
      Q3Group_GetPositionObject(group, position, &member);
      out.push_back(member);
      Q3Object_Dispose(member);  // the group keeps its own reference
    }
    return out;
  }

  TestDocument document;
  DPDocument facade{document};
};

TEST_F(DocumentFacadeTest, NamedGroupsAreFoundByExactName) {
  AddBuildingPart();
  AddCollection("UMB_SunScale");
  // Carries a name but type 2, so a lookup by name alone would wrongly find it.
  AddCollection("Unnamed type 2", 2);  // named but no collection
  EXPECT_TRUE(facade.HasNamedGroup("UMB_SunScale"));
  EXPECT_FALSE(facade.HasNamedGroup("umb_sunscale"));
  EXPECT_FALSE(facade.HasNamedGroup("UMB_SunScal"));
  EXPECT_FALSE(facade.HasNamedGroup("Unnamed type 2"));
  // Lookups, whether they succeed or fail, report no change.
  EXPECT_EQ(document.changes, 0);
}

TEST_F(DocumentFacadeTest, ANewNamedGroupIsACollectionOfTheModelFoundByItsName) {
  const int changesBefore = document.changes;
  D3Object* made = facade.NewNamedGroup("UMB_SunScale");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Q3Object_IsType(made->Get(), kQ3DisplayGroupTypeOrdered));
  EXPECT_EQ(document.PluginModel().Handles().size(), 1u);
  // A rise is enough here; the number of notifications for one new group is left open.
  EXPECT_GT(document.changes, changesBefore);
  EXPECT_TRUE(facade.HasNamedGroup("UMB_SunScale"));
  EXPECT_FALSE(facade.HasNamedGroup("umb_sunscale"));
}

TEST_F(DocumentFacadeTest, RemoveNamedGroupTakesTheFirstOfTheName) {
  TQ3GroupObject first = AddCollection("UMB_PerimeterLines");
  TQ3GroupObject second = AddCollection("UMB_PerimeterLines");
  ASSERT_TRUE(facade.RemoveNamedGroup("UMB_PerimeterLines"));
  EXPECT_EQ(document.changes, 1);
  EXPECT_TRUE(facade.HasNamedGroup("UMB_PerimeterLines"));
  // The two groups share a name, so the pointer is what tells that the earlier one went and the
  // later one stayed.
  EXPECT_EQ(Members(document.model->Objects()), std::vector<TQ3Object>{second});
  (void)first;
  EXPECT_FALSE(facade.RemoveNamedGroup("UMB_Other"));
  EXPECT_EQ(document.changes, 1);
}

TEST_F(DocumentFacadeTest, AddToNamedGroupAddsOnlyToAKnownGroup) {
  TQ3GroupObject group = AddCollection("UMB_ShadowCheckPoints");
  Obj point(Q3OrderedDisplayGroup_New());
  // An unknown name is refused without creating a group, and neither the existing group nor the
  // change count moves.
  EXPECT_FALSE(facade.AddToNamedGroup(point, "UMB_Unknown"));
  EXPECT_EQ(document.changes, 0);
  EXPECT_TRUE(Members(group).empty());
  EXPECT_TRUE(facade.AddToNamedGroup(point, "UMB_ShadowCheckPoints"));
  EXPECT_EQ(document.changes, 1);
  EXPECT_EQ(Members(group), std::vector<TQ3Object>{point.get()});
}

TEST_F(DocumentFacadeTest, FindGroupCopiesTheBuildingOrOneGroupsMembers) {
  TQ3GroupObject wall = AddBuildingPart();
  TQ3GroupObject contours = AddCollection("UMB_ShadowContoursSimple");
  TQ3GroupObject roof = AddBuildingPart();
  AddCollection("UMB_SunScale");
  Obj line(Q3OrderedDisplayGroup_New());
  ASSERT_TRUE(facade.AddToNamedGroup(line, "UMB_ShadowContoursSimple"));
  const int changes = document.changes;

  Obj building(Q3OrderedDisplayGroup_New());
  // The answer is false for "default" even though the building's parts are copied, so the result
  // cannot be used to tell whether the group was filled.
  EXPECT_FALSE(facade.FindGroup("default", building));
  EXPECT_EQ(Members(building), (std::vector<TQ3Object>{wall, roof}));

  Obj found(Q3OrderedDisplayGroup_New());
  EXPECT_TRUE(facade.FindGroup("UMB_ShadowContoursSimple", found));
  // The copy receives the group's members, here the line, and not the collection group itself.
  EXPECT_EQ(Members(found), std::vector<TQ3Object>{line.get()});
  Obj none(Q3OrderedDisplayGroup_New());
  EXPECT_FALSE(facade.FindGroup("UMB_Missing", none));
  EXPECT_TRUE(Members(none).empty());
  EXPECT_EQ(document.changes, changes);
  // Two parts and two collections are still there: copying takes nothing out of the model.
  EXPECT_EQ(Members(document.model->Objects()).size(), 4u);
  (void)contours;
}

TEST_F(DocumentFacadeTest, RemoveGroupsTakesEveryCollectionNamedOrNot) {
  TQ3GroupObject wall = AddBuildingPart();
  AddCollection("UMB_SunScale");
  AddCollection(nullptr);
  EXPECT_EQ(document.model->Handles().size(), 3u);
  facade.RemoveGroups();
  // Two collections go, the unnamed one included, but one change is reported for the whole call.
  EXPECT_EQ(document.changes, 1);
  EXPECT_EQ(Members(document.model->Objects()), std::vector<TQ3Object>{wall});
  EXPECT_EQ(document.model->Handles().size(), 1u);
}

TEST_F(DocumentFacadeTest, DocumentPartsPassThrough) {
  EXPECT_EQ(&facade.GetModel(), &document.PluginModel());
  facade.DoCommand(10114);
  EXPECT_EQ(document.commands, std::vector<long>{10114});
  facade.Changed();
  EXPECT_EQ(document.changes, 1);
  D3TMaterial* found = nullptr;
  // A missing material answers false and leaves the caller's pointer null.
  EXPECT_FALSE(facade.FindMaterial("UMB_Missing", &found));
  EXPECT_EQ(found, nullptr);
}

}  // namespace
