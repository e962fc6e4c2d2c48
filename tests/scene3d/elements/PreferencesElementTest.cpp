// The Preferences element: the model's preferences record read into the model the file is being
// read into, only once a file, and records that do not read failing the element, not the file.
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "elements/D3CustomElements.h"
#include "elements/D3ModelPreferences.h"

using namespace elementtest;

namespace {

// The colours are sums of powers of two, so they survive writing and reading exactly and can be
// compared with EXPECT_EQ. The tests below also search the text form for these very values, such
// as "0.25 0.5 0.75" and "Feet Inches/16", so changing one here means changing it there.
D3ModelPreferences Written() {
  D3ModelPreferences prefs;
  prefs.skyColor = {0.25f, 0.5f, 0.75f};
  prefs.groundColor = {0.5f, 0.25f, 0.125f};
  prefs.groundPlaneVisible = false;
  prefs.skyVisible = true;
  prefs.groundVisible = false;
  prefs.lengthFormat = Format({gFeet, gInches}, Format::kFractions, 16);
  prefs.angleFormat = Format({gDegrees}, Format::kDecimals, 2);
  return prefs;
}

// Colours and flags stay as the constructor leaves them. Both formats differ from those of
// Written, so a record that was applied by mistake shows up.
D3ModelPreferences Defaults() {
  D3ModelPreferences prefs;
  prefs.lengthFormat = Format({gMeters}, Format::kDecimals, 3);
  prefs.angleFormat = Format({gDegrees}, Format::kDecimals, 0);
  return prefs;
}

// Samples some colour channels rather than all of them: red and blue of the sky, green of the
// ground.
void ExpectSame(const D3ModelPreferences& a, const D3ModelPreferences& b) {
  EXPECT_EQ(a.skyColor.r, b.skyColor.r);
  EXPECT_EQ(a.skyColor.b, b.skyColor.b);
  EXPECT_EQ(a.groundColor.g, b.groundColor.g);
  EXPECT_EQ(a.groundPlaneVisible, b.groundPlaneVisible);
  EXPECT_EQ(a.skyVisible, b.skyVisible);
  EXPECT_EQ(a.groundVisible, b.groundVisible);
  EXPECT_TRUE(a.lengthFormat == b.lengthFormat);
  EXPECT_EQ(a.lengthFormat.precision, b.lengthFormat.precision);
  EXPECT_TRUE(a.angleFormat == b.angleFormat);
  EXPECT_EQ(a.angleFormat.precision, b.angleFormat.precision);
}

// A file of one set holding the Preferences element of prefs and a camera kind.
std::string FileWith(D3ModelPreferences* prefs, TQ3FileMode mode) {
  Obj set(Q3Set_New());
  // The element's value is a pointer to the preferences, so the set is given the address of that
  // pointer. The record must therefore outlive the set.
  EXPECT_EQ(Q3Set_Add(set, D3PreferencesElement::Type(), &prefs), kQ3Success);
  // The second element shows whether reading carries on after the Preferences element has been
  // skipped or has failed.
  const std::int32_t kind = 1;
  Q3Set_Add(set, D3CameraKindElement::Type(), &kind);
  return WriteObjects({set.get()}, mode);
}

// Reads the file's one set with the model named as being read.
Obj ReadInto(D3ModelPreferences* model, const std::string& bytes, bool* ok) {
  // The model reaches the element's reader through this global, which the first Preferences
  // element must clear. It is cleared again below in any case, because the model is a local of the
  // calling test and must not be left behind for a later read.
  gModelBeingRead = model;
  std::vector<Obj> objects = ReadObjects(bytes, ok);
  EXPECT_EQ(gModelBeingRead, nullptr) << "taken by the first Preferences element";
  gModelBeingRead = nullptr;
  EXPECT_EQ(objects.size(), 1u);
  return objects.empty() ? Obj() : std::move(objects[0]);
}

}  // namespace

TEST_F(Elements, PreferencesAreReadIntoTheModelBeingRead) {
  D3ModelPreferences source = Written();
  for (TQ3FileMode mode : kModes) {
    SCOPED_TRACE(mode);
    D3ModelPreferences model = Defaults();
    bool ok = false;
    Obj set = ReadInto(&model, FileWith(&source, mode), &ok);
    EXPECT_TRUE(ok);
    ExpectSame(model, source);
    D3ModelPreferences* held = nullptr;
    ASSERT_EQ(Q3Set_Get(set, D3PreferencesElement::Type(), &held), kQ3Success);
    // The set holds the model's own record, not a copy of it: the pointer read back is the address
    // of the local model.
    EXPECT_EQ(held, &model);
  }
  const std::string text = FileWith(&source, kQ3FileModeText);
  // A format is written as its unit names followed by its precision: a slash for fractions, as
  // here, and a point for decimals, as in "Degrees.2".
  EXPECT_NE(text.find("\"Feet Inches/16\" # length format"), std::string::npos) << text;
}

