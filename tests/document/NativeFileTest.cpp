// The native model file: a document saved, opened and saved again gives the same text; files
// that are old, new or damaged are refused with their own error and leave no document behind;
// a save that fails leaves the file on the disk as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CArc.h"
#include "CCylinder.h"
#include "CGroup.h"
#include "CPolyhedron.h"
#include "CProgressDialog.h"
#include "AlertSink.h"
#include "CRectangle.h"
#include "CTask.h"
#include "CViewInfo.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DXFImporter.h"
#include "DocumentTestSupport.h"
#include "ExceptionReporting.h"
#include "FilePaths.h"
#include "VLANSIDataFile.h"
#include "FolderOverrides.h"
#include "LargeDocumentText.h"
#include "Q3Core.h"
#include "Refusal.h"
#include "SafeReplace.h"
#include "StandardFile.h"
#include "TextLines.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "VLPolyline.h"
#include "WholeText.h"
#include "WrittenText.h"

namespace {

// The text an object writes as its record (factor 1: the fixture's lengths are in feet).
std::string Record(VLUser3DObject* object) {
  return vltest::WrittenText([&](std::FILE* file) { object->WriteText(file, 1.0); });
}

template <class T>
struct Disposed {
  T* object;
  ~Disposed() { object->Dispose(); }
};

std::string CubeRecord(double x, double y, bool framed, const std::string& openings = {}, double height = 3.0) {
  auto* cube = new VLCube;
  Disposed<VLCube> held{cube};
  cube->InitStorage();
  Vector3d corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = {x + ((i == 1 || i == 2 || i == 5 || i == 6) ? 4.0 : 0.0), y + ((i % 4 >= 2) ? 0.5 : 0.0),
                  (i >= 4 ? height : 0.0)};
  cube->SetCorners(corners);
  if (framed) {
    const double c = std::sqrt(0.5);
    const Vector3d u{c, c, 0}, v{-c, c, 0}, w{0, 0, 1};
    auto* frame = new CObjectTransformer;
    frame->SetAxes(&u, &v, &w);
    cube->SetFrame(frame);
  }
  std::string text = Record(cube);
  if (!openings.empty()) {
    const std::size_t at = text.find("numOpenings: 0\n");
    text.replace(at, 15, openings);
  }
  return text;
}

// An outline, extruded when it is given a height or asked to be (an extrusion of height 0).
std::string PolylineRecord(const std::vector<Vector3d>& points, bool close, double height, bool extrude = false) {
  auto* outline = new VLPolyline;
  Disposed<VLPolyline> held{outline};
  outline->InitStorage();
  for (std::size_t i = 0; i < points.size(); ++i) outline->BuildGeometry(nullptr, i > 0, &points[i], -1, nullptr);
  if (close) outline->closed = 1;
  outline->BuildOutlineEdges(false);
  if (height != 0 || extrude) outline->Extrude(height);
  return Record(outline);
}

template <class Shape>
std::string DraggedRecord(Shape* shape, const Vector3d& from, const Vector3d& to) {
  Disposed<Shape> held{shape};
  shape->BuildGeometry(nullptr, false, &from, -1, nullptr);
  shape->BuildGeometry(nullptr, true, &to, -1, nullptr);
  return Record(shape);
}

// A block drawn in plan by a drag through the points: flat, since the drag stays at z = 0; and
// when asked, the wall continued from it to a further point.
std::string DraggedBlockRecords(const std::vector<Vector3d>& path, const Vector3d* wallTo = nullptr) {
  auto* block = new VLCube;
  Disposed<VLCube> held{block};
  block->InitStorage();
  for (std::size_t i = 0; i < path.size(); ++i) block->BuildGeometry(nullptr, i > 0, &path[i], -1, nullptr);
  std::string text = Record(block);
  if (wallTo) {
    VLCube* wall = block->ContinueWall(wallTo, 3, false);
    EXPECT_NE(wall, nullptr);
    if (!wall) return text;
    Disposed<VLCube> heldWall{wall};
    text += Record(wall);
  }
  return text;
}

std::string PolyhedronRecord() {
  auto* mesh = new CPolyhedron;
  Disposed<CPolyhedron> held{mesh};
  mesh->InitStorage();
  const Vector3d points[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {0, 1, 0}, {1, 1, 1}, {2, 1, 1}};
  mesh->BuildMesh(2, 3, points, false);
  return Record(mesh);
}

const char kOpening[] =
    "numOpenings: 1\nOpening:\nfaces: 4 2\nnumVerts: 8\n"
    "1 0.0 1 1\n2 0.0 1 1\n2 0.0 2 1\n1 0.0 2 1\n1 0.5 1 1\n2 0.5 1 1\n2 0.5 2 1\n1 0.5 2 1\n";

// A five-point polyline opening through the same block, beside the rectangular one.
const char kPolylineOpening[] =
    "PolyOpening:\nfaces: 4 2\nnumVerts: 10\n"
    "2.5 0.0 0.5 1\n3.5 0.0 0.5 1\n3.5 0.0 1.5 1\n3 0.0 2 1\n2.5 0.0 1.5 1\n"
    "2.5 0.5 0.5 1\n3.5 0.5 0.5 1\n3.5 0.5 1.5 1\n3 0.5 2 1\n2.5 0.5 1.5 1\n";

// Both openings of the first block of the fixture.
std::string TwoOpenings() {
  std::string text = kOpening;
  text.replace(0, std::string("numOpenings: 1").size(), "numOpenings: 2");
  return text + kPolylineOpening;
}

// A document of every kind of record: phases, materials of every kind, saved views, blocks
// (one with an opening, one turned), a group holding a group, polylines, extrusions, dragged
// shapes, a polyhedron, and flat objects (a block, a block and its wall drawn in plan, an
// extrusion of height 0), every object record as the objects write it.
std::string FixtureText() {
  std::string text = "4\n//\tfixture.vl\n//\tNumber of Objects: 12\n";
  text +=
      "\nLatitude: 35.5\nGroundPlaneVisible: 0\nGroundColor: 100  200  300\nSkyColor: 400  500  600\n"
      "ObjectColor: 7  8  9\n"
      "\nnumPhases: 3\nPhase: Site\n1  1  1\nPhase: Walls\n2  0  1\nPhase: Roof\n5  1  0\nCurrPhase: 2\n"
      "\nnumMaterials: 5\n\nMaterial: none\n0\n"
      "\nMaterial: Brick\n3\nMaterialType: Properties\nColor: 0.5 0.25 0.125\nOpacity: 0.75\n"
      "SpecularReflectivity: 0.5\nSmoothnessExponent: 4\n"
      "\nMaterial: Lamp\n4\nMaterialType: Spot_Light\nColor: 1 1 0.5\nBrightness: 0.75\n"
      "Attentuation: kQ3AttenuationTypeInverseDistance\nInnerHalfAngle: 0.25\nFallOff: kQ3FallOffTypeCosine\n"
      "OuterHalfAngle: 0.5\n"
      "\nMaterial: Bulb\n5\nMaterialType: Point_Light\nColor: 1 1 1\nBrightness: 1\n"
      "Attentuation: kQ3AttenuationTypeNone\n"
      "\nMaterial: Wood\n9\nMaterialType: Centered_Texture\nPictureFile: wood grain.pict\nOpacity: 1\n"
      "SpecularReflectivity: 0.25\nSmoothnessExponent: 2\nTextureWidthAndHeight: 2, 3\n"
      "\nView: North side\n3\nViewType: NorthElevation\nEyePoint: 10 -50 5\nLookPoint: 10 0 5\nScriptView: 1\n"
      "\nView: \n4\nViewType: Axonometric\nEyePoint: 1 2 3\nLookPoint: 0 0 0\nScriptView: 0\n";
  text += CubeRecord(0, 0, false, TwoOpenings());
  text += CubeRecord(10, 0, true);
  text += PolylineRecord({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, false, 0);
  text += "\nGroup:\nPrevious 2 objects\nName: inner\n";
  text += PolylineRecord({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true, 3);
  text += "\nGroup:\nPrevious 2 objects\nName: outer\n";
  text += PolylineRecord({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}, {1, 4, 0}}, false, 2.5);
  auto* arc = new CArc;
  arc->InitArc(8);
  text += DraggedRecord(arc, {0, 0, 0}, {3, 2, 0});
  auto* cylinder = new CCylinder;
  cylinder->InitCylinder(12);
  text += DraggedRecord(cylinder, {5, 5, 0}, {7, 7, 0});
  auto* rectangle = new CRectangle;
  rectangle->InitRectangle();
  text += DraggedRecord(rectangle, {0, 0, 1}, {2, 3, 1});
  text += PolyhedronRecord();
  text += CubeRecord(20, 0, false, {}, 0.0);
  const Vector3d wallTo{9, 4, 0};
  text += DraggedBlockRecords({{0, 10, 0}, {2, 11, 0}, {3, 10.5, 0}, {6, 11, 0}}, &wallTo);
  text += PolylineRecord({{0, 20, 0}, {3, 20, 0}, {3, 22, 0}, {0, 22, 0}}, true, 0, true);
  return text;
}

// Everything but line 2 (the path).
std::string WithoutPath(const std::string& text) {
  const std::size_t first = text.find('\n');
  const std::size_t second = text.find('\n', first + 1);
  return text.substr(0, first) + text.substr(second);
}

class NativeFile : public DocumentFixture {
 protected:
  // Opens the file as the application does; the document, or null when the open failed.
  VLDocument* Open(const std::string& path) { return OpenTextFile(path); }
  void SaveAs(VLDocument* document, const std::string& path) {
    StandardFileReply reply;
    reply.sfGood = true;
    ASSERT_TRUE(vlfiles::SpecFromPath(path, &reply.sfFile));
    EXPECT_TRUE(document->DoSaveAs(&reply));
  }
  // Opening the text fails with the code (and leaves no document); the alerts shown.
  void ExpectRefused(const std::string& text, std::int32_t code, int alert, const std::string& what) {
    const std::string path = temp.Write("bad.vl", text);
    vlalert::ClearLog();
    std::int32_t caught = 0;
    try {
      auto* document = static_cast<VLDocument*>(gNativeDocumentMaker());
      Owned<VLDocument> held(document);
      document->InitNewDocument(app, true, 0);
      SFReply reply;
      ASSERT_TRUE(vlui::FillOpenReply(path, &reply));
      document->OpenFile(&reply);
    } catch (DETException& e) {
      caught = e.GetCode();
    }
    EXPECT_EQ(caught, code) << what;
    // Through the application: the alert, and no document, window or progress dialog left.
    const std::size_t before = Documents().size();
    EXPECT_EQ(Open(path), nullptr) << what;
    EXPECT_EQ(Documents().size(), before) << what;
    const std::vector<int> shown = AlertIds();
    if (alert != 0) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), alert), shown.end()) << what;
    }
    if (gProgressDialog) {
      EXPECT_FALSE(gProgressDialog->busy) << what;
    }
  }
};

