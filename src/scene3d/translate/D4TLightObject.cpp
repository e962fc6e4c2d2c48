/*
 * Builds point and spot lights from a material and fits them into translated light fixtures. The
 * D4TLightMesh constructor makes a display group around an empty mesh, lets the mesh base fill it,
 * then looks up the material and calls AddLight. AddLight chooses the kind of light; both kinds
 * take their position from the mesh vertices, so the mesh must be complete by then. The new light
 * becomes an element of the mesh and, when the context has a light group, also a member of that
 * group.
 */
#include "D4TLightObject.h"

#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "D4TTranslationContext.h"
#include "DETException.h"
#include "GeometryKernel.h"
#include "Q3.h"
#include "elements/D4CustomAttributes.h"

namespace {


// The light is switched on, and brightness stays apart from the colour; only the drawn emitting
// face multiplies the two.
TQ3LightData LightData(D3TMaterial* material) {
  const float* colour = material->GetColor();
  return TQ3LightData{kQ3True, material->GetBrightness(), TQ3ColorRGB{colour[0], colour[1], colour[2]}};
}

// The mean of the mesh's vertices, summed in single precision.
TQ3Point3D MeshCentre(TQ3GeometryObject mesh) {
  TQ3Point3D sum{0.0f, 0.0f, 0.0f};
  TQ3Uns32 count = 0;
  TQ3MeshIterator it;
  for (TQ3MeshVertex vertex = Q3Mesh_FirstMeshVertex(mesh, &it); vertex; vertex = Q3Mesh_NextMeshVertex(&it)) {
    TQ3Point3D p;
    Q3Mesh_GetVertexCoordinates(mesh, vertex, &p);
    sum.x += p.x;
    sum.y += p.y;
    sum.z += p.z;
    ++count;
  }
  // A mesh without vertices skips the division and yields the origin.
  if (count > 0) {
    sum.x /= static_cast<float>(count);
    sum.y /= static_cast<float>(count);
    sum.z /= static_cast<float>(count);
  }
  return sum;
}

// The running height of a face's corners: h = (h + y) / c at each corner in turn.
float FaceHeight(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3Uns32 count) {
  // The division happens at every corner, so the result is not the mean and later corners weigh
  // more. Four corners at y = 2 give 0.5, 0.625, 0.65625 and 0.6640625; four at y = 0 give 0.
  // Values are comparable only between faces with the same number of corners.
  float h = 0.0f;
  TQ3MeshIterator it;
  for (TQ3MeshVertex vertex = Q3Mesh_FirstFaceVertex(face, &it); vertex; vertex = Q3Mesh_NextFaceVertex(&it)) {
    TQ3Point3D p;
    Q3Mesh_GetVertexCoordinates(mesh, vertex, &p);
    h = (h + p.y) / static_cast<float>(count);
  }
  return h;
}

}  // namespace

// The caller owns the returned reference.
TQ3LightObject NewPointLight(const TQ3Point3D& location, D3TMaterial* material) {
  TQ3PointLightData data{};
  data.lightData = LightData(material);
  data.castsShadows = kQ3True;
  data.attenuation = static_cast<TQ3AttenuationType>(material->GetAttenuation());
  data.location = location;
  TQ3LightObject light = Q3PointLight_New(&data);
  ThrowIfNilWithMessage(light, Str255("NewPointLight"));
  return light;
}

TQ3LightObject NewSpotLight(const TQ3Point3D& location, const TQ3Vector3D& direction, D3TMaterial* material) {
  TQ3SpotLightData data{};
  data.lightData = LightData(material);
  data.castsShadows = kQ3True;
  data.attenuation = static_cast<TQ3AttenuationType>(material->GetAttenuation());
  data.location = location;
  data.direction = direction;
  // The material gives its half angles in degrees and the library takes radians: 30 becomes about
  // 0.524.
  data.hotAngle = material->GetInnerHalfAngle() * static_cast<float>(kDegreesToRadians);
  data.outerAngle = material->GetOuterHalfAngle() * static_cast<float>(kDegreesToRadians);
  data.fallOff = static_cast<TQ3FallOffType>(material->GetFallOff());
  TQ3LightObject light = Q3SpotLight_New(&data);
  ThrowIfNilWithMessage(light, Str255("NewSpotLight"));
  return light;
}

