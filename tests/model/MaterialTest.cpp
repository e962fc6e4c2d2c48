// The material record: its kinds and defaults, the combined shininess, both text forms and its
// scene objects.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppResources.h"
#include "D3TMaterial.h"
#include "DETException.h"
#include "ModelTestSupport.h"
#include "Q3Core.h"
#include "Q3Scene.h"
#include "Refusal.h"
#include "Resources.h"

namespace {

using modeltest::FileWithText;
using modeltest::WrittenText;

// Fixture for the tests of one material on its own, made without a list (null list pointer).
// ReadText gives the record's id through a pointer and WriteText takes it back as an argument, so
// the helpers carry the id beside the material.
class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with the application's resources installed. MaterialSceneTest builds on
    // this setup too, so what is added here reaches the scene tests as well.
    vlres::InstallApplicationResources();
    savedEntryUnit = gLengthEntryUnit;
    // Texture sizes without a unit mark are read and written in this global unit. With inches,
    // "24" means 2 feet; under another unit the document records in this file would no longer come
    // out as they went in. TearDown puts the earlier unit back because the global outlives the
    // test.
    gLengthEntryUnit = gInches;
  }
  void TearDown() override { gLengthEntryUnit = savedEntryUnit; }

  // A material read from its document record (the text after the word "Material:").
  static std::unique_ptr<D3TMaterial> FromDocument(const std::string& record, SInt32* id) {
    // The starting material is of kind Properties with an empty name, so a record that gives no
    // MaterialType line stays of that kind.
    auto material = std::make_unique<D3TMaterial>(nullptr, D3TMaterial::kProperties, Str255(""));
    std::istringstream in(record);
    material->ReadText(in, id, '\n');
    // A non-fatal check, as a function that returns a value cannot use ASSERT. After a failed read
    // the material is still returned and the test goes on with whatever was read.
    EXPECT_FALSE(in.fail()) << record;
    return material;
  }
  // WriteText begins with a line break and the word "Material:", which FromDocument does not
  // expect. Feeding this text back in therefore needs AfterKeyword first.
  static std::string DocumentText(const D3TMaterial& material, SInt32 id) {
    return WrittenText([&](std::FILE* file) { material.WriteText(file, id); });
  }

  UnitBase savedEntryUnit;
};

// One record of each kind as a document writes it, texture sizes in inches.
const char* const kDocumentRecords[] = {
    "\nMaterial: Oak Floor\n3\nMaterialType: Tiled_Texture\nPictureFile: oak floor.pict\nOpacity: 0.75\n"
    "SpecularReflectivity: 0.25\nSmoothnessExponent: 4.5\nTextureWidthAndHeight: 24, 12\nTextureUnitPref: \"\n",
    "\nMaterial: Map\n4\nMaterialType: Full_Face_Texture\nPictureFile: map.pict\nOpacity: 1\n"
    "SpecularReflectivity: 0\nSmoothnessExponent: 1\nTextureWidthAndHeight: 60, 36\nTextureUnitPref: mi\n",
    "\nMaterial: Logo\n11\nMaterialType: Centered_Texture\nPictureFile: logo.pict\nOpacity: 0.5\n"
    "SpecularReflectivity: 0.99\nSmoothnessExponent: 12.5\nTextureWidthAndHeight: 6, 6\nTextureUnitPref: meters\n",
    "\nMaterial: Brick\n5\nMaterialType: Properties\nColor: 0.65 0.3 0.22\nOpacity: 1\nSpecularReflectivity: 0.05\n"
    "SmoothnessExponent: 1\n",
    "\nMaterial: Lamp\n7\nMaterialType: Spot_Light\nColor: 1 0.9 0.8\nBrightness: 0.5\n"
    "Attentuation: kQ3AttenuationTypeInverseDistance\nInnerHalfAngle: 0.4\nFallOff: kQ3FallOffTypeCosine\n"
    "OuterHalfAngle: 0.6\n",
    "\nMaterial: Bulb\n9\nMaterialType: Point_Light\nColor: 1 1 1\nBrightness: 2\n"
    "Attentuation: kQ3AttenuationTypeInverseDistanceSquared\n",
};

// The record after its "Material:" word, as the document's reader hands it over.
std::string AfterKeyword(const std::string& record) { return record.substr(std::string("\nMaterial:").size()); }

}  // namespace

