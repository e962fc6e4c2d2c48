// The material preference file "VL Material Prefs" and the default set that stands in for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "AlertAnswers.h"
#include "AlertSink.h"
#include "Alerts.h"
#include "AppResources.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DateTime.h"
#include "FailingAllocations.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "TempFolder.h"
#include "UnitBase.h"
#include "WrittenText.h"

namespace fs = std::filesystem;

namespace {

class MaterialPrefFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlres::InstallApplicationResources();
    // The document block's texture sizes are in the length unit in force.
    savedEntryUnit = gLengthEntryUnit;
    gLengthEntryUnit = gFeet;
    vlalert::ClearLog();
    // 4 March 2000, 5:06.
    DateTimeRec date;
    date.year = 2000;
    date.month = 3;
    date.day = 4;
    date.hour = 5;
    date.minute = 6;
    UInt32 seconds = 0;
    PortDateToSeconds(&date, &seconds);
    vlfiles::SetFixedDateTime(seconds);
  }
  void TearDown() override {
    gLengthEntryUnit = savedEntryUnit;
    vlfiles::SetFixedDateTime(std::nullopt);
    vlalert::ClearLog();
  }

  fs::path Textures() const { return config.Root() / "velmora" / "Textures"; }
  fs::path PrefFile() const { return Textures() / "VL Material Prefs"; }
  void WritePrefFile(const std::string& text) {
    fs::create_directories(Textures());
    std::ofstream(PrefFile(), std::ios::binary) << text;
  }
  std::string PrefFileText() const {
    std::ifstream in(PrefFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> Names(const D3TMaterialList& list) {
    std::vector<std::string> names;
    for (long i = 1; i <= list.GetCount(); ++i) names.push_back(PStrToStd(list.GetMaterialAt(i)->GetName()));
    return names;
  }
  static std::vector<int> AlertIds() { return vltest::AlertAnswers::Ids("alert"); }

  vltest::TempFolder config;
  UnitBase savedEntryUnit;
  const std::string configHome = config.UseAsConfigHome();
};

// The file opens for reading only: no stream appends to it by its name (writing replaces it whole).
static_assert(!std::is_invocable_v<decltype(&D3TMaterialPrefFile::Open), D3TMaterialPrefFile&, SInt16>,
              "the material preference file opens with another permission than reading");

const char kFreshHeader[] = "# Velmora Material Preference File\n# Version 0.1 (0.1)\n# Created at 100/3/4, 5:6\n";
const std::vector<std::string> kDefaultNames = {"White", "Concrete", "Brick", "Wood", "Glass", "Roof Tiles", "Grass"};

}  // namespace

TEST_F(MaterialPrefFileTest, AMissingFileBringsTheDefaultSetAndIsWritten) {
  D3TMaterialList list;
  list.ReadPrefs();
  EXPECT_TRUE(AlertIds().empty());
  EXPECT_EQ(Names(list), kDefaultNames);
  const std::string text = PrefFileText();
  EXPECT_EQ(text.rfind(std::string(kFreshHeader) + "# Velmora default materials\n" +
                           "White\tProperties\t1.050000\t1.000000\t1.000000\t1.000000\t1.000000\t\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n\"Roof Tiles\"\tProperties\t"), std::string::npos) << "a name with a blank is quoted";
  EXPECT_FALSE(list.TexturesFolderChanged()) << "writing noted the folder";

  // The next document reads the file and gets the same set.
  D3TMaterialList next;
  next.ReadPrefs();
  EXPECT_EQ(Names(next), kDefaultNames);
  EXPECT_EQ(PrefFileText(), text) << "a file that is there is not written";
}

