/*
 * Defines the shared pointer to the phases window, null at start.
 */
#include "PhasesWindowLink.h"

PhasesWindowLink* gPhasesWindow = nullptr;
