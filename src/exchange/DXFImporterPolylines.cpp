// DXFImporter's 2D polylines: POLYLINE and LWPOLYLINE read into an outline of thin and wide runs
// (bulges faceted), then each run made into objects: thin runs into polylines or walls, wide runs
// into strips of quadrilaterals or solids.
#include <algorithm>
#include <cmath>

#include "CGroup.h"
#include "CPolyhedron.h"
#include "DXFImporter.h"
#include "Drawing.h"
#include "EdgeSet.h"
#include "EntityLists.h"
#include "ImportCompletion.h"
#include "PolylineGeometry.h"
#include "TempStream.h"
#include "Unwinding.h"
#include "VLPolyline.h"

namespace {

// Both importers collect vertices in the entity's own plane and give them to TraceOutline, which
// cuts the outline into runs and turns bulges into short segments. BuildPolylineObjects then
// chooses a builder for each usable run by its wide flag and the thickness, and returns a single
// object or a group. Neighbouring runs share the vertex where they meet, and in a closed outline
// the last run leads back to the first, so the builders look at the whole outline as well as their
// own run. Coordinates stay in the plane until ToModelPoint applies the matrix from BeginOutline.
DXVector2 Flat(const DXVector3& p) { return DXProject(p, 2); }

// Offsets to the left and right are worked out without height; this puts the height back before a
// point goes to the model.
DXVector3 Lifted(const DXVector2& p, double z) { return {p.x, p.y, z}; }

// Runs of fewer than two segments make nothing.
bool Usable(const PolylineRun& run) { return run.segments.size() >= 2; }

}  // namespace

// ---- Reading the outline ----

PolylineOutline DXFImporter::BeginOutline(double elevation, bool closed, const DXMatrix& transform,
                                          DXMatrix* through) {
  // Thickness and layer come from header, so this has to run before ReadVertices moves header on
  // to the vertex records.
  PolylineOutline outline;
  outline.elevation = elevation;
  outline.thickness = header->thickness;
  outline.phase = FindPhaseForLayer(header->layer);
  outline.closed = closed;
  *through = InOwnPlane(transform);
  return outline;
}

VLUser3DObject* DXFImporter::ImportPolyline(const DXMatrix& transform) {
  const toolkit::PolylineData polyline = data->polyline;
  DXMatrix through;
  PolylineOutline outline = BeginOutline(polyline.elevation, (polyline.flags & 1) != 0, transform, &through);
  // The height of a vertex record is not used: the points take the polyline's elevation, which
  // keeps the outline flat.
  std::vector<OutlineVertex> vertices;
  for (const toolkit::VertexData& vertex : ReadVertices())
    vertices.push_back({{vertex.location[0], vertex.location[1], polyline.elevation}, vertex.startWidth, vertex.endWidth,
                        vertex.bulge});
  TraceOutline(vertices, false, false, &outline);
  entitiesDone += 1.0f;
  return BuildPolylineObjects(outline, through);
}

