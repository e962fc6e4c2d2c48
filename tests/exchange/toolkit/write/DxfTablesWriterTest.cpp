// The TABLES section: what AC1009 leaves out and AC1014 adds, and the entries' own groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfTablesWriter.h"
#include "DxfTextSupport.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

// Saves a small drawing as DXF for three format versions and checks which groups of the TABLES
// section appear, then calls single entry writers to check their own groups. The section tests go
// through Tables, which builds, saves and cuts out the section, while Entry and Count pick groups
// out of the parsed result. The entry tests write straight into a DxfSession and parse its closed
// text, so no save takes place there. The toolkit context and the entity version are global, which
// is why sessions do not overlap.
int Count(const DxfGroups& groups, int code, const char* value = nullptr) {
  return int(std::count_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == code && (!value || g.second == value); }));
}

// The groups of the first entry named `name` (from its group 0 to the next group 0).
DxfGroups Entry(const DxfGroups& groups, const char* name) {
  DxfGroups out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // A table's own name stands in a group 2, so matching group 0 finds the entry and not the
    // table head.
    if (groups[i].first != 0 || groups[i].second != name) continue;
    out.push_back(groups[i]);
    for (std::size_t j = i + 1; j < groups.size() && groups[j].first != 0; ++j) out.push_back(groups[j]);
    break;
  }
  return out;
}

// The TABLES section of a new drawing with a layer that has two reactors, saved for the version.
DxfGroups Tables(i16 version) {
  // The toolkit is declared before the drawing, so the drawing is closed while the toolkit is
  // still running.
  StartedToolkit toolkit;
  NewDrawingFixture source;
  LayerRecord layer = Layer("WALLS", 0x1000);
  layer.linetype = source->byLayerLinetype;
  layer.reactorCount = 2;
  layer.reactors = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(layer.reactors);
  TempStreamWriteHandle(writer, H(0x10));
  TempStreamWriteHandle(writer, H(0x11));
  TempStreamCloseWrite(writer);
  EXPECT_EQ(AddLayerRecord(source.get(), layer), 1);
  const DxfGroups tables = Section(SavedGroups(source.get(), version), "TABLES");
  // One default layer plus WALLS makes two.
  EXPECT_EQ(DxfTableEntriesWritten(kDxfTableLayer), 2);
  return tables;
}

TEST(DxfTablesWriter, AnR12FileHasNoHandlesSubclassesOrReactors) {
  const DxfGroups old = Tables(kVersionAC1009);
  // The sum is zero only if each of the four codes is absent, since a count cannot be negative.
  EXPECT_EQ(Count(old, 105) + Count(old, 100) + Count(old, 102) + Count(old, 330), 0);
  EXPECT_EQ(Count(old, 5), 1);  // DIMBLK of the dimension style
  EXPECT_EQ(Count(old, 0, "BLOCK_RECORD"), 0);
  EXPECT_EQ(Count(old, 0, "APPID"), 1);
  const DxfGroups later = Tables(kVersionAC1014);
  // The match is on the whole value, so the AcDbSymbolTableRecord markers of the entries are not
  // counted among the nine.
  EXPECT_EQ(Count(later, 100, "AcDbSymbolTable"), 9);
  EXPECT_EQ(Count(later, 102, "{ACAD_REACTORS"), 1);
  EXPECT_EQ(Count(later, 102, "{ACAD_XDICTIONARY"), 0);
  EXPECT_EQ(Count(later, 0, "BLOCK_RECORD"), 2);
  // The first layer has no reactors, so it grows only by its handle and two subclass markers.
  EXPECT_EQ(Entry(later, "LAYER").size(), Entry(old, "LAYER").size() + 3);
  // Eight groups stand before the name (start, handle, four for the reactors, two markers) and two
  // after it are kept, which gives eleven. An added group ahead of the name would shift this
  // window.
  const DxfGroups walls = [&] {
    for (std::size_t i = 0; i < later.size(); ++i)
      if (later[i].first == 2 && later[i].second == "WALLS")
        return DxfGroups(later.begin() + long(i) - 8, later.begin() + long(i) + 3);
    return DxfGroups{};
  }();
  EXPECT_EQ(walls, (DxfGroups{{0, "LAYER"},
                              {5, "1000"},
                              {102, "{ACAD_REACTORS"},
                              {330, "10"},
                              {330, "11"},
                              {102, "}"},
                              {100, "AcDbSymbolTableRecord"},
                              {100, "AcDbLayerTableRecord"},
                              {2, "WALLS"},
                              {70, "     0"},
                              {62, "     7"}}));
  const DxfGroups older = Tables(kVersionAC1004);
  EXPECT_EQ(Count(older, 0, "VPORT") + Count(older, 0, "UCS") + Count(older, 0, "APPID") + Count(older, 0, "DIMSTYLE"),
            0);
}

