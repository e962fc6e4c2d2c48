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

namespace toolkit {

struct EntityData;
struct EntityHeader;

// The groups of a class entity after the common ones (from AC1012; 1 at once before): OLE2FRAME
// with its own groups; LWPOLYLINE, IMAGE and HATCH with theirs for AC1014 and as zombie entities
// for AC1012; a custom-class entity (498) from its proxy data, its handles from its reference
// stream; any other class as a proxy (AC1014) or zombie (AC1012) entity with binary chunks.
// The groups bit-coded in proxy data after its two class values, up to group code 0; the handles
// of codes 330 to 369 come from the 8-byte Handles of the reference stream. Texts are cut to a
// 712-byte work buffer. 1, or 0 (kErrNoStreamToRead when the data or references end first).
i16 DxfWriteProxyDataGroups(Drawing* context, TempStream* data, TempStream* references);
i16 DxfWriteCustomEntity(Drawing* source, Drawing* context, i16 version, const EntityHeader* header,
                         const EntityData* data);

}  // namespace toolkit
