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

}  // namespace

void VLUser3DObject::Select() {
  if (selected || hidden || !IsSelectable() || !gCurrentSelection) return;
  // Listed first: when the list cannot grow the object stays unselected.
  gCurrentSelection->AppendPointer(this);
  faceMode = 0;
  selected = 1;
  if (!gObjectInfoBox) return;
  const long count = gCurrentSelection->GetNumItems();
  if (count == 1) {
    ConnectInfoBox();
  } else if (count == 2) {
    // The palette showed the first object; now it shows that there are several.
    TellPalette([] {
      VLUser3DObject* first = SelectedAt(1);
      first->NotifyDependents(kInfoDeselected, nullptr);
      first->DisconnectInfoBox();
      gObjectInfoBox->ShowMultipleSelection();
    });
  }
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
  if (!gObjectInfoBox) return;
  CCollaborator* palette = gObjectInfoBox->PaletteCollaborator();
  // The palette follows the selection from within edits that must complete: a link that cannot
  // be made (memory run out) is let go whole, and the palette shows no object, as for none
  // selected. The selection itself stands.
  CatchFailures(
      [this, palette] {
        palette->AttachToProvider(this);
        AttachToProvider(palette);
        NotifyInfoBox(kInfoShowMe);
      },
      [this](std::exception_ptr) { DisconnectInfoBox(); });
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
  if (gCurrentSelection) gCurrentSelection->Remove(this);
  // An object with a current opening left the palette to that opening.
  if (currentOpening != -1 || !gObjectInfoBox || !gCurrentSelection) return;
  const long remaining = gCurrentSelection->GetNumItems();
  if (remaining == 0) {
    TellPalette([this] { NotifyDependents(kInfoDeselected, nullptr); });
    DisconnectInfoBox();
  } else if (remaining == 1) {
    SelectedAt(1)->ConnectInfoBox();
  }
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
  VLUser3DObject* last = nullptr;
  bool lastHadOpening = false;
  long deselected = 0;
  {
    SelectionSetAside aside;
    each([&](VLUser3DObject* object) {
      if (!object || !object->selected) return;
      lastHadOpening = object->currentOpening != -1;
      object->Deselect();
      last = object;
      ++deselected;
    });
  }
  if (!list || !last || lastHadOpening || !gObjectInfoBox) return;
  const long remaining = list->GetNumItems();
  if (remaining == 0) {
    // One by one, the last would have been linked when it remained alone.
    if (deselected > 1) last->ConnectInfoBox();
    TellPalette([last] { last->NotifyDependents(kInfoDeselected, nullptr); });
    last->DisconnectInfoBox();
  } else if (remaining == 1) {
    SelectedAt(1)->ConnectInfoBox();
  }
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

void InfoBoxSilence::Show() {
  gObjectInfoBox = palette;
  if (!gObjectInfoBox || !gCurrentSelection) return;
  const long count = gCurrentSelection->GetNumItems();
  if (count == 0) return;
  // The palette lets go of what it showed, whatever that was, then links the one selected.
  gObjectInfoBox->ShowMultipleSelection();
  if (count == 1) SelectedAt(1)->ConnectInfoBox();
}

void VLUser3DObject::ForceDeselect() {
  if (!selected) return;
  selected = 0;
  faceMode = 0;
  if (gCurrentSelection) gCurrentSelection->Remove(this);
  TellPalette([this] { NotifyDependents(kInfoDeselected, nullptr); });
  DisconnectInfoBox();
}

void TellPalette(const std::function<void()>& tell) { CatchFailures(tell, [](std::exception_ptr) {}); }

void VLUser3DObject::NotifyInfoBox(SInt32 reason) {
  SetArrayPointers();
  if (!gObjectInfoBox) return;
  ObjectInfoRecord info;
  FillInfoRecord(&info);
  NotifyDependents(reason, &info);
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
