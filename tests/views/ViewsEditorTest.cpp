// The saved-views editor driven as a user drives it, by the scripts of tests/views/scripts: a
// test document answers commands of its own (numbered from 93000) that save views and note the
// view list, the views menu, the editor's clipboard and button and the notices the editor sends.
// Its placement and its tear-down with a name being edited are checked directly.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "Alerts.h"
#include "CAbstractText.h"
#include "CButton.h"
#include "CMenuManager.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "Resources.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "pane/VLViewPane.h"
#include "walkthru/CUserViewsEditor.h"
#include "walkthru/CViewsArrayPane.h"

namespace {

std::vector<std::string> gLog;

std::string NameOf(const CViewInfo* view) {
  if (!view) return "(none)";
  Str255 name;
  view->GetName(name);
  return PStrToStd(name);
}

class EditorDocument : public VLDocument {
 public:
  void DoCommand(long command) override {
    if (command > 93000 && command < 93100) {  // 930NN: saved views until the list holds NN
      const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
      for (long n = GetSavedViews()->GetNumItems(); n < command - 93000; ++n)
        SaveCurrentView(Str255(n - 1 < 12 ? names[n - 1] : "More"), false);
      SetChanged(false);
      return;
    }
    if (command == 93100) {  // note the list, the menu, the editor and the changed flag
      Note();
      return;
    }
    VLDocument::DoCommand(command);
  }
  void ProviderChanged(CCollaborator* provider, long reason, void* info) override {
    if (reason == CViewsTable::kViewUnmarked && info)
      gLog.push_back("2004 " + NameOf(static_cast<CViewInfo*>(info)));
    if (reason == CViewsTable::kViewMarked && info) {
      const auto* notice = static_cast<ViewMarkNotice*>(info);
      gLog.push_back("2005 " + NameOf(notice->view) + " after " + NameOf(notice->earlier));
    }
    if (reason == CViewsTable::kViewRenamed && info) {
      const auto* notice = static_cast<ViewRenameNotice*>(info);
      gLog.push_back("2009 " + NameOf(notice->view) + " " + PStrToStd(notice->name));
    }
    VLDocument::ProviderChanged(provider, reason, info);
  }

 private:
  void Note() {
    std::string list = "list";
    for (long i = 1; i <= GetSavedViews()->GetNumItems(); ++i) {
      const CViewInfo* view = GetSavedView(i);
      list += " " + NameOf(view) + (view->scriptView ? "*" : "");
      // A copy of a view before it: the same name and camera.
      for (long j = 1; j < i; ++j)
        if (GetSavedView(j)->Equals(view)) list += "=";
    }
    gLog.push_back(list);
    std::string menu = "menu";
    if (MenuRecord* views = gMenuManager->GetMenuByID(kViewsMenu))
      for (const MenuItemRecord& item : views->items)
        if (item.command > cmdSavedViewBase && item.command <= cmdSavedViewBase + 60) {
          menu += " " + std::to_string(item.command - cmdSavedViewBase) + ":" + item.text;
          if (item.keyEquivalent) menu += "/" + std::string(1, char(item.keyEquivalent));
        }
    gLog.push_back(menu);
    CUserViewsEditor* editor = gUserViewsEditor;
    if (!editor) {
      gLog.push_back("no editor");
      return;
    }
    std::string state = "editor";
    state += editor->GetList() == GetSavedViews() ? " shows the list" : " shows no list";
    state += std::string(" delete ") + (editor->GetDeleteButton()->IsControlActive() ? "on" : "off");
    state += " clipboard " + std::to_string(editor->GetClipboard() ? editor->GetClipboard()->GetNumItems() : 0);
    std::string rows;
    for (long row : editor->GetTable()->SelectedRows()) rows += " " + std::to_string(row);
    state += " selected" + (rows.empty() ? std::string(" none") : rows);
    state += std::string(" changed ") + (IsChanged() ? "yes" : "no");
    if (auto* field = dynamic_cast<CAbstractText*>(gCommandTarget)) {
      long start = 0, end = 0;
      field->GetSelection(&start, &end);
      state += " editing " + std::to_string(start) + "-" + std::to_string(end);
    }
    gLog.push_back(state);
  }
};

VLAbstractDocument* MakeEditorDocument() { return new (std::nothrow) EditorDocument; }

class ViewsEditorScripts : public PaneScriptFixture {
 protected:
  ViewsEditorScripts() : PaneScriptFixture(MakeEditorDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gLog.clear();
  }
  void TearDown() override {
    EXPECT_EQ(gUserViewsEditor, nullptr) << "the editor goes with the program";
    PaneScriptFixture::TearDown();
  }
};

}  // namespace

