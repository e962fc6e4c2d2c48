// Sections: the data lengths, packing, unpacking, the list operations, streams and freeing.
#include "EntityLists.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "HandleIndex.h"
#include "Objects.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// ---- Data lengths ----

// Bytes of a text buffer up to and including its terminator (the last byte of the buffer ends
// a text that fills it).
u16 TextBytes(const char* text, std::size_t size) { return u16(strnlen(text, size - 1) + 1); }

// A VERTEX keeps 16 bytes (x and y) or 32 (location and flags) when nothing else is set.
u16 VertexLength(const VertexData& v) {
  // The short forms are leading parts of VertexData, so whatever they cut off must be zero:
  // UnpackEntity fills it back with zeros. A vertex at (3, 4, 0) without flags takes 16 bytes, one
  // at (3, 4, 5) takes 32, and a bulge of 0.5 forces the whole structure.
  const bool plain = v.startWidthGiven == 0 && v.endWidthGiven == 0 && v.bulge == 0.0 && v.tangent == 0.0 &&
                     (v.flags & (kVertexMesh | kVertexPolyface)) == 0;
  if (!plain) return u16(sizeof(VertexData));
  return v.flags == 0 && v.location[2] == 0.0 ? 16 : 32;
}

// The VIEWPORT's stored part ends in its name, which unpacking empties.
constexpr u16 kViewportLength = 62;

// Class type codes differ from drawing to drawing, so they are compared with the drawing's own
// numbers. A class other than these four is kept as ClassEntityData.
u16 ClassLength(const Drawing* drawing, int type) {
  const i16* numbers = drawing->classNumbers;
  if (type == numbers[kClassOle2Frame]) return u16(sizeof(Ole2FrameData));
  if (type == numbers[kClassLwPolyline]) return u16(sizeof(LwPolylineData));
  if (type == numbers[kClassHatch]) return u16(sizeof(HatchData));
  if (type == numbers[kClassImage]) return u16(sizeof(ImageData));
  return u16(sizeof(ClassEntityData));
}

// ---- Packing ----

enum : u8 {
  // One presence byte is stored with each entity; a set bit means that the value follows, in the
  // order of the bits. All eight are taken, so another optional value would need a wider field in
  // both Pack and UnpackEntity.
  kHasThickness = 1,
  kHasColour = 2,
  kHasExtrusion = 4,
  kHasXData = 8,
  kHasLinetypeScale = 16,
  kHasClearedWord = 32,
  kHasReactors = 64,
  kHasXDict = 128,
};

// Appends values to the packing area; the area is large enough for any entity.
struct Packer {
  u8* at;
  template <typename T>
  void Put(const T& value) {
    // Values are packed without padding, so the address may be unaligned for T; memcpy copes with
    // that here and in Unpacker::Get.
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
  }
  void Bytes(const void* bytes, std::size_t n) {
    std::memcpy(at, bytes, n);
    at += n;
  }
  // The last n bytes of the Handle. On a little-endian machine they are moved to the front of
  // one word that is stored whole: the area has room past any entity's end, and what lands past
  // the n bytes is overwritten by what follows.
  void SignificantBytes(const Handle& handle, int n) {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t word;
      std::memcpy(&word, handle.bytes, 8);
      // For a handle ending in 01 2A with n = 2, the word is 0x2A01000000000000; shifted right by
      // 48 bits it is 0x2A01, which is stored as 01 2A. Zero is handled apart because shifting a
      // 64-bit word by 64 is undefined.
      word = n ? word >> (8 * (8 - n)) : 0;
      std::memcpy(at, &word, 8);
      at += n;
    } else {
      Bytes(handle.bytes + (8 - n), std::size_t(n));
    }
  }
};

// Reads must follow Pack's writes in type and order; the packed bytes carry no tags that would
// reveal a mismatch.
struct Unpacker {
  const u8* at;
  template <typename T>
  T Get() {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
  }
  // Reverses SignificantBytes: the bytes 01 2A become the last two of the Handle and the first six
  // stay zero. No bytes give a null Handle; n must not exceed 8.
  Handle RightAligned(int n) {
    Handle handle{};
    std::memcpy(handle.bytes + (8 - n), at, std::size_t(n));
    at += n;
    return handle;
  }
};

