/*
 * Keeps a document's working settings, asks the user for them in modal dialogs, and writes and
 * reads them as labelled lines of the model file's header. Lengths are held in feet and angles in
 * degrees; text typed or read is parsed into those units, and values are converted to the entry
 * units when written. SetDefaults has to run before header lines are read, because it gives the
 * unit for bare numbers until a units line replaces it. A units line also changes the program-wide
 * format and entry unit. The grid, snap spacing, wall thickness and section point belong to the
 * document, and the header code only passes them through. The dialogs store what they ask for only
 * when it is accepted.
 */
#include "CPreferences.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Alerts.h"
#include "CApplication.h"
#include "CDLOGDirector.h"
#include "CDialog.h"
#include "CDialogText.h"
#include "Commands.h"
#include "Controls.h"
#include "DETException.h"
#include "Dialogs.h"
#include "GridLimits.h"
#include "Measurement.h"
#include "NameToUnitTable.h"
#include "Resources.h"
#include "SettingsDialog.h"
#include "TextLines.h"
#include "UnitToNameTable.h"
#include "UnitToNameTableScope.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLProgramSettings.h"
#include "VLUser3DObject.h"

namespace {

// The index is the menu item number less one, so the order must match the popup menus: item 3
// stores 45 degrees. Reordering an array changes what an existing menu choice means.
constexpr double kRotationConstraints[17] = {90, 60, 45, 30, 22.5, 20, 15, 12, 10, 9, 8, 6, 5, 4, 3, 2, 1};
constexpr double kRotationPrecisions[4] = {0.5, 1.0, 2.0, 5.0};

// Items of the dialogs.
enum : SInt16 {
  // The numbers belong to several dialogs, so they repeat: 4 is a text field, a popup or a radio
  // button depending on which dialog is running.
  kOKItem = 1,
  kCancelItem = 2,
  kPromptItem = 3,
  kValueItem = 4,
  kConstraintPopupItem = 4,
  kPrecisionPopupItem = 6,
  kLinkedRadioItem = 3,
  kNotLinkedRadioItem = 4,
  kRotateFactorItem = 5,
  kMoveFactorItem = 6,
};

// A setting written with 12 significant digits, converted from the model unit into the unit.
double InUnit(double value, const UnitBase& modelUnit, const UnitBase& unit) {
  // Either step can throw a unit or measurement error; WriteHeaderLines makes its calls inside a
  // try block and turns them into a writing error.
  return Measurement(value, modelUnit).ValueIn(unit);
}

// Parses what the user typed as a measurement in the model unit; false when it does not parse
// or is not a finite number.
bool ParseTyped(ConstStringPtr text, const NameToUnitTable& names, const UnitBase& bareUnit, const UnitBase& modelUnit,
                double* out) {
  // The bare unit applies to a number typed without a unit name. With inches as the bare unit and
  // feet as the model unit, "18" gives 1.5.
  return vltext::ParseMeasurement(PStrToStd(text), names, bareUnit, modelUnit, out);
}

// A value in the model unit as the user sees it: in the format, with the short unit names. A
// format that cannot show it gives the bare number.
void ShowMeasurement(double value, const UnitBase& modelUnit, const Format& format, Str255* out) {
  out->Assign(vltext::ShowMeasurement(value, modelUnit, format));
}

// Null when the item has no control; the callers test for that and go on without it.
ControlHandle ItemControl(DialogPtr dialog, SInt16 item) {
  ControlHandle control = nullptr;
  if (!PortGetDialogItemAsControl(dialog, item, &control)) return nullptr;
  return control;
}

}  // namespace

// The units start out invalid on purpose of being replaced: SetDefaults or a units line must
// supply real ones before a measurement is read with them.
CPreferences::CPreferences() {
  lengthUnit = gInvalidUnit;
  lengthFormat = Format({gInvalidUnit}, Format::kDecimals, 2);
  angleFormat = Format({gInvalidUnit}, Format::kDecimals, 2);
}

