/*
 * Sends the DWG entity calls to one of two readers by the drawing's version: below AC1012 the R12
 * family, otherwise R13. For the R12 family a start call resets the run's state in the drawing and
 * places the file, so it has to come before the reads.
 */
#include "DwgEntitySlots.h"

#include <cstdio>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12EntityReader.h"
#include "DwgR13EntityReaders.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

bool R12Family(const Drawing* drawing) { return drawing->version < kVersionAC1012; }

// Starts a run of R12-family entities at the offset.
i16 StartR12Run(Drawing* drawing, i32 offset, u8 block) {
  DwgR12HeaderState& state = drawing->r12;
  // An offset equal to the file's length is accepted and starts a run at its end.
  if (offset < 0 || u32(offset) > BufferedFileLength(drawing->file))
    return Fail(kErrEntityBeyondSection, "the entities to read start beyond the end of the file");
  state.readingBlock = block;
  state.followPending = 0;
  state.erasedOwner = 0;
  state.runBytes = 0;
  BufferedFileSeek(drawing->file, offset, SEEK_SET);
  return 1;
}

}  // namespace

i16 DwgReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata) {
  if (xdata) *xdata = 0;
  if (R12Family(drawing)) return DwgR12ReadEntity(drawing, header, data, xdata);
  return DwgR13ReadEntityBody(drawing, header, data, xdata);
}

i16 DwgStartEntities(Drawing* drawing) {
  if (R12Family(drawing)) return StartR12Run(drawing, drawing->blockEntityPosition, 1);
  return DwgR13StartBlockEntities(drawing);
}

i16 DwgStartLayoutEntities(Drawing* drawing) {
  if (R12Family(drawing)) {
    // Reset only for the layout entities; DwgStartEntities leaves it, so the percentage carries on
    // through the block runs.
    drawing->r12.entityProgress = 0;
    return StartR12Run(drawing, drawing->r12.entitiesStart, 0);
  }
  return DwgR13StartLayoutEntities(drawing);
}

i16 DwgEntityProgress(Drawing* drawing) {
  if (R12Family(drawing)) return DwgR12EntityProgress(drawing);
  return DwgR13EntityProgress(drawing);
}

}  // namespace toolkit
