/*
 * Runs a 3D scene document: it fills a model by translating a native document's objects, or starts
 * empty, and shows it in scene windows. The document observes its model, so a model change arrives
 * in Update and marks the document changed; it also depends on its source document, whose notices
 * arrive in OnProviderChange. From both it keeps sourceState, which drives the title's marker and
 * the retranslate command. Commands alter the model or its preferences and then tell dependents
 * and plug-ins. Windows must go before the model, because their scenes observe it.
 */
#include "document/DUModelDocument.h"

#include <string>

#include "Alerts.h"
#include "CApplication.h"
#include "CGroup.h"
#include "CMenuManager.h"
#include "CProgressDialog.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "Commands.h"
#include "D3TApplication.h"
#include "D3TMaterial.h"
#include "DEErrors.h"
#include "DETException.h"
#include "Resources.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLProgramSettings.h"
#include "VLToolPalette.h"
#include "VLUser3DObject.h"
#include "WatchCursor.h"
#include "document/DUProgressShown.h"
#include "geometry/D3GroupEditing.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"
#include "translate/D4TTranslationContext.h"
#include "translate/D4TTranslator.h"
#include "window/DUSceneDirector.h"
#include "window/DUScenePanorama.h"

namespace {

constexpr SInt16 kSceneViewsMenu = 6;
constexpr SInt16 kSaveItemCommand = 5;
constexpr UInt8 kItalic = 2;
// The plug-ins' commands are numbered from here.
constexpr long kFirstPluginCommand = 100000;

// The program's commands 2000-2002 (the shell's window commands) stay enabled in a scene.
constexpr long kShellCommands[] = {2000, 2001, 2002};

// The camera tools of commands 10114 to 10123, in order.
constexpr std::int32_t kCameraTools[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11};

// Null when the running application is not a D3TApplication; callers then leave the plug-ins out.
D3PluginHost* PluginHost() {
  auto* application = dynamic_cast<D3TApplication*>(gApplication);
  return application ? &application->GetPluginHost() : nullptr;
}

// The maker the native document's 10003 calls: the document is the application's once made.
void MakeSceneOfNative(VLDocument& source, ConstStringPtr sourceName, SInt16 serial) {
  // The pointer is not kept here. An exception from the constructor, such as a refused
  // translation, passes on to the native document.
  new DUModelDocument(&source, sourceName, serial, gCurrentViewPane);
}

// Answers null when memory is short; exceptions from the constructor itself still pass through.
VLAbstractDocument* MakeSceneForFile() { return new (std::nothrow) DUModelDocument(); }

}  // namespace

// ---- Making ----

DUModelDocument::DUModelDocument(ConstStringPtr newName)
    : D3Consultant(&model), model(CountScenes, SceneOf, this) {
  InitNewDocument(gApplication, true, 0);
  Observe(&model);
  SetNames(newName, 0);
}

