// The saved-views editor. Sections: making and disposing; notices; keys and commands; removing,
// copying and pasting views; menus and buttons; placement.
#include "walkthru/CUserViewsEditor.h"

#include <algorithm>
#include <new>

#include "Alerts.h"
#include "CApplication.h"
#include "CButton.h"
#include "CDesktop.h"
#include "CMenuManager.h"
#include "CScrollPane.h"
#include "CTask.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "Commands.h"
#include "DETException.h"
#include "Events.h"
#include "Resources.h"
#include "Screen.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "pane/VLViewPane.h"
#include "walkthru/CViewsArrayPane.h"
#include "walkthru/CWalkthruTask.h"

CUserViewsEditor* gUserViewsEditor = nullptr;
CDirector* gWalkthruEditor = nullptr;

namespace {

// The window's layout.
constexpr SInt16 kScrollWidth = 136, kScrollHeight = 182, kMargin = 7;
constexpr SInt16 kTableWidth = 119;
constexpr SInt16 kButtonWidth = 44, kButtonHeight = 16, kButtonH = 101, kButtonV = 198;
// The top when the walkthrough editor is open too: the two stand one above the other.
constexpr SInt16 kLowerTop = 240 + 7 * CUserViewsEditor::kTop / 4;
// Pasted views take no menu digit.
constexpr SInt16 kNoMenuNumber = 32767;
// Rows kept above the first selected row when the table scrolls to it.
constexpr long kRowsAbove = 13;
// The Undo item's texts.
constexpr SInt16 kCommonStrings = 128, kUndoItem = 3;

template <class T>
T* Made() {
  auto* made = new (std::nothrow) T;
  ThrowIfNil(made);
  return made;
}

}  // namespace

// ---- Making and disposing ----

void CUserViewsEditor::IUserViewsEditor(CDirectorOwner* supervisor, VLArray* views, const Rect* reference,
                                        VLDocument* owner) {
  Init(supervisor);
  viewList = views;
  listOwner = owner;
  clipboard = nullptr;
  undoTask = nullptr;
  undone = 0;
  BuildWindow();
  gUserViewsEditor = this;
  Rect frame = reference ? *reference : Rect{};
  Point at = Placement(frame, vlui::ClientRect(), gWalkthruEditor != nullptr);
  PortCall6317(&at);
  itsWindow->SetPendingLocation(at.h, at.v);
  itsWindow->ApplyPendingLocation();
  // A floating window is never the active window, but its panes work as an active window's
  // do: the scroll bar shows, the button takes its own state, a name edit shows its selection.
  itsWindow->CView::Activate();
  UpdateButtons();
}

void CUserViewsEditor::BuildWindow() {
  auto* window = Made<CWindow>();
  SetWindow(window);
  window->Init(kWindowID, true, gDesktop, this);
  auto* scroller = Made<CScrollPane>();
  scroller->IScrollPane(window, this, kScrollWidth, kScrollHeight, kMargin, kMargin, sizFIXEDLEFT, sizFIXEDTOP, false,
                        true, false);
  table = Made<CViewsArrayPane>();
  table->IViewsArrayPane(scroller, this, kTableWidth, kScrollHeight, 0, 0, sizFIXEDLEFT, sizFIXEDTOP, viewList);
  table->SetRowBorders(1, &qd.gray, patCopy);
  table->SetColBorders(1, &qd.gray, patCopy);
  scroller->InstallPanorama(table);
  deleteButton = Made<CButton>();
  deleteButton->IButton(window, this, kButtonWidth, kButtonHeight, kButtonH, kButtonV, sizFIXEDLEFT, sizFIXEDTOP,
                        Str255("Delete"));
  deleteButton->SetClickCmd(cmdDeleteViews);
}

void CUserViewsEditor::Dispose() {
  DisposeClipboard();
  if (table) table->DiscardNameEdit();
  if (gCurrentViewPane) gCurrentViewPane->BecomeCommandTarget(true);
  if (undoTask) undoTask->Dispose();
  undoTask = nullptr;
  if (gUserViewsEditor == this) gUserViewsEditor = nullptr;
  table = nullptr;
  deleteButton = nullptr;
  CDirector::Dispose();
}

