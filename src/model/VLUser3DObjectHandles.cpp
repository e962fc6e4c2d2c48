// What lies under the mouse or near a model point: vertex and edge handles, the vertex a point
// snaps to, where a ray in a face leaves it, the face behind a point, and the current face's
// centre and farthest edge. Screen tests read the pane positions the last drawing left in
// screenPoints; model tests compare each coordinate on its own.
#include <cmath>

#include "ExtentSearch.h"
#include "GeometryKernel.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"

namespace {

constexpr double kHandlePixels = 3.0;    // a handle is hit less than this far both ways
constexpr double kHandleModel = 5.0;     // and, checking the model point, this near on each axis
constexpr double kRayMinimum = 0.0001;   // a face behind a point lies farther than this
// In multiples of the direction's length, like every distance along the ray in RayToFaceEdge. A
// smaller value is taken as the side the origin itself lies on, so a ray that starts on a side
// runs on to the next one.
constexpr double kFaceEdgeMinimum = 0.001;
constexpr double kRaySearchStart = 9999.0;

Vector3d NormalOf(const FaceRecord& face) { return Vector3d{face.a, face.b, face.c}; }

bool WithinEachAxis(const Vector3d& a, const Vector3d& b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The root is left out because the results are only compared with one another.
double SquaredPaneDistance(const Vector3d& projected, Point panePoint) {
  const double dh = projected.x - panePoint.h, dv = projected.y - panePoint.v;
  return dh * dh + dv * dv;
}

bool NearOnPane(const Vector3d& projected, Point panePoint) {
  return std::fabs(projected.x - panePoint.h) < kHandlePixels && std::fabs(projected.y - panePoint.v) < kHandlePixels;
}

}  // namespace

// The difference is scaled by minus a half and then subtracted, which adds half the edge to its
// first end: for x from 2 to 10, half is -4 and the result 2 + 4 = 6. The index is not checked
// here, so callers pass one below edgeCount.
void VLUser3DObject::EdgeMidpoint(SInt16 edge, Vector3d* out) {
  SetArrayPointers();
  const Vector3d& a = vertices[edges[edge].a];
  const Vector3d& b = vertices[edges[edge].b];
  Vector3d half;
  VectorSubtract(&b, &a, &half);
  VectorScale(&half, -0.5, &half);
  VectorSubtract(&a, &half, out);
}

// ---- The current face ----

Boolean VLUser3DObject::HasCurrentFace() { return faceMode && currentFace >= 0 && currentFace < faceCount; }

// The centre is the mean of the loop's vertices, not the centre of area: corners crowded on one
// side pull it that way. Without a valid current face both outputs keep what they held.
void VLUser3DObject::GetFaceCentre(Vector3d* centre, Vector3d* normal) {
  SetArrayPointers();
  if (currentFace < 0 || currentFace >= faceCount) return;
  const FaceRecord& face = faces[currentFace];
  const SInt16* loop = LoopEntries(face);
  const SInt16 n = loop ? face.loopCount : 0;
  Vector3d sum;
  for (SInt16 k = 0; k < n; ++k) VectorAdd(&sum, &vertices[loop[k]], &sum);
  VectorDivide(&sum, double(n), centre);
  *normal = NormalOf(face);
}

// A face out of range lists no vertex, so callers may pass -1. The array pointers are set afresh
// on each call.
Boolean VLUser3DObject::FaceHasVertex(SInt16 face, SInt16 vertex) {
  SetArrayPointers();
  if (face < 0 || face >= faceCount) return false;
  const SInt16* loop = LoopEntries(faces[face]);
  for (SInt16 k = 0; loop && k < faces[face].loopCount; ++k)
    if (loop[k] == vertex) return true;
  return false;
}

// Gives the plane square to the chosen edge through its middle, as normal and offset with normal ·
// p + offset = 0, and that middle as the point. It fails only for an object without edges.
Boolean VLUser3DObject::PickFaceEdge(VLViewTransform*, Point panePoint, Vector3d* planeNormal, double* planeOffset,
                                     Vector3d* point) {
  SetArrayPointers();
  if (edgeCount <= 0) return false;
  // The side of the current face farthest from the mouse: the one whose nearer end is farthest.
  SInt16 chosen = 0;
  // Below zero so that a score of 0 still wins: with nothing projected every side of the face
  // scores 0, and the first one found is kept because ties do not replace it.
  double best = -1.0;
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    if (!FaceHasVertex(currentFace, edge.a) || !FaceHasVertex(currentFace, edge.b)) continue;
    // Never projected: no end is nearer than another.
    const double nearer =
        screenPoints ? std::fmin(SquaredPaneDistance(screenPoints[edge.a], panePoint),
                                 SquaredPaneDistance(screenPoints[edge.b], panePoint))
                     : 0.0;
    // A side with ends 10 and 20 pixels from the mouse scores 100, one with ends at 15 and 16
    // scores 225 and is preferred.
    if (nearer > best) {
      best = nearer;
      chosen = e;
    }
  }
  Vector3d middle, along;
  EdgeMidpoint(chosen, &middle);
  VectorSubtract(&vertices[edges[chosen].b], &vertices[edges[chosen].a], &along);
  VectorDivide(&along, VectorLength(&along), &along);
  *planeNormal = along;
  *planeOffset = -VectorDot(&along, &middle);
  *point = middle;
  return true;
}

