// The company name in full width, from any record bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/cp932.h"
#include "report/kessansho_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The record's name field holds at most 259 bytes before its zero.
  std::string name(reinterpret_cast<const char*>(data), size < 259 ? size : 259);
  name = name.substr(0, name.find('\0'));
  const std::string wide = platform::MapFullWidth(name);
  const char* shown = ClKessanshoXml::MakeCompanyName(name.c_str());
  const std::size_t length = std::strlen(shown);
  if (name.size() >= 31 && length > 62) __builtin_trap();
  // The shown name is a prefix of the full-width one, never a split character.
  if (wide.compare(0, length, shown) != 0) __builtin_trap();
  if (length < wide.size() && platform::CutAtCharBoundary(wide, length).size() != length) {
    __builtin_trap();
  }
  return 0;
}