TEST_F(MaterialPrefFileTest, CommentLinesAreKeptAndFollowTheFreshHeader) {
  WritePrefFile("# mine\n// also mine\n");
  D3TMaterialList list;
  list.ReadPrefs();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(AlertIds().empty());
  EXPECT_EQ(list.GetHeaderText(), "# mine\n// also mine\n");
  list.WritePrefFile();
  EXPECT_EQ(PrefFileText(), std::string(kFreshHeader) + "# mine\n// also mine\n");
  list.WritePrefFile();
  EXPECT_EQ(PrefFileText(), std::string(kFreshHeader) + "# mine\n// also mine\n") << "written twice, read once";

  // Read again and written, the file holds one header: the written one is written afresh.
  for (int i = 0; i < 3; ++i) {
    D3TMaterialList again;
    again.ReadPrefs();
    EXPECT_EQ(again.GetHeaderText(), "# mine\n// also mine\n");
    again.WritePrefFile();
    EXPECT_EQ(PrefFileText(), std::string(kFreshHeader) + "# mine\n// also mine\n");
  }
}

TEST_F(MaterialPrefFileTest, HeadersPiledUpByEarlierWritingsGiveWayToOne) {
  // Three writings' headers, another version's, between the user's own lines, which stay; a
  // line like a header's alone is the user's.
  WritePrefFile(
      "# Velmora Material Preference File\n# Version 0.9 (0.9b)\n# Created at 125/1/2, 3:4\n"
      "# Velmora Material Preference File\n# Version 0.1 (0.1)\n# Created at 126/12/14, 14:12\n# mine\n"
      "# Velmora Material Preference File\n# Version 0.1 (0.1)\n"
      "# Created at noon, as mine\n# Version of mine\n");
  D3TMaterialList list;
  list.ReadPrefs();
  list.WritePrefFile();
  EXPECT_EQ(PrefFileText(), std::string(kFreshHeader) + "# mine\n# Version of mine\n");
}

TEST_F(MaterialPrefFileTest, ADefaultSetThatCannotBeReadIsToldAndNothingIsWritten) {
  D3TMaterialList list;
  {
    // The set's resource cannot be loaded: the porting layer's memory runs out. (With every kind
    // failing, the folder names fail first, and memory running out is passed on to the caller,
    // which tells it, rather than told as an unreadable resource.)
    vltest::FailingAllocations none(0, vltest::Failing::kPortLayerOnly);
    EXPECT_NO_THROW(list.ReadPrefs());
  }
  EXPECT_EQ(AlertIds(), (std::vector<int>{4003}));
  EXPECT_EQ(vlui::AlertText(0), "an application resource could not be read");
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(fs::exists(PrefFile())) << "a set without its defaults is not kept for later documents";
}

TEST_F(MaterialPrefFileTest, QuotedNamesReadBackWholeAndLinesReplaceByName) {
  WritePrefFile(
      "# header\n\"Roof Tiles\"\tProperties\t1.05\t1\t0.5\t0.2\t0.1\t\nbrick\tProperties\t1.1\t1\t1\t0\t0\t\n"
      "Brick\tPoint_Light\t2\t1\t1\t1\tkQ3AttenuationTypeNone\t\n");
  D3TMaterialList list;
  list.ReadPrefs();
  // A later line of the same name (as the platform compares names) replaces the material, under
  // its id.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Roof Tiles", "Brick"}));
  EXPECT_TRUE(list.IsPointLight(2));
  list.WritePrefFile();
  EXPECT_NE(PrefFileText().find("\n\"Roof Tiles\"\tProperties\t1.050000\t"), std::string::npos);
}

