// Every index and count a scene file gives, at its bound and one past it, in both forms: the file
// at the bound is read, the one past is refused with the reason of the check that guards it (or,
// where the reader passes over what it cannot place, read with a warning). A check moved by one
// lets an index through to the drawing code, which trusts it.
//
// Sections: objects written in both forms; reading; indices and values that name something;
// counts of items the data must hold; indices of sub-objects the reader passes over; the table of
// contents; sizes of the binary form; the longest string.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "AllocationWatch.h"
#include "Q3TestSupport.h"
#include "Refusal.h"
#include "SceneFileWriter.h"

using namespace q3test;

namespace fileindex {

// Marks an edge side with no triangle. Polyhedron edges write it as a full word; triangle mesh
// edges pass it through Index in the width of the triangle count, and
// IndexWidthsChangeAtTheirBounds expects it to read back as this same value from each width.
constexpr TQ3Uns32 kNone = 0xFFFFFFFFu;
// The tests compare refusal reasons by their exact words, so rewording one in the reader means
// rewording it here too. The two forms refuse an oversized count in different words, hence a
// constant for each.
constexpr const char* kCountReasonBinary = "a count asks for more items than the object's data holds";
constexpr const char* kCountReasonText = "a count asks for more items than the text holds";
constexpr const char* kDataEnds = "an object's data ends before a value";

using File = SceneFileWriter;

// ---- Objects written in both forms ----

// Points (i, i mod 3, 0): distinct and finite.
void Points(File& f, TQ3Uns32 n) {
  // Writes no count of its own. The caller writes the count first, which lets the count tests
  // claim more points than follow. x runs from 0 to n - 1 and y from 0 to 2.
  for (TQ3Uns32 i = 0; i < n; ++i) f.Point(float(i), float(i % 3), 0);
}

// Kept as full words here; TriMesh narrows the points by the number of points and the triangles by
// the number of triangles, so one edge can mix two widths in a binary file.
struct TriMeshEdge {
  TQ3Uns32 points[2], triangles[2];
};

// Writes all the counts first, then triangles, edges, points and the bounding box, since a reader
// needs the counts to know how wide the indices are. A nonzero arrays promises attribute arrays
// that the caller must write after the mesh.
void TriMesh(File& f, TQ3Uns32 np, const std::vector<std::array<TQ3Uns32, 3>>& triangles,
             const std::vector<TriMeshEdge>& edges = {}, TQ3Uns32 arrays = 0) {
  const TQ3Uns32 nt = TQ3Uns32(triangles.size());
  // The widths come from the counts and not from the indices written. With 3 points an index of 3,
  // one past the last, still goes out as the byte 3, distinct from the byte 255 that means none.
  const unsigned pw = IndexWidthFor(np), tw = IndexWidthFor(nt);
  f.Begin("TriMesh", kQ3GeometryTypeTriMesh).U(nt).U(arrays).U(TQ3Uns32(edges.size())).U(0).U(np).U(0);
  for (const auto& t : triangles)
    for (TQ3Uns32 k : t) f.Index(k, pw);
  for (const TriMeshEdge& e : edges)
    f.Index(e.points[0], pw).Index(e.points[1], pw).Index(e.triangles[0], tw).Index(e.triangles[1], tw);
  Points(f, np);
  // The box reaches from the origin to x = np and y = 2, so it holds every point Points wrote. The
  // closing zero says that the box is not empty.
  f.Point(0, 0, 0).Point(float(np), 2, 0).U(0).End();
}

// The same shape as TriMeshEdge, but written as four full words whatever the counts are, so a
// value just below none can be told from none.
struct PolyhedronEdge {
  TQ3Uns32 vertices[2], triangles[2];
};

// The vertices come between their own count and the counts of triangles and edges. Indices are
// written as given, unchecked, so that a case can name an element that does not exist.
void Polyhedron(File& f, TQ3Uns32 nv, const std::vector<std::array<TQ3Uns32, 3>>& triangles,
                const std::vector<PolyhedronEdge>& edges = {}) {
  f.Begin("Polyhedron", kQ3GeometryTypePolyhedron).U(nv);
  Points(f, nv);
  f.U(TQ3Uns32(triangles.size())).U(TQ3Uns32(edges.size()));
  // Four words to a triangle: three vertices, then the flags for which of its sides are drawn. The
  // edge count case relies on this size of 16 bytes.
  for (const auto& t : triangles) f.U(t[0]).U(t[1]).U(t[2]).U(kQ3PolyhedronEdgeAll);
  for (const PolyhedronEdge& e : edges) f.U(e.vertices[0]).U(e.vertices[1]).U(e.triangles[0]).U(e.triangles[1]);
  f.End();
}

// A mesh: faces as vertex lists, a negative count marking a contour of the face before it.
void Mesh(File& f, TQ3Uns32 nv, const std::vector<std::vector<TQ3Uns32>>& faces,
          const std::vector<bool>& contour = {}) {
  // contour may be shorter than faces, or empty; entries it lacks count as plain faces.
  f.Begin("Mesh", kQ3GeometryTypeMesh).U(nv);
  Points(f, nv);
  TQ3Uns32 nc = TQ3Uns32(std::count(contour.begin(), contour.end(), true));
  // Faces and contours are counted apart but listed together. Faces {0,1,2} and {3,4,5} with
  // contour {false, true} give the counts 1 and 1, then 3 0 1 2 and -3 3 4 5.
  f.U(TQ3Uns32(faces.size()) - nc).U(nc);
  for (size_t i = 0; i < faces.size(); ++i) {
    const TQ3Int32 n = TQ3Int32(faces[i].size());
    f.I(i < contour.size() && contour[i] ? -n : n);
    for (TQ3Uns32 v : faces[i]) f.U(v);
  }
  f.End();
}

// The set is an empty AttributeSet followed by its colour, both inside one container, so the
// colour is a sibling of the set object and not nested in it. Callers write one RedSet after the
// list that says which element it belongs to.
void RedSet(File& f) {
  f.Begin("Container", Q3FourCC("cntr")).Begin("AttributeSet", kQ3SetTypeAttribute).End();
  f.Begin("DiffuseColor", Q3FourCC("kdif")).F(1).F(0).F(0).End().End();
}

// Nesting comes from the order of the objects, not from Begin and End: each BeginGroup object is
// closed at once, and the group stays open until its EndGroup. A depth of 2 writes two
// BeginGroups, the point, then two EndGroups.
void NestedGroups(File& f, int depth) {
  for (int i = 0; i < depth; ++i)
    f.Begin("BeginGroup", Q3FourCC("bgng")).Begin("DisplayGroup", kQ3GroupTypeDisplay).End().End();
  f.Begin("Point", kQ3GeometryTypePoint).Point(1, 2, 3).End();
  for (int i = 0; i < depth; ++i) f.Begin("EndGroup", Q3FourCC("endg")).End();
}

// A pixmap's fields, big-endian, and imageBytes bytes of its image.
void Pixmap(File& f, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes, TQ3Uns32 pixelSize, TQ3Uns32 pixelType,
            size_t imageBytes) {
  // The caller writes Begin and End around these fields. imageBytes is independent of height and
  // rowBytes, so a case can declare an image larger than the bytes that follow.
  f.U(width).U(height).U(rowBytes).U(pixelSize).U(pixelType).U(0).U(0);
  f.Raw(std::vector<TQ3Uns8>(imageBytes, 0x5A));
}

// The image is two rows of whatever rowBytes says, so the data agrees with the declared size even
// when rowBytes or pixelType is the value at fault.
void Texture(File& f, TQ3Uns32 width, TQ3Uns32 rowBytes, TQ3Uns32 pixelSize, TQ3Uns32 pixelType) {
  f.Begin("PixmapTexture", kQ3TextureTypePixmap);
  Pixmap(f, width, 2, rowBytes, pixelSize, pixelType, size_t(rowBytes) * 2);
  f.End();
}

// A bitmap marker, width pixels of one bit across.
void Marker(File& f, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes, size_t imageBytes) {
  // As in Pixmap, the image length is given apart from the declared size. A width of 9 needs 2
  // bytes a row, which is the bound the row bytes case steps below.
  f.Begin("Marker", kQ3GeometryTypeMarker).Point(0, 0, 0).I(0).I(0).U(width).U(height).U(rowBytes).U(0);
  f.Raw(std::vector<TQ3Uns8>(imageBytes, 0xF0)).End();
}

// ---- Reading ----

struct Outcome {
  bool ok = false;
  // Counts the objects ReadObjects returned at the top level: a container with everything in it is
  // one.
  size_t objects = 0;
  std::vector<TQ3Error> errors;
  std::vector<TQ3Warning> warnings;
  // Empty when nothing was refused; tests rely on that to show that a reading went through without
  // one.
  std::string reason;
  // The largest single allocation since the reading began. It shows whether a false count was
  // believed before it was checked against the data.
  size_t largest = 0;
};

// Reads one file from a clean slate: the log, the last refusal and the allocation mark are reset
// first, so that nothing left by the reading before can satisfy or spoil a check. With keep, the
// caller gets the objects in place of what the vector held, after a failed reading too; without it
// they are released before Read returns.
Outcome Read(const std::vector<TQ3Uns8>& bytes, std::vector<Obj>* keep = nullptr) {
  Log() = Posted{};
  vlcore::ClearRefusal();
  ResetLargestAllocation();
  std::vector<Obj> objects;
  Outcome o;
  o.ok = ReadObjects(bytes, objects);
  // Taken before the objects are moved into keep, since the vector cannot be relied on for its
  // size afterwards.
  o.objects = objects.size();
  o.errors = Log().errors;
  o.warnings = Log().warnings;
  o.reason = vlcore::LastRefusal();
  o.largest = LargestAllocation();
  if (keep) *keep = std::move(objects);
  return o;
}

bool Warned(const Outcome& o, TQ3Warning w) {
  return std::find(o.warnings.begin(), o.warnings.end(), w) != o.warnings.end();
}

std::string FormName(bool text) { return text ? "text" : "binary"; }

class FileIndices : public Library {};

// ---- Indices and values that name something: the last one is read, one past is refused ----

struct Bound {
  // Shown in the trace of a failing check, with the form, so each case should be named distinctly.
  const char* what;
  std::function<void(File&, TQ3Uns32 past)> write;  // past: 0 at the bound, 1 one past it
  const char* reason;                               // why the file one past is refused, in both forms
};

// Each case makes one value wrong and keeps the rest of the file valid, because the test demands
// one exact reason: a second fault could be met first and refused for another. Upper bounds add
// past, and least values subtract it.
const std::vector<Bound>& Bounds() {
  static const std::vector<Bound> bounds = {
      // Triangle meshes: three points, one triangle.
      {"a triangle mesh's triangle naming a point",
       [](File& f, TQ3Uns32 past) {
         // Points 0 to 2 exist, so index 2 is read and index 3 is refused.
         TriMesh(f, 3, {{0, 1, 2 + past}});
       },
       "a triangle names a point the mesh does not have"},
      {"a triangle mesh edge's first point",
       [](File& f, TQ3Uns32 past) {
         // The far end is point 0 and the sides are triangle 0 and none, all valid, so that the
         // first point alone decides.
         TriMesh(f, 3, {{0, 1, 2}}, {{{2 + past, 0}, {0, kNone}}});
       },
       "a mesh edge names a point or triangle it does not have"},
      {"a triangle mesh edge's second point",
       [](File& f, TQ3Uns32 past) {
         TriMesh(f, 3, {{0, 1, 2}}, {{{0, 2 + past}, {0, kNone}}});
       },
       "a mesh edge names a point or triangle it does not have"},
      {"a triangle mesh edge's first triangle",
       [](File& f, TQ3Uns32 past) {
         // With one triangle, 0 is both its first and last index, and 1 is already one past.
         TriMesh(f, 3, {{0, 1, 2}}, {{{0, 1}, {0 + past, kNone}}});
       },
       "a mesh edge names a point or triangle it does not have"},
      {"a triangle mesh edge's second triangle",
       [](File& f, TQ3Uns32 past) {
         // The first side is none, which is valid there too, so the refusal must come from the
         // check of the second side.
         TriMesh(f, 3, {{0, 1, 2}}, {{{0, 1}, {kNone, 0 + past}}});
       },
       "a mesh edge names a point or triangle it does not have"},
      // Polyhedra: three vertices, one triangle.
      {"a polyhedron triangle naming a vertex",
       [](File& f, TQ3Uns32 past) {
         Polyhedron(f, 3, {{0, 1, 2 + past}});
       },
       "a polyhedron triangle names a vertex it does not have"},
      {"a polyhedron edge's first vertex",
       [](File& f, TQ3Uns32 past) {
         Polyhedron(f, 3, {{0, 1, 2}}, {{{2 + past, 0}, {0, kNone}}});
       },
       "a polyhedron edge names a vertex or triangle it does not have"},
      {"a polyhedron edge's second vertex",
       [](File& f, TQ3Uns32 past) {
         Polyhedron(f, 3, {{0, 1, 2}}, {{{0, 2 + past}, {0, kNone}}});
       },
       "a polyhedron edge names a vertex or triangle it does not have"},
      {"a polyhedron edge's first triangle",
       [](File& f, TQ3Uns32 past) {
         Polyhedron(f, 3, {{0, 1, 2}}, {{{0, 1}, {0 + past, kNone}}});
       },
       "a polyhedron edge names a vertex or triangle it does not have"},
      {"a polyhedron edge's second triangle",
       [](File& f, TQ3Uns32 past) {
         Polyhedron(f, 3, {{0, 1, 2}}, {{{0, 1}, {kNone, 0 + past}}});
       },
       "a polyhedron edge names a vertex or triangle it does not have"},
      {"a polyhedron edge's triangle none, and the value below none",
       [](File& f, TQ3Uns32 past) {
         // Only the exact all-ones word means none. 0xFFFFFFFE is taken as an index, far beyond
         // the single triangle, and refused.
         Polyhedron(f, 3, {{0, 1, 2}}, {{{0, 1}, {0, kNone - past}}});
       },
       "a polyhedron edge names a vertex or triangle it does not have"},
      // Meshes.
      {"a mesh face naming a vertex",
       [](File& f, TQ3Uns32 past) {
         Mesh(f, 3, {{0, 1, 2 + past}});
       },
       "a mesh face names a vertex the mesh does not have"},
      {"a mesh contour naming a vertex",
       [](File& f, TQ3Uns32 past) {
         // The face uses vertices 0 to 2 and the contour 3 to 5 of six. Past the bound the contour
         // names vertex 6, and the refusal is the same as for a face.
         Mesh(f, 6, {{0, 1, 2}, {3, 4, 5 + past}}, {false, true});
       },
       "a mesh face names a vertex the mesh does not have"},
      {"a mesh corner's vertex",
       [](File& f, TQ3Uns32 past) {
         // The outer container holds the mesh and, beside it, an inner container with the corner
         // list and the sets the corners use.
         f.Begin("Container", Q3FourCC("cntr"));
         Mesh(f, 3, {{0, 1, 2}});
         // One corner: its vertex, then a count of one face and face 0. Vertex 2 lies on that
         // face; vertex 3 does not exist.
         f.Begin("Container", Q3FourCC("cntr")).Begin("MeshCorners", Q3FourCC("crnr")).U(1).U(2 + past).U(1).U(0).End();
         RedSet(f);
         f.End().End();
       },
       "a mesh corner names a vertex the mesh does not have"},
      {"a mesh corner's face",
       [](File& f, TQ3Uns32 past) {
         f.Begin("Container", Q3FourCC("cntr"));
         Mesh(f, 4, {{0, 1, 2}, {0, 2, 3}});
         // One corner at vertex 0, which both faces share, so naming face 1 is valid and face 2 is
         // the first that does not exist.
         f.Begin("Container", Q3FourCC("cntr")).Begin("MeshCorners", Q3FourCC("crnr")).U(1).U(0).U(1).U(1 + past).End();
         RedSet(f);
         f.End().End();
       },
       "a mesh corner names a face the mesh does not have"},
      // The part an attribute array belongs to: triangles 0, edges 1, points 2.
      {"a triangle mesh's attribute array part",
       [](File& f, TQ3Uns32 past) {
         f.Begin("Container", Q3FourCC("cntr"));
         // The mesh announces one attribute array, and the array that follows in the container
         // answers for it.
         TriMesh(f, 3, {{0, 1, 2}}, {}, 1);
         f.Begin("AttributeArray", Q3FourCC("atar")).I(kQ3AttributeTypeDiffuseColor).U(0).U(2 + past).U(0).U(0);
         // Points serves as colours here: three floats for each of the three mesh points, the part
         // that the value 2 names.
         Points(f, 3);
         f.End().End();
       },
       "an attribute array is attached to an unknown part"},
      {"a triangle mesh's shader array and its shaders",
       [](File& f, TQ3Uns32 past) {
         f.Begin("Container", Q3FourCC("cntr"));
         // Two triangles, so a shader array attached to part 0 needs two shaders.
         TriMesh(f, 4, {{0, 1, 2}, {0, 2, 3}}, {}, 1);
         f.Begin("Container", Q3FourCC("cntr"));
         f.Begin("AttributeArray", Q3FourCC("atar")).I(kQ3AttributeTypeSurfaceShader).U(0).U(0).U(0).U(0).End();
         // The shaders are objects that follow the array in its container, not values inside it.
         // At the bound there are two for the two triangles; past it one, and the array itself
         // stays unchanged.
         for (TQ3Uns32 i = 0; i < 2 - past; ++i) f.Begin("TextureShader", kQ3SurfaceShaderTypeTexture).End();
         f.End().End();
       },
       "an attribute array lacks its shaders"},
      // Words that choose among values.
      {"a rotation's axis",
       [](File& f, TQ3Uns32 past) { f.Begin("Rotate", kQ3TransformTypeRotate).U(2 + past).F(1).End(); },
       "a rotation names an unknown axis"},
      {"a backfacing style's value",
       [](File& f, TQ3Uns32 past) { f.Begin("Backfacing", kQ3StyleTypeBackfacing).U(2 + past).End(); },
       "a style has an unknown value"},
      {"a subdivision style's method",
       [](File& f, TQ3Uns32 past) { f.Begin("Subdivision", kQ3StyleTypeSubdivision).U(2 + past).F(10).F(10).End(); },
       "a style has an unknown value"},
      {"a point light's attenuation",
       [](File& f, TQ3Uns32 past) { f.Begin("PointLight", kQ3LightTypePoint).Point(0, 0, 1).U(2 + past).U(0).End(); },
       "a light has an unknown attenuation"},
      {"a spot light's fall-off",
       [](File& f, TQ3Uns32 past) {
         f.Begin("SpotLight", kQ3LightTypeSpot).Point(0, 0, 1).Point(0, 0, -1).U(0).U(0).F(0.5f).F(0.7f);
         // The fall-off is the last field. The values before it are acceptable, with the hot angle
         // 0.5 inside the outer angle 0.7, so nothing else can refuse the light.
         f.U(3 + past).End();
       },
       "a spot light has an unknown fall-off"},
      {"a pixmap's pixel type", [](File& f, TQ3Uns32 past) { Texture(f, 2, 6, 24, kQ3PixelTypeRGB24 + past); },
       "a pixmap's size is out of range"},
      {"a pixmap's row bytes", [](File& f, TQ3Uns32 past) { Texture(f, 2, 6 - past, 24, kQ3PixelTypeRGB24); },
       "a pixmap's size is out of range"},
      {"a bitmap marker's row bytes", [](File& f, TQ3Uns32 past) { Marker(f, 9, 2, 2 - past, size_t(2 - past) * 2); },
       "a bitmap's size is out of range"},
      // The fewest points a line, polygon or contour may have.
      {"a polyline's points",
       [](File& f, TQ3Uns32 past) {
         // The count and the points shrink together, so the data agrees with the count and the
         // refusal can only come from the least number of points.
         f.Begin("PolyLine", kQ3GeometryTypePolyLine).U(2 - past);
         Points(f, 2 - past);
         f.End();
       },
       "a line or polygon has too few points"},
      {"a polygon's points",
       [](File& f, TQ3Uns32 past) {
         // As with the polyline, but the least is three: two points are written with a count of
         // two, and that is refused.
         f.Begin("Polygon", kQ3GeometryTypePolygon).U(3 - past);
         Points(f, 3 - past);
         f.End();
       },
       "a line or polygon has too few points"},
      {"a general polygon's contours",
       [](File& f, TQ3Uns32 past) {
         f.Begin("GeneralPolygon", kQ3GeometryTypeGeneralPolygon).U(1 - past);
         // U returns the writer, so the count 3 is written before Points adds its points. With no
         // contours nothing may follow the count.
         if (!past) Points(f.U(3), 3);
         f.End();
       },
       "a general polygon has no contours"},
      {"a general polygon contour's points",
       [](File& f, TQ3Uns32 past) {
         // A second contour keeps the data long enough for two contours of three points.
         f.Begin("GeneralPolygon", kQ3GeometryTypeGeneralPolygon).U(2).U(3 - past);
         Points(f, 3 - past);
         // Two contours of three points take 2 * (4 + 36) = 80 bytes in binary. Two points and
         // four points make 28 + 52 = 80 as well, so the contour count is satisfied and the short
         // contour is what gets refused.
         Points(f.U(4), 4);
         f.End();
       },
       "a contour has fewer than three points"},
      {"a mesh face's vertex count",
       [](File& f, TQ3Uns32 past) {
         f.Begin("Mesh", kQ3GeometryTypeMesh).U(3);
         Points(f, 3);
         // Two faces and no contours: the first is the triangle 0 1 2, the second has one vertex
         // at the bound, which is enough, and none past it.
         f.U(2).U(0).I(3).U(0).U(1).U(2).I(1 - past);
         if (!past) f.U(0);
         f.End();
       },
       "a mesh face or contour has no vertices"},
      // References: two objects in the table of contents, the second named.
      {"a reference's number",
       [](File& f, TQ3Uns32 past) {
         f.Target(1).Begin("Point", kQ3GeometryTypePoint).Point(1, 2, 3).End();
         f.Target(2).Begin("Point", kQ3GeometryTypePoint).Point(4, 5, 6).End();
         // Targets 1 and 2 exist, so the reference 2 finds the second point and 3 finds nothing.
         // The table of contents is written last, once both targets are in the file.
         f.Begin("Reference", Q3FourCC("rfrn")).U(2 + past).End();
         f.TableOfContents({});
       },
       "a reference names no object in the file"},
      // A point in 127 groups is 128 objects deep, the most; one more level is too many.
      {"groups nested", [](File& f, TQ3Uns32 past) { NestedGroups(f, int(kQ3GroupMaximumNesting) + int(past)); },
       "groups are nested more than 1024 levels deep"},
  };
  return bounds;
}

// Runs each case in both forms. The checks are expectations rather than assertions, so a failing
// case does not hide those after it.
TEST_F(FileIndices, TheLastValueOfEachIndexIsReadAndOnePastIsRefusedWithItsReason) {
  for (const Bound& b : Bounds()) {
    for (bool text : {false, true}) {
      SCOPED_TRACE(std::string(b.what) + ", " + FormName(text));
      File at(text), past(text);
      b.write(at, 0);
      b.write(past, 1);
      const Outcome read = Read(at.Bytes());
      EXPECT_TRUE(read.ok) << "refused at the bound: " << read.reason;
      EXPECT_TRUE(read.errors.empty());
      // Guards against a file that passes at its bound merely because the reader produced nothing
      // from it.
      EXPECT_GE(read.objects, 1u);
      const Outcome refused = Read(past.Bytes());
      EXPECT_FALSE(refused.ok) << "read one past the bound";
      EXPECT_FALSE(refused.errors.empty());
      // Being refused is not enough: another check that happened to catch the file would give
      // another reason, and the guard under test could be gone unnoticed.
      EXPECT_EQ(refused.reason, b.reason);
    }
  }
}

// ---- Counts of items the data must hold ----

struct Count {
  const char* what;
  // Writes the object with a count of n items and the data of `have` of them.
  std::function<void(File&, TQ3Uns32 n, TQ3Uns32 have)> write;
  // The number of items at the bound. The test also writes n + 1 and a huge count, both with the
  // data of n items.
  TQ3Uns32 n;
  // The items end the object's data, so that in binary the count itself refuses one missing.
  bool last = false;
};

// Each writer takes the claimed count and the number of items present separately, and uses n for
// the count alone and for what follows from it, such as an index width.
const std::vector<Count>& Counts() {
  static const std::vector<Count> counts = {
      {"a polyline's points",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("PolyLine", kQ3GeometryTypePolyLine).U(n);
         Points(f, have);
         f.End();
       },
       3, true},
      {"a general polygon's contours",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("GeneralPolygon", kQ3GeometryTypeGeneralPolygon).U(n);
         for (TQ3Uns32 i = 0; i < have; ++i) Points(f.U(3), 3);
         f.End();
       },
       2, true},
      {"a general polygon contour's points",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("GeneralPolygon", kQ3GeometryTypeGeneralPolygon).U(1).U(n);
         Points(f, have);
         f.End();
       },
       4, true},
      {"a mesh's vertices",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Mesh", kQ3GeometryTypeMesh).U(n);
         Points(f, have);
         // The two zero counts come after the vertices, so the vertices do not end the data and
         // the reason for one missing is left open.
         f.U(0).U(0).End();
       },
       3},
      {"a mesh's faces",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Mesh", kQ3GeometryTypeMesh).U(3);
         Points(f, 3);
         f.U(n).U(0);
         // A face's size depends on its vertices. Two triangles fill 32 bytes, as much as four
         // faces of one vertex, so a count of 3 can look possible and fail only when the third
         // face is read.
         for (TQ3Uns32 i = 0; i < have; ++i) f.I(3).U(0).U(1).U(2);
         f.End();
       },
       2},
      {"a mesh face's vertices",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Mesh", kQ3GeometryTypeMesh).U(4);
         Points(f, 4);
         // The count is written signed because its sign tells a face from a contour; even the huge
         // count, 0x10000000, stays positive.
         f.U(1).U(0).I(TQ3Int32(n));
         for (TQ3Uns32 i = 0; i < have; ++i) f.U(i % 4);
         f.End();
       },
       4, true},
      {"a mesh's corners",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Container", Q3FourCC("cntr"));
         Mesh(f, 3, {{0, 1, 2}});
         f.Begin("Container", Q3FourCC("cntr")).Begin("MeshCorners", Q3FourCC("crnr")).U(n);
         // Each corner is its vertex, a count of one and face 0. Corners vary in size as faces do,
         // so the reason for one missing is left open.
         for (TQ3Uns32 i = 0; i < have; ++i) f.U(i).U(1).U(0);
         f.End();
         // One set for each corner present, so that in the short file the corner is what is
         // lacking and at the bound corners and sets agree.
         for (TQ3Uns32 i = 0; i < have; ++i) RedSet(f);
         f.End().End();
       },
       2},
      {"a mesh corner's faces",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Container", Q3FourCC("cntr"));
         Mesh(f, 4, {{0, 1, 2}, {0, 2, 3}});
         f.Begin("Container", Q3FourCC("cntr")).Begin("MeshCorners", Q3FourCC("crnr")).U(1).U(0).U(n);
         for (TQ3Uns32 i = 0; i < have; ++i) f.U(i);
         f.End();
         RedSet(f);
         f.End().End();
       },
       2, true},
      {"a mesh's edges",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Container", Q3FourCC("cntr"));
         Mesh(f, 3, {{0, 1, 2}});
         f.Begin("Container", Q3FourCC("cntr")).Begin("MeshEdges", Q3FourCC("edge")).U(n);
         // Edges are named by their two end vertices: 0-1, then 1-2. The modulus closes the
         // triangle at 2-0 if a third is written.
         for (TQ3Uns32 i = 0; i < have; ++i) f.U(i).U((i + 1) % 3);
         f.End();
         for (TQ3Uns32 i = 0; i < have; ++i) RedSet(f);
         f.End().End();
       },
       2, true},
      {"an attribute set list's indices",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Container", Q3FourCC("cntr"));
         Polyhedron(f, 3, {{0, 1, 2}});
         f.Begin("Container", Q3FourCC("cntr"));
         // The list says how many elements it covers, then a zero meaning that the indices name
         // the elements with sets, then the count of indices under test. The 3 matches the
         // polyhedron's vertices and must, or a warning would spoil the case at its bound.
         f.Begin("VertexAttributeSetList", Q3FourCC("vasl")).U(3).U(0).U(n);
         for (TQ3Uns32 i = 0; i < have; ++i) f.U(i);
         f.End();
         for (TQ3Uns32 i = 0; i < have; ++i) RedSet(f);
         f.End().End();
       },
       2, true},
      {"a polyhedron's edges",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Polyhedron", kQ3GeometryTypePolyhedron).U(3);
         Points(f, 3);
         // The edge count stands before the triangle, whose 16 bytes can pass for an edge: four
         // edges need 64 bytes, and the triangle with three edges makes 64. So the count alone
         // cannot show that one is missing, and last stays false although the edges end the data.
         f.U(1).U(n).U(0).U(1).U(2).U(kQ3PolyhedronEdgeAll);
         for (TQ3Uns32 i = 0; i < have; ++i) f.U(i).U((i + 1) % 3).U(0).U(kNone);
         f.End();
       },
       3},
      {"a triangle mesh's triangles",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         // The count's indices, then the data of have triangles: the points' and the box's.
         f.Begin("TriMesh", kQ3GeometryTypeTriMesh).U(n).U(0).U(0).U(0).U(3).U(0);
         // Three points need one byte an index, whatever number of triangles is claimed. When a
         // triangle is missing, the bytes of the points are taken for its indices, so the fault
         // can show up in more than one way and the reason is left open.
         for (TQ3Uns32 i = 0; i < 3 * have; ++i) f.Index(i % 3, 1);
         Points(f, 3);
         f.Point(0, 0, 0).Point(3, 2, 0).U(0).End();
       },
       2},
      {"a triangle mesh's edges",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("TriMesh", kQ3GeometryTypeTriMesh).U(1).U(0).U(n).U(0).U(3).U(0);
         f.Index(0, 1).Index(1, 1).Index(2, 1);
         // An edge is two point indices and two triangle indices, each of one byte here since
         // there are three points and one triangle. None goes through the same narrowing.
         for (TQ3Uns32 i = 0; i < have; ++i) f.Index(i % 3, 1).Index((i + 1) % 3, 1).Index(0, 1).Index(kNone, 1);
         Points(f, 3);
         f.Point(0, 0, 0).Point(3, 2, 0).U(0).End();
       },
       3},
      {"a triangle mesh's points",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("TriMesh", kQ3GeometryTypeTriMesh).U(1).U(0).U(0).U(0).U(n).U(0);
         // The width follows the claimed count, as the reader works it out, and not the points
         // present. The huge count makes these indices four bytes wide; 3 and 4 points make them
         // one.
         f.Index(0, IndexWidthFor(n)).Index(1, IndexWidthFor(n)).Index(2, IndexWidthFor(n));
         Points(f, have);
         f.Point(0, 0, 0).Point(3, 2, 0).U(0).End();
       },
       3},
      {"a polyhedron's vertices",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Polyhedron", kQ3GeometryTypePolyhedron).U(n);
         Points(f, have);
         f.U(0).U(0).End();
       },
       3},
      {"a polyhedron's triangles",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("Polyhedron", kQ3GeometryTypePolyhedron).U(3);
         Points(f, 3);
         f.U(n).U(0);
         for (TQ3Uns32 i = 0; i < have; ++i) f.U(0).U(1).U(2).U(kQ3PolyhedronEdgeAll);
         f.End();
       },
       2, true},
      {"a bitmap marker's image", [](File& f, TQ3Uns32 n, TQ3Uns32 have) { Marker(f, 8, n, 1, have); }, 4, true},
      {"a pixmap texture's image",
       [](File& f, TQ3Uns32 n, TQ3Uns32 have) {
         f.Begin("PixmapTexture", kQ3TextureTypePixmap);
         // One pixel of 32 bits fills a row of 4 bytes, so an item here is a row.
         Pixmap(f, 1, n, 4, 32, kQ3PixelTypeARGB32, size_t(have) * 4);
         f.End();
       },
       2, true},
  };
  return counts;
}

