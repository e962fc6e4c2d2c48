// Sections: stream writers; class entities.
#include "DxfCustomEntities.h"

#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfEntityFrame.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "EntityRecords.h"
#include "Handles.h"
#include "Objects.h"
#include "ProxyDataReader.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

// ---- Stream writers ----

i16 DxfWriteBinaryChunks(TempStream* stream, Drawing* context, i16 code, u16 chunkSize) {
  if (!stream) return 1;
  // A size of 0 would make n 0 and the loop below endless; one above kDxfChunkMax would overrun
  // the buffer.
  if (chunkSize == 0 || chunkSize > kDxfChunkMax) return 0;
  const HeldStream reader{TempStreamOpenRead(stream)};
  if (!reader) return 0;
  u8 bytes[kDxfChunkMax];
  i16 done = 1;
  for (i32 left = TempStreamLength(reader.get()); done && left > 0;) {
    // The last group takes what remains: 70 bytes in chunks of 32 become groups of 32, 32 and 6.
    const u16 n = u16(left < chunkSize ? left : chunkSize);
    done = TempStreamRead(reader.get(), bytes, n) && DxfWriteChunkGroup(context, code, bytes, n);
    left -= n;
  }
  return done;
}

i16 DxfWriteObjectRefs(TempStream* stream, i32 count, Drawing* context) {
  // A count of zero or less succeeds even without a stream; only a positive count makes a missing
  // stream an error.
  if (count <= 0) return 1;
  const HeldStream reader{stream ? TempStreamOpenRead(stream) : nullptr};
  if (!reader) return Fail(kErrNoStreamToRead, "object references without their stream");
  i16 done = 1;
  for (i32 i = 0; done && i < count; ++i) {
    HandleRef reference{};
    if (!ReadHandleRefItem(reader.get(), &reference)) {
      done = Fail(kErrNoStreamToRead, "the object references end before their count");
      break;
    }
    // The kind read with each reference picks its group code: kind 1 gives (1 + 32) x 10 = 330,
    // kind 4 gives 360.
    done = DxfWriteHandleGroup(context, i16((reference.kind + 32) * 10), &reference.handle);
  }
  return done;
}

}  // namespace toolkit

namespace toolkit {

// ---- Class entities ----

namespace {

// Used when a stream runs out, so that an error is set; the plain 0 returns in the writers below
// stand for a group that could not be written.
i16 Missing() { return Fail(kErrNoStreamToRead, "a class entity has fewer values than it counts"); }

// The values of an entity stream, read with the sizes its layout gives.
class Values {
 public:
  // A null stream leaves the reader null and makes each read fail. An entity that counts no values
  // therefore needs no stream, while one that counts some ends in Missing().
  explicit Values(TempStream* stream) : reader_(stream ? TempStreamOpenRead(stream) : nullptr) {}
  ~Values() { TempStreamCloseRead(reader_); }
  // A copy would hold the same reader, and both destructors would close it.
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;
  bool Double(double* value) { return reader_ && TempStreamGetDouble(reader_, value); }
  bool Pair(double* pair) { return Double(&pair[0]) && Double(&pair[1]); }
  bool Word(i16* value) { return reader_ && TempStreamGetShort(reader_, value); }
  bool LongWord(i32* value) { return reader_ && TempStreamGetLong(reader_, value); }
  bool Byte(u8* value) { return reader_ && TempStreamReadByte(reader_, value); }
  // The method hides the type name Handle inside the class, hence the qualified parameter type.
  bool Handle(toolkit::Handle* handle) { return reader_ && TempStreamReadHandle(reader_, handle); }

