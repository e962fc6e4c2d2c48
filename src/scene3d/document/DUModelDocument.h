// The document of a 3D scene: one scene model shown in one or more scene windows (a director
// each). It is a new empty scene, a 3DMF file opened, or a translation of a native document into
// meshes, which stays linked to its source: it follows the source's renames and offers to
// translate again when the source changed. It saves and reverts its 3DMF file (always through a
// temporary file put in place when complete), asks about unsaved changes when it closes, exports
// its objects as a drawing, imports further 3DMF files and carries the scene's commands. Its
// preference questions go to its model; the plug-ins hear of its life and reach it through the
// plug-in document interface.
//
// DUModelDocument.cpp: making, titles, windows, translation, notices, commands and menus;
// DUModelDocumentFile.cpp: opening, reading, writing, saving, reverting, importing, exporting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "D3Consultant.h"
#include "D3PluginHost.h"
#include "DCObserver.h"
#include "PString.h"
#include "VLAbstractDocument.h"
#include "Q3Storage.h"
#include "model/D3Model.h"

class DUMetaFile;
class DUSceneDirector;
class DUScenePanorama;
class VLDocument;
class VLViewPane;
struct FSSpec;

class DUModelDocument : public VLAbstractDocument, public D3Consultant, public DCObserver, public D3PluginDocument {
  VL_REGISTERED_CLASS(DUModelDocument, VLAbstractDocument)

 public:
  // Notices to the dependents (the windows and panes); the info in brackets.
  static constexpr long kContentsChanged = FourCharReason("Doc0");  // contents or title (none)
  static constexpr long kWindowAdded = FourCharReason("Doc1");      // (the new window's number, SInt16)
  static constexpr long kWindowRemoved = FourCharReason("Doc2");    // (the removed window's number, SInt16)
  static constexpr long kObjectAdded = FourCharReason("Doc3");      // (none)
  static constexpr long kContentsRedraw = FourCharReason("Doc4");   // (none): the panes redraw
  static constexpr long kActivated = FourCharReason("Doc5");        // (none)
  static constexpr long kCameraToolNow = FourCharReason("Doc6");    // (the tool, SInt32)
  static constexpr long kCameraToolLeaving = FourCharReason("Doc7");  // (the old tool, SInt32)
  static constexpr long kViewsChanged = FourCharReason("Doc8");     // from a dependent: views menu anew

  // Source states of a translated scene.
  enum : std::int32_t { kInStep = 0, kSourceChanged = 1, kBothChanged = 2 };

  enum : long {
    cmdPageSetup = 8,
    cmdPrint = 9,
    cmdExportDrawing = 2202,
    cmdImportScene = 10002,
    cmdRetranslate = 10003,
    cmdSimplify = 10004,
    cmdToMeshes = 10005,
    cmdToPolyhedra = 10006,
    cmdToTriMeshes = 10007,
    cmdSimplifyToTriMeshes = 10008,
    cmdContents = 10110,
    cmdFirstCameraTool = 10114,
    cmdLastCameraTool = 10123,
    cmdLightsMenu = 13500,
    cmdBrighter = 13506,
    cmdDimmer = 13507,
    cmdToolOptionMenu = 14500,
    cmdToolOption2 = 14501,
    cmdToolOption1 = 14502,
    cmdToolOption0 = 14503,
    cmdViewsBase = 6500,
  };
  // String list 5000 item 2: the title suffix; 1900: the views menu and 10003's text; 2200 the
  // progress messages (6 translating, 8 reading, 9 writing).
  enum : SInt16 {
    kSceneTitles = 5000,
    kSceneSuffixItem = 2,
    kViewsStrings = 1900,
    kFirstViewItem = 2,
    kViewItem = 3,
    kUpdateSceneItem = 5,
    kProgressStrings = 2200,
    kTranslatingItem = 6,
    kReadingItem = 8,
    kWritingItem = 9,
    kSaveAsPrompt = 150,
    kSaveAsDialog = 6000,
  };
  // Alerts: the contents summary, the texture question (2 stops, 3 no more warnings).
  // A document that cannot become a scene (^0 why); the objects a drawing export left out (^0 the
  // file, ^1 the objects by count and kind).
  enum : SInt16 {
    kContentsAlert = 400,
    kTextureAlert = 4011,
    kSceneNotMadeAlert = 2012,
    kLeftOutOfDrawingAlert = 4061,
  };
  // The application's new scene; the exceptions' contexts of reading and writing; a locked file.
  static constexpr long cmdNewScene = 10001;
  static constexpr std::int32_t kReadingContext = -9988;
  static constexpr std::int32_t kWritingContext = -9987;
  static constexpr std::int32_t kLockedFileError = -9989;

