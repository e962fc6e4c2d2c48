/*
 * Writes the symbol tables of a drawing as objects: a control object listing the Handles of a
 * table's entries, and one object per entry. A control gathers its entries from the source
 * drawing's list into a vector, and DwgR13WriteTableControl turns them into counts and owner codes
 * by the table's ControlShape. An entry goes through BeginEntry, its own fields, EndEntry and then
 * any Handles of its own, and FinishR13Object ends it. The fields carry no tags, so the order of
 * the writes is the format. The writes share the bit writer behind the context, so one object must
 * be finished before the next begins.
 */
#include "DwgR13Tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "BitWriter.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TableCursors.h"
#include "DwgR13EntityParts.h"
#include "DwgR13WriteState.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "ObjectFrames.h"
#include "SaveDrawing.h"
#include "StorageList.h"
#include "ToolkitContext.h"

namespace toolkit {

using internal::FinishR13Object;
using internal::R13Calls;

namespace {

// Collects 1 results; false once any call failed.
// What every entry begins with.
void BeginEntry(R13Calls& w, Drawing* context, u16 type, const Handle& handle, TempStream* xdata, i32 reactorCount,
                const char* name, u8 flags, i16 word) {
  w << BeginObject(context, type, handle, 0, xdata, nullptr, false);
  // The reactor count stored here has to be the one given to EndEntry, which passes it on with the
  // reactor Handles. The chained writes here and below run left to right because C++17 evaluates
  // the left side of << first.
  w << WriteBitLong(u32(reactorCount)) << WriteBitText(name) << WriteBit((flags & 0x40) ? 1 : 0);
  // The word is stored plus one and capped at 1: -1 gives 0, 0 gives 1 and 7 gives 1 as well. The
  // sum is taken as int, so 32767 does not overflow before the cap.
  w << WriteBitShort(u16(std::min<int>(word + 1, 1))) << WriteBit((flags & 0x10) ? 1 : 0);
}

// What every entry ends with, before its own trailing handles.
void EndEntry(R13Calls& w, Drawing* context, const Handle& handle, ControlHandle control, const Handle& xdict,
              i32 reactorCount, TempStream* reactors, const Handle& externalReference) {
  // The mark parts the data from the references, so an entry's plain fields must be written before
  // EndEntry and its own Handles after it.
  MarkHandleStream(context);
  // WriteTableEntryHandles gets this Handle through the writer, not as an argument. It is set for
  // that one call and cleared afterwards, so that the next object does not inherit it.
  context->writer.externalReference = externalReference;
  w << WriteTableEntryHandles(context, handle, context->controls[control], xdict, reactorCount, reactors);
  context->writer.externalReference = Handle{};
}

// Keeps the order of the list and keeps deleted records in it, marked. The test is passed in
// because the deleted mark is not asked of each record type (see NeverDeleted).
template <typename Record>
std::vector<ControlEntry> ListEntries(Drawing* source, DrawingTable table, bool (*deleted)(const Record&)) {
  std::vector<ControlEntry> entries;
  for (ListNode* node = ListFirst(source->lists[table]); node; node = node->next) {
    const Record& record = *RecordOf<Record>(node);
    entries.push_back({record.handle, deleted(record)});
  }
  return entries;
}

template <typename Record>
bool DeletedMark(const Record& record) {
  return record.deleted != 0;
}
// Has the signature ListEntries expects, so dimension styles go through the same path and are
// listed with their own Handles.
bool NeverDeleted(const DimStyleRecord&) { return false; }

i16 WriteControl(Drawing* context, u16 type, ControlHandle control, const std::vector<ControlEntry>& entries,
                 const ControlShape& shape) {
  return DwgR13WriteTableControl(context, type, context->controls[control], entries.data(), i32(entries.size()), shape);
}

// Layout blocks are told by Handle, not by name, so the context's two layout Handles must be set
// before block records are written.
bool IsLayoutBlock(const Drawing* context, const BlockHeader& block) {
  return block.handle == context->modelSpaceBlock || block.handle == context->paperSpaceBlock;
}

// The handles a block record names: its BLOCK, the first and last entity written between BLOCK
// and ENDBLK (VERTEX, ATTRIB and SEQEND records and what the target cannot hold passed over),
// and its ENDBLK. The list's cursor is put back.
struct BlockEntityHandles {
  Handle block{}, first{}, last{}, endBlock{};
  // True once the list gave a record, even if it was just BLOCK or ENDBLK; the block record uses
  // it to refuse an empty block.
  bool any = false;
};
// For a block that is not a layout the first record is taken as its BLOCK without looking at the
// type. A layout's list has no such record, so its first record is already a candidate for first
// and last. A null list gives null Handles and any = false.
BlockEntityHandles FindBlockEntities(Drawing* source, Drawing* context, StorageList* list, bool layout) {
  BlockEntityHandles found;
  if (!list) return found;
  // GetNextEntity moves the list's own cursor, so a caller that is part way through the same list
  // could not go on without this copy.
  ListNode* const cursor = list->cursor;
  // The records are shared scratch space in the R13 state: this scan overwrites whatever a caller
  // still holds there.
  EntityHeader& header = *context->r13->scratchHeader;
  EntityData& data = *context->r13->scratchData;
  RewindEntityList(list);
  bool first = true;
  while (GetNextEntity(list, &header, &data)) {
    if (first && !layout) {
      found.block = header.handle;
      found.any = true;
      first = false;
      continue;
    }
    found.any = true;
    first = false;
    // The scan ends at ENDBLK, so records behind it cannot become the last entity.
    if (header.type == kEntityEndBlock) {
      found.endBlock = header.handle;
      break;
    }
    if (header.type == kEntityVertex || header.type == kEntityAttrib || header.type == kEntitySeqEnd ||
        !EntityFitsVersion(&header, &data, source, context))
      continue;
    // A null Handle means none found yet. With BLOCK, LINE, INSERT, ATTRIB, SEQEND and ENDBLK, and
    // both entities fitting the target, first is the LINE and last the INSERT.
    if (found.first == Handle{}) found.first = header.handle;
    found.last = header.handle;
  }
  list->cursor = cursor;
  return found;
}

}  // namespace

// "*U12" is anonymous, "*PAPER_SPACE" and "DOOR" are not, and an empty name fails the first test.
// The comparison respects case.
bool IsAnonymousBlockName(const char* name) {
  return name[0] == '*' && std::strcmp(name, "*MODEL_SPACE") != 0 && std::strcmp(name, "*PAPER_SPACE") != 0;
}

i16 DwgR13WriteTableControl(Drawing* context, u16 type, const Handle& handle, const ControlEntry* entries, i32 count,
                            const ControlShape& shape) {
  R13Calls w;
  w << BeginObject(context, type, handle, 0, nullptr, nullptr, false);
  // The stored count can differ from the number of Handles that follow. Five blocks, two of them
  // layouts, with countAdjust -2 store 3, yet five Handles are written.
  w << WriteBitShort(0) << WriteBitLong(u32(count + shape.countAdjust));
  MarkHandleStream(context);
  w << WriteBitHandle(Handle{}, kHandleCodeSoftPointer) << WriteBitHandle(Handle{}, kHandleCodeHardOwner);
  // The extra null reference comes ahead of the entries and has the same owner code as they do, so
  // a shape that sets it raises countAdjust by one to match.
  if (shape.extraNull) w << WriteBitHandle(Handle{}, kHandleCodeSoftOwner);
  for (i32 i = 0; i < count; ++i) {
    // The last hardOwnerTail entries get the hard code: with five entries and a tail of 2, indexes
    // 0 to 2 are soft and 3 and 4 hard. Entries owned hard must therefore stand at the end of the
    // array.
    const u8 code = i >= count - shape.hardOwnerTail ? kHandleCodeHardOwner : kHandleCodeSoftOwner;
    // A deleted entry keeps its place as a null Handle, so the number of references still agrees
    // with the count stored above.
    w << WriteBitHandle(entries[i].deleted ? Handle{} : entries[i].handle, code);
  }
  // A failed write does not leave the function early: the outcome gathered in w is handed over
  // here, and the entry writers do the same.
  return FinishR13Object(context, handle, w.ok());
}

i16 DwgR13WriteBlockControl(Drawing* source, Drawing* context) {
  // The two layout blocks close the list whatever their place in the drawing: they are not
  // counted and are owned hard.
  std::vector<ControlEntry> entries;
  // Zeroed, so a layout block absent from the list still fills its place with a null Handle. Both
  // places must be filled, because the shape below counts on a tail of two, model space first.
  ControlEntry layouts[2] = {};
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next) {
    const BlockHeader& block = BlockHeaderOf(node)->header;
    // A block that is not loaded is treated like a deleted entry and is listed as null.
    const ControlEntry entry{block.handle, block.notLoaded != 0};
    if (block.handle == context->modelSpaceBlock)
      layouts[0] = entry;
    else if (block.handle == context->paperSpaceBlock)
      layouts[1] = entry;
    else
      entries.push_back(entry);
  }
  entries.push_back(layouts[0]);
  entries.push_back(layouts[1]);
  return WriteControl(context, kR13BlockControl, kControlBlockRecord, entries, {-2, false, 2});
}

