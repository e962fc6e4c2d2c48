#include "EntityLoader.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingShapeFonts.h"
#include "DrawingTables.h"
#include "DwgEntitySlots.h"
#include "DwgFormat.h"
#include "DwgR12EntityReader.h"
#include "DwgR13TableReaders.h"
#include "DxfBlockRecordNames.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "HandleIndex.h"
#include "NewDrawing.h"
#include "ObjectMap.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TableSeek.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "XDataFixups.h"

namespace toolkit {

namespace {

bool IsDxf(const Drawing* drawing) { return drawing->fileKind != kFileKindDwg; }
bool BeforeR13(const Drawing* drawing) { return drawing->version < kVersionAC1012; }
bool IsR12Dwg(const Drawing* drawing) { return !IsDxf(drawing) && BeforeR13(drawing); }

// Polyline flags that keep a POLYLINE from being gathered: curve-fit, spline-fit, 3D, polygon
// mesh, polyface mesh.
constexpr i16 kPolylineNotPlain = 2 | 4 | 8 | 16 | 64;
constexpr i16 kPolylineClosed = 1;
constexpr i16 kPolylineLinetypeGeneration = 128;

template <typename Record>
Handle HandleAtIndex(Drawing* drawing, int table, i32 index) {
  if (index < 0) return Handle{};
  ListNode* node = ListFirst(drawing->lists[table]);
  for (i32 i = 0; node && i < index; ++i) node = node->next;
  return node ? RecordOf<Record>(node)->handle : Handle{};
}

template <typename Record>
Handle HandleOfName(Drawing* drawing, int table, const char* name, bool* found) {
  for (ListNode* node = ListFirst(drawing->lists[table]); node; node = node->next)
    if (std::strcmp(RecordOf<Record>(node)->name, name) == 0) {
      *found = true;
      return RecordOf<Record>(node)->handle;
    }
  *found = false;
  return Handle{};
}

}  // namespace

// The layer table's names and Handles, the records from the first to `last` taken in; records
// added since are taken in at the next lookup (during a load the table only grows at its end).
struct LayerNameIndex {
  std::unordered_map<std::string, Handle> names;
  ListNode* last = nullptr;
  i32 count = 0;
};

void FreeLayerNameIndex(Drawing* drawing) {
  delete drawing->entityLoad.layerNames;
  drawing->entityLoad.layerNames = nullptr;
}

namespace {

// Tables this small are walked; larger ones are looked up through the index.
constexpr i32 kWalkedLayers = 32;

}  // namespace

Handle FindLayerNamed(Drawing* drawing, const char* name, bool* found) {
  StorageList* layers = drawing->lists[kListLayer];
  if (ListCount(layers) <= kWalkedLayers) return HandleOfName<LayerRecord>(drawing, kListLayer, name, found);
  LayerNameIndex*& index = drawing->entityLoad.layerNames;
  try {
    if (index && index->count > ListCount(layers)) FreeLayerNameIndex(drawing);
    if (!index) {
      index = new LayerNameIndex;
      // Room for the layers the file announces, made once rather than grown step by step.
      const i32 announced = drawing->announced[kCountLayers];
      index->names.reserve(std::size_t(announced > ListCount(layers) ? announced : ListCount(layers)));
    }
    for (ListNode* node = index->last ? index->last->next : ListFirst(layers); node; node = node->next) {
      const LayerRecord& layer = *RecordOf<LayerRecord>(node);
      index->names.emplace(layer.name, layer.handle);
      index->last = node;
      ++index->count;
    }
    const auto named = index->names.find(name);
    *found = named != index->names.end();
    return *found ? named->second : Handle{};
  } catch (const std::bad_alloc&) {
    // Without room for the index the table is walked.
    FreeLayerNameIndex(drawing);
    return HandleOfName<LayerRecord>(drawing, kListLayer, name, found);
  }
}

namespace {

Handle BlockOfName(Drawing* drawing, const char* name, bool* found) {
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
    if (std::strcmp(BlockHeaderOf(node)->header.name, name) == 0) {
      *found = true;
      return BlockHeaderOf(node)->header.handle;
    }
  *found = false;
  return Handle{};
}

// A reference by index through the drawing's cache of that kind.
template <typename Lookup>
Handle CachedByIndex(Drawing* drawing, ReferenceKind kind, i16 index, Lookup lookup) {
  ReferenceCache& cache = drawing->entityLoad.caches[kind];
  if (cache.valid && cache.index == index) return cache.handle;
  cache.handle = lookup(index);
  cache.index = index;
  cache.valid = 1;
  return cache.handle;
}

// strcmp's equality for two name buffers, compared for every entity: the DXF reader fills its
// names with zeros to the buffer's end, as the caches keep theirs, so equal names are most often
// equal in all their bytes, which a few word comparisons tell; otherwise byte by byte.
bool SameName(const char (&a)[kNameSize], const char (&b)[kNameSize]) {
  static_assert(kNameSize == 33, "four words and the terminator's byte");
  std::uint64_t x[4], y[4];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0 && a[32] == b[32]) return true;
  return std::strcmp(a, b) == 0;
}

// A reference by name through the cache of the last two names found; `lookup` answers whether
// the name was found (a name not found is not cached, since the table may gain it).
template <typename Lookup>
Handle CachedByName(Drawing* drawing, ReferenceKind kind, const char (&name)[kNameSize], Lookup lookup, bool* found) {
  ReferenceCache& cache = drawing->entityLoad.caches[kind];
  ReferenceCache& earlier = drawing->entityLoad.earlier[kind];
  if (cache.valid && SameName(cache.name, name)) {
    *found = true;
    return cache.handle;
  }
  if (earlier.valid && SameName(earlier.name, name)) {
    std::swap(cache, earlier);
    *found = true;
    return cache.handle;
  }
  const Handle handle = lookup(name, found);
  if (*found) {
    earlier = cache;
    std::strncpy(cache.name, name, sizeof cache.name - 1);
    cache.name[sizeof cache.name - 1] = 0;
    cache.handle = handle;
    cache.valid = 1;
  }
  return handle;
}

// A DXF name the table lacks: the error callback hears of it; the reference is null.
Handle MissingName() {
  if (gToolkitContext->errorCallback) ReportToCallback(kReasonInconsistentData);
  return Handle{};
}

Handle DxfLayer(Drawing* drawing, const char (&name)[kNameSize]) {
  bool found = false;
  const Handle handle = CachedByName(
      drawing, kRefLayer, name, [&](const char* n, bool* f) { return FindLayerNamed(drawing, n, f); }, &found);
  if (found) return handle;
  // An entity on a layer the table lacks brings the layer in.
  LayerRecord layer;
  LayerRecordDefaults(drawing, &layer);
  std::strncpy(layer.name, name, sizeof layer.name - 1);
  layer.name[sizeof layer.name - 1] = 0;
  NextHandle(drawing, &layer.handle);
  if (!AddLayerRecord(drawing, layer)) return Handle{};
  return layer.handle;
}

Handle DxfLinetype(Drawing* drawing, const char (&name)[kNameSize]) {
  bool found = false;
  const Handle handle = CachedByName(
      drawing, kRefLinetype, name,
      [&](const char* n, bool* f) { return HandleOfName<LinetypeRecord>(drawing, kListLinetype, n, f); }, &found);
  return found ? handle : drawing->byLayerLinetype;
}

Handle DxfTextStyle(Drawing* drawing, const char (&name)[kNameSize]) {
  bool found = false;
  const Handle handle = CachedByName(
      drawing, kRefTextStyle, name,
      [&](const char* n, bool* f) { return HandleOfName<TextStyleRecord>(drawing, kListStyle, n, f); }, &found);
  return found ? handle : MissingName();
}

Handle DxfBlock(Drawing* drawing, const char (&name)[kNameSize]) {
  bool found = false;
  const Handle handle = CachedByName(
      drawing, kRefBlock, name, [&](const char* n, bool* f) { return BlockOfName(drawing, n, f); }, &found);
  return found ? handle : MissingName();
}

Handle DxfDimStyle(Drawing* drawing, const char (&name)[kNameSize], bool tellMissing) {
  if (name[0] == 0 || std::strcmp(name, "*UNNAMED") == 0) return Handle{};
  bool found = false;
  const Handle handle = CachedByName(
      drawing, kRefDimStyle, name,
      [&](const char* n, bool* f) { return HandleOfName<DimStyleRecord>(drawing, kListDimStyle, n, f); }, &found);
  if (found) return handle;
  return tellMissing ? MissingName() : Handle{};
}

Handle R12Linetype(Drawing* drawing, i16 index) {
  return CachedByIndex(drawing, kRefLinetype, index, [&](i16 i) {
    if (i == 0x7FFF) return drawing->byLayerLinetype;
    if (i == 0x7FFE) return drawing->byBlockLinetype;
    return HandleAtIndex<LinetypeRecord>(drawing, kListLinetype, i);
  });
}

Handle R12TextStyle(Drawing* drawing, i16 index) {
  return CachedByIndex(drawing, kRefTextStyle, index,
                       [&](i16 i) { return HandleAtIndex<TextStyleRecord>(drawing, kListStyle, i); });
}

Handle R12Block(Drawing* drawing, i16 index) {
  return CachedByIndex(drawing, kRefBlock, index, [&](i16 i) {
    if (i < 0) return Handle{};
    ListNode* node = ListFirst(drawing->lists[kListBlock]);
    for (i16 at = 0; node && at < i; ++at) node = node->next;
    return node ? BlockHeaderOf(node)->header.handle : Handle{};
  });
}

// The references of particular types, R12-family DWG by index, DXF by name.
void ResolveTypeReferences(Drawing* drawing, EntityHeader& header, EntityData& data) {
  const EntityScratch& scratch = gToolkitContext->entity;
  const bool dxf = IsDxf(drawing);
  switch (header.type) {
    case kEntityShape:
      if (dxf) {
        if (!FindShapeByName(drawing, scratch.shape, &data.shape.style, &data.shape.number)) data.shape.number = 255;
      } else {
        data.shape.style = R12TextStyle(drawing, scratch.textStyleIndex);
      }
      break;
    case kEntityText:
    case kEntityAttdef:
    case kEntityAttrib:
    case kEntityMText: {
      const Handle style = dxf ? DxfTextStyle(drawing, scratch.textStyle) : R12TextStyle(drawing, scratch.textStyleIndex);
      if (header.type == kEntityText) data.text.options.style = style;
      if (header.type == kEntityAttdef) data.attdef.front.options.style = style;
      if (header.type == kEntityAttrib) data.attrib.front.options.style = style;
      if (header.type == kEntityMText) data.mtext.style = style;
      break;
    }
    case kEntityInsert: data.insert.block = dxf ? DxfBlock(drawing, scratch.block) : R12Block(drawing, scratch.blockIndex); break;
    case kEntityDimension:
      data.dimension.block = dxf ? DxfBlock(drawing, scratch.block) : R12Block(drawing, scratch.blockIndex);
      data.dimension.dimStyle =
          dxf ? DxfDimStyle(drawing, scratch.dimStyle, true)
              : CachedByIndex(drawing, kRefDimStyle, scratch.dimStyleIndex,
                              [&](i16 i) { return HandleAtIndex<DimStyleRecord>(drawing, kListDimStyle, i); });
      break;
    case kEntityLeader:
      if (dxf) data.leader.dimStyle = DxfDimStyle(drawing, scratch.dimStyle, false);
      break;
    case kEntityTolerance:
      if (dxf) data.tolerance.dimStyle = DxfDimStyle(drawing, scratch.dimStyle, false);
      break;
    case kEntityMLine:
      if (dxf) {
        for (ListNode* node = ListFirst(drawing->lists[kListObjects]); node; node = node->next) {
          ObjectHeader head{};
          ObjectData object{};
          ListAdvance(drawing->lists[kListObjects], node);
          if (GetNextObject(drawing, &head, &object) && head.type == kObjectMlineStyle &&
              std::strcmp(object.mlineStyle.name, scratch.mlineStyle) == 0) {
            data.mline.style = head.handle;
            break;
          }
        }
      }
      break;
    default: break;
  }
}

// The bytes of the data area a held-back record keeps.
u16 HeldDataSize(i16 type) {
  if (type == kEntityPolyline) return sizeof(PolylineData);
  if (type == kEntityVertex) return sizeof(VertexData);
  return 0;
}

// Appends a record to the ones held back (the buffer grows by doubling and lasts the load).
bool Hold(Drawing* drawing, const EntityHeader& header, const EntityData& data) {
  EntityLoadState& state = drawing->entityLoad;
  const u32 dataSize = HeldDataSize(header.type);
  const u32 needed = state.heldSize + u32(sizeof header) + dataSize;
  if (needed > state.heldCapacity) {
    u32 capacity = state.heldCapacity ? state.heldCapacity : 4096;
    while (capacity < needed) capacity *= 2;
    u8* grown = static_cast<u8*>(ToolkitAlloc(capacity));
    if (!grown) return FailOutOfMemory(kErrNoMemoryRecord) != 0;
    if (state.heldSize) std::memcpy(grown, state.held, state.heldSize);
    ToolkitFree(state.held);
    state.held = grown;
    state.heldCapacity = capacity;
  }
  std::memcpy(state.held + state.heldSize, &header, sizeof header);
  if (dataSize) std::memcpy(state.held + state.heldSize + sizeof header, data.bytes, dataSize);
  state.heldSize = needed;
  return true;
}

// Stores an entity and enters its Handle; 1, or 0 with the entity error set.
i16 StoreEntity(Drawing* drawing, StorageList* list, const EntityHeader& header, const EntityData& data) {
  ListNode* node = PackEntity(drawing, list, header, data, kAtEnd, nullptr);
  if (!node) {
    drawing->entityError = kErrEntityNotStored;
    return 0;
  }
  const i16 entered = HandleIndexInsert(&drawing->index, header.handle, node);
  if (entered != 1) {
    ListUnlinkNode(list, node);
    ToolkitFree(node);
    if (entered == 2) NoteHandleInErrorDetail(header.handle);
    drawing->entityError = i16(entered == 2 ? kErrHandlePresent : kErrHandleRefused);
    return 0;
  }
  if (header.type == kEntityViewport && list == drawing->paperSpace && list != nullptr) {
    if (!AddViewportEntityRef(drawing, header.handle, node, u16(data.viewport.identifier))) {
      // The entity is taken out again: its caller frees its streams, which the node names too.
      HandleIndexDelete(&drawing->index, header.handle);
      ListUnlinkNode(list, node);
      ToolkitFree(node);
      drawing->entityError = kErrViewportEntityNotStored;
      return 0;
    }
    if (IsR12Dwg(drawing)) {
      StorageList* refs = drawing->lists[kListViewportEntities];
      ListNode* ref = data.viewport.identifier == 1 ? ListFirst(refs) : ListLast(refs);
      reinterpret_cast<ViewportEntityRef*>(ref)->filePosition = gToolkitContext->entity.filePosition;
    }
  }
  return 1;
}

void EndGathering(Drawing* drawing) {
  EntityLoadState& state = drawing->entityLoad;
  state.heldSize = 0;
  state.gathering = 0;
}

// Hands the held-back records one by one to `each`; false when `each` refuses one (the rest are
// then only freed).
template <typename Each>
bool ReplayHeld(Drawing* drawing, Each each) {
  EntityLoadState& state = drawing->entityLoad;
  bool ok = true;
  EntityHeader header;
  alignas(8) static EntityData data;
  for (u32 at = 0; at + sizeof header <= state.heldSize;) {
    std::memcpy(&header, state.held + at, sizeof header);
    at += u32(sizeof header);
    const u32 size = HeldDataSize(header.type);
    std::memset(data.bytes, 0, sizeof(VertexData) > sizeof(PolylineData) ? sizeof(VertexData) : sizeof(PolylineData));
    if (size) std::memcpy(data.bytes, state.held + at, size);
    at += size;
    if (ok) {
      ok = each(header, data);
    } else {
      FreeEntityStreams(drawing, &header, &data);
    }
  }
  EndGathering(drawing);
  return ok;
}

// Stores the held-back records as they were read.
i16 StoreHeldUnchanged(Drawing* drawing, StorageList* listA, StorageList* listB) {
  return ReplayHeld(drawing, [&](EntityHeader& header, EntityData& data) {
           StorageList* list = (header.flags & kEntityPaperSpace) ? listB : listA;
           if (StoreEntity(drawing, list, header, data)) return true;
           FreeEntityStreams(drawing, &header, &data);
           return false;
         })
             ? 1
             : 0;
}

// The held-back POLYLINE, VERTEX records and SEQEND as one LWPOLYLINE.
i16 StoreAsLwPolyline(Drawing* drawing, StorageList* listA, StorageList* listB) {
  EntityLoadState& state = drawing->entityLoad;
  EntityHeader polyline{};
  PolylineData polylineData{};
  const bool varying = state.widthsVary != 0;
  const bool bulges = state.bulges != 0;
  // The vertex values are gathered in memory and stored at once: opening a stream for each
  // polyline was most of a plain file's loading time.
  static std::vector<double> values;
  values.clear();
  u8 unreadable = 0;
  ReplayHeld(drawing, [&](EntityHeader& header, EntityData& data) {
    // A value of a vertex that was no number is the polyline's.
    unreadable |= header.flags & kEntityUnreadableNumber;
    if (header.type == kEntityPolyline) {
      polyline = header;
      polylineData = data.polyline;
      return true;
    }
    if (header.type == kEntityVertex) {
      const VertexData& v = data.vertex;
      values.push_back(v.location[0]);
      values.push_back(v.location[1]);
      if (bulges) values.push_back(v.bulge);
      if (varying) {
        values.push_back(v.startWidthGiven ? v.startWidth : polylineData.startWidth);
        values.push_back(v.endWidthGiven ? v.endWidth : polylineData.endWidth);
      }
    }
    // The VERTEX and SEQEND records themselves are not kept.
    FreeEntityStreams(drawing, &header, &data);
    return true;
  });
  TempStream* vertices = TempStreamFromBytes(values.data(), u32(values.size() * sizeof(double)));
  const bool written = vertices != nullptr;
  EntityHeader header = polyline;
  header.type = LwPolylineClassNumber(drawing);
  header.flags |= unreadable;
  alignas(8) static EntityData data;
  std::memset(&data.lwpolyline, 0, sizeof data.lwpolyline);
  LwPolylineData& lw = data.lwpolyline;
  lw.vertexCount = state.vertexCount;
  if (header.flags & kEntityExtruded) lw.flags |= 1;
  if (header.thickness != 0) lw.flags |= 2;
  if (polylineData.flags & kPolylineClosed) lw.flags |= kLwClosed;
  if (polylineData.flags & kPolylineLinetypeGeneration) lw.flags |= kLwLinetypeGeneration;
  lw.elevation = polylineData.elevation;
  if (lw.elevation != 0) lw.flags |= 8;
  if (!varying && polylineData.startWidth >= 1e-10) {
    lw.flags |= kLwConstantWidth;
    lw.constantWidth = polylineData.startWidth;
  }
  if (varying) lw.flags |= kLwWidths;
  if (bulges) lw.flags |= kLwBulges;
  lw.vertices = vertices;
  if (!written) {
    FreeEntityStreams(drawing, &header, &data);
    drawing->entityError = kErrEntityNotStored;
    return 0;
  }
  StorageList* list = (header.flags & kEntityPaperSpace) ? listB : listA;
  if (!StoreEntity(drawing, list, header, data)) {
    FreeEntityStreams(drawing, &header, &data);
    return 0;
  }
  return header.type;
}

// A POLYLINE that may become an LWPOLYLINE: held back with what decides it.
bool StartGathering(Drawing* drawing, const EntityHeader& header, const EntityData& data) {
  EntityLoadState& state = drawing->entityLoad;
  state.heldSize = 0;
  state.gathering = 1;
  state.vertexCount = 0;
  state.startWidth = data.polyline.startWidth;
  state.endWidth = data.polyline.endWidth;
  state.widthCandidate = data.polyline.startWidth;
  state.widthsVary = data.polyline.startWidth != data.polyline.endWidth ? 1 : 0;
  state.bulges = 0;
  state.notConvertible = LwPolylineClassNumber(drawing) == 0 ? 1 : 0;
  if (Hold(drawing, header, data)) return true;
  EndGathering(drawing);
  return false;
}

void NoteVertex(Drawing* drawing, const EntityHeader& header, const VertexData& vertex) {
  EntityLoadState& state = drawing->entityLoad;
  if (state.vertexCount > 0 && std::memcmp(state.lastPoint, vertex.location, sizeof state.lastPoint) == 0)
    state.notConvertible = 1;
  std::memcpy(state.lastPoint, vertex.location, sizeof state.lastPoint);
  ++state.vertexCount;
  if ((vertex.startWidthGiven && vertex.startWidth != state.widthCandidate) ||
      (vertex.endWidthGiven && vertex.endWidth != state.widthCandidate))
    state.widthsVary = 1;
  if (vertex.bulge != 0) state.bulges = 1;
  if (header.xdata || vertex.tangent != 0 || (vertex.flags & (kVertex3d | kVertexMesh | kVertexPolyface)))
    state.notConvertible = 1;
}

// The DXF inheritance of POLYLINE and INSERT attributes by VERTEX, ATTRIB and SEQEND records.
void InheritFromOpenParent(EntityHeader& header) {
  EntityScratch& scratch = gToolkitContext->entity;
  const auto take = [&] {
    std::memcpy(scratch.layer, scratch.polylineLayer, sizeof scratch.layer);
    std::memcpy(scratch.linetype, scratch.polylineLinetype, sizeof scratch.linetype);
    header.colour = scratch.polylineColour;
    header.flags = u8((header.flags & ~kEntityPaperSpace) | (scratch.polylinePaperSpace ? kEntityPaperSpace : 0));
  };
  switch (header.type) {
    case kEntityPolyline:
      std::memcpy(scratch.polylineLayer, scratch.layer, sizeof scratch.layer);
      std::memcpy(scratch.polylineLinetype, scratch.linetype, sizeof scratch.linetype);
      scratch.polylineColour = header.colour;
      scratch.polylinePaperSpace = header.flags & kEntityPaperSpace;
      scratch.polylineOpen = 1;
      break;
    case kEntityVertex: take(); break;
    case kEntityInsert:
      scratch.insertOpen = 1;
      scratch.insertPaperSpace = header.flags & kEntityPaperSpace;
      break;
    case kEntitySeqEnd:
      if (scratch.polylineOpen) {
        take();
        scratch.polylineOpen = 0;
      } else if (scratch.insertOpen) {
        header.flags = u8((header.flags & ~kEntityPaperSpace) | (scratch.insertPaperSpace ? kEntityPaperSpace : 0));
        scratch.insertOpen = 0;
      }
      break;
    default: break;
  }
}

// Percent of the input read, for the entity stage's progress.
i16 ReadingPercent(Drawing* drawing) {
  if (!drawing->file || drawing->noFile) return 0;
  // The entities of an R12-family file lie in one section of it: measured through that.
  if (IsR12Dwg(drawing)) return DwgEntityProgress(drawing);
  const u32 length = BufferedFileLength(drawing->file);
  if (length == 0) return 100;
  return i16(u64(BufferedFileTell(drawing->file)) * 100 / length);
}

const char* EntityErrorReason(i32 error) {
  switch (error) {
    case kErrViewportWithoutXData: return "a paper-space VIEWPORT carries no extended data";
    case kErrEntityXDataUnreadable: return "an entity's extended data cannot be read";
    case kErrEntityNotStored: return "an entity cannot be stored";
    case kErrViewportEntityNotStored: return "a VIEWPORT's reference cannot be stored";
    case kErrHandlePresent: return "two entities have one handle";
    default: return nullptr;
  }
}

// The held-back records' buffer, given back at the end of an entity range; 1.
i16 ReleaseHeld(Drawing* drawing) {
  EntityLoadState& state = drawing->entityLoad;
  ToolkitFree(state.held);
  state.held = nullptr;
  state.heldSize = state.heldCapacity = 0;
  return 1;
}

}  // namespace

