// The small text editor of edit fields.
#include "TextEdit.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <utility>

#include "Alerts.h"
#include "Events.h"
#include "Memory.h"
#include "Scrap.h"
#include "Screen.h"
#include "Ticks.h"
#include "UiInternal.h"

namespace {

using namespace vlui::internal;

// Keeps each editor's text, selection and layout in a record found through its handle, and draws
// it into the editor's port. Typing, pasting and deleting change the text in Replace, then Changed
// lays out the lines, restarts the caret blink and redraws. Measuring and hit-testing read the
// line starts, so they need a current Layout, and they need the port and font that Enter sets.
// Because Enter leaves that port current, callers hold a PortKeeper around it. The anchor of
// shift-selection is one variable shared by all editors.
struct Editor {
  TERec* master = nullptr;  // the handle points here
  TERec rec;
};
// The key is the address of the Editor's own master field. The record lives on the heap, so that
// address holds while the map changes.
std::map<TEHandle, std::unique_ptr<Editor>> gEditors;

// Null for a handle that is not registered, such as a disposed one; the public calls test this
// before touching the record.
TERec* Rec(TEHandle te) {
  auto it = gEditors.find(te);
  return it == gEditors.end() ? nullptr : &it->second->rec;
}

// Sets the editor's port and font; the caller keeps the port.
bool Enter(TERec* t) {
  if (!t->inPort) return false;
  PortSetPort(t->inPort);
  PortTextFont(t->txFont);
  PortTextSize(t->txSize);
  PortTextFace(t->txFace);
  return true;
}

// Measures in the current port's font, so Enter must have run. The count is capped at 32767 to fit
// the 16-bit argument.
SInt16 Width(const TERec* t, std::size_t from, std::size_t to) {
  if (to <= from) return 0;
  std::size_t n = std::min<std::size_t>(to - from, 32767);
  return PortTextWidth(t->text.data() + from, 0, SInt16(n));
}

// One past the line's last character, its return included; the last line ends at the text's end.
SInt16 LineEnd(const TERec* t, std::size_t line) {
  return line + 1 < t->lineStarts.size() ? t->lineStarts[line + 1] : SInt16(t->text.size());
}

// The line's drawn end: without a trailing carriage return or blanks that wrapped.
SInt16 VisibleEnd(const TERec* t, std::size_t line) {
  // Only returns are stepped over, and never past the start: "ab\r" from 0 gives 2, and a lone
  // return gives an empty line.
  SInt16 end = LineEnd(t, line);
  SInt16 start = t->lineStarts[line];
  while (end > start && (t->text[std::size_t(end - 1)] == '\r')) --end;
  return end;
}

// Finds the line starts greedily, left to right, and refreshes the font metrics. It leaves the
// editor's port current.
void Layout(TERec* t) {
  // There is one line even for empty text or without a port, so code that indexes the first line
  // start needs no check.
  t->lineStarts.assign(1, 0);
  t->teLength = SInt16(t->text.size());
  if (!Enter(t)) return;
  FontInfo fi;
  PortGetFontInfo(&fi);
  t->fontAscent = fi.ascent;
  t->lineHeight = SInt16(fi.ascent + fi.descent + fi.leading);
  SInt16 maxWidth = SInt16(t->destRect.right - t->destRect.left);
  std::size_t start = 0, lastBreak = std::string::npos;
  for (std::size_t i = 0; i < t->text.size(); ++i) {
    char c = t->text[i];
    // A return ends the line with or without word wrap. A final one opens an empty last line for
    // the caret: "ab\r" gives starts 0 and 3.
    if (c == '\r') {
      start = i + 1;
      t->lineStarts.push_back(SInt16(start));
      lastBreak = std::string::npos;
      continue;
    }
    if (c == ' ') lastBreak = i + 1;
    if (!t->wordWrap || maxWidth <= 0) continue;
    if (i == start) {
      // A line whose rest up to its return fits breaks nowhere (a text only widens as it goes
      // on): measured once, not at every character.
      std::size_t end = t->text.find('\r', start);
      if (end == std::string::npos) end = t->text.size();
      if (end - start <= 32767 && Width(t, start, end) <= maxWidth) {
        // The loop's step then lands on the return, or on the text's end.
        i = end - 1;
        continue;
      }
    }
    // Requiring i > start leaves at least one character on each line, so a box narrower than a
    // character still moves forward.
    if (Width(t, start, i + 1) > maxWidth && i > start) {
      // Break after the last blank of the line, or inside a word too long for a line.
      std::size_t at = lastBreak != std::string::npos && lastBreak > start ? lastBreak : i;
      // With room for four equal characters, "aa bbb" overflows at i = 4; the last break is 3, so
      // the new line starts at 3 and i goes back to 2 for the step to reach 3. When the
      // overflowing character is itself a blank, the break lies beyond i and no step back is
      // needed.
      start = at;
      t->lineStarts.push_back(SInt16(start));
      lastBreak = std::string::npos;
      if (at > i) continue;
      i = at > 0 ? at - 1 : 0;
    }
  }
}

std::size_t LineOf(const TERec* t, SInt16 offset) {
  std::size_t line = 0;
  for (std::size_t i = 1; i < t->lineStarts.size(); ++i)
    if (t->lineStarts[i] <= offset) line = i;
  return line;
}

// Default and flush-left alignment both take the last case. Text wider than the box makes the room
// negative, so centred or right-aligned text then starts left of the box.
SInt16 LineLeft(const TERec* t, std::size_t line) {
  SInt16 width = Width(t, std::size_t(t->lineStarts[line]), std::size_t(VisibleEnd(t, line)));
  SInt16 room = SInt16(t->destRect.right - t->destRect.left - width);
  switch (t->just) {
    case teCenter: return SInt16(t->destRect.left + room / 2);
    case teFlushRight: return SInt16(t->destRect.left + room);
    default: return t->destRect.left;
  }
}

// The vertical value is the baseline; callers subtract the ascent to get the line's top.
Point PointOf(const TERec* t, SInt16 offset) {
  std::size_t line = LineOf(t, offset);
  SInt16 h = SInt16(LineLeft(t, line) + Width(t, std::size_t(t->lineStarts[line]), std::size_t(offset)));
  SInt16 v = SInt16(t->destRect.top + SInt16(line) * t->lineHeight + t->fontAscent);
  return Point{v, h};
}

// Points above or below the text use the first or last line. Across the line, the halfway point of
// a character decides: for one spanning 10 to 18, h = 13 gives the offset before it and 14 the one
// after.
SInt16 OffsetAt(const TERec* t, Point pt) {
  if (t->lineHeight <= 0) return 0;
  long line = (long(pt.v) - t->destRect.top) / t->lineHeight;
  line = std::clamp<long>(line, 0, long(t->lineStarts.size()) - 1);
  SInt16 start = t->lineStarts[std::size_t(line)], end = VisibleEnd(t, std::size_t(line));
  SInt16 left = LineLeft(t, std::size_t(line));
  SInt16 best = start;
  for (SInt16 i = start; i <= end; ++i) {
    SInt16 x = SInt16(left + Width(t, std::size_t(start), std::size_t(i)));
    if (i > start) {
      SInt16 prev = SInt16(left + Width(t, std::size_t(start), std::size_t(i - 1)));
      if (pt.h < (prev + x) / 2) break;
    }
    best = i;
  }
  return best;
}

void CaretRect(const TERec* t, Rect* r) {
  Point p = PointOf(t, t->selStart);
  *r = Rect{SInt16(p.v - t->fontAscent), p.h, SInt16(p.v - t->fontAscent + t->lineHeight), SInt16(p.h + 1)};
}

// Repaints the view rectangle, or its part inside area, limited further by the port's own clip.
void Draw(TERec* t, const Rect* area) {
  PortKeeper keep;
  if (!Enter(t)) return;
  Rect clip = t->viewRect;
  if (area && !PortSectRect(&clip, area, &clip)) return;
  GrafPtr port = nullptr;
  PortGetPort(&port);
  OwnedRegion rgn(PortNewRegion());
  PortRectRegion(rgn.get(), &clip);
  PortSectRegion(rgn.get(), port->clipRgn, rgn.get());
  // The port takes the text's clip by exchange and gets its own back the same way, however the
  // drawing ends (memory running out in a line's text): neither allocates, nothing leaks.
  struct ClipBack {
    GrafPtr port;
    RgnHandle kept;
    ~ClipBack() { std::swap(*port->clipRgn, *kept); }
  };
  std::swap(*port->clipRgn, *rgn);
  // Declared after rgn, so it is destroyed first and swaps the port's clip back while the region
  // still exists.
  const ClipBack back{port, rgn.get()};
  // Erasing first also removes the old caret and highlight; a blink hides the caret this way.
  FillRect(clip, kWhite);
  for (std::size_t line = 0; line < t->lineStarts.size(); ++line) {
    SInt16 start = t->lineStarts[line], end = VisibleEnd(t, line);
    SInt16 left = LineLeft(t, line);
    SInt16 top = SInt16(t->destRect.top + SInt16(line) * t->lineHeight);
    if (t->active && t->selStart != t->selEnd) {
      SInt16 a = std::max(start, t->selStart), b = std::min(LineEnd(t, line), t->selEnd);
      if (a < b || (a == b && t->selEnd > LineEnd(t, line) && b > start)) {
        SInt16 x0 = SInt16(left + Width(t, std::size_t(start), std::size_t(a)));
        // Measures only to the visible end, so the return's own width is left out. With "ab\r"
        // fully selected, b is 3 and end is 2: the highlight covers "ab" plus 4 pixels.
        SInt16 x1 = SInt16(left + Width(t, std::size_t(start), std::size_t(std::min(b, end))));
        if (b > end) x1 = SInt16(x1 + 4);  // a selected line end shows
        FillRect(Rect{top, x0, SInt16(top + t->lineHeight), x1}, kTextSelectColor);
      }
    }
    // Drawn after the highlight, which would otherwise cover the text.
    if (end > start)
      DrawText(t->text.substr(std::size_t(start), std::size_t(end - start)), left, SInt16(top + t->fontAscent), kBlack);
  }
  if (t->active && t->caretShown && t->selStart == t->selEnd) {
    Rect c;
    CaretRect(t, &c);
    FillRect(c, kBlack);
  }
}

// Follows a change of text or selection. The caret is made visible and its time restarted so that
// it does not blink off during typing.
void Changed(TERec* t) {
  Layout(t);
  t->caretShown = true;
  t->caretTime = PortTickCount();
  Draw(t, nullptr);
}

// Takes long values so that callers may pass one step beyond either end. Clamping and swapping
// keep 0 <= selStart <= selEnd <= text size, which Replace relies on.
void Select(TERec* t, long a, long b) {
  long n = long(t->text.size());
  a = std::clamp<long>(a, 0, n);
  b = std::clamp<long>(b, 0, n);
  if (a > b) std::swap(a, b);
  t->selStart = SInt16(a);
  t->selEnd = SInt16(b);
}

// Puts the text in place of the selection and the caret after it. The line starts are out of date
// until the caller runs Changed.
void Replace(TERec* t, const std::string& with) {
  std::string insert = with;
  // The selected characters count as free room: with a limit of 10, 9 characters and 2 selected, 3
  // fit, so inserting 5 keeps the first 3 and beeps.
  std::size_t room = std::size_t(std::max<long>(0, long(t->maxLength) - (long(t->text.size()) - (t->selEnd - t->selStart))));
  if (insert.size() > room) {
    insert.resize(room);
    PortBeep(1);
  }
  t->text.replace(std::size_t(t->selStart), std::size_t(t->selEnd - t->selStart), insert);
  t->selStart = t->selEnd = SInt16(t->selStart + SInt16(insert.size()));
}

bool IsWordChar(char c) {
  // std::isalnum needs a non-negative value, and plain char may be signed. Every byte from 0x80 up
  // counts as part of a word.
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || u >= 0x80 || c == '_';
}

// The anchor of a shift-extended selection: the end away from the caret's last move.
SInt16 gAnchor = -1;

}  // namespace

