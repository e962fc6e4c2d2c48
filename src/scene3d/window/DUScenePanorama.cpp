/*
 * Shows a scene in a pane by way of an offscreen cache, and serves gestures, printing and pictures
 * from the same scene. Each rendering for the window is stamped with the change counts of the
 * model and the scene; DrawScene renders again when either differs and otherwise copies the cache.
 * RunGesture changes the scene, brings the scroll bars and zoom field up to date and can draw at
 * once, while Update and the document's notices just ask for a refresh. The pane must have its
 * enclosure and frame before Initialise runs, since the draw context and scroll pane are set up
 * from them.
 */
#include "window/DUScenePanorama.h"

#include <algorithm>
#include <cmath>

#include "CScrollPane.h"
#include "CWindow.h"
#include "DETException.h"
#include "Q3.h"
#include "VLToolPalette.h"
#include "WatchCursor.h"
#include "document/DUModelDocument.h"
#include "window/DUWalkThroughHooks.h"

namespace {

Rect ToRect(const LongRect& r) { return Rect{SInt16(r.top), SInt16(r.left), SInt16(r.bottom), SInt16(r.right)}; }

// The pane's picture is drawn over a light grey.
constexpr float kClearGrey = 0.75f;

}  // namespace

// ---- Construction ----

DUScenePanorama::DUScenePanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                                 SInt16 vEncl, DUModelDocument* theDocument, D3Model* model, std::int16_t viewIndex)
    : scene(model, height > 0 ? float(width) / float(height) : 1.0f, viewIndex) {
  // The scene already has its aspect ratio from the member initialiser: 400 by 200 gives 2, and a
  // height of 0 gives 1 instead of a division by zero.
  IPanorama(enclosure, supervisor, width, height, hEncl, vEncl, sizELASTIC, sizELASTIC);
  Initialise(theDocument);
}

DUScenePanorama::DUScenePanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                                 SInt16 vEncl, const DUScenePanorama& other)
    : scene(other.scene) {
  IPanorama(enclosure, supervisor, width, height, hEncl, vEncl, sizELASTIC, sizELASTIC);
  // A current picture is copied together with its stamp, so that StampIsCurrent can judge it
  // against this pane's scene. If the copy cannot be allocated, the cache stays null and the stamp
  // is left as it was.
  if (other.CacheIsCurrent()) {
    PixMapHandle source = PortOffscreenPixMap(other.cache);
    const Rect bounds = other.cache->portRect;
    GWorldPtr copy = nullptr;
    if (source && PortNewOffscreen(&copy, (*source)->pixelSize, &bounds, nullptr, nullptr, 0) == noErr && copy) {
      PixMapHandle target = PortOffscreenPixMap(copy);
      PortLockPixels(source);
      PortLockPixels(target);
      PortCopyBits(*source, *target, &bounds, &bounds, srcCopy, nullptr);
      PortUnlockPixels(target);
      PortUnlockPixels(source);
      cache = copy;
      drawnModelChange = other.drawnModelChange;
      drawnSceneChange = other.drawnSceneChange;
    }
  }
  Initialise(other.document);
}

void DUScenePanorama::Initialise(DUModelDocument* theDocument) {
  ++paneCount;
  // Tells the destructor that this pane is in paneCount; the last counted pane to go drops the
  // scene menus.
  counted = true;
  document = theDocument;
  if (document) AttachToProvider(document);
  SetWantsClicks(true);
  Prepare();
  // ChangeSize passes this flag on to the scene, so a size change during IPanorama is still marked
  // as part of the setup.
  initialised = true;
  Observe(&scene);

  // Without a window there is no draw context, and RenderDirect then returns without drawing.
  if (CWindow* window = GetWindow()) {
    TQ3Win32DCDrawContextData data{};
    data.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
    data.drawContextData.clearImageColor = {1.0f, kClearGrey, kClearGrey, kClearGrey};
    data.drawContextData.paneState = kQ3False;
    data.drawContextData.maskState = kQ3False;
    data.drawContextData.doubleBufferState = kQ3True;
    data.window = window->GetMacWindow();
    drawContext = Q3Win32DCDrawContext_New(&data);
  }
  if (drawContext) {
    TQ3Area paneArea, frameArea;
    FrameAreas(&paneArea, &frameArea);
    scene.SetWindowDrawContext(drawContext, paneArea, frameArea);
  }
  // Comes after the scene has its areas, because installing the pane can call back into it:
  // DUSceneScrollPane reads the view centre to set its bars.
  if (auto* scrollPane = dynamic_cast<CScrollPane*>(itsEnclosure)) scrollPane->InstallPanorama(this);
  UpdateZoomField();
}

