// The frame of R13/R14 files written by the toolkit read back through the DWG header slot:
// header variables, counts, layout blocks, dictionaries and classes, and damaged frames refused
// with their numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BitStreams.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR13FileSections.h"
#include "DwgR13ReadSupport.h"
#include "DwgReadHeader.h"
#include "ObjectMap.h"
#include "TableRecords.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"
#include "DwgR13TestSupport.h"
#include "NewDrawing.h"
#include "Refusal.h"

namespace {

using namespace toolkit;
using namespace toolkittest;
using toolkit::Handle;

// Checks what the header slot takes from an R13/R14 file and how it refuses a damaged one. Saved
// writes the sample drawing, keeps a copy of its header in source_ and returns the bytes of the
// file. A test may alter those bytes, stamp the check values again, write them back and open the
// file for DwgReadHeader; the damage has to come before the stamping. Results are compared with
// the copied header, with defaults, or with the error number left in the toolkit context. The last
// test instead alters the file after its header was read, to reach the classes stage.
class DwgR13FileSectionsTest : public ::testing::Test {
 protected:
  // The all-types drawing saved as the version; its bytes, the file at path().
  std::vector<u8> Saved(i16 version, const std::function<void(Drawing*)>& change = nullptr) {
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    if (change) change(source.get());
    // Copied because the source drawing is closed when this function returns, while the tests
    // compare with its header afterwards.
    source_ = *source->header;
    return SaveAs(source.get(), version, path());
  }
  std::string path() const { return folder_.Path("drawing.dwg"); }
  StartedToolkit toolkit_;
  vltest::TempFolder folder_;
  HeaderRecord source_{};
};

TEST_F(DwgR13FileSectionsTest, HeaderVariablesCountsAndLayoutsReadBack) {
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    SCOPED_TRACE(version);
    Saved(version);
    OpenedDwg d(path());
    ASSERT_EQ(DwgReadHeader(d.get()), 1) << gToolkitContext->error;
    EXPECT_EQ(d->version, version);
    const HeaderRecord& h = *d->header;
    EXPECT_STREQ(h.acadver, kVersionStrings[version]);
    EXPECT_EQ(h.handling, 1);
    EXPECT_EQ(h.ltscale, source_.ltscale);
    EXPECT_EQ(h.treedepth, source_.treedepth);
    EXPECT_EQ(std::memcmp(h.extmin, source_.extmin, sizeof h.extmin), 0);
    EXPECT_EQ(std::memcmp(h.limmax, source_.limmax, sizeof h.limmax), 0);
    EXPECT_STREQ(h.menu, source_.menu);
    EXPECT_STREQ(h.dimblk, source_.dimblk);
    EXPECT_EQ(h.dimscale, source_.dimscale);
    EXPECT_EQ(h.current.layer, source_.current.layer);
    EXPECT_EQ(h.current.textStyle, source_.current.textStyle);
    EXPECT_EQ(d->handSeed, h.handseed);
    for (const Handle& control : d->controls) EXPECT_NE(control, Handle{});
    EXPECT_NE(d->modelSpaceBlock, Handle{});
    EXPECT_NE(d->r13read.layoutEntities[0][kR13FirstEntity], Handle{});
    EXPECT_NE(d->r13read.layoutEntities[0][kR13LastEntity], Handle{});
    EXPECT_NE(d->layoutBlockEntities[0], Handle{});
    EXPECT_NE(d->layoutBlockEntities[1], Handle{});
    // The drawing has the WALLS layer beside 0, and the linetypes BYLAYER and BYBLOCK beside the others.
    EXPECT_EQ(d->announced[kCountLayers], 2);
    EXPECT_EQ(d->announced[kCountBlockHeaders], 1);
    EXPECT_GE(d->announced[kCountLinetypes], 3);
    EXPECT_NE(d->r13read.mlineStylesStart, 0u);
    EXPECT_EQ(d->r13read.mlineStyleCount, 1);
  }
}

// Where a text is stored in the bytes at any bit offset: its characters replaced by `with`
// (as long). False when it is not there.
bool ReplaceBitText(std::vector<u8>& bytes, const std::string& text, const std::string& with) {
  auto bit = [&](std::size_t at) { return (bytes[at / 8] >> (7 - at % 8)) & 1; };
  const std::size_t bits = text.size() * 8;
  // The data is packed by bits, so a text may start inside a byte and each bit offset is tried.
  // The most significant bit comes first: bit 10 is in byte 1 and is reached with a shift of 5. A
  // text longer than the data never enters the loop, and just the first match is replaced.
  for (std::size_t start = 0; start + bits <= bytes.size() * 8; ++start) {
    bool match = true;
    for (std::size_t i = 0; match && i < bits; ++i) match = bit(start + i) == ((u8(text[i / 8]) >> (7 - i % 8)) & 1);
    if (!match) continue;
    for (std::size_t i = 0; i < bits; ++i) {
      const std::size_t at = start + i;
      // Bits are changed one at a time so that neighbours sharing the first or last byte with the
      // text keep their values.
      const u8 mask = u8(0x80 >> (at % 8));
      bytes[at / 8] = ((u8(with[i / 8]) >> (7 - i % 8)) & 1) ? u8(bytes[at / 8] | mask) : u8(bytes[at / 8] & ~mask);
    }
    return true;
  }
  return false;
}

