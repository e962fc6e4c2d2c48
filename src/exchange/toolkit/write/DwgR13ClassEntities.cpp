// The class-based entities: OLE2FRAME, LWPOLYLINE, HATCH, IMAGE and every other class entity
// (proxies included) as its stored bits and references.
#include <cmath>
#include <cstring>

#include "BitWriter.h"
#include "DwgFormat.h"
#include "DwgR13Entity.h"
#include "DwgR13EntityParts.h"
#include "DwgR13Objects.h"
#include "Objects.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit::internal {
namespace {

// The common way out when a stream ends before its count is used up. It sets the error and gives
// the caller its 0; bits already written stay in the buffer.
i16 Missing() { return toolkit::Fail(kErrNoStreamToRead, "a class entity has fewer values than it counts"); }

// The data length is written first, then the data itself; a negative length counts as none.
i16 WriteOle2Frame(Drawing* context, const EntityHeader& h, const Ole2FrameData& ole, i32 mode) {
  R13Calls w;
  const i32 length = ole.dataLength > 0 ? ole.dataLength : 0;
  // The operands of a << chain are evaluated from left to right, so the fields enter the bit
  // stream in the order they are listed. A failed write does not keep the next call in the chain
  // from running; ok() is asked afterwards.
  w << WriteBitShort(u16(ole.version)) << WriteBitLong(u32(length));
  if (length > 0) {
    u8* buffer = static_cast<u8*>(ToolkitAlloc(4096));
    if (!buffer) return FailOutOfMemory(kErrNoMemoryInputBuffer);
    R13Values stream(ole.data);
    // Copies in pieces of at most 4096 bytes, which also keeps n within a u16: 10000 bytes go as
    // 4096, 4096 and 1808. A failed write ends the loop and still reaches the ToolkitFree below.
    for (i32 left = length; w.ok() && left > 0;) {
      const u16 n = u16(left < 4096 ? left : 4096);
      if (!stream.Bytes(buffer, n)) {
        ToolkitFree(buffer);
        return Missing();
      }
      w << WriteBitBytes(buffer, n);
      left -= n;
    }
    ToolkitFree(buffer);
  }
  EndR13Data(w, context, h, mode);
  return w.ok();
}

// The flag word tells a reader which optional fields follow, so the fields below are chosen by the
// same flags that were written.
i16 WriteLwPolyline(Drawing* context, const EntityHeader& h, const LwPolylineData& lw, i32 mode) {
  u16 flags = lw.flags;
  // Bits are added to the stored flags and never removed. An elevation of 5 with no thickness and
  // the normal 0,0,1 adds 0x08 alone, while a stored 0x08 with elevation 0 still writes the
  // elevation.
  if (std::fabs(lw.elevation) >= 1e-10) flags |= 0x08;
  if (std::fabs(h.thickness) >= 1e-10) flags |= 0x02;
  if (h.extrusion[0] != 0 || h.extrusion[1] != 0 || h.extrusion[2] != 1) flags |= 0x01;
  const i32 count = lw.vertexCount > 0 ? lw.vertexCount : 0;
  const bool bulges = (lw.flags & kLwBulges) != 0, widths = (lw.flags & kLwWidths) != 0;
  R13Calls w;
  w << WriteBitShort(flags);
  if (flags & kLwConstantWidth) w << WriteBitDouble(lw.constantWidth);
  if (flags & 0x08) w << WriteBitDouble(lw.elevation);
  if (flags & 0x02) w << WriteBitDouble(h.thickness);
  if (flags & 0x01) w << WriteBit3dPoint(h.extrusion);
  w << WriteBitLong(u32(count));
  // Bulges and widths have counts of their own, both equal to the vertex count, and all counts
  // come before the first point.
  if (bulges) w << WriteBitLong(u32(count));
  if (widths) w << WriteBitLong(u32(count));
  // Three passes over the vertex stream: points, bulges, widths.
  for (int pass = 0; pass < 3; ++pass) {
    if ((pass == 1 && !bulges) || (pass == 2 && !widths)) continue;
    // Opened anew in each pass, because every pass needs the vertices from the first one on.
    R13Values vertices(lw.vertices);
    for (i32 i = 0; i < count; ++i) {
      double point[2], bulge = 0, width[2] = {};
      // The stream holds point, bulge and widths vertex by vertex, so all present values are read
      // in each pass, even those not written, to stay in step. Two vertices with bulges are stored
      // as p0 b0 p1 b1 and written as p0 p1 b0 b1.
      if (!vertices.Pair(point) || (bulges && !vertices.Double(&bulge)) || (widths && !vertices.Pair(width)))
        return Missing();
      if (pass == 0) w << WriteBit2dPoint(point);
      if (pass == 1) w << WriteBitDouble(bulge);
      if (pass == 2) w << WriteBitDouble(width[0]) << WriteBitDouble(width[1]);
    }
  }
  EndR13Data(w, context, h, mode);
  return w.ok();
}

// Copies one edge, whose type byte decides the values that follow. A 0 means the boundary stream
// ran short; failed writes are left in w for the caller to find.
i16 WriteHatchEdge(R13Calls& w, R13Values& boundary) {
  u8 type = 0;
  if (!boundary.Byte(&type)) return Missing();
  w << WriteBitRawChar(type);
  double a[2], b[2], values[3];
  i16 flag = 0;
  switch (type) {
    case 1:
      if (!boundary.Pair(a) || !boundary.Pair(b)) return Missing();
      w << WriteBit2dPoint(a) << WriteBit2dPoint(b);
      return 1;
    case 2:
      if (!boundary.Pair(a) || !boundary.Double(&values[0]) || !boundary.Double(&values[1]) ||
          !boundary.Double(&values[2]) || !boundary.Word(&flag))
        return Missing();
      // The three values are separate numbers; writing them as a 3D point puts out the same three
      // bit doubles in a row.
      w << WriteBit2dPoint(a) << WriteBit3dPoint(values) << WriteBit(flag ? 1 : 0);
      return 1;
    case 3:
      if (!boundary.Pair(a) || !boundary.Pair(b) || !boundary.Double(&values[0]) || !boundary.Double(&values[1]) ||
          !boundary.Double(&values[2]) || !boundary.Word(&flag))
        return Missing();
      w << WriteBit2dPoint(a) << WriteBit2dPoint(b) << WriteBit3dPoint(values) << WriteBit(flag ? 1 : 0);
      return 1;
    case 4: {
      i32 degree = 0, knots = 0, controls = 0;
      i16 rational = 0, periodic = 0;
      if (!boundary.LongWord(&degree) || !boundary.Word(&rational) || !boundary.Word(&periodic) ||
          !boundary.LongWord(&knots) || !boundary.LongWord(&controls))
        return Missing();
      // Both counts go out before the knots and control points, as a reader needs them to know
      // where each run ends.
      w << WriteBitLong(u32(degree)) << WriteBit(rational ? 1 : 0) << WriteBit(periodic ? 1 : 0)
        << WriteBitLong(u32(knots)) << WriteBitLong(u32(controls));
      for (i32 i = 0; i < knots; ++i) {
        if (!boundary.Double(&values[0])) return Missing();
        w << WriteBitDouble(values[0]);
      }
      for (i32 i = 0; i < controls; ++i) {
        // Each control point is followed by a weight only when the edge is rational; reading and
        // writing test the same flag, so the two streams stay aligned.
        if (!boundary.Pair(a) || (rational && !boundary.Double(&values[0]))) return Missing();
        w << WriteBit2dPoint(a);
        if (rational) w << WriteBitDouble(values[0]);
      }
      return 1;
    }
    default:
      // The stream's layout of an unknown edge is not known either: nothing more is written.
      return 1;
  }
}

// Walks the boundary stream path by path, then the pattern and the seed points. The references to
// source objects are only counted on the way and written after EndR13Data.
i16 WriteHatch(Drawing* context, const EntityHeader& h, const HatchData& hatch, i32 mode) {
  R13Calls w;
  w << WriteBitDouble(hatch.elevation[2]) << WriteBit3dPoint(h.extrusion) << WriteBitText(hatch.pattern)
    << WriteBit(hatch.solid ? 1 : 0) << WriteBit(hatch.associative ? 1 : 0) << WriteBitLong(u32(hatch.pathCount));
  R13Values boundary(hatch.boundary);
  bool pixel = false;
  i64 sourceCount = 0;
  for (i32 p = 0; p < hatch.pathCount; ++p) {
    i32 flags = 0;
    if (!boundary.LongWord(&flags)) return Missing();
    w << WriteBitLong(u32(flags));
    // Remembered over all paths: one path with this bit is enough for the pixel size to be written
    // further down.
    if (flags & 4) pixel = true;
    // Bit 2 marks a path stored as a vertex list with optional bulges; otherwise the path is a
    // list of typed edges.
    if (flags & 2) {
      i16 bulges = 0, closed = 0;
      i32 count = 0;
      if (!boundary.Word(&bulges) || !boundary.Word(&closed) || !boundary.LongWord(&count)) return Missing();
      w << WriteBit(bulges ? 1 : 0) << WriteBit(closed ? 1 : 0) << WriteBitLong(u32(count));
      for (i32 i = 0; i < count; ++i) {
        double point[2], bulge = 0;
        if (!boundary.Pair(point) || (bulges && !boundary.Double(&bulge))) return Missing();
        w << WriteBit2dPoint(point);
        if (bulges) w << WriteBitDouble(bulge);
      }
    } else {
      i32 edges = 0;
      if (!boundary.LongWord(&edges)) return Missing();
      w << WriteBitLong(u32(edges));
      for (i32 i = 0; i < edges; ++i)
        if (!WriteHatchEdge(w, boundary)) return 0;
    }
    // Each path gives the number of its source objects here, while their Handles wait in another
    // stream. Paths with 4 and 1 sources make the last loop write 5 Handles, in path order. The
    // sum is 64-bit so that many large counts cannot overflow it.
    i32 count = 0;
    if (!boundary.LongWord(&count) || count < 0) return Missing();
    w << WriteBitLong(u32(count));
    sourceCount += count;
  }
  w << WriteBitShort(u16(hatch.style)) << WriteBitShort(u16(hatch.patternType));
  // A solid hatch has no pattern fields at all, so the reader goes by the solid bit written at the
  // start.
  if (!hatch.solid) {
    w << WriteBitDouble(hatch.patternAngle) << WriteBitDouble(hatch.patternScale) << WriteBit(hatch.doubled ? 1 : 0)
      << WriteBitShort(u16(hatch.patternLines));
    R13Values pattern(hatch.patternStream);
    for (i16 i = 0; i < hatch.patternLines; ++i) {
      double line[5];
      i16 dashes = 0;
      for (double& value : line)
        if (!pattern.Double(&value)) return Missing();
      if (!pattern.Word(&dashes)) return Missing();
      // The first three of the line's five numbers go out as one 3D point and the other two
      // singly, which keeps their stored order.
      w << WriteBit3dPoint(line) << WriteBitDouble(line[3]) << WriteBitDouble(line[4]) << WriteBitShort(u16(dashes));
      for (i16 k = 0; k < dashes; ++k) {
        double dash = 0;
        if (!pattern.Double(&dash)) return Missing();
        w << WriteBitDouble(dash);
      }
    }
  }
  if (pixel) w << WriteBitDouble(hatch.pixelSize);
  const i32 seeds = hatch.seedCount > 0 ? hatch.seedCount : 0;
  w << WriteBitLong(u32(seeds));
  R13Values seedStream(hatch.seeds);
  for (i32 i = 0; i < seeds; ++i) {
    double point[2];
    if (!seedStream.Pair(point)) return Missing();
    w << WriteBit2dPoint(point);
  }
  EndR13Data(w, context, h, mode);
  // Handles belong behind the data part that EndR13Data closes, so this stream is read last.
  R13Values sources(hatch.sources);
  for (i64 i = 0; i < sourceCount; ++i) {
    Handle handle{};
    if (!sources.Handle(&handle)) return Missing();
    w << WriteBitHandle(handle, kHandleCodeSoftPointer);
  }
  return w.ok();
}

i16 WriteImage(Drawing* context, const EntityHeader& h, const ImageData& image, i32 mode) {
  R13Calls w;
  w << WriteBitLong(image.classVersion) << WriteBit3dPoint(image.insertion) << WriteBit3dPoint(image.u)
    << WriteBit3dPoint(image.v) << WriteBit2dPoint(image.size) << WriteBitShort(u16(image.display))
    << WriteBit(image.clipping ? 1 : 0) << WriteBitRawChar(u8(image.brightness)) << WriteBitRawChar(u8(image.contrast))
    << WriteBitRawChar(u8(image.fade)) << WriteBitShort(u16(image.boundaryType));
  // Type 1 is a rectangle given by two corner points and has no count; other types write a count
  // and then the vertices.
  if (image.boundaryType == 1) {
    w << WriteBit2dPoint(&image.corners[0]) << WriteBit2dPoint(&image.corners[2]);
  } else {
    // The stored polygon repeats its first vertex at its end; that last one is not written.
    const i32 count = image.clipCount > 1 ? image.clipCount - 1 : 0;
    // A clip polygon stored with 5 vertices is written with a count of 4; 1 or fewer stored
    // vertices give 0.
    w << WriteBitLong(u32(count));
    R13Values clip(image.clipVertices);
    for (i32 i = 0; i < count; ++i) {
      double point[2];
      if (!clip.Pair(point)) return Missing();
      w << WriteBit2dPoint(point);
    }
  }
  EndR13Data(w, context, h, mode);
  // The two references follow the data part, the definition as a hard pointer and the reactor as a
  // hard owner.
  w << WriteBitHandle(image.definition, kHandleCodeHardPointer) << WriteBitHandle(image.reactor, kHandleCodeHardOwner);
  return w.ok();
}

// Puts the entity's stored bits back unchanged, then its references in stored order, each with the
// code its kind maps to. The bits are not interpreted, so the entity's class need not be known
// here.
i16 WriteStoredClassEntity(Drawing* context, const EntityHeader& h, const ClassEntityData& entity, i32 mode) {
  R13Calls w;
  w << WriteStreamBits(entity.data, u32(entity.dataSize > 0 ? entity.dataSize : 0));
  EndR13Data(w, context, h, mode);
  if (entity.identifierCount > 0) {
    R13Values references(entity.identifiers);
    for (i32 i = 0; i < entity.identifierCount; ++i) {
      HandleRef reference{};
      if (!references.get() || !ReadHandleRefItem(references.get(), &reference)) return Missing();
      w << WriteBitHandle(reference.handle, R13ReferenceCode(reference.kind));
    }
  }
  return w.ok();
}

}  // namespace

