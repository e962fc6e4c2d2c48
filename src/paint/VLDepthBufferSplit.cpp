// Plane tests between records, clipping points and edges by a plane, the bounds and outline of a
// record, and splitting a record by the plane of another.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DETException.h"
#include "Memory.h"
#include "VLDepthBuffer.h"
#include "ViewConventions.h"
#include "internal/DepthPlaneSides.h"

namespace {

// An absolute allowance compared with the raw Side value. Side is not divided by the normal's
// length, so the distance allowed shrinks as the normal grows: with a normal of length 100 it is
// 1e-8.
constexpr double kInPlane = 1e-6;
// The bounds start inside out, from 9999 to -9999, so a point between these values replaces both
// ends. A record without a usable point keeps the inverted rectangle.
constexpr SInt16 kBoundsStart = 9999;
constexpr double kNearStart = 99999.0;
constexpr double kFarStart = -99999.0;

// Zero on the plane, otherwise the distance times the length of n, signed by the side. With n =
// (0, 0, 2), d = -10 and p.z = 7 the result is 4, though the point is 2 units away.
double Side(const Vector3d& n, double d, const Vector3d& p) { return n.x * p.x + n.y * p.y + n.z * p.z + d; }

// What the plane tests need of a normal: its squared length and its largest component.
struct PlaneScale {
  double lengthSquared;
  double largest;  // of |a|, |b|, |c|
  explicit PlaneScale(const Vector3d& n)
      : lengthSquared(n.x * n.x + n.y * n.y + n.z * n.z),
        largest(std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)})) {}
};

// s carries the length of the normal, so the slack is judged together with the normal's size and
// not as one fixed number.
bool NearPlane(const PlaneScale& n, double s) { return vlpaint::WithinSlack(n.lengthSquared, n.largest, s); }

const Vector3d* PointsOf(const DepthPolygon& r) { return r.pointCount > 0 ? RecordPoints(&r) : nullptr; }

// Every point passes the test against the plane (test(s, n), with s the point's Side).
template <typename Test>
bool AllPoints(const Vector3d* p, SInt16 count, const Vector3d& n, double d, Test test) {
  // With no points nothing can fail, so an empty polygon counts as both behind and in front of any
  // plane.
  if (!p || count <= 0) return true;
  for (SInt16 i = 0; i < count; ++i)
    if (!test(Side(n, d, p[i]), n)) return false;
  return true;
}
template <typename Test>
bool AllPoints(const DepthPolygon& a, const Vector3d& n, double d, Test test) {
  return AllPoints(PointsOf(a), a.pointCount, n, d, test);
}

// One key for an edge in either direction: (3, 1) and (1, 3) both give 0x00010003. The casts
// through 16 unsigned bits keep a negative index from spilling into the other half.
std::uint32_t EdgeKey(SInt16 a, SInt16 b) {
  const auto lo = std::uint32_t(std::uint16_t(std::min(a, b)));
  const auto hi = std::uint32_t(std::uint16_t(std::max(a, b)));
  return lo << 16 | hi;
}

}  // namespace

// ---- Plane tests ----

Boolean VLDepthBuffer::IsBehindPlane(const DepthPolygon& a, const DepthPolygon& b) {
  return IsBehind(a, b.normal, b.planeD);
}

Boolean VLDepthBuffer::IsBehind(const DepthPolygon& a, const Vector3d& n, double d) {
  return IsBehind(PointsOf(a), a.pointCount, n, d);
}

Boolean VLDepthBuffer::IsInFrontOf(const DepthPolygon& a, const Vector3d& n, double d) {
  return IsInFrontOf(PointsOf(a), a.pointCount, n, d);
}

// A point within the slack passes here and in IsInFrontOf alike, so a polygon lying in the plane
// is answered true by both.
Boolean VLDepthBuffer::IsBehind(const Vector3d* points, SInt16 count, const Vector3d& n, double d) {
  // The normal's scale is wanted only for a point not strictly behind the plane.
  return AllPoints(points, count, n, d,
                   [](double s, const Vector3d& normal) { return s < 0.0 || NearPlane(PlaneScale(normal), s); });
}

Boolean VLDepthBuffer::IsInFrontOf(const Vector3d* points, SInt16 count, const Vector3d& n, double d) {
  return AllPoints(points, count, n, d,
                   [](double s, const Vector3d& normal) { return s > 0.0 || NearPlane(PlaneScale(normal), s); });
}

Boolean VLDepthBuffer::IsInFrontOfPlane(const DepthPolygon& a, const DepthPolygon& b) {
  return IsInFrontOf(a, b.normal, b.planeD);
}

