// The shadow plug-in's settings and regulation dialogs: what they show, what they read back and
// refuse, the preference file they save and load, and what reaches the plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "AlertAnswers.h"
#include "AlertSink.h"
#include "AppResources.h"
#include "CDialog.h"
#include "Commands.h"
#include "DEErrors.h"
#include "DETException.h"
#include "GoldenTest.h"
#include "Q3.h"
#include "elements/D4CustomAttributes.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "ScreenTestSupport.h"
#include "StandardFile.h"
#include "UMBPreferenceDialog.h"
#include "UMBRegulationDialog.h"
#include "UmbDialogFields.h"
#include "UmbRegulationAreas.h"
#include "UmbrascopePlugin.h"
#include "Unwinding.h"
#include "VLPopupPane.h"

namespace {

namespace fs = std::filesystem;
using Settings = UMBPreferenceDialog;
using Regulation = UMBRegulationDialog;

// A table of `n` areas: heights 1.5, 2.5, ..., times 4:00 and 2:30 at 5 and 10.
UmbRegulationAreas AreaTable(int n) {
  UmbRegulationAreas t;
  // The count is set before the slots are filled. Slots are zero-based while the names are
  // one-based, so i = 1 gives "UMB_Area2" with height 2.5.
  t.count = n;
  for (int i = 0; i < n; ++i) {
    t.used[i] = 1;
    t.SetName(i, ("UMB_Area" + std::to_string(i + 1)).c_str());
    t.levels[i].height = 1.5 + i;
    t.SetPolygon(i, {{0, 0}, {10, 0}, {10, 10}});
    // Two entries are asked for before times[0..1] and distances[0..1] are written below. The
    // parts not set here (minutes of the first time, seconds of both) keep what NewTimeList gives
    // them; the regulation dialog test expects "4:00" for the first, so its minutes must come out
    // as zero.
    t.NewTimeList(i, 2);
    t.timeLists[i].times[0].degrees = 4;
    t.timeLists[i].times[1].degrees = 2;
    t.timeLists[i].times[1].minutes = 30;
    t.timeLists[i].distances[0] = 5;
    t.timeLists[i].distances[1] = 10;
  }
  return t;
}

std::string FileText(const fs::path& path) {
  // Binary mode keeps the bytes as they are on disk, so comparisons and header offsets hold
  // exactly. A file that cannot be opened gives an empty string rather than an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The code of the program exception `f` throws; 0 when none.
std::int32_t ThrownCode(const std::function<void()>& f) {
  // Another type of exception passes through and fails the test. A DETException whose own code is
  // 0 would look the same as no throw, so callers compare with a specific non-zero code.
  try {
    f();
  } catch (DETException& e) {
    return e.GetCode();
  }
  return 0;
}

// Fixture for both dialogs. Each test gets its own plug-in, a record of defaults, a scratch folder
// and an answerer that replaces the file dialogs: a test sets nextPath, calls the dialog, then
// looks at the record, the alert log, the requests or the file.
class ShadowDialogsTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // A failed ASSERT here or further down leaves SetUp at once; the test body is then skipped,
    // but TearDown still runs.
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    D4RegisterAllCustomAttributes();
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    // Opened after the chain is reset and the application's resources are installed, so the
    // plug-in's file is added to a known chain. It has to be open before a test builds a dialog
    // from kDialogID.
    ASSERT_NE(PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead), -1);
    MakeApp();
    vlalert::ClearLog();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    folder = fs::temp_directory_path() / ("shadow-dialogs-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Each file request is logged as "kind prompt defaultName". An empty nextPath answers as if
    // the user had cancelled; otherwise that path is the choice. The lambda holds `this`, so
    // TearDown must remove it before the fixture goes away.
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* answer) {
      requests.push_back(request.kind + " " + request.prompt + " " + request.defaultName);
      answer->chosen = !nextPath.empty();
      answer->path = nextPath;
      return true;
    });
    defaults.LoadDefaults(plugin);
  }
  void TearDown() override {
    // The plug-in goes first, while the custom attributes and Q3 are still up. From here on the
    // reference `plugin` dangles and must not be used.
    owned.reset();
    D4UnregisterAllCustomAttributes();
    Q3Exit();
    vlui::SetStandardDialogAnswerer(nullptr);
    // With an error code argument remove_all reports a failure instead of throwing, so a leftover
    // file cannot break off the rest of the teardown.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ScreenFixture::TearDown();
    vlres::ResetResourceChain();
    vlalert::ClearLog();
  }

  Owned<Settings> MakeSettings(const UmbPreferences& record) {
    Owned<Settings> dialog(new Settings);
    dialog->IUMBPreferenceDialog(Settings::kDialogID, app, &plugin, record);
    return dialog;
  }
  Owned<Regulation> MakeRegulation(const UmbRegulationAreas& table) {
    Owned<Regulation> dialog(new Regulation);
    dialog->IUMBRegulationDialog(Regulation::kDialogID, app, &plugin, table);
    return dialog;
  }
  static std::string Item(CDialogDirector& d, SInt16 item) { return UmbItemText(d.GetDialog(), item); }
  static void Set(CDialogDirector& d, SInt16 item, const std::string& text) { UmbSetItemText(d.GetDialog(), item, text); }
  // The text alert 7012 last showed; empty when it did not show since the last call.
  static std::string AlertText() {
    // Later records overwrite earlier ones, so the last match wins. "?" marks an alert that was
    // shown without a text, which keeps it apart from the empty string for no alert. Clearing the
    // log makes the next call start from nothing.
    std::string text;
    for (const vlalert::Record& r : vlalert::Log())
      if (r.id == UmbrascopePlugin::kTextAlert) text = r.texts.empty() ? "?" : r.texts[0];
    vlalert::ClearLog();
    return text;
  }
  // What alert 7012 shows for the error item: its text without the last character, quoted.
  static std::string ErrorText(CDialogDirector& d, SInt16 item) {
    std::string text = Item(d, item);
    // Needs an item with at least one character, as pop_back on an empty string is undefined.
    text.pop_back();
    return "\u201C" + text + "\u201D cannot be read as a value.";
  }

  // Must stay declared above `plugin`: members are initialised in declaration order, and the
  // reference binds to the object this pointer owns.
  std::unique_ptr<UmbrascopePlugin> owned = std::make_unique<UmbrascopePlugin>();
  UmbrascopePlugin& plugin = *owned;
  UmbPreferences defaults;
  fs::path folder;
  std::string nextPath;
  std::vector<std::string> requests;
};

