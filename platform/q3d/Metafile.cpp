// The engines of 3DMF reading and writing, over either back end.
#include <algorithm>
#include <cmath>
#include <exception>

#include "Refusal.h"
#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/MetafileFormat.h"

namespace q3d {

namespace {
// A count rather than a flag, so that one QuietReads may live inside another: reports stay off
// until the last of them is gone.
int gQuiet = 0;
}

QuietReads::QuietReads() { ++gQuiet; }
QuietReads::~QuietReads() { --gQuiet; }

// Does not return: it throws ReadFailure whether or not reports are quiet, so callers need no
// return after it. Under a QuietReads only the note and the posted error are left out.
void FailRead(TQ3Error error, const char* reason) {
  if (!gQuiet) {
    vlcore::NoteRefusal(reason);
    PostError(error);
  }
  throw ReadFailure{};
}

namespace {
size_t gLargestFileForTest = 0;
}

// Zero stands for "no test limit". The wording of FileSizeRefusal is built from the real constant
// and does not follow the test limit.
size_t LargestFile() { return gLargestFileForTest ? gLargestFileForTest : format::kLargestFile; }
void SetLargestFileForTest(size_t bytes) { gLargestFileForTest = bytes; }

const char* GroupNestingRefusal() { return vlcore::NestingRefusal("groups", format::kMaxGroupNesting); }
const char* ObjectNestingRefusal() { return vlcore::NestingRefusal("objects", format::kMaxNesting); }

// The strings are static because the caller gets a bare pointer into them, which has to stay valid
// after the return. The shift by 20 turns bytes into megabytes: 1073741824 bytes would read as
// 1024 MB.
const char* FileSizeRefusal(bool writing) {
  static const std::string megabytes = std::to_string(format::kLargestFile >> 20) + " MB";
  static const std::string read = "the file is larger than " + megabytes + ", the most a scene file may be";
  static const std::string written =
      "the scene would make a file larger than " + megabytes + ", the most a scene file may be";
  return (writing ? written : read).c_str();
}

// For classes whose file form has no data of their own: the entry's data is not looked at, and
// only sub-objects are read and attached. Running out of memory ends the read with the caller's
// reason.
Ref ReadDatalessObject(ReadContext& ctx, ClassInfo* cls, const Entry& entry, const char* noMemory) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, noMemory);
  ctx.ReadSubObjects(object.get(), entry);
  return object;
}

// Bytes per index for a given count of items. 254 items still take 1 byte, with 253 as the highest
// index; 255 take 2, 65534 take 2, and 65535 take 4. The highest values of the two narrow widths
// are therefore not reached by an index.
unsigned IndexWidth(TQ3Uns32 count) { return count <= 0xFE ? 1 : count <= 0xFFFE ? 2 : 4; }

// ---------------------------------------------------------------------------
// Shared reader and writer helpers.
bool Reader::ParseEntry(size_t pos, size_t limit, Entry& e) {
  // False means that no entry was found; damage throws instead. For a container the entry comes
  // back as its root object, with the rest of the container as the sub-object range, while begin
  // and end still span the whole container, so that stepping to e.end passes over the sub-objects
  // too.
  if (!ParseHead(pos, limit, e)) return false;
  if (!e.container) return true;
  // The root is parsed here, not by a call of this function: a root that is itself a container,
  // which no file may hold, would otherwise cost a call per level of a hostile file's nesting.
  Entry root;
  if (!ParseHead(e.dataBegin, e.dataEnd, root) || root.kind != Entry::kObject || root.container)
    FailRead(kQ3ErrorInvalidMetafile, "a container or group does not start with its object");
  e.cls = root.cls;
  e.fileType = root.fileType;
  e.name = root.name;
  // The container's own end must be saved in subEnd before dataEnd is overwritten with the root's.
  // With contents at 100 to 200 and a root that ends at 140, the sub-objects are 140 to 200.
  e.subBegin = root.end;
  e.subEnd = e.dataEnd;
  e.dataBegin = root.dataBegin;
  e.dataEnd = root.dataEnd;
  return true;
}

void Reader::Floats(float* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = F32();
}

// The unnamed last parameter, a width, has no effect in this version: each index is read with U32.
// Writer::Indices ignores its width in the same way.
void Reader::Indices(TQ3Uns32* dst, size_t count, unsigned) {
  for (size_t i = 0; i < count; ++i) dst[i] = U32();
}

TQ3Point2D Reader::Point2D() {
  TQ3Point2D p;
  Floats(&p.x, 2);
  return p;
}
TQ3Point3D Reader::Point3D() {
  TQ3Point3D p;
  Points3D(&p, 1);
  return p;
}
// Reads the points as one run of count * 3 floats, which relies on x, y and z lying next to each
// other without padding. The check comes after the whole run is read, so dst may already hold the
// bad values when it throws.
void Reader::Points3D(TQ3Point3D* dst, size_t count) {
  Floats(&dst->x, count * 3);
  // The same in both forms: a binary file can hold any bits, a text file the words nan and inf.
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(dst[i].x) || !std::isfinite(dst[i].y) || !std::isfinite(dst[i].z))
      FailRead(kQ3ErrorInvalidMetafilePrimitive, "a point has a coordinate that is not a finite number");
}
TQ3Vector3D Reader::Vector3D() {
  TQ3Vector3D v;
  Floats(&v.x, 3);
  return v;
}
TQ3Param2D Reader::Param2D() {
  TQ3Param2D p;
  Floats(&p.u, 2);
  return p;
}
TQ3ColorRGB Reader::ColorRGB() {
  TQ3ColorRGB c;
  Floats(&c.r, 3);
  return c;
}
// Sixteen floats, row after row, the order in which Writer::Matrix4x4 puts them out.
TQ3Matrix4x4 Reader::Matrix4x4() {
  TQ3Matrix4x4 m;
  Floats(&m.value[0][0], 16);
  return m;
}
TQ3Matrix3x3 Reader::Matrix3x3() {
  TQ3Matrix3x3 m;
  Floats(&m.value[0][0], 9);
  return m;
}

void Writer::Floats(const float* v, size_t count) {
  for (size_t i = 0; i < count; ++i) F32(v[i]);
}

void Writer::Indices(const TQ3Uns32* v, size_t count, unsigned) {
  for (size_t i = 0; i < count; ++i) U32(v[i]);
}

