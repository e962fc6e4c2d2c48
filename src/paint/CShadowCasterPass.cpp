// The pass over the caster's list: every record nearer the sun takes away what it covers of the
// records behind it.
//
// What is lit of a record is the record less the parts of the others nearer the sun over it. A
// nearer record is taken away whole: where something else hides part of it, that hides the
// record behind as well, so covers are never cut into pieces. Each record has one turn, in list
// order. Its covers found by earlier turns, and the records after it found nearer, take their
// parts away from its pieces in scratch, largest first; where two planes cross, each takes away
// only its part in front of the other's plane. A record found nearer than one after it goes onto
// that one's covers. A record left dark by covers nearer by the exact sides covers nothing more.
// Only what is left at the end becomes records: at the end of the turn, or, for a record with
// covers after it, once every turn is over.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "CProgressDialog.h"
#include "CShadowCaster.h"
#include "DETException.h"
#include "Memory.h"
#include "PointLoop.h"
#include "ShadowGeometry.h"
#include "VLArray.h"

namespace {

using Entry = CShadowCaster::PassEntry;
using Cover = CShadowCaster::PassCover;
constexpr UInt32 kNone = CShadowCaster::kNoEntry;
// Searches reach this far past a record's bounds: classes within the tolerances reach past them.
constexpr double kSearchMargin = 1e-3;
// A point this near a plane, per axis, lies on it as far as rounding can tell.
constexpr double kExactSide = 1e-9;
// A record left wholly dark hides nothing that its covers do not hide (nearness holds point by
// point), so it is no cover itself and its turn ends early. Nearness within the plane tolerance
// does not chain that way (a face standing on another), so this holds only for records darkened
// by covers nearer by the exact sides. Off, every record is a cover (the same lit regions, slower).
constexpr bool kSkipDarkCovers = true;

ShadowPolygonHandle Next(ShadowPolygonHandle r) { return reinterpret_cast<ShadowPolygonHandle>((*r)->next); }

bool BoundsMeet(const Entry& a, const Entry& b) {
  return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
}

// Whether the boxes, in the sun frame and in the grid's, share more than an edge. Outlines whose
// boxes do not share area share none themselves; when both are convex, a line through an edge of
// one of them then has the other wholly outside (InteriorsMayMeetXY), which the boxes tell at once.
bool BoxInteriorsMeet(const Entry& a, const Entry& b) {
  return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY && a.minU < b.maxU &&
         b.minU < a.maxU && a.minV < b.maxV && b.minV < a.maxV;
}

double BoxOverlap(const Entry& a, const Entry& b) {
  return std::max(0.0, std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX)) *
         std::max(0.0, std::min(a.maxY, b.maxY) - std::max(a.minY, b.minY));
}

void TakeBounds(const CShadowCaster* c, Entry* e, ShadowPolygonHandle r) {
  const ShadowPolygon& s = **r;
  e->minX = s.minX, e->maxX = s.maxX, e->minY = s.minY, e->maxY = s.maxY;
  e->id = s.id;
  e->turn = ConvexTurnXY(r);
  e->polygon = r;
  const Vector3d* p = ShadowPoints(r);
  const double cs = c->gridCos, sn = c->gridSin;
  e->minU = e->minV = std::numeric_limits<double>::infinity();
  e->maxU = e->maxV = -std::numeric_limits<double>::infinity();
  for (SInt16 i = 0; i < s.pointCount; ++i) {
    const double u = cs * p[i].x + sn * p[i].y, v = cs * p[i].y - sn * p[i].x;
    e->minU = std::min(e->minU, u), e->maxU = std::max(e->maxU, u);
    e->minV = std::min(e->minV, v), e->maxV = std::max(e->maxV, v);
  }
}

// The entries, covers and cells of the last pass, kept for the next one with their room: a pass
// touches megabytes of memory, which fresh from the system costs more than the pass's own work.
// Kept only up to a bound.
struct PassStorage {
  std::vector<Entry> entries;
  std::vector<Cover> covers;
  std::vector<std::vector<UInt32>> cells;
};
constexpr std::size_t kKeptPassBytes = std::size_t(64) << 20;

