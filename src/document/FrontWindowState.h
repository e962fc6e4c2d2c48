// "The current" state that the model objects, tools and tasks read (gCurrentObjectList,
// gCurrentSelection, gCurrentPhases, gCurrentViewPane, gCurrentMaterials and their kin) is the
// state of the window in front. A document being made publishes its own before its window is
// in front (reading its file needs its lists); when such a document, or a window of it, goes
// without ever coming to the front (a refused Open, a window that fails while it is made), what
// it published and cleared must not stay behind: the window in front publishes its state again.
#pragma once

#include "MacTypes.h"

// The director of a window that publishes "the current" state while the window is in front:
// a native document's own window and its further view windows.
class PublishesWhileInFront {
 public:
  // Publishes this window's document lists, selection, phases, units, view pane, view transform,
  // drawing plane and material list as the current ones, without asking for memory (a window
  // goes after memory ran out as well): the window's activation publishes through it too, so
  // that what it publishes and what a departing window's publishes again cannot differ. False,
  // publishing nothing, when there is nothing to publish (the document is closing).
  virtual Boolean PublishWhileInFront() = 0;

 protected:
  ~PublishesWhileInFront() = default;
};

// The frontmost shown document window that belongs to a director (dialogs, alerts and palettes
// passed over) publishes its state again when its director publishes. Every route by which a
// window goes, or a window being made is dropped, publishes through it; asks for no memory. When it is another
// director's (a scene's window) nothing is published, as its activation publishes nothing; with
// no window in front, nothing is.
void PublishWindowInFront();
