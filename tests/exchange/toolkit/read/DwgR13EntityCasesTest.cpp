// R13/R14 entity chains and entity data the readers decide on: where a walk goes after complex
// entities and at the ends of its chains, what is read from values the writer never writes, and
// damaged entities refused with their reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BitWriter.h"
#include "BufferedFile.h"
#include "DwgR13Entity.h"
#include "DwgR13EntityReaders.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13ReadState.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "ObjectFrames.h"
#include "ObjectHeads.h"
#include "ObjectMap.h"
#include "Objects.h"
#include "TempStream.h"
#include "ToolkitMemory.h"

using namespace toolkit;
using toolkittest::NewDrawingFixture;
using toolkittest::R13Session;

namespace {

using toolkit::Handle;

Handle H(std::uint64_t value) { return HandleFromValue(value); }

// The error callback is a plain function pointer and cannot capture, so the reasons are gathered
// in a global. Each case clears it before reading.
std::vector<i16> gReasons;
i16 Record(i16 reason) {
  gReasons.push_back(reason);
  return 0;
}

// An entity of a chain: written by the writer with the neighbours it names.
struct Link {
  i16 type;
  std::uint64_t handle, previous, next;
  // Rows that need to name a mode pass nullptr here to get past this member, so the writing loop
  // tests for an empty function before calling it.
  std::function<void(EntityData&, DwgR13WriteState&)> fill = [](EntityData&, DwgR13WriteState&) {};
  i32 mode = kOwnerModelSpace;
};

// Objects written one after another, then their object map; a drawing reads the file.
class ChainFile {
 public:
  // Writes in the order the file needs: the map is begun first, the linked entities and then the
  // crafted objects add their offsets to it, and the map itself follows them. The reader is later
  // given the place where the map starts.
  ChainFile(i16 version, const std::vector<Link>& links,
            const std::function<void(Drawing* context, Drawing* source)>& crafted = nullptr)
      : session_(version) {
    R13Session& session = session_;
    {
      // The source drawing supplies the by-layer linetype and the class numbers, and is gone again
      // before the file is read.
      NewDrawingFixture source;
      EXPECT_EQ(BeginObjectMap(session.context()), 1);
      for (const Link& link : links) {
        EntityHeader header = EntityHeaderTemplate();
        header.type = link.type;
        header.handle = H(link.handle);
        header.layer = H(0x77);
        header.linetype = source->byLayerLinetype;
        EntityData data{};
        if (link.fill) link.fill(data, session.state());
        // The neighbours are set anew for each entity because the write state is shared by the
        // whole file. They come after fill, which uses the same state for the attribute and vertex
        // ranges.
        session.state().previous = H(link.previous);
        session.state().next = H(link.next);
        EXPECT_EQ(DwgR13WriteEntity(source.get(), session.context(), &header, &data, link.mode), 1) << link.handle;
      }
      if (crafted) crafted(session.context(), source.get());
      // Taken before the last run is flushed, so the offset marks the beginning of the map and not
      // a place inside it.
      mapOffset_ = u32(std::ftell(session.context()->output));
      EXPECT_EQ(FlushObjectMapRun(session.context()), 1);
      EXPECT_GT(DwgR13WriteObjectMap(session.context()), 0u);
    }
    session.Bytes();
  }
  const std::string& path() const { return session_.path(); }
  u32 mapOffset() const { return mapOffset_; }