// The same round trip with the default preference file (no file yet: the default set is written),
// whose "Brick" and "Wood" are not the fixture's: the document keeps its own materials as its file
// gives them, and the set adds after them only the names the document lacks. Opening changes
// nothing the user must save.
TEST_F(NativeFile, TheDefaultPreferencesLeaveTheOpenedDocumentsMaterialsAsItsFileHasThem) {
  const auto materialsOf = [](const std::string& text) {
    const std::size_t from = text.find("\nMaterial: none\n0\n");
    return text.substr(from, text.find("\nView:") - from);
  };
  const std::string fixture = temp.Write("fixture.vl", FixtureText());
  config.Write("velmora/Textures/VL Material Prefs", "# no materials\n");
  VLDocument* own = Open(fixture);
  ASSERT_NE(own, nullptr);
  const std::string a = temp.Path("a.vl"), b = temp.Path("b.vl"), c = temp.Path("c.vl");
  SaveAs(own, a);
  const std::string ownBlock = materialsOf(vltest::TempFolder::Read(a));

  std::filesystem::remove(config.Root() / "velmora" / "Textures" / "VL Material Prefs");
  VLDocument* opened = Open(fixture);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->IsChanged());
  SaveAs(opened, b);
  const std::string block = materialsOf(vltest::TempFolder::Read(b));
  EXPECT_EQ(block.substr(0, ownBlock.size()), ownBlock);
  std::vector<std::string> added;
  D3TMaterialList* list = opened->GetMaterialList();
  for (long i = 5; i <= list->GetCount(); ++i) added.push_back(PStrToStd(list->GetMaterialAt(i)->GetName()));
  EXPECT_EQ(added, (std::vector<std::string>{"White", "Concrete", "Glass", "Roof Tiles", "Grass"}));

  // Opened again, it adds nothing more and saves the same text.
  VLDocument* again = Open(temp.Write("copy.vl", vltest::TempFolder::Read(b)));
  ASSERT_NE(again, nullptr);
  SaveAs(again, c);
  EXPECT_EQ(WithoutPath(vltest::TempFolder::Read(c)), WithoutPath(vltest::TempFolder::Read(b)));
}

TEST_F(NativeFile, SavedOpenedAndSavedAgainGivesTheSameText) {
  // Material preferences of comments only: the document's materials are the file's.
  config.Write("velmora/Textures/VL Material Prefs", "# no materials\n");
  const std::string written = FixtureText();
  const std::string fixture = temp.Write("fixture.vl", written);
  VLDocument* first = Open(fixture);
  ASSERT_NE(first, nullptr);
  const std::string a = temp.Path("a.vl"), b = temp.Path("b.vl");
  SaveAs(first, a);
  // A copy: the first document holds a.vl now, and a file open already is not opened twice.
  VLDocument* second = Open(temp.Write("copy.vl", vltest::TempFolder::Read(a)));
  ASSERT_NE(second, nullptr);
  SaveAs(second, b);
  const std::string textA = vltest::TempFolder::Read(a), textB = vltest::TempFolder::Read(b);
  EXPECT_EQ(WithoutPath(textA), WithoutPath(textB));
  EXPECT_NE(textA.find("//\t" + a + "\n"), std::string::npos);
  // Read once, the objects write what they wrote before: flat ones, whose faces have no inside
  // to turn toward, and nameless ones too.
  const auto objectsOf = [](const std::string& text) { return text.substr(std::min(text.find("\nCube:"), text.size())); };
  EXPECT_EQ(objectsOf(textA), objectsOf(written));

  // The reopened model is the first: objects, nesting and order, names, phases, materials, views.
  const std::vector<VLUser3DObject*> one = ModelObjects(first), two = ModelObjects(second);
  ASSERT_EQ(one.size(), 11u);
  ASSERT_EQ(two.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i]->typeCode, two[i]->typeCode) << i;
    EXPECT_EQ(Record(one[i]), Record(two[i])) << i;
  }
  auto* outer = dynamic_cast<CGroup*>(two[1]);
  ASSERT_NE(outer, nullptr);
  EXPECT_STREQ(outer->name, "outer");
  const std::vector<VLUser3DObject*> members = outer->MemberList();
  ASSERT_EQ(members.size(), 2u);
  // The last record before a group is its first member.
  auto* inner = dynamic_cast<CGroup*>(members[1]);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->name, "inner");
  ASSERT_EQ(inner->MemberList().size(), 2u);
  EXPECT_EQ(inner->MemberList()[0]->typeCode, kObjectTypePolyline);
  EXPECT_NE(inner->MemberList()[1]->frame, nullptr);  // the turned block
  EXPECT_EQ(members[0]->typeCode, kObjectTypeExtrusion);
  EXPECT_EQ(one[0]->openingCount, 2);
  EXPECT_EQ(two[0]->openingCount, 2);
  EXPECT_EQ(two[6]->typeCode, kObjectTypePolyhedron);
  EXPECT_EQ(second->GetPhases()->GetNumItems(), 3);
  EXPECT_EQ(second->GetPhases()->KeyAt(3), 5);
  EXPECT_EQ(second->GetCurrentPhase(), 2);
  EXPECT_EQ(second->GetMaterialList()->GetCount(), 4);
  EXPECT_EQ(second->GetSavedViews()->GetNumItems(), 3);    // the working view and two saved
  EXPECT_EQ(second->GetWalkthroughViews()->GetNumItems(), 2);
  EXPECT_NEAR(second->GetLatitude(), 35.5, 1e-9);
  EXPECT_NE(textA.find("GroundColor: 100  200  300\nSkyColor: 400  500  600\n"), std::string::npos);
  EXPECT_NE(textA.find("Attentuation: kQ3AttenuationTypeInverseDistance\n"), std::string::npos);
  EXPECT_NE(textA.find("\nView: \n4\n"), std::string::npos);
}

// The model box an open leaves is the one taken afresh from the grid and every object: with
// groups (the fixture) and without (walls with windows, whose boxes are taken as they are read).
TEST_F(NativeFile, TheModelBoxOfAnOpenedFileIsTheBoxOfItsObjects) {
  const std::string texts[] = {FixtureText(), vltest::LargeDocumentText(250, true)};
  int n = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(n == 0 ? "the fixture" : "walls");
    VLDocument* document = Open(temp.Write("box" + std::to_string(n++) + ".vl", text));
    ASSERT_NE(document, nullptr);
    const double* box = document->GetModelBox();
    const std::vector<double> opened(box, box + 6);
    document->RecomputeModelBounds();
    EXPECT_EQ(opened, std::vector<double>(box, box + 6));
    EXPECT_LT(box[0], box[3]);
    // The walls reach x = 495 + 4, far beyond the grid.
    if (n == 2) {
      EXPECT_EQ(box[3], 499.0);
    }
    document->Close(false);
  }
}

// The plan the large-model benchmark opens is a document as a user's generator would write it:
// every wall, along either axis, takes its opening, and the names and phases come through.
TEST_F(NativeFile, TheGeneratedPlanOpensWhole) {
  VLDocument* document = Open(temp.Write("plan.vl", vltest::LargePlanText(2)));
  ASSERT_NE(document, nullptr);
  const std::vector<VLUser3DObject*> objects = ModelObjects(document);
  ASSERT_EQ(objects.size(), 10u);
  const char* names[] = {"south wall", "north wall", "west wall", "east wall", "floor"};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string name = "Room " + std::to_string(i / 5 + 1) + " " + names[i % 5];
    ASSERT_NE(objects[i]->name, nullptr);
    EXPECT_EQ(std::string(objects[i]->name), name);
    EXPECT_EQ(objects[i]->phase, i < 5 ? 2 : 3);
    EXPECT_EQ(objects[i]->openingCount, i % 5 == 4 ? 0 : 1);
  }
  EXPECT_EQ(document->GetPhases()->GetNumItems(), 4);
  document->Close(false);
}

TEST_F(NativeFile, OpeningKeepsTheSnapSpacingTheFileGives) {
  std::string text = FixtureText();
  const std::string header = "//\tNumber of Objects: 12\n";
  const double defaultSpacing = vltext::DefaultLength(VLDocument::kSnapGridDefault, 0.5);
  VLDocument* without = Open(temp.Write("without.vl", text));
  ASSERT_NE(without, nullptr);
  EXPECT_DOUBLE_EQ(without->GetSnapGridSpacing(), defaultSpacing);  // the file gives none

  text.insert(text.find(header) + header.size(), "SnapGridSpacing: 2\n");
  VLDocument* with = Open(temp.Write("with.vl", text));
  ASSERT_NE(with, nullptr);
  EXPECT_NE(with->GetSnapGridSpacing(), defaultSpacing);
  const std::string saved = temp.Path("saved.vl");
  SaveAs(with, saved);
  EXPECT_NE(vltest::TempFolder::Read(saved).find("\nSnapGridSpacing: 2\n"), std::string::npos);
}

TEST_F(NativeFile, LineEndsOfEveryKindReadAlike) {
  const std::string text = FixtureText();
  std::string cr = text, crlf;
  for (char& c : cr)
    if (c == '\n') c = '\r';
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::vector<std::string> saved;
  for (const auto& [name, bytes] : {std::pair{"lf.vl", text}, {"cr.vl", cr}, {"crlf.vl", crlf}}) {
    VLDocument* document = Open(temp.Write(name, bytes));
    ASSERT_NE(document, nullptr) << name;
    EXPECT_EQ(document->GetLineDelimiter(), std::string(name) == "cr.vl" ? 13 : 10);
    const std::string out = temp.Path(std::string("out-") + name);
    SaveAs(document, out);
    saved.push_back(WithoutPath(vltest::TempFolder::Read(out)));
  }
  EXPECT_EQ(saved[0], saved[1]);
  EXPECT_EQ(saved[0], saved[2]);
}

