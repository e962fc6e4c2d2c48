// The study point of the control panel: its coordinates in the E, S and H fields, its shade
// intervals and total, and the check-point scroll bar.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CStaticText.h"
#include "PString.h"
#include "TextEdit.h"
#include "UMBCheckPoints.h"
#include "Q3.h"
#include "UMBSunScale.h"
#include "UmbPreferences.h"
#include "UmbRecords.h"
#include "UmbrascopeControlPanel.h"
#include "UmbrascopePlugin.h"
#include "base/CArray.h"

namespace {

// A marker rather than a distance: StepCheckPoint swaps it, with either sign, for a page worked
// out from the number of passing points.
constexpr long kPageStep = 9999;
constexpr std::size_t kCoordinateBuffer = 15;  // at most 14 characters and the zero byte

}  // namespace

// Letters other than these three, lower case included, give null, so a caller with an unchecked
// letter has to test the result.
UMBTextEntryPane* UmbrascopeControlPanel::Field(char which) const {
  switch (which) {
    case 'E': return eField_;
    case 'S': return sField_;
    case 'H': return hField_;
    default: return nullptr;
  }
}

// ---- Fields ----

void UmbrascopeControlPanel::WriteCoordinate(UMBTextEntryPane* field, double value) {
  field->SetJustification(teFlushRight);
  field->SetTextString(Str255(UmbLengthText(*plugin_, value, kCoordinateBuffer - 1)));
  // The number behind the text is remembered per field, in the slot order E, S, H, so that
  // ReadCoordinate has something to fall back on when the typed text is no length.
  if (field == eField_) shown_[0] = float(value);
  if (field == sField_) shown_[1] = float(value);
  if (field == hField_) shown_[2] = float(value);
}

float UmbrascopeControlPanel::ReadCoordinate(UMBTextEntryPane* field) {
  // A field that is neither E nor S counts as H, so only the three coordinate fields may be
  // passed.
  const int slot = field == eField_ ? 0 : field == sField_ ? 1 : 2;
  Str255 text;
  field->GetTextString(text);
  double value = 0;
  if (!UmbParseLength(*plugin_, std::string(PortPascalToC(text)), &value)) {
    // Not a length: the coordinate stays what the field showed, and the field shows it again.
    WriteCoordinate(field, shown_[slot]);
    return shown_[slot];
  }
  // The parsed value becomes the new fallback; the field's text is left as typed, and rewriting it
  // is up to the caller.
  shown_[slot] = float(value);
  return float(value);
}

// E, S and H stand for the model's x, z and y. That is why callers pass the results on in the
// order e, h, s.
void UmbrascopeControlPanel::ReadStudyPoint(float* e, float* s, float* h) {
  *e = ReadCoordinate(eField_);
  *s = ReadCoordinate(sField_);
  *h = ReadCoordinate(hField_);
}

void UmbrascopeControlPanel::FormatTotal(const shadowlib::UmbDms& total, char* text) {
  // Minutes and seconds are padded with a zero and degrees with a space: 3, 5, 0 gives " 3:05:00".
  // The caller's buffer must hold 24 bytes, the limit given here.
  std::snprintf(text, 24, "%s%d:%s%d:%s%d", total.degrees < 10 ? " " : "", total.degrees, total.minutes < 10 ? "0" : "",
                total.minutes, total.seconds < 10 ? "0" : "", total.seconds);
}

void UmbrascopeControlPanel::ShowTotal(const shadowlib::UmbDms& total) {
  char text[24];
  FormatTotal(total, text);
  total_->SetTextString(Str255(text));
  total_->SetJustification(teFlushLeft);
}

// With a count of 0 the pointer is not touched, so ShowCurrentCheckPoint may pass null to show an
// empty list.
void UmbrascopeControlPanel::GiveIntervals(const shadowlib::UmbInterval* intervals, std::uint32_t count) {
  auto* array = new CArray(long(sizeof(shadowlib::UmbInterval)));
  for (std::uint32_t i = 0; i < count; ++i) array->Append(&intervals[i]);
  intervals_->SetArray(array, true);
}

void UmbrascopeControlPanel::ShowShadeTimesAt(float x, float y, float z) {
  shadowlib::UmbDms total;
  shadowlib::UmbInterval* intervals = nullptr;
  // This is the inverse of UmbToModel: the model point (3, 2, -5) becomes the library point (5,
  // -3) at height 2. Swapping an axis or a sign here would time a different point from the one
  // shown.
  const std::uint32_t count = plugin_->RunPointShadowTimes(shadowlib::UmbPoint2{-z, -x}, y, &total, &intervals);
  UMBCheckPointRecord study;
  study.point = TQ3Point3D{x, y, z};
  if (count) study.SetShadeTimes(count, total, intervals);
  // The record has taken the times by now, so the code below reads only the record's intervals.
  // Freeing null is harmless, so a run without intervals needs no test.
  std::free(intervals);
  // The times stay with the pending point, so that showing it again (after a dialog, another
  // window or a filter change) shows them rather than none.
  if (UMBCheckPoints* points = plugin_->GetCheckPoints()) points->SetPendingPoint(study);
  GiveIntervals(study.intervals.data(), std::uint32_t(study.intervals.size()));
  ShowTotal(study.total);
}

