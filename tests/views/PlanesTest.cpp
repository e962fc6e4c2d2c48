// The construction planes: the working plane's frame, its conversions and handles, and the
// section plane's geometry, switches and hidden drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawingPlane.h"
#include "Matrix4d.h"
#include "Unwinding.h"
#include "VLDepthBuffer.h"
#include "ViewDrawingFlags.h"
#include "ViewTestSupport.h"
#include "adornments/CSectionPlane.h"
#include "adornments/CWorkingPlaneTool.h"

namespace {

template <typename Plane>
Owned<Plane> MakePlane() {
  // InitPlane runs before the plane is handed out, so each test starts from the same fresh frame.
  // The returned holder owns the plane.
  Owned<Plane> plane(new Plane);
  plane->InitPlane(0, 0, 0, 0);
  return plane;
}

// The pane points of the plane's vertices through the view, as its last drawing leaves them.
void Project(VLUser3DObject* plane, const VLViewTransform& view) {
  plane->BuildViewCache();
  UInt8 clipped = 0;
  // The handle tests call this before FindHandle, which needs pane points that match the view
  // under test. The clipping result is not read.
  view.ProjectPolygon(plane->vertices, plane->vertexCount, plane->screenPoints, &clipped, plane->viewPoints, 0);
}

// ---- Working plane ----

TEST(WorkingPlane, WorldToPlaneMapsTheFrameOntoTheAxesAndBack) {
  Matrix4d turned;  // 30 degrees about x, then moved to (5, 6, 7)
  SetIdentity4x4(&turned);
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  // The rows hold the frame's axes and row 3 its origin: y becomes (0, 0.866, 0.5) and z becomes
  // (0, -0.5, 0.866).
  turned.at(1, 1) = c, turned.at(1, 2) = s, turned.at(2, 1) = -s, turned.at(2, 2) = c;
  turned.at(3, 0) = 5, turned.at(3, 1) = 6, turned.at(3, 2) = 7;
  for (bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "SetFrame" : "initial frame");
    Owned<CWorkingPlaneTool> plane = MakePlane<CWorkingPlaneTool>();
    if (framed) plane->SetFrame(&turned);
    plane->ComputeMatrices();
    EXPECT_TRUE(plane->IsActive());
    plane->SetArrayPointers();
    // The vertices are stored as origin, Y end, X end, Z end. This order reads them as origin, X,
    // Y, Z to match the expected points.
    const SInt16 order[4] = {0, 2, 1, 3};
    const Vector3d expected[4] = {{0, 0, 0}, {15, 0, 0}, {0, 15, 0}, {0, 0, 15}};
    for (int k = 0; k < 4; ++k) {
      const Vector3d vertex = plane->vertices[order[k]];
      Vector3d inPlane, back;
      plane->WorldToPlane(&vertex, &inPlane);
      ExpectNear(inPlane, expected[k], 1e-9);
      plane->PlaneToWorld(&inPlane, &back);
      ExpectNear(back, vertex, 1e-9);
    }
  }
}

TEST(WorkingPlane, ANewPlaneLiesOnTheGroundTurned45DegreesAndResetsThere) {
  Owned<CWorkingPlaneTool> plane = MakePlane<CWorkingPlaneTool>();
  plane->SetArrayPointers();
  // Degrees turn into radians by the factor 0.017453292, good to about 1e-6 here.
  const double d = 15 * std::sqrt(0.5);
  // 45 * 0.017453292 is about 2.3e-8 short of pi/4, which shifts the end of a 15 long arm by about
  // 3.5e-7. The Z end lies on the axis of the turn, so it keeps the tighter 1e-9.
  ExpectNear(plane->vertices[2], {d, d, 0}, 1e-6);
  ExpectNear(plane->vertices[1], {-d, d, 0}, 1e-6);
  ExpectNear(plane->vertices[3], {0, 0, 15}, 1e-9);
  const Vector3d offset{3, 4, 5};
  // The plane is moved away first, so that ResetFrame has something to undo.
  plane->Move(&offset);
  plane->ResetFrame();
  plane->SetArrayPointers();
  ExpectNear(plane->vertices[0], {0, 0, 0}, 1e-9);
  ExpectNear(plane->vertices[2], {d, d, 0}, 1e-6);
  double equation[4];
  plane->GetPlaneEquation(equation);
  // The absolute value accepts a normal pointing up or down.
  EXPECT_NEAR(std::fabs(equation[2]), 1.0, 1e-9) << "face 0 is the plane itself, on the ground";
}