// An opened document's materials, as its file gives them, before the preferences are read: the
// preferences' "Brick" is another colour and "Wood" a plain colour.
TEST_F(MaterialPrefFileTest, AListsOwnMaterialsStayAndThePreferencesAddOnlyTheNamesItLacks) {
  const char kOwnBlock[] =
      "Brick\n3\nMaterialType: Properties\nColor: 0.5 0.25 0.125\nOpacity: 0.75\n"
      "SpecularReflectivity: 0.5\nSmoothnessExponent: 4\n"
      "Material: Wood\n9\nMaterialType: Centered_Texture\nPictureFile: wood grain.pict\nOpacity: 1\n"
      "SpecularReflectivity: 0.25\nSmoothnessExponent: 2\nTextureWidthAndHeight: 2, 3\n";
  const std::string kFileBrick = "Brick\tProperties\t1.1\t1\t1\t0\t0\t\n";
  const struct {
    const char* name;
    std::string file;  // the preference file; none when empty
    std::vector<std::string> names;
  } kCases[] = {
      {"the default set, written as the file",
       "",
       {"Brick", "Wood", "White", "Concrete", "Glass", "Roof Tiles", "Grass"}},
      {"a file naming one of them twice",
       "White\tProperties\t1.05\t1\t1\t1\t1\t\n" + kFileBrick + kFileBrick,
       {"Brick", "Wood", "White"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Textures());
    if (!c.file.empty()) WritePrefFile(c.file);
    vlalert::ClearLog();
    D3TMaterialList list;
    std::istringstream in(kOwnBlock);
    ASSERT_TRUE(list.ReadMaterialRecord(in, '\n'));
    std::string word;
    ASSERT_TRUE(in >> word && word == "Material:");
    ASSERT_TRUE(list.ReadMaterialRecord(in, '\n'));
    const std::string own = vltest::WrittenText([&](std::FILE* f) { list.WriteMaterials(f); });

    list.ReadPrefs();
    EXPECT_TRUE(AlertIds().empty());
    EXPECT_EQ(Names(list), c.names);
    const std::string block = vltest::WrittenText([&](std::FILE* f) { list.WriteMaterials(f); });
    // The own records first, as they were, under their ids; the added ones after them.
    const std::string ownRecords = own.substr(own.find("\nMaterial: Brick"));
    EXPECT_EQ(block.substr(block.find("\nMaterial: Brick"), ownRecords.size()), ownRecords);
    EXPECT_EQ(list.GetMaterialId(3), 10);

    // The file is what a new document's list reads and writes: its own "Brick", never the
    // document's.
    D3TMaterialList fresh;
    fresh.ReadPrefs();
    D3TMaterial* brick = nullptr;
    ASSERT_TRUE(fresh.FindByName(Str255("Brick"), &brick, nullptr));
    EXPECT_NE(brick->GetColor()[0], 0.5f);
    EXPECT_EQ(fresh.GetHeaderText(), list.GetHeaderText());
    if (c.file.empty()) EXPECT_EQ(Names(fresh), kDefaultNames);
  }
}

TEST_F(MaterialPrefFileTest, ANameStartingWithASlashAfterTheHeaderReadsWhole) {
  // Told apart from a comment line, the name's first characters went back in the wrong order.
  WritePrefFile("# header\n/Brick\tProperties\t1.05\t1\t0.5\t0.2\t0.1\t\n");
  D3TMaterialList list;
  list.ReadPrefs();
  EXPECT_TRUE(AlertIds().empty());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/Brick"}));
}

TEST_F(MaterialPrefFileTest, ADamagedFileKeepsTheMaterialsBeforeTheLineItNamesAndSaysWhy) {
  const std::string good = "# header\nWood\tProperties\t1.05\t1\t0.6\t0.4\t0.2\t\n";
  struct Case {
    const char* what;
    std::string tail;
    const char* reason;
    const char* said;  // the alert's second text: what was refused
  } cases[] = {
      {"a texture with five fields", "Oak\tTiled_Texture\toak.pict\t1.05\t1\t2\t2\n", "D3TMaterial::Read.2",
       "The texture unit “Glass” of the material “Oak” is not a unit name the file reads"},
      {"a texture unit the table does not have", "Oak\tTiled_Texture\toak.pict\t1.05\t1\t24\t12\tinches\n",
       "D3TMaterial::Read.2", "The texture unit “inches” of the material “Oak” is not a unit name the file reads"},
      {"a kind name no kind has", "Wall\tMarble\t1.05\t1\t1\t1\t1\t\n", "D3TMaterial::Read.4",
       "The kind “Marble” of the material “Wall” is not a kind the file reads"},
      // Without a zero byte, which refuses the whole file (below).
      {"binary data", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x01\x01\x01\x03\x01\x3e\x01\xff\xfe\n", 17),
       "D3TMaterial::Read.4", "The kind “Glass” of the material “?ELF????????" ">?ˇ˛” is not a kind the file reads"},
      {"an over-long line", std::string(10000, 'x') + "\tProperties\t1\t1\t1\t1\t1\n", "D3TMaterial::Read.1",
       "The material name “xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…” is longer than 255 characters."},
      {"a light cut short, the next line's name read into its green", "Lamp\tSpot_Light\t1\t1\t1",
       "D3TMaterial::Read.5", "The green “1Glass” of the material “Lamp” is not a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vlalert::ClearLog();
    WritePrefFile(good + c.tail + "Glass\tProperties\t2.5\t0.3\t0.7\t0.8\t0.9\t\n");
    D3TMaterialList list;
    list.ReadPrefs();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Wood"}));
    ASSERT_EQ(AlertIds(), (std::vector<int>{4012}));
    EXPECT_EQ(vlui::AlertText(0), "3");
    EXPECT_EQ(vlui::AlertText(1).rfind(std::string(" ") + c.said, 0), 0u) << vlui::AlertText(1);
    EXPECT_EQ(PStrToStd(gErrorMessage), c.reason);
  }
}

TEST_F(MaterialPrefFileTest, AnInterruptedWriteLeavesThePreviousFile) {
  D3TMaterialList list;
  list.ReadPrefs();
  const std::string before = PrefFileText();
  list.AddMaterial(list.NewMaterialId(), new D3TMaterial(&list, D3TMaterial::kPointLight, Str255("Bulb")));
  vlfiles::FailNextReplaceAfter(100);
  try {
    list.WritePrefFile();
    FAIL() << "the write went through";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingMaterialPrefFile);
  }
  EXPECT_EQ(PrefFileText(), before);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Textures())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"VL Material Prefs"})) << "no temporary file is left";
}

