/*
 * Turns one drawing entity into one binary record of an R12-family file. DwgR12WriteEntity appends
 * a fixed start and the common fields to the record buffer, hands over to the type's writer that
 * WriterOf picks, then goes back to fill in length, option word and flags before the record goes
 * out in a single write. Field helpers and type writers share State() and set bits there as they
 * append, so the order of the appends is the format itself and an optional field needs its bit.
 * INSERT and POLYLINE leave their offset in that state for a later SEQEND, so an owner must be
 * written before its SEQEND.
 */
#include "DwgR12EntityRecords.h"

#include <cstring>

#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "EntityRecords.h"
#include "ObjectFrames.h"
#include "OutputFile.h"
#include "RecordBuffer.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// Entity flags of the record's second byte.
enum : u8 {
  kFlagColour = 0x01,
  kFlagLinetype = 0x02,
  kFlagElevation = 0x04,   // LINE, POINT, 3DLINE, 3DFACE from AC1006: every z left out
  kFlagThickness = 0x08,
  kFlagHandle = 0x20,
  // Set for either extra flag, since the byte at kExtraAt exists only under this bit. Without it
  // the next field starts at offset 8.
  kFlagExtra = 0x40,
  kFlagAttributes = 0x80,
};
// Extra flags: extended data follows; a paper-space word follows.
enum : u8 { kExtraXData = 0x02, kExtraPaperSpace = 0x04 };
// Offsets into the record: type at 0, flags at 1, length in 2 and 3, layer index in 4 and 5,
// option word in 6 and 7. The last two offsets hold only when the extra byte was written, and only
// because it and the extended data go in before any other optional field.
constexpr u32 kFlagsAt = 1, kLengthAt = 2, kOptionAt = 6, kExtraAt = 8, kXDataLengthAt = 9;

// This and Version() read writeContext, which DwgR12WriteEntity sets before it calls any helper. A
// Put function called from elsewhere needs it set as well.
DwgR12HeaderState& State() { return gToolkitContext->writeContext->r12; }
i16 Version() { return gToolkitContext->writeContext->outputVersion; }
u32 RecordLength() { return u32(gToolkitContext->recordCursor - gToolkitContext->recordStart); }
u8* RecordBytes() { return gToolkitContext->recordStart; }

// Overwrites two bytes that are already in the record, low byte first, without moving the record
// cursor.
void StoreWord(u32 at, u16 value) {
  RecordBytes()[at] = u8(value);
  RecordBytes()[at + 1] = u8(value >> 8);
}

i16 PutByte(u8 value) { return PutRecordBytes(&value, 1); }
i16 Put2d(const double point[3]) { return PutRecord2dPoint(point); }

// A value present unless it equals its default, announced by the option bit.
i16 PutUnlessDefault(double value, double fallback, u16 bit) {
  // The comparison is exact, so a scale of 1.0000001 is stored while 1.0 is not. A skipped field
  // returns 1 like a stored one; a 0 can only come from the append.
  if (value == fallback) return 1;
  State().optionWord |= bit;
  return PutRecordDouble(value);
}
i16 PutShortUnless(i16 value, i16 fallback, u16 bit) {
  // INSERT passes a fallback of 1, so a single column leaves no trace, while a count of 0 is
  // written with its bit.
  if (value == fallback) return 1;
  State().optionWord |= bit;
  return PutRecordShort(u16(value));
}

// The extrusion, from AC1006 on and only when the entity has one of its own.
i16 PutExtrusion(const EntityHeader& header, u16 bit) {
  // Leaving the extrusion out counts as success, which lets the type writers chain this call with
  // &&.
  if (Version() < kVersionAC1006 || !(header.flags & kEntityExtruded)) return 1;
  State().optionWord |= bit;
  return PutRecord3dPoint(header.extrusion);
}

// The z of the type's first point, or its own elevation; 0.0 for types without one.
double Elevation(const EntityHeader& header, const EntityData& data) {
  // 3DLINE and 3DFACE fall to the default because their z values travel with their points in each
  // version: under option bits before AC1006, directly behind x and y after that.
  switch (header.type) {
    case kEntityLine: return data.line.start[2];
    case kEntityPoint: return data.point.location[2];
    case kEntityCircle: return data.circle.centre[2];
    case kEntityShape: return data.shape.insertion[2];
    case kEntityText: return data.text.insertion[2];
    case kEntityArc: return data.arc.centre[2];
    case kEntityTrace:
    case kEntitySolid: return data.corners.corners[0][2];
    case kEntityBlock: return data.block.base[2];
    case kEntityInsert: return data.insert.insertion[2];
    case kEntityAttdef: return data.attdef.front.insertion[2];
    case kEntityAttrib: return data.attrib.front.insertion[2];
    case kEntityPolyline: return data.polyline.elevation;
    case kEntityVertex: return data.vertex.location[2];
    case kEntityDimension: return data.dimension.textMid[2];
    default: return 0.0;
  }
}

