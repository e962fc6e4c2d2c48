// The shadow plug-in's settings and regulation dialogs, run modally over the application.
#include <new>

#include "Alerts.h"
#include "CApplication.h"
#include "Commands.h"
#include "DETException.h"
#include "UMBPreferenceDialog.h"
#include "UMBRegulationDialog.h"
#include "UmbrascopePlugin.h"
#include "Unwinding.h"

namespace {
// The dialogs run over the application; without one (a program that runs no events) there is none.
CDirectorOwner* DialogSupervisor() { return dynamic_cast<CDirectorOwner*>(gApplication); }
}  // namespace

namespace {

// While a plug-in dialog runs the control panel stays shown; the regulation dialog runs inside
// the settings dialog, so each scope gives back what it found.
class DialogOpenScope {
 public:
  DialogOpenScope() : was_(UmbrascopePlugin::DialogOpen()) { UmbrascopePlugin::SetDialogOpen(true); }
  ~DialogOpenScope() { UmbrascopePlugin::SetDialogOpen(was_); }
  DialogOpenScope(const DialogOpenScope&) = delete;
  DialogOpenScope& operator=(const DialogOpenScope&) = delete;

 private:
  bool was_;
};

}  // namespace

void UmbrascopePlugin::RunSettingsDialog() {
  // Settings belong to a scene document's analysis: without one there is nothing to set.
  if (!DialogSupervisor() || !GetDocument()) {
    PortBeep(UmbrascopePlugin::kRefusedBeep);
    return;
  }
  const DialogOpenScope open;
  UmbPreferences record;
  GetSettingsRecord(record);
  Owned<UMBPreferenceDialog> dialog(new (std::nothrow) UMBPreferenceDialog);
  ThrowIfNil(dialog.get());
  dialog->IUMBPreferenceDialog(UMBPreferenceDialog::kDialogID, DialogSupervisor(), this, record);
  if (dialog->DoModalDialog(cmdOK) != cmdOK) return;
  const UmbPreferences chosen = dialog->GetRecord();
  dialog.reset();
  if (!SameSettings(chosen)) ReloadWithSettings(chosen);
}

void UmbrascopePlugin::RunRegulationDialog() {
  if (!RegulationAreasPresent() || inputs_.areas.count <= 0 || !DialogSupervisor()) return;
  const DialogOpenScope open;
  Owned<UMBRegulationDialog> dialog(new (std::nothrow) UMBRegulationDialog);
  ThrowIfNil(dialog.get());
  dialog->IUMBRegulationDialog(UMBRegulationDialog::kDialogID, DialogSupervisor(), this, inputs_.areas);
  if (dialog->DoModalDialog(cmdOK) != cmdOK) return;
  UmbRegulationAreas edited;
  dialog->GetAreas(edited);
  dialog.reset();
  ReloadWithRegulation(edited);
}
