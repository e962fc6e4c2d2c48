// Pixels, colours, inks and the span rasteriser every drawing call ends in.
#include <algorithm>
#include <cstring>

#include "QDInternal.h"

namespace qdimpl {

// Channels are 16 bits wide and the shifts keep their top bits: 8 per channel at depth 32, 5 per
// channel at depth 16 with red highest. Any other depth is treated as one bit, where 1 is black.
// The weights add up to 100, so pure red gives 19660 and becomes black (1), while pure green gives
// 38665 and becomes white (0).
UInt32 ColorToPixel(const RGBColor& c, int depth) {
  switch (depth) {
    case 32: return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
    case 16: return (UInt32(c.red >> 11) << 10) | (UInt32(c.green >> 11) << 5) | UInt32(c.blue >> 11);
    default: {
      // One bit: dark colours are black.
      UInt32 lum = (UInt32(c.red) * 30 + UInt32(c.green) * 59 + UInt32(c.blue) * 11) / 100;
      return lum < 0x8000 ? 1 : 0;
    }
  }
}

// Widens each channel so that zero stays 0 and full intensity reaches 65535, and ColorToPixel
// turns the result back into the same pixel value.
RGBColor PixelToColor(UInt32 p, int depth) {
  switch (depth) {
    case 32: {
      // Multiplying by 257 repeats the byte in both halves: 0x80 becomes 0x8080 and 0xFF becomes
      // 0xFFFF.
      auto ch = [](UInt32 v) { return UInt16(v * 257); };
      return RGBColor{ch((p >> 16) & 0xFF), ch((p >> 8) & 0xFF), ch(p & 0xFF)};
    }
    case 16: {
      // Repeats the 5-bit value down the 16 bits: 31 becomes 0xFFFF and 16 becomes 0x8421.
      auto ch = [](UInt32 v) { return UInt16((v << 11) | (v << 6) | (v << 1) | (v >> 4)); };
      return RGBColor{ch((p >> 10) & 31), ch((p >> 5) & 31), ch(p & 31)};
    }
    default: return (p & 1) ? RGBColor{0, 0, 0} : RGBColor{65535, 65535, 65535};
  }
}

// The bits that carry colour at each depth. Xoring with this mask inverts a pixel and leaves the
// unused top bits alone.
UInt32 InvertMask(int depth) {
  switch (depth) {
    case 32: return 0xFFFFFF;
    case 16: return 0x7FFF;
    default: return 1;
  }
}

UInt32 XorMask(const RGBColor& c, int depth) {
  // XOR with black inverts; with another colour it turns white into that colour.
  if (depth == 1) return ColorToPixel(c, 1);
  // White has all colour bits set, so white ^ (~c) leaves c. Black is pixel 0, so its mask is all
  // colour bits and the xor inverts. At depth 1 black is already 1, which is why that case needs
  // no complement.
  return ~ColorToPixel(c, depth) & InvertMask(depth);
}

// x and y are in the coordinates of pm.bounds, whose top left need not be 0,0, and must lie inside
// those bounds because nothing here checks them.
UInt32 ReadPixel(const PixMap& pm, SInt32 x, SInt32 y) {
  const UInt8* row = reinterpret_cast<const UInt8*>(pm.baseAddr) + std::ptrdiff_t(y - pm.bounds.top) * pm.rowBytes;
  SInt32 col = x - pm.bounds.left;
  switch (pm.pixelSize) {
    case 32: return reinterpret_cast<const UInt32*>(row)[col];
    case 16: return reinterpret_cast<const UInt16*>(row)[col];
    // The leftmost pixel of a byte is its highest bit: column 10 is in byte 1, shifted down by 5.
    default: return (row[col >> 3] >> (7 - (col & 7))) & 1;
  }
}

// Takes the same coordinates and has the same precondition as ReadPixel. The value is cut to the
// colour bits, so the unused top bits are stored as zero.
void WritePixel(const PixMap& pm, SInt32 x, SInt32 y, UInt32 value) {
  UInt8* row = reinterpret_cast<UInt8*>(pm.baseAddr) + std::ptrdiff_t(y - pm.bounds.top) * pm.rowBytes;
  SInt32 col = x - pm.bounds.left;
  switch (pm.pixelSize) {
    case 32: reinterpret_cast<UInt32*>(row)[col] = value & 0xFFFFFF; break;
    case 16: reinterpret_cast<UInt16*>(row)[col] = UInt16(value & 0x7FFF); break;
    default: {
      UInt8 bit = UInt8(0x80 >> (col & 7));
      if (value & 1) row[col >> 3] |= bit;
      else row[col >> 3] &= UInt8(~bit);
    }
  }
}

// Turns a transfer mode into two operations, one for pattern bits that are 1 and one for those
// that are 0, so the run loops need not know about modes.
Ink MakeInk(const Pattern& pat, SInt16 mode, const RGBColor& fore, const RGBColor& back, int depth) {
  // Pattern modes are moved down onto the matching source modes; a mode outside both ranges is
  // drawn as a plain copy. Afterwards the low two bits pick the operation and bit 2 marks a "not"
  // mode.
  int m = mode;
  if (m >= patCopy && m <= notPatBic) m -= patCopy;
  else if (m < 0 || m > notSrcBic) m = srcCopy;
  PixOp inkOp = PixOp::Set, otherOp = PixOp::None;
  UInt32 inkVal = 0, otherVal = 0;
  // Copy alone paints both kinds of bit. The other three leave otherOp at None, so pixels under
  // the non-ink bits keep their value.
  switch (m & 3) {
    case 0:  // copy
      inkVal = ColorToPixel(fore, depth);
      otherOp = PixOp::Set;
      otherVal = ColorToPixel(back, depth);
      break;
    case 1:  // or
      inkVal = ColorToPixel(fore, depth);
      break;
    case 2:  // xor
      inkOp = PixOp::Xor;
      inkVal = XorMask(fore, depth);
      break;
    default:  // bic
      // Bic erases: the ink bits are painted in the background colour.
      inkVal = ColorToPixel(back, depth);
      break;
  }
  Ink ink;
  std::memcpy(ink.rows, pat.pat, 8);
  // For notPatCopy, m is 4: the 1 bits get the background and the 0 bits the foreground, the
  // reverse of patCopy.
  if (m & 4) {  // the "not" modes use the 0 bits as ink
    ink.op1 = otherOp;
    ink.v1 = otherVal;
    ink.op0 = inkOp;
    ink.v0 = inkVal;
  } else {
    ink.op1 = inkOp;
    ink.v1 = inkVal;
    ink.op0 = otherOp;
    ink.v0 = otherVal;
  }
  return ink;
}

// A port without pixels counts as 32 bits deep so that an ink can still be built; the drawing
// calls then stop because EffectiveClip returns null.
static int DepthOf(const GrafPort* port) { return port->portPixMap.baseAddr ? port->portPixMap.pixelSize : 32; }

// A coloured pen goes through MakeInk with the black pattern instead of ColorFillInk, so that
// pnMode still applies to it.
Ink PenInk(const GrafPort* port) {
  if (port->pnColorPat) return MakeInk(qd.black, port->pnMode, port->pnColor, port->rgbBkColor, DepthOf(port));
  return MakeInk(port->pnPat, port->pnMode, port->rgbFgColor, port->rgbBkColor, DepthOf(port));
}

// Erasing ignores the pen mode: the background is copied over whatever was there.
Ink EraseInk(const GrafPort* port) {
  if (port->bkColorPat) return ColorFillInk(port, port->bkColor);
  return MakeInk(port->bkPat, patCopy, port->rgbFgColor, port->rgbBkColor, DepthOf(port));
}

// Sets the 1-bit side alone. The rows and the 0-bit side stay as Ink initialises them, so the
// coverage depends on those defaults; the same holds for ColorFillInk.
Ink InvertInk(const GrafPort* port) {
  Ink ink;
  ink.op1 = PixOp::Xor;
  ink.v1 = InvertMask(DepthOf(port));
  return ink;
}

Ink FillInk(const GrafPort* port, const Pattern& pat) {
  return MakeInk(pat, patCopy, port->rgbFgColor, port->rgbBkColor, DepthOf(port));
}

Ink ColorFillInk(const GrafPort* port, const RGBColor& c) {
  Ink ink;
  ink.op1 = PixOp::Set;
  ink.v1 = ColorToPixel(c, DepthOf(port));
  return ink;
}

namespace {

// PixOp::None falls through both tests and leaves the pixel as it was.
template <class T>
inline void Apply(T& px, PixOp op, UInt32 v) {
  if (op == PixOp::Set) px = T(v);
  else if (op == PixOp::Xor) px = T(px ^ v);
}

// One run [x0, x1) of row y; bit(x) answers the source bit of pixel x.
template <class T, class Bit>
void RunWide(T* p, SInt32 x0, SInt32 x1, const Ink& ink, Bit bit) {
  // p already points at pixel x0, while x stays in port coordinates because bit() expects those.
  for (SInt32 x = x0; x < x1; ++x, ++p) {
    if (bit(x)) Apply(*p, ink.op1, ink.v1);
    else Apply(*p, ink.op0, ink.v0);
  }
}

template <class T>
void RunSolid(T* p, SInt32 n, PixOp op, UInt32 v) {
  if (op == PixOp::Set) std::fill_n(p, n, T(v));
  else if (op == PixOp::Xor)
    for (SInt32 i = 0; i < n; ++i) p[i] = T(p[i] ^ v);
}

template <class Bit>
void RunBits(UInt8* row, SInt32 col0, SInt32 x0, SInt32 x1, const Ink& ink, Bit bit) {
  // col counts from the left edge of the pixel map and finds the bit to change, while x selects
  // the source bit. The two differ whenever bounds.left is not 0.
  SInt32 col = col0;
  for (SInt32 x = x0; x < x1; ++x, ++col) {
    PixOp op = bit(x) ? ink.op1 : ink.op0;
    UInt32 v = bit(x) ? ink.v1 : ink.v0;
    if (op == PixOp::None) continue;
    UInt8 m = UInt8(0x80 >> (col & 7));
    UInt8& b = row[col >> 3];
    if (op == PixOp::Set) b = (v & 1) ? UInt8(b | m) : UInt8(b & ~m);
    else if (v & 1) b ^= m;
  }
}

void RunSolidBits(UInt8* row, SInt32 col0, SInt32 n, PixOp op, UInt32 v) {
  // An xor with 0 changes nothing. Leaving here lets the xor branches below flip bits without
  // looking at v again.
  if (op == PixOp::None || (op == PixOp::Xor && !(v & 1))) return;
  SInt32 col = col0, end = col0 + n;
  // Single bits up to a byte boundary, then whole bytes, then the remaining bits. With col0 5 and
  // n 14, this loop does columns 5 to 7, the next one the byte 8 to 15, and the last one 16 to 18.
  // A run that ends inside its first byte is finished here.
  while (col < end && (col & 7)) {
    UInt8 m = UInt8(0x80 >> (col & 7));
    if (op == PixOp::Set) row[col >> 3] = (v & 1) ? UInt8(row[col >> 3] | m) : UInt8(row[col >> 3] & ~m);
    else row[col >> 3] ^= m;
    ++col;
  }
  while (col + 8 <= end) {
    if (op == PixOp::Set) row[col >> 3] = (v & 1) ? 0xFF : 0x00;
    else row[col >> 3] ^= 0xFF;
    col += 8;
  }
  while (col < end) {
    UInt8 m = UInt8(0x80 >> (col & 7));
    if (op == PixOp::Set) row[col >> 3] = (v & 1) ? UInt8(row[col >> 3] | m) : UInt8(row[col >> 3] & ~m);
    else row[col >> 3] ^= m;
    ++col;
  }
}

// Rasterises [x0, x1) of row y (already clipped) with the ink's pattern.
void RunPattern(const PixMap& pm, SInt32 y, SInt32 x0, SInt32 x1, const Ink& ink) {
  UInt8* row = reinterpret_cast<UInt8*>(pm.baseAddr) + std::ptrdiff_t(y - pm.bounds.top) * pm.rowBytes;
  SInt32 col0 = x0 - pm.bounds.left;
  // Pattern rows and columns come from the coordinates, not from the start of the run, so
  // neighbouring shapes and separately clipped pieces line up. The mask also works for negative
  // values: row -1 uses pattern row 7.
  UInt8 pr = ink.rows[y & 7];
  // A pattern row of all ones or all zeros needs one operation for the whole run, so it takes the
  // faster solid fill.
  if (pr == 0xFF || pr == 0x00) {
    PixOp op = pr ? ink.op1 : ink.op0;
    UInt32 v = pr ? ink.v1 : ink.v0;
    switch (pm.pixelSize) {
      case 32: RunSolid(reinterpret_cast<UInt32*>(row) + col0, x1 - x0, op, v); break;
      case 16: RunSolid(reinterpret_cast<UInt16*>(row) + col0, x1 - x0, op, v); break;
      default: RunSolidBits(row, col0, x1 - x0, op, v);
    }
    return;
  }
  auto bit = [pr](SInt32 x) { return (pr >> (7 - (x & 7))) & 1; };
  switch (pm.pixelSize) {
    case 32: RunWide(reinterpret_cast<UInt32*>(row) + col0, x0, x1, ink, bit); break;
    case 16: RunWide(reinterpret_cast<UInt16*>(row) + col0, x0, x1, ink, bit); break;
    default: RunBits(row, col0, x0, x1, ink, bit);
  }
}

// Here the source bit comes from a byte mask and ink.rows is not used. The mask pointer is the
// start of this row, and maskLeft is the x of its first byte: with maskLeft 100, a run clipped to
// start at 105 begins at mask[5].
void RunMask(const PixMap& pm, SInt32 y, SInt32 x0, SInt32 x1, const Ink& ink, const UInt8* mask, SInt32 maskLeft) {
  UInt8* row = reinterpret_cast<UInt8*>(pm.baseAddr) + std::ptrdiff_t(y - pm.bounds.top) * pm.rowBytes;
  SInt32 col0 = x0 - pm.bounds.left;
  auto bit = [mask, maskLeft](SInt32 x) { return mask[x - maskLeft] != 0; };
  switch (pm.pixelSize) {
    case 32: RunWide(reinterpret_cast<UInt32*>(row) + col0, x0, x1, ink, bit); break;
    case 16: RunWide(reinterpret_cast<UInt16*>(row) + col0, x0, x1, ink, bit); break;
    default: RunBits(row, col0, x0, x1, ink, bit);
  }
}

// Calls f(y, a, b) for each part of [x0, x1) on row y inside the clip (and extra clip).
template <class F>
void ForClipped(RegionRowCursor& clip, RegionRowCursor* extra, SInt32 y, SInt32 x0, SInt32 x1, F f) {
  // Row yields n pairs of start and end, ends exclusive. For a span [10, 50) and clip pairs 0-20,
  // 30-40, 60-70, f gets 10-20 and 30-40, and the loop stops at 60.
  SInt32 n;
  const SInt32* xs = clip.Row(y, &n);
  SInt32 ne = 0;
  const SInt32* es = nullptr;
  if (extra) {
    es = extra->Row(y, &ne);
    if (ne == 0) return;
  }
  for (SInt32 k = 0; k < n; ++k) {
    SInt32 a = std::max(x0, xs[2 * k]), b = std::min(x1, xs[2 * k + 1]);
    if (a >= b) {
      // Stopping early relies on the pairs running from left to right. A pair that ends before x0
      // is merely skipped, since later ones may still overlap.
      if (xs[2 * k] >= x1) break;
      continue;
    }
    if (!extra) {
      f(y, a, b);
      continue;
    }
    for (SInt32 j = 0; j < ne; ++j) {
      SInt32 c = std::max(a, es[2 * j]), d = std::min(b, es[2 * j + 1]);
      if (c < d) f(y, c, d);
    }
  }
}

}  // namespace

// Returns pixel bounds ∩ visRgn ∩ clipRgn, or null when the port has no pixels. The result lives
// in the port's private data and is overwritten by the next rebuild. The run functions do no
// bounds checks and depend on this clip to stay inside the pixel map.
const Region* EffectiveClip(GrafPort* port) {
  const PixMap& pm = port->portPixMap;
  if (!pm.baseAddr) return nullptr;
  PortPrivate* pv = Priv(port);
  const Region* vis = port->visRgn ? *port->visRgn : nullptr;
  const Region* clip = port->clipRgn ? *port->clipRgn : nullptr;
  // The cached clip is reused while both regions are the same objects at the same generation and
  // the pixel bounds and address are unchanged. Code that edits a region in place must therefore
  // change its generation, or the old clip stays in use.
  if (pv->clipValid && pv->clipVisSrc == vis && pv->clipClipSrc == clip && (!vis || vis->generation == pv->clipVisGen) &&
      (!clip || clip->generation == pv->clipClipGen) && pv->clipPixels.bounds == pm.bounds &&
      pv->clipPixels.baseAddr == pm.baseAddr) {
    return &pv->effClip;
  }
  // Starting from the bounds means a missing region places no limit of its own.
  RegionSetRect(pv->effClip, pm.bounds.left, pm.bounds.top, pm.bounds.right, pm.bounds.bottom);
  if (vis) RegionCombine(pv->effClip, *vis, pv->effClip, RegionOp::Sect);
  if (clip) RegionCombine(pv->effClip, *clip, pv->effClip, RegionOp::Sect);
  pv->clipValid = true;
  pv->clipVisSrc = vis;
  pv->clipVisGen = vis ? vis->generation : 0;
  pv->clipClipSrc = clip;
  pv->clipClipGen = clip ? clip->generation : 0;
  pv->clipPixels = pm;
  return &pv->effClip;
}

// Gives the rows [yMin, yMax) that drawing can touch, so callers can skip the rest. No pixels or
// an empty clip gives the empty range 0, 0.
void ClipRows(GrafPort* port, SInt32* yMin, SInt32* yMax) {
  const Region* c = EffectiveClip(port);
  SInt32 l, t, r, b;
  if (!c || !RegionBounds(*c, &l, &t, &r, &b)) {
    *yMin = 0;
    *yMax = 0;
    return;
  }
  *yMin = t;
  *yMax = b;
}

void DrawSpans(GrafPort* port, const SpanList& spans, const Ink& ink, const Region* extraClip) {
  const Region* clip = EffectiveClip(port);
  if (!clip || spans.empty()) return;
  if (ink.op1 == PixOp::None && ink.op0 == PixOp::None) return;
  const PixMap& pm = port->portPixMap;
  RegionRowCursor cur(*clip);
  // The cursor needs some region to refer to, so the clip stands in when there is no extra one;
  // ForClipped is then passed null and does not read it.
  RegionRowCursor extra(extraClip ? *extraClip : *clip);
  if (!Watched(pm)) {
    for (const Span& s : spans)
      ForClipped(cur, extraClip ? &extra : nullptr, s.y, s.x0, s.x1,
                 [&](SInt32 y, SInt32 a, SInt32 b) { RunPattern(pm, y, a, b, ink); });
    return;
  }
  // For a watched pixel map, the extent gathers the pieces left after clipping and is reported
  // once, after the last span.
  DrawnExtent drawn;
  for (const Span& s : spans)
    ForClipped(cur, extraClip ? &extra : nullptr, s.y, s.x0, s.x1, [&](SInt32 y, SInt32 a, SInt32 b) {
      RunPattern(pm, y, a, b, ink);
      drawn.Add(y, a, b);
    });
  drawn.Report(pm);
}

// Walks the region's bands directly. A band is y0, y1, a pair count n and then n x pairs, so the
// next one starts 3 + 2n entries on. For example 10, 20, 2, 5, 15, 30, 40 covers rows 10 to 19 at
// x 5 to 14 and 30 to 39.
void DrawRegion(GrafPort* port, const Region& rgn, const Ink& ink) {
  const Region* clip = EffectiveClip(port);
  if (!clip || RegionIsEmpty(rgn)) return;
  if (ink.op1 == PixOp::None && ink.op0 == PixOp::None) return;
  const PixMap& pm = port->portPixMap;
  const std::vector<SInt32>& b = rgn.bands;
  // What the region and the clip share holds every pixel drawn.
  if (Watched(pm)) {
    // Intersecting the two bounding boxes may report more than is painted, but costs nothing per
    // run.
    SInt32 l, t, r, bt, cl, ct, cr, cb;
    if (RegionBounds(rgn, &l, &t, &r, &bt) && RegionBounds(*clip, &cl, &ct, &cr, &cb))
      NoteDrawn(pm, std::max(l, cl), std::max(t, ct), std::min(r, cr), std::min(bt, cb));
  }
  if (RegionIsRect(*clip)) {
    // The common clip, one rectangle: each span is cut to it directly.
    const SInt32 top = clip->bands[0], bottom = clip->bands[1], left = clip->bands[3], right = clip->bands[4];
    for (std::size_t pos = 0; pos < b.size(); pos += 3 + 2 * std::size_t(b[pos + 2])) {
      const SInt32 y0 = std::max(b[pos], top), y1 = std::min(b[pos + 1], bottom);
      const SInt32* xs = b.data() + pos + 3;
      for (SInt32 y = y0; y < y1; ++y)
        for (SInt32 k = 0; k < b[pos + 2]; ++k) {
          const SInt32 x0 = std::max(xs[2 * k], left), x1 = std::min(xs[2 * k + 1], right);
          if (x0 < x1) RunPattern(pm, y, x0, x1, ink);
        }
    }
    return;
  }
  RegionRowCursor cur(*clip);
  for (std::size_t pos = 0; pos < b.size(); pos += 3 + 2 * std::size_t(b[pos + 2])) {
    const SInt32* xs = b.data() + pos + 3;
    for (SInt32 y = b[pos]; y < b[pos + 1]; ++y)
      for (SInt32 k = 0; k < b[pos + 2]; ++k)
        ForClipped(cur, nullptr, y, xs[2 * k], xs[2 * k + 1],
                   [&](SInt32 row, SInt32 x0, SInt32 x1) { RunPattern(pm, row, x0, x1, ink); });
  }
}

// The mask holds one byte per pixel, width bytes per row, with its first byte at (left, top).
// Nonzero bytes take the ink's op1 and zero bytes its op0, so an ink with both set also paints the
// background of the box.
void DrawMask(GrafPort* port, const UInt8* mask, SInt32 width, SInt32 height, SInt32 left, SInt32 top,
              const Ink& ink) {
  const Region* clip = EffectiveClip(port);
  if (!clip || width <= 0 || height <= 0) return;
  const PixMap& pm = port->portPixMap;
  RegionRowCursor cur(*clip);
  const bool watched = Watched(pm);
  DrawnExtent drawn;
  for (SInt32 r = 0; r < height; ++r) {
    // The row pointer is taken from the unclipped box, and RunMask allows for any part cut off at
    // the left.
    const UInt8* m = mask + std::ptrdiff_t(r) * width;
    ForClipped(cur, nullptr, top + r, left, left + width, [&](SInt32 y, SInt32 a, SInt32 b) {
      RunMask(pm, y, a, b, ink, m, left);
      if (watched) drawn.Add(y, a, b);
    });
  }
  drawn.Report(pm);
}

}  // namespace qdimpl
