/*
 * Converts between the program's byte encodings and the system's UTF-16. CP932 and UTF-8 text go
 * to wide strings through one strict helper. Wide strings go back to CP932 with any substituted
 * character refused, or to UTF-8 leniently. The system's error text is also fetched here. Each
 * conversion first asks the system for the output size, then converts into a buffer of exactly
 * that size.
 */
#include "host/win32/wide.h"

#include <windows.h>

namespace platform::win32 {

namespace {

std::optional<std::wstring> ToWide(unsigned codePage, const std::string& text) {
  // Empty text returns an empty string at once, because the system treats a zero input length as
  // an error.
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                              static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), n);
  return wide;
}

}  // namespace

std::optional<std::wstring> WideFromCp932(const std::string& text) { return ToWide(932, text); }

std::optional<std::wstring> WideFromUtf8(const std::string& text) { return ToWide(CP_UTF8, text); }

std::optional<std::string> Cp932FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  // usedDefault is set when a character had to become the default character. WC_NO_BEST_FIT_CHARS
  // also rules out lookalike substitutes, so a set flag means the text has no exact CP932 form.
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                              nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                      out.data(), n, nullptr, &usedDefault);
  if (usedDefault) return std::nullopt;
  return out;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  // Unlike the CP932 direction, a failure here yields an empty string rather than nullopt.
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string SystemMessage(unsigned long code) {
  wchar_t* buffer = nullptr;
  // English first, as on the Linux build; the user's language when the
  // system has no English text.
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
  // through the buffer argument, hence the cast of &buffer. LocalFree releases it below.
  DWORD n = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                           reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0)
    n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n != 0 && buffer) text = Utf8FromWide(std::wstring(buffer, n));
  if (buffer) LocalFree(buffer);
  // Trailing line ends, blanks and periods are trimmed, so "Access is denied.\r\n" becomes "Access
  // is denied".
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // When no text remains, code 5 for example gives "system error 5".
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

}  // namespace platform::win32
