#include "VLDocument.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <new>
#include <string>

#include "Alerts.h"
#include "CDecorator.h"
#include "CGroup.h"
#include "Commands.h"
#include "CMenuManager.h"
#include "CPane.h"
#include "CDuplicator.h"
#include "CPreferences.h"
#include "CTask.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "Events.h"
#include "FilePaths.h"
#include "ObjectInfoRecord.h"
#include "PhasesWindowLink.h"
#include "Resources.h"
#include "Selection.h"
#include "TextLines.h"
#include "Unwinding.h"
#include "VLANSIDataFile.h"
#include "VLDocumentViews.h"
#include "VLProgramSettings.h"
#include "VLUser3DObject.h"
#include "ViewDrawingFlags.h"

SInt32 gObjectCount = 0;
SInt16 gPhaseCounter = 0;
VLViewPane* gCurrentViewPane = nullptr;

namespace {

constexpr SInt16 kToolGroupSetUp[VLDocument::kToolGroups] = {2, 0, -1, -1, 0, 0, -1};
constexpr SInt16 kObjectListBlock = 50;
constexpr double kDefaultSnapSpacing = 0.5;
const Str255 kEndOfPhases("End of Phases");

template <class T>
T* Made(T* object) {
  ThrowIfNil(object);
  return object;
}

}  // namespace

// ---- objectHolderType ----

objectHolderType::~objectHolderType() {
  delete objectList;
  delete selectionList;
}

// ---- Construction and set-up ----

VLDocument::VLDocument() = default;

VLDocument::~VLDocument() = default;

void VLDocument::InitNewDocument(CDirectorOwner* supervisor, Boolean isPrintable, SInt16 number) {
  // The number first, so that a document disposed half made still gives it back.
  untitledNumber = number;

  // Known units for the set-up below.
  if (const VLProgramSettings* application = ProgramSettings()) {
    gLengthFormat = application->GetFeetFormat();
    gAngleFormat = application->GetAngleFormats()[0];
  }

  VLAbstractDocument::InitNewDocument(supervisor, isPrintable, number);

  refreshOnActivation = 0;
  drawingInProgress = 0;
  itsSavedViews = Made(new (std::nothrow) VLArray(VLArray::kPointerSize));
  itsWalkthroughViews = Made(new (std::nothrow) VLArray(VLArray::kPointerSize));
  itsPhases = Made(new (std::nothrow) VLIndexedCluster(long(sizeof(PhaseRecord))));
  gCurrentPhases = itsPhases;

  sceneWindowCounters[0] = sceneWindowCounters[1] = 0;
  itsFile = nullptr;
  itsOutputStream = nullptr;
  dirty = false;
  for (CCollaborator*& window : itsSubWindows) window = nullptr;
  subWindowCount = 0;
  for (SInt16 group = 0; group < kToolGroups; ++group) toolGroupDefaults[group] = kToolGroupSetUp[group];
  gAxisX = 0;
  gAxisY = 1;
  gAxisZ = 2;

  itsObjectHolder = Made(new (std::nothrow) objectHolderType);
  itsObjectHolder->objectList = Made(new (std::nothrow) VLArray(VLArray::kPointerSize));
  itsObjectHolder->objectList->SetBlockSize(kObjectListBlock);
  itsObjectHolder->selectionList = Made(new (std::nothrow) VLArray(VLArray::kPointerSize));
  itsObjectHolder->selectionList->SetBlockSize(kObjectListBlock);
  gCurrentObjectList = itsObjectHolder->objectList;
  gCurrentSelection = itsObjectHolder->selectionList;
  gObjectCount = 0;
  itsObjectHolder->objectCount = 0;
  itsObjectHolder->reservedWord = -1;

  modelBox[0] = modelBox[1] = modelBox[2] = kEmptyBoxMinimum;
  modelBox[3] = modelBox[4] = modelBox[5] = kEmptyBoxMaximum;

  itsViews = Made(gDocumentViewsMaker ? gDocumentViewsMaker(this) : nullptr);
  itsViews->MakeBackgroundGrid(modelBox);
  itsViews->MakeNorthArrow(5.0, 25.0);

  gWorkingPlane = nullptr;
  stateFlag = 0;
  // Each plane goes into the list as soon as it is made, so that the list disposes of it.
  itsWorkingPlane = InsertPlane(itsViews->MakeWorkingPlane());
  itsSectionPlane = InsertPlane(itsViews->MakeSectionPlane());
  gObjectCount = SInt32(itsObjectHolder->objectList->GetNumItems());

  itsViews->MakeSpiderGrid();
  itsPreferences = Made(new (std::nothrow) CPreferences);
  itsPreferences->SetDefaults();
  itsDuplicator = Made(new (std::nothrow) CDuplicator);
  itsDuplicator->IDuplicator(this);

  itsObjectHolder->objectCount = gObjectCount;
  latitude = 40.0;
  groundPlaneVisible = 1;
  displayFlags[0] = displayFlags[1] = displayFlags[2] = 1;
}

