// The exchange objects: what their constructors refuse, that a failed one leaves the toolkit
// ready for the next, and what a new exporter writes on.
#include <gtest/gtest.h>

#include <cstring>

#include "DXFExporter.h"
#include "DXFImporter.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "ImportTestSupport.h"
#include "TempFolder.h"
#include "ToolkitContext.h"

namespace {

using exchangetest::Dxf;

// The constructor's failure: the long -1, and no toolkit left started.
template <class Make>
void ExpectRefused(Make make) {
  // Starting at 0 makes a constructor that returns normally fail the comparison with -1. Only a
  // long is caught, so an exception of another type leaves this function and fails the test on its
  // own.
  long thrown = 0;
  try {
    make();
  } catch (long code) {
    thrown = code;
  }
  EXPECT_EQ(thrown, -1);
  EXPECT_EQ(toolkit::gToolkitContext, nullptr);
}

TEST(ExchangeObjects, ImporterRefusesWhatIsNeitherDwgNorDxf) {
  vltest::TempFolder folder;
  const std::string path = folder.Write("notes.txt", "This is no drawing at all.\n");
  ExpectRefused([&] { DXFImporter importer(path.c_str()); });
  // A file that does not exist must be refused in the same way as one whose content is no drawing.
  ExpectRefused([&] { DXFImporter importer(folder.Path("missing.dxf").c_str()); });
  // The next exchange object starts cleanly.
  DXFExporter exporter;
  EXPECT_NE(exporter.drawing, nullptr);
}

TEST(ExchangeObjects, BothRefuseWithoutTheInitDataFile) {
  vltest::TempFolder folder;
  // The drawing itself is well formed, so the refusals below can come only from the data folder;
  // the importer after the inner block opens this same file and must succeed.
  const std::string drawing = folder.Write("empty.dxf", exchangetest::DrawingFile(Dxf()));
  {
    vltest::TempFolder empty;
    empty.PointVariable("VELMORA_DATA_DIR");
    ExpectRefused([&] { DXFImporter importer(drawing.c_str()); });
    ExpectRefused([] { DXFExporter exporter; });
  }
  DXFImporter importer(drawing.c_str());
  EXPECT_EQ(importer.entityCount, 0u);
}

TEST(ExchangeObjects, EmptyModelSpaceImportsNothing) {
  vltest::TempFolder folder;
  modeltest::ShownPhase phase("0");
  const exchangetest::Imported imported = exchangetest::ImportDrawing(folder, exchangetest::DrawingFile(Dxf()));
  EXPECT_TRUE(imported.objects.empty());
  EXPECT_EQ(imported.made, 0);
}

TEST(ExchangeObjects, NewExporterWritesOnLayerZeroWithTheFirstLinetype) {
  DXFExporter exporter;
  ASSERT_NE(exporter.drawing, nullptr);
  toolkit::LayerRecord layer{};
  ASSERT_TRUE(toolkit::FindLayerByHandle(exporter.drawing, exporter.currentLayer, &layer));
  EXPECT_STREQ(layer.name, "0");
  toolkit::LinetypeRecord first{};
  // The rewind must come first, so that the next record fetched is the table's first and not one
  // further on.
  toolkit::RewindLinetypes(exporter.drawing);
  ASSERT_TRUE(toolkit::GetNextLinetype(exporter.drawing, &first));
  EXPECT_TRUE(first.handle == exporter.linetype);
  EXPECT_NE(exporter.modelSpace, nullptr);
  // This is 1/12 written to 16 decimals, compared exactly, so a recomputed 1.0 / 12 would not
  // match.
  EXPECT_EQ(exporter.importScale, 0.0833333333333333);
  EXPECT_EQ(exporter.facetCount, 40);
}

}  // namespace
