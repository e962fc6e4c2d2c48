/*
 * Builds a scene window from the outside in, keeps its number and title in step with the document,
 * and turns scroll bar input into camera gestures. MakeWindow must run before the scene pane is
 * made, because the pane takes its size from the scroll pane's interior. Control then runs in a
 * loop: a bar part or a dragged thumb becomes a gesture for the pane, and the pane calls
 * Calibrate, which sets the bars from the resulting view centre. Closing goes through the
 * document, and gActiveSceneDirector is cleared when its director is deactivated or destroyed.
 */
#include "window/DUSceneDirector.h"

#include <algorithm>

#include "CApplication.h"
#include "CDecorator.h"
#include "CMenuManager.h"
#include "CScrollBar.h"
#include "DETException.h"
#include "DEErrors.h"
#include "Events.h"
#include "ShellStartup.h"
#include "Ticks.h"
#include "VLToolPalette.h"
#include "camera/D3Gesture.h"
#include "document/DUModelDocument.h"
#include "model/D3Model.h"
#include "window/DUScenePanorama.h"

namespace {

// Without a stored size the placed window loses this much height.
constexpr SInt16 kPlacedHeightCut = 23;
// A page part of a bar waits this long first.
constexpr UInt32 kPagePause = 10;
// "Down" here means toward the bar's lower values, as ScrollByPart reads it, not down the screen.
constexpr SInt16 kArrowDown = 20, kArrowUp = 21, kPageDown = 22, kPageUp = 23;

bool RunsInMDIFrame() { return gShellFlags & kShellFlagMDI; }

}  // namespace

// ---- The director ----

DUSceneDirector::DUSceneDirector(DUModelDocument* theDocument, SInt16 number, D3Model* model, std::int16_t viewIndex,
                                 Boolean useViewHints)
    : windowNumber(number), document(theDocument) {
  Init(document);
  TQ3Uns32 storedWidth = 0, storedHeight = 0;
  // Without a model or the request for hints the sizes stay 0, and MakeWindow places the window
  // itself.
  const bool stored = useViewHints && model && model->GetViewHintsDimensions(viewIndex, &storedWidth, &storedHeight);
  MakeWindow(stored, SInt16(storedWidth), SInt16(storedHeight));
  SInt16 width = 0, height = 0;
  scrollPane->GetInteriorLengths(&width, &height);
  // The pane's constructor installs it in the scroll pane, which sets the bars; InstallPane then
  // records it here and in the window, before the window is shown.
  InstallPane(new DUScenePanorama(scrollPane, this, width, height, 0, 0, document, model, viewIndex));
  itsWindow->Show();
}

DUSceneDirector::DUSceneDirector(DUModelDocument* theDocument, SInt16 number, const DUSceneDirector& other)
    : windowNumber(number), document(theDocument) {
  Init(document);
  const DUScenePanorama& source = *other.panorama;
  const DUSceneScrollPane& sourceScroll = *other.scrollPane;
  MakeWindow(true, sourceScroll.GetWidth(), sourceScroll.GetHeight());
  SInt16 width = 0, height = 0;
  scrollPane->GetInteriorLengths(&width, &height);
  InstallPane(new DUScenePanorama(scrollPane, this, width, height, 0, 0, source));
  itsWindow->Show();
}

DUSceneDirector::~DUSceneDirector() {
  if (gActiveSceneDirector == this) gActiveSceneDirector = nullptr;
  // A command target at or below this director would dangle once it is destroyed, so the target
  // falls back to the supervisor, or to the application without one.
  if (gCommandTarget && (gCommandTarget == this || gCommandTarget->IsSubordinateOf(this)))
    gCommandTarget = itsSupervisor ? itsSupervisor : gApplication;
}

