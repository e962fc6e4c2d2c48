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
// objects never see more of it. What it shows is its own to draw: a failure while it draws
// spoils only its picture, so that it lets go of its object and falls behind (PaletteFellBehind)
// rather than raise.
class ObjectInfoPalette {
 public:
  // The palette's side of the provider links with the object it shows.
  virtual CCollaborator* PaletteCollaborator() = 0;
  // Several objects are selected: the palette lets go of the object it showed and says so.
  virtual void ShowMultipleSelection() = 0;
  // Nothing is selected: the palette lets go of the object it showed and says so.
  virtual void ShowNothingSelected() = 0;
  // The palette lets go of the object it showed (both links) and shows nothing new; allocates
  // nothing.
  virtual void LetGoOfShownObject() = 0;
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
// then follows what remains once.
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

// The palette shows the selection as it is: the one selected object (its current opening for an
// owner with one), that several are selected, or that none is. While a hold (InfoBoxSilence)
// lives it only notes that the palette is behind, and the outermost hold shows it when it ends.
// Raises when the palette cannot be linked with the one selected object; the palette then shows
// no object and stays behind. Nothing without an open palette.
void ShowSelectionInPalette();

// The same after the selection changed, from within edits that must complete: never raises
// (TellPalette).
void PaletteFollowsSelection();

// Runs what tells the palette at once (outside a hold). What the palette cannot take (memory run
// out) leaves it with no object and behind, the links with it let go whole, and the edit around
// it goes on; the hold that next ends shows the palette the selection again and tells what fails
// there.
void TellPalette(const std::function<void()>& tell);

// The palette is behind the selection and the objects: the outermost hold's end (or, without a
// hold, the next) shows it the selection again. Allocates nothing.
void PaletteFellBehind();

// The open palette while it hears the objects' notices now; null while it is closed, and while a
// hold lives (the palette is then noted behind).
ObjectInfoPalette* ListeningPalette();

// The one way the palette's notices are held. While a hold lives the palette hears nothing of
// the selection and the objects: an edit changes the model and the selection without asking
// memory for the palette, and the palette is told once the change is whole. Show() ends the hold
// and, when it was the outermost one and the palette fell behind, shows the palette the selection
// (ShowSelectionInPalette, which may raise: the edit is whole by then). Holds nest: an inner
// hold's end shows nothing. Every event the application handles and every model command is held;
// an edit that must complete holds the palette itself as well.
class InfoBoxSilence {
 public:
  InfoBoxSilence();
  ~InfoBoxSilence();
  InfoBoxSilence(const InfoBoxSilence&) = delete;
  InfoBoxSilence& operator=(const InfoBoxSilence&) = delete;
  void Show();

 private:
  bool held = true;
};
