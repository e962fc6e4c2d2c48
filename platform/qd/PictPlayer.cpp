// Playing pictures (versions 1 and 2, PictFormat.h) back through a port's drawing procedures.
// Every count and length read from picture data is checked against the data; damaged data stops
// playback with kPictureDataErr and the reason noted (vlcore::LastRefusal).
//
// Sections: the data, the player, patterns and skipped opcodes, images, the opcodes (the port's
// state; lines and text; shapes, comments and images), playing a picture.
#include <algorithm>
#include <cstring>
#include <string>

#include "ByteReader.h"
#include "Memory.h"
#include "PString.h"
#include "PictFormat.h"
#include "QDInternal.h"
#include "Refusal.h"

using namespace qdimpl;
using namespace qdimpl::pict;

namespace {

// ---- The data ----

// The data being played; the standard picture-data procedure reads from the innermost one.
struct Source {
  // Moves on as bytes are taken and also carries the first failure noted, so the position and the
  // health of one playback live together here.
  vlcore::ByteReader in;
  Source* outer = nullptr;
};
// Heads a stack linked through outer: PortDrawPicture pushes its own Source and pops it when done,
// so a drawing procedure that plays another picture leaves the outer one where it stood.
Source* gSource = nullptr;

// Asks no caller which picture is meant: the bytes come from the innermost source. With no picture
// playing the destination is zeroed, so the caller never sees uninitialised bytes.
void RawRead(void* dst, std::size_t n) {
  if (gSource)
    gSource->in.Read(dst, n);
  else if (n)
    std::memset(dst, 0, n);
}

// ---- The player ----

class Player {
 public:
  // The reading procedure is chosen once, here. The standard one counts as no replacement, so that
  // Read can go straight to RawRead. The drawing procedures, in contrast, are looked up in the
  // port again as opcodes are played.
  Player(GrafPort* port, Source& src, const Rect& frame, const Rect& dst)
      : port_(port), src_(src), frame_(frame), dst_(dst) {
    const QDProcs* p = port->grafProcs;
    customGet_ = p && p->getPicProc && p->getPicProc != PortStdGetPic ? p->getPicProc : nullptr;
  }

  bool Run();

 private:
  // Reading, through a replacement picture-data procedure when the port has one.
  void Read(void* dst, std::size_t n) {
    if (!customGet_) {
      RawRead(dst, n);
      return;
    }
    UInt8* p = static_cast<UInt8*>(dst);
    // The procedure takes a signed 16-bit count, so longer reads are cut up: 70000 bytes go as
    // 32766, 32766 and 4468.
    while (n > 0) {
      std::size_t k = std::min(n, kMaxDataChunk);
      customGet_(p, SInt16(k));
      p += k;
      n -= k;
    }
  }
  bool Bad() const { return !src_.in.ok(); }
  // Measures the source itself, not what a replacement procedure handed over. Such a procedure has
  // to fetch through PortStdGetPic for the position, and every check built on it, to advance.
  std::size_t Left() const { return src_.in.remaining(); }
  // The next bytes through the procedure, for the shared reader to take values from.
  template <std::size_t N>
  vlcore::ByteReader Next(UInt8 (&bytes)[N]) {
    // The reader returned points into the caller's array, so it is used up within the same
    // expression while that array is alive.
    Read(bytes, N);
    return vlcore::ByteReader(bytes, N);
  }
  UInt8 U8() {
    UInt8 b[1];
    return Next(b).U8();
  }
  UInt16 U16() {
    UInt8 b[2];
    return Next(b).U16();
  }
  UInt32 U32() {
    UInt8 b[4];
    return Next(b).U32();
  }
  SInt16 S16() { return SInt16(U16()); }
  Point Pt() {
    UInt8 b[4];
    return Next(b).ReadPoint();
  }
  Rect R() {
    UInt8 b[8];
    return Next(b).ReadRect();
  }
  // The length is checked as a whole first, so a bad count consumes nothing. The bytes then go
  // through Read rather than being jumped over, because a replacement procedure must be asked for
  // skipped data too.
  void Skip(std::size_t n) {
    if (n > Left()) {
      Fail("an opcode's data runs past the end of the picture");
      return;
    }
    UInt8 buf[256];
    while (n > 0 && !Bad()) {
      std::size_t k = std::min<std::size_t>(n, sizeof buf);
      Read(buf, k);
      n -= k;
    }
  }
  // Stops playback; the first reason is kept.
  bool Fail(const char* reason) { return src_.in.Fail(reason); }

  // Coordinates from the picture's frame onto the destination.
  SInt16 MapH(SInt32 x) const { return Map(x - originH_, frame_.left, frame_.right, dst_.left, dst_.right); }
  // The picture's origin is taken off before mapping. With originV_ 10, a frame of 0 to 100 and a
  // destination of 0 to 200, y 30 becomes 20 and lands on 40.
  SInt16 MapV(SInt32 y) const { return Map(y - originV_, frame_.top, frame_.bottom, dst_.top, dst_.bottom); }
  static SInt16 Map(SInt32 v, SInt32 f0, SInt32 f1, SInt32 t0, SInt32 t1) {
    long long fs = f1 - f0, ts = t1 - t0;
    // An empty frame gives no ratio to scale by, and equal sizes need none: both cases only shift
    // by the difference of the corners.
    if (fs <= 0 || fs == ts) return Clamp16((long long)v - f0 + t0);
    long long num = (long long)(v - f0) * ts, q = num / fs;
    // Division truncates toward zero, so negative quotients with a remainder are lowered by one to
    // round down on both sides of the frame's edge. At half size -3 gives -150 / 100 = -1, then
    // -2, just as 3 gives 1.
    if (num % fs != 0 && num < 0) --q;
    return Clamp16(q + t0);
  }
  Point MapPt(Point p) const { return Point{MapV(p.v), MapH(p.h)}; }
  Rect MapRect(const Rect& r) const { return Rect{MapV(r.top), MapH(r.left), MapV(r.bottom), MapH(r.right)}; }
  SInt16 ScaleH(SInt32 v) const { return ScaleLen(v, frame_.right - frame_.left, dst_.right - dst_.left); }
  SInt16 ScaleV(SInt32 v) const { return ScaleLen(v, frame_.bottom - frame_.top, dst_.bottom - dst_.top); }
  // For lengths such as pen sizes and oval corners, which have no origin. A positive length never
  // shrinks to nothing: a 1-pixel pen at half size computes 0 and is kept at 1.
  static SInt16 ScaleLen(SInt32 v, SInt32 from, SInt32 to) {
    if (from <= 0 || from == to) return SInt16(v);
    long long s = (long long)v * to / from;
    if (v > 0 && s == 0) s = 1;
    return Clamp16(s);
  }
  // Compares sizes only. A picture that is merely moved is not scaled, which is why ReadRegion
  // also compares the corners.
  bool Scaled() const {
    return frame_.right - frame_.left != dst_.right - dst_.left || frame_.bottom - frame_.top != dst_.bottom - dst_.top;
  }