// Types whose points carry their own z from AC1006 on.
bool OwnZ(i16 type) {
  // For these four, kFlagElevation has the opposite sense from AC1006 on: when set, no z is
  // stored. DwgR12WriteEntity asks here so that it adds no elevation field to them.
  return type == kEntityLine || type == kEntityPoint || type == kEntity3dLine || type == kEntity3dFace;
}

// The record's file offset as a SEQEND gives it: inside the blocks, from the blocks start.
void SetOwnerOffset(Drawing* context) {
  // The record is still in memory while its type writer runs, so the file position is where the
  // record will start. With blocksStart at 5000 and a position of 5200, a record inside the blocks
  // gives 200 and one outside gives 5200.
  const i32 here = i32(std::ftell(context->output));
  context->r12.ownerPending = 1;
  context->r12.ownerOffset = u32(context->r12.inBlocks ? here - context->r12.blocksStart : here);
}

// Collects the VIEWPORT record offsets in write order. The capacity starts at 128 and doubles, so
// the 129th offset moves the list to an array of 256.
i16 NoteViewportOffset(Drawing* context, i32 offset) {
  DwgR12HeaderState& r12 = context->r12;
  if (r12.viewportCount == r12.viewportCapacity) {
    const i32 capacity = r12.viewportCapacity ? 2 * r12.viewportCapacity : 128;
    // The new array is obtained before the old one is released, so a failed allocation leaves the
    // list as it was.
    auto* grown = static_cast<i32*>(ToolkitAlloc(u32(capacity) * sizeof(i32)));
    if (!grown) return FailOutOfMemory(kErrOutputWriteFailed);
    if (r12.viewportCount) std::memcpy(grown, r12.viewportOffsets, u32(r12.viewportCount) * sizeof(i32));
    ToolkitFree(r12.viewportOffsets);
    r12.viewportOffsets = grown;
    r12.viewportCapacity = capacity;
  }
  r12.viewportOffsets[r12.viewportCount++] = offset;
  return 1;
}

// ---- Type fields ----

i16 DwgR12PutTextFields(const EntityHeader& header, const TextOptions& options, u16 bit) {
  // The shared tail of TEXT, ATTDEF and ATTRIB, with bits counted up from the caller's first one.
  // TEXT starts at 0x01, which puts its alignment at 0x40, extrusion at 0x80 and vertical at
  // 0x100; the other two start at 0x02, so each of these doubles.
  const i16 v = Version();
  const u8 style = gToolkitContext->entity.textStyleIndex;
  if (!PutOptionalDouble(options.rotation, bit) || !PutUnlessDefault(options.xScale, 1.0, u16(bit << 1)) ||
      !PutOptionalDouble(options.oblique, u16(bit << 2)) || !PutOptionalByte(style, u16(bit << 3)) ||
      !PutOptionalByte(options.generationFlags, u16(bit << 4)) || !PutOptionalByte(options.horizontal, u16(bit << 5)))
    return 0;
  // A justification alone is enough to store the point: with horizontal at 1, an alignment of (0,
  // 0) is still written. The vertical value counts only from AC1009 on, where it is stored too.
  const bool noAlignment = options.alignment[0] == 0.0 && options.alignment[1] == 0.0 && options.horizontal == 0 &&
                           (v < kVersionAC1009 || options.vertical == 0);
  if (!noAlignment) {
    State().optionWord |= u16(bit << 6);
    if (!PutRecord2dPoint(options.alignment)) return 0;
  }
  if (v >= kVersionAC1006 && !PutExtrusion(header, u16(bit << 7))) return 0;
  return v < kVersionAC1009 || PutOptionalByte(options.vertical, u16(bit << 8));
}

