// Meshes: vertices, faces with contours, corners and edges kept up to date as faces come and go
// (edges, and the faces each vertex meets, once something asks for them: a mesh built to be read
// out at once never needs its own). Parts are named by handles that carry the mesh's serial
// number, the part's kind and its id, so a stale or foreign handle is refused.
//
// A mesh keeps each kind of part in one array of its own, the vertex ids of every contour's
// corners in one shared array, and the attribute sets of vertices, corners and edges, which most
// meshes do not have, in arrays made only when one is set: a translated solid holds a few
// allocations, not a few per vertex and face.
#include <algorithm>
#include <cmath>

#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/Pass.h"

namespace q3d {
namespace {

enum PartKind : TQ3Uns32 { kVertexPart = 0, kFacePart = 1, kContourPart = 2, kEdgePart = 3 };
enum IteratorKind : TQ3Uns32 {
  kIterNone,
  kIterMeshVertices,
  kIterMeshFaces,
  kIterMeshEdges,
  kIterFaceVertices,
  kIterFaceContours,
  kIterContourVertices,
  kIterVertexFaces,
  kIterVertexEdges
};

constexpr TQ3ObjectType kCornersPart = Q3FourCC("crnr");
constexpr TQ3ObjectType kEdgesPart = Q3FourCC("edge");

// A short list kept inline: most vertices meet a handful of faces and edges,
// most faces have one contour. A longer list moves to a block of its own.
template <class T, TQ3Uns32 N>
class SmallList {
 public:
  SmallList() = default;
  SmallList(const SmallList& other) { Append(other.begin(), other.size()); }
  SmallList& operator=(const SmallList& other) {
    if (this != &other) {
      clear();
      Append(other.begin(), other.size());
    }
    return *this;
  }
  SmallList(SmallList&& other) noexcept { Take(other); }
  SmallList& operator=(SmallList&& other) noexcept {
    if (this != &other) {
      clear();
      Take(other);
    }
    return *this;
  }
  ~SmallList() { clear(); }

  T* begin() { return Big() ? heap_ : local_; }
  T* end() { return begin() + n_; }
  const T* begin() const { return Big() ? heap_ : local_; }
  const T* end() const { return begin() + n_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T& operator[](size_t i) { return begin()[i]; }
  const T& operator[](size_t i) const { return begin()[i]; }
  const T& front() const { return *begin(); }
  void push_back(T v) {
    if (n_ == cap_) Grow();
    begin()[n_++] = v;
  }
  bool contains(T v) const { return std::find(begin(), end(), v) != end(); }
  void remove(T v) { n_ = TQ3Uns32(std::remove(begin(), end(), v) - begin()); }
  void clear() {
    if (Big()) delete[] heap_;
    cap_ = N;
    n_ = 0;
  }

 private:
  bool Big() const { return cap_ > N; }
  void Grow() {
    T* grown = new T[size_t(cap_) * 2];
    std::copy(begin(), end(), grown);
    if (Big()) delete[] heap_;
    heap_ = grown;
    cap_ *= 2;
  }
  void Append(const T* from, size_t count) {
    for (size_t i = 0; i < count; ++i) push_back(from[i]);
  }
  void Take(SmallList& other) {
    n_ = other.n_;
    cap_ = other.cap_;
    if (Big())
      heap_ = other.heap_;
    else
      std::copy(other.local_, other.local_ + n_, local_);
    other.n_ = 0;
    other.cap_ = N;
  }

  union {
    T local_[N] = {};
    T* heap_;
  };
  TQ3Uns32 n_ = 0, cap_ = N;
};

struct MVertex {
  TQ3Point3D point{};
  bool live = true;
  SmallList<TQ3Uns32, 4> faces;  // each face using the vertex, once
  SmallList<TQ3Uns32, 4> edges;
};
// A contour's corners are corners[first .. first + count) of the mesh.
struct MContour {
  TQ3Uns32 face = 0;
  TQ3Uns32 first = 0;
  TQ3Uns32 count = 0;
  bool live = true;
};
struct MFace {
  SmallList<TQ3Uns32, 2> contours;
  Ref set;
  bool live = true;
};
// An edge lives while a contour uses it.
struct MEdge {
  TQ3Uns32 v[2];
  TQ3Uns32 uses = 0;
  bool live() const { return uses > 0; }
};

// Attribute sets of the parts of one kind, by id; the array is made when the first set comes.
struct PartSets {
  std::vector<Ref> sets;
  TQ3Object Get(TQ3Uns32 id) const { return id < sets.size() ? sets[id].get() : nullptr; }
  const Ref& At(TQ3Uns32 id) const {
    static const Ref kNone;
    return id < sets.size() ? sets[id] : kNone;
  }
  void Set(TQ3Uns32 id, Ref set, size_t parts) {
    if (id >= sets.size()) {
      if (!set) return;
      sets.resize(std::max(parts, size_t(id) + 1));
    }
    sets[id] = std::move(set);
  }
  // A copy with every set duplicated.
  PartSets Duplicated() const {
    PartSets copy;
    copy.sets.reserve(sets.size());
    for (const Ref& r : sets) copy.sets.push_back(r ? Duplicate(r.get()) : Ref());
    return copy;
  }
};

// Room for more items: arrays start at sixteen items and then double (a translated wall with
// an opening has sixteen vertices, a dozen faces and contours: each array is made once).
template <class T>
void MakeRoom(std::vector<T>& items, size_t more = 1, size_t first = 16) {
  if (items.size() + more <= items.capacity()) return;
  items.reserve(std::max({first, items.capacity() * 2, items.size() + more}));
}
// The corner array starts with room for sixteen faces of four corners (the wall above has 48).
constexpr size_t kFirstCorners = 64;

// Live ranks of ids, recomputed only after deletions.
template <class T>
struct Ranks {
  std::vector<TQ3Uns32> rank;
  bool dirty = false;
  bool holes = false;
  TQ3Uns32 Of(const std::vector<T>& items, TQ3Uns32 id) {
    if (!holes) return id;
    if (dirty) {
      rank.assign(items.size(), 0);
      TQ3Uns32 n = 0;
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].live) rank[i] = n++;
      dirty = false;
    }
    return rank[id];
  }
  void Changed() { holes = dirty = true; }
};

struct MeshGeom;

// The live meshes by serial number: a mesh sits in the slot its serial's low bits name, and a new
// mesh skips the serials whose slot is taken. The table stays at most half full, so a serial is
// found in a few tries; when it grows, meshes in different slots stay in different slots. A
// scene's translation makes a mesh per object, and a hash map's node for each cost an allocation.
class MeshTable {
 public:
  MeshGeom* Find(TQ3Uns32 serial) const;
  // A serial for the mesh, its slot taken.
  TQ3Uns32 Insert(MeshGeom* mesh);
  void Erase(TQ3Uns32 serial) {
    if (!slots_.empty()) slots_[serial & Mask()] = nullptr;
    --count_;
  }

