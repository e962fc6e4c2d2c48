// The active document's object list as the model objects see it. The document publishes it when
// it becomes active and clears it when it goes; objects that are read from a file or imported
// find their owner in it by position.
#pragma once

#include <cstdint>
#include <vector>

#include "MacTypes.h"
#include "VLArray.h"

class VLUser3DObject;

// The object pointers of the active document, indexed from 1; null while no document is active.
// The document owns the list.
extern VLArray* gCurrentObjectList;

// The object at a 1-based position of gCurrentObjectList; null without a list or for a position
// the list does not have.
VLUser3DObject* ObjectAtListPosition(SInt32 position);
// The 1-based position of the object in gCurrentObjectList; 0 when it is not there (or there is
// no list).
SInt32 ListPositionOf(const VLUser3DObject* object);
// The objects of a list (model objects and planes, from position 1) that are in the phase.
std::vector<VLUser3DObject*> ObjectsInPhase(VLArray* objects, std::int32_t phase);
// Takes the objects past position `count` out of the list and disposes of them, the last first:
// what an import that is refused appended goes again.
void DisposeObjectsAfter(VLArray* objects, long count);

// Takes the objects a command made, those of `made` from position `from` on, out of the document
// again and disposes of them, the last first: an opening off its owner (with deselectOwners, the
// owner deselected first), any other out of the selection and off `objects`. Allocates nothing,
// for a failure to take back what it made. Made in turn, the others are the last of `objects` in
// the same order: they leave its end, and the selection, together, where a removal each would
// search the whole list; should one be elsewhere it is found there.
void WithdrawMade(VLArray* objects, VLArray* made, long from, bool deselectOwners);

// Room kept in arrays (CArray::KeepRoomFor) while it lives, and let go when it goes: an edit that
// must not fail halfway takes all the memory it needs before it changes anything, and then
// appends without allocating, whatever it removes meanwhile.
class RoomKept {
 public:
  RoomKept() = default;
  ~RoomKept();
  RoomKept(const RoomKept&) = delete;
  RoomKept& operator=(const RoomKept&) = delete;
  // Room for `more` items past the array's present count (nothing for a null array). Raises
  // memFullErr when there is none, the array as it was.
  void Keep(CArray* list, long more);

 private:
  std::vector<CArray*> lists_;
};
