// The duplicator's commands on the selection (duplicate, the arrays, wallify) and extending the
// selected objects to the nearest faces, each handed to the views layer's undoable task.
#include "Alerts.h"
#include "CDuplicator.h"
#include "CTask.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUser3DObject.h"
#include "Vector3d.h"
#include "WatchCursor.h"

namespace {

enum : long { cmdLinearArray = 3001, cmdSweptArray = 3008 };

// Undo names of the tasks.
constexpr SInt16 kDuplicateName = 6;
constexpr SInt16 kWallifyName = 8;
constexpr SInt16 kExtendName = 18;
constexpr SInt16 kCircularArrayName = 19;
constexpr SInt16 kLinearArrayName = 20;
constexpr SInt16 kSweptArrayName = 21;

}  // namespace

void VLDocument::DuplicateSelection() {
  if (!HasSelection() || !itsViews || !itsDuplicator) return;
  WatchCursor watch;
  CTask* task = itsViews->DoDuplicateTask(kDuplicateName, itsDuplicator);
  if (!task) return;
  Notify(task);
  PublishObjectLists();
  EditRefresh();
}

void VLDocument::ArraySelection(long command) {
  if (!HasSelection() || !itsViews || !itsDuplicator) return;
  const bool linear = command == cmdLinearArray;
  // The view is brought up to date first: the dialog stands in front of it while it runs.
  itsViews->DrawNow();
  if (!linear) itsDuplicator->SetSweep(command == cmdSweptArray);
  if (!itsDuplicator->RunArrayDialog(linear)) return;
  Vector3d centre{0, 0, 0};
  if (!linear) {
    itsViews->DrawNow();
    if (!itsViews->PickPoint(&centre)) return;
    itsViews->DrawNow();
  }
  WatchCursor watch;
  const SInt16 name = linear ? kLinearArrayName : command == cmdSweptArray ? kSweptArrayName : kCircularArrayName;
  CTask* task = itsViews->DoArrayTask(name, itsDuplicator, linear, centre);
  if (!task) return;
  FinishReplacement(task);
}

void VLDocument::WallifySelection() {
  if (!HasSelection() || !itsViews || !itsDuplicator) return;
  // A selection of which nothing can become walls (an open polyline, a group) is refused at
  // once, before the thickness is asked for.
  VLArray* selection = GetSelectionList();
  bool any = false;
  for (long i = 1; selection && i <= selection->GetNumItems() && !any; ++i)
    any = itsDuplicator->CanWallify(static_cast<VLUser3DObject*>(selection->PointerAt(i)));
  if (!any) {
    PortBeep(1);
    return;
  }
  itsViews->DrawNow();
  if (!itsDuplicator->RunThicknessDialog()) return;
  WatchCursor watch;
  CTask* task = itsViews->DoWallifyTask(kWallifyName, itsDuplicator);
  if (!task) return;
  FinishReplacement(task);
}

void VLDocument::FinishReplacement(CTask* task) {
  Notify(task);
  PublishObjectLists();
  itsViews->RefreshLocator();
  itsViews->RedrawAfterEdit();
  SetChanged(true);
  InvalidateOtherViews();
}

void VLDocument::ExtendSelection(SInt16 direction) {
  VLArray* objects = GetObjectList();
  if (!HasSelection() || !objects || !itsViews) return;
  WatchCursor watch;
  EditRecorded(itsViews->MakeVerticesTask(kExtendName), [&] {
    // The planes at positions 1 and 2 are not extended.
    for (long i = kFirstModelObject; i <= objects->GetNumItems(); ++i) {
      auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
      if (object && object->selected) object->ExtendToNearest(direction);
    }
  });
}
