// What a translation hands to the scene, part by part, against what the native objects say it
// must be, written out by hand: each mesh's vertices (second and third axes exchanged), its faces
// with their contours and their attribute sets, its edges, the object's colour and type; a
// group's members last native member first. Orders that carry no meaning are not compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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
  std::string text =
      "group type " + ObjectTypeText(object) + (state & kQ3DisplayGroupStateMaskIsInline ? " inline" : "") + "\n";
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

// ---- What matters of a mesh ----
//
// The text of ObjectText, each mesh put in an order of its own: its vertices by what they are
// (coordinates and set) rather than by number, each contour started at its least corner (its
// direction kept), the holes of a face and the faces of a mesh sorted, each edge named by its two
// ends in order and the edges sorted. Group lines stay as they come: a group's members keep their
// order. Hand-written expectations go through the same, so they are written as the mesh lists
// them, in any order.

// The next item of a list in the text at `at`: up to the next blank (or `stop`), a set in braces
// kept whole.
std::string NextItem(const std::string& text, std::size_t* at, char stop) {
  std::string item;
  int depth = 0;
  for (; *at < text.size(); ++*at) {
    const char c = text[*at];
    if (depth == 0 && (c == ' ' || c == stop)) break;
    depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
    item += c;
  }
  return item;
}

// A vertex number with what follows it (a corner's set) as what the vertex is.
std::string CornerName(const std::string& item, const std::vector<std::string>& vertices) {
  const std::size_t digits = item.find_first_not_of("0123456789");
  const std::size_t index = std::stoul(item.substr(0, digits));
  const std::string vertex = index < vertices.size() ? vertices[index] : "?" + std::to_string(index);
  return digits == std::string::npos ? vertex : vertex + item.substr(digits);
}

// The rotation of a ring that comes first.
std::string Ring(std::vector<std::string> corners) {
  std::vector<std::string> least = corners;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    std::rotate(corners.begin(), corners.begin() + 1, corners.end());
    least = std::min(least, corners);
  }
  std::string text = "[";
  for (const std::string& corner : least) text += (text.size() > 1 ? " " : "") + corner;
  return text + "]";
}

std::string CanonicalFace(const std::string& line, const std::vector<std::string>& vertices) {
  std::vector<std::string> contours;
  std::size_t at = 1;
  while (at < line.size() && line.compare(at, 2, " [") == 0) {
    at += 2;
    std::vector<std::string> corners;
    while (at < line.size() && line[at] != ']') {
      corners.push_back(CornerName(NextItem(line, &at, ']'), vertices));
      if (at < line.size() && line[at] == ' ') ++at;
    }
    ++at;
    contours.push_back(Ring(corners));
  }
  std::sort(contours.begin() + (contours.empty() ? 0 : 1), contours.end());
  std::string text = "f";
  for (const std::string& contour : contours) text += " " + contour;
  return text + line.substr(at);
}

std::string CanonicalEdges(const std::string& line, const std::vector<std::string>& vertices) {
  std::vector<std::string> edges;
  std::size_t at = 1;
  while (at < line.size() && line[at] == ' ') {
    ++at;
    const std::string item = NextItem(line, &at, '\n');
    const std::size_t dash = item.find('-');
    const std::size_t set = item.find('{');
    std::string a = CornerName(item.substr(0, dash), vertices);
    std::string b = CornerName(item.substr(dash + 1, set == std::string::npos ? set : set - dash - 1), vertices);
    if (b < a) std::swap(a, b);
    edges.push_back(a + "-" + b + (set == std::string::npos ? "" : item.substr(set)));
  }
  std::sort(edges.begin(), edges.end());
  std::string text;
  for (const std::string& edge : edges) text += "e " + edge + "\n";
  return text;
}

std::string Canonical(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, 10, "mesh type ") != 0) {
      out += lines[i] + "\n";
      continue;
    }
    out += lines[i] + "\n";
    // Its vertices by number, each as "(x y z)" and its set.
    std::vector<std::string> vertices, faces;
    std::string edges;
    for (++i; i < lines.size() && lines[i].compare(0, 1, "v") == 0; ++i) {
      std::size_t at = lines[i].find(' ') + 1;
      std::string point = "(";
      for (int k = 0; k < 3; ++k) point += (k ? " " : "") + NextItem(lines[i], &at, '\n'), ++at;
      vertices.push_back(point + ")" + (at < lines[i].size() ? " " + lines[i].substr(at) : ""));
    }
    for (; i < lines.size() && lines[i].compare(0, 2, "f ") == 0; ++i)
      faces.push_back(CanonicalFace(lines[i], vertices));
    if (i < lines.size() && lines[i].compare(0, 1, "e") == 0) edges = CanonicalEdges(lines[i], vertices);
    std::vector<std::string> sorted = vertices;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& vertex : sorted) out += "v " + vertex + "\n";
    std::sort(faces.begin(), faces.end());
    for (const std::string& face : faces) out += face + "\n";
    out += edges;
  }
  return out;
}

