// The OBJECTS list of a drawing and the small items object and entity streams are made of:
// dictionary entries, handle references and the group items of an XRECORD. Also the drawing's
// class numbers, and a few operations the readers and writers share (dimension arrow codes,
// dimension-style overrides, names compared without case, ellipse angles).
#pragma once

#include "Handles.h"
#include "ObjectRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityHeader;
struct TempStream;

// ---- The OBJECTS list ----
i16 RewindObjects(Drawing* drawing);
// Copies the object at the cursor (its header and the data of its layout) and moves on; 0 at
// the end.
i16 GetNextObject(Drawing* drawing, ObjectHeader* header, ObjectData* data);
i32 CountObjects(const Drawing* drawing);
// The object with the Handle (the cursor then after it); 0 when absent or not an object.
i16 FindObjectByHandle(Drawing* drawing, const Handle& handle, ObjectHeader* header, ObjectData* data);
// Stores the object at the end of OBJECTS under its Handle; 1 or 0 (StoreTableRecord's numbers).
i16 AddObject(Drawing* drawing, const ObjectHeader& header, const ObjectData& data);
// Overwrites the stored object of the header's Handle; 0 when absent, and kErrObjectTypeMismatch
// (nothing changed) when the stored one has another type.
i16 UpdateObject(Drawing* drawing, const ObjectHeader& header, const ObjectData& data);
// Removes the object with its streams and its index entry; 0 with kErrObjectNotFound when no
// object has the Handle.
i16 DeleteObjectByHandle(Drawing* drawing, const Handle& handle);
// Frees the object's streams that are not null, and clears them.
void FreeObjectStreams(Drawing* drawing, ObjectHeader* header, ObjectData* data);
// Frees every object with its streams.
void FreeObjects(Drawing* drawing);
// The header cleared but for its type; the data at the type's defaults.
i16 ObjectRecordDefaults(Drawing* drawing, ObjectHeader* header, ObjectData* data);

// ---- Items ----
// 1, or 0 (kErrNoStreamToRead / kErrNoStreamToWrite without a stream, or at the end).
i16 ReadDictionaryEntry(TempStream* stream, DictionaryEntry* entry);
i16 WriteDictionaryEntry(TempStream* stream, const DictionaryEntry& entry);
i16 ReadHandleRefItem(TempStream* stream, HandleRef* reference);

inline constexpr int kGroupItemTextSize = 2050;
// One XRECORD group: a text (codes 1 to 9 and 102), a point (10 to 19), a real (40 to 59, 140
// to 147), a 16-bit (60 to 79, 170 to 175) or 32-bit integer (90 to 99), a binary chunk (310 to
// 319) or a Handle (330 to 369).
struct GroupItem {
  i16 code;
  u16 binaryLength;
  union {
    char text[kGroupItemTextSize];
    double point[3];
    double real;
    i16 word;
    i32 longWord;
    u8 bytes[256];
    Handle handle;
  } value;
};
// Whether a group of the code has a stored form.
bool GroupItemCodeStored(i16 code);
// 1, or 0 at the end of the stream; kErrNoStreamToRead, kErrObjects164 (a code outside the
// stored ranges, or an item that runs past the stream).
i16 ReadGroupItem(TempStream* stream, GroupItem* item);
// 1, or 0: kErrNoStreamToWrite, kErrObjects165 (a code outside the stored ranges).
i16 WriteGroupItem(TempStream* stream, const GroupItem& item);

// ---- Class numbers (0 while the drawing has no such class) ----
i16 HatchClassNumber(const Drawing* drawing);
i16 ImageClassNumber(const Drawing* drawing);
i16 LwPolylineClassNumber(const Drawing* drawing);
i16 Ole2FrameClassNumber(const Drawing* drawing);
i16 XRecordClassNumber(const Drawing* drawing);
i16 IdBufferClassNumber(const Drawing* drawing);
i16 SortEntsTableClassNumber(const Drawing* drawing);
i16 DictionaryVarClassNumber(const Drawing* drawing);
i16 ImageDefClassNumber(const Drawing* drawing);
i16 ImageDefReactorClassNumber(const Drawing* drawing);
i16 RasterVariablesClassNumber(const Drawing* drawing);
i16 SpatialFilterClassNumber(const Drawing* drawing);
i16 LayerIndexClassNumber(const Drawing* drawing);
i16 SpatialIndexClassNumber(const Drawing* drawing);
i16 ObjectPtrClassNumber(const Drawing* drawing);

// ---- Shared operations ----
// "" 0, "_CLOSED" 1, "_OPEN" 2, "_DOT" 3, "_ORIGIN" 4, "_OPEN90" 5, "_NONE" 6, "_OBLIQUE" 7, any
// other name 8 (compared exactly).
i16 DimArrowCode(const char* name, u16* code);

struct DimOverrides {
  double dimscale;
  double dimasz;
  double dimgap;
  i16 dimtad;
  i16 arrowCode;
  char arrowName[40];
  i16 dimclrd;
};
// The dimension values that apply to an entity: those of its dimension style, replaced by the
// overrides of its "ACAD" extended data ("DSTYLE" and its code and value pairs). 1 when the
// style exists, 0 otherwise (the output then holds the defaults).
i16 ReadDimStyleOverrides(Drawing* drawing, const EntityHeader& header, DimOverrides* result, const Handle& dimStyle);

// 0 when equal after turning a-z into A-Z; 1 when the first is greater; 0xFFFF when smaller.
u16 CompareCharNoCase(char a, char b);
// 0 when the texts are equal without regard to the case of a-z; else -1 or 1 by the raw bytes at
// the first place they differ.
int CompareNameNoCase(const char* a, const char* b);
double EllipseParamToAngle(double parameter, double ratio);   // atan2(r sin t, cos t)
double EllipseAngleToParam(double angle, double ratio);       // atan2(sin a, r cos a)

}  // namespace toolkit
