/*
 * Makes a view an editable text by handing its geometry, style, keys, clicks and edit commands to
 * one text record, macTE, which IAbstractText creates. Work that measures or edits text runs
 * inside a TextPort, which sets the view's port and the record's font first. Changes of font, size
 * or style go through Relayout to recompute the line breaks, while edits by key or command end in
 * TextChanged, an empty hook here. Until macTE exists, setters and edits do nothing to the text
 * and getters answer zero or empty.
 */
#include "CAbstractText.h"

#include "CException.h"
#include "CMenuManager.h"
#include "Commands.h"
#include "Cursors.h"
#include "Events.h"
#include "Memory.h"
#include "PString.h"
#include "Scrap.h"

namespace {
constexpr SInt16 kDefaultFont = 0;
constexpr SInt16 kDefaultSize = 12;
// Stays below the SInt16 limit of 32767, so that Relayout can add a left edge to it.
constexpr SInt16 kUnwrappedWidth = 30000;
}  // namespace

CAbstractText::~CAbstractText() {
  if (macTE) PortTEDispose(macTE);
  macTE = nullptr;
  PortFreeHandle(textCache);
  textCache = nullptr;
}

void CAbstractText::IAbstractText(CView* enclosure, CBureaucrat* supervisor, SInt16 w, SInt16 h, SInt16 hE,
                                  SInt16 vE, SizingOption hS, SizingOption vS, SInt16 newLineWidth) {
  IPanorama(enclosure, supervisor, w, h, hE, vE, hS, vS);
  wantsClicks = true;
  lineWidth = newLineWidth;
  {
    PortStateKeeper keeper(macPort);
    if (macPort)
      Prepare();
    else
      PortSetPort(nullptr);
    PortTextFont(kDefaultFont);
    PortTextSize(kDefaultSize);
    PortTextFace(kStylePlain);
    // A positive lineWidth is the wrapping width, zero follows the view and a negative one turns
    // wrapping off: 200 gives 200, 0 in a view 340 wide gives 340, and -1 gives 30000.
    Rect dest{0, 0, height, SInt16(lineWidth > 0 ? lineWidth : lineWidth < 0 ? kUnwrappedWidth : width)};
    Rect view;
    LongToQDRect(&frame, &view);
    macTE = PortTENew(&dest, &view);
  }
  // The lines below dereference macTE, so they rely on Failure not returning.
  if (!macTE) Failure(memFullErr, 0);
  (*macTE)->wordWrap = lineWidth >= 0;
  (*macTE)->txFont = kDefaultFont;
  (*macTE)->txSize = kDefaultSize;
  Relayout();
}

namespace {
// Makes the text's port current (the layer's own empty port when the text has none).
class TextPort {
 public:
  // The keeper is built before the body runs, so it sees the port as it was before Prepare changes
  // it.
  explicit TextPort(CAbstractText* text) : keeper(text->GetMacPort()) {
    if (text->GetMacPort())
      text->Prepare();
    else
      PortSetPort(nullptr);
    if (TEHandle te = text->GetMacTE()) {
      PortTextFont((*te)->txFont);
      PortTextSize((*te)->txSize);
      PortTextFace((*te)->txFace);
    }
  }
  TextPort(const TextPort&) = delete;
  TextPort& operator=(const TextPort&) = delete;

 private:
  PortStateKeeper keeper;
};
}  // namespace

// Must follow any change that moves line breaks. The left and top of destRect stay and the other
// edges are measured from them: left 4 with lineWidth 200 puts right at 204.
void CAbstractText::Relayout() {
  if (!macTE) return;
  TERec* te = *macTE;
  te->destRect.right = SInt16(te->destRect.left + (lineWidth > 0 ? lineWidth : lineWidth < 0 ? kUnwrappedWidth : width));
  te->destRect.bottom = SInt16(te->destRect.top + height);
  LongToQDRect(&frame, &te->viewRect);
  TextPort port(this);
  PortTECalText(macTE);
}

void CAbstractText::SetTextPtr(const void* text, long length) {
  if (!macTE) return;
  SetTextQuietly(text, length);
  Refresh();
}

// Replaces the text without asking for a redraw; SetTextPtr adds that. Neither calls TextChanged,
// which is kept for the user's edits.
void CAbstractText::SetTextQuietly(const void* text, long length) {
  if (!macTE) return;
  if (length < 0) length = 0;
  TextPort port(this);
  PortTESetText(text, SInt32(length), macTE);
}

void CAbstractText::SetTextString(ConstStringPtr text) {
  if (!text) {
    SetTextPtr("", 0);
    return;
  }
  // A Pascal string holds its length in byte 0 and its characters after it.
  SetTextPtr(text + 1, text[0]);
}

// The handle stays this object's property: the next call or the destructor frees it, so a caller
// must neither free it nor keep it.
Handle CAbstractText::GetTextHandle() {
  PortFreeHandle(textCache);
  textCache = nullptr;
  if (!macTE) return nullptr;
  textCache = PortTEGetText(macTE);
  return textCache;
}

void CAbstractText::GetTextString(StringPtr text) {
  std::string s = macTE ? PortTETextString(macTE) : std::string();
  PStrFromStd(s, text, 255);
}

