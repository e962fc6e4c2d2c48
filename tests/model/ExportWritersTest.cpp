// The object's own export writers: DXF text, faces handed to the drawing exporter, Claris CAD
// line records and Radiance text; the DXF read back by an independent reader (python3-ezdxf)
// when it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AppResources.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DataFileWriter.h"
#include "DrawingExporter.h"
#include "DxfText.h"
#include "OpeningTestSupport.h"
#include "VLPolyline.h"

namespace {

using modeltest::ObjectPtr;
using modeltest::ShownPhase;
using modeltest::WrittenText;

// The layer name drawn from this phase differs only in case, since the hyphen survives, so the
// expected DXF texts can use kLayer directly.
constexpr const char* kPhaseName = "Ground-level";
constexpr const char* kLayer = "GROUND-LEVEL";

// The width of 5 pads only the short words: 0 already fills it as "0.000", while infinity comes
// out as "  inf" with two leading spaces. The buffer must hold 1e300, which prints 301 digits
// before the point.
std::string Fixed(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%5.3f", value);
  return text;
}

// "code\nvalue\n" for the three groups of a point in inches, y reversed.
std::string PointGroups(int firstCode, const Vector3d& p) {
  // The codes of one point lie ten apart: first code 11 gives 11, 21 and 31. A y of 0 times -12 is
  // negative zero, so it appears as "-0.000", and the writers must give that sign too.
  return std::to_string(firstCode) + "\n" + Fixed(p.x * 12) + "\n" + std::to_string(firstCode + 10) + "\n" +
         Fixed(p.y * -12) + "\n" + std::to_string(firstCode + 20) + "\n" + Fixed(p.z * 12) + "\n";
}

// Phase 1 is the one a ShownPhase holds, so a caller needs a ShownPhase alive while it exports;
// without a visible phase the writers put out nothing.
ObjectPtr ObjectOf(const std::vector<Vector3d>& vertices, const std::vector<std::vector<SInt16>>& faces) {
  ObjectPtr object = modeltest::NewObject();
  object->SetPhase(1);
  modeltest::SetGeometry(object.get(), vertices, faces);
  return object;
}

// Same phase rule as ObjectOf, with the six-faced block as geometry and its colour left as
// created.
ObjectPtr Block() {
  ObjectPtr object = modeltest::NewObject();
  object->SetPhase(1);
  modeltest::MakeBlock(object.get());
  return object;
}

// Returns everything the writer put into a file of its own, so two results can be compared as
// strings.
std::string Edges(VLUser3DObject* o) {
  return WrittenText([o](std::FILE* f) { o->WriteDXFEdges(f); });
}
std::string Faces(VLUser3DObject* o) {
  return WrittenText([o](std::FILE* f) { o->WriteDXFFaces(f); });
}
std::string Outline(VLUser3DObject* o) {
  return WrittenText([o](std::FILE* f) { o->WriteDXFOutline(f); });
}

// ---- Layer names ----

TEST(LayerNames, FollowThePhaseNameInCapitalsWithEveryOtherByteAsDollar) {
  // A space turns into an underscore, yet an underscore in the name turns into a dollar, as
  // "a$z_9" shows. The byte 0xE9 is outside ASCII and gives one dollar, and 255 characters pass
  // through uncut.
  const struct {
    std::string phase, layer;
  } cases[] = {
      {"Floor 2 (new)", "FLOOR_2_$NEW$"},
      {"Ground-level", "GROUND-LEVEL"},
      {"Caf\xE9", "CAF$"},
      {"a$z_9", "A$Z$9"},
      {std::string(255, 'q'), std::string(255, 'Q')},
  };
  // The object gets no phase of its own, because LayerNameOfPhase works from the number it is
  // given.
  ObjectPtr object = modeltest::NewObject();
  for (const auto& c : cases) {
    // Lives for one turn of the loop only, so each case starts with a fresh phase list and none is
    // left for the check after the loop.
    ShownPhase phase(c.phase);
    EXPECT_EQ(std::string(object->LayerNameOfPhase(1)), c.layer) << c.phase;
    // A phase the list does not hold has no name either.
    EXPECT_STREQ(object->LayerNameOfPhase(2), "");
  }
  EXPECT_STREQ(object->LayerNameOfPhase(1), "") << "no phase list";
}

// ---- DXF text ----

TEST(DxfNumbers, ReadAsPrintfWritesThemWithThreeDecimals) {
  // The fixed seed makes a failing value come up again on the next run.
  std::mt19937_64 random(49);
  // The awkward values come first: both zeros, numbers near a half in the third decimal, where the
  // binary value decides the rounding, -1e-300, which must keep its sign as "-0.000", one close to
  // a carry through all its digits, and the non-finite ones.
  std::vector<double> values = {0.0,     -0.0,    0.0005,      -0.0005,      0.0015,   2.5e-4,   1e300,
                                -1e-300, 12.3456, -99999.9995, std::nan(""), INFINITY, -INFINITY};
  std::uniform_real_distribution<double> spread(-2e5, 2e5);
  // Dividing by 1 up to 2^19 spreads the sizes: the largest values stay near 2e5, while those
  // divided by 524288 are below 0.4, where the three decimals hold few digits.
  for (int i = 0; i < 20000; ++i) values.push_back(spread(random) / double(1 << (i % 20)));
  for (double v : values) {
    std::string text;
    dxftext::AppendNumber(text, v);
    // An assertion rather than an expectation, so that a broken formatter stops at its first wrong
    // value and does not report thousands.
    ASSERT_EQ(text, Fixed(v) + "\n") << v;
  }
}

TEST(DxfWriters, WriteEachCaseAsTheTableGivesIt) {
  ShownPhase phase(kPhaseName);
  const std::string layer = kLayer;
  const Vector3d a{1, 2, 3}, b{1, 2, 4};
  const std::vector<Vector3d> square = {{0, 0, 0}, {1.5, 0, 0}, {1.5, -2.25, 0.5}, {0, -2.25, 0.5}};
  const std::vector<Vector3d> pentagon = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}};

  // Edges: y reversed, like the face writers.
  ObjectPtr edge = ObjectOf({a, b}, {{0, 1}});
  // Traced for the first end: (1, 2, 3) times 12 with y reversed is 12, -24, 36 under codes 10,
  // 20, 30. The second end differs only in z, 4 * 12 = 48, under codes 11, 21, 31.
  EXPECT_EQ(
      Edges(edge.get()),
      "0\nLINE\n8\n" + layer + "\n62\n1\n10\n12.000\n20\n-24.000\n30\n36.000\n11\n12.000\n21\n-24.000\n31\n48.000\n");

  ObjectPtr quad = ObjectOf(square, {{0, 1, 2, 3}});
  std::string expected = "0\n3DFACE\n8\n" + layer + "\n70\n15\n";
  // Corner k takes the codes 10 + k, 20 + k and 30 + k, so the four corners of one 3DFACE never
  // share a code.
  for (int k = 0; k < 4; ++k) expected += PointGroups(10 + k, square[std::size_t(k)]);
  EXPECT_EQ(Faces(quad.get()), expected);

  ObjectPtr triangle = ObjectOf(square, {{0, 1, 2}});
  expected = "0\n3DFACE\n8\n" + layer + "\n70\n15\n";
  // A 3DFACE has four corners, so a triangle repeats its last one: k = 3 takes vertex 2 again.
  for (int k = 0; k < 4; ++k) expected += PointGroups(10 + k, square[std::size_t(k < 3 ? k : 2)]);
  EXPECT_EQ(Faces(triangle.get()), expected);

  ObjectPtr five = ObjectOf(pentagon, {{0, 1, 2, 3, 4}});
  expected = "0\nPOLYLINE\n66\n1\n8\n" + layer + "\n70\n9\n71\n0\n72\n5\n";
  // Five corners do not fit a 3DFACE, so the face becomes a POLYLINE. Each corner is a VERTEX
  // entity of its own, which is why the codes start at 10 every time, and SEQEND closes the run.
  for (const Vector3d& p : pentagon) expected += "0\nVERTEX\n8\n0\n" + PointGroups(10, p) + "70\n32\n";
  expected += "0\nSEQEND\n";
  EXPECT_EQ(Faces(five.get()), expected);

  // A degenerate face writes nothing; the face after it still comes.
  ObjectPtr mixed = ObjectOf(square, {{0, 1, 0}, {0, 1, 2, 3}});
  // The loop 0, 1, 0 names only two different vertices. Equality with the plain quad's text shows
  // that the skipped face leaves no header or other trace behind.
  EXPECT_EQ(Faces(mixed.get()), Faces(quad.get()));

  // The outline: the pane points of the last projection, y reversed, z 0.
  modeltest::ProjectAsPlan(five.get());
  five->SetArrayPointers();
  // A depth that would show up in the text if the writer passed it on; the expected z stays 0.000.
  five->screenPoints[2].z = 77.0;
  expected = "0\nPOLYLINE\n66\n1\n8\n" + layer + "\n70\n9\n71\n0\n72\n5\n";
  // The plan has 100 pixels to the unit and the writer multiplies by 12, hence 1200: the corner
  // (3, 1) is written as 3600 and -1200.
  for (const Vector3d& p : pentagon)
    expected += "0\nVERTEX\n8\n0\n10\n" + Fixed(p.x * 1200) + "\n20\n" + Fixed(p.y * -1200) + "\n30\n0.000\n70\n32\n";
  expected += "0\nSEQEND\n";
  EXPECT_EQ(Outline(five.get()), expected);
  EXPECT_EQ(Outline(mixed.get()).find("72\n3\n"), std::string::npos) << "no outline of a degenerate face";
}

