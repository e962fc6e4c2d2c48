// One entity's groups: the common part by version, LINE and POINT, refusals and extended data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfEntityFrame.h"
#include "DxfFormat.h"
#include "DxfTextSupport.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "ProxyEncoding.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

using Handle = toolkit::Handle;

// Writes one entity at a time through WriteEntity and compares the resulting groups, mostly as
// exact lists, since their order is part of what is tested. WrittenLine does this for a LINE: it
// opens a session for a version, takes default records from a new drawing, lets an optional
// callback change the header or the output context, and parses the closed session's text. The
// remaining tests set up the same steps themselves for other types. WriteEntity has two ways of
// writing nothing: 0 for a type the version cannot hold, and 1 with a notice for an entity whose
// class is unknown.
bool HasCode(const DxfGroups& groups, int code) {
  return std::any_of(groups.begin(), groups.end(), [&](const auto& g) { return g.first == code; });
}

// The stream is closed for writing before it is returned, and the caller owns it; for a reactor
// list, WrittenLine frees it after the write.
TempStream* HandleStream(std::initializer_list<std::uint64_t> values) {
  TempStream* stream = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(stream);
  for (std::uint64_t value : values) TempStreamWriteHandle(writer, H(value));
  TempStreamCloseWrite(writer);
  return stream;
}

// The arrays match the start and end of the LINE record in size and type, so WrittenLine copies
// them as raw bytes.
struct Line {
  double start[3], end[3];
};

// A LINE of the new drawing written for the version: its groups.
DxfGroups WrittenLine(i16 version, Line line, void (*change)(EntityHeader*, Drawing*) = nullptr) {
  DxfSession session(version);
  NewDrawingFixture source;
  EntityHeader header{};
  EntityData data{};
  DefaultEntity(source.get(), kEntityLine, &header, &data);
  header.handle = H(0x2F);
  std::memcpy(data.line.start, line.start, sizeof line.start);
  std::memcpy(data.line.end, line.end, sizeof line.end);
  // Handles are switched on before the callback runs, so that a case can switch them off again
  // through the context it is given.
  session.context()->dxfHandles = 1;
  if (change) change(&header, session.context());
  EXPECT_EQ(WriteEntity(source.get(), session.context(), header, data), 1);
  // Streams a callback attached to the header are freed here, once the entity is written;
  // callbacks leave them alone.
  TempStreamFree(header.reactors);
  TempStreamFree(header.xdata);
  return ParseGroups(session.Closed());
}

