// Objects from polygons, and cutting objects with the trimmer's plane: the pieces closed, their
// volumes adding up, their attributes and openings, and a cut that runs out of memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CException.h"
#include "CPolyhedron.h"
#include "DETException.h"
#include "CTrimmer.h"
#include "FailingAllocations.h"
#include "Memory.h"
#include "OpeningTestSupport.h"
#include "PhaseRecord.h"
#include "TempFolder.h"
#include "TrimPiece.h"
#include "VLCube.h"

namespace {

using modeltest::ObjectPtr;
using modeltest::ShownPhase;

// A list of pieces in the order given.
Handle Pieces(const std::vector<std::vector<Vector3d>>& pieces) {
  TrimPieceList list;
  // Prepend puts each piece at the head, so the pieces are added from last to first and the
  // finished list reads in the order given.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    Handle points = PortHandleFromBytes(it->data(), Size(it->size() * sizeof(Vector3d)));
    list.Prepend(points, SInt16(it->size()));
  }
  // Release gives the chain to the caller, who must put it in a TrimPieceList or free it some
  // other way.
  return list.Release();
}

// Builds an object straight from loops of points, without a trimmer. The tests pass 99999.0 as the
// offset when an open side is to stay open; with the offset of a real plane that side is closed.
ObjectPtr FromPieces(const std::vector<std::vector<Vector3d>>& pieces, Vector3d normal, double offset) {
  ObjectPtr object = modeltest::NewObject();
  TrimPieceList list(Pieces(pieces));
  object->CreateObjectFromPolys(list.Head(), &normal, offset);
  return object;
}

// Each directed side of every loop once, and its reverse once: a closed, consistent surface.
bool Closed(VLUser3DObject* object) {
  std::map<std::pair<SInt16, SInt16>, int> sides;
  for (SInt16 f = 0; f < object->faceCount; ++f) {
    const std::vector<SInt16> loop = modeltest::Loop(object, f);
    // The modulo joins the last vertex back to the first, so a loop 0, 1, 2 gives the sides 0-1,
    // 1-2 and 2-0.
    for (std::size_t k = 0; k < loop.size(); ++k) ++sides[{loop[k], loop[(k + 1) % loop.size()]}];
  }
  for (const auto& [side, n] : sides) {
    const auto back = sides.find({side.second, side.first});
    // A side met twice means two faces run the same way along it; a side without its reverse
    // borders a hole. Either one fails the object.
    if (n != 1 || back == sides.end() || back->second != 1) return false;
  }
  // Without this an object with no faces would pass as closed.
  return !sides.empty();
}

// The volume enclosed by the faces (loops clockwise seen from outside).
double Volume(VLUser3DObject* object) {
  // Sums six times the signed volume of the tetrahedra between the origin and each triangle. For
  // the unit cube the three faces through the origin give 0 and the other three give two triangles
  // of -1 each, so the sum is -6 and the volume 1.
  double six = 0.0;
  const std::vector<Vector3d> v = modeltest::Vertices(object);
  for (SInt16 f = 0; f < object->faceCount; ++f) {
    const std::vector<SInt16> loop = modeltest::Loop(object, f);
    // Each loop is cut into a fan from its first vertex. On a concave loop some triangles come out
    // with the opposite sign and cancel the surplus, so the sum still holds.
    for (std::size_t k = 1; k + 1 < loop.size(); ++k) {
      Vector3d c;
      VectorCross(&v[std::size_t(loop[k])], &v[std::size_t(loop[k + 1])], &c);
      six += VectorDot(&v[std::size_t(loop[0])], &c);
    }
  }
  // Loops that run clockwise seen from outside make the sum negative, hence the sign. A piece
  // turned inside out would come back with a negative volume and fail the comparisons.
  return -six / 6.0;
}

// The area of a planar loop of the object.
double Area(VLUser3DObject* object, SInt16 face) {
  const std::vector<SInt16> loop = modeltest::Loop(object, face);
  // The cross products of successive points add up to a vector along the normal, twice as long as
  // the area. The origin's position cancels out because the loop is closed, so the face may lie
  // anywhere and be concave.
  Vector3d sum{0, 0, 0};
  for (std::size_t k = 0; k < loop.size(); ++k) {
    Vector3d c;
    const Vector3d a = modeltest::VertexAt(object, loop[k]), b = modeltest::VertexAt(object, loop[(k + 1) % loop.size()]);
    VectorCross(&a, &b, &c);
    VectorAdd(&sum, &c, &sum);
  }
  return VectorLength(&sum) / 2;
}

