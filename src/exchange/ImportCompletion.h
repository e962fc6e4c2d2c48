// How an imported object is finished once its vertices, edges and faces are in, as the model's
// own builders finish theirs. Each raises kDEErrorErrorReadingFile for a vertex that is not a
// finite number (a damaged drawing), and kDEErrorNotEnoughMemory as the model does.
#pragma once

#include <vector>

#include "MacTypes.h"
#include "Vector3d.h"

class CGroup;
class VLPolyline;
class VLUser3DObject;

// The object's vertices and vertex count become the points (within its capacity).
void FillVertices(VLUser3DObject* object, const std::vector<Vector3d>& points);
// Appends a face of the loop (within the face capacity); raises kDEErrorNotEnoughMemory.
void AppendFace(VLUser3DObject* object, const std::vector<SInt16>& loop);

// A polyline: its box, then, with faces, the two faces of its vertex loop.
void CompletePolyline(VLPolyline* polyline, bool withFaces);
// A flat face (a 3D face, a strip quadrilateral, a wall panel): planes, orientation, box, then the
// two faces of its vertex loop.
void CompleteFlatFace(VLPolyline* polyline);
// A polyhedron: planes, orientation (settling every face, for a polyface mesh, when lenient),
// convexity, box.
void CompletePolyhedron(VLPolyline* solid, bool lenient);
// A group whose members are in: its frame, box, screen bounds and planes, and its phase.
void CompleteGroup(CGroup* group, SInt16 phase);
