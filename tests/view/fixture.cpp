/*
 * Supplies the test documents through iconv. The balanced fixture file holds CP932 bytes, which
 * are turned into UTF-8 text so tests can edit it with UTF-8 literals. The edited text is then
 * turned back into CP932 bytes for the reader.
 */
#include "tests/view/fixture.h"

#include <iconv.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace view::test {

namespace {

std::string Convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter");
  // Leaves room for four output bytes per input byte plus some slack, so that one iconv call can
  // write everything.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  // Any input the converter rejects throws, and no partial output is returned.
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("conversion failed");
  // Trims the buffer to the bytes actually written.
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::string BalancedText() {
  std::ifstream in(VIEW_FIXTURES "/balanced.xml", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Convert(bytes.str(), "UTF-8", "CP932");
}

std::string Cp932(const std::string& utf8) { return Convert(utf8, "CP932", "UTF-8"); }

std::string Changed(const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string text = BalancedText();
  for (const auto& [from, to] : edits) {
    std::size_t at = text.find(from);
    // A text that is missing or occurs twice throws, so each edit changes exactly one place, and
    // edits apply in order on the already edited text.
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
      throw std::runtime_error("not once in the fixture: " + from);
    text.replace(at, from.size(), to);
  }
  return Cp932(text);
}

}  // namespace view::test
