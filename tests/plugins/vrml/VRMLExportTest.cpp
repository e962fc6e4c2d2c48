// The exporter's commands on a scene document's model: the file's frame (header, viewpoints,
// trees, trailer), the put-file dialog, the about alert, and files that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "D3Object.h"
#include "DETException.h"
#include "DPDocument.h"
#include "Events.h"
#include "ExceptionReporting.h"
#include "FileTypes.h"
#include "PluginTestSupport.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "Screen.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Ticks.h"
#include "VRMLExport.h"
#include "VRMLExporter.h"
#include "VRMLTestSupport.h"
#include "VRMLWriterState.h"
#include "elements/D4CustomAttributes.h"

using namespace vrmltest;

namespace {

// Drives a VRMLExporter through DoCommand on an in-memory document and compares the text it leaves
// on disk. The fixture answers the put-file dialog from `chosenPath` and records the request, so a
// test picks the outcome by setting that string: a path is a choice, an empty string is Cancel.
// Alerts are read back from the log in vlalert, and a listing of the temporary folder shows stray
// files. The export command, the dialog answerer, the resource chain and the alert log live
// outside the fixture, so they are set up before a test and restored or cleared after it.
const char kHeader[] = "#VRML V2.0 utf8\n#This file was created by 'Wrlsmith', a Velmora plug-in\n";

// The trailer for the counts trimeshes, polyhedrons, meshes, polylines and errors (every VL kind 0).
std::string Trailer(int trimeshes, int polyhedrons, int meshes, int polylines, int errors) {
  std::ostringstream out;
  // The text opens with two newlines of its own, so it can follow kHeader directly to form the
  // whole file of an empty model.
  out << "\n\n#Summary\n#Trimeshes: " << trimeshes << ".\n#Polyhedrons: " << polyhedrons << ".\n#Meshes: " << meshes
      << ".\n#Polylines: " << polylines
      << ".\n\n#VL Cubes: 0.\n#VL Polyhedron: 0.\n#VL Extrusion: 0.\n#VL Polyline: 0.\n#VL Light Cube: 0.\n"
         "#VL Light Extrusion: 0.\n#VL Light Cube: 0.\n\n#Errors: "
      << errors << ".\n#EOF\n";
  return out.str();
}

std::string FileText(const std::string& path) {
  // Binary mode keeps the line endings as written, so comparisons see the exact bytes. A file that
  // is empty or cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What follows the header's first line, as the peer is given it.
std::string Body(const std::string& file) { return file.substr(file.find('\n') + 1); }

class VRMLExportTest : public q3test::Library {
 protected:
  void SetUp() override {
    q3test::Library::SetUp();
    // Registered after the base SetUp and unregistered before the base TearDown, so that the 3D
    // library is up for both steps.
    D4RegisterAllCustomAttributes();
    vlclock::UseVirtualClock(true);
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    // The file number is kept so that a test can close the plug-in's resources and run the export
    // without them.
    pluginFile = PortOpenResFilePath(VL_PLUGIN_DIR "/VRML Export", kResPermRead);
    ASSERT_NE(pluginFile, -1);
    vlui::ResetEvents();
    vlui::SetEventSource(nullptr);
    vlalert::ClearLog();
    vlui::InitScreen(640, 480);
    previousAnswerer = vlui::SetStandardDialogAnswerer(
        [this](const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* answer) {
          requests.push_back(request);
          // The request is recorded whatever the answer, so a test can tell a cancelled dialog
          // from one that was never shown.
          answer->chosen = !chosenPath.empty();
          answer->path = chosenPath;
          return true;
        });
    exporter.SetDocument(std::make_unique<DPDocument>(document));
  }
  void TearDown() override {
    // The answerer captures this fixture, so it must be replaced before the fixture is destroyed.
    vlui::SetStandardDialogAnswerer(previousAnswerer);
    vlui::ShutdownScreen();
    vlui::ResetEvents();
    vlalert::ClearLog();
    vlres::ResetResourceChain();
    // The exporter's DPDocument was built on `document`, so it is released before the model. Both
    // go before the base TearDown, because the model's objects belong to the 3D library.
    exporter.SetDocument(nullptr);
    document.model.reset();
    VRMLExporter::SetExportCommand(previousCommand);
    D4UnregisterAllCustomAttributes();
    q3test::Library::TearDown();
  }

  D3Model& Model() { return document.PluginModel(); }
  // The object joins the model's list and display group.
  void Add(const Obj& object) { Model().AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(object))); }
  void AddSavedView(const Obj& hints) { Q3Group_AddObject(Model().ViewHintsGroup(), hints); }

