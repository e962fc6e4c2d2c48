#include "tasks/CObjectReplacementTask.h"

#include <new>
#include <utility>
#include <vector>

#include "DETException.h"
#include "ObjectList.h"
#include "Selection.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"
#include "tasks/TaskSupport.h"

namespace {

VLUser3DObject* ItemAt(VLArray* list, long i) { return static_cast<VLUser3DObject*>(list->PointerAt(i)); }

std::vector<VLUser3DObject*> ItemsOf(VLArray* list) {
  std::vector<VLUser3DObject*> items;
  items.reserve(std::size_t(list->GetNumItems()));
  for (long i = 1; i <= list->GetNumItems(); ++i)
    if (VLUser3DObject* object = ItemAt(list, i)) items.push_back(object);
  return items;
}

// The replacements of a list from position `from` on take leave of the document again, for good.
void Withdraw(VLArray* made, long from) {
  WithdrawMade(gCurrentObjectList, made, from, false);
  vltasks::RefreshObjectCount();
}

}  // namespace

CObjectReplacementTask::~CObjectReplacementTask() {
  // The objects of `replaced` are out of the document: nothing else will free them.
  if (replaced)
    for (long i = 1; i <= replaced->GetNumItems(); ++i)
      if (VLUser3DObject* object = ItemAt(replaced, i)) object->Dispose();
  delete replaced;
  delete replacing;
}

void CObjectReplacementTask::MakeLists() {
  delete replaced;
  delete replacing;
  replaced = replacing = nullptr;
  replaced = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNoMemory(replaced);
  replacing = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNoMemory(replacing);
}

void CObjectReplacementTask::Undo() {
  if (!replaced || !replacing || !gCurrentObjectList) return;
  // Whatever can fail comes first, so that a failure leaves the document, the selection and the
  // task as they were: the lists of both sets, and the room of what comes back.
  const std::vector<VLUser3DObject*> leaving = ItemsOf(replacing), coming = ItemsOf(replaced);
  std::vector<const void*> out;
  out.reserve(leaving.size());
  std::vector<VLUser3DObject*> deselected;
  deselected.reserve(leaving.size());
  RoomKept room;
  vltasks::MakeRoomToPutBack(coming, &room);
  // Then the exchange, which allocates nothing. What leaves (for an opening, its owner, before
  // the opening goes) leaves the selection together: one by one, each would search and move the
  // whole selection.
  for (VLUser3DObject* object : leaving) {
    VLOpeningOwner* owner = vltasks::OwnerOfOpening(object);
    if (owner && !owner->selected)
      owner->Deselect();
    else
      deselected.push_back(owner ? owner : object);
    if (!owner) out.push_back(object);
  }
  DeselectEach(deselected);
  for (VLUser3DObject* object : leaving)
    if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(object)) owner->RemoveOpening(static_cast<VLOpening*>(object));
  vltasks::RemoveFromObjectList(out);
  for (VLUser3DObject* object : coming) {
    if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(object)) {
      owner->AddOpening(static_cast<VLOpening*>(object));
      object->Select();
      vltasks::ShowSelectTool(vltasks::kSelectOpeningsTool);
    } else {
      object->MarkChanged();
      gCurrentObjectList->AppendPointer(object);
      object->Select();
    }
  }
  vltasks::RefreshObjectCount();
  std::swap(replaced, replacing);
}

void CObjectReplacementTask::TakeSelection(Boolean openingsAlone) {
  if (!gCurrentObjectList || !replaced) return;
  long position = VLDocument::kFirstModelObject;
  while (VLUser3DObject* object = vltasks::NextSelectedObject(&position)) {
    auto* owner = openingsAlone ? dynamic_cast<VLOpeningOwner*>(object) : nullptr;
    VLOpening* opening = owner && owner->HasCurrentOpening() ? owner->GetCurrentOpening() : nullptr;
    replaced->AppendPointer(opening ? static_cast<VLUser3DObject*>(opening) : object);
    ++position;
  }
}

void CObjectReplacementTask::ReplaceSelection(const Replacement& replacement, Boolean openingsAlone) {
  MakeLists();
  if (!gCurrentObjectList) return;
  std::vector<VLUser3DObject*> leaving;
  std::vector<const void*> out;
  // The replacements join the document while the objects they replace are still in it: however
  // the making ends early (a failure, or the exit to the shell from a question asked on the way,
  // which no failure handler sees), only what was made leaves again, and the task names nothing,
  // so that its disposal frees nothing the document still holds.
  struct Unfinished {
    CObjectReplacementTask* task;
    bool finished = false;
    ~Unfinished() {
      if (finished) return;
      VLArray* made = task->replacing;
      Withdraw(made, 1);
      // An opening replaced on its owner is the owner's current one again.
      VLArray* named = task->replaced;
      for (long i = 1; i <= named->GetNumItems(); ++i)
        if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(ItemAt(named, i)))
          owner->RefreshOpenings(static_cast<VLOpening*>(ItemAt(named, i)));
      made->DeleteAll();
      named->DeleteAll();
    }
  } unfinished{this};
  // What is replaced, and room for the lists of what leaves, before anything changes.
  TakeSelection(openingsAlone);
  leaving.reserve(std::size_t(replaced->GetNumItems()));
  out.reserve(std::size_t(replaced->GetNumItems()));
  for (long index = replaced->GetNumItems(); index >= 1; --index) {
    VLArray* made = nullptr;
    if (!replacement(ItemAt(replaced, index), &made) || !made || made->GetNumItems() == 0) {
      // Nothing to replace it with: it stays where it is, as it is.
      delete made;
      replaced->DeleteItem(index);
      continue;
    }
    // Those not yet recorded leave the document at once.
    struct Unrecorded {
      VLArray* made;
      long next = 1;
      ~Unrecorded() {
        Withdraw(made, next);
        delete made;
      }
    } unrecorded{made};
    for (; unrecorded.next <= made->GetNumItems(); ++unrecorded.next)
      replacing->AppendPointer(made->PointerAt(unrecorded.next));
  }
  unfinished.finished = true;

  // Everything is made: what was replaced leaves the document, which allocates nothing.
  for (long i = 1; i <= replaced->GetNumItems(); ++i) {
    VLUser3DObject* object = ItemAt(replaced, i);
    if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(object)) {
      owner->RemoveOpening(static_cast<VLOpening*>(object));
    } else {
      leaving.push_back(object);
      out.push_back(object);
    }
  }
  DeselectEach(leaving);
  vltasks::RemoveFromObjectList(out);
  for (long i = 1; i <= replacing->GetNumItems(); ++i)
    if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(ItemAt(replacing, i)))
      owner->RefreshOpenings(static_cast<VLOpening*>(ItemAt(replacing, i)));
  if (replaced->GetNumItems() == 0) {
    delete replaced;
    replaced = nullptr;
  }
}
