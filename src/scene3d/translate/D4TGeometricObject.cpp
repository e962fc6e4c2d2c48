/*
 * Wraps a scene-library object and gives its attributes and custom elements one way in, whether
 * the held object is a bare geometry or a display group around one. Reads and writes find their
 * target through GetAttributeSet and GetElementSet, so a call on a group that holds a geometry
 * lands on that geometry; the group classes override GetElementSet to use the group's own set. The
 * order of construction matters: CreateInternalObject makes the object and its element set,
 * SetObjectType writes the type code into that set, and members are added after that.
 */
#include "D4TGeometricObject.h"

#include "CGroup.h"
#include "D3TMaterial.h"
#include "D4TTranslationContext.h"
#include "D4TTranslator.h"
#include "DETException.h"
#include "Q3.h"
#include "elements/D4CustomAttributes.h"
#include "geometry/D3GroupEditing.h"
#include "geometry/D3SharedRef.h"

namespace {

TQ3ColorRGB Grey(float value) { return TQ3ColorRGB{value, value, value}; }

}  // namespace

TQ3Uns32 GetSharedObjectRefCount(TQ3Object sharedObject) { return Q3Shared_GetReferenceCount(sharedObject); }

// The element set must already be attached, or AddCustomAttribute raises. Called during
// construction, TypeCode resolves to the class whose constructor is running, so that class's code
// is written.
void D4TGeometricObject::SetObjectType() {
  const TQ3Uns32 code = TypeCode();
  AddCustomAttribute(D4AttributeType(kD4ObjectType), &code);
}

TQ3GeometryObject D4TGeometricObject::GetGeometry() const {
  TQ3Object object = object_.Get();
  if (!object) return nullptr;
  // The handle's class already tells a group from a geometry.
  if (object_.IsHandleOf(D3HandleClass::Group)) return D3FirstOfType(object, kQ3ShapeTypeGeometry);
  // The added reference lets the caller release the result in the same way as one found in a
  // group.
  if (object_.IsHandleOf(D3HandleClass::Geometry)) return Q3Shared_GetReference(object);
  return nullptr;
}

TQ3GeometryObject D4TGeometricObject::Geometry() const {
  if (object_.IsHandleOf(D3HandleClass::Geometry)) return object_.Get();
  // A group's geometry stays held by the group when this reference goes.
  D3Object geometry(GetGeometry());
  return geometry.Get();
}

// This getter can change the object: a missing set is made and attached, so that callers can add
// to the result at once.
TQ3AttributeSet D4TGeometricObject::GetAttributeSet() {
  static const Str255 kMessage("D4TGeometricObject::GetAttributeSet");
  TQ3Object object = object_.Get();
  if (!object) return nullptr;
  TQ3GeometryObject geometry = Geometry();
  if (!geometry && object_.IsHandleOf(D3HandleClass::Group)) {
    if (TQ3Object set = D3FirstOfType(object, kQ3SetTypeAttribute)) return set;
    D3Object made(Q3AttributeSet_New());
    ThrowIfNilWithMessage(made.Get(), kMessage);
    // The group takes a reference of its own, so the one from creation is free to go to the caller
    // through Detach.
    ThrowIfNilWithMessage(Q3Group_AddObject(object, made.Get()), kMessage);
    return made.Detach();
  }
  if (!geometry) return nullptr;
  TQ3AttributeSet set = nullptr;
  Q3Geometry_GetAttributeSet(geometry, &set);
  if (set) return set;
  D3Object made(Q3AttributeSet_New());
  ThrowIfNilWithMessage(made.Get(), kMessage);
  ThrowIfFalse(Q3Geometry_SetAttributeSet(geometry, made.Get()) == kQ3Success, kMessage);
  return made.Detach();
}

