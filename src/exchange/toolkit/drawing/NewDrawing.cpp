/*
 * Builds a complete empty drawing in memory, and takes any drawing apart again. NewDrawing
 * allocates the drawing and its header, then runs a chain of steps that store the default classes,
 * table records, objects and layout blocks, each reporting 1 or 0. Handles come either from a
 * table passed by the caller or from the drawing's own seed, and every step follows the same
 * choice. When a step fails, CloseDrawing releases whatever exists so far, and the error code in
 * the toolkit context is put back afterwards so that the caller sees the first cause.
 */
#include "NewDrawing.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DrawingShapeFonts.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "HeaderRecord.h"
#include "Objects.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// Positions in the caller's handle table, so the values are fixed by that table's layout and
// cannot be renumbered freely. The gap after 12 is in use: NewDrawing reads four handles from
// kIndexBlockEntities on, positions 12 to 15.
enum DefaultIndex : int {
  kIndexModelSpace = 10,
  kIndexPaperSpace = 11,
  kIndexBlockEntities = 12,
  kIndexByBlock = 16,
  kIndexByLayer = 17,
  kIndexContinuous = 18,
  kIndexLayer = 19,
  kIndexViewport = 20,
  kIndexAppId = 21,
  kIndexTextStyle = 22,
  kIndexDimStyle = 23,
  kIndexNamedObjects = 24,
  kIndexGroupDictionary = 25,
  kIndexMlineDictionary = 26,
  kIndexMlineStyle = 27,
};

// With a table the handle is just looked up and the drawing's seed does not move, which is why
// NewDrawing sets the seed itself at the end. Without one each call uses up a new handle, so call
// it once per record and keep the result; the order of the calls then decides the numbers.
Handle Take(Drawing* drawing, const Handle* handles, int index) {
  if (handles) return handles[index];
  Handle handle{};
  NextHandle(drawing, &handle);
  return handle;
}

// Cuts a name that is too long to size - 1 characters and always terminates it, provided size is
// not 0.
void Name(char* to, std::size_t size, const char* name) { std::snprintf(to, size, "%s", name); }

// Wraps the record in the StoredRecord layout that the table's list holds, and passes the size of
// the whole wrapper, not of the record alone. FreeTableList later reads it back with RecordOf and
// the same type, so Record has to be the type that belongs to the table.
template <typename Record>
i16 StoreDefault(Drawing* drawing, DrawingTable table, const Record& record, u16 position) {
  const StoredRecord<Record> stored{{}, record};
  return StoreTableRecord(record.handle, &drawing->index, &stored, sizeof stored, drawing->lists[table], position,
                          nullptr)
             ? 1
             : 0;
}

// The defaults go in first, because filling them in later could overwrite the name, description
// and handle set here. The other default-record functions keep the same order.
i16 StoreLinetype(Drawing* drawing, const char* name, const Handle& handle, u16 position, const char* description) {
  LinetypeRecord record;
  LinetypeRecordDefaults(&record);
  Name(record.name, sizeof record.name, name);
  Name(record.description, sizeof record.description, description);
  record.handle = handle;
  return StoreDefault(drawing, kListLinetype, record, position);
}

// A stream holding the dictionary entries given.
TempStream* EntryStream(std::initializer_list<DictionaryEntry> entries) {
  TempStream* stream = TempStreamNew();
  TempStream* writer = stream ? TempStreamOpenWrite(stream) : nullptr;
  bool written = writer != nullptr;
  // The first failed write turns written false, and the short circuit skips the remaining entries.
  // It also keeps a null writer from being used, since written then starts out false.
  for (const DictionaryEntry& entry : entries) written = written && WriteDictionaryEntry(writer, entry);
  // The close stands on the left of && so that it runs even after a failed write; the other way
  // round the writer would stay open when its stream is freed. A failed close counts as a failed
  // write.
  if (writer) written = TempStreamCloseWrite(writer) && written;
  if (!written) {
    TempStreamFree(stream);
    return nullptr;
  }
  return stream;
}