TEST_F(NativeFile, OlderFilesAskFirstAndNewerOnesAreRefused) {
  const std::string old = "//\told file\nPhase: A\n1 1\nPhase: B\n1 1\nPhase: C\n0 1\n";
  answers = {1};
  VLDocument* document = Open(temp.Write("old.vl", old));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(AlertIds(), std::vector<int>{VLDocument::kOlderFileAlert});
  EXPECT_EQ(document->GetFileVersion(), 0);
  ASSERT_EQ(document->GetPhases()->GetNumItems(), 3);
  for (long i = 1; i <= 3; ++i) EXPECT_EQ(document->GetPhases()->KeyAt(i), i);

  // Any other answer ends the open without a word.
  answers = {2, 2};
  ExpectRefused(old, kDEErrorSilent, 0, "declined");
  ExpectRefused("5\n//\tnewer\n", VLDocument::kErrorNewerFile, 4018, "newer");
}

TEST_F(NativeFile, DamagedFilesAreRefusedWithTheirError) {
  const std::string head = "4\n//\tdamaged\n";
  const std::string cube = CubeRecord(0, 0, false);
  std::string cut = head + cube.substr(0, cube.size() / 2);
  std::string tooMany = head + cube;
  tooMany.replace(tooMany.find("numVerts: 8"), 11, "numVerts: 9");
  std::string negative = head + cube;
  negative.replace(negative.find("numEdges: 12"), 12, "numEdges: -1");
  std::string badEdge = head + cube;
  badEdge.replace(badEdge.find("numEdges: 12\n0 1"), 16, "numEdges: 12\n0 8");
  std::string badLoop = head + cube;
  const std::size_t faces = badLoop.find("numFaces:");
  badLoop.replace(badLoop.find("numVerts: 4\n", faces), 14, "numVerts: 4\n99");
  const struct {
    const char* what;
    std::string text;
    std::int32_t code;
    int alert;
  } cases[] = {
      {"empty file", "", kDEErrorNotAValidVelmoraFile, 4010},
      {"binary data", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), kDEErrorNotAValidVelmoraFile, 4010},
      {"no comment line", "4\nCube:\n", kDEErrorNotAValidVelmoraFile, 4010},
      {"unknown keyword", head + "Cubes:\n", VLDocument::kErrorDamagedFile, 4019},
      {"record cut short", cut, VLDocument::kErrorDamagedFile, 4019},
      {"count larger than what follows", tooMany, VLDocument::kErrorDamagedFile, 4019},
      {"negative count", negative, VLDocument::kErrorDamagedFile, 4019},
      {"edge index outside the list", badEdge, VLDocument::kErrorDamagedFile, 4019},
      {"loop index outside the list", badLoop, VLDocument::kErrorDamagedFile, 4019},
      {"opening on a face the owner lacks", head + CubeRecord(0, 0, false, std::string(kOpening).replace(35, 3, "0 9")),
       VLDocument::kErrorDamagedFile, 4019},
      {"polyline opening without its faces line",
       head + CubeRecord(0, 0, false, TwoOpenings().replace(TwoOpenings().find("faces: 4 2\nnumVerts: 10"), 10, "face: 4 2")),
       VLDocument::kErrorDamagedFile, 4019},
      {"polyline opening of an odd vertex count",
       head + CubeRecord(0, 0, false, TwoOpenings().replace(TwoOpenings().find("numVerts: 10"), 12, "numVerts: 9")),
       VLDocument::kErrorDamagedFile, 4019},
      {"polyline opening with fewer vertex lines than its count",
       head + CubeRecord(0, 0, false, TwoOpenings().replace(TwoOpenings().find("numVerts: 10"), 12, "numVerts: 12")),
       VLDocument::kErrorDamagedFile, 4019},
      {"phase number twice", head + "Phase: A\n1 1 1\nPhase: B\n1 1 1\n", VLDocument::kErrorDamagedFile, 4019},
      {"view type in lower case", head + "\nView: Top\n2\nViewType: plan\nEyePoint: 0 0 9\nLookPoint: 0 0 0\n" + cube,
       VLDocument::kErrorDamagedFile, 4019},
  };
  for (const auto& c : cases) ExpectRefused(c.text, c.code, c.alert, c.what);
  // The alert shows where reading stopped.
  EXPECT_EQ(PStrToStd(gErrorMessage).rfind("Cubes:", 0), std::string::npos);
  ExpectRefused(head + "Cubes: 3\n", VLDocument::kErrorDamagedFile, 4019, "message");
  EXPECT_EQ(PStrToStd(gErrorMessage).rfind("Cubes:", 0), 0u);
}

TEST_F(NativeFile, AFileThatIsNoDocumentIsNamedAndToldForWhatItIs) {
  std::filesystem::create_directory(temp.Path("plans.vl"));
  const struct {
    std::string name;
    std::string bytes;  // none: the folder above
    std::string said;
  } cases[] = {
      {"notes.txt", "Shopping list\n", "\u201cnotes.txt\u201d is not a Velmora document."},
      {"empty.vl", "", "\u201cempty.vl\u201d is not a Velmora document."},
      {"plan.dxf", "  0\nSECTION\n  2\nHEADER\n", "\u201cplan.dxf\u201d is a DXF drawing: Velmora imports drawings, it cannot open one as a document."},
      {"plan copy.txt", "999\ncomment\n  0\nSECTION\n", "\u201cplan copy.txt\u201d is a DXF drawing: Velmora imports drawings, it cannot open one as a document."},
      {"site.dwg", std::string("AC1014\0\0\0", 9), "\u201csite.dwg\u201d is a DWG drawing: Velmora imports drawings, it cannot open one as a document."},
      {"old.vl", std::string("AC1012\0\0\0", 9), "\u201cold.vl\u201d is a DWG drawing: Velmora imports drawings, it cannot open one as a document."},
      {"plans.vl", "", "\u201cplans.vl\u201d is a folder, not a document."},
  };
  for (const auto& c : cases) {
    const std::string path = c.name == "plans.vl" ? temp.Path(c.name) : temp.Write(c.name, c.bytes);
    SFReply reply;
    ASSERT_TRUE(vlui::FillOpenReply(path, &reply)) << c.name;
    // The types the program's file-type table gives by extension; a folder keeps its own.
    if (c.name.ends_with(".dxf"))
      reply.fType = FourCC("\0DXF");
    else if (c.name.ends_with(".dwg"))
      reply.fType = FourCC("\0DWG");
    else if (!c.bytes.empty() || c.name == "empty.vl")
      reply.fType = FourCC("TEXT");
    vlalert::ClearLog();
    const std::size_t before = Documents().size();
    // As an event step does: what the open raises is reported.
    try {
      app->OpenDocument(&reply);
    } catch (CException& e) {
      ReportException(e);
    }
    EXPECT_EQ(Documents().size(), before) << c.name;
    // (The first open of a text file may warn about the scene library first.)
    ASSERT_FALSE(vlalert::Log().empty()) << c.name;
    EXPECT_EQ(vlalert::Log().back().id, 4010) << c.name;
    EXPECT_EQ(vlalert::Log().back().texts, std::vector<std::string>{c.said}) << c.name;
  }
}

TEST_F(NativeFile, FortyNineSavedViewsAreKeptAndSavedBackAsTheyWere) {
  // Fifty view records of every type, every other one a script view, the last one followed
  // directly by a cube.
  constexpr const char* kTypes[] = {"Perspective",   "Plan",          "NorthElevation", "SouthElevation",
                                    "EastElevation", "WestElevation", "Axonometric"};
  std::vector<std::string> records;
  for (int i = 1; i <= 50; ++i) {
    char record[256];
    std::snprintf(record, sizeof record,
                  "\nView: View %d\n%d\nViewType: %s\nEyePoint: %g %g %g\nLookPoint: %g %g %g\nScriptView: %d\n", i,
                  i + 1, kTypes[i % 7], 1.5 * i, -20.0 - i, 5.25, double(i), 0.125 * i, 0.0, i % 2);
    records.push_back(record);
  }
  std::string text = "4\n//\tviews.vl\n";
  for (const std::string& record : records) text += record;
  text += CubeRecord(0, 0, false);
  VLDocument* document = Open(temp.Write("views.vl", text));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(ModelObjects(document).size(), 1u) << "the cube after the last view";
  VLArray* views = document->GetSavedViews();
  ASSERT_EQ(views->GetNumItems(), VLDocument::kMaxViews) << "the working view and the first 49";
  Str255 name;
  document->GetSavedView(50)->GetName(name);
  EXPECT_EQ(PStrToStd(name), "View 49");
  EXPECT_EQ(document->GetSavedView(50)->GetMenuNumber(), 50);
  // The walk-through list: the working view's copy, then a copy of each script view kept.
  VLArray* walk = document->GetWalkthroughViews();
  ASSERT_EQ(walk->GetNumItems(), 1 + 25);
  auto* copy = static_cast<CViewInfo*>(walk->PointerAt(2));
  CViewInfo* first = document->GetSavedView(2);
  EXPECT_NE(copy, first);
  EXPECT_TRUE(copy->Equals(first));
  first->SetName(Str255("Renamed"));
  copy->GetName(name);
  EXPECT_EQ(PStrToStd(name), "View 1") << "the walk-through copy is a separate view";
  first->SetName(Str255("View 1"));
  EXPECT_GE(document->GetViewNumberCounter(), 50);

  const std::string saved = temp.Path("saved.vl");
  SaveAs(document, saved);
  const std::string written = vltest::TempFolder::Read(saved);
  std::string expected;
  for (int i = 0; i < 49; ++i) expected += records[std::size_t(i)];
  const std::size_t from = written.find("\nView: ");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(written.substr(from, expected.size()), expected);
  EXPECT_EQ(written.find("View 50"), std::string::npos);
}

TEST_F(NativeFile, AGroupAskingForMoreObjectsThanThereAreTakesWhatIsThere) {
  const std::string text = "4\n//\tg\n" + CubeRecord(0, 0, false) + "\nGroup:\nPrevious 5 objects\nName: all\n" +
                           "\nGroup:\nPrevious -2 objects\nName: none\n";
  VLDocument* document = Open(temp.Write("group.vl", text));
  ASSERT_NE(document, nullptr);
  const std::vector<VLUser3DObject*> objects = ModelObjects(document);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(static_cast<CGroup*>(objects[0])->MemberList().size(), 1u);
  EXPECT_EQ(static_cast<CGroup*>(objects[1])->MemberList().size(), 0u);
  EXPECT_EQ(document->GetSectionPlane(), document->GetObjectList()->PointerAt(1));
}

// A block that counts how often its face planes are computed.
class CountingCube : public VLCube {
 public:
  void CalcFacePlanes() override {
    ++calls;
    VLCube::CalcFacePlanes();
  }
  int calls = 0;
};