// ---- The drawing exporter ----

struct RecordingExporter : DrawingExporter {
  // One line of text per call, in the order the calls came, so a test can compare what was
  // exported and the sequence in one go.
  std::vector<std::string> calls;
  void SelectLayer(const char* name) override { calls.push_back(std::string("layer ") + name); }
  // The faces index into one shared vertex array, so the coordinates are looked up and written out
  // here. The text then stays valid after the caller's arrays are gone. A bar opens each face and
  // keeps neighbouring loops apart.
  void WriteFaces(const Vector3d* vertices, const FaceRecord* faces, SInt16 faceCount) override {
    std::ostringstream call;
    call << "faces " << faceCount;
    for (SInt16 f = 0; f < faceCount; ++f) {
      call << " |";
      for (SInt16 k = 0; k < faces[f].loopCount; ++k) {
        const Vector3d& p = vertices[LoopEntries(faces[f])[k]];
        call << " " << p.x << "," << p.y << "," << p.z;
      }
    }
    calls.push_back(call.str());
  }
  std::int16_t WritePolyline(const Vector3d* points, SInt16 count, bool closed) override {
    std::ostringstream call;
    call << "polyline " << count << (closed ? " closed" : " open");
    for (SInt16 i = 0; i < count; ++i) call << " " << points[i].x << "," << points[i].y << "," << points[i].z;
    calls.push_back(call.str());
    // The text in calls rounds to six significant digits; this copy keeps the exact doubles for
    // comparison with ==.
    polylines.emplace_back(points, points + count);
    return 0;
  }
  std::vector<std::vector<Vector3d>> polylines;
};

