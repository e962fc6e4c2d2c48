// Dialogs: items from 'DITL', drawing, the edit texts, and the modal loop with its keyboard.
#include "Dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "AlertSink.h"
#include "Alerts.h"
#include "Memory.h"
#include "PString.h"
#include "Resources.h"
#include "Screen.h"
#include "Ticks.h"
#include "UiInternal.h"

namespace {

using namespace vlui::internal;

// The dialogs that exist now: Build adds each one and Dispose takes it out. Entry points look a
// pointer up here before they follow it, so a call with a dialog that has been closed does
// nothing.
std::vector<DialogPtr> gDialogs;
// Receives update events for windows that are not dialogs while a dialog handles events. While it
// is null, PortModalDialog restricts updates to the modal windows instead.
vlui::UpdateHook gUpdateHook = nullptr;

// Compares pointers only and never follows d, so it can be asked about a dialog that is already
// deleted.
bool Known(DialogPtr d) { return d && std::find(gDialogs.begin(), gDialogs.end(), d) != gDialogs.end(); }

// Drops the disable bit, which shares the number with the kind: a disabled push button, 4 + 128 =
// 132, gives 4.
SInt16 BaseKind(SInt16 kind) { return SInt16(kind & 127); }
// The four control kinds are ctrlItem plus 0 to 3, that is 4 to 7; the upper bound keeps out
// larger kinds that happen to have the same bit set.
bool IsControlKind(SInt16 kind) { return (BaseKind(kind) & ctrlItem) == ctrlItem && BaseKind(kind) < statText; }
bool IsTextKind(SInt16 kind) { return BaseKind(kind) == statText || BaseKind(kind) == editText; }
bool Enabled(const DialogItemRecord& item) { return (item.kind & itemDisable) == 0; }

// Item numbers count from 1, the vector from 0. Null for an unknown dialog or a number out of
// range, which lets callers treat item 0 as "none". The pointer goes into d->items and dies with
// it.
DialogItemRecord* Item(DialogPtr d, SInt16 item) {
  if (!Known(d) || item < 1 || item > SInt16(d->items.size())) return nullptr;
  return &d->items[std::size_t(item - 1)];
}

// The handle field holds a text for text items and a control for control items; the kind decides
// which, so cast it only through here.
ControlHandle ControlOf(const DialogItemRecord& item) {
  return IsControlKind(item.kind) ? reinterpret_cast<ControlHandle>(item.handle) : nullptr;
}

// The text is the whole block: its size is the length, with no length byte or terminator.
std::string TextOf(Handle h) {
  if (!h || !PortIsHandle(h)) return std::string();
  return std::string(*h, std::size_t(PortHandleSize(h)));
}

void SetTextOf(Handle h, const std::string& text) {
  if (!h || !PortIsHandle(h)) return;
  // The block may move when it grows, so *h is read only after the resize. If memory runs out
  // nothing is copied, since the block may be too small for the new text.
  PortResizeHandle(h, Size(text.size()));
  if (PortMemError() == noErr && !text.empty()) std::memcpy(*h, text.data(), text.size());
}

// The dialog and item that a text handle belongs to.
bool FindHandle(Handle h, DialogPtr* dialog, SInt16* item) {
  for (DialogPtr d : gDialogs) {
    for (std::size_t i = 0; i < d->items.size(); ++i) {
      // The search goes by the handle's value. SetTextOf resizes the same handle rather than
      // making a new one, so a text item is still found after its text changes.
      if (d->items[i].handle != h) continue;
      *dialog = d;
      *item = SInt16(i + 1);
      return true;
    }
  }
  return false;
}

// The current edit text's text goes back into its item.
void SyncEditText(DialogPtr d) {
  // While an item is edited, textH has the live text and the item's handle may lag behind. Code
  // that reads or replaces the handle's text calls this first. editField counts from 0, with -1
  // for none, unlike the item numbers.
  if (!d->textH || d->editField < 0) return;
  SetTextOf(d->items[std::size_t(d->editField)].handle, PortTETextString(d->textH));
}

// The frame stands 3 pixels outside the text box: a box from 10 to 110 is framed from 7 to 113.
// Drawing, clicks and erasing all use it, so they agree on the item's extent.
Rect EditFrame(const Rect& box) {
  Rect r = box;
  PortInsetRect(&r, -3, -3);
  return r;
}

// Takes the item number, from 1; the caller must pass one that exists, as it is not checked here.
void DrawItem(DialogPtr d, SInt16 index) {
  DialogItemRecord& item = d->items[std::size_t(index - 1)];
  if (item.hidden) return;
  PortKeeper keep;
  PortSetPort(d);
  PortPenNormal();
  UseFont(kSystemSize);
  switch (BaseKind(item.kind)) {
    case statText: {
      // The substitution happens at each drawing and the handle keeps the text as it was set, so a
      // later change of the alert texts shows at the next redraw.
      std::string text = vlui::SubstituteAlertTexts(TextOf(item.handle));
      FillRect(item.box, kWhite);
      PortTETextBox(text.data(), SInt32(text.size()), &item.box, teFlushDefault);
      break;
    }
    case editText: {
      Rect frame = EditFrame(item.box);
      FillRect(frame, kWhite);
      FrameRect(frame, Enabled(item) ? kBlack : kDimTextColor);
      // Only the item being edited draws from textH, which also has the selection; the others draw
      // from their handles. SetEditField depends on this when it redraws the old and the new
      // field.
      if (d->editField == index - 1 && d->textH) {
        PortTEUpdate(&item.box, d->textH);
      } else {
        std::string text = TextOf(item.handle);
        PortTETextBox(text.data(), SInt32(text.size()), &item.box, teFlushDefault);
      }
      break;
    }
    case iconItem:
      FillRect(item.box, kWhite);
      if (!DrawIconResource(item.resourceId, item.box)) DrawBuiltInIcon(item.resourceId, item.box);
      break;
    case picItem: {
      Handle pic = PortLoadResource(FourCC("PICT"), item.resourceId);
      if (pic) PortDrawPicture(reinterpret_cast<PicHandle>(pic), &item.box);
      break;
    }
    case userItem:
      // The procedure gets the item number, counted from 1. Without one the item draws nothing.
      if (item.proc) item.proc(d, index);
      break;
    default:
      // The control kinds come here; for any other kind ControlOf gives null and nothing is drawn.
      if (ControlHandle c = ControlOf(item)) PortDraw1Control(c);
      break;
  }
}

// Only push buttons get the outline; a default item of another kind still answers Return but is
// not framed.
void DrawDefaultOutline(DialogPtr d) {
  DialogItemRecord* item = Item(d, d->defaultItem);
  if (!item || item->hidden || BaseKind(item->kind) != ctrlItem + btnCtrl) return;
  PortFrameDefaultButton(d, d->defaultItem);
}

// Moves editing to the item at index, counted from 0; -1 ends editing. At most one textH exists
// per dialog, so the old field is saved and closed before the new one opens. For the field already
// being edited only the selection changes.
void SetEditField(DialogPtr d, SInt16 index, SInt16 selStart, SInt16 selEnd) {
  if (d->editField == index && d->textH) {
    PortTESetSelect(selStart, selEnd, d->textH);
    return;
  }
  PortKeeper keep;
  PortSetPort(d);
  UseFont(kSystemSize);
  if (d->textH) {
    // Must come before the dispose, or what the user typed since the last sync would be lost.
    SyncEditText(d);
    PortTEDispose(d->textH);
    d->textH = nullptr;
    SInt16 old = SInt16(d->editField + 1);
    // Cleared before the redraw, so DrawItem takes the old field's text from its handle and draws
    // it without a selection.
    d->editField = -1;
    if (d->visible) DrawItem(d, old);
  }
  if (index < 0) return;
  DialogItemRecord& item = d->items[std::size_t(index)];
  d->textH = PortTENew(&item.box, &item.box);
  std::string text = TextOf(item.handle);
  PortTESetText(text.data(), SInt32(text.size()), d->textH);
  // Set before DrawItem below, which compares it with the item's index to decide whether to draw
  // from textH.
  d->editField = index;
  PortTESetSelect(selStart, selEnd, d->textH);
  PortTEActivate(d->textH);
  if (d->visible) DrawItem(d, SInt16(index + 1));
}

// Gives indexes from 0, in item order, ready for SetEditField. Hidden fields are left out so that
// Tab cannot land on them; disabled ones stay in, since they can still be edited.
std::vector<SInt16> EditItems(DialogPtr d) {
  std::vector<SInt16> edits;
  for (std::size_t i = 0; i < d->items.size(); ++i)
    if (BaseKind(d->items[i].kind) == editText && !d->items[i].hidden) edits.push_back(SInt16(i));
  return edits;
}

void Flash(DialogPtr d, SInt16 item) {
  DialogItemRecord* rec = Item(d, item);
  ControlHandle c = rec ? ControlOf(*rec) : nullptr;
  if (!c) return;
  PortHiliteControl(c, kControlButtonPart);
  UInt32 final;
  PortDelay(8, &final);
  PortHiliteControl(c, 0);
}

// False for items that are not controls too, so Pressable asks ControlOf first.
bool ControlActive(const DialogItemRecord& rec) {
  ControlHandle c = ControlOf(rec);
  return c && (*c)->hilite != kControlInactive;
}

// An item a key may press: there, shown, enabled, and when a control, not dimmed.
bool Pressable(DialogPtr d, SInt16 item) {
  // Item 0 fails the lookup, so a dialog without a default or cancel item needs no special case.
  DialogItemRecord* rec = Item(d, item);
  if (!rec || rec->hidden || !Enabled(*rec)) return false;
  return !ControlOf(*rec) || ControlActive(*rec);
}

// The standard handling of one event for a dialog; true with *itemHit when an item was hit.
bool HandleEvent(DialogPtr d, EventRecord* e, SInt16* itemHit) {
  // Update and activate events go to the window they name, which need not be d; keys and clicks
  // concern d alone. The value in *itemHit counts only when the result is true.
  switch (e->what) {
    case nullEvent:
      // Keeps the caret blinking while no other event comes.
      if (d->textH) PortTEIdle(d->textH);
      return false;
    case updateEvt: {
      WindowPtr w = PortEventWindow(e);
      DialogPtr other = PortWindowDialog(w);
      if (other) {
        // The begin and end calls bracket the drawing and settle the window's update region;
        // without them the same update event would keep coming back.
        PortBeginUpdate(other);
        PortDrawDialog(other);
        PortEndUpdate(other);
      } else if (w && gUpdateHook) {
        gUpdateHook(w, e);
      }
      return false;
    }
    case activateEvt: {
      DialogPtr other = PortWindowDialog(PortEventWindow(e));
      if (other && other->textH) {
        if (e->modifiers & activeFlag) PortTEActivate(other->textH);
        else PortTEDeactivate(other->textH);
      }
      return false;
    }
    case keyDown:
    case autoKey: {
      // The low byte of the message is the character, the next byte the key: 0x240D is character
      // 0x0D from key 0x24.
      UInt8 ch = UInt8(e->message & charCodeMask);
      bool command = (e->modifiers & cmdKey) != 0;
      const vlui::DialogKey key = vlui::ClassifyDialogKey(ch, UInt8((e->message & keyCodeMask) >> 8), e->modifiers);
      // Only the first press counts, so holding Return down does not press the button again and
      // again.
      if (e->what == keyDown && key == vlui::DialogKey::kDefault) {
        if (Pressable(d, d->defaultItem)) {
          Flash(d, d->defaultItem);
          *itemHit = d->defaultItem;
          return true;
        }
        // With no default button to press, Return goes on as an ordinary character for the edit
        // text; Enter stops here, and so does Return when no text is being edited.
        if (ch == kEnterChar || !d->textH) return false;
      }
      if (e->what == keyDown && key == vlui::DialogKey::kCancel) {
        if (Pressable(d, d->cancelItem)) {
          Flash(d, d->cancelItem);
          *itemHit = d->cancelItem;
          return true;
        }
        PortBeep(1);
        return false;
      }
      // Tab also works while it repeats. The step wraps round: with fields at 2, 4 and 7, Tab from
      // 7 gives (2 + 1) % 3 = 0, so field 2, and Shift-Tab from 2 gives (0 + 3 - 1) % 3 = 2, so
      // field 7.
      if (key == vlui::DialogKey::kNextText || key == vlui::DialogKey::kPreviousText) {
        std::vector<SInt16> edits = EditItems(d);
        if (edits.empty()) return false;
        auto at = std::find(edits.begin(), edits.end(), d->editField);
        // When no listed field is being edited, either direction starts at the first.
        std::size_t i = at == edits.end() ? 0 : std::size_t(at - edits.begin());
        bool back = key == vlui::DialogKey::kPreviousText;
        if (at != edits.end()) i = back ? (i + edits.size() - 1) % edits.size() : (i + 1) % edits.size();
        // The range 0 to 32767 takes in the whole text, so typing replaces it.
        SetEditField(d, edits[i], 0, 32767);
        return false;
      }
      if (command) {
        switch (std::tolower(ch)) {
          case 'x': PortDialogCut(d); break;
          case 'c': PortDialogCopy(d); break;
          case 'v': PortDialogPaste(d); break;
          case 'a':
            if (d->textH) PortTESetSelect(0, 32767, d->textH);
            break;
          default: return false;
        }
        // Copy and select-all leave the text as it was, so they report no hit; cut and paste count
        // as a hit in the edit item, as typing does.
        if (std::tolower(ch) == 'c' || std::tolower(ch) == 'a' || d->editField < 0) return false;
        *itemHit = SInt16(d->editField + 1);
        return Enabled(d->items[std::size_t(d->editField)]);
      }
      if (!d->textH) return false;
      // The keypad's clear key sends the same character as Escape, so only the key code tells them
      // apart.
      if (ch == kEscapeChar && UInt8((e->message & keyCodeMask) >> 8) == kClearKeyCode)
        PortTEDelete(d->textH);  // the keypad's clear key
      else
        PortTEKeyWithModifiers(ch, e->modifiers, d->textH);
      // Synced after each key, so a caller told of the hit reads the new text from the item's
      // handle.
      SyncEditText(d);
      *itemHit = SInt16(d->editField + 1);
      // A disabled edit text still takes the typing; the caller just does not hear of it.
      return Enabled(d->items[std::size_t(d->editField)]);
    }
    case mouseDown: {
      WindowPtr w = nullptr;
      SInt16 part = PortFindWindow(e->where, &w);
      // A modal dialog can be moved by its title bar, but that is not an item hit. Other clicks
      // outside its content only beep.
      if (w == d && part == inDrag) {
        PortDragWindow(d, e->where, nullptr);
        return false;
      }
      if (w != d || part != inContent) {
        PortBeep(1);
        return false;
      }
      Point local = e->where;
      {
        // Item boxes are in the dialog's local coordinates, so the point is converted with the
        // dialog as the current port.
        PortKeeper keep;
        PortSetPort(d);
        PortGlobalToLocal(&local);
      }
      // The lowest-numbered shown item under the point takes the click; where items overlap, later
      // ones do not see it.
      for (SInt16 i = 1; i <= SInt16(d->items.size()); ++i) {
        DialogItemRecord& item = d->items[std::size_t(i - 1)];
        Rect hitBox = BaseKind(item.kind) == editText ? EditFrame(item.box) : item.box;
        if (item.hidden || !PortPtInRect(local, &hitBox)) continue;
        if (BaseKind(item.kind) == editText) {
          // The field must be the current one before the click is passed on, because textH belongs
          // to one item only. The click then sets the real selection.
          if (d->editField != i - 1) SetEditField(d, SInt16(i - 1), 0, 0);
          PortKeeper keep;
          PortSetPort(d);
          PortTEClick(local, (e->modifiers & shiftKey) != 0, d->textH);
          if (!Enabled(item)) return false;
          *itemHit = i;
          return true;
        }
        if (ControlHandle c = ControlOf(item)) {
          if (!ControlActive(item)) return false;
          PortKeeper keep;
          PortSetPort(d);
          SInt16 hit = PortTrackControl(c, local, nullptr);
          // The dialog may be closed while the control is tracked, and then item refers to freed
          // memory, so this check comes before item is used again.
          if (!Known(d)) return false;
          // No part means that the button was let go outside the control.
          if (hit == kControlNoPart || !Enabled(item)) return false;
          *itemHit = i;
          return true;
        }
        // Texts, icons, pictures and user items hit at once on the press, without tracking.
        if (!Enabled(item)) return false;
        *itemHit = i;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Goes through the windows in order, skipping hidden ones. An ordinary window ahead of the dialogs
// ends the search with null; one in the modal layer that is not a dialog is passed over.
DialogPtr FrontMost() {
  for (WindowPtr w : Windows()) {
    if (!w->visible) continue;
    if (DialogPtr d = PortWindowDialog(w)) return d;
    if (w->layer != WindowLayer::kModal) return nullptr;
  }
  return nullptr;
}

// All ways of making a dialog end here. Null when the screen is not ready, memory runs out or the
// window cannot be set up. The window is set up hidden, filled with items, and shown last.
DialogPtr Build(void* storage, const Rect& bounds, const std::string& title, Boolean visible, SInt16 procID,
                WindowPtr behind, Boolean goAway, SInt32 refCon, const std::vector<vlres::DialogItem>& items) {
  if (!vlui::ScreenReady()) return nullptr;
  // Storage from the caller must be big enough and aligned for a DialogRecord; the record is
  // constructed in place there.
  DialogPtr d = storage ? new (storage) DialogRecord() : new (std::nothrow) DialogRecord();
  if (!d) return nullptr;
  // Null marks storage that belongs to the caller. Clean-up then runs only the destructor, where
  // its own record is deleted.
  d->ownedStorage = storage ? nullptr : d;
  d->windowKind = dialogKind;
  // Listed before the set-up, so PortWindowDialog already recognises the window while SetUpWindow
  // runs.
  gDialogs.push_back(d);
  PortKeeper keep;
  if (!SetUpWindow(d, &bounds, title, false, procID, behind, goAway, refCon)) {
    // Memory ran out: the window gave back what it had; the record goes too.
    gDialogs.pop_back();
    if (d->ownedStorage)
      delete d;
    else
      d->~DialogRecord();
    return nullptr;
  }
  // Set again, so the kind is right whatever the set-up wrote.
  d->windowKind = dialogKind;
  PortSetPort(d);
  UseFont(kSystemSize);
  for (const vlres::DialogItem& src : items) {
    DialogItemRecord item;
    // The kind is reduced to its base and the disable bit is rebuilt, since the source may carry
    // it either in the flag or in the kind: kind 4 with enabled false becomes 132.
    item.kind = SInt16(src.kind & 127);
    if (!src.enabled || (src.kind & vlres::kItemDisableBit)) item.kind = SInt16(item.kind | itemDisable);
    item.box = src.bounds;
    item.resourceId = src.resourceId;
    Str255 text{std::string_view(src.text)};
    switch (BaseKind(item.kind)) {
      case ctrlItem + btnCtrl:
      case ctrlItem + chkCtrl:
      case ctrlItem + radCtrl:
        // The range is 0 to 1, so a check box or radio button is off or on. The control's
        // procedure id is the offset from ctrlItem: a radio button, kind 6, gives 2.
        item.handle = reinterpret_cast<Handle>(
            PortNewControl(d, &item.box, text, true, 0, 0, 1, SInt16(BaseKind(item.kind) - ctrlItem), 0));
        break;
      case ctrlItem + resCtrl: {
        ControlHandle c = PortGetNewControl(src.resourceId, d);
        // The resource brings its own place and size; the item's box overrides both. If the
        // resource is missing, the item stays with a null handle, so the numbers of later items do
        // not shift.
        if (c) {
          PortMoveControl(c, item.box.left, item.box.top);
          PortSizeControl(c, SInt16(item.box.right - item.box.left), SInt16(item.box.bottom - item.box.top));
        }
        item.handle = reinterpret_cast<Handle>(c);
        break;
      }
      case statText:
      case editText:
        // Made from the full source text, not from the Str255 above, which can hold no more than
        // 255 bytes. Dispose frees this handle.
        item.handle = PortHandleFromBytes(src.text.data(), Size(src.text.size()));
        break;
      default:
        break;
    }
    d->items.push_back(item);
  }
  // Default: item 1 when it is a button; cancel: the first button titled "Cancel" (in any case),
  // wherever it stands: Escape must never press a button that throws work away ("Don't Save").
  d->defaultItem = !d->items.empty() && BaseKind(d->items[0].kind) == ctrlItem + btnCtrl ? 1 : 0;
  d->cancelItem = 0;
  for (std::size_t i = 0; i < d->items.size() && d->cancelItem == 0; ++i) {
    if (BaseKind(d->items[i].kind) != ctrlItem + btnCtrl) continue;
    Str255 t;
    PortGetControlTitle(ControlOf(d->items[i]), t);
    std::string s = PStrToStd(t);
    // The cast keeps bytes above 127 from becoming negative, for which tolower is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (s == "cancel") d->cancelItem = SInt16(i + 1);
  }
  std::vector<SInt16> edits = EditItems(d);
  // The first shown edit text starts as the current one, all selected. The window is still hidden,
  // so nothing is drawn yet.
  if (!edits.empty()) SetEditField(d, edits.front(), 0, 32767);
  if (visible) {
    PortShowWindow(d);
    PortDrawDialog(d);
    // The dialog has just been drawn in full, so the area is marked valid to spare a second
    // drawing by an update event.
    PortValidRect(d, &d->portRect);
  }
  return d;
}

// Handles a dialog once: after that it is no longer listed and another call returns at once. The
// text handles are freed here; the record itself goes last, because the window calls still need
// it.
void Dispose(DialogPtr d) {
  if (!Known(d)) return;
  if (d->textH) {
    PortTEDispose(d->textH);
    d->textH = nullptr;
  }
  for (DialogItemRecord& item : d->items)
    if (IsTextKind(item.kind) && item.handle) PortFreeHandle(item.handle);
  // Emptied before the window closes, so nothing can reach the freed texts or the controls about
  // to go through an item.
  d->items.clear();
  PortCloseWindow(d);  // its controls go with it
  gDialogs.erase(std::remove(gDialogs.begin(), gDialogs.end(), d), gDialogs.end());
  if (d->ownedStorage) delete d;
  else d->~DialogRecord();
}

}  // namespace

namespace vlui {

void SetModalUpdateHook(UpdateHook hook) { gUpdateHook = hook; }

DialogPtr FrontDialog() { return FrontMost(); }

// Says only what a key means; HandleEvent decides whether there is something to press or a field
// to move to. A period cancels only as Command-period, and otherwise is text.
DialogKey ClassifyDialogKey(UInt8 character, UInt8 keyCode, UInt16 modifiers) {
  switch (character) {
    case kReturnChar:
    case kEnterChar:
      return DialogKey::kDefault;
    case kEscapeChar:
      return keyCode == kClearKeyCode ? DialogKey::kText : DialogKey::kCancel;
    case kTabChar:
      return (modifiers & shiftKey) ? DialogKey::kPreviousText : DialogKey::kNextText;
    case '.':
      return PortIsCommandPeriod(character, modifiers) ? DialogKey::kCancel : DialogKey::kText;
    default:
      return DialogKey::kText;
  }
}

// Shifts the box from local to screen coordinates: with the content at 100, the port's left edge
// at 0 and the item at 20, the result is 120. With r null it only tells whether the item exists.
bool DialogItemGlobalRect(DialogPtr dialog, SInt16 item, Rect* r) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec) return false;
  Rect box = rec->box;
  SInt16 dh = SInt16(dialog->content.left - dialog->portRect.left), dv = SInt16(dialog->content.top - dialog->portRect.top);
  PortOffsetRect(&box, dh, dv);
  if (r) *r = box;
  return true;
}

// Gives the static and edit texts in item order, as they appear on screen: substituted, and with
// the latest typing. Hidden items are included.
std::vector<std::string> DialogTexts(DialogPtr dialog) {
  std::vector<std::string> texts;
  if (!Known(dialog)) return texts;
  SyncEditText(dialog);
  for (const DialogItemRecord& item : dialog->items)
    if (IsTextKind(item.kind)) texts.push_back(MacRomanToUtf8(SubstituteAlertTexts(TextOf(item.handle))));
  return texts;
}

// Unlike DialogTexts, gives an item's text without substitution. Controls give their title, other
// kinds an empty string.
std::string DialogItemTextUtf8(DialogPtr dialog, SInt16 item) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec) return std::string();
  SyncEditText(dialog);
  if (IsTextKind(rec->kind)) return MacRomanToUtf8(TextOf(rec->handle));
  if (ControlHandle c = ControlOf(*rec)) {
    Str255 t;
    PortGetControlTitle(c, t);
    return MacRomanToUtf8(PStrToStd(t));
  }
  return std::string();
}

}  // namespace vlui