// Serves 3DLINE as well, through DwgR12Put3dLine. The type matters only before AC1006, where a
// 3DLINE announces each non-zero z with its own option bit and a LINE stores x and y alone.
i16 DwgR12PutLine(const EntityHeader& header, const EntityData& data) {
  const LineData& line = data.line;
  const i16 v = Version();
  if (header.type == kEntity3dLine && v < kVersionAC1006)
    return DwgR12PutPointAndZ(line.start, 0x01) && DwgR12PutPointAndZ(line.end, 0x02);
  if (v < kVersionAC1006) return Put2d(line.start) && Put2d(line.end);
  // From AC1006 on the z values are stored both or not at all, because one flag covers the two
  // ends. A line from z 0 to z 3 therefore stores the 0.0 too.
  const bool flat = line.start[2] == 0.0 && line.end[2] == 0.0;
  if (flat) State().entityFlags |= kFlagElevation;
  if (!Put2d(line.start) || (!flat && !PutRecordDouble(line.start[2])) || !Put2d(line.end) ||
      (!flat && !PutRecordDouble(line.end[2])))
    return 0;
  return PutExtrusion(header, 0x01);
}

i16 DwgR12PutPoint(const EntityHeader& header, const EntityData& data) {
  const PointData& point = data.point;
  if (!Put2d(point.location)) return 0;
  // Older records end here: a non-zero z has already gone in as the common elevation field.
  if (Version() < kVersionAC1006) return 1;
  if (point.location[2] == 0.0)
    State().entityFlags |= kFlagElevation;
  else if (!PutRecordDouble(point.location[2]))
    return 0;
  return PutExtrusion(header, 0x01) && PutOptionalDouble(point.xAxisAngle, 0x02);
}

i16 DwgR12PutCircle(const EntityHeader& header, const EntityData& data) {
  return Put2d(data.circle.centre) && PutRecordDouble(data.circle.radius) && PutExtrusion(header, 0x01);
}

i16 DwgR12PutShape(const EntityHeader& header, const EntityData& data) {
  const ShapeData& shape = data.shape;
  if (!Put2d(shape.insertion) || !PutRecordDouble(shape.size) || !PutByte(shape.number) ||
      !PutOptionalDouble(shape.rotation, 0x01))
    return 0;
  // The style index is stored even when it is 0, so its bit is set without a test.
  State().optionWord |= 0x02;
  return PutByte(gToolkitContext->entity.textStyleIndex) && PutUnlessDefault(shape.xScale, 1.0, 0x04) &&
         PutOptionalDouble(shape.oblique, 0x08) && PutExtrusion(header, 0x10);
}

i16 DwgR12PutText(const EntityHeader& header, const EntityData& data) {
  const TextData& text = data.text;
  return Put2d(text.insertion) && PutRecordDouble(text.options.height) && PutRecordString(text.text) &&
         DwgR12PutTextFields(header, text.options, 0x01);
}

i16 DwgR12PutArc(const EntityHeader& header, const EntityData& data) {
  const ArcData& arc = data.arc;
  return Put2d(arc.centre) && PutRecordDouble(arc.radius) && PutRecordDouble(arc.startAngle) &&
         PutRecordDouble(arc.endAngle) && PutExtrusion(header, 0x01);
}

i16 DwgR12PutCorners(const EntityHeader& header, const EntityData& data) {
  for (const auto& corner : data.corners.corners)
    if (!Put2d(corner)) return 0;
  return PutExtrusion(header, 0x01);
}

// A counted text present when not empty.
i16 PutTextUnlessEmpty(const char* text, u16 bit) {
  // An empty text leaves neither a count nor a bit. The pointer must not be null, since its first
  // character is read.
  if (!text[0]) return 1;
  State().optionWord |= bit;
  return PutRecordString(text);
}

i16 DwgR12PutBlock(const EntityHeader&, const EntityData& data) {
  const BlockData& block = data.block;
  if (!Put2d(block.base)) return 0;
  // Before AC1009 the base point is all that a BLOCK adds to the common fields; path and name are
  // left out.
  if (Version() < kVersionAC1009) return 1;
  return PutTextUnlessEmpty(block.path, 0x02) && PutTextUnlessEmpty(block.name, 0x04);
}

