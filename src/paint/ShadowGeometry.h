// The geometry of the shadow pass: polygons seen from the sun (x and y of the sun frame, z
// ignored by every two-dimensional test), their overlap classes, the plane tests, and what is
// left of one polygon when a plane or another polygon takes part of it away. Pure computation:
// allocation failures throw kDEErrorNotEnoughMemory, except where a call says otherwise.
//
// Implemented in ShadowGeometry.cpp (predicates, preparing, cleaning, classes, plane tests),
// ShadowSplit.cpp (the plane split), ShadowCut.cpp (holes and differences) and
// ShadowTriangulation.cpp (loops, frames and the ear clipping).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "CShadowCaster.h"
#include "MacTypes.h"
#include "Matrix4d.h"
#include "PointLoop.h"
#include "Vector3d.h"

constexpr double kShadowPointTolerance = 1e-05;
constexpr double kShadowCleanTolerance = 0.0001;
constexpr double kShadowTriangleTolerance = 0.001;
constexpr double kShadowPlaneTolerance = 0.01;
constexpr double kShadowParallelTolerance = 1.0000000000000002e-06;
constexpr double kShadowWindowLow = 1e-05;
constexpr double kShadowWindowHigh = 0.99999;
constexpr double kShadowBoundsSentinel = 999999.0;

// Overlap classes of ClassifyOverlap.
constexpr SInt16 kOverlapNone = 0;
constexpr SInt16 kOverlapFirstInside = 1;
constexpr SInt16 kOverlapSecondInside = 2;
constexpr SInt16 kOverlapEdgesCross = 3;

inline Vector3d* ShadowPoints(ShadowPolygonHandle polygon) {
  return reinterpret_cast<Vector3d*>(*(*polygon)->points);
}

// ---- Two-dimensional predicates ----

// Inline, as the next two: cleaning and the classes ask them hundreds of thousands of times a pass.
inline bool PointsNearXY(const Vector3d& a, const Vector3d& b, double tolerance) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  // Apart by more than the tolerance in one axis is farther in both (the rounded root of dx^2 is
  // |dx| itself), which answers most calls without the root.
  if (std::fabs(dx) > tolerance || std::fabs(dy) > tolerance) return false;
  return std::sqrt(dx * dx + dy * dy) <= tolerance;
}

// p on the segment ab within the point tolerance.
inline bool PointOnSegmentXY(const Vector3d& a, const Vector3d& b, const Vector3d& p) {
  if (PointsNearXY(a, p, kShadowPointTolerance) || PointsNearXY(b, p, kShadowPointTolerance)) return true;
  if (p.x < std::min(a.x, b.x) - kShadowPointTolerance || p.x > std::max(a.x, b.x) + kShadowPointTolerance ||
      p.y < std::min(a.y, b.y) - kShadowPointTolerance || p.y > std::max(a.y, b.y) + kShadowPointTolerance)
    return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0) return false;
  return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / length < kShadowPointTolerance;
}

// The crossing of the lines through ab and cd as parameters s on ab and t on cd, whether or not
// they lie on the segments. Parallel segments: true when an end of one lies on the other, s and
// t then naming which end (0 or 1; -1 for none); coincident first ends give 0 and 0.
bool SegmentsIntersectXY(const Vector3d& a, const Vector3d& b, const Vector3d& c, const Vector3d& d, double* s,
                         double* t);
// The same for lines: false (t -999.0) when they are exactly parallel.
bool LinesIntersectXY(const Vector3d& a, const Vector3d& b, const Vector3d& c, const Vector3d& d, double* s,
                      double* t);