TEST_F(NativeFile, ReadingAGroupLeavesItsFinishedMembersAlone) {
  // Each group record wraps the object read before it: a member is finished when its group is
  // read, and no group goes down its members again (that made opening cubic in the depth).
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  auto* cube = new CountingCube;
  cube->InitStorage();
  document->GetObjectList()->AppendPointer(cube);
  std::string text = "4\n//\tgroups\n";
  for (int level = 0; level < 5; ++level) text += "\nGroup:\nPrevious 1 objects\nName: g\n";
  vltext::MemoryTextBuffer buffer(text);
  std::istream in(&buffer);
  document->Read(in);
  EXPECT_FALSE(in.fail());
  ASSERT_EQ(ModelObjects(document).size(), 1u);
  EXPECT_EQ(CGroup::NestingOf(ModelObjects(document)[0]), 5);
  EXPECT_EQ(cube->calls, 0);
}

TEST_F(NativeFile, ValuesTheFileCannotKeepAreRefusedWhereReadWithTheirReason) {
  const std::string head = "4\n//\thostile\n";
  const std::string cube = CubeRecord(0, 0, false);
  // The block with its first vertex replaced.
  const auto withVertex = [&](const std::string& vertex) {
    std::string text = head + cube;
    const std::size_t first = text.find("numVerts: 8\n") + 12;
    text.replace(first, text.find('\n', first) - first, vertex);
    return text;
  };
  const auto view = [&](const std::string& name, const std::string& eye, const std::string& look) {
    return head + "\nView: " + name + "\n3\nViewType: Perspective\nEyePoint: " + eye + "\nLookPoint: " + look +
           "\nScriptView: 0\n";
  };
  const struct {
    const char* what;
    std::string text;
    const char* reason;
    const char* stoppedAt;  // the start of the alert's text
  } cases[] = {
      {"a view whose direction no double holds", view("Far", "1e308 -1e308 1e308", "-1e308 1e308 0"),
       "a saved view's eye and look points lie farther apart than a number can hold", "Far"},
      {"a view point past a double in the file's unit", "4\n//\tm\nLengthUnits: Meters.2\n" + view("Huge", "1e308 0 0", "0 0 0").substr(head.size()),
       "a saved view's eye and look points lie farther apart than a number can hold", "Huge"},
      {"a vertex beyond 10,000,000 feet", withVertex("20000000 0 0 1"),
       "a vertex lies more than 10,000,000 feet from the origin", "20000000 0 0 1"},
      {"a vertex beyond 10,000,000 feet in inches", "4\n//\tin\nLengthUnits: Inches.2\n" + withVertex("1.3e8 0 0 1").substr(head.size()),
       "a vertex lies more than 10,000,000 feet from the origin", "1.3e8 0 0 1"},
      {"an opening's vertex beyond it",
       head + CubeRecord(0, 0, false, std::string(kOpening).replace(std::string(kOpening).find("1 0.0 1 1"), 9, "1 0.0 1e9 1")),
       "a vertex lies more than 10,000,000 feet from the origin", "1 0.0 1e9 1"},
      {"a vertex of NaNs", withVertex("nan nan nan 1"), "a vertex is not a finite point", "nan nan nan 1"},
      {"a vertex of an infinity", withVertex("1 -inf 0 1"), "a vertex is not a finite point", "1 -inf 0 1"},
      {"a vertex past a double", withVertex("1 0 1e999 1"), "a vertex is not a finite point", "1 0 1e999 1"},
      {"a vertex with a word", withVertex("1 2 three 1"), "a vertex holds a value that is not a number", "1 2 three 1"},
      {"an unknown keyword", head + "Cubes: 3\n", "the keyword is not one the file knows", "Cubes: 3"},
  };
  for (const auto& c : cases) {
    vlcore::ClearRefusal();
    ExpectRefused(c.text, VLDocument::kErrorDamagedFile, 4019, c.what);
    EXPECT_STREQ(vlcore::LastRefusal(), c.reason) << c.what;
    EXPECT_EQ(PStrToStd(gErrorMessage).rfind(c.stoppedAt, 0), 0u) << c.what << ": " << PStrToStd(gErrorMessage);
    // The alert names the file and says why, then where reading stopped.
    std::string reason = c.reason;
    reason[0] = char(std::toupper(static_cast<unsigned char>(reason[0])));
    ASSERT_FALSE(vlalert::Log().empty()) << c.what;
    const vlalert::Record& shown = vlalert::Log().back();
    ASSERT_EQ(shown.texts.size(), 1u) << c.what;
    EXPECT_EQ(shown.texts[0].rfind("Velmora could not read the file. \u201c" + vlfiles::LeafName(temp.Path("bad.vl")) +
                                       "\u201d: " + reason + ". Reading stopped at: " + c.stoppedAt,
                                   0),
              0u)
        << c.what << ": " << shown.texts[0];
  }

  // At the limit a vertex is kept, in any unit: also the rounding a file in another unit gives.
  for (const std::string& text : {withVertex("10000000 -10000000 0 1"),
                                   "4\n//\tm\nLengthUnits: Meters.2\n" + withVertex("3.048e+06 0 0 1").substr(head.size())}) {
    VLDocument* document = Open(temp.Write("limit.vl", text));
    ASSERT_NE(document, nullptr) << vlcore::LastRefusal();
    VLUser3DObject* block = ModelObjects(document).at(0);
    block->SetArrayPointers();
    EXPECT_LE(std::fabs(block->vertices[0].x), vltext::kLargestCoordinate);
    EXPECT_NEAR(std::fabs(block->vertices[0].x), vltext::kLargestCoordinate, 1.0);
    document->Close(false);
  }
}

// No document holds a zero byte: a file that does is refused before its text is read, a drawing
// told as one; text handed to the reader itself refuses one where a name holds it.
TEST_F(NativeFile, AZeroByteRefusesTheFileBeforeAnythingIsRead) {
  const std::string head = "4\n//\tzero\n";
  const std::string cube = CubeRecord(0, 0, false);
  const struct {
    const char* what;
    std::string text;
    const char* stoppedAt;
  } cases[] = {
      {"an object's name", head + std::string(cube).replace(cube.find("Name:") + 5, 0, std::string(" a\0b", 4)), "a"},
      {"a group's name", head + cube + std::string("\nGroup:\nPrevious 1 objects\nName: g\0h\n", 37), "g"},
      {"a phase name", head + std::string("Phase: P\0Q\n1 1 1\n", 17), "P"},
      {"a view name", head + std::string("\nView: V\0W", 10) + "\n3\nViewType: Plan\nEyePoint: 1 2 3\nLookPoint: 0 0 0\n", "V"},
  };
  for (const auto& c : cases) {
    ExpectRefused(c.text, kDEErrorNotAValidVelmoraFile, 4010, c.what);
    ASSERT_FALSE(vlalert::Log().empty()) << c.what;
    EXPECT_EQ(vlalert::Log().back().texts,
              std::vector<std::string>{"\u201cbad.vl\u201d holds a zero byte, which no Velmora document holds: it is "
                                       "damaged or not a document."})
        << c.what;
    VLDocument* document = NewDocument();
    ASSERT_NE(document, nullptr);
    vltext::MemoryTextBuffer buffer(c.text);
    std::istream in(&buffer);
    vlcore::ClearRefusal();
    document->Read(in);
    EXPECT_TRUE(in.fail()) << c.what;
    EXPECT_STREQ(vlcore::LastRefusal(), "a name holds a zero byte") << c.what;
    in.clear();
    in >> std::ws;
    EXPECT_EQ(c.text.substr(std::size_t(in.tellg()), 1), c.stoppedAt) << c.what;
    document->Close(false);
  }
}

// A file larger than a document can be is refused before a byte of it is read, also one of
// blanks that reads as a document; at the bound it is read. A document followed by megabytes of
// zeros is refused too.
TEST_F(NativeFile, AFileIsReadUpToItsBoundAndNoFurther) {
  std::string text = "4\n//\tbound\n" + CubeRecord(0, 0, false);
  const std::size_t bound = 4096;
  ASSERT_LT(text.size(), bound);
  VLDocument::SetLargestFileForTest(bound);
  struct Restore {
    ~Restore() { VLDocument::SetLargestFileForTest(0); }
  } restore;
  text.resize(bound, ' ');
  VLDocument* document = Open(temp.Write("at.vl", text));
  ASSERT_NE(document, nullptr) << vlcore::LastRefusal();
  EXPECT_EQ(ModelObjects(document).size(), 1u);
  document->Close(false);
  ExpectRefused(text + " ", kDEErrorNotAValidVelmoraFile, 4010, "one byte past the bound");
  ASSERT_FALSE(vlalert::Log().empty());
  EXPECT_EQ(vlalert::Log().back().texts,
            std::vector<std::string>{"\u201cbad.vl\u201d is larger than 4096 bytes, more than a Velmora document holds: "
                                     "it was not read."});

  // A file that holds more than its size says (one that grows while it is read; a file of the
  // system whose size is 0) is refused once what was read passes the bound.
  std::string maps;
  {
    std::ifstream in("/proc/self/maps");
    maps.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct stat st;
  ASSERT_EQ(stat("/proc/self/maps", &st), 0);
  ASSERT_LT(std::size_t(st.st_size), bound);
  ASSERT_GT(maps.size(), bound);
  std::filesystem::create_symlink("/proc/self/maps", temp.Path("grows.vl"));
  vlalert::ClearLog();
  EXPECT_EQ(Open(temp.Path("grows.vl")), nullptr);
  EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
            std::vector<std::string>{"4010 \u201cgrows.vl\u201d is larger than 4096 bytes, more than a Velmora "
                                     "document holds: it was not read."});

  // A regular file within the bound when reading began that grows past it while it is read (blanks
  // appended after its first piece) is refused the same way.
  ASSERT_LT(text.find_last_not_of(' '), 3000u);
  const std::string growing = temp.Write("growing.vl", text.substr(0, 3000));
  bool grown = false;
  vlfiles::SetAfterPieceForTest([&] {
    if (!std::exchange(grown, true)) std::ofstream(growing, std::ios::app) << std::string(2000, ' ');
  });
  vlalert::ClearLog();
  EXPECT_EQ(Open(growing), nullptr);
  vlfiles::SetAfterPieceForTest({});
  EXPECT_TRUE(grown);
  EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
            std::vector<std::string>{"4010 \u201cgrowing.vl\u201d is larger than 4096 bytes, more than a Velmora "
                                     "document holds: it was not read."});

  VLDocument::SetLargestFileForTest(0);
  std::string zeros = text;
  zeros.resize(3u << 20, '\0');
  ExpectRefused(zeros, kDEErrorNotAValidVelmoraFile, 4010, "a document followed by zeros");
  ASSERT_FALSE(vlalert::Log().empty());
  EXPECT_NE(vlalert::Log().back().texts.at(0).find("holds a zero byte"), std::string::npos);
}

