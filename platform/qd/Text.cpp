// Text: fonts by number and name, sizes and styles, measuring and drawing. Glyphs are rendered
// by FreeType from the DejaVu fonts as one-bit images (hinted, never smoothed), so the same text
// always gives the same pixels; without the font files a built-in bitmap font stands in.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "FileOps.h"
#include "PString.h"
#include "QDInternal.h"

using namespace qdimpl;

namespace {

// Measures and draws text for the current port, one byte a character. StyleOf turns the port's
// font, face and size into a TextStyle, FaceFor loads the matching font file, and GetGlyph renders
// a character on first use and keeps it in FontState, the one shared store. Measuring and drawing
// both step by Advance over the same glyphs, so a measured width agrees with where DrawTextScaled
// leaves the pen. Drawing gathers the glyphs of a run in one mask, adds underline, outline and
// shadow there, and paints it in one go. PortSetFontFolders drops faces, glyphs and metrics
// together.
enum class Family { Sans = 0, Mono = 1, Serif = 2 };

struct FontEntry {
  SInt16 number;
  const char* name;
  Family family;
};

// Name lookups take the first entry with the name; number 1 (the application font) shares
// Geneva's face.
const FontEntry kFonts[] = {
    {0, "Chicago", Family::Sans},         {2, "New York", Family::Serif},  {3, "Geneva", Family::Sans},
    {4, "Monaco", Family::Mono},          {20, "Times", Family::Serif},    {21, "Helvetica", Family::Sans},
    {22, "Courier", Family::Mono},        {23, "Symbol", Family::Sans},    {1024, "DejaVu Sans", Family::Sans},
    {1025, "DejaVu Sans Mono", Family::Mono}, {1026, "DejaVu Serif", Family::Serif},
};

Family FamilyOf(SInt16 number) {
  if (number == 1) return Family::Sans;
  for (const FontEntry& f : kFonts)
    if (f.number == number) return f.family;
  return Family::Sans;
}

// A font file far larger than any face the program draws with is not read.
constexpr std::size_t kLargestFontFile = std::size_t(64) << 20;
const char* kFiles[3][2] = {
    {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
    {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"},
};

struct Glyph {
  SInt32 advance = 0;
  SInt32 left = 0;  // from the pen to the image's left edge
  SInt32 top = 0;   // from the baseline up to the image's top row
  SInt32 width = 0;
  SInt32 height = 0;
  std::vector<UInt8> bits;  // one byte a pixel
};

struct FontState {
  FT_Library lib = nullptr;
  bool libTried = false;
  std::vector<std::string> folders;
  bool foldersSet = false;
  // Faces by family and weight; tried once each.
  FT_Face faces[3][2] = {};
  // The bytes of each face's font file, which the face reads from as long as it lives.
  std::vector<unsigned char> faceBytes[3][2];
  bool tried[3][2] = {};
  // Each style's glyphs by character, made when first asked for: text is measured and drawn a
  // character at a time, mostly in the style of the character before.
  std::unordered_map<unsigned long long, std::array<std::unique_ptr<Glyph>, 256>> glyphs;
  unsigned long long lastStyle = 0;
  std::array<std::unique_ptr<Glyph>, 256>* lastTable = nullptr;
  // A face's metrics at a size: setting a face's size runs its hinting program again.
  std::unordered_map<unsigned long long, FontInfo> metrics;
  UInt32 unicode[256] = {};
  bool unicodeReady = false;
};

FontState& State() {
  static FontState s;
  return s;
}

void DefaultFolders(FontState& s) {
  if (s.foldersSet) return;
  s.foldersSet = true;
  if (const char* env = std::getenv("VELMORA_FONT_DIR"); env && *env) s.folders.push_back(env);
  s.folders.push_back("/usr/share/fonts/truetype/dejavu");
}

FT_Face FaceFor(Family fam, bool bold) {
  FontState& s = State();
  DefaultFolders(s);
  int f = int(fam), b = bold ? 1 : 0;
  // The tried flag is set before the load, so a missing file costs one search and not one for each
  // character. PortSetFontFolders clears the flags to allow a new search.
  if (s.tried[f][b]) return s.faces[f][b];
  s.tried[f][b] = true;
  if (!s.libTried) {
    s.libTried = true;
    if (FT_Init_FreeType(&s.lib) != 0) s.lib = nullptr;
  }
  if (!s.lib) return nullptr;
  for (const std::string& folder : s.folders) {
    std::string path = folder + "/" + kFiles[f][b];
    // Read here from a regular file only (a named pipe in a font folder would hold the program),
    // and handed to the library as bytes.
    std::vector<unsigned char>& bytes = s.faceBytes[f][b];
    if (vlfiles::ReadRegularFile(path, kLargestFontFile, &bytes) != noErr || bytes.empty()) continue;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s.lib, bytes.data(), FT_Long(bytes.size()), 0, &face) == 0) {
      s.faces[f][b] = face;
      break;
    }
    bytes.clear();
  }
  return s.faces[f][b];
}

UInt32 Unicode(UInt8 c) {
  FontState& s = State();
  if (!s.unicodeReady) {
    for (int i = 0; i < 256; ++i) {
      std::string u = MacRomanToUtf8(std::string(1, char(i)));
      const UInt8* p = reinterpret_cast<const UInt8*>(u.data());
      UInt32 cp = p[0];
      // Decodes the UTF-8 form by its length. Byte 0x8E becomes C3 A9, and (0x03 << 6) | 0x29 is
      // 0xE9; byte 0xA5 becomes E2 80 A2, which gives 0x2022. Mac Roman has no character that
      // needs four bytes.
      if (u.size() == 2) cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
      else if (u.size() == 3) cp = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      s.unicode[i] = cp;
    }
    s.unicodeReady = true;
  }
  return s.unicode[c];
}

// How the port's text settings come out.
struct TextStyle {
  FT_Face face = nullptr;    // null: the built-in font
  Family family = Family::Sans;
  bool bold = false, italic = false, fakeBold = false;
  SInt32 size = 12;          // pixels
  Style face_bits = 0;
};

TextStyle StyleOf(GrafPort* port, Point numer, Point denom) {
  TextStyle t;
  t.face_bits = port->txFace;
  t.family = FamilyOf(port->txFont);
  t.bold = port->txFace & kStyleBold;
  t.italic = port->txFace & kStyleItalic;
  long size = port->txSize > 0 ? port->txSize : 12;
  // The ratio scales the size: 12 with numer.v 3 and denom.v 2 becomes 18. A ratio with a zero or
  // negative part is ignored.
  if (denom.v > 0 && numer.v > 0) size = size * numer.v / denom.v;
  t.size = SInt32(std::clamp(size, 1L, 512L));
  t.face = FaceFor(t.family, t.bold);
  // Without a bold file the regular face is used and boldness is made by thickening; without any
  // face the built-in font is used and thickened too.
  if (t.bold && !t.face) {
    t.face = FaceFor(t.family, false);
    t.fakeBold = t.face != nullptr;
  }
  if (!t.face) t.fakeBold = t.bold;
  return t;
}

// Rounds the size to a whole multiple of 12 pixels: 12 and 17 give 1, 18 gives 2, 30 gives 3.
// Sizes below 6 would give 0 and are raised to 1.
SInt32 FallbackScale(const TextStyle& t) { return std::max<SInt32>(1, (t.size + 6) / 12); }

// What tells a style's glyphs apart (face, size, slant, emboldening).
unsigned long long StyleKey(const TextStyle& t) {
  // Faces take 0 to 5 (Mono with a real bold file is 3) and the built-in font 7. Fake bold uses
  // the regular face's number plus its own bit. Size is at most 512, so shifted by 16 it stays far
  // below bit 40. Outline, shadow, underline and spacing are left out, because they are added
  // after the glyph is made.
  unsigned long long faceId = t.face ? (unsigned long long)(int(t.family) * 2 + (t.bold && !t.fakeBold ? 1 : 0)) : 7;
  return (faceId << 40) | ((unsigned long long)t.size << 16) | ((t.italic ? 1ULL : 0ULL) << 12) |
         ((t.fakeBold ? 1ULL : 0ULL) << 11);
}

void Metrics(const TextStyle& t, FontInfo* info) {
  if (!t.face) {
    SInt32 s = FallbackScale(t);
    info->ascent = SInt16(8 * s);
    info->descent = SInt16(2 * s);
    info->leading = SInt16(s);
    info->widMax = SInt16(6 * s + (t.bold ? 1 : 0));
    return;
  }
  FontState& s = State();
  const unsigned long long key = StyleKey(t);
  if (auto it = s.metrics.find(key); it != s.metrics.end()) {
    *info = it->second;
    return;
  }
  FT_Set_Pixel_Sizes(t.face, 0, FT_UInt(t.size));
  const FT_Size_Metrics& m = t.face->size->metrics;
  // FreeType gives these in 26.6 fixed point, 64 units a pixel. Adding 63 rounds up, so that no
  // part of a pixel is lost: 717 units, about 11.2 pixels, become 12. The descender is negative
  // below the baseline, so its sign is changed first.
  SInt32 asc = SInt32((m.ascender + 63) >> 6), desc = SInt32((-m.descender + 63) >> 6);
  SInt32 height = SInt32((m.height + 32) >> 6);
  info->ascent = SInt16(asc);
  info->descent = SInt16(desc);
  info->leading = SInt16(std::max<SInt32>(0, height - asc - desc));
  info->widMax = SInt16(((m.max_advance + 63) >> 6) + (t.fakeBold ? 1 : 0));
  s.metrics.emplace(key, *info);
}

Glyph MakeGlyph(const TextStyle& t, UInt8 c);

const Glyph& GetGlyph(const TextStyle& t, UInt8 c) {
  FontState& s = State();
  const unsigned long long style = StyleKey(t);
  // The table of the last style is kept to save a map lookup for each character. Pointers to an
  // unordered_map's values survive later insertions, so lastTable stays good until
  // PortSetFontFolders clears the map and resets it.
  if (!s.lastTable || s.lastStyle != style) {
    s.lastTable = &s.glyphs[style];
    s.lastStyle = style;
  }
  std::unique_ptr<Glyph>& known = (*s.lastTable)[c];
  if (!known) known = std::make_unique<Glyph>(MakeGlyph(t, c));
  return *known;
}

Glyph MakeGlyph(const TextStyle& t, UInt8 c) {
  Glyph g;
  if (!t.face) {
    SInt32 sc = FallbackScale(t);
    const UInt8* rows = FallbackGlyph(c);
    g.advance = 6 * sc;
    g.left = 0;
    // The built-in glyph has 5 columns and 9 rows, each dot drawn as sc by sc pixels. Seven rows
    // stand above the baseline and two below; the sixth column of the advance is the gap.
    g.top = 7 * sc;
    // The two extra columns hold the slant: rows 0 and 1 shift by two dots, rows 2 to 4 by one,
    // and the rest by none.
    g.width = 5 * sc + (t.italic ? 2 * sc : 0);
    g.height = 9 * sc;
    g.bits.assign(std::size_t(g.width * g.height), 0);
    for (SInt32 r = 0; r < 9; ++r) {
      // Italic leans the rows above the baseline to the right.
      SInt32 shift = t.italic ? std::max<SInt32>(0, (7 - r) / 3) * sc : 0;
      for (SInt32 col = 0; col < 5; ++col) {
        if (!((rows[r] >> (4 - col)) & 1)) continue;
        for (SInt32 dy = 0; dy < sc; ++dy)
          for (SInt32 dx = 0; dx < sc; ++dx) g.bits[std::size_t((r * sc + dy) * g.width + col * sc + dx + shift)] = 1;
      }
    }
  } else {
    FT_Set_Pixel_Sizes(t.face, 0, FT_UInt(t.size));
    // 0x3333 in 16.16 fixed point is about 0.2, so a point 10 pixels above the baseline moves 2 to
    // the right.
    FT_Matrix shear{0x10000, t.italic ? 0x3333 : 0, 0, 0x10000};
    FT_Set_Transform(t.face, &shear, nullptr);
    FT_UInt index = FT_Get_Char_Index(t.face, Unicode(c));
    // Embedded bitmaps are refused because slanting and thickening work on outlines. If loading
    // fails the glyph stays empty with advance 0; if only rendering fails, it keeps its advance
    // without an image.
    if (FT_Load_Glyph(t.face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0) {
      FT_GlyphSlot slot = t.face->glyph;
      if (t.fakeBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, 64);
      g.advance = SInt32((slot->advance.x + 32) >> 6);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = SInt32(bm.width);
        g.height = SInt32(bm.rows);
        g.bits.assign(std::size_t(g.width * g.height), 0);
        for (SInt32 r = 0; r < g.height; ++r) {
          const UInt8* row = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
          // Unpacks bits with the highest first: column 10 is byte 1, bit 5.
          for (SInt32 col = 0; col < g.width; ++col)
            g.bits[std::size_t(r * g.width + col)] = (row[col >> 3] >> (7 - (col & 7))) & 1;
        }
      }
    }
    FT_Set_Transform(t.face, nullptr, nullptr);
  }
  return g;
}

// The pen's advance for one character with the style's extra pixels.
SInt32 Advance(const TextStyle& t, const Glyph& g) {
  // These pixels are not part of the cached glyph. Measuring and drawing both come here, so adding
  // a style's spacing in one of them alone would make widths and pen positions differ.
  SInt32 a = g.advance;
  if (t.fakeBold) a += 1;
  if (t.face_bits & kStyleOutline) a += 1;
  if (t.face_bits & kStyleShadow) a += 2;
  if (t.face_bits & kStyleCondense) a -= 1;
  if (t.face_bits & kStyleExtend) a += 1;
  return a;
}

std::vector<UInt8>& MaskScratch(int k) {
  static std::vector<UInt8> m[2];
  return m[k];
}

SInt16 CallTxMeas(GrafPort* port, SInt16 count, const void* text, Point* numer, Point* denom, FontInfo* info) {
  if (port->grafProcs && port->grafProcs->txMeasProc)
    return port->grafProcs->txMeasProc(count, text, numer, denom, info);
  return PortStdTxMeas(count, text, numer, denom, info);
}

void CallText(GrafPort* port, SInt16 count, const void* text) {
  Point one{1, 1};
  if (port->grafProcs && port->grafProcs->textProc) port->grafProcs->textProc(count, text, one, one);
  else PortStdText(count, text, one, one);
}

}  // namespace

