// The scene document made from a native document, saved, reverted, closed and reopened; its
// commands and the plug-in manager's part in its life.
#include "../window/SceneWindowFixture.h"

#include <sys/stat.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "AlertAnswers.h"
#include "AlertSink.h"
#include "Alerts.h"
#include "CMenuManager.h"
#include "CProgressDialog.h"
#include "DEErrors.h"
#include "DETException.h"
#include "ExceptionReporting.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "GoldenTest.h"
#include "IndependentDxfReader.h"
#include "MenuPicture.h"
#include "StandardFile.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "file/DUMetaFile.h"
#include "pane/VLPaneDocumentViews.h"

namespace {

namespace fs = std::filesystem;

// What the plug-in manager heard: document events, commands, menu builds.
struct PluginLog {
  std::vector<std::pair<long, const D3PluginDocument*>> events;
  std::vector<long> commands;
  int menuBuilds = 0;
};
PluginLog gLog;

class RecordingHost : public D3PluginHost {
 public:
  void Init() override {}
  Boolean DoCommand(long command) override {
    gLog.commands.push_back(command);
    return command == 100001;
  }
  void BuildPluginMenus() override { ++gLog.menuBuilds; }
  void HandleDocumentEvent(long code, D3PluginDocument* document) override { gLog.events.push_back({code, document}); }
};

std::string SceneFixture() {
  std::ifstream in(std::string(VL_SOURCE_DIR) + "/tests/e2e/scenes/house.vl", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SceneDocumentTest : public SceneWindowFixture {
 protected:
  void SetUp() override {
    gLog = {};
    D3SetPluginHostMaker([] { return std::unique_ptr<D3PluginHost>(new RecordingHost); });
    InstallNativeDocument();
    InstallPaneDocumentViews();
    SceneWindowFixture::SetUp();
    vlui::ResetBeepCount();
  }
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    SceneWindowFixture::TearDown();
    D3SetPluginHostMaker(nullptr);
    gNativeDocumentMaker = nullptr;
  }
  void Pump(int steps = 10) {
    for (int i = 0; i < steps; ++i) app->ProcessOneEvent();
  }
  // The fixture building opened as a native document.
  VLDocument* OpenHouse(const std::string& name = "house.vl") {
    SFReply reply = ReplyFor(TestFile(name, SceneFixture()));
    app->OpenDocument(&reply);
    Pump();
    for (long i = app->CountDirectors(); i >= 1; --i)
      if (auto* native = dynamic_cast<VLDocument*>(app->GetDirector(i))) return native;
    return nullptr;
  }
  // The scene document 10003 makes of the native document.
  DUModelDocument* Translate(VLDocument* native) {
    native->DoCommand(10003);
    Pump();
    return Newest();
  }
  // A scene file opened as the application opens one, with the alert log cleared first.
  DUModelDocument* OpenSceneFile(const std::string& path) {
    vlfiles::SetTypeAndCreator(path, FourCC("3DMF"), gApplicationSignature);
    SFReply reply = ReplyFor(path);
    vlalert::ClearLog();
    app->OpenDocument(&reply);
    Pump();
    return Newest();
  }
  DUModelDocument* Newest() const {
    for (long i = app->CountDirectors(); i >= 1; --i)
      if (auto* scene = dynamic_cast<DUModelDocument*>(app->GetDirector(i))) return scene;
    return nullptr;
  }
  static std::string Title(const DUModelDocument* scene, Boolean marker = true) {
    Str255 title;
    scene->GetTitle(title, marker);
    return PStrToStd(title);
  }
  static std::size_t ObjectCount(DUModelDocument* scene) { return scene->GetModel().Handles().size(); }
  long Count(int alert) const {
    const std::vector<int> ids = AlertIds();
    return std::count(ids.begin(), ids.end(), alert);
  }
  // The save dialog chooses the path (and notes the name it proposed).
  void AnswerSaveWith(const std::string& path) {
    vlui::SetStandardDialogAnswerer([this, path](const vlui::StandardDialogRequest& request,
                                                  vlui::StandardDialogAnswer* answer) {
      proposed = request.defaultName;
      answer->chosen = true;
      answer->path = path;
      return true;
    });
  }
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }

  std::string proposed;
};

TEST_F(SceneDocumentTest, TwoScenesOfOneDocumentTakeItsNameAndTheSecondANumber) {
  VLDocument* native = OpenHouse();
  ASSERT_NE(native, nullptr);
  DUModelDocument* first = Translate(native);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Title(first), "house.vl - 3D");
  EXPECT_EQ(TitleOf(Director(first)), "house.vl - 3D");
  EXPECT_GT(ObjectCount(first), 3u);
  EXPECT_TRUE(first->IsChanged());
  EXPECT_EQ(native->GetOpenSceneWindowCount(), 1);
  DUModelDocument* second = Translate(native);
  ASSERT_NE(second, first);
  EXPECT_EQ(Title(second), "house.vl - 3D 2");
  // Each missing texture picture (two materials) is asked about once in each translation, and
  // only by the scene, which says why it was not loaded.
  EXPECT_EQ(Count(DUModelDocument::kTextureAlert), 4);
  EXPECT_EQ(Count(4015), 0);
  for (const vlalert::Record& record : vlalert::Log())
    if (record.id == DUModelDocument::kTextureAlert) {
      ASSERT_FALSE(record.texts.empty());
      EXPECT_NE(record.texts[0].find("could not be loaded: the file is not in the Textures folder."), std::string::npos)
          << record.texts[0];
    }
  // A scene that goes gives its number back; with none left the numbers start again.
  EXPECT_TRUE(second->CloseWithoutAsking());
  EXPECT_TRUE(first->CloseWithoutAsking());
  EXPECT_EQ(native->GetOpenSceneWindowCount(), 0);
  EXPECT_EQ(Title(Translate(native)), "house.vl - 3D");
}