void Writer::Matrix4x4(const TQ3Matrix4x4& m) {
  for (const auto& row : m.value) {
    Floats(row, 4);
    NewLine();
  }
}

void Writer::Matrix3x3(const TQ3Matrix3x3& m) {
  for (const auto& row : m.value) Floats(row, 3);
}

// ---------------------------------------------------------------------------
// Reading.
ReadContext::DataScope::DataScope(ReadContext& c, const Entry& entry) : ctx(c), saved(c.r().Data()) {
  // Narrows the reader to the data of one entry. The destructor puts the former range back, also
  // when a ReadFailure passes through, so that an outer object can go on with its own data after a
  // nested one.
  ctx.r().SetData({entry.dataBegin, entry.dataEnd});
}
ReadContext::DataScope::~DataScope() { ctx.r().SetData(saved); }

// Groups and other objects are counted apart, each against its own limit. The test stands before
// the increment because a constructor that throws gets no destructor call: counting first would
// leave the depth one too high for the rest of the file.
ReadContext::DepthScope::DepthScope(ReadContext& c, bool group) : ctx(c), depth(group ? c.groupDepth_ : c.depth_) {
  if (depth >= (group ? format::kMaxGroupNesting : format::kMaxNesting))
    FailRead(kQ3ErrorNestingTooDeep, group ? GroupNestingRefusal() : ObjectNestingRefusal());
  ++depth;
}

// While a registered class's method reads: its data and its container's sub-objects.
struct FrameScope {
  // The frame is what makes ReadNext, AtEndOfData and AtEndOfContainer work on this object instead
  // of the file. An entry that is no container gets an empty range, so its first ReadNext reports
  // the end of the container.
  FrameScope(ReadContext& c, const Entry& entry) : ctx(c), saved(c.r().Data()) {
    ctx.frames_.push_back({entry.subBegin, entry.container ? entry.subEnd : entry.subBegin});
    ctx.r().SetData({entry.dataBegin, entry.dataEnd});
  }
  ~FrameScope() {
    ctx.frames_.pop_back();
    ctx.r().SetData(saved);
  }
  // Tells how far the method has read among the sub-objects. It must be asked while this scope is
  // alive and its frame is on top.
  size_t SubPos() const { return ctx.frames_.back().subPos; }
  ReadContext& ctx;
  Reader::Range saved;
};

ReadContext::ReadContext(std::unique_ptr<Reader> reader, TQ3FileObject file)
    : reader_(std::move(reader)), file_(file) {
  // Negative type codes have a meaning only within one file, through its declarations, and are
  // looked up by the declared name. Other codes go straight to the class registry and leave name
  // untouched. A null result makes ReadRoot keep the object as an unknown one.
  reader_->resolveType = [this](TQ3ObjectType type, std::string& name) -> ClassInfo* {
    if (type < 0) {
      auto it = declared_.find(type);
      if (it == declared_.end()) return nullptr;
      name = it->second;
      return FindClassByName(name);
    }
    return FindClass(type);
  };
}

ReadContext::~ReadContext() = default;

ClassInfo* ReadContext::ClassOfFileType(TQ3ObjectType fileType) {
  std::string name;
  return reader_->resolveType(fileType, name);
}

// Fails only when the header cannot be read. What goes wrong after that, in the declarations or
// the table of contents, still leaves a file that can be read from top_ on.
bool ReadContext::Open(TQ3FileMode* mode, TQ3FileVersion* version) {
  TQ3Uns32 major = 0, minor = 0, flags = 0, toc = 0;
  std::string tocLabel;
  try {
    top_ = reader_->ParseHeader(major, minor, flags, toc, tocLabel);
  } catch (ReadFailure&) {
    return false;
  }
  *mode = (reader_->IsText() ? TQ3FileMode(kQ3FileModeText) : TQ3FileMode(0)) | (flags & (kQ3FileModeStream | kQ3FileModeDatabase));
  *version = (major << 16) | (minor & 0xFFFF);
  // Declarations of types can come after their first use through a reference.
  if (!reader_->IsText()) {
    // The damage the look-ahead meets is reported when reading reaches it.
    QuietReads quiet;
    // Walks the top-level entries without moving top_, so NextTopEntry meets the same declarations
    // again later and stores the same names. Damage ends the walk, but the declarations found
    // before it are kept.
    try {
      Entry e;
      for (size_t pos = top_; pos < reader_->Length() && reader_->ParseEntry(pos, reader_->Length(), e); pos = e.end)
        if (e.kind == Entry::kTypeDeclaration) ReadDeclaration(e);
    } catch (ReadFailure&) {
    }
  }
  // A damaged table of contents is reported; the objects are still read as they come.
  size_t tocPos = std::string::npos;
  // A binary header gives the table's offset, with 0 for none; a text header gives a label that
  // has to be looked up. If neither leads anywhere, tocPos stays npos and no table is read.
  if (!reader_->IsText() && toc)
    tocPos = toc;
  else if (reader_->IsText() && !tocLabel.empty())
    tocPos = reader_->LabelPosition(tocLabel);
  if (reader_->IsText() && !tocLabel.empty() && tocPos == std::string::npos) {
    // Text files of other writers name a table they never wrote: that is no damage. This
    // library's writer ends every file with its table.
    if (tocLabel == format::kTextTableLabel)
      cutShort_ = true;
    else
      PostWarning(kQ3WarningInvalidTableOfContents);
  } else if (tocPos != std::string::npos && !TableHeadFits(tocPos)) {
    // The header gives a place, but no entry head can be read there. This is taken as a file that
    // lost its end, and EndIsWhole reports it once reading gets that far.
    cutShort_ = true;
  }
  try {
    // If the table fails halfway, the targets stored before that stay in use, so references to
    // them still resolve.
    if (tocPos != std::string::npos && !cutShort_) ReadTableOfContents(tocPos);
  } catch (ReadFailure&) {
  }
  return true;
}

// Tests the head alone, quietly; the contents of the table are judged by ReadTableOfContents,
// which does report.
bool ReadContext::TableHeadFits(size_t pos) {
  QuietReads quiet;
  try {
    Entry e;
    return reader_->ParseHead(pos, reader_->Length(), e);
  } catch (ReadFailure&) {
    return false;
  }
}

