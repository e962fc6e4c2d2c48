// Ports, offscreen worlds, coordinates, colours, pen and single pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "QDInternal.h"

// Keeps the state that drawing works from: the current port, its pixel map, regions, pen and
// colours, and the offscreen worlds, which are ports that can own their pixels. Calls without a
// port argument act on Current(), which falls back to a private empty port, so gCurrent may be
// null between calls. Opening a port makes it current, closing it clears gCurrent if it was
// current, and making a world puts the earlier port back. World calls prepare new pixels in local
// variables and swap them into the port only once they are ready. PortQDError reads the result
// that SetError stored.
const QDGlobals qd{};

namespace qdimpl {

namespace {
// Stays until the next SetError, so a call that never reports leaves an earlier result in place.
OSErr gQDError = noErr;
GDevice gMainDevice;
// A GDHandle is a pointer to a pointer, so the device needs this master pointer with a lasting
// address to hand out.
GDevice* gMainDeviceMaster = &gMainDevice;
GrafPtr gCurrent = nullptr;

// Built on first use and never deleted, so it can stand in at any time. Opening it also sets
// gCurrent, which does no harm because Current() asks for it only when no port is current. Changes
// made to it while it stands in, such as a new pen size, last until the next change.
GrafPort& EmptyPort() {
  static GrafPort* port = [] {
    auto* p = new GrafPort();
    PortOpenPort(p);
    return p;
  }();
  return *port;
}

constexpr Size kMaxWorldBytes = Size(1) << 30;

}  // namespace

void SetError(OSErr e) { gQDError = e; }

// Makes the private state on demand, for ports that were never opened. The port itself must not be
// null.
PortPrivate* Priv(GrafPort* port) {
  if (!port->priv) port->priv = new PortPrivate();
  return port->priv;
}

GrafPort* Current() {
  if (!gCurrent) gCurrent = &EmptyPort();
  return gCurrent;
}

}  // namespace qdimpl

using namespace qdimpl;

OSErr PortQDError() { return gQDError; }

// ---------------------------------------------------------------------------------------------
// Ports

static void ResetPortState(GrafPtr port) {
  // pnColor and bkColor are not reset: with both colour flags cleared below, the pen and
  // background use pnPat and bkPat instead.
  port->bkPat = qd.white;
  port->fillPat = qd.black;
  port->pnLoc = Point{};
  port->pnSize = Point{1, 1};
  port->pnMode = patCopy;
  port->pnPat = qd.black;
  port->pnVis = 0;
  port->txFont = 0;
  port->txFace = kStylePlain;
  port->txMode = srcOr;
  port->txSize = 0;
  port->rgbFgColor = RGBColor{0, 0, 0};
  port->rgbBkColor = RGBColor{65535, 65535, 65535};
  port->pnColorPat = false;
  port->bkColorPat = false;
  port->grafProcs = nullptr;
}

// Regions and private state are made only where the pointers are null, so the storage must start
// out initialised, as a new GrafPort is. The port becomes current in the last step, so an open
// that raises halfway leaves the current port as it was.
void PortOpenPort(GrafPtr port) {
  if (!port) return;
  port->portPixMap = PixMap{};
  port->pixMapMaster = &port->portPixMap;
  port->portRect = Rect{};
  if (!port->visRgn) port->visRgn = PortNewRegion();
  if (!port->clipRgn) port->clipRgn = PortNewRegion();
  RegionSetRect(**port->visRgn, kMinCoord, kMinCoord, kMaxCoord, kMaxCoord);
  RegionSetRect(**port->clipRgn, kMinCoord, kMinCoord, kMaxCoord, kMaxCoord);
  ResetPortState(port);
  if (!port->priv) port->priv = new PortPrivate();
  gCurrent = port;
}

// The destructor does not run for an object whose constructor raises, so the constructor must undo
// a failed open itself. PortGetPort never gives null here, so there is a real port to go back to.
OpenPortScope::OpenPortScope(GrafPtr port) : port_(port) {
  PortGetPort(&saved_);
  try {
    PortOpenPort(port);
  } catch (...) {
    // What the open made before it failed goes; the port before is current again.
    PortClosePort(port);
    PortSetPort(saved_);
    throw;
  }
}