std::vector<VLUser3DObject*> Items(VLArray& list) {
  std::vector<VLUser3DObject*> items;
  // VLArray counts from 1. The vector holds the same pointers as the list, not copies of the
  // objects.
  for (long i = 1; i <= list.GetNumItems(); ++i) items.push_back(static_cast<VLUser3DObject*>(list.PointerAt(i)));
  return items;
}

// Object lists that dispose of what they hold.
struct Lists {
  VLArray front{VLArray::kPointerSize}, back{VLArray::kPointerSize};
  ~Lists() {
    // TrimWith leaves its new objects to the caller, and this is where they end. An object must
    // therefore stand in one list only, and a test must not dispose of a piece itself.
    for (VLArray* list : {&front, &back})
      for (VLUser3DObject* object : Items(*list)) object->Dispose();
  }
};

// The plane is where normal · p + offset = 0, and the front is where that sum is positive. Normal
// (0, 0, 1) with offset -0.5 is the plane z = 0.5 with its front above.
std::unique_ptr<CTrimmer> Trimmer(Vector3d normal, double offset) {
  auto trimmer = std::make_unique<CTrimmer>();
  trimmer->SetPlane(&normal, offset);
  return trimmer;
}

// ---- Geometry from polygons ----

TEST(GeometryFromPolygons, MergesPointsIntoSharedVerticesEdgesAndFaces) {
  ShownPhase phase;
  const Vector3d none{0, 0, 1};
  ObjectPtr squares = FromPieces({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}},
                                 none, 99999.0);
  // Of the eight points given, two pairs coincide, which leaves six; the eight sides share one,
  // which leaves seven edges.
  EXPECT_EQ(squares->vertexCount, 6);
  EXPECT_EQ(squares->edgeCount, 7);
  EXPECT_EQ(squares->faceCount, 2);

  // The second triangle always shares (0, 1, 0) with the first. Its first point is moved from (1,
  // 0, 0) by the given amount on each axis: at 0.9e-5 it still merges and four vertices remain, at
  // 2e-5 it becomes a fifth.
  const struct {
    double apart;
    SInt16 vertices;
  } cases[] = {{0.9e-5, 4}, {2e-5, 5}};
  for (const auto& c : cases) {
    ObjectPtr two = FromPieces({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1 + c.apart, c.apart, -c.apart}, {1, 1, 0}, {0, 1, 0}}},
                               none, 99999.0);
    EXPECT_EQ(two->vertexCount, c.vertices) << c.apart;
  }

  // A repeated point goes; a piece left with fewer than three vertices goes.
  ObjectPtr repeated = FromPieces({{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {{5, 5, 5}, {6, 5, 5}, {5, 5, 5}}},
                                  none, 99999.0);
  ASSERT_EQ(repeated->faceCount, 1);
  // The third point falls on vertex 0, which the loop already has, so the loop goes on with the
  // next point as vertex 2.
  EXPECT_EQ(modeltest::Loop(repeated.get(), 0), (std::vector<SInt16>{0, 1, 2}));

  // The new object's attributes.
  EXPECT_EQ(squares->color.red, gDefaultObjectColor.red);
  EXPECT_EQ(squares->drawColor.green, gDefaultObjectColor.green >> 1);
  EXPECT_EQ(squares->phase, gCurrentPhase);
  EXPECT_EQ(squares->currentOpening, -1);
  EXPECT_FALSE(squares->hidden);
}