namespace vlui::internal {

// False means that the window is not a dialog and nothing was done, so closing it is still up to
// the caller.
bool DisposeIfDialog(WindowPtr window) {
  DialogPtr d = PortWindowDialog(window);
  if (!d) return false;
  Dispose(d);
  return true;
}

// Makes a visible dialog from items listed in code. The kind in each spec may carry the disable
// bit, which is split off here into the enabled flag that Build expects.
DialogPtr MakeDialog(const Rect& bounds, const std::string& title, SInt16 procID, const std::vector<ItemSpec>& specs) {
  std::vector<vlres::DialogItem> items;
  for (const ItemSpec& s : specs) {
    vlres::DialogItem item;
    item.bounds = s.box;
    item.kind = UInt8(s.kind & 127);
    item.enabled = (s.kind & itemDisable) == 0;
    item.text = s.text;
    item.resourceId = s.resourceId;
    items.push_back(item);
  }
  return Build(nullptr, bounds, title, true, procID, kFirstWindowOfClass, false, 0, items);
}

// True only for a press in this window's content; *local is left untouched otherwise.
bool ContentClick(WindowPtr window, const EventRecord& event, Point* local) {
  if (event.what != mouseDown) return false;
  WindowPtr hit = nullptr;
  if (PortFindWindow(event.where, &hit) != inContent || hit != window) return false;
  *local = event.where;
  PortKeeper keep;
  PortSetPort(window);
  PortGlobalToLocal(local);
  return true;
}

// Runs the modal loop until one of the items in ends is hit; an empty list accepts any item.
// Returns 0 when the dialog was closed meanwhile.
SInt16 RunModalUntil(DialogPtr dialog, ModalFilterProcPtr filter, const std::vector<SInt16>& ends) {
  for (;;) {
    SInt16 hit = 0;
    PortModalDialog(filter, &hit);
    if (!Known(dialog)) return 0;
    // Without this return, a dialog with no default or cancel item would loop here for ever once
    // there is no event source, because PortModalDialog then returns 0 at once.
    if (hit <= 0) return hit;
    if (ends.empty() || std::find(ends.begin(), ends.end(), hit) != ends.end()) return hit;
  }
}

// Centres across, and puts a third of the spare height above, but at least 8 pixels: 150 high in
// 600 gives 450 / 3 = 150; 150 high in 160 gives 3, raised to 8.
Rect CenteredRect(SInt16 width, SInt16 height) {
  Rect client = vlui::ClientRect();
  SInt16 left = SInt16(client.left + (client.right - client.left - width) / 2);
  SInt16 top = SInt16(client.top + std::max(8, (client.bottom - client.top - height) / 3));
  return Rect{top, left, SInt16(top + height), SInt16(left + width)};
}

int LogRecord(const std::string& kind, int id, const std::string& title, const std::vector<std::string>& texts,
              int answer) {
  vlalert::Record r;
  r.kind = kind;
  r.id = id;
  r.title = title;
  r.texts = texts;
  // The answer is already known: log it without asking anybody.
  vlalert::Answerer saved = vlalert::SetAnswerer(nullptr);
  int result = vlalert::Report(r, answer);
  // Put back at once, so that later alerts can be answered as before.
  vlalert::SetAnswerer(std::move(saved));
  return result;
}

bool DrawIconResource(SInt16 iconId, const Rect& box) {
  Handle h = PortLoadResource(FourCC("ICON"), iconId);
  // An icon is 32 rows of 4 bytes, one bit a pixel: 128 bytes. A shorter block would be read past
  // its end. On false DrawItem falls back on the built-in icon.
  if (!h || PortHandleSize(h) < 128) return false;
  PixMap bits;
  bits.baseAddr = *h;
  bits.rowBytes = 4;
  bits.bounds = Rect{0, 0, 32, 32};
  bits.pixelSize = 1;
  Rect src{0, 0, 32, 32};
  PortCopyBits(&bits, PortPortBits(PortCurrentPort()), &src, &box, srcCopy, nullptr);
  return true;
}

// Stands in when there is no icon resource: a triangle for id 2, a disc for the others, with a
// white exclamation mark on top.
void DrawBuiltInIcon(SInt16 iconId, const Rect& box) {
  Rect r = box;
  UInt32 ink = iconId == 0 ? 0xC03020 : iconId == 2 ? 0xD0A000 : 0x3060C0;
  SetFore(ink);
  if (iconId == 2) {
    // A triangle for caution.
    PolyHandle p = PortOpenPolygon();
    PortPenMove(SInt16((r.left + r.right) / 2), r.top);
    PortPenLine(SInt16(r.right - 1), SInt16(r.bottom - 1));
    PortPenLine(r.left, SInt16(r.bottom - 1));
    PortPenLine(SInt16((r.left + r.right) / 2), r.top);
    PortClosePolygon();
    PortPaintPolygon(p);
    PortFreePolygon(p);
  } else {
    PortPaintOval(&r);
  }
  SInt16 cx = SInt16((r.left + r.right) / 2);
  // The mark is 4 pixels wide. In a box from 0 to 32 the bar runs from 8 to 20 and the dot from 23
  // to 27.
  FillRect(Rect{SInt16(r.top + 8), SInt16(cx - 2), SInt16(r.bottom - 12), SInt16(cx + 2)}, kWhite);
  FillRect(Rect{SInt16(r.bottom - 9), SInt16(cx - 2), SInt16(r.bottom - 5), SInt16(cx + 2)}, kWhite);
  // Black again, so the ink does not carry over into what is drawn next.
  SetFore(kBlack);
}

// Logs dialogs made from resources only, with answer 0, since at this point nobody has hit an
// item.
void NoteWindowShown(WindowPtr window) {
  DialogPtr d = PortWindowDialog(window);
  if (!d || !d->fromResource) return;
  LogRecord("dialog", d->resourceId, MacRomanToUtf8(d->title), vlui::DialogTexts(d), 0);
}

}  // namespace vlui::internal