// Closing comes first because it sets gCurrent to null when this port is current; the other order
// would work only while saved_ is a different port.
OpenPortScope::~OpenPortScope() {
  PortClosePort(port_);
  PortSetPort(saved_);
}

void PortClosePort(GrafPtr port) {
  if (!port) return;
  if (port->priv) {
    // Must come before the private state is deleted, since that state holds the picture writer.
    PicEndRecording(port);
    // Null for a port without pixels of its own, including a world drawing into its caller's
    // pixels, and free does nothing then.
    std::free(port->priv->ownedPixels);
    delete port->priv;
    port->priv = nullptr;
  }
  PortFreeRegion(port->visRgn);
  PortFreeRegion(port->clipRgn);
  port->visRgn = nullptr;
  port->clipRgn = nullptr;
  // Drops the base address too, so the closed port does not keep pointing at pixels just freed.
  port->portPixMap = PixMap{};
  if (gCurrent == port) gCurrent = nullptr;
}

// Copies the map but not the pixels, which must outlive their use by the port. The clip region
// keeps its old value.
void PortSetPortPixMap(GrafPtr port, const PixMap* pixels) {
  if (!port || !pixels) return;
  port->portPixMap = *pixels;
  port->pixMapMaster = &port->portPixMap;
  port->portRect = pixels->bounds;
  if (!port->visRgn) port->visRgn = PortNewRegion();
  PortRectRegion(port->visRgn, &pixels->bounds);
}

void PortSetPort(GrafPtr port) { gCurrent = port; }
void PortGetPort(GrafPtr* port) {
  if (port) *port = Current();
}
void PortSavePort(GrafPtr* port) { PortGetPort(port); }
GrafPtr PortCurrentPort() { return Current(); }

void PortGetWorld(CGrafPtr* port, GDHandle* device) {
  if (port) *port = Current();
  if (device) *device = &gMainDeviceMaster;
}

void PortSetWorld(CGrafPtr port, GDHandle) { gCurrent = port; }

GDHandle PortGetMainDevice() { return &gMainDeviceMaster; }

const PixMap* PortPortBits(GrafPtr port) { return port ? &port->portPixMap : nullptr; }

bool PortIsColorPort(GrafPtr port) { return port && port->portPixMap.pixelSize > 1; }

// Moves the port rectangle, the pixels' bounds and the visible region by the same amount, so each
// stored pixel stays put and only its local coordinates change. With the top-left at (0, 0), an
// origin of (10, 20) gives the first pixel the coordinates (10, 20). The clip region is not moved:
// it keeps its local coordinates and so covers other pixels afterwards.
void PortSetOrigin(SInt16 h, SInt16 v) {
  GrafPort* port = Current();
  SInt32 dh = h - port->portRect.left, dv = v - port->portRect.top;
  if (dh == 0 && dv == 0) return;
  PortOffsetRect(&port->portRect, dh, dv);
  PortOffsetRect(&port->portPixMap.bounds, dh, dv);
  if (port->visRgn) RegionOffset(**port->visRgn, dh, dv);
}

// Moves only the right and bottom edges, clamped to 16 bits; the pixels and the visible region
// stay as they are.
void PortPortSize(SInt16 width, SInt16 height) {
  GrafPort* port = Current();
  port->portRect.right = Clamp16(port->portRect.left + width);
  port->portRect.bottom = Clamp16(port->portRect.top + height);
}

void PortClipRect(const Rect* r) {
  if (r) PortRectRegion(Current()->clipRgn, r);
}

void PortSetClip(RgnHandle rgn) { PortCopyRegion(rgn, Current()->clipRgn); }

void PortGetClip(RgnHandle rgn) { PortCopyRegion(Current()->clipRgn, rgn); }

// The top-left pixel of the map is global (0, 0), so the bounds' corner is the offset between the
// two systems. With bounds.left at -100, global h 150 becomes local 50, and PortLocalToGlobal
// turns 50 back into 150. Results are clamped to 16 bits, so a point near the limits may not
// survive the round trip.
void PortGlobalToLocal(Point* pt) {
  if (!pt) return;
  const Rect& b = Current()->portPixMap.bounds;
  pt->h = Clamp16(pt->h + b.left);
  pt->v = Clamp16(pt->v + b.top);
}