// Stricter in kind than the two tests above: the limit is kInPlane whatever the normal's size, and
// both sides of the plane are held to it.
Boolean VLDepthBuffer::LiesInPlane(const DepthPolygon& a, const DepthPolygon& b) {
  return AllPoints(a, b.normal, b.planeD, [](double s, const Vector3d&) { return std::fabs(s) <= kInPlane; });
}

Boolean VLDepthBuffer::IsMostlyBehindPlane(const DepthPolygon& a, const DepthPolygon& b) {
  const Vector3d* pa = PointsOf(a);
  const Vector3d* pb = PointsOf(b);
  if (!pa) return true;
  // The plane is laid through the first point of b where there is one; the stored planeD serves
  // only a record without points.
  const double d = pb ? -(b.normal.x * pb[0].x + b.normal.y * pb[0].y + b.normal.z * pb[0].z) : b.planeD;
  double sum = 0.0;
  // The sign of the sum is the sign of the average point's side, so one far point can outweigh
  // several near ones: sides of -3, 1 and 1 add up to -1, which is mostly behind. A sum of exactly
  // zero is not.
  for (SInt16 i = 0; i < a.pointCount; ++i) sum += Side(b.normal, d, pa[i]);
  return sum < 0.0;
}

// Compares twice the area seen in x and y with the longest x or y step of a single edge; depth
// plays no part. A 10 by 0.4 rectangle gives 8 against 10 and is a sliver, while 10 by 1 gives 20
// and is not. Without points both are zero and the answer is false.
Boolean VLDepthBuffer::IsSliver(const Vector3d* points, SInt16 count) {
  double area = 0.0;
  double spread = 0.0;
  for (SInt16 i = 0; i < count; ++i) {
    const Vector3d& p = points[i];
    const Vector3d& q = points[(i + 1) % count];
    area += p.x * q.y - q.x * p.y;
    spread = std::max({spread, std::fabs(q.x - p.x), std::fabs(q.y - p.y)});
  }
  return std::fabs(area) < spread;
}

// ---- Clipping ----

SInt16 VLDepthBuffer::ClipPointsToPlane(const Vector3d* normal, double d, const Vector3d* points, SInt16 count) {
  SInt16 edgesKept = 0;
  return ClipPointsAndEdgesToPlane(normal, d, points, count, nullptr, 0, &edgesKept);
}

// Keeps the part of a closed polygon where Side is zero or more, walking its sides once and adding
// a crossing wherever the sign changes. The points are left in pointScratch and the surviving
// drawn edges in edgeScratch; both are cleared by the next clip, so a caller must copy them out
// first.
SInt16 VLDepthBuffer::ClipPointsAndEdgesToPlane(const Vector3d* normal, double d, const Vector3d* points,
                                                SInt16 count, const DepthEdge* edges, SInt16 edgeCount,
                                                SInt16* edgesKept) {
  pointScratch.clear();
  edgeScratch.clear();
  *edgesKept = 0;
  if (count < 1 || !points) return 0;
  // The sides of the polygon each output point lies on (side j runs from point j to j + 1): a
  // kept point on the two that meet there, a crossing on the one it cuts.
  struct Sides {
    int a, b;
  };
  std::vector<Sides> sides;
  const bool withEdges = edges && edgeCount > 0;
  // Starting from the last point makes the closing side the first one examined, so it needs no
  // separate step.
  int s = count - 1;
  double sSide = Side(*normal, d, points[s]);
  for (int i = 0; i < count; ++i) {
    const Vector3d& p = points[i];
    const double pSide = Side(*normal, d, p);
    if ((pSide >= 0.0) != (sSide >= 0.0)) {
      // The crossing, from the previous point toward this one.
      const Vector3d& from = points[s];
      const Vector3d delta{p.x - from.x, p.y - from.y, p.z - from.z};
      const double denominator = normal->x * delta.x + normal->y * delta.y + normal->z * delta.z;
      // Side runs linearly from sSide to the next point's value, so the zero lies at this
      // fraction: from -2 to 6 the denominator is 8 and t is 0.25. A denominator lost to rounding
      // puts the crossing on the previous point instead of dividing by zero.
      const double t = denominator == 0.0 ? 0.0 : -sSide / denominator;
      pointScratch.push_back({from.x + t * delta.x, from.y + t * delta.y, from.z + t * delta.z});
      if (withEdges) sides.push_back({s, -1});
    }
    // A point exactly on the plane is kept. Reached from the negative side it follows a crossing
    // at the same place, so the output can hold coincident points.
    if (pSide >= 0.0) {
      pointScratch.push_back(p);
      if (withEdges) sides.push_back({s, i});
    }
    s = i;
    sSide = pSide;
  }
  // The count is answered as SInt16 and edges index points with the same type, so a larger result
  // could not be represented.
  if (pointScratch.size() > 32767)
    ThrowError(kDEErrorAssertionViolated, Str255("VLDepthBuffer::ClipPointsToPlane: too many points"));
  const int kept = int(pointScratch.size());
  if (!withEdges || kept < 2) return SInt16(kept);

  std::vector<std::uint32_t> drawn;
  drawn.reserve(std::size_t(edgeCount));
  for (SInt16 e = 0; e < edgeCount; ++e) drawn.push_back(EdgeKey(edges[e].from, edges[e].to));
  std::sort(drawn.begin(), drawn.end());
  // The modulo turns the last side into the edge back to point 0, as the edge list would name it.
  auto isDrawn = [&](int side) {
    const auto key = EdgeKey(SInt16(side), SInt16((side + 1) % count));
    return std::binary_search(drawn.begin(), drawn.end(), key);
  };
  auto common = [](const Sides& x, const Sides& y) {
    // The check for u >= 0 matters for two crossings: both carry -1 as their second side, and
    // matching on it would invent a shared side.
    for (int u : {x.a, x.b})
      if (u >= 0 && (u == y.a || u == y.b)) return u;
    return -1;
  };
  // Two points make one line; going round the ring would record it twice, once each way.
  const int pairs = kept == 2 ? 1 : kept;
  // An output edge survives only if it runs along a drawn side of the input. For a square with
  // points 0 and 1 kept, the output is a crossing on side 3, point 0, point 1 and a crossing on
  // side 1. The first three pairs share sides 3, 0 and 1; the last pair shares none, so the cut
  // itself is never drawn.
  for (int k = 0; k < pairs; ++k) {
    const int next = (k + 1) % kept;
    const int side = common(sides[std::size_t(k)], sides[std::size_t(next)]);
    if (side >= 0 && isDrawn(side)) edgeScratch.push_back({SInt16(k), SInt16(next)});
  }
  *edgesKept = SInt16(edgeScratch.size());
  return SInt16(kept);
}

