#include "CDirector.h"

#include "CApplication.h"
#include "CDesktop.h"
#include "CMenuManager.h"
#include "CWindow.h"
#include "CTask.h"
#include "Commands.h"

namespace {

// A director that goes while it holds the command target gives the target to the director of
// the active window, where the user works: a floating window closed over a document (its table
// clicked last) leaves that document's commands and menus, not the application's alone. With no
// active window of another director, the supervisor takes the target until a window is
// activated.
void HandOnCommandTarget(const CDirector* leaving, CBureaucrat* supervisor) {
  if (!gCommandTarget || (gCommandTarget != leaving && !gCommandTarget->IsSubordinateOf(leaving))) return;
  gCommandTarget = supervisor;
  CWindow* window = gDesktop ? gDesktop->GetActiveWindow() : nullptr;
  CDirector* front = window ? window->GetDirector() : nullptr;
  if (!front || front == leaving || front->IsSubordinateOf(leaving) || !front->IsActive()) return;
  CBureaucrat* target = front->GetFirstTarget() ? front->GetFirstTarget() : front;
  target->BecomeCommandTarget(true);
}

}  // namespace

CDirector::~CDirector() {
  DisposeWindow();
  if (itsOwner) itsOwner->RemoveDirector(this);
  HandOnCommandTarget(this, itsSupervisor);
}

void CDirector::Init(CDirectorOwner* supervisor) {
  IBureaucrat(supervisor);
  itsOwner = supervisor;
  if (supervisor) supervisor->AddDirector(this);
}

Boolean CDirector::Close(Boolean quitting) {
  if (!CloseDirectors(quitting)) return false;
  Dispose();
  return true;
}

void CDirector::DisposeWindow() {
  if (!itsWindow) return;
  CWindow* window = itsWindow;
  itsWindow = nullptr;
  // The window no longer names this director as its own.
  window->SetSupervisor(nullptr);
  window->Dispose();
}

void CDirector::DisposeOwnTask() {
  if (gApplication) gApplication->DisposeTaskOf(this);
}

void CDirector::Dispose() {
  DisposeOwnTask();
  if (itsOwner) {
    itsOwner->RemoveDirector(this);
    itsOwner = nullptr;
  }
  HandOnCommandTarget(this, itsSupervisor);
  CDirectorOwner::Dispose();
}

void CDirector::ActivateWindow() {
  active = true;
  CBureaucrat* target = itsTarget ? itsTarget : this;
  target->BecomeCommandTarget(true);
}

void CDirector::DeactivateWindow() {
  active = false;
  if (gCommandTarget && (gCommandTarget == this || gCommandTarget->IsSubordinateOf(this)))
    itsTarget = gCommandTarget;
}

void CDirector::SetChanged(Boolean changed) {
  prevDirty = dirty;
  dirty = changed;
  if (auto* director = dynamic_cast<CDirector*>(itsSupervisor); director && changed)
    director->SetChanged(true);
}

void CDirector::RevertChanged() { SetChanged(prevDirty); }

void CDirector::DoCommand(long command) {
  if (command == cmdClose)
    Close(false);
  else
    CDirectorOwner::DoCommand(command);
}

void CDirector::UpdateMenus() {
  CDirectorOwner::UpdateMenus();
  if (gMenuManager) gMenuManager->EnableCommand(cmdClose);
}

void CDirector::Notify(CTask* task) {
  // The task is kept before the change is told: a failure there must not lose the undo of an
  // edit that is done.
  if (gApplication && itsSupervisor == gApplication)
    gApplication->KeepTask(task, this);
  else
    CDirectorOwner::Notify(task);
  if (task) SetChanged(true);
}

Boolean CDirector::IsInFront() const {
  if (active || (gCommandTarget && (gCommandTarget == this || gCommandTarget->IsSubordinateOf(this)))) return true;
  for (const CDirector* director : itsDirectors)
    if (director->IsInFront()) return true;
  return false;
}
