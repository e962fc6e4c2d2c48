// Class entities and the CLASSES and OBJECTS sections: own groups, proxy and zombie forms, proxy
// data written back as groups, and each object kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfCustomEntities.h"
#include "DxfFormat.h"
#include "DxfObjectsWriter.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "Objects.h"
#include "ProxyEncoding.h"
#include "RichDrawing.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

using Handle = toolkit::Handle;

// Writes single class entities, class records and objects as DXF and checks the groups that come
// out. Most cases go through WriteClassEntity or WriteObjects, which open a session for one
// version, make a new source drawing, let a callback fill or write the record, then close the
// session and parse its text into code and value pairs. Lists such as dictionary entries,
// references and proxy data travel in temporary streams, which are written and closed before the
// writer reads them. The entity helper frees the streams its callback attached, while object
// callbacks free their own. One case saves a whole drawing instead, to see a failure reach the
// caller.
TempStream* Bytes(std::size_t count, u8 value) {
  TempStream* stream = TempStreamNew();
  TempStream* w = TempStreamOpenWrite(stream);
  for (std::size_t i = 0; i < count; ++i) TempStreamWriteByte(w, value);
  TempStreamCloseWrite(w);
  return stream;
}

// The groups a class entity of the type writes after its common ones.
DxfGroups WriteClassEntity(i16 version, const std::function<i16(Drawing*)>& type,
                           const std::function<void(Drawing*, EntityHeader&, EntityData&)>& fill) {
  DxfSession session(version);
  NewDrawingFixture source;
  EntityHeader header{};
  static EntityData data;
  // The record is static and keeps what the previous call left in it, so it is cleared before the
  // callback sets the fields of its type.
  std::memset(&data, 0, sizeof data);
  header.type = type(source.get());
  header.extrusion[2] = 1;
  fill(source.get(), header, data);
  // The class entity writer is called directly, without the common part, so element 0 of the
  // result is already the type's own subclass marker.
  EXPECT_EQ(DxfWriteCustomEntity(source.get(), session.context(), version, &header, &data), 1);
  // Whatever streams the callback hung on the header or the data are released here; a callback
  // must not free them itself.
  FreeEntityStreams(source.get(), &header, &data);
  return ParseGroups(session.Closed());
}

// Values keep their file order and their padding, so a 16-bit 129 is compared as "   129". A code
// that does not occur gives an empty list, which the tests use to prove a group absent.
std::vector<std::string> ValuesOf(const DxfGroups& groups, int code) {
  std::vector<std::string> values;
  for (const auto& group : groups)
    if (group.first == code) values.push_back(group.second);
  return values;
}

TEST(DxfClassEntities, LwPolylineByVersion) {
  auto lw = [](Drawing*, EntityHeader&, EntityData& d) {
    d.lwpolyline.vertexCount = 2;
    // Group 70 holds closed as 1 and linetype generation as 128, hence the 129 expected below.
    d.lwpolyline.flags = kLwClosed | kLwLinetypeGeneration;
    // Four numbers make the two vertices (0, 0) and (1, 1), which has to agree with vertexCount;
    // their X values are the two group 10 values.
    d.lwpolyline.vertices = Doubles({0, 0, 1, 1});
  };
  const DxfGroups own = WriteClassEntity(kVersionAC1014, LwPolylineClassNumber, lw);
  EXPECT_EQ(own[0], (std::pair<int, std::string>{100, "AcDbPolyline"}));
  EXPECT_EQ(ValuesOf(own, 70), std::vector<std::string>{"   129"});
  EXPECT_EQ(ValuesOf(own, 10), (std::vector<std::string>{"0.0", "1.0"}));
  // The same polyline for AC1012 does not keep its own form: it goes out under the zombie marker.
  const DxfGroups zombie = WriteClassEntity(kVersionAC1012, LwPolylineClassNumber, lw);
  EXPECT_EQ(zombie[0], (std::pair<int, std::string>{100, "AcDbZombieEntity"}));
  EXPECT_EQ(ValuesOf(zombie, 90), std::vector<std::string>{"      498"});
}