void DropGatheredPolyline(Drawing* drawing) {
  ReplayHeld(drawing, [&](EntityHeader& header, EntityData& data) {
    FreeEntityStreams(drawing, &header, &data);
    return true;
  });
}

i16 LoadEntity(Drawing* drawing, StorageList* listA, StorageList* listB, u8 giveHandles, u8 blockMode) {
  EntityScratch& scratch = gToolkitContext->entity;
  EntityLoadState& state = drawing->entityLoad;
  EntityHeader header;
  alignas(8) static EntityData data;
  u8 xdata = 0;
  i16 read = 0;
  const i32 errorBefore = gToolkitContext->error;
  bool passOver = false;
  do {
    scratch.skip = 0;
    header = EntityHeaderTemplate();
    xdata = 0;
    read = ReaderReadEntity(drawing, &header, &data, &xdata);
    // Files of later versions keep a paper-space VIEWPORT's settings in its own groups, not in
    // extended data as AC1014 files do: one without is passed over rather than refused.
    passOver = read && !scratch.skip && drawing->newerVersion[0] && !blockMode && header.type == kEntityViewport &&
               (header.flags & kEntityPaperSpace) && !xdata;
    if (passOver) FreeEntityStreams(drawing, &header, &data);
  } while (read && (scratch.skip || passOver));
  if (!read) {
    // A polyline the entities ended inside keeps its records as they were.
    if (state.gathering && !StoreHeldUnchanged(drawing, listA, listB)) return 0;
    if (gToolkitContext->error != errorBefore) drawing->entityError = i16(gToolkitContext->error);
    return 0;
  }
  if (blockMode) header.flags &= u8(~kEntityPaperSpace);
  if (header.type == kEntityViewport && (header.flags & kEntityPaperSpace) && !xdata) {
    drawing->entityError = kErrViewportWithoutXData;
    FreeEntityStreams(drawing, &header, &data);
    return 0;
  }
  if (giveHandles || (IsDxf(drawing) && header.handle == Handle{})) NextHandle(drawing, &header.handle);
  if (!IsDxf(drawing) && drawing->version == kVersionAC1012 && drawing->proxyEntityClass != 0 &&
      header.type == drawing->proxyEntityClass)
    header.type = kProxyEntity;
  if (IsR12Dwg(drawing)) {
    header.layer = CachedByIndex(drawing, kRefLayer, scratch.layerIndex,
                                 [&](i16 i) { return HandleAtIndex<LayerRecord>(drawing, kListLayer, i); });
    header.linetype = R12Linetype(drawing, scratch.linetypeIndex);
  } else if (IsDxf(drawing)) {
    InheritFromOpenParent(header);
    header.layer = DxfLayer(drawing, scratch.layer);
    header.linetype = DxfLinetype(drawing, scratch.linetype);
  }
  if (IsR12Dwg(drawing) || IsDxf(drawing)) ResolveTypeReferences(drawing, header, data);
  if (xdata && !ReadXDataToStream(drawing, &header.xdata)) {
    drawing->entityError = kErrEntityXDataUnreadable;
    FreeEntityStreams(drawing, &header, &data);
    return 0;
  }
  if (gToolkitContext->entityRead) gToolkitContext->entityRead(&header, &data);
  StorageList* list = (header.flags & kEntityPaperSpace) ? listB : listA;

  // Polyline gathering.
  const bool continues = header.type == kEntityVertex || header.type == kEntitySeqEnd;
  if (state.gathering && !continues && !StoreHeldUnchanged(drawing, listA, listB)) {
    FreeEntityStreams(drawing, &header, &data);
    return 0;
  }
  if (header.type == kEntityPolyline && !(data.polyline.flags & kPolylineNotPlain)) {
    if (!StartGathering(drawing, header, data)) {
      drawing->entityError = kErrEntityNotStored;
      FreeEntityStreams(drawing, &header, &data);
      return 0;
    }
    return header.type;
  }
  if (state.gathering && header.type == kEntityVertex) {
    NoteVertex(drawing, header, data.vertex);
    if (!Hold(drawing, header, data)) {
      drawing->entityError = kErrEntityNotStored;
      FreeEntityStreams(drawing, &header, &data);
      return 0;
    }
    return header.type;
  }
  if (state.gathering && header.type == kEntitySeqEnd) {
    if (!Hold(drawing, header, data)) {
      drawing->entityError = kErrEntityNotStored;
      FreeEntityStreams(drawing, &header, &data);
      return 0;
    }
    if (state.notConvertible) return StoreHeldUnchanged(drawing, listA, listB) ? header.type : i16(0);
    return StoreAsLwPolyline(drawing, listA, listB);
  }
  if (!StoreEntity(drawing, list, header, data)) {
    FreeEntityStreams(drawing, &header, &data);
    return 0;
  }
  return header.type;
}

