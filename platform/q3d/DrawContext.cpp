// Draw contexts: pixmaps in the caller's memory and windows of the ui layer, the checks on what
// they are given, and how a picture goes into them.
#include <algorithm>
#include <cmath>

#include "QuickDraw.h"
#include "Windows.h"
#include "Refusal.h"
#include "internal/Pixels.h"
#include "internal/Render.h"

namespace q3d {
namespace {

// Turns a draw context's settings and its target into a frame, and moves pictures between that
// target and tightly packed RGBA rows. The New functions check the caller's data, let the
// registered class make the object and then fill it in. GetFrame has to come before Load or Store:
// it finds the target's bounds, and FrameIn cuts the pane against them. Load and Store then touch
// the clip rectangle alone. Later changes to the settings go through SetField, which checks a
// changed copy with CheckData before it replaces the old data.
constexpr int kMaxSide = int(kQ3PixmapMaximumSide);

int Round(float v) { return int(std::lround(std::clamp(double(v), -1e8, 1e8))); }

// Refuses what a draw context cannot hold; true when the data may stand.
bool CheckData(const TQ3DrawContextData& d) {
  const char* refusal = nullptr;
  TQ3Error error = kQ3ErrorInvalidParameter;
  // The first reason found is the one reported. A pane that is not finite passes while paneState
  // is off, since FrameIn does not read it then; switching the state on checks the whole data
  // again and refuses it.
  if (d.clearImageMethod > kQ3ClearMethodWithColor) {
    refusal = "an unknown clear method";
  } else if (d.maskState) {
    refusal = "draw context masks are not supported";
    error = kQ3ErrorUnimplemented;
  } else if (d.paneState && !(std::isfinite(d.pane.min.x) && std::isfinite(d.pane.min.y) &&
                              std::isfinite(d.pane.max.x) && std::isfinite(d.pane.max.y))) {
    refusal = "a pane that is not finite";
  }
  if (!refusal) return true;
  vlcore::NoteRefusal(refusal);
  PostError(error);
  return false;
}

// ---- Pixmaps ----

struct PixmapContext : DrawContextObj {
  using DrawContextObj::DrawContextObj;
  // The struct is held by value but its image pointer still leads to the caller's memory, which
  // must outlive this context and its clones: a clone draws into the same pixels.
  TQ3Pixmap pixmap{};

  Ref Clone() const override {
    Ref copy(new PixmapContext(cls));
    auto* c = static_cast<PixmapContext*>(copy.get());
    c->CopyBase(*this);
    c->data = data;
    c->pixmap = pixmap;
    return copy;
  }
  // The image starts at 0, 0. The casts to int lose nothing because PixmapRefusal has limited both
  // sides to 16384.
  bool GetFrame(Frame& frame) override { return FrameIn(0, 0, int(pixmap.width), int(pixmap.height), frame); }
  // With 16-bit pixels and 128 row bytes, the pixel at y 2, x 3 lies 2 * 128 + 3 * 2 = 262 bytes
  // into the image.
  TQ3Uns8* Row(int y, int x) const {
    const size_t bytes = PixelBits(pixmap.pixelType) / 8;
    return static_cast<TQ3Uns8*>(pixmap.image) + size_t(y) * pixmap.rowBytes + size_t(x) * bytes;
  }
  // The result has no padding between rows. A clip of x 10 to 14 and y 5 to 7 takes 4 * 2 * 4 = 32
  // bytes, and row 6 begins at byte 16. The clip must not be empty: a negative width would become
  // an enormous size_t.
  void Load(const Frame& f, std::vector<TQ3Uns8>& rgba) override {
    const int w = f.clipRight - f.clipLeft;
    rgba.resize(size_t(w) * size_t(f.clipBottom - f.clipTop) * 4);
    for (int y = f.clipTop; y < f.clipBottom; ++y)
      DecodePixels(Row(y, f.clipLeft), TQ3Uns32(w), pixmap.pixelType, pixmap.byteOrder,
                   rgba.data() + size_t(y - f.clipTop) * size_t(w) * 4);
  }
  // Expects rows packed as Load leaves them, starting at the clip's corner and not at the pane's.
  void Store(const Frame& f, const TQ3Uns8* rgba) override {
    const int w = f.clipRight - f.clipLeft;
    for (int y = f.clipTop; y < f.clipBottom; ++y)
      EncodePixels(rgba + size_t(y - f.clipTop) * size_t(w) * 4, TQ3Uns32(w), pixmap.pixelType, pixmap.byteOrder,
                   Row(y, f.clipLeft));
  }
};

// Returns the text of the first reason to refuse, or null when the pixmap can stand. The size in
// bits is looked up before the tests that depend on it.
const char* PixmapRefusal(const TQ3Pixmap& p) {
  if (!p.image) return "a pixmap without an image";
  if (p.width == 0 || p.height == 0) return "a pixmap without pixels";
  if (p.width > kQ3PixmapMaximumSide || p.height > kQ3PixmapMaximumSide) return "a pixmap side above 16384";
  const TQ3Uns32 bits = PixelBits(p.pixelType);
  if (!bits) return "an unknown pixel type";
  // Row works out addresses from the pixel type, so a pixelSize that disagrees with it cannot be
  // honoured.
  if (p.pixelSize != bits) return "a pixel size that is not the pixel type's";
  if (p.bitOrder > kQ3EndianLittle || p.byteOrder > kQ3EndianLittle) return "an unknown bit or byte order";
  // Longer rows are fine, as the rest is padding: 100 pixels of 32 bits need at least 400 row
  // bytes. The product is taken in 64 bits so that it cannot wrap.
  if (std::uint64_t(p.rowBytes) < std::uint64_t(p.width) * bits / 8) return "row bytes shorter than a row of pixels";
  return nullptr;
}

// ---- Windows ----

struct WindowContext : DrawContextObj {
  using DrawContextObj::DrawContextObj;
  // A plain pointer that does not keep the window open. GetFrame asks whether it still is a
  // window; Load and Store use it without asking, so they rely on a GetFrame that has just
  // succeeded.
  WindowPtr window = nullptr;