TEST_F(MaterialTest, TheKindConstructorTakesEachKindsDefaultRecord) {
  // The kinds are numbered 0 to 5: 0 to 2 are the three textures, 3 is Properties, 4 and 5 are the
  // lights. The range checks below depend on this order, so a new kind put in between would shift
  // them.
  for (UInt32 kind = 0; kind < D3TMaterial::kKindCount; ++kind) {
    SCOPED_TRACE(kind);
    D3TMaterial material(nullptr, kind, Str255("Oak"));
    EXPECT_EQ(material.GetKind(), kind);
    EXPECT_EQ(PStrToStd(material.GetName()), "Oak");
    // The constructor uses the one name given for the picture file as well, even for kinds that
    // have no picture.
    EXPECT_EQ(PStrToStd(material.GetPictureFile()), "Oak");
    EXPECT_EQ(material.IsTexture(), kind <= 2);
    EXPECT_EQ(material.IsLight(), kind >= 4);
  }
  D3TMaterial surface(nullptr, D3TMaterial::kProperties, Str255("Plain"));
  EXPECT_FLOAT_EQ(surface.GetColor()[0], 0.8f);
  EXPECT_FLOAT_EQ(surface.GetOpacity(), 1.0f);
  EXPECT_FLOAT_EQ(surface.GetSmoothnessExponent(), 1.0f);
  EXPECT_FLOAT_EQ(surface.GetSpecularReflectivity(), 0.5f);  // shininess 1.05
  D3TMaterial texture(nullptr, D3TMaterial::kTiledTexture, Str255("Tiles"));
  // The default texture is 2 feet wide and shown in feet although the fixture's entry unit is
  // inches: the default record does not follow the unit in force.
  EXPECT_EQ(texture.GetTextureUnit(), gFeet);
  EXPECT_FLOAT_EQ(texture.GetTextureWidth(), 2.0f);
  // A new texture has not yet looked for its picture, while a light counts as done from the start,
  // so nothing searches for a picture on its behalf.
  EXPECT_FALSE(texture.TextureTried());
  D3TMaterial light(nullptr, D3TMaterial::kSpotLight, Str255("Spot"));
  EXPECT_TRUE(light.TextureTried()) << "a light needs no picture";

  try {
    // 6 is the first number past the last kind. The constructor has to throw here, and the error
    // carries the preference file's code although no file is being read.
    D3TMaterial none(nullptr, 6, Str255("Nothing"));
    FAIL() << "a kind above 5 was made";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingMaterialPrefFile);
    EXPECT_EQ(PStrToStd(gErrorMessage), "D3TMaterial::D3TMaterial");
  }
}

// Shininess packs two values into one number: the smoothness in steps of 0.1 and, below that, a
// tenth of the reflectivity. 2.25 splits into 2.2 and the remaining 0.05, which times ten is 0.5.
// In 0.05 the smoothness part is 0, so it is raised to its minimum of 1, while the reflectivity is
// still 0.5.
TEST_F(MaterialTest, ShininessCombinesSmoothnessAndReflectivity) {
  D3TMaterial material(nullptr);
  struct Case {
    double shininess;
    float smoothness, reflectivity;
  } cases[] = {{2.25, 2.2f, 0.5f}, {0.05, 1.0f, 0.5f}, {1.337, 1.3f, 0.37f}, {12.599, 12.5f, 0.99f}, {3.0, 3.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shininess);
    material.SetShininess(c.shininess);
    EXPECT_FLOAT_EQ(material.GetSmoothnessExponent(), c.smoothness);
    EXPECT_FLOAT_EQ(material.GetSpecularReflectivity(), c.reflectivity);
  }
  // Past a float's range the smoothness stays the largest float, and the value written reads back
  // as itself: it no longer became infinite or not a number.
  for (const double huge : {1.1e63, -1.1e63, double(FLT_MAX)}) {
    SCOPED_TRACE(huge);
    material.SetShininess(huge);
    const double written = material.GetShininess();
    ASSERT_TRUE(std::isfinite(written));
    // Setting the value just written must change nothing more, so the comparison below is exact
    // and not within a tolerance. The first setting may clamp; the second may not move the value
    // again.
    material.SetShininess(written);
    EXPECT_EQ(material.GetShininess(), written);
    EXPECT_GE(material.GetSpecularReflectivity(), 0.0f);
  }
  // A reflectivity of 1.0 is written as 0.99.
  std::istringstream in(" Shiny\n1\nMaterialType: Properties\nSpecularReflectivity: 1\nSmoothnessExponent: 2.2\n");
  SInt32 id = 0;
  material.ReadText(in, &id, '\n');
  // 2.2 plus a tenth of 0.99 is 2.299. A full 1.0 would add 0.1 and read back as smoothness 2.3
  // with no reflectivity, which is why the reflectivity stops at 0.99.
  EXPECT_NEAR(material.GetShininess(), 2.299, 1e-9);

  // Every point of the grids survives being written with "%f" and read again, time after time:
  // nothing drifts down a step through the float the values are kept in.
  for (int smooth = 10; smooth < 100; ++smooth) {
    for (int reflect = 0; reflect < 100; ++reflect) {
      // For smooth 22 and reflect 50 this gives (22 + 0.5) * 0.1 = 2.25, that is smoothness 2.2
      // and reflectivity 0.5. The loops cover smoothness 1.0 to 9.9 and reflectivity 0 to 0.99,
      // 9000 pairs in all.
      material.SetShininess((smooth + reflect * 0.01) * 0.1);
      // One pass could hide a loss of a single step; three passes show whether the error grows.
      // Grid values need three decimals and "%f" writes six, so the text itself drops no step.
      for (int pass = 0; pass < 3; ++pass) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", material.GetShininess());
        material.SetShininess(std::strtod(text, nullptr));
      }
      // A fatal check, so that a fault in the rounding stops at the first bad pair instead of
      // reporting thousands of them.
      ASSERT_FLOAT_EQ(material.GetSmoothnessExponent(), float(smooth * 0.1)) << smooth << " " << reflect;
      ASSERT_FLOAT_EQ(material.GetSpecularReflectivity(), float(reflect * 0.01)) << smooth << " " << reflect;
    }
  }
}

