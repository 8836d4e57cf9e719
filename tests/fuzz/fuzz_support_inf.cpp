// SUPPORT.INF of any content.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "report/support_inf.h"
#include "tests/fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzHost host;
  // The raw input, unchanged, becomes the entire SUPPORT.INF at the root of C:.
  host.env.PutFile("C:\\SUPPORT.INF", std::string(reinterpret_cast<const char*>(data), size));
  ClSupportInf inf(host.env, host.ui, "stmtlink");
  // Both values are read from that one in-memory file.
  const std::string name = inf.GetProductName();
  const std::string version = inf.GetProductVersion();
  // A value never reaches past its line end.
  if (name.find("\r\n") != std::string::npos || version.find("\r\n") != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