TEST(DxfClassEntities, ProxyEntitiesCarryTheirChunksAndReferences) {
  const DxfGroups proxy = WriteClassEntity(
      kVersionAC1014, [](Drawing* d) { return AddClass(d, "VL_W", "VlW", "Velmora", 0, kProxyEntity, 1); },
      [](Drawing*, EntityHeader&, EntityData& d) {
        // 300 bytes are more than one 310 group takes, so they are split into 127 + 127 + 46,
        // while group 92 gives the undivided count.
        d.classEntity.graphics = Bytes(300, 0xAB);
        d.classEntity.identifierCount = 1;
        d.classEntity.identifiers = TempStreamNew();
        TempStream* w = TempStreamOpenWrite(d.classEntity.identifiers);
        // Each reference of a proxy entity is a handle followed by one byte; this pair comes out
        // as group 340 with the handle in hexadecimal.
        TempStreamWriteHandle(w, H(0x5E));
        TempStreamWriteByte(w, 2);
        TempStreamCloseWrite(w);
      });
  EXPECT_EQ(proxy[0], (std::pair<int, std::string>{100, "AcDbProxyEntity"}));
  EXPECT_EQ(ValuesOf(proxy, 92), std::vector<std::string>{"      300"});
  std::vector<std::size_t> chunks;
  // A chunk is hexadecimal text with two digits to a byte, so half its length is the number of
  // bytes.
  for (const std::string& chunk : ValuesOf(proxy, 310)) chunks.push_back(chunk.size() / 2);
  EXPECT_EQ(chunks, (std::vector<std::size_t>{127, 127, 46}));
  EXPECT_EQ(ValuesOf(proxy, 340), std::vector<std::string>{"5E"});
}

// A custom-class entity read from a file is written back from its proxy data; its handles come
// from the reference stream.
TEST(DxfClassEntities, CustomClassEntitiesFromTheirProxyData) {
  const DxfGroups custom = WriteClassEntity(
      kVersionAC1014, [](Drawing*) { return i16(kProxyEntity); },
      [](Drawing* drawing, EntityHeader&, EntityData& d) {
        // The ProxyWrite calls name no target: they add to the encoding begun here, until
        // EndProxyEncoding hands over the finished stream. A failed assertion leaves only this
        // callback, not the test.
        ASSERT_EQ(BeginProxyEncoding(drawing), 1);
        // Two longs lead the data, the type and then the class number; after them come items, each
        // a group code followed by its value.
        ProxyWriteLong(kProxyEntity);
        ProxyWriteLong(500);
        const double point[3] = {1, 2, 3};
        ProxyWriteShort(10);
        ProxyWrite3dPoint(point);
        ProxyWriteShort(40);
        ProxyWriteDouble(2.5);
        // Handle codes carry no value in the data. Each 330 takes the next handle of the reference
        // stream, so the first gets 71 and the second 72.
        ProxyWriteShort(330);
        ProxyWriteShort(330);
        ProxyWriteShort(1);
        ProxyWriteText(std::string(900, 't').c_str());
        // A code of 0 ends the items and produces no group of its own.
        ProxyWriteShort(0);
        i32 bits = 0;
        d.classEntity.data = EndProxyEncoding(drawing, &bits);
        d.classEntity.identifierCount = 2;
        d.classEntity.identifiers = TempStreamNew();
        // These references are bare handles, without the extra byte that follows each one in the
        // proxy entity's stream above.
        TempStream* w = TempStreamOpenWrite(d.classEntity.identifiers);
        TempStreamWriteHandle(w, H(0x71));
        TempStreamWriteHandle(w, H(0x72));
        TempStreamCloseWrite(w);
      });
  // One point item under code 10 spreads into the groups 10, 20 and 30, so six items give seven
  // codes once the two 330 are counted.
  EXPECT_EQ(Codes(custom), (std::vector<int>{10, 20, 30, 40, 330, 330, 1}));
  EXPECT_EQ(ValuesOf(custom, 330), (std::vector<std::string>{"71", "72"}));
  // A text longer than the work buffer is cut there.
  EXPECT_EQ(ValuesOf(custom, 1).front(), std::string(711, 't'));
}