TEST_F(ShadowDialogsTest, TheSettingsDialogShowsTheDefaultRecord) {
  Owned<Settings> dialog = MakeSettings(defaults);
  EXPECT_EQ(Item(*dialog, Settings::kLatitudeItem), "35");
  EXPECT_EQ(Item(*dialog, Settings::kSunLatitudeItem), "-23");
  EXPECT_EQ(Item(*dialog, Settings::kStartItem), " 8:00");
  EXPECT_EQ(Item(*dialog, Settings::kEndItem), "16:00");
  // Queued before the modal run, because DoModalDialog does not return until a command dismisses
  // the dialog. The step compares the screen while the dialog is up and then sends the cancel that
  // ends the run.
  input.Then([] {
    EXPECT_TRUE(vltest::ScreenMatches(VL_GOLDEN("shadow-settings-dialog.png")));
    CBureaucrat* front = gCommandTarget;
    if (front) front->DoCommand(cmdCancel);
  });
  // The result is the command that dismissed the dialog, not the cmdOK passed in.
  EXPECT_EQ(dialog->DoModalDialog(cmdOK), cmdCancel);
  // Hours and minutes only, the hour in two places.
  UmbPreferences record = defaults;
  // 8:05 shows both paddings, a space before the hour and a zero before the minute. The 45 seconds
  // of the end time must not appear or round the minute up: 16:30:45 shows as "16:30".
  record.startTime[0] = 8;
  record.startTime[1] = 5;
  record.endTime[0] = 16;
  record.endTime[1] = 30;
  record.endTime[2] = 45;
  Owned<Settings> other = MakeSettings(record);
  EXPECT_EQ(Item(*other, Settings::kStartItem), " 8:05");
  EXPECT_EQ(Item(*other, Settings::kEndItem), "16:30");
}