i16 LoadEntityRange(Drawing* drawing, StorageList* listA, StorageList* listB, u8 giveHandles, u8 blockMode) {
  drawing->loadProgress = 0;
  ResetWriterState(drawing);
  drawing->entityError = 0;
  DropGatheredPolyline(drawing);
  for (i32 count = 1;; ++count) {
    const i16 type = LoadEntity(drawing, listA, listB, giveHandles, blockMode);
    if (drawing->entityError != 0) {
      DropGatheredPolyline(drawing);
      FreeEntityList(drawing, listA);
      FreeEntityList(drawing, listB);
      // A reader's failure keeps the reason it noted; the loader's own get theirs.
      if (const char* reason = EntityErrorReason(drawing->entityError))
        Fail(drawing->entityError, reason);
      else
        gToolkitContext->error = drawing->entityError;
      ReleaseHeld(drawing);
      return 0;
    }
    if (type == 0) return ReleaseHeld(drawing);
    if (!blockMode && count % 10 == 0 && gToolkitContext->loadProgress) {
      const i16 before = drawing->loadProgress;
      const i16 reading = ReadingPercent(drawing);
      while (drawing->loadProgress + 5 <= reading && drawing->loadProgress < 100) drawing->loadProgress += 5;
      if (drawing->loadProgress > 100) drawing->loadProgress = 100;
      if (drawing->loadProgress != before) ReportLoadProgress(drawing, i16(46 + drawing->loadProgress / 4));
    }
    if (blockMode && type == kEntityEndBlock) return ReleaseHeld(drawing);
    if (!gToolkitContext->continueLoading) return ReleaseHeld(drawing);
  }
}

