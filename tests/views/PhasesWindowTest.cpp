// The phases window driven as a user drives it, by the scripts of tests/views/scripts: a test
// document answers commands of its own (numbered from 94000) that set its phases up and note
// the window's rows and buttons, the document's phases and what the menus offer. Placement and
// the tear-down with a name being edited are checked directly.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Alerts.h"
#include "CApplication.h"
#include "CButton.h"
#include "CMenuManager.h"
#include "CTextEntryPane.h"
#include "CWindow.h"
#include "PaneScriptSupport.h"
#include "PhaseRecord.h"
#include "Selection.h"
#include "VLDocument.h"
#include "VLIndexedCluster.h"
#include "VLSmallDefaultButton.h"
#include "ViewDrawingFlags.h"
#include "palettes/CPhasesArrayPane.h"
#include "palettes/CPhasesWindow.h"
#include "pane/VLViewPane.h"

namespace {

std::vector<std::string> gLog;

std::string NameOf(const PhaseRecord& record) { return std::string(reinterpret_cast<const char*>(record.name + 1), record.name[0]); }

// "key name [shown] [selectable]" for every record, in order.
std::string PhaseList(VLIndexedCluster* phases) {
  std::string text;
  for (long i = 1; phases && i <= phases->GetNumItems(); ++i) {
    PhaseRecord record;
    phases->GetItem(&record, i);
    std::string name = NameOf(record);
    if (name.size() > 12) name = name.substr(0, 4).append("..(").append(std::to_string(name.size())).append(")");
    text.append(" ").append(std::to_string(phases->KeyAt(i))).append(":").append(name);
    if (!record.visible) text.append("/hidden");
    if (!record.selectable) text.append("/locked");
  }
  return text;
}

void AddPhase(VLIndexedCluster* phases, SInt32 key, const char* name) {
  PhaseRecord record;
  const Str255 text(name);
  std::memcpy(record.name, text, std::size_t(text[0]) + 1);
  phases->Append(&record, key);
}

class PhasesDocument : public VLDocument {
 public:
  void DoCommand(long command) override {
    switch (command) {
      case 94000:  // phases 1 Site, 2 Shell, 3 Roof, 5 Fit-out; current 1; a box in phase 3
      case 94001:  // phases 1 Site and 32767 Last; current 1
        SetUp(command == 94001);
        return;
      case 94002:  // shadow mode on, as the sun's display leaves it
        gShadowMode = 1;
        return;
      case 94100:
        Note();
        return;
      default:
        VLDocument::DoCommand(command);
    }
  }

 private:
  void SetUp(bool last) {
    VLIndexedCluster* phases = GetPhases();
    for (long i = phases->GetNumItems(); i >= 1; --i) phases->DeleteItem(i);
    AddPhase(phases, 1, "Site");
    if (last) {
      AddPhase(phases, 32767, "Last");
    } else {
      AddPhase(phases, 2, "Shell");
      AddPhase(phases, 3, "Roof");
      AddPhase(phases, 5, "Fit-out");
      AppendBox(GetObjectList(), {0, 0, 0}, {10, 10, 10})->SetPhase(3);
    }
    currentPhase = 1;
    SetChanged(false);
    RebuildPhaseList();
  }

  void Note() {
    std::string document = "document" + PhaseList(GetPhases()) + " current " + std::to_string(GetCurrentPhase());
    document += std::string(" changed ") + (IsChanged() ? "yes" : "no");
    document += std::string(" task ") + (gApplication && gApplication->GetLastTask() ? "yes" : "no");
    gLog.push_back(document);
    if (gMenuManager) {
      UpdateMenus();
      gLog.push_back(std::string("4013 ") + (gMenuManager->IsCommandEnabled(cmdPhasesWindow) ? "on" : "off"));
    }
    auto* window = dynamic_cast<CPhasesWindow*>(gPhasesWindow);
    if (!window) {
      gLog.push_back("no window");
      return;
    }
    CPhasesArrayPane* table = window->GetTable();
    std::string rows = "window" + PhaseList(window->GetWorkingPhases()) + " current " +
                       std::to_string(table->GetCurrentPhase()) + " selected";
    for (long row : table->SelectedRows()) rows += " " + std::to_string(row);
    gLog.push_back(rows);
    std::string state = "buttons";
    state += std::string(" revert ") + (window->GetRevertButton()->IsControlActive() ? "on" : "off");
    state += std::string(" apply ") + (window->GetApplyButton()->IsControlActive() ? "on" : "off");
    state += std::string(" delete ") + (window->GetDeleteButton()->IsControlActive() ? "on" : "off");
    state += table->IsEditing() ? " editing" : "";
    if (auto* field = dynamic_cast<CTextEntryPane*>(gCommandTarget)) {
      Str255 text;
      field->GetTextString(text);
      state += " field " + std::to_string(text[0]);
    }
    state += gShadowMode ? " shadows" : "";
    gLog.push_back(state);
  }
};

VLAbstractDocument* MakePhasesDocument() { return new (std::nothrow) PhasesDocument; }

class PhasesWindowScripts : public PaneScriptFixture {
 protected:
  PhasesWindowScripts() : PaneScriptFixture(MakePhasesDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gLog.clear();
  }
  void TearDown() override {
    EXPECT_EQ(gPhasesWindow, nullptr) << "the window goes with the program";
    PaneScriptFixture::TearDown();
  }
};

}  // namespace

