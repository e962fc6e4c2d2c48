// The object info palette. Sections: making and disposing; showing and clearing; notices;
// typed values; placement.
#include "palettes/CObjectInfoBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <new>

#include "Alerts.h"
#include "CApplication.h"
#include "CArray.h"
#include "CDesktop.h"
#include "CEditText.h"
#include "CFeetInchesPane.h"
#include "CPaneBorder.h"
#include "CTextEntryPane.h"
#include "CWindow.h"
#include "Commands.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "Events.h"
#include "ObjectInfoComboBox.h"
#include "PString.h"
#include "PhaseRecord.h"
#include "PhasesWindowLink.h"
#include "Screen.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLIndexedCluster.h"
#include "VLUser3DObject.h"
#include "ViewDrawingFlags.h"
#include "Windows.h"
#include "pane/CCrosshairLocator.h"
#include "pane/VLViewPane.h"

namespace {

constexpr SInt16 kFieldHeight = 12;
constexpr SInt16 kLabelFontSize = 9;
constexpr SInt16 kListFont = 3, kListFontSize = 9;
constexpr SInt16 kEntryLeft = 60, kEntryWidth = 82;
constexpr SInt16 kPrecision = 3;
constexpr int kListLeft = 40, kPhaseListTop = 169, kMaterialListTop = 191, kListWidth = 105;
// The closed list's height: a list of the platform is as high as it is made, where the system's
// own took its height from its font.
constexpr int kListHeight = 16;
constexpr int kListControl = 49;
// A typed value counts as a change only beyond this.
constexpr double kChangeTolerance = 0.01;
// The window grows beyond its resource by this much.
constexpr SInt16 kExtraWidth = 24, kExtraHeight = 1;
// The top while the phases window is open: below it (240 + 1.75 x 40).
constexpr SInt16 kTopBelowPhases = 240;

enum : SInt16 { kTitleRow = 0, kEastWestRow = 7, kNorthSouthRow = 8, kVertRow = 9 };

struct LabelPlace {
  const char* text;
  SInt16 left, width, top;
};
// The fixed texts, top to bottom: 13 apart, 5 more after the title, 2 more from "Area" on, 5
// more after "Obj Name" and 7 more after "Phase".
constexpr LabelPlace kLabelPlaces[CObjectInfoBox::kLabels] = {
    {"No Object Selected", 5, 126, 2}, {"Location", 5, 50, 20}, {"x", 13, 42, 33},      {"y", 13, 42, 46},
    {"z", 13, 42, 59},                 {"Angle", 13, 42, 72},   {"Size", 5, 50, 85},    {"E-W", 13, 42, 98},
    {"N-S", 13, 42, 111},              {"Vert", 13, 42, 124},   {"Area", 13, 42, 137},  {"Obj Name", 5, 50, 152},
    {"Phase", 5, 50, 172},             {"Material", 5, 50, 194}};
constexpr SInt16 kValueTops[CObjectInfoBox::kValueFields] = {33, 46, 59, 72, 98, 111, 124, 137};
constexpr SInt16 kNameTop = 152;

template <class T>
T* Made() {
  auto* made = new (std::nothrow) T;
  ThrowIfNil(made);
  return made;
}

const char* TitleOfType(SInt16 type) {
  switch (type) {
    case 0: return "Block";
    case 2: return "Group";
    case 3: return "Opening";
    case 5: return "Polyline";
    case 6: return "Polyhedron";
    case 7: return "Extrusion";
    default: return "Object";
  }
}

// The field's value replaces *held when it differs by more than the tolerance; answers whether
// it did.
bool TakeChanged(const CFeetInchesPane* field, double* held) {
  if (!field) return false;
  const double typed = field->GetValue();
  if (!(std::fabs(typed - *held) > kChangeTolerance)) return false;
  *held = typed;
  return true;
}

void ForgetTypedCoordinates() {
  if (!gTypedLock) return;
  gTypedLock = gTypedLockX = gTypedLockY = gTypedLockZ = 0;
}

std::string TextOf(CAbstractText* text) {
  if (!text) return {};
  const long length = text->GetLength();
  if (length <= 0) return {};
  // A text that cannot be copied out (memory run out) is no empty text: a name typed would be
  // dropped without a word.
  Handle handle = text->GetTextHandle();
  ThrowIfNoMemory(handle ? *handle : nullptr);
  return std::string(*handle, std::size_t(length));
}

}  // namespace