TEST(DrawingFaces, BothExportsSelectThePhaseLayerThenHandOverEveryFace) {
  ShownPhase phase(kPhaseName);
  // The same triangle in both directions: the second face must arrive as 2, 1, 0, so a writer that
  // sorted or turned loops would be noticed.
  ObjectPtr object = ObjectOf({{0, 0, 0}, {1, 0, 0}, {1, 2, 3}}, {{0, 1, 2}, {2, 1, 0}});
  RecordingExporter model, view;
  object->WriteToDrawing(&model);
  object->WriteViewToDrawing(&view);
  // Both faces come in a single WriteFaces call, and the layer is selected before it.
  const std::vector<std::string> expected = {"layer GROUND-LEVEL", "faces 2 | 0,0,0 1,0,0 1,2,3 | 1,2,3 1,0,0 0,0,0"};
  EXPECT_EQ(model.calls, expected);
  EXPECT_EQ(view.calls, expected);
}

TEST(DrawingFaces, FlatOutlinesAndOwnersWithOpeningsWriteTheirOutlinesAsPolylines) {
  ShownPhase phase(kPhaseName);
  // A flat outline: one polyline, open or closed as the outline is; under two vertices nothing.
  for (const UInt8 closed : {UInt8(0), UInt8(1)}) {
    auto outline = std::unique_ptr<VLPolyline, modeltest::ObjectDeleter>(new VLPolyline);
    outline->InitStorage();
    modeltest::SetGeometry(outline.get(), {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {}, false);
    // The flag is set on the finished outline, so the only difference between the two rounds is
    // whether the exporter hears "closed" or "open".
    outline->closed = closed;
    outline->SetPhase(1);
    RecordingExporter exporter;
    outline->WriteToDrawing(&exporter);
    EXPECT_EQ(exporter.calls, (std::vector<std::string>{
                                  "layer GROUND-LEVEL",
                                  std::string("polyline 3 ") + (closed ? "closed" : "open") + " 0,0,0 2,0,0 2,1,0"}));
  }

  // A wall without openings hands over its faces; with a window, each face's outline with the
  // window's hole as a closed polyline, then the window's own faces.
  openingtest::OwnerPtr wall = openingtest::Wall();
  wall->SetPhase(1);
  RecordingExporter plain;
  wall->WriteToDrawing(&plain);
  // One call for the layer and one for the faces. It has to be an assertion, since the next line
  // indexes the second call.
  ASSERT_EQ(plain.calls.size(), 2u);
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(plain.calls[1].rfind("faces 6", 0), 0u);
  CRectangularOpening* window = openingtest::Window(wall.get(), 2, 1, 4, 2.5);
  ASSERT_NE(window, nullptr);
  RecordingExporter holed;
  wall->WriteViewToDrawing(&holed);
  // One polyline for each face of the wall, counted before the loop below uses the index as a face
  // number.
  ASSERT_EQ(holed.polylines.size(), std::size_t(wall->faceCount));
  // FacePolygon gives the outline with the hole worked in, and the points must be equal to the
  // last bit and in the same order.
  for (std::size_t f = 0; f < holed.polylines.size(); ++f)
    EXPECT_EQ(holed.polylines[f], wall->FacePolygon(SInt16(f))) << "face " << f;
  // The window's faces come after all of the wall's polylines, as an ordinary WriteFaces call.
  EXPECT_EQ(holed.calls.back().rfind("faces " + std::to_string(window->faceCount), 0), 0u) << holed.calls.back();
}

// ---- Claris CAD ----

struct RecordingWriter : DataFileWriter {
  std::vector<unsigned char> bytes;
  // Appends, so the records of one export lie one after another and record n starts at byte 32 *
  // n.
  void WriteBytes(const void* data, long count) override {
    const auto* b = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), b, b + count);
  }
  // Builds the value from single bytes, lowest first, so the result does not depend on the byte
  // order of the machine. The shifts are done unsigned, because a high byte such as 0xFF would
  // otherwise be shifted into the sign bit.
  SInt32 Long(std::size_t record, std::size_t offset) const {
    UInt32 v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= UInt32(bytes[32 * record + offset + i]) << (8 * i);
    return SInt32(v);
  }
  UInt16 Word(std::size_t record, std::size_t offset) const {
    return UInt16(bytes[32 * record + offset] | bytes[32 * record + offset + 1] << 8);
  }
};

