// R13/R14 entities written by the toolkit's writer and read back through the entity readers:
// every type the writer writes, field for field, and what the readers decide on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BufferedFile.h"
#include "DrawingTables.h"
#include "DwgR13Entity.h"
#include "DwgR13EntityReaders.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "ObjectHeads.h"
#include "Objects.h"
#include "RichDrawing.h"
#include "TempStream.h"
#include "ToolkitMemory.h"

using namespace toolkit;
using toolkittest::Doubles;
using toolkittest::NewDrawingFixture;
using toolkittest::R13Session;

namespace {

using toolkit::Handle;

// The handles named in the cases are plain numbers. Entities written to the file start at 0x100,
// so references such as 0x2B or 0x301 belong to no entity there and only have to come back
// unchanged.
Handle H(std::uint64_t value) { return HandleFromValue(value); }

// Reads through a reader opened on the stream until no byte is left, keeping zero bytes, since
// std::string carries its own length. A null stream gives an empty string, so two streams compared
// this way look equal when one is null and the other empty. Checks that need a null stream
// therefore compare the pointer itself.
std::string Bytes(TempStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  TempStream* reader = TempStreamOpenRead(stream);
  for (u8 byte = 0; TempStreamReadByte(reader, &byte);) bytes += char(byte);
  TempStreamCloseRead(reader);
  return bytes;
}
// Frees the stream it builds, so an expected value written out in a check leaves no block behind.
std::string DoubleBytes(std::initializer_list<double> values) {
  TempStream* stream = Doubles(values);
  std::string bytes = Bytes(stream);
  TempStreamFree(stream);
  return bytes;
}
// The length comes from the string. A bare literal converted to std::string ends at its first zero
// byte, so data with zero bytes in it must be passed as std::string(literal, length). The result
// belongs to the caller, and in the cases it passes to the record that holds it.
TempStream* StreamOf(const std::string& bytes) { return TempStreamFromBytes(bytes.data(), u32(bytes.size())); }

// A macro and not a function, so that a failure reports the line of the check that used it. The
// do-while makes it one statement, which the unbraced loop over the 3DFACE corners relies on. The
// comparison is exact, without tolerance, because coordinates must survive the round trip
// unchanged.
#define EXPECT_POINT(a, b, n)                                                 \
  do {                                                                        \
    for (int i_ = 0; i_ < (n); ++i_) EXPECT_EQ((a)[i_], (b)[i_]) << "coordinate " << i_; \
  } while (0)

// One entity to write and the check of what is read back. A case starts from the header template
// and zeroed data, so fill sets only what matters to it. The order of cases in a list counts too:
// the reader carries values from a polyline over to the vertices read after it.
struct Case {
  const char* name;
  i16 objectType;
  // The writer's state is passed because some handles are not part of the record, such as the
  // ranges of attributes and vertices. The loop clears just previous and next before a case, so
  // anything else that fill puts into the state is not reset there.
  std::function<void(EntityHeader&, EntityData&, DwgR13WriteState&)> fill;
  // The record read and the one written.
  std::function<void(const EntityHeader&, const EntityData&, const EntityData&, Drawing* reader)> check;
  // Handed on to DwgR13WriteEntity. Attributes, vertices and SEQEND use kOwnerReference and the
  // viewport uses paper space; the rest keep this default.
  i32 mode = kOwnerModelSpace;
};

// Entities written one after another into a file of their own and read back in order.
class EntityReadTest : public ::testing::Test {
 protected:
  // The cases (made for the writer's drawing) written into a file of the version: the headers
  // and data written, freed with the fixture, and a reading drawing over the file.
  struct Written {
    // Writes the cases in order with handles counting up from 0x100, so case 0 is 0x100 and case 3
    // is 0x103, then opens a second drawing on the finished file. Failures are reported with
    // EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor; RoundTrip tests the reader again before using it.
    Written(i16 version, const std::function<std::vector<Case>(Drawing* source)>& make) : session(version) {
      EXPECT_EQ(BeginObjectMap(session.context()), 1);
      // The list is made here, once the source drawing exists, because some cases ask it for class
      // numbers and for a dimension style.
      cases = make(source.get());
      // Sized before the loop, so written[i] has its place from the start and keeps the same index
      // as cases[i] and headers[i].
      written.resize(cases.size());
      u64 handle = 0x100;
      for (std::size_t i = 0; i < cases.size(); ++i) {
        EntityHeader header = EntityHeaderTemplate();
        header.type = cases[i].objectType;
        header.handle = H(handle++);
        // A layer handle that is not null, so a layer lost on the way shows up in the header
        // comparison.
        header.layer = H(0x77);
        header.linetype = source->byLayerLinetype;
        EntityData& data = written[i];
        data = EntityData{};
        // Cleared before fill runs, so that links left by the entity before do not end up in this
        // one.
        session.state().previous = session.state().next = Handle{};
        cases[i].fill(header, data, session.state());
        EXPECT_EQ(DwgR13WriteEntity(source.get(), session.context(), &header, &data, cases[i].mode), 1)
            << cases[i].name << " error " << gToolkitContext->error;
        // Stored even when the write failed, which keeps the three lists in step. The copy shares
        // the reactor stream with the local header, and the destructor frees it once through this
        // copy.
        headers.push_back(header);
      }
      const std::vector<u8> bytes = session.Bytes();
      // The reading drawing: a new drawing over the file, its class numbers those of the writer's.
      reader = NewDrawing(nullptr);
      EXPECT_NE(reader, nullptr);
      reader->file = BufferedFileOpen(session.path().c_str());
      EXPECT_NE(reader->file, nullptr);
      reader->noFile = 0;
      reader->version = version;
      // The object map is taken to begin at the end of the file, so the whole of what was written
      // lies before it.
      reader->objectMap.mapOffset = u32(bytes.size());
      reader->r13read.layoutFlag = 1;
    }
    // Runs while source and session still exist, since members are destroyed after this body.
    // FreeEntityStreams gets the entity code, the form a header has after reading, whereas the
    // stored headers still carry the object type they were written with; hence the conversion on a
    // copy.
    ~Written() {
      for (std::size_t i = 0; i < headers.size(); ++i) {
        EntityHeader h = headers[i];
        h.type = DwgR13EntityCode(u16(h.type));
        FreeEntityStreams(source.get(), &h, &written[i]);
      }
      CloseDrawing(reader);
    }
    // A copy would hold the same streams and the same reading drawing, and both destructors would
    // free them.
    Written(const Written&) = delete;
    Written& operator=(const Written&) = delete;

    // Declared first, so it is built first and destroyed last. The reading drawing has the
    // session's file open and is closed in the destructor body, before the session goes.
    R13Session session;
    NewDrawingFixture source;
    std::vector<Case> cases;
    std::vector<EntityHeader> headers;
    std::vector<EntityData> written;
    Drawing* reader = nullptr;
  };

