// The entity converters of DXFImporter: lines, circles, arcs, ellipses, traces, 3D faces, block
// references, 3D polylines and the two kinds of mesh.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CGroup.h"
#include "CPolyhedron.h"
#include "DXFImporter.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "EdgeSet.h"
#include "EntityLists.h"
#include "ImportCompletion.h"
#include "Refusal.h"
#include "Unwinding.h"
#include "VLPolyline.h"

namespace {

// Each converter works on the record the last read left in header and data: it computes points in
// the entity's own coordinates, passes them through ToModelPoint, and hands the list to MakeChain,
// MakeFlatFace or MakeSolid. A block reference makes a group, whose members come from the same
// converters. The next read overwrites header and data, so whatever is still needed is copied out
// before ReadVertices or ImportBlockEntities runs. Both read from currentList_, which is switched
// to a block's list and back. An entity that cannot be made gives null; refusals are also noted
// and marked in attempt_ if there is one.
constexpr double kTwoPi = 2.0 * M_PI;
// Corners of a 3D face closer than this on every axis are one.
constexpr double kSameCorner = 1e-5;

// An arc runs counter-clockwise and may pass through angle zero, so an end below the start gets a
// full turn added: from 3π/2 to π/2 the sweep is π/2 + 2π - 3π/2 = π. Equal angles give a sweep of
// 0, not a full circle.
double ArcSweep(double start, double end) { return start <= end ? end - start : end + kTwoPi - start; }

DXVector3 Point3(const double p[3]) { return {p[0], p[1], p[2]}; }

// The side faces between n + 1 pairs of vertices (2k below, 2k + 1 above).
std::vector<std::vector<SInt16>> SideFaces(int n) {
  // For n = 2 the faces are 0 2 3 1 and 2 4 5 3: along the low side, then back along the high
  // side. The last face names vertex 2n + 1, so the caller must supply 2n + 2 vertices in this
  // numbering.
  std::vector<std::vector<SInt16>> faces;
  for (int f = 0; f < n; ++f) faces.push_back({SInt16(2 * f), SInt16(2 * f + 2), SInt16(2 * f + 3), SInt16(2 * f + 1)});
  return faces;
}

// The test is made axis by axis, not on the distance: two corners 0.9e-5 apart on all three axes
// still count as one, though they lie about 1.56e-5 apart.
bool SameCorner(const double a[3], const double b[3]) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(a[k] - b[k]) > kSameCorner) return false;
  return true;
}

}  // namespace

// ---- Lines, traces and faces ----

VLUser3DObject* DXFImporter::ImportLine(const DXMatrix& transform) {
  const toolkit::LineData line = data->line;
  const double t = header->thickness;
  std::vector<Vector3d> points(2);
  ToModelPoint(&points[0], Point3(line.start), transform);
  ToModelPoint(&points[1], Point3(line.end), transform);
  if (t != 0.0) {
    DXVector3 end = Point3(line.end), start = Point3(line.start);
    DXMatrix through = transform;
    if (header->type == toolkit::kEntityLine) {
      // The thickness runs along the extrusion: up in the line's own coordinate system.
      DXMatrix ocs;
      BuildOcsMatrix(ocs);
      // The ends are not given in that system, so the inverse takes them into it, z is raised
      // there, and ocs brings them back. DXMultiply applies its left factor first, which is why
      // ocs stands before transform in through.
      DXMatrix inverse = ocs;
      DXInvertInPlace(inverse);
      end = DXTransformPoint(inverse, end);
      start = DXTransformPoint(inverse, start);
      through = DXMultiply(ocs, transform);
    }
    end.z += t;
    start.z += t;
    // The raised end comes before the raised start, so the four points go round a quadrilateral;
    // the other order would make its outline cross itself.
    points.resize(4);
    ToModelPoint(&points[2], end, through);
    ToModelPoint(&points[3], start, through);
  }
  return MakeChain(points, long(points.size()), t != 0.0, FindPhaseForLayer(header->layer), t != 0.0);
}

