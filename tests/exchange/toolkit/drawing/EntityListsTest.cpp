// Entity lists: what the packed form keeps and leaves out, and a round trip of every type.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "EntityLists.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::H;
using toolkittest::TestDrawing;

namespace {

using toolkit::Handle;

// Puts entities in lists and reads them back, to pin down what the packed node keeps. AddEntity
// packs a header and its type's data into one node, leaving out header values at their defaults
// and the zero bytes at the top of a handle, and enters the handle in the drawing's index.
// GetEntityByHandle and GetNextEntity rebuild the full records. Streams are not copied: the node
// keeps the pointers it was given and owns them from then on. The tests go from sizes, handles and
// texts to viewport and block references, and end with a round trip over many types.
struct Stored {
  u16 presence;
  u16 dataLength;
  u8 handleBytes;
};

// What the node of an entity holds: its presence bits (after the type and the flags), the
// number of its Handle's bytes kept (after them) and its data length.
Stored StoredForm(ListNode* node) {
  Stored stored{};
  // Bytes 0 and 1 are the type, 2 the flags, 3 the presence bits and 4 the number of handle bytes.
  stored.presence = NodeData(node)[2 + 1];
  stored.handleBytes = NodeData(node)[2 + 1 + 1];
  EntityHeader header;
  EntityData data{};
  const u8* start = nullptr;
  // Where the data begins depends on which header fields and how many handle bytes were kept, so
  // UnpackEntity is asked for its start. The data length is the u16 just before it, copied by
  // memcpy as it may not be aligned.
  UnpackEntity(node, &header, &data, &start, nullptr);
  std::memcpy(&stored.dataLength, start - 2, 2);
  return stored;
}

// Field by field: the records have padding, which copies need not keep.
bool SameHeader(const EntityHeader& a, const EntityHeader& b) {
  // The streams are compared as pointers, so a match means that the node kept the very streams it
  // was given and not copies.
  return a.type == b.type && a.handle == b.handle && a.layer == b.layer && a.linetype == b.linetype &&
         a.xdict == b.xdict && a.thickness == b.thickness && a.colour == b.colour &&
         std::memcmp(a.extrusion, b.extrusion, sizeof a.extrusion) == 0 && a.linetypeScale == b.linetypeScale &&
         a.flags == b.flags && a.cleared == b.cleared && a.xdata == b.xdata && a.reactorCount == b.reactorCount &&
         a.reactors == b.reactors;
}

class EntityListsTest : public ::testing::Test {
 protected:
  EntityHeader Header(i16 type, u64 handle) {
    EntityHeader header = EntityHeaderTemplate();
    header.type = type;
    header.handle = H(handle);
    header.layer = H(0x10);
    header.linetype = H(0x14);
    return header;
  }

