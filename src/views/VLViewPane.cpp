// The view pane's life: initialisation with its own objects, disposal, activation and
// deactivation, the display mode it publishes, and the end of constructions and shadow mode.
#include "pane/VLViewPane.h"

#include <memory>
#include <new>
#include <utility>

#include "CDirector.h"
#include "CWindow.h"
#include "CPreferences.h"
#include "CShadowCaster.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "FrontWindowState.h"
#include "ObjectList.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLDepthBuffer.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "VLPolyline.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "adornments/VLGrid.h"
#include "adornments/VLHorizonLine.h"
#include "pane/LocationBar.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLPaneDocumentViews.h"
#include "sun/CRayTracer.h"
#include "tools/CPolylineOpeningTask.h"

UInt8 gWindowResized = 0;

namespace {

constexpr double kDefaultNavigationFactor = 20.0;
constexpr double kNavigationStepScale = 0.02;
constexpr long kConstructionEndedNotice = 10;
constexpr long kZoomChanged = 5000;

// The model objects' polylines close within a share of the pane's snapping distance.
double PaneSnappingDistance(VLViewPane* pane) { return pane ? pane->SnapDistance() : 0.0; }

// A new object for the pane, owned until the pane keeps it; kDEErrorNotEnoughMemory without one.
template <typename T>
Owned<T> Make() {
  Owned<T> made(new (std::nothrow) T);
  if (!made) ThrowError(kDEErrorNotEnoughMemory, Str255("VLViewPane::IVLViewPane"));
  return made;
}

}  // namespace

VLViewPane::~VLViewPane() {
  if (gCurrentViewPane == this) gCurrentViewPane = nullptr;
  if (gCurrentViewTransform && gCurrentViewTransform == viewTransform) gCurrentViewTransform = nullptr;
}

