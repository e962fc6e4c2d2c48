/*
 * Keeps one section of a document: its display state, its section record and the alias to its
 * edition container, and writes a picture out as the edition. The object owns the record behind
 * the section pointer, which stays null until AssociateContainer makes one or LoadResources reads
 * one; WriteEdition refuses to run before that. Saving spreads the section over three resources
 * under a single ID. LoadResources looks its two up by sectionID, so the ID has to be in place
 * before it is called.
 */
#include "CSection.h"

#include "ByteReader.h"
#include "CApplication.h"
#include "DETException.h"
#include "DateTime.h"
#include "Memory.h"
#include "Refusal.h"
#include "ResourceErrors.h"
#include "Resources.h"
#include "ViewDrawingFlags.h"
#include "WatchCursor.h"

namespace {

constexpr ResType kStateType = FourCC("VLPb");
constexpr ResType kSectionType = FourCC("sect");
constexpr ResType kAliasType = FourCC("alis");

// Offsets in the state record.
constexpr std::size_t kIdAt = 0;
// Offsets 2, 3 and 11 belong to no field, so SetState has to seek over them. The bounds take four
// 16-bit values from 16, which ends the record at 24 bytes.
constexpr std::size_t kTagAt = 4;
constexpr std::size_t kShadedAt = 8;
constexpr std::size_t kHiddenLineAt = 9;
constexpr std::size_t kWireframeAt = 10;
constexpr std::size_t kSecondExtraAt = 12;
constexpr std::size_t kFirstExtraAt = 14;
constexpr std::size_t kBoundsAt = 16;

// High byte first whatever the host's byte order: -2 is 0xFFFE and is stored as FF, FE.
void Put16(UInt8* p, SInt16 v) {
  p[0] = UInt8(UInt16(v) >> 8);
  p[1] = UInt8(UInt16(v));
}

void Put32(UInt8* p, SInt32 v) {
  Put16(p, SInt16(UInt32(v) >> 16));
  Put16(p + 2, SInt16(UInt32(v) & 0xFFFF));
}

// A block the section owns until it becomes a resource or the record.
OwnedHandle OwnBlock(Handle h) { return OwnedHandle(h); }

}  // namespace

// Takes the drawing modes from the globals as they are at this moment; ApplyDisplayFlags later
// puts them back.
void CSection::ISection(SInt16 id, const Rect& viewBounds) {
  sectionID = id;
  bounds = viewBounds;
  shaded = gShadedMode;
  hiddenLine = gHiddenLineMode;
  wireframe = gWireframeMode;
}

void CSection::Dispose() {
  if (section) {
    // The registration names the record: it must not outlive it.
    PortUnregisterSection(section);
    PortFreeHandle(section);
    section = nullptr;
  }
  CCollaborator::Dispose();
}

void CSection::OnProviderChange(CCollaborator* provider, long reason, void* info) {
  CCollaborator::OnProviderChange(provider, reason, info);
}

void CSection::SetSectionID(SInt16 id) {
  sectionID = id;
  // The record carries its own copy of the ID, and SaveResources prefers that copy, so the two
  // must change together.
  if (section) vlfiles::SetSectionID(section, SInt32(id));
}

void CSection::ApplyDisplayFlags() const {
  gShadedMode = shaded;
  gHiddenLineMode = hiddenLine;
  gWireframeMode = wireframe;
}

void CSection::GetDisplayFlags(UInt8* shadedOut, UInt8* hiddenLineOut, UInt8* wireframeOut) const {
  *shadedOut = shaded;
  *hiddenLineOut = hiddenLine;
  *wireframeOut = wireframe;
}

// ---- The edition ----

OSErr CSection::WriteEdition(const FSSpec* container, PicHandle picture,
                             vlfiles::Replacement::NotPutBackList* notPutBack) {
  WatchCursor watch;
  if (notPutBack) notPutBack->clear();
  if (!section) return badSectionErr;
  UInt32 now = 0;
  PortGetDateTime(&now);
  vlfiles::SetSectionStamp(section, now);
  EditionRefNum edition = 0;
  OSErr err = PortEditionBegin(section, gApplicationSignature, container, &edition);
  if (err != noErr) return err;
  Handle block = reinterpret_cast<Handle>(picture);
  // A null picture is written as an edition of zero bytes.
  const Size size = block ? PortHandleSize(block) : 0;
  err = PortEditionWrite(edition, FourCC("PICT"), block ? *block : nullptr, size, notPutBack);
  // A failed write still closes the edition, unfinished; a close that fails after a good write
  // is a failure too.
  const OSErr closed = PortEditionEnd(edition, err == noErr);
  // The write error comes first, since it is the cause; the close error counts only after a good
  // write.
  return err != noErr ? err : closed;
}

OSErr CSection::AssociateContainer(const FSSpec* container) {
  if (!section) {
    section = vlfiles::NewSectionRecord(SInt32(sectionID));
    if (!section) return memFullErr;
  }
  return PortAssociateSection(section, container);
}

