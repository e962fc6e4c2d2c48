// The open and save dialogs on a temporary folder, their replies, and who answers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Alerts.h"
#include "ColorPicker.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "PString.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using uitest::Key;
using uitest::Type;

class FileDialogTest : public uitest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fs::create_directories(folder / "sub");
    for (const char* name : {"b.vl", "A plan.vl", "notes.txt", "sub/inner.vl", ".hidden.vl"}) std::ofstream(folder / name) << "x";
    static const FileTypeRecord types[] = {{FourCC("TEXT"), "vl", "Velmora (*.vl)"},
                                           {FourCC("\0TXT"), "txt", "Text File (*.txt)"},
                                           {0, "???", ""}};
    PortSetFileTypes(types, nullptr);
    vlui::SetDialogFolder(folder.string());
  }
  vltest::TempFolder temp;
  fs::path folder = temp.Root();
};

TEST_F(FileDialogTest, TheOpenDialogListsTheFolderByTypeAndIsWorkedByKeys) {
  OSType text = FourCC("TEXT");
  std::string path;
  // The list holds "A plan.vl", "b.vl" and "sub" (no text file, no hidden file); the first is
  // selected. Down, Return: b.vl.
  Key(kDownArrowChar);
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunOpenDialog("Open", {text}, nullptr, &path));
  EXPECT_EQ(path, (folder / "b.vl").string());
  // Typing selects by name; Return opens a folder, then its first file.
  Type("su");
  Key(kReturnChar);
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunOpenDialog("Open", {text}, nullptr, &path));
  EXPECT_EQ(path, (folder / "sub" / "inner.vl").string());
  // The dialog now starts in that folder; command-up goes to the enclosing one.
  EXPECT_EQ(vlui::DialogFolder(), (folder / "sub").string());
  Key(kUpArrowChar, cmdKey);
  Type("n");
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunOpenDialog("Open", {}, nullptr, &path));  // no types: every file
  EXPECT_EQ(path, (folder / "notes.txt").string());
  Key(kEscapeChar);
  EXPECT_FALSE(vlui::RunOpenDialog("Open", {text}, nullptr, &path));
}

TEST_F(FileDialogTest, TheSaveDialogTakesATypedNameAndAsksBeforeReplacing) {
  std::string path;
  OSType type = 0;
  Key(kReturnChar);  // the proposed name as it stands
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "Plan.vl", {FourCC("TEXT")}, &path, &type));
  EXPECT_EQ(path, (folder / "Plan.vl").string());
  EXPECT_EQ(type, FourCC("TEXT"));
  // The base name is selected: typing replaces it and keeps the extension.
  Type("b");
  Key(kReturnChar);
  Key(kEscapeChar);  // "replace it?" - no
  Key('a', cmdKey);
  Type("c.vl");
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "Plan.vl", {FourCC("TEXT")}, &path, &type));
  EXPECT_EQ(path, (folder / "c.vl").string());
  Type("b");
  Key(kReturnChar);
  Key(kReturnChar);  // replace it
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "Plan.vl", {FourCC("TEXT")}, &path, &type));
  EXPECT_EQ(path, (folder / "b.vl").string());
  // A name that is a folder opens it.
  Key('a', cmdKey);
  Type("sub");
  Key(kReturnChar);
  Type("new.vl");
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "", {}, &path, &type));
  EXPECT_EQ(path, (folder / "sub" / "new.vl").string());
  // An empty name is refused with a beep.
  vlui::ResetBeepCount();
  Key(kReturnChar);
  Key(kEscapeChar);
  EXPECT_FALSE(vlui::RunSaveDialog("Save as:", "", {}, &path, &type));
  EXPECT_EQ(vlui::BeepCount(), 1);
}