// Called when no top entry is left. For a file cut short, the first call posts the error and
// returns false; the next returns true, and the caller then reports a plain end of file. Clearing
// the flag also lets AtEndOfFile become true.
bool ReadContext::EndIsWhole() {
  if (!cutShort_) return true;
  cutShort_ = false;  // said once: the end after that is the end
  vlcore::NoteRefusal("the file ends before the table of contents its header names: it was cut short");
  PostError(kQ3ErrorInvalidMetafile);
  return false;
}

// Only negative codes are stored, since resolveType looks up no others in declared_. A second
// declaration of a code replaces the first.
void ReadContext::ReadDeclaration(const Entry& entry) {
  WithData(entry, [&] {
    TQ3Int32 code = reader_->I32();
    std::string name = reader_->String();
    if (code < 0)
      declared_[code] = name;
    else
      PostWarning(kQ3WarningInconsistentData);
  });
}

// Follows a chain of tables, each naming the next, and fills targets_ with the position of each
// reference ID. The set of positions seen ends a chain that loops: with tables at 500 and 900
// naming each other, the second arrival at 500 stops it. kMaxTables bounds a long chain without a
// loop.
void ReadContext::ReadTableOfContents(size_t pos) {
  std::unordered_set<size_t> seen;
  Reader& r = *reader_;
  while (pos != std::string::npos && seen.insert(pos).second && seen.size() <= size_t(format::kMaxTables)) {
    Entry e;
    if (!r.ParseEntry(pos, r.Length(), e) || e.kind != Entry::kTableOfContents)
      FailRead(kQ3ErrorInvalidMetafile, "the table of contents is not where the header says");
    size_t next = std::string::npos;
    WithData(e, [&] {
      if (r.IsText()) {
        std::string word = r.Word();
        // In text a position is written as a label followed by '>', which is cut off before the
        // lookup. A lone '>' names nothing and ends the chain.
        if (word.size() > 1 && word.back() == '>') next = r.LabelPosition(word.substr(0, word.size() - 1));
      } else {
        // Binary offsets are 64 bits wide, high half first. A high half other than 0 is not
        // followed, and 0 in both halves means there is no next table.
        TQ3Uns32 hi = r.U32(), lo = r.U32();
        if (hi == 0 && lo != 0) next = lo;
      }
      r.U32();  // reference seed
      r.I32();  // type seed
      TQ3Uns32 entryType = r.U32();
      TQ3Uns32 entrySize = r.U32();
      TQ3Uns32 n = r.U32();
      // An entry holds an ID and a position, and with a nonzero entryType also the object's type.
      // That is also where the 3 and 2 given to CheckCount come from: the words a text entry
      // takes.
      const TQ3Uns32 leastSize = entryType ? format::kTocEntrySize : format::kTocShortEntrySize;
      if (entryType > format::kTocEntryType || (!r.IsText() && entrySize < leastSize))
        FailRead(kQ3ErrorInvalidMetafile, "a table of contents has an unknown entry layout");
      r.CheckCount(n, entrySize, entryType ? 3 : 2);
      for (TQ3Uns32 i = 0; i < n; ++i) {
        TQ3Uns32 refID = r.U32();
        size_t where = std::string::npos;
        if (r.IsText()) {
          std::string word = r.Word();
          if (word.size() > 1 && word.back() == '>') where = r.LabelPosition(word.substr(0, word.size() - 1));
          if (entryType) r.Word();
        } else {
          TQ3Uns32 hi = r.U32(), lo = r.U32();
          if (hi == 0 && lo < r.Length()) where = lo;
          if (entryType) r.I32();
          // Entries may be longer than the fields known here. The surplus is read and dropped four
          // bytes at a time, so that the next entry starts in the right place: 8 extra bytes take
          // two reads.
          for (TQ3Uns32 skip = leastSize; skip < entrySize; skip += 4) r.U32();
        }
        // One bad position costs only its own entry: the fields after it have been consumed
        // already, so the loop can go on.
        if (where == std::string::npos) {
          PostWarning(kQ3WarningInvalidTableOfContents);
          continue;
        }
        targets_[refID] = where;
        // Marks the position for ReadEntryObject, which caches the objects that stand at such
        // places. An object met in sequence and through a reference is then one object, not two.
        targetPositions_.insert(where);
      }
    });
    pos = next;
  }
}

size_t ReadContext::Progress() const { return std::min(lastEntry_, reader_->Length()); }

// A cancel travels as a ReadFailure, so it unwinds through half-read objects like damage does, and
// ReadNext returns an empty Ref.
void ReadContext::Idle() {
  if (!CallFileIdle(file_)) FailRead(kQ3ErrorFileCancelled, "reading was cancelled");
}

// Finds the next entry a caller may read, consuming declarations, tables, headers and stray
// entries on the way. top_ is left at the entry found: a caller that takes it must set top_ to
// entry.end, while AtEndOfFile merely looks.
bool ReadContext::NextTopEntry(Entry& entry) {
  for (;;) {
    if (top_ >= reader_->Length()) return false;
    bool found;
    try {
      found = reader_->ParseEntry(top_, reader_->Length(), entry);
    } catch (...) {
      top_ = reader_->Length();  // nothing after damage this deep can be trusted
      throw;
    }
    if (!found) {
      top_ = reader_->Length();
      return false;
    }
    switch (entry.kind) {
      case Entry::kTypeDeclaration:
        top_ = entry.end;
        ReadDeclaration(entry);
        continue;
      case Entry::kTableOfContents:
      case Entry::kHeader:
        top_ = entry.end;
        continue;
      case Entry::kEndGroup:
        top_ = entry.end;
        PostWarning(kQ3WarningUnmatchedEndGroup);
        continue;
      case Entry::kObject:
        // Elements and parts have a meaning only inside a parent, and at the top level there is
        // none.
        if (entry.cls && (entry.cls->element || entry.cls->part)) {
          top_ = entry.end;
          PostWarning(kQ3WarningInvalidSubObjectForObject);
          continue;
        }
        return true;
      default:
        return true;
    }
  }
}

