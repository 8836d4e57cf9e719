// The window front end: the dialogs of the templates as real windows, the
// message boxes and the save-as dialog, on wxWidgets (GTK). Built as the
// loadable module stmtlink-gui.so. The Dialog model keeps every rule; each
// window mirrors its model from the changes the model reports and feeds the
// user's input back through the model's User* operations. When an answer
// script drives, its actions are applied to the widgets and reach the model
// through the same event handlers a person's input goes through.
#include <dlfcn.h>
#include <time.h>
#include <wx/artprov.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/fontutil.h>
#include <wx/wx.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "host/journal.h"
#include "ui/dialog.h"
#include "ui/dialog_units.h"
#include "ui/gui_module.h"
#include "ui/script_frontend.h"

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

namespace platform {
namespace {

wxString Wx(const std::string& cp932) { return wxString::FromUTF8(Cp932ToUtf8(cp932)); }

// A message text as written, with CR LF and lone CR shown as line breaks.
wxString WxLines(const std::string& cp932) {
  std::string lines;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    if (cp932[i] == '\r') {
      lines += '\n';
      if (i + 1 < cp932.size() && cp932[i + 1] == '\n') ++i;
    } else {
      lines += cp932[i];
    }
  }
  return Wx(lines);
}

std::optional<std::string> Cp932Of(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return Utf8ToCp932(std::string(utf8.data(), utf8.length()));
}

std::string Utf8Of(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

// Number of characters in the first `bytes` bytes of a CP932 text.
long CharIndex(const std::string& cp932, int bytes) {
  long chars = 0;
  for (std::size_t i = 0; i < cp932.size() && i < static_cast<std::size_t>(bytes);
       i += CharLength(cp932, i)) {
    ++chars;
  }
  return chars;
}

class WxFrontEnd;
void FillCellHeight(wxGauge* gauge, int height);

// The template's font: the face it names, which the shipped fontconfig rules
// serve with a metric-compatible Japanese Gothic font.
wxFont TemplateFont(const DialogTemplate& t) {
  const int points = t.pointSize > 0 ? t.pointSize : 9;
  wxFont font(wxFontInfo(points).FaceName(Wx(t.font && *t.font ? t.font : "MS PGothic")));
  return font;
}

BaseUnits MeasureBaseUnits(wxWindow* window, const wxFont& font) {
  int width = 0, height = 0;
  window->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height,
                        nullptr, nullptr, &font);
  return BaseUnitsOf(width, height);
}

// The family Pango actually loads for a font, and how many characters of
// `texts` it has no glyph for.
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

// One dialog's window.
class DialogWindow : public wxDialog {
 public:
  DialogWindow(WxFrontEnd& fe, Dialog& model, bool modeless);

  Dialog& Model() { return model_; }
  // Marks a control (index in the template) or the window itself (-1) to be
  // brought up to date with the model.
  void MarkControl(int id, DialogChange what);
  // Brings every marked part up to date.
  void Sync();
  bool HasPending() const { return anyDirty_ || captionDirty_ || focusDirty_; }
  bool VisibleDirty() const { return visibleDirty_; }
  wxWindow* Widget(int id) const;
  void DumpLayout(const std::string& hostPath);

  // Input, as the widgets' handlers see it (also the script's way in).
  void TextEdited(int id, const std::string* intendedCp932);
  void Clicked(int id);
  void FocusGained(int id);
  void KeyDown(int keyCode, bool shift, bool ctrl, bool alt, wxKeyEvent* event);

  long long lastPaintMs = -1000;

 private:
  void Build();
  void ApplyControl(std::size_t index);
  int IndexOf(int id) const;
  bool Accepting() const;
  void Acted();