// A count whose items the data holds is read; one more than it holds is refused, and so is one
// far beyond it, before anything of that size is allocated.
TEST_F(FileIndices, ACountIsReadWhenTheDataHoldsItsItemsAndRefusedWhenOneIsMissing) {
  for (const Count& c : Counts()) {
    for (bool text : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + ", " + FormName(text));
      File whole(text), short1(text), huge(text);
      c.write(whole, c.n, c.n);
      // Claims one item more than the data holds, the smallest lie a count can tell.
      c.write(short1, c.n + 1, c.n);
      // 2^28 items. For the pixmap, with 4 bytes a row, that is 2^30 bytes, still an allowed image
      // size, so the count check refuses it and not the size check.
      c.write(huge, 0x10000000, c.n);
      const Outcome read = Read(whole.Bytes());
      EXPECT_TRUE(read.ok) << "refused: " << read.reason;
      EXPECT_TRUE(read.errors.empty());
      EXPECT_TRUE(read.warnings.empty());
      const Outcome missing = Read(short1.Bytes());
      EXPECT_FALSE(missing.ok) << "read with an item missing";
      EXPECT_FALSE(missing.errors.empty());
      // The wording is left open here because a shortfall may be noticed at the count, at a later
      // value or at the object's end, depending on what follows the items.
      EXPECT_NE(missing.reason, "");
      // With nothing after the items, the count can be compared with the bytes left, so binary
      // must refuse at the count itself. Text gives no such promise for one item missing.
      if (c.last && !text) EXPECT_EQ(missing.reason, kCountReasonBinary);
      const Outcome beyond = Read(huge.Bytes());
      EXPECT_FALSE(beyond.ok) << "read with a count far beyond the data";
      EXPECT_EQ(beyond.reason, text ? kCountReasonText : kCountReasonBinary);
      // A limit of 1 MiB leaves room for the reader's ordinary buffers, while an array for 2^28
      // items would be far above it.
      EXPECT_LT(beyond.largest, size_t(1) << 20);
    }
  }
}

