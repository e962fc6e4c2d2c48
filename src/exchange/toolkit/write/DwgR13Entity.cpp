/*
 * Turns one entity into one R13/R14 object: a common head, the data of its type, an end-of-data
 * mark, then handle references, after which the frame is flushed and entered in the object map.
 * DwgR13WriteEntityRecord is the entry that may first split a LWPOLYLINE into several records;
 * DwgR13WriteEntity frames each record and dispatches by object type. The writers share
 * context->r13, whose owner, neighbours and sub-entity ranges must be set before each entity, and
 * whose default widths a POLYLINE leaves for its VERTEX records. Write results gather in an
 * R13Calls, so a failed write does not stop the later ones but is seen at the next ok().
 */
#include "DwgR13Entity.h"

#include "BitWriter.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13EntityLinks.h"
#include "DwgR13EntityParts.h"
#include "DwgR13Header.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13WriteState.h"
#include "EntityRecords.h"
#include "LwPolylineConversion.h"
#include "ObjectFrames.h"
#include "Objects.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

using internal::EndR13Data;
using internal::R13Calls;
using internal::SignExtended;

namespace {

// The order of the arguments counts: 41 and 42 are neighbours, 42 and 41 are not, nor is a handle
// its own neighbour.
bool IsNeighbour(const Handle& a, const Handle& b) { return HandleValue(b) - HandleValue(a) == 1; }

// The code passed in, not this function, decides whether the reference owns the object or only
// points to it.
void Own(R13Calls& w, const Handle& handle, u8 code) { w << WriteBitHandle(handle, code); }

// ---- Simple types ----

i16 WriteInsert(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode, bool minsert) {
  const InsertData& insert = d.insert;
  R13Calls w;
  w << WriteBit3dPoint(insert.insertion) << WriteBitDouble(insert.scale[0]) << WriteBitDouble(insert.scale[1])
    << WriteBitDouble(insert.scale[2]) << WriteBitDouble(insert.rotation) << WriteBit3dPoint(h.extrusion)
    << WriteBit(insert.attributesFollow != 0 ? 1 : 0);
  // A count of 1 is stored as 0, so 3 columns by 1 row goes out as 3 and 0.
  if (minsert) {
    w << WriteBitShort(u16(insert.columns == 1 ? 0 : insert.columns)) << WriteBitShort(u16(insert.rows == 1 ? 0 : insert.rows))
      << WriteBitDouble(insert.columnSpacing) << WriteBitDouble(insert.rowSpacing);
  }
  EndR13Data(w, context, h, mode);
  Own(w, insert.block, kHandleCodeHardPointer);
  // Must follow the same test as the attributes bit in the data above, since that bit is what
  // announces these three handles. The range was found by look-ahead before the entity was
  // written: first ATTRIB, last ATTRIB, SEQEND.
  if (insert.attributesFollow != 0) {
    const Handle* range = context->r13->attribRange;
    Own(w, range[0], kHandleCodeSoftPointer);
    Own(w, range[1], kHandleCodeSoftPointer);
    Own(w, range[2], kHandleCodeHardOwner);
  }
  return w.ok();
}

// Serves four vertex types; only the 2D one carries widths, bulge and tangent. Its widths fall
// back on the state, so the POLYLINE must have been written before its vertices.
i16 WriteVertex(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode) {
  const VertexData& v = d.vertex;
  const DwgR13WriteState& state = *context->r13;
  R13Calls w;
  w << WriteBitRawChar(u8(v.flags));
  switch (h.type) {
    case kR13Vertex2d: {
      const double start = v.startWidthGiven ? v.startWidth : state.defaultStartWidth;
      const double end = v.endWidthGiven ? v.endWidth : state.defaultEndWidth;
      // The third coordinate is a constant zero, as the elevation goes out with the 2D POLYLINE.
      w << WriteBitDouble(v.location[0]) << WriteBitDouble(v.location[1]) << WriteBitDouble(0.0);
      // Equal widths other than zero are packed into one negated number: 0.5 and 0.5 give -0.5
      // alone, 0.5 and 0.2 give both values, and 0 and 0 give two zeros because a negated zero
      // could not be told apart.
      if (start == end && start != 0.0)
        w << WriteBitDouble(-start);
      else
        w << WriteBitDouble(start) << WriteBitDouble(end);
      w << WriteBitDouble(v.bulge) << WriteBitDouble(v.tangent);
      break;
    }
    default:
      w << WriteBit3dPoint(v.location);
      break;
  }
  EndR13Data(w, context, h, mode);
  return w.ok();
}

i16 WriteFaceRecord(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode) {
  const VertexData& v = d.vertex;
  R13Calls w;
  // Four indices are written whatever the face holds; a triangle with faceCount 3 gets 0 as its
  // fourth.
  for (int i = 0; i < 4; ++i) w << WriteBitShort(u16(i < v.faceCount ? v.faces[i] : 0));
  EndR13Data(w, context, h, mode);
  return w.ok();
}

// Writes the data of the four polyline kinds, then the same three handles for each: first vertex,
// last vertex and SEQEND from vertexRange, which must already be filled. Null handles stand for an
// empty chain.
i16 WritePolyline(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode) {
  const PolylineData& p = d.polyline;
  DwgR13WriteState& state = *context->r13;
  R13Calls w;
  switch (h.type) {
    case kR13Polyline2d:
      w << WriteBitShort(u16(p.flags)) << WriteBitShort(u16(p.curveType)) << WriteBitDouble(p.startWidth)
        << WriteBitDouble(p.endWidth) << WriteBitDouble(h.thickness) << WriteBitDouble(p.elevation)
        << WriteBit3dPoint(h.extrusion);
      // Kept for the VERTEX records that follow: WriteVertex uses these widths where a vertex
      // gives none of its own.
      state.defaultStartWidth = p.startWidth;
      state.defaultEndWidth = p.endWidth;
      state.polylineElevation = p.elevation;
      break;
    case kR13Polyline3d:
      // Curve type 5 becomes 1, 6 becomes 2 and any other 0. Bits 4 and 8 are dropped from the
      // flags, so 0x09 is written as 0x01; the object type already says that the polyline is 3D.
      w << WriteBitRawChar(p.curveType == 5 ? 1 : p.curveType == 6 ? 2 : 0) << WriteBitRawChar(u8(p.flags & ~0x0C));
      break;
    case kR13PolyfaceMesh:
      w << WriteBitShort(u16(p.mCount)) << WriteBitShort(u16(p.nCount));
      break;
    default:
      w << WriteBitShort(u16(p.flags)) << WriteBitShort(u16(p.curveType)) << WriteBitShort(u16(p.mCount))
        << WriteBitShort(u16(p.nCount)) << WriteBitShort(u16(p.mDensity)) << WriteBitShort(u16(p.nDensity));
      break;
  }
  EndR13Data(w, context, h, mode);
  Own(w, state.vertexRange[0], kHandleCodeSoftPointer);
  Own(w, state.vertexRange[1], kHandleCodeSoftPointer);
  Own(w, state.vertexRange[2], kHandleCodeHardOwner);
  return w.ok();
}

// Without kViewportHeaderFlag the reference is written as a null pointer, so the handle is present
// either way. With the flag, a handle that has no translation fails the entity before it is
// flushed.
i16 WriteViewport(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode, i32 flags) {
  const ViewportData& v = d.viewport;
  R13Calls w;
  w << WriteBit3dPoint(v.centre) << WriteBitDouble(v.width) << WriteBitDouble(v.height);
  EndR13Data(w, context, h, mode);
  Handle header{};
  if (flags & kViewportHeaderFlag) {
    if (!DwgR13TranslateHandle(*context->r13, h.handle, &header))
      return Fail(kErrR13EntityWriter, "a paper-space VIEWPORT has no viewport-entity header");
  } else {
    header = Handle{};
  }
  Own(w, header, kHandleCodeHardPointer);
  return w.ok();
}

// The types whose data is a few fixed fields and who name nothing of their own.
i16 WritePlain(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode) {
  R13Calls w;
  switch (h.type) {
    case kR13Block:
      w << WriteBitText(d.block.name);
      break;
    case kR13EndBlock:
    case kR13SeqEnd:
      break;
    case kR13Arc:
      w << WriteBit3dPoint(d.arc.centre) << WriteBitDouble(d.arc.radius) << WriteBitDouble(h.thickness)
        << WriteBit3dPoint(h.extrusion) << WriteBitDouble(d.arc.startAngle) << WriteBitDouble(d.arc.endAngle);
      break;
    case kR13Circle:
      w << WriteBit3dPoint(d.circle.centre) << WriteBitDouble(d.circle.radius) << WriteBitDouble(h.thickness)
        << WriteBit3dPoint(h.extrusion);
      break;
    case kR13Line:
      w << WriteBit3dPoint(d.line.start) << WriteBit3dPoint(d.line.end) << WriteBitDouble(h.thickness)
        << WriteBit3dPoint(h.extrusion);
      break;
    case kR13Point:
      w << WriteBit3dPoint(d.point.location) << WriteBitDouble(h.thickness) << WriteBit3dPoint(h.extrusion)
        << WriteBitDouble(d.point.xAxisAngle);
      break;
    case kR13Face3d:
      for (const auto& corner : d.face.corners) w << WriteBit3dPoint(corner);
      w << WriteBitShort(u16(d.face.invisibleEdges));
      break;
    case kR13Solid:
    case kR13Trace:
      // The corners go out as 2D points, so their height is written once, taken from the fourth
      // corner.
      w << WriteBitDouble(h.thickness) << WriteBitDouble(d.corners.corners[3][2]);
      for (const auto& corner : d.corners.corners) w << WriteBit2dPoint(corner);
      w << WriteBit3dPoint(h.extrusion);
      break;
    case kR13Ellipse:
      w << WriteBit3dPoint(d.ellipse.centre) << WriteBit3dPoint(d.ellipse.majorAxis) << WriteBit3dPoint(h.extrusion)
        << WriteBitDouble(d.ellipse.ratio) << WriteBitDouble(d.ellipse.startParameter)
        << WriteBitDouble(d.ellipse.endParameter);
      break;
    case kR13Ray:
    case kR13XLine:
      w << WriteBit3dPoint(d.ray.base) << WriteBit3dPoint(d.ray.direction);
      break;
    // Returns before the data is closed. A type that WriteTypeData routes here needs its own case
    // above, or the entity fails.
    default:
      return 0;
  }
  EndR13Data(w, context, h, mode);
  return w.ok();
}

i16 WriteShape(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode) {
  const ShapeData& s = d.shape;
  R13Calls w;
  w << WriteBit3dPoint(s.insertion) << WriteBitDouble(s.size) << WriteBitDouble(s.rotation) << WriteBitDouble(s.xScale)
    << WriteBitDouble(s.oblique) << WriteBitDouble(h.thickness) << WriteBitShort(s.number)
    << WriteBit3dPoint(h.extrusion);
  EndR13Data(w, context, h, mode);
  Own(w, s.style, kHandleCodeHardPointer);
  return w.ok();
}

// Whatever is not listed is taken for a class-based entity, so a new fixed type needs a case here
// or it ends up in the class writer. Each branch must close the data and write the common handles
// itself.
i16 WriteTypeData(Drawing* source, Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode,
                  i32 flags) {
  using namespace internal;
  switch (h.type) {
    case kR13Text:
    case kR13Attrib:
    case kR13Attdef:
      return WriteR13TextEntity(context, h, d, mode);
    case kR13Insert:
    case kR13MInsert:
      return WriteInsert(context, h, d, mode, h.type == kR13MInsert);
    case kR13Vertex2d:
    case kR13Vertex3d:
    case kR13VertexMesh:
    case kR13VertexPolyface:
      return WriteVertex(context, h, d, mode);
    case kR13PolyfaceFace:
      return WriteFaceRecord(context, h, d, mode);
    case kR13Polyline2d:
    case kR13Polyline3d:
    case kR13PolyfaceMesh:
    case kR13PolygonMesh:
      return WritePolyline(context, h, d, mode);
    case kR13DimOrdinate:
    case kR13DimLinear:
    case kR13DimAligned:
    case kR13DimAngular3:
    case kR13DimAngular2:
    case kR13DimRadius:
    case kR13DimDiameter:
      return WriteR13Dimension(context, h, d, mode);
    case kR13Shape:
      return WriteShape(context, h, d, mode);
    case kR13Viewport:
      return WriteViewport(context, h, d, mode, flags);
    case kR13Spline:
      return WriteR13Spline(context, h, d, mode);
    case kR13Region:
    case kR13Solid3d:
    case kR13Body:
      return WriteR13Modeler(context, h, d, mode);
    case kR13MText:
      return WriteR13MText(context, h, d, mode);
    case kR13Leader:
      return WriteR13Leader(source, context, h, d, mode);
    case kR13Tolerance:
      return WriteR13Tolerance(source, context, h, d, mode);
    case kR13MLine:
      return WriteR13MLine(context, h, d, mode);
    case kR13Block:
    case kR13EndBlock:
    case kR13SeqEnd:
    case kR13Arc:
    case kR13Circle:
    case kR13Line:
    case kR13Point:
    case kR13Face3d:
    case kR13Solid:
    case kR13Trace:
    case kR13Ellipse:
    case kR13Ray:
    case kR13XLine:
      return WritePlain(context, h, d, mode);
    default:
      return WriteR13ClassEntity(source, context, h, d, mode);
  }
}

}  // namespace

