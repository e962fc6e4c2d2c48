// The walk along the entity chains of an R13/R14 file: each entity names the one after it, a
// POLYLINE or an INSERT with attributes its sub-entities and SEQEND, a block its first entity
// and ENDBLK; the walk follows them from the paper-space chain to model space, or through one
// block, and refuses a chain that comes back to an entity it read.
#include <cstring>

#include "BitReader.h"
#include "BitStreams.h"
#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DrawingTables.h"
#include "DwgR13EntityReaders.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TableReaders.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "ObjectHeads.h"
#include "ObjectMap.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

using Visit = DwgR13EntityWalk::Visit;

// ---- The entities read on the chain ----

u32 Slot(std::uint64_t value, u32 capacity) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  return u32(value & (capacity - 1));
}

// Enters the handle in the chain's table; false when it was there (or no memory, noted).
bool FirstVisit(DwgR13EntityWalk& walk, const Handle& handle) {
  const std::uint64_t value = HandleValue(handle);
  if ((walk.visitedCount + 1) * 2 > walk.visitedCapacity) {
    const u32 capacity = walk.visitedCapacity ? walk.visitedCapacity * 2 : 256;
    auto* table = static_cast<Visit*>(ToolkitAlloc(sizeof(Visit) * capacity));
    if (!table) {
      FailOutOfMemory(kErrNoMemoryChunk);
      return false;
    }
    std::memset(static_cast<void*>(table), 0, sizeof(Visit) * capacity);
    for (u32 i = 0; i < walk.visitedCapacity; ++i) {
      const Visit& old = walk.visited[i];
      if (old.generation != walk.generation) continue;
      u32 at = Slot(old.handle, capacity);
      while (table[at].generation == walk.generation) at = (at + 1) & (capacity - 1);
      table[at] = old;
    }
    ToolkitFree(walk.visited);
    walk.visited = table;
    walk.visitedCapacity = capacity;
  }
  u32 at = Slot(value, walk.visitedCapacity);
  for (; walk.visited[at].generation == walk.generation; at = (at + 1) & (walk.visitedCapacity - 1))
    if (walk.visited[at].handle == value) {
      Fail(kErrR13Sections, "the entity chain comes back to an entity already read");
      return false;
    }
  walk.visited[at] = Visit{value, walk.generation};
  ++walk.visitedCount;
  return true;
}

// A new chain: no entity read on it yet, or, keeping the visits, none of this chain's own.
void StartChain(DwgR13EntityWalk& walk, bool keepVisits = false) {
  if (!keepVisits) {
    ++walk.generation;
    walk.visitedCount = 0;
  }
  walk.pendingEnd = 0;
  walk.savedNext = walk.subLast = walk.subSeqEnd = Handle{};
}

bool IsR13Drawing(const Drawing* drawing) { return drawing->version >= kVersionAC1012; }

i16 NotR13() { return Fail(kErrReaderSlotMissing, "no reader routine for the entities of this version"); }

bool IsPolylineType(u16 type) {
  return type == kR13Polyline2d || type == kR13Polyline3d || type == kR13PolyfaceMesh || type == kR13PolygonMesh;
}
bool IsSubEntityType(u16 type) { return type == kR13Attrib || (type >= kR13Vertex2d && type <= kR13PolyfaceFace); }

// The entity after the one just read (step by step as the chains link them).
Handle NextInChain(Drawing* drawing, u16 type, const Handle& self, const EntityData& data) {
  DwgR13EntityWalk& walk = drawing->entityWalk;
  const DwgR13ReadState& frame = drawing->r13read;
  const bool inBlock = frame.blockFlag != 0;
  const Handle next = drawing->bits.next;
  const Handle* block = drawing->readingBlockHandles;  // BLOCK, ENDBLK, first, last
  const Handle& last = inBlock ? block[3] : frame.layoutEntities[frame.layoutFlag == 0 ? 1 : 0][kR13LastEntity];
  const bool insert = type == kR13Insert || type == kR13MInsert;
  const Handle* range = walk.subRange;
  const bool complex = (IsPolylineType(type) || (insert && data.insert.attributesFollow)) &&
                       (range[0] != Handle{} || range[2] != Handle{});
  if (complex) {
    walk.subLast = range[1];
    walk.subSeqEnd = range[2];
    walk.savedNext = next;
    if (self == last) walk.pendingEnd = inBlock ? 1 : 2;
    return range[0] != Handle{} ? range[0] : range[2];
  }
  if (type == kR13SeqEnd) {
    Handle after = walk.savedNext;
    if (walk.pendingEnd == 1) after = block[1];
    if (walk.pendingEnd == 2) after = Handle{};
    walk.pendingEnd = 0;
    return after;
  }
  if (IsSubEntityType(type) && self == walk.subLast && walk.subSeqEnd != Handle{}) return walk.subSeqEnd;
  if (type == kR13Block) return block[2] != Handle{} ? block[2] : block[1];
  if (self == last) return inBlock ? block[1] : Handle{};
  return next;
}

// The file offset of the object with the handle, the file position and current object kept;
// -1 when it is not in the map.
i32 ObjectOffset(Drawing* drawing, const Handle& handle) {
  if (handle == Handle{}) return -1;
  const u32 position = BufferedFileTell(drawing->file);
  const Handle current = drawing->currentObject;
  i32 offset = -1;
  if (SeekObjectByHandle(drawing, handle)) offset = i32(BufferedFileTell(drawing->file));
  BufferedFileSeek(drawing->file, i32(position), 0);
  drawing->currentObject = current;
  return offset;
}

}  // namespace