PassStorage& Kept() {
  static PassStorage kept;
  return kept;
}

// However the pass ends, the list is linked again from the entries: what is left of each record
// in its place, records left dark freed.
class PassScope {
 public:
  explicit PassScope(CShadowCaster* caster) : caster_(caster) {
    caster->pass.swap(Kept().entries);
    caster->pass.clear();
    caster->passCovers.swap(Kept().covers);
    caster->passCovers.clear();
    caster->cells.swap(Kept().cells);
  }
  ~PassScope() {
    ShadowPolygonHandle* tail = &caster_->polygons;
    while (*tail) tail = reinterpret_cast<ShadowPolygonHandle*>(&(**tail)->next);
    for (Entry& e : caster_->pass) {
      if (e.replaced) {
        DisposeShadowPolygon(e.polygon);
        *tail = e.pieces;
      } else {
        *tail = e.polygon;
      }
      while (*tail) tail = reinterpret_cast<ShadowPolygonHandle*>(&(**tail)->next);
    }
    caster_->pass.clear();
    caster_->passCovers.clear();
    std::size_t cellBytes = 0;
    for (const std::vector<UInt32>& cell : caster_->cells) cellBytes += cell.capacity() * sizeof(UInt32);
    if (caster_->pass.capacity() * sizeof(Entry) + caster_->passCovers.capacity() * sizeof(Cover) + cellBytes <=
        kKeptPassBytes) {
      caster_->pass.swap(Kept().entries);
      caster_->passCovers.swap(Kept().covers);
      caster_->cells.swap(Kept().cells);
    }
    caster_->pass = {};
    caster_->passCovers = {};
    caster_->cells = {};
  }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  CShadowCaster* caster_;
};

// ---- The grid ----

SInt32 CellOf(double v, double origin, double size, SInt32 count) {
  const double c = std::floor((v - origin) / size);
  if (!(c > 0)) return 0;  // NaN too
  return c >= double(count - 1) ? count - 1 : SInt32(c);
}

// The grid's cell size for count records over width by height: about ten records to a cell, where
// the searches of the bench site cost least.
double CellSizeFor(std::size_t count, double width, double height) {
  const double cellsWanted = std::clamp(double(count) / 10, 1.0, 262144.0);
  return std::max(std::sqrt(width * height / cellsWanted), std::max(width, height) / 1024);
}

// The direction, modulo a right angle, that the edges of the records follow most (weighted by
// their lengths), as the turn of the grid's frame from the sun frame.
void ChooseGridFrame(CShadowCaster* c) {
  // Directions turned by right angles into the first quadrant, binned by dy / (dx + dy), which
  // grows with the angle and needs no arc tangent.
  constexpr int kBins = 90;
  double weight[kBins] = {};
  for (ShadowPolygonHandle r = c->polygons; r; r = Next(r)) {
    const Vector3d* p = ShadowPoints(r);
    const SInt16 n = (*r)->pointCount;
    for (SInt16 i = 0; i < n; ++i) {
      double dx = p[i + 1 < n ? i + 1 : 0].x - p[i].x, dy = p[i + 1 < n ? i + 1 : 0].y - p[i].y;
      if (dx < 0) dx = -dx, dy = -dy;
      if (dy < 0) {
        const double turned = dx;
        dx = -dy, dy = turned;
      }
      const double length = dx + dy;
      if (!(length > 0) || !std::isfinite(length)) continue;
      weight[std::clamp(int(dy / length * kBins), 0, kBins - 1)] += length;
    }
  }
  const double t = (double(std::max_element(weight, weight + kBins) - weight) + 0.5) / kBins;
  const double angle = std::atan2(t, 1 - t);
  c->gridCos = std::cos(angle), c->gridSin = std::sin(angle);
}

