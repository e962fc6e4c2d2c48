// What a translation hands to the scene, part by part, against what the native objects say it
// must be, written out by hand: each mesh's vertices (second and third axes exchanged), its faces
// with their contours as vertex indices and their attribute sets, its edges in the order the
// faces first use them, the object's colour and type; a group's members last native member first.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TranslateTestSupport.h"
#include "elements/D4CustomAttributes.h"

namespace translatetest {
namespace {

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(value));
  return text;
}

// The attribute types of a set, named, with the diffuse colour's value: "{}" for an empty set,
// "-" for none.
std::string SetText(TQ3AttributeSet set) {
  if (!set) return "-";
  std::string text = "{";
  TQ3AttributeType type = kQ3AttributeTypeNone;
  while (Q3AttributeSet_GetNextAttributeType(set, &type) == kQ3Success && type != kQ3AttributeTypeNone) {
    if (text.size() > 1) text += " ";
    if (type == kQ3AttributeTypeDiffuseColor) {
      TQ3ColorRGB colour{};
      Q3AttributeSet_Get(set, type, &colour);
      text += "diffuse " + Number(colour.r) + " " + Number(colour.g) + " " + Number(colour.b);
    } else if (type == D4AttributeType(kD4IsEndCap)) {
      text += "end cap";
    } else {
      text += "type " + std::to_string(type);
    }
  }
  return text + "}";
}

std::string Index(TQ3GeometryObject mesh, TQ3MeshVertex vertex) {
  TQ3Uns32 index = 0;
  Q3Mesh_GetVertexIndex(mesh, vertex, &index);
  return std::to_string(index);
}

std::string ObjectTypeText(TQ3Object shape) {
  D3Object set;
  Q3Shape_GetSet(shape, set.Receive());
  TQ3Uns32 code = 0;
  if (!set.Get() || Q3Set_Get(set.Get(), D4AttributeType(kD4ObjectType), &code) != kQ3Success) return "none";
  return std::to_string(code);
}

std::string MeshText(TQ3GeometryObject mesh) {
  D3Object geometrySet;
  Q3Geometry_GetAttributeSet(mesh, geometrySet.Receive());
  std::string text = "mesh type " + ObjectTypeText(mesh) + " " + SetText(geometrySet.Get()) + "\n";
  TQ3MeshIterator it;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &it); v; v = Q3Mesh_NextMeshVertex(&it)) {
    TQ3Point3D p{};
    Q3Mesh_GetVertexCoordinates(mesh, v, &p);
    D3Object set;
    Q3Mesh_GetVertexAttributeSet(mesh, v, set.Receive());
    text += "v" + Index(mesh, v) + " " + Number(p.x) + " " + Number(p.y) + " " + Number(p.z) +
            (set.Get() ? " " + SetText(set.Get()) : "") + "\n";
  }
  for (TQ3MeshFace f = Q3Mesh_FirstMeshFace(mesh, &it); f; f = Q3Mesh_NextMeshFace(&it)) {
    text += "f";
    TQ3MeshIterator contours;
    for (TQ3MeshContour c = Q3Mesh_FirstFaceContour(f, &contours); c; c = Q3Mesh_NextFaceContour(&contours)) {
      text += " [";
      TQ3MeshIterator corners;
      for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(c, &corners); v; v = Q3Mesh_NextContourVertex(&corners)) {
        if (text.back() != '[') text += " ";
        text += Index(mesh, v);
        D3Object corner;
        Q3Mesh_GetCornerAttributeSet(mesh, v, f, corner.Receive());
        if (corner.Get()) text += SetText(corner.Get());
      }
      text += "]";
    }
    D3Object set;
    Q3Mesh_GetFaceAttributeSet(mesh, f, set.Receive());
    text += " " + SetText(set.Get()) + "\n";
  }
  text += "e";
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh, &it); e; e = Q3Mesh_NextMeshEdge(&it)) {
    TQ3MeshVertex a = nullptr, b = nullptr;
    Q3Mesh_GetEdgeVertices(mesh, e, &a, &b);
    D3Object set;
    Q3Mesh_GetEdgeAttributeSet(mesh, e, set.Receive());
    text += " " + Index(mesh, a) + "-" + Index(mesh, b) + (set.Get() ? SetText(set.Get()) : "");
  }
  return text + "\n";
}

// The whole translated object: a mesh, or a group with its objects in order.
std::string ObjectText(TQ3Object object) {
  if (Q3Object_IsType(object, kQ3GeometryTypeMesh)) return MeshText(object);
  if (!Q3Object_IsType(object, kQ3ShapeTypeGroup)) return "other\n";
  TQ3DisplayGroupState state = 0;
  Q3DisplayGroup_GetState(object, &state);
  std::string text = "group type " + ObjectTypeText(object) +
                     (state & kQ3DisplayGroupStateMaskIsInline ? " inline" : "") + "\n";
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(object, &position); position; Q3Group_GetNextPosition(object, &position)) {
    D3Object member;
    Q3Group_GetPositionObject(object, position, member.Receive());
    text += Q3Object_IsType(member.Get(), kQ3SetTypeAttribute) ? "attributes " + SetText(member.Get()) + "\n"
                                                                 : ObjectText(member.Get());
  }
  return text + "end group\n";
}

// The unit cube's and a 4 x 0.2 x 1 wall's six faces and twelve edges: the sides from each bottom
// corner up, the top, the bottom (the model tests' prisms).
constexpr char kBoxFaces[] =
    "f [0 4 5 1] -\n"
    "f [1 5 6 2] -\n"
    "f [2 6 7 3] -\n"
    "f [3 7 4 0] -\n"
    "f [7 6 5 4] -\n"
    "f [0 1 2 3] -\n";