TEST(GeometryFromPolygons, ClosesTheOpenSideInThePlane) {
  ShownPhase phase;
  // The unit cube's sides and bottom below z = 0.5, each clockwise seen from outside.
  ObjectPtr cube = modeltest::NewObject();
  modeltest::MakeBlock(cube.get());
  std::vector<std::vector<Vector3d>> pieces;
  // Face 4, the top, is left out: its place is the open side that the plane has to close.
  for (SInt16 f : {0, 1, 2, 3, 5}) {
    std::vector<Vector3d> piece;
    for (SInt16 v : modeltest::Loop(cube.get(), f)) {
      Vector3d p = modeltest::VertexAt(cube.get(), v);
      // Only the upper corners move, from z = 1 to 0.5, so the four sides become half as high and
      // the bottom stays.
      p.z = std::min(p.z, 0.5);
      piece.push_back(p);
    }
    pieces.push_back(piece);
  }
  ObjectPtr capped = FromPieces(pieces, {0, 0, 1}, -0.5);
  // The five pieces bring 20 points, which must merge into the eight corners of the half block.
  // The cap adds no vertices, only the sixth face, which comes last with index 5.
  EXPECT_EQ(capped->vertexCount, 8);
  EXPECT_EQ(capped->edgeCount, 12);
  ASSERT_EQ(capped->faceCount, 6);
  EXPECT_TRUE(Closed(capped.get()));
  modeltest::ExpectNear(modeltest::Normal(capped.get(), 5), {0, 0, 1}, 1e-12, "the cap faces out");
  EXPECT_NEAR(Volume(capped.get()), 0.5, 1e-12);

  // The same pieces without a plane to close them: the five faces given and no cap.
  ObjectPtr open = FromPieces(pieces, {0, 0, 1}, 99999.0);
  EXPECT_EQ(open->faceCount, 5);
}

TEST(GeometryFromPolygons, ASheetHasTwoFacesWithOppositeLoops) {
  ShownPhase phase;
  ObjectPtr sheet = modeltest::NewObject();
  modeltest::SetGeometry(sheet.get(), {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {});
  sheet->BuildSheetFaces(4);
  ASSERT_EQ(sheet->faceCount, 2);
  const std::vector<SInt16> a = modeltest::Loop(sheet.get(), 0), b = modeltest::Loop(sheet.get(), 1);
  // The comparison includes the starting vertex: if one loop is 0, 1, 2, 3, the other has to read
  // 3, 2, 1, 0.
  EXPECT_EQ(std::vector<SInt16>(a.rbegin(), a.rend()), b);
  Vector3d opposite = modeltest::Normal(sheet.get(), 1);
  VectorNegate(&opposite);
  modeltest::ExpectNear(modeltest::Normal(sheet.get(), 0), opposite, 1e-12);
}

TEST(GeometryFromPolygons, RefusesAPieceBeyondSixteenBits) {
  ShownPhase phase;
  std::vector<std::vector<Vector3d>> triangles;
  // The triangles lie one unit apart, so no points merge and 33000 vertices are needed, more than
  // the 32767 a SInt16 can count.
  for (int i = 0; i < 11000; ++i) triangles.push_back({{double(i), 0, 0}, {double(i), 1, 0}, {double(i), 0, 1}});
  ObjectPtr object = modeltest::NewObject();
  // The object starts out as a block so that the eight vertices checked at the end show that the
  // refused call left it untouched.
  modeltest::MakeBlock(object.get());
  TrimPieceList list(Pieces(triangles));
  const Vector3d none{0, 0, 1};
  try {
    object->CreateObjectFromPolys(list.Head(), &none, 99999.0);
    ADD_FAILURE() << "33000 vertices were taken";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory);
  }
  EXPECT_EQ(object->vertexCount, 8) << "the object as it was";
}

// ---- Trimming ----

// A trimmer that notes the pieces each side hands it.
struct NotingTrimmer : CTrimmer {
  std::vector<long> pieceCounts;
  void BuildPieces(Handle pieces, VLArray* objects) override {
    // The count is taken before the base method gets to work on the list. Counts pile up over
    // successive planes and cuts; the last one after a cut belongs to the back side.
    pieceCounts.push_back(CountTrimPieces(pieces));
    CTrimmer::BuildPieces(pieces, objects);
  }
};