// Relies on byLayer and noLinks as DwgR13WriteEntity has just set and written them in the head:
// they tell which handles are left out here, so neither may change in between. The order of the
// references is fixed, because nothing but their position tells one from another.
i16 DwgR13WriteEntityCommon(Drawing* context, const EntityHeader& h, i32 mode) {
  DwgR13WriteState& state = *context->r13;
  const bool r14 = context->outputVersion == kVersionAC1014;
  R13Calls w;
  // Only mode 0 names an owner; for model and paper space the two mode bits of the head are
  // enough.
  if ((mode & 3) == kOwnerReference) w << WriteBitHandleRelative(state.owner, h.handle, kHandleCodeHardOwner);
  // The same condition decides the count in the head: an R13 entity of a fixed type announces 0
  // reactors and writes none. Change both together.
  if (h.reactorCount != 0 && (r14 || IsClassCode(h.type))) {
    internal::R13Values reactors(h.reactors);
    for (i32 i = 0; i < h.reactorCount; ++i) {
      Handle reactor{};
      w << reactors.Handle(&reactor);
      w << WriteBitHandle(reactor, kHandleCodeSoftPointer);
    }
  }
  // R13 output gets a null handle here rather than none, which keeps the position of the handles
  // after it.
  w << WriteBitHandle(r14 ? h.xdict : Handle{}, kHandleCodeHardOwner);
  w << WriteBitHandle(h.layer, kHandleCodeHardPointer);
  if (!state.byLayer) w << WriteBitHandle(h.linetype, kHandleCodeHardPointer);
  if (!state.noLinks) {
    // A missing neighbour is the entity itself: the single byte of a null soft pointer.
    if (state.previous == Handle{}) state.previous = h.handle;
    if (state.next == Handle{}) state.next = h.handle;
    w << WriteBitHandleRelative(state.previous, h.handle, kHandleCodeSoftPointer);
    w << WriteBitHandleRelative(state.next, h.handle, kHandleCodeSoftPointer);
  }
  return w.ok() ? 1 : -1;
}

