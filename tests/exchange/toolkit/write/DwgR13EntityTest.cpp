// R13/R14 entities read back: the common data and handles, and what each type writer decides.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BitReader.h"
#include "DrawingTestSupport.h"
#include "DrawingTables.h"
#include "DwgR13Entity.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "RichDrawing.h"
#include "TempStream.h"

using namespace toolkit;
using toolkittest::Doubles;
using toolkittest::H;
using toolkittest::NewDrawingFixture;
using toolkittest::ObjectBack;
using toolkittest::R13Session;
using toolkittest::ReadCodedHandle;

namespace {

using toolkit::Handle;

// The common entity data as read back.
struct Head {
  // Two bits, the high one read first: bits 1 and 0 give 2.
  int mode;
  u32 reactors;
  // Single bits that tell what the handle part leaves out: byLayer 1 means no linetype handle,
  // noLinks 1 means no previous and next handles.
  int byLayer, noLinks;
  u16 colour;
};

// Writes one entity of the source drawing into an R13Session and hands its bytes back for reading.
// A test calls Open, sets state().previous and state().next (they decide whether links are
// written), calls Write, then reads through ObjectBack and ReadHead. The Read functions take no
// reader argument, so they share one position and the reads must follow the order of the stream.
class EntityTest : public ::testing::Test {
 protected:
  void Open(i16 version) {
    // Assigning a new session would build it before the old one is destroyed, so both are reset
    // first. The source, made last, goes first, and a test may therefore call Open again for a
    // second entity.
    source_.reset();
    session_.reset();
    session_ = std::make_unique<R13Session>(version);
    source_ = std::make_unique<NewDrawingFixture>();
    ASSERT_EQ(BeginObjectMap(session_->context()), 1);
  }
  Drawing* context() { return session_->context(); }
  DwgR13WriteState& state() { return session_->state(); }
  // An entity of the type (an object type) on layer 0 with the drawing's BYLAYER linetype.
  EntityHeader Header(i16 type, u64 handle) {
    // The layer 0x77 is a value the tests can recognise among the handles read back. The linetype
    // is the source's own BYLAYER handle, which is what sets the byLayer bit; a test that wants a
    // linetype handle written replaces it.
    EntityHeader header = EntityHeaderTemplate();
    header.type = type;
    header.handle = H(handle);
    header.layer = H(0x77);
    header.linetype = (*source_)->byLayerLinetype;
    return header;
  }
  // Returns all the bytes of the session. The tests look for their entity at offset 0, so each
  // Write needs a fresh Open before it. The header is a copy, and a stream that data points to
  // stays with the caller, who frees it after the call.
  std::vector<u8> Write(EntityHeader header, EntityData* data, i32 mode = kOwnerModelSpace) {
    EXPECT_EQ(DwgR13WriteEntity(source_->get(), context(), &header, data, mode), 1) << gToolkitContext->error;
    return session_->Bytes();
  }
  // Reads the common fields in stream order and leaves the reader at the first field of the
  // entity's own type. The linetype scale and the short after it are read just to get past them.
  static Head ReadHead() {
    Head head{};
    // Two statements, because the operands of a single | expression may be evaluated in either
    // order, which could swap the bits.
    head.mode = ReadBit() << 1;
    head.mode |= ReadBit();
    head.reactors = ReadBitLong();
    head.byLayer = ReadBit();
    head.noLinks = ReadBit();
    head.colour = ReadBitShort();
    double scale;
    ReadBitDouble(&scale);
    ReadBitShort();
    return head;
  }
  // Returns the next double, so that a check can compare or skip a value in one expression.
  static double Real() {
    double value = 0;
    ReadBitDouble(&value);
    return value;
  }
  void TearDown() override {
    source_.reset();
    session_.reset();
  }
  std::unique_ptr<R13Session> session_;
  std::unique_ptr<NewDrawingFixture> source_;
};

// With entity 0x50 between 0x4F and 0x51, the links are its own handle less one and plus one; a
// single bit says so and no link handles are stored.
TEST_F(EntityTest, LinksAreLeftOutForNeighbours) {
  Open(6);
  EntityData data{};
  state().previous = H(0x4F);
  state().next = H(0x51);
  std::vector<u8> bytes = Write(Header(kR13Line, 0x50), &data);
  {
    // The inner block ends this ObjectBack before Open replaces the session for the second half.
    ObjectBack object(bytes, 0, true);
    const Head head = ReadHead();
    EXPECT_EQ(head.noLinks, 1);
    EXPECT_EQ(head.byLayer, 1);
    object.ToHandles();
    Handle handle;
    ReadCodedHandle(&handle);                // extension dictionary
    EXPECT_EQ(ReadCodedHandle(&handle), 5);  // layer, and nothing after it
    EXPECT_EQ(handle, H(0x77));
    // Less than a byte left can only be padding, so neither a linetype nor a link handle was
    // written.
    EXPECT_LT(BitsRemaining(), 8u);
  }
  // Not neighbours, not BYLAYER, the first of its chain.
  Open(6);
  // The null handle and 0x60 are not 0x4F and 0x51, so the bit is clear and both links have to be
  // written out.
  state().previous = Handle{};
  state().next = H(0x60);
  EntityHeader header = Header(kR13Line, 0x50);
  header.linetype = H(0x66);
  bytes = Write(header, &data);
  ObjectBack object(bytes, 0, true);
  const Head head = ReadHead();
  EXPECT_EQ(head.noLinks, 0);
  EXPECT_EQ(head.byLayer, 0);
  object.ToHandles();
  Handle handle;
  // The extension dictionary and the layer come first; the linetype handle, present this time,
  // follows them.
  ReadCodedHandle(&handle);
  ReadCodedHandle(&handle);
  EXPECT_EQ(ReadCodedHandle(&handle), 5);
  EXPECT_EQ(handle, H(0x66));
  // The links are read as raw bytes to see their form: the high four bits are the code, the low
  // four the number of bytes that follow. 0x40 is code 4 with no bytes, a null handle; 0xA1 is
  // code 10 with one byte, the distance forward from the entity's own handle, 0x60 - 0x50 = 0x10.
  EXPECT_EQ(ReadBitRawChar(), 0x40);  // no previous entity
  EXPECT_EQ(ReadBitRawChar(), 0xA1);  // next: 0x50 + 0x10
  EXPECT_EQ(ReadBitRawChar(), 0x10);
}

// The same header, with three reactors and a dictionary, is written for both versions. R13 drops
// them by writing a count of 0 and a null dictionary handle, so the dictionary's place in the
// handle part exists in both.
TEST_F(EntityTest, ReactorsAndExtensionDictionaryOnlyInR14) {
  for (i16 version : {i16(5), i16(6)}) {
    Open(version);
    EntityHeader header = Header(kR13Circle, 0x50);
    header.reactorCount = 3;
    TempStream* reactors = TempStreamNew();
    TempStream* writer = TempStreamOpenWrite(reactors);
    for (u64 r : {0x91, 0x92, 0x93}) TempStreamWriteHandle(writer, H(r));
    // The writer is closed before the header gets the stream, so that the entity writer finds all
    // three handles in it.
    TempStreamCloseWrite(writer);
    header.reactors = reactors;
    header.xdict = H(0x94);
    state().previous = H(0x4F);
    state().next = H(0x51);
    EntityData data{};
    const std::vector<u8> bytes = Write(header, &data);
    // The write has read the handles by now, so the stream can go; the checks use the bytes alone.
    TempStreamFree(reactors);
    ObjectBack object(bytes, 0, true);
    const Head head = ReadHead();
    EXPECT_EQ(head.reactors, version == 6 ? 3u : 0u);
    object.ToHandles();
    Handle handle;
    if (version == 6) {
      for (u64 r : {0x91, 0x92, 0x93}) {
        EXPECT_EQ(ReadCodedHandle(&handle), 4);
        EXPECT_EQ(handle, H(r));
      }
    }
    // In R13 no reactor handles come before it, so this is the first handle read; in R14 it is the
    // fourth.
    EXPECT_EQ(ReadCodedHandle(&handle), 3);
    EXPECT_EQ(handle, version == 6 ? H(0x94) : Handle{});
  }
}

// A table of cases, each for one choice a type writer makes. The loop below zeroes the record,
// lets fill set the few fields that matter, writes the entity and calls check with the reader just
// past the common head.
TEST_F(EntityTest, TypeWritersDecide) {
  struct Case {
    const char* name;
    i16 version;
    i16 type;
    // Gets the write state as well, since some choices depend on what was written before, such as
    // the default widths of a POLYLINE.
    std::function<void(EntityHeader&, EntityData&, DwgR13WriteState&)> fill;
    // Reads the type's own fields in stream order. It may stop early, but a read past the end
    // fails the case.
    std::function<void(const ObjectBack&)> check;
  };
  std::vector<Case> cases = {
      {"MINSERT of one column and three rows", 6, kR13MInsert,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.insert.columns = 1;
         d.insert.rows = 3;
       },
       [](const ObjectBack&) {
         double p[3];
         ReadBit3dPoint(p);
         for (int i = 0; i < 4; ++i) Real();
         ReadBit3dPoint(p);
         ReadBit();
         // One column is written as 0, while the three rows keep their number.
         EXPECT_EQ(ReadBitShort(), 0);
         EXPECT_EQ(ReadBitShort(), 3);
       }},
      {"2D VERTEX of equal widths", 6, kR13Vertex2d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.vertex.startWidth = d.vertex.endWidth = 0.5;
         d.vertex.startWidthGiven = d.vertex.endWidthGiven = 1;
         d.vertex.bulge = 0.25;
       },
       [](const ObjectBack&) {
         ReadBitRawChar();
         Real();
         Real();
         EXPECT_EQ(Real(), 0.0);
         // Equal widths are stored once, as a negative number: 0.5 and 0.5 give -0.5, and the
         // bulge follows at once with no end width between.
         EXPECT_EQ(Real(), -0.5);
         EXPECT_EQ(Real(), 0.25);
       }},
      {"2D VERTEX of no widths", 6, kR13Vertex2d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.vertex.startWidthGiven = d.vertex.endWidthGiven = 1;
         d.vertex.bulge = 0.25;
       },
       [](const ObjectBack&) {
         ReadBitRawChar();
         Real();
         Real();
         Real();
         // Zero widths are equal too, but a zero cannot carry the minus sign that marks the short
         // form, so both are written before the bulge.
         EXPECT_EQ(Real(), 0.0);
         EXPECT_EQ(Real(), 0.0);
         EXPECT_EQ(Real(), 0.25);
       }},
      {"2D VERTEX takes the POLYLINE's default width", 6, kR13Vertex2d,
       [](EntityHeader&, EntityData& d, DwgR13WriteState& s) {
         s.defaultStartWidth = 2;
         s.defaultEndWidth = 3;
         // Only the end width is marked as given. The start therefore comes from the default, 2,
         // and the end is 4, not the default 3.
         d.vertex.endWidthGiven = 1;
         d.vertex.endWidth = 4;
       },
       [](const ObjectBack&) {
         ReadBitRawChar();
         Real();
         Real();
         Real();
         EXPECT_EQ(Real(), 2.0);
         EXPECT_EQ(Real(), 4.0);
       }},
      {"DIMENSION placed by the user", 6, kR13DimLinear,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.dimension.type = 0x80; },
       [](const ObjectBack&) {
         double p[3];
         ReadBit3dPoint(p);
         ReadBitRaw2dPoint(p);
         Real();
         // The low bit is the reverse of 0x80 in the type: 0x80 set gives 2, and the next case,
         // without it, gives 3.
         EXPECT_EQ(ReadBitRawChar(), 2);
         char text[64];
         ReadBitText(text, sizeof text);
         Real();
         Real();
         // The record was zeroed, yet these three reals come back as 1.0, so the writer supplies
         // them itself.
         for (int i = 0; i < 3; ++i) EXPECT_EQ(Real(), 1.0);
       }},
      {"DIMENSION placed by itself", 6, kR13DimAligned,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) { d.dimension.type = 1; },
       [](const ObjectBack&) {
         double p[3];
         ReadBit3dPoint(p);
         ReadBitRaw2dPoint(p);
         Real();
         EXPECT_EQ(ReadBitRawChar(), 3);
       }},
      {"ATTRIB field length", 6, kR13Attrib,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.attrib.front.fieldLength = 12;
         std::strcpy(d.attrib.tag, "NUM");
       },
       [](const ObjectBack&) {
         double p[3];
         Real();
         ReadBitRaw2dPoint(p);
         ReadBitRaw2dPoint(p);
         ReadBit3dPoint(p);
         for (int i = 0; i < 5; ++i) Real();
         char text[64];
         ReadBitText(text, sizeof text);
         for (int i = 0; i < 3; ++i) ReadBitShort();
         // The buffer is used twice: the text read before is overwritten, and it is the second
         // text that holds the tag.
         ReadBitText(text, sizeof text);
         EXPECT_STREQ(text, "NUM");
         // The field length is written as 0 although the record holds 12.
         EXPECT_EQ(ReadBitShort(), 0);
       }},
      {"SPLINE with fit points", 6, kR13Spline,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.spline.degree = 3;
         d.spline.knotCount = 1;
         d.spline.controlCount = 1;
         d.spline.fitCount = 2;
         // One stream holds knots, control points and fit points in that order: 1 + 3 + 2 * 3 = 10
         // numbers. The 9 and the 8s are there to be noticed if the writer fails to pass over
         // them.
         d.spline.geometry = Doubles({9, 8, 8, 8, 1, 2, 3, 4, 5, 6});
       },
       [](const ObjectBack&) {
         // Kind 2 stores fit points alone: after the count of 2 come (1, 2, 3) and (4, 5, 6), with
         // no knots or control points.
         EXPECT_EQ(ReadBitShort(), 2);
         EXPECT_EQ(ReadBitShort(), 3);
         double p[3];
         Real();
         ReadBit3dPoint(p);
         ReadBit3dPoint(p);
         EXPECT_EQ(ReadBitLong(), 2u);
         ReadBit3dPoint(p);
         EXPECT_EQ(p[0], 1.0);
         ReadBit3dPoint(p);
         EXPECT_EQ(p[2], 6.0);
       }},
      {"SPLINE without fit points", 6, kR13Spline,
       [](EntityHeader&, EntityData& d, DwgR13WriteState&) {
         d.spline.degree = 1;
         d.spline.knotCount = 2;
         d.spline.controlCount = 1;
         d.spline.geometry = Doubles({0, 1, 5, 6, 7});
       },
       [](const ObjectBack&) {
         // Kind 1 stores knots and control points: the counts 2 and 1, then the knots 0 and 1,
         // then the point that starts with 5.
         EXPECT_EQ(ReadBitShort(), 1);
         ReadBitShort();
         for (int i = 0; i < 3; ++i) ReadBit();
         Real();
         Real();
         EXPECT_EQ(ReadBitLong(), 2u);
         EXPECT_EQ(ReadBitLong(), 1u);
         ReadBit();
         EXPECT_EQ(Real(), 0.0);
         EXPECT_EQ(Real(), 1.0);
         double p[3];
         ReadBit3dPoint(p);
         EXPECT_EQ(p[0], 5.0);
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.version);
    EntityHeader header = Header(c.type, 0x50);
    static EntityData data;
    // The record is static and still holds the last case's values, among them the pointer to a
    // stream already freed, so it is cleared before each fill.
    std::memset(&data, 0, sizeof data);
    state().previous = H(0x4F);
    state().next = H(0x51);
    // Runs after the header, the links and the zeroed record are in place, so a case can override
    // them.
    c.fill(header, data, state());
    const std::vector<u8> bytes = Write(header, &data);
    // The SPLINE cases are the ones whose fill makes a stream; it must live until Write has
    // returned.
    if (c.type == kR13Spline) TempStreamFree(data.spline.geometry);
    ObjectBack object(bytes, 0, true);
    EXPECT_EQ(object.type, u16(c.type));
    ReadHead();
    c.check(object);
    // Catches a check that ran past the end, where the values read would mean nothing.
    EXPECT_FALSE(BitReaderFailed());
  }
}