TEST_F(NativeFile, ANameCutToItsLengthEndsOnAWholeCharacter) {
  // 254 letters, then a two-byte character across the 255th and 256th bytes.
  const std::string name = std::string(254, 'a') + "\xC3\xA9" + "tail";
  std::string text = "4\n//\tnames\n" + CubeRecord(0, 0, false);
  text.replace(text.find("Name:") + 5, 0, " " + name);
  VLDocument* document = Open(temp.Write("names.vl", text));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(std::string(ModelObjects(document).at(0)->name), std::string(254, 'a'));
}

// A task that moves a block by an offset, and back when undone.
class MoveTask : public CTask {
 public:
  MoveTask(VLUser3DObject* object, double dx) : object(object), dx(dx) {}
  void Do() override { Move(dx); }
  void Undo() override { Move(-dx); }

 private:
  void Move(double by) {
    const Vector3d offset{by, 0, 0};
    object->Move(&offset);
  }
  VLUser3DObject* object;
  double dx;
};

TEST_F(NativeFile, NoEditLeavesAPointTheFileCannotHold) {
  VLDocument* document = Open(temp.Write("edit.vl", "4\n//\tedit\n" + CubeRecord(0, 0, false)));
  ASSERT_NE(document, nullptr);
  VLUser3DObject* block = ModelObjects(document).at(0);
  const std::string before = Record(block);
  for (double dx : {2e7, -5e7}) {
    auto* task = new MoveTask(block, dx);
    task->Do();
    vlui::ResetBeepCount();
    document->Notify(task);
    EXPECT_EQ(vlui::BeepCount(), 1) << dx;
    EXPECT_EQ(Record(block), before) << dx;
  }
  // An edit within the range is kept as the last undoable task.
  auto* task = new MoveTask(block, 9e6);
  task->Do();
  vlui::ResetBeepCount();
  document->Notify(task);
  EXPECT_EQ(vlui::BeepCount(), 0);
  EXPECT_NE(Record(block), before);
}

TEST_F(NativeFile, ASaveThatWouldWriteANumberThatIsNotFiniteIsRefusedNamingItsRecord) {
  VLDocument* document = Open(temp.Write("fixture.vl", FixtureText()));
  ASSERT_NE(document, nullptr);
  const std::string path = temp.Path("kept.vl");
  SaveAs(document, path);
  const std::string before = vltest::TempFolder::Read(path);
  VLUser3DObject* block = ModelObjects(document).at(0);
  block->SetArrayPointers();
  block->vertices[5].y = NAN;
  std::int32_t caught = 0;
  try {
    document->DoSave();
  } catch (DETException& e) {
    caught = e.GetCode();
  }
  EXPECT_EQ(caught, kDEErrorErrorWritingModelFile);
  EXPECT_EQ(PStrToStd(gErrorMessage), "model object 1, its Cube: record holds a number that is not finite and cannot be saved");
  EXPECT_EQ(vltest::TempFolder::Read(path), before);
  EXPECT_EQ(vltest::TempFolder::Names(temp.Path("")).size(), 2u);  // fixture.vl and kept.vl: no temporary file left
}

TEST_F(NativeFile, AFailedSaveLeavesTheFileAsItWas) {
  VLDocument* document = Open(temp.Write("fixture.vl", FixtureText()));
  ASSERT_NE(document, nullptr);
  const std::string path = temp.Path("kept.vl");
  SaveAs(document, path);
  const std::string before = vltest::TempFolder::Read(path);
  document->SetChanged(true);
  for (std::size_t offset : {std::size_t(0), std::size_t(100), before.size() - 1}) {
    for (int error : {ENOSPC, EIO}) {
      vlfiles::FailNextReplaceAfter(offset, error);
      std::int32_t caught = 0;
      try {
        document->DoSave();
      } catch (DETException& e) {
        caught = e.GetCode();
      }
      EXPECT_EQ(caught, kDEErrorErrorWritingModelFile) << offset;
      EXPECT_EQ(vltest::TempFolder::Read(path), before) << offset;
      EXPECT_TRUE(document->IsChanged()) << offset;
    }
  }
  EXPECT_TRUE(document->DoSave());
  EXPECT_FALSE(document->IsChanged());

  // A failed save-as keeps the document's file and name.
  Str255 name;
  document->GetName(name);
  StandardFileReply reply;
  reply.sfGood = true;
  ASSERT_TRUE(vlfiles::SpecFromPath(temp.Path("elsewhere.vl"), &reply.sfFile));
  vlfiles::FailNextReplaceAfter(10);
  EXPECT_THROW(document->DoSaveAs(&reply), DETException);
  Str255 after;
  document->GetName(after);
  EXPECT_EQ(PStrToStd(after), PStrToStd(name));
  FSSpec spec;
  ASSERT_TRUE(document->GetFileSpec(&spec));
  EXPECT_EQ(vlfiles::PathFromSpec(spec), path);
}

TEST_F(NativeFile, RevertReadsTheFileAgainAndAFileThatCannotBeReadWholeKeepsTheDocument) {
  const std::string path = temp.Write("fixture.vl", FixtureText());
  VLDocument* document = Open(path);
  ASSERT_NE(document, nullptr);
  const long objects = document->GetObjectList()->GetNumItems();
  // A change: the last object taken out.
  VLArray* list = document->GetObjectList();
  auto* last = static_cast<VLUser3DObject*>(list->PointerAt(objects));
  list->DeleteItem(objects);
  last->Dispose();
  document->SetChanged(true);
  // A file damaged, gone or cut short since: the failure is raised and the document stays as it
  // was; the one cut short is named with both its counts.
  for (const std::string damage : {"damaged", "gone", "cut short"}) {
    if (damage == "damaged")
      temp.Write("fixture.vl", "4\n//\tdamaged\nCube: 1 2\n");
    else if (damage == "gone")
      std::filesystem::remove(path);
    else
      temp.Write("fixture.vl", "4\n//\tcut\n//\tNumber of Objects: 3\n" + CubeRecord(0, 0, false));
    vlalert::ClearLog();
    try {
      document->Revert();
      ADD_FAILURE() << damage << ": reverted";
    } catch (CException& e) {
      ReportException(e);
    }
    ASSERT_EQ(Documents(), std::vector<VLDocument*>{document}) << damage;
    EXPECT_TRUE(document->IsChanged()) << damage;
    EXPECT_EQ(document->GetObjectList()->GetNumItems(), objects - 1) << damage;
    EXPECT_EQ(gCurrentObjectList, document->GetObjectList()) << damage;
  }
  EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
            std::vector<std::string>{"4020 " + vltest::kCannotReadFile +
                                     "\u201cfixture.vl\u201d: Its file names 3 objects, and only 1 was read before the "
                                     "file ended. Revert to Saved reads only a whole file: the document is kept as it "
                                     "was."});
  // The file back: the document is what it holds, unchanged, alone for the file. The document
  // given up asked nothing and wrote nothing; closing the reverted one asks nothing either.
  temp.Write("fixture.vl", FixtureText());
  vlalert::ClearLog();
  EXPECT_TRUE(document->Revert());
  const std::vector<VLDocument*> now = Documents();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]->GetObjectList()->GetNumItems(), objects);
  EXPECT_FALSE(now[0]->IsChanged());
  FSSpec spec;
  ASSERT_TRUE(now[0]->GetFileSpec(&spec));
  EXPECT_EQ(vlfiles::PathFromSpec(spec), path);
  EXPECT_TRUE(now[0]->Close(false));
  EXPECT_TRUE(AlertIds().empty());
  EXPECT_EQ(vltest::TempFolder::Read(path), FixtureText());
}

// Where each object record of a text begins (its keyword), in order.
std::vector<std::size_t> ObjectRecordStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 1)) {
    const std::size_t line = at + 2;
    for (const char* keyword : {"Cube:\n", "Polyline:\n", "Extrusion:\n", "Polyhedron:\n", "Group:\n"})
      if (text.compare(line, std::strlen(keyword), keyword) == 0) starts.push_back(line);
  }
  return starts;
}

// A file that names more objects than it holds whole was cut short: wherever it ends (between
// records, inside one, inside a line or a word), it opens with the objects read whole, unchanged,
// and says so, naming both counts; an object whose record the file ends inside is left out. A file
// without its count, or holding more than it names, opens as before.
TEST_F(NativeFile, AFileCutShortOpensWhatWasReadWholeAndSaysSo) {
  VLDocument* saved = Open(temp.Write("fixture.vl", FixtureText()));
  ASSERT_NE(saved, nullptr);
  SaveAs(saved, temp.Path("whole.vl"));
  saved->Close(false);
  const std::string whole = vltest::TempFolder::Read(temp.Path("whole.vl"));
  const std::vector<std::size_t> starts = ObjectRecordStarts(whole);
  ASSERT_EQ(starts.size(), 15u);
  ASSERT_NE(whole.find("//\tNumber of Objects: 15\n"), std::string::npos);
  const auto after = [&](const char* text, std::size_t from, std::size_t offset) {
    const std::size_t at = whole.find(text, from);
    return at == std::string::npos ? at : at + offset;
  };
  const std::size_t group = std::size_t(std::find_if(starts.begin(), starts.end(), [&](std::size_t at) {
                                          return whole.compare(at, 6, "Group:") == 0;
                                        }) - starts.begin());
  const struct {
    const char* what;
    std::size_t cut;
    std::size_t read;  // the objects before the record the file ends in
  } cases[] = {
      {"inside a light's attenuation name, before the objects", after("kQ3AttenuationTypeIn", 0, 10), 0},
      {"inside an opening of the first block", after("Opening:", starts[0], 15), 0},
      {"after a number of a face's loop, before its line end", after("\n0", after("numFaces:", starts[1], 0), 2), 1},
      {"inside the faces keyword", after("numFaces:", starts[1], 4), 1},
      {"inside the openings list's keyword, the record's last", after("numOpenings:", starts[1], 6), 1},
      {"between two records", starts[2], 2},
      {"inside the keyword of the next record", starts[2] + 3, 2},
      {"inside a vertex line", after("numVerts:", starts[2], 14), 2},
      {"at a line end inside the edges", after("numEdges:", starts[2], 14), 2},
      {"inside a group's line of members", after("Previous", starts[group], 10), group},
      {"inside the last record", starts.back() + 40, 14},
  };
  const std::string path = temp.Path("cut.vl");
  for (const auto& c : cases) {
    ASSERT_LT(c.cut, whole.size()) << c.what;
    temp.Write("cut.vl", whole.substr(0, c.cut));
    vlalert::ClearLog();
    VLDocument* document = Open(path);
    ASSERT_NE(document, nullptr) << c.what << ": " << vlcore::LastRefusal();
    EXPECT_EQ(document->CountModelObjects(), SInt32(c.read)) << c.what;
    EXPECT_FALSE(document->IsChanged()) << c.what;
    const std::string read = c.read == 0 ? "none was" : c.read == 1 ? "only 1 was" : "only " + std::to_string(c.read) + " were";
    EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
              std::vector<std::string>{"4024 \u201ccut.vl\u201d is incomplete: its file names 15 objects, and " + read +
                                       " read before the file ended. Saving the document replaces the file with what "
                                       "was read."})
        << c.what;
    EXPECT_EQ(vltest::TempFolder::Read(path), whole.substr(0, c.cut)) << c.what;
    document->Close(false);
  }

  // Without the count, a file cut between records opens as it is and one cut inside a record is
  // refused as damaged; a count below what the file holds says nothing either.
  std::string uncounted = whole;
  uncounted.erase(uncounted.find("//\tNumber of Objects: 15\n"), 25);
  std::string undercounted = whole;
  undercounted.replace(undercounted.find("Objects: 15"), 11, "Objects: 2");
  for (const std::string& text : {uncounted, undercounted}) {
    const std::vector<std::size_t> at = ObjectRecordStarts(text);
    vlalert::ClearLog();
    VLDocument* document = Open(temp.Write("cut.vl", text.substr(0, at[3])));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->CountModelObjects(), 3);
    EXPECT_TRUE(AlertIds().empty());
    document->Close(false);
    EXPECT_EQ(Open(temp.Write("cut.vl", text.substr(0, after("numVerts:", at[3], 14)))), nullptr);
    EXPECT_EQ(AlertIds(), std::vector<int>{4019});
  }

  // Every cut of the file after its count and before its last line opens with what was read and
  // the alert.
  for (std::size_t cut = after("Objects: 15\n", 0, 12); cut + 16 < whole.size(); cut += 61) {
    vlalert::ClearLog();
    VLDocument* document = Open(temp.Write("cut.vl", whole.substr(0, cut)));
    ASSERT_NE(document, nullptr) << cut << ": " << vlcore::LastRefusal();
    EXPECT_LT(document->CountModelObjects(), 15) << cut;
    EXPECT_EQ(AlertIds(), std::vector<int>{4024}) << cut;
    document->Close(false);
  }
}

