// Polyhedra and triangle meshes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/Pass.h"

namespace q3d {
namespace {

// Tells whether index can subscript a list of count items. With noneAllowed the null index passes
// too, which is how an edge says it has no triangle on one side. With a count of 0 every other
// index fails.
bool ValidIndex(TQ3Uns32 index, TQ3Uns32 count, bool noneAllowed) {
  return index < count || (noneAllowed && index == kQ3ArrayIndexNULL);
}

// ---------------------------------------------------------------------------
// Polyhedra.
struct PolyhedronGeom : Geometry {
  // v names the edge's two ends in vertices, t the triangles beside it. Both ends must be real
  // vertices, while either entry of t may be kQ3ArrayIndexNULL; ReadPolyhedron and SetPolyhedron
  // enforce this.
  struct Edge {
    TQ3Uns32 v[2], t[2];
    Ref set;
  };
  struct Triangle {
    TQ3Uns32 v[3];
    // Bit k marks the edge from corner k to corner (k + 1) % 3. Both ways of filling a triangle
    // mask the value with kQ3PolyhedronEdgeAll.
    TQ3PolyhedronEdge flag;
    Ref set;
  };
  using Geometry::Geometry;
  std::vector<Vertex> vertices;
  std::vector<Edge> edges;
  std::vector<Triangle> triangles;

  // Makes a deep copy: each attribute set goes through Duplicate instead of being shared, so
  // changing a set of the copy leaves this object's set alone. Elements without a set get an empty
  // Ref. Indices carry over unchanged because the lists keep their order.
  Ref Clone() const override {
    Ref copy(new PolyhedronGeom(cls));
    auto* g = static_cast<PolyhedronGeom*>(copy.get());
    g->CopyGeometry(*this);
    for (const Vertex& v : vertices) g->vertices.push_back({v.point, v.set ? Duplicate(v.set.get()) : Ref()});
    for (const Edge& e : edges)
      g->edges.push_back({{e.v[0], e.v[1]}, {e.t[0], e.t[1]}, e.set ? Duplicate(e.set.get()) : Ref()});
    for (const Triangle& t : triangles)
      g->triangles.push_back({{t.v[0], t.v[1], t.v[2]}, t.flag, t.set ? Duplicate(t.set.get()) : Ref()});
    return copy;
  }

  // ReadPolyhedron reads this same order, so the two must change together: vertex count, points,
  // then the triangle and edge counts side by side before either list. The attribute sets are not
  // written here but planned in PlanSubObjects.
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    w.U32(TQ3Uns32(vertices.size()));
    w.NewLine();
    for (const Vertex& v : vertices) {
      w.Point3D(v.point);
      w.NewLine();
    }
    w.U32(TQ3Uns32(triangles.size()));
    w.U32(TQ3Uns32(edges.size()));
    w.NewLine();
    for (const Triangle& t : triangles) {
      // Indices are written 4 wide whatever the vertex count, unlike a triangle mesh's, whose
      // width follows its counts.
      w.Indices(t.v, 3, 4);
      w.U32(t.flag);
      w.NewLine();
    }
    for (const Edge& e : edges) {
      w.Indices(e.v, 2, 4);
      w.Indices(e.t, 2, 4);
      w.NewLine();
    }
  }

  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    std::vector<TQ3Object> sets;
    // Elements without a set go in as null, so that a set's place in the list is its element's
    // index. ReadPart depends on that when it hands sets[i] to element i.
    for (const Vertex& v : vertices) sets.push_back(v.set.get());
    PlanSetList(plan, kVertexSetListPart, sets);
    sets.clear();
    for (const Triangle& t : triangles) sets.push_back(t.set.get());
    PlanSetList(plan, kFaceSetListPart, sets);
    sets.clear();
    for (const Edge& e : edges) sets.push_back(e.set.get());
    PlanSetList(plan, kEdgeSetListPart, sets);
    Geometry::PlanSubObjects(ctx, plan);
  }

  // Takes the three set lists that PlanSubObjects writes and returns false for a part of another
  // type. The lists are sized by the vectors, so the object's own data must have been read first,
  // as ReadPolyhedron does. An empty place in a list leaves the element's set as it was.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    TQ3ObjectType t = e.cls->type;
    if (t == kVertexSetListPart) {
      auto sets = ReadSetList(ctx, e, TQ3Uns32(vertices.size()));
      for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i]) vertices[i].set = std::move(sets[i]);
    } else if (t == kFaceSetListPart) {
      auto sets = ReadSetList(ctx, e, TQ3Uns32(triangles.size()));
      for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i]) triangles[i].set = std::move(sets[i]);
    } else if (t == kEdgeSetListPart) {
      auto sets = ReadSetList(ctx, e, TQ3Uns32(edges.size()));
      for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i]) edges[i].set = std::move(sets[i]);
    } else {
      return false;
    }
    return true;
  }

  // Each triangle a face of its own; the edges are the edge list, or else the triangle edges
  // their flags name.
  void Submit(Pass& pass) const override {
    if (pass.BoundsOnly()) {
      // The points sit inside Vertex records, so the stride is the whole record's size, which
      // steps over each vertex's set. The emptiness test keeps vertices[0] from being taken on an
      // empty list.
      if (!vertices.empty()) pass.Bound(&vertices[0].point, vertices.size(), sizeof(Vertex));
      return;
    }
    if (!pass.Draws()) return;
    PrimitiveBuilder b(pass, attributeSet.get());
    // Subscripts without a check: the indices were compared with the vertex count when the data
    // was read or set.
    auto at = [&](TQ3Uns32 i) { return PassVertex{vertices[i].point, AttributesOf(vertices[i].set.get())}; };
    const TQ3Uns32 three = 3;
    // The triangles' flags count only when there is no edge list; with one, the edges would
    // otherwise be drawn twice.
    const bool flagged = pass.WantsEdges() && edges.empty();
    for (const Triangle& t : triangles) {
      PassVertex v[3] = {at(t.v[0]), at(t.v[1]), at(t.v[2])};
      b.Face(v, &three, 1, AttributesOf(t.set.get()), false);
      // With a flag of 5, bits 0 and 2 are set: k = 0 draws corner 0 to 1, k = 1 draws nothing,
      // and k = 2 draws corner 2 back to 0, since (2 + 1) % 3 is 0.
      for (TQ3Uns32 k = 0; flagged && k < 3; ++k)
        if (t.flag & (1u << k)) b.Edge(v[k], v[(k + 1) % 3], nullptr);
    }
    if (pass.WantsEdges())
      for (const Edge& e : edges) b.Edge(at(e.v[0]), at(e.v[1]), AttributesOf(e.set.get()));
    b.Finish();
  }
};

// Fills a new instance in two steps: first the object's own data, in the order WriteData gives it,
// then the sub-objects, which reach ReadPart.
Ref ReadPolyhedron(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a polyhedron");
  auto* g = static_cast<PolyhedronGeom*>(object.get());
  ctx.WithData(entry, [&] {
    Reader& r = ctx.r();
    TQ3Uns32 nv = r.U32();
    // Each count is checked before the resize that takes memory for it, since it comes straight
    // from the file.
    r.CheckCount(nv, 12, 3);
    g->vertices.resize(nv);
    for (Vertex& v : g->vertices) v.point = r.Point3D();
    TQ3Uns32 nt = r.U32();
    TQ3Uns32 ne = r.U32();
    // Both counts come before the triangle list, so nt is known when the edges' triangle indices
    // are checked below.
    r.CheckCount(nt, 16, 4);
    r.CheckCount(ne, 16, 4);
    g->triangles.resize(nt);
    for (auto& t : g->triangles) {
      r.Indices(t.v, 3, 4);
      t.flag = r.U32() & kQ3PolyhedronEdgeAll;
      // Submit and the exported data use these indices as they are, so one past the vertices has
      // to be refused here.
      for (TQ3Uns32 k : t.v)
        if (k >= nv) FailRead(kQ3ErrorInvalidData, "a polyhedron triangle names a vertex it does not have");
    }
    g->edges.resize(ne);
    for (auto& e : g->edges) {
      r.Indices(e.v, 2, 4);
      r.Indices(e.t, 2, 4);
      if (e.v[0] >= nv || e.v[1] >= nv || !ValidIndex(e.t[0], nt, true) || !ValidIndex(e.t[1], nt, true))
        FailRead(kQ3ErrorInvalidData, "a polyhedron edge names a vertex or triangle it does not have");
    }
  });
  // Must follow the data: ReadPart sizes the set lists by the vertices, triangles and edges just
  // read.
  ctx.ReadSubObjects(g, entry);
  return object;
}

// ---------------------------------------------------------------------------
// Triangle meshes.
constexpr TQ3ObjectType kAttributeArrayPart = Q3FourCC("atar");

