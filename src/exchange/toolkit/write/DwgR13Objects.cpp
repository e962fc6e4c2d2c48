/*
 * Encodes the non-entity objects, the viewport-entity headers and the class records into the
 * context's bit writer. An object writer opens the object, writes its data fields, marks where the
 * handle stream begins, writes the handles in their fixed order, and hands the outcome to
 * FinishR13Object. Lists of varying length come from temporary streams, and R13Calls gathers the
 * results on the way, so a failure is acted on at the end. The class record writers add bare
 * fields without an object frame. The viewport-entity headers rely on the handle pairs and the
 * current viewport that context->r13 already holds.
 */
#include "DwgR13Objects.h"

#include <cstring>
#include <vector>

#include "BitWriter.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR13Header.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13Tables.h"
#include "DwgR13EntityParts.h"
#include "DwgR13WriteState.h"
#include "EntityRecords.h"
#include "ObjectFrames.h"
#include "Objects.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

using internal::FinishR13Object;
using internal::R13Calls;

namespace {

// The reactor count stands in the data part, while the handles themselves follow in the handle
// part through WriteReactorHandles; both use the same header, so the two agree.
void BeginCommon(R13Calls& w, Drawing* context, u16 type, const ObjectHeader& header) {
  w << BeginObject(context, type, header.handle, 0, header.xdata, nullptr, false);
  w << WriteBitLong(u32(header.reactorCount));
}

// A null owner is written as a plain null handle, since coding it relative to the object's own
// handle would make no sense.
i16 WriteOwner(const Handle& owner, const Handle& object) {
  return owner == Handle{} ? WriteBitHandle(Handle{}, kHandleCodeSoftPointer)
                           : WriteBitHandleRelative(owner, object, kHandleCodeSoftPointer);
}

// Reads `count` handles of the stream, each written with the code; false when the stream ends.
bool WriteHandleList(TempStream* stream, i32 count, u8 code) {
  // An empty list returns before the stream is looked at, so a null stream is an error only when
  // handles are expected.
  if (count <= 0) return true;
  const HeldStream reader{stream ? TempStreamOpenRead(stream) : nullptr};
  if (!reader) return false;
  bool ok = true;
  for (i32 i = 0; ok && i < count; ++i) {
    Handle handle{};
    ok = TempStreamReadHandle(reader.get(), &handle) && WriteBitHandle(handle, code) == 1;
  }
  return ok;
}

// The block record whose extension dictionary is the dictionary; null when none.
Handle BlockRecordOfDictionary(Drawing* source, const Handle& dictionary) {
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next)
    if (BlockHeaderOf(node)->header.xdict == dictionary) return BlockHeaderOf(node)->header.handle;
  return Handle{};
}

bool WriteLayerIndexEntries(const LayerIndexData& index) {
  if (index.count <= 0) return true;
  const HeldStream entries{index.entries ? TempStreamOpenRead(index.entries) : nullptr};
  bool ok = entries != nullptr;
  char name[256];
  for (i32 i = 0; ok && i < index.count; ++i) {
    i32 count = 0;
    // The stream alternates a count and a name, and each pair goes out in that order. The chain
    // stops at the first failed read or write, so half a pair from a short stream is never
    // followed by another.
    ok = TempStreamGetLong(entries.get(), &count) && TempStreamReadString(entries.get(), name, sizeof name - 1) &&
         WriteBitLong(u32(count)) == 1 && WriteBitText(name) == 1;
  }
  return ok;
}

bool WriteSpatialFilter(const SpatialFilterData& f) {
  R13Calls w;
  w << WriteBitShort(u16(f.count));
  if (f.count > 0) {
    const HeldStream reader{f.boundary ? TempStreamOpenRead(f.boundary) : nullptr};
    // A missing boundary is noted as a failure, but the fields after it are still written; the
    // false result then reaches the caller through w.ok().
    w << (reader != nullptr);
    for (int i = 0; reader && i < f.count; ++i) {
      double point[2] = {};
      w << (TempStreamGetDouble(reader.get(), &point[0]) && TempStreamGetDouble(reader.get(), &point[1]));
      w << WriteBit2dPoint(point);
    }
  }
  w << WriteBit3dPoint(f.extrusion) << WriteBit3dPoint(f.origin) << WriteBitShort(u16(f.display));
  w << WriteBitShort(u16(f.frontClip));
  // The distance is present only when its flag is nonzero, so the flag has to come first to tell a
  // reader whether to expect it. The back plane works in the same way.
  if (f.frontClip != 0) w << WriteBitDouble(f.front);
  w << WriteBitShort(u16(f.backClip));
  if (f.backClip != 0) w << WriteBitDouble(f.back);
  // The inverse matrix goes first, then the clip matrix, each row by row.
  for (const auto* matrix : {&f.inverse, &f.clip})
    for (const auto& row : *matrix)
      for (double v : row) w << WriteBitDouble(v);
  return w.ok();
}