i16 LoadLayoutEntities(Drawing* drawing) {
  if (!ReaderStartLayoutEntities(drawing)) return 0;
  return LoadEntityRange(drawing, drawing->modelSpace, drawing->paperSpace, drawing->layoutEntityHandles, 0);
}

i16 LoadBlockEntities(Drawing* drawing) {
  StorageList* blocks = drawing->lists[kListBlock];
  const i32 n = ListCount(blocks);
  i32 i = 0;
  // The DWG definitions loaded: by file position in R12-family files, by BLOCK entity Handle in
  // R13/R14 files.
  std::unordered_set<std::uint64_t> definitions;
  for (ListNode* node = ListFirst(blocks); node; node = node->next) {
    ++i;
    ReportLoadProgress(drawing, i16(71 + 25 * i / n));
    StoredBlockHeader& block = *BlockHeaderOf(node);
    drawing->blockEntityPosition = block.extra.entityPosition;
    const bool model = block.header.handle == drawing->modelSpaceBlock;
    if (model || block.header.handle == drawing->paperSpaceBlock) {
      if (!IsDxf(drawing) || BeforeR13(drawing)) continue;
      // The layout blocks were made anew; where their BLOCK lies the block-header stage kept.
      drawing->blockEntityPosition = drawing->layoutEntityPositions[model ? 0 : 1];
      // The layout blocks of a DXF file of R13 and later: their BLOCK and ENDBLK entities.
      if (!ReaderStartBlockEntities(drawing)) return 0;
      for (int k = 0; k < 2; ++k) {
        EntityHeader header = EntityHeaderTemplate();
        alignas(8) static EntityData data;
        u8 xdata = 0;
        if (!ReaderReadEntity(drawing, &header, &data, &xdata)) return 0;
        drawing->layoutBlockEntities[(model ? 0 : 2) + k] = header.handle;
        FreeEntityStreams(drawing, &header, &data);
      }
      continue;
    }
    std::memcpy(drawing->readingBlockHandles, block.extra.blockEntities, sizeof drawing->readingBlockHandles);
    // A DWG definition that several records name (damaged or hostile files) is loaded once, for
    // the first; the others are taken as deleted. Loading it again for each would make entities
    // in the square of the file's size. (Each DXF block is its own BLOCK entity.)
    const std::uint64_t definition = BeforeR13(drawing) ? std::uint64_t(u32(block.extra.entityPosition))
                                                        : HandleValue(block.extra.blockEntities[0]);
    if (!IsDxf(drawing) && !block.header.notLoaded && definition != 0 && !definitions.insert(definition).second)
      block.header.notLoaded = 1;
    if (!block.header.notLoaded) {
      if (!ReaderStartBlockEntities(drawing)) return 0;
      if (!LoadEntityRange(drawing, block.extra.entities, block.extra.entities, drawing->blockEntityHandles, 1))
        return 0;
    }
    if (!gToolkitContext->continueLoading) return 1;
  }
  return 1;
}

