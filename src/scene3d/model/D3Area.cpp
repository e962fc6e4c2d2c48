/*
 * Plain arithmetic on a rectangle held as two corners. SetSize and Scale go through Resize, which
 * splits the anchor into one bit pair for each axis and leaves the work to ResizeAxis; CentreOn
 * goes through Centre and Offset. Lengths are not checked, so a negative one puts max below min.
 */
#include "model/D3Area.h"

#include <algorithm>

D3Area D3Area::FromBoundingBox(const TQ3BoundingBox& box) {
  if (box.isEmpty) return D3Area();
  return D3Area(box.min.x, box.min.y, box.max.x, box.max.y);
}

void D3Area::Offset(const TQ3Vector2D& by) {
  Q3Point2D_Vector2D_Add(&min, &by, &min);
  Q3Point2D_Vector2D_Add(&max, &by, &max);
}

void D3Area::Transform(const TQ3Matrix3x3& matrix) {
  TQ3Point2D a;
  TQ3Point2D b;
  Q3Point2D_Transform(&min, &matrix, &a);
  Q3Point2D_Transform(&max, &matrix, &b);
  min = {std::min(a.x, b.x), std::min(a.y, b.y)};
  max = {std::max(a.x, b.x), std::max(a.y, b.y)};
}

TQ3Point2D D3Area::Centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }

void D3Area::CentreOn(const TQ3Point2D& point) {
  TQ3Vector2D by;
  const TQ3Point2D centre = Centre();
  Q3Point2D_Subtract(&point, &centre, &by);
  Offset(by);
}

TQ3Vector2D D3Area::Size() const { return {max.x - min.x, max.y - min.y}; }

void D3Area::SetSize(float width, float height, unsigned anchor) {
  *this = D3Area();
  Resize(width, height, anchor);
}

namespace {

// One axis of Resize: `bits` is 1 (keep low), 2 (keep high), 3 (keep centre) or 0.
void ResizeAxis(float& low, float& high, float length, unsigned bits) {
  // From low 2, high 6 and length 10: bits 1 give 2 to 12, bits 2 give -4 to 6, bits 3 give -1 to
  // 9 around the centre 4.
  switch (bits) {
    case 1: high = low + length; break;
    case 2: low = high - length; break;
    case 3: {
      const float centre = (low + high) * 0.5f;
      low = centre - length * 0.5f;
      high = centre + length * 0.5f;
      break;
    }
    default: break;
  }
}

}  // namespace

void D3Area::Resize(float width, float height, unsigned anchor) {
  // Anchor 6 (right and top) splits into 6 & 3 = 2 for x and 6 >> 2 = 1 for y.
  ResizeAxis(min.x, max.x, width, anchor & 3u);
  ResizeAxis(min.y, max.y, height, (anchor >> 2) & 3u);
}

void D3Area::Scale(float xFactor, float yFactor) {
  const TQ3Vector2D size = Size();
  Resize(size.x * xFactor, size.y * yFactor, kAnchorCentre);
}

float D3Area::AspectRatio() const {
  const TQ3Vector2D size = Size();
  return size.y == 0.0f ? 0.0f : size.x / size.y;
}
