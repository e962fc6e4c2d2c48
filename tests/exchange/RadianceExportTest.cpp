// The Radiance exports: the three files beside the chosen scene, the sky and ground, the shown
// objects as polygons that pass a grammar check, the project completed from the template, and
// files written anew rather than appended to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "AppResources.h"
#include "CFileExporter.h"
#include "DETException.h"
#include "FileDialogAnswers.h"
#include "ModelTestSupport.h"
#include "RenameSteps.h"
#include "ReplacingTextFile.h"
#include "Resources.h"
#include "SaveTarget.h"
#include "TempFolder.h"
#include "TemporaryFile.h"
#include "Unwinding.h"

namespace {

using modeltest::ObjectPtr;

// Every primitive of a scene or material text: a modifier, a type, an identifier, then the
// string, integer and real arguments, each list its count followed by as many values. Lines
// starting with "#" and "!" (commands) are left out. The problems found, empty when none.
std::string GrammarProblems(const std::string& text, int* primitives) {
  std::istringstream lines(text);
  std::string body;
  for (std::string line; std::getline(lines, line);)
    if (line.empty() || (line[0] != '#' && line[0] != '!')) body += line + "\n";
  std::istringstream in(body);
  std::string modifier, type, identifier;
  *primitives = 0;
  while (in >> modifier) {
    if (!(in >> type >> identifier)) return "a primitive cut short after " + modifier;
    for (int list = 0; list < 3; ++list) {
      long count = -1;
      if (!(in >> count) || count < 0) return identifier + ": no count for list " + std::to_string(list);
      for (long i = 0; i < count; ++i) {
        std::string value;
        if (!(in >> value)) return identifier + ": list " + std::to_string(list) + " cut short";
        if (list > 0) {
          std::size_t used = 0;
          try {
            if (list == 1)
              std::stol(value, &used);
            else
              std::stod(value, &used);
          } catch (...) {
            used = 0;
          }
          if (used != value.size()) return identifier + ": \"" + value + "\" is no number";
        }
      }
    }
    ++*primitives;
  }
  return "";
}

class RadianceExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
  }
  void TearDown() override { vlres::ResetResourceChain(); }

  void ExportScene(const CFileExporter::RadianceSky& sky = {}) {
    Owned<CFileExporter> exporter(new CFileExporter);
    exporter->sky = sky;
    exporter->ExportRadiance(nullptr);
  }
  // The text of the failure the scene's export raised; empty, failing the test, when it raised none.
  std::string ExportFailure() {
    try {
      ExportScene();
      ADD_FAILURE() << "exported";
    } catch (const DETException& failure) {
      EXPECT_EQ(failure.GetCode(), kDEErrorErrorWritingFile);
      return gErrorMessage.Std();
    }
    return {};
  }
  std::vector<std::string> Files() { return vltest::TempFolder::Names(folder.Root().string()); }
  std::string Read(const std::string& leaf) { return vltest::TempFolder::Read(folder.Path(leaf)); }

  vltest::TempFolder folder;
  exchangetest::FileDialogAnswers dialogs;
};

