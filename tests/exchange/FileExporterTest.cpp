// The document's DWG/DXF exports: the dialog's answer, the objects from list position 3 written,
// a failed save told as a failure to write the file, and the view export's marking and refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CFileExporter.h"
#include "DETException.h"
#include "ModelTestSupport.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"

namespace {

using modeltest::ObjectPtr;

class FileExporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlui::SetStandardDialogAnswerer(
        [this](const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* answer) {
          requests.push_back(request.defaultName);
          answer->chosen = !chosenPath.empty();
          answer->path = chosenPath;
          return true;
        });
  }
  void TearDown() override { vlui::SetStandardDialogAnswerer(nullptr); }

  // Runs one operation of a new exporter, disposed of afterwards as the document does.
  template <class Operation>
  void Run(Operation operation) {
    Owned<CFileExporter> exporter(new CFileExporter);
    operation(exporter.get());
  }

  vltest::TempFolder folder;
  std::string chosenPath;
  std::vector<std::string> requests;
};

TEST_F(FileExporterTest, APictureFileChoiceKeepsTheReplyOnlyWhenChosen) {
  Owned<CFileExporter> exporter(new CFileExporter);
  exporter->lastReply.fName[0] = 0;
  EXPECT_FALSE(exporter->ExportPICT());
  EXPECT_EQ(exporter->lastReply.fName[0], 0);
  chosenPath = folder.Path("front.pict");
  EXPECT_TRUE(exporter->ExportPICT());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(exporter->lastReply.fName + 1), exporter->lastReply.fName[0]),
            "front.pict");
  EXPECT_EQ(requests, (std::vector<std::string>{"Untitled.PICT", "Untitled.PICT"}));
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
  EXPECT_EQ(requests, std::vector<std::string>{"Untitled.DXF"});
  EXPECT_TRUE(vltest::TempFolder::Names(folder.Root().string()).empty());

  chosenPath = folder.Path("plan.dxf");
  Run([](CFileExporter* e) { e->ExportModelDXF(); });
  const std::string dxf = vltest::TempFolder::Read(chosenPath);
  ASSERT_FALSE(dxf.empty());
  // The block's six faces, once: the planes at positions 1 and 2 are not written.
  std::size_t faces = 0;
  for (std::size_t at = dxf.find("3DFACE"); at != std::string::npos; at = dxf.find("3DFACE", at + 1)) ++faces;
  EXPECT_EQ(faces, 6u);
  EXPECT_NE(dxf.find("GROUND_FLOOR"), std::string::npos);
}

TEST_F(FileExporterTest, AFailedSaveIsAFailureToWriteTheFileAndTheViewIsStillRefreshed) {
  modeltest::ShownPhase phase("Ground floor");
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), block = modeltest::NewObject();
  modeltest::MakeBlock(block.get());
  block->SetPhase(1);
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), block.get()});
  // A folder where the file is to be: the save cannot put its file in place.
  chosenPath = folder.Path("taken.dxf");
  ASSERT_TRUE(std::filesystem::create_directory(chosenPath));
  int refreshes = 0;
  std::int32_t code = 0;
  block->changed = 0;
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
  EXPECT_TRUE(block->changed);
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

TEST_F(FileExporterTest, TheViewExportIsThePlanViewsOwnPictureWithYUp) {
  modeltest::ShownPhase phase("Ground floor");
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), block = modeltest::NewObject();
  modeltest::MakeBlock(block.get());
  block->SetPhase(1);
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), block.get()});
  VLViewTransform view;
  view.IVLViewTransform(200, 200);
  const Vector3d lo{-5, -5, 0}, hi{5, 5, 3};
  view.InitViewsForBox(&lo, &hi);
  view.UpdateForViewKind();
  ASSERT_EQ(view.viewKind, kPlanView);

  chosenPath = folder.Path("view.dxf");
  Run([&](CFileExporter* e) {
    e->viewTransform = &view;
    e->ExportViewDXF();
  });
  const std::string dxf = vltest::TempFolder::Read(chosenPath);
  const std::vector<Vector3d> written = VertexPoints(dxf);
  ASSERT_EQ(written.size(), 24u) << dxf.substr(dxf.find("ENTITIES"), 600);  // six faces of four corners
  std::vector<Vector3d> expected;
  for (const Vector3d& vertex : modeltest::Vertices(block.get())) {
    Vector3d pane;
    view.ProjectPoint(&vertex, &pane);
    expected.push_back({pane.x * 12, -pane.y * 12, 0});
  }
  for (const Vector3d& p : written) {
    bool found = false;
    for (const Vector3d& q : expected) found = found || (std::fabs(p.x - q.x) < 1e-3 && std::fabs(p.y - q.y) < 1e-3);
    EXPECT_TRUE(found) << p.x << " " << p.y;
    EXPECT_EQ(p.z, 0.0);
  }
  // Not mirrored: east (+x) is to the right and north (the model's -y) up, as the plan shows them.
  const Vector3d origin{0, 0, 0}, east{1, 0, 0}, south{0, 1, 0};
  Vector3d originPane, eastPane, southPane;
  view.ProjectPoint(&origin, &originPane);
  view.ProjectPoint(&east, &eastPane);
  view.ProjectPoint(&south, &southPane);
  EXPECT_GT(eastPane.x * 12, originPane.x * 12);
  EXPECT_LT(-southPane.y * 12, -originPane.y * 12);
}

}  // namespace
