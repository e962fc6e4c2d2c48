// The resource chain: the application's resources at the bottom, resource files opened later
// above them, and the loaded blocks of both.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <unordered_map>

#include "ByteReader.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "ForkFile.h"
#include "Memory.h"
#include "PString.h"
#include "ResourceForkFormat.h"
#include "Resources.h"
#include "SafeReplace.h"

namespace {

// Reference number of the compiled-in resource table. PortCloseResFile and PortUpdateResFile
// single it out: it is not closed on request and not written to disk.
constexpr SInt16 kApplicationRefNum = 1;
// Opened files are numbered from here, so AllocateRefNum cannot hand out the application's number,
// not even after wrapping round.
constexpr SInt16 kFirstFileRefNum = 2;

struct ResFile;

// One resource of one file. Its contents come from staticData when that is set and from bytes
// otherwise, while handle is a separate loaded block. An edit made in the block reaches bytes only
// through Capture, so code that reads Data() for saving has to call Capture first.
struct Entry {
  ResFile* file = nullptr;
  ResType type = 0;
  SInt16 id = 0;
  std::string name;
  UInt8 attributes = 0;
  std::vector<unsigned char> bytes;           // contents of a file's resource
  const unsigned char* staticData = nullptr;  // contents of a compiled-in resource
  std::size_t staticSize = 0;
  Handle handle = nullptr;  // the loaded block, null when not loaded
  bool changed = false;     // the block holds changes not yet in `bytes`

  const unsigned char* Data() const { return staticData ? staticData : bytes.data(); }
  std::size_t DataSize() const { return staticData ? staticSize : bytes.size(); }
};

// An open resource file and the owner of its entries. It is held by unique_ptr, so its address
// stays the same when the chain's vector grows or shifts, and Entry::file can point back to it.
struct ResFile {
  SInt16 refNum = -1;
  std::string key;       // canonical path of the file, to find a file opened twice
  std::string forkPath;  // the file on disk that holds the fork
  int forkFd = -1;       // or the open file that does (PortOpenResFileOn), closed with it
  bool appleDouble = false;
  bool writable = false;
  // Set when the file must be written even if no entry is marked changed: a removed resource
  // leaves no entry behind to carry the mark, and Capture clears the entry's own mark before
  // anything is on disk.
  bool dirty = false;
  std::vector<std::unique_ptr<Entry>> entries;
};

// State shared by all the functions here. Searches run from the current file down to index 0, so a
// resource in a later file hides one of the same type and id further down, and files above the
// current one are not looked at.
struct Chain {
  std::vector<std::unique_ptr<ResFile>> files;  // bottom first
  // A reference number, not an index, so inserting or erasing files does not make it point to
  // another file; -1 when there is no current file.
  SInt16 current = -1;
  OSErr error = noErr;
  // Finds the entry from the block a caller hands back. The pointers do not own anything, so an
  // entry has to leave this map, through Unload, before it is destroyed.
  std::unordered_map<Handle, Entry*> loaded;
  SInt16 nextRefNum = kFirstFileRefNum;
  // Where PortAddResource notes each resource it adds; null when nobody is listening. The vector
  // belongs to whoever passed it to KeepAddJournal.
  std::vector<vlres::AddedResource>* addJournal = nullptr;
};

// Never destroyed: blocks may still be loaded when the program ends.
Chain& TheChain() {
  static Chain* chain = new Chain;
  return *chain;
}

OSErr SetError(OSErr err) {
  TheChain().error = err;
  return err;
}

int IndexOf(SInt16 refNum) {
  const auto& files = TheChain().files;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i]->refNum == refNum) return int(i);
  return -1;
}

// The entry behind a loaded block, or null.
Entry* EntryOf(Handle h) {
  if (!h) return nullptr;
  auto& loaded = TheChain().loaded;
  auto it = loaded.find(h);
  return it == loaded.end() ? nullptr : it->second;
}

