// Submitting passes: the state a pass keeps while objects are submitted, what geometry hands a
// pass, and the pass interface the bounding-box pass and the renderers implement. Private to the
// library.
//
// Geometry submits itself in its own file (OpaqueTQ3Object::Submit): a pass that wants bounds
// only gets its points (Pass::Bound); any other gets its primitives, built with a
// PrimitiveBuilder, which resolves the attributes of the state, the geometry, its faces, vertices
// and corners down to each vertex.
#pragma once

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "internal/Classes.h"

namespace q3d {

// ---------------------------------------------------------------------------
// Attributes.
struct Surface {
  float ambient = 1.0f;
  TQ3ColorRGB diffuse{1, 1, 1};
  TQ3ColorRGB specular{0.5f, 0.5f, 0.5f};
  float specularControl = 4.0f;
  TQ3ColorRGB transparency{1, 1, 1};
  TQ3ColorRGB emissive{0, 0, 0};
  TQ3Object shader = nullptr;  // a surface shader, held by a set of the state or of the geometry
  // Takes the built-in attributes the set holds (null: none).
  void Apply(const ElementSet* set);
  bool Opaque() const { return transparency.r >= 1 && transparency.g >= 1 && transparency.b >= 1; }
  // Whether every value but the shader is the other's.
  bool SameValues(const Surface& o) const {
    return ambient == o.ambient && SameColor(diffuse, o.diffuse) && SameColor(specular, o.specular) &&
           specularControl == o.specularControl && SameColor(transparency, o.transparency) &&
           SameColor(emissive, o.emissive);
  }
  static bool SameColor(const TQ3ColorRGB& a, const TQ3ColorRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
};

// The elements of an attribute set object (null for null or anything else).
const ElementSet* AttributesOf(TQ3Object attributeSet);
// The library's default attributes, as a new view's default attribute set holds them.
void AddDefaultAttributes(ElementSet& set);

// ---------------------------------------------------------------------------
// The state.
struct Styles {
  TQ3BackfacingStyle backfacing = kQ3BackfacingStyleBoth;
  TQ3InterpolationStyle interpolation = kQ3InterpolationStyleVertex;
  TQ3FillStyle fill = kQ3FillStyleFilled;
  TQ3SubdivisionStyleData subdivision{kQ3SubdivisionMethodConstant, 10, 10};
  TQ3ObjectType illumination = kQ3IlluminationTypeNULL;
};

struct PassState {
  TQ3Matrix4x4 localToWorld;
  Styles styles;
  std::shared_ptr<const ElementSet> attributes;  // every attribute in force, never changed once made
  Surface surface;                               // the built-in ones among them
};

// ---------------------------------------------------------------------------
// What geometry draws, in its own coordinates. Every vertex has a point and a normal; the other
// columns hold one value a vertex, or are empty when every vertex has the value of `base`.
struct Primitives {
  std::vector<TQ3Point3D> points;
  std::vector<TQ3Vector3D> normals;
  std::vector<TQ3Param2D> uvs;
  Surface base;
  std::vector<TQ3ColorRGB> diffuse, specular, transparency, emissive;
  std::vector<float> ambient, specularControl;
  std::vector<TQ3Uns32> triangles;  // three vertices each, counter-clockwise seen from the front
  std::vector<TQ3Uns32> edges;      // two each: the outlines of surfaces
  std::vector<TQ3Uns32> lines;      // two each: lines and polylines
  std::vector<TQ3Uns32> dots;       // points
  bool Empty() const { return triangles.empty() && edges.empty() && lines.empty() && dots.empty(); }
  // Empties every list, keeping the memory they hold.
  void Clear();
};

// A marker's image at a point: rows from the top, four bytes a pixel (red, green, blue, alpha).
struct MarkerImage {
  TQ3Point3D location;
  TQ3Int32 xOffset = 0, yOffset = 0;
  TQ3Uns32 width = 0, height = 0;
  std::vector<TQ3Uns8> rgba;
};

// A vertex as geometry hands it over: its point and the attribute sets of the vertex and, for a
// face corner, of the corner (either may be null).
struct PassVertex {
  TQ3Point3D point;
  const ElementSet* set = nullptr;
  const ElementSet* corner = nullptr;
};

// ---------------------------------------------------------------------------
class Pass {
 public:
  // The state starts from the view's default attributes (null: the library's defaults). A pass of
  // its own draws nothing: the generic renderer's.
  Pass(TQ3ViewObject view, const ElementSet* defaults);
  virtual ~Pass();
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  TQ3ViewObject View() const { return view_; }
  PassState& State() { return stack_.back(); }
  const PassState& State() const { return stack_.back(); }
  void Push() { stack_.push_back(stack_.back()); }
  // False when there is nothing to pop.
  bool Pop();
  void Transform(const TQ3Matrix4x4& matrix);
  void SubmitAttributes(const ElementSet& set);
  // A texture shader submitted as the surface shader of what follows.
  void SubmitSurfaceShader(TQ3Object shader);
  // The surface a geometry of the attribute set (null: none) is drawn with under the current state.
  Surface SurfaceFor(TQ3Object geometryAttributeSet) const;

