// The groups of each entity type after the common ones (DxfEntityFrame.h), one writer per type,
// all of the form (write context, output version, header, data), 1 or 0 at the first failed
// group. From AC1012 they carry their subclass markers, from AC1006 Z groups and extrusions; the
// names a type refers to are the context's entity slots. Implemented in DxfEntityTypes.cpp (the
// types every version knows) and DxfEntityTypesR13.cpp (dimensions, viewports and the types of
// AC1012 and later).
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct BlockHeader;
struct Drawing;
struct EntityData;
struct EntityHeader;
struct TextOptions;

// Before each block's BLOCK entity: the block's name and flags become the context's current
// block (for AC1014 the flags gain 8 when the block is an overlay) and its entity count is
// cleared. 1.
i16 DxfBeginBlock(Drawing* context, const BlockHeader* block);
// The optional text groups of TEXT (rotation, width factor, oblique angle, style, generation,
// justifications with the alignment point, whose Z is z, extrusion), then for AC1009 74 with the
// vertical justification.
i16 DxfWriteTextOptions(Drawing* context, const EntityHeader* header, const TextOptions* options, double z);

// The drawing whose entity is being written (DxfWriteEntity sets it): the writers that look up
// dimension styles or class numbers read it.
extern Drawing* gDxfSource;

using DxfTypeWriter = i16 (*)(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
// The writer of a built-in type (1 to 35); null for a type that has none (SEQEND writes nothing
// more, the unnamed codes nothing at all).
DxfTypeWriter DxfTypeWriterOf(i16 type);

i16 DxfWriteCircle(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteArc(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteShape(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteText(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteAttdef(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteAttrib(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteTrace(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);  // and SOLID
i16 DxfWriteBlockEntity(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteEndBlock(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteInsert(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWritePolyline(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteVertex(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWrite3dLine(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWrite3dFace(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);

// AC1012 and later, and DIMENSION and VIEWPORT (DxfEntityTypesR13.cpp).
// Encodes the line (33 to 126 become 159 minus the byte) and writes it as group 1, a line longer
// than 255 bytes as groups 3 of 255 bytes and a last group 1, none of it lost.
i16 DxfWriteModelerLine(Drawing* context, char* line, u32 length);
// A piece of MTEXT text (at most 250 bytes) without its line feeds, escaped: 3 when more follows,
// else 1.
i16 DxfWriteMtextChunk(Drawing* context, const char* text, bool moreFollows);
i16 DxfWriteDimension(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteViewport(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteModeler(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteRay(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);  // and XLINE
i16 DxfWriteMText(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteLeader(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteEllipse(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteSpline(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteTolerance(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWriteMLine(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);

}  // namespace toolkit
