// The key-frame table of the walk-through window: one row per key frame of the attached movie
// sequence (rows equal the frames' positions), five columns (the current-frame mark, the row
// number, the caption, the interpolation letter, the duration). A press in the first column
// makes that frame current and tells the supervisor (12005); an option-press opens Group Frame
// Properties on the selected rows, a double click Frame Properties on the row. Cut, Copy and
// Paste work on a clipboard of frames of the table's own, which outlives changes of the movie,
// so frames copied from one scene can be pasted into another.
//
// Two flags keep a modal dialog's movie in place: while a frame dialog runs the table lets no
// movie go, and while the movie options dialog exists it takes no other movie.
#pragma once

#include <deque>

#include "CScrollPane.h"
#include "CTable.h"
#include "model/D3MovieSequence.h"

// Set while a frame or group-frame property dialog is open.
extern Boolean gFrameDialogOpen;
// Set while the movie options dialog exists.
extern Boolean gOptionsDialogOpen;

// The scroll pane that holds the key-frame table.
class CQD3DTableScrollPane : public CScrollPane {
  VL_REGISTERED_CLASS(CQD3DTableScrollPane, CScrollPane)

 public:
  CQD3DTableScrollPane() = default;
};

class CQD3DCameraTable : public CTable {
  VL_REGISTERED_CLASS(CQD3DCameraTable, CTable)

 public:
  enum : long {
    kMarkColumn = 0,
    kNumberColumn = 1,
    kCaptionColumn = 2,
    kInterpolationColumn = 3,
    kDurationColumn = 4,
  };
  // The director's broadcast after frames were imported; the command sent when a frame is picked;
  // the command that deletes the selected frames.
  enum : long { kFramesImported = 20000, cmdFramePicked = 12005, cmdDeleteSelected = 12008 };
  // The current-frame mark: small icon 1 of 'SICN' 145.
  static constexpr SInt16 kMarkIcons = 145, kMarkIcon = 1;
  // Captions are shown up to this many characters.
  static constexpr std::size_t kCaptionShown = 255;

  CQD3DCameraTable() = default;

  // A table filling the scroll pane and installed as its panorama, without a movie, with an
  // empty clipboard.
  void IQD3DCameraTable(CScrollPane* enclosure, CBureaucrat* supervisor, SizingOption hSizing, SizingOption vSizing);

  // ---- The movie ----
  // Ignored while gOptionsDialogOpen is set. The old movie goes first; a movie (null: none)
  // makes its base time unit the default frame duration, shows its frames with the current one
  // in sight and lets the table take clicks.
  void AttachData(D3MovieSequence* movie);
  // Only the attached movie, and only while gFrameDialogOpen is clear: the rows go and the table
  // takes no clicks.
  void DetachData(D3MovieSequence* movie);
  D3MovieSequence* GetData() const { return data; }

  // ---- Frames ----
  // A copy of the frame goes after the current frame and becomes current, in sight.
  void AddFrame(const D3KeyFrame& frame);
  // The next frame becomes current (the previous one backwards; from the last to the first and
  // back), in sight.
  void Step(bool backwards);
  // Nothing moves when the row is wholly in sight; otherwise the row's top goes to the top of the
  // visible part, or, aligned to the bottom and below the first screenful, its bottom to the
  // bottom. A negative row counts as row 0.
  void ScrollToRow(bool alignBottom, long row);
  // Every cell of count rows from the first (nothing when count is 0 or less).
  void RedrawRows(long first, long count);
  void RedrawCells(long row, long firstColumn, long lastColumn);
  // The selected rows in ascending order.
  std::deque<long> SelectedRows() const;
  // 12008: the selected frames removed (nothing without a movie).
  void DeleteSelected();
  const D3KeyFrameList& GetCopiedFrames() const { return copied; }

  // ---- Dialogs ----
  // Frame Properties on the row, run modally (gFrameDialogOpen set meanwhile); a row that names
  // no frame ends it.
  void DoDblClick(Cell cell, SInt16 modifiers, long when) override;
  // The table becomes the command target (with a movie attached). Option: Group Frame
  // Properties on the selected rows. Column 0: that frame becomes current and the supervisor
  // gets 12005. Otherwise the table's selection.
  void DoClick(Point hitPt, SInt16 modifiers, long when) override;

  // ---- Commands and notices ----
  // 18 Cut, 19 Copy, 20 Paste; 23 taken and dropped; the rest up the chain.
  void DoCommand(long command) override;
  // 18, 19, 20 and 23 enabled with a clipboard or frames to work on.
  void UpdateMenus() override;
  // 20000: rows for frames the table does not show yet, after the current row.
  void ProviderChanged(CCollaborator* provider, long reason, void* info) override;

  void GetCellText(Cell cell, StringPtr text) override;
  void DrawCellContents(Cell cell, const Rect* cellRect) override;

 protected:
  void Copy();
  void Cut();
  void Paste();
  // Removes the frames of the rows from the highest down, each row with it.
  void RemoveRows(const std::deque<long>& rows);
  // The frames of the selected rows, ascending, as the clipboard.
  void CopySelected(const std::deque<long>& rows);
  long CurrentRow() const { return data ? long(data->CurrentIndex()) : -1; }

  D3MovieSequence* data = nullptr;
  D3KeyFrameList copied;
};