// One edge from a to b, projected as the Claris export projects it: in model units, here the
// plan's x and y (the records take the projected points, not the vertices).
ObjectPtr ClarisEdge(const Vector3d& a, const Vector3d& b) {
  ObjectPtr object = ObjectOf({a, b}, {{0, 1}});
  object->BuildViewCache();
  // Must come before the vertices are overwritten below, since the projected points are taken from
  // them.
  for (SInt16 i = 0; i < 2; ++i) object->screenPoints[i] = Vector3d{object->vertices[i].x, object->vertices[i].y, 0};
  object->SetArrayPointers();
  // Both vertices get the same unrelated point. A writer that read the model instead of the
  // projection would see an edge without length and wrong coordinates.
  for (SInt16 i = 0; i < 2; ++i) object->vertices[i] = Vector3d{-7, 40, 13};
  return object;
}

TEST(ClarisLines, WriteEachEdgeAsALittleEndianRecordOfFixedPoints) {
  ShownPhase phase;
  // One model unit in the record: 1179648 is 18 * 65536, so 1.5 units are 27 * 65536, or
  // 0x001B0000.
  constexpr SInt32 K = 1179648;
  RecordingWriter writer;
  ObjectPtr edge = ClarisEdge({0.5, 0.25, 0}, {2, 3, 9});
  // The two numbers are added to x and y before scaling: x becomes 1.5 and 3, y becomes -0.25 and
  // 2.5. The result is the count of records written.
  ASSERT_EQ(edge->WriteClarisLines(&writer, 1.0, -0.5), 1);
  // Each end is stored with y before x, lowest byte first. The negative y1 checks the two's
  // complement form: -294912 is 0xFFFB8000.
  const unsigned char expected[32] = {0x00, 0x80, 0xFB, 0xFF,  // y1 = (0.25 - 0.5) K = -294912
                                      0x00, 0x00, 0x1B, 0x00,  // x1 = 1.5 K
                                      0x00, 0x00, 0x2D, 0x00,  // y2 = 2.5 K
                                      0x00, 0x00, 0x36, 0x00,  // x2 = 3 K
                                      0x02, 0x00, 0x01, 0x00, 0x02, 0x40, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(writer.bytes.size(), 32u);
  EXPECT_EQ(std::memcmp(writer.bytes.data(), expected, 32), 0);
  // Reads the negative value through Long as well, so the cases below can rely on that helper.
  EXPECT_EQ(writer.Long(0, 0), -K / 4);

  // Exchanged ends, and truncation toward zero both ways.
  const struct {
    Vector3d a, b;
    // The record holds the smaller y and x first, whichever end they belong to; the flags tell how
    // to find the real ends again.
    SInt32 y1, x1, y2, x2;
    // Read off the cases, 2 is set throughout, 32 is added when the x values were exchanged and 64
    // when the y values were. From (3, 5) to (1, 2) both were, so 2 + 32 + 64 = 98. In the last
    // case 0.1 * 1179648 = 117964.8 loses its fraction on both sides of zero; rounding down would
    // give -117965.
    UInt16 flags;
  } cases[] = {
      {{1, 2, 0}, {3, 5, 0}, 2 * K, K, 5 * K, 3 * K, 2},
      {{3, 2, 0}, {1, 5, 0}, 2 * K, K, 5 * K, 3 * K, 34},
      {{3, 5, 0}, {1, 2, 0}, 2 * K, K, 5 * K, 3 * K, 98},
      {{1, 5, 0}, {3, 2, 0}, 2 * K, K, 5 * K, 3 * K, 66},
      {{-0.1, 0.1, 0}, {0.1, -0.1, 0}, -117964, -117964, 117964, 117964, 66},
  };
  for (const auto& c : cases) {
    RecordingWriter out;
    ObjectPtr line = ClarisEdge(c.a, c.b);
    ASSERT_EQ(line->WriteClarisLines(&out, 0, 0), 1);
    EXPECT_EQ(out.Long(0, 0), c.y1);
    EXPECT_EQ(out.Long(0, 4), c.x1);
    EXPECT_EQ(out.Long(0, 8), c.y2);
    EXPECT_EQ(out.Long(0, 12), c.x2);
    EXPECT_EQ(out.Word(0, 16), c.flags) << c.a.x << " " << c.a.y;
  }
}

TEST(ClarisLines, LeaveOutEdgesWithoutLengthOnTheScreen) {
  ShownPhase phase;
  // Edge 0-1 stands on end in the plan; 1-2 and 2-0 are drawn.
  ObjectPtr object = ObjectOf({{1, 2, 0}, {1, 2, 7}, {4, 2, 0}}, {{0, 1, 2}});
  modeltest::ProjectAsPlan(object.get());
  RecordingWriter writer;
  // Vertices 0 and 1 differ only in z and fall on one point of the plan, so two of the three edges
  // remain, at 32 bytes each.
  EXPECT_EQ(object->WriteClarisLines(&writer, 0, 0), 2);
  EXPECT_EQ(writer.bytes.size(), 64u);
}

TEST(ClarisLines, RefuseACoordinateTheRecordCannotHold) {
  ShownPhase phase;
  const struct {
    // The limit is the signed 32-bit range: 1820 * 1179648 = 2146959360 still fits below
    // 2147483647, while 1821 gives 2148139008. In the last case 1800 would fit alone, but the
    // offset of 21 brings it to 1821, so the check has to follow the addition.
    double x, offset;
    bool fits;
  } cases[] = {{1820, 0, true}, {1821, 0, false}, {-1821, 0, false}, {-1820, 0, true}, {1800, 21, false}};
  for (const auto& c : cases) {
    RecordingWriter writer;
    ObjectPtr line = ClarisEdge({0, 0, 0}, {c.x, 1, 0});
    if (c.fits) {
      EXPECT_EQ(line->WriteClarisLines(&writer, c.offset, 0), 1) << c.x;
      continue;
    }
    try {
      line->WriteClarisLines(&writer, c.offset, 0);
      // Reached only when no exception came, which would mean that an overflowing coordinate had
      // gone into a record.
      ADD_FAILURE() << c.x << " was written";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
      EXPECT_EQ(e.GetOSError(), ioErr);
    }
    // The refusal comes before the record's first byte, so the writer is not left with half a
    // record.
    EXPECT_TRUE(writer.bytes.empty()) << c.x;
  }
}

// ---- Hidden and invisible objects ----

TEST(ExportWriters, WriteNothingForAHiddenObjectOrOneWhosePhaseIsHidden) {
  ShownPhase phase(kPhaseName);
  // Both start visible in phase 1, and each then loses its visibility in a different way: one by
  // its own flag, the other through its phase.
  ObjectPtr hidden = Block(), elsewhere = Block();
  hidden->Hide();
  elsewhere->SetPhase(2);  // no record: not visible
  for (VLUser3DObject* object : {hidden.get(), elsewhere.get()}) {
    // Projected first, so that an empty outline or line export comes from the hiding and not from
    // a missing projection.
    modeltest::ProjectAsPlan(object);
    EXPECT_EQ(Edges(object), "");
    EXPECT_EQ(Faces(object), "");
    EXPECT_EQ(Outline(object), "");
    RecordingExporter exporter;
    object->WriteToDrawing(&exporter);
    object->WriteViewToDrawing(&exporter);
    // Not even the layer may be selected for an object that is not shown.
    EXPECT_TRUE(exporter.calls.empty());
    RecordingWriter writer;
    EXPECT_EQ(object->WriteClarisLines(&writer, 0, 0), 0);
    EXPECT_TRUE(writer.bytes.empty());
    VLArray names;
    SInt32 count = 0;
    // WriteRadiance needs two open files at once, so one capture runs inside the other: the inner
    // one holds the materials, the outer one the scene, and both must stay empty.
    EXPECT_EQ(WrittenText([&](std::FILE* scene) {
                EXPECT_EQ(WrittenText([&](std::FILE* materials) {
                            object->WriteRadiance(scene, materials, &names, &count, "x", nullptr);
                          }),
                          "");
              }),
              "");
    EXPECT_EQ(count, 0);
  }
}

// ---- Radiance ----

struct RadianceText {
  std::string scene, materials;
  // The count and names persist from one Write to the next. That is how a later object finds a
  // material already defined; a fresh RadianceText starts with none.
  SInt32 count = 0;
  VLArray names;
  void Write(VLUser3DObject* object, const char* name, D3TMaterialList* list) {
    std::string sceneText;
    // The scene is captured while the material file is still open, and each text is appended to
    // what earlier objects wrote.
    materials += WrittenText([&](std::FILE* materialFile) {
      sceneText = WrittenText(
          [&](std::FILE* sceneFile) { object->WriteRadiance(sceneFile, materialFile, &names, &count, name, list); });
    });
    scene += sceneText;
  }
};

TEST(RadianceWriter, DefinesEachMaterialOnceFromTheObjectsColour) {
  vlres::InstallApplicationResources();
  ShownPhase phase;
  D3TMaterialList list;
  list.AddMaterial(7, new D3TMaterial(&list, D3TMaterial::kProperties, Str255("Red Brick")));
  // Components run to 65535, and they appear undivided in the name of a material made from a
  // colour, such as none_65535_0_0.
  const RGBColor red{65535, 0, 0}, blue{0, 0, 65535};
  ObjectPtr a = Block(), b = Block(), brick = Block();
  a->SetColor(&red);
  b->SetColor(&red);
  brick->SetColor(&blue);
  // Matches the number the material was added under, so this object takes the name "Red Brick",
  // with the space written as an underscore, while its definition still uses the object's own
  // blue.
  brick->SetMaterialIndex(7);

  RadianceText out;
  out.Write(a.get(), "a", &list);
  // A full component is written as 0.899997 and an empty one as 0.013527, not as 1 and 0. The
  // brick below has the same two values with the large one in third place.
  EXPECT_EQ(out.materials, "void plastic none_65535_0_0\n0\n0\n5 0.899997 0.013527 0.013527 0.01 0.25\n\n");
  EXPECT_EQ(out.count, 1);
  out.Write(b.get(), "b", &list);
  EXPECT_EQ(out.count, 1) << "the same colour shares the definition";
  out.Write(brick.get(), "brick", &list);
  EXPECT_EQ(out.count, 2);
  // Cuts off the definitions before this one. If the name were missing, find would return npos and
  // substr would throw, which also fails the test.
  EXPECT_EQ(out.materials.substr(out.materials.find("void plastic Red_Brick")),
            "void plastic Red_Brick\n0\n0\n5 0.013527 0.013527 0.899997 0.01 0.25\n\n");
  EXPECT_NE(out.scene.find("none_65535_0_0 polygon faceb_0\n"), std::string::npos);
  // The polygon's name joins "face", the object's name, an underscore and the face number.
  EXPECT_NE(out.scene.find("Red_Brick polygon facebrick_5\n"), std::string::npos);
}

TEST(RadianceWriter, WritesEachFaceAsAPolygonWithYReversed) {
  ShownPhase phase;
  ObjectPtr block = Block();
  RadianceText out;
  out.Write(block.get(), "wall", nullptr);
  // No list is passed and no colour set, so the material is the black none_0_0_0. The last number
  // counts coordinates, not vertices: four corners of three make 12.
  std::string expected = "none_0_0_0 polygon facewall_3\n0\n0\n12\n";
  for (SInt16 v : modeltest::Loop(block.get(), 3)) {
    const Vector3d p = modeltest::VertexAt(block.get(), v);
    char line[200];
    std::snprintf(line, sizeof line, "\t\t%f %f %f\n", p.x, -p.y, p.z);
    expected += line;
  }
  // The added newline checks the blank line that ends each primitive.
  EXPECT_NE(out.scene.find(expected + "\n"), std::string::npos) << out.scene;
}

// A small reader of Radiance primitives: "modifier type identifier", then three argument lists,
// each a count and that many words.
struct Primitive {
  std::string modifier, type, name;
  // Only the third argument list is kept; the first two are read to get past them.
  std::vector<double> reals;
};

std::vector<Primitive> ReadPrimitives(const std::string& text) {
  std::istringstream in(text);
  std::vector<Primitive> read;
  Primitive p;
  // Ends when no three further words can be read, which is the normal end of the text. The reader
  // goes by words, so line breaks and tabs do not matter.
  while (in >> p.modifier >> p.type >> p.name) {
    for (int list = 0; list < 3; ++list) {
      int count = -1;
      // A missing or negative count must stop here, before it is used as the size of a vector.
      if (!(in >> count) || count < 0) {
        ADD_FAILURE() << "no count after " << p.name;
        return read;
      }
      std::vector<double> values(std::size_t(count), 0.0);
      for (double& v : values) in >> v;
      if (list == 2) p.reals = values;
    }
    // Checked once after all three lists, because a failed read makes every later one fail too.
    // Reaching the end of the text right after a complete last number does not count as a failure.
    if (in.fail()) {
      ADD_FAILURE() << "short list in " << p.name;
      return read;
    }
    read.push_back(p);
  }
  return read;
}

TEST(RadianceWriter, APrimitiveReaderFindsTheMaterialsAndPolygons) {
  ShownPhase phase;
  ObjectPtr block = Block(), pentagon = modeltest::NewObject();
  pentagon->SetPhase(1);
  modeltest::MakePrism(pentagon.get(), {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}});
  const RGBColor green{0, 65535, 0};
  pentagon->SetColor(&green);
  RadianceText out;
  out.Write(block.get(), "block", nullptr);
  out.Write(pentagon.get(), "prism", nullptr);

  const std::vector<Primitive> materials = ReadPrimitives(out.materials);
  // Two colours, so two definitions: the block's black and the prism's green.
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[1].name, "none_0_65535_0");
  EXPECT_EQ(materials[1].reals.size(), 5u);
  const std::vector<Primitive> polygons = ReadPrimitives(out.scene);
  // Six faces of the block, then two ends and five sides of the prism. The index of the top face
  // below depends on this count.
  ASSERT_EQ(polygons.size(), 6u + 7u);
  for (const Primitive& p : polygons) EXPECT_EQ(p.type, "polygon");
  // The pentagonal top: its loop's vertices, y reversed.
  const Primitive& top = polygons[6 + 5];
  EXPECT_EQ(top.name, "faceprism_5");
  const std::vector<SInt16> loop = modeltest::Loop(pentagon.get(), 5);
  ASSERT_EQ(top.reals.size(), 3 * loop.size());
  for (std::size_t k = 0; k < loop.size(); ++k) {
    const Vector3d p = modeltest::VertexAt(pentagon.get(), loop[k]);
    // The file holds six decimals, so the values can differ from the model in the seventh.
    EXPECT_NEAR(top.reals[3 * k], p.x, 1e-6);
    EXPECT_NEAR(top.reals[3 * k + 1], -p.y, 1e-6);
    EXPECT_NEAR(top.reals[3 * k + 2], p.z, 1e-6);
  }
}

