// The picture import: pictures recorded by the platform's recorder, each first walked by an opcode
// walker of this test's own (written apart from the player), then played through the import's
// procedures into a fresh model, one table of cases; and the unit shapes on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ByteReader.h"
#include "CCylinder.h"
#include "CFileImporter.h"
#include "DETException.h"
#include "Memory.h"
#include "ModelTestSupport.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "PictureImport.h"
#include "QuickDraw.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "VLPolyline.h"

namespace {

using modeltest::ObjectPtr;

// ---- The opcode walker ----

// Walks a version-2 picture: the header, then each opcode's data by its length, up to the end
// opcode, which must end the picture exactly. Only what the recorder writes is known here.
bool WalkPicture(const std::vector<unsigned char>& pict, std::string* why) {
  vlcore::ByteReader in(pict.data(), pict.size());
  in.Skip(10);  // size and frame
  // The comma runs the assignment to *why first and then yields false, so a failed walk returns
  // its reason in the same statement.
  if (in.U16() != 0x0011 || in.U16() != 0x02FF || in.U16() != 0x0C00) return *why = "no version 2 header", false;
  in.Skip(24);
  while (in.ok()) {
    // Opcodes start at even offsets from the start of the picture. After an opcode at 40 with one
    // byte of data the reader stands at 43, and the pad byte is skipped to reach 44.
    if (in.pos() & 1) in.Skip(1);
    const UInt16 op = in.U16();
    std::size_t n = 0;
    switch (op) {
      // The one way to succeed: the end opcode has been read and no byte is left after it.
      case 0x00FF:
        if (!in.AtEnd()) return *why = "bytes after the end opcode", false;
        return true;
      case 0x001E: n = 0; break;
      case 0x0004: n = 1; break;
      case 0x0003: case 0x0005: case 0x0008: case 0x000D: case 0x00A0: n = 2; break;
      case 0x0007: case 0x000B: n = 4; break;
      case 0x001A: case 0x001B: n = 6; break;
      case 0x0002: case 0x0009: case 0x000A: case 0x0020: n = 8; break;
      // A comment with data holds its kind, then its length, then that many bytes. The kind is
      // skipped, so for a scale comment n becomes 4.
      case 0x00A1: {
        in.Skip(2);
        n = in.U16();
        break;
      }
      // The size word counts its own two bytes, which are already read, so only the rest is
      // skipped. A size below 2 is refused first, because the unsigned subtraction would wrap to a
      // huge length.
      case 0x0001: case 0x0070: case 0x0071: case 0x0072: case 0x0073: case 0x0074: {
        const UInt16 size = in.U16();
        if (size < 2) return *why = "a self-sized opcode shorter than its size", false;
        n = size - 2u;
        break;
      }
      default:
        // Three shape groups (0x30, 0x40 and 0x50), each with five verbs in the low digit, carry
        // one 8-byte rectangle. 0x0035 is in the range but fails the low-digit test, so it counts
        // as unknown.
        if (op >= 0x0030 && op <= 0x0054 && (op & 0x0F) <= 4) {
          n = 8;
        } else if (op >= 0x0060 && op <= 0x0064) {
          // The arc verbs carry the 8-byte rectangle and two 2-byte angles.
          n = 12;
        } else {
          // Without a known length the next opcode cannot be found, so the walk has to stop here.
          return *why = "an opcode the walker does not know: " + std::to_string(op), false;
        }
    }
    // This break stands outside the switch, so it leaves the loop and falls through to the message
    // about a missing end opcode.
    if (!in.Skip(n)) break;
  }
  *why = "the picture ends before its end opcode";
  return false;
}

// A picture recorded from the drawing, walked before it is used.
struct Recorded {
  PicHandle picture = nullptr;
  // Records in a port of its own, so the drawing starts from a newly opened port's state. Whatever
  // draw() calls between opening and closing the picture goes into it; the caller's port is made
  // current again at the end.
  explicit Recorded(const std::function<void()>& draw) {
    GrafPtr saved = nullptr;
    PortGetPort(&saved);
    GrafPort port;
    PortOpenPort(&port);
    const Rect frame{0, 0, 400, 600};
    picture = PortOpenPicture(&frame);
    draw();
    PortClosePicture();
    PortClosePort(&port);
    PortSetPort(saved);
  }
  // The picture belongs to this object, so it can be played or written to a file only while the
  // object lives.
  ~Recorded() { PortKillPicture(picture); }
  std::vector<unsigned char> Bytes() const {
    // A handle points to a pointer to the block, hence the double step to the bytes. They are
    // copied out, so the result does not depend on the handle afterwards.
    Handle h = reinterpret_cast<Handle>(picture);
    return std::vector<unsigned char>(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + PortHandleSize(h));
  }
};

// A fresh model: one shown phase, an empty object list owned by the test.
struct FreshModel {
  modeltest::ShownPhase phase;
  modeltest::SelectionList selection;
  VLArray list{VLArray::kPointerSize};
  // Taken when the members are initialised, before the constructor body puts the test's list in
  // its place.
  VLArray* saved = gCurrentObjectList;
  FreshModel() { gCurrentObjectList = &list; }
  // The global list is put back before the objects are disposed of, so it does not go on pointing
  // at a list about to be destroyed. List items are numbered from 1.
  ~FreshModel() {
    gCurrentObjectList = saved;
    for (long i = 1; i <= list.GetNumItems(); ++i) static_cast<VLUser3DObject*>(list.PointerAt(i))->Dispose();
  }
  // The pointers are borrowed: they hold only until the model is destroyed, which disposes of the
  // objects.
  std::vector<VLUser3DObject*> Objects() const {
    std::vector<VLUser3DObject*> out;
    for (long i = 1; i <= list.GetNumItems(); ++i) out.push_back(static_cast<VLUser3DObject*>(list.PointerAt(i)));
    return out;
  }
};

// Records a scale comment into the picture being recorded, so it must be called from a draw
// function. The 4 passed with it is the size of the fixed-point value.
void ScaleComment(double value) {
  const UInt32 fixed = PortDoubleToCommentFixed(value);
  Handle data = PortHandleFromBytes(&fixed, sizeof fixed);
  PortPicComment(kPictureScaleComment, 4, data);
  PortFreeHandle(data);
}

// Each case gives a drawing and a check of the objects made from it. The loop at the end records
// the drawing, walks it, plays it into a new model and then runs the check.
TEST(PictureImport, EachDrawingOfARecordedPictureMakesItsObjectOrNothing) {
  const Rect box{10, 20, 50, 80};  // top, left, bottom, right
  const struct {
    const char* what;
    std::function<void()> draw;
    std::function<void(const std::vector<VLUser3DObject*>&)> check;
  } cases[] = {
      {"no comment 499: 20 picture units a unit",
       [] {
         PortPenMove(0, 0);
         PortPenLine(40, 60);
       },
       [](const std::vector<VLUser3DObject*>& made) {
         ASSERT_EQ(made.size(), 1u);
         // Vertex 1 is the end of the line: 40 / 20 = 2 across and 60 / 20 = 3 down.
         modeltest::ExpectNear(modeltest::VertexAt(made[0], 1), {2, 3, 0}, 1e-6);
       }},
      {"comment 499 of 0.25: 216 picture units a unit",
       [] {
         ScaleComment(0.25);
         PortPenMove(0, 0);
         PortPenLine(216, 432);
       },
       [](const std::vector<VLUser3DObject*>& made) {
         ASSERT_EQ(made.size(), 1u);
         // The same reckoning at the other scale: 216 / 216 = 1 and 432 / 216 = 2.
         modeltest::ExpectNear(modeltest::VertexAt(made[0], 1), {1, 2, 0}, 1e-6);
       }},
      {"a zero-width pen and a zero-length line",
       [] {
         PortPenSize(0, 3);
         PortPenMove(0, 0);
         PortPenLine(40, 60);
         // The pen is given a width again, so that the second line can be dropped only for having
         // no length.
         PortPenSize(1, 1);
         PortPenMove(5, 5);
         PortPenLine(5, 5);
       },
       [](const std::vector<VLUser3DObject*>& made) { EXPECT_TRUE(made.empty()); }},
      {"filled and painted rectangles, then a framed one",
       [box] {
         // The same box is painted, filled and framed, so the single object expected below must
         // come from the framing.
         PortPaintRect(&box);
         PortFillRect(&box, &qd.gray);
         PortFrameRect(&box);
       },
       [](const std::vector<VLUser3DObject*>& made) {
         ASSERT_EQ(made.size(), 1u);
         auto* rectangle = dynamic_cast<VLPolyline*>(made[0]);
         ASSERT_NE(rectangle, nullptr);
         EXPECT_TRUE(rectangle->closed);
         EXPECT_EQ(rectangle->edgeCount, 4);
         // Vertex 0 is the box's left top, (20, 10) / 20; vertex 2 is the opposite corner, (80,
         // 50) / 20.
         modeltest::ExpectNear(modeltest::VertexAt(rectangle, 0), {1, 0.5, 0}, 1e-6);
         modeltest::ExpectNear(modeltest::VertexAt(rectangle, 2), {4, 2.5, 0}, 1e-6);
       }},
      {"a framed oval",
       [box] { PortFrameOval(&box); },
       [](const std::vector<VLUser3DObject*>& made) {
         ASSERT_EQ(made.size(), 1u);
         auto* cylinder = dynamic_cast<CCylinder*>(made[0]);
         ASSERT_NE(cylinder, nullptr);
         // One vertex for each of the 24 facets set in gPictureFacets by the loop below.
         ASSERT_EQ(cylinder->vertexCount, 24);
         // The outline touches the box (1, 0.5)-(4, 2.5) at the middle of each side.
         std::vector<Vector3d> middles;
         const std::vector<Vector3d> p = modeltest::Vertices(cylinder);
         // Takes the middle of each edge, the last one running back to vertex 0. The check
         // therefore does not depend on which vertex the outline starts from.
         for (std::size_t i = 0; i < p.size(); ++i) {
           const Vector3d& a = p[i];
           const Vector3d& b = p[(i + 1) % p.size()];
           middles.push_back(Vector3d{(a.x + b.x) / 2, (a.y + b.y) / 2, 0});
         }
         for (const Vector3d& touch : {Vector3d{2.5, 0.5, 0}, Vector3d{4, 1.5, 0}, Vector3d{2.5, 2.5, 0}, Vector3d{1, 1.5, 0}}) {
           bool found = false;
           for (const Vector3d& m : middles) found = found || (std::fabs(m.x - touch.x) < 1e-9 && std::fabs(m.y - touch.y) < 1e-9);
           EXPECT_TRUE(found) << touch.x << " " << touch.y;
         }
       }},
      {"a rounded rectangle with corners 5 wide",
       [box] { PortFrameRoundRect(&box, 5, 7); },
       [](const std::vector<VLUser3DObject*>& made) {
         ASSERT_EQ(made.size(), 1u);
         // Two vertices for each corner, where the cut meets the two sides.
         ASSERT_EQ(made[0]->vertexCount, 8);
         // (left + 2, top), then (right, top + 3).
         modeltest::ExpectNear(modeltest::VertexAt(made[0], 0), {22.0 / 20, 0.5, 0}, 1e-6);
         // The corner's half sizes are whole picture units: 5 / 2 gives 2 and 7 / 2 gives 3. That
         // makes x = (20 + 2) / 20 = 1.1 for vertex 0 and y = (10 + 3) / 20 = 0.65 for vertex 2.
         modeltest::ExpectNear(modeltest::VertexAt(made[0], 2), {4, 13.0 / 20, 0}, 1e-6);
       }},
      {"a framed arc of 90 degrees",
       [box] { PortFrameArc(&box, 0, 90); },
       [](const std::vector<VLUser3DObject*>& made) {
         ASSERT_EQ(made.size(), 1u);
         auto* arc = dynamic_cast<VLPolyline*>(made[0]);
         ASSERT_NE(arc, nullptr);
         EXPECT_FALSE(arc->closed);
         // An open arc needs one vertex more than its 24 facets. The quarter turn gets all 24, not
         // a quarter of them.
         EXPECT_EQ(arc->vertexCount, 25);
         EXPECT_EQ(arc->vertexCapacity, 25);
         // From the top of the box clockwise to its right.
         modeltest::ExpectNear(modeltest::VertexAt(arc, 0), {2.5, 0.5, 0}, 1e-9);
         modeltest::ExpectNear(modeltest::VertexAt(arc, 24), {4, 1.5, 0}, 1e-9);
       }},
      {"a polygon of 11 points",
       [] {
         // While the polygon is open the pen's lines are collected in it. It reaches the picture
         // as one shape when it is framed, and can be freed straight after.
         PolyHandle poly = PortOpenPolygon();
         PortPenMove(0, 0);
         // A zigzag: x grows by 20 a step and y is 20 at odd points, 0 at even ones. The last
         // point is (200, 0), which at 20 units a unit is (10, 0).
         for (SInt16 i = 1; i < 11; ++i) PortPenLine(SInt16(20 * i), SInt16(i % 2 ? 20 : 0));
         PortClosePolygon();
         PortFramePolygon(poly);
         PortFreePolygon(poly);
       },
       [](const std::vector<VLUser3DObject*>& made) {
         ASSERT_EQ(made.size(), 1u);
         EXPECT_EQ(made[0]->vertexCount, 11);
         EXPECT_EQ(made[0]->vertexCapacity, 11);
         modeltest::ExpectNear(modeltest::VertexAt(made[0], 10), {10, 0, 0}, 1e-6);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorded recorded(c.draw);
    std::string why;
    // Checked before playing, so that a badly recorded picture is not taken for a fault of the
    // import.
    ASSERT_TRUE(WalkPicture(recorded.Bytes(), &why)) << why;
    FreshModel model;
    gPictureFacets = 24;
    EXPECT_EQ(PlayPictureIntoModel(recorded.picture), noErr);
    const std::vector<VLUser3DObject*> made = model.Objects();
    // An ASSERT that fails inside the check returns from the check alone; the lines after it still
    // run, and so do the other cases.
    c.check(made);
    // The import's own record must name the same objects as the model's list, in the same order.
    EXPECT_EQ(std::vector<VLUser3DObject*>(gPictureObjects.begin(), gPictureObjects.end()), made);
    // Playing a picture selects nothing by itself; the importer's test below expects its objects
    // selected.
    for (VLUser3DObject* object : made) EXPECT_FALSE(object->selected);
    // The model disposes of its objects at the end of this pass, so the global must not keep
    // pointers to them for the next case.
    gPictureObjects.clear();
  }
}

TEST(PictureImport, AScaleCommentTooShortOrNotPositiveIsIgnored) {
  for (const double value : {0.0, -0.5}) {
    // Starts from a known scale, so that any change the comment makes shows. The comment procedure
    // is called directly here, without a picture.
    gPictureScale = 20.0f;
    const UInt32 fixed = PortDoubleToCommentFixed(value);
    Handle data = PortHandleFromBytes(&fixed, sizeof fixed);
    PictCommentScale(kPictureScaleComment, 4, data);
    EXPECT_EQ(gPictureScale, 20.0f) << value;
    PictCommentScale(kPictureScaleComment, 3, data);
    EXPECT_EQ(gPictureScale, 20.0f);
    PortFreeHandle(data);
  }
  PictCommentScale(kPictureScaleComment, 4, nullptr);
  EXPECT_EQ(gPictureScale, 20.0f);
}

TEST(PictureImport, APolygonOfFewerThanTwoPointsMakesNothing) {
  FreshModel model;
  // The polygon procedure is called outside a playing picture, so the pass is set by hand, and
  // left at 3 after the loop.
  gPicturePass = 2;
  for (SInt16 points : {0, 1}) {
    // A polygon block is a 2-byte size, an 8-byte bounding box and 4 bytes a point: 10 bytes for
    // no point, 14 for one. The size word is what tells the number of points.
    Handle block = PortAllocHandle(Size(10 + 4 * points));
    const SInt16 size = SInt16(10 + 4 * points);
    std::memcpy(*block, &size, sizeof size);
    PictPolyToPolyline(kFrameVerb, reinterpret_cast<PolyHandle>(block));
    PortFreeHandle(block);
  }
  gPicturePass = 3;
  EXPECT_TRUE(model.Objects().empty());
}

TEST(PictureImport, TheImporterReadsAPictureFileAndSelectsWhatItMade) {
  vltest::TempFolder folder;
  std::string chosen;
  // Stands in for the file dialog. It reads chosen by reference, so each later assignment steers
  // the next import; an empty path answers as Cancel. It refers to locals of this test and is
  // therefore removed at the end.
  vlui::SetStandardDialogAnswerer([&](const vlui::StandardDialogRequest&, vlui::StandardDialogAnswer* answer) {
    answer->chosen = !chosen.empty();
    answer->path = chosen;
    return true;
  });
  FreshModel model;
  const SInt16 savedPhase = gCurrentPhase;
  gCurrentPhase = 1;
  Recorded recorded([] {
    const Rect box{10, 20, 50, 80};
    PortFrameRect(&box);
    PortFrameOval(&box);
  });
  ASSERT_EQ(PortWritePictFile(recorded.picture, folder.Path("two.pict")), noErr);
  folder.Write("header-only.pict", std::string(512, '\0'));
  // After the 512-byte header come bytes that are no picture: its version word reads 0x1111 where
  // 0x0011 belongs.
  folder.Write("damaged.pict", std::string(512, '\0') + std::string(40, '\x11'));
  // Gives *code a value only when the import throws, so a plain false with code still 0 means that
  // nothing was reported.
  const auto import = [](std::int32_t* code) {
    Owned<CFileImporter> importer(new CFileImporter);
    importer->facetCount = 12;
    try {
      return bool(importer->ImportPicture());
    } catch (const DETException& failure) {
      *code = failure.GetCode();
      return false;
    }
  };
  std::int32_t code = 0;
  // Cancelled: false, silently. A file of no more than its header holds no picture: told.
  EXPECT_FALSE(import(&code));
  EXPECT_EQ(code, 0);
  chosen = folder.Path("header-only.pict");
  EXPECT_FALSE(import(&code));
  EXPECT_EQ(code, kDEErrorErrorReadingFile);
  // 0xD2 and 0xD3 are the curly quotation marks of the Mac Roman character set.
  EXPECT_EQ(gErrorMessage.Std(), "\xD2header-only.pict\xD3: It holds no picture: a PICT file's picture follows its "
                                 "512-byte header.");
  EXPECT_TRUE(model.Objects().empty());
  // A damaged picture is told, and nothing is made.
  chosen = folder.Path("damaged.pict");
  EXPECT_FALSE(import(&code));
  EXPECT_EQ(code, kDEErrorErrorReadingFile);
  EXPECT_TRUE(model.Objects().empty());
  // A picture of another format, small or not, is named as such.
  for (const auto& [leaf, bytes, kind] :
       {std::tuple{"photo.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'x'), "a PNG picture"},
        std::tuple{"photo.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(2000, 'x'), "a JPEG picture"}}) {
    chosen = folder.Write(leaf, bytes);
    // Cleared so that the error code expected below comes from this file and not from the one
    // before.
    code = 0;
    EXPECT_FALSE(import(&code)) << leaf;
    EXPECT_EQ(code, kDEErrorErrorReadingFile) << leaf;
    EXPECT_EQ(gErrorMessage.Std(), std::string("\xD2") + leaf + "\xD3: It is " + kind +
                                       ": the picture import reads PICT pictures only.");
  }
  // A file of the system's, whose size says nothing, is read to tell: one that cannot be read is
  // named with why.
  chosen = "/proc/self/mem";
  code = 0;
  EXPECT_FALSE(import(&code));
  EXPECT_EQ(code, kDEErrorErrorReadingFile);
  // Only the start of the message is compared, because the reason after it comes from the system.
  EXPECT_EQ(gErrorMessage.Std().rfind("\xD2mem\xD3: ", 0), 0u) << gErrorMessage.Std();
  chosen = folder.Path("two.pict");
  EXPECT_TRUE(import(&code));
  const std::vector<VLUser3DObject*> made = model.Objects();
  ASSERT_EQ(made.size(), 2u);
  // The oval was drawn second and takes the importer's facetCount of 12.
  EXPECT_EQ(made[1]->vertexCount, 12);
  for (VLUser3DObject* object : made) EXPECT_TRUE(object->selected);
  // Unlike playing alone, a finished import leaves the global record empty.
  EXPECT_TRUE(gPictureObjects.empty());

  // Past the bounds of one import: refused, and nothing of it stays.
  Recorded many([] {
    // Fifty framed rectangles of 4 vertices make 200, twice the limit set below.
    for (int k = 0; k < 50; ++k) {
      const Rect box{SInt16(k), 20, SInt16(k + 50), 80};
      PortFrameRect(&box);
    }
  });
  ASSERT_EQ(PortWritePictFile(many.picture, folder.Path("many.pict")), noErr);
  chosen = folder.Path("many.pict");
  // The limit is lowered for this one import, so that a small picture can pass it, and put back
  // straight after.
  gPictureBudget.vertexLimit = 100;
  code = 0;
  EXPECT_FALSE(import(&code));
  gPictureBudget.vertexLimit = kImportVertexLimit;
  EXPECT_EQ(code, kDEErrorErrorReadingFile);
  EXPECT_EQ(gErrorMessage.Std(), "\xD2many.pict\xD3: The picture makes more than 100 vertices, the most one import "
                                 "makes. Nothing was imported.");
  // The two objects are those of the earlier import.
  EXPECT_EQ(model.Objects().size(), 2u);
  gCurrentPhase = savedPhase;
  vlui::SetStandardDialogAnswerer(nullptr);
}

}  // namespace
