// A click picks an object wherever the window shows it: over the whole outline of a solid whose
// faces cross one another, in every view; in a parallel view fitted to a flat drawing (as an
// import fits it), whatever side of the view's eye the objects lie on; and on the part of an
// object near the eye when the object reaches behind it; and on the sides and the inside of a
// flat face an import brings in. After an import, on the pixels the window draws the lines of a
// drawing whose parts lie far apart, or that block insertions bring in, and beside them; and on
// the top and left drawn edges of a block and a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BoxLayout.h"
#include "DrawingPlane.h"
#include "ModelTestSupport.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "VLCube.h"
#include "VLDocument.h"
#include "VLPolyline.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "pane/VLViewPane.h"

namespace {

struct ViewCase {
  long command;
  const char* name;
};
constexpr ViewCase kViews[] = {
    {VLViewPane::kPlanCommand, "plan"},
    {VLViewPane::kPerspectiveCommand, "perspective"},
    {VLViewPane::kAxonometricCommand, "axonometric"},
    {kCmdNorthElevation, "north elevation"},
    {kCmdNorthElevation + 1, "south elevation"},
    {kCmdNorthElevation + 2, "east elevation"},
    {kCmdWestElevation, "west elevation"},
};

// A point of an object's surface with the normal of the face it lies on.
struct SurfacePoint {
  Vector3d at, normal;
};

// A wall 4 long, 0.5 thick and 3 high from x, as tests/e2e/editing/two_blocks.vl holds it: its
// top corners are listed in another order than its edges and faces take them, so its two long
// sides slant across each other (crossing half way up) and its ends are bow-ties. Each face is
// drawn whole in every display.
VLUser3DObject* AppendCrossedWall(VLArray* list, double x) {
  const std::vector<Vector3d> vertices = {{x, 0, 0},     {x + 4, 0, 0}, {x + 4, 0.5, 0}, {x, 0.5, 0},
                                          {x, 0.5, 3},   {x + 4, 0.5, 3}, {x + 4, 0, 3}, {x, 0, 3}};
  const std::vector<std::vector<SInt16>> faces = {{0, 1, 2, 3}, {0, 3, 7, 4}, {3, 2, 6, 7},
                                                  {2, 1, 5, 6}, {1, 0, 4, 5}, {4, 7, 6, 5}};
  auto* wall = new VLUser3DObject;
  std::istringstream in(modeltest::BodyRecord(vertices, faces));
  wall->ReadText(in, 1.0, '\n');
  list->AppendPointer(wall);
  gObjectCount = SInt32(list->GetNumItems());
  return wall;
}

// Points across the crossed wall from x: on both slanting sides at a quarter, half and three
// quarters of the length and of the height, on the top, and inside the two triangles of each
// bow-tie end.
std::vector<SurfacePoint> CrossedWallPoints(double x) {
  const double slant = std::sqrt(0.5 * 0.5 + 3.0 * 3.0);
  const Vector3d front{0, -3.0 / slant, 0.5 / slant}, back{0, 3.0 / slant, 0.5 / slant};
  std::vector<SurfacePoint> points;
  for (double s : {0.25, 0.5, 0.75}) {
    for (double t : {0.25, 0.5, 0.75}) {
      points.push_back({{x + 4 * s, 0.5 * t, 3 * t}, front});
      points.push_back({{x + 4 * s, 0.5 - 0.5 * t, 3 * t}, back});
    }
    points.push_back({{x + 4 * s, 0.25, 3}, {0, 0, 1}});
  }
  for (double z : {0.5, 2.5}) {
    points.push_back({{x, 0.25, z}, {-1, 0, 0}});
    points.push_back({{x + 4, 0.25, z}, {1, 0, 0}});
  }
  return points;
}

// The cosine between a face's normal and the way to the eye above which a point of the face is
// shown well inside the object's outline, not at its rim.
constexpr double kTurnedToTheEye = 0.3;

// The object a first click at the pane point picks, or null.
VLUser3DObject* PickedAt(VLViewPane* pane, Point click) {
  gLastClickPoint = Point{-1000, -1000};
  VLUser3DObject* hit = nullptr;
  pane->SelectAtPoint(click, 0, &hit);
  return hit;
}

std::string Described(const Vector3d& p, Point click, const VLUser3DObject* hit) {
  std::ostringstream text;
  text << "(" << p.x << ", " << p.y << ", " << p.z << ") at pane (" << click.h << ", " << click.v << ") picks "
       << (hit ? "another object" : "nothing");
  return text.str();
}

class Picking : public PaneDocumentFixture {
 protected:
  // An elevation chosen last leaves its axes as the drawing plane's for whatever runs next.
  void TearDown() override {
    PaneDocumentFixture::TearDown();
    gAxisX = 0;
    gAxisY = 1;
    gAxisZ = 2;
  }
  // The pane point where the view shows the model point, rounded to the nearest pixel; false
  // when it lies outside the pane.
  bool Shown(const Vector3d& p, Point* click) const {
    Vector3d at{};
    pane->viewTransform->ProjectPoint(&p, &at);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
    *click = Point{SInt16(std::lround(at.y)), SInt16(std::lround(at.x))};
    return click->h >= 0 && click->v >= 0 && click->h < pane->viewTransform->paneWidth &&
           click->v < pane->viewTransform->paneHeight;
  }
  // The points of the list on a face turned to the eye and not seen edge on, with the pane
  // points where the window shows them.
  std::vector<std::pair<Vector3d, Point>> SeenAt(const std::vector<SurfacePoint>& points) const {
    std::vector<std::pair<Vector3d, Point>> seen;
    const VLViewTransform& view = *pane->viewTransform;
    Vector3d eye;
    view.GetEyePoint(&eye);
    for (const SurfacePoint& point : points) {
      Vector3d toEye = view.planeNormal;
      if (view.perspective) {
        toEye = Vector3d{eye.x - point.at.x, eye.y - point.at.y, eye.z - point.at.z};
        VectorDivide(&toEye, VectorLength(&toEye), &toEye);
      }
      Point click;
      if (VectorDot(&toEye, &point.normal) >= kTurnedToTheEye && Shown(point.at, &click))
        seen.emplace_back(point.at, click);
    }
    return seen;
  }
  // Each point seen that a click where the window shows it does not pick the object (nor the
  // other one, which may lie in front).
  std::vector<std::string> Missed(VLUser3DObject* object, VLUser3DObject* other,
                                  const std::vector<SurfacePoint>& points) {
    std::vector<std::string> missed;
    for (const auto& [at, click] : SeenAt(points)) {
      VLUser3DObject* hit = PickedAt(pane, click);
      if (hit != object && hit != other) missed.push_back(Described(at, click, hit));
    }
    return missed;
  }
  const std::vector<std::string> none{};
};

}  // namespace

