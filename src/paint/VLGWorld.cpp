/*
 * Runs the offscreen worlds that panes draw into and copy from. Drawing is bracketed: EnterWorld
 * remembers the current port, locks the pixels and switches to the world, and LeaveWorld undoes
 * this, so the world must not be replaced in between. Copies to a port pass through CopyOut,
 * except the row-by-row copy of CopyChangesToCurrentPort, which relies on a record of the rows
 * touched since the last whole erase. That record is kept for one world at a time through two
 * file-level pointers. VLGWorldOS adds a second world, shared by its instances, and carries depth
 * and size changes over to it.
 */
#include "VLGWorld.h"

#include <algorithm>
#include <limits>

#include "DrawingWatch.h"

// One world for all VLGWorldOS objects, so any of them may replace or release it. Code using it
// has to cope with null and with a size set by another pane.
GWorldPtr gSavedOffscreen = nullptr;

namespace {

const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{65535, 65535, 65535};

// Sets the colours of whichever port is current at the call, so a caller that switches ports does
// that first.
void SetCopyColours(const RGBColor& foreground) {
  PortRGBForeColor(&foreground);
  PortRGBBackColor(&kWhite);
}

// A world of that depth at the bounds, in place of *target. The old world is released only
// once the new one exists, so a failure leaves *target as it was.
OSErr ReplaceWorld(GWorldPtr* target, SInt16 depth, const Rect* bounds) {
  // Both worlds exist for a moment, so there must be memory for the two together.
  GWorldPtr made = nullptr;
  const OSErr error = PortNewOffscreen(&made, depth, bounds, nullptr, nullptr, 0);
  if (error != noErr) return error;
  PortFreeOffscreen(*target);
  *target = made;
  return noErr;
}

// Remakes a world at a depth and bounds keeping its picture (makes it when missing).
OSErr UpdateWorld(GWorldPtr* target, SInt16 depth, const Rect* bounds) {
  // An answer of 0 means failure, and the reason is asked for separately. If none was recorded,
  // memFullErr stands in, so a failure never reaches the caller as noErr.
  if (PortUpdateOffscreen(target, depth, bounds, nullptr, nullptr, 0) == 0) return noErr;
  const OSErr error = PortQDError();
  return error != noErr ? error : OSErr(memFullErr);
}

// The world whose reach the drawing layer reports to.
VLGWorld* gFollowed = nullptr;
// Widen is called with a rectangle and nothing to say whose it is, so it finds the rows to update
// through this pointer. It is set and cleared together with gFollowed.
VLGWorld::Reach* gFollowedReach = nullptr;

}  // namespace

// ---- VLGWorld ----

VLGWorld::~VLGWorld() {
  // The watch ends before the pixels are freed; otherwise later drawing could be reported into a
  // reach that no longer exists.
  EndReach();
  PortFreeOffscreen(world);
  world = nullptr;
}

OSErr VLGWorld::IVLGWorld(const Rect* newBounds) {
  PortGetWorld(&savedPort, &savedDevice);
  screenDepth = 0;
  pixelDepth = 1;
  transferMode = srcCopy;
  copyColor = kBlack;
  const OSErr error = ReplaceWorld(&world, pixelDepth, newBounds);
  if (error == noErr) bounds = *newBounds;
  return error;
}

OSErr VLGWorld::Resize(const Rect* newBounds) {
  // The port is held in locals and not in savedPort, which still belongs to the latest begin call.
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  PortGetWorld(&port, &device);
  const OSErr error = ReplaceWorld(&world, pixelDepth, newBounds);
  if (error == noErr) {
    bounds = *newBounds;
    PortSetWorld(world, PortGetMainDevice());
    SetCopyColours(kBlack);
    PortEraseRect(&bounds);
  }
  PortSetWorld(port, device);
  // The recorded runs describe the old picture. Forgetting them costs no more than one whole copy,
  // so this is done even when the resize failed.
  reachKnown = false;
  return error;
}

// Switching on only arms the following; a reach exists from the next whole erase in BeginDrawing.
// Switching off takes effect at once.
void VLGWorld::FollowReach(bool follow) {
  followsReach = follow;
  if (!follow) EndReach();
}

// The answer points at the live reach, which further drawing widens. To compare with it later, as
// CopyChangesToCurrentPort does, a caller must keep a copy.
const VLGWorld::Reach* VLGWorld::KnownReach() const {
  return reachKnown && gFollowed == this && world ? &reach : nullptr;
}

