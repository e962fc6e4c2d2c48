// The document's duplicator: its settings, one duplicate, linear and circular arrays (undone
// whole when a copy cannot be made) and the array dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BoxLayout.h"
#include "CDuplicator.h"
#include "CException.h"
#include "DETException.h"
#include "DocumentTestSupport.h"
#include "FailingAllocations.h"
#include "Format.h"
#include "ModelTestSupport.h"
#include "OpeningTestSupport.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "VLCube.h"

namespace {

using modeltest::ExpectNear;

constexpr double kTolerance = 1e-9;

// An object that makes copies of its own class as the object classes do (a new, selected copy
// moved by the offset), until the budget of copies shared by all of its kind runs out.
class Copier : public VLUser3DObject {
 public:
  static inline int budget = 1000;
  void DuplicateMoved(VLUser3DObject** copy, const Vector3d* offset) override {
    *copy = nullptr;
    if (budget-- <= 0) return;
    *copy = MakeCopy(new Copier);
    if (!*copy) return;
    (*copy)->Select();
    (*copy)->Move(offset);
  }
};

class Duplicator : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    document = NewDocument();
    ASSERT_NE(document, nullptr);
    Pump();
    duplicator = document->GetDuplicator();
    ASSERT_NE(duplicator, nullptr);
    Copier::budget = 1000;
  }

  // A block from lo to hi appended to the model, selected.
  VLCube* Block(const Vector3d& lo, const Vector3d& hi) {
    auto* cube = new VLCube;
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent(lo, hi, corners);
    EXPECT_TRUE(cube->SetCorners(corners));
    cube->SetPhase(1);
    document->GetObjectList()->AppendPointer(cube);
    cube->Select();
    return cube;
  }

  static Vector3d ReferenceOf(VLUser3DObject* object) {
    Vector3d p;
    object->GetReferencePoint(&p);
    return p;
  }
  static Vector3d Plus(const Vector3d& a, const Vector3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  static std::vector<VLUser3DObject*> Items(VLArray* list) {
    std::vector<VLUser3DObject*> items;
    for (long i = 1; list && i <= list->GetNumItems(); ++i)
      items.push_back(static_cast<VLUser3DObject*>(list->PointerAt(i)));
    return items;
  }
  // The object's position turned by the angle about the vertical through the centre, raised.
  static Vector3d Turned(const Vector3d& p, const Vector3d& centre, double degrees, double up) {
    const double a = degrees * kDegreesToRadians, dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dx * std::cos(a) - dy * std::sin(a), centre.y + dx * std::sin(a) + dy * std::cos(a), p.z + up};
  }

  VLDocument* document = nullptr;
  CDuplicator* duplicator = nullptr;
};

TEST_F(Duplicator, StartsWithTheDefaultSettings) {
  EXPECT_FALSE(duplicator->IsSweep());
  EXPECT_EQ(duplicator->GetDuplicateOffset(), (Vector3d{1, 1, 0}));
  EXPECT_EQ(duplicator->GetLinearOffset(), (Vector3d{1, 1, 0}));
  EXPECT_EQ(duplicator->GetAngle(), 0.0);
  EXPECT_EQ(duplicator->GetRise(), 0.0);
  EXPECT_EQ(duplicator->GetCount(), 1);
  EXPECT_EQ(duplicator->GetWallThickness(), 0.5);
  EXPECT_EQ(document->GetWallThickness(), 0.5);

  // The wall thickness of the defaults list, or half a foot when it does not read.
  const struct {
    std::string text;
    double feet;
  } cases[] = {{"8\"", 8.0 / 12}, {"2", 2.0}, {"thick", 0.5}};
  for (const auto& c : cases) {
    OverrideStringList(2700, {"feet", "feetAndInches", "50", "5", "0.5", "5", c.text, "1"});
    CDuplicator fresh;
    fresh.IDuplicator(document);
    EXPECT_NEAR(fresh.GetWallThickness(), c.feet, 1e-12) << c.text;
  }
}

