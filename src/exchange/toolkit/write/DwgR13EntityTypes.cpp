// Texts, dimensions, curves, modeler data, multiline text, leaders, tolerances and multilines.
#include <cstring>

#include "BitWriter.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR13Entity.h"
#include "DwgR13EntityLinks.h"
#include "DwgR13EntityParts.h"
#include "DwgR13ObjectTypes.h"
#include "Objects.h"
#include "TableRecords.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit::internal {
namespace {

// Turns entity records into the type-specific bits of an R13 or R14 object. A writer puts its
// fields out in the fixed order of the entity type, closes them with EndR13Data, and only then
// adds the handles its type has, such as a style or a block. Points, knots and long texts come
// from temporary streams, read forward in step with the counts in the record. A stream that ends
// before its count is reached stops the writer with a failure result; otherwise the writer returns
// what w.ok() reports.
i16 Missing(const char* what) { return toolkit::Fail(kErrNoStreamToRead, what); }

// TEXT's fields, shared with ATTRIB and ATTDEF.
void WriteTextPart(R13Calls& w, const EntityHeader& h, const double* insertion, const TextOptions& o,
                   const char* text) {
  // The insertion point is split: its z goes first as a plain double, then x and y as a 2D point.
  // The alignment point goes out as a 2D point as well, so its own z is not stored.
  w << WriteBitDouble(insertion[2]) << WriteBit2dPoint(insertion) << WriteBit2dPoint(o.alignment)
    << WriteBit3dPoint(h.extrusion) << WriteBitDouble(h.thickness) << WriteBitDouble(o.oblique)
    << WriteBitDouble(o.rotation) << WriteBitDouble(o.height) << WriteBitDouble(o.xScale) << WriteBitText(text)
    << WriteBitShort(SignExtended(o.generationFlags)) << WriteBitShort(SignExtended(o.horizontal))
    << WriteBitShort(SignExtended(o.vertical));
}

}  // namespace

// Picks the style handle inside the switch but writes it after EndR13Data, because handles follow
// the data. A type other than TEXT and ATTRIB is written as ATTDEF, so callers must pass only
// these three.
i16 WriteR13TextEntity(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode) {
  R13Calls w;
  Handle style{};
  switch (h.type) {
    case kR13Text:
      WriteTextPart(w, h, d.text.insertion, d.text.options, d.text.text);
      style = d.text.options.style;
      break;
    case kR13Attrib:
      WriteTextPart(w, h, d.attrib.front.insertion, d.attrib.front.options, d.attrib.value);
      // ATTRIB has a constant 0 in the place where ATTDEF stores its field length.
      w << WriteBitText(d.attrib.tag) << WriteBitShort(0) << WriteBitRawChar(d.attrib.front.flags);
      style = d.attrib.front.options.style;
      break;
    default:
      WriteTextPart(w, h, d.attdef.front.insertion, d.attdef.front.options, d.attdef.value);
      w << WriteBitText(d.attdef.tag) << WriteBitShort(u16(d.attdef.front.fieldLength))
        << WriteBitRawChar(d.attdef.front.flags) << WriteBitText(d.attdef.prompt);
      style = d.attdef.front.options.style;
      break;
  }
  EndR13Data(w, context, h, mode);
  w << WriteBitHandle(style, kHandleCodeHardPointer);
  return w.ok();
}

