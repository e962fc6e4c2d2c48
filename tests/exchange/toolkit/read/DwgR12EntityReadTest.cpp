// R12-family DWG entity records read back through OpenDrawing: the kept files of every version
// give the drawing they were written from, entity for entity and field for field as far as each
// version holds them; small records made by hand show the reader's rules and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "Crc16.h"
#include "DwgFormat.h"
#include "DwgR12DrawingBuilder.h"
#include "DwgR12FileLayout.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "SaveDrawing.h"
#include "Refusal.h"
#include "TempFolder.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;
using namespace toolkittest;
using Handle = toolkit::Handle;

// Builds the path of the kept file by using the version code as an index into kVersionStrings, so
// the code must be one that table covers and a file of that name must exist in the test data.
std::string Fixture(i16 code) { return std::string(VL_TEST_DATA_DIR) + "/dwg/" + kVersionStrings[code] + ".dwg"; }

// Walks the table's list until a record has the handle and gives its name, so that texts made from
// two drawings can be compared although their handles may differ. A null handle gives "-", and a
// handle that matches no record gives "?", which keeps a reference that was lost apart from one
// that was never set.
template <typename Record>
std::string NameIn(Drawing* drawing, int table, const Handle& handle) {
  if (handle == Handle{}) return "-";
  for (ListNode* node = ListFirst(drawing->lists[table]); node; node = node->next)
    if (RecordOf<Record>(node)->handle == handle) return RecordOf<Record>(node)->name;
  return "?";
}

// Does for blocks what NameIn does for the other tables. Block nodes need their own walk because
// the handle and name sit one level down, in the header part that BlockHeaderOf reaches.
std::string BlockName(Drawing* drawing, const Handle& handle) {
  if (handle == Handle{}) return "-";
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (BlockHeaderOf(node)->header.handle == handle) return BlockHeaderOf(node)->header.name;
  return "?";
}

// An entity as text: its type, references by name and every field its type has.
class Description {
 public:
  // Seventeen significant digits are enough to tell any two different doubles apart, so equal text
  // means equal values. Integer fields come through here as well, converted to double. The text
  // also tells 0 from -0, which a comparison of the numbers would not.
  Description& operator()(const char* name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%.17g", name, value);
    text_ += text;
    return *this;
  }
  // Appends each component under the same label, so a point (1, 2, 3) called "at" gives " at=1
  // at=2 at=3". Callers pass n = 2 for points that have no z.
  Description& operator()(const char* name, const double* point, int n = 3) {
    for (int i = 0; i < n; ++i) (*this)(name, point[i]);
    return *this;
  }
  // Character arrays and string literals end up in this overload through the conversion to
  // std::string, so names and texts are compared by content and not by address.
  Description& operator()(const char* name, const std::string& value) {
    text_ += " " + std::string(name) + "=" + value;
    return *this;
  }
  std::string text() const { return text_; }

 private:
  std::string text_;
};

// Shared by TEXT, ATTDEF and ATTRIB, whose option blocks have the same type. The alignment point
// is given with two components.
void DescribeText(Description& d, Drawing* drawing, const TextOptions& o) {
  d("height", o.height)("rotation", o.rotation)("xscale", o.xScale)("oblique", o.oblique)(
      "generation", o.generationFlags)("horizontal", o.horizontal)("vertical", o.vertical)("alignment", o.alignment, 2)(
      "style", NameIn<TextStyleRecord>(drawing, kListStyle, o.style));
}

// Turns one entity into a line of text that the tests compare as a whole. A field left out here is
// a field no comparison notices, so a new field of an entity has to be added to its case.
std::string Describe(Drawing* drawing, const EntityHeader& h, const EntityData& e) {
  Description d;
  // The type number of an LWPOLYLINE is looked up per drawing and is no constant. It therefore
  // cannot be a case label below, and the text shows the name instead of the number.
  const bool lw = h.type == LwPolylineClassNumber(drawing);
  d("type", lw ? "LWPOLYLINE" : EntityTypeName(h.type));
  d("layer", NameIn<LayerRecord>(drawing, kListLayer, h.layer))(
      "linetype", NameIn<LinetypeRecord>(drawing, kListLinetype, h.linetype));
  d("colour", h.colour)("thickness", h.thickness)("extrusion", h.extrusion)("flags", h.flags);
  // Extended data is compared by its length alone: a stream of the same length with other content
  // gives the same text.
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
      // The second bound keeps the loop within four indices even if the count that was read is
      // larger.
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
      // Types without a case of their own, such as SEQEND and ENDBLK, also arrive here and are
      // described by their common head fields alone.
      if (lw) {
        const LwPolylineData& p = e.lwpolyline;
        d("count", p.vertexCount)("flags", p.flags)("elevation", p.elevation)("width", p.constantWidth);
        // As with extended data, the stream's length stands for its content. A vertex with x, y,
        // bulge and two widths takes five doubles, so three such vertices give 3 * 5 * 8 = 120.
        if (p.vertices) d("vertices", std::to_string(TempStreamLength(p.vertices)));
      }
      break;
  }
  return d.text();
}

// What a file of the version keeps of a source entity (false: nothing).
bool Held(i16 version, EntityHeader& h, EntityData& e) {
  // Such an entity is expected to be missing altogether from what is read back, so the caller must
  // add no line for it.
  if (version == kVersionAC1002 && (h.type == kEntity3dLine || h.type == kEntity3dFace || h.type == kEntityDimension))
    return false;
  if (version < kVersionAC1009 && h.type == kEntityViewport) return false;
  // Taken before the type is changed below. A source 3DLINE that becomes a LINE keeps its own end
  // z, while a source LINE loses it in the versions before AC1006; testing h.type later would
  // flatten both.
  const bool line = h.type == kEntityLine;
  if (h.type == kEntity3dLine) h.type = kEntityLine;  // read as a LINE
  // Without a stored extrusion an entity reads back with the default direction (0, 0, 1), so the
  // flag that marks another direction has to be cleared along with it.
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
    // Clears the pointer in the caller's header and leaves the stream alone. Expected saves the
    // pointer beforehand and puts it back before the header is used for the next entity.
    if (h.xdata) h.xdata = nullptr;
    // Cutting both strings at their first character makes them empty, which is how a BLOCK entity
    // reads back from the versions before AC1009.
    if (h.type == kEntityBlock) e.block.name[0] = e.block.path[0] = 0;
    if (h.type == kEntityVertex) e.vertex.faceCount = 0;
    // A null handle makes NameIn answer "-", the text a dimension without a style gives on the
    // reading side.
    if (h.type == kEntityDimension) e.dimension.dimStyle = Handle{};
  }
  return true;
}

