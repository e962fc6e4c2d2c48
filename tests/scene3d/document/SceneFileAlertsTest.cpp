// Scene files that cannot be read or written whole, as the user is told of them: the file named
// and the reason the scene library or the system gave; a file read in part opens on what was read
// with how much that is and what a save does; a stop in the progress dialog ends a large read.
#include "../window/SceneWindowFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "AlertAnswers.h"
#include "AlertSink.h"
#include "CProgressDialog.h"
#include "DEErrors.h"
#include "DETException.h"
#include "ExceptionReporting.h"
#include "FileTypes.h"
#include "ImportNotice.h"
#include "Q3TestSupport.h"
#include "StandardFile.h"
#include "../model/ModelTestSupport.h"
#include "file/D3ModelFile.h"
#include "file/DUMetaFile.h"

namespace {

namespace fs = std::filesystem;

// A binary scene file of n triangles side by side.
std::string Triangles(int n) {
  std::vector<q3test::Obj> triangles;
  std::vector<TQ3Object> objects;
  for (int i = 0; i < n; ++i) {
    TQ3TriangleData d{};
    d.vertices[0].point = {float(i), 0, 0};
    d.vertices[1].point = {float(i) + 1, 0, 0};
    d.vertices[2].point = {float(i), 1, 0};
    triangles.emplace_back(Q3Triangle_New(&d));
    objects.push_back(triangles.back().get());
  }
  const std::vector<TQ3Uns8> bytes = q3test::WriteObjects(objects, kQ3FileModeNormal);
  return std::string(bytes.begin(), bytes.end());
}

class SceneFileAlerts : public SceneWindowFixture {
 protected:
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    SceneWindowFixture::TearDown();
  }
  void Pump() {
    for (int i = 0; i < 10; ++i) app->ProcessOneEvent();
  }
  DUModelDocument* Newest() const {
    for (long i = app->CountDirectors(); i >= 1; --i)
      if (auto* scene = dynamic_cast<DUModelDocument*>(app->GetDirector(i))) return scene;
    return nullptr;
  }
  // A file of the test's folder that opens as a scene file.
  std::string SceneFile(const std::string& name, const std::string& contents) {
    const std::string path = TestFile(name, contents);
    vlfiles::SetTypeAndCreator(path, FourCC("3DMF"), gApplicationSignature);
    return path;
  }
  // Opens the file as the user does; the texts of the alerts shown.
  std::vector<std::string> Open(const std::string& path) {
    vlalert::ClearLog();
    SFReply reply = ReplyFor(path);
    app->OpenDocument(&reply);
    Pump();
    return Shown();
  }
  static std::vector<std::string> Shown() { return vltest::AlertAnswers::Texts("alert"); }
  static long ObjectsOf(DUModelDocument* scene) { return long(scene->GetModel().Handles().size()); }
  // The next file dialogs choose `path`.
  static void Choose(const std::string& path) {
    vlui::SetStandardDialogAnswerer([path](const vlui::StandardDialogRequest&, vlui::StandardDialogAnswer* answer) {
      answer->chosen = true;
      answer->path = path;
      return true;
    });
  }
  // Saving the scene into `path` (a Save As), told as the user is told: the alert's texts.
  std::vector<std::string> SaveInto(DUModelDocument* scene, const std::string& path) {
    Choose(path);
    vlalert::ClearLog();
    try {
      scene->DoSaveFileAs();
      ADD_FAILURE() << "saved into " << path;
    } catch (DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingModelFile);
      ReportException(e);
    }
    return Shown();
  }
};

