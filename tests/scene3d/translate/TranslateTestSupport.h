// Native objects and their translations for the model-to-mesh tests: a material list, a
// translation context, walls with openings, and what a translated mesh looks like (its faces in
// order, its triangles, the volume they enclose and whether every edge is shared).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "CGroup.h"
#include "D3TMaterialList.h"
#include "translate/D4TGeometricObject.h"
#include "translate/D4TTranslationContext.h"
#include "ElementTestSupport.h"
#include "../../model/ModelTestSupport.h"
#include "Q3.h"
#include "VLPolyline.h"

namespace translatetest {

using modeltest::ObjectPtr;

// The scene library with every element class, resources, a material list and a context.
class Translation : public elementtest::Elements {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Reads a material record ("\nMaterial: name\nid\n..." without the leading keyword line) into
  // the list under its id.
  D3TMaterial* AddMaterial(const std::string& record);
  std::unique_ptr<D4TGeometricObject> Translate(VLUser3DObject* object);

  std::unique_ptr<D3TMaterialList> materials_;
  std::unique_ptr<D4TTranslationContext> context_;
};

// A block [from, to].
ObjectPtr Block(const Vector3d& from, const Vector3d& to);
// A wall 4 long (x), 0.2 thick (y from 0) and 3 high: face 0 at y = 0, face 2 at y = 0.2.
ObjectPtr Wall();
// A rectangular opening through the wall from x0 to x1 and z0 to z1 (front face 0, back 2).
void AddWindow(VLUser3DObject* wall, double x0, double x1, double z0, double z1, SInt16 front = 0, SInt16 back = 2);
// A polyline opening of the outline (x, z pairs) through the wall.
void AddPolylineOpening(VLUser3DObject* wall, const std::vector<std::pair<double, double>>& outline);
// A polyline (type 5) of the points, with the given face loops.
ObjectPtr Polyline(const std::vector<Vector3d>& points, const std::vector<std::vector<SInt16>>& faces, bool closed);
// An extrusion (type 7): the L-shaped prism.
ObjectPtr LExtrusion();
// A group of the objects (taken over).
ObjectPtr GroupOf(std::vector<VLUser3DObject*> objects);

// A mesh's faces in iteration order: vertex count of each contour.
std::vector<std::vector<TQ3Uns32>> FaceContours(TQ3GeometryObject mesh);
std::vector<TQ3MeshFace> Faces(TQ3GeometryObject mesh);
// The box of the mesh's vertices.
TQ3BoundingBox MeshBox(TQ3GeometryObject mesh);
// The triangles of a mesh (through a copy converted to a triangle mesh), points in the
// library's axes.
struct Triangles {
  std::vector<TQ3Point3D> points;
  std::vector<std::array<TQ3Uns32, 3>> triangles;
};
Triangles TrianglesOf(TQ3GeometryObject mesh);
// The volume the triangles enclose (positive when they face out).
double Volume(const Triangles& mesh);
// The number of directed edges (by position) without a partner running the other way.
int OpenEdges(const Triangles& mesh);
// The mesh's triangles as ASCII STL text.
std::string Stl(const Triangles& mesh);

}  // namespace translatetest