// The same, setting resNotFound when the block is not a resource.
Entry* ResourceEntry(Handle h) {
  Entry* e = EntryOf(h);
  if (!e) SetError(resNotFound);
  return e;
}

// Sets or clears only the resource bit; the other state bits of the block are read first and put
// back as they were.
void MarkResourceBlock(Handle h, bool resource) {
  if (!PortIsHandle(h)) return;
  SInt8 state = PortGetHandleState(h);
  state = SInt8(resource ? (state | kHandleResourceBit) : (state & ~kHandleResourceBit));
  PortSetHandleState(h, state);
}

// Copies the changes held in an entry's block into the entry.
void Capture(Entry* e) {
  // Without a mark or a block, the entry already holds the newest contents.
  if (!e->changed || !e->handle) return;
  if (PortIsHandle(e->handle)) {
    Size size = PortHandleSize(e->handle);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*e->handle);
    e->bytes.assign(p, p + size);
    // Data() prefers staticData, so it must be cleared for the captured bytes to be seen.
    e->staticData = nullptr;
    e->staticSize = 0;
  }
  e->changed = false;
}

// Forgets an entry's block; frees it unless the block now belongs to the caller.
void Unload(Entry* e, bool free) {
  // The map row goes first, while the handle is still known. Changes are not saved here: callers
  // that want to keep them call Capture beforehand.
  if (!e->handle) return;
  TheChain().loaded.erase(e->handle);
  if (PortIsHandle(e->handle)) {
    if (free)
      PortFreeHandle(e->handle);
    else
      MarkResourceBlock(e->handle, false);
  }
  e->handle = nullptr;
}

// Gives the entry's block, making one only when none is loaded, so asking twice for the same
// resource returns the same handle. Sets the error to noErr or memFullErr.
Handle Load(Entry* e) {
  if (e->handle && !PortIsHandle(e->handle)) {
    // The block was freed behind the chain's back; read the resource again.
    TheChain().loaded.erase(e->handle);
    e->handle = nullptr;
    // The edits were in the block that is gone, so there is nothing left to capture; the new block
    // starts from the contents the entry holds.
    e->changed = false;
  }
  if (!e->handle) {
    Handle h = PortHandleFromBytes(e->Data(), Size(e->DataSize()));
    if (!h) {
      SetError(memFullErr);
      return nullptr;
    }
    MarkResourceBlock(h, true);
    e->handle = h;
    TheChain().loaded[h] = e;
  }
  SetError(noErr);
  return e->handle;
}

// Returns the first match, going from the current file downward and through each file's entries in
// order; null when there is no current file. The order matters to IndMatching, whose match
// function counts as it goes. With files 1, 2 and 3 open and 2 current, a whole-chain search
// visits 2 and then 1.
template <typename Match>
Entry* Find(bool wholeChain, Match match) {
  Chain& chain = TheChain();
  int top = IndexOf(chain.current);
  if (top < 0) return nullptr;
  int bottom = wholeChain ? 0 : top;
  for (int i = top; i >= bottom; --i)
    for (auto& e : chain.files[std::size_t(i)]->entries)
      if (match(*e)) return e.get();
  return nullptr;
}

Handle LoadMatching(Entry* e) {
  if (!e) {
    SetError(resNotFound);
    return nullptr;
  }
  return Load(e);
}

SInt16 CountMatching(bool wholeChain, ResType type) {
  Chain& chain = TheChain();
  int top = IndexOf(chain.current);
  long count = 0;
  // With no current file top is -1, and i >= 0 keeps the loop from running in both modes, so the
  // count is 0 and the error noErr.
  for (int i = top; i >= (wholeChain ? 0 : top) && i >= 0; --i)
    for (auto& e : chain.files[std::size_t(i)]->entries)
      if (e->type == type) ++count;
  SetError(noErr);
  // The result is 16 bits wide, so 40000 matches are reported as 32767 instead of wrapping to a
  // negative number.
  return SInt16(count > 32767 ? 32767 : count);
}

