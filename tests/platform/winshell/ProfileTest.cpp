/*
 * Checks reading and writing of INI settings through the Windows-style profile calls, with the
 * settings file kept in a temporary folder. The fixture holds two paths for one file: the one a
 * caller passes and the one where the data lands. Tests set up content either with a raw write or
 * through the calls themselves, then compare returned values and often the exact bytes left on
 * disk. They cover path mapping, line-preserving edits, loose and strict number parsing, cutting
 * to small buffers, and refusals that must leave the file unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "../files/FilesTestSupport.h"
#include "ModulePath.h"
#include "Profile.h"
#include "Refusal.h"
#include "SafeReplace.h"

namespace {

// The INI path as the program builds it: "vl.INI" in the folder of the module path.
std::string ProgramIniPath() {
  char module[1024];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string path = module;
  // Everything up to and including the last slash is kept: "/a/b/prog" gives "/a/b/vl.INI".
  // Without a slash, rfind gives npos, adding 1 wraps it to 0, and the bare file name remains.
  return path.substr(0, path.rfind('/') + 1) + "vl.INI";
}

std::string ReadString(const char* section, const char* key, const char* fallback, const std::string& ini,
                       DWORD size = 256) {
  // The '#' filling shows that the zero found at buf[n] was written by the call and was not there
  // before. The returned count leaves that zero out, so n also serves as the length of the result.
  std::string buf(size, '#');
  DWORD n = GetPrivateProfileStringA(section, key, fallback, buf.data(), size, ini.c_str());
  EXPECT_EQ(buf[n], '\0');
  return buf.substr(0, n);
}

// The lines that are not settings matter here: a comment between two keys, a line without "="
// after the last key, spaces around one "=", and a blank line closing [MDI]. An edit has to step
// around each of them.
const char kSettings[] =
    "; Velmora settings\n"
    "[MDI]\n"
    "3D=1\n"
    "\n"
    "[FRAME]\n"
    "left=10\n"
    "; placement\n"
    "top = 20\n"
    "junk line without equals\n"
    "[ACAD]\n"
    "Version=ACAD13\n";

}  // namespace

class IniProfileTest : public TempFolderTest {
 protected:
  // The base set-up comes first because file_ is built from root_.
  void SetUp() override {
    TempFolderTest::SetUp();
    ini_ = ProgramIniPath();
    file_ = root_ + "/config/velmora/vl.ini";
  }
  // Goes around the profile calls, so a test can start from bytes they would not produce, such as
  // broken headers or chosen line ends. The folder has to be made here, as otherwise only a first
  // profile write creates it.
  void WriteIni(const std::string& text) {
    std::filesystem::create_directories(root_ + "/config/velmora");
    Write(file_, text);
  }
  std::string ini_;   // what the program passes
  std::string file_;  // where that file lives
};

TEST_F(IniProfileTest, TheProgramsIniLivesInTheConfigurationFolder) {
  EXPECT_EQ(vlwinshell::ProfilePath(ini_.c_str()), file_);
  // A bare name in another case maps to the same file, while a full path outside the program's
  // folder is used as it stands.
  EXPECT_EQ(vlwinshell::ProfilePath("VL.ini"), file_);
  EXPECT_EQ(vlwinshell::ProfilePath((root_ + "/elsewhere.ini").c_str()), root_ + "/elsewhere.ini");
  EXPECT_EQ(vlwinshell::ProfilePath(nullptr), "");

  // Nothing exists yet: reads give their defaults and create nothing.
  EXPECT_EQ(int(GetPrivateProfileIntA("FRAME", "left", -5, ini_.c_str())), -5);
  EXPECT_EQ(ReadString("FRAME", "left", "none  ", ini_), "none");  // trailing blanks dropped
  EXPECT_EQ(ReadString("FRAME", "left", nullptr, ini_), "");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/config/velmora"));

  // The first write creates the folder and the file.
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "Maximized", "0", ini_.c_str()));
  EXPECT_EQ(Read(file_), "[FRAME]\nMaximized=0\n");
}

TEST_F(IniProfileTest, WritesKeepEveryOtherLine) {
  WriteIni(kSettings);
  // A new key goes after the last key line of its section, here "top = 20", and so before the junk
  // line rather than at the section's end.
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "right", "800", ini_.c_str()));
  // Only the value changes: the line keeps the file's own spelling "left", not the caller's
  // "LEFT".
  ASSERT_TRUE(WritePrivateProfileStringA("Frame", "LEFT", "-8", ini_.c_str()));  // found ignoring case
  // A section not yet in the file is added at the end, after a blank line.
  ASSERT_TRUE(WritePrivateProfileStringA("IMAGE", "Quality", "100", ini_.c_str()));
  EXPECT_EQ(Read(file_),
            "; Velmora settings\n"
            "[MDI]\n"
            "3D=1\n"
            "\n"
            "[FRAME]\n"
            "left=-8\n"
            "; placement\n"
            "top = 20\n"
            "right=800\n"
            "junk line without equals\n"
            "[ACAD]\n"
            "Version=ACAD13\n"
            "\n"
            "[IMAGE]\n"
            "Quality=100\n");

  // A null value deletes a key, a null key a section.
  ASSERT_TRUE(WritePrivateProfileStringA("frame", "Top", nullptr, ini_.c_str()));
  // The blank line that followed the section's last key goes with it.
  ASSERT_TRUE(WritePrivateProfileStringA("mdi", nullptr, nullptr, ini_.c_str()));
  // Deleting something absent counts as success and must not create an empty [NOPE].
  ASSERT_TRUE(WritePrivateProfileStringA("NOPE", "x", nullptr, ini_.c_str()));  // nothing to delete
  EXPECT_EQ(Read(file_),
            "; Velmora settings\n"
            "[FRAME]\n"
            "left=-8\n"
            "; placement\n"
            "right=800\n"
            "junk line without equals\n"
            "[ACAD]\n"
            "Version=ACAD13\n"
            "\n"
            "[IMAGE]\n"
            "Quality=100\n");
  EXPECT_EQ(int(GetPrivateProfileIntA("MDI", "3D", 1, ini_.c_str())), 1);
}

TEST_F(IniProfileTest, ReadsIgnoreCaseAndToleratePoorLines) {
  WriteIni(
      "stray=before any section\n"
      "[broken\n"
      "[Frame]\n"
      "=no key\n"
      "  Left  =  \"  12  \"  \n"
      "Bottom=\n"
      "[frame]\n"
      "Right=99\n"
      "[IMAGE]\n"
      "; only a comment\n");
  EXPECT_EQ(ReadString("FRAME", "LEFT", "", ini_), "  12  ");  // blanks inside the quotes stay
  EXPECT_EQ(int(GetPrivateProfileIntA("frame", "left", 0, ini_.c_str())), 0);  // "  12  " is no number
  EXPECT_EQ(int(GetPrivateProfileIntA("FRAME", "Bottom", 7, ini_.c_str())), 7);  // empty: default
  EXPECT_EQ(int(GetPrivateProfileIntA("FRAME", "Right", 7, ini_.c_str())), 7);  // a second [frame] is not read
  // Lines ahead of the first header belong to no section, and an empty section name does not reach
  // them.
  EXPECT_EQ(ReadString("", "stray", "d", ini_), "d");

  char buf[100];
  // A section without entries and a missing one both answer 0, so a caller cannot tell them apart
  // by the count.
  EXPECT_EQ(GetPrivateProfileSectionA("IMAGE", buf, sizeof buf, ini_.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileSectionA("ACAD", buf, sizeof buf, ini_.c_str()), 0u);
  // The section listing trims blanks around key and value but keeps the quotes, which a read of
  // the single key strips. Comments are left out, and the line with an empty key stays.
  DWORD n = GetPrivateProfileSectionA("frame", buf, sizeof buf, ini_.c_str());
  // Both strings are built with an explicit length, since the zeros between entries would end a
  // plain C string at the first one.
  EXPECT_EQ(std::string(buf, n), std::string("=no key\0Left=\"  12  \"\0Bottom=\0", n));
}

TEST_F(IniProfileTest, IntegersAreTheLeadingNumber) {
  struct Case {
    const char* value;
    int expected;
  };
  // Text without a leading number gives 0, but an empty value gives the default 55. Outer blanks
  // and one pair of quotes are gone before the number is parsed.
  const Case cases[] = {{"12abc", 12}, {"abc", 0}, {"-8", -8}, {"+3", 3}, {"  42  ", 42}, {"\"7\"", 7}, {"", 55}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringA("N", "v", c.value, ini_.c_str()));
    EXPECT_EQ(int(GetPrivateProfileIntA("N", "v", 55, ini_.c_str())), c.expected) << c.value;
  }
}

TEST_F(IniProfileTest, ANumberIsTheWholeValueOfItsKindWithinItsRange) {
  using vlwinshell::NumberKind;
  struct Case {
    const char* text;
    NumberKind kind;
    double min, max;
    bool taken;
    double value;
  };
  // Unlike the integer read above, nothing may surround the number: blanks, a second sign or
  // trailing text refuse it. The range alone does not decide: "1e-400" is refused though 0 lies
  // within -1 to 1, and "inf" though the maximum is infinite.
  const Case cases[] = {
      {"12", NumberKind::kWhole, 0, 100, true, 12},         {"+12", NumberKind::kWhole, 0, 100, true, 12},
      {"-0", NumberKind::kWhole, 0, 100, true, 0},          {"100", NumberKind::kWhole, 0, 100, true, 100},
      {"101", NumberKind::kWhole, 0, 100, false, 0},        {"-1", NumberKind::kWhole, 0, 100, false, 0},
      {"+-1", NumberKind::kWhole, -5, 5, false, 0},         {"++1", NumberKind::kWhole, -5, 5, false, 0},
      {"1e1", NumberKind::kWhole, 0, 100, false, 0},        {"1.0", NumberKind::kWhole, 0, 100, false, 0},
      {" 12", NumberKind::kWhole, 0, 100, false, 0},        {"12 ", NumberKind::kWhole, 0, 100, false, 0},
      {"1e1", NumberKind::kDecimal, 0, 100, true, 10},      {".5", NumberKind::kDecimal, 0, 1, true, 0.5},
      {"+2.5", NumberKind::kDecimal, 0, 100, true, 2.5},    {"1e-400", NumberKind::kDecimal, -1, 1, false, 0},
      {"1e400", NumberKind::kDecimal, 0, 1e308, false, 0},  {"inf", NumberKind::kDecimal, 0, INFINITY, false, 0},
      {"nan", NumberKind::kDecimal, -INFINITY, INFINITY, false, 0}, {"0x1p3", NumberKind::kDecimal, 0, 100, false, 0},
      {"", NumberKind::kDecimal, -1, 1, false, 0},
  };
  for (const Case& c : cases) {
    // The -7 shows that a refused text leaves the output variable untouched.
    double value = -7;
    EXPECT_EQ(vlwinshell::ParseProfileNumber(c.text, c.kind, c.min, c.max, &value), c.taken) << c.text;
    EXPECT_EQ(value, c.taken ? c.value : -7) << c.text;
  }
  // Read from the file: a missing key, and a value too long for any number, give the default.
  ASSERT_TRUE(WritePrivateProfileStringA("N", "v", ("0.5" + std::string(200, '0') + "x").c_str(), ini_.c_str()));
  // The stored value is "0.5", 200 zeros and an "x". Cut to a short buffer it would pass for 0.5,
  // so the answer 0.25 shows that no cut value is taken.
  EXPECT_EQ(vlwinshell::GetProfileNumber("N", "v", NumberKind::kDecimal, 0, 1, 0.25, ini_.c_str()), 0.25);
  EXPECT_EQ(vlwinshell::GetProfileNumber("N", "w", NumberKind::kDecimal, 0, 1, 0.25, ini_.c_str()), 0.25);
  ASSERT_TRUE(WritePrivateProfileStringA("N", "v", "\"0.75\"", ini_.c_str()));
  EXPECT_EQ(vlwinshell::GetProfileNumber("N", "v", NumberKind::kDecimal, 0, 1, 0.25, ini_.c_str()), 0.75);
}

TEST_F(IniProfileTest, ResultsAreCutToTheBuffer) {
  WriteIni("[ACAD]\nVersion=ACAD13\nGeometry=FACES\n[IMAGE]\n");
  // Four bytes hold three characters and the closing zero. The default is cut the same way in the
  // next check.
  EXPECT_EQ(ReadString("ACAD", "Version", "", ini_, 4), "ACA");
  EXPECT_EQ(ReadString("ACAD", "Missing", "FACES", ini_, 3), "FA");

  char buf[32];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, ini_.c_str());
  // The count covers each name with its zero, 5 + 6 = 11, but not the final zero; n + 1 brings
  // that one into the comparison.
  EXPECT_EQ(std::string(buf, n + 1), std::string("ACAD\0IMAGE\0\0", 12));
  n = GetPrivateProfileStringA("acad", nullptr, "", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("Version\0Geometry\0\0", 18));
  // A list that does not fit is cut and still ends in two zeros.
  n = GetPrivateProfileStringA("ACAD", nullptr, "", buf, 10, ini_.c_str());
  // The count is the buffer size less two: "Version" and its zero fill 8 bytes, and the last two
  // bytes are the closing zeros.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::string(buf, 10), std::string("Version\0\0\0", 10));
  EXPECT_EQ(GetPrivateProfileStringA("ACAD", "Version", "", buf, 0, ini_.c_str()), 0u);
}

TEST_F(IniProfileTest, UnsafeOrFailedWritesChangeNothing) {
  const std::string crlf = "[ACAD]\r\nVersion=ACAD13\r\n; keep\r\n";
  WriteIni(crlf);
  // Each of these texts would read back as something else: "a=b" as key "a", the line break as a
  // new [FRAME] header, and "]" as an early end of the section name.
  EXPECT_FALSE(WritePrivateProfileStringA("ACAD", "a=b", "1", ini_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("ACAD", "Version", "1\n[FRAME]", ini_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("AC]AD", "Version", "1", ini_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "Version", "1", ini_.c_str()));
  // Only the configuration folder is created on demand; a missing folder elsewhere makes the write
  // fail.
  EXPECT_FALSE(WritePrivateProfileStringA("ACAD", "Version", "1", (root_ + "/missing/x.ini").c_str()));
  // The forced failure strikes one replacement only, so the same write succeeds further down.
  vlfiles::FailNextReplaceAfter(5);
  EXPECT_FALSE(WritePrivateProfileStringA("ACAD", "Geometry", "FACES", ini_.c_str()));
  EXPECT_EQ(Read(file_), crlf);

  // The file's own line ends are used for new lines.
  ASSERT_TRUE(WritePrivateProfileStringA("ACAD", "Geometry", "FACES", ini_.c_str()));
  EXPECT_EQ(Read(file_), "[ACAD]\r\nVersion=ACAD13\r\nGeometry=FACES\r\n; keep\r\n");
}

TEST_F(IniProfileTest, ASettingsFileThatCouldNeverEndIsRefusedWhole) {
  // An endless device, a pipe nobody writes to, and a file past the limit: reads give the
  // defaults at once, writes answer FALSE and leave the file alone, and the refusal says why.
  std::filesystem::create_directories(root_ + "/config/velmora");
  const struct {
    const char* what;
    // Returns nothing because ASSERT_EQ, used in the pipe case, can only leave a function
    // returning void.
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"an endless device", [&] { std::filesystem::create_symlink("/dev/zero", file_); },
       "the settings file is not a plain file"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0); }, "the settings file is not a plain file"},
      {"a file past the limit",
       [&] { Write(file_, "[FRAME]\nleft=10\n" + std::string(vlwinshell::kMaxProfileBytes, ';') + "\n"); },
       "the settings file is larger than 1 MB"},
  };
  for (const auto& c : cases) {
    // Clears the previous case, since mkfifo fails on an existing path. For the link this removes
    // the link itself, not the device.
    std::filesystem::remove(file_);
    c.make();
    EXPECT_EQ(GetPrivateProfileIntA("FRAME", "left", 7, ini_.c_str()), 7u) << c.what;
    EXPECT_STREQ(vlwinshell::ProfileRefusal(ini_.c_str()), c.reason) << c.what;
    EXPECT_FALSE(WritePrivateProfileStringA("FRAME", "left", "3", ini_.c_str())) << c.what;
  }
  // At the limit the file is read.
  std::filesystem::remove(file_);
  // The two lines take 8 + 8 = 16 bytes and the last line end one more, so 17 fewer semicolons
  // make the file exactly as large as the limit.
  Write(file_, "[FRAME]\nleft=10\n" + std::string(vlwinshell::kMaxProfileBytes - 17, ';') + "\n");
  EXPECT_EQ(GetPrivateProfileIntA("FRAME", "left", 7, ini_.c_str()), 10u);
  EXPECT_EQ(vlwinshell::ProfileRefusal(ini_.c_str()), nullptr);
}

// A change that would make the file larger than a read takes is not written, so that no setting
// is lost with it: the file stays as it was. One that makes it as large as that is written.
TEST_F(IniProfileTest, AChangeThatWouldPassTheLimitIsNotWritten) {
  std::filesystem::create_directories(root_ + "/config/velmora");
  Write(file_, "[FRAME]\nleft=10\n");
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "note", "x", ini_.c_str()));
  const std::size_t room = vlwinshell::kMaxProfileBytes - std::filesystem::file_size(file_);
  // The new value replaces the single "x", so it may be one longer than the free room: the file
  // has 23 bytes, loses 1 and gains room + 1, which lands exactly on the limit.
  const std::string atLimit(room + 1, 'x');
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "note", atLimit.c_str(), ini_.c_str()));
  EXPECT_EQ(std::filesystem::file_size(file_), vlwinshell::kMaxProfileBytes);
  EXPECT_EQ(GetPrivateProfileIntA("FRAME", "left", 7, ini_.c_str()), 10u);
  const std::string before = Read(file_);
  // Cleared first so that the reason read below can only come from this write, which is one byte
  // too long.
  vlcore::ClearRefusal();
  EXPECT_FALSE(WritePrivateProfileStringA("FRAME", "note", (atLimit + "x").c_str(), ini_.c_str()));
  EXPECT_STREQ(vlcore::LastRefusal(), "the settings file would be larger than 1 MB");
  EXPECT_EQ(Read(file_), before);
  EXPECT_EQ(GetPrivateProfileIntA("FRAME", "left", 7, ini_.c_str()), 10u);
}