  toolkittest::StartedToolkit toolkit_;
  TestDrawing drawing_;
};

TEST_F(EntityListsTest, WhatThePackedFormKeeps) {
  StorageList* list = drawing_->modelSpace;
  // The presence is 2 for a colour and 1 | 4 = 5 for thickness with extrusion. A VERTEX comes in
  // three sizes here: 16 bytes when plain, 32 for a 3D polyline, and 88 with the polyface flags or
  // a bulge.
  struct Case {
    const char* name;
    i16 type;
    void (*fill)(EntityHeader&, EntityData&);
    u16 presence;
    u16 dataLength;
  } cases[] = {
      {"LINE with all header defaults", kEntityLine, [](EntityHeader&, EntityData&) {}, 0, 48},
      {"LINE with colour 1", kEntityLine, [](EntityHeader& h, EntityData&) { h.colour = 1; }, 2, 48},
      {"LINE with thickness and extrusion", kEntityLine,
       [](EntityHeader& h, EntityData&) {
         h.thickness = 2.5;
         h.extrusion[2] = -1;
         h.flags |= kEntityExtruded;
       },
       1 | 4, 48},
      {"a plain 2D VERTEX", kEntityVertex, [](EntityHeader&, EntityData& d) { d.vertex.location[0] = 3; }, 0, 16},
      {"a 3D polyline VERTEX", kEntityVertex, [](EntityHeader&, EntityData& d) { d.vertex.flags = kVertex3d; }, 0, 32},
      {"a polyface VERTEX", kEntityVertex,
       [](EntityHeader&, EntityData& d) { d.vertex.flags = kVertexPolyface | kVertexMesh; }, 0, 88},
      {"a VERTEX with a bulge", kEntityVertex, [](EntityHeader&, EntityData& d) { d.vertex.bulge = 0.5; }, 0, 88},
  };
  u64 handle = 0x100;
  // The handle is raised before use, so the cases get 0x101, 0x102, 0x103 and on. The look-ups
  // after the loop rely on this: 0x101 is the default LINE and 0x103 the extruded one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityHeader header = Header(c.type, ++handle);
    EntityData data{};
    c.fill(header, data);
    ASSERT_EQ(AddEntity(drawing_.get(), list, header, data), 1);
    const Stored stored = StoredForm(ListLast(list));
    EXPECT_EQ(stored.presence, c.presence);
    EXPECT_EQ(stored.dataLength, c.dataLength);
    EXPECT_EQ(stored.handleBytes, 2);  // 0x102 and on: the significant bytes only
    EntityHeader back;
    EntityData out;
    // The filler makes sure that unpacking also writes the parts that were not stored: a plain
    // VERTEX keeps 16 bytes, yet the whole record has to match its original.
    std::memset(&out, 0x5A, sizeof out);
    ASSERT_EQ(GetEntityByHandle(drawing_.get(), list, header.handle, &back, &out), 1);
    EXPECT_TRUE(SameHeader(back, header));
    if (c.type == kEntityVertex) {
      EXPECT_EQ(std::memcmp(&out.vertex, &data.vertex, sizeof data.vertex), 0);
    } else {
      EXPECT_EQ(std::memcmp(&out.line, &data.line, sizeof data.line), 0);
    }
  }
  // A LINE at its defaults comes back with them.
  EntityHeader back;
  EntityData out;
  ASSERT_EQ(GetEntityByHandle(drawing_.get(), list, H(0x101), &back, &out), 1);
  EXPECT_EQ(back.colour, 256);
  EXPECT_EQ(back.linetypeScale, 1.0);
  EXPECT_EQ(back.thickness, 0.0);
  EXPECT_EQ(back.extrusion[2], 1.0);
  ASSERT_EQ(GetEntityByHandle(drawing_.get(), list, H(0x103), &back, &out), 1);
  EXPECT_EQ(back.flags & kEntityExtruded, kEntityExtruded);
}

// The node keeps only a Handle's significant bytes: handles, layers, linetypes and extension
// dictionaries of every length from none to eight bytes come back whole.
TEST_F(EntityListsTest, HandlesOfEveryLengthComeBack) {
  // These need 1, 1, 2, 3, 4, 6, 8 and 8 bytes. In 0x0100000000000000 the seven low zero bytes are
  // significant and must be kept.
  const u64 values[] = {0x1, 0xFF, 0x100, 0xABCDEF, 0x80000000, 0x123456789ABC, 0x0100000000000000, 0xFFFFFFFFFFFFFFFF};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    EntityHeader header = Header(kEntityCircle, values[i]);
    // The offsets mix lengths within a node. For i = 0 the handle takes 1 byte, the layer 0xABCDEF
    // takes 3 and the linetype 0x123456789ABC takes 6, so a wrong count for one would spoil what
    // is read after it.
    header.layer = H(values[(i + 3) % std::size(values)]);
    header.linetype = i == 2 ? Handle{} : H(values[(i + 5) % std::size(values)]);
    header.xdict = i % 2 ? H(values[(i + 1) % std::size(values)]) : Handle{};
    EntityData data{};
    data.circle.radius = double(i) + 0.5;
    ASSERT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, header, data), 1);
    EntityHeader back;
    EntityData out{};
    ASSERT_EQ(GetEntityByHandle(drawing_.get(), drawing_->modelSpace, header.handle, &back, &out), 1);
    EXPECT_TRUE(SameHeader(back, header));
    EXPECT_EQ(out.circle.radius, data.circle.radius);
  }
}

