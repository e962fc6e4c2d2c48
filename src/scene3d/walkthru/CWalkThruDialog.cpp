/*
 * Builds the walk-through dialogs from tables of items and turns field texts into numbers and
 * lengths. IWalkThruDialog makes the views of all the parts first and then fits the labels, since
 * a label's room depends on its neighbours. After that the items are reached by ID through the
 * accessors, which raise an error for an ID of the wrong kind instead of returning null. RunModal
 * takes over a prepared director, runs its loop and hands back the result.
 */
#include "CWalkThruDialog.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "CApplication.h"
#include "CButton.h"
#include "CDesktop.h"
#include "CDialogText.h"
#include "CPaneBorder.h"
#include "CRadioControl.h"
#include "CStaticText.h"
#include "Commands.h"
#include "DEErrors.h"
#include "DETException.h"
#include "Events.h"
#include "Format.h"
#include "Measurement.h"
#include "NameToUnitTable.h"
#include "PString.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "Unwinding.h"

namespace {

// The radio buttons of a dialog form one group.
constexpr long kRadioGroup = 1;

template <class T>
T* MadeItem() {
  auto* made = new (std::nothrow) T;
  ThrowIfNil(made);
  return made;
}

// The items keep their sizes and places, where some labels run under the field beside them; such
// a label is set a point smaller at a time (down to 9) rather than cut off.
void ShrinkToFit(CStaticText* label, ConstStringPtr text, SInt16 width) {
  // Widths are measured with the current port's font and size, so the label's own are set first
  // and the caller's port is put back at the end. A text still too wide at 9 stays at 9.
  GrafPtr saved;
  PortSavePort(&saved);
  label->Prepare();
  PortTextFont(label->GetFontNumber());
  SInt16 size = label->GetFontSize();
  PortTextSize(size);
  while (size > 9 && PortStringWidth(text) > width) PortTextSize(--size);
  if (size != label->GetFontSize()) label->SetFontSize(size);
  PortSetPort(saved);
}

}  // namespace

// ---- The dialog ----

std::span<const CWalkThruDialog::Item> CWalkThruDialog::FramePointItems() {
  using enum ItemKind;
  // Static, because the returned span points into it after the call. IDs 11 to 13 are the eye's X,
  // Y and Z, 14 to 16 the look point's, 17 the duration, 20 and 22 the radio buttons; 0 leaves an
  // item without an ID.
  static constexpr Item kItems[] = {
      {kStatic, "Eye", 20, 15, 30, 50, 0, 0},    {kStatic, "Look", 25, 15, 100, 50, 0, 0},
      {kStatic, "X:", 15, 15, 15, 75, 0, 0},     {kEditable, "", 60, 15, 30, 75, 11, 0},
      {kEditable, "", 60, 15, 100, 75, 14, 0},   {kStatic, "Y:", 15, 15, 15, 100, 0, 0},
      {kEditable, "", 60, 15, 30, 100, 12, 0},   {kEditable, "", 60, 15, 100, 100, 15, 0},
      {kStatic, "Z:", 15, 15, 15, 125, 0, 0},    {kEditable, "", 60, 15, 30, 125, 13, 0},
      {kEditable, "", 60, 15, 100, 125, 16, 0},  {kStatic, "Time Duration:", 85, 15, 175, 75, 0, 0},
      {kEditable, "", 60, 15, 250, 75, 17, 0},   {kStatic, "Interpolation:", 85, 15, 175, 100, 0, 0},
      {kRadio, "None", 60, 15, 250, 100, 20, 0}, {kRadio, "Cubic", 60, 15, 250, 120, 22, 0},
  };
  return kItems;
}

void CWalkThruDialog::IWalkThruDialog(ConstStringPtr title, CBureaucrat* supervisor,
                                      std::initializer_list<std::span<const Item>> parts) {
  IDialogFromBounds(&kBounds, title, gDesktop, supervisor);
  std::vector<std::pair<const Item*, CView*>> made;
  for (std::span<const Item> part : parts)
    for (const Item& item : part) made.emplace_back(&item, AddItem(item));
  // The room of each label: up to the first item that starts beside it on its row.
  for (auto [item, view] : made) {
    auto* text = dynamic_cast<CStaticText*>(view);
    if (!text) continue;
    const Item& label = *item;
    // Only an item starting right of the label's left edge, inside its remaining room and
    // overlapping its rows, narrows it. "Time Duration:" starts at 175 and is 85 wide, so it would
    // reach 260; the field at 250 leaves 250 - 175 - 2 = 73. "Interpolation:" is narrowed by
    // "None" in the same way, but not by "Cubic", whose top at 120 lies below the label's bottom
    // at 115.
    SInt16 room = label.width;
    for (std::span<const Item> others : parts)
      for (const Item& other : others)
        if (other.h > label.h && other.h < label.h + room && other.v < label.v + label.height &&
            label.v < other.v + other.height)
          room = SInt16(other.h - label.h - 2);
    ShrinkToFit(text, Str255(label.text), room);
  }
}

