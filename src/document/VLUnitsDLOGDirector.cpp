/*
 * Runs the units and grids dialog on its own copies of two formats and three lengths. Pane
 * notifications enter through OnProviderChange: typing only flags a value as edited, while a
 * pop-up choice becomes a command that DoCommand passes to ApplyFormatCommand. AcceptValues parses
 * the edited texts, both before a format changes and when the dialog closes with validation, and
 * FillDialog writes the accepted state back to the panes. The flags tie these together, since an
 * edited value is parsed but not overwritten, and an accepted one the reverse.
 */
#include "VLUnitsDLOGDirector.h"

#include "Alerts.h"
#include "CApplication.h"
#include "CDialog.h"
#include "CDialogText.h"
#include "CException.h"
#include "CPopupMenu.h"
#include "GridLimits.h"
#include "NameToUnitTable.h"
#include "PString.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "VLPopupPane.h"
#include "VLProgramSettings.h"
#include "VLUnitsDLOGDialog.h"

namespace {

// The pop-ups in the order of the director's array.
constexpr SInt16 kPopupItems[6] = {
    VLUnitsDLOGDirector::kLengthFormatItem, VLUnitsDLOGDirector::kLengthDecimalsItem,
    VLUnitsDLOGDirector::kLengthFractionItem, VLUnitsDLOGDirector::kAngleFormatItem,
    VLUnitsDLOGDirector::kAngleDecimalsItem, VLUnitsDLOGDirector::kAngleFractionItem};
// Indexes into the director's pop-up array; their order has to match kPopupItems, from which that
// array is filled.
enum { kLengthFormatPopup, kLengthDecimalsPopup, kLengthFractionPopup, kAngleFormatPopup, kAngleDecimalsPopup,
       kAngleFractionPopup };

// The text of each value (in the order of VLUnitsDLOGDirector::Value).
constexpr SInt16 kValueItems[3] = {VLUnitsDLOGDirector::kGridSpacingItem, VLUnitsDLOGDirector::kGridSizeItem,
                                   VLUnitsDLOGDirector::kSnapSpacingItem};
// The values in the order their texts stand in the dialog, which is the order a refusal names.
constexpr VLUnitsDLOGDirector::Value kDialogOrder[3] = {
    VLUnitsDLOGDirector::kSnapSpacing, VLUnitsDLOGDirector::kGridSpacing, VLUnitsDLOGDirector::kGridSize};

bool InRange(long command, long first, long last) { return command >= first && command <= last; }

// Format::operator== leaves the precision out; a change of precision is a change here.
bool SameFormat(const Format& a, const Format& b) {
  return a == b && a.precision == b.precision && a.reductionDivisor == b.reductionDivisor;
}

}  // namespace

void VLUnitsDLOGDirector::IVLUnitsDLOGDirector(SInt16 dialogID, CDirectorOwner* supervisor, const Format& length,
                                               const Format& angle, double gridSpacing, double gridSize,
                                               double snapSpacing) {
  lengthFormat = length;
  angleFormat = angle;
  values[kGridSpacing] = gridSpacing;
  values[kGridSize] = gridSize;
  values[kSnapSpacing] = snapSpacing;
  // The flags must be valid before FillDialog runs at the end, as it writes only the texts of
  // valid values.
  for (SInt32& flag : flags) flag = kValueValid;
  changed = false;
  IDialogDirector(supervisor);
  AdoptDialog(new VLUnitsDLOGDialog,
              [this, dialogID](CDLOGDialog* dialog) { dialog->IDLOGDialog(dialogID, gDesktop, this); });
  CDialog* dialog = GetDialog();
  for (int i = 0; i < 6; ++i) {
    // A missing item and one of another class both give null here, and either ends in the failure
    // below.
    popups[i] = dialog ? dynamic_cast<VLPopupPane*>(dialog->FindItem(kPopupItems[i])) : nullptr;
    if (!popups[i]) Failure(resNotFound, 0);
    AttachToProvider(popups[i]);
  }
  for (int i = 0; i < 3; ++i) {
    texts[i] = dialog ? dynamic_cast<CDialogText*>(dialog->FindItem(kValueItems[i])) : nullptr;
    if (!texts[i]) Failure(resNotFound, 0);
    texts[i]->SetMaxLength(kTextLimit);
    AttachToProvider(texts[i]);
  }
  FillDialog();
}

// ---- Showing ----

bool VLUnitsDLOGDirector::ApplicationFormat(bool length, long index, Format* format) {
  const VLProgramSettings* application = ProgramSettings();
  const long count = length ? VLProgramSettings::kLengthFormatCount : VLProgramSettings::kAngleFormatCount;
  if (!application || index < 0 || index >= count) return false;
  *format = length ? (&application->GetMilesFormat())[index] : application->GetAngleFormats()[index];
  return true;
}