VLUser3DObject* DXFImporter::ImportTrace(const DXMatrix& transform) {
  const toolkit::CornersData trace = data->corners;
  const double t = header->thickness;
  const std::int16_t phase = FindPhaseForLayer(header->layer);
  // The corners come in zig-zag order; the outline runs c0, c1, c3, c2.
  const int order[4] = {0, 1, 3, 2};
  if (t == 0.0) {
    std::vector<Vector3d> points(4);
    for (int k = 0; k < 4; ++k) ToModelPoint(&points[k], Point3(trace.corners[order[k]]), transform);
    return MakeChain(points, 4, true, phase, true);
  }
  // Vertex 2k is a corner of the outline and 2k + 1 the one paired with it at the thickness. The
  // edges are 4 uprights, 6 steps of two along the outline (0-2, 1-3 up to 5-7) and the closing
  // pair 0-6 and 1-7, which makes 12 edges for 8 vertices and 6 faces.
  std::vector<Vector3d> points(8);
  for (int k = 0; k < 4; ++k) {
    const double* c = trace.corners[order[k]];
    ToModelPoint(&points[2 * k], Point3(c), transform);
    ToModelPoint(&points[2 * k + 1], DXVector3{c[0], c[1], t}, transform);
  }
  EdgeSet edges;
  for (int i = 0; i < 8; i += 2) edges.Add(i, i + 1);
  for (int i = 0; i < 6; ++i) edges.Add(i, i + 2);
  edges.Add(0, 6);
  edges.Add(1, 7);
  return MakeSolid(points, edges, {{0, 2, 3, 1}, {2, 4, 5, 3}, {4, 6, 7, 5}, {6, 0, 1, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}},
                   phase, false);
}

VLUser3DObject* DXFImporter::Import3dFace(const DXMatrix& transform) {
  const toolkit::FaceData face = data->face;
  // A triangle is written with a corner repeated, and dropping the repeat leaves three points. Two
  // pairs are tested: if corners 0 and 1 coincide, 1 2 3 remain; otherwise, if 2 and 3 coincide, 0
  // 1 2 remain. Other repeats stay in as four corners.
  std::vector<int> corners{0, 1, 2, 3};
  if (SameCorner(face.corners[0], face.corners[1])) corners = {1, 2, 3};
  else if (SameCorner(face.corners[2], face.corners[3])) corners = {0, 1, 2};
  std::vector<Vector3d> points(corners.size());
  for (std::size_t k = 0; k < corners.size(); ++k) ToModelPoint(&points[k], Point3(face.corners[corners[k]]), transform);
  return MakeFlatFace(points, FindPhaseForLayer(header->layer));
}

// ---- Curves ----

VLUser3DObject* DXFImporter::ImportCircle(const DXMatrix& transform) {
  const toolkit::CircleData circle = data->circle;
  const double t = header->thickness;
  const std::int16_t phase = FindPhaseForLayer(header->layer);
  const DXMatrix through = InOwnPlane(transform);
  const int n = FacetCount();
  const auto at = [&](double a, double z) {
    Vector3d p;
    ToModelPoint(&p, DXVector3{circle.centre[0] + circle.radius * std::cos(a), circle.centre[1] + circle.radius * std::sin(a), z},
                 through);
    return p;
  };
  if (t == 0.0) {
    // The flat circle holds n different points and is closed by the flag, so the start is not
    // repeated: with n = 8 the last point is at 315 degrees.
    std::vector<Vector3d> points(n);
    for (int k = 0; k < n; ++k) points[k] = at(k * kTwoPi / n, circle.centre[2]);
    return MakeChain(points, n, true, phase, true);
  }
  // A cylinder: pairs of vertices round the circle, the last pair repeating the first position.
  const int v = 2 * n + 2;
  std::vector<Vector3d> points(v);
  for (int k = 0; k < v; k += 2) {
    const double a = (k / 2) * kTwoPi / n;
    points[k] = at(a, circle.centre[2]);
    points[k + 1] = at(a, circle.centre[2] + t);
  }
  EdgeSet edges;
  for (int i = 0; i < v; i += 2) edges.Add(i, i + 1);
  for (int i = 0; i < 2 * n; ++i) edges.Add(i, i + 2);
  std::vector<std::vector<SInt16>> faces = SideFaces(n);
  // The caps take the even and the odd vertices, again up to the repeated pair: n + 1 indices
  // each, so that they run along the same edges as the side faces.
  std::vector<SInt16> bottom, top;
  for (int k = 0; k <= 2 * n; k += 2) {
    bottom.push_back(SInt16(k));
    top.push_back(SInt16(k + 1));
  }
  faces.push_back(bottom);
  faces.push_back(top);
  return MakeSolid(points, edges, faces, phase, false);
}

