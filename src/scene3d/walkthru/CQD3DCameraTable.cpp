// The key-frame table. Sections: making; the movie; frames; scrolling and redrawing; dialogs;
// clipboard; commands and notices; cells.
#include "CQD3DCameraTable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "CApplication.h"
#include "CDirector.h"
#include "CFramePropertyDialog.h"
#include "CGroupFramePropertyDialog.h"
#include "CMenuManager.h"
#include "CWindow.h"
#include "Commands.h"
#include "DETException.h"
#include "Events.h"
#include "IconPlotting.h"
#include "QuickDraw.h"

// AttachData respects both flags, DetachData only this one. They are plain on/off values, so they
// do not count nested dialogs.
Boolean gFrameDialogOpen = false;
Boolean gOptionsDialogOpen = false;

namespace {

// Indexed by the column constants, and its size sets the number of columns: a new column needs a
// width here and a case in GetCellText.
constexpr SInt16 kColumnWidths[] = {15, 30, 80, 15, 25};
constexpr SInt16 kSeparatorMode = 8;  // pattern copy

// Writes a Pascal string: the length in byte 0, then the characters, without a terminator. The
// length byte holds at most 255, so longer text is cut, and the buffer needs room for 256 bytes.
void SetCellText(StringPtr text, std::string_view value) {
  const std::size_t length = std::min<std::size_t>(value.size(), 255);
  text[0] = UInt8(length);
  std::memcpy(text + 1, value.data(), length);
}

char InterpolationLetter(std::int32_t interpolation) {
  switch (interpolation) {
    case 1:
      return 'L';
    case 2:
      return 'C';
    case 3:
      return 'B';
    case 4:
      return 'N';
    default:
      return ' ';
  }
}

}  // namespace

// ---- Making ----

void CQD3DCameraTable::IQD3DCameraTable(CScrollPane* enclosure, CBureaucrat* supervisor, SizingOption hSizing,
                                        SizingOption vSizing) {
  SInt16 width = 0, height = 0;
  enclosure->GetInteriorLengths(&width, &height);
  ITable(enclosure, supervisor, width, height, 0, 0, hSizing, vSizing);
  data = nullptr;
  copied.clear();
  InsertCols(long(std::size(kColumnWidths)), -1);
  for (long column = 0; column < long(std::size(kColumnWidths)); ++column)
    SetColWidth(kColumnWidths[column], column, column);
  SetRowBorders(1, &qd.gray, kSeparatorMode);
  SetColBorders(1, &qd.gray, kSeparatorMode);
  SetRowSelection(true);
  SetWantsClicks(true);
  enclosure->InstallPanorama(this);
}

// ---- The movie ----

void CQD3DCameraTable::AttachData(D3MovieSequence* movie) {
  // A dialog working on the attached movie keeps it (and its rows) until it ends.
  if (gOptionsDialogOpen || gFrameDialogOpen) return;
  // Passing the same movie again also takes this path, which rebuilds the rows from its present
  // frames. The flag tested above is the one DetachData tests, so this call is not refused.
  if (data) DetachData(data);
  if (!movie) return;
  data = movie;
  gDefaultFrameDuration = movie->TimeBase();
  if (CountRows() > 0) DeleteRows(CountRows(), 0);
  if (!movie->IsEmpty()) {
    InsertRows(long(movie->Count()), -1);
    ScrollToRow(true, CurrentRow());
  }
  SetWantsClicks(true);
}

void CQD3DCameraTable::DetachData(D3MovieSequence* movie) {
  // A refusal is silent and leaves data set, so an owner about to delete the movie should look at
  // GetData afterwards. The table drops its pointer but does not delete the movie.
  if (gFrameDialogOpen || !movie || movie != data) return;
  if (CountRows() > 0) {
    ScrollToRow(false, 0);
    DeleteRows(CountRows(), 0);
  }
  data = nullptr;
  SetWantsClicks(false);
}

// ---- Frames ----

void CQD3DCameraTable::AddFrame(const D3KeyFrame& frame) {
  if (!data) return;
  // Taken before the insertion moves the current frame: the new row goes after this one, and this
  // one must be redrawn to lose its mark.
  const long old = CurrentRow();
  data->InsertAfterCurrent(frame);
  InsertRows(1, old);
  RedrawRows(old, 1);
  ScrollToRow(true, CurrentRow());
}

void CQD3DCameraTable::Step(bool backwards) {
  if (!data || data->IsEmpty()) return;
  const long old = CurrentRow();
  // The index is passed on unwrapped: backwards from row 0 it is -1. Going round is left to
  // SetCurrent, so the new row is read back with CurrentRow.
  data->SetCurrent(std::int32_t(backwards ? old - 1 : old + 1));
  RedrawRows(old, 1);
  RedrawRows(CurrentRow(), 1);
  ScrollToRow(!backwards, CurrentRow());
}