// Class entities have no fixed type number: it comes from the class list of the source, the same
// drawing that Write passes to the entity writer.
TEST_F(EntityTest, ClassEntities) {
  Open(6);
  Drawing* source = source_->get();
  // A plain LWPOLYLINE: flags 0, its count and raw x, y pairs.
  {
    EntityHeader header = Header(LwPolylineClassNumber(source), 0x50);
    static EntityData data;
    std::memset(&data, 0, sizeof data);
    data.lwpolyline.vertexCount = 2;
    data.lwpolyline.vertices = Doubles({1, 2, 3, 4});
    state().previous = H(0x4F);
    state().next = H(0x51);
    const std::vector<u8> bytes = Write(header, &data);
    TempStreamFree(data.lwpolyline.vertices);
    ObjectBack object(bytes, 0, true);
    EXPECT_EQ(object.graphics, 0);
    ReadHead();
    EXPECT_EQ(ReadBitShort(), 0);
    EXPECT_EQ(ReadBitLong(), 2u);
    double pair[2];
    ReadBitRaw2dPoint(pair);
    // The numbers 1, 2, 3, 4 are the points (1, 2) and (3, 4), so one coordinate of each shows
    // that the pairs keep their order.
    EXPECT_EQ(pair[1], 2.0);
    ReadBitRaw2dPoint(pair);
    EXPECT_EQ(pair[0], 3.0);
    // The first two bytes are the object's length in bytes. Times 8, less the bits still unread,
    // this gives the bits used so far, which must equal the stored bit size: the data ends exactly
    // where the handles begin.
    const std::uint64_t used = std::uint64_t(bytes[0] | bytes[1] << 8) * 8 - BitsRemaining();
    EXPECT_EQ(object.bitSize, used);
  }
  // An IMAGE clipped by a polygon of five stored vertices (the first repeated).
  {
    Open(6);
    // Open has destroyed the drawing that source pointed to, so the pointer must be taken anew
    // before the class number is looked up.
    source = source_->get();
    EntityHeader header = Header(ImageClassNumber(source), 0x50);
    static EntityData data;
    std::memset(&data, 0, sizeof data);
    data.image.boundaryType = 2;
    data.image.clipCount = 5;
    data.image.clipVertices = Doubles({0, 0, 1, 0, 1, 1, 0, 1, 0, 0});
    data.image.definition = H(0x88);
    state().previous = H(0x4F);
    state().next = H(0x51);
    const std::vector<u8> bytes = Write(header, &data);
    TempStreamFree(data.image.clipVertices);
    ObjectBack object(bytes, 0, true);
    ReadHead();
    ReadBitLong();
    double p[3];
    for (int i = 0; i < 3; ++i) ReadBit3dPoint(p);
    ReadBitRaw2dPoint(p);
    ReadBitShort();
    ReadBit();
    for (int i = 0; i < 3; ++i) ReadBitRawChar();
    EXPECT_EQ(ReadBitShort(), 2);
    // The closing vertex repeats the first and is left out: five stored give a count of 4, and the
    // last pair read is (0, 1), not (0, 0).
    EXPECT_EQ(ReadBitLong(), 4u);
    for (int i = 0; i < 4; ++i) ReadBitRaw2dPoint(p);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 1.0);
    const std::uint64_t used = std::uint64_t(bytes[0] | bytes[1] << 8) * 8 - BitsRemaining();
    EXPECT_EQ(object.bitSize, used);
  }
}