// With no model being read (a second element, or an import) the record is passed over.
TEST_F(Elements, WithNoModelBeingReadPreferencesAreSkippedAndTheReadGoesOn) {
  D3ModelPreferences source = Written();
  for (TQ3FileMode mode : kModes) {
    SCOPED_TRACE(mode);
    bool ok = false;
    Obj set = ReadInto(nullptr, FileWith(&source, mode), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TypesIn(set), std::vector<TQ3ElementType>{D3CameraKindElement::Type()});
  }
  // Two in one set: the first is applied, the second changes nothing.
  std::string text = FileWith(&source, kQ3FileModeText);
  // Cuts the element out from the tab before its name to the end of its closing line; the 2 takes
  // in the bracket and the line end. The copy gets a white sky, so if it were applied the red
  // channel would read 1 instead of 0.25.
  const std::size_t begin = text.find("\tOrrindel:Element:Preferences");
  const std::size_t end = text.find(")\n", begin) + 2;
  std::string second = text.substr(begin, end - begin);
  Replace(&second, "0.25 0.5 0.75", "1 1 1");
  text.insert(end, second);
  D3ModelPreferences model = Defaults();
  bool ok = false;
  Obj set = ReadInto(&model, text, &ok);
  EXPECT_TRUE(ok);
  ExpectSame(model, source);
  D3ModelPreferences* held = nullptr;
  ASSERT_EQ(Q3Set_Get(set, D3PreferencesElement::Type(), &held), kQ3Success);
  EXPECT_EQ(held, &model);
}

TEST_F(Elements, ARecordThatDoesNotReadFailsTheElementAndChangesNothing) {
  D3ModelPreferences source = Written();
  struct Case {
    const char* what;
    std::string from, to;
  };
  const std::string tooLong(2000, 'F');
  // Each replacement is as long as the text it replaces, for instance nine characters for both
  // "Degrees.2" and ".22222222". The sizes stored in the binary form therefore stay right, and it
  // is the string's content that fails.
  const Case cases[] = {
      {"unknown unit", "Feet Inches/16", "Fxet Inches/16"},
      {"no precision", "Feet Inches/16", "Feet Inches/xx"},
      {"no unit", "Degrees.2", ".22222222"},
  };
  for (TQ3FileMode mode : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mode == kQ3FileModeText ? " text" : " binary"));
      std::string bytes = FileWith(&source, mode);
      Replace(&bytes, c.from, c.to);
      D3ModelPreferences model = Defaults();
      bool ok = false;
      Obj set = ReadInto(&model, bytes, &ok);
      // The read as a whole still succeeds with no error posted; the failed element is merely
      // absent from the set, and the model keeps its defaults.
      EXPECT_TRUE(ok);
      ExpectSame(model, Defaults());
      EXPECT_EQ(TypesIn(set), std::vector<TQ3ElementType>{D3CameraKindElement::Type()});
    }
  }
  // A string longer than the reader's buffer.
  std::string text = FileWith(&source, kQ3FileModeText);
  // Done in the text form only, since the string changes length. The result flag is not checked
  // here, just that the model is unchanged and the camera kind still arrives.
  Replace(&text, "\"Degrees.2\"", "\"" + tooLong + "\"");
  D3ModelPreferences model = Defaults();
  bool ok = false;
  Obj set = ReadInto(&model, text, &ok);
  ExpectSame(model, Defaults());
  EXPECT_EQ(TypesIn(set), std::vector<TQ3ElementType>{D3CameraKindElement::Type()});
}

TEST_F(Elements, AnOlderShorterRecordLeavesTheRestUnchanged) {
  D3ModelPreferences source = Written();
  std::string text = FileWith(&source, kQ3FileModeText);
  const std::size_t begin = text.find("# ground color");
  const std::size_t end = text.find("# angle format");
  ASSERT_NE(end, std::string::npos);
  // Removes what follows the ground colour up to and including the angle format's comment: the
  // flags and both formats. The line end after it stays, so the record still closes properly and
  // is simply shorter.
  text.erase(begin + std::string("# ground color").size(), end + std::string("# angle format").size() - begin -
                                                              std::string("# ground color").size());
  D3ModelPreferences model = Defaults();
  bool ok = false;
  Obj set = ReadInto(&model, text, &ok);
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(model.skyColor.g, 0.5f);
  EXPECT_EQ(model.groundColor.b, 0.125f);
  D3ModelPreferences expected = Defaults();
  // Fields the record does not reach keep the values the model had before the read.
  EXPECT_EQ(model.groundPlaneVisible, expected.groundPlaneVisible);
  EXPECT_TRUE(model.lengthFormat == expected.lengthFormat);
  EXPECT_TRUE(Q3Set_Contains(set, D3PreferencesElement::Type()));
}
