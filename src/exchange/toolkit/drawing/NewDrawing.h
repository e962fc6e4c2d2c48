// How a drawing comes into being empty and how it ends: NewDrawing builds a complete new drawing
// with the default header, classes, table records, dictionaries and the two layout blocks; the
// record-defaults operations give every new record and entity its starting values (the loader
// and the readers use them too); CloseDrawing frees everything a drawing holds. Implemented in
// NewDrawing.cpp (the drawing, its default records and objects, closing) and RecordDefaults.cpp.
#pragma once

#include "Handles.h"
#include "TableRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityHeader;
struct EntityData;
struct HeaderRecord;

// The Handles of the default objects, by index: 0-9 the table controls, 10 and 11 the model- and
// paper-space block headers, 12-15 their BLOCK and ENDBLK entities, 16-18 the linetypes
// BYBLOCK, BYLAYER and CONTINUOUS, 19 layer "0", 20 viewport "*ACTIVE", 21 application "ACAD",
// 22 text style and 23 dimension style "STANDARD", 24 the named object dictionary, 25
// "ACAD_GROUP", 26 "ACAD_MLINESTYLE", 27 the multiline style "STANDARD".
inline constexpr int kDefaultHandleCount = 28;

// A new drawing with every default record; with a table its Handles come from it (HANDSEED then
// one past the largest), without one (null) from the drawing's counter. Null on failure, with
// nothing left: kErrNoMemoryNewDrawing for the header record, or the numbers of the storage.
Drawing* NewDrawing(const Handle* handles);
// Frees a table list with its records' streams (a block's entity list is the caller's); the
// drawing's list becomes null. The handle index is not touched.
void FreeTableList(Drawing* drawing, int table);
// Frees everything the drawing holds; 1, or 0 for null.
i16 CloseDrawing(Drawing* drawing);
// The header from the template (its type kept), on the first layer and the BYLAYER linetype;
// the data at the type's defaults.
void SetEntityDefaults(Drawing* drawing, EntityHeader* header, EntityData* data);
// Both counters at 1 and the header's HANDLING at 1.
void ResetHandSeed(Drawing* drawing, HeaderRecord* header);
// The ten table-control handles and the two block handles.
void AssignHeaderHandles(Drawing* drawing, const Handle* handles);
// Clears the writers' per-file state.
void ResetWriterState(Drawing* drawing);
// The default dimension style with the header's dimension variables.
void DimStyleFromHeader(Drawing* drawing, DimStyleRecord* record);

void LinetypeRecordDefaults(LinetypeRecord* record);
void LayerRecordDefaults(Drawing* drawing, LayerRecord* record);
void ViewportRecordDefaults(VportRecord* record);
void ViewRecordDefaults(ViewRecord* record);
void UcsRecordDefaults(UcsRecord* record);
void AppIdRecordDefaults(AppIdRecord* record);
void TextStyleRecordDefaults(TextStyleRecord* record);
void DimStyleRecordDefaults(Drawing* drawing, DimStyleRecord* record);

// Each stores its default record; 1 or 0.
i16 AddDefaultLinetypes(Drawing* drawing, const Handle* handles);
i16 AddByBlockByLayerLinetypes(Drawing* drawing, const Handle* handles);
i16 AddDefaultLayer(Drawing* drawing, const Handle* handles);
i16 AddDefaultViewport(Drawing* drawing, const Handle* handles);
i16 AddDefaultAppId(Drawing* drawing, const Handle* handles);
i16 AddDefaultTextStyle(Drawing* drawing, const Handle* handles);
i16 AddDefaultDimStyle(Drawing* drawing, const Handle* handles);
// The 15 default classes; 1.
i16 AddDefaultClasses(Drawing* drawing);
// The named object dictionary, "ACAD_GROUP", "ACAD_MLINESTYLE" and the multiline style
// "STANDARD"; 1, or 0 with every object freed.
i16 CreateDefaultObjects(Drawing* drawing, HeaderRecord* header, const Handle* handles);
// "*MODEL_SPACE" and "*PAPER_SPACE" with their entity lists; 1, or 0 with neither left.
i16 CreateDefaultBlocks(Drawing* drawing, const Handle& modelSpace, const Handle& paperSpace,
                        const Handle& modelDictionary, const Handle& paperDictionary);

}  // namespace toolkit