TEST(DxfEntityFrame, LinePointsAndElevationByVersion) {
  const Line flat{{0, 0, 0}, {1, 1, 0}};
  // AC1009 puts the layer before the handle and has no subclass markers; AC1014 below writes the
  // handle first and a marker before each part.
  EXPECT_EQ(WrittenLine(kVersionAC1009, flat), (DxfGroups{{0, "LINE"},
                                                          {8, "0"},
                                                          {5, "2F"},
                                                          {10, "0.0"},
                                                          {20, "0.0"},
                                                          {30, "0.0"},
                                                          {11, "1.0"},
                                                          {21, "1.0"},
                                                          {31, "0.0"}}));
  EXPECT_EQ(WrittenLine(kVersionAC1004, flat),
            (DxfGroups{{0, "LINE"}, {8, "0"}, {10, "0.0"}, {20, "0.0"}, {11, "1.0"}, {21, "1.0"}}));
  // AC1004 writes no Z for a flat line: the height shared by both ends, 5, moves to group 38. With
  // both ends at 0, as in the case above, group 38 is left out too.
  EXPECT_EQ(WrittenLine(kVersionAC1004, Line{{0, 0, 5}, {1, 1, 5}}),
            (DxfGroups{{0, "LINE"}, {8, "0"}, {38, "5.0"}, {10, "0.0"}, {20, "0.0"}, {11, "1.0"}, {21, "1.0"}}));
  EXPECT_EQ(WrittenLine(kVersionAC1014, flat), (DxfGroups{{0, "LINE"},
                                                          {5, "2F"},
                                                          {100, "AcDbEntity"},
                                                          {8, "0"},
                                                          {100, "AcDbLine"},
                                                          {10, "0.0"},
                                                          {20, "0.0"},
                                                          {30, "0.0"},
                                                          {11, "1.0"},
                                                          {21, "1.0"},
                                                          {31, "0.0"}}));
  // Extruded, in paper space, invisible, coloured, scaled, thick.
  const DxfGroups dressed = WrittenLine(kVersionAC1014, flat, [](EntityHeader* h, Drawing*) {
    // Each flag brings its own groups: paper space 67, invisible 60, extruded the direction 210,
    // 220 and 230. The plain line above has none of them.
    h->flags = kEntityPaperSpace | kEntityInvisible | kEntityExtruded;
    h->extrusion[0] = 1;
    h->extrusion[2] = 0;
    h->colour = 1;
    h->linetypeScale = 2;
    h->thickness = 3;
  });
  // Layer, colour, linetype scale and visibility belong to the common part before AcDbLine;
  // thickness opens the LINE's own part and the extrusion closes it.
  EXPECT_EQ(dressed, (DxfGroups{{0, "LINE"},
                                {5, "2F"},
                                {100, "AcDbEntity"},
                                {67, "     1"},
                                {8, "0"},
                                {62, "     1"},
                                {48, "2.0"},
                                {60, "     1"},
                                {100, "AcDbLine"},
                                {39, "3.0"},
                                {10, "0.0"},
                                {20, "0.0"},
                                {30, "0.0"},
                                {11, "1.0"},
                                {21, "1.0"},
                                {31, "0.0"},
                                {210, "1.0"},
                                {220, "0.0"},
                                {230, "0.0"}}));
  const DxfGroups oldThick = WrittenLine(kVersionAC1009, flat, [](EntityHeader* h, Drawing*) {
    h->thickness = 3;
    h->flags = kEntityPaperSpace;
  });
  // Groups 0 and 1 are the name and the layer. In AC1009 thickness comes next, ahead of the handle
  // and the paper space flag, whereas AC1014 writes it after the points' marker.
  EXPECT_EQ(DxfGroups(oldThick.begin() + 2, oldThick.begin() + 5), (DxfGroups{{39, "3.0"}, {5, "2F"}, {67, "     1"}}));
}

TEST(DxfEntityFrame, HandlesAndReactorsByVersionAndPlace) {
  const Line flat{{0, 0, 0}, {1, 1, 0}};
  auto reactors = [](EntityHeader* h, Drawing*) {
    // The count has to agree with the two handles in the stream.
    h->reactorCount = 2;
    h->reactors = HandleStream({0x30, 0x31});
    h->xdict = H(0x32);
  };
  const DxfGroups later = WrittenLine(kVersionAC1014, flat, reactors);
  // These eight groups stand between the name and the layer. The dictionary and the reactors each
  // have their own pair of 102 brackets, and of the two reactors only the first, 30, is written.
  EXPECT_EQ(DxfGroups(later.begin() + 1, later.begin() + 9), (DxfGroups{{5, "2F"},
                                                                        {102, "{ACAD_XDICTIONARY"},
                                                                        {360, "32"},
                                                                        {102, "}"},
                                                                        {102, "{ACAD_REACTORS"},
                                                                        {330, "30"},
                                                                        {102, "}"},
                                                                        {100, "AcDbEntity"}}));
  const DxfGroups ac1012 = WrittenLine(kVersionAC1012, flat, reactors);
  // AC1012 keeps the extension dictionary but writes no reactors, though the header holds the same
  // data.
  EXPECT_FALSE(HasCode(ac1012, 330));
  EXPECT_TRUE(HasCode(ac1012, 360));
  // AC1006: no Handle inside a block, one in ENTITIES while HANDLING is on.
  EXPECT_FALSE(HasCode(WrittenLine(kVersionAC1006, flat, [](EntityHeader*, Drawing* c) { c->dxfInBlock = 1; }), 5));
  EXPECT_TRUE(HasCode(WrittenLine(kVersionAC1006, flat), 5));
  // AC1009 differs from AC1006 here: being inside a block does not cost the entity its handle, but
  // switching handles off does.
  EXPECT_TRUE(HasCode(WrittenLine(kVersionAC1009, flat, [](EntityHeader*, Drawing* c) { c->dxfInBlock = 1; }), 5));
  EXPECT_FALSE(HasCode(WrittenLine(kVersionAC1009, flat, [](EntityHeader*, Drawing* c) { c->dxfHandles = 0; }), 5));
}

