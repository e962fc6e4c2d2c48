// Dimensions, viewports and the types of AC1012 and later. Sections: helpers; dimensions and
// viewports; modeler data; rays, text and leaders; curves; multilines.
#include <cmath>
#include <cstring>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfEntityFrame.h"
#include "DxfEntityTypes.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "EntityRecords.h"
#include "Objects.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// ---- Helpers ----

i16 Point(Drawing* c, i16 code, const double* point) { return DxfWritePoint(c, point, code); }
i16 OptionalAngle(Drawing* c, i16 code, double radians) {
  return !DxfAngleAboveZero(radians) || DxfWriteAngleGroup(c, code, &radians);
}
// An exact comparison with (1, 0, 0), the default direction in DXF: callers leave the group out
// when it holds, and a direction that is off by rounding is still written.
bool IsXAxis(const double* v) { return v[0] == 1.0 && v[1] == 0.0 && v[2] == 0.0; }
bool IsZero(const double* v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }
// A dimension style name worth writing.
bool Named(const char* style) { return style[0] != 0 && std::strcmp(style, kDxfUnnamedDimStyle) != 0; }

// An open stream of an entity, closed on every way out.
class StreamReading {
 public:
  // A null stream gives a null reader, which Double and Point report as a failed read, so a caller
  // may build this first and find out about missing data at its first value.
  explicit StreamReading(TempStream* stream) : reader_(stream ? TempStreamOpenRead(stream) : nullptr) {}
  ~StreamReading() { TempStreamCloseRead(reader_); }
  // A copy would close the same reader a second time, so copying is ruled out.
  StreamReading(const StreamReading&) = delete;
  StreamReading& operator=(const StreamReading&) = delete;
  TempStream* get() const { return reader_; }
  bool Double(double* value) { return reader_ && TempStreamGetDouble(reader_, value); }
  bool Point(double* point) { return reader_ && TempStreamGetPoint(reader_, point); }

 private:
  TempStream* reader_;
};

}  // namespace

// ---- Dimensions and viewports ----

namespace {

// Chooses the points by dimension kind, t being the type's low three bits. Kinds 0, 1 and 6 write
// 13 and 14; kind 2 writes 13, 14, 15 and 16; kinds 3 and 4 write just 15; kind 5 writes 13, 14
// and 15; 7 writes none and still returns 1.
i16 DefinitionPoints(Drawing* c, const DimensionData& d, int t) {
  if ((t < 3 || t == 5 || t == 6) && (!Point(c, 13, d.point13) || !Point(c, 14, d.point14))) return 0;
  if (t >= 2 && t <= 5 && !Point(c, 15, d.point15)) return 0;
  return t != 2 || Point(c, 16, d.point16);
}

}  // namespace

