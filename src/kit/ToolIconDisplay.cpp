/*
 * Holds the shared pointer to the tool display, null at start.
 */
#include "ToolIconDisplay.h"

ToolIconDisplay* gToolIconDisplay = nullptr;
