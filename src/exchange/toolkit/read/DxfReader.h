// The DXF reader's routines of the reader slot table, but for the entities and the objects: the
// scanning pass, which walks the file once, reads its HEADER variables and notes where every
// other section, table and record lies; the start routines, which put the input at those
// places; and the record routines, which read one table record, class, block header or
// viewport reference per call. Entities: DxfEntityReader.h; objects: DxfObjects.h.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct AppIdRecord;
struct BlockHeader;
struct ClassRecord;
struct DimStyleRecord;
struct Drawing;
struct LayerRecord;
struct LinetypeRecord;
struct TextStyleRecord;
struct UcsRecord;
struct ViewRecord;
struct ViewportEntityRecord;
struct VportRecord;

// The scanning pass (slot 10): 1, or 0 with kErrDxfNoEof (the file ends without EOF),
// kErrDxfHeaderSection (the HEADER variables cannot be read), kErrDxfEntitiesSection,
// kErrDxfTablesSection, kErrDxfBlocksSection or kErrDxfObjectsSection (the file ends inside
// that section), or the group reader's number for a group it refuses. A binary file's sentinel
// is passed over up to its first zero byte. The counts it finds become the drawing's announced
// counts.
i16 DxfReadHeader(Drawing* drawing);

// The record routines: 1 for a record of the table at the input, 0 when the group there is not
// one (it is put back) or the record cannot be read.
i16 DxfReadLinetypeRecord(Drawing* drawing, LinetypeRecord* record, u8* hasXData);
i16 DxfReadLayerRecord(Drawing* drawing, LayerRecord* record, u8* hasXData);
i16 DxfReadTextStyleRecord(Drawing* drawing, TextStyleRecord* record, u8* hasXData);
i16 DxfReadViewRecord(Drawing* drawing, ViewRecord* record, u8* hasXData);
i16 DxfReadVportRecord(Drawing* drawing, VportRecord* record, u8* hasXData);
i16 DxfReadUcsRecord(Drawing* drawing, UcsRecord* record, u8* hasXData);
i16 DxfReadAppIdRecord(Drawing* drawing, AppIdRecord* record, u8* hasXData);
i16 DxfReadDimStyleRecord(Drawing* drawing, DimStyleRecord* record, u8* hasXData);
// A CLASS record; its item class identifier becomes 498 when its group 281 is 1, else 499.
i16 DxfReadClassRecord(Drawing* drawing, ClassRecord* record);
// The block header of the next BLOCK entity the pass noted (0 when none is left); its place,
// relative to the BLOCKS section, goes to the drawing for the block-entities start routine.
i16 DxfReadBlockHeaderRecord(Drawing* drawing, BlockHeader* record, u8* hasXData);
// The next VIEWPORT entity the pass noted: its position, Handle, status (68) and name (2); on is
// 1, or 0 when the status is 0.
i16 DxfReadViewportEntityRecord(Drawing* drawing, ViewportEntityRecord* record);

// The start routines: 1 (a table the file lacks has nothing to read); 0 when a position stream
// cannot be opened.
i16 DxfStartLinetypes(Drawing* drawing);
i16 DxfStartLayers(Drawing* drawing);
i16 DxfStartTextStyles(Drawing* drawing);
i16 DxfStartViews(Drawing* drawing);
i16 DxfStartVports(Drawing* drawing);
i16 DxfStartUcss(Drawing* drawing);
i16 DxfStartAppIds(Drawing* drawing);
i16 DxfStartDimStyles(Drawing* drawing);
i16 DxfStartClasses(Drawing* drawing);
i16 DxfStartBlockHeaders(Drawing* drawing);
// The current block's BLOCK entity (entity mode 1).
i16 DxfStartEntities(Drawing* drawing);
// The start of ENTITIES (entity mode 0).
i16 DxfStartLayoutEntities(Drawing* drawing);
i16 DxfStartViewportEntities(Drawing* drawing);

}  // namespace toolkit