i16 WriteR13Dimension(Drawing* context, const EntityHeader& h, const EntityData& data, i32 mode) {
  const DimensionData& d = data.dimension;
  R13Calls w;
  // Fields common to all dimension types come first. The text midpoint is split into x and y, then
  // z. Bit 0x80 of the type, which marks user-placed text in DXF, selects the byte: type 0x84
  // gives 2, type 0x04 gives 3. The three doubles of 1.0 are constants, not values from the
  // record.
  w << WriteBit3dPoint(h.extrusion) << WriteBit2dPoint(d.textMid) << WriteBitDouble(d.textMid[2])
    << WriteBitRawChar((d.type & 0x80) ? 2 : 3) << WriteBitText(d.text) << WriteBitDouble(d.textRotation)
    << WriteBitDouble(d.horizontal) << WriteBitDouble(1.0) << WriteBitDouble(1.0) << WriteBitDouble(1.0)
    << WriteBitDouble(d.angle) << WriteBit2dPoint(d.insertion);
  // The same stored points go out in a different order for each type, so a case cannot be merged
  // with another just because it uses the same fields.
  switch (h.type) {
    // Bit 0x40 of the type becomes a byte of its own here: type 0x46 gives 1 and type 0x06 gives
    // 0.
    case kR13DimOrdinate:
      w << WriteBit3dPoint(d.definition) << WriteBit3dPoint(d.point13) << WriteBit3dPoint(d.point14)
        << WriteBitRawChar((d.type & 0x40) ? 1 : 0);
      break;
    case kR13DimLinear:
      w << WriteBit3dPoint(d.point13) << WriteBit3dPoint(d.point14) << WriteBit3dPoint(d.definition)
        << WriteBitDouble(d.extensionAngle) << WriteBitDouble(d.rotation);
      break;
    case kR13DimAligned:
      w << WriteBit3dPoint(d.point13) << WriteBit3dPoint(d.point14) << WriteBit3dPoint(d.definition)
        << WriteBitDouble(d.extensionAngle);
      break;
    case kR13DimAngular3:
      w << WriteBit3dPoint(d.definition) << WriteBit3dPoint(d.point13) << WriteBit3dPoint(d.point14)
        << WriteBit3dPoint(d.point15);
      break;
    // Only x and y of point16 are written, and the definition point goes last, not first as in the
    // three-point angular case.
    case kR13DimAngular2:
      w << WriteBit2dPoint(d.point16) << WriteBit3dPoint(d.point13) << WriteBit3dPoint(d.point14)
        << WriteBit3dPoint(d.point15) << WriteBit3dPoint(d.definition);
      break;
    case kR13DimRadius:
      w << WriteBit3dPoint(d.definition) << WriteBit3dPoint(d.point15) << WriteBitDouble(d.leaderLength);
      break;
    // Takes every type not listed above. It has the fields of the radius case with the two points
    // in reverse order.
    default:
      w << WriteBit3dPoint(d.point15) << WriteBit3dPoint(d.definition) << WriteBitDouble(d.leaderLength);
      break;
  }
  EndR13Data(w, context, h, mode);
  w << WriteBitHandle(d.dimStyle, kHandleCodeHardPointer) << WriteBitHandle(d.block, kHandleCodeHardPointer);
  return w.ok();
}

