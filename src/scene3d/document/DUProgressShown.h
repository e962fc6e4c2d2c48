// The progress dialog shows a message of string list 2200 for as long as the scene document's
// work lasts (translating, reading, writing), however the work ends.
#pragma once

#include "CProgressDialog.h"
#include "Resources.h"
#include "file/D3ModelFile.h"

class DUProgressShown {
 public:
  static constexpr SInt16 kProgressStrings = 2200;

  explicit DUProgressShown(SInt16 item) {
    if (!gProgressDialog) return;
    Str255 message;
    PortGetListString(message, kProgressStrings, item);
    gProgressDialog->SetMessage(message);
    gProgressDialog->SetBusy();
    gProgressDialog->Show();
  }
  ~DUProgressShown() {
    if (!gProgressDialog) return;
    gProgressDialog->Hide();
    gProgressDialog->ClearBusy();
  }
  DUProgressShown(const DUProgressShown&) = delete;
  DUProgressShown& operator=(const DUProgressShown&) = delete;

  // False when the user asked to stop.
  static bool Update(double fraction) { return !gProgressDialog || gProgressDialog->UpdateWhenDue(fraction); }
  // The same as the model file's progress procedure.
  static D3ProgressProc Procedure() {
    return [](float fraction) { return Update(fraction); };
  }
};