  WxFrontEnd& fe_;
  Dialog& model_;
  bool modeless_;
  wxFont font_;
  BaseUnits base_;
  std::vector<wxWindow*> widgets_;  // parallel to the model's controls
  std::vector<char> dirty_;         // per control: the widget lags its model
  bool anyDirty_ = false;
  bool captionDirty_ = true;
  bool focusDirty_ = false;
  bool visibleDirty_ = false;
  bool syncing_ = false;
};

class WxFrontEnd : public FrontEnd, public DialogListener {
 public:
  explicit WxFrontEnd(const GuiArgs& args) : args_(args) {
    if (const char* dump = std::getenv("STMTLINK_GUI_DUMP")) dumpPath_ = dump;
  }
  // The windows go with the toolkit, which is shut down with the front end.
  ~WxFrontEnd() override {
    for (auto& [hwnd, window] : windows_) window->Destroy();
    windows_.clear();
    wxEntryCleanup();
  }

  int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                 unsigned type) override;
  std::optional<std::string> SaveFileDialog(const FileDialogArgs& args) override;
  void OpenModal(Dialog& dialog) override;
  bool NextUserAction(Dialog& dialog) override;
  void CloseModal(Dialog& dialog) override;
  void CreateModeless(Dialog& dialog) override;
  void Repaint(Dialog& dialog) override;
  void Destroy(Dialog& dialog) override;
  void DialogChanged(Dialog& dialog, int id, DialogChange what) override;

  // True while input may reach the models: always when a person drives;
  // only while the script's action is being applied when a script drives, so
  // that stray window-system events never become input.
  bool Accepting() const { return !args_.script || applying_; }
  // A handler fed one user action into a model.
  void Acted();
  void SyncAll();

 private:
  DialogWindow* WindowOf(HWND hwnd) const;
  DialogWindow* WindowOf(const Dialog& dialog) const { return WindowOf(dialog.GetSafeHwnd()); }
  DialogWindow* Make(Dialog& dialog, bool modeless);
  void Drop(Dialog& dialog);
  void ApplyScripted(DialogWindow& window, const ScriptAction& a);
  void Pump();
  void Message(wxWindow* parent, const std::string& caption, const std::string& text);

  GuiArgs args_;
  std::map<HWND, DialogWindow*> windows_;
  std::string dumpPath_;
  wxGUIEventLoop* loop_ = nullptr;
  bool acted_ = false;
  bool applying_ = false;
};

// ---------------------------------------------------------------------------
// Dialog windows

long FrameStyle(const DialogTemplate& t, bool modeless) {
  long style = wxCAPTION;
  if (t.style & WS_SYSMENU) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
  if (modeless) style |= wxSTAY_ON_TOP;
  return style;
}

DialogWindow::DialogWindow(WxFrontEnd& fe, Dialog& model, bool modeless)
    : wxDialog(nullptr, wxID_ANY, Wx(model.GetWindowText()), wxDefaultPosition, wxDefaultSize,
               FrameStyle(model.Template(), modeless)),
      fe_(fe),
      model_(model),
      modeless_(modeless),
      font_(TemplateFont(model.Template())) {
  SetFont(font_);
  base_ = MeasureBaseUnits(this, font_);
  Build();
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    KeyDown(e.GetKeyCode(), e.ShiftDown(), e.ControlDown(), e.AltDown(), &e);
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // The window goes only when the dialog ends; closing it is a cancel.
    if (e.CanVeto()) e.Veto();
    if (modeless_ || !Accepting()) return;
    model_.UserClose();
    Acted();
  });
}

bool DialogWindow::Accepting() const { return !syncing_ && fe_.Accepting(); }
void DialogWindow::Acted() { fe_.Acted(); }

int DialogWindow::IndexOf(int id) const {
  const auto& controls = model_.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].tmpl->id == id) return static_cast<int>(i);
  }
  return -1;
}

wxWindow* DialogWindow::Widget(int id) const {
  const int i = IndexOf(id);
  return i < 0 ? nullptr : widgets_[static_cast<std::size_t>(i)];
}

