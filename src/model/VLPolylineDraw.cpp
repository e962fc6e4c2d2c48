// Polylines: the rubber band while an outline is drawn, drawing with the handle box, and the
// DXF and Radiance output.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CBoundingBox.h"
#include "DETException.h"
#include "DrawingExporter.h"
#include "DxfText.h"
#include "QuickDraw.h"
#include "VLPolyline.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

// A rectangle whose left is this is empty.
constexpr SInt16 kEmptyLeft = -9999;

// Where the rubber band ended at its last drawing, so that the next update covers it too.
Point gPreviousFootEnd{0, kEmptyLeft};
Point gPreviousBandEnd{0, 0};

// The value is clamped before the cast because converting a double outside the 16-bit range is
// undefined: 40000.7 becomes 32767 and -3.9 becomes -3. A NaN also ends as 32767, since fmin and
// fmax return their other argument.
SInt16 Trunc(double v) { return SInt16(std::trunc(std::fmax(-32768.0, std::fmin(32767.0, v)))); }

// Point holds the vertical coordinate first, so pane y goes before pane x.
Point PanePoint(VLViewTransform* view, const Vector3d& model) {
  Vector3d pane;
  view->ProjectPoint(&model, &pane);
  return Point{Trunc(pane.y), Trunc(pane.x)};
}

// A null rectangle is ignored, so callers need not test for one. An empty rectangle becomes a
// zero-size one at p, which keeps the empty mark out of the minimum: points (v 10, h 20) and (v 4,
// h 30) give top 4, left 20, bottom 10, right 30.
void Grow(Rect* rect, Point p) {
  if (!rect) return;
  if (rect->left == kEmptyLeft) {
    *rect = Rect{p.v, p.h, p.v, p.h};
    return;
  }
  rect->top = std::min(rect->top, p.v);
  rect->left = std::min(rect->left, p.h);
  rect->bottom = std::max(rect->bottom, p.v);
  rect->right = std::max(rect->right, p.h);
}

}  // namespace

// ---- Drawing ----

void VLPolyline::Draw(VLViewTransform* view, Rect* updateRect) {
  UseDrawingProjection();
  if (vertexCount == 0 || !view) return;
  SetArrayPointers();
  if (hidden || !IsVisible()) return;
  if (underConstruction) {
    // The outline so far, its footprint on the ground in grey, and the band to the mouse.
    PortPenPattern(&qd.gray);
    std::vector<Point> projected, feet;
    for (SInt16 i = 0; i < vertexCount; ++i) {
      // The pointers are taken afresh for every vertex and the vertex is copied out, so nothing
      // here relies on the store staying where it was during the projections.
      SetArrayPointers();
      const Vector3d v = vertices[i];
      const Point p = PanePoint(view, v);
      const Point foot = v.z == 0 ? p : PanePoint(view, Vector3d{v.x, v.y, 0});
      if (i == 0 && updateRect && updateRect->left == kEmptyLeft) *updateRect = Rect{p.v, p.h, p.v, p.h};
      Grow(updateRect, p);
      Grow(updateRect, foot);
      // A grey line runs only to the foot of a raised vertex; a vertex on the ground just moves
      // the pen. Heights 0, 3, 3 give a move and two lines.
      if (i != 0 && v.z != 0)
        PortPenLine(foot.h, foot.v);
      else
        PortPenMove(foot.h, foot.v);
      projected.push_back(p);
      feet.push_back(foot);
    }
    PortPenPattern(&qd.black);
    // At least one vertex was projected, because an empty polyline returned above, so element 0
    // and back() exist.
    PortPenMove(projected[0].h, projected[0].v);
    for (const Point& p : projected) PortPenLine(p.h, p.v);
    if (trackPoint.z != 0) {
      PortPenPattern(&qd.gray);
      PortPenMove(feet.back().h, feet.back().v);
      const Point ground = PanePoint(view, Vector3d{trackPoint.x, trackPoint.y, 0});
      PortPenLine(ground.h, ground.v);
      PortPenPattern(&qd.black);
      Grow(updateRect, ground);
      // The previous foot counts only once one has been drawn; its old place must be in the update
      // area or the old line would stay on screen.
      if (gPreviousFootEnd.h != kEmptyLeft) Grow(updateRect, gPreviousFootEnd);
      gPreviousFootEnd = ground;
    }
    const Point band = PanePoint(view, trackPoint);
    PortPenMove(projected.back().h, projected.back().v);
    PortPenLine(band.h, band.v);
    Grow(updateRect, band);
    Grow(updateRect, gPreviousBandEnd);
    gPreviousBandEnd = band;
    changed = 0;
    // An outline under construction ends here: neither the cached edges nor the base class's
    // drawing is used for it.
    return;
  }
  // The cached edges serve only while the polyline is unchanged and all three drawing flags agree.
  // Otherwise the box and the base class do the drawing below.
  if (!changed && !gInteractiveDrawing && gDirectDrawing && !gViewScrolled) {
    if (OutlinesShown()) {
      // The marked edges are drawn from this projection, so it has to come first.
      ProjectOutlines(view);
      DrawMarkedEdges(updateRect);
    }
    DrawCachedEdges(view, updateRect);
    changed = 0;
    return;
  }
  if (box) box->ProjectEdges(view, false);
  VLOpeningOwner::Draw(view, updateRect);
  changed = 0;
}

