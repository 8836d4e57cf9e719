// Text between the system's CP932 and the toolkit's Unicode.
#pragma once
#include <wx/string.h>

#include <optional>
#include <string>

namespace platform::gui {

wxString Wx(const std::string& cp932);
// A message text as written, with CR LF and lone CR shown as line breaks.
wxString WxLines(const std::string& cp932);
// The CP932 form of a text; nullopt when a character has none.
std::optional<std::string> Cp932Of(const wxString& text);
std::string Utf8Of(const wxString& text);
// Number of characters in the first `bytes` bytes of a CP932 text.
long CharIndex(const std::string& cp932, int bytes);

}  // namespace platform::gui