void CUserViewsEditor::ForgetList() {
  ClearMenu();
  if (table) {
    table->DiscardNameEdit(false);
    table->DetachList();
  }
  viewList = nullptr;
  listOwner = nullptr;
  DisposeClipboard();
  UpdateButtons();
}

// ---- Notices ----

void CUserViewsEditor::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  const bool fromTable = table && provider == table;
  switch (reason) {
    case kListGone:
    case kDocumentDeactivated:
      ForgetList();
      return;
    case kListShown:
      if (!info || !table) break;
      table->DiscardNameEdit(false);
      viewList = static_cast<VLArray*>(info);
      listOwner = dynamic_cast<VLDocument*>(provider);
      table->SetArray(viewList, false);
      UpdateButtons();
      return;
    case CViewsTable::kViewUnmarked:
      if (CViewInfo* view = EqualView(static_cast<const CViewInfo*>(info))) {
        view->scriptView = 0;
        if (table) table->Refresh();
      }
      return;
    case CViewsTable::kMarkClicked:
      if (!fromTable || !info) break;
      ToggleMark(*static_cast<const long*>(info));
      if (!table->IsEditing()) BecomeCommandTarget(true);
      return;
    case CViewsTable::kToggleMark:
      if (CViewInfo* view = EqualView(static_cast<const CViewInfo*>(info))) {
        view->scriptView = view->scriptView ? 0 : 1;
        MarkChanged();
        if (table) table->Refresh();
      }
      return;
    case CViewsTable::kNameEdited: {
      auto* notice = static_cast<ViewRenameNotice*>(info);
      if (!notice) break;
      MarkChanged();
      if (fromTable) {
        NotifyDependents(CViewsTable::kViewRenamed, notice);
      } else if (CViewInfo* view = EqualView(notice->view)) {
        view->SetName(notice->name);
        if (table) table->Refresh();
      }
      RebuildMenu();
      return;
    }
    case CViewsTable::kRefreshEditor:
      UpdateButtons();
      RebuildMenu();
      if (fromTable && !table->IsEditing()) BecomeCommandTarget(true);
      return;
    default:
      break;
  }
  CDirector::ProviderChanged(provider, reason, info);
}

void CUserViewsEditor::Notify(CTask* task) {
  // Nothing done in the editor can be undone: a task that reaches it goes.
  undoTask = nullptr;
  if (task) task->Dispose();
}

// ---- Keys and commands ----

void CUserViewsEditor::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  const UInt8 c = UInt8(theChar);
  if (c == kBackspaceChar || c == kDeleteChar || keyCode == kClearKeyCode) {
    if (deleteButton && deleteButton->IsControlActive()) deleteButton->SimulateClick();
    return;
  }
  if (c == kReturnChar || c == kEnterChar || c == kTabChar) {
    if (table) table->EndNameEdit();
    return;
  }
  CDirector::DoKeyDown(theChar, keyCode, event);
}

void CUserViewsEditor::DoCommand(long command) {
  switch (command) {
    case cmdClose:
      CDirector::DoCommand(command);
      return;
    case cmdUndo:
      // The editor never holds a task: nothing to undo.
      return;
    case cmdCut:
      RemoveSelected(true);
      return;
    case cmdCopy:
      CopySelected();
      return;
    case cmdPaste:
      Paste();
      return;
    case cmdClear:
    case cmdDeleteViews:
      RemoveSelected(false);
      return;
    case cmdSelectAll:
      if (table) table->DoCommand(command);
      UpdateButtons();
      return;
    case cmdRunMarkedViews:
      RunMarkedViews();
      return;
    case 12003:
    case 12004:
      return;
    default:
      if (gCurrentViewPane)
        gCurrentViewPane->DoCommand(command);
      else
        CDirector::DoCommand(command);
  }
}

// ---- Running the marked views ----

