// Blocks: the store and topology, the creating drag, corner drags, canonical numbering.
#include "VLCube.h"

#include <cmath>
#include <new>

#include "BoxLayout.h"
#include "DrawingPlane.h"
#include "GeometryKernel.h"
#include "ObjectInfoRecord.h"
#include "PhaseRecord.h"
#include "Unwinding.h"

// Kept between calls so that each later step of a drag finds the same corner. DragCorner sets it
// on the first step, and again after PushFace, which may change the dragged corner's number.
SInt16 gBlockFixedCorner = 0;

namespace {

Vector3d Minus(const Vector3d& a, const Vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vector3d ToPlane(const Vector3d& world) {
  Vector3d out;
  WorldToDrawingPlane(&world, &out);
  return out;
}

Vector3d ToWorld(const Vector3d& plane) {
  Vector3d out;
  DrawingPlaneToWorld(&plane, &out);
  return out;
}

// The matrix (rows, translation in column 3) of scaling about the centre along the drawing
// plane's axes, seen in world coordinates: the block's openings follow it through Transform.
Matrix4d ScaleInDrawingPlane(const Vector3d& centre, const Vector3d& factors) {
  const auto map = [&](const Vector3d& world) {
    Vector3d p = ToPlane(world);
    ScalePointAbout(&p, &centre, &factors);
    return ToWorld(p);
  };
  // The images of the origin and the three unit points fix the whole mapping: each column is a
  // unit point's image less the origin's, and the origin's image is the translation. With the
  // drawing plane equal to the world, centre (1, 0, 0) and factors (2, 1, 1), the origin goes to
  // (-1, 0, 0) and (1, 0, 0) stays, so column 0 is (2, 0, 0).
  const Vector3d origin = map({0, 0, 0});
  const Vector3d axes[3] = {Minus(map({1, 0, 0}), origin), Minus(map({0, 1, 0}), origin),
                            Minus(map({0, 0, 1}), origin)};
  Matrix4d m;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.at(r, c) = VectorComponent(axes[c], r);
    m.at(r, 3) = VectorComponent(origin, r);
  }
  m.at(3, 3) = 1.0;
  return m;
}

// The three faces that meet at each corner, in the layout's numbering.
constexpr SInt16 kCornerFaces[boxlayout::kCorners][3] = {{0, 1, 4}, {0, 3, 4}, {0, 2, 3}, {0, 1, 2},
                                                          {1, 4, 5}, {3, 4, 5}, {2, 3, 5}, {1, 2, 5}};

}  // namespace

// ---- Store and topology ----

Boolean VLCube::InitStorage() {
  boxlayout::BuildBox(this);
  // A missing store is the only sign of failure here, so it is tested before any field of the new
  // block is set.
  if (!storage) return false;
  typeCode = kObjectTypeBlock;
  color = gDefaultObjectColor;
  rotationAngle = 0.0;
  hidden = 0;
  ownedPartsShown = 0;
  hasOwnedParts = 1;
  currentOpening = -1;
  phase = gCurrentPhase;
  changed = 1;
  needsRedraw = 1;
  referenceVertex = 0;
  return true;
}

Boolean VLCube::SetCorners(const Vector3d corners[8]) {
  if (!InitStorage()) return false;
  // InitStorage has just built the store, so the pointers must be set before the corners are
  // written through them.
  SetArrayPointers();
  for (SInt16 i = 0; i < boxlayout::kCorners; ++i) vertices[i] = corners[i];
  needsRedraw = 1;
  CalcFacePlanes();
  referenceVertex = 0;
  return true;
}

void VLCube::BuildTopology() {
  // The old loop blocks go first: BuildBox gives the faces new ones, and nothing would refer to
  // the old ones afterwards.
  ReleaseFaceLoops(0, faceCount);
  boxlayout::BuildBox(this);
  currentOpening = -1;
  hasOwnedParts = 1;
  needsRedraw = 1;
}

