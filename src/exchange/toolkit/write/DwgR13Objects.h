// The non-entity objects of R13/R14 files (dictionaries, multiline styles, groups and the
// objects of the custom classes), the viewport-entity headers (VX entries) and the records of
// the classes section. Each object is framed (ObjectFrames.h) and entered in the object map.
#pragma once

#include "Handles.h"
#include "ObjectRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct ClassRecord;
struct Drawing;
struct TempStream;
struct ViewportData;

// The handle code of a stored reference kind (1 soft pointer, 2 hard pointer, 3 soft owner, 4
// hard owner): 4, 5, 2, 3; any other kind k as k + 2.
u8 R13ReferenceCode(i8 kind);
// bitCount / 8 bytes of the stream in runs of 32, then the next byte's top bitCount % 8 bits;
// 1, or -1 when the stream is short or the bit writer fails.
i16 WriteStreamBits(TempStream* stream, u32 bitCount);
// The object's reactors, each an absolute H4; 1 or -1.
i16 WriteReactorHandles(const ObjectHeader& header);
// Marks the handle references, then the owner (relative, code 4; the byte 0x40 when null), the
// reactors and a null extension dictionary; 1 or -1.
i16 WriteObjectCommonHandles(Drawing* context, const Handle& owner, const ObjectHeader& header);

// Each writes one object and enters it in the map; 1 or 0.
i16 DwgR13WriteDictionary(Drawing* source, Drawing* context, const ObjectHeader& header, const ObjectData& data,
                          const Handle& owner);
i16 DwgR13WriteMlineStyle(Drawing* context, const ObjectHeader& header, const ObjectData& data, const Handle& owner);
i16 DwgR13WriteGroup(Drawing* context, const ObjectHeader& header, const ObjectData& data, const Handle& owner);
// An object of a class, by the class its type names; any class without a writer of its own as
// a proxy (its bits and its references).
i16 DwgR13WriteCustomObject(Drawing* source, Drawing* context, const ObjectHeader& header, const ObjectData& data,
                            const Handle& owner);
// One viewport-entity header for the VIEWPORT `viewport` (null for the first, empty one), named
// "1" when it is the current viewport's; 0 (nothing written) when the VIEWPORT has no header.
i16 DwgR13WriteVxEntry(Drawing* context, const Handle& viewport, const ViewportData& data, const Handle& nextHeader);

// One class record in the bit writer; 1 or -1.
i16 DwgR13WriteClassRecord(Drawing* context, const ClassRecord& record);
// The two zombie classes of R13 files after the drawing's own; 1 or -1.
i16 DwgR13WriteZombieClasses(Drawing* context, i16 entityClass, i16 objectClass);

}  // namespace toolkit
