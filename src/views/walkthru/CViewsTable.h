// The tables of saved views (the saved-views editor's and the walkthrough editor's): a table over
// a VLArray of CViewInfo, row r showing the view at position r + 1, whose name can be edited in
// place in a text field over its cell. The table never owns the views, and the editors' tables
// never own the list either.
#pragma once

#include <vector>

#include "CArrayPane.h"
#include "PString.h"

class CTextEntryPane;
class CViewInfo;
class VLArray;

// What 2005 carries: the view marked as a script view and the nearest earlier script view of the
// list (null when there is none).
struct ViewMarkNotice {
  CViewInfo* earlier = nullptr;
  CViewInfo* view = nullptr;
};

// What 2008 and 2009 carry: a view and the name it was given.
struct ViewRenameNotice {
  CViewInfo* view = nullptr;
  Str255 name;
};

class CViewsTable : public CArrayPane {
  VL_REGISTERED_CLASS(CViewsTable, CArrayPane)

 public:
  // Notices between the tables and the editors.
  enum : long {
    kViewUnmarked = 2004,     // a view (CViewInfo*) is no script view any more
    kViewMarked = 2005,       // a ViewMarkNotice
    kMarkClicked = 2006,      // a row's list position (long*), from the views table
    kToggleMark = 2007,       // a view (CViewInfo*) whose script flag is to be toggled
    kNameEdited = 2008,       // a ViewRenameNotice, from a table (or to be carried out)
    kViewRenamed = 2009,      // a ViewRenameNotice, from the saved-views editor
    kRefreshEditor = 2011,    // buttons and views menu to be brought up to date
    kTableClicked = 2012,     // from the walkthrough table after every click
  };
  static constexpr SInt16 kRowHeight = 16;

  CViewsTable() = default;

  // The table in its enclosure (a scroll pane's panorama), over the list (null: none), with no
  // name being edited; its cells' text in font 1, size 9.
  void IViewsTable(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                   SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, VLArray* views);
  // An open name edit is dropped first.
  void Dispose() override;

  // 4 (Close) goes to the current view pane when there is one; 23 (Select All) selects the name
  // column of every row; the rest as the class library.
  void DoCommand(long command) override;

  // The view a row shows (null outside the list); its row (-1 when the list does not hold it).
  CViewInfo* ViewAt(long row) const;
  long RowOf(const CViewInfo* view) const;
  // The list shown (null: none).
  VLArray* GetList() const;
  // The first selected row, searching from row first on; -1 when none.
  long FirstSelectedRow(long first = 0) const;
  // Rows selected, in order.
  std::vector<long> SelectedRows() const;

  // Opens a text field over the name cell of the row, holding the name, all of it selected, as
  // the command target.
  virtual void EditNameCell(long row, SInt16 column);
  Boolean IsEditing() const { return editField != nullptr; }
  // Takes an open edit field away without storing its text; the current view pane, when there
  // is one, becomes the command target again (unless returnTarget is false: the pane may be going).
  void DiscardNameEdit(Boolean returnTarget = true);
  // Forgets the list (disposing of it when the table owns it) and empties the table.
  void DetachList();

  // The name of the view at list position row + 1.
  virtual void GetCellString(Cell cell, StringPtr text);
  void GetCellText(Cell cell, StringPtr text) override { GetCellString(cell, text); }
  void SetUpTextEnvirons(CTextEnvirons* environs) override;
  // The name; subclasses draw more.
  void DrawCellContents(Cell cell, const Rect* cellRect) override;
  // A line at the left edge of every column but the first and along the bottom row of every
  // row, from 17 pixels in when there are several columns (the icon column stays free).
  void DrawCellBorders(const Rect* area) override;

  // The edit field going away (with its window, say) is forgotten here.
  void RemoveProvider(CCollaborator* provider) override;

 protected:
  // The text of the open field (empty when none).
  void GetEditedText(StringPtr text) const;
  // The made field becomes the open name edit of the cell: in font size 9, holding the name,
  // all of it selected, the command target.
  void StartNameEdit(CTextEntryPane* field, long row, SInt16 column, ConstStringPtr name);

  CTextEntryPane* editField = nullptr;  // owned while a name is edited
  SInt16 editRow = -1;
  SInt16 editColumn = -1;
  UInt8 committedByKey = 0;
};
