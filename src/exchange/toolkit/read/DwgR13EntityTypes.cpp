// Sections: bit helpers, common data and handle data, the built-in types, the object reader.
#include <cmath>
#include <cstring>
#include <vector>

#include "BitReader.h"
#include "BitStreams.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR13EntityReaders.h"
#include "DwgR13FileSections.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13ReadParts.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

using internal::CountFits;
using internal::NoStream;
using internal::StreamOut;

// The state carries more than the read position. DwgR13ReadEntityObject leaves the space mode,
// reactor count, linetype bit and link bit in it for DwgR13ReadEntityCommon, which in turn leaves
// the owner and the two neighbours there.
BitReaderState& State() { return *gToolkitContext->bitReader; }

// ---- Bit helpers ----

double Real() { return internal::ReadReal(); }
// Takes the 16 bits as signed: a stored 65535 becomes -1.
i16 Short() { return i16(ReadBitShort()); }
// The array is taken by reference so that its size is known here; one character is held back for
// the closing zero.
template <std::size_t N>
void Text(char (&buffer)[N]) {
  ReadBitText(buffer, u16(N - 1));
}

// ---- The built-in types ----

i16 ReadLine(EntityHeader* h, EntityData* d) {
  ReadBit3dPoint(d->line.start);
  ReadBit3dPoint(d->line.end);
  h->thickness = Real();
  DwgR13ReadExtrusion(h->extrusion);
  return 1;
}

i16 ReadPoint(EntityHeader* h, EntityData* d) {
  ReadBit3dPoint(d->point.location);
  h->thickness = Real();
  DwgR13ReadExtrusion(h->extrusion);
  d->point.xAxisAngle = Real();
  return 1;
}

// Circle and arc share their layout up to the extrusion; an arc has two angles more.
i16 ReadCircleOrArc(EntityHeader* h, EntityData* d, bool arc) {
  double* centre = arc ? d->arc.centre : d->circle.centre;
  double& radius = arc ? d->arc.radius : d->circle.radius;
  ReadBit3dPoint(centre);
  radius = Real();
  // A negative radius is not refused but becomes 0.
  if (radius < 0) radius = 0.0;
  h->thickness = Real();
  DwgR13ReadExtrusion(h->extrusion);
  if (arc) {
    d->arc.startAngle = Real();
    d->arc.endAngle = Real();
  }
  return 1;
}

// The one stored elevation comes before the corners and becomes the z of each of them, as a corner
// itself stores x and y.
i16 ReadSolidOrTrace(EntityHeader* h, EntityData* d) {
  h->thickness = Real();
  const double elevation = Real();
  for (auto& corner : d->corners.corners) {
    ReadBitRaw2dPoint(corner);
    corner[2] = elevation;
  }
  DwgR13ReadExtrusion(h->extrusion);
  return 1;
}

i16 ReadShape(EntityHeader* h, EntityData* d) {
  ShapeData& s = d->shape;
  ReadBit3dPoint(s.insertion);
  s.size = Real();
  s.rotation = Real();
  s.xScale = Real();
  s.oblique = Real();
  h->thickness = Real();
  // Just the low byte is kept: a stored 257 becomes 1.
  s.number = u8(ReadBitShort());
  DwgR13ReadExtrusion(h->extrusion);
  return 1;
}

// The insertion point of TEXT, ATTDEF and ATTRIB: its z first, then x and y.
void ReadTextInsertion(double insertion[3]) {
  insertion[2] = Real();
  ReadBitRaw2dPoint(insertion);
}

// These three values stand behind the text itself, apart from the options DwgR13ReadTextCommon
// reads before it, so the two reads cannot be joined.
void ReadJustification(TextOptions* o) {
  o->generationFlags = u8(ReadBitShort());
  o->horizontal = u8(ReadBitShort());
  o->vertical = u8(ReadBitShort());
}

i16 ReadText(EntityHeader* h, EntityData* d) {
  ReadTextInsertion(d->text.insertion);
  DwgR13ReadTextCommon(h, &d->text.options);
  Text(d->text.text);
  ReadJustification(&d->text.options);
  return 1;
}

// ATTRIB and ATTDEF have one layout: value, justification, tag, field length and flags in this
// order. They differ in the record that receives them and in the prompt, which ends a definition.
i16 ReadAttribute(EntityHeader* h, EntityData* d, bool definition) {
  AttributeFront& front = definition ? d->attdef.front : d->attrib.front;
  ReadTextInsertion(front.insertion);
  DwgR13ReadTextCommon(h, &front.options);
  if (definition)
    Text(d->attdef.value);
  else
    Text(d->attrib.value);
  ReadJustification(&front.options);
  if (definition)
    Text(d->attdef.tag);
  else
    Text(d->attrib.tag);
  front.fieldLength = Short();
  front.flags = ReadBitRawChar();
  if (definition) Text(d->attdef.prompt);
  return 1;
}