// One array of attribute values. The values of a class that owns what it holds (a surface shader,
// an object reference of an application's attribute: the class has a delete method) are the
// array's own: each is taken through the class's copy method and given back through its delete
// method, as an attribute set does with its elements.
// A class whose values hold something of their own (a reference, memory): copying a value takes
// it and deleting gives it back.
bool HoldsValues(const ClassInfo* cls) {
  // The delete method is what decides, not the copy method. A null class gives false, so a failed
  // lookup can be passed straight in, and a true result means elementSize is above zero and can be
  // divided by.
  return cls && cls->elementSize > 0 && cls->Method(kQ3XMethodTypeElementDelete);
}

// Copies count values of such a class through its copy method, from one buffer to another or in
// place; a value that cannot be copied is left empty (zero).
void CopyValues(ClassInfo* cls, TQ3XMethodType method, const TQ3Uns8* from, TQ3Uns8* to, TQ3Uns32 count) {
  // Each value is first moved to this scratch buffer, because from and to may be the same memory,
  // as they are in AttrArray::TakeValues, and the copy method then still has an intact source.
  std::vector<TQ3Uns8> value(cls->elementSize);
  for (TQ3Uns32 k = 0; k < count; ++k) {
    const size_t at = size_t(k) * cls->elementSize;
    std::memcpy(value.data(), from + at, value.size());
    // On failure the target is cleared. When copying in place it would otherwise still hold the
    // source's bytes, and a later ReleaseValues would give back a value that was never taken.
    if (!CopyElementData(cls, method, value.data(), to + at)) std::memset(to + at, 0, value.size());
  }
}

// Leaves the bytes as they are, so the caller must discard or overwrite the buffer afterwards; a
// second call on it would give the same values back twice.
void ReleaseValues(ClassInfo* cls, TQ3Uns8* values, TQ3Uns32 count) {
  for (TQ3Uns32 k = 0; k < count; ++k) DeleteElementData(cls, values + size_t(k) * cls->elementSize);
}

// Elements lie packed in data, elementSize bytes each, in the order of the triangles, edges or
// points they belong to. Declaring the moves removes the copy operations: a plain copy would have
// two arrays giving back the same values, so CloneArrays builds its copies step by step.
struct AttrArray {
  TQ3AttributeType type = 0;
  ClassInfo* cls = nullptr;
  TQ3Uns32 count = 0;
  std::vector<TQ3Uns8> data;
  // When filled it has one entry per element, and zero marks an element without a value, whose
  // bytes in data are then ignored.
  std::vector<char> use;  // empty: every element has its value

  AttrArray() = default;
  // The members start from their defaults, with no class and nothing held, so the DeleteValues
  // inside the assignment has nothing to do.
  AttrArray(AttrArray&& other) noexcept { *this = std::move(other); }
  AttrArray& operator=(AttrArray&& other) noexcept {
    if (this == &other) return *this;
    // The values held so far must go back while cls and count still describe them, so this comes
    // before the members are replaced.
    DeleteValues();
    type = other.type;
    cls = other.cls;
    // The source keeps its cls and so still answers Counted, but with a count of 0 and no data its
    // destructor gives back no values. Moving holding_ along transfers the use of the class,
    // leaving cls->instances unchanged.
    count = std::exchange(other.count, 0);
    data = std::move(other.data);
    use = std::move(other.use);
    holding_ = std::exchange(other.holding_, false);
    other.data.clear();
    return *this;
  }
  ~AttrArray() { DeleteValues(); }
  bool IsShader() const { return type == kQ3AttributeTypeSurfaceShader; }
  bool Counted() const { return HoldsValues(cls); }
  // Lends the pointer without taking a reference. The bytes are copied out, since a byte buffer is
  // not itself an array of object pointers.
  TQ3Object Object(TQ3Uns32 i) const {
    TQ3Object o;
    std::memcpy(&o, data.data() + size_t(i) * sizeof(TQ3Object), sizeof o);
    return o;
  }
  // Stores the pointer and hands its reference to the array. Whatever was there is overwritten
  // without being released, so the slot must be empty or hold bytes the array does not own yet, as
  // in CloneArrays.
  void SetObject(TQ3Uns32 i, TQ3Object o) {
    std::memcpy(data.data() + size_t(i) * sizeof(TQ3Object), &o, sizeof o);
  }
  // Takes each value of a counted class in place through the class's copy method (the bytes are
  // those of the values copied); a value that cannot be taken is left empty (zero). While it
  // holds them the class counts as in use, so that it is not unregistered under them.
  void TakeValues(TQ3XMethodType method) {
    CopyValues(cls, method, data.data(), data.data(), count);
    // The class is counted once per array however often this is called; DeleteValues takes that
    // one count off again.
    if (!holding_) ++cls->instances;
    holding_ = true;
  }

 private:
  void DeleteValues() {
    // The count may be set before the bytes are there: ReadPart sets it first, and if reading
    // stops before data is sized, a count of 100 with no data gives min(100, 0) = 0 values to
    // release. Counted has already ruled out an element size of zero.
    if (Counted()) ReleaseValues(cls, data.data(), TQ3Uns32(std::min<size_t>(count, data.size() / cls->elementSize)));
    // Only after the last value is given back may the class stop counting as in use, because its
    // delete method was needed until then.
    if (holding_) --cls->instances;
    holding_ = false;
  }
  bool holding_ = false;
};

// The attribute class of an array type that files can carry.
ClassInfo* ArrayClass(TQ3AttributeType type) {
  ClassInfo* cls = FindElementClass(type);
  if (!cls) PostError(kQ3ErrorUnknownElementType);
  return cls;
}

// Builds the whole list aside and moves it to out at the end. On failure out is untouched, and the
// local arrays give back the values they had already taken when they are destroyed. With a count
// of 0 the data pointers may be null.
bool ImportArrays(const TQ3TriMeshAttributeData* in, TQ3Uns32 n, TQ3Uns32 count, std::vector<AttrArray>& out) {
  if (n && !CheckPointer(in)) return false;
  std::vector<AttrArray> arrays;
  for (TQ3Uns32 i = 0; i < n; ++i) {
    ClassInfo* cls = ArrayClass(in[i].attributeType);
    if (!cls) return false;
    if (count && !CheckPointer(in[i].data)) return false;
    AttrArray a;
    a.type = in[i].attributeType;
    a.cls = cls;
    const auto* bytes = static_cast<const TQ3Uns8*>(in[i].data);
    // Shader arrays hold shaders only, each checked before any is taken.
    if (a.IsShader())
      for (TQ3Uns32 k = 0; k < count; ++k) {
        TQ3Object s;
        std::memcpy(&s, bytes + size_t(k) * sizeof(TQ3Object), sizeof s);
        // A null shader is accepted as an empty entry. Returning here is harmless to the caller's
        // objects: a has no count or data yet, so its destructor releases nothing.
        if (s && !Check(s, kQ3ShapeTypeShader)) return false;
      }
    a.count = count;
    // At this point the bytes are only the caller's values copied raw; TakeValues then replaces
    // them in place with values the array owns.
    if (count) a.data.assign(bytes, bytes + size_t(count) * cls->elementSize);
    if (a.Counted()) a.TakeValues(kQ3XMethodTypeElementCopyAdd);
    if (in[i].attributeUseArray) a.use.assign(in[i].attributeUseArray, in[i].attributeUseArray + count);
    arrays.push_back(std::move(a));
  }
  out = std::move(arrays);
  return true;
}

// Gives null for an empty list and also when memory runs out. A single block that cannot be had
// leaves its pointer null, which FreeArrays copes with.
TQ3TriMeshAttributeData* ExportArrays(const std::vector<AttrArray>& arrays) {
  if (arrays.empty()) return nullptr;
  auto* out = AllocArray<TQ3TriMeshAttributeData>(arrays.size());
  if (!out) return nullptr;
  for (size_t i = 0; i < arrays.size(); ++i) {
    const AttrArray& a = arrays[i];
    out[i].attributeType = a.type;
    out[i].data = AllocData(a.data.size());
    // For plain values this copy is all that is needed. For a class that holds values the bytes
    // are overwritten just below by copies made through the class.
    if (out[i].data && !a.data.empty()) std::memcpy(out[i].data, a.data.data(), a.data.size());
    // The caller's copy holds values of its own, which EmptyData gives back.
    if (a.Counted() && out[i].data)
      CopyValues(a.cls, kQ3XMethodTypeElementCopyGet, a.data.data(), static_cast<TQ3Uns8*>(out[i].data), a.count);
    out[i].attributeUseArray = nullptr;
    if (!a.use.empty()) {
      out[i].attributeUseArray = AllocArray<char>(a.use.size());
      if (out[i].attributeUseArray) std::memcpy(out[i].attributeUseArray, a.use.data(), a.use.size());
    }
  }
  return out;
}