// The two walls of two_blocks.vl: in each view a click anywhere the window shows one picks it, up
// to its top, not only in the wedge below where its sides cross.
TEST_F(Picking, AWallWhoseSidesCrossIsPickedOverItsWholeOutlineInEveryView) {
  VLArray* list = document->GetObjectList();
  VLUser3DObject* left = AppendCrossedWall(list, 0);
  VLUser3DObject* right = AppendCrossedWall(list, 6);
  pane->MarkObjectsChanged();
  pane->Refresh();
  Pump();
  for (const ViewCase& view : kViews) {
    SCOPED_TRACE(view.name);
    document->DoCommand(view.command);
    Pump();
    pane->TakeProjection();
    EXPECT_EQ(Missed(left, right, CrossedWallPoints(0)), none);
    EXPECT_EQ(Missed(right, left, CrossedWallPoints(6)), none);
  }
}

// An import fits the window in front to what came in: a flat drawing at the ground fits a
// parallel view with its eye at the drawing's height (the plan's) or at the drawing's edge (an
// elevation's), and the blocks beside it lie behind that eye. Every view picks them all the same.
TEST_F(Picking, AfterAFitToAFlatDrawingEachViewPicksTheBlocksItShows) {
  VLArray* list = document->GetObjectList();
  VLUser3DObject* left = AppendBox(list, Vector3d{0, 0, 0}, Vector3d{4, 0.5, 3});
  VLUser3DObject* right = AppendBox(list, Vector3d{6, 0, 0}, Vector3d{10, 0.5, 3});
  const std::vector<SurfacePoint> leftPoints = {{{2, 0.25, 3}, {0, 0, 1}},  {{2, 0, 1.5}, {0, -1, 0}},
                                                {{2, 0.5, 1.5}, {0, 1, 0}}, {{0, 0.25, 1.5}, {-1, 0, 0}}};
  const std::vector<SurfacePoint> rightPoints = {{{8, 0.25, 3}, {0, 0, 1}},  {{8, 0, 1.5}, {0, -1, 0}},
                                                 {{8, 0.5, 1.5}, {0, 1, 0}}, {{10, 0.25, 1.5}, {1, 0, 0}}};
  // The drawing lies in the ground, beside and in front of the blocks.
  const double drawing[6] = {-2, 1, 0, 12, 9, 0};
  for (const ViewCase& view : kViews) {
    SCOPED_TRACE(view.name);
    document->DoCommand(view.command);
    Pump();
    document->GetViews()->FitViewToBox(drawing);
    pane->MarkObjectsChanged();
    pane->Refresh();
    Pump();
    pane->TakeProjection();
    EXPECT_EQ(Missed(left, right, leftPoints), none);
    EXPECT_EQ(Missed(right, left, rightPoints), none);
    // A press on the selected block, where a drag of it starts, meets the selection.
    for (const auto& [at, click] : SeenAt(rightPoints)) {
      VLUser3DObject* hit = PickedAt(pane, click);
      if (hit == right)
        EXPECT_TRUE(pane->HitsSelection(click)) << "(" << at.x << ", " << at.y << ", " << at.z << ") at pane ("
                                                << click.h << ", " << click.v << ") misses the selected block";
    }
  }
}