void VLViewPane::IVLViewPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                             SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, VLDocument* doc,
                             LocationBar* bar) {
  gTrackingDrawing = 0;
  partialCopy = 0;
  windowShowsOffscreen = 1;
  IPanorama(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
  gPaneSnapDistance = PaneSnappingDistance;
  SetWantsClicks(true);
  perspectiveActive = 1;
  document = doc;
  viewFlag = 0;
  serial = vlviews::NewViewNumber();

  // Every object the pane owns is made before any is kept, so that a failure leaves none.
  Owned<VLViewTransform> view = Make<VLViewTransform>();
  view->IVLViewTransform(width, height);
  Owned<VLGWorldOS> world = Make<VLGWorldOS>();
  paneRect = Rect{0, 0, height, width};
  if (world->IVLGWorld(&paneRect) != noErr || world->UseScreenDepth() != noErr)
    ThrowError(kDEErrorNotEnoughMemory, Str255("VLViewPane::IVLViewPane: no offscreen world"));
  world->FollowReach(true);
  world->BeginDrawing();
  world->EndDrawing();
  GetFrame(&savedFrame);
  Owned<VLCrosshairCursor> cross = Make<VLCrosshairCursor>();
  cross->IVLCrosshairCursor(view.get(), world.get(), &paneRect, GetMacPort(), this);
  currentPoint = {};
  Owned<CRayTracer> tracer = Make<CRayTracer>();
  tracer->IRayTracer(&paneRect, doc);
  Owned<VLHorizonLine> horizon = Make<VLHorizonLine>();
  horizon->IVLHorizonLine();
  horizon->SetOptions(doc ? doc->GetGroundPlaneVisible() : 0, tracer->groundColor, tracer->showGround,
                      tracer->showSky, tracer->skyColor, 1);
  // Every change of the pane's view, by whatever route, gives it a new state.
  view->ProjectFor(serial);
  viewTransform = view.release();
  offscreen = world.release();
  crosshair = cross.release();
  rayTracer = tracer.release();
  horizonLine = horizon.release();

  wireframe = 1;
  hiddenLine = shaded = shadowMode = 0;
  viewToolCommand = kPerspectiveCommand;
  showingSavedView = backgroundShown = drawingIntoPicture = selectedOnly = zoomed = sketchShown = 0;
  redrawNeeded = 1;
  SetNavigationFactors(kDefaultNavigationFactor, kDefaultNavigationFactor);
  // The bar shows where the crosshair is, from now on.
  textBar = bar;
  if (textBar) {
    textBar->AsCollaborator()->AttachToProvider(crosshair);
    textBar->SetViewTransform(viewTransform);
  }
  SetLocationBarMode(LocationBar::kModePoint);
  polylineUnderConstruction = lastChainBlock = openingOwner = nullptr;
  mouseTask = nullptr;
  openingTask = nullptr;
  shadowCaster = nullptr;
  gWorkingPlaneOn = 0;
  gWorkingPlane = nullptr;
  lastPickDepth = -1.0;
  quickCopyAllowed = 1;
  if (VLGrid* grid = DocumentGrid()) SetCrosshairExtent(grid->GetHalfSize());
  if (document) {
    crosshair->SetSnapSpacing(document->GetSnapGridSpacing());
    crosshair->SetNudgeDistance(document->GetSnapGridSpacing());
  }
}

void VLViewPane::Dispose() {
  // An opening outline still being clicked was never handed up: it is the pane's.
  if (openingTask) openingTask->Dispose();
  openingTask = nullptr;
  DisposeSketchLayer();
  ReleaseBackgroundImage();
  if (offscreen) offscreen->Dispose();
  offscreen = nullptr;
  PortFreeRegion(shownArea);
  shownArea = nullptr;
  if (crosshair) crosshair->Dispose();
  crosshair = nullptr;
  if (rayTracer) rayTracer->Dispose();
  rayTracer = nullptr;
  if (gCurrentViewTransform && gCurrentViewTransform == viewTransform) gCurrentViewTransform = nullptr;
  if (viewTransform) viewTransform->Dispose();
  viewTransform = nullptr;
  if (horizonLine) horizonLine->Dispose();
  horizonLine = nullptr;
  DropShadowCaster();
  // What the objects keep of the pane's view, in the document or out of it, goes at their next
  // change of projections.
  CloseProjectedView(serial);
  CPanorama::Dispose();
}

// ---- Activation ----

void VLViewPane::PublishDisplayMode() const {
  gWireframeMode = wireframe;
  gShadedMode = shaded;
  gHiddenLineMode = hiddenLine;
  gShadowMode = shadowMode;
}

void VLViewPane::Activate() {
  if (offscreen) offscreen->RecreateSaved();
  double zoom = double(bounds.right - bounds.left) / double(paneRect.right > 0 ? paneRect.right : 1);
  NotifyDependents(kZoomChanged, &zoom);
  // A window whose director publishes while in front (a document's own and its view windows)
  // publishes through that one function, as when a window before it goes; a pane of another
  // window (the sun study's) publishes itself.
  CWindow* window = GetWindow();
  auto* publisher = window ? dynamic_cast<PublishesWhileInFront*>(window->GetDirector()) : nullptr;
  if (!publisher || !publisher->PublishWhileInFront()) PublishItself();
  PrepareDrawingPort();
  Point mouse;
  PortGetMouse(&mouse);
  if (crosshair) crosshair->RecordMouse(mouse);
  lastUpdate = paneRect;
  CPanorama::Activate();
  TakeProjection();
  CopyOffscreenToWindow();
  windowShowsOffscreen = 1;
}

void VLViewPane::PublishItself() {
  gCurrentViewPane = this;
  gCurrentViewTransform = viewTransform;
  if (document) {
    gCurrentObjectList = document->GetObjectList();
    gCurrentSelection = document->GetSelectionList();
  }
  PublishDisplayMode();
}

void VLViewPane::Deactivate() {
  gWorkingPlaneOn = 0;
  gWorkingPlane = nullptr;
  if (gCurrentViewPane == this) gCurrentViewPane = nullptr;
  // The drawing plane chosen in the perspective and axonometric views comes back with them.
  if (document && (viewToolCommand == kPerspectiveCommand || viewToolCommand == kAxonometricCommand))
    document->SetGroupTool(4, document->GetGroupTool(3));
  if (gCurrentSelection) EraseFeedback();
  CPanorama::Deactivate();
}

void VLViewPane::MouseExited(Point) { CopyOffscreenToWindow(); }

// ---- Construction, shadow mode, navigation factors ----

void VLViewPane::EndConstruction() {
  gTrackingDrawing = 0;
  partialCopy = 0;
  if (document) document->NotifyDependents(kConstructionEndedNotice, nullptr);
  polylineUnderConstruction = nullptr;
  mouseTask = nullptr;
  Refresh();
}

void VLViewPane::LeaveShadowMode() {
  EndShadowMode();
  Refresh();
}

void VLViewPane::EndShadowMode() {
  DropShadowCaster();
  shadowMode = gShadowMode = 0;
  shaded = gShadedMode = 1;
  hiddenLine = gHiddenLineMode = 1;
}

void VLViewPane::DropShadowCaster() {
  // Out of the pane first: the objects' lit patches stay while another window of the document
  // shows shadows (VLPaneShadowHost::FreeLitPatches).
  if (CShadowCaster* caster = std::exchange(shadowCaster, nullptr)) caster->Dispose();
}

Boolean VLViewPane::OtherPaneShowsShadows() const {
  auto* views = document ? dynamic_cast<VLPaneDocumentViews*>(document->GetViews()) : nullptr;
  if (!views) return false;
  for (VLViewPane* each : views->DocumentPanes())
    if (each != this && each->shadowCaster) return true;
  return false;
}

void VLViewPane::SetNavigationFactors(double rotate, double move) {
  rotateFactor = rotate;
  moveFactor = move;
  rotateStep = rotate * kNavigationStepScale;
  moveStep = move * kNavigationStepScale;
}

void VLViewPane::GetNavigationFactors(double* rotate, double* move) const {
  *rotate = rotateFactor;
  *move = moveFactor;
}

void VLViewPane::MarkObjectsChanged() {
  // The view changed: a tracking draw's background shows the old one, and what any object keeps
  // of it is stale, the objects outside the document's list (held by an undo task, an opening off
  // its owner) included. A change of the view transform gives the view its new state itself;
  // this one is for what changes the drawing without it (the section plane's cut, the depth a
  // movie drew at, a window resized).
  InvalidateTrackingBackground();
  ChangeProjectedView(serial);
  // Only this pane's projection is stale: the one in an object's fields is marked, one kept
  // aside is given up.
  const UInt32 view = serial;
  VLArray* objects = document ? document->GetObjectList() : nullptr;
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i)))
      object->ForEachDrawnPart([view](VLUser3DObject& part) {
        if (part.projectionView == view)
          part.MarkViewChanged();
        else
          part.ForgetProjection(view);
      });
}

