/*
 * Exercises the start-up helpers: building the help and INI paths, reading the shell's tables,
 * storing the frame placement and flags, and keeping to one instance and one companion. Tests that
 * write settings run on a fixture that gives each test a new temporary configuration home. They
 * name the INI through one shared path in the program's folder, while the profile calls keep the
 * file under that home. A setting is written as text with the profile calls and then read back
 * through the helper under test, so most tests there are a write followed by a read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppResources.h"
#include "Folders.h"
#include "Profile.h"
#include "Resources.h"
#include "ShellStartup.h"
#include "TempFolder.h"
#include "UnreadableNumbers.h"

namespace fs = std::filesystem;

namespace {

// A configuration folder of its own for each test.
class ConfigFolder : public ::testing::Test {
 protected:
  // Reads the file on disk directly, not through the profile calls, so a test sees the text that
  // was really written and where it landed.
  std::string IniText() const { return vltest::TempFolder::Read((config.Root() / "velmora" / "vl.ini").string()); }

  vltest::TempFolder config;
  // Must stay below config: members are initialised in declaration order, and this one and folder
  // both use it.
  const std::string home = config.UseAsConfigHome();
  const fs::path& folder = config.Root();
};

// The screen of the placement tests: 800 by 600 with a 20-pixel caption.
ScreenMetrics Screen800() {
  ScreenMetrics screen;
  PortSetRect(&screen.area, 0, 0, 800, 600);
  screen.fullScreenWidth = 800;
  // The two heights differ on purpose. A default frame ends at 560 + 20 = 580, while a stored one
  // may reach the area's bottom edge at 600.
  screen.fullScreenHeight = 560;
  screen.captionHeight = 20;
  return screen;
}

// The INI file as the program names it: in the program's folder, kept in the configuration folder.
const std::string gIniPath = vlfiles::DataDir() + "/vl.INI";
// Points into gIniPath, so that string has to be defined first and stay unchanged.
const char* const kIni = gIniPath.c_str();

}  // namespace

// The INI path is the help path with its last three characters replaced by INI, whether or not
// they are an extension: "/a/manual" becomes "/a/manINI", and "/h", shorter than three, becomes
// just "INI".
TEST(ShellPaths, HelpFileBesideTheProgramAndIniFromIt) {
  char path[kShellPathSize];
  struct Case {
    const char* name;
    const char* module;
    const char* help;
    const char* ini;
  } cases[] = {
      {"vl.HLP", "/opt/velmora/share/velmora/velmora", "/opt/velmora/share/velmora/vl.HLP",
       "/opt/velmora/share/velmora/vl.INI"},
      {"/usr/share/doc/help.txt", "/opt/v/velmora", "/usr/share/doc/help.txt", "/usr/share/doc/help.INI"},
      {"manual", "/a/b", "/a/manual", "/a/manINI"},
      {"vl.HLP", "velmora", "vl.HLP", "vl.INI"},
      {"h", "/", "/h", "INI"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(BuildHelpFilePath(c.name, c.module, path, sizeof path)) << c.name;
    EXPECT_STREQ(path, c.help);
    // Rewrites the buffer in place, so the help path has to be compared before this call.
    IniPathFromHelpPath(path);
    EXPECT_STREQ(path, c.ini);
  }
  // A folder that leaves no room for a name gets "?" in its place.
  std::string deep = "/" + std::string(250, 'd') + "/velmora";
  EXPECT_TRUE(BuildHelpFilePath("vl.HLP", deep.c_str(), path, sizeof path));
  EXPECT_EQ(std::string(path), "/" + std::string(250, 'd') + "/?");
  // Dropping the last three characters here takes "d/?", which leaves 249 of the 250 letters.
  IniPathFromHelpPath(path);
  EXPECT_EQ(std::string(path), "/" + std::string(249, 'd') + "INI");
  // An absolute name too long for the buffer is cut and reported.
  std::string longName = "/" + std::string(300, 'n');
  EXPECT_FALSE(BuildHelpFilePath(longName.c_str(), "/a/b", path, sizeof path));
  EXPECT_EQ(std::strlen(path), kShellPathSize - 1);
}

TEST(ShellTables, FileTypesAndMenuKeysFromTheResources) {
  EXPECT_EQ(gFileTypeTable[0].type, FourCC("TEXT"));
  EXPECT_STREQ(gFileTypeTable[0].extension, "vl");
  EXPECT_EQ(gFileTypeTable[3].type, 0x00445846u);  // 'DXF' with a zero high byte
  EXPECT_STREQ(gFileTypeTable[15].description, "QuickTime Movie (*.mov)");
  // This index is one past the counted rows: the table ends with an extra row whose type is zero.
  EXPECT_EQ(gFileTypeTable[kFileTypeRows].type, 0u);
  EXPECT_STREQ(gFileTypeTable[kFileTypeRows].extension, "???");

  vlres::InstallApplicationResources();
  std::vector<MenuKeyRecord> keys = LoadMenuKeyTable();
  // Stops the test on a wrong count, because the lines below index both records.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].words[0], 512);
  EXPECT_EQ(keys[0].words[1], 1);
  EXPECT_EQ(keys[0].words[2], 1);
  EXPECT_EQ(keys[0].key, ' ');
  EXPECT_STREQ(keys[0].text, "E&xit");
  EXPECT_EQ(keys[1].words[0], 0x8000);
  EXPECT_EQ(LoadShellString(kFrameTitleString), "Velmora");
  // The second argument limits the length, so 3 keeps "Vel". An id without a string gives an empty
  // result.
  EXPECT_EQ(LoadShellString(kFrameTitleString, 3), "Vel");
  EXPECT_EQ(LoadShellString(32000), "");
  vlres::ResetResourceChain();
}

TEST(ShellTables, InitializationFailureMessages) {
  // Codes 1 to 3 and 100 to 102 have their own strings; 7 and -1 stand for the unknown codes,
  // which share 2056.
  const std::pair<int, SInt16> cases[] = {{1, 2049}, {2, 2050}, {3, 2051}, {100, 2052},
                                          {101, 2053}, {102, 2054}, {7, 2056}, {-1, 2056}};
  for (auto [code, string] : cases) EXPECT_EQ(InitializationErrorString(code), string) << code;
}

TEST_F(ConfigFolder, NoFrameSectionCoversTheFullScreenBelowTheCaption) {
  FramePlacement placement = ReadFramePlacement(kIni, Screen800());
  EXPECT_TRUE(placement.stored);
  // Rect lists top, left, bottom, right, so this is 800 wide and 580 high. The placement counts as
  // stored even though no file exists.
  EXPECT_EQ(placement.bounds, (Rect{0, 0, 580, 800}));
  EXPECT_FALSE(placement.maximized);
  // Reading writes nothing.
  EXPECT_FALSE(fs::exists(folder / "velmora" / "vl.ini"));
}

// The screen edges are inclusive: 800 by 600 is taken, and one pixel more on a side is refused. So
// are a right edge left of the left one, a height of zero, and 70000, which a 16-bit Rect field
// cannot hold.
TEST_F(ConfigFolder, StoredFrameIsTakenOnlyWhollyInsideTheScreen) {
  struct Case {
    int left, top, right, bottom;
    bool taken;
  } cases[] = {
      {10, 20, 790, 590, true},  {0, 0, 800, 600, true},    {-1, 0, 800, 600, false},
      {0, -1, 800, 600, false},  {0, 0, 801, 600, false},   {0, 0, 800, 601, false},
      {100, 100, 50, 400, false}, {100, 100, 400, 100, false}, {0, 0, 70000, 600, false},
  };
  for (const Case& c : cases) {
    // Each case writes all four keys, so no edge is left over from the case before.
    for (auto [key, value] : {std::pair<const char*, int>{"left", c.left}, {"top", c.top}, {"right", c.right},
                              {"bottom", c.bottom}})
      ASSERT_TRUE(WritePrivateProfileStringA("FRAME", key, std::to_string(value).c_str(), kIni));
    FramePlacement placement = ReadFramePlacement(kIni, Screen800());
    EXPECT_EQ(placement.stored, c.taken) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    if (c.taken) {
      EXPECT_EQ(placement.bounds, (Rect{SInt16(c.top), SInt16(c.left), SInt16(c.bottom), SInt16(c.right)}));
    }
  }
}

TEST_F(ConfigFolder, PlacementWrittenOnExitIsReadOnTheNextStart) {
  ASSERT_TRUE(WriteFramePlacement(kIni, Rect{30, 40, 530, 740}, true));
  EXPECT_NE(IniText().find("[FRAME]"), std::string::npos);
  FramePlacement placement = ReadFramePlacement(kIni, Screen800());
  EXPECT_TRUE(placement.stored);
  EXPECT_EQ(placement.bounds, (Rect{30, 40, 530, 740}));
  EXPECT_TRUE(placement.maximized);
  // A negative edge is written as such and refused when read.
  ASSERT_TRUE(WriteFramePlacement(kIni, Rect{-5, 40, 530, 740}, false));
  placement = ReadFramePlacement(kIni, Screen800());
  EXPECT_FALSE(placement.stored);
  EXPECT_FALSE(placement.maximized);
  EXPECT_NE(IniText().find("top=-5"), std::string::npos);
}

// Minimized and the unrelated value 7 pass through unchanged even when the stored flag says
// maximized.
TEST(ShellStartup, MaximizedOnlyTurnsANormalShowIntoAMaximizedOne) {
  EXPECT_EQ(FrameShowCommand(kShowNormal, true), kShowMaximized);
  EXPECT_EQ(FrameShowCommand(kShowNormal, false), kShowNormal);
  EXPECT_EQ(FrameShowCommand(kShowMinimized, true), kShowMinimized);
  EXPECT_EQ(FrameShowCommand(7, true), 7);
}

TEST_F(ConfigFolder, ThreeDFlagFromTheMdiSection) {
  EXPECT_EQ(ReadShellFlags(kIni, kShellFlagsInitial), kShellFlagsInitial | kShellFlag3D);
  ASSERT_TRUE(WritePrivateProfileStringA("MDI", "3D", "0", kIni));
  // Starts with the 3D bit set, to show that a stored 0 clears it and does not merely leave it
  // unset. A missing key sets the bit, and so does a nonzero value such as 2.
  EXPECT_EQ(ReadShellFlags(kIni, kShellFlagsInitial | kShellFlag3D), UInt32(kShellFlagsInitial));
  ASSERT_TRUE(WritePrivateProfileStringA("MDI", "3D", "2", kIni));
  EXPECT_EQ(ReadShellFlags(kIni, kShellFlagsInitial), kShellFlagsInitial | kShellFlag3D);
}

// A value that is no whole number a 32-bit field holds counts as no value: the key's default.
TEST_F(ConfigFolder, AValueThatIsNoWholeNumberIsTheKeysDefault) {
  std::vector<std::string> bad = vltest::UnreadableNumbers();
  // The two long numbers lie just outside the signed 32-bit range. A reader that stopped at the
  // first odd character would wrongly take 1 from "1e2" and 10 from "10.0".
  for (const char* more : {"1e2", "0.5", "10.0", "2147483648", "-2147483649", ""}) bad.push_back(more);
  for (const std::string& value : bad) {
    SCOPED_TRACE("\"" + value + "\"");
    // Each edge alone: the others as written, that one as if missing.
    const std::pair<const char*, Rect> edges[] = {{"left", Rect{20, 0, 590, 790}},
                                                  {"top", Rect{0, 10, 590, 790}},
                                                  {"right", Rect{20, 10, 590, 800}},
                                                  {"bottom", Rect{20, 10, 580, 790}}};
    // The good frame is left 10, top 20, right 790, bottom 590, and the defaults are 0, 0, 800 and
    // 580. Each expected Rect differs from the good frame in one field, and the mix still fits the
    // screen, so it stays stored.
    for (const auto& [key, expected] : edges) {
      // Restores the good edges first, which undoes the bad value of the previous round.
      for (auto [edge, number] : {std::pair<const char*, int>{"left", 10}, {"top", 20}, {"right", 790}, {"bottom", 590}})
        ASSERT_TRUE(WritePrivateProfileStringA("FRAME", edge, std::to_string(number).c_str(), kIni));
      ASSERT_TRUE(WritePrivateProfileStringA("FRAME", key, value.c_str(), kIni));
      const FramePlacement placement = ReadFramePlacement(kIni, Screen800());
      EXPECT_TRUE(placement.stored) << key;
      EXPECT_EQ(placement.bounds, expected) << key;
    }
    ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "Maximized", value.c_str(), kIni));
    EXPECT_FALSE(ReadFramePlacement(kIni, Screen800()).maximized);
    ASSERT_TRUE(WritePrivateProfileStringA("MDI", "3D", value.c_str(), kIni));
    EXPECT_EQ(ReadShellFlags(kIni, kShellFlagsInitial), kShellFlagsInitial | kShellFlag3D);
  }
  // Whole numbers are taken, with a sign.
  ASSERT_TRUE(WritePrivateProfileStringA("MDI", "3D", "-0", kIni));
  // "-0" reads as zero and clears the bit; had it been refused, the default would have kept the
  // bit set.
  EXPECT_EQ(ReadShellFlags(kIni, kShellFlagsInitial | kShellFlag3D), UInt32(kShellFlagsInitial));
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "Maximized", "+1", kIni));
  EXPECT_TRUE(ReadFramePlacement(kIni, Screen800()).maximized);
}

TEST_F(ConfigFolder, ASecondInstanceFindsTheLockTaken) {
  InstanceLock first;
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(fs::exists(InstanceLock::LockPath()));
  {
    // Both locks live in the same process, so the lock must belong to the object that acquired it
    // and not to the process as a whole.
    InstanceLock second;
    EXPECT_FALSE(second.Acquire());
  }
  // Released by hand while first is still in scope, so the third lock succeeds because of this
  // call and not because of a destructor.
  first.Release();
  InstanceLock third;
  EXPECT_TRUE(third.Acquire());
}

TEST_F(ConfigFolder, CompanionStartsOnceAndIsClosedOnlyByWhoStartedIt) {
  // A companion that stays until it is asked to end; a script runs under its own name.
  fs::path bin = folder / "bin";
  fs::create_directories(bin);
  fs::path companion = bin / CompanionProgram::kName;
  {
    // The inner block closes the stream before the script is started: its text is flushed by then,
    // and Linux refuses to execute a file that is still open for writing.
    std::ofstream script(companion);
    script << "#!/bin/sh\nwhile :; do sleep 0.1; done\n";
  }
  fs::permissions(companion, fs::perms::owner_all);

  CompanionProgram missing;
  EXPECT_FALSE(missing.Start((folder / "nowhere").string()));

  CompanionProgram first;
  // A companion already running would make Start refuse, so the test stops here with a clear
  // message.
  ASSERT_FALSE(CompanionProgram::IsRunning()) << "a companion of this user runs already";
  ASSERT_TRUE(first.Start(bin.string()));
  EXPECT_TRUE(first.Started());
  bool running = false;
  // The new process may take a moment to be seen under its name, so this polls for up to 200 × 10
  // ms, about two seconds.
  for (int i = 0; i < 200 && !(running = CompanionProgram::IsRunning()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(running);

  CompanionProgram second;
  EXPECT_FALSE(second.Start(bin.string()));
  second.Close();  // did not start it: closes nothing
  EXPECT_TRUE(CompanionProgram::IsRunning());

  first.Close();
  EXPECT_FALSE(first.Started());
  // Checked at once, without polling: Close must not return before the companion is gone.
  EXPECT_FALSE(CompanionProgram::IsRunning());
}
