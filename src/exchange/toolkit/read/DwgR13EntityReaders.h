// The entities of R13/R14 files read from their objects through the bit reader: the data every
// entity shares, each built-in type's fields, the class-based entities, and the handle data
// that closes every entity. Every count read is checked against the bits left in its object
// before anything is allocated; a failure leaves its error number with the reason beside it.
//
// DwgR13EntityTypes.cpp holds the common parts and the built-in types, DwgR13ClassEntityReaders.cpp
// the class-based entities, DwgR13EntityWalk.cpp the walk along the chains and the reader slots.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct TempStream;
struct TextOptions;

// Object types above this one are the drawing's classes.
inline constexpr u16 kLastBuiltInObjectType = 0x1F1;

// The EntityTypeCode of a built-in object type (0 for the types that give no entity and for
// those that are no entity); class numbers unchanged; 0 for types above 0x7FFF, which no class
// has.
i16 DwgR13EntityCode(u16 objectType);

// Reads an entity after its object head (DwgR13ReadObjectHead), which gave the type, handle and
// graphics stream (taken over: kept by the entity or freed): the common data, the type's fields
// and the handle data. The header's type becomes the EntityTypeCode. 1; 0 with the error number
// and the entity's streams freed; -1 for an object that gives no entity (its data passed over).
i16 DwgR13ReadEntityObject(Drawing* drawing, u16 objectType, const Handle& handle, TempStream* graphics,
                           EntityHeader* header, EntityData* data);
// The handle data every entity ends with (owner, reactors, extension dictionary, layer,
// linetype, previous and next entity); 1 or 0.
i16 DwgR13ReadEntityCommon(Drawing* drawing, EntityHeader* header);
// Three bit-coded doubles; an extrusion of no direction becomes (0, 0, 1) or (0, 0, -1).
void DwgR13ReadExtrusion(double extrusion[3]);
// The fields TEXT, ATTDEF and ATTRIB share after their insertion point.
void DwgR13ReadTextCommon(EntityHeader* header, TextOptions* options);
// What a spline's points add to its flags: 24 (planar and linear) for fewer than three points
// or points on one line, 8 for points on one plane, else 0. Points are three doubles each.
i16 SplinePlanarity(const double* points, i32 count);

// A class-based entity (an object type above 0x1F1): OLE2FRAME, LWPOLYLINE, HATCH and IMAGE by
// their layouts, every other class as its stored bits and references. 1 or 0.
i16 DwgR13ReadCustomEntity(Drawing* drawing, EntityHeader* header, EntityData* data, TempStream* graphics);
// The handles a class-based entity names after the handle data; 1 or 0.
i16 DwgR13ReadCustomEntityHandles(Drawing* drawing, EntityHeader* header, EntityData* data);
// ReadProxyDataBits and ReadProxyHandleRefs (DwgR13ObjectReaders.h) keep a class entity's data
// bits and references as they serve custom objects.

// ---- The walk along the chains ----
// Reader slot 8's R13/R14 half: the entity at the current object, then on to the next one of
// its chain. 1 for an entity, 0 at the end of the chain or on failure (the error number set).
i16 DwgR13ReadEntityBody(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata);
// Reader slot 24's R13/R14 half: the paper-space chain first, then model space.
i16 DwgR13StartLayoutEntities(Drawing* drawing);
// Reader slot 20's R13/R14 half: the block whose BLOCK, ENDBLK, first and last entity the
// loader put in readingBlockHandles.
i16 DwgR13StartBlockEntities(Drawing* drawing);
// The part of the layout chains read, 0 to 100; never lower than the value given before.
i16 DwgR13EntityProgress(Drawing* drawing);

}  // namespace toolkit