// count must be the element count the arrays were exported with, since it decides how many values
// are given back; the structure does not record it per array.
void FreeArrays(TQ3TriMeshAttributeData* arrays, TQ3Uns32 n, TQ3Uns32 count) {
  if (!arrays) return;
  for (TQ3Uns32 i = 0; i < n; ++i) {
    // The class is looked up again by type because the exported form does not carry it. Values are
    // released before the memory they lie in is freed.
    ClassInfo* cls = arrays[i].data ? FindElementClass(arrays[i].attributeType) : nullptr;
    if (HoldsValues(cls)) ReleaseValues(cls, static_cast<TQ3Uns8*>(arrays[i].data), count);
    std::free(arrays[i].data);
    std::free(arrays[i].attributeUseArray);
  }
  std::free(arrays);
}

std::vector<AttrArray> CloneArrays(const std::vector<AttrArray>& from) {
  std::vector<AttrArray> out;
  for (const AttrArray& a : from) {
    AttrArray c;
    c.type = a.type;
    c.cls = a.cls;
    c.count = a.count;
    // For a class that holds values these bytes still belong to the source array; the branches
    // below put the copy's own values in their place.
    c.data = a.data;
    c.use = a.use;
    // Shaders are duplicated one by one and release() passes each new reference to the array. Null
    // entries stay null, so positions do not move.
    if (a.IsShader())
      for (TQ3Uns32 k = 0; k < a.count; ++k) c.SetObject(k, a.Object(k) ? Duplicate(a.Object(k)).release() : nullptr);
    else if (c.Counted())
      c.TakeValues(kQ3XMethodTypeElementCopyDuplicate);
    out.push_back(std::move(c));
  }
  return out;
}

// What element i of each array gives a surface, a normal and a UV (surface UV before shading UV).
struct Element {
  Surface surface;
  TQ3Vector3D normal{0, 0, 1};
  TQ3Param2D uv{0, 0};
  // hasSurfaceUV is kept apart from hasUV so that the surface UV wins whichever of the two arrays
  // comes first in the list.
  bool hasNormal = false, hasUV = false, hasSurfaceUV = false;
};

// Writes only what the arrays provide and leaves the rest of e as it came. Callers layer values
// this way: Submit fills in the object's surface, applies the triangle's arrays, then the vertex's
// on top. If two arrays have the same type, the later one wins.
void ApplyArrays(const std::vector<AttrArray>& arrays, TQ3Uns32 i, Element& e) {
  for (const AttrArray& a : arrays) {
    const size_t size = a.IsShader() ? sizeof(TQ3Object) : a.cls->elementSize;
    // An element is passed over when it lies beyond the count, is marked unused, or its bytes do
    // not fit in data. With 12-byte elements and 36 bytes, i = 2 needs 36 and is read, while i = 3
    // needs 48 and is skipped.
    if (i >= a.count || (!a.use.empty() && (i >= a.use.size() || !a.use[i])) || (size_t(i) + 1) * size > a.data.size())
      continue;
    const TQ3Uns8* d = a.data.data() + size_t(i) * size;
    Surface& s = e.surface;
    switch (a.type) {
      case kQ3AttributeTypeNormal:
        std::memcpy(&e.normal, d, sizeof e.normal);
        e.hasNormal = true;
        break;
      case kQ3AttributeTypeSurfaceUV:
        std::memcpy(&e.uv, d, sizeof e.uv);
        e.hasUV = e.hasSurfaceUV = true;
        break;
      case kQ3AttributeTypeShadingUV:
        // After a surface UV the shading UV is not copied. In the other order it is copied first
        // and the surface UV case then overwrites it.
        if (!e.hasSurfaceUV) std::memcpy(&e.uv, d, sizeof e.uv);
        e.hasUV = true;
        break;
      case kQ3AttributeTypeAmbientCoefficient:
        std::memcpy(&s.ambient, d, sizeof s.ambient);
        break;
      case kQ3AttributeTypeDiffuseColor:
        std::memcpy(&s.diffuse, d, sizeof s.diffuse);
        break;
      case kQ3AttributeTypeSpecularColor:
        std::memcpy(&s.specular, d, sizeof s.specular);
        break;
      case kQ3AttributeTypeSpecularControl:
        std::memcpy(&s.specularControl, d, sizeof s.specularControl);
        break;
      case kQ3AttributeTypeTransparencyColor:
        std::memcpy(&s.transparency, d, sizeof s.transparency);
        break;
      case kQ3AttributeTypeEmissiveColor:
        std::memcpy(&s.emissive, d, sizeof s.emissive);
        break;
      case kQ3AttributeTypeSurfaceShader:
        // The pointer is borrowed from the array, so the surface must not be used after the mesh's
        // arrays change.
        s.shader = a.Object(i);
        break;
      default:
        break;
    }
  }
}

// Whether the array gives each of count elements a value.
bool Full(const AttrArray& a, TQ3Uns32 count) {
  // With no use list the all_of runs over nothing and is true, matching the rule that an empty
  // list means every element has a value. The size test matters to CopyVertices and
  // DrawnAsTheyStand, which read the bytes as count whole records.
  return a.count >= count && a.data.size() >= size_t(count) * a.cls->elementSize &&
         std::all_of(a.use.begin(), a.use.end(), [](char u) { return u != 0; });
}

bool HasFullArray(const std::vector<AttrArray>& arrays, TQ3AttributeType type, TQ3Uns32 count) {
  return std::any_of(arrays.begin(), arrays.end(), [&](const AttrArray& a) { return a.type == type && Full(a, count); });
}

// A triangle mesh's triangles or edges, never changed once made, and shared by the meshes that
// have the same: a model's objects are mostly of a few shapes (a wall with a window has the same
// triangles and edges wherever it stands and however long it is), and each object held its own
// copy. A new table is looked for among the few made last; a mesh given new data takes another.
template <class T>
class SharedTable {
 public:
  SharedTable() = default;
  // The table of these records: one made lately when it holds the same, else these taken over.
  // Records with room to spare are copied instead, so that the table is no larger than it holds
  // and the caller's list keeps its room; so does a list whose table is shared.
  static SharedTable Of(std::vector<T>&& records) {
    // The comparison below is a memcmp, which would see padding bytes or values with two
    // representations as differences between equal records.
    static_assert(std::has_unique_object_representations_v<T>, "records compare as their bytes");
    SharedTable shared;
    if (records.empty()) return shared;
    // There is one such list per record type. The pointers are weak, so a table's records go when
    // the last mesh using them goes, and not when eight newer tables have come.
    static std::weak_ptr<const std::vector<T>> recent[8];
    static std::size_t next = 0;
    for (const auto& weak : recent) {
      // Locking keeps the table alive through the comparison and turns an expired slot into null.
      std::shared_ptr<const std::vector<T>> table = weak.lock();
      // The sizes must agree before the memcmp, which reads records.size() records from both
      // sides.
      if (table && table->size() == records.size() &&
          std::memcmp(table->data(), records.data(), records.size() * sizeof(T)) == 0) {
        shared.table_ = std::move(table);
        return shared;
      }
    }
    if (records.capacity() > records.size())
      shared.table_ = std::make_shared<const std::vector<T>>(records.begin(), records.end());
    else
      shared.table_ = std::make_shared<const std::vector<T>>(std::move(records));
    // The slots are reused in turn: tables 1 to 8 fill slots 0 to 7, and the ninth, with next at
    // 8, replaces the one in slot 0. A table that was found is not entered again.
    recent[next++ % std::size(recent)] = shared.table_;
    return shared;
  }
  static SharedTable Of(const T* records, std::size_t count) { return Of(std::vector<T>(records, records + count)); }