// The type, flags, presence bits, the Handle's length and its bytes.
constexpr std::size_t kFixedPart = sizeof(i16) + 3 * sizeof(u8) + 8;

// Packer checks no bounds, so this has to cover the largest entity. A new optional header value
// must fit in the 160 bytes together with the existing ones, the layer and linetype handles and
// the data length, with spare room for the whole word SignificantBytes stores.
constexpr std::size_t kPackCapacity = sizeof(ListNode) + kFixedPart + 160 + sizeof(EntityData);

// The texts of ATTDEF and ATTRIB packed end to end after the fixed part; the length.
u16 PackAttributeTexts(const EntityHeader& header, const EntityData& data, Packer& out) {
  const u8* start = out.at;
  // The offset of ATTDEF's prompt is used for ATTRIB too, so both structures must have the same
  // fixed part, with ATTRIB's tag starting where the prompt does.
  out.Bytes(&data, offsetof(AttdefData, prompt));
  auto text = [&](const char* t, std::size_t size) {
    // At most size - 1 characters are copied and the null is added separately, so a text that
    // fills its buffer without a terminator loses its last byte.
    const u16 n = TextBytes(t, size);
    out.Bytes(t, n - 1u);
    out.Put(u8(0));
  };
  // The prompt "Name?", the tag "NAME" and an empty value take 6 + 5 + 1 = 12 bytes instead of
  // three full buffers. UnpackAttributeTexts has to take them in this same order.
  if (header.type == kEntityAttdef) {
    text(data.attdef.prompt, sizeof data.attdef.prompt);
    text(data.attdef.tag, sizeof data.attdef.tag);
    text(data.attdef.value, sizeof data.attdef.value);
  } else {
    text(data.attrib.tag, sizeof data.attrib.tag);
    text(data.attrib.value, sizeof data.attrib.value);
  }
  return u16(out.at - start);
}

// Copies the leading data bytes; a text that fills its buffer is ended at its last byte.
void PackData(const EntityData& data, u16 length, Packer& out) {
  out.Bytes(data.bytes, length);
}

// Brings the texts of a packed ATTDEF or ATTRIB back to their own buffers.
void UnpackAttributeTexts(i16 type, const u8* packed, u16 length, EntityData* data) {
  const char* text = reinterpret_cast<const char*>(packed) + offsetof(AttdefData, prompt);
  const char* end = reinterpret_cast<const char*>(packed) + length;
  auto take = [&](char* buffer, std::size_t size) {
    // The search stops at the end of the packed data and the copy at size - 1 characters. If no
    // null is found, text moves to the end and the remaining texts come out empty.
    const std::size_t n = strnlen(text, std::size_t(end - text));
    const std::size_t kept = n < size ? n : size - 1;
    std::memmove(buffer, text, kept);
    buffer[kept] = 0;
    text += n < std::size_t(end - text) ? n + 1 : n;
  };
  std::memcpy(data->bytes, packed, offsetof(AttdefData, prompt));
  if (type == kEntityAttdef) {
    // The locals are not cleared and are copied whole, so the bytes behind each text's null are
    // undefined; use the buffers only as null-terminated strings.
    char prompt[kAttributeTextSize], tag[kAttributeTextSize], value[kAttributeTextSize];
    take(prompt, sizeof prompt);
    take(tag, sizeof tag);
    take(value, sizeof value);
    std::memcpy(data->attdef.prompt, prompt, sizeof prompt);
    std::memcpy(data->attdef.tag, tag, sizeof tag);
    std::memcpy(data->attdef.value, value, sizeof value);
  } else {
    char tag[kAttributeTextSize], value[kAttributeValueSize];
    take(tag, sizeof tag);
    take(value, sizeof value);
    std::memcpy(data->attrib.tag, tag, sizeof tag);
    std::memcpy(data->attrib.value, value, sizeof value);
  }
}

