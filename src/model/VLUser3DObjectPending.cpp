// Operations whose own files come later: each answers its neutral result (nothing done, false,
// -1, no block) until its file takes it over. Object classes may already override them.
#include "VLUser3DObject.h"

// Geometry from polygons.
void VLUser3DObject::CreateObjectFromPolys(Handle, const Vector3d*, double) {}
void VLUser3DObject::CapPlane(const Vector3d*, double, FaceRecord*, SInt16*, Vector3d*, SInt16) {}
Boolean VLUser3DObject::HasEdge(SInt16, SInt16, const EdgeRecord*, SInt16) { return false; }
void VLUser3DObject::RemoveRepeatedLoopVertices(FaceRecord*, SInt16*) {}
void VLUser3DObject::BuildSheetFaces(SInt16) {}

// Trimming.
Boolean VLUser3DObject::TrimWith(CTrimmer*, VLArray*, VLArray*) { return false; }
Boolean VLUser3DObject::IsCrossedBy(CTrimmer*) { return false; }
Boolean VLUser3DObject::LiesInFrontOf(CTrimmer*) { return false; }
