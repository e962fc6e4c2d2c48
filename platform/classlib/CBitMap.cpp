/*
 * Owns a one-bit offscreen world and copies pixels out of it. IBitMap has to make the world first;
 * drawing then goes between BeginDrawing and EndDrawing, which switch the current port and put it
 * back. CopyToPort and CopyToPixMap differ only in their target and mask and meet in CopyOut.
 */
#include "CBitMap.h"

namespace {

constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace

CBitMap::~CBitMap() { PortFreeOffscreen(world); }

OSErr CBitMap::IBitMap(SInt16 width, SInt16 height) {
  if (width < 1 || height < 1) return paramErr;
  const Rect bounds{0, 0, height, width};
  GWorldPtr made = nullptr;
  const OSErr error = PortNewOffscreen(&made, 1, &bounds, nullptr, nullptr, 0);
  if (error != noErr) return error;
  PortFreeOffscreen(world);
  world = made;
  transferMode = srcCopy;
  return noErr;
}

void CBitMap::SetOrigin(SInt16 h, SInt16 v) {
  if (!world) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  PortGetWorld(&port, &device);
  // The origin call acts on the current port, so the world is made current just for it and the
  // caller's port and device are put back afterwards.
  PortSetWorld(world, PortGetMainDevice());
  PortSetOrigin(h, v);
  PortSetWorld(port, device);
}

void CBitMap::GetBounds(LongRect* bounds) const {
  *bounds = LongRect{};
  if (world) QDToLongRect(&world->portPixMap.bounds, bounds);
}

bool CBitMap::IsSet(SInt32 h, SInt32 v) const {
  if (!world) return false;
  const PixMap& bits = world->portPixMap;
  // Right and bottom are exclusive. Past this test column and row cannot be negative, which the
  // division and remainder below depend on.
  if (h < bits.bounds.left || h >= bits.bounds.right || v < bits.bounds.top || v >= bits.bounds.bottom) return false;
  const auto column = h - bits.bounds.left, row = v - bits.bounds.top;
  // Eight pixels share a byte, the leftmost in the high bit. With bounds.left 0, h = 10 reads byte
  // 1 of its row and shifts it right by 7 - 2 = 5.
  const auto byte = static_cast<const UInt8*>(static_cast<const void*>(bits.baseAddr))[row * bits.rowBytes + column / 8];
  return (byte >> (7 - column % 8)) & 1;
}

void CBitMap::BeginDrawing() {
  // Saved before the test for a world, so that EndDrawing has a port to restore even when there
  // are no pixels.
  PortGetWorld(&savedPort, &savedDevice);
  if (!world) {
    PortSetPort(nullptr);
    return;
  }
  PortSetWorld(world, PortGetMainDevice());
  PortRGBForeColor(&kBlack);
  PortRGBBackColor(&kWhite);
}

void CBitMap::EndDrawing() { PortSetWorld(savedPort, savedDevice); }

void CBitMap::CopyToPort(const LongRect* rect, RgnHandle mask) {
  GrafPtr port = PortCurrentPort();
  if (!world || !port) return;
  CopyOut(PortPortBits(port), rect, mask);
}

void CBitMap::CopyToPixMap(const PixMap* target, const LongRect* rect) { CopyOut(target, rect, nullptr); }

void CBitMap::CopyOut(const PixMap* target, const LongRect* rect, RgnHandle mask) {
  if (!world || !target) return;
  // A one-bit source takes the current port's colours: set bits black, clear ones white.
  PortRGBForeColor(&kBlack);
  PortRGBBackColor(&kWhite);
  Rect r;
  LongToQDRect(rect, &r);
  PortCopyBits(&world->portPixMap, target, &r, &r, transferMode, mask);
}