// On a six-sided prism the two caps, with 6 corners each, beat the 4-cornered sides whatever their
// height, and the lower cap wins. On a box every face has 4 corners, so height alone decides.
bool FindLightEmittingFace(TQ3GeometryObject mesh, TQ3Vector3D* normal, TQ3MeshFace* face) {
  TQ3MeshFace best = nullptr;
  TQ3Uns32 bestCount = 0;
  float bestHeight = 0.0f;
  TQ3MeshIterator it;
  for (TQ3MeshFace candidate = Q3Mesh_FirstMeshFace(mesh, &it); candidate; candidate = Q3Mesh_NextMeshFace(&it)) {
    TQ3Uns32 count = 0;
    Q3Mesh_GetFaceNumVertices(mesh, candidate, &count);
    // A face is picked here only with at least one corner, so FaceHeight never divides by zero, in
    // this branch or in the tie below.
    if (count > bestCount) {
      best = candidate;
      bestCount = count;
      bestHeight = FaceHeight(mesh, candidate, count);
    } else if (count == bestCount && best) {
      const float height = FaceHeight(mesh, candidate, count);
      // The strict comparison keeps the earlier face when two are equally low.
      if (height < bestHeight) {
        best = candidate;
        bestHeight = height;
      }
    }
  }
  *face = best;
  // The face is then null and the normal is left as the caller had it.
  if (!best) return false;
  TQ3PlaneEquation plane{};
  Q3Mesh_GetFacePlaneEquation(mesh, best, &plane);
  *normal = plane.normal;
  return true;
}

void NewCenterPointLight(D4TLightObject* object, D3TMaterial* material, TQ3GroupObject* lightGroup) {
  static const Str255 kMessage("NewCenterPointLight");
  D3Object mesh(object->GetGeometry());
  ThrowIfNilWithMessage(mesh.Get(), kMessage);
  D3Object light(NewPointLight(MeshCentre(mesh.Get()), material));
  ThrowIfNilWithMessage(light.Get(), kMessage);
  object->AddLightElement(light.Get());
  // The light group is optional: a null pointer, or a pointer to a null group, leaves the light in
  // the Light element alone. The group takes its own reference, so the local one can go.
  if (lightGroup && *lightGroup) ThrowIfNilWithMessage(Q3Group_AddObject(*lightGroup, light.Get()), kMessage);
}

// The emitting face is recognised by its handle, so it must come from the mesh this object holds,
// as AddLight ensures.
void NewCenterSpotLight(D4TLightObject* object, const TQ3Vector3D& direction, TQ3MeshFace emittingFace,
                        const TQ3ColorRGB& objectColour, D3TMaterial* material, TQ3GroupObject* lightGroup) {
  static const Str255 kMessage("NewCenterSpotLight");
  D3Object mesh(object->GetGeometry());
  ThrowIfNilWithMessage(mesh.Get(), kMessage);
  D3Object light(NewSpotLight(MeshCentre(mesh.Get()), direction, material));
  ThrowIfNilWithMessage(light.Get(), kMessage);
  object->AddLightElement(light.Get());
  const float* colour = material->GetColor();
  const float brightness = material->GetBrightness();
  // Colour (1, 0.8, 0.5) at brightness 0.5 draws the face as (0.5, 0.4, 0.25). The products are
  // not clamped.
  const TQ3ColorRGB emitted{colour[0] * brightness, colour[1] * brightness, colour[2] * brightness};
  TQ3MeshIterator it;
  for (TQ3MeshFace face = Q3Mesh_FirstMeshFace(mesh.Get(), &it); face; face = Q3Mesh_NextMeshFace(&it)) {
    D3Object set(Q3AttributeSet_New());
    ThrowIfNilWithMessage(set.Get(), kMessage);
    const TQ3ColorRGB& diffuse = face == emittingFace ? emitted : objectColour;
    Q3AttributeSet_Add(set.Get(), kQ3AttributeTypeDiffuseColor, &diffuse);
    Q3Mesh_SetFaceAttributeSet(mesh.Get(), face, set.Get());
  }
  if (lightGroup && *lightGroup) ThrowIfNilWithMessage(Q3Group_AddObject(*lightGroup, light.Get()), kMessage);
}

