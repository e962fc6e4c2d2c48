// Finding support files through "ACAD", and the two angle functions of the entity readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SupportFiles.h"
#include "TempFolder.h"
#include "ToolkitAngles.h"

using namespace toolkit;

namespace {

std::string Find(std::string name) {
  char result[kSupportPathSize];
  std::memset(result, '#', sizeof result);
  name.resize(name.size() + 1);  // room for the terminator; the name may change in place
  DefaultFindFile(name.data(), result, 0);
  return std::string(result);
}

TEST(DefaultFindFile, NamesWithAFolderComeBackAsGivenAndOthersAreLookedForThroughACAD) {
  vltest::TempFolder folder;
  const std::string first = folder.Path("first"), second = folder.Path("second") + "/";
  folder.Write("second/romans.shx", "font");
  folder.Write("second/both.shx", "font");
  folder.Write("first/both.shx", "font");
  folder.Write("first/long/x.shx", "font");
  folder.PointVariable("ACAD");  // replaced below; restored when the test ends
  setenv("ACAD", (first + ";;" + second).c_str(), 1);

  struct Case {
    std::string name, result;
  } cases[] = {
      {"fonts/romans.shx", "fonts/romans.shx"},     // a folder in the name: not looked for
      {"fonts\\romans.shx", "fonts/romans.shx"},    // a backslash is a separator
      {"romans.shx", second + "romans.shx"},        // the second folder already ends in '/'
      {"both.shx", first + "/both.shx"},            // the first folder is tried first
      {"missing.shx", "missing.shx"},               // found nowhere: the name itself
      {"c:romans.shx", "c:romans.shx"},             // ':' means nothing here
      {std::string(kSupportPathSize, 'n'), ""},     // too long for the result: nothing to open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(c.name), c.result);
  }
  // A candidate path too long for the result is passed over.
  setenv("ACAD", (first + "/" + std::string(kSupportPathSize, 'd') + ";" + second).c_str(), 1);
  EXPECT_EQ(Find("romans.shx"), second + "romans.shx");
  unsetenv("ACAD");
  EXPECT_EQ(Find("romans.shx"), "romans.shx");
}

TEST(DefaultFindFile, ANameThatExistsAsItStandsIsNotLookedForFurther) {
  vltest::TempFolder folder;
  const std::string local = folder.Write("local.shx", "font");
  EXPECT_EQ(Find(local), local);
}

TEST(ToolkitAngles, VectorAngleUsesItsConstantsAsWritten) {
  EXPECT_EQ(VectorAngle(0, 0), 1.5707963267949);
  EXPECT_EQ(VectorAngle(0, -2), -1.5707963267949);
  EXPECT_EQ(VectorAngle(-1, 0), -3.1415926535898);
  EXPECT_EQ(VectorAngle(-1, 1), std::atan(-1.0) + 3.1415926535898);
  EXPECT_EQ(VectorAngle(2, 2), std::atan(1.0));
}

TEST(ToolkitAngles, SegmentLeavesHorizontalBeyondFifteenDegreesBothWays) {
  const double origin[3] = {0, 0, 3};
  auto at = [&](double radians) {
    const double to[3] = {std::cos(radians), std::sin(radians), 7};
    return SegmentLeavesHorizontal(origin, to);
  };
  // A segment whose direction is exactly the limit: the smallest rise whose angle reaches it.
  double rise = std::tan(0.2617993855);
  while (VectorAngle(1, rise) >= 0.2617993855) rise = std::nextafter(rise, 0.0);
  while (VectorAngle(1, rise) < 0.2617993855) rise = std::nextafter(rise, 1.0);
  ASSERT_EQ(VectorAngle(1, rise), 0.2617993855);
  const double to[3] = {1, rise, 0}, beyond[3] = {1, std::nextafter(rise, 1.0), 0};
  EXPECT_EQ(SegmentLeavesHorizontal(origin, to), 0);
  EXPECT_EQ(SegmentLeavesHorizontal(origin, beyond), 1);
  EXPECT_EQ(at(90 * 3.14159265358979 / 180), 1);
  EXPECT_EQ(at(170 * 3.14159265358979 / 180), 0);
  EXPECT_EQ(at(-170 * 3.14159265358979 / 180), 0);
  EXPECT_EQ(at(-0.5), 1);
}

}  // namespace
