/*
 * Shows a cluster of phase records as table rows and turns clicks, double clicks and keys into
 * changes to those records. Rows count from 0 and cluster items from 1, so row r is read and
 * written as item r + 1. Records are handled as copies: a method fetches one, alters it and must
 * write it back with SetItem. At most one name field is open at a time, and scrolling, clicking
 * elsewhere or opening another field first passes through EndNameEdit, which stores the text.
 * Changes end in a kTableChanged broadcast, so the owner learns of them without being called
 * directly.
 */
#include "palettes/CPhasesArrayPane.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Commands.h"
#include "DETException.h"
#include "Events.h"
#include "IconPlotting.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLIndexedCluster.h"
#include "palettes/CPhasesTextPane.h"
#include "pane/VLViewPane.h"

namespace {

constexpr SInt16 kMarkIcon = 1, kNotSelectableIcon = 2, kShownIcon = 3;
constexpr SInt16 kNameLineWidth = 200;

}  // namespace

void CPhasesArrayPane::IPhasesArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                        SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing,
                                        VLIndexedCluster* phases) {
  IViewsTable(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, nullptr);
  currentPhase = 0;
  InsertCols(3, -1);
  SetColWidth(kIconColumnWidth, kMarkColumn, kShownColumn);
  // The name column takes what the three icon columns leave: a width of 119 gives 119 - 48 = 71.
  SetColWidth(SInt16(width - 3 * kIconColumnWidth), kNameColumn, kNameColumn);
  SetArray(phases, false);
}

// ---- The phases ----

VLIndexedCluster* CPhasesArrayPane::GetPhases() const { return dynamic_cast<VLIndexedCluster*>(GetArray()); }

// Row 0 asks for item 1. The result 0 stands for a row outside the list, so 0 is not usable as a
// phase key.
SInt32 CPhasesArrayPane::KeyOfRow(long row) const {
  VLIndexedCluster* phases = GetPhases();
  if (!phases || row < 0 || row >= phases->GetNumItems()) return 0;
  return phases->KeyAt(row + 1);
}

Boolean CPhasesArrayPane::GetPhase(long row, PhaseRecord* record) const {
  VLIndexedCluster* phases = GetPhases();
  if (!phases || row < 0 || row >= phases->GetNumItems()) return false;
  phases->GetItem(record, row + 1);
  return true;
}

// IndexOfKey counts from 1, so an index of 0 for an absent key comes out as row -1.
long CPhasesArrayPane::RowOfPhase(SInt32 key) const {
  VLIndexedCluster* phases = GetPhases();
  return phases ? phases->IndexOfKey(key) - 1 : -1;
}

// ---- Editing a name ----

Boolean CPhasesArrayPane::IsEditingName() const { return editField && editField->IsCommandTarget(); }

void CPhasesArrayPane::StoreEditedName() {
  VLIndexedCluster* phases = GetPhases();
  PhaseRecord record;
  if (!editField || !phases || !GetPhase(editRow, &record)) return;
  editField->SetSelection(0, 0, false);
  // GetTextString keeps the first 255 characters: the record holds no more.
  Str255 name;
  GetEditedText(name);
  // The name is a Pascal string with its length in byte 0, so a name of 5 characters copies 6
  // bytes.
  std::memcpy(record.name, name, std::size_t(name[0]) + 1);
  phases->SetItem(&record, editRow + 1);
}

// Stores first, because the text is lost with the field. The cell is copied before the discard, so
// the redraw does not depend on the edit members afterwards.
void CPhasesArrayPane::EndNameEdit() {
  if (!editField) return;
  StoreEditedName();
  const Cell cell{editRow, editColumn};
  // The target stays in the window: the table takes it back from the field.
  DiscardNameEdit(false);
  RefreshCell(cell);
  NotifyDependents(kTableChanged, nullptr);
}

// Unlike EndNameEdit, this leaves the field alive, since the field may still be handling the key
// or notice that led here. committedByKey tells DrawCellContents to discard it when the refreshed
// cell is drawn.
void CPhasesArrayPane::CommitNameEdit() {
  if (!editField) return;
  StoreEditedName();
  committedByKey = 1;
  RefreshCell(Cell{editRow, editColumn});
  NotifyDependents(kTableChanged, nullptr);
}

void CPhasesArrayPane::EditNameCell(long row, SInt16 column) {
  PhaseRecord record;
  if (column != kNameColumn || !GetPhase(row, &record)) return;
  EndNameEdit();
  Rect cellRect;
  GetCellRect(Cell{SInt16(row), column}, &cellRect);
  // The field lies in the table, so that drawing the table may close it (see DrawCellContents).
  Owned<CPhasesTextPane> field(new (std::nothrow) CPhasesTextPane);
  ThrowIfNil(field.get());
  field->IPhasesTextPane(this, this, SInt16(cellRect.right - cellRect.left), SInt16(cellRect.bottom - cellRect.top),
                         cellRect.left, cellRect.top, sizELASTIC, sizELASTIC, kNameLineWidth);
  StartNameEdit(field.release(), row, column, record.name);
  SelectCell(Cell{SInt16(row), column}, false, true);
  // Mouse-downs still queued from the double click are dropped, so they cannot act on the newly
  // opened field.
  PortFlushEvents(mDownMask, 0);
}

