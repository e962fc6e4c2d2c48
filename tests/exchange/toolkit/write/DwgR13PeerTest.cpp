// R13/R14 files read by an independent DWG reader (a WebAssembly build run by Node from the
// build tree): its entity counts by type, layer names, block names and the centres and sizes of
// the VIEWPORTs must agree with the drawing's. Skipped, with the reason, when Node or the reader
// is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "NewDrawing.h"
#include "PeerTools.h"
#include "RichDrawing.h"
#include "SaveDrawing.h"
#include "TempFolder.h"
#include "ToolkitContext.h"

using namespace toolkit;
using toolkittest::H;
using toolkittest::NewDrawingFixture;
using toolkittest::RichDrawing;
using toolkittest::StartedToolkit;

namespace {

std::string PeerScript() { return std::string(VL_SOURCE_DIR) + "/tests/exchange/toolkit/write/dwg_peer.mjs"; }

// Why the peer cannot run, or "".
std::string PeerMissing() {
  if (!vltest::HavePeer("node")) return "node is not installed";
  if (!std::filesystem::exists(std::string(VL_PEERS_DIR) + "/node_modules/@mlightcad/libredwg-web/package.json"))
    return "the DWG peer is not installed (build the dwg_peer target)";
  return "";
}

// What the peer read: its JSON line.
std::string ReadWithPeer(const std::string& path) {
  int status = -1;
  const std::string out = vltest::RunPeer("node '" + PeerScript() + "' '" + VL_PEERS_DIR + "' '" + path + "' 2>/dev/null",
                                          &status);
  return status == 0 ? out : "";
}

// The peer's name of an entity type, "" for what it does not list (sub-entities, proxies).
std::string PeerTypeName(Drawing* source, const EntityHeader& h, const EntityData& d, i16 version) {
  const i16 type = h.type;
  if (type == LwPolylineClassNumber(source)) return version == kVersionAC1014 ? "LWPOLYLINE" : "POLYLINE2D";
  if (type == HatchClassNumber(source)) return "HATCH";
  if (type == ImageClassNumber(source)) return "IMAGE";
  switch (type) {
    case kEntityLine: return "LINE";
    case kEntityCircle: return "CIRCLE";
    case kEntityArc: return "ARC";
    case kEntityText: return "TEXT";
    case kEntitySolid: return "SOLID";
    case kEntity3dFace: return "3DFACE";
    case kEntityInsert: return "INSERT";
    case kEntityAttrib: return "ATTRIB";
    case kEntityPolyline: return (d.polyline.flags & 8) ? "POLYLINE3D" : "POLYLINE2D";
    case kEntityEllipse: return "ELLIPSE";
    case kEntitySpline: return "SPLINE";
    case kEntityMText: return "MTEXT";
    case kEntityViewport: return "VIEWPORT";
    case kEntityVertex:
    case kEntitySeqEnd:
      return "";
    default:
      return IsClassCode(type) ? "" : "type " + std::to_string(type);
  }
}

// The line the peer should print for the drawing saved as the version.
std::string Expected(Drawing* source, Drawing* context) {
  std::map<std::string, int> counts;
  static EntityHeader header;
  static EntityData data;
  for (StorageList* list : {source->modelSpace, source->paperSpace}) {
    RewindEntityList(list);
    while (GetNextEntity(list, &header, &data)) {
      if (!EntityFitsVersion(&header, &data, source, context)) continue;
      const std::string name = PeerTypeName(source, header, data, context->outputVersion);
      if (!name.empty()) ++counts[name];
    }
  }
  std::string json = "{\"opened\":true,\"entities\":{";
  for (const auto& [name, count] : counts) json += "\"" + name + "\":" + std::to_string(count) + ",";
  json.back() = '}';
  auto list = [&](const auto& names) {
    std::string text = "[";
    for (const std::string& name : names) text += "\"" + name + "\",";
    if (text.size() > 1) text.pop_back();
    return text + "]";
  };
  std::set<std::string> layers, blocks;
  std::multiset<std::string> viewports;
  RewindEntityList(source->paperSpace);
  while (GetNextEntity(source->paperSpace, &header, &data)) {
    if (header.type != kEntityViewport || !EntityFitsVersion(&header, &data, source, context)) continue;
    std::ostringstream viewport;
    viewport << data.viewport.centre[0] << ',' << data.viewport.centre[1] << ' ' << data.viewport.width << 'x'
             << data.viewport.height;
    viewports.insert(viewport.str());
  }
  for (ListNode* node = ListFirst(source->lists[kListLayer]); node; node = node->next)
    layers.insert(RecordOf<LayerRecord>(node)->name);
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next)
    if (!BlockHeaderOf(node)->header.notLoaded) blocks.insert(BlockHeaderOf(node)->header.name);
  return json + ",\"layers\":" + list(layers) + ",\"blocks\":" + list(blocks) +
         ",\"viewports\":" + list(viewports) + "}";
}