// Makes a stream with a single handle, used as the reactor list of an object, so reactorCount has
// to be 1 beside it. Returns null when creating, writing or closing fails, with the stream already
// freed.
TempStream* HandleStream(const Handle& handle) {
  TempStream* stream = TempStreamNew();
  TempStream* writer = stream ? TempStreamOpenWrite(stream) : nullptr;
  const bool written = writer && TempStreamWriteHandle(writer, handle);
  if (writer && !TempStreamCloseWrite(writer)) return TempStreamFree(stream), nullptr;
  if (!written) return TempStreamFree(stream), nullptr;
  return stream;
}

// Adds an object; on failure its streams are freed.
bool AddOwned(Drawing* drawing, ObjectHeader& header, ObjectData& data) {
  if (AddObject(drawing, header, data)) return true;
  // The object did not get into the drawing, so freeing the drawing's objects would not reach its
  // streams. Callers must not free them again after a false result.
  FreeObjectStreams(drawing, &header, &data);
  return false;
}

// The largest of the table's Handles, plus one.
Handle SeedAfter(const Handle* handles) {
  // Reads kDefaultHandleCount entries, so the table must have at least that many. If the largest
  // were hexadecimal 2A, the seed would become 2B, and later handles could not collide with those
  // in the table.
  Handle largest{};
  for (int i = 0; i < kDefaultHandleCount; ++i)
    if (largest < handles[i]) largest = handles[i];
  IncrementHandle(&largest);
  return largest;
}

}  // namespace

// Frees the streams that the records own, then the list with its nodes. The streams hang off the
// records by pointer, so they have to go while the nodes can still be read. The switch is needed
// because each table keeps its own record type, with the pointers at different places; a new table
// whose records own streams needs a case here.
void FreeTableList(Drawing* drawing, int table) {
  for (ListNode* node = ListFirst(drawing->lists[table]); node; node = node->next) {
    switch (table) {
      case kListLayer: TempStreamFree(RecordOf<LayerRecord>(node)->xdata); TempStreamFree(RecordOf<LayerRecord>(node)->reactors); break;
      case kListLinetype: TempStreamFree(RecordOf<LinetypeRecord>(node)->xdata); TempStreamFree(RecordOf<LinetypeRecord>(node)->reactors); break;
      case kListUcs: TempStreamFree(RecordOf<UcsRecord>(node)->xdata); TempStreamFree(RecordOf<UcsRecord>(node)->reactors); break;
      case kListView: TempStreamFree(RecordOf<ViewRecord>(node)->xdata); TempStreamFree(RecordOf<ViewRecord>(node)->reactors); break;
      case kListVport: TempStreamFree(RecordOf<VportRecord>(node)->xdata); TempStreamFree(RecordOf<VportRecord>(node)->reactors); break;
      case kListDimStyle: TempStreamFree(RecordOf<DimStyleRecord>(node)->xdata); TempStreamFree(RecordOf<DimStyleRecord>(node)->reactors); break;
      case kListAppId: TempStreamFree(RecordOf<AppIdRecord>(node)->xdata); TempStreamFree(RecordOf<AppIdRecord>(node)->reactors); break;
      case kListStyle: TempStreamFree(RecordOf<TextStyleRecord>(node)->xdata); TempStreamFree(RecordOf<TextStyleRecord>(node)->reactors); break;
      // The block's entity list is left alone here: CloseDrawing frees those lists before it calls
      // this, and by then the pointer in the block header is stale and must not be followed.
      case kListBlock: TempStreamFree(BlockHeaderOf(node)->extra.xdata); TempStreamFree(BlockHeaderOf(node)->header.reactors); break;
      // Records of other tables, such as the classes, have no streams freed here; only their list
      // goes.
      default: break;
    }
  }
  ListFree(drawing->lists[table]);
  drawing->lists[table] = nullptr;
}