void VLCube::RebuildTopology() {
  boxlayout::RewriteBoxTopology(this);
  currentOpening = -1;
  hasOwnedParts = 1;
  needsRedraw = 1;
}

void VLCube::SetFaceCoordinate(SInt16 i0, SInt16 i1, SInt16 i2, SInt16 i3, SInt16 axis, double value) {
  changed = 1;
  SetArrayPointers();
  // An index outside the vertices is skipped while the others still move. The value is written
  // into the stored world coordinates, with no conversion to the drawing plane.
  for (SInt16 i : {i0, i1, i2, i3})
    if (i >= 0 && i < vertexCount) VectorComponent(vertices[i], AxisRole(axis)) = value;
  CalcFacePlanes();
}

double VLCube::ExtremeCoordinate(SInt16 axis, Boolean largest) {
  SetArrayPointers();
  double extreme = largest ? -kGeomSearchStart : kGeomSearchStart;
  for (SInt16 i = 0; i < vertexCount; ++i) {
    const double c = VectorComponent(vertices[i], AxisRole(axis));
    extreme = largest ? std::max(extreme, c) : std::min(extreme, c);
  }
  return extreme;
}

void VLCube::PutLongSideFirst() {
  SetArrayPointers();
  if (vertexCount < boxlayout::kCorners) return;
  // With side 0-1 of length 2 and side 1-2 of length 5, the turn puts old corners 1 and 2 at
  // places 0 and 1, so edge 0 becomes 5 long. Equal sides are left alone.
  if (VectorDistance(&vertices[0], &vertices[1]) >= VectorDistance(&vertices[1], &vertices[2])) return;
  // Both rings turn by the same step, so corner i stays paired with corner i + 4.
  for (SInt16 ring : {0, 4}) {
    const Vector3d first = vertices[ring];
    for (SInt16 i = 0; i < 3; ++i) vertices[ring + i] = vertices[ring + i + 1];
    vertices[ring + 3] = first;
  }
}

SInt16 VLCube::OppositeCorner(SInt16 corner) { return boxlayout::OppositeCorner(corner); }

Boolean VLCube::AlwaysTrue() { return true; }

SInt16 VLCube::OppositeFace(SInt16 face) { return boxlayout::OppositeFace(face); }

void VLCube::Canonicalize() {
  SetArrayPointers();
  if (faceCount != boxlayout::kFaces) return;
  // New index of the face with the smallest, then the largest, normal component per axis.
  struct AxisSides {
    int axis;
    SInt16 low, high;
  };
  constexpr AxisSides kSides[3] = {{2, 0, 5}, {1, 4, 2}, {0, 1, 3}};
  // Indexed by the layout's face number, this gives the present record that belongs there; -1
  // marks a number not yet filled.
  SInt16 recordFor[boxlayout::kFaces] = {-1, -1, -1, -1, -1, -1};
  bool given[boxlayout::kFaces] = {};
  for (const AxisSides& side : kSides) {
    SInt16 low = -1, high = -1;
    double lowest = 1.0, highest = -1.0;
    for (SInt16 f = 0; f < faceCount; ++f) {
      const double n = VectorComponent(Vector3d{faces[f].a, faces[f].b, faces[f].c}, side.axis);
      if (n < lowest) lowest = n, low = f;
      if (n > highest) highest = n, high = f;
    }
    for (const auto& [face, index] : {std::pair{low, side.low}, std::pair{high, side.high}}) {
      // A face that wins two places, or a place with no winner, means the six faces cannot be
      // matched to the layout. Nothing has been written yet, so the block stays as it was.
      if (face < 0 || given[face]) return;
      given[face] = true;
      recordFor[index] = face;
    }
  }
  // The corners by the faces that meet there, found before the records move.
  if (vertexCount != boxlayout::kCorners) return;
  Vector3d corners[boxlayout::kCorners];
  for (SInt16 c = 0; c < boxlayout::kCorners; ++c) {
    const FaceRecord* meeting[3];
    for (int k = 0; k < 3; ++k) meeting[k] = &faces[recordFor[kCornerFaces[c][k]]];
    SInt16 shared = -1;
    const SInt16* first = LoopEntries(*meeting[0]);
    // Walks the first face's loop for a vertex that the other two faces also list. Corner 0, for
    // instance, is the vertex common to the faces that become 0, 1 and 4.
    for (SInt16 i = 0; first && i < meeting[0]->loopCount && shared < 0; ++i) {
      const bool inOthers = FaceHasVertex(recordFor[kCornerFaces[c][1]], first[i]) &&
                            FaceHasVertex(recordFor[kCornerFaces[c][2]], first[i]);
      if (inOthers && first[i] >= 0 && first[i] < vertexCount) shared = first[i];
      SetArrayPointers();
      first = LoopEntries(*meeting[0]);
    }
    if (shared < 0) return;
    corners[c] = vertices[shared];
  }
  // The records are copied out first, because reordering them in place would overwrite some that
  // are still to be read.
  FaceRecord records[boxlayout::kFaces];
  for (SInt16 i = 0; i < boxlayout::kFaces; ++i) records[i] = faces[recordFor[i]];
  for (SInt16 i = 0; i < boxlayout::kFaces; ++i) faces[i] = records[i];
  for (SInt16 c = 0; c < boxlayout::kCorners; ++c) vertices[c] = corners[c];
  // The moved records still carry loops in the old vertex numbers, so the topology is rewritten
  // before planes and orientation are worked out.
  RebuildTopology();
  CalcFacePlanes();
  OrientFaces();
}