VLUser3DObject* DXFImporter::ImportArc(const DXMatrix& transform) {
  const toolkit::ArcData arc = data->arc;
  const double t = header->thickness;
  const std::int16_t phase = FindPhaseForLayer(header->layer);
  const DXMatrix through = InOwnPlane(transform);
  const double sweep = ArcSweep(arc.startAngle, arc.endAngle);
  // The sweep is divided evenly into s steps, so the last point falls on the end angle. An arc
  // from 270 to 90 degrees with s = 4 gives 270, 315, 360, 405 and 450; angles beyond a full turn
  // need no reduction for cos and sin. The division relies on s being at least 1.
  const int s = ArcSegments(sweep);
  const auto at = [&](int k, double z) {
    const double a = arc.startAngle + k * (sweep / s);
    Vector3d p;
    ToModelPoint(&p, DXVector3{arc.centre[0] + arc.radius * std::cos(a), arc.centre[1] + arc.radius * std::sin(a), z},
                 through);
    return p;
  };
  if (t == 0.0) {
    std::vector<Vector3d> points(s + 1);
    for (int k = 0; k <= s; ++k) points[k] = at(k, arc.centre[2]);
    return MakeChain(points, s + 1, false, phase, false);
  }
  // An arc with thickness is an open curved wall: s + 1 pairs of vertices, s side faces and no
  // caps. With s = 4 that is 10 vertices, 5 uprights, 8 edges along the arc and 4 faces.
  const int v = 2 * s + 2;
  std::vector<Vector3d> points(v);
  for (int k = 0; k <= s; ++k) {
    points[2 * k] = at(k, arc.centre[2]);
    points[2 * k + 1] = at(k, arc.centre[2] + t);
  }
  EdgeSet edges;
  for (int i = 0; i < v; i += 2) edges.Add(i, i + 1);
  for (int i = 0; i < 2 * s; ++i) edges.Add(i, i + 2);
  return MakeSolid(points, edges, SideFaces(s), phase, false);
}

VLUser3DObject* DXFImporter::ImportEllipse(const DXMatrix& transform) {
  const toolkit::EllipseData ellipse = data->ellipse;
  const std::int16_t phase = FindPhaseForLayer(header->layer);
  // The half axes come from the major axis vector and the ratio: (3, 4) with ratio 0.5 gives a = 5
  // and b = 2.5, and the ellipse is then turned by atan2(4, 3), about 53 degrees.
  const double a = std::hypot(ellipse.majorAxis[0], ellipse.majorAxis[1]);
  const double b = ellipse.ratio * a;
  DXMatrix ocs;
  BuildOcsMatrix(ocs);
  // Points are computed on an ellipse round the origin with its major axis along x, so the order
  // of the factors matters: turn first, then move to the centre, then ocs, then transform. Moving
  // before turning would swing the centre round the origin.
  DXMatrix through = DXRotationZ(std::atan2(ellipse.majorAxis[1], ellipse.majorAxis[0]));
  DXMultiplyInPlace(DXMultiplyInPlace(DXMultiplyInPlace(through, DXTranslation(ellipse.centre[0], ellipse.centre[1],
                                                                                ellipse.centre[2])),
                                      ocs),
                    transform);
  const auto at = [&](double u) {
    Vector3d p;
    ToModelPoint(&p, DXVector3{a * std::cos(u), b * std::sin(u), 0.0}, through);
    return p;
  };
  // A complete ellipse is recognised by its parameters running from 0 to 2π within 0.0005. It must
  // be told apart here, because as a partial one it would repeat its first point at the end and
  // stay open.
  const bool full = std::fabs(ellipse.startParameter) < 0.0005 && std::fabs(ellipse.endParameter - kTwoPi) < 0.0005;
  std::vector<Vector3d> points;
  long capacity;
  if (full) {
    const int n = FacetCount();
    for (int k = 0; k < n; ++k) points.push_back(at(k * kTwoPi / n));
    capacity = n + 1;
  } else {
    const double sweep = ArcSweep(ellipse.startParameter, ellipse.endParameter);
    const int s = ArcSegments(sweep);
    for (int k = 0; k <= s; ++k) points.push_back(at(ellipse.startParameter + k * (sweep / s)));
    capacity = s + 1;
  }
  return MakeChain(points, capacity, full, phase, full);
}