std::deque<long> CQD3DCameraTable::SelectedRows() const {
  std::deque<long> found;
  Cell cell{0, 0};
  // Several cells of one row can be selected. Cells (2,0), (2,1) and (3,0) give rows 2 and 3,
  // because a row equal to the last one found is skipped.
  for (Boolean next = false; GetSelect(next, &cell); next = true)
    if (found.empty() || found.back() != cell.v) found.push_back(cell.v);
  return found;
}

// Going from the highest row down keeps the remaining numbers valid: with rows 2 and 5, removing 2
// first would turn 5 into 4. Frame and row go together, so positions keep matching. Callers make
// sure that a movie is attached.
void CQD3DCameraTable::RemoveRows(const std::deque<long>& rows) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    data->Remove(std::int32_t(*row));
    DeleteRows(1, *row);
    ScrollToRow(false, CurrentRow());
  }
}

void CQD3DCameraTable::DeleteSelected() {
  if (!data) return;
  RemoveRows(SelectedRows());
  RedrawRows(CurrentRow(), 1);
}

// ---- Scrolling and redrawing ----

void CQD3DCameraTable::ScrollToRow(bool alignBottom, long row) {
  if (row < 0) row = 0;
  const long top = row * rowHeight;
  const long visibleTop = frame.top, visibleHeight = frame.bottom - frame.top;
  if (top >= visibleTop && top + rowHeight <= visibleTop + visibleHeight) return;
  long target = top;
  // With rows 16 high and 160 visible, row 12 has its top at 192, and aligning its bottom gives
  // 192 + 16 - 160 = 48. Rows of the first screenful skip this, as the result would be negative.
  if (alignBottom && top >= visibleHeight - rowHeight) target = top + rowHeight - visibleHeight;
  // The frame stays within the rows.
  const long lowest = std::max(0L, long(bounds.bottom - bounds.top) - visibleHeight);
  // When the rows are shorter than the visible part, lowest is 0 rather than negative; std::clamp
  // requires a lower limit no greater than the upper one.
  target = std::clamp(target, 0L, lowest);
  const long dv = (target - visibleTop) / std::max<SInt16>(vScale, 1);
  if (dv == 0) return;
  // Scrolling through the pane, when there is one, lets its scroll bars follow the table.
  if (itsScrollPane)
    itsScrollPane->Scroll(0, dv, false);
  else
    Scroll(0, dv, false);
  Refresh();
}

void CQD3DCameraTable::RedrawRows(long first, long count) {
  for (long row = first; row < first + count; ++row) RedrawCells(row, kMarkColumn, kDurationColumn);
}

void CQD3DCameraTable::RedrawCells(long row, long firstColumn, long lastColumn) {
  // Cell coordinates are 16-bit, so a larger row would wrap round and refresh some other cell.
  if (row < 0 || row > 32767) return;
  for (long column = firstColumn; column <= lastColumn; ++column) RefreshCell(Cell{SInt16(row), SInt16(column)});
}

// ---- Dialogs ----

namespace {

// Falls back to the application when the view has no window or the window no director.
CDirectorOwner* DialogOwner(CView* view) {
  CWindow* window = view->GetWindow();
  if (CDirector* director = window ? window->GetDirector() : nullptr) return director;
  return dynamic_cast<CDirectorOwner*>(gApplication);
}

}  // namespace

void CQD3DCameraTable::DoDblClick(Cell cell, SInt16, long) {
  if (cell.v < 0) return;
  // Set before the director receives data and the row number, which it keeps until the dialog
  // ends; another movie attached meanwhile would leave it with the wrong frames.
  vlwalkthru::FlagScope open(gFrameDialogOpen);
  try {
    Owned<CFramePropertyDirector> director(new (std::nothrow) CFramePropertyDirector);
    ThrowIfNil(director.get());
    director->IFramePropertyDirector(this, data, cell.v, DialogOwner(this));
    vlwalkthru::RunModal(std::move(director));
  } catch (walkthrough::error) {
    // The row names no frame: there is nothing to show.
  }
}

void CQD3DCameraTable::DoClick(Point hitPt, SInt16 modifiers, long when) {
  // The Edit menu's Cut, Copy and Paste act on the frames once the table is clicked.
  if (data && !IsCommandTarget()) BecomeCommandTarget(true);
  // Tested before the cell is looked up, so an option-press opens the group dialog wherever it
  // lands and leaves the selection as it was.
  if (modifiers & optionKey) {
    vlwalkthru::FlagScope open(gFrameDialogOpen);
    try {
      Owned<CGroupFramePropertyDirector> director(new (std::nothrow) CGroupFramePropertyDirector);
      ThrowIfNil(director.get());
      director->IGroupFramePropertyDirector(this, data, DialogOwner(this));
      vlwalkthru::RunModal(std::move(director));
    } catch (walkthrough::error) {
    }
    return;
  }
  Cell cell;
  if (data && FindCell(hitPt, &cell) && cell.h == kMarkColumn) {
    // The mark is drawn only in the row that equals CurrentRow, so both the row losing it and the
    // row gaining it need redrawing. The supervisor is told last, when the movie already has its
    // new current frame.
    const long old = CurrentRow();
    data->SetCurrent(cell.v);
    RedrawRows(old, 1);
    RedrawRows(CurrentRow(), 1);
    if (itsSupervisor) itsSupervisor->DoCommand(cmdFramePicked);
    return;
  }
  CTable::DoClick(hitPt, modifiers, when);
}

