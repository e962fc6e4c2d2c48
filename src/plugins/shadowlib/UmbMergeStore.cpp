// Sections: the arrays; adding polygons; merging; reading back and clipping.
#include "UmbMergeStore.h"

#include <cmath>
#include <cstring>

#include "UmbErrorLog.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"

namespace shadowlib {

namespace {

// Builds the union outline of a set of polygons without constructing new ones: edges are cut where
// polygons meet, and each piece then carries a flag saying whether it is drawn. All functions
// share gStore, where chains refer to vertices and edges by index, so the arrays can move when
// they grow. A run allocates once; each level then clears the store, adds polygons point by point,
// merges and reads the points back. Merge once per filling: splitting puts pieces at the end of
// the edge array, so ending the "last" chain again could cut one in the middle.
struct MergeEdge {
  std::uint32_t from, to;
  std::int32_t next;
  std::uint8_t visible;
};

// The walks stop at count edges, so it must rise with every split. The box stays as given, since a
// split leaves the shape unchanged.
struct MergePolygon {
  double maxX, minX, maxY, minY;
  std::int32_t first;
  std::uint32_t count;
};

struct MergeStore {
  UmbPoint2* vertices = nullptr;
  std::uint32_t vertexCount = 0, vertexCapacity = 0;
  MergeEdge* edges = nullptr;
  std::uint32_t edgeCount = 0, edgeCapacity = 0;
  MergePolygon* polygons = nullptr;
  std::uint32_t polygonCount = 0, polygonCapacity = 0;
  long current = -1;  // the polygon being filled
  bool started = false;  // whether the current polygon's first edge has its start
  long readPolygon = 0, readEdge = -1;
  std::uint32_t readStep = 0;
  bool inChain = false;  // whether the read-back is inside a polygon's chain
} gStore;

constexpr long kLimit = 2147467645;
long gLimits[3] = {kLimit, kLimit, kLimit};  // vertices, edges, polygons

// Grows an array by step entries (the new part zeroed when asked): false when the count would
// pass the limit or the memory cannot be had.
template <typename T>
bool Grow(T** items, std::uint32_t* capacity, std::uint32_t step, bool zero, long limit) {
  // The whole step must fit: with capacity 8000, step 8000 and limit 12000 the growth is refused,
  // although 4000 more entries would be allowed.
  if (long(*capacity) + long(step) > limit) return false;
  auto* grown = static_cast<T*>(UmbRealloc(*items, (std::size_t(*capacity) + step) * sizeof(T)));
  // A failed reallocation leaves the old block in place, so pointer and capacity change only after
  // success and the store can still be freed.
  if (!grown) return false;
  if (zero) std::memset(static_cast<void*>(grown + *capacity), 0, std::size_t(step) * sizeof(T));
  *items = grown;
  *capacity += step;
  return true;
}

// The references point into the vertex array and are invalid once UmbMergeVertex has grown it.
const UmbPoint2& From(std::uint32_t e) { return gStore.vertices[gStore.edges[e].from]; }
const UmbPoint2& To(std::uint32_t e) { return gStore.vertices[gStore.edges[e].to]; }

}  // namespace

void UmbSetMergeStoreLimits(long vertices, long edges, long polygons) {
  const long limits[3] = {vertices, edges, polygons};
  for (int i = 0; i < 3; ++i) gLimits[i] = limits[i] < 0 ? kLimit : limits[i];
}
std::uint32_t UmbMergeVertexCount() { return gStore.vertexCount; }
std::uint32_t UmbMergeEdgeCount() { return gStore.edgeCount; }

// ---- The arrays ----

int UmbMergeStore(int mode) {
  MergeStore& s = gStore;
  if (mode == -1) {
    // Frees what an earlier run may have left, so starting twice does not leak.
    UmbMergeStore(-2);
    const auto initial = [](long room, long limit) { return std::uint32_t(limit < room ? limit : room); };
    s.vertexCapacity = initial(8000, gLimits[0]);
    s.edgeCapacity = initial(16000, gLimits[1]);
    s.polygonCapacity = initial(500, gLimits[2]);
    s.vertices = static_cast<UmbPoint2*>(UmbCalloc(s.vertexCapacity, sizeof(UmbPoint2)));
    if (!s.vertices) {
      UmbMergeStore(-2);
      return -1;
    }
    // The edge array is not zeroed: every edge is written before it is read.
    s.edges = static_cast<MergeEdge*>(UmbMalloc(std::size_t(s.edgeCapacity) * sizeof(MergeEdge)));
    if (!s.edges) {
      UmbMergeStore(-2);
      return -2;
    }
    s.polygons = static_cast<MergePolygon*>(UmbCalloc(s.polygonCapacity, sizeof(MergePolygon)));
    if (!s.polygons) {
      UmbMergeStore(-2);
      return -3;
    }
    return 0;
  }
  if (mode == -2) {
    UmbFree(s.vertices);
    UmbFree(s.edges);
    UmbFree(s.polygons);
    s = MergeStore{};
    return 0;
  }
  if (mode == 0) {
    // UmbMergeAddPoint links each edge to the slot after it before that edge exists, so the last
    // link must be cut before a chain is walked.
    if (s.edgeCount > 0) s.edges[s.edgeCount - 1].next = -1;
    return UmbMergePolygons() == 0 ? 0 : 1;
  }
  // Only the counts are reset; the arrays keep their grown size for the next level.
  s.vertexCount = s.edgeCount = s.polygonCount = 0;
  s.current = -1;
  s.started = false;
  return 0;
}

// ---- Adding polygons ----

long UmbMergeVertex(const UmbPoint2* point) {
  MergeStore& s = gStore;
  // A match returns the stored vertex with its first coordinates, so points that nearly coincide
  // become one index. Later steps rely on this when they compare ends by index rather than by
  // position.
  for (std::uint32_t i = s.vertexCount; i-- > 0;)
    if (std::fabs(s.vertices[i].x - point->x) < 0.001 && std::fabs(s.vertices[i].y - point->y) < 0.001) return i;
  if (s.vertexCount == s.vertexCapacity && !Grow(&s.vertices, &s.vertexCapacity, 8000, false, gLimits[0])) {
    UmbLogError(UmbGetOpenStream(), 3, 3);
    return -1;
  }
  s.vertices[s.vertexCount] = *point;
  return s.vertexCount++;
}

long UmbMergeBeginPolygon(const UmbPolygonRec* record) {
  MergeStore& s = gStore;
  if (s.edgeCount > 0) s.edges[s.edgeCount - 1].next = -1;
  if (s.polygonCount == s.polygonCapacity && !Grow(&s.polygons, &s.polygonCapacity, 500, true, gLimits[2])) {
    UmbLogError(UmbGetOpenStream(), 3, 5);
    return -1;
  }
  // The first edge is the next free slot, not yet written; the zero count keeps walks from reading
  // it.
  s.polygons[s.polygonCount] = {record->maxX, record->minX, record->maxY, record->minY, std::int32_t(s.edgeCount), 0};
  s.current = s.polygonCount;
  s.started = false;
  return ++s.polygonCount;
}

// The slot at edgeCount is a pending edge that holds only its start. Points A (mode 0), then B, C
// and A (mode 2) give the edges A→B, B→C and C→A, a count of 3, and a fourth slot with just a
// start, which the next polygon overwrites.
int UmbMergeAddPoint(int mode, const UmbPoint2* point) {
  MergeStore& s = gStore;
  if (s.current < 0) return -1;
  const long v = UmbMergeVertex(point);
  if (v < 0) return int(v);
  // Room for two slots is needed, as ending this edge also writes the start of the next. At 15999
  // edges of 16000 the array already grows. The growth comes before the reference below is taken,
  // because it can move the array.
  if (s.edgeCount + 1 >= s.edgeCapacity && !Grow(&s.edges, &s.edgeCapacity, 16001, false, gLimits[1])) return 1;
  MergeEdge& e = s.edges[s.edgeCount];
  if (mode == 0 || !s.started) {
    // A chain without its start begins here.
    e.from = std::uint32_t(v);
    s.started = true;
    return 0;
  }
  e.to = std::uint32_t(v);
  e.visible = mode == 2 ? 1 : 0;
  e.next = std::int32_t(s.edgeCount + 1);
  ++s.edgeCount;
  ++s.polygons[s.current].count;
  s.edges[s.edgeCount].from = std::uint32_t(v);
  return 0;
}

// ---- Merging ----

int UmbBoxesOverlap(std::uint32_t i, std::uint32_t j) {
  // A polygon must not be tested against itself, or its own edges would count as lying on
  // another's boundary.
  if (i == j) return 0;
  const MergePolygon &a = gStore.polygons[i], &b = gStore.polygons[j];
  // Boxes that touch, or lie up to 0.0001 apart, count as overlapping, so neighbours sharing an
  // edge still reach the finer tests.
  if (a.minX - b.maxX > 0.0001 || b.minX - a.maxX > 0.0001) return 0;
  if (a.minY - b.maxY > 0.0001 || b.minY - a.maxY > 0.0001) return 0;
  return 1;
}

namespace {

// How the segments a0→a1 and b0→b1 meet, with one tolerance in every place (UmbEdgeCrossing's
// 0.0001 and 0.001, or UmbProperCrossing's 1e-5 throughout).
int Crossing(const UmbPoint2& a0, const UmbPoint2& a1, const UmbPoint2& b0, const UmbPoint2& b1, double outside,
             double inside, double near, UmbPoint2* x) {
  const auto apart = [outside](double lo1, double hi1, double lo2, double hi2) {
    return lo1 - hi2 > outside || lo2 - hi1 > outside;
  };
  const double aMinX = std::fmin(a0.x, a1.x), aMaxX = std::fmax(a0.x, a1.x), aMinY = std::fmin(a0.y, a1.y),
               aMaxY = std::fmax(a0.y, a1.y);
  const double bMinX = std::fmin(b0.x, b1.x), bMaxX = std::fmax(b0.x, b1.x), bMinY = std::fmin(b0.y, b1.y),
               bMaxY = std::fmax(b0.y, b1.y);
  if (apart(aMinX, aMaxX, bMinX, bMaxX) || apart(aMinY, aMaxY, bMinY, bMaxY)) return 0;
  const double dxa = a1.x - a0.x, dya = a1.y - a0.y, dxb = b1.x - b0.x, dyb = b1.y - b0.y;
  const double det = dyb * dxa - dxb * dya;
  // Parallel segments, even ones lying on each other, are reported as not meeting. This also
  // guards the division below.
  if (std::fabs(det) < outside) return 0;
  // The position along a, 0 at a0 and 1 at a1. For a from (0,0) to (10,0) and b from (4,-3) to
  // (4,3), det is 60 and t is 24/60 = 0.4, giving the point (4,0).
  const double t = ((b0.x - a0.x) * dyb - (b0.y - a0.y) * dxb) / det;
  *x = {a0.x + t * dxa, a0.y + t * dya};
  const auto out = [outside](double v, double lo, double hi) { return lo - v > outside || v - hi > outside; };
  // The point lies on both infinite lines; it must also lie within both boxes to be on the
  // segments.
  if (out(x->x, aMinX, aMaxX) || out(x->y, aMinY, aMaxY) || out(x->x, bMinX, bMaxX) || out(x->y, bMinY, bMaxY)) return 0;
  // A shortcut: clear of all four ends in x, the point cannot be at an end. A vertical segment has
  // no width and fails this, so the end tests below decide and the last return still reports a
  // crossing.
  if (x->x >= aMinX + inside && x->x <= aMaxX - inside && x->x >= bMinX + inside && x->x <= bMaxX - inside) return 1;
  const auto at = [&](const UmbPoint2& p) { return std::fabs(x->x - p.x) < near && std::fabs(x->y - p.y) < near; };
  // The ends of a are tested first, so where two ends meet, the answer names a's.
  if (at(a0)) return -1;
  if (at(a1)) return -2;
  if (at(b0)) return -3;
  if (at(b1)) return -4;
  return 1;
}

// Edge e of polygon p split at vertex v: 0, or -2 (error 3/4 logged) when the edges cannot grow.
// A split at one of e's own ends changes nothing.
int Split(std::uint32_t e, std::uint32_t v, std::uint32_t polygon) {
  MergeStore& s = gStore;
  if (s.edges[e].from == v || s.edges[e].to == v) return 0;
  if (s.edgeCount + 1 >= s.edgeCapacity && !Grow(&s.edges, &s.edgeCapacity, 16000, false, gLimits[1])) {
    UmbLogError(UmbGetOpenStream(), 3, 4);
    return -2;
  }
  // Copied because edge e is overwritten below. Splitting A→B with next 7 at V, with 20 edges
  // held, makes slot 20 V→B with next 7 and leaves e as A→V with next 20; both pieces keep the
  // visibility.
  const MergeEdge old = s.edges[e];
  s.edges[s.edgeCount] = {v, old.to, old.next, old.visible};
  s.edges[e].next = std::int32_t(s.edgeCount);
  s.edges[e].to = v;
  ++s.edgeCount;
  ++s.polygons[polygon].count;
  return 0;
}

// The edges of polygon p's chain, in order: each next read after the body ran (so a split edge's
// new piece is reached), at most as many as the polygon counts.
template <typename Body>
int ForChain(std::uint32_t p, Body body) {
  std::int32_t e = gStore.polygons[p].first;
  // The count is read again at each step because a split in the body raises it; a fixed bound
  // would miss the last pieces.
  for (std::uint32_t steps = 0; e >= 0 && steps < gStore.polygons[p].count; ++steps) {
    const int r = body(std::uint32_t(e));
    if (r != 0) return r;
    e = gStore.edges[e].next;
  }
  return 0;
}

bool SharesVertex(std::uint32_t a, std::uint32_t b) {
  const MergeEdge &x = gStore.edges[a], &y = gStore.edges[b];
  return x.from == y.from || x.from == y.to || x.to == y.from || x.to == y.to;
}

}  // namespace

int UmbEdgeCrossing(std::uint32_t a, std::uint32_t b, UmbPoint2* x) {
  return Crossing(From(a), To(a), From(b), To(b), 0.0001, 0.001, 0.001, x);
}

int UmbProperCrossing(const UmbPoint2& a0, const UmbPoint2& a1, const UmbPoint2& b0, const UmbPoint2& b1, double* x,
                      double* y) {
  // The outputs have a meaning only when the result is not 0.
  UmbPoint2 p;
  const int r = Crossing(a0, a1, b0, b1, 1e-5, 1e-5, 1e-5, &p);
  *x = p.x;
  *y = p.y;
  return r;
}

// When a is split, the inner walk goes on with its shortened first piece; the new piece follows in
// a's chain and is later tested against all of j.
int UmbSplitCrossingEdges(std::uint32_t i, std::uint32_t j) {
  return ForChain(i, [&](std::uint32_t a) {
    return ForChain(j, [&](std::uint32_t b) {
      // Edges with a common vertex already meet at a chain end and need no split there.
      if (SharesVertex(a, b)) return 0;
      UmbPoint2 x;
      const int r = UmbEdgeCrossing(a, b, &x);
      if (r == 0) return 0;
      const long v = UmbMergeVertex(&x);
      if (v < 0) return -1;
      const std::uint32_t vertex = std::uint32_t(v);
      // An end of b lying on a splits a alone, an end of a lying on b splits b alone, and a true
      // crossing splits both at the same vertex.
      if (r == 1 || r == -3 || r == -4)
        if (Split(a, vertex, i) < 0) return -2;
      if (r == 1 || r == -1 || r == -2)
        if (Split(b, vertex, j) < 0) return -2;
      return 0;
    });
  });
}

// Counts the edges of j crossed from m; an odd count means inside. Visibility is ignored, so
// hidden edges of j still bound its area.
int UmbInMergePolygon(std::uint32_t e, const UmbPoint2* m, std::uint32_t j) {
  const MergeStore& s = gStore;
  int remembered = 0;
  // Finds the direction of j's last edge that is not level, so the main walk has a predecessor to
  // compare with when its first edge meets the line at a vertex.
  ForChain(j, [&](std::uint32_t g) {
    const int d = UmbSign(To(g).y - From(g).y);
    if (d != 0) remembered = d;
    return 0;
  });
  int count = 0;
  const int result = ForChain(j, [&](std::uint32_t g) {
    // On a boundary the walk ends at once. Two neighbours share an edge in opposite directions, so
    // both copies get hidden; with any other edge of j the midpoint counts as outside and e stays.
    if (UmbPointOnSegment(*m, From(g), To(g)))
      return s.edges[g].from == s.edges[e].to && s.edges[g].to == s.edges[e].from ? 1 : 2;
    // The tolerance is module state shared with other geometry code, so it is widened for this
    // call only and put back.
    const double eps = gUmb.eps;
    gUmb.eps = 0.001;
    int direction = 0;
    const int r = UmbCrossingWithSign(*m, From(g), To(g), &direction);
    gUmb.eps = eps;
    // A hit at a vertex counts only when the direction carries on from the last one, so passing
    // through a corner counts once and touching a peak does not count.
    if (r == 1 || (r == -1 && remembered == direction)) ++count;
    if (direction != 0) remembered = direction;
    return 0;
  });
  if (result != 0) return result == 1 ? 1 : 0;
  return count % 2;
}

void UmbHideInteriorEdges(std::uint32_t i, std::uint32_t j) {
  ForChain(i, [&](std::uint32_t e) {
    if (!gStore.edges[e].visible) return 0;
    // One point can stand for the whole edge because the splitting has already cut it where it
    // crosses j.
    const UmbPoint2 m{0.5 * (From(e).x + To(e).x), 0.5 * (From(e).y + To(e).y)};
    if (UmbInMergePolygon(e, &m, j)) gStore.edges[e].visible = 0;
    return 0;
  });
}

int UmbMergePolygons() {
  const std::uint32_t n = gStore.polygonCount;
  // One call splits both polygons, so each pair is visited once; hiding changes only the first
  // polygon and needs both orders. Three polygons give 3 splitting pairs and 6 hiding pairs. All
  // splitting must finish first, or a midpoint could speak for an edge that is part inside and
  // part outside.
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = i + 1; j < n; ++j)
      if (UmbBoxesOverlap(i, j) && UmbSplitCrossingEdges(i, j) < 0) return -1;
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = 0; j < n; ++j)
      if (UmbBoxesOverlap(i, j)) UmbHideInteriorEdges(i, j);
  return 0;
}