long CAbstractText::GetLength() const { return macTE ? (*macTE)->teLength : 0; }

long CAbstractText::GetLineCount() const { return macTE ? PortTENumberOfLines(macTE) : 0; }

long CAbstractText::GetHeight(long startLine, long endLine) const {
  if (!macTE || endLine < startLine) return 0;
  long lineHeight = (*macTE)->lineHeight;
  if (lineHeight <= 0) lineHeight = (*macTE)->txSize > 0 ? (*macTE)->txSize + 4 : kDefaultSize + 4;
  return (endLine - startLine + 1) * lineHeight;
}

void CAbstractText::SetMaxLength(SInt16 maxLength) {
  if (macTE) (*macTE)->maxLength = maxLength < 0 ? 0 : maxLength;
}

// An end before the start collapses to an insertion point, so (5, 2) becomes (5, 5). A large end
// is capped at 32767, the highest 16-bit offset.
void CAbstractText::SetSelection(long start, long end, Boolean redraw) {
  if (!macTE) return;
  if (start < 0) start = 0;
  if (end < start) end = start;
  {
    TextPort port(this);
    PortTESetSelect(SInt32(start), SInt32(end > 32767 ? 32767 : end), macTE);
  }
  if (redraw) Refresh();
}

void CAbstractText::GetSelection(long* start, long* end) const {
  if (start) *start = macTE ? (*macTE)->selStart : 0;
  if (end) *end = macTE ? (*macTE)->selEnd : 0;
}

void CAbstractText::SetFontNumber(SInt16 font) {
  if (!macTE) return;
  (*macTE)->txFont = font;
  Relayout();
  Refresh();
}

// An unknown name leaves the font as it was, yet font 0 can still be chosen by its own name.
void CAbstractText::SetFontName(ConstStringPtr name) {
  SInt16 number = 0;
  PortFontNumber(name, &number);
  Str255 known;
  PortGetFontName(number, known);
  // An unknown name answers font 0, whose own name differs from it.
  if (number == 0 && !PStrEqual(known, name)) return;
  SetFontNumber(number);
}

void CAbstractText::SetFontSize(SInt16 size) {
  if (!macTE) return;
  (*macTE)->txSize = size;
  Relayout();
  Refresh();
}

void CAbstractText::SetFontStyle(Style style) {
  if (!macTE) return;
  (*macTE)->txFace = style;
  Relayout();
  Refresh();
}

void CAbstractText::SetTextMode(SInt16 mode) { textMode = mode; }

SInt16 CAbstractText::GetFontNumber() const { return macTE ? (*macTE)->txFont : 0; }
SInt16 CAbstractText::GetFontSize() const { return macTE ? (*macTE)->txSize : 0; }
Style CAbstractText::GetFontStyle() const { return macTE ? (*macTE)->txFace : Style(0); }

void CAbstractText::SetAlignment(long alignmentCommand) {
  alignment = alignmentCommand;
  if (!macTE) return;
  SInt16 just = teFlushLeft;
  if (alignmentCommand == cmdAlignCenter) just = teCenter;
  if (alignmentCommand == cmdAlignRight) just = teFlushRight;
  {
    TextPort port(this);
    PortTESetAlignment(just, macTE);
  }
  Refresh();
}

// Takes TextEdit's codes, 1 for centre and -1 for right, and also 2 for right; other values mean
// left.
void CAbstractText::SetJustification(SInt16 justification) {
  switch (justification) {
    case 1:
      SetAlignment(cmdAlignCenter);
      break;
    case 2:
    case -1:
      SetAlignment(cmdAlignRight);
      break;
    default:
      SetAlignment(cmdAlignLeft);
  }
}

// The two key codes are tested first because their characters may be control characters, which the
// last test refuses. The unsigned copy lets accented characters, from 128 up, count as typing
// instead of turning negative.
Boolean CAbstractText::IsTypedKey(char theChar, UInt8 keyCode) const {
  UInt8 c = UInt8(theChar);
  if (keyCode == kForwardDeleteKeyCode || keyCode == kClearKeyCode) return true;
  if (c == kReturnChar) return multiLine;
  if (c == kBackspaceChar || c == kDeleteChar || (c >= kLeftArrowChar && c <= kDownArrowChar)) return true;
  return c >= kSpaceChar;
}

void CAbstractText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  // Command-key combinations are commands, never typing.
  Boolean command = event && (event->modifiers & cmdKey);
  if (!editable || !macTE || command || !IsTypedKey(theChar, keyCode)) {
    CPanorama::DoKeyDown(theChar, keyCode, event);
    return;
  }
  // Arrow keys pass through here too, so comparing the text before and after keeps mere caret
  // moves from calling TextChanged.
  std::string before = PortTETextString(macTE);
  {
    TextPort port(this);
    if (keyCode == kClearKeyCode)
      PortTEDelete(macTE);
    else
      PortTEKeyWithModifiers(keyCode == kForwardDeleteKeyCode ? UInt8(kDeleteChar) : UInt8(theChar),
                             event ? event->modifiers : UInt16(0), macTE);
  }
  if (PortTETextString(macTE) != before) TextChanged();
}

