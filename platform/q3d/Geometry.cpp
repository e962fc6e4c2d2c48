// Geometry with plain data: points, lines, polylines, triangles, polygons,
// general polygons, boxes, ellipses, markers and pixmap markers.
#include <cstdlib>

#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/Pass.h"

namespace q3d {

// ---------------------------------------------------------------------------
// Vertices and attribute set lists.
bool ValidAttributeSet(TQ3Object set) { return !set || Check(set, kQ3SetTypeAttribute); }

// With a count of zero the array pointer is not looked at, so null passes. The setters run this
// before they store anything, which is what keeps a refused call from changing the object.
bool ValidVertices(const TQ3Vertex3D* vertices, TQ3Uns32 count) {
  if (count && !CheckPointer(vertices)) return false;
  for (TQ3Uns32 i = 0; i < count; ++i)
    if (!ValidAttributeSet(vertices[i].attributeSet)) return false;
  return true;
}

// Does no checking, so the setters call ValidVertices first. A set goes in through Ref::Share,
// where CloneVertices goes through Duplicate: here the geometry refers to the caller's own set
// object.
std::vector<Vertex> ImportVertices(const TQ3Vertex3D* vertices, TQ3Uns32 count) {
  std::vector<Vertex> out(count);
  for (TQ3Uns32 i = 0; i < count; ++i) {
    out[i].point = vertices[i].point;
    out[i].set = Ref::Share(vertices[i].attributeSet);
  }
  return out;
}

// The reference released into an entry belongs to the array from then on, and FreeVertices gives
// it back. The result is null when no array can be allocated, which FreeVertices accepts.
TQ3Vertex3D* ExportVertices(const std::vector<Vertex>& vertices) {
  auto* out = AllocArray<TQ3Vertex3D>(vertices.size());
  if (!out) return nullptr;
  for (size_t i = 0; i < vertices.size(); ++i) {
    out[i].point = vertices[i].point;
    out[i].attributeSet = vertices[i].set.Copy().release();
  }
  return out;
}

// The array does not know its own length, so count must be the number it was exported with: a
// larger one would release what lies past the end. A null array returns at once, whatever the
// count.
void FreeVertices(TQ3Vertex3D* vertices, TQ3Uns32 count) {
  if (!vertices) return;
  for (TQ3Uns32 i = 0; i < count; ++i) Release(vertices[i].attributeSet);
  std::free(vertices);
}

namespace {

// PlanSetList writes 0 when its indices name the items that have a set and 1 when they name those
// without; ReadSetList tests for 0. The null name closes the table.
const EnumName kPackingNames[] = {{"include", 0}, {"exclude", 1}, {nullptr, 0}};

// Sets are duplicated, not shared, so that editing an attribute set of the copy does not show in
// the original. A vertex without a set stays without one.
std::vector<Vertex> CloneVertices(const std::vector<Vertex>& from) {
  std::vector<Vertex> out(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    out[i].point = from[i].point;
    if (from[i].set) out[i].set = Duplicate(from[i].set.get());
  }
  return out;
}

// Null entries keep their places, because the index is what ties a set to its segment or face.
std::vector<Ref> CloneSets(const std::vector<Ref>& from) {
  std::vector<Ref> out(from.size());
  for (size_t i = 0; i < from.size(); ++i)
    if (from[i]) out[i] = Duplicate(from[i].get());
  return out;
}

// The pointers are borrowed and take no reference. Vertices without a set still add a null, since
// PlanSetList uses the position in the list as the vertex index.
std::vector<TQ3Object> SetsOf(const std::vector<Vertex>& vertices) {
  std::vector<TQ3Object> sets;
  for (const Vertex& v : vertices) sets.push_back(v.set.get());
  return sets;
}

// Nulls stay in place here too: entry 3 of the result belongs to segment or face 3.
std::vector<TQ3Object> SetsOf(const std::vector<Ref>& refs) {
  std::vector<TQ3Object> sets;
  for (const Ref& r : refs) sets.push_back(r.get());
  return sets;
}

// Stops at the shorter of the two lists, and a null entry leaves the vertex's set as it was. The
// list is taken by value so that its references can be moved out.
void AssignSets(std::vector<Vertex>& vertices, std::vector<Ref> sets) {
  for (size_t i = 0; i < vertices.size() && i < sets.size(); ++i)
    if (sets[i]) vertices[i].set = std::move(sets[i]);
}

// Writes no count. Geometries with a variable number of points write it themselves beforehand;
// lines and triangles need none.
void WritePoints(Writer& w, const std::vector<Vertex>& vertices) {
  for (const Vertex& v : vertices) {
    w.Point3D(v.point);
    w.NewLine();
  }
}

// The count comes from the file, so it is checked before the vector is sized by it. The sets stay
// empty here and arrive later, through ReadPart.
std::vector<Vertex> ReadPoints(Reader& r, TQ3Uns32 count) {
  r.CheckCount(count, 12, 3);
  std::vector<Vertex> vertices(count);
  for (Vertex& v : vertices) v.point = r.Point3D();
  return vertices;
}

// The common course of the readers below: make the instance, let the callback fill it from the
// entry's data, then read the sub-objects. The data has to come first, because the ReadPart
// methods take the length of their set lists from the vertices already read.
Ref ReadGeometryEntry(ReadContext& ctx, ClassInfo* cls, const Entry& entry,
                      const std::function<void(OpaqueTQ3Object*)>& data) {
  Ref object = NewInstance(cls);
  // FailRead is relied on not to return: the object is used straight after.
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a geometry");
  ctx.WithData(entry, [&] { data(object.get()); });
  ctx.ReadSubObjects(object.get(), entry);
  return object;
}

// The sets of an exported array, released with the array.
template <class T>
T* ExportSets(const std::vector<Ref>& sets) {
  // An empty list becomes a null array, the form that ValidSets and ImportSets take to mean no
  // sets at all.
  if (sets.empty()) return nullptr;
  auto* out = AllocArray<TQ3AttributeSet>(sets.size());
  if (!out) return nullptr;
  for (size_t i = 0; i < sets.size(); ++i) out[i] = sets[i].Copy().release();
  return out;
}

// The caller supplies the length the array was exported with: six for a box, one less than the
// vertices for a polyline.
void FreeSets(TQ3AttributeSet* sets, TQ3Uns32 count) {
  if (!sets) return;
  for (TQ3Uns32 i = 0; i < count; ++i) Release(sets[i]);
  std::free(sets);
}

// A missing array is valid and means that no item has a set of its own. Single entries may be null
// as well, as ValidAttributeSet accepts null.
bool ValidSets(const TQ3AttributeSet* sets, TQ3Uns32 count) {
  if (!sets) return true;
  for (TQ3Uns32 i = 0; i < count; ++i)
    if (!ValidAttributeSet(sets[i])) return false;
  return true;
}

// The result is either empty, for a null array, or exactly count long with nulls kept. That gives
// segmentSets and faceSets their rule of being empty or complete.
std::vector<Ref> ImportSets(const TQ3AttributeSet* sets, TQ3Uns32 count) {
  std::vector<Ref> out;
  if (!sets) return out;
  for (TQ3Uns32 i = 0; i < count; ++i) out.push_back(Ref::Share(sets[i]));
  return out;
}

// ---------------------------------------------------------------------------
struct PointGeom : Geometry {
  using Geometry::Geometry;
  TQ3Point3D point{};
  // The Clone methods go the same way: a new object of the same class record, the Geometry part
  // through CopyGeometry, then the fields of the type itself. A field added to a geometry must be
  // added to its Clone too, or copies come out with the default value.
  Ref Clone() const override {
    Ref copy(new PointGeom(cls));
    auto* g = static_cast<PointGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->point = point;
    return copy;
  }
  void WriteData(WriteContext& ctx) const override { ctx.w().Point3D(point); }
  void Submit(Pass& pass) const override { SubmitPoint(pass, attributeSet.get(), point); }
};

// Lines and triangles: a fixed number of vertices, each with its attribute set.
template <size_t N>
struct FixedGeom : Geometry {
  using Geometry::Geometry;
  // Holds N entries from construction on, and ReadFixed and SetFixed replace it with N again.
  // GetFixed depends on this, as it indexes up to N - 1 without looking at the size.
  std::vector<Vertex> vertices = std::vector<Vertex>(N);
  Ref Clone() const override {
    Ref copy(new FixedGeom(cls));
    auto* g = static_cast<FixedGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->vertices = CloneVertices(vertices);
    return copy;
  }
  void WriteData(WriteContext& ctx) const override { WritePoints(ctx.w(), vertices); }
  // When no vertex has a set, PlanSetList adds nothing and only the part common to geometries is
  // planned.
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    PlanSetList(plan, kVertexSetListPart, SetsOf(vertices));
    Geometry::PlanSubObjects(ctx, plan);
  }
  // False means the part is not one this geometry knows. A vertex set list is read for N items, so
  // that its entries line up with the vertices.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type != kVertexSetListPart) return false;
    AssignSets(vertices, ReadSetList(ctx, e, TQ3Uns32(N)));
    return true;
  }
  void Submit(Pass& pass) const override {
    // Two points are drawn as a polyline with no segment sets; three make a polygon of a single
    // contour. The choice is made at compile time from N.
    if constexpr (N == 2)
      SubmitPolyLine(pass, attributeSet.get(), vertices, {});
    else
      SubmitPolygon(pass, attributeSet.get(), {&vertices});
  }
};
using LineGeom = FixedGeom<2>;
using TriangleGeom = FixedGeom<3>;