TEST_F(ViewsEditorScripts, RowsAreMarkedCopiedCutPastedDeletedAndRenamedWithTheMenuFollowing) {
  EXPECT_EQ(Run("views_editor.vls"), 0);
  const std::vector<std::string> expected{
      // Nothing selected: Delete, its keys, Clear and Cut changed nothing.
      "list Working View A* B* C* D*",
      "menu 1:Working View 2:A 3:B 4:C/4 5:D/5",
      "editor shows the list delete off clipboard 0 selected none changed no",
      // The working view's mark toggles; marking names the nearest earlier mark.
      "2005 Working View after (none)",
      "2004 Working View",
      "2004 B",
      "2005 B after A",
      "2004 A",
      "2004 B",
      "2005 B after (none)",
      "list Working View A B* C* D*",
      "menu 1:Working View 2:A 3:B 4:C/4 5:D/5",
      "editor shows the list delete off clipboard 0 selected none changed yes",
      // Copied twice: two views on the clipboard.
      "list Working View A B* C* D*",
      "menu 1:Working View 2:A 3:B 4:C/4 5:D/5",
      "editor shows the list delete on clipboard 2 selected 1 2 changed yes",
      // Pasted before B: copies of the same name and camera, without menu digits.
      "list Working View A A= B* B*= C* D*",
      "menu 1:Working View 2:A 3:A 4:B 5:B 6:C/4 7:D/5",
      "editor shows the list delete on clipboard 2 selected 4 changed yes",
      // Cut: out of the list and the menu, announced, the selection gone.
      "2004 A",
      "2004 B",
      "list Working View A B* C* D*",
      "menu 1:Working View 2:A 3:B 4:C/4 5:D/5",
      "editor shows the list delete off clipboard 2 selected none changed yes",
      // Pasted twice before C.
      "list Working View A B* A= B*= A== B*== C* D*",
      "menu 1:Working View 2:A 3:B 4:A 5:B 6:A 7:B 8:C/4 9:D/5",
      "editor shows the list delete on clipboard 2 selected 7 changed yes",
      // The button and the Delete key, one row each.
      "2004 A",
      "2004 B",
      "list Working View A B* A= B*= C* D*",
      "menu 1:Working View 2:A 3:B 4:A 5:B 6:C/4 7:D/5",
      "editor shows the list delete off clipboard 2 selected none changed yes",
      // Renamed in place: announced for the walkthrough, and the menu follows.
      "2009 Front Front",
      "list Working View Front B* A B*= C* D*",
      "menu 1:Working View 2:Front 3:B 4:A 5:B 6:C/4 7:D/5",
      "editor shows the list delete on clipboard 2 selected 1 changed yes",
  };
  EXPECT_EQ(gLog, expected);
}

TEST_F(ViewsEditorScripts, ElevenViewsGiveMenuDigitsUpToNine) {
  EXPECT_EQ(Run("views_editor_eleven.vls"), 0);
  ASSERT_GE(gLog.size(), 2u);
  // Digits 2 and 3 stay with Axonometric and Perspective: one key names one command.
  EXPECT_EQ(gLog[1], "menu 1:Working View 2:A 3:B 4:C/4 5:D/5 6:E/6 7:F/7 8:G/8 9:H/9 10:I 11:J");
  // The rename rebuilt the menu the same way.
  EXPECT_EQ(gLog.back().find("editor"), 0u);
  EXPECT_EQ(gLog[gLog.size() - 2], "menu 1:Working View 2:A 3:B 4:C/4 5:D/5 6:E/6 7:F/7 8:G/8 9:H/9 10:I 11:Last");
}

namespace {

class ViewsEditor : public PaneDocumentFixture {
 protected:
  void SetUp() override {
    PaneDocumentFixture::SetUp();
    for (const char* name : {"A", "B", "C"}) document->SaveCurrentView(Str255(name), false);
    document->DoCommand(6011);
    Pump();
    editor = gUserViewsEditor;
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    if (gUserViewsEditor) gUserViewsEditor->Close(false);
    PaneDocumentFixture::TearDown();
  }
  CUserViewsEditor* editor = nullptr;
};

}  // namespace