i16 ReadBlock(Drawing* drawing, EntityData* d) {
  BlockData& b = d->block;
  Text(b.name);
  // An anonymous block's name is its kind: "*" and one letter.
  if (b.name[0] == '*' && b.name[1] != 0) b.name[2] = 0;
  // The base point and the path are not read from the BLOCK entity. They come from the entity
  // walk, which must hold the values of this block before the entity is read.
  const DwgR13EntityWalk& walk = drawing->entityWalk;
  std::memcpy(b.base, walk.blockBase, sizeof b.base);
  static_assert(sizeof b.path == sizeof walk.blockPath);
  std::memcpy(b.path, walk.blockPath, sizeof b.path);
  return 1;
}

i16 ReadInsert(EntityHeader* h, EntityData* d, bool minsert) {
  InsertData& in = d->insert;
  ReadBit3dPoint(in.insertion);
  for (double& scale : in.scale) {
    scale = Real();
    // The magnitude is tested, so a mirrored scale such as -0.5 stays, while one that is
    // practically 0 becomes 1.
    if (std::fabs(scale) < 1e-12) scale = 1.0;
  }
  in.rotation = Real();
  DwgR13ReadExtrusion(h->extrusion);
  // ReadTypeHandles uses this value to decide whether the attributes' handles are stored, so it
  // has to be kept as read.
  in.attributesFollow = i16(ReadBit());
  // A plain INSERT is an array of one by one; the zero counts of a MINSERT are brought to the same
  // values below.
  in.columns = in.rows = 1;
  in.columnSpacing = in.rowSpacing = 0;
  if (minsert) {
    in.columns = Short();
    in.rows = Short();
    if (in.columns == 0) in.columns = 1;
    if (in.rows == 0) in.rows = 1;
    in.columnSpacing = Real();
    in.rowSpacing = Real();
  }
  return 1;
}

// The common part of every DIMENSION, then its type's points.
i16 ReadDimension(EntityHeader* h, EntityData* data, u16 objectType) {
  // The type byte is built by adding: 0 or 128 from the common part, then the number of the
  // dimension's type. The common part is the same for the seven object types, and the points
  // behind it differ in number and order.
  DimensionData& d = data->dimension;
  DwgR13ReadExtrusion(h->extrusion);
  ReadBitRaw2dPoint(d.textMid);
  d.textMid[2] = Real();
  // Of these eight bits the last one is used, and it is inverted: 1 gives 0 and 0 gives 128.
  SkipBits(7);
  d.type = ReadBit() ? 0 : 128;
  Text(d.text);
  d.textRotation = Real();
  d.horizontal = Real();
  // Three reals without a place in the record are read to reach the next field.
  for (int i = 0; i < 3; ++i) Real();
  d.angle = Real();
  ReadBitRaw2dPoint(d.insertion);
  // The insertion point stores x and y and shares the elevation of the text's middle point.
  d.insertion[2] = d.textMid[2];
  // An insertion of exactly (0, 0) means that none was given.
  d.point12Given = (d.insertion[0] != 0 || d.insertion[1] != 0) ? 1 : 0;
  switch (objectType) {
    case kR13DimOrdinate:
      ReadBit3dPoint(d.definition);
      ReadBit3dPoint(d.point13);
      ReadBit3dPoint(d.point14);
      // With 128 from the common part and the bit set, the type becomes 128 + 6 + 64 = 198, the
      // largest value it can take here, which still fits a byte.
      d.type = u8(d.type + 6 + ((ReadBitRawChar() & 1) ? 64 : 0));
      break;
    case kR13DimLinear:
    case kR13DimAligned:
      ReadBit3dPoint(d.point13);
      ReadBit3dPoint(d.point14);
      ReadBit3dPoint(d.definition);
      d.extensionAngle = Real();
      // A linear dimension stores one real more than an aligned one.
      if (objectType == kR13DimLinear) d.rotation = Real();
      d.type = u8(d.type + (objectType == kR13DimLinear ? 0 : 1));
      break;
    case kR13DimAngular3:
      ReadBit3dPoint(d.definition);
      ReadBit3dPoint(d.point13);
      ReadBit3dPoint(d.point14);
      ReadBit3dPoint(d.point15);
      d.type = u8(d.type + 5);
      break;
    case kR13DimAngular2:
      ReadBitRaw2dPoint(d.point16);
      ReadBit3dPoint(d.point13);
      ReadBit3dPoint(d.point14);
      ReadBit3dPoint(d.point15);
      ReadBit3dPoint(d.definition);
      d.type = u8(d.type + 2);
      break;
    case kR13DimRadius:
      ReadBit3dPoint(d.definition);
      ReadBit3dPoint(d.point15);
      d.leaderLength = Real();
      d.type = u8(d.type + 4);
      break;
    default:
      // The diameter is the one type left here. It stores point 15 before the definition point,
      // the other way round from the radius.
      ReadBit3dPoint(d.point15);
      ReadBit3dPoint(d.definition);
      d.leaderLength = Real();
      d.type = u8(d.type + 3);
      break;
  }
  return 1;
}

i16 ReadViewport(EntityData* d) {
  ReadBit3dPoint(d->viewport.centre);
  d->viewport.width = Real();
  d->viewport.height = Real();
  d->viewport.status = 0;
  return 1;
}

