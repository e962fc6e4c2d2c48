// The text-tool dialog: its edit text sized in whole lines, Return typed as a new line, the
// other keys working the dialog, and the text read back through the director.
#include <string>

#include "CTextToolDialogText.h"
#include "Commands.h"
#include "PString.h"
#include "QuickDraw.h"
#include "ScreenTestSupport.h"
#include "VLTextToolDLOGDialog.h"
#include "VLTextToolDLOGDirector.h"

namespace {

// Works the dialog with queued keys and reads the result back through the director. Item 2 is the
// edit text in both templates, and its 16-pixel height there is replaced by one worked out from
// the line height. Keys are queued before DoModalDialog, which plays them and returns the command
// that ended it. Each test disposes of the directors it makes.
constexpr const char* kSource = R"(
resource 'DLOG' 3001 {
  bounds 100 100 220 420
  items {
    button 90 230 110 300 "OK"
    edittext 10 10 26 310 ""
    button 90 140 110 210 "Cancel#101"
  }
  proc 5 title "Text"
}
resource 'DLOG' 3002 {
  bounds 100 100 220 420
  items {
    button 90 230 110 300 "OK"
    edittext 10 10 26 310 "Type text here."
  }
  proc 5 title "Text"
}
)";

class TextToolDialogTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    InstallResources(kSource);
    MakeApp();
  }
  // limit is the most characters the text takes, and lineHeight sets the height of the item. The
  // caller disposes of the director.
  VLTextToolDLOGDirector* MakeDirector(SInt16 limit, SInt16 lineHeight, SInt16 id = 3001) {
    auto* director = new VLTextToolDLOGDirector;
    director->IVLTextToolDLOGDirector(id, app, limit, lineHeight);
    return director;
  }
  // Gives null when item 2 is of another class, so a null here means the dialog did not build its
  // own kind of text item.
  static CTextToolDialogText* Item(VLTextToolDLOGDirector* director) {
    return dynamic_cast<CTextToolDialogText*>(director->GetDialog()->FindItem(2));
  }
  static std::string Text(VLTextToolDLOGDirector* director) {
    Str255 text;
    director->GetItemText(2, text);
    return text.Std();
  }
};

TEST_F(TextToolDialogTest, TheItemHoldsTheWholeLinesThatFitIn64Pixels) {
  struct Case {
    SInt16 lineHeight;
    SInt16 height;
  };
  // The height is the largest multiple of the line height within 64, but at least one line: 64 /
  // 13 is 4 lines, so 52, and 64 / 12 is 5 lines, so 60. A line of 90 does not fit and still gets
  // its full 90.
  for (Case c : {Case{13, 52}, Case{12, 60}, Case{16, 64}, Case{64, 64}, Case{90, 90}, Case{1, 64}}) {
    SCOPED_TRACE(c.lineHeight);
    EXPECT_EQ(TextToolItemHeight(c.lineHeight), c.height);
    auto* director = MakeDirector(255, c.lineHeight);
    ASSERT_NE(Item(director), nullptr);
    EXPECT_EQ(static_cast<CPane*>(Item(director))->GetHeight(), c.height);
    director->Dispose();
  }
}