i16 DxfWriteDimension(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  const DimensionData& d = data->dimension;
  // The block, dimension style and other names are the ones resolved for the current entity; they
  // are read here, not looked up.
  const EntityScratch& names = gToolkitContext->entity;
  if (v >= kVersionAC1012 && !DxfSubclass(c, "AcDbDimension")) return 0;
  if (!DxfText(c, kDxfCodeName, names.block) || !Point(c, 10, d.definition) || !DxfReal(c, 11, d.textMid[0]) ||
      !DxfReal(c, 21, d.textMid[1]) || (v >= kVersionAC1006 && !DxfReal(c, 31, d.textMid[2])))
    return 0;
  if (d.point12Given && !Point(c, 12, d.insertion)) return 0;
  // Passing through u8 keeps the value between 0 and 255, so the high flag bits (32, 64, 128)
  // reach the file without a sign.
  if (d.type != 0 && !DxfShort(c, kDxfCodeFlags, i16(u8(d.type)))) return 0;
  // The low three bits are the kind and the higher ones are flags: type 163 (128 + 32 + 3) gives t
  // = 3, a diameter, which has a leader length.
  const int t = d.type & 7;
  const bool leader = t == 3 || t == 4;
  if (v >= kVersionAC1012) {
    static const char* const kMarkers[] = {
        "AcDbAlignedDimension", "AcDbAlignedDimension",       "AcDb2LineAngularDimension", "AcDbDiametricDimension",
        "AcDbRadialDimension",  "AcDb3PointAngularDimension", "AcDbOrdinateDimension"};
    // Four bits are kept here, against three in t, and the table has seven entries. The test kind
    // <= 6 guards the index: a kind from 7 to 15 gets no marker of its own, and its points are
    // still chosen by t.
    const int kind = d.type & 15;
    if (!OptionalAngle(c, 51, d.horizontal) || !DxfWriteExtrusion(c, h) ||
        (d.text[0] != 0 && !DxfWriteEscapedStringGroup(c, 1, d.text)) ||
        (Named(names.dimStyle) && !DxfText(c, 3, names.dimStyle)) || (kind <= 6 && !DxfSubclass(c, kMarkers[kind])) ||
        !DefinitionPoints(c, d, t) || (leader && !DxfReal(c, 40, d.leaderLength)) ||
        !OptionalAngle(c, 50, d.rotation) || !OptionalAngle(c, 52, d.extensionAngle) ||
        !OptionalAngle(c, 53, d.textRotation) || !OptionalAngle(c, 54, d.angle))
      return 0;
    // A rotated dimension is kind 0. It carries the aligned marker from the table before its
    // points and this second marker at the very end, after the rotation in 50.
    return kind != 0 || DxfSubclass(c, "AcDbRotatedDimension");
  }
  // Before AC1012 the same values go out in another order: 50 precedes 52 and 53, the horizontal
  // direction and extrusion follow those, and the style name comes last. A zero leader length is
  // left out here, while from AC1012 it is written.
  if ((d.text[0] != 0 && !DxfWriteEscapedStringGroup(c, 1, d.text)) || !DefinitionPoints(c, d, t) ||
      (leader && DxfAboveZero(d.leaderLength) && !DxfReal(c, 40, d.leaderLength)) || !OptionalAngle(c, 50, d.rotation))
    return 0;
  if (v >= kVersionAC1009 && (!OptionalAngle(c, 52, d.extensionAngle) || !OptionalAngle(c, 53, d.textRotation)))
    return 0;
  if (v >= kVersionAC1006 && (!OptionalAngle(c, 51, d.horizontal) || !DxfWriteExtrusion(c, h))) return 0;
  return v < kVersionAC1009 || !Named(names.dimStyle) || DxfText(c, 3, names.dimStyle);
}

i16 DxfWriteViewport(Drawing* c, i16 v, const EntityHeader*, const EntityData* data) {
  const ViewportData& viewport = data->viewport;
  // VIEWPORT has no groups of its own in these versions; returning 1 lets the entity count as
  // written.
  if (v < kVersionAC1009) return 1;
  const bool later = v >= kVersionAC1012;
  // A nonzero status under 68 goes out once: ahead of the centre for AC1009, after the height from
  // AC1012. The identifier under 69 is written in both layouts.
  return (!later || DxfSubclass(c, "AcDbViewport")) &&
         (later || viewport.status == 0 || DxfShort(c, 68, viewport.status)) && Point(c, 10, viewport.centre) &&
         DxfReal(c, 40, viewport.width) && DxfReal(c, 41, viewport.height) &&
         (!later || viewport.status == 0 || DxfShort(c, 68, viewport.status)) && DxfShort(c, 69, viewport.identifier);
}

// ---- Modeler data ----

i16 DxfWriteModelerLine(Drawing* c, char* line, u32 length) {
  for (u32 i = 0; i < length; ++i) {
    const u8 byte = u8(line[i]);
    // The mapping is its own inverse: 65 becomes 94, and 94 becomes 65 again. A line must
    // therefore pass through it exactly once. Spaces (32) and control bytes stay as they are. The
    // caller's buffer is changed in place.
    if (byte >= 33 && byte <= 126) line[i] = char(159 - byte);
  }
  // Pieces of 255 bytes under 3, the last under 1: the reader joins them again.
  char piece[256];
  u32 at = 0;
  // The comparison is strictly greater, so something is left for the closing group 1: 255 bytes
  // make a single group 1, 256 make a 3 of 255 bytes and a 1 of one byte, and an empty line makes
  // an empty group 1.
  while (length - at > 255) {
    std::memcpy(piece, line + at, 255);
    piece[255] = 0;
    if (!DxfText(c, 3, piece)) return 0;
    at += 255;
  }
  std::memcpy(piece, line + at, length - at);
  piece[length - at] = 0;
  return DxfText(c, 1, piece);
}