 private:
  size_t Mask() const { return slots_.size() - 1; }
  std::vector<MeshGeom*> slots_;
  size_t count_ = 0;
  TQ3Uns32 next_ = 1;
};
MeshTable gMeshes;

// The emptied lists of a mesh that went, for the next mesh to take: a scene's translation makes,
// converts and disposes of a mesh for each object, and each made its four lists anew. Only lists
// of a translated solid's size are kept.
struct SpareLists {
  static constexpr size_t kMostItems = 64;
  std::vector<MVertex> vertices;
  std::vector<MFace> faces;
  std::vector<MContour> contours;
  std::vector<TQ3Uns32> corners;
};
SpareLists gSpareLists;

// Gives the list's room to the spare when the spare has none and the list is not large.
template <class T>
void Spare(std::vector<T>& list, std::vector<T>& spare, size_t most) {
  if (spare.capacity() != 0 || list.capacity() > most) return;
  list.clear();
  spare.swap(list);
}
// The mesh the last call named: a build or a conversion names one mesh and its parts call after
// call, and finding it among all live objects and all meshes took two hash lookups each time.
MeshGeom* gLastMesh = nullptr;

struct MeshGeom : Geometry {
  explicit MeshGeom(ClassInfo* c) : Geometry(c) {
    serial = gMeshes.Insert(this);
    vertices.swap(gSpareLists.vertices);
    faces.swap(gSpareLists.faces);
    contours.swap(gSpareLists.contours);
    corners.swap(gSpareLists.corners);
  }
  ~MeshGeom() override {
    if (gLastMesh == this) gLastMesh = nullptr;
    gMeshes.Erase(serial);
    const size_t most = SpareLists::kMostItems;
    Spare(vertices, gSpareLists.vertices, most);
    Spare(faces, gSpareLists.faces, most);
    Spare(contours, gSpareLists.contours, most);
    Spare(corners, gSpareLists.corners, 4 * most);
  }

  TQ3Uns32 serial;
  std::vector<MVertex> vertices;
  std::vector<MFace> faces;
  std::vector<MContour> contours;
  std::vector<TQ3Uns32> corners;  // vertex ids, each contour's in a run
  std::vector<MEdge> edges;
  PartSets vertexSets, cornerSets, edgeSets;
  TQ3Uns32 liveVertices = 0, liveFaces = 0, liveEdges = 0;
  // The contours whose edges are counted: the first ones, in the order they came.
  TQ3Uns32 contoursWithEdges = 0;
  // The contours whose faces their vertices list: the first ones, in the order they came.
  TQ3Uns32 contoursWithFaces = 0;
  Ranks<MVertex> vertexRanks;
  Ranks<MFace> faceRanks;

  template <class H>
  H Handle(PartKind kind, TQ3Uns32 id) const {
    return reinterpret_cast<H>(uintptr_t((std::uint64_t(serial) << 34) | (std::uint64_t(kind) << 32) | (id + 1)));
  }

  // The corners of a contour.
  const TQ3Uns32* CornersOf(const MContour& c) const { return corners.data() + c.first; }

  // --- building
  // The parts below take a reference of their own to the set they are given, if any: most parts
  // have none, and a reference made and dropped for each cost two calls.
  TQ3Uns32 AddVertex(const TQ3Point3D& p, TQ3AttributeSet set) {
    MakeRoom(vertices);
    vertices.emplace_back();
    vertices.back().point = p;
    const auto id = TQ3Uns32(vertices.size() - 1);
    if (set) vertexSets.Set(id, Ref::Share(set), vertices.size());
    ++liveVertices;
    return id;
  }

  // The edge between two vertices, found among the first one's edges; kNone when there is none.
  static constexpr TQ3Uns32 kNone = 0xFFFFFFFFu;
  TQ3Uns32 FindEdge(TQ3Uns32 a, TQ3Uns32 b) const {
    if (a >= vertices.size() || b >= vertices.size()) return kNone;
    for (TQ3Uns32 e : vertices[a].edges) {
      const MEdge& edge = edges[e];
      if ((edge.v[0] == a && edge.v[1] == b) || (edge.v[0] == b && edge.v[1] == a)) return e;
    }
    return kNone;
  }

  void UseEdge(TQ3Uns32 a, TQ3Uns32 b) {
    if (a == b) return;
    TQ3Uns32 id = FindEdge(a, b);
    if (id == kNone) {
      MakeRoom(edges);
      edges.push_back(MEdge{{a, b}, 0});
      id = TQ3Uns32(edges.size() - 1);
      vertices[a].edges.push_back(id);
      vertices[b].edges.push_back(id);
      ++liveEdges;
    }
    ++edges[id].uses;
  }

  void DropEdge(TQ3Uns32 a, TQ3Uns32 b) {
    if (a == b) return;
    TQ3Uns32 id = FindEdge(a, b);
    if (id == kNone) return;
    MEdge& e = edges[id];
    if (--e.uses > 0) return;
    for (TQ3Uns32 end : e.v) {
      vertices[end].edges.remove(id);
    }
    edgeSets.Set(id, Ref(), edges.size());
    --liveEdges;
  }

  void ForEachContourEdge(const MContour& c, void (MeshGeom::*fn)(TQ3Uns32, TQ3Uns32)) {
    const TQ3Uns32 n = c.count;
    if (n < 2) return;
    for (TQ3Uns32 i = 0; i < n; ++i) (this->*fn)(corners[c.first + i], corners[c.first + (i + 1) % n]);
  }

  // Counts the edges of the contours made since the last count, in the order they were made:
  // the edges, their ids and each vertex's list come out as if counted as each contour came.
  // Whatever reads or drops edges counts them first. A contour's corners never change, and one
  // that went (its face deleted) was counted before it went.
  void SyncEdges() {
    for (; contoursWithEdges < contours.size(); ++contoursWithEdges)
      if (contours[contoursWithEdges].live) ForEachContourEdge(contours[contoursWithEdges], &MeshGeom::UseEdge);
  }
  void SyncEdges() const { const_cast<MeshGeom*>(this)->SyncEdges(); }

  // Lists the face of each contour made since the last time with the contour's vertices, in the
  // order the contours came: each vertex's list comes out as if kept as each contour came.
  // Whatever reads a vertex's faces, or deletes or moves a face, lists them first (a move of the
  // newest contours excepted, see MoveToContour).
  void SyncFaces() {
    for (; contoursWithFaces < contours.size(); ++contoursWithFaces) {
      const MContour& c = contours[contoursWithFaces];
      if (!c.live) continue;
      for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i) {
        auto& using_ = vertices[corners[i]].faces;
        if (!using_.contains(c.face)) using_.push_back(c.face);
      }
    }
  }
  bool HasEdgeSets() const {
    return std::any_of(edgeSets.sets.begin(), edgeSets.sets.end(), [](const Ref& set) { return bool(set); });
  }

  // A contour of the face from the corners [first, first + count), which lie at the end of the
  // corner array. Its vertices list the face when SyncFaces next runs.
  TQ3Uns32 AddContour(TQ3Uns32 face, TQ3Uns32 first, TQ3Uns32 count) {
    MakeRoom(contours);
    contours.push_back(MContour{face, first, count, true});
    const auto cid = TQ3Uns32(contours.size() - 1);
    faces[face].contours.push_back(cid);
    return cid;
  }
  TQ3Uns32 AddContour(TQ3Uns32 face, const std::vector<TQ3Uns32>& ids) {
    const auto first = TQ3Uns32(corners.size());
    MakeRoom(corners, ids.size(), kFirstCorners);
    corners.insert(corners.end(), ids.begin(), ids.end());
    return AddContour(face, first, TQ3Uns32(ids.size()));
  }

  // A face of one contour made of the corners [first, first + count), the last of the corner
  // array.
  TQ3Uns32 AddFace(TQ3Uns32 first, TQ3Uns32 count, TQ3AttributeSet set) {
    MakeRoom(faces);
    faces.emplace_back();
    if (set) faces.back().set = Ref::Share(set);
    const auto fid = TQ3Uns32(faces.size() - 1);
    ++liveFaces;
    AddContour(fid, first, count);
    return fid;
  }
  TQ3Uns32 AddFace(const std::vector<TQ3Uns32>& ids) {
    const auto first = TQ3Uns32(corners.size());
    MakeRoom(corners, ids.size(), kFirstCorners);
    corners.insert(corners.end(), ids.begin(), ids.end());
    return AddFace(first, TQ3Uns32(ids.size()), nullptr);
  }

