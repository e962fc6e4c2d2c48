// Handles turned into the names a DXF file gives: the one-entry caches, anonymous blocks, the
// header's names and the references inside extended data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfEntityFrame.h"
#include "DxfReferenceNames.h"
#include "DxfTextSupport.h"
#include "HeaderRecord.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

using Handle = toolkit::Handle;

TEST(DxfReferenceNames, OneEntryCachesSpareRepeatedLookUps) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  ASSERT_EQ(AddLayerRecord(source.get(), Layer("WALLS", 0x1000)), 1);
  Handle zero{};
  ASSERT_EQ(FindLayerByName(source.get(), "0", &zero), 1);
  char name[kNameSize];
  // The counter runs on across calls, so the test works with differences from this starting value.
  const i32 before = DxfNameLookups();
  ASSERT_EQ(DxfLayerName(source.get(), H(0x1000), name), 1);
  EXPECT_STREQ(name, "WALLS");
  // The same handle again is answered from the cache, so the count stays at one.
  ASSERT_EQ(DxfLayerName(source.get(), H(0x1000), name), 1);
  EXPECT_EQ(DxfNameLookups(), before + 1);
  ASSERT_EQ(DxfLayerName(source.get(), zero, name), 1);
  EXPECT_STREQ(name, "0");
  // Layer "0" has taken the single entry, so WALLS must be looked up once more: WALLS, "0" and
  // WALLS again make three look-ups.
  ASSERT_EQ(DxfLayerName(source.get(), H(0x1000), name), 1);
  EXPECT_EQ(DxfNameLookups(), before + 3);
  // The two special linetypes need no look-up.
  ASSERT_EQ(DxfLinetypeName(source.get(), source->byLayerLinetype, name), 1);
  EXPECT_STREQ(name, "BYLAYER");
  ASSERT_EQ(DxfLinetypeName(source.get(), source->byBlockLinetype, name), 1);
  EXPECT_STREQ(name, "BYBLOCK");
  EXPECT_EQ(DxfNameLookups(), before + 3);
  // A new file starts with empty caches.
  ResetWriterState(source.get());
  // The last layer resolved was this same one, so without the reset it would come from the cache
  // and the count would stay at three.
  ASSERT_EQ(DxfLayerName(source.get(), H(0x1000), name), 1);
  EXPECT_EQ(DxfNameLookups(), before + 4);
}

TEST(DxfReferenceNames, MissingRecordsFailWithTheirNumbers) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  char name[kNameSize];
  // The five resolvers share one signature, which lets a table of function pointers run them
  // through the same checks.
  struct Case {
    i16 (*resolve)(Drawing*, const Handle&, char*);
    i32 error;
  } cases[] = {{DxfLayerName, kErrLayerNotFound},
               {DxfLinetypeName, kErrLinetypeNotFound},
               {DxfTextStyleName, kErrTextStyleNotFound},
               {DxfBlockName, kErrBlockNotFound},
               {DxfDimStyleName, kErrDimStyleNotFound}};
  for (const Case& c : cases) {
    // Cleared before each case, so the number seen comes from this resolver and not from the one
    // before.
    gToolkitContext->error = 0;
    EXPECT_EQ(c.resolve(source.get(), H(0x7777), name), 0);
    EXPECT_EQ(gToolkitContext->error, c.error);
  }
  // Kept out of the table because only its failure is checked, not an error number.
  EXPECT_EQ(DxfMlineStyleName(source.get(), H(0x7777), name), 0);
}

TEST(DxfReferenceNames, AnonymousBlocksAreRenumberedByTheirPlace) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  // The new drawing holds the two layout blocks; two more make *U17 the fourth.
  ASSERT_EQ(CountBlockHeaders(source.get()), 2);
  ASSERT_NE(AddBlock(source.get(), "DOOR", 0x2000), nullptr);
  ASSERT_NE(AddBlock(source.get(), "*U17", 0x2001, 1), nullptr);
  // The walk starts before any name is resolved, so its cursor stands after the first block while
  // DxfBlockName goes through the same table.
  RewindBlockHeaders(source.get());
  BlockHeader first{};
  ASSERT_EQ(GetNextBlockHeader(source.get(), &first), 1);
  char name[kNameSize];
  ASSERT_EQ(DxfBlockName(source.get(), H(0x2001), name), 1);
  // Places count from zero: the layout blocks are 0 and 1, DOOR is 2, and the block stored as *U17
  // is 3, so it is written as *U3.
  EXPECT_STREQ(name, "*U3");
  ASSERT_EQ(DxfBlockName(source.get(), H(0x2000), name), 1);
  EXPECT_STREQ(name, "DOOR");
  // The walk left the table's cursor where the caller had it.
  BlockHeader second{};
  // If resolving had moved the cursor, this would give the first block again, a later one or none.
  // The check below rules out the first.
  ASSERT_EQ(GetNextBlockHeader(source.get(), &second), 1);
  EXPECT_FALSE(second.handle == first.handle);
}

