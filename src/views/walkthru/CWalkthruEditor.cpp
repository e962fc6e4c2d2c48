// The walkthrough editor. Sections: making and disposing; the list; notices; keys and commands;
// inserting and removing; buttons; placement.
#include "walkthru/CWalkthruEditor.h"

#include <algorithm>
#include <new>
#include <string>

#include "CApplication.h"
#include "CButton.h"
#include "CDesktop.h"
#include "CScrollPane.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "Commands.h"
#include "DETException.h"
#include "Events.h"
#include "Screen.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "pane/VLViewPane.h"
#include "walkthru/CUserViewsEditor.h"
#include "walkthru/CWalkthruArrayPane.h"

namespace {

// The window's layout.
constexpr SInt16 kScrollWidth = 136, kScrollHeight = 182, kMargin = 7;
constexpr SInt16 kTableWidth = 119;
constexpr SInt16 kButtonWidth = 44, kButtonHeight = 16, kButtonV = 198;
constexpr SInt16 kInsertH = 5, kRemoveH = 53, kRunH = 101;
// The top when the saved-views editor is open too: the two stand one above the other.
constexpr SInt16 kLowerTop = 240 + 7 * CWalkthruEditor::kTop / 4;
// Rows kept above the first selected row when the table scrolls to it.
constexpr long kRowsAbove = 13;

template <class T>
T* Made() {
  auto* made = new (std::nothrow) T;
  ThrowIfNil(made);
  return made;
}

CViewInfo* ViewIn(VLArray* list, long position) { return static_cast<CViewInfo*>(list->PointerAt(position)); }

}  // namespace

// ---- Making and disposing ----

void CWalkthruEditor::IWalkthruEditor(CDirectorOwner* supervisor, VLArray* views, const Rect* reference) {
  Init(supervisor);
  BuildWindow();
  gWalkthruEditor = this;
  SetList(views);
  Rect frame = reference ? *reference : Rect{};
  // The desktop holds the whole screen.
  Rect desktop{};
  PortGetScreenBounds(&desktop);
  const Point at = Placement(frame, desktop, gUserViewsEditor != nullptr);
  itsWindow->SetPendingLocation(at.h, at.v);
  itsWindow->ApplyPendingLocation();
  // A floating window is never the active window, but its panes work as an active window's do.
  itsWindow->CView::Activate();
  UpdateButtons();
}

void CWalkthruEditor::BuildWindow() {
  auto* window = Made<CWindow>();
  SetWindow(window);
  window->Init(kWindowID, true, gDesktop, this);
  auto* scroller = Made<CScrollPane>();
  scroller->IScrollPane(window, this, kScrollWidth, kScrollHeight, kMargin, kMargin, sizFIXEDLEFT, sizFIXEDTOP, false,
                        true, false);
  table = Made<CWalkthruArrayPane>();
  table->IWalkthruArrayPane(scroller, this, kTableWidth, kScrollHeight, 0, 0, sizFIXEDLEFT, sizFIXEDTOP, nullptr);
  table->SetRowBorders(1, &qd.gray, patCopy);
  scroller->InstallPanorama(table);
  const struct {
    CButton** button;
    SInt16 h;
    const char* title;
    long command;
  } buttons[] = {{&insertButton, kInsertH, "Insert", cmdInsert},
                 {&removeButton, kRemoveH, "Remove", cmdRemove},
                 {&runButton, kRunH, "Run", cmdRun}};
  for (const auto& b : buttons) {
    *b.button = Made<CButton>();
    (*b.button)->IButton(window, this, kButtonWidth, kButtonHeight, b.h, kButtonV, sizFIXEDLEFT, sizFIXEDTOP,
                         Str255(b.title));
    (*b.button)->SetClickCmd(b.command);
  }
}

void CWalkthruEditor::Dispose() {
  if (table) table->DiscardNameEdit();
  if (gCurrentViewPane) gCurrentViewPane->BecomeCommandTarget(true);
  if (gWalkthruEditor == this) gWalkthruEditor = nullptr;
  table = nullptr;
  removeButton = insertButton = runButton = nullptr;
  viewList = nullptr;
  CDirector::Dispose();
}

// ---- The list ----

void CWalkthruEditor::SetList(VLArray* views) {
  if (table) {
    table->DiscardNameEdit(false);
    table->DetachList();
  }
  viewList = views;
  for (long i = views ? views->GetNumItems() : 0; i >= 1; --i) {
    CViewInfo* view = ViewIn(views, i);
    // Interpolated views stay though the pass has not given them a script flag yet: the
    // document hands its list over again at every activation.
    if (view && (view->scriptView || view->interpolated)) continue;
    views->DeleteItem(i);
    if (view) view->Dispose();
  }
  if (table) table->SetArray(viewList, false);
  UpdateButtons();
}

void CWalkthruEditor::ForgetList() {
  if (table) {
    table->DiscardNameEdit(false);
    table->DetachList();
  }
  viewList = nullptr;
  UpdateButtons();
}

long CWalkthruEditor::PositionOfEqual(const CViewInfo* view) const {
  if (!viewList || !view) return 0;
  for (long i = 1; i <= viewList->GetNumItems(); ++i)
    if (CViewInfo* candidate = ViewIn(viewList, i); candidate && candidate->Equals(view)) return i;
  return 0;
}

void CWalkthruEditor::Refresh() {
  if (table) table->Refresh();
  UpdateButtons();
}

// ---- Notices ----

