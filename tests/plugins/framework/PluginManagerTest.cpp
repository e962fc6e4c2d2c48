// The plug-in manager: plug-ins switched on by the files of the plug-in folder, their command
// ranges, the instance set of each scene document and the routing of commands and scene clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Alerts.h"
#include "AlertSink.h"
#include "AppResources.h"
#include "EventBroker.h"
#include "PluginTestSupport.h"
#include "Resources.h"
#include "TempFolder.h"
#include "VRMLExporter.h"

namespace {

using namespace plugintest;
namespace fs = std::filesystem;

// The plug-in files the build makes.
const fs::path kBuiltPlugins = VL_PLUGIN_DIR;

// Checks how DPPluginManager turns the files of a folder into plug-ins with consecutive command
// ranges, and how it then routes commands, scene clicks and document events. The fixture points
// the data folder at a temporary one, so a test lays out its files first and then calls Init on a
// manager. DocumentSetTest builds on it with plug-ins of the tests' own, which write what happens
// to them into gCalls, so the order of calls can be compared as text. The resource chain, alert
// log, beep count and call log are global and are reset for each test.
class PluginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The chain is emptied before the application's resources go in, so nothing opened by an
    // earlier test can answer a resource lookup.
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlalert::ClearLog();
    vlui::ResetBeepCount();
    gCalls.clear();
    InstallTestClasses();
    // The variable is set, but the plug-in folder is not made here; a test that copies no file
    // runs without one.
    temp.PointVariable("VELMORA_DATA_DIR", "data");
  }
  void TearDown() override {
    // The extra classes are static state of the manager and would otherwise reach tests that come
    // later in the same program.
    DPPluginManager::SetExtraClassesForTest({});
    vlres::ResetResourceChain();
    vlalert::ClearLog();
  }

  // The data folder's plug-in folder.
  fs::path PluginFolder() { return temp.Root() / "data" / "VL Plug-ins"; }
  // A copy of a built plug-in file under another name.
  void CopyPlugin(const std::string& builtName, const std::string& name) {
    fs::create_directories(PluginFolder());
    // Copying onto an existing name throws, so a test gives each copy its own name or clears the
    // folder first.
    fs::copy_file(kBuiltPlugins / builtName, PluginFolder() / name);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    fs::create_directories(PluginFolder());
    std::ofstream(PluginFolder() / name, std::ios::binary) << bytes;
  }
  // Writes each entry as type, first command number and count: an exporter at offset 6 with 2
  // commands reads "export3d 100006+2".
  static std::vector<std::string> Ranges(const PluginList& list) {
    std::vector<std::string> out;
    for (const PluginEntry& e : list) {
      Str255 type;
      e.plugin->GetTypeString(type);
      out.push_back(type.Std() + " " + std::to_string(DPPluginManager::kCommandBase + e.firstOffset) + "+" +
                    std::to_string(e.commandCount));
    }
    return out;
  }

  vltest::TempFolder temp;
  // A manager leaves the broker when destroyed, so the broker has to outlive it. Managers are
  // locals of the tests or members of the derived fixture, and both go before this member.
  EventBroker broker;
};