// The list as entries, which own the records from here, and the grid over their bounds, each entry
// filed in the cells its bounds meet.
void BuildPass(CShadowCaster* c) {
  c->searches = 0;
  c->widest = 0;
  ChooseGridFrame(c);
  std::size_t count = 0;
  for (ShadowPolygonHandle r = c->polygons; r; r = Next(r)) ++count;
  c->pass.reserve(count);
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (ShadowPolygonHandle r = c->polygons; r; r = Next(r)) {
    Entry e{};
    TakeBounds(c, &e, r);
    e.covers = e.later = kNone;
    if (c->pass.empty()) minX = e.minU, maxX = e.maxU, minY = e.minV, maxY = e.maxV;
    minX = std::min(minX, e.minU), maxX = std::max(maxX, e.maxU);
    minY = std::min(minY, e.minV), maxY = std::max(maxY, e.maxV);
    c->widest = std::max(c->widest, (e.maxX - e.minX) + (e.maxY - e.minY));
    c->pass.push_back(e);
  }
  for (Entry& e : c->pass) (*e.polygon)->next = nullptr;
  c->polygons = nullptr;
  if (c->pass.empty()) return;
  const double width = std::max(maxX - minX, 1e-9), height = std::max(maxY - minY, 1e-9);
  c->cellSize = CellSizeFor(c->pass.size(), width, height);
  c->cellsX = SInt32(std::clamp(std::ceil(width / c->cellSize), 1.0, 1024.0));
  c->cellsY = SInt32(std::clamp(std::ceil(height / c->cellSize), 1.0, 1024.0));
  c->gridX = minX, c->gridY = minY;
  // The cells of an earlier pass keep their room.
  const std::size_t cellCount = std::size_t(c->cellsX) * std::size_t(c->cellsY);
  if (c->cells.size() < cellCount) c->cells.resize(cellCount);
  for (std::size_t i = 0; i < cellCount; ++i) c->cells[i].clear();
  for (UInt32 i = 0; i < c->pass.size(); ++i) {
    const Entry& e = c->pass[i];
    const SInt32 x0 = CellOf(e.minU, c->gridX, c->cellSize, c->cellsX);
    const SInt32 x1 = CellOf(e.maxU, c->gridX, c->cellSize, c->cellsX);
    const SInt32 y0 = CellOf(e.minV, c->gridY, c->cellSize, c->cellsY);
    const SInt32 y1 = CellOf(e.maxV, c->gridY, c->cellSize, c->cellsY);
    for (SInt32 y = y0; y <= y1; ++y)
      for (SInt32 x = x0; x <= x1; ++x) c->cells[std::size_t(y) * std::size_t(c->cellsX) + std::size_t(x)].push_back(i);
  }
}

// The entries after entry a whose bounds meet a's (widened by the margin), in list order.
void EntriesAfter(CShadowCaster* c, UInt32 a, std::vector<UInt32>* out) {
  out->clear();
  Entry box = c->pass[a];
  box.minX -= kSearchMargin, box.maxX += kSearchMargin, box.minY -= kSearchMargin, box.maxY += kSearchMargin;
  // Records whose points lie apart in the grid's frame by more than this have no edges that cross
  // or touch within the tolerances of the classes (the parameter margins grow with the lengths of
  // the edges), nor share any area.
  const double apart = kSearchMargin + 1e-4 * c->widest;
  box.minU -= apart, box.maxU += apart, box.minV -= apart, box.maxV += apart;
  const UInt32 search = ++c->searches;
  const SInt32 x0 = CellOf(box.minU, c->gridX, c->cellSize, c->cellsX);
  const SInt32 x1 = CellOf(box.maxU, c->gridX, c->cellSize, c->cellsX);
  const SInt32 y0 = CellOf(box.minV, c->gridY, c->cellSize, c->cellsY);
  const SInt32 y1 = CellOf(box.maxV, c->gridY, c->cellSize, c->cellsY);
  for (SInt32 y = y0; y <= y1; ++y)
    for (SInt32 x = x0; x <= x1; ++x) {
      const std::vector<UInt32>& cell = c->cells[std::size_t(y) * std::size_t(c->cellsX) + std::size_t(x)];
      for (auto it = std::upper_bound(cell.begin(), cell.end(), a); it != cell.end(); ++it) {
        Entry& e = c->pass[*it];
        if (e.seen == search) continue;
        e.seen = search;
        if (BoundsMeet(e, box) && !(e.minU > box.maxU || box.minU > e.maxU || e.minV > box.maxV || box.minV > e.maxV))
          out->push_back(*it);
      }
    }
  std::sort(out->begin(), out->end());
}

