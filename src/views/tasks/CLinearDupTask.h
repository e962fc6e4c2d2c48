// The undoable linear array: every selected model object is replaced by the duplicator's linear
// array of copies. Undo and Redo are the replacement's exchange.
#pragma once

#include "tasks/CObjectReplacementTask.h"

class CLinearDupTask : public CObjectReplacementTask {
  VL_REGISTERED_CLASS(CLinearDupTask, CObjectReplacementTask)

 public:
  static constexpr SInt16 kLinearArrayName = 20;

  CLinearDupTask() = default;

  // ReplaceSelection with CDuplicator::LinearArray; nothing without a duplicator.
  void Do() override;
};
