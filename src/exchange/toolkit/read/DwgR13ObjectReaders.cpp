// Sections: counts and streams; the common parts; dictionaries, multiline styles, groups; proxy
// data; custom objects.
#include "DwgR13ObjectReaders.h"

#include <cstring>
#include <utility>

#include "BitReader.h"
#include "BitStreams.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13FileSections.h"
#include "DwgR13ObjectTypes.h"
#include "ObjectHeads.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// ---- Counts and streams ----

// A count read from the object is believed only as far as the bits left can hold that many
// items of at least `leastBits` each.
bool CountFits(i64 count, u32 leastBits) {
  // The sign is tested first because a negative count would turn huge as u64. The product is
  // formed in 64 bits: 100 items of 12 bits need 1200, so 1199 bits left refuse them. leastBits is
  // a minimum, so a count that passes can still run out of data later.
  return count >= 0 && u64(count) * leastBits <= BitsRemaining();
}

i16 Refuse(const char* reason) { return Fail(kErrR13Sections, reason); }

// A new stream open for writing into *record; null (the record null too) when it cannot be made.
HeldStream NewWriter(TempStream** record) {
  *record = TempStreamNew();
  // The finished stream belongs to *record; the writer handed back serves just to fill it, and the
  // caller ends it by releasing it into TempStreamCloseWrite.
  HeldStream writer{*record ? TempStreamOpenWrite(*record) : nullptr};
  if (!writer) {
    TempStreamFree(*record);
    *record = nullptr;
  }
  return writer;
}

// `count` handles into a new stream; the count has been checked.
i16 ReadHandlesInto(TempStream** record, i32 count) {
  *record = nullptr;
  // No handles is a success that leaves the record null, so users of the record must accept a null
  // stream beside a zero count.
  if (count <= 0) return 1;
  HeldStream writer = NewWriter(record);
  if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
  // The loop ends at the first failed read, so a damaged object does not fill the stream with
  // meaningless handles up to its count.
  for (i32 i = 0; i < count && !BitReaderFailed(); ++i) {
    Handle handle{};
    ReadBitHandle(&handle);
    TempStreamWriteHandle(writer.get(), handle);
  }
  // Closed before the failure test, so both outcomes leave a closed stream in *record, which the
  // owner of the record frees.
  TempStreamCloseWrite(writer.release());
  return BitReaderFailed() ? FailFromBitReader("an object's handles run past its data") : 1;
}

// ---- The common parts ----

// Clears the header, reads the object's head and checks its type (any type when `wanted` is 0);
// the type, or 0 with the failure noted.
u16 ReadHead(Drawing* drawing, ObjectHeader* head, i16 kind, u16 wanted, u8* xdata) {
  *head = ObjectHeader{};
  head->type = kind;
  u8 flag = 0;
  const u16 type = DwgR13ReadObjectHead(drawing, &head->handle, &flag, false, nullptr);
  // Handed out before the type checks, so the caller's flag is set even when the object is
  // refused. The pointer may be null.
  if (xdata) *xdata = flag;
  // Zero doubles as the failure value, here and for the callers.
  if (type == 0) return u16(FailFromBitReader("an object cannot be read"));
  if (wanted != 0 && type != wanted) return u16(Fail(kErrObjectTypeMismatch, "the object is not of the slot's type"));
  // The head reader leaves the reactor count in the bit state. It is kept here because
  // ReadObjectCommonHandles needs it once the object's own data have been read.
  head->reactorCount = drawing->bits.reactorCount;
  return type;
}

// ---- Proxy data ----

