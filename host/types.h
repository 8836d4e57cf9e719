// Basic host-layer types shared by every library: window handles and
// message-box flags and results.
#pragma once
#include <cstdint>

namespace platform {

// A window handle. 0 is "no window".
using HWND = std::intptr_t;

// Message-box button and icon flags, as the original platform numbers them.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

// Message-box and dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

}  // namespace platform
