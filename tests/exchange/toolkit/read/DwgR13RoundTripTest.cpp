// The all-types drawing saved as AC1012 and AC1014 and read back through the DWG header slot and
// the loader's table, class, block-header and object stages: tables, classes and objects equal
// the drawing written, field for field as far as the version holds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR13ReadSupport.h"
#include "DrawingLoader.h"
#include "DwgReadHeader.h"
#include "EntityLoader.h"
#include "ObjectRecords.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "Objects.h"
#include "StorageList.h"
#include "TableLoadStages.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;
using namespace toolkittest;
using toolkit::Handle;

// Writes sample drawings to DWG files and compares what is read back, record by record. Records
// and Objects copy a drawing's tables and objects into maps keyed by handle value, so the two
// sides are matched by handle and not by their order in the lists. The first test saves a filled
// drawing, reads the header, lets LoadTablesAndObjects run the loader's stages, and then compares
// the maps. The second opens the stored seed files through OpenDrawing. Both need a StartedToolkit
// first, as errors are reported through gToolkitContext.
template <typename Record>
std::map<std::uint64_t, Record> Records(Drawing* drawing, int table) {
  std::map<std::uint64_t, Record> records;
  for (ListNode* node = ListFirst(drawing->lists[table]); node; node = node->next) {
    const Record& record = *RecordOf<Record>(node);
    // The record is copied into the map. Two records with one handle would collapse into the later
    // one, so the size of the map counts distinct handles.
    records[HandleValue(record.handle)] = record;
  }
  return records;
}

// Header and data of one object, kept together so that the map can hold both. Streams within the
// data are read later through StreamBytes, while the drawing is still open.
struct ObjectCopy {
  ObjectHeader header;
  ObjectData data;
};

std::map<std::uint64_t, ObjectCopy> Objects(Drawing* drawing) {
  std::map<std::uint64_t, ObjectCopy> objects;
  // One buffer serves the whole walk; the assignment into the map copies it before the next call
  // fills it again.
  ObjectCopy copy{};
  // GetNextObject goes on from a position kept with the drawing, so the walk has to be set back to
  // the start first.
  RewindObjects(drawing);
  while (GetNextObject(drawing, &copy.header, &copy.data)) objects[HandleValue(copy.header.handle)] = copy;
  return objects;
}

// Every stage before the entities, as the loader runs them after the header.
void LoadTablesAndObjects(Drawing* drawing) {
  int step = 0;
  // The stages share the drawing and run in this order. The first one that does not return 1 ends
  // the loop, so no later stage runs on half-loaded tables.
  for (auto stage : {LoadLinetypes, LoadLayers, LoadClasses, LoadViewports, LoadUcss, LoadAppIds, LoadViews,
                     LoadTextStyles, LoadDimStyles, LoadBlockHeaders, LoadObjects})
    ASSERT_EQ(stage(drawing), 1) << "stage " << step++ << ", error " << gToolkitContext->error;
}