  void DeleteFace(TQ3Uns32 fid) {
    SyncEdges();
    SyncFaces();
    MFace& f = faces[fid];
    for (TQ3Uns32 cid : f.contours) {
      MContour& c = contours[cid];
      ForEachContourEdge(c, &MeshGeom::DropEdge);
      for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i) {
        vertices[corners[i]].faces.remove(fid);
        cornerSets.Set(i, Ref(), corners.size());
      }
      c.live = false;
      c.count = 0;
    }
    f.contours.clear();
    f.set.reset();
    f.live = false;
    --liveFaces;
    faceRanks.Changed();
  }

  TQ3Uns32 MoveToContour(TQ3Uns32 container, TQ3Uns32 fid) {
    MFace& f = faces[fid];
    TQ3Uns32 first = f.contours.front();
    // When the face's contours are the newest and none is listed yet (a hole just made), listing
    // them later under the container gives the lists the move would: the face was only ever
    // last in them, and the container is added where the face was.
    const TQ3Uns32 lowest = *std::min_element(f.contours.begin(), f.contours.end());
    const bool unlisted = lowest >= contoursWithFaces && f.contours.size() == contours.size() - lowest;
    if (!unlisted) SyncFaces();
    for (TQ3Uns32 cid : f.contours) {
      contours[cid].face = container;
      faces[container].contours.push_back(cid);
      if (unlisted) continue;
      const MContour& c = contours[cid];
      for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i) {
        auto& list = vertices[corners[i]].faces;
        list.remove(fid);
        if (!list.contains(container)) list.push_back(container);
      }
    }
    f.contours.clear();
    f.set.reset();
    f.live = false;
    --liveFaces;
    faceRanks.Changed();
    return first;
  }

  // --- handles
  template <class T>
  static bool Decode(const void* handle, PartKind kind, MeshGeom*& mesh, TQ3Uns32& id) {
    auto v = std::uint64_t(reinterpret_cast<uintptr_t>(handle));
    if (!v || ((v >> 32) & 3) != kind || (v & 0xFFFFFFFFu) == 0) return false;
    const auto serial = TQ3Uns32(v >> 34);
    if (gLastMesh && gLastMesh->serial == serial) {
      mesh = gLastMesh;
    } else {
      mesh = gMeshes.Find(serial);
      if (!mesh) return false;
    }
    id = TQ3Uns32(v & 0xFFFFFFFFu) - 1;
    return true;
  }

  // The id of a live vertex of this mesh that the handle names; false for any other handle.
  bool OwnVertex(const void* handle, TQ3Uns32& id) const {
    const auto v = std::uint64_t(reinterpret_cast<uintptr_t>(handle));
    if (TQ3Uns32(v >> 34) != serial || ((v >> 32) & 3) != kVertexPart) return false;
    id = TQ3Uns32(v & 0xFFFFFFFFu) - 1;
    return id < vertices.size() && vertices[id].live;
  }

  MVertex* VertexAt(TQ3Uns32 id) { return id < vertices.size() && vertices[id].live ? &vertices[id] : nullptr; }
  MFace* FaceAt(TQ3Uns32 id) { return id < faces.size() && faces[id].live ? &faces[id] : nullptr; }
  MContour* ContourAt(TQ3Uns32 id) { return id < contours.size() && contours[id].live ? &contours[id] : nullptr; }
  MEdge* EdgeAt(TQ3Uns32 id) {
    SyncEdges();
    return id < edges.size() && edges[id].live() ? &edges[id] : nullptr;
  }

  TQ3Uns32 VertexIndex(TQ3Uns32 id) { return vertexRanks.Of(vertices, id); }
  TQ3Uns32 FaceIndex(TQ3Uns32 id) { return faceRanks.Of(faces, id); }

  // --- passes: each face with its holes; the edges of its contours are the mesh's edges
  void Submit(Pass& pass) const override {
    if (pass.BoundsOnly()) {
      std::vector<TQ3Point3D> points;
      for (const MVertex& v : vertices)
        if (v.live) points.push_back(v.point);
      if (!points.empty()) pass.Bound(points.data(), points.size(), sizeof(TQ3Point3D));
      return;
    }
    if (!pass.Draws()) return;
    PrimitiveBuilder b(pass, attributeSet.get());
    std::vector<PassVertex> drawn;
    std::vector<TQ3Uns32> sizes;
    auto at = [&](TQ3Uns32 id, TQ3Object corner) {
      return PassVertex{vertices[id].point, AttributesOf(vertexSets.Get(id)), AttributesOf(corner)};
    };
    for (const MFace& f : faces) {
      if (!f.live) continue;
      drawn.clear();
      sizes.clear();
      for (TQ3Uns32 cid : f.contours) {
        const MContour& c = contours[cid];
        sizes.push_back(c.count);
        for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i) drawn.push_back(at(corners[i], cornerSets.Get(i)));
      }
      b.Face(drawn.data(), sizes.data(), TQ3Uns32(sizes.size()), AttributesOf(f.set.get()), false);
    }
    if (pass.WantsEdges()) {
      SyncEdges();
      for (TQ3Uns32 id = 0; id < edges.size(); ++id) {
        const MEdge& e = edges[id];
        if (e.live()) b.Edge(at(e.v[0], nullptr), at(e.v[1], nullptr), AttributesOf(edgeSets.Get(id)));
      }
    }
    b.Finish();
  }

  // --- copies and files
  Ref Clone() const override {
    Ref copy(new MeshGeom(cls));
    auto* m = static_cast<MeshGeom*>(copy.get());
    SyncEdges();
    m->contoursWithEdges = contoursWithEdges;
    m->contoursWithFaces = contoursWithFaces;
    m->CopyGeometry(*this);
    m->vertices = vertices;
    m->faces.reserve(faces.size());
    for (const MFace& f : faces) {
      MFace c;
      c.contours = f.contours;
      c.set = f.set ? Duplicate(f.set.get()) : Ref();
      c.live = f.live;
      m->faces.push_back(std::move(c));
    }
    m->contours = contours;
    m->corners = corners;
    m->edges = edges;
    m->vertexSets = vertexSets.Duplicated();
    m->cornerSets = cornerSets.Duplicated();
    m->edgeSets = edgeSets.Duplicated();
    m->liveVertices = liveVertices;
    m->liveFaces = liveFaces;
    m->liveEdges = liveEdges;
    m->vertexRanks.holes = m->vertexRanks.dirty = vertexRanks.holes;
    m->faceRanks.holes = m->faceRanks.dirty = faceRanks.holes;
    return copy;
  }

  void ForEachHeld(const std::function<void(TQ3Object)>& visit) const override { Geometry::ForEachHeld(visit); }

  void WriteData(WriteContext& ctx) const override {
    auto* self = const_cast<MeshGeom*>(this);
    Writer& w = ctx.w();
    w.U32(liveVertices);
    w.NewLine();
    for (const MVertex& v : vertices) {
      if (!v.live) continue;
      w.Point3D(v.point);
      w.NewLine();
    }
    TQ3Uns32 holes = 0;
    for (const MFace& f : faces)
      if (f.live) holes += TQ3Uns32(f.contours.size() - 1);
    w.U32(liveFaces);
    w.U32(holes);
    w.NewLine();
    std::vector<TQ3Uns32> indices;
    for (const MFace& f : faces) {
      if (!f.live) continue;
      bool firstContour = true;
      for (TQ3Uns32 cid : f.contours) {
        const MContour& c = contours[cid];
        w.I32(firstContour ? TQ3Int32(c.count) : -TQ3Int32(c.count));
        indices.clear();
        for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i) indices.push_back(self->VertexIndex(corners[i]));
        w.Indices(indices.data(), indices.size(), 4);
        w.NewLine();
        firstContour = false;
      }
    }
  }

  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    auto* self = const_cast<MeshGeom*>(this);
    // Corners: each (vertex, set) with the faces that share it.
    struct Corner {
      TQ3Uns32 vertex;
      TQ3Object set;
      std::vector<TQ3Uns32> faces;
    };
    std::vector<Corner> cornerList;
    std::map<std::pair<TQ3Uns32, TQ3Object>, size_t> cornerIndex;
    for (TQ3Uns32 fid = 0; fid < faces.size(); ++fid) {
      if (!faces[fid].live) continue;
      std::vector<TQ3Uns32> seen;
      for (TQ3Uns32 cid : faces[fid].contours) {
        const MContour& c = contours[cid];
        for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i) {
          const TQ3Uns32 vertex = corners[i];
          TQ3Object set = cornerSets.Get(i);
          if (!set || std::find(seen.begin(), seen.end(), vertex) != seen.end()) continue;
          seen.push_back(vertex);
          auto key = std::make_pair(vertex, set);
          auto [it, added] = cornerIndex.emplace(key, cornerList.size());
          if (added) cornerList.push_back({self->VertexIndex(vertex), set, {}});
          cornerList[it->second].faces.push_back(self->FaceIndex(fid));
        }
      }
    }
    if (!cornerList.empty()) {
      plan.Add([corners = std::move(cornerList)](WriteContext& c) {
        WritePlan subs;
        for (const Corner& k : corners) subs.AddObject(k.set);
        c.WritePart(
            kCornersPart,
            [&](Writer& w) {
              w.U32(TQ3Uns32(corners.size()));
              w.NewLine();
              for (const Corner& k : corners) {
                w.U32(k.vertex);
                w.U32(TQ3Uns32(k.faces.size()));
                w.Indices(k.faces.data(), k.faces.size(), 4);
                w.NewLine();
              }
            },
            &subs);
      });
    }
    // Edges that carry attribute sets.
    SyncEdges();
    std::vector<std::pair<TQ3Uns32, TQ3Uns32>> ends;
    std::vector<TQ3Object> edgeSetList;
    for (TQ3Uns32 id = 0; id < edges.size(); ++id) {
      const MEdge& e = edges[id];
      if (!e.live() || !edgeSets.Get(id)) continue;
      ends.emplace_back(self->VertexIndex(e.v[0]), self->VertexIndex(e.v[1]));
      edgeSetList.push_back(edgeSets.Get(id));
    }
    if (!ends.empty()) {
      plan.Add([ends = std::move(ends), edgeSets = std::move(edgeSetList)](WriteContext& c) {
        WritePlan subs;
        for (TQ3Object s : edgeSets) subs.AddObject(s);
        c.WritePart(
            kEdgesPart,
            [&](Writer& w) {
              w.U32(TQ3Uns32(ends.size()));
              w.NewLine();
              for (const auto& [a, b] : ends) {
                w.U32(a);
                w.U32(b);
                w.NewLine();
              }
            },
            &subs);
      });
    }
    std::vector<TQ3Object> sets;
    for (const MFace& f : faces)
      if (f.live) sets.push_back(f.set.get());
    PlanSetList(plan, kFaceSetListPart, sets);
    sets.clear();
    for (TQ3Uns32 id = 0; id < vertices.size(); ++id)
      if (vertices[id].live) sets.push_back(vertexSets.Get(id));
    PlanSetList(plan, kVertexSetListPart, sets);
    Geometry::PlanSubObjects(ctx, plan);
  }

  // Files are read into a fresh mesh, so file indices are ids.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    TQ3ObjectType t = e.cls->type;
    if (t == kFaceSetListPart) {
      auto sets = ReadSetList(ctx, e, TQ3Uns32(faces.size()));
      for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i]) faces[i].set = std::move(sets[i]);
      return true;
    }
    if (t == kVertexSetListPart) {
      auto sets = ReadSetList(ctx, e, TQ3Uns32(vertices.size()));
      for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i]) vertexSets.Set(TQ3Uns32(i), std::move(sets[i]), vertices.size());
      return true;
    }
    if (t == kCornersPart) {
      std::vector<std::pair<TQ3Uns32, std::vector<TQ3Uns32>>> cornerList;
      ctx.WithData(e, [&] {
        Reader& r = ctx.r();
        TQ3Uns32 n = r.U32();
        r.CheckCount(n, 8, 2);
        for (TQ3Uns32 i = 0; i < n; ++i) {
          TQ3Uns32 v = r.U32();
          TQ3Uns32 nf = r.U32();
          r.CheckCount(nf, 4, 1);
          std::vector<TQ3Uns32> fs(nf);
          r.Indices(fs.data(), nf, 4);
          if (v >= vertices.size())
            FailRead(kQ3ErrorInvalidData, "a mesh corner names a vertex the mesh does not have");
          for (TQ3Uns32 f : fs)
            if (f >= faces.size()) FailRead(kQ3ErrorInvalidData, "a mesh corner names a face the mesh does not have");
          cornerList.emplace_back(v, std::move(fs));
        }
      });
      size_t pos = e.subBegin;
      for (auto& [v, fs] : cornerList) {
        Entry sub;
        if (!e.container || !ctx.r().ParseEntry(pos, e.subEnd, sub)) {
          PostWarning(kQ3WarningInconsistentData);
          break;
        }
        pos = sub.end;
        Ref set = ctx.ReadSubObject(sub, &pos, e.subEnd);
        if (!set || !set->IsType(kQ3SetTypeAttribute)) continue;
        for (TQ3Uns32 f : fs) SetCorner(v, f, set.get());
      }
      return true;
    }
    if (t == kEdgesPart) {
      SyncEdges();
      std::vector<std::pair<TQ3Uns32, TQ3Uns32>> ends;
      ctx.WithData(e, [&] {
        Reader& r = ctx.r();
        TQ3Uns32 n = r.U32();
        r.CheckCount(n, 8, 2);
        for (TQ3Uns32 i = 0; i < n; ++i) {
          TQ3Uns32 a = r.U32(), b = r.U32();
          ends.emplace_back(a, b);
        }
      });
      size_t pos = e.subBegin;
      for (auto& [a, b] : ends) {
        Entry sub;
        if (!e.container || !ctx.r().ParseEntry(pos, e.subEnd, sub)) {
          PostWarning(kQ3WarningInconsistentData);
          break;
        }
        pos = sub.end;
        Ref set = ctx.ReadSubObject(sub, &pos, e.subEnd);
        TQ3Uns32 id = FindEdge(a, b);
        if (id == kNone || !set || !set->IsType(kQ3SetTypeAttribute)) {
          PostWarning(kQ3WarningInconsistentData);
          continue;
        }
        edgeSets.Set(id, std::move(set), edges.size());
      }
      return true;
    }
    return false;
  }

  // Sets the corner of a vertex in a face; false when the vertex is not in the face.
  bool SetCorner(TQ3Uns32 vid, TQ3Uns32 fid, TQ3Object set) {
    bool found = false;
    for (TQ3Uns32 cid : faces[fid].contours) {
      const MContour& c = contours[cid];
      for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i)
        if (corners[i] == vid) {
          cornerSets.Set(i, Ref::Share(set), corners.size());
          found = true;
        }
    }
    return found;
  }
};