DUModelDocument::DUModelDocument(VLDocument* source, ConstStringPtr sourceName, SInt16 sceneNumber, VLViewPane* pane)
    : VLAbstractDocument(true, *source), D3Consultant(&model), model(CountScenes, SceneOf, this) {
  // From here on the application knows the document, which is why a later failure has to be undone
  // by the catch block below.
  InitNewDocument(gApplication, true, 0);
  try {
    Observe(&model);
    sourceDocument = source;
    sourceState = kInStep;
    AttachToProvider(source);

    const UnitBase unit = gFeet;
    model.SetPref(kD3PrefTypeUnit, kD3PrefModelUnit, &unit);
    if (const VLProgramSettings* settings = ProgramSettings()) {
      model.SetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &settings->GetFeetFormat());
      model.SetPref(kD3PrefTypeFormat, kD3PrefAngleFormat, &settings->GetAngleFormats()[0]);
    }
    // Without a pane or its ray tracer, the sky and ground preferences are not set and no view
    // hints are added.
    const CRayTracer* shading = pane ? pane->rayTracer : nullptr;
    if (shading) {
      const auto colour = [](const RGBColor& c) {
        // Maps 16-bit channels to the range 0 to 1: 65535 becomes 1.0 and 32768 about 0.5.
        constexpr float kScale = 1.0f / 65535.0f;
        return TQ3ColorRGB{c.red * kScale, c.green * kScale, c.blue * kScale};
      };
      const TQ3ColorRGB sky = colour(shading->skyColor), ground = colour(shading->groundColor);
      model.SetPref(kD3PrefTypeColor, kD3PrefSkyColor, &sky);
      model.SetPref(kD3PrefTypeColor, kD3PrefGroundColor, &ground);
      const Boolean skyShown = shading->showSky != 0, groundShown = shading->showGround != 0;
      model.SetPref(kD3PrefTypeBoolean, kD3PrefSkyVisible, &skyShown);
      model.SetPref(kD3PrefTypeBoolean, kD3PrefGroundVisible, &groundShown);
    }
    const Boolean groundPlane = source->GetGroundPlaneVisible() != 0;
    model.SetPref(kD3PrefTypeBoolean, kD3PrefGroundPlaneVisible, &groundPlane);

    TranslateModel(model, *source);
    // Set again after the translation, because TranslateModel notifies the model's observers and
    // Update then marks a document with a source as kBothChanged.
    sourceState = kInStep;

    if (shading && pane->viewTransform) {
      model.AddViewHintsFromScene(*pane->viewTransform, *shading, 1);
      // The pane's present view goes in first, with the number 1; the saved views follow from the
      // list's item 2, and empty entries are passed over.
      if (VLArray* views = source->GetSavedViews())
        for (long i = 2; i <= views->GetNumItems(); ++i)
          if (auto* view = static_cast<CViewInfo*>(views->PointerAt(i)))
            model.AddViewHintsFromView(*view, *shading);
    }
    SetChanged(true);
    SetNames(sourceName, sceneNumber);
    // Comes last, since the window is asked to use the view hints added above.
    OpenSceneWindow(1, true);
  } catch (...) {
    // Not the application's after all: its windows go, and the source keeps its count (the
    // native document gives the number back itself).
    sourceDocument = nullptr;
    // The destructor doesn't run for an object whose constructor throws, so windows, owner and
    // command target are undone here by hand.
    DisposeDirectors();
    if (itsOwner) {
      itsOwner->RemoveDirector(this);
      itsOwner = nullptr;
    }
    // The command target would otherwise go on pointing at this document, or at something below
    // it, after it is gone.
    if (gCommandTarget && (gCommandTarget == this || gCommandTarget->IsSubordinateOf(this)))
      gCommandTarget = gApplication;
    throw;
  }
}

DUModelDocument::~DUModelDocument() {
  // Cleared while the document can still tell whether the active director is its own;
  // DisposeDirectors removes that director further down.
  if (gActiveSceneDirector && OwnsDirector(gActiveSceneDirector)) gActiveSceneDirector = nullptr;
  DisposeFile();
  // Pairs with MakeUntitled, which sets the flag only once construction has succeeded.
  if (untitled) {
    if (VLProgramSettings* settings = ProgramSettings()) settings->EndNesting();
  }
  if (sourceDocument) {
    sourceDocument->EndNesting();
    DetachFromProvider(sourceDocument);
    sourceDocument = nullptr;
  }
  // Sent while the windows and the model still exist, so a plug-in that looks at the document
  // finds it whole.
  ReportToPlugins(kPluginDocumentDeleted);
  // The windows (and their scenes, which observe the model) go before the model.
  DisposeDirectors();
}

void DUModelDocument::Install() {
  // The classes of scene windows in the class library's registry, by name.
  DUModelDocument::ClassInfo();
  DUSceneDirector::ClassInfo();
  DUSceneWindow::ClassInfo();
  DUSceneScrollPane::ClassInfo();
  DUScenePanorama::ClassInfo();
  // Through these two hooks the document shell and the native document make scenes without knowing
  // this class, so Install has to run before either asks for one.
  gSceneDocumentMaker = MakeSceneForFile;
  VLDocument::sceneMaker = MakeSceneOfNative;
}

// Makes an empty scene with one window. The settings' nesting count is given back once whichever
// step fails: by the first catch block while the document doesn't exist yet, by the destructor
// after untitled is set.
DUModelDocument* DUModelDocument::MakeUntitled(ConstStringPtr title) {
  DUModelDocument* made = nullptr;
  try {
    made = new (std::nothrow) DUModelDocument(title);
    if (!made) ThrowError(kDEErrorNilPointer, Str255("D3TApplication::CreateQD3DDocument"));
  } catch (...) {
    if (VLProgramSettings* settings = ProgramSettings()) settings->EndNesting();
    throw;
  }
  made->untitled = true;
  try {
    made->NewFile();
  } catch (...) {
    // Since untitled is already true, disposing of the document also ends the nesting; calling
    // EndNesting here as well would count it twice.
    made->Dispose();
    throw;
  }
  return made;
}

