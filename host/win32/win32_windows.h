// Caller windows on Windows: the handle on the command line is a real
// window, and the calls are the system's. A handle that is no window makes
// them do nothing, as the system's own calls do. Each call is journaled,
// whether or not the window exists.
#pragma once
#include <cstdint>

#include "host/windows.h"

namespace platform {

class Journal;

class Win32WindowSystem : public WindowSystem {
 public:
  explicit Win32WindowSystem(Journal& journal) : journal_(journal) {}
  bool EnableWindow(HWND hwnd, bool enable) override;
  bool SetForegroundWindow(HWND hwnd) override;
  bool PostMessage(HWND hwnd, std::uint32_t msg, std::intptr_t wparam,
                   std::intptr_t lparam) override;
  bool IsWindow(HWND hwnd) override;

 private:
  Journal& journal_;
};

}  // namespace platform