namespace {

// Frees the block headers read so far with the entity lists made for them; 0.
i16 AbandonBlockHeaders(Drawing* drawing) {
  const i32 error = gToolkitContext->error;
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next) {
    StorageList* entities = BlockHeaderOf(node)->extra.entities;
    if (entities == drawing->modelSpace || entities == drawing->paperSpace) continue;
    FreeEntityList(drawing, entities);
    ListFree(entities);
  }
  FreeTableList(drawing, kListBlock);
  drawing->lists[kListBlock] = ListNew();
  gToolkitContext->error = error;
  return 0;
}

// Notes an external-reference block with two Handles reserved for its reference list.
bool RecordXrefBlock(Drawing* drawing, const Handle& block) {
  TempStream*& stream = drawing->pendingBlockReferences[1];
  if (!stream) {
    stream = TempStreamNew();
    drawing->pendingStreams[1] = stream ? TempStreamOpenWrite(stream) : nullptr;
    // The INSERTs of such blocks are recorded while the entities load.
    drawing->pendingBlockReferences[0] = TempStreamNew();
    drawing->pendingStreams[0] =
        drawing->pendingBlockReferences[0] ? TempStreamOpenWrite(drawing->pendingBlockReferences[0]) : nullptr;
  }
  if (!drawing->pendingStreams[1] || !drawing->pendingStreams[0]) return false;
  Handle dictionary{}, idBuffer{};
  NextHandle(drawing, &dictionary);
  NextHandle(drawing, &idBuffer);
  TempStream* writer = drawing->pendingStreams[1];
  return TempStreamWriteHandle(writer, block) && TempStreamWriteHandle(writer, dictionary) &&
         TempStreamWriteHandle(writer, idBuffer);
}

