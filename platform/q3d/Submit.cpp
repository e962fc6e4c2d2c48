// Submitting to passes: the state a pass keeps, the primitives geometry builds, and the calls that
// submit without an object.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Refusal.h"
#include "Ticks.h"
#include "internal/Pass.h"
#include "internal/View.h"

namespace q3d {
namespace {

size_t gPassObjectLimit = kMaxPassObjects;
TQ3Uns32 gPassIdleTicks = kPassIdleTicks;

bool Equal(const TQ3ColorRGB& a, const TQ3ColorRGB& b) { return Surface::SameColor(a, b); }
bool Equal(float a, float b) { return a == b; }

// Adds one vertex's value to a column that is empty while every value is the base's.
template <class T>
void Column(std::vector<T>& column, const T& value, const T& base, size_t index) {
  // While the column is empty, base values add nothing. The first other value, at index 3 say,
  // first fills places 0 to 2 with the base; from then on every vertex adds its value, even one
  // equal to the base, so that places and vertex indices agree.
  if (column.empty()) {
    if (Equal(value, base)) return;
    column.assign(index, base);
  }
  column.push_back(value);
}

// Whether the values are the same bit for bit: compared at once, where comparing them one by one
// took most of a vertex's time. A value that is not a number is not equal to itself, yet draws the
// same from the base as from a column.
bool SameBits(const Surface& a, const Surface& b) {
  // Seven 64-bit words are 56 bytes, all that lies before shader. A value added to Surface or
  // moved behind shader would escape the comparison, so the count here, the arrays and the loop
  // have to change together.
  static_assert(offsetof(Surface, shader) == 7 * sizeof(std::uint64_t), "the values lie together, without padding");
  std::uint64_t x[7], y[7];
  std::memcpy(x, &a, sizeof x);
  std::memcpy(y, &b, sizeof y);
  // Differences are gathered without leaving the loop early. A difference in bits is not final:
  // 0.0 and -0.0 differ here, and OnlyBase then asks SameValues.
  std::uint64_t differ = 0;
  for (int i = 0; i < 7; ++i) differ |= x[i] ^ y[i];
  return differ == 0;
}

// Whether the vertex's values are the base's while no column has begun: then every column stays
// empty, and the vertex adds only its point and normal (most vertices of most scenes).
bool OnlyBase(const Primitives& p, const Surface& s, const Surface& b) {
  // The columns have to be looked at too. Once one has begun, a vertex with the base's values must
  // still add its entry there, or later entries would belong to the wrong vertices.
  return p.diffuse.empty() && p.specular.empty() && p.transparency.empty() && p.emissive.empty() &&
         p.ambient.empty() && p.specularControl.empty() && (SameBits(s, b) || s.SameValues(b));
}

template <class T>
bool Value(const ElementSet* set, TQ3AttributeType type, T& out) {
  // Whenever the result is false, out is untouched. Callers can put a fallback in it beforehand,
  // as Face does with the polygon's normal.
  if (!set) return false;
  const ElementSet::Slot* slot = set->Find(type);
  if (!slot) return false;
  // Copies as many bytes as T has, so T must be the type that the attribute's data is stored as.
  std::memcpy(&out, slot->data(), sizeof out);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Attributes.
void Surface::Apply(const ElementSet* set) {
  // Lays the set's values over the surface; what the set does not hold stays. Applying several
  // sets in turn thus lets the last one win. Normals, texture coordinates and other types are
  // passed over.
  if (!set) return;
  for (const ElementSet::Slot& slot : set->Slots()) {
    const void* d = slot.data();
    switch (slot.type) {
      case kQ3AttributeTypeAmbientCoefficient:
        std::memcpy(&ambient, d, sizeof ambient);
        break;
      case kQ3AttributeTypeDiffuseColor:
        std::memcpy(&diffuse, d, sizeof diffuse);
        break;
      case kQ3AttributeTypeSpecularColor:
        std::memcpy(&specular, d, sizeof specular);
        break;
      case kQ3AttributeTypeSpecularControl:
        std::memcpy(&specularControl, d, sizeof specularControl);
        break;
      case kQ3AttributeTypeTransparencyColor:
        std::memcpy(&transparency, d, sizeof transparency);
        break;
      case kQ3AttributeTypeEmissiveColor:
        std::memcpy(&emissive, d, sizeof emissive);
        break;
      case kQ3AttributeTypeSurfaceShader:
        // The attribute's data is the object pointer itself, and copying it takes no reference to
        // the shader.
        std::memcpy(&shader, d, sizeof shader);
        break;
      default:
        break;
    }
  }
}

// The set returned belongs to the object and lasts no longer than it does. Null or an object of
// another type gives null, which Surface::Apply takes as nothing to apply.
const ElementSet* AttributesOf(TQ3Object attributeSet) {
  if (!attributeSet || !attributeSet->IsType(kQ3SetTypeAttribute)) return nullptr;
  return &static_cast<const SetObject*>(attributeSet)->set;
}

void AddDefaultAttributes(ElementSet& set) {
  // The defaults come from a default-made Surface, so the set and a surface without attributes
  // cannot come to differ.
  const Surface s;
  const TQ3Switch off = kQ3Off;
  set.Add(kQ3AttributeTypeAmbientCoefficient, &s.ambient);
  set.Add(kQ3AttributeTypeDiffuseColor, &s.diffuse);
  set.Add(kQ3AttributeTypeSpecularColor, &s.specular);
  set.Add(kQ3AttributeTypeSpecularControl, &s.specularControl);
  set.Add(kQ3AttributeTypeTransparencyColor, &s.transparency);
  set.Add(kQ3AttributeTypeHighlightState, &off);
}

// The corner's set goes before the vertex's, and within one set the surface UV before the shading
// UV. A shading UV at the corner therefore beats a surface UV at the vertex. uv is left alone when
// none is found.
bool VertexUV(const PassVertex& v, TQ3Param2D& uv) {
  for (const ElementSet* set : {v.corner, v.set})
    if (Value(set, kQ3AttributeTypeSurfaceUV, uv) || Value(set, kQ3AttributeTypeShadingUV, uv)) return true;
  return false;
}

bool VertexNormal(const PassVertex& v, TQ3Vector3D& normal) {
  return Value(v.corner, kQ3AttributeTypeNormal, normal) || Value(v.set, kQ3AttributeTypeNormal, normal);
}

// ---------------------------------------------------------------------------
// Passes.
Pass::Pass(TQ3ViewObject view, const ElementSet* defaults) : view_(view) {
  PassState s;
  Q3Matrix4x4_SetIdentity(&s.localToWorld);
  std::shared_ptr<ElementSet> attributes;
  if (defaults) {
    // A copy, so that later changes to the caller's set do not reach a pass under way.
    attributes = defaults->Duplicate();
  } else {
    attributes = std::make_shared<ElementSet>();
    AddDefaultAttributes(*attributes);
  }
  s.surface.Apply(attributes.get());
  s.attributes = std::move(attributes);
  stack_.push_back(std::move(s));
}

Pass::~Pass() = default;

bool Pass::Pop() {
  // The state put in by the constructor is not popped, because State() needs one to return. False
  // tells of a pop without its push.
  if (stack_.size() < 2) return false;
  stack_.pop_back();
  return true;
}

void Pass::Transform(const TQ3Matrix4x4& matrix) {
  TQ3Matrix4x4& m = State().localToWorld;
  // The new matrix goes on the left, and with row vectors it acts on a point before the earlier
  // ones do. After a move by 5 and then a scaling by 2, x = 1 becomes 2 and then 7. The result is
  // written over the second operand.
  Q3Matrix4x4_Multiply(&matrix, &m, &m);
}

// Makes a new set from the submitted values and, for what they lack, the current ones. The current
// set is not changed in place: copies of a state share it by pointer, so a change would show in
// the states below on the stack.
void Pass::SubmitAttributes(const ElementSet& set) {
  std::shared_ptr<ElementSet> merged = set.Duplicate();
  merged->InheritFrom(*State().attributes);
  State().surface = Surface();
  // Comes before the move on the next line, which leaves merged null.
  State().surface.Apply(merged.get());
  State().attributes = std::move(merged);
}

void Pass::SubmitSurfaceShader(TQ3Object shader) {
  ElementSet set;
  // Add gets the address of the pointer, since the value of this attribute is the pointer and not
  // the object.
  set.Add(kQ3AttributeTypeSurfaceShader, &shader);
  SubmitAttributes(set);
}

// A limit of 0 puts the usual one back.
void SetPassObjectLimitForTest(size_t limit) { gPassObjectLimit = limit ? limit : kMaxPassObjects; }
// With 0 ticks the wait is off, and Idle calls the view's idle method after every object.
void SetPassIdleTicksForTest(TQ3Uns32 ticks) { gPassIdleTicks = ticks; }

bool Pass::CullsBackFaces(TQ3RationalPoint4D&) const { return false; }
void Pass::Bound(const TQ3Point3D*, size_t, size_t) {}
void Pass::Draw(Primitives&) {}
// The state's surface with the geometry's own attributes over it. It works on a copy, so the next
// geometry starts from the state again.
Surface Pass::SurfaceFor(TQ3Object geometryAttributeSet) const {
  Surface s = State().surface;
  s.Apply(AttributesOf(geometryAttributeSet));
  return s;
}
bool Pass::DrawMesh(const Surface&, std::span<const TQ3Point3D>, std::span<const TQ3Vector3D>,
                    std::span<const TQ3Uns32>) {
  return false;
}
void Pass::DrawMarker(const MarkerImage&) {}
Primitives* Pass::BeginPlainTriangles(const Surface&, size_t) { return nullptr; }

// Called after every submitted object. False means that the pass must not go on: the user stopped
// it or too many objects were submitted.
bool Pass::Idle() {
  if (cancelled_) return false;
  // Counts submissions, not distinct objects: a group shared twice at each of 22 levels already
  // reaches 4,194,304 at the lowest one.
  if (++objects_ > gPassObjectLimit) {
    Overran();
    vlcore::NoteRefusal("its groups, counted each time they are shared, hold more than 4,194,304 objects to draw");
    PostError(kQ3ErrorOutOfRange);
    return false;
  }
  // The idle method shows the picture so far and looks for the user's stop: once the pass has
  // begun and then a few times a second is enough for both, and a method that copies a whole
  // picture would cost more than the drawing if it ran after every object.
  const TQ3Uns32 now = PortTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32. The first object does not wait, as lastIdle_ has no time in it yet.
  if (objects_ > 1 && gPassIdleTicks && now - lastIdle_ < gPassIdleTicks) return true;
  lastIdle_ = now;
  Settle();
  // The stop is remembered, so SubmitToPass refuses whatever is still submitted to this pass.
  if (!CallViewIdle(view_)) cancelled_ = true;
  return !cancelled_;
}

TQ3Status SubmitToPass(Pass& pass, TQ3Object object) {
  if (pass.Cancelled()) return kQ3Failure;
  if (!Drawable(object)) {
    PostError(kQ3ErrorInvalidObjectType);
    return kQ3Failure;
  }
  TQ3XObjectSubmitMethod submit = nullptr;
  // Looks for a submit method from the object's own class upwards, and the nearest wins. The
  // search ends at the first class that is not custom; with none found the object's built-in
  // Submit runs.
  for (const ClassInfo* c = object->cls; c && c->custom && !submit; c = c->parent)
    submit = c->MethodAs<TQ3XObjectSubmitMethod>(kQ3XMethodTypeObjectSubmitRender);
  TQ3Status status = kQ3Success;
  if (submit)
    status = submit(pass.View(), object->cls->type, object, object->PrivateData());
  else
    object->Submit(pass);
  // Runs even after a submit method failed, so that the object is counted and a stop is noticed. A
  // stopped pass fails whatever the method returned.
  if (!pass.Idle()) return kQ3Failure;
  return status;
}

// ---------------------------------------------------------------------------
// Building primitives.
void Primitives::Clear() {
  // Clearing keeps the memory of the lists for the next geometry. base is left as it was, so
  // whoever clears has to set it when the surface changes.
  points.clear();
  normals.clear();
  uvs.clear();
  diffuse.clear();
  specular.clear();
  transparency.clear();
  emissive.clear();
  ambient.clear();
  specularControl.clear();
  triangles.clear();
  edges.clear();
  lines.clear();
  dots.clear();
}

namespace {
// The lists of the last builder, for the next one (the library runs on one thread).
Primitives gSpare;
}  // namespace

// Takes the spare lists over, which leaves gSpare without them. A builder made while this one
// lives simply starts with lists of its own.
PrimitiveBuilder::PrimitiveBuilder(Pass& pass, TQ3Object geometryAttributeSet)
    : pass_(pass), out_(std::move(gSpare)), flat_(pass.State().styles.interpolation == kQ3InterpolationStyleNone) {
  out_.Clear();
  out_.base = pass.SurfaceFor(geometryAttributeSet);
}

// Lists of very large geometry are let go: their memory is not kept for what comes after.
PrimitiveBuilder::~PrimitiveBuilder() {
  // The bounds are 2,097,152 points and 6,291,456 triangle indices, that is as many triangles as
  // points. Capacity is compared, not size, because Finish has emptied the lists by now while
  // their memory remains.
  if (out_.points.capacity() <= (size_t(1) << 21) && out_.triangles.capacity() <= (size_t(3) << 21))
    gSpare = std::move(out_);
}

// Goes from the general to the particular: the face's surface, then the vertex's set, then the
// corner's. A colour at the corner hides one at the vertex, which hides the face's.
Surface PrimitiveBuilder::Resolve(const Surface& face, const PassVertex& v) const {
  Surface s = face;
  s.Apply(v.set);
  s.Apply(v.corner);
  return s;
}

// Adds a vertex and returns its index. Points and normals grow with every vertex; each other
// column is either empty or as long as the points, and this method has to keep it so.
TQ3Uns32 PrimitiveBuilder::ResolvedVertex(const TQ3Point3D& point, const TQ3Vector3D& normal, const Surface& s,
                                          const TQ3Param2D* uv) {
  const size_t i = out_.points.size();
  const Surface& b = out_.base;
  out_.points.push_back(point);
  out_.normals.push_back(normal);
  if (!OnlyBase(out_, s, b)) {
    Column(out_.diffuse, s.diffuse, b.diffuse, i);
    Column(out_.specular, s.specular, b.specular, i);
    Column(out_.transparency, s.transparency, b.transparency, i);
    Column(out_.emissive, s.emissive, b.emissive, i);
    Column(out_.ambient, s.ambient, b.ambient, i);
    Column(out_.specularControl, s.specularControl, b.specularControl, i);
  }
  if (uv) {
    // The first vertex with a UV gives all earlier ones 0, 0; after that, vertices without one get
    // 0, 0 as well. Index i then finds its own UV.
    if (out_.uvs.empty()) out_.uvs.assign(i, TQ3Param2D{0, 0});
    out_.uvs.push_back(*uv);
  } else if (!out_.uvs.empty()) {
    out_.uvs.push_back(TQ3Param2D{0, 0});
  }
  return TQ3Uns32(i);
}

// The primitives drawn together share the base's shader, so a new shader first sends off what has
// gathered. The lists start again at 0, and vertex indices taken before the call are no longer
// valid.
void PrimitiveBuilder::SwitchShader(TQ3Object shader) {
  if (shader == out_.base.shader) return;
  // A copy is kept because Draw gets the primitives by a reference it may write through.
  Surface base = out_.base;
  base.shader = shader;
  if (!out_.Empty()) pass_.Draw(out_);
  out_.Clear();
  out_.base = base;
}

// Adds a polygon with its holes. The vertices lie contour after contour in one array, numContours
// sizes telling where each ends, and a face without vertices adds nothing.
void PrimitiveBuilder::Face(const PassVertex* vertices, const TQ3Uns32* contourSizes, TQ3Uns32 numContours,
                            const ElementSet* faceSet, bool outline) {
  TQ3Uns32 total = 0;
  bool finite = true;
  for (TQ3Uns32 c = 0; c < numContours; ++c) total += contourSizes[c];
  if (total == 0) return;
  for (TQ3Uns32 i = 0; i < total; ++i) finite = finite && FinitePoint(vertices[i].point);
  Surface face = out_.base;
  face.Apply(faceSet);
  // Has to come before first is taken below, since it may empty the lists.
  SwitchShader(face.shader);
  // Only the first contour settles the normal. With a point that is not finite it stays zero,
  // which keeps the face from being filled further down.
  const TQ3Vector3D normal = finite ? PolygonNormal(vertices, contourSizes[0]) : TQ3Vector3D{0, 0, 0};
  const TQ3Uns32 first = TQ3Uns32(out_.points.size());
  for (TQ3Uns32 i = 0; i < total; ++i) {
    const PassVertex& v = vertices[i];
    TQ3Vector3D n = normal;
    // Flat shading keeps the polygon's normal for every vertex. Otherwise the vertex's or corner's
    // own normal replaces it, if there is one.
    if (!flat_) VertexNormal(v, n);
    TQ3Param2D uv;
    bool hasUV = VertexUV(v, uv);
    Vertex(v.point, n, Resolve(face, v), hasUV ? &uv : nullptr);
  }
  // A polygon without area has a zero normal and gets no triangles. Its vertices are in the lists
  // already, and its outline can still be drawn from them.
  if (finite && (normal.x != 0 || normal.y != 0 || normal.z != 0)) {
    scratch_.clear();
    Triangulate(vertices, contourSizes, numContours, normal, scratch_);
    // Triangulate counts from the face's first vertex, so first is added: with 10 vertices already
    // there, its index 2 becomes 12.
    for (TQ3Uns32 k : scratch_) out_.triangles.push_back(first + k);
  }
  if (!outline || !pass_.WantsEdges()) return;
  TQ3Uns32 start = first;
  for (TQ3Uns32 c = 0; c < numContours; ++c) {
    TQ3Uns32 n = contourSizes[c];
    for (TQ3Uns32 k = 0; n >= 2 && k < n; ++k) {
      // The remainder closes the contour: with start 10 and n 4, the last edge runs from 13 back
      // to 10. A contour of one point has no edge and is skipped by the loop's condition.
      TQ3Uns32 a = start + k, b = start + (k + 1) % n;
      // Drops just the edges that touch a point that is not finite, while the rest of the outline
      // stays.
      if (!FinitePoint(out_.points[a]) || !FinitePoint(out_.points[b])) continue;
      out_.edges.push_back(a);
      out_.edges.push_back(b);
    }
    start += n;
  }
}

namespace {

// Two vertices of a segment, in the segment's set over the vertices'.
void Segment(PrimitiveBuilder& b, const PassVertex& a, const PassVertex& c, const ElementSet* set,
             std::vector<TQ3Uns32>& list) {
  // Both ends are tested before either is added, since the list is read in pairs and a lone index
  // would shift all that follow.
  if (!FinitePoint(a.point) || !FinitePoint(c.point)) return;
  for (const PassVertex* v : {&a, &c}) {
    Surface s = b.Resolve(b.Base(), *v);
    // Applied last, so the segment's values win over those of its two vertices, unlike a face's
    // values, which give way to its vertices'.
    s.Apply(set);
    list.push_back(b.Vertex(v->point, TQ3Vector3D{0, 0, 1}, s, nullptr));
  }
}

}  // namespace

void PrimitiveBuilder::Edge(const PassVertex& a, const PassVertex& b, const ElementSet* edgeSet) {
  Segment(*this, a, b, edgeSet, out_.edges);
}

// Makes two vertices of its own in the given surface. Ends shared with other edges are not looked
// for, so each edge may have a different colour.
void PrimitiveBuilder::Edge(const TQ3Point3D& a, const TQ3Point3D& b, const Surface& surface) {
  if (!FinitePoint(a) || !FinitePoint(b)) return;
  out_.edges.push_back(Vertex(a, TQ3Vector3D{0, 0, 1}, surface, nullptr));
  out_.edges.push_back(Vertex(b, TQ3Vector3D{0, 0, 1}, surface, nullptr));
}

void PrimitiveBuilder::Line(const PassVertex& a, const PassVertex& b, const ElementSet* segmentSet) {
  Segment(*this, a, b, segmentSet, out_.lines);
}

void PrimitiveBuilder::Dot(const PassVertex& v) {
  if (!FinitePoint(v.point)) return;
  out_.dots.push_back(Vertex(v.point, TQ3Vector3D{0, 0, 1}, Resolve(out_.base, v), nullptr));
}

// Draws what has gathered since the last shader switch. The destructor does not draw, so a
// geometry has to call this after its last primitive.
void PrimitiveBuilder::Finish() {
  if (!out_.Empty()) pass_.Draw(out_);
  out_.Clear();
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// Submitting without an object.
namespace {

// The pass the view runs, or null: writing (*writing true), or not started (error posted).
Pass* PassOf(ViewObj* v, bool* writing) {
  *writing = false;
  // A running pass goes before a file. Without a pass, a null result means success for the caller
  // when *writing is true, and an error already posted when it is false.
  if (v->pass) return v->pass.get();
  if (v->file) {
    *writing = true;
    return nullptr;
  }
  PostError(kQ3ErrorViewNotStarted);
  return nullptr;
}

// Submits an object made for the call, released afterwards.
TQ3Status SubmitMade(TQ3Object made, TQ3ViewObject view) {
  if (!made) return kQ3Failure;
  // Takes over the reference that making the object gave, and releases it on return whether or not
  // the submit succeeds.
  Ref hold(made);
  return Q3Object_Submit(made, view);
}

TQ3Status SubmitChecked(TQ3Object object, TQ3ObjectType type, TQ3ViewObject view) {
  if (!Check(object, type)) return kQ3Failure;
  return Q3Object_Submit(object, view);
}

}  // namespace

TQ3Status Q3Push_Submit(TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  bool writing;
  Pass* pass = v ? PassOf(v, &writing) : nullptr;
  if (pass) pass->Push();
  // writing is set only by PassOf, so v is tested before it is read. When the view writes to a
  // file, nothing is done here and the call succeeds.
  return pass || (v && writing) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3Pop_Submit(TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  bool writing;
  Pass* pass = v ? PassOf(v, &writing) : nullptr;
  if (!pass) return v && writing ? kQ3Success : kQ3Failure;
  // Fails when only the pass's first state is left, which means more pops than pushes; that
  // becomes an invalid parameter error.
  if (pass->Pop()) return kQ3Success;
  PostError(kQ3ErrorInvalidParameter);
  return kQ3Failure;
}

// A pass takes the matrix straight into its state, without an object being made. A view that
// writes needs an object, so one is made for it and submitted.
TQ3Status Q3MatrixTransform_Submit(const TQ3Matrix4x4* matrix, TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  if (!v || !CheckPointer(matrix)) return kQ3Failure;
  bool writing;
  Pass* pass = PassOf(v, &writing);
  if (pass) {
    pass->Transform(*matrix);
    return kQ3Success;
  }
  return writing ? SubmitMade(Q3MatrixTransform_New(matrix), view) : kQ3Failure;
}

TQ3Status Q3BackfacingStyle_Submit(TQ3BackfacingStyle backfacingStyle, TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  if (!v) return kQ3Failure;
  // Checked before the view's state is looked at, so a value out of range gives this error even on
  // a view that has not started.
  if (backfacingStyle > kQ3BackfacingStyleFlip) {
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
  }
  bool writing;
  Pass* pass = PassOf(v, &writing);
  if (pass) {
    pass->State().styles.backfacing = backfacingStyle;
    return kQ3Success;
  }
  return writing ? SubmitMade(Q3BackfacingStyle_New(backfacingStyle), view) : kQ3Failure;
}

// Takes an object that exists already. Its type is checked first, so another kind of object does
// not get in through this call.
TQ3Status Q3AttributeSet_Submit(TQ3AttributeSet attributeSet, TQ3ViewObject view) {
  return SubmitChecked(attributeSet, kQ3SetTypeAttribute, view);
}

TQ3Status Q3Shader_Submit(TQ3ShaderObject shader, TQ3ViewObject view) {
  return SubmitChecked(shader, kQ3ShapeTypeShader, view);
}

TQ3Status Q3DisplayGroup_Submit(TQ3GroupObject group, TQ3ViewObject view) {
  return SubmitChecked(group, kQ3GroupTypeDisplay, view);
}

TQ3Status Q3Line_Submit(const TQ3LineData* lineData, TQ3ViewObject view) {
  // The view is checked before the data is copied into a new object, so no object is made for a
  // bad view. The box and mesh calls below keep the same order.
  if (!ViewOf(view)) return kQ3Failure;
  return SubmitMade(Q3Line_New(lineData), view);
}

TQ3Status Q3Box_Submit(const TQ3BoxData* boxData, TQ3ViewObject view) {
  if (!ViewOf(view)) return kQ3Failure;
  return SubmitMade(Q3Box_New(boxData), view);
}

TQ3Status Q3TriMesh_Submit(const TQ3TriMeshData* triMeshData, TQ3ViewObject view) {
  if (!ViewOf(view)) return kQ3Failure;
  return SubmitMade(Q3TriMesh_New(triMeshData), view);
}
