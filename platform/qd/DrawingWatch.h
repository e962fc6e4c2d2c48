// Watching what is drawn into one block of pixels (the ui layer's screen): every drawing of this
// layer into a pixel map over those pixels, through any port whatever its bounds (windows, the
// menu bar, dialogs), reports a rectangle that holds every pixel it changed, so that what changed
// can be shown without looking for it. Pixels written by other means are not seen.
#pragma once

#include "QuickDraw.h"

// Called with the rectangle, in the coordinates of the watched map, that one drawing may have
// changed: inside the map's bounds and never empty. It may hold a few pixels more than changed.
using PortDrawingWatcher = void (*)(const Rect& changed);

// Watches the map's pixels (maps with its base address and row bytes) for the watcher; a null map
// or watcher ends the watch. One watch at a time: a new one replaces the last. Call again when the
// map's pixels move or its bounds change.
void PortWatchDrawing(const PixMap* pixels, PortDrawingWatcher watcher);

// A second watch of the same kind beside the first, for another block of pixels (an offscreen
// world whose drawings are followed so that only what they reached is copied on); it works and
// ends as the first, and neither replaces the other.
void PortWatchWorldDrawing(const PixMap* pixels, PortDrawingWatcher watcher);

// Called before a drawing of this layer writes into the first watch's pixels, while set (null:
// none): for a reader of those pixels outside the program (a display they were handed to) that
// must be done with them before they change. The hook may set another or none while it runs.
void PortBeforeDrawing(void (*hook)());