void DialogWindow::Build() {
  const DialogTemplate& t = model_.Template();
  SetClientSize(HorizontalPixels(t.cx, base_), VerticalPixels(t.cy, base_));
  bool groupStarted = true;  // the next radio button opens a group
  for (const ControlState& c : model_.Controls()) {
    const ControlTemplate& ct = *c.tmpl;
    const PixelRect r = DialogUnitsToPixels(ct.x, ct.y, ct.cx, ct.cy, base_);
    const wxPoint pos(r.x, r.y);
    const wxSize size(r.cx, r.cy);
    const int id = ct.id > 0 ? ct.id : wxID_ANY;
    wxWindow* w = nullptr;
    if (ct.style & WS_GROUP) groupStarted = true;
    switch (ct.kind) {
      case ControlKind::Static: {
        long style = wxST_NO_AUTORESIZE;
        style |= (ct.style & SS_RIGHT) ? wxALIGN_RIGHT : wxALIGN_LEFT;
        w = new wxStaticText(this, id, Wx(c.text), pos, size, style);
        break;
      }
      case ControlKind::Edit: {
        long style = wxTE_PROCESS_ENTER;
        if (ct.style & ES_RIGHT) style |= wxTE_RIGHT;
        style |= (ct.style & WS_BORDER) ? wxBORDER_SUNKEN : wxBORDER_NONE;
        auto* edit = new wxTextCtrl(this, id, Wx(c.text), pos, size, style);
        const int cid = ct.id;
        edit->Bind(wxEVT_TEXT, [this, cid](wxCommandEvent&) { TextEdited(cid, nullptr); });
        if (ct.style & ES_NUMBER) {
          // Only digits can be typed; pasted text is taken as it is.
          edit->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
            const wxChar ch = e.GetUnicodeKey();
            if (ch != WXK_NONE && ch >= 0x20 && !(ch >= '0' && ch <= '9') && !e.ControlDown()) {
              wxBell();
              return;
            }
            e.Skip();
          });
        }
        w = edit;
        break;
      }
      case ControlKind::PushButton: {
        auto* button = new wxButton(this, id, Wx(c.text), pos, size);
        const int cid = ct.id;
        button->Bind(wxEVT_BUTTON, [this, cid](wxCommandEvent&) { Clicked(cid); });
        w = button;
        break;
      }
      case ControlKind::RadioButton: {
        auto* radio =
            new wxRadioButton(this, id, Wx(c.text), pos, size, groupStarted ? wxRB_GROUP : 0);
        groupStarted = false;
        const int cid = ct.id;
        radio->Bind(wxEVT_RADIOBUTTON, [this, cid](wxCommandEvent&) { Clicked(cid); });
        w = radio;
        break;
      }
      case ControlKind::GroupBox:
        w = new wxStaticBox(this, id, Wx(c.text), pos, size);
        break;
      case ControlKind::Progress: {
        auto* gauge = new wxGauge(this, id, c.rangeHigh - c.rangeLow, pos, size,
                                  wxGA_HORIZONTAL | wxGA_SMOOTH);
        FillCellHeight(gauge, r.cy);
        w = gauge;
        break;
      }
    }
    w->SetFont(font_);
    w->Enable(c.enabled);
    if (ct.kind == ControlKind::Edit || ct.kind == ControlKind::PushButton ||
        ct.kind == ControlKind::RadioButton) {
      const int cid = ct.id;
      w->Bind(wxEVT_SET_FOCUS, [this, cid](wxFocusEvent& e) {
        FocusGained(cid);
        e.Skip();
      });
    }
    widgets_.push_back(w);
  }
  dirty_.assign(widgets_.size(), 1);
  anyDirty_ = true;
}

void DialogWindow::MarkControl(int id, DialogChange what) {
  switch (what) {
    case DialogChange::Caption:
      captionDirty_ = true;
      return;
    case DialogChange::Visible:
      visibleDirty_ = true;
      return;
    case DialogChange::Focus:
      focusDirty_ = true;
      break;
    default:
      break;
  }
  const auto& controls = model_.Controls();
  for (std::size_t i = 0; i < controls.size() && i < dirty_.size(); ++i) {
    if (controls[i].tmpl->id == id) {
      dirty_[i] = 1;
      anyDirty_ = true;
    }
  }
}