VLUser3DObject* VLDocument::InsertPlane(VLUser3DObject* plane) {
  Owned<VLUser3DObject> owned(plane);
  itsObjectHolder->objectList->InsertAtIndex(&plane, 1);
  return owned.release();
}

void VLDocument::AppendPhase(ConstStringPtr phaseName, SInt32 key) {
  PhaseRecord record;
  record.visible = 1;
  record.selectable = 1;
  PStrCopy(record.name, phaseName, 255);
  itsPhases->Append(&record, key);
}

void VLDocument::MakeDefaultPhases() {
  SInt16 made = 0;
  for (SInt16 n = 1; n <= kMaxDefaultPhases; ++n) {
    Str255 phaseName;
    PortGetListString(phaseName, kPhaseStrings, n);
    if (PortResError() != noErr || PStrEqual(phaseName, kEndOfPhases)) break;
    AppendPhase(phaseName, n);
    ++made;
  }
  phaseCounter = made;
  currentPhase = 1;
}

void VLDocument::MakeWorkingView() {
  Owned<CViewInfo> view(itsViews->MakeWorkingView(viewNumberCounter));
  ++viewNumberCounter;
  Str255 viewName;
  PortGetListString(viewName, kViewStrings, kWorkingViewName);
  view->SetName(viewName);
  view->current = 1;
  Owned<CViewInfo> copy(Made(view->Duplicate()));
  CViewInfo* saved = view.get();
  itsSavedViews->InsertAtIndex(&saved, 1);
  view.release();  // the saved views hold it now
  itsWalkthroughViews->AppendPointer(copy.get());
  copy.release();
}

void VLDocument::TakeWorkingViewCamera() {
  // Made before the window had a pane, the working view of an opened document has no camera yet:
  // it and its walkthrough copy take the one the window first shows.
  CViewInfo* working = GetSavedView(1);
  if (!working) return;
  auto* copy = itsWalkthroughViews && itsWalkthroughViews->GetNumItems() > 0
                   ? static_cast<CViewInfo*>(itsWalkthroughViews->PointerAt(1))
                   : nullptr;
  if (copy && !copy->Equals(working)) copy = nullptr;
  itsViews->CaptureView(working);
  if (copy) itsViews->CaptureView(copy);
}

CViewInfo* VLDocument::GetSavedView(long position) const {
  if (!itsSavedViews || position < 1 || position > itsSavedViews->GetNumItems()) return nullptr;
  return static_cast<CViewInfo*>(itsSavedViews->PointerAt(position));
}

void VLDocument::NewFile() {
  ThrowIfNil(itsPhases);
  MakeDefaultPhases();
  BuildWindow();

  Str255 title;
  UntitledTitle(untitledNumber, title);
  SetName(title);
  FinishSetUp();
}