TEST_F(ShadowDialogsTest, TimesAndAnglesReadAsTyped) {
  struct Case {
    SInt16 item;
    const char* text;
    std::int32_t expected[3];
  };
  // Reading stops at the first character that does not fit, so "7.9" gives 7 and "35abc" gives 35,
  // and time parts left out count as 0. An angle has three items in a row, and a case changes one
  // of them: 75 in the longitude's second item gives 139, 75, 0, where 139 and 0 come from the
  // defaults.
  const Case cases[] = {
      {Settings::kStartItem, "7", {7, 0, 0}},        {Settings::kStartItem, "7:30", {7, 30, 0}},
      {Settings::kStartItem, "7:30:15", {7, 30, 15}}, {Settings::kStartItem, "7.9", {7, 0, 0}},
      {Settings::kStartItem, " 0:00", {0, 0, 0}},     {Settings::kEndItem, "24", {24, 0, 0}},
      {Settings::kLatitudeItem, "35abc", {35, 0, 0}}, {Settings::kLongitudeItem + 1, "75", {139, 75, 0}},
      {Settings::kLatitudeItem + 1, "-5", {35, -5, 0}},
  };
  for (const Case& c : cases) {
    Owned<Settings> dialog = MakeSettings(defaults);
    Set(*dialog, c.item, c.text);
    EXPECT_TRUE(dialog->ReadSettings()) << c.text;
    const UmbPreferences& r = dialog->GetRecord();
    // Picks the array the item belongs to. The times are tested first; the last comparison relies
    // on the latitude's three items being numbered below the longitude's.
    const std::int32_t* got = c.item == Settings::kStartItem ? r.startTime
                              : c.item == Settings::kEndItem ? r.endTime
                              : c.item <= Settings::kLatitudeItem + 2 ? r.latitude
                                                                      : r.longitude;
    EXPECT_EQ((std::vector<std::int32_t>(got, got + 3)), (std::vector<std::int32_t>(c.expected, c.expected + 3)))
        << c.text;
    EXPECT_EQ(AlertText(), "") << c.text;
  }
}

TEST_F(ShadowDialogsTest, ABadFieldNamesItsErrorItemAndKeepsTheDialogOpen) {
  struct Case {
    SInt16 item;
    const char* text;
    SInt16 error;
  };
  // Several cases sit just past a limit: "24" is taken as a time in the test above, so "24:00:01"
  // is the first second refused, and an end of "7:59" is one minute short of the default start.
  const Case cases[] = {
      {Settings::kStartItem, "x", Settings::kStartError},
      {Settings::kStartItem, "", Settings::kStartError},
      {Settings::kStartItem, "25", Settings::kStartError},
      {Settings::kStartItem, "24:00:01", Settings::kStartError},
      {Settings::kStartItem, "7:60", Settings::kStartError},
      {Settings::kStartItem, "-1", Settings::kStartError},
      {Settings::kEndItem, "7:59", Settings::kEndError},  // before the start (8:00)
      {Settings::kLatitudeItem + 1, "60", Settings::kLatitudeError},
      {Settings::kLatitudeItem + 2, "abc", Settings::kLatitudeError},
      {Settings::kLongitudeItem, "40000", Settings::kLongitudeError},
      {Settings::kSunLatitudeItem + 2, "61", Settings::kSunLatitudeError},
      {Settings::kPitchItem, "three", Settings::kPitchError},
      {Settings::kAccuracyItem, "", Settings::kAccuracyError},
      // The bounds the preference file's reader applies too.
      {Settings::kLatitudeItem, "91", Settings::kLatitudeError},
      {Settings::kSunLatitudeItem, "-1000", Settings::kSunLatitudeError},
      {Settings::kLongitudeItem, "361", Settings::kLongitudeError},
      {Settings::kPitchItem, "0", Settings::kPitchError},
      {Settings::kPitchItem, "0.001", Settings::kPitchError},
      {Settings::kPitchItem, "2000000", Settings::kPitchError},
      {Settings::kAccuracyItem, "0", Settings::kAccuracyError},
      {Settings::kAccuracyItem, "101", Settings::kAccuracyError},
  };
  for (const Case& c : cases) {
    Owned<Settings> dialog = MakeSettings(defaults);
    // A marker for how far reading got: items numbered above the accuracy are read after it, so
    // the record must hold 3 even though the later field is refused. When the accuracy itself is
    // the bad item, the next line replaces the 3.
    Set(*dialog, Settings::kAccuracyItem, "3");
    Set(*dialog, c.item, c.text);
    dialog->DoCommand(cmdOK);
    // 0 means that no command has dismissed the dialog, so it is still open for a correction.
    EXPECT_EQ(dialog->GetDismissCmd(), 0) << c.text;
    EXPECT_EQ(AlertText(), ErrorText(*dialog, c.error)) << c.text;
    // The fields before the bad one keep what was read.
    if (c.item > Settings::kAccuracyItem) EXPECT_EQ(dialog->GetRecord().accuracy, 3) << c.text;
  }
  Owned<Settings> dialog = MakeSettings(defaults);
  Set(*dialog, Settings::kPitchItem, "2.5");
  dialog->DoCommand(cmdOK);
  EXPECT_EQ(dialog->GetDismissCmd(), cmdOK);
  EXPECT_EQ(dialog->GetRecord().calcPitch, 2.5);
}