// ---- Tiles ----

// Seen from the sun, a record much larger than the grid's cells (a ground, a long roof) is cut into
// tiles a few cells wide before the walk. Every nearer record then takes its share from the tiles
// it covers, each within a small neighbourhood, instead of cutting the whole record into slivers
// that reach across the scene and are searched and cut again and again. The tiles keep the
// record's id, so they never cut each other, and together they are the record.
constexpr double kTileCells = 4;
// A cut passes no corner closer than this, so that no tile is a sliver that cleaning would refuse.
constexpr double kTileClearance = 1e-3;

using Loop = std::vector<Vector3d>;

// The parts of the loop between the lines x = origin + k size (y when alongX is false) that cross
// it clear of its corners, appended to out.
void CutAlong(const Loop& loop, bool alongX, double origin, double size, std::vector<Loop>* out) {
  auto along = [alongX](const Vector3d& p) { return alongX ? p.x : p.y; };
  double low = along(loop[0]), high = low;
  for (const Vector3d& p : loop) low = std::min(low, along(p)), high = std::max(high, along(p));
  Loop rest = loop, part;
  for (double k = std::floor((low - origin) / size) + 1;; ++k) {
    const double line = origin + k * size;
    if (!(line < high)) break;
    if (std::any_of(rest.begin(), rest.end(),
                    [&](const Vector3d& p) { return std::fabs(along(p) - line) < kTileClearance; }))
      continue;
    // The side below the line, then the side above it goes on.
    const Vector3d below = alongX ? Vector3d{-1, 0, 0} : Vector3d{0, -1, 0};
    const Vector3d above = alongX ? Vector3d{1, 0, 0} : Vector3d{0, 1, 0};
    ClipPolygonToPlane(&below, line, rest.data(), SInt16(rest.size()), &part);
    if (part.size() >= 3) out->push_back(part);
    ClipPolygonToPlane(&above, -line, rest.data(), SInt16(rest.size()), &part);
    rest.swap(part);
    if (rest.size() < 3) return;
  }
  out->push_back(rest);
}

// Replaces every record more than two tiles wide or high by its tiles, in its place in the list.
void TileLargeRecords(CShadowCaster* c) {
  std::size_t count = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (ShadowPolygonHandle r = c->polygons; r; r = Next(r), ++count) {
    const ShadowPolygon& s = **r;
    if (count == 0) minX = s.minX, maxX = s.maxX, minY = s.minY, maxY = s.maxY;
    minX = std::min(minX, s.minX), maxX = std::max(maxX, s.maxX);
    minY = std::min(minY, s.minY), maxY = std::max(maxY, s.maxY);
  }
  if (count == 0) return;
  const double size =
      kTileCells * CellSizeFor(count, std::max(maxX - minX, 1e-9), std::max(maxY - minY, 1e-9));
  std::vector<Loop> strips, tiles;
  ShadowPolygonHandle* link = &c->polygons;
  while (*link) {
    const ShadowPolygonHandle r = *link;
    const ShadowPolygon& s = **r;
    if (s.maxX - s.minX <= 2 * size && s.maxY - s.minY <= 2 * size) {
      link = reinterpret_cast<ShadowPolygonHandle*>(&(*r)->next);
      continue;
    }
    strips.clear(), tiles.clear();
    CutAlong(Loop(ShadowPoints(r), ShadowPoints(r) + s.pointCount), true, minX, size, &strips);
    for (const Loop& strip : strips) CutAlong(strip, false, minY, size, &tiles);
    if (tiles.size() < 2) {
      link = reinterpret_cast<ShadowPolygonHandle*>(&(*r)->next);
      continue;
    }
    // The tiles are made before the list changes: a failure leaves the record as it was.
    ShadowPolygonHandle first = PiecesOf(r, tiles, [](ShadowPolygonHandle piece) { return CleanPolygon(piece); });
    ShadowPolygonHandle* tail = &first;
    while (*tail) tail = reinterpret_cast<ShadowPolygonHandle*>(&(**tail)->next);
    if (!first) {
      link = reinterpret_cast<ShadowPolygonHandle*>(&(*r)->next);
      continue;
    }
    *tail = Next(r);
    *link = first;
    DisposeShadowPolygon(r);
    link = tail;
  }
}


