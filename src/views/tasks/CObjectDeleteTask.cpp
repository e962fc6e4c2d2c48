/*
 * Takes the selected objects, or the current openings of selected owners, out of the document and
 * moves them back and in again on request. Do fills the list `deleted`, and Undo and Redo walk
 * that same list without changing it, so one record serves every toggle. Each of the three first
 * gathers what can run out of memory and only then edits the selection, the owners and the object
 * list. The undone flag says who holds the items: the document while it is set, the task while it
 * is clear, which is what the destructor goes by.
 */
#include "tasks/CObjectDeleteTask.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "DETException.h"
#include "ObjectList.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"
#include "tasks/TaskSupport.h"

namespace {

VLUser3DObject* ItemAt(VLArray* list, long i) { return static_cast<VLUser3DObject*>(list->PointerAt(i)); }

// Null for an ordinary object, which is how the callers tell the two kinds of item apart; the item
// itself must not be null.
VLOpening* AsOpening(VLUser3DObject* item) {
  return item->typeCode == kObjectTypeOpening ? dynamic_cast<VLOpening*>(item) : nullptr;
}

}  // namespace

CObjectDeleteTask::~CObjectDeleteTask() {
  if (deleted && !undone)
    for (long i = 1; i <= deleted->GetNumItems(); ++i)
      if (VLUser3DObject* item = ItemAt(deleted, i)) item->Dispose();
  delete deleted;
}

void CObjectDeleteTask::IObjectDeleteTask(SInt16 nameIndex) {
  CTask::Init(nameIndex);
  delete deleted;
  deleted = nullptr;
  openingDeleted = 0;
}

void CObjectDeleteTask::Do() {
  delete deleted;
  deleted = nullptr;
  // Everything the edit needs is taken before it changes anything: the items (a selected owner's
  // current opening, or the object), the list that keeps them and the set that finds them.
  std::vector<VLUser3DObject*> items, objects;
  // The search moves `position` to the object it finds, so the loop must step past it or it would
  // find the same one again.
  long position = VLDocument::kFirstModelObject;
  while (VLUser3DObject* object = vltasks::NextSelectedObject(&position)) {
    auto* owner = dynamic_cast<VLOpeningOwner*>(object);
    VLOpening* opening = owner ? owner->GetCurrentOpening() : nullptr;
    // With three objects selected, one of them an owner with a current opening, `items` gets three
    // entries and `objects` two: that owner stays in the object list.
    items.push_back(opening ? opening : object);
    if (!opening) objects.push_back(object);
    ++position;
  }
  const std::unordered_set<const void*> out(objects.begin(), objects.end());
  deleted = new (std::nothrow) VLArray(VLArray::kPointerSize);
  if (!deleted) ThrowError(kDEErrorNotEnoughMemory, Str255("CObjectDeleteTask::Do"));
  // Room for every item now means the appends below cannot fail halfway through the edit.
  deleted->KeepRoomFor(long(items.size()));
  InfoBoxSilence palette;
  // From here nothing asks for memory.
  for (VLUser3DObject* item : items) {
    deleted->AppendPointer(item);
    if (VLOpening* opening = AsOpening(item)) {
      opening->owner->Deselect();
      opening->owner->RemoveOpening(opening);
      opening->owner->needsRedraw = 1;
      openingDeleted = 1;
    }
  }
  // Together, in one pass over the selection and one over the list.
  DeselectEach(objects);
  gCurrentObjectList->RemovePointersIf([&out](const void* item) { return out.count(item) > 0; });
  vltasks::RefreshObjectCount();
  vltasks::ShowAfterEdit(palette);
}

void CObjectDeleteTask::Undo() {
  if (!deleted || !gCurrentObjectList) {
    ToggleUndone();
    return;
  }
  // Taken first: the objects selected now, room in the list and the selection for the items, and
  // each opening back on its owner (what cannot go back takes the others off again).
  std::vector<VLUser3DObject*> selected;
  for (long i = VLDocument::kFirstModelObject; i <= gCurrentObjectList->GetNumItems(); ++i)
    if (VLUser3DObject* object = ItemAt(gCurrentObjectList, i); object && object->selected) selected.push_back(object);
  const long count = deleted->GetNumItems();
  // The count is an upper bound, since openings go back to their owners and take no place in the
  // object list.
  vltasks::KeptRoom objectRoom(gCurrentObjectList, count);
  vltasks::KeptRoom selectionRoom(gCurrentSelection, count);
  // Counts the items whose turn is finished. If the third AddOpening raises, `added` is still 2,
  // so the handler takes off items 1 and 2 and leaves the third alone.
  long added = 0;
  CatchFailures(
      [&] {
        for (long i = 1; i <= count; ++i, ++added)
          if (VLOpening* opening = AsOpening(ItemAt(deleted, i)); opening && opening->owner)
            opening->owner->AddOpening(opening);
      },
      [&](std::exception_ptr failure) {
        for (long i = 1; i <= added; ++i)
          if (VLOpening* opening = AsOpening(ItemAt(deleted, i)); opening && opening->owner)
            opening->owner->RemoveOpening(opening);
        std::rethrow_exception(failure);
      });
  InfoBoxSilence palette;
  DeselectEach(selected);
  bool openingBack = false;
  for (long i = 1; i <= count; ++i) {
    VLUser3DObject* item = ItemAt(deleted, i);
    if (VLOpening* opening = AsOpening(item); opening && opening->owner) {
      opening->Select();
      openingBack = true;
    } else {
      gCurrentObjectList->AppendPointer(item);
      item->Select();
    }
  }
  vltasks::RefreshObjectCount();
  // Flipped only after the items are back: a failure above leaves the flag clear, and the task
  // still frees them.
  ToggleUndone();
  vltasks::ShowAfterEdit(palette, openingBack ? vltasks::kSelectOpeningsTool : -1);
}

void CObjectDeleteTask::Redo() {
  if (!deleted || !gCurrentObjectList) {
    ToggleUndone();
    return;
  }
  // Taken first: the objects to find in the list.
  std::vector<VLUser3DObject*> objects;
  bool openingOut = false;
  for (long i = 1; i <= deleted->GetNumItems(); ++i)
    if (VLUser3DObject* item = ItemAt(deleted, i); !AsOpening(item) || !AsOpening(item)->owner) objects.push_back(item);
  // Built before the first opening comes off, because filling the set allocates; it also lets the
  // list be cleared in one pass.
  const std::unordered_set<const void*> out(objects.begin(), objects.end());
  InfoBoxSilence palette;
  for (long i = 1; i <= deleted->GetNumItems(); ++i) {
    if (VLOpening* opening = AsOpening(ItemAt(deleted, i)); opening && opening->owner) {
      VLOpeningOwner* owner = opening->owner;
      owner->Deselect();
      owner->needsRedraw = 1;
      owner->RemoveOpening(opening);
      openingOut = true;
    }
  }
  DeselectEach(objects);
  gCurrentObjectList->RemovePointersIf([&out](const void* item) { return out.count(item) > 0; });
  vltasks::RefreshObjectCount();
  ToggleUndone();
  vltasks::ShowAfterEdit(palette, openingOut ? vltasks::kSelectObjectsTool : -1);
}
