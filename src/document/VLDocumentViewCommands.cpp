// The native document's commands that change how the model is seen: the projections, the
// display modes, the saved views with their editor, the sub-windows and publishing a view
// (VLDocumentPublish.cpp). The commands whose
// walkthrough editor, sun, movie, backdrop, phases window and scenes are not in the program yet
// are refused with the others (VLDocumentMenus.cpp).
//
// Sections: dispatch; projections and saved views; display modes; saving a view; sub-windows.
#include <memory>
#include <new>
#include <string>

#include "CDecorator.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "Alerts.h"
#include "DETException.h"
#include "Resources.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLProgramSettings.h"
#include "VLUser3DObject.h"
#include "ViewConventions.h"
#include "ViewDrawingFlags.h"
#include "WatchCursor.h"

namespace {

enum : long {
  cmdPlan = 6000,
  cmdPerspective = 6003,
  cmdAxonometric = 6004,
  cmdWireframe = 6006,
  cmdSorted = 6007,
  cmdShadows = 6009,
  cmdShaded = 6013,
  cmdLastSavedView = 6550,
  cmdViewsEditor = 6011,
  cmdWalkthroughEditor = 5016,
  cmdWalkthroughMovie = 6015,
  cmdSun = 5015,
  cmdSunStudy = 6012,
  cmdSubWindow = 8000,
  cmdPublish = 3100,         // PublishView with 0
  cmdPublishFlagged = 3101,  // and with 1
};

constexpr SInt16 kNewViewName = 3;
constexpr SInt16 kNoMoviesAlert = 504;
constexpr SInt16 kNoFrameAlert = 505;

bool IsProjection(long c) {
  return c == cmdPlan || c == cmdPerspective || c == cmdAxonometric || (c >= kCmdNorthElevation && c <= kCmdWestElevation);
}

// The view command that shows a saved view's type, and whether it is in perspective.
SInt16 ViewCommandOfType(SInt16 type, UInt8* perspective) {
  *perspective = 0;
  switch (type) {
    case kPlanView: return cmdPlan;
    case kNorthElevationView:
    case kSouthElevationView:
    case kEastElevationView:
    case kWestElevationView: return SInt16(kCmdNorthElevation + type - kNorthElevationView);
    case kAxonometricView: return cmdAxonometric;
    default: *perspective = 1; return cmdPerspective;
  }
}

}  // namespace

// ---- Dispatch ----

Boolean VLDocument::DoViewCommand(long command) {
  if (IsProjection(command)) {
    SwitchProjection(SInt16(command));
    return true;
  }
  if (command >= cmdSavedViewBase && command <= cmdLastSavedView) {
    GoToSavedView(command);
    return true;
  }
  switch (command) {
    case cmdWireframe:
    case cmdSorted:
    case cmdShadows:
    case cmdShaded: SwitchDisplayMode(command); return true;
    case cmdSubWindow: OpenSubWindow(); return true;
    case cmdSceneWindow: OpenSceneWindow(); return true;
    case cmdPublish:
    case cmdPublishFlagged: PublishActiveView(command == cmdPublishFlagged); return true;
    case cmdViewsEditor:
      if (itsViews) itsViews->OpenViewsEditor();
      return true;
    case cmdWalkthroughEditor:
      if (itsViews) itsViews->OpenWalkthroughEditor();
      return true;
    case cmdWalkthroughMovie:
      if (!gQuickTimePresent) {
        PortAlert(kNoMoviesAlert);
        return true;
      }
      MakeWalkthroughMovie();
      return true;
    case cmdPhasesWindow:
      if (itsViews) itsViews->OpenPhasesWindow();
      return true;
    case cmdSun:
      // The latitude and the sky and ground are saved with the document.
      if (itsViews && itsViews->EditSunSettings()) {
        SetChanged(true);
        MarkAllObjectsChanged();
        // The shadows shown were cast by the sun before.
        if (gShadowMode)
          itsViews->LeaveShadowMode();
        else
          itsViews->RecomputeAndRedraw();
      }
      return true;
    case cmdSunStudy:
      if (itsViews) itsViews->MakeSunStudy();
      return true;
    case cmdObjectInfo:
      // The palette hears the document in front only: one being made (the first document opens
      // the palette) is linked when its window comes to the front, and let go when it goes behind;
      // linked now, a document that never came to the front would stay linked, and every choice
      // in the palette would mark it changed too.
      if (!gObjectInfoBox && itsViews && itsViews->OpenObjectInfoBox() && IsInFront()) LinkObjectInfoBox();
      return true;
    case cmdLoadBackdrop:
    case cmdDiscardBackdrop:
      if (itsViews) {
        WatchCursor watch;
        itsViews->ShowBackgroundImage(command == cmdLoadBackdrop);
      }
      return true;
    default: return false;
  }
}

