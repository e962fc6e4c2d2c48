// The native document's editing commands: undo, cut, copy, paste (also into an opening), clear
// and select all; scale (VLDocumentScale.cpp), the duplicate, the arrays, wallify and extending
// (VLDocumentArrays.cpp), flip, group and ungroup, hide and show, edge projections; and the commands whose work is not in the program yet (VLDocumentMenus.cpp), which
// are refused with a beep.
//
// Sections: dispatch; edit commands; paste; object commands.
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "Alerts.h"
#include "CApplication.h"
#include "CClipboard.h"
#include "CMenuManager.h"
#include "CPreferences.h"
#include "CTask.h"
#include "Commands.h"
#include "Controls.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "ExtentSearch.h"
#include "QuickDraw.h"
#include "Selection.h"
#include "SettingsDialog.h"
#include "ToolIconDisplay.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"
#include "ViewDrawingFlags.h"
#include "WatchCursor.h"

namespace {

enum : long {
  cmdDuplicate = 3000,
  cmdLinearArray = 3001,
  cmdCircularArray = 3002,
  cmdScale = 3003,
  cmdWallify = 3005,
  cmdSweptArray = 3008,
  cmdExtendFirst = 5021,
  cmdExtendLast = 5026,
  cmdOpenFirst = 3200,
  cmdOpenLast = 3202,
  cmdFlipFirst = 5002,
  cmdFlipLast = 5004,
  cmdGroup = 5005,
  cmdUngroup = 5006,
  cmdHide = 5009,
  cmdShowAll = 5010,
  cmdSwapHidden = 5011,
  cmdShowProjections = 5012,
  cmdHideProjections = 5013,
};

constexpr SInt16 kPasteIntoOpeningDialog = 3002;

// Undo names of the document's tasks.
constexpr SInt16 kDeleteName = 4;
constexpr SInt16 kFlipName = 22;
constexpr SInt16 kGroupName = 11;
constexpr SInt16 kUngroupName = 12;

// The drawing tool whose unfinished drawing Clear must not break into.
constexpr SInt16 kDrawingGroup = 1;
constexpr SInt16 kChainTool = 6;
constexpr SInt16 kWorkingPlaneGroup = 6;
constexpr SInt16 kSectionPlaneGroup = 7;

constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

VLUser3DObject* ObjectAt(VLArray* list, long i) { return static_cast<VLUser3DObject*>(list->PointerAt(i)); }

// An array of object pointers the caller owns (the objects it holds are not disposed of).
struct ArrayDeleter {
  void operator()(VLArray* array) const { delete array; }
};
using OwnedArray = std::unique_ptr<VLArray, ArrayDeleter>;

// The palette's icons follow the new tool group at once, not only after the next event.
void RefreshToolPalette() {
  if (gToolIconDisplay) gToolIconDisplay->UpdateIcons();
}

// A task handed on only when made: the views layer may have none.
void Handed(VLDocument* document, CTask* task) {
  if (task) document->Notify(task);
}

}  // namespace

// ---- Dispatch ----

Boolean VLDocument::DoModelCommand(long command) {
  // Also a command given outside the event loop: the palette is told once the work is whole, and
  // a failure there is told with the command standing.
  InfoBoxSilence palette;
  const Boolean handled = GiveModelCommand(command);
  CatchFailures([&palette] { palette.Show(); });
  return handled;
}