  // Runs command 1 choosing the file `leaf` of the test's folder; the file written ("" when none).
  std::string Export(const std::string& leaf = "scene.wrl") {
    // A file already at this path is read back even if the command writes nothing. An exception
    // from the command passes through to the caller, which ExportError relies on.
    chosenPath = folder.Path(leaf);
    exporter.DoCommand(VRMLExporter::kExportCommand);
    return std::filesystem::exists(chosenPath) ? FileText(chosenPath) : std::string();
  }
  // The error code of the export's exception, which is then shown as the program shows it; 0
  // when it wrote its file.
  std::int32_t ExportError(const std::string& leaf) {
    try {
      Export(leaf);
    } catch (DETException& e) {
      // The put-file dialog can leave a record in the same log. Clearing it first means that the
      // one entry expected below is the alert for the exception.
      vlalert::ClearLog();
      ReportException(e);
      EXPECT_EQ(vlalert::Log().size(), 1u);
      if (!vlalert::Log().empty()) {
        EXPECT_EQ(vlalert::Log()[0].kind, "alert");
        EXPECT_NE(vlalert::Log()[0].texts.at(0).find("unable to write the file"), std::string::npos);
      }
      return e.GetCode();
    }
    return 0;
  }
  // The iterator gives names in no fixed order, so the tests compare lists of at most one name. A
  // temporary file left behind makes such a comparison fail.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  SInt16 pluginFile = -1;
  plugintest::TestDocument document;
  VRMLExporter exporter;
  vltest::TempFolder folder;
  std::string chosenPath;
  std::vector<vlui::StandardDialogRequest> requests;
  vlui::StandardDialogAnswerer previousAnswerer;
  // The initializer itself installs ExportVRMLFile and keeps what was there before, so the command
  // is in place before SetUp runs and TearDown can put the old one back.
  VRMLExporter::ExportCommand previousCommand = VRMLExporter::SetExportCommand(ExportVRMLFile);
};

TEST_F(VRMLExportTest, AnEmptyModelGivesTheHeaderAndATrailerOfNoughts) {
  const std::string file = Export();
  EXPECT_EQ(file, kHeader + Trailer(0, 0, 0, 0, 0));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, "putfile");
  EXPECT_EQ(requests[0].prompt, "VRML File Name");
  EXPECT_EQ(requests[0].defaultName, "export.wrl");
  EXPECT_EQ(requests[0].types, (std::vector<OSType>{FourCC("VRML")}));
  // The export leaves the document as it was.
  EXPECT_EQ(document.changes, 0);
  EXPECT_PEER_READS(Body(file));
}