// The actual side of the comparisons: every entity of the list in list order, described by
// Describe. Expected builds the other side from the source drawing.
std::vector<std::string> Read(Drawing* drawing, StorageList* list) {
  std::vector<std::string> lines;
  EntityHeader h{};
  // One buffer serves all calls because it is static, so an entity's data must be used before the
  // next GetNextEntity overwrites it.
  static EntityData e;
  // GetNextEntity continues from the list's current position, so without the rewind a list that
  // was walked before would not be given from its start.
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
    // None of these flag bits may be set for a POLYLINE to count as plain: flags 1 is gathered,
    // flags 8 is kept as a POLYLINE with its VERTEX records. The same `gathered` text stands for
    // each plain one, so all of them in a list must read back to equal text.
    if (h.type == kEntityPolyline && !(e.polyline.flags & (2 | 4 | 8 | 16 | 64))) {
      inPlain = true;
      lines.push_back(gathered);
      continue;
    }
    // Drops the VERTEX records after a gathered POLYLINE. The SEQEND is dropped too: it ends the
    // state, but `continue` still runs for it, and normal handling resumes with the entity after
    // it.
    if (inPlain) {
      inPlain = h.type != kEntitySeqEnd;
      continue;
    }
    // Held may null h.xdata, and h is handed to GetNextEntity again, so the pointer is kept here
    // and restored at the end of the loop body.
    TempStream* xdata = h.xdata;
    if (Held(version, h, e)) {
      // Described through the source drawing, since the entity's handles belong to its tables. The
      // replacement below covers both INSERT and DIMENSION, which label their block "block"; the
      // nine characters of "block=*D7" become "block=*D".
      std::string line = Describe(source, h, e);
      // The anonymous block is kept by its kind.
      if (const std::size_t at = line.find("block=*D7"); at != std::string::npos) line.replace(at, 9, "block=*D");
      lines.push_back(line);
    }
    h.xdata = xdata;
  }
  return lines;
}

// Gives the names in list order. Headers marked notLoaded are passed over, so a deleted block does
// not appear.
std::vector<std::string> BlockNames(Drawing* drawing) {
  std::vector<std::string> names;
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (!BlockHeaderOf(node)->header.notLoaded) names.push_back(BlockHeaderOf(node)->header.name);
  return names;
}

// Returns the entity list of the first block with the name, or null if there is none. The list
// belongs to the drawing, so it must be used before CloseDrawing.
StorageList* BlockList(Drawing* drawing, const char* name) {
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (std::strcmp(BlockHeaderOf(node)->header.name, name) == 0) return BlockHeaderOf(node)->extra.entities;
  return nullptr;
}

// Builds the same drawing afresh in memory for each version, opens the kept file of that version,
// and compares the two as text. Held takes out of the built drawing what the version cannot store,
// so a difference points to the reader or to the kept file.
TEST(DwgR12ReadEntities, EveryKeptFileReadsBackItsDrawing) {
  StartedToolkit toolkit;
  InstallDwgReader();
  InstallDxfReader();
  // Counts through the codes one by one, so each code between the two ends needs a kept file.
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
    // The gathered text is taken from what was read, not made from the source. Finding it again in
    // the list comparison therefore shows only its place among the entities; its content is
    // checked by the expectation that follows.
    for (const std::string& line : Read(read, read->modelSpace))
      if (line.find("LWPOLYLINE") != std::string::npos && gathered.empty()) gathered = line;
    // The constant width is 0 because the widths are held per vertex.
    EXPECT_NE(gathered.find("count=3 flags=" + std::to_string(kLwClosed | kLwWidths | kLwBulges | 8) +
                            " elevation=2 width=0 vertices=120"),
              std::string::npos)
        << gathered;
    std::vector<std::string> model = Expected(source.get(), source->modelSpace, code, gathered);
    std::vector<std::string> paper = Expected(source.get(), source->paperSpace, code, gathered);
    // Before AC1009 paper space is not kept: its entities come first in model space.
    if (code < kVersionAC1009) {
      // The paper-space list is expected empty afterwards. Its VIEWPORTs are already gone by now,
      // since Held refuses them for these versions.
      model.insert(model.begin(), paper.begin(), paper.end());
      paper.clear();
    }
    EXPECT_EQ(Read(read, read->modelSpace), model);
    EXPECT_EQ(Read(read, read->paperSpace), paper);
    // The blocks; the anonymous one by its kind, the deleted one not loaded.
    EXPECT_EQ(BlockNames(read), (std::vector<std::string>{"DOOR", "*D", "PAIR", "*MODEL_SPACE", "*PAPER_SPACE"}));
    // Each pair holds the name in the source drawing and the name after reading. The two differ
    // for the anonymous block, which is why one name cannot serve for both lookups.
    for (auto [written, kept] : {std::pair{"DOOR", "DOOR"}, {"*D7", "*D"}, {"PAIR", "PAIR"}}) {
      SCOPED_TRACE(written);
      StorageList* list = BlockList(read, kept);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(Read(read, list), Expected(source.get(), BlockList(source.get(), written), code, gathered));
    }
    CloseDrawing(read);
  }
}


// ---- Hand-made records ----

std::string Bytes(const void* data, std::size_t size) { return std::string(static_cast<const char*>(data), size); }
// The number helpers copy the value as it lies in memory, so the records have the file's
// low-byte-first order on a little-endian machine.
std::string D(double value) { return Bytes(&value, 8); }
std::string S(i16 value) { return Bytes(&value, 2); }
std::string B(u8 value) { return std::string(1, char(value)); }
std::string L(u32 value) { return Bytes(&value, 4); }
// Joins the doubles in argument order; integer arguments would be converted by D. At least one
// value is needed, as a fold over + has no value for an empty pack.
template <typename... Values>
std::string Ds(Values... values) {
  return (D(values) + ...);
}
// A string is stored as a two-byte length followed by its characters, with no terminating zero.
std::string Text(const std::string& text) { return S(i16(text.size())) + text; }

