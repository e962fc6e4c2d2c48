/*
 * Finds the pane row of the horizon and paints it as a line or as bands of sky and ground. Draw
 * picks the row by the kind of view, and Paint turns it into pixels according to the drawing
 * flags. The row and the width of the last line stay in the object, so RedrawLine can repeat the
 * line without a view.
 */
#include "adornments/VLHorizonLine.h"

#include <memory>

#include "DETException.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "adornments/internal/AdornmentPoints.h"
#include "internal/ViewMath.h"

namespace {

constexpr SInt16 kModelPoints = 4;
const RGBColor kHorizonColour{35000, 38000, 30000};

// The pane row of a model point; -1 when it projects to no finite row.
SInt16 RowOf(const VLViewTransform* view, const Vector3d& point) {
  Vector3d pane;
  view->ProjectPoint(&point, &pane);
  SInt16 row = -1;
  if (!PaneCoordinate(pane.y, &row)) return -1;
  return row;
}

// Lets the unique_ptr in Paint release the pattern on every way out, a raise included.
struct PixPatDisposer {
  void operator()(PixPatHandle pattern) const { PortDisposePixPat(pattern); }
};

void FillBand(PixPatHandle pattern, const RGBColor& colour, SInt16 width, SInt16 top, SInt16 bottom) {
  PortMakeRGBPat(pattern, &colour);
  Rect band;
  PortSetRect(&band, 0, top, width, bottom);
  PortFillCRect(&band, pattern);
}

}  // namespace

void VLHorizonLine::PreparePoints() { vlviews::PointAtAdornmentPoints(this); }

void VLHorizonLine::IVLHorizonLine() {
  vlviews::AllocateAdornmentPoints(this, kModelPoints, kModelPoints);
  Flatten();
  shown = 1;
  skyFill = 1;
  fourth = 1;
}

void VLHorizonLine::Flatten() {
  PreparePoints();
  for (SInt16 i = 0; vertices && i < vertexCount; ++i) vertices[i].z = 0.0;
}

void VLHorizonLine::Draw(VLViewTransform* view, Rect* updateRect) {
  PreparePoints();
  if (!view->principalView && !view->perspective) {
    // Axonometric: the horizon is never on the pane.
    if (vertices) vertices[0].x = vertices[0].y = 0.0;
    row = 0;
  } else if (view->perspective || view->upVector.z == 0.0) {
    // Perspective or plan: the vanishing line of the ground, through a point at eye height
    // straight along the horizontal part of the view direction.
    const Vector3d& n = view->planeNormal;
    // This close to vertical, the normal's horizontal part is too short to give a dependable
    // direction, so the row is set without projecting.
    if (n.z > 0.9999) {
      row = -1;
    } else {
      Vector3d eye;
      view->GetEyePoint(&eye);
      // Dropping z keeps the point level with the eye: a normal of (0.6, 0, 0.8) becomes (1, 0,
      // 0), then (100, 0, 0).
      const Vector3d along = vlviews::Scaled(vlviews::Unit(Vector3d{n.x, n.y, 0.0}), 100.0);
      row = RowOf(view, vlviews::Plus(eye, along));
    }
  } else {
    // An elevation: the ground line through the origin.
    if (vertices) vertices[0] = Vector3d{0.0, 0.0, 0.0};
    row = RowOf(view, Vector3d{0.0, 0.0, 0.0});
  }
  Paint(view, updateRect);
}

void VLHorizonLine::Paint(VLViewTransform* view, Rect*) {
  const SInt16 width = view->paneWidth;
  const SInt16 height = view->paneHeight;
  // Row 0 counts as off the pane, which is what lets Draw use it for axonometric views.
  const bool onPane = row > 0 && row < height;
  // During interactive drawing the line stands in for the shaded fills; if the row is off the
  // pane, a shaded view still goes on to fill.
  if (!gShadedMode || gInteractiveDrawing) {
    if (onPane) {
      PortRGBForeColor(&kHorizonColour);
      PortPenMove(0, row);
      PortPenLine(width, row);
      lineWidth = width;
      PortForeColor(blackColor);
      return;
    }
  }
  if (!gShadedMode) return;

  std::unique_ptr<PixPat*, PixPatDisposer> pattern(PortNewPixPat());
  ThrowIfNil(pattern.get());
  // The split is the row where sky ends and ground begins. Left at -1 it gives no sky and ground
  // over the whole pane; set to the height it gives sky only.
  SInt16 split = -1;
  if (onPane) {
    split = row;
  } else {
    // No horizon on the pane: all sky when the view's centre looks above the ground.
    Vector3d origin;
    Vector3d direction;
    view->GetPickRay(&origin, &direction, Point{SInt16(height / 2), SInt16(width / 2)});
    // The quotient is the ray's parameter where it meets height 0; a negative one puts the ground
    // behind the viewer. Origin height 10 and direction z 0.5 give -20, so all sky.
    if (direction.z != 0.0 && -origin.z / direction.z < 0.0) split = height;
    else if (direction.z == 0.0 && row > 0) split = height;
  }
  if (skyFill && split > 0) FillBand(pattern.get(), skyColour, width, 0, split);
  if (groundFill && split != height) FillBand(pattern.get(), groundColour, width, split, height);
}

void VLHorizonLine::RedrawLine() {
  if (row <= 0) return;
  PortRGBForeColor(&kHorizonColour);
  PortPenMove(0, row);
  PortPenLine(lineWidth, row);
  PortForeColor(blackColor);
}

void VLHorizonLine::SetOptions(UInt8 shownFlag, const RGBColor& ground, UInt8 groundFillFlag, UInt8 skyFillFlag,
                               const RGBColor& sky, UInt8 fourthFlag) {
  shown = shownFlag;
  groundColour = ground;
  groundFill = groundFillFlag;
  skyFill = skyFillFlag;
  skyColour = sky;
  fourth = fourthFlag;
}
