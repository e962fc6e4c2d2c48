// Short texts put into a scene as lines in space: one polyline per character of the stroke font,
// placed, scaled, rotated and coloured as the caller asks.
#pragma once

#include <utility>

#include "Q3.h"
#include "SceneObjectOwner.h"
#include "text/StrokeGlyphTable.h"

// The ObjectType kind that marks a display group as text, after the kinds of translated model
// objects (0 to 12).
constexpr TQ3Uns32 kD3TextObjectKind = 13;

// What Make3DTextGroup builds: the display group (one reference, released with the object) and
// the origin it was built at.
class D3TextObject {
 public:
  D3TextObject(SceneObjectOwner group, const TQ3Point3D& origin) : group_(std::move(group)), origin_(origin) {}

  // The display group; the object keeps its reference, a caller that keeps the group takes one.
  TQ3GroupObject GetGroup() const { return group_.get(); }
  const TQ3Point3D& GetOrigin() const { return origin_; }

 private:
  SceneObjectOwner group_;
  TQ3Point3D origin_;
};

// A display group drawing the text with the glyph table's font. Its first member is an attribute
// set with the diffuse colour, the specular control 1.0 and the ObjectType kD3TextObjectKind
// (the model attributes must be registered); then one polyline per character whose glyph has at
// least two points. The glyphs' points go through S x R x T: S the scale, R the rotation by the
// three angles in degrees about x, y and z (scale applied first), T the translation to character
// i's place, origin + i x advance, where the advance is (glyph height x size, 0, 0) through S x R:
// size spaces the characters and leaves the glyphs at the scale's size.
// Raises DETException with the message "Make3DTextGroup" when the text is null, or when the
// library cannot make or fill an object (memory, unregistered attributes); nothing is kept then.
D3TextObject Make3DTextGroup(const StrokeGlyphTable& table, const char* text, const TQ3Point3D& origin,
                             const TQ3Vector3D& scale, const TQ3Vector3D& rotationDegrees, const TQ3ColorRGB& colour,
                             float size);