void VLDocument::MarkAllObjectsChanged() {
  if (itsViews) itsViews->MarkViewsChanged();
  VLArray* objects = GetObjectList();
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i))) object->MarkChanged();
}

// ---- Projections and saved views ----

void VLDocument::SwitchProjection(SInt16 command) {
  if (!itsViews || !itsViews->GetViewPane()) return;
  if (command == cmdPerspective && itsViews->InPerspective()) return;
  // Axonometric is refused only while it is shown: the plan and the elevations clear the
  // perspective flag too, and the axonometric view must still be reachable from them.
  if (command == cmdAxonometric && !itsViews->InPerspective() && itsViews->GetViewCommand() == cmdAxonometric)
    return;
  MarkAllObjectsChanged();
  itsViews->SwitchProjection(command);
  itsViews->SetShowsSavedView(0);
  // The view tool's location bar shows the eye or look point of the view: it comes with the
  // pane's text bar, which document windows do not have yet.
}

void VLDocument::GoToSavedView(long command) {
  if (!itsViews || !itsViews->GetViewPane() || !itsSavedViews) return;
  const long k = command == cmdSavedViewBase ? 1 : command - cmdSavedViewBase;
  CViewInfo* view = GetSavedView(k);
  if (!view) return;
  WatchCursor watch;
  if (CViewInfo* active = GetActiveView()) active->current = 0;
  view->current = 1;
  MarkAllObjectsChanged();
  UInt8 perspective = 0;
  const SInt16 viewCommand = ViewCommandOfType(view->GetViewType(), &perspective);
  itsViews->ShowView(view, viewCommand, perspective);
  itsViews->SetShowsSavedView(1);
}

CViewInfo* VLDocument::GetActiveView() const {
  if (!itsSavedViews) return nullptr;
  for (long i = 1; i <= itsSavedViews->GetNumItems(); ++i) {
    CViewInfo* view = GetSavedView(i);
    if (view && view->current) return view;
  }
  return nullptr;
}

void VLDocument::GetActiveViewName(StringPtr viewName) const {
  viewName[0] = 0;
  if (CViewInfo* view = GetActiveView()) view->GetName(viewName);
}

// ---- Display modes ----

void VLDocument::SwitchDisplayMode(long command) {
  if (!itsViews || !itsViews->GetViewPane()) return;
  // The flags are the current pane's: it publishes them when it becomes current.
  Boolean resetOffscreen = false;
  switch (command) {
    case cmdWireframe:
      if (gWireframeMode) return;
      gWireframeMode = 1;
      if (gShadedMode) {
        gShadedMode = 0;
        resetOffscreen = true;
      } else {
        gShadowMode = 0;
      }
      gHiddenLineMode = 0;
      MarkAllObjectsChanged();
      break;
    case cmdSorted:
      if (!gHiddenLineMode) {
        gHiddenLineMode = 1;
        gWireframeMode = 0;
        gShadowMode = 0;
      } else {
        gHiddenLineMode = 0;
        if (!gShadedMode) gWireframeMode = 1;
      }
      break;
    case cmdShaded:
      if (!gShadedMode) {
        gShadedMode = gHiddenLineMode = 1;
        gWireframeMode = gShadowMode = 0;
        MarkAllObjectsChanged();
      } else {
        gShadedMode = 0;
        // Shaded display is always sorted: without it the display falls back to wire frames.
        gHiddenLineMode = 0;
        gWireframeMode = 1;
      }
      break;
    case cmdShadows:
      // Chosen again, the command leaves shadow display for wire frames.
      if (gShadowMode) {
        SwitchDisplayMode(cmdWireframe);
        return;
      }
      gShadedMode = gHiddenLineMode = gWireframeMode = 0;
      gShadowMode = 1;
      itsViews->EnterShadowMode();
      return;
    default:
      return;
  }
  itsViews->TakeDisplayMode(resetOffscreen);
}