// An entity record: head (with extra flags when `extra` is not negative), layer 0, the option
// word, then the body.
std::string Rec(u8 type, u8 flags, u16 option, const std::string& body, int extra = -1) {
  // The optional extra byte comes right after the option word. Fields that the entity flags
  // announce, such as colour, elevation or handle, are not added here: the caller puts them at the
  // front of `body` in stored order.
  const std::string rest = S(0) + S(i16(option)) + (extra >= 0 ? B(u8(extra)) : "") + body;
  // The stored length counts the whole record, including the four bytes before `rest`. A LINE with
  // a three-byte handle field and four doubles has 2 + 2 + 3 + 32 = 39 bytes of rest and so a
  // length of 43. Giving `extra` also sets flag 0x40, which tells the reader that the byte is
  // there.
  return B(type) + B(u8(flags | (extra >= 0 ? 0x40 : 0))) + S(i16(4 + rest.size())) + rest;
}
// A jump is eight bytes long, and its target address stands where other records have their layer
// and option word. The address counts from the start of the file, which is why Load hands the
// records' position to the function that makes them.
std::string Jump(u32 address) { return B(18) + B(0) + S(8) + L(address); }
// A handle of two bytes (entity flag 0x20, from AC1006 on): the kept files give handles, so
// every entity of a run needs its own.
std::string H(u8 low) { return B(2) + B(0x7F) + B(low); }
// A LINE of AC1006 or later without stored z: (1, 2) to (3, 4).
const std::string kLine = Rec(kEntityLine, 0x04 | 0x20, 0, H(1) + Ds(1.0, 2.0, 3.0, 4.0));

using Entities = std::vector<std::pair<EntityHeader, EntityData>>;

// A kept file whose layout entities are the records (made knowing where they start), then a
// type byte of 0 that ends the run.
struct Loaded {
  i32 error = 0;
  std::string refusal;
  // The reasons the callback reported during the load, in the order they were gathered; empty when
  // it reported none.
  std::vector<i16> reasons;
  // Copies made before the drawing is closed. Pointers inside them, such as the extended data,
  // must not be followed afterwards.
  Entities model, paper;
  std::vector<u8> erased;  // as each entity was read
};

// At namespace scope because the entityRead callback is a lambda without captures and has no other
// place to put what it sees. Load clears it before each file.
std::vector<u8> gErased;

// Like Read, but keeps the entities themselves so that single fields can be checked.
Entities ListEntities(StorageList* list) {
  Entities entities;
  EntityHeader h{};
  static EntityData e;
  RewindEntityList(list);
  while (GetNextEntity(list, &h, &e)) entities.emplace_back(h, e);
  return entities;
}

// Writes the hand-made records over the layout entities of a kept file, opens the result and
// copies out what the tests look at. The rest of the file stays valid, so header and tables load
// normally and an outcome can be traced to the records.
Loaded Load(i16 code, const std::function<std::string(u32)>& records) {
  std::string bytes = FileBytes(Fixture(code));
  // The four bytes at 0x14 hold the address of the entities section. For AC1009 the loop below
  // moves it past three records by adding each one's stored length from its bytes 2 and 3.
  u32 start = 0;
  std::memcpy(&start, bytes.data() + 0x14, 4);
  // AC1009 files begin with the two VIEWPORTs the viewport-entity table names and a TEXT of
  // paper space: the records follow them.
  for (int i = 0; code == kVersionAC1009 && i < 3; ++i) start += u8(bytes[start + 2]) | u8(bytes[start + 3]) << 8;
  // The records are made only now because a jump among them needs the final address. The zero byte
  // keeps the reader from running on into what is left of the kept entities.
  const std::string run = records(start) + B(0);
  // Overwrites as many bytes as it writes, so the tables behind the entities keep their addresses.
  // A run reaching past the end of the file would lengthen it.
  bytes.replace(start, run.size(), run);
  // The records are made by hand, without the check values the structure checks look for: the
  // file is given another version byte than 0xCD, whose files are not checked, so that what is
  // shown is the reader's own reading of them.
  if (code == kVersionAC1009) bytes[0x11] = char(0xCC);
  vltest::TempFolder folder;
  const std::string path = folder.Write("made.dwg", bytes);
  Loaded loaded;
  CallbackReasons::Install();
  // Left uncleared, the marks of the previous Load would be counted with this one's.
  gErased.clear();
  gToolkitContext->entityRead = [](EntityHeader*, EntityData*) { gErased.push_back(gToolkitContext->entity.erased); };
  // A test calls Load many times, and some loads are meant to fail; the reset keeps an earlier
  // error from being taken for this load's result.
  gToolkitContext->error = 0;
  Drawing* drawing = OpenDrawing(path.c_str(), 1);
  // The hooks are removed at once so that later calls in the same toolkit run without them.
  gToolkitContext->entityRead = nullptr;
  gToolkitContext->errorCallback = nullptr;
  // Error and refusal are noted before the drawing is listed and closed, as those steps call the
  // toolkit again.
  loaded.error = gToolkitContext->error;
  loaded.refusal = vlcore::LastRefusal();
  loaded.reasons = CallbackReasons::reasons;
  loaded.erased = gErased;
  // A refused file gives no drawing; the entity lists then stay empty, and error, refusal and
  // reasons still tell what happened.
  if (drawing) {
    loaded.model = ListEntities(drawing->modelSpace);
    loaded.paper = ListEntities(drawing->paperSpace);
    CloseDrawing(drawing);
  }
  return loaded;
}

// Reduces the entities to their type numbers, enough to check which records were kept and in what
// order.
std::vector<i16> Types(const Entities& entities) {
  std::vector<i16> types;
  for (const auto& [h, e] : entities) types.push_back(h.type);
  return types;
}

// Wraps records that do not depend on their address. The string is captured by value because the
// function outlives the argument.
auto Just(const std::string& records) {
  return [records](u32) { return records; };
}

// One rule of the reader: `records` makes the bytes for a file of version `code`, and `check`
// receives the header and data of the first model-space entity together with the whole load.
struct Case {
  const char* name;
  i16 code;
  std::function<std::string(u32)> records;
  std::function<void(const EntityHeader&, const EntityData&, const Loaded&)> check;
};