TEST_F(MaterialTest, EachKindSurvivesTheDocumentFormExactly) {
  for (const char* record : kDocumentRecords) {
    SCOPED_TRACE(record);
    SInt32 id = 0;
    auto material = FromDocument(AfterKeyword(record), &id);
    // The comparison is byte for byte, so it also fixes the order of the lines, the number format
    // and the spelling of the keywords, "Attentuation" included. Changing any of these in the
    // writer breaks this test.
    EXPECT_EQ(DocumentText(*material, id), record);
  }
  SInt32 id = 0;
  auto oak = FromDocument(AfterKeyword(kDocumentRecords[0]), &id);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(PStrToStd(oak->GetName()), "Oak Floor");
  EXPECT_EQ(PStrToStd(oak->GetPictureFile()), "oak floor.pict");
  // Sizes are held in feet whatever unit they were typed in: 24 / 12 = 2 and 12 / 12 = 1. The
  // texture unit is kept separately and does not scale them.
  EXPECT_FLOAT_EQ(oak->GetTextureWidth(), 2.0f) << "24 inches, kept in feet";
  EXPECT_FLOAT_EQ(oak->GetTextureHeight(), 1.0f);
  EXPECT_EQ(oak->GetTextureUnit(), gInches);
  auto lamp = FromDocument(AfterKeyword(kDocumentRecords[4]), &id);
  // The attenuation and fall-off names are held as QuickDraw 3D's enumeration numbers: inverse
  // distance is 1 and cosine is 3.
  EXPECT_EQ(lamp->GetAttenuation(), 1u);
  EXPECT_EQ(lamp->GetFallOff(), 3u);
  EXPECT_FLOAT_EQ(lamp->GetOuterHalfAngle(), 0.6f);
}

TEST_F(MaterialTest, NamesHoldingZeroBytesSurviveTheDocumentForm) {
  // A formatted print stops at a zero byte: the record lost its name, and the block no longer read.
  using namespace std::string_literals;
  // The s suffix makes the whole joined literal a std::string of its full length. A plain literal
  // turned into a string would end at the first zero byte, and the record would be cut off right
  // after "Material: ".
  const std::string record =
      "\nMaterial: \0Oak\n3\nMaterialType: Tiled_Texture\nPictureFile: oak\0floor.pict\nOpacity: 0.75\n"
      "SpecularReflectivity: 0.25\nSmoothnessExponent: 4.5\nTextureWidthAndHeight: 24, 12\nTextureUnitPref: \"\n"s;
  SInt32 id = 0;
  auto material = FromDocument(AfterKeyword(record), &id);
  EXPECT_EQ(PStrToStd(material->GetName()), "\0Oak"s);
  EXPECT_EQ(PStrToStd(material->GetPictureFile()), "oak\0floor.pict"s);
  // The written text must contain the zero bytes again, so the writer has to go by the names'
  // lengths and not by a terminator.
  EXPECT_EQ(DocumentText(*material, id), record);
}

TEST_F(MaterialTest, TextureSizesPastAFloatStayTheLargestFloatAndReadBack) {
  // An infinite size was written as "inf", which no reader takes.
  SInt32 id = 0;
  auto material = FromDocument(" Huge\n3\nMaterialType: Tiled_Texture\nTextureWidthAndHeight: 1e88, -1e88\n", &id);
  // 1e88 is a valid double but far beyond the largest float, about 3.4e38, even after the division
  // by 12 from inches to feet. Each size is held at the limit of its own sign.
  EXPECT_EQ(material->GetTextureWidth(), FLT_MAX);
  EXPECT_EQ(material->GetTextureHeight(), -FLT_MAX);
  const std::string written = DocumentText(*material, id);
  auto again = FromDocument(AfterKeyword(written), &id);
  // The text written from the clamped sizes must read back to the same text, which shows that the
  // limit survives the conversion from feet to inches and back.
  EXPECT_EQ(DocumentText(*again, id), written);
}