void DialogWindow::ApplyControl(std::size_t index) {
  const ControlState& c = model_.Controls()[index];
  wxWindow* w = widgets_[index];
  if (w->IsEnabled() != c.enabled) w->Enable(c.enabled);
  switch (c.tmpl->kind) {
    case ControlKind::Edit: {
      auto* edit = static_cast<wxTextCtrl*>(w);
      const wxString text = Wx(c.text);
      if (edit->GetValue() != text) edit->ChangeValue(text);
      const long from = CharIndex(c.text, c.selStart), to = CharIndex(c.text, c.selEnd);
      long curFrom = 0, curTo = 0;
      edit->GetSelection(&curFrom, &curTo);
      if (curFrom != from || curTo != to) edit->SetSelection(from, to);
      break;
    }
    case ControlKind::RadioButton: {
      auto* radio = static_cast<wxRadioButton*>(w);
      if (c.checked && !radio->GetValue()) radio->SetValue(true);
      if (radio->GetLabel() != Wx(c.text)) radio->SetLabel(Wx(c.text));
      break;
    }
    case ControlKind::Progress: {
      auto* gauge = static_cast<wxGauge*>(w);
      const int range = c.rangeHigh - c.rangeLow;
      if (gauge->GetRange() != range) gauge->SetRange(range);
      const int value = c.pos - c.rangeLow;
      if (gauge->GetValue() != value) gauge->SetValue(value);
      break;
    }
    default: {
      const wxString text = Wx(c.text);
      if (w->GetLabel() != text) w->SetLabel(text);
      break;
    }
  }
}

void DialogWindow::Sync() {
  syncing_ = true;
  if (captionDirty_) {
    const wxString caption = Wx(model_.GetWindowText());
    if (GetTitle() != caption) SetTitle(caption);
    captionDirty_ = false;
  }
  if (anyDirty_) {
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
      if (dirty_[i]) ApplyControl(i);
      dirty_[i] = 0;
    }
    anyDirty_ = false;
  }
  if (focusDirty_) {
    focusDirty_ = false;
    if (wxWindow* w = Widget(model_.GetFocus())) {
      if (wxWindow::FindFocus() != w) w->SetFocus();
    }
  }
  if (visibleDirty_) {
    visibleDirty_ = false;
    if (IsShown() != model_.IsVisible()) Show(model_.IsVisible());
  }
  syncing_ = false;
}

void DialogWindow::TextEdited(int id, const std::string* intendedCp932) {
  if (!Accepting()) return;
  auto* edit = wxDynamicCast(Widget(id), wxTextCtrl);
  if (!edit) return;
  const wxString value = edit->GetValue();
  std::optional<std::string> cp932;
  // The script's own bytes, when the widget shows exactly them: no round
  // trip through Unicode may change which of two equal CP932 codes it meant.
  if (intendedCp932 && Wx(*intendedCp932) == value) {
    cp932 = *intendedCp932;
  } else {
    cp932 = Cp932Of(value);
  }
  if (cp932) {
    model_.UserSetText(id, *cp932);
  }
  // What the model kept (cut to the limit, or unchanged for a character
  // without a CP932 form) is what the edit shows.
  MarkControl(id, DialogChange::Text);
  Acted();
}

void DialogWindow::Clicked(int id) {
  if (!Accepting()) return;
  model_.UserClick(id);
  MarkControl(id, DialogChange::Checked);
  Acted();
}

void DialogWindow::FocusGained(int id) {
  if (!Accepting() || model_.GetFocus() == id) return;
  model_.UserFocus(id);
  focusDirty_ = true;
  Acted();
}