// ---- The turns ----

enum class Nearer { kNeither, kFirst, kSecond, kCrossing };

// How far the points of p lie on either side of q's plane, per axis as the plane tests measure it
// (IsBehindPolygonPlane holds when `ahead` is within the tolerance, IsInFrontOfPolygonPlane when
// `behind` is), and whether p reaches through it: one walk for all the tests of a pair.
struct PlaneSides {
  double ahead = 0, behind = 0;
  bool front = false, back = false;
};

PlaneSides SidesOf(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  const Vector3d n = (*q)->normal;
  const double d = (*q)->planeD;
  const double len2 = n.x * n.x + n.y * n.y + n.z * n.z;
  const Vector3d* points = ShadowPoints(p);
  PlaneSides sides;
  for (SInt16 i = 0; i < (*p)->pointCount; ++i) {
    const double f = n.x * points[i].x + n.y * points[i].y + n.z * points[i].z + d;
    if (f == 0.0) continue;
    const double t = len2 > 0.0 ? f / len2 : 0.0;
    const double off = std::max({std::fabs(t * n.x), std::fabs(t * n.y), std::fabs(t * n.z)});
    if (f > 0.0) {
      sides.front = true;
      sides.ahead = std::max(sides.ahead, off);
    } else {
      sides.back = true;
      sides.behind = std::max(sides.behind, off);
    }
  }
  return sides;
}

// Which of record a and record b after it in the list is nearer the sun where they overlap seen
// from it, by the plane tests: b lying behind a's plane or a in front of b's makes a the nearer,
// the other way round b, within the plane tolerance; where both hold, the exact sides decide, and
// records in one plane leave the earlier one the nearer. When b reaches through a's plane and
// neither is wholly nearer, they cross: each is nearer on its own side of the line where the planes
// meet; but a lying wholly at or above b's top is the nearer. *exactly tells whether the exact sides give the
// same answer (crossings are exact).
Nearer Compare(const Entry& ea, const Entry& eb, bool* exactly) {
  *exactly = false;
  if (ea.id == eb.id || !BoundsMeet(ea, eb)) return Nearer::kNeither;
  const ShadowPolygonHandle A = ea.polygon, B = eb.polygon;
  // The triangles of one face with openings lie side by side in its plane: pieces of one face.
  if ((*A)->owner == (*B)->owner && (*A)->faceIndex == (*B)->faceIndex) return Nearer::kNeither;
  // Convex outlines whose boxes share no area share none themselves. Of the others, a few only
  // touch (a line through an edge of one leaves the other wholly outside): the plane tests order
  // them all the same, and the receiver's subtraction finds that such a cover takes nothing. That
  // costs less than looking for the line in every pair: many covers are never taken, their
  // receiver being dark before.
  if (ea.turn != 0 && eb.turn != 0) {
    if (!BoxInteriorsMeet(ea, eb)) return Nearer::kNeither;
  } else if (ClassifyOverlap(A, B) == kOverlapNone) {
    return Nearer::kNeither;
  }
  const bool aAbove = (*A)->maxZ >= (*B)->maxZ && (*A)->minZ >= (*B)->maxZ;
  const PlaneSides aOnB = SidesOf(A, B), bOnA = SidesOf(B, A);
  const double tolerance = kShadowPlaneTolerance;
  // a behind b's plane or b in front of a's.
  const bool bNearer = aOnB.ahead <= tolerance || bOnA.behind <= tolerance;
  if (!aAbove && !bNearer && bOnA.front && bOnA.back) {
    *exactly = true;
    return Nearer::kCrossing;
  }
  // b behind a's plane or a in front of b's.
  bool aNearer = bOnA.ahead <= tolerance || aOnB.behind <= tolerance;
  if (!aNearer && !bNearer) {
    // Each reaches through the other's plane, yet a lies wholly at or above b's top: a is nearer
    // wherever they overlap.
    if (!aAbove) return Nearer::kNeither;
    *exactly = true;
    return Nearer::kFirst;
  }
  // Within the plane tolerance either may be the nearer (a face standing on another, the lower one
  // reaching under the upper one's foot by less than the tolerance): where the exact sides name
  // one, it is the nearer.
  const bool aExactly = aNearer && (bOnA.ahead <= kExactSide || aOnB.behind <= kExactSide);
  const bool bExactly = bNearer && (aOnB.ahead <= kExactSide || bOnA.behind <= kExactSide);
  if (aNearer && bNearer && bExactly && !aExactly) aNearer = false;
  *exactly = aNearer ? aExactly : bExactly;
  return aNearer ? Nearer::kFirst : Nearer::kSecond;
}

