/*
 * Exercises a published view section and its resources end to end: state record, saving, loading
 * and writing the edition. A section starts without a record; AssociateContainer makes one, which
 * WriteEdition requires. SaveResources adds state, record and alias under the section's id to the
 * current resource file, so a document has to be opened before. LoadResources fetches the saved
 * record and alias and registers the section with the document. The failure tests compare live
 * handle counts around the call, because a section must neither leak a block nor leave a
 * half-written resource.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "CSection.h"
#include "CurrentWorld.h"
#include "DETException.h"
#include "DateTime.h"
#include "Editions.h"
#include "FailingAllocations.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "Memory.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "ViewDrawingFlags.h"

namespace {

constexpr ResType kState = FourCC("VLPb");
constexpr ResType kSect = FourCC("sect");
constexpr ResType kAlis = FourCC("alis");
constexpr SInt16 kId = 12;

// The default bounds are top, left, bottom, right, so the view is 300 wide and 200 high. Making a
// section also notes the drawing-mode globals of the moment, so a test sets those before calling
// this.
Owned<CSection> NewSection(SInt16 id, const Rect& bounds = Rect{10, 20, 210, 320}) {
  Owned<CSection> section(new CSection);
  section->ISection(id, bounds);
  return section;
}

// What `gm identify` says of a file ("PICT 300x200" and more); empty when it cannot tell.
std::string Identify(const std::string& path) {
  // The single quotes keep a path with blanks, such as "view edition.pict", in one piece for the
  // shell; the path itself may not contain a single quote.
  std::string command = "gm identify '" + path + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

bool HaveGraphicsMagick() { return std::system("gm version >/dev/null 2>&1") == 0; }

}  // namespace

class CSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    documentPath_ = temp_.Write("plan.vl", "Version 4\n");
    ASSERT_TRUE(vlfiles::SpecFromPath(documentPath_, &document_));
    ASSERT_TRUE(vlfiles::SpecFromPath(temp_.Path("view edition.pict"), &container_));
    gShadedMode = gHiddenLineMode = 0;
    gWireframeMode = 1;
  }
  void TearDown() override {
    // The journal is a vector local to a test and already gone here, so the pointer must be
    // dropped before anything else can be added.
    vlres::KeepAddJournal(nullptr);
    vlres::ResetResourceChain();
    vlfiles::ResetEditions();
    vlfiles::SetFixedDateTime(std::nullopt);
    gShadedMode = gHiddenLineMode = 0;
    gWireframeMode = 1;
  }
  // Opens the document's resources for writing; they become the current resource file.
  SInt16 OpenDocumentResources() {
    PortCreateResFilePath(documentPath_.c_str());
    SInt16 ref = PortOpenResFilePath(documentPath_.c_str(), kResPermReadWrite);
    EXPECT_GT(ref, 0);
    return ref;
  }
  // A section with a record whose container is container_, as publishing leaves it.
  Owned<CSection> PublishedSection(SInt16 id) {
    Owned<CSection> section = NewSection(id);
    EXPECT_EQ(section->AssociateContainer(&container_), noErr);
    return section;
  }

  vltest::TempFolder temp_;
  std::string documentPath_;
  FSSpec document_;
  FSSpec container_;
};

TEST_F(CSectionTest, TheSectionIdReachesTheRecordOnceThereIsOne) {
  Owned<CSection> section = NewSection(kId);
  // Before a record exists the id lives in the section itself, and AssociateContainer must carry
  // it over.
  section->SetSectionID(-2);
  EXPECT_EQ(section->GetSectionID(), -2);
  EXPECT_EQ(section->GetSection(), nullptr);
  // The record is made with the section's id, and later ids follow, widened to 32 bits.
  ASSERT_EQ(section->AssociateContainer(&container_), noErr);
  EXPECT_EQ(vlfiles::SectionID(section->GetSection()), -2);
  // -300 does not fit one byte, so it would expose a cut or badly sign-extended id.
  section->SetSectionID(-300);
  EXPECT_EQ(vlfiles::SectionID(section->GetSection()), -300);
  section->SetSectionID(kId);
  EXPECT_EQ(vlfiles::SectionID(section->GetSection()), kId);
}

TEST_F(CSectionTest, TheStateRecordCarriesEveryFieldButTheReferenceAndTheRecord) {
  gShadedMode = gHiddenLineMode = 1;
  gWireframeMode = 0;
  Owned<CSection> from = PublishedSection(kId);
  from->SetReference(99);
  CSection::StateRecord state;
  // The 0xAA fill shows which bytes GetState writes: bytes 2, 3 and 11 must still hold it
  // afterwards.
  std::memset(state.bytes, 0xAA, sizeof state.bytes);
  from->GetState(&state);
  const unsigned char expected[CSection::kStateSize] = {
      0x00, 0x0C, 0xAA, 0xAA,  // id, then two bytes left alone
      0x00, 0x00, 0x00, 0x00,  // tag
      0x01, 0x01, 0x00, 0xAA,  // shaded, hidden-line, wireframe, a byte left alone
      0x00, 0x00, 0x00, 0x00,  // second and first extra word
      0x00, 0x0A, 0x00, 0x14, 0x00, 0xD2, 0x01, 0x40,  // bounds 10, 20, 210, 320
  };
  EXPECT_EQ(std::memcmp(state.bytes, expected, sizeof expected), 0);

  // A tag and extra words of another publisher come in through the record.
  const unsigned char more[] = {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0xFF, 0xFE, 0x00, 0x07};
  // The first four bytes replace the tag; bytes 8 to 11 go to offset 12, as 0xFFFE and 7. GetExtra
  // answers the word at offset 12, and 0xFFFE as a signed 16-bit number is -2.
  std::memcpy(state.bytes + 4, more, 4);
  std::memcpy(state.bytes + 12, more + 8, 4);
  Owned<CSection> to = NewSection(1, Rect{});
  to->SetReference(5);
  to->SetState(&state);
  EXPECT_EQ(to->GetSectionID(), kId);
  // GetTag answers the low half, 0x5678, but the section must keep all 32 bits, or the round trip
  // below would lose 0x1234.
  EXPECT_EQ(to->GetTag(), 0x5678);
  EXPECT_EQ(to->GetExtra(), -2);
  Rect bounds;
  to->GetBounds(&bounds);
  EXPECT_EQ(bounds, (Rect{10, 20, 210, 320}));
  UInt8 shaded = 0, hiddenLine = 0, wireframe = 1;
  to->GetDisplayFlags(&shaded, &hiddenLine, &wireframe);
  EXPECT_EQ((std::vector<int>{shaded, hiddenLine, wireframe}), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(to->GetReference(), 5);
  EXPECT_EQ(to->GetSection(), nullptr);
  // Out again, the same bytes, with the first extra word at 14.
  CSection::StateRecord again;
  std::memset(again.bytes, 0xAA, sizeof again.bytes);
  to->GetState(&again);
  EXPECT_EQ(std::memcmp(again.bytes, state.bytes, sizeof state.bytes), 0);
}

TEST_F(CSectionTest, ApplyingTheFlagsShowsTheViewAsItWasPublished) {
  gHiddenLineMode = 1;
  gWireframeMode = gShadedMode = 0;
  Owned<CSection> section = NewSection(kId);
  // The globals now say the opposite of what the section noted when it was made, so a match
  // afterwards can come from the section alone.
  gWireframeMode = 1;
  gHiddenLineMode = 0;
  gShadedMode = 1;
  section->ApplyDisplayFlags();
  EXPECT_EQ((std::vector<int>{gShadedMode, gHiddenLineMode, gWireframeMode}), (std::vector<int>{0, 1, 0}));
}

TEST_F(CSectionTest, SavingAddsStateRecordAndAliasInOrderUnderOneId) {
  OpenDocumentResources();
  Owned<CSection> section = PublishedSection(kId);
  std::vector<vlres::AddedResource> journal;
  vlres::KeepAddJournal(&journal);
  section->SaveResources();
  ASSERT_EQ(journal.size(), 3u);
  const ResType types[] = {kState, kSect, kAlis};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(journal[i].type, types[i]);
    EXPECT_EQ(journal[i].id, kId);
  }
  Handle alias = PortGetResourceHere(kAlis, kId);
  ASSERT_NE(alias, nullptr);
  // The alias data is the container's path with no closing zero, hence the length from the handle
  // size.
  EXPECT_EQ(std::string(*alias, std::size_t(PortHandleSize(alias))), temp_.Path("view edition.pict"));
}

TEST_F(CSectionTest, RunningOutOfMemoryEndsSavingQuietly) {
  struct Case {
    const char* name;
    long allowed;  // port-layer allocations that succeed: the state block, then the record copy
    std::vector<ResType> saved;
  } cases[] = {
      {"the state block", 0, {}},
      {"the record copy", 1, {kState}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SInt16 ref = OpenDocumentResources();
    Owned<CSection> section = PublishedSection(kId);
    const long liveBefore = PortLiveHandleCount();
    {
      vltest::FailingAllocations failing(c.allowed, vltest::Failing::kPortLayerOnly);
      EXPECT_NO_THROW(section->SaveResources());
    }
    std::vector<ResType> saved;
    for (ResType type : {kState, kSect, kAlis})
      if (PortCountResourcesHere(type) > 0) saved.push_back(type);
    EXPECT_EQ(saved, c.saved);
    // A saved resource keeps its handle alive while the file is open, so the count may grow by one
    // for each; more would be a leaked block. This must be checked before the file is closed.
    EXPECT_EQ(PortLiveHandleCount(), liveBefore + long(c.saved.size()));  // nothing else kept
    PortCloseResFile(ref);
    // Removing the sidecar lets the next case start with no resources left from this one.
    std::remove(vlfiles::SidecarPath(documentPath_).c_str());
  }
}

// Every kind of allocation failing in turn: the section's own blocks end saving quietly, memory
// running out inside the resource file is told as a failed write of the section file; either
// way the resources saved are those before the failure, each whole, and nothing else is kept.
TEST_F(CSectionTest, RunningOutOfMemoryAnywhereKeepsOnlyWholeResources) {
  int quiet = 0, told = 0;
  // Each round allows one more allocation than the last, so the failure point moves through the
  // whole save until a round completes with three resources. The bound of 500 stops the loop if
  // that never happens.
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 500);
    SInt16 ref = OpenDocumentResources();
    Owned<CSection> section = PublishedSection(kId);
    const long liveBefore = PortLiveHandleCount();
    bool raised = false;
    OSErr error = noErr;
    SInt32 code = 0;
    {
      vltest::FailingAllocations failing(allowed);
      try {
        section->SaveResources();
      } catch (const DETException& e) {
        // Plain values are copied out here, because the expectations may allocate and have to wait
        // until failing is switched off.
        raised = true;
        error = e.GetError();
        code = e.GetCode();
      }
    }
    std::vector<ResType> saved;
    for (ResType type : {kState, kSect, kAlis})
      if (PortCountResourcesHere(type) > 0) saved.push_back(type);
    EXPECT_EQ(PortLiveHandleCount(), liveBefore + long(saved.size())) << allowed;
    PortCloseResFile(ref);
    std::remove(vlfiles::SidecarPath(documentPath_).c_str());
    if (raised) {
      ++told;
      EXPECT_EQ(code, kDEErrorErrorWritingSectionFile) << allowed;
      EXPECT_EQ(error, memFullErr) << allowed;
    }
    if (!raised && saved.size() == 3) break;
    if (!raised) ++quiet;
  }
  // Both outcomes have to occur, otherwise the sweep would have passed without reaching one of the
  // two paths.
  EXPECT_GT(quiet, 0);
  EXPECT_GT(told, 0);
}

TEST_F(CSectionTest, AResourceErrorWhileSavingIsReportedAsTheSectionFile) {
  PortCreateResFilePath(documentPath_.c_str());
  PortOpenResFilePath(documentPath_.c_str(), kResPermRead);  // current, but not writable
  Owned<CSection> section = PublishedSection(kId);
  const long liveBefore = PortLiveHandleCount();
  try {
    section->SaveResources();
    ADD_FAILURE() << "saving into a read-only file raised nothing";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingSectionFile);
    EXPECT_EQ(e.GetCode(), -9983);
  }
  EXPECT_EQ(PortLiveHandleCount(), liveBefore);  // the state block is not left behind
}

TEST_F(CSectionTest, LoadingInAReopenedDocumentBringsTheSectionBack) {
  SInt16 ref = OpenDocumentResources();
  {
    Owned<CSection> section = PublishedSection(kId);
    vlfiles::SetSectionStamp(section->GetSection(), 0x0BADF00D);
    section->SaveResources();
  }
  // The first section is destroyed and the file closed before loading, so what comes back was read
  // from the saved file.
  PortCloseResFile(ref);

  ref = PortOpenResFilePath(documentPath_.c_str(), kResPermRead);
  ASSERT_GT(ref, 0);
  // The resources are looked up by the section's id, so the new section needs the same one as the
  // saved one.
  Owned<CSection> loaded = NewSection(kId);
  loaded->LoadResources(&document_);
  ASSERT_NE(loaded->GetSection(), nullptr);
  vlfiles::SectionFields fields;
  ASSERT_TRUE(vlfiles::ReadSectionRecord(loaded->GetSection(), &fields));
  EXPECT_EQ(fields.stamp, 0x0BADF00Du);
  EXPECT_EQ(fields.sectionID, kId);
  EXPECT_EQ(fields.containerPath, temp_.Path("view edition.pict"));
  std::string registeredWith;
  ASSERT_TRUE(vlfiles::IsSectionRegistered(loaded->GetSection(), &registeredWith));
  EXPECT_EQ(registeredWith, documentPath_);
  EXPECT_EQ(loaded->Unregister(), noErr);
  EXPECT_FALSE(vlfiles::IsSectionRegistered(loaded->GetSection()));
}

TEST_F(CSectionTest, AMissingResourceIsReportedAndRegistersNothing) {
  for (ResType missing : {kSect, kAlis}) {
    SCOPED_TRACE(vlfiles::TypeToText(missing));
    SInt16 ref = OpenDocumentResources();
    {
      Owned<CSection> section = PublishedSection(kId);
      section->SaveResources();
    }
    PortCloseResFile(ref);
    ref = PortOpenResFilePath(documentPath_.c_str(), kResPermReadWrite);
    // Removing detaches the block from the file and leaves it to the caller, so it is freed here,
    // before the handle count is taken.
    Handle removed = PortGetResourceHere(missing, kId);
    PortRemoveResource(removed);
    PortFreeHandle(removed);
    const long liveBefore = PortLiveHandleCount();
    Owned<CSection> loaded = NewSection(kId);
    try {
      loaded->LoadResources(&document_);
      ADD_FAILURE() << "a missing resource raised nothing";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingSectionFile);
      EXPECT_EQ(e.GetCode(), -9984);
    }
    // When the alias is the missing one, the record was there to be found, and it still must not
    // stay attached to the section or in memory.
    EXPECT_EQ(loaded->GetSection(), nullptr);
    EXPECT_EQ(PortLiveHandleCount(), liveBefore);
    PortCloseResFile(ref);
    std::remove(vlfiles::SidecarPath(documentPath_).c_str());
  }
}

TEST_F(CSectionTest, TheEditionIsAPictureOtherProgramsRead) {
  Owned<CSection> section = PublishedSection(kId);
  PicHandle picture = nullptr;
  {
    // The world exists just while the picture is recorded; the picture outlives it and has to be
    // released by hand. The frame is 300 by 200, the size checked at the end.
    CurrentWorld world(300, 200);
    const Rect frame{0, 0, 200, 300};
    picture = PortOpenPicture(&frame);
    Rect box{40, 60, 160, 240};
    PortPaintRect(&box);
    PortClosePicture();
  }
  ASSERT_NE(picture, nullptr);
  // With the clock fixed, the stamp that writing puts in the record can be compared exactly.
  vlfiles::SetFixedDateTime(0xD0000000u);
  EXPECT_EQ(section->WriteEdition(&container_, picture), noErr);
  EXPECT_EQ(vlfiles::SectionStamp(section->GetSection()), 0xD0000000u);
  EXPECT_EQ(vlfiles::LastEditionSuccess(), std::optional<Boolean>(true));
  const std::string file = vltest::TempFolder::Read(temp_.Path("view edition.pict"));
  // A picture file is a 512-byte header followed by the picture data as it lies in the handle.
  ASSERT_EQ(file.size(), 512 + std::size_t(PortHandleSize(reinterpret_cast<Handle>(picture))));
  EXPECT_EQ(file.substr(512), std::string(reinterpret_cast<const char*>(*picture), file.size() - 512));

  // A full disk: the edition is closed unfinished, the error answered, the file as it was.
  vlfiles::FailNextReplaceAfter(515);
  OSErr err = noErr;
  EXPECT_NO_THROW(err = section->WriteEdition(&container_, picture));
  EXPECT_EQ(err, dskFulErr);
  EXPECT_EQ(vlfiles::LastEditionSuccess(), std::optional<Boolean>(false));
  EXPECT_EQ(vltest::TempFolder::Read(temp_.Path("view edition.pict")), file);
  // Without a record nothing can be written.
  EXPECT_EQ(NewSection(kId)->WriteEdition(&container_, picture), badSectionErr);
  // Released before the check below, because GTEST_SKIP returns from the test at once.
  PortKillPicture(picture);

  if (!HaveGraphicsMagick()) GTEST_SKIP() << "gm (GraphicsMagick) is not installed";
  const std::string identified = Identify(temp_.Path("view edition.pict"));
  EXPECT_NE(identified.find("PICT"), std::string::npos) << identified;
  EXPECT_NE(identified.find("300x200"), std::string::npos) << identified;
}