void VLGWorld::Widen(const Rect& drawn) {
  if (!gFollowedReach) return;
  Reach& r = *gFollowedReach;
  const long rows = long(r.runs.size() / 2);
  // Cuts the drawn rows to those of the world. With a top of 10 and 100 rows, drawing from 5 to 20
  // touches rows 0 to 9; drawing wholly above or below gives an empty range. Left and right are
  // not cut.
  const long from = std::max<long>(0, long(drawn.top) - r.top), to = std::min<long>(rows, long(drawn.bottom) - r.top);
  for (long i = from; i < to; ++i) {
    r.runs[std::size_t(2 * i)] = std::min(r.runs[std::size_t(2 * i)], drawn.left);
    r.runs[std::size_t(2 * i + 1)] = std::max(r.runs[std::size_t(2 * i + 1)], drawn.right);
  }
}

void VLGWorld::StartReach() {
  const PixMap& pixels = world->portPixMap;
  reach.top = pixels.bounds.top;
  // Every row empty: a left past any right.
  reach.runs.resize(2 * std::size_t(std::max(0, pixels.bounds.bottom - pixels.bounds.top)));
  for (std::size_t i = 0; i < reach.runs.size(); i += 2) {
    // With these extremes the first min and max in Widen take over the drawn edges exactly, with
    // no special case for an empty row.
    reach.runs[i] = std::numeric_limits<SInt16>::max();
    reach.runs[i + 1] = std::numeric_limits<SInt16>::min();
  }
  // Read from the current port, so the world must be current with its erase colour set, as it is
  // when BeginDrawing calls this.
  PortGetBackColor(&reach.background);
  // The world followed until now gets no more reports, so its runs would miss later drawing and
  // can no longer be relied on.
  if (gFollowed && gFollowed != this) gFollowed->reachKnown = false;
  gFollowed = this;
  gFollowedReach = &reach;
  PortWatchWorldDrawing(&pixels, Widen);
  reachKnown = true;
}

void VLGWorld::EndReach() {
  reachKnown = false;
  // Only the followed world may stop the watch; any other would cut off the one being followed.
  if (gFollowed != this) return;
  PortWatchWorldDrawing(nullptr, nullptr);
  gFollowed = nullptr;
  gFollowedReach = nullptr;
}

void VLGWorld::CopyChangesToCurrentPort(const Reach& shown) {
  const Reach* now = KnownReach();
  // The short copy needs rows that pair up and one background for both pictures. It also needs
  // srcCopy, since other modes mix with what the port already shows.
  if (!now || transferMode != srcCopy || shown.top != now->top || shown.runs.size() != now->runs.size() ||
      !(shown.background == now->background)) {
    CopyToCurrentPort(0, nullptr);
    return;
  }
  static std::vector<SInt16> runs;
  runs.resize(now->runs.size());
  for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
    // The old run is included so that what was shown there is painted over. A row now at [10, 20)
    // and shown at [50, 60) is copied as [10, 60), gap included; a row empty in both stays empty.
    runs[i] = std::min(now->runs[i], shown.runs[i]);
    runs[i + 1] = std::max(now->runs[i + 1], shown.runs[i + 1]);
  }
  SetCopyColours(copyColor);
  PixMapHandle pixels = PortOffscreenPixMap(world);
  PortLockPixels(pixels);
  PortCopyRowRuns(&world->portPixMap, &world->portRect, &bounds, now->top, runs.data(), long(runs.size() / 2));
  PortUnlockPixels(pixels);
}

void VLGWorld::EnterWorld(GWorldPtr target) {
  // There is one remembered port and device for both the pane's world and the shared one, so the
  // two kinds of drawing cannot overlap.
  PortGetWorld(&savedPort, &savedDevice);
  if (!target) {
    PortSetPort(nullptr);
    return;
  }
  PortLockPixels(PortOffscreenPixMap(target));
  PortSetWorld(target, PortGetMainDevice());
}

void VLGWorld::LeaveWorld(GWorldPtr target) {
  // The target must be the world given to EnterWorld, so that the unlock answers the lock made
  // there.
  PortSetWorld(savedPort, savedDevice);
  if (target) PortUnlockPixels(PortOffscreenPixMap(target));
}

