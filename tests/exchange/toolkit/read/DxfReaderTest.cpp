// The DXF reader's scanning pass, its table-record, class and block-header routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DxfReader.h"
#include "DxfTestSupport.h"
#include "HeaderRecord.h"
#include "TableRecords.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::Ascii;
using toolkittest::DxfInput;

namespace {

// A started toolkit as a load has it: the load going on.
struct Loading : toolkittest::StartedToolkit {
  // The base class is constructed before this body runs, so the flag is set on the context of a
  // toolkit that has already been started.
  Loading() {
    if (gToolkitContext) gToolkitContext->continueLoading = 1;
  }
};

// The body must already be encoded groups. Because ENDSEC is always added here, inputs that stop
// inside a section are spelled out by hand instead.
std::string Section(const std::string& name, const std::string& body) {
  return Ascii({{0, "SECTION"}, {2, name}}) + body + Ascii({{0, "ENDSEC"}});
}
const std::string kEof = Ascii({{0, "EOF"}});

// Extra variables follow $ACADVER inside the same section. The version is fixed at AC1009, so a
// test of another version builds its header through Section.
std::string Header(const std::string& variables = "") {
  return Section("HEADER", Ascii({{9, "$ACADVER"}, {1, "AC1009"}}) + variables);
}

// Group 70 announces the same number the loop writes, so the announced and real counts agree.
// Names are the table's name and an index: three records of LAYER are LAYER0, LAYER1 and LAYER2.
std::string Table(const std::string& name, int records, const std::string& record) {
  std::string body = Ascii({{0, "TABLE"}, {2, name}, {70, std::to_string(records)}});
  for (int i = 0; i < records; ++i) body += Ascii({{0, record}, {2, name + std::to_string(i)}, {70, "0"}});
  return body + Ascii({{0, "ENDTAB"}});
}

TEST(DxfReader, ScanningNotesSectionsTablesAndCounts) {
  Loading toolkit;
  // The table called WHATEVER has records of its own kind. The scan has to get past it without
  // adding its two records to the layers or linetypes.
  const std::string tables = Section("TABLES", Table("LAYER", 3, "LAYER") + Table("LTYPE", 2, "LTYPE") +
                                                   Table("WHATEVER", 2, "WHATEVER"));
  // A BLOCKS section carries no announced number, so the expected 2 has to come from counting the
  // BLOCK groups.
  const std::string blocks =
      Section("BLOCKS", Ascii({{0, "BLOCK"}, {2, "A"}, {70, "0"}, {0, "ENDBLK"}, {0, "BLOCK"}, {2, "B"}, {70, "8"},
                               {0, "ENDBLK"}}));
  // The second VIEWPORT has no groups of its own and runs straight into ENDSEC, yet it still
  // counts.
  const std::string entities =
      Section("ENTITIES", Ascii({{0, "LINE"}, {8, "0"}, {0, "VIEWPORT"}, {8, "0"}, {0, "VIEWPORT"}}));
  DxfInput input(Header(Ascii({{9, "$HANDLING"}, {70, "1"}})) + tables + blocks + entities + kEof,
                 kFileKindAsciiDxf, kVersionAC1009);
  ASSERT_EQ(DxfReadHeader(input.get()), 1) << gToolkitContext->error;
  const DxfFindings& scan = input->dxfScan;
  EXPECT_EQ(gToolkitContext->error, 0);
  // This compares for equality rather than testing a mask, so a further bit being set fails as
  // well.
  EXPECT_EQ(scan.presence, 0x1u | 0x2u | 0x4u);
  EXPECT_EQ(input->announced[kCountLayers], 3);
  EXPECT_EQ(input->announced[kCountLinetypes], 2);
  EXPECT_EQ(input->announced[kCountBlockHeaders], 2);
  EXPECT_EQ(input->announced[kCountViewportEntities], 2);
  // The input has neither a CLASSES nor an OBJECTS section, and both positions stay 0 to say so.
  EXPECT_EQ(scan.classesStart, 0u);
  EXPECT_EQ(input->dxfObjectsStart, 0u);
  EXPECT_EQ(input->header->handling, 1);

  // The records read back through their routines; a record of another table ends them.
  ASSERT_EQ(DxfStartLayers(input.get()), 1);
  std::vector<std::string> names;
  // One record is reused for the whole loop. The name is copied into a string after each read, so
  // the next read cannot change the names collected.
  LayerRecord layer{};
  u8 xdata = 0;
  while (DxfReadLayerRecord(input.get(), &layer, &xdata)) names.push_back(layer.name);
  EXPECT_EQ(names, (std::vector<std::string>{"LAYER0", "LAYER1", "LAYER2"}));
  ASSERT_EQ(DxfStartBlockHeaders(input.get()), 1);
  BlockHeader block{};
  names.clear();
  while (DxfReadBlockHeaderRecord(input.get(), &block, &xdata)) names.push_back(block.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST(DxfReader, ScanningFailures) {
  Loading toolkit;
  const std::string cut = Ascii({{0, "SECTION"}, {2, ""}});
  // Each input stops before the EOF group at a different place, and the error has to tell which
  // section was open there. The first case closes its section and lacks just the EOF.
  struct Case {
    const char* name;
    std::string bytes;
    i32 error;
  } cases[] = {
      {"ENDSEC without EOF", Header(), kErrDxfNoEof},
      {"inside HEADER", Ascii({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}}), kErrDxfHeaderSection},
      {"inside ENTITIES", Header() + Ascii({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}}), kErrDxfEntitiesSection},
      {"inside TABLES", Header() + Ascii({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}}),
       kErrDxfTablesSection},
      {"inside BLOCKS", Header() + Ascii({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}}), kErrDxfBlocksSection},
      {"inside OBJECTS", Header() + Ascii({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}}),
       kErrDxfObjectsSection},
  };
  // The context outlives the single cases, so an error number left by the case before would show
  // up as a wrong value here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DxfInput input(c.bytes, kFileKindAsciiDxf, kVersionAC1009);
    EXPECT_EQ(DxfReadHeader(input.get()), 0);
    EXPECT_EQ(gToolkitContext->error, c.error);
  }
}

