// The limits a file's reading and writing share: groups nested as deep as a pass draws them, no
// deeper; a file no larger than a reader takes; and the reasons a reference cannot be followed,
// each refusal naming its limit or its cause.
#include <string>
#include <utility>
#include <vector>

#include "Q3TestSupport.h"
#include "Refusal.h"
#include "internal/Metafile.h"

// A namespace of its own: the test sources are compiled in batches, where helpers of the same name
// in other files would meet these.
namespace file_limits_test {

using namespace q3test;

const std::string kGroupReason =
    "groups are nested more than " + std::to_string(kQ3GroupMaximumNesting) + " levels deep";

// A point wrapped in display groups, levels deep; with an attribute set on the point when asked.
Obj NestedGroups(TQ3Uns32 levels, bool coloured = false) {
  TQ3PointData pd{{1, 2, 3}, nullptr};
  Obj set;
  if (coloured) {
    set.reset(Q3AttributeSet_New());
    TQ3ColorRGB red{1, 0, 0};
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &red);
    pd.pointAttributeSet = set;
  }
  Obj inner(Q3Point_New(&pd));
  for (TQ3Uns32 level = 0; level < levels; ++level) {
    Obj group(Q3DisplayGroup_New());
    Q3Group_AddObject(group, inner);
    inner = std::move(group);
  }
  return inner;
}

// How deep groups nest in an object read back, following first members.
TQ3Uns32 Depth(TQ3Object object) {
  TQ3Uns32 depth = 0;
  Obj at(Q3Shared_GetReference(object));
  while (Q3Object_IsType(at, kQ3ShapeTypeGroup)) {
    ++depth;
    Obj first = MemberAt(at, 0);
    at = std::move(first);
  }
  return depth;
}

// The text of a file of a point in groups, levels deep, as another program may write it.
std::vector<TQ3Uns8> NestedGroupsText(TQ3Uns32 levels) {
  std::string text = "3DMetafile ( 1 6 Normal NULL )\n";
  for (TQ3Uns32 i = 0; i < levels; ++i) text += "BeginGroup ( DisplayGroup ( ) )\n";
  text += "Point ( 1 2 3 )\n";
  for (TQ3Uns32 i = 0; i < levels; ++i) text += "EndGroup ( )\n";
  return std::vector<TQ3Uns8>(text.begin(), text.end());
}

// A bounding-box pass over the object: its status at the end.
TQ3ViewStatus Bounds(TQ3Object object) {
  Obj view(Q3View_New());
  TQ3BoundingBox box{};
  if (Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact) != kQ3Success) return kQ3ViewStatusError;
  TQ3ViewStatus status;
  do {
    Q3Object_Submit(object, view);
    status = Q3View_EndBoundingBox(view, &box);
  } while (status == kQ3ViewStatusRetraverse);
  return status;
}

bool Reported(TQ3Error error) {
  for (TQ3Error e : Log().errors)
    if (e == error) return true;
  return false;
}

// What writing the objects into a memory storage that held `before` left there, and the status.
struct Written {
  bool done;
  std::vector<TQ3Uns8> stored;
};

Written WriteOver(const std::vector<TQ3Object>& objects, TQ3FileMode mode, const std::string& before) {
  Obj storage(Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(before.data()), TQ3Uns32(before.size())));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  Written out{false, {}};
  if (Q3File_OpenWrite(file, mode) != kQ3Success) return out;
  Obj view(Q3View_New());
  Q3View_StartWriting(view, file);
  for (TQ3Object o : objects) Q3Object_Submit(o, view);
  out.done = Q3View_EndWriting(view) == kQ3ViewStatusDone;
  out.done = Q3File_Close(file) == kQ3Success && out.done;
  unsigned char* buffer = nullptr;
  TQ3Uns32 size = 0;
  Q3MemoryStorage_GetBuffer(storage, &buffer, &size, nullptr);
  out.stored.assign(buffer, buffer + size);
  return out;
}

// Points along x, owned, and the objects a write takes.
struct PointsAlongX {
  explicit PointsAlongX(int count) {
    for (int i = 0; i < count; ++i) {
      TQ3PointData pd{{float(i), 0, 0}, nullptr};
      owned.emplace_back(Q3Point_New(&pd));
      objects.push_back(owned.back());
    }
  }
  std::vector<Obj> owned;
  std::vector<TQ3Object> objects;
};

class FileLimits : public Library {
 protected:
  void TearDown() override {
    q3d::SetLargestFileForTest(0);
    Library::TearDown();
  }
};