void PortLocalToGlobal(Point* pt) {
  if (!pt) return;
  const Rect& b = Current()->portPixMap.bounds;
  pt->h = Clamp16(pt->h - b.left);
  pt->v = Clamp16(pt->v - b.top);
}

// ---------------------------------------------------------------------------------------------
// Offscreen worlds

static int WorldDepth(SInt16 depth) {
  // Only 1, 16 and 32 bits exist, so other depths are rounded: 8 becomes 16 and 24 becomes 32.
  if (depth == 0) return gMainDevice.gdPixelSize;
  if (depth == 1) return 1;
  return depth <= 16 ? 16 : 32;
}

// Allocates white pixels for bounds at depth; false when too large.
static bool MakePixels(const Rect& bounds, int depth, PixMap* pm, char** storage) {
  // Widened to long first, as the difference of two 16-bit edges can reach 65535.
  long width = long(bounds.right) - bounds.left, height = long(bounds.bottom) - bounds.top;
  pm->bounds = bounds;
  pm->pixelSize = SInt16(depth);
  // Rounds each row up to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 = 2 words, or
  // 8 bytes.
  pm->rowBytes = SInt32(((width * depth + 31) / 32) * 4);
  *storage = nullptr;
  pm->baseAddr = nullptr;
  // An empty world is a success with a null base address, so callers must not take null storage
  // for a failure.
  if (width == 0 || height == 0) return true;
  Size bytes = Size(pm->rowBytes) * height;
  if (bytes > kMaxWorldBytes) return false;
  *storage = static_cast<char*>(std::malloc(std::size_t(bytes)));
  if (!*storage) return false;
  pm->baseAddr = *storage;
  for (long y = 0; y < height; ++y) {
    char* row = *storage + y * pm->rowBytes;
    // White differs by depth: all colour bits set with a zero top byte at 32 bits, three full
    // 5-bit fields at 16, and clear bits at 1.
    if (depth == 32) std::fill_n(reinterpret_cast<UInt32*>(row), width, 0x00FFFFFFu);
    else if (depth == 16) std::fill_n(reinterpret_cast<UInt16*>(row), width, UInt16(0x7FFF));
    else std::memset(row, 0, std::size_t(pm->rowBytes));
  }
  return true;
}

OSErr PortNewOffscreen(GWorldPtr* world, SInt16 depth, const Rect* bounds, CTabHandle, GDHandle, GWorldFlags) {
  if (!world) return paramErr;
  *world = nullptr;
  if (!bounds || bounds->right < bounds->left || bounds->bottom < bounds->top) {
    SetError(paramErr);
    return paramErr;
  }
  PixMap pm;
  char* storage = nullptr;
  if (!MakePixels(*bounds, WorldDepth(depth), &pm, &storage)) {
    SetError(memFullErr);
    return memFullErr;
  }
  // The port and its regions may not fit either: the answer is then memFullErr, as for the pixels,
  // and nothing made is kept.
  GrafPtr saved = gCurrent;
  GrafPtr port = nullptr;
  try {
    port = new GrafPort();
    PortOpenPort(port);
  } catch (const std::bad_alloc&) {
    // Accepts null, for when the port itself could not be made. The pixels are freed separately
    // because the port does not own them yet.
    PortFreeOffscreen(port);
    std::free(storage);
    gCurrent = saved;
    SetError(memFullErr);
    return memFullErr;
  }
  // PortOpenPort made the new port current; making a world must not change the port being drawn
  // into.
  gCurrent = saved;
  port->portPixMap = pm;
  port->portRect = *bounds;
  PortRectRegion(port->visRgn, bounds);
  // From here on PortClosePort frees the pixels.
  port->priv->ownedPixels = storage;
  port->priv->isWorld = true;
  *world = port;
  SetError(noErr);
  return noErr;
}

