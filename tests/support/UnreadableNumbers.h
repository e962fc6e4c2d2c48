// Texts a settings file may hold where a number belongs that no numeric key takes, whatever its
// range and kind: numbers beyond a double, the words of infinity and of no number, integers
// beyond 64 bits and ones that wrap to a small number in 32, and numbers followed by junk. The
// keys' own tests add the values outside their range and kind (and the empty value, which counts
// as a missing key).
#pragma once

#include <string>
#include <vector>

namespace vltest {

inline std::vector<std::string> UnreadableNumbers() {
  return {"1e999",  "-1e999", "1e+999", "nan",   "-nan",          "NAN",     "inf",
          "-inf",   "Infinity", std::string(400, '9'), "-" + std::string(400, '9'),
          "99999999999999999999", "4294967346" /* 50 in 32 bits */, "-4294967246" /* 50 */,
          "12abc",  "0abc",   "0x10",   "1 2",   "abc",           "+",       "-",
          ".",      "e5",     "--1",    "1e",    "12.5.1"};
}

}  // namespace vltest