// ---- The default records ----

i16 AddByBlockByLayerLinetypes(Drawing* drawing, const Handle* handles) {
  // Both handles are also kept in the drawing, so the two special linetypes can be recognised
  // without a search by name.
  drawing->byBlockLinetype = Take(drawing, handles, kIndexByBlock);
  if (!StoreLinetype(drawing, "BYBLOCK", drawing->byBlockLinetype, kAtEnd, "")) return 0;
  drawing->byLayerLinetype = Take(drawing, handles, kIndexByLayer);
  return StoreLinetype(drawing, "BYLAYER", drawing->byLayerLinetype, kAtEnd, "");
}

// Goes to the front while BYBLOCK and BYLAYER were added at the end, so in a new drawing the list
// reads CONTINUOUS, BYBLOCK, BYLAYER.
i16 AddDefaultLinetypes(Drawing* drawing, const Handle* handles) {
  return StoreLinetype(drawing, "CONTINUOUS", Take(drawing, handles, kIndexContinuous), kAtFront, "Solid line");
}

i16 AddDefaultLayer(Drawing* drawing, const Handle* handles) {
  LayerRecord record;
  LayerRecordDefaults(drawing, &record);
  Name(record.name, sizeof record.name, "0");
  record.handle = Take(drawing, handles, kIndexLayer);
  return StoreDefault(drawing, kListLayer, record, kAtFront);
}

// Takes its view from the drawing's header, which therefore has to be allocated and filled before
// this runs. With the default header the result is a plan view centred on (6.591288, 4.579184) and
// 9.158369 high. The name *ACTIVE is the one DXF gives to the viewport configuration in use.
i16 AddDefaultViewport(Drawing* drawing, const Handle* handles) {
  VportRecord record;
  ViewportRecordDefaults(&record);
  Name(record.name, sizeof record.name, "*ACTIVE");
  const HeaderRecord& header = *drawing->header;
  record.viewCentre[0] = header.viewctr[0];
  record.viewCentre[1] = header.viewctr[1];
  record.viewHeight = header.viewsize;
  // The length is that of the destination, so viewDirection must not grow beyond the three doubles
  // of viewdir.
  std::memcpy(record.viewDirection, header.viewdir, sizeof record.viewDirection);
  record.viewTwist = header.viewtwist;
  record.handle = Take(drawing, handles, kIndexViewport);
  return StoreDefault(drawing, kListVport, record, kAtFront);
}

// Extended data names the application it belongs to, and that name has to be in this table; ACAD
// is the one AutoCAD itself uses.
i16 AddDefaultAppId(Drawing* drawing, const Handle* handles) {
  AppIdRecord record;
  AppIdRecordDefaults(&record);
  Name(record.name, sizeof record.name, "ACAD");
  record.handle = Take(drawing, handles, kIndexAppId);
  return StoreDefault(drawing, kListAppId, record, kAtFront);
}

// The font file is named without an extension; txt is AutoCAD's plain stroke font.
i16 AddDefaultTextStyle(Drawing* drawing, const Handle* handles) {
  TextStyleRecord record;
  TextStyleRecordDefaults(&record);
  Name(record.name, sizeof record.name, "STANDARD");
  Name(record.fontFile, sizeof record.fontFile, "txt");
  record.handle = Take(drawing, handles, kIndexTextStyle);
  return StoreDefault(drawing, kListStyle, record, kAtFront);
}

i16 AddDefaultDimStyle(Drawing* drawing, const Handle* handles) {
  DimStyleRecord record;
  DimStyleRecordDefaults(drawing, &record);
  Name(record.name, sizeof record.name, "STANDARD");
  record.handle = Take(drawing, handles, kIndexDimStyle);
  return StoreDefault(drawing, kListDimStyle, record, kAtFront);
}