// Makes nothing when the geometry has no set. The null result means "absent" to the readers below
// and an error to AddCustomAttribute.
TQ3SetObject D4TGeometricObject::GetElementSet() {
  TQ3GeometryObject geometry = Geometry();
  if (!geometry) return nullptr;
  TQ3SetObject set = nullptr;
  Q3Shape_GetSet(geometry, &set);
  return set;
}

// Looks through GetAttributeSet, so asking a geometry that has no attribute set first attaches an
// empty one and then answers false.
bool D4TGeometricObject::GetAttribute(TQ3AttributeType type, void* data) {
  D3Object set(GetAttributeSet());
  return set.Get() && Q3AttributeSet_Get(set.Get(), type, data) == kQ3Success;
}

bool D4TGeometricObject::HasCustomAttribute(TQ3ElementType type) {
  D3Object set(GetElementSet());
  return set.Get() && Q3Set_Contains(set.Get(), type) == kQ3True;
}

bool D4TGeometricObject::GetAttributeData(TQ3ElementType type, void* data) {
  D3Object set(GetElementSet());
  if (!set.Get()) return false;
  // The name lies in the material's set, not in the object's own, so it takes two look-ups: the
  // Material element yields the set, and that set yields the name. No material, or a material
  // without a name, gives false.
  if (type == D4AttributeType(kD4MaterialName)) {
    const TQ3ElementType materialType = D4AttributeType(kD4Material);
    if (Q3Set_Contains(set.Get(), materialType) != kQ3True) return false;
    D3Object material;
    if (Q3Set_Get(set.Get(), materialType, material.Receive()) != kQ3Success || !material.Get()) return false;
    return Q3Set_Contains(material.Get(), type) == kQ3True && Q3Set_Get(material.Get(), type, data) == kQ3Success;
  }
  return Q3Set_Contains(set.Get(), type) == kQ3True && Q3Set_Get(set.Get(), type, data) == kQ3Success;
}

SInt32 D4TGeometricObject::GetObjectType() {
  TQ3Uns32 code = 0;
  // 0 is the code of the cube mesh, so a missing element needs an answer outside the codes.
  if (!GetAttributeData(D4AttributeType(kD4ObjectType), &code)) return -1;
  return static_cast<SInt32>(code);
}

bool D4TGeometricObject::IsLightObject() {
  // Goes by the stored element and not by TypeCode, so the answer is false until SetObjectType has
  // run.
  const SInt32 code = GetObjectType();
  return code == kD4TLightCube || code == kD4TLightExtrusion || code == kD4TLightPolyhedron;
}

void D4TGeometricObject::AddCustomAttribute(TQ3ElementType type, const void* data) {
  static const Str255 kMessage("D4TPrimitiveObject::AddAttribute");
  ThrowIfFalse(data != nullptr, kMessage);
  // A plain reference: the set's handle class is never asked for.
  const D3SharedRef set(GetElementSet());
  ThrowIfNilWithMessage(set.Get(), kMessage);
  ThrowIfFalse(Q3Set_Add(set.Get(), type, data) == kQ3Success, kMessage);
}

// ---- Primitives ----

void D4TPrimitiveObject::AddAttribute(TQ3AttributeType type, const void* data) {
  static const Str255 kMessage("D4TPrimitiveObject::AddAttribute");
  ThrowIfFalse(data != nullptr, kMessage);
  // This is the object's live set, shared by reference, so the new value counts without setting
  // the set back.
  const D3SharedRef set(GetAttributeSet());
  ThrowIfNilWithMessage(set.Get(), kMessage);
  ThrowIfFalse(Q3AttributeSet_Add(set.Get(), type, data) == kQ3Success, kMessage);
}

void D4TPrimitiveObject::SetColor(const RGBColor& colour) {
  // Full scale 65535 gives 1.0, and 13107 gives 0.2.
  const TQ3ColorRGB diffuse{colour.red / 65535.0f, colour.green / 65535.0f, colour.blue / 65535.0f};
  AddAttribute(kQ3AttributeTypeDiffuseColor, &diffuse);
}

