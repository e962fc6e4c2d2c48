// Sections: entity names; the common groups; LINE and POINT; the entity; extended data.
#include "DxfEntityFrame.h"

#include <cmath>
#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DxfCustomEntities.h"
#include "DxfEntityTypes.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "DxfReferenceNames.h"
#include "EntityRecords.h"
#include "Objects.h"
#include "ProxyDataReader.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

namespace toolkit {

// ---- Entity names ----

namespace {

// The class number of a custom-class entity: the second bit-coded long of its proxy data.
bool ReadProxyClassNumber(TempStream* data, i32* number) {
  // The values are bit-coded and have no fixed place, so the first has to be read to reach the
  // second. The number counts only when the result is true.
  ProxyDataReader reader(data);
  reader.BitLong();
  *number = reader.BitLong();
  return reader.ok();
}

// The class record of a class number (500 the first), never past the class list.
bool FindClassRecord(Drawing* source, i32 number, ClassRecord* record) {
  // Number 500 gives place 1 and 502 gives place 3, the steps to take from the start of the list.
  // Anything below 500 is turned away.
  const i32 place = number - 499;
  if (place < 1 || place > ClassListCount(source)) return false;
  // The search moves the class list's own cursor and does not put it back, so it must not run
  // inside another walk over that list.
  ClassListRewind(source);
  for (i32 i = 0; i < place; ++i)
    if (!ClassListNext(source, record)) return false;
  return true;
}

// The name of a custom-class entity, kept for the entity being written.
char gClassName[256];

}  // namespace

const char* DxfEntityName(Drawing* source, const EntityHeader* header, const EntityData* data, i16 version) {
  const i16 type = header->type;
  // Built-in types are settled by their code alone; the class numbers further down depend on the
  // source drawing.
  if (type >= 1 && type <= kEntityNameCount) return EntityTypeName(type);
  if (type == kProxyEntity) {
    i32 number = 0;
    ClassRecord record{};
    // Null for a custom-class entity whose data cannot be read or whose class is not listed;
    // DxfWriteEntity tests for this before any group is written.
    if (!ReadProxyClassNumber(data->classEntity.data, &number) || !FindClassRecord(source, number, &record))
      return nullptr;
    // The copy always takes the full 256 bytes, so recordName must be at least that long. Forcing
    // the last byte to zero ends even a name that fills the buffer. The next custom-class entity
    // overwrites the result.
    std::memcpy(gClassName, record.recordName, sizeof gClassName);
    gClassName[sizeof gClassName - 1] = 0;
    return gClassName;
  }
  if (type == LwPolylineClassNumber(source)) return "LWPOLYLINE";
  if (type == HatchClassNumber(source)) return "HATCH";
  if (type == ImageClassNumber(source)) return "IMAGE";
  if (type == Ole2FrameClassNumber(source)) return "OLE2FRAME";
  return version == kVersionAC1012 ? kDxfZombieEntity : kDxfProxyEntity;
}

// ---- Common groups ----

namespace {

// The elevation an entity carries before AC1012: the Z of its first point, of its insertion
// point (INSERT), of its text middle (DIMENSION), or the polyline's own.
double ElevationOf(const EntityHeader* header, const EntityData* data) {
  // The type selects the member of the data, so header and data must belong to the same entity.
  // Types without a case have elevation 0.
  switch (header->type) {
    case kEntityLine:
      return data->line.start[2];
    case kEntityPoint:
      return data->point.location[2];
    case kEntityCircle:
      return data->circle.centre[2];
    case kEntityShape:
      return data->shape.insertion[2];
    case kEntityText:
      return data->text.insertion[2];
    case kEntityArc:
      return data->arc.centre[2];
    case kEntityTrace:
    case kEntitySolid:
      return data->corners.corners[0][2];
    case kEntityBlock:
      return data->block.base[2];
    case kEntityAttdef:
      return data->attdef.front.insertion[2];
    case kEntityAttrib:
      return data->attrib.front.insertion[2];
    case kEntityVertex:
      return data->vertex.location[2];
    case kEntityInsert:
      return data->insert.insertion[2];
    case kEntityPolyline:
      return data->polyline.elevation;
    case kEntityDimension:
      return data->dimension.textMid[2];
    default:
      return 0.0;
  }
}

i16 WriteOwnerGroups(Drawing* context, const EntityHeader* header) {
  if (!DxfWriteHandleGroup(context, kDxfCodeHandle, &header->handle)) return 0;
  // Without an extension dictionary even the braces are left out.
  if (!(header->xdict == gToolkitContext->nullHandle) &&
      (!DxfWriteStringGroup(context, kDxfCodeGroupBrace, kDxfOpenXDictionary) ||
       !DxfWriteHandleGroup(context, kDxfCodeOwnerDictionary, &header->xdict) ||
       !DxfWriteStringGroup(context, kDxfCodeGroupBrace, kDxfCloseBrace)))
    return 0;
  // In AC1012 only class entities get their reactor written; in AC1014 every entity that has one
  // does.
  const bool reactorsWritten = context->outputVersion == kVersionAC1014 || IsClassCode(header->type);
  if (reactorsWritten && header->reactors) {
    // Only the first reactor: the owner that the entity's readers look for.
    Handle first{};
    const HeldStream stream{TempStreamOpenRead(header->reactors)};
    if (!stream) return 0;
    const i16 read = TempStreamRead(stream.get(), first.bytes, sizeof first.bytes);
    // A stream too short for one handle is no error: the whole brace group is dropped. Only a
    // stream that cannot be opened fails.
    if (read && (!DxfWriteStringGroup(context, kDxfCodeGroupBrace, kDxfOpenReactors) ||
                 !DxfWriteHandleGroup(context, kDxfCodeReactor, &first) ||
                 !DxfWriteStringGroup(context, kDxfCodeGroupBrace, kDxfCloseBrace)))
      return 0;
  }
  if (!DxfWriteStringGroup(context, kDxfCodeSubclass, "AcDbEntity")) return 0;
  return !(header->flags & kEntityPaperSpace) || DxfWriteShortGroup(context, kDxfCodePaperSpace, 1);
}

}  // namespace

i16 DxfWriteEntityCommon(Drawing* source, Drawing* context, const EntityHeader* header, const EntityData* data) {
  const i16 v = context->outputVersion;
  // The layer and linetype names and the elevation are taken from the shared context, not from the
  // arguments. DxfWriteEntity sets the elevation just before; the names must be in place by then.
  const char* name = DxfEntityName(source, header, data, v);
  if (!name) return 0;
  const EntityScratch& names = gToolkitContext->entity;
  const double elevation = gToolkitContext->entityElevation;
  if (!DxfWriteStringGroup(context, kDxfCodeStart, name)) return 0;
  if (v >= kVersionAC1012 && !WriteOwnerGroups(context, header)) return 0;
  if (!DxfWriteStringGroup(context, kDxfCodeLayer, names.layer)) return 0;
  // Values equal to the DXF defaults are left out, here and in the next two groups: linetype
  // BYLAYER, colour 256 and linetype scale 1.
  if (std::strcmp(names.linetype, kDxfByLayer) != 0 && !DxfWriteStringGroup(context, kDxfCodeLinetype, names.linetype))
    return 0;
  if (header->colour != 256 && !DxfWriteShortGroup(context, kDxfCodeColour, header->colour)) return 0;
  if (header->linetypeScale != 1.0 && !DxfWriteRealGroup(context, kDxfCodeLinetypeScale, &header->linetypeScale))
    return 0;
  // A separate elevation is written for all entities before AC1006 and, in AC1006 itself, only for
  // BLOCK.
  const bool elevationWritten = v < kVersionAC1006 || (v == kVersionAC1006 && header->type == kEntityBlock);
  if (elevationWritten && DxfAboveZero(elevation) && !DxfWriteRealGroup(context, kDxfCodeElevation, &elevation))
    return 0;
  // From AC1012 on, thickness belongs behind the entity's own subclass marker, so its writer adds
  // it, as DxfWriteLine does.
  if (v < kVersionAC1012 && DxfAboveZero(header->thickness) &&
      !DxfWriteRealGroup(context, kDxfCodeThickness, &header->thickness))
    return 0;
  // From AC1012 on, WriteOwnerGroups has already written the handle and the paper-space flag, so
  // they must not be repeated here.
  if (v == kVersionAC1006 || v == kVersionAC1009) {
    // AC1006 entities inside blocks carry no Handle.
    const bool handleWritten = HandleSignificantBytes(header->handle) > 0 && context->dxfHandles &&
                               (v == kVersionAC1009 || !context->dxfInBlock);
    if (handleWritten && !DxfWriteHandleGroup(context, kDxfCodeHandle, &header->handle)) return 0;
    if ((header->flags & kEntityPaperSpace) && !DxfWriteShortGroup(context, kDxfCodePaperSpace, 1)) return 0;
  }
  if (v >= kVersionAC1012 && (header->flags & kEntityInvisible) && !DxfWriteShortGroup(context, kDxfCodeInvisible, 1))
    return 0;
  return 1;
}

i16 DxfWriteExtrusion(Drawing* context, const EntityHeader* header) {
  // An entity not marked as extruded needs no group, which counts as success.
  if (!(header->flags & kEntityExtruded)) return 1;
  return DxfWritePrecisePoint3(context, kDxfCodeExtrusion, header->extrusion);
}

// ---- LINE and POINT ----

i16 DxfWriteLine(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data) {
  const LineData& line = data->line;
  if (version >= kVersionAC1012 &&
      (!DxfWriteStringGroup(context, kDxfCodeSubclass, "AcDbLine") ||
       (DxfAboveZero(header->thickness) && !DxfWriteRealGroup(context, kDxfCodeThickness, &header->thickness))))
    return 0;
  // Both points carry Z when either has one.
  i16& pointZ = gToolkitContext->dxf.pointZ;
  const i16 saved = pointZ;
  // With a start Z of 0 and an end Z of 5, both points are written with Z, the start with 0.
  if (line.start[2] != 0.0 || line.end[2] != 0.0) pointZ = 1;
  if (!DxfWritePoint(context, line.start, 10) || !DxfWritePoint(context, line.end, 11)) return 0;
  // The setting is shared by all later points, so it goes back to what it was.
  pointZ = saved;
  return version < kVersionAC1006 || DxfWriteExtrusion(context, header);
}

i16 DxfWritePointEntity(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data) {
  const PointData& point = data->point;
  if (version >= kVersionAC1012 && !DxfWriteStringGroup(context, kDxfCodeSubclass, "AcDbPoint")) return 0;
  if (!DxfWritePoint(context, point.location, 10)) return 0;
  if (version >= kVersionAC1012 && DxfAboveZero(header->thickness) &&
      !DxfWriteRealGroup(context, kDxfCodeThickness, &header->thickness))
    return 0;
  // The earliest versions end after the location: neither extrusion nor axis angle is written.
  if (version < kVersionAC1006) return 1;
  if (!DxfWriteExtrusion(context, header)) return 0;
  return point.xAxisAngle == 0.0 || DxfWriteAngleGroup(context, 50, &point.xAxisAngle);
}

// ---- The entity ----

namespace {

// Whether the output version can hold the type.
bool FitsVersion(i16 type, i16 version) {
  // The type codes are compared by order: every code from the named one up is shut out, not just
  // that type.
  if (version == kVersionAC1002 && type >= kEntity3dLine) return false;
  if (version <= kVersionAC1006 && type >= kEntityViewport) return false;
  return true;
}

}  // namespace

// The drawing of the entity being written, set again for each entity; it is borrowed, not owned.
Drawing* gDxfSource = nullptr;

i16 DxfWriteEntity(Drawing* source, Drawing* context, const EntityHeader* header, const EntityData* data) {
  const i16 version = context->outputVersion;
  // The type writers are not handed the source drawing, so it and the version are made known
  // before any of them runs.
  gDxfSource = source;
  gDxfEntityVersion = version;
  const i16 type = header->type;
  if (!FitsVersion(type, version)) return vlcore::Refuse<i16>(0, "the output version cannot hold the entity's type");
  // The name is tried before the first group goes out, so that an entity without one leaves no
  // trace in the file. Returning 1 lets the save go on.
  if (type == kProxyEntity && !DxfEntityName(source, header, data, version)) {
    // A class number past the class list names nothing: the entity is left out, and said so.
    if (gToolkitContext->notice) gToolkitContext->notice(kDxfNoticeEntityLeftOut);
    return 1;
  }
  const DxfTypeWriter writer = DxfTypeWriterOf(type);
  // SEQEND passes without a writer because the common groups are all it has; class codes get
  // theirs from DxfWriteCustomEntity below.
  if (!writer && type != kEntitySeqEnd && !IsClassCode(type))
    return vlcore::Refuse<i16>(0, "the entity's type has no DXF writer");
  // This has to precede the common groups, which read the elevation from the context.
  gToolkitContext->entityElevation = ElevationOf(header, data);
  if (!DxfWriteEntityCommon(source, context, header, data)) return 0;
  if (writer && !writer(context, version, header, data)) return 0;
  if (IsClassCode(type) && !DxfWriteCustomEntity(source, context, version, header, data)) return 0;
  // Extended data close the entity, after all its other groups, and are left out before AC1009.
  if (header->xdata && version >= kVersionAC1009) return DxfWriteRecordXData(source, context, header->xdata);
  return 1;
}

// ---- Extended data ----

namespace {

// The prepared groups in the write object buffer: a 16-bit code, a 16-bit length, the value.
u32 gXDataOutLength = 0;

}  // namespace

// Only the length is reset. The order for one record is clear, append for each group, then
// DxfWriteXdata, with nothing else using the write object buffer in between.
void DxfXDataOutClear() { gXDataOutLength = 0; }

i16 DxfXDataOutAppend(const XDataGroup& group) {
  // Application and layer groups are measured by their text, at most kXDataValueSize - 1 bytes;
  // the others by XDataValueLength.
  const bool named = group.code == kXDataApplication || group.code == kXDataLayer;
  const u16 length = named ? u16(strnlen(group.value.text, kXDataValueSize - 1)) : XDataValueLength(group);
  // Each group takes 4 bytes more than its value, so a five-letter layer name needs 9. The test
  // comes before any copying, so a refused group leaves the earlier ones whole.
  if (gXDataOutLength + 4 + length > kObjectBufferSize)
    return Fail(kErrEntityXDataUnreadable, "the extended data of one record passes its buffer");
  u8* at = gToolkitContext->writeObjectBuffer + gXDataOutLength;
  std::memcpy(at, &group.code, 2);
  std::memcpy(at + 2, &length, 2);
  std::memcpy(at + 4, group.value.bytes, length);
  gXDataOutLength += 4 + u32(length);
  return 1;
}

i16 DxfWriteXdata(Drawing* context) {
  u32 at = 0;
  XDataGroup item{};
  while (at + 4 <= gXDataOutLength) {
    const u8* group = gToolkitContext->writeObjectBuffer + at;
    u16 length = 0;
    // Values may have odd lengths, so the groups are not aligned and their fields are copied out
    // rather than read in place.
    std::memcpy(&item.code, group, 2);
    std::memcpy(&length, group + 2, 2);
    std::memcpy(item.value.bytes, group + 4, length);
    // The stored text has no closing zero and the item is reused, so without this a short text
    // would run on into the rest of a longer one before it.
    if (length < kXDataValueSize) item.value.bytes[length] = 0;
    item.length = length;
    at += 4 + u32(length);
    if (!DxfWriteXdataGroup(context, item)) return 0;
  }
  return 1;
}

i16 DxfWriteXdataGroup(Drawing* context, const XDataGroup& item) {
  i16& pointZ = gToolkitContext->dxf.pointZ;
  const i16 saved = pointZ;
  // Points of extended data carry their Z whatever the drawing's setting is.
  pointZ = 1;
  i16 done = 1;
  const i16 code = item.code;
  // The code decides which member of the value is read; a code that matches no branch writes
  // nothing and counts as done.
  if (code == kXDataString || code == kXDataApplication || code == kXDataLayer) {
    done = DxfWriteStringGroup(context, code, item.value.text);
  } else if (code == kXDataControl) {
    done = DxfWriteCharGroup(context, code, item.value.text[0]);
  } else if (code == kXDataChunk) {
    done = DxfWriteChunkGroup(context, code, item.value.bytes, item.length);
  } else if (code == kXDataHandle) {
    done = DxfWriteHandleGroup(context, code, &item.value.handle);
  } else if (code >= kXDataPoint && code <= kXDataLastPoint) {
    done = DxfWritePoint(context, item.value.point, code);
  } else if (code >= kXDataReal && code <= kXDataLastReal) {
    done = DxfWriteRealGroup(context, code, &item.value.real);
  } else if (code == kXDataShort) {
    done = DxfWriteShortGroup(context, code, item.value.word);
  } else if (code == kXDataLong) {
    done = DxfWriteLongGroup(context, code, item.value.longWord);
  }
  if (done) pointZ = saved;
  return done;
}

}  // namespace toolkit
