#include "file/DMFileReply.h"

#include <vector>

#include "FileTypes.h"
#include "Windows.h"

namespace {

// The types each dialog offers, in the order its pop-up shows them.
std::vector<OSType> TypesOfDialog(SInt16 dialogID) {
  switch (dialogID) {
    case 6000: return {FourCC("3DMF"), FourCC("3DTX")};
    case 6011: return {FourCC("PICT")};
    case 6012:
      // BMP, GIF, PCX and PNG are three-character codes, as the file-type table has them, so
      // that each type chosen names its extension.
      return {FourCC("\0BMP"), FourCC("JPEG"), FourCC("\0GIF"), FourCC("\0PCX"),
              FourCC("\0PNG"), FourCC("TIFF"), FourCC("PICT")};
    default: return {};
  }
}

SInt16 HookOf(SInt16 item, DialogPtr dialog, void* data) {
  return static_cast<DMFileReply*>(data)->DialogHook(item, dialog);
}

Boolean FilterOf(DialogPtr dialog, EventRecord* event, SInt16* itemHit, void* data) {
  return static_cast<DMFileReply*>(data)->ModalFilter(dialog, event, itemHit);
}

void ActivateOf(DialogPtr dialog, SInt16 item, Boolean activating, void* data) {
  static_cast<DMFileReply*>(data)->ActivateItem(dialog, item, activating);
}

}  // namespace

void DMFileReply::AskFile(SInt16 dialogID, ConstStringPtr prompt, ConstStringPtr defaultName) {
  const std::vector<OSType> types = TypesOfDialog(dialogID);
  if (!types.empty()) PortOpenFileSpec(SInt16(types.size()), types.data());
  currentItem = 0;
  // The text items are read once the dialog's first hook call has recorded them.
  PortCustomPutFile(prompt, defaultName, &reply, dialogID, Point{-1, -1}, &HookOf, &FilterOf,
                    const_cast<SInt16*>(GetTextItems()), &ActivateOf, this);
}

const SInt16* DMFileReply::GetTextItems() { return nullptr; }

SInt16 DMFileReply::DialogHook(SInt16 item, DialogPtr) { return item; }

Boolean DMFileReply::ModalFilter(DialogPtr, EventRecord*, SInt16*) { return false; }

void DMFileReply::ActivateItem(DialogPtr dialog, SInt16 item, Boolean activating) {
  if (IsStandardDialog(dialog)) currentItem = activating ? item : SInt16(0);
}

bool DMFileReply::IsStandardDialog(DialogPtr dialog) {
  return dialog && PortGetWRefCon(PortGetDialogWindow(dialog)) == SInt32(sfMainDialogRefCon);
}
