// The swept circular array: the object's cross-section in a vertical plane through the centre,
// swept round the centre in segments, each the rise above the one before.
#include <cmath>
#include <new>
#include <vector>

#include "CDuplicator.h"
#include "CTrimmer.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "GeometryKernel.h"
#include "Memory.h"
#include "VLArray.h"
#include "VLCube.h"
#include "VLDocument.h"
#include "VLPolyline.h"
#include "Unwinding.h"
#include "VLUser3DObject.h"

namespace {

// Degrees to radians as the swept array has always turned them: eight steps of 45 degrees fall
// short of a full turn by about 2e-7 radians.
constexpr double kSweepRadiansPerDegree = 0.017453292;
// Both tolerances are absolute: this one is a distance between world points, the next one bounds
// each plane coefficient on its own.
constexpr double kSameCrossing = 1e-5;
constexpr double kInSectionPlane = 0.0001;

// The vector turned in the plane of the x and y roles; the z role stays.
Vector3d Turned(const Vector3d& v, double c, double s) {
  // The turn uses the axis roles, not the fields x and y, so "up" may be any coordinate. With c =
  // 0 and s = 1 a vector of roles (0, 1, 0) becomes (-1, 0, 0), so a positive angle runs from the
  // x role towards the y role.
  const int x = AxisRole(gAxisX), y = AxisRole(gAxisY);
  Vector3d out = v;
  VectorComponent(out, x) = c * VectorComponent(v, x) - s * VectorComponent(v, y);
  VectorComponent(out, y) = s * VectorComponent(v, x) + c * VectorComponent(v, y);
  return out;
}

Vector3d Negated(Vector3d v) {
  VectorNegate(&v);
  return v;
}

Vector3d ToPlane(const Vector3d& world) {
  Vector3d p = world;
  if (gWorkingPlaneOn) WorldToDrawingPlane(&world, &p);
  return p;
}

// This converts a point, so the plane's origin is part of the result. A direction has to be
// converted as the difference of two points, as SweepSections does for its normal.
Vector3d ToWorld(const Vector3d& plane) {
  Vector3d p = plane;
  if (gWorkingPlaneOn) DrawingPlaneToWorld(&plane, &p);
  return p;
}

// The storage handle's state put back however the scope is left.
struct HandleStateKeeper {
  Handle handle;
  SInt8 state;
  explicit HandleStateKeeper(Handle h) : handle(h), state(h ? PortGetHandleState(h) : 0) {}
  ~HandleStateKeeper() {
    if (handle) PortSetHandleState(handle, state);
  }
};

// A relocatable block of points grown one point at a time, freed with the scope.
struct PointBlock {
  Handle block = nullptr;
  long count = 0;
  ~PointBlock() { PortFreeHandle(block); }
  // The address goes stale when Append resizes the block, so callers ask for it again at each use.
  const Vector3d* Points() const { return block ? reinterpret_cast<const Vector3d*>(*block) : nullptr; }
  void Append(const Vector3d& p) {
    const Size size = Size(count + 1) * Size(sizeof(Vector3d));
    if (!block) {
      block = PortAllocHandle(size);
    } else {
      PortResizeHandle(block, size);
      // A block that could not grow is freed and nulled here, so the check below raises and the
      // destructor does not free it a second time.
      if (PortMemError() != noErr) {
        PortFreeHandle(block);
        block = nullptr;
      }
    }
    if (!block) ThrowError(kDEErrorNotEnoughMemory, Str255("CDuplicator::CountPlaneCrossings"));
    reinterpret_cast<Vector3d*>(*block)[count++] = p;
  }
};

// The coefficients are compared directly, so both normals need the same length. Either sense
// matches: the plane (0, 1, 0) with d = -5 accepts a face (0, -1, 0) with d = 5 through the sign
// -1.
bool FaceInPlane(const FaceRecord& face, const Vector3d& n, double d) {
  const Vector3d m{face.a, face.b, face.c};
  const auto within = [&](double sign) {
    return std::fabs(d - sign * face.d) <= kInSectionPlane && std::fabs(n.x - sign * m.x) <= kInSectionPlane &&
           std::fabs(n.y - sign * m.y) <= kInSectionPlane && std::fabs(n.z - sign * m.z) <= kInSectionPlane;
  };
  return within(1.0) || within(-1.0);
}

// A list of objects disposed with the scope (a trimmer's cut lists).
struct CutList {
  // The allocation may give null, which SweepSections tests before use and the destructor
  // tolerates. Pieces still listed when the scope ends are disposed here, so a piece that gets
  // another owner must be taken off the list first.
  VLArray* list = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ~CutList() {
    if (!list) return;
    for (long i = 1; i <= list->GetNumItems(); ++i)
      if (auto* object = static_cast<VLUser3DObject*>(list->PointerAt(i))) object->Dispose();
    delete list;
  }
};

}  // namespace

