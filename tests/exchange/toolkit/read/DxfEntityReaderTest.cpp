// DXF entities read through whole loads of small files: the cases of the entity reader and the
// faults it guards against.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DxfGroups.h"
#include "DxfTestSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::Ascii;

namespace {

// Builds small DXF files as lists of group codes and values, loads them whole and compares the
// entities with the expected records. Text turns groups into file text, R12File and R13File put
// the sections around the entities, and Loaded writes the result to a temporary file, opens it and
// gathers the model space in file order. The tests then index that list. Variable-length data sits
// in streams, which are compared as doubles or as raw bytes while the drawing is open.
constexpr double kPi = 3.14159265358979323846;

using Groups = std::vector<std::pair<int, std::string>>;

// Each group becomes two lines: {0, "LINE"} gives "0", then "LINE". Values go in as they are, so a
// line break inside a text has to be given in its DXF form, ^J.
std::string Text(const Groups& groups) {
  std::string text;
  for (const auto& [code, value] : groups) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

// An R12 file with the entities given.
std::string R12File(const Groups& entities) {
  // AC1009 is the version tag of R12. Layer 0 is the only table entry, and the entities carry no
  // handles unless a test gives them.
  return Text({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"}}) +
         Text({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {2, "0"},
               {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}}) +
         Text({{0, "SECTION"}, {2, "ENTITIES"}}) + Text(entities) + Text({{0, "ENDSEC"}, {0, "EOF"}});
}

// Holds the file, the open drawing and the entities for the length of one test. The toolkit is the
// first member, so it starts before the constructor opens the drawing and ends only after the
// destructor has closed it.
struct Loaded {
  toolkittest::StartedToolkit toolkit;
  std::string path;
  Drawing* drawing = nullptr;
  struct Entity {
    EntityHeader header;
    // Allocated one by one, so the references the tests take into the data do not depend on where
    // the vector keeps its elements.
    EntityData* data;
  };
  std::vector<Entity> entities;

  explicit Loaded(const std::string& bytes) {
    // mkstemp replaces the X's in place, which needs a writable array and not a string literal.
    char name[] = "/tmp/vl-dxf-load-XXXXXX";
    const int descriptor = mkstemp(name);
    // A short or failed write shows here, before it could pass for a fault of the reader.
    EXPECT_EQ(::write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(descriptor);
    path = name;
    // The DXF reader has to be installed before OpenDrawing can use it.
    InstallDxfReader();
    drawing = OpenDrawing(path.c_str(), 1);
    EXPECT_NE(drawing, nullptr) << "error " << gToolkitContext->error;
    // After a failed open the list stays empty, and the count asserted first in each test stops it
    // before the drawing is used.
    if (!drawing) return;
    // Only the model space is walked; an entity put into a block or into paper space would be
    // missing from the count.
    RewindEntityList(drawing->modelSpace);
    for (;;) {
      Entity entity{};
      // Each call gets a record of its own to fill. The one allocated for the call that finds no
      // further entity is deleted before the loop ends.
      entity.data = new EntityData;
      if (!GetNextEntity(drawing->modelSpace, &entity.header, entity.data)) {
        delete entity.data;
        break;
      }
      entities.push_back(entity);
    }
  }
  ~Loaded() {
    for (Entity& entity : entities) delete entity.data;
    if (drawing) CloseDrawing(drawing);
    std::remove(path.c_str());
  }
  // Reads through a reader opened on the stream and closed again, so the same stream can be read
  // more than once. A null stream gives an empty list.
  std::vector<double> Doubles(TempStream* stream) {
    std::vector<double> values;
    TempStream* reader = stream ? TempStreamOpenRead(stream) : nullptr;
    double value;
    while (reader && TempStreamRead(reader, &value, 8)) values.push_back(value);
    if (reader) TempStreamCloseRead(reader);
    return values;
  }
  // The same walk byte by byte, for streams that mix integers and doubles.
  std::string Bytes(TempStream* stream) {
    std::string bytes;
    TempStream* reader = stream ? TempStreamOpenRead(stream) : nullptr;
    u8 byte;
    while (reader && TempStreamReadByte(reader, &byte)) bytes += char(byte);
    if (reader) TempStreamCloseRead(reader);
    return bytes;
  }
};

TEST(DxfEntityReader, Points) {
  Loaded file(R12File({{0, "LINE"}, {8, "0"}, {38, "5"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"},
                       {31, "6"}, {0, "LINE"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
                       {38, "5"}, {0, "3DLINE"}, {10, "7"}, {20, "8"}, {30, "9"}, {11, "1"}, {21, "1"}, {31, "1"},
                       {0, "3DFACE"}, {70, "5"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "1"}, {22, "1"},
                       {13, "0"}, {23, "1"}, {0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "2"}, {62, "256"},
                       {210, "0"}, {220, "0"}, {230, "1"}, {0, "ARC"}, {10, "1"}, {20, "1"}, {40, "2"},
                       {210, "0"}, {220, "0"}, {230, "-1"}}));
  ASSERT_EQ(file.entities.size(), 6u);
  const LineData& before = file.entities[0].data->line;
  // Group 38 came before the points here, so the z values of groups 30 and 31 stand.
  EXPECT_EQ(before.start[2], 3);
  EXPECT_EQ(before.end[2], 6);
  const LineData& after = file.entities[1].data->line;
  // Here 38 comes after the points and replaces both z values, 3 and 6, with 5.
  EXPECT_EQ(after.start[2], 5);
  EXPECT_EQ(after.end[2], 5);
  // 3DLINE is read as an ordinary line.
  EXPECT_EQ(file.entities[2].header.type, kEntityLine);
  EXPECT_EQ(file.entities[2].data->line.start[0], 7);
  EXPECT_EQ(file.entities[3].data->face.invisibleEdges, 5);
  // Colour 256 given explicitly stays by layer; an extrusion of exactly (0, 0, 1) is none.
  EXPECT_EQ(file.entities[4].header.colour, 256);
  EXPECT_EQ(file.entities[4].header.flags & kEntityExtruded, 0);
  EXPECT_EQ(file.entities[5].header.flags & kEntityExtruded, kEntityExtruded);
  // An extrusion of (0, 0, -1) differs from the default and is kept with its flag.
  EXPECT_EQ(file.entities[5].header.extrusion[2], -1);
}

TEST(DxfEntityReader, TextsAndRuns) {
  // Two such pieces make a value about as long as the DXF text limit, and far longer than the
  // field of a TEXT.
  const std::string longPiece(kDxfMaxTextLength / 2, 'x');
  Loaded file(R12File({{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "a^Jb^ c"},
                       {0, "MTEXT"}, {10, "0"}, {20, "0"}, {1, "short"},
                       {0, "MTEXT"}, {10, "0"}, {20, "0"}, {3, "one^J"}, {3, "two"}, {1, "three"},
                       {0, "LEADER"}, {75, "1"}, {76, "4"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"},
                       {20, "0"}, {30, "0"}, {10, "2"}, {20, "0"}, {30, "0"}, {10, "3"}, {20, "0"}, {30, "0"},
                       {0, "LEADER"}, {75, "1"}, {76, "4"}, {10, "9"}, {20, "9"}, {30, "9"},
                       {0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "0"},
                       {0, "UNKNOWN_THING"}, {10, "1"}, {20, "1"},
                       {0, "TEXT"}, {10, "0"}, {20, "0"}, {1, longPiece + longPiece}}));
  ASSERT_EQ(file.entities.size(), 7u);
  // ^J stands for a line feed and a caret followed by a space for the caret itself.
  EXPECT_STREQ(file.entities[0].data->text.text, "a\nb^c");
  EXPECT_STREQ(file.entities[1].data->mtext.buffer, "short");
  // A text given by group 1 alone stays in the record's buffer, and no stream is made.
  EXPECT_EQ(file.entities[1].data->mtext.text, nullptr);
  // With group 3 pieces the text goes to the stream instead, the pieces joined in file order with
  // nothing put between them.
  EXPECT_EQ(file.Bytes(file.entities[2].data->mtext.text), "one\ntwothree");
  const LeaderData& leader = file.entities[3].data->leader;
  // Four vertices are read, but group 75 announces a hookline, so the last but one, (2, 0, 0), is
  // taken out and three remain.
  EXPECT_EQ(leader.vertexCount, 3);
  EXPECT_EQ(file.Doubles(leader.vertices), (std::vector<double>{0, 0, 0, 1, 0, 0, 3, 0, 0}));
  // A hookline leader of one vertex, though it announces four: one vertex, nothing removed.
  EXPECT_EQ(file.entities[4].data->leader.vertexCount, 1);
  // The spline announces eight knots and gives none; the count follows what was read.
  EXPECT_EQ(file.entities[5].data->spline.knotCount, 0);
  // The unknown entity is passed over; a text longer than its field is cut to fit.
  EXPECT_EQ(file.entities[6].header.type, kEntityText);
  // The last place of the field is kept for the terminating zero.
  EXPECT_EQ(std::strlen(file.entities[6].data->text.text), std::size_t(kTextSize - 1));
}

TEST(DxfEntityReader, ModelerTextAndLightweightPolylines) {
  // The modeler text's encoding is its own inverse: encoding what was read gives the file's text.
  const std::string plain = "400 16 1 0";
  std::string encoded;
  // Printable characters are mirrored within 0x21 to 0x7E, whose ends add up to 159: '4' is 52 and
  // becomes 107, 'k'. Blanks stay as they are.
  for (char c : plain) encoded += (c >= 0x21 && c <= 0x7E) ? char(159 - c) : c;
  Loaded file(R12File({{0, "3DSOLID"}, {1, encoded}, {3, encoded},
                       {0, "LWPOLYLINE"}, {90, "2"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"},
                       {0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "1"}, {20, "1"}}));
  ASSERT_EQ(file.entities.size(), 3u);
  std::string back = file.Bytes(file.entities[0].data->modeler.modeler);
  for (char& c : back) c = (c >= 0x21 && c <= 0x7E) ? char(159 - c) : c;
  // The two groups come back as two lines. The carriage return and line feed lie below 0x21, so
  // encoding leaves them alone.
  EXPECT_EQ(back, encoded + "\r\n" + encoded);
  const LwPolylineData& plainLw = file.entities[1].data->lwpolyline;
  EXPECT_EQ(plainLw.vertexCount, 2);
  EXPECT_EQ(plainLw.flags, kLwClosed);
  // No bulge was given, so a vertex takes two doubles, x and y.
  EXPECT_EQ(file.Doubles(plainLw.vertices).size(), 4u);
  const LwPolylineData& bulged = file.entities[2].data->lwpolyline;
  EXPECT_EQ(bulged.flags & kLwBulges, kLwBulges);
  // A single bulge makes each vertex take three doubles; the second vertex, which has none, gets
  // 0.
  EXPECT_EQ(file.Doubles(bulged.vertices), (std::vector<double>{0, 0, 0.5, 1, 1, 0}));
}

TEST(DxfEntityReader, MultilinesImagesAndOleFrames) {
  Loaded file(R12File({
      // Two lines a vertex; the second vertex is cut off by the entity's end.
      {0, "MLINE"}, {2, "STANDARD"}, {40, "1"}, {70, "0"}, {71, "1"}, {72, "2"}, {73, "2"}, {10, "0"}, {20, "0"},
      {30, "0"}, {11, "0"}, {21, "0"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"},
      {74, "2"}, {41, "0"}, {41, "0.5"}, {75, "0"}, {74, "1"}, {41, "-0.5"}, {75, "1"}, {42, "7"},
      {11, "5"}, {21, "0"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"},
      {74, "3"}, {41, "1"},
      // Rectangular clipping: the corners in the record.
      {0, "IMAGE"}, {90, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "0.1"}, {21, "0"}, {31, "0"}, {12, "0"},
      {22, "0.1"}, {32, "0"}, {13, "640"}, {23, "480"}, {340, "2A"}, {70, "7"}, {280, "1"}, {281, "50"},
      {282, "60"}, {283, "0"}, {360, "2B"}, {71, "1"}, {91, "2"}, {14, "-0.5"}, {24, "-0.5"}, {14, "639.5"},
      {24, "479.5"},
      // Polygonal: five vertices; then one that announces more than it has.
      {0, "IMAGE"}, {71, "2"}, {91, "5"}, {14, "0"}, {24, "0"}, {14, "1"}, {24, "0"}, {14, "1"}, {24, "1"},
      {14, "0"}, {24, "1"}, {14, "0"}, {24, "0"},
      {0, "IMAGE"}, {71, "2"}, {91, "1000"}, {14, "3"}, {24, "4"}, {14, "5"},
      {0, "OLE2FRAME"}, {70, "2"}, {3, "Picture"}, {10, "0"}, {20, "5"}, {30, "0"}, {11, "5"}, {21, "0"},
      {31, "0"}, {71, "2"}, {72, "0"}, {90, "6"}, {310, "01020304"}, {310, "0A0B"}, {1, "OLE"},
      {0, "LINE"}}));
  ASSERT_EQ(file.entities.size(), 6u);
  const MLineData& mline = file.entities[0].data->mline;
  // Two vertices are announced, but the second ends after one of its three parameters. It is
  // dropped whole, and the count says what the stream holds.
  EXPECT_EQ(mline.vertexCount, 1);
  EXPECT_EQ(mline.lines, 2);
  // Nine f64, then per line: a count and its parameters, a count and its fill parameters.
  std::string expected;
  // Appends a value as it lies in memory, so its type sets the size: i16(2) adds two bytes, where
  // a plain 2 would add four.
  const auto put = [&expected](auto value) { expected.append(reinterpret_cast<const char*>(&value), sizeof value); };
  // The vertex, the direction of the segment and the direction of the mitre, three doubles each.
  for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) put(v);
  // The first line has the parameters 0 and 0.5 and no fill; the second has -0.5 and one fill
  // parameter, 7. That makes 20 bytes for each line, after the 72 before them.
  put(i16(2)), put(0.0), put(0.5), put(i16(0)), put(i16(1)), put(-0.5), put(i16(1)), put(7.0);
  EXPECT_EQ(file.Bytes(mline.vertices), expected);

  const ImageData& rectangle = file.entities[1].data->image;
  EXPECT_EQ(rectangle.classVersion, 0u);
  EXPECT_EQ(rectangle.insertion[1], 2);
  EXPECT_EQ(rectangle.size[0], 640);
  EXPECT_EQ(rectangle.v[1], 0.1);
  EXPECT_EQ(rectangle.display, 7);
  EXPECT_EQ(rectangle.contrast, 60);
  // Handles are hexadecimal in the file, so "2A" is 0x2A.
  EXPECT_EQ(HandleValue(rectangle.definition), 0x2Au);
  EXPECT_EQ(HandleValue(rectangle.reactor), 0x2Bu);
  EXPECT_EQ(rectangle.clipCount, 2);
  // Two corners fit in the record, so a rectangular boundary has no stream.
  EXPECT_EQ(rectangle.clipVertices, nullptr);
  EXPECT_EQ(std::vector<double>(rectangle.corners, rectangle.corners + 4),
            (std::vector<double>{-0.5, -0.5, 639.5, 479.5}));
  const ImageData& polygon = file.entities[2].data->image;
  EXPECT_EQ(polygon.clipCount, 5);
  // Five vertices of two doubles each, the first repeated at the end.
  EXPECT_EQ(file.Doubles(polygon.clipVertices).size(), 10u);
  const ImageData& short_ = file.entities[3].data->image;
  // A thousand vertices are announced; (3, 4) is complete, and the x of 5 without its y is
  // dropped. The count must not be taken from the file.
  EXPECT_EQ(short_.clipCount, 1);
  EXPECT_EQ(file.Doubles(short_.clipVertices), (std::vector<double>{3, 4}));

  const Ole2FrameData& frame = file.entities[4].data->ole2frame;
  EXPECT_EQ(frame.version, 2);
  EXPECT_EQ(frame.upperLeft[1], 5);
  EXPECT_EQ(frame.lowerRight[0], 5);
  // The two 310 groups, of four and two bytes, are joined into one run as long as group 90 says.
  EXPECT_EQ(frame.dataLength, 6);
  EXPECT_EQ(file.Bytes(frame.data), std::string("\x01\x02\x03\x04\x0A\x0B", 6));
  // The LINE after the frame has no groups at all and still counts as an entity.
  EXPECT_EQ(file.entities[5].header.type, kEntityLine);
}

TEST(DxfEntityReader, Hatches) {
  Loaded file(R12File({
      {0, "HATCH"}, {10, "0"}, {20, "0"}, {30, "2"}, {210, "0"}, {220, "0"}, {230, "-1"}, {2, "ANSI31"}, {70, "0"},
      {71, "1"}, {91, "2"},
      // A polyline path with bulges and one source object.
      {92, "2"}, {72, "1"}, {73, "1"}, {93, "2"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "4"}, {20, "0"}, {42, "0"},
      {97, "1"}, {330, "1F"},
      // An edge path: a line, an arc, an elliptic arc from 270 to 90 degrees, a spline.
      {92, "5"}, {93, "4"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
      {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}, {73, "1"},
      {72, "3"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "0"}, {40, "0.5"}, {50, "270"}, {51, "90"}, {73, "1"},
      {72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}, {95, "2"}, {96, "1"}, {40, "0"}, {40, "1"}, {10, "5"}, {20, "6"},
      {97, "0"},
      {75, "0"}, {76, "1"}, {52, "45"}, {41, "2"}, {77, "0"}, {78, "1"},
      {53, "45"}, {43, "0"}, {44, "0"}, {45, "-1"}, {46, "1"}, {79, "2"}, {49, "0.5"}, {49, "-0.25"},
      {47, "0.1"}, {98, "1"}, {10, "1"}, {20, "1"},
      // Three paths announced, the entity ends inside the second.
      {0, "HATCH"}, {2, "SOLID"}, {70, "1"}, {91, "3"}, {92, "2"}, {72, "0"}, {73, "1"}, {93, "1"}, {10, "7"},
      {20, "8"}, {97, "0"}, {92, "2"}, {72, "0"}, {73, "1"}, {93, "9"}, {10, "1"},
      {0, "LINE"}}));
  ASSERT_EQ(file.entities.size(), 3u);
  const HatchData& hatch = file.entities[0].data->hatch;
  EXPECT_STREQ(hatch.pattern, "ANSI31");
  // The z of the first point, group 30, is the elevation. The extrusion of -1 does not change its
  // sign.
  EXPECT_EQ(hatch.elevation[2], 2);
  EXPECT_EQ(hatch.pathCount, 2);
  EXPECT_EQ(hatch.patternLines, 1);
  EXPECT_EQ(hatch.seedCount, 1);
  EXPECT_EQ(hatch.pixelSize, 0.1);  // a derived path (flag 0x04) was read
  EXPECT_NEAR(hatch.patternAngle, kPi / 4, 1e-12);
  // The mirrored extrusion is kept, flagged like any other entity's.
  EXPECT_NE(file.entities[0].header.flags & kEntityExtruded, 0);
  EXPECT_EQ(file.entities[0].header.extrusion[2], -1);
  EXPECT_EQ(file.Doubles(hatch.seeds), (std::vector<double>{1, 1}));
  std::string sources = file.Bytes(hatch.sources);
  // One source handle takes eight bytes, the highest first, so 1F is in the last one.
  ASSERT_EQ(sources.size(), 8u);
  EXPECT_EQ(u8(sources[7]), 0x1F);

  std::string expected;
  const auto put = [&expected](auto value) { expected.append(reinterpret_cast<const char*>(&value), sizeof value); };
  // A polyline path starts with its flags, whether it has bulges, whether it is closed, and its
  // number of vertices.
  put(i32(2)), put(i16(1)), put(i16(1)), put(i32(2));
  // With bulges each vertex is x, y and bulge.
  for (double v : {0.0, 0.0, 0.5, 4.0, 0.0, 0.0}) put(v);
  // The number of source objects ends each path; the handles themselves are in the sources stream.
  put(i32(1));
  // An edge path starts with its flags, 5, and the number of its edges. Each edge then begins with
  // a byte for its kind.
  put(i32(5)), put(i32(4));
  put(u8(1)), put(0.0), put(0.0), put(1.0), put(0.0);
  const double degree = 0.017453292519943334;
  // The angles are degrees in the file and radians in the stream.
  put(u8(2)), put(0.0), put(0.0), put(1.0), put(0.0), put(90 * degree), put(i16(1));
  // The start's parameter, atan2(-1, 0), is negative: both move on by a turn.
  const auto parameter = [degree](double a) { return std::atan2(std::sin(a * degree), 0.5 * std::cos(a * degree)); };
  // Makes sure the case meant here is really the one tested: with a start that was not negative,
  // the turn added below would be wrong.
  ASSERT_LT(parameter(270), 0);
  // The stream holds ellipse parameters and not angles. The start is about -1.571 and becomes
  // 4.712; the end moves from 1.571 to 7.854, so it stays after the start.
  put(u8(3)), put(0.0), put(0.0), put(2.0), put(0.0), put(0.5), put(parameter(270) + 2 * kPi),
      put(parameter(90) + 2 * kPi), put(i16(1));
  // Degree, rational, periodic, then the numbers of knots and control points, the knots 0 and 1
  // and the point (5, 6). No weights follow, as the spline is not rational.
  put(u8(4)), put(i32(3)), put(i16(0)), put(i16(0)), put(i32(2)), put(i32(1)), put(0.0), put(1.0), put(5.0),
      put(6.0);
  put(i32(0));
  const std::string boundary = file.Bytes(hatch.boundary);
  // The lengths are compared first, so a missing or extra field shows as a difference in size.
  ASSERT_EQ(boundary.size(), expected.size());
  EXPECT_EQ(boundary, expected);

  std::string pattern;
  const auto add = [&pattern](auto value) { pattern.append(reinterpret_cast<const char*>(&value), sizeof value); };
  // Angle, base point, offset, number of dashes and the dashes. Offset and dashes are as the file
  // gives them; the scale of 2 from group 41 is not applied.
  add(45 * 0.017453292519943334), add(0.0), add(0.0), add(-1.0), add(1.0), add(i16(2)), add(0.5), add(-0.25);
  EXPECT_EQ(file.Bytes(hatch.patternStream), pattern);

  const HatchData& cut = file.entities[1].data->hatch;
  // The second path announces nine vertices and ends after one x, so it is taken back whole, and
  // only the first path counts.
  EXPECT_EQ(cut.pathCount, 1);
  // Flags, bulge mark, closed mark, number of vertices, one vertex of x and y, and the number of
  // sources: 32 bytes, with nothing left of the broken path.
  EXPECT_EQ(file.Bytes(cut.boundary).size(), 4u + 2 + 2 + 4 + 16 + 4);
  EXPECT_EQ(file.entities[2].header.type, kEntityLine);
}

TEST(DxfEntityReader, PolylinesAreGatheredFromAFile) {
  Loaded file(R12File({{0, "POLYLINE"}, {66, "1"}, {70, "0"}, {0, "VERTEX"}, {10, "0"}, {20, "0"}, {0, "VERTEX"},
                       {10, "1"}, {20, "0"}, {0, "VERTEX"}, {10, "1"}, {20, "1"}, {0, "SEQEND"}}));
  ASSERT_EQ(file.entities.size(), 1u);
  // The POLYLINE, its vertices and the SEQEND become one lightweight polyline. Its type is a class
  // number, which is looked up in the drawing.
  EXPECT_EQ(file.entities[0].header.type, file.drawing->classNumbers[kClassLwPolyline]);
  EXPECT_EQ(file.entities[0].data->lwpolyline.vertexCount, 3);
}

}  // namespace

namespace {

// An R13 file: the class "MYTHING", the two layout blocks, the entities given and the objects a
// drawing of R13 needs.
std::string R13File(const std::string& version, const Groups& entities) {
  // The handles tie the sections together: BLOCK_RECORD 1F belongs to the model space block, and
  // dictionary C leads through 17 to the multiline style 18. Entities passed in need handles not
  // used here. The flags 12 of XREF are 4 for an external reference and 8 for an overlay.
  return Text({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}, {9, "$HANDSEED"}, {5, "FFFF"},
               {0, "ENDSEC"}}) +
         Text({{0, "SECTION"}, {2, "CLASSES"}, {0, "CLASS"}, {1, "MYTHING"}, {2, "MyThing"}, {3, "Someone"},
               {90, "0"}, {280, "0"}, {281, "1"}, {0, "ENDSEC"}}) +
         Text({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {100, "AcDbSymbolTable"},
               {70, "1"}, {0, "LAYER"}, {5, "10"}, {2, "0"}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"},
               {0, "ENDTAB"}, {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"}, {100, "AcDbSymbolTable"}, {70, "2"},
               {0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*MODEL_SPACE"}, {0, "BLOCK_RECORD"}, {5, "1B"},
               {2, "*PAPER_SPACE"}, {0, "BLOCK_RECORD"}, {5, "30"}, {2, "XREF"}, {0, "ENDTAB"}, {0, "ENDSEC"}}) +
         Text({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "*MODEL_SPACE"}, {70, "0"},
               {10, "0"}, {20, "0"}, {30, "0"}, {0, "ENDBLK"}, {5, "21"}, {8, "0"}, {0, "BLOCK"}, {5, "1C"},
               {8, "0"}, {2, "*PAPER_SPACE"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "ENDBLK"},
               {5, "1D"}, {8, "0"}, {0, "BLOCK"}, {5, "31"}, {8, "0"}, {2, "XREF"}, {70, "12"}, {10, "0"},
               {20, "0"}, {30, "0"}, {1, "other.dwg"}, {0, "ENDBLK"}, {5, "32"}, {8, "0"}, {0, "ENDSEC"}}) +
         Text({{0, "SECTION"}, {2, "ENTITIES"}}) + Text(entities) + Text({{0, "ENDSEC"}}) +
         Text({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {3, "ACAD_MLINESTYLE"},
               {350, "17"}, {0, "DICTIONARY"}, {5, "17"}, {330, "C"}, {3, "STANDARD"}, {350, "18"},
               {0, "MLINESTYLE"}, {5, "18"}, {330, "17"}, {2, "STANDARD"}, {70, "0"}, {3, ""}, {62, "256"}, {51, "90"}, {52, "90"}, {71, "0"},
               {0, "ENDSEC"}, {0, "EOF"}});
}

TEST(DxfEntityReader, DeclaredClassesAndProxies) {
  Loaded file(R13File("AC1012", {{0, "MYTHING"}, {5, "40"}, {8, "0"}, {100, "AcDbEntity"}, {100, "MyThing"},
                                 {70, "3"}, {330, "1F"}, {0, "ACAD_PROXY_ENTITY"}, {5, "41"}, {8, "0"}, {90, "498"},
                                 {91, "501"}, {0, "LINE"}, {5, "42"}, {8, "0"}, {10, "1"}, {20, "1"}}));
  ASSERT_EQ(file.entities.size(), 3u);
  const EntityHeader& mything = file.entities[0].header;
  const ClassEntityData& encoded = file.entities[0].data->classEntity;
  // The class is declared but has no reader of its own, so its entity becomes a proxy with the
  // groups encoded in a bit stream.
  EXPECT_EQ(mything.type, kProxyEntity);
  EXPECT_EQ(encoded.identifierCount, 1);
  // The 330 reference is kept apart from the data, as one identifier of eight bytes.
  EXPECT_EQ(file.Bytes(encoded.identifiers).size(), 8u);
  // The bit stream begins with bit-longs 498 and 500 (the first class): two bits 00, then the
  // four bytes, low first.
  const std::string bytes = file.Bytes(encoded.data);
  // Two bit-longs of 2 + 32 bits make 68 bits, which need nine bytes.
  ASSERT_GE(bytes.size(), 9u);
  std::size_t at = 0;
  const auto bit = [&] {
    // Bits count from the high end of each byte: bit 9 is in byte 1, shifted down by 6.
    const int value = (u8(bytes[at / 8]) >> (7 - at % 8)) & 1;
    ++at;
    return value;
  };
  const auto bitLong = [&] {
    // Both bits must be 0, so the order in which the two calls are made does not matter.
    EXPECT_EQ(bit() * 2 + bit(), 0);
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b) {
      std::uint32_t byte = 0;
      for (int k = 0; k < 8; ++k) byte = byte * 2 + std::uint32_t(bit());
      // The low byte comes first: 498 is 0x1F2 and arrives as F2, 01, 00, 00.
      value |= byte << (8 * b);
    }
    return value;
  };
  EXPECT_EQ(bitLong(), 498u);
  EXPECT_EQ(bitLong(), 500u);
  // The size is in bits; more than 68 means that data of the entity follows the two numbers.
  EXPECT_GT(encoded.dataSize, 68);
  // The proxy entity is 498 too, its class number kept as read.
  EXPECT_EQ(file.entities[1].header.type, kProxyEntity);
  EXPECT_EQ(file.entities[1].data->classEntity.classNumber, 501);
  EXPECT_EQ(file.entities[2].header.type, kEntityLine);
  EXPECT_EQ(HandleValue(file.entities[2].header.handle), 0x42u);
  // The layout blocks take their BLOCK_RECORD entries' Handles.
  EXPECT_EQ(HandleValue(file.drawing->modelSpaceBlock), 0x1Fu);
}

TEST(DxfEntityReader, OverlaysAndOverfullExtendedData) {
  // An AC1014 block flagged 8 is an overlay; extended data past the buffer is dropped whole
  // groups at a time and the load goes on.
  Groups line = {{0, "LINE"}, {5, "50"}, {8, "0"}, {10, "1"}, {1001, "ACAD"}};
  // A hundred strings of 250 characters are 25000 bytes, well past a buffer of 16384.
  for (int i = 0; i < 100; ++i) line.push_back({1000, std::string(250, 'a' + i % 26)});
  Loaded file(R13File("AC1014", line));
  // The entity itself is kept, although part of its extended data is not.
  ASSERT_EQ(file.entities.size(), 1u);
  const i32 kept = TempStreamLength(file.entities[0].header.xdata);
  // A good part of the strings must remain: the overflow ends the gathering but does not discard
  // what was taken before.
  EXPECT_GT(kept, 8000);
  EXPECT_LT(kept, 16384 + 100 * 8);
  BlockHeader block{};
  toolkit::Handle xref{};
  // The name gives the handle, and the handle gives the header with the overlay mark.
  ASSERT_EQ(FindBlockHeaderByName(file.drawing, "XREF", &xref), 1);
  ASSERT_EQ(FindBlockHeaderByHandle(file.drawing, xref, &block), 1);
  EXPECT_EQ(block.overlay, 1);
}

}  // namespace