// ---- Clipboard ----

void CQD3DCameraTable::CopySelected(const std::deque<long>& rows) {
  // Cleared before the test for a movie, so copying with no movie or no selection leaves an empty
  // clipboard.
  copied.clear();
  if (!data) return;
  // Walking backwards and adding at the front keeps the frames in ascending order.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) copied.push_front(data->FrameAt(std::int32_t(*row)));
}

void CQD3DCameraTable::Copy() { CopySelected(SelectedRows()); }

void CQD3DCameraTable::Cut() {
  const std::deque<long> rows = SelectedRows();
  CopySelected(rows);
  if (!data) return;
  RemoveRows(rows);
  const long current = std::max(CurrentRow(), 0L);
  // The rows below have moved up and show new numbers, so the redraw runs to the last frame. With
  // no frames left the count is 0 and nothing is drawn.
  RedrawRows(current, long(data->Count()) - current);
}

void CQD3DCameraTable::Paste() {
  if (copied.empty() || !data) return;
  // Read before the insertion, which may change the current frame; the new rows belong after the
  // old one.
  const long current = CurrentRow();
  data->InsertListAfterCurrent(copied);
  InsertRows(long(copied.size()), current);
  RedrawRows(std::max(current, 0L), long(copied.size()));
}

// ---- Commands and notices ----

void CQD3DCameraTable::DoCommand(long command) {
  switch (command) {
    case cmdCut:
      Cut();
      return;
    case cmdCopy:
      Copy();
      return;
    case cmdPaste:
      Paste();
      return;
    case cmdSelectAll:
      return;
    default:
      CTable::DoCommand(command);
  }
}

void CQD3DCameraTable::UpdateMenus() {
  CTable::UpdateMenus();
  if (!gMenuManager) return;
  // A filled clipboard is enough, so frames can be pasted into a movie that is still empty.
  if (!copied.empty() || (data && !data->IsEmpty()))
    for (long command : {cmdCut, cmdCopy, cmdPaste, cmdSelectAll}) gMenuManager->EnableCommand(command);
}

void CQD3DCameraTable::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  if (reason != kFramesImported) {
    CTable::ProviderChanged(provider, reason, info);
    return;
  }
  if (!data || CountRows() >= long(data->Count())) return;
  const long current = CurrentRow();
  // With 4 rows, 7 frames and row 1 current, 3 rows go in after row 1. Rows 1 to 6 are then
  // redrawn, since those further down now stand for other frames.
  InsertRows(long(data->Count()) - CountRows(), current);
  const long first = std::max(current, 0L);
  RedrawRows(first, long(data->Count()) - first);
}

// ---- Cells ----

void CQD3DCameraTable::GetCellText(Cell cell, StringPtr text) {
  // Rows and frames can differ for a moment while one of them is being changed, so a row beyond
  // the frames goes to the base class instead of FrameAt.
  if (!data || cell.v < 0 || std::uint32_t(cell.v) >= data->Count()) {
    CTable::GetCellText(cell, text);
    return;
  }
  const D3KeyFrame& frame = data->FrameAt(cell.v);
  switch (cell.h) {
    case kNumberColumn:
      SetCellText(text, std::to_string(cell.v));
      return;
    case kCaptionColumn: {
      char caption[kCaptionShown + 1];
      frame.GetCaption(caption, sizeof caption);
      SetCellText(text, caption);
      return;
    }
    case kInterpolationColumn: {
      const char letter = InterpolationLetter(frame.Interpolation());
      SetCellText(text, std::string_view(&letter, 1));
      return;
    }
    case kDurationColumn:
      SetCellText(text, std::to_string(frame.Duration()));
      return;
    default:
      SetCellText(text, " ");
  }
}

void CQD3DCameraTable::DrawCellContents(Cell cell, const Rect* cellRect) {
  // The cells draw in black whatever the window drew before them (a dimmed button leaves grey).
  constexpr RGBColor kBlack{0, 0, 0};
  PortRGBForeColor(&kBlack);
  // Other rows fall through to the base class, for which GetCellText supplies a blank in this
  // column.
  if (cell.h == kMarkColumn && data && cell.v == CurrentRow()) {
    PlotSICN(kMarkIcons, kMarkIcon, Point{cellRect->top, cellRect->left}, srcOr);
    return;
  }
  CTable::DrawCellContents(cell, cellRect);
}