Boolean VLDocument::GiveModelCommand(long command) {
  PublishObjectLists();
  if (gShadowMode && itsViews && itsViews->GetViewPane() && CommandLeavesShadowDisplay(command))
    itsViews->LeaveShadowMode();
  if (RefusesCommand(command)) {
    PortBeep(1);
    return true;
  }
  if (command >= cmdOpenFirst && command <= cmdOpenLast) {
    VLAbstractDocument::DoCommand(cmdOpen);
    return true;
  }
  if (command >= cmdFlipFirst && command <= cmdFlipLast) {
    FlipSelection(SInt16(command - cmdFlipFirst));
    return true;
  }
  if (command >= cmdExtendFirst && command <= cmdExtendLast) {
    ExtendSelection(SInt16(command - cmdExtendFirst));
    return true;
  }
  switch (command) {
    case cmdUndo: UndoLastTask(); break;
    case cmdCut:
      CutSelection();
      break;
    case cmdCopy: CopySelection(); break;
    case cmdPaste: {
      WatchCursor watch;
      Paste();
      break;
    }
    case cmdClear: ClearSelection(); break;
    case cmdSelectAll: SelectAll(); break;
    case cmdDuplicate: DuplicateSelection(); break;
    case cmdLinearArray:
    case cmdCircularArray:
    case cmdSweptArray: ArraySelection(command); break;
    case cmdScale: ScaleSelection(); break;
    case cmdWallify: WallifySelection(); break;
    case cmdGroup: GroupSelection(true); break;
    case cmdUngroup: GroupSelection(false); break;
    case cmdHide:
    case cmdShowAll:
    case cmdSwapHidden: HideOrShow(command); break;
    case cmdShowProjections:
    case cmdHideProjections: ShowProjections(command == cmdShowProjections); break;
    default: return false;
  }
  return true;
}

void VLDocument::EditRefresh() {
  // Marked before the windows show the edit: a redraw that fails must not leave it unmarked.
  SetChanged(true);
  if (itsViews) {
    itsViews->RefreshLocator();
    itsViews->Redraw();
  }
  InvalidateOtherViews();
}

Boolean VLDocument::HasSelection() const {
  VLArray* selection = GetSelectionList();
  return selection && selection->GetNumItems() > 0;
}

// ---- Tool groups ----

void VLDocument::SetToolGroup(SInt16 group) {
  if (group == currentToolGroup || group < 0 || group > kLastToolGroup) return;
  LeaveToolGroup();
  currentToolGroup = group;
  for (SInt16 reset : {0, 1, 2, 5}) toolGroupDefaults[reset] = -1;
  EnterToolGroup();
}

void VLDocument::LeaveToolGroup() {
  switch (currentToolGroup) {
    case 0: {
      // The whole object is selected again rather than its opening.
      VLArray* selection = GetSelectionList();
      if (!selection || selection->GetNumItems() != 1) break;
      VLUser3DObject* object = ObjectAt(selection, 1);
      if (!object || object->currentOpening < 0 || object->openingCount <= 0) break;
      object->Deselect();
      object->Select();
      if (itsViews) itsViews->RedrawAfterEdit();
      break;
    }
    case kDrawingGroup:
    case 5:
      if (itsViews) itsViews->LeaveToolGroup(currentToolGroup);
      if (currentToolGroup == kDrawingGroup) {
        drawingInProgress = 0;
        RefreshToolPalette();
      }
      break;
    case kWorkingPlaneGroup:
    case kSectionPlaneGroup:
      Notify(nullptr);
      if (itsViews) {
        itsViews->ActivatePlane(currentToolGroup, false);
        itsViews->RedrawAfterEdit();
      }
      break;
    default:
      break;
  }
}

void VLDocument::EnterToolGroup() {
  switch (currentToolGroup) {
    case 0:
      RefreshToolPalette();
      break;
    case kDrawingGroup:
    case 5:
      drawingInProgress = 0;
      break;
    case kWorkingPlaneGroup:
    case kSectionPlaneGroup: {
      if (VLArray* selection = GetSelectionList())
        for (long i = selection->GetNumItems(); i >= 1; --i)
          if (VLUser3DObject* object = ObjectAt(selection, i)) object->Deselect();
      RefreshToolPalette();
      if (!itsViews) break;
      itsViews->ActivatePlane(currentToolGroup, true);
      if (currentToolGroup == kWorkingPlaneGroup) {
        itsViews->DrawOnWorkingPlane();
        toolGroupDefaults[kWorkingPlaneGroup] = 3;
      }
      // The plane shows, and the selection went, in every window.
      ShowSettingInEveryWindow(false);
      break;
    }
    default:
      break;
  }
}

// ---- Edit commands ----

void VLDocument::UndoLastTask() {
  WatchCursor watch;
  // A task that turned before a failure changed the model: the document is marked all the same.
  CTask* task = gApplication ? gApplication->GetUndoableTask() : nullptr;
  const bool wasUndone = task && task->IsUndone();
  CatchFailures([this] { VLAbstractDocument::DoCommand(cmdUndo); },
                [&](std::exception_ptr failure) {
                  if (task && task->IsUndone() != wasUndone) SetChanged(true);
                  std::rethrow_exception(failure);
                });
  if (viewUndo) {
    viewUndo = 0;
    SetChanged(true);
    if (itsViews) itsViews->Redraw();
    InvalidateOtherViews();
  } else {
    EditRefresh();
  }
}

