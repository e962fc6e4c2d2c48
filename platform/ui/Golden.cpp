/*
 * Captures the screen or one window as a picture and checks it against a golden PNG stored on
 * disk. A capture goes to CompareWithGolden, which either records it as the new golden, when the
 * environment asks for that, or reads the golden back and compares pixel by pixel within a
 * tolerance. On a mismatch or an unreadable golden it writes the evidence to the output folder and
 * names those paths in the outcome's message. No state is kept between calls, and the environment
 * is read afresh on each comparison.
 */
#include "Golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Screen.h"

namespace vlui {

namespace {

constexpr UInt32 kDifferent = 0xFF0000;  // red
constexpr UInt32 kOnlyOne = 0xFF00FF;    // magenta

int Component(UInt32 pixel, int shift) { return int((pixel >> shift) & 0xFF); }

// The limit is inclusive and applies to each channel separately: with channel 2, 0x102030 and
// 0x122030 are close, but 0x132030 is not. The top byte is ignored.
bool Close(UInt32 a, UInt32 b, int channel) {
  for (int shift : {16, 8, 0})
    if (std::abs(Component(a, shift) - Component(b, shift)) > channel) return false;
  return true;
}

// A pixel that agrees, faded to a light grey so that the differences stand out.
UInt32 Faded(UInt32 pixel) {
  const int grey = (Component(pixel, 16) * 3 + Component(pixel, 8) * 6 + Component(pixel, 0)) / 10;
  // Keeps the result between 192 for black and 255 for white, so it fits a byte and cannot be
  // mistaken for either marker colour.
  const UInt32 light = UInt32(192 + grey / 4);
  return (light << 16) | (light << 8) | light;
}

std::string SizeText(const Picture& p) { return std::to_string(p.width) + " by " + std::to_string(p.height); }

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f%%", share * 100.0);
  return text;
}

}  // namespace

Picture ScreenPicture() {
  const PixMap* screen = ScreenPixMap();
  return screen ? PictureOf(*screen, ScreenBounds()) : Picture{};
}

// The pixels come from the screen's pixmap, cut to the window's structure rectangle. Without a
// screen or a window the result is an empty picture.
Picture WindowPicture(WindowPtr window) {
  const PixMap* screen = ScreenPixMap();
  if (!screen || !window) return Picture{};
  Rect frame;
  PortGetWindowStructureRect(window, &frame);
  return PictureOf(*screen, frame);
}

// Unset, empty and exactly "0" mean off; any other value, even "false", turns recording on.
bool RecordingGoldens() {
  const char* value = std::getenv("VELMORA_RECORD_GOLDENS");
  return value && *value && std::strcmp(value, "0") != 0;
}

GoldenOutcome CompareWithGolden(const Picture& actual, const std::string& goldenPath, const std::string& outputFolder,
                                GoldenTolerance tolerance) {
  GoldenOutcome outcome;
  std::string error;
  if (RecordingGoldens()) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path(), ignored);
    // Recording replaces the golden without comparing, so matched here only means that the file
    // was written.
    outcome.matched = WritePngPicture(actual, goldenPath, &error);
    outcome.message = outcome.matched ? "recorded " + goldenPath : error;
    return outcome;
  }
  // What a failure leaves behind for a person to look at.
  const std::filesystem::path folder(outputFolder);
  const std::string name = std::filesystem::path(goldenPath).stem().string();
  // Returns a fragment to append to the message: the saved path, or the reason the write failed. A
  // failed write therefore never hides the mismatch itself.
  auto keep = [&](const Picture& picture, const char* what, const std::string& suffix) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / (name + suffix)).string();
    std::string why;
    return WritePngPicture(picture, path, &why) ? std::string("; ") + what + ": " + path : "; " + why;
  };

  Picture golden;
  if (!ReadPngPicture(goldenPath, &golden, &error)) {
    outcome.message = error + " (VELMORA_RECORD_GOLDENS=1 records it)" + keep(actual, "actual", ".actual.png");
    return outcome;
  }
  const bool sameSize = actual.width == golden.width && actual.height == golden.height;
  // Identical pictures match whatever the tolerance, and two empty ones leave here before the
  // division below.
  if (sameSize && actual.pixels == golden.pixels) {
    outcome.matched = true;
    return outcome;
  }

  // The diff covers both pictures; a pixel only one of them has differs.
  Picture diff;
  diff.width = std::max(actual.width, golden.width);
  diff.height = std::max(actual.height, golden.height);
  diff.pixels.assign(std::size_t(diff.width) * std::size_t(diff.height), kOnlyOne);
  const int commonWidth = std::min(actual.width, golden.width), commonHeight = std::min(actual.height, golden.height);
  // Pixels outside the common area count as differing from the start: 100 by 50 against 100 by 60
  // begins at 1000 of 6000. The loop never visits them, so they stay magenta.
  std::size_t differing = diff.pixels.size() - std::size_t(commonWidth) * std::size_t(commonHeight);
  for (int y = 0; y < commonHeight; ++y) {
    // Each picture steps by its own width, as rows are packed without padding and the widths may
    // differ.
    const UInt32* a = actual.pixels.data() + std::size_t(y) * std::size_t(actual.width);
    const UInt32* g = golden.pixels.data() + std::size_t(y) * std::size_t(golden.width);
    UInt32* d = diff.pixels.data() + std::size_t(y) * std::size_t(diff.width);
    for (int x = 0; x < commonWidth; ++x) {
      const bool same = Close(a[x], g[x], tolerance.channel);
      d[x] = same ? Faded(g[x]) : kDifferent;
      if (!same) ++differing;
    }
  }
  const double share = double(differing) / double(diff.pixels.size());
  // A size difference fails however generous the tolerance is.
  outcome.matched = sameSize && share <= tolerance.share;
  if (outcome.matched) return outcome;
  outcome.message = goldenPath + ": " + std::to_string(differing) + " pixels differ (" + Percent(share) + ", " +
                    Percent(tolerance.share) + " allowed)";
  if (!sameSize) outcome.message += "; the golden is " + SizeText(golden) + ", the picture " + SizeText(actual);
  outcome.message += keep(actual, "actual", ".actual.png") + keep(diff, "diff", ".diff.png");
  return outcome;
}

}  // namespace vlui