// ---- Failed writes ----

TEST(ExportWriters, AFileThatFailsAnywhereEndsTheWriteWithAWriteError) {
  ShownPhase phase(kPhaseName);
  ObjectPtr prism = modeltest::NewObject();
  prism->SetPhase(1);
  modeltest::MakePrism(prism.get(), {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}});
  modeltest::ProjectAsPlan(prism.get());
  using Writer = std::function<void(std::FILE*)>;
  const struct {
    const char* name;
    Writer write;
  } writers[] = {
      {"edges", [&](std::FILE* f) { prism->WriteDXFEdges(f); }},
      {"faces", [&](std::FILE* f) { prism->WriteDXFFaces(f); }},
      {"outline", [&](std::FILE* f) { prism->WriteDXFOutline(f); }},
      {"radiance scene",
       [&](std::FILE* f) {
         // New names and a new count for every run. If they were kept, a later run would find the
         // material already defined and write a shorter text than the one it is compared with.
         VLArray names;
         SInt32 count = 0;
         modeltest::FilePtr materials(std::tmpfile());
         prism->WriteRadiance(f, materials.get(), &names, &count, "p", nullptr);
       }},
      {"radiance materials",
       [&](std::FILE* f) {
         VLArray names;
         SInt32 count = 0;
         modeltest::FilePtr scene(std::tmpfile());
         prism->WriteRadiance(scene.get(), f, &names, &count, "p", nullptr);
       }},
  };
  for (const auto& w : writers) {
    // The complete text from a file that does not fail; its length sets how many failure points
    // are tried.
    const std::string whole = WrittenText(w.write);
    ASSERT_FALSE(whole.empty()) << w.name;
    // Tries every length, including the full one: with room for all bytes the write must succeed,
    // and with one byte less it must fail.
    for (std::size_t room = 0; room <= whole.size(); ++room) {
      std::string taken;
      modeltest::FilePtr file = modeltest::FileFailingAfter(room, &taken);
      ASSERT_TRUE(file);
      bool failed = false;
      try {
        w.write(file.get());
      } catch (const DETException& e) {
        failed = true;
        EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
        EXPECT_EQ(e.GetOSError(), ioErr);
      }
      // The exception has to come from the write call itself, while the file is still open. A
      // writer that left the last buffered bytes to the closing of the file would miss the failure
      // and break this.
      EXPECT_EQ(failed, room < whole.size()) << w.name << " with room for " << room;
      // Whatever did get through must be the beginning of the full text, with nothing skipped or
      // repeated before the failure.
      EXPECT_EQ(taken, whole.substr(0, taken.size())) << w.name;
    }
  }
}

