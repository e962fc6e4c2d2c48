// The open and save file dialogs.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <system_error>

#include "AlertSink.h"
#include "Alerts.h"
#include "Events.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "PString.h"
#include "Screen.h"
#include "StandardFile.h"
#include "UiInternal.h"

namespace fs = std::filesystem;

namespace vlui {
namespace {

using namespace internal;

// Stands in for the user when set: Ask tries it before the screen, and a custom put-file dialog
// keeps asking it while it shows. An empty function means that there is none.
StandardDialogAnswerer gAnswerer;

// Items of the dialogs.
enum : SInt16 {
  // These numbers follow the order of the items list in RunFileDialog, and the resource of a
  // custom dialog must number its items the same way. An open dialog ends at kUpItem; the items
  // from kTypeItem on belong to the save dialog.
  kOkItem = 1,
  kCancelItem = 2,
  kPromptItem = 3,
  kFolderItem = 4,
  kListItem = 5,
  kUpItem = 6,
  kTypeItem = 7,
  kNameLabelItem = 8,
  kTypeLabelItem = 9,
  kNameItem = 10,
};

// In pixels. Drawing, hit testing and the count of visible rows share it, so they agree on where a
// row lies.
constexpr SInt16 kRowHeight = 16;
// The type popup finds its menu by this ID, so the menu must be in the menu list before the
// control is made.
constexpr SInt16 kTypeMenuId = 32700;

// The two names are kept apart because shown is Mac Roman for the screen, while paths are built
// from disk.
struct Entry {
  std::string shown;  // the name as the list shows it (ShownName)
  std::string disk;   // the name on disk
  bool folder = false;
};

// The program's hooks of a custom put-file dialog, and the answer a script gives while it shows.
struct CustomDialog {
  SInt16 dialogID = 0;
  DlgHookYDProcPtr hook = nullptr;
  ModalFilterYDProcPtr filter = nullptr;
  // Element 0 is the count and the item numbers follow. The array stays the caller's and is read
  // while the dialog runs.
  const SInt16* activeList = nullptr;
  ActivateYDProcPtr activate = nullptr;
  void* data = nullptr;
  // Asked before each wait for an event and on null events until it answers true, so a script can
  // answer while the program's hooks are running.
  std::function<bool(StandardDialogAnswer*)> lateAnswer;
  // The item last reported to activate as current; 0 when none is.
  SInt16 activeItem = 0;
  // True from the moment a script's answer is taken until the hook refuses it. While it is set,
  // the OK item takes answer.path instead of the name field.
  bool answered = false;
  StandardDialogAnswer answer;
};

// The dialog's state (one file dialog runs at a time).
struct ListState {
  DialogPtr dialog = nullptr;
  // A path on disk without a trailing slash, except for "/" itself, which EntryPath treats apart.
  std::string folder;
  std::vector<Entry> entries;
  // When saving, item n of the type popup is types[n - 1], so the order must not change while the
  // dialog is up. When opening, these are the types listed, and an empty list shows files of any
  // type.
  std::vector<OSType> types;
  FileFilterProcPtr filter = nullptr;
  bool saving = false;
  bool addExtension = false;
  // An index into entries, not a row on the screen; -1 when nothing is selected.
  int selected = -1;
  // The index of the entry in the first visible row.
  int top = 0;
  ControlHandle scroll = nullptr;
  // Null in an open dialog and when no types are offered.
  ControlHandle typePopup = nullptr;
  UInt32 lastClick = 0;
  int lastClickRow = -1;
  // The letters typed so far, in lower case; a pause starts them anew.
  std::string typed;  // type-select
  UInt32 typedAt = 0;
  CustomDialog* custom = nullptr;
};
// Points to a local of the running RunFileDialog, which puts the former value back before it
// returns. Null when no file dialog runs.
ListState* gList = nullptr;

// Read from the item at each call, so a custom dialog's list may lie anywhere and have any size.
Rect ListBox() {
  SInt16 kind;
  Handle h;
  Rect box;
  PortGetDialogItem(gList->dialog, kListItem, &kind, &h, &box);
  return box;
}

// The 2 is the frame's line at the top and the bottom. The open dialog's list is 200 pixels high,
// which gives 198 / 16 = 12 rows; the save dialog's 130 give 8. A list too low for a row still
// counts as 1, so paging and scrolling have a step.
int VisibleRows() { return std::max(1, (ListBox().bottom - ListBox().top - 2) / kRowHeight); }

std::string Lower(std::string s) {
  // The cast matters: Mac Roman letters above 127 are negative where char is signed, and tolower
  // is undefined for those.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The dialogs show and take names as the disk has them (in Mac Roman): a file's name holds a ':'
// where the program's name of it holds a '/' (FilePaths.h), so a name shown, confirmed, names the
// same file again.
std::string ShownName(std::string mac) {
  std::replace(mac.begin(), mac.end(), '/', ':');
  return mac;
}

// Rebuilds the list from the folder and resets selection and scrolling. The caller redraws.
void ReadFolder() {
  ListState& s = *gList;
  s.entries.clear();
  // The error code keeps the iterator from throwing. A folder that cannot be opened shows as
  // empty, and an error on the way ends the list with what was read so far.
  std::error_code ec;
  for (fs::directory_iterator it(s.folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string disk = it->path().filename().string();
    // Names starting with a dot are left out, as hidden files.
    if (disk.empty() || disk[0] == '.') continue;
    Entry e;
    // An entry whose name the program could not hold is not offered.
    if (!vlfiles::NameFromDisk(disk, &e.shown)) continue;
    e.shown = ShownName(e.shown);
    e.disk = disk;
    // An error code of its own: with ec, one entry that cannot be examined would end the loop.
    // Such an entry counts as a file.
    std::error_code dec;
    e.folder = it->is_directory(dec);
    // Folders pass neither the types nor the filter, so the user can still go through them.
    if (!e.folder) {
      OSType type = 0, creator = 0;
      vlfiles::GetTypeAndCreator(it->path().string(), &type, &creator);
      // The types narrow the list only when opening. A save dialog shows the other files too,
      // dimmed, so that names already taken can be seen.
      if (!s.saving && !s.types.empty() && std::find(s.types.begin(), s.types.end(), type) == s.types.end()) continue;
      // The filter answers true to leave a file out. A file for which no FSSpec can be made is
      // listed without asking it.
      if (s.filter) {
        FSSpec spec;
        if (vlfiles::SpecFromPath(it->path().string(), &spec) && s.filter(&spec, type)) continue;
      }
    }
    s.entries.push_back(std::move(e));
  }
  // Type-select searches in this order, so both must compare the lower-case names.
  std::sort(s.entries.begin(), s.entries.end(),
            [](const Entry& a, const Entry& b) { return Lower(a.shown) < Lower(b.shown); });
  // Opening starts on the first entry, so Return opens it at once. Saving starts with none, so
  // Save goes by the name typed.
  s.selected = s.saving || s.entries.empty() ? -1 : 0;
  s.top = 0;
}

std::string EntryPath(const Entry& e) {
  // Without the case for the root the path would start with two slashes.
  return gList->folder == "/" ? "/" + e.disk : gList->folder + "/" + e.disk;
}

void UpdateScrollBar() {
  if (!gList->scroll) return;
  // The entries that do not fit, which is also the greatest top: 20 entries with 12 rows give 8.
  // With nothing to scroll the bar is made inactive.
  int excess = std::max(0, int(gList->entries.size()) - VisibleRows());
  PortSetControlMaximum(gList->scroll, SInt16(std::min(excess, 32767)));
  PortHiliteControl(gList->scroll, excess > 0 ? 0 : kControlInactive);
  PortSetControlValue(gList->scroll, SInt16(gList->top));
}

// Draws the whole list anew, as the user item's procedure and directly from Reshow. A dialog that
// is not the current file dialog is left alone, since the state would not be its own.
void DrawList(DialogPtr d, SInt16) {
  if (!gList || gList->dialog != d) return;
  ListState& s = *gList;
  Rect box = ListBox();
  PortKeeper keep;
  PortSetPort(d);
  UseFont(kSystemSize);
  FillRect(box, kWhite);
  FrameRect(box, kBlack);
  FontInfo fi;
  PortGetFontInfo(&fi);
  int rows = VisibleRows();
  for (int i = 0; i < rows && s.top + i < int(s.entries.size()); ++i) {
    const Entry& e = s.entries[std::size_t(s.top + i)];
    // Rows start one pixel inside the frame: in a list whose top is 56, the third row (i = 2) runs
    // from 89 to 105. ListFilter turns a click back into a row by the same sum.
    Rect r{SInt16(box.top + 1 + i * kRowHeight), SInt16(box.left + 1), SInt16(box.top + 1 + (i + 1) * kRowHeight),
           SInt16(box.right - 1)};
    bool selected = s.top + i == s.selected;
    // Files are dimmed when saving, yet a click on one still copies its name into the name field.
    bool dim = s.saving && !e.folder;
    if (selected) FillRect(r, kSelectColor);
    UInt32 ink = selected ? kSelectTextColor : dim ? kDimTextColor : kBlack;
    if (e.folder) {
      // A small folder.
      Rect tab{SInt16(r.top + 3), SInt16(r.left + 4), SInt16(r.top + 5), SInt16(r.left + 9)};
      Rect body{SInt16(r.top + 5), SInt16(r.left + 4), SInt16(r.bottom - 3), SInt16(r.left + 16)};
      FillRect(tab, ink);
      FrameRect(body, ink);
    }
    // Centres the line of text in the row: with an ascent of 12 and a descent of 3 the baseline is
    // (16 + 12 - 3) / 2 = 12 pixels below the row's top.
    SInt16 base = SInt16(r.top + (kRowHeight + fi.ascent - fi.descent) / 2);
    // The text starts at 22, clear of the folder icon that ends at 16. The 26 taken from the width
    // is that indent and 4 pixels at the right.
    DrawText(FitText(e.shown, SInt16(r.right - r.left - 26)), SInt16(r.left + 22), base, ink);
  }
}

void ShowFolderName() {
  std::string mac;
  // The root has no leaf name, so the volume's name stands for it.
  std::string leaf = gList->folder == "/" ? std::string(vlfiles::kVolumeName) : vlfiles::LeafName(gList->folder);
  // A folder name that does not convert as a file name is still shown, by the plain text
  // conversion.
  mac = vlfiles::NameFromDisk(leaf, &mac) ? ShownName(mac) : Utf8ToMacRoman(leaf);
  Str255 text{std::string_view(mac)};
  SInt16 kind;
  Handle h;
  Rect box;
  PortGetDialogItem(gList->dialog, kFolderItem, &kind, &h, &box);
  PortSetDialogItemText(h, text);
}

// Does not check top; whoever changed it has brought it into range, as Scrolled and Select do.
void Reshow() {
  UpdateScrollBar();
  DrawList(gList->dialog, kListItem);
}

// Brings top back into range after a step of any size, so the callers can add or subtract without
// looking at the ends.
void Scrolled() {
  int maxTop = std::max(0, int(gList->entries.size()) - VisibleRows());
  gList->top = std::clamp(gList->top, 0, maxTop);
  Reshow();
}

// Selects an entry and scrolls just far enough to show it. A row beyond either end becomes the
// first or the last, so the arrow keys need no check of their own.
void Select(int row) {
  ListState& s = *gList;
  if (s.entries.empty()) return;
  s.selected = std::clamp(row, 0, int(s.entries.size()) - 1);
  if (s.selected < s.top) s.top = s.selected;
  // With 12 rows and top at 0, selecting entry 12 moves top to 1 and puts it in the last row.
  if (s.selected >= s.top + VisibleRows()) s.top = s.selected - VisibleRows() + 1;
  // A file's name goes into the name field, wholly selected, ready to be saved over or changed. A
  // folder leaves the typed name as it is, so one can look for a folder after typing the name.
  if (s.saving && !s.entries[std::size_t(s.selected)].folder) {
    SInt16 kind;
    Handle h;
    Rect box;
    PortGetDialogItem(s.dialog, kNameItem, &kind, &h, &box);
    PortSetDialogItemText(h, Str255(std::string_view(s.entries[std::size_t(s.selected)].shown)));
    PortSelectDialogItemText(s.dialog, kNameItem, 0, 32767);
  }
  Reshow();
}

void EnterFolder(const std::string& folder) {
  // The folder must be set first, as both calls below read it. ReadFolder clears the entries, so
  // the argument must not refer to a string inside them.
  gList->folder = vlfiles::NormalizedPath(folder);
  ReadFolder();
  ShowFolderName();
  Reshow();
}

// Called by the control tracking while an arrow or a page area is held. Dragging the thumb is not
// handled here but after the tracking, in ListFilter.
void ScrollAction(ControlHandle c, SInt16 part) {
  if (!gList) return;
  // One row less than fits, so a row of the old page stays in sight: 11 for 12 rows.
  int page = std::max(1, VisibleRows() - 1);
  switch (part) {
    case kControlUpButtonPart: gList->top -= 1; break;
    case kControlDownButtonPart: gList->top += 1; break;
    case kControlPageUpPart: gList->top -= page; break;
    case kControlPageDownPart: gList->top += page; break;
    default: return;
  }
  (void)c;
  Scrolled();
}

std::string NameText(DialogPtr d);
void SetNameText(DialogPtr d, const std::string& mac, bool selectBase);

// The name, with the type's extension when it has none of its own ("house" -> "house.vl").
std::string WithTypeExtension(const std::string& name, OSType type) {
  const std::size_t dot = name.rfind('.');
  // Any dot after the first character counts, so "plan.v2" and even "plan." stay as they are,
  // while ".plan" still gets an extension.
  if (dot != std::string::npos && dot > 0) return name;
  const std::string ext = vlfiles::ExtensionForType(type);
  // A type without a known extension leaves the name unchanged.
  return ext.empty() ? name : name + "." + ext;
}

// A name's extension in lower case; empty when it has none (a leading dot starts no extension).
std::string ExtensionOf(const std::string& name) {
  // "View.PNG" gives "png" and "a.tar.gz" gives "gz"; a name ending in its dot gives the empty
  // string.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : Lower(name.substr(dot + 1));
}

// The type an extension names among those offered: the one shown when the extension is its,
// else the first offered with it; 0 when none has it.
OSType OfferedTypeOf(const std::string& extension, OSType shown, const std::vector<OSType>& types) {
  if (extension.empty()) return 0;
  // The type shown comes first because types may share an extension, and the user's choice among
  // them should hold.
  if (shown && Lower(vlfiles::ExtensionForType(shown)) == extension) return shown;
  for (OSType type : types)
    if (Lower(vlfiles::ExtensionForType(type)) == extension) return type;
  return 0;
}

// A typed name and the type of the file saved under it agree: an extension of an offered type
// chooses that type ("view.png" typed with BMP shown saves a PNG file), and a name without an
// extension takes the type's when the program chose the types. Any other name is the user's
// and is kept as typed, with the type shown.
std::string AgreeNameAndType(const std::string& name, OSType* type, const std::vector<OSType>& types,
                             bool addExtension) {
  const std::string extension = ExtensionOf(name);
  if (extension.empty()) return addExtension ? WithTypeExtension(name, *type) : name;
  // Changes the type for the caller alone; the popup keeps showing what it did.
  if (const OSType offered = OfferedTypeOf(extension, *type, types)) *type = offered;
  return name;
}

// The name takes the extension of the type chosen in the popup.
void ApplyTypeExtension() {
  ListState& s = *gList;
  // The popup's value counts from 1, hence the - 1 for the vector; a value outside the types
  // changes nothing.
  SInt16 index = PortGetControlValue(s.typePopup);
  if (index < 1 || index > SInt16(s.types.size())) return;
  std::string ext = vlfiles::ExtensionForType(s.types[std::size_t(index - 1)]);
  if (ext.empty()) return;
  std::string name = NameText(s.dialog);
  std::size_t dot = name.rfind('.');
  // Whatever follows the last dot is replaced, known extension or not: "plan.v2" loses "v2". A
  // leading dot is part of the name and stays.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  // Just the part before the extension is selected, so typing a new name keeps the extension.
  SetNameText(s.dialog, name + "." + Utf8ToMacRoman(ext), true);
}

// The list's own events: clicks in the list and its scroll bar, arrow keys, type-select.
// Returns true with *itemHit for a double click (kOkItem).
Boolean ListFilter(DialogPtr d, EventRecord* e, SInt16* itemHit) {
  // False hands the event on to the dialog's standard handling; true means that it is dealt with
  // here.
  if (!gList || gList->dialog != d) return false;
  ListState& s = *gList;
  if (e->what == mouseDown) {
    Point local;
    if (!ContentClick(d, *e, &local)) return false;
    ControlHandle c = nullptr;
    // The popup is a control made beside the dialog's items, so it is tracked here. A release
    // outside it gives no part, and the name is left alone.
    if (PortFindControl(local, d, &c) != kControlNoPart && c && c == s.typePopup) {
      PortKeeper keep;
      PortSetPort(d);
      if (PortTrackControl(c, local, nullptr) != kControlNoPart) ApplyTypeExtension();
      return true;
    }
    if (c && c == s.scroll) {
      PortKeeper keep;
      PortSetPort(d);
      // The arrows and page areas scroll through ScrollAction while the button is held, so nothing
      // is left to do for them afterwards.
      SInt16 part = PortTrackControl(c, local, &ScrollAction);
      // A drag of the thumb changes the control's value and not the list, so top is taken from the
      // control once the tracking ends.
      if (part == kControlIndicatorPart) {
        s.top = PortGetControlValue(c);
        Scrolled();
      }
      return false;
    }
    Rect box = ListBox();
    if (!PortPtInRect(local, &box)) return false;
    // The reverse of DrawList's sum: with the list's top at 56, a click at 90 gives (90 - 57) / 16
    // = 2, the third row shown. A click in the strip too low for a whole row gives the entry after
    // the last visible one, and Select scrolls it in.
    int row = s.top + (local.v - box.top - 1) / kRowHeight;
    if (row >= int(s.entries.size())) return true;  // consumed: a click below the last entry
    // Both clicks must be on the same entry and close enough in time. The unsigned difference
    // stays right when the tick count wraps round.
    bool twice = row == s.lastClickRow && e->when - s.lastClick <= PortGetDblTime();
    s.lastClick = e->when;
    s.lastClickRow = row;
    Select(row);
    *itemHit = twice ? kOkItem : 0;
    // A single click has already selected its row and is passed on with false. The standard dialog
    // makes the list with itemDisable, so no item is reported for it.
    return twice;
  }
  if (e->what != keyDown && e->what != autoKey) return false;
  UInt8 ch = UInt8(e->message & charCodeMask);
  // Command-down answers as the Open or Save button, which enters a selected folder. Other command
  // keys go on to the dialog, which needs them for command-period and the clipboard.
  if (e->modifiers & cmdKey) {
    if (ch == kUpArrowChar || ch == kDownArrowChar) {  // command-up: the enclosing folder
      *itemHit = ch == kUpArrowChar ? kUpItem : kOkItem;
      return true;
    }
    return false;
  }
  // Taken for the list in a save dialog as well, so these two keys do not reach the name field.
  if (ch == kUpArrowChar || ch == kDownArrowChar) {
    if (s.entries.empty()) return true;
    // With nothing selected either arrow picks the first entry.
    Select(s.selected < 0 ? 0 : s.selected + (ch == kUpArrowChar ? -1 : 1));
    return true;
  }
  if (s.saving) return false;  // typing goes into the name
  // Return, Tab, Escape and the other control characters fall through to the dialog.
  if (ch >= kSpaceChar && ch != kDeleteChar) {
    // 60 ticks are one second. After a longer pause the next letter starts a new search.
    if (e->when - s.typedAt > 60) s.typed.clear();
    s.typedAt = e->when;
    s.typed += char(std::tolower(ch));
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
      // Compares as many characters as were typed and stops at the first entry not before them.
      // Among "Apple", "Garden" and "House", "d" selects "Garden". When each entry comes before
      // the letters, the selection stays.
      if (Lower(s.entries[i].shown).compare(0, s.typed.size(), s.typed) >= 0) {
        Select(int(i));
        break;
      }
    }
    return true;
  }
  return false;
}

bool InActiveList(const CustomDialog& c, SInt16 item) {
  // The list {2, 10, 11} names items 10 and 11. Item 0 stands for no focus and is never in it.
  if (!c.activeList || item <= 0) return false;
  // A list of more than 63 items is taken for a damaged one and read no further.
  for (SInt16 i = 1; i <= c.activeList[0] && i < 64; ++i)
    if (c.activeList[i] == item) return true;
  return false;
}

// Tells the program which of its text items is current, when that changed.
void TrackActiveItem(DialogPtr d) {
  CustomDialog* c = gList ? gList->custom : nullptr;
  if (!c || !c->activate) return;
  SInt16 focus = PortGetDialogKeyboardFocusItem(d);
  // A focus on an item that the program did not list counts as none, so the listed item before it
  // is still told that it is left.
  if (!InActiveList(*c, focus)) focus = 0;
  if (focus == c->activeItem) return;
  // The old item is told before the new one, so the program never has two of them active.
  if (c->activeItem) c->activate(d, c->activeItem, false, c->data);
  c->activeItem = focus;
  if (focus) c->activate(d, focus, true, c->data);
}

// A custom dialog's events: the program's filter first, then an answer a script gives meanwhile,
// then the list.
Boolean CustomFilter(DialogPtr d, EventRecord* e, SInt16* itemHit) {
  CustomDialog* c = gList && gList->dialog == d ? gList->custom : nullptr;
  if (c) {
    // Comes before the filter, so a focus moved by the previous event is known to the program when
    // it sees this one.
    TrackActiveItem(d);
    if (c->filter && c->filter(d, e, itemHit, c->data)) return true;
    // Asked on null events, when no input is waiting, so clicks and keys already posted are served
    // first.
    if (e->what == nullEvent && c->lateAnswer && c->lateAnswer(&c->answer)) {
      c->answered = true;
      *itemHit = c->answer.chosen ? SInt16(kOkItem) : SInt16(kCancelItem);
      return true;
    }
  }
  return ListFilter(d, e, itemHit);
}

std::string TypeDescription(OSType type) {
  const std::string description = vlfiles::DescriptionForType(type);
  // A type without a description appears in the menu as its own code.
  return description.empty() ? vlfiles::TypeToText(type) : Utf8ToMacRoman(description);
}

std::string NameText(DialogPtr d) {
  SInt16 kind;
  Handle h;
  Rect box;
  PortGetDialogItem(d, kNameItem, &kind, &h, &box);
  Str255 text;
  PortGetDialogItemText(h, text);
  return PStrToStd(text);
}

void SetNameText(DialogPtr d, const std::string& mac, bool selectBase) {
  SInt16 kind;
  Handle h;
  Rect box;
  PortGetDialogItem(d, kNameItem, &kind, &h, &box);
  PortSetDialogItemText(h, Str255(std::string_view(mac)));
  std::size_t dot = mac.rfind('.');
  // "house.vl" gets 0 to 5 selected when selectBase is set. Without an extension, or with just a
  // leading dot, the whole name is selected.
  PortSelectDialogItemText(d, kNameItem, 0, selectBase && dot != std::string::npos && dot > 0 ? SInt16(dot) : 32767);
}

// "Replace it?": true when the user agrees.
bool ConfirmReplace(const std::string& mac) {
  // The text is Mac Roman like the name; the two codes are its curly quotes.
  std::string text = "\xD2" + mac + "\xD3 already exists. Do you want to replace it?";
  DialogPtr d = MakeDialog(CenteredRect(380, 110), "", dBoxProc,
                           {{ctrlItem + btnCtrl, Rect{75, 290, 95, 365}, "Replace"},
                            {ctrlItem + btnCtrl, Rect{75, 200, 95, 275}, "Cancel"},
                            {statText | itemDisable, Rect{12, 70, 65, 365}, text},
                            {iconItem | itemDisable, Rect{10, 20, 42, 52}, "", SInt16(kCautionIcon)}});
  // When the question cannot be shown the answer is no, so a file is not replaced unasked.
  if (!d) return false;
  PortSetDialogCancelItem(d, 2);
  SInt16 hit = RunModalUntil(d, nullptr, {1, 2});
  PortDisposeDialog(d);
  return hit == 1;
}

// A typed name the save dialog refuses, said in words; the dialog stays for another name.
void RefuseName(const std::string& words) {
  // Logged before the dialog is made, so the refusal is on record even when it cannot be shown.
  // The log takes UTF-8, the dialog Mac Roman.
  LogRecord("message", 0, "Save", {MacRomanToUtf8(words)}, 1);
  DialogPtr d = MakeDialog(CenteredRect(420, 130), "", dBoxProc,
                           {{ctrlItem + btnCtrl, Rect{95, 330, 115, 405}, "OK"},
                            {statText | itemDisable, Rect{12, 70, 85, 405}, words},
                            {iconItem | itemDisable, Rect{10, 20, 42, 52}, "", SInt16(kNoteIcon)}});
  if (!d) return;
  RunModalUntil(d, nullptr, {1});
  PortDisposeDialog(d);
}

// The name on disk (UTF-8) of a name typed in the save dialog (Mac Roman, as ShownName shows
// names); false with the words that refuse it. A '/' would name a file in another folder: the
// user opens that folder in the list instead.
bool TypedNameToDisk(const std::string& typed, std::string* disk, std::string* refusal) {
  const std::string quoted = "\xD2" + typed + "\xD3";
  if (typed.find('/') != std::string::npos) {
    *refusal = quoted + " cannot be the name of a file: a name cannot hold \xD2/\xD3. To save in another folder, "
               "open that folder in the list.";
    return false;
  }
  // The two dot names mean the folder itself and its parent, and a zero character would end the
  // path early in system calls.
  if (typed == "." || typed == ".." || typed.find('\0') != std::string::npos) {
    *refusal = quoted + " cannot be the name of a file.";
    return false;
  }
  std::string mac = typed;
  // Undoes ShownName, since NameToDisk expects the program's form of the name: "a:b" as typed
  // becomes "a/b" here.
  std::replace(mac.begin(), mac.end(), ':', '/');
  if (!vlfiles::NameToDisk(mac, disk)) {
    *refusal = quoted + " cannot be the name of a file: a name holds at most 63 characters.";
    return false;
  }
  return true;
}

// The type an answer names: the pop-up's when the answer's extension is that type's, else the
// extension's, else the first offered.
OSType AnswerType(const std::string& path, OSType shown, const std::vector<OSType>& types) {
  const std::string ext = ExtensionOf(vlfiles::LeafName(path));
  if (const OSType offered = OfferedTypeOf(ext, shown, types)) return offered;
  // An extension that is known but was not offered still decides, as the script named the file
  // itself.
  const OSType named = ext.empty() ? 0 : vlfiles::TypeForExtension(ext);
  if (named) return named;
  // With no type from the extension the popup's choice stands, then the first type offered, and 0
  // when there are none.
  return shown ? shown : types.empty() ? 0 : types.front();
}

// The dialog of a custom put-file: from its resource with the standard items retitled, or null.
DialogPtr MakeCustomDialog(const CustomDialog& c, const std::string& prompt, const std::string& defaultName) {
  DialogPtr d = PortGetNewDialog(c.dialogID, nullptr, kFirstWindowOfClass);
  if (!d) return nullptr;
  // The name field has the highest number used, so a resource with fewer items cannot serve. Null
  // makes RunFileDialog build the standard dialog instead.
  if (PortCountDialogItems(d) < kNameItem) {
    PortDisposeDialog(d);
    return nullptr;
  }
  SInt16 kind;
  Handle h;
  Rect box;
  PortGetDialogItem(d, kPromptItem, &kind, &h, &box);
  if (h) PortSetDialogItemText(h, Str255(std::string_view(Utf8ToMacRoman(prompt))));
  PortGetDialogItem(d, kNameItem, &kind, &h, &box);
  if (h) PortSetDialogItemText(h, Str255(std::string_view(ShownName(Utf8ToMacRoman(defaultName)))));
  WindowPtr window = PortGetDialogWindow(d);
  // Placed as the standard dialog is, whatever the resource's own placement.
  Rect bounds;
  PortGetWindowPortBounds(window, &bounds);
  const Rect centred = CenteredRect(SInt16(bounds.right - bounds.left), SInt16(bounds.bottom - bounds.top));
  PortMoveWindow(window, centred.left, centred.top, false);
  // Shown after the move, so the user does not see it jump from the resource's place.
  PortShowWindow(window);
  PortSelectWindow(window);
  return d;
}

// Builds the dialog, then takes hits until one ends it. True comes with *path, a path on disk, and
// *typeOut when that is not null. On cancel, or when no dialog can be made, the answer is false
// and both are left as they were.
bool RunFileDialog(bool saving, const std::string& prompt, const std::string& defaultName,
                   const std::vector<OSType>& types, FileFilterProcPtr filter, std::string* path, OSType* typeOut,
                   bool addExtension = false, CustomDialog* custom = nullptr) {
  if (!ScreenReady()) return false;
  ListState state;
  // Kept so that a file dialog started from a hook of this one gives the state back when it ends.
  // From here on, each way out must restore gList, as state is a local.
  ListState* outer = gList;
  gList = &state;
  state.custom = custom;
  state.saving = saving;
  state.addExtension = addExtension;
  state.types = types;
  state.filter = filter;
  state.folder = DialogFolder();
  // An item's place in this list is its number, so the order must match the enum above. The list
  // is shorter when saving, to leave room for the name and the type.
  std::vector<ItemSpec> items = {
      {ctrlItem + btnCtrl, Rect{268, 330, 288, 410}, saving ? "Save" : "Open"},
      {ctrlItem + btnCtrl, Rect{268, 240, 288, 320}, "Cancel"},
      {statText | itemDisable, Rect{10, 14, 28, 410}, Utf8ToMacRoman(prompt)},
      {statText | itemDisable, Rect{34, 14, 50, 320}, ""},
      {userItem | itemDisable, Rect{56, 14, saving ? SInt16(186) : SInt16(256), 300}, ""},
      {ctrlItem + btnCtrl, Rect{56, 330, 76, 410}, "Up"},
  };
  MenuHandle typeMenu = nullptr;
  if (saving) {
    typeMenu = PortNewMenu(kTypeMenuId, Str255("Type"));
    // One menu item per type in the order of types; the popup's value is turned back into a type
    // by that order.
    for (OSType t : types) PortAppendMenu(typeMenu, Str255(std::string_view(TypeDescription(t))));
    PortInsertMenu(typeMenu, kInsertHierarchicalMenu);
    // It must stay in the list even though it gets hidden: it gives the popup its rectangle and
    // keeps the name field at number 10.
    items.push_back({ctrlItem + btnCtrl, Rect{236, 60, 256, 300}, ""});  // replaced by the popup below
    items.push_back({statText | itemDisable, Rect{198, 14, 214, 58}, "Name:"});
    items.push_back({statText | itemDisable, Rect{238, 14, 254, 58}, types.empty() ? "" : "Type:"});
    items.push_back({editText, Rect{198, 63, 214, 297}, ShownName(Utf8ToMacRoman(defaultName))});
  }
  DialogPtr d = custom ? MakeCustomDialog(*custom, prompt, defaultName) : nullptr;
  // Also reached when the custom resource is missing or has too few items; the program's hooks
  // then run on the standard dialog.
  if (!d) d = MakeDialog(CenteredRect(424, 300), saving ? "Save" : "Open", movableDBoxProc, items);
  // The program's hooks know their dialog by this mark, also when it has no resource of its own.
  if (d && custom) PortSetWRefCon(PortGetDialogWindow(d), sfMainDialogRefCon);
  if (!d) {
    if (typeMenu) PortDisposeMenu(typeMenu);
    gList = outer;
    return false;
  }
  // Must come before the calls below: ListBox, DrawList and the filters find the dialog through
  // it.
  state.dialog = d;
  PortSetDialogCancelItem(d, kCancelItem);
  PortSetDialogItemProc(d, kListItem, &DrawList);
  Rect box = ListBox();
  {
    PortKeeper keep;
    PortSetPort(d);
    // Starts on the list's last column of pixels, so the two frames share one line.
    Rect bar{box.top, SInt16(box.right - 1), box.bottom, SInt16(box.right - 1 + kScrollBarWidth)};
    // Made with a maximum of 0; Reshow sets the real range once the folder has been read.
    state.scroll = PortNewControl(d, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
  }
  ControlHandle typePopup = nullptr;
  if (saving) {
    // The type item becomes a popup of the types offered.
    PortHideDialogItem(d, kTypeItem);
    // With no types the item stays hidden and there is no popup; the type chosen is then 0.
    if (!types.empty()) {
      PortKeeper keep;
      PortSetPort(d);
      SInt16 typeKind;
      Handle typeHandle;
      Rect r;
      PortGetDialogItem(d, kTypeItem, &typeKind, &typeHandle, &r);
      // For a popup control the minimum's place carries the menu ID. The value 1 starts it on the
      // first type.
      typePopup = PortNewControl(d, &r, nullptr, true, 1, kTypeMenuId, 0, popupMenuProc, 0);
      state.typePopup = typePopup;
    }
    // The field already holds the name; this selects the part before the extension.
    SetNameText(d, ShownName(Utf8ToMacRoman(defaultName)), true);
  }
  ShowFolderName();
  ReadFolder();
  PortDrawDialog(d);
  Reshow();

  // Called when the list, the popup and the name are in place, so the hook may already call
  // PortSelectPutFileType or change items.
  if (custom && custom->hook) custom->hook(sfHookFirstCall, d, custom->data);
  bool chosen = false;
  for (;;) {
    SInt16 hit = 0;
    // An answer that is ready needs no event, so it is asked for before waiting. Once taken it is
    // not asked for again unless the hook refuses it.
    if (custom && !custom->answered && custom->lateAnswer && custom->lateAnswer(&custom->answer)) {
      custom->answered = true;
      hit = custom->answer.chosen ? SInt16(kOkItem) : SInt16(kCancelItem);
    } else {
      PortModalDialog(custom ? &CustomFilter : &ListFilter, &hit);
    }
    if (custom && custom->hook && hit > 0) {
      // The hook sees the hit first and may replace it by another item, or drop it with
      // sfHookNullEvent.
      const SInt16 passed = custom->hook(hit, d, custom->data);
      if (passed == sfHookNullEvent) {
        custom->answered = false;  // a refused answer is the script's to repeat
        continue;
      }
      hit = passed;
    }
    // A script's path is taken as given: no check of the name and no question about replacing a
    // file.
    if (custom && custom->answered && hit == kOkItem) {
      const SInt16 shownIndex = typePopup ? PortGetControlValue(typePopup) : 0;
      const OSType shown = shownIndex >= 1 && shownIndex <= SInt16(types.size()) ? types[std::size_t(shownIndex - 1)] : 0;
      *path = vlfiles::NormalizedPath(custom->answer.path);
      if (typeOut) *typeOut = AnswerType(*path, shown, types);
      chosen = true;
      break;
    }
    if (hit == kCancelItem) break;
    if (hit <= 0) continue;  // the list handled it
    if (hit == kUpItem) {
      EnterFolder(vlfiles::ParentFolder(state.folder));
      continue;
    }
    // Hits on other items, such as the name field or a custom dialog's own controls, mean nothing
    // here.
    if (hit != kOkItem) continue;
    // Open or Save: a selected folder is entered; else the file is the answer.
    if (state.selected >= 0 && state.selected < int(state.entries.size()) &&
        (!saving || state.entries[std::size_t(state.selected)].folder)) {
      const Entry& e = state.entries[std::size_t(state.selected)];
      // When saving, a selected folder is entered only if the name field is empty or holds that
      // folder's name. With "house" typed, Save writes into the folder shown, whatever folder is
      // selected. EntryPath makes its own string, so e is no longer needed when the entries are
      // cleared.
      if (e.folder && (!saving || NameText(d).empty() || NameText(d) == e.shown)) {
        EnterFolder(EntryPath(e));
        continue;
      }
      if (!saving) {
        *path = EntryPath(e);
        chosen = true;
        break;
      }
    }
    // Opening with nothing selected, as in an empty folder.
    if (!saving) {
      PortBeep(1);
      continue;
    }
    OSType chosenType =
        typePopup && !types.empty() ? types[std::size_t(std::max(1, int(PortGetControlValue(typePopup))) - 1)] : 0;
    std::string name = NameText(d);
    // An empty name is kept out of this, as it would come back as a bare extension such as ".vl"
    // and pass the test below.
    if (!name.empty()) name = AgreeNameAndType(name, &chosenType, types, addExtension);
    if (name.empty()) {
      PortBeep(1);
      continue;
    }
    std::string disk, refusal;
    if (!TypedNameToDisk(name, &disk, &refusal)) {
      RefuseName(refusal);
      PortSelectDialogItemText(d, kNameItem, 0, 32767);
      continue;
    }
    std::string target = state.folder == "/" ? "/" + disk : state.folder + "/" + disk;
    std::error_code ec;
    // A typed name that belongs to a folder opens that folder, and the name is cleared for the
    // file to be saved there.
    if (fs::is_directory(target, ec)) {
      EnterFolder(target);
      SetNameText(d, "", false);
      continue;
    }
    // Declining leaves the dialog up with its name, for another try.
    if (fs::exists(target, ec) && !ConfirmReplace(name)) continue;
    *path = target;
    if (typeOut) *typeOut = chosenType;
    chosen = true;
    break;
  }
  // The next dialog starts in the folder of the chosen file. A cancelled one leaves the default
  // folder alone, even if the user went elsewhere.
  if (chosen) SetDialogFolder(vlfiles::ParentFolder(*path));
  PortDisposeDialog(d);
  // After the dialog, whose popup uses this menu.
  if (typeMenu) PortDisposeMenu(typeMenu);
  gList = outer;
  return chosen;
}

// Asks the answerer, then the screen; false when cancelled.
bool Ask(StandardDialogRequest& request, StandardDialogAnswer* answer,
         const std::function<bool(StandardDialogAnswer*)>& onScreen) {
  // True from the answerer settles the request, also when it chose to cancel; the screen is then
  // not used.
  bool answered = gAnswerer && gAnswerer(request, answer);
  if (!answered) {
    *answer = StandardDialogAnswer{};
    // Without a user or a screen the request ends as cancelled instead of waiting.
    if (IsInteractive() && ScreenReady()) answer->chosen = onScreen(answer);
  }
  std::vector<std::string> texts{request.prompt};
  if (!request.defaultName.empty()) texts.push_back(request.defaultName);
  if (answer->chosen && !answer->path.empty()) texts.push_back(answer->path);
  // Cancelled requests are logged too, with 0 and without a path.
  LogRecord(request.kind, 0, request.prompt, texts, answer->chosen ? 1 : 0);
  return answer->chosen;
}

std::vector<OSType> OpenTypes(SInt16 numTypes, const OSType* typeList) {
  std::vector<OSType> types;
  // A null list or a count of zero or less gives an empty vector, which the open dialog reads as
  // files of any type.
  if (typeList)
    for (SInt16 i = 0; i < numTypes; ++i) types.push_back(typeList[i]);
  return types;
}

// The types the save dialog offers; *restricted tells whether the program chose them.
std::vector<OSType> SaveTypes(bool* restricted) {
  std::vector<OSType> types = vlfiles::TakeDialogTypeFilter();
  *restricted = !types.empty();
  // Without a choice by the program each type in the table is offered.
  if (types.empty())
    for (const vlfiles::FileTypeEntry& e : vlfiles::FileTypes()) types.push_back(e.type);
  return types;
}

std::string Utf8(ConstStringPtr p) { return p ? MacRomanToUtf8(PStrToStd(p)) : std::string(); }

bool AskOpen(ConstStringPtr prompt, FileFilterProcPtr filter, SInt16 numTypes, const OSType* typeList, std::string* path) {
  StandardDialogRequest request;
  request.kind = "getfile";
  request.prompt = Utf8(prompt);
  request.types = OpenTypes(numTypes, typeList);
  StandardDialogAnswer answer;
  if (!Ask(request, &answer, [&](StandardDialogAnswer* a) {
        return RunOpenDialog(request.prompt, request.types, filter, &a->path);
      }))
    return false;
  *path = vlfiles::NormalizedPath(answer.path);
  return true;
}

// The request of a save dialog; *restricted tells whether the program chose the types.
StandardDialogRequest SaveRequest(ConstStringPtr prompt, ConstStringPtr defaultName, bool* restricted) {
  // Shared by AskSave and PortCustomPutFile, so a script sees the same request from both.
  StandardDialogRequest request;
  request.kind = "putfile";
  request.prompt = Utf8(prompt);
  request.defaultName = Utf8(defaultName);
  request.types = SaveTypes(restricted);
  return request;
}

bool AskSave(ConstStringPtr prompt, ConstStringPtr defaultName, std::string* path, OSType* type) {
  bool restricted = false;
  StandardDialogRequest request = SaveRequest(prompt, defaultName, &restricted);
  StandardDialogAnswer answer;
  // Stays 0 when a script answered, as the dialog that would set it did not run.
  OSType chosenType = 0;
  if (!Ask(request, &answer, [&](StandardDialogAnswer* a) {
        return RunSaveDialog(request.prompt, request.defaultName, request.types, &a->path, &chosenType, restricted);
      }))
    return false;
  *path = vlfiles::NormalizedPath(answer.path);
  std::string leaf = vlfiles::LeafName(*path);
  // A script's answer gives just a path, so the type comes from its extension, then from the first
  // type offered.
  if (!chosenType) {
    std::size_t dot = leaf.rfind('.');
    chosenType = dot == std::string::npos ? 0 : vlfiles::TypeForExtension(leaf.substr(dot + 1));
    if (!chosenType && !request.types.empty()) chosenType = request.types.front();
  }
  // A name given without an extension takes the one of the type the program asked for, as a
  // name typed on the screen does.
  if (restricted && !leaf.empty()) {
    // Changes nothing for a name that has an extension, which includes those the dialog has
    // already completed.
    const std::string named = WithTypeExtension(leaf, chosenType);
    if (named != leaf) *path = vlfiles::NormalizedPath(vlfiles::ParentFolder(*path) + "/" + named);
  }
  *type = chosenType;
  return true;
}

}  // namespace

StandardDialogAnswerer SetStandardDialogAnswerer(StandardDialogAnswerer answerer) {
  // The old one is handed back so that the caller can restore it.
  StandardDialogAnswerer old = std::move(gAnswerer);
  gAnswerer = std::move(answerer);
  return old;
}

bool FillOpenReply(const std::string& path, SFReply* reply) {
  *reply = SFReply{};
  std::string mac;
  // Fails before good is set, so the reply then reads as a cancelled one.
  if (!vlfiles::NameFromDisk(vlfiles::LeafName(path), &mac)) return false;
  OSType type = 0, creator = 0;
  vlfiles::GetTypeAndCreator(path, &type, &creator);
  reply->good = true;
  reply->fType = type;
  // This reply holds no path; the folder travels as a reference number beside the name.
  reply->vRefNum = vlfiles::FolderRef(vlfiles::FolderIdForPath(vlfiles::ParentFolder(path)));
  PStrFromStd(mac, reply->fName, 63);
  return true;
}

// Fills whichever of the two replies is not null. After false the caller clears its reply again,
// as part of it may have been written.
bool FillSaveReply(const std::string& path, OSType type, SFReply* reply, StandardFileReply* standard) {
  std::string mac;
  if (!vlfiles::NameFromDisk(vlfiles::LeafName(path), &mac)) return false;
  std::error_code ec;
  // Looked up before the program writes the file, so it tells whether an older one is there.
  bool exists = fs::exists(path, ec);
  if (reply) {
    *reply = SFReply{};
    reply->good = true;
    reply->fType = type;
    reply->vRefNum = vlfiles::FolderRef(vlfiles::FolderIdForPath(vlfiles::ParentFolder(path)));
    PStrFromStd(mac, reply->fName, 63);
  }
  if (standard) {
    *standard = StandardFileReply{};
    if (!vlfiles::SpecFromPath(path, &standard->sfFile)) return false;
    standard->sfGood = true;
    standard->sfReplacing = exists;
    standard->sfType = type;
  }
  return true;
}

bool RunOpenDialog(const std::string& prompt, const std::vector<OSType>& types, FileFilterProcPtr filter,
                   std::string* path) {
  return RunFileDialog(false, prompt, "", types, filter, path, nullptr);
}

bool RunSaveDialog(const std::string& prompt, const std::string& defaultName, const std::vector<OSType>& types,
                   std::string* path, OSType* type, bool addExtension) {
  // No file filter when saving: the files are listed just to show the names in use.
  return RunFileDialog(true, prompt, defaultName, types, nullptr, path, type, addExtension);
}

std::string DialogFolder() {
  SInt16 ref = 0;
  PortGetVol(nullptr, &ref);
  std::string folder;
  // When the program's default folder does not resolve, the process's current directory serves
  // instead.
  if (vlfiles::ResolveFolder(ref, 0, &folder) != noErr || folder.empty()) {
    std::error_code ec;
    folder = fs::current_path(ec).string();
  }
  return folder;
}

void SetDialogFolder(const std::string& folder) {
  // Goes through the program's default volume, where DialogFolder reads it back, so the program's
  // own default folder moves too.
  PortSetVol(nullptr, vlfiles::FolderRef(vlfiles::FolderIdForPath(vlfiles::NormalizedPath(folder))));
}

}  // namespace vlui

using namespace vlui;

static void Refuse(const std::string& path) {
  // The program gets a reply that is not good, the same as for a cancel, so the log and the beep
  // are what tell the two apart.
  vlui::internal::LogRecord("message", 0, "the chosen file cannot be named", {path}, 1);
  PortBeep(1);
}

void PortGetFile(Point, ConstStringPtr prompt, FileFilterProcPtr filter, SInt16 numTypes, const OSType* typeList,
                 DlgHookProcPtr, SFReply* reply) {
  if (!reply) return;
  *reply = SFReply{};
  std::string path;
  if (!AskOpen(prompt, filter, numTypes, typeList, &path)) return;
  if (!FillOpenReply(path, reply)) Refuse(path);
}

void PortStandardGetFile(FileFilterProcPtr filter, SInt16 numTypes, const OSType* typeList, StandardFileReply* reply) {
  if (!reply) return;
  *reply = StandardFileReply{};
  std::string path;
  if (!AskOpen(nullptr, filter, numTypes, typeList, &path)) return;
  OSType type = 0, creator = 0;
  vlfiles::GetTypeAndCreator(path, &type, &creator);
  // The save reply serves here as well, since both calls use the same record.
  if (!FillSaveReply(path, type, nullptr, reply)) {
    *reply = StandardFileReply{};
    Refuse(path);
    return;
  }
  // FillSaveReply sets this for a file that exists, as an opened one does, but opening replaces
  // nothing.
  reply->sfReplacing = false;
}

void PortPutFile(Point, ConstStringPtr prompt, ConstStringPtr defaultName, DlgHookProcPtr, SFReply* reply) {
  if (!reply) return;
  *reply = SFReply{};
  std::string path;
  OSType type = 0;
  if (!AskSave(prompt, defaultName, &path, &type)) return;
  if (!FillSaveReply(path, type, reply, nullptr)) Refuse(path);
}

void PortStandardPutFile(ConstStringPtr prompt, ConstStringPtr defaultName, StandardFileReply* reply) {
  if (!reply) return;
  *reply = StandardFileReply{};
  std::string path;
  OSType type = 0;
  if (!AskSave(prompt, defaultName, &path, &type)) return;
  if (!FillSaveReply(path, type, nullptr, reply)) {
    *reply = StandardFileReply{};
    Refuse(path);
  }
}

void PortCall991(ConstStringPtr prompt, ConstStringPtr defaultName, StandardFileReply* reply) {
  PortStandardPutFile(prompt, defaultName, reply);
}

void PortCustomPutFile(ConstStringPtr prompt, ConstStringPtr defaultName, StandardFileReply* reply, SInt16 dlgID, Point,
                       DlgHookYDProcPtr hook, ModalFilterYDProcPtr filter, SInt16* activeList,
                       ActivateYDProcPtr activate, void* yourData) {
  if (!reply) return;
  *reply = StandardFileReply{};
  // Without a screen there is no dialog for the hooks to work on, so they are not called and the
  // plain call asks the answerer.
  if (!ScreenReady()) {
    PortStandardPutFile(prompt, defaultName, reply);
    return;
  }
  bool restricted = false;
  const StandardDialogRequest request = SaveRequest(prompt, defaultName, &restricted);
  CustomDialog custom{.dialogID = dlgID,
                      .hook = hook,
                      .filter = filter,
                      .activeList = activeList,
                      .activate = activate,
                      .data = yourData,
                      .lateAnswer = [&request](StandardDialogAnswer* answer) {
                        // The request is captured by reference; it is a local that outlives the
                        // dialog run below.
                        return gAnswerer && gAnswerer(request, answer);
                      }};
  std::string path;
  OSType type = 0;
  const bool chosen =
      RunFileDialog(true, request.prompt, request.defaultName, request.types, nullptr, &path, &type, restricted, &custom);
  // This call does not go through Ask, so it writes the same record itself, with the dialog's ID.
  std::vector<std::string> texts{request.prompt};
  if (!request.defaultName.empty()) texts.push_back(request.defaultName);
  if (chosen) texts.push_back(path);
  internal::LogRecord(request.kind, dlgID, request.prompt, texts, chosen ? 1 : 0);
  if (!chosen) return;
  if (!FillSaveReply(path, type, nullptr, reply)) {
    *reply = StandardFileReply{};
    Refuse(path);
  }
}

void PortSelectPutFileType(DialogPtr dialog, OSType type) {
  // Meant to be called while the save dialog is up, as from its hook. A call for another dialog,
  // or without a type popup, does nothing.
  if (!gList || gList->dialog != dialog || !gList->typePopup) return;
  const auto it = std::find(gList->types.begin(), gList->types.end(), type);
  if (it == gList->types.end()) return;
  PortSetControlValue(gList->typePopup, SInt16(it - gList->types.begin() + 1));
  // Setting the value does not touch the name, so the extension is brought into line here as after
  // a choice by the user.
  ApplyTypeExtension();
}