// The turn's scratch, kept from turn to turn.
struct TurnScratch {
  ShadowPieces pieces;              // what is left of the record
  std::vector<Vector3d> part, clip;
  std::vector<Cover> covers;        // the covers of the record taken now
  std::vector<std::pair<double, std::size_t>> order;
  std::vector<UInt32> found;
  // What the covers before them left of the records that end after the turns.
  struct Waiting {
    UInt32 entry;
    std::size_t from, count;  // in `waitingPieces`
    bool taken, exactly;
  };
  std::vector<Waiting> waiting;
  ShadowPieces waitingPieces;
};

TurnScratch& Scratch() {
  static TurnScratch scratch;
  return scratch;
}

// Hands take each convex part of the cover: its outline when it is convex, else its triangles;
// clipped, only their parts in front of the receiver's plane.
template <typename Take>
void CoverParts(const Entry& cover, bool clipped, ShadowPolygonHandle receiver, TurnScratch* s, Take take) {
  auto give = [&](const Vector3d* p, std::size_t n) {
    if (clipped) {
      const Vector3d normal = (*receiver)->normal;
      const double d = (*receiver)->planeD;
      bool whole = true, none = true;
      for (std::size_t i = 0; i < n; ++i) {
        const double f = PlaneEvaluate(&p[i], &normal, d);
        whole = whole && f >= 0.0;
        none = none && f <= 0.0;
      }
      if (!whole) {
        if (none) return;
        ClipPolygonToPlane(&normal, d, p, SInt16(n), &s->clip);
        if (s->clip.size() >= 3) take(s->clip);
        return;
      }
    }
    s->part.assign(p, p + n);
    take(s->part);
  };
  if (cover.turn != 0) {
    give(ShadowPoints(cover.polygon), std::size_t((*cover.polygon)->pointCount));
    return;
  }
  VLArray* triangles = ShadowTriangles(cover.polygon);
  for (long k = 1; triangles && k <= triangles->GetNumItems(); ++k) {
    Vector3d t[3];
    triangles->GetItem(t, k);
    give(t, 3);
  }
}

bool BoxHolds(const Entry& outer, const Entry& inner) {
  return outer.minX <= inner.minX && outer.maxX >= inner.maxX && outer.minY <= inner.minY && outer.maxY >= inner.maxY;
}

// Takes the turn's covers away from the pieces of record r: a convex cover holding the whole record
// first, then the others by how much their bounds overlap the record's, largest first, so that
// small covers do not shred what a large one takes whole. *taken tells whether anything was taken,
// *exactly is cleared unless every cover taken is nearer by the exact sides.
void TakeCovers(CShadowCaster* c, UInt32 r, TurnScratch* s, bool* taken, bool* exactly) {
  const Entry& e = c->pass[r];
  const ShadowPolygonHandle R = e.polygon;
  s->order.clear();
  for (std::size_t k = 0; k < s->covers.size(); ++k)
    s->order.emplace_back(-BoxOverlap(e, c->pass[s->covers[k].entry]), k);
  std::sort(s->order.begin(), s->order.end());
  if (!*taken) {
    for (const auto& o : s->order) {
      const Cover& cover = s->covers[o.second];
      const Entry& ce = c->pass[cover.entry];
      if (ce.turn == 0 || !BoxHolds(ce, e)) continue;
      bool holds = false;
      CoverParts(ce, cover.clipped, R, s, [&](const std::vector<Vector3d>& part) {
        holds = ConvexCoversXY(part, ShadowPoints(R), std::size_t((*R)->pointCount));
      });
      if (holds) {
        s->pieces.clear();
        *taken = true;
        *exactly = *exactly && cover.exactly;
        return;
      }
    }
  }
  for (const auto& o : s->order) {
    if (s->pieces.size() == 0) return;
    const Cover& cover = s->covers[o.second];
    CoverParts(c->pass[cover.entry], cover.clipped, R, s, [&](const std::vector<Vector3d>& part) {
      if (s->pieces.size() > 0 && SubtractConvexFromPieces(&s->pieces, part)) *taken = true;
    });
    *exactly = *exactly && cover.exactly;
  }
}