TEST(DxfClassEntities, Hatches) {
  auto hatch = [](i16 solid) {
    return [solid](Drawing*, EntityHeader&, EntityData& d) {
      std::strcpy(d.hatch.pattern, solid ? "SOLID" : "ANSI31");
      d.hatch.solid = solid;
      d.hatch.pathCount = 1;
      d.hatch.boundary = TempStreamNew();
      TempStream* w = TempStreamOpenWrite(d.hatch.boundary);
      TempStreamPutLong(w, 1);  // an edge path with one elliptic arc
      TempStreamPutLong(w, 1);
      TempStreamWriteByte(w, 3);
      // Centre (0, 0), major axis (1, 0), ratio 1, then the start and end angles -1 and 1 in
      // radians.
      for (double v : {0.0, 0.0, 1.0, 0.0, 1.0, -1.0, 1.0}) TempStreamPutDouble(w, v);
      TempStreamPutShort(w, 1);
      TempStreamPutLong(w, 0);
      TempStreamCloseWrite(w);
    };
  };
  const DxfGroups solid = WriteClassEntity(kVersionAC1014, HatchClassNumber, hatch(1));
  // A solid fill has no pattern, so the pattern's angle, its double flag and its line count must
  // all be missing.
  EXPECT_TRUE(ValuesOf(solid, 52).empty() && ValuesOf(solid, 77).empty() && ValuesOf(solid, 78).empty());
  const std::vector<std::string> start = ValuesOf(solid, 50), end = ValuesOf(solid, 51);
  ASSERT_EQ(start.size(), 1u);
  ASSERT_EQ(end.size(), 1u);
  // -1 radian is -57.296 degrees, written as 360 - 57.296 = 302.704. The end, 57.296, is written
  // as 417.296, a full turn further, so it stays above the start.
  EXPECT_NEAR(std::stod(start[0]), 302.704, 1e-3);
  EXPECT_NEAR(std::stod(end[0]), 417.296, 1e-3);
  const DxfGroups pattern = WriteClassEntity(kVersionAC1014, HatchClassNumber, hatch(0));
  EXPECT_EQ(ValuesOf(pattern, 52).size() + ValuesOf(pattern, 77).size() + ValuesOf(pattern, 78).size(), 3u);
}

// ---- Classes and objects ----

DxfGroups WriteObjects(i16 version, const std::function<i16(Drawing*, Drawing*)>& write) {
  // The callback gets the source drawing first and the session's context, which receives the
  // output, second. It must return 1, so a writer that leaves something out passes here only if it
  // reports success.
  DxfSession session(version);
  NewDrawingFixture source;
  EXPECT_EQ(write(source.get(), session.context()), 1);
  return ParseGroups(session.Closed());
}

