#include "ui/wx/toolkit.h"

#include <dlfcn.h>
#include <wx/fontutil.h>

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
unsigned long g_signal_connect_data(void* instance, const char* signal, void (*handler)(),
                                    void* data, void* destroy, int flags);
}

namespace platform::gui {

std::string LoadedFamily(const wxFont& font, const std::vector<wxString>& texts, int* unknown) {
  const PangoFontDescription* desc = font.GetNativeFontInfo()->description;
  _PangoFontMap* map = pango_cairo_font_map_get_default();
  _PangoContext* ctx = pango_font_map_create_context(map);
  std::string family;
  if (_PangoFont* loaded = pango_font_map_load_font(map, ctx, desc)) {
    PangoFontDescription* actual = pango_font_describe(loaded);
    if (const char* f = pango_font_description_get_family(actual)) family = f;
    pango_font_description_free(actual);
    g_object_unref(loaded);
  }
  *unknown = 0;
  _PangoLayout* layout = pango_layout_new(ctx);
  pango_layout_set_font_description(layout, desc);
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
  if (!widget || height <= 2) return;
  constexpr unsigned kApplicationPriority = 600;
  _GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule =
      "progressbar trough, progressbar progress { min-height: " + std::to_string(height - 2) +
      "px; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), css, kApplicationPriority);
  g_object_unref(css);
}

void KeepMnemonicsVisible(wxTopLevelWindow* window) {
  void* gtkWindow = window->GetHandle();
  if (!gtkWindow) return;
  gtk_window_set_mnemonics_visible(gtkWindow, 1);
  auto again = [](void* w, void*, void*) {
    if (!gtk_window_get_mnemonics_visible(w)) gtk_window_set_mnemonics_visible(w, 1);
  };
  using Notify = void (*)(void*, void*, void*);
  g_signal_connect_data(gtkWindow, "notify::mnemonics-visible",
                        reinterpret_cast<void (*)()>(static_cast<Notify>(again)), nullptr, nullptr,
                        0);
}

std::string ModuleFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void CompactTheme() {
  constexpr unsigned kApplicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION
  _GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
                                  "button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
                                  "progressbar trough, progressbar progress { min-height: 0; }\n"
                                  "radiobutton { min-height: 0; padding: 0; }\n",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), css, kApplicationPriority);
  g_object_unref(css);
}

}  // namespace platform::gui
