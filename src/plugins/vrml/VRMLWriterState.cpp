/*
 * Fills in the material and texture that a state hands down the tree. ReadAttributes finds the
 * attribute set that speaks for an object and overwrites just the values that set holds, so a
 * state copied from a parent keeps what it inherited for the rest.
 */
#include "VRMLWriterState.h"

#include "Q3Core.h"
#include "Q3Geometry.h"
#include "Q3Group.h"
#include "SceneObjectOwner.h"
#include "VRMLNodeNames.h"

namespace {

// A new reference to the group's member at the first position of that type, or none.
SceneObjectOwner FirstMemberOfType(TQ3GroupObject group, TQ3ObjectType type) {
  // Both start null, so a group without such a member yields an empty owner.
  TQ3GroupPosition position = nullptr;
  TQ3Object member = nullptr;
  if (Q3Group_GetFirstPositionOfType(group, type, &position) == kQ3Success && position)
    Q3Group_GetPositionObject(group, position, &member);
  return SceneObjectOwner(member);
}

// The attribute set whose values an object gives its nodes, as a new reference, or none.
SceneObjectOwner AttributeSetOf(TQ3Object object) {
  TQ3AttributeSet set = nullptr;
  if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) {
    Q3Geometry_GetAttributeSet(object, &set);
    return SceneObjectOwner(set);
  }
  if (!Q3Object_IsType(object, kQ3ShapeTypeGroup)) return nullptr;
  const SceneObjectOwner geometry = FirstMemberOfType(object, kQ3ShapeTypeGeometry);
  if (!geometry) return nullptr;
  Q3Geometry_GetAttributeSet(geometry.get(), &set);
  // The group's own attribute set is a fallback for a first geometry without one; a group with no
  // geometry has already answered none, even if it holds an attribute set.
  if (set) return SceneObjectOwner(set);
  return FirstMemberOfType(object, kQ3SetTypeAttribute);
}

void GetColour(TQ3AttributeSet set, TQ3AttributeType type, float* colour) {
  TQ3ColorRGB value;
  // A failed read leaves the colour as it was, which keeps the inherited one.
  if (Q3AttributeSet_Get(set, type, &value) != kQ3Success) return;
  colour[0] = value.r;
  colour[1] = value.g;
  colour[2] = value.b;
}

}  // namespace

void VRMLWriterState::SetDefaults() {
  material.ambientIntensity = 0.7;
  for (int i = 0; i < 3; ++i) {
    material.diffuseColor[i] = 0.7f;
    material.emissiveColor[i] = 0;
    material.specularColor[i] = 0.3f;
  }
  material.shininess = 0.5;
  material.transparency = 0;
}

void VRMLWriterState::ReadAttributes(TQ3Object object) {
  // Comes before the early return below, so an object without a set clears it too.
  for (float& c : material.emissiveColor) c = 0;
  const SceneObjectOwner set = AttributeSetOf(object);
  if (!set) return;
  float value = 0;
  if (Q3AttributeSet_Get(set.get(), kQ3AttributeTypeAmbientCoefficient, &value) == kQ3Success)
    material.ambientIntensity = value;
  GetColour(set.get(), kQ3AttributeTypeDiffuseColor, material.diffuseColor);
  GetColour(set.get(), kQ3AttributeTypeSpecularColor, material.specularColor);
  if (Q3AttributeSet_Get(set.get(), kQ3AttributeTypeSpecularControl, &value) == kQ3Success)
    material.shininess = value;
  TQ3ColorRGB clear;
  // The colour tells how much light passes as an opaque share per channel, so the mean of the
  // complements is taken: (1, 1, 1) gives 0, opaque, and (0.5, 0.5, 0.5) gives about 0.5.
  if (Q3AttributeSet_Get(set.get(), kQ3AttributeTypeTransparencyColor, &clear) == kQ3Success)
    material.transparency = ((1 - clear.r) + (1 - clear.g) + (1 - clear.b)) * 0.33333334f;
  TQ3Object shader = nullptr;
  if (Q3AttributeSet_Get(set.get(), kQ3AttributeTypeSurfaceShader, &shader) == kQ3Success && shader) {
    // The set keeps the shader for as long as the tree is written.
    textureShader = shader;
    hasTexture = true;
    VRMLNodeNames::Add(shader);
    // Gives back the reference the read handed out, after the name table has seen the shader.
    Q3Object_Dispose(shader);
  }
}
