/*
 * Makes a text command undoable by noting the whole text and selection beforehand. Undo exchanges
 * the noted state with the current one, so a second call restores the edit.
 */
#include "CTextEditTask.h"

#include "CAbstractText.h"
#include "Commands.h"

void CTextEditTask::ITextEditTask(CAbstractText* text, long command) {
  // Turns the command into a name index: cmdCut gives 23, the command after it 24.
  Init(SInt16(kFirstNameIndex + command - cmdCut));
  text_ = text;
  command_ = command;
}

void CTextEditTask::Do() {
  if (!text_) return;
  saved_ = text_->GetMacTE() ? PortTETextString(text_->GetMacTE()) : std::string();
  text_->GetSelection(&savedStart_, &savedEnd_);
  // The text class's own editing: a subclass's DoCommand is what makes this task.
  text_->CAbstractText::DoCommand(command_);
}

void CTextEditTask::Undo() {
  if (text_ && text_->GetMacTE()) {
    const std::string now = PortTETextString(text_->GetMacTE());
    long start = 0, end = 0;
    text_->GetSelection(&start, &end);
    // The text goes in before the selection, whose offsets refer to it.
    text_->SetTextPtr(saved_.data(), long(saved_.size()));
    text_->SetSelection(savedStart_, savedEnd_, true);
    saved_ = now;
    savedStart_ = start;
    savedEnd_ = end;
  }
  CTask::Undo();
}