// Copies the font settings of the current port, which must exist; later font changes in that port
// do not reach the editor.
TEHandle PortTENew(const Rect* destRect, const Rect* viewRect) {
  auto e = std::make_unique<Editor>();
  e->master = &e->rec;
  TERec& t = e->rec;
  TEHandle handle = &e->master;
  if (destRect) t.destRect = *destRect;
  t.viewRect = viewRect ? *viewRect : t.destRect;
  t.inPort = PortCurrentPort();
  t.txFont = t.inPort->txFont;
  t.txSize = t.inPort->txSize;
  t.txFace = t.inPort->txFace;
  gEditors[handle] = std::move(e);
  {
    PortKeeper keep;
    Layout(&t);
  }
  return handle;
}

void PortTEDispose(TEHandle te) {
  gEditors.erase(te);
}

// Replaces the whole text and puts the caret at its end without drawing. Only the 32767 limit of
// 16-bit offsets applies here, not maxLength.
void PortTESetText(const void* text, SInt32 length, TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return;
  length = std::clamp<SInt32>(length, 0, 32767);
  t->text.assign(text ? static_cast<const char*>(text) : "", text ? std::size_t(length) : 0);
  t->selStart = t->selEnd = SInt16(t->text.size());
  PortKeeper keep;
  Layout(t);
}