// ---- Block references ----

VLUser3DObject* DXFImporter::ImportInsert(const DXMatrix& transform) {
  // Layer and insert are copies, because reading the block's own records overwrites header and
  // data; CompleteGroup at the end still needs the layer of the INSERT.
  const toolkit::Handle layer = header->layer;
  const toolkit::InsertData insert = data->insert;
  DXMatrix ocs;
  BuildOcsMatrix(ocs);
  // The list opens with the block record and runs to an end record, so fewer than three entries
  // leave nothing between them to draw.
  if (toolkit::CountBlockEntities(drawing, insert.block) < 3) return nullptr;
  // Each level of blocks is a level of the import's own calls and of the model's groups.
  constexpr std::size_t kMaxBlockNesting = 100;
  // blockStack_ holds the blocks being imported at this moment, not those already finished. The
  // same block may therefore be inserted many times side by side; only a block met again inside
  // itself is a loop.
  const bool loop = std::find(blockStack_.begin(), blockStack_.end(), insert.block) != blockStack_.end();
  if (loop || blockStack_.size() > kMaxBlockNesting) {
    // That INSERT is left out; the rest of the drawing comes in.
    vlcore::NoteRefusal(loop ? "a block inserts itself" : "blocks nest deeper than the import follows them");
    if (attempt_) attempt_->block = true;
    return nullptr;
  }
  toolkit::StorageList* list = toolkit::GetBlockEntityList(drawing, insert.block);
  if (!list) return nullptr;
  // The reading position belongs to the list, and an earlier INSERT of the same block may have
  // left it at the end.
  toolkit::RewindEntityList(list);
  Owned<CGroup> group(NewGroup());
  if (!group) return nullptr;
  if (!NextEntity(list) || header->type != toolkit::kEntityBlock) return nullptr;
  const toolkit::BlockData& block = data->block;
  // The group's name holds 32 characters; a longer one is cut.
  char name[33] = {};
  // The name is copied now, since block refers to data and the first entity read from the block
  // replaces it. At most 32 bytes go into the zeroed array of 33, so a terminator remains.
  std::memcpy(name, block.name, strnlen(block.name, sizeof name - 1));

  // The steps apply in the order written: base point to the origin, scale, turn, move to the
  // insertion point, then ocs and the enclosing transform. With base (10, 0), scale 2, no rotation
  // and insertion (100, 0), block point (12, 0) becomes (2, 0), (4, 0) and then (104, 0).
  DXMatrix blockTransform = DXTranslation(-block.base[0], -block.base[1], -block.base[2]);
  DXMultiplyInPlace(blockTransform, DXScale(insert.scale[0], insert.scale[1], insert.scale[2]));
  DXMultiplyInPlace(blockTransform, DXRotationZ(insert.rotation));
  DXMultiplyInPlace(blockTransform, DXTranslation(insert.insertion[0], insert.insertion[1], insert.insertion[2]));
  DXMultiplyInPlace(blockTransform, ocs);
  DXMultiplyInPlace(blockTransform, transform);

  group->IGroup();
  blockStack_.push_back(insert.block);
  const bool any = ImportBlockEntities(group.get(), list, blockTransform);
  blockStack_.pop_back();
  // A block broken off by a stop or a limit makes nothing.
  if (!any || stop_) return nullptr;
  group->SetNameText(name);
  CompleteGroup(group.get(), FindPhaseForLayer(layer));
  return group.release();
}

bool DXFImporter::ImportBlockEntities(CGroup* group, toolkit::StorageList* list, const DXMatrix& transform) {
  toolkit::StorageList* outer = currentList_;
  // ReadVertices takes its records from currentList_, so a polyline inside the block must find the
  // block's list there. The previous list is put back afterwards for the entities that follow the
  // INSERT.
  currentList_ = list;
  bool any = false;
  while (!stop_ && NextEntity(list) && header->type != toolkit::kEntityEndBlock) {
    Owned<VLUser3DObject> made(ImportEntitySafely(transform));
    if (!made) continue;
    // made keeps the object until AddMember has returned, and gives it up only then, so an
    // exception on the way does not leave it without an owner.
    group->AddMember(made.get());
    made.release();
    any = true;
  }
  currentList_ = outer;
  return any;
}

