// The selection and the object info palette as the model objects see them.
//
// The active document publishes its selection list; the objects put themselves into it and take
// themselves out of it (VLUser3DObject::Select and Deselect). While exactly one object is
// selected and the palette is open, that object and the palette are each other's provider, so
// that each hears the other's notices (ObjectInfoRecord.h).
#pragma once

#include <functional>
#include <vector>

#include "CCollaborator.h"
#include "VLArray.h"

// The active document's selected objects in the order they were selected; null while no
// document is active. The document owns the list.
extern VLArray* gCurrentSelection;

// What the model objects need of the object info palette. The palette implements it; the
// objects never see more of it.
class ObjectInfoPalette {
 public:
  // The palette's side of the provider links with the object it shows.
  virtual CCollaborator* PaletteCollaborator() = 0;
  // Several objects are selected: the palette lets go of the object it showed and says so.
  virtual void ShowMultipleSelection() = 0;
  // Every value shown again in the current units and formats.
  virtual void RefreshValues() = 0;

 protected:
  ~ObjectInfoPalette() = default;
};

// The open object info palette; null while it is closed. The palette sets and clears it.
extern ObjectInfoPalette* gObjectInfoBox;

class VLUser3DObject;

// Deselects each object in turn (its own Deselect, openings and palette links included) and takes
// them out of the selection together, in one pass over the list: a selection of many objects
// swapped for as many others (a duplicate, its undo) is then linear in their number. The palette
// then hears what remains as Deselect of the last of them would tell it.
void DeselectEach(const std::vector<VLUser3DObject*>& objects);
// The same for the objects of a list from position `first` on, the last first, as objects made in
// turn are taken back. Allocates nothing: a failure takes back with it what it made.
void DeselectEach(VLArray* objects, long first);

// While it lives the selection list is set aside (gCurrentSelection null), so that each Deselect
// or ForceDeselect in between leaves the list alone. When it goes the list is back and every
// object deselected meanwhile leaves it together, in one pass, the others in their order: one by
// one, each would search and move the whole list. Allocates nothing.
class SelectionSetAside {
 public:
  SelectionSetAside() : list(gCurrentSelection) { gCurrentSelection = nullptr; }
  ~SelectionSetAside();
  SelectionSetAside(const SelectionSetAside&) = delete;
  SelectionSetAside& operator=(const SelectionSetAside&) = delete;

 private:
  VLArray* list;
};

// Runs what tells the palette of a change of the selection. The selection changes within edits
// that must complete: what the palette cannot show (memory run out) stays unshown, the selection
// stands, and nothing raised goes on but the exit to the shell.
void TellPalette(const std::function<void()>& tell);

// While it lives the object info palette hears nothing of the selection (gObjectInfoBox is
// null): an edit that must not fail halfway changes the selection without asking memory for the
// palette's links, and a failure that puts the selection back leaves the palette as it was.
// Show() then shows the palette the selection as it is: the one selected object, or that there
// are several. That may fail in its turn, the edit whole by then.
class InfoBoxSilence {
 public:
  InfoBoxSilence() : palette(gObjectInfoBox) { gObjectInfoBox = nullptr; }
  ~InfoBoxSilence() { gObjectInfoBox = palette; }
  InfoBoxSilence(const InfoBoxSilence&) = delete;
  InfoBoxSilence& operator=(const InfoBoxSilence&) = delete;
  void Show();

 private:
  ObjectInfoPalette* palette;
};
