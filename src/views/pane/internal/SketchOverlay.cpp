/*
 * Copies a rectangle of a sketch overlay into a backup bit map, swaps the two for undo and redo,
 * and disposes of the backup at the end. The caller's two pointers carry the state between calls,
 * so one exchange undoes and the next redoes.
 */
#include "pane/internal/SketchOverlay.h"

#include <new>
#include <utility>

#include "BusyCursor.h"
#include "CBitMap.h"
#include "DETException.h"
#include "Unwinding.h"
#include "pane/VLViewPane.h"

namespace vlviews {

namespace {

CBitMap* NewBitMap() { return new (std::nothrow) CBitMap; }

}  // namespace

CBitMap* (*gNewSketchBitMap)() = NewBitMap;

CBitMap* CopyOverlay(VLViewPane* pane, CBitMap* overlay, const LongRect* rect) {
  CBitMap* made = gNewSketchBitMap();
  if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  Owned<CBitMap> copy(made);
  {
    const Boolean wasBusy = SetCursorBusy(true);
    const OSErr error = copy->IBitMap(SInt16(rect->right - rect->left), SInt16(rect->bottom - rect->top));
    // Restored before the error is raised, so that a failure does not leave the busy cursor
    // showing.
    SetCursorBusy(wasBusy);
    ThrowIfOSErr(error, kDEErrorNotEnoughMemory);
  }
  copy->SetTransferMode(srcOr);
  copy->SetOrigin(SInt16(rect->left), SInt16(rect->top));
  pane->Prepare();
  // A plain copy whatever the overlay's own mode: the backup must read back as the same picture.
  const SInt16 mode = overlay->GetTransferMode();
  overlay->SetTransferMode(srcCopy);
  overlay->CopyToPixMap(copy->GetPixMap(), rect);
  overlay->SetTransferMode(mode);
  return copy.release();
}

void ExchangeOverlay(VLViewPane* pane, CBitMap*& overlay, CBitMap*& backup) {
  if (!backup) return;
  std::swap(overlay, backup);
  // The pane keeps its own pointer, which would otherwise still name the bit map that is now the
  // backup.
  pane->sketchLayer = overlay;
}

void ReleaseSketchTask(VLViewPane* pane, CTask* task, CBitMap*& backup) {
  if (backup) {
    backup->Dispose();
    backup = nullptr;
  }
  // A pane that names another task by now keeps it.
  if (pane && pane->lastSketchTask == task) pane->lastSketchTask = nullptr;
}

}  // namespace vlviews