  std::size_t size() const { return table_ ? table_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T* data() const { return table_ ? table_->data() : nullptr; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  // Needs i below size(). An empty table has no vector behind it, so not even [0] may be asked
  // for.
  const T& operator[](std::size_t i) const { return (*table_)[i]; }

 private:
  // Null exactly when there are no records, since Of returns early for an empty list. The vector
  // is const because several meshes may point to it: changing one mesh's triangles means giving it
  // another table.
  std::shared_ptr<const std::vector<T>> table_;
};

// A list that holds nothing but a pointer while empty, as most meshes' attribute-array lists are.
template <class T>
class SparseList {
 public:
  SparseList() = default;
  SparseList(std::vector<T>&& items) { *this = std::move(items); }
  SparseList& operator=(std::vector<T>&& items) {
    // An empty vector drops the allocation, so a list that is assigned nothing is back to a bare
    // null pointer.
    list_ = items.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(items));
    return *this;
  }
  // Lets the list be passed wherever a vector is read, such as CloneArrays or ExportArrays. While
  // it is empty, all lists of this type lend one static empty vector. The reference lasts until
  // the list is assigned or cleared.
  operator const std::vector<T>&() const {
    static const std::vector<T> kNone;
    return list_ ? *list_ : kNone;
  }
  bool empty() const { return !list_ || list_->empty(); }
  std::size_t size() const { return list_ ? list_->size() : 0; }
  const T* begin() const { return list_ ? list_->data() : nullptr; }
  const T* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
  T* begin() { return list_ ? list_->data() : nullptr; }
  T* end() { return list_ ? list_->data() + list_->size() : nullptr; }
  void push_back(T&& item) {
    if (!list_) list_ = std::make_unique<std::vector<T>>();
    list_->push_back(std::move(item));
  }
  void clear() { list_.reset(); }

 private:
  std::unique_ptr<std::vector<T>> list_;
};

struct TriMeshGeom : Geometry {
  using Geometry::Geometry;
  SharedTable<TQ3TriMeshTriangleData> triangles;
  SharedTable<TQ3TriMeshEdgeData> edges;
  // Triangles and edges refer to points by index. These indices are checked on the way in and used
  // unchecked afterwards, so points may not shrink on its own.
  std::vector<TQ3Point3D> points;
  SparseList<AttrArray> triangleAttrs, edgeAttrs, vertexAttrs;
  TQ3BoundingBox bBox{{0, 0, 0}, {0, 0, 0}, kQ3True};
  // Arrays read from a file, placed by their position once all are read.
  struct Placed {
    // where is 0 for the triangles' arrays, 1 for the edges' and 2 for the points', the numbers
    // PlanSubObjects writes. index is the array's position in that list.
    TQ3Uns32 where, index;
    AttrArray array;
  };
  // Filled only between ReadPart and PlaceArrays, which empties it; Clone therefore does not copy
  // it.
  SparseList<Placed> placed;

  Ref Clone() const override {
    Ref copy(new TriMeshGeom(cls));
    auto* g = static_cast<TriMeshGeom*>(copy.get());
    g->CopyGeometry(*this);
    // The triangle and edge tables never change, so the copy shares them and costs two pointers.
    // Points are copied outright, and the attribute arrays are cloned so that each mesh owns its
    // values.
    g->triangles = triangles;
    g->edges = edges;
    g->points = points;
    g->triangleAttrs = CloneArrays(triangleAttrs);
    g->edgeAttrs = CloneArrays(edgeAttrs);
    g->vertexAttrs = CloneArrays(vertexAttrs);
    g->bBox = bBox;
    return copy;
  }

  // Points shared by their triangles where every point has its normal, the triangles bring no
  // values of their own and shading is not flat; without any values, a point shared by the
  // triangles that meet there with one normal; each triangle with vertices of its own otherwise.
  void Submit(Pass& pass) const override {
    if (pass.BoundsOnly()) {
      if (!points.empty()) pass.Bound(points.data(), points.size(), sizeof(TQ3Point3D));
      return;
    }
    if (!pass.Draws()) return;
    // Plain triangles go straight into the lists the pass keeps for drawing, where it has them.
    if (triangleAttrs.empty() && vertexAttrs.empty() &&
        pass.State().styles.interpolation != kQ3InterpolationStyleNone && !pass.WantsEdges()) {
      // A null result means the pass has no such lists to offer, and drawing goes on with the ways
      // below. When lists are given, EndPlainTriangles must follow the appending.
      if (Primitives* lists = pass.BeginPlainTriangles(pass.SurfaceFor(attributeSet.get()), 3 * triangles.size())) {
        AppendPlainTriangles(pass, *lists);
        pass.EndPlainTriangles();
        return;
      }
    }
    // False means nothing was drawn this way, so the builder takes over.
    if (DrawnAsTheyStand(pass)) return;
    PrimitiveBuilder b(pass, attributeSet.get());
    const TQ3Uns32 n = TQ3Uns32(points.size());
    // A vertex can serve several triangles only if its values depend on the point alone. Flat
    // shading, triangle arrays or a missing normal break that, and so does a shader array, since
    // shaders are switched between triangles and not between vertices.
    const bool shared = !b.Flat() && triangleAttrs.empty() && HasFullArray(vertexAttrs, kQ3AttributeTypeNormal, n) &&
                        std::none_of(vertexAttrs.begin(), vertexAttrs.end(), [](const AttrArray& a) { return a.IsShader(); });
    // Starts from the surface passed in, so a value of the vertex replaces that of the triangle or
    // object and anything it lacks is inherited.
    auto vertexOf = [&](TQ3Uns32 i, const Surface& over) {
      Element e;
      e.surface = over;
      ApplyArrays(vertexAttrs, i, e);
      return e;
    };
    if (shared) {
      // The columns are copied whole where every array allows it; otherwise each point is
      // assembled in turn. Either way vertex i is point i, which lets the mesh's own indices be
      // used unchanged below.
      if (!CopyVertices(b.Out()))
        for (TQ3Uns32 i = 0; i < n; ++i) {
          Element e = vertexOf(i, b.Base());
          b.Vertex(points[i], e.normal, e.surface, e.hasUV ? &e.uv : nullptr);
        }
      std::vector<TQ3Uns32>& out = b.Out().triangles;
      if (std::all_of(points.begin(), points.end(), FinitePoint)) {
        // A triangle record is just three 32-bit indices, as the assertion in WriteData states, so
        // the table can be read as one flat run of numbers.
        const auto* all = reinterpret_cast<const TQ3Uns32*>(triangles.data());
        out.assign(all, all + 3 * triangles.size());
      } else {
        for (const TQ3TriMeshTriangleData& t : triangles) {
          const TQ3Uns32* k = t.pointIndices;
          // Only the triangle is left out when a corner is not finite. The vertices stay, because
          // removing one would shift the numbers of all that follow.
          if (FinitePoint(points[k[0]]) && FinitePoint(points[k[1]]) && FinitePoint(points[k[2]]))
            out.insert(out.end(), k, k + 3);
        }
      }
    } else if (triangleAttrs.empty() && vertexAttrs.empty() && !b.Flat()) {
      // Reached when the mesh has no arrays but edges are wanted too, or the pass offered no lists
      // of its own.
      AppendPlainTriangles(pass, b.Out());
    } else {
      for (TQ3Uns32 t = 0; t < triangles.size(); ++t) {
        Element face;
        // Each triangle starts afresh from the object's surface, so nothing carries over from the
        // one before.
        face.surface = b.Base();
        ApplyArrays(triangleAttrs, t, face);
        // Comes before the triangle's vertices are added, so that they are collected under the
        // shader they are drawn with.
        b.SwitchShader(face.surface.shader);
        const TQ3Uns32* k = triangles[t].pointIndices;
        PassVertex v[3] = {{points[k[0]]}, {points[k[1]]}, {points[k[2]]}};
        TQ3Vector3D normal = face.hasNormal ? face.normal : PolygonNormal(v, 3);
        // Skipped before any vertex is added, so no unused vertices are left behind.
        if (!FinitePoint(v[0].point) || !FinitePoint(v[1].point) || !FinitePoint(v[2].point)) continue;
        TQ3Uns32 at[3];
        for (int c = 0; c < 3; ++c) {
          Element e = vertexOf(k[c], face.surface);
          // Flat shading takes the triangle's normal for all three corners; otherwise a corner's
          // own normal comes first and the triangle's is the fallback. The surface passed on is
          // already the triangle's with the vertex's values laid over it.
          at[c] = b.Vertex(points[k[c]], !b.Flat() && e.hasNormal ? e.normal : normal, e.surface, e.hasUV ? &e.uv : nullptr);
        }
        b.Out().triangles.insert(b.Out().triangles.end(), at, at + 3);
      }
    }
    // shared tells SubmitEdges whether vertex numbers equal point numbers, which holds only after
    // the first branch above.
    if (pass.WantsEdges()) SubmitEdges(b, shared);
    b.Finish();
  }

  // Points with a normal each and nothing else, all finite, smooth shading and no outlines: the
  // pass may draw the lists as they stand, which the builder would copy whole.
  bool DrawnAsTheyStand(Pass& pass) const {
    const TQ3Uns32 n = TQ3Uns32(points.size());
    // The one array must be the normals: a second array, say of colours, would be lost on this
    // path, as only points, normals and indices are passed on.
    if (!triangleAttrs.empty() || vertexAttrs.size() != 1 || pass.WantsEdges() ||
        pass.State().styles.interpolation == kQ3InterpolationStyleNone)
      return false;
    const AttrArray& normals = *vertexAttrs.begin();
    if (normals.type != kQ3AttributeTypeNormal || !Full(normals, n) ||
        !std::all_of(points.begin(), points.end(), FinitePoint))
      return false;
    // Full has confirmed that the bytes hold n whole normals, so they can be read as an array
    // without copying.
    const auto* normal = reinterpret_cast<const TQ3Vector3D*>(normals.data.data());
    const auto* indices = reinterpret_cast<const TQ3Uns32*>(triangles.data());
    // The answer is the pass's own; when it is false Submit still has everything to do.
    return pass.DrawMesh(pass.SurfaceFor(attributeSet.get()), points, {normal, n}, {indices, 3 * triangles.size()});
  }

