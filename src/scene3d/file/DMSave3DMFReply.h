// The save question of a 3DMF file (dialog 6000): the file types '3DMF' and '3DTX' and the radio
// items 14 (binary) and 15 (text) that choose the file mode.
#pragma once

#include "Q3Storage.h"
#include "file/DMFileReply.h"

class DMSave3DMFReply : public DMFileReply {
 public:
  enum : SInt16 { kBinaryItem = 14, kTextItem = 15 };

  explicit DMSave3DMFReply(TQ3FileMode mode) : fileMode(mode) {}

  // First call: both radios from the file mode. A hit on the radio not chosen switches the mode
  // and the radios and is consumed; every other item passes on.
  SInt16 DialogHook(SInt16 item, DialogPtr dialog) override;
  // After the dialog: text when the type chosen is '3DTX', binary otherwise. The radios choose
  // the type in the dialog's pop-up ('3DTX' for text), so either choice makes a text file.
  void TakeFileType();

  TQ3FileMode GetFileMode() const { return fileMode; }

 private:
  void ShowRadios(DialogPtr dialog) const;

  TQ3FileMode fileMode;
};