TEST_F(RadianceExportTest, TheSceneItsMaterialsAndItsProjectGoBesideTheChosenFile) {
  modeltest::ShownPhase phase("Ground");
  ObjectPtr section = modeltest::NewObject(), plane = modeltest::NewObject(), block = modeltest::NewObject();
  for (VLUser3DObject* o : {section.get(), plane.get(), block.get()}) {
    modeltest::MakeBlock(o);
    o->SetPhase(1);
  }
  // The working plane is shown; the section plane is not.
  section->hidden = 1;
  modeltest::ObjectListStandIn list({section.get(), plane.get(), block.get()});

  ExportScene();
  EXPECT_EQ(dialogs.requests, std::vector<std::string>{"scene.rad"});
  EXPECT_TRUE(Files().empty());

  dialogs.chosenPath = folder.Path("house.rad");
  CFileExporter::RadianceSky sky;
  sky.month = 6;
  sky.day = 21;
  sky.hour = 14;
  sky.latitude = 41.9;
  sky.ground = {65535, 65535, 65535};
  ExportScene(sky);
  EXPECT_EQ(Files(), (std::vector<std::string>{"house.mat", "house.rad", "house.rif"}));
  const std::string scene = Read("house.rad");
  EXPECT_EQ(scene.rfind("!gensky 6 21 14 +s -a 41\n\n", 0), 0u) << scene;
  EXPECT_NE(scene.find("void plastic groundColor\n0\n0\n5 0.899997 0.899997 0.899997 0.01 0.25\n"), std::string::npos);
  EXPECT_EQ(scene.find(" face0_"), std::string::npos) << "the hidden section plane is written";
  EXPECT_NE(scene.find(" face1_"), std::string::npos);
  EXPECT_NE(scene.find(" face2_"), std::string::npos);
  for (const char* leaf : {"house.rad", "house.mat"}) {
    int primitives = 0;
    EXPECT_EQ(GrammarProblems(Read(leaf), &primitives), "") << leaf;
    EXPECT_GT(primitives, 0) << leaf;
  }

  const std::string project = Read("house.rif");
  EXPECT_EQ(project.rfind("# Velmora - Radiance RIF File\n# Version ", 0), 0u) << project;
  // The date it was made, its year in full and its minutes in two digits.
  int year = 0, month = 0, day = 0, hour = 0;
  char minutes[3] = "";
  const std::size_t created = project.find("# Created at ");
  ASSERT_NE(created, std::string::npos) << project;
  ASSERT_EQ(std::sscanf(project.c_str() + created, "# Created at %d/%d/%d, %d:%2[0-9]\n", &year, &month, &day, &hour,
                        minutes),
            5)
      << project;
  EXPECT_EQ(std::strlen(minutes), 2u) << project;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_NEAR(year, local.tm_year + 1900, 1) << project;
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << project;
  EXPECT_NE(project.find("\n#\n#\n#\n# The scene and its materials, beside this file.\nscene= house.rad\n"),
            std::string::npos)
      << project;
  EXPECT_NE(project.find("\nmaterials= house.mat\n"), std::string::npos) << project;
  EXPECT_NE(project.find("\nPICTURE= house\n"), std::string::npos) << project;
  EXPECT_NE(project.find("\nRESOLUTION= 512\n#\n"), std::string::npos) << project;
  EXPECT_EQ(project.find("EOF"), std::string::npos) << project;

  // Again to the same name: each file written anew, not appended to.
  ExportScene(sky);
  EXPECT_EQ(Read("house.rad"), scene);
  EXPECT_EQ(Files(), (std::vector<std::string>{"house.mat", "house.rad", "house.rif"}));
}

// The three files land in their folder as it was resolved once, before any was made: moved aside
// and swapped for a link to another folder right then, the folder still takes all three.
TEST_F(RadianceExportTest, TheSetIsMadeInItsFolderAsResolvedOnce) {
  ObjectPtr block = modeltest::NewObject();
  modeltest::MakeBlock(block.get());
  modeltest::ObjectListStandIn list({block.get()});
  std::filesystem::create_directory(folder.Path("set"));
  std::filesystem::create_directory(folder.Path("elsewhere"));
  dialogs.chosenPath = folder.Path("set/house.rad");
  int resolved = 0;
  vlfiles::AfterFolderResolved([&](const std::string&) {
    if (resolved++ > 0) return;
    std::filesystem::rename(folder.Path("set"), folder.Path("moved"));
    std::filesystem::create_directory_symlink(folder.Path("elsewhere"), folder.Path("set"));
  });
  ExportScene();
  vlfiles::AfterFolderResolved({});
  EXPECT_EQ(resolved, 1);
  EXPECT_EQ(vltest::TempFolder::Names(folder.Path("moved")),
            (std::vector<std::string>{"house.mat", "house.rad", "house.rif"}));
  EXPECT_EQ(vltest::TempFolder::Names(folder.Path("elsewhere")), std::vector<std::string>{});
}