// Has two modes. While a registered class's read method runs, it takes the next sub-object of that
// method's container; otherwise it takes the next top-level object. An empty Ref can mean the end,
// a failure, or an entry that yields no object.
Ref ReadContext::ReadNext() {
  try {
    if (!frames_.empty()) {
      Frame& f = frames_.back();
      Entry e;
      if (f.subPos >= f.subEnd || !reader_->ParseEntry(f.subPos, f.subEnd, e)) {
        vlcore::NoteRefusal("the container holds no more objects");
        PostError(kQ3ErrorEndOfContainer);
        return Ref();
      }
      // Moved on before the object is read, so that after a failure the next call goes on behind
      // the entry instead of meeting it again. top_ is treated the same way below.
      f.subPos = e.end;
      size_t pos = e.end;
      Ref object = ReadEntryObject(e, &pos, f.subEnd);
      // The frame is fetched anew, as reading the object may have pushed frames of its own and
      // moved the one f refers to. pos differs from e.end after a group, whose members follow its
      // head as separate entries.
      frames_.back().subPos = pos;
      return object;
    }
    Entry e;
    if (!NextTopEntry(e)) {
      if (!EndIsWhole()) return Ref();
      vlcore::NoteRefusal("the file holds no more objects");
      PostError(kQ3ErrorEndOfFile);
      return Ref();
    }
    top_ = e.end;
    Idle();
    return ReadEntryObject(e, &top_, reader_->Length());
  } catch (ReadFailure&) {
    return Ref();
  }
}

// Steps over one top-level object without building it. A group's head is only its first entry, so
// the loop counts begins and ends: begin, begin, end, end gives the depths 1, 2, 1, 0, and stops
// there.
bool ReadContext::SkipNext() {
  try {
    Entry e;
    if (!NextTopEntry(e)) {
      if (EndIsWhole()) PostError(kQ3ErrorEndOfFile);
      return false;
    }
    top_ = e.end;
    if (e.kind != Entry::kBeginGroup) return true;
    // A group goes with its members.
    for (int depth = 1; depth > 0 && top_ < reader_->Length();) {
      Entry m;
      if (!reader_->ParseEntry(top_, reader_->Length(), m)) break;
      top_ = m.end;
      if (m.kind == Entry::kBeginGroup) ++depth;
      if (m.kind == Entry::kEndGroup) --depth;
    }
    return true;
  } catch (ReadFailure&) {
    top_ = reader_->Length();
    return false;
  }
}

// False within a read method, where the file's end is not the question. Otherwise it looks ahead;
// the entry found stays unread, and damage counts as the end, so that a loop on this test
// finishes.
bool ReadContext::AtEndOfFile() {
  if (!frames_.empty()) return false;
  try {
    Entry e;
    // A file cut short is not at its end until a read has found that and said so.
    return !NextTopEntry(e) && !cutShort_;
  } catch (ReadFailure&) {
    return !cutShort_;
  }
}

bool ReadContext::AtEndOfData() {
  if (frames_.empty()) return true;
  try {
    return reader_->AtEndOfData();
  } catch (ReadFailure&) {
    return true;
  }
}

// Parses the next sub-object without moving subPos, so the ReadNext that follows reads that same
// entry. A range whose remainder cannot be parsed counts as ended.
bool ReadContext::AtEndOfContainer() {
  if (frames_.empty()) return true;
  const Frame& f = frames_.back();
  if (f.subPos >= f.subEnd) return true;
  try {
    Entry e;
    return !reader_->ParseEntry(f.subPos, f.subEnd, e);
  } catch (ReadFailure&) {
    return true;
  }
}

// The centre of reading: top-level objects, sub-objects, group members and reference targets all
// come through here. seqPos must already stand behind the entry; it is moved on only for a group,
// past the members and the end marker. Entries that are no objects give an empty Ref.
Ref ReadContext::ReadEntryObject(const Entry& entry, size_t* seqPos, size_t seqEnd) {
  DepthScope depth(*this, entry.kind == Entry::kBeginGroup);
  lastEntry_ = entry.begin;
  // Calls the idle method about once per 64 KB of reader position rather than for each object:
  // after a call at 10000, the next comes at 75536 or later.
  if (reader_->Position() >= lastIdle_ + 65536) {
    lastIdle_ = reader_->Position();
    Idle();
  }
  switch (entry.kind) {
    case Entry::kReference:
      return ResolveReference(entry);
    case Entry::kObject:
    case Entry::kBeginGroup: {
      bool target = targetPositions_.count(entry.begin) > 0;
      if (target) {
        auto it = cache_.find(entry.begin);
        if (it != cache_.end()) {
          // The group itself comes from the cache, but its members still lie ahead in the
          // sequence. If they were not stepped over, the caller would read them as objects that
          // follow the group.
          if (entry.kind == Entry::kBeginGroup) SkipGroupMembers(seqPos, seqEnd);
          return it->second.Copy();
        }
      }
      Ref object = ReadRoot(entry);
      if (entry.kind == Entry::kBeginGroup) object = ReadGroupMembers(std::move(object), seqPos, seqEnd);
      // Stored only when complete, with a group's members in it. A reference back to an object
      // still being read therefore misses the cache and runs into the cycle check of
      // ResolveReference.
      if (target && object) cache_[entry.begin] = object.Copy();
      return object;
    }
    case Entry::kEndGroup:
      PostWarning(kQ3WarningUnmatchedEndGroup);
      return Ref();
    case Entry::kTypeDeclaration:
      ReadDeclaration(entry);
      return Ref();
    default:
      return Ref();
  }
}

void ReadContext::SkipGroupMembers(size_t* seqPos, size_t seqEnd) {
  // Starts at depth 1 because the group's begin entry has already been passed.
  for (int depth = 1; depth > 0 && *seqPos < seqEnd;) {
    Entry m;
    if (!reader_->ParseEntry(*seqPos, seqEnd, m)) break;
    *seqPos = m.end;
    if (m.kind == Entry::kBeginGroup) ++depth;
    if (m.kind == Entry::kEndGroup) --depth;
  }
}