  // An empty scene titled `name` (null: no name, as for a file to be opened), under the
  // application.
  explicit DUModelDocument(ConstStringPtr name = nullptr);
  // The scene of a native document: its materials, its visible objects translated, its current
  // view (of `pane`, may be null) and saved views as the scene's saved views; changed, titled
  // "name - suffix [n]" and shown in a window.
  DUModelDocument(VLDocument* source, ConstStringPtr sourceName, SInt16 sceneNumber, VLViewPane* pane);
  ~DUModelDocument() override;

  // ---- Class library ----
  void NewFile() override;
  void OpenFile(SFReply* reply) override;
  Boolean DoSave() override;
  Boolean DoSaveFileAs() override;
  // The save question when quitting; otherwise nothing to ask here (the last window asks).
  Boolean ConfirmClose(Boolean quitting);
  // Before a window closes: the save question when it is the last one.
  Boolean LastWindowClosing();
  // Closes the document with its windows, after ConfirmClose.
  Boolean Close(Boolean quitting) override;
  // The same without asking (the question was answered).
  Boolean CloseWithoutAsking();
  // The save question (the global save option, alert 151): true when the document may close.
  Boolean AskToSave(Boolean quitting);
  Boolean IsClosing() const { return closing; }
  void GetName(StringPtr name) const override;
  void AddDirector(CDirector* director) override;
  void RemoveDirector(CDirector* director) override;
  void DoCommand(long command) override;
  void UpdateMenus() override;
  void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

  // ---- Model ----
  // The model notified: changed, and a translated scene's source state becomes 2.
  void Update(DCSubject* subject) override;
  void AddObject(std::unique_ptr<D3Object> object);
  D3Model& GetModel() { return model; }
  static OSType GetFileType() { return FourCC("3DMF"); }
  // Name, " - ", suffix, and "+" when asked for while a source changed since the translation.
  void GetTitle(StringPtr title, Boolean withMarker) const;
  void SetNames(ConstStringPtr newName, SInt16 number);
  // The file's name (empty without a file).
  void GetFileName(StringPtr name) const;

  // ---- Windows ----
  DUSceneDirector* OpenSceneWindow(std::int16_t viewIndex, Boolean useViewHints);
  DUSceneDirector* OpenSceneWindowLike(DUSceneDirector* director);
  // A window of the document became active: the tool palette follows the document ('Doc5',
  // 'Doc6'), the plug-ins hear of it and the views menu shows the scene's saved views. Inactive:
  // the palette stops following, the plug-ins hear of it, the saved views leave the menu.
  void DirectorActivated(DUSceneDirector* director);
  void DirectorDeactivated(DUSceneDirector* director);
  DUSceneDirector* GetSceneDirector(long index) const;
  // The pane that printing acts on; answers the previous one.
  DUScenePanorama* SetMainPane(DUScenePanorama* pane);
  DUScenePanorama* GetMainPane() const { return mainPane; }

