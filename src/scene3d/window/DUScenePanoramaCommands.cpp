// The scene pane's own commands, its menu items, its picture export and its printing are not in
// the program yet: every command goes up the chain, printing and export are refused.
#include "Alerts.h"
#include "window/DUScenePanorama.h"

void DUScenePanorama::DoCommand(long command) { CPanorama::DoCommand(command); }

void DUScenePanorama::UpdateMenus() { CPanorama::UpdateMenus(); }

Boolean DUScenePanorama::ExportBMP() {
  PortBeep(1);
  return false;
}

void DUScenePanorama::PrintScene() { PortBeep(1); }

void DUScenePanorama::PageSetup() { PortBeep(1); }