void DUSceneDirector::MakeWindow(Boolean storedSize, SInt16 width, SInt16 height) {
  AttachToProvider(document);
  auto* window = new DUSceneWindow(this);
  SetWindow(window);
  scrollPane = new DUSceneScrollPane(window, this, window->GetWidth(), window->GetHeight(), 0, 0);
  scrollPane->FitToEnclosure(true, true);
  UpdateTitle();
  if (RunsInMDIFrame()) {
    // The frame places its document windows one after the other, at their own size.
    if (gDecorator) gDecorator->PlaceNewWindow(window, false);
    return;
  }
  if (storedSize && width > 0 && height > 0) {
    // The stored size is the scroll pane's, so the window changes by the difference: a stored
    // width of 600 against a pane of 585 widens the window by 15.
    const SInt16 dh = SInt16(width - scrollPane->GetWidth()), dv = SInt16(height - scrollPane->GetHeight());
    if (dh != 0 || dv != 0)
      window->SetSize(SInt16(window->GetWidth() + dh), SInt16(window->GetHeight() + dv));
    if (gDecorator) gDecorator->StaggerWindow(window);
  } else if (gDecorator) {
    gDecorator->PlaceNewWindow(window, true);
    window->SetSize(window->GetWidth(), SInt16(window->GetHeight() - kPlacedHeightCut));
  }
}

void DUSceneDirector::InstallPane(DUScenePanorama* pane) {
  panorama = pane;
  static_cast<DUSceneWindow*>(itsWindow)->itsScenePane = pane;
  SetFirstTarget(pane);
}

void DUSceneDirector::OnProviderChange(CCollaborator* provider, long reason, void* info) {
  if (provider != document) {
    CDirector::OnProviderChange(provider, reason, info);
    return;
  }
  if (reason == DUModelDocument::kContentsChanged) {
    UpdateTitle();
  } else if ((reason == DUModelDocument::kWindowAdded || reason == DUModelDocument::kWindowRemoved) && info) {
    // After window 2 of three is removed, window 3 becomes 2 and window 1 keeps its number. Both
    // are retitled, because the suffix depends on how many windows there are.
    const SInt16 other = *static_cast<const SInt16*>(info);
    if (other == windowNumber) return;
    if (other < windowNumber) --windowNumber;
    UpdateTitle();
  } else {
    CDirector::OnProviderChange(provider, reason, info);
  }
}

void DUSceneDirector::DoCommand(long command) {
  switch (command) {
    case cmdPageSetup:
    case cmdPrint: {
      // This window's pane is the document's main pane just for the length of the command; the
      // earlier one comes back on success and on failure.
      DUScenePanorama* previous = document->SetMainPane(panorama);
      try {
        document->DoCommand(command);
      } catch (...) {
        document->SetMainPane(previous);
        throw;
      }
      document->SetMainPane(previous);
      break;
    }
    case cmdNewWindow: document->OpenSceneWindowLike(this); break;
    default: CDirector::DoCommand(command);
  }
}

void DUSceneDirector::UpdateMenus() {
  CDirector::UpdateMenus();
  if (gMenuManager) gMenuManager->EnableCommand(cmdNewWindow);
}

// The closing flag turns away a second call while the first is under way. In an ordinary close it
// is set after the document has agreed, so a refused close can be tried again.
Boolean DUSceneDirector::Close(Boolean quitting) {
  if (closing) return false;
  if (document->IsClosing()) {
    closing = true;
    return CDirector::Close(quitting);
  }
  if (quitting) return document->Close(true);
  if (!document->LastWindowClosing()) return false;
  // The last window takes the document with it; the question was asked.
  if (document->CountDirectors() <= 1) return document->CloseWithoutAsking();
  closing = true;
  return CDirector::Close(false);
}

void DUSceneDirector::ActivateWindow() {
  gActiveSceneDirector = this;
  // On the first activation, a window that is still hidden makes its pane the command target;
  // later activations skip this.
  if (!activatedOnce && itsWindow && !itsWindow->IsVisible() && panorama) panorama->BecomeCommandTarget(true);
  activatedOnce = true;
  CDirector::ActivateWindow();
  document->DirectorActivated(this);
}

void DUSceneDirector::DeactivateWindow() {
  CDirector::DeactivateWindow();
  // Another director may already have made itself active, and its entry must stay.
  if (gActiveSceneDirector == this) gActiveSceneDirector = nullptr;
  document->DirectorDeactivated(this);
}

void DUSceneDirector::UpdateTitle() {
  if (!itsWindow) return;
  Str255 title;
  document->GetTitle(title, true);
  if (document->CountDirectors() > 1) {
    Str255 number;
    PortNumToString(windowNumber, number);
    PStrConcat(title, Str255(" - "));
    PStrConcat(title, number);
  }
  itsWindow->SetTitle(title);
}

// ---- The window ----