TEST_F(SceneDocumentTest, TheTextureQuestionStopsOrFallsSilent) {
  VLDocument* native = OpenHouse();
  ASSERT_NE(native, nullptr);
  answers = {1, 1};
  DUModelDocument* all = Translate(native);
  const std::size_t whole = ObjectCount(all);
  EXPECT_EQ(Count(DUModelDocument::kTextureAlert), 2);  // two materials with missing pictures

  answers = {3};  // no more warnings: the second material is not asked about
  vlalert::ClearLog();
  DUModelDocument* quiet = Translate(native);
  EXPECT_EQ(Count(DUModelDocument::kTextureAlert), 1);
  EXPECT_EQ(ObjectCount(quiet), whole);

  answers = {2};  // stop: the object asked about is left out, those before it stay
  vlalert::ClearLog();
  DUModelDocument* stopped = Translate(native);
  EXPECT_EQ(Count(DUModelDocument::kTextureAlert), 1);
  EXPECT_LT(ObjectCount(stopped), whole);
  // The model is whole for what it holds: its scene shows it after one notice.
  EXPECT_EQ(stopped->GetModel().ChangeCount(), 1u);
  EXPECT_NE(Pane(stopped), nullptr);
}

TEST_F(SceneDocumentTest, TheFirstSaveProposesA3dmfNameAndUnlinksTheSource) {
  VLDocument* native = OpenHouse();
  DUModelDocument* scene = Translate(native);
  const std::string target = temp.Path("house.3dmf");
  AnswerSaveWith(target);
  EXPECT_TRUE(scene->DoSave());
  EXPECT_EQ(proposed, "house.3dmf");
  EXPECT_EQ(scene->GetSourceDocument(), nullptr);
  EXPECT_FALSE(scene->IsChanged());
  EXPECT_EQ(Title(scene), "house.3dmf - 3D");
  EXPECT_EQ(native->GetOpenSceneWindowCount(), 0);
  EXPECT_TRUE(fs::exists(target));

  // A plain save keeps the name and leaves no temporary file.
  scene->SetChanged(true);
  EXPECT_TRUE(scene->DoSave());
  EXPECT_EQ(Title(scene), "house.3dmf - 3D");
  for (const std::string& name : FilesIn(temp.Path("")))
    EXPECT_EQ(name.find("VL Temp"), std::string::npos) << name;

  // The file reads back as the same scene.
  // What the model holds but the corners' attribute sets, which the file may share or split.
  const auto contents = [](DUModelDocument* document) {
    const std::string text = document->GetModel().Describe();
    const std::size_t sets = text.find(" attribute sets, ");
    return sets == std::string::npos ? text : text.substr(sets + 17);
  };
  const std::string described = contents(scene);
  SFReply reply = ReplyFor(target);
  EXPECT_TRUE(scene->CloseWithoutAsking());
  app->OpenDocument(&reply);
  Pump();
  DUModelDocument* opened = Newest();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(contents(opened), described);
  EXPECT_FALSE(opened->IsChanged());
  Str255 fileName;
  opened->GetFileName(fileName);
  EXPECT_EQ(PStrToStd(fileName), "house.3dmf");

  // Opening it again brings it forward without a second document or an alert.
  const long documents = app->CountDirectors();
  vlalert::ClearLog();
  app->OpenDocument(&reply);
  Pump();
  EXPECT_EQ(app->CountDirectors(), documents);
  EXPECT_TRUE(AlertIds().empty());
}

