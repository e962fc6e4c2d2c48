// The one watch on drawing into a block of pixels, and what the drawing calls report to it.
#include "DrawingWatch.h"

#include <algorithm>

#include "QDInternal.h"

namespace {

struct Watch {
  Ptr base = nullptr;
  SInt32 rowBytes = 0;
  Rect bounds{};
  PortDrawingWatcher watcher = nullptr;
};
// The screen's watch and an offscreen world's.
Watch gWatches[2];
void (*gBeforeDrawing)() = nullptr;

bool Over(const Watch& watch, const PixMap& pm) {
  return watch.watcher && pm.baseAddr == watch.base && pm.rowBytes == watch.rowBytes;
}

void Start(Watch& watch, const PixMap* pixels, PortDrawingWatcher watcher) {
  watch = Watch{};
  if (!pixels || !pixels->baseAddr || !watcher) return;
  watch.base = pixels->baseAddr;
  watch.rowBytes = pixels->rowBytes;
  watch.bounds = pixels->bounds;
  watch.watcher = watcher;
}

void Report(const Watch& watch, const PixMap& pm, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  // The same pixels under other bounds (a window's port): the watched map's coordinates of a pixel
  // are its own moved by the difference of the two maps' top-left corners.
  const SInt32 dh = SInt32(watch.bounds.left) - pm.bounds.left, dv = SInt32(watch.bounds.top) - pm.bounds.top;
  left = std::max<SInt32>(left + dh, watch.bounds.left);
  right = std::min<SInt32>(right + dh, watch.bounds.right);
  top = std::max<SInt32>(top + dv, watch.bounds.top);
  bottom = std::min<SInt32>(bottom + dv, watch.bounds.bottom);
  if (left >= right || top >= bottom) return;
  watch.watcher(Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)});
}

}  // namespace

void PortWatchDrawing(const PixMap* pixels, PortDrawingWatcher watcher) { Start(gWatches[0], pixels, watcher); }

void PortWatchWorldDrawing(const PixMap* pixels, PortDrawingWatcher watcher) { Start(gWatches[1], pixels, watcher); }

void PortBeforeDrawing(void (*hook)()) { gBeforeDrawing = hook; }

namespace qdimpl {

bool Watched(const PixMap& pm) {
  if (Over(gWatches[0], pm)) {
    if (gBeforeDrawing) gBeforeDrawing();  // the first watch's pixels are about to change
    return true;
  }
  return Over(gWatches[1], pm);
}

void NoteDrawn(const PixMap& pm, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  if (Over(gWatches[0], pm)) {
    if (gBeforeDrawing) gBeforeDrawing();
    Report(gWatches[0], pm, left, top, right, bottom);
  }
  if (Over(gWatches[1], pm)) Report(gWatches[1], pm, left, top, right, bottom);
}

void DrawnExtent::Add(SInt32 y, SInt32 x0, SInt32 x1) {
  left = std::min(left, x0);
  right = std::max(right, x1);
  top = std::min(top, y);
  bottom = std::max(bottom, y + 1);
}

void DrawnExtent::Report(const PixMap& pm) const {
  if (left < right && top < bottom) NoteDrawn(pm, left, top, right, bottom);
}

}  // namespace qdimpl
