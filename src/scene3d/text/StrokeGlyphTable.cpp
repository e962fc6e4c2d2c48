#include "text/StrokeGlyphTable.h"

#include <cstddef>

namespace {

// One glyph's points as (x, z) pairs, drawn in order. Letters are about 1.2 wide, digits 0.924,
// so that the fixed advance of 2.0 leaves a gap after each.
struct GlyphPoints {
  char character = ' ';
  std::uint32_t count = 0;
  float xz[2 * kStrokeGlyphMaxPoints] = {};
};

template <std::size_t N>
constexpr GlyphPoints Glyph(char character, const float (&xz)[N]) {
  static_assert(N % 2 == 0 && N / 2 <= kStrokeGlyphMaxPoints, "(x, z) pairs, at most the most points a glyph holds");
  GlyphPoints glyph{character, std::uint32_t(N / 2), {}};
  for (std::size_t i = 0; i < N; ++i) glyph.xz[i] = xz[i];
  return glyph;
}

// Index order. Constant-initialised, so that the global table below is filled from it during
// static start-up whatever the order of the other start-up code.
constexpr GlyphPoints kGlyphData[kStrokeGlyphCount] = {
    // Up the left leg, down the right one, back up it to the bar and across.
    Glyph('A', {0, 0, 0.853f, 2.0f, 1.557f, 0, 1.344f, 0.607f, 0.262f, 0.607f}),
    Glyph('B', {0, 0, 0, 2, 0.9f, 2, 1.1f, 1.8f, 1.1f, 1.2f, 0.9f, 1, 0, 1, 1, 1, 1.2f, 0.8f, 1.2f, 0.2f, 1, 0, 0, 0}),
    Glyph('C', {1.2f, 1.6f, 0.9f, 2, 0.4f, 2, 0.1f, 1.7f, 0, 1.2f, 0, 0.8f, 0.1f, 0.3f, 0.4f, 0, 0.9f, 0, 1.2f, 0.4f}),
    Glyph('D', {0, 0, 0, 2, 0.7f, 2, 1.2f, 1.5f, 1.2f, 0.5f, 0.7f, 0, 0, 0}),
    Glyph('E', {1.2f, 2, 0, 2, 0, 1, 0.9f, 1, 0, 1, 0, 0, 1.2f, 0}),
    Glyph('F', {1.2f, 2, 0, 2, 0, 1, 0.9f, 1, 0, 1, 0, 0}),
    Glyph('G', {1.2f, 1.6f, 0.9f, 2, 0.4f, 2, 0.1f, 1.7f, 0, 1.2f, 0, 0.8f, 0.1f, 0.3f, 0.4f, 0, 0.9f, 0, 1.2f, 0.4f,
           1.2f, 0.9f, 0.7f, 0.9f}),
    Glyph('H', {0, 2, 0, 0, 0, 1, 1.2f, 1, 1.2f, 2, 1.2f, 0}),
    Glyph('I', {0.3f, 0, 0.3f, 2}),
    Glyph('J', {1, 2, 1, 0.4f, 0.7f, 0, 0.3f, 0, 0, 0.3f, 0, 0.6f}),
    Glyph('K', {0, 2, 0, 0, 0, 0.7f, 1.2f, 2, 0.4f, 1.133f, 1.2f, 0}),
    Glyph('L', {0, 2, 0, 0, 1.2f, 0}),
    Glyph('M', {0, 0, 0, 2, 0.7f, 0.8f, 1.4f, 2, 1.4f, 0}),
    Glyph('N', {0, 0, 0, 2, 1.2f, 0, 1.2f, 2}),
    Glyph('O', {0, 1.5f, 0.5f, 2, 0.9f, 2, 1.4f, 1.5f, 1.4f, 0.5f, 0.9f, 0, 0.5f, 0, 0, 0.5f, 0, 1.5f}),
    Glyph('P', {0, 0, 0, 2, 0.9f, 2, 1.2f, 1.7f, 1.2f, 1.3f, 0.9f, 1, 0, 1}),
    // The O from the middle of its lower right side, then the tail through that point.
    Glyph('Q', {1.15f, 0.25f, 0.9f, 0, 0.5f, 0, 0, 0.5f, 0, 1.5f, 0.5f, 2, 0.9f, 2, 1.4f, 1.5f, 1.4f, 0.5f, 1.15f, 0.25f,
           0.85f, 0.55f, 1.15f, 0.25f, 1.4f, 0}),
    Glyph('R', {0, 0, 0, 2, 0.9f, 2, 1.2f, 1.7f, 1.2f, 1.3f, 0.9f, 1, 0, 1, 0.6f, 1, 1.2f, 0.2f, 1.2f, 0}),
    Glyph('S', {1.2f, 1.7f, 1, 1.95f, 0.75f, 2, 0.35f, 2, 0.1f, 1.85f, 0, 1.55f, 0.15f, 1.2f, 0.5f, 1.05f, 1.05f, 0.9f,
           1.2f, 0.55f, 1.1f, 0.2f, 0.85f, 0, 0.35f, 0, 0, 0.3f}),
    Glyph('T', {0, 2, 1.2f, 2, 0.6f, 2, 0.6f, 0}),
    Glyph('U', {0, 2, 0, 0.4f, 0.4f, 0, 0.8f, 0, 1.2f, 0.4f, 1.2f, 2}),
    Glyph('V', {0, 2, 0.7f, 0, 1.4f, 2}),
    Glyph('W', {0, 2, 0.4f, 0, 0.8f, 1.4f, 1.2f, 0, 1.6f, 2}),
    // Each arm out from the crossing and back.
    Glyph('X', {0, 0, 0.65f, 1, 0, 2, 0.65f, 1, 1.3f, 2, 0.65f, 1, 1.3f, 0}),
    Glyph('Y', {0, 2, 0.65f, 1, 1.3f, 2, 0.65f, 1, 0.65f, 0}),
    Glyph('Z', {0, 2, 1.2f, 2, 0, 0, 1.2f, 0}),
    // The closed octagon.
    Glyph('0', {0, 1.758f, 0.242f, 2.0f, 0.682f, 2.0f, 0.924f, 1.758f, 0.924f, 0.242f, 0.682f, 0, 0.242f, 0, 0, 0.242f, 0,
           1.758f}),
    Glyph('1', {0.2f, 1.6f, 0.6f, 2, 0.6f, 0}),
    Glyph('2', {0, 1.758f, 0.242f, 2, 0.682f, 2, 0.924f, 1.758f, 0.924f, 1.35f, 0.682f, 1, 0, 0.35f, 0, 0, 0.924f, 0}),
    // Both bowls from the top, the middle bar drawn out and back.
    Glyph('3', {0, 1.758f, 0.242f, 2, 0.682f, 2, 0.924f, 1.758f, 0.924f, 1.242f, 0.8f, 1.1f, 0.682f, 1, 0.3f, 1, 0.682f, 1,
           0.8f, 0.9f, 0.924f, 0.758f, 0.924f, 0.242f, 0.682f, 0, 0.242f, 0, 0, 0.242f}),
    Glyph('4', {0.7f, 0, 0.7f, 2, 0, 0.6f, 0.924f, 0.6f}),
    Glyph('5', {0.924f, 2, 0.1f, 2, 0.05f, 1.55f, 0, 1.1f, 0.242f, 1.25f, 0.682f, 1.25f, 0.924f, 1.008f, 0.924f, 0.242f,
           0.682f, 0, 0.242f, 0, 0, 0.242f}),
    Glyph('6', {0.924f, 1.6f, 0.924f, 1.758f, 0.682f, 2, 0.242f, 2, 0, 1.758f, 0, 0.242f, 0.242f, 0, 0.682f, 0, 0.924f,
           0.242f, 0.924f, 0.958f, 0.682f, 1.2f, 0.242f, 1.2f, 0, 0.958f}),
    Glyph('7', {0, 2, 0.924f, 2, 0.3f, 0}),
    // The upper loop from the waist round to it, then the lower one, ending on the waist.
    Glyph('8', {0.242f, 1, 0.06f, 1.2f, 0.06f, 1.78f, 0.28f, 2, 0.644f, 2, 0.864f, 1.78f, 0.864f, 1.2f, 0.682f, 1, 0.242f, 1,
           0, 0.8f, 0, 0.242f, 0.242f, 0, 0.682f, 0, 0.924f, 0.242f, 0.924f, 0.8f, 0.682f, 1, 0.242f, 1}),
    // The 6 turned half round.
    Glyph('9', {0, 0.4f, 0, 0.242f, 0.242f, 0, 0.682f, 0, 0.924f, 0.242f, 0.924f, 1.758f, 0.682f, 2, 0.242f, 2, 0, 1.758f,
           0, 1.042f, 0.242f, 0.8f, 0.682f, 0.8f, 0.924f, 1.042f}),
    Glyph('(', {0.5f, 2, 0.15f, 1.5f, 0.15f, 0.5f, 0.5f, 0}),
    Glyph(')', {0.15f, 2, 0.5f, 1.5f, 0.5f, 0.5f, 0.15f, 0}),
    Glyph('.', {0, 0, 0.131f, 0}),
    // Each arm out from the centre and back.
    Glyph('+', {0, 1, 0.462f, 1, 0.462f, 1.462f, 0.462f, 1, 0.924f, 1, 0.462f, 1, 0.462f, 0.538f}),
    Glyph('-', {0, 1.0f, 0.918f, 1.0f}),
    Glyph('*', {0.062f, 1.6f, 0.462f, 1.2f, 0.862f, 1.6f, 0.462f, 1.2f, 0.862f, 0.8f, 0.462f, 1.2f, 0.062f, 0.8f}),
    Glyph('/', {0, 0, 0.924f, 2}),
    GlyphPoints{},
};

constexpr bool InIndexOrder() {
  for (std::uint32_t g = 0; g < kStrokeGlyphEmpty; ++g)
    if (StrokeGlyphTable::IndexOf(kGlyphData[g].character) != g) return false;
  return StrokeGlyphTable::IndexOf(kGlyphData[kStrokeGlyphEmpty].character) == kStrokeGlyphEmpty;
}
static_assert(InIndexOrder(), "each glyph at the index of its character");

}  // namespace

StrokeGlyphTable::StrokeGlyphTable() {
  for (std::uint32_t g = 0; g < kStrokeGlyphCount; ++g) {
    const GlyphPoints& data = kGlyphData[g];
    StrokeGlyph& glyph = glyphs_[g];
    glyph.pointCount = data.count;
    for (std::uint32_t i = 0; i < data.count; ++i) glyph.points[i].point = {data.xz[2 * i], 0, data.xz[2 * i + 1]};
  }
}

const StrokeGlyphTable gStrokeGlyphTable;