// ---- An independent reader ----

// The model point as the DXF text writes it: inches, y reversed.
std::string DxfPoint(const Vector3d& p) {
  char text[120];
  std::snprintf(text, sizeof text, "%.3f %.3f %.3f", p.x * 12, p.y * -12, p.z * 12);
  return text;
}

std::string Joined(const std::vector<Vector3d>& points) {
  std::string text;
  for (const Vector3d& p : points) {
    // The separator goes before every point but the first, so the list has no empty entry at its
    // end.
    if (!text.empty()) text += ';';
    text += DxfPoint(p);
  }
  return text;
}

std::vector<std::string> ReadBack(const std::string& entities) {
  // The audit covers the file as a whole; the comparison of the entities alone would not show
  // structural errors. An expectation is used because a function that returns a value cannot hold
  // a gtest assertion.
  EXPECT_EQ(modeltest::IndependentDxfAuditErrors(entities), 0);
  std::vector<std::string> read;
  for (const modeltest::DxfEntityRead& e : modeltest::ReadWithIndependentDxfReader(entities))
    read.push_back(e.type + " " + e.points);
  return read;
}

// What the reader should find of a solid without openings: a LINE per edge; a 3DFACE per face of
// three or four corners (the third repeated), a POLYLINE of the loop otherwise.
std::vector<std::string> Expected(VLUser3DObject* object, bool faces) {
  std::vector<std::string> lines;
  const std::vector<Vector3d> v = modeltest::Vertices(object);
  object->SetArrayPointers();
  if (!faces) {
    // The ends are joined in the order a, b, so the comparison also fixes the direction of each
    // line.
    for (SInt16 e = 0; e < object->edgeCount; ++e)
      lines.push_back("LINE " + Joined({v[object->edges[e].a], v[object->edges[e].b]}));
    return lines;
  }
  for (SInt16 f = 0; f < object->faceCount; ++f) {
    std::vector<Vector3d> corners;
    for (SInt16 i : modeltest::Loop(object, f)) corners.push_back(v[i]);
    const bool face3d = corners.size() == 3 || corners.size() == 4;
    // A triangle A, B, C is listed as A;B;C;C, just as the writer repeats the corner.
    if (corners.size() == 3) corners.push_back(corners[2]);
    lines.push_back((face3d ? "3DFACE " : "POLYLINE ") + Joined(corners));
  }
  return lines;
}