// ---- Reading back and clipping ----

long UmbMergeNextPoint(int mode, UmbPoint2* point) {
  MergeStore& s = gStore;
  if (mode < 0) {
    s.readPolygon = 0;
    s.readEdge = -1;
    s.readStep = 0;
    s.inChain = false;
    return s.polygonCount;
  }
  while (s.readPolygon < long(s.polygonCount)) {
    const MergePolygon& p = s.polygons[s.readPolygon];
    // The chain's start comes first as a move, then one point for each edge, so a polygon of 3
    // edges gives 4 points.
    if (!s.inChain) {
      if (p.count == 0 || p.first < 0) {
        ++s.readPolygon;
        continue;
      }
      s.inChain = true;
      s.readEdge = p.first;
      s.readStep = 0;
      *point = From(std::uint32_t(p.first));
      return 1;
    }
    if (s.readEdge >= 0 && s.readStep < p.count) {
      const MergeEdge& e = s.edges[s.readEdge];
      *point = s.vertices[e.to];
      ++s.readStep;
      s.readEdge = e.next;
      return e.visible ? 2 : 1;
    }
    ++s.readPolygon;
    s.inChain = false;
  }
  return 0;
}

namespace {

int ClipPiece(const UmbPoint2& s, const UmbPoint2& e, double z, int depth) {
  const UmbLevel* level = gUmb.level;
  const UmbPoint2* points = gUmb.levelPoints;
  // The depth bound ends the recursion if rounding keeps producing crossings.
  if (level && depth < 64) {
    for (std::uint32_t i = 0; i < level->areaCount; ++i) {
      const UmbPoint2 &a = points[i], &b = points[i + 1 == level->areaCount ? 0 : i + 1];
      UmbPoint2 x;
      // Cuts at the first crossing found and treats both pieces afresh, in order from s to e. A
      // crossing at an end of either segment does not cut, so a piece is not cut again where it
      // was just divided.
      if (UmbProperCrossing(s, e, a, b, &x.x, &x.y) == 1)
        return ClipPiece(s, x, z, depth + 1) && ClipPiece(x, e, z, depth + 1);
    }
  }
  const UmbPoint2 m{0.5 * (s.x + e.x), 0.5 * (s.y + e.y)};
  const int inside = level ? UmbPointInPolygon(m, level, points) : 0;
  // A midpoint on the area's boundary is not 0 and is drawn; without a level everything becomes a
  // move.
  UmbSetPenState(inside == 0 ? 1 : 2);
  const UmbPoint3 p{e.x, e.y, z};
  return UmbPenTo(&p);
}

}  // namespace

int UmbClipToArea(const UmbPoint2& s, const UmbPoint2& e, double z) { return ClipPiece(s, e, z, 0); }

}  // namespace shadowlib
