// Sections: classes; object heads; dictionaries, styles and groups; class-based objects; the
// section.
#include "DxfObjectsWriter.h"

#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DxfCustomEntities.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "DxfHeaderWriter.h"
#include "DxfReferenceNames.h"
#include "DxfTablesWriter.h"
#include "EntityRecords.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "ProxyDataReader.h"
#include "Refusal.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {}  // namespace

// ---- Classes ----

i16 DxfBeginClassesSection(Drawing* context) { return DxfBeginSection(context, kDxfClassesSection); }

i16 DxfWriteClassEntry(Drawing* c, const ClassRecord* r) {
  return DxfText(c, kDxfCodeStart, "CLASS") && DxfText(c, 1, r->recordName) && DxfText(c, 2, r->className) &&
         DxfText(c, 3, r->applicationName) && DxfLong(c, 90, r->proxyFlags) && DxfShort(c, 280, r->wasProxy) &&
         DxfShort(c, 281, r->itemClassId == kProxyEntity ? 1 : 0);
}

i16 DxfBeginObjectsSection(Drawing* context) { return DxfBeginSection(context, kDxfObjectsSection); }

// ---- Object heads ----

i16 DxfWriteObjectReactors(Drawing* context, const ObjectHeader* header) {
  return DxfWriteReactors(context, header->reactorCount, header->reactors);
}

// Nothing but the count says how many Handles the stream holds, so a count above the stream's
// content fails the list at the first missing Handle. The groups written before that stay in the
// file.
i16 DxfWriteHandleList(Drawing* context, TempStream* stream, i32 count) {
  // Tested before the stream, so an empty list succeeds even when its stream is null. A positive
  // count with a null stream fails below.
  if (count <= 0) return 1;
  const HeldStream reader{stream ? TempStreamOpenRead(stream) : nullptr};
  if (!reader) return Fail(kErrNoStreamToRead, "a handle list without its stream");
  i16 done = 1;
  for (i32 i = 0; done && i < count; ++i) {
    Handle handle{};
    // The && keeps the blank Handle out of the file when the read fails, and the 0 in done then
    // ends the loop.
    done = TempStreamReadHandle(reader.get(), &handle) && DxfWriteHandleGroup(context, kDxfCodeReactor, &handle);
  }
  return done;
}

// The first parameter has no name because the head is written from the header alone. The order is
// fixed: name, Handle, reactors, then the marker that opens the class's own groups, so a caller
// adds its data only after this has answered 1.
i16 DxfWriteObjectHead(Drawing*, Drawing* c, const ObjectHeader* header, const char* name, const char* marker) {
  if (!DxfText(c, kDxfCodeStart, name) || !DxfWriteHandleGroup(c, kDxfCodeHandle, &header->handle) ||
      !DxfWriteObjectReactors(c, header))
    return 0;
  // An empty marker counts as success with no group 100; the OBJECT_PTR case relies on that.
  return marker[0] == 0 || DxfText(c, kDxfCodeSubclass, marker);
}

i16 DxfWriteObjectXData(Drawing* source, Drawing* c, const ObjectHeader* header) {
  // Extended data that cannot be written fails the object, so the save does not report success
  // over a file that lacks it.
  return !header->xdata || DxfWriteRecordXData(source, c, header->xdata);
}

// ---- Dictionaries, styles and groups ----