Handle PortTEGetText(TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return nullptr;
  return PortHandleFromBytes(t->text.data(), Size(t->text.size()));
}

std::string PortTETextString(TEHandle te) {
  TERec* t = Rec(te);
  return t ? t->text : std::string();
}

// The text is unchanged, so a redraw without a new layout is enough. Clearing the anchor makes the
// next shifted key start a new one.
void PortTESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return;
  Select(t, selStart, selEnd);
  gAnchor = -1;
  PortKeeper keep;
  Draw(t, nullptr);
}

void PortTEActivate(TEHandle te) {
  TERec* t = Rec(te);
  // An editor already active returns here, so repeated calls do not restart the blink.
  if (!t || t->active) return;
  t->active = true;
  t->caretShown = true;
  t->caretTime = PortTickCount();
  PortKeeper keep;
  Draw(t, nullptr);
}

void PortTEDeactivate(TEHandle te) {
  TERec* t = Rec(te);
  if (!t || !t->active) return;
  t->active = false;
  PortKeeper keep;
  Draw(t, nullptr);
}

void PortTEIdle(TEHandle te) {
  TERec* t = Rec(te);
  if (!t || !t->active || t->selStart != t->selEnd) return;
  // The unsigned difference from the last blink stays right when the tick counter wraps.
  UInt32 now = PortTickCount();
  // The next blink comes with no input of its own: the wait for input is told when.
  if (now - t->caretTime < PortGetCaretTime()) {
    vlui::WakeAt(t->caretTime + PortGetCaretTime());
    return;
  }
  t->caretTime = now;
  t->caretShown = !t->caretShown;
  vlui::WakeAt(now + PortGetCaretTime());
  PortKeeper keep;
  Rect c;
  if (!Enter(t)) return;
  // Only the caret's rectangle is redrawn, so a blink leaves the rest of the view alone.
  CaretRect(t, &c);
  Draw(t, &c);
}