// As deep as a pass draws, a file holds and reads them, in both forms; a level more is refused by
// the pass, the writer and the reader alike, each with the same reason.
TEST_F(FileLimits, GroupsNestAsDeepInFilesAsAPassDrawsThemAndNoDeeper) {
  Obj deepest = NestedGroups(kQ3GroupMaximumNesting);
  EXPECT_EQ(Bounds(deepest), kQ3ViewStatusDone);
  for (TQ3FileMode mode : {kQ3FileModeNormal, kQ3FileModeText}) {
    std::vector<TQ3Uns8> bytes = WriteObjects({deepest}, mode);
    ASSERT_FALSE(bytes.empty()) << mode;
    std::vector<Obj> read;
    ASSERT_TRUE(ReadObjects(bytes, read)) << mode << ": " << vlcore::LastRefusal();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(Depth(read[0]), kQ3GroupMaximumNesting);
  }

  Obj deeper = NestedGroups(kQ3GroupMaximumNesting + 1);
  Log() = Posted{};
  vlcore::ClearRefusal();
  EXPECT_EQ(Bounds(deeper), kQ3ViewStatusError);
  EXPECT_TRUE(Reported(kQ3ErrorNestingTooDeep));
  EXPECT_EQ(vlcore::LastRefusal(), kGroupReason);
  EXPECT_STREQ(Q3Error_GetReason(), kGroupReason.c_str());

  for (TQ3FileMode mode : {kQ3FileModeNormal, kQ3FileModeText}) {
    vlcore::ClearRefusal();
    EXPECT_TRUE(WriteObjects({deeper}, mode).empty()) << mode;
    EXPECT_EQ(vlcore::LastRefusal(), kGroupReason) << mode;
  }
  std::vector<Obj> read;
  ASSERT_TRUE(ReadObjects(NestedGroupsText(kQ3GroupMaximumNesting), read));
  EXPECT_EQ(Depth(read[0]), kQ3GroupMaximumNesting);
  read.clear();
  vlcore::ClearRefusal();
  EXPECT_FALSE(ReadObjects(NestedGroupsText(kQ3GroupMaximumNesting + 1), read));
  EXPECT_EQ(vlcore::LastRefusal(), kGroupReason);
}

// The sub-objects below deep groups (a geometry's attribute set, its elements) are not counted
// against the groups' bound, nor the groups against theirs.
TEST_F(FileLimits, SubObjectsBelowDeepGroupsAreCountedApart) {
  Obj deep = NestedGroups(kQ3GroupMaximumNesting, true);
  std::vector<TQ3Uns8> bytes = WriteObjects({deep}, kQ3FileModeNormal);
  ASSERT_FALSE(bytes.empty()) << vlcore::LastRefusal();
  std::vector<Obj> read;
  ASSERT_TRUE(ReadObjects(bytes, read)) << vlcore::LastRefusal();
  EXPECT_EQ(Depth(read[0]), kQ3GroupMaximumNesting);
}

// A write that would make a file larger than a reader takes stops: the storage keeps what it held,
// and the reason names the largest file. One that fits is written and read back.
TEST_F(FileLimits, AWriteStopsBeforeMakingAFileNoReaderTakes) {
  q3d::SetLargestFileForTest(4096);
  const PointsAlongX points(400);
  const std::vector<TQ3Object>& all = points.objects;
  const std::string before = "the file as it was";
  for (TQ3FileMode mode : {kQ3FileModeNormal, kQ3FileModeText}) {
    Log() = Posted{};
    vlcore::ClearRefusal();
    Written out = WriteOver(all, mode, before);
    EXPECT_FALSE(out.done) << mode;
    EXPECT_EQ(std::string(out.stored.begin(), out.stored.end()), before) << mode;
    EXPECT_TRUE(Reported(kQ3ErrorValueExceedsMaximumSize)) << mode;
    EXPECT_STREQ(vlcore::LastRefusal(), q3d::FileSizeRefusal(true)) << mode;
    EXPECT_NE(std::string(vlcore::LastRefusal()).find("256 MB"), std::string::npos);

    // Ten points fit, and what was written reads back whole.
    Written fits = WriteOver({all.begin(), all.begin() + 10}, mode, before);
    ASSERT_TRUE(fits.done) << mode;
    EXPECT_LE(fits.stored.size(), 4096u);
    std::vector<Obj> read;
    EXPECT_TRUE(ReadObjects(fits.stored, read)) << mode;
    EXPECT_EQ(read.size(), 10u) << mode;
  }
  // A file larger than the limit is refused whole, with the reader's sentence of the same limit.
  q3d::SetLargestFileForTest(0);
  std::vector<TQ3Uns8> large = WriteObjects(all, kQ3FileModeText);
  ASSERT_GT(large.size(), 4096u);
  q3d::SetLargestFileForTest(4096);
  std::vector<Obj> read;
  vlcore::ClearRefusal();
  EXPECT_FALSE(ReadObjects(large, read));
  EXPECT_STREQ(vlcore::LastRefusal(), q3d::FileSizeRefusal(false));
}