i16 ReadPolyline(Drawing* drawing, EntityHeader* h, EntityData* d, u16 objectType) {
  PolylineData& p = d->polyline;
  // A 2D polyline leaves its elevation and widths in the entity walk, where ReadVertex takes them
  // up for the vertices that follow. The other kinds leave those values untouched.
  DwgR13EntityWalk& walk = drawing->entityWalk;
  switch (objectType) {
    case kR13Polyline2d:
      p.flags = Short();
      p.curveType = Short();
      p.startWidth = Real();
      p.endWidth = Real();
      // With this bit the stored widths count as 0. This has to happen before they are copied to
      // the walk, so that the vertices compare with the zeroed values.
      if (p.flags & 8) p.startWidth = p.endWidth = 0;
      h->thickness = Real();
      p.elevation = Real();
      DwgR13ReadExtrusion(h->extrusion);
      walk.elevation = p.elevation;
      walk.startWidth = p.startWidth;
      walk.endWidth = p.endWidth;
      break;
    case kR13Polyline3d: {
      const u8 spline = ReadBitRawChar();
      // The lower bit wins when both are set: 1 and 3 give curve type 5, and 2 gives 6.
      p.curveType = (spline & 1) ? 5 : (spline & 2) ? 6 : 0;
      // A stored byte of 1 with a curve type gives 1 + 8 + 4 = 13; without a curve type it gives
      // 9.
      p.flags = i16(ReadBitRawChar() + 8 + (p.curveType ? 4 : 0));
      break;
    }
    case kR13PolyfaceMesh:
      p.mCount = Short();
      p.nCount = Short();
      // A polyface mesh stores two counts and no flags, so its flag value is fixed.
      p.flags = 64;
      break;
    default:
      p.flags = Short();
      p.curveType = Short();
      p.mCount = Short();
      p.nCount = Short();
      p.mDensity = Short();
      p.nDensity = Short();
      break;
  }
  return 1;
}

i16 ReadVertex(Drawing* drawing, EntityData* d, u16 objectType) {
  VertexData& v = d->vertex;
  const DwgR13EntityWalk& walk = drawing->entityWalk;
  // A face has vertex numbers instead of a location, and zero marks an unused place: 1, -2, 3 and
  // 0 give a count of 3.
  if (objectType == kR13PolyfaceFace) {
    v.faceCount = 0;
    for (i16& face : v.faces) {
      face = Short();
      if (face != 0) ++v.faceCount;
    }
    v.flags = 128;
    return 1;
  }
  v.flags = ReadBitRawChar();
  ReadBit3dPoint(v.location);
  if (objectType != kR13Vertex2d) return 1;
  // The polyline's elevation replaces the stored z, so the polyline must have been read before its
  // vertices.
  v.location[2] = walk.elevation;
  v.startWidth = Real();
  // A negative start width stands for both widths, and no end width is stored behind it: -0.5
  // gives 0.5 for each.
  if (v.startWidth < 0) {
    v.startWidth = v.endWidth = -v.startWidth;
  } else {
    v.endWidth = Real();
  }
  v.bulge = Real();
  v.tangent = Real();
  // A width counts as given when it differs from the polyline's default, compared exactly.
  v.startWidthGiven = v.startWidth != walk.startWidth ? 1 : 0;
  v.endWidthGiven = v.endWidth != walk.endWidth ? 1 : 0;
  return 1;
}

i16 Read3dFace(EntityData* d) {
  for (auto& corner : d->face.corners) ReadBit3dPoint(corner);
  d->face.invisibleEdges = Short();
  return 1;
}

i16 ReadEllipse(EntityHeader* h, EntityData* d) {
  EllipseData& e = d->ellipse;
  ReadBit3dPoint(e.centre);
  ReadBit3dPoint(e.majorAxis);
  DwgR13ReadExtrusion(h->extrusion);
  e.ratio = Real();
  e.startParameter = Real();
  e.endParameter = Real();
  return 1;
}

// A count the record keeps in 16 bits.
bool WordCount(u32 count, i16* target, u32 bitsEach, const char* what) {
  // A count above 32767 ends the test before CountFits is called, so its error has to be set here.
  // After a failure of the bit reader no error is set at this point.
  if (count > 0x7FFF || !CountFits(count, bitsEach, what)) {
    if (!BitReaderFailed() && count > 0x7FFF) Fail(kErrR13Sections, what);
    return false;
  }
  *target = i16(count);
  return true;
}

