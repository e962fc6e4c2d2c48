// The undoable duplicate: a copy of every selected model object, moved by the duplicator's
// offset, takes the object's place in the selection; of an owner whose opening is selected the
// copy is of that opening, on the same owner. Undo takes the copies out and selects the sources
// again; Redo puts the copies back. The task frees the copies only when disposed while they are
// out of the document.
#pragma once

#include "CTask.h"
#include "MacTypes.h"

class CDuplicator;
class VLArray;
class VLOpening;

class CDupTask : public CTask {
  VL_REGISTERED_CLASS(CDupTask, CTask)

 public:
  static constexpr SInt16 kDuplicateName = 6;

  CDupTask() = default;
  // The copies when undone; then both lists (never the sources).
  ~CDupTask() override;

  // The task's init with its name index; both lists cleared.
  void IDupTask(SInt16 nameIndex);
  virtual void SetDuplicator(CDuplicator* duplicator) { itsDuplicator = duplicator; }
  // Copies the selected objects of positions 3 on (never the planes; copies appended meanwhile
  // are not visited). An object of which no copy comes back stays as it was and is not kept.
  // Raises kDEErrorNilPointer when a list cannot be made; a failure raised by a copy undoes
  // every copy made (the sources selected again) and passes on. Nothing without a duplicator.
  void Do() override;
  void Undo() override;
  void Redo() override;

  VLArray* GetSourceObjects() const { return sourceObjects; }
  VLArray* GetCopies() const { return copies; }

 protected:
  VLArray* sourceObjects = nullptr;
  VLArray* copies = nullptr;
  CDuplicator* itsDuplicator = nullptr;
  VLOpening* sourceOpening = nullptr;

 private:
  // Takes the copies out of the document and selects the sources.
  void TakeCopiesOut();
  void DisposeLists();
};