 private:
  R13Session session_;
  u32 mapOffset_ = 0;
};

// A drawing over a chain file, its object map built.
class ChainReader {
 public:
  ChainReader(const ChainFile& file, i16 version) : drawing_(NewDrawing(nullptr)) {
    drawing_->file = BufferedFileOpen(file.path().c_str());
    drawing_->noFile = 0;
    drawing_->version = version;
    // The map offset is stored in the drawing and the file is moved to the same place before the
    // map is built. Without the map no handle can be turned into a position in the file.
    drawing_->objectMap.mapOffset = file.mapOffset();
    BufferedFileSeek(drawing_->file, i32(file.mapOffset()), 0);
    EXPECT_EQ(BuildObjectMap(drawing_), 1);
  }
  ~ChainReader() { CloseDrawing(drawing_); }
  Drawing* get() const { return drawing_; }
  Drawing* operator->() const { return drawing_; }
  // The handles of the entities the walk gives until it ends; "!" and the error number when
  // it fails.
  std::vector<std::string> Walk() {
    std::vector<std::string> read;
    // The body reader returns 0 both at the end of a chain and on failure. With the error cleared
    // first, a number other than zero afterwards tells the two apart.
    gToolkitContext->error = 0;
    // The guard keeps a walk that goes round in circles from hanging the test. The longest list
    // expected has seven entries, so 50 is never reached by a correct walk.
    for (int guard = 0; guard < 50; ++guard) {
      EntityHeader header = EntityHeaderTemplate();
      alignas(8) static EntityData data;
      u8 xdata = 0;
      // The reader sets this to say that the entity just read is to be passed over, so it is
      // cleared before each read.
      gToolkitContext->entity.skip = 0;
      const i16 got = DwgR13ReadEntityBody(drawing_, &header, &data, &xdata);
      if (!got) {
        if (gToolkitContext->error != 0) read.push_back("!" + std::to_string(gToolkitContext->error));
        break;
      }
      char text[32];
      // Handles are written in hex without a prefix, so 0x10 appears as "10" in the expected
      // lists.
      std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(HandleValue(header.handle)));
      if (!gToolkitContext->entity.skip) read.emplace_back(text);
      // Streams are freed for skipped entities too, and before the ENDBLK check, so that leaving
      // the loop there does not leave the last entity's streams behind.
      FreeEntityStreams(drawing_, &header, &data);
      // A block's entities end at its ENDBLK.
      if (drawing_->r13read.blockFlag && header.type == kEntityEndBlock) break;
    }
    return read;
  }

 private:
  Drawing* drawing_;
};

// Fills the three handles by which a complex entity names its parts: the first, the last, and the
// SEQEND that closes them.
void Range(Handle* range, std::uint64_t first, std::uint64_t last, std::uint64_t seqEnd) {
  range[0] = H(first), range[1] = H(last), range[2] = H(seqEnd);
}

