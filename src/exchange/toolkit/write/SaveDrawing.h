// Saving a drawing: the toolkit's only way to write a file. SaveDrawing borrows the work records
// every writer uses, makes the write context over a stream of a safe replacement of the target
// (vlfiles::ReplaceFile): the file is written beside the target, flushed, and put in its place
// only when the whole save succeeded, so a failed save leaves the target as it was and no
// temporary file. Also what every writer shares: whether an entity fits the target version and
// the progress report.
#pragma once

#include "SaveTarget.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct XDataGroup;

// The records a writer reuses for every record of the file.
struct SaveWork {
  EntityHeader* header;
  EntityData* data;
  void* record;  // the largest table record
  XDataGroup* group;
};

// Writes the drawing to path: file kind 0 DWG, 1 ASCII or 2 binary DXF, VersionCode 0 to 6.
// The DXF number options (the program passes 0, 6, 1) and the R12 variables flag (1) go to the
// DXF driver. The drawing's version becomes the target. 1; 0 with the error number:
// kErrNoMemoryForSave (a work record; nothing opened), kErrCannotOpenDrawing (no such file kind
// or version, a precision outside 0 to 16, all refused with nothing written; or the file cannot
// be made), the writer's, or kErrOutputWriteFailed (the file could not be written whole or put in
// place). The context's fileError keeps the file system's error of a file that could not be made,
// written or put in place (0 otherwise); *notPutBack (when given) what a replacement that could
// not be completed could not put back (vlfiles::ReplaceFile), for this save's refusal to tell.
i16 SaveDrawing(Drawing* drawing, const char* path, u8 fileKind, i16 version, i16 negativeZero, i16 precision,
                i16 zOption, u8 r12Variables, vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);
// Told of every file a save completed (its path, file kind and version), before SaveDrawing
// returns 1: the tests keep what is written to have it read by other programs. None is set
// unless one is asked for; null stops it. Process-wide, like the toolkit.
using SaveObserver = void (*)(const char* path, u8 fileKind, i16 version);
void SetSaveObserver(SaveObserver observer);

// Whether the context's target version holds the entity: a SHAPE without a shape (number 255)
// never; R14 everything else; HATCH and IMAGE only R14; R13 everything else; the R13 types and
// class entities but LWPOLYLINE only R13 and later; VIEWPORT from AC1009; 3DLINE, 3DFACE and
// DIMENSION from AC1003.
i16 EntityFitsVersion(const EntityHeader* header, const EntityData* data, Drawing* source, const Drawing* context);
// The save progress callback, when there is one, with min(percent, 100).
void ReportProgress(Drawing* drawing, i16 percent);

}  // namespace toolkit