// ---- Making and disposing ----

void CObjectInfoBox::IObjectInfoBox(CDirectorOwner* supervisor, const Rect* documentFrame) {
  Init(supervisor);
  gObjectInfoBox = this;
  BuildWindow(documentFrame);
}

void CObjectInfoBox::BuildWindow(const Rect* documentFrame) {
  auto* window = Made<CWindow>();
  SetWindow(window);
  window->Init(kWindowID, true, gDesktop, this);
  window->SetWindowFlag(true);
  {
    // Both lists draw in the window's font.
    PortStateKeeper keep(window->GetMacPort());
    PortSetPort(window->GetMacPort());
    PortTextFont(kListFont);
    PortTextFace(0);
    PortTextSize(kListFontSize);
  }
  PlaceWindow(documentFrame, kWindowWidth);

  for (SInt16 row = 0; row < kLabels; ++row) {
    const LabelPlace& place = kLabelPlaces[row];
    auto* label = Made<CEditText>();
    label->IEditText(window, this, place.width, kFieldHeight, place.left, place.top, sizFIXEDLEFT, sizFIXEDTOP,
                     place.width);
    label->SetFontSize(kLabelFontSize);
    label->SetFontName(Str255("Geneva"));
    label->SetWantsClicks(false);
    if (row == kTitleRow) label->SetBorder(new (std::nothrow) CPaneBorder(kBorderBottom));
    labels[row] = label;
  }
  for (SInt16 i = 0; i < kValueFields; ++i) {
    auto* field = Made<CFeetInchesPane>();
    field->IVLLocationPane(window, this, kEntryWidth, kFieldHeight, kEntryLeft, kValueTops[i], sizFIXEDLEFT,
                           sizFIXEDTOP, kEntryWidth, 0.0, -1);
    field->SetKind(i == kFieldAngle ? CFeetInchesPane::kAngle : i == kFieldArea ? CFeetInchesPane::kArea : 1);
    field->SetWantsClicks(false);
    field->SetPrecision(kPrecision);
    field->SetAlignment(cmdAlignRight);
    if (i != kFieldArea) field->SetBorder(new (std::nothrow) CPaneBorder(kBorderFrame));
    valueFields[i] = field;
  }
  nameField = Made<CTextEntryPane>();
  // One long line: a name may be longer than the field is wide.
  nameField->ITextEntryPane(window, this, kEntryWidth, kFieldHeight, kEntryLeft, kNameTop, sizFIXEDLEFT, sizFIXEDTOP,
                            -1);
  nameField->SetFontSize(kLabelFontSize);
  nameField->SetWantsClicks(false);
  nameField->SetBorder(new (std::nothrow) CPaneBorder(kBorderFrame));
  for (SInt16 row = 0; row < kLabels; ++row) SetLabel(row, kLabelPlaces[row].text);

  phaseList = new (std::nothrow) ObjectInfoComboBox(window, kListLeft, kPhaseListTop, kListWidth, kListHeight,
                                                    kListControl);
  ThrowIfNil(phaseList);
  materialList = new (std::nothrow) ObjectInfoComboBox(window, kListLeft, kMaterialListTop, kListWidth, kListHeight,
                                                       kListControl);
  ThrowIfNil(materialList);
  window->Show();
  // A floating window is never the active window, but its panes work as an active window's do.
  window->CView::Activate();
}