// This and SceneOf are the callbacks through which the model reaches its scenes; the context is
// the document passed to the model's constructor.
std::int32_t DUModelDocument::CountScenes(void* context) {
  return std::int32_t(static_cast<DUModelDocument*>(context)->CountDirectors());
}

D3ModelScene* DUModelDocument::SceneOf(void* context, std::int32_t index) {
  // The model counts scenes from 0 and the document counts directors from 1. A director that is no
  // scene director, or has no panorama, gives null.
  DUSceneDirector* director = static_cast<DUModelDocument*>(context)->GetSceneDirector(index + 1);
  return director && director->GetPanorama() ? &director->GetPanorama()->GetScene() : nullptr;
}

DUSceneDirector* DUModelDocument::GetSceneDirector(long index) const {
  return dynamic_cast<DUSceneDirector*>(GetDirector(index));
}

// ---- Names and titles ----

void DUModelDocument::SetNames(ConstStringPtr newName, SInt16 number) {
  // At most 63 characters are kept; a null name leaves the document's name empty.
  if (newName)
    PStrCopy(name, newName, 63);
  else
    name[0] = 0;
  ResetSuffix();
  // Only the second and later scenes carry a number: 1 leaves the plain suffix, 3 appends " 3".
  if (number >= 2) {
    Str255 digits;
    PortNumToString(number, digits);
    PStrConcat(titleSuffix, Str255(" "));
    PStrConcat(titleSuffix, digits);
  }
}

// Loads the plain suffix afresh, which also drops any scene number added by SetNames.
void DUModelDocument::ResetSuffix() { PortGetListString(titleSuffix, kSceneTitles, kSceneSuffixItem); }

void DUModelDocument::GetName(StringPtr buffer) const { PStrCopy(buffer, name); }

void DUModelDocument::GetTitle(StringPtr title, Boolean withMarker) const {
  PStrCopy(title, name);
  PStrConcat(title, Str255(" - "));
  PStrConcat(title, titleSuffix);
  // The plus sign shows that the source and this scene are no longer in step. A document named
  // House, second scene of its source, reads "House - ", the suffix, " 2" and then "+".
  if (withMarker && sourceDocument && sourceState != kInStep) PStrConcat(title, Str255("+"));
}

// ---- Windows ----

void DUModelDocument::NewFile() { OpenSceneWindow(1, false); }

DUSceneDirector* DUModelDocument::OpenSceneWindow(std::int16_t viewIndex, Boolean useViewHints) {
  // Counted before the new director is made: with two windows open the new one is number 3.
  const SInt16 number = SInt16(CountDirectors() + 1);
  auto* director = new DUSceneDirector(this, number, &model, viewIndex, useViewHints);
  // Told only after the director is fully made, so dependents find the window in place.
  Tell(kWindowAdded, number);
  return director;
}

DUSceneDirector* DUModelDocument::OpenSceneWindowLike(DUSceneDirector* other) {
  const SInt16 number = SInt16(CountDirectors() + 1);
  auto* director = new DUSceneDirector(this, number, *other);
  Tell(kWindowAdded, number);
  return director;
}

void DUModelDocument::AddDirector(CDirector* director) { VLAbstractDocument::AddDirector(director); }

void DUModelDocument::RemoveDirector(CDirector* director) {
  if (auto* scene = dynamic_cast<DUSceneDirector*>(director); scene && OwnsDirector(director)) {
    // The main pane belongs to the leaving window; forgetting it keeps page set-up and printing
    // from using a pane that is gone.
    if (mainPane && mainPane == scene->GetPanorama()) mainPane = nullptr;
    // Told before the base class removes the director, while its window number can still be read.
    Tell(kWindowRemoved, scene->GetWindowNumber());
  }
  VLAbstractDocument::RemoveDirector(director);
}

// Returns the earlier pane so that a caller can put it back.
DUScenePanorama* DUModelDocument::SetMainPane(DUScenePanorama* pane) {
  DUScenePanorama* previous = mainPane;
  mainPane = pane;
  return previous;
}

