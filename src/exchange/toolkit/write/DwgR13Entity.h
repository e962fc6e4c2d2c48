// The entities of R13/R14 files: one object per entity, its head, the data all entities share,
// its type's own data, then the handle references (owner, reactors, extension dictionary,
// layer, linetype, previous and next entity, then the type's own), closed and entered in the
// object map. The link handles come from DwgR13PrepareEntityLinks (the writer's state).
//
// DwgR13Entity.cpp holds the frame, the common parts and the simple types;
// DwgR13EntityTypes.cpp the dimensions, texts, curves and the R13 types;
// DwgR13ClassEntities.cpp the class-based entities.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct TempStream;

// Owner modes and the flag that asks a VIEWPORT for its viewport-entity header.
enum : i32 { kOwnerReference = 0, kOwnerPaperSpace = 1, kOwnerModelSpace = 2, kViewportHeaderFlag = 0x8000 };

// The header's type is the object type already. 1, or 0 with the error number (kErrNoMemory-
// InputBuffer for a work buffer, kErrR13EntityWriter for a VIEWPORT without a header,
// kErrR13EntityWriter170 / 173 for a LEADER's or TOLERANCE's missing dimension style, the bit
// writer's, the map's); nothing is entered in the map then.
i16 DwgR13WriteEntity(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data, i32 flags);
// The entity, or for an R13 target a LWPOLYLINE as POLYLINE, VERTEX records and SEQEND on the
// conversion handles; 1 or 0.
i16 DwgR13WriteEntityRecord(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data, i32 flags);
// The common handle references, after the type's data; 1 or -1.
i16 DwgR13WriteEntityCommon(Drawing* context, const EntityHeader& header, i32 mode);

namespace internal {
// The type writers of DwgR13EntityTypes.cpp and DwgR13ClassEntities.cpp, each writing the data,
// the end-of-data mark, the common handles and its own handles; 1 or 0.
i16 WriteR13TextEntity(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13Dimension(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13Spline(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13Modeler(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13MText(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13Leader(Drawing* source, Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13Tolerance(Drawing* source, Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13MLine(Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
i16 WriteR13ClassEntity(Drawing* source, Drawing* context, const EntityHeader& h, const EntityData& d, i32 mode);
// The graphics stream of a class entity's head (an OLE2FRAME's is made and must be freed);
// null for none.
TempStream* R13ClassGraphics(Drawing* source, const EntityHeader& h, const EntityData& d, bool* made);
}  // namespace internal

}  // namespace toolkit
