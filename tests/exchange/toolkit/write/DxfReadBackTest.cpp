// Saved drawings read back by the DXF reader for every version, ASCII and binary, and by an
// independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "HeaderRecord.h"
#include "IndependentDxfReader.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "RichDrawing.h"
#include "SaveDrawing.h"
#include "TempFolder.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

using Handle = toolkit::Handle;

// The extended data every entity gets: an application, a text, a real, a point.
TempStream* ExtendedData(Drawing* drawing) {
  // The application has to come first, since extended data belongs to the 1001 group that heads
  // it. Each call builds a new stream, so no two entities share one.
  return XDataStreamOf({XApplication(drawing, "ACAD"), XText(1000, "door 7"), XReal(2.25), XPoint(1, -2, 3.5)});
}

// A new drawing with a layer, a LINE and a POINT on it, both with extended data.
void Populate(Drawing* drawing) {
  LayerRecord walls = Layer("WALLS", 0);
  walls.colour = 3;
  walls.linetype = drawing->byLayerLinetype;
  // The handle is drawn before the record is added, because the LINE below refers to the layer by
  // this same value.
  NextHandle(drawing, &walls.handle);
  ASSERT_EQ(AddLayerRecord(drawing, walls), 1);
  drawing->header->ltscale = 2.5;
  drawing->header->limmax[0] = 420;
  drawing->header->limmax[1] = 297;
  EntityHeader header{};
  EntityData data{};
  // DefaultEntity fills both structures, so the layer, colour and handle have to be set after it
  // or they would be overwritten.
  DefaultEntity(drawing, kEntityLine, &header, &data);
  header.layer = walls.handle;
  header.colour = 1;
  NextHandle(drawing, &header.handle);
  // The coordinates are exact binary fractions, which lets the tests compare them with == after a
  // trip through text.
  const double start[3] = {1.5, 2.25, 0}, end[3] = {-4, 5.125, 0};
  std::memcpy(data.line.start, start, sizeof start);
  std::memcpy(data.line.end, end, sizeof end);
  header.xdata = ExtendedData(drawing);
  ASSERT_EQ(AddEntity(drawing, drawing->modelSpace, header, data), 1);
  // The same two structures are filled afresh, which also drops the WALLS layer and the colour set
  // for the LINE. The POINT therefore lies on the default layer, and the independent reader
  // reports it as "POINT 0".
  DefaultEntity(drawing, kEntityPoint, &header, &data);
  NextHandle(drawing, &header.handle);
  data.point.location[0] = 7;
  data.point.location[1] = 8;
  header.xdata = ExtendedData(drawing);
  ASSERT_EQ(AddEntity(drawing, drawing->modelSpace, header, data), 1);
}

// The names come in table order, so comparing two drawings by this list checks the order of the
// layers as well as their names.
std::vector<std::string> LayerNames(Drawing* drawing) {
  std::vector<std::string> names;
  for (ListNode* node = ListFirst(drawing->lists[kListLayer]); node; node = node->next)
    names.push_back(RecordOf<LayerRecord>(node)->name);
  return names;
}

// The extended data of an entity as text: code and value, the application by name.
std::string XDataText(Drawing* drawing, TempStream* xdata) {
  std::string text;
  // An entity without extended data gives an empty string, which is what the tests expect below
  // AC1009.
  if (!xdata) return text;
  TempStream* stream = TempStreamOpenRead(xdata);
  XDataGroup group{};
  while (ReadXDataGroup(stream, &group)) {
    text += std::to_string(group.code) + ":";
    if (group.code == 1001) {
      // The group holds the application's handle, not its name, so the name is looked up in the
      // drawing's own APPID list. A handle not found there leaves "1001:;", which matches no
      // expected text.
      for (ListNode* node = ListFirst(drawing->lists[kListAppId]); node; node = node->next)
        if (RecordOf<AppIdRecord>(node)->handle == group.value.handle) text += RecordOf<AppIdRecord>(node)->name;
    } else if (group.code == 1000) {
      text += group.value.text;
    } else if (group.code == 1040) {
      // std::to_string gives six decimals, so 2.25 becomes "2.250000".
      text += std::to_string(group.value.real);
    } else if (group.code == 1010) {
      // A space follows each coordinate, the last one too, hence the " ;" at the end of the
      // expected text.
      for (double v : group.value.point) text += std::to_string(v) + " ";
    }
    text += ";";
  }
  TempStreamCloseRead(stream);
  return text;
}