void CPreferences::SetDefaults() {
  snapToHandleDistance = 2.0;
  viewRotateFactor = 20.0;
  viewMoveFactor = 20.0;
  rotationConstraint = 45.0;
  rotationPrecision = 0.5;
  circleFaceting = 16;
  reserved = 0;
  perspLinkedWithAxon = 0;
  groupWithoutPrompting = 0;

  // Files without a "LengthUnits:" line are read in feet, whatever format a new document shows.
  lengthUnit = gFeet;
  Str255 name;
  PortGetListString(name, kDefaultStrings, kLengthFormatDefault);
  // The resource error is checked directly after the fetch, before another resource call can
  // replace it.
  if (PortResError() != noErr) name.Assign("");
  lengthFormat = LengthFormatNamed(name);
  const VLProgramSettings* application = ProgramSettings();
  // The program's first angle format is the default; without program settings the global one
  // stands in.
  angleFormat = application ? application->GetAngleFormats()[0] : gAngleFormat;

  // The whole record is reset first, so that fields not named below do not keep values from
  // earlier use.
  sunStudy = SunStudySettings{};
  sunStudy.imageHeight = 200;
  sunStudy.imageWidth = 200;
  sunStudy.frameCount = 3;
  sunStudy.quickTime = 1;
  sunStudy.pict = 0;
  sunStudy.startHour = 11;
  sunStudy.startMinute = 0;
  sunStudy.endHour = 13;
  sunStudy.endMinute = 0;
}

// Names are matched exactly, including case, so "Meters" falls through to feet. Without program
// settings the name is not looked at and the current global format is returned.
Format CPreferences::LengthFormatNamed(ConstStringPtr name) {
  const VLProgramSettings* application = ProgramSettings();
  if (!application) return gLengthFormat;
  const std::string text = PStrToStd(name);
  if (text == "miles") return application->GetMilesFormat();
  if (text == "feetAndInches") return application->GetFeetAndInchesFormat();
  if (text == "feetAndFractionalInches") return application->GetFeetAndFractionalInchesFormat();
  if (text == "inches" || text == "decimalInches") return application->GetInchesFormat();
  if (text == "fractionalInches") return application->GetFractionalInchesFormat();
  if (text == "kilometers") return application->GetKilometersFormat();
  if (text == "meters") return application->GetMetersFormat();
  if (text == "centimeters") return application->GetCentimetersFormat();
  if (text == "millimeters") return application->GetMillimetersFormat();
  return application->GetFeetFormat();  // "feet", "decimalFeet" and anything else
}

// ---- Menus of the rotation dialog ----

double CPreferences::RotationConstraintOfItem(SInt16 item) {
  // Items count from 1. An item outside the menu gives the same 45 degrees as SetDefaults.
  if (item < 1 || item > 17) return 45.0;
  return kRotationConstraints[item - 1];
}

// Exact comparison works because the table's values, 22.5 included, have exact binary forms. A
// value not in the table gives item 1, so the way back is not the same: 40 degrees becomes item 1,
// which means 90. RunRotationDialog allows for this.
SInt16 CPreferences::ItemOfRotationConstraint(double degrees) {
  for (SInt16 item = 1; item <= 17; ++item)
    if (kRotationConstraints[item - 1] == degrees) return item;
  return 1;
}

double CPreferences::RotationPrecisionOfItem(SInt16 item) {
  if (item < 1 || item > 4) return 0.5;
  return kRotationPrecisions[item - 1];
}

// As for the constraint, an unlisted value shows as item 1: 3 degrees would come back as 0.5.
SInt16 CPreferences::ItemOfRotationPrecision(double degrees) {
  for (SInt16 item = 1; item <= 4; ++item)
    if (kRotationPrecisions[item - 1] == degrees) return item;
  return 1;
}

// ---- Dialogs ----

Boolean CPreferences::AskValue(ConstStringPtr prompt, double& value, Boolean integer) {
  // Infinite bounds leave the value's size unlimited; what does not parse is still refused.
  return AskValueInRange(prompt, value, integer, -HUGE_VAL, HUGE_VAL);
}