void CAbstractText::DoAutoKey(char theChar, UInt8 keyCode, EventRecord* event) { DoKeyDown(theChar, keyCode, event); }

// Edit commands end here even when they can do nothing, and are not passed on to CPanorama. Copy
// needs only a selection, so it works in text that is not editable.
void CAbstractText::DoCommand(long command) {
  if (!macTE) {
    CPanorama::DoCommand(command);
    return;
  }
  Boolean hasSelection = (*macTE)->selEnd > (*macTE)->selStart;
  switch (command) {
    case cmdCut:
      if (editable && hasSelection) {
        {
          TextPort port(this);
          PortTECut(macTE);
        }
        TextChanged();
      }
      return;
    case cmdCopy:
      if (hasSelection) {
        TextPort port(this);
        PortTECopy(macTE);
      }
      return;
    case cmdPaste:
      if (editable) {
        // A paste may bring nothing or the same text, so only a real difference counts as a
        // change.
        std::string before = PortTETextString(macTE);
        {
          TextPort port(this);
          PortTEPaste(macTE);
        }
        if (PortTETextString(macTE) != before) TextChanged();
      }
      return;
    case cmdClear:
      if (editable && hasSelection) {
        {
          TextPort port(this);
          PortTEDelete(macTE);
        }
        TextChanged();
      }
      return;
    case cmdSelectAll:
      if (selectable || editable) SelectAll(true);
      return;
    default:
      CPanorama::DoCommand(command);
  }
}

void CAbstractText::UpdateMenus() {
  CPanorama::UpdateMenus();
  if (!gMenuManager || !macTE) return;
  Boolean hasSelection = (*macTE)->selEnd > (*macTE)->selStart;
  if (hasSelection) gMenuManager->EnableCommand(cmdCopy);
  if (editable && hasSelection) {
    gMenuManager->EnableCommand(cmdCut);
    gMenuManager->EnableCommand(cmdClear);
  }
  SInt32 offset = 0;
  // With a null handle the call only reports the size of the scrap's text; zero or a negative
  // error leaves Paste disabled.
  if (editable && PortGetScrap(nullptr, FourCC("TEXT"), &offset) > 0) gMenuManager->EnableCommand(cmdPaste);
  if ((selectable || editable) && (*macTE)->teLength > 0) gMenuManager->EnableCommand(cmdSelectAll);
}

void CAbstractText::DoClick(Point hitPt, SInt16 modifiers, long) {
  if (!macTE || (!editable && !selectable)) return;
  // Becoming the target first lets ShowSelection activate the record before the click is tracked.
  if (!IsCommandTarget()) BecomeCommandTarget(true);
  TextPort port(this);
  PortTEClick(hitPt, (modifiers & shiftKey) != 0, macTE);
}

void CAbstractText::AdjustCursor(Point, RgnHandle) {
  if (editable || selectable) {
    if (CursHandle beam = PortGetCursor(iBeamCursor)) {
      PortSetCursor(*beam);
      return;
    }
  }
  PortSetArrowCursor();
}

// ShowSelection reads IsCommandTarget, so it must come after the inherited call.
Boolean CAbstractText::BecomeCommandTarget(Boolean become) {
  Boolean result = CPanorama::BecomeCommandTarget(become);
  ShowSelection();
  return result;
}

void CAbstractText::NotifyDependents(long reason, void* info) {
  if (reason == kResignedCommandTarget || reason == kBecameCommandTarget) ShowSelection();
  CPanorama::NotifyDependents(reason, info);
}

void CAbstractText::Activate() {
  CPanorama::Activate();
  ShowSelection();
}

void CAbstractText::Deactivate() {
  CPanorama::Deactivate();
  ShowSelection();
}

// Brings the record's active state in line with target, window and permissions. It returns early
// when nothing differs, so the overlapping callers cost no repeated activation.
void CAbstractText::ShowSelection() {
  if (!macTE) return;
  Boolean show = IsCommandTarget() && active && (editable || selectable);
  if (show == (*macTE)->active) return;
  TextPort port(this);
  if (show)
    PortTEActivate(macTE);
  else
    PortTEDeactivate(macTE);
}

void CAbstractText::TextChanged() {}

// Sets the font but not the port, so the caller must have prepared this view's port.
void CAbstractText::Draw(const Rect* area) {
  if (!macTE) return;
  PortTextFont((*macTE)->txFont);
  PortTextSize((*macTE)->txSize);
  PortTextFace((*macTE)->txFace);
  PortTEUpdate(area, macTE);
}

void CAbstractText::CalcAperture() {
  CPanorama::CalcAperture();
  if (!macTE) return;
  TERec* te = *macTE;
  SInt16 wanted = SInt16(lineWidth > 0 ? lineWidth : lineWidth < 0 ? kUnwrappedWidth : width);
  LongToQDRect(&frame, &te->viewRect);
  // A move of the frame alone needs just the new viewRect; line breaks are recomputed only when
  // width or height differs.
  if (te->destRect.right - te->destRect.left != wanted || te->destRect.bottom - te->destRect.top != height) Relayout();
}
