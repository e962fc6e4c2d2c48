// The phases window. Sections: making and disposing; loading and applying; the buttons'
// commands; notices, keys and menus; placement.
#include "palettes/CPhasesWindow.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Alerts.h"
#include "CApplication.h"
#include "CButton.h"
#include "CDesktop.h"
#include "CMenuManager.h"
#include "CScrollPane.h"
#include "CTask.h"
#include "CWindow.h"
#include "Commands.h"
#include "DETException.h"
#include "Events.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "Resources.h"
#include "Screen.h"
#include "Selection.h"
#include "VLDocument.h"
#include "VLIndexedCluster.h"
#include "VLSmallDefaultButton.h"
#include "ViewDrawingFlags.h"
#include "Windows.h"
#include "palettes/CPhasesArrayPane.h"
#include "pane/VLViewPane.h"

namespace {

// The window's layout.
constexpr SInt16 kScrollWidth = 136, kScrollHeight = 182, kMargin = 7;
// With the table inset by 1, 136 - 1 - 119 leaves 16 for the vertical scroll bar.
constexpr SInt16 kTableWidth = 119;
constexpr SInt16 kButtonWidth = 44, kButtonHeight = 16;
constexpr SInt16 kWindowFont = 3, kWindowFontSize = 9;
// Rows kept above the first selected row when the table scrolls to it.
constexpr long kRowsAbove = 13;
// The Undo item's text.
constexpr SInt16 kCommonStrings = 128, kUndoItem = 3;
// The top while the object info palette is open: below it.
constexpr SInt16 kTopBelowInfoPalette = 203;

// Turns a failed allocation into an exception, so callers never test for null. The raw pointer is
// not guarded after that.
template <class T>
T* Made() {
  auto* made = new (std::nothrow) T;
  ThrowIfNil(made);
  return made;
}

// Commands that keep a shadow display: closing, printing, the viewing commands and the views.
bool KeepsShadowDisplay(long c) {
  // Both ranges include their ends. The window's own commands, 11000 to 11005, are not listed, so
  // pressing one of its buttons leaves shadow mode when there is a view pane.
  return c == 1 || c == cmdClose || c == 9 || c == 2203 || c == 6000 || c == 6003 || c == 6004 || c == 6006 ||
         c == 6007 || c == 6009 || c == 6010 || c == 6011 || c == 6013 || (c >= 6100 && c <= 6103) ||
         (c >= 6500 && c <= 6550);
}

// A null button is ignored, so Revert and MarkChanged need not check which buttons exist.
void ActivateIf(CButton* button, bool on) {
  if (!button) return;
  if (on)
    button->Activate();
  else
    button->Deactivate();
}

}  // namespace

// ---- Making and disposing ----

void CPhasesWindow::IPhasesWindow(CDirectorOwner* supervisor, const Rect* documentFrame) {
  Init(supervisor);
  pendingTask = nullptr;
  pendingUndone = 0;
  // The window edits this copy and leaves gCurrentPhases alone. Without a current list it starts
  // with an empty cluster whose items have the size of a PhaseRecord. It must exist before
  // BuildWindow, which hands it to the table.
  workingPhases = gCurrentPhases ? static_cast<VLIndexedCluster*>(gCurrentPhases->Clone())
                                 : new (std::nothrow) VLIndexedCluster(long(sizeof(PhaseRecord)));
  ThrowIfNil(workingPhases);
  gPhasesWindow = this;
  BuildWindow(documentFrame);
}