void VLDocument::FinishSetUp(bool workingViewMade) {
  UpdateWindowTitle();
  itsViews->TakeModelBox(modelBox);
  if (workingViewMade)
    TakeWorkingViewCamera();
  else
    MakeWorkingView();
  currentToolGroup = 0;
  GetMaterialList()->ReadPrefs();

  const double fileSpacing = GetSnapGridSpacing();
  const double snapSpacing = workingViewMade && fileSpacing > 0.0
                                 ? fileSpacing
                                 : vltext::DefaultLength(kSnapGridDefault, kDefaultSnapSpacing);

  PublishUnits();
  // The view factors its file gave, by which every window navigates.
  if (itsPreferences) itsViews->SetViewFactors(itsPreferences->GetViewRotateFactor(), itsPreferences->GetViewMoveFactor());
  itsViews->RefreshView();
  // A failure from here on, the window shown, passes on as one before it does: the document that
  // could not be made whole goes, and the refusal is told (closing it here and dropping the
  // failure would open nothing, or revert nothing, without a word).
  if (itsWindow) itsWindow->Show();
  itsViews->SetSnapGridSpacing(snapSpacing);
  VLProgramSettings* application = ProgramSettings();
  if (application && !application->DocumentSetUpFlag()) {
    // The first document shows the info palette.
    if (!RefusesCommand(cmdObjectInfo)) DoCommand(cmdObjectInfo);
    application->DocumentSetUpFlag() = true;
  }
}

// ---- Commands ----

void VLDocument::DoCommand(long command) {
  if (!itsPreferences) {
    VLAbstractDocument::DoCommand(command);
    return;
  }
  if (DoModelCommand(command) || DoViewCommand(command) || DoMaterialCommand(command) ||
      DoExchangeCommand(command))
    return;
  Boolean changed = false;
  switch (command) {
    case cmdSnapToGrid:
      gSnapToGrid = gSnapToGrid ? 0 : 1;
      break;
    case cmdViewFactors:
      changed = itsPreferences->RunViewFactorsDialog();
      if (changed && itsViews)
        itsViews->SetViewFactors(itsPreferences->GetViewRotateFactor(), itsPreferences->GetViewMoveFactor());
      break;
    case cmdReservedSetting:
      changed = itsPreferences->AskReservedSetting();
      break;
    case cmdSnapToHandleDistance:
      changed = itsPreferences->AskSnapToHandleDistance();
      break;
    case cmdRotation:
      if (itsViews) itsViews->DrawNow();
      changed = itsPreferences->RunRotationDialog();
      break;
    case cmdCircleFaceting:
      changed = itsPreferences->AskCircleFaceting();
      break;
    case cmdPerspectiveLink:
      changed = itsPreferences->RunPerspectiveLinkDialog();
      break;
    case cmdUnitsAndGrids:
      RunUnitsDialog();
      return;
    case cmdPrint:
      PrintToFile();
      return;
    default:
      VLAbstractDocument::DoCommand(command);
      return;
  }
  if (changed) SetChanged(true);
}

namespace {

// Whether every point of the object, and of each member of a group, lies where the file can hold it.
bool WithinFileRange(VLUser3DObject* object) {
  if (auto* group = dynamic_cast<CGroup*>(object)) {
    for (VLUser3DObject* member : group->Members())
      if (!WithinFileRange(member)) return false;
    return true;
  }
  object->SetArrayPointers();
  for (SInt16 i = 0; i < object->vertexCount; ++i)
    for (double c : {object->vertices[i].x, object->vertices[i].y, object->vertices[i].z})
      if (!(std::fabs(c) <= vltext::kLargestCoordinate)) return false;
  return true;
}

}  // namespace

void VLDocument::TakeBackIfOutOfRange(CTask* task, bool* takenBack) {
  InvalidateOtherViews();
  // A point beyond the file's range would be saved as another point (or could not be saved at
  // all): the edit that made it is taken back, whatever the edit was.
  VLArray* objects = GetObjectList();
  bool withinRange = true;
  for (long i = kFirstModelObject; task && withinRange && objects && i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i))) withinRange = WithinFileRange(object);
  if (withinRange) return;
  task->Undo();
  task->Dispose();
  *takenBack = true;
  PortBeep(1);
  // Every window shows the model as it is again, not the refused edit.
  InvalidateOtherViews();
  if (itsViews) itsViews->RecomputeAndRedraw();
}

