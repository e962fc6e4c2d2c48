/*
 * Keeps one scale factor and one colour depth for an export, and shows that scale as a percentage,
 * a width, a height and a file size. The dialog's first hook call fills the text item list and
 * sets up the pop-up. After that, an edited field is turned into a scale and all four fields are
 * rewritten from it, so they agree up to rounding. Key events reach the filter before the fields,
 * and the filter relies on the current item recorded by the base class.
 */
#include "file/DMExportPICTReply.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Alerts.h"
#include "Menus.h"
#include "PString.h"
#include "QuickDraw.h"

namespace {

// The number a dialog text holds, when the whole text is one.
bool NumberOf(ConstStringPtr text, double* value) {
  const std::string s = PStrToStd(text);
  // Without this test an empty text would pass as 0, since the parse would end where the text
  // ends.
  if (s.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(s.c_str(), &end);
  // "12a" fails because parsing stops before the "a"; "inf" and "nan" parse completely and are
  // refused as not finite.
  return end == s.c_str() + s.size() && std::isfinite(*value);
}

// An item's handle, and its box when asked.
Handle ItemHandle(DialogPtr dialog, SInt16 item, Rect* box = nullptr) {
  SInt16 kind = 0;
  Handle handle = nullptr;
  Rect itemBox;
  PortGetDialogItem(dialog, item, &kind, &handle, &itemBox);
  if (box) *box = itemBox;
  return handle;
}

bool FieldNumber(DialogPtr dialog, SInt16 item, double* value) {
  Handle handle = ItemHandle(dialog, item);
  if (!handle) return false;
  Str255 text;
  PortGetDialogItemText(handle, text);
  return NumberOf(text, value);
}

// Shows the text unless the field already holds it (so that a field being typed in keeps its caret).
void ShowField(DialogPtr dialog, SInt16 item, const std::string& text) {
  Handle handle = ItemHandle(dialog, item);
  if (!handle) return;
  Str255 now;
  PortGetDialogItemText(handle, now);
  if (PStrToStd(now) != text) PortSetDialogItemText(handle, Str255(std::string_view(text)));
}

std::string Rounded(double value) { return std::to_string(std::lround(value)); }

void DrawFrame(DialogPtr dialog, SInt16 item) {
  Rect box;
  ItemHandle(dialog, item, &box);
  PenState pen;
  PortGetPenState(&pen);
  PortPenNormal();
  PortFrameRect(&box);
  PortSetPenState(&pen);
}

}  // namespace

// The 1 in the maximum prevents division by zero for an empty source. A 640 by 480 source with
// bound 0 gets 32767 / 640, a largest scale of about 51.2.
DMExportPICTReply::DMExportPICTReply(SInt16 width, SInt16 height, SInt16 bound, OSType creator, SInt16 depth)
    : creator(creator),
      depth(depth),
      largestScale(kLargestSide / float(std::max<int>({1, width, height, bound}))),
      width(width),
      height(height),
      area(float(width) * float(height)) {}

const SInt16* DMExportPICTReply::GetTextItems() { return textItems; }

void DMExportPICTReply::FirstCall(DialogPtr dialog) {
  const SInt16 count = PortCountDialogItems(dialog);
  SInt16 n = 0;
  // Items beyond the dialog's own count are left out. Six candidates and the leading count take at
  // most seven of the eight slots.
  for (SInt16 item : {SInt16(10), kPercentField, kWidthField, kHeightField, kSizeField, SInt16(7)})
    if (item <= count) textItems[++n] = item;
  textItems[0] = n;
  if (count >= kFrameItem) PortSetDialogItemProc(dialog, kFrameItem, &DrawFrame);
  ControlHandle popup = nullptr;
  if (count >= kDepthPopup && PortGetDialogItemAsControl(dialog, kDepthPopup, &popup) && popup) {
    MenuHandle menu = PortGetControlPopupMenu(popup);
    const SInt16 items = menu ? PortCountMenuItems(menu) : 0;
    SInt16 chosen = 0;
    double number = 0;
    for (SInt16 i = 1; i <= items && chosen == 0; ++i) {
      Str255 text;
      PortGetMenuItemText(menu, i, text);
      if (NumberOf(text, &number) && number == depth) chosen = i;
    }
    // A depth the menu does not offer becomes its last entry's.
    if (chosen == 0 && items > 0) {
      chosen = items;
      Str255 text;
      PortGetMenuItemText(menu, items, text);
      if (NumberOf(text, &number)) depth = SInt16(number);
    }
    if (chosen > 0) PortSetControlValue(popup, chosen);
  }
}

SInt16 DMExportPICTReply::DialogHook(SInt16 item, DialogPtr dialog) {
  // Items of other dialogs pass through unchanged, as their numbers could coincide with the ones
  // handled here.
  if (!IsStandardDialog(dialog)) return item;
  switch (item) {
    case sfHookFirstCall:
      FirstCall(dialog);
      ShowFields(dialog);
      ShowRadios(dialog);
      return item;
    case kPercentField:
    case kWidthField:
    case kHeightField:
    case kSizeField:
      TakeField(item, dialog);
      return item;
    case kDepthPopup: {
      ControlHandle popup = nullptr;
      if (PortGetDialogItemAsControl(dialog, kDepthPopup, &popup) && popup) {
        MenuHandle menu = PortGetControlPopupMenu(popup);
        Str255 text;
        double number = 0;
        if (menu) PortGetMenuItemText(menu, PortGetControlValue(popup), text);
        if (menu && NumberOf(text, &number) && number > 0) depth = SInt16(number);
      }
      // The scale stays, so only the file size changes: 640 by 480 at scale 1 shows 300 at depth 8
      // and 600 at depth 16.
      ShowFields(dialog);
      return item;
    }
    case sfItemOpenButton:
      // A scale of 0 means no usable size, so the button press is swallowed and the dialog stays
      // open.
      if (scale > 0) return item;
      PortBeep(1);
      return sfHookNullEvent;
    case kPercentRadio:
    case kWidthRadio:
    case kHeightRadio:
    case kSizeRadio:
      if (item != sizeChoice) {
        sizeChoice = item;
        ShowRadios(dialog);
      }
      return sfHookNullEvent;
    default: return item;
  }
}

void DMExportPICTReply::TakeField(SInt16 item, DialogPtr dialog) {
  double number = 0;
  // Each radio's number is one below its field's, so editing field 17 selects radio 16, even when
  // the text turns out not to be a number.
  sizeChoice = SInt16(item - 1);
  if (!FieldNumber(dialog, item, &number)) {
    PortBeep(1);
    ShowRadios(dialog);
    return;
  }
  double wanted = 0;
  switch (item) {
    case kPercentField: wanted = number * 0.01; break;
    case kWidthField: wanted = width > 0 ? number / width : 0; break;
    case kHeightField: wanted = height > 0 ? number / height : 0; break;
    // File size grows with the square of the scale, hence the root. For 640 by 480 at depth 8,
    // entering 75 gives 75 * 8192 / 8 / 307200 = 0.25, so the scale is 0.5.
    default: wanted = depth > 0 && area > 0 && number > 0 ? std::sqrt(number * 8192.0 / depth / area) : 0; break;
  }
  // The negated test catches NaN as well as negative values.
  if (!(wanted >= 0)) wanted = 0;
  if (wanted > largestScale) {
    PortBeep(1);
    wanted = largestScale;
  }
  scale = float(wanted);
  // The edited field is rewritten too, which replaces a number that was cut to the largest scale.
  ShowFields(dialog);
  ShowRadios(dialog);
}

void DMExportPICTReply::ShowFields(DialogPtr dialog) const {
  const SInt16 count = PortCountDialogItems(dialog);
  if (count < kSizeField) return;
  // The fields show rounded values while the scale keeps its fraction: width 200 of 640 is 0.3125,
  // shown as 31 percent. At scale 0 all four are blanked.
  if (scale > 0) {
    ShowField(dialog, kPercentField, Rounded(double(scale) * 100));
    ShowField(dialog, kWidthField, Rounded(double(width) * scale));
    ShowField(dialog, kHeightField, Rounded(double(height) * scale));
    ShowField(dialog, kSizeField, Rounded(double(depth) * area / 8192.0 * scale * scale));
  } else {
    for (SInt16 item : {kPercentField, kWidthField, kHeightField, kSizeField}) ShowField(dialog, item, "");
  }
}

void DMExportPICTReply::ShowRadios(DialogPtr dialog) const {
  if (PortCountDialogItems(dialog) < kSizeRadio) return;
  for (SInt16 radio : {kPercentRadio, kWidthRadio, kHeightRadio, kSizeRadio}) {
    ControlHandle control = nullptr;
    if (PortGetDialogItemAsControl(dialog, radio, &control) && control)
      PortSetControlValue(control, radio == sizeChoice ? 1 : 0);
  }
}

Boolean DMExportPICTReply::ModalFilter(DialogPtr dialog, EventRecord* event, SInt16* itemHit) {
  if (!IsStandardDialog(dialog) || !event) return false;
  if (currentItem != kPercentField && currentItem != kWidthField && currentItem != kHeightField &&
      currentItem != kSizeField)
    return false;
  if (event->what != keyDown && event->what != autoKey) return false;
  if (event->modifiers & cmdKey) return false;
  // Unsigned, because std::isdigit is undefined for the negative values a signed char could give.
  const auto ch = static_cast<unsigned char>(event->message & charCodeMask);
  // Control characters such as Return, Tab and Backspace must pass for editing to work. A decimal
  // point or minus sign is refused, so typed entries are whole numbers.
  if (ch < 0x20 || ch == 0x7F || std::isdigit(ch)) return false;
  PortBeep(1);
  *itemHit = currentItem;
  return true;
}