Boolean CPreferences::AskValueInRange(ConstStringPtr prompt, double& value, Boolean integer, double low,
                                      double high) {
  SettingsDialog frame(kValueDialog);
  DialogPtr dialog = frame.Get();
  if (!dialog) return false;

  frame.SetText(kPromptItem, prompt);
  Str255 shown;
  if (integer) {
    char buffer[32];
    const double whole = std::trunc(value);
    // Converting a double outside the range of int is undefined in C++, so such a value is shown
    // as 0 instead.
    std::snprintf(buffer, sizeof buffer, "%d", whole >= -2147483647.0 && whole <= 2147483647.0 ? int(whole) : 0);
    shown.Assign(buffer);
  } else {
    ShowMeasurement(value, gFeet, gLengthFormat, &shown);
  }
  frame.SetText(kValueItem, shown);
  frame.SelectText(kValueItem);
  frame.Show();

  while (frame.RunToOKOrCancel()) {
    Str255 typed;
    frame.GetText(kValueItem, &typed);
    double entered = 0.0;
    bool parsed = false;
    if (integer) {
      const std::string text = PStrToStd(typed);
      // The scan takes a leading number and ignores what follows, so "12abc" reads as 12. It also
      // accepts "inf" and "nan", which the finite test turns away.
      parsed = std::sscanf(text.c_str(), "%lf", &entered) == 1 && std::isfinite(entered);
      if (parsed) parsed = std::trunc(entered) >= low && std::trunc(entered) <= high;
    } else {
      // The bounds are compared only after a successful parse, when the entry is already in feet.
      parsed = ParseTyped(typed, gShortLengthNameTable, gLengthEntryUnit, gFeet, &entered) && entered >= low &&
               entered <= high;
    }
    if (parsed) {
      value = entered;
      return true;
    }
    // The field keeps the refused text, selected, so that the user can correct it or type over it.
    PortBeep(1);
    frame.SelectText(kValueItem);
  }
  return false;
}

Boolean CPreferences::AskSnapToHandleDistance() {
  const double old = snapToHandleDistance;
  Str255 prompt;
  PortGetListString(prompt, kPromptStrings, kSnapDistancePrompt);
  // The setting itself is passed in and stays as it was on Cancel, so comparing it with the old
  // value covers both a cancel and an unchanged entry.
  AskValue(prompt, snapToHandleDistance, false);
  return snapToHandleDistance != old;
}

Boolean CPreferences::AskCircleFaceting() {
  double value = circleFaceting;
  Str255 prompt;
  PortGetListString(prompt, kPromptStrings, kFacetingPrompt);
  // The range keeps the truncation below within 16 bits, and a faceting that no arc can use
  // out of the document.
  if (!AskValueInRange(prompt, value, true, kMinCircleFaceting, kMaxCircleFaceting)) return false;
  const SInt16 old = circleFaceting;
  // The accepted value may have a fraction: 16.9 becomes 16, and when the setting was already 16
  // the result is false.
  circleFaceting = SInt16(std::trunc(value));
  return circleFaceting != old;
}

Boolean CPreferences::RunRotationDialog() {
  SettingsDialog frame(kRotationDialog);
  DialogPtr dialog = frame.Get();
  if (!dialog) return false;

  ControlHandle constraintPopup = ItemControl(dialog, kConstraintPopupItem);
  ControlHandle precisionPopup = ItemControl(dialog, kPrecisionPopupItem);
  SInt16 constraintItem = ItemOfRotationConstraint(rotationConstraint);
  SInt16 precisionItem = ItemOfRotationPrecision(rotationPrecision);
  if (constraintPopup) PortSetControlValue(constraintPopup, constraintItem);
  if (precisionPopup) PortSetControlValue(precisionPopup, precisionItem);
  frame.Show();

  // A value that is none of a menu's items shows as its first item; it is replaced only when the
  // user chooses in that menu, so that OK alone never changes a setting the user did not touch.
  bool constraintChosen = false;
  bool precisionChosen = false;
  for (;;) {
    const SInt16 hit = frame.Run();
    if (hit == kCancelItem) return false;
    if (hit == kConstraintPopupItem && constraintPopup) {
      constraintItem = PortGetControlValue(constraintPopup);
      constraintChosen = true;
    } else if (hit == kPrecisionPopupItem && precisionPopup) {
      precisionItem = PortGetControlValue(precisionPopup);
      precisionChosen = true;
    } else if (hit == kOKItem) {
      break;
    }
  }
  // The popup's value counts only if its menu was used. A stored constraint of 40 shows as 90; OK
  // alone keeps 40, while choosing 90 in the menu stores 90.
  const double newConstraint = constraintChosen ? RotationConstraintOfItem(constraintItem) : rotationConstraint;
  const double newPrecision = precisionChosen ? RotationPrecisionOfItem(precisionItem) : rotationPrecision;
  // Compared before the two assignments below, which would make the old and new values equal.
  const bool changed = newConstraint != rotationConstraint || newPrecision != rotationPrecision;
  rotationConstraint = newConstraint;
  rotationPrecision = newPrecision;
  return changed;
}