TEST_F(ViewsEditor, DisposingTheEditorWhileANameIsEditedFreesTheFieldOnce) {
  CViewsArrayPane* table = editor->GetTable();
  table->EditNameCell(1, 1);
  ASSERT_TRUE(table->IsEditing());
  // The whole name is selected: typing replaces it.
  EventRecord event{};
  gCommandTarget->DoKeyDown('F', 3, &event);
  auto* field = dynamic_cast<CAbstractText*>(gCommandTarget);
  ASSERT_NE(field, nullptr);
  Str255 text;
  field->GetTextString(text);
  EXPECT_EQ(PStrToStd(text), "F");
  // Closed with the edit open: nothing is stored, the pane takes the commands again, and the
  // sanitizers see the field freed once.
  editor->Close(false);
  EXPECT_EQ(gUserViewsEditor, nullptr);
  EXPECT_EQ(gCommandTarget, static_cast<CBureaucrat*>(document->GetViews()->GetViewPane()));
  EXPECT_EQ(NameOf(document->GetSavedView(2)), "A");
}

TEST_F(ViewsEditor, AClosedDocumentTakesItsListAndMenuAndTheClipboardGoes) {
  CViewsArrayPane* table = editor->GetTable();
  table->SelectCell(Cell{1, 1}, false, true);
  editor->DoCommand(19);
  ASSERT_NE(editor->GetClipboard(), nullptr);
  EXPECT_EQ(editor->GetClipboard()->GetNumItems(), 1);
  table->EditNameCell(2, 1);
  document->SetChanged(false);
  ASSERT_TRUE(document->Close(false));
  Pump();
  EXPECT_EQ(editor->GetList(), nullptr);
  EXPECT_EQ(editor->GetClipboard(), nullptr);
  EXPECT_FALSE(table->IsEditing());
  EXPECT_EQ(table->CountRows(), 0);
  for (long command = 6501; command <= 6504; ++command) EXPECT_FALSE(gMenuManager->HasCommand(command)) << command;
  // With no list the editor's commands find nothing to act on.
  for (long command : {18L, 19L, 20L, 21L, 12005L}) editor->DoCommand(command);
  EXPECT_EQ(gUserViewsEditor, editor);
  // A new document in front hands over its list.
  OpenNewDocument();
  EXPECT_EQ(editor->GetList(), document->GetSavedViews());
  EXPECT_EQ(table->CountRows(), 1);
}

TEST_F(ViewsEditor, TheEditorStandsBesideTheDocumentWindow) {
  const Rect client{20, 0, 768, 1024};
  const struct {
    Rect frame;
    Boolean walkthrough;
    Point at;  // v, h
  } cases[] = {
      {{42, 64, 592, 751}, false, {56, 782}},    // room on the right
      {{42, 64, 592, 751}, true, {338, 782}},    // below the walkthrough editor
      {{42, 300, 592, 900}, false, {56, 843}},   // pulled back within the client area
      {{42, -900, 592, -500}, false, {56, 0}},   // never left of the screen
  };
  for (const auto& c : cases) {
    const Point at = CUserViewsEditor::Placement(c.frame, client, c.walkthrough);
    EXPECT_EQ(at.v, c.at.v) << c.frame.right;
    EXPECT_EQ(at.h, c.at.h) << c.frame.right;
  }
  // The window opened beside the document's, once; the command brings it forward again.
  Rect frame;
  document->GetWindow()->GetFrameRect(&frame);
  Rect content;
  editor->GetWindow()->GetContentRect(&content);
  EXPECT_EQ(content.left, frame.right + CUserViewsEditor::kHorizontalGap);
  EXPECT_EQ(content.top, CUserViewsEditor::kTop);
  document->DoCommand(6011);
  EXPECT_EQ(gUserViewsEditor, editor);
}

TEST_F(ViewsEditor, UndoIsOffAndTheEditingCommandsFollowTheSelection) {
  editor->GetTable()->SelectCell(Cell{1, 1}, false, true);
  editor->BecomeCommandTarget(true);
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(16));
  Str255 undo;
  gMenuManager->GetCommandText(16, undo);
  Str255 item;
  PortGetListString(item, 128, 3);
  EXPECT_EQ(PStrToStd(undo), PStrToStd(item));
  for (long command : {18L, 19L, 21L}) EXPECT_TRUE(gMenuManager->IsCommandEnabled(command)) << command;
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(20)) << "nothing on the clipboard";
}