TEST(DxfWriters, AnIndependentReaderReadsEdgesAndFacesOfSolidsAsTheyAre) {
  if (!modeltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  ShownPhase phase(kPhaseName);
  ObjectPtr cube = Block(), pentagon = modeltest::NewObject();
  pentagon->SetPhase(1);
  modeltest::MakePrism(pentagon.get(), {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}});
  for (VLUser3DObject* object : {cube.get(), pentagon.get()}) {
    EXPECT_EQ(ReadBack(Edges(object)), Expected(object, false));
    EXPECT_EQ(ReadBack(Faces(object)), Expected(object, true));
  }

  // A wall with a window: the wall's edges, then the window's; every face a polyline or face
  // whose corners are vertices of the wall or the window.
  openingtest::OwnerPtr wall = openingtest::Wall();
  wall->SetPhase(1);
  CRectangularOpening* window = openingtest::Window(wall.get(), 2, 1, 4, 2.5);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> edges = Expected(wall.get(), false), windowEdges = Expected(window, false);
  // The order of insertion matters, because the lists are compared element by element.
  edges.insert(edges.end(), windowEdges.begin(), windowEdges.end());
  EXPECT_EQ(ReadBack(Edges(wall.get())), edges);
  std::vector<std::string> corners;
  for (const Vector3d& p : modeltest::Vertices(wall.get())) corners.push_back(DxfPoint(p));
  for (const Vector3d& p : modeltest::Vertices(window)) corners.push_back(DxfPoint(p));
  const std::vector<std::string> faces = ReadBack(Faces(wall.get()));
  // A hole adds no entity of its own: each wall face stays one entity, and the window adds its own
  // faces.
  EXPECT_EQ(faces.size(), std::size_t(wall->faceCount + window->faceCount));
  for (const std::string& face : faces) {
    // Drops the type word and the space after it, leaving the points separated by semicolons. They
    // are compared as text, which means equal to three decimals.
    std::istringstream points(face.substr(face.find(' ') + 1));
    for (std::string point; std::getline(points, point, ';');)
      EXPECT_NE(std::find(corners.begin(), corners.end(), point), corners.end()) << face;
  }
}

