// What the shadow plug-in's benchmarks share: boxes as the translation makes them (meshes of six
// faces, counter-clockwise seen from outside) and the material names that give objects their
// shadow roles.
#pragma once

#include "Q3.h"
#include "elements/D4CustomAttributes.h"

namespace vlbench {

// A box of the model (second axis up) of `size` by `size` from (x0, 0, z0), `height` high.
inline TQ3GeometryObject ShadowBox(float x0, float z0, float size, float height) {
  const float x1 = x0 + size, z1 = z0 + size;
  const TQ3Point3D p[8] = {{x0, 0, z0},      {x1, 0, z0},      {x1, 0, z1},      {x0, 0, z1},
                           {x0, height, z0}, {x1, height, z0}, {x1, height, z1}, {x0, height, z1}};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
  TQ3GeometryObject mesh = Q3Mesh_New();
  TQ3MeshVertex vertices[8];
  for (int i = 0; i < 8; ++i) {
    const TQ3Vertex3D v{p[i], nullptr};
    vertices[i] = Q3Mesh_VertexNew(mesh, &v);
  }
  for (const auto& face : faces) {
    const TQ3MeshVertex corners[4] = {vertices[face[0]], vertices[face[1]], vertices[face[2]], vertices[face[3]]};
    Q3Mesh_FaceNew(mesh, 4, corners, nullptr);
  }
  return mesh;
}

// Gives the shape the material name, in the set of its Material element.
inline void NameShadowRole(TQ3Object shape, const char* name) {
  TQ3SetObject material = Q3Set_New();
  TQ3Object text = Q3CString_New(name);
  Q3Set_Add(material, D4AttributeType(kD4MaterialName), &text);
  TQ3SetObject set = Q3Set_New();
  Q3Set_Add(set, D4AttributeType(kD4Material), &material);
  Q3Shape_SetSet(shape, set);
  for (TQ3Object o : {text, material, set}) Q3Object_Dispose(o);
}

}  // namespace vlbench