namespace {

// Copies of the selected objects and the view's picture of them, made before the clipboard
// changes: they go with this object unless put on the clipboard.
class ClipboardCopy {
 public:
  ClipboardCopy(VLArray* objects, D3TMaterialList* materials, VLDocumentViews* views) {
    copies_.list.reset(new (std::nothrow) VLArray(VLArray::kPointerSize));
    if (!copies_.list) ThrowError(kDEErrorNotEnoughMemory, Str255("VLDocument::CopySelection"));
    for (long i = VLDocument::kFirstModelObject; i <= objects->GetNumItems(); ++i) {
      VLUser3DObject* object = ObjectAt(objects, i);
      if (!object || !object->selected) continue;
      object->CreateMaterialObject(materials);
      Owned<VLUser3DObject> copy(object->MakeCopy(nullptr));
      if (!copy) ThrowError(kDEErrorNotEnoughMemory, Str255("VLDocument::CopySelection"));
      copies_.list->AppendPointer(copy.get());
      copy.release();
    }
    // Beside the objects, the view's picture of them for other programs.
    picture_ = views ? views->MakeSelectionPicture() : nullptr;
  }
  ~ClipboardCopy() {
    if (picture_) PortKillPicture(picture_);
  }
  ClipboardCopy(const ClipboardCopy&) = delete;
  ClipboardCopy& operator=(const ClipboardCopy&) = delete;

  // The clipboard holds the copies, and the picture, from now on; what it held goes.
  void Put() {
    gClipboard->EmptyScrap();
    gClipboard->PutData(FourCC("DOCC"), copies_.list.release());
    if (picture_) gClipboard->PutData(FourCC("PICT"), reinterpret_cast<Handle>(picture_));
  }

 private:
  // The copies and their list, disposed of unless handed to the clipboard: also when the
  // constructor fails after some were made (the picture), which runs no destructor of ours.
  struct Copies {
    OwnedArray list;
    ~Copies() {
      for (long i = 1; list && i <= list->GetNumItems(); ++i)
        if (VLUser3DObject* copy = ObjectAt(list.get(), i)) copy->Dispose();
    }
  };
  Copies copies_;
  PicHandle picture_ = nullptr;
};

}  // namespace

void VLDocument::CopySelection() {
  VLArray* objects = GetObjectList();
  if (!HasSelection() || !objects || !gClipboard) return;
  WatchCursor watch;
  ClipboardCopy copy(objects, GetMaterialList(), itsViews);
  copy.Put();
}

void VLDocument::CutSelection() {
  VLArray* objects = GetObjectList();
  if (!HasSelection() || !objects || !gClipboard) return;
  WatchCursor watch;
  // The copies are made first and go on the clipboard only once the selection has left the
  // model: a Cut refused on the way leaves the clipboard as it was, so that a Paste after it
  // adds nothing twice. A Clear the tool refuses (a chain of walls being drawn) leaves a Copy.
  ClipboardCopy copy(objects, GetMaterialList(), itsViews);
  bool put = false;
  ClearSelection([&] {
    put = true;
    copy.Put();
  });
  if (!put) copy.Put();
}

void VLDocument::ClearSelection(const std::function<void()>& removed) {
  if (currentToolGroup == kDrawingGroup && toolGroupDefaults[kDrawingGroup] == kChainTool && drawingInProgress) return;
  if (!HasSelection() || !itsViews) return;
  WatchCursor watch;
  Boolean removedOpening = false;
  CTask* task = itsViews->DoDeleteTask(kDeleteName, &removedOpening);
  if (!task) return;
  // The task is the document's however what follows the removal goes.
  if (removed)
    CatchFailures(removed, [&](std::exception_ptr failure) {
      Notify(task);
      std::rethrow_exception(failure);
    });
  Notify(task);
  PublishObjectLists();
  if (!HasSelection() || removedOpening) itsViews->ReturnToSelectTool();
  itsViews->RefreshLocator();
  itsViews->RedrawAfterEdit();
  InvalidateOtherViews();
  SetChanged(true);
}

