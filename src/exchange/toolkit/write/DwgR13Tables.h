// The ten tables of an R13/R14 file: per table one control object listing its entries, then
// one object per entry. Every object is framed (ObjectFrames.h) and entered in the object map
// at the file offset where it starts.
#pragma once

#include "Handles.h"
#include "TableRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// One entry of a control object: its Handle, written null when deleted.
struct ControlEntry {
  Handle handle;
  bool deleted;
};
// How a control object lists its entries: the count written is the number of entries plus
// countAdjust; an extra null handle (code 2) precedes the entries when extraNull; the last
// `hardOwnerTail` entries take code 3, the others code 2.
struct ControlShape {
  i32 countAdjust;
  bool extraNull;
  int hardOwnerTail;
};
// Writes one control object and enters it in the map; 1 or 0.
i16 DwgR13WriteTableControl(Drawing* context, u16 type, const Handle& handle, const ControlEntry* entries, i32 count,
                            const ControlShape& shape);

// The control objects, each over the source drawing's list; 1 or 0.
i16 DwgR13WriteBlockControl(Drawing* source, Drawing* context);
i16 DwgR13WriteLayerControl(Drawing* source, Drawing* context);
i16 DwgR13WriteStyleControl(Drawing* source, Drawing* context);
i16 DwgR13WriteLinetypeControl(Drawing* source, Drawing* context);
i16 DwgR13WriteViewControl(Drawing* source, Drawing* context);
i16 DwgR13WriteUcsControl(Drawing* source, Drawing* context);
i16 DwgR13WriteVportControl(Drawing* source, Drawing* context);
i16 DwgR13WriteAppIdControl(Drawing* source, Drawing* context);
i16 DwgR13WriteDimStyleControl(Drawing* source, Drawing* context);
i16 DwgR13WriteVpEntControl(Drawing* source, Drawing* context);

// The entry objects; 1 or 0.
i16 DwgR13WriteLayerEntry(Drawing* context, const LayerRecord& record);
i16 DwgR13WriteStyleEntry(Drawing* context, const TextStyleRecord& record);
i16 DwgR13WriteLinetypeEntry(Drawing* context, const LinetypeRecord& record);
i16 DwgR13WriteViewEntry(Drawing* context, const ViewRecord& record);
i16 DwgR13WriteUcsEntry(Drawing* context, const UcsRecord& record);
i16 DwgR13WriteVportEntry(Drawing* context, const VportRecord& record);
i16 DwgR13WriteAppIdEntry(Drawing* context, const AppIdRecord& record);
i16 DwgR13WriteDimStyleEntry(Drawing* context, const DimStyleRecord& record);
// The block record of a block (its entity list in `extra`), with the base point and path the
// state holds for the block being written. An anonymous block's name is cut after "*" and its
// letter. 1, or 0: kErrR13BlockWithoutEntity for a block with no entity at all (the list's
// cursor is put back in every case).
i16 DwgR13WriteBlockRecordEntry(Drawing* source, Drawing* context, const BlockHeader& block,
                                const BlockHeaderExtra& extra);

// Whether a block name is anonymous ("*" and not one of the two layouts).
bool IsAnonymousBlockName(const char* name);

}  // namespace toolkit