// ---- Indices of sub-objects the reader passes over ----

// A polyhedron of three vertices (or more) and one triangle whose vertex, triangle or edge sets a
// set list names; and whether the set reached the element it named.
void PolyhedronWithSetList(File& f, const char* list, TQ3ObjectType type, TQ3Uns32 count, TQ3Uns32 index,
                           TQ3Uns32 vertices = 3) {
  f.Begin("Container", Q3FourCC("cntr"));
  // The polyhedron has one edge as well as one triangle, so the same file serves for vertex,
  // triangle and edge lists.
  Polyhedron(f, vertices, {{0, 1, 2}}, {{{0, 1}, {0, kNone}}});
  // count is the number of elements the list claims to cover and index the single element it
  // names; they are given apart so that either can be wrong alone.
  f.Begin("Container", Q3FourCC("cntr")).Begin(list, type).U(count).U(0).U(1).U(index).End();
  RedSet(f);
  f.End().End();
}

enum class Element { kVertex, kTriangle, kEdge };
// Returns false when the data cannot be had or the element does not exist, so it can be asked
// about any index. Comparing the index with the count comes first and keeps the array from being
// read past its end.
bool PolyhedronSetAt(TQ3Object polyhedron, Element element, TQ3Uns32 index) {
  TQ3PolyhedronData d{};
  if (Q3Polyhedron_GetData(polyhedron, &d) != kQ3Success) return false;
  const bool found = element == Element::kVertex     ? index < d.numVertices && d.vertices[index].attributeSet
                     : element == Element::kTriangle ? index < d.numTriangles && d.triangles[index].triangleAttributeSet
                                                     : index < d.numEdges && d.edges[index].edgeAttributeSet;
  // Releases what Q3Polyhedron_GetData handed out. The answer must be worked out before this,
  // since the arrays are gone afterwards.
  Q3Polyhedron_EmptyData(&d);
  return found;
}