// A null dimension-style reference is "*UNNAMED" whatever the cache holds: before any other style
// was resolved the cache's empty starting entry would otherwise answer.
TEST(DxfReferenceNames, ANullDimensionStyleIsUnnamedWhateverWasResolvedBefore) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  // Starts with another text, so the name seen below must have been written by the call.
  char name[kNameSize] = "x";
  ASSERT_EQ(DxfDimStyleName(source.get(), Handle{}, name), 1);
  EXPECT_STREQ(name, "*UNNAMED");
  ASSERT_EQ(DxfDimStyleName(source.get(), source->header->current.dimStyle, name), 1);
  EXPECT_STREQ(name, "STANDARD");
  // The cache now holds STANDARD, and the null handle must not be answered from it.
  ASSERT_EQ(DxfDimStyleName(source.get(), Handle{}, name), 1);
  EXPECT_STREQ(name, "*UNNAMED");
}

TEST(DxfReferenceNames, HeaderNamesAndTheirErrors) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  UcsRecord ucs{};
  std::strcpy(ucs.name, "NORTH");
  ucs.handle = H(0x3000);
  ASSERT_EQ(AddUcsRecord(source.get(), ucs), 1);
  HeaderRecord header = *source->header;
  header.current.ucs = H(0x3000);
  ASSERT_EQ(DxfResolveHeaderNames(source.get(), &header), 1);
  EXPECT_STREQ(gToolkitContext->headerNames[kNameUcsName], "NORTH");
  // The paper space UCS is left as the new drawing has it. It gives an empty name and the call
  // still succeeds.
  EXPECT_STREQ(gToolkitContext->headerNames[kNamePUcsName], "");
  EXPECT_STREQ(gToolkitContext->headerNames[kNameTextStyle], "STANDARD");
  EXPECT_STREQ(gToolkitContext->headerNames[kNameCMlStyle], "STANDARD");
  // Each case breaks one reference, picked by a pointer to member. The text style and the
  // dimension text style have error numbers of their own, so the error tells which header field
  // was at fault.
  struct Case {
    Handle CurrentRecordHandles::*field;
    i32 error;
  } cases[] = {{&CurrentRecordHandles::layer, kErrHeaderLayer},
               {&CurrentRecordHandles::linetype, kErrHeaderLinetype},
               {&CurrentRecordHandles::dimStyle, kErrHeaderDimStyle},
               {&CurrentRecordHandles::ucs, kErrHeaderUcs},
               {&CurrentRecordHandles::paperUcs, kErrHeaderPaperUcs},
               {&CurrentRecordHandles::textStyle, kErrHeaderTextStyle},
               {&CurrentRecordHandles::dimTextStyle, kErrHeaderDimTextStyle},
               {&CurrentRecordHandles::mlineStyle, kErrHeaderMlineStyle}};
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the other references good, so the one broken field is what
    // makes the call fail.
    HeaderRecord broken = *source->header;
    broken.current.*(c.field) = H(0x7777);
    // Empty caches and a cleared error let each case start alike, whatever names earlier ones
    // resolved.
    ResetWriterState(source.get());
    gToolkitContext->error = 0;
    EXPECT_EQ(DxfResolveHeaderNames(source.get(), &broken), 0);
    EXPECT_EQ(gToolkitContext->error, c.error);
  }
}

// Extended data of a record written with its application and layer named.
TEST(DxfReferenceNames, ExtendedDataReferences) {
  DxfSession session(kVersionAC1014);
  NewDrawingFixture source;
  ASSERT_EQ(AddLayerRecord(source.get(), Layer("WALLS", 0x1000)), 1);
  Handle acad{};
  ASSERT_EQ(FindAppIdByName(source.get(), "ACAD", &acad), 1);
  TempStream* xdata = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(xdata);
  // The lambda holds the writer variable by reference, so once that is assigned anew below, the
  // same lambda fills the second stream.
  auto put = [&](i16 code, const Handle& handle) {
    XDataGroup group{};
    group.code = code;
    group.value.handle = handle;
    WriteXDataGroup(writer, &group);
  };
  put(1001, acad);
  put(1003, H(0x1000));
  // The null layer here and the unknown one after it are left out of the output, and the call
  // still returns 1. A missing layer costs its own group, unlike a missing application.
  put(1003, Handle{});
  put(1003, H(0x7777));
  XDataGroup text{};
  text.code = 1000;
  std::strcpy(text.value.text, "kept");
  WriteXDataGroup(writer, &text);
  // The writer is closed before the stream is handed over for reading.
  TempStreamCloseWrite(writer);
  ASSERT_EQ(DxfWriteRecordXData(source.get(), session.context(), xdata), 1);
  // An application the APPID table lacks fails the whole record's data.
  TempStream* bad = TempStreamNew();
  writer = TempStreamOpenWrite(bad);
  put(1001, H(0x7777));
  TempStreamCloseWrite(writer);
  gToolkitContext->error = 0;
  EXPECT_EQ(DxfWriteRecordXData(source.get(), session.context(), bad), 0);
  EXPECT_EQ(gToolkitContext->error, kErrAppIdNotFound);
  // The writing call does not take over the streams, so the test frees both, the one that failed
  // included.
  TempStreamFree(xdata);
  TempStreamFree(bad);
  // Six groups went in and three come out: the application, the one layer that was found and the
  // text. The failed second call adds nothing.
  EXPECT_EQ(session.Closed(), "1001\r\nACAD\r\n1003\r\nWALLS\r\n1000\r\nkept\r\n");
}

}  // namespace