void VLDocument::Notify(CTask* task) {
  // Until the task is kept or taken back, a failure keeps it: the edit stands, and Undo can take
  // it back; the failure goes on to be told. The actions capture one pointer, so that making
  // them asks for no memory.
  struct Step {
    VLDocument* document;
    CTask* task;
    bool takenBack = false;
  } step{this, task};
  CatchFailures([&step] { step.document->TakeBackIfOutOfRange(step.task, &step.takenBack); },
                [&step](std::exception_ptr failure) {
                  if (!step.takenBack) step.document->VLAbstractDocument::Notify(step.task);
                  std::rethrow_exception(failure);
                });
  if (!step.takenBack) VLAbstractDocument::Notify(task);
}

void VLDocument::ShowSettingInEveryWindow(Boolean projectsAgain) {
  if (projectsAgain) MarkAllObjectsChanged();
  InvalidateOtherViews();
  // The window it was chosen in shows it at once too, whatever its display: it is the one the
  // user looks at.
  if (itsViews) itsViews->Redraw();
}

void VLDocument::InvalidateOtherViews() {
  RefreshSubWindows();
  // An edit in one window shows in every other at once, not only when it is next activated.
  if (itsViews && subWindowCount > 0) itsViews->RedrawAllViews();
}

// ---- Window ----

void VLDocument::BuildWindow() {
  ThrowIfNil(itsViews);
  CWindow* window = itsViews->MakeWindow();
  itsWindow = window;
  itsMainPane = itsViews->BuildPanes(window);
  PublishViewPane();
  SetFirstTarget(itsMainPane);
  if (gDecorator) gDecorator->PlaceNewWindow(window, true);
}

void VLDocument::GetPhaseName(SInt16 phase, StringPtr phaseName) const {
  phaseName[0] = 0;
  if (!itsPhases || itsPhases->IndexOfKey(phase) == 0) return;
  PhaseRecord record;
  itsPhases->GetItemByKey(&record, phase);
  PStrCopy(phaseName, record.name, 255);
}

void VLDocument::UpdateWindowTitle() {
  if (!itsWindow) return;
  Str255 title(name);
  Str255 phaseName;
  GetPhaseName(currentPhase, phaseName);
  PStrConcat(title, Str255(" - "));
  PStrConcat(title, phaseName);
  itsWindow->SetTitle(title);
}

// ---- Publishing ----

void VLDocument::PublishObjectLists() {
  gCurrentObjectList = GetObjectList();
  gCurrentSelection = GetSelectionList();
  gObjectCount = gCurrentObjectList ? SInt32(gCurrentObjectList->GetNumItems()) : 0;
}

// ---- Tool groups ----


SInt16 VLDocument::GetGroupTool(SInt16 group) const {
  return group >= 0 && group < kToolGroups ? toolGroupDefaults[group] : SInt16(-1);
}

void VLDocument::SetGroupTool(SInt16 group, SInt16 tool) {
  if (group >= 0 && group < kToolGroups) toolGroupDefaults[group] = tool;
}

void VLDocument::PublishUnits() {
  PublishUnitFormats();
  if (itsPreferences && itsViews) itsViews->ReformatLocation();
}

void VLDocument::PublishUnitFormats() {
  if (!itsPreferences) return;
  const Format& length = itsPreferences->GetLengthFormat();
  const Format& angle = itsPreferences->GetAngleFormat();
  gLengthFormat = length;
  if (length.UsedUnits() > 0) gLengthEntryUnit = length.units[0];
  gAngleFormat = angle;
  if (angle.UsedUnits() > 0) gAngleEntryUnit = angle.units[0];
}

void VLDocument::PublishPhases() {
  gCurrentPhases = itsPhases;
  gPhaseCounter = phaseCounter;
  gCurrentPhase = currentPhase;
}

void VLDocument::RebuildPhaseList() {
  PublishPhases();
  // The phases window always edits the phases of the document that published them last.
  if (gPhasesWindow) {
    AttachToProvider(gPhasesWindow->PhasesCollaborator());
    gPhasesWindow->Revert();
  }
}