  bool ReadRegion(Region& r) {
    if (Left() < 2) return Fail("a region runs past the end of the picture");
    UInt16 size = U16();
    if (size < kRegionHeaderSize) return Fail("a region is shorter than its header");
    // The size counts its own two bytes, which are already read. A rectangular region of size 10
    // therefore has 8 bytes to come.
    if (size - 2u > Left()) return Fail("a region runs past the end of the picture");
    vlcore::ByteWriter data;
    // RegionFromPictData is given the region with its size word in front, so the word already
    // consumed is written back and the rest is read in behind it.
    data.U16(size);
    data.Zeros(size - 2u);
    Read(data.bytes().data() + 2, size - 2u);
    if (Bad()) return false;
    if (!RegionFromPictData(r, data.bytes().data(), data.size()))
      return Fail("a region's rows are out of order or open");
    // The origin comes off first, while the region is still in picture coordinates, and the frame
    // is mapped after that. This is the order MapH and MapV use; swapped, the origin would escape
    // the scaling.
    if (originH_ || originV_) RegionOffset(r, -originH_, -originV_);
    if (Scaled() || !(frame_.left == dst_.left && frame_.top == dst_.top)) RegionMap(r, frame_, dst_);
    return true;
  }

  bool ReadPoly(PolyHandle* out) {
    if (Left() < kPolyHeaderSize) return Fail("a polygon runs past the end of the picture");
    UInt16 size = U16();
    if (size < kPolyHeaderSize) return Fail("a polygon is shorter than its header");
    if (size - 2u > Left()) return Fail("a polygon runs past the end of the picture");
    // Four bytes a point after the 10-byte header. A size of 28 gives 18 / 4 = 4 points, and the 2
    // bytes left over are skipped after the loop so that the next opcode is found.
    std::size_t n = (size - kPolyHeaderSize) / 4;
    R();  // the box is recomputed from the mapped points
    Handle h = PortAllocHandle(Size(kPolyHeaderSize + 4 * n));
    if (!h) return Fail("no memory for a polygon");
    Rect box{};
    for (std::size_t i = 0; i < n; ++i) {
      Point p = MapPt(Pt());
      // The first point seeds the box. Starting from the zero rectangle would stretch every box to
      // take in the point 0,0.
      if (i == 0) box = Rect{p.v, p.h, p.v, p.h};
      box.top = std::min(box.top, p.v);
      box.left = std::min(box.left, p.h);
      box.bottom = std::max(box.bottom, p.v);
      box.right = std::max(box.right, p.h);
      // The handle is dereferenced anew for each point, after the point was read, since a
      // replacement picture-data procedure may have moved memory in between.
      std::memcpy(*h + kPolyHeaderSize + 4 * i, &p, 4);  // the block holds native values
    }
    Skip(size - kPolyHeaderSize - 4 * n);
    SInt16 s16 = SInt16(kPolyHeaderSize + 4 * n);
    std::memcpy(*h, &s16, 2);
    std::memcpy(*h + 2, &box, 8);
    *out = reinterpret_cast<PolyHandle>(h);
    return !Bad();
  }

  bool ReadPixPat(bool* isColor, RGBColor* rgb, Pattern* pat);
  bool ReadBits(UInt16 op);
  bool SkipByRule(UInt16 op);
  // The opcodes, by kind.
  void StateOpcode(UInt16 op);
  void LineOrTextOpcode(UInt16 op);
  void DrawingOpcode(UInt16 op);

  void CallLine(Point to) {
    const QDProcs* p = port_->grafProcs;
    if (p && p->lineProc)
      p->lineProc(to);
    else
      PortStdLine(to);
    // Set here whichever procedure drew the line, so the next line continues from the right place
    // even if a replacement leaves the pen alone.
    port_->pnLoc = to;
  }
  void CallText(const UInt8* text, SInt16 n) {
    // The destination's scale is folded into the numerator. Multiplying both sides by 64 keeps a
    // fraction in whole numbers: a 1 to 1 ratio drawn at half size becomes 32 over 64.
    Point numer{ScaleV(txNumer_.v * 64), ScaleH(txNumer_.h * 64)};
    Point denom{SInt16(txDenom_.v * 64), SInt16(txDenom_.h * 64)};
    // A ratio with a zero or negative part cannot be applied, so the text is drawn as for 1 to 1,
    // scaled by the destination alone.
    if (txDenom_.v <= 0 || txDenom_.h <= 0 || txNumer_.v <= 0 || txNumer_.h <= 0) {
      numer = Point{ScaleV(64), ScaleH(64)};
      denom = Point{64, 64};
    }
    const QDProcs* p = port_->grafProcs;
    if (p && p->textProc)
      p->textProc(n, text, numer, denom);
    else
      PortStdText(n, text, numer, denom);
  }
  void Shape(int kind, GrafVerb verb);