MeshGeom* MeshTable::Find(TQ3Uns32 serial) const {
  if (slots_.empty()) return nullptr;
  MeshGeom* mesh = slots_[serial & Mask()];
  return mesh && mesh->serial == serial ? mesh : nullptr;
}

TQ3Uns32 MeshTable::Insert(MeshGeom* mesh) {
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<MeshGeom*> grown(std::max<size_t>(64, slots_.size() * 2), nullptr);
    for (MeshGeom* m : slots_)
      if (m) grown[m->serial & (grown.size() - 1)] = m;
    slots_.swap(grown);
  }
  TQ3Uns32 serial;
  do {
    serial = next_++ & 0x3FFFFFFFu;
  } while (serial == 0 || slots_[serial & Mask()]);
  slots_[serial & Mask()] = mesh;
  ++count_;
  return serial;
}

bool IsLivePart(const MVertex& v) { return v.live; }
bool IsLivePart(const MFace& f) { return f.live; }
bool IsLivePart(const MEdge& e) { return e.live(); }

OpaqueTQ3Object* MakeMesh(ClassInfo* c) { return new MeshGeom(c); }

Ref ReadMesh(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a mesh");
  auto* m = static_cast<MeshGeom*>(object.get());
  ctx.WithData(entry, [&] {
    Reader& r = ctx.r();
    TQ3Uns32 nv = r.U32();
    r.CheckCount(nv, 12, 3);
    m->vertices.reserve(nv);
    for (TQ3Uns32 i = 0; i < nv; ++i) m->AddVertex(r.Point3D(), nullptr);
    TQ3Uns32 nf = r.U32();
    TQ3Uns32 nc = r.U32();
    r.CheckCount(TQ3Uns64(nf) + nc, 8, 2);
    m->faces.reserve(nf);
    m->contours.reserve(TQ3Uns64(nf) + nc);
    m->edges.reserve(TQ3Uns64(nv) * 3);
    std::vector<TQ3Uns32> ids;
    TQ3Uns32 facesRead = 0, contoursRead = 0;
    for (TQ3Uns64 i = 0; i < TQ3Uns64(nf) + nc; ++i) {
      TQ3Int32 count = r.I32();
      TQ3Uns32 n = count < 0 ? TQ3Uns32(-std::int64_t(count)) : TQ3Uns32(count);
      if (n == 0) FailRead(kQ3ErrorInvalidData, "a mesh face or contour has no vertices");
      r.CheckCount(n, 4, 1);
      ids.resize(n);
      r.Indices(ids.data(), n, 4);
      for (TQ3Uns32 id : ids)
        if (id >= nv) FailRead(kQ3ErrorInvalidData, "a mesh face names a vertex the mesh does not have");
      if (count > 0) {
        m->AddFace(ids);
        ++facesRead;
      } else {
        if (m->faces.empty()) FailRead(kQ3ErrorInvalidData, "a mesh contour comes before any face");
        m->AddContour(TQ3Uns32(m->faces.size() - 1), ids);
        ++contoursRead;
      }
    }
    if (facesRead != nf || contoursRead != nc) PostWarning(kQ3WarningInconsistentData);
  });
  ctx.ReadSubObjects(m, entry);
  return object;
}

