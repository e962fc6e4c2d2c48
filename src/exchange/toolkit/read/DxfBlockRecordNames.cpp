/*
 * Goes over a DXF file's BLOCK_RECORD entries again from a saved mark, parsing each one whole but
 * handing on only the record.
 */
#include "DxfBlockRecordNames.h"

#include <cstring>

#include "Drawing.h"
#include "DxfGroups.h"
#include "Handles.h"
#include "TableRecords.h"
#include "TempStream.h"

namespace toolkit {

i16 DxfStartBlockRecordNames(Drawing* drawing) {
  if (drawing->dxfBlockRecordStart != 0) DxfPutBack(drawing, drawing->dxfBlockRecordStart);
  return 1;
}

i16 DxfReadBlockRecordName(Drawing* drawing, BlockRecordEntry* record) {
  // Cleared first, so a return before the parse leaves an empty record.
  std::memset(record, 0, sizeof *record);
  if (drawing->dxfBlockRecordStart == 0) return 0;
  const u32 mark = DxfMark(drawing);
  if (!DxfReadGroup(drawing)) return 0;
  if (!DxfGroupIs(0, "BLOCK_RECORD")) {
    DxfPutBack(drawing, mark);
    return 0;
  }
  u8 hasXData = 0;
  i32 reactorCount = 0;
  TempStream* reactors = nullptr;
  const i16 read = DxfReadTableRecord(drawing, kTableBlockRecord, record, &hasXData, &reactorCount, &reactors);
  // Freed before the result is tested, so a failed read does not leak them.
  if (reactors) TempStreamFree(reactors);
  if (!read) return 0;
  UpperCaseName(record->name);
  return 1;
}

}  // namespace toolkit
