// The state of the DWG bit streams a drawing reads and writes: the bit writer of a write context,
// the bit reader over a window of the drawing's file or of a TempStream, and the object map of
// an R13/R14 file. The drawing record holds them; the writer's operations are in the write
// folder, the reader's and the map's in the read folder.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct TempStream;

inline constexpr int kBitBufferSize = 16384;

struct BitWriterState {
  u32 objectBitSize;        // where the object's handle references begin, in bits
  u32 placeholderOffset;    // byte offset, in the object's bytes, of its reserved size field
  u32 startPosition;        // the output file's position at set-up
  i16 flushCount;           // full buffers already passed on to the spill stream
  u16 mask;                 // the last bit written in the current byte; 256 while it is empty
  i16 bytesLeft;            // free bytes in the buffer
  i16 bufferSize;
  u8* buffer;               // the context's record block, as a bit buffer
  u8* cursor;               // the current byte
  Handle externalReference; // written by the table-entry handle block
  TempStream* spill;        // receives full buffers while no target is set
  TempStream* spillWriter;
  u8* handleMarkCursor;     // where the handle references begin
  u16 handleMarkMask;
  i16 handleMarkFlushCount;
  u16 placeholderMask;      // the bit mask at the reserved size field
  TempStream* target;       // an open stream that receives full buffers instead of the spill
  i16 failed;               // a buffer could not be passed on
};

struct BitReaderState {
  u32 objectStart;          // file offset of the object's size field
  u32 dataStart;            // file offset of the first byte after it
  i16 partCount;            // 32768-byte parts the object is read in
  i16 partIndex;            // the part in the window
  i16 mask;                 // 256: the current byte is untouched; 128 to 1: the bit read last
  u8 twoWordSize;
  u16 bytesLeft;            // bytes left in the window, the current byte included
  u16 firstSizeWord;        // as stored, top bit included
  u8* window;               // the window's first byte (the context's input buffer)
  u8* current;              // the current byte
  u32 bitSize;              // the object's data size in bits, from its head
  i32 reactorCount;
  Handle owner;
  Handle next;
  Handle previous;
  u8 noLinks;
  u8 spaceMode;
  u8 byLayerLinetype;
  u8 graphicPresent;
  TempStream* source;       // the open stream that feeds the window, or null for the file
  u32 sourceLeft;           // bytes of the source stream not yet loaded
  const char* failure;      // the reason of the first read past the data; null while reading
};

inline constexpr int kObjectMapSlots = 512;

struct ObjectMapSlot {
  Handle first;             // the first handle of the page; all FF when unused
  i32 position;             // the entry stream's read position of that entry
};

struct ObjectMap {
  TempStream* entries;      // ascending: n, the n significant handle bytes, the 32-bit offset
  TempStream* reader;       // the entry stream open for reading
  ObjectMapSlot slots[kObjectMapSlots];
  i16 slotCount;
  Handle lastHandle;        // the last entry found
  i32 lastOffset;
  u32 mapOffset;            // where the map lies in the file: the end of the objects
};

// The walk along the handle-linked entity chains of an R13/R14 file, and what one entity leaves
// for the entities after it (the chains' ends, the layout and block flags and the progress spans
// are the frame reader's, DwgR13ReadState.h).
struct DwgR13EntityWalk {
  u8 pendingEnd;            // after the next SEQEND: 1 the block's ENDBLK, 2 the chain's end
  Handle savedNext;         // the entity after the complex entity being read
  Handle subLast;           // its last VERTEX or ATTRIB
  Handle subSeqEnd;         // its SEQEND
  Handle subRange[3];       // first, last and SEQEND named by the POLYLINE or INSERT read last
  double elevation;         // of the POLYLINE read last, for its 2D vertices
  double startWidth, endWidth;
  double blockBase[3];      // the base point and external-reference path of the block being read
  char blockPath[512];
  u32 hatchSources;         // the source objects a HATCH names after its handle data
  // The entities read on the current chain, so that a chain coming back to one of them ends: an
  // open-addressed table of handle values tagged with the chain's generation (ToolkitAlloc'd).
  // The chains of a load's block definitions share one generation: no entity belongs to two.
  struct Visit {
    std::uint64_t handle;
    u32 generation;
  }* visited;
  u32 visitedCapacity, visitedCount, generation;
  u8 blockChains;           // set once the load's first block chain has begun
};

}  // namespace toolkit