void VLUnitsDLOGDirector::MarkCommand(VLPopupPane* popup, long command) {
  const SInt16 item = VLUnitsDLOGDialog::CommandItem(popup, command);
  // When no item names the command, the pop-up keeps its earlier mark.
  if (item != 0 && popup->GetValue() != item) popup->SetValue(item);
}

void VLUnitsDLOGDirector::ShowPrecision(const Format& format, VLPopupPane* decimals, VLPopupPane* fraction,
                                        long decimalsBase, long fractionBase) {
  const bool inDecimals = format.style == Format::kDecimals;
  VLPopupPane* shown = inDecimals ? decimals : fraction;
  VLPopupPane* hidden = inDecimals ? fraction : decimals;
  hidden->Hide();
  // The precision is added to the base to find the item: a length format with 2 decimals marks
  // 8892, one in sixteenths marks 9016.
  MarkCommand(shown, (inDecimals ? decimalsBase : fractionBase) + format.precision);
  shown->Show();
}

void VLUnitsDLOGDirector::FillDialog() {
  if (const VLProgramSettings* application = ProgramSettings()) {
    const long length = cmdFirstLengthFormat + application->FindLengthFormat(lengthFormat);
    if (length <= cmdLastLengthFormat) MarkCommand(popups[kLengthFormatPopup], length);
    const long angle = cmdFirstAngleFormat + application->FindAngleFormat(angleFormat);
    if (angle <= cmdLastAngleFormat) MarkCommand(popups[kAngleFormatPopup], angle);
  }
  ShowPrecision(lengthFormat, popups[kLengthDecimalsPopup], popups[kLengthFractionPopup], cmdLengthDecimalsBase,
                cmdLengthFractionBase);
  ShowPrecision(angleFormat, popups[kAngleDecimalsPopup], popups[kAngleFractionPopup], cmdAngleDecimalsBase,
                cmdAngleFractionBase);
  for (int i = 0; i < 3; ++i) {
    // An edited text is left as typed, so a refused entry survives a change of format and can
    // still be corrected.
    if (flags[i] != kValueValid) continue;
    texts[i]->SetTextString(Str255(vltext::ShowMeasurement(values[i], gFeet, lengthFormat)));
    texts[i]->Refresh();
  }
}

// ---- Commands ----

bool VLUnitsDLOGDirector::ApplyFormatCommand(long command) {
  // Length formats and decimals lie below 8901, but length fractions lie above the angle formats
  // and decimals and need their own test. So 8892 and 9016 are length commands, 8992 and 9516
  // angle commands.
  const bool length = command < cmdFirstAngleFormat || InRange(command, cmdLengthFractionBase, cmdLastLengthFraction);
  Format& format = length ? lengthFormat : angleFormat;
  // Changes go into a copy, so the early returns below leave the held format untouched.
  Format updated = format;
  if (InRange(command, cmdFirstLengthFormat, cmdLastLengthFormat) ||
      InRange(command, cmdFirstAngleFormat, cmdLastAngleFormat)) {
    if (!ApplicationFormat(length, command - (length ? cmdFirstLengthFormat : cmdFirstAngleFormat), &updated))
      return false;
  } else if (InRange(command, cmdLengthDecimalsBase, cmdLastLengthDecimals) ||
             InRange(command, cmdAngleDecimalsBase, cmdLastAngleDecimals)) {
    if (format.style != Format::kDecimals) return false;
    updated.precision = SInt32(command - (length ? cmdLengthDecimalsBase : cmdAngleDecimalsBase));
  } else {
    // Whatever matched no earlier range is taken as a fraction command, so the caller must have
    // checked the ranges, as DoCommand does. For 9016 the precision becomes 16.
    if (format.style != Format::kFractions) return false;
    updated.precision = SInt32(command - (length ? cmdLengthFractionBase : cmdAngleFractionBase));
  }
  // Typed values are read before the format changes, because a bare number takes the current
  // format's first unit: a 6 typed under inches must not turn into 6 feet. A refused value does
  // not stop the format change.
  AcceptValues();
  // Choosing what the format already is changes nothing.
  if (!SameFormat(updated, format)) {
    format = updated;
    changed = true;
  }
  // Needed even when the format stayed the same, since values just accepted are rewritten in its
  // notation.
  FillDialog();
  return true;
}