// ---- Drags ----

void VLCube::VerticesToPlane() {
  SetArrayPointers();
  for (SInt16 i = 0; i < vertexCount; ++i) vertices[i] = ToPlane(vertices[i]);
}

void VLCube::VerticesToWorld() {
  SetArrayPointers();
  for (SInt16 i = 0; i < vertexCount; ++i) vertices[i] = ToWorld(vertices[i]);
}

Boolean VLCube::BuildGeometry(VLViewTransform*, SInt16 continuing, const Vector3d* point, SInt16, VLViewPane*) {
  changed = 1;
  SetArrayPointers();
  if (!continuing) {
    typeCode = kObjectTypeBlock;
    SetColor(&gDefaultObjectColor);
    // The anchor is kept in world coordinates here and converted on each step, whereas DragCorner
    // stores its anchor in drawing plane coordinates.
    Anchor() = *point;
    SetArrayPointers();
    for (SInt16 i = 0; i < vertexCount; ++i) vertices[i] = *point;
    Select();
  }
  const Vector3d p = ToPlane(*point), anchor = ToPlane(Anchor());
  // From here until VerticesToWorld the vertices hold drawing plane coordinates, so planes must
  // not be computed in between.
  VerticesToPlane();
  // Per drawing axis, the corners on the max side and those on the min side.
  struct AxisCorners {
    SInt16 role;
    SInt16 high[4], low[4];
  };
  // Corner 0 is on the low side of all three axes and corner 6 on the high side of all three.
  const AxisCorners kAxes[3] = {{AxisRole(gAxisX), {1, 2, 5, 6}, {0, 3, 4, 7}},
                                {AxisRole(gAxisY), {2, 3, 6, 7}, {0, 1, 4, 5}},
                                {AxisRole(gAxisZ), {4, 5, 6, 7}, {0, 1, 2, 3}}};
  for (const AxisCorners& axis : kAxes) {
    const double to = VectorComponent(p, axis.role), from = VectorComponent(anchor, axis.role);
    // Sorting the two ends lets the drag run either way: from an anchor at 10 to a point at 4,
    // high is 10 and low is 4. Equal ends leave the block flat on that axis.
    const double high = to - from <= 0 ? from : to, low = to - from <= 0 ? to : from;
    for (int k = 0; k < 4; ++k) {
      VectorComponent(vertices[axis.high[k]], axis.role) = high;
      VectorComponent(vertices[axis.low[k]], axis.role) = low;
    }
  }
  VerticesToWorld();
  CalcFacePlanes();
  OrientFaces();
  return true;
}

