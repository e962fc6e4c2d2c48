// Until the walk-through editor is in the program there is nothing to follow.
#include "window/DUWalkThroughHooks.h"

void DUWalkThroughSetScene(DUScenePanorama*, D3Scene*) {}

void DUWalkThroughClearScene(D3Scene*) {}
