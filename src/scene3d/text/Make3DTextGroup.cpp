#include "text/Make3DTextGroup.h"

#include <cstddef>

#include "DETException.h"
#include "PString.h"
#include "elements/D4CustomAttributes.h"

namespace {

constexpr float kTextDegreesToRadians = 0.017453292f;
constexpr float kTextSpecularControl = 1.0f;
constexpr const char* kTextContext = "Make3DTextGroup";

// The library answers null when it cannot make an object, and has posted why; the caller's
// owners release what was made before.
SceneObjectOwner MadeForText(TQ3Object object) {
  ThrowIfNilWithMessage(object, Str255(kTextContext));
  return SceneObjectOwner(object);
}

void CheckForText(bool done) { ThrowIfFalse(done, Str255(kTextContext)); }

// The attribute set every text group starts with: colour, specular control and the text mark.
SceneObjectOwner TextAttributes(const TQ3ColorRGB& colour) {
  SceneObjectOwner set = MadeForText(Q3AttributeSet_New());
  const TQ3Uns32 kind = kD3TextObjectKind;
  CheckForText(Q3AttributeSet_Add(set.get(), kQ3AttributeTypeDiffuseColor, &colour) == kQ3Success);
  CheckForText(Q3AttributeSet_Add(set.get(), kQ3AttributeTypeSpecularControl, &kTextSpecularControl) == kQ3Success);
  CheckForText(Q3AttributeSet_Add(set.get(), D4AttributeType(kD4ObjectType), &kind) == kQ3Success);
  return set;
}

// One character's polyline at its place: the glyph's points through the matrix. Made and
// released within the build; the group keeps its own reference.
class GlyphPolyline {
 public:
  GlyphPolyline(const StrokeGlyph& glyph, const TQ3Matrix4x4& place) : glyph_(glyph) {
    for (TQ3Uns32 i = 0; i < glyph_.pointCount; ++i)
      Q3Point3D_Transform(&glyph_.points[i].point, &place, &glyph_.points[i].point);
    const TQ3PolyLineData data{glyph_.pointCount, glyph_.points, nullptr, nullptr};
    polyline_ = MadeForText(Q3PolyLine_New(&data));
  }
  void AddTo(TQ3GroupObject group) const { CheckForText(Q3Group_AddObject(group, polyline_.get()) != nullptr); }

 private:
  StrokeGlyph glyph_;
  SceneObjectOwner polyline_;
};

}  // namespace

D3TextObject Make3DTextGroup(const StrokeGlyphTable& table, const char* text, const TQ3Point3D& origin,
                             const TQ3Vector3D& scale, const TQ3Vector3D& rotationDegrees, const TQ3ColorRGB& colour,
                             float size) {
  ThrowIfNilWithMessage(text, Str255(kTextContext));
  TQ3Matrix4x4 scaling, rotation, shape;
  Q3Matrix4x4_SetScale(&scaling, scale.x, scale.y, scale.z);
  Q3Matrix4x4_SetRotate_XYZ(&rotation, rotationDegrees.x * kTextDegreesToRadians,
                            rotationDegrees.y * kTextDegreesToRadians, rotationDegrees.z * kTextDegreesToRadians);
  Q3Matrix4x4_Multiply(&scaling, &rotation, &shape);
  // Characters follow each other at one fixed step, whatever each glyph's width.
  const TQ3Vector3D step{table.GetGlyphHeight() * size, 0, 0};
  TQ3Vector3D advance;
  Q3Vector3D_Transform(&step, &shape, &advance);

  SceneObjectOwner group = MadeForText(Q3DisplayGroup_New());
  {
    const SceneObjectOwner attributes = TextAttributes(colour);
    CheckForText(Q3Group_AddObject(group.get(), attributes.get()) != nullptr);
  }
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    const StrokeGlyph glyph = table.GetGlyph(text[i]);
    if (glyph.pointCount < 2) continue;
    const float at = float(i);
    TQ3Matrix4x4 move, place;
    Q3Matrix4x4_SetTranslate(&move, origin.x + at * advance.x, origin.y + at * advance.y, origin.z + at * advance.z);
    Q3Matrix4x4_Multiply(&shape, &move, &place);
    GlyphPolyline(glyph, place).AddTo(group.get());
  }
  return D3TextObject(std::move(group), origin);
}
