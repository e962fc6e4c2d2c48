// The CLASSES and OBJECTS sections of AC1012 and AC1014 files: one CLASS entry per class record,
// and each non-graphical object by its kind (dictionaries, multiline styles, groups, and the
// class-based objects, the latter but XRECORD for AC1014 only). Every operation answers 1, or 0
// at the first failed group; the object writers leave kErrDxfDictionaryWriter or
// kErrDxfObjectWriter then.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct ClassRecord;
struct DictionaryData;
struct Drawing;
struct GroupData;
struct MlineStyleData;
struct ObjectData;
struct ObjectHeader;
struct TempStream;

i16 DxfBeginClassesSection(Drawing* context);
// 0 "CLASS", 1 DXF name, 2 class name, 3 application, 90 proxy flags, 280 was-a-proxy, 281 1 for
// an entity class (498), else 0.
i16 DxfWriteClassEntry(Drawing* context, const ClassRecord* record);
i16 DxfBeginObjectsSection(Drawing* context);

// The reactors block when the object has reactors.
i16 DxfWriteObjectReactors(Drawing* context, const ObjectHeader* header);
// count Handles of the stream, each as 330.
i16 DxfWriteHandleList(Drawing* context, TempStream* stream, i32 count);
// 0 name, 5 Handle, the reactors, 100 marker unless empty.
i16 DxfWriteObjectHead(Drawing* source, Drawing* context, const ObjectHeader* header, const char* name,
                       const char* marker);
// The object's extended data, when it has any: the last groups of every object (readers take
// them only there). A failure in them fails the object.
i16 DxfWriteObjectXData(Drawing* source, Drawing* context, const ObjectHeader* header);
// Every entry, however many: "ACAD_BLKREFS" under 360, every other under 350.
i16 DxfWriteDictionary(Drawing* source, Drawing* context, const ObjectHeader* header, const DictionaryData* dictionary);
// Element linetypes by index: 32767 "BYLAYER", 32766 "BYBLOCK", else the linetype at that place.
i16 DxfWriteMlineStyle(Drawing* source, Drawing* context, const ObjectHeader* header, const MlineStyleData* style);
i16 DxfWriteGroupObject(Drawing* source, Drawing* context, const ObjectHeader* header, const GroupData* group);
// The class-based objects by the drawing's class numbers; for AC1012 only XRECORD (the others
// count as written). An object of a class the class list lacks is left out with the notice
// kDxfNoticeEntityLeftOut.
i16 DxfWriteObject(Drawing* source, Drawing* context, const ObjectHeader* header, const ObjectData* data);
// 0 "SECTION", 2 "OBJECTS" and every object in list order (the file's end closes the section).
i16 DxfWriteObjectsSection(Drawing* source, Drawing* context);

}  // namespace toolkit