// A file the program wrote that reads whole is not refused for how its last record ends: without
// the line end of its last line (a value cut there, the last number of a line or a name, cannot be
// told from a whole one) it opens with every object and says so, naming the object of that line;
// without its last object's openings list (a body without one is whole) it opens without a word.
// Revert to Saved onto such a file reads it the same way.
TEST_F(NativeFile, AWholeFileWithoutItsLastLineEndOrItsLastOpeningsListOpensWithEveryObject) {
  std::string namedTurned = CubeRecord(10, 0, true);
  namedTurned.replace(namedTurned.find("Name:\n"), 6, "Name: Wall\n");
  const std::string head = "4\n//\tmade.vl\n//\tNumber of Objects: ";
  const struct {
    const char* what;
    std::string text;
    SInt32 objects;
    const char* last;  // the object of the last line, as the notice names it
  } files[] = {
      {"every kind, an extrusion last", FixtureText(), 15, "object 15 (an extrusion)"},
      {"a named turned block last", head + "2\n" + CubeRecord(0, 0, false, kOpening) + namedTurned, 2,
       "object 2 (the block \u201cWall\u201d)"},
      {"a group last", head + "3\n" + CubeRecord(0, 0, false) + CubeRecord(10, 0, false) +
                           "\nGroup:\nPrevious 2 objects\nName: pair\n", 3, "object 3 (the group \u201cpair\u201d)"},
      {"a group without a name last", head + "3\n" + CubeRecord(0, 0, false) + CubeRecord(10, 0, false) +
                                          "\nGroup:\nPrevious 2 objects\nName: \n", 3, "object 3 (a group)"},
  };
  const std::string path = temp.Path("cut.vl");
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    VLDocument* saved = Open(temp.Write("made.vl", f.text));
    ASSERT_NE(saved, nullptr);
    SaveAs(saved, path);
    saved->Close(false);
    const std::string whole = vltest::TempFolder::Read(path);
    std::string withoutOpenings = whole;
    const std::size_t openings = whole.rfind("\nnumOpenings: 0\n");
    if (openings > ObjectRecordStarts(whole).back()) withoutOpenings.erase(openings + 1, 15);
    const std::string notice = "4024 \u201ccut.vl\u201d may be incomplete: its last line, in the record of " +
                               std::string(f.last) +
                               ", has no line end, so the file may have been cut inside that line. Saving the "
                               "document replaces the file with what was read.";
    const struct {
      const char* what;
      std::string text;
      std::vector<std::string> alerts;
    } cases[] = {
        {"without its last line end", whole.substr(0, whole.size() - 1), {notice}},
        {"without its last openings list", withoutOpenings, {}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.text == whole) continue;  // a group's record has no openings list
      temp.Write("cut.vl", c.text);
      vlalert::ClearLog();
      VLDocument* document = Open(path);
      ASSERT_NE(document, nullptr) << vlcore::LastRefusal();
      EXPECT_EQ(vltest::AlertAnswers::Texts("alert"), c.alerts);
      EXPECT_EQ(document->CountModelObjects(), f.objects);
      EXPECT_FALSE(document->IsChanged());
      // Read whole: what it writes is the file as it was before it lost its last line end or list.
      EXPECT_TRUE(vltest::WrittenText([&](std::FILE* out) { document->WriteText(out, path.c_str()); }) == whole);
      // Changed, then reverted: the file read again, said again, the change given up.
      document->SetChanged(true);
      vlalert::ClearLog();
      EXPECT_TRUE(document->Revert());
      EXPECT_EQ(vltest::AlertAnswers::Texts("alert"), c.alerts);
      const std::vector<VLDocument*> now = Documents();
      ASSERT_EQ(now.size(), 1u);
      EXPECT_EQ(now[0]->CountModelObjects(), f.objects);
      EXPECT_FALSE(now[0]->IsChanged());
      EXPECT_EQ(vltest::TempFolder::Read(path), c.text);
      now[0]->Close(false);
    }
  }
}

// A group whose record the file ends inside is left out, and its members, read whole, stay in the
// model as the file gave them: each itself, in the file's order, grouped with nothing.
TEST_F(NativeFile, AGroupCutShortLeavesItsMembersInTheModel) {
  std::string left = CubeRecord(0, 0, false), right = CubeRecord(10, 0, true);
  left.replace(left.find("Name:\n"), 6, "Name: left\n");
  right.replace(right.find("Name:\n"), 6, "Name: right\n");
  const std::string text = "4\n//\tcut.vl\n//\tNumber of Objects: 3\n" + left + right +
                           "\nGroup:\nPrevious 2 objects\nName: pair\n";
  const std::size_t nameLine = text.rfind("Name: pair");
  for (const std::size_t cut : {nameLine, nameLine + 2}) {
    SCOPED_TRACE(text.substr(text.rfind("Group:"), cut - text.rfind("Group:")));
    vlalert::ClearLog();
    VLDocument* document = Open(temp.Write("cut.vl", text.substr(0, cut)));
    ASSERT_NE(document, nullptr) << vlcore::LastRefusal();
    EXPECT_EQ(AlertIds(), std::vector<int>{4024});
    std::vector<std::string> kept;
    for (VLUser3DObject* object : ModelObjects(document))
      kept.push_back(std::to_string(object->typeCode) + " " + (object->name ? object->name : ""));
    EXPECT_EQ(kept, (std::vector<std::string>{"0 left", "0 right"}));
    document->Close(false);
  }
}

TEST_F(NativeFile, AFailedSaveNamesTheFileAndSaysWhyOnceInItsAlert) {
  std::string text = FixtureText();
  // Enough cubes that the saved text passes the stream's first buffer with room to spare.
  for (int i = 0; i < 8; ++i) text += CubeRecord(30 + 10 * i, 0, false);
  VLDocument* document = Open(temp.Write("fixture.vl", text));
  ASSERT_NE(document, nullptr);
  const std::string path = temp.Path("kept.vl");
  SaveAs(document, path);
  const std::string before = vltest::TempFolder::Read(path);
  ASSERT_GT(before.size(), 8192u);  // past the stream's first buffer: its first flush fails
  temp.Write("plain", "a file where a folder is looked for");
  std::filesystem::create_directory_symlink(temp.Path("loop"), temp.Path("loop"));
  const std::string root = temp.Root().string();
  // A path too long for the system, shown by its end.
  const std::string tooLong = root + "/" + std::string(300, 'y');
  const std::string tooLongShown = "\u2026" + tooLong.substr(tooLong.size() - 119);
  const struct {
    const char* what;
    std::function<void()> fault;
    std::string target;  // saved as; empty: a plain save
    std::string reason;  // the alert's sentence after the file's name
  } cases[] = {
      {"a full disk", [&] { vlfiles::FailNextReplaceAfter(100, ENOSPC); }, "", "The disk is full."},
      {"an input or output error", [&] { vlfiles::FailNextReplaceAfter(100, EIO); }, "", "An input or output error occurred."},
      {"a folder that refuses the temporary file", [] { vlfiles::FailNextTemporaryFile(EACCES); }, "",
       "No permission to write in the folder \u201c" + root + "\u201d."},
      {"a disk mounted read-only", [] { vlfiles::FailNextTemporaryFile(EROFS); }, "",
       "The folder \u201c" + root + "\u201d is on a disk mounted read-only: nothing can be written there."},
      {"a folder where the file was",
       [&] {
         std::remove(path.c_str());
         std::filesystem::create_directory(path);
       },
       "", "\u201c" + path + "\u201d is a folder."},
      {"a file in place of its folder", [] {}, temp.Path("plain/new.vl"), "\u201c" + root + "/plain\u201d is not a folder."},
      {"a folder missing on the way", [] {}, temp.Path("gone/deeper/new.vl"),
       "The folder \u201c" + root + "/gone\u201d could not be found."},
      {"symbolic links in a loop", [] {}, temp.Path("loop/new.vl"),
       "The folder \u201c" + root + "/loop\u201d cannot be reached: its symbolic links lead round in a loop."},
      {"a path too long", [] {}, tooLong + "/new.vl",
       "The path of the folder \u201c" + tooLongShown + "\u201d is longer than the system takes."},
  };
  for (const auto& c : cases) {
    c.fault();
    vlalert::ClearLog();
    StandardFileReply reply;
    reply.sfGood = true;
    ASSERT_TRUE(vlfiles::SpecFromPath(c.target, &reply.sfFile) || c.target.empty());
    try {
      if (c.target.empty())
        document->DoSave();
      else
        document->DoSaveAs(&reply);
      ADD_FAILURE() << c.what << ": saved";
    } catch (DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingModelFile) << c.what;
      ReportException(e);
    }
    ASSERT_EQ(vlalert::Log().size(), 1u) << c.what;
    const vlalert::Record& shown = vlalert::Log()[0];
    EXPECT_EQ(shown.id, 4020) << c.what;
    ASSERT_EQ(shown.texts.size(), 1u) << c.what;
    const std::string file = c.target.empty() ? "kept.vl" : vlfiles::LeafName(c.target);
    EXPECT_EQ(shown.texts[0],
              "Velmora could not complete the operation because Velmora was unable to write the file. \u201c" + file +
                  "\u201d: " + c.reason)
        << c.what;
    if (!std::filesystem::is_directory(path)) {
      EXPECT_EQ(vltest::TempFolder::Read(path), before) << c.what;
    }
  }
}