// Packs into the area after the room for the node links; the bytes used, the links included.
std::size_t Pack(const Drawing* drawing, const EntityHeader& header, const EntityData& data, u8* area) {
  // Zeroed links give a null owner, by which PackEntity later tells a node that was never linked.
  std::memset(area, 0, sizeof(ListNode));
  Packer out{area + sizeof(ListNode)};
  out.Put(header.type);
  // The flag decides, not the vector: an extrusion set in the header without kEntityExtruded is
  // not stored.
  const bool extruded = (header.flags & kEntityExtruded) != 0;
  u8 presence = 0;
  // A value left out comes back from EntityHeaderTemplate, so the defaults tested here (thickness
  // 0, colour 256, linetype scale 1, null streams and handle) must agree with that template.
  if (header.thickness != 0.0) presence |= kHasThickness;
  if (header.colour != 256) presence |= kHasColour;
  if (extruded) presence |= kHasExtrusion;
  if (header.xdata) presence |= kHasXData;
  if (header.linetypeScale != 1.0) presence |= kHasLinetypeScale;
  if (header.cleared != 0) presence |= kHasClearedWord;
  if (header.reactors) presence |= kHasReactors;
  if (!(header.xdict == Handle{})) presence |= kHasXDict;
  out.Put(header.flags);
  out.Put(presence);
  // Handles given in order are short: only the significant bytes are kept.
  const int handleBytes = HandleSignificantBytes(header.handle);
  // The count precedes the bytes, so a handle ending in 01 2A is kept as 02 01 2A, three bytes in
  // place of eight.
  out.Put(u8(handleBytes));
  out.SignificantBytes(header.handle, handleBytes);
  if (presence & kHasThickness) out.Put(header.thickness);
  if (presence & kHasColour) out.Put(header.colour);
  if (presence & kHasExtrusion) out.Bytes(header.extrusion, sizeof header.extrusion);
  // Only the pointer is stored, not the stream's contents. The stream must live as long as the
  // packed entity and is freed through FreeEntityStreams.
  if (presence & kHasXData) out.Put(header.xdata);
  if (presence & kHasLinetypeScale) out.Put(header.linetypeScale);
  if (presence & kHasClearedWord) out.Put(header.cleared);
  if (presence & kHasReactors) {
    out.Put(header.reactorCount);
    out.Put(header.reactors);
  }
  if (presence & kHasXDict) {
    const int n = HandleSignificantBytes(header.xdict);
    out.Put(u8(n));
    out.SignificantBytes(header.xdict, n);
  }
  const int layerBytes = HandleSignificantBytes(header.layer), linetypeBytes = HandleSignificantBytes(header.linetype);
  // Neither count exceeds 8, so the two share a byte: a one-byte layer handle and a two-byte
  // linetype handle give 0x12.
  out.Put(u8(layerBytes << 4 | linetypeBytes));
  out.SignificantBytes(header.layer, layerBytes);
  out.SignificantBytes(header.linetype, linetypeBytes);
  // The attribute texts' length is known only once they are packed, so a zero holds the place and
  // is overwritten at the end.
  u8* dataLengthAt = out.at;
  out.Put(u16(0));
  u16 dataLength;
  if (header.type == kEntityAttdef || header.type == kEntityAttrib) {
    dataLength = PackAttributeTexts(header, data, out);
  } else {
    dataLength = EntityDataLength(drawing, header, data);
    PackData(data, dataLength, out);
    // A text that filled its buffer ends at the buffer's last byte.
    if (dataLength > 0 && (header.type == kEntityText || header.type == kEntityDimension ||
                           header.type == kEntityMText || header.type == kEntityTolerance))
      out.at[-1] = 0;
  }
  std::memcpy(dataLengthAt, &dataLength, sizeof dataLength);
  return std::size_t(out.at - area);
}

}  // namespace

// ---- Data lengths ----

