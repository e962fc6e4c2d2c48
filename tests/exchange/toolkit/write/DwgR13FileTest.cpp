// Whole R13/R14 files written by SaveDrawing: their frame, check values, handles, classes,
// blocks and objects, read back through the structure checks and the bit reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BufferedFile.h"
#include "Crc16.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgFileChecks.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "NewDrawing.h"
#include "ReaderSlotTable.h"
#include "RichDrawing.h"
#include "SaveDrawing.h"
#include "TempFolder.h"
#include "TempStream.h"
#include "ToolkitContext.h"

using namespace toolkit;
using toolkittest::H;
using toolkittest::LittleU32;
using toolkittest::NewDrawingFixture;
using toolkittest::ObjectBack;
using toolkittest::ReadCodedHandle;
using toolkittest::RichDrawing;
using toolkittest::StartedToolkit;

namespace {

using toolkit::Handle;

// One object of the file: where it lies, its type and handle.
struct FileObject {
  // Offset in the file's bytes at which the object starts, for opening it again with ObjectBack.
  std::size_t at;
  u16 type;
  Handle handle;
};

// A written file and what its sections hold.
struct WrittenFile {
  std::vector<u8> bytes;
  std::vector<FileObject> objects;  // in file order, between the object data start and the map

  // A locator record has nine bytes, a number and two 32-bit fields, and the first field of record
  // 0 lies at 0x1A. Field 0 is the section's start and field 1 its size, so Locator(2, 0) reads at
  // 0x1A + 18 = 0x2C, the start of the object map.
  u32 Locator(int i, int field) const { return LittleU32(bytes, 0x1A + 9 * i + 4 * field); }
  // Returns the first object with the handle, or nullptr when the file has none. The pointer leads
  // into objects and is good as long as this WrittenFile is.
  const FileObject* Find(const Handle& handle) const {
    for (const FileObject& o : objects)
      if (o.handle == handle) return &o;
    return nullptr;
  }
  // Keeps the file order, which the block name test relies on. The pointers lead into objects, as
  // in Find.
  std::vector<const FileObject*> OfType(u16 type) const {
    std::vector<const FileObject*> found;
    for (const FileObject& o : objects)
      if (o.type == type) found.push_back(&o);
    return found;
  }
};


// Save writes a drawing to a temporary folder, loads the bytes and lists the objects by walking
// from one to the next; Check runs the structure checks over the same file, so it has to come
// after Save with the same name.
class DwgR13FileTest : public ::testing::Test {
 protected:
  WrittenFile Save(Drawing* drawing, i16 version, const std::string& name = "out.dwg") {
    WrittenFile file;
    const std::string path = folder_.Path(name);
    EXPECT_EQ(SaveDrawing(drawing, path.c_str(), 0, version, 0, 6, 1, 1), 1) << gToolkitContext->error;
    const std::string bytes = toolkittest::FileBytes(path);
    file.bytes.assign(bytes.begin(), bytes.end());
    // Too short to hold the locators that the walk depends on, so the list of objects stays empty.
    if (file.bytes.size() < 0x60) return file;
    // The objects lie between the end of the gap after the classes and the object map.
    const u32 classesEnd = file.Locator(1, 0) + file.Locator(1, 1);
    const u32 map = file.Locator(2, 0);
    // The objects begin 0x200 bytes after the end of the classes section.
    std::size_t at = classesEnd + 0x200;
    while (at + 4 <= map) {
      ObjectBack head(file.bytes, at);
      file.objects.push_back({at, head.type, head.handle});
      // The end of one object is the start of the next, so a single wrong length throws off the
      // rest of the walk.
      at = head.end;
    }
    // Landing exactly on the map shows that the objects fill the space without holes or overlap.
    EXPECT_EQ(at, map);
    return file;
  }
  // Opens the file again from disk and returns the result of the checks; the tests take 0 as a
  // pass.
  i16 Check(const std::string& name = "out.dwg") {
    BufferedFile* file = BufferedFileOpen(folder_.Path(name).c_str());
    EXPECT_NE(file, nullptr);
    const i16 result = CheckDwgFile(file, 0);
    BufferedFileClose(file);
    return result;
  }
  StartedToolkit toolkit_;
  vltest::TempFolder folder_;
};

TEST_F(DwgR13FileTest, FrameAndCheckValues) {
  for (i16 version : {i16(5), i16(6)}) {
    SCOPED_TRACE(version);
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    const WrittenFile file = Save(source.get(), version);
    ASSERT_GT(file.bytes.size(), 0x100u);
    EXPECT_EQ(Check(), 0) << gToolkitContext->error;
    const bool r14 = version == 6;
    // The check value covers all that comes before it: 25 bytes up to the first locator and nine
    // for each one. Four locators in R13 give 61 = 0x3D, five in R14 give 70 = 0x46.
    const u32 length = r14 ? 0x46 : 0x3D;
    // The sum starts from 0 and is then combined with a constant that differs between the two
    // versions; it is stored low byte first, right after the locators.
    const u16 crc = u16(Crc16(0, file.bytes.data(), length) ^ (r14 ? 0x3CC4 : 0x8101));
    EXPECT_EQ(u16(file.bytes[length] | file.bytes[length + 1] << 8), crc);
    // The 53-byte section counts the map's entries and three more.
    const u32 tail = file.Locator(3, 0);
    EXPECT_EQ(file.Locator(3, 1), 53u);
    EXPECT_EQ(LittleU32(file.bytes, tail), 0u);
    EXPECT_EQ(LittleU32(file.bytes, tail + 4), u32(file.objects.size() + 3));
    const u32 objectsStart = file.Locator(1, 0) + file.Locator(1, 1) + 0x200;
    EXPECT_EQ(LittleU32(file.bytes, tail + 16), objectsStart);
    if (r14) {
      // The fifth locator, at 0x1A + 9 * 4 = 0x3E, exists in R14 alone. It points to the end of
      // the classes, where the gap of 0x200 bytes begins, and gives a size of 4.
      EXPECT_EQ(LittleU32(file.bytes, 0x3E), objectsStart - 0x200);
      EXPECT_EQ(LittleU32(file.bytes, 0x42), 4u);
      // Eight zero bytes follow the second header's check value.
      const std::size_t second = tail + 53 + 16;
      const u32 size = LittleU32(file.bytes, second);
      const std::vector<u8> after(file.bytes.begin() + long(second + size - 8), file.bytes.begin() + long(second + size));
      EXPECT_EQ(after, std::vector<u8>(8, 0));
    }
    // The preview section starts where the file header says.
    EXPECT_EQ(LittleU32(file.bytes, 0x0D), u32(file.bytes.size() - (16 + 4 + 1 + 9 + 80 + 16)));
  }
}

TEST_F(DwgR13FileTest, ThePreviewPicturesReadFromAFileAreWrittenBack) {
  // A BMP and a WMF preview as a read of an R13/R14 file keeps them, the first longer than one
  // piece of the copy.
  std::string bmp = "BM", wmf = "\xD7\xCD\xC6\x9A";
  // Multiples of 7, cut to a byte, give a changing pattern in which a lost or repeated piece
  // shows; the text ends up 9002 bytes long.
  for (int i = 0; i < 9000; ++i) bmp += char(i * 7);
  for (int i = 0; i < 300; ++i) wmf += char(i);
  for (i16 version : {i16(5), i16(6)}) {
    SCOPED_TRACE(version);
    NewDrawingFixture source;
    source->r13read.pictures[kR13PictureBmp] = TempStreamFromBytes(bmp.data(), u32(bmp.size()));
    source->r13read.pictures[kR13PictureWmf] = TempStreamFromBytes(wmf.data(), u32(wmf.size()));
    const WrittenFile file = Save(source.get(), version);
    // The section: its sentinel, size, three entries (header, BMP, WMF) and their bytes.
    const u32 at = LittleU32(file.bytes, 0x0D) + 16;
    // The size takes four bytes at this position and the number of entries is the byte after it.
    ASSERT_EQ(file.bytes.at(at + 4), 3);
    const std::pair<u8, std::string> expected[] = {{1, std::string(80, '\0')}, {2, bmp}, {3, wmf}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(file.bytes.at(at + 5 + 9 * i), expected[i].first);
      // An entry is a code byte, a start and a size. The start counts from the beginning of the
      // file, not of the section, so it indexes the bytes directly.
      const u32 start = LittleU32(file.bytes, at + 6 + 9 * i), size = LittleU32(file.bytes, at + 10 + 9 * i);
      ASSERT_EQ(size, expected[i].second.size());
      EXPECT_EQ(std::string(file.bytes.begin() + start, file.bytes.begin() + start + size), expected[i].second);
    }
    // The size counts the number byte, three entries of nine bytes and the contents, but not
    // itself or the sentinels: 1 + 27 + 80 + 9002 + 304 = 9414.
    EXPECT_EQ(LittleU32(file.bytes, at), u32(1 + 27 + 80 + bmp.size() + wmf.size()));
    // Read again, the drawing keeps them as they were.
    InstallDwgReader();
    Drawing* read = OpenDrawing(folder_.Path("out.dwg").c_str(), 1);
    ASSERT_NE(read, nullptr) << gToolkitContext->error;
    for (const auto& [which, bytes] : {std::pair{kR13PictureBmp, bmp}, std::pair{kR13PictureWmf, wmf}}) {
      TempStream* picture = read->r13read.pictures[which];
      ASSERT_NE(picture, nullptr);
      std::string back(std::size_t(TempStreamStoredLength(picture)), '\0');
      TempStream* reader = TempStreamOpenRead(picture);
      // The length is passed as a u16, so it is capped to keep it from wrapping; both pictures are
      // far shorter than the cap.
      ASSERT_EQ(TempStreamRead(reader, back.data(), u16(back.size() > 60000 ? 60000 : back.size())), 1);
      TempStreamCloseRead(reader);
      EXPECT_EQ(back, bytes);
    }
    CloseDrawing(read);
  }
}

// Equal bytes from two separate runs show that neither the file name nor memory addresses or other
// chance values get into a file.
TEST_F(DwgR13FileTest, SavingTheSameDrawingGivesTheSameBytes) {
  for (i16 version : {i16(5), i16(6)}) {
    std::vector<u8> files[2];
    for (int i = 0; i < 2; ++i) {
      // A new drawing for each save, because saving one with paper viewports moves its handle seed
      // on, and a second save of it would then differ.
      NewDrawingFixture source;
      RichDrawing(source.get()).Build();
      toolkittest::AddPaperViewports(source.get(), {{0x200, 1}, {0x201, 2}});
      files[i] = Save(source.get(), version, "twice" + std::to_string(i) + ".dwg").bytes;
    }
    EXPECT_EQ(files[0], files[1]) << version;
  }
}

// R13 adds two classes of its own after the drawing's, for entities and objects kept as proxies;
// R14 writes the drawing's list and nothing more.
TEST_F(DwgR13FileTest, ZombieClassesOnlyInR13) {
  for (i16 version : {i16(5), i16(6)}) {
    NewDrawingFixture source;
    const i32 classes = ClassListCount(source.get());
    const WrittenFile file = Save(source.get(), version);
    const u32 at = file.Locator(1, 0) + 16;
    const u32 n = LittleU32(file.bytes, at);
    toolkittest::BitsBack back(&file.bytes[at + 4], n);
    std::vector<std::pair<u16, std::string>> records;
    char text[300];
    // The section has no count of records, so the loop goes on until less than a byte, the
    // padding, is left.
    while (BitsRemaining() >= 8 && !BitReaderFailed()) {
      const u16 number = ReadBitShort();
      ReadBitShort();
      ReadBitText(text, sizeof text);
      ReadBitText(text, sizeof text);
      ReadBitText(text, sizeof text);
      ReadBit();
      ReadBitShort();
      // A failed read leaves a half-read record, which must not be counted.
      if (BitReaderFailed()) break;
      // The buffer holds the last of the three texts by now, the one compared below.
      records.emplace_back(number, text);
    }
    ASSERT_EQ(records.size(), std::size_t(classes + (version == 5 ? 2 : 0))) << version;
    if (version == 5) {
      // The numbers run on from the drawing's own: with n classes the two get n + 500 and n + 501.
      EXPECT_EQ(records[classes], std::make_pair(u16(classes + 500), std::string("DxfZombieEntity")));
      EXPECT_EQ(records[classes + 1], std::make_pair(u16(classes + 501), std::string("DxfZombieObject")));
    }
  }
}

// Without paper viewports no entity headers are written and the seed stays as it was. With them,
// the new handles come from the seed, and the drawing keeps the moved seed after the save.
TEST_F(DwgR13FileTest, ViewportEntityHeadersTakeHandlesFromTheSeed) {
  {
    NewDrawingFixture source;
    const Handle seed = source->handSeed;
    const WrittenFile file = Save(source.get(), 6);
    EXPECT_EQ(source->handSeed, seed);
    EXPECT_TRUE(file.OfType(kR13VxEntry).empty());
  }
  NewDrawingFixture source;
  toolkittest::AddPaperViewports(source.get(), {{0x30, 2}, {0x31, 1}});
  // Set both in the drawing and in its header record, so that the two agree on the first free
  // handle.
  source->handSeed = H(0x40);
  source->header->handseed = H(0x40);
  const WrittenFile file = Save(source.get(), 6);
  EXPECT_EQ(Check(), 0);
  // Counting from 0x40, three handles go to the headers, 0x43 is the seed stored in the file, and
  // the drawing itself ends at 0x44.
  EXPECT_EQ(source->handSeed, H(0x44));
  const std::vector<const FileObject*> headers = file.OfType(kR13VxEntry);
  // One more header than there are viewports.
  ASSERT_EQ(headers.size(), 3u);
  std::vector<Handle> handles;
  for (const FileObject* header : headers) handles.push_back(header->handle);
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(handles, (std::vector<Handle>{H(0x40), H(0x41), H(0x42)}));
  // The second header's first handle record is the file's seed.
  const std::size_t second = file.Locator(3, 0) + 53 + 16 + 4;
  toolkittest::BitsBack back(&file.bytes[second], 200);
  ReadBitLong();
  for (int i = 0; i < 12; ++i) ReadBitRawChar();
  for (int i = 0; i < 4; ++i) ReadBit();
  for (int i = 0; i < 4; ++i) ReadBitRawChar();
  // R14 has five locators, which are repeated here; a wrong count would put the handle records out
  // of step.
  for (int i = 0; i < 5; ++i) {
    ReadBitRawChar();
    ReadBitLong();
    ReadBitLong();
  }
  EXPECT_EQ(ReadBitShort(), 14);
  // A record is the number of handle bytes, the record number and then the bytes themselves, so
  // 0x43 takes a single byte.
  const int n = ReadBitRawChar();
  EXPECT_EQ(ReadBitRawChar(), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ReadBitRawChar(), 0x43);
  // The current viewport's header (the status-1 viewport 0x31, listed first) is named "1".
  ASSERT_NE(file.Find(H(0x41)), nullptr);
  ObjectBack current(file.bytes, file.Find(H(0x41))->at);
  ReadBitLong();
  char name[8];
  ReadBitText(name, sizeof name);
  EXPECT_STREQ(name, "1");
}

// One R13 save covers three conversions: anonymous blocks get new numbers, a deleted block keeps
// just a null place in the BLOCK control, and a solid without data becomes a POINT with a notice.
TEST_F(DwgR13FileTest, BlocksAnonymousDeletedAndSolidsFromDxf) {
  NewDrawingFixture source;
  Drawing* d = source.get();
  auto addBlock = [&](const char* name, u64 handle, bool deleted) {
    ListNode* node = toolkittest::AddBlock(d, name, handle);
    // This flag marks the block as deleted for the writer.
    BlockHeaderOf(node)->header.notLoaded = deleted ? 1 : 0;
    StorageList* list = BlockHeaderOf(node)->extra.entities;
    for (i16 type : {kEntityBlock, kEntityLine, kEntityEndBlock}) {
      EntityHeader header = EntityHeaderTemplate();
      EntityData data{};
      SetEntityDefaults(d, &header, &data);
      header.type = type;
      // The entities take the handles after the block's own, so for GONE at 0x120 the BLOCK, LINE
      // and ENDBLK have 0x121 to 0x123.
      header.handle = H(++handle);
      if (type == kEntityBlock) std::strcpy(data.block.name, name);
      ASSERT_EQ(AddEntity(d, list, header, data), 1);
    }
  };
  addBlock("*U7", 0x100, false);
  addBlock("*D12", 0x110, false);
  addBlock("GONE", 0x120, true);
  EntityHeader solid = EntityHeaderTemplate();
  EntityData data{};
  SetEntityDefaults(d, &solid, &data);
  solid.type = kEntity3dSolid;
  solid.handle = H(0x130);
  solid.colour = 5;
  ASSERT_EQ(AddEntity(d, d->modelSpace, solid, data), 1);
  // Static, because the callback below captures nothing and can reach the list in no other way; it
  // is cleared first since it outlives the test.
  static std::vector<i16> notices;
  notices.clear();
  gToolkitContext->notice = [](i16 code) { notices.push_back(code); };
  // Above all handles given out so far, so that the handles the save takes cannot meet them.
  d->handSeed = H(0x200);
  const WrittenFile file = Save(d, 5);
  // Removed at once, so that later saves do not add to the list.
  gToolkitContext->notice = nullptr;
  EXPECT_EQ(Check(), 0);
  std::vector<std::string> names;
  for (const FileObject* block : file.OfType(kR13Block)) {
    ObjectBack object(file.bytes, block->at, true);
    // The common entity fields, read past one by one up to the block's name, the first field of
    // its own.
    ReadBit();
    ReadBit();
    ReadBitLong();
    ReadBit();
    ReadBit();
    ReadBitShort();
    double scale;
    ReadBitDouble(&scale);
    ReadBitShort();
    char name[64];
    ReadBitText(name, sizeof name);
    names.push_back(name);
  }
  // The letter is kept and the number replaced by a running count shared by both kinds: *U7
  // becomes *U0 and *D12 becomes *D1. GONE has no BLOCK at all.
  EXPECT_EQ(names, (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE", "*U0", "*D1"}));
  // The BLOCK control counts the deleted block as a null entry, and ends with the two layouts.
  const std::vector<const FileObject*> controls = file.OfType(kR13BlockControl);
  ASSERT_EQ(controls.size(), 1u);
  ObjectBack control(file.bytes, controls[0]->at);
  ReadBitShort();
  // The count takes in the null entry but not the two layouts, so 3 + 2 = 5 handles are read
  // below.
  EXPECT_EQ(ReadBitLong(), 3u);
  control.ToHandles();
  Handle handle;
  ReadCodedHandle(&handle);
  ReadCodedHandle(&handle);
  std::vector<std::pair<int, Handle>> entries;
  for (int i = 0; i < 5; ++i) {
    const int code = ReadCodedHandle(&handle);
    entries.emplace_back(code, handle);
  }
  EXPECT_EQ(entries, (std::vector<std::pair<int, Handle>>{
                         {2, H(0x100)}, {2, H(0x110)}, {2, Handle{}}, {3, d->modelSpaceBlock}, {3, d->paperSpaceBlock}}));
  EXPECT_EQ(file.Find(H(0x120)), nullptr);
  // 0x122 is the LINE inside the deleted block: its entities are left out along with its header.
  EXPECT_EQ(file.Find(H(0x122)), nullptr);
  const FileObject* point = file.Find(H(0x130));
  ASSERT_NE(point, nullptr);
  // The POINT takes over the solid's handle, so references to it still lead to an object.
  EXPECT_EQ(point->type, kR13Point);
  EXPECT_EQ(notices, std::vector<i16>{153});
}

// A class section too big for the buffer must fail the whole save with the sections error and
// leave no file behind.
TEST_F(DwgR13FileTest, ClassesBeyondTheBitBufferFailTheSave) {
  NewDrawingFixture source;
  const std::string tail(200, 'X');
  for (int i = 0; i < 120; ++i) {
    const std::string name = "VL_CLASS_" + std::to_string(i);
    // Two texts of at least 200 characters in each of 120 classes come to more than 48,000 bytes.
    ASSERT_GT(AddClass(source.get(), name.c_str(), (name + tail).c_str(), tail.c_str(), 0, kProxyObject, 0), 0);
  }
  EXPECT_EQ(SaveDrawing(source.get(), folder_.Path("big.dwg").c_str(), 0, 6, 0, 6, 1, 1), 0);
  EXPECT_EQ(gToolkitContext->error, kErrR13Sections);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("big.dwg")));
}

}  // namespace

namespace {

TEST_F(DwgR13FileTest, ProgressRisesInStepsToAHundred) {
  NewDrawingFixture source;
  RichDrawing(source.get()).Build();
  static std::vector<i16> reports;
  reports.clear();
  gToolkitContext->saveProgress = [](i16 percent) { reports.push_back(percent); };
  Save(source.get(), 6);
  gToolkitContext->saveProgress = nullptr;
  // Needs at least one report between the first and the last, or the loop below would check
  // nothing.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), 0);
  EXPECT_EQ(reports.back(), 100);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  // The first and last reports are left out, as they are checked above; those between must be
  // multiples of 5. Repeated values would pass the sorting check.
  for (std::size_t i = 1; i + 1 < reports.size(); ++i) EXPECT_EQ(reports[i] % 5, 0);
}

}  // namespace
