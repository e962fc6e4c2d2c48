// The pass over the caster's list: every polygon nearer the sun takes away what it covers of the
// polygons after it.
#include <utility>

#include "CProgressDialog.h"
#include "CShadowCaster.h"
#include "Memory.h"
#include "ShadowGeometry.h"

namespace {

ShadowPolygonHandle Next(ShadowPolygonHandle r) { return reinterpret_cast<ShadowPolygonHandle>((*r)->next); }

// The id of a gap: bounds that meet nothing and no polygon.
constexpr SInt32 kNoId = -1;

CShadowCaster::PassEntry EntryOf(ShadowPolygonHandle r) {
  const ShadowPolygon& s = **r;
  return {s.minX, s.maxX, s.minY, s.maxY, s.id, r};
}

// The pass's array linked back into the caster's list however the pass ends.
class PassScope {
 public:
  explicit PassScope(CShadowCaster* caster) : caster_(caster) {
    caster_->pass.clear();
    for (ShadowPolygonHandle r = caster_->polygons; r; r = Next(r)) caster_->pass.push_back(EntryOf(r));
  }
  ~PassScope() {
    ShadowPolygonHandle* tail = &caster_->polygons;
    for (const CShadowCaster::PassEntry& e : caster_->pass) {
      if (!e.polygon) continue;
      *tail = e.polygon;
      tail = reinterpret_cast<ShadowPolygonHandle*>(&(*e.polygon)->next);
    }
    *tail = nullptr;
    caster_->pass.clear();
  }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  CShadowCaster* caster_;
};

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

std::size_t CShadowCaster::ReplaceFirst(std::size_t at, ShadowPolygonHandle pieces) {
  std::vector<PassEntry> entries;
  try {
    for (ShadowPolygonHandle p = pieces; p; p = Next(p)) entries.push_back(EntryOf(p));
  } catch (...) {
    DisposeShadowChain(pieces);
    throw;
  }
  for (const PassEntry& e : entries) (*e.polygon)->next = nullptr;
  DisposeShadowPolygon(pass[at].polygon);
  // A removed record leaves a gap and one piece takes its place: only more pieces move the rest.
  if (entries.empty()) {
    pass[at] = PassEntry{1, -1, 1, -1, kNoId, nullptr};
    return 0;
  }
  pass[at] = entries[0];
  if (entries.size() > 1) pass.insert(pass.begin() + std::ptrdiff_t(at + 1), entries.begin() + 1, entries.end());
  return entries.size();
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
    if (!CleanPolygon(piece)) {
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
  PassScope scope(this);
  long reached = 0;
  std::size_t a = 0;
  while (a < pass.size()) {
    if (!pass[a].polygon) {
      ++a;
      continue;
    }
    long looked = 0;
    std::size_t b = a + 1;
    while (b < pass.size()) {
      ++looked;
      const PassEntry& ea = pass[a];
      const PassEntry& eb = pass[b];
      // The bounds test of ClassifyOverlap, on the compact array.
      if (!eb.polygon || ea.id == eb.id || ea.minX > eb.maxX || eb.minX > ea.maxX || ea.minY > eb.maxY || eb.minY > ea.maxY) {
        ++b;
        continue;
      }
      const ShadowPolygonHandle A = ea.polygon, B = eb.polygon;
      const SInt16 overlap = ClassifyOverlap(A, B);
      if (overlap == kOverlapNone) {
        ++b;
        continue;
      }
      const bool aAbove = (*A)->maxZ >= (*B)->maxZ && (*A)->minZ >= (*B)->maxZ;
      if (!aAbove && !IsBehindPolygonPlane(A, B) && !IsInFrontOfPolygonPlane(B, A) && NotYetCutBy(A, B)) {
        // The walk goes on with the first piece (or what followed b).
        SplitSecond(a, b);
        continue;
      }
      if (IsBehindPolygonPlane(B, A) || IsInFrontOfPolygonPlane(A, B)) {
        // a is nearer the sun: b loses what a covers.
        ShadowPolygonHandle pieces = nullptr;
        if (overlap == kOverlapFirstInside)
          pieces = CutHole(B, A);
        else if (overlap == kOverlapEdgesCross)
          pieces = SubtractPolygon(B, A);
        b += ReplaceFirst(b, pieces);
        continue;
      }
      if (IsBehindPolygonPlane(A, B) || IsInFrontOfPolygonPlane(B, A)) {
        // b is nearer the sun: a loses what b covers.
        ShadowPolygonHandle pieces = nullptr;
        if (overlap == kOverlapSecondInside)
          pieces = CutHole(A, B);
        else if (overlap == kOverlapEdgesCross)
          pieces = SubtractPolygon(A, B);
        const std::size_t count = ReplaceFirst(a, pieces);
        if (count > 0) {
          // The records up to b were compared with the whole of a.
          b = b + count;
          continue;
        }
        // a is gone: its successor becomes a.
        while (a < pass.size() && !pass[a].polygon) ++a;
        b = a + 1;
        continue;
      }
      ++b;
    }
    if (a >= pass.size()) break;
    ++reached;
    if (gProgressDialog && !gProgressDialog->Update(0.1 + 0.9 * double(reached) / double(reached + looked))) {
      for (const PassEntry& e : pass)
        if (e.polygon) DisposeShadowPolygon(e.polygon);
      pass.clear();
      return false;
    }
    ++a;
  }
  return true;
}
