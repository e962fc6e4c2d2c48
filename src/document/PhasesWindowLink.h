// What the native document needs of the phases window, which the views layer makes: the
// document makes itself a dependent of the open window when it publishes its phases, has the
// window reload them, and offers the window's command only while none is open.
#pragma once

#include "CCollaborator.h"

class PhasesWindowLink {
 public:
  // The window's side of the provider links: the document depends on it to hear Apply.
  virtual CCollaborator* PhasesCollaborator() = 0;
  // Reloads the working copy from the published phases (gCurrentPhases, gCurrentPhase); edits
  // not applied are lost.
  virtual void Revert() = 0;

 protected:
  ~PhasesWindowLink() = default;
};

// The open phases window; null while none is open. The window sets and clears it.
extern PhasesWindowLink* gPhasesWindow;
