// The INI reader on any file, section and key, and the compatibility check
// on any ZeimarkDef.ini.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/link_app.h"
#include "host/profile.h"
#include "tests/fuzz/fuzz_host.h"

// The whole input is split in a fixed order: section name, key name, buffer size, and then the
// rest becomes the content of C:\ZeimarkDef.ini.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(40);
  const std::string key = in.ConsumeRandomLengthString(40);
  // The lower bound of 1 keeps the buffer from ever being zero bytes long.
  const std::size_t buffer = in.ConsumeIntegralInRange<std::size_t>(1, 300);
  fuzz::FuzzHost host;
  host.env.PutFile("C:\\ZeimarkDef.ini", in.ConsumeRemainingBytesAsString());
  const std::string value = platform::GetPrivateProfileString(host.env, section, key, "dflt",
                                                              buffer, "C:\\ZeimarkDef.ini");
  // A returned value must leave one byte of the buffer for its terminator. With a buffer of 5, at
  // most 4 characters may come back.
  if (value.size() >= buffer && !(buffer == 1 && value.empty())) __builtin_trap();
  // The compatibility check reads the same in-memory file that the profile read just used.
  ClLinkApp app(host.AsHost());
  app.CheckTargetProgram(0);
  return 0;
}
