// The object body of the native document: attributes, vertices, edges and faces as text lines,
// coordinates in the document's length unit.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "DETException.h"
#include "Memory.h"
#include "Refusal.h"
#include "TextLines.h"
#include "VLUser3DObject.h"

namespace {

// ---- Writing ----

void CheckPrint(int result) { vltext::CheckPrint(result, kDEErrorErrorWritingModelFile); }

void CheckFile(std::FILE* file) { ThrowIfFileError(file, kDEErrorErrorWritingModelFile); }

// Below this magnitude a coordinate is written as zero.
constexpr double kBodyZero = 0.000001;

// The record as the refusal of a number that is not finite names it.
std::string RecordPart(SInt16 typeCode, const char* name) {
  const char* keyword = typeCode == kObjectTypeBlock        ? "Cube:"
                        : typeCode == kObjectTypePolyline   ? "Polyline:"
                        : typeCode == kObjectTypeExtrusion  ? "Extrusion:"
                        : typeCode == kObjectTypePolyhedron ? "Polyhedron:"
                        : typeCode == kObjectTypeOpening    ? "Opening:"
                                                            : "object";
  std::string part = std::string("its ") + keyword + " record";
  if (name && *name) part += std::string(" \"") + name + "\"";
  return part;
}

// ---- Reading ----

using vltext::ReadWord;

// Back to a noted position, in a stream that may have met the end of the input.
void Rewind(std::istream& in, std::streampos at) {
  in.clear();
  in.seekg(at);
}

void Fail(std::istream& in) { in.setstate(std::ios::failbit); }

SInt16 Larger(SInt16 a, SInt16 b) { return a > b ? a : b; }

}  // namespace

void VLUser3DObject::WriteText(std::FILE* file, double factor) {
  const vltext::RecordInWriting record(RecordPart(typeCode, name));
  CheckPrint(std::fprintf(file, "Phase: %d\n", phase));
  CheckFile(file);
  CheckPrint(std::fprintf(file, "Mat: %d\n", int(materialId)));
  // An empty name is no name: the bare keyword, which reads back as an empty name.
  if (name && *name) {
    // A line end inside a name would end the line early and spoil the rest of the record.
    std::string line(name);
    for (char& c : line)
      if (c == '\r' || c == '\n') c = ' ';
    CheckPrint(std::fprintf(file, "Name: %s\n", line.c_str()));
  } else {
    CheckPrint(std::fputs("Name:\n", file));
  }
  CheckPrint(std::fprintf(file, "Color: %u %u %u\n", unsigned(color.red), unsigned(color.green), unsigned(color.blue)));
  CheckPrint(std::fprintf(file, "numVerts: %d\n", vertexCount));

  SetArrayPointers();
  for (SInt16 i = 0; i < vertexCount; ++i) vltext::WriteVertexLine(file, vertices[i], factor, kBodyZero, kDEErrorErrorWritingModelFile);
  CheckFile(file);

  CheckPrint(std::fprintf(file, "numEdges: %d\n", edgeCount));
  for (SInt16 i = 0; i < edgeCount; ++i) CheckPrint(std::fprintf(file, "%d %d\n", edges[i].a, edges[i].b));
  CheckFile(file);

  CheckPrint(std::fprintf(file, "numFaces: %d\n", faceCount));
  for (SInt16 i = 0; i < faceCount; ++i) {
    const SInt16 count = faces[i].loop ? faces[i].loopCount : 0;
    CheckPrint(std::fprintf(file, "numVerts: %d\n", count));
    const SInt16* loop = LoopEntries(faces[i]);
    for (SInt16 k = 0; k < count; ++k) CheckPrint(std::fprintf(file, "%d\n", loop[k]));
    CheckFile(file);
  }
}