  // Writes every case in a file of the version, reads each back and checks it.
  void RoundTrip(i16 version, const std::function<std::vector<Case>(Drawing* source)>& make) {
    Written file(version, make);
    Drawing* reader = file.reader;
    ASSERT_NE(reader, nullptr);
    const std::vector<Case>& cases = file.cases;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      Handle read{};
      u8 xdata = 0;
      TempStream* graphics = nullptr;
      // Gives the object type and, through the last argument, the stream of graphics stored with
      // the object. That stream is handed on to DwgR13ReadEntityObject and not freed here. A wrong
      // type ends the run, because the reader chosen from it would make nothing sensible of the
      // data.
      const u16 type = DwgR13ReadObjectHead(reader, &read, &xdata, true, &graphics);
      ASSERT_EQ(type, u16(cases[i].objectType));
      EntityHeader header = EntityHeaderTemplate();
      // Static and not cleared between cases, so the record still holds what the case before left
      // in it. A check that expects 0 or a null stream therefore depends on the reader setting
      // that field.
      alignas(8) static EntityData data;
      ASSERT_EQ(DwgR13ReadEntityObject(reader, type, read, graphics, &header, &data), 1) << gToolkitContext->error;
      const EntityHeader& w = file.headers[i];
      // The written header keeps the object type while the one read holds the entity code, so the
      // expected value is converted and not taken from w.
      EXPECT_EQ(header.type, DwgR13EntityCode(type));
      EXPECT_EQ(header.handle, w.handle);
      EXPECT_EQ(header.layer, w.layer);
      EXPECT_EQ(header.linetype, w.linetype);
      EXPECT_EQ(header.colour, w.colour);
      EXPECT_EQ(header.linetypeScale, w.linetypeScale);
      // Just the invisible bit is compared. The extruded bit is left out, and the extrusion is
      // compared below by its coordinates.
      EXPECT_EQ(header.flags & kEntityInvisible, w.flags & kEntityInvisible);
      EXPECT_EQ(header.thickness, w.thickness);
      EXPECT_POINT(header.extrusion, w.extrusion, 3);
      // Version 5 reads back no extension dictionary. The LINE case writes 0x94, which returns as
      // 0x94 in version 6 and as a null handle in version 5.
      EXPECT_EQ(header.xdict, version == 6 ? w.xdict : Handle{});
      // In version 5 reactors come back for class entities alone, in version 6 for the built-in
      // types as well. The LINE's two reactors thus read as 0 in version 5, while the one on the
      // widget entity returns in both.
      const bool reactors = version == 6 || IsClassCode(w.type);
      EXPECT_EQ(header.reactorCount, reactors ? w.reactorCount : 0);
      EXPECT_EQ(Bytes(header.reactors), reactors ? Bytes(w.reactors) : "");
      cases[i].check(header, data, file.written[i], reader);
      FreeEntityStreams(reader, &header, &data);
      // The next object starts where this one ends.
      const u32 end = reader->bits.dataStart + reader->bits.firstSizeWord + kObjectCrcSize;
      // The position is worked out from the object's start and size, plus the checksum behind it,
      // and not from where the reader stopped. A reader that leaves some bytes unread does not
      // shift the objects after it.
      BufferedFileSeek(reader->file, i32(end), 0);
    }
  }
};

// Rewinds before reading, so the result does not depend on how far an earlier walk through the
// table had come.
Handle FirstDimStyle(Drawing* drawing) {
  DimStyleRecord style{};
  RewindDimStyles(drawing);
  GetNextDimStyle(drawing, &style);
  return style.handle;
}

