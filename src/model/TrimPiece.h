// The face pieces a cut leaves on one side of its plane: a singly linked list of nodes, each a
// relocatable block holding the handle of its points (Vector3d, in loop order), their count and
// the handle of the next node (null at the end). Whoever holds the head owns every node and
// every point block of the list.
#pragma once

#include "MacTypes.h"
#include "Vector3d.h"

struct TrimPiece {
  Handle points = nullptr;
  SInt16 count = 0;
  Handle next = nullptr;
};

// The record of a node; valid until a block moves.
inline TrimPiece& PieceOf(Handle node) { return *reinterpret_cast<TrimPiece*>(*node); }
inline const Vector3d* PiecePoints(Handle node) {
  const TrimPiece& piece = PieceOf(node);
  return piece.points ? reinterpret_cast<const Vector3d*>(*piece.points) : nullptr;
}

// A new node holding the points block (which it takes over) before next. Raises
// kDEErrorNotEnoughMemory, the points block then still the caller's.
Handle NewTrimPiece(Handle points, SInt16 count, Handle next);
// Frees the node, its points and every node after it. Null is an empty list.
void FreeTrimPieces(Handle head);
// The number of nodes from the head on.
long CountTrimPieces(Handle head);

// The list freed when its owner goes (an exception leaving the scope above all); release() hands
// it on.
class TrimPieceList {
 public:
  TrimPieceList() = default;
  explicit TrimPieceList(Handle head) : head_(head) {}
  ~TrimPieceList() { FreeTrimPieces(head_); }
  TrimPieceList(const TrimPieceList&) = delete;
  TrimPieceList& operator=(const TrimPieceList&) = delete;

  // The head, which the holder may relink.
  Handle& Head() { return head_; }
  // Makes a node of the points (taken over) the new head. Raises as NewTrimPiece does.
  void Prepend(Handle points, SInt16 count) { head_ = NewTrimPiece(points, count, head_); }
  Handle Release() {
    Handle head = head_;
    head_ = nullptr;
    return head;
  }

 private:
  Handle head_ = nullptr;
};