TEST_F(PluginManagerTest, BothPluginFilesGiveTheProgramsRangesInNameOrder) {
  // Copied in the reverse of name order, so the ranges below show that the names decide and not
  // the order of arrival.
  CopyPlugin("VRML Export", "VRML Export");
  CopyPlugin("Umbrascope", "Umbrascope");
  DPPluginManager manager;
  manager.Init();
  // "Umbrascope" sorts first and takes 100000 to 100005; the exporter follows with 100006 and
  // 100007.
  EXPECT_EQ(Ranges(manager.Loaded()), (std::vector<std::string>{"view 100000+6", "export3d 100006+2"}));
  ASSERT_EQ(manager.Loaded().size(), 2u);
  EXPECT_TRUE(dynamic_cast<ShadowIdentity*>(manager.Loaded()[0].plugin.get()));
  EXPECT_TRUE(dynamic_cast<VRMLExporter*>(manager.Loaded()[1].plugin.get()));
  // An entry loaded from a file keeps that file's resource number; -1 is what the tests pass for a
  // plug-in without a file.
  for (const PluginEntry& e : manager.Loaded()) EXPECT_NE(e.resFile, -1);
  EXPECT_TRUE(broker.IsSubscribed(&manager, 1));

  // Commands not built here are refused with a beep (the exporter's about alert is its own, its
  // export is installed by the layer above); numbers past the last range are declined.
  for (long command : {100000L, 100005L, 100006L, 100007L}) EXPECT_TRUE(manager.DoCommand(command)) << command;
  // Four commands were taken but three beeped: the exporter's about command, 100006, raised the
  // alert checked below instead.
  EXPECT_EQ(vlui::BeepCount(), 3);
  // One past the last range and one before the base are both declined, which leaves them free for
  // another handler.
  EXPECT_FALSE(manager.DoCommand(100008));
  EXPECT_FALSE(manager.DoCommand(99999));
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, VRMLExporter::kAboutAlert);

  // The command names come from the plug-in files' resources.
  Str255 name;
  // The name is looked up in the current resource file, so the exporter's file is made current
  // around the call and the former one restored afterwards.
  manager.UsePluginResFile(manager.Loaded()[1].resFile);
  ASSERT_TRUE(manager.Loaded()[1].plugin->GetCommandName(1, name));
  manager.RestoreResFile();
  EXPECT_EQ(name.Std(), "Export VRML 2.0\xC9");  // Mac Roman ellipsis
  // The exporter numbers its commands 0 and 1 from the start of its own range, so 2 has no name.
  EXPECT_FALSE(manager.Loaded()[1].plugin->GetCommandName(2, name));
}

TEST_F(PluginManagerTest, FileNamesSelectClasses) {
  struct Case {
    std::vector<std::string> files;  // copies of the exporter's file
    std::vector<std::string> ranges;
  };
  // Since each file has the exporter's contents, the name alone picks the class: "Umbrascope"
  // yields a view plug-in even so. A name must share its first three characters with the class's
  // name and not sort before it. "Xyz" matches no class and uses up no numbers, so the exporter
  // beside it still starts at 100000.
  const Case cases[] = {
      {{"VRML Export 2.0"}, {"export3d 100000+2"}},
      {{"Xyz", "VRML Export"}, {"export3d 100000+2"}},
      {{"VRM"}, {}},                      // sorts before "VRML Export"
      {{"VRMZ"}, {"export3d 100000+2"}},  // same three characters, sorts after
      {{"vrml export"}, {}},              // the first three characters compare with case
      {{"Umbrascope", "Umbrascope copy"}, {"view 100000+6", "view 100006+6"}},
  };
  for (const Case& c : cases) {
    // Files of the previous case would add their own ranges, so the folder is emptied; the manager
    // is new in each round too.
    fs::remove_all(PluginFolder());
    for (const std::string& file : c.files) CopyPlugin("VRML Export", file);
    DPPluginManager manager;
    manager.Init();
    EXPECT_EQ(Ranges(manager.Loaded()), c.ranges) << c.files[0];
  }
}

TEST_F(PluginManagerTest, FoldersInThePluginFolderAreSkipped) {
  // The name would select the shadow class if it belonged to a file, so a missing view range shows
  // that the folder was passed over.
  fs::create_directories(PluginFolder() / "Umbrascope");
  CopyPlugin("VRML Export", "VRML Export");
  DPPluginManager manager;
  manager.Init();
  EXPECT_EQ(Ranges(manager.Loaded()), (std::vector<std::string>{"export3d 100000+2"}));
}