// Strictly inside the counter-clockwise triangle.
bool PointInTriangleXY(const Vector3d& p, const Vector3d* triangle);
// |cos of the angle at b between a and c| within the parallel tolerance of 1.
inline bool DirectionsParallelXY(const Vector3d& a, const Vector3d& b, const Vector3d& c) {
  const Vector3d u{a.x - b.x, a.y - b.y, a.z - b.z}, v{c.x - b.x, c.y - b.y, c.z - b.z};
  // Directions whose squared sine is above 1e-5 are far from parallel (|cos| below 1 - 5e-6,
  // against the tolerance of 1e-6), which answers most calls without roots and a division.
  const double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, cross = u.x * v.y - u.y * v.x;
  if (cross * cross > 1e-5 * uu * vv) return false;
  const double lu = std::sqrt(uu), lv = std::sqrt(vv);
  if (lu == 0.0 || lv == 0.0) return true;
  const double cosine = (u.x * v.x + u.y * v.y) / (lu * lv);
  return std::fabs(std::fabs(cosine) - 1.0) < kShadowParallelTolerance;
}

// ---- Records ----

// Bounds (maxima from -999999, minima from 999999), planeD = -(normal . first point), no cut
// list, no successor, and the triangulation seen from the sun (none when it is empty) left to be
// made by ShadowTriangles when first asked for.
void PreparePolygon(ShadowPolygonHandle polygon);
// Forgets the triangulation, as preparing the record again would.
void ForgetShadowTriangles(ShadowPolygonHandle polygon);
// The record's triangulation seen from the sun, made from its present points on first use; null
// when it is empty.
VLArray* ShadowTriangles(ShadowPolygonHandle polygon);
// Removes repeated points, straight runs, spikes and loops that touch themselves, shortening the
// record in place; false when what is left is no polygon. A face's triangle (faceTriangle) is kept
// as it is unless it encloses no area.
bool CleanPolygon(ShadowPolygonHandle polygon);
// CleanPolygon for a piece of a difference, which keeps a triangle however near two of its corners
// lie: the difference parts what is left along the lines of the cover's edges, and where such a line
// runs on past the cover's corner it may cut off a thin triangle that is still part of what is left.
bool CleanPiece(ShadowPolygonHandle polygon);
// kOverlapNone, kOverlapFirstInside (a inside b), kOverlapSecondInside or kOverlapEdgesCross.
SInt16 ClassifyOverlap(ShadowPolygonHandle a, ShadowPolygonHandle b);
// False when both are convex seen from the sun and a line through an edge of one has the whole
// of the other on its outer side (touching it at most): the two share no area, so neither can
// cover any of the other. True otherwise, also when it cannot tell.
bool InteriorsMayMeetXY(ShadowPolygonHandle a, ShadowPolygonHandle b);
// +1 or -1 when the record is convex seen from the sun, turning counter-clockwise or clockwise; 0
// when it is not convex or has no area.
int ConvexTurnXY(ShadowPolygonHandle polygon);
// InteriorsMayMeetXY with the turns of both (ConvexTurnXY) known.
bool InteriorsMayMeetXY(ShadowPolygonHandle a, int turnA, ShadowPolygonHandle b, int turnB);
// Every point of p behind (in front of) q's plane or on it within the plane tolerance per axis;
// true for a record without points.
bool IsBehindPolygonPlane(ShadowPolygonHandle p, ShadowPolygonHandle q);
bool IsInFrontOfPolygonPlane(ShadowPolygonHandle p, ShadowPolygonHandle q);
// The same with the tolerance given.
bool IsBehindPolygonPlaneWithin(ShadowPolygonHandle p, ShadowPolygonHandle q, double tolerance);
bool IsInFrontOfPolygonPlaneWithin(ShadowPolygonHandle p, ShadowPolygonHandle q, double tolerance);
// False when q's cut list holds p's id.
bool NotYetCutBy(ShadowPolygonHandle p, ShadowPolygonHandle q);
// A new prepared record of the points carrying the source's id, colour, owner, face, shade,
// normal and plane (no cut list).
ShadowPolygonHandle NewPieceOf(ShadowPolygonHandle source, const Vector3d* points, SInt16 count);
// The same with the cut list given; null (nothing left behind) when the points or the cut list
// cannot be had, while a record that cannot be made throws.
ShadowPolygonHandle TryNewPiece(ShadowPolygonHandle source, const Vector3d* points, SInt16 count, const SInt32* cuts,
                                SInt16 cutCount);