// ---- Handles ----

SInt16 VLUser3DObject::FindVertexHandle(const Vector3d* modelPoint, Point panePoint, Boolean checkModel) {
  // The lowest-numbered vertex that passes is returned, not the nearest one. The model point is
  // read only when checkModel is set.
  SetArrayPointers();
  // An object never projected shows no handle.
  if (!screenPoints) return -1;
  for (SInt16 i = 0; i < vertexCount; ++i) {
    if (checkModel) {
      const Vector3d& v = vertices[i];
      if (!(std::fabs(v.x - modelPoint->x) < kHandleModel && std::fabs(v.y - modelPoint->y) < kHandleModel &&
            std::fabs(v.z - modelPoint->z) < kHandleModel))
        continue;
    }
    if (NearOnPane(screenPoints[i], panePoint)) return i;
  }
  return -1;
}

// Only vertices have stored pane positions, so each edge's middle is projected here through the
// view; without a view nothing can be hit. As with vertices, the first match wins.
SInt16 VLUser3DObject::FindEdgeHandle(const Vector3d* modelPoint, Point panePoint, Boolean checkModel,
                                      VLViewTransform* view) {
  if (!edgeHandlesShown || !view) return -1;
  SetArrayPointers();
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    // While clippedEdges is set, an edge offers its handle only if it is marked visible and both
    // its ends are unclipped; with no edgeVisible table, none does.
    if (clippedEdges && !(edgeVisible && edgeVisible[e] && vertexUnclipped[edge.a] && vertexUnclipped[edge.b])) continue;
    Vector3d middle, projected;
    EdgeMidpoint(e, &middle);
    if (checkModel && !WithinEachAxis(middle, *modelPoint, kHandleModel)) continue;
    view->ProjectPoint(&middle, &projected);
    if (NearOnPane(projected, panePoint)) return e;
  }
  return -1;
}

// An index out of range leaves the output as it was.
void VLUser3DObject::GetHandlePoint(Vector3d* out, SInt16 index, Boolean isVertex) {
  SetArrayPointers();
  if (isVertex) {
    if (index >= 0 && index < vertexCount) *out = vertices[index];
  } else if (index >= 0 && index < edgeCount) {
    EdgeMidpoint(index, out);
  }
}

// ---- Extent, nearby vertices, snapping ----

