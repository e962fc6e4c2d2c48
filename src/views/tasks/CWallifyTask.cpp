/*
 * Runs the shared selection replacement with the duplicator's Wallify as its maker.
 */
#include "tasks/CWallifyTask.h"

#include "CDuplicator.h"

void CWallifyTask::Do() {
  if (!itsDuplicator) return;
  ReplaceSelection([this](VLUser3DObject* object, VLArray** made) { return itsDuplicator->Wallify(object, made); });
}