// While timings are logged, each scene file written and read appends one line to its log in the
// configuration folder (the file's name, its format, the ticks taken); nothing is written in the
// folder the program was started from.
TEST_F(SceneDocumentTest, TimingLogsGoToTheConfigurationFolderOnlyWhileTimingIsOn) {
  const std::string logs = temp.UseAsConfigHome("config") + "/velmora";
  const std::string started = temp.Path("started");
  fs::create_directory(started);
  {
    const vltest::WorkingFolder startedIn(started);
    struct Off {
      ~Off() { gLogTimings = false; }
    } off;
    DUModelDocument* scene = Translate(OpenHouse());
    const std::string target = temp.Path("house.3dmf");
    AnswerSaveWith(target);
    for (bool on : {false, true}) {
      gLogTimings = on;
      scene->SetChanged(true);
      EXPECT_TRUE(scene->DoSave());
      SFReply reply = ReplyFor(target);
      EXPECT_TRUE(scene->CloseWithoutAsking());
      app->OpenDocument(&reply);
      Pump();
      scene = Newest();
      ASSERT_NE(scene, nullptr);
    }
  }
  EXPECT_EQ(vltest::TempFolder::Names(started), std::vector<std::string>{});
  for (const char* log : {"WriteModel.log", "ReadModel.log"}) {
    SCOPED_TRACE(log);
    std::istringstream lines(vltest::TempFolder::Read(logs + "/" + log));
    std::string line, more;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_FALSE(std::getline(lines, more)) << more;
    std::istringstream fields(line);
    std::string name, mode, ticks;
    std::getline(fields, name, '\t');
    std::getline(fields, mode, '\t');
    std::getline(fields, ticks);
    EXPECT_EQ(name, "house.3dmf");
    EXPECT_EQ(mode, std::to_string(int(kQ3FileModeNormal)));
    EXPECT_FALSE(ticks.empty());
    EXPECT_TRUE(std::all_of(ticks.begin(), ticks.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c));
    })) << line;
  }
}

TEST_F(SceneDocumentTest, ASaveStoppedAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  VLDocument* native = OpenHouse();
  DUModelDocument* scene = Translate(native);
  const std::string folder = temp.Path("kept");
  fs::create_directory(folder);
  const std::string target = folder + "/house.3dmf";
  AnswerSaveWith(target);
  ASSERT_TRUE(scene->DoSave());
  const std::string before = vltest::TempFolder::Read(target);
  const double interval = gProgressLookInterval;
  gProgressLookInterval = 0;  // the progress looks for a stop at every step
  int stopped = 0;
  for (int look = 1; look < 200; ++look) {
    SCOPED_TRACE(look);
    scene->SetChanged(true);
    StopAtLook stop(look);
    vlui::EventSource* previous = vlui::SetEventSource(&stop);
    bool saved = false;
    try {
      saved = scene->DoSave();
    } catch (CException&) {
      ++stopped;
    }
    vlui::SetEventSource(previous);
    vlui::ResetEvents();
    if (saved) break;  // the save ended before the look that would have stopped it
    EXPECT_EQ(vltest::TempFolder::Read(target), before);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"house.3dmf"});
    EXPECT_TRUE(scene->IsChanged());
  }
  gProgressLookInterval = interval;
  EXPECT_GT(stopped, 2);
  EXPECT_FALSE(scene->IsChanged());
}

TEST_F(SceneDocumentTest, AFileReadInPartOpensChangedOnWhatWasRead) {
  VLDocument* native = OpenHouse();
  DUModelDocument* scene = Translate(native);
  const std::string target = temp.Path("house.3dmf");
  AnswerSaveWith(target);
  ASSERT_TRUE(scene->DoSave());
  ASSERT_TRUE(scene->CloseWithoutAsking());
  const std::string whole = vltest::TempFolder::Read(target);
  // The objects, then bytes that are none.
  DUModelDocument* opened = OpenSceneFile(TestFile("cut.3dmf", whole + std::string(64, '\x7f')));
  ASSERT_NE(opened, nullptr);
  Str255 name;
  opened->GetFileName(name);
  ASSERT_EQ(PStrToStd(name), "cut.3dmf");
  EXPECT_TRUE(opened->IsChanged());
  EXPECT_EQ(opened->CountDirectors(), 1);
  EXPECT_FALSE(AlertIds().empty());  // the failure was told
}

