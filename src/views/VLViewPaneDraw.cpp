// The view pane's drawing: the normal draw into the offscreen world (grids, adornments, objects
// directly or through the depth sorter, with progress and cancel), the save-under copy with the
// selection marks, partial copies, and following the frame when the window is resized.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "CBitMap.h"
#include "CProgressDialog.h"
#include "CShadowCaster.h"
#include "CWindow.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "Screen.h"
#include "Selection.h"
#include "Ticks.h"
#include "Unwinding.h"
#include "VLDepthBuffer.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "Windows.h"
#include "adornments/VLGrid.h"
#include "adornments/VLHorizonLine.h"
#include "adornments/VLNorthArrow.h"
#include "pane/LocationBar.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tools/CPolylineOpeningTask.h"

namespace {

// The report sites of the pane's drawing (the source the structured-exception report names).
constexpr const char* kReportSource = "VLViewPane1";
enum : int {
  kMouseExitedLine = 1231,
  kShadowViewLine = 1476,
  kDrawLine = 1828,
  kCopyLine = 1866,
  kClearLine = 2327,
  kDrawAllLine = 3135,
  kEraseLine = 3945,
};

constexpr SInt32 kProgressModulus = 20;
constexpr SInt16 kProgressDelay = 240;
constexpr SInt16 kPaintModulus = 50;

// Runs a drawing step: a structured exception is reported with the site's line and then,
// as rethrow says, raised again or dropped; any other failure is dropped.
void Guarded(int line, const std::function<void()>& step, bool rethrowStructured = false) {
  CatchFailures(step, [&](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (SE_Exception& e) {
      e.Report(kReportSource, line);
      if (rethrowStructured) throw;
    } catch (...) {
      if (rethrowStructured) throw;
    }
  });
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

bool Meets(VLUser3DObject* object, const Rect& area) {
  Rect bounds;
  if (!object->GetScreenBounds(&bounds)) return false;
  Rect common;
  return PortSectRect(&bounds, &area, &common);
}

// The pane's own document's objects. They are not published: a pane drawn behind the front
// window (its update, every view redrawn after an edit) leaves the front document's list to the
// commands, tools and walkthroughs that act on it.
VLArray* ObjectsOf(VLDocument* document) { return document ? document->GetObjectList() : nullptr; }

// A pane drawn while another is the current one draws in its own display mode; the current
// pane's mode, which the drags switch to wireframe while they draw, stays published.
class OwnDisplayMode {
 public:
  explicit OwnDisplayMode(const VLViewPane* pane)
      : other_(pane != gCurrentViewPane),
        wireframe_(gWireframeMode),
        shaded_(gShadedMode),
        hiddenLine_(gHiddenLineMode),
        shadow_(gShadowMode) {
    if (other_) pane->PublishDisplayMode();
  }
  ~OwnDisplayMode() {
    if (!other_) return;
    gWireframeMode = wireframe_;
    gShadedMode = shaded_;
    gHiddenLineMode = hiddenLine_;
    gShadowMode = shadow_;
  }
  OwnDisplayMode(const OwnDisplayMode&) = delete;
  OwnDisplayMode& operator=(const OwnDisplayMode&) = delete;

 private:
  bool other_;
  UInt8 wireframe_, shaded_, hiddenLine_, shadow_;
};

// A pane of a document drawn behind the current pane of that document (an update when what
// covered it goes away, every view redrawn after an edit) takes the objects' projection for the
// draw and gives it back to the current pane afterwards, so that what the window in front picks
// by is always its own.
class FrontProjectionBack {
 public:
  explicit FrontProjectionBack(const VLViewPane* pane) : pane_(pane) {}
  ~FrontProjectionBack() {
    VLViewPane* front = gCurrentViewPane;
    if (front && front != pane_ && front->document == pane_->document) front->TakeProjection();
  }
  FrontProjectionBack(const FrontProjectionBack&) = delete;
  FrontProjectionBack& operator=(const FrontProjectionBack&) = delete;

 private:
  const VLViewPane* pane_;
};

}  // namespace

// ---- Entries ----

void VLViewPane::Draw(const Rect* area) {
  const OwnDisplayMode mode(this);
  const FrontProjectionBack back(this);
  if (gPrintingView) {
    DrawForPrinting(area);
    return;
  }
  if (drawingIntoPicture) {
    DrawIntoPicture(area);
    return;
  }
  if (gTrackingDrawing) {
    DrawWhileTracking();
    return;
  }
  if (gShadowMode) {
    DrawShadowView(area);
    return;
  }
  DrawNormally(area);
}

void VLViewPane::DrawNormally(const Rect* area) {
  // Nobody sees a pane whose window is hidden (a document being set up): the drawing waits for
  // the update that showing the window brings, so that opening a document draws it once.
  if (!ReallyVisible()) {
    redrawNeeded = 1;
    drawWhole = 1;
    return;
  }
  // A drawing that waited, or the first at a new size, is the whole pane's, whatever part of it
  // the update covers.
  if (drawWhole) area = &paneRect;
  drawWhole = 0;
  Rect L = lastUpdate;
  Guarded(kDrawLine, [&] {
    if (!redrawNeeded && !gWindowResized) {
      if (quickCopyAllowed) CopyOffscreenToWindow();
      return;
    }
    ++fullRedraws;
    PaintOffscreen(area, &L);
    if (NothingOverPicture()) {
      // A navigation drag's picture with no marks or sketch over it goes straight to the
      // window, one copy a step; the save-under world catches up at the drag's last draw.
      Prepare();
      CoverCrosshair(partialCopy ? &L : nullptr);
      CopyPictureToWindow(&L);
      savedImageStale = 1;
      if (!partialCopy) windowShowsOffscreen = 1;
    } else {
      SaveOffscreenImage();
      DrawSelectionOverlay(&L);
      LaySketchOverSaved();
      Prepare();
      CoverCrosshair(partialCopy ? &L : nullptr);
      offscreen->CopySavedToCurrentPort(partialCopy, &L);
    }
    gViewScrolled = 0;
    redrawNeeded = 0;
    gWindowResized = 0;
  });
  lastUpdate = L;
}

void VLViewPane::PaintOffscreen(const Rect* area, Rect* L) {
  // The offscreen world no longer holds a tracking draw's background.
  trackingBackground = 0;
  if (gWindowResized) MarkObjectsChanged();
  TakeProjection();
  const auto ticks = SInt32(PortTickCount());
  if (gProgressDialog) gProgressDialog->SetBusy();
  Prepare();
  partialRedraw = SameRect(*area, paneRect) ? 0 : 1;
  offscreen->SetDrawRect(area, partialRedraw);
  gDirectDrawing = ChooseDirectDrawing() ? 1 : 0;
  BeginDrawingProgress(area, ticks, gDirectDrawing);
  offscreen->BeginDrawing();
  DrawBackgroundImage();
  DrawGrids(L);
  DrawAdornments(L);
  if (DrawObjects(area, L)) {
    if (!gDirectDrawing) {
      if (gProgressDialog && gDepthBuffer)
        gProgressDialog->StartFirstPhase(SInt32(gDepthBuffer->Count()), kPaintModulus);
      PaintDepthBuffer();
    }
  } else {
    ResetDepthBuffer();
  }
  EndDrawingProgress(gDirectDrawing);
  offscreen->EndDrawing();
  offscreen->SetDrawRect(area, 0);
}

bool VLViewPane::NothingOverPicture() const {
  if (!gInteractiveDrawing || (sketchShown && sketchLayer)) return false;
  VLArray* selection = document ? document->GetSelectionList() : gCurrentSelection;
  return !selection || selection->GetNumItems() == 0;
}

void VLViewPane::SaveOffscreenImage() {
  offscreen->SaveImage();
  savedImageStale = 0;
}

void VLViewPane::CopyPictureToWindow(const Rect* L) {
  GrafPtr port = PortCurrentPort();
  const VLGWorld::Reach* reach = partialCopy ? nullptr : offscreen->KnownReach();
  if (!reach || !port || !port->visRgn || !port->clipRgn) {
    offscreen->CopyToCurrentPort(partialCopy, L);
    PortFreeRegion(shownArea);
    shownArea = nullptr;
    return;
  }
  const Rect& bounds = offscreen->GetBounds();
  Point topLeft{bounds.top, bounds.left}, bottomRight{bounds.bottom, bounds.right};
  PortLocalToGlobal(&topLeft);
  PortLocalToGlobal(&bottomRight);
  const Rect screenArea{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  RgnHandle area = PortNewRegion();
  PortSectRegion(port->visRgn, port->clipRgn, area);
  if (shownArea && screenArea == shownScreenArea && PortEqualRegion(area, shownArea) &&
      vlui::ScreenAreaUntouched(this, screenArea))
    offscreen->CopyChangesToCurrentPort(shownReach);
  else
    offscreen->CopyToCurrentPort(0, nullptr);
  shownReach = *reach;
  shownScreenArea = screenArea;
  PortFreeRegion(shownArea);
  shownArea = area;
  vlui::FollowScreenArea(this, screenArea);
}

void VLViewPane::CoverCrosshair(const Rect* rect) {
  if (!crosshair) return;
  // Lines partly under the rectangle are inverted away first: inverting them again later would
  // otherwise draw them where the paint took them off.
  if (rect)
    crosshair->Erase();
  else
    crosshair->SkipNextErase();
}

// ---- Tracking ----

bool VLViewPane::IsFeedback(VLUser3DObject* object, long) const {
  if (!object) return false;
  if (polylineUnderConstruction) return object == polylineUnderConstruction || (object->selected && object->faceMode);
  if (object->selected || object->tracking) return true;
  const SInt16 group = document ? document->GetToolGroup() : SInt16(-1);
  return (group == 6 && object == document->GetWorkingPlane()) || (group == 7 && object == document->GetSectionPlane());
}

void VLViewPane::DrawWhileTracking() {
  TakeProjection();
  const Rect previous = lastUpdate;
  const bool hadPrevious = previous.left != kEmptyUpdateEdge && !PortEmptyRect(&previous);
  Prepare();
  const bool whole = !trackingBackground;
  if (whole) {
    PaintTrackingBackground();
    SaveOffscreenImage();
  } else if (hadPrevious) {
    // The feedback drawn last goes: the background comes back under it.
    const LongRect back{previous.top, previous.left, previous.bottom, previous.right};
    offscreen->CopyIntoSaved(offscreen->GetWorld(), &back, &back, srcCopy);
  }

  // The feedback, its edges straight into the save-under world; its rectangle reaches past each
  // object's screen bounds (a line's have no width or no height) to its handles.
  Rect update{0, kEmptyUpdateEdge, 0, 0};
  VLArray* objects = ObjectsOf(document);
  offscreen->BeginDrawingSaved();
  PortClipRect(&paneRect);
  gDirectDrawing = 1;
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    if (!IsFeedback(object, i)) continue;
    Rect scratch{0, kEmptyUpdateEdge, 0, 0};
    object->Draw(viewTransform, &scratch);
    Rect bounds;
    if (!object->GetScreenBounds(&bounds) || bounds.right < bounds.left || bounds.bottom < bounds.top) continue;
    PortInsetRect(&bounds, -kFeedbackMargin, -kFeedbackMargin);
    if (update.left == kEmptyUpdateEdge)
      update = bounds;
    else
      update = Rect{std::min(update.top, bounds.top), std::min(update.left, bounds.left),
                    std::max(update.bottom, bounds.bottom), std::max(update.right, bounds.right)};
  }
  if (openingTask) {
    // The polyline opening's outline as clicked so far, with its rubber band.
    openingTask->DrawOutline(viewTransform);
    Rect drawn;
    openingTask->GetUpdateRect(&drawn);
    PortInsetRect(&drawn, -kFeedbackMargin, -kFeedbackMargin);
    if (update.left == kEmptyUpdateEdge)
      update = drawn;
    else
      update = Rect{std::min(update.top, drawn.top), std::min(update.left, drawn.left),
                    std::max(update.bottom, drawn.bottom), std::max(update.right, drawn.right)};
  }
  if (!gDirectDrawing) PaintDepthBuffer();
  offscreen->EndDrawingSaved();
  DrawSelectionOverlay(&update);
  LaySketchOverSaved();

  if (update.left != kEmptyUpdateEdge) {
    Rect inside;
    update = PortSectRect(&update, &paneRect, &inside) ? inside : Rect{0, kEmptyUpdateEdge, 0, 0};
  }
  const bool hasUpdate = update.left != kEmptyUpdateEdge;
  Rect copy{0, 0, 0, 0};
  if (whole)
    copy = paneRect;
  else if (hadPrevious && hasUpdate)
    PortUnionRect(&previous, &update, &copy);
  else if (hadPrevious)
    copy = previous;
  else if (hasUpdate)
    copy = update;
  Prepare();
  if (!PortEmptyRect(&copy)) {
    CoverCrosshair(whole ? nullptr : &copy);
    offscreen->CopySavedToCurrentPort(1, &copy);
  }
  trackingCopy = copy;
  lastUpdate = update;
  windowShowsOffscreen = 0;
}

void VLViewPane::PaintTrackingBackground() {
  // Painted with filled faces, as the view shows the model when nothing moves; the flags come
  // back however the painting ends.
  struct Restore {
    VLViewPane* pane;
    UInt8 tracking = gTrackingDrawing;
    ~Restore() {
      pane->paintingBackground = 0;
      gTrackingDrawing = tracking;
    }
  } restore{this};
  gTrackingDrawing = 0;
  paintingBackground = 1;
  Rect L = paneRect;
  PaintOffscreen(&paneRect, &L);
  trackingBackground = 1;
  redrawNeeded = 0;
  gViewScrolled = 0;
  gWindowResized = 0;
}

void VLViewPane::ShowOffscreen() {
  Prepare();
  CoverCrosshair(nullptr);
  offscreen->CopyToCurrentPort(0, nullptr);
}

Boolean VLViewPane::ChooseDirectDrawing() const {
  VLArray* objects = document ? document->GetObjectList() : nullptr;
  if (gInteractiveDrawing && objects && objects->GetNumItems() > kInteractiveSortLimit) return true;
  return !gShadedMode && !gHiddenLineMode;
}

void VLViewPane::DrawAll(const Rect* area) {
  bool resized = false;
  Guarded(kDrawAllLine, [&] { resized = FollowFrameSize(); });
  CPanorama::DrawAll(area);
  Guarded(kDrawAllLine, [&] {
    LongRect frame;
    GetFrame(&frame);
    // The bounds reach as far as the zoomed view does, so the scroll bars can move over all of
    // it (bounds equal to the frame would leave a zoomed view with nothing to scroll).
    // Calibrating the bars again only when the bounds change keeps the update that redraws them
    // from asking for another.
    const LongRect whole = SubWindowBounds(frame);
    LongRect now;
    GetBounds(&now);
    if (now.left != whole.left || now.top != whole.top || now.right != whole.right || now.bottom != whole.bottom) {
      const double before = ZoomRatio();
      SetBounds(&whole);
      CalibrateScrolling();
      // A view whose sub-window changed outside the zoom operations (a recalled saved view)
      // tells the zoom display too, so the palette's percentage stays that of the view; bounds
      // only rounded to other whole pixels than the zoom's own are no change.
      const double after = ZoomRatio();
      constexpr double kRoundingPixels = 2.0;
      if (std::abs(after - before) * double(frame.right - frame.left) > kRoundingPixels) BroadcastZoom(after);
    }
    // A view brought back whole that way is no longer zoomed: tracking must not scroll it.
    if (whole.left == frame.left && whole.top == frame.top && whole.right == frame.right &&
        whole.bottom == frame.bottom)
      zoomed = 0;
  });
  // The update that brought the new size covers only what the window uncovered: the rest of the
  // pane still shows the old picture until it is updated too.
  if (resized) CPanorama::Refresh();
}

bool VLViewPane::FollowFrameSize() {
  LongRect frame;
  GetFrame(&frame);
  if (frame.right == savedFrame.right && frame.bottom == savedFrame.bottom) return false;
  const auto width = SInt16(frame.right - frame.left), height = SInt16(frame.bottom - frame.top);
  if (width <= 0 || height <= 0) return false;
  paneRect = Rect{0, 0, height, width};
  offscreen->Resize(&paneRect);
  viewTransform->ResizePane(width, height);
  if (crosshair) crosshair->SetPaneRect(&paneRect);
  savedFrame = frame;
  InvalidateGrids();
  MarkObjectsChanged();
  if (textBar) textBar->AsCollaborator()->NotifyDependents(0, nullptr);
  redrawNeeded = 1;
  drawWhole = 1;
  return true;
}

void VLViewPane::Refresh() {
  redrawNeeded = 1;
  InvalidateGrids();
  Draw(&paneRect);
}

void VLViewPane::RefreshWithoutCopy() {
  quickCopyAllowed = 0;
  Refresh();
  quickCopyAllowed = 1;
}

void VLViewPane::InvalidateGrids() { gridsStale = 1; }

void VLViewPane::PrepareDrawingPort() { Prepare(); }

// ---- Copies to the window ----

void VLViewPane::CopyOffscreenToWindow() {
  const FrontProjectionBack back(this);
  Rect L = lastUpdate;
  Guarded(
      kCopyLine,
      [&] {
        Prepare();
        CoverCrosshair(partialCopy ? &L : nullptr);
        CWindow* window = GetWindow();
        if (window && window->GetMacWindow() && PortIsWindowVisible(window->GetMacWindow())) {
          SaveOffscreenImage();
          LaySketchOverSaved();
          DrawSelectionOverlay(&L);
          Prepare();
          offscreen->CopySavedToCurrentPort(partialCopy, &L);
        } else {
          offscreen->CopyToCurrentPort(partialCopy, &L);
          if (sketchShown && sketchLayer) {
            LongRect frame;
            sketchLayer->GetBounds(&frame);
            sketchLayer->CopyToPort(&frame, nullptr);
          }
        }
        windowShowsOffscreen = 1;
      },
      true);
}

void VLViewPane::EraseFeedback() {
  Guarded(kEraseLine, [&] {
    PrepareDrawingPort();
    CopyOffscreenToWindow();
    windowShowsOffscreen = 1;
  });
}

void VLViewPane::ClearOffscreen() {
  Guarded(kClearLine, [&] {
    offscreen->BeginDrawing();
    offscreen->EndDrawing();
  });
}

// ---- Progress ----

void VLViewPane::BeginDrawingProgress(const Rect* area, SInt32 startTicks, UInt8 direct) {
  VLArray* objects = ObjectsOf(document);
  if (!gProgressDialog) return;
  if (direct)
    gProgressDialog->BeginWireframeJob(kProgressModulus, kProgressDelay, startTicks);
  else
    gProgressDialog->BeginSortJob(kProgressModulus, kProgressDelay, startTicks);
  SInt32 total = 0;
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    if (DrawsObject(object, i, *area)) total += object->CountObjects();
  }
  if (direct)
    gProgressDialog->SetWireframeTotal(total);
  else
    gProgressDialog->SetSubmissionTotal(total);
}

