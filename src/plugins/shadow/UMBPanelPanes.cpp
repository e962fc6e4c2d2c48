/*
 * Serves the shadow control panel with length texts, a register of palette tools and the behaviour
 * of its small panes. The panes decide little themselves: the keys that apply a point go to the
 * supervisor, icon clicks are posted to the event broker, and scroll movements go to the control
 * panel's procedures. The tool register is program-wide state, made of two counters and a map.
 */
#include "UMBPanelPanes.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "BrokerRecords.h"
#include "D3Prefs.h"
#include "DPDocument.h"
#include "DPPlugin.h"
#include "Format.h"
#include "Measurement.h"
#include "UmbPreferences.h"
#include "UnitToNameTable.h"
#include "model/D3Model.h"
#include "Controls.h"
#include "Cursors.h"
#include "EventBroker.h"
#include "PString.h"
#include "QuickDraw.h"
#include "Screen.h"
#include "UmbRecords.h"
#include "UmbrascopeControlPanel.h"
#include "base/CArray.h"

namespace {

std::int32_t gNextToolId = 7000;
std::int32_t gNextSerial = 7000;
std::map<std::int32_t, PaletteToolRecord>& ToolMap() {
  static std::map<std::int32_t, PaletteToolRecord> tools;
  return tools;
}


}  // namespace

std::string UmbLengthText(DPPlugin& owner, double value, std::size_t maxChars) {
  UnitBase typed, model;
  UmbDocumentLengthUnits(owner, &typed, &model);
  // Without a document the typed unit with two decimals is used. With one, its own length format
  // wins, and a format without units or of another kind gives way to the model unit.
  Format format({typed}, Format::kDecimals, 2);
  if (DPDocument* document = owner.GetDocument()) {
    Format documentFormat;
    document->GetModel().GetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &documentFormat);
    // A document whose format names no length reads and writes plain numbers in its model unit.
    if (documentFormat.UsedUnits() > 0 && documentFormat.units[0].kind == UnitBase::kLengthKind)
      format = documentFormat;
    else
      format = Format({model}, Format::kDecimals, 2);
  }
  char text[256] = "";
  try {
    Measurement::ToString(Measurement(value, model), text, sizeof text, format,
                          gShortNameTable);
  } catch (...) {
    // A format of another kind than the model's unit: the plain number.
    std::snprintf(text, sizeof text, "%g", value);
  }
  // The cut comes last, so it holds for the plain number too: a limit of 5 turns 1234.56 into
  // "1234.".
  std::string written(text);
  if (written.size() > maxChars) written.resize(maxChars);
  return written;
}

Rect GetMDIClientRect() { return vlui::ClientRect(); }

PaletteToolRecord RegisterPaletteTool(std::int32_t iconNumber, std::int32_t cursorId) {
  PaletteToolRecord record{gNextToolId++, iconNumber, gNextSerial++, cursorId};
  ToolMap()[record.toolId] = record;
  return record;
}

const PaletteToolRecord* FindPaletteTool(std::int32_t toolId) {
  const auto found = ToolMap().find(toolId);
  // The pointer leads into the map itself; std::map keeps its entries in place when others are
  // added, so later registrations do not upset it.
  return found == ToolMap().end() ? nullptr : &found->second;
}

// ---- Study-point fields ----

void UMBTextEntryPane::Init(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                            SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth) {
  CEditText::Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, lineWidth);
  SetFontName(Str255("Geneva"));
}

void UMBTextEntryPane::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  if (IsStudyPointKey(theChar)) {
    // Without a supervisor the key is dropped, not typed.
    if (CBureaucrat* supervisor = GetSupervisor()) supervisor->DoKeyDown(theChar, keyCode, event);
  } else {
    CAbstractText::DoKeyDown(theChar, keyCode, event);
  }
  // Typing in a study-point field is not undoable.
  ForgetLastTask();
}

void UMBTextEntryPane::Draw(const Rect* area) {
  PortEraseRect(area);
  CEditText::Draw(area);
}

// ---- Shade intervals ----

void UMBArrayPane::AppendTime(std::int16_t hours, std::int16_t minutes, std::int16_t seconds, char* out) {
  // The text is appended, so out must be a terminated string with room left. 9, 5, 0 gives "
  // 9:05:00" and 10, 30, 15 gives "10:30:15".
  char part[24];
  std::snprintf(part, sizeof part, "%s%d:%s%d:%s%d", hours < 10 ? " " : "", hours, minutes < 10 ? "0" : "", minutes,
                seconds < 10 ? "0" : "", seconds);
  std::strcat(out, part);
}

void UMBArrayPane::GetCellString(Cell cell, short, StringPtr text) {
  CArray* array = GetArray();
  // The size test protects the copy below, where GetItem fills a record of this one type.
  if (!array || array->GetItemSize() != long(sizeof(shadowlib::UmbInterval))) return;
  const long index = long(cell.v) + 1;
  if (index < 1 || index > array->GetNumItems()) return;
  shadowlib::UmbInterval interval;
  array->GetItem(&interval, index);
  // Each time takes at most 23 characters, so with the separator a row needs no more than 50
  // bytes, end included.
  char row[64] = "";
  AppendTime(interval.start.degrees, interval.start.minutes, interval.start.seconds, row);
  std::strcat(row, " - ");
  AppendTime(interval.end.degrees, interval.end.minutes, interval.end.seconds, row);
  PStrFromStd(row, text);
}

// ---- Pick icon ----

void UMBIconPaneF::DoClick(Point, SInt16, long) {
  EventBroker* broker = EventBroker::Current();
  if (!broker) return;
  PaletteEvent event;
  event.sender = this;
  event.word2 = tool_.toolId;
  broker->Post(event);
}

void UMBIconPaneF::SelectIcon() {
  VLIconPaneF::SelectIcon();
  if (CursHandle cursor = PortGetCursor(SInt16(tool_.cursorId))) PortSetCursor(*cursor);
}

// ---- Check-point scroll bar ----

void UMBCheckPointScrollBar::DoTrackAction(SInt16 part) { UmbrascopeControlPanel::ScrollActionProc(this, part); }

void UMBCheckPointScrollBar::DoGoodClick(SInt16 part) {
  // The arrows and page areas go through DoTrackAction, so here only the thumb counts.
  if (part != kControlIndicatorPart) return;
  // The window layer set the control's value from where the thumb was let go.
  const SInt16 newValue = macControl ? PortGetControlValue(macControl) : value;
  // The field still holds the old position: 4 with the control now at 7 gives a change of 3. A
  // thumb let go where it started calls nothing.
  const long change = long(newValue) - value;
  value = newValue;
  if (change) UmbrascopeControlPanel::ScrollThumbProc(this, change);
}
