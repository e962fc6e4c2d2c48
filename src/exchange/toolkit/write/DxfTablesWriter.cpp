// Sections: heads; the common part; the entries.
#include "DxfTablesWriter.h"

#include <cstdio>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// One row per symbol table: the name written as text, the word that completes its subclass marker,
// and the index of its control object's Handle in the drawing's controls. Name and word can
// differ: APPID entries carry the marker "AcDbRegAppTableRecord".
struct TableInfo {
  const char* name;  // of the table and of its entries
  const char* word;  // in "AcDb%sTableRecord"
  ControlHandle control;
};
// Indexed by DxfTable, so the rows must keep the order of that enum; a row out of place would give
// a table another's name, marker and control Handle. A table added to the enum without a row here
// would still compile, with null names.
constexpr TableInfo kTables[kDxfTableCount] = {{"VPORT", "Viewport", kControlVport},
                                               {"LTYPE", "Linetype", kControlLinetype},
                                               {"LAYER", "Layer", kControlLayer},
                                               {"STYLE", "TextStyle", kControlStyle},
                                               {"VIEW", "View", kControlView},
                                               {"UCS", "UCS", kControlUcs},
                                               {"APPID", "RegApp", kControlAppId},
                                               {"DIMSTYLE", "DimStyle", kControlDimStyle},
                                               {"BLOCK_RECORD", "Block", kControlBlockRecord}};

// One set of counters for the whole program, not one per drawing: each counts the entries since
// the last successful head of its table, whichever context that was written to.
i32 gEntries[kDxfTableCount] = {};

// Versions are compared by order, so AC1012 and all above it take the fuller layout with Handles,
// subclass markers and the extra groups of LTYPE and DIMSTYLE.
bool Later(const Drawing* context) { return context->outputVersion >= kVersionAC1012; }

// 0 and the entry name, then from AC1012 the common part.
i16 EntryStart(Drawing* c, int table, const Handle& handle, const Handle& xdict, i32 reactorCount,
               TempStream* reactors) {
  if (!DxfText(c, kDxfCodeStart, kTables[table].name)) return 0;
  // Before AC1012 the entry name alone is a success, and the Handle, dictionary and reactors
  // passed in are ignored.
  return !Later(c) || DxfWriteTableRecordCommon(c, table, handle, xdict, reactorCount, reactors);
}

// 2 name and 70 flags, which every entry has next.
i16 NameAndFlags(Drawing* c, const char* name, u8 flags) {
  return DxfText(c, kDxfCodeName, name) && DxfShort(c, kDxfCodeFlags, flags);
}

// Wraps an entry's result: the counter moves only when done is not 0, and done is passed on so
// that the entry writer can return it directly.
i16 Counted(int table, i16 done) {
  if (done) ++gEntries[table];
  return done;
}

}  // namespace

// An index outside the enum answers 0, the same as a table without entries.
i32 DxfTableEntriesWritten(int table) { return table >= 0 && table < kDxfTableCount ? gEntries[table] : 0; }

// ---- Heads ----

i16 DxfWriteSymbolTableMarker(Drawing* context, const Handle& control) {
  return DxfWriteHandleGroup(context, kDxfCodeHandle, &control) &&
         DxfText(context, kDxfCodeSubclass, "AcDbSymbolTable");
}

i16 DxfBeginTable(Drawing* context, int table, i16 count) {
  // Checked before kTables and gEntries are indexed; kDxfTableCount itself is refused too.
  if (table < 0 || table >= kDxfTableCount) return 0;
  if (!DxfText(context, kDxfCodeStart, kDxfTable) || !DxfText(context, kDxfCodeName, kTables[table].name)) return 0;
  if (Later(context) && !DxfWriteSymbolTableMarker(context, context->controls[kTables[table].control])) return 0;
  // The count is the caller's figure, written before any entry exists; nothing here compares it
  // with the entries that follow.
  if (!DxfShort(context, kDxfCodeFlags, count)) return 0;
  // Reset last, so a head that fails leaves the count of the table's previous run in place.
  gEntries[table] = 0;
  return 1;
}

i16 DxfBeginVportTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableVport, count); }
i16 DxfBeginLinetypeTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableLinetype, count); }
i16 DxfBeginLayerTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableLayer, count); }
i16 DxfBeginTextStyleTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableStyle, count); }
i16 DxfBeginViewTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableView, count); }
i16 DxfBeginUcsTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableUcs, count); }
i16 DxfBeginAppIdTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableAppId, count); }
i16 DxfBeginDimStyleTable(Drawing* context, i16 count) { return DxfBeginTable(context, kDxfTableDimStyle, count); }
i16 DxfBeginBlockRecordTable(Drawing* context, i16 count) {
  return DxfBeginTable(context, kDxfTableBlockRecord, count);
}