// ---- Activation ----

void DUModelDocument::DirectorActivated(DUSceneDirector*) {
  // Attached first, so that the palette already hears the activation and camera tool notices sent
  // next.
  if (gToolPalette) gToolPalette->AttachToProvider(this);
  NotifyDependents(kActivated, nullptr);
  TellLong(kCameraToolNow, GetCameraTool());
  ReportToPlugins(kPluginDocumentActivated);
  AddViewsMenu();
}

void DUModelDocument::DirectorDeactivated(DUSceneDirector*) {
  if (gToolPalette) gToolPalette->DetachFromProvider(this);
  ReportToPlugins(kPluginDocumentDeactivated);
  RemoveViewsMenu();
}

void DUModelDocument::ReportToPlugins(long event) {
  if (D3PluginHost* host = PluginHost()) host->HandleDocumentEvent(event, this);
}

void DUModelDocument::AddViewsMenu() {
  // Clears the items of an earlier call, since this also runs on kViewsChanged while the scene's
  // items are still in the menu.
  RemoveViewsMenu();
  if (!gMenuManager) return;
  MenuRecord* menu = gMenuManager->GetMenuByID(kSceneViewsMenu);
  if (!menu) return;
  // In the place of 6500 when the menu holds it, else at the menu's end (as the native
  // document's saved views go).
  SInt16 menuId = 0, item = 0;
  SInt16 after = menu->CountItems();
  // Stepping back by one lets the first view take the place of the found item: if that is item 4,
  // after becomes 3 and the first view goes in at 4.
  if (gMenuManager->FindMenuItem(cmdViewsBase, &menuId, &item) && menuId == kSceneViewsMenu) after = SInt16(item - 1);
  std::int16_t id = 0;
  Str255 caption;
  bool saved = false;
  for (std::int32_t index = 0; model.GetViewHintsInfoAt(index, &id, caption, &saved); ++index) {
    // A view without a caption gets one from the string list, with its number appended unless it
    // is view 1. The caption is stored in the model too, so the next build finds it there.
    if (caption[0] == 0) {
      if (id == 1) {
        PortGetListString(caption, kViewsStrings, kFirstViewItem);
      } else {
        PortGetListString(caption, kViewsStrings, kViewItem);
        Str255 digits;
        PortNumToString(id, digits);
        PStrConcat(caption, digits);
      }
      model.SetViewHintsCaption(index, PStrToStd(caption).c_str());
    }
    const long command = cmdViewsBase + id;
    // A digit another item of the menu bar already answers to (Plan, Axonometric and
    // Perspective have 1 to 3) stays that item's, as in a native document's views: one key names
    // one command.
    const bool keyFree = id >= 0 && id <= 9 && gMenuManager->FindKeyCommand(char('0' + id), nullptr) == 0;
    // The number is noted only after the item went in, so RemoveViewsMenu takes out just what was
    // added. A refused item ends the list.
    if (!gMenuManager->AddCommandItem(command, caption, kSceneViewsMenu, ++after)) break;
    viewsMenuIds.push_back(id);
    // The new item is found by its command to set its look: views that aren't saved appear in
    // italics, and the digit key is given only when it is free.
    for (MenuItemRecord& record : menu->items) {
      if (record.command != command) continue;
      if (!saved) record.style = kItalic;
      if (keyFree) record.keyEquivalent = UInt8('0' + id);
    }
  }
}

void DUModelDocument::RemoveViewsMenu() {
  // Works from the remembered numbers rather than the model, whose views may have changed since
  // the menu was built. Number 0 is skipped because its command would be cmdViewsBase itself.
  if (gMenuManager)
    for (std::int16_t id : viewsMenuIds)
      if (id != 0) gMenuManager->RemoveCommandItem(cmdViewsBase + id);
  viewsMenuIds.clear();
}

// ---- Notices ----

void DUModelDocument::Tell(long reason, SInt16 value) { NotifyDependents(reason, &value); }

void DUModelDocument::TellLong(long reason, std::int32_t value) { NotifyDependents(reason, &value); }

// Any notice from the model counts as an edit. Code that brings the scene in step with its source
// must therefore set sourceState after the model has notified.
void DUModelDocument::Update(DCSubject*) {
  SetChanged(true);
  if (sourceDocument) sourceState = kBothChanged;
}

