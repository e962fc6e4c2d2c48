// The saved-views editor's table: column 0 shows a check mark on the views of the walkthrough
// (a click there toggles it), column 1 the names. The first row, the document's own first view,
// cannot be selected, renamed or removed. A double click on a name edits it in place; Return,
// Enter, Tab, a click elsewhere, a scroll or a table command ends the edit, renaming the view.
//
// Notices to the supervisor: 2006 with the list position of a row whose column 0 was clicked,
// 2008 with a ViewRenameNotice when a name was edited, 2011 after a click in the names or
// outside the cells.
#pragma once

#include "walkthru/CViewsTable.h"

class CViewsArrayPane : public CViewsTable {
  VL_REGISTERED_CLASS(CViewsArrayPane, CViewsTable)

 public:
  // The mark column's small icon (list 143, icon 1) and width.
  static constexpr SInt16 kMarkIcons = 143;
  static constexpr SInt16 kMarkColumnWidth = 16;

  CViewsArrayPane() = default;

  // The table with its two columns over the list.
  void IViewsArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                       SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, VLArray* views);

  // Ends an open name edit: the text becomes the view's name and 2008 goes out with both; the
  // field goes. Nothing without an open edit.
  void EndNameEdit();

  // Return, Enter and Tab end an open name edit; other keys do nothing.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  void DoCommand(long command) override;
  void DoClick(Point hitPt, SInt16 modifiers, long when) override;
  void DoDblClick(Cell cell, SInt16 modifiers, long when) override;
  // Rows from the second on only.
  void SelectCell(Cell cell, Boolean extend, Boolean highlight) override;
  // Each ends an open name edit first.
  void Scroll(long h, long v, Boolean redraw) override;
  void ScrollTo(const LongPt* newPosition, Boolean redraw) override;
  void ScrollToSelection() override;
  void EditNameCell(long row, SInt16 column) override;

  void DrawCellContents(Cell cell, const Rect* cellRect) override;

 private:
  // Selection the class library's tracking made in column 0 or on the first row is taken back.
  void KeepSelectionToNames();
};