// ---- Common part ----

i16 DxfWriteReactors(Drawing* context, i32 reactorCount, TempStream* reactors) {
  // Returning before the stream is touched lets a caller with no reactors pass a null stream, as
  // DxfWriteBlockRecordEntry does.
  if (reactorCount == 0) return 1;
  if (!DxfText(context, kDxfCodeGroupBrace, kDxfOpenReactors)) return 0;
  const HeldStream stream{TempStreamOpenRead(reactors)};
  if (!stream) return 0;
  for (i32 i = 0; i < reactorCount; ++i) {
    Handle handle{};
    // A stream shorter than its count ends the list where its Handles end.
    if (!TempStreamReadHandle(stream.get(), &handle)) break;
    if (!DxfWriteHandleGroup(context, kDxfCodeReactor, &handle)) {
      return 0;
    }
  }
  // Also reached when the stream ran short, so the brace group is closed around the Handles that
  // were read.
  return DxfText(context, kDxfCodeGroupBrace, kDxfCloseBrace);
}

i16 DxfWriteTableRecordCommon(Drawing* context, int table, const Handle& handle, const Handle& xdict, i32 reactorCount,
                              TempStream* reactors) {
  // In a DIMSTYLE entry group 5 carries dimblk (see DxfWriteDimStyleEntry), so the Handle needs a
  // code of its own there.
  const i16 handleCode = table == kDxfTableDimStyle ? kDxfCodeDimStyleHandle : kDxfCodeHandle;
  if (!DxfWriteHandleGroup(context, handleCode, &handle)) return 0;
  // A null dictionary leaves out the whole brace group, not just the Handle inside it. The test
  // reads gToolkitContext, which must be set up before any entry of AC1012 or later is written.
  if (!(xdict == gToolkitContext->nullHandle) && (!DxfText(context, kDxfCodeGroupBrace, kDxfOpenXDictionary) ||
                                                  !DxfWriteHandleGroup(context, kDxfCodeOwnerDictionary, &xdict) ||
                                                  !DxfText(context, kDxfCodeGroupBrace, kDxfCloseBrace)))
    return 0;
  if (!DxfWriteReactors(context, reactorCount, reactors)) return 0;
  // The longest word, "TextStyle", gives a marker of 24 characters, so 64 leaves room; snprintf
  // would cut a longer one instead of overrunning.
  char marker[64];
  std::snprintf(marker, sizeof marker, "AcDb%sTableRecord", kTables[table].word);
  return DxfText(context, kDxfCodeSubclass, "AcDbSymbolTableRecord") && DxfText(context, kDxfCodeSubclass, marker);
}

// ---- Entries ----

i16 DxfWriteVportEntry(Drawing* c, const VportRecord* r) {
  // The chain writes its groups from left to right and stops at the first that fails. Groups
  // already written are not taken back, so after a 0 the output may hold part of an entry. The
  // other entry writers work the same way.
  const i16 done = EntryStart(c, kDxfTableVport, r->handle, r->xdict, r->reactorCount, r->reactors) &&
                   NameAndFlags(c, r->name, r->flags) && DxfWritePoint2(c, 10, r->lowerLeft) &&
                   DxfWritePoint2(c, 11, r->upperRight) && DxfWritePoint2(c, 12, r->viewCentre) &&
                   DxfWritePoint2(c, 13, r->snapBase) && DxfWritePoint2(c, 14, r->snapSpacing) &&
                   DxfWritePoint2(c, 15, r->gridSpacing) && DxfWritePoint3(c, 16, r->viewDirection) &&
                   DxfWritePoint3(c, 17, r->viewTarget) && DxfReal(c, 40, r->viewHeight) &&
                   DxfReal(c, 41, r->aspectRatio) && DxfReal(c, 42, r->lensLength) && DxfReal(c, 43, r->frontClip) &&
                   DxfReal(c, 44, r->backClip) && DxfAngle(c, 50, r->snapRotation) && DxfAngle(c, 51, r->viewTwist) &&
                   DxfShort(c, 71, r->viewMode) && DxfShort(c, 72, r->circleZoom) && DxfShort(c, 73, r->fastZoom) &&
                   DxfShort(c, 74, r->ucsIcon) && DxfShort(c, 75, r->snapOn) && DxfShort(c, 76, r->gridOn) &&
                   DxfShort(c, 77, r->snapStyle) && DxfShort(c, 78, r->snapIsoPair);
  return Counted(kDxfTableVport, done);
}