Boolean CPreferences::RunViewFactorsDialog() {
  Owned<CDLOGDirector> made(new (std::nothrow) CDLOGDirector);
  if (!made) return false;
  try {
    // A director that raises while being set up is still held by its owner, so returning false
    // from the handler also releases it.
    made->IDLOGDirector(kViewFactorsDialog, dynamic_cast<CDirectorOwner*>(gApplication));
  } catch (const CException&) {
    return false;
  }
  // From here the owner no longer holds the director, so each return below has to close it first.
  CDLOGDirector* director = made.release();  // closed below
  CDialog* dialog = director->GetDialog();
  auto* rotateField = dialog ? dynamic_cast<CDialogText*>(dialog->FindItem(kRotateFactorItem)) : nullptr;
  auto* moveField = dialog ? dynamic_cast<CDialogText*>(dialog->FindItem(kMoveFactorItem)) : nullptr;
  // Both fields are needed; with only one of them the dialog could not store a consistent pair.
  if (!rotateField || !moveField) {
    director->Close(false);
    return false;
  }
  Str255 text;
  ShowMeasurement(viewRotateFactor, gDegrees, gAngleFormat, &text);
  rotateField->SetTextString(text);
  ShowMeasurement(viewMoveFactor, gFeet, gLengthFormat, &text);
  moveField->SetTextString(text);

  Boolean changed = false;
  for (;;) {
    // A command other than OK ends the dialog with nothing stored and changed still false.
    if (director->DoModalDialog(cmdOK) != cmdOK) break;
    Str255 rotateText;
    Str255 moveText;
    rotateField->GetTextString(rotateText);
    moveField->GetTextString(moveText);
    double rotate = 0.0;
    double move = 0.0;
    // Both texts must parse before either is stored. A valid rotation beside an unreadable
    // distance changes nothing, beeps, and leaves the dialog open.
    if (ParseTyped(rotateText, gShortAngleNameTable, gAngleEntryUnit, gDegrees, &rotate) &&
        ParseTyped(moveText, gShortLengthNameTable, gLengthEntryUnit, gFeet, &move)) {
      changed = rotate != viewRotateFactor || move != viewMoveFactor;
      viewRotateFactor = rotate;
      viewMoveFactor = move;
      break;
    }
    PortBeep(1);
  }
  director->Close(false);
  return changed;
}

Boolean CPreferences::RunPerspectiveLinkDialog() {
  SettingsDialog frame(kPerspectiveLinkDialog);
  DialogPtr dialog = frame.Get();
  if (!dialog) return false;

  ControlHandle linked = ItemControl(dialog, kLinkedRadioItem);
  ControlHandle notLinked = ItemControl(dialog, kNotLinkedRadioItem);
  // The choice is a local copy, so clicks on the radio buttons do not touch the setting until OK.
  // A nonzero setting shows as linked.
  SInt16 choice = perspLinkedWithAxon ? 1 : 0;
  auto show = [&] {
    if (linked) PortSetControlValue(linked, choice == 1);
    if (notLinked) PortSetControlValue(notLinked, choice == 0);
  };
  show();
  frame.Show();

  for (;;) {
    const SInt16 hit = frame.Run();
    if (hit == kCancelItem) return false;
    if (hit == kOKItem) {
      perspLinkedWithAxon = choice;
      // True means accepted here, even when the choice is the one already stored; the rotation and
      // view factor dialogs report a change instead.
      return true;
    }
    if (hit == kLinkedRadioItem) choice = 1;
    if (hit == kNotLinkedRadioItem) choice = 0;
    // The buttons are set from the choice after every other hit, so exactly one of them shows as
    // on, whatever the click did.
    show();
  }
}