// Gives the graphics stream to store with the entity, or null for none. When *made is true the
// stream was built here and the caller must free it; otherwise it still belongs to the entity data
// and must be left alone.
TempStream* R13ClassGraphics(Drawing* source, const EntityHeader& h, const EntityData& d, bool* made) {
  *made = false;
  if (h.type == Ole2FrameClassNumber(source)) {
    TempStream* image = TempStreamNew();
    TempStream* writer = image ? TempStreamOpenWrite(image) : nullptr;
    if (!writer) {
      TempStreamFree(image);
      return nullptr;
    }
    // An OLE2FRAME's graphics are built from its two corners: four fixed numbers, then the
    // coordinates of upperLeft and lowerRight.
    for (i32 value : {64, 1, 56, 1}) TempStreamPutLong(writer, value);
    for (double v : d.ole2frame.upperLeft) TempStreamPutDouble(writer, v);
    for (double v : d.ole2frame.lowerRight) TempStreamPutDouble(writer, v);
    TempStreamCloseWrite(writer);
    *made = true;
    return image;
  }
  if (h.type == LwPolylineClassNumber(source) || h.type == HatchClassNumber(source)) return nullptr;
  if (h.type == ImageClassNumber(source)) return d.image.data;
  return d.classEntity.graphics;
}

// Class numbers are looked up in the drawing, so the type is compared at run time instead of in a
// switch. A type that matches none of the four is written from its stored bits.
i16 WriteR13ClassEntity(Drawing* source, Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode) {
  const i16 type = h.type;
  if (type == Ole2FrameClassNumber(source)) return WriteOle2Frame(context, h, d.ole2frame, mode);
  if (type == LwPolylineClassNumber(source)) return WriteLwPolyline(context, h, d.lwpolyline, mode);
  if (type == HatchClassNumber(source)) return WriteHatch(context, h, d.hatch, mode);
  if (type == ImageClassNumber(source)) return WriteImage(context, h, d.image, mode);
  return WriteStoredClassEntity(context, h, d.classEntity, mode);
}

}  // namespace toolkit::internal
