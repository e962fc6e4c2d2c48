// The HEADER section by target version and header mode, and the file frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "DwgFormat.h"
#include "DxfFormat.h"
#include "DxfHeaderWriter.h"
#include "DxfReferenceNames.h"
#include "DxfTextSupport.h"
#include "HeaderRecord.h"
#include "ToolkitContext.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

// Exact match on the whole name, so "$DIM" would not be found through "$DIMSTYLE".
bool Has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The header of a new drawing written for the version (ASCII unless binary), the R12 flag set.
std::string Header(i16 version, u8 kind = 1, i16 mode = 0, void (*change)(HeaderRecord*) = nullptr) {
  DxfSession session(version, kind);
  NewDrawingFixture source;
  HeaderRecord header = *source->header;
  // The change falls on a copy and comes before the names are resolved, so the fixture's own
  // header stays as it was and a changed record reference would reach the names.
  if (change) change(&header);
  char acadver[14];
  SetOutputVersion(session.context(), version, acadver);
  // The whole 14-byte buffer is copied, not just its text, so header.acadver has to be at least
  // that large. This string is what later comes out as $ACADVER.
  std::memcpy(header.acadver, acadver, sizeof acadver);
  // Resolving leaves the names of the current records in gToolkitContext->headerNames, so it has
  // to come before the section is written.
  EXPECT_EQ(DxfResolveHeaderNames(source.get(), &header), 1);
  // The mode sits in the global toolkit context and not in the session. It goes back to 0 below,
  // and the checks are EXPECT, which carries on after a failure, so the reset still runs.
  gToolkitContext->dxfHeaderMode = mode;
  EXPECT_EQ(DxfWriteHeaderSection(session.context(), &header, 1), 1);
  gToolkitContext->dxfHeaderMode = 0;
  return session.Closed();
}

TEST(DxfHeaderWriter, AnR12HeaderHasItsOwnVariablesAndNoLaterOnes) {
  const DxfGroups groups = ParseGroups(Header(kVersionAC1009));
  const auto names = VariableNames(groups);
  // The absent names come from both sides of R12: $VIEWDIR and $FASTZOOM belong to the AC1002
  // header, the other four to later versions.
  for (const char* absent : {"$CELTSCALE", "$DIMJUST", "$CMLSTYLE", "$ACADMAINTVER", "$VIEWDIR", "$FASTZOOM"})
    EXPECT_FALSE(Has(names, absent)) << absent;
  for (const char* present : {"$AXISMODE", "$PLINEGEN", "$HANDSEED", "$PUCSNAME", "$DIMSTYLE"})
    EXPECT_TRUE(Has(names, present)) << present;
  // back() on an empty vector is undefined, so the test has to stop here if no variable was
  // parsed.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "$DWGCODEPAGE");
  // R12 puts the code page last and in lower case; AC1014 puts it third and in upper case.
  EXPECT_EQ(VariableGroups(groups, "$DWGCODEPAGE"), (DxfGroups{{3, "dos850"}}));
  EXPECT_EQ(VariableGroups(groups, "$ACADVER"), (DxfGroups{{1, "AC1009"}}));
  EXPECT_EQ(VariableGroups(groups, "$CLAYER"), (DxfGroups{{8, "0"}}));
  EXPECT_EQ(VariableGroups(groups, "$CELTYPE"), (DxfGroups{{6, "CONTINUOUS"}}));
  EXPECT_EQ(Codes(VariableGroups(groups, "$EXTMIN")), (std::vector<int>{10, 20, 30}));
  // The section writer gives its own frame, so the groups run from SECTION to ENDSEC without any
  // other call.
  EXPECT_EQ(groups.front(), (std::pair<int, std::string>{0, "SECTION"}));
  EXPECT_EQ(groups.back(), (std::pair<int, std::string>{0, "ENDSEC"}));
}

TEST(DxfHeaderWriter, AnAC1014HeaderOpensWithItsVersionAndUpperCaseCodePage) {
  const DxfGroups groups = ParseGroups(Header(kVersionAC1014));
  const auto names = VariableNames(groups);
  // Without four names, begin() + 4 below would run past the end.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"$ACADVER", "$ACADMAINTVER", "$DWGCODEPAGE", "$INSBASE"}));
  EXPECT_EQ(VariableGroups(groups, "$ACADVER"), (DxfGroups{{1, "AC1014"}}));
  EXPECT_EQ(VariableGroups(groups, "$DWGCODEPAGE"), (DxfGroups{{3, "DOS850"}}));
  EXPECT_EQ(Codes(VariableGroups(groups, "$INSBASE")), (std::vector<int>{10, 20, 30}));
  for (const char* present : {"$CELTSCALE", "$DIMJUST", "$CMLSTYLE", "$PROXYGRAPHICS", "$MEASUREMENT"})
    EXPECT_TRUE(Has(names, present)) << present;
  EXPECT_FALSE(Has(names, "$SAVEIMAGES"));
  EXPECT_FALSE(Has(names, "$AXISMODE"));
  EXPECT_EQ(VariableGroups(groups, "$CMLSTYLE"), (DxfGroups{{2, "STANDARD"}}));
  EXPECT_EQ(names.back(), "$MEASUREMENT");
}