TEST(DxfReadBack, EveryVersionAsciiAndBinaryReadsBackWhatWasWritten) {
  // The versions are consecutive integers that also index kVersionStrings, so the loop takes in
  // each one between the two ends.
  for (i16 version = kVersionAC1002; version <= kVersionAC1014; ++version) {
    for (u8 kind : {u8(1), u8(2)}) {
      SCOPED_TRACE(std::string(kVersionStrings[version]) + (kind == 1 ? " ASCII" : " binary"));
      StartedToolkit toolkit;
      vltest::TempFolder folder;
      const std::string path = folder.Path("back.dxf");
      // The toolkit is started anew in each round, so the DXF reader is installed again each time,
      // before OpenDrawing needs it.
      InstallDxfReader();
      NewDrawingFixture source;
      // Handles are drawn from this drawing's seed while it is populated, so source->handSeed is
      // read for the comparison below only after that and after the save.
      Populate(source.get());
      ASSERT_EQ(SaveDrawing(source.get(), path.c_str(), kind, version, 0, 6, 1, 1), 1)
          << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
      Drawing* read = OpenDrawing(path.c_str(), 1);
      ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error;
      EXPECT_EQ(read->version, version);
      EXPECT_EQ(read->header->ltscale, 2.5);
      EXPECT_EQ(read->header->limmax[0], 420);
      EXPECT_EQ(read->header->limmax[1], 297);
      // The file carries the drawing's seed, raised by two below R14 (the LWPOLYLINE range the
      // new drawing's class reserves, empty here); the loader gives the R12 table records Handles
      // from it, so the seed read only grows.
      const Handle written = HandleFromValue(HandleValue(source->handSeed) + (version < kVersionAC1014 ? 2 : 0));
      EXPECT_GE(HandleValue(read->header->handseed), HandleValue(written));
      // The text of the file can be parsed into groups only in the ASCII form; for binary the
      // check of the loaded seed has to do.
      if (kind == 1) {
        char seed[kHandleTextSize];
        HandleToHex(written, seed);
        const DxfGroups seedGroups = VariableGroups(ParseGroups(FileBytes(path)), "$HANDSEED");
        // Before AC1006 the variable must be missing altogether, so the expected list is empty.
        const DxfGroups expectedSeed = version >= kVersionAC1006 ? DxfGroups{{5, seed}} : DxfGroups{};
        EXPECT_EQ(seedGroups, expectedSeed);
      }
      EXPECT_EQ(LayerNames(read), LayerNames(source.get()));
      EXPECT_EQ(CountLinetypes(read), CountLinetypes(source.get()));
      EXPECT_EQ(CountTextStyles(read), CountTextStyles(source.get()));
      EntityHeader header{};
      EntityData data{};
      // The list keeps a cursor, so it is rewound before the first GetNextEntity. The two entities
      // must then come in the order in which they were added.
      RewindEntityList(read->modelSpace);
      ASSERT_EQ(GetNextEntity(read->modelSpace, &header, &data), 1);
      EXPECT_EQ(header.type, kEntityLine);
      EXPECT_EQ(header.colour, 1);
      LayerRecord layer{};
      // The layer is looked up by handle in the drawing read and judged by its name, because the
      // loader may have given the record another handle than the source had.
      ASSERT_EQ(FindLayerByHandle(read, header.layer, &layer), 1);
      EXPECT_STREQ(layer.name, "WALLS");
      EXPECT_EQ(layer.colour, 3);
      EXPECT_EQ(data.line.start[0], 1.5);
      EXPECT_EQ(data.line.end[1], 5.125);
      // Traced from ExtendedData: the application by name, the text, 2.25 with six decimals, then
      // the three coordinates, with a semicolon after each group.
      const std::string expected = "1001:ACAD;1000:door 7;1040:2.250000;1010:1.000000 -2.000000 3.500000 ;";
      // Versions before AC1009 save no extended data, and the entity itself must still come back.
      EXPECT_EQ(XDataText(read, header.xdata), version >= kVersionAC1009 ? expected : "");
      ASSERT_EQ(GetNextEntity(read->modelSpace, &header, &data), 1);
      EXPECT_EQ(header.type, kEntityPoint);
      EXPECT_EQ(data.point.location[0], 7);
      EXPECT_EQ(data.point.location[1], 8);
      EXPECT_EQ(XDataText(read, header.xdata), version >= kVersionAC1009 ? expected : "");
      // A third entity would mean that something was added or written twice on the way.
      EXPECT_EQ(GetNextEntity(read->modelSpace, &header, &data), 0);
      CloseDrawing(read);
    }
  }
}

