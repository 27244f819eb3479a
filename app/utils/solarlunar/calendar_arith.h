// Integer steps and texts shared by the solar and lunar date types and their converter.
// Pure; any thread.
#pragma once

namespace moravin {

// What a date part shows when it is out of range.
inline constexpr const char* kInvalidDateText = "非法日期";

// Quotient rounded toward minus infinity (divisor > 0).
constexpr long long floorDiv(long long value, long long divisor) {
  const long long q = value / divisor;
  return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

// Remainder in 0 .. divisor - 1 whatever the sign of value.
constexpr long long floorMod(long long value, long long divisor) {
  const long long r = value % divisor;
  return r < 0 ? r + divisor : r;
}

}  // namespace moravin