// Indexes start at 1 and follow the same order as CountMatching. If the current file has two
// resources of the type and the file below has three, index 3 is the first one of the lower file.
// An index below 1 or past the last match sets resNotFound.
Handle IndMatching(bool wholeChain, ResType type, SInt16 index) {
  long seen = 0;
  Entry* found = index < 1
                     ? nullptr
                     : Find(wholeChain, [&](const Entry& e) { return e.type == type && ++seen == index; });
  return LoadMatching(found);
}

// The first byte is the length and the characters follow it, so the bytes 3, a, b, c give "abc". A
// null pointer gives an empty string.
std::string PStr(ConstStringPtr p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// Frees the file's blocks, closes its descriptor and removes it from the chain. Nothing is
// written, and chain.current may be left naming the dropped file, so callers save beforehand and
// mend current afterwards.
void DropFile(std::size_t index) {
  Chain& chain = TheChain();
  for (auto& e : chain.files[index]->entries) Unload(e.get(), true);
  if (chain.files[index]->forkFd >= 0) close(chain.files[index]->forkFd);
  chain.files.erase(chain.files.begin() + std::ptrdiff_t(index));
}

SInt16 AllocateRefNum() {
  Chain& chain = TheChain();
  // Numbers run up to 32767 and then start again at 2, skipping those still in use. 0x8000 tries
  // are more than the 32766 possible numbers, so -1 means that every one is taken.
  for (int tries = 0; tries < 0x8000; ++tries) {
    SInt16 ref = chain.nextRefNum;
    chain.nextRefNum = SInt16(ref >= 32767 ? kFirstFileRefNum : ref + 1);
    if (IndexOf(ref) < 0) return ref;
  }
  return -1;
}

// Resolves links and relative parts, so that two spellings of one path compare equal in
// PortOpenResFilePath. When that fails, the path itself serves as the key.
std::string CanonicalKey(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  return ec ? path : p.string();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool CanWrite(const std::string& path) {
  // A file that does not exist yet counts as writable when its folder is, since saving would
  // create it there. A bare name has no parent path, so "." is tested for it.
  if (Exists(path)) return access(path.c_str(), W_OK) == 0;
  std::string dir = std::filesystem::path(path).parent_path().string();
  return access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
}

// Reads the resource fork of the file at path: from its sidecar, from the file itself when it
// is an AppleDouble file or a bare fork. eofErr when the file has no resources.
OSErr ReadForkOf(const std::string& path, std::vector<unsigned char>* fork, std::string* forkPath,
                 bool* appleDouble) {
  using namespace vlres::fork;
  std::string sidecar = vlfiles::SidecarPath(path);
  std::vector<unsigned char> bytes;
  if (Exists(sidecar)) {
    // A sidecar left behind without its main file does not count as a resource file.
    // PortCreateResFilePath relies on this fnfErr to go on and create the main file.
    if (!Exists(path)) return fnfErr;
    OSErr err = ReadFile(sidecar, kMaxForkSize, &bytes);
    if (err != noErr) return err;
    *forkPath = sidecar;
    *appleDouble = true;
    return ForkFromAppleDouble(bytes, fork);
  }
  // The file itself: only its head is read until it looks like resources.
  // Only a regular file, opened without waiting: a named pipe nobody writes to would hold the
  // program (a plug-in folder is read at start-up). What is no file holds no resources.
  OSErr opened = noErr;
  std::FILE* f = vlfiles::OpenRegularStream(path, &opened);
  if (!f) return ForkOpenError(opened, path);
  // Sixteen bytes hold the four 32-bit numbers that LooksLikeFork reads: the offsets and lengths
  // of the data and the map. A shorter file makes that reader fail, and the answer is then eofErr.
  unsigned char head[16] = {};
  std::size_t got = std::fread(head, 1, sizeof head, f);
  struct stat st {};
  bool sized = fstat(fileno(f), &st) == 0;
  std::fclose(f);
  if (!sized) return ioErr;
  const bool isAppleDouble = vlcore::ByteReader(head, got).U32() == vlres::format::kAppleDoubleMagic;
  if (!isAppleDouble) {
    // Check the header's parts against the file's real size before reading it whole.
    if (!LooksLikeFork(head, got, std::uint64_t(st.st_size))) return eofErr;
  }
  OSErr err = ReadFile(path, kMaxForkSize, &bytes);
  if (err != noErr) return err;
  *forkPath = path;
  *appleDouble = isAppleDouble;
  if (isAppleDouble) return ForkFromAppleDouble(bytes, fork);
  *fork = std::move(bytes);
  return noErr;
}

OSErr WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  return vlfiles::ReplaceFileBytes(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The open file's contents become the bytes, on the disk.
OSErr WriteWhole(int fd, const std::vector<unsigned char>& bytes) {
  if (ftruncate(fd, 0) != 0) return vlfiles::ErrFromErrno(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    // An interrupted call is repeated from the same offset. A short write is no error: done
    // advances by what was written and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? vlfiles::ErrFromErrno(errno) : OSErr(ioErr);
    done += std::size_t(n);
  }
  return fsync(fd) == 0 ? OSErr(noErr) : vlfiles::ErrFromErrno(errno);
}

// Gathers all entries, builds a new fork from them and writes it in the form the file had: wrapped
// as AppleDouble or bare.
OSErr WriteFile(ResFile* file) {
  std::vector<vlres::ResourceData> resources;
  for (auto& e : file->entries) {
    // Pulls edits out of loaded blocks first, because Data() below does not look at the block.
    Capture(e.get());
    vlres::ResourceData r;
    r.type = e->type;
    r.id = e->id;
    r.name = e->name;
    r.attributes = e->attributes;
    r.bytes.assign(e->Data(), e->Data() + e->DataSize());
    resources.push_back(std::move(r));
  }
  std::vector<unsigned char> fork;
  OSErr err = vlres::WriteResourceFork(resources, &fork);
  if (err != noErr) return err;
  if (file->appleDouble) {
    std::vector<unsigned char> previous;
    // The old file is read for its other entries, which are carried over; twice the fork limit
    // leaves room for them beside a large fork. For an open descriptor previous stays empty, so
    // the result holds just the fork.
    if (file->forkFd < 0) vlres::fork::ReadFile(file->forkPath, vlres::fork::kMaxForkSize * 2, &previous);
    fork = vlres::fork::AppleDoubleWithFork(previous, fork);
  }
  err = file->forkFd >= 0 ? WriteWhole(file->forkFd, fork) : WriteBytes(file->forkPath, fork);
  // Cleared only on success. Capture has already reset the entries' marks, so after a failed write
  // this flag is what makes the next update try again.
  if (err == noErr) file->dirty = false;
  return err;
}

}  // namespace

// --- Loading ------------------------------------------------------------------------------

Handle PortLoadResource(ResType type, SInt16 id) {
  return LoadMatching(Find(true, [&](const Entry& e) { return e.type == type && e.id == id; }));
}

// Looks in the current file alone, so a resource of the same type and id further down the chain is
// not found.
Handle PortGetResourceHere(ResType type, SInt16 id) {
  return LoadMatching(Find(false, [&](const Entry& e) { return e.type == type && e.id == id; }));
}

Handle PortGetNamedResource(ResType type, ConstStringPtr name) {
  if (!name) {
    SetError(paramErr);
    return nullptr;
  }
  return LoadMatching(Find(true, [&](const Entry& e) {
    if (e.type != type) return false;
    Str255 n(e.name);
    return PortEqualString(n, name) == 0;
  }));
}

// Edits marked by PortChangedResource are captured before the block is freed, so a later load
// shows them and a later update writes them. The handle must not be used afterwards.
void PortReleaseResource(Handle resource) {
  Entry* e = ResourceEntry(resource);
  if (!e) return;
  Capture(e);
  Unload(e, true);
  SetError(noErr);
}

// The block stays alive and becomes the caller's, without its resource bit. The entry remains in
// its file, and the next load makes a new block from the captured contents.
void PortDetachResource(Handle resource) {
  Entry* e = ResourceEntry(resource);
  if (!e) return;
  Capture(e);
  Unload(e, false);
  SetError(noErr);
}

SInt16 PortCountResources(ResType type) { return CountMatching(true, type); }
SInt16 PortCountResourcesHere(ResType type) { return CountMatching(false, type); }
Handle PortGetIndResource(ResType type, SInt16 index) { return IndMatching(true, type, index); }
Handle PortGetIndResourceHere(ResType type, SInt16 index) { return IndMatching(false, type, index); }

// Each output may be null when the caller does not want it. For a block that is not a resource the
// outputs are left untouched.
void PortGetResInfo(Handle resource, SInt16* id, ResType* type, StringPtr name) {
  Entry* e = ResourceEntry(resource);
  if (!e) return;
  if (id) *id = e->id;
  if (type) *type = e->type;
  if (name) PStrFromStd(e->name, name);
  SetError(noErr);
}

SInt16 PortHomeResFile(Handle resource) {
  Entry* e = ResourceEntry(resource);
  if (!e) return -1;
  SetError(noErr);
  return e->file->refNum;
}

// --- Changing -----------------------------------------------------------------------------

void PortAddResource(Handle data, ResType type, SInt16 id, ConstStringPtr name) {
  Chain& chain = TheChain();
  int index = IndexOf(chain.current);
  if (!data || !PortIsHandle(data) || EntryOf(data) || index < 0) {
    SetError(addResFailed);
    return;
  }
  ResFile* file = chain.files[std::size_t(index)].get();
  if (!file->writable) {
    SetError(addResFailed);
    return;
  }
  // Everything the entry needs is had first: memory running out answers memFullErr with the file
  // as it was (an older resource of the number kept, the block still the caller's).
  auto& entries = file->entries;
  std::unique_ptr<Entry> e;
  try {
    e = std::make_unique<Entry>();
    e->name = PStr(name);
    // Room is reserved here so that the push_back calls below cannot run out of memory halfway
    // through the change.
    entries.reserve(entries.size() + 1);
    if (chain.addJournal) chain.addJournal->reserve(chain.addJournal->size() + 1);
    // Last of the steps that can throw: if an earlier one fails, the map has no row pointing to an
    // entry that is about to be destroyed.
    chain.loaded.emplace(data, e.get());
  } catch (const std::bad_alloc&) {
    SetError(memFullErr);
    return;
  }
  // One resource per type and id: an older one of the same number gives way.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->type == type && entries[i]->id == id) {
      Unload(entries[i].get(), true);
      entries.erase(entries.begin() + std::ptrdiff_t(i));
      break;
    }
  }
  e->file = file;
  e->type = type;
  e->id = id;
  e->handle = data;
  // The contents are so far only in the block and bytes is empty; this mark makes Capture copy
  // them before a release or a write.
  e->changed = true;
  MarkResourceBlock(data, true);
  entries.push_back(std::move(e));
  if (chain.addJournal) chain.addJournal->push_back(vlres::AddedResource{type, id});
  file->dirty = true;
  SetError(noErr);
}

