// The scene's draw contexts: the pane's window draw context, resizing, and rendering into
// offscreen worlds through temporary pixmap draw contexts.
#include <bit>
#include <utility>

#include "DEErrors.h"
#include "DETException.h"
#include "Q3.h"
#include "QuickDraw.h"
#include "render/D3Scene.h"

namespace {

// The worlds of the drawing layer keep their pixels in the machine's own order: 0x00RRGGBB words
// at depth 32, 0RRRRRGGGGGBBBBB half-words at depth 16.
constexpr TQ3Endian kWorldByteOrder = std::endian::native == std::endian::little ? kQ3EndianLittle : kQ3EndianBig;

// Pixmap draw context data for `width` × `height` pixels at `image`, cleared to white.
TQ3PixmapDrawContextData WorldContextData(void* image, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes,
                                          SInt16 depth) {
  TQ3PixmapDrawContextData data{};
  data.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
  data.drawContextData.clearImageColor = {1, 1, 1, 1};
  data.drawContextData.paneState = kQ3False;
  data.drawContextData.maskState = kQ3False;
  data.drawContextData.doubleBufferState = kQ3False;
  data.pixmap.image = image;
  data.pixmap.width = width;
  data.pixmap.height = height;
  data.pixmap.rowBytes = rowBytes;
  data.pixmap.pixelSize = depth == 32 ? 32 : 16;
  data.pixmap.pixelType = depth == 32 ? kQ3PixelTypeRGB32 : kQ3PixelTypeRGB16;
  data.pixmap.bitOrder = kWorldByteOrder;
  data.pixmap.byteOrder = kWorldByteOrder;
  return data;
}

// Locks a world's pixels for as long as it lives.
class PixelLock {
 public:
  explicit PixelLock(PixMapHandle pixels) : pixels_(pixels) { PortLockPixels(pixels_); }
  ~PixelLock() { PortUnlockPixels(pixels_); }
  PixelLock(const PixelLock&) = delete;
  PixelLock& operator=(const PixelLock&) = delete;

 private:
  PixMapHandle pixels_;
};

// A world that is freed unless it is handed on.
class OwnedWorld {
 public:
  explicit OwnedWorld(GWorldPtr world) : world_(world) {}
  ~OwnedWorld() {
    if (world_) PortFreeOffscreen(world_);
  }
  OwnedWorld(const OwnedWorld&) = delete;
  OwnedWorld& operator=(const OwnedWorld&) = delete;
  GWorldPtr Get() const { return world_; }
  GWorldPtr Release() { return std::exchange(world_, nullptr); }

 private:
  GWorldPtr world_;
};

}  // namespace

void D3Scene::SetWindowDrawContext(TQ3DrawContextObject drawContext, const TQ3Area& pane, const TQ3Area& frame) {
  Q3DrawContext_SetPaneState(drawContext, kQ3True);
  Q3DrawContext_SetPane(drawContext, &pane);
  Q3View_SetDrawContext(view_.Get(), drawContext);
  paneFrame_ = frame;
  const D3Area area(frame);
  if (area.Size().y != 0.0f) paneAspect_ = area.AspectRatio();
}

void D3Scene::Resize(const TQ3Area& pane, const TQ3Area& frame, bool rescale) {
  Notifying([&] {
    D3Object drawContext;
    Q3View_GetDrawContext(view_.Get(), drawContext.Receive());
    TQ3Area oldPane{};
    if (drawContext.Get()) {
      if (Q3DrawContext_GetPane(drawContext.Get(), &oldPane) != kQ3Success) oldPane = {};
      Q3DrawContext_SetPane(drawContext.Get(), &pane);
    }
    paneFrame_ = frame;
    if (!rescale) return;
    const TQ3Vector2D before = D3Area(oldPane).Size(), after = D3Area(pane).Size();
    // A pane that had no size gives no factor: the view areas stay rather than grow without bound.
    if (!(before.x > 0.0f) || !(before.y > 0.0f) || !(after.x > 0.0f) || !(after.y > 0.0f)) return;
    for (D3Camera& camera : cameras_)
      if (camera.Get()) camera.Scale(after.x / before.x, after.y / before.y);
    changed_ = true;
  });
}

