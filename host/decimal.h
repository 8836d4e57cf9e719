// Decimal fields read as the original platform's C runtime reads them.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform {

// atol into the platform's 32-bit long (leading blanks, an optional sign,
// digits; 0 when there are none), saturating instead of overflowing:
// "99999999999" is 2147483647 there, as it is for the caller that wrote it.
inline std::int32_t ReadLong(const std::string& text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace platform
