// What the VRML writers' tests share: scene objects to write, the text a node or a tree writes,
// and the independent VRML reader that checks it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Q3.h"
#include "Q3TestSupport.h"
#include "SFNode.h"
#include "VRMLWriterState.h"

namespace vrmltest {

using q3test::Obj;

// The text the node writes with the state.
std::string Written(SFNode& node, VRMLWriterState& state);
// The text of an object's tree as the export writes it: built with a state that has the
// export's defaults, written from level 0. *state (may be null) receives the state afterwards.
std::string TreeText(TQ3Object object, VRMLWriterState* state = nullptr);

// A triangle mesh of fan triangles over n + 2 points; uvTypes adds one vertex attribute array of
// each type (for UV types u = the point's index, v = the type; normals otherwise).
Obj TriMesh(TQ3Uns32 triangles, std::vector<TQ3AttributeType> uvTypes = {});
Obj PolyLine(TQ3Uns32 vertices);
// A polyhedron of two triangles over four vertices; the first `withUV` vertices carry a surface
// UV (u = index, v = 1).
Obj Polyhedron(TQ3Uns32 withUV);
Obj Mesh();
// A saved view whose camera stands at `at` looking at `to`, captioned when a caption is given
// (in its attribute set, as saved views keep it; the custom attributes must be registered).
Obj SavedView(TQ3Point3D at, TQ3Point3D to, const char* caption);
Obj Box();
// A geometry's attribute set, made when it has none.
void SetDiffuse(TQ3Object geometry, float r, float g, float b);
void AddAttribute(TQ3Object geometry, TQ3AttributeType type, const void* data);
// A texture shader on a pixmap texture of the bytes.
Obj TextureShader(const std::vector<std::uint8_t>& bytes, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes,
                  TQ3Uns32 pixelSize, TQ3PixelType type, TQ3Endian byteOrder);

// The file's body (after the header line) read by tovrmlx3d: no warning or error, and the same
// number of Shape, IndexedFaceSet, IndexedLineSet, PixelTexture and Viewpoint nodes as the text
// defines. Nothing is checked, and false answered, when the peer is missing.
bool PeerAgrees(const std::string& body);
bool HavePeer();

}  // namespace vrmltest

// Every text a test writes goes to the peer too.
#define EXPECT_PEER_READS(body)                                                   \
  do {                                                                            \
    if (vrmltest::HavePeer()) EXPECT_TRUE(vrmltest::PeerAgrees(body)) << (body); \
  } while (0)