i16 AddDefaultClasses(Drawing* drawing) {
  struct DefaultClass {
    const char* name;
    const char* className;
    const char* application;
    u16 flags90, flags280, flags281;
  };
  // The quotation marks inside some application names are part of the stored text. The last column
  // is 498 for the four entity classes at the top and 499 for the object classes after them.
  static constexpr DefaultClass kClasses[] = {
      {"LWPOLYLINE", "AcDbPolyline", "\"AutoCAD\"", 0, 0, 498},
      {"IMAGE", "AcDbRasterImage", "ISM", 127, 0, 498},
      {"OLE2FRAME", "AcDbOle2Frame", "\"\"", 0, 0, 498},
      {"HATCH", "AcDbHatch", "\"ACAD_SEDONA\"", 0, 0, 498},
      {"DICTIONARYVAR", "AcDbDictionaryVar", "\"AutoCAD\"", 0, 0, 499},
      {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, 0, 499},
      {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, 0, 499},
      {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, 0, 499},
      {"IDBUFFER", "AcDbIdBuffer", "\"Acad\"", 0, 0, 499},
      {"SPATIAL_FILTER", "AcDbSpatialFilter", "\"Acad\"", 0, 0, 499},
      {"XRECORD", "AcDbXrecord", "\"<Built In>\"", 0, 0, 499},
      {"SORTENTSTABLE", "AcDbSortentsTable", "\"AutoCAD\"", 0, 0, 499},
      {"LAYER_INDEX", "AcDbLayerIndex", "\"Acad\"", 0, 0, 499},
      {"SPATIAL_INDEX", "AcDbSpatialIndex", "\"Acad\"", 0, 0, 499},
      {"OBJECT_PTR", "CAseDLPNTableRecord", "\"ASE-LPNTableRecord\"", 1, 0, 499},
  };
  // The call passes flags281 before flags280, the reverse of the table's columns, so take care
  // when changing either. Classes added before a failure stay in the drawing and go when it is
  // closed.
  for (const DefaultClass& c : kClasses)
    if (!AddClass(drawing, c.name, c.className, c.application, c.flags90, c.flags281, c.flags280)) return 0;
  return 1;
}