// A slab under the eye reaching behind it, wider than the view: the window shows it from the
// horizon down to the bottom of the pane, and a click on its near part, by the bottom of the
// pane, picks it as a click by its far edge does.
TEST_F(Picking, AnObjectReachingBehindTheEyeIsPickedOnItsNearPart) {
  VLArray* list = document->GetObjectList();
  VLUser3DObject* slab = AppendBox(list, Vector3d{-400, -400, -1}, Vector3d{400, 400, 0});
  pane->MarkObjectsChanged();
  pane->Refresh();
  Pump();
  ASSERT_TRUE(pane->viewTransform->perspective);
  ASSERT_TRUE(slab->clippedEdges) << "the slab reaches behind the eye";
  const VLViewTransform& view = *pane->viewTransform;
  Vector3d eye;
  view.GetEyePoint(&eye);
  ASSERT_GT(eye.z, 0.0);
  std::vector<std::string> missed;
  int shown = 0;
  for (SInt16 v = SInt16(view.paneHeight / 2); v < view.paneHeight; v += 20)
    for (SInt16 h = 10; h < view.paneWidth; h += 60) {
      // Where the pixel's ray meets the slab's top, when it does.
      Vector3d origin, direction;
      view.GetPickRay(&origin, &direction, Point{v, h});
      if (!(direction.z < 0.0)) continue;
      const double t = -origin.z / direction.z;
      const Vector3d top{origin.x + t * direction.x, origin.y + t * direction.y, 0.0};
      if (std::fabs(top.x) >= 400 || std::fabs(top.y) >= 400) continue;
      ++shown;
      const Point click{v, h};
      VLUser3DObject* hit = PickedAt(pane, click);
      if (hit != slab) missed.push_back(Described(top, click, hit));
    }
  EXPECT_GT(shown, 20);
  EXPECT_EQ(missed, none);
}