// Each case must load without error. A check on a later entity, or on the full list of types, also
// shows that the reader consumed exactly the bytes of the record under test, since a wrong length
// would misplace the next one.
TEST(DwgR12ReadEntities, RecordRules) {
  StartedToolkit toolkit;
  InstallDwgReader();
  const std::vector<Case> cases = {
      {"3DLINE: a LINE with its two points", kVersionAC1009, Just(Rec(kEntity3dLine, 0, 0, Ds(1.0, 2.0, 3.0, 4.0, 5.0, 6.0))),
       [](const EntityHeader& h, const EntityData& e, const Loaded&) {
         // The six doubles are two points with z, (1, 2, 3) and (4, 5, 6), and the type changes
         // from 3DLINE to LINE on reading.
         EXPECT_EQ(h.type, kEntityLine);
         EXPECT_EQ(e.line.start[2], 3.0);
         EXPECT_EQ(e.line.end[0], 4.0);
         EXPECT_EQ(e.line.end[2], 6.0);
       }},
      {"AC1002 3DLINE: a LINE with no points", kVersionAC1002, Just(Rec(kEntity3dLine, 0, 0, "")),
       [](const EntityHeader& h, const EntityData& e, const Loaded&) {
         // The record ends after its head, so the coordinates have to be set to zero rather than
         // keep whatever the buffer held.
         EXPECT_EQ(h.type, kEntityLine);
         for (double v : {e.line.start[0], e.line.start[1], e.line.end[0], e.line.end[2]}) EXPECT_EQ(v, 0.0);
       }},
      {"AC1004 3DLINE: z only where the option word says", kVersionAC1004,
       Just(Rec(kEntity3dLine, 0, 0x02, Ds(1.0, 2.0, 3.0, 4.0, 5.0))),
       [](const EntityHeader& h, const EntityData& e, const Loaded&) {
         // Five doubles are stored: start x and y, then end x, y and z. The option word 0x02
         // announces the end's z alone, so 3.0 is the end's x and not the start's z.
         EXPECT_EQ(e.line.start[2], 0.0);
         EXPECT_EQ(e.line.end[1], 4.0);
         EXPECT_EQ(e.line.end[2], 5.0);
       }},
      {"CIRCLE with a negative radius", kVersionAC1009, Just(Rec(kEntityCircle, 0, 0, Ds(1.0, 1.0, -2.0))),
       [](const EntityHeader&, const EntityData& e, const Loaded&) { EXPECT_EQ(e.circle.radius, 0.0); }},
      {"AC1009 LINE with entity-flag bit 2: z 0 at both ends", kVersionAC1009, Just(kLine),
       [](const EntityHeader&, const EntityData& e, const Loaded&) {
         // The four doubles are read as x, y, x, y. Taken with z they would give a start of (1, 2,
         // 3) and leave too few values for the end.
         EXPECT_EQ(e.line.start[1], 2.0);
         EXPECT_EQ(e.line.end[0], 3.0);
         EXPECT_EQ(e.line.start[2], 0.0);
         EXPECT_EQ(e.line.end[2], 0.0);
       }},
      {"elevation and thickness: the z of 2D points", kVersionAC1006,
       Just(Rec(kEntityArc, 0x04 | 0x08, 0, Ds(7.5, 0.25, 1.0, 1.0, 3.0, 0.0, 2.0))),
       [](const EntityHeader& h, const EntityData& e, const Loaded&) {
         // The two flagged values come first in the body: 7.5 is the elevation and becomes the
         // centre's z, and 0.25 is the thickness. The centre (1, 1), the radius 3 and the angles 0
         // and 2 follow.
         EXPECT_EQ(e.arc.centre[2], 7.5);
         EXPECT_EQ(h.thickness, 0.25);
         EXPECT_EQ(e.arc.radius, 3.0);
         EXPECT_EQ(e.arc.endAngle, 2.0);
       }},
      {"INSERT with x scale 0.0", kVersionAC1009, Just(Rec(kEntityInsert, 0, 0x01, S(0) + Ds(1.0, 1.0, 0.0))),
       [](const EntityHeader&, const EntityData& e, const Loaded&) {
         // A stored scale of zero is replaced by 1.
         EXPECT_EQ(e.insert.scale[0], 1.0);
         EXPECT_EQ(e.insert.insertion[0], 1.0);
       }},
      {"POLYLINE with flags 8 and stored widths", kVersionAC1009,
       Just(Rec(kEntityPolyline, 0x20, 0x07, H(2) + B(8) + Ds(1.5, 2.5)) + Rec(kEntitySeqEnd, 0x20, 0, H(3) + L(0)) + kLine),
       [](const EntityHeader&, const EntityData& e, const Loaded& l) {
         // The widths 1.5 and 2.5 are read past but not kept. The SEQEND and LINE after them prove
         // that their 16 bytes were still consumed.
         EXPECT_EQ(e.polyline.flags, 8);
         EXPECT_EQ(e.polyline.startWidth, 0.0);
         EXPECT_EQ(e.polyline.endWidth, 0.0);
         EXPECT_EQ(Types(l.model), (std::vector<i16>{kEntityPolyline, kEntitySeqEnd, kEntityLine}));
       }},
      {"AC1009 VERTEX with 0x4000, 0x20 and 0x40: two face indices, no location", kVersionAC1009,
       Just(Rec(kEntityVertex, 0, 0x4000 | 0x20 | 0x40 | 0x08, B(128) + S(3) + S(-4))),
       [](const EntityHeader&, const EntityData& e, const Loaded&) {
         // The body is one flag byte and two face indices, 3 and -4. The sign is kept, and the
         // location, which is not stored, reads as zero.
         EXPECT_EQ(e.vertex.faceCount, 2);
         EXPECT_EQ(e.vertex.faces[0], 3);
         EXPECT_EQ(e.vertex.faces[1], -4);
         EXPECT_EQ(e.vertex.flags, 128);
         EXPECT_EQ(e.vertex.location[0], 0.0);
       }},
      {"2D VERTEX with start width -2.5: kept as stored, no end width", kVersionAC1009,
       Just(Rec(kEntityVertex, 0, 0x01, Ds(1.0, 2.0, -2.5))),
       [](const EntityHeader&, const EntityData& e, const Loaded&) {
         // Unlike a circle's negative radius, a negative width is not corrected. The "given" marks
         // tell a stored width from one that is absent.
         EXPECT_EQ(e.vertex.startWidth, -2.5);
         EXPECT_EQ(e.vertex.startWidthGiven, 1);
         EXPECT_EQ(e.vertex.endWidthGiven, 0);
         EXPECT_EQ(e.vertex.location[1], 2.0);
       }},
      // Erased entities (type byte with bit 7) stay in the file but leave the drawing; an erased
      // POLYLINE or INSERT takes its sub-entities and SEQEND with it.
      {"an erased LINE (0x81) is left out", kVersionAC1009,
       Just(Rec(kEntityLine | 0x80, 0x04 | 0x20, 0, H(2) + Ds(5.0, 6.0, 7.0, 8.0)) + kLine),
       [](const EntityHeader&, const EntityData& e, const Loaded& l) {
         // The erased LINE starts at x = 5 and the one after it at x = 1, so the value read shows
         // which of the two survived.
         EXPECT_EQ(Types(l.model), (std::vector<i16>{kEntityLine}));
         EXPECT_EQ(e.line.start[0], 1.0);
         // Marked erased by the reader, it never reaches the loader's entity callback.
         EXPECT_EQ(std::count(l.erased.begin(), l.erased.end(), 1), 0);
       }},
      {"an erased ATTDEF (0x8F) is left out", kVersionAC1009,
       Just(Rec(kEntityAttdef | 0x80, 0x20, 0, H(2) + Ds(0.0, 0.0, 0.5) + Text("1") + Text("No?") + Text("NO") + B(0)) +
            kLine),
       [](const EntityHeader&, const EntityData&, const Loaded& l) {
         EXPECT_EQ(Types(l.model), (std::vector<i16>{kEntityLine}));
       }},
      {"an erased POLYLINE takes its VERTEX records and SEQEND with it", kVersionAC1009,
       Just(Rec(kEntityPolyline | 0x80, 0x20, 0x01, H(2) + B(1)) + Rec(kEntityVertex, 0x20, 0, H(3) + Ds(0.0, 0.0)) +
            Rec(kEntityVertex, 0x20, 0, H(4) + Ds(1.0, 0.0)) + Rec(kEntitySeqEnd, 0x20, 0, H(5) + L(0)) + kLine),
       [](const EntityHeader&, const EntityData&, const Loaded& l) {
         // The VERTEX and SEQEND records do not have the erased bit themselves; they go because
         // their POLYLINE is erased. The LINE behind the SEQEND must survive, so the skipping has
         // to stop there.
         EXPECT_EQ(Types(l.model), (std::vector<i16>{kEntityLine}));
       }},
      {"an erased INSERT takes its ATTRIB and SEQEND with it", kVersionAC1009,
       Just(Rec(kEntityInsert | 0x80, 0x80 | 0x20, 0, H(2) + S(0) + Ds(5.0, 5.0)) +
            Rec(kEntityAttrib, 0x20, 0, H(3) + Ds(5.0, 5.0, 0.5) + Text("7") + Text("NUM") + B(0)) +
            Rec(kEntitySeqEnd, 0x20, 0, H(4) + L(123)) + kLine),
       [](const EntityHeader&, const EntityData&, const Loaded& l) {
         EXPECT_EQ(Types(l.model), (std::vector<i16>{kEntityLine}));
       }},
      {"INSERT with attributes: its ATTRIB, its SEQEND, then the next entity", kVersionAC1009,
       Just(Rec(kEntityInsert, 0x80 | 0x20, 0, H(2) + S(0) + Ds(5.0, 5.0)) +
             Rec(kEntityAttrib, 0x20, 0, H(3) + Ds(5.0, 5.0, 0.5) + Text("7") + Text("NUM") + B(0)) +
             Rec(kEntitySeqEnd, 0x20, 0, H(4) + L(123)) + kLine),
       [](const EntityHeader&, const EntityData& e, const Loaded& l) {
         // The SEQEND holds the number 123, which is not where the INSERT lies, and the load still
         // succeeds. The ATTRIB's strings are stored with the value "7" first and the tag "NUM"
         // second.
         EXPECT_EQ(Types(l.model), (std::vector<i16>{kEntityInsert, kEntityAttrib, kEntitySeqEnd, kEntityLine}));
         EXPECT_EQ(e.insert.attributesFollow, 1);
         EXPECT_STREQ(l.model.at(1).second.attrib.value, "7");
         EXPECT_STREQ(l.model.at(1).second.attrib.tag, "NUM");
         EXPECT_EQ(l.model.at(3).second.line.end[1], 4.0);
       }},
      {"extrusion stored as (0, 0, 1): the flag clear", kVersionAC1009,
       Just(Rec(kEntityCircle, 0, 0x01, Ds(1.0, 1.0, 2.0, 0.0, 0.0, 1.0))),
       [](const EntityHeader& h, const EntityData&, const Loaded&) {
         // The flag follows the direction and not the option bit: an extrusion that is stored but
         // equals the default leaves the entity unmarked.
         EXPECT_EQ(h.flags & kEntityExtruded, 0);
         EXPECT_EQ(h.extrusion[2], 1.0);
       }},
      {"extrusion stored as (0, 0, 0): (0, 0, -1)", kVersionAC1006,
       Just(Rec(kEntityCircle, 0, 0x01, Ds(1.0, 1.0, 2.0, 0.0, 0.0, 0.0))),
       [](const EntityHeader& h, const EntityData&, const Loaded&) {
         // A zero vector gives no direction, so the reader puts (0, 0, -1) in its place and marks
         // the entity as extruded.
         EXPECT_EQ(h.flags & kEntityExtruded, kEntityExtruded);
         EXPECT_EQ(h.extrusion[2], -1.0);
       }},
      {"a name longer than 32 characters is cut", kVersionAC1009,
       Just(Rec(kEntityBlock, 0, 0x04, Ds(0.0, 0.0) + Text(std::string(40, 'N')))),
       [](const EntityHeader&, const EntityData& e, const Loaded&) {
         // Of the 40 stored characters the first 32 are kept, and the load does not fail.
         EXPECT_EQ(std::string(e.block.name), std::string(32, 'N'));
       }},
      {"a jump continues at its target", kVersionAC1009,
       [](u32 start) { return Jump(start + 12) + L(0xFFFFFFFF) + kLine; },
       [](const EntityHeader&, const EntityData& e, const Loaded& l) {
         // The jump takes eight bytes and four filler bytes follow, so start + 12 is the first
         // byte of the LINE. Reading straight on instead would take the filler for a record.
         EXPECT_EQ(Types(l.model), (std::vector<i16>{kEntityLine}));
         EXPECT_EQ(e.line.start[0], 1.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = Load(c.code, c.records);
    ASSERT_EQ(loaded.error, 0) << vlcore::LastRefusal();
    // The checks take the first entity by front(), which is undefined on an empty vector.
    ASSERT_FALSE(loaded.model.empty());
    c.check(loaded.model.front().first, loaded.model.front().second, loaded);
  }
  // Colour, an AC1009 linetype index, a handle and the paper-space word.
  const Loaded paper = Load(kVersionAC1009, Just(Rec(kEntityPoint, 0x01 | 0x02 | 0x04 | 0x20, 0,
                                                      B(5) + S(32766) + B(2) + B(0x12) + B(0x34) + S(1) + Ds(1.0, 2.0),
                                                      0x04)));
  // The kept file's two VIEWPORTs and its TEXT come first, and the POINT made here is the fourth.
  ASSERT_EQ(paper.paper.size(), 4u);
  const EntityHeader& h = paper.paper.back().first;
  EXPECT_EQ(h.type, kEntityPoint);
  EXPECT_EQ(h.colour, 5);
  EXPECT_EQ(h.flags & kEntityPaperSpace, kEntityPaperSpace);
  // The body holds colour, linetype, handle and paper-space word before the point. Its y comes out
  // as 2 only if each of those was read at its right width.
  EXPECT_EQ(paper.paper.back().second.point.location[1], 2.0);
  // A type byte of 0, 5, 6, 10 or above 24 ends the run: what came before is kept.
  for (u8 type : {0, 5, 6, 10, 25, 127}) {
    SCOPED_TRACE(int(type));
    const Loaded ended = Load(kVersionAC1009, Just(kLine + B(type) + kLine));
    // Such a type byte is a normal end and no error; the second LINE is simply never reached.
    EXPECT_EQ(ended.error, 0);
    EXPECT_EQ(Types(ended.model), (std::vector<i16>{kEntityLine}));
  }
}

// `reason` is a piece of the refusal text to look for, and `reasons` is what the callback must
// have been given, empty where it must not have been called with any.
struct Damage {
  const char* reason;
  std::function<std::string(u32)> records;
  std::vector<i16> reasons;
};

// Damaged records fail the load with 282, their reason noted; nothing beyond the buffers is
// copied.
TEST(DwgR12ReadEntities, DamagedRecordsAreRefused) {
  StartedToolkit toolkit;
  InstallDwgReader();
  // The lengths are cast to i16 only to write their two bytes: 65530 becomes -6, with the same
  // bits. A length of 5 is below the eight bytes of a record's head. Extended data of 200 bytes
  // cannot fit a record with 16 bytes left, and the jump to `start` leads to itself.
  const std::vector<Damage> refusals = {
      {"a jump record leads beyond the end of the file", Just(Jump(0x03FFFFFF)), {kReasonInconsistentData}},
      {"loop back", [](u32 start) { return Jump(start); }, {}},
      {"longer than the read buffer", Just(B(kEntityLine) + B(0) + S(i16(65530)) + S(0) + S(0)), {}},
      {"runs past the end of the file", Just(B(kEntityLine) + B(0) + S(i16(60000)) + S(0) + S(0)), {}},
      {"shorter than its head", Just(B(kEntityLine) + B(0) + S(5) + S(0) + S(0)), {}},
      {"shorter than its fields", Just(Rec(kEntityCircle, 0, 0, Ds(1.0))), {}},
      {"extended data is larger than its buffer", Just(Rec(kEntityLine, 0x04, 0, S(20000) + Ds(1.0, 2.0, 3.0, 4.0), 0x02)), {}},
      {"extended data runs past its record", Just(Rec(kEntityLine, 0x04, 0, S(200) + Ds(1.0, 2.0), 0x02)), {}},
      {"handle is longer than a handle", Just(Rec(kEntityLine, 0x04 | 0x20, 0, B(9) + Ds(1.0, 2.0, 3.0, 4.0))), {}},
      {"TEXT's text is longer than its field",
       Just(Rec(kEntityText, 0, 0, Ds(0.0, 0.0, 1.0) + S(3000) + std::string(3000, 'x'))),
       {kReasonLengthOutOfRange}},
  };
  for (const Damage& r : refusals) {
    SCOPED_TRACE(r.reason);
    const Loaded loaded = Load(kVersionAC1009, r.records);
    // All damage gives the same error number, so the refusal text is what shows that the intended
    // check caught it and not another one.
    EXPECT_EQ(loaded.error, kErrEntityBeyondSection);
    EXPECT_NE(loaded.refusal.find(r.reason), std::string::npos) << loaded.refusal;
    EXPECT_EQ(loaded.reasons, r.reasons);
  }
}

// Written by the R12 writer: an anonymous block "*D12" whose last entity is a 3D POLYLINE.
TEST(DwgR12ReadEntities, BlockEndingInAPolylineAndAnAnonymousName) {
  StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  for (i16 code : {kVersionAC1004, kVersionAC1009}) {
    SCOPED_TRACE(kVersionStrings[code]);
    NewDrawingFixture source;
    // The function adds just the contents; the BLOCK and ENDBLK that appear in the expected types
    // below are not added by it.
    ListNode* block = AddBlockWith(source.get(), "*D12", [&](StorageList* list) {
      AddTo(source.get(), list, kEntityLine, [](EntityHeader&, EntityData& e) { e.line = LineData{{0, 0, 0}, {1, 0, 0}}; });
      AddTo(source.get(), list, kEntityPolyline, [](EntityHeader&, EntityData& e) { e.polyline.flags = 8; });
      for (double x : {0.0, 2.0})
        AddTo(source.get(), list, kEntityVertex, [x](EntityHeader&, EntityData& e) {
          e.vertex.location[0] = x;
          e.vertex.flags = kVertex3d;
        });
      AddTo(source.get(), list, kEntitySeqEnd);
    });
    BlockHeaderOf(block)->header.flags = 0x01;
    // The INSERT refers to the block by handle, so the block must exist before this entity is
    // filled in.
    AddTo(source.get(), source->modelSpace, kEntityInsert, [&](EntityHeader&, EntityData& e) {
      e.insert.scale[0] = e.insert.scale[1] = e.insert.scale[2] = 1;
      e.insert.rows = e.insert.columns = 1;
      e.insert.block = BlockHeaderOf(block)->header.handle;
    });
    const std::string path = folder.Path("block.dwg");
    ASSERT_EQ(SaveDrawing(source.get(), path.c_str(), kFileKindDwg, code, 0, 6, 1, 1), 1) << gToolkitContext->error;
    Drawing* read = OpenDrawing(path.c_str(), 1);
    ASSERT_NE(read, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
    // Looked up without the number, since "*D12" is read back as its kind "*D".
    StorageList* list = BlockList(read, "*D");
    ASSERT_NE(list, nullptr);
    // With flags 8 the POLYLINE is not gathered, so its VERTEX records and SEQEND stay. The ENDBLK
    // after them shows that the end of the polyline is not taken for the end of the block.
    EXPECT_EQ(Types(ListEntities(list)), (std::vector<i16>{kEntityBlock, kEntityLine, kEntityPolyline, kEntityVertex,
                                                           kEntityVertex, kEntitySeqEnd, kEntityEndBlock}));
    const Entities model = ListEntities(read->modelSpace);
    ASSERT_EQ(model.size(), 1u);
    // Resolves the INSERT's handle through the table of the drawing that was read, so it fails if
    // the reference was lost even though the block itself was loaded.
    EXPECT_EQ(BlockName(read, model[0].second.insert.block), "*D");
    CloseDrawing(read);
  }
}

// The drawing the import script (tests/e2e/exchange/import_dwg.vls) takes in as an AC1009 DWG
// file and as a DXF file: a small plan written by the toolkit's writers, kept beside the script.
// After a deliberate change of a writer they are written again with VL_WRITE_E2E_DRAWINGS=1.
TEST(DwgR12ReadEntities, TheImportScriptsDrawingsAreWhatTheWritersWrite) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  NewDrawingFixture plan;
  Drawing* d = plan.get();
  LayerRecord walls = Layer("WALLS", 0);
  walls.colour = 1;
  walls.linetype = d->byLayerLinetype;
  // The handle is drawn before the record is added, and the wall lines below use the same value to
  // name their layer.
  NextHandle(d, &walls.handle);
  ASSERT_EQ(AddLayerRecord(d, walls), 1);
  ListNode* door = AddBlockWith(d, "DOOR", [&](StorageList* list) {
    AddTo(d, list, kEntityLine, [](EntityHeader&, EntityData& e) { e.line = LineData{{0, 0, 0}, {0, 90, 0}}; });
    AddTo(d, list, kEntityArc, [](EntityHeader&, EntityData& e) { e.arc = ArcData{{0, 0, 0}, 90, 0, 1.5707963267948966}; });
  });
  StorageList* model = d->modelSpace;
  const double corners[][2] = {{0, 0}, {600, 0}, {600, 400}, {0, 400}};
  // Joins each corner to the next. The modulo closes the outline: the last line, i = 3, runs from
  // (0, 400) back to (0, 0).
  for (int i = 0; i < 4; ++i)
    AddTo(d, model, kEntityLine, [&](EntityHeader& h, EntityData& e) {
      h.layer = walls.handle;
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % 4];
      e.line = LineData{{a[0], a[1], 0}, {b[0], b[1], 0}};
    });
  AddTo(d, model, kEntityCircle, [](EntityHeader&, EntityData& e) { e.circle = CircleData{{300, 200, 0}, 25}; });
  AddTo(d, model, kEntity3dFace, [](EntityHeader&, EntityData& e) {
    e.face = FaceData{{{400, 250, 0}, {550, 250, 0}, {550, 350, 0}, {400, 350, 0}}, 0};
  });
  AddTo(d, model, kEntityInsert, [&](EntityHeader&, EntityData& e) {
    e.insert.insertion[0] = 100;
    e.insert.scale[0] = e.insert.scale[1] = e.insert.scale[2] = 1;
    e.insert.rows = e.insert.columns = 1;
    e.insert.block = BlockHeaderOf(door)->header.handle;
  });
  // The VERTEX entities and the SEQEND belong to this POLYLINE only through their place right
  // behind it, so nothing may be added to the model in between.
  AddTo(d, model, kEntityPolyline, [](EntityHeader&, EntityData& e) { e.polyline.flags = 1; });
  for (const std::pair<double, double>& at : {std::pair{50.0, 250.0}, {200.0, 250.0}, {200.0, 350.0}, {50.0, 350.0}})
    AddTo(d, model, kEntityVertex, [at](EntityHeader&, EntityData& e) {
      e.vertex.location[0] = at.first;
      e.vertex.location[1] = at.second;
    });
  AddTo(d, model, kEntitySeqEnd);
  // The variable counts as set whatever its value is, even "0".
  const bool write = std::getenv("VL_WRITE_E2E_DRAWINGS") != nullptr;
  // One row a file, written in this order (each save moves the drawing's handle seed on).
  for (auto [leaf, kind, code] : {std::tuple{"plan-ac1009.dwg", kFileKindDwg, kVersionAC1009},
                                  {"plan-ac1009.dxf", kFileKindAsciiDxf, kVersionAC1009},
                                  {"plan-ac1014.dwg", kFileKindDwg, kVersionAC1014}}) {
    SCOPED_TRACE(leaf);
    const std::string path = folder.Path(leaf);
    ASSERT_EQ(SaveDrawing(d, path.c_str(), u8(kind), code, 0, 6, 1, 1), 1) << gToolkitContext->error;
    const std::string kept = std::string(VL_SOURCE_DIR) + "/tests/e2e/exchange/" + leaf;
    // A run that writes replaces the kept files and compares nothing, so a second run without the
    // variable is needed as the test. The comparison uses EXPECT_TRUE so that a mismatch prints
    // the file's name and not its bytes.
    if (write)
      std::ofstream(kept, std::ios::binary) << FileBytes(path);
    else
      EXPECT_TRUE(FileBytes(path) == FileBytes(kept)) << leaf << " differs from what the writers write";
  }
}

// ---- Files changed as other writers lay them out ----

u32 LongIn(const std::string& bytes, std::size_t at) {
  u32 value = 0;
  // Puts the value together with the low byte first, whatever the machine's own order. The cast to
  // u8 stops a byte above 0x7F from being sign-extended into the higher bits.
  for (int i = 0; i < 4; ++i) value |= u32(u8(bytes[at + i])) << (8 * i);
  return value;
}
// Each record of an R12-family table (0 BLOCK ... 9 VX) changed by `change`, its CRC (AC1009)
// stamped again.
void ChangeTableRecords(std::string& bytes, i16 code, int table, const std::function<void(char* record)>& change) {
  // The table's descriptor holds the record size in two bytes, then the record count in four, then
  // the address of the first record in four. Those offsets, 0, 2 and 6, are used in the lines
  // below.
  const std::size_t descriptor = kR12DescriptorOffsets[table];
  const u16 size = u16(u8(bytes[descriptor]) | u8(bytes[descriptor + 1]) << 8);
  const u32 count = LongIn(bytes, descriptor + 2), start = LongIn(bytes, descriptor + 6);
  for (u32 i = 0; i < count; ++i) {
    // Points into the string itself, so `change` may alter bytes of the record but must not resize
    // the string.
    char* record = bytes.data() + start + i * size;
    change(record);
    // The stored check value covers the bytes just changed and starts from a seed that differs by
    // table, so a changed record needs a new one before the reader sees it.
    if (code == kVersionAC1009) StoreBlockCrc(reinterpret_cast<u8*>(record), size, kR12TableSeeds[table]);
  }
}

// Viewport-entity records that give their VIEWPORT's position from the start of the entities
// section (top bit set), as other writers give it: linked to the same VIEWPORTs as the
// absolute positions our writer gives.
TEST(DwgR12ReadEntities, ViewportRecordsMayCountFromTheEntitiesStart) {
  StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  const std::string written = FileBytes(Fixture(kVersionAC1009));
  std::string relative = written;
  const u32 entitiesStart = LongIn(written, 0x14);
  int changed = 0;
  ChangeTableRecords(relative, kVersionAC1009, kR12Vx, [&](char* record) {
    u32 position = 0;
    std::memcpy(&position, record + 35, 4);
    // Leaves alone a record whose position lies before the section, where the subtraction would
    // wrap around, and one that is already relative.
    if (position < entitiesStart || (position & 0x80000000u)) return;
    // With a section starting at 0x600, the position 0x650 becomes 0x80000050.
    position = (position - entitiesStart) | 0x80000000u;
    std::memcpy(record + 35, &position, 4);
    ++changed;
  });
  // Guards against a test that proves nothing: had no record been changed, the two files would be
  // equal and so would their results.
  ASSERT_GE(changed, 2);
  // Paper space's VIEWPORTs as (status, identifier, on), in list order.
  const auto viewports = [&](const std::string& bytes) {
    std::vector<std::tuple<int, int, int>> found;
    Drawing* drawing = OpenDrawing(folder.Write("viewports.dwg", bytes).c_str(), 1);
    EXPECT_NE(drawing, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
    // An ASSERT cannot stand in a function that returns a value, so the failure is recorded above
    // and an empty list returned, which then fails the comparison outside.
    if (!drawing) return found;
    for (const auto& [h, e] : ListEntities(drawing->paperSpace))
      if (h.type == kEntityViewport) found.emplace_back(e.viewport.status, e.viewport.identifier, e.viewport.on);
    CloseDrawing(drawing);
    return found;
  };
  const auto absolute = viewports(written);
  ASSERT_EQ(absolute.size(), 2u);
  EXPECT_EQ(viewports(relative), absolute);
}

// Block records that name one definition many times (hostile or damaged files): the definition
// is loaded once, for the first record; the others are taken as deleted. Without this every
// record loaded the definition again, the entities growing with the square of the file.
TEST(DwgR12ReadEntities, ADefinitionNamedByManyBlockRecordsIsLoadedOnce) {
  StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  for (i16 code : {kVersionAC1002, kVersionAC1009}) {
    SCOPED_TRACE(kVersionStrings[code]);
    NewDrawingFixture source;
    constexpr int kBlocks = 40;
    for (int i = 0; i < kBlocks; ++i) {
      const std::string name = "B" + std::to_string(i);
      AddBlockWith(source.get(), name.c_str(), [&](StorageList* list) {
        // The line's end x is the block's number, so the definitions differ from one another.
        AddTo(source.get(), list, kEntityLine, [i](EntityHeader&, EntityData& e) { e.line = LineData{{0, 0, 0}, {double(i), 1, 0}}; });
      });
    }
    const std::string path = folder.Path("blocks.dwg");
    ASSERT_EQ(SaveDrawing(source.get(), path.c_str(), kFileKindDwg, code, 0, 6, 1, 1), 1) << gToolkitContext->error;
    std::string bytes = FileBytes(path);
    // Every record's definition address becomes the first one's.
    const int at = code == kVersionAC1009 ? 35 : 33;
    u32 first = 0;
    bool seen = false;
    // The first record supplies the address and gets its own value back; each later record
    // receives a copy of it.
    ChangeTableRecords(bytes, code, kR12Block, [&](char* record) {
      if (!seen) std::memcpy(&first, record + at, 4);
      seen = true;
      std::memcpy(record + at, &first, 4);
    });
    Drawing* read = OpenDrawing(folder.Write("named-once.dwg", bytes).c_str(), 1);
    ASSERT_NE(read, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
    std::size_t entities = 0;
    int loaded = 0;
    for (ListNode* node = ListFirst(read->lists[kListBlock]); node; node = node->next) {
      const StoredBlockHeader& block = *BlockHeaderOf(node);
      // Leaves out the model-space and paper-space blocks, which are not among the forty written
      // here.
      if (block.header.name[0] == '*') continue;
      // Entities are counted for the blocks that were not loaded too, so the total of three also
      // shows that those hold none. Loading the definition for each record would give 40 * 3 =
      // 120.
      entities += ListEntities(block.extra.entities).size();
      loaded += block.header.notLoaded ? 0 : 1;
    }
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(entities, 3u);  // BLOCK, LINE, ENDBLK
    StorageList* b0 = BlockList(read, "B0");
    ASSERT_NE(b0, nullptr);
    EXPECT_EQ(Types(ListEntities(b0)), (std::vector<i16>{kEntityBlock, kEntityLine, kEntityEndBlock}));
    CloseDrawing(read);
  }
}

// An AC1006 file whose header block is 1,298 bytes (its entities at 0x512), as other programs
// write them, made from the kept AC1006 file: the 12 bytes from 0x512 taken out and every
// address behind them moved. The block is read as far as it goes; WORLDVIEW, which lies past
// its end, takes its default, and the drawing is the kept file's.
TEST(DwgR12ReadEntities, AnAc1006HeaderBlockIsReadByItsRecordedLength) {
  StartedToolkit toolkit;
  InstallDwgReader();
  vltest::TempFolder folder;
  const std::string kept = FileBytes(Fixture(kVersionAC1006));
  constexpr u32 kShort = 0x512, kCut = 12;
  // The cut is right only if the kept file's entities start at 0x51E, that is 0x512 + 12. A kept
  // file written with another header length would make the edits below meaningless, so the test
  // stops here.
  ASSERT_EQ(LongIn(kept, 0x14), kShort + kCut);
  std::string shorter = kept.substr(0, kShort) + kept.substr(kShort + kCut);
  // Lowers an address by the 12 bytes that were removed if it points behind the cut: 0x51E becomes
  // 0x512. Smaller values stay as they are.
  const auto move = [&](std::size_t at) {
    const u32 address = LongIn(shorter, at);
    if (address >= kShort + kCut) {
      const u32 moved = address - kCut;
      std::memcpy(shorter.data() + at, &moved, 4);
    }
  };
  for (std::size_t at : {0x14, 0x18, 0x1C, 0x24}) move(at);
  // Six bytes into a table's descriptor lies the address of its first record, the same field
  // ChangeTableRecords reads.
  for (int table = kR12Block; table <= kR12Vport; ++table) move(kR12DescriptorOffsets[table] + 6);
  // The kept file's drawing, and what it says of WORLDVIEW.
  Drawing* whole = OpenDrawing(folder.Write("whole.dwg", kept).c_str(), 1);
  ASSERT_NE(whole, nullptr) << gToolkitContext->error;
  Drawing* read = OpenDrawing(folder.Write("short-header.dwg", shorter).c_str(), 1);
  // An EXPECT and not an ASSERT, so that the first drawing is still closed when the second does
  // not open.
  EXPECT_NE(read, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
  if (read) {
    EXPECT_EQ(Read(read, read->modelSpace), Read(whole, whole->modelSpace));
    EXPECT_EQ(BlockNames(read), BlockNames(whole));
    // Compared with the default itself and not with the other drawing, because the short header
    // does not reach this field.
    EXPECT_EQ(read->header->worldview, 1);
    EXPECT_EQ(read->header->handling, whole->header->handling);
    EXPECT_EQ(ListCount(read->lists[kListVport]), ListCount(whole->lists[kListVport]));
    CloseDrawing(read);
  }
  CloseDrawing(whole);
}

}  // namespace