// Called twice for one object: once for the sort handles, which belong to the data part and carry
// code 0, and once for the entities, which are soft pointers in the handle part. Both passes use
// the same count, so the two lists stay matched by position.
bool WriteSortEntsHandles(const SortEntsData& sort, bool sortHandles) {
  if (sort.count <= 0) return true;
  const HeldStream reader{TempStreamOpenRead(sortHandles ? sort.sortHandles : sort.entities)};
  bool ok = reader != nullptr;
  for (i32 i = 0; ok && i < sort.count; ++i) {
    Handle handle{};
    ok = TempStreamReadHandle(reader.get(), &handle) &&
         WriteBitHandle(handle, sortHandles ? 0 : kHandleCodeSoftPointer) == 1;
  }
  return ok;
}

// The references of a proxy object: each with its kind (a proxy read from a file), or, for an
// object of a declared class read from DXF (`plain`), handles alone, written as soft pointers.
bool WriteProxyReferences(TempStream* identifiers, i32 count, bool plain) {
  if (count <= 0) return true;
  const HeldStream reader{identifiers ? TempStreamOpenRead(identifiers) : nullptr};
  bool ok = reader != nullptr;
  for (i32 i = 0; ok && i < count; ++i) {
    HandleRef reference{};
    if (plain) {
      ok = TempStreamReadHandle(reader.get(), &reference.handle) &&
           WriteBitHandle(reference.handle, kHandleCodeSoftPointer) == 1;
    } else {
      ok = ReadHandleRefItem(reader.get(), &reference) &&
           WriteBitHandle(reference.handle, R13ReferenceCode(reference.kind)) == 1;
    }
  }
  return ok;
}

}  // namespace

// Kinds 1 to 4 have a named code; another kind goes out as its number plus 2, so 6 becomes 8.
u8 R13ReferenceCode(i8 kind) {
  switch (kind) {
    case 1: return kHandleCodeSoftPointer;
    case 2: return kHandleCodeHardPointer;
    case 3: return kHandleCodeSoftOwner;
    case 4: return kHandleCodeHardOwner;
    default: return u8(kind + 2);
  }
}

i16 WriteStreamBits(TempStream* stream, u32 bitCount) {
  // No bits need no stream: a null one is accepted here and is an error for a count above zero.
  if (bitCount == 0) return 1;
  const HeldStream reader{stream ? TempStreamOpenRead(stream) : nullptr};
  if (!reader) return -1;
  i16 result = 1;
  u8 run[32];
  // Whole bytes go through in pieces of up to 32, and the bits left over one at a time. For 300
  // bits that is 37 bytes, as 32 and 5, and then 4 bits from one more byte.
  for (u32 left = bitCount / 8; result == 1 && left > 0;) {
    const u16 n = u16(left < sizeof run ? left : sizeof run);
    result = TempStreamRead(reader.get(), run, n) ? WriteBitBytes(run, n) : i16(-1);
    left -= n;
  }
  if (result == 1 && bitCount % 8 != 0) {
    u8 last = 0;
    if (!TempStreamRead(reader.get(), &last, 1)) result = -1;
    // The left-over bits are the top ones of the last byte, highest first: with 4 of them, bits 7,
    // 6, 5 and 4.
    for (u32 b = 0; result == 1 && b < bitCount % 8; ++b) result = WriteBit((last >> (7 - b)) & 1);
  }
  return result;
}

i16 WriteReactorHandles(const ObjectHeader& header) {
  return WriteHandleList(header.reactors, header.reactorCount, kHandleCodeSoftPointer) ? 1 : -1;
}

