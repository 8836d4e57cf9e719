/*
 * Calls GTK, GDK, Pango and GLib directly, declared here against opaque structs, for what
 * wxWidgets does not expose: the font family Pango really loads, CSS size rules for controls,
 * mnemonic underlines that stay visible, and label and entry geometry. It also sets process-wide
 * state: the C locale and a GSettings backend. It finds the module folder and the icon file beside
 * the executable. Functions taking a wx window work on its native handle and return early when it
 * has none yet.
 */
#include "ui/wx/toolkit.h"

#include <dlfcn.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/fontutil.h>
#include <wx/imagbmp.h>
#include <wx/log.h>

#include <clocale>
#include <cstdlib>

#include "ui/script_frontend.h"
#include "ui/wx/text.h"

// The few toolkit C calls made beyond wxWidgets: their libraries come with
// wxWidgets, their development headers need not be installed.
extern "C" {
struct _PangoFontMap;
struct _PangoContext;
struct _PangoFont;
struct _PangoLayout;
struct _GtkCssProvider;
struct _GdkScreen;
_PangoFontMap* pango_cairo_font_map_get_default();
_PangoContext* pango_font_map_create_context(_PangoFontMap* map);
_PangoFont* pango_font_map_load_font(_PangoFontMap* map, _PangoContext* ctx,
                                     const PangoFontDescription* desc);
PangoFontDescription* pango_font_describe(_PangoFont* font);
const char* pango_font_description_get_family(const PangoFontDescription* desc);
void pango_font_description_free(PangoFontDescription* desc);
_PangoLayout* pango_layout_new(_PangoContext* ctx);
void pango_layout_set_font_description(_PangoLayout* layout, const PangoFontDescription* desc);
void pango_layout_set_text(_PangoLayout* layout, const char* text, int length);
int pango_layout_get_unknown_glyphs_count(_PangoLayout* layout);
void g_object_unref(void* object);
_GtkCssProvider* gtk_css_provider_new();
int gtk_css_provider_load_from_data(_GtkCssProvider* css, const char* data, long length,
                                    void** error);
_GdkScreen* gdk_screen_get_default();
void gtk_style_context_add_provider_for_screen(_GdkScreen* screen, void* provider,
                                               unsigned priority);
void gtk_window_set_mnemonics_visible(void* window, int setting);
void* gtk_widget_get_style_context(void* widget);
void gtk_style_context_add_provider(void* context, void* provider, unsigned priority);
int gtk_window_get_mnemonics_visible(void* window);
struct _GtkWidget;
struct _GtkSettings;
// Has the same four-int layout as GdkRectangle, so gtk_entry_get_text_area can fill it without the
// GDK headers.
struct _GdkRectangle {
  int x, y, width, height;
};
using GtkCallback = void (*)(_GtkWidget* widget, void* data);
unsigned long gtk_container_get_type();
unsigned long gtk_label_get_type();
unsigned long gtk_entry_get_type();
int g_type_check_instance_is_a(void* instance, unsigned long type);
void gtk_container_forall(void* container, GtkCallback callback, void* data);
const char* gtk_label_get_text(void* label);
void gtk_entry_get_text_area(void* entry, _GdkRectangle* area);
_PangoLayout* gtk_entry_get_layout(void* entry);
void pango_layout_get_pixel_size(_PangoLayout* layout, int* width, int* height);
_GtkSettings* gtk_settings_get_default();
void g_object_set(void* object, const char* first, ...);
unsigned long g_signal_connect_data(void* instance, const char* signal, void (*handler)(),
                                    void* data, void* destroy, int flags);
}