// Answers 0 for success and 1 for failure. A null *world is made afresh. Otherwise the same port
// is kept, so pointers to it and its pixel map handle stay valid, while a base address read
// earlier does not.
GWorldFlags PortUpdateOffscreen(GWorldPtr* world, SInt16 depth, const Rect* bounds, CTabHandle ctab, GDHandle device,
                                GWorldFlags flags) {
  if (!world || !*world) {
    OSErr e = PortNewOffscreen(world, depth, bounds, ctab, device, flags);
    return e == noErr ? 0 : GWorldFlags(1);
  }
  GrafPtr port = *world;
  if (!bounds || bounds->right < bounds->left || bounds->bottom < bounds->top) {
    SetError(paramErr);
    return GWorldFlags(1);
  }
  PixMap pm;
  char* storage = nullptr;
  if (!MakePixels(*bounds, WorldDepth(depth), &pm, &storage)) {
    SetError(memFullErr);
    return GWorldFlags(1);
  }
  // Keep the picture where old and new bounds overlap. The copy may not find the memory it needs:
  // the answer is then memFullErr, the world as it was and the new pixels given back.
  try {
    Rect common;
    // The same rectangle serves as source and destination, so nothing is stretched. Going from 100
    // by 100 to 50 wide by 200 high at the same corner copies 50 by 100, and the rest stays white.
    if (port->portPixMap.baseAddr && pm.baseAddr && PortSectRect(&port->portPixMap.bounds, bounds, &common)) {
      PortCopyBits(&port->portPixMap, &pm, &common, &common, srcCopy, nullptr);
    }
    // Makes the private state inside the try, so that running out of memory for it is still caught
    // before the old pixels are freed.
    Priv(port);
  } catch (const std::bad_alloc&) {
    std::free(storage);
    SetError(memFullErr);
    return GWorldFlags(1);
  }
  // The old pixels were the source of the copy above and can go only now.
  std::free(port->priv->ownedPixels);
  port->priv->ownedPixels = storage;
  port->portPixMap = pm;
  port->portRect = *bounds;
  PortRectRegion(port->visRgn, bounds);
  SetError(noErr);
  return 0;
}

OSErr PortUseOffscreenPixels(GWorldPtr world, Ptr pixels, SInt32 rowBytes) {
  if (!world || !world->priv || !world->priv->isWorld) return paramErr;
  PixMap pm = world->portPixMap;
  char* storage = nullptr;
  if (pixels) {
    const long width = long(pm.bounds.right) - pm.bounds.left;
    // The least whole bytes that hold a row: 9 pixels at 1 bit need (9 + 7) / 8 = 2.
    if (rowBytes < (width * pm.pixelSize + 7) / 8) return paramErr;
    pm.baseAddr = pixels;
    pm.rowBytes = rowBytes;
  } else if (!MakePixels(pm.bounds, pm.pixelSize, &pm, &storage)) {
    SetError(memFullErr);
    return memFullErr;
  }
  // Pixels already in use at the same address need no copy, and memcpy must not be given
  // overlapping rows.
  if (world->portPixMap.baseAddr && pm.baseAddr && world->portPixMap.baseAddr != pm.baseAddr) {
    const long height = long(pm.bounds.bottom) - pm.bounds.top;
    // Both maps have the same width and depth, so the shorter row still holds every pixel; what is
    // left out is padding.
    const std::size_t row = std::size_t(std::min(world->portPixMap.rowBytes, pm.rowBytes));
    for (long y = 0; y < height; ++y)
      std::memcpy(pm.baseAddr + y * pm.rowBytes, world->portPixMap.baseAddr + y * world->portPixMap.rowBytes, row);
  }
  std::free(world->priv->ownedPixels);
  // Null when the caller supplied the pixels, so the port never frees memory it does not own.
  world->priv->ownedPixels = storage;
  world->portPixMap = pm;
  SetError(noErr);
  return noErr;
}

void PortFreeOffscreen(GWorldPtr world) {
  if (!world) return;
  PortClosePort(world);
  delete world;
}

PixMapHandle PortOffscreenPixMap(GWorldPtr world) {
  if (!world) return nullptr;
  world->pixMapMaster = &world->portPixMap;
  // Points into the port itself, so the handle is good only until the world is freed.
  return &world->pixMapMaster;
}