TEST(DxfEntityFrame, ExtendedDataFromAC1009) {
  const Line flat{{0, 0, 0}, {1, 1, 0}};
  auto xdata = [](EntityHeader* h, Drawing*) {
    // 70000 does not fit in 16 bits, so it needs the long code 1071. The point takes three groups,
    // which makes five in all with the brace and the number.
    h->xdata = XDataStreamOf({XPoint(1, 2, 0), XText(1002, "{"), XLong(70000)});
  };
  const DxfGroups r12 = WrittenLine(kVersionAC1009, flat, xdata);
  EXPECT_EQ(DxfGroups(r12.end() - 5, r12.end()),
            (DxfGroups{{1010, "1.0"}, {1020, "2.0"}, {1030, "0.0"}, {1002, "{"}, {1071, "    70000"}}));
  // AC1006 drops the extended data without failing, since WrittenLine still expects a result of 1.
  EXPECT_FALSE(HasCode(WrittenLine(kVersionAC1006, flat, xdata), 1010));
}

TEST(DxfEntityFrame, PointEntity) {
  DxfSession session(kVersionAC1014);
  NewDrawingFixture source;
  EntityHeader header{};
  EntityData data{};
  DefaultEntity(source.get(), kEntityPoint, &header, &data);
  header.handle = H(0x40);
  data.point.location[0] = 4;
  // The angle is held in radians and written in degrees, so pi becomes 180.0 in group 50.
  data.point.xAxisAngle = 3.14159265358979323846;
  header.thickness = 1;
  ASSERT_EQ(WriteEntity(source.get(), session.context(), header, data), 1);
  // Thickness follows the location here, unlike in a LINE, where it comes before the points.
  EXPECT_EQ(ParseGroups(session.Closed()), (DxfGroups{{0, "POINT"},
                                                      {5, "40"},
                                                      {100, "AcDbEntity"},
                                                      {8, "0"},
                                                      {100, "AcDbPoint"},
                                                      {10, "4.0"},
                                                      {20, "0.0"},
                                                      {30, "0.0"},
                                                      {39, "1.0"},
                                                      {50, "180.0"}}));
}

TEST(DxfEntityFrame, TypesTheVersionCannotHoldAreRefusedBeforeAnythingIsWritten) {
  // Each type is paired with a version that has no form for it.
  const struct {
    i16 version, type;
  } cases[] = {{kVersionAC1002, kEntity3dFace}, {kVersionAC1006, kEntityViewport}, {kVersionAC1004, kEntityMText}};
  for (const auto& c : cases) {
    DxfSession session(c.version);
    NewDrawingFixture source;
    EntityHeader header{};
    EntityData data{};
    DefaultEntity(source.get(), c.type, &header, &data);
    EXPECT_EQ(WriteEntity(source.get(), session.context(), header, data), 0);
    // An empty output shows that the type was checked before the first group; a later refusal
    // would leave half an entity in the file.
    EXPECT_EQ(session.Closed(), "");
  }
}

