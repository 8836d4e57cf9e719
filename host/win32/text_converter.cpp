/*
 * Implements the converter on Windows. The direction chosen at construction is stored as a small
 * integer in state_'s place, so nothing is allocated or freed. Each Convert decodes to UTF-16 and
 * encodes again with the system's code page 932 and UTF-8 tables, and fails rather than substitute
 * a character.
 */
#include "host/text_converter.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace platform::detail {

namespace {

// The direction, kept in the state pointer's place: 1 CP932 -> UTF-8,
// 2 UTF-8 -> CP932, 0 none.
std::uintptr_t Direction(const char* to, const char* from) {
  if (std::strcmp(to, "UTF-8") == 0 && std::strcmp(from, "CP932") == 0) return 1;
  if (std::strcmp(to, "CP932") == 0 && std::strcmp(from, "UTF-8") == 0) return 2;
  return 0;
}

}  // namespace

Converter::Converter(const char* to, const char* from)
    : state_(reinterpret_cast<void*>(Direction(to, from))) {}

Converter::~Converter() = default;

bool Converter::ok() const { return state_ != nullptr; }

bool Converter::Convert(const char* in, std::size_t n, std::string& out) {
  // Empty input converts to nothing and succeeds only when the direction is known.
  if (n == 0) return ok();
  const std::uintptr_t direction = reinterpret_cast<std::uintptr_t>(state_);
  if (direction == 0) return false;
  const UINT fromPage = direction == 1 ? 932 : CP_UTF8;
  const UINT toPage = direction == 1 ? CP_UTF8 : 932;
  const int length = static_cast<int>(n);
  // MB_ERR_INVALID_CHARS makes malformed input return 0 here, so the call fails before anything is
  // written.
  int wideLength = MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, in, length, nullptr, 0);
  if (wideLength <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, in, length, wide.data(), wideLength);
  // Towards CP932 nothing is approximated: a character without a form of
  // its own fails.
  BOOL usedDefault = FALSE;
  // The default-character report is requested only towards CP932, because the system refuses that
  // argument for UTF-8.
  BOOL* used = toPage == 932 ? &usedDefault : nullptr;
  const DWORD flags = toPage == 932 ? WC_NO_BEST_FIT_CHARS : 0;
  int outLength =
      WideCharToMultiByte(toPage, flags, wide.data(), wideLength, nullptr, 0, nullptr, used);
  if (outLength <= 0 || usedDefault) return false;
  std::string converted(static_cast<std::size_t>(outLength), '\0');
  WideCharToMultiByte(toPage, flags, wide.data(), wideLength, converted.data(), outLength, nullptr,
                      used);
  if (usedDefault) return false;
  // out is appended only after both passes succeed, so a failure leaves it as it was.
  out += converted;
  return true;
}

}  // namespace platform::detail