namespace platform::gui {

std::string LoadedFamily(const wxFont& font, const std::vector<wxString>& texts, int* unknown) {
  const PangoFontDescription* desc = font.GetNativeFontInfo()->description;
  _PangoFontMap* map = pango_cairo_font_map_get_default();
  _PangoContext* ctx = pango_font_map_create_context(map);
  std::string family;
  // Loading goes through the font map's substitution, so the family read back can differ from the
  // requested face. If no font loads, the family stays empty.
  if (_PangoFont* loaded = pango_font_map_load_font(map, ctx, desc)) {
    PangoFontDescription* actual = pango_font_describe(loaded);
    if (const char* f = pango_font_description_get_family(actual)) family = f;
    pango_font_description_free(actual);
    g_object_unref(loaded);
  }
  *unknown = 0;
  _PangoLayout* layout = pango_layout_new(ctx);
  pango_layout_set_font_description(layout, desc);
  // One layout is reused: each text replaces the last and its unknown-glyph count is added. For
  // example, two texts each with one missing glyph give 2.
  for (const wxString& t : texts) {
    const std::string utf8 = Utf8Of(t);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    *unknown += pango_layout_get_unknown_glyphs_count(layout);
  }
  g_object_unref(layout);
  g_object_unref(ctx);
  return family;
}

void FillCellHeight(wxGauge* gauge, int height) {
  void* widget = gauge->GetHandle();
  // A height of 2 or less would give a zero or negative min-height, so the theme's size is kept.
  if (!widget || height <= 2) return;
  constexpr unsigned kApplicationPriority = 600;
  _GtkCssProvider* css = gtk_css_provider_new();
  // Two pixels come off the cell height: a 20-pixel cell gives min-height 18px for both trough and
  // progress.
  const std::string rule =
      "progressbar trough, progressbar progress { min-height: " + std::to_string(height - 2) +
      "px; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), css, kApplicationPriority);
  // The style context keeps its own reference, so dropping ours leaves the rule in force for this
  // one bar.
  g_object_unref(css);
}

void KeepMnemonicsVisible(wxTopLevelWindow* window) {
  void* gtkWindow = window->GetHandle();
  if (!gtkWindow) return;
  gtk_window_set_mnemonics_visible(gtkWindow, 1);
  // GTK turns mnemonics-visible off again, for example when Alt is released. This notify handler
  // sets it back whenever it becomes false.
  auto again = [](void* w, void*, void*) {
    if (!gtk_window_get_mnemonics_visible(w)) gtk_window_set_mnemonics_visible(w, 1);
  };
  using Notify = void (*)(void*, void*, void*);
  // The capture-less lambda converts to a plain function pointer of the (instance, pspec, data)
  // notify form, then is cast to the generic callback type. It is connected with no data, no
  // destroy notifier and no flags.
  g_signal_connect_data(gtkWindow, "notify::mnemonics-visible",
                        reinterpret_cast<void (*)()>(static_cast<Notify>(again)), nullptr, nullptr,
                        0);
}

std::string ModuleFolder() {
  Dl_info info{};
  // dladdr on one of this module's own functions names the shared object or executable holding it.
  // On failure, or for a bare file name without a slash, the current folder "." is returned.
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void CompactTheme() {
  constexpr unsigned kApplicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION
  _GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css,
      "entry { min-height: 0; padding: 0 2px; }\n"
      "entry:not(:focus) selection { background: none; color: inherit; }\n"
      "button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
      "progressbar trough, progressbar progress { min-height: 0; }\n"
      "radiobutton { min-height: 0; padding: 0; }\n",
      -1, nullptr);
  // The rules apply to every widget on the default screen, including windows made later.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), css, kApplicationPriority);
  g_object_unref(css);
}

void UseUserLanguage() {
  // Copied before the next setlocale call, which may overwrite the buffer the returned pointer
  // refers to.
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "")) return;
  // Only a UTF-8 environment locale is kept. Any other codeset restores the previous LC_CTYPE and
  // leaves LC_MESSAGES untouched.
  if (std::string(nl_langinfo(CODESET)) != "UTF-8") {
    std::setlocale(LC_CTYPE, ctype.c_str());
    return;
  }
  std::setlocale(LC_MESSAGES, "");
}

void KeepSettingsInMemoryWithoutSessionBus() {
  if (std::getenv("GSETTINGS_BACKEND") || std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    struct stat st {};
    const std::string bus = std::string(runtime) + "/bus";
    // A socket at $XDG_RUNTIME_DIR/bus is taken as a reachable session bus.
    if (stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
  }
  setenv("GSETTINGS_BACKEND", "memory", 0);
}

// Turning gtk-entry-select-on-focus off on the default settings affects every entry in the
// process.
void DialogManagerFocus() {
  // The dialog rules decide what an edit that gets the focus selects.
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", 0, nullptr);
}

namespace {
void CollectLabels(_GtkWidget* widget, void* data) {
  auto* labels = static_cast<std::vector<std::string>*>(data);
  // Empty labels are skipped. Every widget is also tested as a container, so the walk is
  // depth-first.
  if (g_type_check_instance_is_a(widget, gtk_label_get_type())) {
    if (const char* text = gtk_label_get_text(widget); text && *text) labels->push_back(text);
  }
  if (g_type_check_instance_is_a(widget, gtk_container_get_type())) {
    gtk_container_forall(widget, CollectLabels, data);
  }
}
}  // namespace

std::vector<std::string> LabelsOf(wxWindow* window) {
  std::vector<std::string> labels;
  if (void* widget = window->GetHandle()) {
    CollectLabels(static_cast<_GtkWidget*>(widget), &labels);
  }
  return labels;
}

bool EditExtents(wxWindow* edit, int* areaWidth, int* textWidth) {
  void* widget = edit->GetHandle();
  // A widget that is not a GtkEntry yields false and leaves both outputs untouched.
  if (!widget || !g_type_check_instance_is_a(widget, gtk_entry_get_type())) return false;
  _GdkRectangle area{};
  gtk_entry_get_text_area(widget, &area);
  int height = 0;
  // A textWidth greater than areaWidth means the drawn text is wider than the room the entry gives
  // it.
  pango_layout_get_pixel_size(gtk_entry_get_layout(widget), textWidth, &height);
  *areaWidth = area.width;
  return true;
}

const wxIconBundle& ProgramIcons() {
  // The edition's icon group, installed beside its program.
  static const wxIconBundle icons = [] {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
    char exe[4096];
    // readlink does not terminate the buffer, so its length n is used instead. n <= 0 covers both
    // failure and an empty result.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return wxIconBundle();
    // The executable's full path with ".ico" appended: /usr/bin/tool gives /usr/bin/tool.ico.
    const wxString path = wxString::FromUTF8(exe, static_cast<std::size_t>(n)) + ".ico";
    wxLogNull quiet;  // a program without its icon keeps the toolkit's
    return wxFileExists(path) ? wxIconBundle(path, wxBITMAP_TYPE_ICO) : wxIconBundle();
  }();
  return icons;
}

}  // namespace platform::gui
