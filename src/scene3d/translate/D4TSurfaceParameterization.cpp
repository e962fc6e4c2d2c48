// Texture coordinates at every corner of a translated mesh, face by face in each face's own
// frame: R across the face, T "up" it (the scene's up projected onto the face, or for a level
// face the texture frame's V or U), N its normal.
#include <cmath>

#include "D3TMaterial.h"
#include "D4TMeshObject.h"
#include "DETException.h"
#include "Q3.h"
#include "camera/D3VectorOps.h"

namespace {

// Faces whose plane normal is shorter than this are skipped and get no texture coordinates.
constexpr float kDegenerateNormal = 0.01f;
// The scene's up has length 1, so its projection is as long as the sine of the angle between it
// and the normal: below 0.1, a face within about 5.7 degrees of level, the fallbacks are tried.
constexpr float kShortProjection = 0.1f;
constexpr float kDefaultTextureSize = 2.0f;

TQ3Vector3D Scaled(const TQ3Vector3D& a, float s) { return TQ3Vector3D{a.x * s, a.y * s, a.z * s}; }
TQ3Vector3D Normalised(const TQ3Vector3D& a) {
  const float length = Length(a);
  return length > 0.0f ? Scaled(a, 1.0f / length) : a;
}
// The direction projected onto the plane of the normal.
TQ3Vector3D InPlane(const TQ3Vector3D& d, const TQ3Vector3D& n) {
  // Dividing by Dot(n, n) allows a normal of any length except zero, which the caller has ruled
  // out by then.
  const float k = Dot(d, n) / Dot(n, n);
  return TQ3Vector3D{d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
}

}  // namespace

// Builds a frame for each face, takes the corners into it through the inverse matrix, and shifts
// and scales the results by their bounding box according to the material's kind. Without a surface
// shader on the object the mesh is left as it is.
void D4TMeshObject::CreateSurfaceParameterization(D3TMaterial* material, const TQ3Vector3D& u,
                                                  const TQ3Vector3D& v, const TQ3Vector3D&) {
  static const Str255 kMessage("D4TMeshObject::CreateSurfaceParameterization");
  ThrowIfNilWithMessage(material, kMessage);
  {
    D3Object shader;
    if (!GetAttribute(kQ3AttributeTypeSurfaceShader, shader.Receive()) || !shader.Get()) return;
  }
  const UInt32 kind = material->GetKind();
  const TQ3Vector3D fallbacks[2] = {Normalised(Scaled(v, -1.0f)), Normalised(u)};
  const TQ3Vector3D up{0.0f, 1.0f, 0.0f};
  float width = material->GetTextureWidth(), height = material->GetTextureHeight();
  // Written as a negated test so that a NaN size gets the default as well as zero and negative
  // ones.
  if (!(width > 0.0f)) width = kDefaultTextureSize;
  if (!(height > 0.0f)) height = kDefaultTextureSize;

  D3Object mesh(GetGeometry());
  ThrowIfNilWithMessage(mesh.Get(), kMessage);
  TQ3MeshIterator faces;
  for (TQ3MeshFace face = Q3Mesh_FirstMeshFace(mesh.Get(), &faces); face; face = Q3Mesh_NextMeshFace(&faces)) {
    TQ3PlaneEquation plane{};
    if (Q3Mesh_GetFacePlaneEquation(mesh.Get(), face, &plane) != kQ3Success) continue;
    const TQ3Vector3D n = plane.normal;
    if (Length(n) < kDegenerateNormal) continue;
    TQ3Vector3D t = InPlane(up, n);
    if (Length(t) < kShortProjection) {
      for (const TQ3Vector3D& d : fallbacks) {
        t = InPlane(d, n);
        if (Length(t) > kShortProjection) break;
      }
    }
    TQ3Vector3D r;
    // The order of the operands sets the direction of R: with T (0,1,0) and N (0,0,1) it gives
    // (1,0,0), to the right for a viewer facing the front.
    Q3Vector3D_Cross(&t, &n, &r);
    r = Normalised(r);
    t = Normalised(t);
    const TQ3Vector3D unitN = Normalised(n);
    if (kind != D3TMaterial::kFullFaceTexture) {
      // Longer axes make smaller coordinates after the inversion: at width 2, a face 6 across
      // spans 3 in s, so three texture widths. A full-face texture keeps unit axes because the box
      // scales it later.
      r = Scaled(r, width);
      t = Scaled(t, height);
    }
    TQ3Matrix4x4 frame{};
    const TQ3Vector3D rows[3] = {r, t, unitN};
    for (int i = 0; i < 4; ++i) frame.value[i][i] = 1.0f;
    for (int i = 0; i < 3; ++i) {
      frame.value[i][0] = rows[i].x;
      frame.value[i][1] = rows[i].y;
      frame.value[i][2] = rows[i].z;
    }
    TQ3Matrix4x4 inverse;
    Q3Matrix4x4_Invert(&frame, &inverse);

    struct Corner {
      TQ3MeshVertex vertex;
      float s, t;
    };
    // The corners are held back because the offset and scale need the box of the whole face.
    std::vector<Corner> corners;
    TQ3BoundingBox box{};
    // Starting empty keeps the frame's origin out of the box.
    box.isEmpty = kQ3True;
    TQ3MeshIterator around;
    for (TQ3MeshVertex vertex = Q3Mesh_FirstFaceVertex(face, &around); vertex;
         vertex = Q3Mesh_NextFaceVertex(&around)) {
      TQ3Point3D p, q;
      Q3Mesh_GetVertexCoordinates(mesh.Get(), vertex, &p);
      Q3Point3D_Transform(&p, &inverse, &q);
      Q3BoundingBox_UnionPoint3D(&box, &q, &box);
      corners.push_back(Corner{vertex, q.x, q.y});
    }
    if (corners.empty()) continue;
    TQ3Param2D offset{box.min.x, box.min.y}, scale{1.0f, 1.0f};
    if (kind == D3TMaterial::kFullFaceTexture) {
      // Stretches the face to 0..1 both ways: a box from 2 to 6 gives scale 0.25, and s = 6
      // becomes 1.
      scale = TQ3Param2D{1.0f / (box.max.x - box.min.x), 1.0f / (box.max.y - box.min.y)};
    } else if (kind == D3TMaterial::kCenteredTexture) {
      // Puts the middle of the box at 0.5: from 0 to 3 the offset is 1, and s runs from -1 to 2.
      offset = TQ3Param2D{(box.min.x + box.max.x) * 0.5f - 0.5f, (box.min.y + box.max.y) * 0.5f - 0.5f};
    }
    for (const Corner& corner : corners) {
      const TQ3Param2D uv{(corner.s - offset.u) * scale.u, (corner.t - offset.v) * scale.v};
      D3Object set;
      Q3Mesh_GetCornerAttributeSet(mesh.Get(), corner.vertex, face, set.Receive());
      // A set already on the corner keeps its other attributes; only the coordinates are added.
      if (!set.Get()) {
        set.Replace(Q3AttributeSet_New());
        ThrowIfNilWithMessage(set.Get(), kMessage);
        Q3Mesh_SetCornerAttributeSet(mesh.Get(), corner.vertex, face, set.Get());
      }
      Q3AttributeSet_Add(set.Get(), kQ3AttributeTypeSurfaceUV, &uv);
    }
  }
}
