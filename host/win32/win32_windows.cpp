#include "host/win32/win32_windows.h"

#include "host/journal.h"

// After the host layer's headers: the system's header defines its message-box
// constants as macros.
#include <windows.h>

#undef PostMessage

namespace platform {

namespace {

::HWND Handle(platform::HWND hwnd) { return reinterpret_cast<::HWND>(hwnd); }

}  // namespace

bool Win32WindowSystem::EnableWindow(platform::HWND hwnd, bool enable) {
  journal_.Enable(hwnd, enable);
  if (!IsWindow(hwnd)) return false;
  // The system answers whether the window was disabled before; the call
  // itself does not fail on a window.
  ::EnableWindow(Handle(hwnd), enable ? TRUE : FALSE);
  return true;
}

bool Win32WindowSystem::SetForegroundWindow(platform::HWND hwnd) {
  journal_.Foreground(hwnd);
  if (!IsWindow(hwnd)) return false;
  return ::SetForegroundWindow(Handle(hwnd)) != FALSE;
}

bool Win32WindowSystem::PostMessage(platform::HWND hwnd, std::uint32_t msg, std::intptr_t wparam,
                                    std::intptr_t lparam) {
  journal_.Post(hwnd, msg, wparam, lparam);
  if (!IsWindow(hwnd)) return false;
  return ::PostMessageA(Handle(hwnd), msg, static_cast<WPARAM>(wparam),
                        static_cast<LPARAM>(lparam)) != FALSE;
}

bool Win32WindowSystem::IsWindow(platform::HWND hwnd) {
  return hwnd != 0 && ::IsWindow(Handle(hwnd)) != FALSE;
}

}  // namespace platform
