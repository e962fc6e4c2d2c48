// The non-graphical objects of R13/R14 files read through the bit reader at the file's position
// into an object header and its data: dictionaries, multiline styles, groups and the objects of
// custom classes (reader slots 2, 13, 9 and 3). Each clears the header first; the streams it
// makes belong to the records (FreeObjectStreams frees them when the caller keeps nothing). A
// failure notes its number and reason: kErrObjectTypeMismatch for an object of another type,
// kErrR13Sections for an object that runs past its data or counts more items than it holds.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct ObjectData;
struct ObjectHeader;
struct TempStream;

i16 DwgReadDictionary(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);
i16 DwgReadMlineStyle(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);
i16 DwgReadGroup(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);
// Any custom class; one the toolkit does not know is kept as a proxy: its data bits and handle
// references. 1, or 0 when the object cannot be read.
i16 DwgReadCustomObject(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata);

// The handles every object ends with: its owner (dropped), its reactors (ReadObjectReactors)
// and its extension dictionary (dropped); 1, or 0 when the reader failed.
i16 ReadObjectCommonHandles(ObjectHeader* head);
// The head's reactor count of handles into a new reactor stream; 1, or 0 (nothing made) when
// the count is more than the object's bits can hold.
i16 ReadObjectReactors(ObjectHeader* head);

// The object's data bits from the reader's place to where its handles start (the head's bit
// size) into a new stream, packed from each byte's top bit, and their count; no stream and 0
// when the reader stands there already. 1, or 0 when the bits cannot be had.
i16 ReadProxyDataBits(TempStream** stream, i32* bitCount);
// Handle references up to the object's end into a new stream, 9 bytes each (the Handle, then
// its reference kind), and their count. 1, or 0 when the stream cannot be made.
i16 ReadProxyHandleRefs(TempStream** stream, i32* count);

}  // namespace toolkit