Ref ReadContext::ReadGroupMembers(Ref group, size_t* seqPos, size_t seqEnd) {
  // If the root turned out not to be a group, g is null, but the members are still read one by
  // one, so that seqPos ends up behind the group's end marker.
  auto* g = group && IsGroup(group.get()) ? static_cast<Group*>(group.get()) : nullptr;
  if (group && !g) PostWarning(kQ3WarningInvalidSubObjectForObject);
  while (*seqPos < seqEnd) {
    Entry m;
    if (!reader_->ParseEntry(*seqPos, seqEnd, m)) break;
    *seqPos = m.end;
    if (m.kind == Entry::kEndGroup) return group;
    if (m.kind == Entry::kTableOfContents || m.kind == Entry::kHeader) continue;
    if (m.kind == Entry::kObject && m.cls && (m.cls->element || m.cls->part)) {
      PostWarning(kQ3WarningInvalidSubObjectForObject);
      continue;
    }
    // A nested group consumes its own end marker in this call, so an end marker seen by this loop
    // belongs to this group.
    Ref member = ReadEntryObject(m, seqPos, seqEnd);
    if (!member || !g) continue;
    if (g->Accepts(member.get()))
      g->Add(member.get(), 0, 0);
    else
      PostWarning(kQ3WarningInvalidSubObjectForObject);
  }
  // Reached when the range ran out before an end marker. The group is returned with the members
  // read so far.
  PostWarning(kQ3WarningUnmatchedBeginGroup);
  return group;
}

// Goes from the reference's ID to a position through targets_, then to an object through cache_,
// reading the target out of order if it has not been read yet.
Ref ReadContext::ResolveReference(const Entry& entry) {
  TQ3Uns32 id = WithData(entry, [&] { return reader_->U32(); });
  auto it = targets_.find(id);
  if (it == targets_.end()) FailRead(kQ3ErrorUnresolvableReference, "a reference names no object in the file");
  size_t pos = it->second;
  auto cached = cache_.find(pos);
  if (cached != cache_.end()) return cached->second.Copy();
  // The object is being read already: it holds the reference, or holds what holds it.
  if (reading_.count(pos))
    FailRead(kQ3ErrorUnresolvableReference,
             reading_.size() == 1 ? "an object holds a reference to itself"
                                  : "references form a cycle: an object holds a reference to one that holds it");
  reading_.insert(pos);
  // Takes the position out of reading_ on each way out, a thrown ReadFailure included. If it
  // stayed behind, a later reference to the same object would be refused as a cycle.
  struct Done {
    std::unordered_set<size_t>& set;
    size_t pos;
    ~Done() { set.erase(pos); }
  } done{reading_, pos};
  Entry target;
  if (!reader_->ParseEntry(pos, reader_->Length(), target))
    FailRead(kQ3ErrorUnresolvableReference, "a reference points to no entry");
  // The table of contents names where objects are; one of its entries may point anywhere.
  switch (target.kind) {
    case Entry::kObject:
    case Entry::kBeginGroup:
    case Entry::kReference:
      break;
    case Entry::kTableOfContents:
      FailRead(kQ3ErrorUnresolvableReference, "a reference points to the table of contents, not to an object");
    case Entry::kHeader:
      FailRead(kQ3ErrorUnresolvableReference, "a reference points to the file's header, not to an object");
    default:
      FailRead(kQ3ErrorUnresolvableReference, "a reference points to no object");
  }
  // A local position, so that reading the target does not disturb the sequence in which the
  // reference itself stands. A group's members are read from here on.
  size_t seq = target.end;
  Ref object = ReadEntryObject(target, &seq, reader_->Length());
  // Needed for a target that is itself a reference: ReadEntryObject stores the object under the
  // final position only, not under this one.
  if (object) cache_[pos] = object.Copy();
  return object;
}

Ref ReadContext::ReadRoot(const Entry& entry) {
  ClassInfo* cls = entry.cls;
  if (!cls) return ReadUnknown(entry);
  if (cls->element || cls->part) {
    PostWarning(kQ3WarningInvalidSubObjectForObject);
    return Ref();
  }
  if (cls->custom) return CallReadMethod(entry);
  if (!cls->read) return ReadUnknown(entry);
  return cls->read(*this, cls, entry);
}

// The method reads through the file object, using the frame, and may take none, some or all of the
// sub-objects. Those it left are read afterwards and attached in the usual way.
Ref ReadContext::CallReadMethod(const Entry& entry) {
  auto read = entry.cls->MethodAs<TQ3XObjectReadMethod>(kQ3XMethodTypeObjectRead);
  if (!read) {
    PostWarning(kQ3WarningNoObjectSupportForReadMethod);
    return Ref();
  }
  Ref object;
  size_t rest = entry.subBegin;
  {
    FrameScope frame(*this, entry);
    TQ3Object made = read(file_);
    // Must be read before the block ends, which pops the frame. The block ends before the
    // remaining sub-objects are read, so that they are not read within the method's frame.
    rest = frame.SubPos();
    // The method is outside code: a handle that is no longer live is treated as if it had returned
    // no object.
    if (made && !IsLive(made)) made = nullptr;
    object = Ref(made);
  }
  if (!object) FailRead(kQ3ErrorInvalidMetafileObject, "an object's class could not read it");
  if (entry.container) ReadSubObjectRange(object.get(), rest, entry.subEnd);
  return object;
}

void ReadContext::ReadSubObjects(OpaqueTQ3Object* parent, const Entry& entry) {
  if (entry.container) ReadSubObjectRange(parent, entry.subBegin, entry.subEnd);
}

// Sorts each entry into one of three ways: a part is read by the parent itself, an element goes
// into a set, and anything else becomes an object that the parent may attach. What the parent
// refuses is dropped with a warning, and the loop goes on.
void ReadContext::ReadSubObjectRange(OpaqueTQ3Object* parent, size_t pos, size_t end) {
  while (pos < end) {
    Entry sub;
    if (!reader_->ParseEntry(pos, end, sub)) break;
    pos = sub.end;
    if (sub.kind == Entry::kObject && sub.cls && sub.cls->part) {
      // Parts and elements do not pass through ReadEntryObject themselves, so their level of
      // nesting is counted here.
      DepthScope depth(*this, false);
      if (!parent->ReadPart(*this, sub)) PostWarning(kQ3WarningInvalidSubObjectForObject);
      continue;
    }
    // Only a name the file spells out (text, or a binary type declared by name) is read so.
    const bool namedInFile = reader_->IsText() || sub.fileType < 0;
    // Under a set or a shape, a name that also belongs to a set member is taken as that member, in
    // place of the class the entry was resolved to.
    if (sub.kind == Entry::kObject && namedInFile && !(sub.cls && sub.cls->element) &&
        (parent->IsType(kQ3SharedTypeSet) || parent->IsType(kQ3SharedTypeShape))) {
      if (ClassInfo* element = FindSetMemberClass(sub.name)) sub.cls = element;
    }
    if (sub.kind == Entry::kObject && sub.cls && sub.cls->element) {
      DepthScope depth(*this, false);
      ReadElement(parent, sub);
      continue;
    }
    Ref child = ReadEntryObject(sub, &pos, end);
    if (child && !parent->Attach(*this, std::move(child))) PostWarning(kQ3WarningInvalidSubObjectForObject);
  }
}