void CUserViewsEditor::RunMarkedViews() {
  if (!viewList) return;
  table->EndNameEdit();
  // The list's own views, not copies: the array holds them only while the task renders.
  Owned<VLArray> marked(new (std::nothrow) VLArray(VLArray::kPointerSize));
  ThrowIfNil(marked.get());
  for (long i = 1; i <= viewList->GetNumItems(); ++i)
    if (auto* view = static_cast<CViewInfo*>(viewList->PointerAt(i)); view && view->scriptView)
      marked->AppendPointer(view);
  if (marked->GetNumItems() == 0) return;
  Owned<CWalkthruTask> task(new (std::nothrow) CWalkthruTask);
  ThrowIfNil(task.get());
  task->IWalkthruTask(0, marked.get());
  task->Do();
}

// ---- Removing, copying and pasting views ----

void CUserViewsEditor::RemoveSelected(Boolean cut) {
  if (!table || !viewList) return;
  table->EndNameEdit();
  const long first = table->FirstSelectedRow();
  if (first < 0) return;
  table->ScrollToCell(Cell{SInt16(std::max(0L, first - kRowsAbove)), 1});
  if (cut) EmptyClipboard();
  ClearMenu();
  // Marked before the list changes: showing it again may fail.
  MarkChanged();
  for (long row : table->SelectedRows()) {
    CViewInfo* view = table->ViewAt(row);
    // The document's own first view stays whatever the selection says.
    if (!view || row == 0) continue;
    view->markedForRemoval = 1;
    if (cut) clipboard->AppendPointer(view);
  }
  for (long i = 1; i <= viewList->GetNumItems();) {
    auto* view = static_cast<CViewInfo*>(viewList->PointerAt(i));
    if (!view || !view->markedForRemoval) {
      ++i;
      continue;
    }
    viewList->DeleteItem(i);
    NotifyDependents(CViewsTable::kViewUnmarked, view);
    // Cut views belong to the clipboard now; cleared ones are gone.
    if (!cut) view->Dispose();
  }
  table->ClearSelection(true);
  table->Refresh();
  RebuildMenu();
  UpdateButtons();
}

void CUserViewsEditor::CopySelected() {
  if (!table || !viewList) return;
  table->EndNameEdit();
  const std::vector<long> rows = table->SelectedRows();
  if (rows.empty()) return;
  EmptyClipboard();
  for (long row : rows) {
    CViewInfo* view = table->ViewAt(row);
    if (!view || row == 0) continue;
    Owned<CViewInfo> copy(view->Duplicate());
    ThrowIfNil(copy.get());
    clipboard->AppendPointer(copy.get());
    copy.release();
  }
}

void CUserViewsEditor::Paste() {
  if (!table || !viewList || !clipboard || clipboard->GetNumItems() == 0) return;
  table->EndNameEdit();
  const long first = table->FirstSelectedRow();
  if (first < 0) return;
  ClearMenu();
  // Marked before the list changes: a copy that cannot be made stops the paste part of the way.
  MarkChanged();
  long at = first + 1;
  for (long i = 1; i <= clipboard->GetNumItems(); ++i) {
    // The list holds no more views than a file keeps: beyond them a saved file would lose some.
    if (viewList->GetNumItems() >= VLDocument::kMaxViews) {
      PortBeep(1);
      break;
    }
    Owned<CViewInfo> copy(static_cast<CViewInfo*>(clipboard->PointerAt(i))->Duplicate());
    ThrowIfNil(copy.get());
    copy->SetMenuNumber(kNoMenuNumber);
    CViewInfo* made = copy.get();
    viewList->InsertAtIndex(&made, at++);
    copy.release();
  }
  table->Refresh();
  RebuildMenu();
  UpdateButtons();
}

void CUserViewsEditor::EmptyClipboard() {
  if (!clipboard) {
    clipboard = new (std::nothrow) VLArray(VLArray::kPointerSize);
    ThrowIfNil(clipboard);
  }
  while (clipboard->GetNumItems() > 0) {
    auto* view = static_cast<CViewInfo*>(clipboard->PointerAt(clipboard->GetNumItems()));
    clipboard->DeleteItem(clipboard->GetNumItems());
    if (view) view->Dispose();
  }
}