// ---- Bounds and outline ----

void VLDepthBuffer::RecordBounds(DepthPolygon* r) {
  r->nearDepth = kNearStart;
  Rect b{kBoundsStart, kBoundsStart, -kBoundsStart, -kBoundsStart};
  const Vector3d* p = PointsOf(*r);
  for (SInt16 i = 0; p && i < r->pointCount; ++i) {
    if (p[i].z < r->nearDepth) r->nearDepth = p[i].z;
    SInt16 h = 0, v = 0;
    if (!PaneCoordinate(p[i].x, &h) || !PaneCoordinate(p[i].y, &v)) continue;
    b.left = std::min(b.left, h);
    b.right = std::max(b.right, h);
    b.top = std::min(b.top, v);
    b.bottom = std::max(b.bottom, v);
  }
  r->bounds = b;
}

RgnHandle VLDepthBuffer::TakeOutline() {
  constexpr std::size_t kSpareOutlines = 4096;
  // The room is reserved once, on the first take, and sets how many spares GiveBackOutline will
  // hold.
  if (spareOutlines_.capacity() == 0) spareOutlines_.reserve(kSpareOutlines);
  if (spareOutlines_.empty()) return PortNewRegion();
  RgnHandle outline = spareOutlines_.back();
  spareOutlines_.pop_back();
  return outline;
}

void VLDepthBuffer::GiveBackOutline(RgnHandle outline) {
  // Kept only where there is room already: giving an outline back never allocates.
  if (spareOutlines_.size() < spareOutlines_.capacity())
    spareOutlines_.push_back(outline);
  else
    PortFreeRegion(outline);
}

void VLDepthBuffer::RecordOutline(DepthPolygonHandle record) {
  // The old outline goes back before a new one is taken, so it can be reused at once. The field is
  // cleared in between, so a failed take leaves no pointer to a region the record has given up.
  if ((*record)->outline) GiveBackOutline((*record)->outline);
  (*record)->outline = nullptr;
  RgnHandle outline = TakeOutline();
  if (!outline) return;  // no outline: the record counts as overlapping everything
  (*record)->outline = outline;
  OutlineInto(**record, outline);
}

void VLDepthBuffer::OutlineInto(const DepthPolygon& r, RgnHandle outline) {
  // A reused region still holds its former shape, so it is emptied before either early return can
  // leave it as the result.
  PortSetEmptyRegion(outline);
  const Vector3d* p = PointsOf(r);
  if (!p) return;
  std::vector<Point>& corners = cornerScratch_;
  corners.resize(std::size_t(r.pointCount));
  for (SInt16 i = 0; i < r.pointCount; ++i)
    if (!PaneCoordinate(p[i].x + 0.5, &corners[std::size_t(i)].h) ||
        !PaneCoordinate(p[i].y + 0.5, &corners[std::size_t(i)].v))
      return;  // a point off every pane: left empty
  // The region recording the lines corner to corner and back would make; the pen ends where
  // those lines would leave it.
  PortPolygonRegion(outline, corners.data(), long(corners.size()));
  if (!corners.empty()) PortPenMove(corners[0].h, corners[0].v);
}

