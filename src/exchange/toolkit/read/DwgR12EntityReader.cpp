/*
 * Reads one entity at a time from a DWG file of AC1009 or before into a header, a union of type
 * data and the context's scratch fields. DwgR12ReadEntity drives it: the head reader loads the
 * whole record into the input buffer, jump records are followed, extended data is taken, and the
 * body reader decodes the shared fields before handing over to the reader of the type. The steps
 * must keep that order, because the fields carry no tags and each is found only by having read the
 * ones before it. The record head in gHead, the raw record and the scratch belong to the latest
 * record, so only one entity can be in progress. The drawing's r12 state carries what spans
 * records: pending SEQENDs, erased owners and byte counts.
 */
#include "DwgR12EntityReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12FileLayout.h"
#include "DwgTableSlots.h"
#include "EntityRecords.h"
#include "RawReaders.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Entity flags of the record's second byte.
enum : u8 {
  kFlagColour = 0x01,
  kFlagLinetype = 0x02,
  // Has two meanings: an elevation is stored in the record, or, for LINE, POINT, 3DLINE and 3DFACE
  // from AC1006 on, the z values are left out and no elevation is stored either.
  kFlagElevation = 0x04,
  kFlagThickness = 0x08,
  kFlagHandle = 0x20,
  kFlagExtra = 0x40,
  // Looked at for an INSERT alone; a POLYLINE expects its VERTEX records and SEQEND without it.
  kFlagFollow = 0x80,
};
// Extra flags: extended data follows; a paper-space word follows.
enum : u8 { kExtraXData = 0x02, kExtraPaperSpace = 0x04 };
// The top bit of the type byte; the low seven bits still give the type, so an erased entity can be
// read like another.
constexpr u8 kErasedBit = 0x80;
constexpr i16 kJumpType = 18;
constexpr u32 kHeadBytes = 4;         // type, entity flags, length
// Either way it is 4 + 4 bytes: layer index and option word are two bytes each, a jump's address
// is four.
constexpr u32 kLeastRecord = 8;       // with the layer index and option word, or a jump's address
// The low 26 bits of a jump's address word are the offset; the bits above are dropped before it is
// used.
constexpr u32 kAddressBits = 0x03FFFFFF;
// The top bit of a 32-bit address. Jumps outside blocks use it to count from the extras section,
// stored viewport positions to count from the entities section.
constexpr u32 kRelativeAddress = 0x80000000;
constexpr double kLeastScale = 1e-12;
// An index no linetype table slot should be taken for; the body reader sets it before it looks for
// a stored linetype.
constexpr i16 kLinetypeByLayer = 32767;
constexpr i16 kLinetypeByBlock = 32766;

// The head of the record read last, and what its body's points take from it.
struct RecordHead {
  u8 entityFlags;
  u8 extraFlags;
  u16 option;
  u32 address;       // of a jump record
  double elevation;
};
// Filled by DwgR12ReadEntityHead, except the elevation, which DwgR12ReadEntityBody sets. The type
// readers depend on both having run for the same record.
RecordHead gHead;

vlcore::ByteReader& Record() { return gToolkitContext->rawRecord; }
EntityScratch& Scratch() { return gToolkitContext->entity; }

// Passes on the result of Fail, so that a reader can record its reason and give up in one
// statement.
i16 Damaged(const char* reason) { return Fail(kErrEntityBeyondSection, reason); }

bool Option(u16 bit) { return (gHead.option & bit) != 0; }
double Double() { return ReadRawDouble(); }
// Reads from the record only when the bit is set. A field whose bit is clear takes no bytes, so
// calls must stand in the order the fields are stored.
double OptionalDouble(u16 bit, double fallback = 0.0) { return Option(bit) ? ReadRawDouble() : fallback; }

// 2RD with the elevation as z.
void FlatPoint(double point[3]) {
  ReadRaw2dPoint(point);
  point[2] = gHead.elevation;
}

// A counted text of the record cut to the field: names and texts never overrun what holds them.
void CountedText(char* target, std::size_t capacity) {
  // The length is signed, so a negative one is refused before it could turn into a huge unsigned
  // count.
  const i16 length = Record().S16();
  const unsigned char* bytes = length >= 0 ? Record().Take(u32(length)) : nullptr;
  if (!bytes) {
    if (Record().ok()) Record().Fail("a text's length is negative");
    target[0] = 0;
    return;
  }
  // Take has already consumed the full length, so cutting the copy does not shift later fields. A
  // text of 40 bytes for a 32-byte field keeps 31 and the terminating zero.
  const std::size_t kept = std::size_t(length) < capacity ? std::size_t(length) : capacity - 1;
  std::memcpy(target, bytes, kept);
  target[kept] = 0;
}

// A counted text whose length the field bounds: longer ones are damage (error callback 5).
bool BoundedText(char* target, std::size_t capacity) {
  return ReadCountedString(target, i16(capacity - 1)) == 1;
}

