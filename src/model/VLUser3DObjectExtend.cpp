// Reshaping an object against another: pushing the leading face out to the nearest face ahead,
// bringing two end faces onto one mitre plane, and moving two vertices of each of two faces onto
// the line where their planes meet; and the side faces of a block next to a side.
#include <algorithm>
#include <cmath>
#include <vector>

#include "DETException.h"
#include "Memory.h"
#include "ObjectInfoRecord.h"
#include "ObjectList.h"
#include "PolygonOverlap.h"
#include "VLUser3DObject.h"

namespace {

// A new block of n points in place of the one held. Raises kDEErrorNotEnoughMemory.
void AllocatePoints(OwnedHandle& block, long n) {
  block.reset(PortAllocHandle(Size(n) * Size(sizeof(Vector3d))));
  if (!block) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
}

Vector3d* PointsOf(const OwnedHandle& block) { return reinterpret_cast<Vector3d*>(*block); }

// The world direction of a direction code: 1 down, 2 to -y, 3 to +y, 4 to +x, 5 to -x; up for
// 0 and any other code.
Vector3d DirectionOfCode(SInt16 code) {
  switch (code) {
    case 1: return {0, 0, -1};
    case 2: return {0, -1, 0};
    case 3: return {0, 1, 0};
    case 4: return {1, 0, 0};
    case 5: return {-1, 0, 0};
    default: return {0, 0, 1};
  }
}

Vector3d FaceNormal(const FaceRecord& face) { return {face.a, face.b, face.c}; }

bool LoopInRange(const FaceRecord& face, SInt16 vertexCount) {
  const SInt16* loop = LoopEntries(face);
  if (!loop || face.loopCount < 1) return false;
  for (SInt16 k = 0; k < face.loopCount; ++k)
    if (loop[k] < 0 || loop[k] >= vertexCount) return false;
  return true;
}

}  // namespace

// ---- Extending to the nearest face ----

