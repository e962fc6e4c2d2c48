/*
 * Maps table rows to the views of a list and runs the in-place name edit. EditNameCell places a
 * field over the cell, and StartNameEdit records it with its row and column. GetEditedText has to
 * run before DiscardNameEdit, which disposes of the field and resets both. Storing the text is
 * left to the subclasses. Names are not cached here: GetCellString asks the view each time.
 */
#include "walkthru/CViewsTable.h"

#include <algorithm>
#include <new>

#include "CTextEntryPane.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "Commands.h"
#include "DETException.h"
#include "LongCoordinates.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "pane/VLViewPane.h"

namespace {

constexpr SInt16 kCellFont = 1;
constexpr SInt16 kCellSize = 9;
constexpr SInt16 kEditSize = 9;
// Where the row lines start when the first column holds icons.
constexpr SInt16 kIconColumnRule = 17;

}  // namespace

void CViewsTable::IViewsTable(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                              SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, VLArray* views) {
  editField = nullptr;
  editRow = editColumn = -1;
  committedByKey = 0;
  IArrayPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
  SetRowHeight(kRowHeight);
  SetArray(views, false);
}

void CViewsTable::Dispose() {
  DiscardNameEdit();
  CArrayPane::Dispose();
}

void CViewsTable::RemoveProvider(CCollaborator* provider) {
  // With the pointer cleared, a later DiscardNameEdit returns at once instead of disposing of a
  // field that is already going.
  if (provider == editField) editField = nullptr;
  CArrayPane::RemoveProvider(provider);
}

// ---- The list ----

VLArray* CViewsTable::GetList() const { return dynamic_cast<VLArray*>(GetArray()); }

CViewInfo* CViewsTable::ViewAt(long row) const {
  VLArray* list = GetList();
  // With three views in the list, row 2 asks for position 3 and gets a view; row 3 would need
  // position 4 and gets null.
  if (!list || row < 0 || row + 1 > list->GetNumItems()) return nullptr;
  return static_cast<CViewInfo*>(list->PointerAt(row + 1));
}

long CViewsTable::RowOf(const CViewInfo* view) const {
  VLArray* list = GetList();
  // Position 0 stands for a view the list does not hold, which turns into row -1; position 1 is
  // row 0.
  const long index = list && view ? list->IndexOfPointer(view) : 0;
  return index - 1;
}

long CViewsTable::FirstSelectedRow(long first) const {
  for (long row = std::max(0L, first); row < CountRows(); ++row)
    for (SInt16 h = 0; h < CountCols(); ++h)
      if (IsSelected(Cell{SInt16(row), h})) return row;
  return -1;
}

std::vector<long> CViewsTable::SelectedRows() const {
  std::vector<long> selectedRows;
  // Each search starts one past the row just found, so a row with several selected cells comes out
  // once and the rows ascend. The walkthrough editor's RemoveSelected relies on that order: it
  // walks the rows backwards, so a deletion does not shift those still to go.
  for (long row = FirstSelectedRow(); row >= 0; row = FirstSelectedRow(row + 1)) selectedRows.push_back(row);
  return selectedRows;
}

void CViewsTable::DetachList() { SetArray(nullptr, false); }

// ---- Commands ----

void CViewsTable::DoCommand(long command) {
  if (command == cmdClose && gCurrentViewPane) {
    gCurrentViewPane->DoCommand(command);
    return;
  }
  if (command == cmdSelectAll) {
    // The last column holds the names in both layouts: index 0 with one column, index 1 with two.
    for (SInt16 row = 0; row < CountRows(); ++row) SelectCell(Cell{row, SInt16(CountCols() - 1)}, true, true);
    return;
  }
  CArrayPane::DoCommand(command);
}

// ---- Editing a name ----

