#include "geometry/D3Triangulation.h"

#include <cmath>
#include <utility>

namespace vlgeometry {

// ---- Pool ----

void ContourPool::Append(ContourPolygon& polygon, float x, float y, std::uint32_t point) {
  const auto node = std::uint32_t(nodes_.size());
  nodes_.push_back({x, y, point, node, node});
  if (polygon.first == kNoNode) {
    polygon.first = node;
  } else {
    const std::uint32_t last = nodes_[polygon.first].prev;
    nodes_[node].prev = last;
    nodes_[node].next = polygon.first;
    nodes_[last].next = node;
    nodes_[polygon.first].prev = node;
  }
  ++polygon.count;
}

std::vector<std::uint32_t> ContourPool::NodesOf(const ContourPolygon& polygon) const {
  std::vector<std::uint32_t> out;
  out.reserve(polygon.count);
  std::uint32_t node = polygon.first;
  for (std::uint32_t i = 0; i < polygon.count; ++i, node = nodes_[node].next) out.push_back(node);
  return out;
}

std::uint32_t ContourPool::InsertCopyBefore(ContourPolygon& polygon, std::uint32_t node, std::uint32_t before) {
  const auto copy = std::uint32_t(nodes_.size());
  const ContourNode source = nodes_[node];
  const std::uint32_t prev = nodes_[before].prev;
  nodes_.push_back({source.x, source.y, source.point, prev, before});
  nodes_[prev].next = copy;
  nodes_[before].prev = copy;
  if (polygon.first == before) polygon.first = copy;
  ++polygon.count;
  return copy;
}

// Both questions below walk two ways at once and stop with the shorter walk, so that cutting a
// small ear off a large polygon costs the ear, not the polygon.
bool ContourPool::Follows(const ContourPolygon& polygon, std::uint32_t a, std::uint32_t b) const {
  const std::uint32_t first = polygon.first;
  const std::uint32_t last = nodes_[first].prev;
  std::uint32_t forward = a;
  std::uint32_t backward = a;
  for (;;) {
    if (forward == last) return false;
    forward = nodes_[forward].next;
    if (forward == b) return true;
    if (backward == first) return true;
    backward = nodes_[backward].prev;
    if (backward == b) return false;
  }
}

std::uint32_t ContourPool::RunLength(const ContourPolygon& polygon, std::uint32_t from, std::uint32_t to) const {
  const std::uint32_t otherFrom = nodes_[to].next;
  const std::uint32_t otherTo = nodes_[from].prev;
  std::uint32_t run = from;
  std::uint32_t other = otherFrom;
  for (std::uint32_t length = 1;; ++length) {
    if (run == to) return length;
    if (other == otherTo) return polygon.count - length;
    run = nodes_[run].next;
    other = nodes_[other].next;
  }
}

// ---- Turn tests ----

int TurnSign(Vector2 a, Vector2 b, float tol) {
  const double c = a.x * b.y - a.y * b.x;
  if (tol > 0) {
    const double t = tol;
    if (c * c <= (a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y) * t * t) return 0;
  }
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

int TurnDirection(Vector2 p0, Vector2 p1, Vector2 p2, float tol) {
  return TurnSign({p1.x - p0.x, p1.y - p0.y}, {p2.x - p1.x, p2.y - p1.y}, tol);
}

SegmentClass ClassifyAgainstSegment(Vector2 w, Vector2 p1, Vector2 p2, float tol) {
  SegmentClass r;
  r.turn = TurnDirection(w, p1, p2, tol);
  if (r.turn != 0) {
    r.code = 3 * r.turn;
    return r;
  }
  const Vector2 d0{p1.x - w.x, p1.y - w.y};
  const Vector2 d1{p2.x - p1.x, p2.y - p1.y};
  const Vector2 e{w.x - p2.x, w.y - p2.y};
  if (d0.x * d1.x > 0 || d0.y * d1.y > 0) {
    r.code = -2;
  } else if (e.x * d1.x > 0 || e.y * d1.y > 0) {
    r.code = 2;
  } else if (w.x == p1.x && w.y == p1.y) {
    r.code = -1;
  } else if (w.x == p2.x && w.y == p2.y) {
    r.code = 1;
  }
  return r;
}

double DistanceToLine(Vector2 w, Vector2 a, Vector2 b) {
  const Vector2 d{b.x - a.x, b.y - a.y};
  const double len2 = d.x * d.x + d.y * d.y;
  const double t = len2 > 0 ? ((w.x - a.x) * d.x + (w.y - a.y) * d.y) / len2 : 0.0;
  const double dx = a.x + t * d.x - w.x;
  const double dy = a.y + t * d.y - w.y;
  return std::sqrt(dx * dx + dy * dy);
}

// ---- Vertex choice ----

namespace {

int CornerTurn(const ContourPool& pool, std::uint32_t v) {
  return TurnDirection(pool.At(pool.Prev(v)), pool.At(v), pool.At(pool.Next(v)), gTurnTolerance);
}

std::uint32_t FindCornerOfTurn(const ContourPool& pool, const ContourPolygon& polygon, int turn) {
  std::uint32_t v = polygon.first;
  for (std::uint32_t i = 0; i < polygon.count; ++i, v = pool.Next(v))
    if (CornerTurn(pool, v) == turn) return v;
  return kNoNode;
}

bool SamePoint(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

bool OnSegment(int code) { return code >= -1 && code <= 1; }

// Whether w (a node of its own ring, walked by w') lies inside the corner at v of P, walking v'
// along P past nodes w' is collinear with. An undecided walk counts as inside. A walk whose v'
// keeps moving without w' moving would repeat a state forever (it can only in polygons that are
// degenerate throughout); after as many moves as there are states it counts as w' moving on.
bool InsideCone(const ContourPool& pool, std::uint32_t count, std::uint32_t v, std::uint32_t w, int o) {
  std::uint32_t vw = v;
  std::uint32_t ww = w;
  bool s1 = true;
  bool s2 = true;
  const std::uint64_t moveLimit = 4ull * count + 4;
  std::uint64_t moves = 0;
  for (;;) {
    const Vector2 wp = pool.At(ww);
    const SegmentClass k1 = ClassifyAgainstSegment(wp, pool.At(pool.Prev(vw)), pool.At(vw), gTurnTolerance);
    if (s1 && k1.turn == -o) return false;
    s1 = OnSegment(k1.code);
    const SegmentClass k2 = ClassifyAgainstSegment(wp, pool.At(vw), pool.At(pool.Next(vw)), gTurnTolerance);
    if (s2 && k2.turn == -o) return false;
    s2 = OnSegment(k2.code);
    if (k1.turn == o && k2.turn == o) return true;
    const bool stuck = ++moves > moveLimit;
    if (!stuck && (k1.code == -2 || k1.code == -1)) {
      vw = pool.Prev(vw);
    } else if (!stuck && (k2.code == 2 || k2.code == 1)) {
      vw = pool.Next(vw);
    } else {
      moves = 0;
      ww = pool.Next(ww);
      if (ww == w) return true;
    }
  }
}

}  // namespace

std::uint32_t FindDegenerateVertex(const ContourPool& pool, const ContourPolygon& polygon) {
  return FindCornerOfTurn(pool, polygon, 0);
}

std::uint32_t FindConvexVertex(const ContourPool& pool, const ContourPolygon& polygon) {
  return FindCornerOfTurn(pool, polygon, polygon.orientation);
}

std::uint32_t FindDiagonalPartner(const ContourPool& pool, const ContourPolygon& polygon, std::uint32_t v,
                                  const std::vector<ContourPolygon>& holes, int* hole) {
  const int o = polygon.orientation;
  const Vector2 a = pool.At(pool.Prev(v));
  const Vector2 b = pool.At(pool.Next(v));
  double best = -1;
  std::uint32_t partner = kNoNode;
  *hole = -1;
  auto consider = [&](const ContourPolygon& ring, int ringIndex) {
    std::uint32_t w = ring.first;
    for (std::uint32_t i = 0; i < ring.count; ++i, w = pool.Next(w)) {
      const Vector2 p = pool.At(w);
      if (w == v || SamePoint(p, a) || SamePoint(p, b)) continue;
      if (TurnDirection(p, b, a, gTurnTolerance) == -o) continue;
      // A node no farther than the best so far cannot be chosen: the walk of the cone is left
      // for those that could.
      const double d = DistanceToLine(p, b, a);
      if (!(d > best) || !InsideCone(pool, polygon.count + ring.count, v, w, o)) continue;
      best = d;
      partner = w;
      *hole = ringIndex;
    }
  };
  for (std::size_t h = 0; h < holes.size(); ++h) consider(holes[h], int(h));
  consider(polygon, -1);
  if (partner == kNoNode) *hole = -1;
  return partner;
}

// ---- Cuts ----

std::uint32_t SplitAlongDiagonal(ContourPool& pool, ContourPolygon& polygon, std::uint32_t a, std::uint32_t b,
                                 ContourPolygon& cut) {
  if (!pool.Follows(polygon, a, b)) std::swap(a, b);
  const std::uint32_t aCopy = pool.InsertCopyBefore(polygon, a, a);
  const std::uint32_t bCopy = pool.InsertCopyBefore(polygon, b, b);
  const std::uint32_t length = pool.RunLength(polygon, a, bCopy);
  // The run a .. copy of b lies after P's first node (the copy of a precedes it), so P keeps
  // its first node; it leaves P and goes to the end of the cut polygon.
  pool.Link(pool.Prev(a), b);
  polygon.count -= length;
  if (cut.first == kNoNode) {
    cut.first = a;
    pool.Link(bCopy, a);
  } else {
    const std::uint32_t first = cut.first;
    pool.Link(pool.Prev(first), a);
    pool.Link(bCopy, first);
  }
  cut.count += length;
  return aCopy;
}

void BridgeHole(ContourPool& pool, ContourPolygon& polygon, std::uint32_t v, ContourPolygon& hole, std::uint32_t w) {
  const std::uint32_t vCopy = pool.InsertCopyBefore(polygon, v, v);
  const std::uint32_t wCopy = pool.InsertCopyBefore(hole, w, w);
  // The hole's ring, read from w round to the copy of w, goes between the copy of v and v.
  pool.Link(vCopy, w);
  pool.Link(wCopy, v);
  polygon.count += hole.count;
  hole = ContourPolygon{};
}

std::uint64_t CountNodes(const ContourPolygon& polygon, const std::vector<ContourPolygon>& holes) {
  std::uint64_t n = polygon.count;
  for (const ContourPolygon& h : holes) n += h.count;
  return n;
}

// ---- Triangulate ----

bool QuadEarAtFirst(const Vector2 (&p)[4], int orientation) {
  if (orientation == 0) return false;
  for (int i = 0; i < 4; ++i)
    if (TurnDirection(p[(i + 3) % 4], p[i], p[(i + 1) % 4], gTurnTolerance) != orientation) return false;
  return TurnDirection(p[2], p[1], p[3], gTurnTolerance) == -orientation;
}

namespace {

// Twice the signed area of a ring (positive when it turns counter-clockwise).
double SignedArea2(const ContourPool& pool, const ContourPolygon& ring) {
  double sum = 0;
  std::uint32_t node = ring.first;
  for (std::uint32_t i = 0; i < ring.count; ++i, node = pool.Next(node)) {
    const Vector2 p = pool.At(node);
    const Vector2 q = pool.At(pool.Next(node));
    sum += p.x * q.y - q.x * p.y;
  }
  return sum;
}

// A hole wound like the outer contour would splice into crossing edges: it is read backwards
// from its first node instead. Faces of undetermined orientation are left as they are.
void ReverseHolesWoundLikeOuter(ContourPool& pool, int orientation, std::vector<ContourPolygon>& holes) {
  if (orientation == 0) return;
  for (const ContourPolygon& hole : holes) {
    const double area = SignedArea2(pool, hole);
    if (hole.count < 3 || area == 0 || (area > 0 ? 1 : -1) != orientation) continue;
    // Each node's next is read before its links are swapped.
    std::uint32_t node = hole.first;
    for (std::uint32_t i = 0; i < hole.count; ++i) {
      const std::uint32_t next = pool.Next(node);
      pool.Reverse(node);
      node = next;
    }
  }
}

struct Choice {
  std::uint32_t v = kNoNode;
  std::uint32_t partner = kNoNode;
  int hole = -1;
};

Choice ChooseCut(const ContourPool& pool, ContourPolygon& polygon, const std::vector<ContourPolygon>& holes) {
  Choice c;
  if (polygon.orientation == 0) {
    c.v = polygon.first;
    if (!holes.empty() && polygon.count > 0 && holes.front().count > 0) {
      c.partner = holes.front().first;
      c.hole = 0;
    }
    return c;
  }
  if (!polygon.clean) {
    c.v = FindDegenerateVertex(pool, polygon);
    if (c.v != kNoNode) return c;
    polygon.clean = true;
  }
  c.v = FindConvexVertex(pool, polygon);
  if (c.v == kNoNode) {
    c.v = polygon.first;
    return c;
  }
  c.partner = FindDiagonalPartner(pool, polygon, c.v, holes, &c.hole);
  return c;
}

bool EarAtFirstOfQuad(const ContourPool& pool, const ContourPolygon& polygon, const std::vector<ContourPolygon>& holes) {
  if (polygon.count != 4 || !holes.empty()) return false;
  Vector2 corners[4];
  std::uint32_t v = polygon.first;
  for (Vector2& corner : corners) corner = pool.At(v), v = pool.Next(v);
  return QuadEarAtFirst(corners, polygon.orientation);
}

}  // namespace

bool Triangulate(ContourPool& pool, ContourPolygon polygon, std::vector<ContourPolygon>& triangles,
                 std::vector<ContourPolygon>& holes) {
  if (CountNodes(polygon, holes) > kMaxTriangulatedVertices) return false;
  // Most faces of buildings are such quadrilaterals, and so are many of the pieces cut from the
  // others: the cut the walk below would make, and its two triangles in the order it reaches
  // them (the ear, then the rest).
  const auto earOfQuad = [&](ContourPolygon& quad) {
    if (!EarAtFirstOfQuad(pool, quad, holes)) return false;
    ContourPolygon ear;
    ear.orientation = quad.orientation;
    SplitAlongDiagonal(pool, quad, pool.Prev(quad.first), pool.Next(quad.first), ear);
    triangles.push_back(ear);
    triangles.push_back(quad);
    return true;
  };
  if (earOfQuad(polygon)) return true;
  ReverseHolesWoundLikeOuter(pool, polygon.orientation, holes);
  // The polygon cut off is finished before the rest: the rest waits on the stack, which keeps its
  // room from one face to the next.
  thread_local std::vector<ContourPolygon> pending;
  pending.assign(1, polygon);
  while (!pending.empty()) {
    ContourPolygon p = pending.back();
    pending.pop_back();
    // A polygon of three nodes or fewer is done unless a hole may still be bridged to it: the
    // choice of a cut would find no use.
    if (p.count <= 3 && holes.empty()) {
      triangles.push_back(p);
      continue;
    }
    if (earOfQuad(p)) continue;
    for (;;) {
      const Choice c = ChooseCut(pool, p, holes);
      if (c.partner != kNoNode && c.hole >= 0) {
        BridgeHole(pool, p, c.v, holes[std::size_t(c.hole)], c.partner);
        holes.erase(holes.begin() + c.hole);
        p.clean = false;
        continue;
      }
      if (p.count > 3) {
        ContourPolygon q;
        q.orientation = p.orientation;
        const std::uint32_t aCopy = c.partner == kNoNode ? SplitAlongDiagonal(pool, p, pool.Prev(c.v), pool.Next(c.v), q)
                                                         : SplitAlongDiagonal(pool, p, c.v, c.partner, q);
        // Only the four ends of the cut have new neighbours: a polygon without degenerate
        // corners gives two without them unless one of those ends turned straight (a polygon
        // that had some gives two that may have them, whatever the ends).
        p.clean = q.clean = p.clean && CornerTurn(pool, q.first) != 0 && CornerTurn(pool, pool.Prev(q.first)) != 0 &&
                            CornerTurn(pool, aCopy) != 0 && CornerTurn(pool, pool.Next(aCopy)) != 0;
        pending.push_back(p);
        pending.push_back(q);
      } else {
        triangles.push_back(p);
      }
      break;
    }
  }
  return true;
}

}  // namespace vlgeometry