// Stores four linked objects: the named-object dictionary points to the group and multiline-style
// dictionaries, and the latter to the STANDARD style. In return each of the three lower objects
// names its parent as a reactor. All four handles are taken before anything is stored, because the
// dictionaries refer to objects that come later.
i16 CreateDefaultObjects(Drawing* drawing, HeaderRecord* header, const Handle* handles) {
  drawing->namedObjectDictionary = Take(drawing, handles, kIndexNamedObjects);
  drawing->groupDictionary = Take(drawing, handles, kIndexGroupDictionary);
  drawing->mlineStyleDictionary = Take(drawing, handles, kIndexMlineDictionary);
  const Handle mlineStyle = Take(drawing, handles, kIndexMlineStyle);
  ObjectHeader object{};
  ObjectData data{};
  // Starts the next object from a fresh header, which drops the pointers to the previous object's
  // streams; those now belong to the stored object, and a later abandon would otherwise free them
  // too. The type is set before ObjectRecordDefaults receives the header.
  auto start = [&](i16 type, const Handle& handle) {
    object = ObjectHeader{};
    object.type = type;
    ObjectRecordDefaults(drawing, &object, &data);
    object.handle = handle;
  };
  // Removes all objects of the drawing, not just those made here, so this function suits only a
  // drawing that has no others worth keeping.
  auto fail = [&] {
    FreeObjects(drawing);
    return i16(0);
  };
  // The streams made for an object that never got stored go first.
  auto abandon = [&] {
    // For failures before AddOwned is called. After AddOwned has returned false the streams are
    // already gone, so those paths use fail instead; mixing the two would free them twice.
    FreeObjectStreams(drawing, &object, &data);
    return fail();
  };
  auto entry = [](const char* name, const Handle& handle) {
    DictionaryEntry e{};
    Name(e.name, sizeof e.name, name);
    e.handle = handle;
    return e;
  };
  start(kObjectDictionary, drawing->namedObjectDictionary);
  data.dictionary.entries = EntryStream({entry("ACAD_GROUP", drawing->groupDictionary),
                                         entry("ACAD_MLINESTYLE", drawing->mlineStyleDictionary)});
  // Must equal the number of entries written to the stream above.
  data.dictionary.count = 2;
  if (!data.dictionary.entries) return abandon();
  if (!AddOwned(drawing, object, data)) return fail();

  // No entries are written, so the group dictionary starts out empty.
  start(kObjectDictionary, drawing->groupDictionary);
  object.reactors = HandleStream(drawing->namedObjectDictionary);
  object.reactorCount = 1;
  if (!object.reactors) return abandon();
  if (!AddOwned(drawing, object, data)) return fail();

  start(kObjectDictionary, drawing->mlineStyleDictionary);
  data.dictionary.entries = EntryStream({entry("STANDARD", mlineStyle)});
  data.dictionary.count = 1;
  object.reactors = HandleStream(drawing->namedObjectDictionary);
  object.reactorCount = 1;
  // Both streams are tested together, so when just one could be made, abandon still frees it.
  if (!data.dictionary.entries || !object.reactors) return abandon();
  if (!AddOwned(drawing, object, data)) return fail();

  start(kObjectMlineStyle, mlineStyle);
  Name(data.mlineStyle.name, sizeof data.mlineStyle.name, "STANDARD");
  object.reactors = HandleStream(drawing->mlineStyleDictionary);
  object.reactorCount = 1;
  // Sets the header's current multiline style directly from the handle just taken, without a
  // lookup by name.
  header->current.mlineStyle = mlineStyle;
  data.mlineStyle.elements = TempStreamNew();
  TempStream* writer = data.mlineStyle.elements ? TempStreamOpenWrite(data.mlineStyle.elements) : nullptr;
  bool written = writer != nullptr;
  // Two lines, half a unit to each side of the path, so the multiline is 0.5 - (-0.5) = 1 unit
  // wide at scale 1. Colour 256 is BYLAYER.
  for (double offset : {0.5, -0.5}) {
    const MlineElement element{256, 0x7FFF, {}, offset};
    written = written && TempStreamWrite(writer, &element, sizeof element);
  }
  if (writer) written = TempStreamCloseWrite(writer) && written;
  if (!written || !object.reactors) return abandon();
  if (!AddOwned(drawing, object, data)) return fail();
  return 1;
}

// Makes the model-space and paper-space blocks, each with an empty entity list. An empty handle
// asks for a new one; a given handle is used as it stands. The drawing and the block header both
// point to the same list, which CloseDrawing has to allow for.
i16 CreateDefaultBlocks(Drawing* drawing, const Handle& modelSpace, const Handle& paperSpace,
                        const Handle& modelDictionary, const Handle& paperDictionary) {
  struct Layout {
    const char* name;
    Handle handle;
    Handle dictionary;
    StorageList** list;
    i32 extra;
  } layouts[2] = {{"*MODEL_SPACE", modelSpace, modelDictionary, &drawing->modelSpace, drawing->blockRecordExtras[0]},
                  {"*PAPER_SPACE", paperSpace, paperDictionary, &drawing->paperSpace, drawing->blockRecordExtras[1]}};
  for (int i = 0; i < 2; ++i) {
    Layout& layout = layouts[i];
    if (layout.handle == Handle{}) NextHandle(drawing, &layout.handle);
    StorageList* list = ListNew();
    StoredBlockHeader stored{};
    Name(stored.header.name, sizeof stored.header.name, layout.name);
    stored.header.handle = layout.handle;
    stored.header.word = -1;
    stored.header.xdict = layout.dictionary;
    stored.extra.entities = list;
    stored.extra.recordExtra = layout.extra;
    // A list that did not reach a stored block has no other holder, so it is freed right here. The
    // drawing's own pointer is set only after the store has succeeded.
    if (!list || !StoreTableRecord(layout.handle, &drawing->index, &stored, sizeof stored, drawing->lists[kListBlock],
                                   kAtEnd, nullptr)) {
      ListFree(list);
      if (i == 1) {
        // Deleting the first block may change the context's error, so the code that explains the
        // failure is saved and put back.
        const i32 error = gToolkitContext->error;
        // The model-space list goes with its block.
        DeleteBlockHeader(drawing, layouts[0].handle);
        gToolkitContext->error = error;
      }
      return 0;
    }
    *layout.list = list;
  }
  // NewDrawing passes these very fields by reference. The handles made above went into the copies
  // in layouts, so the test still sees whether the field was empty on entry.
  if (modelSpace == Handle{}) drawing->modelSpaceBlock = layouts[0].handle;
  if (paperSpace == Handle{}) drawing->paperSpaceBlock = layouts[1].handle;
  return 1;
}

