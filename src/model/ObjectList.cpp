#include "ObjectList.h"

#include "Selection.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"

VLArray* gCurrentObjectList = nullptr;

VLUser3DObject* ObjectAtListPosition(SInt32 position) {
  if (!gCurrentObjectList || position < 1 || position > gCurrentObjectList->GetNumItems()) return nullptr;
  return static_cast<VLUser3DObject*>(gCurrentObjectList->PointerAt(position));
}

SInt32 ListPositionOf(const VLUser3DObject* object) {
  if (!gCurrentObjectList) return 0;
  // From the end, the list holding each object once: an object just appended (the owner an
  // import gives the openings that follow it) is found at once, not after the whole model.
  for (long i = gCurrentObjectList->GetNumItems(); i >= 1; --i)
    if (gCurrentObjectList->PointerAt(i) == object) return SInt32(i);
  return 0;
}

std::vector<VLUser3DObject*> ObjectsInPhase(VLArray* objects, std::int32_t phase) {
  std::vector<VLUser3DObject*> found;
  if (!objects) return found;
  for (long i = 1; i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i)); object && object->phase == phase)
      found.push_back(object);
  return found;
}

RoomKept::~RoomKept() {
  for (CArray* list : lists_) list->KeepRoomFor(0);
}

void RoomKept::Keep(CArray* list, long more) {
  if (!list) return;
  lists_.push_back(list);
  list->KeepRoomFor(list->GetNumItems() + more);
}

void DisposeObjectsAfter(VLArray* objects, long count) {
  if (!objects) return;
  // Out of the selection first, together: it must not point at an object that is gone, and one by
  // one each would search the whole selection.
  DeselectEach(objects, count + 1);
  for (long i = objects->GetNumItems(); i > count && i >= 1; --i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    objects->DeleteItem(i);
    if (object) object->Dispose();
  }
}

namespace {

VLOpening* PlacedOpening(void* item) {
  auto* object = static_cast<VLUser3DObject*>(item);
  auto* opening = object->typeCode == kObjectTypeOpening ? dynamic_cast<VLOpening*>(object) : nullptr;
  return opening && opening->owner ? opening : nullptr;
}

}  // namespace

void WithdrawMade(VLArray* objects, VLArray* made, long from, bool deselectOwners) {
  if (!made || from > made->GetNumItems()) return;
  long listed = 0;
  for (long i = made->GetNumItems(); i >= from; --i) {
    if (VLOpening* opening = PlacedOpening(made->PointerAt(i))) {
      if (deselectOwners) opening->owner->Deselect();
      opening->owner->RemoveOpening(opening);
    } else {
      ++listed;
    }
  }
  DeselectEach(made, from);
  const long end = objects ? objects->GetNumItems() : 0;
  bool atEnd = objects && listed <= end;
  for (long i = from, at = end - listed + 1; atEnd && i <= made->GetNumItems(); ++i)
    if (!PlacedOpening(made->PointerAt(i))) atEnd = objects->PointerAt(at++) == made->PointerAt(i);
  if (atEnd) {
    long kept = end - listed;
    objects->RemovePointersIf([&kept](const void*) { return kept-- <= 0; });
  }
  for (long i = made->GetNumItems(); i >= from; --i) {
    auto* object = static_cast<VLUser3DObject*>(made->PointerAt(i));
    if (!atEnd && objects && !PlacedOpening(object)) objects->Remove(object);
    object->Dispose();
  }
}
