// Calls on foreign windows: the caller's window that launched the run.
#pragma once
#include <cstdint>

#include "host/types.h"

namespace platform {

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual bool EnableWindow(HWND hwnd, bool enable) = 0;
  virtual bool SetForegroundWindow(HWND hwnd) = 0;
  virtual bool PostMessage(HWND hwnd, std::uint32_t msg, std::intptr_t wparam,
                           std::intptr_t lparam) = 0;
  virtual bool IsWindow(HWND hwnd) = 0;
};

}  // namespace platform
