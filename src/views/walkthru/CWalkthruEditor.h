// The walkthrough editor: a floating window (resource 132), one at a time, over the document's
// walkthrough list (copies of its script views, in order, with interpolated views between them),
// in a CWalkthruArrayPane with three buttons below: "Insert" (12002) puts an interpolated view
// before the next key view, "Remove" (12000) takes the selected views out, "Run" (12001) has the
// current view pane's document render the walkthrough (6015).
//
// The editor and the document are each other's dependents: the document hands over its list
// (2003) and takes it back (2000, 2010); the saved-views editor's notices of views unmarked
// (2004), marked (2005) and renamed (2009) keep the list in step, and each view removed here is
// announced with 2007 so that the saved-views editor unmarks it. The list owns its views: those
// taken out are disposed of.
#pragma once

#include "CDirector.h"
#include "QuickDraw.h"

class CButton;
class CViewInfo;
class CWalkthruArrayPane;
class VLArray;

class CWalkthruEditor : public CDirector {
  VL_REGISTERED_CLASS(CWalkthruEditor, CDirector)

 public:
  static constexpr SInt16 kWindowID = 132;
  // The width used to keep the window on the desktop, and its place beside the document window.
  static constexpr SInt16 kWindowWidth = 220;
  static constexpr SInt16 kHorizontalGap = 31;
  static constexpr SInt16 kTop = 56;
  enum : long { cmdRemove = 12000, cmdRun = 12001, cmdInsert = 12002, cmdMakeMovie = 6015 };
  // Notices from the document: its list went away or was made again.
  enum : long { kListGone = 2000, kWalkthroughList = 2003, kDocumentDeactivated = 2010 };

  CWalkthruEditor() = default;

  // The director under the supervisor over the list (SetList), its window placed beside the
  // reference rectangle (the document window's frame) and shown. The editor becomes
  // gWalkthruEditor.
  void IWalkthruEditor(CDirectorOwner* supervisor, VLArray* views, const Rect* reference);
  // An open name edit goes unstored, the current view pane becomes the command target again,
  // and gWalkthruEditor is cleared.
  void Dispose() override;

  void ProviderChanged(CCollaborator* provider, long reason, void* info) override;
  // Backspace, Delete and the Clear key press "Remove" while it is enabled; other keys go to the
  // supervisor.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // 4 closes; 12002 inserts; 12000 and 21 remove; 12001 sends 6015 to the current view pane;
  // the rest goes to the current view pane, or up the chain without one.
  void DoCommand(long command) override;
  // As a director, then the current view pane's.
  void UpdateMenus() override;

  // Shows the list after taking out of it, from its end, every view that is neither a script
  // view nor interpolated.
  void SetList(VLArray* views);
  // "Remove" with a selection; "Insert" with a selection that is not the first row alone.
  void UpdateButtons();
  // The table redrawn and the buttons brought up to date.
  void Refresh();

  // Where the window's content goes beside a document window's frame: top 56 (338 with the
  // saved-views editor open), left 31 beyond the frame's right edge, pulled back within the
  // desktop's right edge; (h, v) in the point.
  static Point Placement(const Rect& documentFrame, const Rect& desktop, Boolean viewsEditorOpen);

  CWalkthruArrayPane* GetTable() const { return table; }
  VLArray* GetList() const { return viewList; }
  CButton* GetInsertButton() const { return insertButton; }
  CButton* GetRemoveButton() const { return removeButton; }

 protected:
  void BuildWindow();
  // 12002: an interpolated view before the key view that follows the first selected row.
  void InsertInterpolatedView();
  // 12000: the selected views, each announced with 2007 and disposed of.
  void RemoveSelected();
  // The list goes: the table forgets it.
  void ForgetList();
  // The first view of the list that equals the given one, with its position (0 when none).
  long PositionOfEqual(const CViewInfo* view) const;

  CWalkthruArrayPane* table = nullptr;  // the window's
  VLArray* viewList = nullptr;          // the document's
  CButton* removeButton = nullptr;
  CButton* insertButton = nullptr;
  CButton* runButton = nullptr;
};