void VLGWorld::BeginDrawing() {
  EnterWorld(world);
  if (!world) return;
  SetCopyColours(kBlack);
  const Rect& area = useDrawRect ? drawRect : bounds;
  // Clip first: a clip left from an earlier draw rectangle must not narrow the erasing.
  PortClipRect(&area);
  PortEraseRect(&area);
  // Started after the erase, so the erase itself is not counted as drawing. With a draw rectangle
  // only part of the world was cleared, so a reach already known stays in force.
  if (followsReach && !useDrawRect) StartReach();
}

// Does not restart the reach: new drawing adds to the runs already recorded.
void VLGWorld::BeginDrawingNoErase() { EnterWorld(world); }

void VLGWorld::EndDrawing() { LeaveWorld(world); }

OSErr VLGWorld::UseScreenDepth() {
  reachKnown = false;
  const OSErr error = UpdateWorld(&world, 0, &bounds);
  if (error != noErr) return error;
  // Depth 0 is kept as the pixel depth, so a later Resize asks for the screen's depth again.
  pixelDepth = 0;
  screenDepth = 1;
  return noErr;
}

OSErr VLGWorld::SetDepth(SInt16 depth) {
  reachKnown = false;
  const OSErr error = UpdateWorld(&world, depth, &bounds);
  if (error == noErr) pixelDepth = depth;
  return error;
}

Boolean VLGWorld::OffscreenAvailable() { return true; }

SInt16 VLGWorld::ActualDepth() const { return world ? world->portPixMap.pixelSize : 0; }

// Only the source is locked here. A caller copying into another offscreen world locks that one
// itself, as SaveImage does, and sets the colours beforehand.
void VLGWorld::CopyOut(GWorldPtr source, const PixMap* dst, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
                       RgnHandle mask) {
  if (!source || !dst) return;
  PixMapHandle pixels = PortOffscreenPixMap(source);
  PortLockPixels(pixels);
  PortCopyBits(&source->portPixMap, dst, srcRect, dstRect, mode, mask);
  PortUnlockPixels(pixels);
}

void VLGWorld::CopyToBitMap(PixMap bitMap) {
  if (!world) return;
  PortRGBForeColor(&kBlack);
  CopyOut(world, &bitMap, &world->portRect, &bitMap.bounds, transferMode, nullptr);
}

void VLGWorld::CopyToPort(GrafPtr port) {
  if (!world || !port) return;
  SetCopyColours(copyColor);
  CopyOut(world, PortPortBits(port), &world->portRect, &bounds, transferMode, nullptr);
}

void VLGWorld::CopyToCurrentPort(UInt8 useRect, const Rect* rect) { CopyToCurrentPortFrom(world, useRect, rect); }

void VLGWorld::CopyToCurrentPortFrom(GWorldPtr source, UInt8 useRect, const Rect* rect) {
  if (!source) return;
  SetCopyColours(copyColor);
  const PixMap* dst = PortPortBits(PortCurrentPort());
  // A flag without a rectangle falls back to the whole copy. That copy goes onto this pane's
  // bounds, so a source of another size is scaled.
  if (useRect && rect) CopyOut(source, dst, rect, rect, transferMode, nullptr);
  else CopyOut(source, dst, &source->portRect, &bounds, transferMode, nullptr);
}

void VLGWorld::CopyRectToCurrentPort(const Rect* rect) {
  if (!world || !rect) return;
  SetCopyColours(kBlack);
  CopyOut(world, PortPortBits(PortCurrentPort()), rect, rect, transferMode, nullptr);
}

// Takes effect at the next BeginDrawing; the clip of a drawing already begun is unchanged.
void VLGWorld::SetDrawRect(const Rect* rect, UInt8 use) {
  if (use && rect) {
    drawRect = *rect;
    useDrawRect = 1;
  } else {
    useDrawRect = 0;
  }
}

void VLGWorld::CopyRectMasked(const Rect* rect, RgnHandle mask) {
  if (!world || !rect) return;
  CopyOut(world, PortPortBits(PortCurrentPort()), rect, rect, transferMode, mask);
}

// ---- VLGWorldOS ----

void VLGWorldOS::Dispose() {
  // The shared world goes even if other panes still use it; they find null and make it again at
  // their next SaveImage.
  PortFreeOffscreen(gSavedOffscreen);
  gSavedOffscreen = nullptr;
  VLGWorld::Dispose();
}