namespace qdimpl {

// locs needs count + 1 entries: locs[i] is the offset before character i, and the last is the
// whole width. A count of 0 just fills in info, and text may then be null, as PortGetFontInfo
// passes it.
SInt32 MeasureTextScaled(GrafPort* port, const UInt8* text, SInt32 count, Point numer, Point denom, FontInfo* info,
                         SInt16* locs) {
  TextStyle t = StyleOf(port, numer, denom);
  if (info) Metrics(t, info);
  SInt32 w = 0;
  if (locs) locs[0] = 0;
  for (SInt32 i = 0; i < count; ++i) {
    w += Advance(t, GetGlyph(t, text[i]));
    if (locs) locs[i + 1] = Clamp16(w);
  }
  return w;
}

void DrawTextScaled(GrafPort* port, const UInt8* text, SInt32 count, Point numer, Point denom) {
  if (count <= 0) return;
  TextStyle t = StyleOf(port, numer, denom);
  FontInfo fi;
  Metrics(t, &fi);
  const SInt32 x0 = port->pnLoc.h, base = port->pnLoc.v;
  // The box: the line's height across its advance, grown to every glyph's image.
  SInt32 width = 0;
  SInt32 left = x0, right = x0, top = base - fi.ascent, bottom = base + fi.descent;
  for (SInt32 i = 0, pen = x0; i < count; ++i) {
    const Glyph& g = GetGlyph(t, text[i]);
    if (g.width > 0) {
      left = std::min(left, pen + g.left);
      right = std::max(right, pen + g.left + g.width + (t.fakeBold ? 1 : 0));
      top = std::min(top, base - g.top);
      bottom = std::max(bottom, base - g.top + g.height);
    }
    pen += Advance(t, g);
    width = pen - x0;
  }
  right = std::max(right, x0 + width);
  const bool outline = t.face_bits & (kStyleOutline | kStyleShadow);
  // Outline grows the strokes by one pixel, and shadow by one more to the lower right. The wider
  // margin keeps those writes inside the mask and the strokes clear of its outer edge, which the
  // loops below skip.
  const SInt32 margin = outline ? 3 : 1;
  left -= margin;
  top -= margin;
  right += margin;
  bottom += margin;
  SInt32 w = right - left, h = bottom - top;
  // A hidden pen or missing pixels skip the drawing, but pnLoc still moves at the end, so
  // following text lands in the right place.
  if (w > 0 && h > 0 && port->portPixMap.baseAddr && port->pnVis >= 0) {
    std::vector<UInt8>& mask = MaskScratch(0);
    mask.assign(std::size_t(w) * std::size_t(h), 0);
    for (SInt32 i = 0, pen = x0; i < count; ++i) {
      const Glyph& g = GetGlyph(t, text[i]);
      for (SInt32 r = 0; r < g.height; ++r) {
        SInt32 y = base - g.top + r - top;
        for (SInt32 c = 0; c < g.width; ++c) {
          if (!g.bits[std::size_t(r * g.width + c)]) continue;
          SInt32 x = pen + g.left + c - left;
          mask[std::size_t(y * w + x)] = 1;
          if (t.fakeBold) mask[std::size_t(y * w + x + 1)] = 1;
        }
      }
      pen += Advance(t, g);
    }
    if (t.face_bits & kStyleUnderline) {
      SInt32 y = base + 1 - top;
      if (y >= 0 && y < h)
        for (SInt32 x = x0 - left; x < x0 + width - left; ++x) mask[std::size_t(y * w + x)] = 1;
    }
    if (outline) {
      // Hollow letters: the ring around each stroke; shadow adds the ring moved down and right.
      std::vector<UInt8>& grown = MaskScratch(1);
      grown.assign(mask.size(), 0);
      // Strokes are copied to grown together with their eight neighbours, and the strokes
      // themselves are taken out at the end, which leaves the ring.
      for (SInt32 y = 1; y < h - 1; ++y)
        for (SInt32 x = 1; x < w - 1; ++x) {
          if (!mask[std::size_t(y * w + x)]) continue;
          for (SInt32 dy = -1; dy <= 1; ++dy)
            for (SInt32 dx = -1; dx <= 1; ++dx) grown[std::size_t((y + dy) * w + x + dx)] = 1;
        }
      if (t.face_bits & kStyleShadow) {
        // Going from the bottom right to the top left reads each source pixel before it is
        // changed. In the other direction a pixel just set would be copied on and on across the
        // mask.
        for (SInt32 y = h - 1; y >= 1; --y)
          for (SInt32 x = w - 1; x >= 1; --x)
            if (grown[std::size_t((y - 1) * w + x - 1)]) grown[std::size_t(y * w + x)] = 2 | grown[std::size_t(y * w + x)];
      }
      for (std::size_t k = 0; k < mask.size(); ++k) mask[k] = (grown[k] && !mask[k]) ? 1 : 0;
    }
    Ink ink = MakeInk(qd.black, port->txMode, port->rgbFgColor, port->rgbBkColor, port->portPixMap.pixelSize);
    DrawMask(port, mask.data(), w, h, left, top, ink);
  }
  port->pnLoc.h = Clamp16(x0 + width);
}

}  // namespace qdimpl