Boolean CPreferences::AskReservedSetting() { return false; }

Boolean CPreferences::AskReservedSetting2() { return false; }

// Returns 1 to go ahead and 0 to refuse. The question is skipped only for a setting of exactly 1,
// and a dialog that cannot be had counts as a refusal.
SInt16 CPreferences::ConfirmGrouping() {
  if (groupWithoutPrompting == 1) return 1;
  SettingsDialog frame(kGroupingDialog);
  if (!frame.Get()) return 0;
  frame.Show();
  return frame.RunToOKOrCancel() ? 1 : 0;
}

// ---- Settings lines ----

void CPreferences::WriteHeaderLines(std::FILE* file, VLDocument* document, double writeFactor) {
  using vltext::CheckPrint;
  constexpr std::int32_t kContext = kDEErrorErrorWritingFile;
  static const Str255 kWhere("VLDocument::WriteHeader");

  // Every conversion first, so that a unit that cannot be converted writes nothing.
  char lengthText[256];
  char angleText[256];
  double gridSize = 0.0;
  double gridSpacing = 0.0;
  double snapSpacing = 0.0;
  double handleDistance = 0.0;
  double wallThickness = 0.0;
  double constraint = 0.0;
  double precision = 0.0;
  double rotateFactor = 0.0;
  double moveFactor = 0.0;
  try {
    UnitToNameTableScope names(gDisplayNameTable);
    lengthFormat.ToString(lengthText, sizeof lengthText);
    angleFormat.ToString(angleText, sizeof angleText);
    double halfSize = 0.0;
    double spacing = 0.0;
    document->GetBackgroundGrid(&halfSize, &spacing);
    // The document keeps half the grid's size, while the file holds the whole: a half size of 50
    // is written as 100, and ReadHeaderLines halves it again.
    gridSize = InUnit(2.0 * halfSize, gFeet, gLengthEntryUnit);
    gridSpacing = InUnit(spacing, gFeet, gLengthEntryUnit);
    snapSpacing = InUnit(document->GetSnapGridSpacing(), gFeet, gLengthEntryUnit);
    handleDistance = InUnit(snapToHandleDistance, gFeet, gLengthEntryUnit);
    wallThickness = InUnit(document->GetWallThickness(), gFeet, gLengthEntryUnit);
    constraint = InUnit(rotationConstraint, gDegrees, gAngleEntryUnit);
    precision = InUnit(rotationPrecision, gDegrees, gAngleEntryUnit);
    rotateFactor = InUnit(viewRotateFactor, gDegrees, gAngleEntryUnit);
    moveFactor = InUnit(viewMoveFactor, gFeet, gLengthEntryUnit);
  } catch (UnitBase::Error) {
    // The three kinds of conversion error become one writing error, so the caller handles them
    // like a failed print.
    ThrowError(kContext, kWhere);
  } catch (Format::Error) {
    ThrowError(kContext, kWhere);
  } catch (Measurement::Error) {
    ThrowError(kContext, kWhere);
  }

  CheckPrint(std::fprintf(file, "\n"), kContext);
  // The units lines go first, because the reader takes the bare numbers on later lines in the
  // units named here. The values above are converted to the entry units for the same reason.
  CheckPrint(std::fprintf(file, "LengthUnits: %s\n", lengthText), kContext);
  CheckPrint(std::fprintf(file, "AngleUnits: %s\n", angleText), kContext);
  const vltext::RecordInWriting record("the settings lines");
  vltext::WriteNumber(file, "BackgroundGridSizeAndSpacing: ", gridSize, ", ", kContext, 12);
  vltext::WriteNumber(file, "", gridSpacing, "\n", kContext, 12);
  VLArray* objects = document->GetObjectList();
  // With no objects the line is left out. The point is the reference point of the list's first
  // item, which the reader moves back to it.
  if (objects && objects->GetNumItems() > 0) {
    Vector3d point;
    if (auto* section = static_cast<VLUser3DObject*>(objects->PointerAt(1))) section->GetReferencePoint(&point);
    double components[3] = {point.x, point.y, point.z};
    // Tiny remainders of arithmetic, such as 3e-17, are written as plain 0. The test is made in
    // model units, before the factor is applied.
    for (double& c : components) c = std::fabs(c) < 1e-6 ? 0.0 : c * writeFactor;
    vltext::WriteNumber(file, "SectionPoint: ", components[0], " ", kContext);
    vltext::WriteNumber(file, "", components[1], " ", kContext);
    vltext::WriteNumber(file, "", components[2], "\n", kContext);
  }
  vltext::WriteNumber(file, "SnapGridSpacing: ", snapSpacing, "\n", kContext, 12);
  vltext::CheckStream(file, kContext);

  CheckPrint(std::fprintf(file, "\n"), kContext);
  vltext::WriteNumber(file, "SnapToHandleDistance: ", handleDistance, "\n", kContext, 12);
  vltext::WriteNumber(file, "WallifyThickness: ", wallThickness, "\n", kContext, 12);
  CheckPrint(std::fprintf(file, "CircleFaceting: %d\n", circleFaceting), kContext);
  vltext::WriteNumber(file, "RotationConstraint: ", constraint, "\n", kContext, 12);
  vltext::WriteNumber(file, "RotationPrecision: ", precision, "\n", kContext, 12);
  CheckPrint(std::fprintf(file, "PerspLinkedWithAxon: %d\n", perspLinkedWithAxon), kContext);
  vltext::WriteNumber(file, "ViewRotateFactor: ", rotateFactor, "\n", kContext, 12);
  vltext::WriteNumber(file, "ViewMoveFactor: ", moveFactor, "\n", kContext, 12);
  vltext::CheckStream(file, kContext);

  CheckPrint(std::fprintf(file, "\n"), kContext);
  CheckPrint(std::fprintf(file, "SunStudyWidthAndHeight: %d, %d\n", sunStudy.imageWidth, sunStudy.imageHeight),
             kContext);
  CheckPrint(std::fprintf(file, "SunStudyFrameCount: %d\n", sunStudy.frameCount), kContext);
  CheckPrint(std::fprintf(file, "SunStudyQuickTime: %d\n", sunStudy.quickTime), kContext);
  CheckPrint(std::fprintf(file, "SunStudyPICT: %d\n", sunStudy.pict), kContext);
  // Two digits with leading zeros, so five past nine is written as 09:05.
  CheckPrint(std::fprintf(file, "SunStudyStartTime: %02d:%02d\n", sunStudy.startHour, sunStudy.startMinute),
             kContext);
  CheckPrint(std::fprintf(file, "SunStudyEndTime: %02d:%02d\n", sunStudy.endHour, sunStudy.endMinute), kContext);
  vltext::CheckStream(file, kContext);
}