void CWalkthruEditor::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  switch (reason) {
    case kListGone:
    case kDocumentDeactivated:
      ForgetList();
      return;
    case kWalkthroughList:
      if (info) SetList(static_cast<VLArray*>(info));
      if (table) table->Refresh();
      return;
    case CViewsTable::kViewUnmarked:
      if (const long at = PositionOfEqual(static_cast<const CViewInfo*>(info))) {
        CViewInfo* view = ViewIn(viewList, at);
        viewList->DeleteItem(at);
        view->Dispose();
        Refresh();
      }
      return;
    case CViewsTable::kViewMarked: {
      const auto* notice = static_cast<const ViewMarkNotice*>(info);
      if (!notice || !notice->view || !viewList) return;
      // Right after the copy of the earlier mark, at the end without one there, at the front
      // when the view has no earlier mark.
      long at = 1;
      if (notice->earlier) {
        const long earlier = PositionOfEqual(notice->earlier);
        at = earlier ? earlier + 1 : viewList->GetNumItems() + 1;
      }
      Owned<CViewInfo> copy(notice->view->Duplicate());
      ThrowIfNil(copy.get());
      CViewInfo* made = copy.get();
      viewList->InsertAtIndex(&made, at);
      copy.release();
      Refresh();
      return;
    }
    case CViewsTable::kViewRenamed: {
      const auto* notice = static_cast<const ViewRenameNotice*>(info);
      if (!notice) return;
      if (const long at = PositionOfEqual(notice->view)) {
        ViewIn(viewList, at)->SetName(notice->name);
        if (table) table->Refresh();
      }
      return;
    }
    case CViewsTable::kTableClicked:
      UpdateButtons();
      // The keys and the editing commands act on the rows clicked.
      if (table && provider == table && !table->IsEditing()) BecomeCommandTarget(true);
      return;
    default:
      break;
  }
  CDirector::ProviderChanged(provider, reason, info);
}

// ---- Keys and commands ----

void CWalkthruEditor::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  const UInt8 c = UInt8(theChar);
  if (c == kBackspaceChar || c == kDeleteChar || keyCode == kClearKeyCode) {
    if (removeButton && removeButton->IsControlActive()) removeButton->SimulateClick();
    return;
  }
  CDirector::DoKeyDown(theChar, keyCode, event);
}

void CWalkthruEditor::DoCommand(long command) {
  switch (command) {
    case cmdClose:
      CDirector::DoCommand(command);
      return;
    case cmdInsert:
      InsertInterpolatedView();
      return;
    case cmdRemove:
    case cmdClear:
      RemoveSelected();
      return;
    case cmdRun:
      if (gCurrentViewPane) gCurrentViewPane->DoCommand(cmdMakeMovie);
      return;
    default:
      if (gCurrentViewPane)
        gCurrentViewPane->DoCommand(command);
      else
        CDirector::DoCommand(command);
  }
}

void CWalkthruEditor::UpdateMenus() {
  CDirector::UpdateMenus();
  if (gCurrentViewPane) gCurrentViewPane->UpdateMenus();
}

// ---- Inserting and removing ----

void CWalkthruEditor::InsertInterpolatedView() {
  if (!table || !viewList) return;
  const long s = table->FirstSelectedRow(1);
  if (s < 0) return;
  // The key view after the selected row: a run of interpolated views ends before it. Past the
  // end of the list there is none; the new view then goes at the end.
  long k = s + 1;
  while (k <= viewList->GetNumItems() && ViewIn(viewList, k)->interpolated) ++k;
  CViewInfo* before = k > 1 ? ViewIn(viewList, k - 1) : nullptr;
  Owned<CViewInfo> view(new (std::nothrow) CViewInfo);
  ThrowIfNil(view.get());
  view->stepIndex = before && before->interpolated ? SInt16(before->stepIndex + 1) : SInt16(1);
  view->SetName(Str255("Interpolated View " + std::to_string(view->stepIndex)));
  view->interpolated = 1;
  CViewInfo* made = view.get();
  viewList->InsertAtIndex(&made, k);
  view.release();
  if (k == s + 1) {
    // The selected view moved down a row: the selection follows it.
    table->ClearSelection(false);
    table->SelectCell(Cell{SInt16(s + 1), 0}, false, false);
  }
  Refresh();
}

void CWalkthruEditor::RemoveSelected() {
  if (!table || !viewList) return;
  const long first = table->FirstSelectedRow();
  if (first < 0) return;
  table->ScrollToCell(Cell{SInt16(std::max(0L, first - kRowsAbove)), 0});
  const std::vector<long> rows = table->SelectedRows();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    CViewInfo* view = table->ViewAt(*row);
    if (!view) continue;
    NotifyDependents(CViewsTable::kToggleMark, view);
    viewList->DeleteItem(*row + 1);
    view->Dispose();
  }
  table->ClearSelection(true);
  Refresh();
}

// ---- Buttons ----

void CWalkthruEditor::UpdateButtons() {
  const long first = table ? table->FirstSelectedRow() : -1;
  const bool selection = first >= 0;
  const bool beyondFirstRow = table && table->FirstSelectedRow(1) >= 0;
  if (removeButton) selection ? removeButton->Activate() : removeButton->Deactivate();
  if (insertButton) beyondFirstRow ? insertButton->Activate() : insertButton->Deactivate();
}

// ---- Placement ----

Point CWalkthruEditor::Placement(const Rect& documentFrame, const Rect& desktop, Boolean viewsEditorOpen) {
  long left = long(documentFrame.right) + kHorizontalGap;
  if (desktop.right < left + kWindowWidth + kHorizontalGap) left = long(desktop.right) - kWindowWidth - kHorizontalGap;
  const long top = viewsEditorOpen ? kLowerTop : kTop;
  return Point{SInt16(top), SInt16(left)};
}