void CPhasesWindow::BuildWindow(const Rect* documentFrame) {
  auto* window = Made<CWindow>();
  SetWindow(window);
  window->Init(kWindowID, true, gDesktop, this);
  {
    PortStateKeeper keep(window->GetMacPort());
    // The QuickDraw text calls below act on the current port, so the window's port has to be set
    // first.
    PortSetPort(window->GetMacPort());
    PortTextFont(kWindowFont);
    PortTextFace(0);
    PortTextSize(kWindowFontSize);
  }
  PlaceWindow(documentFrame, kWindowWidth);
  auto* scroller = Made<CScrollPane>();
  scroller->IScrollPane(window, this, kScrollWidth, kScrollHeight, kMargin, kMargin, sizFIXEDLEFT, sizFIXEDTOP, false,
                        true, false);
  table = Made<CPhasesArrayPane>();
  table->IPhasesArrayPane(scroller, this, kTableWidth, kScrollHeight, 1, 1, sizFIXEDLEFT, sizFIXEDTOP, workingPhases);
  // Rows ruled in grey, columns in black.
  table->SetRowBorders(1, &qd.gray, patOr);
  table->SetColBorders(1, &qd.black, patOr);
  scroller->InstallPanorama(table);

  // The buttons form three columns 48 apart (44 wide, gap 4) and two rows 21 apart (16 high, gap
  // 5). The last column ends at 101 + 44 = 145, inside the window's width of 150.
  struct ButtonPlace {
    const char* title;
    SInt16 h, v;
    long command;
  };
  const ButtonPlace places[] = {{"New", 5, 196, cmdNewPhase},          {"Delete", 5, 217, cmdDeletePhases},
                                {"Show All", 53, 196, cmdShowAllPhases}, {"Hide All", 53, 217, cmdHideAllPhases},
                                {"Revert", 101, 196, cmdRevertPhases},  {"Apply", 101, 217, cmdApplyPhases}};
  for (const ButtonPlace& place : places) {
    CButton* button = nullptr;
    if (place.command == cmdApplyPhases) {
      applyButton = Made<VLSmallDefaultButton>();
      button = applyButton;
    } else {
      button = Made<CButton>();
    }
    button->IButton(window, this, kButtonWidth, kButtonHeight, place.h, place.v, sizFIXEDLEFT, sizFIXEDTOP,
                    Str255(place.title));
    // The window is the button's supervisor, so the command sent by a click is handled in
    // DoCommand.
    button->SetClickCmd(place.command);
    if (place.command == cmdDeletePhases) deleteButton = button;
    if (place.command == cmdRevertPhases) revertButton = button;
  }
  applyButton->SetDefault(true);
  // Loads the rows and dims Revert and Apply, so it has to follow the creation of the table and
  // the buttons, and it comes before the window is shown.
  Revert();
  window->Show();
  // A floating window is never the active window, but its panes work as an active window's do.
  window->CView::Activate();
}

void CPhasesWindow::Dispose() {
  // The name goes unstored; the current view pane takes the commands again.
  if (table) table->DiscardNameEdit();
  if (workingPhases) {
    // The table outlives the working copy until CDirector::Dispose, so it is detached first and
    // cannot refer to a disposed cluster.
    if (table) table->SetArray(nullptr, false);
    workingPhases->Dispose();
    workingPhases = nullptr;
  }
  // The global is cleared only if it still names this window, so a later window's entry survives.
  if (gPhasesWindow == this) gPhasesWindow = nullptr;
  if (pendingTask) pendingTask->Dispose();
  pendingTask = nullptr;
  // These objects belong to the window, so the pointers are dropped, not disposed of here.
  table = nullptr;
  deleteButton = revertButton = nullptr;
  applyButton = nullptr;
  CDirector::Dispose();
}

Boolean CPhasesWindow::Close(Boolean quitting) {
  // Moving the command target below can send notices back into this object while it is closing;
  // the flag turns away a second Close in that time.
  if (closing) return false;
  closing = true;
  // If a pane of this window gives up the target here, ProviderChanged applies unsaved changes
  // before the window goes.
  if (gCurrentViewPane && !gCurrentViewPane->IsCommandTarget()) gCurrentViewPane->BecomeCommandTarget(true);
  const Boolean closed = CDirector::Close(quitting);
  // Closed, the director is gone; refused, it may close again.
  if (!closed) closing = false;
  return closed;
}