TEST(Trimming, APlaneMissingOrTouchingFromBehindLeavesTheObject) {
  ShownPhase phase;
  ObjectPtr block = modeltest::NewObject();
  modeltest::MakeBlock(block.get());
  Lists lists;
  const Vector3d up{0, 0, 1};
  NotingTrimmer trimmer;
  trimmer.SetPlane(&up, -5.0);  // z = 5: all behind
  EXPECT_FALSE(block->IsCrossedBy(&trimmer));
  EXPECT_FALSE(block->TrimWith(&trimmer, &lists.front, &lists.back));
  // The top face in the plane and the block in front of it (a plane facing down): no crossing.
  const Vector3d down{0, 0, -1};
  // Here the sum is 1 - z, so the plane is z = 1 and the block below it is in front.
  trimmer.SetPlane(&down, 1.0);
  EXPECT_FALSE(block->IsCrossedBy(&trimmer));
  // Neither plane so far may have got as far as building pieces, nor put anything in the lists.
  EXPECT_TRUE(trimmer.pieceCounts.empty());
  EXPECT_EQ(lists.front.GetNumItems() + lists.back.GetNumItems(), 0);

  // The same plane facing up, the block behind it: a crossing, and the top gives no piece.
  trimmer.SetPlane(&up, -1.0);
  EXPECT_TRUE(block->IsCrossedBy(&trimmer));
  EXPECT_TRUE(block->TrimWith(&trimmer, &lists.front, &lists.back));
  ASSERT_EQ(lists.back.GetNumItems(), 1);
  EXPECT_EQ(trimmer.pieceCounts.back(), 5) << "the four sides and the bottom";
  EXPECT_NEAR(Volume(Items(lists.back)[0]), 1.0, 1e-12);
}

TEST(Trimming, ABlockCutThroughTheMiddleGivesTwoClosedBlocksWithItsAttributes) {
  ShownPhase phase;
  auto* cube = new VLCube;
  Vector3d corners[8];
  // Corners 0 to 3 go round the bottom from (0, 0) over (4, 0) and (4, 2) to (0, 2), and 4 to 7
  // repeat them at z = 3: a block of 4 by 2 by 3.
  for (int k = 0; k < 8; ++k) corners[k] = {k == 1 || k == 2 || k == 5 || k == 6 ? 4.0 : 0.0, k % 4 >= 2 ? 2.0 : 0.0, k >= 4 ? 3.0 : 0.0};
  ASSERT_TRUE(cube->SetCorners(corners));
  ObjectPtr block(cube);
  const RGBColor red{60000, 1000, 2000};
  block->SetColor(&red);
  block->SetPhase(1);
  block->SetMaterialIndex(7);
  block->SetNameText("slab");
  block->CreateDefaultFrame();
  Lists lists;
  NotingTrimmer trimmer;
  const Vector3d east{1, 0, 0};
  trimmer.SetPlane(&east, -1.0);
  ASSERT_TRUE(block->TrimWith(&trimmer, &lists.front, &lists.back));
  // Each side keeps one end face whole and its part of the four long faces, five pieces; the cap
  // makes the sixth face.
  EXPECT_EQ(trimmer.pieceCounts, (std::vector<long>{5, 5}));
  ASSERT_EQ(lists.front.GetNumItems(), 1);
  ASSERT_EQ(lists.back.GetNumItems(), 1);
  double total = 0;
  for (VLUser3DObject* piece : {Items(lists.front)[0], Items(lists.back)[0]}) {
    EXPECT_NE(dynamic_cast<VLCube*>(piece), nullptr);
    EXPECT_EQ(piece->faceCount, 6);
    EXPECT_TRUE(Closed(piece));
    EXPECT_EQ(piece->color.green, 1000);
    EXPECT_EQ(piece->phase, 1);
    EXPECT_EQ(piece->materialId, 7);
    EXPECT_STREQ(piece->name, "slab");
    ASSERT_NE(piece->frame, nullptr);
    // Each piece needs a frame of its own, because an object disposes of the frame it holds.
    EXPECT_NE(piece->frame, block->frame);
    total += Volume(piece);
  }
  EXPECT_NEAR(Volume(Items(lists.front)[0]), 3 * 2 * 3, 1e-9);
  EXPECT_NEAR(total, Volume(block.get()), 1e-9 * Volume(block.get()));
}

