// The page set-up and print dialogs of Printing.h: modal dialogs from the program's resources,
// answered with the mouse and keys as any dialog (Return confirms, Escape cancels).
#include <string>

#include "Alerts.h"
#include "Controls.h"
#include "Dialogs.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "PString.h"
#include "Printing.h"
#include "Resources.h"
#include "Screen.h"
#include "StandardFile.h"
#include "Windows.h"

namespace {

// Item numbers as Next answers them. Number 3 is the Letter paper in page set-up but the copies
// field in the print dialog, so a number means something only together with its dialog.
enum : SInt16 { kOK = 1, kCancel = 2 };
// Page set-up: the papers, then the orientations.
enum : SInt16 { kLetterItem = 3, kA4Item = 4, kPortraitItem = 5, kLandscapeItem = 6 };
// Print: the number of copies.
enum : SInt16 { kCopiesItem = 3 };
constexpr SInt16 kPrintFilePrompt = 1026;
// A file name's longest (Mac Roman) length.
constexpr std::size_t kLongestFileName = 63;

// The job's name with the PDF extension in place of its own, short enough to name a file.
std::string ProposedPdfName() {
  std::string base = PortPrJobName();
  // Only the last extension goes: "Report.v2.doc" becomes "Report.v2". A name whose only dot comes
  // first, such as ".notes", is kept whole.
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  if (base.empty()) base = "Untitled";
  std::string extension(1, '.');
  extension += vlfiles::ExtensionForType(vlfiles::kPdfType);
  // The base is shortened rather than the extension, so the file type stays readable in the name.
  // With an extension of 4 bytes, dot included, the base keeps at most 59.
  if (base.size() + extension.size() > kLongestFileName) base.resize(kLongestFileName - extension.size());
  return base + extension;
}

// A dialog of the resources, centred on the screen and shown; disposed with its owner.
class ModalDialog {
 public:
  // When the dialog cannot be made, dialog_ stays null. The other methods use it unchecked, so
  // callers test get() first. Show is separate so that the items can be filled in before the
  // window is shown.
  explicit ModalDialog(SInt16 id) : dialog_(PortGetNewDialog(id, nullptr, kFirstWindowOfClass)) {
    if (!dialog_) return;
    WindowPtr window = PortGetDialogWindow(dialog_);
    Rect screen, frame;
    PortGetScreenBounds(&screen);
    PortGetWindowStructureRect(window, &frame);
    // The measure is the whole frame, title bar included. A third of the spare height goes above
    // it: a frame 300 high on a screen 600 high gets 100 above and 200 below.
    const SInt16 left = SInt16((screen.right - screen.left - (frame.right - frame.left)) / 2);
    const SInt16 top = SInt16((screen.bottom - screen.top - (frame.bottom - frame.top)) / 3);
    Rect content;
    PortGetWindowContentRect(window, &content);
    // The move places the content's corner, not the frame's, so the border's thickness is added:
    // under a title bar of 20 pixels the content starts 20 below `top`.
    PortMoveWindow(window, SInt16(left + content.left - frame.left), SInt16(top + content.top - frame.top), false);
    PortSetDialogDefaultItem(dialog_, kOK);
    PortSetDialogCancelItem(dialog_, kCancel);
  }
  // Disposing here covers every way out of the dialog functions, the early returns through Refused
  // included.
  ~ModalDialog() {
    if (dialog_) PortDisposeDialog(dialog_);
  }
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  DialogPtr get() const { return dialog_; }
  void Show() { PortShowWindow(PortGetDialogWindow(dialog_)); }
  // Waits in the modal loop until an item is hit; with no filter procedure, the default and cancel
  // items set in the constructor serve the keys.
  SInt16 Next() {
    SInt16 item = 0;
    PortModalDialog(nullptr, &item);
    return item;
  }
  void SetValue(SInt16 item, SInt16 value) {
    ControlHandle control = nullptr;
    if (PortGetDialogItemAsControl(dialog_, item, &control)) PortSetControlValue(control, value);
  }
  // The handle still belongs to the dialog, so callers must not dispose of it or use it after the
  // ModalDialog is gone.
  Handle ItemHandle(SInt16 item) {
    SInt16 kind = 0;
    Handle handle = nullptr;
    Rect box;
    PortGetDialogItem(dialog_, item, &kind, &handle, &box);
    return handle;
  }

 private:
  DialogPtr dialog_;
};

// One radio button of a pair set, the other cleared.
void Choose(ModalDialog& dialog, SInt16 chosen, SInt16 other) {
  dialog.SetValue(chosen, 1);
  dialog.SetValue(other, 0);
}

// Notes the abort as the printing error and answers false, so a caller can return it directly. A
// cancelled dialog and one that could not be made end the same way.
bool Refused() {
  PortPrSetError(iPrAbort);
  return false;
}

}  // namespace