i16 DwgR12PutInsert(const EntityHeader& header, const EntityData& data) {
  const InsertData& insert = data.insert;
  // The z scale, bit 0x08, goes in after the rotation, bit 0x04, and not beside the other two
  // scales. With every optional value at its default, only the block index and the point are
  // stored and the option word stays 0.
  if (!PutRecordShort(u16(gToolkitContext->entity.blockIndex)) || !Put2d(insert.insertion) ||
      !PutUnlessDefault(insert.scale[0], 1.0, 0x01) || !PutUnlessDefault(insert.scale[1], 1.0, 0x02) ||
      !PutOptionalDouble(insert.rotation, 0x04) || !PutUnlessDefault(insert.scale[2], 1.0, 0x08) ||
      !PutShortUnless(insert.columns, 1, 0x10) || !PutShortUnless(insert.rows, 1, 0x20) ||
      !PutOptionalDouble(insert.columnSpacing, 0x40) || !PutOptionalDouble(insert.rowSpacing, 0x80) ||
      !PutExtrusion(header, 0x100))
    return 0;
  // The SEQEND that closes the attributes stores where this insert starts, so the offset is noted
  // now, while the file position still gives it.
  if (insert.attributesFollow) {
    State().entityFlags |= kFlagAttributes;
    SetOwnerOffset(gToolkitContext->writeContext);
  }
  return 1;
}

i16 DwgR12PutAttdef(const EntityHeader& header, const EntityData& data) {
  // Option bit 0x01 stays unset here. The text bits start at 0x02 as they do in ATTRIB, where 0x01
  // announces the field length.
  const AttdefData& attdef = data.attdef;
  return Put2d(attdef.front.insertion) && PutRecordDouble(attdef.front.options.height) &&
         PutRecordString(attdef.value) && PutRecordString(attdef.prompt) && PutRecordString(attdef.tag) &&
         PutByte(attdef.front.flags) && DwgR12PutTextFields(header, attdef.front.options, 0x02);
}

i16 DwgR12PutAttrib(const EntityHeader& header, const EntityData& data) {
  const AttribData& attrib = data.attrib;
  return Put2d(attrib.front.insertion) && PutRecordDouble(attrib.front.options.height) &&
         PutRecordString(attrib.value) && PutRecordString(attrib.tag) && PutByte(attrib.front.flags) &&
         PutOptionalByte(u8(attrib.front.fieldLength), 0x01) &&
         DwgR12PutTextFields(header, attrib.front.options, 0x02);
}

i16 DwgR12PutSeqend(const EntityHeader&, const EntityData&) {
  DwgR12HeaderState& r12 = State();
  // With no owner pending, a SEQEND adds nothing to the common fields. The mark is cleared on use,
  // so one noted offset serves one SEQEND.
  if (!r12.ownerPending) return 1;
  r12.ownerPending = 0;
  return PutRecordLong(r12.ownerOffset);
}

i16 DwgR12PutPolyline(const EntityHeader& header, const EntityData& data) {
  const PolylineData& polyline = data.polyline;
  if (!PutOptionalByte(u8(polyline.flags), 0x01)) return 0;
  // A polyline notes its offset in every case and replaces one that is still pending, whereas
  // INSERT does so only when attributes follow.
  SetOwnerOffset(gToolkitContext->writeContext);
  if (!PutOptionalDouble(polyline.startWidth, 0x02) || !PutOptionalDouble(polyline.endWidth, 0x04)) return 0;
  if (Version() < kVersionAC1006) return 1;
  return PutExtrusion(header, 0x08) && PutOptionalShort(u16(polyline.mCount), 0x10) &&
         PutOptionalShort(u16(polyline.nCount), 0x20) && PutOptionalShort(u16(polyline.mDensity), 0x40) &&
         PutOptionalShort(u16(polyline.nDensity), 0x80) && PutOptionalShort(u16(polyline.curveType), 0x100);
}