// The alert names the file and the error however deep the data folder lies: a path too long for
// the alert is shown by its end.
TEST_F(PluginManagerTest, AFileWithoutResourcesIsReportedAndTheWalkGoesOn) {
  // The second round adds four names of 60 letters joined by three slashes, 243 characters, which
  // takes the path well beyond the 120 an alert shows.
  for (const std::string& deeper : {std::string(), std::string(60, 'd') + "/" + std::string(60, 'e') + "/" + std::string(60, 'f') +
                                           "/" + std::string(60, 'g')}) {
    SCOPED_TRACE(deeper.empty() ? "a short path" : "a path longer than an alert holds");
    temp.PointVariable("VELMORA_DATA_DIR", deeper.empty() ? "data" : "data/" + deeper);
    const fs::path folder = temp.Root() / "data" / deeper / "VL Plug-ins";
    fs::create_directories(folder);
    { std::ofstream(folder / "Umbrascope") << "no resources here"; }
    // This name sorts after the broken file, so its loading proves the walk went on. It starts at
    // 100000 because the failed file reserved no numbers.
    fs::copy_file(kBuiltPlugins / "VRML Export", folder / "VRML Export");
    vlalert::ClearLog();
    DPPluginManager manager;
    manager.Init();
    EXPECT_EQ(Ranges(manager.Loaded()), (std::vector<std::string>{"export3d 100000+2"}));
    ASSERT_EQ(vlalert::Log().size(), 1u);
    const vlalert::Record& alert = vlalert::Log()[0];
    EXPECT_EQ(alert.id, 128);
    ASSERT_FALSE(alert.texts.empty());
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before it is compared.
    std::string path = fs::weakly_canonical(folder).string() + "/Umbrascope";
    // Keeps the last 119 bytes behind an ellipsis: a path of 300 bytes is cut to start at index
    // 181.
    if (path.size() > 120) path = "\u2026" + path.substr(path.size() - 119);
    EXPECT_EQ(alert.texts[0], "Could not open plug-in. Was looking for file " + path + " (error " +
                                  std::to_string(eofErr) + ")");
  }
}

TEST_F(PluginManagerTest, NoFolderOrAnEmptyOneLoadsNothing) {
  for (bool makeFolder : {false, true}) {
    if (makeFolder) fs::create_directories(PluginFolder());
    DPPluginManager manager;
    manager.Init();
    EXPECT_TRUE(manager.Loaded().empty());
    // The folder's id is zero when there is no folder and nonzero for an empty one, although both
    // load nothing.
    EXPECT_EQ(manager.PluginFolderId() != 0, makeFolder);
    EXPECT_FALSE(manager.DoCommand(100000));
  }
}

// ---- Document sets, with the tests' own plug-ins ----

class DocumentSetTest : public PluginManagerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it installs the test classes that AddPlugin looks up by
    // name below.
    PluginManagerTest::SetUp();
    // Serial numbers start again, so the loaded objects are V#1 and E#2 in each test and the
    // expected logs can name instances exactly.
    gSerial = 0;
    manager.Init();  // no plug-in folder: subscribes to the scene clicks only
    manager.AddPlugin(Str255("Viewer"), -1);
    manager.AddPlugin(Str255("Exporter"), -1);
    gCalls.clear();
  }
  void TearDown() override {
    PluginManagerTest::TearDown();
  }
  // Hands over the log and empties it, so each expectation sees just the calls since the previous
  // one.
  std::vector<std::string> TakeCalls() { return std::exchange(gCalls, {}); }

  DPPluginManager manager;
  TestDocument a, b;
};

