/*
 * Keeps width, height and scale in step while the user edits any one of them. An edit or a spin
 * arrow ends in FieldChanged, which reads the edited field, derives the other two values from the
 * given size and writes them to their fields. Since writing a field raises the same change message
 * as typing, updateGuard is lowered around those writes. The results are stored as the user goes,
 * so OK has nothing left to collect.
 */
#include "ImageSizeDialog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

SInt32 FieldValue(const char* text) {
  std::string kept(text ? text : "");
  kept.resize(std::min(kept.size(), std::size_t(kNumberFieldLength)));
  // strtoll stops at its bounds instead of overflowing, and the bound is cut to 32 bits here.
  long long value = std::strtoll(kept.c_str(), nullptr, 10);
  // The sign is dropped, so "-50" reads as 50. The lowest long long has no positive counterpart
  // and is mapped to the highest instead of being negated.
  if (value < 0) value = value == std::numeric_limits<long long>::min() ? std::numeric_limits<long long>::max() : -value;
  return SInt32(std::min<long long>(value, std::numeric_limits<SInt32>::max()));
}

SInt32 TruncateToInt32(double value) {
  // Clamping would let NaN through, and converting NaN to an integer is undefined, so it is caught
  // first. A double holds both 32-bit bounds exactly, which keeps the conversion below in range.
  if (std::isnan(value)) return 0;
  return SInt32(std::clamp(std::trunc(value), double(std::numeric_limits<SInt32>::min()),
                           double(std::numeric_limits<SInt32>::max())));
}

// Height comes first in the argument list, and aspect is height over width: 480 by 640 gives 0.75.
// The later members are computed from the raised givenHeight and givenWidth, so no division by
// zero can occur here or in FieldChanged.
ImageSizeDialog::ImageSizeDialog(SInt32 height, SInt32 width)
    : givenHeight(std::max<SInt32>(height, 1)),
      givenWidth(std::max<SInt32>(width, 1)),
      newHeight(givenHeight),
      newWidth(givenWidth),
      aspect(float(givenHeight) / float(givenWidth)) {}

void ImageSizeDialog::WriteNumber(HWND dialog, int controlId, double value, bool withDecimal) {
  char text[64];
  if (withDecimal) std::snprintf(text, sizeof text, "%.1f", value);
  else std::snprintf(text, sizeof text, "%d", TruncateToInt32(value));
  SetDlgItemTextA(dialog, controlId, text);
}

Boolean ImageSizeDialog::Init(HWND dialog) {
  // The fields' own change messages must not recompute the size from each other's rounding.
  updateGuard = false;
  SetDlgItemTextA(dialog, kScaleField, "100.0");
  WriteNumber(dialog, kHeightField, givenHeight, false);
  WriteNumber(dialog, kWidthField, givenWidth, false);
  updateGuard = true;
  CheckRadioButton(dialog, kScaleRadio, kHeightRadio, kScaleRadio);
  EnableWindow(GetDlgItem(dialog, kWidthField), FALSE);
  EnableWindow(GetDlgItem(dialog, kHeightField), FALSE);
  // The order of these entries must match kDepths in Command, which turns the selected index into
  // a depth.
  for (const char* depth : {"2-bit (2 colors)", "4-bit (16 colors)", "8-bit (256 colors)", "24-bit (16M colors)"})
    SendDlgItemMessageA(dialog, kDepthList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(depth));
  // Index 3 is the 24-bit entry, in agreement with colorDepth's initial 24, as setting the
  // selection from code sends no CBN_SELCHANGE.
  SendDlgItemMessageA(dialog, kDepthList, CB_SETCURSEL, 3, 0);
  return true;
}

void ImageSizeDialog::FieldChanged(HWND dialog, int controlId) {
  char text[kNumberFieldLength + 1];
  GetDlgItemTextA(dialog, controlId, text, sizeof text);
  const SInt32 value = FieldValue(text);
  // An empty field, or one without a number yet, reads as 0. The last sizes then stay, so clearing
  // a field to retype it does not wipe the others.
  if (value == 0) return;
  updateGuard = false;
  switch (controlId) {
    // With 640 by 480 given, typing 320 here yields a height of 320 * 0.75 = 240 and a scale of
    // 50.0. The edited field itself is not rewritten in any case, so the user's typing is left
    // undisturbed.
    case kWidthField:
      newWidth = value;
      newHeight = TruncateToInt32(double(value) * aspect);
      scale = float(double(value) / givenWidth * 100.0);
      WriteNumber(dialog, kHeightField, newHeight, false);
      WriteNumber(dialog, kScaleField, scale, true);
      break;
    case kHeightField:
      newHeight = value;
      newWidth = TruncateToInt32(double(value) / aspect);
      scale = float(double(value) / givenHeight * 100.0);
      WriteNumber(dialog, kWidthField, newWidth, false);
      WriteNumber(dialog, kScaleField, scale, true);
      break;
    // The scale is read in whole percent: "50.7" counts as 50, which makes 640 by 480 into 320 by
    // 240.
    default:
      scale = float(value);
      newWidth = TruncateToInt32(double(value) * 0.01 * givenWidth);
      newHeight = TruncateToInt32(double(value) * 0.01 * givenHeight);
      WriteNumber(dialog, kWidthField, newWidth, false);
      WriteNumber(dialog, kHeightField, newHeight, false);
      break;
  }
  updateGuard = true;
}

Boolean ImageSizeDialog::Command(HWND dialog, int controlId, HWND, int notification) {
  switch (controlId) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, controlId == IDOK ? 1 : 0);
      return true;
    case kScaleRadio:
    case kWidthRadio:
    case kHeightRadio:
      EnableWindow(GetDlgItem(dialog, kScaleField), controlId == kScaleRadio);
      EnableWindow(GetDlgItem(dialog, kWidthField), controlId == kWidthRadio);
      EnableWindow(GetDlgItem(dialog, kHeightField), controlId == kHeightRadio);
      return true;
    case kScaleField:
    case kWidthField:
    case kHeightField:
      // One edit can send both EN_UPDATE and EN_CHANGE; the second pass reads the same text and
      // arrives at the same values.
      if ((notification == EN_CHANGE || notification == EN_UPDATE) && updateGuard) FieldChanged(dialog, controlId);
      return true;
    case kDepthList:
      if (notification == CBN_SELCHANGE) {
        static constexpr SInt32 kDepths[] = {1, 4, 8, 24};
        LRESULT index = SendDlgItemMessageA(dialog, kDepthList, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives CB_ERR, which is negative, when nothing is selected; the depth then
        // stays as it was.
        if (index >= 0 && index < 4) colorDepth = kDepths[index];
      }
      return true;
    default:
      return false;
  }
}

Boolean ImageSizeDialog::Notify(HWND dialog, int controlId, NMHDR* header) {
  if (!header || header->code != UDN_DELTAPOS) return false;
  // Only an UDN_DELTAPOS header is the start of an NMUPDOWN, so the cast must follow the test
  // above.
  const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  // The field's own change message recomputes the others.
  switch (controlId) {
    case kScaleSpin:
      // The step is added to the stored value, not to the field's text: a scale of 50 and a step
      // of 1 write "51.0".
      WriteNumber(dialog, kScaleField, double(scale) + step, true);
      return true;
    case kWidthSpin:
      WriteNumber(dialog, kWidthField, double(newWidth) + step, false);
      return true;
    case kHeightSpin:
      WriteNumber(dialog, kHeightField, double(newHeight) + step, false);
      return true;
    default:
      return false;
  }
}