// The drawing is not needed here, but the parameter keeps the signature the same as that of
// StreamTypes, so both can be passed as make and listed together. Keep the 2D polyline in front of
// its vertices, since their expected widths and elevation come from it. Some values are meant to
// return changed: the anonymous block name "*U12" comes back as "*U", and a scale of 0 as 1.
std::vector<Case> BuiltInTypes(Drawing*) {
  // Takes a pointer to a member of EntityData and makes a check that compares that record byte for
  // byte. This suits records returned whole. For records with text the bytes after the terminator
  // would count as well, so those cases compare field by field.
  auto same = [](auto member) {
    return [member](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
      EXPECT_EQ(std::memcmp(&(r.*member), &(w.*member), sizeof(r.*member)), 0);
    };
  };
  std::vector<Case> cases = {
      {"LINE with every common field", kR13Line,
       [](EntityHeader& h, EntityData& d, DwgR13WriteState&) {
         d.line = LineData{{1.5, 2.25, 3}, {-4, 5.125, 6}};
         h.colour = 3;
         h.linetype = H(0x66);
         h.linetypeScale = 2.5;
         h.flags = kEntityInvisible | kEntityExtruded;
         h.thickness = 0.5;
         // With a first coordinate of 0 this is a unit vector: 0.36 + 0.64 = 1.
         h.extrusion[1] = 0.6;
         h.extrusion[2] = 0.8;
         h.xdict = H(0x94);
         h.reactorCount = 2;
         // Two references of eight bytes, seven zeros followed by 0x91 or 0x92, which makes the 16
         // given as the length and agrees with reactorCount. The literal starts with a zero byte,
         // so without the length the stream would be empty.
         h.reactors = StreamOf(std::string("\0\0\0\0\0\0\0\x91\0\0\0\0\0\0\0\x92", 16));
       },
       same(&EntityData::line)},
      {"POINT", kR13Point,
       [](EntityHeader& h, EntityData& d, DwgR13WriteState&) {
         d.point = PointData{{1, 2, 3}, 0.75};
         h.thickness = 2;
       },
       same(&EntityData::point)},
      {"CIRCLE", kR13Circle,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.circle = CircleData{{5, 5, 1}, 2.5}; },
       same(&EntityData::circle)},
      {"ARC", kR13Arc,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.arc = ArcData{{5, 5, 0}, 1, 0.5, 1.5}; },
       same(&EntityData::arc)},
      {"SOLID", kR13Solid,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // The four corners share the height 2, because a SOLID has one elevation for all its
         // corners. Corners of differing heights would not come back as written.
         d.corners = CornersData{{{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}};
       },
       same(&EntityData::corners)},
      {"TRACE", kR13Trace,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.corners = CornersData{{{0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {3, 1, 0}}};
       },
       same(&EntityData::corners)},
      {"SHAPE", kR13Shape,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.shape = ShapeData{{1, 2, 3}, 2.5, 7, 0.25, 1.5, 0.125, H(0x2A)};
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_POINT(r.shape.insertion, w.shape.insertion, 3);
         EXPECT_EQ(r.shape.size, w.shape.size);
         EXPECT_EQ(r.shape.number, w.shape.number);
         EXPECT_EQ(r.shape.rotation, w.shape.rotation);
         EXPECT_EQ(r.shape.xScale, w.shape.xScale);
         EXPECT_EQ(r.shape.oblique, w.shape.oblique);
         EXPECT_EQ(r.shape.style, w.shape.style);
       }},
      {"TEXT", kR13Text,
       [](EntityHeader& h, EntityData& d, DwgR13WriteState&) {
         TextData& t = d.text;
         t.insertion[0] = 1, t.insertion[1] = 2, t.insertion[2] = 3;
         // Apart from the defaults: the text is rotated, slanted, narrowed and justified. The
         // justification values are not 0, so the alignment point has a meaning and must be
         // stored.
         t.options = TextOptions{0.5, 0.25, 0.9, 0.1, 2, 1, 3, {4, 5}, H(0x2B)};
         std::strcpy(t.text, "Hall");
         h.thickness = 0.125;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_POINT(r.text.insertion, w.text.insertion, 3);
         EXPECT_STREQ(r.text.text, w.text.text);
         const TextOptions &a = r.text.options, &b = w.text.options;
         EXPECT_EQ(a.height, b.height);
         EXPECT_EQ(a.rotation, b.rotation);
         EXPECT_EQ(a.xScale, b.xScale);
         EXPECT_EQ(a.oblique, b.oblique);
         EXPECT_EQ(a.generationFlags, b.generationFlags);
         EXPECT_EQ(a.horizontal, b.horizontal);
         EXPECT_EQ(a.vertical, b.vertical);
         EXPECT_POINT(a.alignment, b.alignment, 2);
         EXPECT_EQ(a.style, b.style);
       }},
      {"ATTDEF", kR13Attdef,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         AttdefData& a = d.attdef;
         a.front.insertion[0] = 7;
         a.front.flags = 8;
         a.front.fieldLength = 12;
         // The counterpart to the TEXT case: no rotation, a width factor of 1, no justification
         // and an empty alignment point.
         a.front.options = TextOptions{0.5, 0, 1, 0, 0, 0, 0, {}, H(0x2B)};
         std::strcpy(a.prompt, "Number?");
         std::strcpy(a.tag, "NO");
         std::strcpy(a.value, "1");
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_POINT(r.attdef.front.insertion, w.attdef.front.insertion, 3);
         EXPECT_EQ(r.attdef.front.flags, w.attdef.front.flags);
         EXPECT_EQ(r.attdef.front.fieldLength, w.attdef.front.fieldLength);
         EXPECT_EQ(r.attdef.front.options.style, w.attdef.front.options.style);
         EXPECT_STREQ(r.attdef.prompt, w.attdef.prompt);
         EXPECT_STREQ(r.attdef.tag, w.attdef.tag);
         EXPECT_STREQ(r.attdef.value, w.attdef.value);
       }},
      {"BLOCK of an anonymous name", kR13Block,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { std::strcpy(d.block.name, "*U12"); },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) { EXPECT_STREQ(r.block.name, "*U"); }},
      {"BLOCK", kR13Block,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { std::strcpy(d.block.name, "DOOR"); },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) { EXPECT_STREQ(r.block.name, "DOOR"); }},
      {"ENDBLK", kR13EndBlock, [](EntityHeader&, EntityData&, DwgR13WriteState&) {},
       [](const EntityHeader&, const EntityData&, const EntityData&, Drawing*) {}},
      {"INSERT with attributes", kR13Insert,
       [](EntityHeader&, EntityData& d, DwgR13WriteState& s) {
         // The middle scale of 0 is deliberate. It returns as 1.0, so this record cannot be
         // compared as a whole with the one written.
         d.insert = InsertData{1, {1, 2, 3}, {2, 0.0, -1}, 0.5, 0, 0, 1, 1, H(0x30)};
         // These handles leave through the writer's state, not through the insert record, and come
         // back in the reader's entityWalk.subRange. The check therefore looks at the drawing as
         // well as the record.
         s.attribRange[0] = H(0x301), s.attribRange[1] = H(0x302), s.attribRange[2] = H(0x303);
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing* reader) {
         EXPECT_EQ(r.insert.attributesFollow, 1);
         EXPECT_POINT(r.insert.insertion, w.insert.insertion, 3);
         EXPECT_EQ(r.insert.scale[0], 2);
         EXPECT_EQ(r.insert.scale[1], 1.0);  // stored as 0
         EXPECT_EQ(r.insert.scale[2], -1);
         EXPECT_EQ(r.insert.rotation, 0.5);
         EXPECT_EQ(r.insert.rows, 1);
         EXPECT_EQ(r.insert.columns, 1);
         EXPECT_EQ(r.insert.block, H(0x30));
         EXPECT_EQ(reader->entityWalk.subRange[0], H(0x301));
         EXPECT_EQ(reader->entityWalk.subRange[2], H(0x303));
       }},
      {"ATTRIB", kR13Attrib,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         AttribData& a = d.attrib;
         a.front.insertion[1] = 4;
         a.front.flags = 2;
         a.front.options = TextOptions{0.5, 0, 1, 0, 4, 2, 1, {1, 1}, H(0x2B)};
         std::strcpy(a.tag, "NO");
         std::strcpy(a.value, "12");
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_POINT(r.attrib.front.insertion, w.attrib.front.insertion, 3);
         EXPECT_EQ(r.attrib.front.flags, w.attrib.front.flags);
         EXPECT_EQ(r.attrib.front.options.generationFlags, 4);
         EXPECT_STREQ(r.attrib.tag, "NO");
         EXPECT_STREQ(r.attrib.value, "12");
       },
       kOwnerReference},
      {"SEQEND", kR13SeqEnd, [](EntityHeader&, EntityData&, DwgR13WriteState&) {},
       [](const EntityHeader&, const EntityData&, const EntityData&, Drawing*) {}, kOwnerReference},
      {"MINSERT", kR13MInsert,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // Rows, columns and the two spacings are all different, so a swapped pair would fail the
         // check. A plain INSERT has no such array and comes back with one row and one column.
         d.insert = InsertData{0, {0, 0, 0}, {1, 1, 1}, 0, 2.5, 1.5, 3, 4, H(0x30)};
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(r.insert.rows, 3);
         EXPECT_EQ(r.insert.columns, 4);
         EXPECT_EQ(r.insert.rowSpacing, w.insert.rowSpacing);
         EXPECT_EQ(r.insert.columnSpacing, w.insert.columnSpacing);
       }},
      {"2D POLYLINE", kR13Polyline2d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState& s) {
         d.polyline.flags = 1;
         d.polyline.curveType = 6;
         // The vertex case that follows depends on these two widths and on the elevation of 4,
         // which the reader hands down to vertices without values of their own. Changing them here
         // means changing the numbers expected there.
         d.polyline.startWidth = 0.5;
         d.polyline.endWidth = 0.25;
         d.polyline.elevation = 4;
         s.vertexRange[0] = H(0x401), s.vertexRange[1] = H(0x402), s.vertexRange[2] = H(0x403);
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing* reader) {
         EXPECT_EQ(r.polyline.flags, 1);
         EXPECT_EQ(r.polyline.curveType, 6);
         EXPECT_EQ(r.polyline.startWidth, 0.5);
         EXPECT_EQ(r.polyline.endWidth, 0.25);
         EXPECT_EQ(r.polyline.elevation, 4);
         EXPECT_EQ(reader->entityWalk.subRange[1], H(0x402));
       }},
      {"2D VERTEX of the default widths", kR13Vertex2d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // Neither height nor widths are set. The vertex comes back with z 4 and the widths 0.5
         // and 0.25 of the polyline before it.
         d.vertex.location[0] = 1, d.vertex.location[1] = 2;
         d.vertex.bulge = 0.5;
         d.vertex.tangent = 0.25;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) {
         EXPECT_EQ(r.vertex.location[2], 4);  // the polyline's elevation
         EXPECT_EQ(r.vertex.startWidth, 0.5);
         EXPECT_EQ(r.vertex.endWidth, 0.25);
         // The given flags stay 0 although the widths are now filled in; they tell an inherited
         // width from one the vertex has itself.
         EXPECT_EQ(r.vertex.startWidthGiven, 0);
         EXPECT_EQ(r.vertex.endWidthGiven, 0);
         EXPECT_EQ(r.vertex.bulge, 0.5);
         EXPECT_EQ(r.vertex.tangent, 0.25);
       },
       kOwnerReference},
      {"2D VERTEX of equal widths (stored negative)", kR13Vertex2d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // With equal widths one negative number stands for both: -2.5 is read as a start and an
         // end width of 2.5. The check makes sure that no minus sign gets through and that both
         // widths count as given.
         d.vertex.startWidth = d.vertex.endWidth = 2.5;
         d.vertex.startWidthGiven = d.vertex.endWidthGiven = 1;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) {
         EXPECT_EQ(r.vertex.startWidth, 2.5);
         EXPECT_EQ(r.vertex.endWidth, 2.5);
         EXPECT_EQ(r.vertex.startWidthGiven, 1);
         EXPECT_EQ(r.vertex.endWidthGiven, 1);
       },
       kOwnerReference},
      {"3D POLYLINE", kR13Polyline3d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.polyline.flags = 8 | 1;
         d.polyline.curveType = 5;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) {
         EXPECT_EQ(r.polyline.curveType, 5);
         // The fill wrote 8 + 1 = 9 and 13 comes back. The added 4 marks a spline-fitted polyline
         // and goes with the curve type of 5. The 2D polyline above has a curve type as well, yet
         // returns its flags as written.
         EXPECT_EQ(r.polyline.flags, 1 + 8 + 4);
       }},
      {"3D VERTEX", kR13Vertex3d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.vertex.flags = 32;
         d.vertex.location[0] = 1, d.vertex.location[2] = 2;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(r.vertex.flags, 32);
         EXPECT_POINT(r.vertex.location, w.vertex.location, 3);
       },
       kOwnerReference},
      {"polyface mesh", kR13PolyfaceMesh,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // The counts are checked as fields only. A single vertex and a single face follow in the
         // list, and nothing compares them with the 4 and 2 given here.
         d.polyline.flags = 64;
         d.polyline.mCount = 4;
         d.polyline.nCount = 2;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) {
         EXPECT_EQ(r.polyline.flags, 64);
         EXPECT_EQ(r.polyline.mCount, 4);
         EXPECT_EQ(r.polyline.nCount, 2);
       }},
      {"polyface vertex", kR13VertexPolyface,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.vertex.flags = 192; },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) { EXPECT_EQ(r.vertex.flags, 192); },
       kOwnerReference},
      {"polyface face", kR13PolyfaceFace,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.vertex.faceCount = 3;
         // The fourth index is left 0 for a face with three corners. The negative index hides the
         // edge that starts at that vertex, so its sign has to survive.
         d.vertex.faces[0] = 1, d.vertex.faces[1] = -2, d.vertex.faces[2] = 3;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) {
         EXPECT_EQ(r.vertex.faceCount, 3);
         EXPECT_EQ(r.vertex.faces[1], -2);
         EXPECT_EQ(r.vertex.faces[3], 0);
         // The fill leaves the flags at 0; the 128 comes with the object type.
         EXPECT_EQ(r.vertex.flags, 128);
       },
       kOwnerReference},
      {"polygon mesh", kR13PolygonMesh,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // The values go by position. The check shows the 8 to be the curve type and the 16 the
         // flags, while the counts and densities take 5, 6, 3 and 4, all different, so that an
         // exchange would be noticed.
         d.polyline = PolylineData{0, 0, 0, 8, 5, 6, 3, 4, 16};
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(r.polyline.flags, 16);
         EXPECT_EQ(r.polyline.curveType, 8);
         EXPECT_EQ(r.polyline.mCount, w.polyline.mCount);
         EXPECT_EQ(r.polyline.nCount, w.polyline.nCount);
         EXPECT_EQ(r.polyline.mDensity, w.polyline.mDensity);
         EXPECT_EQ(r.polyline.nDensity, w.polyline.nDensity);
       }},
      {"mesh vertex", kR13VertexMesh,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.vertex.flags = 64; },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) { EXPECT_EQ(r.vertex.flags, 64); },
       kOwnerReference},
      {"3DFACE", kR13Face3d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // The corners differ in height, unlike those of the SOLID, so a z is needed for each. The
         // 5 is 1 + 4: the first and third edges are invisible.
         d.face = FaceData{{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}, 5};
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         for (int k = 0; k < 4; ++k) EXPECT_POINT(r.face.corners[k], w.face.corners[k], 3);
         EXPECT_EQ(r.face.invisibleEdges, 5);
       }},
      {"ELLIPSE", kR13Ellipse,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.ellipse = EllipseData{{1, 2, 0}, {2, 0, 0}, 0.5, 0.25, 6};
       },
       same(&EntityData::ellipse)},
      {"RAY", kR13Ray,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.ray = RayData{{1, 2, 3}, {0, 0.6, 0.8}}; },
       same(&EntityData::ray)},
      {"XLINE", kR13XLine,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.ray = RayData{{1, 2, 3}, {1, 0, 0}}; },
       same(&EntityData::ray)},
      {"VIEWPORT", kR13Viewport,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.viewport.centre[0] = 5;
         d.viewport.width = 10;
         d.viewport.height = 7;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_POINT(r.viewport.centre, w.viewport.centre, 3);
         EXPECT_EQ(r.viewport.width, 10);
         EXPECT_EQ(r.viewport.height, 7);
         // The fill sets no status, and the record is not cleared before reading, so the reader
         // itself has to supply this 0.
         EXPECT_EQ(r.viewport.status, 0);
       },
       kOwnerPaperSpace},
  };
  // One of each dimension type, with the points it holds.
  for (i16 type : {kR13DimOrdinate, kR13DimLinear, kR13DimAligned, kR13DimAngular3, kR13DimAngular2, kR13DimRadius,
                   kR13DimDiameter}) {
    // Indexed by the distance from kR13DimOrdinate, so the seven object types must be consecutive
    // numbers in the order of the loop above. The radius dimension, for example, is at index 5 and
    // gets 4. The 64 added for the ordinate dimension marks it as measuring along x.
    static const u8 kTypeBytes[] = {6 + 64, 0, 1, 5, 2, 4, 3};
    const u8 typeByte = kTypeBytes[type - kR13DimOrdinate];
    cases.push_back(
        {"DIMENSION", type,
         [typeByte](EntityHeader&, EntityData& e, DwgR13WriteState&) {
           DimensionData& d = e.dimension;
           // The 128 says that the text was placed by the user. For the ordinate dimension the
           // byte becomes 70 + 128 = 198, for the diameter 3 + 128 = 131.
           d.type = u8(typeByte | 128);
           d.textMid[0] = 1, d.textMid[1] = 2, d.textMid[2] = 0.5;
           d.insertion[0] = 3, d.insertion[1] = 4;
           std::strcpy(d.text, "<>");
           d.textRotation = 0.25, d.horizontal = 0.5, d.angle = 0.75;
           for (int k = 0; k < 3; ++k) {
             // Coordinates count up from the number in the point's name, so point14 is 14, 15, 16.
             // A point read into the place of another shows in the failed comparison. The z of
             // point16 stays 0, as the check covers two coordinates of it.
             d.definition[k] = 10 + k, d.point13[k] = 13 + k, d.point14[k] = 14 + k, d.point15[k] = 15 + k;
             d.point16[k] = k < 2 ? 16 + k : 0;
           }
           // Given to all seven types, even to those that do not store them, so that the check can
           // tell a field that is not stored from one that is.
           d.leaderLength = 2, d.extensionAngle = 0.125, d.rotation = 0.0625;
           d.dimStyle = H(0x40), d.block = H(0x41);
         },
         [type](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
           const DimensionData &a = r.dimension, &b = w.dimension;
           EXPECT_EQ(a.type, b.type);
           EXPECT_POINT(a.textMid, b.textMid, 3);
           EXPECT_POINT(a.insertion, b.insertion, 2);
           // Not set by the fill: the 1 is decided in the round trip.
           EXPECT_EQ(a.point12Given, 1);
           EXPECT_STREQ(a.text, b.text);
           EXPECT_EQ(a.textRotation, b.textRotation);
           EXPECT_EQ(a.horizontal, b.horizontal);
           EXPECT_EQ(a.angle, b.angle);
           EXPECT_POINT(a.definition, b.definition, 3);
           // Radius and diameter dimensions do not return point13, so it is compared for the other
           // five types.
           if (type != kR13DimRadius && type != kR13DimDiameter) {
             EXPECT_POINT(a.point13, b.point13, 3);
           }
           if (type == kR13DimAngular2) {
             EXPECT_POINT(a.point16, b.point16, 2);
           }
           const bool leader = type == kR13DimRadius || type == kR13DimDiameter;
           // Fields that a type does not hold must read as 0 and not keep what an earlier
           // dimension left in the record. The leader length of 2 returns for radius and diameter,
           // the rotation of 0.0625 for the linear dimension alone.
           EXPECT_EQ(a.leaderLength, leader ? b.leaderLength : 0.0);
           EXPECT_EQ(a.rotation, type == kR13DimLinear ? b.rotation : 0.0);
           EXPECT_EQ(a.dimStyle, b.dimStyle);
           EXPECT_EQ(a.block, b.block);
         }});
  }
  return cases;
}