TEST_F(MaterialPrefFileTest, AFolderThatCannotBeWrittenIsReportedAndTheDefaultsServe) {
  // "Textures" cannot be made: a file has its name.
  fs::create_directories(config.Root() / "velmora");
  std::ofstream(Textures()) << "x";
  D3TMaterialList list;
  list.ReadPrefs();
  EXPECT_EQ(Names(list), kDefaultNames);
  ASSERT_EQ(AlertIds(), (std::vector<int>{4003}));
  EXPECT_EQ(vlui::AlertText(0), "Velmora was unable to find the \"Textures\" folder.");

  // The file cannot be written: reported naming the file and why, not fatal, and nothing is left.
  fs::remove(Textures());
  vlalert::ClearLog();
  vlfiles::FailNextReplaceAfter(0, EROFS);
  D3TMaterialList unwritten;
  unwritten.ReadPrefs();
  EXPECT_EQ(Names(unwritten), kDefaultNames);
  ASSERT_EQ(AlertIds(), (std::vector<int>{4020}));
  EXPECT_EQ(vlui::AlertText(0), "Velmora could not write the \"VL Material Prefs\" file");
  EXPECT_EQ(vlui::AlertText(1), "\u201cVL Material Prefs\u201d: The folder \u201c" + Textures().string() +
                                    "\u201d is on a disk mounted read-only: nothing can be written there.");
  EXPECT_FALSE(fs::exists(PrefFile()));
}

