#include "CTextEntryPane.h"

#include <algorithm>

#include "Events.h"
#include "PString.h"
#include "QuickDraw.h"

bool IsEntryKey(char theChar) {
  const UInt8 c = UInt8(theChar);
  return c == kReturnChar || c == kEnterChar || c == kTabChar;
}

void CTextEntryPane::ITextEntryPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                    SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing,
                                    SInt16 lineWidth) {
  edited = 0;
  Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, lineWidth);
  SetFontName(Str255("Geneva"));
  SetTextPtr("", 0);
}

void CTextEntryPane::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  if (IsEntryKey(theChar)) {
    // Dropped first: the supervisor may end the entry by disposing of the field.
    ForgetLastTask();
    if (itsSupervisor) itsSupervisor->DoKeyDown(theChar, keyCode, event);
    return;
  }
  edited = 1;
  CEditText::DoKeyDown(theChar, keyCode, event);
  // The field's edits are not undoable on their own.
  ForgetLastTask();
}

void CTextEntryPane::Draw(const Rect* area) {
  // The text fills its view with white itself: only what lies outside it is erased. A field the
  // text bar draws at every step of a drag filled its pixels twice.
  const TERec* text = macTE ? *macTE : nullptr;
  if (!area || !text || text->inPort != PortCurrentPort()) {
    PortEraseRect(area);
  } else {
    const Rect& a = *area;
    const Rect& v = text->viewRect;
    const SInt16 top = std::max(a.top, v.top), bottom = std::min(a.bottom, v.bottom);
    const Rect outside[] = {
        {a.top, a.left, std::min(a.bottom, v.top), a.right},
        {std::max(a.top, v.bottom), a.left, a.bottom, a.right},
        {top, a.left, bottom, std::min(a.right, v.left)},
        {top, std::max(a.left, v.right), bottom, a.right},
    };
    for (const Rect& r : outside)
      if (r.top < r.bottom && r.left < r.right) PortEraseRect(&r);
  }
  CEditText::Draw(area);
}
