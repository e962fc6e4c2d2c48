// Plain decimals ("12", "0.5", "1234.567890") read without the general conversion: their digits
// as an integer of at most 2^53 over a power of ten up to 10^22, both exact doubles, so the one
// rounded division gives the nearest double, the value std::from_chars gives, bit for bit.
#pragma once

#include <cstdint>

namespace vlcore {

// The value of count digits read as the integer `digits`, the last `fraction` of them after the
// point: false when they are none or too many to be exact (callers then take the general
// conversion).
inline bool ExactDecimalValue(std::uint64_t digits, int count, int fraction, double* value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (count == 0 || count > 19 || fraction > 22 || digits > (std::uint64_t(1) << 53)) return false;
  *value = double(digits) / kPowers[fraction];
  return true;
}

// Digits with at most one point, no sign, at p: where they stop, with the value, or null when
// they are none or too many to be exact. The caller decides what may follow (an exponent never
// may).
inline const char* TakeExactDecimal(const char* p, const char* end, double* value) {
  std::uint64_t digits = 0;
  int count = 0, fraction = 0;
  for (; p < end && std::uint8_t(*p - '0') < 10; ++p, ++count) digits = digits * 10 + std::uint64_t(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && std::uint8_t(*p - '0') < 10; ++p, ++count, ++fraction)
      digits = digits * 10 + std::uint64_t(*p - '0');
  }
  return ExactDecimalValue(digits, count, fraction, value) ? p : nullptr;
}

}  // namespace vlcore
