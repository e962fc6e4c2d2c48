// Object frames of R13/R14 output and binary extended data. An object goes to the file as its
// size (one 16-bit word below 32768 bytes, else the size modulo 32768 plus 32768 and the size
// divided by 32768), its bytes and a CRC-16 from 0xC0C1 over the words and the bytes. Its bit
// stream opens with the type, the object's handle, its extended data, for an entity whether
// graphics follow (and the graphics), and a 32-bit field that receives the object's bit size:
// the bits up to where its handle references begin. An object larger than the bit buffer spills
// into a TempStream.
//
// Binary extended data: per group a byte with the code minus 1000 and the value (see
// EncodeXDataGroup); in the bit stream, per application a bit-coded byte count, the
// application's handle and the groups, ended by a bit-coded 0.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;
struct XDataGroup;

// The context's bit writer made current and empty, its start the output file's position.
void StartObjectBits(Drawing* context);
// Starts an object: its type, its handle with `code`, its extended data (a stream of groups, or
// null), for an entity the graphics-present bit and the graphics, and the reserved size field.
// 1, or -1 when the bit writer failed.
i16 BeginObject(Drawing* context, u16 type, const Handle& handle, u8 code, TempStream* xdata, TempStream* graphics,
                bool entity);
// The extended data of a stream of groups in the bit stream (a bit-coded 0 alone without one).
i16 WriteExtendedData(TempStream* xdata, Drawing* context);
// Empties the extended-data block.
void ResetXDataBuffer();
// Appends one binary group to the extended-data block, in the form of the context's version
// and kind; 1, or 0 when the block is full.
i16 EncodeXDataGroup(Drawing* context, const XDataGroup& group);
// A 1000 text's value in the context's form.
i16 EncodeXDataText(Drawing* context, const char* text);
// The bytes gathered in the extended-data block.
u32 XDataBufferLength();
// Where they lie.
const u8* XDataBufferBytes();
// The graphics of a stream (an 8-byte head, then records that each begin with their 32-bit
// length): the length, then the stream with its head holding the length and the record count.
i16 WriteGraphicsData(TempStream* graphics);
// Marks where the object's handle references begin, and with it the object's bit size.
void MarkHandleStream(Drawing* context);
// Writes the current object's frame to the output file; 1 or 0 (kErrR13SpillFailed when the
// spill cannot take the rest, kErrOutputWriteFailed when the file refuses).
i16 FlushObject(Drawing* context);
// The handles every R13/R14 table entry ends with: owner, reactors, extension dictionary and the
// external-reference handle.
i16 WriteTableEntryHandles(Drawing* context, const Handle& object, const Handle& owner, const Handle& xdict,
                           i32 reactorCount, TempStream* reactors);

}  // namespace toolkit