// Each file refused is named with the reason the scene library gave. A file whose reading failed
// after it was opened shows what was read (nothing here) and says what saving would do; one the
// scene window cannot show opens no document.
TEST_F(SceneFileAlerts, ARefusedFileIsNamedWithTheReasonGiven) {
  std::string deep = "3DMetafile ( 1 6 Normal NULL )\n";
  for (int i = 0; i < 200; ++i) deep += "Container ( ";
  deep += "Point ( 0 0 0 )";
  for (int i = 0; i < 200; ++i) deep += " )";
  const std::string nan = "3DMetafile ( 1 6 Normal NULL )\nMesh ( 3 nan 0 0 1 0 0 0 1 0 1 0 3 0 1 2 )\n";
  const std::string shared = vltest::TempFolder::Read(std::string(VL_SOURCE_DIR) +
                                                      "/tests/fuzz/regressions/scene_text/shared-group-levels.3dmf");
  const std::string emptied = " Nothing was read before that; saving the scene replaces the file with an empty scene.";
  const struct {
    const char* name;
    std::string contents;
    std::string told;
    bool opens;
  } cases[] = {
      {"empty.3dmf", "", "“empty.3dmf”: The file is empty.", false},
      {"deep.3dmf", deep, "“deep.3dmf”: A container or group does not start with its object." + emptied, true},
      {"nan.3dmf", nan, "“nan.3dmf”: A point has a coordinate that is not a finite number." + emptied, true},
      {"shared.3dmf", shared,
       "“shared.3dmf”: Its groups, counted each time they are shared, hold more than 4,194,304 objects to draw.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = app->CountDirectors();
    EXPECT_EQ(Open(SceneFile(c.name, c.contents)), std::vector<std::string>{"4020 " + vltest::kCannotReadFile + c.told});
    EXPECT_EQ(app->CountDirectors(), before + (c.opens ? 1 : 0));
    if (c.opens) {
      DUModelDocument* scene = Newest();
      ASSERT_NE(scene, nullptr);
      EXPECT_TRUE(scene->IsChanged());
      EXPECT_EQ(ObjectsOf(scene), 0);
      EXPECT_TRUE(scene->CloseWithoutAsking());
    }
  }
}

// A file that claims 2 GB (a sparse file: a sound header, one triangle, then nothing) is refused by
// its size before it is read.
TEST_F(SceneFileAlerts, AFileOverTheBoundIsRefusedUnread) {
  const std::string path = SceneFile("sparse.3dmf", Triangles(1));
  ASSERT_EQ(truncate(path.c_str(), off_t(2) << 30), 0);
  const long before = app->CountDirectors();
  EXPECT_EQ(Open(path), std::vector<std::string>{"4020 " + vltest::kCannotReadFile +
                                                 "“sparse.3dmf”: The file is larger than 256 MB, the most a scene "
                                                 "file may be."});
  EXPECT_EQ(app->CountDirectors(), before);
}

// A file damaged after its first objects opens on them, changed; the alert says how many there
// are and that a save puts them in the file's place.
TEST_F(SceneFileAlerts, AFileReadInPartSaysWhatWasReadAndWhatSavingDoes) {
  const std::string path = SceneFile("cut.3dmf", Triangles(3) + std::string(64, '\x7f'));
  EXPECT_EQ(Open(path), std::vector<std::string>{"4020 " + vltest::kCannotReadFile +
                                                 "“cut.3dmf”: An object's size runs past its container. 3 objects "
                                                 "read before that are shown; saving the scene replaces the file "
                                                 "with them."});
  DUModelDocument* scene = Newest();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(ObjectsOf(scene), 3);
  EXPECT_TRUE(scene->IsChanged());
}

// A stop in the progress dialog ends the reading of a large file: what was read before it stays
// and shows, whole (its bounds taken, a save writes exactly it), and the notice says so.
TEST_F(SceneFileAlerts, AStopInTheProgressDialogEndsALargeRead) {
  const std::string path = SceneFile("large.3dmf", Triangles(4000));
  const double interval = gProgressLookInterval;
  gProgressLookInterval = 0;  // the progress looks for a stop at every step
  StopAtLook stop(200);
  vlui::EventSource* previous = vlui::SetEventSource(&stop);
  const std::vector<std::string> told = Open(path);
  vlui::SetEventSource(previous);
  vlui::ResetEvents();
  gProgressLookInterval = interval;

  DUModelDocument* scene = Newest();
  ASSERT_NE(scene, nullptr);
  const long kept = ObjectsOf(scene);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 4000);
  EXPECT_EQ(told, std::vector<std::string>{"4021 The reading of “large.3dmf” was stopped: " + GroupedNumber(kept) +
                                           " objects read before the stop were kept. Saving the scene replaces the "
                                           "file with them."});
  EXPECT_TRUE(scene->IsChanged());
  EXPECT_EQ(scene->CountDirectors(), 1);
  const TQ3BoundingBox box = scene->GetModel().GetBounds();
  EXPECT_FALSE(box.isEmpty);
  EXPECT_FLOAT_EQ(box.max.x, float(kept));  // the last triangle read reaches x = kept

  ASSERT_TRUE(scene->DoSave());
  std::vector<q3test::Obj> objects;
  ASSERT_TRUE(q3test::ReadObjects(q3test::ReadFile(path), objects));
  EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                          [](const q3test::Obj& o) { return Q3Object_IsType(o.get(), kQ3GeometryTypeTriangle); }),
            kept);
}