constexpr char kBoxEdges[] = "e 0-4 4-5 5-1 1-0 5-6 6-2 2-1 6-7 7-3 3-2 7-4 0-3";

// A tetrahedron on the origin with edges 2 long along the axes.
ObjectPtr Tetrahedron() {
  ObjectPtr tetrahedron(new VLPolyline);
  modeltest::SetGeometry(tetrahedron.get(), {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
                         {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
  tetrahedron->typeCode = kObjectTypePolyhedron;
  tetrahedron->color = RGBColor{0, 0, 65535};
  return tetrahedron;
}

constexpr char kTetrahedron[] =
    "mesh type 6 {diffuse 0 0 1}\n"
    "v0 0 0 0\nv1 2 0 0\nv2 0 0 2\nv3 0 2 0\n"
    "f [0 2 1] -\nf [0 1 3] -\nf [1 2 3] -\nf [0 3 2] -\n"
    "e 0-2 2-1 1-0 1-3 3-0 2-3\n";

class TranslationOutput : public Translation {
 protected:
  std::string Translated(VLUser3DObject* object) {
    auto translated = Translate(object);
    if (!translated) return "no translation\n";
    return ObjectText(translated->GetObject());
  }
};

TEST_F(TranslationOutput, AWallWithAWindow) {
  ObjectPtr wall = Wall();
  wall->color = RGBColor{65535, 13107, 0};
  AddWindow(wall.get(), 1, 2, 1, 2);
  // The window's front outline, then its back outline turned round; neither hole winds with its
  // face, so both are cut as made; the four reveals join the outlines.
  EXPECT_EQ(Translated(wall.get()),
            "mesh type 0 {diffuse 1 0.2 0}\n"
            "v0 0 0 0\nv1 4 0 0\nv2 4 0 0.2\nv3 0 0 0.2\nv4 0 3 0\nv5 4 3 0\nv6 4 3 0.2\nv7 0 3 0.2\n"
            "v8 1 1 0\nv9 2 1 0\nv10 2 2 0\nv11 1 2 0\nv12 1 2 0.2\nv13 2 2 0.2\nv14 2 1 0.2\nv15 1 1 0.2\n"
            "f [0 4 5 1] [8 9 10 11] -\n"
            "f [1 5 6 2] -\n"
            "f [2 6 7 3] [12 13 14 15] -\n"
            "f [3 7 4 0] -\n"
            "f [7 6 5 4] -\n"
            "f [0 1 2 3] -\n"
            "f [8 11 12 15] {}\n"
            "f [9 8 15 14] {}\n"
            "f [10 9 14 13] {}\n"
            "f [11 10 13 12] {}\n" +
                std::string(kBoxEdges) + " 8-9 9-10 10-11 11-8 12-13 13-14 14-15 15-12 11-12 15-8 14-9 13-10\n");
}

TEST_F(TranslationOutput, AnExtrudedWallWithItsEndCaps) {
  ObjectPtr wall(new VLPolyline);
  modeltest::MakePrism(wall.get(), {{0, 0, 0}, {4, 0, 0}, {4, 0.2, 0}, {0, 0.2, 0}});
  wall->typeCode = kObjectTypeExtrusion;
  wall->color = RGBColor{13107, 13107, 13107};
  EXPECT_EQ(Translated(wall.get()),
            "mesh type 7 {diffuse 0.2 0.2 0.2}\n"
            "v0 0 0 0\nv1 4 0 0\nv2 4 0 0.2\nv3 0 0 0.2\nv4 0 1 0\nv5 4 1 0\nv6 4 1 0.2\nv7 0 1 0.2\n"
            "f [0 4 5 1] -\n"
            "f [1 5 6 2] -\n"
            "f [2 6 7 3] -\n"
            "f [3 7 4 0] -\n"
            "f [7 6 5 4] {end cap}\n"
            "f [0 1 2 3] {end cap}\n" +
                std::string(kBoxEdges) + "\n");
}

TEST_F(TranslationOutput, APolyhedron) {
  ObjectPtr tetrahedron = Tetrahedron();
  EXPECT_EQ(Translated(tetrahedron.get()), kTetrahedron);
}

TEST_F(TranslationOutput, AGroupOfABlockAndAPolyhedron) {
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  block->color = RGBColor{0, 65535, 0};
  ObjectPtr group = GroupOf({block.release(), Tetrahedron().release()});
  // Grouped, the tetrahedron's loops start one corner on; its edges follow them.
  EXPECT_EQ(Translated(group.get()),
            "group type 2\n"
            "attributes {}\n"
            "mesh type 6 {diffuse 0 0 1}\n"
            "v0 0 0 0\nv1 2 0 0\nv2 0 0 2\nv3 0 2 0\n"
            "f [1 2 0] -\nf [3 1 0] -\nf [3 2 1] -\nf [2 3 0] -\n"
            "e 1-2 2-0 0-1 3-1 0-3 3-2\n"
            "mesh type 0 {diffuse 0 1 0}\n"
            "v0 0 0 0\nv1 1 0 0\nv2 1 0 1\nv3 0 0 1\nv4 0 1 0\nv5 1 1 0\nv6 1 1 1\nv7 0 1 1\n" +
                std::string(kBoxFaces) + kBoxEdges + "\nend group\n");
}

}  // namespace
}  // namespace translatetest
