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
  sourceObjects = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNil(sourceObjects);
  copies = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNil(copies);
  const long last = gCurrentObjectList->GetNumItems();
  // The sources leave the selection together, at the end or at a failure: one by one, each
  // would move every selected object after it.
  std::vector<VLUser3DObject*> copied;
  CatchFailures(
      [&] {
        for (long position = VLDocument::kFirstModelObject; position <= last; ++position) {
          VLUser3DObject* object = ItemAt(gCurrentObjectList, position);
          if (!object || !object->selected) continue;
          sourceObjects->AppendPointer(object);
          auto* owner = dynamic_cast<VLOpeningOwner*>(object);
          VLOpening* current = owner && owner->HasCurrentOpening() ? owner->GetCurrentOpening() : nullptr;
          VLUser3DObject* made = nullptr;
          // A copy not yet recorded goes with a failure: out of the document first.
          struct Unrecorded {
            VLUser3DObject** made;
            bool recorded = false;
            ~Unrecorded() {
              if (recorded || !*made) return;
              if (VLOpening* opening = AsOpening(*made)) opening->owner->RemoveOpening(opening);
              (*made)->Dispose();
            }
          } unrecorded{&made};
          itsDuplicator->Duplicate(object, &made);
          if (!made) {
            sourceObjects->DeleteItem(sourceObjects->GetNumItems());
            unrecorded.recorded = true;
            continue;
          }
          copies->AppendPointer(made);
          unrecorded.recorded = true;
          if (AsOpening(made)) {
            sourceOpening = current;
            AsOpening(made)->owner->Deselect();
            made->Select();
          } else {
            copied.push_back(object);
            gCurrentObjectList->AppendPointer(made);
          }
          vltasks::RefreshObjectCount();
        }
        DeselectEach(copied);
      },
      [&](std::exception_ptr failure) {
        DeselectEach(copied);
        TakeCopiesOut();
        for (long i = 1; i <= copies->GetNumItems(); ++i) ItemAt(copies, i)->Dispose();
        DisposeLists();
        std::rethrow_exception(failure);
      });
  if (sourceObjects->GetNumItems() == 0) {
    delete sourceObjects;
    sourceObjects = nullptr;
  }
}

void CDupTask::TakeCopiesOut() {
  if (!copies || !gCurrentObjectList) return;
  bool openingCopy = false;
  std::vector<VLUser3DObject*> listed;
  for (long i = 1; i <= copies->GetNumItems(); ++i) {
    VLUser3DObject* copy = ItemAt(copies, i);
    if (VLOpening* opening = AsOpening(copy)) {
      copy->Deselect();
      opening->owner->Deselect();
      opening->owner->RemoveOpening(opening);
      openingCopy = true;
    } else {
      listed.push_back(copy);
    }
  }
  // Together, in one pass over the selection and one over the list: one by one each removal
  // would search and move the whole list.
  DeselectEach(listed);
  const std::unordered_set<const void*> out(listed.begin(), listed.end());
  gCurrentObjectList->RemovePointersIf([&out](const void* item) { return out.count(item) > 0; });
  vltasks::RefreshObjectCount();
  for (long i = 1; sourceObjects && i <= sourceObjects->GetNumItems(); ++i) {
    VLUser3DObject* source = ItemAt(sourceObjects, i);
    // The owner of a copied opening gets that opening selected, not itself.
    if ((openingCopy && sourceOpening && sourceOpening->owner == source) || source->selected) continue;
    source->Select();
  }
  if (openingCopy && sourceOpening) {
    sourceOpening->Select();
    vltasks::ShowSelectTool(vltasks::kSelectOpeningsTool);
  }
}

void CDupTask::Undo() {
  ToggleUndone();
  TakeCopiesOut();
}

void CDupTask::Redo() {
  ToggleUndone();
  if (!copies || !gCurrentObjectList) return;
  std::vector<VLUser3DObject*> sources;
  for (long i = 1; sourceObjects && i <= sourceObjects->GetNumItems(); ++i) sources.push_back(ItemAt(sourceObjects, i));
  DeselectEach(sources);
  for (long i = 1; i <= copies->GetNumItems(); ++i) {
    VLUser3DObject* copy = ItemAt(copies, i);
    if (auto* opening = copy->typeCode == kObjectTypeOpening ? dynamic_cast<VLOpening*>(copy) : nullptr;
        opening && opening->owner) {
      opening->owner->Deselect();
      opening->owner->AddOpening(opening);
    } else {
      gCurrentObjectList->AppendPointer(copy);
    }
    copy->Select();
    copy->MarkChanged();
  }
  vltasks::RefreshObjectCount();
}