TEST(DxfTablesWriter, EntryGroupsByVersion) {
  DxfSession session(kVersionAC1014);
  NewDrawingFixture source;
  DimStyleRecord style{};
  std::strcpy(style.name, "STANDARD");
  style.handle = H(0x1D);
  LayerRecord layer = Layer("A", 0x40);
  layer.xdict = H(0x41);
  // The entry writer is called without a save around it, so the test itself puts the linetype name
  // into the context first.
  std::strcpy(gToolkitContext->layerLinetypeName, "CONTINUOUS");
  LinetypeRecord dashed = Linetype("DASHED", 0x50);
  dashed.dashCount = 2;
  dashed.dashes[0].length = 0.5;
  dashed.dashes[1].length = -0.25;
  ASSERT_EQ(DxfWriteDimStyleEntry(session.context(), &style), 1);
  ASSERT_EQ(DxfWriteLayerEntry(session.context(), &layer), 1);
  ASSERT_EQ(DxfWriteLinetypeEntry(session.context(), &dashed), 1);
  const DxfGroups groups = ParseGroups(session.Closed());
  const DxfGroups dimstyle = Entry(groups, "DIMSTYLE");
  // Guards the index below: an entry that was not found is empty.
  ASSERT_GE(dimstyle.size(), 2u);
  EXPECT_EQ(dimstyle[1], (std::pair<int, std::string>{105, "1D"}));
  EXPECT_EQ(Count(dimstyle, 340), 1);
  const DxfGroups layerGroups = Entry(groups, "LAYER");
  EXPECT_EQ(DxfGroups(layerGroups.begin() + 2, layerGroups.begin() + 5),
            (DxfGroups{{102, "{ACAD_XDICTIONARY"}, {360, "41"}, {102, "}"}}));
  const DxfGroups linetype = Entry(groups, "LTYPE");
  // Each dash gives a pair, 49 then 74, so two dashes fill the last four groups.
  EXPECT_EQ(DxfGroups(linetype.end() - 4, linetype.end()),
            (DxfGroups{{49, "0.5"}, {74, "     0"}, {49, "-0.25"}, {74, "     0"}}));
}

TEST(DxfTablesWriter, OlderEntries) {
  LinetypeRecord dashed = Linetype("DASHED", 0x50);
  dashed.dashCount = 2;
  dashed.dashes[0].length = 0.5;
  dashed.dashes[1].length = -0.25;
  {
    DxfSession old(kVersionAC1009);
    ASSERT_EQ(DxfWriteLinetypeEntry(old.context(), &dashed), 1);
    const DxfGroups oldLinetype = ParseGroups(old.Closed());
    // R12 has no 74 after a dash. The 40 stays 0.0 although the dashes are not zero, so the writer
    // does not add them up.
    EXPECT_EQ(DxfGroups(oldLinetype.end() - 3, oldLinetype.end()),
              (DxfGroups{{40, "0.0"}, {49, "0.5"}, {49, "-0.25"}}));
    BlockRecordEntry block{};
    // There is no such table before R13, and the writer answers 0 instead of writing an entry.
    EXPECT_EQ(DxfWriteBlockRecordEntry(old.context(), &block), 0);
  }
  // Opened only after the R12 session's scope has ended, because the constructor sets the global
  // entity version.
  DxfSession older(kVersionAC1004);
  ViewRecord view = DefaultViewRecord();
  std::strcpy(view.name, "FRONT");
  ASSERT_EQ(DxfWriteViewEntry(older.context(), &view), 1);
  const DxfGroups viewGroups = ParseGroups(older.Closed());
  // Only the codes are compared: the entry has to end with the point 11, 21, 31, with nothing
  // after it.
  EXPECT_EQ(Codes(DxfGroups(viewGroups.end() - 3, viewGroups.end())), (std::vector<int>{11, 21, 31}));
}

}  // namespace