i16 DwgR12PutVertex(const EntityHeader& header, const EntityData& data) {
  const VertexData& vertex = data.vertex;
  const i16 v = Version();
  // From AC1009 on, a vertex with a face count stores face entries in place of a location and
  // takes no extrusion.
  const bool face = v >= kVersionAC1009 && vertex.faceCount != 0;
  if (!face && !Put2d(vertex.location)) return 0;
  DwgR12HeaderState& r12 = State();
  // The given mark decides here and not the value, so a width of 0.0 that was set stays distinct
  // from one that was left out.
  if (vertex.startWidthGiven) {
    r12.optionWord |= 0x01;
    if (!PutRecordDouble(vertex.startWidth)) return 0;
  }
  if (vertex.endWidthGiven) {
    r12.optionWord |= 0x02;
    if (!PutRecordDouble(vertex.endWidth)) return 0;
  }
  if (!PutOptionalDouble(vertex.bulge, 0x04) || !PutOptionalByte(u8(vertex.flags), 0x08) ||
      !PutOptionalDouble(vertex.tangent, 0x10))
    return 0;
  if (!face) return v < kVersionAC1006 || PutExtrusion(header, 0x20);
  // Bit 0x20 announces the extrusion in a plain vertex but the first entry in a face vertex, and
  // 0x4000 tells the two apart. Up to four entries take 0x20, 0x40, 0x80 and 0x100, and an entry
  // of 0 is stored like any other.
  r12.optionWord |= 0x4000;
  const int count = vertex.faceCount < 4 ? vertex.faceCount : 4;
  for (int i = 0; i < count; ++i) {
    r12.optionWord |= u16(0x20 << i);
    if (!PutRecordShort(u16(vertex.faces[i]))) return 0;
  }
  return 1;
}

i16 DwgR12Put3dLine(const EntityHeader& header, const EntityData& data) { return DwgR12PutLine(header, data); }

i16 DwgR12Put3dFace(const EntityHeader&, const EntityData& data) {
  const FaceData& face = data.face;
  // Before AC1006 each corner has its own z bit, 0x01, 0x02, 0x04 and 0x08 in corner order, and
  // the invisible edges are not stored.
  if (Version() < kVersionAC1006) {
    for (int i = 0; i < 4; ++i)
      if (!DwgR12PutPointAndZ(face.corners[i], u16(1 << i))) return 0;
    return 1;
  }
  // A single non-zero z makes every corner store its own, since one flag speaks for them all. The
  // corners use no option bits here, which leaves 0x01 for the invisible edges.
  bool flat = true;
  for (const auto& corner : face.corners) flat = flat && corner[2] == 0.0;
  if (flat) State().entityFlags |= kFlagElevation;
  for (const auto& corner : face.corners)
    if (!Put2d(corner) || (!flat && !PutRecordDouble(corner[2]))) return 0;
  return PutOptionalShort(u16(face.invisibleEdges), 0x01);
}

i16 DwgR12PutDimension(const EntityHeader& header, const EntityData& data) {
  const DimensionData& dim = data.dimension;
  const i16 v = Version();
  DwgR12HeaderState& r12 = State();
  if (!PutRecordShort(u16(gToolkitContext->entity.blockIndex)) || !DwgR12PutDimPoint(dim.definition) ||
      !Put2d(dim.textMid))
    return 0;
  if (dim.point12Given) {
    r12.optionWord |= 0x01;
    if (!Put2d(dim.insertion)) return 0;
  }
  if (!PutOptionalByte(dim.type, 0x02) || !PutTextUnlessEmpty(dim.text, 0x04)) return 0;
  // Sets the bit whatever the coordinates are, so a point at the origin is stored as well.
  auto point = [&](const double p[3], u16 bit) {
    r12.optionWord |= bit;
    return DwgR12PutDimPoint(p);
  };
  // The low three bits select which points go in: a type of 0x22 counts as kind 2 and stores
  // points 13 to 16. Kinds 5 and 6 store points only from AC1009 on, and kind 7 stores none.
  const int kind = dim.type & 7;
  const bool late = v >= kVersionAC1009;
  if (kind == 0 || kind == 1 || (late && kind == 6)) {
    if (!point(dim.point13, 0x08) || !point(dim.point14, 0x10)) return 0;
  } else if (kind == 2 || (late && kind == 5)) {
    if (!point(dim.point13, 0x08) || !point(dim.point14, 0x10) || !point(dim.point15, 0x20)) return 0;
    r12.optionWord |= 0x40;
    if (!Put2d(dim.point16)) return 0;
  } else if (kind == 3 || kind == 4) {
    if (!point(dim.point15, 0x20)) return 0;
  }
  if (!PutOptionalDouble(dim.leaderLength, 0x80) || !PutOptionalDouble(dim.rotation, 0x100)) return 0;
  // An AC1006 record ends with these two fields, under the same bits that AC1009 uses. Versions
  // before it end without them.
  if (v == kVersionAC1006) return PutOptionalDouble(dim.horizontal, 0x2000) && PutExtrusion(header, 0x4000);
  if (!late) return 1;
  if (!PutOptionalDouble(dim.extensionAngle, 0x200) || !PutOptionalDouble(dim.textRotation, 0x400) ||
      !PutOptionalDouble(dim.angle, 0x1000) || !PutOptionalDouble(dim.horizontal, 0x2000) ||
      !PutExtrusion(header, 0x4000))
    return 0;
  // 65535 stands for no dimension style. Index 0 is a real entry and is stored with its bit, which
  // is why PutOptionalShort would not do here.
  const u16 style = u16(gToolkitContext->entity.dimStyleIndex);
  if (style == 65535) return 1;
  r12.optionWord |= 0x8000;
  return PutRecordShort(style);
}

