// The entry of the window module stmtlink-gui.so: the toolkit started for
// the front end.
#include <wx/wx.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/gui_module.h"
#include "ui/wx/text.h"
#include "ui/wx/toolkit.h"
#include "ui/wx/wx_frontend.h"

namespace platform::gui {
namespace {

class GuiApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace
}  // namespace platform::gui

extern "C" __attribute__((visibility("default"))) platform::FrontEnd* stmtlink_gui_create(
    const platform::GuiArgs& args, std::string* error) {
  // The template font's face is served through the fontconfig rules shipped
  // beside the module, unless the environment names its own configuration.
  const std::string fonts = platform::gui::ModuleFolder() + "/fonts/fonts.conf";
  if (!std::getenv("FONTCONFIG_FILE")) {
    if (std::FILE* f = std::fopen(fonts.c_str(), "r")) {
      std::fclose(f);
      setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    }
  }
  // The system dialogs speak the user's language: the toolkit's messages
  // follow the environment's locale (its character handling with them, in
  // UTF-8 only, so that the C library's texts stay UTF-8); numbers and the
  // rest keep the C locale the program works in.
  platform::gui::UseUserLanguage();
  // Without a session bus the desktop settings service can only fail, and
  // says so on stderr at every setting the save-as dialog touches: the
  // toolkit keeps its settings in memory then.
  platform::gui::KeepSettingsInMemoryWithoutSessionBus();
  // The dialogs draw nothing through OpenGL; probing it at start-up loads a
  // whole GL stack and costs more than the rest of the toolkit's start.
  if (!std::getenv("GDK_GL")) setenv("GDK_GL", "disable", 1);
  // Toolkit self-checks go to stderr; a window of their own would stop an
  // unattended run.
  wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                        const wxString& msg) {
    std::fprintf(stderr, "window toolkit check failed: %s:%d: %s %s\n",
                 platform::gui::Utf8Of(file).c_str(), line, platform::gui::Utf8Of(cond).c_str(),
                 platform::gui::Utf8Of(msg).c_str());
  });
  wxApp::SetInstance(new platform::gui::GuiApp);
  int argc = 1;
  static char name[] = "stmtlink";
  static char* argv[] = {name, nullptr};
  if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
    *error = "the windows cannot start (no display?)";
    return nullptr;
  }
  platform::gui::CompactTheme();
  platform::gui::DialogManagerFocus();
  return new platform::gui::WxFrontEnd(args);
}
