/*
 * Filters keys and converts between text and value in two layers. Typed characters change only the
 * text; Return, Enter or Tab makes CValuePane parse it and call AcceptNumber, which VLLocationPane
 * overrides to store the number and rewrite the text. Values set by the program run from SetValue
 * through ShowValue to ShowText, where drawnByCaller decides between the ordinary text change and
 * the quiet one.
 */
#include "VLLocationPane.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CPaneBorder.h"
#include "DecimalText.h"
#include "Events.h"
#include "PString.h"

UInt8 gTextBarTyped = 0;
UInt8 gFieldTyped[3] = {};

namespace {

constexpr SInt16 kFieldTextSize = 9;
constexpr SInt16 kMaxPrecision = 15;
constexpr long kWholeText = 999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Key codes the number layer types whatever their character.
bool IsNumberEditingKey(UInt8 keyCode) {
  return keyCode == kLeftArrowKeyCode || keyCode == kRightArrowKeyCode || keyCode == kForwardDeleteKeyCode ||
         keyCode == kBackspaceKeyCode || keyCode == kClearKeyCode;
}

}  // namespace

// ---- CValuePane ----

void CValuePane::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  if (IsEntryKey(theChar)) {
    Str255 text;
    GetTextString(text);
    PStrConcat(text, Str255(" "));
    Decimal decimal;
    // Scanning starts at 1 because byte 0 of a Pascal string is its length.
    SInt16 index = 1;
    Boolean validPrefix = false;
    PortStringToDecimal(text, &index, &decimal, &validPrefix);
    AcceptNumber(PortDecimalToNumber(&decimal));
    // The key goes on only after the number is accepted, so whatever it sets off finds the new
    // value.
    CTextEntryPane::DoKeyDown(theChar, keyCode, event);
  } else if (IsDigit(theChar) || theChar == '-' || theChar == '.' || IsNumberEditingKey(keyCode)) {
    CTextEntryPane::DoKeyDown(theChar, keyCode, event);
  } else if (itsSupervisor) {
    itsSupervisor->DoKeyDown(theChar, keyCode, event);
  }
}

// ---- VLLocationPane ----

void VLLocationPane::IVLLocationPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                     SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing,
                                     SInt16 lineWidth, double initialValue, SInt16 index) {
  ITextEntryPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, lineWidth);
  SetFontSize(kFieldTextSize);
  value = initialValue;
  precision = 2;
  // Value and precision must be set by now, since the text is made from both.
  ShowValue();
  LongToQDRect(&frame, &savedFrame);
  SetWantsClicks(false);
  fieldIndex = index;
}

void VLLocationPane::IVLLocationPaneWithBorder(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                               SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing,
                                               SInt16 lineWidth, double initialValue, SInt16 index) {
  IVLLocationPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, lineWidth, initialValue, index);
  SetBorder(new CPaneBorder(kBorderFrame));
}

void VLLocationPane::RedrawNow() {
  Prepare();
  Draw(&savedFrame);
}

void VLLocationPane::ShowText(const char* text) {
  Str255 shown;
  PStrFromStd(text, shown);
  if (!drawnByCaller) {
    SetTextString(shown);
    return;
  }
  Str255 current;
  GetTextString(current);
  const ConstStringPtr wanted = shown;
  // The text is compared, not the value: at precision 2 a step from 1.001 to 1.002 changes the
  // value, but the text stays "1.00" and is left alone.
  textChangedQuietly = !PStrEqual(current, wanted);
  if (textChangedQuietly) SetTextQuietly(wanted + 1, wanted[0]);
}

void VLLocationPane::ShowValue() {
  char format[16];
  // The format is itself printed first, with "%3." passed as data so that its percent sign
  // survives. Precision 2 gives "%3.2f", which shows 1.5 as "1.50"; precision 0 shows 2 padded
  // with two blanks.
  std::snprintf(format, sizeof format, "%s%1d%s", "%3.", int(precision), "f");
  // A value such as 1e300 prints more than 300 characters; the output is cut to 255, the most a
  // Pascal string can hold.
  std::snprintf(textBuffer, sizeof textBuffer, format, value);
  ShowText(textBuffer);
}

Boolean VLLocationPane::SetValue(double newValue) {
  const Boolean changed = newValue != value;
  value = newValue;
  // Shown even when the value is equal, so that half-typed text gives way to the value held.
  ShowValue();
  if (IsCommandTarget()) SetSelection(0, kWholeText, true);
  return changed;
}

Boolean VLLocationPane::SetValueDrawnByCaller(double newValue, Boolean* textChanged) {
  drawnByCaller = true;
  // Cleared for each call, because ShowText writes it only on the quiet path.
  textChangedQuietly = false;
  Boolean changed = false;
  try {
    changed = SetValue(newValue);
  } catch (...) {
    // The flag must fall on a failure too, or later calls of ShowText would go on changing the
    // text without asking for a redraw.
    drawnByCaller = false;
    throw;
  }
  drawnByCaller = false;
  if (textChanged) *textChanged = textChangedQuietly;
  return changed;
}

void VLLocationPane::SetPrecision(SInt16 decimals) {
  // Out-of-range counts are clamped: -1 becomes 0 and 20 becomes 15.
  precision = decimals < 0 ? SInt16(0) : decimals > kMaxPrecision ? kMaxPrecision : decimals;
  ShowValue();
}

void VLLocationPane::AcceptNumber(double number) {
  if (std::isfinite(number)) value = number;
  // The text is rewritten after a rejected number as well, so a lone "-" turns back into the old
  // value.
  ShowValue();
}

void VLLocationPane::NoteTyping() const {
  gTextBarTyped = 1;
  if (fieldIndex >= 0 && fieldIndex < SInt16(std::size(gFieldTyped))) gFieldTyped[fieldIndex] = 1;
}

void VLLocationPane::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  const UInt8 c = UInt8(theChar);
  if (IsEntryKey(theChar)) {
    CValuePane::DoKeyDown(theChar, keyCode, event);
  } else if ((c >= kLeftArrowChar && c <= kDownArrowChar) || IsDigit(theChar) || theChar == '.' || theChar == '-' ||
             keyCode == kBackspaceKeyCode || keyCode == kClearKeyCode) {
    // The character range covers all four arrows. The number layer types left and right but sends
    // up and down to the supervisor, so those two set the flags without editing the text.
    NoteTyping();
    CValuePane::DoKeyDown(theChar, keyCode, event);
  } else if (itsSupervisor) {
    itsSupervisor->DoKeyDown(theChar, keyCode, event);
  }
}
