/*
 * Runs the modal settings dialog of the sun scale, from the control panel's command to the changed
 * diagram. RunSunScaleDialog copies the scale's current state into a Values block, Fill writes it
 * into the items, and DoCommand lets OK through only when Read accepts what stands there. After
 * the modal loop the items are read a second time and handed to SetParameters, so the director
 * must stay open until then. The plug-in's dialog-open flag is set before the director is made and
 * cleared on the normal and the failing way out.
 */
#include "UMBSunScaleDialog.h"

#include <cstdio>
#include <string>

#include "Alerts.h"
#include "CApplication.h"
#include "CCheckBox.h"
#include "CDialog.h"
#include "CDialogText.h"
#include "CWindow.h"
#include "DPPlugin.h"
#include "PString.h"
#include "Q3.h"
#include "Resources.h"
#include "UMBPanelPanes.h"
#include "UMBSunScale.h"
#include "UmbPreferences.h"
#include "UmbrascopeControlPanel.h"
#include "UmbrascopePlugin.h"
#include "base/CException.h"

namespace {

constexpr SInt16 kTitles = 7006;
constexpr SInt16 kTitleItem = 2;
constexpr std::size_t kSpacingChars = 11;

// A missing item, or one that is no edit text, answers an empty string, which Scan refuses.
std::string ItemText(CView* item) {
  auto* text = dynamic_cast<CEditText*>(item);
  if (!text) return std::string();
  Str255 chars;
  text->GetTextString(chars);
  return std::string(PortPascalToC(chars));
}

void SetItemText(CView* item, const std::string& value) {
  // Left as the dialog lays its texts out: right-aligned, an unwrapped dialog text would stand
  // outside its box.
  if (auto* text = dynamic_cast<CEditText*>(item)) {
    text->SetTextString(Str255(""));
    text->SetTextString(Str255(value));
  }
}

// The whole text as a number of the format ("%d" or "%f"), nothing left over but spaces.
template <class Number>
bool Scan(const std::string& text, const char* format, Number* value) {
  // The extra %1s catches the first character after the number that is not blank: "12 " converts
  // one value and passes, "12x" converts two and fails. It stores one character and its
  // terminator, hence the size of 2.
  char rest[2] = "";
  return std::sscanf(text.c_str(), (std::string(format) + " %1s").c_str(), value, rest) == 1;
}

}  // namespace

CView* TSunScaleDialogDirector::Item(SInt16 item) const {
  CDialog* dialog = GetDialog();
  return dialog ? dialog->FindItem(item) : nullptr;
}

bool TSunScaleDialogDirector::Checked(SInt16 item) const {
  auto* box = dynamic_cast<CCheckBox*>(Item(item));
  return box && box->GetValue() == 1;
}

void TSunScaleDialogDirector::Check(SInt16 item) {
  if (auto* box = dynamic_cast<CCheckBox*>(Item(item))) box->SetValue(1);
}

void TSunScaleDialogDirector::Fill(const Values& values) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", long(values.rings));
  SetItemText(Item(kRingsItem), text);
  SetItemText(Item(kSpacingItem), UmbLengthText(owner_, values.spacing, kSpacingChars));
  // No digit for 0: a step of 0 shows five spaces.
  std::snprintf(text, sizeof text, "%5.0d", int(values.stepMinutes));
  SetItemText(Item(kStepItem), text);
  if (auto* box = dynamic_cast<CCheckBox*>(Item(kLinesItem))) box->SetValue(values.lines ? 1 : 0);
  if (auto* box = dynamic_cast<CCheckBox*>(Item(kFilledItem))) box->SetValue(values.filled ? 1 : 0);
}

// Everything is gathered in a local block and copied out at the end, so a refused entry leaves the
// caller's values as they were.
bool TSunScaleDialogDirector::Read(Values* values) {
  Values read;
  int rings = 0;
  float step = 0;
  if (!Scan(ItemText(Item(kRingsItem)), "%d", &rings) || rings < 0 || rings > UMBSunScale::kMaxRings) return false;
  if (!UmbParseLength(owner_, ItemText(Item(kSpacingItem)), &read.spacing)) return false;
  // Written as a negated range so that "nan", which %f accepts, is refused too: every comparison
  // with it is false.
  if (!Scan(ItemText(Item(kStepItem)), "%f", &step) || !(step >= 1.0f && step <= 60.0f)) return false;
  read.rings = rings;
  read.stepMinutes = step;
  read.lines = Checked(kLinesItem);
  read.filled = Checked(kFilledItem);
  *values = read;
  return true;
}

void TSunScaleDialogDirector::DoCommand(long command) {
  switch (command) {
    case kOK: {
      // These values only decide whether the dialog may end; RunSunScaleDialog reads the items
      // again for use.
      Values values;
      if (Read(&values))
        EndDialog(kOK, false);
      else
        PortBeep(UmbrascopePlugin::kRefusedBeep);
      break;
    }
    case kCancel:
      EndDialog(kCancel, false);
      if (itsWindow) itsWindow->Hide();
      break;
    // When the command finds both boxes off, the box that sent it is checked again. To swap
    // renderings the user therefore turns the other one on first.
    case kFilledCommand:
    case kLinesCommand:
      // One of the two renderings stays on.
      if (!Checked(kFilledItem) && !Checked(kLinesItem)) Check(command == kFilledCommand ? kFilledItem : kLinesItem);
      CDirector::DoCommand(command);
      break;
    default:
      CDirector::DoCommand(command);
      break;
  }
}

void UmbrascopeControlPanel::RunSunScaleDialog() {
  UMBSunScale* scale = plugin_->GetSunScale();
  if (!scale) {
    PortBeep(UmbrascopePlugin::kRefusedBeep);
    return;
  }
  UmbrascopePlugin::SetDialogOpen(true);
  // The non-throwing new leaves a null for FailNIL to report inside the try block, where the
  // handler also clears the dialog-open flag.
  auto* director = new (std::nothrow) TSunScaleDialogDirector(*plugin_);
  long ended = TSunScaleDialogDirector::kCancel;
  try {
    FailNIL(director);
    director->IDLOGDirector(TSunScaleDialogDirector::kDialogID, gApplication);
    if (CDialog* dialog = director->GetDialog()) {
      dialog->SetDefaultCmd(TSunScaleDialogDirector::kOK);
      Str255 title;
      PortGetListString(title, kTitles, kTitleItem);
      // An empty list string leaves the dialog the title it already has.
      if (title[0]) dialog->SetTitle(title);
    }
    TSunScaleDialogDirector::Values values;
    values.rings = scale->RingCount();
    values.spacing = scale->RingSpacing();
    values.stepMinutes = scale->StepMinutes();
    values.lines = scale->DrawLines();
    values.filled = scale->DrawFilled();
    director->Fill(values);
    ended = director->DoModalDialog(TSunScaleDialogDirector::kOK);
    if (ended == TSunScaleDialogDirector::kOK && director->Read(&values)) {
      scale->SetParameters(values.rings, values.spacing, values.stepMinutes, values.lines, values.filled);
      plugin_->CommitDocumentChange();
      DoCommand(kShowOptions);
    }
  } catch (...) {
    // The director is null here when its allocation failed; the exception goes on to the caller
    // once the flag is cleared.
    if (director) director->Close(false);
    UmbrascopePlugin::SetDialogOpen(false);
    throw;
  }
  director->Close(false);
  UmbrascopePlugin::SetDialogOpen(false);
}
