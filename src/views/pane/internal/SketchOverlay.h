// What the sketch tasks share: the backup copy of an overlay, the exchange that undoes and
// redoes it, and the release of a task's backup.
#pragma once

#include "LongCoordinates.h"

class CBitMap;
class CTask;
class VLViewPane;

namespace vlviews {

// Makes bit maps for the backups; tests replace it to make one fail (null: out of memory).
extern CBitMap* (*gNewSketchBitMap)();

// A one-bit copy of rect of the overlay addressing the same pixels (transfer mode 1), made with
// the busy cursor shown and the pane's port current. Raises the out-of-memory failure, or the
// drawing layer's, having made nothing.
CBitMap* CopyOverlay(VLViewPane* pane, CBitMap* overlay, const LongRect* rect);
// Undo and Redo of a sketch task: overlay and backup change places and the pane shows the new
// overlay the next time it draws. Nothing without a backup.
void ExchangeOverlay(VLViewPane* pane, CBitMap*& overlay, CBitMap*& backup);
// A sketch task goes: its backup is freed and a pane that names it as its last sketch task
// forgets it.
void ReleaseSketchTask(VLViewPane* pane, CTask* task, CBitMap*& backup);

}  // namespace vlviews