// A stream of 9-byte references: the Handle and its kind.
TempStream* References(std::initializer_list<std::pair<std::uint64_t, u8>> items) {
  TempStream* stream = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(stream);
  for (const auto& [handle, kind] : items) {
    // Eight bytes of handle and one of kind. The three references of the widget case make 27
    // bytes, and the number of them has to be given separately in identifierCount.
    TempStreamWriteHandle(writer, H(handle));
    TempStreamWriteByte(writer, kind);
  }
  TempStreamCloseWrite(writer);
  return stream;
}

// Graphics of one record: their size and record count, then the record (its size, 4 bytes).
const std::string kGraphics("\x10\0\0\0\x01\0\0\0\x08\0\0\0\xCD\xAB\0\0", 16);

// The types whose variable parts live in streams, and the class-based entities.
std::vector<Case> StreamTypes(Drawing* source) {
  // Class numbers belong to a drawing and are not constants, so they are asked of the drawing the
  // writer works with. The widget class is added to it here and must exist before its entities are
  // written.
  const i16 lw = LwPolylineClassNumber(source), hatch = HatchClassNumber(source), image = ImageClassNumber(source);
  const i16 ole = Ole2FrameClassNumber(source);
  const i16 widget = AddClass(source, "VL_WIDGET", "VlWidget", "Velmora", 0, kProxyEntity, 1);
  // Captured by value in the cases below, like the class number and the OLE bytes: the lambdas run
  // after this function has returned, when its locals are gone.
  const Handle dimStyle = FirstDimStyle(source);
  // Takes two member pointers, the record within the data and the stream within the record, and
  // compares the streams by content.
  auto sameStream = [](auto member, auto stream) {
    return [member, stream](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
      EXPECT_EQ(Bytes((r.*member).*stream), Bytes((w.*member).*stream));
    };
  };
  std::string ole2(60, '\0');
  for (int i = 0; i < 6; ++i) {
    const double v = i + 0.5;
    // Six doubles, 0.5 to 5.5, from offset 2 in steps of 8: the first at 2, the last at 42, ending
    // at 50 of the 60 bytes. None of the offsets is a multiple of 8, hence memcpy and not a store
    // through a double pointer.
    std::memcpy(&ole2[std::size_t(2 + 8 * i)], &v, 8);
  }
  return {
      {"SPLINE of control points on a plane", kR13Spline,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         SplineData& s = d.spline;
         // The knots number the control points plus the degree plus 1: 3 + 2 + 1 = 6. Flag 4 makes
         // the spline rational, so a control point takes four numbers, x, y, z and weight. With
         // the 6 knots that gives the 18 doubles below.
         s.degree = 2, s.flags = 4 | 1, s.knotCount = 6, s.controlCount = 3;
         s.knotTolerance = 1e-10, s.controlTolerance = 1e-9;
         s.geometry = Doubles({0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0.5, 2, 0, 1, 1});
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         // 5 goes in and 13 comes out. The added 8 means planar, which holds for three control
         // points, as three points always lie in one plane.
         EXPECT_EQ(r.spline.flags, 4 | 1 | 8);
         EXPECT_EQ(r.spline.degree, 2);
         EXPECT_EQ(r.spline.knotCount, 6);
         EXPECT_EQ(r.spline.controlCount, 3);
         EXPECT_EQ(r.spline.knotTolerance, 1e-10);
         EXPECT_EQ(r.spline.controlTolerance, 1e-9);
         EXPECT_EQ(Bytes(r.spline.geometry), Bytes(w.spline.geometry));
       }},
      {"SPLINE of two control points", kR13Spline,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         // Four knots, 2 + 1 + 1, then two points without weights: ten doubles. The flags are left
         // at 0 and come back as 24, which is 8 for planar and 16 for linear, because two points
         // form a straight line.
         d.spline.degree = 1, d.spline.knotCount = 4, d.spline.controlCount = 2;
         d.spline.geometry = Doubles({0, 0, 1, 1, 0, 0, 0, 3, 4, 5});
       },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) { EXPECT_EQ(r.spline.flags, 24); }},
      {"SPLINE of fit points, closed", kR13Spline,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         SplineData& s = d.spline;
         s.degree = 3, s.fitCount = 5, s.fitTolerance = 0.01;
         s.startTangent[0] = 1, s.endTangent[1] = 1;
         // Five points of three numbers. The last repeats the first, which makes the spline
         // closed. The fourth has z 1 while the others lie at z 0, so there is no common plane and
         // the 8 must not be added.
         s.geometry = Doubles({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0});
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(r.spline.flags, 1);  // closed, not planar
         EXPECT_EQ(r.spline.fitCount, 5);
         EXPECT_EQ(r.spline.fitTolerance, 0.01);
         EXPECT_POINT(r.spline.startTangent, w.spline.startTangent, 3);
         EXPECT_EQ(Bytes(r.spline.geometry), Bytes(w.spline.geometry));
       }},
      // The writer writes a solid from these two streams alone: read back equal, it is written back
      // bit for bit.
      {"3DSOLID with modeler text and the bits after it", kR13Solid3d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.modeler.modeler = StreamOf("400 abc ~ \x01\xF0 end");
         // The length is passed because the data has zero bytes in it; the bare literal would end
         // after two bytes.
         d.modeler.second = StreamOf(std::string("\x01\x0B\0\0\0\xAB\xE0", 7));
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(Bytes(r.modeler.modeler), Bytes(w.modeler.modeler));
         EXPECT_EQ(Bytes(r.modeler.second), Bytes(w.modeler.second));
         EXPECT_EQ(r.modeler.flag, 1);
       }},
      {"REGION without modeler text", kR13Region,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.modeler.second = StreamOf(std::string("\0\x10\0\0\0\x12\x34", 7));
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         // The pointer itself is tested, since Bytes cannot tell a missing stream from an empty
         // one.
         EXPECT_EQ(r.modeler.modeler, nullptr);
         EXPECT_EQ(Bytes(r.modeler.second), Bytes(w.modeler.second));
       }},
      {"MTEXT of a short text", kR13MText,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         MTextData& m = d.mtext;
         // A short text sits in the buffer of the record and leaves the text stream null, as the
         // check demands. The case with 300 characters uses the stream instead.
         m.insertion[0] = 1, m.xAxis[0] = 1, m.width = 10, m.height = 0.5, m.attachment = 5, m.direction = 1;
         m.extents[0] = 2, m.extents[1] = 3, m.style = H(0x2B);
         // The paragraph code \P must come back as these two characters and not as a line break.
         std::strcpy(m.buffer, "Plan\\Pfloor");
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         const MTextData &a = r.mtext, &b = w.mtext;
         EXPECT_STREQ(a.buffer, b.buffer);
         EXPECT_EQ(a.text, nullptr);
         EXPECT_POINT(a.xAxis, b.xAxis, 3);
         EXPECT_EQ(a.width, b.width);
         EXPECT_EQ(a.height, b.height);
         EXPECT_EQ(a.attachment, b.attachment);
         EXPECT_EQ(a.direction, b.direction);
         EXPECT_POINT(a.extents, b.extents, 2);
         EXPECT_EQ(a.style, b.style);
       }},
      {"MTEXT of a long text", kR13MText,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.mtext.text = StreamOf(std::string(300, 'x')); },
       sameStream(&EntityData::mtext, &MTextData::text)},
      {"LEADER", kR13Leader,
       [dimStyle](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         LeaderData& l = d.leader;
         l.vertexCount = 3, l.pathType = 1, l.arrowhead = 1, l.hookDirection = 1, l.creation = 0, l.colour = 5;
         l.textHeight = 0.5, l.textWidth = 2;
         l.horizontal[0] = 1, l.blockOffset[1] = 2, l.annotationOffset[2] = 3;
         l.annotation = H(0x50), l.dimStyle = dimStyle;
         // Three points of three numbers. The last segment goes from (1, 1, 0) to (3, 1, 0), along
         // the horizontal direction (1, 0, 0) set above. The hookline expected in the check
         // follows from this; the fill does not set it.
         l.vertices = Doubles({0, 0, 0, 1, 1, 0, 3, 1, 0});
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         const LeaderData &a = r.leader, &b = w.leader;
         EXPECT_EQ(a.vertexCount, 3);
         EXPECT_EQ(Bytes(a.vertices), Bytes(b.vertices));
         EXPECT_EQ(a.pathType, 1);
         EXPECT_EQ(a.arrowhead, 1);
         EXPECT_EQ(a.hookDirection, 1);
         EXPECT_EQ(a.hookline, 1);  // the last segment runs along the horizontal direction
         EXPECT_EQ(a.colour, 5);
         EXPECT_EQ(a.textHeight, 0.5);
         EXPECT_EQ(a.textWidth, 2);
         EXPECT_POINT(a.blockOffset, b.blockOffset, 3);
         EXPECT_POINT(a.annotationOffset, b.annotationOffset, 3);
         EXPECT_EQ(a.annotation, b.annotation);
         EXPECT_EQ(a.dimStyle, b.dimStyle);
       }},
      {"TOLERANCE", kR13Tolerance,
       [dimStyle](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         ToleranceData& t = d.tolerance;
         t.insertion[0] = 4, t.xAxis[0] = 1, t.dimStyle = dimStyle, t.dwgValue = 0.18;
         // Braces, the font code and the %%v separator are ordinary text here and must come back
         // unchanged.
         std::strcpy(t.text, "{\\Fgdt;j}%%v0.5");
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_STREQ(r.tolerance.text, w.tolerance.text);
         EXPECT_EQ(r.tolerance.dwgValue, 0.18);
         EXPECT_POINT(r.tolerance.insertion, w.tolerance.insertion, 3);
         EXPECT_EQ(r.tolerance.dimStyle, w.tolerance.dimStyle);
       }},
      {"MLINE", kR13MLine,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         MLineData& m = d.mline;
         m.scale = 2, m.justification = 1, m.flags = 3, m.lines = 1, m.vertexCount = 2, m.style = H(0x1C);
         TempStream* stream = TempStreamNew();
         TempStream* writer = TempStreamOpenWrite(stream);
         for (int v = 0; v < 2; ++v) {
           // Nine numbers for a vertex, 0 to 8 for the first and 10 to 18 for the second, so that
           // a shift by a place or by a vertex would show.
           for (int k = 0; k < 9; ++k) TempStreamPutDouble(writer, v * 10 + k);
           // For a line of the multiline two counted lists follow: here two values, 0.5 and 1.5,
           // and then an empty one. With m.lines at 1 this is written once per vertex; a larger
           // number of lines would need as many pairs.
           TempStreamPutShort(writer, 2);
           TempStreamPutDouble(writer, 0.5);
           TempStreamPutDouble(writer, 1.5);
           TempStreamPutShort(writer, 0);
         }
         TempStreamCloseWrite(writer);
         m.vertices = stream;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(r.mline.vertexCount, 2);
         EXPECT_EQ(r.mline.lines, 1);
         EXPECT_EQ(r.mline.flags, 3);
         EXPECT_EQ(r.mline.scale, 2);
         EXPECT_EQ(Bytes(r.mline.vertices), Bytes(w.mline.vertices));
         EXPECT_EQ(r.mline.style, w.mline.style);
       }},
      {"LWPOLYLINE with flags 0", lw,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.lwpolyline.vertexCount = 2;
         d.lwpolyline.vertices = Doubles({0, 0, 4, 0});
       },
       [](const EntityHeader& h, const EntityData& r, const EntityData&, Drawing*) {
         EXPECT_EQ(r.lwpolyline.flags, 0);
         // Nothing about thickness or extrusion was set, so the header has the defaults: thickness
         // 0 and an extrusion along z.
         EXPECT_EQ(h.thickness, 0);
         EXPECT_EQ(h.extrusion[2], 1);
         EXPECT_EQ(Bytes(r.lwpolyline.vertices), DoubleBytes({0, 0, 4, 0}));
       }},
      {"LWPOLYLINE with everything", lw,
       [](EntityHeader& h, EntityData& d, DwgR13WriteState&) {
         LwPolylineData& l = d.lwpolyline;
         l.vertexCount = 2, l.flags = kLwBulges | kLwWidths | kLwConstantWidth | kLwClosed;
         l.constantWidth = 0.5, l.elevation = 2;
         // Bulges and widths add three numbers to the x and y of a vertex, so two vertices take
         // ten doubles. With flags 0, as in the case before, they take four.
         l.vertices = Doubles({0, 0, 0.5, 1, 2, 4, 0, 0, 3, 4});
         h.thickness = 3;
         h.extrusion[0] = 1, h.extrusion[2] = 0;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         // The bits 1, 2 and 8 were not set by the fill. They come back because the extrusion, the
         // thickness of 3 and the elevation of 2 differ from the defaults and are stored.
         EXPECT_EQ(r.lwpolyline.flags, kLwBulges | kLwWidths | kLwConstantWidth | kLwClosed | 1 | 2 | 8);
         EXPECT_EQ(r.lwpolyline.constantWidth, 0.5);
         EXPECT_EQ(r.lwpolyline.elevation, 2);
         EXPECT_EQ(Bytes(r.lwpolyline.vertices), Bytes(w.lwpolyline.vertices));
       }},
      {"solid HATCH of a polyline path and a path of edges", hatch,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         HatchData& h = d.hatch;
         std::strcpy(h.pattern, "SOLID");
         h.solid = 1, h.associative = 1, h.pathCount = 2, h.elevation[2] = 1.5, h.style = 1, h.patternType = 1;
         TempStream* stream = TempStreamNew();
         TempStream* w = TempStreamOpenWrite(stream);
         TempStreamPutLong(w, 2 | 1);  // a polyline path with bulges, closed
         // The two shorts say that there are bulges and that the path is closed. With bulges a
         // vertex has three numbers, so the two vertices counted next take six doubles.
         TempStreamPutShort(w, 1);
         TempStreamPutShort(w, 1);
         TempStreamPutLong(w, 2);
         for (double v : {0.0, 0.0, 0.5, 4.0, 0.0, 0.0}) TempStreamPutDouble(w, v);
         TempStreamPutLong(w, 1);  // one source object
         TempStreamPutLong(w, 4);  // edges, with the pixel size
         // Four edges, one of each kind. An edge begins with a byte for its kind, which decides
         // how many numbers follow, so a wrong length in one edge would throw off the rest of the
         // stream.
         TempStreamPutLong(w, 4);
         TempStreamWriteByte(w, 1);
         // A line edge: start point and end point, two coordinates each.
         for (double v : {0.0, 0.0, 1.0, 0.0}) TempStreamPutDouble(w, v);
         TempStreamWriteByte(w, 2);
         // A circular arc: centre, radius, start and end angle, with its direction in the short
         // that follows.
         for (double v : {1.0, 1.0, 0.5, 0.0, 3.0}) TempStreamPutDouble(w, v);
         TempStreamPutShort(w, 1);
         TempStreamWriteByte(w, 3);
         // An elliptical arc: centre, end of the major axis, ratio of the axes, start and end
         // angle, again followed by the direction.
         for (double v : {0.0, 0.0, 2.0, 0.0, 0.5, 0.0, 6.0}) TempStreamPutDouble(w, v);
         TempStreamPutShort(w, 0);
         TempStreamWriteByte(w, 4);
         // A spline edge of degree 3, rational and not periodic, with two knots and one control
         // point. Being rational, the point has a weight, which gives the five doubles: the knots
         // 0 and 1, the point (5, 6) and the weight 0.25.
         TempStreamPutLong(w, 3);
         TempStreamPutShort(w, 1);
         TempStreamPutShort(w, 0);
         TempStreamPutLong(w, 2);
         TempStreamPutLong(w, 1);
         for (double v : {0.0, 1.0, 5.0, 6.0, 0.25}) TempStreamPutDouble(w, v);
         TempStreamPutLong(w, 0);
         TempStreamCloseWrite(w);
         h.boundary = stream;
         // Comes back because one of the paths has flag 4.
         h.pixelSize = 0.75;
         // One handle of eight bytes for both paths together: the first counts one source object
         // and the second none.
         h.sources = StreamOf(std::string("\0\0\0\0\0\0\0\x61", 8));
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         const HatchData &a = r.hatch, &b = w.hatch;
         EXPECT_STREQ(a.pattern, "SOLID");
         EXPECT_EQ(a.solid, 1);
         EXPECT_EQ(a.pathCount, 2);
         EXPECT_EQ(a.elevation[2], 1.5);
         EXPECT_EQ(Bytes(a.boundary), Bytes(b.boundary));
         EXPECT_EQ(a.patternLines, 0);
         // A solid fill has no pattern lines, and the stream must be a real null and not whatever
         // the record held before.
         EXPECT_EQ(a.patternStream, nullptr);
         EXPECT_EQ(a.pixelSize, 0.75);
         EXPECT_EQ(Bytes(a.sources), Bytes(b.sources));
       }},
      {"pattern HATCH with seed points", hatch,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         HatchData& h = d.hatch;
         std::strcpy(h.pattern, "ANSI31");
         h.pathCount = 1, h.patternAngle = 0.5, h.patternScale = 2, h.doubled = 1, h.patternLines = 1;
         TempStream* stream = TempStreamNew();
         TempStream* w = TempStreamOpenWrite(stream);
         // A polyline path without bulges and not closed. Its one vertex is therefore just x and
         // y, unlike the three numbers in the solid hatch, and the last 0 means no source objects.
         TempStreamPutLong(w, 2);
         TempStreamPutShort(w, 0);
         TempStreamPutShort(w, 0);
         TempStreamPutLong(w, 1);
         TempStreamPutDouble(w, 1);
         TempStreamPutDouble(w, 2);
         TempStreamPutLong(w, 0);
         TempStreamCloseWrite(w);
         h.boundary = stream;
         stream = TempStreamNew();
         w = TempStreamOpenWrite(stream);
         // One pattern line: the angle, about 45 degrees in radians, the base point and the offset
         // to the next line. The dash list follows with its count: a dash of 0.5 and a gap,
         // written negative, of 0.25.
         for (double v : {0.785, 0.0, 0.0, -0.1, 0.1}) TempStreamPutDouble(w, v);
         TempStreamPutShort(w, 2);
         TempStreamPutDouble(w, 0.5);
         TempStreamPutDouble(w, -0.25);
         TempStreamCloseWrite(w);
         h.patternStream = stream;
         h.seedCount = 2;
         // Two seed points of two coordinates, in step with seedCount.
         h.seeds = Doubles({1, 1, 2, 2});
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         const HatchData &a = r.hatch, &b = w.hatch;
         EXPECT_EQ(a.patternAngle, 0.5);
         EXPECT_EQ(a.patternScale, 2);
         EXPECT_EQ(a.doubled, 1);
         EXPECT_EQ(a.patternLines, 1);
         EXPECT_EQ(Bytes(a.patternStream), Bytes(b.patternStream));
         EXPECT_EQ(a.seedCount, 2);
         EXPECT_EQ(Bytes(a.seeds), Bytes(b.seeds));
         EXPECT_EQ(Bytes(a.boundary), Bytes(b.boundary));
       }},
      {"IMAGE with a polygonal clip of 4 vertices", image,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         ImageData& m = d.image;
         m.classVersion = 0, m.u[0] = 1, m.v[1] = 1, m.size[0] = 640, m.size[1] = 480, m.display = 7, m.clipping = 1;
         m.brightness = 50, m.contrast = 60, m.fade = 10, m.boundaryType = 2, m.clipCount = 5;
         // Five points for a clip of four vertices: the last repeats the first to close the
         // outline. Both clipCount and the stream include the repeated point.
         m.clipVertices = Doubles({0, 0, 1, 0, 1, 1, 0, 1, 0, 0});
         m.definition = H(0x70), m.reactor = H(0x71);
         m.data = StreamOf(kGraphics);
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         const ImageData &a = r.image, &b = w.image;
         EXPECT_EQ(a.clipCount, 5);
         EXPECT_EQ(Bytes(a.clipVertices), Bytes(b.clipVertices));
         EXPECT_EQ(a.size[0], 640);
         EXPECT_EQ(a.display, 7);
         EXPECT_EQ(a.brightness, 50);
         EXPECT_EQ(a.contrast, 60);
         EXPECT_EQ(a.fade, 10);
         EXPECT_EQ(a.definition, b.definition);
         EXPECT_EQ(a.reactor, b.reactor);
         // The graphics stored with the object end up in the record, so this stream is freed along
         // with the record's other streams.
         EXPECT_EQ(Bytes(a.data), kGraphics);
       }},
      {"IMAGE with a rectangular clip", image,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.image.boundaryType = 1;
         // Two opposite corners, which is why clipCount reads 2 although the fill leaves it unset.
         // From -0.5 to 639.5 is 640 pixels, from -0.5 to 479.5 is 480, counted from pixel edges
         // with centres at whole numbers.
         d.image.corners[0] = -0.5, d.image.corners[1] = -0.5, d.image.corners[2] = 639.5, d.image.corners[3] = 479.5;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(r.image.clipCount, 2);
         EXPECT_POINT(r.image.corners, w.image.corners, 4);
       }},
      {"OLE2FRAME", ole,
       [ole2](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.ole2frame.version = 2;
         d.ole2frame.dataLength = i32(ole2.size());
         d.ole2frame.data = StreamOf(ole2);
       },
       [](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         EXPECT_EQ(r.ole2frame.version, 2);
         EXPECT_EQ(r.ole2frame.dataLength, 60);
         EXPECT_EQ(Bytes(r.ole2frame.data), Bytes(w.ole2frame.data));
         // The fill sets no corners; they come out of the data. The double at offset 2 is 0.5 and
         // the one at offset 42 is 5.5.
         EXPECT_EQ(r.ole2frame.upperLeft[0], 0.5);
         EXPECT_EQ(r.ole2frame.lowerRight[2], 5.5);
       }},
      {"class entity of stored bits and references", widget,
       [widget](EntityHeader& h, EntityData& d, DwgR13WriteState&) {
         ClassEntityData& c = d.classEntity;
         // The size counts bits: 21 bits fill two bytes and five bits of a third. The last byte,
         // 0xF8, has its three unused low bits at 0, so the stream can be compared byte for byte.
         c.proxyClass = kProxyEntity, c.classNumber = widget, c.dataSize = 21;
         c.data = StreamOf("\xA5\x3C\xF8");
         c.identifierCount = 3;
         // The middle reference is a null handle with a kind. It must be kept, or the count of 3
         // would no longer fit the stream.
         c.identifiers = References({{0x22, 1}, {0, 3}, {0x1234, 2}});
         c.graphics = StreamOf(kGraphics);
         h.reactorCount = 1;
         h.reactors = StreamOf(std::string("\0\0\0\0\0\0\0\x93", 8));
       },
       [widget](const EntityHeader&, const EntityData& r, const EntityData& w, Drawing*) {
         const ClassEntityData &a = r.classEntity, &b = w.classEntity;
         EXPECT_EQ(a.proxyClass, kProxyEntity);
         EXPECT_EQ(a.classNumber, widget);
         EXPECT_EQ(a.dataSize, 21);
         EXPECT_EQ(Bytes(a.data), "\xA5\x3C\xF8");
         EXPECT_EQ(a.identifierCount, 3);
         EXPECT_EQ(Bytes(a.identifiers), Bytes(b.identifiers));
         EXPECT_EQ(Bytes(a.graphics), kGraphics);
       }},
      {"class entity whose data end where its fields end", widget,
       [widget](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.classEntity.proxyClass = kProxyEntity, d.classEntity.classNumber = widget;
       },
       [](const EntityHeader&, const EntityData& r, const EntityData&, Drawing*) {
         // With no bits stored the stream has to be null and the counts 0, even though the record
         // read into is not cleared first.
         EXPECT_EQ(r.classEntity.data, nullptr);
         EXPECT_EQ(r.classEntity.dataSize, 0);
         EXPECT_EQ(r.classEntity.identifierCount, 0);
       }},
  };
}