// ---- Making and releasing -----------------------------------------------------------------------

DialogPtr PortNewDialog(SInt16 dialogID, void* storage, WindowPtr behind) {
  Handle dlog = PortLoadResource(FourCC("DLOG"), dialogID);
  vlres::DialogTemplate t;
  // The dialog resource names its item list, so it must be parsed first. Should either be missing
  // or unreadable, no window is made.
  if (!dlog || !vlres::ParseDialog(dlog, &t)) return nullptr;
  Handle ditl = PortLoadResource(FourCC("DITL"), t.itemListId);
  std::vector<vlres::DialogItem> items;
  if (!ditl || !vlres::ParseItemList(ditl, &items)) return nullptr;
  DialogPtr d = Build(storage, t.bounds, t.title, t.visible, t.procId, behind, t.goAway, t.refCon, items);
  if (!d) return nullptr;
  d->resourceId = dialogID;
  d->fromResource = true;
  // Build shows the window before fromResource is set, and NoteWindowShown ignores a dialog
  // without that flag, so the note is made here.
  if (d->visible) vlui::internal::NoteWindowShown(d);
  return d;
}

DialogPtr PortGetNewDialog(SInt16 dialogID, void* storage, WindowPtr behind) {
  return PortNewDialog(dialogID, storage, behind);
}