// Copies the bits from the reader's place to the bit `end` (an offset from the object's data
// start) into a new stream, packed from the top bit of each byte.
i16 CopyBitsTo(u64 end, TempStream** stream, i32* bitCount) {
  *stream = nullptr;
  *bitCount = 0;
  // Position and end are both offsets from the data start. With end 500 and the reader at 123, 377
  // bits are copied: 47 whole bytes, then 1 bit in a last byte.
  const u64 at = BitsReadInObject();
  // Nothing left is a success with a null stream and a count of 0. The test also keeps the
  // unsigned subtraction below from wrapping.
  if (end <= at) return 1;
  const u64 count = end - at;
  // The second limit is the largest value the i32 bit count can hold.
  if (count > BitsRemaining() || count > 0x7FFFFFFF) return Refuse("an object's data size lies beyond its end");
  HeldStream writer = NewWriter(stream);
  if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
  u8 piece[256];
  u64 left = count;
  // Whole bytes go in pieces of at most 256, which also keeps the length within the i16 that the
  // write call is given.
  while (left >= 8) {
    const u32 bytes = u32(left / 8 < sizeof piece ? left / 8 : sizeof piece);
    ReadBitBytes(piece, bytes);
    TempStreamWrite(writer.get(), piece, i16(bytes));
    left -= u64(bytes) * 8;
  }
  // The last 1 to 7 bits fill a byte from the top and the rest stays zero: the bits 1, 0, 1 give
  // 0xA0. *bitCount tells a user how many of them count.
  if (left > 0) {
    u8 last = 0;
    for (u64 b = 0; b < left; ++b) last = u8(last | ReadBit() << (7 - b));
    TempStreamWrite(writer.get(), &last, 1);
  }
  TempStreamCloseWrite(writer.release());
  *bitCount = i32(count);
  return BitReaderFailed() ? FailFromBitReader("an object's data run past its end") : 1;
}

// ---- Custom objects ----

i16 ReadXRecord(XRecordData& x) {
  const u32 bytes = ReadBitLong();
  // Tested before any stream is made, so a damaged size cannot drive the copy loop below.
  if (!CountFits(bytes, 8)) return Refuse("an XRECORD counts more data bytes than it holds");
  x.dataSize = 0;
  x.data = nullptr;
  if (bytes > 0) {
    HeldStream writer = NewWriter(&x.data);
    if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
    u8 piece[512];
    for (u32 left = bytes; left > 0;) {
      const u32 n = left < sizeof piece ? left : u32(sizeof piece);
      ReadBitBytes(piece, n);
      TempStreamWrite(writer.get(), piece, i16(n));
      left -= n;
    }
    TempStreamCloseWrite(writer.release());
  }
  // The size is kept in bits though the file stores bytes: 10 bytes give 80.
  x.dataSize = i32(bytes * 8);
  // Success is returned without asking the bit reader; a read past the end is reported by
  // ReadObjectCommonHandles, which the caller runs next.
  return 1;
}

i16 ReadSpatialFilter(SpatialFilterData& f) {
  // As a signed short, a stored 0xFFFF becomes -1, which CountFits refuses.
  f.count = i16(ReadBitShort());
  f.boundary = nullptr;
  // A point is two raw doubles of 64 bits, hence 128.
  if (!CountFits(f.count, 128)) return Refuse("a spatial filter counts more points than it holds");
  if (f.count > 0) {
    HeldStream writer = NewWriter(&f.boundary);
    if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
    for (i16 i = 0; i < f.count; ++i) {
      double point[2];
      ReadBitRaw2dPoint(point);
      TempStreamPutDouble(writer.get(), point[0]);
      TempStreamPutDouble(writer.get(), point[1]);
    }
    TempStreamCloseWrite(writer.release());
  }
  ReadBit3dPoint(f.extrusion);
  ReadBit3dPoint(f.origin);
  f.display = i16(ReadBitShort());
  f.frontClip = i16(ReadBitShort());
  f.front = 0.0;
  // The distance is present in the file just when its flag is nonzero. Reading it regardless would
  // take the bits of the back clip; without it the value stays 0.0. The back distance follows the
  // same rule.
  if (f.frontClip != 0) ReadBitDouble(&f.front);
  f.backClip = i16(ReadBitShort());
  f.back = 0.0;
  if (f.backClip != 0) ReadBitDouble(&f.back);
  // Value k of the twelve goes to row k mod 4, column k div 4.
  for (auto* matrix : {&f.inverse, &f.clip})
    for (int k = 0; k < 12; ++k) ReadBitDouble(&(*matrix)[k % 4][k / 4]);
  return 1;
}