void CObjectInfoBox::Dispose() {
  // No object may keep the palette as its provider or dependent.
  ClearObject();
  if (gObjectInfoBox == this) gObjectInfoBox = nullptr;
  // The view pane takes the keys again when a field had them.
  if (gCurrentViewPane && TargetField() >= 0) gCurrentViewPane->BecomeCommandTarget(true);
  std::fill(std::begin(labels), std::end(labels), nullptr);
  std::fill(std::begin(valueFields), std::end(valueFields), nullptr);
  nameField = nullptr;
  phaseList = materialList = nullptr;
  materials = nullptr;
  CDirector::Dispose();
}

// ---- Showing and clearing ----

void CObjectInfoBox::SetLabel(SInt16 row, const char* text) {
  if (row >= 0 && row < kLabels && labels[row]) labels[row]->SetTextPtr(text, long(std::strlen(text)));
}

void CObjectInfoBox::ShowSizeLabels(double shownAngle) {
  const bool turned = shownAngle != 0.0;
  SetLabel(kEastWestRow, turned ? "L" : "E-W");
  SetLabel(kNorthSouthRow, turned ? "W" : "N-S");
  SetLabel(kVertRow, turned ? "H" : "Vert");
}

void CObjectInfoBox::Draw(const std::function<void()>& draw) {
  // What the palette shows is all that a failure here spoils: it lets go of its object, so that
  // typed values reach nothing, and is shown the selection again when the program next can.
  CatchFailures(draw, [this](std::exception_ptr) {
    LetGoOfShownObject();
    PaletteFellBehind();
  });
}

void CObjectInfoBox::ShowObject(VLUser3DObject* object, const ObjectInfoRecord& record) {
  if (!object) return;
  // Both links or neither; a failure goes on with the palette as it was.
  const bool linked = HasProvider(object);
  AttachToProvider(object);
  CatchFailures([&] { object->AttachToProvider(this); },
                [&](std::exception_ptr failure) {
                  if (!linked) DetachFromProvider(object);
                  std::rethrow_exception(failure);
                });
  shownObject = object;
  Draw([&] {
    if (itsWindow && !itsWindow->IsVisible()) itsWindow->Activate();
    SelectListItems(record.phase, record.materialId);
    location = record.position;
    size = record.size;
    angle = record.angle;
    phase = record.phase;
    materialId = record.materialId;
    name = record.name;

    const double shown[kValueFields] = {location.x, location.y, location.z, angle, size.x, size.y, size.z,
                                        size.x * size.y};
    for (SInt16 i = 0; i < kValueFields; ++i) {
      if (!valueFields[i]) continue;
      if (i != kFieldArea) valueFields[i]->SetWantsClicks(true);
      valueFields[i]->SetValue(shown[i]);
    }
    if (nameField) {
      nameField->SetWantsClicks(true);
      nameField->SetTextPtr(name.data(), long(name.size()));
    }
    ShowSizeLabels(angle);
    SetLabel(kTitleRow, TitleOfType(object->typeCode));
  });
}

void CObjectInfoBox::SelectListItems(SInt16 shownPhase, SInt32 shownMaterial) {
  if (phaseList) {
    const long index = gCurrentPhases ? gCurrentPhases->IndexOfKey(shownPhase) : 0;
    phaseList->Select(int(index) - 1);
    phaseList->Redraw();
  }
  if (materialList) {
    D3TMaterialList* list = Materials();
    materialList->Select(list ? int(list->HasMaterial(shownMaterial)) : 0);
    materialList->Redraw();
  }
}

void CObjectInfoBox::ForgetDisposedObject() {
  // An object disposed while shown took its links with it: the pointer is all that is left, and
  // the fields show what is no one's.
  if (!shownObject || HasProvider(shownObject)) return;
  shownObject = nullptr;
  ClearObject();
}