CView* CWalkThruDialog::AddItem(const Item& item) {
  const Str255 text(item.text ? item.text : "");
  CView* made = nullptr;
  switch (item.kind) {
    case ItemKind::kStatic: {
      auto* label = MadeItem<CStaticText>();
      label->Init(this, this, item.width, item.height, item.h, item.v, sizFIXEDLEFT, sizFIXEDTOP, -1);
      label->SetTextString(text);
      made = label;
      break;
    }
    case ItemKind::kEditable: {
      auto* field = MadeItem<CDialogText>();
      // No length limit: a caption may be longer than a field shows.
      field->Init(this, this, item.width, item.height, item.h, item.v, sizFIXEDLEFT, sizFIXEDTOP, 0);
      field->SetItemNumber(item.id);
      // Framed, so that an empty field shows where to type.
      field->SetBorder(new CPaneBorder(kBorderFrame));
      made = field;
      break;
    }
    case ItemKind::kRadio: {
      auto* radio = MadeItem<CRadioControl>();
      radio->Init(this, this, item.width, item.height, item.h, item.v, sizFIXEDLEFT, sizFIXEDTOP, text);
      radio->SetGroup(kRadioGroup);
      made = radio;
      break;
    }
    case ItemKind::kButton: {
      auto* button = MadeItem<CButton>();
      button->Init(this, this, item.width, item.height, item.h, item.v, sizFIXEDLEFT, sizFIXEDTOP, text);
      button->SetClickCmd(item.command);
      made = button;
      break;
    }
  }
  // Labels share id 0, so setting it would give several views the same ID.
  if (item.id != 0) made->SetID(item.id);
  return made;
}

// Never returns null: a missing item, or one that is not an editable field, raises an assertion
// error, so callers can use the result unchecked.
CDialogText* CWalkThruDialog::TextItem(SInt16 id) {
  auto* field = dynamic_cast<CDialogText*>(FindItem(id));
  if (!field) ThrowError(kDEErrorAssertionViolated, Str255("CWalkThruDialog::TextItem"));
  return field;
}

CRadioControl* CWalkThruDialog::RadioItem(SInt16 id) {
  auto* radio = dynamic_cast<CRadioControl*>(FindItem(id));
  if (!radio) ThrowError(kDEErrorAssertionViolated, Str255("CWalkThruDialog::RadioItem"));
  return radio;
}

// Accepts any CAbstractText, not just an editable field. The length comes from the item, not from
// a terminating null, and the bytes are copied into the result; no text block or a length of zero
// gives an empty string.
std::string CWalkThruDialog::GetItemText(SInt16 id) {
  auto* text = dynamic_cast<CAbstractText*>(FindItem(id));
  if (!text) ThrowError(kDEErrorAssertionViolated, Str255("CWalkThruDialog::GetItemText"));
  Handle block = text->GetTextHandle();
  const long length = text->GetLength();
  if (!block || !*block || length <= 0) return {};
  return std::string(*block, std::size_t(length));
}

void CWalkThruDialog::SetItemText(SInt16 id, std::string_view value) {
  auto* text = dynamic_cast<CAbstractText*>(FindItem(id));
  if (!text) ThrowError(kDEErrorAssertionViolated, Str255("CWalkThruDialog::SetItemText"));
  text->SetTextPtr(value.data(), long(value.size()));
}

bool CWalkThruDialog::IsRadioSet(SInt16 id) { return RadioItem(id)->GetValue() != 0; }

// Turning a button on goes through Select, while turning it off clears its value alone and chooses
// no other button, so a caller can leave the group with none set.
void CWalkThruDialog::SetRadio(SInt16 id, bool on) {
  CRadioControl* radio = RadioItem(id);
  if (on)
    radio->Select();
  else
    radio->SetValue(0);
}

// Text changes in the fields stop here; every other reason goes on to CDialog.
void CWalkThruDialog::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  if (reason == kDialogTextChanged) return;
  CDialog::ProviderChanged(provider, reason, info);
}

// ---- The director ----

CWalkThruDialog* CWalkThruDialogDirector::GetWalkThruDialog() const {
  return dynamic_cast<CWalkThruDialog*>(itsWindow);
}

// A space that reaches the director is dropped, whatever its key code.
void CWalkThruDialogDirector::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  if (theChar == ' ') return;
  CDialogDirector::DoKeyDown(theChar, keyCode, event);
}

// ---- Field readings ----

namespace vlwalkthru {

// Reads leading digits with an optional sign and ignores what follows: "12abc" gives 12, while an
// empty or non-numeric text gives 0. Values outside 32 bits are clamped, so "3000000000" gives
// 2147483647. The copy supplies the terminating null that strtoll needs and a string_view lacks.
std::int32_t ReadDecimal(std::string_view text) {
  const std::string copy(text);
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  constexpr long long kLow = std::numeric_limits<std::int32_t>::min(), kHigh = std::numeric_limits<std::int32_t>::max();
  return std::int32_t(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

std::string ShowLength(float value) { return vltext::ShowMeasurement(double(value), gModelLengthUnit, gLengthFormat); }

// The counterpart of ShowLength: both work in gModelLengthUnit, so a shown value reads back in the
// same unit, to the precision the format shows.
float ParseLength(const std::string& text) {
  const double value =
      Measurement::Parse(std::string_view(text), gShortLengthNameTable, gModelLengthUnit).ValueIn(gModelLengthUnit);
  // Checked before narrowing, because converting a double beyond float's range is undefined: 1e39
  // is refused, as the largest float is about 3.4e38. Infinity and NaN raise the same error.
  if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
    throw Measurement::Error::kNumberExpected;
  return float(value);
}

}  // namespace vlwalkthru

namespace vlwalkthru {

// Takes ownership of the director, which must not be used after the call. The result is kept in a
// local, and the pointer is released without disposing so that the director is not disposed of
// twice.
long RunModal(Owned<CWalkThruDialogDirector> director) {
  const long result = director->RunModalLoop(cmdOK, true);
  // The loop closed the director.
  (void)director.release();
  return result;
}

}  // namespace vlwalkthru