// ---- Polylines in 3D and meshes ----

VLUser3DObject* DXFImporter::Import3dPolyline(const DXMatrix& transform) {
  // The closed flag and the layer are taken before ReadVertices, which leaves header and data on
  // the last record it read.
  const bool closed = (data->polyline.flags & 1) != 0;
  const std::int16_t phase = FindPhaseForLayer(header->layer);
  const std::vector<toolkit::VertexData> vertices = ReadVertices();
  if (vertices.size() < 2) return nullptr;
  std::vector<Vector3d> points(vertices.size());
  for (std::size_t k = 0; k < vertices.size(); ++k) ToModelPoint(&points[k], Point3(vertices[k].location), transform);
  return MakeChain(points, long(points.size()), closed, phase, closed);
}

VLUser3DObject* DXFImporter::ImportPolygonMesh(const DXMatrix& transform) {
  const toolkit::PolylineData mesh = data->polyline;
  const std::int16_t phase = FindPhaseForLayer(header->layer);
  // The vertices are read before the counts are judged, so that even a refused mesh leaves the
  // list behind its own records and the next entity is read correctly.
  std::vector<toolkit::VertexData> records = ReadVertices();
  const long m = mesh.mCount, n = mesh.nCount;
  const bool closedM = (mesh.flags & 1) != 0, closedN = (mesh.flags & 32) != 0;
  // A count of none, or one past the 16 bits a count is read in (65536 reads as 0), does not
  // describe the vertices: the mesh is damaged, not empty.
  if (m < 1 || n < 1) {
    vlcore::NoteRefusal("a polygon mesh gives no vertex count M or N");
    if (attempt_) attempt_->damaged = true;
    return nullptr;
  }
  // Vertex (i, j) has index i * n + j, and faces store indices as SInt16, hence the limit of 32767
  // vertices.
  const long v = m * n;
  if (v > 32767) {
    vlcore::NoteRefusal("a polygon mesh has more than 32767 vertices");
    if (attempt_) attempt_->size = true;
    return nullptr;
  }
  const std::vector<Vector3d> points = MeshVertices(records, transform);
  // The vertices must be the M x N the mesh announces.
  if (long(points.size()) != v) {
    vlcore::NoteRefusal("a polygon mesh's vertices are not M x N");
    if (attempt_) attempt_->damaged = true;
    return nullptr;
  }
  if (v < 2) return nullptr;
  EdgeSet edges;
  // A mesh closed in a direction with just one row or column would join a vertex to itself; such
  // edges are skipped. The closing edges run from the higher index to the lower and go in through
  // AddAsGiven, the others from lower to higher through Add.
  const auto edge = [&edges](long a, long b, bool asGiven) {
    if (a == b) return;
    if (asGiven) edges.AddAsGiven(int(a), int(b));
    else edges.Add(int(a), int(b));
  };
  for (long j = 0; j < n; ++j) {
    for (long i = 0; i + 1 < m; ++i) edge(i * n + j, (i + 1) * n + j, false);
    if (closedM) edge((m - 1) * n + j, j, true);
  }
  for (long i = 0; i < m; ++i) {
    for (long j = 0; j + 1 < n; ++j) edge(i * n + j, i * n + j + 1, false);
    if (closedN) edge(i * n + n - 1, i * n, true);
  }
  // In a 3 x 4 mesh the first cell is 0 4 5 1. Closing M adds cells such as 8 0 1 9, closing N
  // cells such as 7 3 0 4, and closing both adds the corner 11 3 0 8. That makes 6 + 3 + 2 + 1 =
  // 12 cells, one for each vertex.
  std::vector<std::vector<SInt16>> faces;
  const auto face = [&faces](long a, long b, long c, long d) {
    faces.push_back({SInt16(a), SInt16(b), SInt16(c), SInt16(d)});
  };
  for (long i = 0; i + 1 < m; ++i)
    for (long j = 0; j + 1 < n; ++j) face(i * n + j, (i + 1) * n + j, (i + 1) * n + j + 1, i * n + j + 1);
  if (closedM)
    for (long j = 0; j + 1 < n; ++j) face((m - 1) * n + j, j, j + 1, (m - 1) * n + j + 1);
  if (closedN)
    for (long i = 0; i + 1 < m; ++i) face((i + 1) * n + n - 1, i * n + n - 1, i * n, (i + 1) * n);
  // Closed both ways, the corner cell joins the last row and column back to the first.
  if (closedM && closedN) face(m * n - 1, n - 1, 0, (m - 1) * n);
  return MakeSolid(points, edges, faces, phase, false);
}