i16 DwgR12PutViewport(const EntityHeader&, const EntityData& data) {
  const ViewportData& viewport = data.viewport;
  // The number comes from the shared state, so viewports are numbered in the order they are
  // written. None of these fields is optional, and no option bit is set.
  DwgR12HeaderState& r12 = State();
  return PutRecord3dPoint(viewport.centre) && PutRecordDouble(viewport.width) && PutRecordDouble(viewport.height) &&
         PutRecordShort(r12.viewportNumber++);
}

using TypeWriter = i16 (*)(const EntityHeader&, const EntityData&);

// The type's field writer, or null for a type with no fields in this version.
TypeWriter WriterOf(i16 type, i16 version) {
  // A null result is not an error: the record goes out with its common fields alone, as for the
  // ENDBLK that DwgR12WriteFakeBlock writes.
  switch (type) {
    case kEntityLine: return DwgR12PutLine;
    case kEntityPoint: return DwgR12PutPoint;
    case kEntityCircle: return DwgR12PutCircle;
    case kEntityShape: return DwgR12PutShape;
    case kEntityText: return DwgR12PutText;
    case kEntityArc: return DwgR12PutArc;
    case kEntityTrace:
    case kEntitySolid: return DwgR12PutCorners;
    case kEntityBlock: return DwgR12PutBlock;
    case kEntityInsert: return DwgR12PutInsert;
    case kEntityAttdef: return DwgR12PutAttdef;
    case kEntityAttrib: return DwgR12PutAttrib;
    case kEntitySeqEnd: return DwgR12PutSeqend;
    case kEntityPolyline: return DwgR12PutPolyline;
    case kEntityVertex: return DwgR12PutVertex;
    case kEntity3dLine: return version >= kVersionAC1003 ? DwgR12Put3dLine : nullptr;
    case kEntity3dFace: return version >= kVersionAC1003 ? DwgR12Put3dFace : nullptr;
    case kEntityDimension: return version >= kVersionAC1003 ? DwgR12PutDimension : nullptr;
    case kEntityViewport: return version >= kVersionAC1009 ? DwgR12PutViewport : nullptr;
    default: return nullptr;
  }
}

}  // namespace

// A value of -0.0 compares equal to 0.0 and is left out too.
i16 PutOptionalDouble(double value, u16 bit) { return PutUnlessDefault(value, 0.0, bit); }

i16 PutOptionalShort(u16 value, u16 bit) {
  if (value == 0) return 1;
  State().optionWord |= bit;
  return PutRecordShort(value);
}

i16 PutOptionalByte(u8 value, u16 bit) {
  if (value == 0) return 1;
  State().optionWord |= bit;
  return PutByte(value);
}

i16 DwgR12PutPointAndZ(const double point[3], u16 bit) { return Put2d(point) && PutOptionalDouble(point[2], bit); }

i16 DwgR12PutDimPoint(const double point[3]) {
  return Version() >= kVersionAC1006 ? PutRecord3dPoint(point) : Put2d(point);
}

// Appends the bytes alone; the length word in front of them is the caller's to write.
i16 DwgR12PutXData() { return PutRecordBytes(XDataBufferBytes(), XDataBufferLength()); }

