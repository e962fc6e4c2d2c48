/*
 * Keeps section records in handles and writes pictures to the edition files they name. A record is
 * a stamp, a section ID and then the container path, whose length is whatever the handle holds
 * beyond the fixed fields. PortEditionBegin settles the path and gives out a reference number,
 * PortEditionWrite replaces the file under that number, and PortEditionEnd retires it and notes
 * the outcome. Registration is a separate table from section handle to document path, and an
 * edition can be begun without it. The tables live in one EditionState shared by all the calls.
 */
#include "Editions.h"

#include <sys/stat.h>

#include <cstring>
#include <map>

#include "ByteReader.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "Memory.h"
#include "Refusal.h"
#include "SafeReplace.h"

namespace {

// A PICT file's header: zeros before the picture, which readers of the file skip.
constexpr std::size_t kPictFileHeaderSize = 512;
// A picture starts with its size word and frame.
constexpr Size kMinPictureSize = 10;

// The path is copied when the edition begins, so a later change to the section's container does
// not redirect an open edition.
struct OpenEdition {
  std::string containerPath;
  OSType creator = 0;
};

struct EditionState {
  std::map<SectionHandle, std::string> registered;  // section -> document path
  std::map<EditionRefNum, OpenEdition> open;
  // Numbers start at 1 because PortEditionBegin stores 0 for the caller when it fails.
  EditionRefNum nextRef = 1;
  // Empty until an edition has ended, which tells "none yet" from an ending without success.
  std::optional<Boolean> lastSuccess;
};

EditionState& State() {
  // Allocated once and not deleted, so the tables can still be used while static objects are
  // destroyed at exit.
  static EditionState* state = new EditionState;
  return *state;
}

// The field accessors ask this first: for a null, dead or too short handle the getters answer 0
// and the setters do nothing.
bool IsRecord(SectionHandle section) {
  return section && PortIsHandle(section) && std::size_t(PortHandleSize(section)) >= vlfiles::kSectionRecordFixedSize;
}

// The pointer holds only until the next resize, which may move the block.
unsigned char* RecordBytes(SectionHandle section) { return reinterpret_cast<unsigned char*>(*section); }

// The most significant byte goes first whatever the host's order: 1 is stored as 00 00 00 01.
void PutU32(unsigned char* p, UInt32 v) {
  p[0] = UInt8(v >> 24);
  p[1] = UInt8(v >> 16);
  p[2] = UInt8(v >> 8);
  p[3] = UInt8(v);
}

// The record's bytes become the fixed fields followed by the path.
OSErr StoreContainerPath(SectionHandle section, const std::string& path) {
  // Checked before the resize, so a path that is too long leaves the record as it was.
  if (path.size() > vlfiles::kMaxAliasPath) return bdNamErr;
  // Resizing keeps the stamp and ID at the front, and the new size alone records the path's
  // length.
  PortResizeHandle(section, Size(vlfiles::kSectionRecordFixedSize + path.size()));
  if (OSErr err = PortMemError(); err != noErr) return err;
  // RecordBytes is called after the resize because the block may lie elsewhere by now.
  if (!path.empty()) std::memcpy(RecordBytes(section) + vlfiles::kSectionRecordFixedSize, path.data(), path.size());
  return noErr;
}

}  // namespace

// ---- Section records ----

namespace vlfiles {

SectionHandle NewSectionRecord(SInt32 sectionID) {
  // The block comes zero-filled, so a new record has stamp 0 and an empty path until they are set.
  SectionHandle section = PortAllocHandle(Size(kSectionRecordFixedSize));
  if (section) SetSectionID(section, sectionID);
  return section;
}

bool ReadSectionRecord(const void* data, std::size_t size, SectionFields* out) {
  vlcore::ByteReader reader(data, size);
  // Filled locally and moved to *out at the end, so a refused record leaves the caller's fields
  // unchanged.
  SectionFields fields;
  fields.stamp = reader.U32();
  fields.sectionID = reader.S32();
  if (!reader.ok()) return vlcore::NoteRefusal("a section record is shorter than its fixed fields"), false;
  if (reader.remaining() > kMaxAliasPath)
    return vlcore::NoteRefusal("a section record's container path is too long"), false;
  const std::size_t n = reader.remaining();
  const unsigned char* path = reader.Take(n);
  fields.containerPath.assign(reinterpret_cast<const char*>(path), n);
  // A zero byte would end the path early wherever it is passed on as a C string, as in the stat
  // call of PortEditionBegin.
  if (fields.containerPath.find('\0') != std::string::npos)
    return vlcore::NoteRefusal("a section record's container path holds a zero byte"), false;
  *out = std::move(fields);
  return true;
}

bool ReadSectionRecord(SectionHandle section, SectionFields* out) {
  if (!section || !PortIsHandle(section)) return vlcore::NoteRefusal("no section record"), false;
  return ReadSectionRecord(*section, std::size_t(PortHandleSize(section)), out);
}

UInt32 SectionStamp(SectionHandle section) {
  if (!IsRecord(section)) return 0;
  return vlcore::ByteReader(RecordBytes(section), kSectionRecordFixedSize).U32();
}

void SetSectionStamp(SectionHandle section, UInt32 stamp) {
  if (IsRecord(section)) PutU32(RecordBytes(section), stamp);
}

SInt32 SectionID(SectionHandle section) {
  if (!IsRecord(section)) return 0;
  vlcore::ByteReader reader(RecordBytes(section), kSectionRecordFixedSize);
  // Steps over the stamp; the ID is in bytes 4 to 7, where SetSectionID puts it.
  reader.Skip(4);
  return reader.S32();
}

void SetSectionID(SectionHandle section, SInt32 sectionID) {
  if (IsRecord(section)) PutU32(RecordBytes(section) + 4, UInt32(sectionID));
}

AliasHandle CopySectionAlias(SectionHandle section) {
  // The path is read where it lies: the alias is the only block made, so that memory running out
  // answers null with the memory error, as the caller is promised. A record ReadSectionRecord
  // refuses gives an empty alias.
  const char* path = nullptr;
  std::size_t n = 0;
  if (section && PortIsHandle(section)) {
    vlcore::ByteReader reader(*section, std::size_t(PortHandleSize(section)));
    if (reader.Skip(kSectionRecordFixedSize) && reader.remaining() <= kMaxAliasPath) {
      n = reader.remaining();
      path = reinterpret_cast<const char*>(reader.Take(n));
      if (n > 0 && std::memchr(path, '\0', n)) path = nullptr, n = 0;
    }
  }
  return PortHandleFromBytes(path, Size(n));
}

OSErr SetSectionAlias(SectionHandle section, AliasHandle alias) {
  if (!IsRecord(section) || !alias || !PortIsHandle(alias)) return badSectionErr;
  // Copied out of the handle first, since StoreContainerPath resizes a block and a pointer into
  // the alias might not survive that.
  std::string path(*alias, std::size_t(PortHandleSize(alias)));
  if (path.size() > kMaxAliasPath || path.find('\0') != std::string::npos) return badSectionErr;
  return StoreContainerPath(section, path);
}

bool IsSectionRegistered(SectionHandle section, std::string* documentPath) {
  auto it = State().registered.find(section);
  if (it == State().registered.end()) return false;
  if (documentPath) *documentPath = it->second;
  return true;
}

std::optional<Boolean> LastEditionSuccess() { return State().lastSuccess; }

// nextRef is left alone, so numbering goes on and a reference from before the reset does not match
// the next edition begun.
void ResetEditions() {
  State().registered.clear();
  State().open.clear();
  State().lastSuccess.reset();
}

}  // namespace vlfiles

