// Cutting an object with the trimmer's plane: every face clipped against both sides, each side's
// pieces made into new objects that take the object's attributes and the openings that fit
// them. The object itself stays as it is; putting the pieces in its place is the caller's.
#include <memory>
#include <tuple>
#include <vector>

#include "CException.h"
#include "CTrimmer.h"
#include "DETException.h"
#include "Memory.h"
#include "PointLoop.h"
#include "TrimPiece.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"

namespace {

// Opening copies not yet taken by a piece, disposed with the list.
struct OpeningCopies {
  VLArray* list;
  ~OpeningCopies() {
    if (!list) return;
    for (long i = 1; i <= list->GetNumItems(); ++i)
      if (auto* copy = static_cast<VLUser3DObject*>(list->PointerAt(i))) copy->Dispose();
    delete list;
  }
};

// A points block held by a variable that the loop routines may replace; freed unless handed on.
struct HeldPoints {
  Handle block = nullptr;
  ~HeldPoints() { PortFreeHandle(block); }
};

}  // namespace

Boolean VLUser3DObject::IsCrossedBy(CTrimmer* trimmer) {
  if (faceCount == 0) return false;
  SetArrayPointers();
  return trimmer->Crosses(vertexCount, vertices);
}

Boolean VLUser3DObject::LiesInFrontOf(CTrimmer* trimmer) {
  SetArrayPointers();
  return trimmer->IsInFront(vertexCount, vertices);
}

Boolean VLUser3DObject::TrimWith(CTrimmer* trimmer, VLArray* frontList, VLArray* backList) {
  if (!IsCrossedBy(trimmer)) return false;
  try {
    CutInto(trimmer, frontList, backList);
  } catch (const DETException&) {
    throw;
  } catch (const CException& listFailure) {
    // A list that could not grow ran out of memory: the model's memory error.
    RethrowAsDETException(listFailure, kDEErrorNotEnoughMemory);
  }
  return true;
}

void VLUser3DObject::CutInto(CTrimmer* trimmer, VLArray* frontList, VLArray* backList) {
  CutObjectsGuard newFront{frontList, frontList->GetNumItems()}, newBack{backList, backList->GetNumItems()};
  Vector3d normal, backNormal;
  double offset = 0.0;
  trimmer->GetPlane(&normal, &offset);
  VectorScale(&normal, -1.0, &backNormal);

  // Every face clipped both ways; each list is built by prepending, so it runs from the last
  // face to the first.
  TrimPieceList front, back;
  for (SInt16 f = 0; f < faceCount; ++f) {
    SetArrayPointers();
    const SInt16 n = faces[f].loopCount;
    const SInt16* loop = LoopEntries(faces[f]);
    bool inRange = loop != nullptr;
    for (SInt16 k = 0; inRange && k < n; ++k) inRange = loop[k] >= 0 && loop[k] < vertexCount;
    if (!inRange || n < 1) continue;
    HeldPoints face;
    face.block = PortAllocHandle(Size(n) * Size(sizeof(Vector3d)));
    ThrowIfMemError(kDEErrorNotEnoughMemory);
    SetArrayPointers();
    loop = LoopEntries(faces[f]);
    for (SInt16 k = 0; k < n; ++k) reinterpret_cast<Vector3d*>(*face.block)[k] = vertices[loop[k]];
    for (auto [side, sideOffset, list] : {std::tuple{&normal, offset, &front}, std::tuple{&backNormal, -offset, &back}}) {
      HeldPoints piece;
      SInt16 count = 0;
      SplitPolygonByPlane(side, sideOffset, reinterpret_cast<const Vector3d*>(*face.block), n, &piece.block, &count);
      if (!piece.block || count == 0) continue;
      AlignPointLoops(face.block, n, &piece.block, count);
      list->Prepend(piece.block, count);
      piece.block = nullptr;
    }
  }

  OpeningCopies openings{CopyOpenings()};
  for (auto [pieces, list, made] : {std::tuple{&front, frontList, &newFront}, std::tuple{&back, backList, &newBack}}) {
    if (!pieces->Head()) continue;
    trimmer->BuildPieces(pieces->Release(), list);
    for (long i = made->kept + 1; i <= list->GetNumItems(); ++i) {
      auto* object = static_cast<VLUser3DObject*>(list->PointerAt(i));
      SetArrayPointers();
      if (frame) {
        CObjectTransformer* copy = frame->Clone();
        if (!copy) ThrowError(kDEErrorNotEnoughMemory, Str255("VLUser3DObject::TrimWith: frame"));
        object->SetFrame(copy);
      }
      object->SetColor(&color);
      object->SetPhase(phase);
      object->SetMaterialIndex(materialId);
      object->SetNameText(name);
      // The openings that fit the new object go onto it.
      auto* owner = dynamic_cast<VLOpeningOwner*>(object);
      for (long k = 1; owner && openings.list && k <= openings.list->GetNumItems();) {
        auto* opening = dynamic_cast<VLOpening*>(static_cast<VLUser3DObject*>(openings.list->PointerAt(k)));
        if (opening && opening->AttachByGeometry(owner)) {
          openings.list->DeleteItem(k);
          continue;
        }
        ++k;
      }
    }
  }
  newFront.finished = newBack.finished = true;
}
