// The undoable wallify: every selected model object that can become walls is replaced by them.
// Undo and Redo are the replacement's exchange.
#pragma once

#include "tasks/CObjectReplacementTask.h"

class CWallifyTask : public CObjectReplacementTask {
  VL_REGISTERED_CLASS(CWallifyTask, CObjectReplacementTask)

 public:
  static constexpr SInt16 kWallifyName = 8;

  CWallifyTask() = default;

  // ReplaceSelection with CDuplicator::Wallify; objects that make no walls stay in the model.
  // Nothing without a duplicator.
  void Do() override;
};
