#include "PhaseRecord.h"

VLIndexedCluster* gCurrentPhases = nullptr;
SInt16 gCurrentPhase = 0;

bool FindPhaseRecord(SInt16 phase, PhaseRecord* record) {
  // Asked for every object of every redraw: the key is looked up once.
  const long index = gCurrentPhases ? gCurrentPhases->IndexOfKey(phase) : 0;
  if (index == 0) return false;
  gCurrentPhases->GetItem(record, index);
  return true;
}
