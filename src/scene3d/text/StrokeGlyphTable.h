// The built-in stroke font of 3D labels: 44 glyphs, each one polyline in the x-z plane of its
// cell (x from 0 to at most kStrokeGlyphMaxWidth, z from the base line 0 to the cap height 2.0,
// y = 0), retracing strokes where one line cannot draw the shape otherwise.
//
// Characters map to glyphs: 'A'..'Z' 0..25, '0'..'9' 26..35, '(' 36, ')' 37, '.' 38, '+' 39,
// '-' 40, '*' 41, '/' 42; every other character (lower case and the space included) the empty
// glyph 43, which draws nothing but still takes its place in a text.
#pragma once

#include <cstdint>

#include "Q3.h"

constexpr std::uint32_t kStrokeGlyphMaxPoints = 18;
constexpr std::uint32_t kStrokeGlyphCount = 44;
constexpr std::uint32_t kStrokeGlyphEmpty = 43;
constexpr float kStrokeGlyphHeight = 2.0f;
constexpr float kStrokeGlyphMaxWidth = 2.128f;

struct StrokeGlyph {
  std::uint32_t pointCount = 0;                    // 0 to kStrokeGlyphMaxPoints
  TQ3Vertex3D points[kStrokeGlyphMaxPoints] = {};  // the used ones have no attribute set
};

class StrokeGlyphTable {
 public:
  // The table of the built-in glyph data.
  StrokeGlyphTable();

  // The index of a character's glyph (the rule above).
  static constexpr std::uint32_t IndexOf(char c) {
    if (c >= 'A' && c <= 'Z') return std::uint32_t(c - 'A');
    if (c >= '0' && c <= '9') return 26 + std::uint32_t(c - '0');
    constexpr char kSigns[] = "().+-*/";  // 36 to 42
    for (std::uint32_t i = 0; kSigns[i] != '\0'; ++i)
      if (c == kSigns[i]) return 36 + i;
    return kStrokeGlyphEmpty;
  }

  // The cap height of every glyph (2.0).
  float GetGlyphHeight() const { return glyphHeight_; }
  // The most points a glyph holds (18).
  static std::uint32_t GetMaxPointCount() { return kStrokeGlyphMaxPoints; }
  // A copy of the glyph of a character.
  StrokeGlyph GetGlyph(char c) const { return glyphs_[IndexOf(c)]; }

 private:
  float glyphHeight_ = kStrokeGlyphHeight;
  StrokeGlyph glyphs_[kStrokeGlyphCount];
};

// The program's one glyph table, filled from the built-in data at static start-up.
extern const StrokeGlyphTable gStrokeGlyphTable;