// The BLOCK and ENDBLK entity Handles of the two layout blocks of an R13/R14 DWG file: the input
// is put at each layout's block record by its Handle, and the block-header slot reads the record
// there, leaving its Handles in the drawing as for every block; 1 or 0.
i16 ReadLayoutBlockRecords(Drawing* drawing) {
  const Handle layouts[2] = {drawing->modelSpaceBlock, drawing->paperSpaceBlock};
  for (int k = 0; k < 2; ++k) {
    if (!SeekObjectByHandle(drawing, layouts[k]))
      return Fail(kStageBlockHeaders, "a layout's block record is not among the file's objects");
    for (Handle& handle : drawing->readingBlockHandles) handle = Handle{};
    BlockHeader record{};
    u8 xdata = 0;
    const i16 read = ReaderReadBlockHeader(drawing, &record, &xdata);
    TempStreamFree(record.reactors);
    if (!read) return 0;
    // The ENDBLK's Handle too: a drawing read without it could not be saved again.
    drawing->layoutBlockEntities[2 * k] = drawing->readingBlockHandles[0];
    drawing->layoutBlockEntities[2 * k + 1] = drawing->readingBlockHandles[1];
  }
  return 1;
}

// The next BLOCK_RECORD entry of a DXF file of R13 and later.
i16 NextBlockRecord(Drawing* drawing, BlockRecordEntry* entry) {
  if (drawing->reader && drawing->reader->readBlockRecordName) return drawing->reader->readBlockRecordName(drawing, entry);
  return DxfReadBlockRecordName(drawing, entry);
}

}  // namespace