// ---------------------------------------------------------------------------------------------

void PortFontNumber(ConstStringPtr name, SInt16* fontNum) {
  if (!fontNum) return;
  *fontNum = 0;
  if (!name) return;
  for (const FontEntry& f : kFonts) {
    // A result of 0 from PortEqualString counts as a match here. A name not in the table leaves
    // fontNum at 0, which is also Chicago's number.
    if (PortEqualString(name, Str255(f.name)) == 0) {
      *fontNum = f.number;
      return;
    }
  }
}

void PortGetFontName(SInt16 fontNum, StringPtr name) {
  if (!name) return;
  const char* found = "";
  if (fontNum == 1) found = "Geneva";
  for (const FontEntry& f : kFonts)
    if (f.number == fontNum) found = f.name;
  PStrFromStd(found, name);
}

void PortTextFont(SInt16 font) { Current()->txFont = font; }
void PortTextFace(Style face) { Current()->txFace = face; }
void PortTextMode(SInt16 mode) { Current()->txMode = mode; }
void PortTextSize(SInt16 size) { Current()->txSize = size; }

void PortGetFontInfo(FontInfo* info) {
  if (!info) return;
  Point one{1, 1};
  MeasureTextScaled(Current(), nullptr, 0, one, one, info, nullptr);
}

