// The caller's command line: HWND,MSG,WPARAM,OUTPUT-PATH.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/link_app.h"
#include "tests/fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::FuzzHost host;
  ClLinkApp app(host.AsHost());
  const int linked = app.ParseCallerLink(text);
  // An accepted line keeps everything after its third comma as the path.
  if (linked == 1 && app.CallerOutputPath().size() >= text.size()) __builtin_trap();
  return 0;
}
