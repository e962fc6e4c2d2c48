#include "PhaseRecord.h"

VLIndexedCluster* gCurrentPhases = nullptr;
SInt16 gCurrentPhase = 0;

bool FindPhaseRecord(SInt16 phase, PhaseRecord* record) {
  if (!gCurrentPhases || gCurrentPhases->IndexOfKey(phase) == 0) return false;
  gCurrentPhases->GetItemByKey(record, phase);
  return true;
}