TEST(DwgR13EntityCases, WalksAlongTheChains) {
  struct Case {
    const char* name;
    std::vector<Link> links;
    // Model space and paper space first and last; a block's BLOCK, ENDBLK, first and last (all
    // 0 for the layouts).
    std::uint64_t model[2], paper[2], block[4];
    std::vector<std::string> expected;
  };
  // The range must match the ATTRIB and SEQEND links of the rows that use it: 0x11 and 0x12,
  // closed by 0x13. After the SEQEND the walk has to return to the INSERT's own neighbour.
  auto insertWithAttributes = [](EntityData& d, DwgR13WriteState& s) {
    d.insert.attributesFollow = 1;
    d.insert.scale[0] = d.insert.scale[1] = d.insert.scale[2] = 1;
    Range(s.attribRange, 0x11, 0x12, 0x13);
  };
  auto polyline = [](EntityData&, DwgR13WriteState& s) { Range(s.vertexRange, 0x23, 0x24, 0x25); };
  // A walk ends at the last handle given for its chain, not where the links stop. In the first
  // case 0x11 names 0x12, which the file does not hold, yet the walk ends without an error. The
  // two damaged cases therefore give a last handle that is not reached, 0x12 and 0x41, so that the
  // bad link is really followed.
  const std::vector<Case> cases = {
      {"no paper-space entities: model space from its first",
       {{kR13Line, 0x10, 0x0F, 0x11}, {kR13Line, 0x11, 0x10, 0x12}},
       {0x10, 0x11}, {0, 0}, {},
       {"10", "11"}},
      {"paper space first, then model space",
       {{kR13Line, 0x10, 0x0F, 0x11}, {kR13Circle, 0x30, 0x30, 0x30, nullptr, kOwnerPaperSpace}},
       {0x10, 0x10}, {0x30, 0x30}, {},
       {"30", "10"}},
      {"INSERT with attributes: its ATTRIBs, its SEQEND, then the entity after it",
       {{kR13Insert, 0x10, 0x0F, 0x14, insertWithAttributes},
        {kR13Attrib, 0x11, 0x11, 0x12, nullptr, kOwnerReference},
        {kR13Attrib, 0x12, 0x11, 0x12, nullptr, kOwnerReference},
        {kR13SeqEnd, 0x13, 0x13, 0x13, nullptr, kOwnerReference},
        {kR13Line, 0x14, 0x10, 0x15}},
       {0x10, 0x14}, {0, 0}, {},
       {"10", "11", "12", "13", "14"}},
      {"the last entity of model space an INSERT with attributes: the chain ends after its SEQEND",
       {{kR13Insert, 0x10, 0x0F, 0x99, insertWithAttributes},
        {kR13Attrib, 0x11, 0x11, 0x12, nullptr, kOwnerReference},
        {kR13Attrib, 0x12, 0x11, 0x12, nullptr, kOwnerReference},
        {kR13SeqEnd, 0x13, 0x13, 0x13, nullptr, kOwnerReference}},
       {0x10, 0x10}, {0, 0}, {},
       {"10", "11", "12", "13"}},
      {"a block whose last entity is a POLYLINE: its SEQEND, then the ENDBLK",
       {{kR13Block, 0x20, 0x20, 0x20, [](EntityData& d, DwgR13WriteState&) { std::strcpy(d.block.name, "B"); }},
        {kR13Line, 0x21, 0x20, 0x22, nullptr, kOwnerReference},
        {kR13Polyline2d, 0x22, 0x21, 0x22, polyline, kOwnerReference},  // names itself next
        {kR13Vertex2d, 0x23, 0x23, 0x24, nullptr, kOwnerReference},
        {kR13Vertex2d, 0x24, 0x23, 0x24, nullptr, kOwnerReference},
        {kR13SeqEnd, 0x25, 0x25, 0x25, nullptr, kOwnerReference},
        {kR13EndBlock, 0x26, 0x26, 0x26, nullptr, kOwnerReference}},
       {0, 0}, {0, 0}, {0x20, 0x26, 0x21, 0x22},
       {"20", "21", "22", "23", "24", "25", "26"}},
      {"a chain that comes back to an entity already read",
       {{kR13Line, 0x10, 0x0F, 0x11}, {kR13Line, 0x11, 0x10, 0x10}},
       {0x10, 0x12}, {0, 0}, {},
       {"10", "11", "!185"}},
      {"a chain naming an entity the map does not hold",
       {{kR13Line, 0x10, 0x0F, 0x40}},
       {0x10, 0x41}, {0, 0}, {},
       {"10", "!185"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChainFile file(6, c.links);
    ChainReader reader(file, 6);
    DwgR13ReadState& frame = reader->r13read;
    // Index 0 holds the first and last entity of model space, index 1 those of paper space. A null
    // pair is an empty chain, as in the cases without paper space.
    frame.layoutEntities[0][0] = H(c.model[0]), frame.layoutEntities[0][1] = H(c.model[1]);
    frame.layoutEntities[1][0] = H(c.paper[0]), frame.layoutEntities[1][1] = H(c.paper[1]);
    // A BLOCK handle other than 0 picks the block walk. Its four handles go in as BLOCK, ENDBLK,
    // first and last entity, so the ENDBLK stands second although it is read last.
    if (c.block[0] != 0) {
      for (int i = 0; i < 4; ++i) reader->readingBlockHandles[i] = H(c.block[i]);
      ASSERT_EQ(DwgR13StartBlockEntities(reader.get()), 1);
    } else {
      ASSERT_EQ(DwgR13StartLayoutEntities(reader.get()), 1);
    }
    EXPECT_EQ(reader.Walk(), c.expected);
  }
}

// Two block records whose definitions share entities (damaged or hostile files): the second
// walk ends where it meets the first's entities, instead of reading them again for each record
// (many such records made entities in the square of the file's size).
TEST(DwgR13EntityCases, BlockDefinitionsThatShareEntitiesAreReadOnce) {
  // The inner function keeps the pointer and not a copy of the name, so the name must live until
  // the file is written; string literals do.
  const auto named = [](const char* name) {
    return [name](EntityData& d, DwgR13WriteState&) { std::strcpy(d.block.name, name); };
  };
  // The file holds one set of lines, 0x21 and 0x22, between the first BLOCK and its ENDBLK. The
  // second definition has just its own BLOCK and ENDBLK.
  ChainFile file(6, {{kR13Block, 0x20, 0x20, 0x20, named("A")},
                     {kR13Line, 0x21, 0x20, 0x22, nullptr, kOwnerReference},
                     {kR13Line, 0x22, 0x21, 0x22, nullptr, kOwnerReference},
                     {kR13EndBlock, 0x26, 0x26, 0x26, nullptr, kOwnerReference},
                     {kR13Block, 0x30, 0x30, 0x30, named("B")},
                     {kR13EndBlock, 0x36, 0x36, 0x36, nullptr, kOwnerReference}});
  ChainReader reader(file, 6);
  const std::uint64_t blocks[2][4] = {{0x20, 0x26, 0x21, 0x22}, {0x30, 0x36, 0x21, 0x22}};
  // The second walk gives its BLOCK, 0x30, and then fails with 185 at 0x21, which the first walk
  // has read.
  const std::vector<std::string> walks[2] = {{"20", "21", "22", "26"}, {"30", "!185"}};
  // Both walks go through one reader, because the knowledge of what was already read has to last
  // from one block to the next. A new reader for the second block would not see the sharing.
  for (int b = 0; b < 2; ++b) {
    for (int i = 0; i < 4; ++i) reader->readingBlockHandles[i] = H(blocks[b][i]);
    ASSERT_EQ(DwgR13StartBlockEntities(reader.get()), 1);
    EXPECT_EQ(reader.Walk(), walks[b]);
  }
}

TEST(DwgR13EntityCases, ProgressRisesThroughTheChainsToAHundred) {
  // Both chains empty: done at once.
  {
    // The file does hold a line, but the reader is given no first and last entity, so both of its
    // chains are empty.
    ChainFile file(6, {{kR13Line, 0x10, 0x0F, 0x11}});
    ChainReader reader(file, 6);
    ASSERT_EQ(DwgR13StartLayoutEntities(reader.get()), 1);
    EXPECT_EQ(DwgR13EntityProgress(reader.get()), 100);
  }
  std::vector<Link> links;
  // Sixteen lines, 0x10 to 0x1F, each naming the handle before and after it. The last names 0x20,
  // which is not in the file; the chain stops at 0x1F because the layout gives it as its last.
  for (std::uint64_t h = 0x10; h < 0x20; ++h) links.push_back({kR13Line, h, h - 1, h + 1});
  ChainFile file(6, links);
  ChainReader reader(file, 6);
  reader->r13read.layoutEntities[0][0] = H(0x10);
  reader->r13read.layoutEntities[0][1] = H(0x1F);
  ASSERT_EQ(DwgR13StartLayoutEntities(reader.get()), 1);
  std::vector<i16> seen;
  for (int i = 0; i < 16; ++i) {
    EntityHeader header = EntityHeaderTemplate();
    alignas(8) static EntityData data;
    u8 xdata = 0;
    ASSERT_EQ(DwgR13ReadEntityBody(reader.get(), &header, &data, &xdata), 1);
    // Progress is asked for after each read, so the first value already counts one entity and must
    // be above 0. After eight of the sixteen, seen[7], it must still be below 100.
    seen.push_back(DwgR13EntityProgress(reader.get()));
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.front(), 0);
  EXPECT_LT(seen[7], 100);
  // Past the last entity's start the part read exceeds the measured span: the value stays.
  EXPECT_GE(seen.back(), 90);
  EXPECT_LE(seen.back(), 100);
}

// An entity object written bit by bit: the common data of a model-space entity (by-layer
// linetype, no links, `reactors` counted but not written), its fields, then its handle data
// (no extension dictionary, layer 0x77).
void Crafted(Drawing* context, u16 type, std::uint64_t handle, const std::function<void()>& fields, u32 reactors = 0) {
  BeginObject(context, type, H(handle), 0, nullptr, nullptr, true);
  // The start of the object is kept now, because the map entry at the end needs it after the
  // writer has moved on.
  const u32 start = context->writer.startPosition;
  // The bit stream carries no field names, so the order of these writes is the format. Dropping or
  // moving one shifts the meaning of what follows, and the reader would fail for a reason other
  // than the one the case tests.
  WriteBit(1);
  WriteBit(0);
  WriteBitLong(reactors);
  WriteBit(1);
  WriteBit(1);
  WriteBitShort(256);
  WriteBitDouble(1.0);
  WriteBitShort(0);
  fields();
  // Ends the fields and begins the handles, so it must stand between the two. The null handle is
  // the missing extension dictionary; the layer follows it.
  MarkHandleStream(context);
  WriteBitHandle(Handle{}, kHandleCodeHardOwner);
  WriteBitHandle(H(0x77), kHandleCodeHardPointer);
  FlushObject(context);
  // Without this entry in the map SeekObjectByHandle would not find the object.
  AddHandleOffset(context, H(handle), start);
}

void Point(double x, double y, double z) {
  const double p[3] = {x, y, z};
  WriteBit3dPoint(p);
}

TEST(DwgR13EntityCases, WhatTheReadersDecide) {
  struct Case {
    const char* name;
    // Classes have no fixed type number. The rows give 1 or 2 here, and the number is asked of the
    // source drawing while the file is written.
    int klass;  // the type is 1: the LWPOLYLINE class, 2: the HATCH class
    u16 type;
    std::function<void()> fields;
    // Also decides which outcome is tested: with a function the read must succeed, without one it
    // must return 0 with kErrR13Sections.
    std::function<void(const EntityHeader&, const EntityData&)> check;  // null: the entity is refused
    std::vector<i16> reasons = {};
  };
  // A line from (0, 0, 0) to (1, 1, 0) with a 0 after the points, and an extrusion whose z is the
  // one value that changes between cases.
  auto line = [](double ez) {
    return [ez] {
      Point(0, 0, 0);
      Point(1, 1, 0);
      WriteBitDouble(0);
      Point(0, 0, ez);
    };
  };
  // The counts go in as announced, but the vertices written are two in each case, (0, 2) and (1,
  // 2). A count of 100000 therefore promises far more than the object holds, and a width count of
  // 3 disagrees with the vertex count of 2.
  auto lw = [](u16 flags, u32 count, u32 bulges, u32 widths) {
    return [=] {
      WriteBitShort(flags);
      WriteBitLong(count);
      if (flags & kLwBulges) WriteBitLong(bulges);
      if (flags & kLwWidths) WriteBitLong(widths);
      for (u32 i = 0; i < 2; ++i) {
        const double p[2] = {double(i), 2.0};
        WriteBit2dPoint(p);
      }
    };
  };
  const std::vector<Case> cases = {
      {"an extrusion stored as (0, 0, 0)", 0, kR13Line, line(0),
       [](const EntityHeader& h, const EntityData&) {
         // A zero vector gives no direction, and the reader settles on z = -1 and marks the entity
         // as extruded. The next case shows that (0, 0, 1) leaves the mark off.
         EXPECT_EQ(h.extrusion[2], -1.0);
         EXPECT_NE(h.flags & kEntityExtruded, 0);
       }},
      {"an extrusion stored as (0, 0, 1)", 0, kR13Line, line(1),
       [](const EntityHeader& h, const EntityData&) { EXPECT_EQ(h.flags & kEntityExtruded, 0); }},
      {"a CIRCLE with a negative radius", 0, kR13Circle,
       [] {
         Point(1, 2, 0);
         // A negative radius does not refuse the entity: it is read as 0.0, not as 2.5.
         WriteBitDouble(-2.5);
         WriteBitDouble(0);
         Point(0, 0, 1);
       },
       [](const EntityHeader&, const EntityData& d) { EXPECT_EQ(d.circle.radius, 0.0); }},
      {"modeler text stored as 0x3E 0x3D 0x3C", 0, kR13Solid3d,
       [] {
         WriteBitShort(64);
         WriteBitDouble(1.0);
         // The length of the piece of text comes before its bytes, and a length of 0 after them
         // says that no more follows.
         WriteBitLong(3);
         WriteBitBytes("\x3E\x3D\x3C", 3);
         WriteBitLong(0);
       },
       [](const EntityHeader&, const EntityData& d) {
         TempStream* reader = TempStreamOpenRead(d.modeler.modeler);
         char text[4] = {};
         EXPECT_EQ(TempStreamRead(reader, text, 3), 1);
         TempStreamCloseRead(reader);
         // Each stored byte and its letter add up to 0x9F: 0x3E becomes 0x61, "a", 0x3D becomes
         // "b" and 0x3C becomes "c".
         EXPECT_STREQ(text, "abc");
       }},
      {"LWPOLYLINE announcing bulges with a bulge count of 0", 1, 0, lw(kLwBulges, 2, 0, 0),
       [](const EntityHeader&, const EntityData& d) {
         // The bulge flag is dropped when no bulges are there, so later code does not look for
         // them. The vertex stream then holds just the points, two vertices of two doubles, 32
         // bytes.
         EXPECT_EQ(d.lwpolyline.flags, 0);
         EXPECT_EQ(TempStreamLength(d.lwpolyline.vertices), 4 * 8);
       }},
      {"LWPOLYLINE with more widths than vertices", 1, 0, lw(kLwWidths, 2, 0, 3), nullptr,
       {kReasonInconsistentData}},
      {"LWPOLYLINE counting more vertices than its data hold", 1, 0, lw(0, 100000, 0, 0), nullptr},
      {"SPLINE counting more control points than its data hold", 0, kR13Spline,
       [] {
         WriteBitShort(1);
         WriteBitShort(3);
         WriteBit(0), WriteBit(0), WriteBit(0);
         WriteBitDouble(0), WriteBitDouble(0);
         WriteBitLong(4);
         // The fields end right after this count, so the reader must refuse it by the data that
         // are left and not go on reading 20000 points.
         WriteBitLong(20000);
       },
       nullptr},
      {"MLINE counting more vertices than its data hold", 0, kR13MLine,
       [] {
         WriteBitDouble(1);
         WriteBitRawChar(0);
         Point(0, 0, 0);
         Point(0, 0, 1);
         WriteBitShort(0);
         WriteBitRawChar(2);
         WriteBitShort(30000);
       },
       nullptr},
      {"HATCH counting more paths than its data hold", 2, 0,
       [] {
         WriteBitDouble(0);
         Point(0, 0, 1);
         WriteBitText("SOLID");
         WriteBit(1), WriteBit(0);
         // As with the SPLINE and MLINE counts, nothing follows. No reason is recorded for these
         // cases; the refusal shows in the error alone.
         WriteBitLong(1000000);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u16 type = c.type;
    ChainFile file(6, {}, [&](Drawing* context, Drawing* source) {
      // The class number is put into the outer variable by reference, because the same number is
      // needed again when the object is read back.
      if (c.klass) type = u16(c.klass == 1 ? LwPolylineClassNumber(source) : HatchClassNumber(source));
      Crafted(context, type, 0x50, c.fields);
    });
    ChainReader reader(file, 6);
    // Set by hand because the object is sought directly and no layout walk has been started.
    reader->r13read.layoutFlag = 1;
    gReasons.clear();
    gToolkitContext->errorCallback = Record;
    gToolkitContext->error = 0;
    ASSERT_EQ(SeekObjectByHandle(reader.get(), H(0x50)), 1);
    Handle handle{};
    u8 xdata = 0;
    TempStream* graphics = nullptr;
    // The head must be read first. It leaves the object's data at the entity's fields, returns the
    // stored type and gives the handle and graphics that the entity reader takes next.
    ASSERT_EQ(DwgR13ReadObjectHead(reader.get(), &handle, &xdata, true, &graphics), type);
    EntityHeader header = EntityHeaderTemplate();
    alignas(8) static EntityData data;
    const i16 read = DwgR13ReadEntityObject(reader.get(), type, handle, graphics, &header, &data);
    // The callback is removed before the results are checked, so a failed check of the read does
    // not leave it in place for later tests.
    gToolkitContext->errorCallback = nullptr;
    EXPECT_EQ(gReasons, c.reasons);
    if (c.check) {
      ASSERT_EQ(read, 1) << gToolkitContext->error;
      c.check(header, data);
      FreeEntityStreams(reader.get(), &header, &data);
    } else {
      EXPECT_EQ(read, 0);
      EXPECT_EQ(gToolkitContext->error, kErrR13Sections);
    }
  }
}

// An object of a type above 0x7FFF names no class (class numbers are 16-bit codes): it gives no
// entity and is passed over, whatever data and references it holds, and keeps nothing.
TEST(DwgR13EntityCases, ATypeAboveEveryClassNumberIsPassedOver) {
  ChainFile file(6, {}, [&](Drawing* context, Drawing*) {
    Crafted(context, 0x8001, 0x50, [] {
      WriteBitLong(7);
      WriteBitLong(9);
    });
  });
  ChainReader reader(file, 6);
  reader->r13read.layoutFlag = 1;
  ASSERT_EQ(SeekObjectByHandle(reader.get(), H(0x50)), 1);
  // Counted before the head is read, so blocks taken by the head and by the entity reader are both
  // in the comparison at the end.
  const long live = ToolkitLiveBlocks();
  Handle handle{};
  u8 xdata = 0;
  TempStream* graphics = nullptr;
  ASSERT_EQ(DwgR13ReadObjectHead(reader.get(), &handle, &xdata, true, &graphics), 0x8001);
  EntityHeader header = EntityHeaderTemplate();
  alignas(8) static EntityData data;
  // The answer is -1, which keeps an object that is passed over apart from an entity read (1) and
  // a refused one (0). A caller that only tests for zero would take it for an entity, so the type
  // of 0 in the header matters too.
  EXPECT_EQ(DwgR13ReadEntityObject(reader.get(), 0x8001, handle, graphics, &header, &data), -1);
  EXPECT_EQ(header.type, 0);
  FreeEntityStreams(reader.get(), &header, &data);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
}

}  // namespace