  // Without attributes a corner is its point and its triangle's normal: the triangles of one face
  // share their corners' vertices, since the GL shades each vertex it is sent. Triangles OpenGL
  // would cull are left out here, and so are the vertices only they use: the GL shades every
  // vertex it is sent, culled or not (half of a closed shape's). A vertex is its point and normal
  // alone, appended to those lists only (a pass whose lists have other columns sets them right
  // when the triangles end): the lists are given room for as much as they can become and appended
  // to without the zeros a resize would first write.
  void AppendPlainTriangles(Pass& pass, Primitives& out) const {
    const TQ3Uns32 n = TQ3Uns32(points.size());
    // Where each point last went: the list keeps its room for the next mesh (most of a scene's
    // meshes are small, and each is built at every picture).
    thread_local std::vector<TQ3Uns32> last;
    // The value ~0u means that the point has no vertex in this call yet. It has to be reset for
    // every mesh, since the numbers left from the last one refer to other points.
    last.assign(n, ~0u);
    // Each corner adds at most one vertex and exactly one index when its triangle is kept, so
    // three per triangle bounds all three lists.
    const size_t most = 3 * triangles.size();
    Room(out.points, most);
    Room(out.normals, most);
    Room(out.triangles, most);
    // Testing all points once spares the test per triangle in the usual case; only a mesh with a
    // bad point pays for it below.
    const bool finite = std::all_of(points.begin(), points.end(), FinitePoint);
    TQ3RationalPoint4D viewer;
    const bool cull = pass.CullsBackFaces(viewer);
    for (const TQ3TriMeshTriangleData& triangle : triangles) {
      const TQ3Uns32* k = triangle.pointIndices;
      const TQ3Point3D& p0 = points[k[0]];
      const TQ3Point3D& p1 = points[k[1]];
      const TQ3Point3D& p2 = points[k[2]];
      if (!finite && (!FinitePoint(p0) || !FinitePoint(p1) || !FinitePoint(p2))) continue;
      // Those culled are left before their normal is made unit (a root and three divisions).
      const NormalSums sums = TriangleSums(p0, p1, p2);
      if (cull && FacesAway(sums, p0, viewer)) continue;
      const TQ3Vector3D normal = sums.Unit();
      for (int c = 0; c < 3; ++c) {
        TQ3Uns32& l = last[k[c]];
        // A vertex is reused if the point's latest one has the same normal, byte for byte. A
        // square of triangles 0 1 2 and 0 2 3 in one plane gives 4 vertices and 6 indices. At a
        // fold the normals differ and the point gets another vertex. Only the latest is
        // remembered, so normals alternating at a point produce repeats, which costs room but
        // draws the same.
        if (l == ~0u || std::memcmp(&out.normals[l], &normal, sizeof normal) != 0) {
          // The number counts from the start of out, which may already hold other objects'
          // vertices, so the indices need no offset afterwards.
          l = TQ3Uns32(out.points.size());
          out.points.push_back(points[k[c]]);
          out.normals.push_back(normal);
        }
        out.triangles.push_back(l);
      }
    }
  }

  // Room for extra more items, the list growing as appending would grow it: a builder's lists
  // pass on from one object to the next, and a pass's have their room already.
  template <class T>
  static void Room(std::vector<T>& list, size_t extra) {
    // With 100 items and room for 120, asking for 30 more reserves max(130, 240) = 240, and asking
    // for 200 reserves 300. Reserving just the need would reallocate for nearly every small mesh
    // appended to the same list.
    if (list.capacity() - list.size() < extra) list.reserve(std::max(list.size() + extra, 2 * list.capacity()));
  }

  // Every point's values as they stand in arrays that give every point one: copied whole into the
  // primitives' columns. False (nothing copied) when an array leaves points without a value.
  bool CopyVertices(Primitives& out) const {
    const size_t n = points.size();
    // All arrays are examined before anything is written, so a false result leaves out untouched
    // for the caller's slower loop.
    for (const AttrArray& a : vertexAttrs)
      if (a.IsShader() || !Full(a, TQ3Uns32(n))) return false;
    out.points.assign(points.begin(), points.end());
    // Once a surface UV has been copied a shading UV is passed over; a shading UV that came
    // earlier is simply overwritten. This is the same precedence ApplyArrays gives.
    bool surfaceUV = false;
    for (const AttrArray& a : vertexAttrs) {
      // Reads the array's bytes as the element type of the column they go to, so each case must
      // pair a type with a column of the same layout. Full has made sure that n elements are
      // there.
      auto column = [&](auto& to) {
        using T = typename std::remove_reference_t<decltype(to)>::value_type;
        const auto* from = reinterpret_cast<const T*>(a.data.data());
        to.assign(from, from + n);
      };
      switch (a.type) {
        case kQ3AttributeTypeNormal: column(out.normals); break;
        case kQ3AttributeTypeSurfaceUV: column(out.uvs); surfaceUV = true; break;
        case kQ3AttributeTypeShadingUV: if (!surfaceUV) column(out.uvs); break;
        case kQ3AttributeTypeDiffuseColor: column(out.diffuse); break;
        case kQ3AttributeTypeSpecularColor: column(out.specular); break;
        case kQ3AttributeTypeTransparencyColor: column(out.transparency); break;
        case kQ3AttributeTypeEmissiveColor: column(out.emissive); break;
        case kQ3AttributeTypeAmbientCoefficient: column(out.ambient); break;
        case kQ3AttributeTypeSpecularControl: column(out.specularControl); break;
        default: break;
      }
    }
    return true;
  }

  // The edge list, or else every triangle edge; shared points serve as they are unless the edges
  // bring values of their own.
  void SubmitEdges(PrimitiveBuilder& b, bool shared) const {
    std::vector<TQ3Uns32> ends;
    if (!edges.empty()) {
      for (const TQ3TriMeshEdgeData& e : edges) ends.insert(ends.end(), e.pointIndices, e.pointIndices + 2);
    } else {
      for (const TQ3TriMeshTriangleData& t : triangles)
        for (int c = 0; c < 3; ++c) {
          ends.push_back(t.pointIndices[c]);
          // The third side closes the triangle: c = 2 pairs corner 2 with corner 0. A side that
          // two triangles share is collected once for each.
          ends.push_back(t.pointIndices[(c + 1) % 3]);
        }
    }
    // Edge arrays are numbered by the edge list, so they mean nothing when the edges are derived
    // from triangles.
    const bool own = !edges.empty() && !edgeAttrs.empty();
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
      const TQ3Point3D& a = points[ends[i]];
      const TQ3Point3D& c = points[ends[i + 1]];
      if (!FinitePoint(a) || !FinitePoint(c)) continue;
      // Here vertex i is point i, so the point indices can be used directly and no vertices are
      // added. An edge with values of its own needs its own vertices and goes the longer way.
      if (shared && !own) {
        b.Out().edges.push_back(ends[i]);
        b.Out().edges.push_back(ends[i + 1]);
        continue;
      }
      Element e;
      e.surface = b.Base();
      // ends holds two entries per edge, so i = 6 is the first end of edge 3.
      if (own) ApplyArrays(edgeAttrs, TQ3Uns32(i / 2), e);
      b.Edge(a, c, e.surface);
    }
  }