TQ3Matrix3x3 D3Scene::GetWindowToViewArea() const {
  const D3Camera camera = ViewCamera();
  const D3Area viewArea = camera.Get() ? camera.GetViewArea() : D3Area(paneFrame_);
  return AreaToAreaMatrix(D3Area(paneFrame_), viewArea);
}

void D3Scene::RenderWithDrawContext(TQ3DrawContextObject drawContext, TQ3ViewIdleMethod idleMethod,
                                    const void* idleData) {
  D3Object kept;
  Q3View_GetDrawContext(view_.Get(), kept.Receive());
  Q3View_SetDrawContext(view_.Get(), drawContext);
  try {
    Render(true, idleMethod, idleData);
  } catch (...) {
    Q3View_SetDrawContext(view_.Get(), kept.Get());
    throw;
  }
  Q3View_SetDrawContext(view_.Get(), kept.Get());
}

void D3Scene::RenderIntoPixels(PixMapHandle pixels, TQ3Uns32 width, TQ3Uns32 height, TQ3ViewIdleMethod idleMethod,
                               const void* idleData) {
  PixelLock lock(pixels);
  const PixMap& map = **pixels;
  const TQ3PixmapDrawContextData data =
      WorldContextData(PortPixBaseAddress(pixels), width, height, TQ3Uns32(map.rowBytes & 0x7FFF), map.pixelSize);
  D3Object context(Q3PixmapDrawContext_New(&data));
  if (!context.Get()) return;  // the library reported why
  RenderWithDrawContext(context.Get(), idleMethod, idleData);
}

void D3Scene::RenderIntoWorld(GWorldPtr world, TQ3ViewIdleMethod idleMethod, const void* idleData) {
  PixMapHandle pixels = PortOffscreenPixMap(world);
  if (!pixels) return;
  const Rect& port = world->portRect;
  const SInt16 depth = (*pixels)->pixelSize;
  if (depth == 16 || depth == 32) {
    RenderIntoPixels(pixels, TQ3Uns32(port.right - port.left), TQ3Uns32(port.bottom - port.top), idleMethod,
                     idleData);
    return;
  }
  // A world of another depth cannot hold 16-bit pixels in its rows: the picture is drawn at 16
  // bits beside it and copied in.
  OwnedWorld image(RenderIntoGWorld(port, 16, idleMethod, idleData));
  PixMapHandle imagePixels = PortOffscreenPixMap(image.Get());
  PixelLock lock(pixels);
  PortCopyBits(*imagePixels, *pixels, &image.Get()->portRect, &port, srcCopy, nullptr);
}

GWorldPtr D3Scene::RenderIntoGWorld(const Rect& bounds, SInt16 depth, TQ3ViewIdleMethod idleMethod,
                                    const void* idleData) {
  if (depth != 16 && depth != 32) depth = 16;
  GWorldPtr made = nullptr;
  if (PortNewOffscreen(&made, depth, &bounds, nullptr, nullptr, kOffscreenUseTempMem) != noErr || !made) {
    made = nullptr;
    if (PortNewOffscreen(&made, depth, &bounds, nullptr, nullptr, 0) != noErr || !made)
      ThrowError(kDEErrorNotEnoughMemory, Str255("D3Scene::RenderIntoGWorld"));
  }
  OwnedWorld world(made);
  PixMapHandle pixels = PortOffscreenPixMap(world.Get());
  const TQ3Uns32 width = TQ3Uns32(bounds.right - bounds.left), height = TQ3Uns32(bounds.bottom - bounds.top);
  RenderIntoPixels(pixels, width, height, idleMethod, idleData);
  PortLockPixels(pixels);  // the caller receives the pixels locked
  return world.Release();
}
