/*
 * Builds, frees and counts linked pieces by following each node's next handle until null.
 */
#include "TrimPiece.h"

#include "DETException.h"
#include "Memory.h"

Handle NewTrimPiece(Handle points, SInt16 count, Handle next) {
  Handle node = PortAllocHandle(Size(sizeof(TrimPiece)));
  ThrowIfMemError(kDEErrorNotEnoughMemory);
  if (!node) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  PieceOf(node) = TrimPiece{points, count, next};
  return node;
}

void FreeTrimPieces(Handle head) {
  while (head) {
    // Read before the node is freed, because the link to the rest lives inside it.
    Handle next = PieceOf(head).next;
    PortFreeHandle(PieceOf(head).points);
    PortFreeHandle(head);
    head = next;
  }
}

long CountTrimPieces(Handle head) {
  long count = 0;
  for (; head; head = PieceOf(head).next) ++count;
  return count;
}
