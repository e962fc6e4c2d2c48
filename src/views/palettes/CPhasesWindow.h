// The phases window: a floating window (resource 130), one at a time (gPhasesWindow), editing a
// working copy of the front document's phases in a CPhasesArrayPane with six buttons: "New",
// "Delete", "Show All", "Hide All", "Revert" and "Apply". Nothing reaches the document before
// Apply (the button, Enter or Tab, or the command target leaving the window), which broadcasts
// kPhasesApplied with a PhaseEditRecord {the current phase, the working copy}; the document,
// a dependent of the window while it is in front, takes it without an undoable task.
//
// A phase is deleted only when no object of the front document uses it and it is not the
// current phase (alert 1052 names it otherwise): the document's current phase must stay a
// phase of its list.
#pragma once

#include "CDirector.h"
#include "PhasesWindowLink.h"
#include "QuickDraw.h"

class CButton;
class CPhasesArrayPane;
class CTask;
class VLIndexedCluster;
class VLSmallDefaultButton;

class CPhasesWindow : public CDirector, public PhasesWindowLink {
  VL_REGISTERED_CLASS(CPhasesWindow, CDirector)

 public:
  static constexpr SInt16 kWindowID = 130;
  static constexpr SInt16 kWindowWidth = 150;
  static constexpr SInt16 kPhaseInUseAlert = 1052;
  // The window's commands, as the buttons send them.
  enum : long {
    cmdRevertPhases = 11000,
    cmdApplyPhases = 11001,
    cmdShowAllPhases = 11002,
    cmdHideAllPhases = 11003,
    cmdNewPhase = 11004,
    cmdDeletePhases = 11005,
  };
  // What Apply broadcasts (a PhaseEditRecord); the document's kPhasesEdited.
  static constexpr long kPhasesApplied = 11000;
  // The largest phase number: "New" beyond it would wrap.
  static constexpr SInt32 kLastPhase = 32767;
  // The gap between the document window and this window, and the window's top.
  static constexpr SInt16 kPlaceGap = 10;
  static constexpr SInt16 kPlaceTop = 40;

  CPhasesWindow() = default;

  // The director under the supervisor with a working copy of gCurrentPhases, its window built,
  // placed beside the document window's frame, loaded (Revert) and shown. It becomes
  // gPhasesWindow.
  void IPhasesWindow(CDirectorOwner* supervisor, const Rect* documentFrame);
  // An open name edit goes unstored, the working copy goes, gPhasesWindow is cleared.
  void Dispose() override;

  // The working copy reloaded from gCurrentPhases and gCurrentPhase: Revert and Apply dimmed,
  // nothing changed.
  void Revert() override;
  CCollaborator* PhasesCollaborator() override { return this; }
  // Revert and Apply active, the Delete button brought up to date, changed.
  void MarkChanged();
  // Delete is active exactly when names are selected.
  void UpdateDeleteButton();
  // Command 16 reads "Undo": the window holds no task.
  void UpdateUndoText();
  // Moves the window beside the rectangle (the document window's frame): see Placement.
  void PlaceWindow(const Rect* documentFrame, SInt16 width);
  // Top 40, or 273 while the object info palette is open; left 10 beyond the frame's right edge,
  // pulled back to 10 + width inside the client area's right edge; neither below 0. (h, v).
  static Point Placement(const Rect& documentFrame, const Rect& clientArea, SInt16 width, Boolean infoPaletteOpen);

  // 'BUR0' from the name field marks the window changed; 'BUR1' applies when the command target
  // left the window; 'TAB1' marks it changed.
  void ProviderChanged(CCollaborator* provider, long reason, void* info) override;
  // A task handed up (a name field's edit) is disposed of: the window keeps none.
  void Notify(CTask* task) override;
  // Enter and Tab press Apply; the rest go up the chain.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // In shadow mode a command other than the viewing ones leaves it first. 11000 to 11005 as
  // the buttons say; 4 closes; Undo does nothing; the rest go to the current view pane.
  void DoCommand(long command) override;
  // As a director, then the current view pane's; Undo off.
  void UpdateMenus() override;
  // Refused while a close is under way; the current view pane takes the commands again.
  Boolean Close(Boolean quitting) override;

  CPhasesArrayPane* GetTable() const { return table; }
  VLIndexedCluster* GetWorkingPhases() const { return workingPhases; }
  CButton* GetDeleteButton() const { return deleteButton; }
  CButton* GetRevertButton() const { return revertButton; }
  VLSmallDefaultButton* GetApplyButton() const { return applyButton; }
  Boolean HasEdits() const { return changed; }

 protected:
  void BuildWindow(const Rect* documentFrame);
  void Apply();
  void ShowAll(Boolean shown);
  void NewPhase();
  void DeleteSelected();
  // Whether an object of the front document is in the phase.
  static Boolean PhaseInUse(SInt32 phase);

  CPhasesArrayPane* table = nullptr;         // the window's
  CButton* deleteButton = nullptr;           // the window's
  CButton* revertButton = nullptr;           // the window's
  VLSmallDefaultButton* applyButton = nullptr;  // the window's
  UInt8 changed = 0;
  VLIndexedCluster* workingPhases = nullptr;  // owned
  CTask* pendingTask = nullptr;               // never set: nothing in the window is undoable
  UInt8 pendingUndone = 0;
  Boolean closing = false;
};
