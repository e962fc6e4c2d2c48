// The geometry nodes: triangle meshes and polyhedra as face sets, polylines as line sets, meshes
// as errors, with the counters the summary prints.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "VRMLIndexedFaceSet.h"
#include "VRMLIndexedLineSet.h"
#include "VRMLNodeNames.h"
#include "VRMLTestSupport.h"
#include "VRMLWriterState.h"

using namespace vrmltest;

namespace {

class VRMLGeometryNodes : public q3test::Library {
 protected:
  void SetUp() override {
    q3test::Library::SetUp();
    VRMLNodeNames::Empty();
  }
};

// The face set's text at level 0.
std::string FaceSet(TQ3Object geometry, VRMLWriterState* state = nullptr, std::uint32_t level = 0) {
  VRMLWriterState own;
  VRMLWriterState& s = state ? *state : own;
  s.indent = level;
  VRMLIndexedFaceSet node(geometry);
  return Written(node, s);
}

// Every line of the text with one tab more in front.
std::string Deeper(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart) out += '\t';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

const char* const kTriMeshEnd =
    "\tsolid\tTRUE\t# backface culling = false\n"
    "\tconvex\tTRUE\t# split faces = false\n"
    "\tccw\tTRUE\t# face orientation = counterclockwise\n"
    "} #IndexedFaceSet\n";

}  // namespace

// Only the triangles before the last end in "\t-1".
TEST_F(VRMLGeometryNodes, TriMeshTrianglesAreSeparatedByMinusOne) {
  Obj one = TriMesh(1), two = TriMesh(2);
  const std::string head =
      "#trimesh\nIndexedFaceSet { \n\tcoord Coordinate {\n\t\tpoint [\t\t"
      "\n\t\t\t0 0 0.5\n\t\t\t1 1 0.5\n\t\t\t2 0 0.5";
  VRMLWriterState state;
  EXPECT_EQ(FaceSet(one, &state), head + "\n\t\t] #point\n\t} #coord\n\tcoordIndex [\n\t\t0 1 2\n\t] #coordIndex\n" +
                                      kTriMeshEnd);
  EXPECT_EQ(FaceSet(two, &state), head + "\n\t\t\t3 1 0.5\n\t\t] #point\n\t} #coord\n\tcoordIndex ["
                                         "\n\t\t0 1 2\t-1\n\t\t0 2 3\n\t] #coordIndex\n" +
                                      kTriMeshEnd);
  EXPECT_EQ(state.trimeshes, 2u);
}

// The first UV array of the vertex attributes gives the texture coordinates, in point order.
TEST_F(VRMLGeometryNodes, TheFirstUVArrayOfATriMeshGivesItsTextureCoordinates) {
  const struct {
    std::vector<TQ3AttributeType> types;
    const char* v;
  } cases[] = {{{kQ3AttributeTypeShadingUV, kQ3AttributeTypeSurfaceUV}, "2"},
               {{kQ3AttributeTypeNormal, kQ3AttributeTypeSurfaceUV, kQ3AttributeTypeShadingUV}, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    Obj mesh = TriMesh(1, c.types);
    const std::string text = FaceSet(mesh);
    const std::string v = c.v;
    const std::string block = "\ttexCoord TextureCoordinate {\n\t\tpoint [\n\t\t\t0 " + v + "\n\t\t\t1 " + v +
                              "\n\t\t\t2 " + v + "\n\t\t] #point\n\t}\n";
    EXPECT_NE(text.find("\t] #coordIndex\n" + block + "\tsolid\tTRUE"), std::string::npos) << text;
    EXPECT_PEER_READS("Shape { geometry " + text + "}\n");
  }
}

// At level 1 every line, the first after "geometry " included, has one tab more.
TEST_F(VRMLGeometryNodes, EveryLineOfADeeperTriMeshHasOneTabMore) {
  Obj mesh = TriMesh(2, {kQ3AttributeTypeSurfaceUV});
  EXPECT_EQ(FaceSet(mesh, nullptr, 1), Deeper(FaceSet(mesh, nullptr, 0)));
}

// A polyhedron's texture coordinate block gives every vertex its pair, or is left out.
TEST_F(VRMLGeometryNodes, APolyhedronWritesTextureCoordinatesOnlyWhenEveryVertexHasThem) {
  const std::string head =
      "#polyhedron\n\tIndexedFaceSet { \n\tcoord Coordinate {\n\t\tpoint [\n\t\t"
      "\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0"
      "\n\t] #point\n\t} #Coordinate\n\tcoordIndex [\n"
      "\n\t\t0 1 2\t-1\n\t\t0 2 3\t] #coordIndex\n";
  const std::string block =
      "\ttexCoord TextureCoordinate {\n\t\tpoint [\n\t\t\t0 1\n\t\t\t1 1\n\t\t\t2 1\n\t\t\t3 1\n\t\t] #point\n\t}\n";
  for (TQ3Uns32 withUV : {0u, 2u, 4u}) {
    SCOPED_TRACE(withUV);
    Obj polyhedron = Polyhedron(withUV);
    VRMLWriterState state;
    const std::string text = FaceSet(polyhedron, &state);
    EXPECT_EQ(text, head + (withUV == 4 ? block : "") + "} #IndexedFaceSet\n");
    EXPECT_EQ(state.polyhedrons, 1u);
    EXPECT_PEER_READS("Shape { geometry " + text + "}\n");
  }
}

TEST_F(VRMLGeometryNodes, AMeshIsAnErrorComment) {
  Obj mesh = Mesh();
  VRMLWriterState state;
  state.indent = 1;
  const std::string text = FaceSet(mesh, &state, 1);
  EXPECT_EQ(text, "\t#polyhedron\n\tIndexedFaceSet { \n\t#internal error: object is mesh\n\t} #IndexedFaceSet\n");
  EXPECT_EQ(state.errors, 1u);
  EXPECT_EQ(state.meshes, 0u);
  EXPECT_EQ(state.trimeshes + state.polyhedrons + state.polylines, 0u);
  EXPECT_PEER_READS("Shape { geometry " + text + "}\n");
}

// A polyline is one strip through its vertices; its last line has no indentation.
TEST_F(VRMLGeometryNodes, APolyLineIsOneStripThroughItsVertices) {
  Obj line = PolyLine(3);
  VRMLWriterState state;
  state.indent = 1;
  VRMLIndexedLineSet node(line);
  const std::string text = Written(node, state);
  EXPECT_EQ(text,
            "\t#polyline\n\tIndexedLineSet { \n\t\tcoord Coordinate {\n\t\t\tpoint [\t\t"
            "\n\t\t\t\t0 2 -1.25\n\t\t\t\t1 2 -1.25\n\t\t\t\t2 2 -1.25"
            "\n\t\t\t] #point\n\t\t} #coord\n\t\tcoordIndex ["
            "\n\t\t\t0\n\t\t\t1\n\t\t\t2\n\t\t\t-1\n\t\t] #coordIndex\n"
            "} #IndexedLineSet\n");
  EXPECT_EQ(state.polylines, 1u);
  EXPECT_PEER_READS("Shape { geometry " + text + "}\n");
}