bool CPreferences::ReadMeasurementLine(std::istream& in, char delimiter, Boolean angle, const UnitBase& bareUnit,
                                       double* out) {
  vltext::SkipBlanks(in);
  // The position is taken after the blanks, so that a failure is placed at the start of the
  // measurement.
  const std::streampos start = in.tellg();
  std::string text;
  if (!vltext::ReadRestOfLine(in, delimiter, &text)) return false;
  // The bare unit comes from the caller; the angle flag picks the unit names and whether the
  // result is in degrees or feet. Callers use the result only when the return is true, so a bad
  // line leaves the setting alone.
  Str255 typed(text);
  const NameToUnitTable& names = angle ? gShortAngleNameTable : gShortLengthNameTable;
  if (!ParseTyped(typed, names, bareUnit, angle ? gDegrees : gFeet, out)) {
    vltext::FailAt(in, start, nullptr);
    return false;
  }
  return true;
}

void CPreferences::ReadHeaderLines(std::istream& in, SInt32 code, char delimiter, VLDocument* document) {
  // Bare angles take the first unit of the current angle format, which is the default format until
  // an angle units line is read. Lengths differ: their bare unit is a field of its own, feet by
  // default, whatever the default length format shows.
  const UnitBase angleUnit = angleFormat.UsedUnits() > 0 ? angleFormat.units[0] : gInvalidUnit;
  double value = 0.0;
  SInt16 number = 0;

  switch (code) {
    case kLengthUnitsLine:
    case kAngleUnitsLine: {
      const bool isLength = code == kLengthUnitsLine;
      vltext::SkipBlanks(in);
      const std::streampos start = in.tellg();
      std::string text;
      if (!vltext::ReadRestOfLine(in, delimiter, &text)) return;
      Format format;
      try {
        // Parsed into a local first, so a line that fails leaves the format, the unit and the
        // globals as they were.
        format = Format(std::string_view(text), isLength ? gLengthNameTable : gAngleNameTable);
      } catch (Format::Error) {
        vltext::FailAt(in, start, nullptr);
        return;
      }
      // The first unit is used below as the unit for bare numbers, so a format without one cannot
      // be accepted.
      if (format.UsedUnits() == 0) {
        vltext::FailAt(in, start, "a units line names no unit");
        return;
      }
      if (isLength) {
        lengthFormat = format;
        lengthUnit = format.units[0];
        // The globals follow the file as well, so that the dialogs show and parse in its units,
        // and WriteHeaderLines converts to the same unit that its units line names.
        gLengthFormat = format;
        gLengthEntryUnit = format.units[0];
      } else {
        angleFormat = format;
        gAngleFormat = format;
        gAngleEntryUnit = format.units[0];
      }
      return;
    }
    case kSnapToHandleDistanceLine:
      if (ReadMeasurementLine(in, delimiter, false, lengthUnit, &value)) snapToHandleDistance = value;
      return;
    case kViewMoveFactorLine:
      if (ReadMeasurementLine(in, delimiter, false, lengthUnit, &value)) viewMoveFactor = value;
      return;
    case kViewRotateFactorLine:
      if (ReadMeasurementLine(in, delimiter, true, angleUnit, &value)) viewRotateFactor = value;
      return;
    case kRotationConstraintLine:
      if (ReadMeasurementLine(in, delimiter, true, angleUnit, &value)) rotationConstraint = value;
      return;
    case kRotationPrecisionLine:
      if (ReadMeasurementLine(in, delimiter, true, angleUnit, &value)) rotationPrecision = value;
      return;

    case kBackgroundGridLine: {
      vltext::SkipBlanks(in);
      const std::streampos start = in.tellg();
      std::string text;
      if (!vltext::ReadRestOfLine(in, delimiter, &text)) return;
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos) return;  // one number and no comma changes nothing
      double size = 0.0;
      double spacing = 0.0;
      // The grid is drawn line by line at that spacing: it needs a positive spacing and few
      // enough lines for its point count.
      if (!ParseTyped(Str255(text.substr(0, comma)), gShortLengthNameTable, lengthUnit, gFeet, &size) ||
          !ParseTyped(Str255(text.substr(comma + 1)), gShortLengthNameTable, lengthUnit, gFeet, &spacing)) {
        vltext::FailAt(in, start, nullptr);
        return;
      }
      // A line count of 0 means the pair cannot be drawn as a grid, and the stream fails instead
      // of the document taking it.
      if (GridLineCount(size, spacing) == 0) {
        vltext::FailAt(in, start, "the grid's size or spacing gives no grid");
        return;
      }
      // Tested only after the checks, so a malformed line fails even when no document is given.
      if (!document) return;
      // The file's whole size is halved for the document: "100, 10" sets a half size of 50 and a
      // spacing of 10. The model bounds are then recomputed with the new grid in place.
      document->SetBackgroundGrid(size / 2.0, spacing);
      document->RecomputeModelBounds();
      return;
    }
    case kSnapGridSpacingLine: {
      vltext::SkipBlanks(in);
      // Remembered here as well, because a value that parses but is not positive is refused only
      // after the line has been read.
      const std::streampos start = in.tellg();
      if (!ReadMeasurementLine(in, delimiter, false, lengthUnit, &value)) return;
      // Points snap to multiples of the spacing, which must therefore be positive.
      if (value <= 0.0) {
        vltext::FailAt(in, start, "the snap grid spacing is not positive");
        return;
      }
      if (document) document->SetSnapGridSpacing(value);
      return;
    }
    case kWallifyThicknessLine:
      // The parse comes first in the condition, so the line is read and checked even without a
      // document.
      if (ReadMeasurementLine(in, delimiter, false, lengthUnit, &value) && document) document->SetWallThickness(value);
      return;
    case kSectionPointLine: {
      double point[3] = {};
      // All three numbers are read before the object list is looked at, so the line is consumed
      // even if there is nothing to move.
      for (double& c : point)
        if (!vltext::ReadDouble(in, &c)) return;
      VLArray* objects = document ? document->GetObjectList() : nullptr;
      if (!objects || objects->GetNumItems() == 0) return;
      double readFactor = 0.0;
      try {
        // The coordinates are bare numbers in the file's length unit, so this line depends on the
        // units line before it. In inches the factor is 1/12, and 24 becomes 2 feet.
        readFactor = lengthUnit.Ratio(gFeet);
      } catch (UnitBase::Error) {
        in.setstate(std::ios::failbit);
        return;
      }
      auto* section = static_cast<VLUser3DObject*>(objects->PointerAt(1));
      if (!section) return;
      Vector3d reference;
      section->GetReferencePoint(&reference);
      // The object is moved by the difference, not set to the point: a target of 2 feet with the
      // reference at 0.5 gives an offset of 1.5.
      const Vector3d offset{point[0] * readFactor - reference.x, point[1] * readFactor - reference.y,
                            point[2] * readFactor - reference.z};
      section->Move(&offset);
      return;
    }

    case kCircleFacetingLine:
      // The same limits as in AskCircleFaceting, so a file cannot bring in a faceting that the
      // dialog would refuse.
      if (vltext::ReadShortInRange(in, kMinCircleFaceting, kMaxCircleFaceting, &number)) circleFaceting = number;
      return;
    case kPerspLinkedLine:
      if (vltext::ReadShortInRange(in, 0, 1, &number)) perspLinkedWithAxon = number;
      return;
    case kGroupWithoutPromptingLine:
      if (vltext::ReadShortInRange(in, 0, 1, &number)) groupWithoutPrompting = number;
      return;

    case kSunStudySizeLine: {
      SInt16 width = 0;
      SInt16 height = 0;
      // Width and height go to locals, and both must read before either is stored, so a bad height
      // does not leave a new width beside the old height. The comma between them may be missing.
      if (!vltext::ReadShortInRange(in, 1, 32767, &width)) return;
      vltext::TakeIfNext(in, ',');
      if (!vltext::ReadShortInRange(in, 1, 32767, &height)) return;
      sunStudy.imageWidth = width;
      sunStudy.imageHeight = height;
      return;
    }
    case kSunStudyFrameCountLine:
      if (vltext::ReadShortInRange(in, 1, 32767, &number)) sunStudy.frameCount = number;
      return;
    case kSunStudyQuickTimeLine:
      if (vltext::ReadShortInRange(in, 0, 1, &number)) sunStudy.quickTime = number;
      return;
    case kSunStudyPICTLine:
      if (vltext::ReadShortInRange(in, 0, 1, &number)) sunStudy.pict = number;
      return;
    case kSunStudyStartTimeLine:
    case kSunStudyEndTimeLine: {
      SInt16 hour = 0;
      SInt16 minute = 0;
      // The start and end lines share this parsing. Hour and minute are stored together once both
      // are in range, so a bad minute leaves the old time whole.
      if (!vltext::ReadShortInRange(in, 0, SunStudySettings::kLastHour, &hour)) return;
      vltext::TakeIfNext(in, ':');
      if (!vltext::ReadShortInRange(in, 0, SunStudySettings::kLastMinute, &minute)) return;
      if (code == kSunStudyStartTimeLine) {
        sunStudy.startHour = hour;
        sunStudy.startMinute = minute;
      } else {
        sunStudy.endHour = hour;
        sunStudy.endMinute = minute;
      }
      return;
    }
    // An unknown code changes no setting and reads nothing from the stream.
    default:
      return;
  }
}