void CViewsTable::EditNameCell(long row, SInt16 column) {
  CViewInfo* view = ViewAt(row);
  CWindow* window = GetWindow();
  // Tested before the discard, so a request for a row without a view leaves an open edit alone
  // here.
  if (!view || !window) return;
  DiscardNameEdit();
  Rect cellRect;
  GetCellRect(Cell{SInt16(row), column}, &cellRect);
  LongRect inWindow;
  QDToLongRect(&cellRect, &inWindow);
  // The field is placed in the window, so the cell's rectangle has to leave the table's frame
  // coordinates.
  FrameToWindR(&inWindow);
  auto* field = new (std::nothrow) CTextEntryPane;
  ThrowIfNil(field);
  const SInt16 width = SInt16(inWindow.right - inWindow.left), height = SInt16(inWindow.bottom - inWindow.top);
  field->ITextEntryPane(window, this, width, height, SInt16(inWindow.left), SInt16(inWindow.top), sizFIXEDLEFT,
                        sizFIXEDTOP, -1);
  Str255 viewName;
  view->GetName(viewName);
  StartNameEdit(field, row, column, viewName);
}

void CViewsTable::StartNameEdit(CTextEntryPane* field, long row, SInt16 column, ConstStringPtr name) {
  editField = field;
  AttachToProvider(field);
  editRow = SInt16(row);
  editColumn = column;
  committedByKey = 0;
  field->SetFontSize(kEditSize);
  field->SetTextString(name);
  field->Show();
  field->Refresh();
  field->BecomeCommandTarget(true);
  field->SelectAll(true);
}

void CViewsTable::GetEditedText(StringPtr text) const {
  text[0] = 0;
  if (editField) editField->GetTextString(text);
}

void CViewsTable::DiscardNameEdit(Boolean returnTarget) {
  CTextEntryPane* field = editField;
  if (!field) return;
  // Cleared before the field is detached and disposed of, so that RemoveProvider or a nested call
  // finds no open edit and the field is disposed of only once.
  editField = nullptr;
  DetachFromProvider(field);
  field->Refresh();
  field->Dispose();
  if (editRow >= 0) RefreshCell(Cell{editRow, editColumn});
  editRow = editColumn = -1;
  if (returnTarget && gCurrentViewPane) gCurrentViewPane->BecomeCommandTarget(true);
}

// ---- Drawing ----

void CViewsTable::GetCellString(Cell cell, StringPtr text) {
  text[0] = 0;
  if (CViewInfo* view = ViewAt(cell.v)) view->GetName(text);
}

void CViewsTable::SetUpTextEnvirons(CTextEnvirons* environs) {
  TextInfoRec info;
  info.fontNumber = kCellFont;
  info.theSize = kCellSize;
  info.theStyle = kStylePlain;
  info.theMode = srcOr;
  environs->SetTextInfo(&info);
}

void CViewsTable::DrawCellContents(Cell cell, const Rect* cellRect) { CArrayPane::DrawCellContents(cell, cellRect); }

void CViewsTable::DrawCellBorders(const Rect* area) {
  PenState saved;
  PortGetPenState(&saved);
  long totalWidth = 0;
  for (long c = 0; c < CountCols(); ++c) totalWidth += GetColWidth(c);
  if (colBorder > 0) {
    PortPenNormal();
    PortPenSize(colBorder, 1);
    PortPenPattern(&colBorderPattern);
    PortPenMode(colBorderMode);
    long left = 0;
    for (long c = 0; c < CountCols(); ++c) {
      // The running sum is each column's left edge: widths 16 and 103 give one line, at 16. Edges
      // outside the area are skipped.
      if (c > 0 && left >= area->left && left < area->right) {
        PortPenMove(ClampToShort(left), area->top);
        PortPenLine(ClampToShort(left), area->bottom);
      }
      left += GetColWidth(c);
    }
  }
  if (rowBorder > 0) {
    PortPenNormal();
    PortPenSize(1, rowBorder);
    PortPenPattern(&rowBorderPattern);
    PortPenMode(rowBorderMode);
    const SInt16 from = CountCols() > 1 ? kIconColumnRule : 0;
    // Runs from the first row the area touches to its bottom. With rows 16 high, a border of 1 and
    // an area from 40 to 80, rows 2 to 4 get lines at 47, 63 and 79.
    for (long v = std::max(0L, long(area->top) / rowHeight); v < rows && v * rowHeight < area->bottom; ++v) {
      const SInt16 y = ClampToShort((v + 1) * rowHeight - rowBorder);
      PortPenMove(from, y);
      PortPenLine(ClampToShort(totalWidth - 1), y);
    }
  }
  PortPenNormal();
  PortSetPenState(&saved);
}