TEST_F(TextToolDialogTest, ALineHeightOfZeroOrLessGivesOneLineOfTheDialogsFont) {
  // -32768 is the lowest SInt16, whose negation does not fit in 16 bits, so it checks the far end
  // of the range as well as zero and an ordinary negative.
  for (SInt16 lineHeight : {SInt16(0), SInt16(-12), SInt16(-32768)}) {
    SCOPED_TRACE(lineHeight);
    auto* director = MakeDirector(255, lineHeight);
    auto* dialog = dynamic_cast<VLTextToolDLOGDialog*>(director->GetDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->Prepare();
    // The expected height is measured in the dialog's item font, so that font and size have to be
    // set in the port before the font information is read.
    PortTextFont(dialog->GetItemFont());
    PortTextSize(dialog->GetItemSize());
    FontInfo info;
    PortGetFontInfo(&info);
    EXPECT_EQ(static_cast<CPane*>(Item(director))->GetHeight(), info.ascent + info.descent + info.leading);
    director->Dispose();
  }
}

TEST_F(TextToolDialogTest, TheItemStartsWithItsTemplatesText) {
  auto* empty = MakeDirector(255, 12);
  EXPECT_EQ(Text(empty), "");
  empty->Dispose();
  auto* filled = MakeDirector(255, 12, 3002);
  EXPECT_EQ(Text(filled), "Type text here.");
  filled->Dispose();
}

TEST_F(TextToolDialogTest, ReturnTypesANewLineAndEnterPressesOK) {
  auto* director = MakeDirector(255, 12);
  input.Type("ab");
  // Return puts '\r' in the text and leaves the dialog open, so "abcd" lands on a second line.
  // Enter is the key that ends it.
  input.Key(char(kReturnChar), 0, kReturnKeyCode);
  input.Type("abcd");
  input.Key(char(kEnterChar), 0, kEnterKeyCode);
  EXPECT_EQ(director->DoModalDialog(cmdOK), cmdOK);
  EXPECT_EQ(Text(director), "ab\rabcd");
  // The widest line is measured in the item's font.
  CTextToolDialogText* item = Item(director);
  SInt16 expected = 0;
  {
    PortStateKeeper keep(item->GetMacPort());
    // The item's port, font, size and style are all set before measuring, as each of them changes
    // the width. "abcd" is the wider of the two lines, so it alone gives the expected value.
    item->Prepare();
    PortTextFont(item->GetFontNumber());
    PortTextSize(item->GetFontSize());
    PortTextFace(item->GetFontStyle());
    expected = PortStringWidth(Str255("abcd"));
  }
  EXPECT_GT(expected, 0);
  EXPECT_EQ(item->GetWidestLine(), expected);
  director->Dispose();
}

TEST_F(TextToolDialogTest, TheEscapeKeyCancels) {
  auto* director = MakeDirector(255, 12);
  input.Type("a");
  // The key code matters as much as the character: character 27 cancels here because it comes from
  // the Escape key.
  input.Key(char(kEscapeChar), 0, kEscapeKeyCode);
  EXPECT_EQ(director->DoModalDialog(cmdOK), cmdCancel);
  director->Dispose();
}

TEST_F(TextToolDialogTest, TypingStopsAtTheTextLimit) {
  auto* director = MakeDirector(5, 12);
  // With a limit of 5 the last three characters are dropped, and the dialog goes on to take Enter.
  input.Type("abcdefgh");
  input.Key(char(kEnterChar), 0, kEnterKeyCode);
  EXPECT_EQ(director->DoModalDialog(cmdOK), cmdOK);
  EXPECT_EQ(Text(director), "abcde");
  director->Dispose();
}

TEST_F(TextToolDialogTest, TheDirectorStylesItsTextItems) {
  auto* director = MakeDirector(255, 12);
  director->SetItemText(2, Str255("Hello"));
  // Size and style are set through the director by item number, then read from the item itself to
  // show that they arrived.
  director->SetItemSize(2, 18);
  director->SetItemStyle(2, kStyleBold);
  EXPECT_EQ(Text(director), "Hello");
  EXPECT_EQ(Item(director)->GetFontSize(), 18);
  EXPECT_EQ(Item(director)->GetFontStyle(), kStyleBold);
  // A number that names no text item changes nothing.
  director->SetItemText(1, Str255("x"));
  Str255 none;
  // The template has three items, so 7 names none and the text comes back empty.
  director->GetItemText(7, none);
  EXPECT_EQ(none.Length(), 0);
  director->Dispose();
}

}  // namespace

TEST_F(TextToolDialogTest, TabGoesToTheDialogAndCharacter27FromAnotherKeyStaysWithTheText) {
  auto* director = MakeDirector(255, 12);
  // Checked before any typing, so the width of an empty text is known to be 0 and not left over
  // from an earlier measurement.
  EXPECT_EQ(Item(director)->GetWidestLine(), 0) << "an empty text";
  input.Type("ab");
  // The Clear key gives character 27 too: the text takes it (it clears), the dialog stays.
  input.Key(char(kEscapeChar), 0, kClearKeyCode);
  input.Key(char(kTabChar), 0, kTabKeyCode);
  input.Key(char(kEnterChar), 0, kEnterKeyCode);
  EXPECT_EQ(director->DoModalDialog(cmdOK), cmdOK);
  // Tab has left no character in the text, and the Clear key, pressed with nothing selected, has
  // removed none. The result cmdOK shows that neither key ended the dialog.
  EXPECT_EQ(Text(director), "ab");
  director->Dispose();
}