// A save onto a full disk names the file and says the disk is full; the file on the disk stays as
// it was and no temporary file is left beside it.
TEST_F(SceneFileAlerts, ASaveOntoAFullDiskSaysSo) {
  const std::string folder = temp.Path("kept");
  fs::create_directory(folder);
  const std::string path = folder + "/scene.3dmf";
  {
    const std::string contents = Triangles(2);
    std::ofstream(path, std::ios::binary) << contents;
  }
  vlfiles::SetTypeAndCreator(path, FourCC("3DMF"), gApplicationSignature);
  ASSERT_TRUE(Open(path).empty());
  DUModelDocument* scene = Newest();
  ASSERT_NE(scene, nullptr);
  const std::string before = vltest::TempFolder::Read(path);
  Q3Storage_FailNextWriteAfter(100, ENOSPC);
  EXPECT_EQ(SaveInto(scene, path), std::vector<std::string>{"4020 " + vltest::kCannotWriteFile + "“scene.3dmf”: The disk is full."});
  EXPECT_EQ(vltest::TempFolder::Read(path), before);
  EXPECT_EQ(vltest::TempFolder::Names(folder), std::vector<std::string>{"scene.3dmf"});
}

// A save into a folder that refuses new files names the file and the folder.
TEST_F(SceneFileAlerts, ASaveIntoAReadOnlyFolderNamesTheFolder) {
  std::string folder = temp.Path("read-only");
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0555);
  if (::access(folder.c_str(), W_OK) == 0) {
    // Run by root, who writes anyway: a folder of the kernel's that refuses every new file serves.
    folder = "/sys/kernel";
    const std::string probe = folder + "/velmora-probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      GTEST_SKIP() << "no folder refuses new files to this user";
    }
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no folder refuses new files to this user";
  }
  DUModelDocument* scene = NewScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(SaveInto(scene, folder + "/scene.3dmf"),
            std::vector<std::string>{"4020 " + vltest::kCannotWriteFile + "“scene.3dmf”: No permission to write in the folder “" +
                                     folder + "”."});
  ::chmod(temp.Path("read-only").c_str(), 0755);
}

// A walk-through file that cannot be read (the editor's Import) or written (its Export) is named
// with the reason; the movie stays as it was and nothing is left on the disk.
TEST_F(SceneFileAlerts, WalkThroughFilesRefusedAreNamedWithTheReason) {
  DUModelDocument* scene = NewScene();
  ASSERT_NE(scene, nullptr);
  D3Model& model = scene->GetModel();
  const q3test::Obj camera = modeltest::Camera(3);
  model.Movie().InsertAfterCurrent(D3KeyFrame(camera.get()));
  const std::string damaged = TestFile("damaged.3dmf", "3DMetafile ( 1 6 Normal NULL )\nPoint ( nan 0 0 )\n");
  const std::string unwritable = temp.Path("none/walk.3dmf");  // in a folder that is not there
  const struct {
    std::string path;
    bool importing;
    std::string told;
  } cases[] = {
      {damaged, true, vltest::kCannotReadFile + "“damaged.3dmf”: A point has a coordinate that is not a finite number."},
      {unwritable, false, vltest::kCannotWriteFile + "“walk.3dmf”: The folder “" + temp.Path("none") + "” could not be found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Choose(c.path);
    vlalert::ClearLog();
    try {
      if (c.importing)
        D3ModelFile::ImportObjects(model);
      else
        D3ModelFile::ExportObjects(model);
      ADD_FAILURE() << "no refusal";
    } catch (DETException& e) {
      ReportException(e);
    }
    EXPECT_EQ(Shown(), std::vector<std::string>{"4020 " + c.told});
    EXPECT_EQ(model.Movie().Count(), 1u);
  }
  EXPECT_FALSE(fs::exists(temp.Path("none")));
}

}  // namespace