void DialogWindow::KeyDown(int keyCode, bool shift, bool ctrl, bool alt, wxKeyEvent* event) {
  if (!Accepting() || modeless_) {
    if (event) event->Skip();
    return;
  }
  unsigned mods = 0;
  if (shift) mods |= kModShift;
  if (ctrl) mods |= kModCtrl;
  if (alt) mods |= kModAlt;
  Key key;
  switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      key = Key::Enter;
      break;
    case WXK_F12:
      key = Key::F12;
      break;
    case WXK_ESCAPE:
      key = Key::Esc;
      break;
    case WXK_TAB:
      key = Key::Tab;
      break;
    default:
      if (alt && !ctrl && keyCode < 128 && std::isalnum(keyCode)) {
        model_.UserMnemonic(static_cast<char>(keyCode));
        focusDirty_ = true;
        Acted();
        return;
      }
      if (event) event->Skip();
      return;
  }
  model_.UserKey(key, mods);
  focusDirty_ = true;
  Acted();
}

void DialogWindow::DumpLayout(const std::string& hostPath) {
  std::vector<wxString> texts{Wx(model_.GetWindowText())};
  for (const ControlState& c : model_.Controls()) texts.push_back(Wx(c.text));
  int unknown = 0;
  const std::string family = LoadedFamily(font_, texts, &unknown);
  std::string line = "{\"dialog\":" + std::to_string(model_.TemplateId()) +
                     ",\"face\":" + JsonString(model_.Template().font) + ",\"font\":\"" + family +
                     "\",\"unknownGlyphs\":" + std::to_string(unknown) + ",\"base\":[" +
                     std::to_string(base_.cx) + "," + std::to_string(base_.cy) + "],\"client\":[" +
                     std::to_string(GetClientSize().x) + "," + std::to_string(GetClientSize().y) +
                     "],\"controls\":[";
  const auto& controls = model_.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const wxRect r = widgets_[i]->GetRect();
    if (i) line += ",";
    line += "{\"id\":" + std::to_string(controls[i].tmpl->id) + ",\"rect\":[" +
            std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
            std::to_string(r.height) + "],\"fontFace\":\"" +
            Utf8Of(widgets_[i]->GetFont().GetFaceName()) + "\"}";
  }
  line += "]}\n";
  if (std::FILE* f = std::fopen(hostPath.c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

// A bar as tall as its cell: the theme draws a thin bar in the middle.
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

// The accelerator letters stay underlined, as on the original, rather than
// only while Alt is held.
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

// ---------------------------------------------------------------------------
// Message boxes

class MessageBoxWindow : public wxDialog {
 public:
  MessageBoxWindow(wxWindow* parent, const std::string& caption, const std::string& text,
                   unsigned type, const wxFont& font)
      : wxDialog(parent, wxID_ANY, Wx(caption), wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | ((type & 0x0Fu) == MB_YESNO ? 0 : (wxSYSTEM_MENU | wxCLOSE_BOX))),
        yesNo_((type & 0x0Fu) == MB_YESNO) {
    SetFont(font);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    wxArtID icon;
    switch (type & 0xF0u) {
      case MB_ICONEXCLAMATION:
        icon = wxART_WARNING;
        break;
      case MB_ICONQUESTION:
        icon = wxART_QUESTION;
        break;
      case MB_ICONINFORMATION:
        icon = wxART_INFORMATION;
        break;
      default:
        break;
    }
    if (!icon.empty()) {
      top->Add(
          new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)), 0,
          wxALL, 10);
    }
    auto* label = new wxStaticText(this, wxID_ANY, wxEmptyString);
    label->SetFont(font);
    label->SetLabelText(WxLines(text));  // '&' is shown, never a mnemonic
    top->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto add = [&](int id, const char* label) {
      auto* b = new wxButton(this, id, Wx(label));
      b->SetFont(font);
      b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
      buttons->Add(b, 0, wxALL, 5);
    };
    if (yesNo_) {
      add(IDYES, "はい(&Y)");
      add(IDNO, "いいえ(&N)");
    } else {
      add(IDOK, "OK");
    }
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND);
    all->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 5);
    SetSizerAndFit(all);
    CentreOnParent();
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
      if (e.IsShown()) KeepMnemonicsVisible(this);
      e.Skip();
    });
    SetEscapeId(yesNo_ ? wxID_NONE : IDOK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      // A Yes/No box has no way out but its two buttons.
      if (yesNo_) {
        if (e.CanVeto()) e.Veto();
        return;
      }
      EndModal(IDOK);
    });
  }

 private:
  bool yesNo_;
};