i16 DwgR13EntityProgress(Drawing* drawing) {
  DwgR13ReadState& frame = drawing->r13read;
  if (!frame.spansKnown) {
    for (int k = 0; k < 2; ++k) {
      const i32 first = ObjectOffset(drawing, frame.layoutEntities[k][kR13FirstEntity]);
      const i32 last = ObjectOffset(drawing, frame.layoutEntities[k][kR13LastEntity]);
      frame.spanStart[k] = first < 0 ? 0 : u32(first);
      frame.spanLength[k] = first < 0 || last < first ? 0 : u32(last - first);
    }
    frame.spansKnown = 1;
    frame.lastProgress = 0;
    return 0;
  }
  const i64 total = i64(frame.spanLength[0]) + frame.spanLength[1];
  i64 percent = 100;
  if (total != 0) {
    const i64 position = drawing->file ? i64(BufferedFileTell(drawing->file)) : 0;
    const i64 done = frame.layoutFlag == 0 ? position - frame.spanStart[1]
                                           : i64(frame.spanLength[1]) + position - frame.spanStart[0];
    percent = done * 100 / total + 1;
  }
  if (percent <= 0 || percent > 100) percent = frame.lastProgress;
  if (percent < frame.lastProgress) percent = frame.lastProgress;
  frame.lastProgress = i16(percent < 0 ? 0 : percent > 100 ? 100 : percent);
  return frame.lastProgress;
}

i16 DwgR13StartLayoutEntities(Drawing* drawing) {
  if (!IsR13Drawing(drawing)) return NotR13();
  DwgR13ReadState& frame = drawing->r13read;
  frame.spansKnown = 0;
  DwgR13EntityProgress(drawing);
  StartChain(drawing->entityWalk);
  drawing->entityWalk.blockChains = 0;
  frame.layoutFlag = 0;
  frame.blockFlag = 0;
  drawing->currentObject = frame.layoutEntities[1][kR13FirstEntity];
  return 1;
}

i16 DwgR13StartBlockEntities(Drawing* drawing) {
  if (!IsR13Drawing(drawing)) return NotR13();
  DwgR13ReadState& frame = drawing->r13read;
  // The block definitions of a load are read as one walk: a block whose chain runs into another's
  // entities (damaged or hostile files) ends there, instead of reading them again for each.
  DwgR13EntityWalk& walk = drawing->entityWalk;
  StartChain(walk, walk.blockChains != 0);
  walk.blockChains = 1;
  frame.layoutFlag = 1;
  frame.blockFlag = 1;
  // The block's record gives its base point and path to its BLOCK entity: read it again.
  const Handle blockEntity = drawing->readingBlockHandles[0];
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next) {
    const StoredBlockHeader& stored = *BlockHeaderOf(node);
    if (stored.extra.blockEntities[0] != blockEntity) continue;
    if (!SeekObjectByHandle(drawing, stored.header.handle))
      return Fail(kErrR13Sections, "a block's record is not in the object map");
    BlockHeader record{};
    const i16 read = DwgR13ReadBlockHeader(drawing, &record);
    TempStreamFree(record.reactors);
    if (!read) return 0;
    break;
  }
  drawing->currentObject = drawing->readingBlockHandles[0];
  return 1;
}

i16 DwgR13ReadEntityBody(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata) {
  if (!IsR13Drawing(drawing)) return NotR13();
  DwgR13EntityWalk& walk = drawing->entityWalk;
  DwgR13ReadState& frame = drawing->r13read;
  *xdata = 0;
  if (drawing->currentObject == Handle{}) {
    // The paper-space chain is over: model space follows.
    const Handle first = frame.layoutEntities[0][kR13FirstEntity];
    if (frame.layoutFlag == 1 || frame.blockFlag || first == Handle{}) return 0;
    drawing->currentObject = first;
    frame.layoutFlag = 1;
    walk.pendingEnd = 0;
  }
  const Handle current = drawing->currentObject;
  if (!FirstVisit(walk, current)) return 0;
  if (!SeekObjectByHandle(drawing, current)) return Fail(kErrR13Sections, "an entity of the chain is not in the object map");
  Handle handle{};
  TempStream* graphics = nullptr;
  const u16 type = DwgR13ReadObjectHead(drawing, &handle, xdata, true, &graphics);
  if (type == 0) {
    TempStreamFree(graphics);
    return Fail(kErrR13Sections, BitReaderFailed() ? BitReaderFailure() : "an entity of the chain is not in the file");
  }
  if (handle != current) {
    TempStreamFree(graphics);
    return Fail(kErrR13Sections, "the object map names another object than the entity chain");
  }
  const i16 read = DwgR13ReadEntityObject(drawing, type, handle, graphics, header, data);
  if (read == 0) return 0;
  drawing->currentObject = NextInChain(drawing, type, handle, *data);
  if (read < 0) {
    // An object that gives no entity: passed over, the loader reads on.
    FreeEntityStreams(drawing, header, data);
    *xdata = 0;
    gToolkitContext->entity.skip = 1;
  }
  return 1;
}

}  // namespace toolkit
