/*
 * Turns clicks, keys, scrolls and commands on a two-column table into selections, name edits and
 * notices, and passes the rest to CViewsTable. Scrolls, commands and a click on a mark go through
 * EndNameEdit first, which stores the open text and reports it. Row 0 is kept out of the selection
 * twice: SelectCell refuses it, and KeepSelectionToNames clears it after click tracking.
 */
#include "walkthru/CViewsArrayPane.h"

#include "CViewInfo.h"
#include "Events.h"
#include "IconPlotting.h"
#include "VLArray.h"

namespace {

constexpr SInt16 kMarkColumn = 0;
constexpr SInt16 kNameColumn = 1;

}  // namespace

void CViewsArrayPane::IViewsArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                      SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing,
                                      VLArray* views) {
  // The list is held back until both columns have their widths; a table 136 wide gets 16 for the
  // marks and 120 for the names.
  IViewsTable(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, nullptr);
  InsertCols(1, -1);
  SetColWidth(kMarkColumnWidth, kMarkColumn, kMarkColumn);
  SetColWidth(SInt16(width - kMarkColumnWidth), kNameColumn, kNameColumn);
  SetArray(views, false);
}

// ---- Editing a name ----

void CViewsArrayPane::EndNameEdit() {
  if (!editField) return;
  // The view and the text are fetched before DiscardNameEdit, which resets editRow to -1 and
  // disposes of the field.
  CViewInfo* view = ViewAt(editRow);
  ViewRenameNotice notice;
  GetEditedText(notice.name);
  DiscardNameEdit();
  if (!view) return;
  view->SetName(notice.name);
  notice.view = view;
  NotifyDependents(kNameEdited, &notice);
}

void CViewsArrayPane::EditNameCell(long row, SInt16 column) {
  // The inherited version discards an open edit, so its text is stored here first.
  EndNameEdit();
  CViewsTable::EditNameCell(row, column);
}

void CViewsArrayPane::DoKeyDown(char theChar, UInt8, EventRecord*) {
  const UInt8 c = UInt8(theChar);
  if (c == kReturnChar || c == kEnterChar || c == kTabChar) {
    committedByKey = 1;
    EndNameEdit();
  }
}

void CViewsArrayPane::DoCommand(long command) {
  EndNameEdit();
  CViewsTable::DoCommand(command);
}

// ---- Clicks and selection ----

void CViewsArrayPane::DoClick(Point hitPt, SInt16 modifiers, long when) {
  Cell cell;
  if (!FindCell(hitPt, &cell)) {
    EndNameEdit();
    CViewsTable::DoClick(hitPt, modifiers, when);
    KeepSelectionToNames();
    NotifyDependents(kRefreshEditor, nullptr);
    return;
  }
  if (cell.h == kMarkColumn) {
    EndNameEdit();
    // Rows count from 0, list positions from 1: a click on row 2 sends 3. The receiver gets a
    // pointer to a local and must not keep it.
    long position = cell.v + 1;
    NotifyDependents(kMarkClicked, &position);
    RefreshCell(cell);
    return;
  }
  // The first view's name takes no click at all.
  if (cell.v == 0) return;
  EndNameEdit();
  CViewsTable::DoClick(hitPt, modifiers, when);
  KeepSelectionToNames();
  NotifyDependents(kRefreshEditor, nullptr);
}

void CViewsArrayPane::DoDblClick(Cell cell, SInt16, long) {
  if (cell.v > 0 && cell.h == kNameColumn) EditNameCell(cell.v, cell.h);
}

void CViewsArrayPane::SelectCell(Cell cell, Boolean extend, Boolean highlight) {
  // Select All in CViewsTable::DoCommand comes through here too, so it leaves row 0 out.
  if (cell.v == 0) return;
  CViewsTable::SelectCell(cell, extend, highlight);
}

void CViewsArrayPane::KeepSelectionToNames() {
  for (SInt16 row = 0; row < CountRows(); ++row) SetCellSelected(Cell{row, kMarkColumn}, false);
  SetCellSelected(Cell{0, kNameColumn}, false);
}

void CViewsArrayPane::Scroll(long h, long v, Boolean redraw) {
  // The field is enclosed by the window, not the table, so it would not move along with its row.
  EndNameEdit();
  CViewsTable::Scroll(h, v, redraw);
}

void CViewsArrayPane::ScrollTo(const LongPt* newPosition, Boolean redraw) {
  EndNameEdit();
  CViewsTable::ScrollTo(newPosition, redraw);
}

void CViewsArrayPane::ScrollToSelection() {
  EndNameEdit();
  CViewsTable::ScrollToSelection();
}

// ---- Drawing ----

void CViewsArrayPane::DrawCellContents(Cell cell, const Rect* cellRect) {
  if (cell.h == kNameColumn) {
    CViewsTable::DrawCellContents(cell, cellRect);
    return;
  }
  CViewInfo* view = ViewAt(cell.v);
  if (view && view->scriptView) PlotSmallIcon(kMarkIcons, 1, Point{cellRect->top, cellRect->left}, srcOr);
}