VLUser3DObject* DXFImporter::ImportLwPolyline(const DXMatrix& transform) {
  const toolkit::LwPolylineData polyline = data->lwpolyline;
  DXMatrix through;
  PolylineOutline outline =
      BeginOutline(polyline.elevation, (polyline.flags & toolkit::kLwClosed) != 0, transform, &through);
  const bool constant = (polyline.flags & toolkit::kLwConstantWidth) != 0;
  const bool bulges = (polyline.flags & toolkit::kLwBulges) != 0;
  const bool widths = (polyline.flags & toolkit::kLwWidths) != 0;
  std::vector<OutlineVertex> vertices;
  // Held, so that the stream is closed should the list of vertices fail to grow.
  if (const toolkit::HeldStream stream{toolkit::TempStreamOpenRead(polyline.vertices)}) {
    // As many vertices as the count says and the stream holds.
    for (toolkit::i32 k = 0; k < polyline.vertexCount; ++k) {
      // A vertex is stored as x and y, then the bulge if the flags announce bulges, then two
      // widths if they announce widths: with both, 5 doubles. The reads must keep this order. A
      // read that fails drops the vertex begun and keeps those before it.
      double xy[2], bulge = 0.0, startEnd[2] = {0.0, 0.0};
      if (!toolkit::TempStreamRead(stream.get(), xy, sizeof xy)) break;
      if (bulges && !toolkit::TempStreamRead(stream.get(), &bulge, sizeof bulge)) break;
      if (widths && !toolkit::TempStreamRead(stream.get(), startEnd, sizeof startEnd)) break;
      OutlineVertex vertex{{xy[0], xy[1], polyline.elevation}, 0.0, 0.0, bulge};
      // Widths given at the vertices are applied second and so take the place of the constant
      // width when both flags are set.
      if (constant) vertex.startWidth = vertex.endWidth = polyline.constantWidth;
      if (widths) {
        vertex.startWidth = startEnd[0];
        vertex.endWidth = startEnd[1];
      }
      vertices.push_back(vertex);
    }
  }
  TraceOutline(vertices, true, constant, &outline);
  return BuildPolylineObjects(outline, through);
}

void DXFImporter::TraceOutline(const std::vector<OutlineVertex>& vertices, bool lightweight, bool firstRunWide,
                               PolylineOutline* outline) {
  // A segment holds its start point and its start and end widths; where it ends is told by the
  // next segment's point. A run of n entries thus has n - 1 pieces, plus one more if the closure
  // continues it. There is a run from the start, so run() can be used at once.
  outline->runs.assign(1, PolylineRun{});
  outline->runs.back().wide = firstRunWide;
  const auto run = [outline]() -> PolylineRun& { return outline->runs.back(); };
  const auto append = [&run](const DXVector3& p, double s, double e) { run().segments.push_back({p, s, e}); };
  const auto newRun = [outline](bool wide) { outline->runs.push_back(PolylineRun{{}, wide}); };
  // w is the width the previous segment ended with. It is compared with the start width s of the
  // current one to find where runs must be cut.
  double w = 0.0;
  // Read only from the second vertex on; by then the previous vertex, which had a next one, has
  // set it.
  DXVector2 leaving;          // the direction the outline leaves the previous vertex in
  bool afterArc = false;
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const OutlineVertex& vertex = vertices[i];
    const DXVector3& p = vertex.point;
    const double s = vertex.startWidth, e = vertex.endWidth;
    // The point the outline goes on to: the next vertex; after the last vertex of a closed
    // lightweight polyline, the first. A bulge with nowhere to go is not drawn.
    const DXVector3* next = i + 1 < n ? &vertices[i + 1].point
                            : lightweight && outline->closed && n > 1 ? &vertices[0].point
                                                                        : nullptr;
    // The vertex ends the old run and also begins the new one, so no gap appears. With widths 2,
    // 0, 0 at p0, p1, p2, p1 is added to the first run with width 2 and again to a new one with
    // width 0: a wide run p0 p1 and a thin run p1 p2.
    if (i > 0) {
      // Where the width starts or stops, a new run begins at the vertex.
      if (w > 0.0 && s == 0.0) {
        append(p, w, w);
        newRun(false);
      } else if (!run().segments.empty() && w == 0.0 && s > 0.0) {
        append(p, 0.0, 0.0);
        newRun(false);
      }
    }
    // This comes after the cut above, so it marks the new run, which was begun as thin. One width
    // above zero is enough: a segment tapering from 0 to 3 is wide.
    if (s > 0.0 || e > 0.0) run().wide = true;
    if (vertex.bulge != 0.0 && next) {
      const DXVector3 centre = ArcFromBulge(p, *next, vertex.bulge);
      bool split = i > 0 && w != s;
      // A wide lightweight outline that turns at the vertex cannot mitre into the arc.
      if (lightweight && i > 0 && run().wide && !(w == s && IsNormalParallel(leaving, Flat(centre), Flat(p), vertex.bulge)))
        split = true;
      // If the run was already cut above, this adds a single entry to the new run before starting
      // another. Such a run of one entry stays in the list and is passed over by the Usable test
      // in BuildPolylineObjects.
      if (split) {
        append(p, w, w);
        newRun(s > 0.0 || e > 0.0);
      }
      AppendArcSegments(&run(), centre, p, vertex.bulge, s, e);
      // The direction at the arc's end is the radius there, turned a quarter: counter-clockwise
      // for a positive bulge, clockwise for a negative one. With the centre at the origin and the
      // arc ending at (0, 1), a positive bulge leaves along (-1, 0).
      const DXVector2 radius = Flat(*next) - Flat(centre);
      leaving = vertex.bulge >= 0.0 ? DXVector2{-radius.y, radius.x} : DXVector2{radius.y, -radius.x};
      DXNormalizeInPlace(&leaving);
      afterArc = true;
    } else {
      // Going from a wide arc into a straight segment needs a cut too, unless the segment
      // continues the arc's tangent; then the strip can run on without a corner.
      if (lightweight && afterArc && next && run().wide && !IsDirectionParallel(leaving, Flat(p), Flat(*next))) {
        append(p, w, w);
        newRun(s > 0.0 || e > 0.0);
      }
      append(p, s, e);
      if (next) {
        leaving = Flat(*next) - Flat(p);
        DXNormalizeInPlace(&leaving);
      }
      afterArc = false;
    }
    w = e;
  }
  // A last run with one entry or none has no piece to build. Removing it makes runs.back() the run
  // the closure is built from. With no vertices or a single one the list ends up empty, and
  // BuildPolylineObjects then returns null.
  if (!Usable(outline->runs.back())) outline->runs.pop_back();
}

