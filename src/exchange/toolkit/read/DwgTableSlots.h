// The DWG reader's table slots: a start slot positions the file at a table's records, a read
// slot fills the next record. R12-family records are fixed-size byte records read whole from
// the file's position and parsed through the bounded raw readers; each returns 1 for a record
// (also a deleted one, its deleted flag set) and 0 on failure with the error number noted. Files
// of R13 and later go to their object readers (DwgR13TableReaders.h).
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct AppIdRecord;
struct BlockHeader;
struct DimStyleRecord;
struct Drawing;
struct LayerRecord;
struct LinetypeRecord;
struct TextStyleRecord;
struct UcsRecord;
struct ViewRecord;
struct ViewportEntityRecord;
struct VportRecord;

// The most viewport-entity positions the numbering keeps.
inline constexpr int kViewportPositionsKept = 16;
// A viewport-entity chain index above this is damage.
inline constexpr i32 kViewportChainLimit = 2000;

i16 DwgStartLinetypes(Drawing* drawing);
i16 DwgStartLayers(Drawing* drawing);
i16 DwgStartTextStyles(Drawing* drawing);
i16 DwgStartViews(Drawing* drawing);
i16 DwgStartUcss(Drawing* drawing);
i16 DwgStartVports(Drawing* drawing);
i16 DwgStartAppIds(Drawing* drawing);
i16 DwgStartDimStyles(Drawing* drawing);
i16 DwgStartBlockHeaders(Drawing* drawing);
i16 DwgStartViewportEntities(Drawing* drawing);

i16 DwgReadLinetypeRecord(Drawing* drawing, LinetypeRecord* record, u8* xdata);
i16 DwgReadLayerRecord(Drawing* drawing, LayerRecord* record, u8* xdata);
i16 DwgReadTextStyleRecord(Drawing* drawing, TextStyleRecord* record, u8* xdata);
i16 DwgReadViewRecord(Drawing* drawing, ViewRecord* record, u8* xdata);
i16 DwgReadUcsRecord(Drawing* drawing, UcsRecord* record, u8* xdata);
i16 DwgReadVportRecord(Drawing* drawing, VportRecord* record, u8* xdata);
i16 DwgReadAppIdRecord(Drawing* drawing, AppIdRecord* record, u8* xdata);
i16 DwgReadDimStyleRecord(Drawing* drawing, DimStyleRecord* record, u8* xdata);
i16 DwgReadBlockHeaderRecord(Drawing* drawing, BlockHeader* record, u8* xdata);
i16 DwgReadViewportEntityRecord(Drawing* drawing, ViewportEntityRecord* record);
// The R12-family viewport-entity record at the file's position, its viewport number not set.
i16 DwgR12ReadVpEntRecord(Drawing* drawing, ViewportEntityRecord* record);

}  // namespace toolkit