// A file exactly as large as the bound is written and read; one byte over the bound it is refused
// by both, in either form. (The bound here stands in for 256 MB: the same comparisons hold it.)
TEST_F(FileLimits, AFileOfExactlyTheBoundIsWrittenAndReadAndOneByteMoreIsNot) {
  const PointsAlongX points(50);
  const std::vector<TQ3Object>& all = points.objects;
  EXPECT_EQ(q3d::LargestFile(), std::size_t(256) << 20);
  for (TQ3FileMode mode : {kQ3FileModeNormal, kQ3FileModeText}) {
    const std::vector<TQ3Uns8> whole = WriteObjects(all, mode);
    ASSERT_FALSE(whole.empty()) << mode;
    for (const std::size_t bound : {whole.size(), whole.size() - 1}) {
      SCOPED_TRACE(bound);
      const bool fits = bound == whole.size();
      q3d::SetLargestFileForTest(bound);
      Written out = WriteOver(all, mode, "before");
      EXPECT_EQ(out.done, fits) << mode;
      EXPECT_EQ(out.stored.size(), fits ? whole.size() : 6u) << mode;
      std::vector<Obj> read;
      EXPECT_EQ(ReadObjects(whole, read), fits) << mode;
    }
    q3d::SetLargestFileForTest(0);
  }
}

// A table of contents at the end of the file, named by the header, whose entries give each id its
// offset (or the table's own, when asked).
void Table(BinaryFile& file, const std::vector<std::pair<TQ3Uns32, TQ3Uns32>>& entries, bool pointAtItself = false) {
  const size_t at = file.b.size();
  file.Begin("toc ").U32(0).U32(0).U32(100).U32(0).U32(1).U32(16).U32(TQ3Uns32(entries.size()));
  for (const auto& [id, offset] : entries)
    file.U32(id).U32(0).U32(pointAtItself ? TQ3Uns32(at) : offset).U32(TQ3Uns32(Q3FourCC("pnt ")));
  file.End();
  for (int i = 0; i < 4; ++i) file.b[20 + size_t(i)] = TQ3Uns8(at >> (24 - 8 * i));
}

// The reason the file's objects could not be read ("" when they all were).
std::string ReadingRefusal(const std::vector<TQ3Uns8>& bytes) {
  vlcore::ClearRefusal();
  std::vector<Obj> read;
  return ReadObjects(bytes, read) ? std::string() : std::string(vlcore::LastRefusal());
}

// A reference that cannot be followed says why: where its entry in the table of contents points
// (the table itself, the file's header) and references that go round.
TEST_F(FileLimits, AReferenceThatCannotBeFollowedSaysWhy) {
  struct Case {
    const char* what;
    std::vector<TQ3Uns8> bytes;
    const char* reason;
  };
  std::vector<Case> cases;

  BinaryFile toTable;
  toTable.Begin("rfrn").U32(1).End();
  Table(toTable, {{1, 0}}, true);
  cases.push_back({"an entry at the table's own offset", toTable.b,
                   "a reference points to the table of contents, not to an object"});

  BinaryFile toHeader;
  toHeader.Begin("rfrn").U32(1).End();
  Table(toHeader, {{1, 0}});
  cases.push_back({"an entry at offset 0", toHeader.b, "a reference points to the file's header, not to an object"});

  const std::string textHead = "3DMetafile ( 1 6 Normal toc> )\n";
  const std::string textToTable = textHead + "Reference ( 1 )\ntoc: TableOfContents ( NULL 2 -1 0 12 1 1 toc> )\n";
  cases.push_back({"a text entry naming the table itself", std::vector<TQ3Uns8>(textToTable.begin(), textToTable.end()),
                   "a reference points to the table of contents, not to an object"});

  // Two containers each holding a reference to the other, and one holding a reference to itself.
  BinaryFile cycle;
  const TQ3Uns32 first = TQ3Uns32(cycle.b.size());
  cycle.Begin("cntr").Begin("attr").End().Begin("rfrn").U32(2).End().End();
  const TQ3Uns32 second = TQ3Uns32(cycle.b.size());
  cycle.Begin("cntr").Begin("attr").End().Begin("rfrn").U32(1).End().End();
  cycle.Begin("rfrn").U32(2).End();
  Table(cycle, {{1, first}, {2, second}});
  cases.push_back({"two objects holding references to each other", cycle.b,
                   "references form a cycle: an object holds a reference to one that holds it"});

  BinaryFile itself;
  const TQ3Uns32 self = TQ3Uns32(itself.b.size());
  itself.Begin("cntr").Begin("attr").End().Begin("rfrn").U32(1).End().End();
  itself.Begin("rfrn").U32(1).End();
  Table(itself, {{1, self}});
  cases.push_back({"an object holding a reference to itself", itself.b, "an object holds a reference to itself"});

  for (const Case& c : cases) EXPECT_EQ(ReadingRefusal(c.bytes), c.reason) << c.what;
}

}  // namespace file_limits_test
