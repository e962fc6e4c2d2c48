/*
 * Exercises section records and the editions published from them. A section is a handle whose
 * block keeps a stamp, an id and the path of its container; a publisher begins an edition on it,
 * writes one picture under the reference it gets, and ends the edition with a flag for success.
 * The container then holds 512 zero bytes and the picture, or stays as it was if the write failed.
 * Registration is separate and ties a section to a document. Editions keep state between calls,
 * such as the last success, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Editions.h"
#include "FileTypes.h"
#include "FilesTestSupport.h"
#include "Memory.h"
#include "Refusal.h"
#include "SafeReplace.h"

using namespace vlfiles;

namespace {

constexpr OSType kPict = FourCC("PICT");
constexpr OSType kCreator = FourCC("VLmr");
constexpr std::size_t kHeader = 512;

// Picture bytes as the layer sees them: it stores them, it does not read them.
const std::string kPicture = std::string("\x00\x1a\x00\x00\x00\x00\x00\xc8\x01\x2c\x00\x11\x02\xff", 14) + "drawing";

// Unregisters before freeing, so that no registration is left naming a freed handle. The result is
// ignored because many sections here were never registered, which the call reports as an error.
struct FreeSection {
  void operator()(char** h) const {
    PortUnregisterSection(h);
    PortFreeHandle(h);
  }
};
using OwnedSection = std::unique_ptr<char*, FreeSection>;

}  // namespace

class EditionsTest : public TempFolderTest {
 protected:
  // The sections a test owns are locals of its body and are gone by now, so the reset comes after
  // their release and before the base fixture's own cleanup.
  void TearDown() override {
    ResetEditions();
    TempFolderTest::TearDown();
  }
  FSSpec Spec(const std::string& leaf) const {
    FSSpec spec;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(SpecFromPath(Path(leaf), &spec));
    return spec;
  }
  // Opens, writes and closes an edition the way a publisher does; the write's error.
  static OSErr Publish(SectionHandle section, const FSSpec* container, const std::string& picture) {
    EditionRefNum ref = 0;
    // If this fails there is no open edition to end, so the error is returned at once. After it
    // succeeds the edition is ended even when the write failed, with false for success, and ending
    // must itself give noErr.
    OSErr err = PortEditionBegin(section, kCreator, container, &ref);
    if (err != noErr) return err;
    err = PortEditionWrite(ref, kPict, picture.data(), Size(picture.size()));
    EXPECT_EQ(PortEditionEnd(ref, err == noErr), noErr);
    return err;
  }
};

TEST_F(EditionsTest, ARecordKeepsItsStampIdAndContainerInItsBytes) {
  OwnedSection section(NewSectionRecord(-7));
  ASSERT_TRUE(section);
  // A new record has no path yet, so its size is that of the fixed fields alone.
  EXPECT_EQ(PortHandleSize(section.get()), Size(kSectionRecordFixedSize));
  EXPECT_EQ(SectionID(section.get()), -7);
  SetSectionStamp(section.get(), 0xC0FFEE01u);
  SetSectionID(section.get(), 0x12345678);
  const FSSpec container = Spec("view edition.pict");
  // Storing the path makes the block larger and may move it, so the pointer to its bytes is taken
  // only after this call.
  ASSERT_EQ(PortAssociateSection(section.get(), &container), noErr);

  // Big-endian, the path after the fixed fields: the bytes a 'sect' resource keeps.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*section.get());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 8), std::string("\xC0\xFF\xEE\x01\x12\x34\x56\x78", 8));
  SectionFields fields;
  ASSERT_TRUE(ReadSectionRecord(section.get(), &fields));
  EXPECT_EQ(fields.stamp, 0xC0FFEE01u);
  EXPECT_EQ(fields.sectionID, 0x12345678);
  EXPECT_EQ(fields.containerPath, Path("view edition.pict"));

  // The alias comes out as a block of its own and goes into another record.
  OwnedHandle alias(CopySectionAlias(section.get()));
  ASSERT_TRUE(alias);
  // The alias is the bare path with no terminator; its length is the size of the block.
  EXPECT_EQ(std::string(*alias, std::size_t(PortHandleSize(alias.get()))), Path("view edition.pict"));
  OwnedSection other(NewSectionRecord(1));
  // Only the path is taken over: the other record keeps its id of 1, and the alias block still
  // belongs to this test.
  ASSERT_EQ(SetSectionAlias(other.get(), alias.get()), noErr);
  ASSERT_TRUE(ReadSectionRecord(other.get(), &fields));
  EXPECT_EQ(fields.sectionID, 1);
  EXPECT_EQ(fields.containerPath, Path("view edition.pict"));
}

TEST_F(EditionsTest, DamagedRecordsAreRefusedWithAReason) {
  // Eight zero bytes stand for the stamp and the id, four each. The length given with the second
  // path keeps the zero inside it: six characters, the zero and the b make 8.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "shorter"},
      {"seven bytes", std::string(7, '\0'), "shorter"},
      {"zero in the path", std::string(8, '\0') + std::string("/tmp/a\0b", 8), "zero byte"},
      {"path too long", std::string(8, '\0') + std::string(kMaxAliasPath + 1, 'a'), "too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a reason left by the one before cannot pass for this one's.
    vlcore::ClearRefusal();
    SectionFields fields;
    EXPECT_FALSE(ReadSectionRecord(c.bytes.data(), c.bytes.size(), &fields));
    EXPECT_NE(std::string(vlcore::LastRefusal()).find(c.reason), std::string::npos) << vlcore::LastRefusal();
  }
  // Eight bytes are the shortest record there is: valid, with an empty path.
  SectionFields fields;
  ASSERT_TRUE(ReadSectionRecord(std::string(8, '\0').data(), 8, &fields));
  EXPECT_EQ(fields.containerPath, "");

  // Neither registering nor publishing takes something that is no record.
  OwnedHandle shortBlock(PortAllocHandle(4));
  // Four bytes cannot hold even the stamp and the id, so the block is refused as a section before
  // the document matters.
  const FSSpec document = Spec("plan.vl");
  EXPECT_EQ(PortSectionRegister(shortBlock.get(), &document, nullptr), badSectionErr);
  EditionRefNum ref = 0;
  EXPECT_EQ(PortEditionBegin(shortBlock.get(), kCreator, &document, &ref), badSectionErr);
  EXPECT_EQ(PortAssociateSection(nullptr, &document), badSectionErr);
}

TEST_F(EditionsTest, AnEditionIsAPictFileOfThePicture) {
  OwnedSection section(NewSectionRecord(3));
  const FSSpec container = Spec("published.pict");
  ASSERT_EQ(PortAssociateSection(section.get(), &container), noErr);
  // Null: the section's own container.
  ASSERT_EQ(Publish(section.get(), nullptr, kPicture), noErr);
  EXPECT_EQ(LastEditionSuccess(), std::optional<Boolean>(true));
  EXPECT_EQ(Read(Path("published.pict")), std::string(kHeader, '\0') + kPicture);
  OSType type = 0, creator = 0;
  GetTypeAndCreator(Path("published.pict"), &type, &creator);
  EXPECT_EQ(type, kPict);

  // A second edition replaces the container whole.
  ASSERT_EQ(Publish(section.get(), &container, kPicture.substr(0, 10)), noErr);
  EXPECT_EQ(Read(Path("published.pict")), std::string(kHeader, '\0') + kPicture.substr(0, 10));
}

TEST_F(EditionsTest, AFullDiskLeavesTheContainerAsItWas) {
  Write(Path("published.pict"), "the edition before");
  OwnedSection section(NewSectionRecord(3));
  const FSSpec container = Spec("published.pict");
  // The disk fills before the first byte, at 511 bytes, one short of the whole header, and at 515,
  // three bytes into the picture.
  for (std::size_t failAfter : {std::size_t(0), kHeader - 1, kHeader + 3}) {
    SCOPED_TRACE(failAfter);
    FailNextReplaceAfter(failAfter);
    EXPECT_EQ(Publish(section.get(), &container, kPicture), dskFulErr);
    EXPECT_EQ(LastEditionSuccess(), std::optional<Boolean>(false));
    EXPECT_EQ(Read(Path("published.pict")), "the edition before");
    // The two folders and the container are all there is: no partly written file stays behind a
    // failure.
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "published.pict"}));
  }
}

TEST_F(EditionsTest, EditionCallsRefuseWhatTheyCannotWrite) {
  OwnedSection section(NewSectionRecord(3));
  EditionRefNum ref = 0;
  // No container named, nor one in the record; a folder that does not exist.
  EXPECT_EQ(PortEditionBegin(section.get(), kCreator, nullptr, &ref), bdNamErr);
  // A spec can be made for a path whose folder is missing; the error comes when the edition
  // begins.
  const FSSpec lost = Spec("missing/published.pict");
  EXPECT_EQ(PortEditionBegin(section.get(), kCreator, &lost, &ref), dirNFErr);

  const FSSpec container = Spec("published.pict");
  ASSERT_EQ(PortEditionBegin(section.get(), kCreator, &container, &ref), noErr);
  // A refused write does not close the edition: after these, ending it still gives noErr.
  EXPECT_EQ(PortEditionWrite(ref, FourCC("TEXT"), kPicture.data(), Size(kPicture.size())), paramErr);
  EXPECT_EQ(PortEditionWrite(ref, kPict, kPicture.data(), 9), paramErr);  // shorter than size and frame
  EXPECT_EQ(PortEditionWrite(ref + 1, kPict, kPicture.data(), Size(kPicture.size())), rfNumErr);
  // Ended without success and with nothing written, the edition creates no container, as the names
  // at the end show.
  EXPECT_EQ(PortEditionEnd(ref, false), noErr);
  EXPECT_EQ(PortEditionEnd(ref, false), rfNumErr);  // closed already
  EXPECT_EQ(PortEditionWrite(ref, kPict, kPicture.data(), Size(kPicture.size())), rfNumErr);
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data"}));
}

TEST_F(EditionsTest, RegistrationFollowsTheDocument) {
  OwnedSection section(NewSectionRecord(3));
  EXPECT_FALSE(IsSectionRegistered(section.get()));
  EXPECT_EQ(PortUnregisterSection(section.get()), notRegisteredSectionErr);
  const FSSpec first = Spec("first.vl");
  const FSSpec second = Spec("second.vl");
  // Starts as true, so that false afterwards shows the call has set it. The later call passes
  // null, for a caller that does not want the answer.
  Boolean aliasChanged = true;
  ASSERT_EQ(PortSectionRegister(section.get(), &first, &aliasChanged), noErr);
  EXPECT_FALSE(aliasChanged);
  std::string document;
  ASSERT_TRUE(IsSectionRegistered(section.get(), &document));
  EXPECT_EQ(document, Path("first.vl"));
  // Registering again moves the section to the second document with no unregistering in between.
  // It still holds one registration, which a single call below removes.
  ASSERT_EQ(PortSectionRegister(section.get(), &second, nullptr), noErr);
  ASSERT_TRUE(IsSectionRegistered(section.get(), &document));
  EXPECT_EQ(document, Path("second.vl"));
  EXPECT_EQ(PortUnregisterSection(section.get()), noErr);
  EXPECT_FALSE(IsSectionRegistered(section.get()));
}