  // A bounding-box pass takes points only.
  virtual bool BoundsOnly() const { return false; }
  // Whether geometry is worth building at all, and with the outlines of its surfaces.
  virtual bool Draws() const { return false; }
  virtual bool WantsEdges() const { return false; }
  // Whether triangles facing away from the viewer are culled under the current state, as OpenGL
  // culls them, and if so where the viewer stands in the current local coordinates: a point (w 1),
  // or under a parallel projection the direction toward the viewer (w 0).
  virtual bool CullsBackFaces(TQ3RationalPoint4D& viewer) const;
  // Points in the current local coordinates, stride bytes apart.
  virtual void Bound(const TQ3Point3D* points, size_t count, size_t stride);
  // What a geometry draws under the current state; the pass may take what it holds.
  virtual void Draw(Primitives& primitives);
  virtual void DrawMarker(const MarkerImage& marker);
  // Lists that opaque triangles of the base surface under the current state, with a point and a
  // normal a vertex and nothing else, may be appended to in place of a builder's, sparing their
  // copy: a pass that draws many small objects keeps them together. Null when they must be built
  // (the pass's default). They have room for most more vertices and indices; indices count from
  // the start of the lists. EndPlainTriangles takes what was appended since (nothing is fine).
  virtual Primitives* BeginPlainTriangles(const Surface& base, size_t most);
  virtual void EndPlainTriangles() {}
  // A mesh drawn from its own lists as they stand, triangles of the base surface under the
  // current state with a finite point and a normal a vertex, three indices a triangle: a large
  // mesh is not copied into a builder's lists first. False when the pass does not draw it so (the
  // pass's default): the geometry then builds its lists.
  virtual bool DrawMesh(const Surface& base, std::span<const TQ3Point3D> points, std::span<const TQ3Vector3D> normals,
                        std::span<const TQ3Uns32> triangles);
  // Hands on what the pass holds back for drawing, before anything else may draw (the view's
  // idle method runs).
  virtual void Settle() {}

  // After each object: counts it against the most a pass takes (kMaxPassObjects, then
  // kQ3ErrorOutOfRange) and asks the view's idle method after the first object, then again once
  // kPassIdleTicks have passed since it was last asked; false once the pass is cancelled.
  bool Idle();
  bool Cancelled() const { return cancelled_; }
  // The pass met more than it takes (too many objects, groups too deep): it stops, and ends with
  // kQ3ViewStatusError.
  bool Overrun() const { return overrun_; }
  void Overran() { cancelled_ = overrun_ = true; }
  // How deep groups are nested now.
  int depth = 0;

