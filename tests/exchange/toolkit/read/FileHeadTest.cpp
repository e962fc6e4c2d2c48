// What a file's first bytes say about its kind and version, and the entity-handle policy.
#include <gtest/gtest.h>

#include <string>

#include "Drawing.h"
#include "DwgFormat.h"
#include "FileHead.h"
#include "HeaderRecord.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

// The result points into the string, which must outlive it. The length is passed separately at the
// calls because some heads contain zero bytes.
const u8* Bytes(const std::string& text) { return reinterpret_cast<const u8*>(text.data()); }

TEST(FileHead, KindAndVersion) {
  toolkittest::StartedToolkit toolkit;
  // The text stops after the group code 1, so whatever a case appends first is the value of
  // $ACADVER.
  const std::string dxfHead = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n";
  // A version of -1 means none was found, and the last column is the value expected in the
  // context's ac1013 afterwards. The kind follows from how the head starts: "AC10" is enough for
  // DWG, while "xxAC1012" falls to ASCII DXF.
  struct Case {
    const char* name;
    std::string head;
    i8 kind;
    i16 version;
    i16 ac1013;
  } cases[] = {
      {"an R12 DWG", "AC1009" + std::string(40, '\0'), kFileKindDwg, kVersionAC1009, 0},
      {"an R14 DWG", "AC1014" + std::string(40, '\0'), kFileKindDwg, kVersionAC1014, 0},
      {"a DWG stamped AC1013", "AC1013" + std::string(40, '\0'), kFileKindDwg, kVersionAC1014, 1},
      {"both AC1009 and AC1012: the table's order", dxfHead + "AC1012\n  9\n$X\n  1\nAC1009\n  0\n",
       kFileKindAsciiDxf, kVersionAC1009, 0},
      {"an ASCII DXF of AC1006", dxfHead + "AC1006\n  0\nENDSEC\n", kFileKindAsciiDxf, kVersionAC1006, 0},
      {"a binary DXF", std::string(kBinaryDxfSentinel) + "\r\n\x1a" + std::string(1, '\0') + "AC1012xx",
       kFileKindBinaryDxf, kVersionAC1012, 0},
      {"no version", dxfHead + "AC1015\n  0\nENDSEC\n", kFileKindAsciiDxf, -1, 0},
      // The last two bytes of the head are never a text's last bytes.
      {"a version at the very end", "xxAC1012", kFileKindAsciiDxf, -1, 0},
      {"a version two bytes before the end", "xxAC1012..", kFileKindAsciiDxf, kVersionAC1012, 0},
      {"shorter than a version", "AC10", kFileKindDwg, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 7 is a value no case expects, so DetectVersion has to write the field even when it finds
    // no version.
    gToolkitContext->ac1013 = 7;
    EXPECT_EQ(FileKindOfHead(Bytes(c.head), u32(c.head.size())), c.kind);
    EXPECT_EQ(DetectVersion(Bytes(c.head), u32(c.head.size())), c.version);
    EXPECT_EQ(gToolkitContext->ac1013, c.ac1013);
  }
  // Only the first 2000 bytes count.
  const std::string late = std::string(2000, ' ') + "AC1012....";
  // The version starts at offset 2000, just outside the part searched. The four dots after it make
  // sure that the rule about the last two bytes is not what hides it.
  EXPECT_EQ(DetectVersion(Bytes(late), u32(late.size())), -1);
}

TEST(FileHead, FindingATextInTheHead) {
  const std::string head = "..SECTION..";
  // The text ends at offset 9 of 11, which leaves exactly the two bytes that are not searched.
  // Given a size of 10 or 9 the same text reaches into them and is not found, and a size of 0
  // answers 0 too.
  EXPECT_EQ(FindTextInFileHead(Bytes(head), u16(head.size()), "SECTION"), 1);
  EXPECT_EQ(FindTextInFileHead(Bytes(head), u16(head.size() - 1), "SECTION"), 0);
  EXPECT_EQ(FindTextInFileHead(Bytes(head), 9, "SECTION"), 0);
  EXPECT_EQ(FindTextInFileHead(Bytes(head), 0, "SECTION"), 0);
  EXPECT_EQ(FindTextInFileHead(Bytes(head), u16(head.size()), "SECTIONS"), 0);
}

TEST(FileHead, VersionStrings) {
  EXPECT_EQ(VersionCodeFromString("AC1002"), kVersionAC1002);
  EXPECT_EQ(VersionCodeFromString("AC1014"), kVersionAC1014);
  // AC1013 is refused here, although DetectVersion reads it as AC1014 and sets a mark. The next
  // case shows that the whole string has to match, not just its start.
  EXPECT_EQ(VersionCodeFromString("AC1013"), -1);
  EXPECT_EQ(VersionCodeFromString("AC10140"), -1);
  EXPECT_EQ(VersionCodeFromString(""), -1);
}

TEST(FileHead, EntityHandlePolicy) {
  // From AC1012 on neither flag is set, whatever HANDLING says, and for AC1002 and AC1004 both
  // are. In between HANDLING decides, with one exception: an AC1006 ASCII DXF with HANDLING 1
  // still sets the block flag.
  struct Case {
    i16 version;
    i8 kind;
    i16 handling;
    u8 layout, block;
  } cases[] = {
      {kVersionAC1014, kFileKindDwg, 0, 0, 0},       {kVersionAC1012, kFileKindAsciiDxf, 0, 0, 0},
      {kVersionAC1009, kFileKindAsciiDxf, 1, 0, 0},  {kVersionAC1009, kFileKindDwg, 0, 1, 1},
      {kVersionAC1006, kFileKindAsciiDxf, 1, 0, 1},  {kVersionAC1006, kFileKindAsciiDxf, 0, 1, 1},
      {kVersionAC1006, kFileKindDwg, 1, 0, 0},       {kVersionAC1006, kFileKindBinaryDxf, 0, 1, 1},
      {kVersionAC1006, kFileKindDwg, 0, 1, 1},       {kVersionAC1002, kFileKindDwg, 1, 1, 1},
      {kVersionAC1004, kFileKindAsciiDxf, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " kind " << int(c.kind) << " HANDLING " << c.handling);
    // Header and drawing are made afresh and zeroed for each case, so a flag of 1 cannot be left
    // over from the one before. The drawing only borrows the header, which has to stay alive
    // during the call.
    HeaderRecord header{};
    header.handling = c.handling;
    Drawing drawing{};
    drawing.header = &header;
    drawing.version = c.version;
    drawing.fileKind = c.kind;
    SetEntityHandlePolicy(&drawing);
    EXPECT_EQ(drawing.layoutEntityHandles, c.layout);
    EXPECT_EQ(drawing.blockEntityHandles, c.block);
  }
}

}  // namespace