// A mesh of one triangle (edges 0-1, 1-2, 2-0) whose edge between a and b the edge part names.
void MeshWithEdgeSet(File& f, TQ3Uns32 a, TQ3Uns32 b) {
  // Built as the corner cases are: the mesh, then an inner container with an edge list of one
  // entry and the set it places.
  f.Begin("Container", Q3FourCC("cntr"));
  Mesh(f, 3, {{0, 1, 2}});
  f.Begin("Container", Q3FourCC("cntr")).Begin("MeshEdges", Q3FourCC("edge")).U(1).U(a).U(b).End();
  RedSet(f);
  f.End().End();
}

// Looks over the edges for any with a set, not for a particular one. That is enough because the
// file holds a single set.
bool MeshHasEdgeSet(TQ3Object mesh) {
  TQ3MeshIterator it;
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh, &it); e; e = Q3Mesh_NextMeshEdge(&it)) {
    Obj set;
    // A successful call may still give a null set, for an edge without one, so both are checked.
    if (Q3Mesh_GetEdgeAttributeSet(mesh, e, set.out()) == kQ3Success && set.get()) return true;
  }
  return false;
}

// The counterpart of Bound for mistakes the reader tolerates: there is no refusal to compare, so
// each case says how to see whether the set arrived.
struct PassedOver {
  const char* what;
  std::function<void(File&, TQ3Uns32 past)> write;
  std::function<bool(TQ3Object)> landed;  // whether the set reached what the file names
  bool landsOnePast = false;              // a count one past still places what it can
};