// A point in display groups, levels deep, as another program may write it.
std::string NestedGroupsFile(int levels) {
  std::string text = "3DMetafile ( 1 6 Normal NULL )\n";
  for (int i = 0; i < levels; ++i) text += "BeginGroup ( DisplayGroup ( ) )\n";
  text += "Point ( 1 2 3 )\n";
  for (int i = 0; i < levels; ++i) text += "EndGroup ( )\n";
  return text;
}

// The scene's own group of objects is a level of the scene library's 1,024: a file's groups open
// as deep as 1,023 levels, and deeper ones are refused naming that bound, whatever level the
// library itself stops at. Joined to a scene holding objects, a file goes a level deeper still:
// 1,022 levels join, and the refusal of 1,023 names that bound.
TEST_F(SceneDocumentTest, AFilesGroupsNestAsDeepAsASceneDrawsThemAndTheRefusalNamesThatBound) {
  const struct {
    int levels;
    bool whole;
  } files[] = {{1023, true}, {1024, false}, {1025, false}};
  for (const auto& f : files) {
    DUModelDocument* opened =
        OpenSceneFile(TestFile("nested-" + std::to_string(f.levels) + ".3dmf", NestedGroupsFile(f.levels)));
    ASSERT_NE(opened, nullptr) << f.levels;
    EXPECT_EQ(ObjectCount(opened), f.whole ? 1u : 0u) << f.levels;
    EXPECT_EQ(opened->IsChanged(), !f.whole) << f.levels;
    const std::vector<std::string> told = vltest::AlertAnswers::Texts("alert");
    if (f.whole) {
      EXPECT_TRUE(told.empty()) << f.levels;
    } else {
      ASSERT_EQ(told.size(), 1u) << f.levels;
      EXPECT_NE(told[0].find(": Groups are nested more than 1023 levels deep. Nothing was read before that"),
                std::string::npos)
          << told[0];
    }
    ASSERT_TRUE(opened->CloseWithoutAsking());
  }

  // Imports: into a scene holding an object, and into an empty one.
  const struct {
    int levels;
    bool holdsObjects;
    bool joins;
  } imports[] = {{1022, true, true}, {1023, true, false}, {1023, false, true}};
  for (const auto& i : imports) {
    DUModelDocument* scene = NewScene();
    if (i.holdsObjects) {
      TQ3PointData point{{0, 0, 0}, nullptr};
      scene->GetModel().AddObject(std::make_unique<D3Object>(Q3Point_New(&point)));
    }
    const auto members = [scene] {
      TQ3Uns32 count = 0;
      Q3Group_CountObjects(scene->GetModel().Objects(), &count);
      return count;
    };
    const TQ3Uns32 before = members();
    FSSpec spec;
    ASSERT_TRUE(vlfiles::SpecFromPath(TestFile("joined.3dmf", NestedGroupsFile(i.levels)), &spec));
    vlalert::ClearLog();
    try {
      scene->ImportModelFile(spec);
      EXPECT_TRUE(i.joins) << i.levels;
    } catch (CException& e) {
      EXPECT_FALSE(i.joins) << i.levels;
      ReportException(e);
    }
    EXPECT_EQ(members(), before + (i.joins ? 1 : 0)) << i.levels;
    if (!i.joins)
      EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
                std::vector<std::string>{"4020 " + vltest::kCannotReadFile +
                                         "\u201cjoined.3dmf\u201d: Groups are nested more than 1022 levels deep. A "
                                         "file joined to a scene that holds objects goes into a group of its own, a "
                                         "level deeper."});
    // What joined is drawn: no level is past the library's bound.
    TQ3Matrix4x4 identity;
    Q3Matrix4x4_SetIdentity(&identity);
    TQ3BoundingBox box{};
    EXPECT_EQ(scene->GetModel().ComputeBounds(identity, &box), kQ3Success) << i.levels;
    ASSERT_TRUE(scene->CloseWithoutAsking());
  }
}

TEST_F(SceneDocumentTest, ALockedOwnFileRefusesSave) {
  VLDocument* native = OpenHouse();
  DUModelDocument* scene = Translate(native);
  const std::string target = temp.Path("locked.3dmf");
  AnswerSaveWith(target);
  ASSERT_TRUE(scene->DoSave());
  ASSERT_TRUE(scene->CloseWithoutAsking());
  ::chmod(target.c_str(), 0444);
  SFReply reply = ReplyFor(target);
  app->OpenDocument(&reply);
  Pump();
  DUModelDocument* opened = Newest();
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->FileIsLocked());
  opened->SetChanged(true);
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(5));
  try {
    opened->DoSave();
    ADD_FAILURE() << "saved over a locked file";
  } catch (DETException& e) {
    EXPECT_EQ(e.GetCode(), DUModelDocument::kLockedFileError);
  }
  ::chmod(target.c_str(), 0644);
}