i16 DwgR13WriteLayerControl(Drawing* source, Drawing* context) {
  return WriteControl(context, kR13LayerControl, kControlLayer,
                      ListEntries<LayerRecord>(source, kListLayer, DeletedMark<LayerRecord>), {0, false, 0});
}

i16 DwgR13WriteStyleControl(Drawing* source, Drawing* context) {
  return WriteControl(context, kR13StyleControl, kControlStyle,
                      ListEntries<TextStyleRecord>(source, kListStyle, DeletedMark<TextStyleRecord>), {0, false, 0});
}

i16 DwgR13WriteLinetypeControl(Drawing* source, Drawing* context) {
  // BYBLOCK and BYLAYER stay last in the list: they are not counted and are owned hard.
  return WriteControl(context, kR13LinetypeControl, kControlLinetype,
                      ListEntries<LinetypeRecord>(source, kListLinetype, DeletedMark<LinetypeRecord>), {-2, false, 2});
}

i16 DwgR13WriteViewControl(Drawing* source, Drawing* context) {
  std::vector<ControlEntry> entries;
  ViewRecord record;
  // The walk uses the list's cursor, so without the rewind it would start wherever an earlier walk
  // stopped.
  RewindViewList(source);
  while (GetNextViewRecord(source, &record)) entries.push_back({record.handle, record.deleted != 0});
  return WriteControl(context, kR13ViewControl, kControlView, entries, {0, false, 0});
}

