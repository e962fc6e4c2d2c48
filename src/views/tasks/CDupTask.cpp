#include "tasks/CDupTask.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "CDuplicator.h"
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

VLOpening* AsOpening(VLUser3DObject* item) {
  auto* opening = item->typeCode == kObjectTypeOpening ? dynamic_cast<VLOpening*>(item) : nullptr;
  return opening && opening->owner ? opening : nullptr;
}

}  // namespace

CDupTask::~CDupTask() {
  if (copies && undone)
    for (long i = 1; i <= copies->GetNumItems(); ++i)
      if (VLUser3DObject* copy = ItemAt(copies, i)) copy->Dispose();
  DisposeLists();
}

void CDupTask::DisposeLists() {
  delete sourceObjects;
  delete copies;
  sourceObjects = copies = nullptr;
}

void CDupTask::IDupTask(SInt16 nameIndex) {
  CTask::Init(nameIndex);
  DisposeLists();
  sourceOpening = nullptr;
}

void CDupTask::Do() {
  if (!itsDuplicator || !gCurrentObjectList) return;
  DisposeLists();
  // Everything the edit needs is taken before it changes anything, so that a failure while the
  // copies are made puts the document back without asking for more: the sources, the task's
  // lists and room in the object list and the selection for a copy of each.
  const long last = gCurrentObjectList->GetNumItems();
  std::vector<VLUser3DObject*> selected;
  for (long position = VLDocument::kFirstModelObject; position <= last; ++position)
    if (VLUser3DObject* object = ItemAt(gCurrentObjectList, position); object && object->selected)
      selected.push_back(object);
  const long count = long(selected.size());
  std::vector<VLUser3DObject*> copied, listed;
  copied.reserve(selected.size());
  listed.reserve(selected.size());
  // The lists go with the task should this fail.
  sourceObjects = new (std::nothrow) VLArray(VLArray::kPointerSize);
  copies = new (std::nothrow) VLArray(VLArray::kPointerSize);
  if (!sourceObjects || !copies) ThrowError(kDEErrorNotEnoughMemory, Str255("CDupTask::Do"));
  sourceObjects->KeepRoomFor(count);
  copies->KeepRoomFor(count);
  vltasks::KeptRoom objectRoom(gCurrentObjectList, count);
  vltasks::KeptRoom selectionRoom(gCurrentSelection, count);
  InfoBoxSilence palette;
  // The sources leave the selection together, at the end: one by one, each would move every
  // selected object after it.
  CatchFailures(
      [&] {
        for (VLUser3DObject* object : selected) {
          auto* owner = dynamic_cast<VLOpeningOwner*>(object);
          VLOpening* current = owner && owner->HasCurrentOpening() ? owner->GetCurrentOpening() : nullptr;
          VLUser3DObject* made = nullptr;
          // A copy not yet recorded goes with a failure: out of the selection and the document.
          struct Unrecorded {
            VLUser3DObject** made;
            bool recorded = false;
            ~Unrecorded() {
              if (recorded || !*made) return;
              if (VLOpening* opening = AsOpening(*made)) opening->owner->RemoveOpening(opening);
              (*made)->Deselect();
              (*made)->Dispose();
            }
          } unrecorded{&made};
          // No copy without a failure: an object that makes none (an opening with no room
          // beside it), which stays as it was.
          if (!itsDuplicator->Duplicate(object, &made)) continue;
          sourceObjects->AppendPointer(object);
          copies->AppendPointer(made);
          unrecorded.recorded = true;
          if (AsOpening(made)) {
            sourceOpening = current;
            AsOpening(made)->owner->Deselect();
            made->Select();
          } else {
            copied.push_back(object);
            listed.push_back(made);
            gCurrentObjectList->AppendPointer(made);
          }
        }
        DeselectEach(copied);
        vltasks::RefreshObjectCount();
      },
      [&](std::exception_ptr failure) {
        // Within the room taken above: nothing here asks for memory.
        long kept = last;
        gCurrentObjectList->RemovePointersIf([&kept](const void*) { return kept-- <= 0; });
        TakeCopiesOut(listed, nullptr);
        for (long i = 1; i <= copies->GetNumItems(); ++i) ItemAt(copies, i)->Dispose();
        DisposeLists();
        std::rethrow_exception(failure);
      });
  if (sourceObjects->GetNumItems() == 0) {
    delete sourceObjects;
    sourceObjects = nullptr;
  }
  vltasks::ShowAfterEdit(palette);
}