i16 DxfWriteLinetypeEntry(Drawing* c, const LinetypeRecord* r) {
  if (!EntryStart(c, kDxfTableLinetype, r->handle, r->xdict, r->reactorCount, r->reactors) ||
      !NameAndFlags(c, r->name, r->flags) || !DxfText(c, 3, r->description) || !DxfShort(c, 72, r->alignment) ||
      !DxfShort(c, 73, r->dashCount) || !DxfReal(c, 40, r->patternLength))
    return 0;
  // Keeps the loop inside the dashes array: a count of -3 writes no dashes, and one above
  // kLinetypeDashes stops at the array's end.
  const int dashes = r->dashCount < 0 ? 0 : (r->dashCount > kLinetypeDashes ? kLinetypeDashes : r->dashCount);
  for (int i = 0; i < dashes; ++i) {
    const LinetypeDash& dash = r->dashes[i];
    if (!DxfReal(c, 49, dash.length)) return 0;
    // Before AC1012 a dash is its length alone, so the complex part is skipped for each dash.
    if (!Later(c)) continue;
    if (!DxfShort(c, 74, dash.complexType)) return 0;
    // A plain dash ends after its type; shape, style, scale, rotation and offsets follow only for
    // a complex one.
    if (dash.complexType == 0) continue;
    if (!DxfShort(c, 75, dash.shape) || !DxfWriteHandleGroup(c, kDxfCodeTextStyleHandle, &dash.style) ||
        !DxfReal(c, 46, dash.scale) || !DxfAngle(c, 50, dash.rotation) || !DxfReal(c, 44, dash.xOffset) ||
        !DxfReal(c, 45, dash.yOffset))
      return 0;
    // The type is tested as bits: 2 or 3 goes on to group 9, while 1 or 4 ends after group 45.
    if (dash.complexType & 2) {
      // The text lies in the record's text area; an offset outside it gives no text.
      const bool inside = dash.textOffset >= 0 && dash.textOffset < kLinetypeTextAreaSize;
      // One byte more than the text area, so that even text filling the whole area keeps its
      // closing NUL.
      char text[kLinetypeTextAreaSize + 1] = {};
      // The precision stops the read at the end of the area even when no NUL is found: from offset
      // 10, at most the area's size less 10 characters are taken.
      if (inside)
        std::snprintf(text, sizeof text, "%.*s", kLinetypeTextAreaSize - dash.textOffset,
                      r->textArea + dash.textOffset);
      if (!DxfText(c, 9, text)) return 0;
    }
  }
  return Counted(kDxfTableLinetype, 1);
}

i16 DxfWriteLayerEntry(Drawing* c, const LayerRecord* r) {
  // The linetype name comes from the shared context slot, not from r, so the slot must be filled
  // anew for each layer; otherwise the previous layer's name would be written again.
  const i16 done = EntryStart(c, kDxfTableLayer, r->handle, r->xdict, r->reactorCount, r->reactors) &&
                   NameAndFlags(c, r->name, r->flags) && DxfShort(c, kDxfCodeColour, r->colour) &&
                   DxfText(c, kDxfCodeLinetype, gToolkitContext->layerLinetypeName);
  return Counted(kDxfTableLayer, done);
}

i16 DxfWriteTextStyleEntry(Drawing* c, const TextStyleRecord* r) {
  // The order of the chain is the order in the file, and the codes do not ascend: 50 and 71 come
  // before 42, and the font names 3 and 4 close the entry.
  const i16 done = EntryStart(c, kDxfTableStyle, r->handle, r->xdict, r->reactorCount, r->reactors) &&
                   NameAndFlags(c, r->name, r->flags) && DxfReal(c, 40, r->fixedHeight) &&
                   DxfReal(c, 41, r->widthFactor) && DxfAngle(c, 50, r->obliqueAngle) &&
                   DxfShort(c, 71, r->generationFlags) && DxfReal(c, 42, r->lastHeight) && DxfText(c, 3, r->fontFile) &&
                   DxfText(c, 4, r->bigFontFile);
  return Counted(kDxfTableStyle, done);
}

i16 DxfWriteViewEntry(Drawing* c, const ViewRecord* r) {
  if (!EntryStart(c, kDxfTableView, r->handle, r->xdict, r->reactorCount, r->reactors) ||
      !NameAndFlags(c, r->name, r->flags) || !DxfReal(c, 40, r->height) || !DxfWritePoint2(c, 10, r->centre) ||
      !DxfReal(c, 41, r->width) || !DxfWritePoint3(c, 11, r->direction))
    return 0;
  // Before AC1006 the entry ends with the view direction and still counts as complete.
  if (c->outputVersion >= kVersionAC1006 &&
      (!DxfWritePoint3(c, 12, r->target) || !DxfReal(c, 42, r->lensLength) || !DxfReal(c, 43, r->frontClip) ||
       !DxfReal(c, 44, r->backClip) || !DxfAngle(c, 50, r->twist) || !DxfShort(c, 71, r->viewMode)))
    return 0;
  return Counted(kDxfTableView, 1);
}

