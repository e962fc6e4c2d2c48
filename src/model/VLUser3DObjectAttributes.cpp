// Colour, phase, visibility and the object's material: its id and the copy that carries the
// material from one document to another through copy and paste.
#include <new>

#include "ColorPicker.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "PhaseRecord.h"
#include "Resources.h"
#include "VLUser3DObject.h"

// White until the user picks a colour: shaded views light it, wireframes draw it at half, in grey.
RGBColor gDefaultObjectColor{0xFFFF, 0xFFFF, 0xFFFF};

namespace {

constexpr SInt16 kPromptStrings = 2600;
constexpr SInt16 kColorPrompt = 1;

// Shifting drops each channel's lowest bit, so white's 0xFFFF becomes 0x7FFF; the parameter itself
// is untouched.
RGBColor HalfOf(const RGBColor& colour) {
  return RGBColor{UInt16(colour.red >> 1), UInt16(colour.green >> 1), UInt16(colour.blue >> 1)};
}

}  // namespace

Boolean AskObjectColor(const RGBColor& from, RGBColor* chosen) {
  Str255 prompt;
  PortGetListString(prompt, kPromptStrings, kColorPrompt);
  return PortGetColor(Point{0, 0}, prompt, &from, chosen);
}

// When the picker returns false, nothing changes. Otherwise the choice also becomes the default
// object colour, which SetColor leaves alone.
Boolean VLUser3DObject::ChooseColor() {
  RGBColor chosen;
  if (!AskObjectColor(color, &chosen)) return false;
  color = chosen;
  drawColor = HalfOf(chosen);
  gDefaultObjectColor = chosen;
  changed = 1;
  return true;
}

void VLUser3DObject::SetColor(const RGBColor* colour) {
  color = *colour;
  drawColor = HalfOf(*colour);
  changed = 1;
}

RGBColor* VLUser3DObject::GetColor(RGBColor* out) {
  *out = color;
  return out;
}

// An object that is not visible keeps its flags as they were. On a visible one, changed makes Draw
// project again and needsRedraw makes it recompute the screen bounds.
Boolean VLUser3DObject::MarkChanged() {
  if (!IsVisible()) return false;
  changed = 1;
  needsRedraw = 1;
  return true;
}

// Openings count as visible before hidden or the phase is looked at. For other objects, a phase
// without a record means not visible.
Boolean VLUser3DObject::IsVisible() {
  if (typeCode == kObjectTypeOpening) return true;
  if (hidden) return false;
  PhaseRecord record;
  return FindPhaseRecord(phase, &record) && record.visible;
}

Boolean VLUser3DObject::IsSelectable() {
  PhaseRecord record;
  return FindPhaseRecord(phase, &record) && record.visible && record.selectable;
}

void VLUser3DObject::SetPhase(SInt16 newPhase) { phase = newPhase; }

void VLUser3DObject::SetMaterialIndex(SInt32 id) { materialId = id; }

SInt32 VLUser3DObject::GetMaterialIndex() { return materialId; }

// Runs before UpdateMaterialObject, which needs the copy made here. The old copy is deleted only
// once the id is found; if allocation fails, materialObject is null and UpdateMaterialObject
// returns early.
void VLUser3DObject::CreateMaterialObject(D3TMaterialList* materials) {
  if (materialId <= 0 || !materials) return;
  D3TMaterial* material = nullptr;
  if (!materials->GetMaterial(materialId, &material)) {
    // No dangling id: the object has no material.
    materialId = 0;
    return;
  }
  delete materialObject;
  materialObject = new (std::nothrow) D3TMaterial(*material);
  if (materialObject) materialObject->DetachFromList();
}

// Matches by name, since the id came from another document's list. Without a match, a second copy
// is added under a new id.
void VLUser3DObject::UpdateMaterialObject(D3TMaterialList* materials) {
  if (materialId <= 0 || !materialObject || !materials) return;
  SInt32 id = 0;
  if (materials->FindByName(materialObject->GetName(), nullptr, &id)) {
    materialId = id;
    return;
  }
  id = materials->NewMaterialId();
  auto* copy = new (std::nothrow) D3TMaterial(*materialObject);
  if (!copy) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  materials->AddMaterial(id, copy);
  // Set only after the add, so running out of memory leaves the old id and materialObject in
  // place.
  materialId = id;
  delete materialObject;
  materialObject = nullptr;
}