 private:
  TQ3ViewObject view_;
  std::vector<PassState> stack_;
  size_t objects_ = 0;
  TQ3Uns32 lastIdle_ = 0;
  bool cancelled_ = false;
  bool overrun_ = false;
};

// Groups shared at many levels stand for exponentially many objects; a pass stops after this many.
constexpr size_t kMaxPassObjects = size_t(1) << 22;
// Tests: another limit for the passes started after (0: kMaxPassObjects).
void SetPassObjectLimitForTest(size_t limit);
// How often a pass asks the view's idle method after its first object, in ticks of the program's
// clock (PortTickCount): about ten times a second, whatever the number of objects (the method may
// copy a whole picture).
constexpr TQ3Uns32 kPassIdleTicks = 6;
// Tests: another interval for the passes started after (0: after every object; default
// kPassIdleTicks).
void SetPassIdleTicksForTest(TQ3Uns32 ticks);
// Groups nested deeper are not drawn (kQ3ErrorNestingTooDeep): the bound files keep too.
constexpr int kMaxPassNesting = int(kQ3GroupMaximumNesting);

// Asks the view's idle method (Q3View_SetIdleMethod); true when there is none.
bool CallViewIdle(TQ3ViewObject view);

// Submits one object to a pass: drawable objects only (kQ3ErrorInvalidObjectType otherwise), a
// registered class through its submit method, the others through OpaqueTQ3Object::Submit.
TQ3Status SubmitToPass(Pass& pass, TQ3Object object);

// ---------------------------------------------------------------------------
// Builds the primitives of one geometry under the pass's state and its attribute set (null:
// none); Finish hands them to the pass.
class PrimitiveBuilder {
 public:
  PrimitiveBuilder(Pass& pass, TQ3Object geometryAttributeSet);
  // The lists' memory is kept for the next builder: large geometry is built again every pass.
  ~PrimitiveBuilder();
  PrimitiveBuilder(const PrimitiveBuilder&) = delete;
  PrimitiveBuilder& operator=(const PrimitiveBuilder&) = delete;
  Primitives& Out() { return out_; }
  const Surface& Base() const { return out_.base; }
  // Interpolation none: every triangle shows one colour, lit by its face normal.
  bool Flat() const { return flat_; }
  // The vertex's surface: base under its sets; true when it differs from the base.
  Surface Resolve(const Surface& face, const PassVertex& v) const;

  // A plane face: contour 0 is its outline, any others are holes; contourSizes say how many of
  // `vertices` each contour takes. With outline its contours' edges are surface edges.
  void Face(const PassVertex* vertices, const TQ3Uns32* contourSizes, TQ3Uns32 numContours,
            const ElementSet* faceSet, bool outline = true);
  // A surface edge (the edge's set over the vertices').
  void Edge(const PassVertex& a, const PassVertex& b, const ElementSet* edgeSet);
  // A surface edge of the surface given.
  void Edge(const TQ3Point3D& a, const TQ3Point3D& b, const Surface& surface);
  // A line segment (the segment's set over the vertices').
  void Line(const PassVertex& a, const PassVertex& b, const ElementSet* segmentSet);
  void Dot(const PassVertex& v);
  // From here on the surface shader is this one: what was built before goes to the pass first.
  void SwitchShader(TQ3Object shader);
  // A vertex with its resolved surface; answers its index.
  TQ3Uns32 Vertex(const TQ3Point3D& point, const TQ3Vector3D& normal, const Surface& surface,
                  const TQ3Param2D* uv) {
    // The base itself, while no column has begun: only a point and a normal (most vertices of
    // large scenes, built again at every pass).
    if (&surface == &out_.base && !uv && out_.uvs.empty() && out_.diffuse.empty() && out_.specular.empty() &&
        out_.transparency.empty() && out_.emissive.empty() && out_.ambient.empty() && out_.specularControl.empty()) {
      out_.points.push_back(point);
      out_.normals.push_back(normal);
      return TQ3Uns32(out_.points.size() - 1);
    }
    return ResolvedVertex(point, normal, surface, uv);
  }
  void Finish();

 private:
  TQ3Uns32 ResolvedVertex(const TQ3Point3D& point, const TQ3Vector3D& normal, const Surface& surface,
                          const TQ3Param2D* uv);