i16 ReadSpline(EntityData* data) {
  SplineData& s = data->spline;
  // Scenario 2 stores fit points and end tangents; the others are read as knots and control
  // points. The counts of the form not stored stay 0, so the loops below serve both.
  const u16 scenario = ReadBitShort();
  s.degree = Short();
  s.flags = 0;
  bool rational = false;
  u32 knots = 0, controls = 0, fits = 0;
  if (scenario == 2) {
    s.fitTolerance = Real();
    ReadBit3dPoint(s.startTangent);
    ReadBit3dPoint(s.endTangent);
    fits = ReadBitLong();
  } else {
    rational = ReadBit() != 0;
    if (rational) s.flags |= 4;
    if (ReadBit()) s.flags |= 1;
    if (ReadBit()) s.flags |= 2;
    s.knotTolerance = Real();
    s.controlTolerance = Real();
    knots = ReadBitLong();
    controls = ReadBitLong();
    // Read to keep the position; the value is not used.
    ReadBit();
  }
  // Each value takes at least its two code bits.
  if (!WordCount(knots, &s.knotCount, 2, "a SPLINE counts more knots than its data hold") ||
      !WordCount(controls, &s.controlCount, rational ? 8 : 6, "a SPLINE counts more control points than its data hold") ||
      !WordCount(fits, &s.fitCount, 6, "a SPLINE counts more fit points than its data hold"))
    return 0;
  // The stream holds the knots, then the control points, each followed by its weight when the
  // spline is rational, then the fit points. The three counts and flag 4 are needed to find one's
  // way in it.
  StreamOut out(&s.geometry);
  if (!out.ok()) return NoStream();
  for (u32 i = 0; i < knots; ++i) TempStreamPutDouble(out.get(), Real());
  std::vector<double> points;
  // Collects the points for the planarity test without weights: the fit points if there are some,
  // else the control points.
  points.reserve(std::size_t(fits != 0 ? fits : controls) * 3);
  for (u32 i = 0; i < controls; ++i) {
    double point[3];
    ReadBit3dPoint(point);
    TempStreamPutPoint(out.get(), point);
    if (rational) TempStreamPutDouble(out.get(), Real());
    if (fits == 0) points.insert(points.end(), point, point + 3);
  }
  for (u32 i = 0; i < fits; ++i) {
    double point[3];
    ReadBit3dPoint(point);
    TempStreamPutPoint(out.get(), point);
    points.insert(points.end(), point, point + 3);
  }
  // Equal first and last fit points, compared byte by byte, mark the spline as closed. A single
  // fit point is compared with itself and is marked too.
  if (fits > 0 && std::memcmp(&points[0], &points[std::size_t(fits - 1) * 3], 3 * sizeof(double)) == 0)
    s.flags |= 1;
  s.flags = i16(s.flags | SplinePlanarity(points.data(), i32(points.size() / 3)));
  return 1;
}

// Fills two streams: the modeler text, decoded, when the format is 64, and in each case the bits
// that remain up to the data size, unchanged.
i16 ReadModelerData(EntityData* data) {
  ModelerData& m = data->modeler;
  const u16 format = ReadBitShort();
  if (format == 64) {
    Real();
    StreamOut out(&m.modeler);
    if (!out.ok()) return NoStream();
    u8 piece[512];
    for (;;) {
      const u32 length = ReadBitLong();
      // A length of 0 ends the text. The failure test is needed as well, because this loop has no
      // other end.
      if (length == 0 || BitReaderFailed()) break;
      // A length with its top bit set is passed over without reading data for it.
      if (length & 0x80000000u) continue;
      if (!CountFits(length, 8, "modeler text is longer than the data that hold it")) return 0;
      for (u32 left = length; left > 0;) {
        const u32 n = left < sizeof piece ? left : u32(sizeof piece);
        ReadBitBytes(piece, n);
        for (u32 i = 0; i < n; ++i) {
          // The printable characters are mirrored as 159 minus the code, so A (65) and ^ (94)
          // change places and a second pass would restore the text. Tabs become spaces; spaces,
          // line ends and other bytes stay as they are.
          if (piece[i] >= 33 && piece[i] <= 126)
            piece[i] = u8(159 - piece[i]);
          else if (piece[i] == '\t')
            piece[i] = ' ';
        }
        TempStreamWrite(out.get(), piece, i16(n));
        left -= n;
      }
    }
  }
  // The rest of the object's data, kept as it is so that it can be written back.
  const u32 used = u32(BitsReadInObject());
  const u32 size = State().bitSize;
  // When the text has run past the data size nothing is left to keep; DwgR13ReadEntityObject then
  // refuses the entity.
  const u32 bits = size > used ? size - used : 0;
  m.flag = format == 64 ? 1 : 0;
  StreamOut out(&m.second);
  if (!out.ok()) return NoStream();
  TempStreamWriteByte(out.get(), m.flag);
  // The number of bits goes ahead of the bytes, because the last byte may be filled in part.
  TempStreamPutLong(out.get(), i32(bits));
  u8 piece[512];
  for (u32 left = bits / 8; left > 0;) {
    const u32 n = left < sizeof piece ? left : u32(sizeof piece);
    ReadBitBytes(piece, n);
    TempStreamWrite(out.get(), piece, i16(n));
    left -= n;
  }
  if (bits % 8 != 0) {
    u8 last = 0;
    // The last one to seven bits fill the byte from its top: 1, 0, 1 give 0xA0.
    for (u32 b = 0; b < bits % 8; ++b) last = u8(last | ReadBit() << (7 - b));
    TempStreamWriteByte(out.get(), last);
  }
  return 1;
}

i16 ReadRayOrXline(EntityData* d) {
  ReadBit3dPoint(d->ray.base);
  ReadBit3dPoint(d->ray.direction);
  return 1;
}