// A flat face as a drawing import brings it in: a closed outline, an L, given two faces in its
// plane on the ground. A click on any of its sides picks it in every view, seen edge on too, and
// a press there once it is selected meets the selection (where a drag of it starts); a
// click inside it picks it where the view shows its face (filled by the shaded displays), and
// one in the notch of the L picks nothing.
TEST_F(Picking, AFlatFaceFromAnImportIsPickedOnItsSidesAndWhereItsFaceShows) {
  VLArray* list = document->GetObjectList();
  auto* face = new VLPolyline;
  face->InitStorage();
  const std::vector<Vector3d> corners = {{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {2, 2, 0}, {2, 6, 0}, {0, 6, 0}};
  for (std::size_t i = 0; i < corners.size(); ++i) face->BuildGeometry(nullptr, i > 0, &corners[i], -1, nullptr);
  face->closed = 1;
  face->BuildOutlineEdges(false);
  face->phase = 1;
  face->BuildSheetFaces(face->vertexCount);
  list->AppendPointer(face);
  gObjectCount = SInt32(list->GetNumItems());
  ASSERT_EQ(face->faceCount, 2);

  // The middle of each side, drawn as a line whichever way the view looks at the face.
  std::vector<Vector3d> sides;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vector3d& a = corners[i];
    const Vector3d& b = corners[(i + 1) % corners.size()];
    sides.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, 0});
  }
  std::vector<SurfacePoint> inside;
  for (const Vector3d& p : {Vector3d{1, 1, 0}, Vector3d{4, 1, 0}, Vector3d{1, 4, 0}})
    for (const double z : {1.0, -1.0}) inside.push_back({p, {0, 0, z}});
  const double drawing[6] = {-1, -1, 0, 7, 7, 0};
  for (const ViewCase& view : kViews) {
    SCOPED_TRACE(view.name);
    document->DoCommand(view.command);
    Pump();
    document->GetViews()->FitViewToBox(drawing);
    pane->MarkObjectsChanged();
    pane->Refresh();
    Pump();
    pane->TakeProjection();
    std::vector<std::string> missed;
    for (const Vector3d& side : sides) {
      Point click;
      if (!Shown(side, &click)) continue;
      if (VLUser3DObject* hit = PickedAt(pane, click); hit != face)
        missed.push_back(Described(side, click, hit));
      else if (!pane->HitsSelection(click))
        missed.push_back(Described(side, click, hit) + ", a press there misses it selected");
    }
    EXPECT_EQ(missed, none);
    EXPECT_EQ(Missed(face, face, inside), none);
    for (const auto& [at, click] : SeenAt({{{4, 4, 0}, {0, 0, 1}}, {{4, 4, 0}, {0, 0, -1}}}))
      EXPECT_EQ(PickedAt(pane, click), nullptr) << "the notch at pane (" << click.h << ", " << click.v << ")";
  }
}

// ---- Lines and edges where the window draws them ----

