// Pixel copies between pixel maps of any depth, with stretching, transfer modes and a mask.
#include <algorithm>
#include <cstring>

#include "QDInternal.h"

using namespace qdimpl;

namespace {

bool EmptyRect(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Mixes each channel bit by bit: a source bit that is set takes the back colour's bit, a clear one
// the fore colour's. White source therefore becomes back, black becomes fore, and with fore black
// and back white the colour comes out unchanged, which is what lets CopyRaw skip this step.
RGBColor Colourise(const RGBColor& c, const RGBColor& fore, const RGBColor& back) {
  auto ch = [](UInt16 s, UInt16 f, UInt16 b) { return UInt16((s & b) | (~s & f)); };
  return RGBColor{ch(c.red, fore.red, back.red), ch(c.green, fore.green, back.green), ch(c.blue, fore.blue, back.blue)};
}

RGBColor Inverse(const RGBColor& c) { return RGBColor{UInt16(~c.red), UInt16(~c.green), UInt16(~c.blue)}; }

// A private copy of the source rows when source and destination share pixels.
struct SourceCopy {
  std::vector<UInt8> bytes;
  PixMap pm;
};

// One buffer serves all calls and keeps its capacity between them. Its contents last only until
// the next copy of a map onto itself, so no pointer into it may be kept.
SourceCopy& Scratch() {
  static SourceCopy s;
  return s;
}

// A row of 32-bit pixels: painted pixels keep a zero top byte, so one pass copies and clears it.
void CopyPaintedRow(const UInt8* from, UInt8* to, SInt32 count) {
  const auto* in = reinterpret_cast<const UInt32*>(from);
  auto* out = reinterpret_cast<UInt32*>(to);
  for (SInt32 i = 0; i < count; ++i) out[i] = in[i] & 0xFFFFFF;
}

// The common worker behind PortStdBits and PortCopyBits. It cuts the destination down to a region,
// turns that into row spans, and paints each span in one of three ways: a straight row copy, a
// depth change or one-bit expansion at unchanged width, or a pixel-by-pixel loop for everything
// else. A null mask or clip sets no limit. The mask and clip are in destination coordinates.
void CopyRaw(const PixMap* src, const PixMap* dst, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
             const Region* mask, const Region* clip, const RGBColor& fore, const RGBColor& back) {
  if (!src || !dst || !src->baseAddr || !dst->baseAddr) return;
  if (EmptyRect(srcRect) || EmptyRect(dstRect)) return;
  // Done before the mode is tested below, so that a dithered copy can also take the fast rows.
  if (mode == ditherCopy) mode = srcCopy;

  // Where the copy lands: the destination rectangle inside the destination's pixels, the clip
  // and the mask.
  Region area;
  RegionSetRect(area, dstRect.left, dstRect.top, dstRect.right, dstRect.bottom);
  Region bounds;
  RegionSetRect(bounds, dst->bounds.left, dst->bounds.top, dst->bounds.right, dst->bounds.bottom);
  RegionCombine(area, bounds, area, RegionOp::Sect);
  if (clip) RegionCombine(area, *clip, area, RegionOp::Sect);
  if (mask) RegionCombine(area, *mask, area, RegionOp::Sect);
  if (RegionIsEmpty(area)) return;
  SInt32 left, top, right, bottom;
  if (Watched(*dst) && RegionBounds(area, &left, &top, &right, &bottom)) NoteDrawn(*dst, left, top, right, bottom);

  const PixMap* s = src;
  if (src->baseAddr == dst->baseAddr) {
    SourceCopy& sc = Scratch();
    // The whole map is copied, not just srcRect, so the row and column offsets worked out from
    // bounds and rowBytes hold for the copy as well; only baseAddr differs.
    std::size_t n = std::size_t(src->rowBytes) * std::size_t(src->bounds.bottom - src->bounds.top);
    sc.bytes.assign(reinterpret_cast<const UInt8*>(src->baseAddr), reinterpret_cast<const UInt8*>(src->baseAddr) + n);
    sc.pm = *src;
    sc.pm.baseAddr = reinterpret_cast<Ptr>(sc.bytes.data());
    s = &sc.pm;
  }

  const int sd = s->pixelSize, dd = dst->pixelSize;
  const long sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
  const long dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
  const bool blackOnWhite = fore == RGBColor{0, 0, 0} && back == RGBColor{65535, 65535, 65535};
  // Raw pixel values may be moved only when nothing would alter them: same depth, no stretching,
  // and colours for which Colourise changes nothing.
  const bool plain = mode == srcCopy && sd == dd && sw == dw && sh == dh && blackOnWhite;
  const bool convertOnly = mode == srcCopy && blackOnWhite;
  const UInt32 backPix = ColorToPixel(back, dd);
  const UInt32 whiteSrc = sd == 1 ? 0 : InvertMask(sd);
  // One-bit sources need just two outcomes, op0 with v0 for a clear bit and op1 with v1 for a set
  // one, so they are settled once here instead of for each pixel. For them transparent is handled
  // as srcOr.
  Ink bitInk = MakeInk(qd.black, mode == transparent ? SInt16(srcOr) : mode, fore, back, dd);

  SpanList& spans = ScratchSpans(5);
  spans.clear();
  RegionToSpans(area, spans);
  for (const Span& sp : spans) {
    // Picks the nearest source row by truncation: 2 source rows stretched to 4 are read as 0, 0,
    // 1, 1, while 4 shrunk to 2 are read as 0, 2. The area lies inside dstRect, so the offset is
    // never negative, and the empty-rectangle test above keeps dh from being zero.
    SInt32 sy = SInt32(srcRect.top + (long(sp.y) - dstRect.top) * sh / dh);
    // srcRect may reach beyond the source's pixels; destination rows that map there are left as
    // they are.
    if (sy < s->bounds.top || sy >= s->bounds.bottom) continue;
    // One-bit maps are kept out because their pixels need not start on a byte, and sd / 8 would be
    // 0.
    if (plain && sd != 1) {
      // The source's bounds are shifted into destination coordinates to trim the span. With
      // srcRect.left 10, dstRect.left 100 and source bounds 0 to 50, the shift is 90 and columns
      // 90 up to 140 can be painted.
      SInt32 a = std::max<SInt32>(sp.x0, s->bounds.left + (dstRect.left - srcRect.left));
      SInt32 b = std::min<SInt32>(sp.x1, s->bounds.right + (dstRect.left - srcRect.left));
      if (a >= b) continue;
      SInt32 sx = a - dstRect.left + srcRect.left;
      int bpp = sd / 8;
      const UInt8* from = reinterpret_cast<const UInt8*>(s->baseAddr) + std::ptrdiff_t(sy - s->bounds.top) * s->rowBytes +
                          std::ptrdiff_t(sx - s->bounds.left) * bpp;
      UInt8* to = reinterpret_cast<UInt8*>(dst->baseAddr) + std::ptrdiff_t(sp.y - dst->bounds.top) * dst->rowBytes +
                  std::ptrdiff_t(a - dst->bounds.left) * bpp;
      if (dd == 32) {
        // The rows never overlap: a map copied onto itself was copied aside above.
        CopyPaintedRow(from, to, b - a);
      } else {
        std::memmove(to, from, std::size_t(b - a) * std::size_t(bpp));
      }
      continue;
    }
    // Only the widths must match: sy is already scaled for this row, so the heights may differ. A
    // one-bit source may come with any mode, since bitInk carries it; a deep source must be a
    // plain copy in black on white.
    if (sw == dw && dd != 1 && (sd == 1 || (convertOnly && sd != dd))) {
      // Unstretched rows into deep pixels: one-bit sources through the ink, or a plain change
      // of depth, without going through colours pixel by pixel.
      SInt32 a = std::max<SInt32>(sp.x0, s->bounds.left + (dstRect.left - srcRect.left));
      SInt32 b = std::min<SInt32>(sp.x1, s->bounds.right + (dstRect.left - srcRect.left));
      if (a >= b) continue;
      // Counted from the map's left edge, not from srcRect, because the row pointers below stay at
      // the start of the row.
      SInt32 col = a - dstRect.left + srcRect.left - s->bounds.left;
      const UInt8* from = reinterpret_cast<const UInt8*>(s->baseAddr) + std::ptrdiff_t(sy - s->bounds.top) * s->rowBytes;
      UInt8* to = reinterpret_cast<UInt8*>(dst->baseAddr) + std::ptrdiff_t(sp.y - dst->bounds.top) * dst->rowBytes;
      SInt32 dcol = a - dst->bounds.left;
      for (SInt32 i = 0; i < b - a; ++i, ++col, ++dcol) {
        UInt32 v;
        // Deep sources keep Set; only bitInk can ask for Xor or None.
        PixOp op = PixOp::Set;
        if (sd == 1) {
          // The leftmost pixel is the high bit of its byte: col 10 is in byte 1, shifted down by
          // 5.
          bool bit = (from[col >> 3] >> (7 - (col & 7))) & 1;
          op = bit ? bitInk.op1 : bitInk.op0;
          v = bit ? bitInk.v1 : bitInk.v0;
          if (op == PixOp::None) continue;
        } else if (sd == 16) {
          UInt32 p = reinterpret_cast<const UInt16*>(from)[col];
          // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 255,
          // 16 becomes 132 and 0 stays 0.
          auto ch = [](UInt32 c5) { return (c5 << 3) | (c5 >> 2); };
          v = (ch((p >> 10) & 31) << 16) | (ch((p >> 5) & 31) << 8) | ch(p & 31);
        } else {
          UInt32 p = reinterpret_cast<const UInt32*>(from)[col];
          // Keeps the top five bits of each channel, so a pixel widened by the branch above
          // returns to its old value: 132 becomes 16 again.
          v = (((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31);
        }
        if (dd == 32) {
          UInt32& px = reinterpret_cast<UInt32*>(to)[dcol];
          px = op == PixOp::Xor ? px ^ v : v;
        } else {
          UInt16& px = reinterpret_cast<UInt16*>(to)[dcol];
          px = UInt16(op == PixOp::Xor ? px ^ v : v);
        }
      }
      continue;
    }
    for (SInt32 x = sp.x0; x < sp.x1; ++x) {
      // Columns are sampled like the rows, with no averaging: 8 source columns shrunk to 4 are
      // read at 0, 2, 4 and 6.
      SInt32 sx = SInt32(srcRect.left + (long(x) - dstRect.left) * sw / dw);
      if (sx < s->bounds.left || sx >= s->bounds.right) continue;
      UInt32 sp32 = ReadPixel(*s, sx, sy);
      if (sd == 1) {
        PixOp op = sp32 ? bitInk.op1 : bitInk.op0;
        UInt32 v = sp32 ? bitInk.v1 : bitInk.v0;
        if (op == PixOp::Set) WritePixel(*dst, x, sp.y, v);
        else if (op == PixOp::Xor) WritePixel(*dst, x, sp.y, ReadPixel(*dst, x, sp.y) ^ v);
        continue;
      }
      RGBColor c = PixelToColor(sp32, sd);
      // Compared as raw source values, before any colouring. The plain modes pass over white; the
      // inverted ones pass over black, which is white once inverted.
      bool isWhite = sp32 == whiteSrc, isBlack = sp32 == 0;
      switch (mode) {
        case srcCopy: WritePixel(*dst, x, sp.y, ColorToPixel(Colourise(c, fore, back), dd)); break;
        case srcOr:
          if (!isWhite) WritePixel(*dst, x, sp.y, ColorToPixel(Colourise(c, fore, back), dd));
          break;
        case srcXor:
          if (!isWhite) WritePixel(*dst, x, sp.y, ReadPixel(*dst, x, sp.y) ^ XorMask(Colourise(c, fore, back), dd));
          break;
        case srcBic:
          if (!isWhite) WritePixel(*dst, x, sp.y, backPix);
          break;
        case notSrcCopy: WritePixel(*dst, x, sp.y, ColorToPixel(Colourise(Inverse(c), fore, back), dd)); break;
        case notSrcOr:
          if (!isBlack) WritePixel(*dst, x, sp.y, ColorToPixel(Colourise(Inverse(c), fore, back), dd));
          break;
        case notSrcXor:
          if (!isBlack)
            WritePixel(*dst, x, sp.y, ReadPixel(*dst, x, sp.y) ^ XorMask(Colourise(Inverse(c), fore, back), dd));
          break;
        case notSrcBic:
          if (!isBlack) WritePixel(*dst, x, sp.y, backPix);
          break;
        case transparent: {
          // Compared in the destination's depth, so any source colour that converts to the same
          // value as the back colour is left out too. The colour is not mixed with fore and back.
          UInt32 v = ColorToPixel(c, dd);
          if (v != backPix) WritePixel(*dst, x, sp.y, v);
          break;
        }
        default: WritePixel(*dst, x, sp.y, ColorToPixel(c, dd)); break;
      }
    }
  }
}

// A caller may pass a copy of the port's map, so one with the same address, row size and bounds
// also counts. A map without pixels matches only if it is the port's own.
bool IsPortBits(GrafPort* port, const PixMap* dst) {
  if (dst == &port->portPixMap) return true;
  return dst->baseAddr && dst->baseAddr == port->portPixMap.baseAddr && dst->rowBytes == port->portPixMap.rowBytes &&
         dst->bounds == port->portPixMap.bounds;
}

}  // namespace

// The port's standard drawing: the copy is handed to PicRecordBits before any clipping, then
// painted through the port's clip and colours. PortCopyBits comes here when the port has no
// bitsProc.
void PortStdBits(const PixMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode, RgnHandle maskRgn) {
  if (!srcBits || !srcRect || !dstRect) return;
  GrafPort* port = Current();
  PicRecordBits(port, srcBits, *srcRect, *dstRect, mode, maskRgn);
  CopyRaw(srcBits, &port->portPixMap, *srcRect, *dstRect, mode, maskRgn ? *maskRgn : nullptr, EffectiveClip(port),
          port->rgbFgColor, port->rgbBkColor);
}

// A copy into the current port goes through its bitsProc or PortStdBits, and so is clipped. Any
// other destination is painted directly, with no clip and no recording, but still in the current
// port's colours.
void PortCopyBits(const PixMap* src, const PixMap* dst, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
                  RgnHandle maskRgn) {
  if (!src || !dst || !srcRect || !dstRect) return;
  GrafPort* port = Current();
  if (IsPortBits(port, dst)) {
    if (port->grafProcs && port->grafProcs->bitsProc) port->grafProcs->bitsProc(src, srcRect, dstRect, mode, maskRgn);
    else PortStdBits(src, srcRect, dstRect, mode, maskRgn);
    return;
  }
  CopyRaw(src, dst, *srcRect, *dstRect, mode, maskRgn ? *maskRgn : nullptr, nullptr, port->rgbFgColor,
          port->rgbBkColor);
}

void PortCopyPixels(const PixMap* src, const PixMap* dst, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
                    RgnHandle maskRgn) {
  PortCopyBits(src, dst, srcRect, dstRect, mode, maskRgn);
}

// Copies one run of pixels per row. Row top + i of the source is painted from column runs[2 * i]
// up to, but not including, runs[2 * i + 1], all in source coordinates. The fast path must give
// what PortCopyBits would give with the runs as a mask.
void PortCopyRowRuns(const PixMap* src, const Rect* srcRect, const Rect* dstRect, SInt16 top, const SInt16* runs,
                     long count) {
  if (!src || !srcRect || !dstRect || !src->baseAddr) return;
  GrafPort* port = Current();
  const PixMap* dst = &port->portPixMap;
  const SInt32 dx = SInt32(dstRect->left) - srcRect->left, dy = SInt32(dstRect->top) - srcRect->top;
  const Region* clip = EffectiveClip(port);
  SInt32 left = 0, clipTop = 0, right = 0, bottom = 0;
  // Each condition rules out work that the direct loop does not do: custom procs, picture
  // recording, stretching, depth changes, colouring and copying aside shared pixels. The clip must
  // be a rectangle so that a clipped run remains a single run.
  const bool direct =
      clip && RegionIsRect(*clip) && RegionBounds(*clip, &left, &clipTop, &right, &bottom) && runs &&
      !(port->grafProcs && port->grafProcs->bitsProc) && !(port->priv && port->priv->picture) &&
      src->pixelSize == 32 && dst->pixelSize == 32 && dst->baseAddr && dst->baseAddr != src->baseAddr &&
      srcRect->right - srcRect->left == dstRect->right - dstRect->left &&
      srcRect->bottom - srcRect->top == dstRect->bottom - dstRect->top && port->rgbFgColor == RGBColor{0, 0, 0} &&
      port->rgbBkColor == RGBColor{65535, 65535, 65535};
  if (!direct) {
    RgnHandle mask = PortNewRegion();
    PortRowRunsRegion(mask, top, runs, count);
    // The runs are in source coordinates but CopyRaw applies the mask in destination ones.
    PortOffsetRegion(mask, SInt16(dx), SInt16(dy));
    PortCopyBits(src, dst, srcRect, dstRect, srcCopy, mask);
    PortFreeRegion(mask);
    return;
  }
  // Where the rows may land: inside the clip, the destination rectangle and both maps' pixels.
  left = std::max({left, SInt32(dstRect->left), SInt32(dst->bounds.left), src->bounds.left + dx});
  right = std::min({right, SInt32(dstRect->right), SInt32(dst->bounds.right), src->bounds.right + dx});
  clipTop = std::max({clipTop, SInt32(dstRect->top), SInt32(dst->bounds.top), src->bounds.top + dy});
  bottom = std::min({bottom, SInt32(dstRect->bottom), SInt32(dst->bounds.bottom), src->bounds.bottom + dy});
  // Row indexes whose destination row lies within the limits. With clipTop 20, dy 5 and top 10,
  // first is 5, since row 5 lands at 10 + 5 + 5. If nothing fits, last is not above first and
  // neither loop runs.
  const long first = std::max<long>(0, long(clipTop) - dy - top), last = std::min<long>(count, long(bottom) - dy - top);
  // Moves run i to destination columns and trims it. On false the run is empty and a and b must
  // not be used.
  auto clipped = [&](long i, SInt32* a, SInt32* b) {
    *a = std::max(runs[2 * i] + dx, left);
    *b = std::min(runs[2 * i + 1] + dx, right);
    return *a < *b;
  };
  // Reported before any pixel changes: a watched screen may still be shown from them.
  DrawnExtent extent;
  SInt32 a = 0, b = 0;
  for (long i = first; i < last; ++i)
    if (clipped(i, &a, &b)) extent.Add(SInt32(top + i) + dy, a, b);
  extent.Report(*dst);
  for (long i = first; i < last; ++i) {
    if (!clipped(i, &a, &b)) continue;
    const SInt32 y = SInt32(top + i) + dy;
    // Taking dy and dx off again gives source coordinates. The limits above include both maps'
    // bounds, so neither pointer leaves its map's rows or columns.
    const UInt8* from = reinterpret_cast<const UInt8*>(src->baseAddr) +
                        std::ptrdiff_t(y - dy - src->bounds.top) * src->rowBytes +
                        std::ptrdiff_t(a - dx - src->bounds.left) * 4;
    UInt8* to = reinterpret_cast<UInt8*>(dst->baseAddr) + std::ptrdiff_t(y - dst->bounds.top) * dst->rowBytes +
                std::ptrdiff_t(a - dst->bounds.left) * 4;
    CopyPaintedRow(from, to, b - a);
  }
}
