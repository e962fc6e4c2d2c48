// A reader slot table of the tests' own: it serves records queued by the test, counts the calls
// of every slot and fails a slot on request, so that the loader's stages can be driven without a
// file. One script is active at a time (the slots are plain routines).
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "EntityLists.h"
#include "EntityRecords.h"
#include "ObjectRecords.h"
#include "ReaderSlotTable.h"
#include "TableRecords.h"
#include "ToolkitContext.h"

namespace toolkittest {

using namespace toolkit;

class ScriptedReader {
 public:
  // Slot numbers as the loader's table has them.
  enum Slot : int {
    kNextObjectKind = 1, kReadDictionary, kReadObject, kReadBlockHeader, kReadBlockRecordName,
    kReadClass, kReadDimStyle, kReadEntity, kReadGroup, kReadHeader, kReadLayer, kReadLinetype,
    kReadMlineStyle, kReadAppId, kReadTextStyle, kReadUcs, kReadView, kReadVport,
    kReadViewportEntity, kStartBlockEntities, kStartBlockHeaders, kStartClasses, kStartDimStyles,
    kStartLayoutEntities, kStartLayers, kStartLinetypes, kStartMlineStyles, kStartObjects,
    kUnused29, kStartAppIds, kStartTextStyles, kStartUcss, kStartViews, kStartViewportEntities,
    kStartVports, kSlotCount
  };

  // An entity with the references a DXF reader leaves beside it by name.
  struct Entity {
    EntityHeader header;
    EntityData data;
    std::string layer = "0", linetype, textStyle, block, dimStyle;
    u8 xdata = 0;           // served as empty extended data
    i32 filePosition = 0;   // an R12-family entity's place in its file
  };
  struct Object {
    u16 kind;
    ObjectHeader head;
    ObjectData data;
  };

  ScriptedReader() {
    active = this;
    table.nextObjectKind = [](Drawing*) -> u16 {
      if (!active->Enter(kNextObjectKind)) return 0;
      return active->objects.empty() ? u16(0) : active->objects.front().kind;
    };
    table.readDictionary = ServeObject<kReadDictionary>;
    table.readObject = ServeObject<kReadObject>;
    table.readGroup = ServeObject<kReadGroup>;
    table.readMlineStyle = ServeObject<kReadMlineStyle>;
    table.readBlockHeader = Serve<BlockHeader, kReadBlockHeader, &ScriptedReader::blockHeaders>;
    table.readBlockRecordName = [](Drawing*, BlockRecordEntry* r) { return Take(kReadBlockRecordName, active->blockRecords, r); };
    table.readClass = [](Drawing*, ClassRecord* r) { return Take(kReadClass, active->classes, r); };
    table.readDimStyle = Serve<DimStyleRecord, kReadDimStyle, &ScriptedReader::dimStyles>;
    table.readEntity = [](Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata) -> i16 {
      if (active->onRead) active->onRead(drawing, kReadEntity);
      Entity entity;
      if (!Take(kReadEntity, active->entities, &entity)) return 0;
      *header = entity.header;
      std::memcpy(static_cast<void*>(data), &entity.data, sizeof entity.data);
      *xdata = entity.xdata;
      gToolkitContext->xdataLength = 0;
      EntityScratch& scratch = gToolkitContext->entity;
      scratch.filePosition = entity.filePosition;
      const auto name = [](char (&to)[33], const std::string& from) { std::snprintf(to, sizeof to, "%s", from.c_str()); };
      name(scratch.layer, entity.layer);
      name(scratch.linetype, entity.linetype);
      name(scratch.textStyle, entity.textStyle);
      name(scratch.block, entity.block);
      name(scratch.dimStyle, entity.dimStyle);
      return 1;
    };
    table.readHeader = [](Drawing* drawing) -> i16 {
      if (!active->Enter(kReadHeader)) return 0;
      if (active->onHeader) active->onHeader(drawing);
      return 1;
    };
    table.readLayer = Serve<LayerRecord, kReadLayer, &ScriptedReader::layers>;
    table.readLinetype = Serve<LinetypeRecord, kReadLinetype, &ScriptedReader::linetypes>;
    table.readAppId = Serve<AppIdRecord, kReadAppId, &ScriptedReader::appIds>;
    table.readTextStyle = Serve<TextStyleRecord, kReadTextStyle, &ScriptedReader::textStyles>;
    table.readUcs = Serve<UcsRecord, kReadUcs, &ScriptedReader::ucss>;
    table.readView = Serve<ViewRecord, kReadView, &ScriptedReader::views>;
    table.readVport = Serve<VportRecord, kReadVport, &ScriptedReader::vports>;
    table.readViewportEntity = [](Drawing*, ViewportEntityRecord* r) { return Take(kReadViewportEntity, active->viewportEntities, r); };
    table.startBlockEntities = Start<kStartBlockEntities>;
    table.startBlockHeaders = Start<kStartBlockHeaders>;
    table.startClasses = Start<kStartClasses>;
    table.startDimStyles = Start<kStartDimStyles>;
    table.startLayoutEntities = Start<kStartLayoutEntities>;
    table.startLayers = Start<kStartLayers>;
    table.startLinetypes = Start<kStartLinetypes>;
    table.startMlineStyles = Start<kStartMlineStyles>;
    table.startObjects = Start<kStartObjects>;
    table.startAppIds = Start<kStartAppIds>;
    table.startTextStyles = Start<kStartTextStyles>;
    table.startUcss = Start<kStartUcss>;
    table.startViews = Start<kStartViews>;
    table.startViewportEntities = Start<kStartViewportEntities>;
    table.startVports = Start<kStartVports>;
  }
  ~ScriptedReader() { active = nullptr; }
  ScriptedReader(const ScriptedReader&) = delete;
  ScriptedReader& operator=(const ScriptedReader&) = delete;