MeshGeom* MeshOf(TQ3Object mesh) {
  if (mesh && mesh == static_cast<TQ3Object>(gLastMesh)) return gLastMesh;
  MeshGeom* m = As<MeshGeom>(mesh, kQ3GeometryTypeMesh);
  if (m) gLastMesh = m;
  return m;
}

template <class H>
MeshGeom* Part(H handle, PartKind kind, TQ3Uns32& id) {
  MeshGeom* mesh = nullptr;
  if (!MeshGeom::Decode<H>(handle, kind, mesh, id)) {
    PostError(kQ3ErrorInvalidMeshPart);
    return nullptr;
  }
  bool live = kind == kVertexPart    ? mesh->VertexAt(id) != nullptr
              : kind == kFacePart    ? mesh->FaceAt(id) != nullptr
              : kind == kContourPart ? mesh->ContourAt(id) != nullptr
                                     : mesh->EdgeAt(id) != nullptr;
  if (!live) {
    PostError(kQ3ErrorInvalidMeshPart);
    return nullptr;
  }
  return mesh;
}

// A part of the given mesh, or null with the error posted.
template <class H>
bool PartOf(MeshGeom* mesh, H handle, PartKind kind, TQ3Uns32& id) {
  MeshGeom* owner = Part(handle, kind, id);
  if (owner && owner != mesh) {
    PostError(kQ3ErrorInvalidMeshPart);
    return false;
  }
  return owner != nullptr;
}

TQ3PlaneEquation PlaneOf(MeshGeom* m, const MFace& f, bool& ok) {
  const MContour& c = m->contours[f.contours.front()];
  double nx = 0, ny = 0, nz = 0, cx = 0, cy = 0, cz = 0;
  const TQ3Uns32* corners = m->CornersOf(c);
  size_t n = c.count;
  for (size_t i = 0; i < n; ++i) {
    const TQ3Point3D& a = m->vertices[corners[i]].point;
    const TQ3Point3D& b = m->vertices[corners[(i + 1) % n]].point;
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
    cx += a.x;
    cy += a.y;
    cz += a.z;
  }
  double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  TQ3PlaneEquation plane{{0, 0, 0}, 0};
  ok = len > 0 && n > 0;
  if (!ok) return plane;
  plane.normal = {float(nx / len), float(ny / len), float(nz / len)};
  plane.constant = float(-(nx * cx + ny * cy + nz * cz) / (len * double(n)));
  return plane;
}

}  // namespace

void RegisterMeshClass() {
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeMesh, "Mesh", MakeMesh, ReadMesh, true);
  AddPartClass(kCornersPart, "MeshCorners");
  AddPartClass(kEdgesPart, "MeshEdges");
}

}  // namespace q3d

using namespace q3d;

TQ3GeometryObject Q3Mesh_New() { return NewObject(kQ3GeometryTypeMesh).release(); }

TQ3MeshVertex Q3Mesh_VertexNew(TQ3GeometryObject mesh, const TQ3Vertex3D* vertex) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(vertex) || !ValidAttributeSet(vertex->attributeSet)) return nullptr;
  return m->Handle<TQ3MeshVertex>(kVertexPart, m->AddVertex(vertex->point, vertex->attributeSet));
}

TQ3Status Q3Mesh_VertexDelete(TQ3GeometryObject mesh, TQ3MeshVertex vertex) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, vertex, kVertexPart, id)) return kQ3Failure;
  m->SyncEdges();
  m->SyncFaces();
  std::vector<TQ3Uns32> using_(m->vertices[id].faces.begin(), m->vertices[id].faces.end());
  for (TQ3Uns32 f : using_) m->DeleteFace(f);
  MVertex& v = m->vertices[id];
  v.live = false;
  m->vertexSets.Set(id, Ref(), m->vertices.size());
  v.faces.clear();
  v.edges.clear();
  --m->liveVertices;
  m->vertexRanks.Changed();
  return kQ3Success;
}

