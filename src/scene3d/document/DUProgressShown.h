// The scene document's long operations (translating, reading, writing) report their progress to
// the progress dialog, which shows their message while they last.
#pragma once

#include "CProgressDialog.h"
#include "file/D3ModelFile.h"

class DUProgressShown : public ProgressShown {
 public:
  using ProgressShown::ProgressShown;
  // False when the user asked to stop.
  static bool Update(double fraction) { return !gProgressDialog || gProgressDialog->UpdateWhenDue(fraction); }
  // The same as the model file's progress procedure.
  static D3ProgressProc Procedure() {
    return [](float fraction) { return Update(fraction); };
  }
};
