// The types every version knows. Sections: helpers; circles and shapes; text; blocks and
// inserts; polylines; lines and faces; the writer table.
#include "DxfEntityTypes.h"

#include <cmath>
#include <cstring>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfEntityFrame.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "EntityRecords.h"
#include "TableRecords.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// ---- Helpers ----

i16 Point(Drawing* c, i16 code, const double* point) { return DxfWritePoint(c, point, code); }
// 39 with the thickness when it is not zero.
i16 Thickness(Drawing* c, const EntityHeader* h) { return !DxfAboveZero(h->thickness) || DxfReal(c, 39, h->thickness); }
// An angle in degrees when it is not zero.
i16 OptionalAngle(Drawing* c, i16 code, double radians) {
  // A zero angle is the DXF default, so leaving the group out reads back the same. The address of
  // the parameter is passed because DxfWriteAngleGroup takes its radians by pointer.
  return !DxfAngleAboveZero(radians) || DxfWriteAngleGroup(c, code, &radians);
}
// The comparison is exact: 1.0 is left out as the default factor, while 1.0000001 still goes out.
i16 UnlessOne(Drawing* c, i16 code, double value) { return value == 1.0 || DxfReal(c, code, value); }
i16 UnlessZero(Drawing* c, i16 code, i16 value) { return value == 0 || DxfShort(c, code, value); }

}  // namespace

// ---- Circles and shapes ----

i16 DxfWriteCircle(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  // The && chain fixes the order of the groups and stops at the first one that fails, which makes
  // the result 0. From AC1012 the thickness belongs behind the AcDbCircle marker; for earlier
  // versions it is not written here, since the common groups carry it.
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbCircle") && Thickness(c, h))) && Point(c, 10, d->circle.centre) &&
         DxfReal(c, 40, d->circle.radius) && (v < kVersionAC1006 || DxfWriteExtrusion(c, h));
}

// An arc is a circle section followed by an arc section from AC1012, so the extrusion changes
// place with the version: from AC1012 it closes the AcDbCircle section, ahead of AcDbArc; from
// AC1006 up to AC1012 it comes last, after the angles; before AC1006 it is left out.
i16 DxfWriteArc(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const ArcData& arc = d->arc;
  if (v >= kVersionAC1012 && (!DxfSubclass(c, "AcDbCircle") || !Thickness(c, h))) return 0;
  if (!Point(c, 10, arc.centre) || !DxfReal(c, 40, arc.radius)) return 0;
  if (v >= kVersionAC1012 && (!DxfWriteExtrusion(c, h) || !DxfSubclass(c, "AcDbArc"))) return 0;
  // Both angles go out even when zero, unlike the optional rotations: an arc from 0 to 90 degrees
  // needs its 50 as much as its 51.
  if (!DxfWriteAngleGroup(c, 50, &arc.startAngle) || !DxfWriteAngleGroup(c, 51, &arc.endAngle)) return 0;
  return v < kVersionAC1006 || v >= kVersionAC1012 || DxfWriteExtrusion(c, h);
}

i16 DxfWriteShape(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const ShapeData& shape = d->shape;
  // The shape's name comes from the context's entity slot, not from the data, so the names must
  // have been resolved for this same entity before the call. Rotation, width factor and oblique
  // angle are left out at their defaults of 0, 1 and 0.
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbShape") && Thickness(c, h))) && Point(c, 10, shape.insertion) &&
         DxfReal(c, 40, shape.size) && DxfText(c, kDxfCodeName, gToolkitContext->entity.shape) &&
         OptionalAngle(c, 50, shape.rotation) && UnlessOne(c, 41, shape.xScale) &&
         (!DxfAboveZero(shape.oblique) || DxfReal(c, 51, shape.oblique)) &&
         (v < kVersionAC1006 || DxfWriteExtrusion(c, h));
}

// ---- Text ----