// ---- Saving a view ----

Boolean VLDocument::ProposeSavedView(StringPtr viewName, Boolean* replace, SInt16* number) const {
  viewName[0] = 0;
  *replace = false;
  *number = 0;
  if (!itsViews || !itsViews->GetViewPane() || !itsSavedViews || itsSavedViews->GetNumItems() >= kMaxViews)
    return false;
  const long count = itsSavedViews->GetNumItems();
  long n = 1;
  // The views keep their menu numbers in order; a gap left by a view taken out is filled first.
  while (n <= count && GetSavedView(n)->GetMenuNumber() == n) ++n;
  *number = SInt16(n);
  if (itsViews->ShowsSavedView())
    for (long i = 2; i <= count; ++i) {
      CViewInfo* view = GetSavedView(i);
      if (!view || !view->current) continue;
      view->GetName(viewName);
      *replace = true;
      return true;
    }
  Str255 proposed;
  PortGetListString(proposed, kViewStrings, kNewViewName);
  PStrConcat(proposed, Str255(std::to_string(n)));
  PStrCopy(viewName, proposed, 255);
  return true;
}

Boolean VLDocument::SaveViewUnderName() {
  Str255 name;
  Boolean proposedReplace = false;
  SInt16 number = 0;
  if (!ProposeSavedView(name, &proposedReplace, &number)) return false;
  UInt8 replace = proposedReplace ? 1 : 0;
  if (!RunNameDialog(&name, &replace)) return false;
  SaveCurrentView(name, replace != 0);
  return true;
}

void VLDocument::SaveCurrentView(ConstStringPtr viewName, Boolean replace) {
  Str255 unused;
  Boolean proposedReplace = false;
  SInt16 number = 0;
  if (!ProposeSavedView(unused, &proposedReplace, &number)) return;
  CViewInfo* active = GetActiveView();
  if (replace && active) {
    itsViews->CaptureView(active);
    SetChanged(true);
    return;
  }
  // Made, and the room of both lists taken, before anything changes, so that running out of
  // memory leaves the lists as they were.
  Owned<CViewInfo> view(itsViews->MakeSavedView(viewName, viewNumberCounter, number));
  if (!view.get()) ThrowError(kDEErrorNotEnoughMemory, Str255("VLDocument::SaveCurrentView"));
  Owned<CViewInfo> copy(view->Duplicate());
  if (!copy.get()) ThrowError(kDEErrorNotEnoughMemory, Str255("VLDocument::SaveCurrentView"));
  RoomKept room;
  room.Keep(itsWalkthroughViews, 1);
  room.Keep(itsSavedViews, 1);
  ClearViewsMenu();
  if (active) active->current = 0;
  viewNumberCounter = SInt16(viewNumberCounter + 1);
  itsViews->SetShowsSavedView(1);
  itsWalkthroughViews->AppendPointer(copy.get());
  copy.release();
  CViewInfo* kept = view.get();
  itsSavedViews->InsertAtIndex(&kept, number);
  view.release();
  SetChanged(true);
  BuildViewsMenu();
}

// ---- Walkthroughs ----

void VLDocument::RemakeWalkthroughList() {
  // The new list disposes of its views should it not be finished.
  const auto disposeList = [](VLArray* list) { DisposeList(list); };
  std::unique_ptr<VLArray, decltype(disposeList)> made(new (std::nothrow) VLArray(VLArray::kPointerSize), disposeList);
  ThrowIfNil(made.get());
  for (long i = 1; itsSavedViews && i <= itsSavedViews->GetNumItems(); ++i) {
    Owned<CViewInfo> copy(GetSavedView(i)->Duplicate());
    ThrowIfNil(copy.get());
    made->AppendPointer(copy.get());
    copy.release();
  }
  DisposeList(itsWalkthroughViews);
  itsWalkthroughViews = made.release();
}

