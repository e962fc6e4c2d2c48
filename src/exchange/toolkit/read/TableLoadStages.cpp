#include "TableLoadStages.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "EntityLoader.h"
#include "EntityRecords.h"
#include "Handles.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "StorageList.h"
#include "TableSeek.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataFixups.h"

namespace toolkit {

namespace {

bool IsDxf(const Drawing* drawing) { return drawing->fileKind != kFileKindDwg; }
bool BeforeR13(const Drawing* drawing) { return drawing->version < kVersionAC1012; }

// What a stage does with a record just read.
enum class Keep { kStore, kPass, kFail };

// A stage that failed: its table freed, the table seek ended; 0.
i16 Abandon(Drawing* drawing, int table) {
  const i32 error = gToolkitContext->error;
  // The index of the layers' names points into the list freed here.
  if (table == kListLayer) FreeLayerNameIndex(drawing);
  FreeTableList(drawing, table);
  drawing->lists[table] = ListNew();
  EndTableSeek(drawing);
  gToolkitContext->error = error;
  return 0;
}

template <typename Record>
i16 StoreAtEnd(Drawing* drawing, int table, const Record& record) {
  const StoredRecord<Record> stored{{}, record};
  return StoreTableRecord(record.handle, &drawing->index, &stored, sizeof stored, drawing->lists[table], kAtEnd,
                          nullptr)
             ? 1
             : 0;
}

// The common shape of a table stage: `count` records through the read slot, each given a Handle
// in files before R13, its extended data read, then kept or passed over by `decide`, and stored
// by `store`. 1, or 0 with the table freed.
// Records read between two reports of the load's progress (at which a stop asked for is seen).
constexpr i32 kRecordsPerReport = 1024;

template <typename Record, typename Decide, typename Store>
i16 ReadTable(Drawing* drawing, int table, i32 count, i16 (*read)(Drawing*, Record*, u8*), Decide decide,
              Store store) {
  for (i32 i = 0; i < count; ++i) {
    if (i % kRecordsPerReport == kRecordsPerReport - 1) {
      // A long table shows the load alive and lets it be stopped; the bar stays at the stage's
      // share.
      ReportLoadProgress(drawing, drawing->stagePercent);
      if (!gToolkitContext->continueLoading) {
        Fail(gToolkitContext->error, "the load was stopped");
        return Abandon(drawing, table);
      }
    }
    Record record{};
    u8 xdata = 0;
    if (!read(drawing, &record, &xdata)) return Abandon(drawing, table);
    const Keep keep = decide(record);
    // A record not kept takes its reactor stream with it.
    if (keep != Keep::kStore) {
      if constexpr (requires { record.reactors; }) TempStreamFree(record.reactors);
    }
    if (keep == Keep::kFail) return Abandon(drawing, table);
    if (keep == Keep::kPass) continue;
    if (BeforeR13(drawing)) NextHandle(drawing, &record.handle);
    if (xdata && !ReadXDataToStream(drawing, &record.xdata)) return Abandon(drawing, table);
    if (!store(record)) {
      TempStreamFree(record.xdata);
      if constexpr (requires { record.reactors; }) TempStreamFree(record.reactors);
      return Abandon(drawing, table);
    }
  }
  return 1;
}

// The names of a table's records read so far, for the DXF linetype stage that passes over a
// second record of a name: looked up in constant time, where a walk of the list would make a
// table of n records cost n * n (the layers have an index of their own, FindLayerNamed).
class NameIndex {
 public:
  // Whether the name was not in, adding it; false also when memory runs out (the error noted
  // then in *failed).
  bool Add(const char* name, bool* failed) {
    try {
      return names_.emplace(name).second;
    } catch (const std::bad_alloc&) {
      FailOutOfMemory(kErrNoMemoryRecord);
      *failed = true;
      return false;
    }
  }

