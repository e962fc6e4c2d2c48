// The image size dialog worked as a user works it: typing a scale, a width or a height, the
// arrows beside the fields, the depth list, and what the fields take.
#include <limits>
#include <string>

#include "Alerts.h"
#include "GoldenTest.h"
#include "ImageSizeDialog.h"
#include "WinDialogTestSupport.h"

namespace {

// Items of dialog 102, in template order.
enum : SInt16 {
  kOK = 1,
  kCancel = 2,
  // Clicking a radio button before typing sends the typing to its own field; without such a click
  // it goes to the scale field.
  kWidthRadio = 4,
  kHeightRadio = 5,
  kScaleField = 6,
  kWidthField = 7,
  kHeightField = 8,
  kScaleSpin = 9,
  kHeightSpin = 11,
};

constexpr SInt32 kMax = std::numeric_limits<SInt32>::max();

// The tests queue clicks, keys and captures first, and Run then plays them in that order. What a
// capture holds is therefore compared only after Run has returned.
class ImageSizeDialogTest : public WinDialogFixture {
 protected:
  // The texts as shown, not their numbers, so that "50" as typed and a computed "52.0" stay
  // distinct, as does a run of digits too long for 32 bits.
  struct Fields {
    std::string scale, width, height;
  };
  // Passes on the address of each string, so f has to live until Run has played the script.
  void CaptureFields(Fields* f) {
    Capture(kScaleField, &f->scale);
    Capture(kWidthField, &f->width);
    Capture(kHeightField, &f->height);
  }
};

TEST_F(ImageSizeDialogTest, ATypedValueSetsTheOtherFieldsAndTheNewSize) {
  struct Case {
    SInt16 radio;  // 0: the scale field, as the dialog starts
    const char* typed;
    SInt32 width, height;
    Fields fields;
  };
  // The given size is 640 wide and 480 high, and computed sizes drop their fraction: width 333
  // gives 333 * 480 / 640 = 249.75, so 249, and the scale 52.03 shows as 52.0. The typed field
  // keeps its text as typed. In the last case 2147483647 * 480 / 640 gives 1610612735, while the
  // scale expected is that of 2147483648, the nearest single-precision value: 2147483648 / 6.4 =
  // 335544320.0.
  const Case cases[] = {
      {0, "50", 320, 240, {"50", "320", "240"}},
      {kWidthRadio, "333", 333, 249, {"52.0", "333", "249"}},
      {kHeightRadio, "120", 160, 120, {"25.0", "160", "120"}},
      // Beyond 32 bits the reading stops at the bound, and so do the sizes computed from it.
      {0, "99999999999999999999", kMax, kMax, {"99999999999999999999", "2147483647", "2147483647"}},
      {kWidthRadio, "99999999999999999999", kMax, 1610612735, {"335544320.0", "99999999999999999999", "1610612735"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The height comes first and the width second.
    ImageSizeDialog dialog(480, 640);
    if (c.radio) ClickItem(c.radio);
    Replace(c.typed);
    Fields shown;
    CaptureFields(&shown);
    // Return is queued after the capture, because it ends the dialog and the fields have to be
    // read while it is still up.
    input.Key('\r');
    ASSERT_TRUE(dialog.Run(nullptr));
    EXPECT_EQ(dialog.GetNewWidth(), c.width);
    EXPECT_EQ(dialog.GetNewHeight(), c.height);
    EXPECT_EQ(shown.scale, c.fields.scale);
    EXPECT_EQ(shown.width, c.fields.width);
    EXPECT_EQ(shown.height, c.fields.height);
    // No case touches the depth list, so 24 is the depth the dialog starts with.
    EXPECT_EQ(dialog.GetColorDepth(), 24);
  }
}

TEST_F(ImageSizeDialogTest, AClearedFieldLeavesTheOthersAndTheSize) {
  ImageSizeDialog dialog(480, 640);
  ClickItem(kWidthRadio);
  Replace("333");
  // A backspace in place of the old text leaves the field empty. Empty does not count as zero: the
  // last size read, 333 by 249, stays in force and OK returns it.
  Replace("\b");
  Fields shown;
  CaptureFields(&shown);
  input.Key('\r');
  ASSERT_TRUE(dialog.Run(nullptr));
  EXPECT_EQ(shown.width, "");
  EXPECT_EQ(shown.height, "249");
  EXPECT_EQ(shown.scale, "52.0");
  EXPECT_EQ(dialog.GetNewWidth(), 333);
  EXPECT_EQ(dialog.GetNewHeight(), 249);
}

TEST_F(ImageSizeDialogTest, ANumbersFieldTakesDigitsUpToItsLengthAndBeepsAtTheRest) {
  ImageSizeDialog dialog(480, 640);
  vlui::ResetBeepCount();
  // The x and the minus sign are refused with a beep each, which leaves "50" and halves the width
  // to 320.
  Replace("5x0-");
  Fields typed;
  CaptureFields(&typed);
  // Of these 21 digits the field takes 20 and beeps at the last, which brings the count to three.
  Replace("123456789012345678901");
  Fields full;
  CaptureFields(&full);
  input.Key(kEscapeChar);
  EXPECT_FALSE(dialog.Run(nullptr));
  EXPECT_EQ(typed.scale, "50");
  EXPECT_EQ(typed.width, "320");
  EXPECT_EQ(full.scale, "12345678901234567890");
  EXPECT_EQ(vlui::BeepCount(), 3);
}

TEST_F(ImageSizeDialogTest, TheArrowsStepTheirFieldAndTheOthersFollow) {
  ImageSizeDialog dialog(480, 640);
  // A step of -1 is the upward arrow: 100 becomes 101.0, and 646.4 by 484.8 is cut to 646 by 484.
  ClickItem(kScaleSpin, -1);
  Fields up;
  CaptureFields(&up);
  // A step of 1 goes down, from 484 to 483. The width follows as 483 * 640 / 480 = 644, and the
  // scale as 483 / 480, shown as 100.6.
  ClickItem(kHeightSpin, 1);
  Fields down;
  CaptureFields(&down);
  ClickItem(kOK);
  ASSERT_TRUE(dialog.Run(nullptr));
  EXPECT_EQ(up.scale, "101.0");
  EXPECT_EQ(up.width, "646");
  EXPECT_EQ(up.height, "484");
  EXPECT_EQ(down.height, "483");
  EXPECT_EQ(down.width, "644");
  EXPECT_EQ(down.scale, "100.6");
  EXPECT_EQ(dialog.GetNewWidth(), 644);
  EXPECT_EQ(dialog.GetNewHeight(), 483);
}

TEST_F(ImageSizeDialogTest, OKWithoutChangesGivesTheGivenSizeEvenWhenTheAspectRounds) {
  ImageSizeDialog dialog(250, 333);
  input.Key('\r');
  ASSERT_TRUE(dialog.Run(nullptr));
  EXPECT_EQ(dialog.GetNewWidth(), 333);
  EXPECT_EQ(dialog.GetNewHeight(), 250);
}

TEST_F(ImageSizeDialogTest, TheDepthListGivesTheBitsOfItsEntry) {
  struct Case {
    WPARAM index;
    SInt32 depth;
  };
  for (Case c : {Case{0, 1}, Case{1, 4}, Case{2, 8}, Case{3, 24}}) {
    SCOPED_TRACE(c.index);
    ImageSizeDialog dialog(480, 640);
    // The lambda holds its own copy of c and runs once the dialog is up. CB_SETCURSEL sends no
    // notification by itself, so CBN_SELCHANGE is passed to the dialog procedure by hand; without
    // it the dialog would not hear of the new entry.
    input.Then([c] {
      HWND d = GetActiveWindow();
      SendDlgItemMessageA(d, ImageSizeDialog::kDepthList, CB_SETCURSEL, c.index, 0);
      DialogBase::DialogProc(d, WM_COMMAND, MAKEWPARAM(ImageSizeDialog::kDepthList, CBN_SELCHANGE), 0);
    });
    ClickItem(kOK);
    ASSERT_TRUE(dialog.Run(nullptr));
    EXPECT_EQ(dialog.GetColorDepth(), c.depth);
  }
}

TEST_F(ImageSizeDialogTest, CancelEndsFalseAndTheDialogShowsItsFieldsAndList) {
  ImageSizeDialog dialog(480, 640);
  // Starts as a failure, so the test also fails if the comparison never runs.
  testing::AssertionResult shown = testing::AssertionFailure();
  input.Then([&shown] { shown = vltest::WindowMatches(vlui::FrontDialog(), VL_GOLDEN("image-size-dialog.png")); });
  ClickItem(kCancel);
  EXPECT_FALSE(dialog.Run(nullptr));
  EXPECT_TRUE(shown);
  EXPECT_EQ(vlui::FrontDialog(), nullptr);
}

TEST_F(ImageSizeDialogTest, SizesBelowOnePixelCountAsOne) {
  // Both sides are raised to 1 first, so 200 percent gives 2 by 2, not 0 or a negative size.
  ImageSizeDialog dialog(0, -5);
  Replace("200");
  input.Key('\r');
  ASSERT_TRUE(dialog.Run(nullptr));
  EXPECT_EQ(dialog.GetNewWidth(), 2);
  EXPECT_EQ(dialog.GetNewHeight(), 2);
}

}  // namespace