i16 ReadMText(EntityHeader* h, EntityData* d) {
  MTextData& m = d->mtext;
  ReadBit3dPoint(m.insertion);
  DwgR13ReadExtrusion(h->extrusion);
  ReadBit3dPoint(m.xAxis);
  m.width = Real();
  m.height = Real();
  m.attachment = u8(ReadBitShort());
  m.direction = u8(ReadBitShort());
  m.extents[0] = Real();
  m.extents[1] = Real();
  const u16 length = ReadBitShort();
  if (!CountFits(length, 8, "an MTEXT text is longer than the data that hold it")) return 0;
  // The comparison leaves room for the closing zero, so the longest text kept in the record has
  // kMTextBufferSize - 1 bytes. Longer texts go to a stream, without a zero at the end.
  if (length < kMTextBufferSize) {
    ReadBitBytes(m.buffer, length);
    m.buffer[length] = 0;
    return 1;
  }
  StreamOut out(&m.text);
  if (!out.ok()) return NoStream();
  u8 piece[256];
  for (u32 left = length; left > 0;) {
    const u32 n = left < sizeof piece ? left : u32(sizeof piece);
    ReadBitBytes(piece, n);
    TempStreamWrite(out.get(), piece, i16(n));
    left -= n;
  }
  return 1;
}

i16 ReadLeader(Drawing* drawing, EntityHeader* h, EntityData* d) {
  LeaderData& l = d->leader;
  ReadBit();
  l.creation = Short();
  l.pathType = u8(ReadBitShort());
  const u32 count = ReadBitLong();
  if (!WordCount(count, &l.vertexCount, 6, "a LEADER counts more vertices than its data hold")) return 0;
  // Holds the last two vertices, the older in places 0 to 2 and the newer in 3 to 5. They are
  // needed for the hook test after the stream has been written.
  std::vector<double> last(6, 0.0);
  {
    StreamOut out(&l.vertices);
    if (!out.ok()) return NoStream();
    for (u32 i = 0; i < count; ++i) {
      double vertex[3];
      ReadBit3dPoint(vertex);
      TempStreamPutPoint(out.get(), vertex);
      std::copy(last.begin() + 3, last.end(), last.begin());
      std::copy(vertex, vertex + 3, last.begin() + 3);
    }
  }
  ReadBit3dPoint(l.blockOffset);
  DwgR13ReadExtrusion(h->extrusion);
  ReadBit3dPoint(l.horizontal);
  ReadBit3dPoint(l.annotationOffset);
  // From AC1014 on one more point is stored here. It has no place in the record, but without this
  // read the values behind it would come from the wrong bits.
  if (drawing->version >= kVersionAC1014) {
    double dropped[3];
    ReadBit3dPoint(dropped);
  }
  Real();
  l.textHeight = Real();
  l.textWidth = Real();
  l.hookDirection = u8(ReadBit());
  l.arrowhead = u8(ReadBit());
  // This value and the reads without a target below keep the position; the record has no field for
  // them.
  ReadBitShort();
  Real();
  SkipBits(2);
  ReadBitShort();
  l.colour = Short();
  SkipBits(2);
  // Drawn leaders end in their hook: a last segment along the horizontal direction.
  l.hookline = 0;
  // Fewer than two vertices make no segment, and the places in last would still hold their zeros.
  if ((l.creation == 0 || l.creation == 1) && count >= 2) {
    const double dx = last[3] - last[0], dy = last[4] - last[1], dz = last[5] - last[2];
    const double* x = l.horizontal;
    const double cross[3] = {dy * x[2] - dz * x[1], dz * x[0] - dx * x[2], dx * x[1] - dy * x[0]};
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double off = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    // The cross product's length is the product of both lengths and the sine of the angle, so the
    // tolerance bounds that sine. Along (1, 0, 0) a last segment (5, 0, 0) is a hook, while (5, 1,
    // 0) is not. A segment running the opposite way passes too, and one without length does not.
    if (length > 0 && off <= 1e-9 * length * std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2])) l.hookline = 1;
  }
  return 1;
}

i16 ReadTolerance(EntityHeader* h, EntityData* d) {
  ToleranceData& t = d->tolerance;
  ReadBitShort();
  t.dwgValue = Real();
  Real();
  ReadBit3dPoint(t.insertion);
  ReadBit3dPoint(t.xAxis);
  DwgR13ReadExtrusion(h->extrusion);
  Text(t.text);
  return 1;
}

i16 ReadMLine(EntityHeader* h, EntityData* d) {
  MLineData& m = d->mline;
  m.scale = Real();
  m.justification = ReadBitRawChar();
  ReadBit3dPoint(m.start);
  DwgR13ReadExtrusion(h->extrusion);
  m.flags = Short();
  m.lines = ReadBitRawChar();
  const u16 vertices = ReadBitShort();
  // A vertex: three points of three values and two counts per line, two bits each at least.
  if (!WordCount(vertices, &m.vertexCount, 18 + 4 * u32(m.lines), "an MLINE counts more vertices than its data hold"))
    return 0;
  StreamOut out(&m.vertices);
  if (!out.ok()) return NoStream();
  for (u32 i = 0; i < vertices && !BitReaderFailed(); ++i) {
    for (int k = 0; k < 3; ++k) {
      double point[3];
      ReadBit3dPoint(point);
      TempStreamPutPoint(out.get(), point);
    }
    // A line has two lists of values at each vertex. The count is written ahead of the values, so
    // the stream can be stepped through list by list.
    for (i16 line = 0; line < m.lines; ++line) {
      for (int list = 0; list < 2; ++list) {
        const u16 n = ReadBitShort();
        if (!CountFits(n, 2, "an MLINE counts more values than its data hold")) return 0;
        TempStreamPutShort(out.get(), n);
        for (u16 k = 0; k < n; ++k) TempStreamPutDouble(out.get(), Real());
      }
    }
  }
  return 1;
}

