// The undoable duplicate: a copy of every selected model object, moved by the duplicator's
// offset, takes the object's place in the selection; of an owner whose opening is selected the
// copy is of that opening, on the same owner. Undo takes the copies out and selects the sources
// again; Redo puts the copies back. The task frees the copies only when disposed while they are
// out of the document.
#pragma once

#include <unordered_set>
#include <vector>

#include "CTask.h"
#include "MacTypes.h"

class CDuplicator;
class VLArray;
class VLOpening;
class VLUser3DObject;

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
  // are not visited). An object that makes no copy (an opening with no room beside it) stays as
  // it was and is not kept. A failure (memory that runs out, a copy that cannot be made) puts the
  // document and the selection back as they were and passes on. Nothing without a duplicator.
  void Do() override;
  // Undo and Redo take what they need before they change anything: a failure passes on with the
  // document, the selection and the task as they were.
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
  // Takes the copies out of the selection (the opening copies off their owners, `listed` the
  // others) and, with `out` (the same as a set), out of the object list; selects the sources.
  // Asks for no memory once the selection has room for the sources. True when a source opening
  // was selected again (the opening select tool is then the one to show).
  bool TakeCopiesOut(const std::vector<VLUser3DObject*>& listed, const std::unordered_set<const void*>* out);
  void DisposeLists();
};