TEST_F(MaterialTest, EachKindSurvivesThePreferenceFormWithinItsGrid) {
  for (const char* record : kDocumentRecords) {
    SCOPED_TRACE(record);
    SInt32 id = 0;
    auto written = FromDocument(AfterKeyword(record), &id);
    const std::string line = WrittenText([&](std::FILE* file) { written->WritePrefLine(file); });
    modeltest::FilePtr file = FileWithText(line);
    // The reading material is a fresh one, and not a copy of the written one, so that the values
    // have to come through the line.
    D3TMaterial read(nullptr);
    SInt32 lineNumber = 1;
    // Read returns 0 when it took a record and -1 at the end of the file. A record it cannot take
    // is reported by an exception instead.
    ASSERT_EQ(read.Read(file.get(), &lineNumber), 0) << line;
    EXPECT_EQ(read.GetKind(), written->GetKind());
    EXPECT_EQ(PStrToStd(read.GetName()), PStrToStd(written->GetName()));
    if (written->IsTexture()) {
      EXPECT_EQ(PStrToStd(read.GetPictureFile()), PStrToStd(written->GetPictureFile()));
      EXPECT_EQ(read.GetTextureUnit(), written->GetTextureUnit());
      EXPECT_FLOAT_EQ(read.GetTextureWidth(), written->GetTextureWidth());
      EXPECT_FLOAT_EQ(read.GetTextureHeight(), written->GetTextureHeight());
    }
    // Textures are left out by the loop's condition, since their preference line has a picture
    // file and sizes but no colour.
    for (int i = 0; i < 3 && !written->IsTexture(); ++i) EXPECT_FLOAT_EQ(read.GetColor()[i], written->GetColor()[i]);
    if (!written->IsLight()) {
      EXPECT_FLOAT_EQ(read.GetOpacity(), written->GetOpacity());
      EXPECT_FLOAT_EQ(read.GetSmoothnessExponent(), written->GetSmoothnessExponent());
      EXPECT_FLOAT_EQ(read.GetSpecularReflectivity(), written->GetSpecularReflectivity());
    } else {
      EXPECT_FLOAT_EQ(read.GetBrightness(), written->GetBrightness());
      EXPECT_EQ(read.GetAttenuation(), written->GetAttenuation());
      // A point light's line ends after its attenuation, and its document record gives no fall-off
      // or angles either. For that kind this check and the two below hold only while both readers
      // leave the same values in those fields.
      EXPECT_EQ(read.GetFallOff(), written->GetFallOff());
      EXPECT_FLOAT_EQ(read.GetInnerHalfAngle(), written->GetInnerHalfAngle());
      EXPECT_FLOAT_EQ(read.GetOuterHalfAngle(), written->GetOuterHalfAngle());
    }
  }
  // Off the grids: the smoothness falls to its 0.1 step (at least 1), the reflectivity to its
  // 0.01 step (at most 0.99).
  struct Case {
    const char* smoothness;
    const char* reflectivity;
    float readSmoothness, readReflectivity;
  } cases[] = {{"1.37", "0.456", 1.3f, 0.45f}, {"0.5", "1", 1.0f, 0.99f}, {"7.99", "0.999", 7.9f, 0.99f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.smoothness);
    SInt32 id = 0;
    // Smoothness and reflectivity share one number on the line, so both are cut to their steps
    // there: 1.37 and 0.456 come back as 1.3 and 0.45, together the shininess 1.345. The values
    // are cut down, not rounded, as 7.99 giving 7.9 shows.
    auto written = FromDocument(std::string(" Grid\n1\nMaterialType: Properties\nSmoothnessExponent: ") + c.smoothness +
                                    "\nSpecularReflectivity: " + c.reflectivity + "\n",
                                &id);
    modeltest::FilePtr file = FileWithText(WrittenText([&](std::FILE* f) { written->WritePrefLine(f); }));
    D3TMaterial read(nullptr);
    SInt32 lineNumber = 1;
    ASSERT_EQ(read.Read(file.get(), &lineNumber), 0);
    EXPECT_FLOAT_EQ(read.GetSmoothnessExponent(), c.readSmoothness);
    EXPECT_FLOAT_EQ(read.GetSpecularReflectivity(), c.readReflectivity);
  }
}

TEST_F(MaterialTest, EveryNameAndPictureFileSurvivesThePreferenceForm) {
  // A name the line would lose made the line malformed, and the materials after it were lost.
  using namespace std::string_literals;
  // The names aim at what the line format itself uses: blanks, quotes, the two comment marks at
  // the start, and zero bytes. The 250 quotes with ".pict" added make exactly 255 characters, the
  // most a Str255 holds, so the limit must count the name's own characters and not any added in
  // writing.
  const std::string names[] = {"Oak",    "Oak Floor",    "\"Quoted\"",         "My \"best\" oak",
                               "a\"b",   "\"",           "# not a comment",    "// nor this",
                               "\0Oak"s, "Oak\0 Floor"s, std::string(250, '"')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SInt32 id = 0;
    auto written = FromDocument(" " + name + "\n1\nMaterialType: Tiled_Texture\nPictureFile: " + name + ".pict\n", &id);
    // Checked first, and fatally, so that a name already lost in the document form is not blamed
    // on the preference line below.
    ASSERT_EQ(PStrToStd(written->GetName()), name);
    const std::string line = WrittenText([&](std::FILE* file) { written->WritePrefLine(file); });
    modeltest::FilePtr file = FileWithText(line);
    D3TMaterial read(nullptr);
    SInt32 lineNumber = 1;
    ASSERT_EQ(read.Read(file.get(), &lineNumber), 0) << line;
    EXPECT_EQ(PStrToStd(read.GetName()), name);
    EXPECT_EQ(PStrToStd(read.GetPictureFile()), name + ".pict");
  }
}