i16 DwgR13WriteEntity(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data, i32 flags) {
  DwgR13WriteState& state = *context->r13;
  const bool r14 = context->outputVersion == kVersionAC1014;
  // Changes the caller's header too. It must come before the IsClassCode tests below, which then
  // judge the substituted type.
  if (!r14 && header->type == kProxyEntity) header->type = state.zombieEntityClass;
  const EntityHeader& h = *header;
  bool made = false;
  TempStream* graphics = IsClassCode(h.type) ? internal::R13ClassGraphics(source, h, *data, &made) : nullptr;
  R13Calls w;
  w << BeginObject(context, u16(h.type), h.handle, 0, h.xdata, graphics, true);
  // Only a stream made for this call is freed; otherwise it belongs to the entity. Nothing after
  // BeginObject may read it.
  if (made) TempStreamFree(graphics);
  // Taken before the flush, because the map needs the offset where this object starts.
  const u32 start = context->writer.startPosition;
  const i32 mode = flags & 3;
  // Worked out again for each record, as the converted VERTEX and SEQEND records do not pass
  // through DwgR13PrepareEntityLinks.
  state.byLayer = h.linetype == source->byLayerLinetype ? 1 : 0;
  // Links are left out when both can be derived from the entity's own handle: with 41 before and
  // 43 after, entity 42 sets the bit. One gap on either side writes both links.
  state.noLinks = IsNeighbour(state.previous, h.handle) && IsNeighbour(h.handle, state.next) ? 1 : 0;
  // High bit first: model space (2) gives 1 and 0, paper space (1) gives 0 and 1, an owner
  // reference gives 0 and 0.
  w << WriteBit((mode >> 1) & 1) << WriteBit(mode & 1);
  w << WriteBitLong(u32(!r14 && !IsClassCode(h.type) ? 0 : h.reactorCount));
  w << WriteBit(state.byLayer) << WriteBit(state.noLinks);
  w << WriteBitShort(u16(h.colour)) << WriteBitDouble(h.linetypeScale)
    << WriteBitShort((h.flags & kEntityInvisible) ? 1 : 0);
  if (!w.ok()) return Fail(kErrOutputWriteFailed, "an entity's head cannot be written");
  if (!WriteTypeData(source, context, h, *data, mode, flags)) return 0;
  // The map entry is made only once the frame has been flushed, so a failed object is not listed.
  return FlushObject(context) && AddHandleOffset(context, h.handle, start) ? 1 : 0;
}