DialogPtr PortNewDialogWithItems(void* storage, const Rect* bounds, ConstStringPtr title, Boolean visible,
                                 SInt16 procID, WindowPtr behind, Boolean goAwayFlag, SInt32 refCon, Handle items) {
  if (!bounds) return nullptr;
  std::vector<vlres::DialogItem> list;
  // No handle means a dialog without items; a list that cannot be parsed means no dialog at all.
  if (items && !vlres::ParseItemList(items, &list)) return nullptr;
  return Build(storage, *bounds, title ? PStrToStd(title) : std::string(), visible, procID, behind, goAwayFlag, refCon,
               list);
}

// Both names do the same: the record is released as well, unless the caller supplied its storage.
void PortCloseDialog(DialogPtr dialog) { Dispose(dialog); }
void PortDisposeDialog(DialogPtr dialog) { Dispose(dialog); }

WindowPtr PortGetDialogWindow(DialogPtr dialog) { return Known(dialog) ? dialog : nullptr; }

DialogPtr PortWindowDialog(WindowPtr window) {
  for (DialogPtr d : gDialogs)
    if (d == window) return d;
  return nullptr;
}

// ---- Drawing ------------------------------------------------------------------------------------

void PortDrawDialog(DialogPtr dialog) {
  if (!Known(dialog) || !dialog->visible) return;
  for (SInt16 i = 1; i <= SInt16(dialog->items.size()); ++i) DrawItem(dialog, i);
  // Last, because the outline reaches 4 pixels beyond the button and an item drawn later could
  // cover it.
  DrawDefaultOutline(dialog);
}