u16 EntityDataLength(const Drawing* drawing, const EntityHeader& header, const EntityData& data) {
  // The length counts leading bytes of the type's structure, so a variable text must be its last
  // member. A TEXT of "ABC" keeps the fields before the text plus 4 bytes.
  const int type = header.type;
  // Class codes are tested first because they are numbers of the drawing, which the switch cannot
  // list.
  if (IsClassCode(type)) return ClassLength(drawing, type);
  switch (type) {
    case kEntityLine:
    case kEntity3dLine:
      return sizeof(LineData);
    case kEntityPoint: return sizeof(PointData);
    case kEntityCircle: return sizeof(CircleData);
    case kEntityShape: return sizeof(ShapeData);
    case kEntityEllipse: return sizeof(EllipseData);
    case kEntitySpline: return sizeof(SplineData);
    case kEntityText: return u16(offsetof(TextData, text) + TextBytes(data.text.text, kTextSize));
    case kEntityArc: return sizeof(ArcData);
    case kEntityTrace:
    case kEntitySolid:
      return sizeof(CornersData);
    case kEntityRegion:
    case kEntity3dSolid:
    case kEntityBody:
      return sizeof(ModelerData);
    case kEntityBlock: return sizeof(BlockData);
    case kEntityInsert: return sizeof(InsertData);
    case kEntityAttdef:
      // Pack takes the count from PackAttributeTexts and does not come here for ATTDEF and ATTRIB,
      // so this sum and that function must be changed together.
      return u16(offsetof(AttdefData, prompt) + TextBytes(data.attdef.prompt, kAttributeTextSize) +
                 TextBytes(data.attdef.tag, kAttributeTextSize) + TextBytes(data.attdef.value, kAttributeTextSize));
    case kEntityAttrib:
      return u16(offsetof(AttribData, tag) + TextBytes(data.attrib.tag, kAttributeTextSize) +
                 TextBytes(data.attrib.value, kAttributeValueSize));
    case kEntityPolyline: return sizeof(PolylineData);
    case kEntityVertex: return VertexLength(data.vertex);
    case kEntity3dFace: return sizeof(FaceData);
    case kEntityDimension:
      return u16(offsetof(DimensionData, text) + TextBytes(data.dimension.text, kDimensionTextSize));
    case kEntityViewport: return kViewportLength;
    case kEntityRay:
    case kEntityXLine:
      return sizeof(RayData);
    case kEntityMText: return u16(offsetof(MTextData, buffer) + TextBytes(data.mtext.buffer, kMTextBufferSize));
    case kEntityLeader: return sizeof(LeaderData);
    case kEntityTolerance:
      return u16(offsetof(ToleranceData, text) + TextBytes(data.tolerance.text, kDimensionTextSize));
    case kEntityMLine: return sizeof(MLineData);
    // A type not listed is stored as its header alone, without data.
    default:
      return 0;
  }
}

// ---- Unpacking ----

i16 UnpackEntity(ListNode* node, EntityHeader* header, EntityData* data, const u8** dataStart, ListNode** next) {
  // Reads back what Pack wrote. Apart from the cases cleared at the end, data behind the packed
  // length keeps what the caller's buffer held before, so only the fields of the entity's own type
  // mean anything.
  Unpacker in{NodeData(node)};
  *header = EntityHeaderTemplate();
  header->type = in.Get<i16>();
  header->flags = in.Get<u8>();
  const u8 presence = in.Get<u8>();
  // The argument is evaluated before RightAligned reads its position, so the count byte is
  // consumed ahead of the handle's bytes.
  header->handle = in.RightAligned(in.Get<u8>());
  if (presence & kHasThickness) header->thickness = in.Get<double>();
  if (presence & kHasColour) header->colour = in.Get<i16>();
  if (presence & kHasExtrusion) {
    std::memcpy(header->extrusion, in.at, sizeof header->extrusion);
    in.at += sizeof header->extrusion;
  } else {
    // Keeps the flag from announcing a vector that was not stored.
    header->flags = u8(header->flags & ~kEntityExtruded);
  }
  if (presence & kHasXData) header->xdata = in.Get<TempStream*>();
  if (presence & kHasLinetypeScale) header->linetypeScale = in.Get<double>();
  if (presence & kHasClearedWord) header->cleared = in.Get<u32>();
  if (presence & kHasReactors) {
    header->reactorCount = in.Get<i32>();
    header->reactors = in.Get<TempStream*>();
  }
  if (presence & kHasXDict) header->xdict = in.RightAligned(in.Get<u8>());
  const u8 sizes = in.Get<u8>();
  header->layer = in.RightAligned(sizes >> 4);
  header->linetype = in.RightAligned(sizes & 15);
  const u16 length = in.Get<u16>();
  // Points into the node, so it is good only while the node lives and may be unaligned. For ATTDEF
  // and ATTRIB the texts there are packed end to end, not laid out as in the structure.
  if (dataStart) *dataStart = in.at;
  if (next) *next = node->next;
  if (header->type == kEntityAttdef || header->type == kEntityAttrib) {
    UnpackAttributeTexts(header->type, in.at, length, data);
    return 1;
  }
  std::memcpy(data->bytes, in.at, length);
  // Restores what VertexLength cut off. In a reused buffer a 16-byte vertex would otherwise show
  // the previous entity's z, flags or bulge.
  if (header->type == kEntityVertex && length < sizeof(VertexData))
    std::memset(data->bytes + length, 0, sizeof(VertexData) - length);
  if (header->type == kEntityViewport) std::memset(data->viewport.name, 0, sizeof data->viewport.name);
  return 1;
}