void CObjectInfoBox::LetGoOfShownObject() {
  // An object disposed while shown took its links with it: the pointer is all that is left.
  if (shownObject && HasProvider(shownObject)) {
    DetachFromProvider(shownObject);
    shownObject->DetachFromProvider(this);
  }
  shownObject = nullptr;
}

void CObjectInfoBox::ClearObject() {
  LetGoOfShownObject();
  Draw([this] {
    if (phaseList) phaseList->Select(-1);
    if (materialList) materialList->Select(-1);
    for (SInt16 i = 0; i < kValueFields; ++i) {
      if (!valueFields[i]) continue;
      valueFields[i]->SetValue(0.0);
      valueFields[i]->SetWantsClicks(false);
    }
    if (nameField) {
      nameField->SetWantsClicks(false);
      nameField->SetTextPtr("", 0);
    }
  });
}

void CObjectInfoBox::ShowMultipleSelection() {
  ForgetDisposedObject();
  if (shownObject) ClearObject();
  Draw([this] { SetLabel(kTitleRow, "Multiple Objects Selected"); });
}

void CObjectInfoBox::ShowNothingSelected() {
  ForgetDisposedObject();
  // Also when nothing is shown: the title may still name the kind of an object let go.
  if (shownObject) ClearObject();
  Draw([this] { SetLabel(kTitleRow, "No Object Selected"); });
}

void CObjectInfoBox::RefreshValues() {
  for (CFeetInchesPane* field : valueFields)
    if (field) field->ShowValue();
}

void CObjectInfoBox::SelectField(SInt16 index) {
  CTextEntryPane* field = index == kNameField ? nameField : GetValueField(index);
  if (!field) return;
  field->SetSelection(0, 999, true);
  field->Activate();
  field->BecomeCommandTarget(true);
}

void CObjectInfoBox::ActivateWindow() {
  CDirector::ActivateWindow();
  ForgetDisposedObject();
  if (shownObject) SelectField(kFieldX);
}

void CObjectInfoBox::FillPhaseList() {
  if (!gCurrentPhases || !phaseList) return;
  phaseList->Clear();
  for (long i = 1; i <= gCurrentPhases->GetNumItems(); ++i) {
    PhaseRecord record;
    gCurrentPhases->GetItem(&record, i);
    const std::string text(reinterpret_cast<const char*>(record.name + 1), record.name[0]);
    phaseList->AddItem(text.c_str());
  }
  phaseList->Select(-1);
  phaseList->Redraw();
}

void CObjectInfoBox::EmptyLists() {
  materials = nullptr;
  for (ObjectInfoComboBox* list : {phaseList, materialList}) {
    if (!list) continue;
    list->Clear();
    list->Redraw();
  }
}

void CObjectInfoBox::FillMaterialList() {
  D3TMaterialList* list = Materials();
  if (!list || !materialList) return;
  materialList->Clear();
  materialList->AddItem("none");
  D3TMaterial* material = nullptr;
  SInt32 id = 0;
  for (Boolean more = list->GetFirstMaterial(&material, &id); more; more = list->GetNextMaterial(&material, &id)) {
    if (!material) continue;
    const ConstStringPtr text = material->GetName();
    const std::string shown = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
    materialList->AddItem(shown.c_str());
  }
  materialList->Select(-1);
  materialList->Redraw();
}

// ---- Notices ----

D3TMaterialList* CObjectInfoBox::Materials() const {
  // The list the document published, while the palette still hears it: a closed document's
  // list is gone with its links.
  return materials && HasProvider(materials) ? materials : nullptr;
}

ObjectInfoRecord CObjectInfoBox::CurrentRecord() const {
  ObjectInfoRecord record;
  record.position = location;
  record.size = size;
  record.angle = angle;
  record.name = name;
  record.phase = phase;
  record.materialId = materialId;
  return record;
}