TEST_F(EntityListsTest, AttributeTextsComeBackToTheirOwnFields) {
  EntityHeader header = Header(kEntityAttdef, 0x200);
  EntityData data{};
  std::strcpy(data.attdef.prompt, "A");
  std::strcpy(data.attdef.tag, "B");
  std::strcpy(data.attdef.value, "C");
  data.attdef.front.options.height = 2.5;
  ASSERT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, header, data), 1);
  // Each text is kept with its ending zero and no more: three texts of 1 + 1 bytes make the 6
  // added to the fixed 96.
  EXPECT_EQ(StoredForm(ListLast(drawing_->modelSpace)).dataLength, 96 + 6);
  EntityHeader back;
  EntityData out;
  std::memset(&out, '#', sizeof out);
  ASSERT_EQ(GetEntityByHandle(drawing_.get(), drawing_->modelSpace, header.handle, &back, &out), 1);
  EXPECT_STREQ(out.attdef.prompt, "A");
  EXPECT_STREQ(out.attdef.tag, "B");
  EXPECT_STREQ(out.attdef.value, "C");
  EXPECT_EQ(out.attdef.front.options.height, 2.5);

  // A text that fills its buffer is kept ended, never read beyond it.
  EntityHeader attrib = Header(kEntityAttrib, 0x201);
  // The tag and the value now have no ending zero anywhere. The front part is cleared again, so
  // that only the texts are unusual.
  std::memset(&data, 'x', sizeof data);
  std::memset(&data.attrib.front, 0, sizeof data.attrib.front);
  ASSERT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, attrib, data), 1);
  ASSERT_EQ(GetEntityByHandle(drawing_.get(), drawing_->modelSpace, attrib.handle, &back, &out), 1);
  EXPECT_EQ(std::strlen(out.attrib.tag), std::size_t(kAttributeTextSize - 1));
  EXPECT_EQ(std::strlen(out.attrib.value), std::size_t(kAttributeValueSize - 1));
}

TEST_F(EntityListsTest, HandlesAndViewportReferences) {
  AddLayerRecord(drawing_.get(), toolkittest::Layer("0", 0x10));
  EntityHeader header = Header(kEntityLine, 0x300);
  EntityData data{};
  ASSERT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, header, data), 1);
  // A Handle already in the drawing: refused, the list as it was.
  const long live = ToolkitLiveBlocks();
  header.type = kEntityCircle;
  EXPECT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, header, data), 0);
  EXPECT_EQ(gToolkitContext->error, kErrHandlePresent);
  EXPECT_EQ(ListCount(drawing_->modelSpace), 1);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
  EntityHeader back;
  EntityData out;
  EXPECT_EQ(GetEntityByHandle(drawing_.get(), drawing_->modelSpace, H(0x10), &back, &out), 0) << "a layer";
  EXPECT_EQ(GetEntityByHandle(drawing_.get(), drawing_->paperSpace, H(0x300), &back, &out), 0) << "another list";

  // Paper-space VIEWPORTs: the one numbered 1 goes first among the references.
  for (auto [handle, identifier] : {std::pair{0x310, 2}, std::pair{0x311, 1}, std::pair{0x312, 3}}) {
    // They are added as 2, 1, 3. Number 1 goes in front of 2, and 3 goes to the end, which gives
    // 0x311, 0x310, 0x312.
    EntityHeader viewport = Header(kEntityViewport, u64(handle));
    EntityData v{};
    v.viewport.identifier = i16(identifier);
    std::strcpy(v.viewport.name, "KEPT?");
    ASSERT_EQ(AddEntity(drawing_.get(), drawing_->paperSpace, viewport, v), 1);
  }
  std::vector<u64> order;
  for (ListNode* node = ListFirst(drawing_->lists[kListViewportEntities]); node; node = node->next) {
    // The reference has its list node at the start, so the node pointer is cast as it stands and
    // NodeData is not used.
    const auto* reference = reinterpret_cast<ViewportEntityRef*>(node);
    order.push_back(HandleValue(reference->handle));
    EXPECT_EQ(HandleIndexLookup(&drawing_->index, reference->handle), reference->entity);
  }
  EXPECT_EQ(order, (std::vector<u64>{0x311, 0x310, 0x312}));
  ASSERT_EQ(GetEntityByHandle(drawing_.get(), drawing_->paperSpace, H(0x312), &back, &out), 1);
  EXPECT_EQ(out.viewport.identifier, 3);
  EXPECT_STREQ(out.viewport.name, "");
  // A VIEWPORT in model space makes no reference.
  EntityHeader model = Header(kEntityViewport, 0x320);
  ASSERT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, model, data), 1);
  EXPECT_EQ(ListCount(drawing_->lists[kListViewportEntities]), 3);
}