namespace {

// The next line of the modeler text, its pieces written as they fill the work buffer so that a
// line of any length passes whole: 1, or 0 when nothing is left or a group failed (*failed).
i16 WriteNextModelerLine(Drawing* c, TempStream* reader, bool* failed) {
  constexpr u32 kWork = 860;
  char line[kWork];
  u32 length = 0;
  u8 byte = 0;
  // Tells an empty line, which is written as an empty group 1, from the end of the stream, where
  // not a single byte was read.
  bool any = false;
  while (TempStreamReadByte(reader, &byte)) {
    any = true;
    if (byte == '\r' || byte == '\n') {
      u8 next = 0;
      // CR LF and LF CR count as one line end. Two equal bytes are two line ends with an empty
      // line between them, so the second goes back to the stream, as does the first byte of the
      // next line.
      if (TempStreamReadByte(reader, &next) && !((next == '\n' || next == '\r') && next != byte))
        TempStreamUnreadByte(reader, next);
      break;
    }
    // This runs when a further byte of the line has arrived, so at least that byte remains for the
    // group 1 that ends the line. At 859 bytes, whole is 765: three pieces go out and 94 bytes
    // stay.
    if (length == kWork - 1) {
      // A full buffer: its first pieces of 255 go out now, the rest stays for the line's end.
      const u32 whole = (length / 255) * 255;
      char piece[256];
      for (u32 at = 0; at < whole; at += 255) {
        std::memcpy(piece, line + at, 255);
        // The encoding is done on the copy. The bytes that stay in line must remain unencoded,
        // because DxfWriteModelerLine encodes them later and a second pass would undo the first.
        for (u32 i = 0; i < 255; ++i)
          if (u8(piece[i]) >= 33 && u8(piece[i]) <= 126) piece[i] = char(159 - u8(piece[i]));
        piece[255] = 0;
        if (!DxfText(c, 3, piece)) {
          *failed = true;
          return 0;
        }
      }
      std::memmove(line, line + whole, length - whole);
      length -= whole;
    }
    // There is room here: a full buffer was emptied down to less than one piece just above.
    line[length++] = char(byte);
  }
  if (!any) return 0;
  if (!DxfWriteModelerLine(c, line, length)) {
    *failed = true;
    return 0;
  }
  return 1;
}

}  // namespace

i16 DxfWriteModeler(Drawing* c, i16 v, const EntityHeader*, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  if (!DxfSubclass(c, "AcDbModelerGeometry") || !DxfShort(c, 70, 1)) return 0;
  StreamReading stream(data->modeler.modeler);
  // An entity without a readable stream still gets its marker and its 70, and counts as written.
  if (!stream.get()) return 1;
  bool failed = false;
  // The loop ends on 0 both at the end of the text and on a failed group; failed tells the two
  // apart for the result.
  while (WriteNextModelerLine(c, stream.get(), &failed)) {
  }
  return failed ? 0 : 1;
}

// ---- Rays, text and leaders ----

i16 DxfWriteRay(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  // RAY and XLINE share data and layout and differ in the marker. The direction goes out as
  // precise reals, since rounding it would turn the whole line.
  return DxfSubclass(c, h->type == kEntityRay ? "AcDbRay" : "AcDbXline") && DxfWritePointOldZ(c, 10, data->ray.base) &&
         DxfWritePrecisePoint3(c, 11, data->ray.direction);
}

i16 DxfWriteMtextChunk(Drawing* c, const char* text, bool moreFollows) {
  char piece[260];
  int n = 0;
  // The line feeds dropped here take no room in piece; one byte is kept for the terminator. A
  // chunk of 250 bytes fits whole.
  for (int i = 0; text[i] && n < int(sizeof piece) - 1; ++i)
    if (text[i] != '\n') piece[n++] = text[i];
  piece[n] = 0;
  return DxfWriteEscapedStringGroup(c, moreFollows ? 3 : 1, piece);
}

