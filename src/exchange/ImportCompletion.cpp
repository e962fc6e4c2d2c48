/*
 * Fills imported objects with vertices and faces and then finishes them. The polyline, flat face
 * and polyhedron finishers begin with the same check of the vertices, so that no box, plane or
 * orientation is worked out from a bad point. Planes come before orientation, and the faces of a
 * sheet are built last. A group takes its own path, without the vertex check.
 */
#include "ImportCompletion.h"

#include <cmath>

#include "BoxLayout.h"
#include "CGroup.h"
#include "DETException.h"
#include "VLPolyline.h"

namespace {

// Raises at the first coordinate that is infinite or not a number, before the screen point count
// and the two flags are set.
void MarkBuilt(VLPolyline* object) {
  object->SetArrayPointers();
  for (SInt16 i = 0; i < object->vertexCount; ++i) {
    const Vector3d& p = object->vertices[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      ThrowError(kDEErrorErrorReadingFile, Str255("An imported point is not a finite number"));
  }
  object->screenPointCount = object->vertexCount;
  object->changed = 1;
  object->needsRedraw = 1;
}

// Lenient orientation for one call, set back however the call ends.
struct LenientOrientation {
  // Initialised before the constructor's body runs, so it holds the caller's setting and not the 1
  // set there.
  UInt8 saved = gLenientOrientation;
  LenientOrientation() { gLenientOrientation = 1; }
  ~LenientOrientation() { gLenientOrientation = saved; }
};

}  // namespace

void CompletePolyline(VLPolyline* polyline, bool withFaces) {
  MarkBuilt(polyline);
  polyline->UpdateBoundingBox();
  if (withFaces) polyline->BuildSheetFaces(polyline->vertexCount);
}

void CompleteFlatFace(VLPolyline* polyline) {
  MarkBuilt(polyline);
  polyline->CalcFacePlanes();
  polyline->OrientFaces();
  polyline->UpdateBoundingBox();
  polyline->BuildSheetFaces(polyline->vertexCount);
}

void CompletePolyhedron(VLPolyline* solid, bool lenient) {
  MarkBuilt(solid);
  solid->CalcFacePlanes();
  if (lenient) {
    LenientOrientation scope;
    solid->OrientFaces();
  } else {
    solid->OrientFaces();
  }
  solid->CheckConvexity();
  solid->UpdateBoundingBox();
}

void CompleteGroup(CGroup* group, SInt16 phase) {
  group->changed = 1;
  group->needsRedraw = 1;
  group->SyncAttachedTransformer();
  group->RecalcBox();
  group->CalcScreenBounds();
  group->CalcFacePlanes();
  group->phase = phase;
}

void FillVertices(VLUser3DObject* object, const std::vector<Vector3d>& points) {
  object->SetArrayPointers();
  for (std::size_t k = 0; k < points.size(); ++k) object->vertices[k] = points[k];
  object->vertexCount = SInt16(points.size());
}

void AppendFace(VLUser3DObject* object, const std::vector<SInt16>& loop) {
  // The block is made before faceCount moves: if making it raises, the object has no half-filled
  // face.
  Handle block = boxlayout::NewLoopBlock(loop.data(), SInt16(loop.size()));
  object->SetArrayPointers();
  FaceRecord& face = object->faces[object->faceCount++];
  face = FaceRecord{};
  face.loop = block;
  face.loopCount = SInt16(loop.size());
}