// Each part within its bounds, the whole angle beyond its bound as the calculation takes it
// (minutes and seconds count against negative degrees): refused, and the angle the record held
// stays, so that a save after the alert writes a file that reads back. An angle exactly at its
// bound is taken; the longitude's minutes and seconds have no bound of their own.
TEST_F(ShadowDialogsTest, TheWholeAngleLiesWithinItsBounds) {
  enum Which { kLatitudes, kLongitude };
  // The longitude is bounded by its sum. 359, 59, 60 makes 3600 seconds on top of 359 degrees,
  // exactly 360, and is taken; 61 seconds is one too many. 360, -1, 60 cancels out to 360. With
  // negative degrees the sign turns: -90, 0, 1 lies one second beyond -90, while -90, 0, -1 lies
  // one second inside. 0, -32768, 0 is about -546 degrees.
  const struct {
    Which which;
    const char* parts[3];
    bool taken;
  } cases[] = {{kLatitudes, {"90", "59", "59"}, false},     {kLatitudes, {"0", "-32768", "0"}, false},
               {kLatitudes, {"-90", "0", "1"}, false},      {kLatitudes, {"90", "0", "1"}, false},
               {kLatitudes, {"90", "0", "0"}, true},        {kLatitudes, {"-90", "0", "-1"}, true},
               {kLatitudes, {"0", "-59", "-59"}, true},     {kLongitude, {"360", "0", "1"}, false},
               {kLongitude, {"-360", "0", "1"}, false},     {kLongitude, {"359", "59", "61"}, false},
               {kLongitude, {"-359", "59", "61"}, false},   {kLongitude, {"0", "-32768", "0"}, false},
               {kLongitude, {"360", "32767", "32767"}, false}, {kLongitude, {"360", "0", "0"}, true},
               {kLongitude, {"-360", "0", "0"}, true},      {kLongitude, {"359", "59", "60"}, true},
               {kLongitude, {"-359", "59", "60"}, true},    {kLongitude, {"360", "-1", "60"}, true},
               {kLongitude, {"0", "75", "0"}, true},        {kLongitude, {"10", "-30", "0"}, true}};
  for (const auto& c : cases) {
    // The latitude and the sun latitude share their bounds, so each latitude case runs on both,
    // one dialog at a time with the other angles at their defaults.
    const std::vector<SInt16> firsts = c.which == kLongitude
                                           ? std::vector<SInt16>{Settings::kLongitudeItem}
                                           : std::vector<SInt16>{Settings::kLatitudeItem, Settings::kSunLatitudeItem};
    for (const SInt16 first : firsts) {
      SCOPED_TRACE(testing::Message() << first << ": " << c.parts[0] << " " << c.parts[1] << " " << c.parts[2]);
      Owned<Settings> dialog = MakeSettings(defaults);
      for (int i = 0; i < 3; ++i) Set(*dialog, SInt16(first + i), c.parts[i]);
      dialog->DoCommand(cmdOK);
      const UmbPreferences& r = dialog->GetRecord();
      const std::int32_t* got = first == Settings::kLatitudeItem    ? r.latitude
                                : first == Settings::kLongitudeItem ? r.longitude
                                                                    : r.sunLatitude;
      const std::int32_t* before = first == Settings::kLatitudeItem    ? defaults.latitude
                                   : first == Settings::kLongitudeItem ? defaults.longitude
                                                                       : defaults.sunLatitude;
      const SInt16 error = SInt16(first == Settings::kLatitudeItem    ? Settings::kLatitudeError
                                  : first == Settings::kLongitudeItem ? Settings::kLongitudeError
                                                                      : Settings::kSunLatitudeError);
      if (c.taken) {
        EXPECT_EQ(dialog->GetDismissCmd(), cmdOK);
        EXPECT_EQ(AlertText(), "");
        // The parts are kept as typed and not carried over: 359, 59, 60 stays so and does not
        // become 360, 0, 0.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], std::stol(c.parts[i]));
      } else {
        EXPECT_EQ(dialog->GetDismissCmd(), 0);
        EXPECT_EQ(AlertText(), ErrorText(*dialog, error));
        // The three parts go back together; keeping the good ones would leave a mixed angle that
        // nobody entered.
        EXPECT_EQ(std::vector<std::int32_t>(got, got + 3), std::vector<std::int32_t>(before, before + 3));
      }
    }
  }
  // The longitude's refusal says its bound in words.
  Owned<Settings> dialog = MakeSettings(defaults);
  EXPECT_NE(ErrorText(*dialog, Settings::kLongitudeError).find("-360 to 360 degrees in all"), std::string::npos)
      << ErrorText(*dialog, Settings::kLongitudeError);
}