Boolean CDuplicator::SweepArray(VLUser3DObject* object, Vector3d* centre, VLArray** segments) {
  *segments = nullptr;
  object->SetArrayPointers();
  if (object->faceCount < 4) return false;
  // These are plane normals: a crosses the x role and b crosses the y role, so the plane of b is
  // the one that runs along the x role. Both are meant in plane coordinates, which is why the
  // centre is converted too.
  Vector3d a{0, 0, 0}, b{0, 0, 0};
  VectorComponent(a, AxisRole(gAxisX)) = 1.0;
  VectorComponent(b, AxisRole(gAxisY)) = 1.0;
  const Vector3d c = ToPlane(*centre);
  SInt16 countA = 0, countB = 0;
  if (CountPlaneCrossings(&b, &c, object, &countB)) {
    // When both planes cut the object there is no single section to choose, so nothing is swept.
    if (CountPlaneCrossings(&a, &c, object, &countA)) return false;
    // Three distinct crossing points are the least that can outline a section.
    return countB >= 3 && SweepSections(&b, &c, object, segments);
  }
  return CountPlaneCrossings(&a, &c, object, &countA) && countA >= 3 && SweepSections(&a, &c, object, segments);
}

Boolean CDuplicator::CountPlaneCrossings(const Vector3d* normal, const Vector3d* point, VLUser3DObject* object,
                                         SInt16* count) {
  *count = 0;
  // The offset makes normal·p + d zero on the plane. With normal (0, 1, 0) through (0, 5, 0), d is
  // -5, and a vertex at y = 7 gives +2, one at y = 2 gives -3.
  const double d = -VectorDot(normal, point);
  HandleStateKeeper keep(object->storage);
  PointBlock found;
  object->SetArrayPointers();
  for (SInt16 e = 0; e < object->edgeCount; ++e) {
    // Set again on each pass, because growing the point block in the pass before may move
    // relocatable storage. The edge is copied out for the same reason.
    object->SetArrayPointers();
    const EdgeRecord edge = object->edges[e];
    if (edge.a < 0 || edge.a >= object->vertexCount || edge.b < 0 || edge.b >= object->vertexCount) continue;
    const Vector3d pa = ToPlane(object->vertices[edge.a]), pb = ToPlane(object->vertices[edge.b]);
    const double sa = VectorDot(normal, &pa) + d, sb = VectorDot(normal, &pb) + d;
    // Ends at +2 and -3 cross; +2 and +3 do not. An end exactly on the plane is skipped, so a
    // plane that merely touches a vertex finds nothing there.
    if (sa == 0.0 || sb == 0.0 || (sa > 0.0) == (sb > 0.0)) continue;
    Vector3d along, crossing;
    VectorSubtract(&pb, &pa, &along);
    if (!IntersectLinePlane(&pa, &along, normal, d, &crossing)) continue;
    // Found points are kept and compared in world coordinates, whether or not the working plane is
    // on.
    crossing = ToWorld(crossing);
    bool seen = false;
    for (long i = 0; i < found.count && !seen; ++i) seen = PointsEqualWithin(&found.Points()[i], &crossing, kSameCrossing);
    if (!seen) found.Append(crossing);
  }
  *count = SInt16(found.count > 32767 ? 32767 : found.count);
  return found.count > 0;
}

