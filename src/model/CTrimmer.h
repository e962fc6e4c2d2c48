// One cutting plane, and the making of closed objects from the face pieces an object leaves on
// one side of it. The object side of a cut is VLUser3DObject::TrimWith: it asks whether the plane
// crosses it, clips every face against both sides and hands each side's TrimPiece list to
// BuildPieces, which repairs pieces whose outline runs along the cut, groups the pieces into
// connected shells and makes one object per shell, closed in the plane.
//
// A point p lies in front of the plane when n . p + d >= 0, behind it otherwise, and on it, for
// the repairs, when |n . p + d| < 1e-5. Edges are EdgeRecords (from, to) of point indices into one
// piece's points, in non-relocatable blocks. Memory that runs out raises kDEErrorNotEnoughMemory
// (kDEErrorNilPointer for a node of RebuildLoops) after freeing what the step made.
#pragma once

#include "CCollaborator.h"
#include "GeometryStore.h"
#include "MacTypes.h"
#include "VLArray.h"
#include "Vector3d.h"

// The objects appended to a list after its first `kept` items: taken off the list and disposed
// when the guard goes before the work finished, so that a failed cut leaves the list as it was.
struct CutObjectsGuard {
  VLArray* list;
  long kept;
  bool finished = false;
  ~CutObjectsGuard();
};

class CTrimmer : public CCollaborator {
  VL_REGISTERED_CLASS(CTrimmer, CCollaborator)

 public:
  CTrimmer() = default;

  void SetPlane(const Vector3d* normal, double offset);

  // Whether the points lie on both sides: each later point is compared with the side of the first
  // (a point on the plane counts as in front). False for fewer than two points.
  virtual Boolean Crosses(SInt16 count, const Vector3d* points);
  virtual void GetPlane(Vector3d* normal, double* offset);
  // Takes over the piece list (freeing every node, whatever happens) and appends to the list one
  // new object per connected shell of pieces: a VLCube for fewer than 6 pieces, a CPolyhedron
  // for more, each closed by faces in the plane. A piece that shares no edge with another makes
  // none. On a failure the objects it appended are taken off the list again and disposed.
  virtual void BuildPieces(Handle pieces, VLArray* objects);
  // Whether the first point lies on the plane or in front of it; false without points.
  virtual Boolean IsInFront(SInt16 count, const Vector3d* points);
  // Moves from *list to the front of *gathered every node that shares an edge with the piece: at
  // least two of the piece's points each coincide (within 1e-5 on every axis) with a point of the
  // node. The nodes keep their order in *list, reversed in front of *gathered.
  virtual void GatherConnected(Handle piece, Handle* list, Handle* gathered);
  // A piece with three or more points on the plane whose outline runs along the cut and back is
  // replaced in place (*node, linked to the old successor) by its separate outlines: true. False,
  // nothing changed, for any other piece.
  virtual Boolean SplitPiece(Handle* node);
  // Follows the edges into loops (from the first edge not yet used, each time on along the first
  // unused edge from the last point, until the loop closes or no edge goes on), each a new node,
  // the later before the earlier; they take the place of *node as SplitPiece says: true. False
  // when no node was made.
  virtual Boolean RebuildLoops(Handle* node, const EdgeRecord* edges, SInt16 edgeCount);
  // Adds a point at the end of a points block (made for the first point) and counts it.
  virtual void AppendPoint(SInt16* count, Handle* points, const Vector3d* point);
  // The piece's ring of edges, each edge lying in the plane split at every other point on the
  // plane strictly between its ends (along the axis on which the ends differ most), then the
  // back-and-forth pairs cancelled (RemoveOpposedEdges): its answer. The block is the caller's;
  // without one, *edgeCount 0, *edges null and false.
  virtual Boolean SplitCutEdges(SInt16 count, const Vector3d* points, const UInt8* marks, SInt16* edgeCount,
                                Ptr* edges);
  // Removes, pair by pair, the first edge i and the first later edge j that runs back along it,
  // keeping the order of the others: true when a pair went.
  virtual Boolean RemoveOpposedEdges(SInt16* edgeCount, Ptr* edges);
  // A new block of one byte per point, 1 for a point on the plane: the number on it. Without a
  // block, 0.
  virtual SInt16 MarkOnPlane(SInt16 count, const Vector3d* points, Ptr* marks);

 private:
  Vector3d normal;
  double offset = 0.0;
};
