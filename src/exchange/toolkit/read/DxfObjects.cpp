#include "DxfObjects.h"

#include <cstring>

#include "BitWriter.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DxfGroups.h"
#include "Objects.h"
#include "ProxyEncoding.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943334;

const DxfGroup& Group() { return gToolkitContext->group; }

// The class-based names and the classes whose numbers they take.
struct ClassBasedName {
  const char* name;
  KnownClass known;
};
constexpr ClassBasedName kClassBasedNames[] = {
    {"XRECORD", kClassXRecord},
    {"IDBUFFER", kClassIdBuffer},
    {"DICTIONARYVAR", kClassDictionaryVar},
    {"IMAGEDEF", kClassImageDef},
    {"IMAGEDEF_REACTOR", kClassImageDefReactor},
    {"RASTERVARIABLES", kClassRasterVariables},
    {"SPATIAL_FILTER", kClassSpatialFilter},
    {"SORTENTSTABLE", kClassSortEntsTable},
    {"LAYER_INDEX", kClassLayerIndex},
    {"SPATIAL_INDEX", kClassSpatialIndex},
    {"OBJECT_PTR", kClassObjectPtr},
};

// The drawing's number of a class-based name; 0 for another name or a class it lacks.
i16 ClassBasedNumber(const Drawing* drawing, const char* name) {
  for (const ClassBasedName& entry : kClassBasedNames)
    if (std::strcmp(entry.name, name) == 0) return drawing->classNumbers[entry.known];
  return 0;
}

bool IsProxyName(const char* name) {
  return std::strcmp(name, "ACAD_PROXY_OBJECT") == 0 || std::strcmp(name, "ACAD_ZOMBIE_OBJECT") == 0;
}

// The current text into a field of `size` bytes, cut to fit.
void CopyText(char* field, std::size_t size) {
  const char* text = DxfGroupText();
  const std::size_t length = std::strlen(text);
  const std::size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(field, text, n);
  field[n] = 0;
}

// A file that ends inside an object; the group reader's own number when it refused a group.
bool EndedInside() {
  if (!Group().refused) Fail(kErrDxfNoEof, "the file ends inside an object");
  return false;
}

// The next group, taking groups of code 1000 and up as extended data on the way; *mark is where
// the group returned begins.
bool NextGroup(Drawing* drawing, u8* hasXData, u32* mark) {
  for (;;) {
    *mark = DxfMark(drawing);
    if (!DxfReadGroup(drawing)) return false;
    if (Group().code < 1000) return true;
    if (DxfReadXDataGroup(drawing)) *hasXData = 1;
  }
}

// The next group when it has the code; otherwise nothing is read.
bool NextGroupIf(Drawing* drawing, u8* hasXData, i16 code) {
  u32 mark = 0;
  if (NextGroup(drawing, hasXData, &mark) && Group().code == code) return true;
  DxfPutBack(drawing, mark);
  return false;
}

// The next group of the object; false at its end (its group 0 put back) or the file's.
bool NextObjectGroup(Drawing* drawing, u8* hasXData) {
  u32 mark = 0;
  if (!NextGroup(drawing, hasXData, &mark)) return false;
  if (Group().code != 0) return true;
  DxfPutBack(drawing, mark);
  return false;
}

// Calls take() for every group of the object up to its end; take may read on. False when the
// file ends first, a group cannot be read or take fails.
template <typename Take>
bool ForEachGroup(Drawing* drawing, u8* hasXData, Take take) {
  for (;;) {
    u32 mark = 0;
    if (!NextGroup(drawing, hasXData, &mark)) return EndedInside();
    if (Group().code == 0) {
      DxfPutBack(drawing, mark);
      return true;
    }
    if (!take()) return false;
  }
}

// What the opening of every object reads: its name, handle and reactors, and the group set
// aside after them (a subclass marker in the files the toolkit writes).
struct Opening {
  u32 start;    // where its group 0 begins
  char name[256];
  Handle handle;
  i32 reactorCount;
  TempStream* reactors;
  bool aside;     // false when the object ends before it
  u32 asideMark;  // where the group set aside begins
};