// Frees a chain of records linked through next.
void DisposeShadowChain(ShadowPolygonHandle first);
// A chain of new records made of the loops (each a piece of the source), in their order; a loop
// of fewer than 3 or too many points makes none, and a piece the filter refuses is freed. A throw
// frees the chain made so far.
template <typename Loops, typename Keep>
ShadowPolygonHandle PiecesOf(ShadowPolygonHandle source, const Loops& loops, Keep keep) {
  ShadowPolygonHandle first = nullptr;
  ShadowPolygonHandle* tail = &first;
  try {
    for (std::size_t k = 0; k < loops.size(); ++k) {
      const auto& loop = loops[k];
      if (loop.size() < 3 || loop.size() > std::size_t(kMaxLoopPoints)) continue;
      ShadowPolygonHandle piece = NewPieceOf(source, loop.data(), SInt16(loop.size()));
      bool kept = false;
      try {
        kept = keep(piece);
      } catch (...) {
        DisposeShadowPolygon(piece);
        throw;
      }
      if (!kept) {
        DisposeShadowPolygon(piece);
        continue;
      }
      *tail = piece;
      tail = reinterpret_cast<ShadowPolygonHandle*>(&(*piece)->next);
    }
  } catch (...) {
    DisposeShadowChain(first);
    throw;
  }
  return first;
}

// ---- Splitting and cutting ----

// The pieces of q on the front side of p's plane, then those on its back side, chained through
// next; each carries q's cut list and p's id. Null when nothing is left, and also when the points
// or the cut list of a piece cannot be had (what was made is freed); a record that cannot be
// made throws. When q lies wholly on one side, q itself, with p's id added to its cut list, is
// the one piece; q is never freed here.
ShadowPolygonHandle SplitByPolygonPlane(ShadowPolygonHandle p, ShadowPolygonHandle q);
// Whether SplitByPolygonPlane (p, q) answers q itself with its points, bounds and plane unchanged:
// q lies strictly on one side of p's plane, fewer than three of its points near it, and preparing
// it again from its points would change nothing. The split then only adds p's id to its cut list.
bool PlaneLeavesWhole(ShadowPolygonHandle p, ShadowPolygonHandle q);
// Adds the id to the record's cut list; false when the list cannot grow.
bool AddCut(ShadowPolygonHandle q, SInt32 id);
// The kernel's clips of the polygon to the side of the plane (n, d) into *front and to the side
// of the opposite plane (m, d m: n and d negated) into *back, in one walk. The opposite plane's
// values are exactly the negatives of the plane's, and where an edge passes strictly from one
// side to the other both clips take the same crossing point, made once; where a value is zero
// each side takes its own, as its clip would. A polygon lying wholly in the plane gives two
// empty parts.
void PartByPlane(const Vector3d* points, std::size_t count, const Vector3d& n, double d, const Vector3d& m, double dm,
                 std::vector<Vector3d>* front, std::vector<Vector3d>* back);