i16 DwgR13WriteUcsControl(Drawing* source, Drawing* context) {
  return WriteControl(context, kR13UcsControl, kControlUcs,
                      ListEntries<UcsRecord>(source, kListUcs, DeletedMark<UcsRecord>), {0, false, 0});
}

i16 DwgR13WriteVportControl(Drawing* source, Drawing* context) {
  std::vector<ControlEntry> entries;
  // Static, so this function must not run twice at the same time; each pass of the loop overwrites
  // the record.
  static VportRecord record;
  RewindVports(source);
  while (GetNextVport(source, &record)) entries.push_back({record.handle, record.deleted != 0});
  // The shape adds one null entry and counts it: two viewports store a count of 3, followed by a
  // null reference and the two Handles.
  return WriteControl(context, kR13VportControl, kControlVport, entries, {1, true, 0});
}

i16 DwgR13WriteAppIdControl(Drawing* source, Drawing* context) {
  return WriteControl(context, kR13AppIdControl, kControlAppId,
                      ListEntries<AppIdRecord>(source, kListAppId, DeletedMark<AppIdRecord>), {0, false, 0});
}

i16 DwgR13WriteDimStyleControl(Drawing* source, Drawing* context) {
  return WriteControl(context, kR13DimStyleControl, kControlDimStyle,
                      ListEntries<DimStyleRecord>(source, kListDimStyle, NeverDeleted), {0, false, 0});
}

i16 DwgR13WriteVpEntControl(Drawing* source, Drawing* context) {
  std::vector<ControlEntry> entries;
  VxRef ref;
  // Sets up the cursor in the context's R13 state, which must already hold the Handle pairs used
  // for the translation. The closing extra entry is counted like the others.
  RewindVxRefs(source, context);
  while (GetNextVxRef(source, context, &ref)) entries.push_back({ref.handle, false});
  return WriteControl(context, kR13VxControl, kControlViewportEntity, entries, {0, false, 0});
}

// ---- Entries ----