// Names show and are typed as the disk has them: a file "c:d.vl" is listed so, its program name
// "c/d.vl" is proposed so and, confirmed, names it again; a typed '/' is refused in words (it
// would name a file in another folder) and the dialog stays for another name.
TEST_F(FileDialogTest, TypedNamesNameTheFileAsTheDiskHasIt) {
  std::ofstream(folder / "c:d.vl") << "x";
  struct Case {
    std::string defaultName;  // UTF-8, as the program proposes it
    std::string typed;        // empty: the proposed name as it stands
    bool replace;             // the file is there: "replace it?" is answered yes
    std::string chosen;       // the file chosen, in the folder
  };
  const Case cases[] = {
      {"c/d.vl", "", true, "c:d.vl"},
      {"Plan.vl", "e:f.vl", false, "e:f.vl"},
  };
  for (const Case& c : cases) {
    if (!c.typed.empty()) {
      Key('a', cmdKey);
      Type(c.typed);
    }
    Key(kReturnChar);
    if (c.replace) Key(kReturnChar);
    std::string path;
    OSType type = 0;
    ASSERT_TRUE(vlui::RunSaveDialog("Save as:", c.defaultName, {FourCC("TEXT")}, &path, &type)) << c.chosen;
    EXPECT_EQ(path, (folder / c.chosen).string());
  }
  // The list shows the file as the disk has it: typing its start selects it and puts its name in
  // the field.
  Key(kDownArrowChar);
  Key(kDownArrowChar);
  Key(kDownArrowChar);
  Key(kReturnChar);
  Key(kReturnChar);  // replace it
  std::string path;
  OSType type = 0;
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "", {}, &path, &type));
  EXPECT_EQ(path, (folder / "c:d.vl").string());

  // Refused, whether the folder is there or not; then a name without '/' is taken.
  for (const std::string& typed : {std::string("sub/new.vl"), std::string("nosuch/new.vl"), std::string(64, 'x')}) {
    vlalert::ClearLog();
    Key('a', cmdKey);
    Type(typed);
    Key(kReturnChar);
    Key(kReturnChar);  // OK to the refusal
    Key('a', cmdKey);
    Type("g.vl");
    Key(kReturnChar);
    ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "Plan.vl", {FourCC("TEXT")}, &path, &type)) << typed;
    EXPECT_EQ(path, (folder / "g.vl").string()) << typed;
    ASSERT_FALSE(vlalert::Log().empty()) << typed;
    EXPECT_EQ(vlalert::Log().front().kind, "message");
    EXPECT_NE(vlalert::Log().front().texts.at(0).find("cannot be the name of a file"), std::string::npos)
        << vlalert::Log().front().texts.at(0);
  }
  EXPECT_FALSE(fs::exists(folder / "sub:new.vl"));
  EXPECT_FALSE(fs::exists(folder / "sub" / "new.vl"));
}

TEST_F(FileDialogTest, RepliesNameTheChosenFileByFolderAndName) {
  SFReply reply;
  ASSERT_TRUE(vlui::FillOpenReply((folder / "b.vl").string(), &reply));
  EXPECT_TRUE(reply.good);
  EXPECT_EQ(reply.fType, FourCC("TEXT"));
  EXPECT_EQ(PStrToStd(reply.fName), "b.vl");
  char full[512];
  ASSERT_EQ(PortFullPathName(reply.vRefNum, reply.fName, full, sizeof full), noErr);
  EXPECT_EQ(std::string(full), (folder / "b.vl").string());
  StandardFileReply standard;
  ASSERT_TRUE(vlui::FillSaveReply((folder / "b.vl").string(), FourCC("TEXT"), nullptr, &standard));
  EXPECT_TRUE(standard.sfReplacing);
  ASSERT_TRUE(vlui::FillSaveReply((folder / "new.vl").string(), FourCC("TEXT"), nullptr, &standard));
  EXPECT_FALSE(standard.sfReplacing);
  // A name with no Mac Roman form, or too long for a reply, cannot be answered.
  EXPECT_FALSE(vlui::FillOpenReply((folder / "\xE6\x97\xA5.vl").string(), &reply));
  EXPECT_FALSE(vlui::FillOpenReply((folder / std::string(64, 'x')).string(), &reply));
}