// ---- Splitting ----

void VLDepthBuffer::SplitPolygon(DepthPolygonHandle planeSource, DepthPolygonHandle record,
                                 DepthPolygonHandle nearPart, DepthPolygonHandle farPart) {
  // Splits record by the plane of planeSource: the side where Side is zero or more goes to
  // nearPart, the other to farPart. Points exactly on the plane can land in both.
  const Vector3d normal = (*planeSource)->normal;
  const double d = (*planeSource)->planeD;
  const SInt32 splitter = (*planeSource)->serial;
  const Vector3d* first = PointsOf(**planeSource);
  const Vector3d reversed{-normal.x, -normal.y, -normal.z};
  // The clipper keeps only one side, so the far part is clipped by the plane turned round. Its
  // constant is worked out from a point of the plane's own polygon where there is one, otherwise
  // by negating d.
  const double reversedD = first ? -(reversed.x * first->x + reversed.y * first->y + reversed.z * first->z) : -d;

  bool nearMade = true;
  if ((*planeSource)->shade > kShadeUnpainted)
    nearMade = MakePart(record, normal, d, splitter, nearPart);
  else
    (*nearPart)->pointCount = 0;
  const bool farMade = MakePart(record, reversed, reversedD, splitter, farPart);
  // nearPart needs no clearing here, since MakePart sets its point count to zero before it can
  // fail.
  if (!nearMade || !farMade) {
    // No memory for the near part empties both; for the far part only that one.
    if (!nearMade) FreeRecordParts(farPart);
    (*farPart)->pointCount = 0;
  }
}

// Fills part with what remains of record on the kept side of the plane. False means only that the
// part could not be grown; an empty clip and a sliver both answer true.
Boolean VLDepthBuffer::MakePart(DepthPolygonHandle record, const Vector3d& normal, double d, SInt32 splitter,
                                DepthPolygonHandle part) {
  (*part)->pointCount = 0;
  SInt16 edgesKept = 0;
  const DepthPolygon& source = **record;
  const SInt16 kept =
      ClipPointsAndEdgesToPlane(&normal, d, PointsOf(source), source.pointCount,
                                source.edgeCount > 0 ? RecordEdges(&source) : nullptr, source.edgeCount, &edgesKept);
  if (kept == 0) return true;

  // One growth at most, for the points, edges and split list together.
  const SInt16 splitCount = SInt16(std::min<int>((*record)->splitCount + 1, 32767));
  if (!GrowDepthPolygon(part, kept, edgesKept, splitCount)) return false;
  // Taken after the growth, which works through the handle and so might have replaced the block.
  DepthPolygon* made = *part;
  std::copy(pointScratch.begin(), pointScratch.end(), RecordPoints(made));
  std::copy(edgeScratch.begin(), edgeScratch.end(), RecordEdges(made));
  SInt32* serials = RecordSplits(made);
  // The splitter goes after the inherited serials: {4, 9} split by 12 becomes {4, 9, 12}. At the
  // limit of 32767 the last inherited serial gives up its place to the new one.
  const SInt16 inherited = SInt16(splitCount - 1);
  if (inherited > 0) std::copy_n(RecordSplits(*record), inherited, serials);
  serials[inherited] = splitter;

  const DepthPolygon& q = **record;
  DepthPolygon& r = **part;
  // The record's attributes; the bounds and near depth are made afresh below.
  r.colour = q.colour;
  // Both halves of a split keep the serial of the record they came from.
  r.serial = q.serial;
  r.shade = q.shade;
  r.ownerSelected = q.ownerSelected;
  r.owner = q.owner;
  r.normal = q.normal;
  r.planeD = q.planeD;
  // The part does not share the record's overlays; a copy clipped by the same plane is attached at
  // the end.
  r.overlays = nullptr;
  r.spare = nullptr;
  r.spareCount = 0;
  r.pointCount = kept;
  r.edgeCount = edgesKept;
  r.splitCount = splitCount;
  r.farDepth = kFarStart;
  for (const Vector3d& p : pointScratch) r.farDepth = std::max(r.farDepth, p.z);
  RecordBounds(&r);
  // Tested before RecordOutline, so no region is built for a part that is dropped.
  if (IsSliver(RecordPoints(&r), kept)) {
    FreeRecordParts(part);
    return true;
  }
  RecordOutline(part);
  if ((*record)->overlays) {
    // By now the points and edges are out of the scratch lists, so further clipping may reuse
    // them. The result waits in a local so that the part's handle is followed only after the call.
    Handle clipped = ClipSubPolygons((*record)->overlays, &normal, d);
    (*part)->overlays = clipped;
  }
  (*part)->moved = 0;
  return true;
}