// Chooses between two layouts. Any fit points select layout 2, with tolerance, tangents and fit
// points; otherwise layout 1 is written, with knots, control points and, for a rational spline,
// weights. A spline that has both kinds keeps only its fit points in the output.
i16 WriteR13Spline(Drawing* context, const EntityHeader& h, const EntityData& data, i32 mode) {
  const SplineData& s = data.spline;
  const bool fit = s.fitCount != 0;
  const bool rational = (s.flags & 0x04) != 0;
  R13Calls w;
  if (fit) {
    w << WriteBitShort(2) << WriteBitShort(u16(s.degree)) << WriteBitDouble(s.fitTolerance)
      << WriteBit3dPoint(s.startTangent) << WriteBit3dPoint(s.endTangent) << WriteBitLong(u32(s.fitCount));
  } else {
    w << WriteBitShort(1) << WriteBitShort(u16(s.degree)) << WriteBit(rational ? 1 : 0) << WriteBit(s.flags & 1)
      << WriteBit((s.flags >> 1) & 1) << WriteBitDouble(s.knotTolerance) << WriteBitDouble(s.controlTolerance)
      << WriteBitLong(u32(s.knotCount)) << WriteBitLong(u32(s.controlCount)) << WriteBit(rational ? 1 : 0);
  }
  // The stream holds knots, control points (with weights) and fit points in that order; only
  // the scenario's part is written, the rest read past.
  R13Values stream(s.geometry);
  // The knots are read even when fit points are written, because the stream only moves forward.
  // Without this the first fit point would be made from knot values.
  for (i16 i = 0; i < s.knotCount; ++i) {
    double knot = 0;
    if (!stream.Double(&knot)) return Missing("a SPLINE has fewer knots than it counts");
    if (!fit) w << WriteBitDouble(knot);
  }
  for (i16 i = 0; i < s.controlCount; ++i) {
    double point[3], weight = 1;
    // A weight follows a control point in the stream only when the spline is rational, so the same
    // flag must steer both reading and writing.
    if (!stream.Point(point) || (rational && !stream.Double(&weight)))
      return Missing("a SPLINE has fewer control points than it counts");
    if (!fit) {
      w << WriteBit3dPoint(point);
      if (rational) w << WriteBitDouble(weight);
    }
  }
  for (i16 i = 0; fit && i < s.fitCount; ++i) {
    double point[3];
    if (!stream.Point(point)) return Missing("a SPLINE has fewer fit points than it counts");
    w << WriteBit3dPoint(point);
  }
  EndR13Data(w, context, h, mode);
  return w.ok();
}

// Writes up to two streams one after the other: the modeler text in enciphered blocks, then a
// remainder of raw bits. Either may be absent.
i16 WriteR13Modeler(Drawing* context, const EntityHeader& h, const EntityData& data, i32 mode) {
  const ModelerData& m = data.modeler;
  constexpr u16 kBlock = 4096;
  u8* buffer = static_cast<u8*>(ToolkitAlloc(kBlock));
  if (!buffer) return FailOutOfMemory(kErrNoMemoryInputBuffer);
  // Frees the block on every way out, including the early returns in the loops below.
  struct Free {
    u8* block;
    ~Free() { ToolkitFree(block); }
  } free{buffer};
  R13Calls w;
  if (m.modeler) {
    // In DWG bit coding these two calls give twelve bits, 01 01000000 and 01. They can be read
    // equally as the single bits 0 and 1 followed by a bit short of 1.
    w << WriteBitShort(64) << WriteBitDouble(1.0);
    R13Values stream(m.modeler);
    if (!stream.get()) return 0;
    for (i32 left = TempStreamLength(stream.get()); left > 0;) {
      const u16 n = u16(left < kBlock ? left : kBlock);
      if (!stream.Bytes(buffer, n)) return 0;
      // Printable characters except the space are mirrored within 0x21 to 0x7E: 'A' (0x41) becomes
      // 0x5E, and 0x5E becomes 0x41 again. Spaces, line ends and other bytes stay as they are.
      for (u16 i = 0; i < n; ++i)
        if (buffer[i] > 0x20 && buffer[i] < 0x7F) buffer[i] = u8(0x9F - buffer[i]);
      w << WriteBitLong(n) << WriteBitBytes(buffer, n);
      if (!w.ok()) return 0;
      left -= n;
    }
    // Ends the list of blocks where the next length would stand. A zero short and a zero long have
    // the same two-bit code in DWG, so it reads as a block of length 0.
    w << WriteBitShort(0);
  }
  // The remainder starts with a flag byte and a count in bits, not bytes. For 4099 bits, 512 whole
  // bytes are copied and 3 bits are left over.
  if (m.second) {
    R13Values rest(m.second);
    u8 flag = 0;
    i32 bits = 0;
    if (!rest.Byte(&flag) || !rest.LongWord(&bits) || bits < 0) return Missing("modeler data without their remainder");
    if (flag == 0) w << WriteBitShort(256);
    for (i32 left = bits / 8; left > 0;) {
      const u16 n = u16(left < 512 ? left : 512);
      if (!rest.Bytes(buffer, n)) return Missing("the remainder of modeler data is short");
      w << WriteBitBytes(buffer, n);
      left -= n;
    }
    if (bits % 8 != 0) {
      u8 last = 0;
      if (!rest.Byte(&last)) return Missing("the remainder of modeler data is short");
      // The leftover bits are the high ones of the last byte, so 3 bits are taken from positions
      // 7, 6 and 5.
      for (int b = 0; b < bits % 8; ++b) w << WriteBit((last >> (7 - b)) & 1);
    }
  }
  EndR13Data(w, context, h, mode);
  return w.ok();
}

