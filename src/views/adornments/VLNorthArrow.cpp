/*
 * Builds a seven-point arrow outline flat on the ground and draws it as a closed ring of segments.
 * The set-up makes the store before calling Resize, because BuildPoints writes into it and does
 * nothing without room for the outline. Draw projects and records the sides, and Redraw repeats
 * them from the record.
 */
#include "adornments/VLNorthArrow.h"

#include <cmath>

#include "adornments/internal/AdornmentPoints.h"

namespace {

constexpr SInt16 kOutlinePoints = 7;
const RGBColor kArrowColour{1, 1, 1};

}  // namespace

void VLNorthArrow::PreparePoints() { vlviews::PointAtAdornmentPoints(this); }

void VLNorthArrow::IVLNorthArrow(double size, double newOffset) {
  // Each side records both its ends, so corners are stored twice and seven sides need 14 projected
  // points.
  vlviews::AllocateAdornmentPoints(this, kOutlinePoints, SInt16(2 * kOutlinePoints));
  Resize(size, newOffset);
}

void VLNorthArrow::Resize(double size, double newOffset) {
  halfWidth = size * 0.5;
  const double head = 0.75 * halfWidth;
  // A size of 200 gives a half width of 100, a head of 75 and a diagonal of about 106.07.
  headDiagonal = std::sqrt(2.0 * head * head);
  offset = newOffset;
  BuildPoints();
}

void VLNorthArrow::BuildPoints() {
  PreparePoints();
  if (!vertices || vertexCount < kOutlinePoints) return;
  const double w = halfWidth;
  const double s = headDiagonal;
  const double o = offset;
  const Vector3d outline[kOutlinePoints] = {
      {o, -o, 0.0},         {o + 1.5 * w, -o - s, 0.0}, {o + 3 * w, -o, 0.0}, {o + 2 * w, -o, 0.0},
      {o + 2 * w, w - o, 0.0}, {o + w, w - o, 0.0},       {o + w, -o, 0.0}};
  for (SInt16 i = 0; i < kOutlinePoints; ++i) vertices[i] = outline[i];
}

void VLNorthArrow::Draw(VLViewTransform* view, Rect*) {
  PreparePoints();
  if (!vertices || vertexCount < kOutlinePoints) return;
  screenPointCount = 0;
  PortRGBForeColor(&kArrowColour);
  // The remainder joins point 6 back to point 0 and closes the outline.
  for (SInt16 i = 0; i < kOutlinePoints; ++i)
    vlviews::RecordSegment(this, view, vertices[i], vertices[(i + 1) % kOutlinePoints]);
}

void VLNorthArrow::Redraw() {
  PreparePoints();
  PortRGBForeColor(&kArrowColour);
  vlviews::RedrawSegments(this);
}