TEST_F(VRMLExportTest, TheTrailerCountsWhatTheWritersMet) {
  struct Case {
    const char* name;
    std::function<std::vector<Obj>()> objects;
    std::string trailer;
  };
  const Case cases[] = {
      {"a trimesh and a polyline", [] {
         std::vector<Obj> v;
         // The counter goes up once for the object, not for its triangles: two triangles here
         // still give "Trimeshes: 1".
         v.push_back(TriMesh(2));
         v.push_back(PolyLine(3));
         return v;
       },
       Trailer(1, 0, 0, 1, 0)},
      // A mesh is written as an error comment: an error, no mesh.
      {"a mesh", [] {
         std::vector<Obj> v;
         v.push_back(Mesh());
         return v;
       },
       Trailer(0, 0, 0, 0, 1)},
      {"a group of a polyhedron and a trimesh, and a box", [] {
         Obj group(Q3DisplayGroup_New());
         Q3Group_AddObject(group, Polyhedron(0));
         Q3Group_AddObject(group, TriMesh(1));
         std::vector<Obj> v;
         v.push_back(std::move(group));
         // The box is written as a shape without geometry and moves none of the trailer's
         // counters, so this case gives one trimesh and one polyhedron, both found inside the
         // group.
         v.push_back(Box());
         return v;
       },
       Trailer(1, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Dropping the model removes the objects of the previous case, whose counts would otherwise
    // add to this one.
    document.model.reset();
    for (const Obj& object : c.objects()) Add(object);
    const std::string file = Export();
    // With a file shorter than the trailer, the unsigned subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(file.size(), c.trailer.size());
    // kHeader is an array, so sizeof counts its closing NUL as well, and one is taken off.
    EXPECT_EQ(file.substr(0, sizeof kHeader - 1), kHeader);
    EXPECT_EQ(file.substr(file.size() - c.trailer.size()), c.trailer);
    EXPECT_PEER_READS(Body(file));
  }
}

TEST_F(VRMLExportTest, SavedViewsComeFirstInViewOrder) {
  // The shape is added before the views and must still be written after them, so the order in the
  // file cannot come from the order of adding.
  Add(TriMesh(1));
  AddSavedView(SavedView({0, 2, 10}, {0, 0, 0}, "North"));
  AddSavedView(SavedView({10, 2, 0}, {0, 0, 0}, "South"));
  const std::string file = Export();
  const std::size_t north = file.find("\"North\"");
  const std::size_t south = file.find("\"South\"");
  const std::size_t shape = file.find("Shape");
  ASSERT_NE(north, std::string::npos);
  ASSERT_NE(south, std::string::npos);
  ASSERT_NE(shape, std::string::npos);
  EXPECT_LT(north, south);
  EXPECT_LT(south, shape);
  EXPECT_LT(file.find("#viewpoint"), north);
  EXPECT_PEER_READS(Body(file));
}

TEST_F(VRMLExportTest, TwoExportsOfOneDocumentGiveTheSameNames) {
  // Two shapes share a texture: the first file defines it, the second uses it; the table of
  // names starts empty for each export.
  Obj shader = TextureShader({0, 5, 128, 255}, 1, 1, 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig);
  for (int i = 0; i < 2; ++i) {
    Obj mesh = TriMesh(1);
    // The value of a surface shader attribute is an object reference, and AddAttribute takes the
    // address of a value, hence the local copy.
    TQ3Object s = shader;
    AddAttribute(mesh, kQ3AttributeTypeSurfaceShader, &s);
    Add(mesh);
  }
  const std::string first = Export("first.wrl");
  const std::string second = Export("second.wrl");
  EXPECT_NE(first.find("DEF NODE"), std::string::npos);
  EXPECT_NE(first.find("USE NODE"), std::string::npos);
  // If names outlived an export, the second file would meet the shader as already written and say
  // USE where the first says DEF.
  EXPECT_EQ(first, second);
  EXPECT_PEER_READS(Body(first));
}

TEST_F(VRMLExportTest, TheAboutCommandShowsItsAlertAndWritesNothing) {
  exporter.DoCommand(VRMLExporter::kAboutCommand);
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].kind, "alert");
  EXPECT_EQ(vlalert::Log()[0].id, VRMLExporter::kAboutAlert);
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(FolderEntries().empty());
  // Indices beyond the two commands do nothing.
  exporter.DoCommand(2);
  exporter.DoCommand(-1);
  EXPECT_EQ(vlalert::Log().size(), 1u);
  EXPECT_TRUE(requests.empty());
}

TEST_F(VRMLExportTest, ACancelledDialogTouchesNoFile) {
  Add(TriMesh(1));
  const std::string old = folder.Path("export.wrl");
  // The temporary stream closes at the end of this statement, so the contents are on disk before
  // the command runs.
  std::ofstream(old) << "old contents\n";
  chosenPath.clear();
  exporter.DoCommand(VRMLExporter::kExportCommand);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(FileText(old), "old contents\n");
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"export.wrl"}));
  // Neither the window nor an alert came.
  for (const vlalert::Record& record : vlalert::Log()) EXPECT_EQ(record.kind, "putfile");
}

