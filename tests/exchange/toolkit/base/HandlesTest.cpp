// Handles and their text forms, and the counter a drawing gives them out from.
#include <gtest/gtest.h>

#include <string>

#include "Handles.h"

using namespace toolkit;

namespace {

using toolkit::Handle;

// Bytes go in from the most significant end and the rest stay zero, so a short list is not a small
// number: Bytes({1}) has its 1 in the top byte. Give at most eight, as the index is not checked.
Handle Bytes(std::initializer_list<int> bytes) {
  Handle handle{};
  int i = 0;
  for (int b : bytes) handle.bytes[i++] = u8(b);
  return handle;
}

std::string Hex(const Handle& handle) {
  char text[kHandleTextSize];
  HandleToHex(handle, text);
  return text;
}

TEST(Handles, TextFormsBothWays) {
  EXPECT_EQ(Hex(Bytes({0, 0, 0, 0, 0, 0, 0x0A, 0x1F})), "A1F");
  EXPECT_EQ(Hex(Handle{}), "0");
  EXPECT_EQ(Hex(Bytes({0xFF, 1, 2, 3, 4, 5, 6, 7})), "FF01020304050607");
  EXPECT_EQ(Hex(Bytes({0, 0, 0, 0, 0, 0x10, 0, 0})), "100000");

  // The count is of bytes filled, two digits each and rounded up: three digits give 2. Leading
  // zeros count too, up to the limit of 8.
  struct Case {
    const char* text;
    Handle handle;
    u16 count;
  } cases[] = {
      {"A1F", Bytes({0, 0, 0, 0, 0, 0, 0x0A, 0x1F}), 2},
      {"a1f", Bytes({0, 0, 0, 0, 0, 0, 0x0A, 0x1F}), 2},
      {"1", Bytes({0, 0, 0, 0, 0, 0, 0, 1}), 1},
      {"", Handle{}, 0},
      {"FF01020304050607", Bytes({0xFF, 1, 2, 3, 4, 5, 6, 7}), 8},
      // Beyond 16 digits only the last 16 count.
      {"0000000000000000000A1F", Bytes({0, 0, 0, 0, 0, 0, 0x0A, 0x1F}), 8},
      {"123456789ABCDEF0123", Bytes({0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23}), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Handle handle;
    // The filler shows that all eight bytes get written, even for the empty text.
    std::memset(handle.bytes, 0x55, 8);
    EXPECT_EQ(HexToHandle(c.text, &handle), c.count);
    EXPECT_EQ(handle, c.handle);
  }

  char text[2 * 3 + 1];
  const u8 bytes[3] = {0x00, 0xAB, 0x7F};
  FormatHandleBytes(bytes, 3, text);
  EXPECT_STREQ(text, "00AB7F");
  u8 out[2] = {};
  u16 count = 0;
  HexToBytes("ABCDEF", out, &count, 2);  // no more than the room
  EXPECT_EQ(count, 2);
  // Here the first digits win, AB and CD, whereas HexToHandle keeps the last.
  EXPECT_EQ(out[1], 0xCD);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('9'), 9);
  // A character that is no hex digit reads as 0, just like '0' itself.
  EXPECT_EQ(HexDigitValue('g'), 0);
  char name[] = "Layer_1-zé";
  UpperCaseName(name);
  EXPECT_STREQ(name, "LAYER_1-Zé");
}

TEST(Handles, CountingCarriesAndWraps) {
  Handle handle = Bytes({0, 0, 0, 0, 0, 0, 0, 0xFF});
  EXPECT_EQ(IncrementHandle(&handle), 1);
  EXPECT_EQ(handle, Bytes({0, 0, 0, 0, 0, 0, 1, 0}));
  // Past the highest value the handle wraps to null, and the result 0 is the only sign of it.
  handle = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(IncrementHandle(&handle), 0);
  EXPECT_EQ(handle, Handle{});
  EXPECT_EQ(HandleSignificantBytes(Handle{}), 0);
  EXPECT_EQ(HandleSignificantBytes(Bytes({0, 0, 0, 0, 0, 0, 0x0A, 0x1F})), 2);
  EXPECT_EQ(HandleSignificantBytes(Bytes({1})), 8);

  Handle seed{}, header{}, out{};
  i16 handling = 0;
  ResetHandSeed(&seed, &header, &handling);
  EXPECT_EQ(handling, 1);
  // The handle given out is the seed before its step: 1 goes out, 2 stays for the next call.
  EXPECT_EQ(NextHandle(&seed, &out), 1);
  EXPECT_EQ(HandleValue(out), 1u);
  EXPECT_EQ(HandleValue(seed), 2u);
  SetHandSeed(&seed, &header, HandleFromValue(0x2A));
  EXPECT_EQ(HandleValue(seed), 0x2Au);
  EXPECT_EQ(HandleValue(header), 0x2Au);
}

}  // namespace