constexpr std::size_t kLocators = 0x19;
// A locator is 9 bytes: a number byte, a 4-byte address and a 4-byte size. The 1 skips the number,
// so the address of locator 0 is at 0x1A and that of locator 1 at 0x23.
std::size_t LocatorOffset(int i) { return kLocators + 9 * std::size_t(i) + 1; }

// Clears the value bytes of one of the seventeen handles that end the header variables (the ten
// control objects, then the dictionaries, layout blocks and linetypes), so that it reads null.
void NullHeaderHandle(std::vector<u8>& bytes, int which) {
  // The section opens with a 16-byte marker and a 4-byte size, so the variables start 20 bytes
  // after the address in locator 0.
  const u32 data = U32At(bytes, LocatorOffset(0)) + 16 + 4;
  const u32 size = U32At(bytes, data - 4);
  Drawing* scratch = AllocDrawing();
  HeaderRecord header{};
  {
    toolkittest::BitsBack back(&bytes[data], size);
    ASSERT_EQ(DwgR13ReadHeaderVariables(scratch, &header), 1);
    // The bits the variables used up: with a size of 400 bytes and 12 bits left over, 3200 - 12 =
    // 3188. The handles end here, which lets their start be found by walking back.
    const std::size_t end = std::size_t(size) * 8 - BitsRemaining();
    std::vector<Handle> handles(std::begin(scratch->controls), std::end(scratch->controls));
    // This list must keep the order of the file, because `which` counts through it: 0 to 9 are the
    // controls, 10 to 12 the dictionaries, 13 and 14 paper and model space, 15 and 16 BYLAYER and
    // BYBLOCK.
    for (const Handle* h : {&scratch->groupDictionary, &scratch->mlineStyleDictionary, &scratch->namedObjectDictionary,
                            &scratch->paperSpaceBlock, &scratch->modelSpaceBlock, &scratch->byLayerLinetype,
                            &scratch->byBlockLinetype})
      handles.push_back(*h);
    std::size_t at = end;
    // A handle is a code byte followed by its significant value bytes, so one with the value 0x1F
    // takes 16 bits. The walk goes back over all the handles, then forward over those before the
    // wanted one.
    for (const Handle& h : handles) at -= 8 * std::size_t(1 + HandleSignificantBytes(h));
    for (int i = 0; i < which; ++i) at += 8 * std::size_t(1 + HandleSignificantBytes(handles[std::size_t(i)]));
    at += 8;  // the code byte stays
    for (int i = 0; i < HandleSignificantBytes(handles[std::size_t(which)]) * 8; ++i, ++at)
      bytes[data + at / 8] &= u8(~(0x80 >> (at % 8)));
  }
  CloseDrawing(scratch);
}

struct HeaderCase {
  const char* name;
  i16 version;
  std::function<void(Drawing*)> change;        // of the drawing before it is saved
  std::function<void(std::vector<u8>&)> damage; // of the file's bytes
  // Put into the toolkit context for the read alone: with 1 an AC1013 file is taken as AC1014,
  // with 0 it is refused.
  i16 ac1013;
  i32 error;                                    // 0: the header reads
  std::function<void(Drawing*)> check;          // of the drawing read
};