 private:
  TempStream* reader_;
};

// A missing stream counts as 0 bytes, which agrees with DxfWriteBinaryChunks writing no group for
// it.
i32 StreamSize(TempStream* stream) { return stream ? TempStreamStoredLength(stream) : 0; }

i16 WriteLwPolyline(Drawing* c, const EntityHeader* h, const LwPolylineData& lw) {
  // The record's own flag bits are translated to those of group 70: a closed polyline with
  // linetype generation gets 1 + 128 = 129.
  i16 flags = 0;
  if (lw.flags & kLwClosed) flags |= 1;
  if (lw.flags & kLwLinetypeGeneration) flags |= 128;
  if (!DxfSubclass(c, "AcDbPolyline") || !DxfLong(c, 90, lw.vertexCount) || !DxfShort(c, kDxfCodeFlags, flags) ||
      (lw.constantWidth != 0.0 && !DxfReal(c, 43, lw.constantWidth)) ||
      (lw.elevation != 0.0 && !DxfReal(c, kDxfCodeElevation, lw.elevation)) ||
      (h->thickness != 0.0 && !DxfReal(c, kDxfCodeThickness, h->thickness)))
    return 0;
  Values vertices(lw.vertices);
  for (i32 i = 0; i < lw.vertexCount; ++i) {
    double point[2], bulge = 0, widths[2] = {};
    // The stream holds the point, then the bulge, then the two widths, and the last two only when
    // the polyline's flags announce them. All announced values must be read even if they are not
    // written, or the next vertex would start at the wrong place.
    if (!vertices.Pair(point) || ((lw.flags & kLwBulges) && !vertices.Double(&bulge)) ||
        ((lw.flags & kLwWidths) && !vertices.Pair(widths)))
      return Missing();
    // The output order differs from the stream's: widths go before the bulge. A bulge of 0 is left
    // out, but widths are written for each vertex once the flag is set, zeros included.
    if (!DxfReal(c, 10, point[0]) || !DxfReal(c, 20, point[1]) ||
        ((lw.flags & kLwWidths) && (!DxfReal(c, 40, widths[0]) || !DxfReal(c, 41, widths[1]))) ||
        ((lw.flags & kLwBulges) && bulge != 0.0 && !DxfReal(c, 42, bulge)))
      return 0;
  }
  return DxfWriteExtrusion(c, h);
}

i16 WriteOle2Frame(Drawing* c, const Ole2FrameData& ole) {
  // The chain runs from left to right, so it fixes the order of the groups in the file and stops
  // at the first that fails.
  return DxfSubclass(c, "AcDbOle2Frame") && DxfShort(c, 70, ole.version) && DxfWritePointOldZ(c, 10, ole.upperLeft) &&
         DxfWritePointOldZ(c, 11, ole.lowerRight) && DxfShort(c, 71, 2) && DxfShort(c, 72, 0) &&
         DxfLong(c, 90, ole.dataLength) && DxfWriteBinaryChunks(ole.data, c, 310, 32) && DxfText(c, 1, "OLE");
}

i16 WriteImage(Drawing* c, const ImageData& image) {
  // The size and the chunks come before the subclass marker, so they still belong to the
  // AcDbEntity part opened by the common groups. Without data the size is 0 and no chunk follows.
  if (!DxfLong(c, 92, StreamSize(image.data)) || !DxfWriteBinaryChunks(image.data, c, 310, 127) ||
      !DxfSubclass(c, "AcDbRasterImage") || !DxfLong(c, 90, i32(image.classVersion)) ||
      !DxfWritePoint3(c, 10, image.insertion) || !DxfWritePoint3(c, 11, image.u) || !DxfWritePoint3(c, 12, image.v) ||
      !DxfWritePoint2(c, 13, image.size) || !DxfWriteHandleGroup(c, kDxfCodeTextStyleHandle, &image.definition) ||
      !DxfShort(c, 70, image.display) || !DxfShort(c, 280, image.clipping) || !DxfShort(c, 281, image.brightness) ||
      !DxfShort(c, 282, image.contrast) || !DxfShort(c, 283, image.fade) ||
      !DxfWriteHandleGroup(c, kDxfCodeOwnerDictionary, &image.reactor) || !DxfShort(c, 71, image.boundaryType) ||
      !DxfLong(c, 91, image.clipCount))
    return 0;
  // A boundary of type 1 is given by two opposite corners, kept as four doubles in a row: elements
  // 0 and 1, then 2 and 3. The vertex stream is not opened for it.
  if (image.boundaryType == 1)
    return DxfWritePoint2(c, 14, &image.corners[0]) && DxfWritePoint2(c, 14, &image.corners[2]);
  // Other boundary types take clipCount vertices from the stream; fewer than that is an error,
  // although the count has already been written.
  Values clip(image.clipVertices);
  for (i32 i = 0; i < image.clipCount; ++i) {
    double point[2];
    if (!clip.Pair(point)) return Missing();
    if (!DxfWritePoint2(c, 14, point)) return 0;
  }
  return 1;
}

// One edge of a hatch boundary path.
i16 WriteHatchEdge(Drawing* c, Values& boundary) {
  // The type byte decides how many values follow. Each case must consume exactly its own values,
  // because the reader is shared by all edges and paths of the hatch and the next item starts
  // where this one stops.
  u8 type = 0;
  if (!boundary.Byte(&type)) return Missing();
  if (!DxfShort(c, 72, type)) return 0;
  double a[2], b[2], values[3];
  i16 flag = 0;
  switch (type) {
    // A line: its start and end points.
    case 1:
      if (!boundary.Pair(a) || !boundary.Pair(b)) return Missing();
      return DxfWritePrecisePoint2(c, 10, a) && DxfWritePrecisePoint2(c, 11, b);
    // A circular arc: centre, radius, start and end angles, and the direction flag. All are read
    // before the first is written.
    case 2:
      if (!boundary.Pair(a) || !boundary.Double(&values[0]) || !boundary.Double(&values[1]) ||
          !boundary.Double(&values[2]) || !boundary.Word(&flag))
        return Missing();
      return DxfWritePrecisePoint2(c, 10, a) && DxfPrecise(c, 40, values[0]) && DxfAngle(c, 50, values[1]) &&
             DxfAngle(c, 51, values[2]) && DxfShort(c, 73, flag);
    // An elliptic arc: centre, end of the major axis, axis ratio, two parameters and the direction
    // flag. The parameters are turned into angles with the help of the ratio.
    case 3: {
      if (!boundary.Pair(a) || !boundary.Pair(b) || !boundary.Double(&values[0]) || !boundary.Double(&values[1]) ||
          !boundary.Double(&values[2]) || !boundary.Word(&flag))
        return Missing();
      // Both angles are raised together until neither is negative, so the end may pass 360.
      double start = EllipseParamToAngle(values[1], values[0]);
      double end = EllipseParamToAngle(values[2], values[0]);
      // Raising both by the same full turn keeps the sweep: a start of -1.0 and an end of 0.5
      // become about 5.283 and 6.783, still 1.5 apart. Raising only the start would put it after
      // the end.
      while (start < 0 || end < 0) {
        start += 6.2831853071796;
        end += 6.2831853071796;
      }
      return DxfWritePrecisePoint2(c, 10, a) && DxfWritePrecisePoint2(c, 11, b) && DxfReal(c, 40, values[0]) &&
             DxfAngle(c, 50, start) && DxfAngle(c, 51, end) && DxfShort(c, 73, flag);
    }
    // A spline: degree, two flags and both counts come first, then the knots, then the control
    // points. The counts drive the loops, so they must be read before anything else of the edge.
    case 4: {
      i32 degree = 0, knots = 0, controls = 0;
      i16 rational = 0, periodic = 0;
      if (!boundary.LongWord(&degree) || !boundary.Word(&rational) || !boundary.Word(&periodic) ||
          !boundary.LongWord(&knots) || !boundary.LongWord(&controls))
        return Missing();
      if (!DxfLong(c, 94, degree) || !DxfShort(c, 73, rational) || !DxfShort(c, 74, periodic) ||
          !DxfLong(c, 95, knots) || !DxfLong(c, 96, controls))
        return 0;
      for (i32 i = 0; i < knots; ++i) {
        if (!boundary.Double(&values[0])) return Missing();
        if (!DxfReal(c, 40, values[0])) return 0;
      }
      for (i32 i = 0; i < controls; ++i) {
        // A weight follows a control point in the stream only for a rational spline; reading one
        // otherwise would swallow the next point's X.
        if (!boundary.Pair(a) || (rational && !boundary.Double(&values[0]))) return Missing();
        if (!DxfWritePrecisePoint2(c, 10, a) || (rational && !DxfReal(c, 42, values[0]))) return 0;
      }
      return 1;
    }
    default:
      // With an unknown type the size of its values is unknown too, so the start of the next edge
      // cannot be found and the hatch has to fail.
      return Fail(kErrNoStreamToRead, "a hatch edge of an unknown type");
  }
}

i16 WriteHatch(Drawing* c, const EntityHeader* h, const HatchData& hatch) {
  if (!DxfSubclass(c, "AcDbHatch") || !DxfWritePrecisePoint3(c, 10, hatch.elevation) ||
      !DxfWritePrecisePoint3(c, kDxfCodeExtrusion, h->extrusion) || !DxfText(c, kDxfCodeName, hatch.pattern) ||
      !DxfShort(c, 70, hatch.solid) || !DxfShort(c, 71, hatch.associative) || !DxfLong(c, 91, hatch.pathCount))
    return 0;
  // Both readers are opened once, outside the loop, because the paths lie one after another in the
  // streams and each path goes on where the one before stopped.
  Values boundary(hatch.boundary);
  Values sources(hatch.sources);
  bool pixel = false;
  for (i32 p = 0; p < hatch.pathCount; ++p) {
    i32 flags = 0;
    if (!boundary.LongWord(&flags)) return Missing();
    if (!DxfLong(c, 92, flags)) return 0;
    // One path with this bit is enough for the pixel size group, which is written once, after the
    // pattern.
    if (flags & 4) pixel = true;
    // A polyline path: bulge flag, closed flag and vertex count, then the vertices, each with a
    // bulge only if the flag is set.
    if (flags & 2) {
      i16 bulges = 0, closed = 0;
      i32 count = 0;
      if (!boundary.Word(&bulges) || !boundary.Word(&closed) || !boundary.LongWord(&count)) return Missing();
      if (!DxfShort(c, 72, bulges) || !DxfShort(c, 73, closed) || !DxfLong(c, 93, count)) return 0;
      for (i32 i = 0; i < count; ++i) {
        double point[2], bulge = 0;
        if (!boundary.Pair(point) || (bulges && !boundary.Double(&bulge))) return Missing();
        if (!DxfWritePrecisePoint2(c, 10, point) || (bulges && !DxfReal(c, 42, bulge))) return 0;
      }
    } else {
      // Any other path is a list of edges, each with its own type; the count is written before
      // them.
      i32 edges = 0;
      if (!boundary.LongWord(&edges)) return Missing();
      if (!DxfLong(c, 93, edges)) return 0;
      for (i32 i = 0; i < edges; ++i)
        if (!WriteHatchEdge(c, boundary)) return 0;
    }
    // The number of source objects is in the boundary stream, but their handles are in the sources
    // stream. With counts of 1 and 2, the first path takes handle 1 and the second takes handles 2
    // and 3.
    i32 count = 0;
    if (!boundary.LongWord(&count)) return Missing();
    if (!DxfLong(c, 97, count)) return 0;
    for (i32 i = 0; i < count; ++i) {
      Handle handle{};
      if (!sources.Handle(&handle)) return Missing();
      if (!DxfWriteHandleGroup(c, kDxfCodeReactor, &handle)) return 0;
    }
  }
  // A solid hatch has no pattern angle and no pattern lines; the scale depends only on being
  // non-zero.
  if (!DxfShort(c, 75, hatch.style) || !DxfShort(c, 76, hatch.patternType) ||
      (!hatch.solid && !DxfAngle(c, 52, hatch.patternAngle)) ||
      (hatch.patternScale != 0.0 && !DxfReal(c, 41, hatch.patternScale)))
    return 0;
  if (!hatch.solid) {
    if (!DxfShort(c, 77, hatch.doubled) || !DxfShort(c, 78, hatch.patternLines)) return 0;
    Values pattern(hatch.patternStream);
    for (i16 i = 0; i < hatch.patternLines; ++i) {
      double line[5];
      i16 dashes = 0;
      // Each pattern line holds five doubles in a fixed order: angle, X and Y of the base point, X
      // and Y of the offset. The dash count and then the dash lengths follow.
      for (double& value : line)
        if (!pattern.Double(&value)) return Missing();
      if (!pattern.Word(&dashes)) return Missing();
      if (!DxfAngle(c, 53, line[0]) || !DxfReal(c, 43, line[1]) || !DxfReal(c, 44, line[2]) ||
          !DxfPrecise(c, 45, line[3]) || !DxfPrecise(c, 46, line[4]) || !DxfShort(c, 79, dashes))
        return 0;
      // The dashes must be consumed in full, since the next pattern line starts right behind them.
      for (i16 k = 0; k < dashes; ++k) {
        double dash = 0;
        if (!pattern.Double(&dash)) return Missing();
        if (!DxfReal(c, 49, dash)) return 0;
      }
    }
  }
  if (pixel && !DxfReal(c, 47, hatch.pixelSize)) return 0;
  if (!DxfLong(c, 98, hatch.seedCount)) return 0;
  // The seed points have a stream of their own and are written last, behind their count in group
  // 98.
  Values seeds(hatch.seeds);
  for (i32 i = 0; i < hatch.seedCount; ++i) {
    double point[2];
    if (!seeds.Pair(point)) return Missing();
    if (!DxfWritePrecisePoint2(c, 10, point)) return 0;
  }
  return 1;
}

// A custom-class entity's groups from its proxy data; its handles from its reference stream.
i16 WriteFromProxyData(Drawing* c, const ClassEntityData& entity) {
  // Without graphics both the size and the chunks are left out, where WriteImage would write a
  // size of 0.
  if (entity.graphics &&
      (!DxfLong(c, 92, StreamSize(entity.graphics)) || !DxfWriteBinaryChunks(entity.graphics, c, 310, 127)))
    return 0;
  return DxfWriteProxyDataGroups(c, entity.data, entity.identifiers);
}

// A null entity is allowed: the class number is then written with sizes of 0 and neither chunks
// nor references. DxfWriteCustomEntity uses this for LWPOLYLINE, IMAGE and HATCH in AC1012.
i16 WriteProxyEntity(Drawing* c, i16 version, i16 classNumber, const ClassEntityData* entity) {
  const bool zombie = version == kVersionAC1012;
  // The version changes only the subclass name. Each size stands directly before its chunks, and
  // the final 94 with 0 closes the list of references, also when there are none.
  return DxfSubclass(c, zombie ? "AcDbZombieEntity" : "AcDbProxyEntity") && DxfLong(c, 90, kProxyEntity) &&
         DxfLong(c, 91, classNumber) && DxfLong(c, 92, entity ? StreamSize(entity->graphics) : 0) &&
         (!entity || DxfWriteBinaryChunks(entity->graphics, c, 310, 127)) &&
         DxfLong(c, 93, entity ? entity->dataSize : 0) &&
         (!entity || DxfWriteBinaryChunks(entity->data, c, 310, 127)) &&
         (!entity || DxfWriteObjectRefs(entity->identifiers, entity->identifierCount, c)) && DxfLong(c, 94, 0);
}

}  // namespace

i16 DxfWriteProxyDataGroups(Drawing* c, TempStream* data, TempStream* references) {
  ProxyDataReader proxy(data);
  // These two values are read only to move the bit position past them; the second is the class
  // number that ReadProxyClassNumber picks up for the entity's name.
  proxy.BitLong();
  proxy.BitLong();
  Values handles(references);
  // Texts pass through a fixed work buffer; a longer one is cut there, never past it.
  char text[712];
  // The data are a run of pairs, a code and its value. The first code is read here and each
  // following one at the foot of the loop, so a code of 0 ends the run before a value is looked
  // for.
  i16 code = proxy.BitShort();
  while (proxy.ok() && code != 0) {
    i16 done = 1;
    // The code alone tells how its value is stored. Each branch must read the matching type, for
    // the data are bit-packed and a wrong size would shift everything after it.
    if ((code >= 10 && code <= 18) || code == 210) {
      double point[3];
      proxy.BitPoint(point);
      done = DxfWritePoint3(c, code, point);
    } else if (code >= 40 && code <= 48) {
      done = DxfReal(c, code, proxy.BitDouble());
    } else if (code >= 50 && code <= 58) {
      done = DxfAngle(c, code, proxy.BitDouble());
    } else if ((code >= 70 && code <= 78) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289)) {
      done = DxfShort(c, code, proxy.BitShort());
    } else if (code >= 90 && code <= 99) {
      done = DxfLong(c, code, proxy.BitLong());
    } else if ((code >= 1 && code <= 4) || code == 100 || (code >= 300 && code <= 309)) {
      proxy.BitText(text, sizeof text);
      done = DxfText(c, code, text);
    } else if (code >= 320 && code <= 329) {
      Handle handle{};
      // Handles of these codes lie in the proxy data itself, each byte as a bit-coded short of its
      // own.
      for (u8& byte : handle.bytes) byte = u8(proxy.BitShort());
      done = DxfWriteHandleGroup(c, code, &handle);
    } else if (code >= 330 && code <= 369) {
      Handle handle{};
      // These handles are not in the proxy data: each such code takes the next one of the
      // reference stream, so the order of the codes must match the order of the handles.
      if (!handles.Handle(&handle)) return Missing();
      done = DxfWriteHandleGroup(c, code, &handle);
    }
    if (!done) return 0;
    code = proxy.BitShort();
  }
  // The loop ends on a code of 0 or on a failed read; only the reader's state tells the two apart.
  return proxy.ok() ? 1 : Fail(kErrNoStreamToRead, "proxy data end before their last group");
}

