#include "tasks/CScaleTask.h"

#include <memory>
#include <new>

#include "DETException.h"
#include "ObjectList.h"
#include "Selection.h"
#include "VLArray.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"
#include "tasks/TaskSupport.h"

namespace {

VLOpening* AsOpening(VLUser3DObject* object) {
  auto* opening = object->typeCode == kObjectTypeOpening ? dynamic_cast<VLOpening*>(object) : nullptr;
  return opening && opening->owner ? opening : nullptr;
}

}  // namespace

void CScaleTask::Do() {
  ReplaceSelection([this](VLUser3DObject* object, VLArray** made) { return ScaledCopy(object, made); }, true);
}

Boolean CScaleTask::ScaledCopy(VLUser3DObject* object, VLArray** made) {
  *made = nullptr;
  std::unique_ptr<VLArray> list(new (std::nothrow) VLArray(VLArray::kPointerSize));
  ThrowIfNoMemory(list.get());
  VLOpening* opening = AsOpening(object);
  // The room the copy takes, before it is made: once it is in place nothing can fail.
  RoomKept room;
  room.Keep(list.get(), 1);
  room.Keep(opening ? opening->owner->OpeningListForRoom() : gCurrentObjectList, 1);
  room.Keep(gCurrentSelection, 1);

  VLUser3DObject* copy = nullptr;
  const Vector3d inPlace{0, 0, 0};
  if (opening)
    copy = opening->MakeCopy(nullptr);
  else
    object->DuplicateMoved(&copy, &inPlace);
  if (!copy) return false;
  // Until it is in the document a failure takes it away again, the opening it copies current
  // again on the owner.
  struct Unplaced {
    VLUser3DObject* copy;
    VLOpening* source;
    bool placed = false;
    ~Unplaced() {
      if (placed) return;
      if (source) {
        source->owner->RemoveOpening(static_cast<VLOpening*>(copy));
        source->owner->RefreshOpenings(source);
      } else {
        copy->Deselect();
      }
      copy->Dispose();
    }
  } unplaced{copy, opening};
  // The scale of an opening refits it to its owner's faces: it is on the owner first.
  if (opening) opening->owner->AddOpening(static_cast<VLOpening*>(copy));
  Vector3d reference;
  copy->GetReferencePoint(&reference);
  copy->ScaleAbout(&reference, &point);
  list->AppendPointer(copy);
  if (!opening) {
    gCurrentObjectList->AppendPointer(copy);
    vltasks::RefreshObjectCount();
  }
  copy->Select();
  unplaced.placed = true;
  *made = list.release();
  return true;
}