  GrafPort* port_;
  Source& src_;
  Rect frame_, dst_;
  // Set by Run from the version bytes. It decides the width of an opcode, whether opcodes are
  // aligned, and the width of a repeated version opcode's operand.
  bool v1_ = false;
  void (*customGet_)(void*, SInt16) = nullptr;
  // Kept in picture coordinates and mapped at each use, so a same-shape opcode that follows a
  // change of origin is drawn at its new place.
  Rect lastRect_{};
  SInt16 ovW_ = 0, ovH_ = 0;
  SInt16 lastStart_ = 0, lastArc_ = 0;
  // Owned by the player: freed when another polygon replaces it and in the destructor. Its points
  // are already mapped, unlike lastRect_, so a repeat is drawn exactly where the first was.
  PolyHandle lastPoly_ = nullptr;
  // Already mapped to the destination, and valid only while haveRgn_ is true.
  Region lastRgn_;
  bool haveRgn_ = false;
  Point textLoc_{};
  // The last line's end in picture coordinates. Short lines add their offsets to this rather than
  // to the mapped pen location, so rounding does not build up along a chain of them.
  Point lineEnd_{};
  Point txNumer_{1, 1}, txDenom_{1, 1};
  // Running sums of the 16-bit offsets in the origin opcodes, held in 32 bits so that repeated
  // changes do not wrap.
  SInt32 originH_ = 0, originV_ = 0;
  // Borrowed from SavedState, which frees it in Restore; the player must be gone by then.
  RgnHandle portClip_ = nullptr;  // the port's clip before playback
  // Pairs of the font number used in the picture and the number found here for the font's name.
  std::vector<std::pair<SInt16, SInt16>> fontMap_;

 public:
  void SetPortClip(RgnHandle c) { portClip_ = c; }
  ~Player() {
    if (lastPoly_) PortFreeHandle(reinterpret_cast<Handle>(lastPoly_));
  }
};

// Draws the remembered rectangle, so callers set lastRect_, and the angles for an arc, beforehand.
// Any kind other than the three named is drawn as an arc; DrawingOpcode passes only 3 to 6.
void Player::Shape(int kind, GrafVerb verb) {
  const QDProcs* p = port_->grafProcs;
  Rect r = MapRect(lastRect_);
  switch (kind) {
    case kShapeKindRect:
      if (p && p->rectProc)
        p->rectProc(verb, &r);
      else
        PortStdRect(verb, &r);
      break;
    case kShapeKindRRect: {
      SInt16 w = ScaleH(ovW_), h = ScaleV(ovH_);
      if (p && p->rRectProc)
        p->rRectProc(verb, &r, w, h);
      else
        PortStdRRect(verb, &r, w, h);
      break;
    }
    case kShapeKindOval:
      if (p && p->ovalProc)
        p->ovalProc(verb, &r);
      else
        PortStdOval(verb, &r);
      break;
    default:
      if (p && p->arcProc)
        p->arcProc(verb, &r, lastStart_, lastArc_);
      else
        PortStdArc(verb, &r, lastStart_, lastArc_);
      break;
  }
}

// ---- Patterns and skipped opcodes ----

bool Player::ReadPixPat(bool* isColor, RGBColor* rgb, Pattern* pat) {
  UInt16 type = U16();
  // The 8-byte pattern precedes the details of either type, so it is filled in even when the
  // colour or the pixel map after it is what counts.
  Read(pat->pat, 8);
  *isColor = false;
  if (type == kPatternRGB) {
    rgb->red = U16();
    rgb->green = U16();
    rgb->blue = U16();
    *isColor = true;
    return !Bad();
  }
  if (type != kPatternPixels) return Fail("a pixel pattern has an unknown type");
  // A pixel pattern: skip its pixel map, colour table and pixels; the black-and-white
  // pattern stands in for it.
  UInt16 rowBytes = U16() & kRowBytesMask;
  Rect bounds = R();
  Skip(2 + 2 + 4 + 4 + 4 + 2);
  UInt16 pixelSize = U16();
  Skip(2 + 2 + 4 + 4 + 4);
  U32();
  U16();
  UInt16 ctSize = U16();
  if (ctSize > kMaxColorTableIndex) return Fail("a pixel pattern's colour table has more than 256 entries");
  // The count stored is the last index, not the number of entries: 255 means 256 entries of 8
  // bytes, 2048 in all.
  Skip(8u * (ctSize + 1u));
  long height = long(bounds.bottom) - bounds.top;
  if (height < 0 || height > kMaxImageSide) return Fail("a pixel pattern's height is out of range");
  if (pixelSize > 32) return Fail("a pixel pattern's depth is out of range");
  // Packed rows differ in length, so the end of the pattern can only be found by stepping over
  // each row by its own count.
  for (long y = 0; y < height && !Bad(); ++y) {
    if (rowBytes < kMinPackedRowBytes) {
      Skip(rowBytes);
    } else {
      std::size_t n = rowBytes > kMaxByteCountedRowBytes ? U16() : U8();
      Skip(n);
    }
  }
  return !Bad();
}

bool Player::SkipByRule(UInt16 op) {
  switch (DataOfOpcode(op)) {
    case OpcodeData::kNone:
      break;
    case OpcodeData::kWordCount:
      Skip(U16());
      break;
    case OpcodeData::kLongCount: {
      UInt32 n = U32();
      if (n > Left()) return Fail("an opcode's data runs past the end of the picture");
      Skip(n);
      break;
    }
    case OpcodeData::kSelfSized: {
      UInt16 size = U16();
      // The size includes itself, so 0 or 1 is impossible and would wrap around in the subtraction
      // below.
      if (size < 2) return Fail("an opcode's size is shorter than itself");
      Skip(size - 2u);
      break;
    }
    case OpcodeData::kFixed:
      Skip(FixedOpcodeSize(op));
      break;
    case OpcodeData::kReservedWords:
      // The version 2 header record passes through here as well: opcode 0x0C00 gives 12 x 2 = 24
      // bytes, which is the length of the record after its opcode.
      Skip(std::size_t(op >> 8) * 2);
      break;
    case OpcodeData::kInvalid:
      return Fail("an opcode is unknown");
  }
  return !Bad();
}

// ---- Images ----

// Unpacks PackBits data of exactly n input bytes into out (unit bytes a unit); output beyond
// the row is dropped.
bool UnpackBits(const UInt8* in, std::size_t n, std::size_t unit, UInt8* out, std::size_t outSize) {
  std::size_t i = 0, o = 0;
  while (i < n) {
    SInt8 flag = SInt8(in[i++]);
    if (flag >= 0) {
      // A flag of 0 or more announces flag + 1 units to copy as they are: 2 means three units, or
      // six bytes when the unit is 2.
      std::size_t count = std::size_t(flag + 1) * unit;
      if (count > n - i) return false;
      // The output position goes on counting past the row's end, so the room left is worked out
      // without going below zero. With 10 bytes of room, position 8 and 4 bytes to copy, 2 are
      // written.
      std::size_t k = std::min(count, outSize - std::min(o, outSize));
      std::memcpy(out + o, in + i, k);
      o += count;
      i += count;
    } else if (flag != -128) {
      // A negative flag repeats one unit 1 - flag times: -3 gives four copies. The value -128
      // stands for nothing, and only the flag byte itself is consumed.
      std::size_t count = std::size_t(1 - flag);
      if (unit > n - i) return false;
      for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t b = 0; b < unit; ++b)
          if (o + b < outSize) out[o + b] = in[i + b];
        o += unit;
      }
      i += unit;
    }
  }
  return true;
}

