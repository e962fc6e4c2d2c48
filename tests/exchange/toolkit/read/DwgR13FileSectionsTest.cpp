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

namespace {

using namespace toolkit;
using namespace toolkittest;
using toolkit::Handle;

class DwgR13FileSectionsTest : public ::testing::Test {
 protected:
  // The all-types drawing saved as the version; its bytes, the file at path().
  std::vector<u8> Saved(i16 version, const std::function<void(Drawing*)>& change = nullptr) {
    NewDrawingFixture source;
    RichDrawing(source.get()).Build();
    if (change) change(source.get());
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

}  // namespace
