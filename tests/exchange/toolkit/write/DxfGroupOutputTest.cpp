// DXF groups as the file shows them: codes, numbers at the save's precision, escaped texts and
// binary groups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DwgFormat.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "DxfTextSupport.h"
#include "ToolkitContext.h"

using namespace toolkit;
using toolkittest::DxfSession;

namespace {

// Formats with the number formats held in the toolkit context, so DxfBuildNumberFormats has to run
// first and its latest successful call decides the result.
std::string Real(double value) {
  char text[kDxfRealTextSize];
  DxfFormatReal(value, text);
  return text;
}

// Each case writes one group and compares the bytes. Codes are padded to three places, short
// values to six and long ones to nine, with CR LF after both lines. Control characters become a
// caret and a letter, and a caret itself gets a space after it, unless it is the second byte of a
// double-byte character.
TEST(DxfGroupOutput, AsciiGroupsAtPrecisionSix) {
  struct Case {
    const char* what;
    i16 (*write)(Drawing*);
    std::string expected;
  } cases[] = {
      {"code 5", [](Drawing* c) { return DxfWriteStringGroup(c, 5, "1F"); }, "  5\r\n1F\r\n"},
      {"code 1071", [](Drawing* c) { return DxfWriteLongGroup(c, 1071, 12); }, "1071\r\n       12\r\n"},
      {"short 7", [](Drawing* c) { return DxfWriteShortGroup(c, 70, 7); }, " 70\r\n     7\r\n"},
      {"escaped caret", [](Drawing* c) { return DxfWriteEscapedStringGroup(c, 1, "A^B"); }, "  1\r\nA^ B\r\n"},
      {"escaped tab", [](Drawing* c) { return DxfWriteEscapedStringGroup(c, 1, "a\tb\n"); }, "  1\r\na^Ib^J\r\n"},
      {"caret of a double-byte character", [](Drawing* c) { return DxfWriteEscapedStringGroup(c, 1, "\x81^"); },
       "  1\r\n\x81^\r\n"},
      {"angle",
       [](Drawing* c) {
         // Angles are passed in radians and written in degrees, so half of pi must read 90.0.
         double a = M_PI / 2;
         return DxfWriteAngleGroup(c, 50, &a);
       },
       " 50\r\n90.0\r\n"},
      {"handle",
       [](Drawing* c) {
         // A Handle is written as upper-case hexadecimal without leading zeros.
         toolkit::Handle h = HandleFromValue(0xA1F);
         return DxfWriteHandleGroup(c, 5, &h);
       },
       "  5\r\nA1F\r\n"},
      {"character", [](Drawing* c) { return DxfWriteCharGroup(c, 1002, '{'); }, "1002\r\n{\r\n"},
      {"chunk",
       [](Drawing* c) {
         // Each byte takes two hexadecimal digits; 0x0A shows that its leading zero is kept.
         const u8 b[] = {0x0A, 0xFF};
         return DxfWriteChunkGroup(c, 1004, b, 2);
       },
       "1004\r\n0AFF\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new session for each case, so the output holds that one group and nothing from the case
    // before.
    DxfSession session;
    ASSERT_EQ(c.write(session.context()), 1);
    EXPECT_EQ(session.Closed(), c.expected);
  }
}

TEST(DxfGroupOutput, RealsAtPrecisionSix) {
  toolkittest::StartedToolkit toolkit;
  // The second argument is the number of decimals, as the formats below show.
  ASSERT_EQ(DxfBuildNumberFormats(0, 6, 1), 1);
  EXPECT_STREQ(gToolkitContext->dxf.integerFormat, "%6d\r\n");
  EXPECT_STREQ(gToolkitContext->dxf.realFormat, "%.6f");
  EXPECT_STREQ(gToolkitContext->dxf.exponentFormat, "%.6lE\r\n");
  // Values are rounded to six decimals, then trailing zeros go but one stays: 0.0000006 becomes
  // 0.000001, and 0.0000004 falls below half a step and becomes 0.0 without a sign. From 1e16 the
  // exponent form is used, and there the zeros stay.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0000004, "0.0"},
               {-0.0000004, "0.0"},
               {0.0000006, "0.000001"},
               {2, "2.0"},
               {12.5, "12.5"},
               {-3, "-3.0"},
               {0.0, "0.0"},
               {1e16, "1.000000E+16"},
               {1e100, "1.000000E+100"},
               {-2.5e20, "-2.500000E+20"},
               {5e-324, "0.0"},
               {123456789.1234567, "123456789.123457"}};
  for (const auto& c : cases) EXPECT_EQ(Real(c.value), c.text) << c.value;
  // The threshold reached by multiplying, not the literal.
  double threshold = 0.5;
  // Ends near 5e-7, half of the last decimal place. Repeated multiplication can differ from the
  // literal in the last bits, and the comparison below is exact.
  for (int i = 0; i < 6; ++i) threshold *= 0.1;
  EXPECT_EQ(gToolkitContext->dxf.realRounding, threshold);
  EXPECT_EQ(gToolkitContext->dxf.scale, 1e6);
  // With 1 as the first argument a negative value that rounds to zero keeps its sign; a positive
  // one is unchanged.
  ASSERT_EQ(DxfBuildNumberFormats(1, 6, 1), 1);
  EXPECT_EQ(Real(-0.0000004), "-0.0");
  EXPECT_EQ(Real(0.0000004), "0.0");
  // Seventeen decimals are refused with 0.
  EXPECT_EQ(DxfBuildNumberFormats(0, 17, 1), 0);
  char text[kDxfRealTextSize];
  DxfFormatPreciseReal(1, text);
  EXPECT_STREQ(text, "1.0");
  DxfFormatPreciseReal(0.1, text);
  EXPECT_STREQ(text, "0.1");
  DxfFormatPreciseReal(1e-17, text);
  EXPECT_STREQ(text, "0.0");
}

// The exponent form is the C library's "%.6lE" with a three-digit exponent cut to two where it
// starts with 0: so for every exponent a double has from 16 up.
TEST(DxfGroupOutput, ExponentFormMatchesTheFormattedExponent) {
  toolkittest::StartedToolkit toolkit;
  DxfBuildNumberFormats(0, 6, 1);
  // 308 is the largest decimal exponent a double has, and -1.7976e308 is still just inside the
  // range. The mantissa 1.2345675 has a 5 right after the sixth decimal, so the last digit depends
  // on the exact binary value.
  for (int exponent = 16; exponent <= 308; ++exponent) {
    for (double mantissa : {1.0, 1.2345675, -1.7976}) {
      const double value = mantissa * std::pow(10.0, exponent);
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.6E", value);
      char* e = std::strchr(expected, 'E');
      // Turns "E+016" into "E+16" where the C library writes three digits, and leaves "E+16" and
      // "E+100" alone. The ranges overlap, hence memmove, and the extra byte moves the terminator
      // too.
      if (e && e[2] == '0' && std::strlen(e + 2) == 3) std::memmove(e + 2, e + 3, std::strlen(e + 3) + 1);
      ASSERT_EQ(Real(value), expected) << value;
    }
  }
}

// For AC1009 a code takes one byte, and a large one is a 0xFF byte followed by two bytes; for
// AC1014 a code takes two bytes in each case here. The low byte comes first: 1071 is 0x042F and
// gives 2F 04.
TEST(DxfGroupOutput, BinaryGroups) {
  struct Case {
    const char* what;
    i16 version;
    i16 (*write)(Drawing*);
    // Built with explicit lengths, because the expected bytes contain zeros that would end an
    // ordinary C string.
    std::string expected;
  } cases[] = {
      {"code 1071 for AC1009", kVersionAC1009, [](Drawing* c) { return DxfWriteGroupCode(c, 1071); },
       std::string("\xFF\x2F\x04", 3)},
      {"code 1071 for AC1014", kVersionAC1014, [](Drawing* c) { return DxfWriteGroupCode(c, 1071); },
       std::string("\x2F\x04", 2)},
      {"code 0 for AC1009", kVersionAC1009, [](Drawing* c) { return DxfWriteGroupCode(c, 0); }, std::string("\0", 1)},
      {"character", kVersionAC1009, [](Drawing* c) { return DxfWriteCharGroup(c, 1002, '{'); },
       std::string("\xFF\xEA\x03\x7B\x00", 5)},
      {"string", kVersionAC1014, [](Drawing* c) { return DxfWriteStringGroup(c, 8, "0"); },
       std::string("\x08\x00"
                   "0\0",
                   4)},
      {"short", kVersionAC1014, [](Drawing* c) { return DxfWriteShortGroup(c, 70, -2); },
       std::string("\x46\x00\xFE\xFF", 4)},
      {"real", kVersionAC1009,
       [](Drawing* c) {
         // Code 40 is the single byte 0x28. The double 1.0 is 3FF0000000000000 in hexadecimal and
         // goes out lowest byte first, so it ends in F0 3F.
         double v = 1.0;
         return DxfWriteRealGroup(c, 40, &v);
       },
       std::string("\x28\0\0\0\0\0\0\xF0\x3F", 9)},
      {"chunk", kVersionAC1009,
       [](Drawing* c) {
         // In binary the data is preceded by a byte with its length: after the code FF EC 03 comes
         // 02, then the two bytes.
         const u8 b[] = {1, 2};
         return DxfWriteChunkGroup(c, 1004, b, 2);
       },
       std::string("\xFF\xEC\x03\x02\x01\x02", 6)},
      {"escaped", kVersionAC1014, [](Drawing* c) { return DxfWriteEscapedStringGroup(c, 1, "^"); },
       std::string("\x01\x00^ \0", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 2 makes the session binary; sessions made without it write ASCII.
    DxfSession session(c.version, 2);
    ASSERT_EQ(c.write(session.context()), 1);
    EXPECT_EQ(session.Closed(), c.expected);
  }
}

// DxfWritePoint gives Z only when the version allows it and the flag is set: AC1004 drops it even
// from a raised point. DxfWritePointOldZ goes by the point instead, and for AC1004 writes Z with
// the flag off as long as it is not zero.
TEST(DxfGroupOutput, PointsFollowTheEntityVersionAndTheZFlag) {
  const double flat[3] = {1, 2, 0};
  const double raised[3] = {1, 2, 3};
  struct Case {
    const char* what;
    i16 version;
    i16 zFlag;
    i16 (*write)(Drawing*, const double*);
    const double* point;
    std::string expected;
  } cases[] = {
      {"AC1006, Z flag", kVersionAC1006, 1, [](Drawing* c, const double* p) { return DxfWritePoint(c, p, 10); }, flat,
       " 10\r\n1.0\r\n 20\r\n2.0\r\n 30\r\n0.0\r\n"},
      {"AC1006, no Z flag", kVersionAC1006, 0, [](Drawing* c, const double* p) { return DxfWritePoint(c, p, 10); },
       flat, " 10\r\n1.0\r\n 20\r\n2.0\r\n"},
      {"AC1004, raised", kVersionAC1004, 1, [](Drawing* c, const double* p) { return DxfWritePoint(c, p, 10); }, raised,
       " 10\r\n1.0\r\n 20\r\n2.0\r\n"},
      {"old Z, AC1004 raised", kVersionAC1004, 0,
       [](Drawing* c, const double* p) { return DxfWritePointOldZ(c, 11, p); }, raised,
       " 11\r\n1.0\r\n 21\r\n2.0\r\n 31\r\n3.0\r\n"},
      {"old Z, AC1004 flat", kVersionAC1004, 0, [](Drawing* c, const double* p) { return DxfWritePointOldZ(c, 11, p); },
       flat, " 11\r\n1.0\r\n 21\r\n2.0\r\n"},
      {"two dimensions", kVersionAC1014, 1, [](Drawing* c, const double* p) { return DxfWritePointDims(c, p, 10, 2); },
       raised, " 10\r\n1.0\r\n 20\r\n2.0\r\n"},
      {"precise", kVersionAC1014, 1, [](Drawing* c, const double* p) { return DxfWritePrecisePoint3(c, 210, p); },
       raised, "210\r\n1.0\r\n220\r\n2.0\r\n230\r\n3.0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxfSession session(c.version);
    // The flag is read from the toolkit context and is not an argument, so it must be set before
    // the write.
    gToolkitContext->dxf.pointZ = c.zFlag;
    ASSERT_EQ(c.write(session.context(), c.point), 1);
    EXPECT_EQ(session.Closed(), c.expected);
  }
}

// A text longer than the line buffer is written whole, in ASCII and binary alike.
TEST(DxfGroupOutput, ATextLongerThanTheLineBufferIsWrittenWhole) {
  // One hundred characters more than the buffer holds, so the text cannot go out in a single
  // filling.
  const std::string text(kOutputBufferSize + 100, 'x');
  {
    DxfSession session;
    ASSERT_EQ(DxfWriteStringGroup(session.context(), 1, text.c_str()), 1);
    EXPECT_EQ(session.Closed(), "  1\r\n" + text + "\r\n");
  }
  {
    DxfSession session(6, 2);
    ASSERT_EQ(DxfWriteStringGroup(session.context(), 1, text.c_str()), 1);
    EXPECT_EQ(session.Closed(), std::string("\x01\x00", 2) + text + std::string(1, '\0'));
  }
  {
    DxfSession session;
    ASSERT_EQ(DxfWriteEscapedStringGroup(session.context(), 1, text.c_str()), 1);
    // An x needs no escape, so only the frame is added: five characters for "  1" with its line
    // end and two for the final line end, 7 in all.
    EXPECT_EQ(session.Closed().size(), text.size() + 7);
  }
}

TEST(DxfGroupOutput, AFailedWriteAnswersZero) {
  DxfSession session;
  // Closing the file first makes the writes below fail, and each kind of group must hand that
  // failure back as 0.
  CloseOutputFile(session.context());
  EXPECT_EQ(DxfWriteStringGroup(session.context(), 1, "x"), 0);
  double value = 1;
  EXPECT_EQ(DxfWriteRealGroup(session.context(), 40, &value), 0);
  const u8 bytes[256] = {};
  EXPECT_EQ(DxfWriteChunkGroup(session.context(), 1004, bytes, 256), 0);
}

}  // namespace
