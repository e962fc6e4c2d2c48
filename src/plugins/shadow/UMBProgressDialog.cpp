#include "UMBProgressDialog.h"

#include <new>

#include "CApplication.h"
#include "CDialog.h"
#include "CException.h"
#include "Unwinding.h"

namespace {
constexpr long kNoticeShown = 100;
}  // namespace

long UMBProgressDialog::RunModalLoop(long defaultCommand, Boolean) {
  BeginModalState(defaultCommand);
  // One event instead of the wait for a command: the notice never waits for the user.
  SetDismissCmd(0);
  if (gApplication) CatchFailures([] { gApplication->ProcessOneEvent(); });
  // The caller works without handling events until it closes the notice: what the one event
  // left undrawn is drawn now, so that the notice shows its text meanwhile.
  if (CDialog* dialog = GetDialog()) dialog->Update();
  SetDismissCmd(kNoticeShown);
  EndModalState();
  return kNoticeShown;
}

UMBProgressDialog* OpenProgressNotice() {
  Owned<UMBProgressDialog> made(new (std::nothrow) UMBProgressDialog);
  if (!made || !gApplication) return nullptr;
  try {
    made->IDLOGDirector(UMBProgressDialog::kDialogID, dynamic_cast<CDirectorOwner*>(gApplication));
  } catch (const CException&) {
    return nullptr;
  }
  UMBProgressDialog* notice = made.release();  // closed by CloseProgressNotice
  notice->DoModalDialog(kNoticeShown);
  return notice;
}

void CloseProgressNotice(UMBProgressDialog* notice) {
  if (!notice) return;
  notice->SetDismissCmd(0);
  notice->Close(false);
}
