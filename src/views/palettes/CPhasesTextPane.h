// The phase name field of the phases window: a text entry pane over a name cell of the table.
// It holds at most 255 characters, as a phase's name does. Cut, Copy, Paste and Clear are
// made as text-edit tasks and handed up the chain of command once done; the window lets them
// go (a name edit is not undoable on its own).
#pragma once

#include "CTextEntryPane.h"

class CPhasesTextPane : public CTextEntryPane {
  VL_REGISTERED_CLASS(CPhasesTextPane, CTextEntryPane)

 public:
  static constexpr SInt16 kMaxNameLength = 255;

  CPhasesTextPane() = default;

  // The text entry pane with these arguments, typing stopping at 255 characters.
  void IPhasesTextPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                       SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);

  // 18, 20 and 21 beep when the field is not editable; 18 to 21 otherwise become a done task
  // handed up the chain; 23 selects the whole text; the rest as a text.
  void DoCommand(long command) override;
  // The supervisor chain (the window, with the current view pane's items) first, then the
  // field's editing commands.
  void UpdateMenus() override;
  // Both scroll the text inside the field (TextRecordScrolling.h), never the field.
  void Scroll(long h, long v, Boolean redraw) override;
  void ScrollTo(const LongPt* position, Boolean redraw) override;
};