// Ends the registration only. The record stays with the object until Dispose frees it or
// LoadResources replaces it.
OSErr CSection::Unregister() { return PortUnregisterSection(section); }

// ---- The document's resources ----

void CSection::SaveResources() {
  // The state is saved first and needs no record, so a section without one still leaves its state
  // in the file.
  OwnedHandle state = OwnBlock(PortAllocHandle(Size(kStateSize)));
  if (!state) return;
  GetState(reinterpret_cast<StateRecord*>(*state));
  const SInt16 id = section ? SInt16(vlfiles::SectionID(section)) : sectionID;
  PortAddResource(state.get(), kStateType, id, Str255(""));
  ThrowIfResError(kDEErrorErrorWritingSectionFile);
  // Once added, the block belongs to the resource file. Releasing it only after the error check
  // means a failed add still frees it here.
  state.release();

  if (!section) return;
  // The resource file takes over the handle it is given, so it gets a duplicate and the live
  // record stays registered. PortDuplicateHandle replaces the handle in the variable; one that is
  // unchanged means no copy was made.
  Handle copy = section;
  PortDuplicateHandle(&copy);
  if (copy == section || PortMemError() != noErr) return;
  OwnedHandle record = OwnBlock(copy);
  PortAddResource(record.get(), kSectionType, id, Str255(""));
  ThrowIfResError(kDEErrorErrorWritingSectionFile);
  record.release();

  OwnedHandle alias = OwnBlock(vlfiles::CopySectionAlias(section));
  ThrowIfMemError(kDEErrorErrorWritingSectionFile);
  // No error and no block means the record has no alias, and the save ends without one.
  if (!alias) return;
  PortAddResource(alias.get(), kAliasType, id, Str255(""));
  ThrowIfResError(kDEErrorErrorWritingSectionFile);
  alias.release();
}

void CSection::GetState(StateRecord* out) const {
  UInt8* p = out->bytes;
  Put16(p + kIdAt, sectionID);
  Put32(p + kTagAt, tag);
  p[kShadedAt] = shaded;
  p[kHiddenLineAt] = hiddenLine;
  p[kWireframeAt] = wireframe;
  Put16(p + kSecondExtraAt, secondExtra);
  Put16(p + kFirstExtraAt, firstExtra);
  Put16(p + kBoundsAt, bounds.top);
  Put16(p + kBoundsAt + 2, bounds.left);
  Put16(p + kBoundsAt + 4, bounds.bottom);
  Put16(p + kBoundsAt + 6, bounds.right);
}

// The reads follow the record's order: the tag ends at 8, where the three flag bytes start, and
// the second extra comes before the first.
void CSection::SetState(const StateRecord* in) {
  vlcore::ByteReader reader(in->bytes, kStateSize);
  sectionID = reader.S16();
  reader.Seek(kTagAt);
  tag = reader.S32();
  shaded = reader.U8();
  hiddenLine = reader.U8();
  wireframe = reader.U8();
  reader.Seek(kSecondExtraAt);
  secondExtra = reader.S16();
  firstExtra = reader.S16();
  bounds = reader.ReadRect();
}

Boolean CSection::ReadStateRecord(const void* data, std::size_t size, StateRecord* out) {
  vlcore::ByteReader reader(data, size);
  if (!reader.Read(out->bytes, kStateSize)) {
    vlcore::NoteRefusal("a section state record is shorter than 24 bytes");
    return false;
  }
  return true;
}

void CSection::LoadResources(const FSSpec* documentFile) {
  Handle loaded = PortLoadResource(kSectionType, sectionID);
  ThrowIfResError(kDEErrorErrorReadingSectionFile);
  // Detaching cuts the block loose from the resource file, so that it can be owned, and freed,
  // here.
  PortDetachResource(loaded);
  ThrowIfResError(kDEErrorErrorReadingSectionFile);
  OwnedHandle record = OwnBlock(loaded);
  vlfiles::SectionFields fields;
  if (!vlfiles::ReadSectionRecord(record.get(), &fields))
    throw DETException(kDEErrorErrorReadingSectionFile, OSErr(badSectionErr));

  Handle aliasBlock = PortLoadResource(kAliasType, sectionID);
  ThrowIfResError(kDEErrorErrorReadingSectionFile);
  PortDetachResource(aliasBlock);
  ThrowIfResError(kDEErrorErrorReadingSectionFile);
  OwnedHandle alias = OwnBlock(aliasBlock);

  ThrowIfOSErr(vlfiles::SetSectionAlias(record.get(), alias.get()), kDEErrorErrorReadingSectionFile);
  Boolean aliasChanged = false;
  ThrowIfOSErr(PortSectionRegister(record.get(), documentFile, &aliasChanged), kDEErrorErrorReadingSectionFile);
  // The old record goes only after the new one is registered; a throw in any earlier step leaves
  // the current section as it was.
  if (section && section != record.get()) {
    PortUnregisterSection(section);
    PortFreeHandle(section);
  }
  section = record.release();
}