struct PolyLineGeom : Geometry {
  using Geometry::Geometry;
  // At least two for a polyline and three for a polygon once data has been set or read. An object
  // fresh from its factory has none, so code here must cope with an empty list.
  std::vector<Vertex> vertices;
  std::vector<Ref> segmentSets;  // empty or one per segment
  Ref Clone() const override {
    Ref copy(new PolyLineGeom(cls));
    auto* g = static_cast<PolyLineGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->vertices = CloneVertices(vertices);
    g->segmentSets = CloneSets(segmentSets);
    return copy;
  }
  // The count goes before the points because ReadPolyLine needs it to know how many to read.
  void WriteData(WriteContext& ctx) const override {
    ctx.w().U32(TQ3Uns32(vertices.size()));
    ctx.w().NewLine();
    WritePoints(ctx.w(), vertices);
  }
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    PlanSetList(plan, kVertexSetListPart, SetsOf(vertices));
    PlanSetList(plan, kGeometrySetListPart, SetsOf(segmentSets));
    Geometry::PlanSubObjects(ctx, plan);
  }
  // Both lists are measured against the vertices, which ReadGeometryEntry has read by this time.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type == kVertexSetListPart) {
      AssignSets(vertices, ReadSetList(ctx, e, TQ3Uns32(vertices.size())));
      return true;
    }
    if (e.cls->type == kGeometrySetListPart) {
      // Four vertices make three segments. The empty case needs its own branch: ReadPolyLine tests
      // the minimum after the sub-objects are read, so no vertices can get this far, and 0 - 1
      // would wrap to 4294967295.
      TQ3Uns32 segments = vertices.empty() ? 0 : TQ3Uns32(vertices.size() - 1);
      segmentSets = ReadSetList(ctx, e, segments);
      return true;
    }
    return false;
  }
  void Submit(Pass& pass) const override { SubmitPolyLine(pass, attributeSet.get(), vertices, segmentSets); }
};

// Stores, writes and reads its vertices as a polyline does, and differs in what it draws: one
// closed contour, without the segment sets. It has a Clone of its own because the inherited one
// would make a PolyLineGeom, which would then be drawn as an open line.
struct PolygonGeom : PolyLineGeom {
  using PolyLineGeom::PolyLineGeom;
  Ref Clone() const override {
    Ref copy(new PolygonGeom(cls));
    auto* g = static_cast<PolygonGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->vertices = CloneVertices(vertices);
    return copy;
  }
  void Submit(Pass& pass) const override { SubmitPolygon(pass, attributeSet.get(), {&vertices}); }
};

// The values match the range test in GeneralPolygonGeom::ReadPart, so a name added here needs that
// limit raised too.
const EnumName kHintNames[] = {{"Complex", 0}, {"Concave", 1}, {"Convex", 2}, {nullptr, 0}};
constexpr TQ3ObjectType kGeneralPolygonHintPart = Q3FourCC("gplh");

struct GeneralPolygonGeom : Geometry {
  using Geometry::Geometry;
  // One list of vertices for each contour. SetGeneralPolygon and ReadGeneralPolygon both refuse an
  // empty list of contours and a contour of fewer than three points.
  std::vector<std::vector<Vertex>> contours;
  TQ3GeneralPolygonShapeHint hint = kQ3GeneralPolygonShapeHintComplex;
  Ref Clone() const override {
    Ref copy(new GeneralPolygonGeom(cls));
    auto* g = static_cast<GeneralPolygonGeom*>(copy.get());
    g->CopyGeometry(*this);
    for (const auto& c : contours) g->contours.push_back(CloneVertices(c));
    g->hint = hint;
    return copy;
  }
  // Contours of 4 and 3 points are written as 2, then 4 and its four points, then 3 and its three
  // points. ReadGeneralPolygon reads back in this order.
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    w.U32(TQ3Uns32(contours.size()));
    w.NewLine();
    for (const auto& c : contours) {
      w.U32(TQ3Uns32(c.size()));
      w.NewLine();
      WritePoints(w, c);
    }
  }
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    // Complex is the value a new object starts with, so it is left out of the file and reading
    // gives it back all the same.
    if (hint != kQ3GeneralPolygonShapeHintComplex) {
      // Copied into a local so that the planned step carries the value itself and does not depend
      // on this object when it runs.
      TQ3Uns32 h = hint;
      plan.Add([h](WriteContext& c) { c.WritePart(kGeneralPolygonHintPart, [h](Writer& w) { w.Enum(h, kHintNames); }); });
    }
    // The contours are run together into one list. With contours of 4 and 3 points, the first
    // vertex of the second contour has index 4, and ReadPart must count the same way.
    std::vector<TQ3Object> sets;
    for (const auto& c : contours)
      for (const Vertex& v : c) sets.push_back(v.set.get());
    PlanSetList(plan, kVertexSetListPart, sets);
    Geometry::PlanSubObjects(ctx, plan);
  }
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type == kGeneralPolygonHintPart) {
      TQ3Uns32 h = ctx.WithData(e, [&] { return ctx.r().Enum(kHintNames); });
      // A value outside the table falls back to Complex, so the stored hint is one of the three
      // known ones.
      hint = h <= 2 ? TQ3GeneralPolygonShapeHint(h) : kQ3GeneralPolygonShapeHintComplex;
      return true;
    }
    if (e.cls->type != kVertexSetListPart) return false;
    // The list in the file covers the vertices of all contours together, so its length is their
    // sum.
    size_t total = 0;
    for (const auto& c : contours) total += c.size();
    std::vector<Ref> sets = ReadSetList(ctx, e, TQ3Uns32(total));
    // Runs on across the contours, matching the flattened order in PlanSubObjects. It moves on for
    // vertices without a set too; otherwise the sets after a gap would land on the wrong vertices.
    size_t k = 0;
    for (auto& c : contours) {
      for (Vertex& v : c) {
        if (k < sets.size() && sets[k]) v.set = std::move(sets[k]);
        ++k;
      }
    }
    return true;
  }
  void Submit(Pass& pass) const override {
    // Points at the contours in place instead of copying them, so the list is good only while this
    // object is left unchanged.
    std::vector<const std::vector<Vertex>*> parts;
    for (const auto& c : contours) parts.push_back(&c);
    SubmitPolygon(pass, attributeSet.get(), parts);
  }
};