TEST(DxfHeaderWriter, AnAC1002HeaderKeepsTheOldVariablesOnly) {
  const DxfGroups groups = ParseGroups(Header(kVersionAC1002));
  const auto names = VariableNames(groups);
  // Points are flat in this version: codes 10 and 20, without the 30 that the R12 and AC1014
  // headers add.
  EXPECT_EQ(Codes(VariableGroups(groups, "$INSBASE")), (std::vector<int>{10, 20}));
  EXPECT_EQ(Codes(VariableGroups(groups, "$EXTMIN")), (std::vector<int>{10, 20}));
  for (const char* present : {"$VIEWDIR", "$FASTZOOM", "$VIEWCTR", "$SNAPANG"}) EXPECT_TRUE(Has(names, present));
  for (const char* absent : {"$MIRRTEXT", "$DIMASO", "$HANDSEED", "$DWGCODEPAGE", "$SPLFRAME"})
    EXPECT_FALSE(Has(names, absent)) << absent;
  EXPECT_EQ(names.back(), "$USERR5");
}

TEST(DxfHeaderWriter, DatesAndModes) {
  // A date is a pair of whole days and milliseconds of the day. 43200000 of the 86400000
  // milliseconds in a day is one half, so {1, 43200000} is written as 1.5. The lambda captures
  // nothing, which lets it pass as a plain function pointer.
  const DxfGroups dates = ParseGroups(Header(kVersionAC1014, 1, 0, [](HeaderRecord* h) {
    h->tdindwg[0] = 1;
    h->tdindwg[1] = 43200000;
    h->tdcreate[0] = 2451545;
    h->tdcreate[1] = 0;
  }));
  // Compared as text, so the number of decimals counts too: ten after the one-digit day, nine
  // after the seven-digit one.
  EXPECT_EQ(VariableGroups(dates, "$TDINDWG"), (DxfGroups{{40, "1.5000000000"}}));
  EXPECT_EQ(VariableGroups(dates, "$TDCREATE"), (DxfGroups{{40, "2451545.000000000"}}));
  // Mode 2 leaves just the extents; mode 1 puts the two version variables before them.
  EXPECT_EQ(VariableNames(ParseGroups(Header(kVersionAC1014, 1, 2))), (std::vector<std::string>{"$EXTMIN", "$EXTMAX"}));
  EXPECT_EQ(VariableNames(ParseGroups(Header(kVersionAC1014, 1, 1))),
            (std::vector<std::string>{"$ACADVER", "$ACADMAINTVER", "$EXTMIN", "$EXTMAX"}));
}

TEST(DxfHeaderWriter, HandseedCarriesTheHandleFlagToTheContext) {
  DxfSession session(kVersionAC1009);
  HeaderRecord header{};
  header.handling = 1;
  header.handseed = HandleFromValue(0x2A0);
  // One call does two things: it writes the variable, and it copies the handling flag and the seed
  // into the output context.
  ASSERT_EQ(DxfWriteHandseed(session.context(), &header), 1);
  EXPECT_EQ(session.context()->dxfHandles, 1);
  EXPECT_EQ(HandleValue(session.context()->handSeed), 0x2A0u);
  // The handle is written in hexadecimal without leading zeros, and the group code is
  // right-aligned in three columns.
  EXPECT_EQ(session.Closed(), "  9\r\n$HANDSEED\r\n  5\r\n2A0\r\n");
}

TEST(DxfHeaderWriter, ABinaryFileBeginsWithItsSentinel) {
  const std::string bytes = Header(kVersionAC1009, 2);
  // Both literals hold NUL bytes, so their lengths are given: 18 letters, CR, LF, 0x1A and NUL
  // make 22. After them comes group code 0 in a single byte, then the text with its closing NUL, 1
  // + 7 + 1 = 9.
  const std::string start = std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0SECTION\0", 9);
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  const std::string wide = Header(kVersionAC1014, 2);
  // AC1014 writes the group code in two bytes, so two zero bytes stand between the sentinel and
  // "SECTION".
  EXPECT_EQ(wide.substr(22, 4), std::string("\0\0SE", 4));
}

TEST(DxfHeaderWriter, TheFrame) {
  DxfSession session(kVersionAC1014);
  Drawing* context = session.context();
  ASSERT_EQ(DxfBeginTablesSection(context), 1);
  ASSERT_EQ(DxfEndTable(context), 1);
  // Set to a value other than zero so that the reset by DxfBeginBlocksSection can be seen;
  // dxfInBlock below is set for the same reason.
  context->dxfBlockEntities = 3;
  ASSERT_EQ(DxfBeginBlocksSection(context), 1);
  EXPECT_EQ(context->dxfBlockEntities, 0);
  context->dxfInBlock = 1;
  ASSERT_EQ(DxfBeginEntitiesSection(context), 1);
  EXPECT_EQ(context->dxfInBlock, 0);
  // With CR LF line ends the groups take 14 + 13 + 13 + 14 + 13 = 67 bytes, so the offset is where
  // the ENTITIES section's own SECTION group begins.
  EXPECT_EQ(context->dxfEntitiesStart, 67);  // after the four groups before it
  EXPECT_EQ(session.Closed(),
            "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nENDTAB\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n"
            "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
}

TEST(DxfHeaderWriter, FinishingEndsTheFileAndFreesTheContext) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  const std::string path = folder.Path("end.dxf");
  Drawing* context = OpenOutputFile(path.c_str(), kVersionAC1009, 1);
  ASSERT_NE(context, nullptr);
  // Finishing writes ENDSEC and EOF whatever came before, here nothing at all. The context is gone
  // afterwards, so the pointer must not be used again before it is reassigned.
  EXPECT_EQ(DxfFinishFile(context), 1);
  EXPECT_EQ(FileBytes(path), "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  // A stream that failed before: every step is tried, the context freed, and 0.
  context = OpenOutputFile(path.c_str(), kVersionAC1009, 1);
  ASSERT_NE(context, nullptr);
  // This closes the stream but leaves the context standing, which is why DxfFinishFile can still
  // be handed it.
  CloseOutputFile(context);
  EXPECT_EQ(DxfFinishFile(context), 0);
}

}  // namespace