void VLDocument::SelectAll() {
  VLArray* objects = GetObjectList();
  if (!objects) return;
  const bool fromPlane = currentToolGroup == kWorkingPlaneGroup || currentToolGroup == kSectionPlaneGroup;
  if (fromPlane) {
    SetToolGroup(0);
    SetGroupTool(0, 0);
  }
  // Room for every object is taken first: memory that runs out leaves the selection as it was,
  // never half of the model selected.
  VLArray* selection = GetSelectionList();
  if (selection) selection->KeepRoomFor(selection->GetNumItems() + objects->GetNumItems());
  bool selectedAny = false;
  for (long i = kFirstModelObject; i <= objects->GetNumItems(); ++i) {
    VLUser3DObject* object = ObjectAt(objects, i);
    if (!object || object->selected) continue;
    object->Select();
    selectedAny = selectedAny || object->selected;
  }
  if (selection) selection->KeepRoomFor(0);
  if (fromPlane || selectedAny) InvalidateOtherViews();
  if (itsViews) {
    itsViews->RefreshLocator();
    itsViews->Redraw();
  }
}

// ---- Paste ----

void VLDocument::Paste() {
  VLArray* held = nullptr;
  if (!gClipboard || !gClipboard->GetData(FourCC("DOCC"), reinterpret_cast<void**>(&held)) || !held) return;
  OwnedArray clipboard(held);
  PublishObjectLists();
  VLArray* objects = GetObjectList();
  VLArray* selection = GetSelectionList();
  if (!objects || !selection) return;

  if (selection->GetNumItems() == 1) {
    auto* owner = dynamic_cast<VLOpeningOwner*>(ObjectAt(selection, 1));
    if (owner && owner->currentOpening >= 0 && owner->GetCurrentOpening()) {
      PasteIntoOpening(owner, clipboard.get());
      return;
    }
  }
  PasteCopies(clipboard.get(), nullptr);
}

void VLDocument::PasteCopies(VLArray* clipboard, const std::function<void(VLUser3DObject*)>& place) {
  VLArray* objects = GetObjectList();
  VLArray* selection = GetSelectionList();
  // Every copy is made, placed and given the current phase, and the room it takes is found,
  // before the document changes: when memory runs out nothing is pasted and the selection stays
  // as it was. The phases' index, which selecting asks, is made now too.
  std::vector<Owned<VLUser3DObject>> copies;
  copies.reserve(std::size_t(clipboard->GetNumItems()));
  for (long i = 1; i <= clipboard->GetNumItems(); ++i) {
    VLUser3DObject* source = ObjectAt(clipboard, i);
    source->UpdateMaterialObject(GetMaterialList());
    copies.emplace_back(source->MakeCopy(nullptr));
    if (place) place(copies.back().get());
    copies.back()->SetPhase(gCurrentPhase);
  }
  PhaseRecord current;
  FindPhaseRecord(gCurrentPhase, &current);
  RoomKept room;
  room.Keep(objects, long(copies.size()));
  room.Keep(selection, long(copies.size()));
  // The selection is let go the last first, together: one by one, each would search it all.
  DeselectEach(selection, 1);
  const long first = objects->GetNumItems() + 1;
  for (Owned<VLUser3DObject>& copy : copies) {
    objects->AppendPointer(copy.get());
    copy.release();
  }
  // Every copy is in and selected, and the previous undoable step dropped, before anything that
  // may fail: none of it asks for memory (the room was kept, the phases' index made). Then the
  // document is marked (telling of it may fail, the mark stays), and the windows show the paste.
  for (long i = first; i <= objects->GetNumItems(); ++i) ObjectAt(objects, i)->Select();
  PublishObjectLists();
  if (itsObjectHolder) itsObjectHolder->objectCount = gObjectCount;
  VLAbstractDocument::Notify(nullptr);
  SetChanged(true);
  FinishPaste();
}

void VLDocument::FinishPaste() {
  if (itsViews) itsViews->ReturnToSelectTool();
  PublishObjectLists();
  if (itsViews) itsViews->Redraw();
  InvalidateOtherViews();
}

