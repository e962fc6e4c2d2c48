// The object info palette: a floating window (resource 129), one at a time (gObjectInfoBox),
// showing the one selected object's reference point, angle, size, footprint area, name, phase
// and material. The palette and the shown object are each other's provider and dependent, and
// exchange ObjectInfoRecords (ObjectInfoRecord.h): the object reports its moves, turns and edits
// (500, 501, 502), asks to be shown (504) or let go (503); values typed into the palette go back
// as 500 (position), 505 (size) and 501 (angle), in that order. A name typed there is written
// into the object at once; a phase or material chosen from the lists is given to it at once.
// Nothing the palette does is undoable: after an edit the application keeps no task.
//
// The document opening the palette links it (VLDocument::LinkObjectInfoBox): the palette hears
// the document (2010 deactivated, 2000 disposed: closed or reverted; 2013 the material list
// published, the lists filled again) and its material list and set (333 materials removed,
// 'ARR0', 'ARR1', 'ARR4' set changes); the document hears 2014 (a list choice marks it changed).
// After 2010 or 2000 the palette shows "No Object Selected" with its fields cleared (0.0, taking
// no clicks) and empty lists until a document in front publishes its own: a window of another
// kind in front (a 3D scene) has nothing the palette shows. With no object shown, typed values
// change nothing.
#pragma once

#include <functional>
#include <string>

#include "CDirector.h"
#include "ObjectInfoRecord.h"
#include "QuickDraw.h"
#include "Selection.h"

class CEditText;
class CFeetInchesPane;
class CTextEntryPane;
class D3TMaterialList;
class ObjectInfoComboBox;
class VLUser3DObject;

class CObjectInfoBox : public CDirector, public ObjectInfoPalette {
  VL_REGISTERED_CLASS(CObjectInfoBox, CDirector)

 public:
  static constexpr SInt16 kWindowID = 129;
  static constexpr SInt16 kWindowWidth = 126;
  // The value fields in their order, then the name field (SelectField's indices).
  enum : SInt16 { kFieldX, kFieldY, kFieldZ, kFieldAngle, kFieldEastWest, kFieldNorthSouth, kFieldVert, kFieldArea,
                  kNameField };
  static constexpr SInt16 kValueFields = 8;
  static constexpr SInt16 kLabels = 14;
  // The gap between the document window and the palette, and its top.
  static constexpr SInt16 kPlaceGap = 35;
  static constexpr SInt16 kPlaceTop = 40;
  // A drop-down list's choice marks the document changed.
  static constexpr long kMarkDocumentChanged = 2014;
  // The longest name the palette writes into an object, as the native record holds it.
  static constexpr long kMaxNameLength = 255;

  CObjectInfoBox() = default;

  // The director under the supervisor, its window built and placed beside the document window's
  // frame; no object shown ("No Object Selected"). It becomes gObjectInfoBox.
  void IObjectInfoBox(CDirectorOwner* supervisor, const Rect* documentFrame);
  // Lets go of the shown object (both links), clears gObjectInfoBox, then goes as a director.
  void Dispose() override;

  // ---- ObjectInfoPalette ----
  CCollaborator* PaletteCollaborator() override { return this; }
  // Lets go of a shown object; title "Multiple Objects Selected".
  void ShowMultipleSelection() override;
  // Lets go of a shown object; title "No Object Selected".
  void ShowNothingSelected() override;
  // Both links with the shown object undone and no object shown; the fields stay as they are.
  void LetGoOfShownObject() override;
  // Every value field shown again in the current formats (after a change of units).
  void RefreshValues() override;

  // The field (kFieldX .. kNameField) with its whole text selected, active and the command
  // target. Nothing for another index.
  virtual void SelectField(SInt16 index);
  // As a director; then, with an object shown, the focus in the x field.
  void ActivateWindow() override;
  // The broadcasts of the shown object, the document, the material list and the drop-down lists
  // (see the header's opening lines). Only a list's choice raises; a notice whose drawing fails
  // leaves the palette drawn in part (see Draw).
  void ProviderChanged(CCollaborator* provider, long reason, void* info) override;
  // Return, Enter and Tab apply the typed values (Tab then moves to the next field: x, y, z,
  // Angle, E-W, N-S, Vert, name, x); other keys go to the supervisor. Either way the typed
  // coordinates of the location bar are forgotten.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // Close closes the palette; the other commands are the front document's, through its view
  // pane, so that the menus work while a field has the keys.
  void DoCommand(long command) override;
  // As a director, then the current view pane's.
  void UpdateMenus() override;

