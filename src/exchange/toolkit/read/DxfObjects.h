// The objects of a DXF OBJECTS section, read into an object header and object data
// (ObjectRecords.h). Each reader starts at the object's group 0 and leaves the input at the
// group 0 of the next object. Groups of code 1000 and up met on the way go to the extended-data
// buffer (DxfGroups.h) and set *hasXData; the loader stores them.
#pragma once

#include "ObjectRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// The type of the object at the input, which is left where it was: 0 for "ENDSEC" (and at the
// end of the file), 32 DICTIONARY, 33 MLINESTYLE, 34 CLASS, 36 GROUP, the drawing's class number
// of the eleven class-based names, and 100 for any other name (a proxy, a zombie, an object of a
// declared class, or a class-based name the drawing has no class for).
i16 DxfNextObjectKind(Drawing* drawing);

// 1, or 0: the input is not at an object's group 0, the file ends inside the object
// (kErrDxfNoEof), a group cannot be read, or a stream cannot be written.
i16 DxfReadDictionary(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData);
i16 DxfReadGroupObject(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData);
// A linetype its element names that the drawing does not have counts as BYLAYER.
i16 DxfReadMlineStyle(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData);
// The class-based objects, proxies and zombies, and objects of a declared class (type 499,
// their groups re-encoded as a proxy bit stream). Also 0 for an object whose name is neither
// known nor declared.
i16 DxfReadObject(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData);

// The input to the start of the OBJECTS section; 0 when the file has none.
i16 DxfStartObjects(Drawing* drawing);

}  // namespace toolkit