// Sets kEntityExtruded only for a direction other than exactly (0, 0, 1). A stored (0, 0, 0)
// becomes (0, 0, -1) first and so ends up flagged.
void ReadExtrusion(EntityHeader* header) {
  ReadRaw3dPoint(header->extrusion);
  double* e = header->extrusion;
  // A zero vector gives no plane to the entity's points; it is read as the R13/R14 reader reads
  // it, the plane seen from below.
  if (e[0] == 0.0 && e[1] == 0.0 && e[2] == 0.0) e[2] = -1.0;
  if (e[0] == 0.0 && e[1] == 0.0 && e[2] == 1.0)
    header->flags &= u8(~kEntityExtruded);
  else
    header->flags |= kEntityExtruded;
}

// Without a stored extrusion the header keeps the (0, 0, 1) that DwgR12ReadEntityBody gave it.
// Below the version the bit is not consulted, and no bytes are consumed.
void OptionalExtrusion(EntityHeader* header, u16 bit, i16 version, i16 from = kVersionAC1006) {
  if (version >= from && Option(bit)) ReadExtrusion(header);
}

i16 Version(const Drawing* drawing) { return drawing->version; }
bool Late(const Drawing* drawing) { return drawing->version >= kVersionAC1006; }

// ---- Type fields ----

// The z stored after a point from AC1006 on, unless the entity flags say every z is left out.
void StoredZ(const Drawing* drawing, double point[3]) {
  if (Late(drawing) && !(gHead.entityFlags & kFlagElevation)) point[2] = Double();
}

// Before AC1006 both ends take the record's elevation as z. From AC1006 on each end is followed by
// its own z, or, with the elevation flag set, both stay at 0.
i16 DwgR12ReadLine(Drawing* drawing, EntityHeader* header, EntityData* data) {
  LineData& line = data->line;
  FlatPoint(line.start);
  StoredZ(drawing, line.start);
  FlatPoint(line.end);
  StoredZ(drawing, line.end);
  OptionalExtrusion(header, 0x01, Version(drawing));
  return 1;
}

i16 DwgR12ReadPoint(Drawing* drawing, EntityHeader* header, EntityData* data) {
  PointData& point = data->point;
  FlatPoint(point.location);
  StoredZ(drawing, point.location);
  OptionalExtrusion(header, 0x01, Version(drawing));
  point.xAxisAngle = Late(drawing) ? OptionalDouble(0x02) : 0.0;
  return 1;
}

double Radius() {
  // A negative radius is read as 0 rather than failing the entity.
  const double radius = Double();
  return radius < 0.0 ? 0.0 : radius;
}

i16 DwgR12ReadCircle(Drawing* drawing, EntityHeader* header, EntityData* data) {
  FlatPoint(data->circle.centre);
  data->circle.radius = Radius();
  OptionalExtrusion(header, 0x01, Version(drawing));
  return 1;
}

i16 DwgR12ReadShape(Drawing* drawing, EntityHeader* header, EntityData* data) {
  ShapeData& shape = data->shape;
  FlatPoint(shape.insertion);
  shape.size = Double();
  shape.number = Record().U8();
  shape.rotation = OptionalDouble(0x01);
  // The style is only a table index here, so it goes to the scratch instead of the shape's data.
  Scratch().textStyleIndex = Record().U8();
  shape.xScale = OptionalDouble(0x04, 1.0);
  shape.oblique = OptionalDouble(0x08);
  OptionalExtrusion(header, 0x10, Version(drawing));
  return 1;
}

// The options TEXT, ATTDEF and ATTRIB share, announced from the bit b on.
void DwgR12ReadTextOptions(Drawing* drawing, EntityHeader* header, TextOptions* options, u16 b) {
  // Each option's bit is a shift of b, so one routine serves different layouts. TEXT passes 0x01,
  // putting the extrusion at 0x80 and the vertical alignment at 0x100; ATTDEF and ATTRIB pass
  // 0x02, because 0x01 announces their field length, and so use 0x100 and 0x200.
  options->rotation = OptionalDouble(b);
  options->xScale = OptionalDouble(u16(b << 1), 1.0);
  options->oblique = OptionalDouble(u16(b << 2));
  if (Option(u16(b << 3))) Scratch().textStyleIndex = Record().U8();
  options->generationFlags = Option(u16(b << 4)) ? Record().U8() : 0;
  options->horizontal = Option(u16(b << 5)) ? Record().U8() : 0;
  if (Option(u16(b << 6))) ReadRaw2dPoint(options->alignment);
  OptionalExtrusion(header, u16(b << 7), Version(drawing));
  // The version is tested first: before AC1009 the bit is ignored and no byte is read for it.
  options->vertical = Version(drawing) >= kVersionAC1009 && Option(u16(b << 8)) ? Record().U8() : 0;
}