i16 ReadLayerIndex(LayerIndexData& index, ObjectHeader* head) {
  ReadBitLongInto(&index.stamp[0]);
  ReadBitLongInto(&index.stamp[1]);
  // The 12 bits asked per entry below are 2 for the shortest count, 2 for the shortest name length
  // and 8 for a handle's code byte.
  ReadBitLongInto(&index.count);
  index.entries = index.indexes = nullptr;
  // Each entry holds a count and a name, and a handle after the common handles.
  if (!CountFits(index.count, 12)) return Refuse("a layer index counts more entries than it holds");
  if (index.count > 0) {
    HeldStream writer = NewWriter(&index.entries);
    if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
    // The names come before the common handles and the index handles after them, so an entry is
    // split over two streams: item i of entries goes with handle i of indexes.
    for (i32 i = 0; i < index.count && !BitReaderFailed(); ++i) {
      i32 count = 0;
      char name[256];
      ReadBitLongInto(&count);
      ReadBitText(name, sizeof name - 1);
      TempStreamPutLong(writer.get(), count);
      TempStreamWriteString(writer.get(), name);
    }
    TempStreamCloseWrite(writer.release());
  }
  // Called from here rather than from the switch in DwgReadCustomObject, since the index handles
  // can be read only after the common ones.
  if (!ReadObjectCommonHandles(head)) return 0;
  return ReadHandlesInto(&index.indexes, index.count);
}

i16 ReadSortEnts(SortEntsData& sort, ObjectHeader* head) {
  ReadBitLongInto(&sort.count);
  sort.sortHandles = sort.entities = nullptr;
  // Each entry takes one handle in each of the two lists, and a handle takes at least its 8-bit
  // code: 16 bits.
  if (!CountFits(sort.count, 16)) return Refuse("a sort table counts more entries than it holds");
  // The common handles lie between the two lists, so this order is the file's. The single owner
  // handle then precedes the second list.
  if (!ReadHandlesInto(&sort.sortHandles, sort.count) || !ReadObjectCommonHandles(head)) return 0;
  ReadBitHandle(&sort.owner);
  return ReadHandlesInto(&sort.entities, sort.count);
}

i16 ReadProxyObject(ProxyObjectData& proxy, ObjectHeader* head) {
  proxy.data = proxy.identifiers = nullptr;
  proxy.identifierCount = 0;
  // The data bits must be taken first: they run from the reader's place to the end of the object's
  // data, and the handles are read from where that copy stops.
  if (!ReadProxyDataBits(&proxy.data, &proxy.dataSize)) return 0;
  if (!ReadObjectCommonHandles(head)) return 0;
  return ReadProxyHandleRefs(&proxy.identifiers, &proxy.identifierCount);
}

}  // namespace

// ---- The common parts ----

i16 ReadObjectReactors(ObjectHeader* head) {
  head->reactors = nullptr;
  // At least 8 bits for each reactor's handle. A negative count is refused here too.
  if (!CountFits(head->reactorCount, 8)) return Refuse("an object counts more reactors than it holds");
  return ReadHandlesInto(&head->reactors, head->reactorCount);
}

i16 ReadObjectCommonHandles(ObjectHeader* head) {
  // The handles before and after the reactors are not kept, but must be read to move the reader
  // past them.
  Handle dropped{};
  ReadBitHandle(&dropped);
  // The test is for nonzero rather than positive, so that a negative count reaches the refusal in
  // ReadObjectReactors instead of passing as no reactors.
  if (head->reactorCount != 0 && !ReadObjectReactors(head)) return 0;
  ReadBitHandle(&dropped);
  return BitReaderFailed() ? FailFromBitReader("an object's handles run past its data") : 1;
}

// ---- Dictionaries, multiline styles, groups ----