// The model takes over the object.
void DUModelDocument::AddObject(std::unique_ptr<D3Object> object) {
  model.AddObject(std::move(object));
  SetChanged(true);
  NotifyDependents(kObjectAdded, nullptr);
}

void DUModelDocument::PluginChanged() {
  SetChanged(true);
  // A plug-in changes the model's groups in place: the model's count goes up, so that the panes
  // draw it again rather than show the picture they keep of it.
  model.NotifyObservers();
  NotifyDependents(kObjectAdded, nullptr);
}

// A scene made from a native document shares that document's material list; others use their own.
D3TMaterialList& DUModelDocument::PluginMaterials() {
  if (sourceDocument) return *sourceDocument->GetMaterialList();
  return *GetMaterialList();
}

// Cuts the link without calling the source's EndNesting; with sourceDocument null, the destructor
// won't call it either.
void DUModelDocument::ForgetSource() {
  if (!sourceDocument) return;
  DetachFromProvider(sourceDocument);
  sourceDocument = nullptr;
  ResetSuffix();
}

void DUModelDocument::OnProviderChange(CCollaborator* provider, long reason, void* info) {
  // Handled before the check on the provider, because this notice need not come from the source
  // document.
  if (reason == kViewsChanged) {
    AddViewsMenu();
    return;
  }
  if (!sourceDocument || provider != sourceDocument) {
    VLAbstractDocument::OnProviderChange(provider, reason, info);
    return;
  }
  if (reason == VLDocument::kDocumentDisposed) {
    // The source has gone; it counts no more scenes.
    DetachFromProvider(sourceDocument);
    sourceDocument = nullptr;
    ResetSuffix();
  } else if (reason == VLDocument::kDocumentRenamed) {
    // The scene follows its source's name only until it has a file of its own.
    if (!itsFile && info) PStrCopy(name, static_cast<ConstStringPtr>(info), 63);
  } else if (reason == VLDocument::kModelChanged) {
    // The notice may carry a flag byte; a null info counts as not back to the saved state. A scene
    // already at kBothChanged keeps that state, since a source returning to its saved form doesn't
    // undo edits made in the scene.
    const bool backToSaved = info && *static_cast<const UInt8*>(info);
    if (sourceState == kInStep)
      sourceState = kSourceChanged;
    else if (sourceState == kSourceChanged)
      sourceState = backToSaved ? kInStep : kBothChanged;
  } else {
    VLAbstractDocument::OnProviderChange(provider, reason, info);
    return;
  }
  // Reached only for the three source notices handled above; the others have gone to the base
  // class and returned.
  NotifyDependents(kContentsChanged, nullptr);
}

// ---- Closing ----

Boolean DUModelDocument::ConfirmClose(Boolean quitting) { return quitting ? AskToSave(true) : true; }

// Closing one of several windows loses nothing, so the question is asked only for the last one.
// ConfirmClose leaves it to this method unless the program is quitting.
Boolean DUModelDocument::LastWindowClosing() { return CountDirectors() == 1 ? AskToSave(false) : true; }

// True lets the closing go on, whether the document was saved, was clean or is to be dropped;
// false stops it.
Boolean DUModelDocument::AskToSave(Boolean quitting) {
  if (gSaveOption == kSaveNo) return true;
  if (!dirty) return true;
  // Redraws the windows before the alert covers them.
  for (long i = 1; i <= CountDirectors(); ++i)
    if (CDirector* director = GetDirector(i); director && director->GetWindow()) director->GetWindow()->Update();
  if (gSaveOption == kSaveAsk) {
    Str255 title, why;
    if (sourceDocument)
      GetTitle(title, false);
    else
      PStrCopy(title, name);
    PortGetListString(why, kClassLibStrings, quitting ? kQuittingStringIndex : kClosingStringIndex);
    PortSetAlertTexts(title, why, nullptr, nullptr);
    const SInt16 answer = PortAskAlert(kSaveChangesAlert, nullptr);
    // Answer 3 stops the closing, 1 goes on to save, and any other answer closes without saving.
    if (answer == 3) return false;
    if (answer != 1) return true;
  }
  WatchCursor watch;
  // A save that fails or is given up answers false and so keeps the document open.
  return DoSave();
}

