// The pass over the caster's list: every polygon nearer the sun takes away what it covers of the
// polygons after it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <utility>

#include "CProgressDialog.h"
#include "CShadowCaster.h"
#include "Memory.h"
#include "PointLoop.h"
#include "ShadowGeometry.h"

namespace {

using Entry = CShadowCaster::PassEntry;
constexpr UInt32 kNone = CShadowCaster::kNoEntry;
// Order numbers start this far apart, so that pieces fit between them without renumbering.
constexpr std::uint64_t kOrderStep = std::uint64_t(1) << 32;
// Searches reach this far past a record's bounds: its pieces may pass them by rounding.
constexpr double kSearchMargin = 1e-3;
// A point this near a plane, per axis, lies on it as far as rounding can tell.
constexpr double kExactSide = 1e-9;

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

// The entries and the grid's cells of the last pass, kept for the next one with their room: a pass
// touches megabytes of memory, which fresh from the system costs more than the pass's own work.
// Kept only up to a bound.
struct PassStorage {
  std::vector<Entry> entries;
  std::vector<std::vector<UInt32>> cells;
};
constexpr std::size_t kKeptPassBytes = std::size_t(64) << 20;

PassStorage& Kept() {
  static PassStorage kept;
  return kept;
}

// The pass's entries linked back into the caster's list however the pass ends.
class PassScope {
 public:
  explicit PassScope(CShadowCaster* caster) : caster_(caster) {
    BeginShadowSpares(&caster->spares);
    caster->pass.swap(Kept().entries);
    caster->pass.clear();
    caster->cells.swap(Kept().cells);
  }
  // From here the entries hold the list; before, the records are still linked as they came.
  void Built() { built_ = true; }
  ~PassScope() {
    EndShadowSpares();
    if (built_) {
      ShadowPolygonHandle* tail = &caster_->polygons;
      for (UInt32 i = caster_->passHead; i != kNone; i = caster_->pass[i].next) {
        ShadowPolygonHandle r = caster_->pass[i].polygon;
        if (!r) continue;  // a record freed by a failing split still in the list
        *tail = r;
        tail = reinterpret_cast<ShadowPolygonHandle*>(&(*r)->next);
      }
      *tail = nullptr;
    }
    caster_->pass.clear();
    caster_->passHead = kNone;
    std::size_t cellBytes = 0;
    for (const std::vector<UInt32>& cell : caster_->cells) cellBytes += cell.capacity() * sizeof(UInt32);
    if (caster_->pass.capacity() * sizeof(Entry) + cellBytes <= kKeptPassBytes) {
      caster_->pass.swap(Kept().entries);
      caster_->cells.swap(Kept().cells);
    }
    caster_->pass = {};
    caster_->cells = {};
  }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  CShadowCaster* caster_;
  bool built_ = false;
};


}  // namespace

// ---- The entries, their order and the grid ----