TEST_F(VRMLExportTest, AFileThatCannotBeWrittenFailsTheCommandAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"a folder that refuses new files", [] { vlfiles::FailNextTemporaryFile(); }},
      {"a disk that fills during the write", [] { vlfiles::FailNextReplaceAfter(200); }},
      {"a disk that fills at once", [] { vlfiles::FailNextReplaceAfter(0); }},
  };
  // Forty trimeshes make the text far longer than the 200 given to FailNextReplaceAfter, so that
  // case stops partway through the write.
  for (int i = 0; i < 40; ++i) Add(TriMesh(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With an old file of that name, then without one.
    const std::string old = folder.Path("old.wrl");
    std::ofstream(old) << "old contents\n";
    c.fail();
    EXPECT_EQ(ExportError("old.wrl"), kDEErrorErrorWritingModelFile);
    EXPECT_EQ(FileText(old), "old contents\n");
    // The listing also proves that the failed export left no temporary file beside the old one.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"old.wrl"}));
    // A fault serves for one export, so it is armed again here. The final export, with nothing
    // armed, succeeds.
    c.fail();
    EXPECT_EQ(ExportError("new.wrl"), kDEErrorErrorWritingModelFile);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"old.wrl"}));
    std::filesystem::remove(old);
  }
  // The next export writes its file.
  EXPECT_EQ(ExportError("new.wrl"), 0);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"new.wrl"}));
}

TEST_F(VRMLExportTest, WithoutItsDialogTheExportRunsWithoutAWindow) {
  Add(TriMesh(1));
  Add(PolyLine(2));
  // Closing the plug-in's resource file takes its dialog away. The file must still be complete up
  // to its trailer, and no "dialog" record may appear in the log.
  PortCloseResFile(pluginFile);
  const std::string file = Export();
  EXPECT_EQ(file.substr(file.size() - Trailer(1, 0, 0, 1, 0).size()), Trailer(1, 0, 0, 1, 0));
  for (const vlalert::Record& record : vlalert::Log()) EXPECT_NE(record.kind, "dialog");
}

TEST_F(VRMLExportTest, WithoutADocumentOrAnInstalledExportTheCommandIsRefused) {
  const long beeps = vlui::BeepCount();
  VRMLExporter plain;
  plain.DoCommand(VRMLExporter::kExportCommand);
  EXPECT_TRUE(requests.empty());
  VRMLExporter::SetExportCommand(nullptr);
  exporter.DoCommand(VRMLExporter::kExportCommand);
  EXPECT_TRUE(requests.empty());
  // One beep for each refusal: `plain` has no document, and `exporter` has one but no installed
  // command. Both are refused before the put-file dialog is asked for.
  EXPECT_EQ(vlui::BeepCount() - beeps, 2);
  VRMLExporter::SetExportCommand(ExportVRMLFile);
}

TEST_F(VRMLExportTest, GeometriesAreCountedThroughGroups) {
  Obj inner(Q3DisplayGroup_New());
  Q3Group_AddObject(inner, TriMesh(1));
  Q3Group_AddObject(inner, Box());
  Obj outer(Q3DisplayGroup_New());
  Q3Group_AddObject(outer, inner);
  Q3Group_AddObject(outer, PolyLine(2));
  Obj light(Q3LightGroup_New());
  // Two geometries in the inner group and one in the outer give 3. The groups add nothing
  // themselves, and the box counts although the trailer has no counter for it.
  EXPECT_EQ(CountGeometries(outer), 3u);
  EXPECT_EQ(CountGeometries(TriMesh(1)), 1u);
  EXPECT_EQ(CountGeometries(light), 0u);
  EXPECT_EQ(CountGeometries(nullptr), 0u);
}