Boolean DUModelDocument::Close(Boolean quitting) {
  // The closing flag keeps a second call from asking again while the windows are already being
  // closed.
  if (!closing && !ConfirmClose(quitting)) return false;
  return CloseWithoutAsking();
}

Boolean DUModelDocument::CloseWithoutAsking() {
  closing = true;
  if (!CloseDirectors(false)) {
    // A window that refuses to close leaves the document in use, so the next Close must be able to
    // ask again.
    closing = false;
    return false;
  }
  // Must stay last: nothing of this document may be used afterwards.
  Dispose();
  return true;
}

// ---- Translation ----

void DUModelDocument::RefuseTooDeepGroups(VLDocument& source) {
  VLArray* objects = source.GetObjectList();
  const long count = objects ? objects->GetNumItems() : 0;
  // Starts at item 3, like the translation loop in TranslateModel, so exactly the objects that
  // would be translated are checked.
  for (long i = 3; i <= count; ++i) {
    if (CGroup::NestingOf(static_cast<VLUser3DObject*>(objects->PointerAt(i))) <= CGroup::kMaxNesting) continue;
    PortSetAlertTexts(Str255(CGroup::NestingRefusal()), nullptr, nullptr, nullptr);
    PortAlert(kSceneNotMadeAlert);
    // Thrown after the alert has told the user, to abandon the whole translation rather than skip
    // one object.
    ThrowError(kDEErrorNone, Str255(""));
  }
}

namespace {

// The texture loader's own alert waits while the translation asks its own question.
class TextureAlertsQuiet {
 public:
  // Remembers the earlier setting and puts it back at the end, so uses may nest and an exception
  // can't leave the alerts silenced. Copies are barred because each would restore the setting once
  // more.
  TextureAlertsQuiet() : was(D3TMaterial::QuietUnreadableAlerts(true)) {}
  ~TextureAlertsQuiet() { D3TMaterial::QuietUnreadableAlerts(was); }
  TextureAlertsQuiet(const TextureAlertsQuiet&) = delete;
  TextureAlertsQuiet& operator=(const TextureAlertsQuiet&) = delete;

 private:
  bool was;
};

}  // namespace

// Replaces the model's objects with translations of the source's visible ones. Stopping part way,
// by an answer or through the progress display, keeps the objects made so far.
void DUModelDocument::TranslateModel(D3Model& target, VLDocument& sourceDocumentRef) {
  // Runs before ClearObjects, so a refused source leaves the model's present objects untouched.
  RefuseTooDeepGroups(sourceDocumentRef);
  WatchCursor watch;
  TextureAlertsQuiet quiet;
  target.ClearObjects();
  D4TTranslationContext context;
  context.Init(sourceDocumentRef.GetMaterialList());
  // Whatever ends the translation, what it made so far is handed over and told once.
  struct Finish {
    D3Model& model;
    D4TTranslationContext& context;
    ~Finish() {
      // This destructor may run while another exception is passing, and one escaping from it would
      // end the program; a failure to add the lights is therefore swallowed.
      try {
        if (context.lightGroup.Get()) model.AddLights(context.lightGroup.Get());
      } catch (...) {
      }
      // Bounds are dropped before observers are told, so that none of them works with the old
      // extent.
      model.InvalidateBounds();
      model.NotifyObservers();
    }
  };
  DUProgressShown progress(kTranslatingItem);
  DUProgressShown::Update(0.0);
  context.Reset();
  {
    // Declared in an inner block so that the hand-over happens while the context, the progress
    // display and the quiet setting still exist.
    Finish finish{target, context};
    VLArray* objects = sourceDocumentRef.GetObjectList();
    const long count = objects ? objects->GetNumItems() : 0;
    for (long i = 3; i <= count; ++i) {
      context.BeginObject();
      auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
      D3Object translated;
      // A hidden object gives an empty handle; it is not added but still counts in the progress.
      if (object && object->IsVisible())
        translated = D4TTranslator::TranslateObject(object, context.materials, &context);
      D3TMaterial* failed = context.failedMaterial;
      // Asks at a material's first failure only, so one used by many objects doesn't repeat the
      // question.
      if (failed && !context.lastTextureOk && failed->GetTextureFailureCount() == 1 &&
          context.askAboutMissingTextures) {
        const char* why = failed->GetTextureFailure();
        PortSetAlertTexts(failed->GetName(), failed->GetPictureFile(), Str255(why ? why : "it could not be read"),
                          nullptr);
        const SInt16 answer = PortAskAlert(kTextureAlert, nullptr);
        // Answer 2 ends the translation without adding the present object, 3 goes on without
        // further questions, and any other answer just goes on.
        if (answer == 2) break;
        if (answer == 3) context.askAboutMissingTextures = 0;
      }
      if (translated.Get()) {
        auto handle = std::make_unique<D3Object>(std::move(translated));
        // Converted before the next object is made, so that its mesh goes at once: the model then
        // holds what it shows, not also the mesh it was made from.
        if (gConvertToTriMeshes) D3HandleIsType(*handle, kQ3GeometryTypeTriMesh);
        target.AddObject(std::move(handle));
      }
      // Items 1 and 2 are left out of the fraction: with 12 items, item 3 reports 1/10 and item 12
      // reports 1. The divisor can't be 0, as the loop runs only when count is at least 3.
      if (!DUProgressShown::Update(double(i - 2) / double(count - 2))) break;
    }
  }
}

