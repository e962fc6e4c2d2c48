/*
 * Gives the shared table a single name column as wide as the table, and completes its name edit:
 * the key handler takes the view and the text while the edit is open, then drops the field and
 * renames.
 */
#include "walkthru/CWalkthruArrayPane.h"

#include "CViewInfo.h"
#include "Events.h"
#include "VLArray.h"

void CWalkthruArrayPane::IWalkthruArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                            SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing,
                                            VLArray* views) {
  IViewsTable(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, nullptr);
  SetColWidth(width, 0, 0);
  SetArray(views, false);
}

void CWalkthruArrayPane::DoKeyDown(char theChar, UInt8, EventRecord*) {
  const UInt8 c = UInt8(theChar);
  if (c != kReturnChar && c != kEnterChar && c != kTabChar) return;
  if (!editField) return;
  CViewInfo* view = ViewAt(editRow);
  Str255 name;
  GetEditedText(name);
  committedByKey = 1;
  DiscardNameEdit();
  if (view) view->SetName(name);
}

void CWalkthruArrayPane::DoClick(Point hitPt, SInt16 modifiers, long when) {
  CViewsTable::DoClick(hitPt, modifiers, when);
  // Sent once the click is handled, so the supervisor finds the new selection. It also tests
  // IsEditing, so a field opened by a double click stays the command target.
  NotifyDependents(kTableClicked, nullptr);
}

void CWalkthruArrayPane::DoDblClick(Cell cell, SInt16, long) { EditNameCell(cell.v, cell.h); }