// Takes the resource out of its file and leaves the block to the caller. EntryOf is used directly
// because the failure here is rmvResFailed, not resNotFound.
void PortRemoveResource(Handle resource) {
  Entry* e = EntryOf(resource);
  if (!e || !e->file->writable) {
    SetError(rmvResFailed);
    return;
  }
  ResFile* file = e->file;
  // Must come before the erase below, which destroys the entry: Unload still needs its handle to
  // clear the map row. After that e serves only as an address to compare.
  Unload(e, false);
  auto& entries = file->entries;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].get() == e) {
      entries.erase(entries.begin() + std::ptrdiff_t(i));
      break;
    }
  file->dirty = true;
  SetError(noErr);
}

// Only marks the entry; the contents are copied later, by Capture, so further edits made in the
// block before then are included too.
void PortChangedResource(Handle resource) {
  Entry* e = ResourceEntry(resource);
  if (!e) return;
  if (!e->file->writable) {
    SetError(resAttrErr);
    return;
  }
  e->changed = true;
  e->file->dirty = true;
  SetError(noErr);
}

// Brings the entry up to date with its block but does not touch the disk. The file's dirty flag
// stays set, so PortUpdateResFile or PortCloseResFile does the writing.
void PortWriteResource(Handle resource) {
  Entry* e = ResourceEntry(resource);
  if (!e) return;
  Capture(e);
  SetError(noErr);
}

