// The program's main routine: makes the application, initialises it, allocates the two work
// blocks, runs it and deletes it.
#pragma once

#include <functional>

#include "MacTypes.h"
#include "PointLoop.h"

class VLApplication;

// Makes the most-derived application class there is (null when memory runs out): the one
// gApplicationMaker makes when a layer above installed it, else a VLApplication. A constructor
// may raise; an application that reported its own failure before raising says so with
// NoteApplicationFailureReported, and the creator reports nothing more.
VLApplication* MakeApplication();
using ApplicationMaker = VLApplication* (*)();
extern ApplicationMaker gApplicationMaker;
void NoteApplicationFailureReported();

// Makes and initialises the application, allocates the work blocks (alert 501 and no run when
// one is missing), notes whether the movie services are there, runs the application and deletes
// it. A failure while the application is made or initialised is reported and the program ends.
void ApplicationMain();

// The same, with the run itself left to the caller (the headless backend runs the application
// on its script): the application ready to run, or null when it is not (the failure was
// reported). A start that fails with a fatal code (IsFatalAtStart) ends the program after its
// alert with kFatalErrorExitStatus (PortExitToShell). FinishApplication deletes the application
// and frees the work blocks.
VLApplication* StartApplication();
void FinishApplication(VLApplication* app);
// Frees the two work blocks (after the application is gone).
void FreeWorkBlocks();