// ---- Loading and applying ----

void CPhasesWindow::Revert() {
  if (!workingPhases || !table) return;
  const LongPt origin{0, 0};
  // Scrolling also ends an open name edit, which stores its text in the old working record. That
  // must happen before the records are replaced, and the change mark it may raise is cleared at
  // the end.
  table->ScrollTo(&origin, true);
  // Deleting from the last item down keeps the remaining indices valid.
  for (long i = workingPhases->GetNumItems(); i >= 1; --i) workingPhases->DeleteItem(i);
  if (gCurrentPhases)
    for (long i = 1; i <= gCurrentPhases->GetNumItems(); ++i) {
      PhaseRecord record;
      gCurrentPhases->GetItem(&record, i);
      // Position 32767 puts the record at the end, so the order is kept, and each record retains
      // its key: phases 1, 2 and 5 become rows 0, 1 and 2 still keyed 1, 2 and 5.
      workingPhases->InsertWithKey(&record, kLastPhase, gCurrentPhases->KeyAt(i));
    }
  table->SetCurrentPhase(gCurrentPhase);
  table->Refresh();
  ActivateIf(revertButton, false);
  ActivateIf(applyButton, false);
  UpdateDeleteButton();
  changed = 0;
}

void CPhasesWindow::Apply() {
  if (!workingPhases || !table) return;
  // The edit record lives on the stack and only points at the working copy, which the window goes
  // on editing and later disposes of. A receiver must copy what it wants to keep.
  PhaseEditRecord edit;
  edit.currentPhase = table->GetCurrentPhase();
  edit.phases = workingPhases;
  NotifyDependents(kPhasesApplied, &edit);
  ActivateIf(revertButton, false);
  ActivateIf(applyButton, false);
  UpdateDeleteButton();
  // Cleared after the broadcast, so a notice that marks the window changed during it does not
  // leave the mark set.
  changed = 0;
  if (pendingTask) pendingTask->Dispose();
  pendingTask = nullptr;
}

// Called for any notice from the table, even a mere selection, which is why the Delete button is
// updated here as well.
void CPhasesWindow::MarkChanged() {
  ActivateIf(revertButton, true);
  ActivateIf(applyButton, true);
  UpdateDeleteButton();
  changed = 1;
}

void CPhasesWindow::UpdateDeleteButton() { ActivateIf(deleteButton, table && table->FirstSelectedRow() >= 0); }

// ---- The buttons' commands ----

void CPhasesWindow::ShowAll(Boolean shown) {
  if (!workingPhases || !table) return;
  for (long i = 1; i <= workingPhases->GetNumItems(); ++i) {
    // Hide All never hides the current phase.
    if (!shown && workingPhases->KeyAt(i) == table->GetCurrentPhase()) continue;
    PhaseRecord record;
    workingPhases->GetItem(&record, i);
    record.visible = shown ? 1 : 0;
    workingPhases->SetItemByKey(&record, workingPhases->KeyAt(i));
  }
  table->Refresh();
  MarkChanged();
}

void CPhasesWindow::NewPhase() {
  if (!workingPhases || !table) return;
  SInt32 largest = 0;
  // The new number is one above the largest key, and gaps are not filled: 1, 2 and 5 give 6, and
  // an empty list gives 1. A largest key of 32766 still gives 32767; after that the command only
  // beeps.
  for (long i = 1; i <= workingPhases->GetNumItems(); ++i) largest = std::max(largest, workingPhases->KeyAt(i));
  // Phase numbers are 16-bit in the objects: one beyond the last would wrap.
  if (largest >= kLastPhase) {
    PortBeep(1);
    return;
  }
  PhaseRecord record;
  record.visible = 1;
  record.selectable = 1;
  const Str255 name("Untitled");
  std::memcpy(record.name, name, std::size_t(name[0]) + 1);
  workingPhases->InsertWithKey(&record, kLastPhase, largest + 1);
  // The record was added at the end, so its row is the item count less 1.
  const Cell cell{SInt16(workingPhases->GetNumItems() - 1), CPhasesArrayPane::kNameColumn};
  table->ClearSelection(true);
  table->SelectCell(cell, false, true);
  table->ScrollToCell(cell);
  table->Refresh();
  MarkChanged();
}