// PartByPlane with the plane's value at every point given (f[i] = PlaneEvaluate (points[i], n, d)),
// into any two point lists with clear, push_back and size; false when every point lies in the plane
// (both parts are then empty).
template <typename Out>
bool PartByValues(const Vector3d* points, std::size_t count, const double* f, const Vector3d& n, double d,
                  const Vector3d& m, double dm, Out* front, Out* back) {
  front->clear(), back->clear();
  if (count == 0) return true;
  std::size_t onPlane = 0;
  const Vector3d* previous = &points[count - 1];
  double sp = f[count - 1];
  for (std::size_t i = 0; i < count; ++i) {
    const Vector3d* current = &points[i];
    const double sc = f[i];
    if (sc == 0.0) ++onPlane;
    const bool frontBefore = sp >= 0.0, frontNow = sc >= 0.0;
    const bool backBefore = -sp >= 0.0, backNow = -sc >= 0.0;
    if ((sp < 0.0 && sc > 0.0) || (sp > 0.0 && sc < 0.0)) {
      const Vector3d x = EdgeCrossing(previous, current, sp, sc, &n, d);
      front->push_back(x);
      back->push_back(x);
    } else {
      if (frontBefore != frontNow) front->push_back(EdgeCrossing(previous, current, sp, sc, &n, d));
      if (backBefore != backNow) back->push_back(EdgeCrossing(previous, current, -sp, -sc, &m, dm));
    }
    if (frontNow) front->push_back(*current);
    if (backNow) back->push_back(*current);
    previous = current;
    sp = sc;
  }
  if (onPlane == count) {
    front->clear(), back->clear();
    return false;
  }
  return true;
}
// The points of the polygon where n . x + d >= 0, crossings added.
std::vector<Vector3d> ClipToPlaneSide(const Vector3d* points, SInt16 count, const Vector3d& n, double d);
// Parts the piece where it runs along the plane more than once: each part becomes a record of its
// own, chained after the piece. Answers the chain, or null when nothing of it is left. Memory
// running out raises, the piece freed with every part made.
ShadowPolygonHandle SeparateAlongPlane(ShadowPolygonHandle piece, const Vector3d& n, double d);
// The triangles of p outside q, q lying inside p as seen from the sun; null when none.
ShadowPolygonHandle CutHole(ShadowPolygonHandle p, ShadowPolygonHandle q);
// The pieces of p outside q when their edges cross; null when p is wholly covered. When q takes
// nothing of p, p itself (its cut list emptied, cleaned again) stands for its one piece; p is
// never freed here.
ShadowPolygonHandle SubtractPolygon(ShadowPolygonHandle p, ShadowPolygonHandle q);
// The same with the turns of both (ConvexTurnXY) known, 0 standing for not known.
ShadowPolygonHandle SubtractPolygon(ShadowPolygonHandle p, int pTurn, ShadowPolygonHandle q, int qTurn);
// The loops of the region inside p and outside q seen from the sun, on p's plane (normal n and
// constant d); empty when nothing is left.
std::vector<std::vector<Vector3d>> PolygonDifference(const std::vector<Vector3d>& p,
                                                     const std::vector<std::vector<Vector3d>>& pTriangles,
                                                     const std::vector<Vector3d>& q,
                                                     const std::vector<std::vector<Vector3d>>& qTriangles);

// ---- Loops and triangulation ----

// A loop block (NewShadowLoop) of the record's points, oriented; throws when it cannot be had.
Handle MakeLoop(ShadowPolygonHandle polygon);
// Reverses the loop when it runs counter-clockwise in x and y (judged at its highest point).
void OrientLoop(Vector3d* points, SInt16 count);
// The frame in which the plane of the normal is the xy plane: identity for |n.z| = 1, otherwise
// rows n x x, x = unit(n x (0, 0, 1)) and n.
void PlaneFrameMatrix(const Vector3d* normal, Matrix4d* m);
// Ear clipping of the outer loop with its chain of holes in the plane of the normal; appends
// triangles (three Vector3d each) and stops with what it has when it finds neither an ear nor a
// clear bridge to a hole.
void TriangulateLoops(Handle chain, const Vector3d* normal, VLArray* triangles);
// Whether the segment from a to b crosses no edge of the loops inside the parameter window.
bool BridgeIsClear(const Vector3d& a, const Vector3d& b, const std::vector<std::vector<Vector3d>>& loops);
// The outer loop running to its point at, then around the hole from its point from and back.
void MergeHole(std::vector<Vector3d>* outer, std::size_t at, const std::vector<Vector3d>& hole, std::size_t from);
