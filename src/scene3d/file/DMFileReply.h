// A save-file question with the porting layer's custom put-file dialog: the file types offered
// by dialog number, the dialog's own items handled by the hooks of a subclass, and the answer.
//
// Dialogs: 6000 (a scene or a walk-through as 3DMF: '3DMF', '3DTX'), 6011 (a picture: 'PICT'),
// 6012 (an image: 'BMP', 'JPEG', 'GIF', 'PCX', 'PNG', 'TIFF', 'PICT', the three-character codes
// with a zero high byte); any other number offers no list of types.
#pragma once

#include "Dialogs.h"
#include "MacTypes.h"
#include "StandardFile.h"

class DMFileReply {
 public:
  DMFileReply() = default;
  DMFileReply(const DMFileReply&) = delete;
  DMFileReply& operator=(const DMFileReply&) = delete;
  virtual ~DMFileReply() = default;

  // Runs the dialog with the prompt and the default name; the answer is in the reply.
  virtual void AskFile(SInt16 dialogID, ConstStringPtr prompt, ConstStringPtr defaultName);
  // The dialog's editable text items as a count followed by the item numbers (null: none, as in
  // the base).
  virtual const SInt16* GetTextItems();
  // An item was hit (sfHookFirstCall before the dialog's loop): answers the item to handle,
  // sfHookNullEvent when the item was consumed. The base passes every item on.
  virtual SInt16 DialogHook(SInt16 item, DialogPtr dialog);
  // Sees each event first; true when it consumed the event (with *itemHit set). The base consumes none.
  virtual Boolean ModalFilter(DialogPtr dialog, EventRecord* event, SInt16* itemHit);
  // A text item became current (activating) or stopped being so: in the standard put-file dialog
  // the current item is recorded (0 when deactivated).
  virtual void ActivateItem(DialogPtr dialog, SInt16 item, Boolean activating);

  Boolean IsGood() const { return reply.sfGood; }
  Boolean IsReplacing() const { return reply.sfReplacing; }
  OSType GetFileType() const { return reply.sfType; }
  const FSSpec& GetFile() const { return reply.sfFile; }
  const StandardFileReply& GetReply() const { return reply; }
  SInt16 GetCurrentItem() const { return currentItem; }

  // Whether the dialog is the standard put-file dialog (the one the hooks serve).
  static bool IsStandardDialog(DialogPtr dialog);

 protected:
  StandardFileReply reply;
  SInt16 currentItem = 0;
};