TEST_F(DwgR13FileSectionsTest, HeaderAndStructureCases) {
  const i16 templateMeasurement = DefaultHeaderRecord().measurement;
  // Turns 0 into 1 and 1 into 0, so a value read from the file can be told from the default. The
  // cases expect the file's value from AC1014 with five locators, and the default from AC1014 with
  // four or from AC1012.
  const auto measured = [](Drawing* d) { d->header->measurement = i16(1 - DefaultHeaderRecord().measurement); };
  // Moves a section's address to one more than the file's length, so nothing of the section lies
  // within the file.
  const auto beyond = [](int locator) {
    return [locator](std::vector<u8>& b) { PutU32(b, LocatorOffset(locator), u32(b.size() + 1)); };
  };
  const auto sectionSize = [](int locator, u32 size) {
    return [locator, size](std::vector<u8>& b) { PutU32(b, U32At(b, LocatorOffset(locator)) + 16, size); };
  };
  // The version is text in the first six bytes: '3' in b[5] turns AC1014 into AC1013, and '0' in
  // b[4] with '1' in b[5] gives AC1001.
  const std::vector<HeaderCase> cases = {
      {"AC1013 with the loader's flag", kVersionAC1014, nullptr, [](std::vector<u8>& b) { b[5] = '3'; }, 1, 0,
       [](Drawing* d) {
         EXPECT_EQ(d->version, kVersionAC1014);
         EXPECT_STREQ(d->header->acadver, "AC1014");
       }},
      {"AC1013 without the flag", kVersionAC1014, nullptr, [](std::vector<u8>& b) { b[5] = '3'; }, 0,
       kErrAC1013Unrecognised, nullptr},
      {"unknown version", kVersionAC1014, nullptr, [](std::vector<u8>& b) { b[5] = '1'; b[4] = '0'; }, 0,
       kErrUnknownDwgVersion, nullptr},
      {"header beyond the file", kVersionAC1014, nullptr, beyond(0), 0, kErrR13Sections, nullptr},
      {"classes beyond the file", kVersionAC1012, nullptr, beyond(1), 0, kErrR13Sections, nullptr},
      {"object map beyond the file", kVersionAC1014, nullptr, beyond(2), 0, kErrR13Sections, nullptr},
      {"locator 3 beyond the file", kVersionAC1012, nullptr, beyond(3), 0, kErrR13Sections, nullptr},
      {"header variables larger than their window", kVersionAC1014, nullptr, sectionSize(0, 32767), 0,
       kErrR13Sections, nullptr},
      {"a null control-object handle", kVersionAC1014, nullptr,
       [](std::vector<u8>& b) { NullHeaderHandle(b, kControlAppId); }, 0, kErrR13NullHandle, nullptr},
      {"a null paper-space block handle", kVersionAC1012, nullptr, [](std::vector<u8>& b) { NullHeaderHandle(b, 13); },
       0, kErrR13NullHandle, nullptr},
      {"a null BYBLOCK linetype handle", kVersionAC1014, nullptr, [](std::vector<u8>& b) { NullHeaderHandle(b, 16); },
       0, kErrR13NullHandle, nullptr},
      {"AC1014 with five locators", kVersionAC1014, measured, nullptr, 0, 0,
       [=](Drawing* d) { EXPECT_EQ(d->header->measurement, 1 - templateMeasurement); }},
      {"AC1014 with four locators", kVersionAC1014, measured, [](std::vector<u8>& b) { b[0x15] = 4; }, 0, 0,
       [=](Drawing* d) { EXPECT_EQ(d->header->measurement, templateMeasurement); }},
      {"AC1012", kVersionAC1012, measured, nullptr, 0, 0,
       [=](Drawing* d) { EXPECT_EQ(d->header->measurement, templateMeasurement); }},
      {"three locators", kVersionAC1012, nullptr,
       [](std::vector<u8>& b) {
         b[0x15] = 3;
         // With a count of 4 such an address would be refused, as in the case of locator 3 beyond
         // the file.
         PutU32(b, LocatorOffset(3), 0xFFFFFFF0u);  // no longer a locator: not looked at
       },
       0, 0, [](Drawing* d) { EXPECT_EQ(d->r13read.locatorCount, 3u); }},
      {"two locators", kVersionAC1012, nullptr, [](std::vector<u8>& b) { b[0x15] = 2; }, 0, kErrR13Sections, nullptr},
      {"a deleted layer among the entries", kVersionAC1014,
       [](Drawing* d) {
         LayerRecord gone;
         LayerRecordDefaults(d, &gone);
         std::strcpy(gone.name, "GONE");
         // Deleted entries are not announced, so the count stays at 2, for layer 0 and WALLS.
         gone.deleted = 1;
         NextHandle(d, &gone.handle);
         ASSERT_EQ(AddLayerRecord(d, gone), 1);
       },
       nullptr, 0, 0, [](Drawing* d) { EXPECT_EQ(d->announced[kCountLayers], 2); }},
      {"no ACAD_MLINESTYLE item", kVersionAC1014, nullptr,
       [](std::vector<u8>& b) { ASSERT_TRUE(ReplaceBitText(b, "ACAD_MLINESTYLE", "ACAD_XLINESTYLE")); }, 0, 0,
       [](Drawing* d) {
         EXPECT_EQ(d->r13read.mlineStyleCount, 0);
         EXPECT_EQ(d->r13read.mlineStylesStart, 0u);
       }},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> bytes = Saved(c.version, c.change);
    // The damage reaches the reader: the check values are stamped again.
    if (c.damage) c.damage(bytes);
    StampR13CheckValues(bytes);
    WriteBytes(path(), bytes);
    OpenedDwg d(path());
    gToolkitContext->ac1013 = c.ac1013;
    // Cleared so that a number left by an earlier case cannot pass for this one's; for the same
    // reason ac1013 goes back to 0 right after the read.
    gToolkitContext->error = 0;
    const i16 read = DwgReadHeader(d.get());
    gToolkitContext->ac1013 = 0;
    EXPECT_EQ(read, c.error == 0 ? 1 : 0) << gToolkitContext->error << " " << vlcore::LastRefusal();
    if (c.error != 0) {
      EXPECT_EQ(gToolkitContext->error, c.error) << vlcore::LastRefusal();
    }
    if (c.error == 0 && read == 1 && c.check) c.check(d.get());
  }
}