OSErr PortResError() { return TheChain().error; }

void PortGetListString(StringPtr buffer, SInt16 listId, SInt16 item) {
  // Emptied at the start, so that every failure leaves the caller an empty string.
  if (buffer) buffer[0] = 0;
  Handle h = PortLoadResource(FourCC("STR#"), listId);
  // PortLoadResource has already set the error.
  if (!h) return;
  std::vector<std::string> strings;
  // Items count from 1: in a list of three strings, 0 and 4 both give resNotFound, and 3 reads
  // strings[2].
  if (!vlres::ReadStringList(h, &strings) || item < 1 || std::size_t(item) > strings.size()) {
    SetError(resNotFound);
    return;
  }
  if (buffer) PStrFromStd(strings[std::size_t(item) - 1], buffer);
  SetError(noErr);
}

// --- Files --------------------------------------------------------------------------------

SInt16 PortCurResFile() {
  SetError(noErr);
  return TheChain().current;
}

void PortUseResFile(SInt16 refNum) {
  if (IndexOf(refNum) < 0) {
    SetError(resFNotFound);
    return;
  }
  TheChain().current = refNum;
  SetError(noErr);
}

// Opens the file's resources and makes the file current. The chain is changed only after reading,
// permission and numbering have all succeeded, so a failure leaves both the chain and the current
// file as they were.
SInt16 PortOpenResFilePath(const char* path, SInt8 permission) {
  Chain& chain = TheChain();
  if (!path || !*path) {
    SetError(resFNotFound);
    return -1;
  }
  std::string key = CanonicalKey(path);
  // A file that is already open is made current again under its old number. Its writable flag
  // stays as the first opening set it, whatever permission is asked for now.
  for (auto& f : chain.files)
    if (f->key == key) {
      chain.current = f->refNum;
      SetError(noErr);
      return f->refNum;
    }

  std::vector<unsigned char> fork;
  auto file = std::make_unique<ResFile>();
  OSErr err = ReadForkOf(path, &fork, &file->forkPath, &file->appleDouble);
  if (err == fnfErr) err = resFNotFound;
  std::vector<vlres::ResourceData> resources;
  if (err == noErr) err = vlres::ReadResourceFork(fork.data(), fork.size(), &resources);
  if (err != noErr) {
    SetError(err);
    return -1;
  }
  // What counts is the file that holds the fork, which may be the sidecar and not the file named
  // by path.
  const bool canWrite = CanWrite(file->forkPath);
  if (permission == kResPermWrite || permission == kResPermReadWrite) {
    if (!canWrite) {
      SetError(wrPermErr);
      return -1;
    }
    file->writable = true;
  } else {
    // Read permission gives a read-only file. Any other value is met as far as possible: writable
    // if the disk allows it, otherwise read-only without an error.
    file->writable = permission != kResPermRead && canWrite;
  }
  SInt16 refNum = AllocateRefNum();
  if (refNum < 0) {
    SetError(memFullErr);
    return -1;
  }
  file->refNum = refNum;
  file->key = key;
  for (auto& r : resources) {
    auto e = std::make_unique<Entry>();
    e->file = file.get();
    e->type = r.type;
    e->id = r.id;
    e->name = std::move(r.name);
    e->attributes = r.attributes;
    e->bytes = std::move(r.bytes);
    file->entries.push_back(std::move(e));
  }
  chain.files.push_back(std::move(file));
  chain.current = refNum;
  SetError(noErr);
  return refNum;
}

