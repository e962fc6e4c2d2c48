/*
 * Passes the duplicator's LinearArray to the inherited ReplaceSelection as its per-object maker.
 */
#include "tasks/CLinearDupTask.h"

#include "CDuplicator.h"

void CLinearDupTask::Do() {
  if (!itsDuplicator) return;
  ReplaceSelection([this](VLUser3DObject* object, VLArray** made) { return itsDuplicator->LinearArray(object, made); });
}