// ---- Planted variants ----

// The same mesh built again from its parts, or with one fault planted: reordered, its vertices,
// faces and edges come in the reverse order and every contour starts one corner on (what the
// mesh is does not change); with a hole turned, its first hole runs the other way; with a vertex
// moved, its first vertex lies 0.5 further along x.
enum class Plant { kReordered, kHoleTurned, kVertexMoved };

D3Object Rebuilt(TQ3GeometryObject mesh, Plant plant) {
  struct Contour {
    std::vector<TQ3Uns32> corners;
  };
  struct Face {
    std::vector<Contour> contours;
    D3Object set;
  };
  std::vector<TQ3Vertex3D> vertices;
  std::vector<D3Object> vertexSets;
  std::vector<Face> faces;
  TQ3MeshIterator it;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &it); v; v = Q3Mesh_NextMeshVertex(&it)) {
    TQ3Vertex3D vertex{};
    Q3Mesh_GetVertexCoordinates(mesh, v, &vertex.point);
    vertexSets.emplace_back();
    Q3Mesh_GetVertexAttributeSet(mesh, v, vertexSets.back().Receive());
    vertex.attributeSet = vertexSets.back().Get();
    vertices.push_back(vertex);
  }
  for (TQ3MeshFace f = Q3Mesh_FirstMeshFace(mesh, &it); f; f = Q3Mesh_NextMeshFace(&it)) {
    Face face;
    Q3Mesh_GetFaceAttributeSet(mesh, f, face.set.Receive());
    TQ3MeshIterator contours;
    for (TQ3MeshContour c = Q3Mesh_FirstFaceContour(f, &contours); c; c = Q3Mesh_NextFaceContour(&contours)) {
      Contour contour;
      TQ3MeshIterator corners;
      for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(c, &corners); v; v = Q3Mesh_NextContourVertex(&corners)) {
        TQ3Uns32 index = 0;
        Q3Mesh_GetVertexIndex(mesh, v, &index);
        contour.corners.push_back(index);
      }
      face.contours.push_back(contour);
    }
    faces.push_back(std::move(face));
  }
  const bool reorder = plant == Plant::kReordered;
  if (plant == Plant::kVertexMoved) vertices.front().point.x += 0.5f;
  if (plant == Plant::kHoleTurned) {
    for (Face& face : faces)
      if (face.contours.size() > 1) {
        std::reverse(face.contours[1].corners.begin(), face.contours[1].corners.end());
        break;
      }
  }
  D3Object made(Q3Mesh_New());
  std::vector<TQ3MeshVertex> handles(vertices.size());
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const std::size_t i = reorder ? vertices.size() - 1 - k : k;
    handles[i] = Q3Mesh_VertexNew(made.Get(), &vertices[i]);
  }
  for (std::size_t k = 0; k < faces.size(); ++k) {
    const Face& face = faces[reorder ? faces.size() - 1 - k : k];
    TQ3MeshFace outer = nullptr;
    for (const Contour& contour : face.contours) {
      std::vector<TQ3MeshVertex> ring;
      for (TQ3Uns32 index : contour.corners) ring.push_back(handles[index]);
      if (reorder) std::rotate(ring.begin(), ring.begin() + 1, ring.end());
      TQ3MeshFace made_face =
          Q3Mesh_FaceNew(made.Get(), TQ3Uns32(ring.size()), ring.data(), outer ? nullptr : face.set.Get());
      if (!outer)
        outer = made_face;
      else
        Q3Mesh_FaceToContour(made.Get(), outer, made_face);
    }
  }
  D3Object geometrySet, shapeSet;
  Q3Geometry_GetAttributeSet(mesh, geometrySet.Receive());
  Q3Shape_GetSet(mesh, shapeSet.Receive());
  if (geometrySet.Get()) Q3Geometry_SetAttributeSet(made.Get(), geometrySet.Get());
  if (shapeSet.Get()) Q3Shape_SetSet(made.Get(), shapeSet.Get());
  return made;
}

class TranslationOutput : public Translation {
 protected:
  // What the translation of the object is, in the order of Canonical.
  std::string Translated(VLUser3DObject* object) {
    auto translated = Translate(object);
    if (!translated) return "no translation\n";
    return Canonical(ObjectText(translated->GetObject()));
  }
};

