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
Watch gWatch;

}  // namespace

void PortWatchDrawing(const PixMap* pixels, PortDrawingWatcher watcher) {
  gWatch = Watch{};
  if (!pixels || !pixels->baseAddr || !watcher) return;
  gWatch.base = pixels->baseAddr;
  gWatch.rowBytes = pixels->rowBytes;
  gWatch.bounds = pixels->bounds;
  gWatch.watcher = watcher;
}

namespace qdimpl {

bool Watched(const PixMap& pm) {
  return gWatch.watcher && pm.baseAddr == gWatch.base && pm.rowBytes == gWatch.rowBytes;
}

void NoteDrawn(const PixMap& pm, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  if (!Watched(pm)) return;
  // The same pixels under other bounds (a window's port): the watched map's coordinates of a pixel
  // are its own moved by the difference of the two maps' top-left corners.
  const SInt32 dh = SInt32(gWatch.bounds.left) - pm.bounds.left, dv = SInt32(gWatch.bounds.top) - pm.bounds.top;
  left = std::max<SInt32>(left + dh, gWatch.bounds.left);
  right = std::min<SInt32>(right + dh, gWatch.bounds.right);
  top = std::max<SInt32>(top + dv, gWatch.bounds.top);
  bottom = std::min<SInt32>(bottom + dv, gWatch.bounds.bottom);
  if (left >= right || top >= bottom) return;
  gWatch.watcher(Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)});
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