TEST_F(FileIndices, ASetNamedOnePastItsListIsPassedOverWithAWarning) {
  const PassedOver cases[] = {
      {"a vertex set list's index",
       [](File& f, TQ3Uns32 past) {
         // Three vertices and a list for three: index 3 is outside the list's own count as well as
         // the polyhedron.
         PolyhedronWithSetList(f, "VertexAttributeSetList", Q3FourCC("vasl"), 3, 2 + past);
       },
       [](TQ3Object o) { return PolyhedronSetAt(o, Element::kVertex, 2); }},
      {"a triangle set list's index",
       [](File& f, TQ3Uns32 past) { PolyhedronWithSetList(f, "FaceAttributeSetList", Q3FourCC("fasl"), 1, 0 + past); },
       [](TQ3Object o) { return PolyhedronSetAt(o, Element::kTriangle, 0); }},
      {"an edge set list's index",
       [](File& f, TQ3Uns32 past) { PolyhedronWithSetList(f, "EdgeAttributeSetList", Q3FourCC("easl"), 1, 0 + past); },
       [](TQ3Object o) { return PolyhedronSetAt(o, Element::kEdge, 0); }},
      // 64 flags fill a word of the list's bit vector: a flag set one past them lies outside it.
      {"a vertex set list's index, its flags a whole word",
       [](File& f, TQ3Uns32 past) {
         // The polyhedron has 64 vertices to match the list, so index 63 is valid and takes the
         // last flag of the word.
         PolyhedronWithSetList(f, "VertexAttributeSetList", Q3FourCC("vasl"), 64, 63 + past, 64);
       },
       [](TQ3Object o) { return PolyhedronSetAt(o, Element::kVertex, 63); }},
      {"a vertex set list naming one past the vertices, within the count it claims",
       [](File& f, TQ3Uns32 past) {
         // The list claims 4 elements and names index 3, which its own count allows. Just the
         // comparison with the three real vertices can stop it.
         PolyhedronWithSetList(f, "VertexAttributeSetList", Q3FourCC("vasl"), 3 + past, 2 + past);
       },
       [](TQ3Object o) { return PolyhedronSetAt(o, Element::kVertex, 2); }},
      {"a vertex set list's count",
       [](File& f, TQ3Uns32 past) {
         // The index 2 is good throughout; the list claims 4 elements for 3 vertices. The set
         // still lands on its vertex, and the mismatch must be reported all the same.
         PolyhedronWithSetList(f, "VertexAttributeSetList", Q3FourCC("vasl"), 3 + past, 2);
       },
       [](TQ3Object o) { return PolyhedronSetAt(o, Element::kVertex, 2); }, true},
      {"a mesh edge part's second vertex", [](File& f, TQ3Uns32 past) { MeshWithEdgeSet(f, 0, 2 + past); },
       MeshHasEdgeSet},
      {"a mesh edge part's first vertex", [](File& f, TQ3Uns32 past) { MeshWithEdgeSet(f, 2 + past, 0); },
       MeshHasEdgeSet},
  };
  for (const PassedOver& c : cases) {
    for (bool text : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + ", " + FormName(text));
      File at(text), past(text);
      c.write(at, 0);
      c.write(past, 1);
      std::vector<Obj> objects;
      const Outcome read = Read(at.Bytes(), &objects);
      ASSERT_TRUE(read.ok) << read.reason;
      // An assertion, because landed looks into objects[0].
      ASSERT_EQ(objects.size(), 1u);
      EXPECT_TRUE(read.warnings.empty());
      EXPECT_TRUE(c.landed(objects[0]));
      const Outcome passed = Read(past.Bytes(), &objects);
      ASSERT_TRUE(passed.ok) << passed.reason;
      ASSERT_EQ(objects.size(), 1u);
      EXPECT_TRUE(passed.errors.empty());
      // The set may not vanish silently: the file reads without an error, and the warning is the
      // one sign that something was left out.
      EXPECT_TRUE(Warned(passed, kQ3WarningInconsistentData));
      // Past the bound the set must be nowhere the case looks, except where the fault lies in the
      // count and the index is still good.
      EXPECT_EQ(c.landed(objects[0]), c.landsOnePast);
    }
  }
}

