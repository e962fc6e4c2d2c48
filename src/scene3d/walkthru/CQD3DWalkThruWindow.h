// The walk-through editor's floating window, "QuickTime Movie Walk Through", 200 by 262 at
// (100, 100): the key-frame table in its scroll pane above six buttons, Record (item 1), Play
// (2) and Apply (3) in the first row, Import (8), Export (9) and Options (4) in the second.
#pragma once

#include "CWindow.h"

class CButton;
class CQD3DCameraTable;

class CQD3DWalkThruWindow : public CWindow {
  VL_REGISTERED_CLASS(CQD3DWalkThruWindow, CWindow)

 public:
  static constexpr SInt16 kWindowKind = 3216;
  static constexpr Rect kBounds{100, 100, 362, 300};
  enum : SInt16 {
    kRecordButton = 1,
    kPlayButton = 2,
    kApplyButton = 3,
    kOptionsButton = 4,
    kImportButton = 8,
    kExportButton = 9,
    kTable = 28,
    kScrollPane = 29,
  };

  CQD3DWalkThruWindow() = default;

  // The window, hidden, with its table and buttons; the supervisor is the editor's director.
  // Raises kDEErrorNotEnoughMemory when a part cannot be made.
  void IQD3DWalkThruWindow(CDirector* director);

  CQD3DCameraTable* GetTable() const { return table; }
  // The button with that item number; null when none.
  CButton* GetButton(SInt16 item);

  // Commands go to the director (12000 and 12001 included).
  void DoCommand(long command) override;

 private:
  CQD3DCameraTable* table = nullptr;
};