void PortTEKey(UInt8 key, TEHandle te) { PortTEKeyWithModifiers(key, 0, te); }

void PortTEKeyWithModifiers(UInt8 key, UInt16 modifiers, TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return;
  PortKeeper keep;
  if (!Enter(t)) return;
  bool shift = (modifiers & shiftKey) != 0;
  auto move = [&](long to) {
    if (shift) {
      // An anchor that is at neither end of the selection is stale, perhaps from another editor,
      // and is replaced by the selection's start.
      if (gAnchor < 0 || (gAnchor != t->selStart && gAnchor != t->selEnd)) gAnchor = t->selStart;
      Select(t, gAnchor, to);
    } else {
      Select(t, to, to);
      gAnchor = -1;
    }
  };
  // The moving end is the one opposite the anchor. From 5, shift-right selects 5 to 6 with anchor
  // 5; shift-left then moves the end at 6 back to 5.
  SInt16 caret = shift && gAnchor >= 0 && gAnchor == t->selStart ? t->selEnd : t->selStart;
  switch (key) {
    case kLeftArrowChar:
      // Without shift, an arrow on a selection only collapses it to the end on that side.
      if (!shift && t->selStart != t->selEnd) move(t->selStart);
      else move(caret - 1);
      break;
    case kRightArrowChar:
      if (!shift && t->selStart != t->selEnd) move(t->selEnd);
      else move((shift ? caret : t->selEnd) + 1);
      break;
    case kUpArrowChar:
    case kDownArrowChar: {
      const bool up = key == kUpArrowChar;
      Point p = PointOf(t, shift ? caret : (up ? t->selStart : t->selEnd));
      p.v = SInt16(p.v - t->fontAscent + (up ? -t->lineHeight : t->lineHeight) + 1);
      std::size_t line = LineOf(t, shift ? caret : t->selStart);
      if (up && line == 0)
        move(0);
      else if (!up && line + 1 >= t->lineStarts.size())
        move(long(t->text.size()));
      else move(OffsetAt(t, p));
      break;
    }
    case kBackspaceChar:
      // With no selection, the character before the caret is selected first, so one Replace serves
      // both cases. At offset 0 nothing is removed.
      if (t->selStart == t->selEnd && t->selStart > 0) t->selStart = SInt16(t->selStart - 1);
      Replace(t, "");
      gAnchor = -1;
      break;
    case kDeleteChar:
      if (t->selStart == t->selEnd && t->selEnd < SInt16(t->text.size())) t->selEnd = SInt16(t->selEnd + 1);
      Replace(t, "");
      gAnchor = -1;
      break;
    case kHomeChar:
      move(0);
      break;
    case kEndChar:
      move(long(t->text.size()));
      break;
    case kEnterChar:
    case kTabChar:
    case kEscapeChar:
      // Returns before Changed, so these keys cause neither a layout nor a redraw.
      return;
    default:
      // The remaining control codes are dropped the same way; Return is inserted as text.
      if (key < kSpaceChar && key != kReturnChar) return;
      Replace(t, std::string(1, char(key)));
      gAnchor = -1;
      break;
  }
  Changed(t);
}