TEST(DwgR13RoundTrip, TablesClassesAndObjectsOfTheAllTypesDrawing) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  // Each version gets a source drawing of its own, so nothing the first save did to a drawing
  // reaches the second.
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    SCOPED_TRACE(version);
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    // Angles that tell the view twist from the snap rotation.
    for (ListNode* node = ListFirst(source->lists[kListVport]); node; node = node->next) {
      RecordOf<VportRecord>(node)->viewTwist = 0.25;
      RecordOf<VportRecord>(node)->snapRotation = 0.5;
    }
    SaveAs(source.get(), version, folder.Path("all.dwg"));
    // Both passes use the same path. The drawing read is local to the pass and is gone before the
    // next save writes over the file.
    OpenedDwg read(folder.Path("all.dwg"));
    ASSERT_EQ(DwgReadHeader(read.get()), 1) << gToolkitContext->error;
    LoadTablesAndObjects(read.get());

    const auto layers = Records<LayerRecord>(source.get(), kListLayer);
    const auto layersBack = Records<LayerRecord>(read.get(), kListLayer);
    // Equal sizes, together with the lookup of each written handle below, mean that the two sides
    // hold the same set of handles.
    ASSERT_EQ(layersBack.size(), layers.size());
    for (const auto& [handle, layer] : layers) {
      // at() throws for a handle that is missing, which fails the test here instead of comparing
      // with an empty record.
      const LayerRecord& back = layersBack.at(handle);
      EXPECT_STREQ(back.name, layer.name);
      EXPECT_EQ(back.colour, layer.colour);
      EXPECT_EQ(back.flags, layer.flags);
      EXPECT_EQ(back.linetype, layer.linetype);
    }
    const auto linetypes = Records<LinetypeRecord>(source.get(), kListLinetype);
    // This walk goes the other way: each linetype read back must have its handle in the source.
    for (const auto& [handle, linetype] : Records<LinetypeRecord>(read.get(), kListLinetype)) {
      const LinetypeRecord& written = linetypes.at(handle);
      EXPECT_STREQ(linetype.name, written.name);
      EXPECT_STREQ(linetype.description, written.description);
      EXPECT_EQ(linetype.dashCount, written.dashCount);
      EXPECT_EQ(linetype.patternLength, written.patternLength);
      // Only the dashes in use are compared, as many as the count read back says.
      for (int i = 0; i < linetype.dashCount; ++i) EXPECT_EQ(linetype.dashes[i].length, written.dashes[i].length);
    }
    const auto stylesBack = Records<TextStyleRecord>(read.get(), kListStyle);
    // Walked from the source, so each style written must come back under its own handle.
    for (const auto& [handle, style] : Records<TextStyleRecord>(source.get(), kListStyle)) {
      const TextStyleRecord& back = stylesBack.at(handle);
      EXPECT_STREQ(back.name, style.name);
      EXPECT_STREQ(back.fontFile, style.fontFile);
      EXPECT_EQ(back.widthFactor, style.widthFactor);
      EXPECT_EQ(back.fixedHeight, style.fixedHeight);
      EXPECT_EQ(back.flags, style.flags);
    }
    const auto vportsBack = Records<VportRecord>(read.get(), kListVport);
    for (const auto& [handle, vport] : Records<VportRecord>(source.get(), kListVport)) {
      const VportRecord& back = vportsBack.at(handle);
      EXPECT_STREQ(back.name, vport.name);
      EXPECT_EQ(back.viewHeight, vport.viewHeight);
      // The file holds the view width, of which the record keeps the ratio to the height.
      EXPECT_DOUBLE_EQ(back.aspectRatio, vport.aspectRatio);
      // 0.25 and 0.5 are exact in binary, so plain equality holds unless the two fields are mixed
      // up or converted.
      EXPECT_EQ(back.viewTwist, 0.25);
      EXPECT_EQ(back.snapRotation, 0.5);
      // The arrays are compared whole and bit for bit, which is stricter than comparing element by
      // element with ==.
      EXPECT_EQ(std::memcmp(back.viewCentre, vport.viewCentre, sizeof back.viewCentre), 0);
      EXPECT_EQ(std::memcmp(back.upperRight, vport.upperRight, sizeof back.upperRight), 0);
      EXPECT_EQ(std::memcmp(back.snapSpacing, vport.snapSpacing, sizeof back.snapSpacing), 0);
      EXPECT_EQ(back.viewMode, vport.viewMode);
      EXPECT_EQ(back.circleZoom, vport.circleZoom);
      EXPECT_EQ(back.gridOn, vport.gridOn);
      EXPECT_EQ(back.lensLength, vport.lensLength);
    }
    const auto dimsBack = Records<DimStyleRecord>(read.get(), kListDimStyle);
    for (const auto& [handle, dim] : Records<DimStyleRecord>(source.get(), kListDimStyle)) {
      const DimStyleRecord& back = dimsBack.at(handle);
      EXPECT_STREQ(back.name, dim.name);
      // Six dimension variables are checked here, next to the name, for each style written.
      EXPECT_EQ(back.dimasz, dim.dimasz);
      EXPECT_EQ(back.dimgap, dim.dimgap);
      EXPECT_EQ(back.dimtad, dim.dimtad);
      EXPECT_EQ(back.dimdec, dim.dimdec);
      EXPECT_EQ(back.dimclrt, dim.dimclrt);
      EXPECT_EQ(back.dimtxsty, dim.dimtxsty);
    }
    const auto appIds = Records<AppIdRecord>(source.get(), kListAppId);
    const auto appIdsBack = Records<AppIdRecord>(read.get(), kListAppId);
    // As with the layers, the sizes and the lookups together ask for the same set of handles.
    ASSERT_EQ(appIdsBack.size(), appIds.size());
    for (const auto& [handle, appId] : appIds) EXPECT_STREQ(appIdsBack.at(handle).name, appId.name);

    // The block DOOR keeps its handle and name; its BLOCK entity handle came with it.
    bool door = false;
    for (ListNode* node = ListFirst(read->lists[kListBlock]); node; node = node->next) {
      const StoredBlockHeader& block = *BlockHeaderOf(node);
      if (std::strcmp(block.header.name, "DOOR") != 0) continue;
      door = true;
      // Only the presence of these handles is asked for; their values are not compared with the
      // source.
      EXPECT_NE(block.extra.blockEntities[0], Handle{});
      EXPECT_NE(block.extra.blockEntities[2], Handle{});
    }
    // Without the flag, a drawing read back without DOOR would pass, as the loop would have
    // checked nothing.
    EXPECT_TRUE(door);

    // Classes: every one written, with its fields.
    std::vector<ClassRecord> written, back;
    ClassRecord record{};
    // One loop body collects both lists, so that source and copy are walked in exactly the same
    // way. Each pair names the drawing and the vector it fills.
    for (auto [drawing, out] : {std::pair{source.get(), &written}, std::pair{read.get(), &back}}) {
      ClassListRewind(drawing);
      while (ClassListNext(drawing, &record)) out->push_back(record);
    }
    // The drawing read may hold more classes than were written; the loop below asks only that each
    // written one is among them.
    ASSERT_GE(back.size(), written.size());
    for (const ClassRecord& c : written) {
      bool found = false;
      // A class matches by number and record name together, so a class that came back under
      // another number counts as not found.
      for (const ClassRecord& b : back)
        if (b.number == c.number && std::strcmp(b.recordName, c.recordName) == 0) {
          found = true;
          EXPECT_STREQ(b.className, c.className);
          EXPECT_STREQ(b.applicationName, c.applicationName);
          EXPECT_EQ(b.itemClassId, c.itemClassId);
          EXPECT_EQ(b.wasProxy, c.wasProxy);
        }
      EXPECT_TRUE(found) << c.recordName;
    }

    // Objects: each by its handle, with its data.
    const auto objects = Objects(source.get());
    const auto objectsBack = Objects(read.get());
    EXPECT_EQ(objectsBack.size(), objects.size());
    for (const auto& [handle, object] : objects) {
      SCOPED_TRACE(handle);
      // Checked before at(), so that a missing object is reported under its handle from the trace;
      // the test ends there.
      ASSERT_EQ(objectsBack.count(handle), 1u);
      const ObjectCopy& b = objectsBack.at(handle);
      EXPECT_EQ(b.header.type, object.header.type);
      // The layout tells which member of the data belongs to this type. It is asked of the source
      // drawing, and the line above has compared the type numbers.
      switch (ObjectLayoutOf(source.get(), object.header.type)) {
        case kLayoutDictionary:
          EXPECT_EQ(b.data.dictionary.count, object.data.dictionary.count);
          // The contents of the streams are compared, since each drawing has streams of its own.
          EXPECT_EQ(StreamBytes(b.data.dictionary.entries), StreamBytes(object.data.dictionary.entries));
          break;
        case kLayoutMlineStyle:
          EXPECT_STREQ(b.data.mlineStyle.name, object.data.mlineStyle.name);
          EXPECT_EQ(b.data.mlineStyle.flags, object.data.mlineStyle.flags);
          EXPECT_EQ(b.data.mlineStyle.elementCount, object.data.mlineStyle.elementCount);
          EXPECT_EQ(StreamBytes(b.data.mlineStyle.elements), StreamBytes(object.data.mlineStyle.elements));
          break;
        case kLayoutGroup:
          EXPECT_STREQ(b.data.group.description, object.data.group.description);
          EXPECT_EQ(b.data.group.selectable, object.data.group.selectable);
          // For a group the number of members is compared, not the members themselves.
          EXPECT_EQ(b.data.group.count, object.data.group.count);
          break;
        case kLayoutImageDef:
          EXPECT_STREQ(b.data.imageDef.fileName, object.data.imageDef.fileName);
          EXPECT_EQ(b.data.imageDef.size[1], object.data.imageDef.size[1]);
          EXPECT_EQ(b.data.imageDef.loaded, object.data.imageDef.loaded);
          break;
        case kLayoutProxy:
          EXPECT_EQ(b.data.proxy.dataSize, object.data.proxy.dataSize);
          EXPECT_EQ(StreamBytes(b.data.proxy.data), StreamBytes(object.data.proxy.data));
          break;
        // Objects of other layouts are compared by presence and type alone.
        default: break;
      }
    }
  }
}