namespace {

// Steps 3 to 7 of TEXT: what TEXT shares with the attributes.
i16 TextOptionGroups(Drawing* c, const EntityHeader* h, const TextOptions* o, double z) {
  // The version is read from the drawing here, while the type writers get it as a parameter; both
  // must be the same version, or the groups of one entity would follow two layouts.
  const i16 v = c->outputVersion;
  if (!OptionalAngle(c, 50, o->rotation) || !UnlessOne(c, 41, o->xScale) || !OptionalAngle(c, 51, o->oblique)) return 0;
  const char* style = gToolkitContext->entity.textStyle;
  // The default style is left out. The comparison is case-sensitive, so a style spelled "Standard"
  // is still written.
  if (std::strcmp(style, "STANDARD") != 0 && !DxfText(c, kDxfCodeTextStyle, style)) return 0;
  if (!UnlessZero(c, 71, o->generationFlags) || !UnlessZero(c, 72, o->horizontal)) return 0;
  // The alignment point has a meaning in DXF when the text is justified, so 11 and 21 depend on
  // either justification being nonzero. With horizontal 0 and vertical 2 the 72 is left out, yet
  // the point still goes out.
  if (o->horizontal != 0 || o->vertical != 0) {
    if (!DxfReal(c, 11, o->alignment[0]) || !DxfReal(c, 21, o->alignment[1])) return 0;
    // The point takes its Z from the caller, which passes the insertion's. From AC1006 it is
    // written when the context asks for Z on points, and also without that setting when Z is not
    // zero, so that a height is not lost.
    if (v >= kVersionAC1006 && (gToolkitContext->dxf.pointZ || z != 0.0) && !DxfReal(c, 31, z)) return 0;
  }
  return v < kVersionAC1006 || DxfWriteExtrusion(c, h);
}

}  // namespace

i16 DxfWriteTextOptions(Drawing* c, const EntityHeader* h, const TextOptions* o, double z) {
  // Attributes use 73 for the field length, so their vertical justification goes under 74. It is
  // added here for AC1009 alone: from AC1012 the attribute writers put it after their own subclass
  // marker, and adding it here as well would write it twice.
  return TextOptionGroups(c, h, o, z) && (c->outputVersion != kVersionAC1009 || UnlessZero(c, 74, o->vertical));
}

i16 DxfWriteText(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const TextData& text = d->text;
  // TEXT calls TextOptionGroups directly rather than DxfWriteTextOptions, because its vertical
  // justification is group 73, not 74. From AC1012 the AcDbText marker appears twice: the second
  // one opens the section that holds the 73.
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbText") && Thickness(c, h))) && Point(c, 10, text.insertion) &&
         DxfReal(c, 40, text.options.height) && DxfWriteEscapedStringGroup(c, 1, text.text) &&
         TextOptionGroups(c, h, &text.options, text.insertion[2]) &&
         (v < kVersionAC1012 || (DxfSubclass(c, "AcDbText"))) &&
         (v < kVersionAC1009 || (UnlessZero(c, 73, text.options.vertical)));
}

i16 DxfWriteAttdef(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const AttdefData& attdef = d->attdef;
  const AttributeFront& front = attdef.front;
  const bool later = v >= kVersionAC1012;
  // The shared text options move with the version. From AC1012 they belong to the AcDbText
  // section, so they precede the AcDbAttributeDefinition marker, and prompt, tag, flags, field
  // length and 74 follow it. Before AC1012 the order is prompt, tag, flags, field length, then the
  // options, with which AC1009 also gets its 74.
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbText"))) && Point(c, 10, front.insertion) &&
         DxfReal(c, 40, front.options.height) && DxfWriteEscapedStringGroup(c, 1, attdef.value) &&
         (!later || (DxfWriteTextOptions(c, h, &front.options, front.insertion[2]) &&
                     DxfSubclass(c, "AcDbAttributeDefinition"))) &&
         DxfText(c, 3, attdef.prompt) && DxfText(c, kDxfCodeName, attdef.tag) &&
         DxfShort(c, kDxfCodeFlags, front.flags) && UnlessZero(c, 73, front.fieldLength) &&
         (later ? UnlessZero(c, 74, front.options.vertical)
                : DxfWriteTextOptions(c, h, &front.options, front.insertion[2]));
}

i16 DxfWriteAttrib(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const AttribData& attrib = d->attrib;
  const AttributeFront& front = attrib.front;
  const bool later = v >= kVersionAC1012;
  // As in ATTDEF, the tag and flags change sides of the text options: before them for versions up
  // to AC1009, after them and behind the AcDbAttribute marker from AC1012. The two conditions on
  // later exclude each other, so the tag and flags go out once in either layout.
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbText"))) && Point(c, 10, front.insertion) &&
         DxfReal(c, 40, front.options.height) && DxfWriteEscapedStringGroup(c, 1, attrib.value) &&
         (later || (DxfText(c, kDxfCodeName, attrib.tag) && DxfShort(c, kDxfCodeFlags, front.flags) &&
                    UnlessZero(c, 73, front.fieldLength))) &&
         DxfWriteTextOptions(c, h, &front.options, front.insertion[2]) &&
         (!later || (DxfSubclass(c, "AcDbAttribute") && DxfText(c, kDxfCodeName, attrib.tag) &&
                     DxfShort(c, kDxfCodeFlags, front.flags) && UnlessZero(c, 74, front.options.vertical)));
}