void PortTEClick(Point pt, Boolean extend, TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return;
  PortKeeper keep;
  if (!Enter(t)) return;
  SInt16 at = OffsetAt(t, pt);
  UInt32 now = PortTickCount();
  // Both presses must fall on the same offset. clickLoc starts at -1, so an editor's first press
  // is never a double click.
  bool doubleClick = now - t->clickTime <= PortGetDblTime() && at == t->clickLoc;
  t->clickTime = now;
  t->clickLoc = at;
  if (doubleClick) {
    long a = at, b = at;
    while (a > 0 && IsWordChar(t->text[std::size_t(a - 1)])) --a;
    while (b < long(t->text.size()) && IsWordChar(t->text[std::size_t(b)])) ++b;
    Select(t, a, b);
    Changed(t);
    return;
  }
  // An extending press keeps the far end fixed: with 4 to 8 selected, a press at 2 gives 2 to 8,
  // and one at 6 gives 4 to 6.
  SInt16 anchor = extend ? (at < t->selStart ? t->selEnd : t->selStart) : at;
  Select(t, anchor, at);
  Changed(t);
  while (PortButton()) {
    Point now2;
    PortSetPort(t->inPort);
    PortGetMouse(&now2);
    SInt16 to = OffsetAt(t, now2);
    SInt16 a = std::min(anchor, to), b = std::max(anchor, to);
    // Skips the layout and redraw while the mouse stays over the same offset.
    if (a == t->selStart && b == t->selEnd) continue;
    Select(t, anchor, to);
    Enter(t);
    Changed(t);
  }
  // Lets shifted arrow keys go on extending from where the press began.
  gAnchor = anchor;
}