void DXFImporter::AppendArcSegments(PolylineRun* run, const DXVector3& centre, const DXVector3& p, double bulge,
                                    double s, double e) {
  // The bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle (4 atan 1 = π)
  // and about 0.414 a quarter circle. Its sign gives only the direction, which goes into step.
  const double sweep = 4.0 * std::atan(std::fabs(bulge));
  const int count = ArcSegments(sweep);
  const double step = (bulge < 0.0 ? -sweep : sweep) / count;
  const DXVector2 radius = Flat(p) - Flat(centre);
  const double r = std::sqrt(DXLengthSquared(radius));
  // With no radius there is no angle to start from; the vertex goes in as one plain segment with
  // its full widths.
  if (r == 0.0) {
    run->segments.push_back({p, s, e});
    return;
  }
  const double a0 = DXAngle(radius);
  // The loop stops before the arc's end point, because the next vertex or the closure adds it;
  // including it here would double the point. Widths from 1 to 3 over 4 segments run 1 to 1.5, 1.5
  // to 2, 2 to 2.5 and 2.5 to 3, so neighbouring segments agree where they meet.
  for (int k = 0; k < count; ++k) {
    const double a = a0 + k * step;
    // The width at arc length l is s + (e - s) l / L; segment k runs from k L / S to (k + 1) L / S.
    const double from = s == e ? s : s + (e - s) * k / count;
    const double to = s == e ? e : s + (e - s) * (k + 1) / count;
    run->segments.push_back({{centre.x + r * std::cos(a), centre.y + r * std::sin(a), p.z}, from, to});
  }
}

// ---- Outline to objects ----