// ---- Showing a point ----

void UmbrascopeControlPanel::ShowCurrentCheckPoint() {
  if (!plugin_) return;
  UMBCheckPoints* points = plugin_->GetCheckPoints();
  // Without a check-point object a default record stands in, so the fields are still rewritten and
  // the intervals and total cleared.
  const UMBCheckPointRecord current = points ? points->GetCurrent() : UMBCheckPointRecord{};
  WriteCoordinate(eField_, current.point.x);
  WriteCoordinate(sField_, current.point.z);
  WriteCoordinate(hField_, current.point.y);
  if (current.HasShadeTimes()) {
    GiveIntervals(current.intervals.data(), std::uint32_t(current.intervals.size()));
    ShowTotal(current.GetTotal());
  } else {
    GiveIntervals(nullptr, 0);
    ShowTotal(shadowlib::UmbDms{});
  }
  // This comes last because ApplyStudyPoint takes the position from the fields, which must already
  // show the new point.
  ApplyStudyPoint();
}

void UmbrascopeControlPanel::ApplyTypedPoint() {
  if (!plugin_) return;
  float e, s, h;
  ReadStudyPoint(&e, &s, &h);
  // Writing the parsed numbers back gives each entry the panel's usual text form, whatever form
  // was typed. An entry that could not be read has already been replaced by its previous value.
  WriteCoordinate(eField_, e);
  WriteCoordinate(hField_, h);
  WriteCoordinate(sField_, s);
  ShowShadeTimesAt(e, h, s);
  ApplyStudyPoint();
}

// The arguments are in model axes, with y as the height, so y goes to the H field and z to the S
// field.
void UmbrascopeControlPanel::ShowPickedPoint(float x, float y, float z) {
  if (!plugin_) return;
  WriteCoordinate(eField_, x);
  WriteCoordinate(hField_, y);
  WriteCoordinate(sField_, z);
  ShowShadeTimesAt(x, y, z);
  ApplyStudyPoint();
}

void UmbrascopeControlPanel::ApplyStudyPoint() {
  if (!plugin_) return;
  float e, s, h;
  // The coordinates are read back from the text, so the sun scale stands where the fields say,
  // including any rounding the text brought.
  ReadStudyPoint(&e, &s, &h);
  if (UMBSunScale* scale = plugin_->GetSunScale()) scale->SetPosition(e, h, s);
  if (UMBCheckPoints* points = plugin_->GetCheckPoints()) scrollBar_->SetValue(SInt16(points->CursorIndex()));
  plugin_->CommitDocumentChange();
}

// ---- Check-point scroll bar ----

void UmbrascopeControlPanel::UpdateScrollBar() {
  if (!plugin_) return;
  UMBCheckPoints* points = plugin_->GetCheckPoints();
  const long passing = points ? long(points->CountPassing()) : 0;
  scrollBar_->SetMinValue(1);
  // Control values are signed 16-bit numbers: without the cap, 40000 passing points would turn
  // into a maximum of -25536.
  scrollBar_->SetMaxValue(SInt16(passing > 32767 ? 32767 : passing));
  scrollBar_->SetValue(SInt16(points ? points->CursorIndex() : 0));
  ShowCurrentCheckPoint();
}

void UmbrascopeControlPanel::StepCheckPoint(long step) {
  if (!plugin_) return;
  UMBCheckPoints* points = plugin_->GetCheckPoints();
  if (!points) return;
  if (step == kPageStep || step == -kPageStep) {
    // A page is a tenth of the passing points plus one: 95 points give 10, and fewer than 10
    // points give 1, so a page step is never 0.
    const long page = long(points->CountPassing()) / 10 + 1;
    step = step > 0 ? page : -page;
  }
  points->Step(step);
  UpdateScrollBar();
}

void UmbrascopeControlPanel::ScrollActionProc(CControl* control, SInt16 part) {
  // The control calls a static function, so the panel is found through the control's supervisor; a
  // control with another kind of supervisor is ignored.
  auto* panel = control ? dynamic_cast<UmbrascopeControlPanel*>(control->GetSupervisor()) : nullptr;
  if (!panel) return;
  switch (part) {
    case kControlUpButtonPart: panel->StepCheckPoint(-1); break;
    case kControlDownButtonPart: panel->StepCheckPoint(1); break;
    case kControlPageUpPart: panel->StepCheckPoint(-kPageStep); break;
    case kControlPageDownPart: panel->StepCheckPoint(kPageStep); break;
    default: break;
  }
}

void UmbrascopeControlPanel::ScrollThumbProc(CControl* scrollBar, long change) {
  auto* panel = scrollBar ? dynamic_cast<UmbrascopeControlPanel*>(scrollBar->GetSupervisor()) : nullptr;
  // The thumb's change is already a signed number of points and serves directly as the step.
  if (panel) panel->StepCheckPoint(change);
}