i16 DwgR12ReadText(Drawing* drawing, EntityHeader* header, EntityData* data) {
  TextData& text = data->text;
  FlatPoint(text.insertion);
  text.options.height = Double();
  if (!BoundedText(text.text, sizeof text.text)) return Damaged("a TEXT's text is longer than its field");
  DwgR12ReadTextOptions(drawing, header, &text.options, 0x01);
  return 1;
}

i16 DwgR12ReadArc(Drawing* drawing, EntityHeader* header, EntityData* data) {
  ArcData& arc = data->arc;
  FlatPoint(arc.centre);
  arc.radius = Radius();
  arc.startAngle = Double();
  arc.endAngle = Double();
  OptionalExtrusion(header, 0x01, Version(drawing));
  return 1;
}

i16 DwgR12ReadTraceOrSolid(Drawing* drawing, EntityHeader* header, EntityData* data) {
  // The four corners are stored as x and y alone and share the record's elevation as z.
  for (auto& corner : data->corners.corners) FlatPoint(corner);
  OptionalExtrusion(header, 0x01, Version(drawing));
  return 1;
}

i16 DwgR12ReadBlockBegin(Drawing* drawing, EntityHeader*, EntityData* data) {
  BlockData& block = data->block;
  FlatPoint(block.base);
  // The value must still be read, or the path and name after it would be decoded from the wrong
  // bytes.
  if (Late(drawing) && Option(0x01)) Double();  // stored, not kept
  if (Version(drawing) < kVersionAC1009) return 1;
  if (Option(0x02)) CountedText(block.path, sizeof block.path);
  if (Option(0x04)) CountedText(block.name, sizeof block.name);
  return 1;
}

// An ENDBLK has no fields of its own, but needs a reader: without one ReaderOf would call its type
// invalid and the run would end.
i16 DwgR12ReadEndBlock(Drawing*, EntityHeader*, EntityData*) { return 1; }

// A scale of practically zero would flatten the block and could not be inverted, so it is read as
// 1. The size alone is tested: -1.0, a mirrored insert, is kept.
double Scale(u16 bit) {
  const double scale = OptionalDouble(bit, 1.0);
  return std::fabs(scale) < kLeastScale ? 1.0 : scale;
}

i16 DwgR12ReadInsert(Drawing* drawing, EntityHeader* header, EntityData* data) {
  InsertData& insert = data->insert;
  // Kept as an index in the scratch, as the insert's own data has no block yet.
  Scratch().blockIndex = Record().S16();
  FlatPoint(insert.insertion);
  insert.attributesFollow = gHead.entityFlags & kFlagFollow ? 1 : 0;
  insert.scale[0] = Scale(0x01);
  insert.scale[1] = Scale(0x02);
  // The rotation is stored between the y and the z scale, so this line cannot be moved below the
  // three scales.
  insert.rotation = OptionalDouble(0x04);
  insert.scale[2] = Scale(0x08);
  insert.columns = Option(0x10) ? Record().S16() : i16(1);
  insert.rows = Option(0x20) ? Record().S16() : i16(1);
  insert.columnSpacing = OptionalDouble(0x40);
  insert.rowSpacing = OptionalDouble(0x80);
  OptionalExtrusion(header, 0x100, Version(drawing));
  // Tells DwgR12ReadSeqEnd that the SEQEND closing the attributes carries its owner's offset, and
  // PassOverErased that this insert has records depending on it.
  if (insert.attributesFollow) drawing->r12.followPending = 1;
  return 1;
}

i16 DwgR12ReadAttDef(Drawing* drawing, EntityHeader* header, EntityData* data) {
  AttdefData& attdef = data->attdef;
  FlatPoint(attdef.front.insertion);
  attdef.front.options.height = Double();
  if (!BoundedText(attdef.value, sizeof attdef.value) || !BoundedText(attdef.prompt, sizeof attdef.prompt) ||
      !BoundedText(attdef.tag, sizeof attdef.tag))
    return Damaged("an ATTDEF's text is longer than its field");
  attdef.front.flags = Record().U8();
  // Read as a signed byte and widened, so a stored 0xFF becomes -1, not 255.
  attdef.front.fieldLength = Option(0x01) ? i16(Record().S8()) : i16(0);
  DwgR12ReadTextOptions(drawing, header, &attdef.front.options, 0x02);
  return 1;
}

i16 DwgR12ReadAttrib(Drawing* drawing, EntityHeader* header, EntityData* data) {
  AttribData& attrib = data->attrib;
  FlatPoint(attrib.front.insertion);
  attrib.front.options.height = Double();
  if (!BoundedText(attrib.value, sizeof attrib.value) || !BoundedText(attrib.tag, sizeof attrib.tag))
    return Damaged("an ATTRIB's text is longer than its field");
  attrib.front.flags = Record().U8();
  attrib.front.fieldLength = Option(0x01) ? i16(Record().S8()) : i16(0);
  DwgR12ReadTextOptions(drawing, header, &attrib.front.options, 0x02);
  return 1;
}