TEST_F(ShadowDialogsTest, SavedSettingsLoadBackAndApplyAtOnce) {
  plugin.Setup();
  // The saved file carries the plug-in's regulation areas after the settings, so the block gets
  // known contents that can be compared below.
  plugin.RegulationBlock() = AreaTable(2);
  const fs::path file = folder / "umb_prefs.txt";
  UmbPreferences record = defaults;
  // The latitude reaches the file through the record given to the dialog, the accuracy through the
  // typed field. Finding both shows that WriteToFile reads the fields before it writes.
  record.latitude[0] = 43;
  Owned<Settings> dialog = MakeSettings(record);
  Set(*dialog, Settings::kAccuracyItem, "4");
  nextPath = file.string();
  dialog->WriteToFile();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "putfile Umbrascopes Preferences File umb_prefs.txt");
  const std::string text = FileText(file);
  // The header is the first line without its newline: "# ", then some text, " - " and the full
  // path. The + 3 below skips the " - ", and the + 1 further down skips the newline.
  const std::string header = text.substr(0, text.find('\n'));
  EXPECT_EQ(header.rfind("# ", 0), 0u);
  EXPECT_NE(header.find("/20"), std::string::npos);
  EXPECT_EQ(header.substr(header.find(" - ") + 3), file.string());
  std::ostringstream body;
  // The expected body comes from the same stream operators, so this checks what is written and in
  // which order, not the format of the single values.
  body << dialog->GetRecord() << AreaTable(2);
  EXPECT_EQ(text.substr(header.size() + 1), body.str());
  EXPECT_EQ(dialog->GetRecord().accuracy, 4);

  // Loaded into a dialog on other settings: its record, and the plug-in's inputs at once.
  Owned<Settings> loader = MakeSettings(defaults);
  // nextPath still names the saved file, so the open request is answered with it.
  loader->LoadFromFile();
  EXPECT_EQ(loader->GetRecord(), dialog->GetRecord());
  EXPECT_EQ(Item(*loader, Settings::kLatitudeItem), "43");
  EXPECT_EQ(plugin.Inputs().accuracy, 4);
  EXPECT_EQ(plugin.Inputs().settings.latitude.degrees, 43);
  // Cancel does not undo the load.
  loader->DoCommand(cmdCancel);
  EXPECT_EQ(plugin.Inputs().accuracy, 4);
}