// The region is ignored and the whole dialog is drawn.
void PortUpdateDialog(DialogPtr dialog, RgnHandle) { PortDrawDialog(dialog); }

void PortFrameDefaultButton(DialogPtr dialog, SInt16 item) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec || rec->hidden) return;
  PortKeeper keep;
  PortSetPort(dialog);
  Rect r = rec->box;
  // The ring starts 4 pixels outside the button and is 3 thick, which leaves a gap of 1. For a
  // button 20 high it is 28 high, with corners of 14.
  PortInsetRect(&r, -4, -4);
  PortPenNormal();
  PortPenSize(3, 3);
  ControlHandle c = ControlOf(*rec);
  SetFore(c && (*c)->hilite == kControlInactive ? kDimTextColor : kBlack);
  SInt16 corner = SInt16((r.bottom - r.top) / 2);
  PortFrameRoundRect(&r, corner, corner);
}

// ---- Items --------------------------------------------------------------------------------------

SInt16 PortCountDialogItems(DialogPtr dialog) { return Known(dialog) ? SInt16(dialog->items.size()) : 0; }

void PortGetDialogItem(DialogPtr dialog, SInt16 item, SInt16* kind, Handle* itemHandle, Rect* box) {
  DialogItemRecord* rec = Item(dialog, item);
  if (kind) *kind = rec ? rec->kind : 0;
  // A user item has no handle of its own, so its drawing procedure is passed in that place;
  // PortSetDialogItem takes it back the same way.
  if (itemHandle) *itemHandle = rec ? (BaseKind(rec->kind) == userItem ? reinterpret_cast<Handle>(rec->proc) : rec->handle) : nullptr;
  if (box) *box = rec ? rec->box : Rect{};
}