// ---- The table of contents ----

// A damaged table is reported and the objects are still read as they come.
TEST_F(FileIndices, TheTableOfContentsAtItsBoundsAndOnePast) {
  // Unlike the cases in Bounds, a fault here gives an error but leaves the reading successful, so
  // the test checks for both.
  struct Case {
    const char* what;
    // The layout's values are the entry type, the entry size in bytes and how many entries are
    // claimed beyond those written. Type 1 entries, which carry the object's type, take 16 bytes;
    // type 0 entries take 12.
    File::TableLayout at, past;
    const char* reason;
    const char* textReason;  // null: the binary form only
  } cases[] = {
      {"its entry layout",
       {1, 16},
       {2, 16},
       "a table of contents has an unknown entry layout",
       "a table of contents has an unknown entry layout"},
      {"the size of an entry with its type",
       {1, 16},
       {1, 15},
       "a table of contents has an unknown entry layout",
       nullptr},
      {"the size of an entry without its type",
       {0, 12},
       {0, 11},
       "a table of contents has an unknown entry layout",
       nullptr},
      {"the entries it claims", {1, 16, 0}, {1, 16, 1}, kCountReasonBinary, kDataEnds},
  };
  for (const Case& c : cases) {
    for (bool text : {false, true}) {
      // The cases about entry size have no text reason and are run in binary alone.
      if (text && !c.textReason) continue;
      SCOPED_TRACE(std::string(c.what) + ", " + FormName(text));
      File at(text), past(text);
      // Both files hold the same single point, so the table is the only difference between them.
      for (File* f : {&at, &past}) f->Target(1).Begin("Point", kQ3GeometryTypePoint).Point(1, 2, 3).End();
      at.TableOfContents(c.at);
      past.TableOfContents(c.past);
      const Outcome read = Read(at.Bytes());
      EXPECT_TRUE(read.ok);
      EXPECT_TRUE(read.errors.empty()) << read.reason;
      const Outcome reported = Read(past.Bytes());
      EXPECT_TRUE(reported.ok) << "the objects are read whatever the table holds";
      EXPECT_EQ(reported.objects, 1u);
      EXPECT_FALSE(reported.errors.empty());
      // For one entry too many, binary compares the claimed count with the bytes left, while text
      // finds out when the next value is not there. The two reasons therefore differ.
      EXPECT_EQ(reported.reason, text ? c.textReason : c.reason);
    }
  }
}