Ref ReadContext::ReadSubObject(const Entry& entry, size_t* pos, size_t end) { return ReadEntryObject(entry, pos, end); }

// Handles two kinds of element: those with attributeIO are read into temporary storage and added
// to the set, while those of registered classes get the set and fill it through their read-data
// method. An element that does not fit is dropped with a warning.
void ReadContext::ReadElement(OpaqueTQ3Object* parent, const Entry& entry) {
  ClassInfo* cls = entry.cls;
  // The set the element goes into: a set itself, or a shape's set.
  TQ3Object setObject = nullptr;
  if (parent->IsType(kQ3SharedTypeSet)) {
    setObject = parent;
  } else if (parent->IsType(kQ3SharedTypeShape)) {
    // Elements(true) is called first so that the shape has a set; only then is shapeSet looked at.
    if (parent->Elements(true)) setObject = static_cast<Shape*>(parent)->shapeSet.get();
  }
  if (cls->attributeIO) {
    ElementSet* target = setObject ? setObject->Elements(true) : parent->Elements(true);
    auto storage = NewElementStorage(cls->elementSize);
    // This attribute's value is an object, not bytes: the shader is the first sub-object in the
    // element's container, as PlanElements writes it. A missing one, or one that is no shader,
    // leaves the set unchanged.
    if (cls->attributeType == kQ3AttributeTypeSurfaceShader) {
      Ref shader;
      size_t pos = entry.subBegin;
      Entry sub;
      if (entry.container && reader_->ParseEntry(pos, entry.subEnd, sub)) {
        pos = sub.end;
        shader = ReadEntryObject(sub, &pos, entry.subEnd);
      }
      if (!shader || !shader->IsType(kQ3ShapeTypeShader)) {
        PostWarning(kQ3WarningInvalidSubObjectForObject);
        return;
      }
      TQ3Object s = shader.get();
      target->Add(cls->attributeType, &s);
      return;
    }
    WithData(entry, [&] { cls->attributeIO->read(*reader_, storage.get()); });
    target->Add(cls->attributeType, storage.get());
    return;
  }
  auto readData = cls->MethodAs<TQ3XObjectReadDataMethod>(kQ3XMethodTypeObjectReadData);
  if (!readData || !setObject) {
    PostWarning(readData ? kQ3WarningInvalidSubObjectForObject : kQ3WarningNoObjectSupportForReadMethod);
    return;
  }
  FrameScope frame(*this, entry);
  if (readData(setObject, file_) != kQ3Success) PostWarning(kQ3WarningInvalidSubObjectForObject);
}

// Keeps the name, the type code and the raw contents, so that WriteObjectWhole can write the
// object again to a file of the same form. Its sub-objects are not kept, hence the second warning.
Ref ReadContext::ReadUnknown(const Entry& entry) {
  PostWarning(kQ3WarningUnknownObject);
  Ref unknown = NewObject(reader_->IsText() ? kQ3UnknownTypeText : kQ3UnknownTypeBinary);
  if (!unknown) FailRead(kQ3ErrorOutOfMemory, "no memory for an unknown object");
  auto* u = static_cast<UnknownObject*>(unknown.get());
  u->name = entry.name;
  u->fileType = entry.fileType;
  u->contents = reader_->Slice(entry.dataBegin, entry.dataEnd);
  if (entry.container && entry.subBegin < entry.subEnd) PostWarning(kQ3WarningInvalidSubObjectForObject);
  return unknown;
}

// ---------------------------------------------------------------------------
// Writing.
void WritePlan::AddObject(TQ3Object object) {
  // Captures the bare pointer and writes later, so whoever fills the plan must keep the object
  // alive until the items have run. A null object adds nothing.
  if (object) Add([object](WriteContext& ctx) { ctx.WriteObject(object); });
}

// Releases the submitted data through the function given with it, so a Pending has to outlive the
// write method that uses its data.
WriteContext::Pending::~Pending() {
  if (deleteData) deleteData(data);
}

// While a traverse method runs: what it submits is recorded.
struct PendingScope {
  // A stack, because a traverse method can run while another is still active; each Pending is held
  // by address and must stay in place until its scope ends.
  PendingScope(WriteContext& c, WriteContext::Pending& p) : ctx(c) { ctx.pending_.push_back(&p); }
  ~PendingScope() { ctx.pending_.pop_back(); }
  WriteContext& ctx;
};

WriteContext::WriteContext(std::unique_ptr<Writer> writer, TQ3FileObject file)
    : writer_(std::move(writer)), file_(file) {}

WriteContext::~WriteContext() = default;

// toc_ holds only objects that were referred to at least once; WriteObjectWhole adds them at their
// first reference.
std::vector<TQ3Uns8> WriteContext::Finish() { return writer_->Finish(toc_); }

// The first half of writing a registered class: the method submits its data and sub-objects into
// pending, and nothing reaches the writer yet. False means there is nothing to write, either after
// a failure, which is warned of, or because nothing was submitted.
bool WriteContext::Traverse(TQ3XObjectTraverseMethod traverse, TQ3Object object, void* data, Pending& pending) {
  PendingScope scope(*this, pending);
  if (traverse(object, data, view_) != kQ3Success) {
    PostWarning(kQ3WarningObjectNotWritten);
    return false;
  }
  return pending.submitted;
}