TEST_F(SceneDocumentTest, ARetranslationFollowsTheSourceAndClearsTheMarker) {
  VLDocument* native = OpenHouse();
  DUModelDocument* scene = Translate(native);
  scene->SetChanged(false);
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(10003));
  native->SetChanged(true);  // the source changed
  EXPECT_EQ(scene->GetSourceState(), DUModelDocument::kSourceChanged);
  EXPECT_EQ(Title(scene), "house.vl - 3D+");
  EXPECT_EQ(TitleOf(Director(scene)), "house.vl - 3D+");
  EXPECT_EQ(Title(scene, false), "house.vl - 3D");
  // Hidden objects are left out of the next translation.
  const std::size_t before = ObjectCount(scene);
  static_cast<VLUser3DObject*>(native->GetObjectList()->PointerAt(3))->Hide();
  gLog.events.clear();
  scene->DoCommand(10003);
  EXPECT_EQ(ObjectCount(scene), before - 1);
  EXPECT_EQ(scene->GetSourceState(), DUModelDocument::kInStep);
  EXPECT_EQ(TitleOf(Director(scene)), "house.vl - 3D");
  ASSERT_FALSE(gLog.events.empty());
  EXPECT_EQ(gLog.events.back().first, kPluginModelRebuilt);
  EXPECT_EQ(gLog.events.back().second, scene);
  // The source going away unlinks the scene.
  native->DoCommand(4);
  Pump();
  EXPECT_EQ(scene->GetSourceDocument(), nullptr);
  EXPECT_EQ(Title(scene), "house.vl - 3D");
}

// Each object translated into triangles is the object the model shows: the model keeps no mesh
// it was made from.
TEST_F(SceneDocumentTest, ATranslatedSceneHoldsTheTriangleMeshesItShowsAndNothingElse) {
  DUModelDocument* scene = Translate(OpenHouse());
  ASSERT_NE(scene, nullptr);
  D3Model& model = scene->GetModel();
  std::vector<TQ3Object> shown;
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(model.Objects(), &position); position;
       Q3Group_GetNextPosition(model.Objects(), &position)) {
    D3Object member;
    Q3Group_GetPositionObject(model.Objects(), position, member.Receive());
    shown.push_back(member.Get());
  }
  std::vector<TQ3Object> held;
  int triangleMeshes = 0;
  for (const std::unique_ptr<D3Object>& handle : model.Handles()) {
    held.push_back(handle->Get());
    triangleMeshes += Q3Object_IsType(handle->Get(), kQ3GeometryTypeTriMesh) ? 1 : 0;
    EXPECT_FALSE(Q3Object_IsType(handle->Get(), kQ3GeometryTypeMesh));
  }
  EXPECT_EQ(held, shown);
  EXPECT_GT(triangleMeshes, 0);
}

TEST_F(SceneDocumentTest, ClosingTheLastWindowOfAChangedSceneAsks) {
  VLDocument* native = OpenHouse();
  DUModelDocument* scene = Translate(native);
  Director(scene)->DoCommand(DUSceneDirector::cmdNewWindow);
  ASSERT_EQ(scene->CountDirectors(), 2);
  vlalert::ClearLog();
  EXPECT_TRUE(Director(scene, 2)->Close(false));
  EXPECT_TRUE(AlertIds().empty());
  answers = {3};  // cancel
  EXPECT_FALSE(Director(scene)->Close(false));
  EXPECT_EQ(AlertIds(), std::vector<int>{kSaveChangesAlert});
  EXPECT_EQ(scene->CountDirectors(), 1);
  answers = {2};  // don't save
  const long documents = app->CountDirectors();
  EXPECT_TRUE(Director(scene)->Close(false));
  EXPECT_EQ(app->CountDirectors(), documents - 1);
}

