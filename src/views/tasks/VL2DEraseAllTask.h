// Erasing the whole sketch overlay of a view pane (the eraser icon's double click), undoably:
// the same backup and exchange as the sketch tools' tasks.
#pragma once

#include "CTask.h"
#include "LongCoordinates.h"

class CBitMap;
class VLViewPane;

class VL2DEraseAllTask : public CTask {
  VL_REGISTERED_CLASS(VL2DEraseAllTask, CTask)

 public:
  static constexpr SInt16 kEraseName = 15;

  VL2DEraseAllTask() = default;

  // The task's init with undo name 15; keeps the pane and its overlay; no backup, not changed.
  virtual void IVL2DEraseAllTask(VLViewPane* pane, CBitMap* overlay);
  virtual Boolean HasChanged();
  // As VL2DDrawingTask::SaveBackup.
  virtual void SaveBackup(const LongRect* rect);
  // Backs the overlay up (a failure passes on, changed clear) and erases it whole; the screen is
  // left to the caller's redraw.
  void Do() override;
  // As VL2DDrawingTask's.
  void Undo() override;
  void Dispose() override;

 private:
  VLViewPane* pane = nullptr;
  CBitMap* overlay = nullptr;
  CBitMap* backup = nullptr;
  UInt8 changed = 0;
};
