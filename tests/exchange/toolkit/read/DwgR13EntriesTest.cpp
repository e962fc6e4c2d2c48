// Table entries and objects of R13/R14 files written by the toolkit, read back through the DWG
// slots: the cases each kind of entry and object has, and entries of the wrong type refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BitStreams.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include <memory>
#include "DwgFormat.h"
#include "DwgR13ObjectReaders.h"
#include "DwgR13ReadSupport.h"
#include "DwgR13TestSupport.h"
#include "DwgR13FileSections.h"
#include "DwgReadHeader.h"
#include "DwgTableSlots.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "ObjectMap.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "TableLoadStages.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

namespace {

using namespace toolkit;
using namespace toolkittest;
using toolkit::Handle;

// Checks that table entries and objects survive a trip through a file: a drawing is built in
// memory, changed by the test, saved as AC1012 or AC1014, and opened again with its header read.
// The tests then run the slots or the load stages on the reopened drawing and compare what comes
// back with what was put in. Handles link the two halves, since the source drawing is gone once
// the file is written. Other tests give the readers wrong types, impossible counts, shortened
// objects and refused allocations, and check the error number or the balance of live blocks.
TempStream* BytesStream(const std::vector<u8>& bytes) {
  TempStream* stream = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(stream);
  for (u8 b : bytes) TempStreamWriteByte(writer, b);
  TempStreamCloseWrite(writer);
  return stream;
}

class DwgR13EntriesTest : public ::testing::Test {
 protected:
  // The all-types drawing, changed, saved as the version and opened with its header read.
  std::unique_ptr<OpenedDwg> Open(i16 version, const std::function<void(Drawing*)>& change) {
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    // Called without a test for empty, so a caller with nothing to change passes a lambda that
    // does nothing; an empty std::function would throw here.
    change(source.get());
    SaveAs(source.get(), version, folder_.Path("entries.dwg"));
    auto opened = std::make_unique<OpenedDwg>(folder_.Path("entries.dwg"));
    EXPECT_EQ(DwgReadHeader(opened->get()), 1) << gToolkitContext->error;
    return opened;
  }
  // Adds an object of the type, filled, under a new handle; the handle.
  static Handle AddFilled(Drawing* d, i16 type, const std::function<void(ObjectData&)>& fill) {
    ObjectHeader header{};
    static ObjectData data;
    // The record is static and keeps the last call's contents, stream pointers included, so it is
    // zeroed before each fill; a fill then sets just the fields its case needs.
    std::memset(&data, 0, sizeof data);
    header.type = type;
    NextHandle(d, &header.handle);
    fill(data);
    EXPECT_EQ(AddObject(d, header, data), 1);
    return header.handle;
  }
  StartedToolkit toolkit_;
  vltest::TempFolder folder_;
};

// The object read back with the handle, after the classes and objects stages; found or not.
bool ObjectRead(Drawing* d, const Handle& handle, ObjectHeader* header, ObjectData* data) {
  // Starts again from the first object, so the result does not depend on how far an earlier walk
  // got. Each step reuses header and data, so they hold the wanted object just when true is
  // returned.
  RewindObjects(d);
  while (GetNextObject(d, header, data))
    if (header->handle == handle) return true;
  return false;
}

struct ObjectCase {
  const char* name;
  std::function<Handle(Drawing*)> add;  // to the drawing saved: the object's handle
  std::function<void(const ObjectHeader&, const ObjectData&)> check;
};

TEST_F(DwgR13EntriesTest, ObjectCases) {
  const std::vector<ObjectCase> cases = {
      {"a multiline style with flags 0x0041, stored as 0x0022",
       [](Drawing* d) {
         return AddFilled(d, kObjectMlineStyle, [](ObjectData& o) {
           std::strcpy(o.mlineStyle.name, "WIDE");
           o.mlineStyle.flags = 0x0041;
           o.mlineStyle.fillColour = 256;
         });
       },
       [](const ObjectHeader&, const ObjectData& data) {
         // Bits 0 and 6 of 0x0041 become bits 1 and 5, giving 0x0022; bits 0, 5, 6 and 9 of 0x0261
         // become bits 1, 6, 5 and 10, giving 0x0462. The object itself must come back as 0x0041,
         // so reading has to undo the exchange made for the file.
         EXPECT_EQ(ExchangeMlineStyleFlags(0x0041), 0x0022);
         EXPECT_EQ(ExchangeMlineStyleFlags(0x0261), 0x0462);
         EXPECT_EQ(data.mlineStyle.flags, 0x0041);
       }},
      {"a spatial filter without a front clip",
       [](Drawing* d) {
         return AddFilled(d, SpatialFilterClassNumber(d), [](ObjectData& o) {
           SpatialFilterData& f = o.spatialFilter;
           // Two points of two doubles each: the four doubles of 8 bytes are the 32 bytes expected
           // in the boundary stream after reading.
           f.count = 2;
           f.boundary = nullptr;
           f.boundary = TempStreamNew();
           TempStream* w = TempStreamOpenWrite(f.boundary);
           for (double v : {0.0, 0.0, 4.0, 3.0}) TempStreamPutDouble(w, v);
           TempStreamCloseWrite(w);
           f.extrusion[2] = 1;
           f.display = 1;
           f.frontClip = 0;
           f.front = 7.0;  // not written
           f.backClip = 1;
           f.back = 2.5;
           f.inverse[3][2] = 9.0;
           f.clip[0][0] = 1.0;
         });
       },
       [](const ObjectHeader&, const ObjectData& data) {
         const SpatialFilterData& f = data.spatialFilter;
         EXPECT_EQ(f.count, 2);
         EXPECT_EQ(StreamBytes(f.boundary).size(), 32u);
         EXPECT_EQ(f.frontClip, 0);
         // The 7.0 set before saving must not come back, because frontClip is 0; the back
         // distance, whose flag is 1, keeps its 2.5.
         EXPECT_EQ(f.front, 0.0);
         EXPECT_EQ(f.backClip, 1);
         EXPECT_EQ(f.back, 2.5);
         EXPECT_EQ(f.inverse[3][2], 9.0);
         EXPECT_EQ(f.clip[0][0], 1.0);
       }},
      {"an identifier buffer of 3 identifiers",
       [](Drawing* d) {
         return AddFilled(d, IdBufferClassNumber(d), [](ObjectData& o) {
           o.idBuffer.count = 3;
           o.idBuffer.handles = TempStreamNew();
           TempStream* w = TempStreamOpenWrite(o.idBuffer.handles);
           for (std::uint64_t h : {0x21u, 0x22u, 0x23u}) TempStreamWriteHandle(w, HandleFromValue(h));
           TempStreamCloseWrite(w);
         });
       },
       [](const ObjectHeader&, const ObjectData& data) {
         EXPECT_EQ(data.idBuffer.count, 3);
         EXPECT_EQ(StreamBytes(data.idBuffer.handles).size(), 24u);
       }},
      {"an XRECORD of 10 data bytes",
       [](Drawing* d) {
         return AddFilled(d, XRecordClassNumber(d), [](ObjectData& o) {
           // The size counts bits, not bytes: 10 bytes are 80.
           o.xrecord.dataSize = 80;
           o.xrecord.data = BytesStream({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
         });
       },
       [](const ObjectHeader&, const ObjectData& data) {
         EXPECT_EQ(data.xrecord.dataSize, 80);
         EXPECT_EQ(StreamBytes(data.xrecord.data), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
       }},
      {"an object of a class the toolkit does not know",
       [](Drawing* d) {
         const i16 number = AddClass(d, "VL_STAMP", "VlStamp", "Velmora", 0, kProxyObject, 1);
         return AddFilled(d, number, [](ObjectData& o) {
           // 12 bits fill the first byte and the upper half of the second, so 0xC0 carries data in
           // its high four bits alone; the low four are zero here and must be zero when read back.
           o.proxy.dataSize = 12;
           o.proxy.data = BytesStream({0xAB, 0xC0});
         });
       },
       [](const ObjectHeader& header, const ObjectData& data) {
         // Types from 500 up are class numbers in DWG files, so the object must still belong to a
         // class and not to a built-in type.
         EXPECT_GE(header.type, 500);
         EXPECT_EQ(data.proxy.dataSize, 12);
         EXPECT_EQ(StreamBytes(data.proxy.data), (std::vector<u8>{0xAB, 0xC0}));
       }},
  };
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    for (const ObjectCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + kVersionStrings[version]);
      Handle handle{};
      auto d = Open(version, [&](Drawing* source) { handle = c.add(source); });
      ASSERT_EQ(LoadClasses(d->get()), 1) << gToolkitContext->error;
      ASSERT_EQ(LoadObjects(d->get()), 1) << gToolkitContext->error;
      ObjectHeader header{};
      ObjectData data{};
      ASSERT_TRUE(ObjectRead(d->get(), handle, &header, &data));
      c.check(header, data);
    }
  }
}

TEST_F(DwgR13EntriesTest, ObjectSlotsRefuseObjectsOfAnotherType) {
  Handle group{};
  auto d = Open(kVersionAC1014, [&](Drawing* source) {
    group = AddFilled(source, kObjectGroup, [](ObjectData& o) { std::strcpy(o.group.description, "g"); });
  });
  using Slot = i16 (*)(Drawing*, ObjectHeader*, ObjectData*, u8*);
  // Each slot is given an object it does not read: the dictionary slot a group, the other two a
  // dictionary.
  const std::pair<Slot, Handle> cases[] = {{DwgReadDictionary, group},
                                           {DwgReadMlineStyle, (*d)->namedObjectDictionary},
                                           {DwgReadGroup, (*d)->namedObjectDictionary}};
  for (const auto& [slot, handle] : cases) {
    ASSERT_EQ(SeekObjectByHandle(d->get(), handle), 1);
    ObjectHeader header{};
    ObjectData data{};
    u8 xdata = 0;
    EXPECT_EQ(slot(d->get(), &header, &data, &xdata), 0);
    EXPECT_EQ(gToolkitContext->error, kErrObjectTypeMismatch);
    FreeObjectStreams(d->get(), &header, &data);
  }
}

// A reactor count is believed only as far as the object's bits can hold that many handles.
TEST_F(DwgR13EntriesTest, ReactorCountsBeyondTheDataAreRefused) {
  const u8 bytes[8] = {0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // A handle takes at least its code byte, so 64 bits hold at most 8. Two fit (0x01 0x05, then
  // 0x00), 9 is one too many, and 1 << 30 handles of 8 bits need 2^33 bits, which would wrap to 0
  // in 32 bits and slip past a check made in that width.
  for (i32 count : {2, 9, 1 << 30}) {
    BitsBack back(bytes, sizeof bytes);
    ObjectHeader header{};
    header.reactorCount = count;
    const i16 read = ReadObjectReactors(&header);
    EXPECT_EQ(read, count <= 8 ? 1 : 0) << count;
    EXPECT_EQ(header.reactors != nullptr, count <= 8) << count;
    TempStreamFree(header.reactors);
  }
}

// Every object the object pass reads, cut short after each byte and with each of its allocations
// refused, into records still holding the bytes of whatever was read before: after a failure
// the stage frees what the records name (as it does), which must be only what the reader made.
TEST_F(DwgR13EntriesTest, EveryObjectFailureFreesOnlyWhatTheReaderMade) {
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    SCOPED_TRACE(kVersionStrings[version]);
    auto d = Open(version, [](Drawing*) {});
    Drawing* drawing = d->get();
    ASSERT_EQ(LoadClasses(drawing), 1) << gToolkitContext->error;
    ASSERT_EQ(DwgCollectObjectHandles(drawing), 1) << gToolkitContext->error;
    std::vector<std::pair<u16, u32>> objects;  // kind, file position
    // After each step the file stands at the size word of the object found, so the position
    // recorded is where that object starts; kind 0 ends the walk.
    for (u16 kind = 0; (kind = DwgNextObjectKind(drawing)) != 0;)
      objects.emplace_back(kind, BufferedFileTell(drawing->file));
    ASSERT_GT(objects.size(), 4u);
    const std::vector<u8> bytes = ReadBytes(folder_.Path("entries.dwg"));
    const std::string cut = folder_.Path("cut.dwg");
    for (const auto& object : objects) {
      const auto kind = object.first;
      const auto start = object.second;
      SCOPED_TRACE(testing::Message() << "the object of kind " << kind << " at " << start);
      // The size is a little-endian word: bytes 0x34 0x12 mean 0x1234, or 4660. A set top bit
      // would mean that another word follows, so the assertion makes sure that the two bytes
      // patched below are the whole size.
      const u16 size = u16(bytes[start] | bytes[start + 1] << 8);
      ASSERT_EQ(size & 0x8000, 0);
      // One read of the object with its size cut to `keep` and the allocations after the
      // first `allocations` refused (-1: none); its result.
      const auto attempt = [&](u16 keep, long allocations) {
        std::vector<u8> changed = bytes;
        changed[start] = u8(keep);
        changed[start + 1] = u8(keep >> 8);
        WriteBytes(cut, changed);
        BufferedFileClose(drawing->file);
        drawing->file = BufferedFileOpen(cut.c_str());
        BufferedFileSeek(drawing->file, i32(start), 0);
        // Counted after the file is reopened and before allocations are refused, so that the
        // refusals and the comparison concern the reader and not the opening of the file.
        const long live = ToolkitLiveBlocks();
        FailToolkitAllocAfter(allocations, true);
        ObjectHeader head{};
        static ObjectData data;
        // Filling with 0xBE makes each pointer in the records non-null and meaningless. A reader
        // that failed before clearing its stream fields would leave them for FreeObjectStreams to
        // follow.
        std::memset(&head, 0xBE, sizeof head);
        std::memset(&data, 0xBE, sizeof data);
        u8 xdata = 0;
        i16 read = 0;
        if (kind == kObjectKindDictionary) {
          read = DwgReadDictionary(drawing, &head, &data, &xdata);
        } else if (kind == kObjectKindMlineStyle) {
          read = DwgReadMlineStyle(drawing, &head, &data, &xdata);
        } else if (kind == kObjectKindGroup) {
          read = DwgReadGroup(drawing, &head, &data, &xdata);
        } else {
          // The custom reader finds the type in the header, which the fill has just overwritten;
          // the three fixed kinds are read without it.
          head.type = i16(kind);
          read = DwgReadCustomObject(drawing, &head, &data, &xdata);
        }
        FailToolkitAllocAfter(-1);
        FreeObjectStreams(drawing, &head, &data);
        // A higher count means that a block the reader made could not be reached from the records,
        // a lower one that something it did not make was freed.
        EXPECT_EQ(ToolkitLiveBlocks(), live) << "size " << keep << ", " << allocations << " allocations";
        return read;
      };
      const long before = ToolkitAllocCount();
      // The full read must succeed first, and the allocations counted over it set the length of
      // the last loop: with 3 of them, k takes 0, 1 and 2, so each in turn is the first refused.
      // The later results are ignored, as the block balance inside each attempt is what is tested.
      ASSERT_EQ(attempt(size, -1), 1) << gToolkitContext->error;
      const long allocations = ToolkitAllocCount() - before;
      for (u16 keep = 0; keep < size; ++keep) attempt(keep, -1);
      for (long k = 0; k < allocations; ++k) attempt(size, k);
    }
  }
}

struct TableCase {
  const char* name;
  std::function<void(Drawing*)> change;  // of the drawing saved
  std::function<void(Drawing*)> check;   // of the drawing read, its header read
};

TEST_F(DwgR13EntriesTest, TableCases) {
  const std::vector<TableCase> cases = {
      {"a layer that is off",
       [](Drawing* d) {
         LayerRecord off;
         LayerRecordDefaults(d, &off);
         std::strcpy(off.name, "OFF");
         // The sign carries the off state and the rest the colour: -5 is colour 5 on a layer
         // switched off, and both must survive the file.
         off.colour = -5;
         NextHandle(d, &off.handle);
         ASSERT_EQ(AddLayerRecord(d, off), 1);
       },
       [](Drawing* d) {
         ASSERT_EQ(DwgStartLayers(d), 1);
         bool found = false;
         for (i32 i = 0; i < d->announced[kCountLayers]; ++i) {
           LayerRecord layer{};
           u8 xdata = 0;
           ASSERT_EQ(DwgReadLayerRecord(d, &layer, &xdata), 1) << gToolkitContext->error;
           TempStreamFree(layer.reactors);
           if (std::strcmp(layer.name, "OFF") != 0) continue;
           found = true;
           EXPECT_EQ(layer.colour, -5);
         }
         EXPECT_TRUE(found);
       }},
      {"a table whose entries are of another type",
       [](Drawing*) {},
       [](Drawing* d) {
         // Aims the layer table at the linetype entries. Starting the table still succeeds; the
         // mismatch is found when the first entry is read as a layer.
         d->controls[kControlLayer] = d->controls[kControlLinetype];
         ASSERT_EQ(DwgStartLayers(d), 1);
         LayerRecord layer{};
         u8 xdata = 0;
         EXPECT_EQ(DwgReadLayerRecord(d, &layer, &xdata), 0);
         EXPECT_EQ(gToolkitContext->error, kErrObjectTypeMismatch);
       }},
      {"viewport-entity headers numbered along their chain",
       [](Drawing* d) { AddPaperViewports(d, {{0x900, 2}, {0x901, 1}}, 1); },
       [](Drawing* d) {
         ASSERT_EQ(d->announced[kCountViewportEntities], 3);
         ASSERT_EQ(DwgStartViewportEntities(d), 1) << gToolkitContext->error;
         std::vector<std::pair<std::uint64_t, i16>> read;
         for (int i = 0; i < 3; ++i) {
           ViewportEntityRecord record{};
           ASSERT_EQ(DwgReadViewportEntityRecord(d, &record), 1) << gToolkitContext->error;
           read.emplace_back(HandleValue(record.entity), record.data.status);
         }
         // The first after the start is numbered 0 (the writer lists the status-1 viewport's header
         // first and an empty header, which names no viewport, last); the others by their place
         // in the chain, which runs from the status-1 viewport on; the empty header is off.
         EXPECT_EQ(read, (std::vector<std::pair<std::uint64_t, i16>>{{0x901, 0}, {0x900, 2}, {0, 0}}));
       }},
  };
  // Each case gets a newly written file and a new drawing, so a control handle replaced in one
  // case cannot reach the next.
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    for (const TableCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + kVersionStrings[version]);
      auto d = Open(version, c.change);
      c.check(d->get());
    }
  }
}

}  // namespace