i16 LoadBlockHeaders(Drawing* drawing) {
  for (Handle& handle : drawing->layoutBlockEntities) handle = Handle{};
  if (!ReaderStartBlockHeaders(drawing)) return 0;
  Handle layoutBlockEntity[2]{};
  const i32 count = drawing->announced[kCountBlockHeaders];
  for (i32 i = 0; i < count; ++i) {
    StoredBlockHeader stored{};
    u8 xdata = 0;
    // What the record made until it is stored (the block stores it, or it is given back).
    const auto drop = [&stored] {
      const i32 error = gToolkitContext->error;
      TempStreamFree(stored.header.reactors);
      TempStreamFree(stored.extra.xdata);
      ListFree(stored.extra.entities);
      gToolkitContext->error = error;
    };
    if (!ReaderReadBlockHeader(drawing, &stored.header, &xdata)) {
      drop();
      return AbandonBlockHeaders(drawing);
    }
    std::memcpy(stored.extra.blockEntities, drawing->readingBlockHandles, sizeof stored.extra.blockEntities);
    if (IsDxf(drawing) || BeforeR13(drawing)) stored.extra.entityPosition = drawing->blockEntityPosition;
    const int layout = std::strcmp(stored.header.name, "*MODEL_SPACE") == 0   ? 0
                       : std::strcmp(stored.header.name, "*PAPER_SPACE") == 0 ? 1
                                                                             : -1;
    if (layout >= 0) {
      drawing->layoutEntityPositions[layout] = stored.extra.entityPosition;
      layoutBlockEntity[layout] = stored.extra.blockEntities[0];
      if (drawing->version >= kVersionAC1012 && !IsDxf(drawing))
        (layout == 0 ? drawing->modelSpaceBlock : drawing->paperSpaceBlock) = stored.header.handle;
      // The layout blocks are made anew below: this record is not kept.
      drop();
      continue;
    }
    if (BeforeR13(drawing)) NextHandle(drawing, &stored.header.handle);
    if (xdata && !ReadXDataToStream(drawing, &stored.extra.xdata)) {
      drop();
      return AbandonBlockHeaders(drawing);
    }
    stored.extra.entities = ListNew();
    bool ok = stored.extra.entities != nullptr;
    // A DXF file of R13 renames its blocks below: their external references are noted then.
    const bool renamedLater = IsDxf(drawing) && !BeforeR13(drawing);
    if (ok && drawing->version < kVersionAC1014 && (stored.header.flags & 4) && !renamedLater)
      ok = RecordXrefBlock(drawing, stored.header.handle);
    if (ok)
      ok = StoreTableRecord(stored.header.handle, &drawing->index, &stored, sizeof stored, drawing->lists[kListBlock],
                            kAtEnd, nullptr) != nullptr;
    if (!ok) {
      drop();
      return AbandonBlockHeaders(drawing);
    }
  }
  if (BeforeR13(drawing)) {
    NextHandle(drawing, &drawing->modelSpaceBlock);
    NextHandle(drawing, &drawing->paperSpaceBlock);
    NextHandle(drawing, &drawing->controls[kControlBlockRecord]);
    for (Handle& handle : drawing->layoutBlockEntities) NextHandle(drawing, &handle);
  } else if (IsDxf(drawing)) {
    DxfStartBlockRecordNames(drawing);
    BlockRecordEntry entry{};
    bool model = false, paper = false;
    while (!(model && paper) && NextBlockRecord(drawing, &entry)) {
      if (std::strcmp(entry.name, "*MODEL_SPACE") == 0) model = true, drawing->modelSpaceBlock = entry.handle;
      if (std::strcmp(entry.name, "*PAPER_SPACE") == 0) paper = true, drawing->paperSpaceBlock = entry.handle;
    }
  } else if (!ReadLayoutBlockRecords(drawing)) {
    return AbandonBlockHeaders(drawing);
  }
  if (!CreateDefaultBlocks(drawing, drawing->modelSpaceBlock, drawing->paperSpaceBlock, Handle{}, Handle{}))
    return AbandonBlockHeaders(drawing);
  if (IsDxf(drawing) && !BeforeR13(drawing)) {
    // The block headers take the Handles of their BLOCK_RECORD entries.
    DxfStartBlockRecordNames(drawing);
    BlockRecordEntry entry{};
    while (NextBlockRecord(drawing, &entry)) {
      for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next) {
        BlockHeader& header = BlockHeaderOf(node)->header;
        if (std::strcmp(header.name, entry.name) != 0 || header.handle == entry.handle) continue;
        if (entry.handle == Handle{} || HandleIndexLookup(&drawing->index, entry.handle)) break;
        HandleIndexDelete(&drawing->index, header.handle);
        header.handle = entry.handle;
        if (HandleIndexInsert(&drawing->index, header.handle, node) != 1) return AbandonBlockHeaders(drawing);
        break;
      }
      entry = BlockRecordEntry{};
    }
    if (drawing->version < kVersionAC1014)
      for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next)
        if ((BlockHeaderOf(node)->header.flags & 4) && !RecordXrefBlock(drawing, BlockHeaderOf(node)->header.handle))
          return AbandonBlockHeaders(drawing);
  }
  return 1;
}