TEST(DxfObjects, ClassesDictionariesStylesAndRecords) {
  const DxfGroups classes = WriteObjects(kVersionAC1014, [](Drawing*, Drawing* c) {
    ClassRecord record{};
    std::strcpy(record.recordName, "VL_W");
    record.itemClassId = kProxyEntity;
    // The flags are written as a signed number, so -1 has to come back as -1 in group 90. The
    // entity item class is what makes group 281 a 1.
    record.proxyFlags = -1;
    return DxfWriteClassEntry(c, &record);
  });
  EXPECT_EQ(ValuesOf(classes, 281), std::vector<std::string>{"     1"});
  EXPECT_EQ(ValuesOf(classes, 90), std::vector<std::string>{"       -1"});

  const DxfGroups dictionary = WriteObjects(kVersionAC1014, [](Drawing* s, Drawing* c) {
    ObjectHeader header{};
    header.handle = H(0x300);
    DictionaryData data{};
    data.count = 2;
    data.entries = TempStreamNew();
    TempStream* w = TempStreamOpenWrite(data.entries);
    DictionaryEntry entry{};
    // The name decides the kind of ownership: this entry's handle is written as hard owner in
    // group 360, while the entry called OTHER gets the soft owner code 350.
    std::strcpy(entry.name, "ACAD_BLKREFS");
    entry.handle = H(0x301);
    WriteDictionaryEntry(w, entry);
    std::strcpy(entry.name, "OTHER");
    entry.handle = H(0x302);
    WriteDictionaryEntry(w, entry);
    TempStreamCloseWrite(w);
    // The result is kept in a variable so that the entries can be freed before the callback
    // returns.
    const i16 done = DxfWriteDictionary(s, c, &header, &data);
    TempStreamFree(data.entries);
    return done;
  });
  EXPECT_EQ(ValuesOf(dictionary, 360), std::vector<std::string>{"301"});
  EXPECT_EQ(ValuesOf(dictionary, 350), std::vector<std::string>{"302"});

  const DxfGroups style = WriteObjects(kVersionAC1014, [](Drawing* s, Drawing* c) {
    ObjectHeader header{};
    MlineStyleData data{};
    std::strcpy(data.name, "TWO");
    data.elementCount = 2;
    data.elements = TempStreamNew();
    TempStream* w = TempStreamOpenWrite(data.elements);
    MlineElement element{};
    // 32767 stands for BYLAYER and is not a position in the linetype table; the 0 of the second
    // element is one, and gives the table's first name.
    element.linetype = 32767;
    // Elements are stored as the raw bytes of the struct, so the stream must hold exactly
    // elementCount whole records.
    TempStreamWrite(w, &element, sizeof element);
    element.linetype = 0;
    TempStreamWrite(w, &element, sizeof element);
    TempStreamCloseWrite(w);
    const i16 done = DxfWriteMlineStyle(s, c, &header, &data);
    TempStreamFree(data.elements);
    return done;
  });
  std::vector<std::string> linetypes = ValuesOf(style, 6);
  ASSERT_EQ(linetypes.size(), 2u);
  EXPECT_EQ(linetypes[0], "BYLAYER");
  EXPECT_EQ(linetypes[1], "CONTINUOUS");  // the first of the new drawing's linetypes

  // An XRECORD before any entity: its points follow the file's version, so they keep their Z;
  // its angle-coded item stays a plain real.
  const DxfGroups xrecord = WriteObjects(kVersionAC1014, [](Drawing* s, Drawing* c) {
    // The global is set to an old version on purpose. Were the points to follow it and not the
    // session's AC1014, group 30 could go missing from the codes checked below.
    gDxfEntityVersion = kVersionAC1002;
    RichDrawing rich(s);
    ObjectHeader header{};
    static ObjectData data;
    RewindObjects(s);
    rich.Build();
    while (GetNextObject(s, &header, &data))
      if (header.type == XRecordClassNumber(s)) return DxfWriteObject(s, c, &header, &data);
    // Reached only when the drawing has no XRECORD; the 0 then fails the check in WriteObjects, so
    // the test cannot pass on an empty result.
    return i16(0);
  });
  // Its extended data close it, after the subclass marker and its own items.
  EXPECT_EQ(Codes(xrecord), (std::vector<int>{0, 5, 100, 1, 10, 20, 30, 50, 1001, 1000}));
  // Taken as radians, 0.5 would have been written as about 28.648 degrees.
  EXPECT_EQ(ValuesOf(xrecord, 50), std::vector<std::string>{"0.5"});
}

TEST(DxfObjects, ExtendedDataCloseEveryKindOfObject) {
  // Each kind with the ACAD application's text: the two groups come after all of its own.
  using Write = i16 (*)(Drawing*, Drawing*, ObjectHeader*, ObjectData*);
  // Captureless lambdas convert to plain function pointers, which gives writers of different
  // parameter types one common signature.
  const Write kinds[] = {
      [](Drawing* s, Drawing* c, ObjectHeader* h, ObjectData* d) {
        return DxfWriteDictionary(s, c, h, &d->dictionary);
      },
      [](Drawing* s, Drawing* c, ObjectHeader* h, ObjectData* d) {
        std::strcpy(d->mlineStyle.name, "PLAIN");
        return DxfWriteMlineStyle(s, c, h, &d->mlineStyle);
      },
      [](Drawing* s, Drawing* c, ObjectHeader* h, ObjectData* d) { return DxfWriteGroupObject(s, c, h, &d->group); },
      [](Drawing* s, Drawing* c, ObjectHeader* h, ObjectData* d) {
        // DxfWriteObject chooses the kind by the header's type, and a class number belongs to one
        // drawing, so it can be looked up only once that drawing exists.
        h->type = XRecordClassNumber(s);
        return DxfWriteObject(s, c, h, d);
      },
      [](Drawing* s, Drawing* c, ObjectHeader* h, ObjectData* d) {
        h->type = RasterVariablesClassNumber(s);
        return DxfWriteObject(s, c, h, d);
      },
  };
  for (Write kind : kinds) {
    const DxfGroups groups = WriteObjects(kVersionAC1014, [kind](Drawing* s, Drawing* c) {
      ObjectHeader header{};
      static ObjectData data;
      // One static record serves all the kinds in turn, so what the last one set, such as the
      // style name, is wiped first.
      std::memset(&data, 0, sizeof data);
      header.handle = H(0x600);
      // The application is looked up in the source drawing, the same one the writer later uses to
      // turn it back into the name ACAD.
      header.xdata = XDataStreamOf({XApplication(s, "ACAD"), XText(1000, "last")});
      const i16 done = kind(s, c, &header, &data);
      TempStreamFree(header.xdata);
      return done;
    });
    // Two groups belong to the extended data, so at least two more must be the object's own. The
    // check also keeps the index of the last but one group in range.
    ASSERT_GE(groups.size(), 4u) << groups.front().second;
    EXPECT_EQ(groups[groups.size() - 2], (std::pair<int, std::string>{1001, "ACAD"})) << groups.front().second;
    EXPECT_EQ(groups.back(), (std::pair<int, std::string>{1000, "last"})) << groups.front().second;
    // Codes from 1000 up are extended data; one of them before the last two groups would mean the
    // object's own groups went on after it.
    for (std::size_t i = 0; i + 2 < groups.size(); ++i) EXPECT_LT(groups[i].first, 1000) << groups.front().second;
  }
}

