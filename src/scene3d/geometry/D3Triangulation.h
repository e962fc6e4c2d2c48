// Cutting a planar face with holes, projected to 2D, into triangles over its own vertices.
//
// The rule: remove a degenerate (collinear) vertex as an ear first; else take the first convex
// vertex and join it to the node inside its corner that lies farthest from the corner's base
// (bridging a hole when that node is a hole's), or cut it off as an ear when there is none. A
// face of n vertices and c contours gives n + 2c - 4 triangles, degenerate ones included, in
// the order a depth-first walk of the cuts reaches them (the polygon cut off first, then the
// rest). The walk keeps its own stack, so deep cuts never grow the call stack.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vlgeometry {

// The sine of 0.01 degree: every turn test treats smaller turns as straight.
inline constexpr float gTurnTolerance = 0.00017453292f;
// Faces with more vertices than this (holes included) are refused.
inline constexpr std::uint32_t kMaxTriangulatedVertices = 65536;
inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

struct Vector2 {
  double x = 0, y = 0;
};

// One vertex: its projected coordinates and the face point it stands for. prev and next are
// indices into the pool; a polygon's nodes form a ring.
struct ContourNode {
  float x = 0, y = 0;
  std::uint32_t point = 0;
  std::uint32_t prev = kNoNode, next = kNoNode;
};

// A ring of nodes with a first node. orientation: +1 when the outer contour turns
// counter-clockwise, -1 clockwise, 0 undetermined (holes carry none of their own).
struct ContourPolygon {
  std::uint32_t first = kNoNode;
  std::uint32_t count = 0;
  std::int32_t orientation = 0;
  // Known to have no degenerate corner (the triangulator's own bookkeeping).
  bool clean = false;
};

// The nodes of every polygon of one face. Nodes are moved between polygons by relinking;
// only the end points of each cut are copied.
class ContourPool {
 public:
  void Reserve(std::uint32_t nodes) { nodes_.reserve(nodes); }
  // Empties the pool, keeping its room for the next face.
  void Clear() { nodes_.clear(); }
  // Appends a node at the end of the polygon (after its last node).
  void Append(ContourPolygon& polygon, float x, float y, std::uint32_t point);
  const ContourNode& Node(std::uint32_t node) const { return nodes_[node]; }
  std::uint32_t Next(std::uint32_t node) const { return nodes_[node].next; }
  std::uint32_t Prev(std::uint32_t node) const { return nodes_[node].prev; }
  Vector2 At(std::uint32_t node) const { return {nodes_[node].x, nodes_[node].y}; }
  // The polygon's nodes from its first, in order.
  std::vector<std::uint32_t> NodesOf(const ContourPolygon& polygon) const;

  // A copy of `node` (same coordinates and point) linked just before `before`; it becomes the
  // polygon's first node when `before` was.
  std::uint32_t InsertCopyBefore(ContourPolygon& polygon, std::uint32_t node, std::uint32_t before);
  // b follows a: a.next = b, b.prev = a.
  void Link(std::uint32_t a, std::uint32_t b) {
    nodes_[a].next = b;
    nodes_[b].prev = a;
  }
  // Swaps the node's neighbours (reversing every node of a ring reverses it).
  void Reverse(std::uint32_t node) { std::swap(nodes_[node].prev, nodes_[node].next); }
  // True when walking forward from a reaches b before passing the polygon's last node.
  bool Follows(const ContourPolygon& polygon, std::uint32_t a, std::uint32_t b) const;
  // The number of nodes from `from` forward to `to`, both included (not the whole ring).
  std::uint32_t RunLength(const ContourPolygon& polygon, std::uint32_t from, std::uint32_t to) const;

 private:
  std::vector<ContourNode> nodes_;
};

// Turn tests. TurnSign: the sign of cross(a, b), 0 when the two are within the angle whose sine
// is tol of parallel (or one is zero); with tol <= 0 the exact sign.
int TurnSign(Vector2 a, Vector2 b, float tol);
// +1 for a left (counter-clockwise) turn at p1.
int TurnDirection(Vector2 p0, Vector2 p1, Vector2 p2, float tol);
// Where w lies against the segment p1-p2: turn is TurnDirection(w, p1, p2); code is -3 / +3
// off the line, and on it -2 (beyond p1), +2 (beyond p2), -1 (at p1), +1 (at p2), 0 (inside).
struct SegmentClass {
  int turn = 0;
  int code = 0;
};
SegmentClass ClassifyAgainstSegment(Vector2 w, Vector2 p1, Vector2 p2, float tol);
// Distance from w to the infinite line through a and b.
double DistanceToLine(Vector2 w, Vector2 a, Vector2 b);

std::uint32_t FindDegenerateVertex(const ContourPool& pool, const ContourPolygon& polygon);
std::uint32_t FindConvexVertex(const ContourPool& pool, const ContourPolygon& polygon);

// The node to join v to: over every hole's nodes, then P's, the first at the greatest distance
// from the corner's base among those on v's side of it and inside the corner at v. *hole is the
// index in holes of the hole holding it, or -1 for P (or no partner: kNoNode is returned).
std::uint32_t FindDiagonalPartner(const ContourPool& pool, const ContourPolygon& polygon, std::uint32_t v,
                                  const std::vector<ContourPolygon>& holes, int* hole);

// Cuts P along a-b: Q receives the nodes from a up to b (a copy of b ends it), P keeps a copy of
// a followed by b (a and b are swapped first when b does not follow a). Answers the copy of a.
std::uint32_t SplitAlongDiagonal(ContourPool& pool, ContourPolygon& polygon, std::uint32_t a, std::uint32_t b,
                        ContourPolygon& cut);
// Splices the hole into P along the bridge v-w, travelled once each way; the hole is emptied.
void BridgeHole(ContourPool& pool, ContourPolygon& polygon, std::uint32_t v, ContourPolygon& hole, std::uint32_t w);

// Whether the rule's first choice in a quadrilateral without holes (corners p, turning the
// orientation's way when it is not 0) is known at once: every corner turns the polygon's way, so
// none is degenerate and the first is the convex vertex taken, and the corner opposite lies
// beyond the base of the first (the only node the search for a partner would weigh), so there is
// no partner and the first corner is cut off as an ear. Triangulate then gives (p1, p2, p3) and
// (p0, p1, p3), in that order.
bool QuadEarAtFirst(const Vector2 (&p)[4], int orientation);

// Consumes the polygon and the holes (bridged holes leave the list); appends the triangles to
// triangles (polygons of three nodes, fewer only when given fewer). Answers false, touching
// nothing, when the polygon and holes together hold more than kMaxTriangulatedVertices nodes.
bool Triangulate(ContourPool& pool, ContourPolygon polygon, std::vector<ContourPolygon>& triangles,
                 std::vector<ContourPolygon>& holes);

// Node count of the polygon and every hole.
std::uint64_t CountNodes(const ContourPolygon& polygon, const std::vector<ContourPolygon>& holes);

}  // namespace vlgeometry