struct BoxGeom : Geometry {
  using Geometry::Geometry;
  TQ3Point3D origin{0, 0, 0};
  // Together with the origin these are the values that stand when ReadBox finds no data.
  TQ3Vector3D orientation{0, 1, 0}, majorAxis{0, 0, 1}, minorAxis{1, 0, 0};
  std::vector<Ref> faceSets;  // empty or six
  Ref Clone() const override {
    Ref copy(new BoxGeom(cls));
    auto* g = static_cast<BoxGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->origin = origin;
    g->orientation = orientation;
    g->majorAxis = majorAxis;
    g->minorAxis = minorAxis;
    g->faceSets = CloneSets(faceSets);
    return copy;
  }
  // The origin goes last, although it comes first in the struct; ReadBox expects the three vectors
  // before it.
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    w.Vector3D(orientation);
    w.NewLine();
    w.Vector3D(majorAxis);
    w.NewLine();
    w.Vector3D(minorAxis);
    w.NewLine();
    w.Point3D(origin);
  }
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    PlanSetList(plan, kFaceSetListPart, SetsOf(faceSets));
    Geometry::PlanSubObjects(ctx, plan);
  }
  // ReadSetList returns six entries whichever faces are listed, with null for faces without a set,
  // so faceSets keeps its length of none or six.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type != kFaceSetListPart) return false;
    faceSets = ReadSetList(ctx, e, 6);
    return true;
  }
  void Submit(Pass& pass) const override {
    // The two null pointers are the places for attribute sets in the C struct. The sets are passed
    // beside it as references, so the struct needs none.
    TQ3BoxData d{origin, orientation, majorAxis, minorAxis, nullptr, nullptr};
    SubmitBox(pass, attributeSet.get(), d, faceSets);
  }
};

struct EllipseGeom : Geometry {
  using Geometry::Geometry;
  TQ3Point3D origin{0, 0, 0};
  // A unit circle in the xy plane, with u running over 0 to 1, is what remains when a file gives
  // no data.
  TQ3Vector3D majorRadius{1, 0, 0}, minorRadius{0, 1, 0};
  float uMin = 0, uMax = 1;
  Ref Clone() const override {
    Ref copy(new EllipseGeom(cls));
    auto* g = static_cast<EllipseGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->origin = origin;
    g->majorRadius = majorRadius;
    g->minorRadius = minorRadius;
    g->uMin = uMin;
    g->uMax = uMax;
    return copy;
  }
  // The u range goes last because ReadEllipse accepts data that ends after the origin.
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    w.Vector3D(majorRadius);
    w.NewLine();
    w.Vector3D(minorRadius);
    w.NewLine();
    w.Point3D(origin);
    w.NewLine();
    w.F32(uMin);
    w.F32(uMax);
  }
  void Submit(Pass& pass) const override {
    SubmitEllipse(pass, attributeSet.get(), TQ3EllipseData{origin, majorRadius, minorRadius, uMin, uMax, nullptr});
  }
};

// Shared by bitmaps and pixmaps, for bit order and byte order alike.
const EnumName kEndianNames[] = {{"BigEndian", 0}, {"LittleEndian", 1}, {nullptr, 0}};

// A bitmap with one bit for each pixel, as the smallest row of (width + 7) / 8 bytes shows, placed
// at a point with a whole-number offset.
struct MarkerGeom : Geometry {
  using Geometry::Geometry;
  TQ3Point3D location{};
  TQ3Int32 xOffset = 0, yOffset = 0;
  TQ3Uns32 width = 0, height = 0, rowBytes = 0;
  TQ3Endian bitOrder = kQ3EndianBig;
  // The marker's own copy of the pixels, rowBytes * height bytes long once it has been set or
  // read.
  std::vector<TQ3Uns8> image;
  Ref Clone() const override {
    Ref copy(new MarkerGeom(cls));
    auto* g = static_cast<MarkerGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->location = location;
    g->xOffset = xOffset;
    g->yOffset = yOffset;
    g->width = width;
    g->height = height;
    g->rowBytes = rowBytes;
    g->bitOrder = bitOrder;
    g->image = image;
    return copy;
  }
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    w.Point3D(location);
    w.NewLine();
    w.I32(xOffset);
    w.I32(yOffset);
    w.NewLine();
    w.U32(width);
    w.U32(height);
    w.U32(rowBytes);
    w.Enum(bitOrder, kEndianNames);
    w.NewLine();
    w.Raw(image.data(), image.size());
  }
  void Submit(Pass& pass) const override {
    // The C struct has a plain pointer where this method is const, hence the cast. The bytes are
    // lent for the call and remain the marker's.
    TQ3MarkerData d{location, xOffset, yOffset,
                    TQ3Bitmap{const_cast<TQ3Uns8*>(image.data()), width, height, rowBytes, bitOrder}, nullptr};
    // Draws only when the buffer really covers the rows the struct announces. The product is taken
    // in size_t so that it is not cut to 32 bits on 64-bit systems.
    if (image.size() >= size_t(rowBytes) * height) SubmitBitmapMarker(pass, attributeSet.get(), d);
  }
};

// The bytes of a rowBytes x height image, or false when they cannot be.
bool ImageSize(TQ3Uns32 rowBytes, TQ3Uns32 height, TQ3Uns32 minRowBytes, size_t& size) {
  // Rows may be longer than needed, for padding, but not shorter. A bitmap 10 pixels wide needs
  // (10 + 7) / 8 = 2 bytes a row, so a rowBytes of 1 is refused.
  if (rowBytes < minRowBytes) return false;
  // Multiplied in 64 bits: 65536 rows of 65536 bytes would come out as 0 in 32 bits and pass the
  // limit below.
  TQ3Uns64 bytes = TQ3Uns64(rowBytes) * height;
  // The limit is 2 to the power 30 bytes, and exactly that much is still accepted. A height of
  // zero gives size 0 and is valid.
  if (bytes > (TQ3Uns64(1) << 30)) return false;
  size = size_t(bytes);
  return true;
}

struct PixmapMarkerGeom : Geometry {
  using Geometry::Geometry;
  TQ3Point3D position{};
  TQ3Int32 xOffset = 0, yOffset = 0;
  Pixmap pixmap;
  Ref Clone() const override {
    Ref copy(new PixmapMarkerGeom(cls));
    auto* g = static_cast<PixmapMarkerGeom*>(copy.get());
    g->CopyGeometry(*this);
    g->position = position;
    g->xOffset = xOffset;
    g->yOffset = yOffset;
    // Pixmap::Copy duplicates the storage, so the pixels of the clone can be changed without
    // touching this marker.
    g->pixmap = pixmap.Copy();
    return copy;
  }
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    w.Point3D(position);
    w.NewLine();
    w.I32(xOffset);
    w.I32(yOffset);
    w.NewLine();
    pixmap.Write(w);
  }
  void Submit(Pass& pass) const override {
    TQ3PixmapMarkerData d{position, xOffset, yOffset, {}, nullptr};
    pixmap.Export(d.pixmap);
    // Export leaves a reference in the struct that someone has to give back. This Ref takes it
    // over and releases it when the method ends, after the marker has been submitted.
    Ref image(d.pixmap.image);
    SubmitPixmapMarker(pass, attributeSet.get(), d);
  }
};