DUScenePanorama::~DUScenePanorama() {
  DUWalkThroughClearScene(&scene);
  FreeCache();
  if (itsScrollPane && itsScrollPane->GetPanorama() == this) itsScrollPane->ForgetPanorama();
  if (drawContext) Q3Object_Dispose(drawContext);
  if (counted && --paneCount == 0) DropSceneMenus();
}

void DUScenePanorama::FrameAreas(TQ3Area* paneArea, TQ3Area* frameArea) const {
  // The draw context draws in the window's coordinates; mouse points come in the pane's own.
  LongRect inWindow = frame;
  // Only paneArea uses window coordinates. In frameArea top and bottom are negated and swapped, so
  // that y grows upward: a frame from 0 to 200 becomes -200 to 0.
  FrameToWindR(&inWindow);
  *paneArea = {{float(inWindow.left), float(inWindow.top)}, {float(inWindow.right), float(inWindow.bottom)}};
  *frameArea = {{float(frame.left), float(-frame.bottom)}, {float(frame.right), float(-frame.top)}};
}

// ---- The cache ----

void DUScenePanorama::FreeCache() {
  if (!cache) return;
  PortFreeOffscreen(cache);
  cache = nullptr;
}

void DUScenePanorama::StoreStamp() {
  const D3Model* model = scene.Model();
  drawnModelChange = model ? std::int32_t(model->ChangeCount()) : 0;
  drawnSceneChange = std::int32_t(scene.ChangeCount());
}

bool DUScenePanorama::StampIsCurrent() const {
  const D3Model* model = scene.Model();
  const std::int32_t modelChange = model ? std::int32_t(model->ChangeCount()) : 0;
  return drawnModelChange == modelChange && drawnSceneChange == std::int32_t(scene.ChangeCount());
}

// The stamp alone is not enough, since RenderDirect stores one without leaving any cache.
bool DUScenePanorama::CacheIsCurrent() const { return cache && StampIsCurrent(); }

void DUScenePanorama::CopyCacheToPane() {
  PixMapHandle pixels = PortOffscreenPixMap(cache);
  if (!pixels || !macPort) return;
  const Rect target = ToRect(frame);
  PortCopyBits(*pixels, PortPortBits(macPort), &cache->portRect, &target, srcCopy, nullptr);
}

// DrawScene passes this to the renderer with the pane as data, so the unfinished picture shows in
// the window as it grows. Returning success lets the rendering go on.
TQ3Status DUScenePanorama::RenderProgress(TQ3ViewObject, const void* data) {
  auto* pane = static_cast<DUScenePanorama*>(const_cast<void*>(data));
  if (pane->cache) pane->CopyCacheToPane();
  return kQ3Success;
}

void DUScenePanorama::RenderDirect() {
  if (!drawContext) return;
  ++renderCount;
  scene.Render();
  scene.Sync();
  StoreStamp();
}

// ---- Drawing ----

void DUScenePanorama::DrawScene() {
  Prepare();
  // A renderer that wants double buffering would draw straight into the window and let its back
  // buffer serve the updates; a window here keeps no back buffer (its draw context draws into the
  // window's pixels), so every renderer draws through the cache and an update of an unchanged
  // scene stays a copy.
  Rect bounds = ToRect(frame);
  // A pane that is not visible is not rendered; its stamp stays out of date, so the work is done
  // at the first draw once it shows.
  if (ReallyVisible() && !StampIsCurrent()) {
    // A cache of the frame's size is drawn again where it is: a new one at every step of a drag
    // would cost its allocation and the first touch of each of its pages, a third of a picture.
    GWorldPtr world = cache && cache->portRect == bounds ? cache : nullptr;
    if (!world) FreeCache();
    if (world || (PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0) == noErr && world)) {
      // Must be set before rendering, because RenderProgress copies from the member.
      cache = world;
      CGrafPtr savedPort = nullptr;
      GDHandle savedDevice = nullptr;
      PortGetWorld(&savedPort, &savedDevice);
      PortSetWorld(cache, nullptr);
      PortEraseRect(&bounds);
      PortSetWorld(savedPort, savedDevice);
      ++renderCount;
      scene.RenderIntoWorld(cache, RenderProgress, this);
      Prepare();  // the progress copies leave the pane's port as they found it, but be sure
      // Stamped last: if the rendering throws, the old stamp stays and the next draw tries again.
      StoreStamp();
    }
  }
  PixMapHandle pixels = cache ? PortOffscreenPixMap(cache) : nullptr;
  if (pixels && PortLockPixels(pixels)) {
    CopyCacheToPane();
    PortUnlockPixels(pixels);
    return;
  }
  // Reached when there is no cache or its pixels cannot be locked. RenderDirect stamps the scene
  // too, so an unchanged scene goes on being drawn directly until a count changes.
  FreeCache();
  RenderDirect();
}

