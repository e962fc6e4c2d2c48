/*
 * Checks the text that Measurement::Write puts on a stream and that ToString puts in a caller's
 * buffer. A Format gives the units from large to small, the style of the last number and its
 * precision. Fixed rows pin down signs, fractions, carries and odd formats; later tests read
 * written text back through Parse and hold ToString to the stream's output. Writing goes through
 * the global gCurrentUnitToNameTable, so two tests also check that it is back at gDisplayNameTable
 * afterwards, even when a call threw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Format.h"
#include "Measurement.h"
#include "NameToUnitTable.h"
#include "UnitToNameTable.h"

namespace {

// Each call gets a new stream, because Write leaves its notation and precision behind on the one
// it is given.
std::string Written(const Measurement& m, const Format& f, const UnitToNameTable& names = gShortNameTable) {
  std::ostringstream out;
  Measurement::Write(m, out, f, names);
  return out.str();
}

// Whole feet, then inches to the nearest sixteenth; 5.2604 ft leaves 3.1248 in, and 0.1248·16 =
// 1.9968 rounds to 2 sixteenths, written as 1/8.
const Format kFeetInchesSixteenths({gFeet, gInches}, Format::kFractions, 16);

}  // namespace

TEST(MeasurementWrite, DecimalsFractionsAndUnits) {
  const Format inches2({gInches}, Format::kDecimals, 2);
  const Format meters2({gMeters}, Format::kDecimals, 2);
  const Format inches32({gInches}, Format::kFractions, 32);
  const Format dms({gDegrees, gMinutes, gSeconds}, Format::kDecimals, 0);
  Format squareInches = kFeetInchesSixteenths;
  // Works on a copy, since the shared constant must keep its feet and inches. The result is a
  // single squared unit: 2 square feet come out as 2·144 = 288.
  squareInches.ReduceToLastUnit(2);
  // A few rows fix choices that are easy to change by accident. Negative zero gets no sign, but
  // -0.001 keeps its sign even though its digits round to 0.00. Fractions are only halved while
  // both parts are even, so 6/12 becomes 3/6 and 5/10 stays. Infinity and NaN stop after the first
  // unit's name, with no inches behind them.
  struct Case {
    Measurement m;
    Format f;
    std::string expected;
  } cases[] = {
      {{5.2604, gFeet}, kFeetInchesSixteenths, "5'3 1/8\""},  // 2 sixteenths reduced to one eighth
      {{5.25, gFeet}, kFeetInchesSixteenths, "5'3\""},
      {{0.5, gInches}, kFeetInchesSixteenths, "0'1/2\""},
      {{-(5 + 3.5 / 12), gFeet}, kFeetInchesSixteenths, "-5'3 1/2\""},
      {{0, gFeet}, kFeetInchesSixteenths, "0'0\""},
      {{12, gFeet}, kFeetInchesSixteenths, "12'0\""},
      {{2.5, gMeters}, meters2, "2.50m"},
      {{-0.5, gFeet}, inches2, "-6.00\""},
      {{-0.0, gMeters}, meters2, "0.00m"},
      {{-0.001, gMeters}, meters2, "-0.00m"},  // the sign is written before rounding
      {{1234.5678, gMillimeters}, Format({gMillimeters}, Format::kDecimals, 0), "1235mm"},
      {{1, gMiles}, Format({gFeet}, Format::kDecimals, 3), "5280.000'"},
      {{0.25, gInches}, inches32, "1/4\""},  // 8/32 reduced by twos
      {{1.96875, gInches}, inches32, "1 31/32\""},
      {{0.01, gInches}, inches32, "0\""},
      {{0.5, gInches}, Format({gInches}, Format::kFractions, 10), "5/10\""},  // reduced by two only
      {{0.5, gInches}, Format({gInches}, Format::kFractions, 12), "3/6\""},   // halved once: 3 is odd
      {{2.6, gInches}, Format({gInches}, Format::kFractions, 0), "3\""},      // no fractions: whole units
      {{30 + 15 / 60.0 + 20 / 3600.0, gDegrees},
       dms,
       "30\xA1"
       "15'20\""},
      {{90, gDegrees}, Format({gDegrees}, Format::kDecimals, 2), "90.00\xA1"},
      {{std::acos(-1.0), gRadians}, Format({gDegrees}, Format::kDecimals, 1), "180.0\xA1"},
      {{2, UnitBase(gFeet).Power(2)}, squareInches, "288"},  // area units have no name
      {{7, gKind5Unit}, Format({gKind5Unit}, Format::kDecimals, 1), "7.0"},
      {{5.25, gFeet}, Format({gFeet, gInches}, 7, 2), "5'\""},  // an unknown style writes no last number
      {{std::numeric_limits<double>::infinity(), gFeet}, kFeetInchesSixteenths, "inf'"},
      {{-std::numeric_limits<double>::infinity(), gFeet}, inches2, "-inf\""},
      {{std::nan(""), gFeet}, kFeetInchesSixteenths, "nan'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.m, c.f), c.expected) << c.m.value;
  // The name table alone decides the unit's spelling, and no space is put before the name.
  EXPECT_EQ(Written({2.5, gMeters}, meters2, gDisplayNameTable), "2.50Meters");
}

// A last unit that rounds up to a whole larger unit carries into it, through every unit.
TEST(MeasurementWrite, RoundingCarriesIntoTheLargerUnit) {
  const Format feetInches2({gFeet, gInches}, Format::kDecimals, 2);
  const Format dms({gDegrees, gMinutes, gSeconds}, Format::kDecimals, 0);
  // The carry depends on the rounded last number, not on the raw value. At two decimals 11.999 in
  // becomes 12.00 and turns into another foot, while 11.994 stays 11.99. In sixteenths the limit
  // is 11 31/32 = 11.96875 in, so 11.97 carries and 11.96 gives 15/16. In degrees, 59.6 seconds
  // fill the 59th minute, which then fills the 29th degree to give 30.
  struct Case {
    Measurement m;
    Format f;
    std::string expected;
  } cases[] = {
      {{5 + 11.999 / 12, gFeet}, feetInches2, "6'0.00\""},
      {{6 - 1e-12, gFeet}, feetInches2, "6'0.00\""},
      {{5 + 11.994 / 12, gFeet}, feetInches2, "5'11.99\""},
      {{6, gFeet}, feetInches2, "6'0.00\""},
      {{6 + 0.004 / 12, gFeet}, feetInches2, "6'0.00\""},
      {{-(5 + 11.999 / 12), gFeet}, feetInches2, "-6'0.00\""},
      {{11.999 / 12, gFeet}, feetInches2, "1'0.00\""},
      {{5 + 11.99 / 12, gFeet}, kFeetInchesSixteenths, "6'0\""},
      {{5 + 11.97 / 12, gFeet}, kFeetInchesSixteenths, "6'0\""},
      {{5 + 11.96 / 12, gFeet}, kFeetInchesSixteenths, "5'11 15/16\""},
      {{5 + 11.99 / 12, gFeet}, Format({gFeet, gInches}, Format::kFractions, 0), "6'0\""},
      {{29 + 59 / 60.0 + 59.6 / 3600, gDegrees}, dms, "30\xA1" "0'0\""},  // seconds fill minutes, minutes a degree
      {{29 + 58 / 60.0 + 59.6 / 3600, gDegrees}, dms, "29\xA1" "59'0\""},
      {{0.9999, gMeters}, Format({gMeters}, Format::kDecimals, 2), "1.00m"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.m, c.f), c.expected) << c.m.value;
}

TEST(MeasurementWrite, OddFormatsAndValuesNeverCrash) {
  // Huge values are written whole, precision beyond reason is capped.
  std::string huge = Written({1e300, gFeet}, kFeetInchesSixteenths);
  // 1e300 has 301 digits before the point, and the three characters after them are the foot mark,
  // a zero and the inch mark.
  EXPECT_EQ(huge.substr(0, 4), "1000");
  EXPECT_EQ(huge.substr(huge.size() - 3), "'0\"");
  EXPECT_EQ(huge.size(), 301u + 3u);
  std::string many = Written({1.0 / 3.0, gMeters}, Format({gMeters}, Format::kDecimals, 2000000000));
  // Two characters for the leading "0.", then the capped decimals, then one for the unit name.
  EXPECT_EQ(many.size(), 2u + Measurement::kMaxDecimals + 1u);
  // Half of 2147483647 is 1073741823.5, which rounds up to 1073741824. The denominator is odd, so
  // nothing is reduced; the numerator also shows that the product did not overflow.
  EXPECT_EQ(Written({0.5, gInches}, Format({gInches}, Format::kFractions, 2147483647)).substr(0, 11),
            "1073741824/");
  // A negative precision acts like 0.
  EXPECT_EQ(Written({1.5, gMeters}, Format({gMeters}, Format::kDecimals, -3)), "2m");

  EXPECT_THROW(Written({1, gFeet}, Format({gDegrees}, 0, 2)), UnitBase::Error);
  EXPECT_THROW(Written({1, gFeet}, Format()), UnitBase::Error);  // no units: a mismatch, not silence
  // The first unit fits the measurement and only the second does not; that is still a mismatch.
  EXPECT_THROW(Written({1, gFeet}, Format({gFeet, gDegrees}, 0, 2)), UnitBase::Error);
  // Written passes gShortNameTable, so finding the display table here shows that the throwing
  // calls restored the pointer.
  EXPECT_EQ(gCurrentUnitToNameTable, &gDisplayNameTable);  // put back after the throw
}

TEST(MeasurementWrite, LeavesTheStreamInFixedNotation) {
  std::ostringstream out;
  Measurement::Write({2.5, gMeters}, out, Format({gMeters}, Format::kDecimals, 3), gShortNameTable);
  // The plain 1.5 comes out as 1.500 because both the fixed notation and the 3 decimals stay on
  // the stream.
  out << ' ' << 1.5;
  EXPECT_EQ(out.str(), "2.500m 1.500");
  Measurement::Write({2.5, gMeters}, out, Format({gMeters}, Format::kDecimals, 0), gShortNameTable);
  out << ' ' << 1.0;
  // The second measurement follows 1.500 directly, so "1.5002m" is 1.500 and then 2m. With no
  // decimals, 2.5 lies exactly between 2 and 3 and goes to the even 2.
  EXPECT_EQ(out.str(), "2.500m 1.5002m 1");
}

TEST(MeasurementWrite, ToStringFitsOrFails) {
  char buffer[16];
  Measurement m(5.2604, gFeet);
  // The size counts the closing zero, so 9 is the smallest that holds this text.
  Measurement::ToString(m, buffer, 9, kFeetInchesSixteenths, gShortNameTable);  // 8 characters and a zero
  EXPECT_STREQ(buffer, "5'3 1/8\"");
  try {
    Measurement::ToString(m, buffer, 8, kFeetInchesSixteenths, gShortNameTable);
    // Reached only if ToString returned without throwing.
    FAIL();
  } catch (Measurement::Error e) {
    // Pins the error's numeric value, not just its type.
    EXPECT_EQ(int(e), 5);
  }
  EXPECT_THROW(Measurement::ToString(m, nullptr, 16, kFeetInchesSixteenths, gShortNameTable),
               Measurement::Error);
  EXPECT_THROW(Measurement::ToString(m, buffer, 0, kFeetInchesSixteenths, gShortNameTable),
               Measurement::Error);
  // A 12-byte field holds at most 11 characters.
  Measurement::ToString({123.456, gMeters}, buffer, 12, Format({gMeters}, 0, 3), gShortNameTable);
  EXPECT_STREQ(buffer, "123.456m");
}

// Writing a value in each of the program's formats and reading the text back gives the value
// within the format's precision.
TEST(MeasurementWrite, WrittenValuesReadBack) {
  struct FormatCase {
    Format format;
    bool angle;
  } formats[] = {
      {Format({gMiles}, Format::kDecimals, 3), false},
      {Format({gFeet}, Format::kDecimals, 3), false},
      {Format({gFeet, gInches}, Format::kDecimals, 2), false},
      {Format({gFeet, gInches}, Format::kFractions, 32), false},
      {kFeetInchesSixteenths, false},
      {Format({gInches}, Format::kDecimals, 2), false},
      {Format({gInches}, Format::kFractions, 32), false},
      {Format({gKilometers}, Format::kDecimals, 3), false},
      {Format({gMeters}, Format::kDecimals, 3), false},
      {Format({gMeters, gCentimeters}, Format::kDecimals, 1), false},
      {Format({gCentimeters}, Format::kDecimals, 1), false},
      {Format({gMillimeters}, Format::kDecimals, 0), false},
      {Format({gDegrees}, Format::kDecimals, 2), true},
      {Format({gDegrees, gMinutes}, Format::kDecimals, 0), true},
      {Format({gDegrees, gMinutes, gSeconds}, Format::kDecimals, 0), true},
      {Format({gRadians}, Format::kDecimals, 4), true},
  };
  // A fixed seed repeats the same generator sequence, so a failing value can be met again.
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> small(-3.0, 3.0), large(-20000.0, 20000.0);
  // The first values are chosen edges: zero, a carry into the next foot, a negative below one
  // unit, and a number too small to show in the formats used.
  std::vector<double> values = {0.0, 5.2604, 5 + 11.99 / 12, -0.5, 1.0 / 3.0, 359.999, 1e-9};
  for (int i = 0; i < 1000; ++i) values.push_back(i % 2 ? small(random) : large(random));

  for (const FormatCase& fc : formats) {
    const Format& f = fc.format;
    const UnitBase model = fc.angle ? gDegrees : gFeet;
    // The marks ' and " mean feet and inches in one table but minutes and seconds in the other, so
    // the text must be read with the table of its own kind.
    const NameToUnitTable& names = fc.angle ? gShortAngleNameTable : gShortLengthNameTable;
    // Rounding happens only in the last unit, so that unit alone sets the expected error.
    const UnitBase& last = f.units[f.unitCount - 1];
    const double step = f.style == Format::kFractions ? 1.0 / f.precision : std::pow(10.0, -f.precision);
    // Half a step, converted from the last unit to the model unit. For sixteenths of an inch that
    // is 0.03125 in, or about 0.0026 ft.
    const double tolerance = 0.5 * step * last.Ratio(model);
    for (double v : values) {
      char text[64];
      Measurement::ToString({v, model}, text, sizeof text, f, gShortNameTable);
      Measurement back = Measurement::Parse(text, names, f.units[0]);
      // The two small additions leave room for floating-point error when a value falls right on
      // half a step or is large.
      ASSERT_NEAR(back.ValueIn(model), v, tolerance * (1 + 1e-9) + 1e-12 * std::fabs(v))
          << "format " << f.unitCount << " units, text " << text;
    }
  }
}

// The buffer's text is the stream's, character for character, in every style and at the
// rounding edges; a buffer one byte short of the text and its zero is refused.
TEST(MeasurementWrite, ToStringWritesWhatTheStreamWrites) {
  Format squareFeet = kFeetInchesSixteenths;
  squareFeet.ReduceToLastUnit(2);
  const Format formats[] = {
      kFeetInchesSixteenths,
      squareFeet,
      Format({gFeet, gInches}, Format::kDecimals, 2),
      Format({gFeet, gInches}, Format::kFractions, 0),
      Format({gInches}, Format::kFractions, 12),
      Format({gInches}, Format::kDecimals, 0),
      Format({gMeters}, Format::kDecimals, 3),
      Format({gMeters}, Format::kDecimals, -3),
      Format({gMeters}, Format::kDecimals, 40),
      Format({gMeters, gCentimeters}, Format::kDecimals, 1),
      Format({gDegrees, gMinutes, gSeconds}, Format::kDecimals, 0),
      Format({gDegrees}, Format::kDecimals, 2),
      Format({gFeet, gInches}, 7, 2),
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Besides signed zeros and non-finite values, the list has numbers at or near a rounding tie:
  // 0.125 is exact in binary and a true tie at two decimals, while 2.675 is stored slightly below
  // its decimal value.
  std::vector<double> values = {0.0,       -0.0,      0.5,  -0.001, 0.005, 2.675, 0.125, 5.2604, 5 + 11.999 / 12,
                                6 - 1e-12, 1.0 / 3.0, -1234.5678, 1e-9, 1e15, 1e300, inf, -inf,  std::nan("")};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> spread(-50000.0, 50000.0);
  for (int i = 0; i < 200; ++i) values.push_back(spread(random));
  for (const Format& f : formats) {
    for (double v : values) {
      // The value is taken in the format's own first unit, so each format, the squared one
      // included, gets a measurement of its kind.
      const Measurement m(v, f.units[0]);
      const std::string expected = Written(m, f);
      // Room for exactly the text and its zero. The x filling means the closing zero has to come
      // from ToString.
      std::vector<char> text(expected.size() + 1, 'x');
      Measurement::ToString(m, text.data(), text.size(), f, gShortNameTable);
      ASSERT_EQ(std::string(text.data()), expected) << v;
      // One byte less has no room for the zero, and the call must throw rather than cut the text.
      EXPECT_THROW(Measurement::ToString(m, text.data(), expected.size(), f, gShortNameTable), Measurement::Error)
          << expected;
    }
  }
  EXPECT_EQ(gCurrentUnitToNameTable, &gDisplayNameTable);
}