void PortTECopy(TEHandle te) {
  TERec* t = Rec(te);
  // An empty selection returns before the scrap is cleared, so its contents survive.
  if (!t || t->selStart == t->selEnd) return;
  PortZeroScrap();
  PortPutScrap(t->selEnd - t->selStart, FourCC("TEXT"), t->text.data() + t->selStart);
}

void PortTECut(TEHandle te) {
  TERec* t = Rec(te);
  if (!t || t->selStart == t->selEnd) return;
  // The copy must come first, since deleting empties the selection it reads.
  PortTECopy(te);
  PortTEDelete(te);
}

void PortTEPaste(TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return;
  Handle h = PortAllocHandle(0);
  SInt32 offset = 0;
  // The handle is dereferenced only after this call, which may resize its block. A length of zero
  // or less inserts nothing.
  SInt32 length = PortGetScrap(h, FourCC("TEXT"), &offset);
  if (length > 0) PortTEInsert(*h, length, te);
  PortFreeHandle(h);
}

void PortTEDelete(TEHandle te) {
  TERec* t = Rec(te);
  if (!t || t->selStart == t->selEnd) return;
  Replace(t, "");
  PortKeeper keep;
  Changed(t);
}

void PortTEInsert(const void* text, SInt32 length, TEHandle te) {
  TERec* t = Rec(te);
  if (!t || !text || length <= 0) return;
  Replace(t, std::string(static_cast<const char*>(text), std::size_t(std::min<SInt32>(length, 32767))));
  PortKeeper keep;
  Changed(t);
}

void PortTESetAlignment(SInt16 just, TEHandle te) {
  // Stores the value only; line breaks do not depend on alignment, and the next draw shows it.
  if (TERec* t = Rec(te)) t->just = just;
}

void PortTEUpdate(const Rect* rUpdate, TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return;
  Draw(t, rUpdate);
}

// Renews the line starts and font metrics but draws nothing.
void PortTECalText(TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return;
  PortKeeper keep;
  Layout(t);
}

// Uses a temporary editor that is never activated, so no caret or selection appears. The box is
// filled with white first, even for empty text.
void PortTETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just) {
  if (!box) return;
  TEHandle te = PortTENew(box, box);
  PortTESetText(text, length, te);
  PortTESetAlignment(just, te);
  {
    PortKeeper keep;
    Layout(Rec(te));
  }
  PortTEUpdate(box, te);
  PortTEDispose(te);
}

SInt16 PortTEGetOffset(Point pt, TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return 0;
  PortKeeper keep;
  Enter(t);
  return OffsetAt(t, pt);
}

Point PortTEGetPoint(SInt16 offset, TEHandle te) {
  TERec* t = Rec(te);
  if (!t) return Point{};
  PortKeeper keep;
  Enter(t);
  // Clamped because measuring to an offset beyond the text would read past its end.
  return PointOf(t, std::clamp<SInt16>(offset, 0, SInt16(t->text.size())));
}

// Empty text counts as one line; 0 means an unknown handle.
SInt16 PortTENumberOfLines(TEHandle te) {
  TERec* t = Rec(te);
  return t ? SInt16(t->lineStarts.size()) : 0;
}
