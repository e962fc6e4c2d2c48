/*
 * Draws one-bit icons picked by index from list resources. Each plotting routine loads the list,
 * chooses a destination rectangle and perhaps colours, and leaves the bounds check and the pixel
 * copy to DrawIconFrom. Icons lie end to end in the resource with no header, so an index is turned
 * into an offset by the fixed icon size.
 */
#include "IconPlotting.h"

#include <cstring>

#include "ByteReader.h"
#include "DETException.h"
#include "Memory.h"
#include "QuickDraw.h"
#include "ResourceLayouts.h"
#include "Resources.h"

namespace {

constexpr ResType kIconType = FourCC("ICON");
constexpr ResType kSmallIconType = FourCC("SICN");
constexpr Size kIconBytes = Size(vlres::layout::kIconSize);            // 32 by 32, one bit a pixel
constexpr Size kSmallIconBytes = Size(vlres::layout::kSmallIconSize);  // 16 by 16

// Copies one icon of a list resource onto dst in the current port. Icons past the end of the
// resource are not drawn.
void DrawIconFrom(Handle list, SInt16 index, int side, Size bytes, const Rect& dst, SInt16 mode) {
  if (!list || index < 1) return;
  vlcore::ByteReader in(*list, std::size_t(PortHandleSize(list)));
  // Index 3 of a 32 by 32 list skips 2 * 128 = 256 bytes; Take gives null when no whole icon is
  // left there.
  in.Skip(std::size_t(index - 1) * std::size_t(bytes));
  const UInt8* icon = in.Take(std::size_t(bytes));
  if (!icon) return;
  // One-bit rows are padded to four bytes for the pixel copy.
  UInt8 bits[32 * 4] = {};
  // A 16-pixel row has 2 bytes, which go to the start of a 4-byte row whose rest stays zero; a
  // 32-pixel row fills all 4. The copy also means that drawing no longer reads from the resource's
  // memory.
  const int rowIn = side / 8;
  for (int r = 0; r < side; ++r) std::memcpy(bits + r * 4, icon + r * rowIn, std::size_t(rowIn));
  PixMap src;
  src.baseAddr = reinterpret_cast<Ptr>(bits);
  src.rowBytes = 4;
  src.bounds = Rect{0, 0, SInt16(side), SInt16(side)};
  src.pixelSize = 1;
  Rect srcRect = src.bounds;
  PortCopyBits(&src, PortPortBits(PortCurrentPort()), &srcRect, &dst, mode, nullptr);
}

}  // namespace

void PlotICON(SInt16 resourceId, SInt16 index, Point pt) {
  Handle list = PortLoadResource(kIconType, resourceId);
  if (!list) return;
  // The source is 32 rows and this rectangle 31, so the copy squeezes the icon by one row.
  Rect dst{pt.v, pt.h, SInt16(pt.v + 31), SInt16(pt.h + 32)};
  DrawIconFrom(list, index, 32, kIconBytes, dst, srcCopy);
  PortReleaseResource(list);
}

void PlotICONShrunk(SInt16 resourceId, SInt16 index, Point pt, SInt16 mode) {
  Handle list = PortLoadResource(kIconType, resourceId);
  if (!list) return;
  // The mode selects colours, not a transfer mode: the copy draws set bits in the foreground
  // colour and clear bits in the background colour. Any other mode uses the port's current
  // colours.
  switch (mode) {
    case 0:
      PortForeColor(blackColor);
      PortBackColor(whiteColor);
      break;
    case 1:
      PortForeColor(whiteColor);
      PortBackColor(blackColor);
      break;
    case 2: {
      RGBColor grey{26212, 26212, 26212};
      PortRGBForeColor(&grey);
      PortBackColor(whiteColor);
      break;
    }
    default:
      break;
  }
  // The target is 26 wide and 18 high, starting 2 left of and 1 above pt.
  Rect dst{SInt16(pt.v - 1), SInt16(pt.h - 2), SInt16(pt.v + 17), SInt16(pt.h + 24)};
  DrawIconFrom(list, index, 32, kIconBytes, dst, srcCopy);
  // The port is left black on white whatever its colours were before, so a caller that needs
  // others must set them again.
  PortForeColor(blackColor);
  PortBackColor(whiteColor);
  PortReleaseResource(list);
}

void PlotSICN(SInt16 resourceId, SInt16 index, Point pt, SInt16 transferMode) {
  Handle list = PortLoadResource(kSmallIconType, resourceId);
  if (!list) return;
  Rect dst{pt.v, pt.h, SInt16(pt.v + 16), SInt16(pt.h + 16)};
  DrawIconFrom(list, index, 16, kSmallIconBytes, dst, transferMode);
  PortReleaseResource(list);
}

void PlotSmallIcon(SInt16 resourceId, SInt16 index, Point pt, SInt16 transferMode) {
  Handle list = PortLoadResource(kSmallIconType, resourceId);
  ThrowIfNil(list);
  Rect dst{pt.v, pt.h, SInt16(pt.v + 16), SInt16(pt.h + 16)};
  DrawIconFrom(list, index, 16, kSmallIconBytes, dst, transferMode);
}