// A Revert whose file is gone or cannot be read names the file and says why once, in words.
TEST_F(NativeFile, ARevertThatCannotReadItsFileNamesItAndWhyInItsAlert) {
  const std::string path = temp.Write("fixture.vl", FixtureText());
  VLDocument* document = Open(path);
  ASSERT_NE(document, nullptr);
  const struct {
    const char* what;
    std::function<void()> fault;
    std::string reason;
  } cases[] = {
      {"a file gone", [&] { std::filesystem::remove(path); }, "The file could not be found."},
      {"a file nobody may read",
       [&] {
         temp.Write("fixture.vl", FixtureText());
         chmod(path.c_str(), 0);
       },
       "Permission was refused."},
  };
  for (const auto& c : cases) {
    c.fault();
    vlalert::ClearLog();
    {
      vltest::WithoutFolderOverrides asAUser;  // root reads any file otherwise
      try {
        document->Revert();
        ADD_FAILURE() << c.what << ": reverted";
      } catch (DETException& e) {
        EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingFile) << c.what;
        ReportException(e);
      }
    }
    std::vector<vlalert::Record> alerts;
    for (const vlalert::Record& record : vlalert::Log())
      if (record.kind == "alert") alerts.push_back(record);
    ASSERT_EQ(alerts.size(), 1u) << c.what;
    EXPECT_EQ(alerts[0].id, 4020) << c.what;
    ASSERT_EQ(alerts[0].texts.size(), 1u) << c.what;
    EXPECT_EQ(alerts[0].texts[0],
              "Velmora could not complete the operation because Velmora was unable to read the file. "
              "\u201cfixture.vl\u201d: " + c.reason)
        << c.what;
  }
  chmod(path.c_str(), 0644);
}

// The name of each model object's phase as the active document finds it (FindPhaseRecord), and as
// a walk of its phase list finds it; "" for an object of no listed phase.
std::vector<std::string> PhaseNamesFound(const std::vector<VLUser3DObject*>& objects) {
  std::vector<std::string> names;
  for (VLUser3DObject* object : objects) {
    PhaseRecord record;
    names.push_back(FindPhaseRecord(object->phase, &record) ? PStrToStd(record.name) : "");
  }
  return names;
}
std::vector<std::string> PhaseNamesWalked(VLDocument* document, const std::vector<VLUser3DObject*>& objects) {
  std::vector<std::string> names;
  VLIndexedCluster* phases = document->GetPhases();
  for (VLUser3DObject* object : objects) {
    std::string name;
    for (long i = 1; i <= phases->GetNumItems(); ++i) {
      if (phases->KeyAt(i) != object->phase) continue;
      PhaseRecord record;
      phases->GetItem(&record, i);
      name = PStrToStd(record.name);
      break;
    }
    names.push_back(name);
  }
  return names;
}

TEST_F(NativeFile, PhasesAreFoundThroughImportsEditsAndReading) {
  // The fixture's phases are numbered 1, 2 and 5: every phase from the third on stands at a
  // position other than its number.
  VLDocument* document = Open(temp.Write("fixture.vl", FixtureText()));
  ASSERT_NE(document, nullptr);
  const std::size_t fixtureObjects = ModelObjects(document).size();
  // A drawing of 300 layers, one line on each: each layer becomes a phase.
  constexpr int kLayers = 300;
  std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < kLayers; ++i)
    dxf += "0\nLINE\n8\nL" + std::to_string(i) + "\n10\n" + std::to_string(i) + "\n20\n0\n11\n" + std::to_string(i) +
           "\n21\n1\n";
  dxf += "0\nENDSEC\n0\nEOF\n";
  {
    DXFImporter importer(temp.Write("layers.dxf", dxf).c_str());
    importer.importScale = 1.0;
    importer.ReadEntities(document->GetObjectList());
  }
  std::vector<std::string> names = PhaseNamesFound(ModelObjects(document));
  ASSERT_EQ(names.size(), fixtureObjects + kLayers);
  for (int i = 0; i < kLayers; ++i) EXPECT_EQ(names[fixtureObjects + std::size_t(i)], "L" + std::to_string(i));
  EXPECT_EQ(names, PhaseNamesWalked(document, ModelObjects(document)));
  const auto unphased = std::count(names.begin(), names.end(), "");

  // The phase editor's list applied: one phase renamed, one of them removed (its object has no
  // phase then), the last moved to the front and a new one added after it.
  VLIndexedCluster edited(long(sizeof(PhaseRecord)));
  VLIndexedCluster* phases = document->GetPhases();
  for (long i = 1; i <= phases->GetNumItems(); ++i) {
    PhaseRecord record;
    phases->GetItem(&record, i);
    edited.Append(&record, phases->KeyAt(i));
  }
  PhaseRecord record;
  edited.GetItem(&record, 10);
  PStrCopy(record.name, Str255("Renamed"), 255);
  edited.SetItem(&record, 10);
  edited.DeleteItem(20);
  edited.MoveItem(edited.GetNumItems(), 1);
  PStrCopy(record.name, Str255("Added"), 255);
  edited.InsertWithKey(&record, 2, edited.NewKey());
  PhaseEditRecord edit{document->GetCurrentPhase(), &edited};
  document->ProviderChanged(nullptr, VLDocument::kPhasesEdited, &edit);
  names = PhaseNamesFound(ModelObjects(document));
  EXPECT_EQ(names, PhaseNamesWalked(document, ModelObjects(document)));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Renamed"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), ""), unphased + 1);
  EXPECT_EQ(names.back(), "L" + std::to_string(kLayers - 1));

  // Read again from its file, the document finds each object's phase as before.
  const std::string path = temp.Path("phases.vl");
  SaveAs(document, path);
  ASSERT_TRUE(document->Close(false));
  VLDocument* reopened = Open(path);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(PhaseNamesFound(ModelObjects(reopened)), names);
  EXPECT_EQ(PhaseNamesWalked(reopened, ModelObjects(reopened)), names);
}

TEST_F(NativeFile, MutatedFilesNeverCrashTheReader) {
  const std::string text = FixtureText();
  std::mt19937 random(27);
  for (int round = 0; round < 60; ++round) {
    std::string mutated = text;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % mutated.size();
      switch (random() % 4) {
        case 0: mutated[at] = char(random() % 256); break;
        case 1: mutated.erase(at, 1 + random() % 20); break;
        case 2: mutated.insert(at, 1, "-9 \n"[random() % 4]); break;
        default: mutated.resize(at); break;
      }
      if (mutated.empty()) mutated.assign(1, '4');
    }
    alerts.answers.assign(4, 1);
    Open(temp.Write("mutated.vl", mutated));
  }
}

}  // namespace

namespace {

TEST_F(NativeFile, AStoppedOpenLeavesNothingAndSaysNothing) {
  const std::string path = temp.Write("fixture.vl", FixtureText());
  // Command-period waits in the queue: the progress dialog's first look at it stops the reading.
  EventRecord stop;
  stop.what = keyDown;
  stop.message = UInt32('.');
  stop.modifiers = cmdKey;
  vlui::PostEvent(stop);
  const std::size_t before = Documents().size();
  EXPECT_EQ(Open(path), nullptr);
  EXPECT_EQ(Documents().size(), before);
  EXPECT_TRUE(AlertIds().empty());
  ASSERT_NE(gProgressDialog, nullptr);
  EXPECT_FALSE(gProgressDialog->busy);
}

}  // namespace