// ---- The list operations ----

StorageList* GetBlockEntityList(Drawing* drawing, const Handle& block) {
  ListNode* node = HandleIndexLookup(&drawing->index, block);
  // An unknown handle, a handle of something other than a block and a block without an entity list
  // give the same error.
  if (!node || node->owner != drawing->lists[kListBlock] || !BlockHeaderOf(node)->extra.entities) {
    Fail(kErrBlockWithoutEntities, "no block has the handle");
    return nullptr;
  }
  return BlockHeaderOf(node)->extra.entities;
}

i32 CountBlockEntities(Drawing* drawing, const Handle& block) {
  ListNode* node = HandleIndexLookup(&drawing->index, block);
  // Unlike GetBlockEntityList this sets no error, so a 0 does not tell an empty block from an
  // unknown handle.
  if (!node || node->owner != drawing->lists[kListBlock]) return 0;
  return ListCount(BlockHeaderOf(node)->extra.entities);
}

i16 RewindEntityList(StorageList* list) { return list && ListRewind(list) == 0 ? 1 : 0; }

i16 GetNextEntity(StorageList* list, EntityHeader* header, EntityData* data) {
  ListNode* node = ListCurrentData(list);
  if (!node) return 0;
  // The stream pointers handed out are those of the stored entity; freeing them while the node
  // stays would leave it with dangling pointers.
  UnpackEntity(node, header, data, nullptr, nullptr);
  ListAdvance(list, node->next);
  return 1;
}

i16 GetEntityByHandle(Drawing* drawing, StorageList* list, const Handle& handle, EntityHeader* header,
                      EntityData* data) {
  ListNode* node = HandleIndexLookup(&drawing->index, handle);
  if (!node || !list || node->owner != list) return 0;
  // A walk of the same list in progress continues after the entity found, not where it was.
  ListAdvance(list, node);
  return GetNextEntity(list, header, data);
}