void CObjectInfoBox::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  if (reason == ObjectInfoComboBox::kEntryChosen) {
    // A choice in a list is an edit of the object: a failure there is told.
    ForgetDisposedObject();
    NotifyDependents(kMarkDocumentChanged, nullptr);
    if (shownObject && info) ListChoice(provider, *static_cast<const SInt32*>(info));
    return;
  }
  // A notice is heard whole; what is only drawn of it fails alone.
  Draw([&] { Hear(provider, reason, info); });
}

void CObjectInfoBox::Hear(CCollaborator* provider, long reason, void* info) {
  ForgetDisposedObject();
  const auto* record = static_cast<const ObjectInfoRecord*>(info);
  const bool fromShown = shownObject && provider == shownObject;
  switch (reason) {
    case D3TMaterialList::kMaterialsRemoved:
      if (!shownObject) return;
      CDirector::DeactivateWindow();
      ActivateWindow();
      {
        ObjectInfoRecord again = CurrentRecord();
        again.phase = shownObject->phase;
        again.materialId = shownObject->GetMaterialIndex();
        ShowObject(shownObject, again);
      }
      return;
    case kArrayInserted:
    case kArrayDeleted:
    case kArrayReplaced:
      if (!shownObject) return;
      ActivateWindow();
      ShowObject(shownObject, CurrentRecord());
      return;
    case kInfoMoved:
      if (!fromShown || !record) return;
      location = record->position;
      for (SInt16 i = kFieldX; i <= kFieldZ; ++i)
        if (valueFields[i]) valueFields[i]->SetValue(i == kFieldX ? location.x : i == kFieldY ? location.y : location.z);
      return;
    case kInfoRotated: {
      if (!fromShown || !record) return;
      location = record->position;
      size = record->size;
      // From the turned object's angle: a typed angle is already the palette's own.
      ShowSizeLabels(record->angle);
      angle = record->angle;
      const double shown[7] = {location.x, location.y, location.z, angle, size.x, size.y, size.z};
      for (SInt16 i = 0; i < 7; ++i)
        if (valueFields[i]) valueFields[i]->SetValue(shown[i]);
      return;
    }
    case kInfoChanged: {
      if (!fromShown || !record) return;
      location = record->position;
      size = record->size;
      angle = record->angle;
      phase = record->phase;
      materialId = record->materialId;
      // A rename elsewhere reaches a later refresh and the outgoing records.
      name = record->name;
      const double shown[kValueFields] = {location.x, location.y, location.z, angle, size.x, size.y, size.z,
                                          size.x * size.y};
      for (SInt16 i = 0; i < kValueFields; ++i)
        if (valueFields[i]) valueFields[i]->SetValue(shown[i]);
      ShowSizeLabels(angle);
      SetLabel(kTitleRow, TitleOfType(shownObject->typeCode));
      return;
    }
    case kInfoDeselected:
      // Also when nothing is shown: a document that comes to the front with nothing selected
      // says so after the one before it let go of its object (2010), whose kind the title
      // would otherwise still name.
      if (shownObject) ClearObject();
      SetLabel(kTitleRow, "No Object Selected");
      return;
    case kInfoShowMe: {
      auto* object = dynamic_cast<VLUser3DObject*>(provider);
      if (!object || !record) return;
      // The object shown already keeps its fields, and the keys when a field has them.
      if (shownObject && shownObject != object) ClearObject();
      ShowObject(object, *record);
      return;
    }
    case VLDocument::kDocumentDeactivated:
    case VLDocument::kDocumentDisposed:
      // What the palette showed belongs to the document that went back, or is going (closed, or
      // reverted: its file opened again as another document): another document coming to the
      // front publishes its own lists and selection; a window of another kind (a 3D scene) has
      // no object the palette shows.
      ClearObject();
      EmptyLists();
      SetLabel(kTitleRow, "No Object Selected");
      return;
    case VLDocument::kMaterialListChanged:
      materials = static_cast<D3TMaterialList*>(info);
      FillPhaseList();
      FillMaterialList();
      // The lists change under a shown object too (a drawing import adds the phases of its
      // layers after it selected what it made; unused materials go): it stays shown in them.
      if (shownObject) SelectListItems(phase, materialId);
      return;
    default:
      CDirector::ProviderChanged(provider, reason, info);
      return;
  }
}