// ReadText has three ways to answer a record that does not fit: it leaves a value unchanged and
// goes on, it sets the stream's fail bit, or it throws for an unknown attenuation or fall-off
// name. Callers have to deal with both the fail bit and the exception.
TEST_F(MaterialTest, DocumentRecordsThatDoNotFit) {
  struct Case {
    const char* what;
    std::string record;
    bool fails;
    // The check also gets the stream, because a reader that takes a word too many would damage the
    // next record without any sign in this material.
    std::function<void(const D3TMaterial&, SInt32 id, std::istream& rest)> check;
  } cases[] = {
      {"none is no material", " none\n12\nnumViews: 1\n", false,
       [](const D3TMaterial&, SInt32 id, std::istream&) { EXPECT_EQ(id, 0); }},
      {"no MaterialType keeps kind 3", " Plain\n2\nnumViews: 1\n", false,
       [](const D3TMaterial& m, SInt32 id, std::istream& rest) {
         EXPECT_EQ(m.GetKind(), D3TMaterial::kProperties);
         EXPECT_EQ(id, 2);
         std::string next;
         rest >> next;
         // To find out that there is no MaterialType line the reader has to look at the next word,
         // and it must put that word back for whoever reads on.
         EXPECT_EQ(next, "numViews:") << "the next record's word stays";
       }},
      {"an unknown kind name fails the stream", " Odd\n2\nMaterialType: Marble\n", true, nullptr},
      {"an empty name fails the stream", " \n2\nMaterialType: Properties\n", true, nullptr},
      {"an id past 32 bits fails the stream", " Big\n4294967297\n", true, nullptr},
      {"a size without a comma changes nothing",
       " T\n2\nMaterialType: Tiled_Texture\nTextureWidthAndHeight: 24 12\nTextureUnitPref: kfeet\n", false,
       [](const D3TMaterial& m, SInt32, std::istream&) {
         EXPECT_FLOAT_EQ(m.GetTextureWidth(), 2.0f);
         EXPECT_EQ(m.GetTextureUnit(), gFeet);
       }},
      {"a size that is no length fails the stream", " T\n2\nMaterialType: Tiled_Texture\nTextureWidthAndHeight: x, 1\n",
       true, nullptr},
      {"sizes with units, kmeters",
       " T\n2\nMaterialType: Tiled_Texture\nTextureWidthAndHeight: 3', 18\"\nTextureUnitPref: kmeters\n", false,
       [](const D3TMaterial& m, SInt32, std::istream&) {
         // A mark on the number overrides the entry unit: 3' is 3 feet and 18" is 1.5 feet,
         // although bare numbers are inches here. The unit named on the TextureUnitPref line sets
         // only the unit kept with the material.
         EXPECT_FLOAT_EQ(m.GetTextureWidth(), 3.0f);
         EXPECT_FLOAT_EQ(m.GetTextureHeight(), 1.5f);
         EXPECT_EQ(m.GetTextureUnit(), gMeters);
       }},
      {"a unit without a name keeps the next record",
       " T\n2\nMaterialType: Tiled_Texture\nTextureUnitPref: \nMaterial: Next\n", false,
       [](const D3TMaterial& m, SInt32, std::istream& rest) {
         // An empty unit name gives the invalid unit, not the default of feet. The reader must
         // stop at the end of its line; skipping blanks freely would take "Material:" as the unit
         // and lose the next record.
         EXPECT_EQ(m.GetTextureUnit(), gInvalidUnit);
         std::string next;
         rest >> next;
         EXPECT_EQ(next, "Material:");
       }},
      {"the record may end the file", " Last\n8\nMaterialType: Point_Light\nBrightness: 3", false,
       [](const D3TMaterial& m, SInt32 id, std::istream&) {
         EXPECT_EQ(id, 8);
         // The number is ended by the end of the text, which sets the stream's end bit. That alone
         // must not count as a failure.
         EXPECT_FLOAT_EQ(m.GetBrightness(), 3.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D3TMaterial material(nullptr, D3TMaterial::kProperties, Str255(""));
    std::istringstream in(c.record);
    // The starting value -1 occurs in no record, so an expected 0 or 2 can only have been stored
    // by the reader.
    SInt32 id = -1;
    material.ReadText(in, &id, '\n');
    // Among the failing cases, the id 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1 and
    // pass for a valid id, so the reader must refuse it.
    EXPECT_EQ(in.fail(), c.fails);
    // The failing cases give no check function: after a failure nothing in the material or the
    // stream's position is relied on there.
    if (c.check) c.check(material, id, in);
  }

  // Names outside the attenuation and fall-off tables stop the reading.
  for (const char* record : {" L\n1\nMaterialType: Spot_Light\nAttentuation: kQ3AttenuationTypeCubic\n",
                             " L\n1\nMaterialType: Spot_Light\nFallOff: Sudden\n"}) {
    SCOPED_TRACE(record);
    D3TMaterial material(nullptr, D3TMaterial::kProperties, Str255(""));
    std::istringstream in(record);
    SInt32 id = 0;
    try {
      material.ReadText(in, &id, '\n');
      ADD_FAILURE() << "the name was taken";
    } catch (const DETException& e) {
      // The name was read whole but is not in the table, so this is an exception and not a failed
      // stream. The tab-separated preference line treats an unknown attenuation name differently
      // and keeps the old value.
      EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingMaterialResource);
    }
  }
  // A record the text ends in before or inside such a name was cut short: it fails where the
  // line begins, as a value cut short does.
  for (const char* record : {" L\n1\nMaterialType: Spot_Light\nAttentuation:",
                             " L\n1\nMaterialType: Spot_Light\nAttentuation: kQ3AttenuationTypeInv",
                             " L\n1\nMaterialType: Spot_Light\nFallOff: kQ3FallOffTypeLin"}) {
    SCOPED_TRACE(record);
    D3TMaterial material(nullptr, D3TMaterial::kProperties, Str255(""));
    std::istringstream in(record);
    SInt32 id = 0;
    material.ReadText(in, &id, '\n');
    EXPECT_TRUE(in.fail());
    // tellg answers -1 as long as the stream is failed, and as an offset that would make substr
    // throw. The bits have to be cleared before asking for the position.
    in.clear();
    std::string rest = std::string(record).substr(std::size_t(in.tellg()));
    // The position may lie before the line break that ends the previous line, so leading blanks
    // and breaks are dropped. What remains must begin with the keyword, which shows the reader
    // went back over the whole line and not just the name.
    rest.erase(0, rest.find_first_not_of(" \n"));
    EXPECT_TRUE(rest.starts_with("Attentuation:") || rest.starts_with("FallOff:")) << rest;
  }
}

// A refused preference record reports itself in five places: the error code, the place in
// gErrorMessage, the short reason, the full sentence for the alert and the line number. The digit
// in gErrorMessage follows the stage: 1 for the name or a missing kind, 2 for textures, 3 for
// Properties, 4 for an unknown kind, 5 for spot lights and 6 for point lights.
TEST_F(MaterialTest, PreferenceRecordsThatDoNotFitNameTheirReasonAndLine) {
  // Held as an array because the data has a zero byte in it: sizeof minus one gives the full
  // length, while a conversion from a plain pointer would stop at that byte.
  static const char kBinary[] = "\x01\x02\xff\xfe\tProperties\t\x80\x00\x7f\n";
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
    SInt32 line;
    const char* why;       // the refusal's reason
    const char* sentence;  // what the alert says was refused (UTF-8)
  } cases[] = {
      {"a texture with five fields", "# head\nOak\tTiled_Texture\toak.pict\t1.05\t1\t2\t2\n", "D3TMaterial::Read.2", 2,
       "a material line lacks a field its kind needs", "The material “Oak” ends before its texture unit."},
      {"a texture unit the table does not have", "\"Roof Tiles\"\tTiled_Texture\troof.pict\t1\t0.2\t2\t2\tinches\n",
       "D3TMaterial::Read.2", 1, "a texture unit name is unknown",
       "The texture unit “inches” of the material “Roof Tiles” is not a unit name the file reads (mm, cm, \", in, ', "
       "feet, ft, kfeet, kmeters, m, meters, km, mi)."},
      {"a picture file with no closing quote", "Oak\tTiled_Texture\t\"oak.pict\t1.05\t1\t2\t2\tin\n",
       "D3TMaterial::Read.2", 1, "a material's file name is unclosed or too long",
       "The picture file “oak.pict?1.05?1?2?2?in” of the material “Oak” has no closing quote or is longer than 255 "
       "characters."},
      {"Properties with a word for a number", "\nWall\tProperties\t1.05\tsolid\t1\t1\t1\n", "D3TMaterial::Read.3", 2,
       "a material field is not a number", "The opacity “solid” of the material “Wall” is not a number."},
      {"a colour beyond a float", "Wall\tProperties\t1.05\t1\t1\t1e300\t1\n", "D3TMaterial::Read.3", 1,
       "a material number is too large", "The green “1e300” of the material “Wall” is larger than a material holds."},
      {"a spot light cut short", "Spot\tSpot_Light\t1\t1\t1\t1\tkQ3AttenuationTypeNone\n", "D3TMaterial::Read.5", 1,
       "a material line lacks a field its kind needs", "The material “Spot” ends before its fall-off."},
      {"a point light with no number", "Bulb\tPoint_Light\tnan\t1\t1\t1\tkQ3AttenuationTypeNone\n",
       "D3TMaterial::Read.6", 1, "a material field is not a number",
       "The brightness “nan” of the material “Bulb” is not a number."},
      {"an unknown kind name", "Wall\tMarble\t1.05\t1\t1\t1\t1\n", "D3TMaterial::Read.4", 1,
       "a material kind is unknown",
       "The kind “Marble” of the material “Wall” is not a kind the file reads (Tiled_Texture, Full_Face_Texture, "
       "Centered_Texture, Properties, Spot_Light, Point_Light)."},
      {"a name and nothing else", "Lonely", "D3TMaterial::Read.1", 1, "a material has no kind",
       "The material “Lonely” has no kind."},
      {"an unclosed quote", "\"Roof Tiles\tProperties\t1.05\t1\t1\t1\t1\n", "D3TMaterial::Read.1", 1,
       "a material name is missing, unclosed or too long",
       "The material name “Roof Tiles?Properties?1.05?1?1?1?1” has no closing quote."},
      {"an empty name", "\"\"\tProperties\t1.05\t1\t1\t1\t1\n", "D3TMaterial::Read.1", 1,
       "a material name is missing, unclosed or too long", "A material name is empty."},
      {"an over-long name", std::string(300, 'x') + "\tProperties\t1.05\t1\t1\t1\t1\n", "D3TMaterial::Read.1", 1,
       "a material name is missing, unclosed or too long",
       "The material name “xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…” is longer than 255 characters."},
      {"binary bytes", std::string(kBinary, sizeof kBinary - 1), "D3TMaterial::Read.3", 1,
       "a material field is not a number", "The shininess “Ä??” of the material “??ˇ˛” is not a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modeltest::FilePtr file = FileWithText(c.text);
    D3TMaterial material(nullptr);
    SInt32 line = 1;
    std::string why;
    // Comment lines at the top are the list's to read; a record reader skips them too.
    try {
      material.Read(file.get(), &line, &why);
      ADD_FAILURE() << "the record was taken";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingMaterialPrefFile);
      EXPECT_EQ(PStrToStd(gErrorMessage), c.reason);
      EXPECT_STREQ(vlcore::LastRefusal(), c.why);
      EXPECT_EQ(MacRomanToUtf8(why), c.sentence);
      EXPECT_EQ(line, c.line);
    }
  }
  // An attenuation name outside its table leaves the attenuation as it was.
  modeltest::FilePtr file = FileWithText("Bulb\tPoint_Light\t1\t1\t1\t1\tkQ3AttenuationTypeCubic\t\n");
  D3TMaterial bulb(nullptr);
  SInt32 line = 1;
  ASSERT_EQ(bulb.Read(file.get(), &line), 0);
  // 0 is "none", the value the new material already had. An unknown name here is neither an error
  // nor a reason to lose the line.
  EXPECT_EQ(bulb.GetAttenuation(), 0u);
  // The trailing tab and line break belong to the record just read, so the next call finds the end
  // and not an empty record.
  EXPECT_EQ(bulb.Read(file.get(), &line), -1);
}

// ReadTabRecord takes the same tab-separated lines from a stream, for the default set, but is
// stricter than Read: an unknown attenuation name raises an error here. The code differs as well,
// so a caller can tell a damaged resource from a damaged preference file.
TEST_F(MaterialTest, DefaultRecordsThatDoNotFitRaiseTheResourceError) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"Wall\tMarble\t1.05\t1\t1\t1\t1\n", "D3TMaterial::ReadMaterialType"},
      {"Spot\tSpot_Light\t1\t1\t1\t1\tkQ3AttenuationTypeCubic\tkQ3FallOffTypeNone\t0.4\t0.6\n",
       "D3TMaterial::ReadAttenuationType"},
      {"Spot\tSpot_Light\t1\t1\t1\t1\tkQ3AttenuationTypeNone\tSudden\t0.4\t0.6\n",
       "D3TMaterial::ReadFallOffTypeStream"},
      {"T\tTiled_Texture\tt.pict\t1\t1\t2\t2\tfurlongs\n", "D3TMaterial::ReadUVUnitStream"},
      {"Wall\tProperties\t1.05\t1\tred\t1\t1\n", "D3TMaterial::ReadColorRGB"},
      {"Wall\tProperties\t1.05\n", "D3TMaterial::Write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    D3TMaterial material(nullptr);
    SInt32 line = 1;
    try {
      material.ReadTabRecord(in, &line);
      ADD_FAILURE() << "the record was taken";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingMaterialResource);
      EXPECT_EQ(PStrToStd(gErrorMessage), c.reason);
    }
  }
  // A name starting with EOF ends a default set.
  std::istringstream in("Wall\tProperties\t1.05\t1\t1\t1\t1\nEOF_of_the_set\n");
  D3TMaterial material(nullptr);
  SInt32 line = 1;
  material.ReadTabRecord(in, &line);
  // The end of the set is told by the stream's fail bit and not by an exception or a return value.
  // A loop over the records must therefore test the stream after each call, before using the
  // material.
  EXPECT_FALSE(in.fail());
  material.ReadTabRecord(in, &line);
  EXPECT_TRUE(in.fail());
}