void VLPolyline::DrawSelected(VLViewTransform* view) {
  if (underConstruction || !projectedVisible) return;
  if (BoxEditing() && !HasCurrentOpening()) {
    box->DrawSelected(view);
    if (hasOwnedParts) {
      ProjectOutlines(view);
      DrawMarkedEdges(nullptr);
    }
    return;
  }
  VLOpeningOwner::DrawSelected(view);
}

void VLPolyline::DrawHidden(VLViewTransform* view) {
  if (vertexCount == 0) return;
  if (extruded || faceCount > 0)
    VLOpeningOwner::DrawHidden(view);
  else
    // A flat outline has no face for the depth sorter: it draws its edges as in a wireframe view.
    DrawClippedEdges(view);
}

// ---- Export ----

void VLPolyline::WriteDXFPolyline(std::FILE* file, bool flat) {
  SetArrayPointers();
  const std::string layer = LayerNameOfPhase(phase);
  // DXF is written as pairs of group code and value: 66 with 1 announces that vertices follow, 8
  // names the layer, and bit 1 of 70 marks the polyline as closed.
  std::fprintf(file, "0\nPOLYLINE\n66\n1\n8\n%s\n70\n%d\n", layer.c_str(), closed ? 1 : 0);
  for (SInt16 i = 0; i < vertexCount; ++i) {
    SetArrayPointers();
    dxftext::WriteVertex(file, vertices[i], flat);
  }
  dxftext::CheckWrite(std::fprintf(file, "0\nSEQEND\n"), file, kDEErrorErrorWritingModelFile);
}

void VLPolyline::WriteDXFFaces(std::FILE* file) {
  if (extruded) {
    VLOpeningOwner::WriteDXFFaces(file);
    return;
  }
  if (hidden || !IsVisible()) return;
  WriteDXFPolyline(file, false);
}

void VLPolyline::WriteDXFOutline(std::FILE* file) {
  if (extruded) {
    VLOpeningOwner::WriteDXFOutline(file);
    return;
  }
  if (hidden || !IsVisible()) return;
  WriteDXFPolyline(file, true);
}

void VLPolyline::WriteDrawingFaces(DrawingExporter* exporter) {
  if (extruded) {
    VLOpeningOwner::WriteDrawingFaces(exporter);
    return;
  }
  if (hidden || !IsVisible()) return;
  exporter->SelectLayer(LayerNameOfPhase(phase));
  // The exporter may have allocated: the store may have moved.
  SetArrayPointers();
  // A single vertex makes no line, so it is left out, though its layer has been selected by then.
  if (vertexCount >= 2) exporter->WritePolyline(vertices, vertexCount, closed != 0);
}

void VLPolyline::WriteRadiance(std::FILE* scene, std::FILE* materialFile, VLArray* names, SInt32* nameCount,
                               const char* objectName, D3TMaterialList* materials) {
  // Without extrusion nothing is written to the scene, the material file or the names.
  if (extruded) VLOpeningOwner::WriteRadiance(scene, materialFile, names, nameCount, objectName, materials);
}