i16 DxfWriteTrace(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const CornersData& corners = d->corners;
  // The corners go out under 10 to 13 in their stored order. That order must stay: in DXF the
  // third and fourth corners of a SOLID or TRACE run crosswise, not around the outline. The
  // thickness follows the corners here, whereas a circle has it ahead of its centre.
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbTrace"))) && Point(c, 10, corners.corners[0]) &&
         Point(c, 11, corners.corners[1]) && Point(c, 12, corners.corners[2]) && Point(c, 13, corners.corners[3]) &&
         (v < kVersionAC1012 || (Thickness(c, h))) && (v < kVersionAC1006 || DxfWriteExtrusion(c, h));
}

// ---- Blocks and inserts ----

i16 DxfBeginBlock(Drawing* context, const BlockHeader* block) {
  // DxfWriteBlockEntity takes the name and flags from these context fields, so this must run
  // before each BLOCK entity; otherwise the block would go out under the name of the one before
  // it.
  context->dxfBlockEntities = 0;
  // The whole slot is copied whatever the name's length, so block->name must hold at least as many
  // bytes; the last byte is then set to zero so that a name filling the slot still ends.
  std::memcpy(context->dxfBlockName, block->name, sizeof context->dxfBlockName);
  context->dxfBlockName[sizeof context->dxfBlockName - 1] = 0;
  context->dxfBlockFlags = block->flags;
  // The bit is added to the context's copy, and the block header stays as it was: flags 2 with
  // overlay set become 10 in an AC1014 file and stay 2 in the others.
  if (context->outputVersion == kVersionAC1014 && block->overlay) context->dxfBlockFlags |= 8;
  return 1;
}

i16 DxfWriteBlockEntity(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const BlockData& block = d->block;
  // Group 2 is the name left by DxfBeginBlock, whereas the group 3 further down is the name held
  // in the entity's own data.
  if (!(v < kVersionAC1012 || (DxfSubclass(c, "AcDbBlockBegin"))) || !DxfText(c, kDxfCodeName, c->dxfBlockName) ||
      !DxfShort(c, kDxfCodeFlags, c->dxfBlockFlags) || !DxfReal(c, 10, block.base[0]) || !DxfReal(c, 20, block.base[1]))
    return 0;
  if (v >= kVersionAC1009 && !DxfReal(c, 30, block.base[2])) return 0;
  // From AC1012 the name under 3 comes first and the path under 1 follows even when it is empty.
  // AC1009 has them the other way round and leaves out an empty path; earlier versions get
  // neither.
  if (v >= kVersionAC1012) return DxfText(c, 3, block.name) && DxfText(c, 1, block.path);
  if (v == kVersionAC1009) return (block.path[0] == 0 || DxfText(c, 1, block.path)) && DxfText(c, 3, block.name);
  return 1;
}

i16 DxfWriteEndBlock(Drawing* c, i16 v, const EntityHeader*, const EntityData*) {
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbBlockEnd")));
}

i16 DxfWriteInsert(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const InsertData& insert = d->insert;
  // Just an insert of exactly one column and one row counts as a plain reference; from AC1012 any
  // other counts, 1 by 3 for instance, need the AcDbMInsertBlock marker, or the array groups would
  // stand in the wrong class.
  const bool single = insert.columns == 1 && insert.rows == 1;
  // 66 tells the reader that ATTRIB entities follow up to a SEQEND, so it goes out as 1 for any
  // nonzero attributesFollow and is left out otherwise.
  if (!(v < kVersionAC1012 || (DxfSubclass(c, single ? "AcDbBlockReference" : "AcDbMInsertBlock"))) ||
      (insert.attributesFollow != 0 && !DxfShort(c, 66, 1)) ||
      !DxfText(c, kDxfCodeName, gToolkitContext->entity.block) || !Point(c, 10, insert.insertion) ||
      !UnlessOne(c, 41, insert.scale[0]) || !UnlessOne(c, 42, insert.scale[1]))
    return 0;
  // The same two optional groups in either order: Z scale then rotation from AC1012, rotation then
  // Z scale before it.
  const i16 turned = v >= kVersionAC1012 ? UnlessOne(c, 43, insert.scale[2]) && OptionalAngle(c, 50, insert.rotation)
                                         : OptionalAngle(c, 50, insert.rotation) && UnlessOne(c, 43, insert.scale[2]);
  if (!turned) return 0;
  // In an INSERT, 70 and 71 are the column and row counts, not flags; a count of 1 is the default
  // and is left out.
  if ((insert.columns != 1 && !DxfShort(c, 70, insert.columns)) || (insert.rows != 1 && !DxfShort(c, 71, insert.rows)))
    return 0;
  if ((DxfAboveZero(insert.columnSpacing) && !DxfReal(c, 44, insert.columnSpacing)) ||
      (DxfAboveZero(insert.rowSpacing) && !DxfReal(c, 45, insert.rowSpacing)))
    return 0;
  return v < kVersionAC1006 || DxfWriteExtrusion(c, h);
}