void VLViewPane::EndDrawingProgress(UInt8 direct) {
  if (!gProgressDialog) return;
  if (direct)
    gProgressDialog->EndWireframeJob();
  else
    gProgressDialog->EndSortJob();
  gProgressDialog->ClearBusy();
}

// ---- Layers ----

void VLViewPane::DrawBackgroundImage() {
  if (!backgroundShown || !backgroundPicture) return;
  PlaceBackgroundImageInPane();
  DrawBackgroundPicture();
}

void VLViewPane::DrawGrids(Rect* L) {
  VLGrid* grid = DocumentGrid();
  if (!grid || !grid->visible || selectedOnly) return;
  if (gridsStale)
    grid->Draw(viewTransform, L);
  else
    grid->Redraw();
  gridsStale = 0;
}

void VLViewPane::DrawAdornments(Rect* L) {
  if (selectedOnly) return;
  if (horizonLine) horizonLine->Draw(viewTransform, L);
  if (VLNorthArrow* arrow = DocumentNorthArrow()) arrow->Draw(viewTransform, L);
}

Boolean VLViewPane::DrawObjects(const Rect* area, Rect* L) {
  VLArray* objects = ObjectsOf(document);
  const bool sorted = gShadedMode || gHiddenLineMode;
  if (!gDirectDrawing && gDepthBuffer) {
    gDepthBuffer->ResetList();
    gDepthBuffer->SetActiveView(viewTransform, document ? document->GetGroundPlaneVisible() : 0);
  }
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    if (DrawsObject(object, i, *area)) object->Draw(viewTransform, L);
    if (sorted && !gProgressContinue) return false;
    if (!gWireframeContinue) return false;
  }
  return true;
}