TQ3MeshFace Q3Mesh_FaceNew(TQ3GeometryObject mesh, TQ3Uns32 numVertices, const TQ3MeshVertex* vertices,
                           TQ3AttributeSet attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !ValidAttributeSet(attributeSet)) return nullptr;
  if (numVertices == 0 || !CheckPointer(vertices)) {
    if (numVertices == 0) PostError(kQ3ErrorGeometryInsufficientNumberOfPoints);
    return nullptr;
  }
  // The corners go straight to the end of the mesh's corner array; a bad handle takes them back.
  const auto first = TQ3Uns32(m->corners.size());
  MakeRoom(m->corners, numVertices, kFirstCorners);
  for (TQ3Uns32 i = 0; i < numVertices; ++i) {
    TQ3Uns32 id = 0;
    // A handle of the mesh's own live vertices is read in place; any other posts its error.
    if (!m->OwnVertex(vertices[i], id) && !PartOf(m, vertices[i], kVertexPart, id)) {
      m->corners.resize(first);
      return nullptr;
    }
    m->corners.push_back(id);
  }
  return m->Handle<TQ3MeshFace>(kFacePart, m->AddFace(first, numVertices, attributeSet));
}

TQ3Status Q3Mesh_FaceDelete(TQ3GeometryObject mesh, TQ3MeshFace face) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, face, kFacePart, id)) return kQ3Failure;
  m->DeleteFace(id);
  return kQ3Success;
}

TQ3MeshContour Q3Mesh_FaceToContour(TQ3GeometryObject mesh, TQ3MeshFace containerFace, TQ3MeshFace face) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 container, id;
  if (!m || !PartOf(m, containerFace, kFacePart, container) || !PartOf(m, face, kFacePart, id)) return nullptr;
  if (container == id) {
    PostError(kQ3ErrorInvalidParameter);
    return nullptr;
  }
  return m->Handle<TQ3MeshContour>(kContourPart, m->MoveToContour(container, id));
}

TQ3Status Q3Mesh_DelayUpdates(TQ3GeometryObject mesh) { return MeshOf(mesh) ? kQ3Success : kQ3Failure; }
TQ3Status Q3Mesh_ResumeUpdates(TQ3GeometryObject mesh) { return MeshOf(mesh) ? kQ3Success : kQ3Failure; }

TQ3Status Q3Mesh_GetNumVertices(TQ3GeometryObject mesh, TQ3Uns32* numVertices) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(numVertices)) return kQ3Failure;
  *numVertices = m->liveVertices;
  return kQ3Success;
}

TQ3Status Q3Mesh_GetNumFaces(TQ3GeometryObject mesh, TQ3Uns32* numFaces) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(numFaces)) return kQ3Failure;
  *numFaces = m->liveFaces;
  return kQ3Success;
}

TQ3Status Q3Mesh_GetNumEdges(TQ3GeometryObject mesh, TQ3Uns32* numEdges) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(numEdges)) return kQ3Failure;
  m->SyncEdges();
  *numEdges = m->liveEdges;
  return kQ3Success;
}

TQ3Status Q3Mesh_GetNumCorners(TQ3GeometryObject mesh, TQ3Uns32* numCorners) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(numCorners)) return kQ3Failure;
  TQ3Uns32 n = 0;
  std::vector<TQ3Uns32> seen;
  for (const MFace& f : m->faces) {
    if (!f.live) continue;
    seen.clear();
    for (TQ3Uns32 cid : f.contours) {
      const MContour& c = m->contours[cid];
      for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i)
        if (m->cornerSets.Get(i) && std::find(seen.begin(), seen.end(), m->corners[i]) == seen.end()) {
          seen.push_back(m->corners[i]);
          ++n;
        }
    }
  }
  *numCorners = n;
  return kQ3Success;
}

TQ3Status Q3Mesh_GetParts(TQ3GeometryObject mesh, TQ3MeshParts* parts) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(parts)) return kQ3Failure;
  TQ3MeshParts& p = *parts;
  for (auto* list : {&p.faceContours, &p.contourCorners, &p.corners, &p.edges, &p.vertexFaceStarts, &p.vertexFaces})
    list->clear();
  for (auto* sets : {&p.vertexSets, &p.cornerSets, &p.faceSets, &p.edgeSets}) sets->clear();
  p.points.clear();
  p.points.reserve(m->liveVertices);
  p.vertexSets.reserve(m->liveVertices);
  for (TQ3Uns32 id = 0; id < m->vertices.size(); ++id) {
    if (!m->vertices[id].live) continue;
    p.points.push_back(m->vertices[id].point);
    p.vertexSets.push_back(m->vertexSets.Get(id));
  }
  p.faceContours.reserve(std::size_t(m->liveFaces) + 1);
  p.faceSets.reserve(m->liveFaces);
  // Most meshes have no deleted vertex and no corner set: their corners are copied by the run,
  // each contour's vertex ids being their indices, and the null sets are filled in once.
  const bool vertexIds = !m->vertexRanks.holes;
  const bool anyCornerSets = !m->cornerSets.sets.empty();
  p.corners.reserve(m->corners.size());
  bool cornerSets = false;
  for (TQ3Uns32 id = 0; id < m->faces.size(); ++id) {
    const MFace& f = m->faces[id];
    if (!f.live) continue;
    p.faceSets.push_back(f.set.get());
    p.faceContours.push_back(TQ3Uns32(p.contourCorners.size()));
    for (TQ3Uns32 cid : f.contours) {
      const MContour& c = m->contours[cid];
      p.contourCorners.push_back(TQ3Uns32(p.corners.size()));
      const TQ3Uns32* run = m->CornersOf(c);
      if (vertexIds)
        p.corners.insert(p.corners.end(), run, run + c.count);
      else
        for (TQ3Uns32 i = 0; i < c.count; ++i) p.corners.push_back(m->VertexIndex(run[i]));
      for (TQ3Uns32 i = c.first; anyCornerSets && i < c.first + c.count; ++i) {
        p.cornerSets.push_back(m->cornerSets.Get(i));
        cornerSets = cornerSets || p.cornerSets.back();
      }
    }
  }
  if (!anyCornerSets) p.cornerSets.assign(p.corners.size(), nullptr);
  p.faceContours.push_back(TQ3Uns32(p.contourCorners.size()));
  p.contourCorners.push_back(TQ3Uns32(p.corners.size()));
  const bool listEdges = p.wantEdges || m->HasEdgeSets();
  if (listEdges) m->SyncEdges();
  p.edges.reserve(listEdges ? 2 * std::size_t(m->liveEdges) : 0);
  p.edgeSets.reserve(listEdges ? m->liveEdges : 0);
  for (TQ3Uns32 id = 0; listEdges && id < m->edges.size(); ++id) {
    const MEdge& e = m->edges[id];
    if (!e.live()) continue;
    p.edges.push_back(m->VertexIndex(e.v[0]));
    p.edges.push_back(m->VertexIndex(e.v[1]));
    p.edgeSets.push_back(m->edgeSets.Get(id));
  }
  if (cornerSets) {
    m->SyncFaces();
    for (TQ3Uns32 id = 0; id < m->vertices.size(); ++id) {
      if (!m->vertices[id].live) continue;
      p.vertexFaceStarts.push_back(TQ3Uns32(p.vertexFaces.size()));
      for (TQ3Uns32 fid : m->vertices[id].faces) p.vertexFaces.push_back(m->FaceIndex(fid));
    }
    p.vertexFaceStarts.push_back(TQ3Uns32(p.vertexFaces.size()));
  }
  return kQ3Success;
}

TQ3Status Q3Mesh_GetVertexCoordinates(TQ3GeometryObject mesh, TQ3MeshVertex vertex, TQ3Point3D* coordinates) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, vertex, kVertexPart, id) || !CheckPointer(coordinates)) return kQ3Failure;
  *coordinates = m->vertices[id].point;
  return kQ3Success;
}