double AreaXY(ShadowPolygonHandle polygon) {
  const Vector3d* p = ShadowPoints(polygon);
  const SInt16 n = (*polygon)->pointCount;
  double twice = 0;
  for (SInt16 i = 0; i < n; ++i) twice += p[i].x * p[i + 1 < n ? i + 1 : 0].y - p[i].y * p[i + 1 < n ? i + 1 : 0].x;
  return std::fabs(twice) / 2;
}

// The pieces left of record r as records of its own, pieces that cleaning refuses or that leave its
// bounds (rounding at a sliver) left out.
ShadowPolygonHandle PiecesLeft(ShadowPolygonHandle R, const ShadowPieces& pieces) {
  const ShadowPolygon bounds = **R;
  const double m = kShadowPointTolerance;
  auto within = [&](ShadowPolygonHandle piece) {
    const ShadowPolygon& p = **piece;
    return !(p.minX < bounds.minX - m || p.maxX > bounds.maxX + m || p.minY < bounds.minY - m ||
             p.maxY > bounds.maxY + m || p.minZ < bounds.minZ - m || p.maxZ > bounds.maxZ + m);
  };
  // A piece is convex. Cleaning drops points within its tolerance of each other, and with them a
  // strip thinner than that between two nearly parallel lines (a cover's edge and the line of an
  // earlier cover's edge run on past its corner): such a piece, lit and of some length, is kept as
  // it is.
  return PiecesOf(R, pieces, [&](ShadowPolygonHandle piece) {
    return within(piece) && (CleanPiece(piece) || AreaXY(piece) > kShadowPointTolerance * kShadowPointTolerance);
  });
}

// The record's pieces before any cover (its outline when it is convex, else its triangles), and no
// covers yet.
void StartPieces(const Entry& e, TurnScratch* s) {
  s->covers.clear();
  s->pieces.clear();
  if (e.turn != 0) {
    s->pieces.push_back(ShadowPoints(e.polygon), std::size_t((*e.polygon)->pointCount));
  } else if (VLArray* triangles = ShadowTriangles(e.polygon)) {
    for (long k = 1; k <= triangles->GetNumItems(); ++k) {
      Vector3d t[3];
      triangles->GetItem(t, k);
      s->pieces.push_back(t, 3);
    }
  }
}

// The covers of the chain from `first` on, those known to be no covers left out.
void CollectCovers(const CShadowCaster* c, UInt32 first, TurnScratch* s) {
  if (first == kNone) return;
  for (UInt32 k = first; k != kNone; k = c->passCovers[k].next) {
    const Entry& ce = c->pass[c->passCovers[k].entry];
    if (kSkipDarkCovers && ce.dark && ce.darkExactly) continue;
    s->covers.push_back(c->passCovers[k]);
  }
}

// What is left of record r in its place, when anything was taken.
void Finish(CShadowCaster* c, UInt32 r, const TurnScratch& s, bool taken, bool dark, bool exactly) {
  if (!taken) return;
  Entry& e = c->pass[r];
  e.pieces = dark ? nullptr : PiecesLeft(e.polygon, s.pieces);
  e.replaced = true;
  e.dark = !e.pieces;
  e.darkExactly = dark && exactly;
}

}  // namespace

