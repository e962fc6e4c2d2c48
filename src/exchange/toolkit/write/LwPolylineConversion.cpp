/*
 * Turns LWPOLYLINE entities into the older POLYLINE form with separate vertices.
 * ConvertLwPolylines changes no entity: it counts the Handles the new vertices and SEQENDs need
 * and reserves them past the seed. Each entity then goes through LwPolylineToPolyline, and each
 * vertex through InitConvertedVertex before ReadLwPolylineVertex, since the former clears what the
 * latter fills.
 */
#include "LwPolylineConversion.h"

#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "Objects.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

// The value passes through u32, so it must not be negative: -1 would add 4294967295.
void AddToHandle(const Handle& handle, i32 value, Handle* out) {
  HandleAdd(handle, HandleFromValue(std::uint64_t(u32(value))), out);
}

i16 ConvertLwPolylines(Drawing* source, Drawing* context, Handle* seed) {
  bool declared = false;
  for (ListNode* node = ListFirst(source->lists[kListClass]); node && !declared; node = node->next)
    declared = std::strcmp(RecordOf<ClassRecord>(node)->recordName, "LWPOLYLINE") == 0;
  // Without the class there is nothing to convert, and seed and conversionHandle stay as they
  // were.
  if (!declared) return 1;
  const i16 lwpolyline = LwPolylineClassNumber(source);
  std::uint64_t count = 0;
  EntityHeader header{};
  EntityData data{};
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next) {
    StorageList* entities = BlockHeaderOf(node)->extra.entities;
    if (!entities) continue;
    for (ListNode* entity = ListFirst(entities); entity; entity = entity->next) {
      UnpackEntity(entity, &header, &data, nullptr, nullptr);
      if (lwpolyline == 0 || header.type != lwpolyline) continue;
      // Its vertices and its SEQEND.
      count += std::uint64_t(data.lwpolyline.vertexCount > 0 ? data.lwpolyline.vertexCount : 0) + 1;
    }
  }
  // Taken before the seed moves. With seed 0x100 and one polyline of 4 vertices, count is 5:
  // conversionHandle becomes 0x101 and the seed 0x107.
  context->conversionHandle = *seed;
  IncrementHandle(&context->conversionHandle);
  HandleAdd(*seed, HandleFromValue(count + 2), seed);
  return 1;
}

void LwPolylineToPolyline(const EntityHeader* lwHeader, const EntityData* lwData, EntityHeader* header,
                          EntityData* data) {
  // Copied first, so that clearing data->polyline does no harm when lwData and data are the same
  // record.
  const LwPolylineData lw = lwData->lwpolyline;
  *header = *lwHeader;
  header->type = kEntityPolyline;
  std::memset(&data->polyline, 0, sizeof data->polyline);
  PolylineData& polyline = data->polyline;
  polyline.elevation = lw.flags & 0x0008 ? lw.elevation : 0.0;
  const double width = lw.flags & kLwConstantWidth ? lw.constantWidth : 0.0;
  polyline.startWidth = width;
  polyline.endWidth = width;
  if (lw.flags & kLwClosed) polyline.flags |= 0x01;
  if (lw.flags & kLwLinetypeGeneration) polyline.flags |= 0x80;
}

void InitConvertedVertex(EntityHeader* header, EntityData* data) {
  header->type = kEntityVertex;
  // Drops what belongs to the polyline alone, so that its vertices do not repeat it; fields not
  // reset here keep their values.
  header->xdata = nullptr;
  header->reactors = nullptr;
  header->reactorCount = 0;
  header->xdict = Handle{};
  header->flags &= u8(~kEntityExtruded);
  header->extrusion[0] = 0;
  header->extrusion[1] = 0;
  header->extrusion[2] = 1;
  std::memset(&data->vertex, 0, sizeof data->vertex);
}

i16 ReadLwPolylineVertex(TempStream* vertices, EntityData* vertex, const EntityData* lwData, double startWidth,
                         double endWidth) {
  const u16 flags = lwData->lwpolyline.flags;
  VertexData& v = vertex->vertex;
  // The read order is fixed: x, y, then bulge and two widths if flagged, so two to five doubles
  // per vertex.
  if (!TempStreamGetDouble(vertices, &v.location[0]) || !TempStreamGetDouble(vertices, &v.location[1])) return 0;
  v.location[2] = 0.0;
  v.bulge = 0.0;
  v.startWidth = 0.0;
  v.endWidth = 0.0;
  if ((flags & kLwBulges) && !TempStreamGetDouble(vertices, &v.bulge)) return 0;
  if ((flags & kLwWidths) &&
      (!TempStreamGetDouble(vertices, &v.startWidth) || !TempStreamGetDouble(vertices, &v.endWidth)))
    return 0;
  const bool constant = flags & kLwConstantWidth;
  // A width is marked only where it differs from the one passed in: 0.5 against 0.5 gives 0.
  v.startWidthGiven = !constant && v.startWidth != startWidth ? 1 : 0;
  v.endWidthGiven = !constant && v.endWidth != endWidth ? 1 : 0;
  return 1;
}

}  // namespace toolkit