void VLUser3DObject::ExtendToNearest(SInt16 directionCode) {
  const Vector3d direction = DirectionOfCode(directionCode);

  // A turned object travels along its own axis nearest the direction.
  Vector3d travel = direction;
  CObjectTransformer* axes = nullptr;
  GetFrame(&axes);
  if (axes) {
    Vector3d x, y, z;
    axes->GetAxes(&x, &y, &z);
    double best = 0.0;
    for (const Vector3d& axis : {z, y, x}) {
      const double dot = VectorDot(&axis, &direction);
      if (std::fabs(dot) > best + 1e-5) {
        best = std::fabs(dot);
        travel = axis;
        if (dot < 0.0) VectorNegate(&travel);
      }
    }
  }

  // The leading faces: those facing the direction (not the travel) most, within 1e-5. Memory
  // running out anywhere before the face moves raises, the object as it was: an extend of
  // several objects is then taken back whole and told, none left behind without a word.
  SetArrayPointers();
  double mostAhead = -1.0;
  for (SInt16 f = 0; f < faceCount; ++f) {
    const Vector3d n = FaceNormal(faces[f]);
    if (!faces[f].degenerate) mostAhead = std::max(mostAhead, VectorDot(&n, &direction));
  }
  OwnedHandle leading(PortAllocHandle(0));
  if (!leading) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  SInt16 leadingCount = 0;
  for (SInt16 f = 0; f < faceCount; ++f) {
    const Vector3d n = FaceNormal(faces[f]);
    if (faces[f].degenerate || VectorDot(&n, &direction) < mostAhead - 1e-5) continue;
    PortResizeHandle(leading.get(), Size(leadingCount + 1) * Size(sizeof(SInt16)));
    ThrowIfOSErr(PortMemError(), kDEErrorNotEnoughMemory);
    reinterpret_cast<SInt16*>(*leading)[leadingCount++] = f;
    SetArrayPointers();
  }

  OwnedHandle best, hits, target;
  double bestTravel = kGeomSearchStart;
  SInt16 movedFace = -1;
  const SInt32 objectCount = gCurrentObjectList ? SInt32(gCurrentObjectList->GetNumItems()) : 0;
  for (SInt16 i = 0; i < leadingCount; ++i) {
    const SInt16 lead = reinterpret_cast<SInt16*>(*leading)[i];
    SetArrayPointers();
    if (!LoopInRange(faces[lead], vertexCount)) continue;
    const SInt16 n = faces[lead].loopCount;
    AllocatePoints(hits, n);
    // The model objects follow the section and working planes at positions 1 and 2.
    for (SInt32 position = 3; position <= objectCount; ++position) {
      VLUser3DObject* other = ObjectAtListPosition(position);
      if (!other || other == this || !other->IsVisible()) continue;
      for (SInt16 g = 0; g < other->faceCount; ++g) {
        other->SetArrayPointers();
        const FaceRecord face = other->faces[g];
        const Vector3d normal = FaceNormal(face);
        if (face.degenerate || VectorDot(&normal, &travel) >= 0.0 || !LoopInRange(face, other->vertexCount)) continue;
        // Each vertex of the leading face cast along the travel onto the face's plane; the
        // face counts only when every cast goes forward.
        SetArrayPointers();
        const SInt16* loop = LoopEntries(faces[lead]);
        double t = kGeomSearchStart;
        bool ahead = true;
        for (SInt16 k = 0; k < n && ahead; ++k) {
          double tk = 0.0;
          ahead = IntersectLinePlaneParam(&vertices[loop[k]], &travel, &normal, face.d, &PointsOf(hits)[k], &tk) &&
                  tk >= 0.0;
          t = std::min(t, tk);
        }
        if (!ahead || t >= bestTravel) continue;
        // The cast outline must overlap the face's own.
        AllocatePoints(target, face.loopCount);
        other->SetArrayPointers();
        const SInt16* faceLoop = LoopEntries(other->faces[g]);
        for (SInt16 k = 0; k < face.loopCount; ++k) PointsOf(target)[k] = other->vertices[faceLoop[k]];
        if (!IntersectPolygons(hits.get(), n, target.get(), face.loopCount)) continue;
        Handle copy = hits.get();
        PortDuplicateHandle(&copy);
        ThrowIfOSErr(PortMemError(), kDEErrorNotEnoughMemory);
        best.reset(copy);
        bestTravel = t;
        movedFace = lead;
      }
    }
  }

  // Only the one face moves, each vertex its own distance: it takes the plane it met.
  if (movedFace >= 0) {
    // The points it had are kept first, so that memory running out while the change is published
    // puts the face back where it was before the failure goes on.
    std::vector<Vector3d> was(std::size_t(std::max<SInt16>(faces[movedFace].loopCount, 0)));
    SetArrayPointers();
    const SInt16* loop = LoopEntries(faces[movedFace]);
    for (SInt16 k = 0; k < faces[movedFace].loopCount; ++k) {
      was[std::size_t(k)] = vertices[loop[k]];
      vertices[loop[k]] = PointsOf(best)[k];
    }
    try {
      MarkChanged();
      CalcFacePlanes();
      // The openings follow the faces they pass through, as they do when the edit is undone and
      // redone: an opening through the moved face still goes through, one that no longer fits
      // comes off (and back with the undo).
      if (openings && openings->GetNumItems() > 0) GeometryChanged();
      NotifyInfoBox(kInfoChanged);
    } catch (...) {
      SetArrayPointers();
      loop = LoopEntries(faces[movedFace]);
      for (SInt16 k = 0; k < faces[movedFace].loopCount; ++k) vertices[loop[k]] = was[std::size_t(k)];
      CalcFacePlanes();
      throw;
    }
    return;
  }
  NotifyInfoBox(kInfoChanged);
}

// ---- Meeting another object's face ----

namespace {

// Moves the vertices at the two unmarked loop positions nearest hq and hp onto them (a position
// nearest both ends at hp) and marks them. A loop with fewer than two unmarked positions has no
// pair to move: it stays as it is.
void MoveNearestPair(VLUser3DObject* object, SInt16 face, UInt8* marks, const Vector3d& hq, const Vector3d& hp) {
  object->SetArrayPointers();
  if (face < 0 || face >= object->faceCount || !LoopInRange(object->faces[face], object->vertexCount)) return;
  const SInt16* loop = LoopEntries(object->faces[face]);
  const SInt16 n = object->faces[face].loopCount;
  if (std::count(marks, marks + n, UInt8(0)) < 2) return;
  SInt16 nearQ = -1, nearP = -1;
  double bestQ = kGeomSearchStart, bestP = kGeomSearchStart;
  for (SInt16 k = 0; k < n; ++k) {
    if (marks[k]) continue;
    const double toQ = VectorDistance(&object->vertices[loop[k]], &hq);
    const double toP = VectorDistance(&object->vertices[loop[k]], &hp);
    if (toQ < bestQ) bestQ = toQ, nearQ = k;
    if (toP < bestP) bestP = toP, nearP = k;
  }
  if (nearQ < 0 || nearP < 0) return;
  marks[nearQ] = marks[nearP] = 1;
  object->vertices[loop[nearQ]] = hq;
  object->vertices[loop[nearP]] = hp;
}

}  // namespace