void PortSetDialogItem(DialogPtr dialog, SInt16 item, SInt16 kind, Handle itemHandle, const Rect* box) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec) return;
  // The kind may change its enable bit; a text item stays text and a control stays a control.
  if (BaseKind(kind) == BaseKind(rec->kind)) rec->kind = kind;
  // Only the record changes and nothing is drawn here. A null box keeps the old one.
  if (box) rec->box = *box;
  // The handle is taken for user items alone. Text items and controls keep theirs, so Dispose
  // frees the handles that Build made.
  if (BaseKind(rec->kind) == userItem && itemHandle) rec->proc = reinterpret_cast<UserItemProcPtr>(itemHandle);
}

void PortSetDialogItemProc(DialogPtr dialog, SInt16 item, UserItemProcPtr proc) {
  if (DialogItemRecord* rec = Item(dialog, item)) rec->proc = proc;
}

void PortGetDialogItemText(Handle itemHandle, StringPtr text) {
  if (!text) return;
  DialogPtr d = nullptr;
  SInt16 item = 0;
  // If the handle belongs to the field being edited, the latest typing is fetched first. A handle
  // that is in no dialog is read as it is.
  if (FindHandle(itemHandle, &d, &item)) SyncEditText(d);
  PStrFromStd(TextOf(itemHandle), text);
}

