// Drawings for the import tests, written as ASCII DXF by hand (so that each case shows the groups
// it depends on), and their import into a fresh model: phase 1 shown, a selection list, the
// objects made owned by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CGroup.h"
#include "DETException.h"
#include "DXFImporter.h"
#include "ModelTestSupport.h"
#include "TempFolder.h"
#include "VLArray.h"
#include "VLPolyline.h"

namespace exchangetest {

// DXF groups, each a code line and a value line; reals in full precision.
class Dxf {
 public:
  Dxf& G(int code, const std::string& value) {
    text_ += std::to_string(code) + "\n" + value + "\n";
    return *this;
  }
  Dxf& R(int code, double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return G(code, out.str());
  }
  Dxf& I(int code, int value) { return G(code, std::to_string(value)); }
  // Groups 10, 20, 30 (or 11, 21, 31 ...) of a point.
  Dxf& P(int code, double x, double y, double z = 0.0) { return R(code, x).R(code + 10, y).R(code + 20, z); }
  // An entity's start: its type and layer.
  Dxf& E(const std::string& type, const std::string& layer = "0") { return G(0, type).G(8, layer); }
  Dxf& Add(const Dxf& more) {
    text_ += more.text_;
    return *this;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A whole R12 drawing: the LAYER table (layer "0" and the names given), the blocks (each its
// BLOCK ... ENDBLK groups) and the model-space entities.
inline std::string DrawingFile(const Dxf& entities, const Dxf& blocks = Dxf(), const std::vector<std::string>& layers = {}) {
  Dxf file;
  file.G(0, "SECTION").G(2, "HEADER").G(9, "$ACADVER").G(1, "AC1009").G(0, "ENDSEC");
  file.G(0, "SECTION").G(2, "TABLES").G(0, "TABLE").G(2, "LAYER").I(70, int(layers.size()) + 1);
  std::vector<std::string> all{"0"};
  all.insert(all.end(), layers.begin(), layers.end());
  for (const std::string& layer : all) file.G(0, "LAYER").G(2, layer).I(70, 0).I(62, 7).G(6, "CONTINUOUS");
  file.G(0, "ENDTAB").G(0, "ENDSEC");
  file.G(0, "SECTION").G(2, "BLOCKS").Add(blocks).G(0, "ENDSEC");
  file.G(0, "SECTION").G(2, "ENTITIES").Add(entities).G(0, "ENDSEC").G(0, "EOF");
  return file.Text();
}

// A block definition with base point (0, 0, 0).
inline Dxf Block(const std::string& name, const Dxf& entities, double bx = 0, double by = 0) {
  Dxf block;
  block.E("BLOCK").G(2, name).I(70, 0).P(10, bx, by).G(3, name).Add(entities).E("ENDBLK");
  return block;
}

inline Dxf Insert(const std::string& name, double x, double y, double xs = 1, double ys = 1, double rotation = 0,
                  const std::string& layer = "0") {
  Dxf insert;
  insert.E("INSERT", layer).G(2, name).P(10, x, y).R(41, xs).R(42, ys).R(43, 1).R(50, rotation);
  return insert;
}

// Objects the test owns.
using modeltest::ObjectPtr;

// The objects one import made, the phases as they stood, and what the import said.
struct Imported {
  std::vector<ObjectPtr> objects;
  bool readError = false;
  std::string reason;
  std::string message;  // of the reading error (Mac Roman)
  std::int32_t made = 0;
  // What the import would tell at its end.
  ImportNotice notice;
  // The object's vertices as points.
  static std::vector<Vector3d> Points(VLUser3DObject* object) { return modeltest::Vertices(object); }
};

// The settings of one import.
struct ImportSettings {
  int facets = 40;
  double scale = 1.0;
  std::int32_t objectLimit = 250000;
  std::int32_t blockEntityLimit = 2500000;
  std::int32_t vertexLimit = 4000000;
};

// The drawing text written into the folder and imported under the settings.
inline Imported ImportDrawing(vltest::TempFolder& folder, const std::string& text, ImportSettings settings = {}) {
  const std::string path = folder.Write("drawing.dxf", text);
  Imported result;
  VLArray objects(VLArray::kPointerSize);
  {
    DXFImporter importer(path.c_str());
    importer.facetCount = std::int16_t(settings.facets);
    importer.importScale = settings.scale;
    importer.objectLimit = settings.objectLimit;
    importer.blockEntityLimit = settings.blockEntityLimit;
    importer.vertexLimit = settings.vertexLimit;
    try {
      importer.ReadEntities(&objects);
    } catch (const DETException&) {
      result.readError = true;
      result.message = gErrorMessage.Std();
    }
    if (importer.ReadError()) result.reason = importer.ReadError();
    result.made = importer.ObjectsMade();
    result.notice = importer.notice;
  }
  for (long i = 1; i <= objects.GetNumItems(); ++i)
    result.objects.emplace_back(static_cast<VLUser3DObject*>(objects.PointerAt(i)));
  return result;
}

// The members of a group in order.
inline std::vector<VLUser3DObject*> MembersOf(VLUser3DObject* object) {
  auto* group = dynamic_cast<CGroup*>(object);
  return group ? group->MemberList() : std::vector<VLUser3DObject*>{};
}

}  // namespace exchangetest