bool Player::ReadBits(UInt16 op) {
  // Three steps follow: the header is read in the order it is stored, its values are checked
  // together, and the rows are decoded into a temporary pixel map that the port's bits procedure
  // draws. Nothing is drawn unless every row decodes.
  const bool direct = op == kOpDirectBitsRect || op == kOpDirectBitsRgn;
  const bool withMask = op & kMaskFlag;
  const bool neverPacked = op == kOpBitsRect || op == kOpBitsRgn;
  if (direct) U32();  // base address
  UInt16 rbField = U16();
  const bool isPixMap = direct || (rbField & kPixMapFlag);
  const long rowBytes = rbField & kRowBytesMask;
  Rect bounds = R();
  SInt16 packType = 0, pixelSize = 1, cmpCount = 1;
  std::vector<RGBColor> ctab;
  if (isPixMap) {
    U16();
    packType = S16();
    U32();
    U32();
    U32();
    U16();
    pixelSize = S16();
    cmpCount = S16();
    U16();
    U32();
    U32();
    U32();
    if (!direct) {
      U32();
      U16();
      UInt16 ctSize = U16();
      if (ctSize > kMaxColorTableIndex) return Fail("a colour table has more than 256 entries");
      // All 256 entries exist whatever the table's length, so a pixel of up to 8 bits that names
      // an entry the picture did not give finds black instead of reading past the end.
      ctab.assign(256, RGBColor{0, 0, 0});
      for (UInt32 k = 0; k <= ctSize && !Bad(); ++k) {
        UInt16 value = U16();
        RGBColor c;
        c.red = U16();
        c.green = U16();
        c.blue = U16();
        // Device tables number their entries in order; others give each entry's index.
        ctab[(value <= 255 ? value : k) & 0xFF] = c;
      }
    }
  }
  Rect srcRect = R(), dstRect = R();
  SInt16 mode = S16();
  Region mask;
  bool haveMask = false;
  if (withMask) {
    // ReadRegion has already mapped the mask to the destination, so it goes with the mapped
    // rectangle below and not with the source one.
    if (!ReadRegion(mask)) return false;
    haveMask = true;
  }
  if (Bad()) return false;
  const long width = long(bounds.right) - bounds.left, height = long(bounds.bottom) - bounds.top;
  const bool okDepth =
      pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8 || pixelSize == 16 || pixelSize == 32;
  // Direct opcodes hold 16 or 32 bits a pixel, the others 1 to 8 through a table or as plain bits.
  // The decoding below relies on this to choose a row layout.
  if (!okDepth || (direct && pixelSize < 16) || (!direct && pixelSize > 8))
    return Fail("an image's pixel depth is not one its opcode allows");
  if (cmpCount < 1 || cmpCount > 4) return Fail("an image's component count is out of range");
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
      (long long)width * height > kMaxImagePixels)
    return Fail("an image's size is out of range");
  // Rounded up to whole bytes: 13 pixels of 1 bit need (13 + 7) / 8 = 2. Rows at least this long
  // keep the pixel lookups below inside the row.
  const long needBytes = (width * pixelSize + 7) / 8;
  if (rowBytes < needBytes) return Fail("an image's rows are narrower than its pixels");

  // Every row comes from data of its own, and packed data can fill at most 128 units from a count
  // byte and one unit: a height the data cannot fill is refused before room is made for the pixels.
  const std::size_t rowLen =
      pixelSize == 32 && packType == kPackDropAlpha ? std::size_t(width * 3) : std::size_t(rowBytes);
  const bool unpacked =
      rowBytes < kMinPackedRowBytes || neverPacked || packType == kPackNone || packType == kPackDropAlpha;
  // 16-bit pixels are packed by whole words, so a run repeats two bytes at a time; the other
  // depths are packed by bytes.
  const std::size_t unit = (pixelSize == 16 && (packType == kPackDefault || packType == kPackWords)) ? 2 : 1;
  const std::size_t countBytes = rowBytes > kMaxByteCountedRowBytes ? 2 : 1;
  const std::size_t leastRowData =
      unpacked ? rowLen : countBytes + (rowLen + 128 * unit - 1) / (128 * unit) * (1 + unit);
  // For a packed 300-byte row of 8-bit pixels the least is a 2-byte count and three runs of 2
  // bytes, 8 in all, so 100 rows need at least 800 bytes left. Dividing avoids a product that
  // could overflow.
  if (leastRowData > 0 && std::size_t(height) > Left() / leastRowData)
    return Fail("an image has more rows than its data can fill");

  // Decode into a pixel map of depth 1 (plain bit maps), 16 or 32.
  const int outDepth = (!isPixMap && pixelSize == 1) ? 1 : (pixelSize == 16 ? 16 : 32);
  PixMap pm;
  pm.bounds = bounds;
  pm.pixelSize = SInt16(outDepth);
  // Rows are padded to a multiple of 4 bytes: 33 pixels of 1 bit take 8.
  pm.rowBytes = SInt32(((width * outDepth + 31) / 32) * 4);
  // The pixel map only points at this storage, which lasts until the method returns, so the bits
  // procedure must not keep the map.
  std::vector<UInt8> pixels(std::size_t(pm.rowBytes) * std::size_t(height), 0);
  pm.baseAddr = reinterpret_cast<Ptr>(pixels.data());
  std::vector<UInt8> row, packed;
  for (long y = 0; y < height; ++y) {
    // Cleared for each row, so packed data that unpacks short leaves zeros and not the pixels of
    // the row above.
    row.assign(std::max<std::size_t>(rowLen, std::size_t(cmpCount) * std::size_t(width)), 0);
    if (unpacked) {
      if (rowLen > Left()) return Fail("an image's rows run past the end of the picture");
      Read(row.data(), rowLen);
    } else {
      std::size_t n = rowBytes > kMaxByteCountedRowBytes ? U16() : U8();
      if (n > Left()) return Fail("an image's packed row runs past the end of the picture");
      packed.resize(n);
      Read(packed.data(), n);
      if (Bad()) return false;
      if (!UnpackBits(packed.data(), n, unit, row.data(), row.size()))
        return Fail("an image's packed row ends in the middle of a run");
    }
    if (Bad()) return false;
    // Pixels are written in the map's own coordinates, which start at the top left of its bounds
    // and not at zero.
    SInt32 py = SInt32(bounds.top + y);
    for (long x = 0; x < width; ++x) {
      SInt32 px = SInt32(bounds.left + x);
      UInt32 v;
      if (pixelSize == 32) {
        UInt8 r, g, b;
        if (packType == kPackDropAlpha) {
          r = row[std::size_t(3 * x)];
          g = row[std::size_t(3 * x + 1)];
          b = row[std::size_t(3 * x + 2)];
        } else if (rowBytes < kMinPackedRowBytes || neverPacked || packType == kPackNone) {
          // Whole 32-bit pixels: the first of the four bytes is skipped, and red, green and blue
          // follow.
          r = row[std::size_t(4 * x + 1)];
          g = row[std::size_t(4 * x + 2)];
          b = row[std::size_t(4 * x + 3)];
        } else {
          // Packed 32-bit rows hold all of one component, then all of the next. For 100 pixels and
          // four components red starts at byte 100, green at 200 and blue at 300; with three
          // components they start at 0, 100 and 200.
          std::size_t plane = cmpCount == 4 ? std::size_t(width) : 0;  // skip the alpha plane
          r = row[plane + std::size_t(x)];
          g = row[plane + std::size_t(width + x)];
          b = row[plane + std::size_t(2 * width + x)];
        }
        v = (UInt32(r) << 16) | (UInt32(g) << 8) | b;
      } else if (pixelSize == 16) {
        // Stored high byte first whatever the machine's order; the top bit is not part of the
        // colour and is cleared.
        v = vlcore::ByteReader(&row[std::size_t(2 * x)], 2).U16() & 0x7FFF;
      } else {
        long bit = x * pixelSize;
        // The leftmost pixel sits in the high bits. At 2 bits a pixel, x 5 starts at bit 10: byte
        // 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
        UInt32 idx = (row[std::size_t(bit >> 3)] >> (8 - pixelSize - (bit & 7))) & ((1u << pixelSize) - 1);
        if (outDepth == 1)
          v = idx;
        else
          v = ColorToPixel(ctab.empty() ? (idx ? RGBColor{0, 0, 0} : RGBColor{65535, 65535, 65535}) : ctab[idx], 32);
      }
      WritePixel(pm, px, py, v);
    }
  }
  Rect to = MapRect(dstRect);
  RgnHandle maskHandle = nullptr;
  Region* maskBody = nullptr;
  if (haveMask) {
    maskBody = &mask;
    // A region handle is a pointer to a pointer, so two locals serve as one without an allocation.
    // It is good only for the duration of the call.
    maskHandle = &maskBody;
  }
  const QDProcs* p = port_->grafProcs;
  if (p && p->bitsProc)
    p->bitsProc(&pm, &srcRect, &to, mode, maskHandle);
  else
    PortStdBits(&pm, &srcRect, &to, mode, maskHandle);
  return !Bad();
}

