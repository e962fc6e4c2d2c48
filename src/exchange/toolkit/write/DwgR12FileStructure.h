// The file structure of an R12-family DWG file (codes 0 to 4) around its header block: the
// section sentinels of AC1009, the table starts, one fixed-size record per table entry, the
// block addresses patched into the BLOCK table, and the finish: the trailer, the file header's
// addresses and descriptors, and the header block's CRC. Each writer returns 1, or 0 once a
// write failed (kErrOutputWriteFailed).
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
struct VportRecord;

i16 DwgR12StartEntities(Drawing* context);
// The table's sentinel (AC1009), its start and a count of 0. The BLOCK table's start is also
// the entities end; APPID, DIMSTYLE and VX do nothing before AC1009.
i16 DwgR12StartTable(Drawing* context, int table);
i16 DwgR12StartBlocks(Drawing* context);

// The record writers. A deleted record is its flag byte with 0x80 and zeros. BLOCK and LTYPE
// hand codes 5 and 6 to the R13/R14 table writers (the block found in the source drawing by its
// Handle); outside an R13/R14 file they write nothing and fail with kErrOutputWriteFailed.
i16 DwgR12WriteBlockRecord(Drawing* source, Drawing* context, const BlockHeader& block, u8 deleted);
i16 DwgR12WriteLayerRecord(Drawing* context, const LayerRecord& layer, i16 linetypeIndex);
i16 DwgR12WriteStyleRecord(Drawing* context, const TextStyleRecord& style);
i16 DwgR12WriteLinetypeRecord(Drawing* context, const LinetypeRecord& linetype);
i16 DwgR12WriteViewRecord(Drawing* context, const ViewRecord& view);
i16 DwgR12WriteUcsRecord(Drawing* context, const UcsRecord& ucs);
i16 DwgR12WriteVportRecord(Drawing* context, const VportRecord& vport);
i16 DwgR12WriteAppIdRecord(Drawing* context, const AppIdRecord& appId);
i16 DwgR12WriteDimStyleRecord(Drawing* context, const DimStyleRecord& style);
// A VX record: the viewport entity's file address and, as its first link, the viewport's status
// (0xFFFF taken as 0). The file's first VX record and deleted ones carry the address -1 and the
// link 0. Nothing before AC1009.
i16 DwgR12WriteVxRecord(Drawing* context, u8 flags, const char* name, u16 status, u8 deleted, i32 viewportAddress);

// Stores the position of the block's entities, relative to the blocks start, in its BLOCK
// record; the file position is kept.
i16 DwgR12PatchBlockAddress(Drawing* context, i32 blockIndex);
// Stands for a deleted block in the blocks section: a BLOCK entity named "FAKE" and the index,
// at the origin, then an ENDBLK, both with the entity defaults and on the layer and linetype the
// context's entity scratch holds. In a file with handles each takes the next context Handle, and
// a third is passed over (three are reserved per deleted block). 1 or 0.
i16 DwgR12WriteFakeBlock(Drawing* context, i32 blockIndex);
// The trailer (AC1009), the file header's addresses and descriptors, the VX records linked in
// the order of their status (the header word at 1589 naming the one of status 1), the header block's
// CRC, then closes the output (the context stays for its owner to free); 1 when all went well.
i16 DwgR12FinishFile(Drawing* context);

}  // namespace toolkit
