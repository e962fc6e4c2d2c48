/*
 * Stands in for the document's views with plain objects and stored numbers. The window gets a
 * scroll pane holding a bordered panorama, while the grid, snap and colour values are just kept
 * and read back. Requests to refresh, draw or restore a tool return without effect, and the view
 * pane and working-plane tool come back null, so callers have to allow for that. The grid's half
 * size and spacing start at 0 and mean nothing until MakeBackgroundGrid or SetBackgroundGrid has
 * run.
 */
#include "VLStandInDocumentViews.h"

#include <new>
#include <string>

#include "CPaneBorder.h"
#include "CViewInfo.h"
#include "CPanorama.h"
#include "DETException.h"
#include "GridLimits.h"
#include "TextLines.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLScrollPane.h"
#include "VLUser3DObject.h"
#include "VLWindow.h"

DocumentViewsMaker gDocumentViewsMaker = MakeStandInDocumentViews;

namespace {

// A plane of the object list: an editable object without geometry that keeps its reference
// point, so that the section point is written and read back. The planes answer whether they are
// shown themselves, whatever their phase; until they can be hidden they are.
class StandInPlane : public VLUser3DObject {
 public:
  Boolean IsVisible() override { return true; }
  Boolean IsSelectable() override { return true; }
  void GetReferencePoint(Vector3d* out) override {
    if (out) *out = reference;
  }
  // The offset is added to the point, not put in its place: (1, 2, 0) moved by (0, 0, 5) becomes
  // (1, 2, 5). A null offset leaves it alone.
  void Move(const Vector3d* offset) override {
    if (!offset) return;
    reference.x += offset->x;
    reference.y += offset->y;
    reference.z += offset->z;
  }

 private:
  Vector3d reference;
};

// A plane with storage of all capacities 0.
VLUser3DObject* MakePlane() {
  // Owned frees the plane if AllocateStorage throws; release then hands it to the caller, who owns
  // it from there.
  Owned<StandInPlane> plane(new (std::nothrow) StandInPlane);
  ThrowIfNil(plane.get());
  plane->AllocateStorage(0, 0, 0, 0);
  return plane.release();
}

}  // namespace

// Returns null when memory runs out, unlike the makers below, which raise a failure through
// ThrowIfNil.
VLDocumentViews* MakeStandInDocumentViews(VLDocument* document) {
  return new (std::nothrow) VLStandInDocumentViews(document);
}

void VLStandInDocumentViews::MakeBackgroundGrid(double* box) {
  double size = 0.0;
  DefaultGridSizeAndSpacing(&size, &spacing);
  // The default is a full edge length but the field holds half of it, and it must be set before
  // the box is extended. A size of 100 gives 50.
  halfSize = size / 2.0;
  ExtendBoxByGrid(box);
}

void VLStandInDocumentViews::MakeNorthArrow(double, double) {}

VLUser3DObject* VLStandInDocumentViews::MakeWorkingPlane() { return MakePlane(); }

VLUser3DObject* VLStandInDocumentViews::MakeSectionPlane() { return MakePlane(); }

CWorkingPlaneTool* VLStandInDocumentViews::GetWorkingPlaneTool() { return nullptr; }

void VLStandInDocumentViews::MakeSpiderGrid() {}

CWindow* VLStandInDocumentViews::MakeWindow() { return VLWindow::Make(VLDocument::kDocumentWindow, document); }

CPane* VLStandInDocumentViews::BuildPanes(CWindow* window) {
  auto* scrollPane = new (std::nothrow) VLScrollPane;
  ThrowIfNil(scrollPane);
  scrollPane->IScrollPane(window, document, window->GetWidth(), window->GetHeight(), 0, 0, sizELASTIC, sizELASTIC,
                          true, true, true);
  SInt16 width = 0;
  SInt16 height = 0;
  scrollPane->GetInteriorLengths(&width, &height);
  auto* pane = new (std::nothrow) CPanorama;
  ThrowIfNil(pane);
  // Placed at 1, 1 and 2 smaller each way, the panorama keeps a margin of 1 on every side: an
  // interior of 300 by 200 gives 298 by 198.
  pane->IPanorama(scrollPane, document, SInt16(width - 2), SInt16(height - 2), 1, 1, sizELASTIC, sizELASTIC);
  scrollPane->InstallPanorama(pane);
  auto* border = new (std::nothrow) CPaneBorder(kBorderFrame);
  ThrowIfNil(border);
  pane->SetBorder(border);
  return pane;
}

VLViewPane* VLStandInDocumentViews::GetViewPane() { return nullptr; }

CViewInfo* VLStandInDocumentViews::MakeWorkingView(SInt16 number) {
  auto* view = new (std::nothrow) CViewInfo;
  ThrowIfNil(view);
  view->SetViewNumber(number);
  view->SetMenuNumber(1);
  return view;
}

void VLStandInDocumentViews::TakeModelBox(const double*) {}

void VLStandInDocumentViews::RefreshView() {}

void VLStandInDocumentViews::RestoreTool(SInt16, const SInt16*) {}

void VLStandInDocumentViews::PublishPaneModes() {}

void VLStandInDocumentViews::RecomputeAndRedraw() {}

void VLStandInDocumentViews::DrawNow() {}

void VLStandInDocumentViews::SetViewFactors(double, double) {}

void VLStandInDocumentViews::AttachToolWindows() {}

void VLStandInDocumentViews::DetachToolWindows() {}

void VLStandInDocumentViews::GetBackgroundGrid(double* half, double* space) {
  *half = halfSize;
  *space = spacing;
}

void VLStandInDocumentViews::SetBackgroundGrid(double half, double space) {
  halfSize = half;
  spacing = space;
}

// The box holds three minima, then three maxima. With a half size of 50, an x range of -10 to 80
// becomes -50 to 80, and a z range of 5 to 9 becomes 0 to 9, because the grid lies at z 0.
void VLStandInDocumentViews::ExtendBoxByGrid(double* box) {
  const double corner[2][3] = {{-halfSize, -halfSize, 0.0}, {halfSize, halfSize, 0.0}};
  for (const auto& point : corner)
    for (int axis = 0; axis < 3; ++axis) {
      // Two separate tests, because in an inverted, still empty box one point may have to set both
      // the minimum and the maximum.
      if (point[axis] < box[axis]) box[axis] = point[axis];
      if (point[axis] > box[axis + 3]) box[axis + 3] = point[axis];
    }
}

double VLStandInDocumentViews::GetSnapGridSpacing() { return snapSpacing; }

void VLStandInDocumentViews::SetSnapGridSpacing(double value) { snapSpacing = value; }

void VLStandInDocumentViews::GetGroundAndSky(RGBColor* ground, RGBColor* sky) {
  *ground = groundColor;
  *sky = skyColor;
}

void VLStandInDocumentViews::SetGroundColor(const RGBColor& colour) { groundColor = colour; }

void VLStandInDocumentViews::SetSkyColor(const RGBColor& colour) { skyColor = colour; }
