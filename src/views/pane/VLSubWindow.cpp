#include "pane/VLSubWindow.h"

#include <exception>
#include <string>

#include "CDecorator.h"
#include "CWindow.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLPolyline.h"
#include "VLViewTransform.h"
#include "VLWindow.h"
#include "ViewDrawingFlags.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"

namespace {

// The scroll pane's size when no window size is given.
constexpr SInt16 kDefaultWidth = 402, kDefaultHeight = 280;

}  // namespace

void VLSubWindow::Init(VLDocument* doc, VLViewPane* source, SInt16 width, SInt16 height, SInt16 inSlot,
                       SInt16 inNumber) {
  number = inNumber;
  slot = inSlot;
  document = doc;
  needsRefresh = 0;
  // A window half made goes, slot and all, and the failure passes on: from its first step, so
  // that no slot of the document keeps a window that is gone. The action captures two pointers,
  // which the function object holds without asking for memory that may have run out.
  const struct {
    SInt16 width, height;
    VLViewPane* source;
  } made{width > 0 ? width : kDefaultWidth, height > 0 ? height : kDefaultHeight, source};
  CatchFailures(
      [this, &made] {
        CDirector::Init(document);
        MakeWindow(made.width, made.height);
        if (made.source) CopyView(made.source);
        SetTitle();
        if (gDecorator) gDecorator->PlaceNewWindow(itsWindow, false);
        itsWindow->Show();
        itsWindow->Select();
      },
      [this](std::exception_ptr failure) {
        Dispose();
        std::rethrow_exception(failure);
      });
}

void VLSubWindow::MakeWindow(SInt16 width, SInt16 height) {
  SetWindow(VLWindow::Make(kWindowResource, this));
  itsWindow->SetSize(width, height);
  pane = BuildViewPanes(itsWindow, this, document);
  SetFirstTarget(pane);
  gCurrentViewPane = pane;
  if (document->GetWorkingPlaneInUse() && document->GetViews()) {
    gWorkingPlane = document->GetViews()->GetWorkingPlaneTool();
    gWorkingPlaneOn = 1;
  }
}

void VLSubWindow::CopyView(VLViewPane* source) {
  if (!source->viewTransform || !pane->viewTransform) return;
  VLViewTransform* copy = source->viewTransform->Clone();
  if (!copy) ThrowError(kDEErrorNotEnoughMemory, Str255("VLSubWindow::CopyView"));
  // The copy is this pane's view from now on: what it held of the old one is stale.
  copy->ProjectFor(pane->serial);
  ChangeProjectedView(pane->serial);
  copy->ResizePane(pane->paneRect.right, pane->paneRect.bottom);
  VLViewTransform* old = pane->viewTransform;
  pane->viewTransform = copy;
  if (pane->crosshair) pane->crosshair->viewTransform = copy;
  if (gCurrentViewTransform == old) gCurrentViewTransform = copy;
  old->Dispose();

  pane->wireframe = source->wireframe;
  pane->hiddenLine = source->hiddenLine;
  pane->shaded = source->shaded;
  pane->viewToolCommand = source->viewToolCommand;
  pane->perspectiveActive = source->perspectiveActive;
  pane->currentPoint = source->currentPoint;
  if (pane->crosshair) pane->crosshair->MoveTo(source->currentPoint.x, source->currentPoint.y, source->currentPoint.z);
  // The document's sun, sky and ground, which every window of it shows, and its view factors,
  // by which every window navigates.
  pane->TakeSunSettings(source);
  double rotate = 0.0, move = 0.0;
  source->GetNavigationFactors(&rotate, &move);
  pane->SetNavigationFactors(rotate, move);
  pane->SyncOrbitAngles();
  pane->redrawNeeded = 1;
}

void VLSubWindow::SetTitle() {
  Str255 title;
  document->GetName(title);
  Str255 viewName;
  document->GetActiveViewName(viewName);
  PStrConcat(title, Str255(" - "));
  PStrConcat(title, viewName);
  PStrConcat(title, Str255(" - "));
  PStrConcat(title, Str255(std::to_string(number)));
  itsWindow->SetTitle(title);
}

void VLSubWindow::Dispose() {
  // A document that closes publishes the front's state itself once it is gone.
  const bool alone = !document || !document->IsClosing();
  if (document) {
    if (pane) pane->ReleaseProjection();
    document->RefreshSubWindows();
    document->RemoveSubWindow(number, slot, itsWindow);
    document = nullptr;
  }
  if (gCurrentViewPane == pane) gCurrentViewPane = nullptr;
  CDirector::Dispose();
  // Gone now, with its window. One that failed while it was made published its pane and cleared
  // it above: the front's state again.
  if (alone) PublishWindowInFront();
}

Boolean VLSubWindow::PublishWhileInFront() {
  if (!document || !pane || !document->PublishWhileInFront()) return false;
  gCurrentViewPane = pane;
  gCurrentViewTransform = pane->viewTransform;
  pane->PublishModes();
  return true;
}

void VLSubWindow::ActivateWindow() {
  if (document && pane) {
    // What the window in front publishes, as when a window before it goes (FrontWindowState.h).
    PublishWhileInFront();
    document->BuildViewsMenu();
    document->RebuildPhaseList();
    document->PublishUnits();
    if (!document->IsClosing()) {
      document->NotifyDependents(VLDocument::kSavedViewsChanged, document->GetSavedViews());
      document->NotifyDependents(VLDocument::kWalkthroughChanged, document->GetWalkthroughViews());
      RestorePaneTool(pane, document->GetToolGroup(), document->GetToolGroupDefaults());
      // Object Info shows the document's lists and selection, as with its own window in front.
      if (gObjectInfoBox) document->LinkObjectInfoBox();
    }
    document->SetCurrentSubWindow(slot);
    if (needsRefresh) {
      // The edits made meanwhile marked what they changed: only that is projected again.
      needsRefresh = 0;
      pane->Refresh();
    }
  }
  CDirector::ActivateWindow();
}

void VLSubWindow::DeactivateWindow() {
  gWorkingPlaneOn = 0;
  gVertexEditMode = 0;
  gWorkingPlane = nullptr;
  if (document) {
    document->ClearViewsMenu();
    document->ClearCurrentSubWindow();
    // As when the document's own window goes behind: what shows the document's lists lets go of
    // them, and Object Info hears the document in front only.
    document->NotifyDependents(VLDocument::kDocumentDeactivated, nullptr);
    if (gObjectInfoBox) document->UnlinkObjectInfoBox();
  }
  CDirector::DeactivateWindow();
}