// Marks the end of the data part, so all data fields must be written before this call and the
// object's own handles after it. The order is owner, reactors, extension dictionary, the last
// written as null.
i16 WriteObjectCommonHandles(Drawing* context, const Handle& owner, const ObjectHeader& header) {
  MarkHandleStream(context);
  R13Calls w;
  w << WriteOwner(owner, header.handle) << WriteReactorHandles(header) << WriteBitHandle(Handle{}, kHandleCodeHardOwner);
  return w.ok() ? 1 : -1;
}

i16 DwgR13WriteDictionary(Drawing* source, Drawing* context, const ObjectHeader& header, const ObjectData& data,
                          const Handle& owner) {
  const DictionaryData& dictionary = data.dictionary;
  // The entries are read in full first, because the names go into the data part and the handles
  // into the handle part, while the stream gives them together. A read that fails here also
  // returns before an object has been begun.
  std::vector<DictionaryEntry> entries;
  if (dictionary.count > 0) {
    const HeldStream reader{dictionary.entries ? TempStreamOpenRead(dictionary.entries) : nullptr};
    if (!reader) return Fail(kErrNoStreamToRead, "a dictionary without its entries");
    DictionaryEntry entry{};
    for (i32 i = 0; i < dictionary.count; ++i) {
      if (!ReadDictionaryEntry(reader.get(), &entry)) return 0;
      entries.push_back(entry);
    }
  }
  R13Calls w;
  BeginCommon(w, context, kR13Dictionary, header);
  w << WriteBitLong(u32(entries.size()));
  // R14 has one more byte after the count; writing it for R13 would put all the names out of step.
  if (context->outputVersion == kVersionAC1014) w << WriteBitRawChar(0);
  for (const DictionaryEntry& entry : entries) w << WriteBitText(entry.name);
  MarkHandleStream(context);
  Handle blockRecord{};
  // A dictionary without an owner that holds an ACAD_BLKREFS entry is looked up as the extension
  // dictionary of a block, and the block record found takes the owner's place. If none is found,
  // WriteOwner writes the null owner.
  if (owner == Handle{}) {
    for (const DictionaryEntry& entry : entries)
      if (std::strcmp(entry.name, "ACAD_BLKREFS") == 0) blockRecord = BlockRecordOfDictionary(source, header.handle);
  }
  if (blockRecord != Handle{})
    w << WriteBitHandle(blockRecord, kHandleCodeHardOwner);
  else
    w << WriteOwner(owner, header.handle);
  w << WriteReactorHandles(header) << WriteBitHandle(Handle{}, kHandleCodeHardOwner);
  // In the same order as the names above, since position alone ties a handle to its name.
  for (const DictionaryEntry& entry : entries) w << WriteBitHandle(entry.handle, kHandleCodeSoftOwner);
  return FinishR13Object(context, header.handle, w.ok());
}

i16 DwgR13WriteMlineStyle(Drawing* context, const ObjectHeader& header, const ObjectData& data, const Handle& owner) {
  const MlineStyleData& style = data.mlineStyle;
  // The count written is that of the elements the stream holds, so the object stays in step.
  std::vector<MlineElement> elements;
  // A style without elements or without their stream leaves the reader empty and is written with
  // an element count of 0, not refused.
  const HeldStream reader{style.elementCount > 0 && style.elements ? TempStreamOpenRead(style.elements) : nullptr};
  MlineElement element{};
  // Ends at the declared count or at the first element that cannot be read: 4 declared with 3 in
  // the stream gives 3 elements.
  while (reader && elements.size() < style.elementCount && TempStreamRead(reader.get(), &element, sizeof element))
    elements.push_back(element);
  R13Calls w;
  BeginCommon(w, context, kR13MlineStyle, header);
  w << WriteBitText(style.name) << WriteBitText(style.description) << WriteBitShort(ExchangeMlineStyleFlags(u16(style.flags)))
    << WriteBitShort(u16(style.fillColour)) << WriteBitDouble(style.startAngle) << WriteBitDouble(style.endAngle)
    << WriteBitRawChar(u8(elements.size()));
  for (const MlineElement& e : elements)
    w << WriteBitDouble(e.offset) << WriteBitShort(u16(e.colour)) << WriteBitShort(u16(e.linetype));
  w << WriteObjectCommonHandles(context, owner, header);
  return FinishR13Object(context, header.handle, w.ok());
}