void VLDocument::LinkObjectInfoBox() {
  if (!gObjectInfoBox) return;
  CCollaborator* palette = gObjectInfoBox->PaletteCollaborator();
  D3TMaterialList* materials = GetMaterialList();
  palette->AttachToProvider(materials);
  // The set itself tells of its insertions, deletions and replacements.
  if (materials) palette->AttachToProvider(materials->GetMaterials());
  palette->AttachToProvider(this);
  AttachToProvider(palette);
  NotifyDependents(kMaterialListChanged, materials);
  // The selection this document published.
  PaletteFollowsSelection();
}

void VLDocument::UnlinkObjectInfoBox() {
  if (!gObjectInfoBox) return;
  CCollaborator* palette = gObjectInfoBox->PaletteCollaborator();
  D3TMaterialList* materials = GetMaterialList();
  palette->DetachFromProvider(materials);
  if (materials) palette->DetachFromProvider(materials->GetMaterials());
  palette->DetachFromProvider(this);
  DetachFromProvider(palette);
}

void VLDocument::TakeCurrentPhase() { currentPhase = gCurrentPhase; }

void VLDocument::PublishViewPane() {
  gCurrentViewPane = itsViews->GetViewPane();
  gCurrentMaterials = GetMaterialList();
}

void VLDocument::CheckNewTextures() {
  D3TMaterialList* materials = GetMaterialList();
  if (!materials->TexturesFolderChanged()) return;
  PortSetAlertTexts(nullptr, nullptr, nullptr, nullptr);
  if (PortAlert(D3TMaterialList::kTexturesChangedAlert) == 1) materials->ScanTexturesFolder();
  materials->NoteTexturesFolderDate();
}

void VLDocument::ActivateWindow() {
  // What the window in front publishes, as when a window before it goes (FrontWindowState.h).
  PublishWhileInFront();
  RebuildPhaseList();
  if (itsViews) itsViews->AttachToolWindows();
  NotifyDependents(kSavedViewsChanged, itsSavedViews);
  NotifyDependents(kWalkthroughChanged, itsWalkthroughViews);
  BuildViewsMenu();
  if (itsViews) itsViews->RestoreTool(currentToolGroup, toolGroupDefaults);
  if (refreshOnActivation) {
    // The edits made in other windows marked what they changed: only that is projected again.
    refreshOnActivation = 0;
    if (itsViews) itsViews->RecomputeAndRedraw();
  }
  PublishUnits();
  CheckNewTextures();
  if (gObjectInfoBox) LinkObjectInfoBox();
  VLAbstractDocument::ActivateWindow();
}

Boolean VLDocument::PublishWhileInFront() {
  if (closing || !itsObjectHolder) return false;
  PublishObjectLists();
  PublishPhases();
  if (itsViews) {
    PublishViewPane();
    if (VLViewTransform* transform = itsViews->GetViewTransform()) gCurrentViewTransform = transform;
    itsViews->PublishPaneModes();
  }
  PublishUnitFormats();
  return true;
}

void VLDocument::DeactivateWindow() {
  // Only what is this document's: another document may have been activated first.
  if (gCurrentSelection && gCurrentSelection == GetSelectionList()) gCurrentSelection = nullptr;
  if (gCurrentObjectList && gCurrentObjectList == GetObjectList()) gCurrentObjectList = nullptr;
  gWorkingPlaneOn = 0;
  ClearViewsMenu();
  NotifyDependents(kDocumentDeactivated, nullptr);
  if (gObjectInfoBox) UnlinkObjectInfoBox();
  if (itsViews) itsViews->DetachToolWindows();
  // Apply reaches only the document in front.
  if (gPhasesWindow) DetachFromProvider(gPhasesWindow->PhasesCollaborator());
  VLAbstractDocument::DeactivateWindow();
}

// ---- Saved-view menu ----