void D4TPrimitiveObject::ApplyMaterialInContext(D3TMaterial* material, SInt32, D4TTranslationContext* context) {
  ApplyMaterialAttributes(material, context, false);
}

void D4TPrimitiveObject::ApplyMaterial(D3TMaterial* material) { ApplyMaterialAttributes(material, nullptr, true); }

void D4TPrimitiveObject::ApplyMaterialAttributes(D3TMaterial* material, D4TTranslationContext* context,
                                                 bool groupLightColour) {
  static const Str255 kMessage("D4TPrimitiveObject::ApplyMaterial");
  ThrowIfNilWithMessage(material, kMessage);
  // The material's shader: with a context the fetch reports a failed texture into it.
  const auto fetch = [&]() {
    TQ3ShaderObject shader = nullptr;
    if (context) {
      D3TMaterial::TextureStatus status;
      material->GetTextureWithStatus(&shader, &status);
      // The context is written on failure only, so a later texture that loads does not clear an
      // earlier failure.
      if (!status.ready) {
        context->lastTextureOk = 0;
        context->failedMaterial = status.failed;
      }
    } else {
      material->GetTexture(&shader);
    }
    // The wrapper takes over the fetched reference and releases it at the end of the case, when
    // the group or the attribute set has its own.
    return D3Object(shader);
  };
  const float* colour = material->GetColor();
  const TQ3ColorRGB materialColour{colour[0], colour[1], colour[2]};
  const bool isGroup = Q3Object_IsType(object_.Get(), kQ3ShapeTypeGroup) == kQ3True;
  switch (material->GetKind()) {
    case D3TMaterial::kPointLight:
    case D3TMaterial::kSpotLight:
      // For the light kinds a bare geometry gets neither shader nor colour here. In a group the
      // shader becomes a member of the group, not an attribute of the mesh.
      if (isGroup) {
        D3Object shader = fetch();
        if (shader.Get()) ThrowIfNilWithMessage(Q3Group_AddObject(object_.Get(), shader.Get()), kMessage);
        // With a context, a spot light gets no diffuse colour here: NewCenterSpotLight colours its
        // mesh face by face.
        if (material->GetKind() == D3TMaterial::kPointLight || groupLightColour)
          AddAttribute(kQ3AttributeTypeDiffuseColor, &materialColour);
      }
      break;
    case D3TMaterial::kTiledTexture:
    case D3TMaterial::kFullFaceTexture:
    case D3TMaterial::kCenteredTexture: {
      D3Object shader = fetch();
      if (shader.Get()) {
        // An attribute whose value is an object is passed as the address of the object pointer, so
        // the pointer needs a variable of its own.
        const TQ3Object held = shader.Get();
        AddAttribute(kQ3AttributeTypeSurfaceShader, &held);
      }
      // In a transparency colour 1 is opaque and 0 is clear, so the opacity goes in unreversed:
      // 0.25 gives (0.25, 0.25, 0.25). The textured kinds set no diffuse colour, so one given
      // earlier by SetColor stays.
      const TQ3ColorRGB transparency = Grey(material->GetOpacity());
      const float specular = material->GetSmoothnessExponent();
      const TQ3ColorRGB specularColour = Grey(material->GetSpecularReflectivity());
      AddAttribute(kQ3AttributeTypeTransparencyColor, &transparency);
      AddAttribute(kQ3AttributeTypeSpecularControl, &specular);
      AddAttribute(kQ3AttributeTypeSpecularColor, &specularColour);
      break;
    }
    default: {
      const float specular = material->GetSmoothnessExponent();
      const TQ3ColorRGB specularColour = Grey(material->GetSpecularReflectivity());
      const TQ3ColorRGB transparency = Grey(material->GetOpacity());
      // Replaces the diffuse colour that an earlier SetColor gave the object.
      AddAttribute(kQ3AttributeTypeDiffuseColor, &materialColour);
      AddAttribute(kQ3AttributeTypeSpecularControl, &specular);
      AddAttribute(kQ3AttributeTypeSpecularColor, &specularColour);
      AddAttribute(kQ3AttributeTypeTransparencyColor, &transparency);
      break;
    }
  }
  D3Object set(material->GetAttributeSet());
  if (set.Get()) {
    const TQ3Object held = set.Get();
    AddCustomAttribute(D4AttributeType(kD4Material), &held);
  }
}