// ---------------------------------------------------------------------------
// The front end

DialogWindow* WxFrontEnd::WindowOf(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second;
}

DialogWindow* WxFrontEnd::Make(Dialog& dialog, bool modeless) {
  auto* window = new DialogWindow(*this, dialog, modeless);
  windows_[dialog.GetSafeHwnd()] = window;
  dialog.SetListener(this);
  if (!dumpPath_.empty()) window->DumpLayout(dumpPath_);
  return window;
}

void WxFrontEnd::Drop(Dialog& dialog) {
  dialog.SetListener(nullptr);
  auto it = windows_.find(dialog.GetSafeHwnd());
  if (it == windows_.end()) return;
  it->second->Destroy();
  windows_.erase(it);
  Pump();
}

void WxFrontEnd::DialogChanged(Dialog& dialog, int id, DialogChange what) {
  if (DialogWindow* w = WindowOf(dialog)) w->MarkControl(id, what);
}

void WxFrontEnd::SyncAll() {
  for (auto& [hwnd, window] : windows_) window->Sync();
}

void WxFrontEnd::Acted() {
  acted_ = true;
  SyncAll();
  if (loop_ && loop_->IsRunning()) loop_->ScheduleExit();
}

// While a script's action is applied, the boxes it brings up and the
// toolkit's own settling are no input of the script's.
class NotApplying {
 public:
  explicit NotApplying(bool& applying) : applying_(applying), saved_(applying) { applying = false; }
  ~NotApplying() { applying_ = saved_; }

 private:
  bool& applying_;
  bool saved_;
};

void WxFrontEnd::Pump() {
  // Lets the windows paint and the toolkit settle. Input that arrives
  // meanwhile reaches the handlers, which take it only from a person.
  NotApplying guard(applying_);
  if (wxTheApp) wxTheApp->Yield(true);
}

void WxFrontEnd::OpenModal(Dialog& dialog) {
  if (args_.script) args_.script->BeginDialog();
  DialogWindow* window = Make(dialog, false);
  window->Centre();
  window->Show();
  KeepMnemonicsVisible(window);
  Pump();
}

bool WxFrontEnd::NextUserAction(Dialog& dialog) {
  DialogWindow* window = WindowOf(dialog);
  if (!window) return false;
  window->Sync();
  if (args_.script) {
    Pump();
    std::optional<ScriptAction> a = args_.script->NextDialogAction(dialog);
    if (!a) {
      dialog.EndDialog(kScriptCancelId);
      return true;
    }
    ApplyScripted(*window, *a);
    SyncAll();
    return true;
  }
  // A person: run the windows until one action reached the model.
  acted_ = false;
  wxGUIEventLoop loop;
  wxGUIEventLoop* outer = loop_;
  loop_ = &loop;
  while (!acted_ && windows_.count(dialog.GetSafeHwnd())) loop.Run();
  loop_ = outer;
  return true;
}