i16 DwgR12WriteEntity(Drawing* context, const EntityHeader& header, const EntityData& data) {
  ToolkitContext& toolkit = *gToolkitContext;
  // Must come before the first helper call, because State() and Version() go through it. Flags and
  // option word are cleared below so that no bit of the previous entity reaches this record.
  toolkit.writeContext = context;
  const i16 v = context->outputVersion;
  const EntityScratch& slots = toolkit.entity;
  DwgR12HeaderState& r12 = context->r12;
  r12.entityFlags = 0;
  r12.optionWord = 0;
  StartR12Record(0);
  // Flags, length and option word go in as zeros to hold their places, since they are known only
  // after the last field.
  const u8 head[4] = {u8(header.type), 0, 0, 0};
  if (!PutRecordBytes(head, 4) || !PutRecordShort(u16(slots.layerIndex)) || !PutRecordShort(0)) return 0;

  // AC1009: the extra flags, with the extended data behind them.
  const u16 paperSpace = v >= kVersionAC1009 && (header.flags & kEntityPaperSpace) ? 1 : 0;
  const bool xdata = v >= kVersionAC1009 && header.xdata;
  const u32 xdataLength = xdata ? XDataBufferLength() : 0;
  // Either use needs the extra byte. The paper-space bit is left out at this point and added in
  // place further down, when its word is appended behind the handle.
  if (xdata || paperSpace) {
    r12.entityFlags |= kFlagExtra;
    if (!PutByte(xdata ? kExtraXData : 0)) return 0;
    if (xdata && (!PutRecordShort(0) || !DwgR12PutXData())) return 0;
  }
  // Colour 256 means ByLayer and is expressed by leaving the field out.
  if (header.colour != 256) {
    r12.entityFlags |= kFlagColour;
    if (!PutByte(u8(header.colour))) return 0;
  }
  if (slots.linetypeIndex != kByLayerNew) {
    r12.entityFlags |= kFlagLinetype;
    // AC1009 takes the index in two bytes. Older versions have one byte, in which 255 stands for
    // ByBlock.
    const i16 index = slots.linetypeIndex;
    if (!(v >= kVersionAC1009 ? PutRecordShort(u16(index)) : PutByte(index == kByBlockNew ? 255 : u8(index))))
      return 0;
  }
  const double elevation = Elevation(header, data);
  // A LINE starting at z 5 gets 5.0 here before AC1006. From AC1006 on it is passed over, because
  // DwgR12PutLine stores the z itself.
  if (elevation != 0.0 && !(v >= kVersionAC1006 && OwnZ(header.type))) {
    r12.entityFlags |= kFlagElevation;
    if (!PutRecordDouble(elevation)) return 0;
  }
  if (header.thickness != 0.0) {
    r12.entityFlags |= kFlagThickness;
    if (!PutRecordDouble(header.thickness)) return 0;
  }
  if (v >= kVersionAC1006 && r12.handlesFlag) {
    // Leading zero bytes are dropped and the count goes first: a handle of six zero bytes, 01 and
    // 2F gives first = 6 and is stored as 02 01 2F. An all-zero handle gives a count of 0 and no
    // bytes.
    int first = 0;
    while (first < 8 && header.handle.bytes[first] == 0) ++first;
    r12.entityFlags |= kFlagHandle;
    if (!PutByte(u8(8 - first)) || !PutRecordBytes(header.handle.bytes + first, u32(8 - first))) return 0;
  }
  if (paperSpace) {
    r12.entityFlags |= kFlagExtra;
    RecordBytes()[kExtraAt] |= kExtraPaperSpace;
    if (!PutRecordShort(paperSpace)) return 0;
  }
  if (const TypeWriter writer = WriterOf(header.type, v); writer && !writer(header, data)) return 0;

  const bool late = v >= kVersionAC1009;
  // The AC1009 length includes the two CRC bytes that are still to come, so 40 bytes so far are
  // stored as 42. The test precedes the cast to 16 bits, which would cut a longer value without
  // notice.
  const u32 length = RecordLength() + (late ? 2 : 0);
  if (length > 0xFFFF) return Fail(kErrOutputWriteFailed, "an entity record is longer than its length field holds");
  StoreWord(kLengthAt, u16(length));
  StoreWord(kOptionAt, r12.optionWord);
  RecordBytes()[kFlagsAt] = r12.entityFlags;
  if (late) {
    // Fits in 16 bits, because the extended data is part of a record whose whole length has just
    // been checked. It must be in place before the CRC is taken, as must the other stored words.
    if (xdata) StoreWord(kXDataLengthAt, u16(xdataLength));
    if (!PutRecordShort(Crc16(kObjectCrcSeed, RecordBytes(), length - 2))) return 0;
    // The offset has to be noted before the write below, while the file position is still the
    // start of the record.
    if (header.type == kEntityViewport && !NoteViewportOffset(context, i32(std::ftell(context->output)))) return 0;
  }
  return WriteBytes(RecordBytes(), u16(length), context);
}

}  // namespace toolkit