TEST_F(RadianceExportTest, GroundLatitudeAndANameWithoutItsExtension) {
  ObjectPtr section = modeltest::NewObject(), plane = modeltest::NewObject();
  modeltest::ObjectListStandIn list({section.get(), plane.get()});
  dialogs.chosenPath = folder.Path("scene");
  CFileExporter::RadianceSky sky;
  sky.latitude = -33.7;
  ExportScene(sky);
  EXPECT_EQ(Files(), (std::vector<std::string>{"scene", "scene.mat", "scene.rif"}));
  const std::string scene = Read("scene");
  EXPECT_NE(scene.find("+s -a -33\n"), std::string::npos) << scene;
  EXPECT_NE(scene.find("5 0.0135267 0.0135267 0.0135267 0.01 0.25\n"), std::string::npos) << scene;
  EXPECT_NE(Read("scene.rif").find("\nscene= scene.rad\n"), std::string::npos);
}

TEST_F(RadianceExportTest, ANameTooLongForItsExtensionIsRefusedLeavingNothing) {
  ObjectPtr section = modeltest::NewObject(), plane = modeltest::NewObject();
  modeltest::ObjectListStandIn list({section.get(), plane.get()});
  // The longest name the file system takes: with ".mat" after it, the name would be cut.
  dialogs.chosenPath = folder.Path(std::string(63, 's'));
  std::int32_t code = 0;
  try {
    ExportScene();
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingFile);
  EXPECT_TRUE(Files().empty());
}

TEST_F(RadianceExportTest, AFileThatCannotTakeItsNameLeavesNoneOfTheNewOnes) {
  ObjectPtr section = modeltest::NewObject(), plane = modeltest::NewObject();
  modeltest::ObjectListStandIn list({section.get(), plane.get()});
  // The materials' name is a folder's: refused before any of the command's files takes its name.
  std::filesystem::create_directory(folder.Path("house.mat"));
  dialogs.chosenPath = folder.Path("house.rad");
  const std::string message = ExportFailure();
  EXPECT_EQ(message, "\xD2house.mat\xD3: \xD2" + folder.Path("house.mat") + "\xD3 is a folder.");
  EXPECT_EQ(Files(), std::vector<std::string>{"house.mat"});
}

// The name of the temporary file written for the file of that name in the folder; empty when none.
std::string TemporaryOf(const vltest::TempFolder& folder, const std::string& folderLeaf, const std::string& name) {
  for (const std::string& leaf : vltest::TempFolder::Names(folder.Path(folderLeaf)))
    if (leaf.starts_with("." + name + ".tmp-")) return folder.Path(folderLeaf) + "/" + leaf;
  return {};
}

// The text of the failure CommitTogether raised; empty when it raised none.
std::string CommitFailure(std::initializer_list<ReplacingTextFile*> files) {
  try {
    ReplacingTextFile::CommitTogether(files);
  } catch (const DETException& failure) {
    EXPECT_EQ(failure.GetCode(), kDEErrorErrorWritingFile);
    return gErrorMessage.Std();
  }
  return {};
}

// Files put in place together are all old or all new: when one cannot take its name, whether
// that shows before any is renamed (a folder put at its name while they were written) or only
// at its rename (its written file gone), the files before it are put back: a new name is removed
// again (the file a link of the user's own led to among them, the link kept) and a replaced file
// is the old one again. The alert names the file and says that the others were left.
TEST(ReplacingTextFiles, OneThatCannotTakeItsNameLeavesEveryNameAsItWas) {
  for (const bool atItsRename : {false, true}) {
    SCOPED_TRACE(atItsRename ? "its written file gone" : "a folder at its name");
    vltest::TempFolder folder;
    folder.Write("old.txt", "old\n");
    folder.Write("real/other.txt", "");
    std::filesystem::create_symlink("real/linked.txt", folder.Path("linked.txt"));
    std::string message;
    {
      ReplacingTextFile fresh(folder.Path("new.txt"), FourCC("ttxt")), old(folder.Path("old.txt"), FourCC("ttxt")),
          linked(folder.Path("linked.txt"), FourCC("ttxt")), blocked(folder.Path("blocked.txt"), FourCC("ttxt"));
      for (ReplacingTextFile* file : {&fresh, &old, &linked, &blocked}) std::fputs("written\n", file->Stream());
      if (atItsRename)
        std::filesystem::remove(TemporaryOf(folder, "", "blocked.txt"));
      else
        std::filesystem::create_directories(folder.Path("blocked.txt/inside"));
      message = CommitFailure({&fresh, &old, &linked, &blocked});
    }
    EXPECT_EQ(message.rfind("\xD2" "blocked.txt\xD3: ", 0), 0u) << message;
    EXPECT_NE(message.find("The other files written with it were left as they were."), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("new.txt")));
    EXPECT_EQ(vltest::TempFolder::Read(folder.Path("old.txt")), "old\n");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("linked.txt")));
    EXPECT_EQ(vltest::TempFolder::Names(folder.Path("real")), std::vector<std::string>{"other.txt"});
    std::vector<std::string> left{"linked.txt", "old.txt", "real"};
    if (!atItsRename) left.insert(left.begin(), "blocked.txt");
    EXPECT_EQ(vltest::TempFolder::Names(folder.Path("")), left);
  }
}