Boolean CDuplicator::SweepSections(const Vector3d* normal, const Vector3d* point, VLUser3DObject* object,
                                   VLArray** segments) {
  *segments = nullptr;
  RGBColor colour;
  object->GetColor(&colour);
  const Vector3d n = *normal, centre = *point;
  // The step is in radians but half stays in degrees until the cosine and sine below: an angle of
  // 45 gives a step of about 0.785 and a half of 22.5.
  const double step = angle * kSweepRadiansPerDegree, half = angle / 2.0;
  const double ca = std::cos(step), sa = std::sin(step);
  const double ch = std::cos(half * kSweepRadiansPerDegree), sh = std::sin(half * kSweepRadiansPerDegree);

  // The section plane in world coordinates.
  Vector3d nWorld = n, cWorld = centre;
  if (gWorkingPlaneOn) {
    const Vector3d origin{0, 0, 0};
    // The normal is a direction, so it is the converted tip less the converted origin; converting
    // n alone would add the plane's origin to it.
    const Vector3d tip = ToWorld(n), base = ToWorld(origin);
    VectorSubtract(&tip, &base, &nWorld);
    cWorld = ToWorld(centre);
  }
  const double dWorld = -VectorDot(&nWorld, &cWorld);

  // The trimmer fills both lists, but the rings are built from the back pieces alone. The front
  // ones are disposed with their list.
  CutList front, back;
  ThrowIfNoMemory(front.list);
  ThrowIfNoMemory(back.list);
  {
    CTrimmer* trimmer = new (std::nothrow) CTrimmer;
    ThrowIfNoMemory(trimmer);
    struct TrimmerOwner {
      CTrimmer* trimmer;
      ~TrimmerOwner() { trimmer->Dispose(); }
    } ownTrimmer{trimmer};
    trimmer->SetPlane(&nWorld, dWorld);
    if (!object->TrimWith(trimmer, front.list, back.list)) return false;
  }

  // However the rings end unfinished, every segment made so far leaves the model again: the
  // caller has not recorded them, and a half ring is no result.
  VLArray* made = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNoMemory(made);
  Unfinished rollback{this, &made};

  // Turned back by half the angle, so that the first segment straddles the section plane: for 45
  // degrees it runs from -22.5 to +22.5.
  const Vector3d nNear = Turned(n, ch, -sh);
  const double dNear = -VectorDot(&nNear, &centre);
  long sections = 0;
  while (back.list->GetNumItems() > 0) {
    auto* piece = static_cast<VLUser3DObject*>(back.list->PointerAt(1));
    // Taken off the list before PieceOwner holds it; otherwise CutList would dispose the piece
    // again if a ring raised.
    back.list->DeleteItem(1);
    struct PieceOwner {
      VLUser3DObject* piece;
      ~PieceOwner() { piece->Dispose(); }
    } ownPiece{piece};
    piece->SetArrayPointers();
    for (SInt16 f = 0; f < piece->faceCount; ++f) {
      // BuildRing allocates new objects, so the piece's pointers are set again before the next
      // face is read.
      piece->SetArrayPointers();
      if (!FaceInPlane(piece->faces[f], nWorld, dWorld)) continue;
      std::vector<Vector3d> section;
      {
        HandleStateKeeper keep(piece->storage);
        const FaceRecord& face = piece->faces[f];
        const SInt16* loop = LoopEntries(face);
        for (SInt16 i = 0; loop && i < face.loopCount; ++i)
          if (loop[i] >= 0 && loop[i] < piece->vertexCount) section.push_back(ToPlane(piece->vertices[loop[i]]));
      }
      if (section.size() < 3) continue;
      ++sections;
      BuildRing(object, colour, section, n, nNear, dNear, centre, ca, sa, ch, sh, made);
    }
  }
  // No face lay in the plane, so no ring was begun; the rollback disposes the empty list.
  if (sections == 0) return false;
  rollback.finished = true;
  *segments = made;
  return true;
}