// Takes over the descriptor: it is closed on each failure return here, and otherwise by DropFile.
// What the file already contains is not read; the entries start out empty and the first update
// replaces the contents.
SInt16 PortOpenResFileOn(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    SetError(rfNumErr);
    return -1;
  }
  const SInt16 refNum = AllocateRefNum();
  if (refNum < 0) {
    close(fd);
    SetError(memFullErr);
    return -1;
  }
  auto file = std::make_unique<ResFile>();
  file->refNum = refNum;
  // Known by the file itself: no path leads to it.
  file->key = "fd:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  file->forkFd = fd;
  file->appleDouble = true;
  file->writable = true;
  // Makes the first update or close write a fork even if no resource was ever added.
  file->dirty = true;
  TheChain().files.push_back(std::move(file));
  TheChain().current = refNum;
  SetError(noErr);
  return refNum;
}

SInt16 PortOpenResFileSpec(const FSSpec* spec, SInt8 permission) {
  std::string path = spec ? vlfiles::PathFromSpec(*spec) : std::string();
  if (path.empty()) {
    SetError(resFNotFound);
    return -1;
  }
  return PortOpenResFilePath(path.c_str(), permission);
}

SInt16 PortOpenResFileIn(SInt16 vRefNum, SInt32 dirID, ConstStringPtr name, SInt8 permission) {
  std::string path;
  OSErr err = name && name[0] ? vlfiles::ResolvePath(vRefNum, dirID, name, &path) : OSErr(bdNamErr);
  if (err != noErr) {
    // A bad name is reported as such; any other failure to resolve the path becomes resFNotFound.
    SetError(err == bdNamErr ? bdNamErr : resFNotFound);
    return -1;
  }
  return PortOpenResFilePath(path.c_str(), permission);
}

