// The table indexes R12-family records carry instead of Handles: a record's position in its
// table as written, counted from 0, found by walking the table's list (the cursors are not
// moved, so a look-up made while the blocks are written leaves the block cursor alone). The
// last answer of each kind is kept in the drawing's writer state (ResetWriterState empties it).
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct BlockHeader;
struct Drawing;
struct EntityData;
struct EntityHeader;
struct HeaderRecord;
struct XDataGroup;

inline constexpr u16 kNoDimStyleIndex = 65535;

// Whether the block is one of the two layouts (by the drawing's Handles for them, or by name),
// which have no BLOCK record: the others are the ordinary blocks, counted in list order
// wherever the layouts stand.
bool IsLayoutBlock(const Drawing* drawing, const BlockHeader& block);

// Records the list positions of the drawing's BYLAYER and BYBLOCK linetypes.
void FindSpecialLinetypes(Drawing* drawing);
// A linetype's position less the BYLAYER and BYBLOCK records before it.
i16 AdjustLinetypeIndex(const Drawing* drawing, i16 position);

// 1 with the index, or 0: kErrLinetypeNotFound (67), kErrLayerNotFound (66),
// kErrTextStyleNotFound (68), kErrBlockNotFound (75, among the ordinary blocks),
// kErrDimStyleNotFound (69). BYLAYER and BYBLOCK give 32767 and 32766, a null dimension style
// 65535.
i16 LinetypeIndexOfHandle(Drawing* drawing, const Handle& handle, i16* index);
i16 LayerIndexOfHandle(Drawing* drawing, const Handle& handle, i16* index);
i16 TextStyleIndexOfHandle(Drawing* drawing, const Handle& handle, u8* index);
i16 BlockIndexOfHandle(Drawing* drawing, const Handle& handle, i16* index);
i16 DimStyleIndexOfHandle(Drawing* drawing, const Handle& handle, u16* index);

// The current-record indexes of the header copy into the context's header state: $CLAYER (59),
// $CELTYPE (60), $DIMSTYLE (61), $UCSNAME (62), $PUCSNAME (63), $TEXTSTYLE (64), each failure
// ending with its number; a null UCS is 65535. 1 or 0.
i16 ResolveHeaderIndices(Drawing* drawing, Drawing* context, const HeaderRecord& header);

// The entity's indexes into the context's entity scratch: linetype and layer, the text style of
// a SHAPE, TEXT, ATTDEF or ATTRIB, the block of an INSERT or DIMENSION, the dimension style of a
// DIMENSION. The first look-up that fails ends with its number. 1 or 0.
i16 ResolveEntityIndices(Drawing* drawing, const EntityHeader& header, const EntityData& data);
// The index a 1001 group (its application among the APPID records; kErrAppIdNotFound, 71) or a
// 1003 group (its layer; kErrXDataLayerNotFound, 72) is written as, into the context's
// extended-data slots; other groups pass. 1 or 0.
i16 ResolveXDataIndex(Drawing* drawing, const XDataGroup& group);

}  // namespace toolkit