i16 DxfWriteUcsEntry(Drawing* c, const UcsRecord* r) {
  // Only two axes are written; the third follows from them as their cross product.
  const i16 done = EntryStart(c, kDxfTableUcs, r->handle, r->xdict, r->reactorCount, r->reactors) &&
                   NameAndFlags(c, r->name, r->flags) && DxfWritePrecisePoint3(c, 10, r->origin) &&
                   DxfWritePrecisePoint3(c, 11, r->xAxis) && DxfWritePrecisePoint3(c, 12, r->yAxis);
  return Counted(kDxfTableUcs, done);
}

i16 DxfWriteAppIdEntry(Drawing* c, const AppIdRecord* r) {
  const i16 done = EntryStart(c, kDxfTableAppId, r->handle, r->xdict, r->reactorCount, r->reactors) &&
                   NameAndFlags(c, r->name, r->flags);
  return Counted(kDxfTableAppId, done);
}

i16 DxfWriteDimStyleEntry(Drawing* c, const DimStyleRecord* r) {
  // The three block settings go out as names under 5, 6 and 7, not as Handles.
  if (!EntryStart(c, kDxfTableDimStyle, r->handle, r->xdict, r->reactorCount, r->reactors) ||
      !NameAndFlags(c, r->name, r->flags) || !DxfText(c, 3, r->dimpost) || !DxfText(c, 4, r->dimapost) ||
      !DxfText(c, 5, r->dimblk) || !DxfText(c, 6, r->dimblk1) || !DxfText(c, 7, r->dimblk2))
    return 0;
  // Each code sits beside its value, and the order of the rows is the order in the file: 40 to 48,
  // then 140 to 147. A new real setting needs only a row here.
  const struct {
    i16 code;
    double value;
  } reals[] = {{40, r->dimscale}, {41, r->dimasz},  {42, r->dimexo},   {43, r->dimdli},   {44, r->dimexe},
               {45, r->dimrnd},   {46, r->dimdle},  {47, r->dimtp},    {48, r->dimtm},    {140, r->dimtxt},
               {141, r->dimcen},  {142, r->dimtsz}, {143, r->dimaltf}, {144, r->dimlfac}, {145, r->dimtvp},
               {146, r->dimtfac}, {147, r->dimgap}};
  for (const auto& real : reals)
    if (!DxfReal(c, real.code, real.value)) return 0;
  const struct {
    i16 code;
    i16 value;
  } shorts[] = {{71, r->dimtol},   {72, r->dimlim},  {73, r->dimtih},  {74, r->dimtoh},   {75, r->dimse1},
                {76, r->dimse2},   {77, r->dimtad},  {78, r->dimzin},  {170, r->dimalt},  {171, r->dimaltd},
                {172, r->dimtofl}, {173, r->dimsah}, {174, r->dimtix}, {175, r->dimsoxd}, {176, r->dimclrd},
                {177, r->dimclre}, {178, r->dimclrt}};
  for (const auto& value : shorts)
    if (!DxfShort(c, value.code, value.value)) return 0;
  // These settings exist only from AC1012; an older file ends the entry at 178. The text style
  // goes out as a Handle between 274 and 275, which keeps this run out of a table of shorts.
  if (Later(c)) {
    if (!DxfShort(c, 270, r->dimunit) || !DxfShort(c, 271, r->dimdec) || !DxfShort(c, 272, r->dimtdec) ||
        !DxfShort(c, 273, r->dimaltu) || !DxfShort(c, 274, r->dimalttd) ||
        !DxfWriteHandleGroup(c, kDxfCodeTextStyleHandle, &r->dimtxsty) || !DxfShort(c, 275, r->dimaunit))
      return 0;
    const struct {
      i16 code;
      i16 value;
    } later[] = {{280, r->dimjust}, {281, r->dimsd1},   {282, r->dimsd2}, {283, r->dimtolj}, {284, r->dimtzin},
                 {285, r->dimaltz}, {286, r->dimalttz}, {287, r->dimfit}, {288, r->dimupt}};
    for (const auto& value : later)
      if (!DxfShort(c, value.code, value.value)) return 0;
  }
  return Counted(kDxfTableDimStyle, 1);
}

i16 DxfWriteBlockRecordEntry(Drawing* c, const BlockRecordEntry* r) {
  // Refused before the first group, so an older file is not left with the start of an entry.
  if (!Later(c)) return 0;
  // NameAndFlags is not used because this entry has no group 70. The count of 0 keeps the null
  // reactor stream from being opened.
  const i16 done =
      EntryStart(c, kDxfTableBlockRecord, r->handle, r->xdict, 0, nullptr) && DxfText(c, kDxfCodeName, r->name);
  return Counted(kDxfTableBlockRecord, done);
}

}  // namespace toolkit
