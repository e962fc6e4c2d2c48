// The pass over the caster's list: every polygon nearer the sun takes away what it covers of the
// polygons after it.
#include <utility>

#include "CProgressDialog.h"
#include "CShadowCaster.h"
#include "Memory.h"
#include "ShadowGeometry.h"

namespace {

ShadowPolygonHandle Next(ShadowPolygonHandle r) { return reinterpret_cast<ShadowPolygonHandle>((*r)->next); }

void SetNext(ShadowPolygonHandle r, ShadowPolygonHandle next) { (*r)->next = reinterpret_cast<Handle>(next); }

}  // namespace

void CShadowCaster::RenumberPolygons() {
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
        SetNext(before, next);
      else
        polygons = next;
      DisposeShadowPolygon(r);
    }
    r = next;
  }
}

ShadowPolygonHandle CShadowCaster::ReplaceFirst(ShadowPolygonHandle before, ShadowPolygonHandle record,
                                                ShadowPolygonHandle pieces) {
  ShadowPolygonHandle after = Next(record);
  ShadowPolygonHandle last = before;
  if (pieces) {
    last = pieces;
    while (Next(last)) last = Next(last);
    SetNext(last, after);
  }
  ShadowPolygonHandle first = pieces ? pieces : after;
  if (before)
    SetNext(before, first);
  else
    polygons = first;
  DisposeShadowPolygon(record);
  return last;
}

ShadowPolygonHandle CShadowCaster::SplitSecond(ShadowPolygonHandle a, ShadowPolygonHandle before,
                                               ShadowPolygonHandle b) {
  ShadowPolygonHandle pieces = SplitByPolygonPlane(a, b);
  // Pieces that are no polygons go at once.
  ShadowPolygonHandle kept = nullptr;
  ShadowPolygonHandle* tail = &kept;
  while (pieces) {
    ShadowPolygonHandle piece = pieces;
    pieces = Next(piece);
    SetNext(piece, nullptr);
    if (!CleanPolygon(piece)) {
      DisposeShadowPolygon(piece);
      continue;
    }
    *tail = piece;
    tail = reinterpret_cast<ShadowPolygonHandle*>(&(*piece)->next);
  }
  const ShadowPolygonHandle after = Next(b);
  ReplaceFirst(before, b, kept);
  return kept ? kept : after;
}

Boolean CShadowCaster::CompareAll() {
  RenumberPolygons();
  long reached = 0;
  ShadowPolygonHandle aBefore = nullptr;
  ShadowPolygonHandle a = polygons;
  while (a) {
    long looked = 0;
    ShadowPolygonHandle bBefore = a;
    ShadowPolygonHandle b = Next(a);
    while (b) {
      ++looked;
      const SInt16 overlap = ClassifyOverlap(a, b);
      if (overlap == kOverlapNone || (*a)->id == (*b)->id) {
        bBefore = b;
        b = Next(b);
        continue;
      }
      const bool aAbove = (*a)->maxZ >= (*b)->maxZ && (*a)->minZ >= (*b)->maxZ;
      if (!aAbove && !IsBehindPolygonPlane(a, b) && !IsInFrontOfPolygonPlane(b, a) && NotYetCutBy(a, b)) {
        b = SplitSecond(a, bBefore, b);
        continue;
      }
      if (IsBehindPolygonPlane(b, a) || IsInFrontOfPolygonPlane(a, b)) {
        // a is nearer the sun: b loses what a covers.
        ShadowPolygonHandle pieces = nullptr;
        if (overlap == kOverlapFirstInside)
          pieces = CutHole(b, a);
        else if (overlap == kOverlapEdgesCross)
          pieces = SubtractPolygon(b, a);
        bBefore = ReplaceFirst(bBefore, b, pieces);
        b = Next(bBefore);
        continue;
      }
      if (IsBehindPolygonPlane(a, b) || IsInFrontOfPolygonPlane(b, a)) {
        // b is nearer the sun: a loses what b covers.
        ShadowPolygonHandle pieces = nullptr;
        if (overlap == kOverlapSecondInside)
          pieces = CutHole(a, b);
        else if (overlap == kOverlapEdgesCross)
          pieces = SubtractPolygon(a, b);
        ReplaceFirst(aBefore, a, pieces);
        a = aBefore ? Next(aBefore) : polygons;
        if (!a) break;
        if (pieces) {
          // The records up to b were compared with the whole of a.
          bBefore = b;
          b = Next(b);
        } else {
          bBefore = a;
          b = Next(a);
        }
        continue;
      }
      bBefore = b;
      b = Next(b);
    }
    if (!a) break;
    ++reached;
    if (gProgressDialog && !gProgressDialog->Update(0.1 + 0.9 * double(reached) / double(reached + looked))) {
      FreePolygons();
      return false;
    }
    aBefore = a;
    a = Next(a);
  }
  return true;
}
