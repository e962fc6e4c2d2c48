// The DXF group reader over ASCII and binary input, the raw readers, and the table-record
// reader with its reactors, linetype dashes and extended data.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DxfGroups.h"
#include "DxfTestSupport.h"
#include "NewDrawing.h"
#include "ObjectRecords.h"
#include "RawReaders.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::Ascii;
using toolkittest::BinaryDxf;
using toolkittest::CallbackReasons;
using toolkittest::DxfInput;

namespace {

using toolkit::Handle;

// Refers to the one group the context holds, so a later read changes what an earlier reference
// shows. A test that compares two groups has to copy the fields first, as ReadGroupRecord does.
const DxfGroup& Current() { return gToolkitContext->group; }

// What one group should read as. CheckGroup picks the number to compare by the kind the reader
// gave the group: `real` for a double, `integer` for a short or a long. So {62, 0, "-7", -7} is
// checked by its text and integer, and its 0 is just a filler.
struct Expected {
  i16 code;
  double real = 0.0;
  // Null leaves the text unchecked. A row that sets it holds a bare pointer, so the string behind
  // it must outlive the row.
  const char* text = nullptr;
  i32 integer = 0;
};

// One value in up to two encodings that must read the same. A form left empty is skipped, for
// instance where blanks before a code have no binary counterpart.
struct GroupCase {
  const char* name;
  std::string ascii;   // empty: no ASCII form
  std::string binary;  // empty: no binary form
  Expected expected;
  // Makes the drawing AC1009 instead of AC1012. It has to agree with the flag given to Binary,
  // since the reader takes the width of the codes from the version and not from the bytes.
  bool oneByteCodes = false;  // a drawing before AC1012
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything; `wide` chooses
// two-byte group codes.
std::string Binary(bool wide, void (*build)(BinaryDxf&)) {
  BinaryDxf dxf(wide);
  build(dxf);
  return dxf.bytes();
}

// The smallest positive double, about 4.9e-324, which is the value the text "4.9e-324" stands for.
// The readers are expected to turn it into 0.0.
double Denormal() { return std::numeric_limits<double>::denorm_min(); }

// Reads one group and compares it. A failed ASSERT leaves this helper but not the test that called
// it, so the caller's later checks still run.
void CheckGroup(Drawing* drawing, const Expected& expected) {
  ASSERT_EQ(DxfReadGroup(drawing), 1) << gToolkitContext->error;
  EXPECT_EQ(Current().code, expected.code);
  // Numbers are compared as text too: a binary short of -7 must come back from DxfGroupText as
  // "-7", although the file holds no such characters.
  if (expected.text) {
    EXPECT_STREQ(DxfGroupText(), expected.text);
  }
  // Handles, texts and binary data fall to the default branch, since the text comparison above has
  // already covered them.
  switch (Current().kind) {
    case kDxfDouble:
      EXPECT_EQ(Current().doubleValue, expected.real);
      // -0.0 equals 0.0 under ==, so the sign bit needs its own check to show that a negative zero
      // was cleaned. It also means that a row of this table cannot expect a negative real.
      EXPECT_FALSE(std::signbit(Current().doubleValue));
      break;
    case kDxfShort:
    case kDxfLong: EXPECT_EQ(DxfGroupInteger(), expected.integer); break;
    default: break;
  }
}

TEST(DxfGroupReader, OneTableOverAsciiAndBinary) {
  toolkittest::StartedToolkit toolkit;
  // Declared before the table because a row keeps a pointer into it through c_str().
  const std::string long2050(2050, 'x');
  // The reals that are no normal number (negative zero, denormal, NaN, infinity) all expect plain
  // 0.0 and no error. Comment groups, code 999, are passed over, so those rows expect the group
  // behind the comment. The row of 2050 characters is the longest value accepted; RefusedInput has
  // the same input with one character more.
  const std::vector<GroupCase> cases = {
      {"one", Ascii({{10, "1.0"}}), Binary(true, [](BinaryDxf& d) { d.Double(10, 1.0); }), {10, 1.0}},
      {"zero", Ascii({{20, "0.0"}}), Binary(true, [](BinaryDxf& d) { d.Double(20, 0.0); }), {20, 0.0}},
      {"negative zero", Ascii({{20, "-0.0"}}), Binary(true, [](BinaryDxf& d) { d.Double(20, -0.0); }), {20, 0.0}},
      {"denormal", Ascii({{40, "4.9e-324"}}), Binary(true, [](BinaryDxf& d) { d.Double(40, Denormal()); }), {40, 0.0}},
      {"NaN", Ascii({{40, "nan"}}),
       Binary(true, [](BinaryDxf& d) { d.Double(40, std::numeric_limits<double>::quiet_NaN()); }), {40, 0.0}},
      {"infinity", Ascii({{1010, "1e999"}}),
       Binary(true, [](BinaryDxf& d) { d.Double(1010, std::numeric_limits<double>::infinity()); }), {1010, 0.0}},
      {"a value with blanks and a plus", Ascii({{11, "  +2.5"}}), "", {11, 2.5}},
      {"a comment skipped", Ascii({{999, "made by hand"}, {10, "2.5"}}),
       Binary(true, [](BinaryDxf& d) { d.Text(999, "made by hand").Double(10, 2.5); }), {10, 2.5}},
      {"blanks before the code", "   10\n3.5\n", "", {10, 3.5}},
      {"a 16-bit value", Ascii({{62, "-7"}}), Binary(true, [](BinaryDxf& d) { d.Short(62, -7); }), {62, 0, "-7", -7}},
      {"a 32-bit value", Ascii({{90, "70000"}}), Binary(true, [](BinaryDxf& d) { d.Long(90, 70000); }),
       {90, 0, "70000", 70000}},
      {"a handle", Ascii({{5, "1A"}}), Binary(true, [](BinaryDxf& d) { d.Text(5, "1A"); }), {5, 0, "1A"}},
      {"a text", Ascii({{2, "LAYER"}}), Binary(true, [](BinaryDxf& d) { d.Text(2, "LAYER"); }), {2, 0, "LAYER"}},
      {"a two-byte code before AC1012", "", Binary(false, [](BinaryDxf& d) { d.Text(1000, "x"); }), {1000, 0, "x"},
       true},
      {"a one-byte code before AC1012", "", Binary(false, [](BinaryDxf& d) { d.Short(70, 3); }), {70, 0, "3", 3},
       true},
      {"binary data as hexadecimal", "", Binary(true, [](BinaryDxf& d) { d.Chunk(310, "\x01\xAB"); }),
       {310, 0, "01AB"}},
      {"a value line of 2050 characters", Ascii({{1, long2050}}), Binary(true, [](BinaryDxf& d) {
         // Builds its own string, since a lambda that captured long2050 would not convert to the
         // function pointer Binary takes.
         d.Text(1, std::string(2050, 'x'));
       }),
       {1, 0, long2050.c_str()}},
      {"a line cut at a control character", Ascii({{1, std::string("ab\tc\x01" "de")}}), "", {1, 0, "ab\tc"}},
      {"a line ended by CR LF", "1\r\nvalue\r\n", "", {1, 0, "value"}},
  };
  for (const GroupCase& c : cases) {
    // Form 0 is ASCII and form 1 is binary; both are held against the same expectation.
    for (int form = 0; form < 2; ++form) {
      const std::string& bytes = form == 0 ? c.ascii : c.binary;
      if (bytes.empty()) continue;
      SCOPED_TRACE(std::string(c.name) + (form == 0 ? " (ASCII)" : " (binary)"));
      // The version is given from outside because these bytes have no header that could name it.
      DxfInput input(bytes, form == 0 ? kFileKindAsciiDxf : kFileKindBinaryDxf,
                     c.oneByteCodes ? i16(kVersionAC1009) : i16(kVersionAC1012));
      CheckGroup(input.get(), c.expected);
      // The end of the file and refused input both return 0; `refused` tells them apart. It also
      // shows that the group before was consumed to its last byte, terminator or line end
      // included.
      EXPECT_EQ(DxfReadGroup(input.get()), 0);  // the end of the file
      EXPECT_EQ(Current().refused, 0);
    }
  }
}

// In a file with one-byte codes the byte 255 announces a two-byte code, low byte first: E8 03 is
// 0x03E8, or 1000. The bytes are spelled out here so that the check does not depend on how
// BinaryDxf writes them.
TEST(DxfGroupReader, TheCodeBytes255E803OfAnAC1009File) {
  toolkittest::StartedToolkit toolkit;
  // "abc" is added separately because a, b and c are hexadecimal digits and would be drawn into
  // the escape \x03. The terminating zero is added by hand since a std::string built from a
  // literal drops it.
  const std::string bytes = std::string("\xFF\xE8\x03", 3) + "abc" + '\0';
  DxfInput input(bytes, kFileKindBinaryDxf, kVersionAC1009);
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_EQ(Current().code, 1000);
  EXPECT_STREQ(DxfGroupText(), "abc");
}

// Input on which the first read must fail, with the error number it has to leave in the context.
struct Refusal {
  const char* name;
  std::string bytes;
  i8 kind;
  i32 error;
};

TEST(DxfGroupReader, RefusedInput) {
  toolkittest::StartedToolkit toolkit;
  // Strings with zero bytes state their length, or they would end at the first zero. The short
  // chunk shows the layout: 36 01 is code 310, 10 announces 16 bytes, and two follow. The double
  // has code 10 and then two of its eight bytes. A text of 2051 characters is one over the limit
  // in both forms, and a line of 70000 digits must stop with the length error instead of a code
  // error.
  const std::vector<Refusal> cases = {
      {"letters in a code line", "1O\nvalue\n", kFileKindAsciiDxf, kErrDxfGroupCode},
      {"a code line without a number", "#\nvalue\n", kFileKindAsciiDxf, kErrDxfGroupCode},
      {"a code beyond 16 bits", "70000\nvalue\n", kFileKindAsciiDxf, kErrDxfGroupCode},
      {"a value line of 2051 characters", Ascii({{1, std::string(2051, 'x')}}), kFileKindAsciiDxf, kErrDxfLineTooLong},
      {"a code line far beyond the buffer", std::string(70000, '1') + "\n", kFileKindAsciiDxf, kErrDxfLineTooLong},
      {"a binary text of 2051 characters", BinaryDxf(true).Text(1, std::string(2051, 'x')).bytes(), kFileKindBinaryDxf,
       kErrDxfLineTooLong},
      {"a binary text without its terminator", std::string("\x01\x00" "abc", 5), kFileKindBinaryDxf, kErrDxfGroupCode},
      {"a binary handle without its terminator", std::string("\x05\x00" "1A", 4), kFileKindBinaryDxf, kErrDxfGroupCode},
      {"a binary double cut short", std::string("\x0A\x00\x01\x02", 4), kFileKindBinaryDxf, kErrDxfGroupCode},
      {"a binary chunk longer than the file", std::string("\x36\x01\x10\x01\x02", 5), kFileKindBinaryDxf,
       kErrDxfGroupCode},
      {"a binary code cut short", std::string("\x01", 1), kFileKindBinaryDxf, kErrDxfGroupCode},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    DxfInput input(c.bytes, c.kind);
    // Installed anew for each case, because the check below expects a list holding this case's
    // report and nothing from the case before.
    CallbackReasons::Install();
    // Cleared so that a number left by the previous case cannot pass for this one's.
    gToolkitContext->error = 0;
    EXPECT_EQ(DxfReadGroup(input.get()), 0);
    EXPECT_EQ(gToolkitContext->error, c.error);
    // Marks the 0 returned above as a refusal and not as the end of the file.
    EXPECT_EQ(Current().refused, 1);
    // Comparing the whole list also catches a second report for the same bad group.
    EXPECT_EQ(CallbackReasons::reasons, std::vector<i16>{kReasonInconsistentData});
  }
}

// Every real read from a text equals what std::from_chars makes of it (cleaned as the reader
// cleans it), whichever way the reader converts it: plain decimals of every length and
// precision, exponents, the exact limits of the quick conversion, and odd forms.
TEST(DxfGroupReader, RealsReadAsFromCharsReadsThem) {
  toolkittest::StartedToolkit toolkit;
  // The fixed texts sit on limits: 9007199254740992 is 2^53, and the integer after it has no exact
  // double; 1e22 is the largest power of ten a double holds exactly, and 1e23 is not exact. Others
  // stop being numbers partway, like "1.5x", where the leading 1.5 counts.
  std::vector<std::string> texts = {"0", "-0.0", "5.", ".5", "-.5", "+1.25", "+-2", " \t 7.5", "1.5x", "1.5e", "1.5e3",
                                    "-2E-3", "00012.5000", "1234567890123456789", "12345678901234567890",
                                    "9007199254740992", "9007199254740993", "0.9007199254740993", "1e22", "1e23",
                                    "0.0000000000000000000001", "0.00000000000000000000001", ".", "-", "+", "abc",
                                    "inf", "nan", "1e-320", "1.7976931348623157e308", "2e308", "0x10", "1,5",
                                    "123.4567890123456789", "-0.000001", "4.9e-324",
                                    // Runs of digits on both sides of eight, read a word at a time.
                                    "12345678", "123456789", "1234567.1234567", "12345678.87654321",
                                    "99999999.99999999", "0.12345678", "0.123456789", "-87654321.0",
                                    "1234567890123456.7", "9999999999999999999", "99999999999999999999.5",
                                    "1.2345678901234567890123", "00000000000000000001", "7 8", "12345678 9"};
  // A fixed seed, so that a text that fails comes up again on the next run.
  std::mt19937_64 random(61);
  // Large enough for the longest text: the values stay below 2^72, which has 22 digits, so "%.20f"
  // needs at most a sign, 22 digits, a point, 20 decimals and the final zero, 45 bytes.
  char buffer[64];
  for (int i = 0; i < 20000; ++i) {
    // The shift keeps 53 random bits, which a double holds exactly, and ldexp scales them by a
    // power of two from -60 to 19. Odd rounds are negative.
    const double value = std::ldexp(double(random() >> 11), int(random() % 80) - 60) * (i % 2 ? -1 : 1);
    const char* formats[] = {"%.6f",  "%.17g", "%.3f", "%.12f", "%.0f", "%.10e",
                             "%.15g", "%.20f", "%.8f", "%.7f",  "%.9f"};
    // Eleven formats against two alternating signs: 11 is odd, so each format meets both positive
    // and negative values.
    std::snprintf(buffer, sizeof buffer, formats[i % 11], value);
    texts.push_back(buffer);
  }
  std::string bytes;
  // The texts go into one input under code 10, in list order, so the nth group read belongs to the
  // nth text.
  for (const std::string& text : texts) bytes += "10\n" + text + "\n";
  DxfInput input(bytes);
  for (const std::string& text : texts) {
    // Stops the test on failure, since from here on groups and texts would be out of step.
    ASSERT_EQ(DxfReadGroup(input.get()), 1) << text;
    // Repeats the reader's cleaning before asking from_chars, which accepts neither leading blanks
    // nor a plus. One plus is dropped, so "+-2" becomes -2.
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+') ++p;
    double expected = 0.0;
    // isnormal is false for zeros, denormals, infinities and NaN, so these are expected as 0.0, as
    // is a text from_chars refuses. That turns "-0.0" into a positive zero here as well.
    if (std::from_chars(p, text.c_str() + text.size(), expected).ec != std::errc() || !std::isnormal(expected))
      expected = 0.0;
    // Compares the bits, because == would let -0.0 pass for 0.0 and hide a sign the reader failed
    // to clean.
    EXPECT_EQ(std::memcmp(&Current().doubleValue, &expected, sizeof expected), 0)
        << text << ": " << Current().doubleValue << " against " << expected;
  }
}

// A value that is not wholly a number a double keeps is counted (its entity is then marked), in
// both forms, for codes below 1000 only; it reads as it always did.
TEST(DxfGroupReader, ValuesThatAreNoNumbersAreCounted) {
  toolkittest::StartedToolkit toolkit;
  // Being counted and reading as 0.0 are separate matters: "1.5x" has a usable beginning and is
  // still counted, while "1e-400" is too small for a double and is not. Blanks around the number
  // do no harm.
  const struct {
    const char* text;
    bool unreadable;
  } asciiCases[] = {{"nan", true},   {"-inf", true}, {"1e400", true}, {"0x1p1023", true}, {"1e", true},
                    {"--1", true},   {"", true},     {"1.5x", true},  {"1.5", false},    {"1e-400", false},
                    {" 2.25 ", false}, {"-7", false}, {"3e10", false}};
  for (const auto& c : asciiCases) {
    // The same text under a code on either side of 1000; 1010 must leave the count alone even for
    // "nan".
    for (const int code : {10, 1010}) {
      DxfInput input(std::to_string(code) + "\n" + c.text + "\n");
      // Taken just before the read, so the check looks at the growth from this one group, whatever
      // the counter held already.
      const u32 before = Current().unreadableCount;
      ASSERT_EQ(DxfReadGroup(input.get()), 1) << c.text;
      EXPECT_EQ(Current().unreadableCount - before, c.unreadable && code < 1000 ? 1u : 0u) << c.text << " " << code;
    }
  }
  const struct {
    double value;
    bool unreadable;
  } binaryCases[] = {{std::numeric_limits<double>::quiet_NaN(), true},
                     {-std::numeric_limits<double>::infinity(), true},
                     {1.0, false},
                     {Denormal(), false}};
  // The binary form has no text to judge, so the value itself decides: NaN and infinity are
  // counted, a denormal is not, though it too reads as 0.0.
  for (const auto& c : binaryCases) {
    BinaryDxf dxf(true);
    dxf.Double(20, c.value);
    DxfInput input(dxf.bytes(), kFileKindBinaryDxf);
    const u32 before = Current().unreadableCount;
    ASSERT_EQ(DxfReadGroup(input.get()), 1) << c.value;
    EXPECT_EQ(Current().unreadableCount - before, c.unreadable ? 1u : 0u) << c.value;
    // Read as 0.0 as ever: an exponent of all ones or of all zeros.
    const double read = c.unreadable || c.value == Denormal() ? 0.0 : c.value;
    EXPECT_EQ(Current().doubleValue, read);
  }
}

TEST(DxfGroupReader, PuttingAGroupBack) {
  toolkittest::StartedToolkit toolkit;
  DxfInput input(Ascii({{0, "LAYER"}, {2, "A"}}));
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  // The mark is taken before the read it should undo; DxfPutBack then returns the input to that
  // place and the same group comes again.
  const u32 mark = DxfMark(input.get());
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_STREQ(DxfGroupText(), "A");
  DxfPutBack(input.get(), mark);
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_TRUE(DxfGroupIs(2, "A"));
}

// What one read gave: enough to tell two readings of a group apart.
struct ReadGroupRecord {
  // Holds copies, since the next read overwrites the context's group and its text. The defaulted
  // comparison then covers every field, so a change in any of them between two readings shows up.
  // Its doubles compare with ==, which works because the reader turns NaN into 0.0.
  i16 code;
  u8 kind;
  std::string text;
  i16 shortValue;
  i32 longValue;
  double doubleValue;
  Handle handle;
  u32 mark;  // where the read began, counted from the groups' start
  bool operator==(const ReadGroupRecord&) const = default;
};

// Groups of every shape a line can take: line ends of each kind, blanks, signs, tabs, control
// characters, comments, leading zeros, a negative code, and group 0 names.
const std::string kShapes =
    "0\nLINE\n  8\r\nWALLS\r\n 10 \n-1234.500000\n20\n\r+7.25\n\r30\n 1e3\n999\ncomment\n"
    "0010\n2.5\n-5\nminus\n62\n  -7\n90\n70000\n5\n1A\n1\nab\tc\x01" "de\n1\n\n0\nCIRCLE\n"
    "40\n3.0\n1\r\r\n1\n" + std::string(300, 'y') + "\n\t10\nnot this way\n+20\n4.0\n0\nENDSEC\n";

// `before` bytes of comments, then the groups.
std::string AfterComments(u32 before, const std::string& groups) {
  // A comment group takes five bytes besides its text: "999", two line ends. `before` must be 0 or
  // at least 5, or the subtraction below would wrap around.
  std::string bytes;
  while (bytes.size() < before) {
    const std::size_t left = before - bytes.size();
    // Above 2010 bytes a comment of 2005 is written, which leaves at least 6 for the next one. At
    // or below 2010 the last comment fills the rest exactly, with a text of at most 2005
    // characters, under the reader's limit of 2050. For 8192 that gives four comments of 2005
    // bytes and one of 172.
    const std::size_t text = left > 2010 ? 2000 : left - 5;
    bytes += "999\n" + std::string(text, 'x') + "\n";
  }
  return bytes + groups;
}

// The groups of kShapes read with DxfReadGroup, or with DxfSkimGroups when skim is set, from
// a file in which `before` bytes of comments come first.
std::vector<ReadGroupRecord> ReadShapes(u32 before, bool skim) {
  DxfInput input(AfterComments(before, kShapes));
  std::vector<ReadGroupRecord> records;
  for (;;) {
    // Taken before the read for the whole reading. When skimming, the call below replaces it with
    // the mark of the group it found.
    u32 mark = DxfMark(input.get());
    if (skim) {
      u32 count = 0;
      // A limit of one makes each call return a single group, so both ways of reading fill the
      // list group by group.
      if (!DxfSkimGroups(input.get(), 1, &count, &mark)) break;
      EXPECT_EQ(count, 1u);
    } else if (!DxfReadGroup(input.get())) {
      break;
    }
    const DxfGroup& group = Current();
    // The first mark of a whole read lies before the leading comments, which the read passes over
    // itself. It is set to 0 so that it equals the mark from a file without comments.
    records.push_back({group.code, group.kind, DxfGroupText(), group.shortValue, group.longValue, group.doubleValue,
                       group.handleValue, mark < before ? 0 : mark - before});
  }
  // Shows that the loop ended at the end of the file and not at a group the reader refused.
  EXPECT_EQ(Current().refused, 0);
  return records;
}

// The reading without leading comments serves as the model. Its contents are checked by hand
// first, so that the later comparisons do not merely repeat one mistake.
TEST(DxfGroupReader, EveryGroupReadsAlikeWhereverThePageEnds) {
  toolkittest::StartedToolkit toolkit;
  for (const bool skim : {false, true}) {
    SCOPED_TRACE(skim ? "skimmed" : "read whole");
    const std::vector<ReadGroupRecord> first = ReadShapes(0, skim);
    ASSERT_EQ(first.size(), 19u);
    EXPECT_EQ(first[1].code, 8);
    EXPECT_EQ(first[3].code, 20);
    EXPECT_EQ(first[5].code, 10);  // the comment passed over, the leading zeros read
    EXPECT_EQ(first[7].code, 62);
    EXPECT_EQ(first[18].text, "ENDSEC");
    // The values are checked for the whole reading alone. For a skimmed one the test asks for the
    // codes and the final name, and that the rest does not change with the position.
    if (!skim) {
      EXPECT_EQ(first[2].doubleValue, -1234.5);
      EXPECT_EQ(first[3].doubleValue, 7.25);
      EXPECT_EQ(first[7].shortValue, -7);
      EXPECT_EQ(first[10].text, "ab\tc");
      EXPECT_EQ(first[13].doubleValue, 3.0);
      EXPECT_EQ(first[14].text, "");  // the second CR of "\r\r\n" begins a line of its own
      EXPECT_EQ(first[15].text, std::string(300, 'y'));
      EXPECT_EQ(first[16].code, 10);
      EXPECT_EQ(first[17].doubleValue, 4.0);
    }
    // Each group of kShapes falls across the end of the first page at one of these starts.
    for (u32 before = 8192 - u32(kShapes.size()) - 8; before <= 8192; ++before) {
      // The first start leaves the groups ending 8 bytes short of byte 8192 and the last start
      // puts them right behind it. Moving one byte at a time lets the page end fall inside codes,
      // values and between CR and LF.
      SCOPED_TRACE(before);
      ASSERT_EQ(ReadShapes(before, skim), first);
    }
  }
}

// Runs of up to `limit` groups skimmed with `stops` end where skimming one group at a time says
// they must: at the first group 0 named in stops, or after `limit` groups; each run's count,
// mark and last group as that reading gives them.
void CheckSkimRuns(const std::string& bytes, u32 limit, const char* const* stops) {
  // A group as skimming one at a time reports it, copied out of the context.
  struct One {
    i16 code;
    std::string text;
    u32 mark;
  };
  std::vector<One> ones;
  {
    // This input has its own scope, so it is gone before the same bytes are opened again for the
    // runs.
    DxfInput input(bytes);
    u32 count = 0, mark = 0;
    while (DxfSkimGroups(input.get(), 1, &count, &mark)) ones.push_back({Current().code, DxfGroupText(), mark});
  }
  // An empty list would let the loop below pass without checking a single run.
  ASSERT_FALSE(ones.empty());
  // A stop is a group 0 with a listed name; the same text under another code does not count. The
  // list ends with a null pointer.
  const auto isStop = [&](const One& one) {
    for (const char* const* stop = stops; *stop; ++stop)
      if (one.code == 0 && one.text == *stop) return true;
    return false;
  };
  DxfInput input(bytes);
  std::size_t at = 0;
  while (at < ones.size()) {
    // `end` is the index of the run's last group and includes a stop. With limit 3 and kShapes the
    // first run covers 0 to 2, as its opening group 0, LINE, is no stop. The run that starts at 12
    // is CIRCLE alone.
    std::size_t end = at;
    while (end + 1 < ones.size() && end + 1 - at < limit && !isStop(ones[end])) ++end;
    u32 count = 0, mark = 0;
    ASSERT_EQ(DxfSkimGroups(input.get(), limit, &count, &mark, stops), 1) << at;
    // Must hold before going on, since the next run is expected to start right behind this one.
    ASSERT_EQ(count, end + 1 - at) << at;
    // The mark belongs to the last group of the run, not to its first, so a caller can put back
    // the group that stopped it.
    EXPECT_EQ(mark, ones[end].mark) << at;
    EXPECT_EQ(Current().code, ones[end].code) << at;
    EXPECT_EQ(DxfGroupText(), ones[end].text) << at;
    at = end + 1;
  }
}

TEST(DxfGroupReader, ASkimRunPassesOverGroupZerosNotAskedFor) {
  toolkittest::StartedToolkit toolkit;
  // LINE is left out on purpose: it is the group 0 the runs have to pass over.
  static const char* const kStops[] = {"CIRCLE", "ENDSEC", nullptr};
  // Every group of kShapes across the end of the first page, in runs long and short.
  for (u32 before = 8192 - u32(kShapes.size()) - 8; before <= 8192; ++before) {
    SCOPED_TRACE(before);
    // kShapes has 19 groups, so with a limit of 1000 its runs end at stops, while a limit of 3
    // mostly ends them by count.
    CheckSkimRuns(AfterComments(before, kShapes), 1000, kStops);
    CheckSkimRuns(AfterComments(before, kShapes), 3, kStops);
  }
  // Pages of plain entities, with CR LF line ends in a part of them.
  std::string entities;
  // An entity has three groups and every third one is a CIRCLE. After the first CIRCLE a run
  // therefore has nine groups: two left of that circle, three for each of two lines, and the next
  // circle's group 0. Some codes have leading blanks, so plain and odd lines alternate within a
  // page.
  for (int i = 0; i < 3000; ++i) {
    const char* end = i % 7 == 3 ? "\r\n" : "\n";
    entities += std::string(i % 50 == 49 ? "  0" : "0") + end + (i % 3 ? "LINE" : "CIRCLE") + end + "8" + end +
                "WALLS" + end + " 10" + end + std::to_string(i * 1.5) + end;
  }
  entities += "0\nENDSEC\n";
  // Both limits lie above the nine groups of a run, so the stops must end it whatever the limit.
  CheckSkimRuns(entities, 99, kStops);
  CheckSkimRuns(entities, 1000000, kStops);
}

TEST(DxfGroupReader, AGroupZeroPutBackIsReadAgainAsItWasRead) {
  toolkittest::StartedToolkit toolkit;
  DxfInput input(Ascii({{0, "LINE"}, {8, "0"}, {0, "CIRCLE"}, {40, "2.0"}}));
  // Skims LINE and its layer, then marks the place before CIRCLE. A group that was skimmed first
  // must still come out in full when it is put back and read.
  ASSERT_EQ(DxfSkimGroup(input.get()), 1);
  ASSERT_EQ(DxfSkimGroup(input.get()), 1);
  u32 mark = DxfMark(input.get());
  ASSERT_EQ(DxfSkimGroup(input.get()), 1);
  DxfPutBack(input.get(), mark);
  // Read whole where it was skimmed, then again after a put-back, with the buffer overwritten.
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_TRUE(DxfGroupIs(0, "CIRCLE"));
  // The place behind CIRCLE, kept to show that reading it a second time moves the input just as
  // far as the first time.
  const u32 after = DxfMark(input.get());
  DxfPutBack(input.get(), mark);
  // Spoils the buffer, so the second reading cannot pass by finding leftover text there.
  std::strcpy(reinterpret_cast<char*>(gToolkitContext->inputBuffer), "overwritten");
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_TRUE(DxfGroupIs(0, "CIRCLE"));
  EXPECT_EQ(DxfMark(input.get()), after);
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_EQ(Current().code, 40);
  EXPECT_EQ(Current().doubleValue, 2.0);
  // Put back to another place, the group there is read.
  DxfPutBack(input.get(), 0);
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_TRUE(DxfGroupIs(0, "LINE"));
  // Another file read from the same place gives its own group.
  mark = 0;
  // Leaves the first input at its start, the same place where the second input begins. A match by
  // position alone would hand the second file the first one's LINE.
  DxfPutBack(input.get(), mark);
  DxfInput other(Ascii({{0, "ARC"}}));
  ASSERT_EQ(DxfReadGroup(other.get()), 1);
  EXPECT_TRUE(DxfGroupIs(0, "ARC"));
}

// The record is 58 bytes: five doubles (40), a string of 3 with its 16-bit length (5), one of 9
// (11), and a length of -1 (2). The raw readers take it from the context's input buffer one after
// the other, so the order of the calls below follows this layout.
TEST(RawReaders, RecordValuesAndCountedStrings) {
  toolkittest::StartedToolkit toolkit;
  std::vector<u8> record;
  auto put = [&](const void* data, std::size_t size) {
    record.insert(record.end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
  };
  const double values[5] = {1.0, Denormal(), std::numeric_limits<double>::quiet_NaN(), 2.0, 3.0};
  put(values, sizeof values);
  const i16 length = 3;
  put(&length, 2);
  put("abc", 3);
  const i16 tooLong = 9, negative = -1;
  put(&tooLong, 2);
  put("abcdefghi", 9);
  put(&negative, 2);
  std::memcpy(gToolkitContext->inputBuffer, record.data(), record.size());
  // Sets the length of the record and starts again at its first byte; the test calls it again to
  // go back.
  BeginRawRecord(u32(record.size()));
  EXPECT_EQ(ReadRawDouble(), 1.0);
  double point[2];
  // Takes the denormal and the NaN, which both become 0.0, as in the group reader.
  ReadRaw2dPoint(point);
  EXPECT_EQ(point[0], 0.0);
  EXPECT_EQ(point[1], 0.0);
  double point3[3] = {9, 9, 9};
  // Back to the start: the 3D point uses up the first three doubles, so the 2D point after it gets
  // 2.0 and 3.0.
  BeginRawRecord(u32(record.size()));
  ReadRaw3dPoint(point3);
  ReadRaw2dPoint(point);
  EXPECT_EQ(point[0], 2.0);
  EXPECT_EQ(point[1], 3.0);
  // One byte more than the maximum of 7 passed below, for the terminating zero.
  char text[8] = {};
  EXPECT_EQ(ReadCountedString(text, 7), 1);
  EXPECT_STREQ(text, "abc");
  CallbackReasons::Install();
  EXPECT_EQ(ReadCountedString(text, 7), 0);  // longer than the maximum
  BeginRawRecord(u32(record.size()));
  // Steps over the 56 bytes before the negative length, so the check does not rely on where the
  // refused string left the reader.
  for (int i = 0; i < 5 * 8 + 2 + 3 + 2 + 9; ++i) gToolkitContext->rawRecord.U8();
  EXPECT_EQ(ReadCountedString(text, 7), 0);  // negative
  // One report for the string of 9 against a maximum of 7, and one for the length of -1.
  EXPECT_EQ(CallbackReasons::reasons, (std::vector<i16>{kReasonLengthOutOfRange, kReasonLengthOutOfRange}));
  // Past the record's end a value reads as 0.
  EXPECT_EQ(ReadRawDouble(), 0.0);
  EXPECT_FALSE(RawRecordIntact());
}

TEST(RawReaders, FileValues) {
  toolkittest::StartedToolkit toolkit;
  BinaryDxf bytes(true);
  const double value = 2.5;
  const i32 number = -70000;
  const i16 word = -2;
  // Fifteen bytes: a double, a long, a short and one byte left over. These readers take the values
  // from the file itself, and the last short finds half of its two bytes and reads as 0.
  bytes.Raw(&value, 8).Raw(&number, 4).Raw(&word, 2).Raw("\x01", 1);
  DxfInput input(bytes.bytes(), kFileKindBinaryDxf);
  EXPECT_EQ(ReadFileDouble(input.get()), 2.5);
  EXPECT_EQ(ReadRawLong(input.get()), -70000);
  EXPECT_EQ(ReadRawShort(input.get()), -2);
  EXPECT_EQ(ReadRawShort(input.get()), 0);  // cut short
}

// ---- Table records ----

struct RecordRead {
  // Gathers what DxfReadTableRecord returns besides the record. It owns the reactor stream and
  // frees it at the end of the scope, so it is handed on by pointer; a copy would free the stream
  // twice.
  i16 result = 0;
  u8 xdata = 0;
  i32 reactorCount = 0;
  TempStream* reactors = nullptr;
  ~RecordRead() { TempStreamFree(reactors); }
};

// Reads the record whose group 0 begins the input.
template <typename Record>
void ReadRecord(Drawing* drawing, i16 kind, Record* record, RecordRead* read) {
  // The group 0 must be read first, because DxfReadTableRecord starts from the current group and
  // checks its name against the table asked for.
  ASSERT_EQ(DxfReadGroup(drawing), 1);
  read->result = DxfReadTableRecord(drawing, kind, record, &read->xdata, &read->reactorCount, &read->reactors);
}

TEST(DxfTableRecords, LayerDimStyleAndViewport) {
  toolkittest::StartedToolkit toolkit;
  {
    DxfInput input(Ascii({{0, "LAYER"}, {5, "2F"}, {2, "walls"}, {70, "1"}, {62, "-7"}, {6, "dashed"}, {0, "LAYER"}}));
    LayerRecord layer{};
    RecordRead read;
    ReadRecord(input.get(), kTableLayer, &layer, &read);
    EXPECT_EQ(read.result, 1);
    // The layer's name is stored in capitals, while its linetype name stays as written and goes
    // into the context, not the record.
    EXPECT_STREQ(layer.name, "WALLS");
    EXPECT_EQ(layer.colour, -7);
    EXPECT_EQ(layer.flags, 1);
    // Handles are hexadecimal text, so "2F" is 47.
    EXPECT_EQ(HandleValue(layer.handle), 0x2Fu);
    EXPECT_STREQ(gToolkitContext->layerLinetypeName, "dashed");
    // The group 0 that ends the record is read again.
    ASSERT_EQ(DxfReadGroup(input.get()), 1);
    EXPECT_TRUE(DxfGroupIs(0, "LAYER"));
  }
  {
    // A dimension style's handle is group 105; a group 5 is its arrow block.
    DxfInput input(Ascii({{0, "DIMSTYLE"}, {2, "Std"}, {5, "2A"}, {41, "0.25"}, {0, "ENDTAB"}}));
    DimStyleRecord style{};
    RecordRead read;
    ReadRecord(input.get(), kTableDimStyle, &style, &read);
    EXPECT_EQ(read.result, 1);
    // No group 105 is given, so the handle stays empty; the "2A" of group 5 must not end up in it.
    EXPECT_EQ(style.handle, Handle{});
    EXPECT_STREQ(style.dimblk, "2A");
    EXPECT_EQ(style.dimasz, 0.25);
  }
  {
    DxfInput input(Ascii({{0, "VPORT"}, {2, "*ACTIVE"}, {40, "10.0"}, {50, "90"}, {0, "ENDTAB"}}));
    // Starts from the defaults because the input gives no aspect ratio, so the 0.688564 checked
    // below is the value the record had before the read.
    VportRecord vport = DefaultVportRecord();
    RecordRead read;
    ReadRecord(input.get(), kTableVport, &vport, &read);
    EXPECT_EQ(read.result, 1);
    EXPECT_EQ(vport.aspectRatio, 0.688564);
    EXPECT_EQ(vport.viewHeight, 10.0);
    // Angles are degrees in the file and radians in the record: 90 becomes half of pi.
    EXPECT_NEAR(vport.snapRotation, 1.5707963267948966, 1e-12);
  }
}

TEST(DxfTableRecords, ReactorsAndARecordOfAnotherTable) {
  toolkittest::StartedToolkit toolkit;
  // The 330 groups between the braces are collected in a stream and not in the record. The group
  // 70 behind the closing brace makes the reader return to ordinary fields.
  DxfInput input(Ascii({{0, "APPID"},
                        {2, "ACAD"},
                        {102, "{ACAD_REACTORS"},
                        {330, "1F"},
                        {330, "20"},
                        {102, "}"},
                        {70, "0"},
                        {0, "LAYER"}}));
  AppIdRecord app{};
  RecordRead read;
  ReadRecord(input.get(), kTableAppId, &app, &read);
  EXPECT_EQ(read.result, 1);
  EXPECT_EQ(read.reactorCount, 2);
  // The handles come back in file order, and reading is closed before `read` goes out of scope and
  // frees the stream.
  TempStream* stream = TempStreamOpenRead(read.reactors);
  Handle first{}, second{};
  EXPECT_EQ(TempStreamReadHandle(stream, &first), 1);
  EXPECT_EQ(TempStreamReadHandle(stream, &second), 1);
  TempStreamCloseRead(stream);
  EXPECT_EQ(HandleValue(first), 0x1Fu);
  EXPECT_EQ(HandleValue(second), 0x20u);
  // The next record names another table.
  RecordRead other;
  // The first record put LAYER back, so this read starts there. A group 0 that does not name the
  // table asked for gives 0.
  ReadRecord(input.get(), kTableAppId, &app, &other);
  EXPECT_EQ(other.result, 0);
}

TEST(DxfTableRecords, TheFileEndingInsideARecord) {
  toolkittest::StartedToolkit toolkit;
  // No group 0 follows, so the record has no end. It is not accepted even though its name was
  // read.
  DxfInput input(Ascii({{0, "LAYER"}, {2, "A"}}));
  LayerRecord layer{};
  RecordRead read;
  ReadRecord(input.get(), kTableLayer, &layer, &read);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(gToolkitContext->error, kErrDxfNoEof);
}

TEST(DxfTableRecords, LinetypeDashesAndTheirTexts) {
  toolkittest::StartedToolkit toolkit;
  // A group 49 begins a dash, and the groups up to the next 49 describe it: the dash of -0.25 owns
  // the type, style, scale, rotation, offsets and "GAS". With the twenty added below there are 23
  // dashes, more than are kept.
  std::vector<std::pair<int, std::string>> groups = {{0, "LTYPE"}, {2, "dashdot"}, {73, "20"}, {40, "1.5"},
                                                     {49, "0.5"},  {74, "0"},      {49, "-0.25"}, {74, "2"},
                                                     {75, "0"},    {340, "11"},    {46, "0.1"},  {50, "90"},
                                                     {44, "0.2"},  {45, "-0.05"},  {9, "GAS"},   {49, "0.5"},
                                                     {9, "LINE"}};
  for (int i = 0; i < 20; ++i) groups.push_back({49, "0.125"});
  groups.push_back({0, "ENDTAB"});
  std::string text;
  for (const auto& [code, value] : groups) text += std::to_string(code) + "\n" + value + "\n";
  // An AC1012 drawing keeps its first dash text from the text area's second byte.
  DxfInput input(text, kFileKindAsciiDxf, kVersionAC1012);
  LinetypeRecord linetype{};
  RecordRead read;
  ReadRecord(input.get(), kTableLinetype, &linetype, &read);
  ASSERT_EQ(read.result, 1);
  EXPECT_STREQ(linetype.name, "DASHDOT");
  // Neither the 20 of group 73 nor the 23 dashes in the input: the record keeps the first 15.
  // Index 14 is then the last, one of the added dashes of 0.125.
  EXPECT_EQ(linetype.dashCount, 15);
  EXPECT_EQ(linetype.patternLength, 1.5);
  EXPECT_EQ(linetype.dashes[0].length, 0.5);
  const LinetypeDash& text1 = linetype.dashes[1];
  EXPECT_EQ(text1.length, -0.25);
  EXPECT_EQ(text1.complexType, 2);
  EXPECT_EQ(HandleValue(text1.style), 0x11u);
  EXPECT_EQ(text1.scale, 0.1);
  EXPECT_NEAR(text1.rotation, 1.5707963267948966, 1e-12);
  EXPECT_EQ(text1.xOffset, 0.2);
  EXPECT_EQ(text1.yOffset, -0.05);
  // "GAS" lies at 1 to 3 with its zero at 4, so the next text, "LINE", starts at 5.
  EXPECT_EQ(text1.textOffset, 1);
  EXPECT_STREQ(linetype.textArea + 1, "GAS");
  EXPECT_EQ(linetype.dashes[2].textOffset, 5);
  EXPECT_STREQ(linetype.textArea + 5, "LINE");
  EXPECT_EQ(linetype.dashes[14].length, 0.125);
}

TEST(DxfTableRecords, ExtendedDataInItsRawForm) {
  toolkittest::StartedToolkit toolkit;
  DxfInput input(Ascii({{0, "APPID"},
                        {2, "VELMORA"},
                        {1001, "VELMORA"},
                        {1002, "{"},
                        {1000, "ab"},
                        {1010, "1.0"},
                        {1020, "2.0"},
                        {1030, "3.0"},
                        {1041, "0.5"},
                        {1070, "-3"},
                        {1071, "70000"},
                        {1005, "1F"},
                        {1004, "0A0B"},
                        {1011, "4.0"},  // a point without its y and z
                        {1040, "5.0"},
                        {1020, "6.0"},  // no raw form on its own
                        {1002, "}"},
                        {0, "ENDTAB"}}));
  // Empties the extended data first, so the length compared at the end covers this record alone.
  DxfClearXData();
  AppIdRecord app{};
  RecordRead read;
  ReadRecord(input.get(), kTableAppId, &app, &read);
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.xdata, 1);
  std::vector<u8> expected;
  auto put = [&](const void* data, std::size_t size) {
    expected.insert(expected.end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
  };
  // In the raw form a group starts with one byte, its code less 1000: 1071 becomes 71.
  auto type = [&](int code) { expected.push_back(u8(code - 1000)); };
  type(1001);
  // A string is a length byte and its characters with no terminating zero, here 1 + 7 bytes.
  put("\x07VELMORA", 8);
  type(1002);
  // A brace is one byte, 0 for the opening and 1 for the closing one.
  expected.push_back(0);
  type(1000);
  put("\x02" "ab", 3);
  // Groups 1010, 1020 and 1030 merge into one item: the code byte of the first and three doubles.
  type(1010);
  const double point[3] = {1, 2, 3};
  put(point, 24);
  type(1041);
  const double half = 0.5;
  put(&half, 8);
  type(1070);
  const i16 word = -3;
  put(&word, 2);
  type(1071);
  const i32 number = 70000;
  put(&number, 4);
  type(1005);
  const Handle handle = HandleFromValue(0x1F);
  put(handle.bytes, 8);
  type(1004);
  // The hexadecimal text "0A0B" becomes its two bytes behind a length byte of 2.
  put("\x02\x0A\x0B", 3);
  type(1011);
  // The next group is 1040, so y and z are filled with 0. The later 1020 has no point to belong to
  // and leaves no trace here.
  const double alone[3] = {4, 0, 0};
  put(alone, 24);
  type(1040);
  const double five = 5.0;
  put(&five, 8);
  type(1002);
  expected.push_back(1);
  const std::vector<u8> kept(gToolkitContext->readObjectBuffer, gToolkitContext->readObjectBuffer + gToolkitContext->xdataLength);
  EXPECT_EQ(kept, expected);
}

TEST(DxfTableRecords, ExtendedDataBeyondItsBufferIsCutAtAWholeGroup) {
  toolkittest::StartedToolkit toolkit;
  std::string text = Ascii({{0, "APPID"}, {2, "A"}});
  // An item takes a code byte, a length byte and 250 characters, 252 in total.
  const std::string value(250, 'v');
  for (int i = 0; i < 70; ++i) text += "1000\n" + value + "\n";  // 70 × 252 bytes
  text += Ascii({{70, "1"}, {0, "ENDTAB"}});
  DxfInput input(text);
  DxfClearXData();
  AppIdRecord app{};
  RecordRead read;
  ReadRecord(input.get(), kTableAppId, &app, &read);
  ASSERT_EQ(read.result, 1);
  // 65 items make 16380 bytes. The 66th would bring them to 16632 and is left out whole, so the
  // kept data can still be walked item by item.
  EXPECT_EQ(gToolkitContext->xdataLength, 65 * 252);
  EXPECT_EQ(app.flags, 1);  // reading went on after the buffer was full
}

TEST(DxfTableRecords, AMultilineStyleEndsAtItsFirstElement) {
  toolkittest::StartedToolkit toolkit;
  // There is no group 0 at the end, and the read succeeds all the same, because the first 49
  // closes the style.
  DxfInput input(Ascii({{0, "MLINESTYLE"}, {2, "thin"}, {70, "0"}, {71, "2"}, {51, "45"}, {49, "0.5"}, {62, "1"}}));
  MlineStyleData style{};
  RecordRead read;
  ReadRecord(input.get(), kTableMlineStyle, &style, &read);
  EXPECT_EQ(read.result, 1);
  EXPECT_STREQ(style.name, "THIN");
  EXPECT_EQ(style.elementCount, 2);
  EXPECT_NEAR(style.startAngle, 0.78539816339744828, 1e-12);
  // The 49 was consumed and not put back, unlike the group 0 that ends other records, so the
  // caller finds that element's offset in the current group.
  ASSERT_EQ(DxfReadGroup(input.get()), 1);
  EXPECT_EQ(Current().code, 62);  // the element's groups are the caller's
}

}  // namespace