// The root of a registered class's object or element, through its write method.
void WriteContext::WriteSubmitted(const ClassInfo* cls, Pending& pending, WritePlan& plan) {
  for (Ref& sub : pending.subObjects) plan.AddObject(sub.get());
  // The container has to be opened before the root object, so the plan must be complete by now. A
  // root without sub-objects is written bare.
  bool container = !plan.items.empty();
  if (container) writer_->BeginContainer();
  writer_->BeginObject(writer_->TypeCode(cls), cls->name);
  // Nothing submitted means nothing to write: the write method is not asked.
  auto write = cls->MethodAs<TQ3XObjectWriteMethod>(kQ3XMethodTypeObjectWrite);
  TQ3Status status = kQ3Success;
  if (write && pending.size > 0) status = write(pending.data, file_);
  // Must be taken before EndObject closes the object it measures. In binary it has to equal the
  // submitted size: 12 submitted and 16 written gives kQ3ErrorWroteMoreThanSize. Text is not held
  // to the size.
  size_t written = writer_->ObjectDataSize();
  writer_->EndObject();
  for (auto& item : plan.items) item(*this);
  if (container) writer_->EndContainer();
  if (status != kQ3Success) {
    ok_ = false;
    PostError(kQ3ErrorInvalidData);
  } else if (!writer_->IsText() && written != pending.size) {
    ok_ = false;
    PostError(written > pending.size ? kQ3ErrorWroteMoreThanSize : kQ3ErrorWroteLessThanSize);
  }
}

// Runs the traverse methods now but leaves the writing to the plan, since the caller must know
// whether a container is needed. The items keep pointers to the slots' data, so the set must not
// change until they have run.
void WriteContext::PlanElements(const ElementSet* set, WritePlan& plan) {
  if (!set) return;
  for (const ElementSet::Slot& slot : set->Slots()) {
    ClassInfo* cls = slot.cls;
    void* data = slot.data();
    if (cls->attributeIO) {
      if (cls->attributeType == kQ3AttributeTypeSurfaceShader) {
        TQ3Object shader = *static_cast<TQ3Object*>(data);
        if (!shader) continue;
        plan.Add([cls, shader](WriteContext& ctx) {
          WritePlan subs;
          subs.AddObject(shader);
          ctx.WritePart(cls->type, [](Writer&) {}, &subs);
        });
      } else {
        plan.Add([cls, data](WriteContext& ctx) {
          ctx.WritePart(cls->type, [&](Writer& w) { cls->attributeIO->write(w, data); });
        });
      }
      continue;
    }
    auto traverse = cls->MethodAs<TQ3XObjectTraverseMethod>(kQ3XMethodTypeObjectTraverse);
    if (!traverse) continue;  // kept in memory only
    // Shared, because the plan item needs the submitted data after this loop has moved on, and a
    // std::function must be copyable. The data is released when the last copy of the item goes.
    auto pending = std::make_shared<Pending>();
    if (!Traverse(traverse, nullptr, data, *pending)) continue;
    plan.Add([cls, pending](WriteContext& ctx) {
      WritePlan subs;
      ctx.WriteSubmitted(cls, *pending, subs);
    });
  }
}

// Has the same layout as WriteWithPlan, but records nothing in written_: a part or element belongs
// to its parent and is not referred to.
void WriteContext::WritePart(TQ3ObjectType type, const std::function<void(Writer&)>& data, const WritePlan* subs) {
  const ClassInfo* cls = FindClass(type);
  bool container = subs && !subs->items.empty();
  if (container) writer_->BeginContainer();
  writer_->BeginObject(writer_->TypeCode(cls), cls->name);
  data(*writer_);
  writer_->EndObject();
  if (container)
    for (auto& item : subs->items) item(*this);
  if (container) writer_->EndContainer();
}

void WriteContext::WriteWithPlan(OpaqueTQ3Object* object, const std::function<void()>& root, WritePlan& plan) {
  WriteWithPlan(object, writer_->TypeCode(object->cls), object->cls->name, root, plan);
}

void WriteContext::WriteWithPlan(OpaqueTQ3Object* object, TQ3ObjectType fileType, std::string_view name,
                                 const std::function<void()>& root, WritePlan& plan) {
  bool container = !plan.items.empty();
  size_t pos = container ? writer_->BeginContainer() : 0;
  size_t at = writer_->BeginObject(fileType, name);
  if (!container) pos = at;
  root();
  writer_->EndObject();
  // The position is the container's if there is one, so that a reader following a reference gets
  // the sub-objects as well. The shared Ref keeps the object alive while its address is a key;
  // otherwise a new object at the same address would be taken for it. The 0 means no reference ID
  // yet.
  if (object->IsShared()) written_[object] = {Ref::Share(object), pos, 0};
  for (auto& item : plan.items) item(*this);
  if (container) writer_->EndContainer();
}

// False only when the class has no traverse method, which sends the caller to the built-in class
// it derives from. A traverse that fails or submits nothing returns true: the object is left out,
// without that fallback.
bool WriteContext::WriteCustomObject(OpaqueTQ3Object* object) {
  const ClassInfo* cls = object->cls;
  auto traverse = cls->MethodAs<TQ3XObjectTraverseMethod>(kQ3XMethodTypeObjectTraverse);
  if (!traverse) traverse = cls->MethodAs<TQ3XObjectTraverseMethod>(kQ3XMethodTypeObjectTraverseData);
  if (!traverse) return false;
  Pending pending;
  if (!Traverse(traverse, object, object->PrivateData(), pending)) return true;
  WritePlan plan;
  for (Ref& sub : pending.subObjects) plan.AddObject(sub.get());
  PlanElements(object->Elements(false), plan);
  auto write = cls->MethodAs<TQ3XObjectWriteMethod>(kQ3XMethodTypeObjectWrite);
  TQ3Status status = kQ3Success;
  size_t written = 0;
  WriteWithPlan(object, [&] {
    if (write && pending.size > 0) status = write(pending.data, file_);
    // Measured inside the root callback, because WriteWithPlan ends the object as soon as the
    // callback returns.
    written = writer_->ObjectDataSize();
  }, plan);
  if (status != kQ3Success) {
    ok_ = false;
    PostError(kQ3ErrorInvalidData);
  } else if (!writer_->IsText() && written != pending.size) {
    ok_ = false;
    PostError(written > pending.size ? kQ3ErrorWroteMoreThanSize : kQ3ErrorWroteLessThanSize);
  }
  return true;
}