TEST_F(Duplicator, ADuplicateMovesByTwiceTheSnapSpacingTheGridDialogAccepted) {
  VLCube* block = Block({0, 0, 0}, {1, 1, 1});
  input.Replace("3'");
  input.Return();
  document->DoCommand(VLDocument::cmdUnitsAndGrids);
  Pump();
  VLUser3DObject* copy = nullptr;
  ASSERT_TRUE(duplicator->Duplicate(block, &copy));
  ExpectNear(ReferenceOf(copy), Plus(ReferenceOf(block), {6, 6, 0}), kTolerance);
  EXPECT_TRUE(copy->selected);
  EXPECT_EQ(document->GetObjectList()->GetNumItems(), 3) << "the copy is in no list";
  copy->Deselect();
  copy->Dispose();

  // An object of a class that makes no copies.
  auto* plain = new VLUser3DObject;
  modeltest::MakeBlock(plain);
  document->GetObjectList()->AppendPointer(plain);
  EXPECT_FALSE(duplicator->Duplicate(plain, &copy));
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(document->GetObjectList()->GetNumItems(), 4);
}

TEST_F(Duplicator, ASelectedOpeningIsCopiedOntoItsOwner) {
  modeltest::ShownPhase phase;
  std::unique_ptr<VLViewTransform> view = openingtest::ViewFrom({0, -1, 0}, {5, 0, 1.5});
  openingtest::CurrentView current(view.get());
  openingtest::OwnerPtr wall = openingtest::Wall();
  // The front face's frame as a pane gives it: its bottom right corner drawn nearest the left.
  wall->BuildViewCache();
  for (SInt16 v = 0; v < wall->vertexCount; ++v) {
    const Vector3d& p = wall->vertices[v];
    wall->screenPoints[v] = p.x == 10 && p.y == 0 && p.z == 0 ? Vector3d{0, 100, 0} : Vector3d{1000, 1000, 0};
  }
  CRectangularOpening* window = openingtest::Window(wall.get(), 6, 1, 8, 2.5);
  ASSERT_NE(window, nullptr);
  wall->RefreshOpenings(window);
  VLUser3DObject* copy = nullptr;
  ASSERT_TRUE(duplicator->Duplicate(wall.get(), &copy));
  EXPECT_EQ(wall->Openings(), (std::vector<VLOpening*>{window, static_cast<VLOpening*>(copy)}));
  EXPECT_EQ(static_cast<VLOpening*>(copy)->owner, wall.get());
  EXPECT_EQ(wall->GetCurrentOpening(), copy) << "the copy is the selected opening";
}

TEST_F(Duplicator, ALinearArrayStepsEachCopyFromTheOneBefore) {
  VLCube* block = Block({1, 2, 3}, {2, 3, 4});
  duplicator->SetCount(3);
  duplicator->SetLinearOffset({2, 0, 0});
  VLArray* copies = nullptr;
  ASSERT_TRUE(duplicator->LinearArray(block, &copies));
  const std::vector<VLUser3DObject*> made = Items(copies);
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    ExpectNear(ReferenceOf(made[k]), Plus(ReferenceOf(block), {2.0 * double(k), 0, 0}), kTolerance);
    EXPECT_TRUE(made[k]->selected);
    EXPECT_EQ(document->GetObjectList()->PointerAt(4 + long(k)), made[k]);
  }
  delete copies;
}

TEST_F(Duplicator, AnArrayOfOneIsOneCopyOnTheObject) {
  VLCube* block = Block({1, 2, 3}, {2, 3, 4});
  duplicator->SetLinearOffset({2, 0, 0});
  duplicator->SetAngle(45);
  duplicator->SetRise(1);
  for (SInt16 count : {SInt16(1), SInt16(0), SInt16(-5)}) {
    duplicator->SetCount(count);
    for (bool linear : {true, false}) {
      VLArray* copies = nullptr;
      Vector3d centre{-105600.0, -105600.0, -105600.0};
      ASSERT_TRUE(linear ? duplicator->LinearArray(block, &copies) : duplicator->CircularArray(block, &centre, &copies));
      ASSERT_EQ(copies->GetNumItems(), 1);
      auto* copy = static_cast<VLUser3DObject*>(copies->PointerAt(1));
      EXPECT_EQ(modeltest::Vertices(copy), modeltest::Vertices(block)) << count;
      delete copies;
    }
  }
}

