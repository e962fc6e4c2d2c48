// An undoable edit of a text pane by one of the editing commands (Cut, Copy, Paste, Clear): Do
// performs the command on the text, Undo and Redo put the text and selection back and forth.
// The task keeps a pointer to the pane: whoever keeps the task must let it go with the pane.
#pragma once

#include <string>

#include "CTask.h"

class CAbstractText;

class CTextEditTask : public CTask {
  VL_REGISTERED_CLASS(CTextEditTask, CTask)

 public:
  // The first name index of the text tasks (Cut); Copy, Paste and Clear follow it.
  static constexpr SInt16 kFirstNameIndex = 23;

  CTextEditTask() = default;

  // The task of the command (18 to 21) on the text, not done yet.
  void ITextEditTask(CAbstractText* text, long command);
  // Notes the text and its selection, then performs the command.
  void Do() override;
  // Swaps the text and selection with the noted ones.
  void Undo() override;

 private:
  CAbstractText* text_ = nullptr;
  long command_ = 0;
  std::string saved_;
  long savedStart_ = 0;
  long savedEnd_ = 0;
};
