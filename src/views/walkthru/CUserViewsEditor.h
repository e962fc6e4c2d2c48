// The saved-views editor: a floating window (resource 133), one at a time, listing the views of
// the front document in a CViewsArrayPane with a "Delete" button (12005) below. The user renames
// views in place, deletes, cuts, copies and pastes them and marks those of the walkthrough; the
// document's views menu follows every change of the list, and the document is marked changed.
//
// The editor and the document are each other's dependents while the document is in front: the
// document hands over its list (2002) and takes it back (2000 when it goes, 2010 when it is
// deactivated); the editor announces views it unmarks (2004), marks (2005) and renames (2009),
// for the walkthrough editor.
#pragma once

#include "CDirector.h"
#include "QuickDraw.h"

class CButton;
class CTask;
class CViewInfo;
class CViewsArrayPane;
class VLArray;
class VLDocument;

class CUserViewsEditor : public CDirector {
  VL_REGISTERED_CLASS(CUserViewsEditor, CDirector)

 public:
  static constexpr SInt16 kWindowID = 133;
  static constexpr SInt16 kWindowWidth = 150;
  // The window's place: this far right of the document window, at this top.
  static constexpr SInt16 kHorizontalGap = 31;
  static constexpr SInt16 kTop = 56;
  // Commands of the window and of the walkthrough of the marked views.
  enum : long { cmdRunMarkedViews = 12001, cmdDeleteViews = 12005 };
  // Notices the editor takes from the document.
  enum : long { kListGone = 2000, kListShown = 2002, kDocumentDeactivated = 2010 };

  CUserViewsEditor() = default;

  // The director under the supervisor, over the views of the owner's list (the owner builds the
  // views menu and is marked changed), its window placed beside the reference rectangle (the
  // document window's frame) and shown. The editor becomes gUserViewsEditor.
  void IUserViewsEditor(CDirectorOwner* supervisor, VLArray* views, const Rect* reference, VLDocument* owner);
  // The clipboard's views and the clipboard go, an open name edit ends unstored, the current
  // view pane becomes the command target again, and gUserViewsEditor is cleared.
  void Dispose() override;

  void ProviderChanged(CCollaborator* provider, long reason, void* info) override;
  // A task handed up from the window: the editor keeps none.
  void Notify(CTask* task) override;
  // Backspace, Delete and the Clear key press "Delete" while it is enabled; Return, Enter and Tab
  // end a name edit; other keys go to the supervisor.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // Cut, Copy, Paste, Clear and "Delete" on the selected rows, Select All through the table;
  // 12001 renders the marked views (RunMarkedViews); commands the editor does not know go to the
  // current view pane, or up the chain without one.
  void DoCommand(long command) override;
  // As a director, then the current view pane's; the editing commands by the table.
  void UpdateMenus() override;
  // "Delete" is enabled exactly when rows are selected.
  void UpdateButtons();
  // Command 16 reads "Undo": the editor holds no task.
  void UpdateUndoText();
  // The table redrawn, the buttons and the views menu brought up to date.
  void Refresh();

  // Where the window's content goes beside a document window's frame: top 56 (338 with the
  // walkthrough editor open), left 31 beyond the frame's right edge, pulled back within the
  // client area's right edge; neither below 0. (h, v) in the point.
  static Point Placement(const Rect& documentFrame, const Rect& clientArea, Boolean walkthroughOpen);

  CViewsArrayPane* GetTable() const { return table; }
  VLArray* GetList() const { return viewList; }
  VLArray* GetClipboard() const { return clipboard; }
  CButton* GetDeleteButton() const { return deleteButton; }

 protected:
  void BuildWindow();
  // Clear and "Delete" (cut false) or Cut (true) of the selected rows.
  void RemoveSelected(Boolean cut);
  void CopySelected();
  // The views whose script flag is set, in list order, rendered by a walkthrough task; nothing
  // when none is marked.
  void RunMarkedViews();
  void Paste();
  // Disposes of the clipboard's views; the clipboard is made when missing.
  void EmptyClipboard();
  void DisposeClipboard();
  // The view of the list that equals the given one (null when none).
  CViewInfo* EqualView(const CViewInfo* view) const;
  // Toggles the script flag of a view of the list and announces it.
  void ToggleMark(long position);
  void RebuildMenu();
  void ClearMenu();
  void MarkChanged();
  // The list and its owner go: menu items, table, clipboard.
  void ForgetList();

  CViewsArrayPane* table = nullptr;  // the window's
  VLArray* viewList = nullptr;       // the document's
  VLDocument* listOwner = nullptr;
  VLArray* clipboard = nullptr;      // owned, with its views
  CButton* deleteButton = nullptr;
  CTask* undoTask = nullptr;
  UInt8 undone = 0;
};

// The open saved-views editor; null when none.
extern CUserViewsEditor* gUserViewsEditor;
// The open walkthrough editor (CWalkthruEditor, placed below the saved-views editor when both are
// open); null when none.
extern CDirector* gWalkthruEditor;
