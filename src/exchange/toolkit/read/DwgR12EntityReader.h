// The entity records of R12-family DWG files (codes 0 to 4): a head read from the file (type
// byte, entity flags, record length, layer index, option word, extra flags), the extended data
// the extra flags announce, and a body of common fields announced by the entity flags and the
// type's own fields announced by the option word. The record is read whole into the input
// buffer and decoded through the bounded raw readers; the table indexes it names are left in
// the context's entity scratch for the loader to resolve.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct PolylineData;
struct VertexData;
struct DimensionData;

// The R12-family half of reader slot 8: the next entity of the run, following jump records.
// 1 read; 0 at the end of the run or, with the error number and its reason, on damage. An
// erased entity (type byte with bit 7) is read and marked erased in the context, and the
// context's skip flag tells the loader to pass it over, with the VERTEX or ATTRIB records and
// the SEQEND of an erased POLYLINE or INSERT (a block's BLOCK and ENDBLK are always kept).
i16 DwgR12ReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata);

// The file position a viewport-entity record gives its VIEWPORT: one with its top bit set
// counts from the start of the entities section (summed wide, as both come from the file).
i64 DwgR12ViewportPosition(const Drawing* drawing, i32 stored);
// Whether the record at the file position is an erased VIEWPORT; the file position is kept.
bool DwgR12ErasedViewportAt(Drawing* drawing, i64 position);

// Reads the record at the file's position into the input buffer and decodes its head: 1 for a
// valid head (a jump record has the type 18), 0 for an invalid type (no error: the run ends) or
// a damaged record (with the error number).
i16 DwgR12ReadEntityHead(Drawing* drawing, EntityHeader* header, u8* xdata);
// The extended data the head announced, into the context's extended-data buffer; 1, or 0 with
// the error number when it is larger than the buffer or than its record.
i16 DwgR12ReadExtendedData(Drawing* drawing);
// The common fields and the type's fields: 1, or 0 with the error number.
i16 DwgR12ReadEntityBody(Drawing* drawing, EntityHeader* header, EntityData* data);

// The defaults a type's fields start from (the last two also serve the R13/R14 readers).
void DwgR12ReadDimensionDefaults(DimensionData* dimension);
void DwgR12PolylineDefaults(PolylineData* polyline);
void DwgR12VertexDefaults(VertexData* vertex);

// The reading progress in percent through the entities section, never below the value given
// before.
i16 DwgR12EntityProgress(Drawing* drawing);

}  // namespace toolkit