void VLCube::StretchToHandle(SInt16* corner, const Vector3d* point, VLViewTransform* view, Boolean continuing) {
  if (HasCurrentOpening())
    VLOpeningOwner::StretchToHandle(corner, point, view, continuing);
  else
    DragCorner(corner, point, continuing);
  MarkChanged();
  CalcFacePlanes();
}

void VLCube::DragCorner(SInt16* corner, const Vector3d* point, Boolean continuing) {
  SetArrayPointers();
  SInt16 d = *corner;
  if (d < 0 || d >= vertexCount || vertexCount != boxlayout::kCorners) return;
  if (!continuing) {
    // The first step records the fixed corner, the dragged corner and the diagonal between them,
    // in drawing plane coordinates; later steps scale against these.
    gBlockFixedCorner = OppositeCorner(d);
    FixedCorner() = ToPlane(vertices[gBlockFixedCorner]);
    Anchor() = ToPlane(vertices[d]);
    Diagonal() = Minus(Anchor(), FixedCorner());
  }
  Vector3d p = ToPlane(*point);
  // A flat block is pushed out along each flat axis the point leaves first.
  {
    // Scaling cannot give a flat axis any extent, since zero times a factor is still zero. If both
    // corners have height 0 and the point has height 3, the push is 3 along that axis.
    const Vector3d at = ToPlane(vertices[d]), fixed = ToPlane(vertices[gBlockFixedCorner]);
    Vector3d push;
    bool any = false;
    for (int k = 0; k < 3; ++k) {
      if (VectorComponent(fixed, k) == VectorComponent(at, k) && VectorComponent(p, k) != VectorComponent(at, k)) {
        VectorComponent(push, k) = VectorComponent(p, k) - VectorComponent(at, k);
        any = true;
      }
    }
    if (any) {
      // The push is a direction, so the image of the origin is subtracted to drop the plane's
      // translation.
      const Vector3d worldPush = Minus(ToWorld(push), ToWorld({0, 0, 0}));
      PushFace(&worldPush, &d);
      *corner = d;
      gBlockFixedCorner = OppositeCorner(d);
      SetArrayPointers();
    }
  }
  // Read again because the push may have changed both the corner's number and its position.
  const Vector3d at = ToPlane(vertices[d]);
  if (HasCurrentFace()) {
    // The corner stays in the plane through it parallel to the selected face.
    const FaceRecord& face = faces[currentFace];
    const Vector3d worldNormal{face.a, face.b, face.c};
    Vector3d n = Minus(ToPlane(worldNormal), ToPlane({0, 0, 0}));
    // Chosen so that the plane passes through the corner: with normal (0, 0, 1) and the corner at
    // height 5, the offset is -5.
    const double offset = -VectorDot(&n, &at);
    const int A = AxisRole(gAxisX), B = AxisRole(gAxisY), C = AxisRole(gAxisZ);
    const bool onlyAlongC =
        VectorComponent(p, A) == VectorComponent(at, A) && VectorComponent(p, B) == VectorComponent(at, B);
    const double nA = VectorComponent(n, A), nB = VectorComponent(n, B), nC = VectorComponent(n, C);
    if (onlyAlongC) {
      // The plane is perpendicular to C, so a move along C alone would leave it; the corner stays
      // where it is.
      if (nA == 0 && nB == 0) {
        p = at;
      } else {
        // With C taken from the point, the plane leaves the line nA a + nB b = rhs. For normal (1,
        // 0, 1), the corner at the origin and the point at C = 2, rhs is -2 and A becomes -2.
        const double rhs = -(nC * VectorComponent(p, C) + offset);
        if (nB == 0) {
          VectorComponent(p, B) = VectorComponent(at, B);
          VectorComponent(p, A) = rhs / nA;
        } else {
          // The foot of the corner on the line nA a + nB b = rhs.
          const double excess = (nA * VectorComponent(at, A) + nB * VectorComponent(at, B) - rhs) / (nA * nA + nB * nB);
          VectorComponent(p, A) = VectorComponent(at, A) - excess * nA;
          VectorComponent(p, B) = VectorComponent(at, B) - excess * nB;
        }
      }
    } else if (std::fabs(PlaneEvaluate(&p, &n, offset)) > kCoincidentTolerance) {
      Vector3d alongC;
      VectorComponent(alongC, C) = 1.0;
      Vector3d onPlane;
      // Sliding along C keeps the point's A and B. When that cannot reach the plane, the next step
      // goes along the normal instead.
      if (nC != 0 && IntersectLinePlane(&p, &alongC, &n, offset, &onPlane)) p = onPlane;
      if (std::fabs(PlaneEvaluate(&p, &n, offset)) > kCoincidentTolerance && IntersectLinePlane(&p, &n, &n, offset, &onPlane))
        p = onPlane;
    }
  }
  Vector3d factors{1, 1, 1};
  for (int k = 0; k < 3; ++k) {
    const double diagonal = VectorComponent(Diagonal(), k);
    // With the fixed corner at 2, a diagonal of 4 and the point at 10, the factor is 2. A point
    // beyond the fixed corner gives a negative factor, and a zero diagonal keeps the factor 1,
    // which also avoids dividing by zero.
    if (diagonal != 0) VectorComponent(factors, k) = (VectorComponent(p, k) - VectorComponent(FixedCorner(), k)) / diagonal;
  }
  // The working plane's axes need not be the world's, so the scaling then goes through a world
  // matrix.
  if (gWorkingPlaneOn) {
    const Matrix4d m = ScaleInDrawingPlane(FixedCorner(), factors);
    Transform(&m);
    GeometryChanged();
  } else {
    ScaleAbout(&FixedCorner(), &factors);
  }
  SetArrayPointers();
  // Measured from where the corner landed, so that the next factor applies to the block as it now
  // is: after growing from 4 to 8, a point 10 from the fixed corner gives 1.25.
  Diagonal() = Minus(ToPlane(vertices[d]), FixedCorner());
}