// ---- Collections and groups ----

TQ3SetObject D4TGroupObjectBase::GetElementSet() {
  TQ3SetObject set = nullptr;
  // The inherited version would look for the first geometry in the group, and the group's own
  // elements, its type code among them, would end up on a member.
  if (object_.Get()) Q3Shape_GetSet(object_.Get(), &set);
  return set;
}

void D4TGroupObjectBase::AddMember(std::unique_ptr<D4TGeometricObject> member) {
  static const Str255 kMessage("D4TGroupObject::AddMember");
  ThrowIfNilWithMessage(member.get(), kMessage);
  // With the room reserved first, push_back cannot fail on memory after the display group has
  // taken the object, so the group and members_ stay in step.
  members_.reserve(members_.size() + 1);
  ThrowIfNilWithMessage(Q3Group_AddObject(object_.Get(), member->GetObject()), kMessage);
  members_.push_back(std::move(member));
}

D4TCollectionObject::D4TCollectionObject() {
  // The type code is stored in the set that CreateInternalObject attaches, so this order is fixed.
  CreateInternalObject();
  SetObjectType();
}

void D4TCollectionObject::CreateInternalObject() {
  object_.Replace(Q3OrderedDisplayGroup_New());
  ThrowIfNilWithMessage(object_.Get(), Str255("D4TCollection::D4TCollectionObject"));
  D3Object set(Q3Set_New());
  ThrowIfNilWithMessage(set.Get(), Str255("D4TGroupObject::D4TCollectionObject"));
  Q3Shape_SetSet(object_.Get(), set.Get());
  TQ3DisplayGroupState state = 0;
  Q3DisplayGroup_GetState(object_.Get(), &state);
  // The inline bit is added to the state the group already has. An inline group does not save and
  // restore the drawing state around its members.
  Q3DisplayGroup_SetState(object_.Get(), state | kQ3DisplayGroupStateMaskIsInline);
}

// ---- Groups ----

D4TGroupObject::D4TGroupObject(VLUser3DObject* group, D4TTranslationContext* context) {
  CreateInternalObject();
  SetObjectType();
  InitFromObject(group, context);
}

void D4TGroupObject::CreateInternalObject() {
  static const Str255 kMessage("D4TGroupObject::D4TGroupObject");
  object_.Replace(Q3OrderedDisplayGroup_New());
  ThrowIfNilWithMessage(object_.Get(), kMessage);
  // This empty set is what GetAttributeSet finds as long as the group has no geometry.
  D3Object attributes(Q3AttributeSet_New());
  ThrowIfNilWithMessage(attributes.Get(), kMessage);
  ThrowIfNilWithMessage(Q3Group_AddObject(object_.Get(), attributes.Get()), kMessage);
  D3Object set(Q3Set_New());
  ThrowIfNilWithMessage(set.Get(), kMessage);
  Q3Shape_SetSet(object_.Get(), set.Get());
}

void D4TGroupObject::InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) {
  auto* group = dynamic_cast<CGroup*>(object);
  // An object that is not a native group leaves the display group empty.
  if (!group) return;
  const std::vector<VLUser3DObject*> members = group->MemberList();
  // Native members A, B, C enter the display group as C, B, A, and members_ keeps that same order.
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    std::unique_ptr<D4TGeometricObject> member =
        D4TTranslator::DoTranslationIntoMeshes(*it, context ? context->materials : nullptr, context);
    ThrowIfNilWithMessage(member.get(), Str255("D4TGroupObject::D4TGroupObject"));
    AddMember(std::move(member));
  }
}