bool PortLockPixels(PixMapHandle pm) { return pm && *pm; }
void PortUnlockPixels(PixMapHandle) {}
Ptr PortPixBaseAddress(PixMapHandle pm) { return pm && *pm ? (*pm)->baseAddr : nullptr; }

// ---------------------------------------------------------------------------------------------
// Colours

void PortRGBForeColor(const RGBColor* c) {
  if (c) Current()->rgbFgColor = *c;
}
void PortRGBBackColor(const RGBColor* c) {
  if (c) Current()->rgbBkColor = *c;
}
void PortGetForeColor(RGBColor* c) {
  if (c) *c = Current()->rgbFgColor;
}
void PortGetBackColor(RGBColor* c) {
  if (c) *c = Current()->rgbBkColor;
}

// Leaves *c alone for an unknown code, so the caller's starting value is the default: black in
// PortForeColor, white in PortBackColor.
static bool ColorOfCode(SInt32 code, RGBColor* c) {
  switch (code) {
    case blackColor: *c = {0, 0, 0}; return true;
    case whiteColor: *c = {65535, 65535, 65535}; return true;
    case redColor: *c = {65535, 0, 0}; return true;
    case greenColor: *c = {0, 65535, 0}; return true;
    case blueColor: *c = {0, 0, 65535}; return true;
    case cyanColor: *c = {0, 65535, 65535}; return true;
    case magentaColor: *c = {65535, 0, 65535}; return true;
    case yellowColor: *c = {65535, 65535, 0}; return true;
    default: return false;
  }
}

void PortForeColor(SInt32 colorCode) {
  RGBColor c{0, 0, 0};
  ColorOfCode(colorCode, &c);
  Current()->rgbFgColor = c;
}

void PortBackColor(SInt32 colorCode) {
  RGBColor c{65535, 65535, 65535};
  ColorOfCode(colorCode, &c);
  Current()->rgbBkColor = c;
}