i16 DwgR12ReadSeqEnd(Drawing* drawing, EntityHeader*, EntityData*) {
  // Those four bytes are expected only when a POLYLINE or an INSERT with attributes has left a
  // SEQEND pending. Clearing the mark afterwards keeps it from reaching a later SEQEND.
  if (drawing->r12.followPending) Record().Skip(4);  // the owner's offset
  drawing->r12.followPending = 0;
  return 1;
}

i16 DwgR12ReadPolyline(Drawing* drawing, EntityHeader* header, EntityData* data) {
  PolylineData& polyline = data->polyline;
  polyline.elevation = gHead.elevation;
  polyline.flags = Option(0x01) ? i16(Record().U8()) : i16(0);
  polyline.startWidth = OptionalDouble(0x02);
  polyline.endWidth = OptionalDouble(0x04);
  // The widths are cleared after being read, not skipped, so that the fields behind them are still
  // found.
  if (polyline.flags & 0x08) polyline.startWidth = polyline.endWidth = 0.0;  // a 3D polyline has none
  if (Late(drawing)) {
    OptionalExtrusion(header, 0x08, Version(drawing));
    // These five words are stored in the order of their bits, and only those announced are
    // present. With options 0x10 and 0x80, two words are read, into mCount and nDensity, and the
    // others become 0.
    for (auto [value, bit] : {std::pair{&polyline.mCount, 0x10}, {&polyline.nCount, 0x20}, {&polyline.mDensity, 0x40},
                              {&polyline.nDensity, 0x80}, {&polyline.curveType, 0x100}})
      *value = Option(u16(bit)) ? Record().S16() : i16(0);
  }
  drawing->r12.followPending = 1;
  return 1;
}

i16 DwgR12ReadVertex(Drawing* drawing, EntityHeader* header, EntityData* data) {
  VertexData& vertex = data->vertex;
  const i16 version = Version(drawing);
  // A face record of a polyface mesh has no location, and its bits from 0x20 up announce vertex
  // indices where an ordinary vertex has its extrusion at 0x20.
  const bool face = version >= kVersionAC1009 && Option(0x4000);
  if (!face) FlatPoint(vertex.location);
  if (Option(0x01)) {
    vertex.startWidth = Double();
    // Tells a stored width of 0 from one that was not stored, which the number alone could not.
    vertex.startWidthGiven = 1;
  }
  if (Option(0x02)) {
    vertex.endWidth = Double();
    vertex.endWidthGiven = 1;
  }
  vertex.bulge = OptionalDouble(0x04);
  vertex.flags = Option(0x08) ? i16(Record().U8()) : i16(0);
  vertex.tangent = OptionalDouble(0x10);
  if (!face) {
    OptionalExtrusion(header, 0x20, version);
    return 1;
  }
  vertex.faceCount = 0;
  // Up to four indices, for the bits 0x20, 0x40, 0x80 and 0x100, are packed together: with 0x20
  // and 0x80 set they land in faces[0] and faces[1] and faceCount is 2.
  for (u16 bit = 0x20; bit <= 0x100; bit = u16(bit << 1))
    if (Option(bit)) vertex.faces[vertex.faceCount++] = Record().S16();
  return 1;
}

// A 3DLINE arrives as a LINE.
i16 DwgR12Read3dLine(Drawing* drawing, EntityHeader* header, EntityData* data) {
  // Changed before any return, so callers see a LINE in every version. The body reader has picked
  // this reader and settled the elevation by the original type before then.
  header->type = kEntityLine;
  const i16 version = Version(drawing);
  if (version == kVersionAC1002) return 1;
  if (version >= kVersionAC1006) return DwgR12ReadLine(drawing, header, data);
  LineData& line = data->line;
  FlatPoint(line.start);
  // Before AC1006 each end has its own option bit for a z; without it the end keeps the elevation.
  if (Option(0x01)) line.start[2] = Double();
  FlatPoint(line.end);
  if (Option(0x02)) line.end[2] = Double();
  return 1;
}

i16 DwgR12Read3dFace(Drawing* drawing, EntityHeader*, EntityData* data) {
  FaceData& face = data->face;
  const i16 version = Version(drawing);
  if (version == kVersionAC1002) return 1;
  // Before AC1006 the bits 0x01, 0x02, 0x04 and 0x08 announce the z of corners 0 to 3. From AC1006
  // on the entity flags decide for all four at once, and 0x01 announces the invisible edges
  // instead.
  for (int i = 0; i < 4; ++i) {
    FlatPoint(face.corners[i]);
    if (version >= kVersionAC1006)
      StoredZ(drawing, face.corners[i]);
    else if (Option(u16(1 << i)))
      face.corners[i][2] = Double();
  }
  if (version >= kVersionAC1006 && Option(0x01)) face.invisibleEdges = Record().S16();
  return 1;
}