// The factories hand the class record on to the object, which Clone later uses to make copies of
// the same class. An object made here has default values until a setter or a reader fills it.
OpaqueTQ3Object* MakePoint(ClassInfo* c) { return new PointGeom(c); }
OpaqueTQ3Object* MakeLine(ClassInfo* c) { return new LineGeom(c); }
OpaqueTQ3Object* MakePolyLine(ClassInfo* c) { return new PolyLineGeom(c); }
OpaqueTQ3Object* MakeTriangle(ClassInfo* c) { return new TriangleGeom(c); }
OpaqueTQ3Object* MakePolygon(ClassInfo* c) { return new PolygonGeom(c); }
OpaqueTQ3Object* MakeGeneralPolygon(ClassInfo* c) { return new GeneralPolygonGeom(c); }
OpaqueTQ3Object* MakeBox(ClassInfo* c) { return new BoxGeom(c); }
OpaqueTQ3Object* MakeEllipse(ClassInfo* c) { return new EllipseGeom(c); }
OpaqueTQ3Object* MakeMarker(ClassInfo* c) { return new MarkerGeom(c); }
OpaqueTQ3Object* MakePixmapMarker(ClassInfo* c) { return new PixmapMarkerGeom(c); }
OpaqueTQ3Object* MakeGeometry(ClassInfo* c) { return new Geometry(c); }

Ref ReadPoint(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  return ReadGeometryEntry(ctx, cls, e, [&](OpaqueTQ3Object* o) { static_cast<PointGeom*>(o)->point = ctx.r().Point3D(); });
}

template <size_t N>
Ref ReadFixed(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  // No count is read, as the class itself fixes the number of points. The new vector has N
  // entries, as FixedGeom requires.
  return ReadGeometryEntry(ctx, cls, e,
                           [&](OpaqueTQ3Object* o) { static_cast<FixedGeom<N>*>(o)->vertices = ReadPoints(ctx.r(), N); });
}

// Serves polylines and polygons alike. The cast to PolyLineGeom holds for both because PolygonGeom
// derives from it.
Ref ReadPolyLine(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  Ref object = ReadGeometryEntry(ctx, cls, e, [&](OpaqueTQ3Object* o) {
    TQ3Uns32 n = ctx.r().U32();
    static_cast<PolyLineGeom*>(o)->vertices = ReadPoints(ctx.r(), n);
  });
  auto* g = static_cast<PolyLineGeom*>(object.get());
  // The one difference between the two classes in reading: a polygon with two points is refused,
  // while a polyline with two is accepted.
  TQ3Uns32 minimum = cls->type == kQ3GeometryTypePolygon ? 3 : 2;
  if (g->vertices.size() < minimum)
    FailRead(kQ3ErrorGeometryInsufficientNumberOfPoints, "a line or polygon has too few points");
  return object;
}

Ref ReadGeneralPolygon(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  return ReadGeometryEntry(ctx, cls, e, [&](OpaqueTQ3Object* o) {
    auto* g = static_cast<GeneralPolygonGeom*>(o);
    Reader& r = ctx.r();
    TQ3Uns32 n = r.U32();
    // The sizes given are for the smallest contour: 36 and 9 are three times the 12 and 3 that
    // ReadPoints gives for one point, and the 4 and 1 stand for the contour's own count.
    r.CheckCount(n, 4 + 36, 1 + 9);
    if (n == 0) FailRead(kQ3ErrorGeometryInsufficientNumberOfPoints, "a general polygon has no contours");
    for (TQ3Uns32 i = 0; i < n; ++i) {
      TQ3Uns32 count = r.U32();
      // Tested before the points are read, so a contour that is too short stops the reading at
      // once.
      if (count < 3) FailRead(kQ3ErrorGeometryInsufficientNumberOfPoints, "a contour has fewer than three points");
      g->contours.push_back(ReadPoints(r, count));
    }
  });
}

Ref ReadBox(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  return ReadGeometryEntry(ctx, cls, e, [&](OpaqueTQ3Object* o) {
    auto* g = static_cast<BoxGeom*>(o);
    Reader& r = ctx.r();
    if (r.AtEndOfData()) return;  // a box with no data is the unit box
    g->orientation = r.Vector3D();
    g->majorAxis = r.Vector3D();
    g->minorAxis = r.Vector3D();
    g->origin = r.Point3D();
  });
}

Ref ReadEllipse(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  return ReadGeometryEntry(ctx, cls, e, [&](OpaqueTQ3Object* o) {
    auto* g = static_cast<EllipseGeom*>(o);
    Reader& r = ctx.r();
    // Without data the ellipse keeps its default values, as a box does.
    if (r.AtEndOfData()) return;
    g->majorRadius = r.Vector3D();
    g->minorRadius = r.Vector3D();
    g->origin = r.Point3D();
    // Data that ends after the origin leaves uMin at 0 and uMax at 1, the whole ellipse.
    if (r.AtEndOfData()) return;
    g->uMin = r.F32();
    g->uMax = r.F32();
  });
}

Ref ReadMarker(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  return ReadGeometryEntry(ctx, cls, e, [&](OpaqueTQ3Object* o) {
    auto* g = static_cast<MarkerGeom*>(o);
    Reader& r = ctx.r();
    g->location = r.Point3D();
    g->xOffset = r.I32();
    g->yOffset = r.I32();
    g->width = r.U32();
    g->height = r.U32();
    g->rowBytes = r.U32();
    g->bitOrder = TQ3Endian(r.Enum(kEndianNames) ? 1 : 0);
    size_t size = 0;
    // The row length and the total are settled before the buffer is resized, so numbers from a
    // damaged file do not decide how much is allocated.
    if (!ImageSize(g->rowBytes, g->height, (g->width + 7) / 8, size))
      FailRead(kQ3ErrorInvalidData, "a bitmap's size is out of range");
    // The size is also held against the reader before memory is taken for it, as in ReadPoints.
    r.CheckCount(size, 1, 1);
    g->image.resize(size);
    r.Raw(g->image.data(), size);
  });
}

Ref ReadPixmapMarker(ReadContext& ctx, ClassInfo* cls, const Entry& e) {
  return ReadGeometryEntry(ctx, cls, e, [&](OpaqueTQ3Object* o) {
    auto* g = static_cast<PixmapMarkerGeom*>(o);
    Reader& r = ctx.r();
    g->position = r.Point3D();
    g->xOffset = r.I32();
    g->yOffset = r.I32();
    g->pixmap.Read(r);
  });
}

// ---------------------------------------------------------------------------
// The C calls: each geometry's data in and out.
template <class G>
G* GeometryOf(TQ3Object object, TQ3ObjectType type) {
  return As<G>(object, type);
}

template <class G, class D, class Set>
TQ3GeometryObject NewFrom(TQ3ObjectType type, const D* data, Set set) {
  // The way of every New call here: refuse null data, make an object of the type, and let the
  // setter fill it. If the setter refuses the data, the Ref drops the half-made object on return;
  // on success release hands the reference to the caller.
  if (!CheckPointer(data)) return nullptr;
  Ref object = NewObject(type);
  if (!object) return nullptr;
  if (set(static_cast<G*>(object.get()), data) != kQ3Success) return nullptr;
  return object.release();
}

}  // namespace

// ---------------------------------------------------------------------------
// Pixmaps.
static const EnumName kPixelTypeNames[] = {{"RGB32", 0}, {"ARGB32", 1},    {"RGB16", 2}, {"ARGB16", 3},
                                           {"RGB16_565", 4}, {"RGB24", 5}, {nullptr, 0}};

static bool PixmapSize(TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes, TQ3Uns32 pixelSize, TQ3Uns32 pixelType,
                       size_t& size) {
  // Works out the shortest row in whole bytes and leaves the rest to ImageSize. At 24 bits a
  // pixel, 10 pixels need (240 + 7) / 8 = 30 bytes.
  if (pixelType > kQ3PixelTypeRGB24 || (pixelSize != 16 && pixelSize != 24 && pixelSize != 32)) return false;
  return ImageSize(rowBytes, height, TQ3Uns32((TQ3Uns64(width) * pixelSize + 7) / 8), size);
}