void VLUnitsDLOGDirector::DoCommand(long command) {
  // The fraction ranges start one past their base, as the base itself would mean a denominator of
  // 0. The decimals ranges include theirs, since 0 decimals is a valid precision.
  const bool ours = InRange(command, cmdFirstLengthFormat, cmdLastLengthFormat) ||
                    InRange(command, cmdLengthDecimalsBase, cmdLastLengthDecimals) ||
                    InRange(command, cmdLengthFractionBase + 1, cmdLastLengthFraction) ||
                    InRange(command, cmdFirstAngleFormat, cmdLastAngleFormat) ||
                    InRange(command, cmdAngleDecimalsBase, cmdLastAngleDecimals) ||
                    InRange(command, cmdAngleFractionBase + 1, cmdLastAngleFraction);
  if (ours)
    ApplyFormatCommand(command);
  else
    CDLOGDirector::DoCommand(command);
}

void VLUnitsDLOGDirector::OnProviderChange(CCollaborator* provider, long reason, void* info) {
  if (reason == kDialogTextChanged && info) {
    const SInt16 item = *static_cast<const SInt16*>(info);
    for (int i = 0; i < 3; ++i)
      if (provider == texts[i] && kValueItems[i] == item) flags[i] = kValueEdited;
    return;
  }
  if (reason == kPopupPaneChoice && info) {
    for (VLPopupPane* popup : popups) {
      if (provider != popup) continue;
      // An item without a command gives 0, and choosing it does nothing.
      if (const long command = VLUnitsDLOGDialog::ItemCommand(popup, *static_cast<const SInt16*>(info)))
        DoCommand(command);
      return;
    }
  }
  CDLOGDirector::OnProviderChange(provider, reason, info);
}

// ---- Accepting the typed values ----

bool VLUnitsDLOGDirector::ReadLength(Value which, double* feet) const {
  Str255 text;
  texts[which]->GetTextString(text);
  // A bare number is in the first unit of the format being edited.
  const UnitBase& bare = lengthFormat.UsedUnits() > 0 ? lengthFormat.units[0] : gFeet;
  return vltext::ParseMeasurement(PStrToStd(text), gShortLengthNameTable, bare, gFeet, feet);
}

Boolean VLUnitsDLOGDirector::AcceptValues() {
  refusedItem = 0;
  // Starting from the held values lets the grid check below pair a newly typed spacing with the
  // existing size, or the other way round.
  double typed[3] = {values[0], values[1], values[2]};
  bool taken[3] = {};
  for (Value which : kDialogOrder) {
    // Untouched texts are not parsed again, so rounding in the shown text cannot alter a held
    // value.
    if (flags[which] != kValueEdited) continue;
    double feet = 0.0;
    // Points snap to multiples of a spacing and the grid draws a line at each: each must be
    // above 0, and no length beyond the model's extent is meant.
    if (ReadLength(which, &feet) && feet > 0.0 && feet <= kMostLength) {
      typed[which] = feet;
      taken[which] = true;
    } else if (!refusedItem) {
      // Only the first refusal in dialog order is kept. The value's flag stays edited, which makes
      // the final result false.
      refusedItem = kValueItems[which];
    }
  }
  // The grid's size and spacing together must make a grid the painting layer can draw.
  if ((taken[kGridSpacing] || taken[kGridSize]) && GridLineCount(typed[kGridSize], typed[kGridSpacing]) == 0) {
    // The spacing is named if it was typed, otherwise the size. Both are then dropped, so the held
    // pair stays as it was, while a good snap spacing is still taken.
    if (!refusedItem) refusedItem = kValueItems[taken[kGridSpacing] ? kGridSpacing : kGridSize];
    taken[kGridSpacing] = taken[kGridSize] = false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!taken[i]) continue;
    // Retyping the same length clears the edited flag without counting as a change.
    if (typed[i] != values[i]) changed = true;
    values[i] = typed[i];
    flags[i] = kValueValid;
  }
  return flags[0] == kValueValid && flags[1] == kValueValid && flags[2] == kValueValid;
}

Boolean VLUnitsDLOGDirector::EndDialog(long command, Boolean validate) {
  // Without validation the typed texts are not looked at, and the dialog can close with edits
  // still pending.
  if (validate && !AcceptValues()) {
    PortBeep(1);
    if (CDialogText* refused = refusedItem ? dynamic_cast<CDialogText*>(GetDialog()->FindItem(refusedItem)) : nullptr) {
      // The refused text gets the keyboard and is selected whole, so the next typing replaces it.
      refused->BecomeCommandTarget(true);
      refused->SelectAll(true);
    }
    return false;
  }
  return CDLOGDirector::EndDialog(command, validate);
}