// ---- The drawing ----

Drawing* NewDrawing(const Handle* handles) {
  // Clears the code left by an earlier call, so that an error found after a null result belongs to
  // this one.
  gToolkitContext->error = kErrNone;
  Drawing* drawing = AllocDrawing();
  if (!drawing) return nullptr;
  void* block = ToolkitAlloc(sizeof(HeaderRecord));
  if (!block) {
    FailOutOfMemory(kErrNoMemoryNewDrawing);
    CloseDrawing(drawing);
    return nullptr;
  }
  // The memory comes from ToolkitAlloc, so CloseDrawing releases it with ToolkitFree and no
  // destructor runs. That works because the record is made of plain numbers, character arrays and
  // handles.
  drawing->header = new (block) HeaderRecord{};
  // Has to come before the seed and the header handles are set, since it overwrites the entire
  // record.
  HeaderRecordDefaults(drawing->header);
  ResetHandSeed(drawing, drawing->header);
  drawing->loading = 0;
  AssignHeaderHandles(drawing, handles);
  for (int i = 0; i < 4; ++i) drawing->layoutBlockEntities[i] = Take(drawing, handles, kIndexBlockEntities + i);
  // The chain stops at the first step that returns 0. Without a handle table its order also
  // decides which record gets which handle, so moving a step renumbers the records of new
  // drawings.
  const bool made = AddDefaultClasses(drawing) && AddByBlockByLayerLinetypes(drawing, handles) &&
                    AddDefaultLinetypes(drawing, handles) && AddDefaultLayer(drawing, handles) &&
                    AddDefaultViewport(drawing, handles) && AddDefaultAppId(drawing, handles) &&
                    AddDefaultTextStyle(drawing, handles) && AddDefaultDimStyle(drawing, handles) &&
                    CreateDefaultObjects(drawing, drawing->header, handles) &&
                    CreateDefaultBlocks(drawing, drawing->modelSpaceBlock, drawing->paperSpaceBlock, Handle{}, Handle{});
  if (!made) {
    // Whatever was made goes with the drawing.
    const i32 error = gToolkitContext->error;
    // Closing runs many calls that may touch the context's error, hence the saved copy is restored
    // after it.
    CloseDrawing(drawing);
    gToolkitContext->error = error;
    return nullptr;
  }
  // Comes after all default records are stored, since the current records can only be chosen from
  // those present.
  SelectCurrentRecords(drawing, &drawing->header->current);
  // Handles from a table never moved the drawing's seed, so it is set past the largest of them.
  // Without a table NextHandle has kept it up to date. The header's copy is taken last, from the
  // final value.
  if (handles) drawing->handSeed = SeedAfter(handles);
  drawing->header->handseed = drawing->handSeed;
  return drawing;
}