// Everything is checked before the first field is written, so a refused pixmap leaves this one as
// it was.
bool Pixmap::Import(const TQ3StoragePixmap& p) {
  size_t size = 0;
  if (!PixmapSize(p.width, p.height, p.rowBytes, p.pixelSize, p.pixelType, size)) {
    PostError(kQ3ErrorInvalidData);
    return false;
  }
  if (!Check(p.image, kQ3SharedTypeStorage)) return false;
  TQ3Uns32 have = 0;
  // The storage may hold more than the picture needs but not less, as drawing and writing count on
  // rowBytes * height bytes.
  if (Q3Storage_GetSize(p.image, &have) != kQ3Success || have < size) {
    PostError(kQ3ErrorInvalidData);
    return false;
  }
  width = p.width;
  height = p.height;
  rowBytes = p.rowBytes;
  pixelSize = p.pixelSize;
  pixelType = p.pixelType;
  // Whatever is not little endian is stored as big, so the fields hold one of the two values
  // kEndianNames can write.
  bitOrder = p.bitOrder == kQ3EndianLittle ? kQ3EndianLittle : kQ3EndianBig;
  byteOrder = p.byteOrder == kQ3EndianLittle ? kQ3EndianLittle : kQ3EndianBig;
  image = Ref::Share(p.image);
  return true;
}

// Whoever receives the struct owns the image reference in it. PixmapMarkerGeom::Submit gives it
// back through a Ref, and C callers through Q3PixmapMarker_EmptyData.
void Pixmap::Export(TQ3StoragePixmap& p) const {
  p.image = image.Copy().release();
  p.width = width;
  p.height = height;
  p.rowBytes = rowBytes;
  p.pixelSize = pixelSize;
  p.pixelType = pixelType;
  p.bitOrder = bitOrder;
  p.byteOrder = byteOrder;
}

// Duplicates the image storage, where Import and Export pass the same storage on. A pixmap without
// an image gives a copy without one.
Pixmap Pixmap::Copy() const {
  Pixmap p;
  p.width = width;
  p.height = height;
  p.rowBytes = rowBytes;
  p.pixelSize = pixelSize;
  p.pixelType = pixelType;
  p.bitOrder = bitOrder;
  p.byteOrder = byteOrder;
  if (image) p.image = Duplicate(image.get());
  return p;
}

// Read takes the fields back in this same order, so the two must be changed together.
void Pixmap::Write(Writer& w) const {
  w.U32(width);
  w.U32(height);
  w.U32(rowBytes);
  w.U32(pixelSize);
  w.Enum(pixelType, kPixelTypeNames);
  w.Enum(bitOrder, kEndianNames);
  w.Enum(byteOrder, kEndianNames);
  w.NewLine();
  std::vector<TQ3Uns8> bytes;
  if (image) StorageBytes(image.get(), bytes);
  // Brings the bytes to exactly the length the header implies. Storage with extra bytes, which
  // Import allows, is cut, and a pixmap without an image is written as zeros.
  bytes.resize(size_t(rowBytes) * height);
  w.Raw(bytes.data(), bytes.size());
}

void Pixmap::Read(Reader& r) {
  width = r.U32();
  height = r.U32();
  rowBytes = r.U32();
  pixelSize = r.U32();
  pixelType = TQ3PixelType(r.Enum(kPixelTypeNames));
  bitOrder = TQ3Endian(r.Enum(kEndianNames) ? 1 : 0);
  byteOrder = TQ3Endian(r.Enum(kEndianNames) ? 1 : 0);
  size_t size = 0;
  // Has to come before the byte vector is made, as its size is computed from the numbers just
  // read.
  if (!PixmapSize(width, height, rowBytes, pixelSize, pixelType, size))
    FailRead(kQ3ErrorInvalidData, "a pixmap's size is out of range");
  r.CheckCount(size, 1, 1);
  std::vector<TQ3Uns8> bytes(size);
  r.Raw(bytes.data(), size);
  // The pixels move into a new storage object, so a pixmap that was read has the same shape as one
  // that was imported.
  image = NewMemoryStorage(std::move(bytes));
  if (!image) FailRead(kQ3ErrorOutOfMemory, "no memory for a pixmap");
}

// ---------------------------------------------------------------------------
// Attribute set lists.
void PlanSetList(WritePlan& plan, TQ3ObjectType part, std::vector<TQ3Object> sets) {
  // Sorts the indices by whether the item has a set. These positions are what the file records, so
  // sets must have one entry for each item, nulls included.
  std::vector<TQ3Uns32> with, without;
  for (TQ3Uns32 i = 0; i < sets.size(); ++i) (sets[i] ? with : without).push_back(i);
  // Nothing is written when no item has a set, which also covers an empty list.
  if (with.empty()) return;
  // List whichever indices are fewer.
  bool include = with.size() <= without.size();
  // For a box with a set on one face, that one index is listed as included; with sets on five
  // faces, the single face without one is listed as excluded. A tie is written as included.
  std::vector<TQ3Uns32> indices = include ? with : without;
  // Taken before sets is moved into the step below, as the moved vector can no longer be asked for
  // its size.
  auto count = TQ3Uns32(sets.size());
  // The step keeps plain pointers to the sets without holding references, so the geometry must
  // keep its sets until the plan has been carried out.
  plan.Add([part, sets = std::move(sets), indices = std::move(indices), include, count](WriteContext& ctx) {
    WritePlan subs;
    for (TQ3Object s : sets) subs.AddObject(s);
    ctx.WritePart(
        part,
        [&](Writer& w) {
          w.U32(count);
          w.Enum(include ? 0 : 1, kPackingNames);
          w.U32(TQ3Uns32(indices.size()));
          w.NewLine();
          w.Indices(indices.data(), indices.size(), 4);
        },
        &subs);
  });
}

std::vector<Ref> ReadSetList(ReadContext& ctx, const Entry& entry, TQ3Uns32 count) {
  // The result has count entries whatever the file says, with null where there is no set, so
  // callers can index it by vertex, segment or face.
  std::vector<Ref> sets(count);
  std::vector<bool> listed;
  TQ3Uns32 nObjects = 0;
  bool include = true;
  ctx.WithData(entry, [&] {
    Reader& r = ctx.r();
    nObjects = r.U32();
    include = r.Enum(kPackingNames) == 0;
    TQ3Uns32 nIndices = r.U32();
    r.CheckCount(nIndices, 4, 1);
    // Takes the smaller of the file's count and the expected one. The search below stays inside
    // this length, so a list written for 10 items cannot write past the end of 4.
    listed.assign(nObjects < count ? nObjects : count, false);
    for (TQ3Uns32 i = 0; i < nIndices; ++i) {
      TQ3Uns32 index = r.U32();
      // An index out of range costs a warning and is passed over; the rest of the list is still
      // used.
      if (index < listed.size())
        listed[index] = true;
      else
        PostWarning(kQ3WarningInconsistentData);
    }
  });
  if (nObjects != count) PostWarning(kQ3WarningInconsistentData);
  size_t pos = entry.subBegin;
  // The sub-objects do not say which item they belong to; they follow the items that have a set,
  // in rising order. For 6 items with index 2 excluded, five sets go to items 0, 1, 3, 4 and 5.
  TQ3Uns32 i = 0;
  while (pos < entry.subEnd) {
    Entry sub;
    if (!ctx.r().ParseEntry(pos, entry.subEnd, sub)) break;
    // Set before the sub-object is read, because ReadSubObject is given the address of pos and can
    // move it further.
    pos = sub.end;
    Ref set = ctx.ReadSubObject(sub, &pos, entry.subEnd);
    while (i < listed.size() && listed[i] != include) ++i;
    // More sets than items that should have one: the remaining sub-objects are left unread.
    if (i >= listed.size()) {
      PostWarning(kQ3WarningInconsistentData);
      break;
    }
    if (set && set->IsType(kQ3SetTypeAttribute))
      sets[i] = std::move(set);
    else
      PostWarning(kQ3WarningInvalidSubObjectForObject);
    // Moves on even when the sub-object was not an attribute set. Its item stays without a set,
    // and the sets that follow still reach their own items.
    ++i;
  }
  return sets;
}