TEST(DxfObjects, ADictionaryOfMoreEntriesThanSixteenBitsCountIsWrittenWhole) {
  // 40000 is above 32767, so a signed 16-bit count would turn it into -25536 and a loop up to it
  // would write no entry.
  constexpr i32 kEntries = 40000;
  const DxfGroups dictionary = WriteObjects(kVersionAC1014, [](Drawing* s, Drawing* c) {
    ObjectHeader header{};
    header.handle = H(0x300);
    DictionaryData data{};
    data.count = kEntries;
    data.entries = TempStreamNew();
    TempStream* w = TempStreamOpenWrite(data.entries);
    DictionaryEntry entry{};
    for (i32 i = 0; i < kEntries; ++i) {
      std::snprintf(entry.name, sizeof entry.name, "E%d", int(i));
      // Every entry has a handle of its own, so the last value shows that the final entry was
      // written and not an earlier one repeated.
      entry.handle = HandleFromValue(0x1000 + std::uint64_t(i));
      WriteDictionaryEntry(w, entry);
    }
    TempStreamCloseWrite(w);
    const i16 done = DxfWriteDictionary(s, c, &header, &data);
    TempStreamFree(data.entries);
    return done;
  });
  // Each entry writes its name as group 3, so the number of names is the number of entries
  // written.
  const std::vector<std::string> names = ValuesOf(dictionary, 3);
  ASSERT_EQ(names.size(), std::size_t(kEntries));
  EXPECT_EQ(names.back(), "E39999");
  EXPECT_EQ(ValuesOf(dictionary, 350).back(), "AC3F");  // 0x1000 + 39999
}

TEST(DxfObjects, KindsOfAC1014AndAC1012) {
  // Builds a callback for WriteObjects. It captures the number function and not a number, because
  // the class number can be asked only of the drawing that WriteObjects makes; both captures are
  // copies, since the callback outlives this call.
  auto object = [](i16 (*number)(const Drawing*), const std::function<void(ObjectData&)>& fill) {
    return [number, fill](Drawing* s, Drawing* c) {
      ObjectHeader header{};
      static ObjectData data;
      std::memset(&data, 0, sizeof data);
      header.type = number(s);
      header.handle = H(0x400);
      fill(data);
      return DxfWriteObject(s, c, &header, &data);
    };
  };
  // AC1012 gets no groups for these three kinds, yet the writer still returns 1, as WriteObjects
  // checks: leaving them out is not an error.
  for (i16 (*number)(const Drawing*) : {IdBufferClassNumber, ImageDefClassNumber, SortEntsTableClassNumber})
    EXPECT_TRUE(WriteObjects(kVersionAC1012, object(number, [](ObjectData&) {})).empty());
  const DxfGroups filter = WriteObjects(kVersionAC1014, object(SpatialFilterClassNumber, [](ObjectData& d) {
                                          d.spatialFilter.extrusion[2] = 1;
                                          d.spatialFilter.back = 2;
                                          d.spatialFilter.backClip = 1;
                                        }));
  // Two matrices of 12 numbers each share group 40. A front clip distance would use the same code
  // and make 25, but only the back clip is switched on, and its distance goes to 41.
  EXPECT_EQ(ValuesOf(filter, 40).size(), 24u);
  EXPECT_EQ(ValuesOf(filter, 41), std::vector<std::string>{"2.0"});
  const DxfGroups idBuffer = WriteObjects(kVersionAC1014, object(IdBufferClassNumber, [](ObjectData&) {}));
  EXPECT_EQ(idBuffer.front(), (std::pair<int, std::string>{0, "IDBUFFER"}));
}