TEST_F(SceneDocumentTest, CommandsOfTheScene) {
  DUModelDocument* scene = NewScene();
  // A camera tool's command chosen again goes back to tool 1.
  scene->DoCommand(10115);
  EXPECT_EQ(scene->GetCameraTool(), 2);
  scene->DoCommand(10115);
  EXPECT_EQ(scene->GetCameraTool(), 1);
  scene->DoCommand(10122);
  EXPECT_EQ(scene->GetCameraTool(), 10);
  Director(scene)->ActivateWindow();  // its pane leads the chain of command
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(10003));  // no source to translate again
  // The pane prints: page set-up and printing are offered.
  EXPECT_TRUE(gMenuManager->IsCommandEnabled(8));
  EXPECT_TRUE(gMenuManager->IsCommandEnabled(9));
  // Tool options.
  scene->DoCommand(14503);
  std::int32_t option = -1;
  scene->GetModel().GetPref(kD3PrefTypeToolLong, kD3PrefToolOption, &option);
  EXPECT_EQ(option, 0);
  // A text file is not imported: a beep, nothing changed.
  const std::string text = TestFile("notes.txt", "plain text");
  vlfiles::SetTypeAndCreator(text, FourCC("TEXT"), FourCC("ttxt"));
  vlui::SetStandardDialogAnswerer([text](const vlui::StandardDialogRequest&, vlui::StandardDialogAnswer* answer) {
    answer->chosen = true;
    answer->path = text;
    return true;
  });
  const std::uint32_t changes = scene->GetModel().ChangeCount();
  scene->DoCommand(10002);
  EXPECT_EQ(vlui::BeepCount(), 1);
  EXPECT_EQ(scene->GetModel().ChangeCount(), changes);
  // The contents summary.
  vlalert::ClearLog();
  scene->DoCommand(10110);
  EXPECT_EQ(AlertIds(), std::vector<int>{DUModelDocument::kContentsAlert});
}