TEST_F(TranslationOutput, AWallWithAWindow) {
  ObjectPtr wall = Wall();
  wall->color = RGBColor{65535, 13107, 0};
  AddWindow(wall.get(), 1, 2, 1, 2);
  // The window's front outline, then its back outline turned round; neither hole winds with its
  // face, so both are cut as made; the four reveals join the outlines.
  EXPECT_EQ(Translated(wall.get()),
            Canonical("mesh type 0 {diffuse 1 0.2 0}\n"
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
                      std::string(kBoxEdges) + " 8-9 9-10 10-11 11-8 12-13 13-14 14-15 15-12 11-12 15-8 14-9 13-10\n"));
}

TEST_F(TranslationOutput, AnExtrudedWallWithItsEndCaps) {
  ObjectPtr wall(new VLPolyline);
  modeltest::MakePrism(wall.get(), {{0, 0, 0}, {4, 0, 0}, {4, 0.2, 0}, {0, 0.2, 0}});
  wall->typeCode = kObjectTypeExtrusion;
  wall->color = RGBColor{13107, 13107, 13107};
  EXPECT_EQ(Translated(wall.get()),
            Canonical("mesh type 7 {diffuse 0.2 0.2 0.2}\n"
                      "v0 0 0 0\nv1 4 0 0\nv2 4 0 0.2\nv3 0 0 0.2\nv4 0 1 0\nv5 4 1 0\nv6 4 1 0.2\nv7 0 1 0.2\n"
                      "f [0 4 5 1] -\n"
                      "f [1 5 6 2] -\n"
                      "f [2 6 7 3] -\n"
                      "f [3 7 4 0] -\n"
                      "f [7 6 5 4] {end cap}\n"
                      "f [0 1 2 3] {end cap}\n" +
                      std::string(kBoxEdges) + "\n"));
}

TEST_F(TranslationOutput, APolyhedron) {
  ObjectPtr tetrahedron = Tetrahedron();
  EXPECT_EQ(Translated(tetrahedron.get()), Canonical(kTetrahedron));
}

TEST_F(TranslationOutput, AGroupOfABlockAndAPolyhedron) {
  ObjectPtr block = Block({0, 0, 0}, {1, 1, 1});
  block->color = RGBColor{0, 65535, 0};
  ObjectPtr group = GroupOf({block.release(), Tetrahedron().release()});
  // Grouped, the tetrahedron's loops start one corner on.
  EXPECT_EQ(Translated(group.get()),
            Canonical("group type 2\n"
                      "attributes {}\n"
                      "mesh type 6 {diffuse 0 0 1}\n"
                      "v0 0 0 0\nv1 2 0 0\nv2 0 0 2\nv3 0 2 0\n"
                      "f [1 2 0] -\nf [3 1 0] -\nf [3 2 1] -\nf [2 3 0] -\n"
                      "e 1-2 2-0 0-1 3-1 0-3 3-2\n"
                      "mesh type 0 {diffuse 0 1 0}\n"
                      "v0 0 0 0\nv1 1 0 0\nv2 1 0 1\nv3 0 0 1\nv4 0 1 0\nv5 1 1 0\nv6 1 1 1\nv7 0 1 1\n" +
                      std::string(kBoxFaces) + kBoxEdges + "\nend group\n"));
}

// What the translation hands over is compared as what it is: the order in which the mesh lists
// its vertices, faces and edges, where a contour starts and which way an edge is named carry no
// meaning, and comparing them made a harmless reordering fail; a real fault still shows.
TEST_F(TranslationOutput, AReorderedMeshComparesEqualAndAFaultyOneDoesNot) {
  ObjectPtr wall = Wall();
  AddWindow(wall.get(), 1, 2, 1, 2);
  auto translated = Translate(wall.get());
  ASSERT_NE(translated, nullptr);
  TQ3GeometryObject mesh = translated->GetObject();
  const std::string original = MeshText(mesh);
  const std::string reordered = MeshText(Rebuilt(mesh, Plant::kReordered).Get());
  ASSERT_NE(reordered, original);  // the reordering did reorder
  EXPECT_EQ(Canonical(reordered), Canonical(original));
  for (Plant fault : {Plant::kHoleTurned, Plant::kVertexMoved}) {
    SCOPED_TRACE(int(fault));
    EXPECT_NE(Canonical(MeshText(Rebuilt(mesh, fault).Get())), Canonical(original));
  }
}

}  // namespace
}  // namespace translatetest