// ---- Polylines ----

i16 DxfWritePolyline(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const PolylineData& polyline = d->polyline;
  if (v >= kVersionAC1012) {
    const char* marker = "AcDb2dPolyline";
    // The tests run from weakest to strongest and a later match replaces an earlier one, so 16
    // wins over 64 and 64 over 8. Flags 17 (16 + 1) give AcDbPolygonMesh, and flags 72 (64 + 8)
    // give AcDbPolyFaceMesh. Reordering the lines would change the class of such polylines.
    if (polyline.flags & 8) marker = "AcDb3dPolyline";
    if (polyline.flags & 64) marker = "AcDbPolyFaceMesh";
    if (polyline.flags & 16) marker = "AcDbPolygonMesh";
    if (!DxfSubclass(c, marker)) return 0;
  }
  // Vertices always follow a POLYLINE as entities of their own, so 66 is written without a
  // condition.
  if (!DxfShort(c, 66, 1)) return 0;
  // The point is a dummy: X and Y are zero, and Z carries the elevation.
  if (v >= kVersionAC1006 && (!DxfReal(c, 10, 0.0) || !DxfReal(c, 20, 0.0) || !DxfReal(c, 30, polyline.elevation)))
    return 0;
  if (!(v < kVersionAC1012 || (Thickness(c, h))) || !UnlessZero(c, kDxfCodeFlags, polyline.flags) ||
      (DxfAboveZero(polyline.startWidth) && !DxfReal(c, 40, polyline.startWidth)) ||
      (DxfAboveZero(polyline.endWidth) && !DxfReal(c, 41, polyline.endWidth)))
    return 0;
  if (v < kVersionAC1006) return 1;
  return DxfWriteExtrusion(c, h) && UnlessZero(c, 71, polyline.mCount) && UnlessZero(c, 72, polyline.nCount) &&
         UnlessZero(c, 73, polyline.mDensity) && UnlessZero(c, 74, polyline.nDensity) &&
         UnlessZero(c, 75, polyline.curveType);
}

i16 DxfWriteVertex(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  const VertexData& vertex = d->vertex;
  // A face record of a polyface mesh is stored as a vertex too. A nonzero faceCount tells it
  // apart, and both its marker and its last groups depend on it.
  const bool face = vertex.faceCount != 0;
  if (v >= kVersionAC1012) {
    if (face) {
      if (!DxfSubclass(c, "AcDbFaceRecord")) return 0;
    } else {
      const char* kind = "AcDb2dVertex";
      if (vertex.flags & kVertex3d) kind = "AcDb3dPolylineVertex";
      // The mesh bit replaces the choice made for a 3D vertex, and the polyface bit is looked at
      // just when the mesh bit is set.
      if (vertex.flags & kVertexMesh)
        kind = vertex.flags & kVertexPolyface ? "AcDbPolyFaceMeshVertex" : "AcDbPolygonMeshVertex";
      if (!DxfSubclass(c, "AcDbVertex") || !DxfSubclass(c, kind)) return 0;
    }
  }
  // Before AC1006 a vertex's height goes out as its elevation (38, with the common groups), which
  // other readers leave aside: it is written as the point's z as well, which they read.
  const i16 located = v < kVersionAC1006 ? DxfWritePointOldZ(c, 10, vertex.location) : Point(c, 10, vertex.location);
  // The widths depend on their given flags rather than on their values, so a width of zero set on
  // the vertex is still written and can override the polyline's default width. A bulge or tangent
  // of zero is simply left out.
  if (!located || (vertex.startWidthGiven && !DxfReal(c, 40, vertex.startWidth)) ||
      (vertex.endWidthGiven && !DxfReal(c, 41, vertex.endWidth)) ||
      (DxfAboveZero(vertex.bulge) && !DxfReal(c, 42, vertex.bulge)) || !UnlessZero(c, kDxfCodeFlags, vertex.flags) ||
      !OptionalAngle(c, 50, vertex.tangent))
    return 0;
  // AC1006 gets the extrusion for face records as well, and no face indices. From AC1009 a vertex
  // ends with the extrusion and a face record with its indices, not with both.
  if (v == kVersionAC1006 || (v >= kVersionAC1009 && !face)) return DxfWriteExtrusion(c, h);
  if (v >= kVersionAC1009) {
    // DXF has four index groups here, 71 to 74, so a larger count is cut to 4 to keep the codes
    // from running on into 75.
    const int count = vertex.faceCount > 4 ? 4 : vertex.faceCount;
    for (int i = 0; i < count; ++i)
      if (!DxfShort(c, i16(71 + i), vertex.faces[i])) return 0;
  }
  return 1;
}

