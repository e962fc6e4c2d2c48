/*
 * Builds small 3D scene objects, turns them into VRML text and has an outside reader judge that
 * text. The builders fill plain Q3 data structures on the stack and return the created object in
 * an Obj. Text comes from a single node, or from a whole tree built and written with one writer
 * state. The peer check wraps such a text in a complete file, converts it and compares node counts
 * on both sides; it depends on an installed tool, so its presence is tested first.
 */
#include "VRMLTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "BuildVRMLNode.h"
#include "PeerTools.h"
#include "TempFolder.h"
#include "elements/D4CustomAttributes.h"

namespace vrmltest {

std::string Written(SFNode& node, VRMLWriterState& state) {
  std::ostringstream out;
  node.Write(out, state);
  return out.str();
}

// The same state serves building and writing, so whatever the build records in it is there when
// the nodes write. An object that yields no tree gives an empty text, and the caller still
// receives the state.
std::string TreeText(TQ3Object object, VRMLWriterState* state) {
  VRMLWriterState main;
  main.SetDefaults();
  std::unique_ptr<SFNode> tree = BuildVRMLNode(object, main);
  std::string text;
  if (tree) {
    main.ResetIndent();
    text = Written(*tree, main);
  }
  if (state) *state = main;
  return text;
}

// Triangle i joins point 0 with points i + 1 and i + 2, so two triangles use four points with
// corners (0, 1, 2) and (0, 2, 3). The points' y alternates between 0 and 1, and z stays 0.5.
Obj TriMesh(TQ3Uns32 triangles, std::vector<TQ3AttributeType> uvTypes) {
  std::vector<TQ3Point3D> points;
  for (TQ3Uns32 i = 0; i < triangles + 2; ++i) points.push_back({float(i), float(i % 2), 0.5f});
  std::vector<TQ3TriMeshTriangleData> corners;
  for (TQ3Uns32 i = 0; i < triangles; ++i) corners.push_back({{0, i + 1, i + 2}});
  // UV pairs, or normals (0, 0, 1) for an array of another type.
  std::vector<std::vector<float>> uvs;
  std::vector<TQ3TriMeshAttributeData> arrays;
  for (TQ3AttributeType type : uvTypes) {
    uvs.emplace_back();
    for (TQ3Uns32 i = 0; i < points.size(); ++i) {
      if (type == kQ3AttributeTypeSurfaceUV || type == kQ3AttributeTypeShadingUV)
        uvs.back().insert(uvs.back().end(), {float(i), float(type)});
      else
        uvs.back().insert(uvs.back().end(), {0, 0, 1});
    }
  }
  // Pointers into the float arrays are taken only now that each is full, because an earlier insert
  // could have moved its floats.
  for (std::size_t k = 0; k < uvTypes.size(); ++k) arrays.push_back({uvTypes[k], uvs[k].data(), nullptr});
  TQ3TriMeshData data{};
  data.numTriangles = triangles;
  data.triangles = corners.data();
  data.numPoints = TQ3Uns32(points.size());
  data.points = points.data();
  data.numVertexAttributeTypes = TQ3Uns32(arrays.size());
  data.vertexAttributeTypes = arrays.empty() ? nullptr : arrays.data();
  Q3BoundingBox_SetFromPoints3D(&data.bBox, points.data(), data.numPoints, sizeof(TQ3Point3D));
  return Obj(Q3TriMesh_New(&data));
}

Obj PolyLine(TQ3Uns32 count) {
  std::vector<TQ3Vertex3D> vertices;
  for (TQ3Uns32 i = 0; i < count; ++i) vertices.push_back({{float(i), 2, -1.25f}, nullptr});
  TQ3PolyLineData data{count, vertices.data(), nullptr, nullptr};
  return Obj(Q3PolyLine_New(&data));
}

// withUV may be at most 4, since it indexes the four vertices directly. The sets stay in their own
// vector so that the attribute sets named by the vertices live until the polyhedron is created.
Obj Polyhedron(TQ3Uns32 withUV) {
  std::vector<TQ3Vertex3D> vertices{{{0, 0, 0}, nullptr}, {{1, 0, 0}, nullptr}, {{1, 1, 0}, nullptr}, {{0, 1, 0}, nullptr}};
  std::vector<Obj> sets;
  for (TQ3Uns32 i = 0; i < withUV; ++i) {
    sets.emplace_back(Q3AttributeSet_New());
    const TQ3Param2D uv{float(i), 1};
    Q3AttributeSet_Add(sets.back(), kQ3AttributeTypeSurfaceUV, &uv);
    vertices[i].attributeSet = sets.back();
  }
  TQ3PolyhedronTriangleData triangles[2] = {{{0, 1, 2}, kQ3PolyhedronEdgeNone, nullptr},
                                            {{0, 2, 3}, kQ3PolyhedronEdgeNone, nullptr}};
  TQ3PolyhedronData data{};
  data.numVertices = 4;
  data.vertices = vertices.data();
  data.numTriangles = 2;
  data.triangles = triangles;
  return Obj(Q3Polyhedron_New(&data));
}

Obj Mesh() {
  Obj mesh(Q3Mesh_New());
  TQ3Vertex3D corners[3] = {{{0, 0, 0}, nullptr}, {{1, 0, 0}, nullptr}, {{0, 1, 0}, nullptr}};
  TQ3MeshVertex vertices[3];
  for (int i = 0; i < 3; ++i) vertices[i] = Q3Mesh_VertexNew(mesh, &corners[i]);
  Q3Mesh_FaceNew(mesh, 3, vertices, nullptr);
  return mesh;
}

// A saved view whose camera stands at `at` looking at `to`, captioned when a caption is given
// (in its attribute set, as saved views keep it).
Obj SavedView(TQ3Point3D at, TQ3Point3D to, const char* caption) {
  TQ3ViewAngleAspectCameraData data{};
  data.cameraData.placement = {at, to, {0, 1, 0}};
  data.cameraData.range = {0.1f, 100};
  data.cameraData.viewPort = {{-1, 1}, 2, 2};
  data.fov = 1;
  data.aspectRatioXToY = 1;
  Obj camera(Q3ViewAngleAspectCamera_New(&data));
  Obj view(Q3View_New());
  Obj hints(Q3ViewHints_New(view));
  Q3ViewHints_SetCamera(hints, camera);
  if (caption) {
    Obj set(Q3AttributeSet_New());
    Obj text(Q3CString_New(caption));
    // An object attribute is passed as the address of a TQ3Object, hence the plain variable
    // instead of the Obj wrapper.
    TQ3Object t = text;
    Q3AttributeSet_Add(set, D4AttributeType(kD4NameAttribute), &t);
    Q3ViewHints_SetAttributeSet(hints, set);
  }
  return hints;
}

Obj Box() {
  TQ3BoxData data{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, nullptr, nullptr};
  return Obj(Q3Box_New(&data));
}

// A new set is attached while still empty; the value added afterwards reaches the geometry because
// both refer to the same shared set.
void AddAttribute(TQ3Object geometry, TQ3AttributeType type, const void* data) {
  Obj set;
  Q3Geometry_GetAttributeSet(geometry, set.out());
  if (!set.get()) {
    set.reset(Q3AttributeSet_New());
    Q3Geometry_SetAttributeSet(geometry, set);
  }
  Q3AttributeSet_Add(set, type, data);
}

void SetDiffuse(TQ3Object geometry, float r, float g, float b) {
  const TQ3ColorRGB colour{r, g, b};
  AddAttribute(geometry, kQ3AttributeTypeDiffuseColor, &colour);
}

Obj TextureShader(const std::vector<std::uint8_t>& bytes, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes,
                  TQ3Uns32 pixelSize, TQ3PixelType type, TQ3Endian byteOrder) {
  Obj storage(Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size())));
  // The one byteOrder argument serves as both the bit order and the byte order of the pixmap.
  TQ3StoragePixmap pixmap{storage, width, height, rowBytes, pixelSize, type, byteOrder, byteOrder};
  Obj texture(Q3PixmapTexture_New(&pixmap));
  return Obj(Q3TextureShader_New(texture));
}