// ---- Scene objects ----

namespace {

// The scene layer registers the material's element classes; these stand in for its
// registration: object elements hold a reference of their own, the kind is a plain number.
TQ3Status ShareObject(const void* from, void* to) {
  // An object element's data is the object pointer itself, so "from" points to a pointer. Taking a
  // reference lets the set and the giver dispose of the object independently, and a null pointer
  // is passed on as null.
  const TQ3Object object = *static_cast<const TQ3Object*>(from);
  *static_cast<TQ3Object*>(to) = object ? Q3Shared_GetReference(object) : nullptr;
  return kQ3Success;
}
// The old object is released before the new one is shared. The caller must hold its own reference
// to the new one, or replacing an object by itself could destroy it first.
TQ3Status ReplaceObject(const void* from, void* onto) {
  TQ3Object& held = *static_cast<TQ3Object*>(onto);
  if (held) Q3Object_Dispose(held);
  return ShareObject(from, onto);
}
TQ3Status DropObject(void* element) {
  TQ3Object& held = *static_cast<TQ3Object*>(element);
  if (held) Q3Object_Dispose(held);
  // Cleared so that a second deletion of the same element finds null and releases nothing.
  held = nullptr;
  return kQ3Success;
}
// Adding, getting and duplicating all go through ShareObject, so an object got from a set carries
// a reference that the getter has to dispose of.
TQ3XFunctionPointer ObjectElementMethods(TQ3XMethodType method) {
  switch (method) {
    case kQ3XMethodTypeElementCopyAdd:
    case kQ3XMethodTypeElementCopyGet:
    case kQ3XMethodTypeElementCopyDuplicate:
      return reinterpret_cast<TQ3XFunctionPointer>(ShareObject);
    case kQ3XMethodTypeElementCopyReplace:
      return reinterpret_cast<TQ3XFunctionPointer>(ReplaceObject);
    case kQ3XMethodTypeElementDelete:
      return reinterpret_cast<TQ3XFunctionPointer>(DropObject);
    default:
      return nullptr;
  }
}

// Adds a running scene library to MaterialTest and tells the materials that it is there. The
// element classes are not registered in SetUp, because one test needs them absent.
class MaterialSceneTest : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    // The materials ask this hook whether QuickDraw 3D can be used. Left null, they make no scene
    // objects and answer null.
    gQuickDraw3DCheck = []() -> Boolean { return true; };
  }
  void TearDown() override {
    // The classes are unregistered while the library is still running, and the library is closed
    // only afterwards. A test that registered none has an empty list here.
    for (TQ3XObjectClass cls : classes) Q3XObjectHierarchy_UnregisterClass(cls);
    gQuickDraw3DCheck = nullptr;
    Q3Exit();
    MaterialTest::TearDown();
  }
  void RegisterElements() {
    for (const char* name :
         {"Orrindel:Element:MaterialName", "Orrindel:Element:TextureName", "Orrindel:Element:MaterialShader"}) {
      TQ3ElementType type = 0;
      // The library chooses the type number at registration. It is not kept here, since Type looks
      // it up again by name.
      classes.push_back(Q3XElementClass_Register(&type, name, sizeof(TQ3Object), ObjectElementMethods));
    }
    TQ3ElementType type = 0;
    // The kind is a plain number with no reference to count, so no methods are given and the
    // library's own copying of the bytes serves.
    classes.push_back(Q3XElementClass_Register(&type, "Orrindel:Element:MaterialType", sizeof(TQ3Uns32), nullptr));
  }
  static TQ3ElementType Type(const char* name) {
    TQ3ObjectType type = 0;
    Q3ObjectHierarchy_GetTypeFromString(name, &type);
    return type;
  }
  static std::string Text(TQ3StringObject object) {
    char* text = nullptr;
    if (!object || Q3CString_GetString(object, &text) != kQ3Success) return "(none)";
    // The library hands out its own copy of the text, which has to go back to Q3CString_EmptyData,
    // so the characters are copied first. The string object itself stays the caller's to dispose
    // of.
    std::string result = text;
    Q3CString_EmptyData(&text);
    return result;
  }

  std::vector<TQ3XObjectClass> classes;
};

}  // namespace