namespace {

constexpr long kCmdImportDrawing = 2102;

// The group codes of a drawing file (AC1009) for a line, a block insertion and a block.
std::string DxfLine(double x1, double y1, double z1, double x2, double y2, double z2) {
  std::ostringstream text;
  text << "0\nLINE\n8\nLINES\n10\n"
       << x1 << "\n20\n"
       << y1 << "\n30\n"
       << z1 << "\n11\n"
       << x2 << "\n21\n"
       << y2 << "\n31\n"
       << z2 << "\n";
  return text.str();
}
std::string DxfInsert(const char* block, double x, double y, double rotation) {
  std::ostringstream text;
  text << "0\nINSERT\n8\nBLOCKS\n2\n" << block << "\n10\n" << x << "\n20\n" << y << "\n30\n0\n50\n" << rotation << "\n";
  return text.str();
}
std::string DxfBlock(const char* name, const std::string& entities) {
  return std::string("0\nBLOCK\n8\n0\n2\n") + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n" + entities +
         "0\nENDBLK\n8\n0\n";
}
std::string DxfDrawing(const std::string& blocks, const std::string& entities) {
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n";
  if (!blocks.empty()) text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return text + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// Picking in views drawn as the window draws them, after File > Import DWG/DXF… of a drawing.
class DrawnPicking : public Picking {
 protected:
  void SetUp() override {
    Picking::SetUp();
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest&, vlui::StandardDialogAnswer* answer) {
      answer->chosen = true;
      answer->path = drawing;
      return true;
    });
  }
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    gDefaultObjectColor = colourBefore;
    Picking::TearDown();
  }
  // A colour no object of these tests has.
  static constexpr RGBColor kNoObjectsColour{1, 2, 3};
  static bool SameColour(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  }
  // The drawing imported into an empty model in the view: the import fits the window to it.
  void ImportInView(const ViewCase& view) {
    RemoveModelObjects(document->GetObjectList());
    document->DoCommand(view.command);
    Pump();
    document->DoCommand(kCmdImportDrawing);
    Pump();
    ASSERT_FALSE(ModelObjects(document).empty());
  }
  // The view drawn again; its picture.
  std::vector<UInt8> Picture() {
    pane->MarkObjectsChanged();
    pane->Refresh();
    Pump();
    pane->TakeProjection();
    return OffscreenBytes(pane);
  }
  // The pixels the objects light (nothing else of the model drawn, nothing selected): where the
  // picture with them differs from the one without.
  std::vector<std::vector<bool>> LitBy(const std::vector<VLUser3DObject*>& objects) {
    const std::vector<VLUser3DObject*> model = ModelObjects(document);
    for (VLUser3DObject* object : model) {
      object->Deselect();
      object->Hide();
    }
    const std::vector<UInt8> without = Picture();
    for (VLUser3DObject* object : objects) object->Show();
    const std::vector<UInt8> with = Picture();
    for (VLUser3DObject* object : model) object->Show();
    Picture();
    const PixMap& map = **PortOffscreenPixMap(pane->offscreen->GetWorld());
    const int width = pane->viewTransform->paneWidth, height = pane->viewTransform->paneHeight;
    std::vector<std::vector<bool>> lit(std::size_t(height), std::vector<bool>(std::size_t(width), false));
    for (int v = 0; v < height; ++v)
      for (int h = 0; h < width; ++h) {
        const std::size_t at =
            std::size_t(v - map.bounds.top) * std::size_t(map.rowBytes) + std::size_t(h - map.bounds.left) * 4;
        lit[std::size_t(v)][std::size_t(h)] = std::memcmp(&without[at], &with[at], 4) != 0;
      }
    return lit;
  }
  // Clicks on every step-th lit pixel and on the unlit pixels beside it: those that pick nothing
  // of the model, and lit ones where the press on the selection or the colour pick-up misses
  // what the click picked.
  std::vector<std::string> MissedOnAndBeside(const std::vector<std::vector<bool>>& lit, int step) {
    std::vector<std::string> missed;
    const int height = int(lit.size()), width = height ? int(lit[0].size()) : 0;
    const auto isLit = [&](int h, int v) {
      return h >= 0 && v >= 0 && h < width && v < height && lit[std::size_t(v)][std::size_t(h)];
    };
    int n = 0;
    for (int v = 1; v + 1 < height; ++v)
      for (int h = 1; h + 1 < width; ++h) {
        if (!isLit(h, v) || n++ % step) continue;
        const std::pair<int, int> clicks[] = {{h, v}, {h + 1, v}, {h - 1, v}, {h, v + 1}, {h, v - 1}};
        for (const auto& [ch, cv] : clicks) {
          const bool onLit = ch == h && cv == v;
          if (!onLit && isLit(ch, cv)) continue;
          const Point click{SInt16(cv), SInt16(ch)};
          const std::string where =
              "pane (" + std::to_string(ch) + ", " + std::to_string(cv) + ")" + (onLit ? " lit" : " beside");
          VLUser3DObject* hit = PickedAt(pane, click);
          if (!hit) {
            missed.push_back(where);
            continue;
          }
          if (!onLit) continue;
          // The press that starts a drag of the selection and the colour pick-up meet it too.
          if (!pane->HitsSelection(click)) missed.push_back(where + ", a press there misses it selected");
          gDefaultObjectColor = kNoObjectsColour;
          pane->PickUpColour(click);
          if (!SameColour(gDefaultObjectColor, hit->color)) missed.push_back(where + ", its colour not picked up");
        }
      }
    EXPECT_GT(n, 20) << "lit pixels";
    return missed;
  }

  vltest::TempFolder folder;
  std::string drawing;
  const RGBColor colourBefore = gDefaultObjectColor;
};

}  // namespace

// A site plan's parts lie thousands of units apart and far from the model's origin, where the
// section and working planes lie: a parallel view's ray starts ahead of those too, and a
// perspective's far parts lie thousands of ray lengths from the eye. A click on a line where the
// window draws it, or a pixel beside it, picks it in every view.
TEST_F(DrawnPicking, LinesOfADrawingWhosePartsLieFarApartArePickedWhereDrawnInEveryView) {
  std::string entities;
  for (const double x : {-1000000.0, -995000.0})
    for (const double y : {1000000.0, 1003000.0}) {
      entities += DxfLine(x, y, 0, x + 330, y, 0) + DxfLine(x, y + 80, 0, x, y + 410, 0) +
                  DxfLine(x + 80, y + 80, 0, x + 330, y + 330, 0) + DxfLine(x + 410, y + 410, 0, x + 410, y + 410, 250);
    }
  drawing = folder.Write("site.dxf", DxfDrawing("", entities));
  for (const ViewCase& view : kViews) {
    SCOPED_TRACE(view.name);
    ImportInView(view);
    EXPECT_EQ(MissedOnAndBeside(LitBy(ModelObjects(document)), 5), none);
  }
}