// Taking back a file put in place removes only the name made, in the folder it was made in, and
// only while the name is that file: a folder on the way moved aside and a link to a folder of the
// user's put at its name lose nothing.
TEST(ReplacingTextFiles, TakingBackRemovesOnlyTheFileMadeInTheFolderMade) {
  vltest::TempFolder folder;
  folder.Write("docs/house.rad", "the user's\n");
  std::filesystem::create_directory(folder.Path("project"));
  std::string message;
  {
    ReplacingTextFile scene(folder.Path("project/house.rad"), FourCC("R*ch")),
        materials(folder.Path("project/house.mat"), FourCC("R*ch"));
    for (ReplacingTextFile* file : {&scene, &materials}) std::fputs("written\n", file->Stream());
    std::filesystem::rename(folder.Path("project"), folder.Path("moved"));
    std::filesystem::create_directory_symlink(folder.Path("docs"), folder.Path("project"));
    std::filesystem::remove(TemporaryOf(folder, "moved", "house.mat"));
    message = CommitFailure({&scene, &materials});
  }
  EXPECT_NE(message, "");
  EXPECT_EQ(vltest::TempFolder::Read(folder.Path("docs/house.rad")), "the user's\n");
  EXPECT_EQ(vltest::TempFolder::Names(folder.Path("moved")), std::vector<std::string>{});
}

// Every file is whole on the disk before any takes its name: a full disk found at a later file's
// last flush leaves every name as it was.
TEST(ReplacingTextFiles, AFullDiskAtALaterFilesLastFlushLeavesEveryOldFile) {
  vltest::TempFolder folder;
  for (const char* name : {"house.rad", "house.mat", "house.rif"}) folder.Write(name, "old\n");
  std::string message;
  {
    ReplacingTextFile scene(folder.Path("house.rad"), FourCC("R*ch")), materials(folder.Path("house.mat"), FourCC("R*ch"));
    vlfiles::FailNextReplaceAfter(0);
    ReplacingTextFile project(folder.Path("house.rif"), FourCC("R*ch"));
    // Short texts, held in the streams until they are closed.
    for (ReplacingTextFile* file : {&scene, &materials, &project}) std::fputs("new\n", file->Stream());
    message = CommitFailure({&scene, &materials, &project});
  }
  EXPECT_NE(message.find("\xD2" "house.rif\xD3"), std::string::npos) << message;
  for (const char* name : {"house.rad", "house.mat", "house.rif"})
    EXPECT_EQ(vltest::TempFolder::Read(folder.Path(name)), "old\n") << name;
  EXPECT_EQ(vltest::TempFolder::Names(folder.Path("")), (std::vector<std::string>{"house.mat", "house.rad", "house.rif"}));
}

