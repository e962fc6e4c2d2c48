// One published view: the platform's section record (Editions.h) with the section's id, the
// rectangle and the display mode of the view it publishes. It writes the view's picture as an
// edition into its container file, and keeps itself in the resources of the document as three
// resources under the section id: its state ('VLPb'), the section record ('sect') and the
// container's alias ('alis').
//
// The state record ('VLPb'), 24 bytes, big-endian:
//   0 section id (i16); 2-3 left as they were; 4 tag (i32); 8 shaded, 9 hidden-line,
//   10 wireframe flag; 11 left as it was; 12 second extra word; 14 first extra word;
//   16 bounds (top, left, bottom, right).
#pragma once

#include <cstddef>

#include "CCollaborator.h"
#include "Editions.h"
#include "MacTypes.h"
#include "QuickDraw.h"

class CSection : public CCollaborator {
  VL_REGISTERED_CLASS(CSection, CCollaborator)

 public:
  static constexpr std::size_t kStateSize = 24;
  struct StateRecord {
    UInt8 bytes[kStateSize] = {};
  };

  // Every field clear, no section record.
  CSection() = default;
  // The section of a view published now: its id and rectangle, and the display flags in force
  // (gShadedMode, gHiddenLineMode, gWireframeMode).
  void ISection(SInt16 id, const Rect& viewBounds);
  // Forgets the section's registration and frees its record.
  void Dispose() override;

  // Hands the notice to the class library's handler, which does nothing.
  void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

  // Stores the id; with a section record, the record's id too (widened to 32 bits).
  virtual void SetSectionID(SInt16 id);
  virtual void SetBounds(const Rect* r) { bounds = *r; }
  virtual void SetReference(SInt32 value) { reference = value; }
  virtual SInt16 GetSectionID() const { return sectionID; }
  // The second extra word.
  virtual SInt16 GetExtra() const { return secondExtra; }
  virtual void GetBounds(Rect* r) const { *r = bounds; }
  // The low 16 bits of the tag.
  virtual SInt16 GetTag() const { return SInt16(UInt16(UInt32(tag) & 0xFFFF)); }
  virtual SInt32 GetReference() const { return reference; }
  // The stored display flags become the display globals, so that a redraw shows the view as it
  // was published.
  virtual void ApplyDisplayFlags() const;
  virtual void GetDisplayFlags(UInt8* shadedOut, UInt8* hiddenLineOut, UInt8* wireframeOut) const;

  // Writes the picture as a new edition into the container (null: the section's own): the
  // record's stamp becomes the current time, the edition is opened for gApplicationSignature,
  // the picture written as 'PICT' and the edition closed, finished only when the write went
  // through. Answers the platform's error (0 for success: the container holds the picture);
  // never throws. badSectionErr without a section record. What a failed replacement of the
  // container could not put back goes into *notPutBack (when given).
  virtual OSErr WriteEdition(const FSSpec* container, PicHandle picture,
                             vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);
  // Makes the file the section's container; a section without a record gets a new one with its
  // id first. Answers the platform's error (memFullErr when no record can be made).
  virtual OSErr AssociateContainer(const FSSpec* container);
  // Adds 'VLPb', 'sect' and 'alis' under the record's section id to the current resource file,
  // in that order. Running out of memory for the state or the record copy ends it quietly with
  // what was added so far; a resource error, or no memory for the alias copy, raises
  // kDEErrorErrorWritingSectionFile (-9983).
  virtual void SaveResources();
  // Copies the fields into the record / from it (the reference and the section record are
  // neither).
  virtual void GetState(StateRecord* out) const;
  virtual void SetState(const StateRecord* in);
  // The state record of a 'VLPb' resource's bytes; false, with the reason noted
  // (vlcore::NoteRefusal), for fewer than kStateSize bytes.
  static Boolean ReadStateRecord(const void* data, std::size_t size, StateRecord* out);
  // Forgets the section's registration: the platform's error.
  virtual OSErr Unregister();
  // Loads 'sect' and 'alis' under the section id, the record taking the alias, and registers
  // the section with the document file. A missing or damaged resource raises
  // kDEErrorErrorReadingSectionFile (-9984) with the section as it was.
  virtual void LoadResources(const FSSpec* documentFile);

  // The section record (null until made or loaded); it stays the section's.
  SectionHandle GetSection() const { return section; }

 private:
  SInt32 reference = 0;
  SInt32 tag = 0;
  UInt8 shaded = 0;
  UInt8 hiddenLine = 0;
  UInt8 wireframe = 0;
  SectionHandle section = nullptr;
  SInt16 sectionID = 0;
  Rect bounds{};
  SInt16 firstExtra = 0;
  SInt16 secondExtra = 0;
};
