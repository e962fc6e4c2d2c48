// Sections: the arrays; adding points and edges; splitting; the walk.
#include "UmbTracer.h"

#include <cmath>
#include <cstring>

#include "UmbErrorLog.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"

namespace shadowlib {

namespace {

struct TracerEdge {
  std::uint32_t from, to;
  std::int32_t next;
  std::uint8_t visible;
  std::uint8_t fresh;  // still to be split against the others
};

struct Tracer {
  UmbPoint2* vertices = nullptr;
  std::uint32_t vertexCount = 0, vertexCapacity = 0;
  TracerEdge* edges = nullptr;
  std::uint32_t edgeCount = 0, edgeCapacity = 0;
  std::uint32_t pendingFrom = 0;  // the start of the edge being drawn
  bool pending = false;
  long start = -1;
  std::uint32_t count = 0;
  double maxX = 0, minX = 0, maxY = 0, minY = 0;
  long walk = -1;
  std::uint32_t step = 0;
  std::uint32_t drawn = 0;  // edges drawn (not split off)
} gTracer;

constexpr long kEdgeLimit = 2147483647;
long gEdgeLimit = kEdgeLimit;

// ---- The arrays ----

// Room for one more edge: false when the count would pass the limit (error 3/8) or the array
// cannot grow (error 0/8).
bool EdgeRoom() {
  Tracer& t = gTracer;
  if (t.edgeCount < t.edgeCapacity) return true;
  if (long(t.edgeCapacity) + 4096 > gEdgeLimit) {
    UmbLogError(UmbGetOpenStream(), 3, 8);
    return false;
  }
  auto* grown = static_cast<TracerEdge*>(UmbRealloc(t.edges, (std::size_t(t.edgeCapacity) + 4096) * sizeof(TracerEdge)));
  if (!grown) {
    UmbLogError(UmbGetOpenStream(), 0, 8);
    return false;
  }
  t.edges = grown;
  t.edgeCapacity += 4096;
  return true;
}

const UmbPoint2& EdgeFrom(std::uint32_t e) { return gTracer.vertices[gTracer.edges[e].from]; }
const UmbPoint2& EdgeTo(std::uint32_t e) { return gTracer.vertices[gTracer.edges[e].to]; }

// Whether an edge from→to would repeat one kept (or is no edge at all).
bool Duplicate(std::uint32_t from, std::uint32_t to, long except = -1) {
  if (from == to) return true;
  for (std::uint32_t e = 0; e < gTracer.edgeCount; ++e)
    if (long(e) != except && gTracer.edges[e].from == from && gTracer.edges[e].to == to) return true;
  return false;
}

// Appends an edge (room made first): its index, or -1.
long Append(std::uint32_t from, std::uint32_t to, std::uint8_t visible, std::uint8_t fresh) {
  if (!EdgeRoom()) return -1;
  gTracer.edges[gTracer.edgeCount] = {from, to, -1, visible, fresh};
  return gTracer.edgeCount++;
}

// A removed edge keeps its place (so that no index moves while edges are split) and is passed
// over by every search.
constexpr std::uint32_t kRemoved = 0xFFFFFFFF;
void Remove(std::uint32_t e) { gTracer.edges[e] = {kRemoved, kRemoved, -1, 0, 0}; }
bool Removed(std::uint32_t e) { return gTracer.edges[e].from == kRemoved; }

}  // namespace

void UmbSetTracerEdgeLimit(long limit) { gEdgeLimit = limit < 0 ? kEdgeLimit : limit; }

int UmbTracer(int mode) {
  Tracer& t = gTracer;
  if (mode == -1) {
    UmbTracer(1);
    const std::uint32_t edges = std::uint32_t(gEdgeLimit < 4096 ? gEdgeLimit : 4096);
    // Not zeroed: every entry is written before it is read, and the tracer starts once for every
    // polygon of every level and time.
    t.edges = static_cast<TracerEdge*>(UmbMalloc(std::size_t(edges) * sizeof(TracerEdge)));
    t.vertices = t.edges ? static_cast<UmbPoint2*>(UmbMalloc(2048 * sizeof(UmbPoint2))) : nullptr;
    if (!t.edges || !t.vertices) {
      UmbTracer(1);
      UmbLogError(UmbGetOpenStream(), 0, 6);
      return -1;
    }
    t.edgeCapacity = edges;
    t.vertexCapacity = 2048;
    return 0;
  }
  if (mode == 1) {
    UmbFree(t.edges);
    UmbFree(t.vertices);
    t = Tracer{};
    return 0;
  }
  if (mode == 0) {
    const long traced = UmbTraceBoundary();
    if (traced >= 0) return 0;
    t.start = -1;
    t.count = 0;
    return traced == -2 ? -2 : -1;
  }
  return mode;
}

// ---- Adding points and edges ----

long UmbTracerVertex(const UmbPoint2* point) {
  Tracer& t = gTracer;
  for (std::uint32_t i = t.vertexCount; i-- > 0;)
    if (std::fabs(t.vertices[i].x - point->x) < 0.001 && std::fabs(t.vertices[i].y - point->y) < 0.001) return i;
  if (t.vertexCount == t.vertexCapacity) {
    auto* grown =
        static_cast<UmbPoint2*>(UmbRealloc(t.vertices, (std::size_t(t.vertexCapacity) + 2048) * sizeof(UmbPoint2)));
    if (!grown) return -1;
    t.vertices = grown;
    t.vertexCapacity += 2048;
  }
  t.vertices[t.vertexCount] = *point;
  return t.vertexCount++;
}

int UmbTracerAddPoint(int mode, const UmbPoint2* point) {
  Tracer& t = gTracer;
  if (!t.edges) return -1;
  const long v = UmbTracerVertex(point);
  if (v < 0) return -1;
  if ((mode == 1 || mode == 2) && t.pending && !Duplicate(t.pendingFrom, std::uint32_t(v))) {
    const long e = Append(t.pendingFrom, std::uint32_t(v), mode == 2 ? 1 : 0, 1);
    if (e < 0) return -1;
    // Its splits are budgeted by the edges drawn before it, however many pieces they became.
    if (UmbSplitNewEdge(std::uint32_t(e), UmbTracerSplitBudget(t.drawn++)) < 0) return -1;
  }
  t.pendingFrom = std::uint32_t(v);
  t.pending = true;
  return 0;
}

// ---- Splitting ----

namespace {

// Edge e split at v; the new piece is to be split against the others when fresh. A split at one
// of e's own ends changes nothing; each other takes one of the splits left, and one when none is
// left fails (error 6 logged).
int SplitAt(std::uint32_t v, std::uint32_t e, bool fresh, std::uint64_t& splitsLeft) {
  const TracerEdge edge = gTracer.edges[e];
  if (v == edge.from || v == edge.to) return 0;
  if (splitsLeft == 0) {
    UmbLogError(UmbGetOpenStream(), 6, kUmbDetailTracerSplits);
    return -1;
  }
  --splitsLeft;
  if (!Duplicate(v, edge.to) && Append(v, edge.to, edge.visible, fresh ? 1 : 0) < 0) return -1;
  gTracer.edges[e].to = v;
  return 0;
}

}  // namespace

int UmbSplitEdgeAt(std::uint32_t v, std::uint32_t e) {
  std::uint64_t unbounded = UINT64_MAX;
  return SplitAt(v, e, gTracer.edges[e].fresh, unbounded);
}

namespace {

// Whether two boxes meet, grown by 0.0001.
bool BoxesMeet(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& c, const UmbPoint2& d) {
  constexpr double g = 0.0001;
  return std::fmin(a.x, b.x) - g <= std::fmax(c.x, d.x) && std::fmin(c.x, d.x) - g <= std::fmax(a.x, b.x) &&
         std::fmin(a.y, b.y) - g <= std::fmax(c.y, d.y) && std::fmin(c.y, d.y) - g <= std::fmax(a.y, b.y);
}

// How far x lies outside the box of a and b (0 inside), the larger of the two directions.
double OutsideBox(const UmbPoint2& x, const UmbPoint2& a, const UmbPoint2& b) {
  return std::fmax(std::fmax(std::fmin(a.x, b.x) - x.x, x.x - std::fmax(a.x, b.x)),
                   std::fmax(std::fmin(a.y, b.y) - x.y, x.y - std::fmax(a.y, b.y)));
}

bool Near(const UmbPoint2& a, const UmbPoint2& b) { return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001; }

}  // namespace

int UmbClassifyEdgePair(std::uint32_t n, std::uint32_t i, UmbPoint2* x) {
  const UmbPoint2 &a = EdgeFrom(n), &b = EdgeTo(n), &c = EdgeFrom(i), &d = EdgeTo(i);
  if (!BoxesMeet(a, b, c, d)) return 0;
  const double dxn = b.x - a.x, dyn = b.y - a.y, dxi = d.x - c.x, dyi = d.y - c.y;
  const double det = dxn * dyi - dyn * dxi;
  if (std::fabs(det) < 1e-5) {
    // Parallel: on one line when i's ends lie within 0.001 across n.
    double offC, offD;
    if (std::fabs(dxn) < gUmb.eps) {
      offC = std::fabs(c.x - a.x), offD = std::fabs(d.x - a.x);
    } else if (std::fabs(dyn) < gUmb.eps) {
      offC = std::fabs(c.y - a.y), offD = std::fabs(d.y - a.y);
    } else {
      const double length = std::sqrt(dxn * dxn + dyn * dyn);
      offC = std::fabs(dxn * (c.y - a.y) - dyn * (c.x - a.x)) / length;
      offD = std::fabs(dxn * (d.y - a.y) - dyn * (d.x - a.x)) / length;
    }
    return offC <= 0.001 && offD <= 0.001 ? 64 : 0;
  }
  const TracerEdge &en = gTracer.edges[n], &ei = gTracer.edges[i];
  if (en.from == ei.from || en.from == ei.to || en.to == ei.from || en.to == ei.to) return 0;
  const double t = ((c.x - a.x) * dyi - (c.y - a.y) * dxi) / det;
  *x = {a.x + t * dxn, a.y + t * dyn};
  if (OutsideBox(*x, a, b) > 0.0001 || OutsideBox(*x, c, d) > 0.0001) return 0;
  const bool insideX = x->x >= std::fmin(a.x, b.x) + 0.001 && x->x <= std::fmax(a.x, b.x) - 0.001 &&
                       x->x >= std::fmin(c.x, d.x) + 0.001 && x->x <= std::fmax(c.x, d.x) - 0.001;
  if (insideX) return 1;
  if (Near(*x, a)) return 16;
  if (Near(*x, b)) return 17;
  if (Near(*x, c)) return 32;
  if (Near(*x, d)) return 33;
  return 1;
}

int UmbPointOrderOnEdge(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& c) {
  if ((c.x - a.x) * (b.x - a.x) < 0 || (c.y - a.y) * (b.y - a.y) < 0) return 0;
  if (UmbDistance2D(c, a) >= UmbDistance2D(b, a)) return -1;
  return 1;
}

namespace {

// Whether p lies strictly inside the segment a→b, along its main axis with the sign tolerance.
bool StrictlyInside(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b) {
  const bool alongX = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
  const double lo = alongX ? std::fmin(a.x, b.x) : std::fmin(a.y, b.y), hi = alongX ? std::fmax(a.x, b.x) : std::fmax(a.y, b.y);
  const double q = alongX ? p.x : p.y;
  return UmbSign(q - lo) > 0 && UmbSign(hi - q) > 0;
}

// UmbResolveOverlap, its splits taken from those left.
int ResolveOverlap(std::uint32_t n, std::uint32_t i, std::uint64_t& splitsLeft) {
  TracerEdge &en = gTracer.edges[n], &ei = gTracer.edges[i];
  long changed = -1;
  if (en.from == ei.from) {
    if (UmbPointOrderOnEdge(EdgeFrom(n), EdgeTo(n), EdgeTo(i)) == 1) {
      en.from = ei.to;
      changed = n;
    } else if (UmbPointOrderOnEdge(EdgeFrom(i), EdgeTo(i), EdgeTo(n)) == 1) {
      ei.from = en.to;
      changed = i;
    }
  } else if (en.to == ei.to) {
    if (UmbPointOrderOnEdge(EdgeTo(n), EdgeFrom(n), EdgeFrom(i)) == 1) {
      en.to = ei.from;
      changed = n;
    } else if (UmbPointOrderOnEdge(EdgeTo(i), EdgeFrom(i), EdgeFrom(n)) == 1) {
      ei.to = en.from;
      changed = i;
    }
  } else {
    const double dot = (EdgeTo(n).x - EdgeFrom(n).x) * (EdgeTo(i).x - EdgeFrom(i).x) +
                       (EdgeTo(n).y - EdgeFrom(n).y) * (EdgeTo(i).y - EdgeFrom(i).y);
    if (dot < 0) return 0;  // opposite directions stay as they are
    // Each split at an end of the other lying strictly inside it; further pieces meet again.
    for (std::uint32_t end : {ei.from, ei.to})
      if (StrictlyInside(gTracer.vertices[end], EdgeFrom(n), EdgeTo(n))) {
        if (SplitAt(end, n, true, splitsLeft) < 0) return -1;
        break;
      }
    const TracerEdge nn = gTracer.edges[n];
    for (std::uint32_t end : {nn.from, nn.to})
      if (StrictlyInside(gTracer.vertices[end], EdgeFrom(i), EdgeTo(i))) {
        if (SplitAt(end, i, false, splitsLeft) < 0) return -1;
        break;
      }
    return 0;
  }
  if (changed >= 0 && Duplicate(gTracer.edges[changed].from, gTracer.edges[changed].to, changed)) {
    Remove(std::uint32_t(changed));
    return 1;
  }
  return 0;
}

}  // namespace

int UmbResolveOverlap(std::uint32_t n, std::uint32_t i) {
  std::uint64_t unbounded = UINT64_MAX;
  return ResolveOverlap(n, i, unbounded);
}

int UmbSplitNewEdge(std::uint32_t n, std::uint64_t splitBudget) {
  Tracer& t = gTracer;
  t.edges[n].fresh = 1;
  std::uint64_t splitsLeft = splitBudget;
  // Every fresh edge (the new one and the pieces split from it) against every other.
  for (;;) {
    long k = -1;
    for (std::uint32_t e = 0; e < t.edgeCount && k < 0; ++e)
      if (t.edges[e].fresh) k = e;
    if (k < 0) return 0;
    t.edges[k].fresh = 0;
    for (std::uint32_t j = 0; j < t.edgeCount; ++j) {
      if (Removed(std::uint32_t(k))) break;
      if (j == std::uint32_t(k) || t.edges[j].fresh || Removed(j)) continue;
      if (t.edges[j].from == t.edges[k].from && t.edges[j].to == t.edges[k].to) continue;
      UmbPoint2 x;
      const int c = UmbClassifyEdgePair(std::uint32_t(k), j, &x);
      if (c == 0) continue;
      if (c == 64) {
        if (ResolveOverlap(std::uint32_t(k), j, splitsLeft) < 0) return -1;
        continue;
      }
      const long v = UmbTracerVertex(&x);
      if (v < 0) return -1;
      const TracerEdge &ek = t.edges[k], &ej = t.edges[j];
      const bool endOfJ = ej.from == std::uint32_t(v) || ej.to == std::uint32_t(v);
      const bool endOfK = ek.from == std::uint32_t(v) || ek.to == std::uint32_t(v);
      if ((c == 16 || c == 17 || c == 1) && !endOfJ && SplitAt(std::uint32_t(v), j, false, splitsLeft) < 0) return -1;
      if ((c == 32 || c == 33 || c == 1) && !endOfK && SplitAt(std::uint32_t(v), std::uint32_t(k), true, splitsLeft) < 0)
        return -1;
    }
  }
}

// ---- The walk ----

double UmbPseudoAngle(std::uint32_t edge) {
  const double dx = EdgeTo(edge).x - EdgeFrom(edge).x, dy = EdgeTo(edge).y - EdgeFrom(edge).y;
  const double s = std::fabs(dx) + std::fabs(dy);
  const double t = s == 0 ? 0 : dy / s;
  if (dx >= 0) return t;
  return dy >= 0 ? 2 - t : -2 - t;
}

int UmbSign6(double v) {
  if (std::fabs(v) < 1e-6) return 0;
  return v > 0 ? 1 : -1;
}

long UmbNextBoundaryEdge(std::uint32_t e) {
  const Tracer& t = gTracer;
  const TracerEdge& edge = t.edges[e];
  const double angle = UmbPseudoAngle(e);
  double best = 10000000000.0;
  long choice = -1;
  for (std::uint32_t c = 0; c < t.edgeCount; ++c) {
    const TracerEdge& candidate = t.edges[c];
    if (candidate.from != edge.to || candidate.to == edge.from) continue;
    double d = UmbPseudoAngle(c) - angle;
    if (d <= -2) d += 4;
    if (d > 2) d -= 4;
    const int s = UmbSign6(d - best);
    if (s < 0 || (s == 0 && !candidate.visible)) {
      best = d;
      choice = c;
    }
  }
  return choice;
}

long UmbFirstBoundaryEdge() {
  const Tracer& t = gTracer;
  if (t.edgeCount == 0) return -1;
  // The extreme end vertices: greatest x, smallest x, greatest y, smallest y, ties broken across.
  long first = -1;
  for (std::uint32_t e = 0; e < t.edgeCount && first < 0; ++e)
    if (!Removed(e)) first = e;
  if (first < 0) return -1;
  std::uint32_t extreme[4];
  for (std::uint32_t& v : extreme) v = t.edges[first].to;
  for (std::uint32_t e = 0; e < t.edgeCount; ++e) {
    if (Removed(e)) continue;
    const std::uint32_t v = t.edges[e].to;
    const UmbPoint2 &p = t.vertices[v];
    const UmbPoint2 *q[4] = {&t.vertices[extreme[0]], &t.vertices[extreme[1]], &t.vertices[extreme[2]],
                             &t.vertices[extreme[3]]};
    if (p.x > q[0]->x || (p.x == q[0]->x && p.y < q[0]->y)) extreme[0] = v;
    if (p.x < q[1]->x || (p.x == q[1]->x && p.y > q[1]->y)) extreme[1] = v;
    if (p.y > q[2]->y || (p.y == q[2]->y && p.x < q[2]->x)) extreme[2] = v;
    if (p.y < q[3]->y || (p.y == q[3]->y && p.x > q[3]->x)) extreme[3] = v;
  }
  const double reference[4] = {1.0, -1.0, 2.0, 0.0};
  for (int k = 0; k < 4; ++k) {
    long chosen = -1;
    double most = -1;
    for (std::uint32_t e = 0; e < t.edgeCount; ++e) {
      if (t.edges[e].to != extreme[k]) continue;
      double d = UmbPseudoAngle(e) - reference[k];
      while (d <= 0) d += 4;
      if (d > most) {
        most = d;
        chosen = e;
      }
    }
    if (chosen < 0) continue;
    const long next = UmbNextBoundaryEdge(std::uint32_t(chosen));
    if (next >= 0) return next;
  }
  return -1;
}

long UmbTraceBoundary() {
  Tracer& t = gTracer;
  t.start = -1;
  t.count = 0;
  const long s = UmbFirstBoundaryEdge();
  if (s < 0) return -1;
  const UmbPoint2& first = EdgeTo(std::uint32_t(s));
  t.maxX = t.minX = first.x;
  t.maxY = t.minY = first.y;
  long current = s;
  // A walk that does not come back within as many steps as there are edges never will.
  for (std::uint32_t steps = 0; steps <= t.edgeCount; ++steps) {
    const long next = t.edges[current].to == t.edges[s].from ? s : UmbNextBoundaryEdge(std::uint32_t(current));
    if (next < 0) return -1;
    t.edges[current].next = std::int32_t(next);
    ++t.count;
    const UmbPoint2& p = EdgeTo(std::uint32_t(next));
    t.maxX = std::fmax(t.maxX, p.x), t.minX = std::fmin(t.minX, p.x);
    t.maxY = std::fmax(t.maxY, p.y), t.minY = std::fmin(t.minY, p.y);
    if (next == s) {
      t.start = s;
      return s;
    }
    current = next;
  }
  t.count = 0;
  return -2;
}

std::uint32_t UmbBoundaryStart(UmbPolygonRec* record) {
  const Tracer& t = gTracer;
  *record = UmbPolygonRec{t.maxX, t.minX, t.maxY, t.minY, t.count, std::uint32_t(t.start < 0 ? 0 : t.start)};
  gTracer.walk = t.start;
  gTracer.step = 0;
  return t.start < 0 ? 0 : t.count;
}

int UmbBoundaryNext(UmbPoint2* from, UmbPoint2* to) {
  Tracer& t = gTracer;
  if (t.walk < 0 || (t.step > 0 && t.walk == t.start)) return 0;
  ++t.step;
  const TracerEdge& e = t.edges[t.walk];
  *from = t.vertices[e.from];
  *to = t.vertices[e.to];
  t.walk = e.next;
  return e.visible ? 2 : 1;
}

}  // namespace shadowlib
