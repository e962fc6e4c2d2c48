/*
 * Makes an alignment undoable by swapping whole objects in and out of the current object list
 * instead of moving them back. Records find their objects by position alone, so the list order
 * must be the same at each exchange as when IAlignObjectsTask made them.
 */
#include "tasks/CAlignObjectsTask.h"

#include <new>
#include <vector>

#include "DETException.h"
#include "ObjectList.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLUser3DObject.h"

CAlignObjectsTask::~CAlignObjectsTask() {
  if (alignRecords)
    for (long i = 1; i <= alignRecords->GetNumItems(); ++i) {
      AlignRecord record;
      alignRecords->GetItem(&record, i);
      if (record.object) record.object->Dispose();
    }
  delete alignRecords;
}

void CAlignObjectsTask::IAlignObjectsTask() {
  CTask::Init(kAlignName);
  alignRecords = new (std::nothrow) VLArray(long(sizeof(AlignRecord)));
  ThrowIfNoMemory(alignRecords);
  for (long i = 1; gCurrentObjectList && i <= gCurrentObjectList->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(gCurrentObjectList->PointerAt(i));
    if (!object || !object->selected) continue;
    Owned<VLUser3DObject> copy(object->MakeCopy(nullptr));
    AlignRecord record;
    record.object = copy.get();
    record.position = SInt32(i);
    alignRecords->Append(&record);
    // Given up only after Append has stored the pointer; if Append throws, the holder still has
    // the copy.
    copy.release();
  }
}

void CAlignObjectsTask::Undo() {
  if (!alignRecords || !gCurrentObjectList) return;
  // Taken first: the room of the objects coming back into the selection and of the list of the
  // exchanged ones. From here nothing fails until the objects have changed places and the task
  // has turned; what follows (the selection, the marks) only shows them.
  RoomKept room;
  room.Keep(gCurrentSelection, alignRecords->GetNumItems());
  struct Exchanged {
    VLUser3DObject* leaving;
    VLUser3DObject* back;
  };
  std::vector<Exchanged> exchanged;
  // With the room reserved, push_back below does not allocate and so cannot throw between two
  // swaps.
  exchanged.reserve(std::size_t(alignRecords->GetNumItems()));
  for (long i = 1; i <= alignRecords->GetNumItems(); ++i) {
    AlignRecord record;
    alignRecords->GetItem(&record, i);
    if (!record.object || record.position < 1 || record.position > gCurrentObjectList->GetNumItems()) continue;
    auto* present = static_cast<VLUser3DObject*>(gCurrentObjectList->PointerAt(record.position));
    VLUser3DObject* kept = record.object;
    // With A at place 3 and its copy B kept, the first run leaves B at 3 and A in the record; the
    // next run reverses that.
    record.object = present;
    alignRecords->SetItem(&record, i);
    gCurrentObjectList->SetItem(&kept, record.position);
    exchanged.push_back({present, kept});
  }
  ToggleUndone();
  for (const Exchanged& each : exchanged)
    if (each.leaving) each.leaving->Deselect();
  // No null check is needed here: records without an object were skipped above, whereas the place
  // in the list may have held null.
  for (const Exchanged& each : exchanged) each.back->Select();
  for (const Exchanged& each : exchanged)
    if (each.leaving) each.leaving->MarkChanged();
}