// Writes the file when it or one of its entries has changed. With nothing to write, or for a
// read-only file or the application's table, the error is noErr.
void PortUpdateResFile(SInt16 refNum) {
  int index = IndexOf(refNum);
  if (index < 0) {
    SetError(resFNotFound);
    return;
  }
  ResFile* file = TheChain().files[std::size_t(index)].get();
  bool changed = file->dirty;
  for (auto& e : file->entries) changed = changed || e->changed;
  SetError(changed && file->writable && refNum != kApplicationRefNum ? WriteFile(file) : OSErr(noErr));
}

void PortCloseResFile(SInt16 refNum) {
  Chain& chain = TheChain();
  int index = IndexOf(refNum);
  if (index < 0) {
    SetError(resFNotFound);
    return;
  }
  if (refNum == kApplicationRefNum) {
    SetError(noErr);
    return;
  }
  // Saving comes first, since DropFile frees the blocks that hold the edits. The file is closed
  // even when the write fails, and the error kept in err is how the caller learns of it.
  PortUpdateResFile(refNum);
  OSErr err = PortResError();
  DropFile(std::size_t(index));
  // Closing the current file makes the topmost remaining one current; closing another file leaves
  // current alone.
  if (chain.current == refNum) chain.current = chain.files.empty() ? -1 : chain.files.back()->refNum;
  SetError(err);
}