bool CDupTask::TakeCopiesOut(const std::vector<VLUser3DObject*>& listed, const std::unordered_set<const void*>* out) {
  bool openingCopy = false;
  for (long i = 1; i <= copies->GetNumItems(); ++i) {
    if (VLOpening* opening = AsOpening(ItemAt(copies, i))) {
      opening->Deselect();
      opening->owner->Deselect();
      opening->owner->RemoveOpening(opening);
      openingCopy = true;
    }
  }
  // Together, in one pass over the selection and one over the list: one by one each removal
  // would search and move the whole list.
  DeselectEach(listed);
  if (out) gCurrentObjectList->RemovePointersIf([out](const void* item) { return out->count(item) > 0; });
  vltasks::RefreshObjectCount();
  for (long i = 1; sourceObjects && i <= sourceObjects->GetNumItems(); ++i) {
    VLUser3DObject* source = ItemAt(sourceObjects, i);
    // The owner of a copied opening gets that opening selected, not itself.
    if ((openingCopy && sourceOpening && sourceOpening->owner == source) || source->selected) continue;
    source->Select();
  }
  if (!openingCopy || !sourceOpening) return false;
  sourceOpening->Select();
  return true;
}

void CDupTask::Undo() {
  if (!copies || !gCurrentObjectList) {
    ToggleUndone();
    return;
  }
  // Taken first: the copies to find in the list, and room in the selection for the sources.
  std::vector<VLUser3DObject*> listed;
  listed.reserve(std::size_t(copies->GetNumItems()));
  for (long i = 1; i <= copies->GetNumItems(); ++i)
    if (!AsOpening(ItemAt(copies, i))) listed.push_back(ItemAt(copies, i));
  const std::unordered_set<const void*> out(listed.begin(), listed.end());
  vltasks::KeptRoom selectionRoom(gCurrentSelection, sourceObjects ? sourceObjects->GetNumItems() : 0);
  InfoBoxSilence palette;
  const bool openingSelected = TakeCopiesOut(listed, &out);
  ToggleUndone();
  vltasks::ShowAfterEdit(palette, openingSelected ? vltasks::kSelectOpeningsTool : -1);
}

void CDupTask::Redo() {
  if (!copies || !gCurrentObjectList) {
    ToggleUndone();
    return;
  }
  // Taken first: the sources, room in the list and the selection for the copies, and each
  // copied opening back on its owner (what cannot go back takes the others off again).
  std::vector<VLUser3DObject*> sources;
  for (long i = 1; sourceObjects && i <= sourceObjects->GetNumItems(); ++i) sources.push_back(ItemAt(sourceObjects, i));
  vltasks::KeptRoom objectRoom(gCurrentObjectList, copies->GetNumItems());
  vltasks::KeptRoom selectionRoom(gCurrentSelection, copies->GetNumItems());
  InfoBoxSilence palette;
  long added = 0;
  CatchFailures(
      [&] {
        for (long i = 1; i <= copies->GetNumItems(); ++i, ++added)
          if (VLOpening* opening = AsOpening(ItemAt(copies, i))) opening->owner->AddOpening(opening);
      },
      [&](std::exception_ptr failure) {
        for (long i = 1; i <= added; ++i)
          if (VLOpening* opening = AsOpening(ItemAt(copies, i))) opening->owner->RemoveOpening(opening);
        std::rethrow_exception(failure);
      });
  DeselectEach(sources);
  for (long i = 1; i <= copies->GetNumItems(); ++i) {
    VLUser3DObject* copy = ItemAt(copies, i);
    if (VLOpening* opening = AsOpening(copy))
      opening->owner->Deselect();
    else
      gCurrentObjectList->AppendPointer(copy);
    copy->Select();
    copy->MarkChanged();
  }
  vltasks::RefreshObjectCount();
  ToggleUndone();
  vltasks::ShowAfterEdit(palette);
}