void VLDocument::PasteIntoOpening(VLOpeningOwner* owner, VLArray* clipboard) {
  double height = 0.0, width = 0.0, depth = 0.0;
  Vector3d centre, normal;
  // The opening is measured as the current view sees its wall; without a view nothing is pasted.
  if (!gCurrentViewTransform) return;
  owner->GetCurrentOpening()->GetWallExtent(gCurrentViewTransform, &height, &width, &depth, &centre, &normal);
  if (owner->selected) owner->Deselect();
  if (!RunPasteIntoOpeningDialog()) {
    if (itsViews) itsViews->ReturnToSelectTool();
    return;
  }

  double all[6];
  StartExtent(all, 3);
  for (long i = 1; i <= clipboard->GetNumItems(); ++i) {
    double box[6];
    ObjectAt(clipboard, i)->GetBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    for (int axis = 0; axis < 3; ++axis) {
      all[axis] = std::min(all[axis], box[axis]);
      all[axis + 3] = std::max(all[axis + 3], box[axis + 3]);
    }
  }
  EndExtent(all, 3);
  const double* minimum = all;
  const double* maximum = all + 3;
  double extent[3];
  for (int axis = 0; axis < 3; ++axis) extent[axis] = maximum[axis] - minimum[axis];
  // The thinner horizontal axis fits the wall's depth, the other its width.
  const int thin = extent[1] < extent[0] ? 1 : 0;
  const int wide = 1 - thin;

  // A flat clipboard (no extent along an axis) keeps its size along that axis.
  auto fit = [](bool wanted, double target, double size) { return wanted && size > 0.0 ? target / size : 1.0; };
  double factors[3];
  factors[wide] = fit(pasteFit[1], width, extent[wide]);
  factors[thin] = fit(pasteFit[2], depth, extent[thin]);
  factors[2] = fit(pasteFit[0], height, extent[2]);
  Vector3d placement;
  if (!pasteFit[2] && pastePlacement != 0) {
    const double half = (depth - extent[thin]) / 2.0 * (pastePlacement == 1 ? 1.0 : -1.0);
    placement = Vector3d{normal.x * half, normal.y * half, normal.z * half};
  }

  double angle = std::atan2(normal.y, normal.x) - (thin == 1 ? kHalfPi : 0.0);
  if (angle < -kHalfPi) angle += kPi;
  if (angle > kHalfPi) angle -= kPi;
  const Vector3d reference{(minimum[0] + maximum[0]) / 2.0, (minimum[1] + maximum[1]) / 2.0, minimum[2]};
  const Vector3d offset{centre.x - reference.x, centre.y - reference.y, centre.z - reference.z};
  const Vector3d scale{factors[0], factors[1], factors[2]};

  PasteCopies(clipboard, [&](VLUser3DObject* copy) {
    copy->ScaleAbout(&reference, &scale);
    copy->Move(&offset);
    copy->Rotate(angle * kDegreesPerRadian, &centre);
    copy->Move(&placement);
  });
}

// ---- Object commands ----

void VLDocument::FlipSelection(SInt16 axis) {
  VLArray* objects = GetObjectList();
  if (!HasSelection() || !objects || !itsViews) return;
  WatchCursor watch;
  EditRecorded(itsViews->MakeFlipTask(kFlipName), [&] {
    // Axis 0 mirrors y, 1 x, 2 z; each object within its own bounds.
    const int coordinate = axis == 0 ? 1 : axis == 1 ? 0 : 2;
    for (long i = kFirstModelObject; i <= objects->GetNumItems(); ++i) {
      VLUser3DObject* object = ObjectAt(objects, i);
      if (!object || !object->selected) continue;
      double box[6];
      object->GetBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
      object->Flip(axis, box[coordinate], box[coordinate + 3] - box[coordinate]);
    }
  });
}

void VLDocument::EditRecorded(CTask* task, const std::function<void()>& edit) {
  if (!task) return;
  Owned<CTask> held(task);
  // An edit that fails part of the way (memory running out) is taken back whole by the task
  // that recorded the selection before it, and the failure is told; nothing is left to undo.
  CatchFailures(edit, [&](std::exception_ptr failure) {
    held->TakeBack();
    EditRefresh();
    std::rethrow_exception(failure);
  });
  Notify(held.release());
  EditRefresh();
}

