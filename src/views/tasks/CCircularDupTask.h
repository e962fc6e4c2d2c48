// The undoable circular array, turned copies or (with the duplicator's sweep set) swept
// segments: every selected model object is replaced by what the duplicator makes about the
// task's centre. Undo and Redo are the replacement's exchange.
#pragma once

#include "tasks/CObjectReplacementTask.h"

class CCircularDupTask : public CObjectReplacementTask {
  VL_REGISTERED_CLASS(CCircularDupTask, CObjectReplacementTask)

 public:
  static constexpr SInt16 kCircularArrayName = 19;
  static constexpr SInt16 kSweptArrayName = 21;

  CCircularDupTask() = default;

  // The centre, a world point as the pane picks it (SetPoint of the base).
  // ReplaceSelection with CDuplicator::SweepArray when sweep is set, else
  // CDuplicator::CircularArray with the centre in working-plane coordinates while the plane is
  // on; nothing without a duplicator.
  void Do() override;
};