// ---- Overrides ----

Boolean VLCube::FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16* unused,
                           Boolean checkModel, VLViewTransform* view) {
  if (HasCurrentOpening()) return VLOpeningOwner::FindHandle(modelPoint, panePoint, handle, unused, checkModel, view);
  *handle = FindVertexHandle(modelPoint, panePoint, checkModel);
  if (*handle >= 0) return true;
  // Despite its name, this argument receives the edge handle; a caller passing null gets corner
  // handles only.
  if (unused) *unused = FindEdgeHandle(modelPoint, panePoint, checkModel, view);
  return unused && *unused >= 0;
}

void VLCube::MoveVertex(SInt16 vertex, const Vector3d* position, long unused) {
  changed = 1;
  VLOpeningOwner::MoveVertex(vertex, position, unused);
  CalcFacePlanes();
}

void VLCube::MoveEdge(SInt16 edge, Vector3d* offset, long unused) {
  MarkChanged();
  VLOpeningOwner::MoveEdge(edge, offset, unused);
  CalcFacePlanes();
  OrientFaces();
}

void VLCube::Flip(SInt16 axisCode, double planeOffset, double shift) {
  VLOpeningOwner::Flip(axisCode, planeOffset, shift);
  NotifyInfoBox(kInfoChanged);
}

VLUser3DObject* VLCube::MakeCopy(VLUser3DObject* target) {
  // Made here so that the new copy is a VLCube; a target passed in is used as it is.
  if (!target) target = NewCopyTarget<VLCube>();
  return VLOpeningOwner::MakeCopy(target);
}
