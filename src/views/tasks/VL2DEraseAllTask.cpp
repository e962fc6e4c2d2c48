/*
 * Erases a sketch overlay after copying it, and undoes by exchanging the overlay with that copy.
 */
#include "tasks/VL2DEraseAllTask.h"

#include "CBitMap.h"
#include "pane/internal/SketchOverlay.h"

void VL2DEraseAllTask::IVL2DEraseAllTask(VLViewPane* inPane, CBitMap* inOverlay) {
  Init(kEraseName);
  pane = inPane;
  overlay = inOverlay;
  backup = nullptr;
  changed = 0;
}

Boolean VL2DEraseAllTask::HasChanged() { return changed; }

void VL2DEraseAllTask::SaveBackup(const LongRect* rect) { backup = vlviews::CopyOverlay(pane, overlay, rect); }

void VL2DEraseAllTask::Do() {
  LongRect all;
  overlay->GetBounds(&all);
  changed = 0;
  SaveBackup(&all);
  changed = 1;
  // LongEraseRect is given no bitmap, so it must run between BeginDrawing and EndDrawing to reach
  // the overlay.
  overlay->BeginDrawing();
  LongEraseRect(&all);
  overlay->EndDrawing();
}

void VL2DEraseAllTask::Undo() { vlviews::ExchangeOverlay(pane, overlay, backup); }

void VL2DEraseAllTask::Dispose() {
  vlviews::ReleaseSketchTask(pane, this, backup);
  CTask::Dispose();
}