TEST_F(MaterialSceneTest, TheAttributeSetHoldsKindNamePictureAndTheShaderOfNoLight) {
  RegisterElements();
  struct Case {
    UInt32 kind;
    const char* line;
    bool picture;
  } cases[] = {{D3TMaterial::kProperties, "Brick\tProperties\t1.05\t1\t1\t0\t0\t\n", false},
               {D3TMaterial::kTiledTexture, "Brick\tTiled_Texture\tbrick.pict\t1.05\t1\t2\t2\tfeet\n", true},
               {D3TMaterial::kSpotLight,
                "Brick\tSpot_Light\t1\t1\t1\t1\tkQ3AttenuationTypeNone\tkQ3FallOffTypeNone\t0.4\t0.6\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    modeltest::FilePtr file = FileWithText(c.line);
    D3TMaterial material(nullptr);
    SInt32 line = 1;
    ASSERT_EQ(material.Read(file.get(), &line), 0);
    TQ3AttributeSet set = material.GetAttributeSet();
    ASSERT_NE(set, nullptr);
    // 99 is no kind, so a get that succeeds without storing anything would still be noticed.
    TQ3Uns32 kind = 99;
    ASSERT_EQ(Q3Set_Get(set, Type("Orrindel:Element:MaterialType"), &kind), kQ3Success);
    EXPECT_EQ(kind, c.kind);
    TQ3StringObject name = nullptr;
    ASSERT_EQ(Q3Set_Get(set, Type("Orrindel:Element:MaterialName"), &name), kQ3Success);
    EXPECT_EQ(Text(name), "Brick");
    // Getting the name took a reference through ShareObject, which is given back here.
    Q3Object_Dispose(name);
    EXPECT_EQ(bool(Q3Set_Contains(set, Type("Orrindel:Element:TextureName"))), c.picture);
    // A light has its null illumination shader, which the set leaves out.
    EXPECT_FALSE(Q3Set_Contains(set, Type("Orrindel:Element:MaterialShader")));
    // A second call must return the same set, and it adds a reference of its own. That is why two
    // disposals follow, one for each call.
    EXPECT_EQ(material.GetAttributeSet(), set) << "made once";
    Q3Object_Dispose(set);
    Q3Object_Dispose(set);
  }
}

TEST_F(MaterialSceneTest, WithoutTheElementClassesTheSetIsRefused) {
  D3TMaterial material(nullptr, D3TMaterial::kProperties, Str255("Brick"));
  try {
    // The hook says QuickDraw 3D is present, but the set needs element classes that nobody
    // registered. That must raise an error and not give a set with elements missing.
    material.GetAttributeSet();
    FAIL() << "a set was made without its element classes";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorQD3DInitializationFailed);
  }
  gQuickDraw3DCheck = nullptr;
  D3TMaterial plain(nullptr, D3TMaterial::kProperties, Str255("Plain"));
  EXPECT_FALSE(plain.HasQuickDraw3D());
  // Without QuickDraw 3D a missing set is a normal answer, not an error, so callers have to be
  // ready for null from both getters.
  EXPECT_EQ(plain.GetAttributeSet(), nullptr);
  EXPECT_EQ(plain.GetNameObject(), nullptr);
}