// A dimension point: x and y, and from AC1006 on its z.
void DimPoint(const Drawing* drawing, double point[3]) {
  FlatPoint(point);
  if (Late(drawing)) point[2] = Double();
}

i16 DwgR12ReadDimension(Drawing* drawing, EntityHeader* header, EntityData* data) {
  DimensionData& dim = data->dimension;
  const i16 version = Version(drawing);
  if (version == kVersionAC1002) return 1;
  // Replaces the -1 set by DwgR12ReadDimensionDefaults, which remains for an AC1002 dimension as
  // nothing is read from it.
  Scratch().blockIndex = Record().S16();
  DimPoint(drawing, dim.definition);
  FlatPoint(dim.textMid);
  dim.point12Given = Option(0x01) ? 1 : 0;
  if (dim.point12Given) FlatPoint(dim.insertion);
  if (Option(0x02)) dim.type = Record().U8();
  if (Option(0x04) && !BoundedText(dim.text, sizeof dim.text))
    return Damaged("a DIMENSION's text is longer than its field");
  if (Option(0x08)) DimPoint(drawing, dim.point13);
  if (Option(0x10)) DimPoint(drawing, dim.point14);
  if (Option(0x20)) DimPoint(drawing, dim.point15);
  if (Option(0x40)) {
    ReadRaw2dPoint(dim.point16);
    // This point is stored without a z. From AC1006 on it takes that of the insertion point, which
    // is 0 when no insertion was given.
    dim.point16[2] = Late(drawing) ? dim.insertion[2] : gHead.elevation;
  }
  dim.leaderLength = OptionalDouble(0x80);
  dim.rotation = OptionalDouble(0x100);
  // An AC1006 record goes straight from the rotation to the horizontal direction; the bits 0x200
  // to 0x1000 announce fields from AC1009 on only.
  if (version == kVersionAC1006) {
    dim.horizontal = OptionalDouble(0x2000);
    OptionalExtrusion(header, 0x4000, version);
  } else if (version >= kVersionAC1009) {
    dim.extensionAngle = OptionalDouble(0x200);
    dim.textRotation = OptionalDouble(0x400);
    if (Option(0x800)) Double();  // stored, not kept
    dim.angle = OptionalDouble(0x1000);
    dim.horizontal = OptionalDouble(0x2000);
    OptionalExtrusion(header, 0x4000, version);
    if (Option(0x8000)) Scratch().dimStyleIndex = Record().S16();
  }
  return 1;
}

i16 DwgR12ReadViewport(Drawing* drawing, EntityHeader*, EntityData* data) {
  ViewportData& viewport = data->viewport;
  // A provisional value: NumberViewport sets the status again after the body has been read.
  viewport.status = 0;
  if (Version(drawing) < kVersionAC1009) return 1;
  ReadRaw3dPoint(viewport.centre);
  viewport.width = Double();
  viewport.height = Double();
  viewport.identifier = Record().S16();
  return 1;
}

using TypeReader = i16 (*)(Drawing*, EntityHeader*, EntityData*);

// The reader of a valid type, null for the invalid ones (0, 5, 6, 10, above 24) and the jump.
TypeReader ReaderOf(i16 type) {
  switch (type) {
    case kEntityLine: return DwgR12ReadLine;
    case kEntityPoint: return DwgR12ReadPoint;
    case kEntityCircle: return DwgR12ReadCircle;
    case kEntityShape: return DwgR12ReadShape;
    case kEntityText: return DwgR12ReadText;
    case kEntityArc: return DwgR12ReadArc;
    case kEntityTrace:
    case kEntitySolid: return DwgR12ReadTraceOrSolid;
    case kEntityBlock: return DwgR12ReadBlockBegin;
    case kEntityEndBlock: return DwgR12ReadEndBlock;
    case kEntityInsert: return DwgR12ReadInsert;
    case kEntityAttdef: return DwgR12ReadAttDef;
    case kEntityAttrib: return DwgR12ReadAttrib;
    case kEntitySeqEnd: return DwgR12ReadSeqEnd;
    case kEntityPolyline: return DwgR12ReadPolyline;
    case kEntityVertex: return DwgR12ReadVertex;
    case kEntity3dLine: return DwgR12Read3dLine;
    case kEntity3dFace: return DwgR12Read3dFace;
    case kEntityDimension: return DwgR12ReadDimension;
    case kEntityViewport: return DwgR12ReadViewport;
    default: return nullptr;
  }
}