TEST_F(ShadowDialogsTest, FilesThatCannotBeReadOrWrittenChangeNothing) {
  plugin.Setup();
  const fs::path file = folder / "umb_prefs.txt";
  // Without the header line, "preferences" is taken as the header.
  {
    std::ofstream out(file);
    out << defaults;
  }
  Owned<Settings> dialog = MakeSettings(defaults);
  // The 7 makes the record differ from the defaults, so a failed load that reset it would show up.
  // ReadSettings does not touch the plug-in, whose accuracy is still the default further down.
  Set(*dialog, Settings::kAccuracyItem, "7");
  dialog->ReadSettings();
  const UmbPreferences before = dialog->GetRecord();
  nextPath = file.string();
  EXPECT_EQ(ThrownCode([&] { dialog->LoadFromFile(); }), kDEErrorErrorReadingFile);
  EXPECT_EQ(dialog->GetRecord(), before);
  EXPECT_EQ(plugin.Inputs().accuracy, defaults.accuracy);
  // The alert names the file and gives the reader's reason, a sentence after the alert's own.
  const auto settingsText = [](const UmbPreferences& p) {
    std::ostringstream out;
    out << p;
    return out.str();
  };
  // Writes the text to the file, loads it and returns the last alert shown, or "none". TellUser is
  // called here because LoadFromFile throws its error and leaves it to the caller to show it.
  const auto alertFor = [&](const std::string& text) {
    {
      // The inner block closes the stream, and so flushes the text, before the file is loaded.
      std::ofstream out(file);
      out << text;
    }
    vlalert::ClearLog();
    try {
      dialog->LoadFromFile();
    } catch (DETException& e) {
      e.TellUser();
    }
    const std::vector<std::string> shown = vltest::AlertAnswers::Texts("alert");
    vlalert::ClearLog();
    return shown.empty() ? std::string("none") : shown.back();
  };
  const std::string& sentence = vltest::kCannotReadFile;
  EXPECT_EQ(alertFor(settingsText(defaults)),
            "4020 " + sentence + "\u201Cumb_prefs.txt\u201D: The settings do not begin with the word preferences.");
  UmbPreferences wrong = defaults;
  // Written with a header line this time, so the reader gets past the opening word and reaches the
  // pitch.
  wrong.calcPitch = 0;
  EXPECT_EQ(alertFor("# header\n" + settingsText(wrong)),
            "4020 " + sentence + "\u201Cumb_prefs.txt\u201D: The calculation pitch is not above 0.");
  EXPECT_EQ(dialog->GetRecord(), before);
  EXPECT_EQ(plugin.Inputs().calcPitch, defaults.calcPitch);

  // A disk that fills while the file is written: the file of that name stays as it was.
  const std::string old = FileText(file);
  vlfiles::FailNextReplaceAfter(40);
  EXPECT_EQ(ThrownCode([&] { dialog->WriteToFile(); }), kDEErrorErrorWritingFile);
  EXPECT_EQ(FileText(file), old);
  // One entry in the folder means that the failed write left no partial file beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // A wrong latitude: the alert, then the file is saved with the fields read before it.
  Set(*dialog, Settings::kAccuracyItem, "9");
  // The latitude is read before the accuracy, so reading stops here and the 9 does not get into
  // the record. What is saved equals `before`, with its accuracy of 7.
  Set(*dialog, Settings::kLatitudeItem + 1, "75");
  dialog->WriteToFile();
  EXPECT_EQ(AlertText(), ErrorText(*dialog, Settings::kLatitudeError));
  std::istringstream in(FileText(file));
  UmbPreferences saved;
  UmbRegulationAreas table;
  UmbReadPreferenceFile(in, saved, table);
  EXPECT_EQ(saved, before);

  // A cancelled file dialog writes nothing.
  nextPath.clear();
  // Removed first, so that a file found afterwards could only come from the cancelled save.
  fs::remove(file);
  dialog->WriteToFile();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ShadowDialogsTest, TheRegulationDialogShowsAndReadsAnArea) {
  const UmbRegulationAreas table = AreaTable(2);
  Owned<Regulation> dialog = MakeRegulation(table);
  // Areas are counted from 1 in the dialog and its pop-up, but from 0 in the table: ReadArea(1)
  // below fills timeLists[0].
  EXPECT_EQ(dialog->GetCurrentArea(), 1);
  ASSERT_NE(dialog->GetPopup(), nullptr);
  EXPECT_EQ(dialog->GetPopup()->GetValue(), 1);
  EXPECT_EQ(Item(*dialog, Regulation::kFirstTimeItem), "4:00");
  EXPECT_EQ(Item(*dialog, Regulation::kSecondTimeItem), "2:30");
  input.Then([] {
    EXPECT_TRUE(vltest::ScreenMatches(VL_GOLDEN("shadow-regulation-dialog.png")));
    CBureaucrat* front = gCommandTarget;
    if (front) front->DoCommand(cmdCancel);
  });
  EXPECT_EQ(dialog->DoModalDialog(cmdOK), cmdCancel);

  struct Case {
    const char* text;
    std::int16_t expected[3];
  };
  // The cancelled dialog is still usable, as dismissing it does not destroy it. Each text replaces
  // the whole time, so the 30 minutes of "2:30" must not linger; "3" before it checks that missing
  // parts become 0.
  for (const Case& c : {Case{"3", {3, 0, 0}}, Case{"2:30", {2, 30, 0}}, Case{"4:05:30", {4, 5, 30}}}) {
    Set(*dialog, Regulation::kSecondTimeItem, c.text);
    EXPECT_TRUE(dialog->ReadArea(1)) << c.text;
    UmbRegulationAreas edited;
    dialog->GetAreas(edited);
    const shadowlib::UmbDms& t = edited.timeLists[0].times[1];
    EXPECT_EQ(t.degrees, c.expected[0]);
    EXPECT_EQ(t.minutes, c.expected[1]);
    EXPECT_EQ(t.seconds, c.expected[2]);
  }
  struct Bad {
    SInt16 item;
    const char* text;
    SInt16 error;
  };
  // Both distances report through one error item, while each time has its own. "24:30" fails on
  // the whole time and "3:75" on the minutes alone.
  const Bad bad[] = {{Regulation::kFirstTimeItem, "x", Regulation::kFirstTimeError},
                     {Regulation::kFirstTimeItem, "24:30", Regulation::kFirstTimeError},
                     {Regulation::kSecondTimeItem, "", Regulation::kSecondTimeError},
                     {Regulation::kSecondTimeItem, "3:75", Regulation::kSecondTimeError},
                     {Regulation::kFirstDistanceItem, "far", Regulation::kDistanceError},
                     {Regulation::kSecondDistanceItem, "far", Regulation::kDistanceError},
                     {Regulation::kHeightItem, "", Regulation::kHeightError},
                     {Regulation::kHeightItem, "2000000", Regulation::kHeightError},
                     {Regulation::kFirstDistanceItem, "-2000000", Regulation::kDistanceError}};
  for (const Bad& b : bad) {
    // A new dialog for each case, so that the bad text of the one before cannot be the field that
    // gets reported.
    Owned<Regulation> d = MakeRegulation(table);
    Set(*d, b.item, b.text);
    d->DoCommand(cmdOK);
    EXPECT_EQ(d->GetDismissCmd(), 0) << b.text;
    EXPECT_EQ(AlertText(), ErrorText(*d, b.error)) << b.text;
  }
}

