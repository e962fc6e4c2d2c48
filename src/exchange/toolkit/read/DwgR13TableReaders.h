// The table entries of R13/R14 files: each an object reached through its table's control object
// (the table slots gather the entry handles, TableSeek.h) and read through the bit reader. The
// DWG table slots (DwgTableSlots.h) call these for files of R13 and later. Each read gives 1 for
// an entry (and for none left: its deleted flag set), or 0 with the number and reason noted:
// kErrObjectNotFound for an entry handle the object map does not hold, kErrObjectTypeMismatch
// for an object of another type than the table's, kErrR13Sections for an entry that runs past
// its data or counts more than it holds. Names longer than 32 characters are cut.
#pragma once

#include "Handles.h"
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

i16 DwgR13ReadLayer(Drawing* drawing, LayerRecord* record, u8* xdata);
i16 DwgR13ReadTextStyle(Drawing* drawing, TextStyleRecord* record, u8* xdata);
i16 DwgR13ReadLinetype(Drawing* drawing, LinetypeRecord* record, u8* xdata);
i16 DwgR13ReadView(Drawing* drawing, ViewRecord* record, u8* xdata);
i16 DwgR13ReadUcs(Drawing* drawing, UcsRecord* record, u8* xdata);
i16 DwgR13ReadVport(Drawing* drawing, VportRecord* record, u8* xdata);
i16 DwgR13ReadAppId(Drawing* drawing, AppIdRecord* record, u8* xdata);
i16 DwgR13ReadDimStyle(Drawing* drawing, DimStyleRecord* record, u8* xdata);

// Block headers. The start resets the counter and the handle cache. The next positions the file
// at the counter's block record (1), or fills the record as one not loaded, with an empty name,
// when its handle is null or not in the object map (-1); 0 when the control object cannot be
// read. The read takes the block record at the file's position (of any type): its fields into
// the record, its BLOCK, ENDBLK, first and last entity handles into the drawing's
// readingBlockHandles; the counter goes up by one.
i16 DwgR13StartBlockHeaders(Drawing* drawing);
i16 DwgR13NextBlockHeader(Drawing* drawing, BlockHeader* record);
i16 DwgR13ReadBlockHeader(Drawing* drawing, BlockHeader* record);
// Slot 4 for R13/R14: the next block header; once all are given, the block record where the
// loader put the file (a layout's).
i16 DwgR13ReadBlockHeaderSlot(Drawing* drawing, BlockHeader* record, u8* xdata);

// Viewport-entity headers. The start follows the chain from the header's first one, keeping up
// to 16 viewport entities, then gathers the table's entries; 1, or 0 when the control object
// cannot be read. The next positions the file at the next entry (1; 0 when none is left). The
// read takes the header at the file's position: its on flag, name and viewport entity.
i16 DwgR13StartVpEntHeaders(Drawing* drawing);
i16 DwgR13NextVpEntHeader(Drawing* drawing);
i16 DwgR13ReadVpEntHeader(Drawing* drawing, ViewportEntityRecord* record);
// Slot 19 for R13/R14: the next header with its viewport number: 0 for the first after the
// start; else the number the chain gives it (below).
i16 DwgR13ReadViewportEntitySlot(Drawing* drawing, ViewportEntityRecord* record);
// The place (from 0) of a viewport entity in the chain the start followed; -1 when the chain
// does not hold it, or the handle is null.
i32 DwgR13ViewportChainIndex(const Drawing* drawing, const Handle& entity);
// The viewport number the chain gives a header: 0 when it is off, else 1 + the place of its
// viewport entity in the chain, or -1 when the chain does not hold it.
i16 DwgR13ViewportNumber(const Drawing* drawing, const ViewportEntityRecord& record);

}  // namespace toolkit
