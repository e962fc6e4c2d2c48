#include <gtest/gtest.h>

#include "AlertSink.h"
#include "Events.h"
#include "GoldenTest.h"
#include "MessageBox.h"
#include "ModulePath.h"
#include "Folders.h"
#include "Screen.h"
#include "Ticks.h"
#include "UiTestSupport.h"

TEST(WinMessageBox, AnswersBecomeButtonIds) {
  struct Case {
    UINT type;
    int answer;
    int expected;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONINFORMATION, 1, IDOK},
      {MB_OKCANCEL, 1, IDOK},
      {MB_OKCANCEL, 2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, 1, IDYES},
      {MB_YESNO, 2, IDNO},
      {MB_YESNOCANCEL, 2, IDNO},
      {MB_YESNOCANCEL, 3, IDCANCEL},
      {MB_OKCANCEL, 0, IDCANCEL},  // no such button: Cancel
      {MB_YESNO, 5, IDYES},        // no such button and no Cancel: the first
      {MB_ICONHAND, 3, IDOK},
  };
  for (const Case& c : cases) {
    int answer = c.answer;
    auto old = vlalert::SetAnswerer([answer](const vlalert::Record&) { return answer; });
    EXPECT_EQ(MessageBoxA(nullptr, "text", "title", c.type), c.expected) << c.type << " " << c.answer;
    vlalert::SetAnswerer(old);
  }
}

TEST(WinMessageBox, TheSinkSeesKindTitleAndText) {
  vlalert::ClearLog();
  EXPECT_EQ(MessageBoxA(nullptr, "VL Exception in File: Caf\x8E.cpp", nullptr, MB_YESNO | MB_ICONHAND), IDYES);
  ASSERT_EQ(vlalert::Log().size(), 1u);
  const vlalert::Record& r = vlalert::Log().back();
  EXPECT_EQ(r.kind, "messagebox");
  EXPECT_EQ(r.title, "Error");
  EXPECT_EQ(r.texts, std::vector<std::string>{"VL Exception in File: Caf\xC3\xA9.cpp"});
  EXPECT_EQ(UINT(r.id), MB_YESNO | MB_ICONHAND);
  EXPECT_EQ(r.answer, 1);
  vlalert::ClearLog();
}

// The virtual screen, restored whatever the test's end: the event source it sets lives on its stack.
class WinMessageBoxScreen : public uitest::ScreenTest {
 protected:
  void TearDown() override {
    uitest::ScreenTest::TearDown();
    vlalert::SetAnswerer(nullptr);
  }
};

// In the program's window a message box is shown on the screen, where the user answers it: Return
// presses the first button, Escape Cancel (or OK when it is the only button). It is logged with
// the answer. (The user saw nothing of the reports that came as message boxes before.) The box is
// as tall as its text laid out in the system font, wide letters and all.
TEST_F(WinMessageBoxScreen, OnTheWindowsScreenTheUserSeesAndAnswersIt) {
  // Answers each box with a key once the program waits for it, keeping what the screen showed.
  struct Hand : vlui::EventSource {
    unsigned char key = 0;
    vlui::Picture seen;
    void Refill() override {
      if (!key) return;
      seen = vlui::ScreenPicture();
      vlui::PostEvent(keyDown, PortKeyMessage(key), 0);
      vlui::PostEvent(keyUp, PortKeyMessage(key), 0);
      key = 0;
    }
    void PollFor(vlui::PollKind) override { vlclock::Advance(1); }
  } hand;
  vlalert::SetAnswerer([](const vlalert::Record&) { return 99; });  // the sink's answer is not asked
  vlui::SetInteractive(true);
  vlui::SetEventSource(&hand);
  const char* report =
      "QD3D Exception in File: DUScenePanorama.cpp Line: 1058\nError = -28462 - kQ3ErrorNotSupported\n"
      "The 3D scene cannot be drawn: eglMakeCurrent without a surface failed (EGL error 0x3002): another OpenGL "
      "context is current on this thread.\nPossible low resource problem, save work and exit";
  const char* wide =
      "WALL MMWW-04 IS WIDER THAN THE MAXIMUM WIDTH OF ITS WALL TYPE WHEN WINDOWS AND DOORS WERE MOVED; "
      "WHAT THE MODEL WOULD SHOW MAY NOT MATCH WHAT WAS DRAWN. WIDEN THE WALL TYPE OR MOVE THE WINDOWS BACK, "
      "THEN DRAW THE WALL ANEW.";
  struct Case {
    const char* text;
    UINT type;
    unsigned char key;
    int expected;
    const char* golden;  // what the screen shows, or null
  };
  const Case cases[] = {{report, MB_OK | MB_ICONINFORMATION, kEscapeChar, IDOK, "report.png"},
                        {report, MB_OKCANCEL, kEscapeChar, IDCANCEL, nullptr},
                        {report, MB_YESNOCANCEL | MB_ICONQUESTION, kReturnChar, IDYES, nullptr},
                        {wide, MB_YESNO, kReturnChar, IDYES, "wide.png"}};
  for (const Case& c : cases) {
    hand.key = c.key;
    EXPECT_EQ(MessageBoxA(nullptr, c.text, "QD3D Error", c.type), c.expected) << c.type;
    if (c.golden) EXPECT_TRUE(vltest::PictureMatches(hand.seen, VL_GOLDEN(c.golden)));
  }
  ASSERT_EQ(vlalert::Log().size(), 4u);
  EXPECT_EQ(vlalert::Log()[0].title, "QD3D Error");
  EXPECT_EQ(vlalert::Log()[1].answer, 2);
  EXPECT_EQ(vlalert::Log()[2].answer, 1);
}

TEST(WinModulePath, TheProgramSitsInItsDataFolder) {
  char buf[4096];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), vlfiles::ProgramPath());
  char small[5];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(std::string(small), vlfiles::ProgramPath().substr(0, 4));
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(buf), buf, sizeof buf), 0u);
}