void DUScenePanorama::Draw(const Rect* area) {
  try {
    // Printing renders anew at the size of the printed rectangle and leaves the cache and stamp
    // alone. The offscreen belongs to this branch, which unlocks and frees it. Exceptions do not
    // leave Draw on either path.
    if (printingPort) {
      const Rect bounds = *area;
      GWorldPtr world = scene.RenderIntoGWorld(bounds, 32);
      ++renderCount;
      PixMapHandle pixels = PortOffscreenPixMap(world);
      PortCopyBits(*pixels, PortPortBits(PortCurrentPort()), &world->portRect, &bounds, srcCopy, nullptr);
      PortUnlockPixels(pixels);
      PortFreeOffscreen(world);
    } else {
      WatchCursor watch;
      DrawScene();
    }
  } catch (DETQ3Exception& e) {
    e.Report(kSourceName, kQ3FailureLine);
  } catch (DETException& e) {
    e.Report(kSourceName, kFailureLine);
  } catch (SE_Exception& e) {
    e.Report(kSourceName, kStructuredFailureLine);
  } catch (...) {
  }
}

PicHandle DUScenePanorama::MakePicture(float scale, SInt16 depth) {
  // Rounded to the nearest pixel, halves upward: 301 by 200 at scale 0.5 gives 151 by 100.
  const SInt16 pictureWidth = SInt16(std::lround(width * scale)), pictureHeight = SInt16(std::lround(height * scale));
  const Rect pictureRect{0, 0, pictureHeight, pictureWidth};
  GWorldPtr world = nullptr;
  PixMapHandle cachePixels = cache ? PortOffscreenPixMap(cache) : nullptr;
  // The cache serves at exactly full size and up to its own depth, so one of 32 bits also does for
  // 16. It remains the pane's, which is why the end of the method frees any world but the cache.
  if (scale == 1.0f && cachePixels && depth <= (*cachePixels)->pixelSize) {
    world = cache;
  } else {
    world = scene.RenderIntoGWorld(pictureRect, depth);
    ++renderCount;
  }
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  PortGetWorld(&savedPort, &savedDevice);
  PicHandle picture = nullptr;
  {
    PortStateKeeper keep(macPort);
    PortSetPort(macPort);
    PortSetOrigin(0, 0);
    const Rect savedSize = macPort->portRect;
    PortPortSize(pictureWidth, pictureHeight);
    PortClipRect(&pictureRect);
    // Until PortClosePicture the copy is recorded in the picture instead of being drawn. The port
    // is given the picture's size for this and gets its own back afterwards.
    picture = PortOpenPicture(&pictureRect);
    PixMapHandle pixels = PortOffscreenPixMap(world);
    PortCopyBits(*pixels, PortPortBits(macPort), &world->portRect, &pictureRect, srcCopy, nullptr);
    PortClosePicture();
    PortPortSize(SInt16(savedSize.right - savedSize.left), SInt16(savedSize.bottom - savedSize.top));
  }
  PortSetWorld(savedPort, savedDevice);
  if (world != cache) {
    PortUnlockPixels(PortOffscreenPixMap(world));
    PortFreeOffscreen(world);
  }
  return picture;
}

// ---- Gestures ----

void DUScenePanorama::RunGesture(D3Gesture& gesture, Boolean drawNow) {
  scene.HandleGesture(gesture);
  Resync();
  // Goes to DrawScene directly, so a rendering failure reaches the caller here instead of being
  // reported by Draw.
  if (drawNow && !StampIsCurrent()) DrawScene();
}

void DUScenePanorama::Resync() {
  if (itsScrollPane) itsScrollPane->Calibrate();
  UpdateZoomField();
}