TEST_F(ShadowDialogsTest, SwitchingAreasReadsTheShownOneAndNothingReachesThePluginBeforeOK) {
  const UmbRegulationAreas table = AreaTable(2);
  Owned<Regulation> dialog = MakeRegulation(table);
  SInt16 second = 2;
  // A bad height keeps the pop-up and the fields on area 1.
  Set(*dialog, Regulation::kHeightItem, "high");
  // Calls the handler directly with the new value, as the pop-up would on a choice. The shown area
  // is read first, and the switch goes ahead if that succeeds.
  dialog->OnProviderChange(dialog->GetPopup(), kPopupPaneChoice, &second);
  EXPECT_EQ(dialog->GetCurrentArea(), 1);
  EXPECT_EQ(dialog->GetPopup()->GetValue(), 1);
  EXPECT_EQ(AlertText(), ErrorText(*dialog, Regulation::kHeightError));
  // The refused text is replaced by the height the table holds, so "high" does not stay in the
  // field.
  EXPECT_EQ(Item(*dialog, Regulation::kHeightItem), UmbLengthText(plugin, 1.5));

  Set(*dialog, Regulation::kHeightItem, "6");
  Set(*dialog, Regulation::kFirstTimeItem, "1:15");
  Set(*dialog, Regulation::kFirstDistanceItem, "7");
  dialog->OnProviderChange(dialog->GetPopup(), kPopupPaneChoice, &second);
  EXPECT_EQ(dialog->GetCurrentArea(), 2);
  EXPECT_EQ(Item(*dialog, Regulation::kHeightItem), UmbLengthText(plugin, 2.5));
  // The caller's table, its shared arrays included, is untouched.
  EXPECT_EQ(table.levels[0].height, 1.5);
  // The time lists need a copy of their own: if the dialog shared these arrays with the caller,
  // the edit to 1:15 and 7 would show up here.
  EXPECT_EQ(table.timeLists[0].times[0].degrees, 4);
  EXPECT_EQ(table.timeLists[0].distances[0], 5.0);
  UmbRegulationAreas edited;
  // Area 2 is on screen by now, so these values come from the dialog's own table, where the switch
  // stored area 1.
  dialog->GetAreas(edited);
  EXPECT_EQ(edited.levels[0].height, 6.0);
  EXPECT_EQ(edited.timeLists[0].times[0].degrees, 1);
  EXPECT_EQ(edited.timeLists[0].times[0].minutes, 15);
  EXPECT_EQ(edited.timeLists[0].distances[0], 7.0);
}

}  // namespace
