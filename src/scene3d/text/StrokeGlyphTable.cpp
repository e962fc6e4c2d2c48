#include "text/StrokeGlyphTable.h"

#include <cstddef>

namespace {

// One glyph's points as (x, z) pairs, drawn in order. Letters are about 1.2 wide, digits 0.924,
// so that the fixed advance of 2.0 leaves a gap after each.
struct StrokeGlyphPoints {
  char character = ' ';
  std::uint32_t count = 0;
  float xz[2 * kStrokeGlyphMaxPoints] = {};
};

template <std::size_t N>
constexpr StrokeGlyphPoints StrokeGlyphOf(char character, const float (&xz)[N]) {
  static_assert(N % 2 == 0 && N / 2 <= kStrokeGlyphMaxPoints, "(x, z) pairs, at most the most points a glyph holds");
  StrokeGlyphPoints glyph{character, std::uint32_t(N / 2), {}};
  for (std::size_t i = 0; i < N; ++i) glyph.xz[i] = xz[i];
  return glyph;
}

// Index order. Constant-initialised, so that the global table below is filled from it during
// static start-up whatever the order of the other start-up code.
constexpr StrokeGlyphPoints kStrokeGlyphData[kStrokeGlyphCount] = {
    // Up the left leg, down the right one, back up it to the bar and across.
    StrokeGlyphOf('A', {0, 0, 0.853f, 2.0f, 1.557f, 0, 1.344f, 0.607f, 0.262f, 0.607f}),
    StrokeGlyphOf(
        'B', {0, 0, 0, 2, 0.9f, 2, 1.1f, 1.8f, 1.1f, 1.2f, 0.9f, 1, 0, 1, 1, 1, 1.2f, 0.8f, 1.2f, 0.2f, 1, 0, 0, 0}),
    StrokeGlyphOf(
        'C', {1.2f, 1.6f, 0.9f, 2, 0.4f, 2, 0.1f, 1.7f, 0, 1.2f, 0, 0.8f, 0.1f, 0.3f, 0.4f, 0, 0.9f, 0, 1.2f, 0.4f}),
    StrokeGlyphOf('D', {0, 0, 0, 2, 0.7f, 2, 1.2f, 1.5f, 1.2f, 0.5f, 0.7f, 0, 0, 0}),
    StrokeGlyphOf('E', {1.2f, 2, 0, 2, 0, 1, 0.9f, 1, 0, 1, 0, 0, 1.2f, 0}),
    StrokeGlyphOf('F', {1.2f, 2, 0, 2, 0, 1, 0.9f, 1, 0, 1, 0, 0}),
    StrokeGlyphOf('G', {1.2f, 1.6f, 0.9f, 2, 0.4f, 2, 0.1f, 1.7f, 0,    1.2f, 0,    0.8f,
                        0.1f, 0.3f, 0.4f, 0, 0.9f, 0, 1.2f, 0.4f, 1.2f, 0.9f, 0.7f, 0.9f}),
    StrokeGlyphOf('H', {0, 2, 0, 0, 0, 1, 1.2f, 1, 1.2f, 2, 1.2f, 0}),
    StrokeGlyphOf('I', {0.3f, 0, 0.3f, 2}),
    StrokeGlyphOf('J', {1, 2, 1, 0.4f, 0.7f, 0, 0.3f, 0, 0, 0.3f, 0, 0.6f}),
    StrokeGlyphOf('K', {0, 2, 0, 0, 0, 0.7f, 1.2f, 2, 0.4f, 1.133f, 1.2f, 0}),
    StrokeGlyphOf('L', {0, 2, 0, 0, 1.2f, 0}),
    StrokeGlyphOf('M', {0, 0, 0, 2, 0.7f, 0.8f, 1.4f, 2, 1.4f, 0}),
    StrokeGlyphOf('N', {0, 0, 0, 2, 1.2f, 0, 1.2f, 2}),
    StrokeGlyphOf('O', {0, 1.5f, 0.5f, 2, 0.9f, 2, 1.4f, 1.5f, 1.4f, 0.5f, 0.9f, 0, 0.5f, 0, 0, 0.5f, 0, 1.5f}),
    StrokeGlyphOf('P', {0, 0, 0, 2, 0.9f, 2, 1.2f, 1.7f, 1.2f, 1.3f, 0.9f, 1, 0, 1}),
    // The O from the middle of its lower right side, then the tail through that point.
    StrokeGlyphOf('Q', {1.15f, 0.25f, 0.9f, 0,    0.5f, 0,     0,     0.5f,  0,     1.5f,  0.5f,  2,    0.9f,
                        2,     1.4f,  1.5f, 1.4f, 0.5f, 1.15f, 0.25f, 0.85f, 0.55f, 1.15f, 0.25f, 1.4f, 0}),
    StrokeGlyphOf('R', {0, 0, 0, 2, 0.9f, 2, 1.2f, 1.7f, 1.2f, 1.3f, 0.9f, 1, 0, 1, 0.6f, 1, 1.2f, 0.2f, 1.2f, 0}),
    StrokeGlyphOf('S', {1.2f, 1.7f,  1,     1.95f, 0.75f, 2,     0.35f, 2,    0.1f,  1.85f, 0,     1.55f, 0.15f, 1.2f,
                        0.5f, 1.05f, 1.05f, 0.9f,  1.2f,  0.55f, 1.1f,  0.2f, 0.85f, 0,     0.35f, 0,     0,     0.3f}),
    StrokeGlyphOf('T', {0, 2, 1.2f, 2, 0.6f, 2, 0.6f, 0}),
    StrokeGlyphOf('U', {0, 2, 0, 0.4f, 0.4f, 0, 0.8f, 0, 1.2f, 0.4f, 1.2f, 2}),
    StrokeGlyphOf('V', {0, 2, 0.7f, 0, 1.4f, 2}),
    StrokeGlyphOf('W', {0, 2, 0.4f, 0, 0.8f, 1.4f, 1.2f, 0, 1.6f, 2}),
    // Each arm out from the crossing and back.
    StrokeGlyphOf('X', {0, 0, 0.65f, 1, 0, 2, 0.65f, 1, 1.3f, 2, 0.65f, 1, 1.3f, 0}),
    StrokeGlyphOf('Y', {0, 2, 0.65f, 1, 1.3f, 2, 0.65f, 1, 0.65f, 0}),
    StrokeGlyphOf('Z', {0, 2, 1.2f, 2, 0, 0, 1.2f, 0}),
    // The closed octagon.
    StrokeGlyphOf('0', {0, 1.758f, 0.242f, 2.0f, 0.682f, 2.0f, 0.924f, 1.758f, 0.924f, 0.242f, 0.682f, 0, 0.242f, 0, 0,
                        0.242f, 0, 1.758f}),
    StrokeGlyphOf('1', {0.2f, 1.6f, 0.6f, 2, 0.6f, 0}),
    StrokeGlyphOf(
        '2', {0, 1.758f, 0.242f, 2, 0.682f, 2, 0.924f, 1.758f, 0.924f, 1.35f, 0.682f, 1, 0, 0.35f, 0, 0, 0.924f, 0}),
    // Both bowls from the top, the middle bar drawn out and back.
    StrokeGlyphOf('3', {0,      1.758f, 0.242f, 2,      0.682f, 2, 0.924f, 1.758f, 0.924f, 1.242f,
                        0.8f,   1.1f,   0.682f, 1,      0.3f,   1, 0.682f, 1,      0.8f,   0.9f,
                        0.924f, 0.758f, 0.924f, 0.242f, 0.682f, 0, 0.242f, 0,      0,      0.242f}),
    StrokeGlyphOf('4', {0.7f, 0, 0.7f, 2, 0, 0.6f, 0.924f, 0.6f}),
    StrokeGlyphOf('5', {0.924f, 2,      0.1f,   2,      0.05f,  1.55f,  0, 1.1f,   0.242f, 1.25f, 0.682f,
                        1.25f,  0.924f, 1.008f, 0.924f, 0.242f, 0.682f, 0, 0.242f, 0,      0,     0.242f}),
    StrokeGlyphOf('6',
                  {0.924f, 1.6f,   0.924f, 1.758f, 0.682f, 2,      0.242f, 2,      0,    1.758f, 0,    0.242f, 0.242f,
                   0,      0.682f, 0,      0.924f, 0.242f, 0.924f, 0.958f, 0.682f, 1.2f, 0.242f, 1.2f, 0,      0.958f}),
    StrokeGlyphOf('7', {0, 2, 0.924f, 2, 0.3f, 0}),
    // The upper loop from the waist round to it, then the lower one, ending on the waist.
    StrokeGlyphOf('8', {0.242f, 1,    0.06f,  1.2f,   0.06f,  1.78f, 0.28f,  2,    0.644f, 2,      0.864f, 1.78f,
                        0.864f, 1.2f, 0.682f, 1,      0.242f, 1,     0,      0.8f, 0,      0.242f, 0.242f, 0,
                        0.682f, 0,    0.924f, 0.242f, 0.924f, 0.8f,  0.682f, 1,    0.242f, 1}),
    // The 6 turned half round.
    StrokeGlyphOf('9', {0, 0.4f,   0, 0.242f, 0.242f, 0, 0.682f, 0,      0.924f, 0.242f, 0.924f, 1.758f, 0.682f,
                        2, 0.242f, 2, 0,      1.758f, 0, 1.042f, 0.242f, 0.8f,   0.682f, 0.8f,   0.924f, 1.042f}),
    StrokeGlyphOf('(', {0.5f, 2, 0.15f, 1.5f, 0.15f, 0.5f, 0.5f, 0}),
    StrokeGlyphOf(')', {0.15f, 2, 0.5f, 1.5f, 0.5f, 0.5f, 0.15f, 0}),
    StrokeGlyphOf('.', {0, 0, 0.131f, 0}),
    // Each arm out from the centre and back.
    StrokeGlyphOf('+', {0, 1, 0.462f, 1, 0.462f, 1.462f, 0.462f, 1, 0.924f, 1, 0.462f, 1, 0.462f, 0.538f}),
    StrokeGlyphOf('-', {0, 1.0f, 0.918f, 1.0f}),
    StrokeGlyphOf('*',
                  {0.062f, 1.6f, 0.462f, 1.2f, 0.862f, 1.6f, 0.462f, 1.2f, 0.862f, 0.8f, 0.462f, 1.2f, 0.062f, 0.8f}),
    StrokeGlyphOf('/', {0, 0, 0.924f, 2}),
    StrokeGlyphPoints{},
};

constexpr bool StrokeGlyphsInIndexOrder() {
  for (std::uint32_t g = 0; g < kStrokeGlyphEmpty; ++g)
    if (StrokeGlyphTable::IndexOf(kStrokeGlyphData[g].character) != g) return false;
  return StrokeGlyphTable::IndexOf(kStrokeGlyphData[kStrokeGlyphEmpty].character) == kStrokeGlyphEmpty;
}
static_assert(StrokeGlyphsInIndexOrder(), "each glyph at the index of its character");

}  // namespace

StrokeGlyphTable::StrokeGlyphTable() {
  for (std::uint32_t g = 0; g < kStrokeGlyphCount; ++g) {
    const StrokeGlyphPoints& data = kStrokeGlyphData[g];
    StrokeGlyph& glyph = glyphs_[g];
    glyph.pointCount = data.count;
    for (std::uint32_t i = 0; i < data.count; ++i) glyph.points[i].point = {data.xz[2 * i], 0, data.xz[2 * i + 1]};
  }
}

const StrokeGlyphTable gStrokeGlyphTable;