Boolean CPhasesWindow::PhaseInUse(SInt32 phase) { return !ObjectsInPhase(gCurrentObjectList, phase).empty(); }

void CPhasesWindow::DeleteSelected() {
  if (!workingPhases || !table) return;
  // The open edit is tied to a row number, which a deletion could shift to another phase, so the
  // name is stored first.
  table->EndNameEdit();
  const std::vector<long> rows = table->SelectedRows();
  if (rows.empty()) return;
  // Brings the first selected row into view with up to 13 rows above it: row 20 scrolls to row 7,
  // while row 5 gives -8 and is held at 0.
  table->ScrollToCell(Cell{SInt16(std::max(0L, rows.front() - kRowsAbove)), CPhasesArrayPane::kNameColumn});
  // Going from the last row to the first keeps the rows still to be handled at their numbers:
  // deleting row 5 does not move row 2. This counts on SelectedRows giving ascending rows.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!table->IsSelected(Cell{SInt16(*row), CPhasesArrayPane::kNameColumn})) continue;
    const SInt32 key = table->KeyOfRow(*row);
    // The current phase stays as a phase in use does: new objects take it, so the list must
    // keep its record.
    if (PhaseInUse(key) || key == table->GetCurrentPhase()) {
      // A refused phase is named in the alert and skipped; the other selected rows are still
      // handled.
      PhaseRecord record;
      table->GetPhase(*row, &record);
      PortSetAlertTexts(record.name, nullptr, nullptr, nullptr);
      PortAlert(kPhaseInUseAlert);
      continue;
    }
    workingPhases->DeleteItem(*row + 1);
    MarkChanged();
  }
  // After deletions the old row numbers belong to other phases, so the selection is dropped before
  // the redraw.
  table->ClearSelection(true);
  table->Refresh();
  // MarkChanged ran while rows were still selected, or not at all if every row was refused, so the
  // button is set again now that the selection is empty.
  UpdateDeleteButton();
}

void CPhasesWindow::DoCommand(long command) {
  // Shadow mode is left before the command runs, whichever branch below then handles it.
  if (gShadowMode && !KeepsShadowDisplay(command) && gCurrentViewPane) gCurrentViewPane->LeaveShadowMode();
  switch (command) {
    case cmdClose:
      // A successful close disposes of this object, so nothing here may touch a member afterwards.
      Close(false);
      return;
    case cmdUndo:
      // The window never holds a task of its own.
      if (!pendingTask) return;
      if (pendingUndone)
        pendingTask->Redo();
      else
        pendingTask->Undo();
      pendingUndone = !pendingUndone;
      UpdateUndoText();
      return;
    case cmdRevertPhases: Revert(); return;
    case cmdApplyPhases: Apply(); return;
    case cmdShowAllPhases: ShowAll(true); return;
    case cmdHideAllPhases: ShowAll(false); return;
    case cmdNewPhase: NewPhase(); return;
    case cmdDeletePhases: DeleteSelected(); return;
    default:
      // Commands the window does not know go to the view pane, so menu commands keep working on
      // the document while this window has the target. Only without a pane do they go up the
      // director's chain.
      if (gCurrentViewPane)
        gCurrentViewPane->DoCommand(command);
      else
        CDirector::DoCommand(command);
  }
}

// ---- Notices, keys and menus ----

