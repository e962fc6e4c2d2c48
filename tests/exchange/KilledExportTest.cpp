// The exporter's text files written to new names and killed part-way: nothing stands under the
// chosen names (the Radiance scene, materials and project appear together or not at all), only
// hidden temporary files, which the next export there removes once they are a minute old.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "AppResources.h"
#include "CFileExporter.h"
#include "FileDialogAnswers.h"
#include "KilledSaves.h"
#include "ModelTestSupport.h"
#include "Resources.h"
#include "TempFolder.h"
#include "Unwinding.h"

namespace {

using modeltest::ObjectPtr;

TEST(KilledExport, AnExportKilledPartWayLeavesNothingUnderItsNewNames) {
  vlres::ResetResourceChain();
  vlres::InstallApplicationResources();
  modeltest::ShownPhase phase("Ground");
  ObjectPtr section = modeltest::NewObject(), plane = modeltest::NewObject(), first = modeltest::NewObject(),
            second = modeltest::NewObject();
  for (VLUser3DObject* o : {section.get(), plane.get(), first.get(), second.get()}) {
    modeltest::MakeBlock(o);
    o->SetPhase(1);
  }
  modeltest::ObjectListStandIn list({section.get(), plane.get(), first.get(), second.get()});
  vltest::TempFolder folder;
  exchangetest::FileDialogAnswers dialogs;

  // Each limit lies inside the first file the export writes out.
  const struct {
    const char* what;
    std::string chosen;
    std::function<void(CFileExporter&)> run;
    std::vector<std::string> made;
    rlim_t limit;
  } cases[] = {
      {"the Radiance export", "house.rad", [](CFileExporter& e) { e.ExportRadiance(nullptr); },
       {"house.mat", "house.rad", "house.rif"}, 1000},
      {"the Radiance project", "walk.rif", [](CFileExporter& e) { e.ExportRadianceProject(); }, {"walk.rif"}, 200},
      {"the DXF text", "plan.dxf", [](CFileExporter& e) { e.WriteTextDXF(); }, {"plan.dxf"}, 500},
  };
  for (const auto& c : cases) {
    const std::string sub = folder.Path(c.chosen + ".d");
    std::filesystem::create_directory(sub);
    dialogs.chosenPath = sub + "/" + c.chosen;
    const auto exportOnce = [&] {
      Owned<CFileExporter> exporter(new CFileExporter);
      c.run(*exporter);
    };
    ASSERT_TRUE(vltest::KilledPartWay(c.limit, exportOnce)) << c.what << ": not killed part-way";
    const std::vector<std::string> left = vltest::TempFolder::Names(sub);
    EXPECT_FALSE(left.empty()) << c.what << ": the killed export left nothing to remove";
    std::vector<std::string> named;
    for (const std::string& name : left) {
      if (name.rfind(".", 0) != 0 || name.find(".tmp-") == std::string::npos) named.push_back(name);
      vltest::WrittenAgo(sub + "/" + name, std::chrono::minutes(2));
    }
    EXPECT_EQ(named, std::vector<std::string>{}) << c.what << ": files under names, not hidden temporary files";
    exportOnce();
    EXPECT_EQ(vltest::TempFolder::Names(sub), c.made) << c.what;
  }
}

}  // namespace