Boolean PortPrStlDialog(THPrint record) {
  if (!record || !*record) return false;
  PortPrValidate(record);
  ModalDialog dialog(kPageSetupDialog);
  if (!dialog.get()) return Refused();
  // The choices are kept in these copies until OK, so Cancel leaves the record as PortPrValidate
  // returned it.
  SInt16 paper = (*record)->paper, orientation = (*record)->orientation;
  // Any paper other than A4 shows as Letter, and any orientation other than landscape as portrait,
  // so each pair starts with exactly one button set.
  Choose(dialog, paper == kPaperA4 ? kA4Item : kLetterItem, paper == kPaperA4 ? kLetterItem : kA4Item);
  Choose(dialog, orientation == kLandscape ? kLandscapeItem : kPortraitItem,
         orientation == kLandscape ? kPortraitItem : kLandscapeItem);
  dialog.Show();
  for (;;) {
    switch (dialog.Next()) {
      case kOK:
        (*record)->paper = paper;
        (*record)->orientation = orientation;
        // Validated again because the paper and orientation have just changed.
        PortPrValidate(record);
        return true;
      case kCancel:
        return Refused();
      case kLetterItem:
      case kA4Item:
        paper = paper == kPaperA4 ? kPaperLetter : kPaperA4;
        Choose(dialog, paper == kPaperA4 ? kA4Item : kLetterItem, paper == kPaperA4 ? kLetterItem : kA4Item);
        break;
      case kPortraitItem:
      case kLandscapeItem:
        orientation = orientation == kLandscape ? kPortrait : kLandscape;
        Choose(dialog, orientation == kLandscape ? kLandscapeItem : kPortraitItem,
               orientation == kLandscape ? kPortraitItem : kLandscapeItem);
        break;
      default:
        break;
    }
  }
}

// Runs in two steps, the number of copies and then the output file. The copies reach the record
// only after both succeed, so cancelling the file dialog leaves the old number in place.
Boolean PortPrJobDialog(THPrint record) {
  if (!record || !*record) return false;
  PortPrValidate(record);
  SInt16 copies = (*record)->copies;
  {
    // The enclosing block disposes of this dialog before the file dialog opens.
    ModalDialog dialog(kPrintJobDialog);
    if (!dialog.get()) return Refused();
    PortSetDialogItemText(dialog.ItemHandle(kCopiesItem), Str255(std::to_string(copies)));
    // Selects the whole field, so typing replaces the number shown.
    PortSelectDialogItemText(dialog.get(), kCopiesItem, 0, 255);
    dialog.Show();
    for (;;) {
      const SInt16 item = dialog.Next();
      if (item == kCancel) return Refused();
      if (item != kOK) continue;
      Str255 text;
      PortGetDialogItemText(dialog.ItemHandle(kCopiesItem), text);
      const std::string typed = PStrToStd(text);
      long value = 0;
      // At most four characters, all digits, so std::stol can neither throw nor overflow. An empty
      // field, "-1" and "2 " fail here; "1000" passes and is stopped by the range test below;
      // "0007" counts as 7.
      bool valid = !typed.empty() && typed.size() <= 4;
      for (char c : typed) valid = valid && c >= '0' && c <= '9';
      if (valid) value = std::stol(typed);
      // A number of copies that is not one: the dialog stays for another.
      if (!valid || value < 1 || value > 999) {
        PortBeep(1);
        PortSelectDialogItemText(dialog.get(), kCopiesItem, 0, 255);
        continue;
      }
      copies = SInt16(value);
      break;
    }
  }
  // The prompt comes from the resources when it is there, otherwise the built-in text is used.
  Handle promptText = PortLoadResource(FourCC("STR "), kPrintFilePrompt);
  const Str255 prompt(promptText ? vlres::ReadShortString(promptText) : std::string("Print File"));
  StandardFileReply reply;
  PortOpenFileSpec(1, &vlfiles::kPdfType);
  PortStandardPutFile(prompt, Str255(ProposedPdfName()), &reply);
  if (!reply.sfGood) return Refused();
  std::string path;
  // An unresolved location is reported as fnfErr, which lets the caller tell it from the iPrAbort
  // of a cancelled dialog.
  if (vlfiles::ResolvePath(reply.sfFile.vRefNum, reply.sfFile.parID, reply.sfFile.name, &path) != noErr) {
    PortPrSetError(fnfErr);
    return false;
  }
  // Reached only once the number and the path are both good, so no failure above changes the
  // output path.
  PortPrSetOutputPath(path);
  (*record)->copies = copies;
  return true;
}