TEST_F(DocumentSetTest, EachDocumentGetsItsOwnSetOnFirstActivation) {
  // Before any activation the loaded objects take commands and scene clicks.
  EXPECT_TRUE(manager.DoCommand(100004));
  broker.Post(SceneClickEvent());
  // The viewer holds 100000 to 100002 and the exporter 100003 to 100005, so 100004 is the
  // exporter's command 1. The click goes to both loaded objects.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"E#2 command 1", "V#1 event 1", "E#2 event 1"}));

  manager.HandleDocumentEvent(kPluginDocumentActivated, &a);
  // New instances are made for the document, numbered after the loaded ones, and each is attached
  // and activated before the next plug-in's turn.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"V#3 attached", "V#3 activated", "E#4 attached", "E#4 activated"}));
  manager.HandleDocumentEvent(kPluginDocumentDeactivated, &a);
  // Deactivation runs through the set backwards, the reverse of activation.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"E#4 deactivated", "V#3 deactivated"}));
  EXPECT_EQ(manager.GetCurrentSet(), nullptr);
  // With no current set the command is declined and the click goes nowhere: the loaded objects
  // stand in before the first activation but not after a deactivation.
  EXPECT_FALSE(manager.DoCommand(100000));
  broker.Post(SceneClickEvent());
  EXPECT_TRUE(gCalls.empty());

  manager.HandleDocumentEvent(kPluginDocumentActivated, &b);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"V#5 attached", "V#5 activated", "E#6 attached", "E#6 activated"}));
  ASSERT_NE(manager.FindSet(&a), nullptr);
  ASSERT_NE(manager.FindSet(&b), nullptr);
  // The checks below index entry 0, so an empty list has to stop the test here.
  ASSERT_FALSE(manager.FindSet(&a)->entries.empty());
  ASSERT_FALSE(manager.FindSet(&b)->entries.empty());
  ASSERT_FALSE(manager.Loaded().empty());
  EXPECT_TRUE(manager.DoCommand(100002));
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"V#5 command 2"}));
  // Every instance has its own facade; the loaded objects have none.
  EXPECT_NE(manager.FindSet(&b)->entries[0].plugin->GetDocument(), nullptr);
  EXPECT_NE(manager.FindSet(&b)->entries[0].plugin->GetDocument(), manager.FindSet(&a)->entries[0].plugin->GetDocument());
  EXPECT_EQ(manager.Loaded()[0].plugin->GetDocument(), nullptr);

  // A document activated again finds its set: no second attachment.
  manager.HandleDocumentEvent(kPluginDocumentDeactivated, &b);
  manager.HandleDocumentEvent(kPluginDocumentActivated, &a);
  // Document a's instances keep their serials 3 and 4 and log no "attached", which shows that its
  // set was reused.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"E#6 deactivated", "V#5 deactivated", "V#3 activated", "E#4 activated"}));
  manager.HandleDocumentEvent(kPluginModelRebuilt, &a);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"V#3 rebuilt", "E#4 rebuilt"}));
}

TEST_F(DocumentSetTest, RebuildOfADocumentNeverActivatedChangesNothing) {
  manager.HandleDocumentEvent(kPluginDocumentActivated, &a);
  // Kept as a pointer so that later checks can tell the very same set from an equal one built
  // anew.
  PluginList* current = manager.GetCurrentSet();
  TakeCalls();
  // Document b has no set, so the event neither makes one nor takes a's place as current.
  manager.HandleDocumentEvent(kPluginModelRebuilt, &b);
  manager.HandleDocumentEvent(7, &a);  // unknown codes are ignored
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(manager.GetCurrentSet(), current);
  EXPECT_EQ(manager.FindSet(&b), nullptr);

  // A rebuild of a known document makes its set current again after a deactivation.
  manager.HandleDocumentEvent(kPluginDocumentDeactivated, &a);
  manager.HandleDocumentEvent(kPluginModelRebuilt, &a);
  EXPECT_EQ(manager.GetCurrentSet(), current);
}

TEST_F(DocumentSetTest, DeletingADocumentDestroysExactlyItsPlugins) {
  manager.HandleDocumentEvent(kPluginDocumentActivated, &a);
  manager.HandleDocumentEvent(kPluginDocumentDeactivated, &a);
  manager.HandleDocumentEvent(kPluginDocumentActivated, &b);
  // Two loaded objects and two instances for each of the two documents.
  EXPECT_EQ(gLiving, 6);
  TakeCalls();
  manager.HandleDocumentEvent(kPluginDocumentDeleted, &a);
  // The instances go in set order, and since a was already inactive no deactivation is logged.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"V#3 gone", "E#4 gone"}));
  EXPECT_EQ(gLiving, 4);
  EXPECT_EQ(manager.FindSet(&a), nullptr);
  // b's set stays current.
  EXPECT_TRUE(manager.DoCommand(100000));
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"V#5 command 0"}));
}

TEST_F(DocumentSetTest, DeletingTheActiveDocumentLeavesNoCurrentSet) {
  manager.HandleDocumentEvent(kPluginDocumentActivated, &a);
  // The document goes without being deactivated first, so deletion itself must drop the current
  // set; otherwise the click and command below would reach destroyed plug-ins.
  manager.HandleDocumentEvent(kPluginDocumentDeleted, &a);
  TakeCalls();
  broker.Post(SceneClickEvent());
  EXPECT_FALSE(manager.DoCommand(100000));
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(manager.GetCurrentSet(), nullptr);
}

