// The undoable scale of the selection by three factors (the task's point: x, y and z), each
// object about its own reference point. Every selected object is replaced by a scaled copy; of
// an owner whose opening is selected only that opening is, on the same owner. Undo and Redo are
// the replacement's exchange.
#pragma once

#include "tasks/CObjectReplacementTask.h"

class VLUser3DObject;

class CScaleTask : public CObjectReplacementTask {
  VL_REGISTERED_CLASS(CScaleTask, CObjectReplacementTask)

 public:
  static constexpr SInt16 kScaleName = 7;

  CScaleTask() = default;

  // ReplaceSelection with a scaled copy of each selected object (of an owner with a current
  // opening, of that opening), appended to the object list (the opening's copy on its owner) and
  // selected, the last object first. An object of a kind that makes no copy stays as it is.
  void Do() override;

 private:
  // The replacement: the object's scaled copy in place, alone in a new list; false when its kind
  // makes none. A failure leaves nothing behind.
  Boolean ScaledCopy(VLUser3DObject* object, VLArray** made);
};