TEST_F(Duplicator, ACircularArrayTurnsAndRaisesEachCopyAboutTheCentre) {
  modeltest::DrawingRoles roles(0, 1, 2);
  VLCube* block = Block({4, 0, 0}, {5, 1, 1});
  duplicator->SetCount(4);
  duplicator->SetAngle(90);
  duplicator->SetRise(1);
  Vector3d centre{1, 1, 0};
  VLArray* copies = nullptr;
  ASSERT_TRUE(duplicator->CircularArray(block, &centre, &copies));
  const std::vector<VLUser3DObject*> made = Items(copies);
  ASSERT_EQ(made.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k)
    ExpectNear(ReferenceOf(made[k]), Turned(ReferenceOf(block), centre, 90.0 * double(k), double(k)), kTolerance);
  // The model's bounds take in the turned copies.
  EXPECT_LE(document->GetModelBox()[0], -2.0);
  delete copies;

  // Unset, the centre is the plan centre of the second copy: the object's own with these axes.
  VLCube* other = Block({4, 0, 0}, {6, 2, 1});
  Vector3d unset{-105600.0, -105600.0, -105600.0};
  duplicator->SetCount(2);
  ASSERT_TRUE(duplicator->CircularArray(other, &unset, &copies));
  ExpectNear(unset, {5, 1, 0}, kTolerance);
  ExpectNear(ReferenceOf(Items(copies)[1]), Turned(ReferenceOf(other), {5, 1, 0}, 90, 1), kTolerance);
  delete copies;

  // With sweep on it is the swept array: the cross-section in the plane y = 1 swept into
  // segments, not copies of the object.
  duplicator->SetSweep(true);
  const long objects = document->GetObjectList()->GetNumItems();
  ASSERT_TRUE(duplicator->CircularArray(other, &centre, &copies));
  ASSERT_EQ(copies->GetNumItems(), 2);
  EXPECT_EQ(document->GetObjectList()->GetNumItems(), objects + 2);
  delete copies;
}