TEST_F(SceneDocumentTest, AChangedWalkThroughAsksAndRevertBringsBackTheSavedOneAlone) {
  DUModelDocument* scene = NewScene();
  D3MovieSequence& movie = scene->GetModel().Movie();
  // Frames of the scene's own view, told apart by their durations.
  const auto frame = [scene](std::int32_t duration) {
    TQ3CameraObject camera = nullptr;
    Q3View_GetCamera(Pane(scene)->GetScene().View(), &camera);
    D3Object held(camera);
    D3KeyFrame made(camera);
    made.SetDuration(duration);
    return made;
  };
  const auto durations = [&movie] {
    std::vector<std::int32_t> all;
    for (const D3KeyFrame& each : movie.Frames()) all.push_back(each.Duration());
    return all;
  };
  movie.InsertAfterCurrent(frame(1));
  movie.InsertAfterCurrent(frame(2));
  AnswerSaveWith(temp.Path("walk.3dmf"));
  ASSERT_TRUE(scene->DoSave());
  ASSERT_FALSE(scene->IsChanged());
  // A frame recorded after the save is a change the close asks about.
  movie.InsertAfterCurrent(frame(3));
  EXPECT_TRUE(scene->IsChanged());
  vlalert::ClearLog();
  answers = {3};  // cancel
  ASSERT_FALSE(Director(scene)->Close(false));
  EXPECT_EQ(AlertIds(), std::vector<int>{kSaveChangesAlert});
  // A file gone since cannot be read again: the scene stays as it was, unsaved frame and all.
  std::filesystem::rename(temp.Path("walk.3dmf"), temp.Path("away.3dmf"));
  EXPECT_THROW(scene->Revert(), CException);
  EXPECT_EQ(durations(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(scene->IsChanged());
  std::filesystem::rename(temp.Path("away.3dmf"), temp.Path("walk.3dmf"));
  // Nor can a file cut short since: the scene stays as it was, and the alert says why and so.
  const std::string saved = vltest::TempFolder::Read(temp.Path("walk.3dmf"));
  temp.Write("walk.3dmf", saved.substr(0, saved.size() / 2));
  vlalert::ClearLog();
  try {
    scene->Revert();
    ADD_FAILURE() << "reverted onto half a file";
  } catch (CException& e) {
    ReportException(e);
  }
  EXPECT_EQ(durations(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(scene->IsChanged());
  const std::vector<std::string> told = vltest::AlertAnswers::Texts("alert");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("4020 " + vltest::kCannotReadFile + "\u201cwalk.3dmf\u201d: ", 0), 0u) << told[0];
  EXPECT_TRUE(told[0].ends_with(" Revert to Saved reads only a whole file: the scene is kept as it was.")) << told[0];
  temp.Write("walk.3dmf", saved);
  // Reverted: the saved frames, once each.
  EXPECT_TRUE(scene->Revert());
  EXPECT_EQ(durations(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_FALSE(scene->IsChanged());
  // A scene never saved reverts to an empty one, walk-through and all.
  DUModelDocument* untitled = NewScene("Other");
  untitled->GetModel().Movie().InsertAfterCurrent(frame(4));
  untitled->Revert();
  EXPECT_TRUE(untitled->GetModel().Movie().IsEmpty());
  EXPECT_FALSE(untitled->IsChanged());
}

TEST_F(SceneDocumentTest, TheSceneMenuCarriesTheDocumentsCommandsAndLeavesWithTheLastSceneWindow) {
  DUModelDocument* scene = NewScene();
  Director(scene)->ActivateWindow();
  app->UpdateAllMenus();
  ASSERT_TRUE(gMenuManager->IsInMenuBar(160));
  // Each of the document's commands sits in the scene menu or one of its submenus, enabled.
  for (long command : {10002L, 10004L, 10005L, 10006L, 10007L, 10008L, 10110L, 13500L, 13506L, 13507L, 14500L, 14501L,
                       14502L, 14503L}) {
    SInt16 menu = 0, item = 0;
    EXPECT_TRUE(gMenuManager->FindMenuItem(command, &menu, &item)) << command;
    EXPECT_TRUE(menu == 160 || (menu >= 163 && menu <= 167)) << command << " in menu " << menu;
    EXPECT_TRUE(gMenuManager->IsCommandEnabled(command)) << command;
  }
  // The tool option now checked.
  scene->DoCommand(14502);
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandChecked(14501));
  EXPECT_TRUE(gMenuManager->IsCommandChecked(14502));
  EXPECT_TRUE(vltest::PictureMatches(vltest::OpenMenuPicture("Scene", {"Tool Movement"}),
                                     VL_GOLDEN("scene-menu.png"), {.channel = 8, .share = 0.01}));

  // A second scene keeps the menu when the first closes; it leaves with the last one.
  const auto renderers = [] {
    std::vector<std::string> texts;
    for (const MenuItemRecord& item : gMenuManager->GetMenuByID(161)->items) texts.push_back(item.text);
    return texts;
  };
  const std::vector<std::string> built = renderers();
  DUModelDocument* other = NewScene("Other");
  Director(other)->DoCommand(DUSceneDirector::cmdNewWindow);
  EXPECT_TRUE(scene->CloseWithoutAsking());
  app->UpdateAllMenus();
  EXPECT_TRUE(gMenuManager->IsInMenuBar(160));
  EXPECT_TRUE(Director(other, 2)->Close(false));
  EXPECT_TRUE(gMenuManager->IsInMenuBar(160));
  EXPECT_TRUE(other->CloseWithoutAsking());
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsInMenuBar(160));
  // A new scene brings it back, its renderer menu as it was built.
  DUModelDocument* again = NewScene("Again");
  Director(again)->ActivateWindow();
  app->UpdateAllMenus();
  EXPECT_TRUE(gMenuManager->IsInMenuBar(160));
  EXPECT_EQ(renderers(), built);
  SInt16 menu = 0, item = 0;
  ASSERT_TRUE(gMenuManager->FindMenuItem(16100, &menu, &item));
  EXPECT_EQ(gMenuManager->GetMenuByID(menu)->items[std::size_t(item - 1)].submenuId, 161);
  EXPECT_TRUE(gMenuManager->IsCommandEnabled(10110));
}

TEST_F(SceneDocumentTest, TheViewsMenuListsTheSavedViews) {
  VLDocument* native = OpenHouse();
  DUModelDocument* scene = Translate(native);
  D3Model& model = scene->GetModel();
  model.StoreViewHints(Pane(scene)->GetScene(), 12, nullptr);
  scene->DirectorActivated(Director(scene));
  std::int16_t id = 0;
  Str255 caption;
  bool saved = false;
  ASSERT_TRUE(model.GetViewHintsInfoAt(0, &id, caption, &saved));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(gMenuManager->HasCommand(6501));
  EXPECT_TRUE(gMenuManager->HasCommand(6512));
  Str255 text;
  ASSERT_TRUE(gMenuManager->GetCommandText(6512, text));
  EXPECT_EQ(PStrToStd(text), "View 12");
  // One key names one command: Plan, Axonometric and Perspective keep 1 to 3, and a saved view
  // takes its digit only when no other item of the menu bar has it.
  std::map<char, std::vector<long>> keys;
  for (SInt16 id : gMenuManager->MenuBarIds())
    for (const MenuItemRecord& item : gMenuManager->GetMenuByID(id)->items)
      if (item.keyEquivalent != 0) keys[char(std::toupper(item.keyEquivalent))].push_back(item.command);
  for (const auto& [key, commands] : keys) EXPECT_EQ(commands.size(), 1u) << "key " << key;
  EXPECT_EQ(keys['1'], std::vector<long>{6000});
  EXPECT_EQ(keys['3'], std::vector<long>{6003});
  EXPECT_EQ(keys['4'], std::vector<long>{6504});
  // A saved view, an unsaved one (in italics) and the numbered new one, each key named once.
  EXPECT_TRUE(vltest::PictureMatches(vltest::OpenMenuPicture("Views", {}), VL_GOLDEN("views-menu.png"),
                                     {.channel = 8, .share = 0.01}));
  scene->DirectorDeactivated(Director(scene));
  EXPECT_FALSE(gMenuManager->HasCommand(6512));
}

TEST_F(SceneDocumentTest, ThePluginsHearOfTheDocumentsLifeAndTakeTheirCommands) {
  DUModelDocument* scene = NewScene();
  DUSceneDirector* director = Director(scene);
  gLog.events.clear();
  director->ActivateWindow();
  director->DeactivateWindow();
  const std::vector<std::pair<long, const D3PluginDocument*>> expected{{kPluginDocumentActivated, scene},
                                                                        {kPluginDocumentDeactivated, scene}};
  EXPECT_EQ(gLog.events, expected);
  // A plug-in's command goes to the manager; one it declines goes nowhere else.
  scene->DoCommand(100001);
  scene->DoCommand(100009);
  EXPECT_EQ(gLog.commands, (std::vector<long>{100001, 100009}));
  // The scene's menus end with the plug-in menus.
  const int builds = gLog.menuBuilds;
  scene->UpdateMenus();
  EXPECT_EQ(gLog.menuBuilds, builds + 1);
  // The plug-ins reach the document through its interface.
  D3PluginDocument& facade = *scene;
  EXPECT_EQ(&facade.PluginModel(), &scene->GetModel());
  EXPECT_EQ(&facade.PluginMaterials(), scene->GetMaterialList());
  scene->SetChanged(false);
  facade.PluginChanged();
  EXPECT_TRUE(scene->IsChanged());
  // Going, the document tells them last.
  gLog.events.clear();
  EXPECT_TRUE(scene->CloseWithoutAsking());
  ASSERT_FALSE(gLog.events.empty());
  EXPECT_EQ(gLog.events.back().first, kPluginDocumentDeleted);
}

}  // namespace

namespace {

// Every kept input of the model file's fuzz entry opened as a scene document: a window on what
// could be read, or a refusal told to the user; never a crash or a document without a window.
TEST_F(SceneDocumentTest, TheModelFilesKeptFuzzInputsOpenOrAreRefused) {
  const fs::path kept = fs::path(VL_SOURCE_DIR) / "tests/fuzz/regressions/scene_model";
  ASSERT_TRUE(fs::is_directory(kept));
  int opened = 0;
  for (const auto& entry : fs::directory_iterator(kept)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string path = TestFile(entry.path().filename().string() + ".3dmf",
                                      vltest::TempFolder::Read(entry.path().string()));
    vlfiles::SetTypeAndCreator(path, FourCC("3DMF"), gApplicationSignature);
    SFReply reply = ReplyFor(path);
    const long before = app->CountDirectors();
    app->OpenDocument(&reply);
    Pump();
    if (app->CountDirectors() > before) {
      DUModelDocument* scene = Newest();
      ASSERT_NE(scene, nullptr);
      EXPECT_EQ(scene->CountDirectors(), 1);
      ++opened;
      EXPECT_TRUE(scene->CloseWithoutAsking());
    }
  }
  EXPECT_GT(opened, 0);
}

}  // namespace

namespace {

TEST_F(SceneDocumentTest, ADrawingOfATranslatedSceneReadsInAnIndependentReader) {
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  VLDocument* native = OpenHouse();
  VLArray* objects = native->GetObjectList();
  for (long i = 3; i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    if (object->materialId == 0) object->SetMaterialIndex(3);  // Brick
  }
  DUModelDocument* scene = Translate(native);
  const std::string target = temp.Path("house.dxf");
  AnswerSaveWith(target);
  app->UpdateAllMenus();
  scene->DoCommand(DUModelDocument::cmdExportDrawing);
  ASSERT_TRUE(fs::exists(target));
  std::string report;
  ASSERT_TRUE(vltest::RunIndependentDxfScript(target, R"(
auditor = doc.audit()
out.write('unfixed %d\n' % len(auditor.errors))
faces = sorted({e.dxf.layer for e in doc.modelspace() if e.dxftype() in ('3DFACE', 'POLYLINE', 'MESH')})
out.write(','.join(faces) + '\n')
)",
                                              &report));
  std::istringstream lines(report);
  std::string unfixed, layers;
  std::getline(lines, unfixed);
  std::getline(lines, layers);
  EXPECT_EQ(unfixed, "unfixed 0") << report;
  // The faces of the objects of the material "Brick" lie on its layer.
  EXPECT_NE(layers.find("Brick"), std::string::npos) << report;
}

}  // namespace