void VLUser3DObject::ReadText(std::istream& in, double factor, char delimiter) {
  SetArrayPointers();
  phase = 1;
  rotationAngle = 0.0;

  // Attribute words, in any order, each one optional. The count of vertices ends them.
  bool vertexCountNext = false;
  while (in.good()) {
    const std::streampos at = vltext::Tell(in);
    const std::string word = ReadWord(in);
    long value = 0;
    if (word == std::string_view("Phase:")) {
      if (vltext::ReadInteger(in, -32768, 32767, &value)) phase = SInt16(value);
    } else if (word == std::string_view("Mat:")) {
      if (vltext::ReadInteger(in, INT32_MIN, INT32_MAX, &value)) materialId = SInt32(value);
    } else if (word == std::string_view("Name:")) {
      std::string text;
      if (vltext::ReadName(in, delimiter, &text)) SetNameText(text.c_str());
    } else if (word == std::string_view("Color:")) {
      long red = 0, green = 0, blue = 0;
      if (vltext::ReadInteger(in, 0, 65535, &red) && vltext::ReadInteger(in, 0, 65535, &green) && vltext::ReadInteger(in, 0, 65535, &blue)) {
        color = RGBColor{UInt16(red), UInt16(green), UInt16(blue)};
        drawColor = RGBColor{UInt16(red >> 1), UInt16(green >> 1), UInt16(blue >> 1)};
      }
    } else {
      vertexCountNext = word == std::string_view("numVerts:");
      if (!vertexCountNext && !word.empty()) Rewind(in, at);
      break;
    }
  }

  // A keyword that must come next: when another word stands there, the stream is put back
  // before it and failed.
  auto expect = [&in](const char* keyword) {
    if (!in.good()) {
      // A value refused before has said why.
      if (!in.fail()) vlcore::NoteRefusal("the record ends before a count of its parts");
      Fail(in);
      return false;
    }
    const std::streampos at = vltext::Tell(in);
    if (vltext::TakeWord(in, keyword)) return true;
    Rewind(in, at);
    vlcore::NoteRefusal("a count of the record's parts is missing");
    Fail(in);
    return false;
  };

  // Vertices.
  long n = 0;
  if ((vertexCountNext || expect("numVerts:")) && vltext::ReadInteger(in, 0, 32767, &n)) {
    if (n > vertexCapacity) GrowStorage(SInt16(n - vertexCapacity), SInt16(n - screenPointCapacity), 0, 0);
    SetArrayPointers();
    vertexCount = 0;
    for (long i = 0; i < n && in.good(); ++i) {
      double xyzw[4] = {};
      const std::streampos at = vltext::Tell(in);
      if (vltext::TakeNumbers(in, xyzw, 4) < 4) {
        vltext::FailVertexAt(in, at, "a vertex has fewer than four numbers");
        break;
      }
      Vector3d point{xyzw[0] * factor, xyzw[1] * factor, xyzw[2] * factor};
      if (const char* refusal = vltext::RefuseCoordinates(&point)) {
        vltext::FailAt(in, at, refusal);
        break;
      }
      vertices[i] = point;
      vertexCount = SInt16(i + 1);
    }
  }

  // A list that stops short of its count at the end of the input (its last number just before
  // the end) leaves the stream good: the record was cut short all the same.
  bool cutShort = false;

  // Edges.
  if (expect("numEdges:") && vltext::ReadInteger(in, 0, 32767, &n)) {
    if (n > edgeCapacity) GrowStorage(0, 0, SInt16(n - edgeCapacity), 0);
    SetArrayPointers();
    edgeCount = 0;
    for (long i = 0; i < n && in.good(); ++i) {
      SInt16 ends[2] = {};
      if (vltext::ReadIntegers(in, SInt16(0), SInt16(vertexCount - 1), ends, 2) < 2) break;
      edges[i] = EdgeRecord{ends[0], ends[1]};
      edgeCount = SInt16(i + 1);
    }
    cutShort = edgeCount < n;
  }

  // Faces.
  if (in.good()) {
    // Another word here is consumed and the object keeps the faces it had.
    const bool hasFaces = ReadWord(in) == std::string_view("numFaces:");
    // At the end of the input (a word just before it leaves the stream good) the faces were cut.
    cutShort = cutShort || (!hasFaces && in.peek() == std::char_traits<char>::eof());
    if (hasFaces && vltext::ReadInteger(in, 0, kMaxOrientableFaces, &n)) {
      if (n > faceCapacity) GrowStorage(0, 0, 0, SInt16(n - faceCapacity));
      SetArrayPointers();
      const SInt16 hadFaces = faceCount;
      SInt16 done = 0;  // faces read completely, from the first
      for (long i = 0; i < n && in.good(); ++i) {
        long m = 0;
        if (!expect("numVerts:") || !vltext::ReadInteger(in, 0, kMaxFaceLoopPoints, &m)) break;
        FaceRecord& face = faces[i];  // nothing in this loop resizes the store
        if (i >= hadFaces) face = FaceRecord{};
        if (!face.loop) {
          face.loopCount = 0;
          face.loop = PortAllocHandle(Size(m) * Size(sizeof(SInt16)));
          if (!face.loop) {
            faceCount = Larger(faceCount, done);
            ThrowIfOSErr(PortMemError() != noErr ? PortMemError() : OSErr(memFullErr), kDEErrorNotEnoughMemory);
          }
        } else if (m != face.loopCount) {
          PortResizeHandle(face.loop, Size(m) * Size(sizeof(SInt16)));
          ThrowIfMemError(kDEErrorNotEnoughMemory);
        }
        face.loopCount = SInt16(m);
        // The loop block is set before the object counts the face, so that it is released
        // with the object whatever happens next.
        faceCount = Larger(faceCount, SInt16(i + 1));
        if (vltext::ReadIntegers(in, SInt16(0), SInt16(vertexCount - 1), LoopEntries(face), int(m)) < m) break;
        done = SInt16(i + 1);
      }
      // Faces whose loop was not read completely are not kept, nor are faces beyond the list.
      const SInt16 keep = in.good() ? SInt16(n) : done;
      cutShort = cutShort || keep < n;
      ReleaseFaceLoops(keep, Larger(faceCount, hadFaces));
      faceCount = keep;
    }
  } else if (!in.fail()) {
    cutShort = true;  // the input ended before the faces
  }
  if (cutShort && !in.fail()) {
    vlcore::NoteRefusal("the file ends inside the record");
    Fail(in);
  }

  // Whatever the record said, every edge and loop entry must name a vertex the object has now.
  SetArrayPointers();
  for (SInt16 i = 0; i < edgeCount; ++i) {
    if (edges[i].a >= vertexCount || edges[i].b >= vertexCount || edges[i].a < 0 || edges[i].b < 0) {
      edgeCount = i;
      if (!in.fail()) vlcore::NoteRefusal("an edge names a vertex the object does not have");
      Fail(in);
      break;
    }
  }
  for (SInt16 i = 0; i < faceCount; ++i) {
    const SInt16* loop = LoopEntries(faces[i]);
    bool valid = faces[i].loopCount == 0 || loop;
    for (SInt16 k = 0; valid && k < faces[i].loopCount; ++k) valid = loop[k] >= 0 && loop[k] < vertexCount;
    if (!valid) {
      ReleaseFaceLoops(i, faceCount);
      faceCount = i;
      if (!in.fail()) vlcore::NoteRefusal("a face names a vertex the object does not have");
      Fail(in);
      break;
    }
  }

  CalcFacePlanes();
  // OrientFaces would recompute every plane again; a record read afresh has no openings to
  // turn with its faces, and its planes change only when a loop was turned.
  if (OrientFaceLoops() == Orientation::kTurned) CalcFacePlanes();
  needsRedraw = 1;
  changed = 1;
  CheckConvexity();
}