// Passes the entity straight on unless the target is R13 and it is a LWPOLYLINE of the source; a
// class number of 0 also means no conversion. The converted records take consecutive conversion
// handles: vertices first, SEQEND last.
i16 DwgR13WriteEntityRecord(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data, i32 flags) {
  const i16 lwClass = LwPolylineClassNumber(source);
  if (context->outputVersion == kVersionAC1014 || lwClass == 0 || header->type != lwClass)
    return DwgR13WriteEntity(source, context, header, data, flags);
  DwgR13WriteState& state = *context->r13;
  // A copy, so the vertex count and stream stay readable once scratchData is overwritten below,
  // even if the caller passed that same record.
  const EntityData lw = *data;
  const i32 count = lw.lwpolyline.vertexCount > 0 ? lw.lwpolyline.vertexCount : 0;
  EntityHeader polylineHeader;
  EntityData& polyline = *state.scratchData;
  LwPolylineToPolyline(header, &lw, &polylineHeader, &polyline);
  polylineHeader.type = kR13Polyline2d;
  Handle& conversion = context->conversionHandle;
  // The range is computed before any vertex exists, since the POLYLINE is written first. With the
  // conversion handle at 50 and 3 vertices it is 50, 52 and 53; with none, the first two are null
  // and the SEQEND takes 50. The loop below must hand out exactly these handles.
  state.vertexRange[0] = count > 0 ? conversion : Handle{};
  AddToHandle(conversion, count > 0 ? count - 1 : 0, &state.vertexRange[1]);
  if (count == 0) state.vertexRange[1] = Handle{};
  AddToHandle(conversion, count, &state.vertexRange[2]);
  // Uses the previous, next and owner prepared for the LWPOLYLINE, so it must run before the loop
  // overwrites them.
  if (!DwgR13WriteEntity(source, context, &polylineHeader, &polyline, flags)) return 0;
  const double startWidth = polyline.polyline.startWidth, endWidth = polyline.polyline.endWidth;

  EntityHeader vertexHeader = polylineHeader;
  EntityData vertex{};
  InitConvertedVertex(&vertexHeader, &vertex);
  // The vertices were copied from the polyline's header, so its extrusion is reset to the default
  // Z direction.
  vertexHeader.flags &= u8(~kEntityExtruded);
  vertexHeader.extrusion[0] = vertexHeader.extrusion[1] = 0;
  vertexHeader.extrusion[2] = 1;
  state.owner = polylineHeader.handle;
  internal::R13Values vertices(lw.lwpolyline.vertices);
  for (i32 i = 0; i < count; ++i) {
    // A missing stream fails only when vertices are counted; with a count of 0 the loop does not
    // run.
    if (!vertices.get() || !ReadLwPolylineVertex(vertices.get(), &vertex, &lw, startWidth, endWidth))
      return Fail(kErrNoStreamToRead, "a LWPOLYLINE has fewer vertices than it counts");
    vertexHeader.type = kR13Vertex2d;
    vertexHeader.handle = conversion;
    // At the ends of the chain a vertex is its own neighbour, which is written as a null link. For
    // 50 to 52, vertex 50 has itself and 51, vertex 51 has 50 and 52 and so needs no links, and
    // vertex 52 has 51 and itself.
    state.previous = vertexHeader.handle;
    if (i > 0) HandleDifference(vertexHeader.handle, gToolkitContext->handleOne, &state.previous);
    // Advances the context's own counter, and must come before next is set, which reads the
    // following vertex's handle from it.
    IncrementHandle(&conversion);
    state.next = i + 1 == count ? vertexHeader.handle : conversion;
    state.owner = polylineHeader.handle;
    if (!DwgR13WriteEntity(source, context, &vertexHeader, &vertex, kOwnerReference)) return 0;
  }
  EntityHeader seqEnd = vertexHeader;
  seqEnd.type = kR13SeqEnd;
  // The counter now stands just past the last vertex, which is the SEQEND handle already named in
  // vertexRange[2].
  seqEnd.handle = conversion;
  state.previous = state.next = seqEnd.handle;
  state.owner = polylineHeader.handle;
  // Moves past the SEQEND, so the next converted polyline starts on an unused handle.
  IncrementHandle(&conversion);
  return DwgR13WriteEntity(source, context, &seqEnd, &vertex, kOwnerReference);
}

}  // namespace toolkit
