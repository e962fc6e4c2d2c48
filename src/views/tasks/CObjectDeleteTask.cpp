#include "tasks/CObjectDeleteTask.h"

#include <memory>
#include <new>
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
  openingDeleted = 0;
  std::unique_ptr<VLArray> taken(new (std::nothrow) VLArray(VLArray::kPointerSize));
  ThrowIfNoMemory(taken.get());
  // What is taken is recorded first: only then does anything leave the document, in steps that
  // allocate nothing. The planes at positions 1 and 2 stay where the document keeps them.
  long position = VLDocument::kFirstModelObject;
  while (VLUser3DObject* object = vltasks::NextSelectedObject(&position)) {
    auto* owner = dynamic_cast<VLOpeningOwner*>(object);
    VLOpening* opening = owner ? owner->GetCurrentOpening() : nullptr;
    taken->AppendPointer(opening ? static_cast<VLUser3DObject*>(opening) : object);
    ++position;
  }
  std::vector<const void*> out;
  out.reserve(std::size_t(taken->GetNumItems()));
  for (long i = 1; i <= taken->GetNumItems(); ++i) {
    VLUser3DObject* item = ItemAt(taken.get(), i);
    if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(item)) {
      owner->Deselect();
      owner->RemoveOpening(static_cast<VLOpening*>(item));
      owner->needsRedraw = 1;
      openingDeleted = 1;
    } else {
      item->Deselect();
      out.push_back(item);
    }
  }
  vltasks::RemoveFromObjectList(out);
  deleted = taken.release();
}

void CObjectDeleteTask::Undo() {
  if (!deleted || !gCurrentObjectList) return;
  std::vector<VLUser3DObject*> back;
  back.reserve(std::size_t(deleted->GetNumItems()));
  for (long i = 1; i <= deleted->GetNumItems(); ++i)
    if (VLUser3DObject* item = ItemAt(deleted, i)) back.push_back(item);
  // The room of what comes back first: from here on nothing can fail.
  RoomKept room;
  vltasks::MakeRoomToPutBack(back, &room);
  ToggleUndone();
  if (gCurrentSelection && gCurrentSelection->GetNumItems() > 0)
    for (long i = 1; i <= gCurrentObjectList->GetNumItems(); ++i)
      if (VLUser3DObject* object = ItemAt(gCurrentObjectList, i); object && object->selected) object->Deselect();
  for (VLUser3DObject* item : back) {
    if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(item)) {
      owner->AddOpening(static_cast<VLOpening*>(item));
      item->Select();
      vltasks::ShowSelectTool(vltasks::kSelectOpeningsTool);
    } else {
      gCurrentObjectList->AppendPointer(item);
      item->Select();
    }
  }
  vltasks::RefreshObjectCount();
}

void CObjectDeleteTask::Redo() {
  if (!deleted || !gCurrentObjectList) return;
  std::vector<const void*> out;
  out.reserve(std::size_t(deleted->GetNumItems()));
  ToggleUndone();
  for (long i = 1; i <= deleted->GetNumItems(); ++i) {
    VLUser3DObject* item = ItemAt(deleted, i);
    if (!item) continue;
    if (VLOpeningOwner* owner = vltasks::OwnerOfOpening(item)) {
      owner->Deselect();
      owner->needsRedraw = 1;
      owner->RemoveOpening(static_cast<VLOpening*>(item));
      vltasks::ShowSelectTool(vltasks::kSelectObjectsTool);
    } else {
      item->Deselect();
      out.push_back(item);
    }
  }
  vltasks::RemoveFromObjectList(out);
}