// A binary table's offset inside the file finds its object; one at the file's end is passed over,
// and a reference through it names nothing.
TEST_F(FileIndices, ATableOffsetAtTheEndOfTheFileIsPassedOver) {
  // Binary alone, since the offsets here are byte positions in a binary file.
  for (bool pastEnd : {false, true}) {
    SCOPED_TRACE(pastEnd ? "offset at the end" : "offset of the object");
    File f(false);
    f.Target(1).Begin("Point", kQ3GeometryTypePoint).Point(1, 2, 3).End();
    // The reference can be resolved through the table alone, which makes it the witness of whether
    // the entry was accepted.
    f.Begin("Reference", Q3FourCC("rfrn")).U(1).End();
    File::TableLayout layout;
    layout.offsetsPastEnd = pastEnd;
    f.TableOfContents(layout);
    const Outcome o = Read(f.Bytes());
    // The bad offset by itself brings a warning; the reading fails because the reference then has
    // no object to name.
    EXPECT_EQ(o.ok, !pastEnd);
    EXPECT_EQ(Warned(o, kQ3WarningInvalidTableOfContents), pastEnd);
    EXPECT_EQ(o.reason, pastEnd ? "a reference names no object in the file" : "");
  }
}

// ---- Sizes of the binary form ----

void PutU32(std::vector<TQ3Uns8>& b, size_t at, TQ3Uns32 v) {
  // Big-endian, the byte order of the binary form: 52 becomes 0 0 0 52. It overwrites four bytes
  // in place and does not grow the vector, so at + 4 must lie within it.
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = TQ3Uns8(v >> (24 - 8 * k));
}