void VLDocument::MakeWalkthroughMovie() {
  VLArray* list = itsWalkthroughViews;
  const long count = list ? list->GetNumItems() : 0;
  const auto view = [list](long i) { return static_cast<CViewInfo*>(list->PointerAt(i)); };
  CViewInfo* from = nullptr;
  for (long i = 1; i <= count;) {
    if (!view(i)->interpolated) {
      from = view(i++);
      continue;
    }
    long after = i;
    while (after <= count && view(after)->interpolated) ++after;
    if (from && after <= count)
      for (long k = i; k < after; ++k) view(k)->Interpolate(from, view(after), double(after - i));
    i = after;
  }
  // Only ticked views give frames. Without one, the movie file would be made and called written
  // with nothing in it: the user is told why before any dialog, and nothing is written. The
  // ticks of Saved Views reach the walkthrough only while Views > Walkthrough… takes them in.
  bool ticked = false;
  for (long i = 1; i <= count && !ticked; ++i) ticked = view(i)->scriptView != 0;
  if (!ticked) {
    PortSetAlertTexts(nullptr, nullptr, nullptr, nullptr);
    PortAlert(kNoFrameAlert);
    return;
  }
  if (itsViews) itsViews->RunWalkthrough(list);
}

// ---- Scene windows ----

void VLDocument::OpenSceneWindow() {
  if (!sceneMaker) {
    PortBeep(1);
    return;
  }
  ++sceneWindowCounters[0];
  ++sceneWindowCounters[1];
  Str255 title;
  GetName(title);
  try {
    sceneMaker(*this, title, sceneWindowCounters[1]);
  } catch (...) {
    EndNesting();  // no scene document counts it
    throw;
  }
}

void VLDocument::EndNesting() {
  if (sceneWindowCounters[0] > 0) --sceneWindowCounters[0];
  if (sceneWindowCounters[0] == 0) sceneWindowCounters[1] = 0;
}

// ---- Sub-windows ----

void VLDocument::OpenSubWindow() {
  if (!itsViews || !itsViews->GetViewPane()) return;
  CCollaborator* window = itsViews->MakeSubWindow();
  if (!window) ThrowError(kDEErrorNotEnoughMemory, Str255("VLDocument::OpenSubWindow"));
  SInt16 number = 0, slot = 0;
  AddSubWindow(window, &number, &slot);
  itsViews->InitSubWindow(window, itsCurrentSubWindow, slot, number);
  // A window that cannot hear the document goes again, its slot given back.
  CatchFailures([&] { window->AttachToProvider(this); },
                [window](std::exception_ptr failure) {
                  window->Dispose();
                  std::rethrow_exception(failure);
                });
}

void VLDocument::AddSubWindow(CCollaborator* window, SInt16* number, SInt16* slot) {
  *slot = 0;
  for (SInt16 i = 0; i < kSubWindowSlots; ++i)
    if (!itsSubWindows[i]) {
      itsSubWindows[i] = window;
      *slot = SInt16(i + 1);
      break;
    }
  ++subWindowCount;
  *number = subWindowSerial;
  subWindowSerial = SInt16(subWindowSerial + 1);
}

void VLDocument::RemoveSubWindow(SInt16, SInt16 slot, CWindow* window) {
  ClearViewsMenu();
  --subWindowCount;
  itsCurrentSubWindow = nullptr;
  if (slot >= 1 && slot <= kSubWindowSlots) itsSubWindows[slot - 1] = nullptr;
  if (gDecorator && window) gDecorator->WindowClosed(window);
}

void VLDocument::SetCurrentSubWindow(SInt16 slot) {
  itsCurrentSubWindow = GetSubWindow(slot);
  // The info palette, which would show the new window's selection, is not in the program yet.
}

void VLDocument::RefreshSubWindows() {
  if (subWindowCount == 0 && !itsCurrentSubWindow) return;
  if (itsCurrentSubWindow) refreshOnActivation = 1;
  if (!itsViews) return;
  for (CCollaborator* window : itsSubWindows)
    if (window && window != itsCurrentSubWindow) itsViews->SetSubWindowNeedsRefresh(window);
}