void PortSetDialogItemText(Handle itemHandle, ConstStringPtr text) {
  std::string value = text ? PStrToStd(text) : std::string();
  DialogPtr d = nullptr;
  SInt16 item = 0;
  if (!FindHandle(itemHandle, &d, &item)) {
    SetTextOf(itemHandle, value);
    return;
  }
  SetTextOf(itemHandle, value);
  // textH must get the new text too, or the next SyncEditText would write the old text back over
  // it.
  if (d->editField == item - 1 && d->textH) {
    PortKeeper keep;
    PortSetPort(d);
    PortTESetText(value.data(), SInt32(value.size()), d->textH);
  }
  if (d->visible) DrawItem(d, item);
}

void PortSelectDialogItemText(DialogPtr dialog, SInt16 item, SInt16 selStart, SInt16 selEnd) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec || BaseKind(rec->kind) != editText) return;
  SetEditField(dialog, SInt16(item - 1), selStart, selEnd);
}

SInt16 PortGetDialogKeyboardFocusItem(DialogPtr dialog) {
  return Known(dialog) && dialog->editField >= 0 ? SInt16(dialog->editField + 1) : 0;
}

void PortHideDialogItem(DialogPtr dialog, SInt16 item) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec || rec->hidden) return;
  if (ControlHandle c = ControlOf(*rec)) PortHideControl(c);
  if (dialog->editField == item - 1) {
    // Ends editing while the item still counts as shown, which saves its text; the drawing this
    // causes is erased below.
    SetEditField(dialog, -1, 0, 0);
    std::vector<SInt16> edits = EditItems(dialog);
    // Marked hidden before the list is made again, so the field that is going cannot be chosen as
    // the next one.
    rec->hidden = true;
    edits = EditItems(dialog);
    if (!edits.empty()) SetEditField(dialog, edits.front(), 0, 32767);
  }
  rec->hidden = true;
  PortKeeper keep;
  PortSetPort(dialog);
  // An edit text is erased together with its frame, which lies outside the box.
  Rect r = BaseKind(rec->kind) == editText ? EditFrame(rec->box) : rec->box;
  PortEraseRect(&r);
}

void PortShowDialogItem(DialogPtr dialog, SInt16 item) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec || !rec->hidden) return;
  // Cleared first, since DrawItem skips hidden items. A shown edit text does not become the
  // current one by itself.
  rec->hidden = false;
  if (ControlHandle c = ControlOf(*rec)) PortShowControl(c);
  if (dialog->visible) DrawItem(dialog, item);
}

Boolean PortGetDialogItemAsControl(DialogPtr dialog, SInt16 item, ControlHandle* control) {
  DialogItemRecord* rec = Item(dialog, item);
  ControlHandle c = rec ? ControlOf(*rec) : nullptr;
  if (control) *control = c;
  return c != nullptr;
}

void PortSetDialogDefaultItem(DialogPtr dialog, SInt16 item) {
  if (!Known(dialog)) return;
  // Stored without a check: Pressable and DrawDefaultOutline look the item up each time, so 0 or a
  // number out of range simply means no default.
  dialog->defaultItem = item;
  if (dialog->visible) PortDrawDialog(dialog);
}