TEST_F(PhasesWindowScripts, PhasesAreEditedInTheWorkingCopyAndAppliedToTheDocumentInFront) {
  EXPECT_EQ(Run("phases_window.vls"), 0);
  const std::vector<std::string> expected{
      // Opened: the document's phases, Revert and Apply dimmed, the command off.
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Site 2:Shell 3:Roof 5:Fit-out current 1 selected",
      "buttons revert off apply off delete off",
      // New: "Untitled" keyed 6, shown and selectable, its name selected.
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Site 2:Shell 3:Roof 5:Fit-out 6:Untitled current 1 selected 4",
      "buttons revert on apply on delete on",
      // The mark on Shell; Hide All leaves it shown, in the working copy only.
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Site/hidden 2:Shell 3:Roof/hidden 5:Fit-out/hidden 6:Untitled/hidden current 2 selected 4",
      "buttons revert on apply on delete on",
      // Show All; Roof not selectable, Fit-out hidden.
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Site 2:Shell 3:Roof/locked 5:Fit-out/hidden 6:Untitled current 2 selected 4",
      "buttons revert on apply on delete on",
      // Revert: the document's phases again.
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Site 2:Shell 3:Roof 5:Fit-out current 1 selected",
      "buttons revert off apply off delete off",
      // A name stored by Return at once; the field gone at the next drawing.
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Ground 2:Shell 3:Roof 5:Fit-out current 1 selected 0",
      "buttons revert on apply on delete on",
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Ground 2:Shell 3:Roof 5:Fit-out current 1 selected 0",
      "buttons revert on apply on delete on",
      // Return applies nothing; Enter applies: the document takes the edits (changed, no task).
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Ground 2:Shell 3:Roof 5:Fit-out/hidden current 1 selected 0",
      "buttons revert on apply on delete on",
      "document 1:Ground 2:Shell 3:Roof 5:Fit-out/hidden current 1 changed yes task no",
      "4013 off",
      "window 1:Ground 2:Shell 3:Roof 5:Fit-out/hidden current 1 selected 0",
      "buttons revert off apply off delete on",
      // A name typed, then a click into the view: applied.
      "document 1:Ground 2:Frame 3:Roof 5:Fit-out/hidden current 1 changed yes task no",
      "4013 off",
      "window 1:Ground 2:Frame 3:Roof 5:Fit-out/hidden current 1 selected 1",
      "buttons revert off apply off delete on",
      // Three deleted, Roof (in use) kept with one alert.
      "document 1:Site 2:Shell 3:Roof 5:Fit-out current 1 changed no task no",
      "4013 off",
      "window 1:Site 3:Roof current 1 selected",
      "buttons revert on apply on delete off",
      // Two new phases, the mark on 4, 4 and 5 deleted: 5 goes, 4 (current) stays with one alert.
      // Applied without a redraw, the edit still marks the document changed: phases are saved.
      "document 1:Site 3:Roof 4:Untitled current 4 changed yes task no",
      "4013 off",
      "window 1:Site 3:Roof 4:Untitled current 4 selected",
      "buttons revert off apply off delete off",
      // A pasted name cut to 255 characters.
      "document 1:Site 3:Roof 4:Untitled current 4 changed yes task no",
      "4013 off",
      "window 1:Site 3:xxxx..(255) 4:Untitled current 4 selected 1",
      "buttons revert on apply on delete on",
      // Republished phases reload the window; New at 32767 beeps and adds nothing.
      "document 1:Site 32767:Last current 1 changed no task no",
      "4013 off",
      "window 1:Site 32767:Last current 1 selected",
      "buttons revert off apply off delete off",
      // Shadow mode left by a command through the window (the note).
      "document 1:Site 32767:Last current 1 changed no task no",
      "4013 off",
      "window 1:Site 32767:Last current 1 selected 0",
      "buttons revert on apply on delete on",
      // A new document in front: the window shows its phases.
      "document 1:Existing 2:New ..(16) 3:Demolition 4:Future current 1 changed no task no",
      "4013 off",
      "window 1:Existing 2:New ..(16) 3:Demolition 4:Future current 1 selected",
      "buttons revert off apply off delete off",
      // Closed: the command is offered again.
      "document 1:Existing 2:New ..(16) 3:Demolition 4:Future current 1 changed no task no",
      "4013 on",
      "no window",
  };
  EXPECT_EQ(gLog, expected);
}

TEST(PhasesWindow, StandsBesideTheDocumentWindowOrBelowTheInfoPalette) {
  const Rect client{20, 0, 768, 1024};
  struct Case {
    Rect frame;
    Boolean infoPalette;
    Point expected;  // (v, h)
  } const cases[] = {
      {{42, 64, 592, 751}, false, {40, 761}},
      {{42, 64, 592, 751}, true, {273, 761}},
      // Pulled back inside the client area's right edge.
      {{42, 64, 592, 1000}, false, {40, 864}},
      // Never left of the screen.
      {{42, -600, 592, -400}, false, {40, 0}},
  };
  for (const Case& c : cases) {
    const Point at = CPhasesWindow::Placement(c.frame, client, CPhasesWindow::kWindowWidth, c.infoPalette);
    EXPECT_EQ(at.v, c.expected.v) << c.frame.right;
    EXPECT_EQ(at.h, c.expected.h) << c.frame.right;
  }
}