// R13 writes a proxy entity under the number of the zombie class, R14 under 498. The references it
// holds are written in the handle part in both.
TEST_F(EntityTest, ProxyEntitiesByVersion) {
  for (i16 version : {i16(5), i16(6)}) {
    Open(version);
    // The number following the drawing's classes, which are counted from 500: with three classes
    // it would be 503.
    const i16 zombie = i16(500 + ClassListCount(source_->get()));
    state().zombieEntityClass = zombie;
    EntityHeader header = Header(kProxyEntity, 0x50);
    static EntityData data;
    std::memset(&data, 0, sizeof data);
    // A reference read from DXF as a hard owner (group 360).
    TempStream* refs = TempStreamNew();
    TempStream* writer = TempStreamOpenWrite(refs);
    TempStreamWriteHandle(writer, H(0x99));
    // Each reference in the stream is a handle followed by one byte for its kind; kind 4 comes
    // back below as handle code 3.
    const u8 kind = 4;
    TempStreamWrite(writer, &kind, 1);
    TempStreamCloseWrite(writer);
    data.classEntity.identifiers = refs;
    data.classEntity.identifierCount = 1;
    state().previous = H(0x4F);
    state().next = H(0x51);
    const std::vector<u8> bytes = Write(header, &data);
    TempStreamFree(refs);
    ObjectBack object(bytes, 0, true);
    EXPECT_EQ(object.type, version == 5 ? zombie : 498);
    ReadHead();
    object.ToHandles();
    Handle handle;
    // Past the extension dictionary and the layer. A BYLAYER linetype and neighbouring links add
    // no handles, so the reference is next.
    ReadCodedHandle(&handle);
    ReadCodedHandle(&handle);
    EXPECT_EQ(ReadCodedHandle(&handle), 3);
    EXPECT_EQ(handle, H(0x99));
  }
}

}  // namespace