void VLDocument::BuildViewsMenu() {
  if (!itsSavedViews || !gMenuManager || !itsViews) return;
  MenuRecord* menu = gMenuManager->GetMenuByID(kViewsMenu);
  if (!menu) return;
  // The saved-view commands of any document first, then whatever lies beyond the fixed items.
  const long views = itsSavedViews->GetNumItems() > kMaxViews ? itsSavedViews->GetNumItems() : kMaxViews;
  for (long n = 1; n <= views; ++n)
    if (gMenuManager->HasCommand(cmdSavedViewBase + n)) gMenuManager->RemoveCommandItem(cmdSavedViewBase + n);
  const SInt16 fixedItems = gViewsMenuItemCount > 0 ? gViewsMenuItemCount : 0;
  while (menu->CountItems() > fixedItems) {
    const long command = menu->items.back().command;
    if (command != 0)
      gMenuManager->RemoveCommandItem(command);
    else
      menu->items.pop_back();
  }

  Str255 itemText;
  PortGetListString(itemText, kViewStrings, kWorkingViewItem);
  gMenuManager->AddCommandItem(cmdWorkingView, itemText, kViewsMenu, menu->CountItems());
  for (long position = 2; position <= itsSavedViews->GetNumItems(); ++position) {
    CViewInfo* view = GetSavedView(position);
    Str255 viewName;
    view->GetName(viewName);
    gMenuManager->AddCommandItem(cmdSavedViewBase + position, viewName, kViewsMenu, menu->CountItems());
    const SInt16 index = view->GetMenuNumber();
    // A digit another item of the menu bar already answers to (the view kinds' own) stays
    // theirs: one key names one command.
    if (index >= 0 && index <= 9 && !menu->items.empty() && gMenuManager->FindKeyCommand(char('0' + index), nullptr) == 0)
      menu->items.back().keyEquivalent = UInt8('0' + index);
  }
}

void VLDocument::ClearViewsMenu() {
  if (!gMenuManager || !itsSavedViews) return;
  for (long n = itsSavedViews->GetNumItems(); n >= 1; --n) gMenuManager->RemoveCommandItem(cmdSavedViewBase + n);
}

// ---- Values held by the views ----

void VLDocument::GetBackgroundGrid(double* halfSize, double* spacing) const {
  *halfSize = 0.0;
  *spacing = 0.0;
  if (itsViews) itsViews->GetBackgroundGrid(halfSize, spacing);
}

void VLDocument::SetBackgroundGrid(double halfSize, double spacing) {
  if (itsViews) itsViews->SetBackgroundGrid(halfSize, spacing);
}

double VLDocument::GetSnapGridSpacing() const { return itsViews ? itsViews->GetSnapGridSpacing() : 0.0; }

void VLDocument::SetSnapGridSpacing(double spacing) {
  if (itsViews) itsViews->SetSnapGridSpacing(spacing);
}

double VLDocument::GetWallThickness() const { return itsDuplicator ? itsDuplicator->GetWallThickness() : 0.0; }

void VLDocument::SetWallThickness(double thickness) {
  if (itsDuplicator) itsDuplicator->SetWallThickness(thickness);
}

void VLDocument::RecomputeModelBounds() {
  modelBox[0] = modelBox[1] = modelBox[2] = kEmptyBoxMinimum;
  modelBox[3] = modelBox[4] = modelBox[5] = kEmptyBoxMaximum;
  if (itsViews) itsViews->ExtendBoxByGrid(modelBox);
  VLArray* objects = GetObjectList();
  if (!objects) return;
  for (long i = kFirstModelObject; i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i))) ExtendModelBounds(object);
}

Boolean VLDocument::ExtendModelBounds(VLUser3DObject* object) { return ExtendBounds(modelBox, object); }

Boolean VLDocument::ExtendBounds(double* extended, VLUser3DObject* object) {
  if (!object) return false;
  double box[6] = {kEmptyBoxMinimum, kEmptyBoxMinimum, kEmptyBoxMinimum,
                   kEmptyBoxMaximum, kEmptyBoxMaximum, kEmptyBoxMaximum};
  object->GetBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
  Boolean grew = false;
  for (int axis = 0; axis < 3; ++axis) {
    if (box[axis] > box[axis + 3]) continue;  // an object without extent
    if (box[axis] < extended[axis] || box[axis + 3] > extended[axis + 3]) grew = true;
    extended[axis] = std::min(extended[axis], box[axis]);
    extended[axis + 3] = std::max(extended[axis + 3], box[axis + 3]);
  }
  return grew;
}