bool ReadReactors(Drawing* drawing, u8* hasXData, Opening* opening) {
  opening->reactors = TempStreamNew();
  TempStream* stream = opening->reactors ? TempStreamOpenWrite(opening->reactors) : nullptr;
  if (!stream) return false;
  bool ok = true;
  for (;;) {
    u32 mark = 0;
    if (!NextGroup(drawing, hasXData, &mark)) {
      ok = EndedInside();
      break;
    }
    if (Group().code == 102) break;
    if (Group().code == 0) {
      DxfPutBack(drawing, mark);
      break;
    }
    if (Group().code != 330) continue;
    if (!TempStreamWriteHandle(stream, Group().handleValue)) {
      ok = false;
      break;
    }
    ++opening->reactorCount;
  }
  return TempStreamCloseWrite(stream) == 1 && ok;
}

// False, with nothing left made, when the input is not at an object or the object cannot be read.
bool OpenObject(Drawing* drawing, u8* hasXData, Opening* opening) {
  *opening = Opening{};
  if (!NextGroup(drawing, hasXData, &opening->start)) return false;
  if (Group().code != 0) {
    DxfPutBack(drawing, opening->start);
    return false;
  }
  CopyText(opening->name, sizeof opening->name);
  if (NextGroupIf(drawing, hasXData, 5)) opening->handle = Group().handleValue;
  u32 mark = 0;
  if (NextGroup(drawing, hasXData, &mark)) {
    if (DxfGroupIs(102, "{ACAD_REACTORS")) {
      if (!ReadReactors(drawing, hasXData, opening)) {
        TempStreamFree(opening->reactors);
        opening->reactors = nullptr;
        return false;
      }
    } else {
      DxfPutBack(drawing, mark);
    }
  }
  if (NextGroup(drawing, hasXData, &opening->asideMark)) {
    if (Group().code != 0)
      opening->aside = true;
    else
      DxfPutBack(drawing, opening->asideMark);
  }
  return true;
}

// The object's header from its opening, its data at the type's defaults.
void BeginObject(Drawing* drawing, i16 type, const Opening& opening, ObjectHeader* header, ObjectData* data) {
  header->type = type;
  ObjectRecordDefaults(drawing, header, data);
  header->handle = opening.handle;
  header->reactorCount = opening.reactorCount;
  header->reactors = opening.reactors;
}

// Reading an object's groups ended: its streams closed, and on failure freed.
i16 FinishObject(Drawing* drawing, bool ok, std::initializer_list<TempStream*> writers, ObjectHeader* header,
                 ObjectData* data) {
  for (TempStream* writer : writers)
    if (writer && !TempStreamCloseWrite(writer)) ok = false;
  if (ok) return 1;
  FreeObjectStreams(drawing, header, data);
  return 0;
}

// A new stream in *slot and its writer, held until FinishObject closes it; null (the slot kept)
// when memory runs out.
HeldStream NewStream(TempStream** slot) {
  *slot = TempStreamNew();
  return HeldStream(*slot ? TempStreamOpenWrite(*slot) : nullptr);
}

// Passes over the rest of the object.
bool SkipToEnd(Drawing* drawing, u8* hasXData) {
  return ForEachGroup(drawing, hasXData, [] { return true; });
}

// A Julian date as its day number and the milliseconds of its fraction.
void PutDate(i32 stamp[2], double value) {
  stamp[0] = stamp[1] = 0;
  if (value > -2147483648.0 && value < 2147483648.0) {
    stamp[0] = i32(value);
    stamp[1] = i32((value - stamp[0]) * 86400000.0);
  }
}

}  // namespace

i16 DxfNextObjectKind(Drawing* drawing) {
  const u32 mark = DxfMark(drawing);
  if (!DxfReadGroup(drawing)) return 0;
  DxfPutBack(drawing, mark);
  const char* name = DxfGroupText();
  if (std::strcmp(name, "ENDSEC") == 0) return 0;
  if (std::strcmp(name, "DICTIONARY") == 0) return kObjectDictionary;
  if (std::strcmp(name, "MLINESTYLE") == 0) return kObjectMlineStyle;
  if (std::strcmp(name, "CLASS") == 0) return kObjectClassKind;
  if (std::strcmp(name, "GROUP") == 0) return kObjectGroup;
  const i16 number = ClassBasedNumber(drawing, name);
  return number != 0 ? number : i16(kObjectProxyRead);
}

