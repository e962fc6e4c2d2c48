// A saved view (CViewInfo): its "View:" text record written and read back, the binary record,
// copies, interpolation and equality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "CViewInfo.h"
#include "DETException.h"
#include "Refusal.h"
#include "ViewConventions.h"
#include "WrittenText.h"

namespace {

// Frees the view when the test ends.
struct Held {
  CViewInfo* view;
  ~Held() {
    if (view) view->Dispose();
  }
};

// A view looking from the eye at the look point at the viewing distance d.
CViewInfo MakeView(const char* name, Vector3d eye, Vector3d look, SInt16 type, double d = 5.0) {
  CViewInfo view;
  const Vector3d line{eye.x - look.x, eye.y - look.y, eye.z - look.z};
  const double length = VectorLength(&line);
  const Vector3d direction{line.x / length, line.y / length, line.z / length};
  const Vector3d centre{eye.x - d * direction.x, eye.y - d * direction.y, eye.z - d * direction.z};
  const Vector3d up{0, 0, 1}, values{0.25, -0.5, d};
  view.Set(&look, &centre, &up, &values, &direction, type, 12.5);
  view.SetName(Str255(name));
  view.SetViewNumber(7);
  return view;
}

std::string Written(const CViewInfo& view, double factor = 1.0) {
  return vltest::WrittenText([&](std::FILE* file) { view.Write(file, factor); });
}

// The text after "View:" read into a fresh view; the stream's state and what is left.
struct ReadBack {
  CViewInfo view;
  bool failed = false;
  std::string rest;
};
ReadBack Read(const std::string& record, double factor = 1.0) {
  ReadBack result;
  std::istringstream in(record.substr(record.find("View:") + 5));
  result.view.Read(in, factor, '\n');
  result.failed = in.fail();
  in.clear();
  std::getline(in, result.rest, '\0');
  // What is left, from its first word.
  result.rest.erase(0, std::min(result.rest.find_first_not_of(" \t\r\n"), result.rest.size()));
  return result;
}

void ExpectNear(const Vector3d& a, const Vector3d& b, double tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

}  // namespace

TEST(ViewRecord, WritesTheEyeAndLookPointInSixDigitsAndTinyCoordinatesAsZero) {
  const CViewInfo view = MakeView("Corner", {1234.5678, 1e-7, -3}, {1e-7, 2, 0}, kAxonometricView);
  EXPECT_EQ(Written(view),
            "\nView: Corner\n7\nViewType: Axonometric\nEyePoint: 1234.57 0 -3\nLookPoint: 0 2 0\nScriptView: 1\n");
  // The factor applies after the tiny ones are taken as 0.
  EXPECT_NE(Written(view, 12.0).find("EyePoint: 14814.8 0 -36\nLookPoint: 0 24 0\n"), std::string::npos);
}

TEST(ViewRecord, WrittenAndReadBackHasTheSamePointsAtTheReadDistance) {
  const struct {
    SInt16 type;
    const char* name;
    Vector3d up;
  } cases[] = {{kPerspectiveView, "Perspective", {0, 0, 1}},   {kPlanView, "Plan", {0, -1, 0}},
               {kNorthElevationView, "NorthElevation", {0, 0, 1}}, {kSouthElevationView, "SouthElevation", {0, 0, 1}},
               {kEastElevationView, "EastElevation", {0, 0, 1}},   {kWestElevationView, "WestElevation", {0, 0, 1}},
               {kAxonometricView, "Axonometric", {0, 0, 1}}};
  const Vector3d eye{31.4159, -27.1828, 14.1421}, look{3.5, 4.25, 0.125};
  for (const auto& c : cases) {
    // Written in inches (factor 12), read back in feet.
    const CViewInfo view = MakeView("A view", eye, look, c.type, 40.0);
    const std::string text = Written(view, 12.0);
    EXPECT_NE(text.find(std::string("ViewType: ") + c.name + "\n"), std::string::npos) << c.name;
    ReadBack back = Read(text, 1.0 / 12.0);
    ASSERT_FALSE(back.failed) << c.name;
    EXPECT_EQ(back.view.GetViewType(), c.type);
    EXPECT_EQ(back.view.GetViewNumber(), 7);
    EXPECT_EQ(back.view.scriptView, 1);
    EXPECT_EQ(back.view.GetZoom(), 0.0) << "the zoom is not written";
    Str255 name;
    back.view.GetName(name);
    EXPECT_EQ(PStrToStd(name), "A view");
    ExpectNear(back.view.GetEyePoint(), eye, 1e-4, c.name);
    ExpectNear(back.view.lookPoint, look, 1e-5, c.name);
    ExpectNear(back.view.upVector, c.up, 0, c.name);
    ExpectNear(back.view.viewValues, {0, 0, CViewInfo::kReadDistance}, 0, c.name);
    const Vector3d toEye{back.view.GetEyePoint().x - back.view.centre.x, back.view.GetEyePoint().y - back.view.centre.y,
                         back.view.GetEyePoint().z - back.view.centre.z};
    EXPECT_NEAR(VectorLength(&toEye), 5.0, 1e-9) << "the read distance, whatever the written one";
    EXPECT_NEAR(VectorLength(&back.view.direction), 1.0, 1e-12);
  }
}

TEST(ViewRecord, ReadingStopsAtTheNextKeywordOrTheEndAndFailsOnAnUnknownType) {
  const std::string record = "View: Hall\n3\nViewType: Plan\nEyePoint: 0 0 10\nLookPoint: 0 0 0\nScriptView: 0\n";
  ReadBack next = Read(record + "Cube:\nName: box\n");
  EXPECT_FALSE(next.failed);
  EXPECT_EQ(next.rest, "Cube:\nName: box\n") << "the cube's keyword is left for the document";

  // Without the last line end, and with the keys in another order, the end of the file ends it.
  ReadBack atEnd = Read("View: Hall\n3\nScriptView: 1\nLookPoint: 1 2 3\nEyePoint: 1 2 8");
  EXPECT_FALSE(atEnd.failed);
  EXPECT_EQ(atEnd.view.scriptView, 1);
  ExpectNear(atEnd.view.GetEyePoint(), {1, 2, 8}, 1e-12, "at the end");

  const struct {
    const char* text;
    const char* leftAt;
  } failing[] = {
      {"View: Hall\n3\nViewType: plan\nEyePoint: 0 0 1\n", "plan\n"},
      {"View: Hall\n3\nViewType: \n", ""},
      {"View: Hall\nthree\nViewType: Plan\n", "three\n"},
      {"View: Hall\n3\nEyePoint: 0 zero 1\n", "zero 1\n"},
      // A view whose direction no double holds would be saved as numbers no reader takes: it
      // is refused from its name on.
      {"View: Far\n4\nEyePoint: 1e308 -1e308 1e308\nLookPoint: -1e308 1e308 0\n", "Far\n"},
  };
  for (const auto& f : failing) {
    vlcore::ClearRefusal();
    ReadBack back = Read(f.text);
    EXPECT_TRUE(back.failed) << f.text;
    EXPECT_EQ(back.rest.substr(0, std::string(f.leftAt).size()), f.leftAt) << f.text;
    EXPECT_STRNE(vlcore::LastRefusal(), "") << f.text;
  }
}

TEST(ViewRecord, AViewWithoutBothPointsLooksDownAtTheOrigin) {
  for (const char* text : {"View: Bare\n4\nViewType: Plan\nScriptView: 1\n", "View: Eye only\n4\nEyePoint: 1 2 3\n"}) {
    ReadBack back = Read(text);
    ASSERT_FALSE(back.failed) << text;
    ExpectNear(back.view.lookPoint, {0, 0, 0}, 0, text);
    ExpectNear(back.view.GetEyePoint(), {0, 0, 5}, 0, text);
    ExpectNear(back.view.direction, {0, 0, 1}, 0, text);
    ExpectNear(back.view.viewValues, {0, 0, 5}, 0, text);
    ExpectNear(back.view.upVector, back.view.GetViewType() == kPlanView ? Vector3d{0, -1, 0} : Vector3d{0, 0, 1}, 0,
               text);
  }
}

TEST(ViewRecord, NamesAndTypesThatWouldSpoilTheRecordAreWrittenSoTheyReadBack) {
  CViewInfo view = MakeView("x", {0, -10, 2}, {0, 0, 2}, kNorthElevationView);
  // Control characters (a line end among them, and a zero byte) become blanks.
  const char raw[] = {'A', '\n', 'B', '\r', 'C', '\0', 'D', '\t', 'E'};
  view.SetName(Str255(std::string_view(raw, sizeof raw)));
  // The type cannot be set outside the table; a type put there all the same is written as a
  // perspective.
  view.SetViewType(7);
  EXPECT_EQ(view.GetViewType(), kNorthElevationView);
  view.SetViewType(-1);
  EXPECT_EQ(view.GetViewType(), kNorthElevationView);
  view.viewType = 9;
  const std::string text = Written(view);
  EXPECT_NE(text.find("\nView: A B C D E\n7\nViewType: Perspective\n"), std::string::npos) << text;
  ReadBack back = Read(text + "Cube:\n");
  ASSERT_FALSE(back.failed);
  EXPECT_EQ(back.rest, "Cube:\n");
  Str255 name;
  back.view.GetName(name);
  EXPECT_EQ(PStrToStd(name), "A B C D E");

  // Blanks that begin the name (a control character's among them) are not read back: the
  // second save must write what the first did.
  const struct {
    std::string_view raw;
    const char* written;
  } leading[] = {{std::string_view("\x06~ar", 4), "\nView: ~ar\n"},
                 {"  Hall", "\nView: Hall\n"},
                 {std::string_view("\t\0 ", 3), "\nView: \n"}};
  for (const auto& c : leading) {
    view.SetName(Str255(c.raw));
    const std::string first = Written(view);
    EXPECT_EQ(first.substr(0, std::string(c.written).size()), c.written);
    ReadBack reopened = Read(first + "Cube:\n");
    ASSERT_FALSE(reopened.failed) << first;
    EXPECT_EQ(Written(reopened.view), first);
  }
}

TEST(ViewRecord, AFailedWriteRaisesTheModelFileError) {
  const CViewInfo view = MakeView("x", {0, -10, 2}, {0, 0, 2}, kPlanView);
  std::FILE* file = std::fopen("/dev/full", "w");
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::int32_t code = 0;
  OSErr error = noErr;
  try {
    view.Write(file, 1.0);
  } catch (DETException& e) {
    code = e.GetCode();
    error = e.GetOSError();
  }
  std::fclose(file);
  EXPECT_EQ(code, kDEErrorErrorWritingModelFile);
  EXPECT_EQ(error, ioErr);
}

TEST(ViewRecord, APointThatIsNotFiniteIsRefusedBeforeItIsWritten) {
  // The eye lies kReadDistance past a centre at the edge of the doubles: beyond them.
  CViewInfo view = MakeView("Edge", {0, 0, 0}, {0, 0, -1}, kPerspectiveView);
  view.centre = Vector3d{0, 0, 1.7e308};
  view.viewValues = Vector3d{0, 0, 1e308};
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::int32_t code = 0;
  try {
    view.Write(file, 1.0);
  } catch (DETException& e) {
    code = e.GetCode();
  }
  const long written = std::ftell(file);
  std::fclose(file);
  EXPECT_EQ(code, kDEErrorErrorWritingModelFile);
  // Only what comes before the point lines is written; the save throws the file away.
  EXPECT_EQ(written, long(std::string("\nView: Edge\n7\nViewType: Perspective\n").size()));
}

TEST(ViewRecord, AViewWhoseEyeIsItsLookPointIsKeptAsRead) {
  // Points that differ only in digits the file does not keep are written as one point.
  const std::string record = "\nView: Same\n4\nViewType: Plan\nEyePoint: 1 2 3\nLookPoint: 1 2 3\nScriptView: 0\n";
  ReadBack back = Read(record);
  ASSERT_FALSE(back.failed);
  ExpectNear(back.view.GetEyePoint(), {1, 2, 3}, 1e-12, "eye");
  ExpectNear(back.view.lookPoint, {1, 2, 3}, 0, "look");
  EXPECT_EQ(Written(back.view), record);
  CViewInfo close = MakeView("Close", {1000000.4, 0, 0}, {1000000, 0, 0}, kPerspectiveView);
  ReadBack again = Read(Written(close));
  ASSERT_FALSE(again.failed);
  EXPECT_EQ(Written(again.view), Written(close));
}

TEST(ViewInfo, CopiesDuplicatesAndTheFieldsTheyTake) {
  CViewInfo view = MakeView("Stair", {3, 4, 5}, {0, 0, 1}, kAxonometricView);
  view.SetMenuNumber(4);
  view.stepIndex = 2;
  view.interpolated = 1;
  view.markedForRemoval = 1;
  view.current = 1;
  Held clone{view.Clone()};
  ASSERT_NE(clone.view, nullptr);
  EXPECT_TRUE(clone.view->Equals(&view));
  EXPECT_EQ(clone.view->GetMenuNumber(), 4);
  EXPECT_EQ(clone.view->stepIndex, 2);
  EXPECT_EQ(clone.view->current, 1);
  EXPECT_EQ(clone.view->GetViewNumber(), 7);

  Held copy{view.Duplicate()};
  ASSERT_NE(copy.view, nullptr);
  EXPECT_TRUE(copy.view->Equals(&view));
  EXPECT_EQ(copy.view->upVector, view.upVector);
  EXPECT_EQ(copy.view->viewValues, view.viewValues);
  EXPECT_EQ(copy.view->GetViewType(), kAxonometricView);
  EXPECT_EQ(copy.view->GetZoom(), 12.5);
  EXPECT_EQ(copy.view->scriptView, 1);
  EXPECT_EQ(copy.view->GetMenuNumber(), -1);
  EXPECT_EQ(copy.view->GetViewNumber(), 0);
  EXPECT_EQ(copy.view->stepIndex, 0);
  EXPECT_EQ(copy.view->current, 0);
  EXPECT_EQ(copy.view->interpolated, 0);
  EXPECT_EQ(copy.view->markedForRemoval, 0);
  copy.view->SetName(Str255("Other"));
  EXPECT_FALSE(copy.view->Equals(&view)) << "the copy is its own";

  // The vectors by index, in the order Get hands them out; other indexes do nothing.
  Vector3d got[5];
  SInt16 type = -1;
  double zoom = 0;
  view.Get(&got[0], &got[1], &got[2], &got[3], &got[4], &type, &zoom);
  for (SInt16 i = 0; i < 5; ++i) {
    double x = 0, y = 0, z = 0;
    view.GetVector(i, &x, &y, &z);
    EXPECT_EQ((Vector3d{x, y, z}), got[i]) << i;
  }
  view.SetVector(CViewInfo::kCentre, 1, 2, 3);
  EXPECT_EQ(view.centre, (Vector3d{1, 2, 3}));
  double x = 9, y = 9, z = 9;
  view.SetVector(5, 4, 4, 4);
  view.GetVector(5, &x, &y, &z);
  EXPECT_EQ((Vector3d{x, y, z}), (Vector3d{9, 9, 9}));
}

TEST(ViewInfo, EqualViewsShareTheNameAndTheExactCamera) {
  const CViewInfo a = MakeView("Door", {3, 4, 5}, {0, 0, 1}, kPerspectiveView);
  CViewInfo b(a);
  b.upVector = {1, 0, 0};
  b.SetZoom(99);
  b.SetViewType(kPlanView);
  EXPECT_TRUE(a.Equals(&b)) << "up vector, zoom and type do not count";
  for (SInt16 index : {CViewInfo::kCentre, CViewInfo::kDirection, CViewInfo::kLookPoint}) {
    CViewInfo c(a);
    double x, y, z;
    c.GetVector(index, &x, &y, &z);
    c.SetVector(index, std::nextafter(x, 1e9), y, z);
    EXPECT_FALSE(a.Equals(&c)) << index;
  }
  CViewInfo d(a);
  d.SetName(Str255("door"));
  EXPECT_FALSE(a.Equals(&d));
  EXPECT_FALSE(a.Equals(nullptr));
}

TEST(ViewInfo, InterpolatedViewsLieAlongTheWayAndLookTheWayTheirKeyViewsLook) {
  CViewInfo from = MakeView("A", {0, -20, 5}, {0, 0, 0}, kAxonometricView);
  CViewInfo to = MakeView("B", {20, 0, 5}, {10, 10, 2}, kPerspectiveView);
  from.scriptView = 1;
  to.scriptView = 0;
  to.SetZoom(3);
  CViewInfo step;
  step.stepIndex = 2;
  step.markedForRemoval = 1;
  step.Interpolate(&from, &to, 3);
  const Vector3d halfCentre{(from.centre.x + to.centre.x) / 2, (from.centre.y + to.centre.y) / 2,
                            (from.centre.z + to.centre.z) / 2};
  ExpectNear(step.centre, halfCentre, 1e-12, "centre");
  ExpectNear(step.lookPoint, {5, 5, 1}, 1e-12, "look point");
  EXPECT_EQ(step.upVector, from.upVector);
  EXPECT_EQ(step.viewValues, from.viewValues);
  EXPECT_EQ(step.GetViewType(), kAxonometricView);
  EXPECT_EQ(step.GetZoom(), 12.5);
  EXPECT_EQ(step.scriptView, 1);
  EXPECT_EQ(step.markedForRemoval, 0);
  const Vector3d line{step.centre.x - step.lookPoint.x, step.centre.y - step.lookPoint.y,
                      step.centre.z - step.lookPoint.z};
  ExpectNear(step.direction, {line.x / VectorLength(&line), line.y / VectorLength(&line), line.z / VectorLength(&line)},
             1e-12, "direction");

  // Eyes nearer their look points than the viewing distance put the centres beyond them: the
  // step still looks the way the key views look, and a centre on the look point takes their way.
  CViewInfo nearFrom = MakeView("C", {0, -2, 0}, {0, 0, 0}, kPerspectiveView);
  CViewInfo nearTo = MakeView("D", {2, 0, 0}, {0, 0, 0}, kPerspectiveView);
  CViewInfo nearStep;
  nearStep.stepIndex = 1;
  nearStep.Interpolate(&nearFrom, &nearTo, 1);
  EXPECT_GT(VectorDot(&nearStep.direction, &nearFrom.direction), 0.0);
  EXPECT_GT(VectorDot(&nearStep.direction, &nearTo.direction), 0.0);
  EXPECT_NEAR(VectorLength(&nearStep.direction), 1.0, 1e-12);
  CViewInfo same = MakeView("E", {0, -5, 0}, {0, 0, 0}, kPerspectiveView);
  CViewInfo onLook;
  onLook.stepIndex = 1;
  onLook.Interpolate(&same, &same, 1);
  ExpectNear(onLook.direction, same.direction, 1e-12, "centre on the look point");
}

// ---- The binary record ----

namespace {

// A record from its fields, laid out as the program reads it.
std::vector<unsigned char> BinaryRecord(const Vector3d (&vectors)[5], SInt16 type, double zoom, std::string_view name,
                                        int nameLength, UInt8 script, SInt16 number) {
  vlcore::ByteWriter w;
  for (const Vector3d& v : vectors) {
    w.Extended96(v.x);
    w.Extended96(v.y);
    w.Extended96(v.z);
  }
  EXPECT_EQ(w.size(), 180u);
  w.U16(UInt16(type));
  w.Extended96(zoom);
  EXPECT_EQ(w.size(), 194u);
  w.U8(unsigned(nameLength));
  w.Bytes(name.data(), name.size());
  w.Zeros(63 - name.size());
  EXPECT_EQ(w.size(), 258u);
  w.U8(script);
  w.U8(0xEE);  // unused
  w.U16(UInt16(number));
  EXPECT_EQ(w.size(), CViewInfo::kBinaryRecordSize);
  return w.bytes();
}

const Vector3d kVectors[5] = {{1, 2, 3}, {4, 5, 6}, {0, 0, 1}, {0.5, 0.25, 5}, {0.6, 0, 0.8}};

}  // namespace

TEST(ViewBinaryRecord, DecodesEveryFieldWithTheLengthsInTheFactor) {
  const std::vector<unsigned char> bytes = BinaryRecord(kVectors, kEastElevationView, 17.25, "Garden", 6, 1, -12);
  CViewInfo view;
  ASSERT_TRUE(view.ReadBinaryRecord(bytes.data(), bytes.size(), 0.5));
  EXPECT_EQ(view.lookPoint, (Vector3d{0.5, 1, 1.5}));
  EXPECT_EQ(view.centre, (Vector3d{2, 2.5, 3}));
  EXPECT_EQ(view.upVector, kVectors[2]);
  EXPECT_EQ(view.viewValues, kVectors[3]);
  EXPECT_EQ(view.direction, kVectors[4]);
  EXPECT_EQ(view.GetViewType(), kEastElevationView);
  EXPECT_EQ(view.GetZoom(), 17.25);
  Str255 name;
  view.GetName(name);
  EXPECT_EQ(PStrToStd(name), "Garden");
  EXPECT_EQ(view.scriptView, 1);
  EXPECT_EQ(view.GetViewNumber(), -12);
}

TEST(ViewBinaryRecord, DamagedRecordsAreClampedOrRefused) {
  // A length byte beyond the 64-byte field gives the field's 63 characters.
  const std::string long63(63, 'n');
  std::vector<unsigned char> bytes = BinaryRecord(kVectors, 42, 1, long63, 255, 0, 1);
  CViewInfo view;
  ASSERT_TRUE(view.ReadBinaryRecord(bytes.data(), bytes.size(), 1));
  Str255 name;
  view.GetName(name);
  EXPECT_EQ(PStrToStd(name), long63);
  EXPECT_EQ(view.GetViewType(), kPerspectiveView) << "a type outside the table";

  // Too short, or numbers a double cannot hold: refused with a reason, the view unchanged.
  const Vector3d huge[5] = {{1e308, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {0, 0, 1}};
  const std::vector<unsigned char> overflowing = BinaryRecord(huge, 1, 1, "x", 1, 0, 1);
  std::vector<unsigned char> nan = BinaryRecord(kVectors, 1, 1, "x", 1, 0, 1);
  nan[182] = 0x7F;  // the zoom's exponent: all ones
  nan[183] = 0xFF;
  nan[186] = 0xC0;
  const struct {
    const std::vector<unsigned char>* bytes;
    std::size_t size;
    double factor;
  } refused[] = {{&bytes, 261, 1}, {&bytes, 0, 1}, {&overflowing, 262, 10}, {&nan, 262, 1}};
  for (const auto& r : refused) {
    CViewInfo kept(view);
    vlcore::ClearRefusal();
    EXPECT_FALSE(kept.ReadBinaryRecord(r.size ? r.bytes->data() : nullptr, r.size, r.factor)) << r.size;
    EXPECT_STRNE(vlcore::LastRefusal(), "");
    EXPECT_TRUE(kept.Equals(&view));
  }
}
