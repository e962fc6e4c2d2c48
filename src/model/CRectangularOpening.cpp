#include "CRectangularOpening.h"

#include <new>

Boolean CRectangularOpening::ValidateOutline(Boolean front, const Vector3d* point) {
  SetArrayPointers();
  const SInt16 k = SideCount();
  if (k < 1) return false;
  const SInt16 first = front ? 0 : k;
  for (SInt16 i = 0; i < k; ++i) {
    const Vector3d& v = vertices[first + i];
    const Vector3d& w = vertices[first + (i + 1) % k];
    Vector3d toPoint, side;
    VectorSubtract(point, &v, &toPoint);
    VectorSubtract(&w, &v, &side);
    if (VectorDot(&toPoint, &side) < 0.0) return false;
  }
  return true;
}

bool CRectangularOpening::PlanesSettled() {
  SetArrayPointers();
  // Opposite reveals face each other: the side faces' normals point into the hole. Faces
  // without area have no side yet.
  return faceCount <= 2 || faces[0].degenerate || faces[2].degenerate || FacePlaneInFront(0, 2, false);
}

void CRectangularOpening::CalcFacePlanes() {
  SetArrayPointers();
  if (faceCount != kSides) {
    VLOpening::CalcFacePlanes();
    if (!PlanesSettled()) {
      for (SInt16 f = 0; f < faceCount; ++f) ReverseFace(f);
      VLOpening::CalcFacePlanes();
    }
    CalcOutlinePlanes();
    return;
  }
  // Whether the sides must turn shows in the planes of sides 0 and 2 alone: the other two are
  // computed once, after the turn when there is one. The planes come out as computing all four,
  // turning them and computing all four again would leave them: a side without a corner that
  // spans a plane keeps the plane it had, and for sides 1 and 3 that is the one of their loops
  // before the turn.
  static constexpr SInt16 kOpposite[2] = {0, 2}, kOthers[2] = {1, 3}, kAll[kSides] = {0, 1, 2, 3};
  CalcPlanesOf(kOpposite, 2);
  if (PlanesSettled()) {
    CalcPlanesOf(kOthers, 2);
  } else {
    for (SInt16 f = 0; f < kSides; ++f) ReverseFace(f);
    bool spanned[kSides] = {};
    CalcPlanesOf(kAll, kSides, spanned);
    for (SInt16 f : kOthers) {
      if (spanned[f]) continue;
      SetArrayPointers();
      const UInt8 degenerate = faces[f].degenerate;
      ReverseFace(f);
      CalcPlanesOf(&f, 1);
      ReverseFace(f);
      faces[f].degenerate = degenerate;
    }
  }
  CalcOutlinePlanes();
}

VLUser3DObject* CRectangularOpening::MakeCopy(VLUser3DObject* target) {
  if (!target) target = NewCopyTarget<CRectangularOpening>();
  return VLOpening::MakeCopy(target);
}
