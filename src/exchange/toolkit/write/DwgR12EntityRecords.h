// One entity as one record of an R12-family DWG file (codes 0 to 4): the type byte, the entity
// flags and length, the layer index and the option word, then the common fields the flags
// announce (colour, linetype, elevation, thickness, handle, paper space) and the type's own,
// most of them left out at their defaults with an option bit set when present. AC1009 records
// carry their extended data and end with a CRC. The record is assembled in the record block and
// written in one piece.
//
// The caller has put the entity's table indexes into the context's entity scratch (layer,
// linetype, text style, block, dimension style; ResolveEntityIndices) and its extended data,
// resolved and encoded, into the extended-data block.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;

// 1 when the record was written; 0 when it could not be (kErrOutputWriteFailed).
i16 DwgR12WriteEntity(Drawing* context, const EntityHeader& header, const EntityData& data);

// The appends of optional fields: each appends its value and sets the option bit only when the
// value is not zero.
i16 PutOptionalDouble(double value, u16 bit);
i16 PutOptionalShort(u16 value, u16 bit);
i16 PutOptionalByte(u8 value, u16 bit);
// x and y, then the z with the option bit when it is not 0.0.
i16 DwgR12PutPointAndZ(const double point[3], u16 bit);
// x and y, and from AC1006 on the z.
i16 DwgR12PutDimPoint(const double point[3]);
// The extended-data block into the record.
i16 DwgR12PutXData();

}  // namespace toolkit