void VLUser3DObject::GetBounds(double* minX, double* minY, double* minZ, double* maxX, double* maxY, double* maxZ) {
  SetArrayPointers();
  // Entries 0 to 2 hold the minima of x, y and z, entries 3 to 5 the maxima.
  double box[6];
  StartExtent(box, 3);
  for (SInt16 i = 0; i < vertexCount; ++i) {
    const Vector3d& p = vertices[i];
    for (int k = 0; k < 3; ++k) {
      box[k] = std::fmin(box[k], VectorComponent(p, k));
      box[3 + k] = std::fmax(box[3 + k], VectorComponent(p, k));
    }
  }
  EndExtent(box, 3);
  *minX = box[0];
  *minY = box[1];
  *minZ = box[2];
  *maxX = box[3];
  *maxY = box[4];
  *maxZ = box[5];
}

// The tolerance bounds a box, not a sphere: with tolerance 5 a vertex off by 4 on each axis is
// accepted at a distance of about 6.93. Among those accepted the smallest straight distance wins,
// and the vertex is written only when one is found.
Boolean VLUser3DObject::FindVertexNear(const Vector3d* modelPoint, SInt16* vertex, double tolerance) {
  SetArrayPointers();
  bool found = false;
  double best = 0.0;
  for (SInt16 i = 0; i < vertexCount; ++i) {
    if (!WithinEachAxis(vertices[i], *modelPoint, tolerance)) continue;
    const double distance = VectorDistance(&vertices[i], modelPoint);
    if (!found || distance < best) {
      found = true;
      best = distance;
      *vertex = i;
    }
  }
  return found;
}

// The best distance carries over from call to call, so a search across several objects keeps the
// nearest vertex of them all; the caller sets it and the found flag before the first call. The
// result is true only when the point coincides with a vertex, and position and flag are then left
// alone. A snap is reported through the flag, with false returned.
Boolean VLUser3DObject::SnapToVertex(const Vector3d* point, Vector3d* position, double* bestDistance,
                                     Boolean* found, double tolerance) {
  if (!IsVisible()) return false;
  SetArrayPointers();
  for (SInt16 i = 0; i < vertexCount; ++i) {
    const Vector3d& v = vertices[i];
    if (!WithinEachAxis(v, *point, tolerance)) continue;
    // The point is a vertex already: nothing nearer can be found.
    if (v == *point) return true;
    const double distance = VectorDistance(&v, point);
    if (distance < *bestDistance) {
      *position = v;
      *bestDistance = distance;
      *found = true;
    }
  }
  return false;
}

// ---- Rays and planes across faces ----

Boolean VLUser3DObject::RayToFaceEdge(const Vector3d* origin, SInt16 face, const Vector3d* direction, Vector3d* out) {
  SetArrayPointers();
  *out = *origin;
  if (face < 0 || face >= faceCount) return false;
  const FaceRecord& record = faces[face];
  const SInt16* loop = LoopEntries(record);
  const SInt16 n = loop ? record.loopCount : 0;
  // Worked in the two axes that the face's normal leans on least.
  const double nx = std::fabs(record.a), ny = std::fabs(record.b), nz = std::fabs(record.c);
  int i, j;
  // Leaving out the axis with the largest normal component keeps the flattened face from
  // collapsing to a line. A normal of (0, 0, 1) gives x and y, (0, 1, 0) gives x and z, (1, 0, 0)
  // gives y and z.
  if (nx <= ny) {
    i = 0;
    j = ny > nz ? 2 : 1;
  } else {
    i = 1;
    j = nx > nz ? 2 : 0;
  }
  const Vector3d& P = *origin;
  const Vector3d& D = *direction;
  double best = kRaySearchStart;
  for (SInt16 k = 0; k < n; ++k) {
    const Vector3d& A = vertices[loop[k]];
    const Vector3d& B = vertices[loop[(k + 1) % n]];
    Vector3d e;
    VectorSubtract(&B, &A, &e);
    const double ei = VectorComponent(e, i), ej = VectorComponent(e, j);
    // The cross product of ray and side in the two axes; zero means they are parallel or the side
    // has no length there. From (0, 0) along (1, 0), the side (4, -1) to (4, 3) gives q = -4 and t
    // = -16 / -4 = 4.
    const double q = VectorComponent(D, j) * ei - VectorComponent(D, i) * ej;
    if (q == 0.0) continue;
    const double t = ((VectorComponent(A, j) - VectorComponent(P, j)) * ei -
                      (VectorComponent(A, i) - VectorComponent(P, i)) * ej) /
                     q;
    if (!(t >= kFaceEdgeMinimum && t < best)) continue;
    // On the side, ends included, measured along the axis in which the side is longer.
    const int along = std::fabs(ej) > std::fabs(ei) ? j : i;
    // Along its shorter axis a side may have no extent at all, and rounding could then put a true
    // crossing just outside it.
    const double c = VectorComponent(P, along) + VectorComponent(D, along) * t;
    const double a = VectorComponent(A, along), b = VectorComponent(B, along);
    if (std::fmin(a, b) <= c && c <= std::fmax(a, b)) best = t;
  }
  // On failure the output still holds the origin, copied there at the start. A crossing at 9998 or
  // beyond counts as none.
  if (!(best < kRaySearchStart - 1.0)) return false;
  VectorScale(direction, best, out);
  VectorAdd(origin, out, out);
  return true;
}

