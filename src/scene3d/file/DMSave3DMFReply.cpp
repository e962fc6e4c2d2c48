/*
 * Keeps one choice, binary or text, in step between the two radios, the file type in the save
 * dialog and the file mode: the hook flips the mode and sets the others from it, and TakeFileType
 * later reads the mode back from the type.
 */
#include "file/DMSave3DMFReply.h"

#include "FileTypes.h"

namespace {

constexpr OSType kTextType = FourCC("3DTX");
constexpr OSType kBinaryType = FourCC("3DMF");

void SetRadio(DialogPtr dialog, SInt16 item, bool on) {
  ControlHandle control = nullptr;
  if (PortGetDialogItemAsControl(dialog, item, &control) && control) PortSetControlValue(control, on ? 1 : 0);
}

}  // namespace

SInt16 DMSave3DMFReply::DialogHook(SInt16 item, DialogPtr dialog) {
  if (!IsStandardDialog(dialog)) return item;
  if (item == sfHookFirstCall) {
    ShowRadios(dialog);
    return item;
  }
  const bool text = fileMode == kQ3FileModeText;
  // In binary mode a hit on 15 switches to text, while a hit on 14 fails both tests and passes on
  // unchanged.
  if ((item == kBinaryItem && text) || (item == kTextItem && !text)) {
    fileMode = text ? kQ3FileModeNormal : kQ3FileModeText;
    ShowRadios(dialog);
    return sfHookNullEvent;
  }
  return item;
}

void DMSave3DMFReply::ShowRadios(DialogPtr dialog) const {
  const bool text = fileMode == kQ3FileModeText;
  SetRadio(dialog, kBinaryItem, !text);
  SetRadio(dialog, kTextItem, text);
  // The type the file gets follows the radios, so that the type decides the mode after the dialog.
  PortSelectPutFileType(dialog, text ? kTextType : kBinaryType);
}

void DMSave3DMFReply::TakeFileType() { fileMode = reply.sfType == kTextType ? kQ3FileModeText : kQ3FileModeNormal; }