// ---- Disposal ----

void VLDocument::DisposeList(VLArray*& list) {
  if (!list) return;
  for (long i = 1; i <= list->GetNumItems(); ++i)
    if (auto* item = static_cast<CCollaborator*>(list->PointerAt(i))) item->Dispose();
  delete list;
  list = nullptr;
}

Boolean VLDocument::Close(Boolean quitting) {
  // The sub-windows close first and must not publish the document they are leaving.
  closing = true;
  const Boolean closed = VLAbstractDocument::Close(quitting);
  if (!closed) closing = false;
  return closed;
}

void VLDocument::Dispose() {
  // The last undoable task, when it is this document's, works on the objects freed below.
  DisposeOwnTask();
  // The sub-windows first, while everything they show is still here; each gives up its slot.
  closing = true;
  for (SInt16 slot = 1; slot <= kSubWindowSlots; ++slot)
    if (CCollaborator* window = itsSubWindows[slot - 1]) window->Dispose();
  NotifyDependents(kDocumentDisposed, nullptr);

  if (itsFile) {
    itsFile->Dispose();
    itsFile = nullptr;
  } else if (untitledNumber != 0) {
    untitledNumber = 0;
    if (VLProgramSettings* application = ProgramSettings()) application->EndNesting();
  }
  if (itsOutputStream) {
    std::fclose(itsOutputStream);
    itsOutputStream = nullptr;
  }

  DisposeList(itsSavedViews);
  DisposeList(itsWalkthroughViews);

  // The working plane and the pane go with the document: the drawing state and the published
  // pane must not outlive them.
  if (itsViews && gWorkingPlane && gWorkingPlane == itsViews->GetWorkingPlaneTool()) {
    gWorkingPlane = nullptr;
    gWorkingPlaneOn = 0;
  }
  if (itsViews && gCurrentViewPane && gCurrentViewPane == itsViews->GetViewPane()) gCurrentViewPane = nullptr;
  if (gCurrentMaterials == GetMaterialList()) gCurrentMaterials = nullptr;
  // The shadow mode ends while the objects holding its lit patches are still here; nothing of a
  // closing document is drawn again (a whole redraw of a large model would be its memory peak).
  if (itsViews) itsViews->EndShadowModeUnseen();

  if (itsObjectHolder) {
    VLArray* objects = itsObjectHolder->objectList;
    if (objects && gCurrentObjectList == objects) {
      gCurrentObjectList = nullptr;
      gObjectCount = 0;
    }
    if (itsObjectHolder->selectionList && gCurrentSelection == itsObjectHolder->selectionList)
      gCurrentSelection = nullptr;
    DisposeList(itsObjectHolder->objectList);
    itsObjectHolder->Dispose();
    itsObjectHolder = nullptr;
  }
  itsSectionPlane = nullptr;
  itsWorkingPlane = nullptr;

  if (itsPhases) {
    if (gCurrentPhases == itsPhases) gCurrentPhases = nullptr;
    itsPhases->Dispose();
    itsPhases = nullptr;
  }

  if (itsViews) {
    itsViews->Dispose();
    itsViews = nullptr;
  }
  if (itsPreferences) {
    itsPreferences->Dispose();
    itsPreferences = nullptr;
  }
  if (itsDuplicator) {
    itsDuplicator->Dispose();
    itsDuplicator = nullptr;
  }
  if (IsActive()) gWorkingPlaneOn = 0;
  itsMainPane = nullptr;
  VLAbstractDocument::Dispose();
  // Gone now, with its window. A document that never came to the front (a refused Open) published
  // its lists while it was made, and cleared them and its pane above: the front's state again.
  PublishWindowInFront();
}

// ---- The application's native document ----

VLAbstractDocument* MakeNativeDocument() { return new (std::nothrow) VLDocument; }

void InstallNativeDocument() {
  VLDocument::ClassInfo();
  objectHolderType::ClassInfo();
  gNativeDocumentMaker = MakeNativeDocument;
}