namespace {

// Pictures of textures that cannot be read never stop a document: it opens and draws as before,
// and each picture is told of once when its texture is asked for, as a scene asks for them.
TEST_F(NativeFile, UnreadableTexturePicturesLeaveTheDocumentWholeAndAreToldOnceEach) {
  ASSERT_EQ(Q3Initialize(), kQ3Success);
  config.Write("velmora/Textures/VL Material Prefs", "# no materials\n");
  const std::string png = vltest::TempFolder::Read(std::string(VL_SOURCE_DIR) + "/tests/fuzz/seeds/image_file/picture.png");
  ASSERT_FALSE(png.empty());
  std::string noWidth(512, '\0');
  noWidth += std::string("\0\0\0\0\0\0\0\x0A\0\0\0\x11\x02\xFF", 14);  // frame (0, 0, 10, 0)
  config.Write("velmora/Textures/short.pict", std::string(100, '\0'));
  config.Write("velmora/Textures/no-width.pict", noWidth);
  config.Write("velmora/Textures/half.png", png.substr(0, png.size() / 2));

  std::string text = "4\n//\ttextured.vl\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n\nnumMaterials: 4\n\nMaterial: none\n0\n";
  int id = 0;
  for (const char* file : {"short.pict", "no-width.pict", "half.png"})
    text += "\nMaterial: " + std::string(file) + "\n" + std::to_string(++id) +
            "\nMaterialType: Tiled_Texture\nPictureFile: " + file +
            "\nOpacity: 1\nSpecularReflectivity: 0\nSmoothnessExponent: 1\nTextureWidthAndHeight: 2, 2\n"
            "TextureUnitPref: feet\n";
  VLDocument* document = Open(temp.Write("textured.vl", text + "\nCube:\nPhase: 1\nMat: 3\nName:\nColor: 0 0 0\n"
                                                              "numVerts: 8\n0 0 0 1\n20 0 0 1\n20 10 0 1\n0 10 0 1\n"
                                                              "0 0 3 1\n20 0 3 1\n20 10 3 1\n0 10 3 1\nnumEdges: 0\n"
                                                              "numFaces: 1\nnumVerts: 4\n0\n1\n2\n3\nnumOpenings: 0\n"));
  ASSERT_NE(document, nullptr);
  Pump();
  EXPECT_TRUE(AlertIds().empty()) << "opening and drawing ask for no picture";
  EXPECT_EQ(ModelObjects(document).size(), 1u);

  D3TMaterialList* materials = document->GetMaterialList();
  ASSERT_EQ(materials->GetCount(), 3);
  for (int request = 1; request <= 2; ++request)
    for (long i = 1; i <= materials->GetCount(); ++i) {
      TQ3ShaderObject shader = nullptr;
      EXPECT_FALSE(materials->GetMaterialAt(i)->GetTexture(&shader));
      EXPECT_EQ(shader, nullptr);
      EXPECT_EQ(materials->GetMaterialAt(i)->GetTextureFailureCount(), request);
    }
  EXPECT_EQ(AlertIds(), std::vector<int>(3, D3TMaterial::kTextureUnreadableAlert));
  // Each names its file and why.
  std::vector<std::string> said;
  for (const vlalert::Record& record : vlalert::Log())
    if (record.id == D3TMaterial::kTextureUnreadableAlert && !record.texts.empty()) said.push_back(record.texts[0]);
  ASSERT_EQ(said.size(), 3u);
  const char* const expected[][2] = {{"short.pict", "shorter than its header"},
                                     {"no-width.pict", "frame has no area"},
                                     {"half.png", "could not decode"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(said[i].find(expected[i][0]), std::string::npos) << said[i];
    EXPECT_NE(said[i].find(expected[i][1]), std::string::npos) << said[i];
  }
  ASSERT_TRUE(document->Close(false));
  Q3Exit();
}

}  // namespace
// A document that reads a file as opening it does (its refusals, its shortfall) but makes no
// window, so that every cut of a file reads in the time a test may take.
class WindowlessDocument : public VLDocument {
 public:
  // Raises what opening the file raises; answers the objects named and read whole when it was
  // cut short (named 0: read whole), and keeps the notice of a last line without its line end.
  std::pair<SInt32, SInt32> ReadAt(const std::string& path) {
    FSSpec spec;
    EXPECT_TRUE(vlfiles::SpecFromPath(path, &spec));
    itsFile = new VLANSIDataFile;
    itsFile->SpecifyFSSpec(&spec);
    itsFile->MakePath();
    BeginReading();
    ReadFile();
    return {shortfallNamed, shortfallRead};
  }
  const std::string& LastLineNotice() const { return lastLineNotice; }
  std::string Text(const std::string& path) {
    return vltest::WrittenText([&](std::FILE* file) { WriteText(file, path.c_str()); });
  }
};

// Every cut of a file the program wrote is told, wherever it falls (before the count of objects
// is whole, between records, inside one, inside a line): opening refuses it, opens what was read
// whole and names both counts, or, cut inside its last line where what is left still reads,
// opens it and names the object of that line. The cuts the text cannot show are right before the
// last object's frame line ("UVW:"), which the writer leaves out for an object without a frame,
// and right before its openings list, which a record may go without: they open with every
// object, the last one unturned.
TEST_F(NativeFile, EveryCutOfAFileTheProgramWroteIsToldOrIsTheWholeFile) {
  const struct {
    const char* what;
    std::string objects;
    int count;
  } files[] = {
      {"a group of a block with an opening and a turned block, last",
       CubeRecord(0, 0, false, kOpening) + CubeRecord(10, 0, true) + "\nGroup:\nPrevious 2 objects\nName: pair\n", 3},
      {"a polyhedron", PolyhedronRecord(), 1},
      {"a turned block", CubeRecord(10, 0, true), 1},
  };
  const std::string path = temp.Path("cut.vl");
  // Read as opening reads: the objects named and read whole when told (named 0: read whole), the
  // text the document writes when not and the notice of a last line without its line end;
  // refused: false, no shortfall, and the refusal's message.
  const auto read = [&](std::pair<SInt32, SInt32>* shortfall, std::string* text, std::string* refusal = nullptr,
                        std::string* notice = nullptr) {
    *shortfall = {0, 0};
    Owned<WindowlessDocument> document(new WindowlessDocument);
    document->InitNewDocument(app, true, 0);
    try {
      *shortfall = document->ReadAt(path);
    } catch (CException& e) {
      const auto* raised = dynamic_cast<DETException*>(&e);
      if (refusal)
        *refusal = std::to_string(raised ? raised->GetCode() : 0) + " " + MacRomanToUtf8(PStrToStd(gErrorMessage));
      return false;
    }
    if (shortfall->first == 0) *text = document->Text(path);
    if (notice) *notice = MacRomanToUtf8(document->LastLineNotice());
    return true;
  };
  // The refusals a cut gives: before the count is whole, nothing can be told by it; before the
  // second line names anything after its slashes and tab, nothing shows the file is a document.
  const std::string cutBeforeTheCount = std::to_string(kDEErrorErrorReadingFile) +
                                        " \u201ccut.vl\u201d: The file ends before its count of objects (its third "
                                        "line) is whole: it was cut short before any of it could be read.";
  const std::string noDocument =
      std::to_string(kDEErrorNotAValidVelmoraFile) + " \u201c\u201d is not a Velmora document.";
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    // The file as the program writes it.
    VLDocument* saved = Open(temp.Write("made.vl", "4\n//\tmade.vl\n//\tNumber of Objects: " + std::to_string(f.count) +
                                                      "\n" + f.objects));
    ASSERT_NE(saved, nullptr);
    SaveAs(saved, path);
    saved->Close(false);
    const std::string whole = vltest::TempFolder::Read(path);
    std::pair<SInt32, SInt32> shortfall;
    std::string expected;
    ASSERT_TRUE(read(&shortfall, &expected));
    ASSERT_EQ(shortfall.first, 0);
    const std::vector<std::size_t> records = ObjectRecordStarts(whole);
    ASSERT_FALSE(records.empty());
    // The last object's frame line and openings list, where it has them.
    const auto lastObjects = [&](const char* line) {
      const std::size_t at = whole.rfind(line);
      return at < records.back() || at == std::string::npos ? std::string::npos : at + 1;
    };
    const std::size_t frameLine = lastObjects("\nUVW:"), openingsLine = lastObjects("\nnumOpenings:");
    // The settings, site, phases and materials between the count and the objects are the same
    // text in every file: their cuts are read in the first file only.
    const std::size_t counted = whole.find('\n', whole.find("Objects:")) + 1;
    const std::size_t objects = &f == files ? counted : records.front() - 2;
    int told = 0, cuts = 0;
    // From the longest cut down, each the file made shorter.
    for (std::size_t cut = whole.size(); cut-- > 0;) {
      if (cut > counted && cut < objects) continue;
      std::filesystem::resize_file(path, cut);
      ++cuts;
      std::string text, refusal, notice;
      if (!read(&shortfall, &text, &refusal, &notice)) {
        EXPECT_EQ(refusal, cut <= whole.find("//\t") + 3 ? noDocument : cutBeforeTheCount) << cut;
        ++told;
        continue;
      }
      if (shortfall.first != 0) {
        EXPECT_TRUE(shortfall.first == f.count && shortfall.second < f.count) << cut;
        ++told;
        continue;
      }
      // Every object read, the last line told by its object.
      EXPECT_EQ(ObjectRecordStarts(text).size(), records.size()) << cut;
      if (!notice.empty()) {
        EXPECT_NE(notice.find("its last line, in the record of object " + std::to_string(f.count) + " ("),
                  std::string::npos)
            << cut << ": " << notice;
        ++told;
        continue;
      }
      // Not told: the whole document, or a cut the text cannot show.
      EXPECT_TRUE(text == expected || cut == frameLine || cut == openingsLine)
          << cut << " of " << whole.size() << ": read as a smaller document without a word, cut after \""
          << whole.substr(cut > 24 ? cut - 24 : 0, std::min<std::size_t>(cut, 24)) << "\"";
    }
    EXPECT_GE(told, cuts - 2);
  }
  // A file of no objects has no count to fall short of: cut inside a line, it is refused as
  // damaged there (the writer ends every line).
  ExpectRefused("4\n//\tempty.vl\n//\tNumber of Objects: 0\n\nLatitude: 35.5\nGroundPlaneVis",
                VLDocument::kErrorDamagedFile, 4019, "cut inside a line of the site");
}

// A document another program wrote (its second line not the "//" and tab this program writes
// there) is read as it stands, as it was before cuts were told: one that ends before the line end
// of its count, or inside its last line where what is left still reads, opens with what it holds,
// neither refused nor told of a shortfall.
TEST_F(NativeFile, ADocumentOfAnotherProgramCutBeforeItsCountOrInItsLastLineOpensAsItStands) {
  const std::string blocks = CubeRecord(0, 0, false) + CubeRecord(10, 0, false);
  for (const std::string second : {"// other.vl", "//other.vl", "//"}) {
    SCOPED_TRACE("second line \"" + second + "\"");
    const std::string head = "4\n" + second + "\n//\tNumber of Objects: 2\n";
    // The group counts as an object beside its members.
    const std::string grouped =
        "4\n" + second + "\n//\tNumber of Objects: 3\n" + blocks + "\nGroup:\nPrevious 2 objects\nName: pair\n";
    ASSERT_EQ(blocks.substr(blocks.size() - 15), "numOpenings: 0\n");
    const struct {
      const char* what;
      std::string text;
      SInt32 objects;
      const char* name;  // the last object's
    } cases[] = {
        {"after its second line", "4\n" + second + "\n", 0, ""},
        {"inside its count", head.substr(0, head.find("Objects:") + 3), 0, ""},
        {"before its count's number", head.substr(0, head.find("Objects:") + 8), 0, ""},
        {"at the line end of its last block's last line", head + blocks.substr(0, blocks.size() - 1), 2, ""},
        {"inside its group's name", grouped.substr(0, grouped.size() - 3), 3, "pa"},
    };
    for (const auto& c : cases) {
      vlalert::ClearLog();
      VLDocument* document = Open(temp.Write("other.vl", c.text));
      EXPECT_EQ(AlertIds(), std::vector<int>{}) << c.what;
      EXPECT_NE(document, nullptr) << c.what << ": " << vlcore::LastRefusal();
      if (!document) continue;
      EXPECT_EQ(document->CountModelObjects(), c.objects) << c.what;
      if (c.objects > 0) EXPECT_EQ(std::string(ModelObjects(document).back()->name), c.name) << c.what;
      EXPECT_FALSE(document->IsChanged()) << c.what;
      document->Close(false);
    }
  }
}