TEST(DwgR13PeerTest, TheIndependentReaderAgrees) {
  const std::string missing = PeerMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  for (i16 version : {i16(5), i16(6)}) {
    SCOPED_TRACE(version);
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    toolkittest::AddPaperViewports(source.get(), {{0x300, 1}, {0x301, 2}});
    const std::string path = folder.Path("rich" + std::to_string(version) + ".dwg");
    ASSERT_EQ(SaveDrawing(source.get(), path.c_str(), 0, version, 0, 6, 1, 1), 1);
    // Only the target version of a write context matters to which entities fit.
    auto target = std::make_unique<Drawing>();
    target->outputVersion = version;
    const std::string json = ReadWithPeer(path);
    ASSERT_FALSE(json.empty()) << "the peer could not run on " << path;
    EXPECT_EQ(json.substr(0, json.find_last_not_of("\n") + 1), Expected(source.get(), target.get()));
  }
}

// The second peer: it must read the header, classes, tables, blocks and entities of both versions
// (it gives up on the IMAGEDEF object only, reading it as a table entry: error 12, "objects"),
// and find the drawing's layers and blocks.
TEST(DwgR13PeerTest, TheSecondReaderReadsTheTablesAndEntities) {
  if (!vltest::HavePeer("node")) GTEST_SKIP() << "node is not installed";
  if (!std::filesystem::exists(std::string(VL_PEERS_DIR) + "/node_modules/@mlightcad/libdxfrw-web/package.json"))
    GTEST_SKIP() << "the second DWG peer is not installed (build the dwg_peer target)";
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  for (i16 version : {i16(5), i16(6)}) {
    SCOPED_TRACE(version);
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    const std::string path = folder.Path("second" + std::to_string(version) + ".dwg");
    ASSERT_EQ(SaveDrawing(source.get(), path.c_str(), 0, version, 0, 6, 1, 1), 1);
    int status = -1;
    const std::string line =
        vltest::RunPeer("node '" + std::string(VL_SOURCE_DIR) + "/tests/exchange/toolkit/write/dwg_peer_dxfrw.mjs' '" +
                            VL_PEERS_DIR + "' '" + path + "' 2>/dev/null",
                        &status);
    ASSERT_EQ(status, 0);
    const bool objectsOnly =
        line.find("\"error\":0,") != std::string::npos || line.find("\"error\":12,") != std::string::npos;
    EXPECT_TRUE(objectsOnly) << line;
    EXPECT_NE(line.find("\"layers\":[\"0\",\"WALLS\"]"), std::string::npos) << line;
    EXPECT_NE(line.find("\"blocks\":[\"*MODEL_SPACE\",\"*PAPER_SPACE\",\"DOOR\"]"), std::string::npos) << line;
    EXPECT_NE(line.find("\"LINE\":1"), std::string::npos) << line;
  }
}

}  // namespace
