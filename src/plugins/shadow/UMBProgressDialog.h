// The notice the shadow plug-in shows while it rebuilds an analysis: dialog 7013 of its plug-in
// file. Its modal run handles one event and returns 100 at once, leaving the notice on screen
// while the caller works; the caller closes it afterwards (Close).
#pragma once

#include "CDLOGDirector.h"

class UMBProgressDialog : public CDLOGDirector {
  VL_REGISTERED_CLASS(UMBProgressDialog, CDLOGDirector)

 public:
  static constexpr SInt16 kDialogID = 7013;

  UMBProgressDialog() = default;

  // The modal state entered and left around one event of the application (a failure of it is
  // reported); answers 100.
  long RunModalLoop(long defaultCommand, Boolean closeWhenDone) override;
};

// Opens the notice over the application (null when it cannot be made), and closes it.
UMBProgressDialog* OpenProgressNotice();
void CloseProgressNotice(UMBProgressDialog* notice);