TEST_F(Duplicator, OnTheWorkingPlaneACircularArrayTurnsAboutThePlanesNormal) {
  modeltest::DrawingRoles roles(0, 1, 2);
  // A standing plane through (10, 0, 0): its x along world y, its y up, its normal along world x.
  modeltest::WorkingPlaneStandIn plane({10, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
  VLCube* block = Block({10, 2, 0}, {11, 3, 1});
  duplicator->SetCount(2);
  duplicator->SetAngle(90);
  Vector3d centre{0, 0, 0};  // in plane coordinates: the plane's origin
  VLArray* copies = nullptr;
  ASSERT_TRUE(duplicator->CircularArray(block, &centre, &copies));
  Vector3d inPlane, turnedBack;
  const Vector3d start = ReferenceOf(block);
  TransformPoint4x4(&start, &plane.toPlane, &inPlane);
  const Vector3d turned = Turned(inPlane, {0, 0, 0}, 90, 0);
  TransformPoint4x4(&turned, &plane.toWorld, &turnedBack);
  ExpectNear(ReferenceOf(Items(copies)[1]), turnedBack, kTolerance);
  EXPECT_NEAR(ReferenceOf(Items(copies)[1]).x, start.x, kTolerance) << "turned about the plane's normal";
  delete copies;
}

TEST_F(Duplicator, AnArrayThatCannotMakeACopyLeavesTheModelAsItWas) {
  auto* object = new Copier;
  modeltest::MakeBlock(object);
  object->SetPhase(1);
  document->GetObjectList()->AppendPointer(object);
  object->Select();
  duplicator->SetCount(5);
  for (int failing = 0; failing < 5; ++failing) {
    for (bool linear : {true, false}) {
      Copier::budget = failing;
      VLArray* copies = reinterpret_cast<VLArray*>(this);
      Vector3d centre{0, 0, 0};
      EXPECT_FALSE(linear ? duplicator->LinearArray(object, &copies) : duplicator->CircularArray(object, &centre, &copies));
      EXPECT_EQ(copies, nullptr);
      EXPECT_EQ(document->GetObjectList()->GetNumItems(), 3);
      EXPECT_EQ(document->GetObjectList()->PointerAt(3), object);
      EXPECT_TRUE(object->selected);
      EXPECT_EQ(document->GetSelectionList()->GetNumItems(), 1);
    }
  }

  // Memory running out while a copy is made: the same, and the failure goes on.
  VLCube* block = Block({0, 0, 0}, {1, 1, 1});
  bool completed = false;
  for (long allowed = 0; !completed; ++allowed) {
    ASSERT_LT(allowed, 1000);
    VLArray* copies = nullptr;
    try {
      vltest::FailingAllocations failing(allowed, vltest::Failing::kPortLayerOnly);
      completed = duplicator->LinearArray(block, &copies);
    } catch (const CException&) {  // the model's or a list's failure
      EXPECT_EQ(copies, nullptr);
    }
    if (!completed) {
      EXPECT_EQ(document->GetObjectList()->GetNumItems(), 4) << allowed;
      EXPECT_EQ(document->GetSelectionList()->GetNumItems(), 2) << allowed;
    } else {
      EXPECT_EQ(copies->GetNumItems(), 5);
      delete copies;
    }
  }
}

// ---- The array dialogs ----

TEST_F(Duplicator, TheLinearDialogShowsTheSettingsAndStoresThemOnOK) {
  std::string count, x, z;
  input.Capture(6, &count);
  input.Capture(7, &x);
  input.Capture(9, &z);
  input.Replace("3");
  input.Tab();
  input.Replace("2 ft");
  input.Tab();
  input.Replace("0");
  input.Tab();
  input.Replace("0");
  input.Return();
  ASSERT_TRUE(duplicator->RunArrayDialog(true));
  EXPECT_EQ(count, "1");
  EXPECT_EQ(x, MacRomanToUtf8(vltext::ShowMeasurement(1.0, gFeet, gLengthFormat)));
  EXPECT_EQ(z, MacRomanToUtf8(vltext::ShowMeasurement(0.0, gFeet, gLengthFormat)));
  EXPECT_EQ(duplicator->GetCount(), 3);
  EXPECT_EQ(duplicator->GetLinearOffset(), (Vector3d{2, 0, 0}));
  EXPECT_EQ(vlui::BeepCount(), 0);
}

TEST_F(Duplicator, AnItemThatDoesNotReadBeepsAndTheDialogStays) {
  // A bad count and a bad offset: two beeps; then Cancel keeps every setting, the count too.
  const struct {
    std::string count, y;
    long beeps;
  } cases[] = {{"many", "1 furlong", 2}, {"40000", "1", 1}, {"3", "x", 1}};
  for (const auto& c : cases) {
    vlui::ResetBeepCount();
    input.Replace(c.count);
    input.Tab();
    input.Tab();
    input.Replace(c.y);
    input.Return();
    input.Escape();
    EXPECT_FALSE(duplicator->RunArrayDialog(true));
    EXPECT_EQ(vlui::BeepCount(), c.beeps) << c.count;
    EXPECT_EQ(duplicator->GetCount(), 1);
    EXPECT_EQ(duplicator->GetLinearOffset(), (Vector3d{1, 1, 0}));
  }
}

TEST_F(Duplicator, TheCircularDialogTakesTheAngleAndTheRise) {
  duplicator->SetAngle(30);
  std::string angle;
  input.Capture(7, &angle);
  input.Replace("4");
  input.Tab();
  input.Replace("90");
  input.Tab();
  input.Replace("1");
  input.Return();
  ASSERT_TRUE(duplicator->RunArrayDialog(false));
  EXPECT_EQ(angle, MacRomanToUtf8(vltext::ShowMeasurement(30.0, gDegrees, gAngleFormat)));
  EXPECT_EQ(duplicator->GetCount(), 4);
  EXPECT_DOUBLE_EQ(duplicator->GetAngle(), 90);
  EXPECT_DOUBLE_EQ(duplicator->GetRise(), 1);

  // Cancel stores nothing; with sweep on the swept array's dialog asks.
  duplicator->SetSweep(true);
  std::string label;
  input.Capture(3, &label);
  input.Replace("7");
  input.Escape();
  EXPECT_FALSE(duplicator->RunArrayDialog(false));
  EXPECT_EQ(label, "Number of segments:");
  EXPECT_EQ(duplicator->GetCount(), 4);
}

}  // namespace
