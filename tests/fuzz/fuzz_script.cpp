// The answer script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/script_frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto actions =
      platform::ParseScript(std::string(reinterpret_cast<const char*>(data), size), &error);
  // A refused script always says why.
  if (!actions && error.empty()) __builtin_trap();
  return 0;
}