i16 DwgR13WriteGroup(Drawing* context, const ObjectHeader& header, const ObjectData& data, const Handle& owner) {
  const GroupData& group = data.group;
  R13Calls w;
  BeginCommon(w, context, kR13Group, header);
  w << WriteBitText(group.description) << WriteBitShort(u16(group.unnamed)) << WriteBitShort(u16(group.selectable))
    << WriteBitLong(u32(group.count));
  w << WriteObjectCommonHandles(context, owner, header);
  // The count has already gone out with the data, so a stream that holds fewer handles makes the
  // object fail.
  w << WriteHandleList(group.handles, group.count, kHandleCodeHardPointer);
  return FinishR13Object(context, header.handle, w.ok());
}

i16 DwgR13WriteCustomObject(Drawing* source, Drawing* context, const ObjectHeader& header, const ObjectData& data,
                            const Handle& owner) {
  u16 type = u16(header.type);
  if (context->outputVersion == kVersionAC1012 && header.type == kObjectDeclaredClass)
    type = u16(context->r13->zombieObjectClass);
  R13Calls w;
  BeginCommon(w, context, type, header);
  // Each case calls this when its data fields are complete, because it starts the handle stream;
  // handles of the object's own follow the call.
  auto common = [&] { w << WriteObjectCommonHandles(context, owner, header); };
  switch (ObjectLayoutOf(source, header.type)) {
    case kLayoutXRecord:
      // dataSize counts bits, while the length field in the file counts bytes: 160 bits are
      // announced as 20 and then copied bit for bit.
      w << WriteBitLong(u32(data.xrecord.dataSize) / 8) << WriteStreamBits(data.xrecord.data, u32(data.xrecord.dataSize));
      common();
      break;
    case kLayoutIdBuffer:
      w << WriteBitRawChar(0) << WriteBitLong(u32(data.idBuffer.count));
      common();
      w << WriteHandleList(data.idBuffer.handles, data.idBuffer.count, kHandleCodeSoftPointer);
      break;
    case kLayoutDictionaryVar:
      w << WriteBitRawChar(u8(data.dictionaryVar.schema)) << WriteBitText(data.dictionaryVar.value);
      common();
      break;
    case kLayoutImageDefReactor:
      w << WriteBitLong(u32(data.imageDefReactor.classVersion));
      MarkHandleStream(context);
      w << WriteOwner(owner, header.handle) << WriteBitHandle(Handle{}, kHandleCodeHardOwner);
      break;
    case kLayoutLayerIndex:
      w << WriteBitLong(u32(data.layerIndex.stamp[0])) << WriteBitLong(u32(data.layerIndex.stamp[1]))
        << WriteBitLong(u32(data.layerIndex.count)) << WriteLayerIndexEntries(data.layerIndex);
      common();
      w << WriteHandleList(data.layerIndex.indexes, data.layerIndex.count, kHandleCodeHardOwner);
      break;
    case kLayoutObjectPtr:
      // A negative count is taken as 0; cast to u32 as it stands, -1 would ask for more than four
      // thousand million bits.
      w << WriteStreamBits(data.objectPtr.bits, u32(data.objectPtr.bitCount > 0 ? data.objectPtr.bitCount : 0));
      common();
      break;
    case kLayoutRasterVariables:
      w << WriteBitLong(u32(data.rasterVariables.classVersion)) << WriteBitShort(u16(data.rasterVariables.frame))
        << WriteBitShort(u16(data.rasterVariables.quality)) << WriteBitShort(u16(data.rasterVariables.units));
      common();
      break;
    case kLayoutImageDef:
      w << WriteBitLong(u32(data.imageDef.classVersion)) << WriteBit2dPoint(data.imageDef.size)
        << WriteBitText(data.imageDef.fileName) << WriteBit(data.imageDef.loaded ? 1 : 0)
        << WriteBitRawChar(u8(data.imageDef.units)) << WriteBit2dPoint(data.imageDef.pixel);
      common();
      break;
    case kLayoutSortEnts:
      // The sort handles are part of the data and come before the common handles; the owner and
      // the entities come after them.
      w << WriteBitLong(u32(data.sortEnts.count)) << WriteSortEntsHandles(data.sortEnts, true);
      common();
      w << WriteBitHandle(data.sortEnts.owner, kHandleCodeSoftPointer) << WriteSortEntsHandles(data.sortEnts, false);
      break;
    case kLayoutSpatialFilter:
      w << WriteSpatialFilter(data.spatialFilter);
      common();
      break;
    case kLayoutSpatialIndex:
      w << WriteBitLong(u32(data.spatialIndex.stamp[0])) << WriteBitLong(u32(data.spatialIndex.stamp[1]))
        << WriteStreamBits(data.spatialIndex.bits, u32(data.spatialIndex.bitCount > 0 ? data.spatialIndex.bitCount : 0));
      common();
      break;
    default:
      // Layouts without a case of their own are copied as raw bits, followed by their references;
      // for a declared class these carry no kind and go out as soft pointers.
      w << WriteStreamBits(data.proxy.data, u32(data.proxy.dataSize > 0 ? data.proxy.dataSize : 0));
      common();
      w << WriteProxyReferences(data.proxy.identifiers, data.proxy.identifierCount,
                                header.type == kObjectDeclaredClass);
      break;
  }
  return FinishR13Object(context, header.handle, w.ok());
}