VLUser3DObject* DXFImporter::BuildPolylineObjects(const PolylineOutline& outline, const DXMatrix& matrix) {
  std::vector<const PolylineRun*> runs;
  for (const PolylineRun& run : outline.runs)
    if (Usable(run)) runs.push_back(&run);
  if (runs.empty()) return nullptr;
  const double t = outline.thickness;
  // These three kinds of run come out as one object, which needs no group round it. A thin open
  // run with thickness becomes several panels and a wide flat run several quadrilaterals, so they
  // go on to the group below.
  if (runs.size() == 1) {
    const PolylineRun& run = *runs.front();
    if (!run.wide && t == 0.0) return BuildThinPolyline(outline, run, matrix, nullptr);
    if (!run.wide && outline.closed) return BuildWall(outline, run, matrix, nullptr);
    if (run.wide && t != 0.0) return BuildWideSolid(outline, run, matrix, nullptr);
  }
  Owned<CGroup> group(NewGroup());
  if (!group) return nullptr;
  group->IGroup();
  for (const PolylineRun* run : runs) {
    Owned<VLUser3DObject> made;
    // BuildThinPolyline and BuildWideSolid return their object, which is added here.
    // BuildWideStrip and BuildWall put their faces into the group themselves and return null, so
    // their result is not looked at.
    if (!run->wide && t == 0.0) made.reset(BuildThinPolyline(outline, *run, matrix, group.get()));
    else if (run->wide && t == 0.0) BuildWideStrip(outline, *run, matrix, group.get());
    else if (!run->wide) BuildWall(outline, *run, matrix, group.get());
    else made.reset(BuildWideSolid(outline, *run, matrix, group.get()));
    if (made) group->AddMember(made.release());
  }
  // Faces that could not be made are skipped, so the group may have stayed empty; then nothing is
  // returned and Owned disposes of it.
  if (group->MemberCount() == 0) return nullptr;
  CompleteGroup(group.get(), outline.phase);
  return group.release();
}

VLUser3DObject* DXFImporter::BuildThinPolyline(const PolylineOutline& outline, const PolylineRun& run,
                                               const DXMatrix& matrix, CGroup*) {
  const bool alone = outline.runs.size() == 1;
  std::vector<Vector3d> points(run.segments.size());
  for (std::size_t k = 0; k < run.segments.size(); ++k) ToModelPoint(&points[k], run.segments[k].point, matrix);
  // A closed outline in one run becomes a closed chain and needs no repeated point. Cut into
  // several runs, it cannot be closed by a flag on any one of them, so the last run gets the
  // starting point added and stays open.
  const bool ring = alone && outline.closed;
  // The last run of a closed outline goes back to where the outline began.
  if (!ring && outline.closed && IsLastRun(outline, run)) {
    points.emplace_back();
    ToModelPoint(&points.back(), outline.runs.front().segments.front().point, matrix);
  }
  return MakeChain(points, long(points.size()), ring, outline.phase, ring);
}

VLUser3DObject* DXFImporter::BuildWall(const PolylineOutline& outline, const PolylineRun& run, const DXMatrix& matrix,
                                       CGroup* group) {
  const double t = outline.thickness;
  const auto up = [t](DXVector3 p) {
    p.z += t;
    return p;
  };
  if (outline.runs.size() == 1 && outline.closed) {
    // A prism: vertex 2k on the outline, 2k + 1 above it.
    const long n = long(run.segments.size());
    std::vector<Vector3d> points(2 * n);
    for (long k = 0; k < n; ++k) {
      ToModelPoint(&points[2 * k], run.segments[k].point, matrix);
      ToModelPoint(&points[2 * k + 1], up(run.segments[k].point), matrix);
    }
    // Unlike the cylinder in ImportCircle, the first pair is not repeated, so the way back to it
    // is written out as two edges and a face. For a square, n = 4: 8 vertices, 4 + 6 + 2 = 12
    // edges, and 4 sides with 2 caps.
    EdgeSet edges;
    for (long i = 0; i < 2 * n; i += 2) edges.Add(int(i), int(i + 1));
    for (long i = 0; i < 2 * n - 2; ++i) edges.Add(int(i), int(i + 2));
    edges.Add(int(2 * n - 2), 0);
    edges.Add(int(2 * n - 1), 1);
    std::vector<std::vector<SInt16>> faces;
    for (long k = 0; k + 1 < n; ++k)
      faces.push_back({SInt16(2 * k), SInt16(2 * k + 2), SInt16(2 * k + 3), SInt16(2 * k + 1)});
    faces.push_back({SInt16(2 * n - 2), 0, 1, SInt16(2 * n - 1)});
    std::vector<SInt16> bottom, top;
    for (long k = 0; k < n; ++k) {
      bottom.push_back(SInt16(2 * k));
      top.push_back(SInt16(2 * k + 1));
    }
    faces.push_back(bottom);
    faces.push_back(top);
    return MakeSolid(points, edges, faces, outline.phase, false);
  }
  // A panel between each two consecutive points, and back to the start of a closed outline.
  std::vector<DXVector3> chain;
  for (const PolylineSegment& segment : run.segments) chain.push_back(segment.point);
  if (outline.closed && IsLastRun(outline, run)) chain.push_back(outline.runs.front().segments.front().point);
  // A chain of m points gives m - 1 panels, each low, high, high, low round its border. The panels
  // have nowhere to go without a group, so none are made then; they are handed to the group, and
  // the null returned is not a failure.
  for (std::size_t k = 0; group && k + 1 < chain.size(); ++k) {
    std::vector<Vector3d> corners(4);
    ToModelPoint(&corners[0], chain[k], matrix);
    ToModelPoint(&corners[1], up(chain[k]), matrix);
    ToModelPoint(&corners[2], up(chain[k + 1]), matrix);
    ToModelPoint(&corners[3], chain[k + 1], matrix);
    if (VLUser3DObject* panel = MakeFlatFace(corners, outline.phase)) group->AddMember(panel);
  }
  return nullptr;
}