void PortStdText(SInt16 byteCount, const void* text, Point numer, Point denom) {
  if (byteCount <= 0 || !text) return;
  GrafPort* port = Current();
  // Recorded first, while pnLoc is still the start of the text; drawing moves it.
  PicRecordText(port, text, byteCount, numer, denom);
  DrawTextScaled(port, static_cast<const UInt8*>(text), byteCount, numer, denom);
}

SInt16 PortStdTxMeas(SInt16 byteCount, const void* text, Point* numer, Point* denom, FontInfo* info) {
  Point one{1, 1};
  FontInfo fi;
  // Missing text or a negative count measures nothing but still gives the metrics; a missing ratio
  // counts as one to one.
  SInt32 w = MeasureTextScaled(Current(), static_cast<const UInt8*>(text), text ? std::max<SInt16>(byteCount, 0) : 0,
                               numer ? *numer : one, denom ? *denom : one, &fi, nullptr);
  if (info) *info = fi;
  return Clamp16(w);
}

void PortDrawString(ConstStringPtr s) {
  if (s && s[0]) CallText(Current(), s[0], s + 1);
}

void PortDrawText(const void* text, SInt16 firstByte, SInt16 byteCount) {
  if (!text || firstByte < 0 || byteCount <= 0) return;
  CallText(Current(), byteCount, static_cast<const char*>(text) + firstByte);
}

