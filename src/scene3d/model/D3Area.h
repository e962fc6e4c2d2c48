// A 2D area in view or window coordinates (a min and a max point, single floats): the part of
// the view plane a camera shows, the frame of a scene, a zoom rectangle. Copied by value.
// Only Transform sorts its result; the other operations keep min and max as they come.
#pragma once

#include "Q3.h"

class D3Area : public TQ3Area {
 public:
  // Anchor bits of Resize: which side of each axis stays where it is.
  enum : unsigned {
    kAnchorLeft = 1,     // keeps min.x
    kAnchorRight = 2,    // keeps max.x
    kAnchorHCentre = 3,  // keeps the horizontal centre
    kAnchorTop = 4,      // keeps min.y
    kAnchorBottom = 8,   // keeps max.y
    kAnchorVCentre = 12, // keeps the vertical centre
    kAnchorCentre = 15,
  };

  constexpr D3Area() : TQ3Area{{0.0f, 0.0f}, {0.0f, 0.0f}} {}
  constexpr D3Area(const TQ3Area& area) : TQ3Area(area) {}
  constexpr D3Area(float minX, float minY, float maxX, float maxY) : TQ3Area{{minX, minY}, {maxX, maxY}} {}

  // The box's x and y extent; the all-zero area when the box is flagged empty.
  static D3Area FromBoundingBox(const TQ3BoundingBox& box);

  // Moves both corners by the vector.
  void Offset(const TQ3Vector2D& by);
  // Transforms both corners, then takes their component-wise minimum and maximum, so a
  // mirroring matrix still gives min <= max.
  void Transform(const TQ3Matrix3x3& matrix);

  TQ3Point2D Centre() const;
  void CentreOn(const TQ3Point2D& point);

  // (max.x - min.x, max.y - min.y)
  TQ3Vector2D Size() const;
  // The all-zero area resized: anchor 15 centres the size on the origin, 5 spans from it.
  void SetSize(float width, float height, unsigned anchor);
  // Width and height set along each axis whose anchor bits are nonzero (bits 0-1 horizontal,
  // 2-3 vertical); an axis with anchor 0 is left unchanged.
  void Resize(float width, float height, unsigned anchor);
  // Scales the size about the centre.
  void Scale(float factor) { Scale(factor, factor); }
  void Scale(float xFactor, float yFactor);

  // Width over height; 0 for an area of zero height, which has no finite ratio.
  float AspectRatio() const;
};