TEST(DxfReadBack, AnIndependentReaderReadsTheR12File) {
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const std::string path = folder.Path("peer.dxf");
  {
    // The inner block ends the source drawing's life before the script runs, so the other reader
    // has just the file to go by.
    NewDrawingFixture source;
    Populate(source.get());
    ASSERT_EQ(SaveDrawing(source.get(), path.c_str(), 1, kVersionAC1009, 0, 6, 1, 1), 1);
  }
  std::string report;
  // The script prints the version with the number of audit errors, then one line per entity with
  // type, layer and ACAD data, then the layers. The checks below look for parts of this text, so
  // further lines, such as those of default layers, do no harm.
  ASSERT_TRUE(vltest::RunIndependentDxfScript(path, R"(
auditor = doc.audit()
out.write('%s %d\n' % (doc.dxfversion, len(auditor.errors)))
for e in doc.modelspace():
    tags = ['%d:%s' % (t.code, t.value) for t in e.get_xdata('ACAD')] if e.has_xdata('ACAD') else []
    out.write('%s %s %s\n' % (e.dxftype(), e.dxf.layer, ' '.join(tags)))
for layer in doc.layers:
    out.write('LAYER %s\n' % layer.dxf.name)
)",
                                              &report));
  EXPECT_NE(report.find("AC1009 0\n"), std::string::npos) << report;
  // Values appear as Python prints them, so the point is a tuple and 2.25 has no padding. The
  // application name is the key of the look-up and is not among the tags.
  EXPECT_NE(report.find("LINE WALLS 1000:door 7 1040:2.25 1010:(1.0, -2.0, 3.5)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("POINT 0 1000:door 7"), std::string::npos) << report;
  EXPECT_NE(report.find("LAYER WALLS"), std::string::npos) << report;
}

}  // namespace

namespace {

// The entity types of a drawing's model space, in order, by their DXF names.
std::vector<std::string> ModelSpaceTypes(Drawing* drawing) {
  std::vector<std::string> types;
  EntityHeader header{};
  // Static, so calls share this buffer. That does no harm here, since just the header is read
  // after each step.
  static EntityData data;
  RewindEntityList(drawing->modelSpace);
  while (GetNextEntity(drawing->modelSpace, &header, &data)) {
    const char* name = EntityTypeName(header.type);
    // These three are class entities whose type number depends on the drawing, so they are
    // recognised by comparing with that drawing's own class numbers, and this overrides what
    // EntityTypeName gave.
    if (header.type == LwPolylineClassNumber(drawing)) name = "LWPOLYLINE";
    if (header.type == HatchClassNumber(drawing)) name = "HATCH";
    if (header.type == ImageClassNumber(drawing)) name = "IMAGE";
    // A type without a name is kept as its number, for example "class 498", so that an unexpected
    // entity shows in the comparison and is not dropped.
    types.push_back(name ? name : "class " + std::to_string(header.type));
  }
  return types;
}

TEST(DxfReadBack, ARichDrawingInEveryVersionIsReadByBothReaders) {
  const bool peer = vltest::IndependentDxfReaderPresent();
  for (i16 version = kVersionAC1002; version <= kVersionAC1014; ++version) {
    for (u8 kind : {u8(1), u8(2)}) {
      SCOPED_TRACE(std::string(kVersionStrings[version]) + (kind == 1 ? " ASCII" : " binary"));
      StartedToolkit toolkit;
      InstallDxfReader();
      vltest::TempFolder folder;
      const std::string path = folder.Path("rich.dxf");
      NewDrawingFixture source;
      RichDrawing rich(source.get());
      rich.Build();
      ASSERT_EQ(SaveDrawing(source.get(), path.c_str(), kind, version, 0, 6, 1, 1), 1)
          << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
      Drawing* read = OpenDrawing(path.c_str(), 1);
      ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
      // What the version holds, as the reader gives it back: the LWPOLYLINE gathered again from
      // its POLYLINE below R14, the proxy entity as a custom-class entity, HATCH and IMAGE only in
      // R14, the one version that saves them.
      std::vector<std::string> expected = {"INSERT", "ATTRIB", "SEQEND", "LINE", "CIRCLE", "ARC", "TEXT", "SOLID"};
      if (version >= kVersionAC1003) expected.push_back("3DFACE");
      for (const char* type : {"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND", "LWPOLYLINE"})
        expected.push_back(type);
      if (version >= kVersionAC1012)
        for (const char* type : {"ELLIPSE", "SPLINE", "MTEXT"}) expected.push_back(type);
      if (version == kVersionAC1014)
        for (const char* type : {"HATCH", "IMAGE"}) expected.push_back(type);
      if (version >= kVersionAC1012) expected.push_back("class 498");
      EXPECT_EQ(ModelSpaceTypes(read), expected);
      // Closed before the test for the other reader, so the drawing is also released in rounds
      // that stop at the continue.
      CloseDrawing(read);
      if (!peer) continue;
      std::string report;
      ASSERT_TRUE(vltest::RunIndependentDxfScript(path, R"(
auditor = doc.audit()
out.write('%d errors\n' % len(auditor.errors))
for e in auditor.errors:
    out.write('error %s\n' % e.message)
for e in auditor.fixes:
    out.write('fix %s\n' % e.message)
out.write(' '.join(sorted(set(e.dxftype() for e in doc.modelspace()))) + '\n')
)",
                                                  &report))
          << report;
      // Errors decide the result; what the auditor lists under fixes is reported but does not fail
      // the test.
      EXPECT_NE(report.find("0 errors\n"), std::string::npos) << report;
      std::printf("%s %s: %s", kVersionStrings[version], kind == 1 ? "ASCII" : "binary", report.c_str());
    }
  }
}

}  // namespace