// The fields every type starts from.
void TypeDefaults(i16 type, EntityData* data) {
  // Clears the whole union, so nothing of the previous entity shows through in fields that this
  // record leaves out. The cases below then set what must not start at 0.
  std::memset(data, 0, sizeof *data);
  switch (type) {
    case kEntityShape: data->shape.xScale = 1.0; break;
    case kEntityText: data->text.options.xScale = 1.0; break;
    case kEntityAttdef: data->attdef.front.options.xScale = 1.0; break;
    case kEntityAttrib: data->attrib.front.options.xScale = 1.0; break;
    case kEntityInsert:
      data->insert.scale[0] = data->insert.scale[1] = data->insert.scale[2] = 1.0;
      data->insert.rows = data->insert.columns = 1;
      break;
    case kEntityPolyline: DwgR12PolylineDefaults(&data->polyline); break;
    case kEntityVertex: DwgR12VertexDefaults(&data->vertex); break;
    case kEntityDimension: DwgR12ReadDimensionDefaults(&data->dimension); break;
    default: break;
  }
}

// Erased entities stay in the file but are no part of the drawing: the loader is told to pass
// them over, and an erased POLYLINE or INSERT takes its VERTEX or ATTRIB records and its SEQEND
// with it. A block's BLOCK and ENDBLK frame its definition and are kept.
void PassOverErased(Drawing* drawing, i16 type) {
  DwgR12HeaderState& state = drawing->r12;
  EntityScratch& scratch = Scratch();
  const bool sub = type == kEntityVertex || type == kEntityAttrib || type == kEntitySeqEnd;
  if (state.erasedOwner && sub) {
    scratch.skip = 1;
    if (type == kEntitySeqEnd) state.erasedOwner = 0;
    return;
  }
  // An entity that is not a sub-entity ends the owner's reach, so a missing SEQEND cannot make the
  // rest of the run disappear.
  state.erasedOwner = 0;
  if (!scratch.erased || type == kEntityBlock || type == kEntityEndBlock) return;
  scratch.skip = 1;
  // A POLYLINE, and an INSERT whose attributes follow, leave the SEQEND they owe pending.
  if (state.followPending) state.erasedOwner = 1;
}

// The VIEWPORT's number and shared fields from the viewport-entity record that names its file
// position; status -1 when none does. The file position is kept.
i16 NumberViewport(Drawing* drawing, EntityData* data, i32 position) {
  DwgR12HeaderState& state = drawing->r12;
  ViewportData& viewport = data->viewport;
  // Stays when the table is empty or no record matches; the name and other shared fields then keep
  // their zeros.
  viewport.status = -1;
  const i32 count = state.tableCounts[kR12Vx];
  if (count <= 0) return 1;
  const u32 here = BufferedFileTell(drawing->file);
  // The chain gives the numbers; DwgStartViewportEntities follows it and seeks to the table.
  if (!DwgStartViewportEntities(drawing)) return 0;
  for (i32 i = 0; i < count; ++i) {
    ViewportEntityRecord record{};
    if (!DwgReadViewportEntityRecord(drawing, &record)) return 0;
    // The test for -1 comes first because that value marks a record without an entity, and would
    // otherwise be turned into a position relative to the entities section. The first match wins.
    if (record.entityPosition == -1 || DwgR12ViewportPosition(drawing, record.entityPosition) != position) continue;
    viewport.on = record.data.on;
    viewport.status = record.data.status;
    viewport.deleted = record.data.deleted;
    viewport.word = record.data.word;
    std::memcpy(viewport.name, record.data.name, sizeof viewport.name);
    break;
  }
  BufferedFileSeek(drawing->file, i32(here), SEEK_SET);
  return 1;
}

}  // namespace

// A stored value with its top bit set is an offset from the entities section: 0x80000064 with
// entitiesStart 1000 gives 100 + 1000 = 1100. The 64-bit result keeps the sum from overflowing.
i64 DwgR12ViewportPosition(const Drawing* drawing, i32 stored) {
  if (stored >= 0) return stored;
  return i64(u32(stored) & ~kRelativeAddress) + drawing->r12.entitiesStart;
}

// Peeks at the type byte only and puts the file position back, so it can be called between entity
// reads. A position outside the file gives false without an error.
bool DwgR12ErasedViewportAt(Drawing* drawing, i64 position) {
  BufferedFile* file = drawing->file;
  if (!file || position < 0 || position >= i64(BufferedFileLength(file))) return false;
  const u32 here = BufferedFileTell(file);
  BufferedFileSeek(file, i32(position), SEEK_SET);
  u8 type = 0;
  const bool read = BufferedFileRead(&type, 1, 1, file) == 1;
  BufferedFileSeek(file, i32(here), SEEK_SET);
  return read && type == (kErasedBit | kEntityViewport);
}

// Besides clearing the data it sets two scratch indices to -1, where 0 would name a real table
// slot.
void DwgR12ReadDimensionDefaults(DimensionData* dimension) {
  std::memset(dimension, 0, sizeof *dimension);
  Scratch().dimStyleIndex = -1;
  Scratch().blockIndex = -1;
}