TEST_F(MaterialSceneTest, CopiesShareTheSceneObjectsByReference) {
  auto source = std::make_unique<D3TMaterial>(nullptr, D3TMaterial::kSpotLight, Str255("Lamp"));
  TQ3StringObject name = source->GetNameObject();
  ASSERT_NE(name, nullptr);
  // The count already includes the reference that GetNameObject gave this test. The later checks
  // are relative to it, so they do not depend on how many the material holds.
  const TQ3Uns32 before = Q3Shared_GetReferenceCount(name);
  D3TMaterial copy(*source);
  EXPECT_EQ(Q3Shared_GetReferenceCount(name), before + 1);
  D3TMaterial assigned(nullptr);
  // Assigned from the copy and not from the source, so that a shared object can be passed on a
  // second time; each material holds one reference.
  assigned = copy;
  EXPECT_EQ(Q3Shared_GetReferenceCount(name), before + 2);
  source.reset();
  // Of the two references added, the destroyed source takes its own away: +2 becomes +1. The
  // object must live on for the copies.
  EXPECT_EQ(Q3Shared_GetReferenceCount(name), before + 1);
  TQ3StringObject copied = copy.GetNameObject();
  EXPECT_EQ(copied, name);
  EXPECT_EQ(Text(copied), "Lamp");
  // Both references the test was given, this one and the first, go back here. The materials drop
  // theirs at the end of the test body, before TearDown closes the library.
  Q3Object_Dispose(copied);
  Q3Object_Dispose(name);
}