// Whatever stands at the file's name and cannot be taken as the file is not used: the alert
// names it and says why, the defaults serve, and nothing is written over it. A file of the
// system's is refused at once, not read for ever.
TEST_F(MaterialPrefFileTest, WhatCannotBeTakenIsNamedWithWhyAndNeitherUsedNorWrittenOver) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
    const char* why;
  } cases[] = {
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "is a folder, not a file"},
      {"a file holding a zero byte",
       [](const fs::path& at) { std::ofstream(at, std::ios::binary) << std::string("White\0Properties", 16); },
       "It holds a zero byte"},
      {"a link to /proc/self/pagemap", [](const fs::path& at) { fs::create_symlink("/proc/self/pagemap", at); },
       "It holds a zero byte"},
      {"a link to /proc/self/mem", [](const fs::path& at) { fs::create_symlink("/proc/self/mem", at); },
       "An input or output error occurred."},
      {"a file of 300 MB", [](const fs::path& at) { std::ofstream(at) << ""; fs::resize_file(at, std::uintmax_t(300) << 20); },
       "It is larger than 256 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(Textures());
    c.plant(PrefFile());
    const fs::file_status before = fs::symlink_status(PrefFile());
    vlalert::ClearLog();
    D3TMaterialList list;
    list.ReadPrefs();
    EXPECT_EQ(Names(list), kDefaultNames);
    ASSERT_EQ(AlertIds(), (std::vector<int>{4020}));
    EXPECT_EQ(vlui::AlertText(0), "Velmora could not read the \"VL Material Prefs\" file");
    const std::string said = vlui::AlertText(1);
    EXPECT_NE(said.find("Textures/VL Material Prefs"), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_EQ(fs::symlink_status(PrefFile()).type(), before.type()) << "nothing is written over it";
    fs::remove_all(Textures());
  }
}

TEST_F(MaterialPrefFileTest, ADamagedDefaultSetShowsAlert4014AtItsLine) {
  static const char kSet[] = "# defaults\nGood\tProperties\t1.05\t1\t1\t1\t1\t\nBad\tMarble\t1\t1\t1\t1\t1\t\nEOF\n";
  static const vlres::CompiledResource table[] = {
      {FourCC("TEXT"), 255, nullptr, reinterpret_cast<const unsigned char*>(kSet), UInt32(sizeof kSet - 1)}};
  vlres::InstallResourceTable(table, 1);
  D3TMaterialList list;
  list.LoadDefaultMaterials();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Good"}));
  ASSERT_EQ(AlertIds(), (std::vector<int>{4014}));
  EXPECT_EQ(vlui::AlertText(0), "3");
  EXPECT_EQ(PStrToStd(gErrorMessage), "D3TMaterial::ReadMaterialType");
  EXPECT_EQ(list.GetHeaderText(), "# defaults\n");

  // Without the resource there is no default set, and nothing is wrong.
  vlres::InstallResourceTable(table, 0);
  vlalert::ClearLog();
  D3TMaterialList none;
  none.LoadDefaultMaterials();
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_TRUE(AlertIds().empty());
}

// Files damaged at random (bytes changed, long runs put in, pieces cut out, the end cut off) are
// read as far as they go, with at most the one alert, and never read out of bounds.
TEST_F(MaterialPrefFileTest, DamagedFilesAreReadAsFarAsTheyGo) {
  D3TMaterialList first;
  first.ReadPrefs();
  const std::string good = PrefFileText();
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    std::string text = good;
    for (unsigned edits = 1 + random() % 8; edits > 0; --edits) {
      const std::size_t at = random() % (text.size() + 1);
      switch (random() % 4) {
        case 0:
          if (at < text.size()) text[at] = char(random());
          break;
        case 1:
          text.insert(at, std::string(random() % 600, char(random())));
          break;
        case 2:
          text.erase(at, random() % 40);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    WritePrefFile(text);
    vlalert::ClearLog();
    D3TMaterialList list;
    list.ReadPrefs();
    ASSERT_LE(AlertIds().size(), 1u) << round;
    for (long i = 1; i <= list.GetCount(); ++i) ASSERT_GT(list.GetMaterialAt(i)->GetName()[0], 0) << round;
  }
}