i16 DwgReadDictionary(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  // The record names no stream until this reader makes it: a failure frees only that.
  DictionaryData& dictionary = data->dictionary;
  dictionary = DictionaryData{};
  if (!ReadHead(drawing, head, kObjectDictionary, kR13Dictionary, xdata)) return 0;
  const u32 count = ReadBitLong();
  // From AC1014 on, a byte follows the count. It is dropped, but leaving it unread would shift all
  // the names by 8 bits.
  if (drawing->version >= kVersionAC1014) ReadBitRawChar();
  // Every item has a name (its length at least) and a handle (its code at least).
  if (!CountFits(count, 10)) return Refuse("a dictionary counts more items than it holds");
  // The names, read before the common handles, wait in a record of their own.
  HeldStream names;
  {
    // The file stores all names, then the common handles, then all item handles. The names are
    // therefore parked in a temporary stream and joined to their handles in the second loop.
    TempStream* made = nullptr;
    HeldStream nameWriter = count > 0 ? NewWriter(&made) : HeldStream();
    names.reset(made);
    if (count > 0 && !nameWriter) return FailOutOfMemory(kErrNoMemoryChunk);
    for (u32 i = 0; i < count && !BitReaderFailed(); ++i) {
      char name[81];
      ReadBitText(name, 80);
      TempStreamWriteString(nameWriter.get(), name);
    }
    // The name stream has to be closed for writing before it is opened for reading below.
    TempStreamCloseWrite(nameWriter.release());
  }
  i16 ok = BitReaderFailed() ? FailFromBitReader("a dictionary's names run past its data") : ReadObjectCommonHandles(head);
  {
    const HeldStream nameReader{ok && names ? TempStreamOpenRead(names.get()) : nullptr};
    HeldStream writer = ok && count > 0 ? NewWriter(&dictionary.entries) : HeldStream();
    if (ok && count > 0 && (!nameReader || !writer)) ok = FailOutOfMemory(kErrNoMemoryChunk);
    // Handle i belongs to name i, so both streams advance together. Bit reader failures are not
    // tested inside the loop but once after it; the count was already bounded against the data.
    for (u32 i = 0; ok && i < count; ++i) {
      DictionaryEntry entry{};
      ReadBitHandle(&entry.handle);
      TempStreamReadString(nameReader.get(), entry.name, kEntryNameSize - 1);
      WriteDictionaryEntry(writer.get(), entry);
    }
    TempStreamCloseWrite(writer.release());
  }
  dictionary.count = i32(count);
  // An earlier failure keeps its own reason, since this test is skipped when ok is already 0.
  if (ok && BitReaderFailed()) ok = FailFromBitReader("a dictionary's handles run past its data");
  return ok;
}

i16 DwgReadMlineStyle(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  MlineStyleData& style = data->mlineStyle;
  style = MlineStyleData{};
  if (!ReadHead(drawing, head, kObjectMlineStyle, kR13MlineStyle, xdata)) return 0;
  ReadBitText(style.name, sizeof style.name - 1);
  ReadBitText(style.description, sizeof style.description - 1);
  style.flags = i16(ExchangeMlineStyleFlags(ReadBitShort()));
  style.fillColour = i16(ReadBitShort());
  ReadBitDouble(&style.startAngle);
  ReadBitDouble(&style.endAngle);
  // A raw byte, so a style has at most 255 elements.
  style.elementCount = ReadBitRawChar();
  // Every element holds a double and two shorts: six bits at least.
  if (!CountFits(style.elementCount, 6)) return Refuse("a multiline style counts more elements than it holds");
  if (style.elementCount > 0) {
    HeldStream writer = NewWriter(&style.elements);
    if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
    for (int i = 0; i < style.elementCount; ++i) {
      MlineElement element{};
      ReadBitDouble(&element.offset);
      element.colour = i16(ReadBitShort());
      element.linetype = i16(ReadBitShort());
      // The element is stored as its memory image, so whoever reads the stream must use the same
      // MlineElement layout and size.
      TempStreamWrite(writer.get(), &element, i16(sizeof element));
    }
    TempStreamCloseWrite(writer.release());
  }
  // This also reports a failure from the element loop, which does no test of its own.
  return ReadObjectCommonHandles(head);
}

i16 DwgReadGroup(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  GroupData& group = data->group;
  group = GroupData{};
  if (!ReadHead(drawing, head, kObjectGroup, kR13Group, xdata)) return 0;
  ReadBitText(group.description, sizeof group.description - 1);
  group.unnamed = i16(ReadBitShort());
  group.selectable = i16(ReadBitShort());
  ReadBitLongInto(&group.count);
  // The count is stored before the common handles but its handles come after them, so this check
  // is a first bound; ReadHandlesInto catches a list that still runs out.
  if (!CountFits(group.count, 8)) return Refuse("a group counts more handles than it holds");
  if (!ReadObjectCommonHandles(head)) return 0;
  return ReadHandlesInto(&group.handles, group.count);
}

// ---- Proxy data ----

i16 ReadProxyDataBits(TempStream** stream, i32* bitCount) {
  // bitSize marks the end of the object's data bits, so this takes whatever the caller has not yet
  // read and leaves the reader at the handles.
  return CopyBitsTo(gToolkitContext->bitReader->bitSize, stream, bitCount);
}