TEST_F(EntityListsTest, AnInsertOfAMissingBlockIsNotKeptWhileReferencesAre) {
  ListNode* door = toolkittest::AddBlock(drawing_.get(), "DOOR", 0x50);
  // The flag value 4 is what makes this block keep references; DOOR is stored with flags 0.
  toolkittest::AddBlock(drawing_.get(), "XREF", 0x51, 4);
  ASSERT_NE(door, nullptr);
  // The loader keeps a pending stream of block references while it reads a file.
  drawing_->pendingBlockReferences[0] = TempStreamNew();
  // The array pendingBlockReferences holds the stream itself, and pendingStreams holds it opened
  // for writing. The writing side is closed before the stream is opened for reading below.
  drawing_->pendingStreams[0] = TempStreamOpenWrite(drawing_->pendingBlockReferences[0]);
  // This stays 1 to the end of the test, so in the last part it is the absence of the pending
  // stream that lets a missing block through.
  drawing_->loading = 1;
  EntityData data{};
  data.insert.block = H(0x77);
  const long live = ToolkitLiveBlocks();
  EXPECT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, Header(kEntityInsert, 0x400), data), 0);
  EXPECT_EQ(gToolkitContext->error, kErrEntityPacking);
  EXPECT_EQ(ListCount(drawing_->modelSpace), 0);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
  // A block that keeps a reference list records the INSERT; another does not.
  data.insert.block = H(0x50);
  EXPECT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, Header(kEntityInsert, 0x401), data), 1);
  // Still empty: the INSERT of DOOR was stored but wrote no reference, and neither did the refused
  // one.
  EXPECT_EQ(TempStreamLength(drawing_->pendingStreams[0]), 0);
  data.insert.block = H(0x51);
  EXPECT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, Header(kEntityInsert, 0x402), data), 1);
  TempStreamCloseWrite(drawing_->pendingStreams[0]);
  drawing_->pendingStreams[0] = nullptr;
  TempStream* pending = TempStreamOpenRead(drawing_->pendingBlockReferences[0]);
  Handle insert{}, block{};
  // A reference is a pair of handles, first that of the INSERT and then that of its block.
  ASSERT_EQ(TempStreamReadHandle(pending, &insert), 1);
  ASSERT_EQ(TempStreamReadHandle(pending, &block), 1);
  EXPECT_EQ(insert, H(0x402));
  EXPECT_EQ(block, H(0x51));
  TempStreamCloseRead(pending);
  // Without pending references any block Handle is taken.
  TempStreamFree(drawing_->pendingBlockReferences[0]);
  // Cleared because TestDrawing's destructor frees whatever this array still points to.
  drawing_->pendingBlockReferences[0] = nullptr;
  data.insert.block = H(0x77);
  EXPECT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, Header(kEntityInsert, 0x403), data), 1);
  EXPECT_EQ(CountBlockEntities(drawing_.get(), H(0x50)), 0);
  EXPECT_EQ(GetBlockEntityList(drawing_.get(), H(0x52)), nullptr);
  EXPECT_EQ(gToolkitContext->error, kErrBlockWithoutEntities);
}

// ---- A round trip of every type ----