// The DWG files the fuzz entries start from are drawings the loader reads whole: a change of the
// writer that leaves them behind shows here. VL_WRITE_FUZZ_SEEDS=1 writes the new and the
// all-types drawings again.
TEST(DwgR13RoundTrip, TheFuzzSeedsAreFilesTheLoaderReads) {
  StartedToolkit toolkit;
  // OpenDrawing finds the DWG loader through what this installs, so it comes before the first
  // open. Unlike the test above, this one runs the whole load, entities included.
  InstallDwgReader();
  const std::string seeds = std::string(VL_SOURCE_DIR) + "/tests/fuzz/seeds/";
  // Being set is enough: any value of the variable, even 0, writes the files.
  if (std::getenv("VL_WRITE_FUZZ_SEEDS")) {
    for (i16 version : {kVersionAC1012, kVersionAC1014})
      for (bool rich : {false, true}) {
        NewDrawingFixture source;
        if (rich) RichDrawing(source.get()).Build();
        // Two versions by two kinds of drawing give four names, such as rich-ac1012.dwg, and each
        // is saved into both seed folders.
        const std::string leaf = std::string(rich ? "rich-" : "new-") + (version == kVersionAC1012 ? "ac1012" : "ac1014");
        for (const char* entry : {"dwg", "dwg_r13"}) SaveAs(source.get(), version, seeds + entry + "/" + leaf + ".dwg");
      }
  }
  for (const char* entry : {"dwg", "dwg_r13"})
    for (const auto& file : std::filesystem::directory_iterator(seeds + entry)) {
      SCOPED_TRACE(file.path().string());
      Drawing* drawing = OpenDrawing(file.path().c_str(), 1);
      // An EXPECT, so that one unreadable seed does not keep the others from being tried.
      EXPECT_NE(drawing, nullptr) << gToolkitContext->error << " " << vlcore::LastRefusal();
      if (drawing) CloseDrawing(drawing);
    }
}

}  // namespace
