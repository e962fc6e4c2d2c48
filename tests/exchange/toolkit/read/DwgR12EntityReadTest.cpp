// R12-family DWG entity records read back through OpenDrawing: the kept files of every version
// give the drawing they were written from, entity for entity and field for field as far as each
// version holds them; small records made by hand show the reader's rules and its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR12DrawingBuilder.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;
using namespace toolkittest;
using Handle = toolkit::Handle;

std::string Fixture(i16 code) { return std::string(VL_TEST_DATA_DIR) + "/dwg/" + kVersionStrings[code] + ".dwg"; }

template <typename Record>
std::string NameIn(Drawing* drawing, int table, const Handle& handle) {
  if (handle == Handle{}) return "-";
  for (ListNode* node = ListFirst(drawing->lists[table]); node; node = node->next)
    if (RecordOf<Record>(node)->handle == handle) return RecordOf<Record>(node)->name;
  return "?";
}

std::string BlockName(Drawing* drawing, const Handle& handle) {
  if (handle == Handle{}) return "-";
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (BlockHeaderOf(node)->header.handle == handle) return BlockHeaderOf(node)->header.name;
  return "?";
}

// An entity as text: its type, references by name and every field its type has.
class Description {
 public:
  Description& operator()(const char* name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%.17g", name, value);
    text_ += text;
    return *this;
  }
  Description& operator()(const char* name, const double* point, int n = 3) {
    for (int i = 0; i < n; ++i) (*this)(name, point[i]);
    return *this;
  }
  Description& operator()(const char* name, const std::string& value) {
    text_ += " " + std::string(name) + "=" + value;
    return *this;
  }
  std::string text() const { return text_; }

 private:
  std::string text_;
};

void DescribeText(Description& d, Drawing* drawing, const TextOptions& o) {
  d("height", o.height)("rotation", o.rotation)("xscale", o.xScale)("oblique", o.oblique)(
      "generation", o.generationFlags)("horizontal", o.horizontal)("vertical", o.vertical)("alignment", o.alignment, 2)(
      "style", NameIn<TextStyleRecord>(drawing, kListStyle, o.style));
}