i16 CloseDrawing(Drawing* drawing) {
  // Also serves half-built drawings, as NewDrawing calls it from its failure paths. The drawing
  // pointer is invalid after a result of 1; null gives 0.
  if (!drawing) return 0;
  FreeObjects(drawing);
  // The entity lists of the ordinary blocks, then the two layout lists (held by the last two
  // block headers and by the drawing).
  StorageList* blocks = drawing->lists[kListBlock];
  for (ListNode* node = ListFirst(blocks); node; node = node->next) {
    StorageList* entities = BlockHeaderOf(node)->extra.entities;
    // The layout lists are reachable from their block headers as well as from the drawing.
    // Skipping them here leaves them to the next loop; otherwise they would be freed twice.
    if (entities == drawing->modelSpace || entities == drawing->paperSpace) continue;
    // What the entities own goes first, while the list can still be walked, and then the list
    // itself.
    FreeEntityList(drawing, entities);
    ListFree(entities);
  }
  for (StorageList** layout : {&drawing->modelSpace, &drawing->paperSpace}) {
    FreeEntityList(drawing, *layout);
    ListFree(*layout);
    *layout = nullptr;
  }
  ListFree(drawing->lists[kListViewportEntities]);
  drawing->lists[kListViewportEntities] = nullptr;
  for (TempStream*& stream : drawing->moreWorkStreams) {
    TempStreamFree(stream);
    stream = nullptr;
  }
  // Extended-data references a load left unresolved (it stopped between the objects and the
  // fix-up).
  if (drawing->xdataFixupWriter) TempStreamCloseAppend(drawing->xdataFixupWriter);
  drawing->xdataFixupWriter = nullptr;
  // Freed only after the writer appending to it has been closed; the reader and writer pairs
  // further down keep the same order.
  TempStreamFree(drawing->xdataFixups);
  drawing->xdataFixups = nullptr;
  // The block table may go now because its entity lists were freed above; done earlier, the lists
  // of ordinary blocks would be lost with their headers.
  for (DrawingTable table : {kListBlock, kListDimStyle, kListStyle, kListView, kListAppId, kListUcs, kListVport,
                             kListClass, kListLayer, kListLinetype})
    FreeTableList(drawing, table);
  ListFree(drawing->lists[kListObjects]);
  drawing->lists[kListObjects] = nullptr;
  HandleIndexFreeTree(&drawing->index);
  // A drawing marked noFile skips the close even if its file pointer is set.
  if (!drawing->noFile && drawing->file) BufferedFileClose(drawing->file);
  // The loop variable is a reference to the pointer, so the null is written into the drawing's
  // array and not into a copy.
  for (TempStream*& stream : drawing->workStreams) {
    TempStreamFree(stream);
    stream = nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    // Closes the writer of each pair before freeing the stream with the same index.
    TempStreamCloseWrite(drawing->pendingStreams[i]);
    TempStreamFree(drawing->pendingBlockReferences[i]);
  }
  // The entity loader's buffer of held-back records.
  ToolkitFree(drawing->entityLoad.held);
  ToolkitFree(drawing->entityWalk.visited);
  // The DXF reader's position streams.
  TempStreamCloseRead(drawing->dxfScan.blockReader);
  TempStreamCloseRead(drawing->dxfScan.viewportReader);
  TempStreamFree(drawing->dxfScan.blockPositions);
  TempStreamFree(drawing->dxfScan.viewportPositions);
  // The object map of an R13/R14 file.
  TempStreamCloseRead(drawing->objectMap.reader);
  TempStreamFree(drawing->objectMap.entries);
  // What the R13/R14 reader keeps: the preview pictures and the object pass's list.
  for (TempStream*& picture : drawing->r13read.pictures) TempStreamFree(picture);
  TempStreamCloseRead(drawing->r13read.objectReader);
  TempStreamFree(drawing->r13read.objectList);
  FreeDrawingFonts(drawing);
  // The header and then the drawing go last, because the steps above still read the drawing's
  // fields.
  ToolkitFree(drawing->header);
  ToolkitFree(drawing);
  return 1;
}

}  // namespace toolkit