// ---- The opcodes ----

bool Player::Run() {
  // Header: size, frame, then the version.
  Skip(kPictHeaderSize);
  if (Left() < 2) return Fail("the picture ends before its version");
  // Version 1 shows as the bytes 0x11 0x01 and version 2 as 0x00 0x11 followed by the word 0x02FF,
  // so two bytes are enough to tell them apart.
  UInt8 b0 = U8(), b1 = U8();
  if (b0 == kOpVersion && b1 == kVersion1) {
    v1_ = true;
  } else if (b0 == (kOpVersion >> 8) && b1 == (kOpVersion & 0xFF)) {
    if (U16() != kVersion2) return Fail("the picture's version is neither 1 nor 2");
  } else {
    return Fail("the picture has no version opcode");
  }
  while (!Bad()) {
    // Version 2 opcodes start at even offsets, so data of odd length is followed by a filler byte.
    // The single style byte of kOpTxFace is one such case.
    if (!v1_ && (src_.in.pos() & 1)) U8();
    if (Left() == 0) return Fail("the picture ends without its end opcode");
    UInt16 op = v1_ ? U8() : U16();
    if (Bad()) break;
    if (op == kOpEndPic) return true;
    // The three handlers split the opcodes at 0x20 and 0x30. They return nothing: a failure is
    // noted in the source and ends the loop at its next test.
    if (op < kOpLine)
      StateOpcode(op);
    else if (op < kOpRect)
      LineOrTextOpcode(op);
    else
      DrawingOpcode(op);
  }
  return false;
}

