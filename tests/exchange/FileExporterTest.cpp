// The document's DWG/DXF exports: the dialog's answer, the objects from list position 3 written,
// a failed save told as a failure to write the file, and the view export's marking and refresh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "AlertSink.h"
#include "AppResources.h"
#include "CFileExporter.h"
#include "DETException.h"
#include "ExceptionReporting.h"
#include "SafeReplace.h"
#include "FileDialogAnswers.h"
#include "FolderOverrides.h"
#include "ModelTestSupport.h"
#include "RenameSteps.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"

namespace {

using modeltest::ObjectPtr;

// The model most exports here write: the two planes' places taken by empty objects, then a block
// on the phase "Ground floor".
struct BlockOnGroundFloor {
  BlockOnGroundFloor() {
    modeltest::MakeBlock(block.get());
    block->SetPhase(1);
  }
  modeltest::ShownPhase phase{"Ground floor"};
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), block = modeltest::NewObject();
  modeltest::ObjectListStandIn list{plane1.get(), plane2.get(), block.get()};
};

class FileExporterTest : public ::testing::Test {
 protected:
  // Runs one operation of a new exporter, disposed of afterwards as the document does.
  template <class Operation>
  void Run(Operation operation) {
    Owned<CFileExporter> exporter(new CFileExporter);
    operation(exporter.get());
  }

  // The model exported into the path, its failure reported as the event loop does.
  void ExportAndReport(const std::string& path) {
    dialogs.chosenPath = path;
    vltest::AlertAnswers alerts;
    try {
      Run([](CFileExporter* e) { e->ExportModelDXF(); });
      ADD_FAILURE() << "the export said nothing";
    } catch (DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
      ReportException(e);
    }
    // What a failed export shows: one alert, 4020, with the writing error's sentence, then the
    // file named and why in words, once.
    std::vector<std::string> texts;
    for (const vlalert::Record& record : vlalert::Log())
      if (record.texts.size() == 1) texts.push_back((record.id == 4020 ? "" : std::to_string(record.id) + ": ") + record.texts[0]);
    shown = texts.size() == 1 ? texts[0] : std::to_string(texts.size()) + " alerts";
  }
  std::string shown;

  vltest::TempFolder folder;
  exchangetest::FileDialogAnswers dialogs;
};

TEST_F(FileExporterTest, APictureFileChoiceKeepsTheReplyOnlyWhenChosen) {
  Owned<CFileExporter> exporter(new CFileExporter);
  exporter->lastReply.fName[0] = 0;
  EXPECT_FALSE(exporter->ExportPICT());
  EXPECT_EQ(exporter->lastReply.fName[0], 0);
  dialogs.chosenPath = folder.Path("front.pict");
  EXPECT_TRUE(exporter->ExportPICT());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(exporter->lastReply.fName + 1), exporter->lastReply.fName[0]),
            "front.pict");
  EXPECT_EQ(dialogs.requests, (std::vector<std::string>{"Untitled.PICT", "Untitled.PICT"}));
}

TEST_F(FileExporterTest, TheModelExportWritesTheObjectsAfterThePlanesOrNothingWhenCancelled) {
  modeltest::ShownPhase phase("Ground floor");
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), block = modeltest::NewObject();
  modeltest::MakeBlock(plane1.get());
  modeltest::MakeBlock(plane2.get());
  modeltest::MakeBlock(block.get());
  for (VLUser3DObject* o : {plane1.get(), plane2.get(), block.get()}) o->SetPhase(1);
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), block.get()});

  Run([](CFileExporter* e) { e->ExportModelDXF(); });
  EXPECT_EQ(dialogs.requests, std::vector<std::string>{"Untitled.dxf"});
  EXPECT_EQ(dialogs.types, (std::vector<OSType>{0x00445846, 0x00445747}));  // DXF and DWG
  EXPECT_TRUE(vltest::TempFolder::Names(folder.Root().string()).empty());

  dialogs.chosenPath = folder.Path("plan.dxf");
  Run([](CFileExporter* e) { e->ExportModelDXF(); });
  const std::string dxf = vltest::TempFolder::Read(dialogs.chosenPath);
  ASSERT_FALSE(dxf.empty());
  // The block's six faces, once: the planes at positions 1 and 2 are not written.
  std::size_t faces = 0;
  for (std::size_t at = dxf.find("3DFACE"); at != std::string::npos; at = dxf.find("3DFACE", at + 1)) ++faces;
  EXPECT_EQ(faces, 6u);
  EXPECT_NE(dxf.find("GROUND_FLOOR"), std::string::npos);
}