namespace {

SInt32 CellOf(double v, double origin, double size, SInt32 count) {
  const double c = std::floor((v - origin) / size);
  if (!(c > 0)) return 0;  // NaN too
  return c >= double(count - 1) ? count - 1 : SInt32(c);
}

// Files the entry in the cells its bounds meet that it is not filed in yet.
void File(CShadowCaster* c, UInt32 index) {
  Entry& e = c->pass[index];
  const SInt32 x0 = CellOf(e.minU, c->gridX, c->cellSize, c->cellsX);
  const SInt32 x1 = CellOf(e.maxU, c->gridX, c->cellSize, c->cellsX);
  const SInt32 y0 = CellOf(e.minV, c->gridY, c->cellSize, c->cellsY);
  const SInt32 y1 = CellOf(e.maxV, c->gridY, c->cellSize, c->cellsY);
  const bool filed = e.cellX0 <= e.cellX1;
  if (filed && x0 >= e.cellX0 && x1 <= e.cellX1 && y0 >= e.cellY0 && y1 <= e.cellY1) return;
  for (SInt32 y = y0; y <= y1; ++y)
    for (SInt32 x = x0; x <= x1; ++x) {
      if (filed && x >= e.cellX0 && x <= e.cellX1 && y >= e.cellY0 && y <= e.cellY1) continue;
      c->cells[std::size_t(y) * std::size_t(c->cellsX) + std::size_t(x)].push_back(index);
    }
  Entry& f = c->pass[index];
  if (filed) {
    f.cellX0 = std::min(f.cellX0, x0), f.cellX1 = std::max(f.cellX1, x1);
    f.cellY0 = std::min(f.cellY0, y0), f.cellY1 = std::max(f.cellY1, y1);
  } else {
    f.cellX0 = x0, f.cellX1 = x1, f.cellY0 = y0, f.cellY1 = y1;
  }
}

// Spreads the order numbers along the list again.
void Renumber(CShadowCaster* c) {
  std::uint64_t order = 0;
  for (UInt32 i = c->passHead; i != kNone; i = c->pass[i].next) c->pass[i].order = order += kOrderStep;
}

// Links the entries from `first` on (new, consecutive) into the list after entry `after`.
void LinkAfter(CShadowCaster* c, UInt32 after, UInt32 first) {
  const UInt32 count = UInt32(c->pass.size()) - first;
  if (count == 0) return;
  const UInt32 following = c->pass[after].next;
  for (UInt32 k = 0; k < count; ++k) {
    Entry& e = c->pass[first + k];
    e.previous = k == 0 ? after : first + k - 1;
    e.next = k + 1 == count ? following : first + k + 1;
  }
  c->pass[after].next = first;
  if (following != kNone) c->pass[following].previous = first + count - 1;
  const std::uint64_t low = c->pass[after].order;
  const std::uint64_t high = following != kNone ? c->pass[following].order : std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t step = (high - low) / (std::uint64_t(count) + 1);
  if (step == 0) {
    Renumber(c);
    return;
  }
  for (UInt32 k = 0; k < count; ++k) c->pass[first + k].order = low + step * (k + 1);
}

void Unlink(CShadowCaster* c, UInt32 index) {
  Entry& e = c->pass[index];
  if (e.previous != kNone)
    c->pass[e.previous].next = e.next;
  else
    c->passHead = e.next;
  if (e.next != kNone) c->pass[e.next].previous = e.previous;
  // The entry keeps its own successor, so that the walk can go on from it.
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

// The list as entries, and the grid over their bounds.
void BuildPass(CShadowCaster* c) {
  c->pass.clear();
  c->passHead = kNone;
  c->searches = 0;
  c->widest = 0;
  ChooseGridFrame(c);
  // Room for the pieces to come as well: a vector that grows by copying touches fresh memory
  // again and again, and that costs more than the copies. Room never used is never touched.
  std::size_t count = 0;
  for (ShadowPolygonHandle r = c->polygons; r; r = Next(r)) ++count;
  try {
    c->pass.reserve(4 * count + 64);
  } catch (const std::bad_alloc&) {
    // Without the room the entries grow as they come.
  }
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (ShadowPolygonHandle r = c->polygons; r; r = Next(r)) {
    Entry e{};
    TakeBounds(c, &e, r);
    e.order = (std::uint64_t(c->pass.size()) + 1) * kOrderStep;
    e.previous = c->pass.empty() ? kNone : UInt32(c->pass.size() - 1);
    e.next = Next(r) ? UInt32(c->pass.size() + 1) : kNone;
    e.cellX0 = 1, e.cellX1 = 0;  // not filed
    if (c->pass.empty()) minX = e.minU, maxX = e.maxU, minY = e.minV, maxY = e.maxV;
    minX = std::min(minX, e.minU), maxX = std::max(maxX, e.maxU);
    minY = std::min(minY, e.minV), maxY = std::max(maxY, e.maxV);
    c->widest = std::max(c->widest, (e.maxX - e.minX) + (e.maxY - e.minY));
    c->pass.push_back(e);
  }
  if (c->pass.empty()) return;
  c->passHead = 0;
  const double width = std::max(maxX - minX, 1e-9), height = std::max(maxY - minY, 1e-9);
  c->cellSize = CellSizeFor(c->pass.size(), width, height);
  c->cellsX = SInt32(std::clamp(std::ceil(width / c->cellSize), 1.0, 1024.0));
  c->cellsY = SInt32(std::clamp(std::ceil(height / c->cellSize), 1.0, 1024.0));
  c->gridX = minX, c->gridY = minY;
  // The cells of an earlier pass keep their room.
  const std::size_t cellCount = std::size_t(c->cellsX) * std::size_t(c->cellsY);
  if (c->cells.size() < cellCount) c->cells.resize(cellCount);
  for (std::size_t i = 0; i < cellCount; ++i) c->cells[i].clear();
  for (UInt32 i = 0; i < c->pass.size(); ++i) File(c, i);
}

// The entries after entry a in the list whose bounds meet a's (widened by the margin), in list
// order.
void EntriesAfter(CShadowCaster* c, UInt32 a, std::uint64_t after, std::vector<UInt32>* out) {
  out->clear();
  // Sorted by their order numbers, kept beside the indices.
  std::vector<std::pair<std::uint64_t, UInt32>>& found = c->found;
  found.clear();
  Entry box = c->pass[a];
  box.minX -= kSearchMargin, box.maxX += kSearchMargin, box.minY -= kSearchMargin, box.maxY += kSearchMargin;
  // Records whose points lie apart in the grid's frame by more than this have no edges that cross
  // or touch within the tolerances of the classes (the parameter margins grow with the lengths of
  // the edges), nor share any area: the pass would pass them by.
  const double apart = kSearchMargin + 1e-4 * c->widest;
  box.minU -= apart, box.maxU += apart, box.minV -= apart, box.maxV += apart;
  const UInt32 search = ++c->searches;
  const SInt32 x0 = CellOf(box.minU, c->gridX, c->cellSize, c->cellsX);
  const SInt32 x1 = CellOf(box.maxU, c->gridX, c->cellSize, c->cellsX);
  const SInt32 y0 = CellOf(box.minV, c->gridY, c->cellSize, c->cellsY);
  const SInt32 y1 = CellOf(box.maxV, c->gridY, c->cellSize, c->cellsY);
  // The walk only goes on down the list, and a record gone stays gone: entries gone or not after
  // a are never asked for again, and leave the cells searched.
  const std::uint64_t from = c->pass[a].order;
  for (SInt32 y = y0; y <= y1; ++y)
    for (SInt32 x = x0; x <= x1; ++x) {
      std::vector<UInt32>& cell = c->cells[std::size_t(y) * std::size_t(c->cellsX) + std::size_t(x)];
      std::size_t kept = 0;
      for (UInt32 i : cell) {
        Entry& e = c->pass[i];
        if (!e.polygon || e.order <= from) continue;
        cell[kept++] = i;
        if (e.seen == search) continue;
        e.seen = search;
        if (e.order > after && BoundsMeet(e, box) &&
            !(e.minU > box.maxU || box.minU > e.maxU || e.minV > box.maxV || box.minV > e.maxV))
          found.emplace_back(e.order, i);
      }
      cell.resize(kept);
    }
  std::sort(found.begin(), found.end());
  for (const auto& f : found) out->push_back(f.second);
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
    // A face's triangle stays whole: round a finely drawn opening most are long slivers, whose
    // tiles cleaning would refuse, losing their share of the face.
    if (s.faceTriangle || (s.maxX - s.minX <= 2 * size && s.maxY - s.minY <= 2 * size)) {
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

}  // namespace

void CShadowCaster::RenumberPolygons() {
  byHeight.clear();
  ShadowPolygonHandle before = nullptr;
  ShadowPolygonHandle r = polygons;
  nextId = 0;
  // The triangles of one face (a face with openings comes as triangles) share the face's id: they
  // lie in one plane side by side, and cutting each other could only take away what they share
  // of their edges.
  std::map<std::pair<const VLUser3DObject*, SInt16>, SInt32> faceIds;
  while (r) {
    ShadowPolygonHandle next = Next(r);
    ShadowPolygon& s = **r;
    s.id = nextId++;
    if (s.faceTriangle && s.owner) s.id = faceIds.try_emplace({s.owner, s.faceIndex}, s.id).first->second;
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

std::size_t CShadowCaster::ReplaceFirst(std::size_t at, ShadowPolygonHandle pieces) {
  const UInt32 index = UInt32(at);
  const ShadowPolygonHandle old = pass[index].polygon;
  std::vector<ShadowPolygonHandle>& chain = replaced;
  chain.clear();
  try {
    for (ShadowPolygonHandle p = pieces; p; p = Next(p)) chain.push_back(p);
    if (pass.capacity() < pass.size() + chain.size()) pass.reserve(2 * (pass.size() + chain.size()));
  } catch (...) {
    for (ShadowPolygonHandle p : chain)
      if (p != old) DisposeShadowPolygon(p);
    throw;
  }
  bool kept = false;
  for (ShadowPolygonHandle p : chain) {
    (*p)->next = nullptr;
    kept = kept || p == old;
  }
  if (!kept) DisposeShadowPolygon(old);
  if (chain.empty()) {
    pass[index].polygon = nullptr;
    Unlink(this, index);
    return 0;
  }
  TakeBounds(this, &pass[index], chain[0]);
  const UInt32 first = UInt32(pass.size());
  for (std::size_t k = 1; k < chain.size(); ++k) {
    Entry e{};
    TakeBounds(this, &e, chain[k]);
    e.cellX0 = 1, e.cellX1 = 0;
    pass.push_back(e);
  }
  LinkAfter(this, index, first);
  // Every piece is in the list now: should filing fail, the pass's end frees it with the rest.
  File(this, index);
  for (UInt32 i = first; i < pass.size(); ++i) File(this, i);
  return chain.size();
}

std::size_t CShadowCaster::SplitSecond(std::size_t a, std::size_t b) {
  ShadowPolygonHandle pieces = SplitByPolygonPlane(pass[a].polygon, pass[b].polygon);
  // Pieces that are no polygons go at once.
  ShadowPolygonHandle kept = nullptr;
  ShadowPolygonHandle* tail = &kept;
  while (pieces) {
    ShadowPolygonHandle piece = pieces;
    pieces = Next(piece);
    (*piece)->next = nullptr;
    bool clean = false;
    try {
      clean = CleanPolygon(piece);
    } catch (...) {
      if (piece != pass[b].polygon) DisposeShadowPolygon(piece);
      DisposeShadowChain(kept);
      DisposeShadowChain(pieces);
      throw;
    }
    if (!clean) {
      // b itself may be the piece refused.
      if (piece == pass[b].polygon) pass[b].polygon = nullptr;
      DisposeShadowPolygon(piece);
      continue;
    }
    *tail = piece;
    tail = reinterpret_cast<ShadowPolygonHandle*>(&(*piece)->next);
  }
  return ReplaceFirst(b, kept);
}

Boolean CShadowCaster::CompareAll() {
  RenumberPolygons();
  TileLargeRecords(this);
  PassScope scope(this);
  BuildPass(this);
  scope.Built();
  long reached = 0;
  long looked = 0;
  std::vector<UInt32> candidates;
  // The pieces of a split b, compared next in their order.
  std::vector<UInt32> pending;
  // A removed a hands on its count of b's looked at to its successor.
  bool carried = false;
  UInt32 a = passHead;
  while (a != kNone) {
    if (!carried) looked = 0;
    carried = false;
    EntriesAfter(this, a, pass[a].order, &candidates);
    // The box searched: a replaced a whose bounds leave it is searched again.
    Entry searched = pass[a];
    std::size_t next = 0;
    pending.clear();
    while (true) {
      UInt32 b;
      if (!pending.empty()) {
        b = pending.front();
        pending.erase(pending.begin());
      } else if (next < candidates.size()) {
        b = candidates[next++];
      } else {
        break;
      }
      ++looked;
      const Entry& ea = pass[a];
      const Entry& eb = pass[b];
      if (!eb.polygon || ea.id == eb.id || !BoundsMeet(ea, eb)) continue;
      const ShadowPolygonHandle A = ea.polygon, B = eb.polygon;
      const int turnA = ea.turn, turnB = eb.turn;
      // Convex outlines whose interiors do not meet (a line through an edge of one leaves the other
      // wholly outside) are of class 0 or touch only at their edges: neither covers any of the
      // other, and a split would change nothing. The test is cheaper than the classes.
      const bool convex = turnA != 0 && turnB != 0;
      if (convex && (!BoxInteriorsMeet(ea, eb) || !InteriorsMayMeetXY(A, turnA, B, turnB))) continue;
      const SInt16 overlap = ClassifyOverlap(A, B);
      if (overlap == kOverlapNone) continue;
      if (!convex && overlap == kOverlapEdgesCross && !InteriorsMayMeetXY(A, B)) continue;
      const bool aAbove = (*A)->maxZ >= (*B)->maxZ && (*A)->minZ >= (*B)->maxZ;
      // The plane tests, each made once.
      const bool aBehindB = IsBehindPolygonPlane(A, B);
      const bool bInFrontOfA = !aBehindB && IsInFrontOfPolygonPlane(B, A);
      const bool bNearer = aBehindB || bInFrontOfA;
      const bool split = !aAbove && !bNearer && NotYetCutBy(A, B);
      if (split && PlaneLeavesWhole(A, B)) {
        // The split would answer b itself with a's id added, cleaned again, and compare it anew
        // with a: when cleaning leaves it as it was, the classes found stand and it is ordered now.
        // Cleaning as a piece keeps a thin triangle that a difference kept.
        const SInt16 count = (*B)->pointCount;
        if (!AddCut(B, ea.id) || !CleanPiece(B)) {
          ReplaceFirst(b, nullptr);
          continue;
        }
        if ((*B)->pointCount != count) {
          ReplaceFirst(b, B);
          pending.insert(pending.begin(), b);
          continue;
        }
      } else if (split) {
        // The walk goes on with the first piece, then the others.
        const UInt32 before = UInt32(pass.size());
        if (SplitSecond(a, b) == 0) continue;
        std::vector<UInt32> pieces{b};
        for (UInt32 i = before; i < pass.size(); ++i) pieces.push_back(i);
        pending.insert(pending.begin(), pieces.begin(), pieces.end());
        continue;
      }
      // Where each reaches through the other's plane, no plane test orders them; a lying wholly at
      // or above b's top is still the nearer wherever they overlap.
      bool aNearer = IsBehindPolygonPlane(B, A) || IsInFrontOfPolygonPlane(A, B) || (aAbove && !bNearer);
      if (aNearer && bNearer) {
        // Within the plane tolerance either may be the nearer (a face standing on another, a
        // piece of the lower one reaching under the upper one's foot by less than the
        // tolerance): where the exact sides name one, it is the nearer.
        const bool aExactly = IsBehindPolygonPlaneWithin(B, A, kExactSide) || IsInFrontOfPolygonPlaneWithin(A, B, kExactSide);
        const bool bExactly = IsBehindPolygonPlaneWithin(A, B, kExactSide) || IsInFrontOfPolygonPlaneWithin(B, A, kExactSide);
        if (bExactly && !aExactly) aNearer = false;
      }
      if (aNearer) {
        // a is nearer the sun: b loses what a covers; the walk goes on after its pieces.
        ShadowPolygonHandle pieces = nullptr;
        if (overlap == kOverlapFirstInside)
          pieces = CutHole(B, A);
        else if (overlap == kOverlapEdgesCross)
          pieces = SubtractPolygon(B, turnB, A, turnA);
        ReplaceFirst(b, pieces);
        continue;
      }
      if (bNearer) {
        // b is nearer the sun: a loses what b covers.
        ShadowPolygonHandle pieces = nullptr;
        if (overlap == kOverlapSecondInside)
          pieces = CutHole(A, B);
        else if (overlap == kOverlapEdgesCross)
          pieces = SubtractPolygon(A, turnA, B, turnB);
        if (ReplaceFirst(a, pieces) > 0) {
          // The records up to b were compared with the whole of a; its first piece goes on.
          const Entry& now = pass[a];
          if (now.minX < searched.minX || now.maxX > searched.maxX || now.minY < searched.minY ||
              now.maxY > searched.maxY) {
            const UInt32 last = pending.empty() ? b : pending.back();
            EntriesAfter(this, a, pass[last].order, &candidates);
            next = 0;
            searched = pass[a];
          }
          continue;
        }
        // a is gone: its successor becomes a, compared from its own successor on.
        a = pass[a].next;
        carried = true;
        break;
      }
    }
    if (carried) continue;
    ++reached;
    if (gProgressDialog && !gProgressDialog->Update(0.1 + 0.9 * double(reached) / double(reached + looked))) {
      for (const Entry& e : pass)
        if (e.polygon) DisposeShadowPolygon(e.polygon);
      pass.clear();
      passHead = kNone;
      return false;
    }
    a = pass[a].next;
  }
  return true;
}
