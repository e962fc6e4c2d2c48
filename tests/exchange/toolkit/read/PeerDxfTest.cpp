// DXF files another program wrote from our DWG files: the independent DWG reader (a WebAssembly
// build run by Node from the build tree) writes the all-types drawing's AC1014 file as DXF with
// its own writer, and the loader reads it back with the drawing's entities and layers. Skipped, with the reason, when Node or the reader is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTestSupport.h"
#include "DwgR13ReadSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "PeerTools.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;
using namespace toolkittest;

std::string PeerMissing() {
  if (!vltest::HavePeer("node")) return "node is not installed";
  if (!std::filesystem::exists(std::string(VL_PEERS_DIR) + "/node_modules/@mlightcad/libredwg-web/package.json"))
    return "the DWG peer is not installed (build the dwg_peer target)";
  return "";
}

// A class entity's name: its class's DXF name.
std::string ClassName(Drawing* drawing, i16 number) {
  for (ListNode* node = ListFirst(drawing->lists[kListClass]); node; node = node->next)
    if (RecordOf<ClassRecord>(node)->number == number) return RecordOf<ClassRecord>(node)->recordName;
  return "class " + std::to_string(number);
}

// The entities of model space by type name.
std::map<std::string, int> ModelTypes(Drawing* drawing) {
  std::map<std::string, int> types;
  EntityHeader header{};
  static EntityData data;
  RewindEntityList(drawing->modelSpace);
  while (GetNextEntity(drawing->modelSpace, &header, &data)) {
    ++types[IsClassCode(header.type) ? ClassName(drawing, header.type) : EntityTypeName(header.type)];
  }
  return types;
}

TEST(PeerDxf, TheDwgPeersDxfOfOurFilesReadsBack) {
  if (const std::string missing = PeerMissing(); !missing.empty()) GTEST_SKIP() << missing;
  StartedToolkit toolkit;
  InstallDwgReader();
  InstallDxfReader();
  vltest::TempFolder folder;
  {
    const i16 version = kVersionAC1014;
    const std::string dwg = folder.Path("rich.dwg"), dxf = folder.Path("rich.dxf");
    {
      NewDrawingFixture source;
      RichDrawing(source.get()).Build();
      SaveAs(source.get(), version, dwg);
    }
    int status = -1;
    const std::string script = std::string(VL_SOURCE_DIR) + "/tests/exchange/toolkit/read/dwg_peer_dxf.mjs";
    const std::string said =
        vltest::RunPeer("node '" + script + "' '" + VL_PEERS_DIR + "' '" + dwg + "' '" + dxf + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << said;
    Drawing* ours = OpenDrawing(dwg.c_str(), 1);
    ASSERT_NE(ours, nullptr) << gToolkitContext->error;
    Drawing* theirs = OpenDrawing(dxf.c_str(), 1);
    EXPECT_NE(theirs, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
    if (theirs) {
      // The peer writes no proxy entities: the drawing's VL_WIDGET is not in its file.
      std::map<std::string, int> expected = ModelTypes(ours);
      EXPECT_EQ(expected.erase("VL_WIDGET"), 1u);
      EXPECT_EQ(ModelTypes(theirs), expected);
      EXPECT_EQ(TableNames<LayerRecord>(theirs, kListLayer), TableNames<LayerRecord>(ours, kListLayer));
      CloseDrawing(theirs);
    }
    CloseDrawing(ours);
  }
}

}  // namespace