  // An array can be written only if its class has the functions for it. Otherwise this posts a
  // warning each time it is asked, which is why WriteData counts without it.
  static bool Writable(const AttrArray& a) {
    if (a.cls->attributeIO) return true;
    PostWarning(kQ3WarningObjectNotWritten);
    return false;
  }

  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    // These counts must agree with the arrays PlanArrays goes on to write, so both test
    // attributeIO. The test is repeated here because Writable would post its warning a second
    // time.
    auto writable = [](const std::vector<AttrArray>& v) {
      return TQ3Uns32(std::count_if(v.begin(), v.end(), [](const AttrArray& a) { return a.cls->attributeIO; }));
    };
    w.U32(TQ3Uns32(triangles.size()));
    w.U32(writable(triangleAttrs));
    w.U32(TQ3Uns32(edges.size()));
    w.U32(writable(edgeAttrs));
    w.U32(TQ3Uns32(points.size()));
    w.U32(writable(vertexAttrs));
    w.NewLine();
    // The widths follow from the counts just written, and ReadTriMesh works them out again from
    // the counts it reads; no width is stored.
    unsigned pw = IndexWidth(TQ3Uns32(points.size()));
    unsigned tw = IndexWidth(TQ3Uns32(triangles.size()));
    static_assert(sizeof(TQ3TriMeshTriangleData) == 12);
    if (w.IsText()) {
      for (const auto& t : triangles) {
        w.Indices(t.pointIndices, 3, pw);
        w.NewLine();
      }
    } else if (!triangles.empty()) {
      // Binary output writes all triangles as one run of indices, which relies on the records
      // having nothing between them. The numbers are the same as in the text branch, which only
      // adds line breaks.
      w.Indices(triangles[0].pointIndices, triangles.size() * 3, pw);
    }
    for (const auto& e : edges) {
      w.Indices(e.pointIndices, 2, pw);
      w.Indices(e.triangleIndices, 2, tw);
      w.NewLine();
    }
    if (w.IsText()) {
      for (const auto& p : points) {
        w.Point3D(p);
        w.NewLine();
      }
    } else if (!points.empty()) {
      w.Floats(&points[0].x, points.size() * 3);
    }
    w.Point3D(bBox.min);
    w.Point3D(bBox.max);
    w.Boolean(bBox.isEmpty == kQ3True);
  }

  void PlanArrays(WritePlan& plan, const std::vector<AttrArray>& arrays, TQ3Uns32 where) const {
    // Counts only the arrays that are written: if the second of three is skipped, the others get
    // positions 0 and 1 with no gap.
    TQ3Uns32 index = 0;
    for (const AttrArray& a : arrays) {
      if (!Writable(a)) continue;
      // The plan keeps a pointer into the mesh's list, so the arrays must stay where they are
      // until the plan has been carried out.
      const AttrArray* array = &a;
      TQ3Uns32 i = index++;
      plan.Add([array, where, i](WriteContext& ctx) { WriteArray(ctx, *array, where, i); });
    }
  }

  // Shader arrays carry their values as sub-objects in element order, with only the used and
  // non-null ones present. The use list then tells ReadPart which element each belongs to.
  static void WriteArray(WriteContext& ctx, const AttrArray& a, TQ3Uns32 where, TQ3Uns32 index) {
    WritePlan subs;
    if (a.IsShader())
      for (TQ3Uns32 k = 0; k < a.count; ++k)
        if (a.Object(k) && (a.use.empty() || a.use[k])) subs.AddObject(a.Object(k));
    // Null shaders are written as unused entries.
    std::vector<char> use = a.use;
    if (a.IsShader())
      for (TQ3Uns32 k = 0; k < a.count; ++k)
        if (!a.Object(k)) {
          // The use list is made only when a null is met. Four shaders with the third null and no
          // list give 1, 1, 0, 1 and three sub-objects.
          if (use.empty()) use.assign(a.count, 1);
          use[k] = 0;
        }
    ctx.WritePart(
        kAttributeArrayPart,
        [&](Writer& w) {
          w.I32(a.type);
          // A fixed word that ReadPart reads and drops; leaving it out would shift the fields
          // after it.
          w.U32(0);
          w.U32(where);
          w.U32(index);
          w.U32(use.empty() ? 0 : 1);
          w.NewLine();
          if (!use.empty()) {
            w.Raw(reinterpret_cast<const TQ3Uns8*>(use.data()), use.size());
            w.NewLine();
          }
          const AttributeIO* io = a.cls->attributeIO;
          // A nonzero floats means that every element is that many floats, which binary output can
          // write in one go. Other classes write element by element, and shaders write nothing
          // here.
          if (io->floats) {
            const auto* f = reinterpret_cast<const float*>(a.data.data());
            if (w.IsText()) {
              for (TQ3Uns32 k = 0; k < a.count; ++k) {
                w.Floats(f + size_t(k) * io->floats, size_t(io->floats));
                w.NewLine();
              }
            } else {
              w.Floats(f, size_t(a.count) * size_t(io->floats));
            }
          } else if (!a.IsShader()) {
            for (TQ3Uns32 k = 0; k < a.count; ++k) io->write(w, a.data.data() + size_t(k) * a.cls->elementSize);
          }
        },
        &subs);
  }

  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    // The numbers 0, 1 and 2 are the where values that ReadPart and PlaceArrays go by.
    PlanArrays(plan, triangleAttrs, 0);
    PlanArrays(plan, edgeAttrs, 1);
    PlanArrays(plan, vertexAttrs, 2);
    Geometry::PlanSubObjects(ctx, plan);
  }

  // Reads one attribute array and sets it aside in placed. It returns false only for a part of
  // another type; an array whose class is unknown is reported by a warning and dropped, and the
  // mesh goes on being read.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type != kAttributeArrayPart) return false;
    AttrArray a;
    TQ3Uns32 where = 0, index = 0;
    bool ok = ctx.WithData(e, [&] {
      Reader& r = ctx.r();
      TQ3Int32 type = r.I32();
      r.U32();
      where = r.U32();
      index = r.U32();
      TQ3Uns32 useFlag = r.U32();
      if (where > 2) FailRead(kQ3ErrorInvalidData, "an attribute array is attached to an unknown part");
      // The file does not store the element count with the array. It is that of the list the array
      // belongs to, so the mesh's own data must be in place already.
      a.count = TQ3Uns32(where == 0 ? triangles.size() : where == 1 ? edges.size() : points.size());
      ClassInfo* cls = type < 0 ? ctx.ClassOfFileType(type) : FindElementClass(type);
      if (!cls || !cls->element || !cls->attributeIO) {
        PostWarning(kQ3WarningUnknownElementType);
        return false;
      }
      // The type kept is the class's and not the number in the file, so that the comparisons in
      // ApplyArrays and IsShader work.
      a.type = cls->attributeType ? cls->attributeType : cls->type;
      a.cls = cls;
      if (useFlag) {
        r.CheckCount(a.count, 1, 1);
        a.use.resize(a.count);
        r.Raw(reinterpret_cast<TQ3Uns8*>(a.use.data()), a.count);
      }
      const AttributeIO* io = cls->attributeIO;
      // Starting from zero makes every shader entry null, so the ones marked unused need no
      // further step.
      a.data.assign(size_t(a.count) * cls->elementSize, 0);
      if (io->floats) {
        // The product is formed in 64 bits, where a large count times the floats per element
        // cannot wrap round to a small number and pass the check.
        r.CheckCount(TQ3Uns64(a.count) * TQ3Uns32(io->floats), 4, 1);
        r.Floats(reinterpret_cast<float*>(a.data.data()), size_t(a.count) * size_t(io->floats));
      } else if (!a.IsShader()) {
        r.CheckCount(a.count, 4, 1);
        for (TQ3Uns32 k = 0; k < a.count; ++k) io->read(r, a.data.data() + size_t(k) * cls->elementSize);
      }
      return true;
    });
    // The entry has been dealt with even though its array is dropped, so the caller is not told
    // that it is foreign.
    if (!ok) return true;
    if (a.IsShader()) {
      size_t pos = e.subBegin;
      for (TQ3Uns32 k = 0; k < a.count; ++k) {
        // An unused element has no sub-object, as WriteArray leaves it out. Taking one here would
        // give every later shader to the wrong element.
        if (!a.use.empty() && !a.use[k]) continue;
        Entry sub;
        if (!e.container || !ctx.r().ParseEntry(pos, e.subEnd, sub))
          FailRead(kQ3ErrorInvalidMetafileSubObject, "an attribute array lacks its shaders");
        // Moves past this entry before it is read, so the next element starts from the following
        // one; ReadSubObject also gets the position and may move it on.
        pos = sub.end;
        Ref shader = ctx.ReadSubObject(sub, &pos, e.subEnd);
        if (!shader || !shader->IsType(kQ3ShapeTypeShader))
          FailRead(kQ3ErrorInvalidMetafileSubObject, "an attribute array holds something that is not a shader");
        // The array takes over the reference, and its destructor gives it back if reading fails at
        // a later shader.
        a.SetObject(k, shader.release());
      }
    }
    placed.push_back({where, index, std::move(a)});
    return true;
  }

  // Puts the arrays read into their lists, in the order of their positions.
  void PlaceArrays() {
    // Sorting by index alone is enough, because the loop below deals the arrays out by where
    // without disturbing their order. Points' array 1, triangles' array 0 and points' array 0 end
    // with the points' list in the order 0, 1. Equal positions keep the order of the file.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& x, const Placed& y) { return x.index < y.index; });
    for (Placed& p : placed) (p.where == 0 ? triangleAttrs : p.where == 1 ? edgeAttrs : vertexAttrs).push_back(std::move(p.array));
    placed.clear();
  }
};