TQ3Status Q3Mesh_SetVertexCoordinates(TQ3GeometryObject mesh, TQ3MeshVertex vertex, const TQ3Point3D* coordinates) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, vertex, kVertexPart, id) || !CheckPointer(coordinates)) return kQ3Failure;
  m->vertices[id].point = *coordinates;
  return kQ3Success;
}

TQ3Status Q3Mesh_GetVertexIndex(TQ3GeometryObject mesh, TQ3MeshVertex vertex, TQ3Uns32* index) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, vertex, kVertexPart, id) || !CheckPointer(index)) return kQ3Failure;
  *index = m->VertexIndex(id);
  return kQ3Success;
}

TQ3Status Q3Mesh_GetVertexAttributeSet(TQ3GeometryObject mesh, TQ3MeshVertex vertex, TQ3AttributeSet* attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, vertex, kVertexPart, id) || !CheckPointer(attributeSet)) return kQ3Failure;
  *attributeSet = m->vertexSets.At(id).Copy().release();
  return kQ3Success;
}

TQ3Status Q3Mesh_SetVertexAttributeSet(TQ3GeometryObject mesh, TQ3MeshVertex vertex, TQ3AttributeSet attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, vertex, kVertexPart, id) || !ValidAttributeSet(attributeSet)) return kQ3Failure;
  m->vertexSets.Set(id, Ref::Share(attributeSet), m->vertices.size());
  return kQ3Success;
}

TQ3Status Q3Mesh_GetFaceNumVertices(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3Uns32* numVertices) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, face, kFacePart, id) || !CheckPointer(numVertices)) return kQ3Failure;
  TQ3Uns32 n = 0;
  for (TQ3Uns32 cid : m->faces[id].contours) n += m->contours[cid].count;
  *numVertices = n;
  return kQ3Success;
}

TQ3Status Q3Mesh_GetFaceNumContours(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3Uns32* numContours) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, face, kFacePart, id) || !CheckPointer(numContours)) return kQ3Failure;
  *numContours = TQ3Uns32(m->faces[id].contours.size());
  return kQ3Success;
}

TQ3Status Q3Mesh_GetFaceIndex(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3Uns32* index) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, face, kFacePart, id) || !CheckPointer(index)) return kQ3Failure;
  *index = m->FaceIndex(id);
  return kQ3Success;
}

TQ3Status Q3Mesh_GetFacePlaneEquation(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3PlaneEquation* planeEquation) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, face, kFacePart, id) || !CheckPointer(planeEquation)) return kQ3Failure;
  bool ok = false;
  *planeEquation = PlaneOf(m, m->faces[id], ok);
  if (!ok) {
    PostWarning(kQ3WarningDegenerateGeometry);
    return kQ3Failure;
  }
  return kQ3Success;
}

TQ3Status Q3Mesh_GetFaceAttributeSet(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3AttributeSet* attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, face, kFacePart, id) || !CheckPointer(attributeSet)) return kQ3Failure;
  *attributeSet = m->faces[id].set.Copy().release();
  return kQ3Success;
}

TQ3Status Q3Mesh_SetFaceAttributeSet(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3AttributeSet attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, face, kFacePart, id) || !ValidAttributeSet(attributeSet)) return kQ3Failure;
  m->faces[id].set = Ref::Share(attributeSet);
  return kQ3Success;
}

TQ3Status Q3Mesh_GetCornerAttributeSet(TQ3GeometryObject mesh, TQ3MeshVertex vertex, TQ3MeshFace face,
                                       TQ3AttributeSet* attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 vid, fid;
  if (!m || !PartOf(m, vertex, kVertexPart, vid) || !PartOf(m, face, kFacePart, fid) || !CheckPointer(attributeSet))
    return kQ3Failure;
  for (TQ3Uns32 cid : m->faces[fid].contours) {
    const MContour& c = m->contours[cid];
    for (TQ3Uns32 i = c.first; i < c.first + c.count; ++i)
      if (m->corners[i] == vid) {
        *attributeSet = m->cornerSets.At(i).Copy().release();
        return kQ3Success;
      }
  }
  PostError(kQ3ErrorInvalidMeshPart);
  return kQ3Failure;
}

TQ3Status Q3Mesh_SetCornerAttributeSet(TQ3GeometryObject mesh, TQ3MeshVertex vertex, TQ3MeshFace face,
                                       TQ3AttributeSet attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 vid, fid;
  if (!m || !PartOf(m, vertex, kVertexPart, vid) || !PartOf(m, face, kFacePart, fid) ||
      !ValidAttributeSet(attributeSet))
    return kQ3Failure;
  if (!m->SetCorner(vid, fid, attributeSet)) {
    PostError(kQ3ErrorInvalidMeshPart);
    return kQ3Failure;
  }
  return kQ3Success;
}

TQ3Status Q3Mesh_GetEdgeVertices(TQ3GeometryObject mesh, TQ3MeshEdge edge, TQ3MeshVertex* vertex1,
                                 TQ3MeshVertex* vertex2) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, edge, kEdgePart, id) || !CheckPointer(vertex1) || !CheckPointer(vertex2)) return kQ3Failure;
  *vertex1 = m->Handle<TQ3MeshVertex>(kVertexPart, m->edges[id].v[0]);
  *vertex2 = m->Handle<TQ3MeshVertex>(kVertexPart, m->edges[id].v[1]);
  return kQ3Success;
}

TQ3Status Q3Mesh_GetEdgeAttributeSet(TQ3GeometryObject mesh, TQ3MeshEdge edge, TQ3AttributeSet* attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, edge, kEdgePart, id) || !CheckPointer(attributeSet)) return kQ3Failure;
  *attributeSet = m->edgeSets.At(id).Copy().release();
  return kQ3Success;
}

TQ3Status Q3Mesh_SetEdgeAttributeSet(TQ3GeometryObject mesh, TQ3MeshEdge edge, TQ3AttributeSet attributeSet) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, edge, kEdgePart, id) || !ValidAttributeSet(attributeSet)) return kQ3Failure;
  m->edgeSets.Set(id, Ref::Share(attributeSet), m->edges.size());
  return kQ3Success;
}

TQ3Status Q3Mesh_GetContourFace(TQ3GeometryObject mesh, TQ3MeshContour contour, TQ3MeshFace* face) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, contour, kContourPart, id) || !CheckPointer(face)) return kQ3Failure;
  *face = m->Handle<TQ3MeshFace>(kFacePart, m->contours[id].face);
  return kQ3Success;
}

TQ3Status Q3Mesh_GetContourNumVertices(TQ3GeometryObject mesh, TQ3MeshContour contour, TQ3Uns32* numVertices) {
  MeshGeom* m = MeshOf(mesh);
  TQ3Uns32 id;
  if (!m || !PartOf(m, contour, kContourPart, id) || !CheckPointer(numVertices)) return kQ3Failure;
  *numVertices = m->contours[id].count;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Iterators. Each step re-checks the mesh and the part it walks, so an
// iterator over a changed mesh ends early instead of going astray.
static MeshGeom* IteratorMesh(TQ3MeshIterator* it, IteratorKind kind) {
  if (!CheckPointer(it)) return nullptr;
  if (it->kind != kind) return nullptr;
  if (it->mesh && it->mesh == static_cast<TQ3Object>(gLastMesh)) return gLastMesh;
  if (!IsLive(it->mesh) || !it->mesh->IsType(kQ3GeometryTypeMesh)) return nullptr;
  return static_cast<MeshGeom*>(it->mesh);
}

template <class T, class H>
static H NextLive(MeshGeom* m, const std::vector<T>& items, TQ3MeshIterator* it, PartKind kind) {
  while (it->index < items.size() && !IsLivePart(items[it->index])) ++it->index;
  if (it->index >= items.size()) {
    it->kind = kIterNone;
    return nullptr;
  }
  return m->Handle<H>(kind, it->index++);
}

static void Start(TQ3MeshIterator* it, MeshGeom* m, IteratorKind kind, TQ3Uns32 owner) {
  it->mesh = m;
  it->kind = kind;
  it->owner = owner;
  it->index = 0;
  it->subIndex = 0;
}

TQ3MeshVertex Q3Mesh_FirstMeshVertex(TQ3GeometryObject mesh, TQ3MeshIterator* iterator) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(iterator)) return nullptr;
  Start(iterator, m, kIterMeshVertices, 0);
  return Q3Mesh_NextMeshVertex(iterator);
}