// ---- Cameras ----

std::int32_t DUModelDocument::GetCameraTool() {
  // Tool 1 stands when the model holds no such preference.
  std::int32_t tool = 1;
  model.GetPref(kD3PrefTypeLong, kD3PrefTool, &tool);
  return tool;
}

void DUModelDocument::SetCameraTool(std::int32_t tool) {
  // Dependents hear of the old tool before the preference changes and of the new one after it, so
  // each can finish with one before starting the other.
  TellLong(kCameraToolLeaving, GetCameraTool());
  model.SetPref(kD3PrefTypeLong, kD3PrefTool, &tool);
  TellLong(kCameraToolNow, GetCameraTool());
}

// ---- Commands ----

void DUModelDocument::ConvertGeometries(TQ3ObjectType type) {
  // The handle gets a reference of its own, so that letting it go leaves the model's group alive.
  D3Group group(Q3Shared_GetReference(model.Objects()));
  // Called for its effect, turning the group's geometries into the given type; the bounds and
  // pictures made from the old ones are then out of date.
  group.IsType(type);
  model.InvalidateBounds();
  model.NotifyObservers();
}

void DUModelDocument::DoCommand(long command) {
  if (command >= cmdFirstCameraTool && command <= cmdLastCameraTool) {
    // The command's offset picks the tool from the table: 10114 gives tool 1, and 10120, at offset
    // 6, gives tool 8.
    const std::int32_t tool = kCameraTools[command - cmdFirstCameraTool];
    // Choosing the tool already in use switches back to tool 1.
    SetCameraTool(tool == GetCameraTool() ? 1 : tool);
    return;
  }
  // The plug-ins' commands go to the plug-in manager (a declined one is ignored).
  if (command >= kFirstPluginCommand) {
    if (D3PluginHost* host = PluginHost()) host->DoCommand(command);
    return;
  }
  switch (command) {
    case cmdPageSetup:
      if (mainPane) mainPane->PageSetup();
      return;
    case cmdPrint:
      if (mainPane) mainPane->PrintScene();
      return;
    case cmdExportDrawing: ExportDXF(); return;
    case cmdImportScene: ImportChosenFile(); return;
    case cmdRetranslate:
      if (!sourceDocument) return;
      // Rebuilds the objects from the source, so edits made in the scene are lost. The state is
      // set afterwards because the translation's own notice passes through Update.
      TranslateModel(model, *sourceDocument);
      sourceState = kInStep;
      NotifyDependents(kContentsChanged, nullptr);
      ReportToPlugins(kPluginModelRebuilt);
      return;
    case cmdSimplify: {
      SimplifyGroup(model.Objects());
      model.InvalidateBounds();
      model.NotifyObservers();
      NotifyDependents(kContentsChanged, nullptr);
      return;
    }
    case cmdToMeshes:
    case cmdToPolyhedra:
    case cmdToTriMeshes: {
      const TQ3ObjectType types[] = {kQ3GeometryTypeMesh, kQ3GeometryTypePolyhedron, kQ3GeometryTypeTriMesh};
      // The table is indexed by the distance from cmdToMeshes, so the three commands must stay
      // consecutive and in this order.
      ConvertGeometries(types[command - cmdToMeshes]);
      NotifyDependents(kContentsChanged, nullptr);
      return;
    }
    case cmdSimplifyToTriMeshes: {
      WatchCursor watch;
      // No notice is needed between the steps, since ConvertGeometries drops the bounds and
      // notifies for both.
      SimplifyGroup(model.Objects());
      ConvertGeometries(kQ3GeometryTypeTriMesh);
      NotifyDependents(kContentsChanged, nullptr);
      return;
    }
    case cmdContents: {
      const std::string text = model.Describe();
      Str255 first;
      PStrFromStd(text, first);
      Str255 second, third, fourth;
      // The text is spread over the alert's four strings in pieces of 255 bytes, so anything
      // beyond 1020 isn't shown. A text of 600 bytes fills two strings and puts 90 bytes in the
      // third.
      if (text.size() > 255) PStrFromStd(std::string_view(text).substr(255), second);
      if (text.size() > 510) PStrFromStd(std::string_view(text).substr(510), third);
      if (text.size() > 765) PStrFromStd(std::string_view(text).substr(765), fourth);
      PortSetAlertTexts(first, second, third, fourth);
      PortShowAlert(kContentsAlert);
      return;
    }
    case cmdBrighter:
    case cmdDimmer:
      // The factors are reciprocal, so one step each way returns to the start: 1.1 becomes 1.65
      // and then 1.1 again.
      model.ScaleLightBrightness(command == cmdBrighter ? 1.5f : 2.0f / 3.0f);
      NotifyDependents(kContentsChanged, nullptr);
      return;
    case cmdToolOption2:
    case cmdToolOption1:
    case cmdToolOption0: {
      // The commands count down toward cmdToolOption0, so the distance to it is the option itself,
      // 2, 1 or 0; UpdateMenus ticks the items by the same values.
      const std::int32_t option = std::int32_t(cmdToolOption0 - command);
      model.SetPref(kD3PrefTypeToolLong, kD3PrefToolOption, &option);
      return;
    }
    default: VLAbstractDocument::DoCommand(command);
  }
}

