// The walkthrough editor's table: one column of the names of the walkthrough's views. A double
// click on a name edits it in place; Return, Enter or Tab store the text straight into the view
// (no notice goes out). Every click ends with notice 2012 to the supervisor, for its buttons.
#pragma once

#include "walkthru/CViewsTable.h"

class CWalkthruArrayPane : public CViewsTable {
  VL_REGISTERED_CLASS(CWalkthruArrayPane, CViewsTable)

 public:
  CWalkthruArrayPane() = default;

  // The table with its one column over the list.
  void IWalkthruArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                          SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, VLArray* views);

  // Return, Enter and Tab store an open edit's text into its view; other keys do nothing.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // Selects (or, on a double click, starts an edit), then sends 2012.
  void DoClick(Point hitPt, SInt16 modifiers, long when) override;
  void DoDblClick(Cell cell, SInt16 modifiers, long when) override;
};