// A spot light needs a face to shine from, so a mesh without faces gets no light. The face's plane
// normal becomes the direction of the light.
void D4TLightObject::AddLight(VLUser3DObject* object, D3TMaterial* material, TQ3GroupObject* lightGroup) {
  if (!material) return;
  if (material->IsPointLight()) {
    NewCenterPointLight(this, material, lightGroup);
  } else if (material->IsSpotLight()) {
    TQ3Vector3D normal{};
    TQ3MeshFace face = nullptr;
    {
      D3Object mesh(GetGeometry());
      if (!mesh.Get() || !FindLightEmittingFace(mesh.Get(), &normal, &face)) return;
    }
    const TQ3ColorRGB colour{object->color.red / 65535.0f, object->color.green / 65535.0f,
                             object->color.blue / 65535.0f};
    NewCenterSpotLight(this, normal, face, colour, material, lightGroup);
  }
}

// ---- The light mesh classes ----

template <class Mesh, TQ3Uns32 kCode>
D4TLightMesh<Mesh, kCode>::D4TLightMesh(VLUser3DObject* object, D4TTranslationContext* context, const char* name)
    : name_(name) {
  // The group and its mesh must exist before the fill. name_ is already set by now, which matters
  // because CreateInternalObject raises its errors under that text.
  CreateInternalObject();
  InitFromObject(object, context);
}

// The held object is the group, but both sets go on the mesh inside it. Geometry() finds that
// mesh, so the attribute and element calls of the base classes work as they do for a bare mesh.
template <class Mesh, TQ3Uns32 kCode>
void D4TLightMesh<Mesh, kCode>::CreateInternalObject() {
  const Str255 message(name_);
  this->object_.Replace(Q3OrderedDisplayGroup_New());
  ThrowIfNilWithMessage(this->object_.Get(), message);
  D3Object mesh(Q3Mesh_New());
  ThrowIfNilWithMessage(mesh.Get(), message);
  D3Object attributes(Q3AttributeSet_New());
  ThrowIfNilWithMessage(attributes.Get(), message);
  Q3Geometry_SetAttributeSet(mesh.Get(), attributes.Get());
  ThrowIfNilWithMessage(Q3Group_AddObject(this->object_.Get(), mesh.Get()), message);
  D3Object set(Q3Set_New());
  ThrowIfNilWithMessage(set.Get(), message);
  Q3Shape_SetSet(mesh.Get(), set.Get());
  // Must follow Q3Shape_SetSet, which attaches the set that receives the code.
  this->SetObjectType();
}

template <class Mesh, TQ3Uns32 kCode>
void D4TLightMesh<Mesh, kCode>::InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) {
  // Filled first, because AddLight reads the vertices and faces. Without a context, a material
  // list or a matching material, the object stays a mesh without a light.
  Mesh::InitFromObject(object, context);
  this->SetObjectType();
  D3TMaterial* material = nullptr;
  if (context && context->materials && context->materials->GetMaterial(object->GetMaterialIndex(), &material)) {
    TQ3GroupObject group = context->lightGroup.Get();
    AddLight(object, material, &group);
  }
}

template <class Mesh, TQ3Uns32 kCode>
void D4TLightMesh<Mesh, kCode>::AddLightElement(TQ3LightObject light) {
  // The element's value is the object pointer itself, so its address is passed.
  this->AddCustomAttribute(D4AttributeType(kD4Light), &light);
}

// The template bodies are in this source file, so each mesh and code pair used elsewhere must be
// instantiated here or it will not link.
template class D4TLightMesh<D4TCubeMeshObject, kD4TLightCube>;
template class D4TLightMesh<D4TExtrusionMeshObject, kD4TLightExtrusion>;
template class D4TLightMesh<D4TPolyhedronMeshObject, kD4TLightPolyhedron>;