namespace {

// Reads the viewport-entity records, handing the first to `first` and each later one to `link`;
// 1 or 0.
template <typename First, typename Link>
i16 ReadViewportEntityRecords(Drawing* drawing, First first, Link link) {
  if (!ReaderStartViewportEntities(drawing)) return 0;
  const i32 count = drawing->announced[kCountViewportEntities];
  ViewportEntityRecord record{};
  if (!ReaderReadViewportEntity(drawing, &record)) return 0;
  first(record);
  for (i32 i = 1; i < count; ++i) {
    record = ViewportEntityRecord{};
    if (!ReaderReadViewportEntity(drawing, &record)) return 0;
    if (!link(record)) return 0;
  }
  return 1;
}

// Gives the VIEWPORT of the reference what the record says of it and writes its stored part
// back; sequence is its number among the linked viewports, which becomes its identifier (an
// R13/R14 file holds none), 0 to keep the entity's own.
void MergeViewportRecord(Drawing* drawing, const ViewportEntityRef& reference, const ViewportEntityRecord& record,
                         i16 sequence) {
  EntityHeader header{};
  alignas(8) static EntityData data;
  const u8* stored = nullptr;
  UnpackEntity(reference.entity, &header, &data, &stored, nullptr);
  ViewportData& viewport = data.viewport;
  viewport.on = record.data.on;
  viewport.status = record.data.status;
  if (sequence != 0) viewport.identifier = sequence;
  viewport.word = record.data.word;
  viewport.deleted = record.data.deleted;
  std::memcpy(viewport.name, record.data.name, sizeof viewport.name);
  viewport.name[sizeof viewport.name - 1] = 0;
  // The node keeps the leading part of the data; only that is written back.
  std::memcpy(const_cast<u8*>(stored), &data, EntityDataLength(drawing, header, data));
}

}  // namespace

i16 LinkViewportEntitiesR12(Drawing* drawing) {
  // The first record stands for no viewport.
  const auto first = [](const ViewportEntityRecord&) {};
  return ReadViewportEntityRecords(drawing, first, [&](const ViewportEntityRecord& record) {
    if (record.data.deleted != 0) return true;
    const i64 position = DwgR12ViewportPosition(drawing, record.entityPosition);
    for (ListNode* node = ListFirst(drawing->lists[kListViewportEntities]); node; node = node->next) {
      const ViewportEntityRef& reference = *reinterpret_cast<ViewportEntityRef*>(node);
      if (reference.filePosition != position) continue;
      MergeViewportRecord(drawing, reference, record, 0);
      return true;
    }
    // The record of an erased VIEWPORT, which the drawing leaves out, names nothing to link.
    if (DwgR12ErasedViewportAt(drawing, position)) return true;
    return Fail(kErrR12ViewportMissing, "a viewport-entity record names no VIEWPORT of paper space") != 0;
  });
}

i16 LinkViewportEntitiesR13(Drawing* drawing) {
  StorageList* refs = drawing->lists[kListViewportEntities];
  i16 sequence = 0;
  // The paper-space VIEWPORT a record names; null when none.
  const auto named = [&](const ViewportEntityRecord& record) -> const ViewportEntityRef* {
    for (ListNode* node = ListFirst(refs); node; node = node->next)
      if (reinterpret_cast<ViewportEntityRef*>(node)->handle == record.entity)
        return reinterpret_cast<ViewportEntityRef*>(node);
    return nullptr;
  };
  // The table's first header is numbered 0 by its place alone, yet it may stand for a viewport
  // the chain of headers numbers: the toolkit's own writer lists the status-1 viewport's header
  // first (and an empty header last). Such a header is linked with the number the chain gives
  // it; a first header the chain does not hold, or one that names no paper-space VIEWPORT, is
  // passed over.
  const auto first = [&](ViewportEntityRecord record) {
    if (record.data.deleted != 0 || DwgR13ViewportChainIndex(drawing, record.entity) < 0) return;
    const ViewportEntityRef* reference = named(record);
    if (!reference) return;
    record.data.status = DwgR13ViewportNumber(drawing, record);
    MergeViewportRecord(drawing, *reference, record, ++sequence);
  };
  const i16 linked = ReadViewportEntityRecords(drawing, first, [&](const ViewportEntityRecord& record) {
    if (record.data.deleted != 0 || record.entity == Handle{}) return true;
    if (const ViewportEntityRef* reference = named(record)) {
      MergeViewportRecord(drawing, *reference, record, ++sequence);
      return true;
    }
    return Fail(kStageViewportEntities, "a viewport-entity record names no VIEWPORT of paper space") != 0;
  });
  EndTableSeek(drawing);
  if (!linked) return 0;
  // The record of the viewport numbered 1 leads the list.
  for (ListNode* node = ListFirst(refs); node; node = node->next) {
    EntityHeader header{};
    alignas(8) static EntityData data;
    UnpackEntity(reinterpret_cast<ViewportEntityRef*>(node)->entity, &header, &data, nullptr, nullptr);
    if (data.viewport.status == 1 && node != ListFirst(refs)) {
      ListUnlinkNode(refs, node);
      ListInsertChainFirst(refs, node);
      break;
    }
  }
  return 1;
}

i16 LoadViewportEntityRefs(Drawing* drawing) {
  if (drawing->announced[kCountViewportEntities] == 0 || IsDxf(drawing)) return 1;
  return BeforeR13(drawing) ? LinkViewportEntitiesR12(drawing) : LinkViewportEntitiesR13(drawing);
}

}  // namespace toolkit