void DwgR12PolylineDefaults(PolylineData* polyline) { std::memset(polyline, 0, sizeof *polyline); }

void DwgR12VertexDefaults(VertexData* vertex) { std::memset(vertex, 0, sizeof *vertex); }

i16 DwgR12ReadEntityHead(Drawing* drawing, EntityHeader* header, u8* xdata) {
  ToolkitContext& context = *gToolkitContext;
  BufferedFile* file = drawing->file;
  const u32 at = BufferedFileTell(file);
  const u32 fileLength = BufferedFileLength(file);
  u8 start[kHeadBytes];
  // The sum is formed in 64 bits, since a position near the top of the 32-bit range would wrap and
  // pass the test.
  if (u64(at) + kHeadBytes > fileLength || BufferedFileRead(start, 1, kHeadBytes, file) != kHeadBytes)
    return Damaged("the file ends inside an entity's head");
  const i16 type = i16(start[0] & 0x7F);
  // Leaves without an error number, unlike the damage cases, and with the file four bytes past the
  // start of the head.
  if (type != kJumpType && !ReaderOf(type)) return 0;  // not an entity: the run ends here
  // The length is little-endian and counts the whole record, head included: bytes 0x2C 0x01 give
  // 300, of which 296 are still to be read.
  const u32 length = u32(start[2]) | u32(start[3]) << 8;
  // The length is checked against the read buffer and the file before anything is read.
  if (length < kLeastRecord) return Damaged("an entity record is shorter than its head");
  if (length - kHeadBytes > kInputBufferSize) return Damaged("an entity record is longer than the read buffer");
  if (u64(at) + length > fileLength) return Damaged("an entity record runs past the end of the file");
  // Every byte of the file belongs to one record of a run at most: more means the records loop.
  drawing->r12.runBytes += length;
  if (drawing->r12.runBytes > i64(fileLength)) return Damaged("the entity records of a run loop back");
  // Nor does a byte belong to two block definitions: definitions that begin inside one another
  // would be read over and over.
  if (drawing->r12.readingBlock && (drawing->r12.blockBytes += length) > i64(fileLength))
    return Damaged("the block definitions overlap one another");
  const u32 rest = length - kHeadBytes;
  if (BufferedFileRead(context.inputBuffer, 1, rest, file) != rest)
    return Damaged("the file ends inside an entity record");
  // From here on fields come from the buffer, and the file already stands at the next record.
  // However little of the record a reader uses, the next entity is found.
  BeginRawRecord(rest);

  context.entity.erased = start[0] & kErasedBit ? 1 : 0;
  header->type = type;
  // Cleared as a whole so that a record without an extra-flags byte does not inherit the
  // extended-data or paper-space flag of the one before.
  gHead = RecordHead{};
  gHead.entityFlags = start[1];
  if (xdata) *xdata = 0;
  if (type == kJumpType) {
    // A jump has no layer or options, so its first four bytes after the head are the address.
    // DwgR12ReadEntity follows it.
    gHead.address = Record().U32();
    return 1;
  }
  i16 layer = Record().S16();
  // Only a BLOCK's negative layer index is replaced; for other types it is passed on as stored.
  if (type == kEntityBlock && layer < 0) layer = 0;
  context.entity.layerIndex = layer;
  gHead.option = Record().U16();
  if (gHead.entityFlags & kFlagExtra) gHead.extraFlags = Record().U8();
  if (xdata && (gHead.extraFlags & kExtraXData)) *xdata = 1;
  if (!RawRecordIntact()) return Damaged("an entity record is shorter than its head");
  return 1;
}

i16 DwgR12ReadExtendedData(Drawing*) {
  ToolkitContext& context = *gToolkitContext;
  // The data lies between the extra flags and the colour, so this must be called after the head
  // and before the body whenever the head reports it.
  const u16 size = Record().U16();
  if (!RawRecordIntact()) return Damaged("an entity record ends before its extended data");
  // Checked before the copy, as a 16-bit size can ask for up to 65535 bytes.
  if (size > kObjectBufferSize) return Damaged("an entity's extended data is larger than its buffer");
  const unsigned char* bytes = Record().Take(size);
  if (!bytes) return Damaged("an entity's extended data runs past its record");
  std::memcpy(context.readObjectBuffer, bytes, size);
  context.xdataLength = size;
  return 1;
}

