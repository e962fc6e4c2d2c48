// The progress notice the shadow plug-in shows while it rebuilds an analysis: its modal run ends
// at once with 100 and leaves the notice on the screen until the caller closes it.
#include <gtest/gtest.h>

#include "AppResources.h"
#include "CDialog.h"
#include "GoldenTest.h"
#include "Resources.h"
#include "ScreenTestSupport.h"
#include "UMBProgressDialog.h"

namespace {

class ProgressNoticeTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    ASSERT_NE(PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead), -1);
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    vlres::ResetResourceChain();
  }
};

TEST_F(ProgressNoticeTest, TheModalRunReturnsAtOnceWithTheNoticeShown) {
  MakeApp();
  UMBProgressDialog* notice = OpenProgressNotice();
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(notice->GetDialog(), nullptr);
  EXPECT_TRUE(notice->GetDialog()->IsVisible());
  EXPECT_EQ(notice->GetDismissCmd(), 100);
  EXPECT_FALSE(notice->IsModal());
  EXPECT_TRUE(vltest::ScreenMatches(VL_GOLDEN("shadow-progress-notice.png")));
  CloseProgressNotice(notice);
}

}  // namespace