i16 WriteR13MText(Drawing* context, const EntityHeader& h, const EntityData& data, i32 mode) {
  const MTextData& m = data.mtext;
  R13Calls w;
  w << WriteBit3dPoint(m.insertion) << WriteBit3dPoint(h.extrusion) << WriteBit3dPoint(m.xAxis)
    << WriteBitDouble(m.width) << WriteBitDouble(m.height) << WriteBitShort(SignExtended(m.attachment))
    << WriteBitShort(SignExtended(m.direction)) << WriteBitDouble(m.extents[0]) << WriteBitDouble(m.extents[1]);
  if (!m.text) {
    // The extra zero byte ends the string even when the record's buffer is full to its last
    // character.
    char text[kMTextBufferSize + 1] = {};
    std::memcpy(text, m.buffer, kMTextBufferSize);
    w << WriteBitText(text);
  } else {
    R13Values stream(m.text);
    if (!stream.get()) return 0;
    const i32 length = TempStreamLength(stream.get());
    // The length is stored in 16 bits. Without this check a text of 65536 bytes would be announced
    // as empty while its bytes still followed.
    if (length > 65535) return toolkit::Fail(kErrEntityNotStored, "an MTEXT text is longer than a text holds");
    w << WriteBitShort(u16(length));
    u8 piece[256];
    // The text is copied in pieces of at most 256 bytes, so 600 bytes go out as 256, 256 and 88.
    for (i32 left = length; left > 0;) {
      const u16 n = u16(left < 256 ? left : 256);
      if (!stream.Bytes(piece, n)) return 0;
      w << WriteBitBytes(piece, n);
      if (!w.ok()) return 0;
      left -= n;
    }
  }
  EndR13Data(w, context, h, mode);
  w << WriteBitHandle(m.style, kHandleCodeHardPointer);
  return w.ok();
}

i16 WriteR13Leader(Drawing* source, Drawing* context, const EntityHeader& h, const EntityData& data, i32 mode) {
  const LeaderData& l = data.leader;
  DimOverrides o{};
  // The style and its overrides are looked up in the source drawing, before a single bit is
  // written. Gap, arrow size, arrow code and line colour below depend on them.
  if (!ReadDimStyleOverrides(source, h, &o, l.dimStyle))
    return toolkit::Fail(kErrR13EntityWriter170, "a LEADER's dimension style cannot be read");
  // A negative count is treated as no vertices, which keeps the written count and the loop in
  // agreement.
  const i16 count = l.vertexCount < 0 ? i16(0) : l.vertexCount;
  R13Calls w;
  w << WriteBit(0) << WriteBitShort(u16(l.creation)) << WriteBitShort(l.pathType) << WriteBitLong(u32(count));
  R13Values vertices(l.vertices);
  for (i16 i = 0; i < count; ++i) {
    double vertex[3];
    if (!vertices.Point(vertex)) return Missing("a LEADER has fewer vertices than it counts");
    w << WriteBit3dPoint(vertex);
  }
  w << WriteBit3dPoint(l.blockOffset) << WriteBit3dPoint(h.extrusion) << WriteBit3dPoint(l.horizontal)
    << WriteBit3dPoint(l.annotationOffset);
  // Only the R14 layout has this additional point, and it is written as the origin.
  if (context->outputVersion == kVersionAC1014) {
    const double origin[3] = {};
    w << WriteBit3dPoint(origin);
  }
  // Gap and arrow size are stored with the overall scale multiplied in: a gap of 0.09 at scale 2
  // gives 0.18. Text height and width go out unscaled.
  w << WriteBitDouble(o.dimgap * o.dimscale) << WriteBitDouble(l.textHeight) << WriteBitDouble(l.textWidth)
    << WriteBit(l.hookDirection ? 1 : 0) << WriteBit(l.arrowhead ? 1 : 0) << WriteBitShort(u16(o.arrowCode))
    << WriteBitDouble(o.dimasz * o.dimscale) << WriteBit(0) << WriteBit(0) << WriteBitShort(u16(o.dimclrd))
    << WriteBitShort(u16(l.colour)) << WriteBit(0) << WriteBit(0);
  EndR13Data(w, context, h, mode);
  w << WriteBitHandle(l.annotation, kHandleCodeHardPointer) << WriteBitHandle(l.dimStyle, kHandleCodeHardPointer);
  return w.ok();
}