TEST_F(FileExporterTest, TheProposedNameIsTheDocumentsWithTheDrawingsExtension) {
  const struct {
    const char* document;
    const char* proposed;
  } cases[] = {{"house", "house.dxf"},
               {"model.vl", "model.dxf"},
               {"Plan.VL", "Plan.dxf"},
               {"", "Untitled.dxf"},
               {"a.b", "a.b.dxf"}};
  for (const auto& c : cases) {
    dialogs.requests.clear();
    Run([&](CFileExporter* e) {
      e->documentName = c.document;
      e->ExportViewDXF();
    });
    EXPECT_EQ(dialogs.requests, std::vector<std::string>{c.proposed});
  }
}

TEST_F(FileExporterTest, ADwgNameWritesADwgFileOfTheOptionsVersion) {
  BlockOnGroundFloor model;
  const std::string config = folder.UseAsConfigHome();
  const struct {
    const char* version;  // the "ACAD" section's, none for no section
    const char* name;
    const char* head;  // how the file begins
  } cases[] = {{"ACAD14", "plan.dwg", "AC1014"}, {"ACAD11", "PLAN.DWG", "AC1009"},
               {"ACAD13", "p.Dwg", "AC1012"},    {"ACAD10", "old.dwg", "AC1006"},
               {nullptr, "plan2.dwg", "AC1012"}, {"ACAD14", "plan.dxf", "  0\r\nSEC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(config + "/velmora/vl.ini");
    if (c.version)
      folder.Write("velmora/vl.ini", std::string("[ACAD]\nVersion=") + c.version +
                                         "\nGeometry=FACES\nQD3DGeometry=FACES\nExportScaleFactor=12\n"
                                         "ImportScaleFactor=0.083333\n");
    dialogs.chosenPath = folder.Path(c.name);
    Run([](CFileExporter* e) { e->ExportModelDXF(); });
    EXPECT_EQ(vltest::TempFolder::Read(dialogs.chosenPath).substr(0, 9).rfind(c.head, 0), 0u);
  }
}

TEST_F(FileExporterTest, WhatTheVersionCannotHoldIsToldOnce) {
  vlres::InstallApplicationResources();
  BlockOnGroundFloor model;
  folder.UseAsConfigHome();
  folder.Write("velmora/vl.ini",
               "[ACAD]\nVersion=ACAD25\nGeometry=FACES\nQD3DGeometry=FACES\n"
               "ExportScaleFactor=12\nImportScaleFactor=0.083333\n");
  vltest::AlertAnswers alerts;
  dialogs.chosenPath = folder.Path("old.dxf");
  Run([](CFileExporter* e) { e->ExportModelDXF(); });
  // AC1002 has no 3D faces: the block's six are left out, and the user is told so once.
  ASSERT_EQ(vltest::AlertAnswers::Ids("alert"), std::vector<int>{4060});
  EXPECT_EQ(vlalert::Log().back().texts,
            std::vector<std::string>{
                "“old.dxf” was written without its 6 3DFACE entities: a drawing of version AC1002 cannot hold them."});
  EXPECT_EQ(vltest::TempFolder::Read(dialogs.chosenPath).find("3DFACE"), std::string::npos);
  // A version that holds everything says nothing.
  vlalert::ClearLog();
  folder.Write("velmora/vl.ini",
               "[ACAD]\nVersion=ACAD11\nGeometry=FACES\nQD3DGeometry=FACES\n"
               "ExportScaleFactor=12\nImportScaleFactor=0.083333\n");
  Run([](CFileExporter* e) { e->ExportModelDXF(); });
  EXPECT_TRUE(vltest::AlertAnswers::Ids("alert").empty());
}

TEST_F(FileExporterTest, AFailedSaveIsAFailureToWriteTheFileAndTheViewIsStillRefreshed) {
  BlockOnGroundFloor model;
  // A folder where the file is to be: the save cannot put its file in place.
  dialogs.chosenPath = folder.Path("taken.dxf");
  ASSERT_TRUE(std::filesystem::create_directory(dialogs.chosenPath));
  int refreshes = 0;
  std::int32_t code = 0;
  model.block->changed = 0;
  try {
    Run([&](CFileExporter* e) {
      e->refreshView = [&] { ++refreshes; };
      e->ExportViewDXF();
    });
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingFile);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(model.block->changed);
}

TEST_F(FileExporterTest, AFailedSaveNamesTheFileAndWhyInItsAlert) {
  vlres::InstallApplicationResources();
  BlockOnGroundFloor model;
  const std::string kept = folder.Write("kept.dxf", "an older drawing");
  const std::string root = folder.Root().string();
  const std::string taken = folder.Path("taken.dxf");
  ASSERT_TRUE(std::filesystem::create_directory(taken));
  const std::string sentence = "Velmora could not complete the operation because Velmora was unable to write the file. ";
  const struct {
    const char* what;
    std::function<void()> fault;
    std::string path;
    std::string message;  // after the sentence: the file and why
  } cases[] = {
      {"a folder that refuses the file", [] { vlfiles::FailNextTemporaryFile(EACCES); }, kept,
       "\u201ckept.dxf\u201d: No permission to write in the folder \u201c" + root + "\u201d."},
      {"a full disk", [] { vlfiles::FailNextReplaceAfter(100, ENOSPC); }, kept, "\u201ckept.dxf\u201d: The disk is full."},
      {"an input or output error", [] { vlfiles::FailNextReplaceAfter(100, EIO); }, kept,
       "\u201ckept.dxf\u201d: An input or output error occurred."},
      {"no free name for a temporary file", [] { vlfiles::FailNextTemporaryFile(EEXIST); }, kept,
       "\u201ckept.dxf\u201d: No name for a temporary file is free in the folder \u201c" + root +
           "\u201d: the names tried are all taken."},
      {"a folder where the file would be", [] {}, taken,
       "\u201ctaken.dxf\u201d: \u201c" + taken + "\u201d is a folder."},
      {"a folder that is not there", [] {}, folder.Path("gone/plan.dxf"),
       "\u201cplan.dxf\u201d: The folder \u201c" + folder.Path("gone") + "\u201d could not be found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault();
    ExportAndReport(c.path);
    EXPECT_EQ(shown, sentence + c.message);
  }
  // The file that was there stays as it was.
  EXPECT_EQ(vltest::TempFolder::Read(kept), "an older drawing");
}

// A drawing whose replacement cannot put the old one back says where the old one is kept; a later
// export of a drawing of that name elsewhere, refused for a reason of its own, tells only its own.
TEST_F(FileExporterTest, AnOldDrawingThatCannotBePutBackIsToldWhereItIsKept) {
  vlres::InstallApplicationResources();
  BlockOnGroundFloor model;
  const std::string plan = folder.Write("plan.dxf", "an older drawing");
  {
    const vltest::RenameSteps readOnly(vltest::RenameSteps::PutBackRefused(plan));
    ExportAndReport(plan);
  }
  const std::string kept = vltest::RenameSteps::KeptAsTold(shown);
  EXPECT_EQ(shown.rfind("Velmora could not complete the operation because Velmora was unable to write the file. "
                        "\u201cplan.dxf\u201d: \u201cplan.dxf\u201d could not be put back as it was; the old one "
                        "is kept as \u201c",
                        0),
            0u)
      << shown;
  ASSERT_FALSE(kept.empty()) << shown;
  EXPECT_EQ(vltest::TempFolder::Read(folder.Path(kept)), "an older drawing");

  ExportAndReport(folder.Path("gone/plan.dxf"));
  EXPECT_EQ(shown, "Velmora could not complete the operation because Velmora was unable to write the file. "
                   "\u201cplan.dxf\u201d: The folder \u201c" + folder.Path("gone") + "\u201d could not be found.");
}

TEST_F(FileExporterTest, AnExportIntoAReadOnlyFolderSaysSo) {
  vlres::InstallApplicationResources();
  modeltest::ShownPhase phase("Ground floor");
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), block = modeltest::NewObject();
  modeltest::MakeBlock(block.get());
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), block.get()});
  const std::string locked = folder.Path("locked");
  ASSERT_TRUE(std::filesystem::create_directory(locked));
  ::chmod(locked.c_str(), 0555);
  {
    // Root goes without what lets it write into any folder, as a user's run does.
    vltest::WithoutFolderOverrides asAUser;
    ExportAndReport(locked + "/plan.dxf");
  }
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(shown,
            "Velmora could not complete the operation because Velmora was unable to write the file. "
            "\u201cplan.dxf\u201d: No permission to write in the folder \u201c" + locked + "\u201d.");
  EXPECT_TRUE(vltest::TempFolder::Names(locked).empty());
}

