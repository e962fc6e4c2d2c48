// Publishing: a section of a document publishes a picture into an edition container, a file that
// other documents and programs read. Here every container is a PICT file (type 'PICT', the
// publisher's creator): a 512-byte header of zeros, then the picture, so that any program that
// reads PICT files reads it. Editions are written for real: each write replaces the container
// through vlfiles::ReplaceFile (written beside it, renamed over it when complete), so a failed
// write leaves the container as it was and answers its error.
//
// A section record is a relocatable block, big-endian, the same bytes a document keeps as the
// section's 'sect' resource:
//   0  u32  modification stamp: when the last edition was written (toolbox seconds)
//   4  i32  section id
//   8  ...  the container's alias: its path, UTF-8, to the end of the block (empty: none)
// An alias is a block holding a path, UTF-8, without a terminator.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "MacTypes.h"
#include "SaveTarget.h"

using SectionHandle = Handle;
using AliasHandle = Handle;
using EditionRefNum = SInt32;

// Edition errors beyond those of MacTypes.h and FilePaths.h.
enum : OSErr {
  badSectionErr = -451,            // not a section record (too short, or its alias is no path)
  notRegisteredSectionErr = -452,  // the section is not registered
};

// Registers a section with the document file that keeps it (a section already registered moves
// to the new document). *aliasChanged (when not null) tells whether the alias had to be brought
// up to date; the container is not followed when it moves, so it is always false.
OSErr PortSectionRegister(SectionHandle section, const FSSpec* document, Boolean* aliasChanged);
// Forgets the registration; notRegisteredSectionErr when there was none.
OSErr PortUnregisterSection(SectionHandle section);
// Makes the file the section's container (its alias); the file need not exist yet. bdNamErr for a
// spec that names no file, memFullErr when the record cannot grow.
OSErr PortAssociateSection(SectionHandle section, const FSSpec* container);

// Opens a new edition of the section into the container (null: the section's own container) for
// the creator. dirNFErr when the container's folder does not exist, bdNamErr when no container is
// named. The edition holds nothing until written.
OSErr PortEditionBegin(SectionHandle section, OSType creator, const FSSpec* container, EditionRefNum* ref);
// Writes the edition's data of a format: 'PICT' only (paramErr for another format or a picture
// shorter than its size and frame). The container is replaced at once; the file system's error
// (dskFulErr for a full disk) is answered and the container is then left as it was, or where
// the replacement could not put it all back, *notPutBack (when given) says what stands where.
OSErr PortEditionWrite(EditionRefNum ref, OSType format, const void* data, Size size,
                       vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);
// Closes the edition; success tells whether the publisher finished it. rfNumErr for an edition
// that is not open.
OSErr PortEditionEnd(EditionRefNum ref, Boolean success);

namespace vlfiles {

// Bytes of a section record before its alias.
constexpr std::size_t kSectionRecordFixedSize = 8;
// Longest alias path kept in a record.
constexpr std::size_t kMaxAliasPath = 4096;

// A new section record with the id, stamp 0 and no container; null with the memory error set
// when memory runs out.
SectionHandle NewSectionRecord(SInt32 sectionID);

// The fields of a section record's bytes, read through the bounded reader. False, with the
// reason noted (vlcore::NoteRefusal), for fewer than the fixed bytes, an alias longer than
// kMaxAliasPath or one holding a zero byte.
struct SectionFields {
  UInt32 stamp = 0;
  SInt32 sectionID = 0;
  std::string containerPath;
};
bool ReadSectionRecord(const void* data, std::size_t size, SectionFields* out);
bool ReadSectionRecord(SectionHandle section, SectionFields* out);

// The record's fields; each setter does nothing to a record shorter than the fixed bytes.
UInt32 SectionStamp(SectionHandle section);
void SetSectionStamp(SectionHandle section, UInt32 stamp);
SInt32 SectionID(SectionHandle section);
void SetSectionID(SectionHandle section, SInt32 sectionID);
// A new alias block holding the container's path (empty when none); null with the memory error
// set when memory runs out.
AliasHandle CopySectionAlias(SectionHandle section);
// The record takes the alias's path (the alias stays the caller's). badSectionErr for an alias
// that is no path, memFullErr when the record cannot grow.
OSErr SetSectionAlias(SectionHandle section, AliasHandle alias);

// Whether the section is registered, and with which document file (its path).
bool IsSectionRegistered(SectionHandle section, std::string* documentPath = nullptr);
// How the last edition was closed (nullopt before any): whether it was finished.
std::optional<Boolean> LastEditionSuccess();
// Forgets every registration and open edition. For tests.
void ResetEditions();

}  // namespace vlfiles
