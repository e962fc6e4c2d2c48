// Reading measurements is done for every keystroke-confirmed field and every settings line, so
// it must not allocate: the allocations made while it parses are counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FailingAllocations.h"
#include "Format.h"
#include "Measurement.h"
#include "NameToUnitTable.h"
#include "UnitToNameTable.h"

TEST(UnitsAllocation, ParsingAndBoundedWritingDoNotAllocate) {
  // The strings and vectors are built before the count starts, since their own allocations would
  // otherwise be charged to the parser; inside the lambda only c_str() pointers are handed on.
  const std::vector<std::string> lengths = {"5'3 1/2\"", "2m30cm", "12", "-3/4 + 1' - 2\"", ".5 mm", "1e3 km"};
  const std::vector<std::string> angles = {
      "30\xA1"
      "15'20\"",
      "45", "1.5 rad", "-10 deg 30 min"};
  const Format feetInches({gFeet, gInches}, Format::kFractions, 16);
  const Format degrees({gDegrees, gMinutes, gSeconds}, Format::kDecimals, 0);
  char text[64];
  double sum = 0.0;

  const long made = vltest::AllocationsOf([&] {
    // No warm-up round comes before the count, so even an allocation made only on first use in
    // here would show; 100 rounds of ten texts make 1000 parses.
    for (int round = 0; round < 100; ++round) {
      for (const std::string& s : lengths) {
        Measurement m = Measurement::Parse(s.c_str(), gShortLengthNameTable, gFeet);
        sum += m.ValueIn(gFeet);
        Measurement::ToString(m, text, sizeof text, feetInches, gShortNameTable);
      }
      for (const std::string& s : angles) {
        Measurement m = Measurement::Parse(s.c_str(), gShortAngleNameTable, gDegrees);
        sum += m.ValueIn(gDegrees);
        Measurement::ToString(m, text, sizeof text, degrees, gShortNameTable);
      }
      Format f("Feet Inches/16", gLengthNameTable);
      f.ToString(text, sizeof text);
    }
  });
  EXPECT_EQ(made, 0);
  EXPECT_NE(sum, 0.0);

  // The count does see allocations.
  std::vector<char> block;
  // A control for the zero above: filling an empty vector with 1000 characters takes one block, so
  // a hook that counted nothing would fail here.
  EXPECT_EQ(vltest::AllocationsOf([&] { block.assign(1000, 'x'); }), 1);
  EXPECT_EQ(block[999], 'x');
}
