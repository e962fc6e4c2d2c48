// The walk-through editor follows the active scene pane: a pane hands it its scene when it becomes
// active and takes it back when it becomes inactive or goes away.
#pragma once

class D3Model;
class D3Scene;
class DUScenePanorama;

void DUWalkThroughSetScene(DUScenePanorama* pane, D3Scene* scene);
// Nothing when the editor does not hold that scene.
void DUWalkThroughClearScene(D3Scene* scene);
// The scene's view was switched by a view command or a saved view: a recording of it that can no
// longer take key frames ends, and says why.
void DUWalkThroughViewSwitched(D3Scene* scene);
// The model's movie was read anew (a reverted document): the editor, when it shows that movie,
// shows it again from its first row, recording and playing ended.
void DUWalkThroughMovieReread(D3Model* model);