  Ref Clone() const override {
    Ref copy(new WindowContext(cls));
    auto* c = static_cast<WindowContext*>(copy.get());
    c->CopyBase(*this);
    c->data = data;
    c->window = window;
    return copy;
  }
  bool GetFrame(Frame& frame) override {
    if (!PortIsWindow(window)) {
      vlcore::NoteRefusal("the draw context's window is not open");
      PostError(kQ3ErrorInvalidParameter);
      return false;
    }
    // Read anew for each frame, so a changed portRect is followed. Its corner need not be 0, 0,
    // and the frame is in the port's coordinates.
    const Rect& r = window->portRect;
    return FrameIn(r.left, r.top, r.right - r.left, r.bottom - r.top, frame);
  }
  // The clip's pixels as a 32-bit pixel map of 0x00RRGGBB values, in the port's coordinates.
  static PixMap Map(const Frame& f, std::vector<UInt32>& pixels) {
    // The map points into this vector, so the vector must outlive the map and not be resized while
    // the map is in use.
    pixels.resize(size_t(f.clipRight - f.clipLeft) * size_t(f.clipBottom - f.clipTop));
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(pixels.data());
    map.rowBytes = SInt32(f.clipRight - f.clipLeft) * 4;
    // Rect takes top, left, bottom, right. With these bounds the same rectangle names the same
    // pixels in the map and in the window.
    map.bounds = Rect{SInt16(f.clipTop), SInt16(f.clipLeft), SInt16(f.clipBottom), SInt16(f.clipRight)};
    map.pixelSize = 32;
    return map;
  }
  void Load(const Frame& f, std::vector<TQ3Uns8>& rgba) override {
    std::vector<UInt32> pixels;
    PixMap map = Map(f, pixels);
    // Source and destination rectangles are equal, so nothing is scaled.
    PortCopyBits(&window->portPixMap, &map, &map.bounds, &map.bounds, srcCopy, nullptr);
    rgba.resize(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      // 0x00FF8040 becomes 255, 128, 64. The map carries no alpha, so each pixel is made opaque.
      rgba[4 * i] = TQ3Uns8(pixels[i] >> 16);
      rgba[4 * i + 1] = TQ3Uns8(pixels[i] >> 8);
      rgba[4 * i + 2] = TQ3Uns8(pixels[i]);
      rgba[4 * i + 3] = 255;
    }
  }
  // Through the window's port, which keeps the drawing to what of the window is visible.
  void Store(const Frame& f, const TQ3Uns8* rgba) override {
    std::vector<UInt32> pixels;
    PixMap map = Map(f, pixels);
    // The reverse of Load, with alpha dropped: 255, 128, 64 becomes 0x00FF8040.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = (UInt32(rgba[4 * i]) << 16) | (UInt32(rgba[4 * i + 1]) << 8) | UInt32(rgba[4 * i + 2]);
    // The current port is global state, so the caller's port is put back after the copy.
    GrafPtr saved = nullptr;
    PortGetPort(&saved);
    PortSetPort(window);
    PortCopyBits(&map, &window->portPixMap, &map.bounds, &map.bounds, srcCopy, nullptr);
    PortSetPort(saved);
  }
};

DrawContextObj* ContextOf(TQ3Object context) { return As<DrawContextObj>(context, kQ3SharedTypeDrawContext); }

template <class T>
TQ3Status GetField(TQ3DrawContextObject context, T TQ3DrawContextData::*field, T* out) {
  // The member pointer selects the field. On failure the caller's value is left as it was.
  DrawContextObj* c = ContextOf(context);
  if (!c || !CheckPointer(out)) return kQ3Failure;
  *out = c->data.*field;
  return kQ3Success;
}

// Changes one field when the data then still stands.
template <class T>
TQ3Status SetField(TQ3DrawContextObject context, T TQ3DrawContextData::*field, const T& value) {
  DrawContextObj* c = ContextOf(context);
  if (!c) return kQ3Failure;
  // Works on a copy so that a refused value leaves the context unchanged. All of the data is
  // checked, not just the new field, because one field can make another matter, as paneState does
  // for pane.
  TQ3DrawContextData d = c->data;
  d.*field = value;
  if (!CheckData(d)) return kQ3Failure;
  c->data = d;
  return kQ3Success;
}

// Any nonzero value is stored as kQ3True, so the getters return one of the two constants.
TQ3Boolean Flag(TQ3Boolean b) { return b ? kQ3True : kQ3False; }

}  // namespace

// The frame keeps the full pane, while the clip is the part of it inside the image. For an image
// of 100 by 80 at 0, 0 and a pane of x -10 to 50, y 20 to 120, the frame is 60 by 100 and the clip
// is x 0 to 50, y 20 to 80.
bool DrawContextObj::FrameIn(int imageLeft, int imageTop, int imageWidth, int imageHeight, Frame& frame) const {
  frame = Frame();
  int left = imageLeft, top = imageTop, right = imageLeft + imageWidth, bottom = imageTop + imageHeight;
  if (data.paneState) {
    left = Round(data.pane.min.x);
    top = Round(data.pane.min.y);
    right = Round(data.pane.max.x);
    bottom = Round(data.pane.max.y);
  }
  if (right - left > kMaxSide || bottom - top > kMaxSide) {
    vlcore::NoteRefusal("a pane side above 16384");
    PostError(kQ3ErrorInvalidParameter);
    return false;
  }
  // An empty or inverted pane is no error: the frame stays as reset above, and callers have to
  // test for it.
  if (right <= left || bottom <= top) return true;  // nothing to draw
  frame.left = left;
  frame.top = top;
  frame.width = right - left;
  frame.height = bottom - top;
  // A pane wholly beside the image gives a clip whose right lies below its left: pane 100 to 200
  // on an image 50 wide gives 100 to 50.
  frame.clipLeft = std::max(left, imageLeft);
  frame.clipTop = std::max(top, imageTop);
  frame.clipRight = std::min(right, imageLeft + imageWidth);
  frame.clipBottom = std::min(bottom, imageTop + imageHeight);
  return true;
}

// Fills the clip, not the whole image, with the clear colour. Under another clear method the
// pixels stay as they are.
void ClearWithoutGL(DrawContextObj& context, const Frame& frame) {
  if (frame.Empty() || context.data.clearImageMethod != kQ3ClearMethodWithColor) return;
  const TQ3ColorARGB& c = context.data.clearImageColor;
  const TQ3Uns8 pixel[4] = {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)};
  std::vector<TQ3Uns8> rgba(size_t(frame.clipRight - frame.clipLeft) * size_t(frame.clipBottom - frame.clipTop) * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = pixel[i % 4];
  context.Store(frame, rgba.data());
}

void RegisterDrawContextClasses() {
  // Only the two kinds below are made: the base class makes nothing, and no class is built on it.
  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeDrawContext, "DrawContext", nullptr, nullptr, false);
  // The makers return contexts with a blank pixmap or a null window; the New functions below fill
  // them in before handing them out.
  AddClass(kQ3SharedTypeDrawContext, kQ3DrawContextTypePixmap, "PixmapDrawContext",
           [](ClassInfo* c) -> OpaqueTQ3Object* { return new PixmapContext(c); }, nullptr, false);
  AddClass(kQ3SharedTypeDrawContext, kQ3DrawContextTypeWin32DC, "Win32DCDrawContext",
           [](ClassInfo* c) -> OpaqueTQ3Object* { return new WindowContext(c); }, nullptr, false);
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
TQ3DrawContextObject Q3PixmapDrawContext_New(const TQ3PixmapDrawContextData* contextData) {
  if (!CheckPointer(contextData) || !CheckData(contextData->drawContextData)) return nullptr;
  if (const char* refusal = PixmapRefusal(contextData->pixmap)) {
    vlcore::NoteRefusal(refusal);
    PostError(kQ3ErrorInvalidParameter);
    return nullptr;
  }
  // The Ref owns the new object until release hands it to the caller. The cast holds because the
  // class registered for this type makes a PixmapContext.
  Ref context = NewObject(kQ3DrawContextTypePixmap);
  if (!context) return nullptr;
  auto* c = static_cast<PixmapContext*>(context.get());
  c->data = contextData->drawContextData;
  c->pixmap = contextData->pixmap;
  return context.release();
}

TQ3DrawContextObject Q3Win32DCDrawContext_New(const TQ3Win32DCDrawContextData* drawContextData) {
  if (!CheckPointer(drawContextData) || !CheckData(drawContextData->drawContextData)) return nullptr;
  // Only a null window is refused here; one that is not open is found by GetFrame when drawing
  // starts.
  if (!drawContextData->window) {
    vlcore::NoteRefusal("a window draw context without a window");
    PostError(kQ3ErrorInvalidParameter);
    return nullptr;
  }
  Ref context = NewObject(kQ3DrawContextTypeWin32DC);
  if (!context) return nullptr;
  auto* c = static_cast<WindowContext*>(context.get());
  c->data = drawContextData->drawContextData;
  c->window = drawContextData->window;
  return context.release();
}

TQ3ObjectType Q3DrawContext_GetType(TQ3DrawContextObject drawContext) {
  if (!ContextOf(drawContext)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = drawContext->cls->Below(kQ3SharedTypeDrawContext);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3DrawContext_SetClearImageColor(TQ3DrawContextObject context, const TQ3ColorARGB* color) {
  if (!CheckPointer(color)) return kQ3Failure;
  return SetField(context, &TQ3DrawContextData::clearImageColor, *color);
}
TQ3Status Q3DrawContext_GetClearImageColor(TQ3DrawContextObject context, TQ3ColorARGB* color) {
  return GetField(context, &TQ3DrawContextData::clearImageColor, color);
}
TQ3Status Q3DrawContext_SetPane(TQ3DrawContextObject context, const TQ3Area* pane) {
  if (!CheckPointer(pane)) return kQ3Failure;
  // The pane has no effect on frames until paneState is on.
  return SetField(context, &TQ3DrawContextData::pane, *pane);
}
TQ3Status Q3DrawContext_GetPane(TQ3DrawContextObject context, TQ3Area* pane) {
  return GetField(context, &TQ3DrawContextData::pane, pane);
}
TQ3Status Q3DrawContext_SetPaneState(TQ3DrawContextObject context, TQ3Boolean state) {
  return SetField(context, &TQ3DrawContextData::paneState, Flag(state));
}
TQ3Status Q3DrawContext_GetPaneState(TQ3DrawContextObject context, TQ3Boolean* state) {
  return GetField(context, &TQ3DrawContextData::paneState, state);
}
TQ3Status Q3DrawContext_SetDoubleBufferState(TQ3DrawContextObject context, TQ3Boolean state) {
  return SetField(context, &TQ3DrawContextData::doubleBufferState, Flag(state));
}
TQ3Status Q3DrawContext_GetDoubleBufferState(TQ3DrawContextObject context, TQ3Boolean* state) {
  return GetField(context, &TQ3DrawContextData::doubleBufferState, state);
}