void VLViewPane::TakeProjection() { vlviews::UseProjectionOf(document, serial); }

void VLViewPane::ReleaseProjection() { vlviews::ForgetProjectionOf(document, serial); }

namespace vlviews {

namespace {

// The object and the parts drawn with it in view's projection, its arrays in the cache.
void TakeProjectionFor(VLUser3DObject& object, UInt32 view) {
  object.ForEachDrawnPart([view](VLUser3DObject& part) {
    part.UseProjection(view);
    // Into the cache, which every object has already: left waiting aside, the view's
    // projections would hold its pool as well as those the other views keep.
    part.TakeInProjection();
  });
}

}  // namespace

UInt32 NewViewNumber() { return OpenProjectedView(); }

void UseProjectionOf(VLDocument* document, UInt32 view) {
  gDrawingView = view;
  auto* views = document ? dynamic_cast<VLPaneDocumentViews*>(document->GetViews()) : nullptr;
  if (!views || views->ProjectedFor() == view) return;
  views->SetProjectedFor(view);
  VLArray* objects = document->GetObjectList();
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i))) TakeProjectionFor(*object, view);
}

LentProjection::LentProjection(VLDocument* document, UInt32 view) : view_(view), drawing_(gDrawingView) {
  auto* views = document ? dynamic_cast<VLPaneDocumentViews*>(document->GetViews()) : nullptr;
  const UInt32 held = views ? views->ProjectedFor() : 0;
  if (held == 0 || held == view) {
    UseProjectionOf(document, view);
    return;
  }
  held_ = held;
  gDrawingView = view;
}

void LentProjection::Lend(VLUser3DObject* object) {
  if (!held_ || !object) return;
  lent_.push_back(object);
  TakeProjectionFor(*object, view_);
}

LentProjection::~LentProjection() {
  if (!held_) return;
  for (VLUser3DObject* object : lent_) TakeProjectionFor(*object, held_);
  gDrawingView = drawing_;
}

void ForgetProjectionOf(VLDocument* document, UInt32 view) {
  VLArray* objects = document ? document->GetObjectList() : nullptr;
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i)))
      object->ForEachDrawnPart([view](VLUser3DObject& part) {
        part.ForgetProjection(view);
        // Held in the fields it becomes nobody's: the next view projects into it.
        if (part.projectionView == view) part.projectionView = 0;
      });
  auto* views = document ? dynamic_cast<VLPaneDocumentViews*>(document->GetViews()) : nullptr;
  if (views && views->ProjectedFor() == view) views->SetProjectedFor(0);
  if (gDrawingView == view) gDrawingView = 0;
  // The objects out of the list release theirs at their next change of projections.
  CloseProjectedView(view);
}

}  // namespace vlviews

// ---- Locating ----

double VLViewPane::SnapDistance() const {
  CPreferences* preferences = document ? document->GetPreferences() : nullptr;
  return preferences ? preferences->GetSnapToHandleDistance() : 0.0;
}

VLGrid* VLViewPane::DocumentGrid() const {
  auto* views = document ? dynamic_cast<VLPaneDocumentViews*>(document->GetViews()) : nullptr;
  return views ? views->grid : nullptr;
}

VLNorthArrow* VLViewPane::DocumentNorthArrow() const {
  auto* views = document ? dynamic_cast<VLPaneDocumentViews*>(document->GetViews()) : nullptr;
  return views ? views->northArrow : nullptr;
}