  // Links with the object and shows the record: fields, lists, size labels, title by type. Raises
  // only when a link cannot be made, the palette then as it was.
  void ShowObject(VLUser3DObject* object, const ObjectInfoRecord& record);
  // Lets go of the shown object (both links); fields 0.0, the lists and name empty. The title
  // stays. Never raises.
  void ClearObject();
  // The phases of gCurrentPhases, in order, with none chosen.
  void FillPhaseList();
  // "none", then the material list's names in set order, with none chosen.
  void FillMaterialList();
  // Both lists without items, and no material list heard of.
  void EmptyLists();
  // Moves the window beside the rectangle (see Placement), 24 wider and 1 higher than its
  // resource, and shows it.
  void PlaceWindow(const Rect* documentFrame, SInt16 width);
  // Top 40, or 310 while the phases window is open; left 35 beyond the frame's right edge,
  // pulled back to 35 + width inside the client area's right edge; neither below 0. (v, h).
  static Point Placement(const Rect& documentFrame, const Rect& clientArea, SInt16 width, Boolean phasesOpen);

  // ---- Queries (tests and the document) ----
  VLUser3DObject* GetShownObject() const;
  std::string GetTitle() const;
  // The label text of the row (0 the title .. 13 "Material").
  std::string GetLabel(SInt16 row) const;
  CFeetInchesPane* GetValueField(SInt16 index) const;
  CTextEntryPane* GetNameField() const { return nameField; }
  ObjectInfoComboBox* GetPhaseList() const { return phaseList; }
  ObjectInfoComboBox* GetMaterialList() const { return materialList; }
  const std::string& GetStoredName() const { return name; }

 protected:
  void BuildWindow(const Rect* documentFrame);
  // Runs what draws the palette. A failure there lets go of the shown object and leaves the
  // palette behind the selection (PaletteFellBehind), to be shown it again; it goes no further.
  void Draw(const std::function<void()>& draw);
  // ProviderChanged's notices but a list's choice.
  void Hear(CCollaborator* provider, long reason, void* info);
  // Sets a label's text.
  void SetLabel(SInt16 row, const char* text);
  // The phase list's item of the phase (none when the list has none) and the material list's
  // of the material ("none" for 0 or an id the list does not know).
  void SelectListItems(SInt16 shownPhase, SInt32 shownMaterial);
  // "E-W", "N-S", "Vert" for no rotation, else "L", "W", "H".
  void ShowSizeLabels(double shownAngle);
  // The record of what the palette holds now.
  ObjectInfoRecord CurrentRecord() const;
  // Applies the fields' values (DoKeyDown's Return, Enter and Tab); false, with a beep and the
  // focus in the field, when a field left with typed text cannot read it: nothing is applied.
  bool ApplyTypedValues();
  // Writes the name field's text into the shown object when it differs from its name.
  void ApplyName();
  // A choice of item k (1-based) in a drop-down list.
  void ListChoice(const CCollaborator* source, long item);
  // The index of the command target among the fields, -1 when it is none of them.
  SInt16 TargetField() const;
  // Drops the shown object when it went without a word (disposed with its document), the fields
  // cleared as ClearObject clears them.
  void ForgetDisposedObject();
  // The document's material list for a list choice: the one published, else the front one.
  D3TMaterialList* Materials() const;

  Vector3d location;
  Vector3d size;
  double angle = 0.0;
  // The shown object's name, as shown: refreshes show it, outgoing records carry it.
  std::string name;
  SInt16 phase = 0;
  SInt32 materialId = 0;
  VLUser3DObject* shownObject = nullptr;
  CEditText* labels[kLabels] = {};           // the window's
  CFeetInchesPane* valueFields[kValueFields] = {};  // the window's
  CTextEntryPane* nameField = nullptr;       // the window's
  ObjectInfoComboBox* phaseList = nullptr;   // the window's
  ObjectInfoComboBox* materialList = nullptr;  // the window's
  D3TMaterialList* materials = nullptr;      // the document's, from 2013; not owned
};
