// Selecting and deselecting a model object, its link with the object info palette, and hiding
// and showing it.
#include "ObjectInfoRecord.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLUser3DObject.h"

VLArray* gCurrentSelection = nullptr;
ObjectInfoPalette* gObjectInfoBox = nullptr;

namespace {

VLUser3DObject* SelectedAt(long index) { return static_cast<VLUser3DObject*>(gCurrentSelection->PointerAt(index)); }

// The holds that live, and whether the palette missed a notice of the selection or the objects.
int gPaletteHolds = 0;
bool gPaletteBehind = false;

}  // namespace

// ---- The palette's notices ----

ObjectInfoPalette* ListeningPalette() {
  if (!gObjectInfoBox) return nullptr;
  if (gPaletteHolds > 0) {
    gPaletteBehind = true;
    return nullptr;
  }
  return gObjectInfoBox;
}

void PaletteFellBehind() { gPaletteBehind = true; }

void TellPalette(const std::function<void()>& tell) {
  // The edit around it goes on: the palette, let go of its object, is behind and is shown the
  // selection again when a hold next ends, which tells what fails there.
  CatchFailures(tell, [](std::exception_ptr) {
    if (gObjectInfoBox) gObjectInfoBox->LetGoOfShownObject();
    PaletteFellBehind();
  });
}

void PaletteFollowsSelection() { TellPalette(ShowSelectionInPalette); }

void ShowSelectionInPalette() {
  ObjectInfoPalette* palette = ListeningPalette();
  if (!palette) return;
  gPaletteBehind = false;
  const long count = gCurrentSelection ? gCurrentSelection->GetNumItems() : 0;
  if (count == 0) {
    palette->ShowNothingSelected();
  } else if (count > 1) {
    palette->ShowMultipleSelection();
  } else {
    VLUser3DObject* one = SelectedAt(1);
    // Whatever else the palette showed goes first, so that a value typed after a failure below
    // reaches no object; the object shown already keeps its fields (and the keys).
    if (!palette->PaletteCollaborator()->HasProvider(one)) palette->LetGoOfShownObject();
    one->ConnectInfoBox();
  }
}

InfoBoxSilence::InfoBoxSilence() { ++gPaletteHolds; }

InfoBoxSilence::~InfoBoxSilence() {
  if (held) --gPaletteHolds;
}

void InfoBoxSilence::Show() {
  if (!held) return;
  held = false;
  --gPaletteHolds;
  if (gPaletteHolds == 0 && gPaletteBehind) ShowSelectionInPalette();
}

// ---- Selecting ----

void VLUser3DObject::Select() {
  if (selected || hidden || !IsSelectable() || !gCurrentSelection) return;
  // Listed first: when the list cannot grow the object stays unselected.
  gCurrentSelection->AppendPointer(this);
  faceMode = 0;
  selected = 1;
  // Beyond two the palette already says that there are several.
  if (gCurrentSelection->GetNumItems() <= 2) PaletteFollowsSelection();
}

void VLUser3DObject::SelectFace(SInt16 face) {
  if (hidden || !IsSelectable()) return;
  Select();
  // Face mode belongs to a selected object only: without a selection list nothing was selected.
  if (!selected) return;
  faceMode = 1;
  currentFace = face;
}

void VLUser3DObject::SelectHit(const Vector3d*, const Vector3d*, double, SInt16) { Select(); }

void VLUser3DObject::ToggleSelection() {
  if (hidden || !IsSelectable()) return;
  if (selected)
    Deselect();
  else
    Select();
}

void VLUser3DObject::ConnectInfoBox() {
  ObjectInfoPalette* listening = ListeningPalette();
  if (!listening) return;
  CCollaborator* palette = listening->PaletteCollaborator();
  // Both links or neither: a link that cannot be made (memory run out) is let go whole, the
  // palette shows no object and is behind, and the failure goes on to be told.
  CatchFailures(
      [this, palette] {
        palette->AttachToProvider(this);
        AttachToProvider(palette);
        NotifyInfoBox(kInfoShowMe);
      },
      [this](std::exception_ptr failure) {
        DisconnectInfoBox();
        PaletteFellBehind();
        std::rethrow_exception(failure);
      });
}

void VLUser3DObject::DisconnectInfoBox() {
  if (!gObjectInfoBox) return;
  CCollaborator* palette = gObjectInfoBox->PaletteCollaborator();
  DetachFromProvider(palette);
  palette->DetachFromProvider(this);
}

void VLUser3DObject::Deselect() {
  if (!selected) return;
  selected = 0;
  faceMode = 0;
  if (!gCurrentSelection) return;
  gCurrentSelection->Remove(this);
  // An object with a current opening leaves the palette to the opening's owner.
  if (currentOpening != -1) {
    if (gObjectInfoBox) PaletteFellBehind();
    return;
  }
  // Beyond one the palette already says that there are several.
  if (gCurrentSelection->GetNumItems() <= 1) PaletteFollowsSelection();
}

namespace {

// DeselectEach over the objects `each` passes to its visitor in turn.
template <class Each>
void DeselectVisited(const Each& each) {
  // With none of them selected the list is not gone over at all.
  bool anySelected = false;
  each([&anySelected](VLUser3DObject* object) { anySelected = anySelected || (object && object->selected); });
  if (!anySelected) return;
  VLArray* list = gCurrentSelection;
  bool deselected = false;
  {
    SelectionSetAside aside;
    each([&deselected](VLUser3DObject* object) {
      if (!object || !object->selected) return;
      object->Deselect();
      deselected = true;
    });
  }
  if (!list || !deselected) return;
  if (list->GetNumItems() <= 1) PaletteFollowsSelection();
}

}  // namespace

void DeselectEach(const std::vector<VLUser3DObject*>& objects) {
  DeselectVisited([&objects](const auto& visit) {
    for (VLUser3DObject* object : objects) visit(object);
  });
}

void DeselectEach(VLArray* objects, long first) {
  DeselectVisited([objects, first](const auto& visit) {
    for (long i = objects ? objects->GetNumItems() : 0; i >= first && i >= 1; --i)
      visit(static_cast<VLUser3DObject*>(objects->PointerAt(i)));
  });
}

SelectionSetAside::~SelectionSetAside() {
  gCurrentSelection = list;
  if (list) list->RemovePointersIf([](const void* item) { return !static_cast<const VLUser3DObject*>(item)->selected; });
}

void VLUser3DObject::ForceDeselect() {
  if (!selected) return;
  selected = 0;
  faceMode = 0;
  if (gCurrentSelection) gCurrentSelection->Remove(this);
  // Also from a destructor (a group's): the links go, which allocates nothing, and the palette
  // is shown what remains when it next can.
  DisconnectInfoBox();
  if (gObjectInfoBox) PaletteFellBehind();
}

void VLUser3DObject::NotifyInfoBox(SInt32 reason) {
  SetArrayPointers();
  if (!ListeningPalette()) return;
  TellPalette([this, reason] {
    ObjectInfoRecord info;
    FillInfoRecord(&info);
    NotifyDependents(reason, &info);
  });
}

void VLUser3DObject::FillInfoRecord(ObjectInfoRecord* info) {
  GetReferencePoint(&info->position);
  GetSize(&info->size, nullptr, nullptr, nullptr);
  info->angle = rotationAngle;
  info->name = name ? name : "";
  info->phase = phase;
  info->materialId = GetMaterialIndex();
}

void VLUser3DObject::Hide() {
  hidden = 1;
  Deselect();
}

void VLUser3DObject::Show() {
  if (!hidden) return;
  hidden = 0;
  MarkChanged();
}