OSErr VLGWorldOS::IVLGWorld(const Rect* newBounds) {
  const OSErr error = VLGWorld::IVLGWorld(newBounds);
  // A missing shared world is not made here; that is left to the first call that needs one.
  if (error != noErr || !gSavedOffscreen) return error;
  return ReplaceWorld(&gSavedOffscreen, 1, &bounds);
}

OSErr VLGWorldOS::UseScreenDepth() {
  const OSErr error = VLGWorld::UseScreenDepth();
  if (error != noErr) return error;
  // By this point the pane's own world is already remade, so an error from here concerns the
  // shared world alone. The same holds for SetDepth and Resize.
  return UpdateWorld(&gSavedOffscreen, 0, &bounds);
}

OSErr VLGWorldOS::SetDepth(SInt16 depth) {
  const OSErr error = VLGWorld::SetDepth(depth);
  if (error != noErr) return error;
  return UpdateWorld(&gSavedOffscreen, depth, &bounds);
}

OSErr VLGWorldOS::Resize(const Rect* newBounds) {
  const OSErr error = VLGWorld::Resize(newBounds);
  if (error != noErr) return error;
  return RecreateSaved();
}

void VLGWorldOS::CopyRectToCurrentPort(const Rect* rect) {
  if (!rect) return;
  SetCopyColours(kBlack);
  CopyOut(gSavedOffscreen, PortPortBits(PortCurrentPort()), rect, rect, transferMode, nullptr);
}

void VLGWorldOS::CopySavedToCurrentPort(UInt8 useRect, const Rect* rect) {
  CopyToCurrentPortFrom(gSavedOffscreen, useRect, rect);
}

OSErr VLGWorldOS::RecreateSaved() {
  // Unlike ReplaceWorld this frees first, so the two worlds never need memory together, but the
  // old picture is lost even if the new world cannot be made.
  PortFreeOffscreen(gSavedOffscreen);
  gSavedOffscreen = nullptr;
  return PortNewOffscreen(&gSavedOffscreen, pixelDepth, &bounds, nullptr, nullptr, 0);
}

OSErr VLGWorldOS::SaveImage() {
  if (!world) return nilHandleErr;
  // The shared world has the size and depth of the pane activated or resized last; a pane of
  // another size redrawn meanwhile (a window behind the active one) would copy its picture
  // through it cut off and scaled: the shared world is made again at its own.
  const Rect& saved = gSavedOffscreen ? gSavedOffscreen->portRect : bounds;
  // The actual pixel sizes are compared because pixelDepth may be 0 for the screen's depth. The
  // reference saved may point into the shared world, so it is not used once RecreateSaved has run.
  if (!gSavedOffscreen || saved.top != bounds.top || saved.left != bounds.left || saved.bottom != bounds.bottom ||
      saved.right != bounds.right || gSavedOffscreen->portPixMap.pixelSize != world->portPixMap.pixelSize) {
    const OSErr error = RecreateSaved();
    if (error != noErr) return error;
  }
  PixMapHandle target = PortOffscreenPixMap(gSavedOffscreen);
  PortLockPixels(target);
  // The copy is a plain srcCopy whatever the pane's transfer mode, so the shared world holds the
  // picture itself and not a blend with its former contents.
  CopyOut(world, &gSavedOffscreen->portPixMap, &world->portRect, &bounds, srcCopy, nullptr);
  PortUnlockPixels(target);
  return noErr;
}

void VLGWorldOS::CopyIntoSaved(GrafPtr port, const LongRect* srcRect, const LongRect* dstRect, SInt16 mode) {
  if (!port || !gSavedOffscreen || !srcRect || !dstRect) return;
  Rect source;
  Rect destination;
  LongToQDRect(srcRect, &source);
  LongToQDRect(dstRect, &destination);
  PixMapHandle target = PortOffscreenPixMap(gSavedOffscreen);
  PortLockPixels(target);
  PortCopyBits(PortPortBits(port), &gSavedOffscreen->portPixMap, &source, &destination, mode, nullptr);
  PortUnlockPixels(target);
}

void VLGWorldOS::BeginDrawingSaved() { EnterWorld(gSavedOffscreen); }

void VLGWorldOS::EndDrawingSaved() { LeaveWorld(gSavedOffscreen); }