i16 DwgR13WriteLayerEntry(Drawing* context, const LayerRecord& r) {
  R13Calls w;
  BeginEntry(w, context, kR13Layer, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  // A negative colour is split into a bit and a positive number: -7 is written as bit 1 and colour
  // 7, and 7 as bit 0 and colour 7. The other bits are bits 0, 1 and 2 of the flags.
  w << WriteBit(r.flags & 0x01) << WriteBit(r.colour < 0 ? 1 : 0) << WriteBit((r.flags >> 1) & 1)
    << WriteBit((r.flags >> 2) & 1) << WriteBitShort(u16(r.colour < 0 ? -r.colour : r.colour));
  EndEntry(w, context, r.handle, kControlLayer, r.xdict, r.reactorCount, r.reactors, r.handle);
  // The linetype reference has to follow the common references of EndEntry, as the trailing
  // Handles are told apart by position.
  w << WriteBitHandle(r.linetype, kHandleCodeHardPointer);
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteStyleEntry(Drawing* context, const TextStyleRecord& r) {
  R13Calls w;
  BeginEntry(w, context, kR13Style, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  w << WriteBit(r.flags & 0x01) << WriteBit((r.flags >> 2) & 1) << WriteBitDouble(r.fixedHeight)
    << WriteBitDouble(r.widthFactor) << WriteBitDouble(r.obliqueAngle) << WriteBitRawChar(r.generationFlags)
    << WriteBitDouble(r.lastHeight) << WriteBitText(r.fontFile) << WriteBitText(r.bigFontFile);
  EndEntry(w, context, r.handle, kControlStyle, r.xdict, r.reactorCount, r.reactors, r.handle);
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteLinetypeEntry(Drawing* context, const LinetypeRecord& r) {
  R13Calls w;
  // The count comes from the record: never more dashes than it has room for.
  const int dashes = std::clamp<int>(r.dashCount, 0, kLinetypeDashes);
  BeginEntry(w, context, kR13Linetype, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  w << WriteBitText(r.description) << WriteBitDouble(r.patternLength) << WriteBitRawChar(r.alignment)
    << WriteBitRawChar(u8(dashes));
  // The clamped count governs the count byte, this loop and the style Handles at the end. All
  // three must use the same number, or what follows is read out of place.
  for (int i = 0; i < dashes; ++i) {
    const LinetypeDash& d = r.dashes[i];
    // One number field serves two uses: with bit 0x02 of complexType set it holds the text offset,
    // otherwise the shape number.
    const i16 number = (d.complexType & 0x02) ? d.textOffset : d.shape;
    w << WriteBitDouble(d.length) << WriteBitShort(u16(number)) << WriteBitRawDouble(d.xOffset)
      << WriteBitRawDouble(d.yOffset) << WriteBitDouble(d.scale) << WriteBitDouble(d.rotation)
      << WriteBitShort(u16(d.complexType));
  }
  // The text area is written at its full fixed size, whatever the dashes use of it.
  w << WriteBitBytes(r.textArea, kLinetypeTextAreaSize);
  EndEntry(w, context, r.handle, kControlLinetype, r.xdict, r.reactorCount, r.reactors, r.handle);
  // One Handle per dash, also for dashes with a null style, so that the position gives the dash it
  // belongs to.
  for (int i = 0; i < dashes; ++i) w << WriteBitHandle(r.dashes[i].style, kHandleCodeHardPointer);
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteViewEntry(Drawing* context, const ViewRecord& r) {
  R13Calls w;
  BeginEntry(w, context, kR13View, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  // The low three bits of viewMode go out one by one, but bit 0x10 is inverted: viewMode 0x11
  // gives 1, 0, 0 and then 0, while viewMode 0x01 gives 1, 0, 0 and then 1.
  w << WriteBitDouble(r.height) << WriteBitDouble(r.width) << WriteBit2dPoint(r.centre) << WriteBit3dPoint(r.target)
    << WriteBit3dPoint(r.direction) << WriteBitDouble(r.twist) << WriteBitDouble(r.lensLength)
    << WriteBitDouble(r.frontClip) << WriteBitDouble(r.backClip) << WriteBit(r.viewMode & 1)
    << WriteBit((r.viewMode >> 1) & 1) << WriteBit((r.viewMode >> 2) & 1) << WriteBit((r.viewMode & 0x10) ? 0 : 1)
    << WriteBit(r.flags & 1);
  EndEntry(w, context, r.handle, kControlView, r.xdict, r.reactorCount, r.reactors, Handle{});
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteUcsEntry(Drawing* context, const UcsRecord& r) {
  R13Calls w;
  BeginEntry(w, context, kR13Ucs, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  w << WriteBit3dPoint(r.origin) << WriteBit3dPoint(r.xAxis) << WriteBit3dPoint(r.yAxis);
  EndEntry(w, context, r.handle, kControlUcs, r.xdict, r.reactorCount, r.reactors, Handle{});
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteVportEntry(Drawing* context, const VportRecord& r) {
  // A viewHeight of 10 with an aspectRatio of 1.5 is stored as 10 and 15. viewMode is split as in
  // a VIEW entry, except that its bit 3 is also written, after the two corners.
  R13Calls w;
  BeginEntry(w, context, kR13Vport, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  // The file holds the view width, which readers divide by the height; the twist goes with the
  // view's fields and the snap rotation with the snap's, where readers take them.
  w << WriteBitDouble(r.viewHeight) << WriteBitDouble(r.aspectRatio * r.viewHeight) << WriteBit2dPoint(r.viewCentre)
    << WriteBit3dPoint(r.viewTarget) << WriteBit3dPoint(r.viewDirection) << WriteBitDouble(r.viewTwist)
    << WriteBitDouble(r.lensLength) << WriteBitDouble(r.frontClip) << WriteBitDouble(r.backClip)
    << WriteBit(r.viewMode & 1) << WriteBit((r.viewMode >> 1) & 1) << WriteBit((r.viewMode >> 2) & 1)
    << WriteBit((r.viewMode & 0x10) ? 0 : 1) << WriteBit2dPoint(r.lowerLeft) << WriteBit2dPoint(r.upperRight)
    << WriteBit((r.viewMode >> 3) & 1) << WriteBitShort(u16(r.circleZoom)) << WriteBit(r.fastZoom ? 1 : 0)
    << WriteBit(r.ucsIcon ? 1 : 0) << WriteBit(0) << WriteBit(r.gridOn ? 1 : 0) << WriteBit2dPoint(r.gridSpacing)
    << WriteBit(r.snapOn ? 1 : 0) << WriteBit(r.snapStyle ? 1 : 0) << WriteBitShort(u16(r.snapIsoPair))
    << WriteBitDouble(r.snapRotation) << WriteBit2dPoint(r.snapBase) << WriteBit2dPoint(r.snapSpacing);
  EndEntry(w, context, r.handle, kControlVport, r.xdict, r.reactorCount, r.reactors, Handle{});
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteAppIdEntry(Drawing* context, const AppIdRecord& r) {
  R13Calls w;
  BeginEntry(w, context, kR13AppId, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  // One byte, as every reader (ours included) takes it: a ninth bit would move the handles that
  // follow off the place the others read them.
  w << WriteBitRawChar(0);
  EndEntry(w, context, r.handle, kControlAppId, r.xdict, r.reactorCount, r.reactors, Handle{});
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteDimStyleEntry(Drawing* context, const DimStyleRecord& r) {
  R13Calls w;
  BeginEntry(w, context, kR13DimStyle, r.handle, r.xdata, r.reactorCount, r.name, r.flags, r.dwgWord);
  // Eight switches are packed into one byte from the top bit down: dimtol is 0x80 and dimtofl
  // 0x01. With just dimtol and dimtih set the byte is 0xA0. Any nonzero value counts as set.
  u8 bits = 0, mask = 0x80;
  for (u8 v : {r.dimtol, r.dimlim, r.dimtih, r.dimtoh, r.dimse1, r.dimse2, r.dimalt, r.dimtofl}) {
    if (v) bits |= mask;
    mask >>= 1;
  }
  w << WriteBitRawChar(bits) << WriteBit(r.dimsah ? 1 : 0) << WriteBit(r.dimtix ? 1 : 0)
    << WriteBit(r.dimsoxd ? 1 : 0) << WriteBitRawChar(r.dimaltd) << WriteBitRawChar(r.dimzin)
    << WriteBit(r.dimsd1 ? 1 : 0) << WriteBit(r.dimsd2 ? 1 : 0) << WriteBitRawChar(r.dimtolj)
    << WriteBitRawChar(r.dimjust) << WriteBitRawChar(r.dimfit) << WriteBit(r.dimupt ? 1 : 0)
    << WriteBitRawChar(r.dimtzin) << WriteBitRawChar(r.dimaltz) << WriteBitRawChar(r.dimalttz)
    << WriteBitRawChar(r.dimtad);
  for (i16 v : {r.dimunit, r.dimaunit, r.dimdec, r.dimtdec, r.dimaltu, r.dimalttd}) w << WriteBitShort(u16(v));
  for (double v : {r.dimscale, r.dimasz, r.dimexo, r.dimdli, r.dimexe, r.dimrnd, r.dimdle, r.dimtp, r.dimtm, r.dimtxt,
                   r.dimcen, r.dimtsz, r.dimaltf, r.dimlfac, r.dimtvp, r.dimtfac, r.dimgap})
    w << WriteBitDouble(v);
  for (const char* t : {r.dimpost, r.dimapost, r.dimblk, r.dimblk1, r.dimblk2}) w << WriteBitText(t);
  w << WriteBitShort(u16(r.dimclrd)) << WriteBitShort(u16(r.dimclre)) << WriteBitShort(u16(r.dimclrt)) << WriteBit(0);
  EndEntry(w, context, r.handle, kControlDimStyle, r.xdict, r.reactorCount, r.reactors, Handle{});
  // The text style is a reference, not a field, so it comes after the common Handles.
  w << WriteBitHandle(r.dimtxsty, kHandleCodeHardPointer);
  return FinishR13Object(context, r.handle, w.ok());
}

i16 DwgR13WriteBlockRecordEntry(Drawing* source, Drawing* context, const BlockHeader& block,
                                const BlockHeaderExtra& extra) {
  const bool layout = IsLayoutBlock(context, block);
  const BlockEntityHandles found = FindBlockEntities(source, context, extra.entities, layout);
  // Checked before BeginEntry, so a refused block leaves no object begun. Layout blocks may be
  // empty, since their BLOCK and ENDBLK Handles come from the context.
  if (!layout && !found.any) return Fail(kErrR13BlockWithoutEntity, "a block has no entities");
  char name[kNameSize] = {};
  // The copy is bounded and the buffer zeroed, so the name ends in a null even when block.name
  // fills its field. A copy is needed because the name may be cut below and block is const.
  std::memcpy(name, block.name, strnlen(block.name, kNameSize - 1));
  // An anonymous name keeps its first two characters: "*U12" is stored as "*U".
  if (IsAnonymousBlockName(name)) name[2] = 0;
  const DwgR13WriteState& state = *context->r13;
  R13Calls w;
  BeginEntry(w, context, kR13BlockRecord, block.handle, extra.xdata, block.reactorCount, name, block.flags, block.word);
  // The base point and path come from the shared R13 state, not from block, so the state must hold
  // this block's values before the call.
  w << WriteBit(block.flags & 1) << WriteBit((block.flags >> 1) & 1) << WriteBit((block.flags >> 2) & 1)
    << WriteBit(block.overlay ? 1 : 0) << WriteBit3dPoint(state.blockBase)
    << WriteBitText(state.blockPath ? state.blockPath : "");
  EndEntry(w, context, block.handle, kControlBlockRecord, block.xdict, block.reactorCount, block.reactors, Handle{});
  const bool paper = block.handle == context->paperSpaceBlock;
  // layoutBlockEntities holds BLOCK and ENDBLK in pairs: indexes 0 and 1 for model space, 2 and 3
  // for paper space.
  const Handle blockEntity = layout ? context->layoutBlockEntities[paper ? 2 : 0] : found.block;
  const Handle endBlock = layout ? context->layoutBlockEntities[paper ? 3 : 1] : found.endBlock;
  w << WriteBitHandle(blockEntity, kHandleCodeHardOwner);
  const bool external = (block.flags & 0x04) || block.overlay;
  // An external reference or overlay has no first and last reference. The two bits tested here
  // were also written among the data above, which is how a reader can tell whether the pair is
  // present, so test and bits must change together.
  if (!external) {
    // Both are null when nothing between BLOCK and ENDBLK qualified; they are still written to
    // keep ENDBLK in its place.
    w << WriteBitHandle(found.first, kHandleCodeSoftPointer) << WriteBitHandle(found.last, kHandleCodeSoftPointer);
  }
  w << WriteBitHandle(endBlock, kHandleCodeHardOwner);
  return FinishR13Object(context, block.handle, w.ok());
}

}  // namespace toolkit