i16 DxfWriteDictionary(Drawing* source, Drawing* c, const ObjectHeader* header, const DictionaryData* dictionary) {
  // Set in advance, so that a plain return of 0 further down leaves this number unless a nested
  // call has set another. Only the last step puts it back to kErrNone.
  gToolkitContext->error = kErrDxfDictionaryWriter;
  if (!DxfWriteObjectHead(source, c, header, "DICTIONARY", "AcDbDictionary")) return 0;
  // DXF counts no entries: every one is written, however many.
  const i32 count = dictionary->count;
  // A dictionary with no entries skips the block altogether, so its entry stream may be null; it
  // still gets its head and extended data.
  if (count > 0) {
    const HeldStream reader{dictionary->entries ? TempStreamOpenRead(dictionary->entries) : nullptr};
    if (!reader) return Fail(kErrDxfDictionaryWriter, "a dictionary without its entries");
    i16 done = 1;
    for (i32 i = 0; done && i < count; ++i) {
      DictionaryEntry entry{};
      // A stream that ends before the count is reached is an error, not an early end: with a count
      // of 5 and 3 stored entries, three pairs are written and the fourth read fails the
      // dictionary.
      if (!ReadDictionaryEntry(reader.get(), &entry)) {
        done = Fail(kErrDxfDictionaryWriter, "a dictionary has fewer entries than it counts");
        break;
      }
      // The last byte is forced to zero before the name is used, because both strcmp and the text
      // group run until they meet a terminator.
      entry.name[kEntryNameSize - 1] = 0;
      // The comparison is exact and case-sensitive. In DXF 360 marks a hard owner and 350 a soft
      // owner, so the code tells a reader how firmly the dictionary owns the entry.
      const i16 code = std::strcmp(entry.name, "ACAD_BLKREFS") == 0 ? 360 : 350;
      done = DxfText(c, 3, entry.name) && DxfWriteHandleGroup(c, code, &entry.handle);
    }
    if (!done) return 0;
  }
  if (!DxfWriteObjectXData(source, c, header)) return 0;
  gToolkitContext->error = kErrNone;
  return 1;
}

namespace {

// The name of the linetype at place `index` of the table.
bool LinetypeAt(Drawing* source, i16 index, char* name) {
  // These two indexes stand for no place in the table and must be answered before the walk, which
  // would otherwise run to its end and report no linetype.
  if (index == 32767 || index == 32766) {
    std::strcpy(name, index == 32767 ? kDxfByLayer : kDxfByBlock);
    return true;
  }
  // Places count from 0 in list order: for index 2 the nodes at places 0 and 1 are passed over and
  // the third gives the name. A negative index, or one past the end, matches no place and falls
  // through to false.
  i32 place = 0;
  for (ListNode* node = ListFirst(source->lists[kListLinetype]); node; node = node->next, ++place) {
    if (place != index) continue;
    // Copies the whole fixed-size field and not just the text, so the caller's buffer must have
    // room for kNameSize bytes.
    std::memcpy(name, RecordOf<LinetypeRecord>(node)->name, kNameSize);
    return true;
  }
  return false;
}

// Writes the style's own groups, then three groups for each element (49, 62 and the linetype
// name). The extended data are left to DxfWriteMlineStyle, since this has several successful exits
// and the data must follow whichever is taken.
i16 WriteMlineStyle(Drawing* source, Drawing* c, const ObjectHeader* header, const MlineStyleData* style) {
  if (!DxfWriteObjectHead(source, c, header, "MLINESTYLE", "AcDbMlineStyle") ||
      !DxfText(c, kDxfCodeName, style->name) || !DxfShort(c, kDxfCodeFlags, style->flags) ||
      !DxfText(c, 3, style->description) || !DxfShort(c, 62, style->fillColour) ||
      !DxfWriteAngleGroup(c, 51, &style->startAngle) || !DxfWriteAngleGroup(c, 52, &style->endAngle) ||
      !DxfShort(c, 71, style->elementCount))
    return 0;
  // A style without elements is complete here, and its element stream may be null.
  if (style->elementCount == 0) return 1;
  const HeldStream reader{style->elements ? TempStreamOpenRead(style->elements) : nullptr};
  if (!reader) return Fail(kErrDxfObjectWriter, "a multiline style without its elements");
  i16 done = 1;
  // The name is built in the context's entity scratch area, the same linetype slot
  // DxfResolveEntityNames fills. After this call it holds the last element's linetype, so an
  // entity's names must be resolved again before they are used.
  char* name = gToolkitContext->entity.linetype;
  for (int i = 0; done && i < style->elementCount; ++i) {
    MlineElement element{};
    // The element is read as the raw bytes of MlineElement, so a change to that struct's layout
    // also changes what this expects in the stream.
    if (!TempStreamRead(reader.get(), &element, sizeof element)) {
      done = Fail(kErrDxfObjectWriter, "a multiline style has fewer elements than it counts");
    } else if (!LinetypeAt(source, element.linetype, name)) {
      done = Fail(kErrDxfObjectWriter, "a multiline-style element names no linetype");
    } else {
      // The three groups of an element go out together, and only after its linetype has been
      // found, so a bad index leaves no partial element behind.
      done = DxfReal(c, 49, element.offset) && DxfShort(c, 62, element.colour) && DxfText(c, kDxfCodeLinetype, name);
    }
  }
  return done;
}

i16 WriteGroupObject(Drawing* source, Drawing* c, const ObjectHeader* header, const GroupData* group) {
  if (!DxfWriteObjectHead(source, c, header, "GROUP", "AcDbGroup") || !DxfText(c, 300, group->description) ||
      !DxfShort(c, 70, group->unnamed) || !DxfShort(c, 71, group->selectable))
    return 0;
  // An empty group ends after its flags and needs no member stream.
  if (group->count <= 0) return 1;
  const HeldStream reader{group->handles ? TempStreamOpenRead(group->handles) : nullptr};
  if (!reader) return Fail(kErrDxfObjectWriter, "a group without its members");
  i16 done = 1;
  for (i32 i = 0; done && i < group->count; ++i) {
    Handle member{};
    // The constant is named for text styles, but the Handle written under it here is a member of
    // the group. The members keep the order of the stream.
    done = TempStreamReadHandle(reader.get(), &member) && DxfWriteHandleGroup(c, kDxfCodeTextStyleHandle, &member);
  }
  return done;
}

}  // namespace