TEST(DxfWriters, EdgesFacesAndThePlanOutlineShowTheFootOfAnLEastWithNorthUp) {
  if (!modeltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  ShownPhase phase(kPhaseName);
  // The foot, x from 1 to 2, lies at the north end (model y from 0 to 1; the model's y runs
  // south, as the plan view shows it downward).
  ObjectPtr shape = modeltest::NewObject();
  shape->SetPhase(1);
  modeltest::MakeLExtrusion(shape.get());
  modeltest::ProjectAsPlan(shape.get());
  EXPECT_EQ(ReadBack(Edges(shape.get())), Expected(shape.get(), false));
  EXPECT_EQ(ReadBack(Faces(shape.get())), Expected(shape.get(), true));

  // The outline: each pane point (100 pixels to the unit, y down) with its y reversed.
  std::vector<std::string> outline;
  for (SInt16 f = 0; f < shape->faceCount; ++f) {
    std::string line = "POLYLINE ";
    for (SInt16 v : modeltest::Loop(shape.get(), f)) {
      const Vector3d p = modeltest::VertexAt(shape.get(), v);
      char point[120];
      // "POLYLINE " is nine characters long, so a longer line already holds a point and needs a
      // semicolon first.
      std::snprintf(point, sizeof point, "%s%.3f %.3f 0.000", line.size() > 9 ? ";" : "", p.x * 1200, p.y * -1200);
      line += point;
    }
    outline.push_back(line);
  }
  EXPECT_EQ(ReadBack(Outline(shape.get())), outline);

  // Read as a drawing with y up: every point east of the bar (x above 1 unit) lies in the
  // northern half.
  for (const std::string& text : {Edges(shape.get()), Faces(shape.get()), Outline(shape.get())}) {
    // Picks the length of one model unit in this text: 12 inches for edges and faces, 100 pixels *
    // 12 for the outline.
    const double unit = text == Outline(shape.get()) ? 1200 : 12;
    for (const modeltest::DxfEntityRead& e : modeltest::ReadWithIndependentDxfReader(text)) {
      std::istringstream points(e.points);
      for (std::string point; std::getline(points, point, ';');) {
        double x = 0, y = 0;
        std::istringstream(point) >> x >> y;
        // The small margin leaves out points on the bar's east side, at x = 1 unit, which may lie
        // in either half.
        if (x > unit + 1e-6) {
          // With y reversed the northern half runs from 0 down to -1 unit. The foot's corner (2,
          // 1) reads as (24, -12) and passes; a foot at the south end would reach -24.
          EXPECT_GE(y, -unit - 1e-6) << e.type << " " << point;
        }
      }
    }
  }
}

}  // namespace