// The port's state: clip, patterns, pen, text, colours, origin.
void Player::StateOpcode(UInt16 op) {
  switch (op) {
    case kOpNop:
      break;
    case kOpClip: {
      Region clip;
      if (!ReadRegion(clip)) break;
      // Cut with the clip saved before playback, not with the port's present one. The picture
      // cannot draw outside the caller's clip, yet a later clip opcode may be wider than an
      // earlier one.
      if (portClip_ && *portClip_) RegionCombine(clip, **portClip_, clip, RegionOp::Sect);
      if (port_->clipRgn) RegionCopy(clip, **port_->clipRgn);
      break;
    }
    case kOpBkPat: {
      Pattern pat;
      Read(pat.pat, 8);
      PortBackPattern(&pat);
      break;
    }
    case kOpTxFont: {
      SInt16 id = S16(), num = id;
      for (auto& m : fontMap_)
        if (m.first == id) num = m.second;
      port_->txFont = num;
      break;
    }
    case kOpTxFace:
      port_->txFace = U8();
      break;
    case kOpTxMode:
      port_->txMode = S16();
      break;
    case kOpSpExtra:
      U32();
      break;
    case kOpPnSize: {
      Point p = Pt();
      port_->pnSize = Point{ScaleV(p.v), ScaleH(p.h)};
      break;
    }
    case kOpPnMode:
      port_->pnMode = S16();
      break;
    case kOpPnPat: {
      Pattern pat;
      Read(pat.pat, 8);
      PortPenPattern(&pat);
      break;
    }
    case kOpFillPat: {
      Read(port_->fillPat.pat, 8);
      // A fill pattern takes over from a fill colour set by an earlier pixel pattern, which would
      // otherwise stay in force.
      Priv(port_)->fillColorActive = false;
      break;
    }
    case kOpOvSize: {
      Point p = Pt();
      // Left unscaled, like lastRect_; Shape scales both when it draws.
      ovH_ = p.v;
      ovW_ = p.h;
      break;
    }
    case kOpOrigin:
      // The offsets add to those before them. They affect later coordinates only, since regions
      // and polygons already read have been mapped.
      originH_ += S16();
      originV_ += S16();
      break;
    case kOpTxSize:
      // Not scaled here: CallText gives the scale to the text procedure as a ratio, and doing both
      // would apply it twice.
      port_->txSize = S16();
      break;
    case kOpFgColor:
      PortForeColor(SInt32(U32()));
      break;
    case kOpBkColor:
      PortBackColor(SInt32(U32()));
      break;
    case kOpTxRatio:
      txNumer_ = Pt();
      txDenom_ = Pt();
      break;
    case kOpVersion:
      if (v1_)
        U8();
      else
        U16();
      break;
    case kOpBkPixPat:
    case kOpPnPixPat:
    case kOpFillPixPat: {
      bool isColor;
      RGBColor rgb;
      Pattern pat;
      // Leaves before the port is touched, so a damaged pattern does not replace the one in use.
      if (!ReadPixPat(&isColor, &rgb, &pat)) break;
      if (op == kOpBkPixPat) {
        port_->bkColorPat = isColor;
        port_->bkColor = rgb;
        if (!isColor) port_->bkPat = pat;
      } else if (op == kOpPnPixPat) {
        port_->pnColorPat = isColor;
        port_->pnColor = rgb;
        if (!isColor) port_->pnPat = pat;
      } else {
        Priv(port_)->fillColorActive = isColor;
        Priv(port_)->fillColor = rgb;
        if (!isColor) port_->fillPat = pat;
      }
      break;
    }
    case kOpPnLocHFrac:
    case kOpChExtra:
      U16();
      break;
    case kOpRGBFgCol: {
      RGBColor c;
      c.red = U16();
      c.green = U16();
      c.blue = U16();
      port_->rgbFgColor = c;
      break;
    }
    case kOpRGBBkCol: {
      RGBColor c;
      c.red = U16();
      c.green = U16();
      c.blue = U16();
      port_->rgbBkColor = c;
      break;
    }
    case kOpHiliteMode:
    case kOpDefHilite:
      break;
    case kOpHiliteColor:
    case kOpOpColor:
      Skip(6);
      break;
    default:
      SkipByRule(op);
      break;
  }
}

// ---- Lines and text ----