i16 DxfReadDictionary(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData) {
  *hasXData = 0;
  DxfClearXData();
  Opening opening;
  if (!OpenObject(drawing, hasXData, &opening)) return 0;
  BeginObject(drawing, kObjectDictionary, opening, header, data);
  DictionaryData& dictionary = data->dictionary;
  HeldStream entries = NewStream(&dictionary.entries);
  bool ok = entries != nullptr;
  // Each group 3 names an entry, and the group after it gives the entry's object.
  auto take = [&] {
    if (Group().code != 3) return true;
    DictionaryEntry entry{};
    CopyText(entry.name, sizeof entry.name);
    if (NextObjectGroup(drawing, hasXData)) entry.handle = Group().handleValue;
    ++dictionary.count;
    return WriteDictionaryEntry(entries.get(), entry) == 1;
  };
  ok = ok && ForEachGroup(drawing, hasXData, take);
  return FinishObject(drawing, ok, {entries.release()}, header, data);
}

i16 DxfReadGroupObject(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData) {
  *hasXData = 0;
  DxfClearXData();
  Opening opening;
  if (!OpenObject(drawing, hasXData, &opening)) return 0;
  BeginObject(drawing, kObjectGroup, opening, header, data);
  GroupData& group = data->group;
  HeldStream handles = NewStream(&group.handles);
  bool collecting = false;
  auto take = [&] {
    const i16 code = Group().code;
    if (code == 340) {
      collecting = true;
      ++group.count;
      return TempStreamWriteHandle(handles.get(), Group().handleValue) == 1;
    }
    if (collecting) return true;
    if (code == 300) CopyText(group.description, sizeof group.description);
    if (code == 70) group.unnamed = i16(DxfGroupInteger());
    if (code == 71) group.selectable = i16(DxfGroupInteger());
    return true;
  };
  const bool ok = handles && ForEachGroup(drawing, hasXData, take);
  return FinishObject(drawing, ok, {handles.release()}, header, data);
}

namespace {

// The linetype an element names: 32767 BYLAYER (also for a name the drawing lacks), 32766
// BYBLOCK, else the linetype's place in the drawing's list.
i16 ElementLinetype(Drawing* drawing, const char* name) {
  if (CompareNameNoCase(name, "BYLAYER") == 0) return kByLayerNew;
  if (CompareNameNoCase(name, "BYBLOCK") == 0) return kByBlockNew;
  i16 place = 0;
  for (ListNode* node = ListFirst(drawing->lists[kListLinetype]); node; node = node->next, ++place)
    if (CompareNameNoCase(RecordOf<LinetypeRecord>(node)->name, name) == 0) return place;
  return kByLayerNew;
}

}  // namespace

i16 DxfReadMlineStyle(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData) {
  *hasXData = 0;
  DxfClearXData();
  Opening opening;
  if (!OpenObject(drawing, hasXData, &opening)) return 0;
  BeginObject(drawing, kObjectMlineStyle, opening, header, data);
  MlineStyleData& style = data->mlineStyle;
  HeldStream elements = NewStream(&style.elements);
  if (!elements) return FinishObject(drawing, false, {}, header, data);

  // The style's own groups up to the first 49, which opens the elements.
  bool atElements = false;
  for (;;) {
    u32 mark = 0;
    if (!NextGroup(drawing, hasXData, &mark))
      return FinishObject(drawing, EndedInside(), {elements.release()}, header, data);
    if (Group().code == 0) {
      DxfPutBack(drawing, mark);
      break;
    }
    if (Group().code == 49) {
      atElements = true;
      break;
    }
    DxfStoreGroupValue(kTableMlineStyle, Group().code, &style);
  }

  // Each element: three groups in any order among 49 (offset), 62 (colour) and 6 (linetype); the
  // first element begins with the 49 just read.
  int stored = 0;
  for (int element = 0; atElements && element < style.elementCount; ++element) {
    MlineElement item{0, kByLayerNew, {}, 0.0};
    int read = 0;
    for (int k = 0; k < 3; ++k) {
      if (!(element == 0 && k == 0) && !NextObjectGroup(drawing, hasXData)) {
        atElements = false;
        break;
      }
      ++read;
      const i16 code = Group().code;
      if (code == 49) item.offset = DxfGroupReal();
      if (code == 62) item.colour = i16(DxfGroupInteger());
      if (code == 6) item.linetype = ElementLinetype(drawing, DxfGroupText());
    }
    if (read == 0) break;
    if (!TempStreamWrite(elements.get(), &item, i16(sizeof item)))
      return FinishObject(drawing, false, {elements.release()}, header, data);
    ++stored;
  }
  // The style holds the elements the file gives, whatever it announces.
  style.elementCount = u8(stored);
  return FinishObject(drawing, SkipToEnd(drawing, hasXData), {elements.release()}, header, data);
}