  // ---- Scene work ----
  // Replaces the model's objects and lights by a translation of the source's visible objects.
  void TranslateModel(D3Model& target, VLDocument& sourceDocument);
  // Groups deeper than a scene keeps (CGroup::kMaxNesting) make no scene: the alert says why,
  // then the silent exception abandons the making.
  static void RefuseTooDeepGroups(VLDocument& source);
  // How a read that did not reach the file's end ended: the user stopped it in the progress
  // dialog, or the reason given.
  struct ReadEnd {
    Boolean stopped = false;
    std::string reason;
  };
  // Reads or writes the model (progress dialog, watch cursor); failures pass on with the
  // contexts above and a message naming the file and the reason the scene library or the system
  // gave (SceneFileRefusals.h); a write the user stopped passes on silent (kDEErrorUnspecified).
  // ReadModel answers whether the file was read whole; `end`, when given, learns how a read that
  // failed ended. While timings are logged, each that succeeds appends the file's name, its
  // format and the ticks taken to "ReadModel.log" or "WriteModel.log" in the configuration folder.
  Boolean ReadModel(D3Model& target, DUMetaFile& file, ReadEnd* end = nullptr);
  void WriteModel(D3Model& source, DUMetaFile& file, D3TMaterialList* materials);
  Boolean SaveFile(StandardFileReply* reply);
  Boolean DoSaveAs(StandardFileReply* reply) override;
  // Revert to Saved: the model, its saved views and its walk-through as the file holds them
  // (the frames recorded since are dropped, not kept before the file's), the changed flag
  // cleared. A file that cannot be opened or read whole any more (damaged or cut short since, or
  // its reading stopped) leaves the document as it was, changed, the failure raised naming the
  // file and the reason (kReadingContext). Without a file the model is emptied. True when the
  // file was read whole (or there is none).
  Boolean Revert() override;
  // The document has a file once opened from one or saved.
  Boolean HasFile() const override { return itsFile != nullptr; }
  // Import Scene: the file's model joins this one (D3Model::AppendModel). Joined to a scene that
  // holds objects, the file's objects go a level deeper: a file whose groups nest deeper than
  // kD3SceneFileGroupNesting - 1 levels is refused naming that bound (kReadingContext), the scene
  // left as it was.
  void ImportModelFile(const FSSpec& spec);
  // The scene's triangle meshes as a DWG or DXF drawing (meshes and polyhedra converted in a copy);
  // the objects it cannot hold (polylines, points, ...) are told by count and kind once written.
  void ExportDXF();
  // When another open document has this file: that document comes forward and the open ends
  // silently (the program exception with code 0).
  void CheckAlreadyOpen(const FSSpec& spec);

  std::int32_t GetCameraTool();
  void SetCameraTool(std::int32_t tool);

  VLDocument* GetSourceDocument() const { return sourceDocument; }
  std::int32_t GetSourceState() const { return sourceState; }
  DUMetaFile* GetFile() const { return itsFile; }
  // The document's file is locked (Save is refused).
  Boolean FileIsLocked() const;

  // ---- Plug-ins ----
  D3Model& PluginModel() override { return model; }
  void PluginAddObject(std::unique_ptr<D3Object> object) override { AddObject(std::move(object)); }
  void PluginChanged() override;
  void PluginCommand(long command) override { DoCommand(command); }
  D3TMaterialList& PluginMaterials() override;

  // A new empty scene with its window, titled `title`, counted as untitled (command 10001).
  static DUModelDocument* MakeUntitled(ConstStringPtr title);
  // Installs the makers: the application's scene documents and the native document's scenes.
  static void Install();

 private:
  static std::int32_t CountScenes(void* context);
  static D3ModelScene* SceneOf(void* context, std::int32_t index);
  // A notice with a 16-bit or 32-bit value.
  void Tell(long reason, SInt16 value);
  void TellLong(long reason, std::int32_t value);
  void ReportToPlugins(long event);
  void AddViewsMenu();
  void RemoveViewsMenu();
  void ForgetSource();
  void ResetSuffix();
  // Each geometry of the object group converted to the type (10005-10007).
  void ConvertGeometries(TQ3ObjectType type);
  void ImportChosenFile();
  // Saves into the reply's file (null: the document's own) in the file mode.
  Boolean SaveAs(StandardFileReply* reply, TQ3FileMode mode);
  // A file read in part stays open on what was read, changed: the user is told how many objects
  // were kept and that saving puts them in the file's place (for a stop, the import's notice).
  void TellReadInPart(const std::string& path, const ReadEnd& end);
  void DisposeFile();

  Str63 name;
  Str255 titleSuffix;
  D3Model model;
  VLDocument* sourceDocument = nullptr;
  std::int32_t sourceState = kInStep;
  DUMetaFile* itsFile = nullptr;
  DUScenePanorama* mainPane = nullptr;
  Boolean closing = false;
  Boolean untitled = false;
  // The view hints IDs put in the views menu at activation.
  std::vector<std::int16_t> viewsMenuIds;
};