void RegisterGeometryClasses() {
  // Geometry goes first, as the classes after it name it as their parent. It has no reader of its
  // own, so null stands in that place.
  AddClass(kQ3SharedTypeShape, kQ3ShapeTypeGeometry, "Geometry", MakeGeometry, nullptr, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypePoint, "Point", MakePoint, ReadPoint, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeLine, "Line", MakeLine, ReadFixed<2>, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypePolyLine, "PolyLine", MakePolyLine, ReadPolyLine, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeTriangle, "Triangle", MakeTriangle, ReadFixed<3>, true);
  // Polygons share the reader of polylines, which tells the two apart by the class type.
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypePolygon, "Polygon", MakePolygon, ReadPolyLine, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeGeneralPolygon, "GeneralPolygon", MakeGeneralPolygon,
           ReadGeneralPolygon, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeBox, "Box", MakeBox, ReadBox, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeEllipse, "Ellipse", MakeEllipse, ReadEllipse, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypeMarker, "Marker", MakeMarker, ReadMarker, true);
  AddClass(kQ3ShapeTypeGeometry, kQ3GeometryTypePixmapMarker, "PixmapMarker", MakePixmapMarker, ReadPixmapMarker,
           true);
  // The parts are not geometries: they are the lists and the hint found below a geometry's entry,
  // which the ReadPart methods recognise by these types.
  AddPartClass(kVertexSetListPart, "VertexAttributeSetList");
  AddPartClass(kFaceSetListPart, "FaceAttributeSetList");
  AddPartClass(kGeometrySetListPart, "GeometryAttributeSetList");
  AddPartClass(kEdgeSetListPart, "EdgeAttributeSetList");
  AddPartClass(kGeneralPolygonHintPart, "GeneralPolygonHint");
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// Points.
static TQ3Status SetPoint(PointGeom* g, const TQ3PointData* d) {
  // Checked before the object is touched, so a refused call changes nothing. The other setters
  // keep the same order of checking first and storing after.
  if (!ValidAttributeSet(d->pointAttributeSet)) return kQ3Failure;
  g->point = d->point;
  g->attributeSet = Ref::Share(d->pointAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3Point_New(const TQ3PointData* pointData) {
  return NewFrom<PointGeom>(kQ3GeometryTypePoint, pointData, SetPoint);
}
// What the struct held before is overwritten without being released, so a struct filled earlier
// should go through EmptyData first. The same holds for the other GetData calls.
TQ3Status Q3Point_GetData(TQ3GeometryObject point, TQ3PointData* pointData) {
  auto* g = GeometryOf<PointGeom>(point, kQ3GeometryTypePoint);
  if (!g || !CheckPointer(pointData)) return kQ3Failure;
  pointData->point = g->point;
  // The caller gets a reference of its own here and gives it back with Q3Point_EmptyData.
  pointData->pointAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3Point_SetData(TQ3GeometryObject point, const TQ3PointData* pointData) {
  auto* g = GeometryOf<PointGeom>(point, kQ3GeometryTypePoint);
  return g && CheckPointer(pointData) ? SetPoint(g, pointData) : kQ3Failure;
}
TQ3Status Q3Point_EmptyData(TQ3PointData* pointData) {
  if (!CheckPointer(pointData)) return kQ3Failure;
  Release(pointData->pointAttributeSet);
  // Cleared so that emptying the struct a second time does not release the same reference twice.
  pointData->pointAttributeSet = nullptr;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Lines and triangles: the same calls over vertex arrays of two and three.
template <size_t N, class D>
static TQ3Status SetFixed(FixedGeom<N>* g, const D* d, TQ3AttributeSet D::*set) {
  // The pointer to member names the attribute set field of the geometry as a whole, which is
  // called differently in the line and triangle structs. That lets one template serve both.
  if (!ValidVertices(d->vertices, N) || !ValidAttributeSet(d->*set)) return kQ3Failure;
  g->vertices = ImportVertices(d->vertices, N);
  g->attributeSet = Ref::Share(d->*set);
  return kQ3Success;
}
template <size_t N, class D>
static TQ3Status GetFixed(TQ3Object object, TQ3ObjectType type, D* d, TQ3AttributeSet D::*set) {
  auto* g = GeometryOf<FixedGeom<N>>(object, type);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  // The vertices lie inside the caller's struct, so nothing is allocated; only the references to
  // the sets have to be given back.
  for (size_t i = 0; i < N; ++i) d->vertices[i] = {g->vertices[i].point, g->vertices[i].set.Copy().release()};
  d->*set = g->attributeSet.Copy().release();
  return kQ3Success;
}
template <size_t N, class D>
static TQ3Status EmptyFixed(D* d, TQ3AttributeSet D::*set) {
  if (!CheckPointer(d)) return kQ3Failure;
  // Releases the sets alone. There is no array to free, because the vertices are part of the
  // struct.
  for (auto& v : d->vertices) {
    Release(v.attributeSet);
    v.attributeSet = nullptr;
  }
  Release(d->*set);
  d->*set = nullptr;
  return kQ3Success;
}

// Fixes the field to use, which leaves a function of two arguments as NewFrom expects.
static TQ3Status SetLine(LineGeom* g, const TQ3LineData* d) { return SetFixed(g, d, &TQ3LineData::lineAttributeSet); }
TQ3GeometryObject Q3Line_New(const TQ3LineData* lineData) {
  return NewFrom<LineGeom>(kQ3GeometryTypeLine, lineData, SetLine);
}
TQ3Status Q3Line_GetData(TQ3GeometryObject line, TQ3LineData* lineData) {
  return GetFixed<2>(line, kQ3GeometryTypeLine, lineData, &TQ3LineData::lineAttributeSet);
}
TQ3Status Q3Line_SetData(TQ3GeometryObject line, const TQ3LineData* lineData) {
  auto* g = GeometryOf<LineGeom>(line, kQ3GeometryTypeLine);
  return g && CheckPointer(lineData) ? SetLine(g, lineData) : kQ3Failure;
}
TQ3Status Q3Line_EmptyData(TQ3LineData* lineData) {
  return EmptyFixed<2>(lineData, &TQ3LineData::lineAttributeSet);
}

static TQ3Status SetTriangle(TriangleGeom* g, const TQ3TriangleData* d) {
  return SetFixed(g, d, &TQ3TriangleData::triangleAttributeSet);
}
TQ3GeometryObject Q3Triangle_New(const TQ3TriangleData* triangleData) {
  return NewFrom<TriangleGeom>(kQ3GeometryTypeTriangle, triangleData, SetTriangle);
}
TQ3Status Q3Triangle_GetData(TQ3GeometryObject triangle, TQ3TriangleData* d) {
  return GetFixed<3>(triangle, kQ3GeometryTypeTriangle, d, &TQ3TriangleData::triangleAttributeSet);
}
TQ3Status Q3Triangle_SetData(TQ3GeometryObject triangle, const TQ3TriangleData* d) {
  auto* g = GeometryOf<TriangleGeom>(triangle, kQ3GeometryTypeTriangle);
  return g && CheckPointer(d) ? SetTriangle(g, d) : kQ3Failure;
}
TQ3Status Q3Triangle_EmptyData(TQ3TriangleData* d) {
  return EmptyFixed<3>(d, &TQ3TriangleData::triangleAttributeSet);
}

// ---------------------------------------------------------------------------
// Polylines.
static TQ3Status SetPolyLine(PolyLineGeom* g, const TQ3PolyLineData* d) {
  // Also what makes numVertices - 1 below sound, as it cannot wrap around from zero.
  if (d->numVertices < 2) {
    PostError(kQ3ErrorGeometryInsufficientNumberOfPoints);
    return kQ3Failure;
  }
  if (!ValidVertices(d->vertices, d->numVertices) || !ValidSets(d->segmentAttributeSet, d->numVertices - 1) ||
      !ValidAttributeSet(d->polyLineAttributeSet))
    return kQ3Failure;
  g->vertices = ImportVertices(d->vertices, d->numVertices);
  // A null array leaves segmentSets empty, so setting data without segment sets removes those from
  // before.
  g->segmentSets = ImportSets(d->segmentAttributeSet, d->numVertices - 1);
  g->attributeSet = Ref::Share(d->polyLineAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3PolyLine_New(const TQ3PolyLineData* polylineData) {
  return NewFrom<PolyLineGeom>(kQ3GeometryTypePolyLine, polylineData, SetPolyLine);
}
TQ3Status Q3PolyLine_GetData(TQ3GeometryObject polyLine, TQ3PolyLineData* d) {
  auto* g = GeometryOf<PolyLineGeom>(polyLine, kQ3GeometryTypePolyLine);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  d->numVertices = TQ3Uns32(g->vertices.size());
  // Both arrays are allocated for the caller and freed by Q3PolyLine_EmptyData, which finds their
  // lengths from numVertices. The caller should therefore leave that field alone in between.
  d->vertices = ExportVertices(g->vertices);
  d->segmentAttributeSet = ExportSets<TQ3AttributeSet>(g->segmentSets);
  d->polyLineAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3PolyLine_SetData(TQ3GeometryObject polyLine, const TQ3PolyLineData* d) {
  auto* g = GeometryOf<PolyLineGeom>(polyLine, kQ3GeometryTypePolyLine);
  return g && CheckPointer(d) ? SetPolyLine(g, d) : kQ3Failure;
}
TQ3Status Q3PolyLine_EmptyData(TQ3PolyLineData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  FreeVertices(d->vertices, d->numVertices);
  // One set for each segment, so one less than the vertices. An empty struct has no vertices, and
  // the test keeps the subtraction from wrapping.
  FreeSets(d->segmentAttributeSet, d->numVertices ? d->numVertices - 1 : 0);
  Release(d->polyLineAttributeSet);
  *d = TQ3PolyLineData{};
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Polygons.
static TQ3Status SetPolygon(PolygonGeom* g, const TQ3PolygonData* d) {
  // Three points are the least that enclose an area; ReadPolyLine applies the same minimum to
  // polygons from files.
  if (d->numVertices < 3) {
    PostError(kQ3ErrorGeometryInsufficientNumberOfPoints);
    return kQ3Failure;
  }
  if (!ValidVertices(d->vertices, d->numVertices) || !ValidAttributeSet(d->polygonAttributeSet)) return kQ3Failure;
  g->vertices = ImportVertices(d->vertices, d->numVertices);
  g->attributeSet = Ref::Share(d->polygonAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3Polygon_New(const TQ3PolygonData* polygonData) {
  return NewFrom<PolygonGeom>(kQ3GeometryTypePolygon, polygonData, SetPolygon);
}
TQ3Status Q3Polygon_GetData(TQ3GeometryObject polygon, TQ3PolygonData* d) {
  auto* g = GeometryOf<PolygonGeom>(polygon, kQ3GeometryTypePolygon);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  d->numVertices = TQ3Uns32(g->vertices.size());
  d->vertices = ExportVertices(g->vertices);
  d->polygonAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3Polygon_SetData(TQ3GeometryObject polygon, const TQ3PolygonData* d) {
  auto* g = GeometryOf<PolygonGeom>(polygon, kQ3GeometryTypePolygon);
  return g && CheckPointer(d) ? SetPolygon(g, d) : kQ3Failure;
}
TQ3Status Q3Polygon_EmptyData(TQ3PolygonData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  // Uses numVertices as the length, so it has to run before the struct is reset below.
  FreeVertices(d->vertices, d->numVertices);
  Release(d->polygonAttributeSet);
  *d = TQ3PolygonData{};
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// General polygons.
static TQ3Status SetGeneralPolygon(GeneralPolygonGeom* g, const TQ3GeneralPolygonData* d) {
  if (d->numContours == 0 || !CheckPointer(d->contours)) {
    if (d->numContours == 0) PostError(kQ3ErrorGeometryInsufficientNumberOfPoints);
    return kQ3Failure;
  }
  // Goes through every contour before anything is stored: an error in the last one still leaves
  // the old contours in place.
  for (TQ3Uns32 i = 0; i < d->numContours; ++i) {
    if (d->contours[i].numVertices < 3) {
      PostError(kQ3ErrorGeometryInsufficientNumberOfPoints);
      return kQ3Failure;
    }
    if (!ValidVertices(d->contours[i].vertices, d->contours[i].numVertices)) return kQ3Failure;
  }
  if (!ValidAttributeSet(d->generalPolygonAttributeSet)) return kQ3Failure;
  // The contours are appended one by one, so those from an earlier call must go first.
  g->contours.clear();
  for (TQ3Uns32 i = 0; i < d->numContours; ++i)
    g->contours.push_back(ImportVertices(d->contours[i].vertices, d->contours[i].numVertices));
  // An unknown hint does not fail the call; it is stored as Complex, as it is when reading.
  g->hint = d->shapeHint <= kQ3GeneralPolygonShapeHintConvex ? d->shapeHint : kQ3GeneralPolygonShapeHintComplex;
  g->attributeSet = Ref::Share(d->generalPolygonAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3GeneralPolygon_New(const TQ3GeneralPolygonData* data) {
  return NewFrom<GeneralPolygonGeom>(kQ3GeometryTypeGeneralPolygon, data, SetGeneralPolygon);
}
TQ3Status Q3GeneralPolygon_GetData(TQ3GeometryObject polygon, TQ3GeneralPolygonData* d) {
  auto* g = GeometryOf<GeneralPolygonGeom>(polygon, kQ3GeometryTypeGeneralPolygon);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  d->numContours = TQ3Uns32(g->contours.size());
  d->contours = AllocArray<TQ3GeneralPolygonContourData>(g->contours.size());
  // Ends at once if the outer array could not be allocated. Each contour has its own vertex array,
  // which makes two levels for the caller to give back.
  for (size_t i = 0; d->contours && i < g->contours.size(); ++i) {
    d->contours[i].numVertices = TQ3Uns32(g->contours[i].size());
    d->contours[i].vertices = ExportVertices(g->contours[i]);
  }
  d->shapeHint = g->hint;
  d->generalPolygonAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3GeneralPolygon_SetData(TQ3GeometryObject polygon, const TQ3GeneralPolygonData* d) {
  auto* g = GeometryOf<GeneralPolygonGeom>(polygon, kQ3GeometryTypeGeneralPolygon);
  return g && CheckPointer(d) ? SetGeneralPolygon(g, d) : kQ3Failure;
}
TQ3Status Q3GeneralPolygon_EmptyData(TQ3GeneralPolygonData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  // The vertex arrays are freed before the outer array, as that is where their pointers are kept.
  // The test on contours lets an empty struct through.
  for (TQ3Uns32 i = 0; d->contours && i < d->numContours; ++i)
    FreeVertices(d->contours[i].vertices, d->contours[i].numVertices);
  std::free(d->contours);
  Release(d->generalPolygonAttributeSet);
  *d = TQ3GeneralPolygonData{};
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Boxes.
static TQ3Status SetBox(BoxGeom* g, const TQ3BoxData* d) {
  // A face array, when given, must have six entries, since its length is not passed; entries may
  // be null for faces without a set.
  if (!ValidSets(d->faceAttributeSet, 6) || !ValidAttributeSet(d->boxAttributeSet)) return kQ3Failure;
  g->origin = d->origin;
  g->orientation = d->orientation;
  g->majorAxis = d->majorAxis;
  g->minorAxis = d->minorAxis;
  g->faceSets = ImportSets(d->faceAttributeSet, 6);
  g->attributeSet = Ref::Share(d->boxAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3Box_New(const TQ3BoxData* data) { return NewFrom<BoxGeom>(kQ3GeometryTypeBox, data, SetBox); }
TQ3Status Q3Box_GetData(TQ3GeometryObject box, TQ3BoxData* d) {
  auto* g = GeometryOf<BoxGeom>(box, kQ3GeometryTypeBox);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  d->origin = g->origin;
  d->orientation = g->orientation;
  d->majorAxis = g->majorAxis;
  d->minorAxis = g->minorAxis;
  // Null when the box has no face sets, otherwise an array of six for Q3Box_EmptyData to free.
  d->faceAttributeSet = ExportSets<TQ3AttributeSet>(g->faceSets);
  d->boxAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3Box_SetData(TQ3GeometryObject box, const TQ3BoxData* d) {
  auto* g = GeometryOf<BoxGeom>(box, kQ3GeometryTypeBox);
  return g && CheckPointer(d) ? SetBox(g, d) : kQ3Failure;
}
TQ3Status Q3Box_EmptyData(TQ3BoxData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  // The fixed six matches what faceSets holds whenever it is not empty.
  FreeSets(d->faceAttributeSet, 6);
  d->faceAttributeSet = nullptr;
  Release(d->boxAttributeSet);
  d->boxAttributeSet = nullptr;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Ellipses.
static TQ3Status SetEllipse(EllipseGeom* g, const TQ3EllipseData* d) {
  if (!ValidAttributeSet(d->ellipseAttributeSet)) return kQ3Failure;
  g->origin = d->origin;
  g->majorRadius = d->majorRadius;
  g->minorRadius = d->minorRadius;
  g->uMin = d->uMin;
  g->uMax = d->uMax;
  // Replaces the former set; a null in the struct leaves the ellipse without one.
  g->attributeSet = Ref::Share(d->ellipseAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3Ellipse_New(const TQ3EllipseData* data) {
  return NewFrom<EllipseGeom>(kQ3GeometryTypeEllipse, data, SetEllipse);
}
TQ3Status Q3Ellipse_GetData(TQ3GeometryObject ellipse, TQ3EllipseData* d) {
  auto* g = GeometryOf<EllipseGeom>(ellipse, kQ3GeometryTypeEllipse);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  d->origin = g->origin;
  d->majorRadius = g->majorRadius;
  d->minorRadius = g->minorRadius;
  d->uMin = g->uMin;
  d->uMax = g->uMax;
  d->ellipseAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3Ellipse_SetData(TQ3GeometryObject ellipse, const TQ3EllipseData* d) {
  auto* g = GeometryOf<EllipseGeom>(ellipse, kQ3GeometryTypeEllipse);
  return g && CheckPointer(d) ? SetEllipse(g, d) : kQ3Failure;
}
TQ3Status Q3Ellipse_EmptyData(TQ3EllipseData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  Release(d->ellipseAttributeSet);
  d->ellipseAttributeSet = nullptr;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Markers.
static TQ3Status SetMarker(MarkerGeom* g, const TQ3MarkerData* d) {
  size_t size = 0;
  const TQ3Bitmap& b = d->bitmap;
  // A null image is accepted only for a size of zero, for example a height of 0. The size worked
  // out here is also the number of bytes copied below.
  if (!ImageSize(b.rowBytes, b.height, (b.width + 7) / 8, size) || (size && !b.image)) {
    PostError(kQ3ErrorInvalidData);
    return kQ3Failure;
  }
  if (!ValidAttributeSet(d->markerAttributeSet)) return kQ3Failure;
  g->location = d->location;
  g->xOffset = d->xOffset;
  g->yOffset = d->yOffset;
  g->width = b.width;
  g->height = b.height;
  g->rowBytes = b.rowBytes;
  g->bitOrder = b.bitOrder == kQ3EndianLittle ? kQ3EndianLittle : kQ3EndianBig;
  // The bytes are copied, so the caller may change or free its bitmap after the call.
  g->image.assign(b.image, b.image + size);
  g->attributeSet = Ref::Share(d->markerAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3Marker_New(const TQ3MarkerData* data) {
  return NewFrom<MarkerGeom>(kQ3GeometryTypeMarker, data, SetMarker);
}
TQ3Status Q3Marker_GetData(TQ3GeometryObject marker, TQ3MarkerData* d) {
  auto* g = GeometryOf<MarkerGeom>(marker, kQ3GeometryTypeMarker);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  d->location = g->location;
  d->xOffset = g->xOffset;
  d->yOffset = g->yOffset;
  d->bitmap.width = g->width;
  d->bitmap.height = g->height;
  d->bitmap.rowBytes = g->rowBytes;
  d->bitmap.bitOrder = g->bitOrder;
  // The caller gets its own copy of the bytes and not a view into the marker. Q3Marker_EmptyData
  // frees it.
  d->bitmap.image = AllocArray<TQ3Uns8>(g->image.size());
  // Skipped when the allocation gave nothing or there are no bytes to copy.
  if (d->bitmap.image && !g->image.empty()) std::memcpy(d->bitmap.image, g->image.data(), g->image.size());
  d->markerAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3Marker_SetData(TQ3GeometryObject marker, const TQ3MarkerData* d) {
  auto* g = GeometryOf<MarkerGeom>(marker, kQ3GeometryTypeMarker);
  return g && CheckPointer(d) ? SetMarker(g, d) : kQ3Failure;
}
TQ3Status Q3Marker_EmptyData(TQ3MarkerData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  std::free(d->bitmap.image);
  d->bitmap.image = nullptr;
  Release(d->markerAttributeSet);
  d->markerAttributeSet = nullptr;
  return kQ3Success;
}

static TQ3Status SetPixmapMarker(PixmapMarkerGeom* g, const TQ3PixmapMarkerData* d) {
  if (!ValidAttributeSet(d->pixmapMarkerAttributeSet)) return kQ3Failure;
  // Imported into a local first, so a pixmap that is refused leaves the marker's position, offsets
  // and image as they were.
  Pixmap p;
  if (!p.Import(d->pixmap)) return kQ3Failure;
  g->position = d->position;
  g->xOffset = d->xOffset;
  g->yOffset = d->yOffset;
  // The pixmap refers to the caller's storage object, unlike the bitmap of a plain marker, whose
  // bytes are copied.
  g->pixmap = std::move(p);
  g->attributeSet = Ref::Share(d->pixmapMarkerAttributeSet);
  return kQ3Success;
}
TQ3GeometryObject Q3PixmapMarker_New(const TQ3PixmapMarkerData* data) {
  return NewFrom<PixmapMarkerGeom>(kQ3GeometryTypePixmapMarker, data, SetPixmapMarker);
}
TQ3Status Q3PixmapMarker_GetData(TQ3GeometryObject marker, TQ3PixmapMarkerData* d) {
  auto* g = GeometryOf<PixmapMarkerGeom>(marker, kQ3GeometryTypePixmapMarker);
  if (!g || !CheckPointer(d)) return kQ3Failure;
  d->position = g->position;
  d->xOffset = g->xOffset;
  d->yOffset = g->yOffset;
  // Puts a reference to the image storage into the struct, not a copy of the pixels.
  g->pixmap.Export(d->pixmap);
  d->pixmapMarkerAttributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}
TQ3Status Q3PixmapMarker_SetData(TQ3GeometryObject marker, const TQ3PixmapMarkerData* d) {
  auto* g = GeometryOf<PixmapMarkerGeom>(marker, kQ3GeometryTypePixmapMarker);
  return g && CheckPointer(d) ? SetPixmapMarker(g, d) : kQ3Failure;
}
TQ3Status Q3PixmapMarker_EmptyData(TQ3PixmapMarkerData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  // Two references go back, the image storage and the attribute set. The sizes and the pixel
  // format keep their values.
  Release(d->pixmap.image);
  d->pixmap.image = nullptr;
  Release(d->pixmapMarkerAttributeSet);
  d->pixmapMarkerAttributeSet = nullptr;
  return kQ3Success;
}