// The type's fields between the common data and the handle data; 1 or 0.
i16 ReadTypeFields(Drawing* drawing, EntityHeader* h, EntityData* d, u16 objectType) {
  // Goes by the object type and not by the entity code, because several object types with
  // different layouts share one code.
  switch (objectType) {
    case kR13Text: return ReadText(h, d);
    case kR13Attrib: return ReadAttribute(h, d, false);
    case kR13Attdef: return ReadAttribute(h, d, true);
    case kR13Block: return ReadBlock(drawing, d);
    case kR13EndBlock:
    case kR13SeqEnd: return 1;
    case kR13Insert:
    case kR13MInsert: return ReadInsert(h, d, objectType == kR13MInsert);
    case kR13Vertex2d:
    case kR13Vertex3d:
    case kR13VertexMesh:
    case kR13VertexPolyface:
    case kR13PolyfaceFace: return ReadVertex(drawing, d, objectType);
    case kR13Polyline2d:
    case kR13Polyline3d:
    case kR13PolyfaceMesh:
    case kR13PolygonMesh: return ReadPolyline(drawing, h, d, objectType);
    case kR13Arc: return ReadCircleOrArc(h, d, true);
    case kR13Circle: return ReadCircleOrArc(h, d, false);
    case kR13Line: return ReadLine(h, d);
    case kR13DimOrdinate:
    case kR13DimLinear:
    case kR13DimAligned:
    case kR13DimAngular3:
    case kR13DimAngular2:
    case kR13DimRadius:
    case kR13DimDiameter: return ReadDimension(h, d, objectType);
    case kR13Point: return ReadPoint(h, d);
    case kR13Face3d: return Read3dFace(d);
    case kR13Solid:
    case kR13Trace: return ReadSolidOrTrace(h, d);
    case kR13Shape: return ReadShape(h, d);
    case kR13Viewport: return ReadViewport(d);
    case kR13Ellipse: return ReadEllipse(h, d);
    case kR13Spline: return ReadSpline(d);
    case kR13Region:
    case kR13Solid3d:
    case kR13Body: return ReadModelerData(d);
    case kR13Ray:
    case kR13XLine: return ReadRayOrXline(d);
    case kR13MText: return ReadMText(h, d);
    case kR13Leader: return ReadLeader(drawing, h, d);
    case kR13Tolerance: return ReadTolerance(h, d);
    case kR13MLine: return ReadMLine(h, d);
    // A type without a case reads nothing and still succeeds, because the caller moves on to the
    // data size by itself.
    default: return 1;
  }
}

// The handles a type names after the handle data; 1 or 0.
i16 ReadTypeHandles(Drawing* drawing, EntityData* d, u16 objectType) {
  // These handles stand behind the common ones, so this runs after DwgR13ReadEntityCommon. A
  // handle the record does not keep is read into this variable.
  Handle dropped{};
  switch (objectType) {
    case kR13Text: ReadBitHandle(&d->text.options.style); break;
    case kR13Attrib: ReadBitHandle(&d->attrib.front.options.style); break;
    case kR13Attdef: ReadBitHandle(&d->attdef.front.options.style); break;
    case kR13Shape: ReadBitHandle(&d->shape.style); break;
    case kR13MText: ReadBitHandle(&d->mtext.style); break;
    case kR13MLine: ReadBitHandle(&d->mline.style); break;
    case kR13Tolerance: ReadBitHandle(&d->tolerance.dimStyle); break;
    case kR13Viewport: ReadBitHandle(&dropped); break;
    case kR13Leader:
      ReadBitHandle(&d->leader.annotation);
      ReadBitHandle(&d->leader.dimStyle);
      break;
    case kR13DimOrdinate:
    case kR13DimLinear:
    case kR13DimAligned:
    case kR13DimAngular3:
    case kR13DimAngular2:
    case kR13DimRadius:
    case kR13DimDiameter:
      ReadBitHandle(&d->dimension.dimStyle);
      ReadBitHandle(&d->dimension.block);
      break;
    case kR13Insert:
    case kR13MInsert:
    case kR13Polyline2d:
    case kR13Polyline3d:
    case kR13PolyfaceMesh:
    case kR13PolygonMesh: {
      Handle* range = drawing->entityWalk.subRange;
      // Cleared first, so that an INSERT without attributes does not leave the range of an earlier
      // entity in the walk. A polyline reads its three handles in each case, an INSERT when
      // attributes follow.
      for (int i = 0; i < 3; ++i) range[i] = Handle{};
      const bool insert = objectType == kR13Insert || objectType == kR13MInsert;
      if (insert) ReadBitHandle(&d->insert.block);
      if (!insert || d->insert.attributesFollow)
        for (int i = 0; i < 3; ++i) ReadBitHandle(&range[i]);
      break;
    }
    default: break;
  }
  return 1;
}