TEST(DxfReader, OlderFilesNoteNoViewportsAndBinaryFilesSkipTheirSentinel) {
  Loading toolkit;
  {
    // The entity is the kind the AC1009 test counts. With AC1006 the count has to stay 0 although
    // the scan passes over the same VIEWPORT.
    DxfInput input(Section("HEADER", Ascii({{9, "$ACADVER"}, {1, "AC1006"}})) +
                       Section("ENTITIES", Ascii({{0, "VIEWPORT"}, {8, "0"}})) + kEof,
                   kFileKindAsciiDxf, kVersionAC1006);
    ASSERT_EQ(DxfReadHeader(input.get()), 1) << gToolkitContext->error;
    EXPECT_EQ(input->announced[kCountViewportEntities], 0);
    EXPECT_EQ(input->header->handling, 0);  // no $HANDLING
  }
  {
    // The codes are narrow, one byte each, because the file declares AC1009, which comes before
    // AC1012.
    toolkittest::BinaryDxf binary(false);
    binary.Text(0, "SECTION").Text(2, "HEADER").Text(9, "$ACADVER").Text(1, "AC1009").Text(0, "ENDSEC");
    binary.Text(0, "SECTION").Text(2, "CLASSES").Text(0, "ENDSEC").Text(0, "EOF");
    // The length is given because the text is taken by count: 18 letters and spaces, two line-end
    // bytes and the 0x1a make 21. The zero byte is added separately, so the groups start at offset
    // 22.
    DxfInput input(std::string("AutoCAD Binary DXF\r\n\x1a", 21) + '\0' + binary.bytes(), kFileKindBinaryDxf,
                   kVersionAC1009);
    ASSERT_EQ(DxfReadHeader(input.get()), 1) << gToolkitContext->error;
    // The CLASSES section is empty, but its place is noted all the same.
    EXPECT_NE(input->dxfScan.classesStart, 0u);
    EXPECT_STREQ(input->header->acadver, "AC1009");
  }
}