void PortDrawChar(char c) { CallText(Current(), 1, &c); }

SInt16 PortStringWidth(ConstStringPtr s) {
  if (!s) return 0;
  Point one{1, 1};
  return CallTxMeas(Current(), s[0], s + 1, &one, &one, nullptr);
}

SInt16 PortTextWidth(const void* text, SInt16 firstByte, SInt16 byteCount) {
  if (!text || firstByte < 0 || byteCount <= 0) return 0;
  Point one{1, 1};
  return CallTxMeas(Current(), byteCount, static_cast<const char*>(text) + firstByte, &one, &one, nullptr);
}

SInt16 PortCharWidth(char c) { return PortTextWidth(&c, 0, 1); }

void PortMeasureText(SInt16 byteCount, const void* text, SInt16* locs) {
  if (!locs) return;
  locs[0] = 0;
  if (!text || byteCount <= 0) return;
  Point one{1, 1};
  MeasureTextScaled(Current(), static_cast<const UInt8*>(text), byteCount, one, one, nullptr, locs);
}

void PortSetFontFolders(const std::vector<std::string>& folders) {
  FontState& s = State();
  // The faces go first, because they read from the bytes freed next. Swapping with an empty vector
  // gives the memory back, which clear alone would not.
  for (auto& fam : s.faces)
    for (FT_Face& f : fam)
      if (f) {
        FT_Done_Face(f);
        f = nullptr;
      }
  for (auto& fam : s.faceBytes)
    for (std::vector<unsigned char>& bytes : fam) std::vector<unsigned char>().swap(bytes);
  for (auto& fam : s.tried)
    for (bool& t : fam) t = false;
  // lastTable points into glyphs and must be dropped with it. Glyphs and metrics are keyed by
  // family, not by file, so old ones would otherwise be used with the new fonts.
  s.lastTable = nullptr;
  s.glyphs.clear();
  s.metrics.clear();
  s.folders = folders;
  // An empty list is kept as it is: the defaults are not added, and text uses the built-in font.
  s.foldersSet = true;
}

bool PortUsingBuiltInFont() {
  Point one{1, 1};
  // StyleOf loads the face if that has not been tried yet. The answer is for the port's current
  // font and weight, not for the program as a whole.
  return StyleOf(Current(), one, one).face == nullptr;
}
