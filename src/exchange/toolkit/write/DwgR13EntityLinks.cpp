#include "DwgR13EntityLinks.h"

#include "Drawing.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13WriteState.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "SaveDrawing.h"
#include "StorageList.h"

namespace toolkit {
namespace {

// Puts a list's cursor back on scope exit: look-ahead must not move the writer's walk.
class CursorKeeper {
 public:
  explicit CursorKeeper(StorageList* list) : list_(list), cursor_(list ? list->cursor : nullptr) {}
  ~CursorKeeper() {
    if (list_) list_->cursor = cursor_;
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  StorageList* list_;
  ListNode* cursor_;
};

i16 VertexType(const VertexData& vertex) {
  if (vertex.faceCount != 0) return kR13PolyfaceFace;
  if (vertex.flags & kVertex3d) return kR13Vertex3d;
  if ((vertex.flags & (kVertexMesh | kVertexPolyface)) == (kVertexMesh | kVertexPolyface)) return kR13VertexPolyface;
  if (vertex.flags & kVertexMesh) return kR13VertexMesh;
  return kR13Vertex2d;
}

i16 PolylineType(const PolylineData& polyline) {
  if (polyline.flags & 0x40) return kR13PolyfaceMesh;
  if (polyline.flags & 0x10) return kR13PolygonMesh;
  if (polyline.flags & 0x08) return kR13Polyline3d;
  return kR13Polyline2d;
}

constexpr i16 kDimensionTypes[8] = {kR13DimLinear,   kR13DimAligned, kR13DimAngular2, kR13DimDiameter,
                                    kR13DimRadius,   kR13DimAngular3, kR13DimOrdinate, kR13DimLinear};

bool IsPolyline(i16 objectType) {
  return objectType == kR13Polyline2d || objectType == kR13Polyline3d || objectType == kR13PolyfaceMesh ||
         objectType == kR13PolygonMesh;
}

// Where a chain of sub-entities ends, when only VERTEX and ATTRIB records stand before its
// SEQEND: the node after the SEQEND (null at the list's end). Unknown otherwise.
struct ChainEnd {
  bool known = false;
  ListNode* after = nullptr;
};

// Walks the records after a POLYLINE or INSERT up to the SEQEND (see FindSubEntityRange).
void WalkSubEntities(StorageList* list, EntityHeader* header, EntityData* data, Handle out[3], ChainEnd* end) {
  CursorKeeper keeper(list);
  out[0] = out[1] = out[2] = Handle{};
  bool first = true, onlySubEntities = true;
  while (GetNextEntity(list, header, data)) {
    if (header->type == kEntitySeqEnd) {
      out[2] = header->handle;
      end->known = onlySubEntities;
      end->after = ListCurrentData(list);
      return;
    }
    if (header->type != kEntityVertex && header->type != kEntityAttrib) onlySubEntities = false;
    if (first) out[0] = header->handle;
    out[1] = header->handle;
    first = false;
  }
  end->known = onlySubEntities;
  end->after = nullptr;
}

// The next entity after the one prepared: for a sub-entity or SEQEND the next record, for any
// other entity the next record that is not part of a chain and that the target holds. A chain
// whose end is known is passed over at once: every record in it would be. The records it
// unpacks last stay with the node for the writer (DwgR13WriteState::aheadNode).
Handle NextEntityHandle(Drawing* source, Drawing* context, StorageList* list, bool inChain, const ChainEnd& chain) {
  CursorKeeper keeper(list);
  DwgR13WriteState& state = *context->r13;
  const bool own = state.aheadHeader && state.aheadData;
  EntityHeader& header = own ? *state.aheadHeader : *state.scratchHeader;
  EntityData& data = own ? *state.aheadData : *state.scratchData;
  state.aheadNode = nullptr;
  if (chain.known && !inChain) {
    if (!chain.after) return Handle{};
    ListAdvance(list, chain.after);
  }
  for (ListNode* node = ListCurrentData(list); node; node = ListCurrentData(list)) {
    GetNextEntity(list, &header, &data);
    if (own) state.aheadNode = node;
    const i16 type = header.type;
    if (!inChain && (type == kEntityAttrib || type == kEntityVertex || type == kEntitySeqEnd ||
                     !EntityFitsVersion(&header, &data, source, context)))
      continue;
    if (type == kEntityEndBlock || type == kEntitySeqEnd) return Handle{};
    return header.handle;
  }
  return Handle{};
}

}  // namespace

i16 DwgR13ObjectType(i16 type, const EntityData& data) {
  switch (type) {
    case kEntityText: return kR13Text;
    case kEntityAttrib: return kR13Attrib;
    case kEntityAttdef: return kR13Attdef;
    case kEntityBlock: return kR13Block;
    case kEntityEndBlock: return kR13EndBlock;
    case kEntitySeqEnd: return kR13SeqEnd;
    case kEntityInsert: return data.insert.rows == 1 && data.insert.columns == 1 ? kR13Insert : kR13MInsert;
    case kEntityVertex: return VertexType(data.vertex);
    case kEntityPolyline: return PolylineType(data.polyline);
    case kEntityDimension: return kDimensionTypes[data.dimension.type & 7];
    case kEntityArc: return kR13Arc;
    case kEntityCircle: return kR13Circle;
    case kEntityLine:
    case kEntity3dLine: return kR13Line;
    case kEntityPoint: return kR13Point;
    case kEntity3dFace: return kR13Face3d;
    case kEntitySolid: return kR13Solid;
    case kEntityTrace: return kR13Trace;
    case kEntityShape: return kR13Shape;
    case kEntityViewport: return kR13Viewport;
    case kEntityEllipse: return kR13Ellipse;
    case kEntitySpline: return kR13Spline;
    case kEntityRegion: return kR13Region;
    case kEntity3dSolid: return kR13Solid3d;
    case kEntityBody: return kR13Body;
    case kEntityRay: return kR13Ray;
    case kEntityXLine: return kR13XLine;
    case kEntityMText: return kR13MText;
    case kEntityLeader: return kR13Leader;
    case kEntityTolerance: return kR13Tolerance;
    case kEntityMLine: return kR13MLine;
    default: return type;
  }
}

bool IsR13SubEntity(i16 objectType) {
  return objectType == kR13Attrib || (objectType >= kR13Vertex2d && objectType <= kR13PolyfaceFace);
}

void FindSubEntityRange(StorageList* list, EntityHeader* scratchHeader, EntityData* scratchData, Handle out[3]) {
  ChainEnd end;
  WalkSubEntities(list, scratchHeader, scratchData, out, &end);
}

i16 DwgR13PrepareEntityLinks(Drawing* source, Drawing* context, StorageList* list, EntityHeader* header,
                             const EntityData& data, i16* mode) {
  CursorKeeper keeper(list);
  DwgR13WriteState& state = *context->r13;
  const i16 type = DwgR13ObjectType(header->type, data);
  header->type = type;
  *mode = list && list == source->paperSpace ? 1 : list && list == source->modelSpace ? 2 : 0;
  state.byLayer = header->linetype == source->byLayerLinetype ? 1 : 0;

  ChainEnd chain;
  if (IsPolyline(type))
    WalkSubEntities(list, state.scratchHeader, state.scratchData, state.vertexRange, &chain);
  else if ((type == kR13Insert || type == kR13MInsert) && data.insert.attributesFollow != 0)
    WalkSubEntities(list, state.scratchHeader, state.scratchData, state.attribRange, &chain);

  const bool sub = IsR13SubEntity(type);
  const bool seqEnd = type == kR13SeqEnd;
  state.next = NextEntityHandle(source, context, list, sub || seqEnd, chain);
  state.previous = state.chain;
  if (!sub && !seqEnd) state.chain = header->handle;

  if ((sub || seqEnd) && !state.subEntity) {
    // The first record of a chain: its parent, the entity written last, owns it.
    state.subEntity = 1;
    state.savedOwner = state.currentBlock;
    state.currentBlock = state.chain;
    state.previous = Handle{};
  }
  if (sub) state.chain = header->handle;
  if (seqEnd) {
    state.subEntity = 0;
    state.chain = state.currentBlock;
    state.owner = state.currentBlock;
    state.currentBlock = state.savedOwner;
    state.previous = state.next = Handle{};
    *mode = 0;
    return 1;
  }
  if (state.subEntity) *mode = 0;
  state.owner = state.currentBlock;
  return 1;
}

}  // namespace toolkit
