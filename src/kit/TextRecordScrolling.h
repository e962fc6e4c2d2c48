// Scrolling a text pane's contents inside the pane: the request goes to the text-edit record,
// whose layout moves under the pane's fixed frame, and the text is drawn again. The text
// fields that edit in place (the text tool's item, the phase name field) scroll this way, so
// the pane never leaves the cell or the dialog item it stands over.
#pragma once

#include "LongCoordinates.h"
#include "MacTypes.h"

class CAbstractText;

// By (h, v) pixels: the text moves up and left for positive values.
void ScrollTextRecord(CAbstractText* text, long h, long v, Boolean redraw);
// So that the pane shows the text from the position (pixels from the text's top left).
void ScrollTextRecordTo(CAbstractText* text, const LongPt* position, Boolean redraw);
