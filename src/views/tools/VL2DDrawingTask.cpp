/*
 * Hands the pane, overlay and backup pointers to the vlviews helpers and touches no pixels itself;
 * SaveBackup has to run before Undo, since until then the backup is null.
 */
#include "tools/VL2DDrawingTask.h"

#include "pane/internal/SketchOverlay.h"

void VL2DDrawingTask::IVL2DDrawingTask(SInt16 nameIndex, VLViewPane* inPane, CBitMap* inOverlay) {
  Init(nameIndex);
  pane = inPane;
  overlay = inOverlay;
  backup = nullptr;
  changed = 0;
}

Boolean VL2DDrawingTask::HasChanged() { return changed; }

void VL2DDrawingTask::SaveBackup(const LongRect* rect) {
  backup = vlviews::CopyOverlay(pane, overlay, rect);
}

void VL2DDrawingTask::Undo() { vlviews::ExchangeOverlay(pane, overlay, backup); }

void VL2DDrawingTask::Dispose() {
  vlviews::ReleaseSketchTask(pane, this, backup);
  CMouseTask::Dispose();
}
