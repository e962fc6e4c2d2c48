// Entities of classes (code 498 and up) and the two stream writers the OBJECTS section shares
// with them: binary chunks and object references.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;

// The whole stream as groups of at most chunkSize bytes: ASCII two upper-case hexadecimal digits
// a byte, binary the code, a length byte and the bytes. A null stream writes nothing; 1 or 0.
i16 DxfWriteBinaryChunks(TempStream* stream, Drawing* context, i16 code, u16 chunkSize);
// count references of 9 bytes (a Handle and its kind r), each under (r + 32) x 10: 330 soft
// pointer, 340 hard pointer, 350 soft owner, 360 hard owner. 1 or 0; a stream shorter than its
// count fails (kErrNoStreamToRead).
i16 DxfWriteObjectRefs(TempStream* stream, i32 count, Drawing* context);

}  // namespace toolkit