// Indexed by the object type, with 0 for types that give no entity. Several types can share a
// code: 7 and 8 are both INSERT, and 10 to 14 are all VERTEX.
constexpr i16 kEntityCodes[48] = {
    0,  kEntityText, kEntityAttrib, kEntityAttdef, kEntityBlock, kEntityEndBlock, kEntitySeqEnd, kEntityInsert,
    kEntityInsert, 0, kEntityVertex, kEntityVertex, kEntityVertex, kEntityVertex, kEntityVertex, kEntityPolyline,
    kEntityPolyline, kEntityArc, kEntityCircle, kEntityLine, kEntityDimension, kEntityDimension, kEntityDimension,
    kEntityDimension, kEntityDimension, kEntityDimension, kEntityDimension, kEntityPoint, kEntity3dFace,
    kEntityPolyline, kEntityPolyline, kEntitySolid, kEntityTrace, kEntityShape, kEntityViewport, kEntityEllipse,
    kEntitySpline, kEntityRegion, kEntity3dSolid, kEntityBody, kEntityRay, kEntityXLine, 0, 0, kEntityMText,
    kEntityLeader, kEntityTolerance, kEntityMLine};

}  // namespace

// ---- Shared parts ----

i16 DwgR13EntityCode(u16 objectType) {
  // Class numbers are 16-bit codes: a type beyond them names no class and gives no entity.
  if (objectType > kLastBuiltInObjectType) return objectType <= 0x7FFF ? i16(objectType) : i16(0);
  // Built-in types from 48 up to the last one have no entry and give 0.
  return objectType < 48 ? kEntityCodes[objectType] : i16(0);
}

void DwgR13ReadExtrusion(double extrusion[3]) {
  ReadBit3dPoint(extrusion);
  // The z is set to exactly 1 or -1, and a z of 0 gives -1. DwgR13ReadEntityObject relies on the
  // exact 1 when it decides whether an entity is extruded. Other directions stay as stored and are
  // not brought to unit length.
  if (extrusion[0] == 0 && extrusion[1] == 0) extrusion[2] = extrusion[2] > 0 ? 1.0 : -1.0;
}

void DwgR13ReadTextCommon(EntityHeader* header, TextOptions* options) {
  ReadBitRaw2dPoint(options->alignment);
  DwgR13ReadExtrusion(header->extrusion);
  header->thickness = Real();
  options->oblique = Real();
  options->rotation = Real();
  options->height = Real();
  options->xScale = Real();
}