namespace {

// The extrusion of the first HATCH of a drawing's model space; false without one.
bool HatchExtrusion(Drawing* drawing, double extrusion[3]) {
  EntityHeader header{};
  static EntityData data;
  RewindEntityList(drawing->modelSpace);
  while (GetNextEntity(drawing->modelSpace, &header, &data)) {
    // The class number belongs to this drawing, so it is asked for here and not carried over from
    // another one.
    if (header.type != HatchClassNumber(drawing)) continue;
    std::memcpy(extrusion, header.extrusion, sizeof header.extrusion);
    // The first HATCH settles the answer. Its vector is copied even when the entity is not flagged
    // as extruded, so the caller has to look at the result before trusting the values.
    return (header.flags & kEntityExtruded) != 0;
  }
  return false;
}

TEST(DxfReadBack, AMirroredHatchKeepsItsExtrusionThroughReadAndSave) {
  StartedToolkit toolkit;
  InstallDxfReader();
  vltest::TempFolder folder;
  std::string text;
  // A small R12 file whose one HATCH has the extrusion (0, 0, -1). Its boundary is a single path
  // of three vertices: (0, 0), (4, 0) and (4, 3).
  for (const auto& [code, value] : DxfGroups{
           {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"},
           {0, "SECTION"}, {2, "ENTITIES"},
           {0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "-1"},
           {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"}, {92, "2"}, {72, "0"}, {73, "1"}, {93, "3"},
           {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "4"}, {20, "3"}, {97, "0"}, {75, "0"}, {76, "1"},
           {98, "0"},
           {0, "ENDSEC"}, {0, "EOF"}})
    text += std::to_string(code) + "\n" + value + "\n";
  const std::string first = folder.Path("mirrored.dxf"), second = folder.Path("saved.dxf");
  // Opened in binary mode so that the line ends stay a bare newline on every platform.
  FILE* out = std::fopen(first.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);

  Drawing* read = OpenDrawing(first.c_str(), 1);
  ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
  double extrusion[3] = {};
  ASSERT_TRUE(HatchExtrusion(read, extrusion));
  EXPECT_EQ(extrusion[2], -1);
  // Saved as AC1014 because that is the one version here that keeps a HATCH.
  ASSERT_EQ(SaveDrawing(read, second.c_str(), 1, kVersionAC1014, 0, 6, 1, 1), 1)
      << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
  CloseDrawing(read);
  int hatches = 0;
  // The saved text is examined directly, so the writer is judged without help from the reader.
  // Code 230 is compared as a number, since its decimals do not matter here.
  for (const DxfGroups& record : Records(Section(ParseGroups(FileBytes(second)), "ENTITIES"))) {
    if (record.front().second != "HATCH") continue;
    ++hatches;
    EXPECT_EQ(std::stod(Value(record, 230)), -1.0);
  }
  // Without this count the loop above would also pass for a file that holds no HATCH.
  EXPECT_EQ(hatches, 1);
  read = OpenDrawing(second.c_str(), 1);
  ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
  // The array still holds -1 from the first reading. Clearing it makes the check below depend on
  // the second one.
  extrusion[2] = 0;
  EXPECT_TRUE(HatchExtrusion(read, extrusion));
  EXPECT_EQ(extrusion[2], -1);
  CloseDrawing(read);
}

}  // namespace

namespace {

// An R12 DXF file as other programs write it: header and table names in mixed case ("Standard",
// "Continuous", "Walls"), which the tables keep upper-cased.
constexpr const char* kMixedCaseR12 =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$CLAYER\n8\nWalls\n9\n$CELTYPE\n6\nByLayer\n"
    "9\n$TEXTSTYLE\n7\nStandard\n9\n$DIMTXSTY\n7\nStandard\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nContinuous\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n"
    "0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nContinuous\n"
    "0\nLAYER\n2\nWalls\n70\n0\n62\n3\n6\nContinuous\n0\nENDTAB\n"
    "0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nStandard\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n"
    "3\ntxt\n4\n\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWalls\n10\n0.0\n20\n0.0\n30\n0.0\n11\n3.0\n21\n4.0\n31\n0.0\n"
    "0\nTEXT\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n40\n2.5\n1\nnote\n7\nStandard\n0\nENDSEC\n0\nEOF\n";

// Loads the file and saves it in every version, DWG and DXF; each save must succeed.
void SavesInEveryVersion(const std::string& path, vltest::TempFolder& folder) {
  InstallDxfReader();
  Drawing* read = OpenDrawing(path.c_str(), 1);
  ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
  // The header's names find the upper-cased records.
  TextStyleRecord style{};
  // Stays empty if no style has the handle the header gives, and then the comparison below fails.
  std::string current;
  RewindTextStyles(read);
  // The header holds a handle, resolved from the name "Standard" when the file was loaded, so the
  // walk turns it back into the name of the record.
  while (GetNextTextStyle(read, &style))
    if (style.handle == read->header->current.textStyle) current = style.name;
  EXPECT_EQ(current, "STANDARD");
  // One loaded drawing goes through all the saves, so a save that altered it for an older version
  // would show up in the later rounds.
  for (i16 version = kVersionAC1002; version <= kVersionAC1014; ++version) {
    for (u8 kind : {u8(0), u8(1)}) {
      SCOPED_TRACE(std::string(kVersionStrings[version]) + (kind == 0 ? " DWG" : " DXF"));
      // Version and kind both go into the name, so no save overwrites another.
      const std::string out = folder.Path(std::string("saved") + kVersionStrings[version] + (kind ? ".dxf" : ".dwg"));
      // Only the success of the save is checked here; what such files contain when read back is
      // the business of the other tests. EXPECT lets the remaining versions run after a failure.
      EXPECT_EQ(SaveDrawing(read, out.c_str(), kind, version, 0, 6, 1, 1), 1)
          << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
    }
  }
  CloseDrawing(read);
}

TEST(DxfReadBack, ADrawingWithMixedCaseNamesSavesInEveryVersion) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const std::string path = folder.Write("mixed.dxf", kMixedCaseR12);
  // This opens and closes a drawing of its own, which is why the file is opened again below.
  SavesInEveryVersion(path, folder);
  // The layer's linetype was found by its name in another case, not by the fallback.
  InstallDxfReader();
  Drawing* read = OpenDrawing(path.c_str(), 1);
  ASSERT_NE(read, nullptr);
  Handle walls{}, continuous{};
  // The file spells the layer "Walls", so finding it as "WALLS" shows that the table holds the
  // upper-cased name.
  ASSERT_EQ(FindLayerByName(read, "WALLS", &walls), 1);
  LayerRecord layer{};
  ASSERT_EQ(FindLayerByHandle(read, walls, &layer), 1);
  ASSERT_EQ(FindLinetypeByName(read, "CONTINUOUS", &continuous), 1);
  // Comparing handles shows that the layer points at the CONTINUOUS record itself, although the
  // file wrote "Continuous".
  EXPECT_EQ(layer.linetype, continuous);
  // $CLAYER says "Walls" and has to lead to the same record as the layer table's entry.
  EXPECT_EQ(read->header->current.layer, walls);
  CloseDrawing(read);
}

TEST(DxfReadBack, DrawingsTheIndependentReaderWritesSaveInEveryVersion) {
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const std::string path = folder.Path("made.dxf");
  std::string report;
  // The last argument is false because there is no drawing at the path to load yet: the script
  // makes its own and saves it there. It puts a line on the layer 'Walls' without declaring that
  // layer.
  ASSERT_TRUE(vltest::RunIndependentDxfScript(path, R"(
doc = ezdxf.new('R12')
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'Walls'})
msp.add_text('Room', dxfattribs={'height': 2.5})
msp.add_polyline3d([(0, 0, 0), (1, 0, 1), (1, 1, 2)])
msp.add_circle((3, 3), 2)
doc.saveas(sys.argv[1])
)",
                                              &report, false));
  SavesInEveryVersion(path, folder);
}

}  // namespace
namespace {

// An R2000 drawing ezdxf makes, with LWPOLYLINE and HATCH (class entities) and the objects of
// declared classes its template holds (ACDBPLACEHOLDER, LAYOUT ...), written to the path.
bool MakeClassEntityDrawing(const std::string& path) {
  std::string report;
  // As above, the script creates the file at the path it is given. The result is false when the
  // script fails, and the caller then has nothing to read.
  return vltest::RunIndependentDxfScript(path, R"(
doc = ezdxf.new('R2000')
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (5, 0), (5, 5)], close=True)
hatch = msp.add_hatch(color=2)
hatch.paths.add_polyline_path([(0, 0), (4, 0), (4, 4)], is_closed=True)
msp.add_line((0, 0), (10, 0))
doc.saveas(sys.argv[1])
)",
                                         &report, false);
}

