// The undoable step of a sketch tool on the view pane's overlay. Before its first change the
// task copies the whole overlay into a backup; Undo (and Redo, through the base) exchanges the
// two, so that the pane's overlay is always the task's and the backup holds the other state.
#pragma once

#include "CMouseTask.h"
#include "LongCoordinates.h"

class CBitMap;
class VLViewPane;

class VL2DDrawingTask : public CMouseTask {
  VL_REGISTERED_CLASS(VL2DDrawingTask, CMouseTask)

 public:
  VL2DDrawingTask() = default;

  // The task's init with the undo name; keeps the pane and its overlay; no backup, not changed.
  virtual void IVL2DDrawingTask(SInt16 nameIndex, VLViewPane* pane, CBitMap* overlay);
  // Whether the task changed the overlay (the pane keeps it as the undoable step only then).
  virtual Boolean HasChanged();
  // The backup becomes a copy of that rectangle of the overlay (its whole bounds, as every
  // caller passes). Raises the out-of-memory or the drawing layer's failure, the overlay
  // untouched and no backup kept.
  virtual void SaveBackup(const LongRect* rect);
  // Exchanges overlay and backup and gives the pane the new overlay; nothing without a backup.
  // Nothing is redrawn.
  void Undo() override;
  // Frees the backup; a pane whose last sketch task this is forgets it; deletes the task. The
  // overlay is the pane's and stays.
  void Dispose() override;

  CBitMap* GetOverlay() const { return overlay; }
  CBitMap* GetBackup() const { return backup; }

 protected:
  VLViewPane* pane = nullptr;
  CBitMap* overlay = nullptr;
  CBitMap* backup = nullptr;
  UInt8 changed = 0;
};