void CObjectInfoBox::ListChoice(const CCollaborator* source, long item) {
  if (!shownObject || item < 1) return;
  if (source == phaseList) {
    if (!gCurrentPhases || item > gCurrentPhases->GetNumItems()) return;
    shownObject->SetPhase(SInt16(gCurrentPhases->KeyAt(item)));
    phase = shownObject->phase;
  } else if (source == materialList) {
    D3TMaterialList* list = Materials();
    if (!list) return;
    const SInt32 id = item == 1 ? 0 : list->GetMaterialId(item - 1);
    shownObject->SetMaterialIndex(id);
    list->SetCurrentMaterial(id);
    materialId = id;
  } else {
    return;
  }
  // The whole group takes the choice.
  shownObject->membersKeepSettings = 0;
  // Every window of the document shows the object in its phase (or not at all) and material.
  if (!gCurrentViewPane) return;
  if (gCurrentViewPane->document)
    gCurrentViewPane->document->ShowSettingInEveryWindow(false);
  else
    gCurrentViewPane->Refresh();
}

// ---- Typed values ----

CFeetInchesPane* CObjectInfoBox::GetValueField(SInt16 index) const {
  return index >= 0 && index < kValueFields ? valueFields[index] : nullptr;
}

VLUser3DObject* CObjectInfoBox::GetShownObject() const {
  return shownObject && HasProvider(shownObject) ? shownObject : nullptr;
}

std::string CObjectInfoBox::GetTitle() const { return GetLabel(kTitleRow); }

std::string CObjectInfoBox::GetLabel(SInt16 row) const {
  return row >= 0 && row < kLabels ? TextOf(labels[row]) : std::string();
}

SInt16 CObjectInfoBox::TargetField() const {
  if (!gCommandTarget) return -1;
  if (gCommandTarget == nameField) return kNameField;
  for (SInt16 i = 0; i < kValueFields; ++i)
    if (valueFields[i] && gCommandTarget == valueFields[i]) return i;
  return -1;
}

void CObjectInfoBox::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  ForgetDisposedObject();
  if (!IsEntryKey(theChar)) {
    CDirector::DoKeyDown(theChar, keyCode, event);
    ForgetTypedCoordinates();
    return;
  }
  SInt16 next = -1;
  if (UInt8(theChar) == kTabChar) {
    const SInt16 from = TargetField();
    if (from == kNameField)
      next = kFieldX;
    else if (from >= kFieldX && from < kFieldVert)
      next = SInt16(from + 1);
    else if (from == kFieldVert)
      next = kNameField;
  }
  if (TargetField() == kNameField) ApplyName();
  const bool applied = ApplyTypedValues();
  ForgetTypedCoordinates();
  if (applied && next >= 0 && shownObject) SelectField(next);
}

void CObjectInfoBox::ApplyName() {
  if (!shownObject || !nameField) return;
  std::string typed = TextOf(nameField);
  // The native record holds a name of up to 255 characters.
  if (typed.size() > std::size_t(kMaxNameLength)) {
    typed.resize(std::size_t(kMaxNameLength));
    nameField->SetTextPtr(typed.data(), long(typed.size()));
  }
  const char* current = shownObject->name ? shownObject->name : "";
  if (typed == current) return;
  // The name is saved with the document: marked before it is written, which may fail.
  NotifyDependents(kMarkDocumentChanged, nullptr);
  shownObject->SetNameText(typed.c_str());
  name = typed;
}