ListNode* PackEntity(Drawing* drawing, StorageList* list, const EntityHeader& header, const EntityData& data,
                     u16 position, ListNode* node) {
  // Sized for the largest entity and aligned so that it can start with node links; only the bytes
  // used are passed on. The size goes on as a u16, so the capacity must stay below 65,536.
  alignas(8) u8 area[kPackCapacity];
  const std::size_t size = Pack(drawing, header, data, area);
  ListNode* stored = StoreRecord(area, u16(size), list, position, node);
  if (!stored || header.type != kEntityInsert || !drawing->pendingBlockReferences[0]) return stored;
  // While block references are kept, an INSERT's block must be in the drawing, and a block that
  // keeps a reference list records the INSERT.
  ListNode* block = HandleIndexLookup(&drawing->index, data.insert.block);
  if (!block || block->owner != drawing->lists[kListBlock]) {
    // The node may have been stored without being linked, in which case it has no owner and is
    // just freed.
    if (stored->owner) ListUnlinkNode(list, stored);
    ToolkitFree(stored);
    Fail(kErrEntityPacking, "an INSERT names a block that is not in the drawing");
    return nullptr;
  }
  if (BlockHeaderOf(block)->header.flags & 4) {
    bool recorded;
    // AppendBlockReference needs the block's dictionary and IDBUFFER to be in the drawing already.
    // During a load the pair is therefore only noted, the INSERT's handle first and the block's
    // second, and whatever reads the stream must keep to that order.
    if (drawing->loading) {
      TempStream* pending = drawing->pendingStreams[0];
      recorded = TempStreamWriteHandle(pending, header.handle) && TempStreamWriteHandle(pending, data.insert.block);
    } else {
      recorded = AppendBlockReference(drawing, header.handle, data.insert.block) != 0;
    }
    if (!recorded) {
      if (stored->owner) ListUnlinkNode(list, stored);
      ToolkitFree(stored);
      return nullptr;
    }
  }
  return stored;
}

i16 AddEntity(Drawing* drawing, StorageList* list, const EntityHeader& header, const EntityData& data) {
  // The index entry needs the node's address, so the entity is stored first and taken out again if
  // its handle is refused.
  ListNode* node = PackEntity(drawing, list, header, data, kAtEnd, nullptr);
  if (!node) return 0;
  const i16 entered = HandleIndexInsert(&drawing->index, header.handle, node);
  if (entered == 1) {
    // Only VIEWPORTs of paper space join the viewport list; those in model space or in blocks are
    // stored like other entities.
    if (header.type == kEntityViewport && list == drawing->paperSpace)
      return AddViewportEntityRef(drawing, header.handle, node, u16(data.viewport.identifier));
    return 1;
  }
  // The node is freed but its streams are not: after this failure they still belong to the caller.
  ListUnlinkNode(list, node);
  ToolkitFree(node);
  if (entered == 2) return Fail(kErrHandlePresent, "an entity's handle is already in the drawing");
  gToolkitContext->error = kErrHandleRefused;
  return 0;
}

i16 AddViewportEntityRef(Drawing* drawing, const Handle& handle, ListNode* node, u16 identifier) {
  // Holds the node's address, so the reference must not be used once the entity has been freed or
  // stored anew.
  const ViewportEntityRef reference{{}, 0, node, handle};
  // The viewport with identifier 1 is put ahead of those already there. Identifiers added as 3, 1,
  // 2 end up as 1, 3, 2.
  return StoreRecord(&reference, sizeof reference, drawing->lists[kListViewportEntities],
                     identifier == 1 ? kAtFront : kAtEnd, nullptr)
             ? 1
             : 0;
}

i16 AppendBlockReference(Drawing* drawing, const Handle& insert, const Handle& block) {
  ListNode* node = HandleIndexLookup(&drawing->index, block);
  if (!node || node->owner != drawing->lists[kListBlock]) return 0;
  const BlockHeader& header = BlockHeaderOf(node)->header;
  // A block without flag 4 keeps no list, which counts as success with nothing to do.
  if (!(header.flags & 4)) return 1;
  // The block's dictionary names its IDBUFFER in its first entry; the INSERT joins its handles.
  ObjectHeader objectHeader{};
  ObjectData data{};
  if (!FindObjectByHandle(drawing, header.xdict, &objectHeader, &data)) return 0;
  TempStream* entries = TempStreamOpenRead(data.dictionary.entries);
  DictionaryEntry entry{};
  const bool named = entries && ReadDictionaryEntry(entries, &entry);
  TempStreamCloseRead(entries);
  if (!named || !FindObjectByHandle(drawing, entry.handle, &objectHeader, &data)) return 0;
  // The dictionary entry could name another kind of object, so the layout is checked before the
  // data is used as an IDBUFFER.
  if (ObjectLayoutOf(drawing, objectHeader.type) != kLayoutIdBuffer) return 0;
  // An IDBUFFER without handles may have no stream yet; it gets one with its first INSERT.
  if (!data.idBuffer.handles && !(data.idBuffer.handles = TempStreamNew())) return 0;
  TempStream* handles = TempStreamOpenAppend(data.idBuffer.handles);
  const bool appended = handles && TempStreamWriteHandle(handles, insert);
  if (handles) TempStreamCloseAppend(handles);
  if (!appended) return 0;
  // Object header and data are local here, so the new count, and the stream if one was made, reach
  // the drawing only through UpdateObject. The count must rise by one for the one handle appended.
  ++data.idBuffer.count;
  return UpdateObject(drawing, objectHeader, data);
}