// Writes the group's root and its sub-objects as the head, then the members, then the end marker,
// the order ReadGroupMembers relies on. A display group whose state lacks the written bit is left
// out together with its members.
void WriteContext::WriteGroup(OpaqueTQ3Object* object) {
  auto* g = static_cast<Group*>(object);
  if (IsDisplayGroup(g) && !(g->state & kQ3DisplayGroupStateMaskIsWritten)) return;
  size_t pos = writer_->BeginGroup();
  written_[object] = {Ref::Share(object), pos, 0};
  // The group object of a registered class writes itself; members follow either way.
  const ClassInfo* cls = g->cls;
  auto traverse = cls->MethodAs<TQ3XObjectTraverseMethod>(kQ3XMethodTypeObjectTraverse);
  if (!traverse) traverse = cls->MethodAs<TQ3XObjectTraverseMethod>(kQ3XMethodTypeObjectTraverseData);
  Pending pending;
  WritePlan plan;
  if (cls->custom && traverse && Traverse(traverse, object, object->PrivateData(), pending)) {
    for (Ref& sub : pending.subObjects) plan.AddObject(sub.get());
    writer_->BeginObject(writer_->TypeCode(cls), cls->name);
    auto write = cls->MethodAs<TQ3XObjectWriteMethod>(kQ3XMethodTypeObjectWrite);
    if (write && pending.size > 0 && write(pending.data, file_) != kQ3Success) {
      ok_ = false;
      PostError(kQ3ErrorInvalidData);
    }
    writer_->EndObject();
  } else {
    // Without its own writing a registered group class is written as the class it builds on.
    const ClassInfo* builtin = cls;
    while (builtin->custom) builtin = builtin->parent;
    writer_->BeginObject(writer_->TypeCode(builtin), builtin->name);
    writer_->EndObject();
  }
  g->PlanSubObjects(*this, plan);
  for (auto& item : plan.items) item(*this);
  writer_->EndGroupHead();
  std::vector<TQ3Object> members;
  // The members are listed first and written afterwards, so that no write method runs while
  // ForEach is walking the group.
  g->ForEach([&](TQ3Object m) { members.push_back(m); });
  for (TQ3Object m : members) WriteObject(m);
  writer_->EndGroup();
}

// The writing side's counterpart of FailRead: it does not throw, so the caller has to return by
// itself, and ok_ remembers the failure.
void WriteContext::Refuse(TQ3Error error, const char* reason) {
  ok_ = false;
  vlcore::NoteRefusal(reason);
  PostError(error, reason);
}

void WriteContext::WriteObject(TQ3Object object) {
  if (!object || tooLarge_) return;
  const bool group = IsGroup(object);
  // The same limits as in DepthScope, tested before any output, so an object nested too deep is
  // left out whole.
  if (group ? groupDepth_ >= format::kMaxGroupNesting : depth_ >= format::kMaxNesting) {
    Refuse(kQ3ErrorNestingTooDeep, group ? GroupNestingRefusal() : ObjectNestingRefusal());
    return;
  }
  WriteObjectWhole(object, group);
  // The file is held in memory until it is closed: once it is larger than a reader takes, the
  // rest is not written, and closing puts nothing on the storage.
  if (!tooLarge_ && writer_->Size() > LargestFile()) {
    // Set before control returns to the enclosing WriteObject calls, which then skip their own
    // test, so the error is posted once.
    tooLarge_ = true;
    Refuse(kQ3ErrorValueExceedsMaximumSize, FileSizeRefusal(true));
  }
}

void WriteContext::WriteObjectWhole(TQ3Object object, bool group) {
  // Must come before the lookup in written_. A group is recorded there before its members are
  // written, so a group that holds itself would otherwise get a reference to itself, which
  // ResolveReference refuses as a cycle.
  if (inProgress_.count(object)) {
    PostWarning(kQ3WarningObjectNotWritten);
    return;
  }
  // An object met again is referred to, in a stream file too: written in full at every meeting,
  // a group held twice at each of n levels would be written 2^n times.
  if (auto it = written_.find(object); it != written_.end()) {
    Written& w = it->second;
    // An ID and a table entry are given at the first reference, not at the first writing. An
    // object met three times is written in full, then gets a new ID and a table entry, and the
    // third time just repeats that ID.
    if (!w.refID) {
      w.refID = nextRefID_++;
      toc_.push_back({w.refID, w.position, writer_->TypeCode(object->cls), object->cls->name});
    }
    writer_->Reference(w.refID);
    return;
  }
  struct Scope {
    WriteContext& ctx;
    TQ3Object object;
    int& depth;
    // Compared in the destructor to tell an exception thrown during this object's writing from one
    // that was already under way when it began.
    int exceptions = std::uncaught_exceptions();
    Scope(WriteContext& c, TQ3Object o, int& d) : ctx(c), object(o), depth(d) {
      ++depth;
      ctx.inProgress_.insert(o);
    }
    ~Scope() {
      --depth;
      ctx.inProgress_.erase(object);
      if (std::uncaught_exceptions() > exceptions) ctx.ok_ = false;  // left half written
    }
  } scope(*this, object, group ? groupDepth_ : depth_);

  const ClassInfo* cls = object->cls;
  if (object->IsType(kQ3ShapeTypeUnknown)) {
    auto* u = static_cast<UnknownObject*>(object);
    bool text = cls->type == kQ3UnknownTypeText;
    // The contents were kept exactly as the file had them, so text cannot go into a binary file,
    // nor binary data into a text file.
    if (text != writer_->IsText()) {
      PostWarning(kQ3WarningObjectNotWritten);
      return;
    }
    WritePlan plan;
    WriteWithPlan(object, writer_->TypeCodeForName(u->fileType, u->name), u->name, [&] {
      if (text)
        writer_->Verbatim(u->contents);
      else
        writer_->Raw(reinterpret_cast<const TQ3Uns8*>(u->contents.data()), u->contents.size());
    }, plan);
    return;
  }
  if (group) {
    WriteGroup(object);
    return;
  }
  if (cls->custom && WriteCustomObject(object)) return;
  const ClassInfo* builtin = cls;
  while (builtin && builtin->custom) builtin = builtin->parent;
  // The read function serves as the sign that a class has a file form: without one, ReadRoot could
  // only bring the object back as an unknown one.
  if (!builtin || !builtin->read) {
    PostWarning(kQ3WarningNoObjectSupportForWriteMethod);
    return;
  }
  WritePlan plan;
  object->PlanSubObjects(*this, plan);
  WriteWithPlan(object, [&] { object->WriteData(*this); }, plan);
}

}  // namespace q3d