// The order of the steps matters: counts, triangles, edges, points and box, then the parts, which
// need those counts, and last the placing of the arrays.
Ref ReadTriMesh(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a triangle mesh");
  auto* g = static_cast<TriMeshGeom*>(object.get());
  ctx.WithData(entry, [&] {
    Reader& r = ctx.r();
    TQ3Uns32 nt = r.U32();
    // This count of arrays and the two like it below are skipped: the arrays are counted as they
    // arrive as parts, and some may be dropped.
    r.U32();
    TQ3Uns32 ne = r.U32();
    r.U32();
    TQ3Uns32 np = r.U32();
    r.U32();
    unsigned pw = IndexWidth(np), tw = IndexWidth(nt);
    // In 32 bits 1431655766 triangles times 3 would wrap to 2 and look harmless; the 64-bit
    // product keeps the real size.
    r.CheckCount(TQ3Uns64(nt) * 3, pw, 1);
    r.CheckCount(TQ3Uns64(ne), 2 * pw + 2 * tw, 4);
    r.CheckCount(TQ3Uns64(np) * 3, 4, 1);
    std::vector<TQ3TriMeshTriangleData> triangles(nt);
    // Without triangles there is no triangles[0] to take the address of.
    if (nt) r.Indices(triangles[0].pointIndices, size_t(nt) * 3, pw);
    // Checked while the list is still private to this function, because Of may hand back or enter
    // a table that other meshes use.
    for (const auto& t : triangles)
      for (TQ3Uns32 k : t.pointIndices)
        if (k >= np) FailRead(kQ3ErrorInvalidData, "a triangle names a point the mesh does not have");
    g->triangles = SharedTable<TQ3TriMeshTriangleData>::Of(std::move(triangles));
    std::vector<TQ3TriMeshEdgeData> edges(ne);
    for (auto& e : edges) {
      r.Indices(e.pointIndices, 2, pw);
      r.Indices(e.triangleIndices, 2, tw);
      if (!ValidIndex(e.pointIndices[0], np, false) || !ValidIndex(e.pointIndices[1], np, false) ||
          !ValidIndex(e.triangleIndices[0], nt, true) || !ValidIndex(e.triangleIndices[1], nt, true))
        FailRead(kQ3ErrorInvalidData, "a mesh edge names a point or triangle it does not have");
    }
    g->edges = SharedTable<TQ3TriMeshEdgeData>::Of(std::move(edges));
    g->points.resize(np);
    if (np) r.Points3D(g->points.data(), np);
    // The box is derived data, taken as written (an empty mesh's may hold anything).
    r.Floats(&g->bBox.min.x, 3);
    r.Floats(&g->bBox.max.x, 3);
    g->bBox.isEmpty = r.Boolean();
  });
  // Comes after the block above because ReadPart sizes each array by the triangles, edges and
  // points stored there.
  ctx.ReadSubObjects(g, entry);
  g->PlaceArrays();
  return object;
}

OpaqueTQ3Object* MakePolyhedron(ClassInfo* c) { return new PolyhedronGeom(c); }
OpaqueTQ3Object* MakeTriMesh(ClassInfo* c) { return new TriMeshGeom(c); }

}  // namespace

// Ties each geometry type to the function that makes an instance and the one that reads it. The
// attribute array is registered as a part, since ReadPart handles it and no object of its own is
// made.
void RegisterPolyMeshClasses() {
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypePolyhedron, "Polyhedron", MakePolyhedron, ReadPolyhedron, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeTriMesh, "TriMesh", MakeTriMesh, ReadTriMesh, true);
  AddPartClass(kAttributeArrayPart, "AttributeArray");
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// Polyhedra.
static TQ3Status SetPolyhedron(PolyhedronGeom* g, const TQ3PolyhedronData* d) {
  if (!ValidVertices(d->vertices, d->numVertices) || !ValidAttributeSet(d->polyhedronAttributeSet)) return kQ3Failure;
  if ((d->numEdges && !CheckPointer(d->edges)) || (d->numTriangles && !CheckPointer(d->triangles))) return kQ3Failure;
  for (TQ3Uns32 i = 0; i < d->numTriangles; ++i) {
    const auto& t = d->triangles[i];
    if (t.vertexIndices[0] >= d->numVertices || t.vertexIndices[1] >= d->numVertices ||
        t.vertexIndices[2] >= d->numVertices) {
      PostError(kQ3ErrorInvalidData);
      return kQ3Failure;
    }
    if (!ValidAttributeSet(t.triangleAttributeSet)) return kQ3Failure;
  }
  for (TQ3Uns32 i = 0; i < d->numEdges; ++i) {
    const auto& e = d->edges[i];
    // An edge must have two real ends, but may lack a triangle on either side.
    if (!ValidIndex(e.vertexIndices[0], d->numVertices, false) ||
        !ValidIndex(e.vertexIndices[1], d->numVertices, false) ||
        !ValidIndex(e.triangleIndices[0], d->numTriangles, true) ||
        !ValidIndex(e.triangleIndices[1], d->numTriangles, true)) {
      PostError(kQ3ErrorInvalidData);
      return kQ3Failure;
    }
    if (!ValidAttributeSet(e.edgeAttributeSet)) return kQ3Failure;
  }
  g->vertices = ImportVertices(d->vertices, d->numVertices);
  g->edges.clear();
  for (TQ3Uns32 i = 0; i < d->numEdges; ++i) {
    const auto& e = d->edges[i];
    // The caller's sets are shared here, not duplicated as in Clone, so a later change to such a
    // set shows in the polyhedron too.
    g->edges.push_back({{e.vertexIndices[0], e.vertexIndices[1]},
                        {e.triangleIndices[0], e.triangleIndices[1]},
                        Ref::Share(e.edgeAttributeSet)});
  }
  g->triangles.clear();
  for (TQ3Uns32 i = 0; i < d->numTriangles; ++i) {
    const auto& t = d->triangles[i];
    g->triangles.push_back({{t.vertexIndices[0], t.vertexIndices[1], t.vertexIndices[2]},
                            t.edgeFlag & kQ3PolyhedronEdgeAll,
                            Ref::Share(t.triangleAttributeSet)});
  }
  g->attributeSet = Ref::Share(d->polyhedronAttributeSet);
  return kQ3Success;
}

TQ3GeometryObject Q3Polyhedron_New(const TQ3PolyhedronData* data) {
  if (!CheckPointer(data)) return nullptr;
  Ref object = NewObject(kQ3GeometryTypePolyhedron);
  // When the data is refused the Ref still owns the new object and drops it on return; release()
  // hands that reference to the caller only on success.
  if (!object || SetPolyhedron(static_cast<PolyhedronGeom*>(object.get()), data) != kQ3Success) return nullptr;
  return object.release();
}

// Fills the caller's structure with memory and references of its own, which Q3Polyhedron_EmptyData
// gives back.
TQ3Status Q3Polyhedron_GetData(TQ3GeometryObject polyhedron, TQ3PolyhedronData* d) {
  auto* g = As<PolyhedronGeom>(polyhedron, kQ3GeometryTypePolyhedron);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  *d = TQ3PolyhedronData{};
  d->numVertices = TQ3Uns32(g->vertices.size());
  d->vertices = ExportVertices(g->vertices);
  d->numEdges = TQ3Uns32(g->edges.size());
  d->edges = g->edges.empty() ? nullptr : AllocArray<TQ3PolyhedronEdgeData>(g->edges.size());
  // If the memory could not be had, the pointer stays null while the count stands; EmptyData tests
  // the pointer before it walks the list.
  for (size_t i = 0; d->edges && i < g->edges.size(); ++i) {
    const auto& e = g->edges[i];
    d->edges[i] = {{e.v[0], e.v[1]}, {e.t[0], e.t[1]}, e.set.Copy().release()};
  }
  d->numTriangles = TQ3Uns32(g->triangles.size());
  d->triangles = g->triangles.empty() ? nullptr : AllocArray<TQ3PolyhedronTriangleData>(g->triangles.size());
  for (size_t i = 0; d->triangles && i < g->triangles.size(); ++i) {
    const auto& t = g->triangles[i];
    d->triangles[i] = {{t.v[0], t.v[1], t.v[2]}, t.flag, t.set.Copy().release()};
  }
  d->polyhedronAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}

TQ3Status Q3Polyhedron_SetData(TQ3GeometryObject polyhedron, const TQ3PolyhedronData* d) {
  auto* g = As<PolyhedronGeom>(polyhedron, kQ3GeometryTypePolyhedron);
  return g && CheckPointer(d) ? SetPolyhedron(g, d) : kQ3Failure;
}