TEST_F(DocumentSetTest, APluginOfAKindNothingMakesHasNoInstanceAndItsRangeIsDeclined) {
  manager.AddPlugin(Str255("Odd"), -1);  // 100006-100007
  manager.AddPlugin(Str255("Plain"), -1);  // 100008-100009
  manager.HandleDocumentEvent(kPluginDocumentActivated, &a);
  ASSERT_NE(manager.FindSet(&a), nullptr);
  // Viewer, exporter and "Plain" have instances; "Odd" has none.
  ASSERT_EQ(manager.FindSet(&a)->entries.size(), 3u);
  EXPECT_FALSE(manager.DoCommand(100006));
  // The range of "Odd" stays reserved, so "Plain" keeps its numbers and 100009 is its second
  // command. Entries in a set cannot be matched to the loaded list by position.
  EXPECT_TRUE(manager.DoCommand(100009));
}

TEST_F(DocumentSetTest, TheManagerDestroysEveryPluginAndLeavesTheBroker) {
  {
    DPPluginManager other;
    // Here a plug-in is added before Init, the opposite order to the fixture's, and must still be
    // owned and destroyed by the manager.
    other.AddPlugin(Str255("Viewer"), -1);
    other.Init();
    // The fixture's manager and this one both listen for scene clicks.
    EXPECT_EQ(broker.SinkCount(1), 2);
    other.HandleDocumentEvent(kPluginDocumentActivated, &a);
    EXPECT_TRUE(broker.IsSubscribed(&other, 1));
  }
  // The inner manager's loaded viewer and the instance made for document a are both gone at the
  // end of the block.
  EXPECT_EQ(gLiving, 2);  // this fixture's manager's two
  EXPECT_EQ(broker.SinkCount(1), 1);
}

// ---- Base classes ----

class MinimalPlugin : public DPPlugin {
 public:
  // The caller owns the new object, as the unique_ptr around a clone in the test below shows.
  DPPlugin* Clone() const override { return new MinimalPlugin; }
  Boolean GetCommandName(long, StringPtr) override { return false; }
  void DoCommand(long) override {}
  long GetKind() const override { return 50; }
};

// MinimalPlugin leaves the strings, command count, checked state and document to the base class,
// so the first half reads the defaults and the second half what the two real plug-ins put in their
// place.
TEST_F(PluginManagerTest, BaseClassDefaults) {
  MinimalPlugin plugin;
  Str255 text;
  plugin.GetTypeString(text);
  EXPECT_EQ(text.Std(), "Type String");
  plugin.GetCompanyString(text);
  EXPECT_EQ(text.Std(), "Company String String");
  plugin.GetVersionString(text);
  EXPECT_EQ(text.Std(), "Version String");
  plugin.GetAboutString(text);
  EXPECT_EQ(text.Std(), "About String");
  EXPECT_EQ(plugin.GetCommandCount(), 0);
  EXPECT_FALSE(plugin.IsCommandChecked(0));
  EXPECT_EQ(plugin.GetDocument(), nullptr);
  // Constructing a plug-in does not subscribe it; the manager listens to the broker and passes
  // clicks on.
  EXPECT_FALSE(broker.IsSubscribed(&plugin, 1));

  VRMLExporter exporter;
  exporter.GetTypeString(text);
  EXPECT_EQ(text.Std(), "export3d");
  ShadowIdentity shadows;
  shadows.GetTypeString(text);
  EXPECT_EQ(text.Std(), "view");
  EXPECT_EQ(exporter.GetKind(), 0);
  EXPECT_EQ(shadows.GetKind(), 4);
  EXPECT_EQ(exporter.GetCommandCount(), 2);
  EXPECT_EQ(shadows.GetCommandCount(), 6);
  EXPECT_FALSE(shadows.IsCommandChecked(1));
  std::unique_ptr<DPPlugin> clone(shadows.Clone());
  // The clone is held by its base type, so the cast confirms that Clone made a full
  // ShadowIdentity.
  EXPECT_TRUE(dynamic_cast<ShadowIdentity*>(clone.get()));
}

}  // namespace