// ---- Registration ----

OSErr PortSectionRegister(SectionHandle section, const FSSpec* document, Boolean* aliasChanged) {
  if (aliasChanged) *aliasChanged = false;
  vlfiles::SectionFields fields;
  if (!vlfiles::ReadSectionRecord(section, &fields)) return badSectionErr;
  if (!document) return paramErr;
  std::string path = vlfiles::PathFromSpec(*document);
  if (path.empty()) return bdNamErr;
  // The handle itself is the key and the record is not marked. Registering the same section again
  // replaces its document path.
  State().registered[section] = path;
  return noErr;
}

OSErr PortUnregisterSection(SectionHandle section) {
  // erase tells how many entries went, so unregistering a second time answers
  // notRegisteredSectionErr.
  return State().registered.erase(section) > 0 ? OSErr(noErr) : OSErr(notRegisteredSectionErr);
}

OSErr PortAssociateSection(SectionHandle section, const FSSpec* container) {
  if (!IsRecord(section)) return badSectionErr;
  if (!container) return paramErr;
  std::string path = vlfiles::PathFromSpec(*container);
  if (path.empty()) return bdNamErr;
  return StoreContainerPath(section, path);
}

// ---- Editions ----

OSErr PortEditionBegin(SectionHandle section, OSType creator, const FSSpec* container, EditionRefNum* ref) {
  // Cleared ahead of the checks, so that each error return leaves 0 in the caller's variable.
  if (ref) *ref = 0;
  vlfiles::SectionFields fields;
  if (!vlfiles::ReadSectionRecord(section, &fields)) return badSectionErr;
  if (!ref) return paramErr;
  // A container given by the caller wins over the record's own path, and the record is not updated
  // with it.
  std::string path = container ? vlfiles::PathFromSpec(*container) : fields.containerPath;
  if (path.empty()) return bdNamErr;
  struct stat folder;
  // The folder must exist already, though the edition file need not.
  if (stat(vlfiles::ParentFolder(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return dirNFErr;
  EditionState& state = State();
  *ref = state.nextRef++;
  state.open[*ref] = OpenEdition{path, creator};
  return noErr;
}

OSErr PortEditionWrite(EditionRefNum ref, OSType format, const void* data, Size size,
                       vlfiles::Replacement::NotPutBackList* notPutBack) {
  // Emptied before the checks, so an early error does not leave entries from a previous call.
  if (notPutBack) notPutBack->clear();
  auto it = State().open.find(ref);
  if (it == State().open.end()) return rfNumErr;
  // The lower bound also keeps negative sizes from reaching the conversion to size_t below.
  if (format != FourCC("PICT") || !data || size < kMinPictureSize) return paramErr;
  const OpenEdition& edition = it->second;
  // Each write supplies a whole file, header and picture, rather than adding to an earlier one;
  // the reference stays open afterwards.
  return vlfiles::ReplaceFile(
      edition.containerPath,
      [&](std::FILE* f) -> OSErr {
        // A 100-byte picture therefore makes a file of 512 + 100 = 612 bytes.
        static const unsigned char header[kPictFileHeaderSize] = {};
        if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return ioErr;
        if (std::fwrite(data, 1, std::size_t(size), f) != std::size_t(size)) return ioErr;
        return noErr;
      },
      vlfiles::FileCodes{FourCC("PICT"), edition.creator}, notPutBack);
}

OSErr PortEditionEnd(EditionRefNum ref, Boolean success) {
  // Ending does not touch the file, whatever success says. An unknown reference leaves the last
  // outcome as it was.
  if (State().open.erase(ref) == 0) return rfNumErr;
  State().lastSuccess = success;
  return noErr;
}