TQ3MeshVertex Q3Mesh_NextMeshVertex(TQ3MeshIterator* iterator) {
  MeshGeom* m = IteratorMesh(iterator, kIterMeshVertices);
  return m ? NextLive<MVertex, TQ3MeshVertex>(m, m->vertices, iterator, kVertexPart) : nullptr;
}

TQ3MeshFace Q3Mesh_FirstMeshFace(TQ3GeometryObject mesh, TQ3MeshIterator* iterator) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(iterator)) return nullptr;
  Start(iterator, m, kIterMeshFaces, 0);
  return Q3Mesh_NextMeshFace(iterator);
}

TQ3MeshFace Q3Mesh_NextMeshFace(TQ3MeshIterator* iterator) {
  MeshGeom* m = IteratorMesh(iterator, kIterMeshFaces);
  return m ? NextLive<MFace, TQ3MeshFace>(m, m->faces, iterator, kFacePart) : nullptr;
}

TQ3MeshEdge Q3Mesh_FirstMeshEdge(TQ3GeometryObject mesh, TQ3MeshIterator* iterator) {
  MeshGeom* m = MeshOf(mesh);
  if (!m || !CheckPointer(iterator)) return nullptr;
  Start(iterator, m, kIterMeshEdges, 0);
  return Q3Mesh_NextMeshEdge(iterator);
}

TQ3MeshEdge Q3Mesh_NextMeshEdge(TQ3MeshIterator* iterator) {
  MeshGeom* m = IteratorMesh(iterator, kIterMeshEdges);
  if (m) m->SyncEdges();
  return m ? NextLive<MEdge, TQ3MeshEdge>(m, m->edges, iterator, kEdgePart) : nullptr;
}

TQ3MeshVertex Q3Mesh_FirstFaceVertex(TQ3MeshFace face, TQ3MeshIterator* iterator) {
  TQ3Uns32 id;
  MeshGeom* m = Part(face, kFacePart, id);
  if (!m || !CheckPointer(iterator)) return nullptr;
  Start(iterator, m, kIterFaceVertices, id);
  return Q3Mesh_NextFaceVertex(iterator);
}

TQ3MeshVertex Q3Mesh_NextFaceVertex(TQ3MeshIterator* iterator) {
  MeshGeom* m = IteratorMesh(iterator, kIterFaceVertices);
  MFace* f = m ? m->FaceAt(iterator->owner) : nullptr;
  if (!f) return nullptr;
  while (iterator->index < f->contours.size()) {
    const MContour& c = m->contours[f->contours[iterator->index]];
    if (iterator->subIndex < c.count)
      return m->Handle<TQ3MeshVertex>(kVertexPart, m->corners[c.first + iterator->subIndex++]);
    ++iterator->index;
    iterator->subIndex = 0;
  }
  iterator->kind = kIterNone;
  return nullptr;
}

// Starts an iterator over a list kept by one part.
template <class H, class P, class F>
static H FirstIn(P part, PartKind kind, IteratorKind iter, TQ3MeshIterator* iterator, F next) {
  TQ3Uns32 id;
  MeshGeom* m = Part(part, kind, id);
  if (!m || !CheckPointer(iterator)) return nullptr;
  Start(iterator, m, iter, id);
  return next(iterator);
}

// The next entry of the list a part keeps, as a handle of the given kind.
template <class H, class Owner, class Size, class Item>
static H NextIn(TQ3MeshIterator* iterator, IteratorKind iter, Owner* (MeshGeom::*find)(TQ3Uns32), PartKind kind,
                Size size, Item item) {
  MeshGeom* m = IteratorMesh(iterator, iter);
  Owner* owner = m ? (m->*find)(iterator->owner) : nullptr;
  if (!owner || iterator->index >= size(*owner)) {
    if (iterator) iterator->kind = kIterNone;
    return nullptr;
  }
  return m->Handle<H>(kind, item(*owner, iterator->index++));
}

TQ3MeshContour Q3Mesh_FirstFaceContour(TQ3MeshFace face, TQ3MeshIterator* iterator) {
  return FirstIn<TQ3MeshContour>(face, kFacePart, kIterFaceContours, iterator, Q3Mesh_NextFaceContour);
}

TQ3MeshContour Q3Mesh_NextFaceContour(TQ3MeshIterator* iterator) {
  return NextIn<TQ3MeshContour>(
      iterator, kIterFaceContours, &MeshGeom::FaceAt, kContourPart, [](const MFace& f) { return f.contours.size(); },
      [](const MFace& f, size_t i) { return f.contours[i]; });
}

TQ3MeshVertex Q3Mesh_FirstContourVertex(TQ3MeshContour contour, TQ3MeshIterator* iterator) {
  return FirstIn<TQ3MeshVertex>(contour, kContourPart, kIterContourVertices, iterator, Q3Mesh_NextContourVertex);
}

TQ3MeshVertex Q3Mesh_NextContourVertex(TQ3MeshIterator* iterator) {
  MeshGeom* m = IteratorMesh(iterator, kIterContourVertices);
  const MContour* c = m ? m->ContourAt(iterator->owner) : nullptr;
  if (!c || iterator->index >= c->count) {
    if (iterator) iterator->kind = kIterNone;
    return nullptr;
  }
  return m->Handle<TQ3MeshVertex>(kVertexPart, m->corners[c->first + iterator->index++]);
}

TQ3MeshFace Q3Mesh_FirstVertexFace(TQ3MeshVertex vertex, TQ3MeshIterator* iterator) {
  return FirstIn<TQ3MeshFace>(vertex, kVertexPart, kIterVertexFaces, iterator, Q3Mesh_NextVertexFace);
}

TQ3MeshFace Q3Mesh_NextVertexFace(TQ3MeshIterator* iterator) {
  if (MeshGeom* m = IteratorMesh(iterator, kIterVertexFaces)) m->SyncFaces();
  return NextIn<TQ3MeshFace>(
      iterator, kIterVertexFaces, &MeshGeom::VertexAt, kFacePart, [](const MVertex& v) { return v.faces.size(); },
      [](const MVertex& v, size_t i) { return v.faces[i]; });
}

TQ3MeshEdge Q3Mesh_FirstVertexEdge(TQ3MeshVertex vertex, TQ3MeshIterator* iterator) {
  return FirstIn<TQ3MeshEdge>(vertex, kVertexPart, kIterVertexEdges, iterator, Q3Mesh_NextVertexEdge);
}

TQ3MeshEdge Q3Mesh_NextVertexEdge(TQ3MeshIterator* iterator) {
  if (MeshGeom* m = IteratorMesh(iterator, kIterVertexEdges)) m->SyncEdges();
  return NextIn<TQ3MeshEdge>(
      iterator, kIterVertexEdges, &MeshGeom::VertexAt, kEdgePart, [](const MVertex& v) { return v.edges.size(); },
      [](const MVertex& v, size_t i) { return v.edges[i]; });
}