i16 DxfWriteMText(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  const MTextData& m = data->mtext;
  if (!DxfSubclass(c, "AcDbMText") || !DxfWritePointOldZ(c, 10, m.insertion) || !DxfReal(c, 40, m.height) ||
      !DxfReal(c, 41, m.width) || !DxfShort(c, 71, m.attachment) || !DxfShort(c, 72, m.direction))
    return 0;
  if (m.text) {
    StreamReading stream(m.text);
    if (!stream.get()) return 0;
    i32 left = TempStreamLength(stream.get());
    char piece[251];
    // The body runs before the test, so an empty stream still yields one empty group 1. A text of
    // 600 bytes gives 250 and 250 under 3, then 100 under 1; one of 500 gives 250 under 3 and 250
    // under 1.
    do {
      const u16 n = u16(left < 250 ? left : 250);
      if (n > 0 && !TempStreamRead(stream.get(), piece, n)) return 0;
      piece[n] = 0;
      left -= n;
      if (!DxfWriteMtextChunk(c, piece, left > 0)) return 0;
    } while (left > 0);
  } else {
    char text[kMTextBufferSize + 1];
    std::memcpy(text, m.buffer, kMTextBufferSize);
    // The stored buffer may be filled to its last byte, so the copy is one byte longer and ends
    // itself.
    text[kMTextBufferSize] = 0;
    if (!DxfWriteMtextChunk(c, text, false)) return 0;
  }
  const char* style = gToolkitContext->entity.textStyle;
  if ((style[0] != 0 && std::strcmp(style, "STANDARD") != 0 && !DxfText(c, kDxfCodeTextStyle, style)) ||
      !DxfWriteExtrusion(c, h))
    return 0;
  // The text's X axis under 11 is left out when it is the default direction.
  return IsXAxis(m.xAxis) || DxfWritePointOldZ(c, 11, m.xAxis);
}

i16 DxfWriteLeader(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  const LeaderData& l = data->leader;
  DimOverrides overrides{};
  // The hook point below needs the arrow size that applies to this leader, overrides included.
  // They are looked up in gDxfSource, the drawing the entity comes from, which must be set before
  // this call; c is the drawing being written.
  ReadDimStyleOverrides(gDxfSource, *h, &overrides, l.dimStyle);
  if (!DxfSubclass(c, "AcDbLeader") || !DxfText(c, 3, gToolkitContext->entity.dimStyle) ||
      (l.arrowhead != 1 && !DxfShort(c, 71, l.arrowhead)) || (l.pathType != 0 && !DxfShort(c, 72, l.pathType)) ||
      !DxfShort(c, 73, l.creation) || !DxfShort(c, 74, l.hookDirection) || !DxfShort(c, 75, l.hookline) ||
      !DxfReal(c, 40, l.textHeight) || (l.textWidth != 0.0 && !DxfReal(c, 41, l.textWidth)))
    return 0;
  const i16 count = l.vertexCount < 0 ? i16(0) : l.vertexCount;
  // The hook point counts as a vertex of the file: three stored vertices with a hookline give 76 =
  // 4, and the loop then writes four points.
  if (!DxfShort(c, 76, i16(count + (l.hookline ? 1 : 0)))) return 0;
  StreamReading stream(l.vertices);
  if (count > 0 && !stream.get()) return Fail(kErrNoStreamToRead, "a LEADER without its vertices");
  for (i16 i = 0; i < count; ++i) {
    double vertex[3];
    if (!stream.Point(vertex)) return Fail(kErrNoStreamToRead, "a LEADER has fewer vertices than it counts");
    // The hook goes out before the last vertex, so the path still ends at the stored end point.
    // With the last vertex (10, 5, 0), horizontal (1, 0, 0), dimasz 0.5 and a nonzero
    // hookDirection it is (10.5, 5, 0); with hookDirection 0 it is (9.5, 5, 0).
    if (i == count - 1 && l.hookline) {
      // The hook point lies one arrow size along the horizontal direction from the last vertex.
      const double s = l.hookDirection != 0 ? 1.0 : -1.0;
      double hook[3];
      for (int k = 0; k < 3; ++k) hook[k] = vertex[k] + s * overrides.dimasz * l.horizontal[k];
      if (!DxfWritePointOldZ(c, 10, hook)) return 0;
    }
    if (!DxfWritePointOldZ(c, 10, vertex)) return 0;
  }
  // Groups equal to their defaults are left out: a null annotation handle, a horizontal direction
  // along X and zero offsets.
  return DxfShort(c, 77, l.colour) &&
         (l.annotation == gToolkitContext->nullHandle ||
          DxfWriteHandleGroup(c, kDxfCodeTextStyleHandle, &l.annotation)) &&
         (IsXAxis(l.horizontal) || DxfWritePrecisePoint3(c, 211, l.horizontal)) &&
         (IsZero(l.blockOffset) || DxfWritePrecisePoint3(c, 212, l.blockOffset)) &&
         (IsZero(l.annotationOffset) || DxfWritePrecisePoint3(c, 213, l.annotationOffset)) && DxfWriteExtrusion(c, h);
}

