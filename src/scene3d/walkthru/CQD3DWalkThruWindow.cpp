/*
 * Lays out the walk-through editor's floating window and passes its commands on to the director.
 * IQD3DWalkThruWindow makes the scroll pane, the table inside it and the buttons from one layout
 * table; until it has run, GetTable gives null. The buttons are afterwards reached by the IDs set
 * here, which is how the director retitles, enables and disables them.
 */
#include "CQD3DWalkThruWindow.h"

#include <new>

#include "CApplication.h"
#include "CButton.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CPaneBorder.h"
#include "CQD3DCameraTable.h"
#include "DETException.h"
#include "PString.h"
#include "Windows.h"

namespace {

template <class T>
T* MadePart() {
  auto* made = new (std::nothrow) T;
  ThrowIfNil(made);
  return made;
}

// The command numbers repeat the director's enum (12002 is cmdRecord, 12007 cmdOptions), so a
// change there must be made here too.
constexpr struct {
  SInt16 item;
  SInt16 h, v;
  long command;
  const char* title;
} kWindowButtons[] = {
    {CQD3DWalkThruWindow::kRecordButton, 10, 213, 12002, "Record"},
    {CQD3DWalkThruWindow::kPlayButton, 65, 213, 12003, "Play"},
    {CQD3DWalkThruWindow::kApplyButton, 120, 213, 12004, "Apply"},
    {CQD3DWalkThruWindow::kImportButton, 10, 236, 12014, "Import"},
    {CQD3DWalkThruWindow::kExportButton, 65, 236, 12015, "Export"},
    {CQD3DWalkThruWindow::kOptionsButton, 120, 236, 12007, "Options"},
};
// Columns 55 apart leave 5 between buttons 50 wide; the second row ends at 236 + 18 = 254 of the
// window's 262.
constexpr SInt16 kButtonWidth = 50, kButtonHeight = 18;
constexpr SInt16 kScrollWidth = 180, kScrollHeight = 195, kMargin = 10;

}  // namespace

void CQD3DWalkThruWindow::IQD3DWalkThruWindow(CDirector* director) {
  InitFromParameters(&kBounds, kFloatProc, true, Str255("QuickTime Movie Walk Through"), true, gDesktop, director);
  macWindow->windowKind = kWindowKind;
  auto* scroller = MadePart<CQD3DTableScrollPane>();
  scroller->IScrollPane(this, director, kScrollWidth, kScrollHeight, kMargin, kMargin, sizFIXEDLEFT, sizFIXEDTOP, false,
                        true, false);
  scroller->SetID(kScrollPane);
  scroller->SetBorder(new CPaneBorder(kBorderFrame));
  table = MadePart<CQD3DCameraTable>();
  table->IQD3DCameraTable(scroller, director, sizELASTIC, sizELASTIC);
  table->SetID(kTable);
  for (const auto& b : kWindowButtons) {
    auto* button = MadePart<CButton>();
    button->IButton(this, director, kButtonWidth, kButtonHeight, b.h, b.v, sizFIXEDLEFT, sizFIXEDTOP, Str255(b.title));
    button->SetClickCmd(b.command);
    button->SetID(b.item);
  }
}

CButton* CQD3DWalkThruWindow::GetButton(SInt16 item) { return dynamic_cast<CButton*>(FindViewByID(item)); }

// The director also sends 12000 and 12001 through here to itself when its scene changes.
void CQD3DWalkThruWindow::DoCommand(long command) {
  if (CDirector* director = GetDirector())
    director->DoCommand(command);
  else
    CWindow::DoCommand(command);
}