  // The slot fails (answers 0 with the error number set) at its n-th call, counted from 1.
  void FailAt(Slot slot, int call, i32 error = 0) {
    failAt[slot] = call;
    failError[slot] = error;
  }

  ReaderSlotTable table{};
  // What the header slot does besides answering (the counts it announces, the version).
  std::function<void(Drawing*)> onHeader;
  // What the entity and table-record slots do before serving (the file position they leave,
  // the Handles a block reader leaves in the drawing).
  std::function<void(Drawing*, Slot)> onRead;
  std::array<int, kSlotCount> calls{};
  std::deque<BlockHeader> blockHeaders;
  std::deque<BlockRecordEntry> blockRecords;
  std::deque<ClassRecord> classes;
  std::deque<DimStyleRecord> dimStyles;
  std::deque<Entity> entities;
  std::deque<LayerRecord> layers;
  std::deque<LinetypeRecord> linetypes;
  std::deque<AppIdRecord> appIds;
  std::deque<TextStyleRecord> textStyles;
  std::deque<UcsRecord> ucss;
  std::deque<ViewRecord> views;
  std::deque<VportRecord> vports;
  std::deque<ViewportEntityRecord> viewportEntities;
  std::deque<Object> objects;

 private:
  static inline ScriptedReader* active = nullptr;

  i16 Enter(int slot) {
    ++calls[slot];
    if (failAt[slot] != 0 && calls[slot] == failAt[slot]) {
      if (failError[slot] != 0) gToolkitContext->error = failError[slot];
      return 0;
    }
    return 1;
  }
  template <typename Record>
  static i16 Take(int slot, std::deque<Record>& queue, Record* out) {
    if (!active->Enter(slot) || queue.empty()) return 0;
    *out = queue.front();
    queue.pop_front();
    return 1;
  }
  template <typename Record, int slot, std::deque<Record> ScriptedReader::*queue>
  static i16 Serve(Drawing* drawing, Record* record, u8* xdata) {
    *xdata = 0;
    if (active->onRead) active->onRead(drawing, Slot(slot));
    return Take(slot, active->*queue, record);
  }
  template <int slot>
  static i16 ServeObject(Drawing*, ObjectHeader* head, ObjectData* data, u8* xdata) {
    Object object;
    *xdata = 0;
    if (!Take(slot, active->objects, &object)) return 0;
    *head = object.head;
    *data = object.data;
    return 1;
  }
  template <int slot>
  static i16 Start(Drawing*) {
    return active->Enter(slot);
  }

  std::array<int, kSlotCount> failAt{};
  std::array<i32, kSlotCount> failError{};
};

}  // namespace toolkittest