DUSceneWindow::DUSceneWindow(DUSceneDirector* director) { Init(kWindowID, false, gDesktop, director); }

// ---- The scroll pane ----

DUSceneScrollPane::DUSceneScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                     SInt16 hEncl, SInt16 vEncl) {
  IScrollPane(enclosure, supervisor, width, height, hEncl, vEncl, sizELASTIC, sizELASTIC, true, true, true);
}

void DUSceneScrollPane::InstallPanorama(CPanorama* panorama) {
  // Another kind of panorama leaves scenePane null, and then Calibrate and the scrolling methods
  // do nothing.
  scenePane = dynamic_cast<DUScenePanorama*>(panorama);
  itsPanorama = panorama;
  if (panorama) panorama->SetScrollPane(this);
  if (itsHorizSBar) itsHorizSBar->SetMaxValue(kBarRange);
  if (itsVertSBar) itsVertSBar->SetMaxValue(kBarRange);
  Calibrate();
}

void DUSceneScrollPane::Calibrate() {
  if (!scenePane) return;
  TQ3Point2D centre{0.5f, 0.5f};
  scenePane->GetPref(kD3PrefTypePoint2D, kD3PrefViewCentre, &centre);
  // Truncated, but not below a value the centre's single-precision round trip through the
  // camera only just misses.
  const auto bar = [](double fraction) { return SInt16(std::min(fraction * kBarRange + 1e-3, double(kBarRange))); };
  const SInt16 h = centre.x < 0.0f ? 0 : centre.x > 1.0f ? kBarRange : bar(centre.x);
  // The vertical bar runs against v: 0.25 gives 7500, and a v below 0 gives the full 10000.
  const SInt16 v = centre.y < 0.0f ? kBarRange : centre.y > 1.0f ? 0 : bar(1.0 - double(centre.y));
  if (itsHorizSBar && itsHorizSBar->GetValue() != h) itsHorizSBar->SetValue(h);
  if (itsVertSBar && itsVertSBar->GetValue() != v) itsVertSBar->SetValue(v);
}

void DUSceneScrollPane::ScrollByPart(SInt16 part, bool horizontal) {
  const bool page = part == kPageDown || part == kPageUp;
  if (!scenePane || (!page && part != kArrowDown && part != kArrowUp)) return;  // the thumb: 129
  if (page) PortDelay(kPagePause, nullptr);
  const bool towardMinimum = part == kArrowDown || part == kPageDown;
  // Toward the minimum is -1 on the horizontal bar but +1 on the vertical one, where a lower bar
  // value means a higher v.
  const float direction = horizontal == towardMinimum ? -1.0f : 1.0f;
  EventRecord event;
  // Of this record just the modifiers are used, so that keys held during the click reach the
  // gesture.
  PortEventAvail(SInt16(mDownMask | mUpMask | keyDownMask | keyUpMask | autoKeyMask), &event);
  DUMacGesture gesture(10, direction, horizontal ? D3Gesture::kDimH : D3Gesture::kDimV,
                       page ? D3Gesture::kD3GestureLargeKeyStep : D3Gesture::kD3GestureKeyStep, event.modifiers);
  scenePane->RunGesture(gesture, true);
}

void DUSceneScrollPane::DoHorizScroll(SInt16 part) { ScrollByPart(part, true); }

void DUSceneScrollPane::DoVertScroll(SInt16 part) { ScrollByPart(part, false); }

void DUSceneScrollPane::DoThumbDragged(long hDelta, long vDelta) {
  if (!scenePane) return;
  TQ3Point2D centre{0.5f, 0.5f};
  scenePane->GetPref(kD3PrefTypePoint2D, kD3PrefViewCentre, &centre);
  // The axis that was not dragged keeps its exact value instead of being rounded through its bar.
  float pair[2] = {centre.x, centre.y};
  if (hDelta != 0 && itsHorizSBar) pair[0] = float(itsHorizSBar->GetValue()) * 0.0001f;
  // This undoes Calibrate's mapping: 7500 gives 0.25, which Calibrate turns back into 7500.
  if (vDelta != 0 && itsVertSBar) pair[1] = 1.0f - float(itsVertSBar->GetValue()) * 0.0001f;
  D3Gesture gesture(7, pair, D3Gesture::kD3GestureResolved);
  scenePane->RunGesture(gesture, false);
}