void WxFrontEnd::ApplyScripted(DialogWindow& window, const ScriptAction& a) {
  applying_ = true;
  const ControlState* c = nullptr;
  for (const ControlState& s : window.Model().Controls()) {
    if (s.tmpl->id == a.id) c = &s;
  }
  wxWindow* w = window.Widget(a.id);
  switch (a.kind) {
    case ScriptAction::Kind::Set:
      // Typing reaches only an enabled edit.
      if (c && c->enabled && c->tmpl->kind == ControlKind::Edit) {
        static_cast<wxTextCtrl*>(w)->ChangeValue(Wx(a.text));
        window.TextEdited(a.id, &a.text);
      }
      break;
    case ScriptAction::Kind::Click:
      if (c && c->enabled) {
        const bool radio = c->tmpl->kind == ControlKind::RadioButton;
        if (radio || c->tmpl->kind == ControlKind::PushButton) {
          wxCommandEvent click(radio ? wxEVT_RADIOBUTTON : wxEVT_BUTTON, a.id);
          click.SetEventObject(w);
          if (radio) click.SetInt(1);
          w->ProcessWindowEvent(click);
        }
      }
      break;
    case ScriptAction::Kind::Focus:
      window.FocusGained(a.id);
      break;
    case ScriptAction::Kind::Key: {
      static constexpr int kCodes[] = {WXK_RETURN, WXK_F12, WXK_ESCAPE, WXK_TAB};
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = kCodes[static_cast<int>(a.key)];
      key.SetShiftDown((a.mods & kModShift) != 0);
      key.SetControlDown((a.mods & kModCtrl) != 0);
      key.SetAltDown((a.mods & kModAlt) != 0);
      wxWindow* focused = window.Widget(window.Model().GetFocus());
      key.SetEventObject(focused ? focused : &window);
      window.ProcessWindowEvent(key);
      break;
    }
    default:
      break;
  }
  applying_ = false;
}

void WxFrontEnd::CloseModal(Dialog& dialog) { Drop(dialog); }

void WxFrontEnd::CreateModeless(Dialog& dialog) {
  DialogWindow* window = Make(dialog, true);
  window->Centre();
  window->Sync();
  window->Show(dialog.IsVisible());
  Pump();
}

void WxFrontEnd::Repaint(Dialog& dialog) {
  DialogWindow* window = WindowOf(dialog);
  if (!window || (!window->HasPending() && !window->VisibleDirty())) return;
  // The model counts every step; the screen shows the latest state at most
  // at the display's pace. The coarse clock is enough for that and costs
  // little on the hundreds of thousands of calls of a large run.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const long long now = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  if (!window->VisibleDirty() && now - window->lastPaintMs < 16) return;
  window->lastPaintMs = now;
  window->Sync();
  window->Update();
  Pump();
}

void WxFrontEnd::Destroy(Dialog& dialog) { Drop(dialog); }

void WxFrontEnd::Message(wxWindow* parent, const std::string& caption, const std::string& text) {
  wxFont font(wxFontInfo(9).FaceName(Wx("ＭＳ Ｐゴシック")));
  MessageBoxWindow box(parent, caption, text, MB_OK | MB_ICONEXCLAMATION, font);
  NotApplying guard(applying_);
  box.ShowModal();
}

int WxFrontEnd::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                           unsigned type) {
  NotApplying guard(applying_);
  SyncAll();
  DialogWindow* parent = WindowOf(owner);
  wxFont font(wxFontInfo(9).FaceName(Wx("ＭＳ Ｐゴシック")));
  MessageBoxWindow box(parent, caption, text, type, font);
  if (args_.script) {
    const int answer = args_.script->Answer(type);
    box.CallAfter([&box, answer] { box.EndModal(answer); });
  }
  const int answer = box.ShowModal();
  if (args_.journal) args_.journal->MsgBox(owner, caption, text, type, answer);
  if (args_.script && args_.echo) EchoMessageBox(args_.echo, caption, text, answer);
  return answer;
}

// "Xml Files (*.xml)|*.xml||" -> "Xml Files (*.xml)|*.xml"
wxString Wildcard(const std::string& filter) {
  std::string f = filter;
  while (!f.empty() && f.back() == '|') f.pop_back();
  return f.empty() ? wxString("*") : Wx(f);
}