// Releases the sets before the list holding them is freed, using the counts still in the
// structure, so the caller must not alter these in between.
TQ3Status Q3Polyhedron_EmptyData(TQ3PolyhedronData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  FreeVertices(d->vertices, d->numVertices);
  for (TQ3Uns32 i = 0; d->edges && i < d->numEdges; ++i) Release(d->edges[i].edgeAttributeSet);
  std::free(d->edges);
  for (TQ3Uns32 i = 0; d->triangles && i < d->numTriangles; ++i) Release(d->triangles[i].triangleAttributeSet);
  std::free(d->triangles);
  Release(d->polyhedronAttributeSet);
  *d = TQ3PolyhedronData{};
  // With the structure cleared, a second call finds null pointers and zero counts and has nothing
  // left to give back.
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Triangle meshes.
// Checks the data and takes its attribute arrays into the lists; false with the error posted.
static bool ImportTriMesh(const TQ3TriMeshData* d, std::vector<AttrArray>& tri, std::vector<AttrArray>& edge,
                          std::vector<AttrArray>& vert) {
  // All the index checks come before the arrays are imported, so bad indices are refused without a
  // single value having been taken.
  if (!ValidAttributeSet(d->triMeshAttributeSet)) return false;
  if ((d->numTriangles && !CheckPointer(d->triangles)) || (d->numEdges && !CheckPointer(d->edges)) ||
      (d->numPoints && !CheckPointer(d->points)))
    return false;
  for (TQ3Uns32 i = 0; i < d->numTriangles; ++i)
    for (TQ3Uns32 k : d->triangles[i].pointIndices)
      if (k >= d->numPoints) {
        PostError(kQ3ErrorInvalidData);
        return false;
      }
  for (TQ3Uns32 i = 0; i < d->numEdges; ++i) {
    const auto& e = d->edges[i];
    if (!ValidIndex(e.pointIndices[0], d->numPoints, false) || !ValidIndex(e.pointIndices[1], d->numPoints, false) ||
        !ValidIndex(e.triangleIndices[0], d->numTriangles, true) ||
        !ValidIndex(e.triangleIndices[1], d->numTriangles, true)) {
      PostError(kQ3ErrorInvalidData);
      return false;
    }
  }
  // Stops at the first list that fails. Lists already imported stay with the caller's vectors,
  // which give their values back when destroyed.
  return ImportArrays(d->triangleAttributeTypes, d->numTriangleAttributeTypes, d->numTriangles, tri) &&
         ImportArrays(d->edgeAttributeTypes, d->numEdgeAttributeTypes, d->numEdges, edge) &&
         ImportArrays(d->vertexAttributeTypes, d->numVertexAttributeTypes, d->numPoints, vert);
}

// Everything but the triangles, edges and points, which the caller has put in place.
static void SetTriMeshRest(TriMeshGeom* g, const TQ3TriMeshData* d, std::vector<AttrArray>&& tri,
                           std::vector<AttrArray>&& edge, std::vector<AttrArray>&& vert) {
  // Assigning destroys the mesh's old arrays and so gives their values back. The new ones were
  // taken earlier, in ImportTriMesh, so a value found in both is never let go in between.
  g->triangleAttrs = std::move(tri);
  g->edgeAttrs = std::move(edge);
  g->vertexAttrs = std::move(vert);
  g->bBox = d->bBox;
  g->attributeSet = Ref::Share(d->triMeshAttributeSet);
}

static TQ3Status SetTriMesh(TriMeshGeom* g, const TQ3TriMeshData* d) {
  std::vector<AttrArray> tri, edge, vert;
  // The mesh is changed only after this has succeeded, so a refused call leaves it as it was.
  if (!ImportTriMesh(d, tri, edge, vert)) return kQ3Failure;
  g->triangles = SharedTable<TQ3TriMeshTriangleData>::Of(d->triangles, d->numTriangles);
  g->edges = SharedTable<TQ3TriMeshEdgeData>::Of(d->edges, d->numEdges);
  g->points.assign(d->points, d->points + d->numPoints);
  SetTriMeshRest(g, d, std::move(tri), std::move(edge), std::move(vert));
  return kQ3Success;
}

TQ3GeometryObject Q3TriMesh_New(const TQ3TriMeshData* data) {
  if (!CheckPointer(data)) return nullptr;
  Ref object = NewObject(kQ3GeometryTypeTriMesh);
  if (!object || SetTriMesh(static_cast<TriMeshGeom*>(object.get()), data) != kQ3Success) return nullptr;
  return object.release();
}

// Builds a mesh like Q3TriMesh_New but takes triangles, edges and points from the tables, moving
// them where it can. On success the tables come back empty; on failure they keep their contents,
// since they are touched only after the last check.
TQ3GeometryObject Q3TriMesh_NewFromTables(TQ3TriMeshTables* tables, const TQ3TriMeshData* data) {
  if (!CheckPointer(tables) || !CheckPointer(data)) return nullptr;
  // A local copy stands in for data, with its lists and counts replaced by those of the tables, so
  // ImportTriMesh can check both kinds of call alike.
  TQ3TriMeshData d = *data;
  d.numTriangles = TQ3Uns32(tables->triangles.size());
  d.triangles = tables->triangles.data();
  d.numEdges = TQ3Uns32(tables->edges.size());
  d.edges = tables->edges.data();
  d.numPoints = TQ3Uns32(tables->points.size());
  d.points = tables->points.data();
  std::vector<AttrArray> tri, edge, vert;
  if (!ImportTriMesh(&d, tri, edge, vert)) return nullptr;
  Ref object = NewObject(kQ3GeometryTypeTriMesh);
  if (!object) return nullptr;
  auto* g = static_cast<TriMeshGeom*>(object.get());
  g->triangles = SharedTable<TQ3TriMeshTriangleData>::Of(std::move(tables->triangles));
  g->edges = SharedTable<TQ3TriMeshEdgeData>::Of(std::move(tables->edges));
  g->points = std::move(tables->points);
  // Of leaves the records in the caller's list when it finds an equal table or copies them, so the
  // lists are cleared explicitly. A list that was not moved from keeps its room for the next mesh.
  tables->triangles.clear();
  tables->edges.clear();
  tables->points.clear();
  // By now the list pointers in d may point to memory that was moved or cleared. Only the box and
  // the attribute set are read from it here, and that must stay so.
  SetTriMeshRest(g, &d, std::move(tri), std::move(edge), std::move(vert));
  return object.release();
}

// Each list is copied into memory of the caller's own, even where the mesh shares its table with
// others, and Q3TriMesh_EmptyData gives it all back. Empty lists yield null pointers.
TQ3Status Q3TriMesh_GetData(TQ3GeometryObject triMesh, TQ3TriMeshData* d) {
  auto* g = As<TriMeshGeom>(triMesh, kQ3GeometryTypeTriMesh);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  *d = TQ3TriMeshData{};
  d->triMeshAttributeSet = g->attributeSet.Copy().release();
  d->numTriangles = TQ3Uns32(g->triangles.size());
  if (!g->triangles.empty()) {
    d->triangles = AllocArray<TQ3TriMeshTriangleData>(g->triangles.size());
    if (d->triangles) std::copy(g->triangles.begin(), g->triangles.end(), d->triangles);
  }
  d->numTriangleAttributeTypes = TQ3Uns32(g->triangleAttrs.size());
  // The count above stands even if this gives null for want of memory; FreeArrays returns at once
  // for a null list.
  d->triangleAttributeTypes = ExportArrays(g->triangleAttrs);
  d->numEdges = TQ3Uns32(g->edges.size());
  if (!g->edges.empty()) {
    d->edges = AllocArray<TQ3TriMeshEdgeData>(g->edges.size());
    if (d->edges) std::copy(g->edges.begin(), g->edges.end(), d->edges);
  }
  d->numEdgeAttributeTypes = TQ3Uns32(g->edgeAttrs.size());
  d->edgeAttributeTypes = ExportArrays(g->edgeAttrs);
  d->numPoints = TQ3Uns32(g->points.size());
  if (!g->points.empty()) {
    d->points = AllocArray<TQ3Point3D>(g->points.size());
    if (d->points) std::copy(g->points.begin(), g->points.end(), d->points);
  }
  d->numVertexAttributeTypes = TQ3Uns32(g->vertexAttrs.size());
  d->vertexAttributeTypes = ExportArrays(g->vertexAttrs);
  d->bBox = g->bBox;
  return kQ3Success;
}

TQ3Status Q3TriMesh_SetData(TQ3GeometryObject triMesh, const TQ3TriMeshData* d) {
  auto* g = As<TriMeshGeom>(triMesh, kQ3GeometryTypeTriMesh);
  return g && CheckPointer(d) ? SetTriMesh(g, d) : kQ3Failure;
}

TQ3Status Q3TriMesh_EmptyData(TQ3TriMeshData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  Release(d->triMeshAttributeSet);
  std::free(d->triangles);
  // The element counts are passed along because they say how many values each array holds, so they
  // must still be those GetData filled in, and the structure may be cleared only after these
  // calls.
  FreeArrays(d->triangleAttributeTypes, d->numTriangleAttributeTypes, d->numTriangles);
  std::free(d->edges);
  FreeArrays(d->edgeAttributeTypes, d->numEdgeAttributeTypes, d->numEdges);
  std::free(d->points);
  FreeArrays(d->vertexAttributeTypes, d->numVertexAttributeTypes, d->numPoints);
  *d = TQ3TriMeshData{};
  return kQ3Success;
}