// The third bit of the first flag byte and the fourth of the third are read and dropped.
TEST_F(DwgR13FileSectionsTest, DroppedFlagBitsChangeNoVariable) {
  std::vector<u8> bytes = Saved(kVersionAC1014);
  const u32 data = U32At(bytes, LocatorOffset(0)) + 16 + 4;
  // The flag bytes follow four doubles, four texts, two longs, a short and a handle.
  const std::size_t size = U32At(bytes, data - 4);
  toolkittest::BitsBack back(&bytes[data], size);
  double real;
  char text[40];
  // The fields vary in length by their values, so the flag bytes can be found just by reading all
  // that precedes them, in file order.
  for (int i = 0; i < 4; ++i) ReadBitDouble(&real);
  for (int i = 0; i < 4; ++i) ReadBitText(text, 32);
  ReadBitLong();
  ReadBitLong();
  ReadBitShort();
  Handle handle{};
  ReadBitHandle(&handle);
  // A bit position counted from the start of the file: with data at 100, a size of 400 and 2900
  // bits left, 800 + 3200 - 2900 = 1100.
  const std::size_t flags = std::size_t(data) * 8 + size * 8 - BitsRemaining();
  WriteBytes(path(), bytes);
  HeaderRecord clean{};
  {
    OpenedDwg d(path());
    ASSERT_EQ(DwgReadHeader(d.get()), 1);
    clean = *d->header;
  }
  // flags + 2 is the third bit of the first byte and flags + 16 + 3 the fourth bit of the third.
  // Flipping them, rather than setting them, makes a change whatever the writer stored.
  for (std::size_t bit : {flags + 2, flags + 16 + 3}) bytes[bit / 8] ^= u8(0x80 >> (bit % 8));
  StampR13CheckValues(bytes);
  WriteBytes(path(), bytes);
  OpenedDwg d(path());
  ASSERT_EQ(DwgReadHeader(d.get()), 1);
  const HeaderRecord& h = *d->header;
  for (auto field : {&HeaderRecord::plinegen, &HeaderRecord::worldview, &HeaderRecord::tilemode,
                     &HeaderRecord::mirrtext, &HeaderRecord::attdia, &HeaderRecord::visretain})
    EXPECT_EQ(h.*field, clean.*field);
  EXPECT_EQ(h.dimsho, clean.dimsho);
  EXPECT_EQ(h.delobj, clean.delobj);
  EXPECT_EQ(h.dimscale, clean.dimscale);
}

TEST_F(DwgR13FileSectionsTest, ClassesLargerThanTheReadBufferAreRefusedBeforeCopying) {
  std::vector<u8> bytes = Saved(kVersionAC1012);
  OpenedDwg d(path());
  ASSERT_EQ(DwgReadHeader(d.get()), 1);
  // The file changes under the open drawing (its structure was checked when it was opened).
  PutU32(bytes, U32At(bytes, LocatorOffset(1)) + 16, 70000);
  // Puts the altered file under the same drawing, keeping what the header read has already filled
  // in; OpenedDwg closes the drawing with the new file at the end.
  BufferedFileClose(d->file);
  WriteBytes(path(), bytes);
  d->file = BufferedFileOpen(path().c_str());
  // A known pattern in the buffer: had the section been copied before its size was refused, its
  // bytes would have replaced the 0x5A looked for below.
  std::memset(gToolkitContext->inputBuffer, 0x5A, 16);
  EXPECT_EQ(DwgStartClasses(d.get()), 0);
  EXPECT_EQ(gToolkitContext->error, kErrR13Sections);
  EXPECT_EQ(gToolkitContext->inputBuffer[0], 0x5A);
}

}  // namespace