i16 WriteR13Tolerance(Drawing* source, Drawing* context, const EntityHeader& h, const EntityData& data, i32 mode) {
  const ToleranceData& t = data.tolerance;
  // The record is static, so each call overwrites it. Only its dimgap is used here.
  static DimStyleRecord style;
  if (!FindDimStyleByHandle(source, t.dimStyle, &style))
    return toolkit::Fail(kErrR13EntityWriter173, "a TOLERANCE's dimension style is not in the drawing");
  char text[kDimensionTextSize + 1] = {};
  std::memcpy(text, t.text, kDimensionTextSize);
  R13Calls w;
  w << WriteBitShort(0) << WriteBitDouble(t.dwgValue) << WriteBitDouble(style.dimgap) << WriteBit3dPoint(t.insertion)
    << WriteBit3dPoint(t.xAxis) << WriteBit3dPoint(h.extrusion) << WriteBitText(text);
  EndR13Data(w, context, h, mode);
  w << WriteBitHandle(t.dimStyle, kHandleCodeHardPointer);
  return w.ok();
}

i16 WriteR13MLine(Drawing* context, const EntityHeader& h, const EntityData& data, i32 mode) {
  const MLineData& m = data.mline;
  // Without its vertex stream the multiline says it has no vertices, so the object stays whole.
  const i16 vertices = m.vertices ? m.vertexCount : i16(0);
  R13Calls w;
  w << WriteBitDouble(m.scale) << WriteBitRawChar(u8(m.justification)) << WriteBit3dPoint(m.start)
    << WriteBit3dPoint(h.extrusion) << WriteBitShort(u16(m.flags)) << WriteBitRawChar(u8(m.lines))
    << WriteBitShort(u16(vertices));
  R13Values stream(m.vertices);
  // Each vertex has three points in the stream, then two counted lists of doubles for each line.
  // Two vertices with three lines therefore take 6 points and 12 lists.
  for (i16 i = 0; i < vertices; ++i) {
    for (int k = 0; k < 3; ++k) {
      double point[3];
      if (!stream.Point(point)) return Missing("an MLINE has fewer values than it counts");
      w << WriteBit3dPoint(point);
    }
    for (i16 e = 0; e < m.lines; ++e) {
      for (int list = 0; list < 2; ++list) {
        i16 n = 0;
        // A negative count is refused, since -1 would be written as 65535 with no values behind
        // it.
        if (!stream.Word(&n) || n < 0) return Missing("an MLINE has fewer values than it counts");
        w << WriteBitShort(u16(n));
        for (i16 k = 0; k < n; ++k) {
          double value = 0;
          if (!stream.Double(&value)) return Missing("an MLINE has fewer values than it counts");
          w << WriteBitDouble(value);
        }
      }
    }
  }
  EndR13Data(w, context, h, mode);
  w << WriteBitHandle(m.style, kHandleCodeHardPointer);
  return w.ok();
}

}  // namespace toolkit::internal