namespace {

// Counts a name only when a space and an opening brace follow it. Kinds that don't occur get no
// entry, so two maps are equal only when the same kinds occur equally often.
std::map<std::string, int> NodeCounts(const std::string& text) {
  static const std::regex node(R"(\b(Shape|IndexedFaceSet|IndexedLineSet|PixelTexture|Viewpoint) \{)");
  std::map<std::string, int> counts;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), node); it != std::sregex_iterator(); ++it)
    ++counts[(*it)[1].str()];
  return counts;
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool HavePeer() {
  // The static initialiser runs once per process, so the search and the notice about a missing
  // tool aren't repeated for each text.
  static const bool have = [] {
    const bool found = vltest::HavePeer("tovrmlx3d");
    if (!found) std::cout << "tovrmlx3d (Debian's view3dscene) is missing: the VRML peer checks are skipped\n";
    return found;
  }();
  return have;
}

// Failed expectations record the details, while the result lets the calling macro report the body
// as well.
bool PeerAgrees(const std::string& body) {
  if (!HavePeer()) return false;
  vltest::TempFolder folder;
  const std::string file = folder.Path("written.wrl");
  const std::string errors = folder.Path("errors.txt");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // peer opens it.
  std::ofstream(file, std::ios::binary) << "#VRML V2.0 utf8\n" << body;
  int status = -1;
  // Error output goes to its own file, which keeps complaints out of the converted text whose
  // nodes are counted.
  const std::string converted = vltest::RunPeer("tovrmlx3d '" + file + "' 2>'" + errors + "'", &status);
  const std::string complaints = Slurp(errors);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(complaints, "");
  EXPECT_EQ(NodeCounts(converted), NodeCounts(body)) << converted;
  return status == 0 && complaints.empty() && NodeCounts(converted) == NodeCounts(body);
}

}  // namespace vrmltest