// ---- Streams and freeing ----

i16 FreeEntityStreams(Drawing* drawing, EntityHeader* header, EntityData* data) {
  // Nulls the pointer in the caller's header or data so that it cannot be used again. The packed
  // node still holds the old pointers and has to be freed or replaced next.
  auto release = [](TempStream*& stream) {
    TempStreamFree(stream);
    stream = nullptr;
  };
  release(header->xdata);
  release(header->reactors);
  const int type = header->type;
  if (IsClassCode(type)) {
    const i16* numbers = drawing->classNumbers;
    // The choice must match ClassLength: these members overlay each other in EntityData, so
    // releasing through the wrong one would treat other bytes as stream pointers.
    if (type == numbers[kClassLwPolyline]) {
      release(data->lwpolyline.vertices);
    } else if (type == numbers[kClassHatch]) {
      release(data->hatch.boundary);
      release(data->hatch.patternStream);
      release(data->hatch.sources);
      release(data->hatch.seeds);
    } else if (type == numbers[kClassImage]) {
      release(data->image.clipVertices);
      release(data->image.data);
      release(data->image.cleared);
    } else if (type == numbers[kClassOle2Frame]) {
      release(data->ole2frame.data);
    } else {
      release(data->classEntity.data);
      // The identifiers pointer is used only when the count says there are some; otherwise it is
      // left untouched.
      if (data->classEntity.identifierCount != 0) release(data->classEntity.identifiers);
      release(data->classEntity.graphics);
    }
    return 1;
  }
  // A new entity type that owns streams needs a case here, or its streams will outlive it.
  switch (type) {
    case kEntitySpline: release(data->spline.geometry); break;
    case kEntityMLine: release(data->mline.vertices); break;
    case kEntityLeader: release(data->leader.vertices); break;
    case kEntityMText: release(data->mtext.text); break;
    case kEntityRegion:
    case kEntity3dSolid:
    case kEntityBody:
      release(data->modeler.modeler);
      release(data->modeler.second);
      break;
    default:
      break;
  }
  return 1;
}

i16 DeleteEntityNode(Drawing* drawing, StorageList* list, ListNode* node, EntityHeader* header, EntityData* data,
                     u16 freeStreams) {
  // Header and data must have been unpacked from this very node, as the streams are freed through
  // them. A zero freeStreams keeps the streams for a caller that goes on using them.
  if (freeStreams) FreeEntityStreams(drawing, header, data);
  if (!ListUnlinkNode(list, node)) return Fail(kErrEntityNotUnlinked, "the entity is not in the list");
  // The handle index is not touched, so the caller must remove or replace the entity's entry,
  // which would otherwise point at freed memory.
  ToolkitFree(node);
  return 1;
}

void FreeEntityList(Drawing* drawing, StorageList* list) {
  if (!list || !list->first) return;
  // Detaches the whole chain at once and then walks it by its next links. The list itself stays,
  // empty; index entries are the caller's concern, as in FreeBlockEntities.
  ListNode* node = ListUnlinkRange(list, list->first, list->last);
  // The cursor may stand on one of the nodes about to be freed.
  list->cursor = nullptr;
  EntityHeader header;
  EntityData data{};
  while (node) {
    ListNode* next = nullptr;
    // Next is fetched along with the contents because the node is gone by the time the loop moves
    // on.
    UnpackEntity(node, &header, &data, nullptr, &next);
    FreeEntityStreams(drawing, &header, &data);
    ToolkitFree(node);
    node = next;
  }
}

}  // namespace toolkit