i16 DwgR13WriteVxEntry(Drawing* context, const Handle& viewport, const ViewportData& data, const Handle& nextHeader) {
  Handle handle{};
  // A viewport without a pair has no handle for its header, so nothing is begun and the result is
  // 0.
  if (!DwgR13TranslateHandle(*context->r13, viewport, &handle)) return 0;
  R13Calls w;
  w << BeginObject(context, kR13VxEntry, handle, 0, nullptr, nullptr, false);
  // The current viewport is kept as a translated handle, so the comparison uses the new handle and
  // not the entity's. DwgR13FindCurrentViewport must therefore have run before, or no header gets
  // the name "1".
  w << WriteBitLong(0) << WriteBitText(handle == context->r13->currentViewport ? "1" : "") << WriteBit(0)
    << WriteBitShort(0) << WriteBit((data.on & 0x10) ? 1 : 0) << WriteBit(data.on & 0x01);
  MarkHandleStream(context);
  // Cleared so that a reference left by an earlier table entry is not in force for this one.
  context->writer.externalReference = Handle{};
  w << WriteTableEntryHandles(context, handle, context->controls[kControlViewportEntity], Handle{}, 0, nullptr);
  // The entity is named by its own, untranslated handle, since the new handle belongs to the
  // header written here. The second handle links to the next header.
  w << WriteBitHandle(viewport, kHandleCodeSoftPointer) << WriteBitHandle(nextHeader, kHandleCodeHardPointer);
  return FinishR13Object(context, handle, w.ok());
}

// The fields have no frame or length of their own, so their order and number are the layout, and
// the caller has to provide the section around them.
i16 DwgR13WriteClassRecord(Drawing*, const ClassRecord& record) {
  R13Calls w;
  w << WriteBitShort(u16(record.number)) << WriteBitShort(u16(record.proxyFlags))
    << WriteBitText(record.applicationName) << WriteBitText(record.className) << WriteBitText(record.recordName)
    << WriteBit(record.wasProxy != 0 ? 1 : 0) << WriteBitShort(u16(record.itemClassId));
  return w.ok() ? 1 : -1;
}

i16 DwgR13WriteZombieClasses(Drawing* context, i16 entityClass, i16 objectClass) {
  // Zeroed at the start, so both records go out with proxy flags and the was-proxy mark at 0.
  ClassRecord zombie{};
  zombie.number = entityClass;
  std::strcpy(zombie.recordName, "DxfZombieEntity");
  std::strcpy(zombie.className, "AcDbDxfZombieEntity");
  // The quotation marks are part of the text that is written.
  std::strcpy(zombie.applicationName, "\"AutoCAD\"");
  zombie.itemClassId = kProxyEntity;
  if (DwgR13WriteClassRecord(context, zombie) != 1) return -1;
  // The same record is used again: the number, the two names and the item class are replaced,
  // while the application name stays from the first.
  zombie.number = objectClass;
  std::strcpy(zombie.recordName, "DxfZombieObject");
  std::strcpy(zombie.className, "AcDbDxfZombieObject");
  zombie.itemClassId = kProxyObject;
  return DwgR13WriteClassRecord(context, zombie);
}

}  // namespace toolkit