TEST(DxfReader, AFileThatNamesNoVersionIsReadAsAC1009) {
  Loading toolkit;
  // A version of -1 stands for a head in which none was found. The input has no HEADER section
  // either, so the reader has to fill in both the drawing's number and the header's text.
  DxfInput input(Section("ENTITIES", Ascii({{0, "LINE"}, {8, "0"}})) + kEof, kFileKindAsciiDxf, -1);
  ASSERT_EQ(DxfReadHeader(input.get()), 1) << gToolkitContext->error;
  EXPECT_EQ(input->version, kVersionAC1009);
  EXPECT_STREQ(input->header->acadver, "AC1009");
}

TEST(DxfReader, Records) {
  Loading toolkit;
  // A complex linetype dash keeps its text's place, the first at 1 in an AC1012 drawing; a
  // CLASS's group 281 gives its item class; an AC1014 block flagged 8 is an overlay.
  const std::string ltype = Ascii({{0, "LTYPE"}, {5, "14"}, {2, "GAS"}, {70, "0"}, {73, "2"}, {40, "1.0"},
                                   {49, "0.5"}, {74, "2"}, {75, "0"}, {340, "11"}, {9, "GAS"}, {49, "-0.25"},
                                   {74, "0"}});
  const std::string classes = Ascii({{0, "CLASS"}, {1, "ENT"}, {2, "E"}, {3, "A"}, {90, "0"}, {280, "0"},
                                     {281, "1"}, {0, "CLASS"}, {1, "OBJ"}, {2, "O"}, {3, "A"}, {90, "0"}});
  const std::string body = Section("HEADER", Ascii({{9, "$ACADVER"}, {1, "AC1012"}})) + Section("CLASSES", classes) +
                           Section("TABLES", Ascii({{0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {100, "AcDbSymbolTable"},
                                                    {70, "1"}}) +
                                                 ltype + Ascii({{0, "ENDTAB"}})) +
                           kEof;
  DxfInput input(body, kFileKindAsciiDxf, kVersionAC1012);
  ASSERT_EQ(DxfReadHeader(input.get()), 1) << gToolkitContext->error;
  // This is the Handle of the table itself, from the group 5 before its first record. The
  // linetype's own group 5 is 14 and must not replace it.
  EXPECT_EQ(HandleValue(input->controls[kControlLinetype]), 5u);
  DxfStartLinetypes(input.get());
  LinetypeRecord linetype{};
  u8 xdata = 0;
  ASSERT_EQ(DxfReadLinetypeRecord(input.get(), &linetype, &xdata), 1);
  EXPECT_STREQ(linetype.name, "GAS");
  // The offset and the text area go together: offset 1 means that the string starts at textArea +
  // 1. The second dash has a 74 of 0 and brings no text.
  EXPECT_EQ(linetype.dashes[0].textOffset, 1);
  EXPECT_STREQ(linetype.textArea + 1, "GAS");
  // The classes lie before the tables in the input, so starting them has to move the reading
  // position back.
  DxfStartClasses(input.get());
  ClassRecord record{};
  ASSERT_EQ(DxfReadClassRecord(input.get(), &record), 1);
  // The first CLASS has a 281 of 1 and gives 498. The second has no 281 and gives 499; since the
  // same record is passed again, a value kept from the first would show.
  EXPECT_EQ(record.itemClassId, 498);
  ASSERT_EQ(DxfReadClassRecord(input.get(), &record), 1);
  EXPECT_EQ(record.itemClassId, 499);
  EXPECT_EQ(DxfReadClassRecord(input.get(), &record), 0);
}

}  // namespace
