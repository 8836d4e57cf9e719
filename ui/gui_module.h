// The window front end lives in a module of its own (stmtlink-gui.so), loaded
// only when windows are chosen, so that a run without a display never loads
// the toolkit. This is what the program and the module agree on.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/journal.h"
#include "ui/frontend.h"

namespace platform {

class ScriptDriver;

struct GuiArgs {
  Journal* journal = nullptr;
  // Set when an answer script drives the windows; null when a person does.
  ScriptDriver* script = nullptr;
  // Message boxes are echoed here when a script drives (stderr).
  std::FILE* echo = nullptr;
  // Windows-form path (CP932) to host path (UTF-8) and back; nullopt when no
  // mapped drive holds it.
  std::function<std::optional<std::string>(const std::string&)> toHost;
  std::function<std::optional<std::string>(const std::string&)> toWindows;
  int argc = 0;
  char** argv = nullptr;
};

// The module's entry point, by this name: a front end, or null with a
// message when the toolkit cannot start (no display, say).
using GuiCreateFn = FrontEnd* (*)(const GuiArgs& args, std::string* error);
inline constexpr const char kGuiCreateSymbol[] = "stmtlink_gui_create";

// Loads the module from `path` and creates its front end; null with a
// message naming the cause. The module stays loaded for the process.
std::unique_ptr<FrontEnd> LoadGuiFrontEnd(const std::string& path, const GuiArgs& args,
                                          std::string* error);

}  // namespace platform