// An object of a class number no class record carries is left out with a notice: the search
// stops at the end of the class list.
TEST(DxfObjects, AnObjectOfAnUnknownClassIsLeftOut) {
  // The hook captures nothing and so needs static storage to collect the codes; clearing it keeps
  // a repeated run from seeing old ones.
  static std::vector<i16> notices;
  notices.clear();
  const DxfGroups none = WriteObjects(kVersionAC1014, [](Drawing* s, Drawing* c) {
    gToolkitContext->notice = [](i16 code) { notices.push_back(code); };
    ObjectHeader header{};
    static ObjectData data;
    std::memset(&data, 0, sizeof data);
    // Five past the next free number, so no class record of this drawing can match it.
    header.type = i16(NextClassNumber(s) + 5);
    const i16 done = DxfWriteObject(s, c, &header, &data);
    // The hook is taken off again before returning, so later notices do not land in this test's
    // list.
    gToolkitContext->notice = nullptr;
    return done;
  });
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(notices, std::vector<i16>{kDxfNoticeEntityLeftOut});
}

// Extended data of an object that cannot be written fails the save instead of leaving it out.
TEST(DxfObjects, ExtendedDataThatCannotBeWrittenFailsTheSave) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  NewDrawingFixture source;
  ObjectHeader header{};
  static ObjectData data;
  std::memset(&data, 0, sizeof data);
  header.type = kObjectGroup;
  // The object becomes part of the drawing, so its handle is drawn from the drawing's own sequence
  // and cannot clash with one in use.
  NextHandle(source.get(), &header.handle);
  header.xdata = TempStreamNew();
  TempStream* w = TempStreamOpenWrite(header.xdata);
  XDataGroup group{};
  group.code = 1001;
  group.value.handle = H(0x7777);  // no such application
  WriteXDataGroup(w, &group);
  TempStreamCloseWrite(w);
  ASSERT_EQ(AddObject(source.get(), header, data), 1);
  // The whole save is run, not just the object writer, because the failure has to travel up
  // through every level and come out as 0, with the cause left in the context's error.
  EXPECT_EQ(SaveDrawing(source.get(), folder.Path("x.dxf").c_str(), 1, kVersionAC1014, 0, 6, 1, 1), 0);
  EXPECT_EQ(gToolkitContext->error, kErrAppIdNotFound);
}

}  // namespace

namespace {

TEST(DxfObjects, DeclaredClassObjectsFromTheirProxyData) {
  const DxfGroups note = WriteObjects(kVersionAC1014, [](Drawing* s, Drawing* c) {
    // The number returned here goes into the proxy data below. The header says only that the class
    // is a declared one, so this number is what leads the writer to the name VL_NOTE.
    const i16 number = AddClass(s, "VL_NOTE", "VlNote", "Velmora", 0, kProxyObject, 1);
    ObjectHeader header{};
    static ObjectData data;
    std::memset(&data, 0, sizeof data);
    header.type = kObjectDeclaredClass;
    header.handle = H(0x500);
    // Without an encoding there is nothing to write; returning 0 fails the check in WriteObjects.
    if (BeginProxyEncoding(s) != 1) return i16(0);
    ProxyWriteLong(kProxyObject);
    ProxyWriteLong(number);
    // One item, code 70 with the value 3, then the closing code 0.
    ProxyWriteShort(70);
    ProxyWriteShort(3);
    ProxyWriteShort(0);
    // The same call returns the stream and fills in its size, so the two agree.
    data.proxy.data = EndProxyEncoding(s, &data.proxy.dataSize);
    const i16 done = DxfWriteObject(s, c, &header, &data);
    TempStreamFree(data.proxy.data);
    return done;
  });
  EXPECT_EQ(note, (DxfGroups{{0, "VL_NOTE"}, {5, "500"}, {70, "     3"}}));
}

}  // namespace
