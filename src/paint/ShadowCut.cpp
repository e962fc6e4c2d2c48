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

double SignedAreaXY(const Loop& loop) {
  double twice = 0.0;
  for (std::size_t i = 0; i < loop.size(); ++i) twice += CrossZ(loop[i], loop[(i + 1) % loop.size()]);
  return twice / 2.0;
}

// Convex in x and y: no corner turns against the others (straight corners aside).
bool IsConvexXY(const Loop& loop) {
  int sign = 0;
  const std::size_t n = loop.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double turn = CrossZ(Minus(loop[(i + 1) % n], loop[i]), Minus(loop[(i + 2) % n], loop[(i + 1) % n]));
    if (std::fabs(turn) < 1e-12) continue;
    const int s = turn > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return sign != 0;
}

// The part of the loop on the side of the vertical plane through the edge from a to b where
// (b - a) x (p - a) has the sign given, into *out; points keep their place on the loop's own
// plane, since every crossing lies on one of its edges.
void ClipByEdge(const Loop& loop, const Vector3d& a, const Vector3d& b, double sign, Loop* out) {
  const Vector3d n{-(b.y - a.y) * sign, (b.x - a.x) * sign, 0.0};
  const double d = -(n.x * a.x + n.y * a.y);
  ClipPolygonToPlane(&n, d, loop.data(), SInt16(loop.size()), out);
}

// The convex pieces of piece (convex) outside the convex loop c; the scratch loops are reused.
void SubtractConvex(const Loop& piece, const Loop& c, std::vector<Loop>* out, Loop* rest, Loop* clipped) {
  const double sign = SignedAreaXY(c) > 0 ? 1.0 : -1.0;
  // Outside the first edge, then inside it and outside the second, and so on: disjoint pieces.
  // What is left inside every edge is the part c covers; when it has no area, the piece is
  // untouched and stays whole.
  const std::size_t before = out->size();
  *rest = piece;
  for (std::size_t e = 0; e < c.size() && rest->size() >= 3; ++e) {
    const Vector3d& a = c[e];
    const Vector3d& b = c[(e + 1) % c.size()];
    ClipByEdge(*rest, a, b, -sign, clipped);
    if (clipped->size() >= 3 && std::fabs(SignedAreaXY(*clipped)) > 1e-12) out->push_back(*clipped);
    ClipByEdge(*rest, a, b, sign, clipped);
    rest->swap(*clipped);
  }
  if (rest->size() < 3 || std::fabs(SignedAreaXY(*rest)) <= 1e-12) {
    out->resize(before);
    out->push_back(piece);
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
  return PiecesOf(p, loops, [](ShadowPolygonHandle piece) { return CleanPolygon(piece); });
}

namespace {

// PolygonDifference with the convexity of both known.
std::vector<Loop> Difference(const Loop& p, bool pConvex, const std::vector<Loop>& pTriangles, const Loop& q,
                             bool qConvex, const std::vector<Loop>& qTriangles) {
  // Both polygons are taken as unions of convex parts (themselves when convex, else their
  // triangles): every convex part of q takes its share of every piece left of p, which leaves
  // convex, disjoint pieces that together are p less q.
  std::vector<Loop> pieces = pConvex ? std::vector<Loop>{p} : pTriangles;
  const std::vector<Loop> single = qConvex ? std::vector<Loop>{q} : std::vector<Loop>{};
  const std::vector<Loop>& cover = qConvex ? single : qTriangles;
  Loop rest, clipped;
  std::vector<Loop> next;
  for (const Loop& c : cover) {
    if (c.size() < 3 || std::fabs(SignedAreaXY(c)) <= 1e-12) continue;
    next.clear();
    for (const Loop& piece : pieces) SubtractConvex(piece, c, &next, &rest, &clipped);
    pieces.swap(next);
  }
  return pieces;
}

}  // namespace

std::vector<std::vector<Vector3d>> PolygonDifference(const std::vector<Vector3d>& p,
                                                     const std::vector<std::vector<Vector3d>>& pTriangles,
                                                     const std::vector<Vector3d>& q,
                                                     const std::vector<std::vector<Vector3d>>& qTriangles) {
  return Difference(p, IsConvexXY(p), pTriangles, q, IsConvexXY(q), qTriangles);
}

ShadowPolygonHandle SubtractPolygon(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  const Loop pl(ShadowPoints(p), ShadowPoints(p) + (*p)->pointCount);
  const Loop ql(ShadowPoints(q), ShadowPoints(q) + (*q)->pointCount);
  // Convex outlines need no triangles.
  const bool pConvex = IsConvexXY(pl), qConvex = IsConvexXY(ql);
  const std::vector<Loop> loops = Difference(pl, pConvex, pConvex ? std::vector<Loop>{} : TrianglesOf(p), ql,
                                             qConvex, qConvex ? std::vector<Loop>{} : TrianglesOf(q));
  const ShadowPolygon bounds = **p;
  const double m = kShadowPointTolerance;
  auto within = [&](ShadowPolygonHandle piece) {
    const ShadowPolygon& r = **piece;
    return !(r.minX < bounds.minX - m || r.maxX > bounds.maxX + m || r.minY < bounds.minY - m ||
             r.maxY > bounds.maxY + m || r.minZ < bounds.minZ - m || r.maxZ > bounds.maxZ + m);
  };
  // Nothing taken: p itself, prepared afresh, stands for the copy of it that would be its piece.
  if (loops.size() == 1 && loops[0].size() == pl.size() &&
      std::equal(pl.begin(), pl.end(), loops[0].begin(), SamePoint)) {
    PreparePolygon(p);
    if (!within(p) || !CleanPolygon(p)) return nullptr;
    return p;
  }
  return PiecesOf(p, loops, [&](ShadowPolygonHandle piece) { return within(piece) && CleanPolygon(piece); });
}