TEST_F(FileIndices, BinarySizesAtTheirBoundsAndOnePast) {
  // A point in a container: header (24 bytes), 'cntr' and its size (at 28), 'pnt ' and its size
  // (at 36), the point's 12 bytes.
  File f(false);
  f.Begin("Container", Q3FourCC("cntr")).Begin("Point", kQ3GeometryTypePoint).Point(1, 2, 3).End().End();
  const std::vector<TQ3Uns8> file = f.Bytes();
  // 24 for the header, 8 for the container's type and size, 8 for the point's and 12 for its
  // coordinates. The field offsets below hold for this layout, hence an assertion.
  ASSERT_EQ(file.size(), 52u);
  struct Case {
    const char* what;
    // Byte offset of the size to overwrite. A size counts the bytes after its own field: at 28 the
    // field ends at 32, leaving 52 - 32 = 20, and at 36 it ends at 40, leaving 12.
    size_t field;
    TQ3Uns32 at, past;
    // Objects expected at the bound. A header that claims the whole rest of the file is valid but
    // leaves no objects, hence the 0 in that row.
    size_t objectsAt;
    const char* reason;
  } cases[] = {
      {"the header's size, the least", 4, 16, 15, 1, "the header's size is out of range"},
      {"the header's size, the file's whole rest", 4, 52 - 8, 52 - 7, 0, "the header's size is out of range"},
      {"a top-level object's size", 28, 52 - 32, 52 - 31, 1, "an object's size runs past its container"},
      {"a sub-object's size", 36, 12, 13, 1, "an object's size runs past its container"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each file starts from the unchanged bytes, so one case's size does not carry over into the
    // next.
    std::vector<TQ3Uns8> at = file, past = file;
    PutU32(at, c.field, c.at);
    PutU32(past, c.field, c.past);
    const Outcome read = Read(at);
    EXPECT_TRUE(read.ok) << read.reason;
    EXPECT_TRUE(read.errors.empty());
    EXPECT_EQ(read.objects, c.objectsAt);
    const Outcome refused = Read(past);
    EXPECT_EQ(refused.objects, 0u);
    EXPECT_FALSE(refused.errors.empty());
    EXPECT_EQ(refused.reason, c.reason);
  }
}

// Binary indices take one byte up to 254 items, two up to 65534, four beyond; the all-ones value of
// each width is none. The last item is named in the width of its count.
TEST_F(FileIndices, IndexWidthsChangeAtTheirBounds) {
  // 254 items have indices 0 to 253, and 255 is left for none. At 255 items the width goes to two
  // bytes, where none is 65535, and at 65535 items to four.
  struct Case {
    TQ3Uns32 count;
    unsigned width;
  } cases[] = {{254, 1}, {255, 2}, {65534, 2}, {65535, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_EQ(IndexWidthFor(c.count), c.width);
    // count points, the last named by a triangle.
    File points(false);
    // The last point is named both by the triangle and by the edge, so each list is seen to use
    // the width of the point count. The edge's missing side checks that none widens to a full
    // word.
    TriMesh(points, c.count, {{0, 1, c.count - 1}}, {{{0, c.count - 1}, {0, kNone}}});
    std::vector<Obj> objects;
    Outcome o = Read(points.Bytes(), &objects);
    ASSERT_TRUE(o.ok) << o.reason;
    ASSERT_EQ(objects.size(), 1u);
    TQ3TriMeshData d{};
    ASSERT_EQ(Q3TriMesh_GetData(objects[0], &d), kQ3Success);
    EXPECT_EQ(d.numPoints, c.count);
    EXPECT_EQ(d.triangles[0].pointIndices[2], c.count - 1);
    EXPECT_EQ(d.edges[0].pointIndices[1], c.count - 1);
    EXPECT_EQ(d.edges[0].triangleIndices[1], kNone);
    // Must come before d is filled again further down, or the arrays from this reading would be
    // lost.
    Q3TriMesh_EmptyData(&d);
    if (c.count > 0xFFFF) continue;
    // count triangles, the last named by an edge.
    File triangles(false);
    // The same triangle repeated count times; three points keep the point indices at one byte
    // while the triangle indices take the width under test. One edge thus holds both widths, and
    // mixing them up would shift all that follows.
    TriMesh(triangles, 3, std::vector<std::array<TQ3Uns32, 3>>(c.count, {0, 1, 2}), {{{0, 1}, {c.count - 1, kNone}}});
    o = Read(triangles.Bytes(), &objects);
    ASSERT_TRUE(o.ok) << o.reason;
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(Q3TriMesh_GetData(objects[0], &d), kQ3Success);
    EXPECT_EQ(d.numTriangles, c.count);
    EXPECT_EQ(d.edges[0].triangleIndices[0], c.count - 1);
    EXPECT_EQ(d.edges[0].triangleIndices[1], kNone);
    Q3TriMesh_EmptyData(&d);
  }
}

// An image of 2^30 bytes is the largest: it is taken as a count (which these files cannot hold);
// one row more is refused by its size before it is counted.
TEST_F(FileIndices, TheLargestImageIsCountedAndOneRowMoreIsRefused) {
  // 2^15 rows of 2^15 bytes make exactly 2^30. One more row gives 2^30 + 2^15, the least excess
  // possible with this row size.
  constexpr TQ3Uns32 kRow = 1u << 15;
  for (bool text : {false, true}) {
    SCOPED_TRACE(FormName(text));
    for (TQ3Uns32 past : {0u, 1u}) {
      File marker(text), texture(text);
      // Rows may be far longer than their pixels need, so a width of 8 goes with 32768 bytes a
      // row. The 16 bytes of image cannot satisfy either size.
      Marker(marker, 8, kRow + past, kRow, 16);
      texture.Begin("PixmapTexture", kQ3TextureTypePixmap);
      Pixmap(texture, 1, kRow + past, kRow, 32, kQ3PixelTypeARGB32, 16);
      texture.End();
      const Outcome m = Read(marker.Bytes()), t = Read(texture.Bytes());
      const char* count = text ? kCountReasonText : kCountReasonBinary;
      // The reason shows which check came first: at the limit the size passes and the count fails,
      // while one row more must stop at the size.
      EXPECT_EQ(m.reason, past ? "a bitmap's size is out of range" : count);
      EXPECT_EQ(t.reason, past ? "a pixmap's size is out of range" : count);
      // Neither a size at the limit nor one above it may lead to an allocation before it is
      // refused.
      EXPECT_LT(std::max(m.largest, t.largest), size_t(1) << 20);
    }
  }
}

// ---- The longest string ----

TQ3Uns32 gStringLength = 0;
// ReadName has a signature fixed by the library and no way to hand back a result, so it leaves the
// length and this verdict in globals that the test resets before each reading.
bool gStringWhole = false;
TQ3Status ReadName(TQ3Object, TQ3FileObject file) {
  // The buffer a caller gives, on the heap, so that the sanitizer sees a copy past its end.
  std::vector<char> buffer(kQ3StringMaximumLength);
  // The length is reported through a pointer and the text goes into a buffer of
  // kQ3StringMaximumLength characters, the terminator included.
  TQ3Status s = Q3String_Read(buffer.data(), &gStringLength, file);
  // The terminator must stand exactly where the reported length says. For a string that was cut,
  // that means whole as far as the buffer allows, not whole as in the file.
  gStringWhole = s == kQ3Success && std::strlen(buffer.data()) == gStringLength;
  return s;
}
// The library asks for each method by its type. This element answers for reading alone and gives
// null for the rest.
TQ3XFunctionPointer NameMethods(TQ3XMethodType t) {
  return t == kQ3XMethodTypeObjectReadData ? reinterpret_cast<TQ3XFunctionPointer>(ReadName) : nullptr;
}

TEST_F(FileIndices, TheLongestStringIsReadWholeAndOneLongerIsCutWithAWarning) {
  TQ3ElementType type = 0;
  // Registering the name lets the reader hand Test:Name objects in a file to ReadName. It must
  // come before the first reading.
  TQ3XObjectClass cls = Q3XElementClass_Register(&type, "Test:Name", 4, NameMethods);
  ASSERT_NE(cls, nullptr);
  // The first length fills the buffer with its terminator; the second is one character more than
  // fits.
  for (TQ3Uns32 length : {kQ3StringMaximumLength - 1, kQ3StringMaximumLength}) {
    SCOPED_TRACE(length);
    const std::string text =
        "3DMetafile ( 1 6 Normal NULL )\nContainer ( Set ( ) Test:Name ( \"" + std::string(length, 'x') + "\" ) )\n";
    // Reset so that a reading in which ReadName is not called fails the checks instead of passing
    // on the values of the one before.
    gStringLength = 0;
    gStringWhole = false;
    const Outcome o = Read(std::vector<TQ3Uns8>(text.begin(), text.end()));
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(gStringWhole);
    // The same length is expected both times: the longer string loses its last character, and the
    // warning is what tells the two apart.
    EXPECT_EQ(gStringLength, kQ3StringMaximumLength - 1);
    EXPECT_EQ(Warned(o, kQ3WarningStringExceedsMaximumLength), length == kQ3StringMaximumLength);
  }
  // Read has released its objects by now, since no vector was given to keep them, so none is left
  // when the class goes. The checks in the loop do not return early, so this line is reached even
  // when one fails.
  Q3XObjectHierarchy_UnregisterClass(cls);
}

}  // namespace fileindex