void VLDocument::GroupSelection(bool group) {
  VLArray* selection = GetSelectionList();
  if (!HasSelection() || !itsViews) return;
  bool confirmed = true;
  if (group) {
    const SInt16 firstPhase = ObjectAt(selection, 1)->phase;
    bool onePhase = true;
    for (long i = 2; i <= selection->GetNumItems(); ++i) onePhase = onePhase && ObjectAt(selection, i)->phase == firstPhase;
    if (!onePhase && itsPreferences) confirmed = itsPreferences->ConfirmGrouping() == 1;
  }
  if (confirmed) {
    WatchCursor watch;
    // A group refused (too deep) or nothing to ungroup leaves nothing to undo.
    if (CTask* done = itsViews->DoGroupTask(group ? kGroupName : kUngroupName)) {
      Handed(this, done);
      PublishObjectLists();
      EditRefresh();
    }
  }
  SetChanged(true);
}

void VLDocument::HideOrShow(long command) {
  VLArray* objects = GetObjectList();
  if (!objects) return;
  if (command == 5009) {
    if (!HasSelection()) return;
    WatchCursor watch;
    InvalidateOtherViews();
  }
  // Each object's flag is set before the object tells its change, which may fail: the document
  // is marked first.
  SetChanged(true);
  for (long i = kFirstModelObject; i <= objects->GetNumItems(); ++i) {
    VLUser3DObject* object = ObjectAt(objects, i);
    if (!object) continue;
    if (command == 5009 && object->selected)
      object->Hide();
    else if (command == 5010 || (command == 5011 && object->hidden))
      object->Show();
    else if (command == 5011)
      object->Hide();
  }
  Notify(nullptr);
  if (itsViews) {
    itsViews->RefreshLocator();
    itsViews->Redraw();
  }
}

void VLDocument::ShowProjections(bool show) {
  VLArray* objects = GetObjectList();
  if (!HasSelection() || !objects) return;
  WatchCursor watch;
  for (long i = kFirstModelObject; i <= objects->GetNumItems(); ++i) {
    VLUser3DObject* object = ObjectAt(objects, i);
    if (!object || !object->selected) continue;
    object->ownedPartsShown = show ? 1 : 0;
    if (show) object->MarkChanged();
  }
  if (itsViews) itsViews->Redraw();
}

// ---- The paste-into-opening dialog ----

Boolean VLDocument::RunPasteIntoOpeningDialog() {
  enum : SInt16 { kPasteItem = 1, kCancelItem = 2, kFirstFitBox = 7, kFirstPlacement = 10, kLastPlacement = 12 };
  SettingsDialog frame(kPasteIntoOpeningDialog);
  DialogPtr dialog = frame.Get();
  if (!dialog) return false;
  UInt8 fit[3] = {pasteFit[0], pasteFit[1], pasteFit[2]};
  SInt16 placement = pastePlacement >= 0 && pastePlacement <= 2 ? pastePlacement : SInt16(0);
  auto show = [&] {
    ControlHandle control = nullptr;
    for (SInt16 box = 0; box < 3; ++box)
      if (PortGetDialogItemAsControl(dialog, SInt16(kFirstFitBox + box), &control) && control)
        PortSetControlValue(control, fit[box]);
    for (SInt16 item = kFirstPlacement; item <= kLastPlacement; ++item)
      if (PortGetDialogItemAsControl(dialog, item, &control) && control)
        PortSetControlValue(control, item - kFirstPlacement == placement);
  };
  show();
  frame.Show();
  for (;;) {
    const SInt16 hit = frame.Run();
    if (hit == kCancelItem) return false;
    if (hit == kPasteItem) {
      for (int box = 0; box < 3; ++box) pasteFit[box] = fit[box];
      pastePlacement = placement;
      return true;
    }
    if (hit >= kFirstFitBox && hit < kFirstFitBox + 3) fit[hit - kFirstFitBox] = fit[hit - kFirstFitBox] ? 0 : 1;
    if (hit >= kFirstPlacement && hit <= kLastPlacement) placement = SInt16(hit - kFirstPlacement);
    show();
  }
}