std::string Describe(Drawing* drawing, const EntityHeader& h, const EntityData& e) {
  Description d;
  const bool lw = h.type == LwPolylineClassNumber(drawing);
  d("type", lw ? "LWPOLYLINE" : EntityTypeName(h.type));
  d("layer", NameIn<LayerRecord>(drawing, kListLayer, h.layer))(
      "linetype", NameIn<LinetypeRecord>(drawing, kListLinetype, h.linetype));
  d("colour", h.colour)("thickness", h.thickness)("extrusion", h.extrusion)("flags", h.flags);
  d("xdata", h.xdata ? std::to_string(TempStreamLength(h.xdata)) : "none");
  switch (h.type) {
    case kEntityLine: d("start", e.line.start)("end", e.line.end); break;
    case kEntityPoint: d("at", e.point.location)("angle", e.point.xAxisAngle); break;
    case kEntityCircle: d("centre", e.circle.centre)("radius", e.circle.radius); break;
    case kEntityShape:
      d("at", e.shape.insertion)("size", e.shape.size)("number", e.shape.number)("rotation", e.shape.rotation)(
          "xscale", e.shape.xScale)("oblique", e.shape.oblique)("style", NameIn<TextStyleRecord>(drawing, kListStyle, e.shape.style));
      break;
    case kEntityText: d("at", e.text.insertion)("text", e.text.text); DescribeText(d, drawing, e.text.options); break;
    case kEntityArc: d("centre", e.arc.centre)("radius", e.arc.radius)("from", e.arc.startAngle)("to", e.arc.endAngle); break;
    case kEntityTrace:
    case kEntitySolid:
      for (const auto& corner : e.corners.corners) d("corner", corner);
      break;
    case kEntityBlock: d("base", e.block.base)("name", e.block.name)("path", e.block.path); break;
    case kEntityInsert:
      d("block", BlockName(drawing, e.insert.block))("at", e.insert.insertion)("scale", e.insert.scale)(
          "rotation", e.insert.rotation)("rows", e.insert.rows)("columns", e.insert.columns)(
          "spacing", e.insert.rowSpacing)("spacing", e.insert.columnSpacing)("follow", e.insert.attributesFollow);
      break;
    case kEntityAttdef:
      d("at", e.attdef.front.insertion)("flags", e.attdef.front.flags)("length", e.attdef.front.fieldLength)(
          "tag", e.attdef.tag)("prompt", e.attdef.prompt)("value", e.attdef.value);
      DescribeText(d, drawing, e.attdef.front.options);
      break;
    case kEntityAttrib:
      d("at", e.attrib.front.insertion)("flags", e.attrib.front.flags)("length", e.attrib.front.fieldLength)(
          "tag", e.attrib.tag)("value", e.attrib.value);
      DescribeText(d, drawing, e.attrib.front.options);
      break;
    case kEntityPolyline:
      d("elevation", e.polyline.elevation)("widths", e.polyline.startWidth)("widths", e.polyline.endWidth)(
          "curve", e.polyline.curveType)("density", e.polyline.mDensity)("density", e.polyline.nDensity)(
          "counts", e.polyline.mCount)("counts", e.polyline.nCount)("flags", e.polyline.flags);
      break;
    case kEntityVertex:
      d("at", e.vertex.location)("flags", e.vertex.flags)("start", e.vertex.startWidth)("end", e.vertex.endWidth)(
          "given", e.vertex.startWidthGiven)("given", e.vertex.endWidthGiven)("bulge", e.vertex.bulge)(
          "tangent", e.vertex.tangent)("faces", e.vertex.faceCount);
      for (int i = 0; i < e.vertex.faceCount && i < 4; ++i) d("face", e.vertex.faces[i]);
      break;
    case kEntity3dFace:
      for (const auto& corner : e.face.corners) d("corner", corner);
      d("invisible", e.face.invisibleEdges);
      break;
    case kEntityDimension: {
      const DimensionData& m = e.dimension;
      d("block", BlockName(drawing, m.block))("style", NameIn<DimStyleRecord>(drawing, kListDimStyle, m.dimStyle))(
          "given", m.point12Given)("type", m.type)("text", m.text)("definition", m.definition)("mid", m.textMid)(
          "insertion", m.insertion)("p13", m.point13)("p14", m.point14)("p15", m.point15)("p16", m.point16)(
          "leader", m.leaderLength)("rotation", m.rotation)("textrot", m.textRotation)("ext", m.extensionAngle)(
          "horizontal", m.horizontal)("angle", m.angle);
      break;
    }
    case kEntityViewport:
      d("centre", e.viewport.centre)("size", e.viewport.width)("size", e.viewport.height)("on", e.viewport.on)(
          "status", e.viewport.status);
      break;
    default:
      if (lw) {
        const LwPolylineData& p = e.lwpolyline;
        d("count", p.vertexCount)("flags", p.flags)("elevation", p.elevation)("width", p.constantWidth);
        if (p.vertices) d("vertices", std::to_string(TempStreamLength(p.vertices)));
      }
      break;
  }
  return d.text();
}

// What a file of the version keeps of a source entity (false: nothing).
bool Held(i16 version, EntityHeader& h, EntityData& e) {
  if (version == kVersionAC1002 && (h.type == kEntity3dLine || h.type == kEntity3dFace || h.type == kEntityDimension))
    return false;
  if (version < kVersionAC1009 && h.type == kEntityViewport) return false;
  const bool line = h.type == kEntityLine;
  if (h.type == kEntity3dLine) h.type = kEntityLine;  // read as a LINE
  if (version < kVersionAC1006) {
    h.extrusion[0] = h.extrusion[1] = 0;
    h.extrusion[2] = 1;
    h.flags &= u8(~kEntityExtruded);
    if (line) e.line.end[2] = e.line.start[2];  // one elevation for both ends
    if (h.type == kEntity3dFace) e.face.invisibleEdges = 0;
    if (h.type == kEntityPolyline)
      e.polyline.mCount = e.polyline.nCount = e.polyline.mDensity = e.polyline.nDensity = e.polyline.curveType = 0;
  }
  if (version < kVersionAC1009) {
    h.flags &= u8(~kEntityPaperSpace);
    if (h.xdata) h.xdata = nullptr;
    if (h.type == kEntityBlock) e.block.name[0] = e.block.path[0] = 0;
    if (h.type == kEntityVertex) e.vertex.faceCount = 0;
    if (h.type == kEntityDimension) e.dimension.dimStyle = Handle{};
  }
  return true;
}