TEST_F(EntityReadTest, EveryBuiltInTypeReadsBackAsWritten) {
  // 5 and 6 are the two file versions, AC1012 and AC1014. An ASSERT in RoundTrip ends that call
  // alone, so the second version is still tried when the first fails.
  for (i16 version : {i16(5), i16(6)}) {
    SCOPED_TRACE(version);
    RoundTrip(version, BuiltInTypes);
  }
}

TEST_F(EntityReadTest, StreamsAndClassEntitiesReadBackAsWritten) {
  for (i16 version : {i16(5), i16(6)}) {
    SCOPED_TRACE(version);
    RoundTrip(version, StreamTypes);
  }
}

// Every entity read cut short after each byte of its data and with each of its allocations
// refused, into a record still holding the bytes of whatever was read before (here a pattern
// that no allocation has): a failed read frees what it made and nothing else, and no block stays.
TEST_F(EntityReadTest, EveryFailureFreesOnlyWhatTheReaderMade) {
  for (i16 version : {i16(5), i16(6)}) {
    for (const auto& make : {BuiltInTypes, StreamTypes}) {
      Written file(version, make);
      Drawing* reader = file.reader;
      ASSERT_NE(reader, nullptr);
      // A first walk notes where the objects begin, by reading just their heads. The attempts
      // below can then go back to any object as often as needed.
      std::vector<u32> starts;
      for (std::size_t i = 0; i < file.cases.size(); ++i) {
        starts.push_back(BufferedFileTell(reader->file));
        Handle read{};
        u8 xdata = 0;
        TempStream* graphics = nullptr;
        ASSERT_NE(DwgR13ReadObjectHead(reader, &read, &xdata, true, &graphics), 0);
        // No entity reader takes the graphics in this walk, so they are freed here.
        TempStreamFree(graphics);
        BufferedFileSeek(reader->file, i32(reader->bits.dataStart + reader->bits.firstSizeWord + kObjectCrcSize), 0);
      }
      for (std::size_t i = 0; i < file.cases.size(); ++i) {
        SCOPED_TRACE(std::string(file.cases[i].name) + (version == 5 ? " AC1012" : " AC1014"));
        // One read of the object: its data cut to `keep` bytes after its head, the allocations
        // after the first `allocations` refused (-1: none); the result and the bytes the data had.
        u16 dataBytes = 0;
        const auto attempt = [&](u32 keep, long allocations) {
          // An attempt starts from the same position and layout flag, whatever state a failed read
          // before it left behind.
          BufferedFileSeek(reader->file, i32(starts[i]), 0);
          reader->r13read.layoutFlag = 1;
          // Counted before failures are switched on and compared after they are switched off, so
          // the two counts enclose everything from the head to the freeing of the record.
          const long live = ToolkitLiveBlocks();
          // Set before the head is read, so allocations made for the head are refused as well, not
          // just those of the entity reader.
          FailToolkitAllocAfter(allocations, true);
          Handle read{};
          u8 xdata = 0;
          TempStream* graphics = nullptr;
          const u16 type = DwgR13ReadObjectHead(reader, &read, &xdata, true, &graphics);
          i16 result = 0;
          if (type != 0) {
            // Taken before the cut, so it gives the full length of the data whatever keep is.
            dataBytes = reader->bits.bytesLeft;
            // The data can only be shortened. As bytesLeft is 16 bits wide, a keep of 0xFFFF
            // leaves it as it is and serves as "not cut".
            if (keep < reader->bits.bytesLeft) reader->bits.bytesLeft = u16(keep);
            EntityHeader header = EntityHeaderTemplate();
            alignas(8) static EntityData data;
            std::memset(&data, 0xBE, sizeof data);
            result = DwgR13ReadEntityObject(reader, type, read, graphics, &header, &data);
            // After a successful read the streams belong to this code. After a failed one nothing
            // is freed here, neither record nor graphics: that is the reader's task, and the count
            // of live blocks below shows whether it was done.
            if (result) FreeEntityStreams(reader, &header, &data);
          } else {
            TempStreamFree(graphics);
          }
          FailToolkitAllocAfter(-1);
          EXPECT_EQ(ToolkitLiveBlocks(), live) << "keeping " << keep << " bytes, " << allocations << " allocations";
          return result;
        };
        const long before = ToolkitAllocCount();
        // The undisturbed read comes first and must succeed, because it supplies the limits of
        // both loops: the length of the data and the number of allocations.
        ASSERT_NE(attempt(0xFFFF, -1), 0) << gToolkitContext->error;
        const long allocations = ToolkitAllocCount() - before;
        const u16 full = dataBytes;
        // The results are ignored here and in the next loop, since only the live blocks are
        // judged. In the next loop k is the number of allocations let through: for a read that
        // makes five, k runs from 0 to 4, so each of them is once the first to be refused.
        for (u32 keep = 0; keep < full; ++keep) attempt(keep, -1);
        for (long k = 0; k < allocations; ++k) attempt(0xFFFF, k);
      }
    }
  }
}

}  // namespace
