/*
 * Shared helpers for the tests: they start and stop the library around each test, record the
 * errors and warnings it posts, and turn objects into file bytes and back. The two handlers append
 * to the one record that Log returns, which SetUp empties for each test. ReadObjects and
 * WriteObjects go through memory storage, while BinaryFile builds files byte by byte with sizes
 * filled in afterwards. The remaining helpers find fixture files and look into groups.
 */
#include "Q3TestSupport.h"

#include <cstring>

#include <algorithm>

namespace q3test {

Posted& Log() {
  static Posted posted;
  return posted;
}

// Only the latest error of each call is logged; the first is dropped.
static void RecordError(TQ3Error first, TQ3Error last, TQ3Int32) {
  (void)first;
  Log().errors.push_back(last);
}

static void RecordWarning(TQ3Warning first, TQ3Warning last, TQ3Int32) {
  (void)first;
  Log().warnings.push_back(last);
}

// The handlers are registered only after initialisation succeeds and the log is emptied, so a test
// sees no entries from an earlier one.
void Library::SetUp() {
  ASSERT_EQ(Q3Initialize(), kQ3Success);
  Log() = Posted{};
  Q3Error_Register(RecordError, 0);
  Q3Warning_Register(RecordWarning, 0);
  Q3Error_Get(nullptr);
  Q3Warning_Get(nullptr);
}

void Library::TearDown() {
  Q3Error_Register(nullptr, 0);
  Q3Warning_Register(nullptr, 0);
  Q3Exit();
}

// Appends to out without clearing it, and objects read before a failure stay there. If opening
// fails, mode is left unset.
bool ReadObjects(const std::vector<TQ3Uns8>& bytes, std::vector<Obj>& out, TQ3FileMode* mode) {
  Obj storage(Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size())));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  TQ3FileMode found = 0;
  if (Q3File_OpenRead(file, &found) != kQ3Success) return false;
  if (mode) *mode = found;
  bool ok = true;
  // Each object takes bytes of the file: a reader that gives more objects than it has never ends.
  while (!Q3File_IsEndOfFile(file)) {
    // The count includes whatever out held on entry, so callers should pass it empty.
    if (out.size() > bytes.size()) {
      ADD_FAILURE() << "more objects read than the file has bytes: the reader does not move on";
      ok = false;
      break;
    }
    TQ3Object o = Q3File_ReadObject(file);
    if (!o) {
      ok = false;
      break;
    }
    out.emplace_back(o);
  }
  Q3File_Close(file);
  return ok;
}

// Returns an empty vector on any failure, including a view that does not finish in a single pass.
std::vector<TQ3Uns8> WriteObjects(const std::vector<TQ3Object>& objects, TQ3FileMode mode) {
  Obj storage(Q3MemoryStorage_New(nullptr, 0));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  if (Q3File_OpenWrite(file, mode) != kQ3Success) return {};
  Obj view(Q3View_New());
  bool ok = Q3View_StartWriting(view, file) == kQ3Success;
  for (TQ3Object o : objects) ok = ok && Q3Object_Submit(o, view) == kQ3Success;
  // The call stands left of && so that writing is ended, and the file closed below, even after a
  // failed submit.
  ok = Q3View_EndWriting(view) == kQ3ViewStatusDone && ok;
  ok = Q3File_Close(file) == kQ3Success && ok;
  if (!ok) return {};
  unsigned char* buffer = nullptr;
  TQ3Uns32 size = 0;
  Q3MemoryStorage_GetBuffer(storage, &buffer, &size, nullptr);
  // Copies the bytes out, since the storage is a local object.
  return std::vector<TQ3Uns8>(buffer, buffer + size);
}

// The header is a tag, the size 16 and the four words that size covers, 24 bytes in all.
BinaryFile::BinaryFile() {
  Tag("3DMF");
  U32(16);
  U32(0x00010006);
  U32(0);
  U32(0);
  U32(0);
}

// Most significant byte first: 0x00010006 becomes 00 01 00 06.
BinaryFile& BinaryFile::U32(TQ3Uns32 v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(TQ3Uns8(v >> s));
  return *this;
}

BinaryFile& BinaryFile::F32(float f) {
  TQ3Uns32 bits;
  std::memcpy(&bits, &f, 4);
  return U32(bits);
}

// The array of 5 is four characters and the terminator, so a tag of another length does not
// compile.
BinaryFile& BinaryFile::Tag(const char (&t)[5]) { return U32(TQ3Uns32(Q3FourCC(t))); }

// Remembers where the size word lies and writes 0 there until End; the positions form a stack, so
// objects can nest.
BinaryFile& BinaryFile::Begin(const char (&t)[5]) {
  Tag(t);
  open.push_back(b.size());
  return U32(0);
}

// Closes the innermost open Begin, and there must be one. The size leaves out the tag and the size
// word itself: with at = 28 and 40 bytes written, it is 40 - 28 - 4 = 8.
BinaryFile& BinaryFile::End() {
  const size_t at = open.back();
  open.pop_back();
  const TQ3Uns32 size = TQ3Uns32(b.size() - at - 4);
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = TQ3Uns8(size >> (24 - 8 * i));
  return *this;
}

// A file that cannot be opened gives an empty vector.
std::vector<TQ3Uns8> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<TQ3Uns8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string AsText(const std::vector<TQ3Uns8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// An empty path means the folder does not exist, and FixtureFiles then returns an empty list.
std::filesystem::path FixtureFolder() {
  std::filesystem::path folder = std::filesystem::path(VL_FIXTURES_DIR) / "3dmf";
  return std::filesystem::is_directory(folder) ? folder : std::filesystem::path();
}

std::vector<std::filesystem::path> FixtureFiles() {
  std::vector<std::filesystem::path> files;
  std::filesystem::path folder = FixtureFolder();
  if (folder.empty()) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".3dmf") files.push_back(e.path());
  // Directory iteration has no specified order; sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

TQ3Uns32 CountOf(TQ3GroupObject group) {
  TQ3Uns32 n = 0;
  Q3Group_CountObjects(group, &n);
  return n;
}

// Counts from 0 and walks from the first position; if the positions run out first, the returned
// Obj is empty.
Obj MemberAt(TQ3GroupObject group, TQ3Uns32 index) {
  TQ3GroupPosition pos = nullptr;
  Q3Group_GetFirstPosition(group, &pos);
  for (TQ3Uns32 i = 0; i < index && pos; ++i) Q3Group_GetNextPosition(group, &pos);
  Obj member;
  if (pos) Q3Group_GetPositionObject(group, pos, member.out());
  return member;
}

}  // namespace q3test
