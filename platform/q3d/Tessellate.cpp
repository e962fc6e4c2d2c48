// Plane polygons with holes into triangles: the polygon is projected onto the coordinate plane its
// normal is closest to, each hole is joined to the outline by a bridge to the nearest outline
// vertex it can see, and ears are cut from the one ring that results.
#include <algorithm>
#include <cmath>
#include <deque>

#include "internal/Pass.h"

namespace q3d {
namespace {

struct Node {
  TQ3Uns32 index;
  double x, y;
  Node* prev = nullptr;
  Node* next = nullptr;
};

// Twice the signed area of the triangle: positive when a, b, c run counter-clockwise.
double Orient(const Node* a, const Node* b, const Node* c) {
  return (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
}

bool Same(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

// Whether segment ab crosses segment cd other than at shared ends.
bool Crosses(const Node* a, const Node* b, const Node* c, const Node* d) {
  if (Same(a, c) || Same(a, d) || Same(b, c) || Same(b, d)) return false;
  double o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// Whether the segment from a to b starts into the inside of a's ring (inside lies to the left of
// a ring's edges: outlines run counter-clockwise, holes clockwise).
bool LocallyInside(const Node* a, const Node* b) {
  if (Orient(a->prev, a, a->next) >= 0) return Orient(a, a->next, b) >= 0 && Orient(a, b, a->prev) >= 0;
  return Orient(a, a->next, b) >= 0 || Orient(a, b, a->prev) >= 0;
}

bool InTriangle(const Node* a, const Node* b, const Node* c, const Node* p) {
  return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0;
}

class Ears {
 public:
  // A ring of the contour's vertices, turned to run counter-clockwise (or clockwise for a hole).
  Node* Ring(const std::vector<double>& xy, TQ3Uns32 first, TQ3Uns32 count, bool ccw) {
    double area = 0;
    for (TQ3Uns32 k = 0; k < count; ++k) {
      TQ3Uns32 i = first + k, j = first + (k + 1) % count;
      area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    Node* last = nullptr;
    for (TQ3Uns32 k = 0; k < count; ++k) {
      TQ3Uns32 i = (area > 0) == ccw ? first + k : first + count - 1 - k;
      last = Insert(i, xy[2 * i], xy[2 * i + 1], last);
    }
    return last ? Clean(last->next) : nullptr;
  }

  // Joins the hole into the outline through a bridge; false when no bridge could be found.
  bool Join(Node*& outline, Node* hole, const std::vector<Node*>& others) {
    Node* m = hole;
    for (Node* p = hole->next; p != hole; p = p->next)
      if (p->x < m->x || (p->x == m->x && p->y < m->y)) m = p;
    std::vector<Node*> candidates;
    Node* p = outline;
    do {
      candidates.push_back(p);
      p = p->next;
    } while (p != outline);
    auto dist = [&](const Node* n) { return (n->x - m->x) * (n->x - m->x) + (n->y - m->y) * (n->y - m->y); };
    std::sort(candidates.begin(), candidates.end(), [&](const Node* a, const Node* b) { return dist(a) < dist(b); });
    for (Node* c : candidates) {
      if (!LocallyInside(c, m) || !LocallyInside(m, c)) continue;
      if (Blocked(c, m, outline) || Blocked(c, m, hole)) continue;
      bool clear = true;
      for (Node* other : others)
        if (other != hole && Blocked(c, m, other)) clear = false;
      if (!clear) continue;
      Split(c, m);
      outline = c;
      return true;
    }
    return false;
  }

  void Clip(Node* ear, std::vector<TQ3Uns32>& out) {
    size_t size = 1;
    for (Node* p = ear->next; p != ear; p = p->next) ++size;
    while (size > 3) {
      Node* found = nullptr;
      Node* p = ear;
      for (size_t tries = 0; tries < size && !found; ++tries, p = p->next)
        if (IsEar(p)) found = p;
      if (!found) {
        // Nothing convex and empty: drop a vertex that makes no area, else cut one anyway (kept
        // only where it turns the right way) so that a broken polygon still ends.
        p = ear;
        for (size_t tries = 0; tries < size && !found; ++tries, p = p->next)
          if (Orient(p->prev, p, p->next) == 0) found = p;
        if (found) {
          ear = found->next;
          Remove(found);
          --size;
          continue;
        }
        found = ear;
      }
      if (Orient(found->prev, found, found->next) > 0) Emit(found, out);
      ear = found->next;
      Remove(found);
      --size;
    }
    if (size == 3 && Orient(ear->prev, ear, ear->next) > 0) Emit(ear, out);
  }

 private:
  Node* Insert(TQ3Uns32 index, double x, double y, Node* last) {
    pool_.push_back(Node{index, x, y});
    Node* n = &pool_.back();
    if (!last) {
      n->prev = n->next = n;
    } else {
      n->next = last->next;
      n->prev = last;
      last->next->prev = n;
      last->next = n;
    }
    return n;
  }
  static void Remove(Node* n) {
    n->next->prev = n->prev;
    n->prev->next = n->next;
  }
  // Leaves out repeated points; null when fewer than three remain.
  static Node* Clean(Node* start) {
    Node* p = start;
    do {
      if (p->next != p && Same(p, p->next)) {
        Node* repeated = p->next;
        Remove(repeated);
        if (repeated == start) start = p;
        continue;
      }
      p = p->next;
    } while (p != start);
    return start->next == start || start->next->next == start ? nullptr : start;
  }
  // Whether an edge of the ring crosses the segment ab.
  static bool Blocked(const Node* a, const Node* b, Node* ring) {
    Node* p = ring;
    do {
      if (Crosses(a, b, p, p->next)) return true;
      p = p->next;
    } while (p != ring);
    return false;
  }
  // Bridges a (of the outline) and b (of a hole): a, b, the hole around to b again, a copy of b,
  // a copy of a, the rest of the outline.
  void Split(Node* a, Node* b) {
    pool_.push_back(Node{a->index, a->x, a->y});
    Node* a2 = &pool_.back();
    pool_.push_back(Node{b->index, b->x, b->y});
    Node* b2 = &pool_.back();
    Node* an = a->next;
    Node* bp = b->prev;
    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
  }
  static bool IsEar(const Node* ear) {
    const Node* a = ear->prev;
    const Node* c = ear->next;
    if (Orient(a, ear, c) <= 0) return false;
    for (const Node* p = c->next; p != a; p = p->next) {
      if (Same(p, a) || Same(p, ear) || Same(p, c)) continue;
      if (InTriangle(a, ear, c, p) && Orient(p->prev, p, p->next) <= 0) return false;
    }
    return true;
  }
  static void Emit(const Node* ear, std::vector<TQ3Uns32>& out) {
    out.push_back(ear->prev->index);
    out.push_back(ear->index);
    out.push_back(ear->next->index);
  }

  std::deque<Node> pool_;  // nodes never move
};

}  // namespace

TQ3Vector3D NormalSums::Unit() const {
  double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {float(x / length), float(y / length), float(z / length)};
}

TQ3Vector3D PolygonNormal(const PassVertex* v, TQ3Uns32 count) {
  NormalSums sums;
  // Each triangle drawn asks: the next corner is stepped to rather than found by a division.
  for (TQ3Uns32 i = 0, j = 1; i < count; ++i, ++j) sums.Add(v[i].point, v[j == count ? 0 : j].point);
  return sums.Unit();
}

TQ3Vector3D TriangleNormal(const TQ3Point3D& a, const TQ3Point3D& b, const TQ3Point3D& c) {
  return TriangleSums(a, b, c).Unit();
}

void Triangulate(const PassVertex* vertices, const TQ3Uns32* contourSizes, TQ3Uns32 numContours,
                 const TQ3Vector3D& normal, std::vector<TQ3Uns32>& out) {
  if (numContours == 0 || contourSizes[0] < 3) return;
  TQ3Uns32 total = 0;
  for (TQ3Uns32 c = 0; c < numContours; ++c) total += contourSizes[c];
  if (total > kMaxEarClipVertices) {
    for (TQ3Uns32 i = 1; i + 1 < contourSizes[0]; ++i) {
      out.push_back(0);
      out.push_back(i);
      out.push_back(i + 1);
    }
    return;
  }
  // Onto the plane of the normal's largest component, keeping the turn about the normal.
  float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  int axis = az >= ax && az >= ay ? 2 : (ax >= ay ? 0 : 1);
  float sign = (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) < 0 ? -1.0f : 1.0f;
  std::vector<double> xy(size_t(total) * 2);
  for (TQ3Uns32 i = 0; i < total; ++i) {
    const TQ3Point3D& p = vertices[i].point;
    double u = axis == 0 ? p.y : axis == 1 ? p.z : p.x;
    double w = axis == 0 ? p.z : axis == 1 ? p.x : p.y;
    xy[2 * i] = u * sign;
    xy[2 * i + 1] = w;
  }
  Ears ears;
  Node* outline = ears.Ring(xy, 0, contourSizes[0], true);
  if (!outline) return;
  std::vector<Node*> holes;
  TQ3Uns32 first = contourSizes[0];
  for (TQ3Uns32 c = 1; c < numContours; ++c) {
    if (contourSizes[c] >= 3)
      if (Node* hole = ears.Ring(xy, first, contourSizes[c], false)) holes.push_back(hole);
    first += contourSizes[c];
  }
  // Holes further left first, so a bridge never has to pass a hole still to come.
  auto leftmost = [](Node* ring) {
    double x = ring->x;
    for (Node* p = ring->next; p != ring; p = p->next) x = std::min(x, p->x);
    return x;
  };
  std::sort(holes.begin(), holes.end(), [&](Node* a, Node* b) { return leftmost(a) < leftmost(b); });
  std::vector<Node*> pending = holes;
  for (Node* hole : holes) {
    pending.erase(std::find(pending.begin(), pending.end(), hole));
    ears.Join(outline, hole, pending);
  }
  ears.Clip(outline, out);
}

}  // namespace q3d