i16 DxfWriteCustomEntity(Drawing* source, Drawing* c, i16 version, const EntityHeader* h, const EntityData* d) {
  // Versions before AC1012 get no groups here, which counts as success.
  if (version < kVersionAC1012) return 1;
  const i16 type = h->type;
  const bool own = version == kVersionAC1014;
  // The class numbers are asked of the source drawing, so they are compared one by one rather than
  // in a switch. OLE2FRAME is the one of the four written with its own groups in AC1012 as well.
  if (type == Ole2FrameClassNumber(source)) return WriteOle2Frame(c, d->ole2frame);
  if (type == LwPolylineClassNumber(source))
    return own ? WriteLwPolyline(c, h, d->lwpolyline) : WriteProxyEntity(c, version, type, nullptr);
  if (type == ImageClassNumber(source))
    return own ? WriteImage(c, d->image) : WriteProxyEntity(c, version, type, nullptr);
  if (type == HatchClassNumber(source))
    return own ? WriteHatch(c, h, d->hatch) : WriteProxyEntity(c, version, type, nullptr);
  // This must come before the fallback, which would wrap the entity as a proxy instead of writing
  // the groups its data spell out.
  if (type == kProxyEntity) return WriteFromProxyData(c, d->classEntity);
  return WriteProxyEntity(c, version, d->classEntity.classNumber, &d->classEntity);
}

}  // namespace toolkit