void Player::LineOrTextOpcode(UInt16 op) {
  switch (op) {
    case kOpLine: {
      Point a = Pt(), b = Pt();
      // Reads after a failure give no meaningful values, so each drawing opcode checks before it
      // draws.
      if (Bad()) break;
      port_->pnLoc = MapPt(a);
      lineEnd_ = b;
      CallLine(MapPt(b));
      break;
    }
    case kOpLineFrom: {
      Point b = Pt();
      if (Bad()) break;
      lineEnd_ = b;
      CallLine(MapPt(b));
      break;
    }
    case kOpShortLine: {
      Point a = Pt();
      SInt8 dh = SInt8(U8()), dv = SInt8(U8());
      if (Bad()) break;
      port_->pnLoc = MapPt(a);
      // The offsets are signed bytes, so a short line reaches from 128 back to 127 forward in each
      // direction.
      lineEnd_ = Point{Clamp16(a.v + dv), Clamp16(a.h + dh)};
      CallLine(MapPt(lineEnd_));
      break;
    }
    case kOpShortLineFrom: {
      SInt8 dh = SInt8(U8()), dv = SInt8(U8());
      if (Bad()) break;
      lineEnd_ = Point{Clamp16(lineEnd_.v + dv), Clamp16(lineEnd_.h + dh)};
      CallLine(MapPt(lineEnd_));
      break;
    }
    case kOpLongText:
    case kOpDHText:
    case kOpDVText:
    case kOpDHDVText: {
      if (op == kOpLongText) {
        textLoc_ = Pt();
      } else if (op == kOpDHText) {
        // Text offsets are unsigned, 0 to 255, unlike those of short lines. They are added to the
        // start of the previous text, not to where it ended.
        textLoc_.h = Clamp16(textLoc_.h + U8());
      } else if (op == kOpDVText) {
        textLoc_.v = Clamp16(textLoc_.v + U8());
      } else {
        textLoc_.h = Clamp16(textLoc_.h + U8());
        textLoc_.v = Clamp16(textLoc_.v + U8());
      }
      UInt8 n = U8();
      // The count is one byte, so at most 255 characters are read and the buffer cannot overflow.
      UInt8 text[256];
      Read(text, n);
      if (Bad()) break;
      port_->pnLoc = MapPt(textLoc_);
      CallText(text, n);
      break;
    }
    case kOpFontName: {
      UInt16 len = U16();
      // The smallest record is a 2-byte font number and a 1-byte name length. A six-letter name
      // makes it 9, and any bytes beyond the name are skipped below.
      if (len < 3 || len > Left()) {
        Fail("a font name's record runs past the end of the picture");
        break;
      }
      SInt16 id = S16();
      UInt8 nameLen = U8();
      if (nameLen > len - 3) {
        Fail("a font name is longer than its record");
        break;
      }
      Str255 name;
      name.s[0] = nameLen;
      Read(name.s + 1, nameLen);
      Skip(len - 3u - nameLen);
      SInt16 num = 0;
      PortFontNumber(name, &num);
      if (num != 0 || PortEqualString(name, Str255("Chicago")) == 0) fontMap_.emplace_back(id, num);
      break;
    }
    default:
      SkipByRule(op);
      break;
  }
}

// ---- Shapes, comments and images ----

void Player::DrawingOpcode(UInt16 op) {
  const QDProcs* procs = port_->grafProcs;
  switch (op) {
    case kOpShortComment: {
      SInt16 kind = S16();
      if (Bad()) break;
      if (procs && procs->commentProc)
        procs->commentProc(kind, 0, nullptr);
      else
        PortStdComment(kind, 0, nullptr);
      break;
    }
    case kOpLongComment: {
      SInt16 kind = S16();
      UInt16 size = U16();
      if (size > Left()) {
        Fail("a comment runs past the end of the picture");
        break;
      }
      // The block belongs to the player and is freed right after the call, so a comment procedure
      // that wants the data must copy it.
      Handle h = PortAllocHandle(size);
      if (!h) {
        Fail("no memory for a comment");
        break;
      }
      Read(*h, size);
      if (!Bad()) {
        if (procs && procs->commentProc)
          procs->commentProc(kind, SInt16(size), h);
        else
          PortStdComment(kind, SInt16(size), h);
      }
      PortFreeHandle(h);
      break;
    }
    case kOpBitsRect:
    case kOpBitsRgn:
    case kOpPackBitsRect:
    case kOpPackBitsRgn:
    case kOpDirectBitsRect:
    case kOpDirectBitsRgn:
      ReadBits(op);
      break;
    default:
      // The high digit is the shape and the low one the verb: 0x54 is kind 5, an oval, with verb
      // 4, fill. Low digits 5 to 7 fall through to SkipByRule.
      if (op >= kOpRect && op <= kOpArc + 4 && (op & 0x0F) <= 4 && (op & kSameShape) == 0) {
        // rect, round rect, oval and arc with their rectangle
        lastRect_ = R();
        int kind = op >> 4;
        if (kind == kShapeKindArc) {
          lastStart_ = S16();
          lastArc_ = S16();
        }
        if (!Bad()) Shape(kind, GrafVerb(op & 0x07));
      } else if (op >= kOpSameRect && op <= kOpArc + kSameShape + 4 && (op & 0x0F) >= 8 && (op & 0x0F) <= 0x0C) {
        // the same rectangle again
        int kind = op >> 4;
        // A repeated arc reuses only the rectangle; its two angles are stored again and must be
        // read even if nothing is drawn.
        if (kind == kShapeKindArc) {
          lastStart_ = S16();
          lastArc_ = S16();
        }
        if (!Bad()) Shape(kind, GrafVerb(op & 0x07));
      } else if (op >= kOpPoly && op <= kOpPoly + 4) {
        PolyHandle poly = nullptr;
        if (!ReadPoly(&poly)) break;
        // The old polygon goes only after the new one has been read in full.
        if (lastPoly_) PortFreeHandle(reinterpret_cast<Handle>(lastPoly_));
        lastPoly_ = poly;
        if (procs && procs->polyProc)
          procs->polyProc(GrafVerb(op & 7), poly);
        else
          PortStdPoly(GrafVerb(op & 7), poly);
      } else if (op >= kOpSamePoly && op <= kOpSamePoly + 4) {
        // A repeat with no polygon before it draws nothing. The opcode has no data, so playback
        // simply goes on.
        if (!lastPoly_) break;
        if (procs && procs->polyProc)
          procs->polyProc(GrafVerb(op & 7), lastPoly_);
        else
          PortStdPoly(GrafVerb(op & 7), lastPoly_);
      } else if (op >= kOpRgn && op <= kOpRgn + 4) {
        if (!ReadRegion(lastRgn_)) break;
        haveRgn_ = true;
        Region* body = &lastRgn_;
        if (procs && procs->rgnProc)
          procs->rgnProc(GrafVerb(op & 7), &body);
        else
          PortStdRgn(GrafVerb(op & 7), &body);
      } else if (op >= kOpSameRgn && op <= kOpSameRgn + 4) {
        if (!haveRgn_) break;
        Region* body = &lastRgn_;
        if (procs && procs->rgnProc)
          procs->rgnProc(GrafVerb(op & 7), &body);
        else
          PortStdRgn(GrafVerb(op & 7), &body);
      } else {
        SkipByRule(op);
      }
      break;
  }
}

