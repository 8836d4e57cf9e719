/*
 * Converts between CP932 byte strings and wxString by way of UTF-8, turns carriage returns into
 * line breaks for message labels, and maps a CP932 byte offset to a character count.
 */
#include "ui/wx/text.h"

#include "host/cp932.h"

namespace platform::gui {

wxString Wx(const std::string& cp932) { return wxString::FromUTF8(Cp932ToUtf8(cp932)); }

wxString WxLines(const std::string& cp932) {
  std::string lines;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    if (cp932[i] == '\r') {
      lines += '\n';
      // A CR followed by LF is taken as one break, so "a\r\nb" and "a\rb" both become "a\nb".
      if (i + 1 < cp932.size() && cp932[i + 1] == '\n') ++i;
    } else {
      lines += cp932[i];
    }
  }
  return Wx(lines);
}

std::optional<std::string> Cp932Of(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return Utf8ToCp932(std::string(utf8.data(), utf8.length()));
}

std::string Utf8Of(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

long CharIndex(const std::string& cp932, int bytes) {
  long chars = 0;
  for (std::size_t i = 0; i < cp932.size() && i < static_cast<std::size_t>(bytes);
       i += CharLength(cp932, i)) {
    ++chars;
  }
  return chars;
}

}  // namespace platform::gui