TEST_F(FileDialogTest, TheAnswererAnswersFirstAndEveryDialogIsLogged) {
  std::vector<std::string> asked;
  vlui::SetStandardDialogAnswerer([&](const vlui::StandardDialogRequest& r, vlui::StandardDialogAnswer* a) {
    asked.push_back(r.kind + " " + r.prompt + " " + r.defaultName);
    if (r.kind == "putfile") {
      a->chosen = true;
      a->path = (folder / "out.txt").string();
      return true;
    }
    if (r.kind == "color") {
      a->chosen = true;
      a->color = RGBColor{65535, 0, 0};
      return true;
    }
    return false;  // not answered: with no screen a user sees, cancelled
  });
  StandardFileReply put;
  PortStandardPutFile(Str255("Export:"), Str255("Plan.txt"), &put);
  EXPECT_TRUE(put.sfGood);
  EXPECT_EQ(put.sfType, FourCC("\0TXT"));  // from the chosen name's extension
  EXPECT_EQ(PStrToStd(put.sfFile.name), "out.txt");
  SFReply open;
  PortGetFile(Point{}, nullptr, nullptr, 0, nullptr, nullptr, &open);
  EXPECT_FALSE(open.good);
  RGBColor in{0, 0, 0}, out{1, 2, 3};
  EXPECT_TRUE(PortGetColor(Point{}, Str255("Sky"), &in, &out));
  EXPECT_EQ(out, (RGBColor{65535, 0, 0}));
  EXPECT_EQ(asked, (std::vector<std::string>{"putfile Export: Plan.txt", "getfile  ", "color Sky "}));
  std::vector<std::string> logged;
  for (const auto& r : vlalert::Log()) logged.push_back(r.kind + " " + std::to_string(r.answer));
  EXPECT_EQ(logged, (std::vector<std::string>{"putfile 1", "getfile 0", "color 1"}));
}

TEST_F(FileDialogTest, ANameWithoutAnExtensionTakesTheTypeTheProgramAskedFor) {
  std::string path;
  OSType type = 0;
  // On the screen: "b" becomes b.vl, which is there: the question whether to replace it is
  // asked of b.vl ("no"), then "c" becomes c.vl. A name with an extension keeps it.
  Key('a', cmdKey);
  Type("b");
  Key(kReturnChar);
  Key(kEscapeChar);
  Key('a', cmdKey);
  Type("c");
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "Plan", {FourCC("TEXT")}, &path, &type, true));
  EXPECT_EQ(path, (folder / "c.vl").string());
  EXPECT_EQ(type, FourCC("TEXT"));
  Key('a', cmdKey);
  Type("d.txt");
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "Plan", {FourCC("TEXT")}, &path, &type, true));
  EXPECT_EQ(path, (folder / "d.txt").string());
  // Without the program's choice of types, the name stays as typed.
  Key('a', cmdKey);
  Type("e");
  Key(kReturnChar);
  ASSERT_TRUE(vlui::RunSaveDialog("Save as:", "Plan", {FourCC("TEXT")}, &path, &type));
  EXPECT_EQ(path, (folder / "e").string());

  // Answered by the answerer (a script's "answer putfile"): the same, for the types the program
  // restricted the dialog to, and not otherwise.
  vlui::SetStandardDialogAnswerer([&](const vlui::StandardDialogRequest&, vlui::StandardDialogAnswer* a) {
    a->chosen = true;
    a->path = (folder / "house").string();
    return true;
  });
  const OSType text = FourCC("\0TXT");
  StandardFileReply put;
  PortOpenFileSpec(1, &text);
  PortStandardPutFile(nullptr, Str255("Plan"), &put);
  ASSERT_TRUE(put.sfGood);
  EXPECT_EQ(PStrToStd(put.sfFile.name), "house.txt");
  EXPECT_EQ(put.sfType, text);
  PortStandardPutFile(nullptr, Str255("Plan"), &put);
  ASSERT_TRUE(put.sfGood);
  EXPECT_EQ(PStrToStd(put.sfFile.name), "house");
}

TEST_F(FileDialogTest, TheColourPickerTakesTypedValues) {
  vlui::SetInteractive(true);
  Type("200");  // red, all selected at first
  Key(kTabChar);
  Type("100");
  Key(kTabChar);
  Type("300");  // past 255: kept at 255
  Key(kReturnChar);
  RGBColor in{0, 0, 0}, out;
  ASSERT_TRUE(PortGetColor(Point{}, Str255("Colour"), &in, &out));
  EXPECT_EQ(out, (RGBColor{200 * 257, 100 * 257, 255 * 257}));
  Key(kEscapeChar);
  out = RGBColor{1, 1, 1};
  EXPECT_FALSE(PortGetColor(Point{}, Str255("Colour"), &in, &out));
  EXPECT_EQ(out, (RGBColor{1, 1, 1}));
}

}  // namespace