bool PortIndexToColor(SInt32 index, RGBColor* c) {
  if (!c) return false;
  if (index < 0 || index > 255) {
    *c = RGBColor{0, 0, 0};
    return false;
  }
  // The cube's 216th colour, black, is left out here and stands at 255 instead. Index 0 gives
  // white and index 35 gives levels 0, 5 and 5, which is pure red.
  if (index < 215) {
    // The 6x6x6 cube, from white down.
    auto level = [](SInt32 v) { return UInt16((5 - v) * 0x3333); };
    *c = RGBColor{level(index / 36), level((index / 6) % 6), level(index % 6)};
  } else if (index < 255) {
    // Ramps of red, green, blue and grey in the levels the cube leaves out.
    static const UInt8 kRamp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    SInt32 k = index - 215;
    // Multiplying by 257 repeats the byte in both halves, so 0xEE becomes 0xEEEE. Index 225 gives
    // k = 10, the first green; index 254 gives k = 39, the darkest grey.
    UInt16 v = UInt16(kRamp[k % 10] * 257);
    switch (k / 10) {
      case 0: *c = {v, 0, 0}; break;
      case 1: *c = {0, v, 0}; break;
      case 2: *c = {0, 0, v}; break;
      default: *c = {v, v, v}; break;
    }
  } else {
    *c = RGBColor{0, 0, 0};
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pen and patterns

void PortPenNormal() {
  GrafPort* port = Current();
  port->pnSize = Point{1, 1};
  port->pnMode = patCopy;
  port->pnPat = qd.black;
  port->pnColorPat = false;
}

// Point takes the vertical value first, hence height before width.
void PortPenSize(SInt16 width, SInt16 height) { Current()->pnSize = Point{height, width}; }
void PortPenMode(SInt16 mode) { Current()->pnMode = mode; }

void PortPenPattern(const Pattern* pat) {
  if (!pat) return;
  Current()->pnPat = *pat;
  // Without this a solid colour set earlier by PortPenPixPat would still win over the new pattern.
  Current()->pnColorPat = false;
}

// Takes a colour pattern into a port's pen or background: its colour, or its pattern.
static void TakePixPat(PixPatHandle pp, bool* isColor, RGBColor* color, Pattern* pat) {
  // A null pattern changes nothing. Only the field in use is written; the other keeps its old
  // value behind the flag.
  if (!pp || !*pp) return;
  *isColor = (*pp)->patType != 0;
  if (*isColor) *color = (*pp)->rgb;
  else *pat = (*pp)->pat1Data;
}

void PortPenPixPat(PixPatHandle pp) {
  GrafPort* port = Current();
  TakePixPat(pp, &port->pnColorPat, &port->pnColor, &port->pnPat);
}

void PortBackPattern(const Pattern* pat) {
  if (!pat) return;
  Current()->bkPat = *pat;
  Current()->bkColorPat = false;
}

void PortBackPixPat(PixPatHandle pp) {
  GrafPort* port = Current();
  TakePixPat(pp, &port->bkColorPat, &port->bkColor, &port->bkPat);
}

// A counter and not a flag, so calls nest: two hides need two shows.
void PortHidePen() { --Current()->pnVis; }
void PortShowPen() { ++Current()->pnVis; }

void PortGetPen(Point* pt) {
  if (pt) *pt = Current()->pnLoc;
}

void PortGetPenState(PenState* state) {
  if (!state) return;
  GrafPort* port = Current();
  state->pnLoc = port->pnLoc;
  state->pnSize = port->pnSize;
  state->pnMode = port->pnMode;
  state->pnPat = port->pnPat;
}

void PortSetPenState(const PenState* state) {
  if (!state) return;
  GrafPort* port = Current();
  port->pnLoc = state->pnLoc;
  port->pnSize = state->pnSize;
  port->pnMode = state->pnMode;
  port->pnPat = state->pnPat;
  // PenState has no field for a solid colour, so setting a state always returns the pen to its
  // pattern.
  port->pnColorPat = false;
}

PixPatHandle PortNewPixPat() {
  // Null when memory runs out, the pattern and its handle both or neither.
  std::unique_ptr<PixPat> pp(new (std::nothrow) PixPat());
  if (!pp) return nullptr;
  pp->patType = 2;
  pp->pat1Data = qd.black;
  pp->rgb = RGBColor{0, 0, 0};
  // The unique_ptr keeps the pattern until its handle exists; if this allocation fails, the
  // pattern is freed on return.
  PixPatHandle handle = new (std::nothrow) PixPat*(pp.get());
  if (handle) pp.release();
  return handle;
}

void PortMakeRGBPat(PixPatHandle pp, const RGBColor* c) {
  if (!pp || !*pp || !c) return;
  (*pp)->patType = 2;
  (*pp)->pat1Data = qd.black;
  (*pp)->rgb = *c;
}

// Frees the pattern and its master pointer. Ports copied the colour or pattern when they took it,
// so their pens and backgrounds still work.
void PortDisposePixPat(PixPatHandle pp) {
  if (!pp) return;
  delete *pp;
  delete pp;
}

// ---------------------------------------------------------------------------------------------
// Single pixels

void PortSetCPixel(SInt16 h, SInt16 v, const RGBColor* c) {
  GrafPort* port = Current();
  const Region* clip = EffectiveClip(port);
  if (!c || !clip || !RegionContains(*clip, h, v)) return;
  // Reported before the write, so that a hook for watched pixels runs while the old pixel is still
  // there. The rectangle excludes its right and bottom edges, hence the + 1.
  NoteDrawn(port->portPixMap, h, v, h + 1, v + 1);
  WritePixel(port->portPixMap, h, v, ColorToPixel(*c, port->portPixMap.pixelSize));
}

// Reads through the bounds alone, ignoring the clip; outside them, or without pixels, the answer
// is white.
void PortGetCPixel(SInt16 h, SInt16 v, RGBColor* c) {
  if (!c) return;
  GrafPort* port = Current();
  const PixMap& pm = port->portPixMap;
  Point pt{v, h};
  if (!pm.baseAddr || !PortPtInRect(pt, &pm.bounds)) {
    *c = RGBColor{65535, 65535, 65535};
    return;
  }
  *c = PixelToColor(ReadPixel(pm, h, v), pm.pixelSize);
}

bool PortGetPixel(SInt16 h, SInt16 v) {
  RGBColor c;
  PortGetCPixel(h, v, &c);
  return ColorToPixel(c, 1) != 0;
}