std::vector<std::string> Read(Drawing* drawing, StorageList* list) {
  std::vector<std::string> lines;
  EntityHeader h{};
  static EntityData e;
  RewindEntityList(list);
  while (GetNextEntity(list, &h, &e)) lines.push_back(Describe(drawing, h, e));
  return lines;
}

// The source list as the version holds it; a plain POLYLINE with its VERTEX records and SEQEND
// is gathered into an LWPOLYLINE on reading, so it stands as `gathered`.
std::vector<std::string> Expected(Drawing* source, StorageList* list, i16 version, const std::string& gathered) {
  std::vector<std::string> lines;
  EntityHeader h{};
  static EntityData e;
  RewindEntityList(list);
  bool inPlain = false;
  while (GetNextEntity(list, &h, &e)) {
    if (h.type == kEntityPolyline && !(e.polyline.flags & (2 | 4 | 8 | 16 | 64))) {
      inPlain = true;
      lines.push_back(gathered);
      continue;
    }
    if (inPlain) {
      inPlain = h.type != kEntitySeqEnd;
      continue;
    }
    TempStream* xdata = h.xdata;
    if (Held(version, h, e)) {
      std::string line = Describe(source, h, e);
      // The anonymous block is kept by its kind.
      if (const std::size_t at = line.find("block=*D7"); at != std::string::npos) line.replace(at, 9, "block=*D");
      lines.push_back(line);
    }
    h.xdata = xdata;
  }
  return lines;
}

std::vector<std::string> BlockNames(Drawing* drawing) {
  std::vector<std::string> names;
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (!BlockHeaderOf(node)->header.notLoaded) names.push_back(BlockHeaderOf(node)->header.name);
  return names;
}

StorageList* BlockList(Drawing* drawing, const char* name) {
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (std::strcmp(BlockHeaderOf(node)->header.name, name) == 0) return BlockHeaderOf(node)->extra.entities;
  return nullptr;
}

TEST(DwgR12ReadEntities, EveryKeptFileReadsBackItsDrawing) {
  StartedToolkit toolkit;
  InstallDwgReader();
  InstallDxfReader();
  for (i16 code = kVersionAC1002; code <= kVersionAC1009; ++code) {
    SCOPED_TRACE(kVersionStrings[code]);
    NewDrawingFixture source;
    BuildR12Drawing(source.get());
    Drawing* read = OpenDrawing(Fixture(code).c_str(), 1);
    ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
    // The first plain POLYLINE (closed, start width 0.1, elevation 2, three vertices with
    // bulges) comes back gathered into an LWPOLYLINE whose widths vary: x, y, bulge and two
    // widths a vertex.
    std::string gathered;
    for (const std::string& line : Read(read, read->modelSpace))
      if (line.find("LWPOLYLINE") != std::string::npos && gathered.empty()) gathered = line;
    EXPECT_NE(gathered.find("count=3 flags=" + std::to_string(kLwClosed | kLwWidths | kLwBulges | 8) +
                            " elevation=2 width=0 vertices=120"),
              std::string::npos)
        << gathered;
    std::vector<std::string> model = Expected(source.get(), source->modelSpace, code, gathered);
    std::vector<std::string> paper = Expected(source.get(), source->paperSpace, code, gathered);
    // Before AC1009 paper space is not kept: its entities come first in model space.
    if (code < kVersionAC1009) {
      model.insert(model.begin(), paper.begin(), paper.end());
      paper.clear();
    }
    EXPECT_EQ(Read(read, read->modelSpace), model);
    EXPECT_EQ(Read(read, read->paperSpace), paper);
    // The blocks; the anonymous one by its kind, the deleted one not loaded.
    EXPECT_EQ(BlockNames(read), (std::vector<std::string>{"DOOR", "*D", "PAIR", "*MODEL_SPACE", "*PAPER_SPACE"}));
    for (auto [written, kept] : {std::pair{"DOOR", "DOOR"}, {"*D7", "*D"}, {"PAIR", "PAIR"}}) {
      SCOPED_TRACE(written);
      StorageList* list = BlockList(read, kept);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(Read(read, list), Expected(source.get(), BlockList(source.get(), written), code, gathered));
    }
    CloseDrawing(read);
  }
}

}  // namespace