// A chain of groups `levels` deep (the outermost counted) holding a trimesh, and a polyline too
// when asked.
Obj Chain(TQ3Uns32 levels, bool polyline) {
  Obj chain(Q3DisplayGroup_New());
  Q3Group_AddObject(chain, TriMesh(1));
  if (polyline) Q3Group_AddObject(chain, PolyLine(2));
  // The innermost group is already level 1, so the loop adds levels - 1 more: 3 levels take two
  // passes.
  for (TQ3Uns32 level = 1; level < levels; ++level) {
    Obj outer(Q3DisplayGroup_New());
    Q3Group_AddObject(outer, chain);
    // The outer group holds its own reference to the old chain, so replacing this handle does not
    // destroy it.
    chain = std::move(outer);
  }
  return chain;
}

// The model's display group is the first level of nesting: groups as deep as the scene library
// keeps them are written whole, and what deeper groups hold is left out and told once, by count
// and with the bound (a program may nest groups deeper in memory than a scene file holds them).
TEST_F(VRMLExportTest, WhatGroupsNestedPastTheSceneLibrarysBoundHoldIsLeftOutAndTold) {
  // The model's own group uses one of the 1024 levels, which leaves 1023 for the chain.
  const TQ3Uns32 deepest = kQ3GroupMaximumNesting - 1;
  const std::string bound = ": groups are nested more than 1024 levels deep.";
  const struct {
    const char* name;
    TQ3Uns32 levels;
    bool polyline;
    std::size_t shapes;
    std::string told;
  } cases[] = {
      {"as deep as a scene keeps them", deepest, true, 2, ""},
      {"one level deeper", deepest + 1, true, 0, "“scene.wrl” was written without 2 objects of the scene" + bound},
      {"further down, one object", deepest + 100, false, 0,
       "“scene.wrl” was written without 1 object of the scene" + bound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    document.model.reset();
    vlalert::ClearLog();
    Add(Chain(c.levels, c.polyline));
    const std::string file = Export();
    std::size_t groups = 0, shapes = 0;
    for (std::size_t at = file.find("Group {"); at != std::string::npos; at = file.find("Group {", at + 1)) ++groups;
    for (std::size_t at = file.find("Shape {"); at != std::string::npos; at = file.find("Shape {", at + 1)) ++shapes;
    // The same 1023 groups are expected in all three cases: the model's own group is not written
    // as a Group node, and deeper ones are cut off. The shapes sit in the innermost group, so one
    // level too many loses them all.
    EXPECT_EQ(groups, deepest);
    EXPECT_EQ(shapes, c.shapes);
    // The count stops at the same bound as the writer, so it gives 0 for the deeper chains, not
    // the 1 or 2 geometries they hold.
    EXPECT_EQ(CountGeometries(Model().Objects()), c.shapes);
    std::vector<std::string> told;
    // An alert with another id or without text becomes "?", so an unexpected one fails the
    // comparison instead of being passed over.
    for (const vlalert::Record& record : vlalert::Log())
      if (record.kind == "alert") told.push_back(record.id == 8002 && !record.texts.empty() ? record.texts[0] : "?");
    EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
  }
}

TEST_F(VRMLExportTest, TheExporterNamesItself) {
  Str255 text;
  exporter.GetCompanyString(text);
  EXPECT_EQ(text[0], 18);
  exporter.GetVersionString(text);
  // The first byte of a Str255 is its length. The version text has two NULs at its end, so both
  // strings are built with an explicit length of 5; a C string would stop after "0.1".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), std::string("0.1\0\0", 5));
  exporter.GetAboutString(text);
  EXPECT_EQ(text.Std(), "VRML Export Plug-");
  EXPECT_FALSE(exporter.IsCommandChecked(1));
  EXPECT_TRUE(exporter.GetCommandName(1, text));
  // Just the first 15 characters are compared, the length of "Export VRML 2.0"; what follows them
  // is left open.
  EXPECT_EQ(text.Std().substr(0, 15), "Export VRML 2.0");
  // Clone returns a bare pointer that the caller must delete, so it is taken into a unique_ptr at
  // once.
  std::unique_ptr<DPPlugin> clone(exporter.Clone());
  EXPECT_TRUE(dynamic_cast<VRMLExporter*>(clone.get()));
}

}  // namespace
