// Names between the program's CP932 and the system's UTF-16. The program's
// names are converted with the system's own code page 932 table and handed
// to the system's wide calls, so they reach it unchanged whatever the ANSI
// code page of the machine.
#pragma once
#include <optional>
#include <string>

namespace platform::win32 {

// CP932 -> UTF-16; nullopt for bytes that are no CP932 text.
std::optional<std::wstring> WideFromCp932(const std::string& text);
// UTF-16 -> CP932; nullopt when a character has no CP932 form.
std::optional<std::string> Cp932FromWide(const std::wstring& text);
std::optional<std::wstring> WideFromUtf8(const std::string& text);
// UTF-16 -> UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const std::wstring& text);
// The system's message for an error code, in UTF-8 without the final line end.
std::string SystemMessage(unsigned long code);

}  // namespace platform::win32