bool VLViewPane::DrawsObject(VLUser3DObject* object, long index, const Rect& area) const {
  if (!object || (partialRedraw && !Meets(object, area)) || (selectedOnly && !object->selected)) return false;
  return !(paintingBackground && IsFeedback(object, index));
}

void VLViewPane::DrawSelectedObjects(Rect* L, SInt16 which) {
  VLArray* selection = document ? document->GetSelectionList() : nullptr;
  if (which != 0 && which != 1) return;
  for (long i = 1; selection && i <= selection->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(selection->PointerAt(i));
    if (object && (which == 0 || object->faceMode)) object->Draw(viewTransform, L);
  }
}

void VLViewPane::PaintDepthBuffer() {
  if (!gDepthBuffer) return;
  gDepthBuffer->SetActiveView(viewTransform, document ? document->GetGroundPlaneVisible() : 0);
  gDepthBuffer->DrawAll();
  gDepthSortPainted = 1;
  gDepthBuffer->ResetList();
  gCullBackFaces = 1;
}

void VLViewPane::ResetDepthBuffer() {
  if (gDepthBuffer) gDepthBuffer->ResetList();
  gCullBackFaces = 1;
}

void VLViewPane::DrawSelectionOverlay(Rect*) {
  // The handles project the selection again, into the pane's own projection: only the
  // selection's when the objects hold another window's.
  vlviews::LentProjection lent(document, serial);
  Prepare();
  offscreen->BeginDrawingSaved();
  VLArray* objects = ObjectsOf(document);
  VLArray* selection = document ? document->GetSelectionList() : gCurrentSelection;
  const long selected = selection ? selection->GetNumItems() : 0;
  // In the object list's order. A few selected objects are found among the list's pointers,
  // without reading every object of a large model each time a window is shown again.
  constexpr long kFew = 8;
  const void* few[kFew] = {};
  for (long i = 1; selected <= kFew && i <= selected; ++i) few[i - 1] = selection->PointerAt(i);
  const auto isSelected = [&](const void* item) {
    if (selected > kFew) return true;
    return std::find(few, few + selected, item) != few + selected;
  };
  for (long i = 1; selected > 0 && objects && i <= objects->GetNumItems(); ++i) {
    const void* item = objects->PointerAt(i);
    if (!item || !isSelected(item)) continue;
    auto* object = static_cast<VLUser3DObject*>(const_cast<void*>(item));
    if (!object->selected) continue;
    lent.Lend(object);
    object->DrawSelected(viewTransform);
  }
  offscreen->EndDrawingSaved();
  if (!partialCopy) windowShowsOffscreen = 1;
}

