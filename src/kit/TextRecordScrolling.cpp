/*
 * Moves the layout rectangle of a pane's text-edit record while its view rectangle stays put. The
 * absolute form measures where the text stands now and passes the difference on to the relative
 * form.
 */
#include "TextRecordScrolling.h"

#include "CAbstractText.h"

void ScrollTextRecord(CAbstractText* text, long h, long v, Boolean redraw) {
  if (!text || !text->GetMacTE()) return;
  TERec& te = **text->GetMacTE();
  LongRect dest{SInt32(te.destRect.top - v), SInt32(te.destRect.left - h), SInt32(te.destRect.bottom - v),
                SInt32(te.destRect.right - h)};
  LongToQDRect(&dest, &te.destRect);
  if (redraw) text->Refresh();
}

void ScrollTextRecordTo(CAbstractText* text, const LongPt* position, Boolean redraw) {
  if (!text || !text->GetMacTE() || !position) return;
  const TERec& te = **text->GetMacTE();
  // Where the record stands now, as a position over the view rectangle.
  const long h = long(te.viewRect.left) - te.destRect.left, v = long(te.viewRect.top) - te.destRect.top;
  // With the view's left at 10 and the layout's at -20 the text stands at 30, so a wanted h of 50
  // moves it by 20.
  ScrollTextRecord(text, position->h - h, position->v - v, redraw);
}