TEST(DxfReadBack, AC1014DrawingsOfOtherProgramsWithClassEntitiesSaveInEveryVersion) {
  // Other programs' R14 files carry no $HANDLING (their records have handles all the same), open
  // their objects with the owner reference and name the multiline style "Standard". Made from an
  // R2000 file, the layout R14 files share, given the version AC1014.
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const std::string made = folder.Path("r2000.dxf");
  ASSERT_TRUE(MakeClassEntityDrawing(made));
  std::string text = FileBytes(made);
  const std::size_t version = text.find("AC1015");
  // If the version string were missing, replace() would throw on npos, so the test stops here
  // first.
  ASSERT_NE(version, std::string::npos);
  // Both strings have six characters, so nothing after them moves. Just the first occurrence is
  // changed.
  text.replace(version, 6, "AC1014");
  SavesInEveryVersion(folder.Write("r14.dxf", text), folder);
}

}  // namespace
namespace {

TEST(DxfReadBack, AnR12FileWithoutHandlesSavesAsR13FilesWithEveryHandleOnce) {
  // An R12 file whose records carry no handles ($HANDLING 0) and two LINEs, read and saved as
  // AC1012 and AC1014 DXF: the seed lies past every handle written, and none is given twice.
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const std::string path = folder.Write(
      "nohandles.dxf",
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$HANDLING\n70\n0\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n"
      "0\nLINE\n8\n0\n10\n1.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n0\nENDSEC\n0\nEOF\n");
  InstallDxfReader();
  Drawing* read = OpenDrawing(path.c_str(), 1);
  ASSERT_NE(read, nullptr) << "error " << gToolkitContext->error << " " << vlcore::LastRefusal();
  // Both saves start from the same loaded drawing, so the second also shows that handles given
  // during the first lead to no duplicates.
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    SCOPED_TRACE(kVersionStrings[version]);
    const DxfGroups file = SavedGroups(read, version);
    const DxfGroups seed = VariableGroups(file, "$HANDSEED");
    // Exactly one group is needed before seed[0] is read.
    ASSERT_EQ(seed.size(), 1u);
    // The seed is hexadecimal text. It is the next handle to be given, so each handle in the file
    // must be strictly below it: a seed of 2A0 allows handles up to 29F.
    const unsigned long long next = std::strtoull(seed[0].second.c_str(), nullptr, 16);
    EXPECT_GT(next, 1u);
    for (const auto& [handle, count] : HandleUses(file)) {
      // A handle counted twice would mean that two records claim it, for instance one made up
      // during the save and one given by the loader.
      EXPECT_EQ(count, 1) << handle;
      char* end = nullptr;
      EXPECT_LT(std::strtoull(handle.c_str(), &end, 16), next) << handle;
      // This relies on the end pointer set by strtoull in the check before it. At the terminating
      // zero the whole text was hexadecimal; an empty text would pass that test as well, so it is
      // ruled out separately.
      EXPECT_TRUE(!handle.empty() && *end == 0) << "[" << handle << "]";
    }
    int lines = 0;
    // The comparison adds 0 or 1, and only group 0 with the value LINE counts.
    for (const auto& group : Section(file, "ENTITIES")) lines += group == std::pair<int, std::string>{0, "LINE"};
    EXPECT_EQ(lines, 2);
  }
  CloseDrawing(read);
}

}  // namespace