void DUScenePanorama::UpdateZoomField() {
  if (!gToolPalette) return;
  double ratio = scene.GetZoomRatio();
  // The palette is attached just for this one notice, so it does not go on following a pane that
  // may no longer be active. It is tested again afterwards because the notice runs other code.
  gToolPalette->AttachToProvider(this);
  NotifyDependents(kZoomRatio, &ratio);
  if (gToolPalette) gToolPalette->DetachFromProvider(this);
}

std::int32_t DUScenePanorama::CurrentTool() {
  std::int32_t tool = kToolMoveModel;
  scene.GetPref(kD3PrefTypeLong, kD3PrefTool, &tool);
  return tool;
}

// ---- Notices ----

void DUScenePanorama::Update(DCSubject*) {
  // While tracking, drawing is left to the gestures; a notice that changed neither count needs no
  // refresh.
  if (!tracking && !StampIsCurrent()) Refresh();
}

void DUScenePanorama::OnProviderChange(CCollaborator* provider, long reason, void* info) {
  if (provider != document || !document) {
    CPanorama::OnProviderChange(provider, reason, info);
    return;
  }
  if (reason == DUModelDocument::kObjectAdded) {
    if (itsScrollPane) itsScrollPane->Calibrate();
    Refresh();
  } else if (reason == DUModelDocument::kContentsRedraw) {
    // A refresh alone does not force a rendering: DrawScene still copies the cache while the stamp
    // is current.
    Refresh();
  }
}

void DUScenePanorama::GetPref(TD3PrefType type, TD3Pref key, void* value) { scene.GetPref(type, key, value); }

void DUScenePanorama::SetPref(TD3PrefType type, TD3Pref key, const void* value) { scene.SetPref(type, key, value); }

// ---- Activation and size ----

void DUScenePanorama::Activate() {
  CPanorama::Activate();
  // The windows share one tool palette, so the pane being activated puts its own ratio there.
  UpdateZoomField();
  if (document) {
    Str255 name;
    document->GetFileName(name);
    D3Scene::SetLogWindowName(name);
  }
  DUWalkThroughSetScene(this, &scene);
}

void DUScenePanorama::Deactivate() {
  CPanorama::Deactivate();
  DUWalkThroughClearScene(&scene);
}

void DUScenePanorama::ChangeSize(const Rect* delta, Boolean redraw) {
  // The base class goes first, so that FrameAreas below reads the new frame.
  CPanorama::ChangeSize(delta, redraw);
  Prepare();
  TQ3Area paneArea, frameArea;
  FrameAreas(&paneArea, &frameArea);
  scene.Resize(paneArea, frameArea, initialised);
  UpdateZoomField();
}

// ---- Printing ----

Rect DUScenePanorama::PrintedRect(const Rect& paper, SInt16 hRes, SInt16 vRes, const Rect& page, SInt16 paneWidth,
                                  SInt16 paneHeight) {
  // The margin is half the resolution on each side. On paper of 612 by 792 at 72, with a page that
  // cuts nothing off, 540 by 720 remain; a pane of 270 by 180 is scaled by 2 to 540 by 360 and
  // centred at left 36, top 216.
  Rect available{SInt16(paper.top + vRes / 2), SInt16(paper.left + hRes / 2), SInt16(paper.bottom - vRes / 2),
                 SInt16(paper.right - hRes / 2)};
  PortSectRect(&available, &page, &available);
  // An empty pane gives an empty rectangle, which avoids dividing by zero below and makes
  // PrintPage draw nothing.
  if (paneWidth <= 0 || paneHeight <= 0) return Rect{available.top, available.left, available.top, available.left};
  const SInt16 spanH = SInt16(available.right - available.left), spanV = SInt16(available.bottom - available.top);
  // The smaller ratio keeps the proportions and fits both directions; it may enlarge the pane as
  // well as shrink it.
  const double scale = std::min(double(spanH) / paneWidth, double(spanV) / paneHeight);
  const SInt16 printedWidth = SInt16(paneWidth * scale), printedHeight = SInt16(paneHeight * scale);
  const SInt16 left = SInt16(available.left + (spanH - printedWidth) / 2);
  const SInt16 top = SInt16(available.top + (spanV - printedHeight) / 2);
  return Rect{top, left, SInt16(top + printedHeight), SInt16(left + printedWidth)};
}

void DUScenePanorama::PrintPage(SInt16, const Rect& paper, SInt16 hRes, SInt16 vRes, const Rect& page) {
  const Rect printed = PrintedRect(paper, hRes, vRes, page, width, height);
  if (printed.right > printed.left && printed.bottom > printed.top) Draw(&printed);
}