bool CObjectInfoBox::ApplyTypedValues() {
  // Values typed with no object shown belong to nothing.
  if (!shownObject) return true;
  // A field typed into and left without a key counts as entered: what the user sees is what
  // is applied.
  for (SInt16 i = kFieldX; i <= kFieldVert; ++i) {
    if (valueFields[i] && !valueFields[i]->TakePendingText()) {
      PortBeep(1);
      SelectField(i);
      return false;
    }
  }
  bool moved = false;
  moved = TakeChanged(valueFields[kFieldX], &location.x) || moved;
  moved = TakeChanged(valueFields[kFieldY], &location.y) || moved;
  moved = TakeChanged(valueFields[kFieldZ], &location.z) || moved;
  bool resized = false;
  resized = TakeChanged(valueFields[kFieldEastWest], &size.x) || resized;
  resized = TakeChanged(valueFields[kFieldNorthSouth], &size.y) || resized;
  resized = TakeChanged(valueFields[kFieldVert], &size.z) || resized;
  if (resized && valueFields[kFieldArea]) valueFields[kFieldArea]->SetValue(size.y * size.x);
  const bool turned = TakeChanged(valueFields[kFieldAngle], &angle);

  if (!moved && !resized && !turned) return true;
  VLViewPane* pane = gCurrentViewPane;
  VLDocument* document = pane ? pane->document : nullptr;
  // Not undoable: the application keeps no task after it, and the document is changed. It is
  // marked before the object takes the values, which may fail part of the way.
  if (document) {
    document->SetChanged(true);
    document->Notify(nullptr);
  }

  // Each broadcast carries what the palette holds after every typed value.
  ObjectInfoRecord record = CurrentRecord();
  if (moved) NotifyDependents(kInfoMoved, &record);
  record = CurrentRecord();
  if (resized) NotifyDependents(kInfoResized, &record);
  record = CurrentRecord();
  if (turned) NotifyDependents(kInfoRotated, &record);

  if (!pane) return true;
  pane->BecomeCommandTarget(true);
  pane->UpdateCrosshairTargets();
  if (gShadowMode) pane->LeaveShadowMode();
  pane->Refresh();
  return true;
}

void CObjectInfoBox::DoCommand(long command) {
  if (command != cmdClose && gCurrentViewPane) {
    gCurrentViewPane->DoCommand(command);
    return;
  }
  CDirector::DoCommand(command);
}

void CObjectInfoBox::UpdateMenus() {
  CDirector::UpdateMenus();
  if (gCurrentViewPane) gCurrentViewPane->UpdateMenus();
}

// ---- Placement ----

Point CObjectInfoBox::Placement(const Rect& documentFrame, const Rect& clientArea, SInt16 width, Boolean phasesOpen) {
  long top = kPlaceTop;
  if (phasesOpen) top = std::lround(kTopBelowPhases + 1.75 * kPlaceTop);
  long left = long(documentFrame.right) + kPlaceGap;
  if (clientArea.right < left + width + kPlaceGap) left = long(clientArea.right) - width - kPlaceGap;
  return Point{SInt16(std::max(0L, top)), SInt16(std::max(0L, left))};
}

void CObjectInfoBox::PlaceWindow(const Rect* documentFrame, SInt16 width) {
  if (!itsWindow) return;
  const Rect frame = documentFrame ? *documentFrame : Rect{};
  Point at = Placement(frame, vlui::ClientRect(), width, gPhasesWindow != nullptr);
  PortCall6317(&at);
  // Through the window, so that its panes see the new size (PortSizeWindow underneath).
  if (WindowPtr window = itsWindow->GetMacWindow()) {
    const Rect& port = window->portRect;
    itsWindow->SetSize(SInt16(port.right - port.left + kExtraWidth), SInt16(port.bottom - port.top + kExtraHeight));
  }
  itsWindow->SetPendingLocation(at.h, at.v);
  itsWindow->ApplyPendingLocation();
}