void CPhasesWindow::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  if (reason == kBecameCommandTarget) {
    // IsEditingName is true only when the name field itself holds the target, so another pane
    // taking it does not mark a change.
    if (table && table->IsEditingName()) MarkChanged();
  } else if (reason == kResignedCommandTarget) {
    // The command target need not be a view. The cast then gives null, and the target counts as
    // inside only if it is this director.
    auto* target = dynamic_cast<CView*>(gCommandTarget);
    const bool inWindow =
        gCommandTarget == this || (target && itsWindow && (target == itsWindow || target->GetWindow() == itsWindow));
    // Moving between panes of this window applies nothing. Leaving it applies once, as Apply
    // clears changed.
    if (!inWindow && changed) {
      // The field may be the one resigning: its text is stored, the field itself stays until
      // its cell is drawn again.
      if (table) table->CommitNameEdit();
      Apply();
    }
  } else if (reason == CPhasesArrayPane::kTableChanged) {
    MarkChanged();
  }
  CDirector::OnProviderChange(provider, reason, info);
}

void CPhasesWindow::Notify(CTask* task) {
  // Nothing done in the window is undoable: a task handed up (a name field's edit) goes here.
  if (pendingTask) pendingTask->Dispose();
  pendingTask = nullptr;
  pendingUndone = 0;
  // The name field has already run the task and given up ownership, so disposing of it keeps the
  // edited text but drops the means to undo it.
  if (task) task->Dispose();
}

void CPhasesWindow::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  const UInt8 c = UInt8(theChar);
  // Return is not tested here and goes to the director. The key is used up even when the Apply
  // button is not visible. While a name field is open, the table takes its entry keys first and
  // they do not get this far.
  if (c == kEnterChar || c == kTabChar) {
    if (applyButton && applyButton->ReallyVisible()) applyButton->SimulateClick();
    return;
  }
  CDirector::DoKeyDown(theChar, keyCode, event);
}

void CPhasesWindow::UpdateUndoText() {
  if (!gMenuManager) return;
  Str255 text;
  PortGetListString(text, kCommonStrings, kUndoItem);
  gMenuManager->SetCommandText(cmdUndo, text);
}

void CPhasesWindow::UpdateMenus() {
  CDirector::UpdateMenus();
  // The view pane sets its items before Undo is settled below, so the window's state of Undo
  // overrides whatever the pane chose.
  if (gCurrentViewPane) gCurrentViewPane->UpdateMenus();
  if (!gMenuManager) return;
  if (pendingTask) {
    gMenuManager->EnableCommand(cmdUndo);
  } else {
    gMenuManager->DisableCommand(cmdUndo);
  }
  UpdateUndoText();
}

// ---- Placement ----

Point CPhasesWindow::Placement(const Rect& documentFrame, const Rect& clientArea, SInt16 width,
                               Boolean infoPaletteOpen) {
  // The sums are made in long, so a frame near the 16-bit limit cannot overflow. With a frame
  // ending at 600 and width 150, left is 610, which fits a client area ending at 1000. If that
  // area ends at 700, 770 is too far and left becomes 700 - 160 = 540.
  long left = long(documentFrame.right) + kPlaceGap;
  if (clientArea.right < left + width + kPlaceGap) left = long(clientArea.right) - width - kPlaceGap;
  // 203 + 1.75 x 40: below the object info palette.
  const long top = infoPaletteOpen ? kTopBelowInfoPalette + 7 * kPlaceTop / 4 : kPlaceTop;
  // A Point takes v before h, hence top first. In a client area ending at 120 the pulled-back left
  // would be -40 and is raised to 0.
  return Point{SInt16(std::max(0L, top)), SInt16(std::max(0L, left))};
}

void CPhasesWindow::PlaceWindow(const Rect* documentFrame, SInt16 width) {
  if (!itsWindow) return;
  // Without a document frame the empty rectangle ends at 0, so the window goes to left 10 if the
  // client area is at least 170 wide.
  const Rect frame = documentFrame ? *documentFrame : Rect{};
  Point at = Placement(frame, vlui::ClientRect(), width, gObjectInfoBox != nullptr);
  PortCall6317(&at);
  itsWindow->SetPendingLocation(at.h, at.v);
  itsWindow->ApplyPendingLocation();
}