// ---- Keys and commands ----

void CPhasesArrayPane::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  if (editField && IsEntryKey(theChar)) {
    CommitNameEdit();
    return;
  }
  if (itsSupervisor) itsSupervisor->DoKeyDown(theChar, keyCode, event);
}

void CPhasesArrayPane::DoCommand(long command) {
  // Close goes straight to the current view pane and not up the supervisor chain, so it does not
  // reach the phases window's own close command.
  if (command == cmdClose) {
    if (gCurrentViewPane) gCurrentViewPane->DoCommand(command);
    return;
  }
  if (command == cmdSelectAll) return;
  CArrayPane::DoCommand(command);
}

// ---- Clicks ----

void CPhasesArrayPane::FlipSwitch(long row, SInt16 column) {
  VLIndexedCluster* phases = GetPhases();
  PhaseRecord record;
  if (!phases || !GetPhase(row, &record)) return;
  // The reference points into the local copy, so the flip takes effect only through SetItem below.
  // Any column but kSelectableColumn flips visible; DoClick passes only the two switch columns.
  UInt8& flag = column == kSelectableColumn ? record.selectable : record.visible;
  flag = flag ? 0 : 1;
  phases->SetItem(&record, row + 1);
  RefreshCell(Cell{SInt16(row), column});
}

void CPhasesArrayPane::DoClick(Point hitPt, SInt16 modifiers, long when) {
  Cell cell;
  if (!FindCell(hitPt, &cell)) {
    EndNameEdit();
    CArrayPane::DoClick(hitPt, modifiers, when);
    return;
  }
  switch (cell.h) {
    case kMarkColumn: {
      EndNameEdit();
      // The old row must be found before currentPhase is overwritten, or its mark would stay on
      // screen. It is -1 when the marked phase is no longer in the list.
      const long oldRow = RowOfPhase(currentPhase);
      if (oldRow >= 0) RefreshCell(Cell{SInt16(oldRow), kMarkColumn});
      currentPhase = SInt16(KeyOfRow(cell.v));
      RefreshCell(cell);
      break;
    }
    case kSelectableColumn:
    case kShownColumn:
      EndNameEdit();
      FlipSwitch(cell.v, cell.h);
      break;
    default:
      // A click in the open field's own cell reaches the field, not the table.
      EndNameEdit();
      // The class library tracks the selection; a double click comes back as DoDblClick.
      CArrayPane::DoClick(hitPt, modifiers, when);
      break;
  }
  // A click that only selects a name is broadcast too; the window's Delete button follows the
  // selection through this notice.
  NotifyDependents(kTableChanged, nullptr);
}

void CPhasesArrayPane::DoDblClick(Cell cell, SInt16, long) {
  if (cell.h != kNameColumn) return;
  EditNameCell(cell.v, cell.h);
  NotifyDependents(kTableChanged, nullptr);
}

// ---- Scrolling ----

void CPhasesArrayPane::Scroll(long h, long v, Boolean redraw) {
  // The field was placed over the cell's rectangle when it opened, so it is closed before the rows
  // move.
  EndNameEdit();
  CViewsTable::Scroll(h, v, redraw);
}

void CPhasesArrayPane::ScrollTo(const LongPt* newPosition, Boolean redraw) {
  EndNameEdit();
  CViewsTable::ScrollTo(newPosition, redraw);
}

void CPhasesArrayPane::ScrollToSelection() {
  EndNameEdit();
  CViewsTable::ScrollToSelection();
}

// ---- Drawing ----

void CPhasesArrayPane::GetCellString(Cell cell, StringPtr text) {
  text[0] = 0;
  PhaseRecord record;
  if (cell.h == kNameColumn && GetPhase(cell.v, &record)) std::memcpy(text, record.name, std::size_t(record.name[0]) + 1);
}

// Rows beyond the list draw nothing. The second column is marked when the switch is off, the third
// when it is on.
void CPhasesArrayPane::DrawCellContents(Cell cell, const Rect* cellRect) {
  PhaseRecord record;
  if (!GetPhase(cell.v, &record)) return;
  const Point at{cellRect->top, cellRect->left};
  switch (cell.h) {
    case kMarkColumn:
      if (KeyOfRow(cell.v) == currentPhase) PlotSmallIcon(kIcons, kMarkIcon, at, srcOr);
      return;
    case kSelectableColumn:
      if (!record.selectable) PlotSmallIcon(kIcons, kNotSelectableIcon, at, srcOr);
      return;
    case kShownColumn:
      if (record.visible) PlotSmallIcon(kIcons, kShownIcon, at, srcOr);
      return;
    default:
      CViewsTable::DrawCellContents(cell, cellRect);
      // A name stored by a key: its field goes now. The field is the table's subview, and the
      // table draws its subviews only after itself, so it is gone before they are drawn.
      if (editField && committedByKey && cell.v == editRow) DiscardNameEdit(false);
  }
}
