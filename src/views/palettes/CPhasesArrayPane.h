// The phases window's table over the working copy of the phases (a VLIndexedCluster of
// PhaseRecord keyed by phase number): row r shows record r + 1 in four columns, the mark of the
// current phase, the not-selectable mark, the shown mark ('SICN' 145, icons 1 to 3) and the
// name. A click in the first three columns moves the mark or flips the switch; a double click
// on a name edits it in place (CPhasesTextPane). Return, Enter or Tab in the field store the
// name at once and the field goes at the next drawing of its cell; a click elsewhere in the
// table, a scroll or a new name edit store it and close the field.
//
// Every change is broadcast as kTableChanged ('TAB1'), which climbs to the window.
#pragma once

#include "PhaseRecord.h"
#include "walkthru/CViewsTable.h"

class VLIndexedCluster;

class CPhasesArrayPane : public CViewsTable {
  VL_REGISTERED_CLASS(CPhasesArrayPane, CViewsTable)

 public:
  static constexpr long kTableChanged = FourCharReason("TAB1");
  static constexpr SInt16 kIcons = 145;
  enum : SInt16 { kMarkColumn = 0, kSelectableColumn = 1, kShownColumn = 2, kNameColumn = 3 };
  static constexpr SInt16 kIconColumnWidth = 16;

  CPhasesArrayPane() = default;

  // The table with its four columns (16, 16, 16 and the rest of the width) over the phases.
  void IPhasesArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                        SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, VLIndexedCluster* phases);

  // The phase marked current (no redraw).
  SInt16 GetCurrentPhase() const { return currentPhase; }
  void SetCurrentPhase(SInt16 phase) { currentPhase = phase; }
  // True while a name field is open and takes the keys.
  Boolean IsEditingName() const;
  // Stores an open field's text as the row's name, closes the field, redraws the cell and
  // broadcasts kTableChanged. Nothing without a field.
  void EndNameEdit();
  // Stores an open field's text as the row's name but keeps the field until the next drawing
  // of its cell (the field may be the one broadcasting). Nothing without a field.
  void CommitNameEdit();

  // The phases shown; the key of a row (0 outside the list); a row's record (false outside).
  VLIndexedCluster* GetPhases() const;
  SInt32 KeyOfRow(long row) const;
  Boolean GetPhase(long row, PhaseRecord* record) const;
  // The row of a phase; -1 when the list does not hold it.
  long RowOfPhase(SInt32 key) const;

  // Return, Enter and Tab store an open name; other keys, and these without a field, go to the
  // supervisor.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // 4 to the current view pane, 23 nothing, the rest as a table.
  void DoCommand(long command) override;
  void DoClick(Point hitPt, SInt16 modifiers, long when) override;
  void DoDblClick(Cell cell, SInt16 modifiers, long when) override;
  // Each stores an open name first.
  void Scroll(long h, long v, Boolean redraw) override;
  void ScrollTo(const LongPt* newPosition, Boolean redraw) override;
  void ScrollToSelection() override;
  // Opens the name field over the cell (storing another open one first) and selects the cell.
  void EditNameCell(long row, SInt16 column) override;
  void GetCellString(Cell cell, StringPtr text) override;
  void DrawCellContents(Cell cell, const Rect* cellRect) override;

 private:
  // Stores the field's text (at most 255 characters) into the record of the edited row.
  void StoreEditedName();
  // Flips a switch of a row's record and redraws the cell.
  void FlipSwitch(long row, SInt16 column);

  SInt16 currentPhase = 0;
};
