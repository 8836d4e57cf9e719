#include "ui/gui_module.h"

#include <dlfcn.h>

namespace platform {

std::unique_ptr<FrontEnd> LoadGuiFrontEnd(const std::string& path, const GuiArgs& args,
                                          std::string* error) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    *error = "cannot load the window module " + path + ": " + (why ? why : "unknown reason");
    return nullptr;
  }
  auto create = reinterpret_cast<GuiCreateFn>(dlsym(module, kGuiCreateSymbol));
  if (!create) {
    *error = "the window module " + path + " has no entry " + kGuiCreateSymbol;
    return nullptr;
  }
  // The toolkit keeps global state that outlives the front end: the module
  // is never unloaded.
  return std::unique_ptr<FrontEnd>(create(args, error));
}

}  // namespace platform
