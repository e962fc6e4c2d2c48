// Targets before R14 have no LWPOLYLINE: a save writes each as a POLYLINE (its own Handle), one
// VERTEX per vertex and a SEQEND, whose Handles come from a range reserved once per file on the
// seed the file will carry.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct TempStream;

// out = handle + value (value non-negative).
void AddToHandle(const Handle& handle, i32 value, Handle* out);
// When the drawing declares LWPOLYLINE: n = the vertices of every LWPOLYLINE of every block plus
// one each; the context's conversion Handle becomes seed + 1 and the seed seed + n + 2. Without
// the class nothing changes. 1.
i16 ConvertLwPolylines(Drawing* source, Drawing* context, Handle* seed);
// The POLYLINE of a LWPOLYLINE: its header (Handle, layer, extended data ...) with type 19; its
// elevation when flag 0x0008, both default widths the constant width when flag 0x0004, closed
// (1) and linetype generation (0x80) from flags 0x0200 and 0x0100.
void LwPolylineToPolyline(const EntityHeader* lwHeader, const EntityData* lwData, EntityHeader* header,
                          EntityData* data);
// The header and data a converted VERTEX starts from: type 20, no extended data, reactors or
// owner dictionary, no extrusion of its own.
void InitConvertedVertex(EntityHeader* header, EntityData* data);
// The next vertex of the open vertex stream: x, y (z 0), the bulge and the widths when the
// LWPOLYLINE has them; a width is marked given when the polyline has no constant width and it
// differs from the default. 1, or 0 at the end of the stream.
i16 ReadLwPolylineVertex(TempStream* vertices, EntityData* vertex, const EntityData* lwData, double startWidth,
                         double endWidth);

}  // namespace toolkit