// Looks from the point against the face's normal for the nearest other face turned the opposite
// way. The output is written only when one is found.
SInt16 VLUser3DObject::FindOppositeFace(const Vector3d* point, SInt16 face, Vector3d* out) {
  SetArrayPointers();
  if (face < 0 || face >= faceCount) return -1;
  const Vector3d nf = NormalOf(faces[face]);
  SInt16 found = -1;
  double best = kRaySearchStart;
  Vector3d hitFound;
  for (SInt16 g = 0; g < faceCount; ++g) {
    if (g == face || faces[g].degenerate) continue;
    const Vector3d ng = NormalOf(faces[g]);
    const double s = -VectorDot(&nf, &ng);
    // With s positive the two normals oppose each other; other faces get -1, which the next test
    // rejects. From z = 10 on a top face (0, 0, 1) to a bottom face (0, 0, -1) with d = 0, s is 1
    // and t is 10, so the hit lies at z = 0.
    const double t = s > 0.0 ? -(VectorDot(&ng, point) + faces[g].d) / s : -1.0;
    if (!(t > kRayMinimum && t < best)) continue;
    Vector3d hit;
    VectorScale(&nf, -t, &hit);
    VectorAdd(point, &hit, &hit);
    if (!PointInFace(g, &hit, false)) continue;
    SetArrayPointers();
    best = t;
    found = g;
    hitFound = hit;
  }
  if (found >= 0) *out = hitFound;
  return found;
}

Boolean VLUser3DObject::ProjectOntoFace(const Vector3d* point, SInt16 face, Vector3d* out) {
  SetArrayPointers();
  if (face < 0 || face >= faceCount || faces[face].degenerate) return false;
  const Vector3d n = NormalOf(faces[face]);
  const double squared = VectorDot(&n, &n);
  if (squared == 0.0) return false;
  Vector3d foot;
  // Dividing by the squared length makes the foot right for a normal of any length: with normal
  // (0, 0, 2), d = -10 and z = 8, the factor is -6 / 4 = -1.5 and the foot lies at z = 8 - 3 = 5.
  VectorScale(&n, -(VectorDot(&n, point) + faces[face].d) / squared, &foot);
  VectorAdd(point, &foot, &foot);
  if (!PointInFace(face, &foot, false)) return false;
  *out = foot;
  return true;
}

// The plane holds the line from first to second and stands square on the face. Exchanging the two
// points reverses its normal.
Boolean VLUser3DObject::EdgePlane(const Vector3d* first, const Vector3d* second, SInt16 face, Vector3d* normal,
                                  double* offset) {
  SetArrayPointers();
  if (face < 0 || face >= faceCount) return false;
  const Vector3d nFace = NormalOf(faces[face]);
  Vector3d along, n;
  VectorSubtract(second, first, &along);
  VectorCross(&nFace, &along, &n);
  // No direction across the face (a zero step, or one along the normal): no plane.
  const double length = VectorLength(&n);
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  VectorDivide(&n, length, normal);
  *offset = -VectorDot(normal, first);
  return true;
}