// Gives the two border points of a wide run at vertex i. Where a segment comes in and another goes
// out, also across a joined closure, OffsetCorner finds the corner from both directions and both
// widths. At a free end the border is square to the one segment there. Entries 1 and n - 2 are
// read without a test, so the run must have at least two, which Usable ensures.
DXFImporter::Station DXFImporter::StationAt(const PolylineOutline& outline, const PolylineRun& run, std::size_t i) {
  const std::vector<PolylineSegment>& s = run.segments;
  const std::size_t n = s.size();
  const bool joined = ClosureJoinsWideEnds(outline);
  Station station{s[i].point, {}, {}};
  const DXVector2 p = Flat(s[i].point);
  if (i > 0 && i + 1 < n) {
    OffsetCorner(Flat(s[i - 1].point), p, Flat(s[i + 1].point), s[i - 1].endWidth, s[i].startWidth, &station.left,
                 &station.right);
  } else if (i == 0 && joined && IsFirstRun(outline, run)) {
    // The segment arriving at the first vertex is the last entry of the last run, whose point is
    // where that segment starts and whose end width it arrives with.
    const PolylineSegment& before = outline.runs.back().segments.back();
    OffsetCorner(Flat(before.point), p, Flat(s[1].point), before.endWidth, s[0].startWidth, &station.left,
                 &station.right);
  } else if (i + 1 == n && joined && IsLastRun(outline, run)) {
    OffsetCorner(Flat(s[n - 2].point), p, Flat(outline.runs.front().segments.front().point), s[n - 2].endWidth,
                 s[i].startWidth, &station.left, &station.right);
  } else if (i == 0) {
    const DXVector2 offset = LeftNormal(Flat(s[1].point) - p, s[0].startWidth / 2.0);
    station.left = p + offset;
    station.right = p - offset;
  } else {
    // The last entry has no segment of its own here, so the width is the end width of the segment
    // before it. Half goes to either side: width 2 puts the borders 1 away from the point.
    const DXVector2 offset = LeftNormal(p - Flat(s[n - 2].point), s[n - 2].endWidth / 2.0);
    station.left = p + offset;
    station.right = p - offset;
  }
  return station;
}