// ---- Lines and faces ----

i16 DxfWrite3dLine(Drawing* c, i16 v, const EntityHeader* h, const EntityData* d) {
  // A 3DLINE shares the data of LINE and, from AC1012, its class marker. Its points go through
  // DxfWritePointOldZ because their heights matter in the versions before AC1006 too.
  return (v < kVersionAC1012 || (DxfSubclass(c, "AcDbLine"))) && DxfWritePointOldZ(c, 10, d->line.start) &&
         DxfWritePointOldZ(c, 11, d->line.end) && (v < kVersionAC1006 || DxfWriteExtrusion(c, h));
}

i16 DxfWrite3dFace(Drawing* c, i16 v, const EntityHeader*, const EntityData* d) {
  const FaceData& face = d->face;
  // The marker is written inside the first pass, ahead of corner 0; the four corners then take
  // codes 10 to 13.
  for (int i = 0; i < 4; ++i)
    if ((i == 0 && !(v < kVersionAC1012 || (DxfSubclass(c, "AcDbFace")))) ||
        !DxfWritePointOldZ(c, i16(10 + i), face.corners[i]))
      return 0;
  // Just the low byte of the edge bits is written, but the test for leaving 70 out looks at the
  // whole value.
  return v < kVersionAC1006 || face.invisibleEdges == 0 || DxfShort(c, kDxfCodeFlags, i16(face.invisibleEdges & 0xFF));
}

}  // namespace toolkit

namespace toolkit {

// ---- The writer table ----

DxfTypeWriter DxfTypeWriterOf(i16 type) {
  // By EntityTypeCode; the codes without a writer of their own stay null.
  static const DxfTypeWriter kWriters[kEntityNameCount + 1] = {nullptr,
                                                               DxfWriteLine,
                                                               DxfWritePointEntity,
                                                               DxfWriteCircle,
                                                               DxfWriteShape,
                                                               DxfWriteEllipse,
                                                               DxfWriteSpline,
                                                               DxfWriteText,
                                                               DxfWriteArc,
                                                               DxfWriteTrace,
                                                               DxfWriteModeler,
                                                               DxfWriteTrace,
                                                               DxfWriteBlockEntity,
                                                               DxfWriteEndBlock,
                                                               DxfWriteInsert,
                                                               DxfWriteAttdef,
                                                               DxfWriteAttrib,
                                                               nullptr,
                                                               nullptr,
                                                               DxfWritePolyline,
                                                               DxfWriteVertex,
                                                               DxfWrite3dLine,
                                                               DxfWrite3dFace,
                                                               DxfWriteDimension,
                                                               DxfWriteViewport,
                                                               DxfWriteModeler,
                                                               DxfWriteRay,
                                                               DxfWriteRay,
                                                               DxfWriteMText,
                                                               DxfWriteLeader,
                                                               DxfWriteTolerance,
                                                               DxfWriteMLine,
                                                               nullptr,
                                                               nullptr,
                                                               nullptr,
                                                               DxfWriteModeler};
  // The range is tested before the table is indexed, so 0, negative and too large codes give null
  // just as the empty entries do. The table is indexed by the code itself, so an entry must keep
  // its position: 9 and 11 share DxfWriteTrace, 26 and 27 share DxfWriteRay, and 10, 25 and 35
  // share DxfWriteModeler.
  return type >= 1 && type <= kEntityNameCount ? kWriters[type] : nullptr;
}

}  // namespace toolkit