// ---- Playing a picture ----

// The port's state that playback changes, put back afterwards.
struct SavedState {
  PenState pen;
  bool pnColorPat, bkColorPat;
  RGBColor pnColor, bkColor, fg, bg;
  Pattern bkPat, fillPat;
  SInt16 txFont, txMode, txSize;
  Style txFace;
  RgnHandle clip;

  // The pen state and the clip come from the current port, the rest from p, so p has to be the
  // current port both here and in Restore.
  explicit SavedState(GrafPort* p) {
    PortGetPenState(&pen);
    pnColorPat = p->pnColorPat;
    bkColorPat = p->bkColorPat;
    pnColor = p->pnColor;
    bkColor = p->bkColor;
    fg = p->rgbFgColor;
    bg = p->rgbBkColor;
    bkPat = p->bkPat;
    fillPat = p->fillPat;
    txFont = p->txFont;
    txMode = p->txMode;
    txSize = p->txSize;
    txFace = p->txFace;
    // Held by an owner until the clip has been fetched, so a failure in between frees it; after
    // that the plain handle is freed by Restore or by Unwinding.
    OwnedRegion made(PortNewRegion());
    PortGetClip(made.get());
    clip = made.release();
  }
  // To be called once, since it frees the saved clip. The fill colour is switched off rather than
  // put back.
  void Restore(GrafPort* p) {
    PortSetPenState(&pen);
    p->pnColorPat = pnColorPat;
    p->bkColorPat = bkColorPat;
    p->pnColor = pnColor;
    p->bkColor = bkColor;
    p->rgbFgColor = fg;
    p->rgbBkColor = bg;
    p->bkPat = bkPat;
    p->fillPat = fillPat;
    p->txFont = txFont;
    p->txMode = txMode;
    p->txSize = txSize;
    p->txFace = txFace;
    Priv(p)->fillColorActive = false;
    PortSetClip(clip);
    PortFreeRegion(clip);
  }
};

}  // namespace

void PortStdGetPic(void* dataPtr, SInt16 byteCount) {
  // Replacement picture-data procedures may call this to get the real bytes; a null destination or
  // a count of zero or less consumes nothing.
  if (!dataPtr || byteCount <= 0) return;
  RawRead(dataPtr, std::size_t(byteCount));
}

void PortDrawPicture(PicHandle pic, const Rect* dst) {
  Handle h = reinterpret_cast<Handle>(pic);
  if (!pic || !*pic || !dst) {
    SetError(paramErr);
    return;
  }
  Size size = PortHandleSize(h);
  if (size < Size(kMinPictSize)) {
    vlcore::NoteRefusal("the picture is shorter than its header");
    SetError(kPictureDataErr);
    return;
  }
  GrafPort* port = Current();
  // Play from a copy: a procedure may move or free the picture's block meanwhile.
  std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + size);
  Source src;
  src.in = vlcore::ByteReader(bytes.data(), bytes.size());
  // The enclosing playback is remembered before this one takes its place; both the normal end and
  // Unwinding put it back.
  src.outer = gSource;
  gSource = &src;
  // A failure raised while the picture plays (memory that ran out) leaves no source behind on
  // storage that is gone, and frees the saved clip.
  struct Unwinding {
    Source* src;
    RgnHandle* clip = nullptr;
    bool done = false;
    // Set up before SavedState is built, so a failure while saving already restores gSource; the
    // clip is still null then and is left alone.
    ~Unwinding() {
      if (done) return;
      gSource = src->outer;
      if (clip) PortFreeRegion(*clip);
    }
  } unwinding{&src};
  SavedState saved(port);
  unwinding.clip = &saved.clip;
  // A picture starts from fixed defaults, so what it draws does not depend on the pen, colours,
  // patterns or font the caller had set.
  PortPenNormal();
  port->rgbFgColor = RGBColor{0, 0, 0};
  port->rgbBkColor = RGBColor{65535, 65535, 65535};
  port->bkPat = qd.white;
  port->bkColorPat = false;
  port->fillPat = qd.black;
  port->txFont = 0;
  port->txFace = 0;
  port->txSize = 0;
  port->txMode = srcOr;
  bool ok;
  {
    // The inner block ends the player's life before Restore frees the clip it borrows.
    Player player(port, src, PortPictureFrame(pic), *dst);
    player.SetPortClip(saved.clip);
    ok = player.Run();
  }
  // Set before Restore, which frees the clip itself; otherwise the destructor would free it a
  // second time.
  unwinding.done = true;
  saved.Restore(port);
  gSource = src.outer;
  if (!ok) vlcore::NoteRefusal(src.in.failure() ? src.in.failure() : "the picture data is damaged");
  // Reported after everything is put back, so the result of the playback is the last error this
  // function sets.
  SetError(ok ? OSErr(noErr) : OSErr(kPictureDataErr));
}

// Checks by really playing the picture, through a temporary port and onto its own frame so that
// nothing is scaled or moved. It costs as much as drawing, and the answer is the error
// PortDrawPicture left.
OSErr PortCheckPicture(PicHandle pic) {
  GrafPort probe;
  OpenPortScope open(&probe);
  Rect frame = PortPictureFrame(pic);
  PortDrawPicture(pic, &frame);
  return PortQDError();
}
