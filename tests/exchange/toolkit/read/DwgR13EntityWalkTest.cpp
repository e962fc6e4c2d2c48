// Whole R13/R14 files through the loader: the entity chains of model space, paper space and the
// blocks walked in the writer's order, every entity as it was saved; damaged chains refused.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DwgR13ReadSupport.h"
#include "DwgR13ReadState.h"
#include "DwgR13TestSupport.h"
#include "NewDrawing.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "Refusal.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "RichDrawing.h"
#include "StorageList.h"
#include "TempFolder.h"
#include "TempStream.h"
#include "XDataStream.h"
#include "WriterTestSupport.h"

using namespace toolkit;
using toolkittest::NewDrawingFixture;
using toolkittest::RichDrawing;
using toolkittest::SaveAs;
using toolkittest::StartedToolkit;


namespace {

using toolkit::Handle;

// Gives the bytes in unpadded hex, each with a space after it, so 01 0D comes out as "1 d ". A
// null stream gives "-" and an empty one gives nothing, which keeps the two apart when
// descriptions are compared.
std::string StreamHex(TempStream* stream) {
  std::ostringstream out;
  if (!stream) return "-";
  TempStream* reader = TempStreamOpenRead(stream);
  // The cast to int is needed because a u8 sent to a stream prints as a character, not as a
  // number.
  for (u8 byte = 0; TempStreamReadByte(reader, &byte);) out << std::hex << int(byte) << ' ';
  TempStreamCloseRead(reader);
  return out.str();
}

// One entity as text: what it is and the fields of its type.
std::string Describe(Drawing* drawing, const EntityHeader& h, const EntityData& d) {
  // The default precision is kept, so doubles print with six significant digits: 1 and 1.0000001
  // give the same text and compare as equal.
  std::ostringstream out;
  // The type number and a space must stay first in the text: the all-types test finds the HATCH
  // and IMAGE entries by that prefix.
  out << h.type << " #" << HandleValue(h.handle) << " layer " << HandleValue(h.layer) << " lt "
      << HandleValue(h.linetype) << " colour " << h.colour << " flags " << int(h.flags) << " t " << h.thickness
      << " e " << h.extrusion[0] << ',' << h.extrusion[1] << ',' << h.extrusion[2] << " s " << h.linetypeScale << ": ";
  // Writes n values with commas between them and a space at the end, such as "1,2,3 ". No caller
  // passes n, so three coordinates are written each time.
  auto p = [&](const double* v, int n = 3) {
    for (int i = 0; i < n; ++i) out << v[i] << (i + 1 < n ? "," : " ");
  };
  switch (h.type) {
    case kEntityLine: p(d.line.start), p(d.line.end); break;
    case kEntityCircle: p(d.circle.centre), out << d.circle.radius; break;
    case kEntityArc: p(d.arc.centre), out << d.arc.radius << ' ' << d.arc.startAngle << ' ' << d.arc.endAngle; break;
    case kEntityText:
      p(d.text.insertion), out << d.text.text << ' ' << d.text.options.height << ' ' << d.text.options.xScale << ' '
                               << HandleValue(d.text.options.style);
      break;
    case kEntitySolid: for (const auto& c : d.corners.corners) p(c); break;
    case kEntity3dFace: for (const auto& c : d.face.corners) p(c); out << d.face.invisibleEdges; break;
    case kEntityPolyline: out << d.polyline.flags << ' ' << d.polyline.curveType; break;
    case kEntityVertex: p(d.vertex.location), out << d.vertex.flags; break;
    case kEntityEllipse: p(d.ellipse.centre), p(d.ellipse.majorAxis), out << d.ellipse.ratio << ' ' << d.ellipse.endParameter; break;
    case kEntitySpline:
      // Only the lowest three flag bits go into the text, so a spline whose higher bits change on
      // the way through the file still compares as equal.
      out << d.spline.degree << ' ' << (d.spline.flags & 7) << ' ' << d.spline.knotCount << ' ' << d.spline.controlCount
          << ' ' << StreamHex(d.spline.geometry);
      break;
    case kEntityMText:
      out << d.mtext.buffer << ' ' << d.mtext.height << ' ' << d.mtext.width << ' ' << int(d.mtext.attachment) << ' '
          << HandleValue(d.mtext.style);
      break;
    case kEntityBlock: out << d.block.name << ' '; p(d.block.base); break;
    case kEntity3dSolid:
      out << StreamHex(d.modeler.modeler) << "| " << StreamHex(d.modeler.second);
      break;
    case kEntityInsert:
      p(d.insert.insertion), p(d.insert.scale), out << d.insert.attributesFollow << ' ' << HandleValue(d.insert.block);
      break;
    case kEntityAttdef: out << d.attdef.tag << ' ' << d.attdef.prompt << ' ' << d.attdef.value; break;
    case kEntityAttrib: p(d.attrib.front.insertion), out << d.attrib.tag << ' ' << d.attrib.value; break;
    default:
      // Class types have numbers looked up in a drawing, so they can't be case labels. The drawing
      // passed in must be the one that holds the entity. As the number also starts the text, two
      // drawings compare as equal only if they number the class alike.
      if (h.type == LwPolylineClassNumber(drawing)) {
        // The mask keeps bits 0x200, 0x20 and 0x10; differences in other flag bits don't show.
        out << "LW " << d.lwpolyline.vertexCount << ' ' << (d.lwpolyline.flags & 0x230) << ' '
            << StreamHex(d.lwpolyline.vertices);
      } else if (h.type == HatchClassNumber(drawing)) {
        out << "HATCH " << d.hatch.pattern << ' ' << d.hatch.solid << ' ' << StreamHex(d.hatch.boundary);
      } else if (h.type == ImageClassNumber(drawing)) {
        out << "IMAGE " << d.image.size[0] << ' ' << d.image.clipCount << ' ' << HandleValue(d.image.definition);
      } else if (IsClassCode(h.type)) {
        // Reached only by class entities that are none of the three above; they are compared by
        // their raw data bytes.
        out << "CLASS " << d.classEntity.dataSize << ' ' << StreamHex(d.classEntity.data);
      }
      break;
  }
  return out.str();
}

// Walks the list from its head and describes each entity before the next one overwrites the shared
// static buffer. It moves the list's own read position, so don't call it in the middle of another
// walk of the same list.
std::vector<std::string> Entities(Drawing* drawing, StorageList* list) {
  std::vector<std::string> entities;
  EntityHeader header{};
  static EntityData data;
  // The all-types test has already stepped one entity into the source's model space when it calls
  // this; without the rewind that entity would be missing from the result.
  RewindEntityList(list);
  while (GetNextEntity(list, &header, &data)) entities.push_back(Describe(drawing, header, data));
  return entities;
}

// Returns the entity list held by the first block whose name matches exactly, case included, or
// nullptr when none does. The list belongs to the drawing, so use it before the drawing is closed.
StorageList* BlockEntities(Drawing* drawing, const char* name) {
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (std::strcmp(BlockHeaderOf(node)->header.name, name) == 0) return BlockHeaderOf(node)->extra.entities;
  return nullptr;
}

// Goes on after a size mismatch, so the report also shows where the lists part. With A, B, C
// wanted and A, C got, it reports 2 against 3 and then a difference at entity 1.
void ExpectSame(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  EXPECT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "entity " << i;
}

// A 3DSOLID with modeler text and the bits the writer stores after it, added to model space.
void AddSolid(Drawing* drawing) {
  // The function returns void because ASSERT_EQ needs that. A failed assertion leaves only this
  // helper, and the calling test goes on.
  EntityHeader header = EntityHeaderTemplate();
  static EntityData data;
  header.type = kEntity3dSolid;
  SetEntityDefaults(drawing, &header, &data);
  NextHandle(drawing, &header.handle);
  const std::string text = "400 26 1 0\n body $-1 -1 $-1 $1 #\n";
  data.modeler.modeler = TempStreamFromBytes(text.data(), u32(text.size()));
  // The length is given by hand because the bytes include zeros: a count up to the first zero
  // would stop after two of the seven.
  data.modeler.second = TempStreamFromBytes("\x01\x0D\0\0\0\x5A\xC8", 7);
  ASSERT_EQ(AddEntity(drawing, drawing->modelSpace, header, data), 1);
}

// The first model-space entity the file's layout block record names.
Handle FirstModelEntityInFile(const std::string& path) {
  // Reads just the header, without loading the drawing. If that fails, the zeroed Handle is left
  // for the caller's comparison to catch.
  toolkittest::OpenedDwg opened(path);
  if (!ReaderReadHeader(opened.get())) return Handle{};
  return opened->r13read.layoutEntities[0][kR13FirstEntity];
}

// For each version the drawing is built, saved and opened, then saved from what was read and
// opened again. Both results are held against descriptions taken from the source drawing.
TEST(DwgR13EntityWalk, TheAllTypesDrawingReadsBackEntityForEntity) {
  for (i16 version : {i16(kVersionAC1012), i16(kVersionAC1014)}) {
    SCOPED_TRACE(version);
    StartedToolkit toolkit;
    vltest::TempFolder folder;
    const std::string path = folder.Path("all.dwg");
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    AddSolid(source.get());
    SaveAs(source.get(), version, path);
    // Checks the head of the model-space chain in the file against the source by itself, before
    // the loader walks the whole chain.
    RewindEntityList(source->modelSpace);
    EntityHeader first{};
    static EntityData data;
    GetNextEntity(source->modelSpace, &first, &data);
    EXPECT_EQ(FirstModelEntityInFile(path), first.handle);
    InstallDwgReader();
    Drawing* read = OpenDrawing(path.c_str(), 1);
    ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
    std::vector<std::string> want = Entities(source.get(), source->modelSpace);
    if (version == kVersionAC1012) {
      // R13 holds no HATCH and no IMAGE: the writer leaves them out.
      const std::string hatch = std::to_string(HatchClassNumber(source.get())) + " ";
      const std::string image = std::to_string(ImageClassNumber(source.get())) + " ";
      // The space in the prefix matters: with a class number of 50, "50 " doesn't match an entity
      // of type 501.
      std::erase_if(want, [&](const std::string& e) { return e.starts_with(hatch) || e.starts_with(image); });
    }
    ExpectSame(Entities(read, read->modelSpace), want);
    // The source puts nothing in paper space, so an entity here would have come from a chain
    // walked into the wrong list.
    EXPECT_EQ(Entities(read, read->paperSpace).size(), 0u);
    StorageList* door = BlockEntities(read, "DOOR");
    ASSERT_NE(door, nullptr);
    // The block is compared without the R13 filter used for model space, so a HATCH or IMAGE added
    // to DOOR would make the R13 pass fail.
    EXPECT_EQ(Entities(read, door), Entities(source.get(), BlockEntities(source.get(), "DOOR")));
    // Written back, the drawing read keeps every entity, the 3DSOLID's modeler data and the bits
    // after them included.
    const std::string again = folder.Path("again.dwg");
    SaveAs(read, version, again);
    Drawing* reread = OpenDrawing(again.c_str(), 1);
    ASSERT_NE(reread, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
    ExpectSame(Entities(reread, reread->modelSpace), want);
    CloseDrawing(reread);
    CloseDrawing(read);
  }
}

// One viewport as plain values, with no pointer into the drawing it came from. The defaulted
// comparison covers every field and compares doubles exactly; a new field joins it by itself but
// must be added to the output operator by hand.
struct ViewportBack {
  std::uint64_t handle;
  i16 on, status, identifier;
  double centre[3], width, height;
  std::string xdata;
  bool operator==(const ViewportBack&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ViewportBack& v) {
  return out << '#' << std::hex << v.handle << std::dec << " on " << v.on << " status " << v.status << " id "
             << v.identifier << " at " << v.centre[0] << ',' << v.centre[1] << ',' << v.centre[2] << " size "
             << v.width << 'x' << v.height << " xdata " << v.xdata;
}

// Extended-data groups as text: each code with its text or Handle.
std::string XDataText(TempStream* stream) {
  // Codes other than 1000 and 1001 leave only their number in the text, so a change in their
  // values isn't seen. A null stream gives an empty text.
  std::ostringstream out;
  TempStream* reader = stream ? TempStreamOpenRead(stream) : nullptr;
  XDataGroup group{};
  while (reader && ReadXDataGroup(reader, &group)) {
    out << group.code << ' ';
    if (group.code == 1000) out << group.value.text << ' ';
    if (group.code == 1001) out << HandleValue(group.value.handle) << ' ';
  }
  TempStreamCloseRead(reader);
  return out.str();
}

// The paper-space VIEWPORTs in the order of the drawing's viewport list.
std::vector<ViewportBack> ListedViewports(Drawing* drawing) {
  std::vector<ViewportBack> viewports;
  for (ListNode* node = ListFirst(drawing->lists[kListViewportEntities]); node; node = node->next) {
    EntityHeader header{};
    static EntityData data;
    // The list node gives only a handle, and the entity itself is looked up in paper space. The
    // cast relies on the node standing at the start of ViewportEntityRef.
    if (!GetEntityByHandle(drawing, drawing->paperSpace, reinterpret_cast<ViewportEntityRef*>(node)->handle, &header,
                           &data)) {
      // Skipping the viewport also shortens the result, so the caller's comparison of the lists
      // fails too.
      ADD_FAILURE() << "a listed viewport is not in paper space";
      continue;
    }
    const ViewportData& v = data.viewport;
    viewports.push_back({HandleValue(header.handle), v.on, v.status, v.identifier,
                         {v.centre[0], v.centre[1], v.centre[2]}, v.width, v.height, XDataText(header.xdata)});
  }
  return viewports;
}

// Paper-space viewports saved as R13/R14 and opened again, and once more after saving what was
// read: each comes back in paper space with its on flag, centre and size, and with the status
// that the file's chain of viewport-entity headers gives it, the status-1 viewport (the
// paper-space view) leading the list. The file holds no identifiers: they come back counted in
// the order the file lists the viewports' headers, which is the order of the list written.
TEST(DwgR13EntityWalk, PaperSpaceViewportsReadBackWithTheirStatuses) {
  struct Case {
    const char* name;
    // Pairs of handle and status, in the order they are added. The array behind an
    // initializer_list lives only as long as the object it initialises, so keep each Case in the
    // array below and don't return one from a function.
    std::initializer_list<std::pair<std::uint64_t, i16>> viewports;
  };
  const Case cases[] = {
      {"two viewports", {{0x900, 1}, {0x901, 2}}},
      {"the status-1 viewport added last", {{0x900, 2}, {0x901, 1}}},
      {"stacked out of their list order", {{0x900, 1}, {0x901, 3}, {0x902, 2}, {0x903, 4}}},
  };
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  for (i16 version : {i16(kVersionAC1012), i16(kVersionAC1014)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + kVersionStrings[version]);
      NewDrawingFixture source;
      toolkittest::AddPaperViewports(source.get(), c.viewports, 1);
      std::vector<ViewportBack> want = ListedViewports(source.get());
      ASSERT_EQ(want.size(), c.viewports.size());
      ASSERT_EQ(want[0].status, 1);
      // The expected identifiers are the places in the source's list, from 1. When the status-1
      // viewport is added last, 0x901 leads the list and gets 1, while 0x900 gets 2.
      for (std::size_t i = 0; i < want.size(); ++i) want[i].identifier = i16(i + 1);
      // Each pass writes over the same two files, so the drawings read from them are closed before
      // the next pass begins.
      const std::string path = folder.Path("viewports.dwg");
      SaveAs(source.get(), version, path);
      InstallDwgReader();
      Drawing* read = OpenDrawing(path.c_str(), 1);
      ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
      EXPECT_EQ(ListedViewports(read), want);
      // Catches what the list can't show: an extra paper-space entity that isn't a listed
      // viewport.
      EXPECT_EQ(Entities(read, read->paperSpace).size(), want.size());
      const std::string again = folder.Path("again.dwg");
      SaveAs(read, version, again);
      CloseDrawing(read);
      Drawing* reread = OpenDrawing(again.c_str(), 1);
      ASSERT_NE(reread, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
      // The identifiers are counted afresh on this second reading and must come out the same,
      // which holds only if saving kept the list order.
      EXPECT_EQ(ListedViewports(reread), want);
      CloseDrawing(reread);
    }
  }
}

}  // namespace