void VLViewPane::DrawShadowView(const Rect* area) {
  if (!shadowCaster) {
    DrawNormally(area);
    return;
  }
  if (!ReallyVisible()) {
    redrawNeeded = 1;
    drawWhole = 1;
    return;
  }
  drawWhole = 0;
  Rect L = lastUpdate;
  Guarded(kShadowViewLine, [&] {
    if (!redrawNeeded && !gWindowResized) {
      if (quickCopyAllowed) CopyOffscreenToWindow();
      return;
    }
    ++fullRedraws;
    // The shadow view is painted whole: its ground shadows reach past any one object's bounds.
    trackingBackground = 0;
    if (gWindowResized) MarkObjectsChanged();
    TakeProjection();
    Prepare();
    partialRedraw = 0;
    offscreen->SetDrawRect(&paneRect, 0);
    offscreen->BeginDrawing();
    shadowCaster->Draw(viewTransform, &paneRect);
    offscreen->EndDrawing();
    SaveOffscreenImage();
    DrawSelectionOverlay(&L);
    LaySketchOverSaved();
    Prepare();
    CoverCrosshair(nullptr);
    offscreen->CopySavedToCurrentPort(0, &L);
    gViewScrolled = 0;
    redrawNeeded = 0;
    gWindowResized = 0;
  });
  lastUpdate = L;
}

void VLViewPane::DrawShadowBackground(VLViewTransform* view, const Rect* area) {
  DrawBackgroundImage();
  Rect update = *area;
  VLGrid* grid = DocumentGrid();
  if (grid && grid->visible) grid->Draw(view, &update);
  if (horizonLine) horizonLine->Draw(view, &update);
}
