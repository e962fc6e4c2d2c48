/*
 * Shows the crosshair's position in three point fields and three offset fields, with a separate
 * text field for messages and angles. Notices from the crosshair arrive in ProviderChanged and
 * lead to ShowPoint or SetReference, which put values into the fields through slots 0 to 5. The
 * mode decides which reference the offsets are measured from and when a field is redrawn. What was
 * last drawn in each field is remembered in drawnText, so that a drag repaints only texts that
 * differ. IVLTextBar must have made the fields before other methods use them.
 */
#include "VLTextBar.h"

#include <new>

#include "CEditText.h"
#include "CFeetInchesPane.h"
#include "CWindow.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "QuickDraw.h"
#include "VLDocument.h"
#include "adornments/CWorkingPlaneTool.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"

namespace {

// The layout of the bar's fields: each 54 by 16, 3 pixels from the bar's top, following its
// bottom edge; the labels 8 by 12, 10 pixels left of their field.
constexpr SInt16 kFieldWidth = 54;
constexpr SInt16 kFieldHeight = 16;
constexpr SInt16 kFieldTop = 3;
constexpr SInt16 kPointFieldLeft[3] = {15, 84, 153};
constexpr SInt16 kOffsetFieldLeft[3] = {237, 306, 375};
constexpr SInt16 kTextFieldLeft = 459;
constexpr SInt16 kLabelWidth = 8;
constexpr SInt16 kLabelHeight = 12;
constexpr SInt16 kLabelGap = 10;
constexpr const char* kPointLabels[3] = {"X", "Y", "Z"};
constexpr const char* kOffsetLabels[3] = {"E", "S", "V"};
constexpr SInt16 kFieldPrecision = 3;
constexpr SInt16 kLabelTextSize = 9;
// More than the 255 characters a Str255 can hold, so a selection from 0 to here covers any text.
constexpr long kWholeText = 999;

double Coordinate(const Vector3d& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Returns null when the bar itself cannot be allocated, whereas a field that cannot be allocated
// raises an exception inside IVLTextBar.
LocationBar* MakeTextBar(CView* enclosure, CBureaucrat* supervisor) {
  auto* bar = new (std::nothrow) VLTextBar;
  if (!bar) return nullptr;
  bar->IVLTextBar(enclosure, supervisor);
  return bar;
}

void ShowAngleInCurrentBar(const char* text, Boolean select) {
  // Without a current view pane, or when its bar is of another class, the angle is dropped.
  VLViewPane* pane = gCurrentViewPane;
  if (auto* bar = pane ? dynamic_cast<VLTextBar*>(pane->textBar) : nullptr) bar->SetAngleText(text, select);
}

}  // namespace

void InstallTextBar() {
  gLocationBarMaker = MakeTextBar;
  gAngleTextDisplay = ShowAngleInCurrentBar;
}

// ---- Set-up ----

void VLTextBar::IVLTextBar(CView* enclosure, CBureaucrat* supervisor) {
  // The enclosure is the document's window, or a pane in tests.
  SInt16 width = kTextFieldLeft + kFieldWidth, height = kLocationBarHeight;
  // Window and pane are tried separately for their size. For any other enclosure the starting
  // values stand: a width of 459 + 54 = 513 and a top of 0.
  if (const auto* window = dynamic_cast<CWindow*>(enclosure)) {
    width = window->GetWidth();
    height = window->GetHeight();
  } else if (const auto* pane = dynamic_cast<CPane*>(enclosure)) {
    width = pane->GetWidth();
    height = pane->GetHeight();
  }
  const auto top = SInt16(height - kLocationBarHeight);
  IPane(enclosure, supervisor, width, kLocationBarHeight, 0, top, sizELASTIC, sizFIXEDBOTTOM);
  for (SInt16 i = 0; i < 3; ++i) {
    pointFields[i] = MakeField(kPointFieldLeft[i], i, kPointLabels[i]);
    offsetFields[i] = MakeField(kOffsetFieldLeft[i], i, kOffsetLabels[i]);
  }
  // Unlike the coordinate fields, this one gets no border, label or precision, because it holds
  // free text.
  textField = new (std::nothrow) VLLocationPane;
  ThrowIfNil(textField);
  textField->IVLLocationPane(this, this, kFieldWidth, kFieldHeight, kTextFieldLeft, kFieldTop, sizFIXEDLEFT,
                             sizFIXEDBOTTOM, kFieldWidth, 0.0, -1);
  textField->SetTextString(Str255(""));
  textField->SetJustification(2);
  pointReference = viewReference = {};
  mode = kModeOff;
  erasePending = 0;
}

// Returns only the field; the bar keeps no pointer to the label. For h = 84 the field starts at 84
// and its label at 74, 8 wide, which leaves 2 pixels between them.
CFeetInchesPane* VLTextBar::MakeField(SInt16 h, SInt16 index, const char* label) {
  auto* field = new (std::nothrow) CFeetInchesPane;
  ThrowIfNil(field);
  field->IVLLocationPaneWithBorder(this, this, kFieldWidth, kFieldHeight, h, kFieldTop, sizFIXEDLEFT, sizFIXEDBOTTOM,
                                   kFieldWidth, 0.0, index);
  field->SetKind(1);
  field->SetPrecision(kFieldPrecision);
  field->SetJustification(2);
  field->SetWantsClicks(true);
  auto* name = new (std::nothrow) CEditText;
  ThrowIfNil(name);
  name->IEditText(this, this, kLabelWidth, kLabelHeight, SInt16(h - kLabelGap), SInt16(kFieldTop + 2), sizFIXEDLEFT,
                  sizFIXEDBOTTOM, kLabelWidth);
  name->SetFontName(Str255("Geneva"));
  name->SetFontSize(kLabelTextSize);
  name->SetTextString(Str255(label));
  // A click on the letter must not make the label an editable target.
  name->SetWantsClicks(false);
  return field;
}

// ---- Modes and shown points ----

void VLTextBar::SetMode(UInt16 newMode) {
  mode = newMode;
  // Forgetting the drawn texts makes the next ShowPoint with redraw paint afresh, whatever an
  // earlier mode left on screen.
  for (std::optional<std::string>& drawn : drawnText) drawn.reset();
  if (mode == kModeOff) {
    textField->SetTextString(Str255(""));
    textField->RedrawNow();
  }
  for (SInt16 i = 0; i < 3; ++i) {
    for (CFeetInchesPane* field : {pointFields[i], offsetFields[i]}) {
      field->SetWantsClicks(mode != kModeOff);
      // Modes other than off keep the texts the fields have until the next point is shown.
      if (mode != kModeOff) continue;
      field->SetTextString(Str255(""));
      field->RedrawNow();
    }
  }
}

void VLTextBar::ShowPoint(const Vector3d& point, Boolean redraw) {
  for (SInt16 axis = 0; axis < 3; ++axis) ShowField(axis, Coordinate(point, axis), redraw);
  ShowOffsets(point, redraw);
}

// With a reference of (7, 4, 0), the point (10, 4, 2) gives the offsets 3, 0 and 2 in slots 3 to
// 5.
void VLTextBar::ShowOffsets(const Vector3d& point, Boolean redraw) {
  const Vector3d& reference = CurrentReference();
  for (SInt16 axis = 0; axis < 3; ++axis)
    ShowField(SInt16(3 + axis), Coordinate(point, axis) - Coordinate(reference, axis), redraw);
}

void VLTextBar::ShowField(SInt16 slot, double value, Boolean redraw) {
  CFeetInchesPane* field = FieldOfSlot(slot);
  std::optional<std::string>& drawn = drawnText[slot];
  Str255 text;
  field->GetTextString(text);
  // Taken before the value is set, because it tells whether drawnText still describes the field.
  const std::string before = text.Std();
  // Text set since the bar last drew the field (typed, or set without a redraw) may show instead.
  if (drawn && *drawn != before) drawn.reset();
  // A field the bar draws now need not be drawn again by the window's update: nothing lies over
  // the bar's fields. One it does not draw now is, when its text changed.
  Boolean textChanged = true;
  // The value and its text can change separately: at precision 3, a tiny move may alter the value
  // and leave the same text. The call with redraw reports both; SetValue reports only the value,
  // so textChanged stays true and the text is fetched again.
  const Boolean changed = redraw ? field->SetValueDrawnByCaller(value, &textChanged) : field->SetValue(value);
  std::string after = before;
  if (textChanged) {
    field->GetTextString(text);
    after = text.Std();
  }
  // Draws at once unless the screen already shows this text. In point mode an unchanged value also
  // prevents it, so a field is not repainted for a point that leaves its coordinate alone.
  if (redraw && (changed || mode != kModePoint) && !(drawn && *drawn == after)) {
    field->RedrawNow();
    drawn = after;
    return;
  }
  // A new text that was not drawn above still has to reach the screen, so it is left to the
  // window's update.
  if (redraw && textChanged) field->Refresh();
  // Keeps the rule that drawnText holds either the field's present text or nothing.
  if (drawn && *drawn != after) drawn.reset();
}

void VLTextBar::SetReference(const Vector3d& point, Boolean redraw) {
  (mode == kModeView ? viewReference : pointReference) = point;
  // The new reference counts as the current position, so the offsets become zero without a point
  // being passed. The drawn texts are forgotten even when a field was redrawn, which costs at most
  // one extra drawing later.
  for (SInt16 slot = 3; slot < 6; ++slot) {
    CFeetInchesPane* field = FieldOfSlot(slot);
    if (field->SetValue(0.0) && redraw) field->RedrawNow();
    drawnText[slot].reset();
  }
}

void VLTextBar::GetReferencePoint(Vector3d* point) const {
  *point = pointReference;
  // The pane adds typed offsets to it in the working plane's frame.
  if (mode == kModePoint && gWorkingPlaneOn && gWorkingPlane) gWorkingPlane->WorldToPlane(&pointReference, point);
}

void VLTextBar::ShowText(ConstStringPtr text, Boolean redraw) {
  textField->SetTextString(text);
  if (redraw) textField->RedrawNow();
}

void VLTextBar::SetAngleText(const char* text, Boolean select) {
  Str255 shown;
  PStrFromStd(text ? text : "", shown);
  textField->SetTextString(shown);
  if (select) textField->SetSelection(0, kWholeText, false);
  textField->RedrawNow();
}

void VLTextBar::FocusPointField(SInt16 index) {
  if (!InRange(index)) return;
  CFeetInchesPane* field = pointFields[index];
  // With the whole text selected, the first typed character replaces the old coordinate. The key
  // handler relies on this when Tab moves on to the next field of the group.
  field->SetSelection(0, kWholeText, true);
  field->Activate();
  field->BecomeCommandTarget(true);
}

void VLTextBar::FocusOffsetField(SInt16 index) {
  if (!InRange(index)) return;
  CFeetInchesPane* field = offsetFields[index];
  field->SetSelection(0, kWholeText, true);
  field->Activate();
  field->BecomeCommandTarget(true);
}

void VLTextBar::RedrawNow() {
  // Must precede the drawing, which would otherwise use whatever port and origin were set last.
  Prepare();
  LongRect bounds = frame;
  Rect area;
  LongToQDRect(&bounds, &area);
  DrawAll(&area);
}

void VLTextBar::ReformatFields() {
  for (SInt16 i = 0; i < 3; ++i) {
    // drawnText needs no reset here: ShowField compares it with the field's text before relying on
    // it and drops it when the new format differs.
    pointFields[i]->ShowValue();
    offsetFields[i]->ShowValue();
  }
  Refresh();
}

// ---- Notices and drawing ----

void VLTextBar::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  const Vector3d origin{};
  const auto* point = static_cast<const Vector3d*>(info);
  switch (reason) {
    case kShowPointNow:
    case kShowPoint:
      // The two reasons of each pair differ only in whether the fields are redrawn at once. A
      // notice without a point is ignored.
      if (point) ShowPoint(*point, reason == kShowPointNow);
      break;
    case kReferenceNow:
    case kReference:
      if (point) SetReference(*point, reason == kReferenceNow);
      break;
    case kReferenceOriginNow:
    case kReferenceOrigin:
      SetReference(origin, reason == kReferenceOriginNow);
      break;
    default:
      CPane::ProviderChanged(provider, reason, info);
      break;
  }
}

void VLTextBar::ChangeSize(const Rect* delta, Boolean redraw) {
  // Set before the base class acts, so that any drawing it causes already finds the request to
  // erase.
  erasePending = 1;
  CPane::ChangeSize(delta, redraw);
}

void VLTextBar::Draw(const Rect* area) {
  // An ordinary update skips the erase, which would only make the bar flicker; the fields draw
  // themselves.
  if (!erasePending) return;
  PortEraseRect(area);
  erasePending = 0;
}
