// What an R12-family DWG header block holds beside the header variables: the indexes of the
// current table records, the descriptors of the tables the block locates (UCS, VPORT, APPID,
// DIMSTYLE, VX), and what the reader of the block notes for the steps after it. A drawing keeps
// one; as a write context it is filled by the save, as a read drawing by the header reader.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

// Where a table's records lie in an R12-family file: their byte size, count and first byte.
struct R12TableDescriptor {
  i16 recordSize;
  i32 count;
  i32 start;
};

enum R12LocatedTable : int { kLocatedUcs, kLocatedVport, kLocatedAppId, kLocatedDimStyle, kLocatedVx, kLocatedTables };

struct DwgR12HeaderState {
  // Indexes of the current records in the drawing's tables; the linetype index uses the codes
  // 32767 (ByLayer) and 32766 (ByBlock) whatever the version writes.
  i16 currentLayer;
  i16 currentTextStyle;
  i16 currentLinetype;
  i16 currentUcs;
  i16 currentDimStyle;
  i16 currentPaperUcs;
  i16 keptWord;                    // the word beside them at 0x635 (0 on a save)
  R12TableDescriptor located[kLocatedTables];
  u16 blockLength;                 // of the header block written, for its final CRC
  u8 handlesFlag;                  // HANDLING's low byte
  // Reading: the header length the file's reader found, its first flag byte, and what the
  // block gives the later steps.
  i32 headerLength;
  u8 firstFlag;
  u8 mirrtextPresent;
  i32 ac1006Field;                 // the long at 0x518 of files before AC1009
  u16 blockCrc;                    // the word at 0x6BD, compared by the structure checks
  // Reading: the blocks and extras sections (sizes in their low 30 bits), whether the blocks
  // run past the file's end, and the viewport-entity chain the table start followed.
  i32 blocksSize, extrasStart, extrasSize;
  u8 cutShort;
  i32 vxPositions[16];
  i32 vxPositionCount;
  u8 vxFirstRead;
  i16 vxNextIndex;                 // of the viewport-entity record read last
  i32 nextBlockRecord;             // where the next BLOCK table record lies
  // Reading entities: whether a block's entities are read (else the layouts'), whether the
  // next SEQEND owes the 4 bytes of its owner's offset, whether the entities up to that SEQEND
  // are passed over with an erased owner, the record bytes read in the current run (more than
  // the file holds means the records loop) and the progress given last.
  u8 readingBlock;
  u8 followPending;
  u8 erasedOwner;                  // the sub-entities up to the next SEQEND belong to an erased one
  i64 runBytes;
  i64 blockBytes;                  // read in all the block definitions' runs
  i16 entityProgress;
  // Writing: where the sections and the ten tables (BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS,
  // VPORT, APPID, DIMSTYLE, VX) begin, their record counts, and whether the blocks are being
  // written.
  i32 entitiesStart, entitiesEnd, blocksStart;
  i32 tableStarts[10];
  i32 tableCounts[10];
  u8 inBlocks;
  // The linetype list positions of the BYLAYER and BYBLOCK records (-1: none), which the
  // linetype table leaves out.
  i16 byLayerPosition, byBlockPosition;
  // Entity records: where the POLYLINE or INSERT with attributes that the next SEQEND closes
  // starts (relative to the blocks start inside the blocks), the next VIEWPORT's number, and
  // the file offsets of the VIEWPORT records written, for the VX table (grown as needed; the
  // write context frees it).
  u8 entityFlags;                  // of the record being assembled, with its option word
  u16 optionWord;
  u8 ownerPending;
  u32 ownerOffset;
  u16 viewportNumber;
  i32* viewportOffsets;
  i32 viewportCount, viewportCapacity;
};

}  // namespace toolkit