i16 DxfWriteTolerance(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  const ToleranceData& t = data->tolerance;
  // Line feeds doubled into "^J": a text that would pass the work buffer is refused whole.
  constexpr std::size_t kWork = 860;
  char text[kWork];
  std::size_t n = 0;
  // The size test comes first because a text filling its array has no terminator.
  for (std::size_t i = 0; i < sizeof t.text && t.text[i]; ++i) {
    const bool feed = t.text[i] == '\n';
    // The >= keeps a byte for the terminator: at n = 858 a plain byte still fits, while a line
    // feed, needing two, is refused. The text is built before the marker goes out, so a refusal
    // leaves none of this type's groups behind.
    if (n + (feed ? 2 : 1) >= kWork) return Fail(kErrEntityNotStored, "a TOLERANCE text is longer than its buffer");
    if (feed) {
      text[n++] = '^';
      text[n++] = 'J';
    } else {
      text[n++] = t.text[i];
    }
  }
  text[n] = 0;
  return DxfSubclass(c, "AcDbFcf") && DxfText(c, 3, gToolkitContext->entity.dimStyle) &&
         DxfWritePointOldZ(c, 10, t.insertion) && DxfText(c, 1, text) && DxfWriteExtrusion(c, h) &&
         (IsXAxis(t.xAxis) || DxfWritePointOldZ(c, 11, t.xAxis));
}

// ---- Curves ----

i16 DxfWriteEllipse(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  const EllipseData& e = data->ellipse;
  // The extrusion is written straight from the header, whether or not it is flagged, so
  // h->extrusion must hold a real direction even for a flat ellipse. The parameters under 41 and
  // 42 go out as plain precise numbers, not through the angle writer that ARC uses.
  return DxfSubclass(c, "AcDbEllipse") && DxfWritePointOldZ(c, 10, e.centre) &&
         DxfWritePrecisePoint3(c, 11, e.majorAxis) && DxfWritePrecisePoint3(c, kDxfCodeExtrusion, h->extrusion) &&
         DxfReal(c, 40, e.ratio) && DxfPrecise(c, 41, e.startParameter) && DxfPrecise(c, 42, e.endParameter);
}