VLUser3DObject* DXFImporter::ImportPolyfaceMesh(const DXMatrix& transform) {
  const std::int16_t phase = FindPhaseForLayer(header->layer);
  const std::vector<toolkit::VertexData> records = ReadVertices();
  if (records.size() < 2) return nullptr;
  const std::vector<Vector3d> points = MeshVertices(records, transform);
  const long v = long(points.size());
  EdgeSet edges;
  std::vector<std::vector<SInt16>> faces;
  for (const toolkit::VertexData& record : records) {
    // Positions and faces come in the same run of records. A record with the mesh flag is a
    // position, already taken by MeshVertices; one with the polyface flag alone is a face.
    if ((record.flags & toolkit::kVertexMesh) || !(record.flags & toolkit::kVertexPolyface)) continue;
    std::vector<SInt16> loop;
    const int given = std::clamp<int>(record.faceCount, 0, 4);
    bool inside = true;
    // An index of 0 ends the face early, which is how a triangle fits into four places. For 1 2 2
    // 3 the loop becomes 0 1 2, and for 1 -2 3 0 it becomes 0 1 2 as well: the sign is dropped, so
    // an invisible edge is made like the others.
    for (int k = 0; k < given && record.faces[k] != 0; ++k) {
      // The sign marks an invisible edge; the index counts from 1.
      const long index = std::labs(long(record.faces[k])) - 1;
      if (index >= v) inside = false;
      // A vertex named twice (a triangle written as 1 2 2 3) would make an edge to itself.
      if (std::find(loop.begin(), loop.end(), SInt16(index)) != loop.end()) continue;
      loop.push_back(SInt16(index));
    }
    // A face naming a vertex the mesh does not have is left out.
    if (loop.size() <= 2 || !inside) continue;
    for (std::size_t k = 0; k < loop.size(); ++k) edges.Add(loop[k], loop[(k + 1) % loop.size()]);
    faces.push_back(loop);
  }
  if (v > 32767 || faces.size() > 32767) {
    vlcore::NoteRefusal("a polyface mesh has more than 32767 vertices or faces");
    if (attempt_) attempt_->size = true;
    return nullptr;
  }
  return MakeSolid(points, edges, faces, phase, true);
}

std::vector<Vector3d> DXFImporter::MeshVertices(const std::vector<toolkit::VertexData>& records,
                                                const DXMatrix& transform) {
  // The order of the records is the numbering that edges and faces rely on. Records without the
  // mesh flag are passed over and take no number, so a face record does not shift the vertices
  // after it.
  std::vector<Vector3d> points;
  for (const toolkit::VertexData& record : records) {
    if (!(record.flags & toolkit::kVertexMesh)) continue;
    Vector3d p;
    ToModelPoint(&p, Point3(record.location), transform);
    points.push_back(p);
  }
  return points;
}

std::vector<toolkit::VertexData> DXFImporter::ReadVertices() {
  std::vector<toolkit::VertexData> vertices;
  bool unreadable = false;
  for (;;) {
    // The position before the read is kept because a record's kind is known only once it has been
    // read. If it turns out to belong to the next entity, the list goes back to this node; an
    // end-of-sequence record is part of the polyline and stays consumed.
    toolkit::ListNode* before = toolkit::ListCurrentData(currentList_);
    if (!NextEntity(currentList_)) break;
    if (header->type == toolkit::kEntityVertex) {
      // The flag is only remembered here. Throwing at once would leave the rest of the vertices in
      // the list, to be met as entities of their own.
      unreadable = unreadable || (header->flags & toolkit::kEntityUnreadableNumber);
      vertices.push_back(data->vertex);
      continue;
    }
    // A record of another kind belongs to the next entity.
    if (header->type != toolkit::kEntitySeqEnd) toolkit::ListAdvance(currentList_, before);
    break;
  }
  // A vertex holding a value that is no number leaves its polyline out, once all of it is read.
  if (unreadable) throw PointRefused{};
  return vertices;
}