// A stream holding a few bytes, so that freeing it twice or not at all shows.
TempStream* Stream(int tag) {
  TempStream* record = TempStreamNew();
  TempStream* open = TempStreamOpenWrite(record);
  TempStreamPutLong(open, tag);
  TempStreamCloseWrite(open);
  return record;
}

// The stream fields of a type's data.
std::vector<TempStream**> StreamFields(const Drawing* drawing, i16 type, EntityData& d) {
  // Class numbers belong to the drawing, so they cannot be case labels. The four classes with a
  // layout of their own are tested before IsClassCode, so that they are not treated as general
  // class entities.
  const i16* classes = drawing->classNumbers;
  if (type == classes[kClassLwPolyline]) return {&d.lwpolyline.vertices};
  if (type == classes[kClassHatch]) return {&d.hatch.boundary, &d.hatch.patternStream, &d.hatch.sources, &d.hatch.seeds};
  if (type == classes[kClassImage]) return {&d.image.clipVertices, &d.image.data, &d.image.cleared};
  if (type == classes[kClassOle2Frame]) return {&d.ole2frame.data};
  if (IsClassCode(type)) return {&d.classEntity.data, &d.classEntity.identifiers, &d.classEntity.graphics};
  switch (type) {
    case kEntitySpline: return {&d.spline.geometry};
    case kEntityMLine: return {&d.mline.vertices};
    case kEntityLeader: return {&d.leader.vertices};
    case kEntityMText: return {&d.mtext.text};
    case kEntityRegion:
    case kEntity3dSolid:
    case kEntityBody:
      return {&d.modeler.modeler, &d.modeler.second};
    default:
      return {};
  }
}

// The texts of a type, to be ended within their buffers.
std::vector<std::pair<char*, std::size_t>> TextFields(i16 type, EntityData& d) {
  switch (type) {
    case kEntityText: return {{d.text.text, sizeof d.text.text}};
    case kEntityDimension: return {{d.dimension.text, sizeof d.dimension.text}};
    case kEntityMText: return {{d.mtext.buffer, sizeof d.mtext.buffer}};
    case kEntityTolerance: return {{d.tolerance.text, sizeof d.tolerance.text}};
    case kEntityAttdef: return {{d.attdef.prompt, 513}, {d.attdef.tag, 513}, {d.attdef.value, 513}};
    case kEntityAttrib: return {{d.attrib.tag, 513}, {d.attrib.value, 2049}};
    default: return {};
  }
}