i16 DxfWriteSpline(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  const SplineData& s = data->spline;
  if (!DxfSubclass(c, "AcDbSpline") || !DxfWritePrecisePoint3(c, kDxfCodeExtrusion, h->extrusion) ||
      !DxfShort(c, 70, s.flags) || !DxfShort(c, 71, s.degree) || !DxfShort(c, 72, s.knotCount) ||
      !DxfShort(c, 73, s.controlCount) || !DxfShort(c, 74, s.fitCount) ||
      (s.knotCount != 0 && !DxfPrecise(c, 42, s.knotTolerance)) ||
      (s.controlCount != 0 && !DxfPrecise(c, 43, s.controlTolerance)) ||
      (s.fitCount != 0 && !DxfPrecise(c, 44, s.fitTolerance)) ||
      (!IsZero(s.startTangent) && !DxfWritePrecisePoint3(c, 12, s.startTangent)) ||
      (!IsZero(s.endTangent) && !DxfWritePrecisePoint3(c, 13, s.endTangent)))
    return 0;
  // A spline that counts nothing ends here, before its stream is needed.
  if (s.knotCount + s.controlCount + s.fitCount <= 0) return 1;
  StreamReading stream(s.geometry);
  const bool rational = s.flags & 4;
  auto missing = [] { return Fail(kErrNoStreamToRead, "a SPLINE has fewer values than it counts"); };
  // The stream holds the knots, then the control points, then the fit points, without separators.
  // The loops must read in that order and by these counts, or values of one kind would be taken
  // for another.
  for (i16 i = 0; i < s.knotCount; ++i) {
    double knot = 0;
    if (!stream.Double(&knot)) return missing();
    if (!DxfPrecise(c, 40, knot)) return 0;
  }
  for (i16 i = 0; i < s.controlCount; ++i) {
    double point[3], weight = 1;
    // In a rational spline each control point is followed by its weight in the stream, and
    // likewise in the file: 10, 20, 30, then 41. Otherwise no weight is read or written.
    if (!stream.Point(point) || (rational && !stream.Double(&weight))) return missing();
    if (!DxfWritePrecisePoint3(c, 10, point) || (rational && !DxfPrecise(c, 41, weight))) return 0;
  }
  for (i16 i = 0; i < s.fitCount; ++i) {
    double point[3];
    if (!stream.Point(point)) return missing();
    if (!DxfWritePrecisePoint3(c, 11, point)) return 0;
  }
  return 1;
}

// ---- Multilines ----

i16 DxfWriteMLine(Drawing* c, i16 v, const EntityHeader* h, const EntityData* data) {
  if (v < kVersionAC1012) return 1;
  const MLineData& m = data->mline;
  // Without its vertex stream (a drawing that kept only the counts) the multiline says it has
  // none, so that the file stays whole.
  const i16 vertices = m.vertices ? m.vertexCount : i16(0);
  if (!DxfSubclass(c, "AcDbMline") || !DxfText(c, kDxfCodeName, gToolkitContext->entity.mlineStyle) ||
      !DxfWriteHandleGroup(c, kDxfCodeTextStyleHandle, &m.style) || !DxfReal(c, 40, m.scale) ||
      !DxfShort(c, 70, m.justification) || !DxfShort(c, 71, m.flags) || !DxfShort(c, 72, vertices) ||
      !DxfShort(c, 73, m.lines) || !DxfWritePrecisePoint3(c, 10, m.start))
    return 0;
  // DxfWriteExtrusion writes nothing unless the header flags the extrusion, and an MLINE carries
  // it in every case. The flag is set on a copy, since the caller's header must not change.
  EntityHeader extruded = *h;
  extruded.flags |= kEntityExtruded;
  if (!DxfWriteExtrusion(c, &extruded)) return 0;
  StreamReading stream(m.vertices);
  auto missing = [] { return Fail(kErrNoStreamToRead, "an MLINE has fewer values than it counts"); };
  for (i16 i = 0; i < vertices; ++i) {
    // Each vertex has three points in the stream: its position (11), the direction of the segment
    // that starts there (12) and that of the miter (13).
    for (i16 code = 11; code <= 13; ++code) {
      double point[3];
      if (!stream.Point(point)) return missing();
      if (!DxfWritePrecisePoint3(c, code, point)) return 0;
    }
    for (i16 e = 0; e < m.lines; ++e) {
      // For each line of the style come two counted lists, 74 with its values under 41 and 75 with
      // its values under 42. The count goes out before its values, also when it is 0, because a
      // reader finds the next list by it. With 2 vertices and 3 lines there are 12 such lists.
      for (i16 code : {i16(74), i16(75)}) {
        i16 n = 0;
        // A negative count is treated like a stream that ends too early, since nothing after it
        // could be read in step.
        if (!stream.get() || !TempStreamGetShort(stream.get(), &n) || n < 0) return missing();
        if (!DxfShort(c, code, n)) return 0;
        for (i16 k = 0; k < n; ++k) {
          double value = 0;
          if (!stream.Double(&value)) return missing();
          if (code == 74 ? !DxfPrecise(c, 41, value) : !DxfReal(c, 42, value)) return 0;
        }
      }
    }
  }
  return 1;
}

}  // namespace toolkit