void CShadowCaster::RenumberPolygons() {
  byHeight.clear();
  ShadowPolygonHandle before = nullptr;
  ShadowPolygonHandle r = polygons;
  nextId = 0;
  while (r) {
    ShadowPolygonHandle next = Next(r);
    ShadowPolygon& s = **r;
    s.id = nextId++;
    s.cutCount = 0;
    PortFreeHandle(std::exchange(s.cutBy, nullptr));
    const Vector3d& p = ShadowPoints(r)[0];
    s.planeD = -(s.normal.x * p.x + s.normal.y * p.y + s.normal.z * p.z);
    if (CleanPolygon(r)) {
      before = r;
    } else {
      if (before)
        (*before)->next = reinterpret_cast<Handle>(next);
      else
        polygons = next;
      DisposeShadowPolygon(r);
    }
    r = next;
  }
}


Boolean CShadowCaster::CompareAll() {
  RenumberPolygons();
  TileLargeRecords(this);
  PassScope scope(this);
  try {
    BuildPass(this);
    TurnScratch& s = Scratch();
    s.waiting.clear();
    s.waitingPieces.clear();
    long reached = 0;
    // Whether the user asked to stop, at the fraction given: every record is then freed.
    auto stopped = [this](double fraction) {
      if (!gProgressDialog || gProgressDialog->Update(fraction)) return false;
      for (Entry& x : pass) {
        DisposeShadowPolygon(x.polygon);
        DisposeShadowChain(x.pieces);
      }
      pass.clear();
      return true;
    };
    for (UInt32 r = 0; r < pass.size(); ++r) {
      StartPieces(pass[r], &s);
      // The covers found by earlier turns.
      CollectCovers(this, pass[r].covers, &s);
      bool taken = false, exactly = true;
      TakeCovers(this, r, &s, &taken, &exactly);
      bool dark = taken && s.pieces.size() == 0;
      long looked = 0;
      if (!(kSkipDarkCovers && dark && exactly)) {
        // The records after it that it may cover or that may cover it.
        EntriesAfter(this, r, &s.found);
        for (UInt32 b : s.found) {
          ++looked;
          bool exact = false;
          const Nearer nearer = Compare(pass[r], pass[b], &exact);
          if (nearer == Nearer::kFirst || nearer == Nearer::kCrossing) {
            passCovers.push_back({r, pass[b].covers, nearer == Nearer::kCrossing, exact});
            pass[b].covers = UInt32(passCovers.size() - 1);
          }
          if (!dark && (nearer == Nearer::kSecond || nearer == Nearer::kCrossing)) {
            passCovers.push_back({b, pass[r].later, nearer == Nearer::kCrossing, exact});
            pass[r].later = UInt32(passCovers.size() - 1);
          }
        }
      }
      // A record with covers after it ends once their turns are over, when those left dark are
      // known.
      if (pass[r].later == kNone) {
        Finish(this, r, s, taken, dark, exactly);
      } else {
        s.waiting.push_back({r, s.waitingPieces.size(), s.pieces.size(), taken, exactly});
        for (std::size_t k = 0; k < s.pieces.size(); ++k)
          s.waitingPieces.push_back(s.pieces[k].points, s.pieces[k].count);
      }
      ++reached;
      if (stopped(0.1 + 0.9 * double(reached) / double(reached + looked))) return false;
    }
    // The records still waiting: the dialog stays at its end and may still be stopped.
    for (const TurnScratch::Waiting& w : s.waiting) {
      if (stopped(1.0)) return false;
      s.covers.clear();
      s.pieces.clear();
      for (std::size_t k = w.from; k < w.from + w.count; ++k)
        s.pieces.push_back(s.waitingPieces[k].points, s.waitingPieces[k].count);
      CollectCovers(this, pass[w.entry].later, &s);
      bool taken = w.taken, exactly = w.exactly;
      TakeCovers(this, w.entry, &s, &taken, &exactly);
      Finish(this, w.entry, s, taken, taken && s.pieces.size() == 0, exactly);
    }
    // Kept for the next pass only up to the bound of the pass's storage.
    if (s.waitingPieces.points.capacity() * sizeof(Vector3d) > kKeptPassBytes) s.waitingPieces = {};
  } catch (const std::bad_alloc&) {
    ThrowError(kDEErrorNotEnoughMemory, Str255("CompareAll"));
  }
  return true;
}