TEST(Trimming, ASideOfSixOrMorePiecesIsAPolyhedronAndEachShellAnObject) {
  ShownPhase phase;
  // The L: the side past x = 0.5 keeps seven pieces, the other five.
  ObjectPtr shape = modeltest::NewObject();
  modeltest::MakeLExtrusion(shape.get());
  Lists lists;
  auto trimmer = Trimmer({1, 0, 0}, -0.5);
  ASSERT_TRUE(shape->TrimWith(trimmer.get(), &lists.front, &lists.back));
  ASSERT_EQ(lists.front.GetNumItems(), 1);
  ASSERT_EQ(lists.back.GetNumItems(), 1);
  EXPECT_NE(dynamic_cast<CPolyhedron*>(Items(lists.front)[0]), nullptr);
  EXPECT_NE(dynamic_cast<VLCube*>(Items(lists.back)[0]), nullptr);
  EXPECT_NEAR(Volume(Items(lists.front)[0]) + Volume(Items(lists.back)[0]), 3.0, 3e-9);

  // A U cut across both arms: its concave top and bottom run along the cut and back, and split;
  // the two arm ends are two shells behind.
  ObjectPtr u = modeltest::NewObject();
  modeltest::MakePrism(u.get(), {{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {2, 2, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  Lists cut;
  // The plane is y = 1.5 with the front at smaller y. In front the base joins both arms into one
  // shell of volume 4; behind lie two separate arm ends of 0.5 each.
  auto across = Trimmer({0, -1, 0}, 1.5);
  ASSERT_TRUE(u->TrimWith(across.get(), &cut.front, &cut.back));
  ASSERT_EQ(cut.front.GetNumItems(), 1);
  ASSERT_EQ(cut.back.GetNumItems(), 2);
  double total = 0;
  for (VLArray* list : {&cut.front, &cut.back})
    for (VLUser3DObject* piece : Items(*list)) {
      EXPECT_TRUE(Closed(piece));
      total += Volume(piece);
    }
  EXPECT_NEAR(Volume(Items(cut.back)[0]), 0.5, 1e-9);
  EXPECT_NEAR(total, Volume(u.get()), 1e-9 * Volume(u.get()));
}

TEST(Trimming, APieceWithFewerThanThreePointsOnThePlaneIsNotSplit) {
  // The plane is y = 1, and the square only touches it with the side from (1, 1, 0) to (0, 1, 0),
  // two points.
  auto trimmer = Trimmer({0, 1, 0}, -1.0);
  TrimPieceList list(Pieces({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
  Handle node = list.Head();
  // SplitPiece gets the address of the head and so could replace it; the handle kept above shows
  // that it did not.
  EXPECT_FALSE(trimmer->SplitPiece(&list.Head()));
  EXPECT_EQ(list.Head(), node);
}

TEST(Trimming, OpeningsGoToThePieceThatHoldsThem) {
  ShownPhase phase;
  openingtest::OwnerPtr wall = openingtest::Wall();
  wall->SetPhase(1);
  ASSERT_NE(openingtest::Window(wall.get(), 2, 1, 4, 2.5), nullptr);
  ASSERT_NE(openingtest::Window(wall.get(), 4.5, 1, 5.5, 2.5), nullptr);  // across the cut
  Lists lists;
  auto trimmer = Trimmer({-1, 0, 0}, 5.0);  // in front: x <= 5
  ASSERT_TRUE(wall->TrimWith(trimmer.get(), &lists.front, &lists.back));
  ASSERT_EQ(lists.front.GetNumItems(), 1);
  ASSERT_EQ(lists.back.GetNumItems(), 1);
  auto* front = dynamic_cast<VLOpeningOwner*>(Items(lists.front)[0]);
  auto* back = dynamic_cast<VLOpeningOwner*>(Items(lists.back)[0]);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(front->Openings().size(), 1u);
  // The window from 2 to 4 lies wholly before the cut at 5 and goes to the front piece. The one
  // from 4.5 to 5.5 fits in neither piece and is in neither.
  EXPECT_EQ(back->Openings().size(), 0u);
  EXPECT_EQ(wall->Openings().size(), 2u) << "the cut object keeps its own";
}

TEST(Trimming, ARunOutOfMemoryLeavesTheListsAsTheyWere) {
  ShownPhase phase;
  ObjectPtr shape = modeltest::NewObject();
  modeltest::MakeLExtrusion(shape.get());
  const std::vector<Vector3d> before = modeltest::Vertices(shape.get());
  auto trimmer = Trimmer({1, 0, 0}, -0.5);
  int failures = 0;
  // Each round lets one more allocation succeed than the last, so the failure moves step by step
  // through the whole cut until a round gets to the end. The limit of 5000 stops a cut that never
  // succeeds.
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 5000);
    // Taken before the lists exist and compared after they are gone, so whatever they hold is not
    // counted as lost.
    const long live = PortLiveHandleCount();
    bool done = false;
    {
      Lists lists;
      try {
        // Declared inside the try block, so the limit ends with it, and the checks and clean-up
        // after it are not part of the trial.
        vltest::FailingAllocations failing(allowed);
        done = shape->TrimWith(trimmer.get(), &lists.front, &lists.back);
      } catch (const DETException& e) {
        ++failures;
        EXPECT_TRUE(e.GetCode() == kDEErrorNotEnoughMemory || e.GetCode() == kDEErrorNilPointer) << e.GetCode();
      } catch (const std::bad_alloc&) {
        // Working room of the standard library that could not be had: memory, told as such.
        ++failures;
      }
      if (done) {
        EXPECT_EQ(lists.front.GetNumItems(), 1);
        break;
      }
      // Also reached when TrimWith returns false without throwing: a cut that did not succeed must
      // not leave half its pieces in the lists.
      EXPECT_EQ(lists.front.GetNumItems() + lists.back.GetNumItems(), 0) << allowed;
    }
    EXPECT_EQ(PortLiveHandleCount(), live) << "every block freed at " << allowed;
    EXPECT_EQ(modeltest::Vertices(shape.get()), before);
  }
  // Shows that the failures really struck at many different points; otherwise the checks above
  // would have proved little.
  EXPECT_GT(failures, 10);
}

TEST(Trimming, ALargePolyhedronComesOutWhole) {
  ShownPhase phase;
  std::vector<Vector3d> outline;
  for (int i = 0; i < 300; ++i) outline.push_back({std::cos(i * 2 * M_PI / 300), std::sin(i * 2 * M_PI / 300), 0});
  ObjectPtr drum = modeltest::NewObject();
  modeltest::MakePrism(drum.get(), outline);
  Lists lists;
  auto trimmer = Trimmer({0, 0, 1}, -0.5);
  ASSERT_TRUE(drum->TrimWith(trimmer.get(), &lists.front, &lists.back));
  for (VLArray* list : {&lists.front, &lists.back}) {
    ASSERT_EQ(list->GetNumItems(), 1);
    VLUser3DObject* piece = Items(*list)[0];
    // Each half has 300 corners on either end and 300 sides with two ends: the cut adds as many
    // points as the half loses.
    EXPECT_EQ(piece->vertexCount, 600);
    EXPECT_EQ(piece->faceCount, 302);
    EXPECT_TRUE(Closed(piece));
    EXPECT_NEAR(Volume(piece), Volume(drum.get()) / 2, 1e-9);
  }
}

// ---- An independent measure of the sections ----

bool ShapelyPresent() {
  // The import ends with status 0 only where shapely is installed; the interpreter is looked for
  // first.
  return std::filesystem::exists("/usr/bin/python3") &&
         std::system("/usr/bin/python3 -c 'import shapely' 2>/dev/null") == 0;
}

TEST(Trimming, EachCapHasTheAreaOfTheSectionAnIndependentLibraryFinds) {
  if (!ShapelyPresent()) GTEST_SKIP() << "python3-shapely is not installed";
  ShownPhase phase;
  // A fixed seed gives the same solids on each run, so a failing case can be repeated.
  std::mt19937 random(51);
  std::uniform_real_distribution<double> spread(-1.0, 1.0);
  struct Case {
    double cap;
    std::vector<std::pair<double, double>> section;
  };
  std::vector<Case> cases;
  for (int c = 0; c < 12; ++c) {
    // A regular prism of 3 to 8 sides taken through a random affine map: convex, faces flat.
    std::vector<Vector3d> outline;
    const int sides = 3 + c % 6;
    for (int i = 0; i < sides; ++i) outline.push_back({std::cos(i * 2 * M_PI / sides), std::sin(i * 2 * M_PI / sides), 0});
    ObjectPtr solid = modeltest::NewObject();
    modeltest::MakePrism(solid.get(), outline);
    double m[3][4];
    for (auto& row : m)
      for (double& e : row) e = spread(random);
    // Brings the diagonal to between 1 and 3, which makes a map that squashes the prism nearly
    // flat much less likely.
    for (int k = 0; k < 3; ++k) m[k][k] += 2.0;
    solid->SetArrayPointers();
    for (SInt16 v = 0; v < solid->vertexCount; ++v) {
      const Vector3d p = solid->vertices[v];
      solid->vertices[v] = {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    // The vertices were written directly, so the face planes are worked out anew. The map may also
    // mirror the solid, which is why the faces are oriented afterwards.
    solid->CalcFacePlanes();
    solid->OrientFaces();
    // A plane through the centre with a random normal.
    Vector3d n{spread(random), spread(random), spread(random)}, centre;
    // The search for the cap compares a dot product with -1, which needs a normal of length 1.
    VectorScale(&n, 1.0 / VectorLength(&n), &n);
    solid->GetCentre(&centre);
    const double d = -VectorDot(&n, &centre);
    Lists lists;
    auto trimmer = Trimmer(n, d);
    ASSERT_TRUE(solid->TrimWith(trimmer.get(), &lists.front, &lists.back));
    ASSERT_EQ(lists.front.GetNumItems(), 1);
    VLUser3DObject* piece = Items(lists.front)[0];
    // The front piece's cap faces against the normal.
    Case made{-1.0, {}};
    for (SInt16 f = 0; f < piece->faceCount; ++f) {
      const Vector3d out = modeltest::Normal(piece, f);
      // The cap's outward normal is opposite to n, so their product is -1 up to rounding. If no
      // face matches, cap keeps its -1 and the check after the loop fails.
      if (VectorDot(&out, &n) < -1 + 1e-9) made.cap = Area(piece, f);
    }
    ASSERT_GT(made.cap, 0) << c;
    // The section: where the solid's edges cross the plane, in two axes of the plane.
    Vector3d u{n.y, -n.x, 0};
    // The first choice shrinks to nothing when n is close to the z axis; the second is also square
    // to n and then has a length near 1.
    if (VectorLength(&u) < 0.1) u = {0, n.z, -n.y};
    VectorScale(&u, 1.0 / VectorLength(&u), &u);
    Vector3d w;
    // With n and u square to each other and of length 1, w is too, so areas in these two
    // coordinates are true areas.
    VectorCross(&n, &u, &w);
    solid->SetArrayPointers();
    for (SInt16 e = 0; e < solid->edgeCount; ++e) {
      const Vector3d a = solid->vertices[solid->edges[e].a], b = solid->vertices[solid->edges[e].b];
      const double sa = PlaneEvaluate(&a, &n, d), sb = PlaneEvaluate(&b, &n, d);
      // Only edges with one end on each side cross the plane; a point exactly on it counts as in
      // front. The signs then differ, so the division below cannot be by zero.
      if ((sa < 0) == (sb < 0)) continue;
      // With distances -1 and 3, t is -1 / -4 = 0.25, a quarter of the way from a to b.
      const double t = sa / (sa - sb);
      const Vector3d x{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
      // The points come in the order of the edges, not round the section. That does no harm, since
      // the section of a convex solid is convex and the script takes the hull.
      made.section.push_back({VectorDot(&x, &u), VectorDot(&x, &w)});
    }
    cases.push_back(made);
  }

  vltest::TempFolder folder;
  const std::string in = folder.Path("sections.txt"), script = folder.Path("areas.py"), out = folder.Path("areas.txt");
  {
    std::ofstream points(in);
    // 17 digits carry a double through text without loss.
    points.precision(17);
    for (const Case& c : cases) {
      for (const auto& [x, y] : c.section) points << x << " " << y << " ";
      points << "\n";
    }
  }
  // The stream is a temporary that closes at the end of the statement, so the script is complete
  // on disk before Python starts.
  std::ofstream(script) << "import sys\n"
                           "from shapely.geometry import MultiPoint\n"
                           "out = open(sys.argv[2], 'w')\n"
                           "for line in open(sys.argv[1]):\n"
                           "    v = [float(t) for t in line.split()]\n"
                           "    out.write('%.17g\\n' % MultiPoint(list(zip(v[0::2], v[1::2]))).convex_hull.area)\n";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + in + " " + out).c_str()), 0);
  std::ifstream areas(out);
  for (const Case& c : cases) {
    double area = 0;
    // The script writes one area per line in the order of the cases; a missing line makes the read
    // fail.
    ASSERT_TRUE(areas >> area);
    EXPECT_NEAR(c.cap, area, 1e-9 * area);
  }
}

}  // namespace