i16 SplinePlanarity(const double* points, i32 count) {
  constexpr i16 kPlanar = 8, kLinear = 16;
  if (count < 3) return kPlanar | kLinear;
  // The points are taken relative to the first one, which serves as the origin of the line and of
  // the plane.
  auto sub = [&](i32 i, double out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = points[i * 3 + k] - points[k];
  };
  auto norm = [](const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  double first[3] = {}, normal[3] = {};
  // One index runs through both loops: the first stops at a point apart from the origin, the
  // second goes on from there to a point off the line through both. Their cross product, brought
  // to unit length, is the plane's normal.
  i32 i = 1;
  for (; i < count; ++i) {
    sub(i, first);
    if (norm(first) > 1e-12) break;
  }
  for (; i < count; ++i) {
    double v[3];
    sub(i, v);
    const double c[3] = {first[1] * v[2] - first[2] * v[1], first[2] * v[0] - first[0] * v[2],
                         first[0] * v[1] - first[1] * v[0]};
    // Relative to both lengths, so the test depends on the angle and not on the size of the
    // spline.
    if (norm(c) > 1e-12 * norm(first) * norm(v)) {
      const double n = norm(c);
      for (int k = 0; k < 3; ++k) normal[k] = c[k] / n;
      break;
    }
  }
  // The index reaches the end when the points coincide or lie on one line.
  if (i >= count) return kPlanar | kLinear;
  for (i32 j = 1; j < count; ++j) {
    double v[3];
    sub(j, v);
    // With a unit normal this product is the distance from the plane. For (0,0,0), (1,0,0),
    // (0,1,0) and (0,0,1) the normal is (0,0,1), the last point is 1 away, and the result is 0.
    if (std::fabs(v[0] * normal[0] + v[1] * normal[1] + v[2] * normal[2]) > 1e-12) return 0;
  }
  return kPlanar;
}

i16 DwgR13ReadEntityCommon(Drawing* drawing, EntityHeader* header) {
  BitReaderState& state = State();
  const Handle self = header->handle;
  state.owner = Handle{};
  // spaceMode: the space bit, and 2 when the other mode bit is set.
  const bool ownerStored = header->type == kEntityViewport ? state.spaceMode == 0 : (state.spaceMode & 1) == 0;
  // With a space mode of 2 a VIEWPORT stores no owner, while other entities do, as they look at
  // the space bit alone. If none is stored, the owner stays null.
  if (ownerStored) ReadBitHandleRelative(self, &state.owner);
  if (state.reactorCount != 0) {
    // The cast turns a negative count into a very large one: -1 becomes 4294967295, more than an
    // object's data can hold.
    if (!CountFits(u32(state.reactorCount), 8, "an entity counts more reactors than its data hold")) return 0;
    StreamOut out(&header->reactors);
    if (!out.ok()) return NoStream();
    for (i32 i = 0; i < state.reactorCount && !BitReaderFailed(); ++i) {
      Handle reactor{};
      ReadBitHandle(&reactor);
      TempStreamWriteHandle(out.get(), reactor);
    }
    header->reactorCount = state.reactorCount;
  }
  ReadBitHandle(&header->xdict);
  ReadBitHandle(&header->layer);
  // With this bit set no linetype handle is stored, so reading one here would take the bits of
  // whatever follows.
  if (state.byLayerLinetype)
    header->linetype = drawing->byLayerLinetype;
  else
    ReadBitHandle(&header->linetype);
  // Without stored links the neighbours are the next lower and next higher handles: 0x2F has 0x2E
  // before it and 0x30 behind it.
  if (state.noLinks) {
    HandleDifference(self, HandleFromValue(1), &state.previous);
    HandleAdd(self, HandleFromValue(1), &state.next);
  } else {
    ReadBitHandleRelative(self, &state.previous);
    ReadBitHandleRelative(self, &state.next);
  }
  return BitReaderFailed() ? Fail(kErrR13Sections, BitReaderFailure()) : 1;
}

// The steps follow the bit stream: common data, the type's fields, a skip to the data size, the
// common handles, the type's handles. A step runs when those before it have succeeded, and
// failures meet in one place that sets an error if there is none and frees the streams.
i16 DwgR13ReadEntityObject(Drawing* drawing, u16 objectType, const Handle& handle, TempStream* graphics,
                           EntityHeader* header, EntityData* data) {
  BitReaderState& state = State();
  const i16 code = DwgR13EntityCode(objectType);
  const bool custom = IsClassCode(code);
  header->type = code;
  SetEntityDefaults(drawing, header, data);
  header->handle = handle;
  // Built-in types have no use for the graphics stream. For a class-based entity it is handed to
  // DwgR13ReadCustomEntity, which frees or keeps it.
  if (!custom) TempStreamFree(graphics);
  // The common data.
  const int first = ReadBit(), second = ReadBit();
  const DwgR13ReadState& frame = drawing->r13read;
  const bool paperChain = frame.layoutFlag == 0 && !frame.blockFlag;
  // Which of the two bits is the space bit depends on the chain: the second in the paper-space
  // chain, the first elsewhere. The bits 0 and 1 give a mode of 1 in the paper-space chain and 2
  // outside it.
  state.spaceMode = u8((paperChain ? second : first) | ((paperChain ? first : second) << 1));
  state.reactorCount = i32(ReadBitLong());
  state.byLayerLinetype = u8(ReadBit());
  state.noLinks = u8(ReadBit());
  header->colour = Short();
  header->linetypeScale = Real();
  // Exactly 1 hides the entity; other values leave it visible.
  if (ReadBitShort() == 1) header->flags |= kEntityInvisible;
  if (paperChain) header->flags |= kEntityPaperSpace;
  i16 read = 1;
  if (custom)
    read = DwgR13ReadCustomEntity(drawing, header, data, graphics);
  else if (code != 0)
    read = ReadTypeFields(drawing, header, data, objectType);
  if (read && !BitReaderFailed()) {
    // The handle data begin at the data size, also after fields this reader does not know.
    const u32 used = u32(BitsReadInObject());
    if (used > state.bitSize)
      read = Fail(kErrR13Sections, "an entity's fields run past its data size");
    else
      SkipBits(state.bitSize - used);
  }
  if (read) read = DwgR13ReadEntityCommon(drawing, header);
  if (read && custom) read = DwgR13ReadCustomEntityHandles(drawing, header, data);
  if (read && !custom) read = ReadTypeHandles(drawing, data, objectType);
  if (read && BitReaderFailed()) read = Fail(kErrR13Sections, BitReaderFailure());
  if (!read) {
    // An error set by the step that failed is kept, as it names the reason more closely.
    if (gToolkitContext->error == kErrNone) Fail(kErrR13Sections, "an entity cannot be read");
    FreeEntityStreams(drawing, header, data);
    return 0;
  }
  const double* e = header->extrusion;
  if (e[0] == 0 && e[1] == 0 && e[2] == 1)
    header->flags &= u8(~kEntityExtruded);
  else
    header->flags |= kEntityExtruded;
  // A BLOCK or ENDBLK without a layer is put on the first layer of the drawing's list; if the list
  // is empty, the handle stays null.
  if ((code == kEntityBlock || code == kEntityEndBlock) && header->layer == Handle{})
    if (ListNode* layer = ListFirst(drawing->lists[kListLayer])) header->layer = RecordOf<LayerRecord>(layer)->handle;
  // The -1 comes after the handles have been read, so the links to the neighbours are known for an
  // object that gives no entity as well.
  return code == 0 ? -1 : 1;
}

}  // namespace toolkit
