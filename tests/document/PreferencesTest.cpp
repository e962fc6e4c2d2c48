/*
 * Checks the settings of a document, CPreferences, from four sides: the defaults of a new
 * document, the static conversions behind names and menus, the settings block as text, and the
 * refusal of bad input and failed writes. Most tests make a document, then either write its block
 * to memory with WrittenHeaderLines or feed lines through ReadSettings, and look at the getters
 * afterwards. Lengths are held in feet whatever unit the text uses, so the unit line has to be
 * read before the lengths that depend on it. The formats and entry units in force are globals that
 * a document publishes, which is why several tests check them beside the document's own values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "CPreferences.h"
#include "DETException.h"
#include "DocumentTestSupport.h"
#include "VLUser3DObject.h"

namespace {

// Maps each keyword to the line number that ReadHeaderLines takes as its second argument. The
// numbers are written out here, so they have to stay in step with the line constants of
// CPreferences; a wrong one would send a value to another setting.
const std::map<std::string, SInt32> kSettingsKeywords = {
    {"LengthUnits:", 1},           {"AngleUnits:", 2},        {"SnapToHandleDistance:", 3},
    {"ViewRotateFactor:", 4},      {"ViewMoveFactor:", 5},    {"RotationConstraint:", 6},
    {"RotationPrecision:", 7},     {"BackgroundGridSizeAndSpacing:", 8}, {"SnapGridSpacing:", 9},
    {"WallifyThickness:", 10},     {"SectionPoint:", 11},     {"CircleFaceting:", 12},
    {"PerspLinkedWithAxon:", 13},  {"GroupWithoutPrompting:", 14}, {"SunStudyWidthAndHeight:", 15},
    {"SunStudyFrameCount:", 16},   {"SunStudyQuickTime:", 17}, {"SunStudyPICT:", 18},
    {"SunStudyStartTime:", 19},    {"SunStudyEndTime:", 20}};

// The settings block as a document writes it.
std::string WrittenHeaderLines(VLDocument* document, double writeFactor = 1.0) {
  // open_memstream sets text and size for good only when the stream is flushed or closed, so the
  // string is built after fclose. The buffer then belongs to the caller and is released with free.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  document->GetPreferences()->WriteHeaderLines(file, document, writeFactor);
  std::fclose(file);
  std::string result(text, size);
  std::free(text);
  return result;
}

// Reads settings lines as the document's reader does: a keyword, then the rest through the
// preferences. False at the first line that leaves the stream failed.
bool ReadSettings(VLDocument* document, const std::string& text, char delimiter = '\n') {
  std::istringstream in(text);
  std::string word;
  // Extraction skips all white space, so the empty lines between the groups of a written block,
  // and line ends left over from the line before, are not taken for keywords.
  while (in >> word) {
    auto found = kSettingsKeywords.find(word);
    if (found == kSettingsKeywords.end()) return false;
    // The call has to use up the whole rest of the line; whatever it left would be read as the
    // next keyword, and the lookup above would end the reading with false.
    document->GetPreferences()->ReadHeaderLines(in, found->second, delimiter, document);
    // Only a failed stream counts. Reaching the end of the input while reading a value sets eof
    // alone, so a last line without a line end still succeeds.
    if (in.fail()) return false;
  }
  return true;
}

}  // namespace

using PreferencesFixture = DocumentFixture;

// These values are the starting point of the other tests: where a refused line must change
// nothing, they compare with the numbers checked here.
TEST_F(PreferencesFixture, ANewDocumentHasTheDefaultSettings) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  CPreferences* preferences = document->GetPreferences();
  EXPECT_EQ(preferences->GetSnapToHandleDistance(), 2.0);
  EXPECT_EQ(preferences->GetViewRotateFactor(), 20.0);
  EXPECT_EQ(preferences->GetViewMoveFactor(), 20.0);
  EXPECT_EQ(preferences->GetRotationConstraint(), 45.0);
  EXPECT_EQ(preferences->GetRotationPrecision(), 0.5);
  EXPECT_EQ(preferences->GetCircleFaceting(), 16);
  EXPECT_EQ(preferences->GetPerspLinkedWithAxon(), 0);
  EXPECT_EQ(preferences->GetGroupWithoutPrompting(), 0);
  SunStudySettings sun;
  // Only the fields that differ from the struct's own initial values are set. The comparison below
  // takes in the whole struct, so the minutes and the PICT flag are checked too.
  sun.imageHeight = 200;
  sun.imageWidth = 200;
  sun.frameCount = 3;
  sun.quickTime = 1;
  sun.startHour = 11;
  sun.endHour = 13;
  EXPECT_EQ(preferences->GetSunStudy(), sun);
  // String 2 of list 2700 names the length format; files are read in feet all the same.
  EXPECT_EQ(preferences->GetLengthFormat(), app->GetFeetAndInchesFormat());
  EXPECT_EQ(preferences->GetAngleFormat(), app->GetAngleFormats()[0]);
  EXPECT_EQ(preferences->GetLengthUnit(), gFeet);
  // The document publishes its formats and their first units.
  EXPECT_EQ(gLengthFormat, app->GetFeetAndInchesFormat());
  EXPECT_EQ(gLengthEntryUnit, gFeet);
  EXPECT_EQ(gAngleEntryUnit, gDegrees);
}

// An unknown name is not an error: the lookup still gives a usable format, feet. A misspelt name
// in the resource therefore shows up as feet and not as a failure.
TEST_F(PreferencesFixture, LengthFormatsByTheirNames) {
  struct Case {
    const char* name;
    const Format* format;
  } cases[] = {
      {"miles", &app->GetMilesFormat()},
      {"feet", &app->GetFeetFormat()},
      {"decimalFeet", &app->GetFeetFormat()},
      {"feetAndInches", &app->GetFeetAndInchesFormat()},
      {"feetAndFractionalInches", &app->GetFeetAndFractionalInchesFormat()},
      {"inches", &app->GetInchesFormat()},
      {"decimalInches", &app->GetInchesFormat()},
      {"fractionalInches", &app->GetFractionalInchesFormat()},
      {"kilometers", &app->GetKilometersFormat()},
      {"meters", &app->GetMetersFormat()},
      {"centimeters", &app->GetCentimetersFormat()},
      {"millimeters", &app->GetMillimetersFormat()},
      // Whole strings only, case and all; anything else is feet.
      {"Meters", &app->GetFeetFormat()},
      {"meters ", &app->GetFeetFormat()},
      {"", &app->GetFeetFormat()},
  };
  for (const Case& c : cases) EXPECT_EQ(CPreferences::LengthFormatNamed(Str255(c.name)), *c.format) << c.name;
}

TEST_F(PreferencesFixture, RotationMenusBothWays) {
  const double constraints[] = {90, 60, 45, 30, 22.5, 20, 15, 12, 10, 9, 8, 6, 5, 4, 3, 2, 1};
  // Menu items count from 1 and the array from 0, hence item - 1. Each angle is checked in both
  // directions, so the two functions must list the same angles in the same order.
  for (SInt16 item = 1; item <= 17; ++item) {
    EXPECT_EQ(CPreferences::RotationConstraintOfItem(item), constraints[item - 1]);
    EXPECT_EQ(CPreferences::ItemOfRotationConstraint(constraints[item - 1]), item);
  }
  // The two fallbacks differ: an item outside the menu gives the default 45 degrees, but an angle
  // outside the menu gives item 1, which means 90. So 7.5 turned into an item and back comes out
  // as 90, and a caller must not store the result of such a round trip.
  for (SInt16 item : {0, 18, -1}) EXPECT_EQ(CPreferences::RotationConstraintOfItem(item), 45.0);
  for (double angle : {7.5, 0.0, 22.50001}) EXPECT_EQ(CPreferences::ItemOfRotationConstraint(angle), 1);

  const double precisions[] = {0.5, 1.0, 2.0, 5.0};
  for (SInt16 item = 1; item <= 4; ++item) {
    EXPECT_EQ(CPreferences::RotationPrecisionOfItem(item), precisions[item - 1]);
    EXPECT_EQ(CPreferences::ItemOfRotationPrecision(precisions[item - 1]), item);
  }
  // Here both fallbacks agree, as item 1 is also the default of 0.5; 0.25 gives item 1 and would
  // come back as 0.5.
  for (SInt16 item : {0, 5}) EXPECT_EQ(CPreferences::RotationPrecisionOfItem(item), 0.5);
  EXPECT_EQ(CPreferences::ItemOfRotationPrecision(0.25), 1);
}

TEST_F(PreferencesFixture, SettingsBlockOfANewDocument) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  // The text is compared whole, so order, blank lines and number formatting all count. The units
  // come first because the lengths after them are read in that unit. The grid is written with its
  // full size, 50, while the document holds half of it, 25. No line is written for
  // GroupWithoutPrompting.
  EXPECT_EQ(WrittenHeaderLines(document),
            "\n"
            "LengthUnits: Feet Inches.2\n"
            "AngleUnits: Degrees.2\n"
            "BackgroundGridSizeAndSpacing: 50, 5\n"
            "SectionPoint: 0 0 0\n"
            "SnapGridSpacing: 0.5\n"
            "\n"
            "SnapToHandleDistance: 2\n"
            "WallifyThickness: 0.5\n"
            "CircleFaceting: 16\n"
            "RotationConstraint: 45\n"
            "RotationPrecision: 0.5\n"
            "PerspLinkedWithAxon: 0\n"
            "ViewRotateFactor: 20\n"
            "ViewMoveFactor: 20\n"
            "\n"
            "SunStudyWidthAndHeight: 200, 200\n"
            "SunStudyFrameCount: 3\n"
            "SunStudyQuickTime: 1\n"
            "SunStudyPICT: 0\n"
            "SunStudyStartTime: 11:00\n"
            "SunStudyEndTime: 13:00\n");
}

TEST_F(PreferencesFixture, SectionPointIsWrittenTimesTheFactorWithTinyComponentsAsZero) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  const Vector3d offset{3.0, 5e-7, -2.5};
  // The plane starts at 0 0 0, so the move makes the offset its reference point. With the factor
  // 12 the components become 36, 0.000006 and -30, and the middle one has to appear as a plain 0
  // instead of a number with an exponent.
  document->GetSectionPlane()->Move(&offset);
  const std::string text = WrittenHeaderLines(document, 12.0);
  EXPECT_NE(text.find("SectionPoint: 36 0 -30\n"), std::string::npos) << text;

  // Read back in a file in inches, the point lands where it was.
  ASSERT_TRUE(ReadSettings(document, "LengthUnits: Inches.2\nSectionPoint: 12 24 36\n"));
  Vector3d point;
  document->GetSectionPlane()->GetReferencePoint(&point);
  // The unit line came first, so 12, 24 and 36 are taken as inches and stored as 1, 2 and 3 feet.
  // The factor used for writing plays no part in reading.
  EXPECT_DOUBLE_EQ(point.x, 1.0);
  EXPECT_DOUBLE_EQ(point.y, 2.0);
  EXPECT_DOUBLE_EQ(point.z, 3.0);
}

TEST_F(PreferencesFixture, MetersDocumentWritesInMetersAndReadsBackInMeters) {
  // This has to come before NewDocument, which takes its defaults from the list. The second
  // string, "meters", is the one that names the length format.
  OverrideStringList(CPreferences::kDefaultStrings, {"feet", "meters", "50", "5", "0.5", "5", "0.5", "1"});
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  CPreferences* preferences = document->GetPreferences();
  EXPECT_EQ(preferences->GetLengthFormat(), app->GetMetersFormat());
  EXPECT_EQ(gLengthEntryUnit, gMeters);
  // The unit files are read in stays feet until a "LengthUnits:" line is read.
  EXPECT_EQ(preferences->GetLengthUnit(), gFeet);

  // The factor is meters per foot, 0.3048. So the grid's 50 and 5 feet become 15.24 and 1.524, the
  // snap distance of 2 feet becomes 0.6096, and the view move factor of 20 feet becomes 6.096.
  const std::string text = WrittenHeaderLines(document, gFeet.Ratio(gMeters));
  EXPECT_NE(text.find("LengthUnits: Meters.3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("BackgroundGridSizeAndSpacing: 15.24, 1.524\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SnapToHandleDistance: 0.6096\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ViewMoveFactor: 6.096\n"), std::string::npos) << text;

  // A second document reads the block: lengths come back in feet.
  VLDocument* other = NewDocument();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ReadSettings(other, text)) << text;
  CPreferences* read = other->GetPreferences();
  // The second document starts with the format meters as well, since the list is still replaced,
  // but with feet as its reading unit. Only the "LengthUnits:" line can have changed that to
  // meters.
  EXPECT_EQ(read->GetLengthUnit(), gMeters);
  EXPECT_EQ(read->GetLengthFormat(), app->GetMetersFormat());
  // The lengths went through a decimal text and two conversions, so they are compared with a
  // tolerance and not exactly.
  EXPECT_NEAR(read->GetSnapToHandleDistance(), 2.0, 1e-12);
  EXPECT_NEAR(read->GetViewMoveFactor(), 20.0, 1e-12);
  double halfSize = 0.0;
  double spacing = 0.0;
  other->GetBackgroundGrid(&halfSize, &spacing);
  // The line holds the full size: 15.24 meters are 50 feet, and half of that is stored.
  EXPECT_NEAR(halfSize, 25.0, 1e-12);
  EXPECT_NEAR(spacing, 5.0, 1e-12);
  EXPECT_NEAR(other->GetSnapGridSpacing(), 0.5, 1e-12);
  EXPECT_NEAR(other->GetWallThickness(), 0.5, 1e-12);
  // Reading "LengthUnits:" made the format the one in force.
  EXPECT_EQ(gLengthFormat, app->GetMetersFormat());
  EXPECT_EQ(gLengthEntryUnit, gMeters);
}

TEST_F(PreferencesFixture, SettingsLinesSetTheirSettings) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  CPreferences* p = document->GetPreferences();
  // All rows run on the same document, one after the other, so each starts from what the rows
  // before it left. A row that changes a format affects the reading of later ones; the one that
  // changes the angle format stands last.
  struct Case {
    const char* lines;
    // Captures the document and its preferences by reference and is called after the row's lines
    // have been read, so it sees the new values.
    std::function<bool()> holds;
  } cases[] = {
      {"SnapToHandleDistance: 6\"", [&] { return p->GetSnapToHandleDistance() == 0.5; }},
      {"SnapToHandleDistance: 3", [&] { return p->GetSnapToHandleDistance() == 3.0; }},
      {"ViewRotateFactor: 0.5 rad", [&] { return std::abs(p->GetViewRotateFactor() - 28.64788975654116) < 1e-9; }},
      {"ViewMoveFactor: 12", [&] { return p->GetViewMoveFactor() == 12.0; }},
      {"RotationConstraint: 7.5", [&] { return p->GetRotationConstraint() == 7.5; }},
      {"RotationPrecision: 2", [&] { return p->GetRotationPrecision() == 2.0; }},
      {"CircleFaceting: 24", [&] { return p->GetCircleFaceting() == 24; }},
      {"PerspLinkedWithAxon: 1", [&] { return p->GetPerspLinkedWithAxon() == 1; }},
      // Read although no writer writes it.
      {"GroupWithoutPrompting: 1", [&] { return p->GetGroupWithoutPrompting() == 1; }},
      {"SunStudyWidthAndHeight: 640 , 480", [&] {
         // Width comes before height in the text. Blanks around the comma are accepted, and the
         // next row shows that a blank alone can stand in for it.
         return p->GetSunStudy().imageWidth == 640 && p->GetSunStudy().imageHeight == 480;
       }},
      {"SunStudyWidthAndHeight: 320 240", [&] {
         return p->GetSunStudy().imageWidth == 320 && p->GetSunStudy().imageHeight == 240;
       }},
      {"SunStudyFrameCount: 12", [&] { return p->GetSunStudy().frameCount == 12; }},
      {"SunStudyQuickTime: 0\nSunStudyPICT: 1", [&] { return p->GetSunStudy().quickTime == 0 && p->GetSunStudy().pict == 1; }},
      {"SunStudyStartTime: 08:05\nSunStudyEndTime: 17 : 30", [&] {
         const SunStudySettings& s = p->GetSunStudy();
         return s.startHour == 8 && s.startMinute == 5 && s.endHour == 17 && s.endMinute == 30;
       }},
      // The end of the day, as the study dialog takes it and the document writes it.
      {"SunStudyStartTime: 00:00\nSunStudyEndTime: 24:00", [&] {
         const SunStudySettings& s = p->GetSunStudy();
         return s.startHour == 0 && s.startMinute == 0 && s.endHour == 24 && s.endMinute == 0;
       }},
      {"WallifyThickness: 8\"", [&] { return std::abs(document->GetWallThickness() - 8.0 / 12.0) < 1e-12; }},
      {"SnapGridSpacing: 1' 6\"", [&] { return document->GetSnapGridSpacing() == 1.5; }},
      {"AngleUnits: Degrees Minutes.0\nRotationConstraint: 30\xA1 15'", [&] {
         // The first line selects the second angle format, in which 30 degrees 15 minutes is 30 +
         // 15/60 = 30.25. The blank after \xA1 in the literal is needed: digits straight after it
         // would be taken as part of the hex escape.
         return p->GetAngleFormat() == app->GetAngleFormats()[1] && p->GetRotationConstraint() == 30.25;
       }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ReadSettings(document, c.lines)) << c.lines;
    EXPECT_TRUE(c.holds()) << c.lines;
  }
}

TEST_F(PreferencesFixture, BackgroundGridWithoutCommaChangesNothing) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  // The line without a comma is passed over without failing the stream, unlike the bad grid values
  // in the test of refused settings. The second line is there to show that the reader stands at
  // the next keyword afterwards.
  ASSERT_TRUE(ReadSettings(document, "BackgroundGridSizeAndSpacing: 80\nCircleFaceting: 8\n"));
  double halfSize = 0.0;
  double spacing = 0.0;
  document->GetBackgroundGrid(&halfSize, &spacing);
  EXPECT_EQ(halfSize, 25.0);
  EXPECT_EQ(spacing, 5.0);
  // The reading went on after it.
  EXPECT_EQ(document->GetPreferences()->GetCircleFaceting(), 8);

  ASSERT_TRUE(ReadSettings(document, "BackgroundGridSizeAndSpacing: 80, 10\n"));
  document->GetBackgroundGrid(&halfSize, &spacing);
  // 80 is the full size, so the half size is 40, and the model box below reaches from -40 to 40.
  EXPECT_EQ(halfSize, 40.0);
  EXPECT_EQ(spacing, 10.0);
  // The model box follows the grid.
  EXPECT_EQ(document->GetModelBox()[0], -40.0);
  EXPECT_EQ(document->GetModelBox()[4], 40.0);
}

// A value that cannot be read, or lies outside what the setting can hold, is refused: the stream
// fails where the value starts, and the setting keeps its value.
TEST_F(PreferencesFixture, OutOfRangeOrUnreadableSettingsAreRefused) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  CPreferences* p = document->GetPreferences();
  // A copy taken before any row runs, so that the settings can be compared as a whole at the end.
  const SunStudySettings sun = p->GetSunStudy();
  // Where a value has several parts, the failing position depends on the setting. Sizes and times
  // of the sun study and the section point fail at the part that is wrong, as "40000" or "60"; the
  // background grid is refused as a whole, from its first number.
  struct Case {
    const char* line;
    const char* restAt;  // what the stream holds from where it failed
  } cases[] = {
      {"CircleFaceting: 70000", "70000"},
      {"CircleFaceting: 0", "0"},
      {"CircleFaceting: -16", "-16"},
      {"CircleFaceting: 32766", "32766"},
      {"CircleFaceting: 2", "2"},
      {"CircleFaceting: 10921", "10921"},
      {"CircleFaceting: many", "many"},
      {"PerspLinkedWithAxon: 2", "2"},
      {"GroupWithoutPrompting: -1", "-1"},
      {"SunStudyQuickTime: 5", "5"},
      {"SunStudyPICT: 99999", "99999"},
      {"SunStudyFrameCount: 0", "0"},
      {"SunStudyWidthAndHeight: 0, 200", "0, 200"},
      {"SunStudyWidthAndHeight: 200, 40000", "40000"},
      {"SunStudyStartTime: 25:00", "25:00"},
      {"SunStudyStartTime: -1:00", "-1:00"},
      {"SunStudyEndTime: 13:60", "60"},
      {"SnapToHandleDistance: 3 apples", "3 apples"},
      {"RotationConstraint: 7.5 meters", "7.5 meters"},
      {"LengthUnits: Degrees.2", "Degrees.2"},
      {"AngleUnits: Feet.2", "Feet.2"},
      {"BackgroundGridSizeAndSpacing: 50, 0", "50, 0"},
      {"BackgroundGridSizeAndSpacing: 50, x", "50, x"},
      {"BackgroundGridSizeAndSpacing: 50, -5", "50, -5"},
      // More lines than a grid's 16-bit point count holds.
      {"BackgroundGridSizeAndSpacing: 10000, 1", "10000, 1"},
      {"SnapGridSpacing: 0", "0"},
      {"SnapGridSpacing: -1", "-1"},
      {"SectionPoint: 1 2 z", "z"},
  };
  for (const Case& c : cases) {
    // The rows do not go through ReadSettings, because the stream itself is needed afterwards to
    // see where the reading stopped.
    std::istringstream in(c.line);
    std::string keyword;
    in >> keyword;
    p->ReadHeaderLines(in, kSettingsKeywords.at(keyword), '\n', document);
    EXPECT_TRUE(in.fail()) << c.line;
    // A failed stream gives no more characters, so the state has to be cleared before getline can
    // fetch what is left.
    in.clear();
    std::string rest;
    std::getline(in, rest);
    // Leading blanks are dropped, so it makes no difference whether the reader had already passed
    // the one after the keyword.
    EXPECT_EQ(rest.substr(rest.find_first_not_of(' ')), c.restAt) << c.line;
  }
  // Checked once after all rows: they share the document, so a value stored by any of them and not
  // put back would show here.
  EXPECT_EQ(p->GetCircleFaceting(), 16);
  EXPECT_EQ(p->GetPerspLinkedWithAxon(), 0);
  EXPECT_EQ(p->GetGroupWithoutPrompting(), 0);
  EXPECT_EQ(p->GetSunStudy(), sun);
  EXPECT_EQ(p->GetSnapToHandleDistance(), 2.0);
  EXPECT_EQ(p->GetRotationConstraint(), 45.0);
  EXPECT_EQ(p->GetLengthFormat(), app->GetFeetAndInchesFormat());
  EXPECT_EQ(document->GetSnapGridSpacing(), 0.5);
  double halfSize = 0.0;
  double spacing = 0.0;
  document->GetBackgroundGrid(&halfSize, &spacing);
  // An accepted grid row would have left a spacing of 0, -5 or 1 in place of 5.
  EXPECT_EQ(spacing, 5.0);
}

TEST_F(PreferencesFixture, LineEndsOfEveryPlatform) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  CPreferences* p = document->GetPreferences();
  // Windows lines (CR LF), Macintosh lines (CR) and a last line without an end.
  ASSERT_TRUE(ReadSettings(document, "ViewMoveFactor: 7\r\nSnapToHandleDistance: 4\r\n"));
  // The delimiter is the line feed here, so the carriage return stays at the end of the value's
  // text, and the value has to be read in spite of it.
  EXPECT_EQ(p->GetViewMoveFactor(), 7.0);
  EXPECT_EQ(p->GetSnapToHandleDistance(), 4.0);
  ASSERT_TRUE(ReadSettings(document, "ViewMoveFactor: 9\rRotationPrecision: 1\r", '\r'));
  // With the carriage return as delimiter the first line ends before RotationPrecision, which is
  // then found as a keyword of its own.
  EXPECT_EQ(p->GetViewMoveFactor(), 9.0);
  EXPECT_EQ(p->GetRotationPrecision(), 1.0);
  ASSERT_TRUE(ReadSettings(document, "ViewMoveFactor: 11"));
  EXPECT_EQ(p->GetViewMoveFactor(), 11.0);
  // A setting without its value at the end of the input is refused.
  EXPECT_FALSE(ReadSettings(document, "ViewMoveFactor: "));
  EXPECT_FALSE(ReadSettings(document, "CircleFaceting:"));
  EXPECT_EQ(p->GetViewMoveFactor(), 11.0);
  // A line longer than 255 characters is refused rather than cut.
  EXPECT_FALSE(ReadSettings(document, "ViewMoveFactor: 1" + std::string(300, '0') + "\n"));
  // Cut at 255 characters the line would still hold a 1 with many zeros, a number that parses, so
  // a silent cut could store a wrong value.
  EXPECT_EQ(p->GetViewMoveFactor(), 11.0);
}

TEST_F(PreferencesFixture, WriteFailuresThrowTheHeaderContext) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  // A disk that is full at once.
  std::FILE* full = std::fopen("/dev/full", "w");
  // /dev/full is a Linux device that can be opened but refuses every write for lack of space.
  ASSERT_NE(full, nullptr);
  // Without buffering, each write reaches the device at once and fails inside WriteHeaderLines.
  // With a buffer the short block could be accepted and the error appear only at fclose, after the
  // call has returned. setvbuf has to come before any output to the stream.
  std::setvbuf(full, nullptr, _IONBF, 0);
  try {
    document->GetPreferences()->WriteHeaderLines(full, document, 1.0);
    // Reached only when nothing was thrown. It records the failure without leaving the test, so
    // the file is still closed.
    ADD_FAILURE() << "no error";
  } catch (DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
    EXPECT_EQ(e.GetOSError(), ioErr);
  }
  std::fclose(full);

  // A unit that cannot be converted: nothing is written.
  gLengthEntryUnit = gInvalidUnit;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  try {
    document->GetPreferences()->WriteHeaderLines(file, document, 1.0);
    ADD_FAILURE() << "no error";
  } catch (DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
    EXPECT_EQ(gErrorMessage.Std(), "VLDocument::WriteHeader");
  }
  std::fclose(file);
  // fclose has brought size up to date. Zero means the unit was found unusable before the first
  // character went out, so a failure of this kind leaves no partial block behind.
  EXPECT_EQ(size, 0u);
  std::free(text);
}