// Lines brought in by block insertions, nested two deep, in groups that lie flat on the ground:
// an elevation sees each group's box edge on. A click on a line where the window draws it, or a
// pixel beside it, picks its group in every view.
TEST_F(DrawnPicking, LinesOfNestedBlockInsertionsArePickedWhereDrawnInEveryView) {
  const std::string inner = DxfLine(0, 0, 0, 40, 0, 0) + DxfLine(0, 0, 0, 0, 40, 0) + DxfLine(0, 0, 0, 40, 40, 0);
  const std::string outer = DxfInsert("INNER", 0, 0, 0) + DxfInsert("INNER", 100, 0, 90);
  drawing = folder.Write("nested.dxf", DxfDrawing(DxfBlock("INNER", inner) + DxfBlock("OUTER", outer),
                                                  DxfInsert("OUTER", 0, 0, 0) + DxfInsert("OUTER", 0, 200, 30) +
                                                      DxfInsert("OUTER", 400, 100, 0)));
  for (const ViewCase& view : kViews) {
    SCOPED_TRACE(view.name);
    ImportInView(view);
    ASSERT_EQ(ModelObjects(document).size(), 3u);
    EXPECT_EQ(MissedOnAndBeside(LitBy(ModelObjects(document)), 6), none);
  }
}

// A block and a wall whose corners lie between whole pixels: each edge is drawn on the pixel
// its coordinates are truncated to, before the faces begin at the top and the left. A click on
// any pixel of the top or left drawn edge picks the object in each parallel view.
TEST_F(DrawnPicking, ABlockAndAWallArePickedOnTheirTopAndLeftDrawnEdgesInEachParallelView) {
  VLArray* list = document->GetObjectList();
  VLUser3DObject* block = AppendBox(list, Vector3d{0.3, 0.7, 0.1}, Vector3d{3.1, 2.9, 2.3});
  auto* wall = new VLCube;
  Vector3d corners[boxlayout::kCorners];
  boxlayout::CornersOfExtent({5.2, 0.13, 0.07}, {9.7, 0.61, 2.9}, corners);
  ASSERT_TRUE(wall->SetCorners(corners));
  wall->phase = 1;
  list->AppendPointer(wall);
  gObjectCount = SInt32(list->GetNumItems());
  const double box[6] = {-0.4, -0.6, 0, 10.3, 3.4, 3.1};
  for (const ViewCase& view : kViews) {
    if (view.command == VLViewPane::kPerspectiveCommand) continue;
    SCOPED_TRACE(view.name);
    document->DoCommand(view.command);
    Pump();
    document->GetViews()->FitViewToBox(box);
    for (VLUser3DObject* object : {block, static_cast<VLUser3DObject*>(wall)}) {
      const std::vector<std::vector<bool>> lit = LitBy({object});
      // The first lit row and column: the top and left drawn edges.
      int top = -1, left = int(lit[0].size());
      for (std::size_t v = 0; v < lit.size(); ++v)
        for (std::size_t h = 0; h < lit[v].size(); ++h)
          if (lit[v][h]) {
            if (top < 0) top = int(v);
            left = std::min(left, int(h));
          }
      ASSERT_GE(top, 0);
      std::vector<std::string> missed;
      for (std::size_t v = 0; v < lit.size(); ++v)
        for (std::size_t h = 0; h < lit[v].size(); ++h)
          if (lit[v][h] && (int(v) == top || int(h) == left))
            if (const Point click{SInt16(v), SInt16(h)}; PickedAt(pane, click) != object)
              missed.push_back((object == wall ? "wall at pane (" : "block at pane (") + std::to_string(h) + ", " +
                               std::to_string(v) + ")");
      EXPECT_EQ(missed, none);
    }
  }
}