// A custom-class entity's class number comes from its proxy data; one past the class list names
// nothing, and the entity is left out with a notice instead of a look past the list.
TEST(DxfEntityFrame, AClassNumberPastTheClassListLeavesTheEntityOut) {
  DxfSession session(kVersionAC1014);
  NewDrawingFixture source;
  static std::vector<i16> notices;
  notices.clear();
  // The hook captures nothing, so the codes go to the static list, which is cleared first in case
  // the test runs more than once.
  gToolkitContext->notice = [](i16 code) { notices.push_back(code); };
  EntityHeader header{};
  EntityData data{};
  DefaultEntity(source.get(), kProxyEntity, &header, &data);
  ASSERT_EQ(BeginProxyEncoding(source.get()), 1);
  ProxyWriteLong(0);
  // The classes of the list are numbered from 500, so with n records the last is 500 + n - 1 and
  // this number lies four past it.
  ProxyWriteLong(500 + ClassListCount(source.get()) + 3);
  i32 bits = 0;
  data.classEntity.data = EndProxyEncoding(source.get(), &bits);
  ASSERT_NE(data.classEntity.data, nullptr);
  EXPECT_EQ(DxfEntityName(source.get(), &header, &data, kVersionAC1014), nullptr);
  // Leaving the entity out counts as success: the result is 1 and only the notice tells of it.
  EXPECT_EQ(WriteEntity(source.get(), session.context(), header, data), 1);
  EXPECT_EQ(notices, std::vector<i16>{kDxfNoticeEntityLeftOut});
  // Class 500 is the first record of the list.
  data.classEntity.data = (TempStreamFree(data.classEntity.data), nullptr);
  ASSERT_EQ(BeginProxyEncoding(source.get()), 1);
  ProxyWriteLong(0);
  ProxyWriteLong(500);
  data.classEntity.data = EndProxyEncoding(source.get(), &bits);
  ClassRecord first{};
  // The list keeps a reading position; rewinding makes the next read return the first record,
  // whatever was read before.
  ClassListRewind(source.get());
  ASSERT_EQ(ClassListNext(source.get(), &first), 1);
  EXPECT_STREQ(DxfEntityName(source.get(), &header, &data, kVersionAC1014), first.recordName);
  TempStreamFree(data.classEntity.data);
  gToolkitContext->notice = nullptr;
  // Neither the entity left out nor the two name lookups may have written a group.
  EXPECT_EQ(session.Closed(), "");
}

}  // namespace

namespace {

TEST(DxfEntityFrame, ExtendedDataComesAfterTheTypesLastGroup) {
  DxfSession session(kVersionAC1014);
  NewDrawingFixture source;
  EntityHeader header{};
  static EntityData data;
  DefaultEntity(source.get(), kEntityMText, &header, &data);
  // Only the header keeps its defaults. The data is cleared whole, so whatever the MTEXT needs is
  // set again below.
  std::memset(&data, 0, sizeof data);
  data.mtext.xAxis[1] = 1;
  // The clearing also wiped the text style, so the drawing's current one is put back and refers to
  // a style that exists.
  data.mtext.style = source->header->current.textStyle;
  std::strcpy(data.mtext.buffer, "hi");
  header.xdata = XDataStreamOf({XApplication(source.get(), "ACAD"), XText(1000, "x")});
  ASSERT_EQ(WriteEntity(source.get(), session.context(), header, data), 1);
  TempStreamFree(header.xdata);
  const DxfGroups groups = ParseGroups(session.Closed());
  ASSERT_GE(groups.size(), 5u);
  // The X axis direction (0, 1, 0) is the last thing MTEXT writes of its own; the application name
  // and its text must follow it, not come between the type's groups.
  EXPECT_EQ(DxfGroups(groups.end() - 5, groups.end()),
            (DxfGroups{{11, "0.0"}, {21, "1.0"}, {31, "0.0"}, {1001, "ACAD"}, {1000, "x"}}));
}

}  // namespace