// A closed run of 4 entries whose ends join gives 5 stations, the fifth equal to the first, so the
// builders get the closing piece from the same loop as the others. With several runs the extra
// station is the first run's start, and both runs use the same border points there.
std::vector<DXFImporter::Station> DXFImporter::WideStations(const PolylineOutline& outline, const PolylineRun& run) {
  std::vector<Station> stations;
  for (std::size_t i = 0; i < run.segments.size(); ++i) stations.push_back(StationAt(outline, run, i));
  // Across the closure the last run goes on to the first run's first vertex.
  if (ClosureJoinsWideEnds(outline) && IsLastRun(outline, run))
    stations.push_back(StationAt(outline, outline.runs.front(), 0));
  return stations;
}

VLUser3DObject* DXFImporter::BuildWideStrip(const PolylineOutline& outline, const PolylineRun& run,
                                            const DXMatrix& matrix, CGroup* group) {
  const std::vector<Station> stations = WideStations(outline, run);
  for (std::size_t i = 0; group && i + 1 < stations.size(); ++i) {
    const double z = stations[i].point.z;
    // Left, next left, next right, right goes once round the piece. Neighbouring quadrilaterals
    // share the two border points of the station between them, so the strip has no gaps.
    std::vector<Vector3d> corners(4);
    ToModelPoint(&corners[0], Lifted(stations[i].left, z), matrix);
    ToModelPoint(&corners[1], Lifted(stations[i + 1].left, z), matrix);
    ToModelPoint(&corners[2], Lifted(stations[i + 1].right, z), matrix);
    ToModelPoint(&corners[3], Lifted(stations[i].right, z), matrix);
    if (VLUser3DObject* quadrilateral = MakeFlatFace(corners, outline.phase)) group->AddMember(quadrilateral);
  }
  return nullptr;
}

VLUser3DObject* DXFImporter::BuildWideSolid(const PolylineOutline& outline, const PolylineRun& run,
                                            const DXMatrix& matrix, CGroup*) {
  const std::vector<Station> stations = WideStations(outline, run);
  const double t = outline.thickness;
  const long count = long(stations.size());
  // Each vertex a cross-section: left low, left high, right high, right low.
  std::vector<Vector3d> points(4 * count);
  for (long i = 0; i < count; ++i) {
    const double z = stations[i].point.z;
    ToModelPoint(&points[4 * i], Lifted(stations[i].left, z), matrix);
    ToModelPoint(&points[4 * i + 1], Lifted(stations[i].left, z + t), matrix);
    ToModelPoint(&points[4 * i + 2], Lifted(stations[i].right, z + t), matrix);
    ToModelPoint(&points[4 * i + 3], Lifted(stations[i].right, z), matrix);
  }
  // Each section adds its own ring of 4 edges, and each but the last also 4 edges and 4 faces to
  // the next. The index (k + 1) % 4 brings the last side back to the first: for k = 3 in the first
  // section the face is 3 7 4 0. Three stations give 12 vertices, 20 edges, and 8 sides with 2
  // caps.
  EdgeSet edges;
  std::vector<std::vector<SInt16>> faces;
  const bool joined = ClosureJoinsWideEnds(outline);
  for (long i = 0; i < count; ++i) {
    const int a = int(4 * i);
    for (int k = 0; k < 4; ++k) edges.Add(a + k, a + (k + 1) % 4);
    if (i + 1 == count) break;
    for (int k = 0; k < 4; ++k) edges.Add(a + k, a + k + 4);
    for (int k = 0; k < 4; ++k) {
      const int k1 = (k + 1) % 4;
      faces.push_back({SInt16(a + k), SInt16(a + k + 4), SInt16(a + k1 + 4), SInt16(a + k1)});
    }
  }
  // An end cap is left out where the solid meets another across the joined closure, or meets
  // itself if there is one run; a face there would lie inside the body. Other ends get their cap.
  if (!(joined && IsFirstRun(outline, run))) faces.push_back({0, 1, 2, 3});
  if (!(joined && IsLastRun(outline, run))) {
    const long a = 4 * (count - 1);
    faces.push_back({SInt16(a), SInt16(a + 1), SInt16(a + 2), SInt16(a + 3)});
  }
  return MakeSolid(points, edges, faces, outline.phase, false);
}