TEST(WorkingPlane, HandlesAreTheAxisEndsNotTheOrigin) {
  Owned<CWorkingPlaneTool> plane = MakePlane<CWorkingPlaneTool>();
  const VLViewTransform view = PlanFromAbove(false);
  Project(plane.get(), view);
  struct Case {
    Vector3d at;
    Boolean hit;
    SInt16 index;
  };
  const double d = 15 * std::sqrt(0.5);
  // A false result has two forms: the origin gives index 0 and a point off the vertices gives -1.
  // A caller must therefore test the result, not just the index.
  const Case cases[] = {
      {{0, 0, 0}, false, 0}, {{-d, d, 0}, true, 1}, {{d, d, 0}, true, 2}, {{5, -5, 0}, false, -1}};
  for (const Case& c : cases) {
    Vector3d pane;
    view.ProjectPoint(&c.at, &pane);
    // Point takes the vertical coordinate first. The casts drop the fraction, so the hit test must
    // tolerate nearly a pixel on each axis.
    const Point p{SInt16(pane.y), SInt16(pane.x)};
    // 99 is no valid answer, so the check below also proves that the index is written when nothing
    // is hit.
    SInt16 index = 99;
    EXPECT_EQ(plane->FindHandle(&c.at, p, &index, nullptr, false, nullptr), c.hit);
    EXPECT_EQ(index, c.index);
  }
  // Seen from the side, the Z end is a handle too.
  VLViewTransform side = SetUpTransform(400, 300);
  SetWindow(&side, 20, 15);
  // The camera looks level along +y, so the Z arm stands upright in the pane. From straight above
  // it is seen end on.
  PlaceCamera(&side, {0, -50, 5}, {0, 0, 5}, {0, 0, 1}, false);
  // The stored pane points still belong to the plan view and must be projected again.
  Project(plane.get(), side);
  Vector3d pane;
  side.ProjectPoint(ToPtr({0, 0, 15}), &pane);
  SInt16 index = 99;
  EXPECT_TRUE(plane->FindHandle(ToPtr({0, 0, 15}), Point{SInt16(pane.y), SInt16(pane.x)}, &index, nullptr, false,
                                nullptr));
  EXPECT_EQ(index, 3);
}

TEST(WorkingPlane, FarthestVertexAndHiding) {
  Owned<CWorkingPlaneTool> plane = MakePlane<CWorkingPlaneTool>();
  plane->SetArrayPointers();
  const Vector3d yEnd = plane->vertices[1];
  Vector3d out;
  // This point is 0.0156 from the origin yet counts as being on it, while 0.011 along x alone does
  // not. The tolerance is thus per axis, not a distance. On the origin the answer is the Y end,
  // off it the origin.
  plane->FarthestVertex(ToPtr({0.009, 0.009, 0.009}), &out);
  EXPECT_EQ(out, yEnd);
  plane->FarthestVertex(ToPtr({0.011, 0, 0}), &out);
  EXPECT_EQ(out, (Vector3d{0, 0, 0}));
  EXPECT_FALSE(plane->IsVisible());
  plane->Show(true);
  EXPECT_TRUE(plane->IsVisible());
  EXPECT_TRUE(plane->IsSelectable());
  plane->Deselect();
  EXPECT_FALSE(plane->IsShown()) << "a deselected plane is hidden again";
}