i16 DwgR12ReadEntityBody(Drawing* drawing, EntityHeader* header, EntityData* data) {
  EntityScratch& scratch = Scratch();
  const i16 version = Version(drawing);
  const TypeReader reader = ReaderOf(header->type);
  if (!reader) return 0;
  header->extrusion[0] = header->extrusion[1] = 0.0;
  header->extrusion[2] = 1.0;
  header->linetypeScale = 1.0;
  // One more than the largest value the record's colour byte can hold, so the default differs from
  // every stored colour.
  header->colour = 256;
  header->thickness = 0.0;
  header->handle = Handle{};
  scratch.linetypeIndex = kLinetypeByLayer;
  scratch.textStyleIndex = 0;
  gHead.elevation = 0.0;
  TypeDefaults(header->type, data);

  const u8 flags = gHead.entityFlags;
  vlcore::ByteReader& in = Record();
  if (flags & kFlagColour) header->colour = in.U8();
  if (flags & kFlagLinetype) {
    if (version >= kVersionAC1009) {
      scratch.linetypeIndex = in.S16();
    } else {
      const u8 index = in.U8();
      // Before AC1009 the index is a single byte, in which 255 means by block; it is widened to
      // the value used for two-byte indices.
      scratch.linetypeIndex = index == 255 ? kLinetypeByBlock : i16(index);
    }
  }
  const i16 type = header->type;
  const bool ownZ = type == kEntityLine || type == kEntityPoint || type == kEntity3dLine || type == kEntity3dFace;
  // For the types with their own z from AC1006 on, the flag announces no number here. Reading one
  // would take the first coordinate of the entity.
  if ((flags & kFlagElevation) && !(version >= kVersionAC1006 && ownZ)) gHead.elevation = Double();
  if (flags & kFlagThickness) header->thickness = Double();
  if ((flags & kFlagHandle) && version >= kVersionAC1006) {
    const u8 count = in.U8();
    const unsigned char* bytes = count <= 8 ? in.Take(count) : nullptr;
    if (!bytes) return Damaged("an entity's handle is longer than a handle or than its record");
    // The handle is set against the right end of its eight bytes: a two-byte handle 0x01 0x2F
    // fills bytes 6 and 7 and leaves zeros before them.
    std::memcpy(header->handle.bytes + 8 - count, bytes, count);
  }
  if ((gHead.extraFlags & kExtraPaperSpace) && version >= kVersionAC1009 && (in.U16() & 0x01))
    header->flags |= kEntityPaperSpace;
  if (!reader(drawing, header, data)) return 0;
  // The reads above are not checked one by one; a record that ran out is noticed here, so the data
  // may be used only when this function returns 1.
  if (!RawRecordIntact()) return Damaged("an entity record is shorter than its fields");
  return 1;
}

i16 DwgR12ReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata) {
  DwgR12HeaderState& state = drawing->r12;
  BufferedFile* file = drawing->file;
  i32 position = i32(BufferedFileTell(file));
  // Between the two sections there are no entities of the main run. Positions from extrasStart on
  // are let through, because jumps lead the run there.
  if (!state.readingBlock && position >= state.entitiesEnd && position < state.extrasStart) return 0;
  for (;;) {
    // Set anew for each jump, so it ends as the position of the entity itself and not of the jump
    // that led to it.
    Scratch().filePosition = position;
    if (!DwgR12ReadEntityHead(drawing, header, xdata)) return 0;
    if (header->type != kJumpType) break;
    const u32 address = gHead.address & kAddressBits;
    i64 target = address;
    // In a block the offset counts from the blocks section whatever the top bit says. Outside one,
    // 0x80000120 leads to extrasStart + 0x120, and 0x120 alone is a position in the file.
    if (state.readingBlock)
      target += state.blocksStart;
    else if (gHead.address & kRelativeAddress)
      target += state.extrasStart;
    if (target < 0 || target > i64(BufferedFileLength(file))) {
      Fail(kErrEntityBeyondSection, "a jump record leads beyond the end of the file");
      ReportToCallback(kReasonInconsistentData);
      return 0;
    }
    position = i32(target);
    BufferedFileSeek(file, position, SEEK_SET);
  }
  if (xdata && *xdata && !DwgR12ReadExtendedData(drawing)) return 0;
  if (!DwgR12ReadEntityBody(drawing, header, data)) return 0;
  if (header->type == kEntityViewport && !NumberViewport(drawing, data, position)) return 0;
  PassOverErased(drawing, header->type);
  return 1;
}

i16 DwgR12EntityProgress(Drawing* drawing) {
  DwgR12HeaderState& state = drawing->r12;
  const i64 span = i64(state.entitiesEnd) - state.entitiesStart;
  i64 value = 100;
  // With entities from 1000 to 3000, position 2000 gives 1000 * 100 / 2000 + 1 = 51. The product
  // is formed in 64 bits, as a large file would overflow 32.
  if (span > 0) value = (i64(BufferedFileTell(drawing->file)) - state.entitiesStart) * 100 / span + 1;
  // A position outside the section, as when the run has jumped to the extras, says nothing about
  // progress, so the last value stands. The next test keeps the value from ever going back.
  if (value <= 0 || value > 100) value = state.entityProgress;
  if (value < state.entityProgress) value = state.entityProgress;
  if (value > 100) value = 100;
  state.entityProgress = i16(value);
  return state.entityProgress;
}

}  // namespace toolkit