void PortSetDialogCancelItem(DialogPtr dialog, SInt16 item) {
  if (Known(dialog)) dialog->cancelItem = item;
}

void PortSetDialogItemEnabled(DialogPtr dialog, SInt16 item, Boolean enabled) {
  DialogItemRecord* rec = Item(dialog, item);
  if (!rec) return;
  rec->kind = enabled ? SInt16(rec->kind & ~itemDisable) : SInt16(rec->kind | itemDisable);
  // A control is dimmed or restored through its highlight; other items are redrawn to show the new
  // state.
  if (ControlHandle c = ControlOf(*rec)) PortHiliteControl(c, enabled ? 0 : kControlInactive);
  else if (dialog->visible) DrawItem(dialog, item);
  // The outline takes its colour from the button's state, so it is drawn again to match.
  if (item == dialog->defaultItem && dialog->visible) DrawDefaultOutline(dialog);
}

void PortDialogCut(DialogPtr dialog) {
  if (!Known(dialog) || !dialog->textH) return;
  PortTECut(dialog->textH);
  // Cut, paste and delete change the text, so the item's handle is brought up to date after each;
  // copy needs no sync.
  SyncEditText(dialog);
}

void PortDialogCopy(DialogPtr dialog) {
  if (Known(dialog) && dialog->textH) PortTECopy(dialog->textH);
}

void PortDialogPaste(DialogPtr dialog) {
  if (!Known(dialog) || !dialog->textH) return;
  PortTEPaste(dialog->textH);
  SyncEditText(dialog);
}

void PortDialogDelete(DialogPtr dialog) {
  if (!Known(dialog) || !dialog->textH) return;
  PortTEDelete(dialog->textH);
  SyncEditText(dialog);
}

// ---- The loops ----------------------------------------------------------------------------------

void PortModalDialog(ModalFilterProcPtr filter, SInt16* itemHit) {
  SInt16 hit = 0;
  // The caller does not name a dialog: the front one is used, and with none the call returns 0 at
  // once. Each call ends with one hit, so callers repeat it until they have the item they want.
  DialogPtr d = FrontMost();
  if (!d) {
    if (itemHit) *itemHit = 0;
    return;
  }
  RestrictUpdatesToModal(gUpdateHook == nullptr);
  for (;;) {
    EventRecord e;
    bool got = PortGetNextEvent(everyEvent, &e);
    // The cancel item comes first, so an unattended run takes the harmless way out where there is
    // one.
    if (!got && !vlui::CurrentEventSource()) {
      // Nobody can ever answer: the cancel item, else the default item.
      hit = d->cancelItem > 0 ? d->cancelItem : d->defaultItem;
      break;
    }
    if (filter) {
      SInt16 filtered = 0;
      // The filter sees each event first and may change it, since the record is passed on by
      // pointer. On true its item is the result and HandleEvent does not run.
      if (filter(d, &e, &filtered)) {
        hit = filtered;
        break;
      }
      // The filter may have closed the dialog; d must not be used before this check.
      if (!Known(d)) break;
    }
    if (HandleEvent(d, &e, &hit)) break;
    if (!Known(d)) break;
    // A dialog in front of this one (opened by a filter or a user item) takes over.
    DialogPtr front = FrontMost();
    if (front && front != d) d = front;
  }
  // Each way out of the loop is a break, so the restriction is lifted here for all of them.
  RestrictUpdatesToModal(false);
  if (itemHit) *itemHit = hit;
}

Boolean PortIsDialogEvent(const EventRecord* event) {
  if (!event) return false;
  // Update and activate events name their window, clicks are looked up by position, and keys and
  // idle events belong to the active window. PortDialogSelect finds its dialog by the same three
  // rules.
  if (event->what == updateEvt || event->what == activateEvt) return PortWindowDialog(PortEventWindow(event)) != nullptr;
  if (event->what == mouseDown) {
    WindowPtr w = nullptr;
    PortFindWindow(event->where, &w);
    return PortWindowDialog(w) != nullptr;
  }
  if (event->what == keyDown || event->what == autoKey || event->what == nullEvent)
    return PortWindowDialog(PortActiveWindow()) != nullptr;
  return false;
}

Boolean PortDialogSelect(const EventRecord* event, DialogPtr* dialog, SInt16* itemHit) {
  // Both results are cleared first, so they are defined even when the event is not for a dialog.
  if (dialog) *dialog = nullptr;
  if (itemHit) *itemHit = 0;
  if (!PortIsDialogEvent(event)) return false;
  // HandleEvent takes an event it may change, so it works on a copy and the caller's stays as it
  // was.
  EventRecord e = *event;
  DialogPtr d = nullptr;
  if (e.what == updateEvt || e.what == activateEvt) {
    d = PortWindowDialog(PortEventWindow(&e));
  } else if (e.what == mouseDown) {
    WindowPtr w = nullptr;
    PortFindWindow(e.where, &w);
    d = PortWindowDialog(w);
  } else {
    d = PortWindowDialog(PortActiveWindow());
  }
  if (!d) return false;
  if (dialog) *dialog = d;
  SInt16 hit = 0;
  bool result = HandleEvent(d, &e, &hit);
  if (itemHit) *itemHit = hit;
  return result;
}

// Lets a filter use the standard handling through HandleEvent; true means an item was hit and its
// number is in *itemHit.
Boolean PortStdFilterProc(DialogPtr dialog, EventRecord* event, SInt16* itemHit) {
  if (!Known(dialog) || !event) return false;
  SInt16 hit = 0;
  bool result = HandleEvent(dialog, event, &hit);
  if (itemHit) *itemHit = hit;
  return result;
}
