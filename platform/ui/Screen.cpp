// The framebuffer, the screen port, drawing helpers of the look, and PNG snapshots.
#include "Screen.h"

#include <algorithm>
#include <cstring>

#include "DrawingWatch.h"
#include "PString.h"
#include "Pictures.h"
#include "UiInternal.h"

namespace vlui {
namespace {

// Owns the framebuffer and the port onto it, and records which parts changed so that a backend can
// show only those. InitScreen makes both and hooks the drawing layer, whose drawings then arrive
// in AddChange, while code that copies pixels itself calls BeforeScreenWrite first and
// NoteScreenChanged after. TakeScreenChanges hands the collected rectangles over and empties the
// list. Whatever replaces the framebuffer or its pixels must point the screen port at them and run
// WatchFramebuffer again.
GWorldPtr gFrame = nullptr;
GrafPort* gScreenPort = nullptr;
bool gInteractive = false;
// The screen's changes not taken yet.
std::vector<Rect> gChanges;

// Shared edges count here, unlike in Overlap: spans 0 to 10 and 10 to 20 meet, so neighbouring
// changes merge, but they do not overlap.
bool Meet(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Holds(const Rect& outer, const Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The wait of WaitBeforeScreenWrites, run by the drawing layer's hook or by a writer of its own.
std::function<void()> gScreenWait;

// The hook is removed and the function moved out before it is called, so it runs once even if it
// draws itself, and a wait it installs in its turn is not lost.
void RunScreenWait() {
  PortBeforeDrawing(nullptr);
  std::function<void()> wait;
  wait.swap(gScreenWait);
  if (wait) wait();
}

// The area FollowScreenArea set.
struct FollowedArea {
  const void* owner = nullptr;
  Rect area{};
  bool touched = false;
};
FollowedArea gFollowed;

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Drawing repeats itself in few places (a pane, a field, the menu bar): a change within one already
// noted costs a comparison, and changes that meet become one. The drawing layer reports here what
// is drawn into the framebuffer.
void AddChange(const Rect& changed) {
  // This comes before the early return below: a drawing inside an already noted change adds
  // nothing to the list but must still mark the followed area as touched.
  if (gFollowed.owner && Overlap(gFollowed.area, changed)) gFollowed.touched = true;
  Rect r = changed;
  for (const Rect& c : gChanges)
    if (Holds(c, r)) return;
  for (std::size_t i = 0; i < gChanges.size();) {
    if (Meet(gChanges[i], r)) {
      PortUnionRect(&gChanges[i], &r, &r);
      gChanges.erase(gChanges.begin() + std::ptrdiff_t(i));
      // The union may now meet rectangles that were passed over before, so the search starts
      // again. With 0 to 10 and 20 to 30 noted, a change from 10 to 20 absorbs the first, grows to
      // 0 to 20, and then absorbs the second.
      i = 0;
    } else {
      ++i;
    }
  }
  gChanges.push_back(r);
  // The seventeenth separate rectangle collapses the list into one that bounds them all; this may
  // cover unchanged pixels but never misses a changed one.
  if (gChanges.size() > kMaxScreenChanges) {
    Rect all = gChanges.front();
    for (const Rect& c : gChanges) PortUnionRect(&all, &c, &all);
    gChanges.assign(1, all);
  }
}

// Also ends any followed area, since what was known of it belonged to the earlier pixels. Without
// a framebuffer it removes the watcher.
void WatchFramebuffer() {
  gFollowed = FollowedArea{};
  PortWatchDrawing(gFrame ? &gFrame->portPixMap : nullptr, gFrame ? AddChange : nullptr);
}

}  // namespace

namespace internal {

RGBColor ToRGB(UInt32 rgb) {
  // Widens 8 bits to 16 by repeating the byte: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF, so
  // full intensity stays full.
  auto c = [](UInt32 v) { return UInt16(v * 257); };
  return RGBColor{c((rgb >> 16) & 0xFF), c((rgb >> 8) & 0xFF), c(rgb & 0xFF)};
}

void SetFore(UInt32 rgb) {
  RGBColor c = ToRGB(rgb);
  PortRGBForeColor(&c);
}

void SetBack(UInt32 rgb) {
  RGBColor c = ToRGB(rgb);
  PortRGBBackColor(&c);
}

void FillRect(const Rect& r, UInt32 rgb) {
  RGBColor old;
  PortGetForeColor(&old);
  SetFore(rgb);
  PortPaintRect(&r);
  PortRGBForeColor(&old);
}

void FrameRect(const Rect& r, UInt32 rgb) {
  RGBColor old;
  PortGetForeColor(&old);
  PenState pen;
  PortGetPenState(&pen);
  // The frame is drawn with the port's pen, so a pen size or pattern left by the caller would show
  // without this reset.
  PortPenNormal();
  SetFore(rgb);
  PortFrameRect(&r);
  PortSetPenState(&pen);
  PortRGBForeColor(&old);
}

void DrawText(const std::string& macRoman, SInt16 h, SInt16 v, UInt32 rgb) {
  if (macRoman.empty()) return;
  RGBColor old;
  PortGetForeColor(&old);
  SetFore(rgb);
  SInt16 mode = PortCurrentPort()->txMode;
  PortTextMode(srcOr);
  PortPenMove(h, v);
  // The count is passed as an SInt16, so longer text is cut at 32767 bytes; TextWidth applies the
  // same limit.
  std::size_t n = std::min<std::size_t>(macRoman.size(), 32767);
  PortDrawText(macRoman.data(), 0, SInt16(n));
  PortTextMode(mode);
  PortRGBForeColor(&old);
}

SInt16 TextWidth(const std::string& macRoman) {
  std::size_t n = std::min<std::size_t>(macRoman.size(), 32767);
  return n ? PortTextWidth(macRoman.data(), 0, SInt16(n)) : 0;
}

// Drops bytes from the end until the rest plus the ellipsis fits; one byte is one character in Mac
// Roman. When not even one character fits beside the ellipsis, the result is empty.
std::string FitText(const std::string& macRoman, SInt16 width) {
  if (TextWidth(macRoman) <= width) return macRoman;
  const std::string ellipsis = "\xC9";  // Mac Roman ellipsis
  std::string cut = macRoman;
  while (!cut.empty() && TextWidth(cut + ellipsis) > width) cut.pop_back();
  return cut.empty() ? std::string() : cut + ellipsis;
}

void UseFont(SInt16 size, Style face) {
  PortTextFont(kSystemFont);
  PortTextSize(size);
  PortTextFace(face);
}

PortKeeper::PortKeeper() {
  PortGetPort(&saved);
  PortGetPenState(&pen);
  PortGetForeColor(&fore);
  PortGetBackColor(&back);
  font = saved->txFont;
  size = saved->txSize;
  mode = saved->txMode;
  face = saved->txFace;
}

PortKeeper::~PortKeeper() {
  // The port may have been the screen port or a window port that is still alive; a port that
  // was closed meanwhile is not touched (PortSetPort of a stale port would be worse).
  GrafPtr now = PortCurrentPort();
  if (now == saved || (gScreenPort && saved == gScreenPort) || PortIsWindow(static_cast<WindowPtr>(saved))) {
    // The port is set first because the calls after it act on the current port.
    PortSetPort(saved);
    PortSetPenState(&pen);
    PortRGBForeColor(&fore);
    PortRGBBackColor(&back);
    PortTextFont(font);
    PortTextSize(size);
    PortTextMode(mode);
    PortTextFace(face);
  } else {
    PortSetPort(nullptr);
  }
}

// Leaves the screen port current with a normal pen and does not restore the earlier port, so
// callers wrap it in a PortKeeper as RedrawScreen does.
GrafPtr UseScreenPort(RgnHandle clip) {
  if (!gScreenPort) return nullptr;
  PortSetPort(gScreenPort);
  if (clip) {
    PortSetClip(clip);
  } else {
    Rect all = ScreenBounds();
    PortClipRect(&all);
  }
  PortPenNormal();
  return gScreenPort;
}

GrafPtr UseScreenPortRect(const Rect& clip) {
  if (!gScreenPort) return nullptr;
  PortSetPort(gScreenPort);
  PortClipRect(&clip);
  PortPenNormal();
  return gScreenPort;
}

// Keeps only the part of the rectangle on the screen: left -10 and right 50 store 50 pixels a row
// from column 0. With nothing on the screen the pixels stay empty, which RestoreBits takes as
// nothing to do.
void SaveBits(const Rect& r, SavedBits* out) {
  out->pixels.clear();
  out->r = Rect{};
  const PixMap* pm = ScreenPixMap();
  if (!pm) return;
  Rect b = ScreenBounds(), s;
  if (!PortSectRect(&r, &b, &s)) return;
  out->r = s;
  int w = s.right - s.left, h = s.bottom - s.top;
  out->pixels.resize(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    // rowBytes counts bytes, so the row is found from the byte address; s.left is added to a
    // UInt32 pointer and so counts pixels.
    const UInt32* row = reinterpret_cast<const UInt32*>(pm->baseAddr + std::size_t(s.top + y) * pm->rowBytes);
    std::memcpy(&out->pixels[std::size_t(y) * std::size_t(w)], row + s.left, std::size_t(w) * 4);
  }
}

void RestoreBits(const SavedBits& bits) {
  const PixMap* pm = ScreenPixMap();
  if (!pm || bits.pixels.empty()) return;
  Rect b = ScreenBounds(), s;
  if (!PortSectRect(&bits.r, &b, &s) || s != bits.r) return;  // the screen shrank meanwhile
  // The copy below bypasses the drawing layer, so the pending wait must be run here and the change
  // noted by hand afterwards.
  BeforeScreenWrite();
  int w = s.right - s.left, h = s.bottom - s.top;
  for (int y = 0; y < h; ++y) {
    UInt32* row = reinterpret_cast<UInt32*>(pm->baseAddr + std::size_t(s.top + y) * pm->rowBytes);
    std::memcpy(row + s.left, &bits.pixels[std::size_t(y) * std::size_t(w)], std::size_t(w) * 4);
  }
  NoteScreenChanged(s);
}

void BeforeScreenWrite() {
  if (gScreenWait) RunScreenWait();
}

}  // namespace internal

using namespace internal;

// Replaces a wait that is still pending without running it.
void WaitBeforeScreenWrites(std::function<void()> wait) {
  gScreenWait = std::move(wait);
  PortBeforeDrawing(gScreenWait ? RunScreenWait : nullptr);
}

void InitScreen(int width, int height) {
  // Returns at once when there is no screen, so the first call passes through it too.
  ShutdownScreen();
  width = std::clamp(width, kMinScreenWidth, 8192);
  height = std::clamp(height, kMinScreenHeight, 8192);
  GrafPtr saved = PortCurrentPort();
  // Rect takes top, left, bottom, right, so the height comes before the width.
  Rect bounds{0, 0, SInt16(height), SInt16(width)};
  if (PortNewOffscreen(&gFrame, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    gFrame = nullptr;
    PortSetPort(saved);
    return;
  }
  gScreenPort = new GrafPort();
  PortOpenPort(gScreenPort);
  PortSetPortPixMap(gScreenPort, &gFrame->portPixMap);
  PortSetPort(saved == gFrame ? nullptr : saved);
  SetEventGenerator(&GenerateEvent);
  WatchFramebuffer();
  RedrawScreen();
}

void ShutdownScreen() {
  if (!gFrame) return;
  // An outside reader may still be using the pixels that are freed below.
  BeforeScreenWrite();
  // Windows go first (they point into the framebuffer), then the menus' screen state.
  std::vector<WindowPtr> all = Windows();
  for (WindowPtr w : all) {
    if (DisposeIfDialog(w)) continue;
    if (w->ownedStorage)
      PortDisposeWindow(w);
    else
      PortCloseWindow(w);
  }
  ForgetMenusForScreen();
  if (gScreenPort) {
    // The current port must not be left pointing at a port about to be deleted; the framebuffer
    // gets the same check below.
    if (PortCurrentPort() == gScreenPort) PortSetPort(nullptr);
    PortClosePort(gScreenPort);
    delete gScreenPort;
    gScreenPort = nullptr;
  }
  if (PortCurrentPort() == gFrame) PortSetPort(nullptr);
  PortFreeOffscreen(gFrame);
  gFrame = nullptr;
  // Runs after gFrame is null, so it detaches the watcher instead of watching freed pixels.
  WatchFramebuffer();
  gChanges.clear();
  SetEventGenerator(nullptr);
}

bool ScreenReady() { return gFrame != nullptr; }

void ResizeScreen(int width, int height) {
  if (!gFrame) {
    InitScreen(width, height);
    return;
  }
  width = std::clamp(width, kMinScreenWidth, 8192);
  height = std::clamp(height, kMinScreenHeight, 8192);
  // Compared after clamping: asking for 100 by 100 on a 320 by 240 screen changes nothing.
  if (width == ScreenWidth() && height == ScreenHeight()) return;
  Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GrafPtr saved = PortCurrentPort();
  PortUpdateOffscreen(&gFrame, 32, &bounds, nullptr, nullptr, 0);
  PortSetPortPixMap(gScreenPort, &gFrame->portPixMap);
  PortSetPort(saved);
  // The pixels moved; what was noted of the old ones is covered by the redraw below.
  WatchFramebuffer();
  gChanges.clear();
  // Windows whose title bar left the client area come back into it.
  Rect client = ClientRect();
  for (WindowPtr w : Windows()) {
    Point p{w->content.top, w->content.left};
    PortCall6317(&p);
    // The content moves by the difference, keeping its size: from left 900 to 700 is an offset of
    // -200. The window is drawn at its new place by RedrawScreen at the end.
    if (p.h != w->content.left || p.v != w->content.top) {
      SInt16 dh = SInt16(p.h - w->content.left), dv = SInt16(p.v - w->content.top);
      PortOffsetRect(&w->content, dh, dv);
    }
    (void)client;
  }
  RedrawScreen();
}

bool UseScreenPixels(Ptr pixels, long rowBytes) {
  // The range check comes before the narrowing to SInt32, which could otherwise turn a huge row
  // length into a plausible one.
  if (!gFrame || rowBytes < 0 || rowBytes > 0x7FFFFFFF ||
      PortUseOffscreenPixels(gFrame, pixels, SInt32(rowBytes)) != noErr)
    return false;
  // Everything that draws into the framebuffer follows it; what was noted stays to be shown.
  PortSetPortPixMap(gScreenPort, &gFrame->portPixMap);
  for (WindowPtr w : Windows()) AttachPort(w);
  WatchFramebuffer();
  return true;
}

// Zero without a framebuffer, which makes ScreenBounds empty rather than an error.
int ScreenWidth() { return gFrame ? gFrame->portPixMap.bounds.right - gFrame->portPixMap.bounds.left : 0; }
int ScreenHeight() { return gFrame ? gFrame->portPixMap.bounds.bottom - gFrame->portPixMap.bounds.top : 0; }

Rect ScreenBounds() { return Rect{0, 0, SInt16(ScreenHeight()), SInt16(ScreenWidth())}; }

Rect ClientRect() {
  Rect r = ScreenBounds();
  // The minimum keeps the top from passing the bottom when there is no screen.
  r.top = std::min<SInt16>(kMenuBarHeight, r.bottom);
  return r;
}

const PixMap* ScreenPixMap() { return gFrame ? &gFrame->portPixMap : nullptr; }

GrafPtr ScreenPort() { return gScreenPort; }

void NoteScreenChanged() {
  if (gFrame) AddChange(ScreenBounds());
}

// Clips to the screen, which keeps the noted rectangles inside it; a change wholly outside is
// dropped.
void NoteScreenChanged(const Rect& changed) {
  Rect on;
  const Rect all = ScreenBounds();
  if (gFrame && PortSectRect(&changed, &all, &on)) AddChange(on);
}

bool ScreenChanged() { return !gChanges.empty(); }

void FollowScreenArea(const void* owner, const Rect& area) { gFollowed = FollowedArea{owner, area, false}; }

// The area must equal the followed one exactly; a smaller one inside it answers false.
bool ScreenAreaUntouched(const void* owner, const Rect& area) {
  return owner && gFrame && gFollowed.owner == owner && !gFollowed.touched && gFollowed.area == area;
}

std::vector<Rect> TakeScreenChanges() {
  std::vector<Rect> taken;
  taken.swap(gChanges);
  return taken;
}

// Paints from the back forward: desktop, windows, then the menu bar. The inner block gives the
// caller's port back before the windows are laid out.
void RedrawScreen() {
  if (!gFrame) return;
  {
    PortKeeper keep;
    UseScreenPort();
    FillRect(ScreenBounds(), kDesktopColor);
  }
  std::vector<WindowPtr> all = Windows();
  Relayout(all);
  DrawMenuBarNow();
  // The whole-screen rectangle meets every noted one, so the list ends as a single entry.
  NoteScreenChanged();
}

bool WritePixMapPng(const PixMap& pixels, const std::string& path, std::string* error) {
  if (pixels.pixelSize != 32 || !pixels.baseAddr) {
    if (error) *error = path + ": not a 32-bit picture";
    return false;
  }
  return WritePngPicture(PictureOf(pixels, pixels.bounds), path, error);
}

bool WriteScreenPng(const std::string& path, std::string* error) {
  const PixMap* pm = ScreenPixMap();
  if (!pm) {
    if (error) *error = path + ": there is no screen";
    return false;
  }
  return WritePixMapPng(*pm, path, error);
}

void SetInteractive(bool on) { gInteractive = on; }
bool IsInteractive() { return gInteractive; }

}  // namespace vlui

void PortGetScreenBounds(Rect* bounds) {
  if (bounds) *bounds = vlui::ScreenBounds();
}
