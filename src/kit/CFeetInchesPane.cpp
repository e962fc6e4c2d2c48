/*
 * Shows a stored number as a measurement and reads typed text back into it. ShowValue formats the
 * value, ReadTypedValue parses the text, and both DoKeyDown and TakePendingText take a parsed
 * value and show it again. textPending ties them together: a typed measurement character,
 * backspace or clear sets it and ShowValue clears it, so TakePendingText knows whether the text is
 * newer than the value.
 */
#include "CFeetInchesPane.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Alerts.h"
#include "Events.h"
#include "Format.h"
#include "Measurement.h"
#include "NameToUnitTable.h"
#include "PString.h"
#include "Selection.h"
#include "UnitToNameTable.h"

namespace {

constexpr UInt8 kDegreeSign = 0xA1;  // Mac Roman

bool IsMeasurementCharacter(UInt8 c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == kDegreeSign) return true;
  // strchr also finds the terminating zero, so a zero character has to be ruled out first.
  return c != 0 && std::strchr("+-./ '\"", c) != nullptr;
}

}  // namespace

void CFeetInchesPane::ShowValue() {
  textPending = 0;
  try {
    Measurement measurement;
    Format format;
    if (kind == kArea) {
      UnitBase squared = gModelLengthUnit;
      // An area is held in the square of the model's length unit, so the unit is squared before
      // the value is attached to it.
      measurement = Measurement(value, squared.Power(2));
      format = gLengthFormat;
      format.ReduceToLastUnit(2);
    } else if (kind == kAngle) {
      measurement = Measurement(value, gModelAngleUnit);
      format = gAngleFormat;
    } else {
      measurement = Measurement(value, gModelLengthUnit);
      format = gLengthFormat;
    }
    Measurement::ToString(measurement, textBuffer, sizeof textBuffer, format, gShortNameTable);
    ShowText(textBuffer);
  } catch (Measurement::Error) {
    // The value itself is untouched when formatting fails; the base class shows it instead.
    VLLocationPane::ShowValue();
  } catch (UnitBase::Error) {
    VLLocationPane::ShowValue();
  } catch (Format::Error) {
    VLLocationPane::ShowValue();
  }
}

bool CFeetInchesPane::ReadTypedValue(double* result) {
  Str255 text;
  GetTextString(text);
  const std::string typed = text.Std();
  // A mixture of unit kinds (a number after an inch mark) leaves the parser as the unit's error,
  // and a value the model's unit cannot hold is as unreadable as text that is no measurement.
  try {
    double converted = 0.0;
    if (kind == kAngle)
      converted =
          Measurement::Parse(std::string_view(typed), gShortAngleNameTable, gAngleEntryUnit).ValueIn(gModelAngleUnit);
    else
      converted = Measurement::Parse(std::string_view(typed), gShortLengthNameTable, gLengthEntryUnit)
                      .ValueIn(gModelLengthUnit);
    // An infinite or NaN result is refused here, before the caller's variable is written.
    if (!std::isfinite(converted)) return false;
    *result = converted;
    return true;
  } catch (Measurement::Error) {
    return false;
  } catch (UnitBase::Error) {
    return false;
  } catch (Format::Error) {
    return false;
  }
}

void CFeetInchesPane::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  const UInt8 c = UInt8(theChar);
  if (IsEntryKey(theChar)) {
    double typedValue = 0.0;
    if (!ReadTypedValue(&typedValue)) {
      PortBeep(1);
      return;
    }
    // The value is stored and shown before the key is passed on, because the supervisor acts on
    // the key and may dispose of the field.
    value = typedValue;
    ShowValue();
    CTextEntryPane::DoKeyDown(theChar, keyCode, event);
  } else if (keyCode == kLeftArrowKeyCode || keyCode == kRightArrowKeyCode || keyCode == kForwardDeleteKeyCode) {
    CTextEntryPane::DoKeyDown(theChar, keyCode, event);
  } else if (IsMeasurementCharacter(c) || keyCode == kBackspaceKeyCode || keyCode == kClearKeyCode) {
    // The object info palette's own fields do not count as typed coordinates.
    if (!gObjectInfoBox || itsSupervisor != gObjectInfoBox->PaletteCollaborator()) NoteTyping();
    textPending = 1;
    CTextEntryPane::DoKeyDown(theChar, keyCode, event);
  } else if (itsSupervisor) {
    itsSupervisor->DoKeyDown(theChar, keyCode, event);
  }
}

Boolean CFeetInchesPane::TakePendingText() {
  if (!textPending) return true;
  double typedValue = 0.0;
  // On failure textPending stays set, so a later call reads the text again; unlike the entry keys,
  // this neither beeps nor calls the supervisor.
  if (!ReadTypedValue(&typedValue)) return false;
  value = typedValue;
  ShowValue();
  return true;
}