// The && matters: after a failed body no extended data are written.
i16 DxfWriteMlineStyle(Drawing* source, Drawing* c, const ObjectHeader* header, const MlineStyleData* style) {
  return WriteMlineStyle(source, c, header, style) && DxfWriteObjectXData(source, c, header);
}

// As with the multiline style, the extended data follow only a complete body, whether or not the
// group has members.
i16 DxfWriteGroupObject(Drawing* source, Drawing* c, const ObjectHeader* header, const GroupData* group) {
  return WriteGroupObject(source, c, header, group) && DxfWriteObjectXData(source, c, header);
}

// ---- Class-based objects ----

namespace {

// What a class-object writer answers for an object it leaves out of the file: success, and no
// extended data to follow.
constexpr i16 kLeftOut = 2;

i16 WriteXRecord(Drawing* source, Drawing* c, const ObjectHeader* header, const XRecordData& xrecord) {
  if (!DxfWriteObjectHead(source, c, header, "XRECORD", "AcDbXrecord")) return 0;
  // A record without a data stream is valid and consists of its head alone.
  if (!xrecord.data) return 1;
  const HeldStream reader{TempStreamOpenRead(xrecord.data)};
  if (!reader) return 0;
  // Points follow this file's version, whatever entity was written last.
  gDxfEntityVersion = c->outputVersion;
  static GroupItem item;
  i16 done = 1;
  // The loop ends when no further item can be read, which leaves done at 1; only a failed write
  // turns the answer to 0.
  while (done && ReadGroupItem(reader.get(), &item)) {
    // The code decides which member of the value is used, as the item carries no other type mark.
    // A code in none of the ranges below writes nothing, and the loop goes on with the next item.
    const i16 code = item.code;
    if ((code >= 0 && code <= 9) || code == 102) {
      // The text is closed at its last byte first, so that writing it cannot run past the buffer.
      item.value.text[kGroupItemTextSize - 1] = 0;
      done = DxfText(c, code, item.value.text);
    } else if (code >= 10 && code <= 19) {
      // The group's own code is handed on, so a point stored under 11 is written from 11 and not
      // from 10.
      done = DxfWritePoint(c, item.value.point, code);
    } else if ((code >= 60 && code <= 79) || (code >= 170 && code <= 175)) {
      done = DxfShort(c, code, item.value.word);
    } else if (code >= 90 && code <= 99) {
      done = DxfLong(c, code, item.value.longWord);
    } else if ((code >= 40 && code <= 59) || (code >= 140 && code <= 147)) {
      done = DxfReal(c, code, item.value.real);
    } else if (code >= 310 && code <= 319) {
      // Two hexadecimal digits for each of at most 256 bytes and the terminator make 513
      // characters.
      char hex[2 * 256 + 1];
      // The length is held to 256 to match the buffer: an item that gives 300 bytes is written as
      // its first 256, which is 512 digits.
      FormatHandleBytes(item.value.bytes, item.binaryLength > 256 ? 256 : item.binaryLength, hex);
      done = DxfText(c, code, hex);
    } else if (code >= 330 && code <= 369) {
      done = DxfWriteHandleGroup(c, code, &item.value.handle);
    }
  }
  return done;
}

// Day and milliseconds as a day with its fraction.
double Stamp(const i32* stamp) { return double(stamp[0]) + double(stamp[1]) / 86400000.0; }

// Four columns of three values, written row by row.
i16 Matrix(Drawing* c, const double (&matrix)[4][3]) {
  // The outer loop runs over the rows although the array is indexed by column first. The first
  // four values are matrix[0][0], matrix[1][0], matrix[2][0] and matrix[3][0]; twelve groups 40
  // are written in all.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      if (!DxfReal(c, 40, matrix[column][row])) return 0;
  return 1;
}

i16 WriteSpatialFilter(Drawing* source, Drawing* c, const ObjectHeader* header, const SpatialFilterData& f) {
  // Two subclass markers are written, the general one through the head and the specific one after
  // it. The count goes out before the points, so a reader knows how many groups 10 follow.
  if (!DxfWriteObjectHead(source, c, header, "SPATIAL_FILTER", "AcDbFilter") ||
      !DxfText(c, kDxfCodeSubclass, "AcDbSpatialFilter") || !DxfShort(c, 70, f.count))
    return 0;
  if (f.count > 0) {
    const HeldStream reader{f.boundary ? TempStreamOpenRead(f.boundary) : nullptr};
    if (!reader) return Fail(kErrDxfObjectWriter, "a spatial filter without its boundary");
    i16 done = 1;
    for (int i = 0; done && i < f.count; ++i) {
      double point[2] = {};
      // Each boundary point is two consecutive doubles in the stream. Both must be read before the
      // point is written, so a short stream leaves no half point.
      done = TempStreamGetDouble(reader.get(), &point[0]) && TempStreamGetDouble(reader.get(), &point[1]) &&
             DxfWritePoint2(c, 10, point);
    }
    if (!done) return 0;
  }
  // A clip distance is written only when its flag is not zero. The flag in 72 must come first,
  // because the front distance and the 24 matrix values share code 40: with 72 at 0 the first 40
  // already belongs to the inverse matrix.
  return DxfWritePoint3(c, 210, f.extrusion) && DxfWritePoint3(c, 11, f.origin) && DxfShort(c, 71, f.display) &&
         DxfShort(c, 72, f.frontClip) && (f.frontClip == 0 || DxfReal(c, 40, f.front)) && DxfShort(c, 73, f.backClip) &&
         (f.backClip == 0 || DxfReal(c, 41, f.back)) && Matrix(c, f.inverse) && Matrix(c, f.clip);
}

i16 WriteLayerIndex(Drawing* source, Drawing* c, const ObjectHeader* header, const LayerIndexData& index) {
  // The stamp's two integers become one real: day 2450000 with 43200000 milliseconds gives
  // 2450000.5. It belongs to the general index part, so it is written before the second marker.
  if (!DxfWriteObjectHead(source, c, header, "LAYER_INDEX", "AcDbIndex") || !DxfReal(c, 40, Stamp(index.stamp)) ||
      !DxfText(c, kDxfCodeSubclass, "AcDbLayerIndex"))
    return 0;
  if (index.count <= 0) return 1;
  const HeldStream entries{index.entries ? TempStreamOpenRead(index.entries) : nullptr};
  const HeldStream handles{index.indexes ? TempStreamOpenRead(index.indexes) : nullptr};
  // The entries and their Handles lie in two parallel streams, where item i of one belongs to item
  // i of the other. Both are needed, and either one missing fails the index.
  i16 done = entries && handles ? 1 : Fail(kErrDxfObjectWriter, "a layer index without its entries");
  // One byte more than the 520 given to the read below.
  char name[521];
  for (i32 i = 0; done && i < index.count; ++i) {
    i32 count = 0;
    Handle handle{};
    // The stream holds the count before the name, while the file takes the name, the Handle and
    // then the count. All three are read before the first group is written, so a failed read
    // leaves no partial entry.
    done = TempStreamGetLong(entries.get(), &count) && TempStreamReadString(entries.get(), name, 520) &&
           TempStreamReadHandle(handles.get(), &handle) && DxfText(c, kDxfCodeLayer, name) &&
           DxfWriteHandleGroup(c, kDxfCodeOwnerDictionary, &handle) && DxfLong(c, 90, count);
  }
  return done;
}

i16 WriteSortEnts(Drawing* source, Drawing* c, const ObjectHeader* header, const SortEntsData& sort) {
  // The owner is written after the marker, under the code also used for the reactors; its place
  // behind the marker makes it part of the table's own data.
  if (!DxfWriteObjectHead(source, c, header, "SORTENTSTABLE", "AcDbSortentsTable") ||
      !DxfWriteHandleGroup(c, kDxfCodeReactor, &sort.owner))
    return 0;
  if (sort.count <= 0) return 1;
  const HeldStream entities{sort.entities ? TempStreamOpenRead(sort.entities) : nullptr};
  const HeldStream handles{sort.sortHandles ? TempStreamOpenRead(sort.sortHandles) : nullptr};
  i16 done = entities && handles ? 1 : Fail(kErrDxfObjectWriter, "a sort table without its entries");
  for (i32 i = 0; done && i < sort.count; ++i) {
    Handle entity{}, order{};
    // Entity and sort Handle are paired by position in their streams and read together before
    // either is written. The Handle under kDxfCodeHandle here is the sort order of the entity, not
    // the object's own Handle, which the head has already given.
    done = TempStreamReadHandle(entities.get(), &entity) && TempStreamReadHandle(handles.get(), &order) &&
           DxfWriteHandleGroup(c, 331, &entity) && DxfWriteHandleGroup(c, kDxfCodeHandle, &order);
  }
  return done;
}

// An object of a class the toolkit does not know, as a proxy (AC1014) or zombie (AC1012) object.
i16 WriteProxyObject(Drawing* source, Drawing* c, const ObjectHeader* header, const ProxyObjectData& proxy) {
  ClassRecord record{};
  bool found = false;
  // The search stops at the end of the class list.
  for (ListNode* node = ListFirst(source->lists[kListClass]); node && !found; node = node->next)
    if (RecordOf<ClassRecord>(node)->number == header->type) {
      // The record is copied, and the loop condition then ends the walk at the first class with
      // this number.
      record = *RecordOf<ClassRecord>(node);
      found = true;
    }
  // Decided before the first group is written, so an object that is left out leaves no trace in
  // the file. The notice callback is optional and tested before the call.
  if (!found) {
    if (gToolkitContext->notice) gToolkitContext->notice(kDxfNoticeEntityLeftOut);
    return kLeftOut;
  }
  const bool zombie = c->outputVersion == kVersionAC1012;
  return DxfWriteObjectHead(source, c, header, zombie ? "ACAD_ZOMBIE_OBJECT" : "ACAD_PROXY_OBJECT",
                            zombie ? "AcDbZombieObject" : "AcDbProxyObject") &&
         DxfLong(c, 90, record.itemClassId) && DxfLong(c, 91, record.number) && DxfLong(c, 93, proxy.dataSize) &&
         DxfWriteBinaryChunks(proxy.data, c, 310, 127) &&
         DxfWriteObjectRefs(proxy.identifiers, proxy.identifierCount, c) && DxfLong(c, 94, 0);
}

// An object of a declared class read from a DXF file, written back from its proxy data: the
// class number is the proxy data's second value.
i16 WriteDeclaredObject(Drawing* source, Drawing* c, const ObjectHeader* header, const ProxyObjectData& proxy) {
  i32 number = 0;
  {
    // A bit long takes two bits of length code and at most 32 bits of value, so these two reads
    // end at bit 68 at the latest. That is the limit the data size is compared with at the end.
    ProxyDataReader reader(proxy.data);
    // The first value is read only to move on to the second.
    reader.BitLong();
    number = reader.BitLong();
    // The reader is asked once after both reads; the number is used only when neither has failed.
    if (!reader.ok()) return Fail(kErrDxfObjectWriter, "a custom-class object's proxy data are unreadable");
  }
  const ClassRecord* record = nullptr;
  for (ListNode* node = ListFirst(source->lists[kListClass]); node && !record; node = node->next)
    if (RecordOf<ClassRecord>(node)->number == number) record = RecordOf<ClassRecord>(node);
  if (!record) {
    if (gToolkitContext->notice) gToolkitContext->notice(kDxfNoticeEntityLeftOut);
    return kLeftOut;
  }
  // The object goes out under its class's own record name, with no subclass marker from here. The
  // class must therefore be found before anything is written.
  if (!DxfText(c, kDxfCodeStart, record->recordName) || !DxfWriteHandleGroup(c, kDxfCodeHandle, &header->handle) ||
      !DxfWriteObjectReactors(c, header))
    return 0;
  // Two class values alone take 68 bits at the most: nothing follows them.
  return proxy.dataSize <= 68 || DxfWriteProxyDataGroups(c, proxy.data, proxy.identifiers);
}

i16 WriteClassObject(Drawing* source, Drawing* c, const ObjectHeader* h, const ObjectData* d) {
  // The drawing is needed because a class-based type is a number whose meaning depends on that
  // drawing's classes.
  const ObjectLayout layout = ObjectLayoutOf(source, h->type);
  // Handled before the version test, since this kind is the one written for AC1012 as well.
  if (layout == kLayoutXRecord) return WriteXRecord(source, c, h, d->xrecord);
  // Every other kind is AC1014's.
  if (c->outputVersion != kVersionAC1014) return kLeftOut;
  switch (layout) {
    case kLayoutIdBuffer:
      return DxfWriteObjectHead(source, c, h, "IDBUFFER", "AcDbIdBuffer") &&
             DxfWriteHandleList(c, d->idBuffer.handles, d->idBuffer.count);
    case kLayoutDictionaryVar:
      return DxfWriteObjectHead(source, c, h, "DICTIONARYVAR", "DictionaryVariables") &&
             DxfShort(c, 280, d->dictionaryVar.schema) && DxfText(c, 1, d->dictionaryVar.value);
    case kLayoutImageDefReactor: {
      if (!DxfWriteObjectHead(source, c, h, "IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor") ||
          !DxfLong(c, 90, d->imageDefReactor.classVersion))
        return 0;
      // The image is kept as a stream holding one Handle, hence the count of 1; a null stream
      // fails the object.
      return DxfWriteHandleList(c, d->imageDefReactor.image, 1);
    }
    case kLayoutImageDef:
      return DxfWriteObjectHead(source, c, h, "IMAGEDEF", "AcDbRasterImageDef") &&
             DxfLong(c, 90, d->imageDef.classVersion) && DxfText(c, 1, d->imageDef.fileName) &&
             DxfWritePoint2(c, 10, d->imageDef.size) && DxfWritePoint2(c, 11, d->imageDef.pixel) &&
             DxfShort(c, 280, d->imageDef.loaded) && DxfShort(c, 281, d->imageDef.units);
    case kLayoutLayerIndex:
      return WriteLayerIndex(source, c, h, d->layerIndex);
    case kLayoutObjectPtr:
      // The empty marker leaves out group 100, so this object is its head and any extended data.
      return DxfWriteObjectHead(source, c, h, "OBJECT_PTR", "");
    case kLayoutRasterVariables:
      return DxfWriteObjectHead(source, c, h, "RASTERVARIABLES", "AcDbRasterVariables") &&
             DxfLong(c, 90, d->rasterVariables.classVersion) && DxfShort(c, 70, d->rasterVariables.frame) &&
             DxfShort(c, 71, d->rasterVariables.quality) && DxfShort(c, 72, d->rasterVariables.units);
    case kLayoutSortEnts:
      return WriteSortEnts(source, c, h, d->sortEnts);
    case kLayoutSpatialFilter:
      return WriteSpatialFilter(source, c, h, d->spatialFilter);
    case kLayoutSpatialIndex:
      return DxfWriteObjectHead(source, c, h, "SPATIAL_INDEX", "AcDbIndex") &&
             DxfReal(c, 40, Stamp(d->spatialIndex.stamp)) && DxfText(c, kDxfCodeSubclass, "AcDbSpatialIndex");
    default:
      // A layout with no case of its own is written as a proxy, or left out when its class is not
      // in the list.
      return WriteProxyObject(source, c, h, d->proxy);
  }
}

}  // namespace