void PortCreateResFilePath(const char* path) {
  using namespace vlres::fork;
  if (!path || !*path) {
    SetError(bdNamErr);
    return;
  }
  std::vector<unsigned char> fork;
  std::string forkPath;
  bool appleDouble = false;
  OSErr err = ReadForkOf(path, &fork, &forkPath, &appleDouble);
  // Damaged resources count as existing ones, so they are refused here and not overwritten.
  if (err == noErr || err == mapReadErr) {
    SetError(dupFNErr);
    return;
  }
  if (err != fnfErr && err != eofErr) {
    SetError(err);
    return;
  }
  // The main file has to exist, even if empty, because ReadForkOf ignores a sidecar without one.
  // O_EXCL makes the call fail if the file has appeared since the check.
  if (!Exists(path)) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      SetError(errno == ENOENT || errno == ENOTDIR ? fnfErr : errno == EACCES ? wrPermErr : ioErr);
      return;
    }
    close(fd);
  }
  std::vector<unsigned char> empty;
  vlres::WriteResourceFork({}, &empty);
  std::string sidecar = vlfiles::SidecarPath(path);
  std::vector<unsigned char> previous;
  // A sidecar may exist with other entries but no resource fork; they are read so that
  // AppleDoubleWithFork can carry them over.
  ReadFile(sidecar, kMaxForkSize * 2, &previous);
  SetError(WriteBytes(sidecar, AppleDoubleWithFork(previous, empty)));
}

void PortCreateResFileSpec(const FSSpec* spec, OSType creator, OSType fileType) {
  std::string path = spec ? vlfiles::PathFromSpec(*spec) : std::string();
  if (path.empty()) {
    SetError(fnfErr);
    return;
  }
  // A new file gets its type and creator; an existing one keeps its own.
  if (!Exists(path)) {
    OSErr err = PortFSpCreate(spec, creator, fileType);
    // dupFNErr means the file is there after all, which is good enough for adding resources to it.
    if (err != noErr && err != dupFNErr) {
      SetError(err);
      return;
    }
  }
  PortCreateResFilePath(path.c_str());
}

// --- The application's resources ----------------------------------------------------------

namespace vlres {

// Puts the compiled-in table at the bottom of the chain, replacing an earlier one and freeing its
// loaded blocks. A null table gives an empty file. The file is left non-writable, so adding,
// changing and removing are refused for it.
SInt16 InstallResourceTable(const CompiledResource* table, std::size_t count) {
  Chain& chain = TheChain();
  int index = IndexOf(kApplicationRefNum);
  if (index >= 0) DropFile(std::size_t(index));
  auto file = std::make_unique<ResFile>();
  file->refNum = kApplicationRefNum;
  for (std::size_t i = 0; table && i < count; ++i) {
    auto e = std::make_unique<Entry>();
    e->file = file.get();
    e->type = table[i].type;
    e->id = table[i].id;
    e->name = PStr(table[i].name);
    // Only the pointer is kept, so the table's data must stay in place as long as the table is
    // installed.
    e->staticData = table[i].data;
    e->staticSize = table[i].size;
    file->entries.push_back(std::move(e));
  }
  chain.files.insert(chain.files.begin(), std::move(file));
  // Files opened earlier keep their place as current; only when current names no file does the
  // topmost one take over.
  if (IndexOf(chain.current) < 0) chain.current = chain.files.back()->refNum;
  SetError(noErr);
  return kApplicationRefNum;
}

SInt16 ApplicationResFile() { return IndexOf(kApplicationRefNum) >= 0 ? kApplicationRefNum : -1; }

// Drops every file, the application's included, without saving: changes not yet written are lost.
// The journal pointer is left as it is.
void ResetResourceChain() {
  Chain& chain = TheChain();
  while (!chain.files.empty()) DropFile(chain.files.size() - 1);
  chain.loaded.clear();
  chain.current = -1;
  chain.error = noErr;
  chain.nextRefNum = kFirstFileRefNum;
}

// The pointer is kept, not the contents: the vector must outlive its use here, and passing null
// ends the recording.
void KeepAddJournal(std::vector<AddedResource>* journal) { TheChain().addJournal = journal; }

}  // namespace vlres