// ---- Objects of the class-based kinds, proxies and declared classes ----

namespace {

// The stored form of one XRECORD group; false when it cannot be written.
bool TakeXRecordGroup(Drawing* drawing, u8* hasXData, TempStream* stream) {
  const i16 code = Group().code;
  if (!GroupItemCodeStored(code)) return true;
  GroupItem item{};
  item.code = code;
  if ((code >= 1 && code <= 9) || code == 102) {
    CopyText(item.value.text, sizeof item.value.text);
  } else if (code >= 10 && code <= 19) {
    item.value.point[0] = DxfGroupReal();
    if (NextGroupIf(drawing, hasXData, i16(code + 10))) item.value.point[1] = DxfGroupReal();
    if (NextGroupIf(drawing, hasXData, i16(code + 20))) item.value.point[2] = DxfGroupReal();
  } else if ((code >= 40 && code <= 59) || (code >= 140 && code <= 147)) {
    item.value.real = DxfGroupReal();
  } else if ((code >= 60 && code <= 79) || (code >= 170 && code <= 175)) {
    item.value.word = i16(DxfGroupInteger());
  } else if (code >= 90 && code <= 99) {
    item.value.longWord = DxfGroupInteger();
  } else if (code >= 310 && code <= 319) {
    u16 count = 0;
    HexToBytes(DxfGroupText(), item.value.bytes, &count, 255);
    item.binaryLength = count;
  } else {
    item.value.handle = Group().handleValue;
  }
  return WriteGroupItem(stream, item) == 1;
}

// The groups of a class-based object, by its layout.
bool ReadClassBased(Drawing* drawing, u8* hasXData, ObjectLayout layout, ObjectData* data, HeldStream writers[2]) {
  switch (layout) {
    case kLayoutXRecord: {
      XRecordData& record = data->xrecord;
      if (!(writers[0] = NewStream(&record.data))) return false;
      return ForEachGroup(drawing, hasXData, [&] { return TakeXRecordGroup(drawing, hasXData, writers[0].get()); });
    }
    case kLayoutIdBuffer: {
      IdBufferData& buffer = data->idBuffer;
      if (!(writers[0] = NewStream(&buffer.handles))) return false;
      return ForEachGroup(drawing, hasXData, [&] {
        if (Group().code != 330) return true;
        ++buffer.count;
        return TempStreamWriteHandle(writers[0].get(), Group().handleValue) == 1;
      });
    }
    case kLayoutDictionaryVar: {
      // Its first two groups, whatever their codes (subclass markers aside).
      int taken = 0;
      return ForEachGroup(drawing, hasXData, [&] {
        if (Group().code == 100) return true;
        if (taken == 0) data->dictionaryVar.schema = i16(DxfGroupInteger());
        if (taken == 1) CopyText(data->dictionaryVar.value, sizeof data->dictionaryVar.value);
        ++taken;
        return true;
      });
    }
    case kLayoutImageDefReactor: {
      ImageDefReactorData& reactor = data->imageDefReactor;
      if (!(writers[0] = NewStream(&reactor.image))) return false;
      int taken = 0;
      return ForEachGroup(drawing, hasXData, [&] {
        if (Group().code == 100) return true;
        const int place = taken++;
        if (place == 0) reactor.classVersion = DxfGroupInteger();
        if (place == 1) return TempStreamWriteHandle(writers[0].get(), Group().handleValue) == 1;
        return true;
      });
    }
    case kLayoutImageDef: {
      ImageDefData& image = data->imageDef;
      return ForEachGroup(drawing, hasXData, [&] {
        switch (Group().code) {
          case 90: image.classVersion = DxfGroupInteger(); break;
          case 1: CopyText(image.fileName, sizeof image.fileName); break;
          case 10: image.size[0] = DxfGroupReal(); break;
          case 20: image.size[1] = DxfGroupReal(); break;
          case 11: image.pixel[0] = DxfGroupReal(); break;
          case 21: image.pixel[1] = DxfGroupReal(); break;
          case 280: image.loaded = i16(DxfGroupInteger()); break;
          case 281: image.units = i16(DxfGroupInteger()); break;
          default: break;
        }
        return true;
      });
    }
    case kLayoutRasterVariables: {
      RasterVariablesData& raster = data->rasterVariables;
      return ForEachGroup(drawing, hasXData, [&] {
        switch (Group().code) {
          case 90: raster.classVersion = DxfGroupInteger(); break;
          case 70: raster.frame = i16(DxfGroupInteger()); break;
          case 71: raster.quality = i16(DxfGroupInteger()); break;
          case 72: raster.units = i16(DxfGroupInteger()); break;
          default: break;
        }
        return true;
      });
    }
    case kLayoutSpatialFilter: {
      SpatialFilterData& filter = data->spatialFilter;
      filter.extrusion[0] = filter.extrusion[1] = 0.0;
      filter.extrusion[2] = 1.0;
      filter.display = 1;
      if (!(writers[0] = NewStream(&filter.boundary))) return false;
      bool boundaryRead = false, transformRead = false;
      i32 values = 0;
      const bool ok = ForEachGroup(drawing, hasXData, [&] {
        const i16 code = Group().code;
        if (code == 10 && !boundaryRead) {
          // The boundary: this 10 and every 10 and 20 after it, in the file's order.
          boundaryRead = true;
          do {
            if (!TempStreamPutDouble(writers[0].get(), DxfGroupReal())) return false;
            ++values;
          } while (NextGroupIf(drawing, hasXData, 10) || NextGroupIf(drawing, hasXData, 20));
          return true;
        }
        if (code == 40 && !transformRead) {
          // The two transforms: 24 values, whatever their codes, column by column.
          transformRead = true;
          for (int k = 0; k < 24; ++k) {
            if (k > 0 && !NextObjectGroup(drawing, hasXData)) break;
            double(*matrix)[3] = k < 12 ? filter.inverse : filter.clip;
            matrix[(k % 12) % 4][(k % 12) / 4] = DxfGroupReal();
          }
          return true;
        }
        switch (code) {
          case 70: filter.count = i16(DxfGroupInteger()); break;
          case 210: filter.extrusion[0] = DxfGroupReal(); break;
          case 220: filter.extrusion[1] = DxfGroupReal(); break;
          case 230: filter.extrusion[2] = DxfGroupReal(); break;
          case 11: filter.origin[0] = DxfGroupReal(); break;
          case 21: filter.origin[1] = DxfGroupReal(); break;
          case 31: filter.origin[2] = DxfGroupReal(); break;
          case 71: filter.display = i16(DxfGroupInteger()); break;
          // A clip distance follows its flag when the clip is on.
          case 72:
            filter.frontClip = i16(DxfGroupInteger());
            if (filter.frontClip && NextGroupIf(drawing, hasXData, 40)) filter.front = DxfGroupReal();
            break;
          case 73:
            filter.backClip = i16(DxfGroupInteger());
            if (filter.backClip && NextGroupIf(drawing, hasXData, 41)) filter.back = DxfGroupReal();
            break;
          default: break;
        }
        return true;
      });
      // The count says how many points the boundary holds; it never says more than it has.
      if (filter.count > values / 2 || filter.count < 0) filter.count = i16(values / 2);
      return ok;
    }
    case kLayoutSortEnts: {
      SortEntsData& table = data->sortEnts;
      if (!(writers[0] = NewStream(&table.sortHandles)) || !(writers[1] = NewStream(&table.entities))) return false;
      return ForEachGroup(drawing, hasXData, [&] {
        const i16 code = Group().code;
        if (code == 330) table.owner = Group().handleValue;
        if (code != 331) return true;
        // Each entity with the sort handle of the group 5 after it (none without one).
        ++table.count;
        if (!TempStreamWriteHandle(writers[1].get(), Group().handleValue)) return false;
        const Handle sort = NextGroupIf(drawing, hasXData, 5) ? Group().handleValue : Handle{};
        return TempStreamWriteHandle(writers[0].get(), sort) == 1;
      });
    }
    case kLayoutLayerIndex: {
      LayerIndexData& index = data->layerIndex;
      if (!(writers[0] = NewStream(&index.entries)) || !(writers[1] = NewStream(&index.indexes))) return false;
      // An entry is written when the next one begins or the object ends.
      char name[kDxfMaxTextLength + 1] = {};
      i32 count = 0;
      bool pending = false;
      auto flush = [&] {
        if (!pending) return true;
        pending = false;
        return TempStreamPutLong(writers[0].get(), count) &&
               TempStreamWrite(writers[0].get(), name, i16(std::strlen(name) + 1));
      };
      const bool ok = ForEachGroup(drawing, hasXData, [&] {
        switch (Group().code) {
          case 40: PutDate(index.stamp, DxfGroupReal()); break;
          case 8:
            if (!flush()) return false;
            pending = true;
            ++index.count;
            count = 0;
            CopyText(name, sizeof name);
            break;
          case 90: count = DxfGroupInteger(); break;
          case 360:
            return TempStreamWriteHandle(writers[1].get(), Group().handleValue) == 1;
          default: break;
        }
        return true;
      });
      return ok && flush();
    }
    case kLayoutSpatialIndex:
      return ForEachGroup(drawing, hasXData, [&] {
        if (Group().code == 40) PutDate(data->spatialIndex.stamp, DxfGroupReal());
        return true;
      });
    default:
      return SkipToEnd(drawing, hasXData);  // an OBJECT_PTR keeps none of its groups
  }
}

// A proxy or zombie object: its 310 data and then its run of object references.
bool ReadProxyObject(Drawing* drawing, u8* hasXData, ObjectHeader* header, ProxyObjectData& proxy,
                     HeldStream writers[2]) {
  if (!(writers[0] = NewStream(&proxy.data)) || !(writers[1] = NewStream(&proxy.identifiers))) return false;
  i32 bytes = 0;
  bool references = false;
  for (;;) {
    u32 mark = 0;
    if (!NextGroup(drawing, hasXData, &mark)) return EndedInside();
    const i16 code = Group().code;
    if (code == 0) {
      DxfPutBack(drawing, mark);
      break;
    }
    if (code == 330 || code == 340 || code == 350 || code == 360) {
      references = true;
      break;
    }
    if (code == 91) {
      // Its class number becomes the type, as long as that keeps the proxy layout.
      const i16 number = i16(DxfGroupInteger());
      if (ObjectLayoutOf(drawing, number) == kLayoutProxy) header->type = number;
    }
    if (code == 93) proxy.dataSize = DxfGroupInteger();
    if (code == 310) {
      u8 chunk[255];
      u16 count = 0;
      HexToBytes(DxfGroupText(), chunk, &count, sizeof chunk);
      if (!TempStreamWrite(writers[0].get(), chunk, i16(count))) return false;
      bytes += count;
    }
  }
  while (references) {
    const i16 code = Group().code;
    if (code == 330 || code == 340 || code == 350 || code == 360) {
      const u8 kind = u8((code - 330) / 10 + 1);
      if (!TempStreamWriteHandle(writers[1].get(), Group().handleValue) || !TempStreamWriteByte(writers[1].get(), kind))
        return false;
      ++proxy.identifierCount;
    }
    u32 mark = 0;
    if (!NextGroup(drawing, hasXData, &mark)) return EndedInside();
    if (Group().code >= 330 && Group().code <= 360) continue;
    if (Group().code != 94) DxfPutBack(drawing, mark);
    break;
  }
  // The size in bits never says more than the data holds.
  if (proxy.dataSize < 0 || proxy.dataSize > bytes * 8) proxy.dataSize = bytes * 8;
  return SkipToEnd(drawing, hasXData);
}

// The class number of a declared class whose record name is the object's name; 0 when none.
i16 DeclaredClassNumber(Drawing* drawing, const char* name) {
  for (ListNode* node = ListFirst(drawing->lists[kListClass]); node; node = node->next)
    if (std::strcmp(RecordOf<ClassRecord>(node)->recordName, name) == 0) return RecordOf<ClassRecord>(node)->number;
  return 0;
}

// One group of an object of a declared class into the proxy bit stream; its references into the
// identifier stream.
bool EncodeGroup(Drawing* drawing, u8* hasXData, ProxyObjectData& proxy, TempStream* identifiers) {
  const i16 code = Group().code;
  if (code >= 330 && code <= 369) {
    // Its code stays in the data, as an entity's does, so that a DXF file takes each reference
    // back at its own group; the handle goes with the references.
    ProxyWriteShort(code);
    ++proxy.identifierCount;
    return TempStreamWriteHandle(identifiers, Group().handleValue) == 1;
  }
  if (code == 92) return ProxyWriteLong(DxfGroupInteger());
  const bool point = (code >= 10 && code <= 18) || code == 210;
  const bool real = code >= 40 && code <= 48;
  const bool angle = code >= 50 && code <= 58;
  const bool word = (code >= 70 && code <= 78) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289);
  const bool longWord = code >= 90 && code <= 99;
  const bool text = (code >= 1 && code <= 4) || code == 100 || (code >= 300 && code <= 309);
  const bool handle = code >= 320 && code <= 329;
  if (!(point || real || angle || word || longWord || text || handle)) return true;  // no value form
  ProxyWriteShort(code);
  if (point) {
    // The point's three groups, whatever their codes.
    double value[3] = {DxfGroupReal(), 0.0, 0.0};
    for (int k = 1; k < 3 && NextObjectGroup(drawing, hasXData); ++k) value[k] = DxfGroupReal();
    ProxyWrite3dPoint(value);
  } else if (real || angle) {
    ProxyWriteDouble(DxfGroupReal() * (angle ? kDegreesToRadians : 1.0));
  } else if (word) {
    ProxyWriteShort(i16(DxfGroupInteger()));
  } else if (longWord) {
    ProxyWriteLong(DxfGroupInteger());
  } else if (text) {
    ProxyWriteText(DxfGroupText());
  } else {
    WriteBitBytes(Group().handleValue.bytes, 8);
  }
  return true;
}