// One ring of count segments from the section's points (plane coordinates).
void CDuplicator::BuildRing(VLUser3DObject* object, const RGBColor& colour, const std::vector<Vector3d>& section,
                            const Vector3d& n, const Vector3d& nNear, double dNear, const Vector3d& centre, double ca,
                            double sa, double ch, double sh, VLArray* made) {
  const SInt16 k = SInt16(section.size());
  std::vector<Vector3d> near(section.size()), far(section.size());
  Vector3d nPrev = Turned(nNear, ca, sa);
  const double dFar = -VectorDot(&nPrev, &centre);
  const Vector3d back = Negated(n);
  for (SInt16 i = 0; i < k; ++i) {
    // The section's points slide along its normal to the two end planes, which gives mitred ends.
    // For a centre at 0, an angle of 90 and a section point at (10, 0) with n = (0, 1), the near
    // point is (10, -10) and the far one (10, 10).
    IntersectLinePlane(&section[std::size_t(i)], &n, &nNear, dNear, &near[std::size_t(i)]);
    IntersectLinePlane(&section[std::size_t(i)], &back, &nPrev, dFar, &far[std::size_t(i)]);
  }
  const SInt16 segmentCount = count < 1 ? 1 : count;
  for (SInt16 s = 0; s < segmentCount; ++s) {
    if (s > 0) {
      // The direction of the next segment, halfway between its end planes. In the 90 degree
      // example it is (1, 0), and the line from (10, 10) meets the next end plane at (-10, 10).
      const Vector3d t = Turned(Negated(nPrev), ch, sh);
      const Vector3d nNext = Turned(nPrev, ca, sa);
      const double dNext = -VectorDot(&nNext, &centre);
      for (SInt16 i = 0; i < k; ++i) {
        near[std::size_t(i)] = far[std::size_t(i)];
        // The near outline is the last far one raised, and the far outline is found from it at the
        // same height, so each segment is level in itself. With a rise of 0.5 the third segment
        // stands 1.0 above the first.
        VectorComponent(near[std::size_t(i)], AxisRole(gAxisZ)) += rise;
        IntersectLinePlane(&near[std::size_t(i)], &t, &nNext, dNext, &far[std::size_t(i)]);
      }
      nPrev = nNext;
    }
    VLUser3DObject* segment = MakeSegment(k);
    // Listed first, so that whatever fails later takes it out with the rest.
    Place(segment, made);
    segment->SetArrayPointers();
    for (SInt16 i = 0; i < k; ++i) {
      segment->vertices[i] = ToWorld(near[std::size_t(i)]);
      segment->vertices[k + i] = ToWorld(far[std::size_t(i)]);
    }
    FinishSegment(segment);
    segment->SetPhase(object->phase);
    segment->SetColor(&colour);
    segment->SetMaterialIndex(object->GetMaterialIndex());
    segment->MarkChanged();
    segment->Select();
  }
}

VLUser3DObject* CDuplicator::MakeSegment(SInt16 k) {
  // Owned while its store is made: that may raise as well as fail.
  if (k == 4) {
    Owned<VLCube> cube(new (std::nothrow) VLCube);
    ThrowIfNoMemory(cube.get());
    // Resetting the owner turns a false return into the same raise as a failed allocation, and
    // disposes the unfinished object.
    if (!cube->InitStorage()) cube.reset();
    ThrowIfNoMemory(cube.get());
    return cube.release();
  }
  Owned<VLPolyline> extrusion(new (std::nothrow) VLPolyline);
  ThrowIfNoMemory(extrusion.get());
  if (!extrusion->InitExtrusion(k)) extrusion.reset();
  ThrowIfNoMemory(extrusion.get());
  return extrusion.release();
}

// Runs after the vertices are set, since the face planes are computed from them. An extrusion has
// its caps and sides ordered before its planes are calculated.
void CDuplicator::FinishSegment(VLUser3DObject* segment) {
  if (auto* extrusion = dynamic_cast<VLPolyline*>(segment)) {
    extrusion->OrientCapsAndSides();
    extrusion->CalcFacePlanes();
    extrusion->OrientFaces();
    extrusion->CheckConvexity();
    extrusion->UpdateBoundingBox();
    return;
  }
  segment->CalcFacePlanes();
  segment->OrientFaces();
}