void CUserViewsEditor::DisposeClipboard() {
  if (!clipboard) return;
  EmptyClipboard();
  clipboard->Dispose();
  clipboard = nullptr;
}

CViewInfo* CUserViewsEditor::EqualView(const CViewInfo* view) const {
  if (!viewList || !view) return nullptr;
  for (long i = 1; i <= viewList->GetNumItems(); ++i) {
    auto* candidate = static_cast<CViewInfo*>(viewList->PointerAt(i));
    if (candidate && candidate->Equals(view)) return candidate;
  }
  return nullptr;
}

void CUserViewsEditor::ToggleMark(long position) {
  if (!viewList || position < 1 || position > viewList->GetNumItems()) return;
  auto* view = static_cast<CViewInfo*>(viewList->PointerAt(position));
  if (!view) return;
  view->scriptView = view->scriptView ? 0 : 1;
  MarkChanged();
  if (view->scriptView) {
    // The walkthrough editor puts its copy right after the copy of the nearest earlier mark.
    ViewMarkNotice notice;
    notice.view = view;
    for (long i = position - 1; i >= 1 && !notice.earlier; --i) {
      auto* earlier = static_cast<CViewInfo*>(viewList->PointerAt(i));
      if (earlier && earlier->scriptView) notice.earlier = earlier;
    }
    NotifyDependents(CViewsTable::kViewMarked, &notice);
  } else {
    NotifyDependents(CViewsTable::kViewUnmarked, view);
  }
}

// ---- Menus and buttons ----

void CUserViewsEditor::ClearMenu() {
  if (listOwner) listOwner->ClearViewsMenu();
}

void CUserViewsEditor::RebuildMenu() {
  // The views menu is the document's: it builds the items of its list.
  if (listOwner) listOwner->BuildViewsMenu();
}

void CUserViewsEditor::MarkChanged() {
  // The views are saved with the document: a change to them is one to save.
  if (listOwner) listOwner->SetChanged(true);
}

void CUserViewsEditor::UpdateButtons() {
  if (!deleteButton) return;
  if (table && table->FirstSelectedRow() >= 0)
    deleteButton->Activate();
  else
    deleteButton->Deactivate();
}

void CUserViewsEditor::UpdateUndoText() {
  if (!gMenuManager) return;
  Str255 text;
  PortGetListString(text, kCommonStrings, kUndoItem);
  gMenuManager->SetCommandText(cmdUndo, text);
}

void CUserViewsEditor::UpdateMenus() {
  CDirector::UpdateMenus();
  if (gCurrentViewPane) gCurrentViewPane->UpdateMenus();
  if (!gMenuManager) return;
  // The editing commands act on the table's rows while the editor takes the commands.
  const bool selection = table && table->FirstSelectedRow() >= 0;
  const bool pasteable = selection && clipboard && clipboard->GetNumItems() > 0;
  for (long command : {long(cmdCut), long(cmdCopy), long(cmdClear)})
    selection ? gMenuManager->EnableCommand(command) : gMenuManager->DisableCommand(command);
  pasteable ? gMenuManager->EnableCommand(cmdPaste) : gMenuManager->DisableCommand(cmdPaste);
  table && table->CountRows() > 1 ? gMenuManager->EnableCommand(cmdSelectAll)
                                  : gMenuManager->DisableCommand(cmdSelectAll);
  gMenuManager->DisableCommand(cmdUndo);
  UpdateUndoText();
}

void CUserViewsEditor::Refresh() {
  if (table) table->Refresh();
  UpdateButtons();
  RebuildMenu();
}

// ---- Placement ----

Point CUserViewsEditor::Placement(const Rect& documentFrame, const Rect& clientArea, Boolean walkthroughOpen) {
  long left = long(documentFrame.right) + kHorizontalGap;
  if (clientArea.right < left + kWindowWidth + kHorizontalGap)
    left = long(clientArea.right) - kWindowWidth - kHorizontalGap;
  const long top = walkthroughOpen ? kLowerTop : kTop;
  return Point{SInt16(std::max(0L, top)), SInt16(std::max(0L, left))};
}