std::optional<std::string> WxFrontEnd::SaveFileDialog(const FileDialogArgs& args) {
  NotApplying guard(applying_);
  SyncAll();
  wxWindow* parent = WindowOf(args.parent);
  std::string folder = args_.toHost ? args_.toHost(args.folder).value_or("") : "";
  std::string file = Cp932ToUtf8(args.file);
  std::optional<std::string> result;
  if (args_.script) {
    result = args_.script->File();
    wxFileDialog dlg(parent, Wx(args.title), wxString::FromUTF8(folder), wxString::FromUTF8(file),
                     Wildcard(args.filter), wxFD_SAVE);
    if (result && args_.toHost) {
      if (std::optional<std::string> host = args_.toHost(*result)) {
        dlg.SetPath(wxString::FromUTF8(*host));
      }
    }
    const int code = result ? wxID_OK : wxID_CANCEL;
    dlg.CallAfter([&dlg, code] { dlg.EndModal(code); });
    dlg.ShowModal();
  } else {
    for (;;) {
      wxFileDialog dlg(parent, Wx(args.title), wxString::FromUTF8(folder), wxString::FromUTF8(file),
                       Wildcard(args.filter), wxFD_SAVE);
      if (dlg.ShowModal() != wxID_OK) break;
      std::string path = Utf8Of(dlg.GetPath());
      // The default extension, for a name typed without one.
      const std::size_t slash = path.rfind('/');
      if (!args.ext.empty() &&
          path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) {
        path += "." + Cp932ToUtf8(args.ext);
      }
      std::optional<std::string> windows = args_.toWindows ? args_.toWindows(path) : std::nullopt;
      if (windows) {
        result = *windows;
        break;
      }
      // A place no drive letter reaches cannot be handed to the system.
      Message(parent, args.title,
              "選択された場所は、どのドライブにも割り当てられていません。\n\n"
              "割り当てられたドライブの中から指定してください。");
      folder = slash == std::string::npos ? folder : path.substr(0, slash);
      file = slash == std::string::npos ? path : path.substr(slash + 1);
    }
  }
  if (args_.journal) {
    args_.journal->FileDialog(args.title, args.folder, args.file, args.ext, args.filter, result);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Start-up

class GuiApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

std::string ModuleFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Controls as small as the templates make them: the theme's minimum sizes
// and paddings would push the text out of its cell.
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

}  // namespace
}  // namespace platform

extern "C" __attribute__((visibility("default"))) platform::FrontEnd* stmtlink_gui_create(
    const platform::GuiArgs& args, std::string* error) {
  // The template font's face is served through the fontconfig rules shipped
  // beside the module, unless the environment names its own configuration.
  const std::string fonts = platform::ModuleFolder() + "/fonts/fonts.conf";
  if (!std::getenv("FONTCONFIG_FILE")) {
    if (std::FILE* f = std::fopen(fonts.c_str(), "r")) {
      std::fclose(f);
      setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    }
  }
  // The dialogs draw nothing through OpenGL; probing it at start-up loads a
  // whole GL stack and costs more than the rest of the toolkit's start.
  if (!std::getenv("GDK_GL")) setenv("GDK_GL", "disable", 1);
  // Toolkit self-checks go to stderr; a window of their own would stop an
  // unattended run.
  wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                        const wxString& msg) {
    std::fprintf(stderr, "window toolkit check failed: %s:%d: %s %s\n",
                 platform::Utf8Of(file).c_str(), line, platform::Utf8Of(cond).c_str(),
                 platform::Utf8Of(msg).c_str());
  });
  wxApp::SetInstance(new platform::GuiApp);
  int argc = 1;
  static char name[] = "stmtlink";
  static char* argv[] = {name, nullptr};
  if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
    *error = "the windows cannot start (no display?)";
    return nullptr;
  }
  platform::CompactTheme();
  return new platform::WxFrontEnd(args);
}