// The vertex points (groups 10, 20, 30 after each VERTEX) of an ASCII DXF file, its lines ended
// by CR LF.
std::vector<Vector3d> VertexPoints(const std::string& dxf) {
  std::istringstream in(dxf);
  std::vector<Vector3d> points;
  std::string code, value;
  bool inVertex = false;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    const int group = std::stoi(code);
    if (group == 0) {
      inVertex = value == "VERTEX";
      if (inVertex) points.push_back({});
    } else if (inVertex && (group == 10 || group == 20 || group == 30)) {
      (group == 10 ? points.back().x : group == 20 ? points.back().y : points.back().z) = std::stod(value);
    }
  }
  return points;
}

TEST_F(FileExporterTest, TheViewExportLaysTheModelOnTheViewsPlaneAtTheExportScale) {
  BlockOnGroundFloor model;
  VLViewTransform view;
  view.IVLViewTransform(200, 200);
  const Vector3d lo{-5, -5, 0}, hi{5, 5, 3};
  view.InitViewsForBox(&lo, &hi);
  // The plan, then the north elevation: a point p goes to (p . right, p . up) times 12, right
  // and up the view's screen axes; the plan's is the model's own (x 12, -y 12), as the model
  // export writes it, whatever the window's zoom.
  for (SInt16 command : {SInt16(0), SInt16(kCmdNorthElevation)}) {
    SCOPED_TRACE(command);
    if (command == 0)
      view.UpdateForViewKind();
    else
      view.SetElevationView(command);
    dialogs.chosenPath = folder.Path("view" + std::to_string(command) + ".dxf");
    Run([&](CFileExporter* e) {
      e->viewTransform = &view;
      e->ExportViewDXF();
    });
    const std::string dxf = vltest::TempFolder::Read(dialogs.chosenPath);
    const std::vector<Vector3d> written = VertexPoints(dxf);
    ASSERT_EQ(written.size(), 24u) << dxf.substr(dxf.find("ENTITIES"), 600);  // six faces of four corners
    std::vector<Vector3d> expected;
    for (const Vector3d& vertex : modeltest::Vertices(model.block.get()))
      expected.push_back({VectorDot(&view.screenRight, &vertex) * 12, VectorDot(&view.screenUp, &vertex) * 12, 0});
    if (command == 0) {
      for (const Vector3d& vertex : modeltest::Vertices(model.block.get())) {
        const bool plan = std::find_if(expected.begin(), expected.end(), [&](const Vector3d& q) {
                            return std::fabs(q.x - vertex.x * 12) < 1e-9 && std::fabs(q.y + vertex.y * 12) < 1e-9;
                          }) != expected.end();
        EXPECT_TRUE(plan) << vertex.x << " " << vertex.y;
      }
    }
    for (const Vector3d& p : written) {
      bool found = false;
      for (const Vector3d& q : expected) found = found || (std::fabs(p.x - q.x) < 1e-6 && std::fabs(p.y - q.y) < 1e-6);
      EXPECT_TRUE(found) << p.x << " " << p.y;
      EXPECT_EQ(p.z, 0.0);
    }
  }
}

}  // namespace
