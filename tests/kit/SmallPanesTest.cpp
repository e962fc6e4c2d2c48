// The small panes outside any window: the single-line entry field's keys and the tool palette's
// background on a colour and a one-bit port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CTextEntryPane.h"
#include "CToolBackgroundPane.h"
#include "Events.h"
#include "PString.h"
#include "QuickDraw.h"

namespace {

// The field's supervisor; it records the keys that reach it.
class KeyRecorder : public CPane {
 public:
  KeyRecorder() { Init(nullptr, nullptr, 400, 300, 0, 0, sizFIXEDLEFT, sizFIXEDTOP); }
  void DoKeyDown(char c, UInt8, EventRecord*) override { keys.push_back(int(UInt8(c))); }
  std::vector<int> keys;
};

std::string TextOf(CTextEntryPane* field) {
  Str255 text;
  field->GetTextString(text);
  return text.Std();
}

}  // namespace

TEST(TextEntryPane, ReturnEnterAndTabReachTheSupervisorUntypedAndOtherKeysAreTyped) {
  auto* root = new KeyRecorder;
  auto* field = new CTextEntryPane;
  field->ITextEntryPane(root, root, 100, 16, 0, 0, sizFIXEDLEFT, sizFIXEDTOP, -1);
  field->SetEditable(true);
  field->SetTextString(Str255("ab"));
  field->SetSelection(2, 2, false);
  for (char key : {char(kReturnChar), char(kEnterChar), char(kTabChar)}) field->DoKeyDown(key, 0, nullptr);
  EXPECT_EQ(root->keys, (std::vector<int>{kReturnChar, kEnterChar, kTabChar}));
  EXPECT_EQ(TextOf(field), "ab");
  EXPECT_FALSE(field->IsEdited());
  field->DoKeyDown('c', 0, nullptr);
  EXPECT_EQ(TextOf(field), "abc");
  EXPECT_TRUE(field->IsEdited());
  EXPECT_EQ(root->keys.size(), 3u) << "a typed key stays in the field";
  field->Dispose();
  root->Dispose();
}

TEST(ToolBackgroundPane, PaintsGrey55000OnColourAndTheLightGreyPatternOnOneBitKeepingThePort) {
  auto* pane = new CToolBackgroundPane;
  pane->IToolBackgroundPane(nullptr, nullptr, 16, 16, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
  EXPECT_EQ(pane->colour.red, 55000);
  const Rect bounds{0, 0, 16, 16};
  for (SInt16 depth : {SInt16(32), SInt16(1)}) {
    SCOPED_TRACE(depth);
    GWorldPtr world = nullptr;
    ASSERT_EQ(PortNewOffscreen(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    PortGetWorld(&savedPort, &savedDevice);
    PortSetWorld(world, nullptr);
    // On colour the pane paints over a white background colour and gives back the port's; on
    // one bit it paints its pattern in the port's colours.
    const RGBColor black{0, 0, 0}, back = depth == 32 ? RGBColor{65535, 0, 0} : RGBColor{65535, 65535, 65535};
    PortRGBForeColor(&black);
    PortRGBBackColor(&back);
    PortPenMode(patXor);
    PenState before;
    PortGetPenState(&before);
    pane->Draw(&bounds);
    RGBColor fore, backAfter;
    PortGetForeColor(&fore);
    PortGetBackColor(&backAfter);
    PenState after;
    PortGetPenState(&after);
    EXPECT_EQ(fore.red, 0);
    EXPECT_EQ(backAfter.red, back.red) << "the colours come back";
    EXPECT_EQ(backAfter.green, back.green);
    EXPECT_EQ(after.pnMode, before.pnMode) << "the pen comes back";
    if (depth == 32) {
      RGBColor pixel;
      PortGetCPixel(3, 5, &pixel);
      EXPECT_NEAR(pixel.red, 55000, 257);
      EXPECT_NEAR(pixel.blue, 55000, 257);
    } else {
      // The light grey pattern: one dark pixel in four.
      int dark = 0;
      for (SInt16 v = 0; v < 8; ++v)
        for (SInt16 h = 0; h < 8; ++h) dark += PortGetPixel(h, v) ? 1 : 0;
      EXPECT_EQ(dark, 16);
    }
    PortSetWorld(savedPort, savedDevice);
    PortFreeOffscreen(world);
  }
  pane->Dispose();
}
