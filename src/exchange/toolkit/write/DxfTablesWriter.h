// The symbol tables of a DXF file: each table's head (0 "TABLE", 2 and its name, from AC1012 the
// table control object's Handle and "AcDbSymbolTable", 70 and the entry count), then one entry
// per record and 0 "ENDTAB" (DxfEndTable). Entries of AC1012 and later begin with their Handle
// (105 for DIMSTYLE), owner dictionary, reactors and subclass markers. The driver writes the
// tables in the order VPORT, LTYPE, LAYER, STYLE, VIEW, UCS, APPID, DIMSTYLE and from AC1012
// BLOCK_RECORD, resolving each LAYER's linetype into the context's layerLinetypeName first.
// Every operation answers 1, or 0 at the first failed group (the entry is then not counted).
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct AppIdRecord;
struct BlockRecordEntry;
struct DimStyleRecord;
struct Drawing;
struct LayerRecord;
struct LinetypeRecord;
struct TempStream;
struct TextStyleRecord;
struct UcsRecord;
struct ViewRecord;
struct VportRecord;
struct Handle;

// The tables in the order the driver writes them; the context's dxfTableCounts holds the
// entries written of each since its head.
enum DxfTable : int {
  kDxfTableVport,
  kDxfTableLinetype,
  kDxfTableLayer,
  kDxfTableStyle,
  kDxfTableView,
  kDxfTableUcs,
  kDxfTableAppId,
  kDxfTableDimStyle,
  kDxfTableBlockRecord,
  kDxfTableCount
};
// Entries written since the table's head.
i32 DxfTableEntriesWritten(int table);

i16 DxfBeginTable(Drawing* context, int table, i16 count);
i16 DxfBeginVportTable(Drawing* context, i16 count);
i16 DxfBeginLinetypeTable(Drawing* context, i16 count);
i16 DxfBeginLayerTable(Drawing* context, i16 count);
i16 DxfBeginTextStyleTable(Drawing* context, i16 count);
i16 DxfBeginViewTable(Drawing* context, i16 count);
i16 DxfBeginUcsTable(Drawing* context, i16 count);
i16 DxfBeginAppIdTable(Drawing* context, i16 count);
i16 DxfBeginDimStyleTable(Drawing* context, i16 count);
i16 DxfBeginBlockRecordTable(Drawing* context, i16 count);
// 5 and the control object's Handle, 100 "AcDbSymbolTable".
i16 DxfWriteSymbolTableMarker(Drawing* context, const Handle& control);

// From AC1012: the Handle, the owner dictionary when not null, the reactors, the two subclass
// markers of the table.
i16 DxfWriteTableRecordCommon(Drawing* context, int table, const Handle& handle, const Handle& xdict, i32 reactorCount,
                              TempStream* reactors);
// 102 "{ACAD_REACTORS", the count's Handles from the stream as 330, 102 "}"; nothing for 0.
i16 DxfWriteReactors(Drawing* context, i32 reactorCount, TempStream* reactors);

i16 DxfWriteVportEntry(Drawing* context, const VportRecord* record);
i16 DxfWriteLinetypeEntry(Drawing* context, const LinetypeRecord* record);
// 6 is the context's layerLinetypeName.
i16 DxfWriteLayerEntry(Drawing* context, const LayerRecord* record);
i16 DxfWriteTextStyleEntry(Drawing* context, const TextStyleRecord* record);
i16 DxfWriteViewEntry(Drawing* context, const ViewRecord* record);
i16 DxfWriteUcsEntry(Drawing* context, const UcsRecord* record);
i16 DxfWriteAppIdEntry(Drawing* context, const AppIdRecord* record);
i16 DxfWriteDimStyleEntry(Drawing* context, const DimStyleRecord* record);
// From AC1012 only (refused with 0 before): the common part without reactors, then 2 and the
// name (renumbered by the driver for anonymous blocks).
i16 DxfWriteBlockRecordEntry(Drawing* context, const BlockRecordEntry* record);

}  // namespace toolkit
