#include "tasks/CGroupTask.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "Alerts.h"
#include "CGroup.h"
#include "DETException.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "tasks/TaskSupport.h"

namespace {

// Tells why the selection was not grouped: ^0 the reason.
constexpr SInt16 kNotGroupedAlert = 2011;

VLUser3DObject* ItemAt(VLArray* list, long i) { return static_cast<VLUser3DObject*>(list->PointerAt(i)); }

VLArray* NewPointerList() {
  auto* list = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNoMemory(list);
  return list;
}

// The selected objects of the object list from the first model object on, sorted by address.
std::vector<const void*> SortedSelectedModelObjects() {
  std::vector<const void*> found;
  long position = VLDocument::kFirstModelObject;
  while (VLUser3DObject* object = vltasks::NextSelectedObject(&position)) {
    found.push_back(object);
    ++position;
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A group being made: should the making fail, it lets go of its members (still the document's)
// before it goes. Allocates nothing.
struct GroupDissolver {
  void operator()(CGroup* group) const {
    VLArray* members = nullptr;
    group->TakeMembers(&members);
    delete members;
    group->Dispose();
  }
};

}  // namespace

CGroupTask::~CGroupTask() {
  DisposeRecords();
  delete groups;
}

void CGroupTask::DisposeRecords() {
  if (!groupRecords) return;
  for (long i = 1; i <= groupRecords->GetNumItems(); ++i) {
    GroupRecord record;
    groupRecords->GetItem(&record, i);
    delete record.members;
  }
  delete groupRecords;
  groupRecords = nullptr;
}

void CGroupTask::IGroupTask(SInt16 nameIndex) {
  CTask::Init(nameIndex);
  DisposeRecords();
  delete groups;
  groups = nullptr;
  if (nameIndex != kUngroupName) {
    ungroupMode = 0;
    groupRecords = new (std::nothrow) VLArray(long(sizeof(GroupRecord)));
    ThrowIfNoMemory(groupRecords);
    std::unique_ptr<VLArray> members(NewPointerList());
    bool onePhase = true;
    SInt16 phase = 0;
    // The planes belong at their places in the list: they never join a group. The selected
    // model objects are looked up sorted: a search of the list for each would go over it all.
    const std::vector<const void*> models = SortedSelectedModelObjects();
    for (long i = 1; gCurrentSelection && i <= gCurrentSelection->GetNumItems(); ++i) {
      VLUser3DObject* object = ItemAt(gCurrentSelection, i);
      if (!object || !std::binary_search(models.begin(), models.end(), static_cast<const void*>(object))) continue;
      object->ownedPartsShown = 0;
      members->AppendPointer(object);
      if (members->GetNumItems() == 1)
        phase = object->phase;
      else if (object->phase != phase)
        onePhase = false;
    }
    if (members->GetNumItems() == 0) return;
    // A group deeper than groups may nest could be neither saved nor opened again.
    SInt32 depth = 0;
    for (long i = 1; i <= members->GetNumItems(); ++i) depth = std::max(depth, CGroup::NestingOf(ItemAt(members.get(), i)));
    if (depth >= CGroup::kMaxNesting) {
      PortSetAlertTexts(Str255(CGroup::NestingRefusal()), nullptr, nullptr, nullptr);
      PortAlert(kNotGroupedAlert);
      return;
    }
    GroupRecord record;
    record.phase = onePhase ? phase : gCurrentPhase;
    record.members = members.get();
    groupRecords->Append(&record);
    members.release();
  } else {
    ungroupMode = 1;
    groups = NewPointerList();
    for (long i = 1; gCurrentSelection && i <= gCurrentSelection->GetNumItems(); ++i)
      if (VLUser3DObject* object = ItemAt(gCurrentSelection, i); object && object->typeCode == kObjectTypeGroup)
        groups->AppendPointer(object);
  }
}

bool CGroupTask::HasWork() const {
  const VLArray* list = ungroupMode ? groups : groupRecords;
  return list && list->GetNumItems() > 0;
}

void CGroupTask::Do() {
  if (ungroupMode)
    DissolveGroups();
  else
    MakeGroups();
}

void CGroupTask::Undo() {
  // Either way completes or changes nothing: the flag turns only once it has completed.
  Do();
  ToggleUndone();
}

void CGroupTask::MakeGroups() {
  if (!gCurrentObjectList) return;
  const long count = groupRecords ? groupRecords->GetNumItems() : 0;
  // Whatever can fail comes first: every group is made, out of the document, with the room it
  // takes there. Making a group deselects its members; should a failure come, the groups let go
  // of them and they are selected again, the document as it was.
  std::unique_ptr<VLArray> made(NewPointerList());
  std::vector<std::unique_ptr<CGroup, GroupDissolver>> pending;
  pending.reserve(std::size_t(count));
  std::vector<const void*> out;
  std::vector<VLUser3DObject*> wereSelected;
  std::vector<const void*> selection;
  for (long i = 1; gCurrentSelection && i <= gCurrentSelection->GetNumItems(); ++i)
    selection.push_back(gCurrentSelection->PointerAt(i));
  for (long r = 1; r <= count; ++r) {
    GroupRecord record;
    groupRecords->GetItem(&record, r);
    for (long i = 1; record.members && i <= record.members->GetNumItems(); ++i) {
      VLUser3DObject* member = ItemAt(record.members, i);
      out.push_back(member);
      if (member->selected) wereSelected.push_back(member);
    }
  }
  RoomKept room;
  room.Keep(made.get(), count);
  room.Keep(gCurrentObjectList, count);
  room.Keep(gCurrentSelection, count + long(wereSelected.size()));
  CatchFailures(
      [&] {
        // The members leave the selection together as each joins its group, before a failure
        // selects them again.
        SelectionSetAside aside;
        for (long r = 1; r <= count; ++r) {
          GroupRecord record;
          groupRecords->GetItem(&record, r);
          if (!record.members || record.members->GetNumItems() == 0) continue;
          std::unique_ptr<CGroup, GroupDissolver> group(new (std::nothrow) CGroup);
          ThrowIfNoMemory(group.get());
          group->MakeFromObjects(record.members);
          // The group's own phase: its members keep theirs.
          group->VLUser3DObject::SetPhase(record.phase);
          pending.push_back(std::move(group));
        }
      },
      [&](std::exception_ptr failure) {
        pending.clear();
        for (VLUser3DObject* member : wereSelected) member->Select();
        // The same objects, in the order they were selected.
        for (std::size_t i = 0; gCurrentSelection && i < selection.size(); ++i)
          gCurrentSelection->SetItem(&selection[i], long(i + 1));
        std::rethrow_exception(failure);
      });
  // Then each group takes its members' places, in steps that allocate nothing.
  for (auto& group : pending) {
    CGroup* placed = group.release();
    gCurrentObjectList->AppendPointer(placed);
    made->AppendPointer(placed);
    placed->membersKeepSettings = 1;
    placed->Select();
  }
  vltasks::RemoveFromObjectList(out);
  DisposeRecords();
  delete groups;
  groups = made.release();
  ungroupMode = 1;
}

void CGroupTask::DissolveGroups() {
  if (!gCurrentObjectList) return;
  // Whatever can fail comes first: the records and the room the members take in the document.
  std::unique_ptr<VLArray> records(new (std::nothrow) VLArray(long(sizeof(GroupRecord))));
  ThrowIfNoMemory(records.get());
  std::vector<CGroup*> dissolved;
  std::vector<VLUser3DObject*> members;
  for (long g = 1; groups && g <= groups->GetNumItems(); ++g)
    if (auto* group = static_cast<CGroup*>(groups->PointerAt(g))) {
      dissolved.push_back(group);
      for (VLUser3DObject* member : group->Members()) members.push_back(member);
    }
  std::vector<const void*> out(dissolved.begin(), dissolved.end());
  const std::vector<VLUser3DObject*> leaving(dissolved.begin(), dissolved.end());
  RoomKept room;
  room.Keep(records.get(), long(dissolved.size()));
  vltasks::MakeRoomToPutBack(members, &room);

  // Then the members take their groups' places, in steps that allocate nothing. The groups
  // leave the selection together: one by one, each would search and move the whole selection.
  DeselectEach(leaving);
  for (CGroup* group : dissolved) {
    GroupRecord record;
    record.phase = group->phase;
    group->TakeMembers(&record.members);
    if (!record.members) continue;
    records->Append(&record);
    for (long i = 1; i <= record.members->GetNumItems(); ++i) {
      VLUser3DObject* member = ItemAt(record.members, i);
      gCurrentObjectList->AppendPointer(member);
      member->Select();
    }
  }
  vltasks::RemoveFromObjectList(out);
  for (CGroup* group : dissolved) group->Dispose();
  DisposeRecords();
  groupRecords = records.release();
  delete groups;
  groups = nullptr;
  ungroupMode = 0;
}
