/*
 * Checks how an object's text record is read by ReadText and written by WriteText, on a sample
 * wall record and on altered copies of it. Fixture loads the sample, Replace or the random
 * mutations change it, and ReadBody parses the result into a new block. What comes out is compared
 * field by field or as the text that WriteBody gives back. After reads that fail or change the
 * counts, ExpectConsistent checks that the object can still be walked without leaving its arrays.
 * The tests that read many bad records also compare the number of live handles before and after,
 * so a face loop dropped without being freed shows up.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "DETException.h"
#include "Memory.h"
#include "ModelTestSupport.h"

namespace {

using modeltest::Loop;
using modeltest::MakeBlock;
using modeltest::NewObject;
using modeltest::Normal;
using modeltest::ObjectPtr;
using modeltest::SetGeometry;
using modeltest::WriteBody;

// Opened in binary mode so that line ends arrive untouched, because the tests compare whole bodies
// byte for byte. A file that cannot be opened gives an empty string.
std::string Fixture() {
  std::ifstream in(VL_TEST_DATA_DIR "/model/garden-wall.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A block as its class's initialiser leaves it, ready for its record.
ObjectPtr NewBlock() {
  ObjectPtr block = NewObject();
  MakeBlock(block.get());
  return block;
}

// Reads a body; true when the stream is still usable afterwards.
bool ReadBody(VLUser3DObject* object, const std::string& text, double factor = 1.0, char delimiter = '\n') {
  std::istringstream in(text);
  object->ReadText(in, factor, delimiter);
  // Tests fail() and not good(): a record whose last number ends at the end of the text sets only
  // the end-of-file state, and that still counts as read.
  return !in.fail();
}

// Changes the first occurrence only, so a search text must be long enough to pick its place:
// "numVerts: 8" finds the vertex list, "numVerts: 4\n7\n" a face loop. If nothing matches, the
// test is marked failed and the text comes back unchanged; calling replace with npos would throw.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// What every object must hold after a read, failed or not.
void ExpectConsistent(VLUser3DObject* object, const std::string& context) {
  // Puts the case's name, or the whole mutated text, into the message of any check that fails
  // below.
  SCOPED_TRACE(context);
  object->SetArrayPointers();
  ASSERT_GE(object->vertexCount, 0);
  ASSERT_LE(object->vertexCount, object->vertexCapacity);
  // Screen points need at least as much room as the vertices, so a read that grows one store has
  // to grow the other.
  ASSERT_LE(object->vertexCapacity, object->screenPointCapacity);
  ASSERT_GE(object->edgeCount, 0);
  ASSERT_LE(object->edgeCount, object->edgeCapacity);
  ASSERT_GE(object->faceCount, 0);
  ASSERT_LE(object->faceCount, object->faceCapacity);
  for (SInt16 i = 0; i < object->vertexCount; ++i) {
    ASSERT_TRUE(std::isfinite(object->vertices[i].x) && std::isfinite(object->vertices[i].y) &&
                std::isfinite(object->vertices[i].z));
  }
  for (SInt16 i = 0; i < object->edgeCount; ++i) {
    ASSERT_GE(object->edges[i].a, 0);
    ASSERT_LT(object->edges[i].a, object->vertexCount);
    ASSERT_GE(object->edges[i].b, 0);
    ASSERT_LT(object->edges[i].b, object->vertexCount);
  }
  // Runs to the capacity, not the count, so that face slots a failed read left behind are looked
  // at too. They must hold no loop, while slots within the count go on to the checks below.
  for (SInt16 f = 0; f < object->faceCapacity; ++f) {
    const FaceRecord& face = object->faces[f];
    if (f >= object->faceCount) {
      ASSERT_EQ(face.loop, nullptr) << "face " << f << " beyond the count keeps a loop";
      continue;
    }
    ASSERT_GE(face.loopCount, 0);
    ASSERT_LE(face.loopCount, kMaxFaceLoopPoints);
    if (face.loopCount > 0) {
      ASSERT_NE(face.loop, nullptr);
      // The handle is measured in bytes and the count in 16-bit entries: a loop of 4 needs at
      // least 8 bytes. This is checked before the entries are read, so the loop below stays inside
      // the block.
      ASSERT_GE(PortHandleSize(face.loop), Size(face.loopCount) * Size(sizeof(SInt16)));
    }
    const SInt16* loop = LoopEntries(face);
    for (SInt16 k = 0; k < face.loopCount; ++k) {
      ASSERT_GE(loop[k], 0);
      ASSERT_LT(loop[k], object->vertexCount);
    }
    ASSERT_TRUE(std::isfinite(face.a) && std::isfinite(face.b) && std::isfinite(face.c) && std::isfinite(face.d));
  }
}

// The table pins the limits of the number format. 0.000001 is written as 1e-06 but anything
// smaller as 0.0, and that is decided before the factor: -0.0000009 x 12 is about -0.0000108, yet
// still gives 0.0. At the other end 10000000 is kept, while 20000000 becomes 1000.0, and so does
// -20000000, without its sign. Between them there are six significant digits, so 1234.5678 gives
// 1234.57.
TEST(TextRecord, CoordinatesAreWrittenInTheirExactText) {
  const struct {
    double value;
    double factor;
    const char* text;
  } cases[] = {
      {0.0000005, 1, "0.0"},       {-0.0000009, 12, "0.0"},   {20000000, 1, "1000.0"}, {-20000000, 12, "1000.0"},
      {10000000, 1, "1e+07"},      {10000000, 0.5, "5e+06"},  {1234.5678, 1, "1234.57"}, {0.25, 1, "0.25"},
      {1.5, 12, "18"},             {1000000, 1, "1e+06"},     {999999, 1, "999999"},   {0.00005, 1, "5e-05"},
      {0.0001, 1, "0.0001"},       {-2.5, 1, "-2.5"},         {0.000001, 1, "1e-06"},
  };
  for (const auto& c : cases) {
    ObjectPtr object = NewObject();
    SetGeometry(object.get(), {{c.value, 0, 0}}, {});
    const std::string body = WriteBody(object.get(), c.factor);
    // Starting the match at the count line and ending it at the line end ties the text to the x of
    // the only vertex, so the same digits elsewhere in the body cannot satisfy it.
    const std::string line = std::string("numVerts: 1\n") + c.text + " 0.0 0.0 1\n";
    EXPECT_NE(body.find(line), std::string::npos) << c.value << " x " << c.factor << " gave\n" << body;
  }
  // A number that is not finite could not be read back: the record refuses to be written and
  // says which it is.
  for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
    ObjectPtr object = NewObject();
    object->SetNameText("post");
    SetGeometry(object.get(), {{1, bad, 0}}, {});
    try {
      WriteBody(object.get(), 1.0);
      ADD_FAILURE() << bad << " was written";
    } catch (DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingModelFile);
      // The message must name the record, so the object is given a name before the write is tried.
      EXPECT_NE(PStrToStd(gErrorMessage).find("record \"post\" holds a number that is not finite"), std::string::npos)
          << PStrToStd(gErrorMessage);
    }
  }
}

TEST(TextRecord, FixtureReadsAndWritesBackUnchanged) {
  const std::string fixture = Fixture();
  ASSERT_FALSE(fixture.empty());
  ObjectPtr wall = NewBlock();
  // Set to something other than zero so that the check below proves the read resets the angle.
  wall->rotationAngle = 45;
  ASSERT_TRUE(ReadBody(wall.get(), fixture));
  EXPECT_EQ(wall->phase, 2);
  EXPECT_EQ(wall->materialId, 3);
  ASSERT_NE(wall->name, nullptr);
  EXPECT_STREQ(wall->name, "Garden wall");
  EXPECT_EQ(wall->color, (RGBColor{65535, 32768, 0}));
  // The drawing colour is half of each component, rounded down: 65535 gives 32767 and 32768 gives
  // 16384.
  EXPECT_EQ(wall->drawColor, (RGBColor{32767, 16384, 0}));
  EXPECT_EQ(wall->rotationAngle, 0.0);
  EXPECT_EQ(wall->vertexCount, 8);
  EXPECT_EQ(wall->edgeCount, 12);
  EXPECT_EQ(wall->faceCount, 6);
  EXPECT_TRUE(wall->changed);
  EXPECT_TRUE(wall->needsRedraw);
  EXPECT_FALSE(wall->nonConvex);
  wall->SetArrayPointers();
  EXPECT_EQ(wall->vertices[6], (Vector3d{2.5, 1.5, 3}));
  EXPECT_EQ(Normal(wall.get(), 4), (Vector3d{0, 0, 1}));
  // The strictest check of the test: order of the words, number format and line ends must all
  // match the sample.
  EXPECT_EQ(WriteBody(wall.get(), 1.0), fixture);
}

TEST(TextRecord, FactorsOneAndTwelveRoundTrip) {
  for (double factor : {1.0, 12.0}) {
    ObjectPtr wall = NewBlock();
    ASSERT_TRUE(ReadBody(wall.get(), Fixture()));
    const std::string written = WriteBody(wall.get(), factor);
    if (factor == 12.0) {
      // The vertex 2.5 1.5 3 times 12 is 30 18 36; the last number on the line is not scaled.
      EXPECT_NE(written.find("\n30 18 36 1\n"), std::string::npos) << written;
    }
    ObjectPtr back = NewBlock();
    // Reading with 1/12 undoes the factor. That fraction is not exact in binary, so the
    // coordinates are compared with EXPECT_DOUBLE_EQ, which allows a few units in the last place.
    // Loops hold indices, which no factor touches, and must match exactly.
    ASSERT_TRUE(ReadBody(back.get(), written, 1.0 / factor));
    wall->SetArrayPointers();
    back->SetArrayPointers();
    for (SInt16 i = 0; i < 8; ++i) {
      EXPECT_DOUBLE_EQ(back->vertices[i].x, wall->vertices[i].x);
      EXPECT_DOUBLE_EQ(back->vertices[i].y, wall->vertices[i].y);
      EXPECT_DOUBLE_EQ(back->vertices[i].z, wall->vertices[i].z);
    }
    for (SInt16 f = 0; f < 6; ++f) EXPECT_EQ(Loop(back.get(), f), Loop(wall.get(), f));
  }
}

TEST(TextRecord, NamesAndLineEnds) {
  // No name is written as a bare keyword; it reads back as an empty name, which is written the
  // same way, so the body comes back byte for byte.
  ObjectPtr nameless = NewObject();
  SetGeometry(nameless.get(), {}, {});
  const std::string body = WriteBody(nameless.get(), 1.0);
  EXPECT_NE(body.find("\nName:\n"), std::string::npos);
  ObjectPtr empty = NewBlock();
  ASSERT_TRUE(ReadBody(empty.get(), body));
  ASSERT_NE(empty->name, nullptr);
  EXPECT_STREQ(empty->name, "");
  EXPECT_EQ(WriteBody(empty.get(), 1.0), body);

  const std::string fixture = Fixture();
  std::string cr = fixture, crlf;
  for (char& c : cr)
    if (c == '\n') c = '\r';
  for (char c : fixture) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // With "\r\n" read up to '\n', the return is left at the end of the name's text and must not
  // become part of the name. Read up to '\r', the '\n' is still waiting when the next word is
  // read.
  const struct {
    const char* what;
    std::string text;
    char delimiter;
  } endings[] = {{"carriage returns", cr, '\r'}, {"both", crlf, '\n'}, {"both, read to the return", crlf, '\r'}};
  for (const auto& e : endings) {
    ObjectPtr wall = NewBlock();
    EXPECT_TRUE(ReadBody(wall.get(), e.text, 1.0, e.delimiter)) << e.what;
    ASSERT_NE(wall->name, nullptr) << e.what;
    EXPECT_STREQ(wall->name, "Garden wall") << e.what;
    EXPECT_EQ(wall->faceCount, 6) << e.what;
  }

  // A name longer than 255 characters keeps its first 255; the rest of its line is skipped.
  ObjectPtr longName = NewBlock();
  ASSERT_TRUE(ReadBody(longName.get(), Replace(fixture, "Garden wall", std::string(300, 'w'))));
  EXPECT_EQ(std::string(longName->name), std::string(255, 'w'));
  EXPECT_EQ(longName->faceCount, 6);

  // A line end inside a name would cut the record; it is written as a blank.
  const char broken[] = "Garden\nwall";
  delete[] longName->name;
  // The name is replaced directly, so the line end reaches WriteText as it stands. sizeof counts
  // the terminator: 11 characters and one more make 12. The array comes from new[], matching the
  // delete[] used on the old name.
  longName->name = new char[sizeof broken];
  std::copy(broken, broken + sizeof broken, longName->name);
  ObjectPtr again = NewBlock();
  ASSERT_TRUE(ReadBody(again.get(), WriteBody(longName.get(), 1.0)));
  EXPECT_STREQ(again->name, "Garden wall");
}

TEST(TextRecord, AttributeWordsInAnyOrderOptionalAndRepeated) {
  const std::string fixture = Fixture();
  const std::string head = "Phase: 2\nMat: 3\nName: Garden wall\nColor: 65535 32768 0\n";
  const std::string rest = fixture.substr(head.size());
  // Proves that the cut fell exactly after the four attribute lines, so that `rest` starts at the
  // vertex list.
  ASSERT_EQ(fixture.substr(0, head.size()), head);

  ObjectPtr reordered = NewBlock();
  ASSERT_TRUE(ReadBody(reordered.get(), "Color: 65535 32768 0\nName: Garden wall\nMat: 3\nPhase: 2\n" + rest));
  // The words are written in one fixed order, whatever order they were read in.
  EXPECT_EQ(WriteBody(reordered.get(), 1.0), fixture);

  // Without the optional words: phase 1, and the material and colour the object was made with.
  ObjectPtr bare = NewBlock();
  bare->materialId = 9;
  const RGBColor grey{100, 200, 300};
  bare->SetColor(&grey);
  ASSERT_TRUE(ReadBody(bare.get(), rest));
  EXPECT_EQ(bare->phase, 1);
  EXPECT_EQ(bare->materialId, 9);
  EXPECT_EQ(bare->color, grey);
  EXPECT_EQ(bare->name, nullptr);

  ObjectPtr repeated = NewBlock();
  ASSERT_TRUE(ReadBody(repeated.get(), "Phase: 5\n" + head + "Phase: 7\n" + rest));
  // Phase appears three times here, as 5, 2 and 7; the last one wins.
  EXPECT_EQ(repeated->phase, 7);
}

TEST(TextRecord, LargerCountsGrowTheStore) {
  std::string body = "numVerts: 10\n";
  // The step is a tenth of a full turn in radians, which puts ten points on the unit circle.
  for (int i = 0; i < 10; ++i) body += std::to_string(std::cos(i * 0.6283185307179586)) + " " +
                                       std::to_string(std::sin(i * 0.6283185307179586)) + " 0 1\n";
  body += "numEdges: 0\nnumFaces: 1\nnumVerts: 10\n";
  for (int i = 9; i >= 0; --i) body += std::to_string(i) + "\n";
  ObjectPtr decagon = NewBlock();
  ASSERT_TRUE(ReadBody(decagon.get(), body));
  EXPECT_EQ(decagon->vertexCount, 10);
  // The store grows to exactly the count that was read, with no spare room, and the screen points
  // grow along with it.
  EXPECT_EQ(decagon->vertexCapacity, 10);
  EXPECT_EQ(decagon->screenPointCapacity, 10);
  EXPECT_EQ(decagon->faceCount, 1);
  EXPECT_EQ(decagon->edgeCount, 0);
  ExpectConsistent(decagon.get(), "decagon");
}

// Each text breaks one rule of the record. Where the break lies in a face, the faces read before
// it stay: the loop starting with 7 belongs to face 4, so four are kept. The cut in the face list
// ends 16 characters after its match starts, which is two of the four entries of face 2, so two
// are kept.
TEST(TextRecord, RecordsThatDoNotFitFailTheStream) {
  const std::string fixture = Fixture();
  const struct {
    const char* what;
    std::string text;
    SInt16 facesKept;  // -1: not checked
  } cases[] = {
      {"negative vertex count", Replace(fixture, "numVerts: 8", "numVerts: -1"), -1},
      {"negative edge count", Replace(fixture, "numEdges: 12", "numEdges: -3"), -1},
      {"edge past the vertices", Replace(fixture, "\n7 4\n", "\n8 4\n"), -1},
      {"negative edge index", Replace(fixture, "\n7 4\n", "\n-1 4\n"), -1},
      {"loop index past the vertices", Replace(fixture, "numVerts: 4\n7\n", "numVerts: 4\n99\n"), 4},
      {"too many faces", Replace(fixture, "numFaces: 6", "numFaces: 20000"), -1},
      {"loop longer than the scratch block", Replace(fixture, "numVerts: 4\n7\n", "numVerts: 1462\n7\n"), 4},
      {"negative loop length", Replace(fixture, "numVerts: 4\n7\n", "numVerts: -4\n7\n"), 4},
      {"missing vertex keyword", Replace(fixture, "numVerts: 8", "numVert: 8"), -1},
      {"missing edge keyword", Replace(fixture, "numEdges:", "Edges:"), -1},
      {"unreadable coordinate", Replace(fixture, "2.5 1.5 3 1", "2.5 abc 3 1"), -1},
      {"coordinate too large for the factor", Replace(fixture, "2.5 1.5 3 1", "2.5 1e308 3 1"), -1},
      {"phase beyond 16 bits", Replace(fixture, "Phase: 2", "Phase: 40000"), -1},
      {"colour beyond 16 bits", Replace(fixture, "32768 0", "32768 65536"), -1},
      {"cut inside the face list", fixture.substr(0, fixture.find("numVerts: 4\n2\n") + 16), 2},
      {"cut inside the vertices", fixture.substr(0, fixture.find("2.5 1.5 0.0")), -1},
  };
  const long handlesBefore = PortLiveHandleCount();
  for (const auto& c : cases) {
    ObjectPtr object = NewBlock();
    // The factor 12 matters for the coordinate 1e308: it is a valid double by itself, but twelve
    // times it overflows to infinity. The other cases fail for any factor.
    EXPECT_FALSE(ReadBody(object.get(), c.text, 12.0)) << c.what;
    ExpectConsistent(object.get(), c.what);
    if (c.facesKept >= 0) {
      EXPECT_EQ(object->faceCount, c.facesKept) << c.what;
    }
  }
  // Each object is destroyed at the end of its round, so the count must be back where it was,
  // including for loops that were only partly read.
  EXPECT_EQ(PortLiveHandleCount(), handlesBefore);
}

TEST(TextRecord, MissingKeywordIsPutBack) {
  ObjectPtr object = NewBlock();
  std::istringstream in(Replace(Fixture(), "numEdges: 12", "numEdgez: 12"));
  object->ReadText(in, 1.0, '\n');
  ASSERT_TRUE(in.fail());
  // Nothing can be extracted from a stream in the failed state, so it is cleared before looking at
  // what the reader left there.
  in.clear();
  std::string word;
  in >> word;
  EXPECT_EQ(word, "numEdgez:");
}

TEST(TextRecord, WithoutAFaceListTheFacesStay) {
  // The word after the edges is consumed and the faces the object was made with stay.
  const std::string fixture = Fixture();
  const std::string noFaces = fixture.substr(0, fixture.find("numFaces:")) + "numOpenings: 0\n";
  ObjectPtr object = NewBlock();
  std::istringstream in(noFaces);
  object->ReadText(in, 1.0, '\n');
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(object->faceCount, 6);
  int openings = -1;
  in >> openings;
  EXPECT_EQ(openings, 0);

  // Unless those faces name vertices the record no longer has.
  std::string fewer = "numVerts: 4\n0 0 0 1\n1 0 0 1\n1 1 0 1\n0 1 0 1\nnumEdges: 0\n";
  ObjectPtr shrunk = NewBlock();
  EXPECT_FALSE(ReadBody(shrunk.get(), fewer));
  // Only four vertices are left, so any face still counted may name just 0 to 3.
  ExpectConsistent(shrunk.get(), "shrunk");
}

TEST(TextRecord, FailedWriteRaisesTheModelFileError) {
  ObjectPtr wall = NewBlock();
  // A file opened for reading refuses every write, which makes the failure certain without needing
  // a full disk.
  std::FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  try {
    wall->WriteText(readOnly, 1.0);
    ADD_FAILURE() << "no exception";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingModelFile);
    EXPECT_EQ(e.GetOSError(), ioErr);
  }
  std::fclose(readOnly);
}

TEST(TextRecord, MutatedRecordsFailCleanlyOrReadValidObjects) {
  const std::string fixture = Fixture();
  ASSERT_FALSE(fixture.empty());
  // Values on both sides of the limits: 7, 8 and 9 around the sample's eight vertices, 32767 and
  // 32768 around the signed 16-bit range. "1e308" overflows only with the factor 12, and the empty
  // string removes the number altogether.
  const char* numbers[] = {"-1", "0", "7", "8", "9", "32767", "32768", "-32769", "1461", "1462",
                           "17540", "17541", "99999", "1e308", "-0", "x", ""};
  // A fixed seed repeats the same records on every run. The generator's sequence is set by the C++
  // standard, and taking a remainder avoids the library's distributions, whose results may differ
  // between implementations.
  std::mt19937 random(20240611);
  auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
  const long handlesBefore = PortLiveHandleCount();
  int read = 0, failed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = fixture;
    const int mutations = 1 + int(pick(3));
    // Cutting can leave the text empty, and pick(0) would divide by zero, so the mutations stop
    // there.
    for (int m = 0; m < mutations && !text.empty(); ++m) {
      switch (pick(5)) {
        case 0: {  // replace a number
          std::size_t at = pick(text.size());
          while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
          // No digit from here to the end: this mutation is spent without changing anything.
          if (at == text.size()) break;
          std::size_t end = at;
          while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
          // Digits and points are replaced together, so 2.5 goes as one number. A minus sign in
          // front stays.
          text.replace(at, end - at, numbers[pick(std::size(numbers))]);
          break;
        }
        case 1: {  // drop a line
          const std::size_t at = text.rfind('\n', pick(text.size()));
          const std::size_t from = at == std::string::npos ? 0 : at + 1;
          const std::size_t to = text.find('\n', from);
          // The line goes together with its line end; a last line without one is erased to the end
          // of the text.
          text.erase(from, to == std::string::npos ? std::string::npos : to - from + 1);
          break;
        }
        case 2: {  // repeat a line
          const std::size_t at = text.rfind('\n', pick(text.size()));
          const std::size_t from = at == std::string::npos ? 0 : at + 1;
          const std::size_t to = text.find('\n', from);
          // A last line without a line end is not repeated, since its copy would run into it.
          if (to != std::string::npos) text.insert(from, text.substr(from, to - from + 1));
          break;
        }
        case 3:  // change one character
          // The string holds 18 characters, and pick must be given that same count.
          text[pick(text.size())] = "0123456789-.: \n\rxN"[pick(18)];
          break;
        default:  // cut the record short
          // pick gives less than the current size, so at least one character is lost and possibly
          // all of them.
          text.resize(pick(text.size()));
          break;
      }
    }
    ObjectPtr object = NewBlock();
    bool ok = false;
    ASSERT_NO_THROW(ok = ReadBody(object.get(), text, pick(2) ? 1.0 : 12.0)) << text;
    (ok ? read : failed)++;
    ExpectConsistent(object.get(), text);
    // An ASSERT that fails inside ExpectConsistent returns only from that function. Without this
    // check the remaining rounds would run on and bury the first bad record.
    if (HasFatalFailure()) return;
  }
  // Both counts must be above zero, or the mutations would have been too mild or too harsh to test
  // both outcomes.
  EXPECT_GT(read, 0);
  EXPECT_GT(failed, 0);
  EXPECT_EQ(PortLiveHandleCount(), handlesBefore);
}

}  // namespace