  Pass& pass_;
  Primitives out_;
  bool flat_;
  std::vector<TQ3Uns32> scratch_;
};

// The UV of a vertex's sets (surface UV, else shading UV; the corner's before the vertex's).
bool VertexUV(const PassVertex& v, TQ3Param2D& uv);
// The normal of a vertex's sets (the corner's before the vertex's).
bool VertexNormal(const PassVertex& v, TQ3Vector3D& normal);

// ---------------------------------------------------------------------------
// The geometry kinds with plain data (GeometryPass.cpp): each measures its points in a bounding-box
// pass and builds its primitives in a pass that draws. Sets may be null, vectors of sets empty.
void SubmitPoint(Pass& pass, TQ3Object attributeSet, const TQ3Point3D& point);
// A polyline (a line is one of two vertices), with a set for each segment or none.
void SubmitPolyLine(Pass& pass, TQ3Object attributeSet, const std::vector<Vertex>& vertices,
                    const std::vector<Ref>& segmentSets);
// A plane polygon: its outline, then any holes (triangles, polygons, general polygons).
void SubmitPolygon(Pass& pass, TQ3Object attributeSet, const std::vector<const std::vector<Vertex>*>& contours);
void SubmitBox(Pass& pass, TQ3Object attributeSet, const TQ3BoxData& box, const std::vector<Ref>& faceSets);
void SubmitEllipse(Pass& pass, TQ3Object attributeSet, const TQ3EllipseData& ellipse);
// A bitmap marker (its set bits in the diffuse colour) or a pixmap marker.
void SubmitBitmapMarker(Pass& pass, TQ3Object attributeSet, const TQ3MarkerData& marker);
void SubmitPixmapMarker(Pass& pass, TQ3Object attributeSet, const TQ3PixmapMarkerData& marker);

// Whether every coordinate of the point is a number (not infinite, not NaN).
inline bool FinitePoint(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Newell's sums of a polygon: its normal, as long as twice its area.
struct NormalSums {
  double x = 0, y = 0, z = 0;
  // One side's terms.
  void Add(const TQ3Point3D& a, const TQ3Point3D& b) {
    x += (double(a.y) - b.y) * (double(a.z) + b.z);
    y += (double(a.z) - b.z) * (double(a.x) + b.x);
    z += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  // The unit normal (zero for sums without a length).
  TQ3Vector3D Unit() const;
};
inline NormalSums TriangleSums(const TQ3Point3D& a, const TQ3Point3D& b, const TQ3Point3D& c) {
  NormalSums s;
  s.Add(a, b);
  s.Add(b, c);
  s.Add(c, a);
  return s;
}

// Whether a triangle through point, of the normal given (of any length, counter-clockwise about
// it), faces away from the viewer (as CullsBackFaces gives it) by more than kBackFaceMargin, the
// cosine of its angle to the line of sight: OpenGL's rounding cannot turn such a triangle toward
// the viewer, so leaving it out changes no pixel. One nearly edge-on, or of no normal, is left to
// OpenGL.
constexpr double kBackFaceMargin = 1.0 / 64;
inline bool FacesAway(const NormalSums& normal, const TQ3Point3D& point, const TQ3RationalPoint4D& viewer) {
  const double x = double(viewer.x) - viewer.w * double(point.x), y = double(viewer.y) - viewer.w * double(point.y),
               z = double(viewer.z) - viewer.w * double(point.z);
  const double along = normal.x * x + normal.y * y + normal.z * z;
  const double length2 = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
  return along < 0 && along * along > kBackFaceMargin * kBackFaceMargin * length2 * (x * x + y * y + z * z);
}

// ---------------------------------------------------------------------------
// Plane polygons. The normal of the points by Newell's method (zero for a degenerate polygon).
TQ3Vector3D PolygonNormal(const PassVertex* vertices, TQ3Uns32 count);
// The same of a triangle, bit for bit: TriangleSums(a, b, c).Unit().
TQ3Vector3D TriangleNormal(const TQ3Point3D& a, const TQ3Point3D& b, const TQ3Point3D& c);
// Triangles of a plane polygon with holes (contour 0 the outline), as indices into vertices,
// counter-clockwise about the normal. Degenerate parts give no triangles; outlines of more than
// kMaxEarClipVertices vertices are fanned from their first vertex, holes left out.
constexpr TQ3Uns32 kMaxEarClipVertices = 1024;
void Triangulate(const PassVertex* vertices, const TQ3Uns32* contourSizes, TQ3Uns32 numContours,
                 const TQ3Vector3D& normal, std::vector<TQ3Uns32>& out);

}  // namespace q3d