// ---- Custom objects ----

i16 DwgReadCustomObject(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdata) {
  // The layout is known only after the head is read, so the whole record is cleared first; a
  // failure at any later point then leaves null streams where none was made.
  std::memset(data, 0, sizeof *data);
  // A wanted type of 0 accepts any object. The kind is passed as 0 too and replaced by the file's
  // own type number just below, which then selects the layout.
  const u16 type = ReadHead(drawing, head, 0, 0, xdata);
  if (type == 0) return 0;
  head->type = i16(type);
  i16 ok = 1;
  switch (ObjectLayoutOf(drawing, head->type)) {
    case kLayoutXRecord: ok = ReadXRecord(data->xrecord) && ReadObjectCommonHandles(head); break;
    case kLayoutIdBuffer:
      // The byte before the count is not kept, but has to be passed.
      ReadBitRawChar();
      ReadBitLongInto(&data->idBuffer.count);
      ok = CountFits(data->idBuffer.count, 8) ? ReadObjectCommonHandles(head)
                                              : Refuse("an identifier buffer counts more handles than it holds");
      // Runs just when the count was accepted and the common handles were read, because the listed
      // handles follow those.
      ok = ok && ReadHandlesInto(&data->idBuffer.handles, data->idBuffer.count);
      break;
    case kLayoutDictionaryVar:
      data->dictionaryVar.schema = ReadBitRawChar();
      ReadBitText(data->dictionaryVar.value, sizeof data->dictionaryVar.value - 1);
      ok = ReadObjectCommonHandles(head);
      break;
    case kLayoutImageDefReactor: {
      ReadBitLongInto(&data->imageDefReactor.classVersion);
      Handle image{};
      // This handle is resolved against the object's own handle, so ReadHead must have filled
      // head->handle before.
      ReadBitHandleRelative(head->handle, &image);
      HeldStream writer = NewWriter(&data->imageDefReactor.image);
      if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
      TempStreamWriteHandle(writer.get(), image);
      TempStreamCloseWrite(writer.release());
      break;
    }
    case kLayoutImageDef: {
      ImageDefData& image = data->imageDef;
      ReadBitLongInto(&image.classVersion);
      ReadBitRaw2dPoint(image.size);
      ReadBitText(image.fileName, sizeof image.fileName - 1);
      image.loaded = i16(ReadBit());
      image.units = ReadBitRawChar();
      ReadBitRaw2dPoint(image.pixel);
      ok = ReadObjectCommonHandles(head);
      break;
    }
    case kLayoutRasterVariables: {
      RasterVariablesData& raster = data->rasterVariables;
      ReadBitLongInto(&raster.classVersion);
      raster.frame = i16(ReadBitShort());
      raster.quality = i16(ReadBitShort());
      raster.units = i16(ReadBitShort());
      ok = ReadObjectCommonHandles(head);
      break;
    }
    case kLayoutSpatialFilter: ok = ReadSpatialFilter(data->spatialFilter) && ReadObjectCommonHandles(head); break;
    case kLayoutSortEnts: ok = ReadSortEnts(data->sortEnts, head); break;
    case kLayoutLayerIndex: ok = ReadLayerIndex(data->layerIndex, head); break;
    case kLayoutSpatialIndex:
      ReadBitLongInto(&data->spatialIndex.stamp[0]);
      ReadBitLongInto(&data->spatialIndex.stamp[1]);
      // The two stamp values are read on their own; the rest of the data is kept as undecoded
      // bits, which must be copied before the handles.
      ok = ReadProxyDataBits(&data->spatialIndex.bits, &data->spatialIndex.bitCount) && ReadObjectCommonHandles(head);
      break;
    case kLayoutObjectPtr:
      ok = ReadProxyDataBits(&data->objectPtr.bits, &data->objectPtr.bitCount) && ReadObjectCommonHandles(head);
      break;
    // A type without a layout of its own is kept as raw data bits and handle references, so it is
    // carried along rather than refused.
    default: ok = ReadProxyObject(data->proxy, head); break;
  }
  // Catches branches that end without testing the bit reader, such as the image reactor. With ok
  // at 0 the first reason stands.
  if (ok && BitReaderFailed()) ok = FailFromBitReader("a custom object runs past its data");
  return ok;
}

}  // namespace toolkit