void DUModelDocument::UpdateMenus() {
  // The base class goes first, so that the settings below have the last word.
  VLAbstractDocument::UpdateMenus();
  if (!gMenuManager) return;
  if (FileIsLocked()) gMenuManager->DisableCommand(kSaveItemCommand);
  // A scene prints through its pane, which enables page set-up and printing when it can.
  gMenuManager->DisableCommand(cmdPageSetup);
  gMenuManager->DisableCommand(cmdPrint);
  gMenuManager->EnableCommand(cmdImportScene);
  gMenuManager->EnableCommand(cmdExportDrawing);
  if (sourceDocument) {
    Str255 text;
    PortGetListString(text, kViewsStrings, kUpdateSceneItem);
    gMenuManager->SetCommandText(cmdRetranslate, text);
    // Updating is offered only when the source or the scene has changed since the last
    // translation.
    if (sourceState != kInStep)
      gMenuManager->EnableCommand(cmdRetranslate);
    else
      gMenuManager->DisableCommand(cmdRetranslate);
  }
  for (long command = cmdSimplify; command <= cmdSimplifyToTriMeshes; ++command) gMenuManager->EnableCommand(command);
  for (long command : {long(cmdContents), long(cmdLightsMenu), long(cmdBrighter), long(cmdDimmer)})
    gMenuManager->EnableCommand(command);
  const std::int32_t tool = GetCameraTool();
  for (long command = cmdFirstCameraTool; command <= cmdLastCameraTool; ++command) {
    gMenuManager->EnableCommand(command);
    gMenuManager->CheckCommand(command, kCameraTools[command - cmdFirstCameraTool] == tool);
  }
  // Option 2 is ticked when the model holds no choice yet.
  std::int32_t option = 2;
  model.GetPref(kD3PrefTypeToolLong, kD3PrefToolOption, &option);
  for (long command = cmdToolOptionMenu; command <= cmdToolOption0; ++command) gMenuManager->EnableCommand(command);
  gMenuManager->CheckCommand(cmdToolOption2, option == 2);
  gMenuManager->CheckCommand(cmdToolOption1, option == 1);
  gMenuManager->CheckCommand(cmdToolOption0, option == 0);
  for (long command : kShellCommands) gMenuManager->EnableCommand(command);
  if (D3PluginHost* host = PluginHost()) host->BuildPluginMenus();
}