i16 DxfWriteObject(Drawing* source, Drawing* c, const ObjectHeader* header, const ObjectData* data) {
  gToolkitContext->error = kErrDxfObjectWriter;
  // The answer has three values: 0 failed, 1 written, and kLeftOut, which is not zero and so
  // passes the failure test but must get no extended data, as these would attach to the object
  // before it.
  const i16 written = header->type == kObjectDeclaredClass ? WriteDeclaredObject(source, c, header, data->proxy)
                                                           : WriteClassObject(source, c, header, data);
  // The extended data close the object, where readers look for them.
  if (!written || (written != kLeftOut && !DxfWriteObjectXData(source, c, header))) {
    // A nested call may have cleared the number set above; this makes sure a failure does not
    // leave kErrNone.
    if (gToolkitContext->error == kErrNone) gToolkitContext->error = kErrDxfObjectWriter;
    return 0;
  }
  // Reached for objects left out as well, so the section goes on after them.
  gToolkitContext->error = kErrNone;
  return 1;
}

// ---- The section ----

i16 DxfWriteObjectsSection(Drawing* source, Drawing* context) {
  if (!DxfBeginObjectsSection(context)) return 0;
  ObjectHeader header{};
  // One static buffer is filled again by each GetNextObject, so a pointer into it is good only
  // until the next turn of the loop.
  static ObjectData data;
  // GetNextObject goes on from the drawing's current position, so the walk has to be set back to
  // the start for the section to hold every object.
  RewindObjects(source);
  while (GetNextObject(source, &header, &data)) {
    i16 done = 0;
    switch (header.type) {
      case kObjectDictionary:
        done = DxfWriteDictionary(source, context, &header, &data.dictionary);
        break;
      case kObjectMlineStyle:
        done = DxfWriteMlineStyle(source, context, &header, &data.mlineStyle);
        break;
      case kObjectGroup:
        done = DxfWriteGroupObject(source, context, &header, &data.group);
        break;
      default:
        // Takes each type without a case above, including kObjectDeclaredClass, which
        // DxfWriteObject tells apart itself.
        done = DxfWriteObject(source, context, &header, &data);
        break;
    }
    // The first object that fails ends the section; those before it stay in the file, and the
    // error number is the one its writer left.
    if (!done) return 0;
  }
  return 1;
}

}  // namespace toolkit