bool EncodeDeclaredObject(Drawing* drawing, u8* hasXData, i16 classNumber, const Opening& opening,
                          ProxyObjectData& proxy, HeldStream writers[2]) {
  if (!(writers[1] = NewStream(&proxy.identifiers)) || !BeginProxyEncoding(drawing)) return false;
  ProxyWriteLong(kObjectDeclaredClass);
  ProxyWriteLong(classNumber);
  // The group set aside is read again and encoded by its code as every other is: other programs
  // put their owner reference (330) there, which goes with the references, not as a text.
  if (opening.aside) DxfPutBack(drawing, opening.asideMark);
  const bool ok =
      ForEachGroup(drawing, hasXData, [&] { return EncodeGroup(drawing, hasXData, proxy, writers[1].get()); });
  ProxyWriteShort(0);
  i32 bits = 0;
  TempStream* stream = EndProxyEncoding(drawing, &bits);
  if (!ok || !stream) {
    TempStreamFree(stream);
    return false;
  }
  proxy.data = stream;
  proxy.dataSize = bits;
  return true;
}

}  // namespace

i16 DxfReadObject(Drawing* drawing, ObjectHeader* header, ObjectData* data, u8* hasXData) {
  *hasXData = 0;
  DxfClearXData();
  Opening opening;
  if (!OpenObject(drawing, hasXData, &opening)) return 0;
  i16 type = ClassBasedNumber(drawing, opening.name);
  i16 declared = 0;
  if (type == 0 && IsProxyName(opening.name)) type = kObjectProxyRead;
  if (type == 0 && (declared = DeclaredClassNumber(drawing, opening.name)) != 0) type = kObjectDeclaredClass;
  if (type == 0) {
    // Neither known nor declared (or the section's end): left for the caller to read.
    TempStreamFree(opening.reactors);
    DxfPutBack(drawing, opening.start);
    return 0;
  }
  BeginObject(drawing, type, opening, header, data);
  HeldStream writers[2];
  bool ok = false;
  if (type == kObjectProxyRead)
    ok = ReadProxyObject(drawing, hasXData, header, data->proxy, writers);
  else if (type == kObjectDeclaredClass)
    ok = EncodeDeclaredObject(drawing, hasXData, declared, opening, data->proxy, writers);
  else
    ok = ReadClassBased(drawing, hasXData, ObjectLayoutOf(drawing, type), data, writers);
  const i16 result = FinishObject(drawing, ok, {writers[0].release(), writers[1].release()}, header, data);
  // An XRECORD's size counts the bits of its stream.
  if (result && ObjectLayoutOf(drawing, header->type) == kLayoutXRecord)
    data->xrecord.dataSize = TempStreamStoredLength(data->xrecord.data) * 8;
  return result;
}

i16 DxfStartObjects(Drawing* drawing) {
  if (drawing->dxfObjectsStart == 0) return 0;
  DxfPutBack(drawing, drawing->dxfObjectsStart);
  return 1;
}

}  // namespace toolkit