TEST_F(EntityListsTest, EveryTypeComesBackFieldForFieldAndItsStreamsAreFreedOnce) {
  // Numbers set by hand make 500 to 503 these four classes. 504 and 498 are left unassigned, to go
  // through the general class layout.
  drawing_->classNumbers[kClassOle2Frame] = 500;
  drawing_->classNumbers[kClassLwPolyline] = 501;
  drawing_->classNumbers[kClassHatch] = 502;
  drawing_->classNumbers[kClassImage] = 503;
  std::vector<i16> types;
  for (i16 code = 1; code <= kEntityNameCount; ++code)
    if (EntityTypeName(code)[0]) types.push_back(code);
  for (i16 code : {500, 501, 502, 503, 504, 498}) types.push_back(code);

  std::vector<std::pair<EntityHeader, EntityData>> entities;
  int tag = 0;
  for (i16 type : types) {
    // Adding the type makes each handle unique: LINE gets 0x1001 and class 504 gets 0x11F8.
    EntityHeader header = Header(type, 0x1000 + u64(type));
    // The values set here differ from the template's, so that they have to be stored. The
    // extrusion parts 0.6 and 0.8 make a unit vector, as 0.36 + 0.64 = 1.
    header.thickness = 1.5;
    header.colour = 3;
    header.extrusion[0] = 0.6;
    header.extrusion[2] = 0.8;
    header.flags = kEntityExtruded | kEntityPaperSpace;
    header.linetypeScale = 2;
    header.cleared = 7;
    header.xdict = H(0xABCDEF);
    header.xdata = Stream(++tag);
    header.reactorCount = 1;
    header.reactors = Stream(++tag);
    EntityData data;
    // Neighbouring bytes differ by 7 and the start depends on the type, so a shifted field does
    // not match. The pattern also fills the stream pointers with nonsense, so the next loop must
    // replace them with real streams before AddEntity takes the data.
    for (std::size_t i = 0; i < sizeof data.bytes; ++i) data.bytes[i] = u8(i * 7 + type);
    for (TempStream** field : StreamFields(drawing_.get(), type, data)) *field = Stream(++tag);
    for (auto [text, size] : TextFields(type, data)) {
      const std::string value = std::string(EntityTypeName(type) ? EntityTypeName(type) : "class") + " text";
      std::snprintf(text, size, "%s", value.c_str());
    }
    if (type == kEntityViewport) std::memset(data.viewport.name, 0, sizeof data.viewport.name);
    if (type >= 504 || type == 498) data.classEntity.identifierCount = 1;
    ASSERT_EQ(AddEntity(drawing_.get(), drawing_->modelSpace, header, data), 1) << type;
    // These copies hold the same stream pointers as the list, which owns them. They serve for
    // comparing only and must not be freed.
    entities.emplace_back(header, data);
  }

  // The data lengths kept: as the layouts lay the fields out (8-byte pointers make HATCH, IMAGE
  // and the other classes a little longer than on a machine of 4-byte ones).
  const std::vector<std::pair<i16, u16>> lengths = {
      {kEntityLine, 48},     {kEntityText, u16(88 + std::strlen("TEXT text") + 1)},
      {kEntityBlock, 576},   {kEntityDimension, u16(248 + std::strlen("DIMENSION text") + 1)},
      {kEntityViewport, 62}, {kEntityLeader, 128}, {500, 64}, {501, 32}, {502, 144}, {503, 184}, {504, 40}};
  // A text counts with its ending zero: TEXT takes 88 + 9 + 1 = 98 bytes and DIMENSION 248 + 14 +
  // 1 = 263.
  for (auto [type, length] : lengths) {
    SCOPED_TRACE(type);
    for (ListNode* node = ListFirst(drawing_->modelSpace); node; node = node->next) {
      i16 stored;
      std::memcpy(&stored, NodeData(node), 2);
      if (stored == type) {
        EXPECT_EQ(StoredForm(node).dataLength, length);
      }
    }
  }

  RewindEntityList(drawing_->modelSpace);
  for (auto& [header, data] : entities) {
    SCOPED_TRACE(header.type);
    EntityHeader back;
    EntityData out;
    std::memset(&out, 0xEE, sizeof out);
    ASSERT_EQ(GetNextEntity(drawing_->modelSpace, &back, &out), 1);
    EXPECT_TRUE(SameHeader(back, header));
    // The bytes behind the end of each text are not stored, so the texts are compared as strings,
    // and only the part before the first one byte for byte.
    if (header.type == kEntityAttdef || header.type == kEntityAttrib) {
      for (std::size_t i = 0; i < TextFields(header.type, data).size(); ++i)
        EXPECT_STREQ(TextFields(header.type, out)[i].first, TextFields(header.type, data)[i].first);
      EXPECT_EQ(std::memcmp(out.bytes, data.bytes, offsetof(AttdefData, prompt)), 0);
      continue;
    }
    // The comparison stops at the stored length. For TEXT that is just after the ending zero:
    // beyond it the original still has the fill pattern, which never reached the node. For a
    // VIEWPORT it stops before the name, which is not kept.
    u16 length = EntityDataLength(drawing_.get(), header, data);
    if (header.type == kEntityViewport) length = offsetof(ViewportData, name);
    EXPECT_EQ(std::memcmp(out.bytes, data.bytes, length), 0);
  }
  EXPECT_EQ(GetNextEntity(drawing_->modelSpace, nullptr, nullptr), 0);
  // FreeEntityList (by the helper) frees each stream once: the sanitizer sees a second free or a
  // stream left behind.
}

}  // namespace