void VLUser3DObject::IntersectFaces(SInt16 face, SInt16 otherFace, UInt8* marks, UInt8* otherMarks,
                                    VLUser3DObject* other, double offsetQ, const Vector3d* normalQ, double offsetP,
                                    const Vector3d* normalP) {
  if (face < 0 || face >= faceCount || otherFace < 0 || otherFace >= other->faceCount) return;
  Vector3d nA, nB, point, line, hp, hq;
  double dA = 0.0, dB = 0.0;
  CalcFacePlane(face, &nA.x, &nA.y, &nA.z, &dA);
  other->CalcFacePlane(otherFace, &nB.x, &nB.y, &nB.z, &dB);
  if (!IntersectTwoPlanes(nA, dA, nB, dB, &point, &line)) return;
  if (!IntersectLinePlane(&point, &line, normalP, offsetP, &hp) ||
      !IntersectLinePlane(&point, &line, normalQ, offsetQ, &hq))
    return;
  MoveNearestPair(this, face, marks, hq, hp);
  MoveNearestPair(other, otherFace, otherMarks, hq, hp);
  MarkChanged();
  other->MarkChanged();
  CalcFacePlanes();
  other->CalcFacePlanes();
}

namespace {

// The first vertices of the face's loop that the other face's loop lists too, at most `wanted`.
std::vector<SInt16> SharedVertices(VLUser3DObject* object, SInt16 face, SInt16 otherFace, std::size_t wanted) {
  std::vector<SInt16> shared;
  if (otherFace < 0 || otherFace >= object->faceCount) return shared;
  for (SInt16 v : DistinctLoopVertices(object->faces[face], object->vertexCount)) {
    if (shared.size() == wanted) break;
    if (object->FaceHasVertex(otherFace, v)) shared.push_back(v);
    object->SetArrayPointers();
  }
  return shared;
}

// Each vertex of the face moves along the face's stored normal onto the plane.
void MoveFaceOntoPlane(VLUser3DObject* object, SInt16 face, const Vector3d& normal, double offset) {
  object->SetArrayPointers();
  const Vector3d along = FaceNormal(object->faces[face]);
  for (SInt16 v : DistinctLoopVertices(object->faces[face], object->vertexCount)) {
    Vector3d moved;
    if (IntersectLinePlane(&object->vertices[v], &along, &normal, offset, &moved)) object->vertices[v] = moved;
  }
}

}  // namespace

void VLUser3DObject::JoinFaces(SInt16 face, SInt16 otherFace, VLUser3DObject* other) {
  if (face < 0 || face >= faceCount || otherFace < 0 || otherFace >= other->faceCount) return;
  const SInt16 previousA = PreviousSide(face), nextA = NextSide(face);
  const SInt16 nextB = other->NextSide(otherFace), previousB = other->PreviousSide(otherFace);
  SetArrayPointers();
  other->SetArrayPointers();
  const std::vector<SInt16> corners = SharedVertices(this, face, previousA, 2);
  const std::vector<SInt16> third = SharedVertices(this, face, nextA, 1);
  const bool sidesThere = nextB >= 0 && nextB < other->faceCount && previousB >= 0 && previousB < other->faceCount;
  if (corners.size() == 2 && third.size() == 1 && sidesThere) {
    // The end face's corners cast along its normal onto the other object's sides.
    SetArrayPointers();
    other->SetArrayPointers();
    const Vector3d along = FaceNormal(faces[face]);
    const FaceRecord sideN = other->faces[nextB], sideP = other->faces[previousB];
    const Vector3d nN = FaceNormal(sideN), nP = FaceNormal(sideP);
    Vector3d h0, h1, h2, joinNormal;
    double joinOffset = 0.0;
    if (IntersectLinePlane(&vertices[corners[0]], &along, &nN, sideN.d, &h0) &&
        IntersectLinePlane(&vertices[corners[1]], &along, &nN, sideN.d, &h1) &&
        IntersectLinePlane(&vertices[third[0]], &along, &nP, sideP.d, &h2)) {
      PlaneFromThreePoints(&h0, &h1, &h2, &joinNormal, &joinOffset);
      // Three hit points in a line span no plane: nothing moves.
      if (VectorLength(&joinNormal) > 0.0) {
        MoveFaceOntoPlane(this, face, joinNormal, joinOffset);
        MoveFaceOntoPlane(other, otherFace, joinNormal, joinOffset);
      }
    }
  }
  MarkChanged();
  other->MarkChanged();
  CalcFacePlanes();
  other->CalcFacePlanes();
}

// ---- Side faces of a block ----

SInt16 VLUser3DObject::PreviousSide(SInt16 side) {
  if (side < 1 || side > 5) return -1;
  const SInt16 previous = SInt16((side - 1) % 4);
  return previous == 0 ? 4 : previous;
}

SInt16 VLUser3DObject::NextSide(SInt16 side) {
  if (side < 1 || side > 5) return -1;
  const SInt16 next = SInt16((side + 1) % 4);
  return next == 0 ? 4 : next;
}