 private:
  std::unordered_set<std::string> names_;
};

template <typename Record>
bool TableHasName(Drawing* drawing, int table, const char* name) {
  for (ListNode* node = ListFirst(drawing->lists[table]); node; node = node->next)
    if (std::strcmp(RecordOf<Record>(node)->name, name) == 0) return true;
  return false;
}

template <typename Record>
ListNode* NodeAt(Drawing* drawing, int table, i32 index) {
  ListNode* node = ListFirst(drawing->lists[table]);
  for (i32 i = 0; node && i < index; ++i) node = node->next;
  return index < 0 ? nullptr : node;
}

template <typename Record>
Handle HandleAt(Drawing* drawing, int table, i32 index) {
  ListNode* node = NodeAt<Record>(drawing, table, index);
  return node ? RecordOf<Record>(node)->handle : Handle{};
}

// The record a header variable names. Table names are upper-cased on reading and the header's
// are kept as written ("Standard"), so the two are compared without regard to case.
template <typename Record>
Handle HandleNamed(Drawing* drawing, int table, const char* name) {
  for (ListNode* node = ListFirst(drawing->lists[table]); node; node = node->next)
    if (CompareNameNoCase(RecordOf<Record>(node)->name, name) == 0) return RecordOf<Record>(node)->handle;
  return Handle{};
}

template <typename Record>
auto Plain(Drawing* drawing, int table) {
  return [drawing, table](const Record& record) { return StoreAtEnd(drawing, table, record); };
}

template <typename Record>
auto Always() {
  return [](const Record&) { return Keep::kStore; };
}

// A layer's linetype as a Handle: by index (R12-family DWG) or by name (DXF), never BYBLOCK or
// BYLAYER, the first linetype when none matches.
Handle LayerLinetype(Drawing* drawing, const LayerRecord& layer, i16 index, const char* name) {
  if (drawing->visretain == 0 && std::strchr(layer.name, '|')) {
    index = 0;
    name = "CONTINUOUS";
  }
  Handle fallback{};
  i32 at = 0;
  for (ListNode* node = ListFirst(drawing->lists[kListLinetype]); node; node = node->next, ++at) {
    const LinetypeRecord& linetype = *RecordOf<LinetypeRecord>(node);
    if (at == 0) fallback = linetype.handle;
    const bool match = IsDxf(drawing) ? CompareNameNoCase(linetype.name, name) == 0 : at == index;
    if (match && std::strcmp(linetype.name, "BYBLOCK") != 0 && std::strcmp(linetype.name, "BYLAYER") != 0)
      return linetype.handle;
  }
  return fallback;
}

}  // namespace

i16 LoadLinetypes(Drawing* drawing) {
  if (!ReaderStartLinetypes(drawing)) return Abandon(drawing, kListLinetype);
  if (BeforeR13(drawing) && !AddByBlockByLayerLinetypes(drawing, nullptr)) return Abandon(drawing, kListLinetype);
  bool continuous = false;
  NameIndex names;
  bool failed = false;
  const auto decide = [&](LinetypeRecord& record) {
    if (std::strcmp(record.name, "BYLAYER") == 0 || std::strcmp(record.name, "BYBLOCK") == 0) {
      // Files of R13 and later carry these two; their Handles are the drawing's.
      if (!BeforeR13(drawing))
        (record.name[2] == 'L' ? drawing->byLayerLinetype : drawing->byBlockLinetype) = record.handle;
      return Keep::kPass;
    }
    if (IsDxf(drawing) && !names.Add(record.name, &failed)) return failed ? Keep::kFail : Keep::kPass;
    if (std::strcmp(record.name, "CONTINUOUS") == 0) continuous = true;
    return Keep::kStore;
  };
  const auto store = [&](const LinetypeRecord& record) { return AddLinetypeRecord(drawing, record); };
  if (!ReadTable<LinetypeRecord>(drawing, kListLinetype, drawing->announced[kCountLinetypes], ReaderReadLinetype,
                                 decide, store))
    return 0;
  bool made = true;
  if (!BeforeR13(drawing)) {
    Handle handles[kDefaultHandleCount]{};
    if (drawing->byBlockLinetype == Handle{}) NextHandle(drawing, &drawing->byBlockLinetype);
    if (drawing->byLayerLinetype == Handle{}) NextHandle(drawing, &drawing->byLayerLinetype);
    handles[16] = drawing->byBlockLinetype;
    handles[17] = drawing->byLayerLinetype;
    if (!TableHasName<LinetypeRecord>(drawing, kListLinetype, "BYBLOCK") &&
        !TableHasName<LinetypeRecord>(drawing, kListLinetype, "BYLAYER"))
      made = AddByBlockByLayerLinetypes(drawing, handles) != 0;
  }
  if (made && IsDxf(drawing) && !continuous) made = AddDefaultLinetypes(drawing, nullptr) != 0;
  if (!made) return Abandon(drawing, kListLinetype);
  EndTableSeek(drawing);
  return 1;
}

i16 LoadLayers(Drawing* drawing) {
  if (!ReaderStartLayers(drawing)) return Abandon(drawing, kListLayer);
  const auto decide = [&](LayerRecord& record) {
    bool found = false;
    if (IsDxf(drawing) && (FindLayerNamed(drawing, record.name, &found), found)) return Keep::kPass;
    record.drawing = drawing;
    if (BeforeR13(drawing) || IsDxf(drawing))
      record.linetype = LayerLinetype(drawing, record, gToolkitContext->layerLinetypeIndex,
                                      gToolkitContext->layerLinetypeName);
    return Keep::kStore;
  };
  if (!ReadTable<LayerRecord>(drawing, kListLayer, drawing->announced[kCountLayers], ReaderReadLayer, decide,
                              Plain<LayerRecord>(drawing, kListLayer)))
    return 0;
  bool hasZero = false;
  if (IsDxf(drawing)) FindLayerNamed(drawing, "0", &hasZero);
  if (IsDxf(drawing) && !hasZero && !AddDefaultLayer(drawing, nullptr))
    return Abandon(drawing, kListLayer);
  EndTableSeek(drawing);
  return 1;
}

i16 LoadClasses(Drawing* drawing) {
  drawing->proxyEntityClass = 0;
  drawing->proxyObjectClass = 0;
  if (!BeforeR13(drawing)) {
    const i32 before = gToolkitContext->error;
    if (!ReaderStartClasses(drawing)) return Abandon(drawing, kListClass);
    ClassRecord record{};
    for (i16 number = kFirstClassNumber; ReaderReadClass(drawing, &record); ++number) {
      if (IsDxf(drawing)) record.number = number;
      if (std::strcmp(record.recordName, "DxfZombieEntity") == 0) drawing->proxyEntityClass = record.number;
      if (std::strcmp(record.recordName, "DxfZombieObject") == 0) drawing->proxyObjectClass = record.number;
      ++drawing->classCount;
      if (!AddClassRecord(drawing, record)) return Abandon(drawing, kListClass);
      record = ClassRecord{};
    }
    // The end of the classes and a failed read look alike to the slot's caller; a refusal
    // leaves its number.
    if (gToolkitContext->error != before) return Abandon(drawing, kListClass);
  }
  if (!AddDefaultClasses(drawing)) return Abandon(drawing, kListClass);
  EndTableSeek(drawing);
  return 1;
}

i16 LoadViewports(Drawing* drawing) {
  const i32 count = drawing->announced[kCountVports];
  if (count > kMaxVportRecords) {
    Fail(kStageViewports, "the file announces more viewport records than a drawing can have");
    return 0;
  }
  if (!ReaderStartVports(drawing)) return Abandon(drawing, kListVport);
  bool active = false;
  const auto decide = [&](const VportRecord& record) {
    if (std::strcmp(record.name, "*ACTIVE") == 0) active = true;
    return Keep::kStore;
  };
  if (!ReadTable<VportRecord>(drawing, kListVport, count, ReaderReadVport, decide,
                              Plain<VportRecord>(drawing, kListVport)))
    return 0;
  if (!active && !AddDefaultViewport(drawing, nullptr)) return Abandon(drawing, kListVport);
  EndTableSeek(drawing);
  return 1;
}

i16 LoadUcss(Drawing* drawing) {
  const i32 count = drawing->announced[kCountUcss];
  if (count > 0) {
    if (!ReaderStartUcss(drawing)) return Abandon(drawing, kListUcs);
    if (!ReadTable<UcsRecord>(drawing, kListUcs, count, ReaderReadUcs, Always<UcsRecord>(),
                              Plain<UcsRecord>(drawing, kListUcs)))
      return 0;
  }
  EndTableSeek(drawing);
  return 1;
}

i16 LoadAppIds(Drawing* drawing) {
  const i32 count = drawing->announced[kCountAppIds];
  if (count > 0) {
    if (!ReaderStartAppIds(drawing)) return Abandon(drawing, kListAppId);
    if (!ReadTable<AppIdRecord>(drawing, kListAppId, count, ReaderReadAppId, Always<AppIdRecord>(),
                                Plain<AppIdRecord>(drawing, kListAppId)))
      return 0;
  }
  const bool wanted = count <= 0 || (IsDxf(drawing) && !TableHasName<AppIdRecord>(drawing, kListAppId, "ACAD"));
  if (wanted && !AddDefaultAppId(drawing, nullptr)) return Abandon(drawing, kListAppId);
  EndTableSeek(drawing);
  return 1;
}

i16 LoadViews(Drawing* drawing) {
  const i32 count = drawing->announced[kCountViews];
  if (count > 0) {
    if (!ReaderStartViews(drawing)) return Abandon(drawing, kListView);
    if (!ReadTable<ViewRecord>(drawing, kListView, count, ReaderReadView, Always<ViewRecord>(),
                               Plain<ViewRecord>(drawing, kListView)))
      return 0;
  }
  EndTableSeek(drawing);
  return 1;
}

i16 LoadTextStyles(Drawing* drawing) {
  if (!ReaderStartTextStyles(drawing)) return Abandon(drawing, kListStyle);
  if (!ReadTable<TextStyleRecord>(drawing, kListStyle, drawing->announced[kCountTextStyles], ReaderReadTextStyle,
                                  Always<TextStyleRecord>(), Plain<TextStyleRecord>(drawing, kListStyle)))
    return 0;
  if (IsDxf(drawing) && !TableHasName<TextStyleRecord>(drawing, kListStyle, "STANDARD") &&
      !AddDefaultTextStyle(drawing, nullptr))
    return Abandon(drawing, kListStyle);
  EndTableSeek(drawing);
  return 1;
}

i16 LoadDimStyles(Drawing* drawing) {
  const Handle firstStyle = HandleAt<TextStyleRecord>(drawing, kListStyle, 0);
  if (drawing->announced[kCountDimStyles] <= 0) {
    // A drawing needs one dimension style: "STANDARD" is made, and the header's reference to a
    // dimension style (by index) points at it.
    DimStyleRecord record;
    DimStyleRecordDefaults(drawing, &record);
    std::snprintf(record.name, sizeof record.name, "%s", "STANDARD");
    record.xdata = nullptr;
    record.dimtxsty = firstStyle;
    NextHandle(drawing, &record.handle);
    gToolkitContext->headerReferences[kNameDimStyle] = 0;
    if (!StoreAtEnd(drawing, kListDimStyle, record)) return Abandon(drawing, kListDimStyle);
    EndTableSeek(drawing);
    return 1;
  }
  if (!ReaderStartDimStyles(drawing)) return Abandon(drawing, kListDimStyle);
  const auto decide = [&](DimStyleRecord& record) {
    if (record.dimtxsty == Handle{}) record.dimtxsty = firstStyle;
    return Keep::kStore;
  };
  if (!ReadTable<DimStyleRecord>(drawing, kListDimStyle, drawing->announced[kCountDimStyles], ReaderReadDimStyle,
                                 decide, Plain<DimStyleRecord>(drawing, kListDimStyle)))
    return 0;
  EndTableSeek(drawing);
  return 1;
}

namespace {

// Stores an object just read, with its extended data when flagged; 1, or 0 with its streams and
// every object freed.
i16 StoreObjectRead(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8 xdata) {
  if ((xdata && !ReadXDataToStream(drawing, &head->xdata)) || !AddObject(drawing, *head, *data)) {
    const i32 error = gToolkitContext->error;
    FreeObjectStreams(drawing, head, data);
    FreeObjects(drawing);
    gToolkitContext->error = error;
    return 0;
  }
  return 1;
}

}  // namespace

i16 ReadStoreCustomObject(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdataFlag) {
  *xdataFlag = 0;
  if (!ReaderReadObject(drawing, head, data, xdataFlag)) {
    FreeObjectStreams(drawing, head, data);
    return 0;
  }
  return StoreObjectRead(drawing, head, data, *xdataFlag);
}

i16 LoadObjects(Drawing* drawing) {
  if (BeforeR13(drawing)) return 1;
  if (!ReaderStartObjects(drawing)) return 0;
  const i16 customClasses[] = {XRecordClassNumber(drawing),        IdBufferClassNumber(drawing),
                               DictionaryVarClassNumber(drawing),  ImageDefReactorClassNumber(drawing),
                               RasterVariablesClassNumber(drawing), SortEntsTableClassNumber(drawing),
                               ImageDefClassNumber(drawing),       SpatialFilterClassNumber(drawing),
                               SpatialIndexClassNumber(drawing),   LayerIndexClassNumber(drawing),
                               ObjectPtrClassNumber(drawing)};
  for (;;) {
    const u16 kind = ReaderNextObjectKind(drawing);
    if (kind == kObjectKindNone) break;
    ObjectHeader head{};
    ObjectData data{};
    u8 xdata = 0;
    const u32 memoryFailures = gToolkitContext->memoryFailures;
    bool custom = false;
    for (i16 number : customClasses) custom = custom || (number != 0 && kind == u16(number));
    i16 read;
    if (kind == kObjectKindDictionary) {
      read = ReaderReadDictionary(drawing, &head, &data, &xdata);
    } else if (kind == kObjectKindMlineStyle) {
      read = ReaderReadMlineStyle(drawing, &head, &data, &xdata);
    } else if (kind == kObjectKindGroup) {
      read = ReaderReadGroup(drawing, &head, &data, &xdata);
    } else if (custom) {
      head.type = i16(kind);
      read = ReaderReadObject(drawing, &head, &data, &xdata);
    } else {
      read = ReaderReadObject(drawing, &head, &data, &xdata);
      if (read && !IsDxf(drawing) && drawing->version == kVersionAC1012 && drawing->proxyObjectClass != 0 &&
          head.type == drawing->proxyObjectClass)
        head.type = kProxyObject;
    }
    // An object that cannot be read is not stored; the ones before it are kept. Without memory
    // to read it the stage fails: the objects after it would be lost unnoticed.
    if (!read) {
      FreeObjectStreams(drawing, &head, &data);
      if (gToolkitContext->memoryFailures != memoryFailures) return 0;
      break;
    }
    if (!StoreObjectRead(drawing, &head, &data, xdata)) return 0;
  }
  return 1;
}

i16 FixHeaderReferences(Drawing* drawing, HeaderRecord* header) {
  if (!IsDxf(drawing) && !BeforeR13(drawing)) return 1;
  CurrentRecordHandles& current = header->current;
  const i16* index = gToolkitContext->headerReferences;
  if (!IsDxf(drawing)) {
    current.layer = HandleAt<LayerRecord>(drawing, kListLayer, index[kNameCLayer]);
    const i16 linetype = index[kNameCelType];
    current.linetype = linetype == 0x7FFF   ? drawing->byLayerLinetype
                       : linetype == 0x7FFE ? drawing->byBlockLinetype
                                            : HandleAt<LinetypeRecord>(drawing, kListLinetype, linetype);
    current.dimStyle = HandleAt<DimStyleRecord>(drawing, kListDimStyle, index[kNameDimStyle]);
    current.paperUcs = HandleAt<UcsRecord>(drawing, kListUcs, index[kNamePUcsName]);
    current.ucs = HandleAt<UcsRecord>(drawing, kListUcs, index[kNameUcsName]);
    current.textStyle = HandleAt<TextStyleRecord>(drawing, kListStyle, index[kNameTextStyle]);
    current.dimTextStyle = current.textStyle;
    return 1;
  }
  char (&names)[8][33] = gToolkitContext->headerNames;
  current.layer = HandleNamed<LayerRecord>(drawing, kListLayer, names[kNameCLayer]);
  if (current.layer == Handle{}) {
    LayerRecord layer;
    LayerRecordDefaults(drawing, &layer);
    std::snprintf(layer.name, sizeof layer.name, "%s", names[kNameCLayer]);
    UpperCaseName(layer.name);
    NextHandle(drawing, &layer.handle);
    if (!AddLayerRecord(drawing, layer)) return 0;
    current.layer = layer.handle;
  }
  current.linetype = HandleNamed<LinetypeRecord>(drawing, kListLinetype, names[kNameCelType]);
  if (current.linetype == Handle{}) current.linetype = drawing->byBlockLinetype;
  const char* dimStyle = names[kNameDimStyle];
  current.dimStyle = dimStyle[0] && std::strcmp(dimStyle, "*UNNAMED") != 0
                         ? HandleNamed<DimStyleRecord>(drawing, kListDimStyle, dimStyle)
                         : Handle{};
  current.paperUcs = names[kNamePUcsName][0] ? HandleNamed<UcsRecord>(drawing, kListUcs, names[kNamePUcsName]) : Handle{};
  current.ucs = names[kNameUcsName][0] ? HandleNamed<UcsRecord>(drawing, kListUcs, names[kNameUcsName]) : Handle{};
  current.textStyle = HandleNamed<TextStyleRecord>(drawing, kListStyle, names[kNameTextStyle]);
  current.dimTextStyle =
      HandleNamed<TextStyleRecord>(drawing, kListStyle, names[kNameDimTxSty][0] ? names[kNameDimTxSty] : "STANDARD");
  return 1;
}

}  // namespace toolkit
