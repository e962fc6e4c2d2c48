// What the R13/R14 file writer keeps beside the write context while one file is written: the
// object map's runs, the link handles of the entity being written and the chain they come from,
// the sub-entity ranges of the POLYLINE or INSERT being written, the widths a 2D VERTEX inherits,
// and the handles and numbers the header, tables and objects share. The write context points to
// it (Drawing::r13) for the length of the save; the writer that makes it frees it.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct EntityData;
struct EntityHeader;
struct ListNode;
class OutputMemory;
struct StorageList;

// One object map entry: the object's Handle and the file offset of its object.
struct ObjectMapEntry {
  Handle handle;
  u32 offset;
};
inline constexpr int kObjectMapRunEntries = 1365;  // 16380 bytes a run

struct DwgR13WriteState {
  // ---- Object map ----
  ObjectMapEntry* run;        // the run being filled
  i16 runCount;
  StorageList* runs;          // one chunk per sorted run
  u32 runTotal;               // entries stored in runs

  // ---- Entity links (set before each entity) ----
  Handle owner, next, previous;
  u8 byLayer;                 // the entity's linetype is BYLAYER
  u8 noLinks;                 // previous and next are the handle's neighbours
  // The chain of one block.
  Handle currentBlock;
  Handle chain;               // the last main entity written, or the last sub-entity of a chain
  Handle savedOwner;
  u8 subEntity;               // a chain of VERTEX or ATTRIB records runs
  // Sub-entity ranges: first, last, SEQEND.
  Handle vertexRange[3];
  Handle attribRange[3];
  // The 2D POLYLINE written last, for its VERTEX records.
  double defaultStartWidth, defaultEndWidth, polylineElevation;

  // Scratch records for looking ahead in an entity list.
  EntityHeader* scratchHeader;
  EntityData* scratchData;
  // The records the next-entity look-ahead unpacks into, and the node they hold as unpacked
  // (null: none): the writer of a block's entities takes that entity from them instead of
  // unpacking it again, giving its own records in exchange.
  EntityHeader* aheadHeader;
  EntityData* aheadData;
  ListNode* aheadNode;

  // ---- Shared by header, tables and objects ----
  Handle continuousLinetype;  // the first record of the LTYPE list
  Handle currentViewport;     // the current paper-space viewport (translated), or null
  i16 zombieEntityClass;      // classes + 500, classes + 501
  i16 zombieObjectClass;
  // The viewport-entity headers: pairs (VIEWPORT entity, its header), the first the empty
  // header's (null, handle); none without paper-space viewports. Also the handle translation
  // through which the header, the VX control and the VX entries name them.
  Handle (*vxPairs)[2];
  i16 vxCount;
  ListNode* vxCursor;         // the VX control's walk over the references
  u8 vxExtraGiven;
  // Where the sections lie.
  u32 headerStart, headerSize, classesStart, classesSize, objectsStart, mapStart, mapSize, tailStart, imageStart;
  // The block being written: its external-reference path and base point.
  const char* blockPath;
  double blockBase[3];
  // The file assembled in memory, written out when it is whole; null: written to the output.
  OutputMemory* memory;
};

// Clears the state and makes its scratch records; 1, or 0 (kErrNoMemoryForSave, the error
// callback told).
i16 InitDwgR13WriteState(DwgR13WriteState* state);
// Frees everything the state holds (the object map's runs included).
void FreeDwgR13WriteState(DwgR13WriteState* state);

}  // namespace toolkit
