#include "palettes/CPhasesTextPane.h"

#include <new>

#include "Alerts.h"
#include "CTextEditTask.h"
#include "Commands.h"
#include "DETException.h"
#include "Events.h"
#include "TextRecordScrolling.h"
#include "Unwinding.h"

void CPhasesTextPane::IPhasesTextPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                      SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing,
                                      SInt16 lineWidth) {
  ITextEntryPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, lineWidth);
  // The phase record keeps no more.
  SetMaxLength(kMaxNameLength);
}

void CPhasesTextPane::DoCommand(long command) {
  switch (command) {
    case cmdCut:
    case cmdPaste:
    case cmdClear:
      if (!IsEditable()) {
        PortBeep(3);
        return;
      }
      [[fallthrough]];
    case cmdCopy: {
      Owned<CTextEditTask> task(new (std::nothrow) CTextEditTask);
      ThrowIfNil(task.get());
      task->ITextEditTask(this, command);
      task->Do();
      // Whoever takes the task up the chain owns it from here.
      Notify(task.release());
      return;
    }
    case cmdSelectAll:
      SelectAll(true);
      return;
    default:
      CTextEntryPane::DoCommand(command);
  }
}

void CPhasesTextPane::UpdateMenus() {
  // The chain reaches the window, which brings in the current view pane's items.
  CTextEntryPane::UpdateMenus();
}

void CPhasesTextPane::Scroll(long h, long v, Boolean redraw) { ScrollTextRecord(this, h, v, redraw); }

void CPhasesTextPane::ScrollTo(const LongPt* position, Boolean redraw) { ScrollTextRecordTo(this, position, redraw); }