TEST(WorkingPlane, TheModelConvertsThroughThePlaneWhileItIsOn) {
  InstallWorkingPlaneConversions();
  Owned<CWorkingPlaneTool> plane = MakePlane<CWorkingPlaneTool>();
  plane->ComputeMatrices();
  gWorkingPlane = plane.get();
  gWorkingPlaneOn = 1;
  plane->SetArrayPointers();
  Vector3d out;
  WorldToDrawingPlane(&plane->vertices[2], &out);
  ExpectNear(out, {15, 0, 0}, 1e-9);
  // Both globals are cleared while the plane still exists, since its holder frees it when the test
  // ends. With the plane off, points pass through unchanged.
  gWorkingPlaneOn = 0;
  gWorkingPlane = nullptr;
  WorldToDrawingPlane(ToPtr({1, 2, 3}), &out);
  EXPECT_EQ(out, (Vector3d{1, 2, 3}));
}

// ---- Section plane ----

TEST(SectionPlane, ANewPlaneIsCentredAt004WithItsReferencePointAtTheYArmsEnd) {
  Owned<CSectionPlane> plane = MakePlane<CSectionPlane>();
  Vector3d centre, reference;
  plane->GetCentre(&centre);
  plane->GetReferencePoint(&reference);
  EXPECT_EQ(centre, (Vector3d{0, 0, 4}));
  EXPECT_EQ(reference, (Vector3d{0, -15, 4}));
  EXPECT_FALSE(plane->IsCutting());
}

TEST(SectionPlane, ShowingSwitchesCuttingOnAndVisibilityFollowsTheDisplay) {
  FlagScope flags(0);
  Owned<CSectionPlane> plane = MakePlane<CSectionPlane>();
  EXPECT_FALSE(plane->IsVisible());
  plane->Show(true);
  EXPECT_TRUE(plane->IsCutting());
  plane->Deselect();
  EXPECT_FALSE(plane->IsShown());
  EXPECT_TRUE(plane->IsCutting()) << "hiding leaves cutting on";
  // The plane is now hidden but cutting. Wireframe visibility follows the first state,
  // depth-sorted visibility the second, so the same plane gives opposite answers.
  EXPECT_FALSE(plane->IsVisible()) << "wireframe: shown";
  gHiddenLineMode = 1;
  EXPECT_TRUE(plane->IsVisible()) << "depth-sorted: cutting";
  gHiddenLineMode = 0;
}

TEST(SectionPlane, HiddenDrawingSubmitsTheFaceTowardTheViewerAsASectionRecord) {
  FlagScope flags(1);
  const UInt8 direct = gDirectDrawing, cull = gCullBackFaces;
  gDirectDrawing = 0;
  VLDepthBuffer* saved = gDepthBuffer;
  // A private buffer makes the record count below the plane's alone.
  gDepthBuffer = new VLDepthBuffer;
  gDepthBuffer->IVLDepthBuffer();
  Owned<CSectionPlane> plane = MakePlane<CSectionPlane>();
  plane->SetCutting(true);
  VLViewTransform view = SetUpTransform(400, 300);
  SetWindow(&view, 20, 15);
  PlaceCamera(&view, {0, -60, 4}, {0, 0, 4}, {0, 0, 1}, true);  // looking north along +y
  plane->Draw(&view, nullptr);
  // This must be an ASSERT, because the next line dereferences the head of the list.
  ASSERT_EQ(gDepthBuffer->CountRecords(), 1);
  EXPECT_EQ((*gDepthBuffer->head)->shade, kShadeSectionRecord);
  EXPECT_EQ(gCullBackFaces, 0) << "the model after it submits its back faces";
  plane->SetArrayPointers();
  int shown = 0;
  // Drawing leaves every face but the one toward the viewer marked degenerate.
  for (SInt16 f = 0; f < plane->faceCount; ++f) shown += !plane->faces[f].degenerate;
  EXPECT_EQ(shown, 1);
  gDepthBuffer->ResetList();
  gDepthBuffer->Dispose();
  gDepthBuffer = saved;
  gDirectDrawing = direct;
  gCullBackFaces = cull;
}

}  // namespace
