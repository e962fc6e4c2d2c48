// The scene panes tell the walk-through editor, when it is open, which scene to follow and when
// its view was switched.
#include "window/DUWalkThroughHooks.h"

#include "walkthru/CQD3DWalkThruDirector.h"
#include "window/DUScenePanorama.h"

void DUWalkThroughSetScene(DUScenePanorama* pane, D3Scene* scene) {
  if (gWalkThruEditor) gWalkThruEditor->SetScene(pane, scene);
}

void DUWalkThroughClearScene(D3Scene* scene) {
  if (gWalkThruEditor) gWalkThruEditor->ClearScene(scene);
}

void DUWalkThroughViewSwitched(D3Scene* scene) {
  if (gWalkThruEditor) gWalkThruEditor->ViewSwitched(scene);
}

void DUWalkThroughMovieReread(D3Model* model) {
  if (gWalkThruEditor && model && gWalkThruEditor->GetModel() == model)
    gWalkThruEditor->SetScene(gWalkThruEditor->GetPane(), gWalkThruEditor->GetScene());
}

void DUScenePanorama::OpenWalkThrough() { CQD3DWalkThruDirector::Open(); }