// A file of the export that the disk refuses its name at its very rename, once the files before
// it took theirs: those are put back, and every file is the old one again.
TEST_F(RadianceExportTest, AFileRefusedAtItsRenameLeavesEveryOldFile) {
  ObjectPtr section = modeltest::NewObject(), plane = modeltest::NewObject();
  modeltest::ObjectListStandIn list({section.get(), plane.get()});
  for (const char* name : {"house.rad", "house.mat", "house.rif"}) folder.Write(name, "old\n");
  dialogs.chosenPath = folder.Path("house.rad");
  std::string message;
  {
    const vltest::RenameSteps refused(vltest::RenameSteps::RefusedOnto("house.rif"));
    message = ExportFailure();
  }
  EXPECT_EQ(message.rfind("\xD2house.rif\xD3: ", 0), 0u) << message;
  EXPECT_NE(message.find("The other files written with it were left as they were."), std::string::npos) << message;
  for (const char* name : {"house.rad", "house.mat", "house.rif"}) EXPECT_EQ(Read(name), "old\n") << name;
  EXPECT_EQ(Files(), (std::vector<std::string>{"house.mat", "house.rad", "house.rif"}));
}

// The folder refuses every change of name from the last file's rename on (made read-only right
// then): the files before it cannot be put back. The alert says which are new and where the old
// ones are, kept under names no later writing removes, and a later export into the folder keeps
// them; so too where the disk gives no file a second name, and the old ones wait at first under
// the temporary files' names.
TEST(ReplacingTextFiles, APutBackThatFailsSaysWhichAreNewAndWhereTheOldOnesAre) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "a second name given" : "no second name given");
    vltest::TempFolder folder;
    for (const char* name : {"house.rad", "house.mat", "house.rif"}) folder.Write(name, "old\n");
    const auto commit = [&](const std::string& text) {
      ReplacingTextFile scene(folder.Path("house.rad"), FourCC("R*ch")),
          materials(folder.Path("house.mat"), FourCC("R*ch")), project(folder.Path("house.rif"), FourCC("R*ch"));
      for (ReplacingTextFile* file : {&scene, &materials, &project}) std::fputs(text.c_str(), file->Stream());
      return CommitFailure({&scene, &materials, &project});
    };
    std::string message;
    {
      auto readOnly = vltest::RenameSteps::RefusedFrom("house.rif");
      // A second name is given to the file at its own name, which a rename never is.
      const vltest::RenameSteps steps([&](const std::string& from, const std::string& to) {
        return !links && to == from + ".old" ? EPERM : readOnly(from, to);
      });
      message = commit("new\n");
    }
    EXPECT_EQ(message.rfind("\xD2house.rif\xD3: Of the files written with it, \xD2house.rad\xD3 and \xD2house.mat\xD3 "
                            "are new; the old ones are kept as \xD2house.rad.old\xD3 and \xD2house.mat.old\xD3. ",
                            0),
              0u)
        << message;
    EXPECT_EQ(message.find("left as they were"), std::string::npos) << message;
    const auto read = [&](const char* name) { return vltest::TempFolder::Read(folder.Path(name)); };
    EXPECT_EQ(read("house.rad"), "new\n");
    EXPECT_EQ(read("house.mat"), "new\n");
    EXPECT_EQ(read("house.rif"), "old\n");
    const std::vector<std::string> left{"house.mat", "house.mat.old", "house.rad", "house.rad.old", "house.rif"};
    EXPECT_EQ(vltest::TempFolder::Names(folder.Path("")), left);
    EXPECT_EQ(commit("newer\n"), "");
    EXPECT_EQ(read("house.rad.old"), "old\n");
    EXPECT_EQ(read("house.mat.old"), "old\n");
    EXPECT_EQ(vltest::TempFolder::Names(folder.Path("")), left);
  }
}

TEST_F(RadianceExportTest, AProjectReplacesTheChosenFileWithNoStrayFile) {
  dialogs.chosenPath = folder.Write("walk.rif", "old project\n");
  Owned<CFileExporter> exporter(new CFileExporter);
  exporter->ExportRadianceProject();
  EXPECT_EQ(dialogs.requests, std::vector<std::string>{"untitled.rif"});
  EXPECT_EQ(Files(), std::vector<std::string>{"walk.rif"});
  const std::string project = Read("walk.rif");
  EXPECT_EQ(project.rfind("# Velmora - Radiance RIF File\n", 0), 0u) << project;
  EXPECT_NE(project.find("\nPICTURE= walk\n"), std::string::npos) << project;
  EXPECT_EQ(project.find("old project"), std::string::npos);
}

}  // namespace
