// What is left of a polygon when a nearer one takes the part it covers: a hole cut into it, or
// the pieces outside a polygon whose edges cross its own.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "DETException.h"
#include "Memory.h"
#include "PointLoop.h"
#include "ShadowGeometry.h"
#include "VLArray.h"

namespace {

using Loop = std::vector<Vector3d>;

double CrossZ(const Vector3d& u, const Vector3d& v) { return u.x * v.y - u.y * v.x; }
Vector3d Minus(const Vector3d& a, const Vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Convex in x and y: no corner turns against the others (straight corners aside).
bool IsConvexXY(const Vector3d* loop, std::size_t n) {
  int sign = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3d& a = loop[i];
    const Vector3d& b = loop[i + 1 < n ? i + 1 : i + 1 - n];
    const Vector3d& c = loop[i + 2 < n ? i + 2 : i + 2 - n];
    const double turn = CrossZ(Minus(b, a), Minus(c, b));
    if (std::fabs(turn) < 1e-12) continue;
    const int s = turn > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return sign != 0;
}
bool IsConvexXY(const Loop& loop) { return IsConvexXY(loop.data(), loop.size()); }

double SignedAreaXY(const Vector3d* loop, std::size_t n) {
  double twice = 0.0;
  for (std::size_t i = 0; i < n; ++i) twice += CrossZ(loop[i], loop[i + 1 < n ? i + 1 : 0]);
  return twice / 2.0;
}
double SignedAreaXY(const Loop& loop) { return SignedAreaXY(loop.data(), loop.size()); }

// The edges of a convex cover part a piece by the vertical planes through them: the plane of the
// edge from a to b, turned to the side given (sign), has the normal (-(b - a).y, (b - a).x, 0)
// times sign. The parts are those of the kernel's clip (ClipPolygonToPlane) to either side.

// Which side of the edge from a to b the whole loop lies on: 1 when every point has a positive
// value for the plane turned to the side given, so that the clip to that side keeps the loop as
// it is and the clip to the other side, whose values are exactly their negatives, keeps nothing;
// -1 the other way round; 0 when the edge may cut the loop or a point lies in its plane.
int SideOfEdge(const Loop& loop, const Vector3d& a, const Vector3d& b, double sign) {
  const Vector3d n{-(b.y - a.y) * sign, (b.x - a.x) * sign, 0.0};
  const double d = -(n.x * a.x + n.y * a.y);
  bool above = true, below = true;
  for (const Vector3d& p : loop) {
    const double f = PlaneEvaluate(&p, &n, d);
    above = above && f > 0.0;
    below = below && f < 0.0;
    if (!above && !below) return 0;
  }
  return above ? 1 : -1;
}

// The parts of the loop on either side of the edge's plane, turned to the side given (inside)
// and to the other (outside).
void PartByEdge(const Loop& loop, const Vector3d& a, const Vector3d& b, double sign, Loop* inside, Loop* outside) {
  const Vector3d n{-(b.y - a.y) * sign, (b.x - a.x) * sign, 0.0};
  const Vector3d m{-(b.y - a.y) * -sign, (b.x - a.x) * -sign, 0.0};
  PartByPlane(loop.data(), loop.size(), n, -(n.x * a.x + n.y * a.y), m, -(m.x * a.x + m.y * a.y), inside, outside);
}

// Loops kept one after another in one array, so that the many small pieces of a difference need
// no storage of their own.
struct LoopList {
  struct View {
    const Vector3d* points;
    std::size_t count;
    const Vector3d* data() const { return points; }
    std::size_t size() const { return count; }
  };
  std::vector<Vector3d> points;
  std::vector<std::size_t> ends;

  std::size_t size() const { return ends.size(); }
  View operator[](std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends[i - 1];
    return {points.data() + from, ends[i] - from};
  }
  void clear() { points.clear(), ends.clear(); }
  void push_back(const Vector3d* loop, std::size_t n) {
    points.insert(points.end(), loop, loop + n);
    ends.push_back(points.size());
  }
  void resize(std::size_t count) {
    ends.resize(count);
    points.resize(count == 0 ? 0 : ends.back());
  }
};

// SubtractConvex for pieces of few points: the same parts, held in place.
constexpr std::size_t kSmallLoop = 48;
struct SmallLoop {
  Vector3d p[kSmallLoop];
  std::size_t n = 0;
  void clear() { n = 0; }
  void push_back(const Vector3d& v) { p[n++] = v; }
  std::size_t size() const { return n; }
  const Vector3d* data() const { return p; }
};

// False, with nothing added, when a part could outgrow the small loops.
bool SubtractConvexSmall(const Vector3d* piece, std::size_t count, const Loop& c, double sign, LoopList* out) {
  if (count > kSmallLoop) return false;
  const std::size_t before = out->size();
  // Kept from call to call: making them anew would fill them with zeros each time.
  static SmallLoop loops[3];
  SmallLoop* rest = &loops[0];
  SmallLoop* kept = &loops[1];
  SmallLoop& clipped = loops[2];
  std::copy_n(piece, count, rest->p);
  rest->n = count;
  double f[kSmallLoop];
  for (std::size_t e = 0; e < c.size() && rest->n >= 3; ++e) {
    const Vector3d& a = c[e];
    const Vector3d& b = c[(e + 1) % c.size()];
    const Vector3d n{-(b.y - a.y) * sign, (b.x - a.x) * sign, 0.0};
    const double d = -(n.x * a.x + n.y * a.y);
    // No point outside: the piece stays as it is, and the part outside, made of the points on
    // the line and crossings beside them, has no area.
    bool inside = true, below = true;
    for (std::size_t i = 0; i < rest->n; ++i) {
      f[i] = PlaneEvaluate(&rest->p[i], &n, d);
      inside = inside && f[i] >= 0.0;
      below = below && f[i] < 0.0;
    }
    if (inside) continue;
    if (below) {
      if (std::fabs(SignedAreaXY(rest->p, rest->n)) > 1e-12) out->push_back(rest->p, rest->n);
      rest->clear();
      break;
    }
    if (2 * rest->n > kSmallLoop) {
      out->resize(before);
      return false;
    }
    const Vector3d m{-(b.y - a.y) * -sign, (b.x - a.x) * -sign, 0.0};
    PartByValues(rest->p, rest->n, f, n, d, m, -(m.x * a.x + m.y * a.y), kept, &clipped);
    if (clipped.n >= 3 && std::fabs(SignedAreaXY(clipped.p, clipped.n)) > 1e-12) out->push_back(clipped.p, clipped.n);
    std::swap(rest, kept);
  }
  if (rest->n < 3 || std::fabs(SignedAreaXY(rest->p, rest->n)) <= 1e-12) {
    out->resize(before);
    out->push_back(piece, count);
  }
  return true;
}

// The convex pieces of piece (convex) outside the convex loop c, whose signed area has the sign
// given; the scratch loops are reused.
void SubtractConvex(const Vector3d* piece, std::size_t count, const Loop& c, double sign, LoopList* out, Loop* rest,
                    Loop* clipped, Loop* kept) {
  if (SubtractConvexSmall(piece, count, c, sign, out)) return;
  // Outside the first edge, then inside it and outside the second, and so on: disjoint pieces.
  // What is left inside every edge is the part c covers; when it has no area, the piece is
  // untouched and stays whole.
  const std::size_t before = out->size();
  rest->assign(piece, piece + count);
  for (std::size_t e = 0; e < c.size() && rest->size() >= 3; ++e) {
    const Vector3d& a = c[e];
    const Vector3d& b = c[(e + 1) % c.size()];
    // Most edges leave the piece wholly on one side, where the clips would only copy it.
    const int side = SideOfEdge(*rest, a, b, sign);
    if (side > 0) continue;
    if (side < 0) {
      if (std::fabs(SignedAreaXY(rest->data(), rest->size())) > 1e-12) out->push_back(rest->data(), rest->size());
      rest->clear();
      break;
    }
    PartByEdge(*rest, a, b, sign, kept, clipped);
    if (clipped->size() >= 3 && std::fabs(SignedAreaXY(clipped->data(), clipped->size())) > 1e-12)
      out->push_back(clipped->data(), clipped->size());
    rest->swap(*kept);
  }
  if (rest->size() < 3 || std::fabs(SignedAreaXY(rest->data(), rest->size())) <= 1e-12) {
    out->resize(before);
    out->push_back(piece, count);
  }
}

bool SamePoint(const Vector3d& a, const Vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::vector<Loop> TrianglesOf(ShadowPolygonHandle polygon) {
  std::vector<Loop> out;
  VLArray* triangles = ShadowTriangles(polygon);
  for (long k = 1; triangles && k <= triangles->GetNumItems(); ++k) {
    Vector3d t[3];
    triangles->GetItem(t, k);
    out.push_back({t[0], t[1], t[2]});
  }
  return out;
}

}  // namespace

ShadowPolygonHandle CutHole(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  Handle outer = MakeLoop(p);
  Handle hole = nullptr;
  std::unique_ptr<VLArray> triangles;
  try {
    hole = MakeLoop(q);
    ShadowLoopHeader(outer)->next = hole;
    // The hole is taken onto p's plane.
    const Vector3d n = (*p)->normal;
    const double d = (*p)->planeD;
    Vector3d* h = ShadowLoopPoints(hole);
    for (SInt16 i = 0; i < ShadowLoopHeader(hole)->count; ++i)
      if (n.z != 0.0) h[i].z = -(n.x * h[i].x + n.y * h[i].y + d) / n.z;
    triangles.reset(new (std::nothrow) VLArray(long(3 * sizeof(Vector3d))));
    if (!triangles) ThrowError(kDEErrorNotEnoughMemory, Str255("CutHole"));
    const Vector3d up{0, 0, 1};
    TriangulateLoops(outer, &up, triangles.get());
  } catch (...) {
    DisposeShadowLoops(outer);
    throw;
  }
  DisposeShadowLoops(outer);
  std::vector<Loop> loops;
  double covered = 0;
  for (long k = 1; k <= triangles->GetNumItems(); ++k) {
    Vector3d t[3];
    triangles->GetItem(t, k);
    loops.push_back({t[0], t[1], t[2]});
    covered += std::fabs(SignedAreaXY(loops.back()));
  }
  // The ear clipping may stop before it has covered the polygon less the hole (no ear and no
  // clear bridge), and a bridge may leave a sliver so sharp that cleaning takes its corner for a
  // spike: the lit area either leaves out would be lost, so the difference is taken instead.
  const Loop pl(ShadowPoints(p), ShadowPoints(p) + (*p)->pointCount);
  const Loop ql(ShadowPoints(q), ShadowPoints(q) + (*q)->pointCount);
  const double wanted = std::fabs(SignedAreaXY(pl)) - std::fabs(SignedAreaXY(ql));
  bool refused = false;
  ShadowPolygonHandle pieces = nullptr;
  if (covered >= wanted - 1e-9 * std::max(1.0, std::fabs(SignedAreaXY(pl)))) {
    pieces = PiecesOf(p, loops, [&refused](ShadowPolygonHandle piece) {
      refused = refused || !CleanPolygon(piece);
      return true;
    });
    if (!refused) return pieces;
    DisposeShadowChain(pieces);
  }
  loops = PolygonDifference(pl, IsConvexXY(pl) ? std::vector<Loop>{} : TrianglesOf(p), ql,
                            IsConvexXY(ql) ? std::vector<Loop>{} : TrianglesOf(q));
  return PiecesOf(p, loops, [](ShadowPolygonHandle piece) { return CleanPiece(piece); });
}

namespace {

// The difference's scratch, kept from call to call: the pass takes tens of thousands of them.
struct DifferenceScratch {
  LoopList pieces, next;
  Loop rest, clipped, kept;
};

// PolygonDifference with the convexity of both known, into scratch.pieces.
void Difference(const Vector3d* p, std::size_t pCount, bool pConvex, const std::vector<Loop>& pTriangles,
                const Vector3d* q, std::size_t qCount, bool qConvex, const std::vector<Loop>& qTriangles,
                DifferenceScratch* scratch) {
  // Both polygons are taken as unions of convex parts (themselves when convex, else their
  // triangles): every convex part of q takes its share of every piece left of p, which leaves
  // convex, disjoint pieces that together are p less q.
  LoopList& pieces = scratch->pieces;
  pieces.clear();
  if (pConvex)
    pieces.push_back(p, pCount);
  else
    for (const Loop& t : pTriangles) pieces.push_back(t.data(), t.size());
  auto take = [&](const Loop& c) {
    if (c.size() < 3) return;
    const double area = SignedAreaXY(c.data(), c.size());
    if (std::fabs(area) <= 1e-12) return;
    const double sign = area > 0 ? 1.0 : -1.0;
    scratch->next.clear();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const LoopList::View piece = pieces[k];
      SubtractConvex(piece.points, piece.count, c, sign, &scratch->next, &scratch->rest, &scratch->clipped,
                     &scratch->kept);
    }
    std::swap(pieces, scratch->next);
  };
  if (qConvex) {
    static Loop cover;
    cover.assign(q, q + qCount);
    take(cover);
  } else {
    for (const Loop& c : qTriangles) take(c);
  }
}

DifferenceScratch& Scratch() {
  static DifferenceScratch scratch;
  return scratch;
}

}  // namespace

std::vector<std::vector<Vector3d>> PolygonDifference(const std::vector<Vector3d>& p,
                                                     const std::vector<std::vector<Vector3d>>& pTriangles,
                                                     const std::vector<Vector3d>& q,
                                                     const std::vector<std::vector<Vector3d>>& qTriangles) {
  DifferenceScratch& scratch = Scratch();
  Difference(p.data(), p.size(), IsConvexXY(p), pTriangles, q.data(), q.size(), IsConvexXY(q), qTriangles, &scratch);
  std::vector<Loop> loops;
  for (std::size_t k = 0; k < scratch.pieces.size(); ++k) {
    const LoopList::View piece = scratch.pieces[k];
    loops.emplace_back(piece.points, piece.points + piece.count);
  }
  return loops;
}

ShadowPolygonHandle SubtractPolygon(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  return SubtractPolygon(p, 0, q, 0);
}

ShadowPolygonHandle SubtractPolygon(ShadowPolygonHandle p, int pTurn, ShadowPolygonHandle q, int qTurn) {
  const Vector3d* pp = ShadowPoints(p);
  const Vector3d* qp = ShadowPoints(q);
  const std::size_t pn = std::size_t((*p)->pointCount), qn = std::size_t((*q)->pointCount);
  // Convex outlines need no triangles. A loop that turns one way throughout is convex.
  const bool pConvex = pTurn != 0 || IsConvexXY(pp, pn), qConvex = qTurn != 0 || IsConvexXY(qp, qn);
  DifferenceScratch& scratch = Scratch();
  Difference(pp, pn, pConvex, pConvex ? std::vector<Loop>{} : TrianglesOf(p), qp, qn, qConvex,
             qConvex ? std::vector<Loop>{} : TrianglesOf(q), &scratch);
  const LoopList& loops = scratch.pieces;
  const ShadowPolygon bounds = **p;
  const double m = kShadowPointTolerance;
  auto within = [&](ShadowPolygonHandle piece) {
    const ShadowPolygon& r = **piece;
    return !(r.minX < bounds.minX - m || r.maxX > bounds.maxX + m || r.minY < bounds.minY - m ||
             r.maxY > bounds.maxY + m || r.minZ < bounds.minZ - m || r.maxZ > bounds.maxZ + m);
  };
  // Nothing taken: p itself, prepared afresh, stands for the copy of it that would be its piece.
  if (loops.size() == 1 && loops[0].count == pn && std::equal(pp, pp + pn, loops[0].points, SamePoint)) {
    PreparePolygon(p);
    if (!within(p) || !CleanPiece(p)) return nullptr;
    return p;
  }
  return PiecesOf(p, loops, [&](ShadowPolygonHandle piece) { return within(piece) && CleanPiece(piece); });
}
